// Array.prototype's methods: the access and reshaping edge lists as tables,
// sort with and without a comparator, the iteration methods, and callbacks
// and comparators that grow, shrink or empty the array they work on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "array_string_fixture.h"
#include "bytecode_asm.h"
#include "core/registries/function_table.h"
#include "core/values/script.h"
#include "error_capture.h"
#include "vm/bytecode.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/machine.h"
#include "vm/objects/function_objects.h"
#include "vm/stack_blocks.h"

namespace {

using ArrayMethodsTest = ArrayStringTest;

// The array the callbacks below act on, and how often they ran.
ZQObjectBase* g_target = nullptr;
int g_calls = 0;

double Number(const RValue& v) {
    return v.Kind() == VALUE_REAL ? v.val : 0;
}

BUILTIN(Subtract) {
    ++g_calls;
    result = RValue_Real(Number(args[0]) - Number(args[1]));
}
BUILTIN(FloorDifference) {
    ++g_calls;
    result = RValue_Real(std::floor(Number(args[0])) - std::floor(Number(args[1])));
}
// (x - y) / 10, which the sort truncates: values less than 10 apart are
// equal, and that equality is not transitive. Each call is recorded.
std::vector<std::pair<double, double>> g_seen;
BUILTIN(Tenths) {
    ++g_calls;
    g_seen.emplace_back(Number(args[0]), Number(args[1]));
    result = RValue_Real((Number(args[0]) - Number(args[1])) * 0.1);
}
BUILTIN(Half) {
    ++g_calls;
    result = RValue_Real(0.5);
}
BUILTIN(ReturnOne) {
    ++g_calls;
    result = RValue_Real(1);
}
BUILTIN(IsEven) {
    ++g_calls;
    result = RValue_Real(std::fmod(Number(args[0]), 2) == 0 ? 1 : 0);
}
BUILTIN(Add) {
    ++g_calls;
    result = RValue_Real(Number(args[0]) + Number(args[1]));
}
BUILTIN(Cat) {
    ++g_calls;
    RValue a = RValue_Undefined();
    RValue b = RValue_Undefined();
    F_JS_ToString(a, args[0]);
    F_JS_ToString(b, args[1]);
    ZQCreateString(&result, (TextOf(a) + TextOf(b)).c_str());
    FREE_RValue(&a);
    FREE_RValue(&b);
}
// Empties the target array at its third call, then compares as Subtract.
BUILTIN(EmptyingComparator) {
    if (++g_calls == 3) {
        RValue zero = RValue_Real(0);
        RValue ignored = RValue_Undefined();
        F_JS_Array_setLength(ignored, reinterpret_cast<CInstance*>(g_target), nullptr, 1, &zero);
    }
    result = RValue_Real(Number(args[0]) - Number(args[1]));
}
// Pushes a copy of its element onto the target array: the array doubles.
BUILTIN(Doubling) {
    ++g_calls;
    RValue ignored = RValue_Undefined();
    RValue element = args[0];
    JS_Array_prototype_push(ignored, reinterpret_cast<CInstance*>(g_target), nullptr, 1, &element);
    FREE_RValue(&ignored);
    result = RValue_Real(1);
}
BUILTIN(Throwing) {
    (void)result;
    ++g_calls;
    JSThrowTypeError("from the callback");
}

struct MethodCase {
    const char* what;
    std::function<ZQObjectBase*(ArrayMethodsTest*)> array;
    TRoutine method;
    std::vector<RValue> args;
    const char* result;
    const char* after; // the array's elements afterwards
};

class ArrayMethodsTable : public ArrayMethodsTest {
protected:
    void Run(const std::vector<MethodCase>& cases) {
        for (const MethodCase& c : cases) {
            ZQObjectBase* array = c.array(this);
            g_target = array;
            g_calls = 0;
            std::vector<RValue> args = c.args;
            RValue result = RValue_Undefined();
            auto* self = reinterpret_cast<CInstance*>(array);
            c.method(result, self, self, static_cast<int>(args.size()), args.data());
            std::string got = g_fDoExceptionUnwind ? JS_PendingExceptionText() : Show(result);
            JS_ClearPendingException();
            EXPECT_EQ(got, c.result) << c.what;
            EXPECT_EQ(Elements(array), c.after) << c.what;
            FREE_RValue(&result);
            for (RValue& v : args) FREE_RValue(&v);
        }
    }
    ZQObjectBase* Holes(std::initializer_list<RValue> values) {
        ZQObjectBase* array = JS_Array_New(0);
        unsigned long k = 0;
        for (RValue v : values) {
            SetArrayEntry(JS_Array_Store(array), k++, &v);
            FREE_RValue(&v);
        }
        return array;
    }
    RValue Function(TObjectRoutine native) { return ObjectValue(NewFunction(native)); }
};

RValue Hole() {
    return OfKind(VALUE_UNSET);
}

TEST_F(ArrayMethodsTable, AccessAndReshaping) {
    auto nums = [](std::initializer_list<double> v) {
        return [v](ArrayMethodsTest* t) {
            std::vector<RValue> values;
            for (double d : v) values.push_back(Real(d));
            ZQObjectBase* a = JS_Array_New(0);
            for (size_t k = 0; k < values.size(); ++k) SetArrayEntry(JS_Array_Store(a), k, &values[k]);
            (void)t;
            return a;
        };
    };
    auto empty3 = [](ArrayMethodsTest*) { return JS_Array_New(3); };
    auto withHole = [this](ArrayMethodsTest*) { return Holes({Real(1), Hole(), Real(3)}); };
    auto mixed = [this](ArrayMethodsTest*) {
        return Holes({Real(1), Str("1"), Int32(5), OfKind(VALUE_NULL), Real(std::nan(""))});
    };
    Run({
        {"holes write nothing and take their separator",
         empty3,
         JS_Array_prototype_join,
         {Str("-")},
         "''",
         "_,_,_"},
        {"undefined writes nothing",
         [this](ArrayMethodsTest*) {
             return Holes({Real(1), OfKind(VALUE_UNDEFINED), Real(3)});
         },
         JS_Array_prototype_join,
         {},
         "'1,,3'",
         "1,undefined,3"},
        {"a hole drops the separator after it",
         withHole,
         JS_Array_prototype_join,
         {Str(", ")},
         "'1, 3'",
         "1,_,3"},
        {"explicit undefined separator",
         nums({1, 2}),
         JS_Array_prototype_join,
         {OfKind(VALUE_UNDEFINED)},
         "'1undefined2'",
         "1,2"},
        {"toString joins", nums({1, 2.5}), JS_Array_prototype_toString, {}, "'1,2.5'", "1,2.5"},
        {"concat turns other values into text",
         nums({1, 2}),
         JS_Array_prototype_concat,
         {Real(3), ObjectValue(Array({Real(4), Real(5)}))},
         "[1,2,'3',4,5]",
         "1,2"},
        {"concat closes holes up",
         withHole,
         JS_Array_prototype_concat,
         {ObjectValue(JS_Array_New(2))},
         "[1,3]",
         "1,_,3"},
        {"pop of an empty array", nums({}), JS_Array_prototype_pop, {}, "undefined", ""},
        {"pop", nums({1, 2}), JS_Array_prototype_pop, {}, "2", "1"},
        {"push returns the new length",
         nums({1, 2}),
         JS_Array_prototype_push,
         {Real(3), Real(4)},
         "4",
         "1,2,3,4"},
        {"reverse", nums({1, 2, 3}), JS_Array_prototype_reverse, {}, "[3,2,1]", "3,2,1"},
        {"reverse moves holes",
         [this](ArrayMethodsTest*) {
             return Holes({Real(1), Hole(), Real(3), Real(4)});
         },
         JS_Array_prototype_reverse,
         {},
         "[4,3,undefined,1]",
         "4,3,undefined,1"},
        {"shift", nums({1, 2, 3}), JS_Array_prototype_shift, {}, "1", "2,3"},
        {"shift of an empty array", nums({}), JS_Array_prototype_shift, {}, "undefined", ""},
        {"unshift", nums({1, 2}), JS_Array_prototype_unshift, {Real(0)}, "3", "0,1,2"},
        {"unshift of several keeps holes",
         withHole,
         JS_Array_prototype_unshift,
         {Str("a"), Str("b")},
         "5",
         "'a','b',1,_,3"},
        {"unshift of nothing", nums({1}), JS_Array_prototype_unshift, {}, "1", "1"},
        {"slice from the end", nums({1, 2, 3}), JS_Array_prototype_slice, {Real(-2)}, "[2,3]", "1,2,3"},
        {"slice keeps holes", withHole, JS_Array_prototype_slice, {Real(0), Real(3)}, "[1,_,3]", "1,_,3"},
        {"splice keeps holes", withHole, JS_Array_prototype_splice, {Real(0), Real(3)}, "[1,_,3]", ""},
        {"slice past the end",
         nums({1, 2, 3}),
         JS_Array_prototype_slice,
         {Real(1), Real(99)},
         "[2,3]",
         "1,2,3"},
        {"splice replacing one by two",
         nums({1, 2, 3}),
         JS_Array_prototype_splice,
         {Real(1), Real(1), Str("a"), Str("b")},
         "[2]",
         "1,'a','b',3"},
        {"splice deleting two",
         nums({1, 2, 3, 4}),
         JS_Array_prototype_splice,
         {Real(1), Real(2)},
         "[2,3]",
         "1,4"},
        {"splice without a count deletes nothing",
         nums({1, 2, 3}),
         JS_Array_prototype_splice,
         {Real(1)},
         "[]",
         "1,2,3"},
        {"splice from the end, count clamped",
         nums({1, 2, 3}),
         JS_Array_prototype_splice,
         {Real(-1), Real(5)},
         "[3]",
         "1,2"},
        {"splice inserting only",
         nums({1, 3}),
         JS_Array_prototype_splice,
         {Real(1), Real(0), Real(2)},
         "[]",
         "1,2,3"},
        {"splice with a negative count",
         nums({1, 2}),
         JS_Array_prototype_splice,
         {Real(0), Real(-3)},
         "[]",
         "1,2"},
        {"indexOf from a negative index",
         nums({1, 2, 3}),
         JS_Array_prototype_indexOf,
         {Real(2), Real(-1)},
         "-1",
         "1,2,3"},
        {"indexOf by kind", mixed, JS_Array_prototype_indexOf, {Str("1")}, "1", "1,'1',i5,null,nan"},
        {"an int32 never matches", mixed, JS_Array_prototype_indexOf, {Int32(5)}, "-1", "1,'1',i5,null,nan"},
        {"null matches by kind",
         mixed,
         JS_Array_prototype_indexOf,
         {OfKind(VALUE_NULL)},
         "3",
         "1,'1',i5,null,nan"},
        {"NaN never matches",
         mixed,
         JS_Array_prototype_indexOf,
         {Real(std::nan(""))},
         "-1",
         "1,'1',i5,null,nan"},
        {"holes never match undefined", empty3, JS_Array_prototype_indexOf, {}, "-1", "_,_,_"},
        {"indexOf from", nums({1, 2, 1}), JS_Array_prototype_indexOf, {Real(1), Real(1)}, "2", "1,2,1"},
        {"lastIndexOf from past the end",
         nums({1, 2, 3}),
         JS_Array_prototype_lastIndexOf,
         {Real(3), Real(99)},
         "2",
         "1,2,3"},
        {"lastIndexOf", nums({1, 2, 1}), JS_Array_prototype_lastIndexOf, {Real(1)}, "2", "1,2,1"},
        {"lastIndexOf from a negative index",
         nums({1, 2, 1}),
         JS_Array_prototype_lastIndexOf,
         {Real(1), Real(-1)},
         "-1",
         "1,2,1"},
    });
}

TEST_F(ArrayMethodsTable, SortAndIteration) {
    auto nums = [](std::initializer_list<double> v) {
        return [v](ArrayMethodsTest*) {
            ZQObjectBase* a = JS_Array_New(0);
            unsigned long k = 0;
            for (double d : v) {
                RValue r = Real(d);
                SetArrayEntry(JS_Array_Store(a), k++, &r);
            }
            return a;
        };
    };
    auto none = [](ArrayMethodsTest*) { return JS_Array_New(0); };
    Run({
        {"default order is by text", nums({10, 9, 1}), JS_Array_prototype_sort, {}, "[1,10,9]", "1,10,9"},
        {"undefined sorts last",
         [this](ArrayMethodsTest*) {
             return Holes({Real(3), OfKind(VALUE_UNDEFINED), Real(1)});
         },
         JS_Array_prototype_sort,
         {},
         "[1,3,undefined]",
         "1,3,undefined"},
        {"strings byte-wise",
         [this](ArrayMethodsTest*) {
             return Holes({Str("b"), Str("B"), Str("a"), Str("\xC3\xA9")});
         },
         JS_Array_prototype_sort,
         {},
         "['B','a','b','\xC3\xA9']",
         "'B','a','b','\xC3\xA9'"},
        {"a comparator",
         nums({3, 1, 2, 5, 4}),
         JS_Array_prototype_sort,
         {Function(Subtract)},
         "[1,2,3,4,5]",
         "1,2,3,4,5"},
        {"0.5 counts as equal", nums({2, 1}), JS_Array_prototype_sort, {Function(Half)}, "[2,1]", "2,1"},
        // Equal elements land where the quicksort's pass puts them.
        {"equal elements in the pass's order",
         nums({2.1, 2.2, 2.3, 1.1, 1.2, 3.1, 3.2, 1.3, 2.4}),
         JS_Array_prototype_sort,
         {Function(FloorDifference)},
         // 1.2, 1.3, 1.1, 2.1, 2.2, 2.4, 2.3, 3.2, 3.1 (shown with 17 digits)
         "[1.2,1.3,1.1000000000000001,2.1000000000000001,2.2000000000000002,2.3999999999999999,2."
         "2999999999999998,3.2000000000000002,3.1000000000000001]",
         "1.2,1.3,1.1000000000000001,2.1000000000000001,2.2000000000000002,2.3999999999999999,2."
         "2999999999999998,3.2000000000000002,3.1000000000000001"},
        {"all equal",
         nums({0.1, 0.2, 0.3, 0.4, 0.5}),
         JS_Array_prototype_sort,
         {Function(FloorDifference)},
         "[0.29999999999999999,0.10000000000000001,0.40000000000000002,0.20000000000000001,0.5]",
         "0.29999999999999999,0.10000000000000001,0.40000000000000002,0.20000000000000001,0.5"},
        {"equal texts by default",
         [this](ArrayMethodsTest*) {
             return Holes({Real(1), Str("1"), Real(1), Str("1"), Str("0")});
         },
         JS_Array_prototype_sort,
         {},
         "['0',1,'1',1,'1']",
         "'0',1,'1',1,'1'"},
        {"undefined is no comparator",
         nums({1, 2, 3}),
         JS_Array_prototype_sort,
         {OfKind(VALUE_UNDEFINED)},
         "TypeError: Could not call comparison function from Array.prototype.sort",
         "1,2,3"},
        {"a comparator that throws ends the sort",
         nums({2, 1}),
         JS_Array_prototype_sort,
         {Function(Throwing)},
         "TypeError: from the callback",
         "2,1"},
        {"every", nums({1, 2, 3}), JS_Array_prototype_every, {Function(ReturnOne)}, "true", "1,2,3"},
        {"every stops at false",
         nums({2, 3, 4}),
         JS_Array_prototype_every,
         {Function(IsEven)},
         "false",
         "2,3,4"},
        {"some of nothing", none, JS_Array_prototype_some, {Function(Throwing)}, "false", ""},
        {"some", nums({1, 2}), JS_Array_prototype_some, {Function(IsEven)}, "true", "1,2"},
        {"forEach needs a function",
         nums({1}),
         JS_Array_prototype_forEach,
         {Real(1)},
         "TypeError: Could not call comparison function from Array.prototype.forEach",
         "1"},
        {"forEach", nums({1, 2}), JS_Array_prototype_forEach, {Function(ReturnOne)}, "undefined", "1,2"},
        {"map over holes calls nothing",
         [](ArrayMethodsTest*) { return JS_Array_New(2); },
         JS_Array_prototype_map,
         {Function(Throwing)},
         "[_,_]",
         "_,_"},
        {"map", nums({1, 2}), JS_Array_prototype_map, {Function(IsEven)}, "[0,1]", "1,2"},
        {"filter", nums({1, 2, 3, 4}), JS_Array_prototype_filter, {Function(IsEven)}, "[2,4]", "1,2,3,4"},
        {"reduce of nothing with a start",
         none,
         JS_Array_prototype_reduce,
         {Function(Throwing), Real(7)},
         "7",
         ""},
        {"reduce", nums({1, 2, 3}), JS_Array_prototype_reduce, {Function(Add)}, "6", "1,2,3"},
        {"reduceRight",
         nums({1, 2, 3}),
         JS_Array_prototype_reduceRight,
         {Function(Cat), Str("")},
         "'321'",
         "1,2,3"},
        {"reduce of nothing without a start",
         none,
         JS_Array_prototype_reduce,
         {Function(Add)},
         "TypeError: Reduce of empty array with no initial value",
         ""},
        {"a throwing callback ends map",
         nums({1, 2}),
         JS_Array_prototype_map,
         {Function(Throwing)},
         "TypeError: from the callback",
         "1,2"},
    });
}

TEST_F(ArrayMethodsTest, ArraysChangedByTheirOwnCallbacksStayConsistent) {
    std::vector<double> values;
    for (int i = 0; i < 200; ++i) values.push_back((i * 37) % 101);
    ZQObjectBase* array = JS_Array_New(0);
    for (size_t k = 0; k < values.size(); ++k) {
        RValue v = Real(values[k]);
        SetArrayEntry(JS_Array_Store(array), k, &v);
    }
    g_target = array;
    g_calls = 0;
    RValue& sorted = Call(JS_Array_prototype_sort, array, {ObjectValue(NewFunction(EmptyingComparator))});
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_EQ(Show(sorted), "[]");

    ZQObjectBase* doubled = Array({Real(1), Real(2), Real(3)});
    g_target = doubled;
    g_calls = 0;
    Call(JS_Array_prototype_forEach, doubled, {ObjectValue(NewFunction(Doubling))});
    EXPECT_EQ(g_calls, 3); // the length is read once
    EXPECT_EQ(Elements(doubled), "1,2,3,1,2,3");
    Call(JS_Array_prototype_map, doubled, {ObjectValue(NewFunction(Doubling))});
    Call(JS_Array_prototype_filter, doubled, {ObjectValue(NewFunction(Doubling))});
    EXPECT_EQ(JS_Array_Length(JS_Array_Store(doubled)), 24u);
}

TEST_F(ArrayMethodsTest, PushWritesTheArrayItselfWhateverThePrototypeHolds) {
    // An index past the end reads as undefined on the array itself, so [[Put]]
    // stores it there: a setter of that index on the prototype is never
    // asked, with or without the methods' direct path.
    RValue setter = Accessor(nullptr, NewFunction(ReturnOne), RVALUE_FLAG_CONFIGURABLE);
    ASSERT_EQ(JS_DefineOwnProperty(JS_Standard_Builtin_Array_Prototype, "1", &setter, false), JS_DEFINE_DONE);
    ZQObjectBase* array = Array({Real(0)});
    g_calls = 0;
    EXPECT_EQ(Show(Call(JS_Array_prototype_push, array, {Real(5), Real(6)})), "3");
    RValue value = Real(7);
    JS_Object_Put(array, &value, "3", true);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(Elements(array), "0,5,6,7");
}

// The quicksort the sort promises, written plainly: the middle element
// swapped to the front, one pass, the pivot swapped into place, the part
// before it and then the part after it.
void ReferenceSort(std::vector<double>& v, int lo, int hi,
                   const std::function<int(double, double)>& compare) {
    if (lo >= hi) return;
    std::swap(v[lo], v[(lo + hi) / 2]);
    int last = lo;
    for (int i = lo + 1; i <= hi; ++i)
        if (compare(v[i], v[lo]) < 0) std::swap(v[++last], v[i]);
    std::swap(v[lo], v[last]);
    ReferenceSort(v, lo, last - 1, compare);
    ReferenceSort(v, last + 1, hi, compare);
}

int TenthsOrder(double x, double y) {
    const double d = (x - y) * 0.1;
    return d >= 1 ? 1 : (d <= -1 ? -1 : 0);
}

ZQObjectBase* ArrayOf(const std::vector<double>& values) {
    ZQObjectBase* array = JS_Array_New(0);
    for (size_t k = 0; k < values.size(); ++k) {
        RValue v = Real(values[k]);
        SetArrayEntry(JS_Array_Store(array), k, &v);
    }
    return array;
}

std::vector<double> ValuesOf(ZQObjectBase* array) {
    std::vector<double> values;
    ZQObjectBase* store = JS_Array_Store(array);
    for (uint32_t k = 0; k < JS_Array_Length(store); ++k) values.push_back(store->m_slots[k].val);
    return values;
}

TEST_F(ArrayMethodsTest, SortMakesTheQuicksortsCallsAndOrder) {
    // Arrays full of equal pairs under a comparator whose equality is not
    // even transitive: the final order and every call, in sequence, are
    // the reference's.
    std::mt19937 random(1149);
    for (int n : {0, 1, 2, 3, 5, 17, 64, 301}) {
        std::vector<double> values;
        for (int k = 0; k < n; ++k) values.push_back(static_cast<double>(random() % 60));
        std::vector<double> expected = values;
        std::vector<std::pair<double, double>> calls;
        ReferenceSort(expected, 0, n - 1, [&](double x, double y) {
            calls.emplace_back(x, y);
            return TenthsOrder(x, y);
        });
        ZQObjectBase* array = ArrayOf(values);
        g_seen.clear();
        Call(JS_Array_prototype_sort, array, {ObjectValue(NewFunction(Tenths))});
        EXPECT_EQ(ValuesOf(array), expected) << n;
        EXPECT_EQ(g_seen, calls) << n;
    }
}

TEST_F(ArrayMethodsTest, DefaultOrderMakesTheQuicksortsOrder) {
    // Numbers and strings that share their texts, and undefined: a part
    // whose elements all have one text is settled without its n^2 / 2
    // comparisons, and must still come out as the reference's passes leave
    // it. The texts are the runtime's own; the order is the reference's.
    const std::vector<std::function<RValue()>> pool = {
        [] { return Real(1); },
        [] { return Str("1"); },
        [] { return Real(0); },
        [] { return Str("0"); },
        [] { return Real(10); },
        [] { return Str("10"); },
        [] { return OfKind(VALUE_UNDEFINED); },
    };
    std::vector<std::string> texts;
    std::vector<bool> undefined;
    for (const auto& make : pool) {
        RValue v = make();
        RValue text = RValue_Undefined();
        F_JS_ToString(text, v);
        texts.push_back(TextOf(text));
        undefined.push_back(v.Kind() == VALUE_UNDEFINED);
        FREE_RValue(&text);
        FREE_RValue(&v);
    }
    auto order = [&](double x, double y) {
        const size_t a = static_cast<size_t>(x);
        const size_t b = static_cast<size_t>(y);
        if (undefined[a]) return undefined[b] ? 0 : 1;
        if (undefined[b]) return -1;
        return texts[a].compare(texts[b]);
    };
    auto build = [&](const std::vector<double>& picks) {
        ZQObjectBase* array = JS_Array_New(0);
        for (size_t k = 0; k < picks.size(); ++k) {
            RValue v = pool[static_cast<size_t>(picks[k])]();
            SetArrayEntry(JS_Array_Store(array), k, &v);
            FREE_RValue(&v);
        }
        return array;
    };
    std::mt19937 random(3149);
    const std::pair<int, int> sizes[] = {{9, 2}, {40, 2}, {40, 7}, {301, 3}, {2000, 2}, {2000, 7}};
    for (auto [n, kinds] : sizes) {
        std::vector<double> picks;
        for (int k = 0; k < n; ++k) picks.push_back(static_cast<double>(random() % kinds));
        ZQObjectBase* array = build(picks);
        ReferenceSort(picks, 0, n - 1, order);
        Call(JS_Array_prototype_sort, array, {});
        EXPECT_EQ(Elements(array), Elements(build(picks))) << n << " of " << kinds;
    }
    // 10^5 elements of one text: a pass, not 5 * 10^9 comparisons.
    std::vector<double> same;
    for (int k = 0; k < 100000; ++k) same.push_back(k % 2);
    ZQObjectBase* array = build(same);
    Call(JS_Array_prototype_sort, array, {});
    EXPECT_EQ(JS_Array_Length(JS_Array_Store(array)), 100000u);
}

TEST_F(ArrayMethodsTest, LargeSortsFinish) {
    // Equal elements cost the quicksort a pass each: n(n - 1) / 2
    // comparisons, none more, with no native recursion (the parts wait on
    // a list of the sort's own).
    constexpr unsigned long kEqual = 1000;
    ZQObjectBase* equal = JS_Array_New(0);
    RValue seven = Real(7);
    for (unsigned long k = 0; k < kEqual; ++k) SetArrayEntry(JS_Array_Store(equal), k, &seven);
    g_calls = 0;
    Call(JS_Array_prototype_sort, equal, {ObjectValue(NewFunction(Subtract))});
    EXPECT_EQ(g_calls, static_cast<int>(kEqual * (kEqual - 1) / 2));

    // Random whole reals (the comparator's answer is truncated, so reals
    // less than 1 apart compare equal), then the sorted order checked; and
    // an already sorted array (the middle pivot keeps it n log n).
    std::mt19937 random(2101);
    std::uniform_real_distribution<double> real(-1000, 1000);
    ZQObjectBase* mixed = JS_Array_New(0);
    for (unsigned long k = 0; k < 20000; ++k) {
        RValue v = Real(std::floor(real(random)));
        SetArrayEntry(JS_Array_Store(mixed), k, &v);
    }
    Call(JS_Array_prototype_sort, mixed, {ObjectValue(NewFunction(Subtract))});
    ZQObjectBase* store = JS_Array_Store(mixed);
    for (uint32_t k = 1; k < JS_Array_Length(store); ++k)
        ASSERT_LE(store->m_slots[k - 1].val, store->m_slots[k].val);
    g_calls = 0;
    Call(JS_Array_prototype_sort, mixed, {ObjectValue(NewFunction(Subtract))});
    EXPECT_LT(g_calls, 20000 * 20);
}

// Script comparators and callbacks: bytecode the machine runs for each
// call, through the kept frame of the method's call site.
class ScriptCallbackTest : public ArrayMethodsTest {
protected:
    void SetUp() override {
        ArrayMethodsTest::SetUp();
        Function_Reset();
    }
    void TearDown() override {
        ArrayMethodsTest::TearDown();
        m_scripts.clear();
        FINALIZE_Code_Function();
    }
    // A function object over the bytecode; `length` is its declared
    // argument count (the arguments a call is filled up to).
    RValue Script(const char* text, int length = 2, int32_t flags = 0) {
        std::string error;
        const std::vector<uint32_t> words = bc::AssembleWords(text, &error);
        EXPECT_EQ(error, "") << text;
        auto* code = new CCode(-1, false);
        auto* buffer = new VMWriteBuffer(16);
        for (uint32_t w : words) buffer->Add(1, w);
        code->m_pVM = buffer;
        code->m_localCount = 2;
        code->m_argumentFlags = flags;
        code->m_pName = "callback";
        auto script = std::make_unique<CScript>("callback");
        script->m_pCode = code; // the script owns its code
        auto* function = new CScriptRef(0, VALUE_UNSET);
        function->m_callScript = script.get();
        function->m_pCode = code;
        function->m_className = "Function";
        JS_SetOrdinaryOperations(function);
        JS_SetLength(function, length, 0);
        m_scripts.push_back(std::move(script));
        return ObjectValue(function);
    }
    // "call.i <id> n" of a built-in added for the test.
    static std::string CallOf(const char* name, TRoutine routine, int argc) {
        int id = Function_Find(name);
        if (id < 0) {
            Function_Add(name, routine, argc, true);
            id = Function_Find(name);
        }
        return "call.i " + std::to_string(id) + " " + std::to_string(argc) + "\n";
    }
    ZQObjectBase* Shuffled(int n) {
        ZQObjectBase* a = JS_Array_New(0);
        for (int k = 0; k < n; ++k) {
            RValue r = Real((k * 7919) % n);
            SetArrayEntry(JS_Array_Store(a), static_cast<uint32_t>(k), &r);
        }
        return a;
    }
    static bool Ascending(ZQObjectBase* array) {
        ZQObjectBase* store = JS_Array_Store(array);
        for (uint32_t k = 1; k < JS_Array_Length(store); ++k)
            if (store->m_slots[k - 1].val > store->m_slots[k].val) return false;
        return true;
    }
    std::vector<std::unique_ptr<CScript>> m_scripts;
};

const char* const kSubtract = "push.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n";
// The same subtraction through a branch, which keeps it off the short runs:
// each of its runs lays its frame on the call site's kept block.
const char* const kFramedSubtract = "push.v arg.0\npush.v arg.1\nsub.v.v\nb out\nout:\nret.v\n";
RValue g_comparator;

// Sorts a fresh array with g_comparator from inside a comparator: a sort
// (and its call site) of its own while the outer one waits.
BUILTIN(InnerSort) {
    ++g_calls;
    ZQObjectBase* inner = JS_Array_New(0);
    for (int k = 0; k < 5; ++k) {
        RValue r = RValue_Real(5 - k);
        SetArrayEntry(JS_Array_Store(inner), static_cast<uint32_t>(k), &r);
    }
    RValue sorted = RValue_Undefined();
    auto* array = reinterpret_cast<CInstance*>(inner);
    JS_Array_prototype_sort(sorted, array, array, 1, &g_comparator);
    ZQObjectBase* store = JS_Array_Store(inner);
    result = RValue_Real(store->m_slots[0].val == 1 && store->m_slots[4].val == 5 ? 0 : 1000);
}

TEST_F(ScriptCallbackTest, ScriptComparatorsSortAndStopCleanly) {
    // The frame kept for the comparator serves every comparison; a filled
    // call (length 3) and a comparator that reaches a built-in take the
    // general path with the same frame.
    for (int length : {2, 3}) {
        ZQObjectBase* array = Shuffled(2000);
        RValue& sorted = Call(JS_Array_prototype_sort, array, {Script(kSubtract, length)});
        EXPECT_FALSE(g_fDoExceptionUnwind);
        EXPECT_EQ(sorted.pObj, array);
        EXPECT_TRUE(Ascending(array)) << length;
    }
    // Sorts inside the comparator's calls, each with its own site.
    g_comparator = Script(kSubtract);
    g_calls = 0;
    const std::string nested = std::string("push.v arg.0\npush.v arg.1\n") +
                               CallOf("test_inner_sort", InnerSort, 2) +
                               "popz.v\npush.v arg.0\npush.v arg.1\nsub.v.v\nret.v\n";
    ZQObjectBase* outer = Shuffled(50);
    Call(JS_Array_prototype_sort, outer, {Script(nested.c_str())});
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_GT(g_calls, 50);
    EXPECT_TRUE(Ascending(outer));
    // A comparator that empties the array, and one whose built-in throws:
    // the sort ends, the exception reaches the caller.
    g_target = Shuffled(100);
    g_calls = 0;
    const std::string emptying = std::string("push.v arg.1\npush.v arg.0\n") +
                                 CallOf("test_emptying", EmptyingComparator, 2) + "ret.v\n";
    Call(JS_Array_prototype_sort, g_target, {Script(emptying.c_str())});
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_EQ(Elements(g_target), "");
    ZQObjectBase* kept = Array({Real(3), Real(1), Real(2)});
    const std::string throwing =
        std::string("push.v arg.0\npush.v arg.1\n") + CallOf("test_throwing", Throwing, 2) + "ret.v\n";
    Call(JS_Array_prototype_sort, kept, {Script(throwing.c_str())});
    EXPECT_EQ(std::string(JS_PendingExceptionText()), "TypeError: from the callback");
    JS_ClearPendingException();
    EXPECT_EQ(Elements(kept), "1,3,2"); // the middle moved first, then the throw
}

TEST_F(ScriptCallbackTest, ScriptComparatorsKeepTheQuicksortsOrder) {
    // A comparator the call reads in place (length 2) and one the general
    // path serves (length 3, the call filled) give the reference's order,
    // ties and all.
    const char* tenths = "push.v arg.0\npush.v arg.1\nsub.v.v\npush.d 0.1\nconv.d.v\nmul.v.v\nret.v\n";
    std::mt19937 random(2149);
    std::vector<double> values;
    for (int k = 0; k < 500; ++k) values.push_back(static_cast<double>(random() % 80));
    std::vector<double> expected = values;
    ReferenceSort(expected, 0, static_cast<int>(values.size()) - 1, TenthsOrder);
    for (int length : {2, 3}) {
        ZQObjectBase* array = ArrayOf(values);
        Call(JS_Array_prototype_sort, array, {Script(tenths, length)});
        EXPECT_FALSE(g_fDoExceptionUnwind);
        EXPECT_EQ(ValuesOf(array), expected) << length;
    }
}

TEST_F(ScriptCallbackTest, ComparatorsStoppedByMachineErrorsLeaveTheFramesClean) {
    // Below 50 the comparator stops with a stack underflow, one value left
    // on its stack: that comparison counts as equal and the sort goes on.
    // Later frames on the kept stack blocks still read only their own items.
    const char* failing = R"(
        push.v arg.0
        push.d 50
        set.d.v:lt
        bf fine
        push.v arg.0
        add.v.v
        add.v.v
    fine:
        push.v arg.0
        push.v arg.1
        sub.v.v
        ret.v
    )";
    ZQObjectBase* array = Shuffled(200);
    {
        ErrorCapture capture;
        Call(JS_Array_prototype_sort, array, {Script(failing)});
        EXPECT_GT(capture.Count(), 0);
    }
    EXPECT_FALSE(g_fDoExceptionUnwind);
    ZQObjectBase* store = JS_Array_Store(array);
    ASSERT_EQ(JS_Array_Length(store), 200u);
    double sum = 0;
    for (uint32_t k = 0; k < 200; ++k) sum += store->m_slots[k].val;
    EXPECT_EQ(sum, 199 * 200 / 2); // every element still there once
    for (int round = 0; round < 3; ++round) {
        ZQObjectBase* again = Shuffled(300);
        Call(JS_Array_prototype_sort, again, {Script(kSubtract)});
        EXPECT_TRUE(Ascending(again)) << round;
    }
}

