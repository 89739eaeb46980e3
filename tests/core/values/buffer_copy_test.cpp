// Copies into buffers and between memory blocks: the source and destination
// rules (clamp, cut, grow, wrap), used sizes and results; copies within one
// buffer; buffer files saved and loaded through the file service.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/values/buffer.h"
#include "core/values/rvalue.h"
#include "temp_path.h"
#include "test_values.h"

namespace {

// The bytes with zeros shown as ".".
std::string Contents(const IBuffer& b) {
    std::string text(reinterpret_cast<const char*>(b.Data()), static_cast<size_t>(b.Size()));
    for (char& c : text)
        if (c == '\0') c = '.';
    return text;
}

// A zero-filled buffer of which nothing is used yet, so that the used size's
// rise shows.
void Unused(IBuffer& b, int size) {
    b.Resize(0);
    b.Resize(size);
}

unsigned char* Bytes(const char* text) {
    return reinterpret_cast<unsigned char*>(const_cast<char*>(text));
}

// The copy byte by byte, as the rules read: the reference the piecewise copy
// must agree with when either side wraps.
std::string WrapCopyModel(std::string dest, const std::string& src, int srcOffset, int n, int destOffset) {
    const int dl = static_cast<int>(dest.size()), sl = static_cast<int>(src.size());
    int d = ((destOffset % dl) + dl) % dl, s = ((srcOffset % sl) + sl) % sl;
    for (int i = 0; i < n; ++i) {
        dest[static_cast<size_t>(d)] = src[static_cast<size_t>(s)];
        d = (d + 1) % dl;
        s = (s + 1) % sl;
    }
    return dest;
}

} // namespace

TEST(BufferCopy, MemoryIntoBuffers) {
    struct Case {
        const char* name;
        eBuffer_Format format;
        int destSize;
        int srcOffset, size, destOffset;
        bool grow, wrapDest, wrapSrc;
        int result;
        const char* contents;
        int used;
    } cases[] = {
        {"from an offset to the end", eBuffer_Format_Fixed, 8, 2, -1, 3, false, false, false, 7, "...CDEF.",
         7},
        {"cut at the end", eBuffer_Format_Fixed, 8, 2, -1, 6, false, false, false, 8, "......CD", 8},
        {"source offset clamped", eBuffer_Format_Fixed, 8, 9, 3, -4, false, false, false, 1, "F.......", 1},
        {"destination past the end", eBuffer_Format_Fixed, 8, 0, 2, 8, false, false, false, -1, "........",
         0},
        {"grown to the exact end", eBuffer_Format_Grow, 4, 0, 3, 6, true, false, false, 9, "......ABC", 9},
        {"kept when large enough", eBuffer_Format_Grow, 8, 0, 3, 1, true, false, false, 4, ".ABC....", 4},
        {"destination wraps", eBuffer_Format_Wrap, 8, 0, -1, -3, false, true, false, 3, "DEF..ABC", 8},
        {"source wraps", eBuffer_Format_Fixed, 8, -1, 3, 0, false, false, true, 3, "FAB.....", 3},
        {"source wraps to the end", eBuffer_Format_Fixed, 8, 4, 12, 0, false, false, true, 0, "EFABCDEF", 8},
        {"both wrap, more than the buffer", eBuffer_Format_Wrap, 4, 1, 11, 2, false, true, true, 1, "FCDE",
         4},
        {"nothing to wrap in", eBuffer_Format_Wrap, 0, 0, 3, 0, true, true, false, -1, "", 0},
        {"nothing to copy into", eBuffer_Format_Fixed, 0, 0, 3, 0, false, false, false, -1, "", 0},
    };
    for (const Case& c : cases) {
        Buffer_Standard dest(c.destSize, c.format, 1);
        Unused(dest, c.destSize);
        EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&dest, Bytes("ABCDEF"), 6, c.srcOffset, c.size, c.destOffset,
                                              c.grow, c.wrapDest, c.wrapSrc),
                  c.result)
            << c.name;
        EXPECT_EQ(Contents(dest), c.contents) << c.name;
        EXPECT_EQ(dest.UsedSize(), c.used) << c.name;
    }

    Buffer_Standard b(4, eBuffer_Format_Grow, 1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&b, nullptr, 6, 0, -1, 0, true, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&b, Bytes("A"), 0, 0, -1, 0, true, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(nullptr, Bytes("A"), 1, 0, -1, 0, true, false, false), -1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&b, Bytes("AB"), 2, 0, -1, INT32_MAX - 1, true, false, false), -1)
        << "a size beyond 32 bits is refused";
    EXPECT_EQ(b.Size(), 4);
}

