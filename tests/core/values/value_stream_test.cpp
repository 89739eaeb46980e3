// Value records in a memory stream: every kind both ways in the current
// layout, the kinds without a record, pointers read back as numbers, the
// previous and legacy layouts, and hostile records (counts beyond the data,
// nesting past the limit, arrays that hold themselves).
#include "core/values/value_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/stream.h"
#include "stream_text.h"
#include "test_values.h"

namespace {

// A value read from the records in `mode`; `used` receives the bytes read.
RValue ReadFrom(StreamText& records, int mode, int64_t* used = nullptr) {
    RValue v = RValue_Undefined();
    CStream& s = records.Reader();
    ReadValue(v, s, mode);
    if (used != nullptr) *used = s.GetPosition();
    return v;
}

// An array value of one row per entry, built through the array writer.
RValue ArrayOf(const std::vector<std::vector<RValue>>& rows) {
    RValue a = RValue_Undefined();
    a.kind = VALUE_ARRAY;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            SET_RValue(&a, &rows[r][c], static_cast<int32_t>(r * ARRAY_ROW_STRIDE + c));
    return a;
}

// Describe(v), then v released: for values built only to be compared.
std::string Shown(RValue v) {
    std::string text = Describe(v);
    FREE_RValue(&v);
    return text;
}

RValue NoText() {
    RValue v = RValue_Undefined();
    ZQSetString(&v, static_cast<const char*>(nullptr));
    return v;
}

} // namespace

TEST(ValueStream, EveryKindWithARecordComesBackAsWritten) {
    RValue hi = Str("hi");
    RValue inner = ArrayOf({{Real(2)}});
    struct Case {
        RValue value;
        const char* hex; // the record's bytes
    } cases[] = {
        {Real(1.5), "00000000000000000000F83F"},
        {Bool(true), "0D000000000000000000F03F"},
        {Str("hi"), "01000000020000006869"},
        {NoText(), "0100000000000000"},
        {Int32(-7), "07000000F9FFFFFF"},
        {Int64(int64_t{1} << 40), "0A0000000000000000010000"},
        {RValue_Undefined(), "05000000"},
        // Rows [1, "hi"], [], [[2]]: an array of arrays, an empty row between.
        {ArrayOf({{Real(1), hi}, {}, {inner}}), nullptr},
    };
    for (Case& c : cases) {
        StreamText records;
        records.Value(c.value);
        if (c.hex != nullptr) {
            EXPECT_EQ(records.Hex(), c.hex) << Describe(c.value);
        }
        RValue back = RValue_Undefined();
        ReadValue(back, records.Reader(), VALUE_READ_CURRENT); // in place: the array's owner is back
        EXPECT_EQ(Describe(back), Describe(c.value));
        if (back.Kind() == VALUE_ARRAY) {
            EXPECT_EQ(back.pRefArray->m_Owner, &back);
        }
        FREE_RValue(&back);
        FREE_RValue(&c.value);
    }
    FREE_RValue(&inner);
    FREE_RValue(&hi);
}

TEST(ValueStream, KindsWithoutARecordAreTheirWordAloneAndReadBackUndefined) {
    ConsoleCapture console;
    RValue mapMarked = Real(3);
    mapMarked.kind |= 0x80000000u;
    RValue listMarked = Real(1);
    listMarked.kind |= 0x40000000u;
    const struct {
        RValue value;
        const char* hex;
        const char* word; // as the console lines print it
    } cases[] = {
        {mapMarked, "00000080", "-2147483648"}, {listMarked, "00000040", "1073741824"},
        {OfKind(VALUE_VEC3), "04000000", "4"},  {OfKind(VALUE_OBJECT), "06000000", "6"},
        {OfKind(VALUE_NULL), "0C000000", "12"}, {OfKind(VALUE_ACCESSOR), "0B000000", "11"},
    };
    std::string expected;
    for (const auto& c : cases) {
        StreamText records;
        records.Value(c.value);
        EXPECT_EQ(records.Hex(), c.hex);
        int64_t used = 0;
        RValue back = ReadFrom(records, VALUE_READ_CURRENT, &used);
        EXPECT_EQ(back.kind, VALUE_UNDEFINED) << c.hex;
        EXPECT_EQ(used, 4) << c.hex;
        expected += std::string("Attempting to WriteValue for unsupported type ") + c.word + "\n";
        expected += std::string("Attempting to ReadValue for unsupported type ") + c.word + "\n";
    }
    EXPECT_EQ(console.Text(), expected);
}