// A call site keeps its frame's stack block open from its first plain run
// to its end, and gives it back then. A run that reaches the same site
// again (here through a built-in the comparator calls) gets a frame of its
// own while the open one is under way; each answers as a fresh frame would.
CallSite* g_reenteredSite = nullptr;
int g_reentries = 0;

BUILTIN(ReenterSite) {
    ++g_calls;
    if (g_reentries >= 3) {
        result = RValue_Real(args[0].val - args[1].val);
        return;
    }
    ++g_reentries;
    RValue inner = RValue_Undefined();
    Call_Site(*g_reenteredSite, &inner, 2, args);
    result = inner;
}

TEST_F(ScriptCallbackTest, CallSitesKeepTheirFrameOpenUntilTheirEnd) {
    RValue subtract = Script(kFramedSubtract);
    RValue reentering = Script((std::string("push.v arg.1\npush.v arg.0\n") +
                                CallOf("test_reenter", ReenterSite, 2) + "push.v arg.0\nadd.v.v\nret.v\n")
                                   .c_str(),
                               2, CODE_FLAG_NO_LOCALS);
    const uint8_t* blocks[2] = {};
    {
        CallSite site;
        Call_PrepareSite(&site, nullptr, &subtract);
        ASSERT_NE(site.plainCode, nullptr);
        EXPECT_EQ(site.shortRun.count, 0);
        for (int k = 0; k < 5; ++k) {
            RValue args[2] = {RValue_Real(10 * k), RValue_Real(3)};
            RValue answer = RValue_Undefined();
            EXPECT_EQ(Call_Site(site, &answer, 2, args), 0);
            EXPECT_EQ(Describe(answer), "number:" + std::to_string(10 * k - 3));
            EXPECT_TRUE(site.frame.keptOpen);
            if (k > 0) {
                EXPECT_EQ(site.frame.pStack, blocks[0]);
            }
            blocks[0] = site.frame.pStack;
        }
        CallSite again;
        Call_PrepareSite(&again, nullptr, &reentering);
        ASSERT_NE(again.plainCode, nullptr);
        g_reenteredSite = &again;
        g_reentries = 0;
        RValue args[2] = {RValue_Real(2), RValue_Real(9)};
        RValue answer = RValue_Undefined();
        EXPECT_EQ(Call_Site(again, &answer, 2, args), 0);
        // The innermost of the four runs answers 2 - 9; each run adds its
        // own first argument to what the run inside it answered.
        EXPECT_EQ(Describe(answer), "number:1");
        EXPECT_EQ(g_reentries, 3);
        EXPECT_FALSE(again.frame.running);
        EXPECT_TRUE(again.frame.keptOpen);
        blocks[1] = again.frame.pStack;
        EXPECT_NE(blocks[0], nullptr);
        EXPECT_NE(blocks[1], nullptr);
    }
    // Both blocks went back to the kept blocks (none was taken since).
    for (const uint8_t* block : blocks) {
        bool kept = false;
        for (int i = 0; i < g_VMKeptStacks.count; ++i) kept = kept || g_VMKeptStacks.blocks[i].stack == block;
        EXPECT_TRUE(kept);
    }
}

