// Value records in a memory stream, both ways, in the three layouts a text
// may hold. The data is untrusted: counts are clamped to what the bytes left
// can hold before any array is sized, a pointer record comes back as a plain
// number, kind words this runtime cannot rebuild from bytes come back
// undefined, and arrays nested past the limit end the reading.
#include "core/values/value_stream.h"

#include <algorithm>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/stream.h"

namespace {

// The arrays being written, innermost first: an array met again inside
// itself is written as undefined rather than followed for ever.
struct OpenArray {
    const RefDynamicArrayOfRValue* record;
    const OpenArray* up;
};

bool IsOpen(const OpenArray* path, const RefDynamicArrayOfRValue* record) {
    for (; path != nullptr; path = path->up)
        if (path->record == record) return true;
    return false;
}

void Write(CStream& stream, const RValue& value, int depth, const OpenArray* path) {
    uint32_t word = value.kind;
    if (word == VALUE_ARRAY && value.pRefArray != nullptr &&
        (depth >= kMaxStreamValueNesting || IsOpen(path, value.pRefArray)))
        word = VALUE_UNDEFINED;
    stream.WriteInteger(static_cast<int32_t>(word));
    switch (word) {
        case VALUE_REAL:
        case VALUE_BOOL: stream.WriteReal(value.val); break;
        case VALUE_STRING:
            stream.WriteString(value.pRefString != nullptr ? value.pRefString->Get() : nullptr);
            break;
        case VALUE_ARRAY: {
            const RefDynamicArrayOfRValue* record = value.pRefArray;
            if (record == nullptr) {
                stream.WriteInteger(0);
                break;
            }
            const OpenArray open{record, path};
            stream.WriteInteger(record->m_length);
            for (int32_t r = 0; r < record->m_length; ++r) {
                const DynamicArrayOfRValue& row = record->m_Array[r];
                stream.WriteInteger(row.length);
                for (int32_t c = 0; c < row.length; ++c) Write(stream, row.arr[c], depth + 1, &open);
            }
            break;
        }
        // The record has room for 32 bits of address only: the high half is 0.
        case VALUE_PTR:
            stream.WriteInteger64(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value.ptr)));
            break;
        case VALUE_UNDEFINED: break;
        case VALUE_INT32: stream.WriteInteger(value.v32); break;
        case VALUE_INT64: stream.WriteInteger64(value.v64); break;
        default:
            dbg_csol->Output("Attempting to WriteValue for unsupported type %d\n",
                             static_cast<int32_t>(word));
            break;
    }
}

// What Write appends for value, added to `bytes`, case by case as Write
// decides; an array's walk stops once the count passes `limit`.
int64_t Measure(const RValue& value, int depth, const OpenArray* path, int64_t bytes, int64_t limit) {
    uint32_t word = value.kind;
    if (word == VALUE_ARRAY && value.pRefArray != nullptr &&
        (depth >= kMaxStreamValueNesting || IsOpen(path, value.pRefArray)))
        word = VALUE_UNDEFINED;
    bytes += 4;
    switch (word) {
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_PTR:
        case VALUE_INT64: return bytes + 8;
        case VALUE_INT32: return bytes + 4;
        // WriteString's length word and the text up to its first zero (the
        // record's size).
        case VALUE_STRING: {
            const RefString* text = value.pRefString;
            return bytes + 4 + (text != nullptr && text->Get() != nullptr ? std::max(text->Size(), 0) : 0);
        }
        case VALUE_ARRAY: {
            const RefDynamicArrayOfRValue* record = value.pRefArray;
            bytes += 4;
            if (record == nullptr) return bytes;
            const OpenArray open{record, path};
            for (int32_t r = 0; r < record->m_length && bytes <= limit; ++r) {
                const DynamicArrayOfRValue& row = record->m_Array[r];
                bytes += 4;
                for (int32_t c = 0; c < row.length && bytes <= limit; ++c)
                    bytes = Measure(row.arr[c], depth + 1, &open, bytes, limit);
            }
            return bytes;
        }
        default: return bytes;
    }
}

// Nothing more can be read: the rest of the stream reads as its end.
void StopReading(CStream& stream) {
    stream.SetPosition(static_cast<int>(stream.GetSize()));
}

