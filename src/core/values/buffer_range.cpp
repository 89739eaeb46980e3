// Buffer range operations: copies between memory and buffers, save and load,
// Base64, digests and fill.
//
// What must stay true: every offset and length is worked out in 64 bits and
// placed inside its block before a byte moves, so no caller value can make a
// copy reach outside either block or overflow a size; a grow buffer grows
// only to hold bytes that are written; a wrap buffer of size 0
// has nothing to wrap in and is never touched; a copy that runs around a
// wrap buffer more than once writes only the bytes that survive, so its work
// is bounded by the buffer's size, not by the length asked for (a digest
// must read every byte it is asked for, and a wrapping fill walks every
// element). A source that lies inside the destination's own storage is
// copied aside first: a grow may free it, and pieces that run around the end
// would read bytes already overwritten.
#include "core/values/buffer.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "core/base/base64.h"
#include "core/base/digest.h"
#include "core/base/memory_manager.h"
#include "core/base/script_allocation.h"
#include "core/os/load_save.h"
#include "core/values/buffer_value_bytes.h"
#include "core/values/ref_string.h"

namespace {

int64_t Mod(int64_t a, int64_t m) {
    const int64_t r = a % m;
    return r < 0 ? r + m : r;
}

// Places the source range: with wrapSrc the offset is taken modulo the
// source's length and the length is kept; without it both are cut to the
// source. A negative size means the whole source.
void PlaceSource(int srcLen, int srcOffset, int size, bool wrapSrc, int64_t* offset, int64_t* n) {
    *n = size >= 0 ? size : srcLen;
    if (wrapSrc) {
        *offset = Mod(srcOffset, srcLen);
    } else {
        *offset = std::clamp<int64_t>(srcOffset, 0, srcLen - 1);
        *n = std::min<int64_t>(*n, srcLen - *offset);
    }
}

bool Overlaps(const unsigned char* a, int64_t aLen, const unsigned char* b, int64_t bLen) {
    const auto a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return a != nullptr && b != nullptr && a0 < b0 + static_cast<uintptr_t>(bLen) &&
           b0 < a0 + static_cast<uintptr_t>(aLen);
}

// A memory-manager copy of a source that lies in the destination's storage.
class SourceCopy {
public:
    SourceCopy(const unsigned char*& src, int srcLen) {
        m_copy = static_cast<unsigned char*>(ZQ_AllocNoClear(static_cast<size_t>(srcLen)));
        if (m_copy != nullptr) std::memcpy(m_copy, src, static_cast<size_t>(srcLen));
        src = m_copy;
    }
    ~SourceCopy() { ZQ_Free(m_copy); }
    SourceCopy(const SourceCopy&) = delete;
    SourceCopy& operator=(const SourceCopy&) = delete;

private:
    unsigned char* m_copy = nullptr;
};

// Moves n bytes from src + srcOffset to dest + destOffset, both offsets
// already inside their blocks. When neither side has to wrap this is one
// copy and the result is the end offset; otherwise the bytes go in pieces
// that stop at either block's end, each offset taken modulo its block's
// length after every piece, and the result is the final destination offset.
// `noteUsed(end)` is told the end of each piece written.
template <typename NoteUsed>
int CopyPieces(unsigned char* dest, int64_t destLen, int64_t destOffset, const unsigned char* src,
               int64_t srcLen, int64_t srcOffset, int64_t n, bool wrapDest, bool wrapSrc, NoteUsed noteUsed) {
    const bool destWraps = wrapDest && destOffset + n > destLen;
    const bool srcWraps = wrapSrc && srcOffset + n > srcLen;
    if (!destWraps && !srcWraps) {
        if (n > 0) std::memcpy(dest + destOffset, src + srcOffset, static_cast<size_t>(n));
        noteUsed(destOffset + n);
        return static_cast<int>(destOffset + n);
    }
    if (destWraps && n > destLen) {
        // Only the last destLen bytes survive in the destination.
        const int64_t skip = n - destLen;
        destOffset = (destOffset + skip) % destLen;
        srcOffset = wrapSrc ? (srcOffset + skip) % srcLen : srcOffset + skip;
        n = destLen;
    }
    while (n > 0) {
        int64_t piece = std::min(n, destLen - destOffset);
        if (wrapSrc) piece = std::min(piece, srcLen - srcOffset);
        std::memcpy(dest + destOffset, src + srcOffset, static_cast<size_t>(piece));
        noteUsed(destOffset + piece);
        n -= piece;
        destOffset = (destOffset + piece) % destLen;
        srcOffset = (srcOffset + piece) % srcLen;
    }
    return static_cast<int>(destOffset);
}

} // namespace