TEST_F(ScriptCallbackTest, KeptFramesTakeEachKindOfArgumentAsTheGeneralCall) {
    // A kept frame copies the plain kinds straight onto its stack and the
    // others by the copy rule; each run, the first on the block and the
    // reopened ones, answers as the general call does, and the frame's end
    // gives back every reference it took.
    RValue second = Script("push.v arg.1\nret.v\n", 2, CODE_FLAG_NO_LOCALS);
    RValue both = Script("push.v arg.1\npush.v arg.0\npopz.v\nret.v\n", 2, CODE_FLAG_NO_LOCALS);
    RValue text = Str("zzz_text");
    RValue kinds[] = {
        Real(2.5),          Int32(-7), Int64(int64_t{1} << 40),      Bool(true), RValue_Undefined(),
        OfKind(VALUE_NULL), text,      ObjectValue(Array({Real(1)}))};
    const int32_t textCount = text.pRefString->m_refCount;
    for (RValue* function : {&second, &both}) {
        CallSite site;
        Call_PrepareSite(&site, nullptr, function);
        ASSERT_NE(site.plainCode, nullptr);
        for (int round = 0; round < 2; ++round) {
            for (const RValue& kind : kinds) {
                RValue args[2] = {kind, kind};
                RValue kept = RValue_Undefined();
                RValue general = RValue_Undefined();
                EXPECT_EQ(Call_Site(site, &kept, 2, args), 0);
                EXPECT_EQ(Call_RValue(nullptr, &general, function, 2, args), 0);
                EXPECT_FALSE(g_fDoExceptionUnwind);
                EXPECT_EQ(Describe(kept), Describe(general)) << Describe(kind) << " round " << round;
                FREE_RValue(&kept);
                FREE_RValue(&general);
            }
        }
        EXPECT_EQ(text.pRefString->m_refCount, textCount);
    }
    FREE_RValue(&text);
}

