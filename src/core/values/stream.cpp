// The memory stream: growth by doubling, the fixed and length-prefixed
// records, nested and zlib-compressed sub-streams, and the hexadecimal text.
//
// Every read computes the bytes left (capacity - position, 0 when the
// position is at or past the capacity) first and never copies more. Lengths
// read from the data are clamped to those bytes before any allocation, so a
// record claiming 2 GiB in a 10-byte stream costs at most 10 bytes.
#include "core/values/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/values/stream_record_list.h"

namespace {

// One size serves both the input slices handed to zlib and the output buffer drained after each
// call, kept on the stack: 16 KiB.
constexpr int kZChunk = 16384;

// Example: capacity 10 and position 12 gives 0, not -2, so a position moved past the end reads
// nothing.
int64_t BytesLeft(int64_t capacity, int64_t position) {
    return position < capacity ? capacity - position : 0;
}

// zlib's allocation callbacks, so its working memory comes from the same memory manager as the
// streams; zlib's opaque pointer is unused.
voidpf MyZAlloc(voidpf, uInt count, uInt size) {
    return ZQ_Alloc(static_cast<size_t>(count) * static_cast<size_t>(size));
}

void MyZFree(voidpf, voidpf block) {
    ZQ_Free(block);
}

} // namespace

CStream::CStream(int capacity) {
    if (capacity > 0) {
        m_data = static_cast<unsigned char*>(ZQ_Alloc(static_cast<size_t>(capacity)));
        // A failed allocation leaves capacity 0, so the stream never claims bytes it lacks.
        if (m_data != nullptr) m_capacity = capacity;
    }
}

CStream::~CStream() {
    ReleaseBlock();
}

void CStream::Free() {
    delete this;
}

void CStream::ReleaseBlock() {
    // Only the stream's own block is freed; the borrowed flag and the position are left as they
    // are.
    if (!m_borrowed && m_data != nullptr) ZQ_Free(m_data);
    m_data = nullptr;
    m_capacity = 0;
}

void CStream::LoadFromMemory(void* data, int64_t size) {
    ReleaseBlock();
    m_data = static_cast<unsigned char*>(data);
    // A negative size counts as empty, and so does null memory whatever its size.
    m_capacity = data != nullptr ? std::max<int64_t>(size, 0) : 0;
    m_position = 0;
}

void CStream::LoadFromFile(const char* name, int skip) {
    ReleaseBlock();
    // The copy made below is the stream's own, so this stream frees it.
    m_borrowed = false;
    int length = 0;
    char* file = LoadSave::ReadGameFile(name, &length);
    if (file == nullptr) return;
    // Example: a 10-byte file with skip 12 clamps skip to 10, giving size 0, and the stream stays
    // empty.
    skip = std::clamp(skip, 0, length);
    const int size = length - skip;
    if (size > 0) {
        m_data = static_cast<unsigned char*>(ZQ_AllocNoClear(static_cast<size_t>(size)));
        if (m_data != nullptr) {
            std::memcpy(m_data, file + skip, static_cast<size_t>(size));
            m_capacity = size;
        }
    }
    // The file's block is needed only for the copy.
    ZQ_Free(file);
}

// ---------------------------------------------------------------------------
// Reading

int CStream::Read(void* out, int n) {
    if (out == nullptr || n <= 0 || m_data == nullptr) return 0;
    // Example: n 8 with 3 bytes left copies 3, advances by 3 and returns 3.
    const int64_t count = std::min<int64_t>(n, BytesLeft(m_capacity, m_position));
    if (count <= 0) return 0;
    std::memcpy(out, m_data + m_position, static_cast<size_t>(count));
    m_position += count;
    return static_cast<int>(count);
}

bool CStream::ReadFixed(void* out, int size) {
    const int64_t left = BytesLeft(m_capacity, m_position);
    if (left == 0 || m_data == nullptr) return false;
    if (left < size) {
        // A record cut short by the end: its bytes are consumed, none is used.
        m_position = m_capacity;
        return false;
    }
    std::memcpy(out, m_data + m_position, static_cast<size_t>(size));
    m_position += size;
    return true;
}