// A string value of a text block from ReadString (taken over, not copied);
// a null block gives a string without text.
void SetText(RValue& value, char* block) {
    if (block == nullptr) {
        ZQSetString(&value, static_cast<const char*>(nullptr));
        return;
    }
    value.pRefString = RefString::Adopt(block);
    value.kind = VALUE_STRING;
}

void Read(RValue& value, CStream& stream, int mode, int depth);

// Reads the rows of an array into a new record owned by value (undefined on
// entry, where it stays when the nesting is too deep or memory runs out).
void ReadArray(RValue& value, CStream& stream, int mode, int depth) {
    if (depth >= kMaxStreamValueNesting) {
        StopReading(stream);
        return;
    }
    RefDynamicArrayOfRValue* record = ARRAY_RefAlloc(&value);
    if (record == nullptr) {
        StopReading(stream);
        return;
    }
    value.pRefArray = record;
    value.kind = VALUE_ARRAY;
    // Every row takes at least its 4-byte length, every element 4 bytes.
    const int32_t rows = ReadStreamCount(stream, 4);
    if (rows == 0) return;
    record->m_Array = ZQ_AllocArray<DynamicArrayOfRValue>(static_cast<size_t>(rows));
    if (record->m_Array == nullptr) {
        StopReading(stream);
        return;
    }
    record->m_length = rows;
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t length = ReadStreamCount(stream, 4);
        if (length == 0) continue;
        DynamicArrayOfRValue& row = record->m_Array[r];
        row.arr = ZQ_AllocArray<RValue>(static_cast<size_t>(length)); // zero bytes: reals of 0
        if (row.arr == nullptr) {
            StopReading(stream);
            return;
        }
        row.length = length;
        for (int32_t c = 0; c < length; ++c) Read(row.arr[c], stream, mode, depth + 1);
    }
}

void Read(RValue& value, CStream& stream, int mode, int depth) {
    FREE_RValue(&value);
    const auto word = static_cast<uint32_t>(stream.ReadInteger());
    if (mode == VALUE_READ_LEGACY) {
        // The kind word and the real were written beside the text and are not kept.
        stream.ReadReal();
        SetText(value, stream.ReadString());
        return;
    }
    switch (word) {
        case VALUE_REAL: value = RValue_Real(stream.ReadReal()); return;
        case VALUE_STRING: SetText(value, stream.ReadString()); return;
        case VALUE_ARRAY: ReadArray(value, stream, mode, depth); return;
        default: break;
    }
    if (mode == VALUE_READ_PREVIOUS) {
        // The previous layout wrote other kinds as their word alone: the value
        // takes the kind with a zero payload where that is a value the
        // current layout can write again. A pointer is a number here as
        // everywhere; objects, vectors, null, marks and unknown words read as
        // undefined.
        switch (word) {
            case VALUE_BOOL:
            case VALUE_INT32:
            case VALUE_INT64: value.kind = word; break;
            case VALUE_PTR: value.kind = VALUE_INT64; break;
            default: break;
        }
        return;
    }
    switch (word) {
        case VALUE_BOOL:
            value.val = stream.ReadReal();
            value.kind = VALUE_BOOL;
            break;
        case VALUE_PTR:
            // An address from another run is only a number now.
            value.v64 = static_cast<uint32_t>(stream.ReadInteger64());
            value.kind = VALUE_INT64;
            break;
        case VALUE_UNDEFINED: break;
        case VALUE_INT32:
            value.v32 = stream.ReadInteger();
            value.kind = VALUE_INT32;
            break;
        case VALUE_INT64:
            value.v64 = stream.ReadInteger64();
            value.kind = VALUE_INT64;
            break;
        default:
            dbg_csol->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(word));
            break;
    }
}

} // namespace

void WriteValue(CStream& stream, const RValue& value) {
    Write(stream, value, 0, nullptr);
}

int64_t ValueRecordBytes(const RValue& value, int64_t limit) {
    return Measure(value, 0, nullptr, 0, limit);
}

void ReadValue(RValue& value, CStream& stream, int mode) {
    Read(value, stream, mode, 0);
}

int32_t ReadStreamCount(CStream& stream, int64_t bytesPerItem) {
    const int32_t count = stream.ReadInteger();
    if (count <= 0 || bytesPerItem <= 0) return 0;
    const int64_t left = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    return static_cast<int32_t>(std::min<int64_t>(count, left / bytesPerItem));
}
