// String records and the string makers: text blocks come from the memory
// manager, the small records themselves from the ordinary heap.
#include "core/values/ref_string.h"

#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/script_allocation.h"
#include "core/values/rvalue.h"

namespace {

int32_t ClampLength(size_t length) {
    return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

} // namespace

RefString* RefString::Create(const char* text) {
    if (text == nullptr) return Adopt(nullptr);
    return Create(text, std::strlen(text));
}

RefString* RefString::Create(const char* bytes, size_t length) {
    return Adopt(ZQStrNDup(bytes, length));
}

RefString* RefString::Adopt(char* block) {
    auto* record = new RefString;
    record->m_thing = block;
    record->m_refCount = 1;
    record->m_size = block != nullptr ? ClampLength(std::strlen(block)) : 0;
    return record;
}

RefString* RefString::Adopt(char* block, size_t length) {
    auto* record = new RefString;
    record->m_thing = block;
    record->m_refCount = 1;
    if (block != nullptr) {
        const void* zero = std::memchr(block, '\0', length);
        if (zero != nullptr) length = static_cast<size_t>(static_cast<const char*>(zero) - block);
    }
    record->m_size = block != nullptr ? ClampLength(length) : 0;
    return record;
}

void RefString::Dec() {
    if (--m_refCount > 0) return;
    ZQ_Free(const_cast<char*>(m_thing));
    delete this;
}

bool RefString::AppendInPlace(const char* bytes, size_t length) {
    if (m_refCount != 1 || m_thing == nullptr || m_size < 0) return false;
    const size_t have = static_cast<size_t>(m_size);
    // The bound every concatenation keeps (a length is far below 2^63, so
    // the sum cannot wrap): past it the caller's general path refuses with
    // its error, so that appends in place end where copies do.
    if (!ScriptAllocation_Fits(static_cast<int64_t>(have + length), 1)) return false;
    const size_t needed = have + length + 1;
    char* text = const_cast<char*>(m_thing);
    const size_t capacity = MemoryManager::GetSize(text);
    if (capacity == 0) return false; // not the manager's block: its room is unknown
    if (needed > capacity) {
        // Doubling stops at the longest text the bound allows (and its
        // zero): a string near the bound takes no block twice its size.
        constexpr size_t kMost = static_cast<size_t>(kScriptAllocationBytes) + 1;
        size_t grown = capacity * 2;
        if (grown < needed) grown = needed;
        if (grown > kMost) grown = kMost;
        // Self-append: the source moves with the block.
        const bool own = bytes >= text && bytes <= text + have;
        const size_t from = own ? static_cast<size_t>(bytes - text) : 0;
        auto* block = static_cast<char*>(ZQ_ReAlloc(text, grown));
        if (block == nullptr) return false;
        if (own) bytes = block + from;
        text = block;
        m_thing = text;
    }
    if (length != 0) std::memmove(text + have, bytes, length);
    text[have + length] = '\0';
    m_size = static_cast<int32_t>(have + length);
    return true;
}

RValue* ZQCreateString(RValue* v, const char* text) {
    FREE_RValue(v);
    return ZQSetString(v, text);
}

RValue* ZQSetString(RValue* v, const char* text) {
    v->pRefString = RefString::Create(text);
    v->kind = VALUE_STRING;
    return v;
}

RValue* ZQSetStringBytes(RValue* v, const char* bytes, size_t length) {
    v->pRefString = RefString::Create(bytes, length);
    v->kind = VALUE_STRING;
    return v;
}

RValue* ZQCreateString(RValue* v, RefString* record) {
    if (record != nullptr) record->Inc();
    FREE_RValue(v);
    v->pRefString = record;
    v->kind = VALUE_STRING;
    return v;
}

RValue* ZQSetString(RValue* v, RefString* record) {
    if (record != nullptr) record->Inc();
    v->pRefString = record;
    v->kind = VALUE_STRING;
    return v;
}
