// The interpreter's state as the debugger reads it: value records, counted
// lists and the structure counts, written into the link's reply buffer.
//
// What must stay true: every record has the width its kind promises, so a
// reader never loses its place; identities (arrays, pointers, objects) are
// written as full 64-bit values; a counted block's count is patched in only
// once its entries are written.
#include <cstring>

#include "core/values/buffer.h"
#include "core/values/ref_string.h"
#include "data/ds_tables.h"
#include "vm/debug_state.h"

void VMDbg_Bytes(IBuffer* b, const void* data, size_t n) {
    if (b == nullptr || n == 0) return;
    const int64_t need = static_cast<int64_t>(b->Tell()) + static_cast<int64_t>(n);
    if (b->Type() == eBuffer_Format_Grow && need > b->Size() && need <= INT32_MAX) {
        int64_t size = b->Size() > 0 ? b->Size() : 256;
        while (size < need) size *= 2;
        b->Resize(static_cast<int>(size < INT32_MAX ? size : INT32_MAX));
    }
    b->Write(data, 1, n);
}

void VMDbg_U32(IBuffer* b, uint32_t v) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    VMDbg_Bytes(b, bytes, 4);
}

void VMDbg_U64(IBuffer* b, uint64_t v) {
    VMDbg_U32(b, static_cast<uint32_t>(v));
    VMDbg_U32(b, static_cast<uint32_t>(v >> 32));
}

void VMDbg_F32(IBuffer* b, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    VMDbg_U32(b, bits);
}

void VMDbg_F64(IBuffer* b, double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    VMDbg_U64(b, bits);
}

void VMDbg_String(IBuffer* b, const char* text) {
    if (text == nullptr) text = "<null>";
    const size_t length = std::strlen(text);
    VMDbg_U32(b, static_cast<uint32_t>(length + 1));
    VMDbg_Bytes(b, text, length + 1);
}

int VMDbg_BeginCount(IBuffer* b) {
    const int at = b->Tell();
    VMDbg_U32(b, 0);
    return at;
}

void VMDbg_EndCount(IBuffer* b, int at, uint32_t count) {
    const int end = b->Tell();
    b->Seek(eBuffer_Start, at);
    VMDbg_U32(b, count);
    b->Seek(eBuffer_Start, end);
}

// Value record: u32 the kind word, then by kind (its low 28 bits): a real or
// bool as f64, a string as text ("<null>" without one), an array, pointer or
// object as u64 its identity, an int32 as s32, an int64 as u64; any other
// kind has no payload.
void VM::WriteRValueToBuffer(const RValue* value, IBuffer* buffer) {
    if (value == nullptr) {
        VMDbg_U32(buffer, VALUE_UNDEFINED);
        return;
    }
    VMDbg_U32(buffer, value->kind);
    switch (value->kind & 0x0FFFFFFFu) {
        case VALUE_REAL:
        case VALUE_BOOL: VMDbg_F64(buffer, value->val); break;
        case VALUE_STRING:
            VMDbg_String(buffer, value->pRefString != nullptr ? value->pRefString->Get() : nullptr);
            break;
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT: VMDbg_U64(buffer, static_cast<uint64_t>(value->v64)); break;
        case VALUE_INT32: VMDbg_U32(buffer, static_cast<uint32_t>(value->v32)); break;
        case VALUE_INT64: VMDbg_U64(buffer, static_cast<uint64_t>(value->v64)); break;
        default: break;
    }
}

void VM::GetStructureCounts(IBuffer* buffer) {
    VMDbg_U32(buffer, static_cast<uint32_t>(thelists.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::thestacks.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(themaps.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::thequeues.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::theprio.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::thegrids.Count()));
}