int IBuffer::CopyMemoryToBuffer(IBuffer* dest, unsigned char* src, int srcLen, int srcOffset, int size,
                                int destOffset, bool grow, bool wrapDest, bool wrapSrc) {
    if (dest == nullptr || src == nullptr || srcLen <= 0) return -1;
    if (wrapDest && dest->m_Size <= 0) return -1;
    int64_t from = 0, n = 0;
    PlaceSource(srcLen, srcOffset, size, wrapSrc, &from, &n);

    const unsigned char* source = src;
    std::optional<SourceCopy> aside;
    if (Overlaps(source, srcLen, dest->m_pData, dest->m_Size)) {
        aside.emplace(source, srcLen);
        if (source == nullptr) return -1;
    }
    int64_t to = 0;
    if (grow) {
        // A grown buffer holds the whole range, so nothing wraps. It grows
        // only to hold bytes actually copied: an empty copy at a far offset
        // would otherwise make a zero-filled block of that size for nothing.
        to = std::max(destOffset, 0);
        if (n <= 0) return static_cast<int>(to);
        if (to + n > INT32_MAX) return -1;
        if (to + n > dest->m_Size && dest->Resize(static_cast<int>(to + n)) != to + n) return -1;
        wrapDest = false;
    } else {
        if (dest->m_Size <= 0) return -1;
        if (wrapDest) {
            to = Mod(destOffset, dest->m_Size);
        } else {
            to = std::max(destOffset, 0);
            if (to >= dest->m_Size) return -1;
            n = std::min<int64_t>(n, dest->m_Size - to);
        }
    }
    return CopyPieces(dest->m_pData, dest->m_Size, to, source, srcLen, from, n, wrapDest, wrapSrc,
                      [dest](int64_t end) { dest->NoteUsed(end); });
}

int IBuffer::CopyMemoryToMemory(unsigned char* dest, int destLen, unsigned char* src, int srcLen,
                                int srcOffset, int size, int destOffset, bool wrapDest, bool wrapSrc) {
    if (dest == nullptr || src == nullptr || srcLen <= 0 || destLen <= 0) return -1;
    int64_t from = 0, n = 0;
    PlaceSource(srcLen, srcOffset, size, wrapSrc, &from, &n);
    int64_t to = 0;
    if (wrapDest) {
        to = Mod(destOffset, destLen);
    } else {
        to = std::max(destOffset, 0);
        if (to >= destLen) return -1;
        n = std::min<int64_t>(n, destLen - to);
    }
    const unsigned char* source = src;
    std::optional<SourceCopy> aside;
    if (Overlaps(source, srcLen, dest, destLen)) {
        aside.emplace(source, srcLen);
        if (source == nullptr) return -1;
    }
    return CopyPieces(dest, destLen, to, source, srcLen, from, n, wrapDest, wrapSrc, [](int64_t) {});
}

void IBuffer::Copy(int srcOffset, int size, IBuffer* dest, int destOffset) {
    if (dest == nullptr) return;
    CopyMemoryToBuffer(dest, m_pData, m_Size, srcOffset, size, destOffset,
                       dest->m_Type == eBuffer_Format_Grow || dest->m_Size == 0,
                       dest->m_Type == eBuffer_Format_Wrap, m_Type == eBuffer_Format_Wrap);
}

// A buffer file is the range's raw bytes, with no header; the range covers
// the buffer's size, not only its used size. The file service writes it
// atomically (a temporary file renamed over the old one).
bool IBuffer::Save(const char* name, int offset, int size) {
    if (name == nullptr) return false;
    int64_t from = 0, n = 0;
    if (m_Size > 0) PlaceSource(m_Size, offset, size, false, &from, &n);
    return LoadSave::WriteFile(name, n > 0 ? m_pData + from : nullptr, static_cast<int>(n));
}

bool IBuffer::Load(const char* name, int srcOffset, int size, int destOffset) {
    if (name == nullptr || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0)
        return false;
    int length = 0;
    char* file = LoadSave::ReadGameFile(name, &length);
    if (file == nullptr) return false;
    // An empty file copies nothing and still loads.
    CopyMemoryToBuffer(this, reinterpret_cast<unsigned char*>(file), length, srcOffset, size, destOffset,
                       m_Type == eBuffer_Format_Grow || m_Size == 0, m_Type == eBuffer_Format_Wrap, false);
    ZQ_Free(file);
    return true;
}

