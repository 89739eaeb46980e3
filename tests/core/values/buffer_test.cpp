// Binary buffers: typed writes and reads with alignment, growth and wrapping,
// the kinds reads produce, strings against the used size, seeking, resizing
// and raw reads and writes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/buffer.h"
#include "core/values/rvalue.h"
#include "test_values.h"

namespace {

std::vector<unsigned char> Contents(const IBuffer& b) {
    return std::vector<unsigned char>(b.Data(), b.Data() + b.Size());
}

} // namespace

// The requested alignment is masked to its low nine bits and rounded up to a power of two, with 0
// giving 1. For example, 300 stays 300 and rounds to 512, while 512, 1024 and 1025 mask to 0, 0
// and 1, which all give 1. Data() itself must sit on that boundary.
TEST(Buffer, AlignmentIsAPowerOfTwoOfTheLowNineBits) {
    struct Case {
        int requested;
        int alignment;
    } cases[] = {{0, 1}, {1, 1}, {3, 4}, {8, 8}, {300, 512}, {511, 512}, {512, 1}, {1024, 1}, {1025, 1}};
    for (const Case& c : cases) {
        Buffer_Standard b(16, eBuffer_Format_Fixed, c.requested);
        EXPECT_EQ(b.Alignment(), c.alignment) << c.requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % static_cast<uintptr_t>(c.alignment), 0u);
    }
}

