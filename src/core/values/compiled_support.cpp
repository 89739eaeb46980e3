// Helpers that compiled code calls for texts, memory and new objects.
#include "core/values/compiled_support.h"

#include <cstring>

#include "core/base/memory_manager.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"

void* ZQAlloc(size_t size) {
    return ZQ_AllocNoClear(size);
}

void* ZQRealloc(void* block, size_t size) {
    return ZQ_ReAlloc(block, size);
}

void ZQFree(void* block) {
    ZQ_Free(block);
}

void ZQStrFree(const char* text) {
    ZQ_Free(const_cast<char*>(text));
}

size_t ZQstrnlen(const char* text, size_t max) {
    if (text == nullptr) return 0;
    // memchr reads at most max bytes, so an unterminated buffer is never read past max: "ab" with
    // max 5 gives 2, "abcdef" with max 3 gives 3.
    const void* zero = std::memchr(text, 0, max);
    return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text) : max;
}

char* ZQVTL_AddString(const char* a, const char* b) {
    if (a == nullptr && b == nullptr) return nullptr;
    size_t la = a != nullptr ? std::strlen(a) : 0;
    size_t lb = b != nullptr ? std::strlen(b) : 0;
    // One extra byte holds the terminator, so a "ab" and b "c" need 4 bytes; the block is not
    // cleared, so every byte up to the terminator is written below.
    auto* block = static_cast<char*>(ZQ_AllocNoClear(la + lb + 1));
    if (block == nullptr) return nullptr;
    if (la != 0) std::memcpy(block, a, la);
    if (lb != 0) std::memcpy(block + la, b, lb);
    block[la + lb] = '\0';
    return block;
}

namespace {

uint32_t InstanceSlotCount() {
    // A zero or negative count becomes 0, so the unsigned cast cannot turn a negative count into a
    // huge slot count.
    return g_nInstanceVariables > 0 ? static_cast<uint32_t>(g_nInstanceVariables) : 0;
}

} // namespace

RValue* ZQSetInstance(RValue* v) {
    v->pObj = ZQObjectBase::Alloc(InstanceSlotCount(), VALUE_UNSET, false);
    v->kind = VALUE_OBJECT;
    return v;
}

RValue* ZQSetScriptRef(RValue* v) {
    v->pObj = new CScriptRef(InstanceSlotCount(), VALUE_UNSET);
    v->kind = VALUE_OBJECT;
    return v;
}