int CStream::ReadInteger() {
    int32_t value = 0;
    return ReadFixed(&value, 4) ? value : 0;
}

int64_t CStream::ReadInteger64() {
    int64_t value = 0;
    return ReadFixed(&value, 8) ? value : 0;
}

double CStream::ReadReal() {
    double value = 0.0;
    return ReadFixed(&value, 8) ? value : 0.0;
}

bool CStream::ReadBoolean() {
    return ReadInteger() != 0;
}

int CStream::ReadCount(int recordSize) {
    const int claimed = ReadInteger();
    // Example: a claimed 1000 with 12 bytes left and recordSize 4 gives 3; a recordSize below 1
    // counts as 1.
    const int64_t fits = BytesLeft(m_capacity, m_position) / std::max(recordSize, 1);
    return static_cast<int>(std::clamp<int64_t>(claimed, 0, fits));
}

char* CStream::ReadString() {
    if (BytesLeft(m_capacity, m_position) == 0) return static_cast<char*>(ZQ_Alloc(1));
    // The length takes up to 4 bytes, fewer when fewer are left (its high
    // bytes are then 0); whatever it says, only the bytes left can follow.
    int32_t n = 0;
    Read(&n, 4);
    if (n <= 0) return nullptr;
    const int64_t count = std::min<int64_t>(n, BytesLeft(m_capacity, m_position));
    // The extra byte, left zero by ZQ_Alloc, ends the text even when fewer bytes are read.
    char* text = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(count) + 1));
    if (text == nullptr) return nullptr;
    if (count > 0) Read(text, static_cast<int>(count));
    return text;
}

CStream* CStream::ReadStream() {
    const int n = ReadInteger();
    auto* stream = new CStream(0);
    if (n >= 0) stream->CopyFrom(this, n, false);
    // CopyFrom leaves the new stream's position at the copy's end; the reset makes it readable
    // from the start.
    stream->m_position = 0;
    return stream;
}

CStream* CStream::ReadCompressedStream(int64_t limit) {
    const int n = ReadInteger();
    const int64_t count = std::clamp<int64_t>(n, 0, BytesLeft(m_capacity, m_position));
    CStream view(0);
    // The view borrows this stream's bytes so its destructor leaves them alone; it lives only for
    // the inflation below.
    view.m_borrowed = true;
    if (count > 0) {
        view.m_data = m_data + m_position;
        view.m_capacity = count;
    }
    // The record is skipped before inflating, so a failure still leaves this stream at the next
    // record.
    m_position += count;
    dbg_csol->Output("ZDecompressStream %d\n", n);
    auto* out = new CStream(0);
    if (ZDecompressStream(&view, out, limit) != 0) {
        delete out;
        return nullptr;
    }
    dbg_csol->Output("Done ZDecompressStream\n");
    // The inflated stream is exactly the inflated bytes, not the doubled
    // block they were appended to.
    out->m_capacity = out->m_position;
    out->m_position = 0;
    return out;
}

// ---------------------------------------------------------------------------
// Writing

bool CStream::Reserve(int64_t n) {
    // Example: capacity 10, position 8: n 5 needs 13 and doubling to 20 suffices; n 30 needs 38,
    // more than 20, so the block becomes exactly 38.
    const int64_t need = m_position + n;
    if (m_capacity - m_position >= n) return true;
    if (need > kMaxCapacity) return false;
    const int64_t grown = 2 * m_capacity >= need ? std::min(2 * m_capacity, kMaxCapacity) : need;
    unsigned char* block;
    if (m_borrowed || m_data == nullptr) {
        // A borrowed block is someone else's: the stream takes a copy of its own.
        block = static_cast<unsigned char*>(ZQ_Alloc(static_cast<size_t>(grown)));
        if (block == nullptr) return false;
        if (m_data != nullptr && m_capacity > 0) std::memcpy(block, m_data, static_cast<size_t>(m_capacity));
        m_borrowed = false;
    } else {
        // The stream's own block is resized where it lies; ZQ_ReAlloc keeps its bytes.
        block = static_cast<unsigned char*>(ZQ_ReAlloc(m_data, static_cast<size_t>(grown)));
        if (block == nullptr) return false;
    }
    m_data = block;
    m_capacity = grown;
    return true;
}

