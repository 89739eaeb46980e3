// Buffer range operations over bytes: fill layouts (alignment, stride,
// gaps, wrap), Base64 out of and into buffers, and the digests of a range.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/values/buffer.h"
#include "core/values/rvalue.h"
#include "test_values.h"

namespace {

// Copies all Size() bytes, not only the used ones, widened to int so that expected rows can mix
// plain numbers with E.
std::vector<int> Bytes(const IBuffer& b) {
    return std::vector<int>(b.Data(), b.Data() + b.Size());
}

// Every buffer here is filled with E before the operation, so an E left in an expected row means
// that byte was not written.
constexpr int E = 0xEE; // a byte the operation did not touch

} // namespace

// Each case pre-fills with E, runs one Fill and compares every byte. For example, "an unaligned
// start is a gap": offset 1, length 8 and alignment 4 zero bytes 1 to 3, put the u16 at 4 and 5,
// and zero 6 and 7. Byte 8 is also zeroed, because a u16 there would end past 1 + 8 = 9. Bytes 9
// to 11 keep E.
TEST(BufferFill, LayoutsFollowTheAlignmentOrTheStride) {
    // In these cases a length of -1 runs to the end of the buffer and a stride of -1 lets the
    // alignment space the elements. fillGaps decides whether bytes between elements are zeroed or
    // left alone.
    struct Case {
        const char* name;
        eBuffer_Format format;
        int size, alignment;
        int offset, length;
        eBuffer_Type type;
        double value;
        int stride;
        bool fillGaps;
        std::vector<int> bytes;
    } cases[] = {
        {"two elements and a zeroed tail",
         eBuffer_Format_Fixed,
         10,
         1,
         0,
         -1,
         eBuffer_U32,
         1,
         -1,
         true,
         {1, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"an unaligned start is a gap",
         eBuffer_Format_Fixed,
         12,
         4,
         1,
         8,
         eBuffer_U16,
         0x0201,
         -1,
         true,
         {E, 0, 0, 0, 1, 2, 0, 0, 0, E, E, E}},
        {"a stride, gaps kept",
         eBuffer_Format_Fixed,
         10,
         4,
         0,
         -1,
         eBuffer_U16,
         0x0201,
         3,
         false,
         {1, 2, E, 1, 2, E, 1, 2, E, E}},
        {"a stride shorter than the element cuts it",
         eBuffer_Format_Fixed,
         6,
         1,
         0,
         -1,
         eBuffer_U32,
         0x04030201,
         2,
         true,
         {1, 2, 1, 2, 1, 2}},
        {"around the end of a wrap buffer",
         eBuffer_Format_Wrap,
         8,
         2,
         -2,
         6,
         eBuffer_U16,
         0x0201,
         -1,
         true,
         {1, 2, 1, 2, E, E, 1, 2}},
        {"integers from the int32 getter",
         eBuffer_Format_Fixed,
         4,
         1,
         0,
         -1,
         eBuffer_U16,
         -1,
         -1,
         true,
         {0xFF, 0xFF, 0xFF, 0xFF}},
        {"an element longer than the range",
         eBuffer_Format_Fixed,
         6,
         1,
         2,
         3,
         eBuffer_U32,
         1,
         -1,
         true,
         {E, E, 0, 0, 0, E}},
        {"an offset outside the buffer",
         eBuffer_Format_Fixed,
         4,
         1,
         4,
         -1,
         eBuffer_U8,
         1,
         -1,
         true,
         {E, E, E, E}},
        {"a negative offset", eBuffer_Format_Fixed, 4, 1, -1, -1, eBuffer_U8, 1, -1, true, {E, E, E, E}},
        {"f16", eBuffer_Format_Fixed, 4, 1, 0, -1, eBuffer_F16, 1, -1, true, {E, E, E, E}},
    };
    // "around the end of a wrap buffer": offset -2 in a buffer of 8 starts at 6 and writes u16s at
    // 6, 0 and 2 for the 6 bytes asked. Bytes 4 and 5 stay E.
    for (const Case& c : cases) {
        Buffer_Standard b(c.size, c.format, c.alignment);
        std::memset(b.Data(), E, static_cast<size_t>(c.size));
        // Every value is passed as a real, yet the -1 case writes 0xFF 0xFF for each u16: integer
        // types take the number through the int32 getter rather than clamping it.
        RValue v = Real(c.value);
        // The offset-4, negative-offset and f16 cases all return with the buffer untouched rather
        // than clipping the range.
        b.Fill(c.offset, c.length, c.type, &v, c.stride, c.fillGaps);
        EXPECT_EQ(Bytes(b), c.bytes) << c.name;
    }
}

// A zeroed fill is laid one period at a time and copied on; one that keeps
// its gaps, and one in a wrap buffer, walk element by element. On a range
// zeroed beforehand all three must give the same bytes, and none may touch
// a byte outside the range.
TEST(BufferFill, TheRepeatedLayoutMatchesTheWalk) {
    // Each range fits inside kSize for every offset and size below (at most 5 + 13 = 18), so the
    // wrap buffer never actually crosses its end.
    constexpr int kSize = 24;
    RValue abc = Str("abc");
    RValue number = Real(0x0201);
    for (int alignment : {1, 2, 4, 8})
        for (int offset : {0, 1, 3, 5})
            for (int size : {-1, 0, 3, 7, 13})
                for (int stride : {-1, 0, 1, 3, 5})
                    for (eBuffer_Type type :
                         {eBuffer_U8, eBuffer_U16, eBuffer_U32, eBuffer_F64, eBuffer_String}) {
                        // Strings take the "abc" value and every other type the number 0x0201, so
                        // each type's element width is tried.
                        RValue* v = type == eBuffer_String ? &abc : &number;
                        // A size of -1 means the rest of the buffer, so the bytes to prepare are
                        // kSize - offset.
                        const int length = size < 0 ? kSize - offset : size;
                        // E outside the range and zeros inside: a fill that keeps its gaps then
                        // shows the same zeros a gap-zeroing fill would write, and any stray write
                        // outside the range shows up as a changed E.
                        auto prepared = [&](eBuffer_Format format) {
                            auto b = std::make_unique<Buffer_Standard>(kSize, format, alignment);
                            std::memset(b->Data(), E, kSize);
                            std::memset(b->Data() + offset, 0, static_cast<size_t>(length));
                            return b;
                        };
                        // The repeated layout gets its range set back to E, so every byte it
                        // leaves unwritten stays E and fails the comparison with the walked
                        // result.
                        auto repeated = prepared(eBuffer_Format_Fixed);
                        std::memset(repeated->Data() + offset, E, static_cast<size_t>(length));
                        repeated->Fill(offset, size, type, v, stride, true);
                        auto walked = prepared(eBuffer_Format_Fixed);
                        walked->Fill(offset, size, type, v, stride, false);
                        // The wrap buffer is given the explicit length rather than -1, so all
                        // three fills cover the same bytes.
                        auto wrapped = prepared(eBuffer_Format_Wrap);
                        wrapped->Fill(offset, length, type, v, stride, true);
                        // ASSERT rather than EXPECT stops at the first mismatching combination
                        // instead of reporting thousands, and the message names the loop values
                        // that produced it.
                        ASSERT_EQ(Bytes(*repeated), Bytes(*walked))
                            << alignment << " " << offset << " " << size << " " << stride << " " << type;
                        ASSERT_EQ(Bytes(*wrapped), Bytes(*walked))
                            << alignment << " " << offset << " " << size << " " << stride << " " << type;
                    }
    // Only the string needs freeing; the number is a plain real.
    FREE_RValue(&abc);
}

// With alignment 4, "ab" plus its zero takes 3 bytes and elements start at 0 and 4. Byte 3 is a
// gap, and byte 8 is too short for a third element. The buffer was grown from size 0, which leaves
// those bytes zero even though fillGaps is false.
TEST(BufferFill, StringsAndTheUsedSize) {
    Buffer_Standard b(9, eBuffer_Format_Fixed, 4);
    b.Resize(0);
    b.Resize(9); // nothing used
    RValue ab = Str("ab");
    b.Fill(0, -1, eBuffer_String, &ab, -1, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), 9), std::string("ab\0\0ab\0\0\0", 9));
    EXPECT_EQ(b.UsedSize(), 9) << "gaps count as used, zeroed or not";

    Buffer_Standard t(4, eBuffer_Format_Fixed, 1);
    std::memset(t.Data(), E, 4);
    RValue empty = Str("");
    // Text writes no terminator, so an empty text element has no width: the whole range from
    // offset 1 becomes gap and is zeroed.
    t.Fill(1, -1, eBuffer_Text, &empty, -1, true);
    EXPECT_EQ(Bytes(t), (std::vector<int>{E, 0, 0, 0})) << "an empty element leaves one gap";

    // A default-constructed buffer has size 0; the call only has to return without touching
    // memory.
    Buffer_Standard none;
    RValue one = Real(1);
    none.Fill(0, -1, eBuffer_U8, &one, -1, true); // size 0: nothing
    FREE_RValue(&ab);
    FREE_RValue(&empty);
}

