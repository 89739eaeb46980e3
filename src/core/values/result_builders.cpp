// The array builders and the text conversion of built-ins in every layer.
#include "core/values/result_builders.h"

#include <cstdarg>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/values/collector.h"
#include "core/values/ref_string.h"

namespace {

// Makes `result` an array of one row of `count` undefined elements and
// returns the row's elements (null when out of memory or count is 0).
RValue* OneRow(RValue* result, int count) {
    // Result is made undefined before anything can fail, so every early return leaves it
    // undefined; kind becomes array only at the end.
    result->kind = VALUE_UNDEFINED;
    result->flags = 0;
    result->v64 = 0;
    if (count < 0) count = 0;
    // The new record has count 1 and result as its owner.
    RefDynamicArrayOfRValue* record = ARRAY_RefAlloc(result);
    if (record == nullptr) return nullptr;
    record->m_Array = ZQ_AllocArray<DynamicArrayOfRValue>(1);
    // A count of 0 makes a row of length 0 with no block, and the function then returns null.
    RValue* elements = count > 0 ? ZQ_AllocArray<RValue>(static_cast<size_t>(count)) : nullptr;
    if (record->m_Array == nullptr || (count > 0 && elements == nullptr)) {
        ZQ_Free(elements);
        ZQ_Free(record->m_Array);
        // The record is reported freed, matching the report ARRAY_RefAlloc makes when the
        // collector runs.
        Collector_NoteArrayFreed(record);
        ZQ_Free(record);
        return nullptr;
    }
    record->m_length = 1;
    record->m_Array[0].length = count;
    record->m_Array[0].arr = elements;
    // Elements are set to undefined one by one, because zero bytes would read as the real 0.
    for (int i = 0; i < count; ++i) {
        elements[i].v64 = 0;
        elements[i].flags = 0;
        elements[i].kind = VALUE_UNDEFINED;
    }
    result->pRefArray = record;
    result->kind = VALUE_ARRAY;
    return elements;
}

} // namespace

RValue* CreateArrayRow(RValue* result, int count) {
    return OneRow(result, count);
}

void CreateArray(RValue* result, int count, ...) {
    RValue* elements = OneRow(result, count);
    if (elements == nullptr) return;
    va_list args;
    va_start(args, count);
    // Each element is undefined and holds nothing, so it is overwritten without a release.
    for (int i = 0; i < count; ++i) elements[i] = RValue_Real(va_arg(args, double));
    va_end(args);
}

void CreateArrayValOrString(RValue* result, int count, ...) {
    RValue* elements = OneRow(result, count);
    if (elements == nullptr) return;
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        // Each pair is read in order, the double first and then the text.
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            elements[i] = RValue_Real(number);
        else
            ZQSetString(&elements[i], text);
    }
    va_end(args);
}

void GetTextFromArg(const RValue* value, int capacity, char** out) {
    *out = nullptr;
    // At least one byte, so the block can always hold the zero.
    if (capacity < 1) capacity = 1;
    auto* buffer = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(capacity)));
    if (buffer == nullptr) return;
    buffer[0] = '\0';
    char* cursor = buffer;
    if (value != nullptr) STRING_RValue(&cursor, &buffer, &capacity, value);
    // For example, text "abc" in a 64-byte block leaves cursor 3 bytes in, so used is 4 and the
    // block is trimmed to 4 bytes.
    const size_t used = static_cast<size_t>(cursor - buffer) + 1;
    if (used < static_cast<size_t>(capacity)) {
        // If the trim fails, the larger block is kept.
        if (auto* trimmed = static_cast<char*>(ZQ_ReAlloc(buffer, used))) buffer = trimmed;
    }
    *out = buffer;
}