int CStream::Write(const void* data, int n) {
    if (data == nullptr || n <= 0) return 0;
    // A write at or past the capacity first grows the block to at least position + n.
    if (!Reserve(n)) return 0;
    std::memcpy(m_data + m_position, data, static_cast<size_t>(n));
    m_position += n;
    return n;
}

void CStream::WriteInteger(int value) {
    // Four bytes whatever the width of int.
    const int32_t v = value;
    Write(&v, 4);
}

void CStream::WriteInteger64(int64_t value) {
    Write(&value, 8);
}

void CStream::WriteReal(double value) {
    Write(&value, 8);
}

void CStream::WriteBoolean(bool value) {
    WriteInteger(value ? 1 : 0);
}

void CStream::WriteString(const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Clamped so the length fits the 32-bit record, and the bytes written match the length
    // written.
    const int n = static_cast<int>(std::min<size_t>(length, static_cast<size_t>(kMaxCapacity)));
    WriteInteger(n);
    if (n > 0) Write(text, n);
}

void CStream::WriteCompressedStream(CStream* source) {
    if (source == nullptr) return;
    const int64_t kept = source->m_position;
    // Compression reads from the position, so it is set to 0 to take the whole source and restored
    // afterwards.
    source->m_position = 0;
    CStream packed(0);
    ZCompressStream(source, &packed, Z_DEFAULT_COMPRESSION);
    // The whole grown block is stored, padding included: the reader stops at
    // the end of the zlib stream.
    WriteInteger(static_cast<int>(packed.m_capacity));
    if (packed.m_capacity > 0) Write(packed.m_data, static_cast<int>(packed.m_capacity));
    source->m_position = kept;
}

int CStream::CopyFrom(CStream* source, int64_t count, bool borrow) {
    if (source == nullptr || source == this) return 0;
    // The view starts at the source's position and ends at its capacity at most; with this
    // position at the view's size, a write here appends after the borrowed bytes, first copying
    // them into a block of this stream's own.
    if (count != 0 && borrow) {
        ReleaseBlock();
        m_borrowed = true;
        const int64_t view = std::clamp<int64_t>(count, 0, BytesLeft(source->m_capacity, source->m_position));
        m_data = view > 0 ? source->m_data + source->m_position : nullptr;
        m_capacity = view;
        m_position = view;
        source->m_position += view;
        return static_cast<int>(view);
    }
    m_borrowed = borrow;
    if (count < 0) return 0;
    int copied = 0;
    // The whole source is appended from its start, whatever its position was; afterwards the
    // source sits at its end.
    if (count == 0) {
        source->m_position = 0;
        if (source->m_data != nullptr && source->m_capacity > 0)
            copied = Write(source->m_data, static_cast<int>(source->m_capacity));
        source->m_position = source->m_capacity;
        return copied;
    }
    // Example: count 100 with 40 bytes left in the source appends 40 and moves the source to its
    // end.
    const int64_t n = std::min(count, BytesLeft(source->m_capacity, source->m_position));
    if (source->m_data != nullptr && n > 0)
        copied = Write(source->m_data + source->m_position, static_cast<int>(n));
    // The position moves by the count asked for, but never past the end: a
    // later write must not grow the block to a position a hostile count chose.
    if (source->m_position < source->m_capacity)
        source->m_position = std::min(source->m_position + count, source->m_capacity);
    return copied;
}

// ---------------------------------------------------------------------------
// Text form

