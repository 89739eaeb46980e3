// Script values: kinds, copy and release with their reference counts,
// copy-on-write, indexing and its edge cases, aliasing of source and
// destination, conversions, text forms, kind names and hashes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"
#include "core/values/value_text.h"
#include "error_capture.h"
#include "test_values.h"

namespace {

// Makes *a (holding nothing) an array of the given reals in row 0. Values
// holding arrays are built in place: a bytewise copy would leave the record's
// owner naming the old address.
void RealArray(RValue* a, std::initializer_list<double> values) {
    *a = RValue_Undefined();
    // i counts the elements written so far. Indices below 32000 fall in row 0, since an index is
    // read as row * 32000 + column, as the later tests show.
    int i = 0;
    for (double d : values) {
        RValue v = Real(d);
        SET_RValue(a, &v, i++);
    }
}

// Reads a row's length straight from the record. The caller must know that the value holds an
// array that has this row, because nothing here checks it.
int RowLength(const RValue& a, int row) {
    return a.pRefArray->m_Array[row].length;
}

// A test object that adds one to a caller-owned counter when it is destroyed, so a test can see
// whether releasing a value deleted it.
class Counted : public ZQObjectBase {
public:
    explicit Counted(int* deleted) : m_deleted(deleted) {}
    ~Counted() override { ++*m_deleted; }

private:
    int* m_deleted;
};

} // namespace

TEST(RValue, LayoutAndZeroFill) {
    RValue zero;
    std::memset(static_cast<void*>(&zero), 0, sizeof zero);
    // All-zero bytes read as kind 0, a real of 0 with no flags, so zero-filled storage is a valid
    // number value.
    EXPECT_EQ(zero.Kind(), VALUE_REAL);
    EXPECT_EQ(zero.val, 0.0);
    EXPECT_EQ(zero.flags, 0u);
    // The payload carries a whole 64-bit pointer.
    RValue p = RValue_Undefined();
    p.ptr = reinterpret_cast<void*>(uintptr_t{0x123456789ABCDEF0});
    p.kind = VALUE_PTR;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p.ptr), uintptr_t{0x123456789ABCDEF0});
    EXPECT_EQ(PTR_RValue(&p), static_cast<intptr_t>(0x123456789ABCDEF0));
    // Kind tests mask the top 8 bits.
    RValue marked = Real(3);
    // 0x40000000 sets bit 30, which lies in the masked top byte, so the value still reads as the
    // real 3.
    marked.kind |= 0x40000000u;
    EXPECT_EQ(marked.Kind(), VALUE_REAL);
    EXPECT_EQ(REAL_RValue_Ex(&marked), 3.0);
}

