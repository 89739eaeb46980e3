// The string builder's growth and appends.
#include "core/values/str_builder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/values/rvalue.h"
#include "core/values/value_text.h"

// The block is the builder's own until detach hands it over, and it goes back through the memory
// manager that made it.
ZQStrBuilder::~ZQStrBuilder() {
    ZQ_Free(m_pText);
}

// The other builder is left as a default-built one (no block, capacity and length 0), so the text
// has a single owner.
ZQStrBuilder::ZQStrBuilder(ZQStrBuilder&& other) noexcept
    : m_pText(other.m_pText), m_capacity(other.m_capacity), m_used(other.m_used) {
    other.m_pText = nullptr;
    other.m_capacity = other.m_used = 0;
}

ZQStrBuilder& ZQStrBuilder::operator=(ZQStrBuilder&& other) noexcept {
    if (this != &other) {
        // The block held so far is freed before the other's is taken; the self check keeps a
        // builder moved into itself from freeing its own text.
        ZQ_Free(m_pText);
        m_pText = other.m_pText;
        m_capacity = other.m_capacity;
        m_used = other.m_used;
        other.m_pText = nullptr;
        other.m_capacity = other.m_used = 0;
    }
    return *this;
}

// Makes room for n bytes and the terminator by the growth rule.
bool ZQStrBuilder::Grow(int64_t n) {
    // The 64-bit sum keeps used + n + 1 from overflowing before the 32-bit limit is checked.
    // Example: used 12, capacity 16, n 10 gives need 23; 16 * 3 / 2 = 24 is enough, so the block
    // becomes 24 bytes.
    int64_t need = static_cast<int64_t>(m_used) + n + 1;
    if (need > INT32_MAX) return false;
    int64_t capacity = (m_capacity != 0 ? m_capacity : n + 1) * 3 / 2;
    if (capacity < need) capacity = need * 3 / 2;
    if (capacity > INT32_MAX) capacity = INT32_MAX;
    auto* block = static_cast<char*>(ZQ_AllocNoClear(static_cast<size_t>(capacity)));
    if (block == nullptr) return false;
    // The old contents up to the old capacity, terminator included, move over; a first block is
    // not cleared, so it is made the empty text by hand.
    if (m_pText != nullptr)
        std::memcpy(block, m_pText, static_cast<size_t>(m_capacity));
    else
        block[0] = '\0';
    ZQ_Free(m_pText);
    m_pText = block;
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

void ZQStrBuilder::Append(const char* text, int64_t n) {
    // Growth happens even when n is exactly the room (capacity - used - 1); a failed growth drops
    // the whole append, never part of it.
    if (n >= static_cast<int64_t>(m_capacity) - m_used - 1 && !Grow(n)) return;
    std::memcpy(m_pText + m_used, text, static_cast<size_t>(n));
    m_used += static_cast<int32_t>(n);
    m_pText[m_used] = '\0';
}

char* ZQStrBuilder::ensureSpace(int n) {
    if (n < 0) n = 0;
    // Unlike Append, exactly n bytes of room is enough here.
    if (static_cast<int64_t>(m_capacity) - m_used - 1 < n && !Grow(n)) return nullptr;
    return m_pText + m_used;
}

void ZQStrBuilder::commit(int n) {
    if (m_pText == nullptr || n <= 0) return;
    // The count is clamped so the terminator stays inside the block: with capacity 16 and used 10,
    // commit(9) counts 5.
    if (n > m_capacity - m_used - 1) n = m_capacity - m_used - 1;
    m_used += n;
    m_pText[m_used] = '\0';
}

ZQStrBuilder& ZQStrBuilder::operator<<(const char* text) {
    if (text != nullptr) Append(text, static_cast<int64_t>(std::strlen(text)));
    return *this;
}

ZQStrBuilder& ZQStrBuilder::operator<<(int n) {
    char digits[16];
    // Sixteen bytes hold any 32-bit int's eleven characters and the terminator; snprintf's
    // returned count is the length appended.
    int length = std::snprintf(digits, sizeof digits, "%d", n);
    Append(digits, length);
    return *this;
}

ZQStrBuilder& ZQStrBuilder::operator<<(const RValue& v) {
    // The text form is a memory-manager block, freed once it is copied in.
    char* text = Value_ToText(&v);
    if (text != nullptr) {
        *this << text;
        ZQ_Free(text);
    }
    return *this;
}

char* ZQStrBuilder::detach() {
    // The caller now owns the block; the next append here starts a new one.
    char* text = m_pText;
    m_pText = nullptr;
    m_capacity = m_used = 0;
    return text;
}

void ZQStrBuilder::clear() {
    // The block and capacity stay, so refilling reuses the memory.
    m_used = 0;
    if (m_pText != nullptr) m_pText[0] = '\0';
}
