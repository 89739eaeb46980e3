// The memory stream: a growable block of bytes with one position, through
// which the runtime reads and writes little-endian records (integers, reals,
// booleans, length-prefixed strings, nested and zlib-compressed streams). It
// carries the data-structure text forms (as uppercase hexadecimal) and the
// older record forms of the resource loaders.
//
// What must stay true: the size is the capacity (there is no separate used
// length); nothing is ever read outside [0, capacity); a length taken from the
// data is clamped to the bytes that remain before anything is allocated; a
// borrowed block is never freed or resized in place (growth copies it into a
// block of the stream's own first).
#pragma once

#include <cstdint>

class CStream {
public:
    // Not borrowed, position 0; a non-zero capacity gets a zero-filled block.
    explicit CStream(int capacity);
    ~CStream();
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Deletes the stream object itself.
    void Free();

    // The stream reads the caller's memory from its start. The stream's own
    // block (unless borrowed) is freed first; the borrowed flag is left as it
    // is: the caller sets it when the stream must not free the memory.
    void LoadFromMemory(void* data, int64_t size);
    // The block becomes a copy of the file's bytes from `skip` on, read from
    // the save area when the file is there, else from the bundle. A missing
    // file leaves the stream empty. The position is not changed.
    void LoadFromFile(const char* name, int skip);

    void* GetMemory() const { return m_data; }
    int64_t GetPosition() const { return m_position; }
    int64_t GetSize() const { return m_capacity; }
    // Only the low 32 bits of a position matter: the high half is cleared.
    void SetPosition(int position) { m_position = static_cast<uint32_t>(position); }
    bool IsBorrowed() const { return m_borrowed; }
    void SetBorrowed(bool borrowed) { m_borrowed = borrowed; }

    // --- Reading: nothing is read at or past the capacity. -----------------
    // Copies min(n, bytes left) to out and advances; a null out or n <= 0
    // reads nothing. Returns the bytes read.
    int Read(void* out, int n);
    int ReadBuffer(void* out, int n) { return Read(out, n); }
    // At or past the end: 0 (false) and the position stays. A record cut
    // short by the end (fewer than 4 or 8 bytes left) reads as 0 and moves
    // the position to the end, so that a reader looping over records stops.
    int ReadInteger();
    int64_t ReadInteger64();
    double ReadReal();
    bool ReadBoolean(); // any non-zero integer is true
    // A count of records that follow, each at least `recordSize` bytes: an
    // integer cut to what the bytes left after it can hold (0 when negative),
    // so that no count from the data sizes anything beyond the data.
    int ReadCount(int recordSize);
    // A length n, then n bytes (clamped to what is left) in a new zero-ended
    // memory-manager block the caller frees with ZQ_Free. A length of 0 (or
    // below) gives null; no length bytes left gives the empty text. A length
    // cut short by the end reads from the bytes there are.
    char* ReadString();
    void ReadString(const char*& out) { out = ReadString(); }
    // A length n, then a copy of the next n bytes (clamped to what is left)
    // as a new stream at position 0, which the caller deletes. A length of 0
    // copies the whole of this stream and moves it to its end; a negative
    // length gives an empty stream.
    CStream* ReadStream();
    // A length n, then n bytes (at most the bytes left) holding a zlib
    // stream, inflated into a new stream at position 0 which the caller
    // deletes; its size is the number of inflated bytes. Null when the bytes
    // are not a whole zlib stream or inflate to more than `limit` bytes. The
    // position moves past the n bytes either way.
    CStream* ReadCompressedStream(int64_t limit = kInflateLimit);

    // --- Writing: the block grows when the bytes do not fit. ---------------
    // Appends n bytes at the position and advances; a null data or n <= 0
    // writes nothing. Returns n, or 0 when the block could not grow.
    int Write(const void* data, int n);
    int WriteBuffer(const void* data, int n) { return Write(data, n); }
    void WriteInteger(int value);
    void WriteInteger64(int64_t value);
    void WriteReal(double value);
    void WriteBoolean(bool value);      // as the integer 1 or 0
    void WriteString(const char* text); // a null text is written as empty
    // The whole source (0 to its capacity), deflated at zlib's default level,
    // as a compressed record. The source's position is kept.
    void WriteCompressedStream(CStream* source);
    // count != 0, borrow: this stream becomes a view of the source's bytes at
    // its position (at most the bytes left there; position = the view's size).
    // count != 0, no borrow: appends min(count, bytes left in the source).
    // count == 0: appends the whole source. The source's position advances by
    // count (never past its capacity; count 0 moves it to its end). Returns the
    // bytes copied (the view's size when borrowing).
    int CopyFrom(CStream* source, int64_t count, bool borrow);

    // --- Text form (a stored format: keep it exact). -----------------------
    // The bytes from 0 to the position as uppercase hexadecimal pairs, high
    // digit first, in a new zero-ended block the caller frees with ZQ_Free;
    // null when the position is 0.
    void ConvertToString(const char*& text) const;
    // Counts the pairs of hexadecimal digits among the text's consecutive
    // pairs, sizes the block to that count (position 0) and decodes that many
    // consecutive pairs from the text's start. An empty text changes nothing.
    void ConvertFromString(const char* text);

    static char IntToHex(int v);
    static int Hex2Int(char c);
    static bool isHexdigit(char c);

    // The output limit of inflation: 64 MiB. No stored record this runtime
    // reads inflates to more; a record that claims more is refused before its
    // bytes are kept.
    static constexpr int64_t kInflateLimit = int64_t{64} << 20;
    // Streams never grow past this size (only the low 32 bits of a capacity
    // or position mean anything to a reader).
    static constexpr int64_t kMaxCapacity = INT32_MAX;

private:
    // Makes room for n bytes at the position; false when it cannot.
    bool Reserve(int64_t n);
    // Reads exactly `size` bytes of a fixed record into out, or nothing.
    bool ReadFixed(void* out, int size);
    void ReleaseBlock();

    bool m_borrowed = false;
    int64_t m_capacity = 0;
    int64_t m_position = 0;
    unsigned char* m_data = nullptr;
};

// zlib through the memory manager. Compress: the input from its position to
// its capacity is deflated at `level` and appended to out; 0, the init code
// when init fails, or -1. Decompress: the input from its position is inflated
// and appended to out until the zlib stream ends; 0 on success, -3 (data
// error) for input that ends early or asks for a dictionary, -4 when zlib is
// out of memory, -1 when out cannot grow or would pass `limit` bytes.
int ZCompressStream(CStream* in, CStream* out, int level);
int ZDecompressStream(CStream* in, CStream* out, int64_t limit = CStream::kInflateLimit);