TEST(RValue, CopyAndReleaseCountStringAndArrayReferences) {
    // Strings and arrays hold reference-counted records. A copy adds one to m_refCount and points
    // at the same record; a release subtracts one and leaves the value undefined with a zeroed
    // payload.
    RValue s = Str("hello");
    RefString* record = s.pRefString;
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(record->Size(), 5);
    RValue t;
    COPY_RValue(&t, &s);
    EXPECT_EQ(t.pRefString, record);
    EXPECT_EQ(record->m_refCount, 2);
    FREE_RValue(&s);
    EXPECT_EQ(s.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(s.v64, 0);
    EXPECT_EQ(record->m_refCount, 1);
    FREE_RValue(&t); // the last reference frees record and text (checked by the sanitizer)

    // An array record also names one owner value. The owner keeps its role while copies are made,
    // loses it only when released, and an unowned record goes to the next value that copies it.
    RValue a;
    RealArray(&a, {1, 2});
    RefDynamicArrayOfRValue* array = a.pRefArray;
    EXPECT_EQ(array->m_Owner, &a);
    RValue b;
    COPY_RValue(&b, &a);
    EXPECT_EQ(array->m_refCount, 2);
    EXPECT_EQ(array->m_Owner, &a) << "a copy does not take over an owned record";
    FREE_RValue(&a);
    EXPECT_EQ(array->m_refCount, 1);
    EXPECT_EQ(array->m_Owner, nullptr) << "releasing the owner clears the owner";
    RValue c;
    COPY_RValue(&c, &b);
    EXPECT_EQ(array->m_Owner, &c) << "a copy takes an unowned record";
    FREE_RValue(&b);
    FREE_RValue(&c);
}

TEST(RValue, OwnedPointersAreDeletedOnRelease) {
    int deleted = 0;
    RValue owned = RValue_Undefined();
    // RVALUE_FLAG_OWNED makes a release delete pObj. COPY_RValue drops the flag, so the object is
    // deleted exactly once, when the flagged value goes.
    owned.pObj = new Counted(&deleted);
    owned.kind = VALUE_PTR;
    owned.flags = RVALUE_FLAG_OWNED;
    // A copy does not own the object: releasing both deletes it once.
    RValue copy;
    COPY_RValue(&copy, &owned);
    EXPECT_EQ(copy.flags & RVALUE_FLAG_OWNED, 0u);
    FREE_RValue(&copy);
    EXPECT_EQ(deleted, 0);
    FREE_RValue(&owned);
    EXPECT_EQ(deleted, 1);

    // borrowed lives on the stack, so the value naming it must carry no owned flag; releasing that
    // value leaves the counter at 1.
    Counted borrowed(&deleted);
    RValue plain = RValue_Undefined();
    plain.pObj = &borrowed;
    plain.kind = VALUE_PTR;
    FREE_RValue(&plain);
    EXPECT_EQ(deleted, 1);
}

TEST(RValue, WriteThroughNonOwnerCopiesTheSharedArray) {
    RValue owner;
    RealArray(&owner, {1, 2, 3});
    RValue other;
    COPY_RValue(&other, &owner);
    RefDynamicArrayOfRValue* shared = owner.pRefArray;
    ASSERT_EQ(shared->m_refCount, 2);

    RValue nine = Real(9);
    // other shares the record but does not own it, so the write first gives other a private copy
    // that it owns. The shared record drops to a count of 1 and owner still sees 1,2,3.
    SET_RValue(&other, &nine, 1);
    EXPECT_NE(other.pRefArray, shared);
    EXPECT_EQ(other.pRefArray->m_Owner, &other);
    EXPECT_EQ(shared->m_refCount, 1);
    EXPECT_EQ(Text(owner), "{ { 1,2,3 },  }");
    EXPECT_EQ(Text(other), "{ { 1,9,3 },  }");

    // The owner writes in place even while the record is shared.
    RValue third;
    COPY_RValue(&third, &owner);
    SET_RValue(&owner, &nine, 0);
    EXPECT_EQ(owner.pRefArray, shared);
    // third shares the record that owner changed in place, so it sees the 9 too.
    EXPECT_EQ(Text(third), "{ { 9,2,3 },  }");
    FREE_RValue(&owner);
    FREE_RValue(&other);
    FREE_RValue(&third);
}

TEST(RValue, WritesGrowRowsAndColumnsWithZeroGaps) {
    RValue a = RValue_Undefined();
    RValue seven = Real(7);
    SET_RValue(&a, &seven, 2);
    ASSERT_EQ(a.Kind(), VALUE_ARRAY);
    EXPECT_EQ(a.pRefArray->m_length, 1);
    EXPECT_EQ(RowLength(a, 0), 3);
    EXPECT_EQ(Text(a), "{ { 0,0,7 },  }");

    RValue b = RValue_Undefined();
    // 32000 * 2 + 1 is row 2, column 1. Rows 0 and 1 are added empty with no block, and row 2 gets
    // length 2 with column 0 filled with zero.
    SET_RValue(&b, &seven, 32000 * 2 + 1);
    EXPECT_EQ(b.pRefArray->m_length, 3);
    EXPECT_EQ(RowLength(b, 0), 0);
    EXPECT_EQ(RowLength(b, 1), 0);
    EXPECT_EQ(RowLength(b, 2), 2);
    EXPECT_EQ(b.pRefArray->m_Array[0].arr, nullptr);

    // Growth within the capacity a row's growth found (no new block): the
    // values skipped are zero, the real 0.
    RValue c = RValue_Undefined();
    // Forty appends make row 0 grow, and growth leaves spare capacity. The write at capacity - 1
    // then fits without a new block, so the skipped slots 40 to last - 1 must read as real 0.
    for (int i = 0; i < 40; ++i) {
        RValue v = Real(i + 1);
        SET_RValue(&c, &v, i);
    }
    const DynamicArrayOfRValue& row = c.pRefArray->m_Array[0];
    ASSERT_GT(row.capacity, 41);
    const int last = row.capacity - 1;
    const RValue* block = row.arr;
    SET_RValue(&c, &seven, last);
    EXPECT_EQ(row.arr, block);
    EXPECT_EQ(RowLength(c, 0), last + 1);
    for (int i = 40; i < last; ++i) EXPECT_EQ(Describe(row.arr[i]), "number:0") << i;
    EXPECT_EQ(Describe(row.arr[last]), "number:7");
    FREE_RValue(&c);

    // A value of another kind is released and becomes an array.
    RValue s = Str("gone");
    SET_RValue(&s, &seven, 0);
    EXPECT_EQ(s.Kind(), VALUE_ARRAY);
    FREE_RValue(&a);
    FREE_RValue(&b);
    FREE_RValue(&s);
}

TEST(RValue, IndexEdgeCases) {
    // Out-of-range accesses record the failing row and column in g_nIndexOutOfRange1/2, and the
    // array's row count and that row's length in g_nMaxIndexRange1/2.
    ErrorCapture errors;
    RValue a;
    RealArray(&a, {1, 2, 3});
    RValue out = Str("old");

    // The flag is reset here so that the check sees only what this read sets.
    g_fIndexOutOfRange = 0;
    // Index 5 is row 0, column 5 of a 3-element row. The read fails, the old string in out is
    // released and replaced by real 0, and the globals record row 0, column 5, 1 row and length 3.
    EXPECT_FALSE(GET_RValue(&out, &a, 5));
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(out.val, 0.0);
    EXPECT_EQ(g_fIndexOutOfRange, 1);
    EXPECT_EQ(g_nIndexOutOfRange1, 0);
    EXPECT_EQ(g_nIndexOutOfRange2, 5);
    EXPECT_EQ(g_nMaxIndexRange1, 1);
    EXPECT_EQ(g_nMaxIndexRange2, 3);

    // A missing row reports -1 as its length.
    EXPECT_FALSE(GET_RValue(&out, &a, 32000 * 4));
    EXPECT_EQ(g_nIndexOutOfRange1, 4);
    EXPECT_EQ(g_nMaxIndexRange2, -1);

    // Negative indices split toward zero and miss.
    EXPECT_FALSE(GET_RValue(&out, &a, -1));
    EXPECT_EQ(g_nIndexOutOfRange1, 0);
    EXPECT_EQ(g_nIndexOutOfRange2, -1);
    RValue nine = Real(9);
    g_fIndexOutOfRange = 0;
    // -32001 divides to row -1, column -1 (truncation toward zero). The write is refused and the
    // range flag set, and the array is not grown.
    SET_RValue(&a, &nine, -32001);
    EXPECT_EQ(g_fIndexOutOfRange, 1);
    EXPECT_EQ(g_nIndexOutOfRange1, -1);
    EXPECT_EQ(g_nIndexOutOfRange2, -1);
    EXPECT_EQ(Text(a), "{ { 1,2,3 },  }") << "a negative write changes nothing";
    // Both element accessors return null for a negative index rather than an element.
    EXPECT_EQ(ARRAY_LVAL_RValue(&a, -5), nullptr);
    EXPECT_EQ(ARRAY_RVAL_RValue(&a, -5), nullptr);

    // The no-index marker addresses the whole value.
    EXPECT_TRUE(GET_RValue(&out, &a, ARRAY_INDEX_NO_INDEX));
    EXPECT_EQ(out.pRefArray, a.pRefArray);
    // A write with the marker replaces out as a whole, releasing out's reference to a's record,
    // which goes back to a count of 1.
    SET_RValue(&out, &nine, ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(out.Kind(), VALUE_REAL);
    EXPECT_EQ(a.pRefArray->m_refCount, 1);

    // Indexing a non-array raises the error and still copies the value.
    EXPECT_EQ(errors.Count(), 0);
    // The read still returns true and copies the real even though the error was raised.
    EXPECT_TRUE(GET_RValue(&out, &nine, 3));
    EXPECT_EQ(errors.LastMessage(), "trying to index a variable which is not an array");
    EXPECT_EQ(out.val, 9.0);

    // An array value without a record reads as out of range.
    RValue empty = OfKind(VALUE_ARRAY);
    // A record-less array counts as having 0 rows.
    EXPECT_FALSE(GET_RValue(&out, &empty, 0));
    EXPECT_EQ(g_nMaxIndexRange1, 0);
    FREE_RValue(&a);
}

TEST(RValue, SourceInsideDestinationSurvivesTheWrite) {
    // dest is the only holder of the array that src is an element of.
    RValue a = RValue_Undefined();
    RValue s = Str("element");
    SET_RValue(&a, &s, 0);
    FREE_RValue(&s);
    // a is both the destination and the only holder of the row that src lies in. The element must
    // be copied before a's array is released, or the string would be read after it was freed.
    EXPECT_TRUE(GET_RValue(&a, &a, 0));
    EXPECT_EQ(Text(a), "element");
    FREE_RValue(&a);

    // Assigning an element of dest's array to dest itself.
    RValue b;
    RealArray(&b, {4, 5});
    // The source is b's own element 1. b ends up as the real 5, so the element was read before b's
    // array was released.
    SET_RValue(&b, ARRAY_RVAL_RValue(&b, 1), ARRAY_INDEX_NO_INDEX);
    EXPECT_EQ(b.Kind(), VALUE_REAL);
    EXPECT_EQ(b.val, 5.0);

    // src points into the row that the write grows (and so moves).
    RValue c = RValue_Undefined();
    RValue str = Str("moved");
    SET_RValue(&c, &str, 0);
    FREE_RValue(&str);
    // The writes go to indices 1, 38, 75, ..., 297, nine in all. Each may move the row that first
    // points into, so the source must be read before the block is reallocated. Nine copies plus
    // element 0 give the string ten references.
    for (int grow = 1; grow < 300; grow += 37) {
        const RValue* first = ARRAY_RVAL_RValue(&c, 0);
        SET_RValue(&c, first, grow);
    }
    EXPECT_EQ(Text(*ARRAY_RVAL_RValue(&c, 297)), "moved");
    EXPECT_EQ(ARRAY_RVAL_RValue(&c, 0)->pRefString->m_refCount, 10);
    FREE_RValue(&c);
}

TEST(RValue, NestedArraysKeepOwnersWhenRowsMove) {
    RValue outer = RValue_Undefined();
    RValue* element = ARRAY_LVAL_RValue(&outer, 0);
    ASSERT_NE(element, nullptr);
    RValue one = Real(1);
    SET_RValue(element, &one, 0); // the element becomes an array that it owns
    EXPECT_EQ(element->pRefArray->m_Owner, element);
    RValue zero = Real(0);
    // Index 1000 grows row 0 past its block, moving every element. The inner record's owner has to
    // be updated to the element's new address, or it would name freed memory.
    SET_RValue(&outer, &zero, 1000); // moves row 0
    element = ARRAY_LVAL_RValue(&outer, 0);
    EXPECT_EQ(element->pRefArray->m_Owner, element);
    FREE_RValue(&outer);
}

TEST(RValue, DeeplyNestedArraysReleaseWithoutRecursion) {
    RValue chain;
    RealArray(&chain, {1});
    // This builds 20000 levels, each level wrapping the one before. Releasing the outermost must
    // not take one nested call per level, or the stack could run out.
    for (int i = 0; i < 20000; ++i) {
        RValue outer = RValue_Undefined();
        SET_RValue(&outer, &chain, 0);
        FREE_RValue(&chain);
        // chain's own reference was just released, so outer holds the only one and becomes the
        // next level.
        RValue_MoveInto(&chain, &outer);
    }
    FREE_RValue(&chain);
    SUCCEED();
}

TEST(RValue, CopyHelpers) {
    RValue a;
    RealArray(&a, {1, 2});
    RValue nested = RValue_Undefined();
    SET_RValue(&nested, &a, 0);

    RValue deep;
    // Only the top record is duplicated. Its element, a's array, is copied by reference, so a's
    // count is 1 (a) + 1 (nested) + 1 (deep) = 3.
    DEEP_COPY_RValue(&deep, &nested);
    EXPECT_NE(deep.pRefArray, nested.pRefArray);
    EXPECT_EQ(deep.pRefArray->m_Owner, &deep);
    EXPECT_EQ(nested.pRefArray->m_refCount, 1) << "the source keeps its count";
    EXPECT_EQ(a.pRefArray->m_refCount, 3) << "nested arrays are shared";

    RefDynamicArrayOfRValue* record = nested.pRefArray;
    ++record->m_refCount; // a second holder
    RValue holder = RValue_Undefined();
    // With the count raised to 2, CopyRefArrayAndUnref returns a new record owned by holder and
    // drops the original back to 1.
    RefDynamicArrayOfRValue* copy = CopyRefArrayAndUnref(record, &holder);
    EXPECT_EQ(copy->m_Owner, &holder);
    EXPECT_EQ(record->m_refCount, 1);
    EXPECT_EQ(CopyRefArrayAndUnref(nullptr, &holder), nullptr);
    // The copy is attached to holder by hand so that FREE_RValue releases it.
    holder.pRefArray = copy;
    holder.kind = VALUE_ARRAY;

    FREE_RValue(&holder);
    FREE_RValue(&deep);
    FREE_RValue(&nested);
    FREE_RValue(&a);
}

TEST(RValue, LvalueAccessMakesArraysAndCopiesShared) {
    RValue v = Real(3);
    // A real is turned into an array to give a writable element. 32000 + 2 is row 1, column 2, so
    // there are 2 rows and row 1 has length 3.
    RValue* element = ARRAY_LVAL_RValue(&v, 32000 + 2);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(v.Kind(), VALUE_ARRAY);
    EXPECT_EQ(v.pRefArray->m_length, 2);
    EXPECT_EQ(RowLength(v, 1), 3);

    RValue shared;
    COPY_RValue(&shared, &v);
    RefDynamicArrayOfRValue* before = shared.pRefArray;
    // A writable element of a shared record that the value does not own is only given after
    // copying, just as a write would copy.
    EXPECT_NE(ARRAY_LVAL_RValue(&shared, 0), nullptr);
    EXPECT_NE(shared.pRefArray, before);
    FREE_RValue(&shared);
    FREE_RValue(&v);
}

TEST(RValue, ConversionsByKind) {
    ErrorCapture errors;
    struct Case {
        RValue value;
        double real;
        int32_t i32;
        int64_t i64;
        intptr_t ptr;
    };
    RValue ptr = RValue_Undefined();
    ptr.v64 = 0x1234567890;
    ptr.kind = VALUE_PTR;
    // Strings convert by their leading text. As numbers they read decimal digits, so "12abc" is 12
    // and "ff" is 0; as pointers they read hex, so "ff" is 255. "3000000000" saturates to
    // INT32_MAX. The int64 2^40 keeps only its low 32 bits, 0, as an int32, and the pointer
    // 0x1234567890 gives 0x34567890.
    Case cases[] = {
        {Real(2.9), 2.9, 2, 2, 2},
        {Real(-2.9), -2.9, -2, -2, -2},
        {Bool(true), 1.0, 1, 1, 1},
        {Str("12abc"), 12.0, 12, 12, 0x12abc},
        {Str("ff"), 0.0, 0, 0, 255},
        {Str("3000000000"), 3e9, INT32_MAX, 3000000000LL, 0x3000000000},
        {Int32(-5), -5.0, -5, -5, -5},
        {Int64(int64_t{1} << 40), 1099511627776.0, 0, int64_t{1} << 40, intptr_t{1} << 40},
        {RValue_Undefined(), 0, 0, 0, 0},
        {ptr, 0, 0x34567890, 0x1234567890, 0x1234567890},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(Text(c.value));
        // Pointers skip the real check because REAL_RValue_Ex rejects that kind with an error, as
        // tested below.
        if (c.value.Kind() != VALUE_PTR) {
            EXPECT_EQ(REAL_RValue_Ex(&c.value), c.real);
        }
        EXPECT_EQ(INT32_RValue(&c.value), c.i32);
        EXPECT_EQ(INT64_RValue(&c.value), c.i64);
        EXPECT_EQ(PTR_RValue(&c.value), c.ptr);
        FREE_RValue(&c.value);
    }
    EXPECT_EQ(errors.Count(), 0);

    // Out-of-range and non-finite reals have defined results.
    RValue big = Real(1e20);
    EXPECT_EQ(INT32_RValue(&big), INT32_MIN);
    EXPECT_EQ(INT64_RValue(&big), INT64_MIN);
    RValue nan = Real(std::nan(""));
    EXPECT_EQ(INT32_RValue(&nan), INT32_MIN);
    EXPECT_EQ(INT64_RValue(&nan), INT64_MIN);
    EXPECT_TRUE(BOOL_RValue(&big) == false);
    RValue half = Real(0.9);
    EXPECT_FALSE(BOOL_RValue(&half));
    RValue one = Real(1.5);
    EXPECT_TRUE(BOOL_RValue(&one));

    // Errors: unset and kinds a conversion cannot take.
    RValue unset = OfKind(VALUE_UNSET);
    RValue object = OfKind(VALUE_OBJECT);
    RValue vec = OfKind(VALUE_VEC3);
    EXPECT_EQ(REAL_RValue_Ex(&unset), 0.0);
    EXPECT_EQ(INT32_RValue(&unset), 0);
    EXPECT_EQ(INT64_RValue(&unset), 0);
    EXPECT_EQ(PTR_RValue(&unset), 0);
    EXPECT_EQ(REAL_RValue_Ex(&ptr), 0.0);
    EXPECT_EQ(INT32_RValue(&object), 0);
    EXPECT_EQ(INT64_RValue(&vec), 0);
    // Each failed conversion reports once. A wrong kind is named by its number: 3 for a pointer, 6
    // for an object, 4 for a vec3.
    EXPECT_THAT(errors.Messages(),
                testing::ElementsAre("REAL argument is unset", "I32 argument is unset",
                                     "I64 argument is unset", "PTR argument is unset",
                                     "REAL argument incorrect type 3", "I32 argument incorrect type 6",
                                     "I64 argument incorrect type 4"));
}

TEST(RValue, ArraysConvertThroughTheirFirstElementWithoutChangingThem) {
    RValue a;
    RealArray(&a, {4.5, 1});
    // An array converts through element 0 of row 0, so 4.5 gives 4.5 as a real and 4 as an int32.
    EXPECT_EQ(REAL_RValue_Ex(&a), 4.5);
    EXPECT_EQ(INT32_RValue(&a), 4);

    RValue shared;
    COPY_RValue(&shared, &a);
    RefDynamicArrayOfRValue* record = a.pRefArray;
    EXPECT_EQ(REAL_RValue_Ex(&shared), 4.5);
    EXPECT_EQ(shared.pRefArray, record) << "reading a number copies nothing";

    RValue empty = RValue_Undefined();
    empty.kind = VALUE_ARRAY;
    // ARRAY_RefAlloc gives a record with no rows, owned by empty. A read finds no first element,
    // gives 0 and adds no row.
    empty.pRefArray = ARRAY_RefAlloc(&empty);
    EXPECT_EQ(REAL_RValue_Ex(&empty), 0.0);
    EXPECT_EQ(empty.pRefArray->m_length, 0) << "reading a number grows nothing";

    // An array that is its own first element ends the walk.
    RValue self = RValue_Undefined();
    RValue zero = Real(0);
    SET_RValue(&self, &zero, 0);
    // The array itself is the source, so element 0 takes a reference to the array's own record,
    // forming a cycle where the first-element walk must stop.
    SET_RValue(&self, &self, 0);
    EXPECT_EQ(REAL_RValue_Ex(&self), 0.0);
    // Break the cycle by hand so that the record can be freed.
    RValue* inner = ARRAY_LVAL_RValue(&self, 0);
    // The self-reference added one to the count. Removing that and marking the element undefined
    // lets FREE_RValue release the record without following the cycle.
    --inner->pRefArray->m_refCount;
    inner->kind = VALUE_UNDEFINED;
    FREE_RValue(&self);
    FREE_RValue(&empty);
    FREE_RValue(&shared);
    FREE_RValue(&a);
}

TEST(RValue, TextForms) {
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {Real(3.0), "3"},
        {Real(0.1), "0.10"},
        {Real(2.5), "2.50"},
        {Real(-0.0), "0"},
        {Real(1e20), "100000000000000000000.00"},
        {Real(std::nan("")), "nan"},
        {Real(-std::nan("")), "nan"},
        {Real(std::numeric_limits<double>::infinity()), "inf"},
        {Real(-9223372036854775808.0), "-9223372036854775808"},
        {Bool(true), "1"},
        {Bool(false), "0"},
        {Int64(int64_t{1} << 40), "1099511627776"},
        {Int32(-7), "-7"},
        {Str("text"), "text"},
        {OfKind(VALUE_STRING), ""},
        {RValue_Undefined(), "undefined"},
        {OfKind(VALUE_OBJECT), "null"},
        {OfKind(VALUE_NULL), ""},
        {OfKind(VALUE_VEC3), ""},
        {OfKind(VALUE_ARRAY), "{  }"},
    };
    // Negative zero and NaN of either sign print without a sign, and an array value with no record
    // prints as empty braces.
    for (Case& c : cases) {
        EXPECT_EQ(Text(c.value), c.text);
        FREE_RValue(&c.value);
    }

    RValue grid = RValue_Undefined();
    for (int i = 0; i < 4; ++i) {
        RValue v = Real(i + 1);
        // (i / 2) * 32000 + i % 2 puts 1,2 in row 0 and 3,4 in row 1. Each row prints in its own
        // braces, followed by a comma and a space.
        SET_RValue(&grid, &v, (i / 2) * 32000 + i % 2);
    }
    EXPECT_EQ(Text(grid), "{ { 1,2 }, { 3,4 },  }");
    FREE_RValue(&grid);

    ErrorCapture errors;
    RValue unset = OfKind(VALUE_UNSET);
    // An unset value raises the string conversion's error and gives an empty text.
    EXPECT_EQ(Text(unset), "");
    EXPECT_EQ(errors.LastMessage(), "STRING argument is unset");
}

TEST(RValue, TextOfArraysHoldingThemselves) {
    RValue a;
    RealArray(&a, {1});
    // SET_RValue_Array stores a reference to a's own record as element 1. The text walk prints
    // empty braces where the array reappears inside itself.
    SET_RValue_Array(&a, &a, 1); // a's record holds itself as element 1
    EXPECT_EQ(Text(a), "{ { 1,{  } },  }");

    // The same array twice, as siblings and in different branches, prints in full.
    RValue b;
    RealArray(&b, {5});
    RValue c = RValue_Undefined();
    SET_RValue(&c, &b, 0);
    SET_RValue(&c, &b, 1);
    RValue wrapped = RValue_Undefined();
    SET_RValue(&wrapped, &b, 0);
    SET_RValue(&c, &wrapped, 2);
    // Only an array that appears inside itself is cut short. b printed as two siblings and again
    // inside wrapped is printed in full each time.
    EXPECT_EQ(Text(c), "{ { { { 5 },  },{ { 5 },  },{ { { { 5 },  } },  } },  }");

    // Break the cycle so that the record can be freed.
    RValue* inner = ARRAY_LVAL_RValue(&a, 1);
    --inner->pRefArray->m_refCount;
    inner->kind = VALUE_UNDEFINED;
    FREE_RValue(&a);
    FREE_RValue(&b);
    FREE_RValue(&c);
    FREE_RValue(&wrapped);
}

TEST(RValue, TextAppendsAndGrowsTheCallersBlock) {
    int capacity = 4;
    auto* buffer = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(capacity)));
    char* cursor = buffer;
    RValue s = Str("abcdef");
    RValue n = Real(42);
    // STRING_RValue writes at cursor, grows buffer and capacity when the text does not fit, and
    // moves cursor past what it wrote, so calls chain. The capacity of 4 is too small for the 8
    // characters plus the terminator.
    STRING_RValue(&cursor, &buffer, &capacity, &s);
    STRING_RValue(&cursor, &buffer, &capacity, &n);
    EXPECT_STREQ(buffer, "abcdef42");
    EXPECT_EQ(cursor - buffer, 8);
    EXPECT_GE(capacity, 9);
    ZQ_Free(buffer);
    FREE_RValue(&s);
    // The largest reals print whole, with their two decimals.
    for (double d : {1e300, -1.7976931348623157e308}) {
        RValue big = Real(d);
        char* text = Value_ToText(&big);
        char expected[400];
        // %.2f gives the reference form. The largest doubles need 309 digits plus a sign and
        // decimals, so 400 bytes are enough.
        std::snprintf(expected, sizeof expected, "%.2f", d);
        EXPECT_STREQ(text, expected);
        ZQ_Free(text);
    }
}

