// The built-in resource disk: its table's bounds, the files' forms, and a
// damaged block refused rather than read outside.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/rom_disk.h"

namespace {

class RomDiskTest : public ::testing::Test {
protected:
    // Tests that point RomDisk at a scratch vector would leave it reading freed memory, so
    // TearDown re-initialises it on the built-in block.
    void TearDown() override { RomDisk::Init(g_RomDisk, g_RomDiskLength); }
};

TEST_F(RomDiskTest, EighteenFilesInTheirForms) {
    RomDisk::Init(g_RomDisk, g_RomDiskLength);
    EXPECT_EQ(RomDisk::Load(18), nullptr);
    EXPECT_EQ(RomDisk::Load(-1), nullptr);
    EXPECT_EQ(RomDisk::Size(18), 0);
    EXPECT_EQ(RomDisk::Size(-1), 0);
    ASSERT_NE(RomDisk::Load(17), nullptr);
    EXPECT_EQ(std::memcmp(RomDisk::Load(17), "\x89PNG", 4), 0);
    EXPECT_EQ(std::memcmp(RomDisk::Load(16), "\x89PNG", 4), 0);
    struct Raw {
        int index, width, height;
    } const raws[] = {{0, 64, 64}, {1, 64, 64}, {14, 64, 64}, {15, 256, 128}};
    for (const Raw& r : raws) {
        const uint8_t* file = RomDisk::Load(r.index);
        ASSERT_NE(file, nullptr) << r.index;
        EXPECT_EQ(std::memcmp(file, "RAW ", 4), 0) << r.index;
        int32_t header[3];
        std::memcpy(header, file + 4, sizeof header);
        EXPECT_EQ(header[0], r.width) << r.index;
        EXPECT_EQ(header[1], r.height) << r.index;
        EXPECT_EQ(header[2], 0) << r.index;
        // A raw file is a four-byte tag and three int32 fields (width, height, 0), then four bytes
        // per pixel: 256 × 128 gives 16 + 131072 = 131088.
        EXPECT_EQ(RomDisk::Size(r.index), 16 + r.width * r.height * 4) << r.index;
    }
    EXPECT_EQ(RomDisk::Load(0), g_RomDisk + 256) << "the first file after the padded table";
    int64_t sum = 0;
    for (int i = 0; i < 18; ++i) {
        // Files start at 256, past the table, and each sits on a 128-byte boundary. The last byte
        // of each file lies inside the disk, and ms_nRomDiskSize is the sum of all sizes.
        EXPECT_EQ((RomDisk::Load(i) - g_RomDisk) % 128, 0) << i;
        EXPECT_TRUE(RomDisk::MemoryInRomDisk(RomDisk::Load(i) + RomDisk::Size(i) - 1)) << i;
        sum += RomDisk::Size(i);
    }
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, sum);
    EXPECT_FALSE(RomDisk::MemoryInRomDisk(g_RomDisk + g_RomDiskLength));
    EXPECT_EQ(RomDisk::LoadTexture(18), nullptr);
}

TEST_F(RomDiskTest, DamagedTablesGiveNoFiles) {
    // count 2: a file inside, and one whose offset runs past the block.
    std::vector<uint8_t> block(64, 0);
    // The table is a count and then a (size, offset) pair per file. File 0 is 8 bytes at 32. File
    // 1 is 8 bytes at 60 and would end at 68, past the 64-byte block, so it is refused and leaves
    // the total at 8.
    const int32_t table[] = {2, 8, 32, 8, 60};
    std::memcpy(block.data(), table, sizeof table);
    RomDisk::Init(block.data(), block.size());
    EXPECT_EQ(RomDisk::Load(0), block.data() + 32);
    EXPECT_EQ(RomDisk::Load(1), nullptr);
    EXPECT_EQ(RomDisk::Size(1), 0);
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, 8);

    const int32_t huge[] = {1000000};
    std::memcpy(block.data(), huge, sizeof huge);
    // A count of 1000000 makes the table itself run past the block, so no file loads.
    RomDisk::Init(block.data(), block.size());
    EXPECT_EQ(RomDisk::Load(0), nullptr);
    const int32_t none[] = {0};
    std::memcpy(block.data(), none, sizeof none);
    RomDisk::Init(block.data(), block.size());
    EXPECT_EQ(RomDisk::ms_nRomDiskSize, 0);
    // A null block yields no files even when a length is given.
    RomDisk::Init(nullptr, 100);
    EXPECT_EQ(RomDisk::Load(0), nullptr);
}

} // namespace
