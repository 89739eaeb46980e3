// Growable memory-manager byte blocks (see byte_block.h).
#include "core/base/byte_block.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/memory_manager.h"

namespace {

// The smallest block made for appended bytes (a body of a few bytes still
// gets a block it can grow in without a copy per read).
constexpr size_t kMinimumGrowth = 4096;
// A text this much shorter than its block is copied out rather than handed
// over with the block.
constexpr size_t kShortTextSlack = 64 * 1024;

} // namespace

ByteBlock::ByteBlock(const ByteBlock& other) {
    *this = other;
}

ByteBlock& ByteBlock::operator=(const ByteBlock& other) {
    // Copying goes through Assign, which builds the copy in a separate block and moves it in.
    // Copying from itself is skipped, and a failed allocation leaves this block empty rather than
    // half copied.
    if (this != &other) Assign(other.m_block, other.m_size);
    return *this;
}

ByteBlock::ByteBlock(ByteBlock&& other) noexcept {
    *this = std::move(other);
}

ByteBlock& ByteBlock::operator=(ByteBlock&& other) noexcept {
    if (this == &other) return *this;
    // The old block is freed first; the source is left in the empty state Clear gives, so its
    // destructor frees nothing that was taken.
    Clear();
    m_block = std::exchange(other.m_block, nullptr);
    m_size = std::exchange(other.m_size, 0);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_textLength = std::exchange(other.m_textLength, 0);
    m_zeroSeen = std::exchange(other.m_zeroSeen, false);
    return *this;
}

ByteBlock::~ByteBlock() {
    Clear();
}

void ByteBlock::Clear() {
    ZQ_Free(m_block);
    m_block = nullptr;
    m_size = m_capacity = m_textLength = 0;
    m_zeroSeen = false;
}

bool ByteBlock::Reserve(size_t capacity) {
    if (capacity <= m_capacity) return true;
    // Reserve never shrinks. Growing makes a fresh block, copies the m_size used bytes and frees
    // the old one; bytes past m_size are left uncleared.
    auto* grown = static_cast<uint8_t*>(ZQ_AllocNoClear(capacity));
    if (grown == nullptr) return false;
    if (m_size != 0) std::memcpy(grown, m_block, m_size);
    ZQ_Free(m_block);
    m_block = grown;
    m_capacity = capacity;
    return true;
}

void ByteBlock::NoteText(size_t from) {
    if (!m_zeroSeen) {
        // Only the bytes from `from` on are scanned, and only until a zero is found; after that
        // the text length stays at that zero. Appending the bytes a, b and then c, 0, d scans from
        // 2, finds the zero at 3 and keeps a text length of 3.
        const void* zero = m_size > from ? std::memchr(m_block + from, 0, m_size - from) : nullptr;
        m_zeroSeen = zero != nullptr;
        m_textLength =
            zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - m_block) : m_size;
    }
}

bool ByteBlock::Append(const void* bytes, size_t n) {
    if (n == 0) return true;
    if (n > SIZE_MAX - m_size) return false;
    if (m_size + n > m_capacity) {
        const size_t doubled = m_capacity > SIZE_MAX / 2 ? SIZE_MAX : m_capacity * 2;
        // Asks for the largest of the needed size, double the capacity and 4096, and falls back to
        // the exact size if that fails. From capacity 8192 holding 8000 bytes, adding 300 asks for
        // 16384.
        if (!Reserve(std::max({m_size + n, doubled, kMinimumGrowth})) && !Reserve(m_size + n)) return false;
    }
    std::memcpy(m_block + m_size, bytes, n);
    const size_t from = m_size;
    m_size += n;
    NoteText(from);
    return true;
}

bool ByteBlock::Assign(const void* bytes, size_t n) {
    // Made apart first: the bytes may lie in this very block.
    ByteBlock made;
    // With n of 0 the empty block is moved in, so the result is empty with no allocation.
    if (n != 0) {
        if (!made.Reserve(n)) {
            Clear();
            return false;
        }
        std::memcpy(made.m_block, bytes, n);
        made.m_size = n;
        made.NoteText(0);
    }
    *this = std::move(made);
    return true;
}

bool ByteBlock::Fill(size_t n, uint8_t value) {
    Clear();
    if (n == 0) return true;
    if (!Reserve(n)) return false;
    std::memset(m_block, value, n);
    m_size = n;
    NoteText(0);
    return true;
}

char* ByteBlock::ReleaseText(size_t* length) {
    *length = 0;
    if (m_block == nullptr) return nullptr;
    const size_t text = m_textLength;
    char* out = nullptr;
    // Copies out when the unused room past the text is over 64 KiB and over a quarter of the text.
    // A 1000-byte text in a 100000-byte block is copied into 1001 bytes; a 1000000-byte text in a
    // 1100000-byte block hands the block over.
    if (m_capacity - text > kShortTextSlack && m_capacity - text > text / 4) {
        out = static_cast<char*>(ZQ_AllocNoClear(text + 1));
        if (out == nullptr) return nullptr;
        if (text != 0) std::memcpy(out, m_block, text);
        out[text] = '\0';
        Clear();
    } else {
        // Only a text that fills the whole block needs one more byte. Otherwise the byte at the
        // text's end is either its first zero already or spare room past m_size.
        if (text == m_capacity && !Reserve(m_capacity + 1)) return nullptr; // room for the zero
        m_block[text] = 0;
        out = reinterpret_cast<char*>(m_block);
        // Nulled before Clear so that Clear resets the sizes without freeing the block just handed
        // over.
        m_block = nullptr;
        Clear();
    }
    *length = text;
    return out;
}
