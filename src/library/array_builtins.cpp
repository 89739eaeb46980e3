// Type tests and array built-ins. An array argument is a value whose whole
// kind word is 2 and whose record exists; indices are combined indices
// (row * 32000 + column). Writes go into the array record itself, so every
// variable holding that array sees them.
#include <algorithm>
#include <cstdint>

#include "core/base/error.h"
#include "core/base/script_allocation.h"
#include "core/values/arguments.h"
#include "core/values/compare.h"
#include "core/values/rvalue.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"

namespace {

// args[i], or undefined when the call passed fewer values (args may then be
// shorter than the index, or null).
const RValue& Arg(const RValue* args, int argc, int i) {
    static const RValue kUndefined = RValue_Undefined();
    return i < argc ? args[i] : kUndefined;
}

bool IsArray(const RValue& v) {
    return v.kind == VALUE_ARRAY && v.pRefArray != nullptr;
}

void SetReal(RValue& result, double v) {
    ZQSetResultReal(result, v);
}
void SetBool(RValue& result, bool b) {
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// Combined index of row and column, or the no-index marker when it does not
// fit 32 bits (such an element cannot exist).
int32_t Combine(int32_t row, int32_t column) {
    int64_t index = static_cast<int64_t>(row) * ARRAY_ROW_STRIDE + column;
    if (index <= INT32_MIN || index > INT32_MAX) return ARRAY_INDEX_NO_INDEX;
    return static_cast<int32_t>(index);
}

// Writes a copy of value at the combined index; a negative row (or an index
// that names no element) writes nothing.
void WriteElement(RValue& array, const RValue& value, int32_t index) {
    if (index == ARRAY_INDEX_NO_INDEX || index / ARRAY_ROW_STRIDE < 0) return;
    SET_RValue_Array(&array, &value, index);
    g_fIndexOutOfRange = 0;
}

// The element at index into result; false (result real 0, the report set)
// when it does not exist.
bool ReadElement(RValue& result, RValue& array, int32_t index) {
    g_fIndexOutOfRange = 0;
    if (index == ARRAY_INDEX_NO_INDEX) {
        FREE_RValue(&result);
        SetReal(result, 0.0);
        g_fIndexOutOfRange = 1;
        g_nIndexOutOfRange1 = INT32_MIN / ARRAY_ROW_STRIDE;
        g_nIndexOutOfRange2 = INT32_MIN % ARRAY_ROW_STRIDE;
        g_nMaxIndexRange1 = array.pRefArray != nullptr ? array.pRefArray->m_length : 0;
        g_nMaxIndexRange2 = -1;
        return false;
    }
    return GET_RValue(&result, &array, index);
}

template <uint32_t kKind>
BUILTIN(F_IsKind) {
    SetReal(result, Arg(args, argc, 0).kind == kKind ? 1.0 : 0.0);
}
BUILTIN(F_TypeOf) {
    ZQCreateString(&result, KindName(&Arg(args, argc, 0)));
}

BUILTIN(F_ArrayLength1D) {
    const RValue& array = Arg(args, argc, 0);
    if (!IsArray(array) || array.pRefArray->m_length <= 0) {
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, array.pRefArray->m_Array[0].length);
}
BUILTIN(F_ArrayLength2D) {
    const RValue& array = Arg(args, argc, 0);
    int32_t row = ZQGetInt32(args, 1);
    if (!IsArray(array) || row < 0 || row >= array.pRefArray->m_length) {
        SetReal(result, 0.0);
        return;
    }
    SetReal(result, array.pRefArray->m_Array[row].length);
}
BUILTIN(F_ArrayHeight2D) {
    const RValue& array = Arg(args, argc, 0);
    SetReal(result, argc == 1 && IsArray(array) ? array.pRefArray->m_length : 0);
}

BUILTIN(F_ArrayGet) {
    if (argc < 1 || !IsArray(args[0])) return; // undefined
    int32_t index = ZQGetInt32(args, 1);
    if (!ReadElement(result, args[0], index)) {
        g_fIndexOutOfRange = 0;
        ZQError("array_get :: Index [%d,%d] out of range [%d,%d]", g_nIndexOutOfRange1, g_nIndexOutOfRange2,
                g_nMaxIndexRange1, g_nMaxIndexRange2);
    }
}

// The checks of array_set and its two forms; false when the call must not write.
bool ArraySetArguments(int argc, RValue* a) {
    if (argc != 3) {
        ZQError("array_set :: takes 3 arguments");
        return false;
    }
    if (a[0].kind != VALUE_ARRAY) {
        ZQError("array_set :: argument 0 is not an array");
        return false;
    }
    if (a[0].pRefArray == nullptr) {
        ZQError("array_set :: takes 3 arguments");
        return false;
    }
    return true;
}
BUILTIN(F_ArraySet) {
    if (!ArraySetArguments(argc, args)) return;
    WriteElement(args[0], args[2], ZQGetInt32(args, 1));
}
BUILTIN(F_ArraySetPre) {
    if (!ArraySetArguments(argc, args)) return;
    WriteElement(args[0], args[2], ZQGetInt32(args, 1));
    COPY_RValue(&result, &args[2]);
}
BUILTIN(F_ArraySetPost) {
    if (argc != 3) {
        ZQError("array_set :: takes 3 arguments");
        return;
    }
    int32_t index = ZQGetInt32(args, 1);
    if (args[0].Kind() != VALUE_ARRAY) {
        GET_RValue(&result, &args[0], index); // raises the core read's message
        return;
    }
    ReadElement(result, args[0], index);
    g_fIndexOutOfRange = 0;
    if (args[0].pRefArray != nullptr) WriteElement(args[0], args[2], index);
}

BUILTIN(F_ArrayGet2D) {
    if (argc != 3 || !IsArray(args[0])) return; // undefined
    ReadElement(result, args[0], Combine(ZQGetInt32(args, 1), ZQGetInt32(args, 2)));
    g_fIndexOutOfRange = 0; // out of range gives 0 without a message
}
bool ArraySet2DArguments(int argc, RValue* a) {
    if (argc != 4) {
        ZQError("array_set_2d :: takes 4 arguments");
        return false;
    }
    if (!IsArray(a[0])) {
        ZQError("array_set_2d :: argument 0 is not an array");
        return false;
    }
    return true;
}
BUILTIN(F_ArraySet2D) {
    if (!ArraySet2DArguments(argc, args)) return;
    WriteElement(args[0], args[3], Combine(ZQGetInt32(args, 1), ZQGetInt32(args, 2)));
}
BUILTIN(F_ArraySet2DPre) {
    if (!ArraySet2DArguments(argc, args)) return;
    WriteElement(args[0], args[3], Combine(ZQGetInt32(args, 1), ZQGetInt32(args, 2)));
    COPY_RValue(&result, &args[3]);
}
BUILTIN(F_ArraySet2DPost) {
    if (!ArraySet2DArguments(argc, args)) return;
    int32_t index = Combine(ZQGetInt32(args, 1), ZQGetInt32(args, 2));
    ReadElement(result, args[0], index);
    g_fIndexOutOfRange = 0;
    WriteElement(args[0], args[3], index);
}

// Same shape and every element pair equal by the value comparison (numbers
// within the tolerance; nested arrays only when they are the same array).
BUILTIN(F_ArrayEquals) {
    if (argc != 2) {
        ZQError("array_equals :: takes 2 arguments");
        return;
    }
    if (!IsArray(args[0])) {
        ZQError("array_equals :: argument 0 is not an array");
        return;
    }
    if (!IsArray(args[1])) {
        ZQError("array_equals :: argument 1 is not an array");
        return;
    }
    const RefDynamicArrayOfRValue* x = args[0].pRefArray;
    const RefDynamicArrayOfRValue* y = args[1].pRefArray;
    bool equal = x->m_length == y->m_length;
    for (int32_t row = 0; equal && row < x->m_length; ++row) {
        const DynamicArrayOfRValue& rx = x->m_Array[row];
        const DynamicArrayOfRValue& ry = y->m_Array[row];
        equal = rx.length == ry.length;
        for (int32_t i = 0; equal && i < rx.length; ++i)
            equal = ZQCompareVal(rx.arr[i], ry.arr[i], g_VTLMathEpsilon) == 0;
    }
    SetBool(result, equal);
}

// Sizes above 32000 follow the combined index. Without a value only the last
// index is written (growth fills row 0 with zeros up to it when it lies in
// row 0); with one, every index from the last down to 0. A size beyond the
// allocation bound of built-ins is refused: the array stays empty.
BUILTIN(F_ArrayCreate) {
    int32_t size = ZQGetInt32(args, 0);
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result.pRefArray == nullptr || size <= 0) return;
    if (!ScriptAllocation_Fits(size, sizeof(RValue))) {
        ScriptAllocation_Refuse("array_create", "an array length", size, sizeof(RValue));
        return;
    }
    if (argc >= 2) {
        for (int32_t i = size - 1; i >= 0; --i) SET_RValue_Array(&result, &args[1], i);
    } else {
        RValue zero = RValue_Real(0.0);
        SET_RValue_Array(&result, &zero, size - 1);
    }
}

// The combined index just past the array's last element: no element lies at
// or beyond it.
int64_t Extent(const RefDynamicArrayOfRValue* record) {
    if (record->m_length <= 0) return 0;
    const int32_t last = record->m_length - 1;
    return static_cast<int64_t>(last) * ARRAY_ROW_STRIDE + record->m_Array[last].length;
}

// Copies from the last offset to the first, so a range copied to a higher
// index of the same array is read before it is overwritten. Offsets at or
// past the source's extent name no element, so the length is cut there
// before the walk; what remains is bounded as every built-in's allocation.
BUILTIN(F_ArrayCopy) {
    if (argc != 5) {
        ZQError("array_copy :: takes 5 arguments");
        return;
    }
    if (!IsArray(args[0])) {
        ZQError("array_copy :: argument 0 is not an array");
        return;
    }
    if (!IsArray(args[2])) {
        ZQError("array_copy :: argument 2 is not an array");
        return;
    }
    int64_t destination = ZQGetInt32(args, 1);
    int64_t source = ZQGetInt32(args, 3);
    int64_t length = std::min<int64_t>(ZQGetInt32(args, 4), Extent(args[2].pRefArray) - source);
    if (!ScriptAllocation_Fits(length, sizeof(RValue))) {
        ScriptAllocation_Refuse("array_copy", "a length", length, sizeof(RValue));
        return;
    }
    for (int64_t e = length - 1; e >= 0; --e) {
        int64_t from = source + e, to = destination + e;
        if (from < 0 || from > INT32_MAX || to < 0 || to > INT32_MAX) continue;
        const RValue* element = ARRAY_RVAL_RValue(&args[2], static_cast<int32_t>(from));
        if (element == nullptr) continue;
        RValue copy;
        COPY_RValue(&copy, element); // the write may move the row it lives in
        WriteElement(args[0], copy, static_cast<int32_t>(to));
        FREE_RValue(&copy);
    }
    g_fIndexOutOfRange = 0;
}

const BuiltinRow kArrays[] = {
    {"is_bool", 1, F_IsKind<VALUE_BOOL>},
    {"is_real", 1, F_IsKind<VALUE_REAL>},
    {"is_string", 1, F_IsKind<VALUE_STRING>},
    {"is_array", 1, F_IsKind<VALUE_ARRAY>},
    {"is_undefined", 1, F_IsKind<VALUE_UNDEFINED>},
    {"is_int32", 1, F_IsKind<VALUE_INT32>},
    {"is_int64", 1, F_IsKind<VALUE_INT64>},
    {"is_ptr", 1, F_IsKind<VALUE_PTR>},
    {"is_vec3", 1, F_IsKind<VALUE_VEC3>},
    {"is_vec4", 1, F_IsKind<VALUE_VEC4>},
    {"is_matrix", 1, F_IsKind<VALUE_VEC44>},
    {"typeof", 1, F_TypeOf},
    {"array_length_1d", 1, F_ArrayLength1D},
    {"array_length_2d", 2, F_ArrayLength2D},
    {"array_height_2d", 1, F_ArrayHeight2D},
    {"array_get", 2, F_ArrayGet},
    {"array_set", 3, F_ArraySet},
    {"array_set_pre", 3, F_ArraySetPre},
    {"array_set_post", 3, F_ArraySetPost},
    {"array_get_2D", 3, F_ArrayGet2D},
    {"array_set_2D", 4, F_ArraySet2D},
    {"array_set_2D_pre", 4, F_ArraySet2DPre},
    {"array_set_2D_post", 4, F_ArraySet2DPost},
    {"array_equals", 2, F_ArrayEquals},
    {"array_create", -1, F_ArrayCreate},
    {"array_copy", 5, F_ArrayCopy},
};

} // namespace

std::span<const BuiltinRow> ArrayBuiltins() {
    return kArrays;
}