// A u8 at 0 pushes the following u32 to offset 4, leaving bytes 1 to 3 zero; the u32 is stored low
// byte first. A full buffer reports -2 before the type is even looked at. At a valid position an
// unknown type and f16 both give -1.
TEST(Buffer, FixedBufferAlignsRefusesAndKeepsThePosition) {
    Buffer_Standard b(8, eBuffer_Format_Fixed, 4);
    RValue one = Real(1);
    RValue big = Real(0x01020304);
    EXPECT_EQ(b.Write(eBuffer_U8, &one), 0);
    EXPECT_EQ(b.Write(eBuffer_U32, &big), 0);
    EXPECT_EQ(b.Tell(), 8);
    EXPECT_EQ(Contents(b), (std::vector<unsigned char>{1, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(b.Write(eBuffer_U8, &one), -2);
    EXPECT_EQ(b.Write(static_cast<eBuffer_Type>(99), &one), -2) << "the end is checked first";
    b.Seek(eBuffer_Start, 0);
    EXPECT_EQ(b.Write(static_cast<eBuffer_Type>(99), &one), -1);
    EXPECT_EQ(b.Write(eBuffer_F16, &one), -1);

    Buffer_Standard c(10, eBuffer_Format_Fixed, 1);
    c.Seek(eBuffer_Start, 9);
    RValue out = RValue_Undefined();
    // A u16 at 9 of 10 bytes does not fit. The read returns -1, sets the output to the real -3 and
    // leaves the position at 9.
    EXPECT_EQ(c.Read(eBuffer_U16, &out), -1);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, -3.0);
    EXPECT_EQ(c.Tell(), 9);
}

// With alignment 1 the writes pack back to back with no padding. Reading them back shows each
// type's kind: -2 comes back as 254 from u8 and 65534 from u16. u32 reads as an int64 because
// 4294967294 does not fit an int32. Bool stores something that reads back as 0.
TEST(Buffer, ReadsProduceTheKindsOfTheirTypes) {
    Buffer_Standard b(0, eBuffer_Format_Grow, 1);
    RValue v = Real(-2);
    RValue wide = RValue_Undefined();
    wide.v64 = int64_t{1} << 40;
    wide.kind = VALUE_INT64;
    for (eBuffer_Type t : {eBuffer_U8, eBuffer_S8, eBuffer_U16, eBuffer_S16, eBuffer_U32, eBuffer_S32,
                           eBuffer_F32, eBuffer_F64, eBuffer_Bool})
        ASSERT_EQ(b.Write(t, &v), 0) << t;
    ASSERT_EQ(b.Write(eBuffer_U64, &wide), 0);
    b.Seek(eBuffer_Start, 0);

    struct Expect {
        eBuffer_Type type;
        uint32_t kind;
        double number;
    } expected[] = {
        {eBuffer_U8, VALUE_INT32, 254},
        {eBuffer_S8, VALUE_INT32, -2},
        {eBuffer_U16, VALUE_INT32, 65534},
        {eBuffer_S16, VALUE_INT32, -2},
        {eBuffer_U32, VALUE_INT64, 4294967294.0},
        {eBuffer_S32, VALUE_INT32, -2},
        {eBuffer_F32, VALUE_REAL, -2},
        {eBuffer_F64, VALUE_REAL, -2},
        {eBuffer_Bool, VALUE_INT32, 0},
        {eBuffer_U64, VALUE_INT64, 1099511627776.0},
    };
    for (const Expect& e : expected) {
        RValue out = RValue_Undefined();
        ASSERT_EQ(b.Read(e.type, &out), 0) << e.type;
        EXPECT_EQ(out.Kind(), e.kind) << e.type;
        EXPECT_EQ(REAL_RValue(&out), e.number) << e.type;
    }
}

// 100 four-byte writes fill 400 bytes. The size doubles past that to 512, while the used size
// stays at the 400 written.
TEST(Buffer, GrowBuffersDoubleFromAnyStart) {
    Buffer_Standard b(0, eBuffer_Format_Grow, 1);
    RValue v = Real(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(b.Write(eBuffer_S32, &v), 0);
    EXPECT_EQ(b.Tell(), 400);
    EXPECT_EQ(b.Size(), 512);
    EXPECT_EQ(b.UsedSize(), 400);

    // A write at position 10 needs 11 bytes, so a size of 3 doubles twice, 3 to 6 to 12, rather
    // than growing to exactly 11.
    Buffer_Standard c(3, eBuffer_Format_Grow, 1);
    c.Seek(eBuffer_Start, 10);
    EXPECT_EQ(c.Write(eBuffer_U8, &v), 0) << "seeking past the end of a grow buffer grows on write";
    EXPECT_EQ(c.Size(), 12);
}

// A u32 at 8 in 10 bytes is split over 8, 9, 0 and 1. One lap of 10 leaves a phase of 10 mod 4 =
// 2. That phase makes position 2 count as aligned (2 + 10 = 12), so the next u32 lands at 2
// without padding.
TEST(Buffer, WrapBufferCarriesThePhase) {
    Buffer_Standard b(10, eBuffer_Format_Wrap, 4);
    RValue v = Real(0x04030201);
    b.Seek(eBuffer_Start, 8);
    EXPECT_EQ(b.Write(eBuffer_U32, &v), 0);
    EXPECT_EQ(b.Tell(), 2);
    EXPECT_EQ(b.WrapPhase(), 2);
    auto bytes = Contents(b);
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9], 2);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 4);
    EXPECT_EQ(b.Write(eBuffer_U32, &v), 0);
    EXPECT_EQ(b.Tell(), 6) << "the next u32 went to offset 2";

    // Reading wraps the same way.
    b.Seek(eBuffer_Start, 8);
    RValue out = RValue_Undefined();
    EXPECT_EQ(b.Read(eBuffer_U32, &out), 0);
    EXPECT_EQ(INT64_RValue(&out), 0x04030201);

    // Far seeks wrap by division and keep the phase arithmetic.
    b.Seek(eBuffer_Start, 0);
    // 1000000005 from 0 wraps to 5 after 100000000 laps of 10; 1000000000 mod 4 = 0 gives phase 0.
    // Going back 7 from 5 to -2 crosses one lap backwards, landing on 8 with phase 2.
    EXPECT_EQ(b.Seek(eBuffer_Relative, 1000000005), 5);
    EXPECT_EQ(b.WrapPhase(), 0);
    EXPECT_EQ(b.Seek(eBuffer_Relative, -7), 8);
    EXPECT_EQ(b.WrapPhase(), 2);
}

