// The two sides of a saved-game record: a writer and a reader with the same
// member names, so that each record is described once, by a `Visit` template
// that both sides run, and writing and reading cannot drift apart.
//
// Values go through the buffer's typed writes and reads (little-endian, no
// padding in a buffer of alignment 1). The reader is sticky: the first read
// that fails leaves `ok` false and every later read a no-op giving zero, so a
// caller reads a whole record and checks once.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/values/buffer.h"
#include "core/values/rvalue.h"

class SaveRecordWriter {
public:
    explicit SaveRecordWriter(IBuffer* buffer) : m_buffer(buffer) {}
    static constexpr bool kReading = false;
    bool ok = true;

    void S32(int32_t& v) { Put(eBuffer_S32, v); }
    void U32(uint32_t& v) { Put(eBuffer_U32, v); }
    void S16(int16_t& v) { Put(eBuffer_S16, v); }
    void F32(float& v) { Put(eBuffer_F32, v); }
    void F64(double& v) { Put(eBuffer_F64, v); }
    void Bool(bool& b) { Put(eBuffer_S32, b ? 1 : 0); }
    // An unsigned field stored as s32, and a signed one stored as u32: the
    // 32 bits are the same either way (likewise the 16 bits of S16Bits).
    void S32Bits(uint32_t& v) { Put(eBuffer_S32, static_cast<int32_t>(v)); }
    void U32Bits(int32_t& v) { Put(eBuffer_U32, static_cast<uint32_t>(v)); }
    void S16Bits(uint16_t& v) { Put(eBuffer_S16, v); }
    // A float kept as a whole number, truncated toward zero.
    void Whole(float& f) { Put(eBuffer_S32, RealToInt32(f)); }
    // A memory-manager text; null writes the buffer's null form (byte 4).
    void Text(char*& text) { m_buffer->Write(static_cast<const char*>(text)); }

    IBuffer* Buffer() const { return m_buffer; }

private:
    void Put(eBuffer_Type type, double value) {
        RValue v = RValue_Real(value);
        if (m_buffer->Write(type, &v) != 0) ok = false;
    }
    IBuffer* m_buffer;
};

class SaveRecordReader {
public:
    explicit SaveRecordReader(IBuffer* buffer) : m_buffer(buffer) {}
    static constexpr bool kReading = true;
    bool ok = true;

    void S32(int32_t& v) { v = RealToInt32Wrapped(Get(eBuffer_S32)); }
    void U32(uint32_t& v) { v = RealToUint32Wrapped(Get(eBuffer_U32)); }
    void S16(int16_t& v) { v = static_cast<int16_t>(RealToInt32Wrapped(Get(eBuffer_S16))); }
    void F32(float& v) { v = static_cast<float>(Get(eBuffer_F32)); }
    void F64(double& v) { v = Get(eBuffer_F64); }
    void Bool(bool& b) { b = RealToInt32Wrapped(Get(eBuffer_S32)) != 0; }
    void S32Bits(uint32_t& v) { v = static_cast<uint32_t>(RealToInt32Wrapped(Get(eBuffer_S32))); }
    void U32Bits(int32_t& v) { v = static_cast<int32_t>(RealToUint32Wrapped(Get(eBuffer_U32))); }
    void S16Bits(uint16_t& v) { v = static_cast<uint16_t>(RealToInt32Wrapped(Get(eBuffer_S16))); }
    void Whole(float& f) { f = static_cast<float>(RealToInt32Wrapped(Get(eBuffer_S32))); }
    // Replaces the text with a new memory-manager copy of the string read;
    // the null form (the byte 4 alone) reads back as null, as it was written.
    void Text(char*& text) {
        ZQ_Free(text);
        text = nullptr;
        if (!ok) return;
        text = m_buffer->ReadString();
        if (text == nullptr) {
            ok = false;
        } else if (text[0] == '\x04' && text[1] == '\0') {
            ZQ_Free(text);
            text = nullptr;
        }
    }

    int32_t S32() {
        int32_t v = 0;
        S32(v);
        return v;
    }
    // Bytes between the position and the end: what any count read must fit.
    int64_t Remaining() const {
        const int64_t left = static_cast<int64_t>(m_buffer->Size()) - m_buffer->Tell();
        return left > 0 ? left : 0;
    }
    // A count of records of at least `minBytes` bytes each; a negative count
    // or one the bytes left cannot hold fails the reader.
    int32_t Count(int64_t minBytes) {
        const int32_t n = S32();
        if (!ok) return 0;
        if (n < 0 || static_cast<int64_t>(n) * minBytes > Remaining()) {
            ok = false;
            return 0;
        }
        return n;
    }
    void Fail() { ok = false; }
    IBuffer* Buffer() const { return m_buffer; }

private:
    double Get(eBuffer_Type type) {
        if (!ok) return 0.0;
        RValue v = RValue_Real(0.0);
        if (m_buffer->Read(type, &v) != 0) {
            ok = false;
            return 0.0;
        }
        return REAL_RValue(&v);
    }
    IBuffer* m_buffer;
};

// Defines Record::Serialise and Record::DeSerialise from the
// `Visit(v, Record&)` in scope where it is used: the record is written
// whole, and read into a copy that replaces it only when every field was
// read, so a damaged record changes nothing.
#define SAVE_RECORD_BY_VISIT(Record)                                                                         \
    void Record::Serialise(IBuffer* buffer) {                                                                \
        SaveRecordWriter out(buffer);                                                                        \
        Visit(out, *this);                                                                                   \
    }                                                                                                        \
    bool Record::DeSerialise(IBuffer* buffer) {                                                              \
        SaveRecordReader in(buffer);                                                                         \
        Record read = *this;                                                                                 \
        Visit(in, read);                                                                                     \
        if (in.ok) *this = read;                                                                             \
        return in.ok;                                                                                        \
    }
