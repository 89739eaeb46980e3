// The script buffer table: slots by index, reuse of the lowest free slot,
// growth, deletion refused while outside users hold a buffer, and buffers
// over the caller's memory.
#include <gtest/gtest.h>

#include "core/base/memory_manager.h"
#include "core/values/buffer_table.h"
#include "error_capture.h"

// The table is expected to start empty and to hold its first 32 buffers before growing. The 33rd
// create forces the doubling checked below.
TEST(BufferTable, SlotsAreReusedLowestFirstAndTheTableGrows) {
    EXPECT_EQ(BufferTable_Count(), 0);
    EXPECT_EQ(GetIBuffer(0), nullptr);
    for (int i = 0; i < 33; ++i) ASSERT_EQ(CreateBuffer(4, eBuffer_Format_Grow, 1), i);
    EXPECT_EQ(BufferTable_Count(), 64) << "32 slots, then doubled";
    FreeIBuffer(5);
    FreeIBuffer(2);
    EXPECT_EQ(GetIBuffer(2), nullptr);
    // After slots 5 and 2 are freed, the next two creates fill 2 and then 5, lowest index first. A
    // Fast buffer made here counts its whole size as used.
    EXPECT_EQ(CreateBuffer(8, eBuffer_Format_Fast, 0), 2);
    EXPECT_EQ(GetIBuffer(2)->Size(), 8);
    EXPECT_EQ(GetIBuffer(2)->UsedSize(), 8);
    EXPECT_EQ(CreateBuffer(8, eBuffer_Format_Fixed, 1), 5);
    // Indices below 0 or at the table count give null rather than reading outside the slots.
    EXPECT_EQ(GetIBuffer(-1), nullptr);
    EXPECT_EQ(GetIBuffer(64), nullptr);
    FreeIBuffer(1000); // outside the table: nothing
}

// Deletion depends on the use count: one AddUse makes DeleteBufferIfUnused refuse. The second
// ReleaseUse leaves the count at 0 instead of going negative. Once deleted, the slot is empty, so
// a second delete returns false.
TEST(BufferTable, AUsedBufferIsNotDeleted) {
    const int id = CreateBuffer(4, eBuffer_Format_Fixed, 1);
    GetIBuffer(id)->AddUse();
    EXPECT_FALSE(DeleteBufferIfUnused(id));
    EXPECT_NE(GetIBuffer(id), nullptr);
    GetIBuffer(id)->ReleaseUse();
    GetIBuffer(id)->ReleaseUse(); // never below 0
    EXPECT_EQ(GetIBuffer(id)->UseCount(), 0);
    EXPECT_TRUE(DeleteBufferIfUnused(id));
    EXPECT_FALSE(DeleteBufferIfUnused(id));
}

// Format 9 is not one of the known formats. The create returns -1 and raises exactly one error,
// and the table count stays 0.
TEST(BufferTable, AnUnknownFormatIsAFatalErrorAndStoresNothing) {
    ErrorCapture errors;
    EXPECT_EQ(CreateBuffer(4, static_cast<eBuffer_Format>(9), 1), -1);
    EXPECT_EQ(errors.Count(), 1);
    EXPECT_EQ(BufferTable_Count(), 0);
}

TEST(BufferTable, AllocatedBuffersWrapTheCallersMemory) {
    unsigned char kept[4] = {1, 2, 3, 4};
    // The last argument false lends the memory. The buffer it gets is fixed, byte-aligned and
    // counts all 4 bytes as used.
    const int borrowed = AllocateIBuffer(kept, 4, false);
    IBuffer* b = GetIBuffer(borrowed);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Data(), kept);
    EXPECT_EQ(b->Type(), eBuffer_Format_Fixed);
    EXPECT_EQ(b->Alignment(), 1);
    EXPECT_EQ(b->UsedSize(), 4);
    FreeIBuffer(borrowed);
    EXPECT_EQ(kept[3], 4) << "memory the buffer does not own outlives it";

    // Memory taken with ZQ_Alloc and handed over with true is owned by the buffer, so freeing the
    // slot releases it.
    auto* owned = static_cast<unsigned char*>(ZQ_Alloc(16));
    const int id = AllocateIBuffer(owned, 16, true);
    EXPECT_EQ(id, borrowed) << "the freed slot is reused";
    EXPECT_EQ(GetIBuffer(id)->Size(), 16);
    FreeIBuffer(id); // frees `owned`: the leak check would see it otherwise
}
