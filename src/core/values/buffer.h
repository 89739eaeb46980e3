// Binary buffers: a block of bytes with a read and write position through
// which scripts and the runtime read and write typed little-endian data. Every
// read of untrusted bytes (saved games, buffer files, packets) goes through a
// buffer and its bounds checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/values/rvalue.h"

// What a buffer does when a write or copy passes its end.
enum eBuffer_Format : int32_t {
    eBuffer_Format_Fixed = 0,   // typed writes are refused, raw writes cut
    eBuffer_Format_Grow = 1,    // the storage grows
    eBuffer_Format_Wrap = 2,    // the position wraps to the start
    eBuffer_Format_Fast = 3,    // as fixed
    eBuffer_Format_VBuffer = 4, // as fixed
};

// Data types of typed reads and writes.
enum eBuffer_Type : int32_t {
    eBuffer_U8 = 1,
    eBuffer_S8 = 2,
    eBuffer_U16 = 3,
    eBuffer_S16 = 4,
    eBuffer_U32 = 5,
    eBuffer_S32 = 6,
    eBuffer_F16 = 7,
    eBuffer_F32 = 8,
    eBuffer_F64 = 9,
    eBuffer_Bool = 10,
    eBuffer_String = 11, // zero-terminated
    eBuffer_U64 = 12,
    eBuffer_Text = 13, // written without the zero
};

enum eBuffer_Seek : int32_t {
    eBuffer_Start = 0,
    eBuffer_Relative = 1,
    eBuffer_End = 2,
};