TEST(BufferCopy, WrappingCopiesMatchAByteWiseCopy) {
    const std::string src = "0123456";
    for (int destLen : {1, 3, 5, 7})
        for (int srcOffset : {-9, 0, 4, 6})
            for (int n : {0, 2, 7, 12, 30})
                for (int destOffset : {-5, 0, 2}) {
                    std::string expected = WrapCopyModel(std::string(static_cast<size_t>(destLen), '.'), src,
                                                         srcOffset, n, destOffset);
                    std::string dest(static_cast<size_t>(destLen), '.');
                    const int end =
                        IBuffer::CopyMemoryToMemory(Bytes(dest.data()), destLen, Bytes(src.c_str()), 7,
                                                    srcOffset, n, destOffset, true, true);
                    ASSERT_EQ(dest, expected) << destLen << " " << srcOffset << " " << n << " " << destOffset;
                    // One copy ends at its end; pieces leave the offset modulo the length.
                    const int start = ((destOffset % destLen) + destLen) % destLen;
                    const int from = ((srcOffset % 7) + 7) % 7;
                    const bool oneCopy = start + n <= destLen && from + n <= 7;
                    EXPECT_EQ(end, oneCopy ? start + n : (start + n) % destLen);
                }
}

TEST(BufferCopy, BetweenBuffersAndWithinOne) {
    Buffer_Standard wrap(Bytes("ABCDEFGH"), 8, eBuffer_Format_Wrap, 1, false);
    Buffer_Standard fixed(8, eBuffer_Format_Fixed, 1);
    wrap.Copy(6, 4, &fixed, 0);
    EXPECT_EQ(Contents(fixed), "GHAB....") << "a wrap source runs around its end";
    Buffer_Standard empty(0, eBuffer_Format_Fixed, 1);
    fixed.Copy(0, 3, &empty, 1);
    EXPECT_EQ(Contents(empty), ".GHA") << "a destination of size 0 grows";
    fixed.Copy(0, 3, nullptr, 0);

    // Within one buffer the source is read as it was before the copy, also
    // when the copy grows the buffer (which frees the old storage) or runs
    // around the end.
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    grow.Write("ABCD", 1, 4);
    grow.Copy(0, 4, &grow, 2);
    EXPECT_EQ(Contents(grow), "ABABCD");
    unsigned char ring[] = {'A', 'B', 'C', 'D'};
    Buffer_Standard own(ring, 4, eBuffer_Format_Wrap, 1, false);
    own.Copy(0, 4, &own, 1);
    EXPECT_EQ(Contents(own), "DABC");
}

namespace {

// Buffer files in the save area and in a bundle folder of a temporary game.
class BufferFiles : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = TestTempPath("buffer_bundle/");
        mkdir(bundle.c_str(), 0775);
        LoadSave_SetGameName((bundle + "game.ios").c_str());
        LoadSave_SetWorkingDirectory(bundle.c_str());
        name = "buffer_file_" + std::to_string(getpid()) + ".bin";
    }
    void TearDown() override {
        LoadSave::RemoveSaveFile(name.c_str());
        std::remove((bundle + name).c_str());
        rmdir(bundle.c_str());
        LoadSave_Reset();
    }
    std::string Saved() {
        int length = 0;
        char* file = LoadSave::ReadSaveFile(name.c_str(), &length);
        if (file == nullptr) return "(missing)";
        std::string text(file, static_cast<size_t>(length));
        ZQ_Free(file);
        return text;
    }

    std::string bundle, name;
};

} // namespace

TEST_F(BufferFiles, SavedFilesAreTheRawBytesOfTheRange) {
    Buffer_Standard b(0, eBuffer_Format_Grow, 1);
    b.Write("ABCDEF", 1, 6);
    b.Resize(8); // bytes 6 and 7 were never written but are saved
    ASSERT_TRUE(b.Save(name.c_str(), 0, -1));
    EXPECT_EQ(Saved(), std::string("ABCDEF\0\0", 8));
    ASSERT_TRUE(b.Save(name.c_str(), 4, 100));
    EXPECT_EQ(Saved(), std::string("EF\0\0", 4)) << "cut at the end";
    ASSERT_TRUE(b.Save(name.c_str(), -3, 2));
    EXPECT_EQ(Saved(), "AB") << "the offset is clamped";
    Buffer_Standard empty;
    ASSERT_TRUE(empty.Save(name.c_str(), 0, -1));
    EXPECT_EQ(Saved(), "");
    EXPECT_FALSE(b.Save(nullptr, 0, -1));
}

