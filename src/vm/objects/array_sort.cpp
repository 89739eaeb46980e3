// Array.prototype's methods that call script functions: sort, every, some,
// forEach, map, filter, reduce and reduceRight.
//
// What must stay true: a callback or comparator may grow, shrink or empty
// the array it works on, so no pointer into the element store and no length
// is kept across a call. Every step reads the store and its length again,
// and the values a call works with are counted copies that outlive any
// change of the store: the sort's own (the pivot), or those a script
// function's frame takes before any of its code runs (the element handed
// to it in place). The function is prepared once per method call (a call
// site, calls.h), whose kept frame serves every call with its stack block
// open until the method returns.
//
// The sort is the plain quicksort scripts are promised, comparison for
// comparison: the middle element swapped to the front as the pivot, one
// pass that gathers the elements ordered before it behind it, the pivot
// swapped into place, then the part before it sorted and then the part
// after it. Equal elements therefore land where that pass puts them, and a
// comparator sees exactly that sequence of calls. The parts still to sort
// wait on a list of the sort's own (the part after the pivot waits while
// the part before it is sorted) instead of on the native stack, so no
// array or comparator can make the sort recurse; the list holds disjoint
// parts of two or more elements, so at most half the array's length.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/base/real_to_int.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/objects/array_methods.h"
#include "vm/objects/array_object.h"
#include "vm/objects/conversions.h"

namespace {

RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_UNSET;
    return v;
}