void IBuffer::Base64encode(RValue* out, int offset, int size) {
    int64_t from = 0, n = 0;
    if (m_Size > 0) PlaceSource(m_Size, offset, size, false, &from, &n);
    const size_t length = Base64_EncodedLength(static_cast<size_t>(n));
    if (!ScriptAllocation_Fits(static_cast<int64_t>(length), 1))
        return ScriptAllocation_Refuse("buffer_base64_encode", "a text length", static_cast<int64_t>(length),
                                       1);
    char* text = static_cast<char*>(ZQ_AllocNoClear(length + 1));
    FREE_RValue(out);
    if (text == nullptr) {
        ZQSetString(out, "");
        return;
    }
    base64_encode(reinterpret_cast<const char*>(m_pData + from), static_cast<unsigned>(n), text);
    ZQSetStringBytes(out, text, length);
    ZQ_Free(text);
}

// The decoded bytes land in a zeroed block of (length × 3) / 4 + 4 bytes,
// and the whole block, zeros after the data included, is copied in: scripts
// see a 4-character text decoding 3 bytes into a new grow buffer make a
// 7-byte buffer. The decoder itself never writes past its block.
bool IBuffer::Base64decode(const char* text, int destOffset, int size) {
    if (text == nullptr) return false;
    const int64_t blockLength = static_cast<int64_t>(std::strlen(text)) * 3 / 4 + 4;
    if (blockLength > INT32_MAX) return false;
    auto* block = static_cast<unsigned char*>(ZQ_Alloc(static_cast<size_t>(blockLength)));
    if (block == nullptr) return false;
    base64_decode(text, static_cast<unsigned long>(blockLength), reinterpret_cast<char*>(block), false);
    CopyMemoryToBuffer(this, block, static_cast<int>(blockLength), 0, size, destOffset,
                       m_Type == eBuffer_Format_Grow || m_Size == 0, m_Type == eBuffer_Format_Wrap, false);
    ZQ_Free(block);
    return true;
}

// Digests: in a wrap buffer the range starts at the offset modulo the size
// and runs around the end as often as its length asks; elsewhere it is cut
// at the end. The bytes go to the digest in pieces that end at the end. A
// wrap range may pass the buffer's size many times over, so its length is
// bounded as a built-in's allocation: 2^31 bytes of an 8-byte buffer would
// otherwise take minutes in one call.
template <typename Feed>
bool IBuffer::DigestRange(const char* builtin, int offset, int size, Feed feed) const {
    if (m_Size <= 0) return true;
    int64_t n = size >= 0 ? size : m_Size;
    if (m_Type == eBuffer_Format_Wrap && !ScriptAllocation_Fits(n, 1)) {
        ScriptAllocation_Refuse(builtin, "a range", n, 1);
        return false;
    }
    if (m_Type == eBuffer_Format_Wrap) {
        for (int64_t from = Mod(offset, m_Size); n > 0; from = 0) {
            const int64_t piece = std::min<int64_t>(n, m_Size - from);
            feed(m_pData + from, static_cast<unsigned int>(piece));
            n -= piece;
        }
    } else {
        int64_t from = 0;
        PlaceSource(m_Size, offset, size, false, &from, &n);
        feed(m_pData + from, static_cast<unsigned int>(n));
    }
    return true;
}

void IBuffer::MD5(RValue* out, int offset, int size) {
    if (m_Size == 0) return; // the result stays as it was
    MD5_CTX context;
    MD5Init(&context);
    if (!DigestRange("buffer_md5", offset, size,
                     [&](const unsigned char* bytes, unsigned int n) { MD5Update(&context, bytes, n); }))
        return;
    MD5Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    FREE_RValue(out);
    ZQSetString(out, text);
}

void IBuffer::SHA1(RValue* out, int offset, int size) {
    SHA1Context context;
    SHA1Reset(&context);
    if (!DigestRange("buffer_sha1", offset, size,
                     [&](const unsigned char* bytes, unsigned int n) { SHA1Input(&context, bytes, n); }))
        return;
    SHA1Result(&context);
    char text[41];
    SHA1_DigestText(&context, text);
    FREE_RValue(out);
    ZQSetString(out, text);
}