TEST_F(BufferFiles, LoadsTakeTheSaveAreaFirstThenTheBundle) {
    FILE* file = std::fopen((bundle + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("bundle", file);
    std::fclose(file);

    Buffer_Standard b(1, eBuffer_Format_Grow, 1);
    ASSERT_TRUE(b.Load(name.c_str(), 0, -1, 0));
    EXPECT_EQ(Contents(b), "bundle") << "a grow buffer grows to the file";

    Buffer_Standard saved(Bytes("SAVED"), 5, eBuffer_Format_Fixed, 1, false);
    ASSERT_TRUE(saved.Save(name.c_str(), 0, -1));
    Buffer_Standard fixed(6, eBuffer_Format_Fixed, 1);
    ASSERT_TRUE(fixed.Load(name.c_str(), 1, 3, 4));
    EXPECT_EQ(Contents(fixed), "....AV") << "a fixed buffer takes what fits";
    Buffer_Standard wrap(4, eBuffer_Format_Wrap, 1);
    ASSERT_TRUE(wrap.Load(name.c_str(), 0, -1, 2));
    EXPECT_EQ(Contents(wrap), "VEDA"); // S, A at 2, 3, then V, E, D from 0

    EXPECT_FALSE(b.Load("missing_buffer_file.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load("http://example.com/x.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load("https://example.com/x.bin", 0, -1, 0));
    EXPECT_FALSE(b.Load(nullptr, 0, -1, 0));

    Buffer_Standard none;
    ASSERT_TRUE(none.Save(name.c_str(), 0, -1));
    ASSERT_TRUE(fixed.Load(name.c_str(), 0, -1, 0)) << "an empty file loads and copies nothing";
    EXPECT_EQ(Contents(fixed), "....AV");
}

// A grow buffer grows to hold what is written, never for an empty copy: a
// size of 0 (or an empty text) at a destination offset near 2 GB writes
// nothing and leaves the buffer as it was, by every way in.
TEST_F(BufferFiles, CopiesOfNothingAtFarOffsetsDoNotGrow) {
    Buffer_Standard saved(Bytes("SAVED"), 5, eBuffer_Format_Fixed, 1, false);
    ASSERT_TRUE(saved.Save(name.c_str(), 0, -1));
    const int far = INT32_MAX;
    struct Case {
        const char* name;
        std::function<void(IBuffer&)> copy;
    } cases[] = {
        {"buffer_load_partial", [&](IBuffer& b) { EXPECT_TRUE(b.Load(name.c_str(), 0, 0, far)); }},
        {"buffer_copy", [&](IBuffer& b) { saved.Copy(0, 0, &b, far); }},
        {"buffer_base64_decode_ext", [&](IBuffer& b) { EXPECT_TRUE(b.Base64decode("TWFu", far, 0)); }},
        {"the memory copy",
         [&](IBuffer& b) { IBuffer::CopyMemoryToBuffer(&b, Bytes("AB"), 2, 0, 0, far, true, false, false); }},
        {"an empty text written past the end",
         [&](IBuffer& b) {
             b.Seek(eBuffer_Start, far);
             RValue text = Str("");
             EXPECT_EQ(b.Write(eBuffer_Text, &text), 0);
             FREE_RValue(&text);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer_Standard b(4, eBuffer_Format_Grow, 1);
        const int used = b.UsedSize();
        c.copy(b);
        EXPECT_EQ(b.Size(), 4);
        EXPECT_EQ(b.UsedSize(), used);
    }
    // One byte at the same offset is a real write and still grows there.
    Buffer_Standard b(4, eBuffer_Format_Grow, 1);
    EXPECT_EQ(IBuffer::CopyMemoryToBuffer(&b, Bytes("AB"), 2, 0, 1, 6, true, false, false), 7);
    EXPECT_EQ(Contents(b), "......A");
}