RValue ObjectValue(ZQObjectBase* object) {
    RValue v;
    v.pObj = object;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

bool Pending() {
    return g_fDoExceptionUnwind;
}

// The element store of "this", which these methods require to be an Array.
ZQObjectBase* StoreOf(ZQObjectBase* object) {
    return JS_IsArrayObject(object) ? JS_Array_Store(object) : nullptr;
}

// Checks the callable argument; false (TypeError pending) when it is not.
bool CallableArgument(int argc, RValue* args, const char* method) {
    if (argc >= 1 && JS_ArrayArgumentIsCallable(args[0])) return true;
    char message[96];
    std::snprintf(message, sizeof message, "Could not call comparison function from Array.prototype.%s",
                  method);
    JSThrowTypeError(message);
    return false;
}

// The element store as the array holds it now (JS_Array_Store's answer,
// read in place: the sort reads it again after every comparison).
inline ZQObjectBase* CurrentStore(const ZQObjectBase* array) {
    return array->m_pHidden[OBJECT_HIDDEN_ELEMENTS];
}

// A counted copy of element k as the store holds it now; false when k is no
// longer inside the array.
inline bool ReadElement(ZQObjectBase* array, uint32_t k, RValue* out) {
    ZQObjectBase* store = CurrentStore(array);
    if (store == nullptr || k >= JS_Array_Length(store)) return false;
    COPY_RValue(out, &store->m_slots[k]);
    return true;
}

bool ElementPresent(ZQObjectBase* array, uint32_t k) {
    ZQObjectBase* store = JS_Array_Store(array);
    return store != nullptr && k < JS_Array_Length(store) && store->m_slots[k].Kind() != VALUE_UNSET;
}

// Calls the site's function with the values, then releases the values.
// False when the call threw.
bool CallWith(CallSite& site, RValue* values, int count, RValue* out) {
    Call_Site(site, out, count, values);
    for (int i = 0; i < count; ++i) FREE_RValue(&values[i]);
    return !Pending();
}

// The iteration methods' call: callback(element, k, this).
bool CallForElement(ZQObjectBase* array, uint32_t k, CallSite& callback, RValue* out) {
    RValue values[3] = {Unset(), RValue_Real(k), ObjectValue(array)};
    if (!ReadElement(array, k, &values[0])) return true; // gone meanwhile: nothing to call
    COPY_RValue(&values[2], &values[2]);
    FREE_RValue(out);
    return CallWith(callback, values, 3, out);
}

// The iteration methods' callback, args[0], called with the thisArg of
// args[1] when that is an object.
void PrepareCallback(CallSite* site, int argc, RValue* args) {
    Call_PrepareSite(site, argc >= 2 && args[1].Kind() == VALUE_OBJECT ? args[1].pObj : nullptr, &args[0]);
}

// every and some: stop at the first call whose truth is `stopAt`.
void TestElements(RValue& result, CInstance* self, int argc, RValue* args, const char* method, bool stopAt) {
    auto* array = reinterpret_cast<ZQObjectBase*>(self);
    if (!CallableArgument(argc, args, method)) return;
    if (StoreOf(array) == nullptr) return JSThrowTypeError("NoMessage");
    const uint32_t length = JS_Array_Length(StoreOf(array));
    CallSite callback;
    PrepareCallback(&callback, argc, args);
    RValue answer = RValue_Undefined();
    bool outcome = !stopAt;
    for (uint32_t k = 0; k < length; ++k) {
        if (!ElementPresent(array, k)) continue;
        if (!CallForElement(array, k, callback, &answer)) break;
        if (JS_ToBoolean(answer) == stopAt) {
            outcome = stopAt;
            break;
        }
    }
    FREE_RValue(&answer);
    if (Pending()) return;
    FREE_RValue(&result);
    result.val = outcome ? 1.0 : 0.0;
    result.kind = VALUE_BOOL;
}

// ---------------------------------------------------------------------------
// Sort.

// Default order: undefined after everything, then the texts byte-wise.
// Returns the comparison, or sets *failed.
int DefaultCompare(const RValue& x, const RValue& y, bool* failed) {
    if (x.Kind() == VALUE_UNDEFINED) return y.Kind() == VALUE_UNDEFINED ? 0 : 1;
    if (y.Kind() == VALUE_UNDEFINED) return -1;
    if (x.Kind() == VALUE_STRING && y.Kind() == VALUE_STRING) {
        const char* a = x.pRefString != nullptr && x.pRefString->Get() != nullptr ? x.pRefString->Get() : "";
        const char* b = y.pRefString != nullptr && y.pRefString->Get() != nullptr ? y.pRefString->Get() : "";
        return std::strcmp(a, b);
    }
    RValue texts[2] = {Unset(), Unset()};
    const RValue* values[2] = {&x, &y};
    int order = 0;
    for (int i = 0; i < 2 && !*failed; ++i) {
        const int status = F_JS_ToString(texts[i], *values[i]);
        if (status == JS_CONVERT_FAILED || (status == JS_CONVERT_DONE && texts[i].Kind() != VALUE_STRING)) {
            if (!Pending())
                JSThrowTypeError("Could not convert array entry to string in call to Array.prototype.sort.");
            *failed = true;
        } else if (status != JS_CONVERT_DONE || Pending()) {
            *failed = true;
        }
    }
    if (!*failed) {
        const char* a = texts[0].pRefString != nullptr ? texts[0].pRefString->Get() : nullptr;
        const char* b = texts[1].pRefString != nullptr ? texts[1].pRefString->Get() : nullptr;
        order = std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "");
    }
    FREE_RValue(&texts[0]);
    FREE_RValue(&texts[1]);
    return order;
}

struct Sorter {
    ZQObjectBase* array;
    CallSite* comparator; // null for the default order
    bool stopped = false;

    // compare(x, y): negative, 0 or positive; sets `stopped` on an error.
    // Takes x (a counted copy the caller made), not y.
    int Compare(RValue* x, const RValue& y) {
        if (comparator == nullptr) {
            const int order = DefaultCompare(*x, y, &stopped);
            FREE_RValue(x);
            return order;
        }
        if (Call_SiteOnlyReads(*comparator)) {
            const int order = CompareHeld(*x, y);
            FREE_RValue(x);
            return order;
        }
        RValue answer = RValue_Undefined();
        RValue values[2];
        RValue_MoveInto(&values[0], x);
        COPY_RValue(&values[1], &y);
        if (!CallWith(*comparator, values, 2, &answer)) {
            FREE_RValue(&answer);
            stopped = true;
            return 0;
        }
        return Order(&answer);
    }