// Fill lays copies of one element over a range. Elements start at the
// offset when it is aligned (or when a stride is given), then at each
// multiple of the alignment after the previous element (or every stride
// bytes); the bytes between elements, and a tail too short for a whole
// element, form gaps, zeroed when asked. An element is never cut. The walk
// is in positions from the offset, unbounded by the size in a wrap buffer
// (where each byte lands at its position modulo the size), and every step
// moves at least one element's length or ends the walk.
void IBuffer::Fill(int offset, int size, eBuffer_Type type, RValue* value, int stride, bool fillGaps) {
    if (m_Size <= 0 || type < eBuffer_U8 || type > eBuffer_Text) return;
    BufferValueBytes element;
    if (!Buffer_ValueBytes(type, value, true, &element)) return;
    const int64_t length = static_cast<int64_t>(element.size);
    const bool wrap = m_Type == eBuffer_Format_Wrap;
    int64_t total = size >= 0 ? size : m_Size;
    int64_t start = offset;
    if (wrap) {
        start = Mod(offset, m_Size);
    } else {
        if (offset < 0 || offset >= m_Size) return;
        total = std::min<int64_t>(total, m_Size - offset);
    }
    const int64_t end = start + total;
    const int64_t n = stride > 0 ? std::min<int64_t>(length, stride) : length;
    const int64_t alignment = m_Alignment;

    bool write = n <= total && (stride > 0 || start % alignment == 0);
    for (;;) {
        int64_t p = start;
        if (write) {
            if (fillGaps && !wrap && n > 0) {
                // From the first element on the layout repeats every
                // period: lay one down and copy it over the rest.
                const int64_t period = stride > 0 ? stride : (n + alignment - 1) / alignment * alignment;
                FillPeriodic(start, end, element.bytes, n, period);
                return;
            }
            PutRange(start, element.bytes, n);
            p = start + n;
            if (p >= end) break;
        }
        int64_t next = stride > 0 ? start + stride : (p + alignment - 1) / alignment * alignment;
        if (length == 0 || next + n > end) next = end;
        if (fillGaps) PutRange(p, nullptr, next - p);
        NoteRange(p, next - p);
        if (next >= end) break;
        start = next;
        write = true;
    }
}

// Elements of n bytes at start, start + period, ... while a whole one fits
// before end, zeros everywhere else up to end (inside the buffer, not
// wrapping). One period is written, then copied over the range in doubling
// steps, so a fill costs about what a memset of the range costs.
void IBuffer::FillPeriodic(int64_t start, int64_t end, const unsigned char* element, int64_t n,
                           int64_t period) {
    const int64_t count = (end - start - n) / period + 1; // whole elements
    const int64_t repeated = std::min(end, start + count * period) - start;
    unsigned char* base = m_pData + start;
    const int64_t first = std::min(period, repeated);
    std::memcpy(base, element, static_cast<size_t>(n));
    std::memset(base + n, 0, static_cast<size_t>(first - n));
    for (int64_t done = first; done < repeated;) {
        const int64_t piece = std::min(done, repeated - done);
        std::memcpy(base + done, base, static_cast<size_t>(piece));
        done += piece;
    }
    std::memset(base + repeated, 0, static_cast<size_t>(end - start - repeated));
    NoteUsed(end);
}

// Writes count bytes (zeros for null bytes) at a position of the walk: in a
// wrap buffer modulo the size, in pieces that stop at the end, and no more
// than one size's worth (the rest would be overwritten).
void IBuffer::PutRange(int64_t position, const unsigned char* bytes, int64_t count) {
    if (count <= 0) return;
    if (m_Type != eBuffer_Format_Wrap) {
        if (bytes != nullptr)
            std::memcpy(m_pData + position, bytes, static_cast<size_t>(count));
        else
            std::memset(m_pData + position, 0, static_cast<size_t>(count));
        NoteUsed(position + count);
        return;
    }
    int64_t skip = count > m_Size ? count - m_Size : 0;
    int64_t at = Mod(position + skip, m_Size);
    for (int64_t done = skip; done < count;) {
        const int64_t piece = std::min(count - done, m_Size - at);
        if (bytes != nullptr)
            std::memcpy(m_pData + at, bytes + done, static_cast<size_t>(piece));
        else
            std::memset(m_pData + at, 0, static_cast<size_t>(piece));
        NoteUsed(at + piece);
        done += piece;
        at = (at + piece) % m_Size;
    }
}

// The used size rises to cover a gap whether or not it is zeroed.
void IBuffer::NoteRange(int64_t position, int64_t count) {
    if (count <= 0) return;
    if (m_Type != eBuffer_Format_Wrap) {
        NoteUsed(position + count);
        return;
    }
    const int64_t at = Mod(position, m_Size);
    NoteUsed(at + count >= m_Size ? m_Size : at + count);
}