// An array named from several places prints at each: nine levels of an
// array whose two elements are the same sub-array make 512 copies of what
// level 0 holds, here a 1 MiB string, or the array itself in the middle of
// a larger one; thirty levels over one number make 2^30 copies. Refused from
// what the first walk counts, before any text is built: string's error and an empty text, the caller's own
// text before it untouched, never a text cut short.
TEST(RValue, TextsPastTheAllocationBoundAreRefusedWhole) {
    RValue array = RValue_Undefined();
    RValue big = Str(std::string(1 << 20, 'x').c_str());
    SET_RValue(&array, &big, 0);
    FREE_RValue(&big);
    // Each level holds two references to the same array. After nine levels the 1 MiB string is
    // reached along 512 paths, about 512 MiB of text.
    for (int level = 0; level < 9; ++level) {
        RValue pair = RValue_Undefined();
        SET_RValue(&pair, &array, 0);
        SET_RValue(&pair, &array, 1);
        FREE_RValue(&array);
        array = pair;
    }
    RValue outer = RValue_Undefined();
    RValue one = Real(1);
    SET_RValue(&outer, &one, 0);
    // outer puts the oversized array between two numbers, so the refusal is checked in the middle
    // of a text as well.
    SET_RValue(&outer, &array, 1);
    SET_RValue(&outer, &one, 2);
    // Thirty levels over one number: 2^30 leaves, each level walked once.
    RValue deep = RValue_Undefined();
    SET_RValue(&deep, &one, 0);
    for (int level = 0; level < 30; ++level) {
        RValue pair = RValue_Undefined();
        SET_RValue(&pair, &deep, 0);
        SET_RValue(&pair, &deep, 1);
        FREE_RValue(&deep);
        deep = pair;
    }
    // Each value must be refused whole. The buffer keeps "kept:", the cursor stays at 5, the
    // capacity shows that no large block was made, and the error names the bound of 268435456
    // bytes, which is 2^28.
    for (const RValue* value : {&array, &outer, &deep}) {
        ErrorCapture errors;
        int capacity = 16;
        auto* buffer = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(capacity)));
        char* cursor = buffer;
        RValue before = Str("kept:");
        STRING_RValue(&cursor, &buffer, &capacity, &before);
        STRING_RValue(&cursor, &buffer, &capacity, value);
        EXPECT_STREQ(buffer, "kept:");
        EXPECT_EQ(cursor - buffer, 5);
        EXPECT_LT(capacity, 1 << 20) << "nothing was built";
        EXPECT_THAT(errors.LastShown(),
                    ::testing::HasSubstr("string : the text would take more than 268435456 bytes"));
        ZQ_Free(buffer);
        FREE_RValue(&before);
    }
    FREE_RValue(&deep);
    FREE_RValue(&outer);
    FREE_RValue(&array);
}