    // compare(x, y) by a comparator whose call only reads its arguments:
    // its frame takes counted copies of its own before any script code runs,
    // so x and y need only stay valid until the call starts (x may lie in
    // the store itself).
    int CompareHeld(const RValue& x, const RValue& y) {
        RValue answer = RValue_Undefined();
        RValue values[2];
        RValue_CopyBits(&values[0], &x);
        RValue_CopyBits(&values[1], &y);
        Call_Site(*comparator, &answer, 2, values);
        if (Pending()) {
            FREE_RValue(&answer);
            stopped = true;
            return 0;
        }
        return Order(&answer);
    }

    // The comparator's answer as an order; releases it.
    int Order(RValue* answer) {
        RValue& a = *answer;
        double d = a.Kind() == VALUE_REAL ? a.val : 0.0;
        if (a.Kind() != VALUE_REAL) {
            RValue number = Unset();
            if (F_JS_ToNumber(number, a) == JS_CONVERT_DONE && number.Kind() == VALUE_REAL) d = number.val;
            FREE_RValue(&number);
            if (Pending()) stopped = true;
        }
        FREE_RValue(&a);
        // Truncated to an integer: 0.5 counts as equal, NaN too.
        return std::isnan(d) ? 0 : (d >= 1.0 ? 1 : (d <= -1.0 ? -1 : 0));
    }

    // Element k of the store as it is now; false (the sort stops) when the
    // array no longer reaches k.
    bool Element(uint32_t k, RValue* out) {
        if (ReadElement(array, k, out)) return true;
        stopped = true;
        return false;
    }

    void Swap(uint32_t a, uint32_t b) {
        if (a == b) return;
        ZQObjectBase* store = CurrentStore(array);
        if (store == nullptr || a >= JS_Array_Length(store) || b >= JS_Array_Length(store)) {
            stopped = true;
            return;
        }
        RValue* x = &store->m_slots[a];
        RValue* y = &store->m_slots[b];
        RValue t;
        RValue_CopyBits(&t, x);
        RValue_CopyBits(x, y);
        RValue_CopyBits(y, &t);
        // An array value keeps naming the slot that owns it.
        if (x->Kind() == VALUE_ARRAY && x->pRefArray != nullptr && x->pRefArray->m_Owner == y)
            x->pRefArray->m_Owner = x;
        if (y->Kind() == VALUE_ARRAY && y->pRefArray != nullptr && y->pRefArray->m_Owner == x)
            y->pRefArray->m_Owner = y;
    }

    // Compares element i, as the store holds it now, with the pivot.
    int CompareWithPivot(uint32_t i, const RValue& pivot) {
        if (comparator != nullptr && Call_SiteOnlyReads(*comparator)) {
            // Element i read in place by the call, which copies it first.
            ZQObjectBase* store = CurrentStore(array);
            if (store == nullptr || i >= JS_Array_Length(store)) {
                stopped = true;
                return 0;
            }
            return CompareHeld(store->m_slots[i], pivot);
        }
        RValue x = Unset();
        if (!Element(i, &x)) return 0;
        return Compare(&x, pivot);
    }