TEST(ValueStream, APointerRecordReadsBackAsANumberNeverAnAddress) {
    RValue pointer = RValue_Undefined();
    pointer.ptr = reinterpret_cast<void*>(uintptr_t{0x123456789ABC});
    pointer.kind = VALUE_PTR;
    StreamText written;
    written.Value(pointer);
    EXPECT_EQ(written.Hex(), "03000000BC9A785600000000"); // 32 bits of it, the high half 0
    EXPECT_EQ(Describe(ReadFrom(written, VALUE_READ_CURRENT)), Describe(Int64(0x56789ABC)));

    StreamText forged;
    forged.Int(VALUE_PTR).Int64(0x7FFFFFFF12345678);
    EXPECT_EQ(Describe(ReadFrom(forged, VALUE_READ_CURRENT)), Describe(Int64(0x12345678)));
}

TEST(ValueStream, PreviousLayoutReadsOnlyRealsStringsAndArraysWithAPayload) {
    ConsoleCapture console;
    struct Case {
        StreamText records;
        RValue expected;
        int64_t used;
    };
    Case cases[9];
    cases[0].records.Int(VALUE_REAL).Real(2.5);
    cases[0].expected = Real(2.5);
    cases[0].used = 12;
    cases[1].records.Int(VALUE_STRING).Str("ab");
    cases[1].expected = Str("ab");
    cases[1].used = 10;
    cases[2].records.Int(VALUE_INT32).Int(99); // the payload is not part of the record
    cases[2].expected = Int32(0);
    cases[2].used = 4;
    cases[3].records.Int(VALUE_BOOL).Real(1);
    cases[3].expected = Bool(false);
    cases[3].used = 4;
    cases[4].records.Int(VALUE_INT64);
    cases[4].expected = Int64(0);
    cases[4].used = 4;
    cases[5].records.Int(VALUE_PTR); // a number, as everywhere
    cases[5].expected = Int64(0);
    cases[5].used = 4;
    cases[6].records.Int(VALUE_OBJECT); // no object without a payload
    cases[6].expected = RValue_Undefined();
    cases[6].used = 4;
    cases[7].records.Int(static_cast<int32_t>(0x80000000u)); // a mark is never read
    cases[7].expected = RValue_Undefined();
    cases[7].used = 4;
    cases[8].records.Int(VALUE_ARRAY).Int(1).Int(1).Int(VALUE_INT32); // elements in this layout too
    cases[8].expected = ArrayOf({{Int32(0)}});
    cases[8].used = 16;
    for (Case& c : cases) {
        int64_t used = 0;
        RValue back = ReadFrom(c.records, VALUE_READ_PREVIOUS, &used);
        EXPECT_EQ(Describe(back), Describe(c.expected)) << c.records.Hex();
        EXPECT_EQ(used, c.used) << c.records.Hex();
        FREE_RValue(&back);
        FREE_RValue(&c.expected);
    }
    EXPECT_STREQ(console.Text(), "");
}

TEST(ValueStream, LegacyLayoutKeepsOnlyTheString) {
    struct Case {
        StreamText records;
        const char* expected;
        int64_t used;
    };
    Case cases[3];
    cases[0].records.Int(VALUE_REAL).Real(2.5).Str("x");
    cases[0].expected = "string:x";
    cases[0].used = 17;
    cases[1].records.Int(VALUE_REAL).Real(2.5).Str(nullptr);
    cases[1].expected = "string:"; // the real is dropped: a string without text
    cases[1].used = 16;
    cases[2].records.Int(VALUE_ARRAY).Real(0).Str("y").Int(99); // no array in this layout
    cases[2].expected = "string:y";
    cases[2].used = 17;
    for (Case& c : cases) {
        int64_t used = 0;
        RValue back = ReadFrom(c.records, VALUE_READ_LEGACY, &used);
        EXPECT_EQ(Describe(back), c.expected);
        EXPECT_EQ(used, c.used) << c.expected;
        EXPECT_EQ(back.pRefString->Get() == nullptr, c.used == 16) << "no text only where none was stored";
        FREE_RValue(&back);
    }
}

TEST(ValueStream, CountsAreClampedToWhatTheBytesLeftCanHold) {
    const struct {
        int32_t count;
        int bytesAfter;
        int64_t perItem;
        int32_t expected;
    } cases[] = {
        {5, 20, 4, 5},        {5, 19, 4, 4}, {INT32_MAX, 12, 4, 3}, {-1, 100, 4, 0},
        {INT32_MIN, 0, 4, 0}, {3, 16, 8, 2}, {7, 0, 4, 0},
    };
    for (const auto& c : cases) {
        StreamText records;
        records.Int(c.count).Repeat("00", c.bytesAfter);
        EXPECT_EQ(ReadStreamCount(records.Reader(), c.perItem), c.expected) << c.count << " " << c.bytesAfter;
    }

    // An array claiming 2^31 rows, the first of 2^31 values, in 20 bytes.
    StreamText records;
    records.Int(VALUE_ARRAY).Int(INT32_MAX).Int(INT32_MAX).Int(VALUE_REAL).Real(1);
    RValue back = ReadFrom(records, VALUE_READ_CURRENT);
    ASSERT_EQ(back.Kind(), VALUE_ARRAY);
    EXPECT_EQ(back.pRefArray->m_length, 4);
    EXPECT_EQ(back.pRefArray->m_Array[0].length, 3);
    EXPECT_EQ(Describe(back), "array:{ { 1,0,0 }, {  }, {  }, {  },  }"); // the missing records read as 0
    FREE_RValue(&back);
}