TEST(RValue, KindNamesAndHashes) {
    const char* names[] = {"number", "string", "array", "ptr",      "vec3", "undefined", "object",  "int32",
                           "vec4",   "vec44",  "int64", "accessor", "null", "bool",      "iterator"};
    // Kinds 0 to 14 have names. VALUE_UNSET and any number outside that range are "unknown", and
    // an object whose m_kind is OBJECT_KIND_SCRIPTREF is named "method".
    for (uint32_t kind = 0; kind <= 14; ++kind) EXPECT_STREQ(KindName(kind), names[kind]);
    EXPECT_STREQ(KindName(VALUE_UNSET), "unknown");
    EXPECT_STREQ(KindName(99), "unknown");
    ZQObjectBase plain;
    ZQObjectBase callable;
    callable.m_kind = OBJECT_KIND_SCRIPTREF;
    RValue object = OfKind(VALUE_OBJECT);
    object.pObj = &plain;
    EXPECT_STREQ(KindName(&object), "object");
    object.pObj = &callable;
    EXPECT_STREQ(KindName(&object), "method");

    RValue r = Real(-7.9);
    // A real hashes to its truncated integer, so -7.9 gives -7. A string with no record hashes to
    // 0.
    EXPECT_EQ(HASH_RValue(&r), -7);
    RValue s = Str("123456789");
    EXPECT_EQ(static_cast<uint32_t>(HASH_RValue(&s)), 0x340BC6D9u) << "the CRC-32 register, not inverted";
    RValue noText = OfKind(VALUE_STRING);
    EXPECT_EQ(HASH_RValue(&noText), 0);
    // (5 << 32) | 9 hashes to 9, because only the low 32 bits count.
    RValue wide = Int64((int64_t{5} << 32) | 9);
    EXPECT_EQ(HASH_RValue(&wide), 9);
    RValue a;
    RealArray(&a, {1});
    int32_t before = HASH_RValue(&a);
    RValue zero = Real(0);
    // Index 5000 reallocates row 0, yet the hash stays the same, so it does not follow the row's
    // block.
    SET_RValue(&a, &zero, 5000);
    EXPECT_EQ(HASH_RValue(&a), before) << "an array's hash lasts its lifetime";
    RValue u = RValue_Undefined();
    EXPECT_EQ(HASH_RValue(&u), 0);
    FREE_RValue(&a);
    FREE_RValue(&s);
}