// Kind, flags and bits: a short run's value must be the frame's to the bit
// (a NaN's payload, a zero's sign).
std::string Bits(const RValue& v) {
    char text[64];
    std::snprintf(text, sizeof text, "%x/%x/%016llx", v.kind, v.flags,
                  static_cast<unsigned long long>(v.v64));
    return text;
}

TEST_F(ScriptCallbackTest, ShortRunsAnswerAsTheirFramesCaseByCase) {
    // Short runs are planned from the fused steps: none without them.
    if (!g_VMFuseRuns) GTEST_SKIP() << "fusion is off";
    // Each code, planned or not, against each set of arguments: the call
    // site's answer (a short run where planned and every argument read is a
    // real) is the general call's, bit for bit. A short run lays no frame,
    // so the site's frame stays closed exactly when it served.
    struct Code {
        const char* text;
        int arity;
        int reads; // the arguments its steps read
        bool planned;
    };
    const Code codes[] = {
        {kSubtract, 2, 2, true},
        {"push.v arg.1\npush.v arg.0\nsub.v.v\nret.v\n", 2, 2, true},
        {"push.v arg.0\npush.v arg.1\nadd.v.v\nret.v\n", 2, 2, true},
        {"push.v arg.0\npush.d 0.5\nsub.d.v\nret.v\n", 2, 1, true},
        {"push.v arg.0\npush.v arg.1\nsub.v.v\npush.v arg.2\nadd.v.v\nret.v\n", 3, 3, true},
        {"push.v arg.0\npush.v arg.1\nsub.v.v\npush.v arg.2\npush.v arg.3\nsub.v.v\nsub.v.v\nret.v\n", 4, 4,
         true},
        {"push.v arg.1\npush.v arg.0\npush.v arg.0\nsub.v.v\nsub.v.v\nret.v\n", 2, 2, true},
        // An argument returned as it is, a multiplication, a branch, a
        // built-in's call: the frame's.
        {"push.v arg.1\nret.v\n", 2, 2, false},
        {"push.v arg.0\npush.v arg.1\nsub.v.v\npush.d 0.1\nconv.d.v\nmul.v.v\nret.v\n", 2, 2, false},
        {kFramedSubtract, 2, 2, false},
        {"push.v arg.0\npush.v arg.1\nsub.v.v\npopz.v\npush.v arg.0\npush.v arg.1\nadd.v.v\nret.v\n", 2, 2,
         false},
    };
    RValue flagged = Real(4);
    flagged.flags = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE;
    const double nan = std::nan("7");
    RValue text = Str("zzz_text");
    const std::vector<std::vector<RValue>> argumentSets = {
        {Real(2.5), Real(-7.25), Real(1e308), Real(-1e308)},
        {Real(-0.0), Real(0.0), Real(-0.0), Real(-0.0)},
        {Real(nan), Real(1), Real(-nan), Real(HUGE_VAL)},
        {Real(HUGE_VAL), Real(HUGE_VAL), Real(-HUGE_VAL), flagged},
        {flagged, flagged, flagged, flagged},
        {Int32(3), Real(1), Real(2), Real(3)},
        {Real(1), Int64(int64_t{1} << 40), Real(2), Real(3)},
        {Real(1), Real(2), text, Real(3)},
        {RValue_Undefined(), Real(2), Real(1), Real(3)},
        {Real(1), Bool(true), Real(1), OfKind(VALUE_NULL)},
    };
    for (const Code& code : codes) {
        RValue function = Script(code.text, code.arity, CODE_FLAG_NO_LOCALS);
        for (const std::vector<RValue>& set : argumentSets) {
            for (int argc = code.arity; argc <= 4; ++argc) {
                RValue args[4] = {set[0], set[1], set[2], set[3]};
                CallSite site;
                Call_PrepareSite(&site, nullptr, &function);
                ASSERT_NE(site.plainCode, nullptr) << code.text;
                ASSERT_EQ(site.shortRun.count != 0, code.planned) << code.text;
                bool reals = true;
                for (int i = 0; i < code.reads; ++i) reals = reals && args[i].Kind() == VALUE_REAL;
                RValue kept = RValue_Undefined();
                RValue general = RValue_Undefined();
                // A kind the subtraction refuses is the machine's error,
                // raised alike.
                ErrorCapture capture;
                EXPECT_EQ(Call_Site(site, &kept, argc, args), 0);
                const std::vector<std::string> keptErrors = capture.Messages();
                capture.Clear();
                EXPECT_EQ(Call_RValue(nullptr, &general, &function, argc, args), 0);
                EXPECT_EQ(keptErrors, capture.Messages());
                EXPECT_FALSE(g_fDoExceptionUnwind);
                EXPECT_EQ(Bits(kept), Bits(general)) << code.text << Describe(args[0]) << Describe(args[1]);
                EXPECT_EQ(site.frame.keptOpen, !(code.planned && reals)) << code.text;
                FREE_RValue(&kept);
                FREE_RValue(&general);
            }
        }
    }
    // Fewer arguments than the code reads: the frame's run and its error.
    RValue three = Script(codes[4].text, 2, CODE_FLAG_NO_LOCALS);
    CallSite site;
    Call_PrepareSite(&site, nullptr, &three);
    RValue args[2] = {Real(5), Real(1)};
    RValue kept = RValue_Undefined();
    RValue general = RValue_Undefined();
    {
        ErrorCapture capture;
        Call_Site(site, &kept, 2, args);
        Call_RValue(nullptr, &general, &three, 2, args);
        EXPECT_EQ(capture.Count(), 2);
    }
    EXPECT_TRUE(site.frame.keptOpen);
    EXPECT_EQ(Describe(kept), Describe(general));
    FREE_RValue(&kept);
    FREE_RValue(&general);
    FREE_RValue(&text);
}