char CStream::IntToHex(int v) {
    // Only the low 4 bits of v pick the digit. Example: byte 0xA7 gives 0xA7 >> 4 = 10, 'A', then
    // 0xA7 & 15 = 7, '7'.
    return "0123456789ABCDEF"[v & 15];
}

int CStream::Hex2Int(char c) {
    // The low 4 bits give the digit's value and bit 0x40 marks a letter, which adds 9. Example:
    // 'A' (0x41) is 1 + 9 = 10, 'f' (0x66) is 6 + 9 = 15, '7' (0x37) is 7.
    return (c & 15) + ((c & 0x40) != 0 ? 9 : 0);
}

bool CStream::isHexdigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void CStream::ConvertToString(const char*& text) const {
    // Only bytes before the position are written, and never past the capacity.
    const int64_t count = std::min(m_position, m_capacity);
    if (count <= 0 || m_data == nullptr) {
        text = nullptr;
        return;
    }
    // Two characters a byte; the extra zero-filled byte ends the text. A failed allocation gives
    // null.
    char* out = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(count) * 2 + 1));
    if (out != nullptr) {
        for (int64_t i = 0; i < count; ++i) {
            out[2 * i] = IntToHex(m_data[i] >> 4);
            out[2 * i + 1] = IntToHex(m_data[i]);
        }
    }
    text = out;
}

void CStream::ConvertFromString(const char* text) {
    if (text == nullptr || text[0] == '\0') return;
    // A trailing odd character pairs with the terminator and is not counted.
    int64_t count = 0;
    for (const char* p = text; p[0] != '\0' && p[1] != '\0'; p += 2)
        if (isHexdigit(p[0]) && isHexdigit(p[1])) ++count;
    count = std::min(count, kMaxCapacity);
    // A non-empty text with no valid pair still empties the stream: the block goes before the
    // count is checked.
    ReleaseBlock();
    m_borrowed = false;
    m_position = 0;
    if (count == 0) return;
    m_data = static_cast<unsigned char*>(ZQ_AllocNoClear(static_cast<size_t>(count)));
    if (m_data == nullptr) return;
    m_capacity = count;
    // The first 2 x count characters, pair by pair: a stray pair shortens the
    // stream but is still decoded in its place (the stored form reads so).
    for (int64_t i = 0; i < count; ++i)
        m_data[i] = static_cast<unsigned char>(Hex2Int(text[2 * i]) * 16 + Hex2Int(text[2 * i + 1]));
}

// ---------------------------------------------------------------------------
// zlib

int ZCompressStream(CStream* in, CStream* out, int level) {
    z_stream z{};
    z.zalloc = MyZAlloc;
    z.zfree = MyZFree;
    const int init = deflateInit(&z, level);
    // zlib's init code is returned as it is when init fails.
    if (init != Z_OK) return init;
    const auto* data = static_cast<const unsigned char*>(in->GetMemory());
    const int64_t size = in->GetSize();
    // Compression starts at the input's position; a position past the size takes nothing.
    int64_t position = std::min(in->GetPosition(), size);
    int result = 0;
    unsigned char chunk[kZChunk];
    int flush = Z_NO_FLUSH;
    do {
        const int64_t take = std::min<int64_t>(kZChunk, size - position);
        z.next_in = take > 0 ? const_cast<unsigned char*>(data + position) : nullptr;
        z.avail_in = static_cast<uInt>(take);
        position += take;
        // The chunk holding the input's last byte is passed with Z_FINISH, so the last pass ends
        // the zlib stream; an empty input finishes at once.
        flush = position >= size ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = chunk;
            z.avail_out = kZChunk;
            deflate(&z, flush);
            const int have = kZChunk - static_cast<int>(z.avail_out);
            // Once finishing yields no more output the zlib stream is complete.
            if (have == 0 && flush == Z_FINISH && z.avail_in == 0) break;
            // A short write marks failure and ends both loops.
            if (have > 0 && out->Write(chunk, have) != have) result = -1;
        } while (result == 0 && z.avail_out == 0);
    } while (result == 0 && flush != Z_FINISH);
    // The input's position is left after the last byte handed to zlib.
    in->SetPosition(static_cast<int>(position));
    deflateEnd(&z);
    return result;
}