// The buffer. Typed writes and reads first align the position to the
// alignment, counted from the last seek from the start or end (the wrap phase
// carries that count across the wrap point of a wrap buffer). The used size is
// the high-water mark of written bytes; string reads stop at it.
class IBuffer {
public:
    IBuffer();
    // A zero-filled buffer of `size` bytes (negative counts as 0). The
    // alignment is the smallest power of two from 1 to 512 not below the low
    // nine bits of the request (1 when they are 0).
    IBuffer(int size, eBuffer_Format type, int alignment);
    // Over caller memory (the data starts exactly at `memory`).
    IBuffer(void* memory, int size, eBuffer_Format type, int alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Typed write of `value` at the position (converted as the argument
    // getters read it), advancing the position. 0 on success; -1 for an
    // unknown type, f16, or a string without text; -2 when the value does not
    // fit a buffer that can neither grow nor wrap.
    virtual int Write(eBuffer_Type type, RValue* value);
    // Typed read at the position into `out`, advancing. 0 on success; -1 on
    // failure with out the real -3.
    virtual int Read(eBuffer_Type type, RValue* out);
    // The same without the fast path for numbers at an aligned position in
    // range, which must match these in every result; tests hold them together.
    int WriteGeneral(eBuffer_Type type, RValue* value);
    int ReadGeneral(eBuffer_Type type, RValue* out);
    virtual int Seek(eBuffer_Seek base, int offset);
    // Typed read and write at an absolute offset, never aligned; the position
    // does not move. A peek outside the buffer gives the real 0.
    virtual void Peek(int offset, eBuffer_Type type, RValue* out);
    virtual void Poke(int offset, eBuffer_Type type, RValue* value);

    // Range operations: offsets and sizes in bytes, a negative size meaning
    // "to the end". Offsets are clamped into the buffer (taken modulo the
    // size in a wrap buffer) and ranges cut at the end, so none reaches
    // outside; a wrap buffer of size 0 is never touched.
    //
    // Save writes the range's raw bytes as the whole save-area file `name`
    // (atomically); Load reads a file of the save area, else of the bundle,
    // and copies it in as Copy would (false for a missing file or a URL).
    virtual bool Save(const char* name, int offset, int size);
    virtual bool Load(const char* name, int srcOffset, int size, int destOffset);
    // The range as Base64 text (a text beyond the allocation bound of
    // built-ins is refused, out as it was); decoding copies in the decoder's
    // whole block of (length × 3) / 4 + 4 bytes, zeros after the data
    // included.
    virtual void Base64encode(RValue* out, int offset, int size);
    virtual bool Base64decode(const char* text, int destOffset, int size);
    // Lowercase hexadecimal digests of the range, which in a wrap buffer runs
    // around the end as often as its length asks, up to the allocation bound
    // of built-ins (core/base/script_allocation.h): a longer range is refused
    // with the built-in's error, out as it was. MD5 of a buffer of size 0
    // leaves out as it was.
    virtual void MD5(RValue* out, int offset, int size);
    virtual void SHA1(RValue* out, int offset, int size);
    // Reallocates to newSize bytes (kept contents, zeroed rest); a negative
    // size, or one beyond the allocation bound of built-ins
    // (core/base/script_allocation.h), changes nothing, so no growth passes
    // it. Returns the size the buffer then has.
    virtual int Resize(int newSize);
    // Copies a range into dest (which grows when it is a grow buffer or
    // empty, and wraps when it is a wrap buffer); within one buffer the
    // source is read as it was before the copy.
    virtual void Copy(int srcOffset, int size, IBuffer* dest, int destOffset);
    // Copies of the value's bytes at each multiple of the alignment from the
    // offset (every `stride` bytes when stride > 0, cut to the stride), never
    // a partial element; the bytes between them, and a tail too short for an
    // element, zeroed when fillGaps.
    virtual void Fill(int offset, int size, eBuffer_Type type, RValue* value, int stride, bool fillGaps);
    // A surface's pixels (4 × width bytes a row) into the buffer, row r at
    // offset + r × (row + gap), or width × height × 4 bytes from the offset
    // into the surface. Nothing moves for a missing surface, a negative
    // offset or gap, or a span past the end (buffer_surface_hooks.h).
    virtual void GetSurface(int surface, int mode, int offset, int gap);
    virtual void SetSurface(int surface, int offset, int gap);

    // Writes text as a zero-terminated string (a null text as the byte 4).
    int Write(const char* text);
    // Reads a zero-terminated string; a memory-manager copy the caller frees,
    // or null when nothing could be read.
    char* ReadString();
    // Raw bytes at the position; return the number of bytes moved.
    int Write(const void* data, size_t size, size_t count);
    int Read(void* out, size_t size, size_t count);

    static int SizeOf(eBuffer_Type type);
    // Copies a range of memory into a buffer (growing or wrapping either side
    // as told); the end offset in the buffer, or -1 for no source, nothing
    // to copy into (a buffer of size 0 that may not grow, any wrap buffer of
    // size 0) or a size beyond 32 bits. A source inside dest is safe.
    static int CopyMemoryToBuffer(IBuffer* dest, unsigned char* src, int srcLen, int srcOffset, int size,
                                  int destOffset, bool grow, bool wrapDest, bool wrapSrc);
    // The same between two plain blocks, without growth.
    static int CopyMemoryToMemory(unsigned char* dest, int destLen, unsigned char* src, int srcLen,
                                  int srcOffset, int size, int destOffset, bool wrapDest, bool wrapSrc);

    unsigned char* Data() const { return m_pData; }
    int Size() const { return m_Size; }
    int Tell() const { return m_Tell; }
    int UsedSize() const { return m_UsedSize; }
    int Alignment() const { return m_Alignment; }
    eBuffer_Format Type() const { return m_Type; }
    int WrapPhase() const { return m_WrapOffset; }
    // Outside users (the sound system's buffer sounds); the buffer table
    // refuses to delete a buffer while any remain.
    int UseCount() const { return m_UseCount; }
    void AddUse() { ++m_UseCount; }
    void ReleaseUse() {
        if (m_UseCount > 0) --m_UseCount;
    }

protected:
    void AlignPosition();
    void WrapStep(); // the position ran off the end of a wrap buffer
    void NoteUsed(int64_t end);
    // The fill's writes and used-size rises at a position of its walk
    // (modulo the size in a wrap buffer).
    void PutRange(int64_t position, const unsigned char* bytes, int64_t count);
    void NoteRange(int64_t position, int64_t count);
    void FillPeriodic(int64_t start, int64_t end, const unsigned char* element, int64_t n, int64_t period);
    // Feeds a digest the range's bytes, in pieces that end at the end; false,
    // feeding nothing, for a wrap range longer than the allocation bound of
    // built-ins (`builtin` then reports the refusal).
    template <typename Feed>
    bool DigestRange(const char* builtin, int offset, int size, Feed feed) const;

    unsigned char* m_pRawData = nullptr; // the allocated block (or caller memory)
    size_t m_AllocSize = 0;              // size plus alignment
    unsigned char* m_pData = nullptr;    // the first aligned byte
    int m_Size = 0;
    int m_Alignment = 1;
    eBuffer_Format m_Type = eBuffer_Format_Grow;
    int m_Tell = 0;
    int m_UsedSize = 0;
    int m_WrapOffset = 0; // wrap phase, 0 to alignment - 1
    int m_UseCount = 0;   // outside users; the buffer cannot be deleted while above 0
    RValue m_Value;       // scratch for the text helpers; holds nothing between calls
    bool m_OwnsMemory = true;
};

// The ordinary buffer.
class Buffer_Standard final : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// The reduced buffer of type 3: unsigned bytes only, no alignment, growth or
// wrap.
class Buffer_Fast final : public IBuffer {
public:
    Buffer_Fast(int size, int alignment) : IBuffer(size, eBuffer_Format_Fast, alignment) {}
    int Write(eBuffer_Type type, RValue* value) override;
    int Read(eBuffer_Type type, RValue* out) override;
    void Peek(int offset, eBuffer_Type type, RValue* out) override;
    void Poke(int offset, eBuffer_Type type, RValue* value) override;
};