    // One pass over [lo, hi] (lo < hi): the middle element becomes the
    // pivot at lo, the elements ordered before it gather at lo + 1 ..
    // *last, and the pivot is swapped to *last. False when the sort stopped.
    //
    // In the default order, when every element of the part had the pivot's
    // very text and none is an object, the rest of the part is settled
    // here: each later pass over it would find them all equal again (equal
    // texts are an equivalence) and only move its middle element to its
    // front, and no comparison can be told apart, since only an object's
    // conversion runs script code. The moves are made without the n^2 / 2
    // comparisons, and *settled tells that nothing of the part is left.
    bool Partition(uint32_t lo, uint32_t hi, uint32_t* last, bool* settled) {
        Swap(lo, lo + (hi - lo) / 2);
        RValue pivot = Unset();
        if (stopped || !Element(lo, &pivot)) return false;
        bool allEqualTexts = comparator == nullptr && pivot.Kind() != VALUE_OBJECT;
        uint32_t at = lo;
        for (uint32_t i = lo + 1; i <= hi && !stopped; ++i) {
            const int c = CompareWithPivot(i, pivot);
            if (!stopped && c < 0) Swap(++at, i);
            if (allEqualTexts && (c != 0 || !ElementIsPlain(i))) allEqualTexts = false;
        }
        FREE_RValue(&pivot);
        if (stopped) return false;
        Swap(lo, at);
        *last = at;
        *settled = allEqualTexts;
        if (allEqualTexts)
            for (uint32_t l = lo + 1; l < hi && !stopped; ++l) Swap(l, l + (hi - l) / 2);
        return !stopped;
    }

    // Element k is there and no object (its text needs no script code).
    bool ElementIsPlain(uint32_t k) {
        ZQObjectBase* store = CurrentStore(array);
        return store != nullptr && k < JS_Array_Length(store) && store->m_slots[k].Kind() != VALUE_OBJECT;
    }

    void Sort(uint32_t lo, uint32_t hi) {
        std::vector<std::pair<uint32_t, uint32_t>> later; // the nearest last
        for (;;) {
            uint32_t last = 0;
            bool settled = false;
            if (lo < hi && Partition(lo, hi, &last, &settled) && !settled) {
                // [lo, last - 1] now, [last + 1, hi] once it is done.
                if (last < hi - 1) later.emplace_back(last + 1, hi);
                if (last > lo + 1) {
                    hi = last - 1;
                    continue;
                }
            }
            if (stopped || later.empty()) return;
            lo = later.back().first;
            hi = later.back().second;
            later.pop_back();
        }
    }
};

} // namespace

BUILTIN(JS_Array_prototype_sort) {
    (void)other;
    auto* array = reinterpret_cast<ZQObjectBase*>(self);
    if (argc >= 1 && !CallableArgument(argc, args, "sort")) return;
    ZQObjectBase* store = StoreOf(array);
    if (store == nullptr) return JSThrowTypeError("NoMessage");
    CallSite comparator;
    if (argc >= 1) Call_PrepareSite(&comparator, nullptr, &args[0]);
    Sorter sorter{array, argc >= 1 ? &comparator : nullptr};
    const uint32_t length = JS_Array_Length(store);
    if (length > 1) sorter.Sort(0, length - 1);
    if (Pending()) return;
    FREE_RValue(&result);
    result = ObjectValue(array);
}

BUILTIN(JS_Array_prototype_every) {
    (void)other;
    TestElements(result, self, argc, args, "every", false);
}

BUILTIN(JS_Array_prototype_some) {
    (void)other;
    TestElements(result, self, argc, args, "some", true);
}

BUILTIN(JS_Array_prototype_forEach) {
    (void)other;
    auto* array = reinterpret_cast<ZQObjectBase*>(self);
    if (!CallableArgument(argc, args, "forEach")) return;
    if (StoreOf(array) == nullptr) return JSThrowTypeError("NoMessage");
    const uint32_t length = JS_Array_Length(StoreOf(array));
    CallSite callback;
    PrepareCallback(&callback, argc, args);
    RValue answer = RValue_Undefined();
    for (uint32_t k = 0; k < length; ++k) {
        if (ElementPresent(array, k) && !CallForElement(array, k, callback, &answer)) break;
    }
    FREE_RValue(&answer);
    if (Pending()) return;
    FREE_RValue(&result);
}

