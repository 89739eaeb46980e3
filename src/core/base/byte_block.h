// A growable block of bytes from the memory manager that can be handed over
// whole: a received body becomes a string value's text without a copy.
#pragma once

#include <cstddef>
#include <cstdint>

// The bytes live in one memory-manager block (none while empty). The length
// of the text they hold (the bytes before the first zero) is kept as bytes
// arrive, while they are still in the cache, so handing the block over as a
// text never scans it again. The bytes are only written through the members
// below, which keep that length true.
class ByteBlock {
public:
    ByteBlock() = default;
    ByteBlock(const ByteBlock& other);
    ByteBlock& operator=(const ByteBlock& other);
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ~ByteBlock();

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    const uint8_t* data() const { return m_block; }
    // The bytes before the first zero byte; size() when there is none.
    size_t TextLength() const { return m_textLength; }

    // Room for `capacity` bytes without growing. False when out of memory
    // (the block is left as it was).
    bool Reserve(size_t capacity);
    // Adds n bytes at the end, growing the block as needed. False when out
    // of memory (nothing added).
    bool Append(const void* bytes, size_t n);
    // Replaces the contents with n bytes (false when out of memory: the
    // block is then empty).
    bool Assign(const void* bytes, size_t n);
    // Replaces the contents with n copies of `value` (as Assign).
    bool Fill(size_t n, uint8_t value);
    // Frees the block.
    void Clear();

    // Hands the block over as a zero-ended memory-manager text of the first
    // TextLength() bytes, its length stored through `length`, for a string
    // record to adopt; the block is empty afterwards. A text much shorter
    // than the block is copied out instead, so that a short text never
    // holds a large block. Null for an empty block, or when out of memory
    // (the block is then left as it was).
    char* ReleaseText(size_t* length);

private:
    void NoteText(size_t from); // finds the first zero from `from` on, if none known yet

    uint8_t* m_block = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    size_t m_textLength = 0;
    bool m_zeroSeen = false;
};