TEST(RealToInt, DefinedForEveryDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double d;
        int64_t i64;
        int32_t i32;
        int32_t wrapped;
    } cases[] = {
        {2.9, 2, 2, 2},
        {-2.9, -2, -2, -2},
        {3e9, 3000000000LL, INT32_MIN, -1294967296},
        {-1.0, -1, -1, -1},
        {2147483647.9, 2147483647, INT32_MAX, INT32_MAX},
        {-2147483648.9, -2147483648LL, INT32_MIN, INT32_MIN},
        {-2147483649.0, -2147483649LL, INT32_MIN, INT32_MAX},
        {9223372036854775808.0, INT64_MIN, INT32_MIN, 0},
        {-9223372036854775808.0, INT64_MIN, INT32_MIN, 0},
        {inf, INT64_MIN, INT32_MIN, 0},
        {-inf, INT64_MIN, INT32_MIN, 0},
        {nan, INT64_MIN, INT32_MIN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(RealToInt64(c.d), c.i64);
        EXPECT_EQ(RealToInt32(c.d), c.i32);
        // The wrapped form equals the low 32 bits of RealToInt64. 3e9 becomes 3000000000 - 2^32 =
        // -1294967296, -2147483649 becomes INT32_MAX, and every INT64_MIN result, from overflow,
        // infinity or NaN, becomes 0. RealToInt32 instead gives INT32_MIN for anything outside the
        // int32 range.
        EXPECT_EQ(RealToInt32Wrapped(c.d), c.wrapped);
    }
    EXPECT_EQ(RealToUint32Wrapped(-1.0), 4294967295u);
    // Rounding sends halves to the even neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    // NaN still gives INT64_MIN.
    EXPECT_EQ(RealRoundToInt32(2.5), 2);
    EXPECT_EQ(RealRoundToInt32(3.5), 4);
    EXPECT_EQ(RealRoundToInt32(-2.5), -2);
    EXPECT_EQ(RealRoundToInt64(nan), INT64_MIN);
}