BUILTIN(JS_Array_prototype_map) {
    (void)other;
    auto* array = reinterpret_cast<ZQObjectBase*>(self);
    if (!CallableArgument(argc, args, "map")) return;
    if (StoreOf(array) == nullptr) return JSThrowTypeError("NoMessage");
    const uint32_t length = JS_Array_Length(StoreOf(array));
    ZQObjectBase* mapped = JS_Array_New(0);
    if (mapped == nullptr) return;
    FREE_RValue(&result);
    result = ObjectValue(mapped); // holds the new array while script code runs
    CallSite callback;
    PrepareCallback(&callback, argc, args);
    RValue answer = RValue_Undefined();
    for (uint32_t k = 0; k < length; ++k) {
        if (!ElementPresent(array, k)) {
            // An absent element stays absent at the same index.
            RValue hole = Unset();
            if (!SetArrayEntry(JS_Array_Store(mapped), k, &hole)) break;
            continue;
        }
        if (!CallForElement(array, k, callback, &answer)) break;
        if (!SetArrayEntry(JS_Array_Store(mapped), k, &answer)) break;
    }
    FREE_RValue(&answer);
}

BUILTIN(JS_Array_prototype_filter) {
    (void)other;
    auto* array = reinterpret_cast<ZQObjectBase*>(self);
    if (!CallableArgument(argc, args, "filter")) return;
    if (StoreOf(array) == nullptr) return JSThrowTypeError("NoMessage");
    const uint32_t length = JS_Array_Length(StoreOf(array));
    ZQObjectBase* kept = JS_Array_New(0);
    if (kept == nullptr) return;
    FREE_RValue(&result);
    result = ObjectValue(kept);
    CallSite callback;
    PrepareCallback(&callback, argc, args);
    RValue answer = RValue_Undefined();
    for (uint32_t k = 0; k < length; ++k) {
        if (!ElementPresent(array, k)) continue;
        if (!CallForElement(array, k, callback, &answer)) break;
        if (!JS_ToBoolean(answer)) continue;
        RValue element = Unset();
        if (!ReadElement(array, k, &element)) continue; // the call removed it
        ZQObjectBase* target = JS_Array_Store(kept);
        const bool stored = SetArrayEntry(target, JS_Array_Length(target), &element);
        FREE_RValue(&element);
        if (!stored) break;
    }
    FREE_RValue(&answer);
}

namespace {

// reduce (step +1) and reduceRight (step -1).
void Reduce(RValue& result, CInstance* self, int argc, RValue* args, const char* method, bool fromRight) {
    auto* array = reinterpret_cast<ZQObjectBase*>(self);
    if (!CallableArgument(argc, args, method)) return;
    if (StoreOf(array) == nullptr) return JSThrowTypeError("NoMessage");
    const int64_t length = JS_Array_Length(StoreOf(array));
    const int64_t step = fromRight ? -1 : 1;
    int64_t k = fromRight ? length - 1 : 0;
    CallSite reducer;
    Call_PrepareSite(&reducer, nullptr, &args[0]);
    RValue accumulator = Unset();
    if (argc >= 2) {
        COPY_RValue(&accumulator, &args[1]);
    } else {
        // No element to start from: there is nothing to reduce.
        if (length == 0) return JSThrowTypeError("Reduce of empty array with no initial value");
        ReadElement(array, static_cast<uint32_t>(k), &accumulator);
        k += step;
    }
    for (; k >= 0 && k < length; k += step) {
        if (!ElementPresent(array, static_cast<uint32_t>(k))) continue;
        RValue values[4] = {Unset(), Unset(), RValue_Real(static_cast<double>(k)), ObjectValue(array)};
        RValue_MoveInto(&values[0], &accumulator);
        ReadElement(array, static_cast<uint32_t>(k), &values[1]);
        COPY_RValue(&values[3], &values[3]);
        if (!CallWith(reducer, values, 4, &accumulator)) break;
    }
    if (Pending()) {
        FREE_RValue(&accumulator);
        return;
    }
    FREE_RValue(&result);
    RValue_MoveInto(&result, &accumulator);
}

} // namespace

BUILTIN(JS_Array_prototype_reduce) {
    (void)other;
    Reduce(result, self, argc, args, "reduce", false);
}

BUILTIN(JS_Array_prototype_reduceRight) {
    (void)other;
    Reduce(result, self, argc, args, "reduceRight", true);
}