int ZDecompressStream(CStream* in, CStream* out, int64_t limit) {
    z_stream z{};
    z.zalloc = MyZAlloc;
    z.zfree = MyZFree;
    const int init = inflateInit(&z);
    if (init != Z_OK) return init;
    const auto* data = static_cast<const unsigned char*>(in->GetMemory());
    const int64_t size = in->GetSize();
    int64_t position = std::min(in->GetPosition(), size);
    int64_t produced = 0;
    int result = Z_DATA_ERROR; // input that ends before the stream's end
    unsigned char chunk[kZChunk];
    bool done = false;
    // Input is fed a chunk at a time; running out before the zlib stream ends leaves the data
    // error set above.
    while (!done && position < size && data != nullptr) {
        const int64_t take = std::min<int64_t>(kZChunk, size - position);
        z.next_in = const_cast<unsigned char*>(data + position);
        z.avail_in = static_cast<uInt>(take);
        position += take;
        do {
            z.next_out = chunk;
            z.avail_out = kZChunk;
            const int ret = inflate(&z, Z_NO_FLUSH);
            // Errors fold into two results: out of memory, or bad data.
            if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                result = ret == Z_MEM_ERROR ? Z_MEM_ERROR : Z_DATA_ERROR;
                done = true;
                break;
            }
            const int have = kZChunk - static_cast<int>(z.avail_out);
            produced += have;
            // The produced count is checked before the write, so no more than the limit is ever
            // written; a record inflating past it stops with -1.
            if (produced > limit || (have > 0 && out->Write(chunk, have) != have)) {
                result = -1;
                done = true;
                break;
            }
            if (ret == Z_STREAM_END) {
                result = Z_OK;
                done = true;
                break;
            }
        } while (z.avail_out == 0);
    }
    // The position ends after the last chunk handed in, which can lie past the zlib stream's end
    // inside that chunk.
    in->SetPosition(static_cast<int>(position));
    inflateEnd(&z);
    return result;
}

bool Stream_ReadRecordList(
    CStream* stream, const char* caller, int plainVersion, int64_t inflateLimit,
    const std::function<bool(int32_t count)>& begin,
    const std::function<bool(int32_t index, CStream* entry, int64_t& inflateBudget)>& readEntry) {
    if (stream == nullptr) return false;
    const int version = stream->ReadInteger();
    // Version 800 stores each entry as its own compressed record; plainVersion stores the entries
    // inline in this stream.
    if (version != 800 && version != plainVersion) {
        dbg_csol->Output("%s: stream version %d is neither 800 nor %d\n", caller, version, plainVersion);
        return false;
    }
    // Every entry takes at least one word: its compressed record's length,
    // or its "present" word.
    const int32_t count = stream->ReadCount(4);
    // begin sees the clamped count and may refuse the whole list.
    if (!begin(count)) return false;
    // One budget covers every entry: each inflated entry's size is taken off it, and readEntry may
    // spend more of it on inflations of its own.
    int64_t inflateBudget = inflateLimit;
    for (int32_t i = 0; i < count; ++i) {
        // An inflated entry is owned here and freed at the end of its pass; an inline entry reads
        // straight from the stream.
        std::unique_ptr<CStream> own;
        CStream* entry = stream;
        if (version == 800) {
            own.reset(stream->ReadCompressedStream(inflateBudget));
            if (!own) return false;
            inflateBudget -= own->GetSize();
            entry = own.get();
        }
        // Each entry starts with a present flag; an absent one is skipped without calling
        // readEntry, its index left unused.
        if (!entry->ReadBoolean()) continue;
        if (!readEntry(i, entry, inflateBudget)) return false;
    }
    return true;
}