TEST(ValueStream, NestingStopsAtTheLimitBothWays) {
    // Arrays nested far past the limit: the reading stops at the limit and
    // the rest of the data reads as its end.
    StreamText deep;
    for (int i = 0; i < 1000; ++i) deep.Int(VALUE_ARRAY).Int(1).Int(1);
    deep.Int(VALUE_REAL).Real(7);
    CStream& s = deep.Reader();
    RValue back = RValue_Undefined();
    ReadValue(back, s, VALUE_READ_CURRENT);
    EXPECT_EQ(s.GetPosition(), s.GetSize());
    int arrays = 0;
    for (const RValue* v = &back; v->Kind() == VALUE_ARRAY; v = &v->pRefArray->m_Array[0].arr[0]) ++arrays;
    EXPECT_EQ(arrays, kMaxStreamValueNesting);
    FREE_RValue(&back);

    // The writer writes what the reader reads: arrays past the limit as undefined.
    RValue value = Real(7);
    for (int i = 0; i < 100; ++i) {
        RValue outer = ArrayOf({{value}});
        FREE_RValue(&value);
        value = outer;
    }
    StreamText written;
    written.Value(value);
    RValue read = ReadFrom(written, VALUE_READ_CURRENT);
    RValue* cut = &value;
    for (int i = 0; i < kMaxStreamValueNesting; ++i) cut = &cut->pRefArray->m_Array[0].arr[0];
    FREE_RValue(cut);
    EXPECT_EQ(Describe(read), Describe(value));
    FREE_RValue(&read);
    FREE_RValue(&value);
}

TEST(ValueStream, AnArrayHeldInsideItselfIsWrittenThereAsUndefined) {
    RValue a = RValue_Undefined();
    RValue one = Real(1);
    SET_RValue(&a, &one, 0);
    SET_RValue_Array(&a, &a, 1);
    StreamText written;
    written.Value(a);
    RValue back = ReadFrom(written, VALUE_READ_CURRENT);
    EXPECT_EQ(Describe(back), Shown(ArrayOf({{Real(1), RValue_Undefined()}})));
    FREE_RValue(&back);
    RValue* inner = ARRAY_LVAL_RValue(&a, 1);
    --inner->pRefArray->m_refCount;
    inner->kind = VALUE_UNDEFINED;
    FREE_RValue(&a);
}

// The measure of a record is the bytes the writer writes, kind by kind
// (arrays nested past the limit and held inside themselves as the writer
// cuts them); past its limit the walk over an array stops soon after it.
TEST(ValueStream, RecordBytesAreTheBytesWritten) {
    ConsoleCapture console;
    RValue deep = Real(7);
    for (int i = 0; i < 100; ++i) {
        RValue outer = ArrayOf({{deep}});
        FREE_RValue(&deep);
        deep = outer;
    }
    RValue self = RValue_Undefined();
    RValue one = Real(1);
    SET_RValue(&self, &one, 0);
    SET_RValue_Array(&self, &self, 1);
    RValue pointer = RValue_Undefined();
    pointer.ptr = &one;
    pointer.kind = VALUE_PTR;
    RValue marked = Real(1);
    marked.kind |= 0x40000000u;
    RValue abc = Str("abc");
    RValue values[] = {Real(1.5), Bool(true),
                       Str("hi"), Str(""),
                       NoText(),  Int32(-7),
                       Int64(5),  RValue_Undefined(),
                       pointer,   OfKind(VALUE_VEC3),
                       marked,    ArrayOf({{Real(1), abc}, {}, {Int32(2)}}),
                       deep,      self};
    for (const RValue& v : values) {
        StreamText written;
        written.Value(v);
        EXPECT_EQ(ValueRecordBytes(v, INT64_MAX), static_cast<int64_t>(written.Hex().size() / 2))
            << Describe(v);
    }

    std::vector<RValue> reals(1000, Real(0));
    RValue many = ArrayOf({reals});
    EXPECT_EQ(ValueRecordBytes(many, INT64_MAX), 4 + 4 + 4 + 1000 * 12);
    const int64_t cut = ValueRecordBytes(many, 100);
    EXPECT_GT(cut, 100);
    EXPECT_LE(cut, 100 + 12);
    FREE_RValue(&many);

    FREE_RValue(&values[2]);
    FREE_RValue(&values[3]);
    FREE_RValue(&values[4]);
    FREE_RValue(&values[11]);
    FREE_RValue(&abc);
    FREE_RValue(&deep);
    RValue* inner = ARRAY_LVAL_RValue(&self, 1);
    --inner->pRefArray->m_refCount;
    inner->kind = VALUE_UNDEFINED;
    FREE_RValue(&self);
}