// A fresh buffer's bytes are zero and all count as used, so a string read finds an empty text and
// moves past its zero to 1.
TEST(Buffer, StringsStopAtTheUsedSize) {
    Buffer_Standard fresh(4, eBuffer_Format_Fixed, 1);
    RValue out = RValue_Undefined();
    EXPECT_EQ(fresh.Read(eBuffer_String, &out), 0) << "a fresh buffer is used up to its size";
    EXPECT_EQ(out.Kind(), VALUE_STRING);
    EXPECT_STREQ(out.pRefString->Get(), "");
    EXPECT_EQ(fresh.Tell(), 1);

    // The second read finds no zero before the used size ends. It stops there and still counts a
    // terminator, so the position moves to 5, past the size of 4.
    unsigned char bytes[] = {'a', 'b', 0, 'c'};
    for (eBuffer_Type type : {eBuffer_String, eBuffer_Text}) {
        Buffer_Standard b(bytes, 4, eBuffer_Format_Fixed, 1, false);
        EXPECT_EQ(b.Read(type, &out), 0);
        EXPECT_STREQ(out.pRefString->Get(), "ab");
        EXPECT_EQ(b.Tell(), 3);
        EXPECT_EQ(b.Read(type, &out), 0);
        EXPECT_STREQ(out.pRefString->Get(), "c") << "no zero before the end: the text runs to the used size";
        EXPECT_EQ(b.Tell(), 5);
    }
    FREE_RValue(&out);

    Buffer_Standard g(0, eBuffer_Format_Grow, 1);
    RValue s = Str("hi");
    EXPECT_EQ(g.Write(eBuffer_Text, &s), 0);
    EXPECT_EQ(g.Write(eBuffer_String, &s), 0);
    // Text writes 2 bytes, String writes 3 with its zero, and the null write adds 2 more, for the
    // 7 checked by Tell.
    EXPECT_EQ(g.Write(nullptr), 0);
    EXPECT_EQ(g.Tell(), 2 + 3 + 2);
    EXPECT_EQ(std::memcmp(g.Data(), "hihi\0\x04", 7), 0);
    g.Seek(eBuffer_Start, 0);
    // ReadString returns memory the caller must free with ZQ_Free.
    char* text = g.ReadString();
    EXPECT_STREQ(text, "hihi");
    ZQ_Free(text);
    RValue noText = RValue_Undefined();
    // A string kind with no string object behind it is refused with -1 rather than written.
    noText.kind = VALUE_STRING;
    EXPECT_EQ(g.Write(eBuffer_String, &noText), -1);
    FREE_RValue(&s);
}

// eBuffer_End counts back from the size: 10 - 3 = 7. Positions are clamped between 0 and the size
// when seeking from the end, and from 0 when going down. A fixed buffer may seek past its end from
// the start; a relative seek that would overflow stops at INT32_MAX. Writing there reports -2.
TEST(Buffer, SeekAndResize) {
    Buffer_Standard b(10, eBuffer_Format_Fixed, 1);
    EXPECT_EQ(b.Seek(eBuffer_End, 3), 7);
    EXPECT_EQ(b.Seek(eBuffer_End, -5), 10);
    EXPECT_EQ(b.Seek(eBuffer_Start, -5), 0);
    EXPECT_EQ(b.Seek(eBuffer_Relative, -5), 0);
    EXPECT_EQ(b.Seek(eBuffer_Start, 2000000000), 2000000000);
    EXPECT_EQ(b.Seek(eBuffer_Relative, 2000000000), INT32_MAX) << "positions never overflow";
    RValue v = Real(1);
    EXPECT_EQ(b.Write(eBuffer_U8, &v), -2);

    Buffer_Standard r(16, eBuffer_Format_Fixed, 1);
    r.Seek(eBuffer_Start, 12);
    // Shrinking below the position of 12 puts the position back to 0 and limits the used size to
    // the new 8 bytes.
    EXPECT_EQ(r.Resize(8), 8);
    EXPECT_EQ(r.Tell(), 0);
    EXPECT_EQ(r.UsedSize(), 8);
    EXPECT_EQ(r.Resize(-1), 8) << "a negative size changes nothing";

    Buffer_Standard s(16, eBuffer_Format_Fixed, 1);
    std::memset(s.Data(), 0xAB, 16);
    s.Seek(eBuffer_Start, 12);
    // Growing keeps the position and the old bytes and fills the new bytes 16 to 31 with zeros.
    EXPECT_EQ(s.Resize(32), 32);
    EXPECT_EQ(s.Tell(), 12);
    EXPECT_EQ(s.Data()[15], 0xAB);
    for (int i = 16; i < 32; ++i) EXPECT_EQ(s.Data()[i], 0) << i;
}