TEST(BufferBase64, EncodesARangeAndDecodesItsWholeBlock) {
    unsigned char bytes[] = {'M', 'a', 'n', 'M', 'a'};
    // The last argument false keeps the caller's array as the buffer's memory, which the decode
    // checks below rely on by reading `four` directly.
    Buffer_Standard b(bytes, 5, eBuffer_Format_Fixed, 1, false);
    RValue out = RValue_Undefined();
    b.Base64encode(&out, 0, -1);
    EXPECT_EQ(TextOf(out), "TWFuTWE=");
    // Offset 3 with size 100 on 5 bytes is cut to the 2 bytes "Ma", which encode with one pad
    // character.
    b.Base64encode(&out, 3, 100);
    EXPECT_EQ(TextOf(out), "TWE=") << "cut at the end";
    Buffer_Standard none;
    none.Base64encode(&out, 0, -1);
    EXPECT_EQ(TextOf(out), "");
    FREE_RValue(&out);

    // Three bytes decoded into a new grow buffer: the 7-byte block (L = 4 × 3
    // / 4 + 4) comes in whole, zeros included.
    Buffer_Standard grow(1, eBuffer_Format_Grow, 1);
    EXPECT_TRUE(grow.Base64decode("TWFu", 0, -1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(grow.Data()), static_cast<size_t>(grow.Size())),
              std::string("Man\0\0\0\0", 7));

    unsigned char four[] = {'.', '.', '.', '.'};
    Buffer_Standard fixed(four, 4, eBuffer_Format_Fixed, 1, false);
    // Offset 1 and size 2 let only "Ma" of the decoded "Man" in. The bytes on either side keep
    // their dots, so decoding is cut to the range in a fixed buffer.
    EXPECT_TRUE(fixed.Base64decode("TWFu", 1, 2));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(four), 4), ".Ma.");
    // A null text is refused with false rather than treated as empty.
    EXPECT_FALSE(fixed.Base64decode(nullptr, 0, -1));
}