TEST_F(ScriptCallbackTest, ShortRunsLeaveToTheFrameWhatAsksForTheLoopsBookkeeping) {
    // Short runs are planned from the fused steps: none without them.
    if (!g_VMFuseRuns) GTEST_SKIP() << "fusion is off";
    // A debugger's server, trace, profile, a branch budget and a pending
    // throw each ask for what only the loops do: the short run stands back
    // and the frame answers.
    RValue subtract = Script(kSubtract, 2, CODE_FLAG_NO_LOCALS);
    const VMDebugHooks savedHooks = g_VMDebugHooks;
    const std::vector<std::pair<const char*, std::function<void(bool)>>> settings = {
        {"server", [](bool on) { g_VMDebugHooks.serverExists = on ? +[] { return true; } : nullptr; }},
        {"trace", [](bool on) { g_fVMTrace = on; }},
        {"profile", [](bool on) { g_bProfile = on; }},
        {"budget", [](bool on) { g_VMBranchBudget = on ? 1000 : -1; }},
        {"throw", [](bool on) { g_fDoExceptionUnwind = on; }},
    };
    for (const auto& [name, set] : settings) {
        CallSite site;
        Call_PrepareSite(&site, nullptr, &subtract);
        ASSERT_NE(site.shortRun.count, 0);
        RValue args[2] = {Real(9), Real(2)};
        RValue answer = RValue_Undefined();
        set(true);
        Call_Site(site, &answer, 2, args);
        set(false);
        EXPECT_TRUE(site.frame.keptOpen) << name;
        EXPECT_EQ(Describe(answer), "number:7") << name;
        FREE_RValue(&answer);
    }
    g_VMDebugHooks = savedHooks;
}