TEST(Buffer, RawReadsAndWrites) {
    const char data[] = "0123456789";
    Buffer_Standard grow(0, eBuffer_Format_Grow, 1);
    // Raw writes take an element size and a count and return the number of bytes written. A grow
    // buffer takes exactly 1 × 10 bytes instead of doubling.
    EXPECT_EQ(grow.Write(data, 1, 10), 10);
    EXPECT_EQ(grow.Size(), 10) << "raw writes grow to the exact size";

    Buffer_Standard fixed(6, eBuffer_Format_Fixed, 1);
    fixed.Seek(eBuffer_Start, 2);
    // 2 × 5 = 10 bytes asked at position 2 of 6: only 4 fit. The next write starts at the end and
    // gets 0.
    EXPECT_EQ(fixed.Write(data, 2, 5), 4) << "cut at the end";
    EXPECT_EQ(fixed.Write(data, 1, 1), 0);
    EXPECT_EQ(fixed.Write(nullptr, 1, 1), 0);
    // 0x10000 × 0x10000 is 2^32, which no longer fits 32 bits, so nothing is written.
    EXPECT_EQ(fixed.Write(data, 0x10000, 0x10000), 0) << "a byte count beyond 32 bits is refused";

    Buffer_Standard wrap(4, eBuffer_Format_Wrap, 1);
    wrap.Seek(eBuffer_Start, 3);
    // From position 3 the three bytes go to 3, 0 and 1, leaving the position at 2 and byte 2 as it
    // was.
    EXPECT_EQ(wrap.Write(data, 1, 3), 3);
    EXPECT_EQ(wrap.Tell(), 2);
    EXPECT_EQ(std::memcmp(wrap.Data(), "12\0\x30", 4), 0);
    char out[8] = {};
    wrap.Seek(eBuffer_Start, 3);
    // Six bytes from position 3 of 4 run 3, 0, 1, 2, 3, 0, so a raw read wraps as many times as
    // its count needs.
    EXPECT_EQ(wrap.Read(out, 1, 6), 6);
    EXPECT_EQ(std::memcmp(out, "012\0\x30\x31", 6), 0);

    Buffer_Standard empty(0, eBuffer_Format_Wrap, 4);
    RValue v = Real(1);
    EXPECT_EQ(empty.Write(eBuffer_U32, &v), -2) << "a wrap buffer of size 0 touches nothing";
    EXPECT_EQ(empty.Write(data, 1, 3), 0);
    EXPECT_EQ(empty.Read(out, 1, 3), 0);
}

// Poke and Peek take absolute offsets and leave the position at 3. With alignment 8, the u64 and
// f64 fill the 16 bytes exactly.
TEST(Buffer, PeekAndPokeAtAbsoluteOffsets) {
    Buffer_Standard b(16, eBuffer_Format_Fixed, 8);
    b.Seek(eBuffer_Start, 3);
    RValue wide = Int64(int64_t{1} << 40);
    RValue third = Real(1.0 / 3.0);
    b.Poke(0, eBuffer_U64, &wide);
    b.Poke(8, eBuffer_F64, &third);
    RValue out = RValue_Undefined();
    b.Peek(0, eBuffer_U64, &out);
    EXPECT_EQ(out.Kind(), VALUE_INT64);
    EXPECT_EQ(INT64_RValue(&out), int64_t{1} << 40);
    b.Peek(8, eBuffer_F64, &out);
    EXPECT_EQ(out.val, 1.0 / 3.0);
    EXPECT_EQ(b.Tell(), 3) << "the position does not move";

    // Each gives the real 0.
    struct Case {
        int offset;
        eBuffer_Type type;
    } zeros[] = {{9, eBuffer_F64},
                 {13, eBuffer_U32},
                 {-1, eBuffer_U8},
                 {0, eBuffer_String},
                 {0, eBuffer_Text},
                 {0, eBuffer_F16},
                 {0, static_cast<eBuffer_Type>(99)}};
    // Each of these either passes the end (9 + 8 and 13 + 4 exceed 16), starts below 0, or has a
    // type Peek does not read. All give the real 0.
    for (const Case& c : zeros) {
        b.Peek(c.offset, c.type, &out);
        EXPECT_EQ(out.Kind(), VALUE_REAL) << c.offset << " " << c.type;
        EXPECT_EQ(out.val, 0.0) << c.offset << " " << c.type;
    }

    // A poke that would pass the end or starts before 0 is skipped.
    RValue ones = Real(-1);
    b.Poke(13, eBuffer_U32, &ones);
    b.Poke(-1, eBuffer_U8, &ones);
    b.Poke(16, eBuffer_U8, &ones);
    // Bytes 13 to 15 still hold the last three bytes of the 1/3 poked at 8, so none of the three
    // pokes wrote anything.
    for (int i = 13; i < 16; ++i) EXPECT_EQ(b.Data()[i], i == 15 ? 0x3F : (i == 14 ? 0xD5 : 0x55)) << i;
}