TEST(BufferDigest, DigestsOfRanges) {
    RValue out = Real(5);
    Buffer_Standard empty;
    empty.MD5(&out, 0, -1);
    EXPECT_EQ(out.Kind(), VALUE_REAL) << "MD5 of a buffer of size 0 leaves the result as it was";
    EXPECT_EQ(out.val, 5.0);
    // Unlike MD5 above, SHA1 still produces a digest for zero bytes.
    empty.SHA1(&out, 0, -1);
    EXPECT_EQ(TextOf(out), "da39a3ee5e6b4b0d3255bfef95601890afd80709");

    unsigned char text[] = {'a', 'b', 'c', 'X', 'X'};
    Buffer_Standard fixed(text, 5, eBuffer_Format_Fixed, 1, false);
    struct Case {
        int offset, size;
        const char* md5;
    } cases[] = {
        {0, 3, "900150983cd24fb0d6963f7d28e17f72"},
        {-5, 3, "900150983cd24fb0d6963f7d28e17f72"},  // the offset is clamped
        {3, 100, "c51b57a703ba1c5869228690c93e1701"}, // "XX": cut at the end
        {9, -1, "02129bb861061d1a052c592e2dc6b383"},  // clamped to the last byte: "X"
    };
    for (const Case& c : cases) {
        // The same result object is reused; each call replaces the previous digest string.
        fixed.MD5(&out, c.offset, c.size);
        EXPECT_EQ(TextOf(out), c.md5) << c.offset << " " << c.size;
    }

    // A wrap buffer's range runs around the end as often as it asks.
    unsigned char ring[] = {'b', 'c', 'a'};
    // Stored as b, c, a, so the range from offset 2 reads a, b, c and gives the same SHA1 that the
    // bytes "abc" would.
    Buffer_Standard wrap(ring, 3, eBuffer_Format_Wrap, 1, false);
    wrap.SHA1(&out, 2, 3);
    EXPECT_EQ(TextOf(out), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Size 6 is twice the buffer, so the range passes the end twice instead of being cut at the
    // end as in the fixed cases.
    wrap.SHA1(&out, -1, 6);
    EXPECT_EQ(TextOf(out), "f8c1d87006fbf7e5cc4b026c3138bc046883dc71");
    // Offset 5 lies past the 3 stored bytes; a fixed buffer clamps such an offset to its last
    // byte, but here the range still runs for all 8 bytes.
    wrap.MD5(&out, 5, 8);
    EXPECT_EQ(TextOf(out), "848d93ed4ee299c40529b8e30f41bd01");
    FREE_RValue(&out);
}