TEST_F(ScriptCallbackTest, SortsByShortRunsKeepTheFramesOrder) {
    // Reals, other kinds among them (each of their comparisons lays the
    // frame; a text's is the machine's error), ties and NaN: the order and
    // the errors are those of every comparison by frame (a branch budget
    // keeps the short runs back).
    std::vector<RValue> values;
    std::mt19937 random(4051);
    for (int k = 0; k < 300; ++k) {
        switch (random() % 8) {
            case 0: values.push_back(Int32(static_cast<int32_t>(random() % 50))); break;
            case 1: values.push_back(Real(std::nan(""))); break;
            case 2: values.push_back(Str("zzz_7")); break;
            default: values.push_back(Real(static_cast<double>(random() % 100) / 4)); break;
        }
    }
    std::string orders[2];
    int errors[2] = {};
    for (int framed = 0; framed < 2; ++framed) {
        ZQObjectBase* array = JS_Array_New(0);
        for (size_t k = 0; k < values.size(); ++k)
            SetArrayEntry(JS_Array_Store(array), static_cast<uint32_t>(k), &values[k]);
        ErrorCapture capture;
        g_VMBranchBudget = framed != 0 ? int64_t{1} << 40 : -1;
        Call(JS_Array_prototype_sort, array, {Script(kSubtract)});
        g_VMBranchBudget = -1;
        errors[framed] = capture.Count();
        EXPECT_FALSE(g_fDoExceptionUnwind);
        orders[framed] = Elements(array);
    }
    EXPECT_EQ(orders[0], orders[1]);
    EXPECT_EQ(errors[0], errors[1]);
    EXPECT_GT(errors[0], 0);
    for (RValue& v : values) FREE_RValue(&v);
}

TEST_F(ScriptCallbackTest, ScriptCallbacksSeeElementIndexAndArray) {
    // callback(element, k, array): element + k, by map; strings pass in and
    // out of the frames with their counts kept (ASan sees any slip).
    ZQObjectBase* array = Array({Real(10), Real(20), Real(30)});
    RValue& mapped =
        Call(JS_Array_prototype_map, array, {Script("push.v arg.0\npush.v arg.1\nadd.v.v\nret.v\n", 3)});
    EXPECT_EQ(Show(mapped), "[10,21,32]");
    ZQObjectBase* texts = Array({Str("a"), Str("b")});
    RValue& last = Call(JS_Array_prototype_reduce, texts, {Script("push.v arg.1\nret.v\n", 4), Str("x")});
    EXPECT_FALSE(g_fDoExceptionUnwind);
    EXPECT_EQ(Show(last), "'b'");
    EXPECT_EQ(Elements(texts), "'a','b'");
}

} // namespace