// Resizing an empty buffer to 8 adds bytes without counting them as used. Poking "hi" at 2 writes
// 3 bytes and raises the used size to 2 + 3 = 5.
TEST(Buffer, PokesRaiseTheUsedSizeAndWrap) {
    Buffer_Standard b;
    b.Resize(8);
    EXPECT_EQ(b.UsedSize(), 0);
    RValue hi = Str("hi");
    b.Poke(2, eBuffer_String, &hi);
    EXPECT_EQ(b.UsedSize(), 5);
    EXPECT_EQ(std::memcmp(b.Data() + 2, "hi", 3), 0);
    b.Poke(6, eBuffer_String, &hi); // would pass the end
    EXPECT_EQ(b.UsedSize(), 5);

    Buffer_Standard w(10, eBuffer_Format_Wrap, 4);
    RValue v = Real(0x04030201);
    // Offset 18 wraps to 8, so the u32 splits over 8, 9, 0 and 1. The peek at 28 wraps to the same
    // 8.
    w.Poke(18, eBuffer_U32, &v);
    EXPECT_EQ(Contents(w), (std::vector<unsigned char>{3, 4, 0, 0, 0, 0, 0, 0, 1, 2}));
    RValue out = RValue_Undefined();
    w.Peek(28, eBuffer_U32, &out);
    EXPECT_EQ(INT64_RValue(&out), 0x04030201);
    RValue longer = Str("abcdefghijkl"); // 13 bytes into 10: the last 10 survive
    // Bytes 10 to 12 of the 13 wrap onto 0 to 2, over the first three letters.
    w.Poke(0, eBuffer_String, &longer);
    EXPECT_EQ(std::memcmp(w.Data(),
                          "k"
                          "l\0defghij",
                          10),
              0);

    // A wrap buffer of size 0 has no offset to wrap to, so the poke writes nothing and the peek
    // gives the real 0.
    Buffer_Standard empty(0, eBuffer_Format_Wrap, 1);
    empty.Poke(5, eBuffer_U8, &v);
    empty.Peek(5, eBuffer_U8, &out);
    EXPECT_EQ(out.val, 0.0) << "a wrap buffer of size 0 has nothing to touch";
    FREE_RValue(&hi);
    FREE_RValue(&longer);
}

// Buffer_Fast(2, 4) has 2 bytes, and other types are refused with -4. The u8 writes at 0 and 1
// come back to back despite the 4. 258 is stored as its low byte 2, as the read below shows.
TEST(Buffer, FastBuffersHandleUnsignedBytesOnly) {
    Buffer_Fast f(2, 4);
    RValue v = Real(258);
    EXPECT_EQ(f.Write(eBuffer_U16, &v), -4);
    EXPECT_EQ(f.Write(eBuffer_U8, &v), 0);
    EXPECT_EQ(f.Write(eBuffer_U8, &v), 0) << "no alignment";
    EXPECT_EQ(f.Write(eBuffer_U8, &v), -2);
    EXPECT_EQ(f.Tell(), 2);

    RValue out = RValue_Undefined();
    f.Seek(eBuffer_Start, 1);
    EXPECT_EQ(f.Read(eBuffer_S8, &out), -4);
    EXPECT_EQ(f.Read(eBuffer_U8, &out), 0);
    EXPECT_EQ(out.Kind(), VALUE_REAL) << "a fast buffer reads bytes as reals";
    EXPECT_EQ(out.val, 2.0);
    // A failed read at the end still sets the output, to the real 0.
    EXPECT_EQ(f.Read(eBuffer_U8, &out), -2);
    EXPECT_EQ(out.val, 0.0);

    RValue seven = Real(7);
    f.Poke(0, eBuffer_U8, &seven);
    f.Poke(2, eBuffer_U8, &seven);
    // This u32 poke leaves byte 0 at 7, and the poke at offset 2 is outside the 2 bytes, so the
    // peek there gives 0.
    f.Poke(0, eBuffer_U32, &v);
    f.Peek(0, eBuffer_U8, &out);
    EXPECT_EQ(out.val, 7.0);
    f.Peek(2, eBuffer_U8, &out);
    EXPECT_EQ(out.val, 0.0);
}
