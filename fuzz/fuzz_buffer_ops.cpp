// A byte-driven sequence of buffer operations over two buffers of any type
// and alignment: typed and raw reads and writes, peeks and pokes, seeks,
// resizes, fills, copies between the two and within one, Base64 both ways
// and digests, and wrapping copies between memory blocks checked against a
// byte-wise copy. After every operation the buffers' own bounds must hold.
//
// Lengths come from 16-bit numbers and resizes stay small: a grow buffer
// honestly grows to any size asked, and a wrap buffer's fill or digest
// honestly walks its whole range, so large requests would only measure the
// allocator. Offsets that are only clamped or wrapped also take the 32-bit
// extremes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/base64.h"
#include "core/base/memory_manager.h"
#include "core/values/arguments.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "core/values/ref_string.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int Small() { return static_cast<int16_t>(Byte() | Byte() << 8); }
    // A 16-bit number, or now and then a 32-bit extreme.
    int Offset() {
        const uint8_t pick = Byte();
        if (pick == 0xFF) return INT32_MAX;
        if (pick == 0xFE) return INT32_MIN;
        return static_cast<int16_t>(pick | Byte() << 8);
    }
    std::string Text() {
        std::string text;
        for (int n = Byte() % 24; n > 0 && !Done(); --n) {
            const char c = static_cast<char>(Byte());
            if (c != '\0') text += c;
        }
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void CheckBounds(const IBuffer& b) {
    Check(b.Size() >= 0);
    Check(b.UsedSize() >= 0 && b.UsedSize() <= b.Size());
    Check(b.WrapPhase() >= 0 && b.WrapPhase() < b.Alignment());
    Check(b.Size() == 0 || b.Data() != nullptr);
}

// A value for data type `type`: a string for strings and text, else a number.
RValue ValueFor(eBuffer_Type type, Input& in) {
    RValue v = RValue_Real(0);
    if (type == eBuffer_String || type == eBuffer_Text) {
        v = RValue_Undefined();
        ZQSetString(&v, in.Text().c_str());
    } else {
        v.val = static_cast<double>(in.Offset()) * (in.Byte() & 1 ? 1.0 : 0.25);
    }
    return v;
}

std::string WrapCopyModel(std::string dest, const std::string& src, int srcOffset, int n, int destOffset) {
    const int dl = static_cast<int>(dest.size()), sl = static_cast<int>(src.size());
    int d = ((destOffset % dl) + dl) % dl, s = ((srcOffset % sl) + sl) % sl;
    for (int i = 0; i < n; ++i) {
        dest[static_cast<size_t>(d)] = src[static_cast<size_t>(s)];
        d = (d + 1) % dl;
        s = (s + 1) % sl;
    }
    return dest;
}

void RunOne(IBuffer* buffers[2], Input& in) {
    const uint8_t op = in.Byte();
    IBuffer& b = *buffers[op >> 7];
    IBuffer& other = *buffers[(op >> 7) ^ 1];
    const auto type = static_cast<eBuffer_Type>(in.Byte() % 15);
    RValue out = RValue_Undefined();
    switch (op % 16) {
        case 0: {
            RValue v = ValueFor(type, in);
            b.Write(type, &v);
            FREE_RValue(&v);
            break;
        }
        case 1: b.Read(type, &out); break;
        case 2: {
            RValue v = ValueFor(type, in);
            b.Poke(in.Offset(), type, &v);
            FREE_RValue(&v);
            break;
        }
        case 3: b.Peek(in.Offset(), type, &out); break;
        case 4: b.Seek(static_cast<eBuffer_Seek>(in.Byte() % 4), in.Small()); break;
        case 5: b.Resize(in.Small() % 4097); break;
        case 6: {
            const std::string text = in.Text();
            b.Write(text.data(), 1, text.size());
            break;
        }
        case 7: {
            char bytes[64];
            Check(b.Read(bytes, 1, in.Byte() % 64) <= 64);
            break;
        }
        case 8: {
            RValue v = ValueFor(type, in);
            const int offset = in.Offset(), length = in.Small(), stride = in.Small() % 16;
            b.Fill(offset, length, type, &v, stride, in.Byte() & 1);
            FREE_RValue(&v);
            break;
        }
        case 9: {
            const int from = in.Offset(), length = in.Small(), to = in.Small();
            b.Copy(from, length, (op & 0x40) != 0 ? &b : &other, to);
            break;
        }
        case 10: {
            // Encoding a range and decoding it again gives its bytes.
            const int offset = in.Offset(), length = in.Small() % 512;
            b.Base64encode(&out, offset, length);
            const char* text = out.pRefString != nullptr ? out.pRefString->Get() : "";
            Buffer_Standard decoded(1, eBuffer_Format_Grow, 1);
            Check(decoded.Base64decode(text, 0, -1));
            // The range as the encoder cuts it: clamped offset, cut length.
            int64_t from = 0, n = 0;
            if (b.Size() > 0) {
                from = offset < 0 ? 0 : (offset >= b.Size() ? b.Size() - 1 : offset);
                n = length < 0 ? b.Size() : length;
                if (n > b.Size() - from) n = b.Size() - from;
            }
            Check(std::strlen(text) == Base64_EncodedLength(static_cast<size_t>(n)));
            Check(decoded.Size() >= n);
            Check(n == 0 || std::memcmp(decoded.Data(), b.Data() + from, static_cast<size_t>(n)) == 0);
            break;
        }
        case 11: b.Base64decode(in.Text().c_str(), in.Small(), in.Small()); break;
        case 12: {
            const int offset = in.Offset(), length = in.Small();
            if (op & 0x40) {
                b.SHA1(&out, offset, length);
                Check(out.pRefString != nullptr && std::strlen(out.pRefString->Get()) == 40);
            } else {
                b.MD5(&out, offset, length);
            }
            break;
        }
        case 13: {
            // Wrapping copies between blocks agree with a byte-wise copy.
            std::string src = in.Text(), dest = in.Text();
            if (src.empty() || dest.empty()) break;
            const int from = in.Offset(), n = in.Byte(), to = in.Offset();
            const std::string expected = WrapCopyModel(dest, src, from, n, to);
            IBuffer::CopyMemoryToMemory(reinterpret_cast<unsigned char*>(dest.data()),
                                        static_cast<int>(dest.size()),
                                        reinterpret_cast<unsigned char*>(src.data()),
                                        static_cast<int>(src.size()), from, n, to, true, true);
            Check(dest == expected);
            break;
        }
        case 14: {
            const std::string text = in.Text();
            IBuffer::CopyMemoryToBuffer(&b, reinterpret_cast<unsigned char*>(const_cast<char*>(text.data())),
                                        static_cast<int>(text.size()), in.Offset(), in.Small(), in.Small(),
                                        (op & 0x40) != 0, (op & 0x20) != 0, (op & 0x10) != 0);
            break;
        }
        default: {
            char* text = b.ReadString();
            ZQ_Free(text);
            break;
        }
    }
    FREE_RValue(&out);
    CheckBounds(b);
    CheckBounds(other);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    IBuffer* buffers[2];
    for (IBuffer*& b : buffers) {
        const uint8_t shape = in.Byte();
        const int length = in.Byte() % 64;
        if (shape == 0xFF) {
            auto* memory = static_cast<unsigned char*>(ZQ_Alloc(static_cast<size_t>(length) + 1));
            b = GetIBuffer(AllocateIBuffer(memory, length, true));
        } else {
            // Alignments from the low nine bits, 1024 and beyond included.
            const int alignment = (shape >> 3) * 37;
            b = GetIBuffer(CreateBuffer(length, static_cast<eBuffer_Format>(shape % 5), alignment));
        }
        Check(b != nullptr);
        Check(reinterpret_cast<uintptr_t>(b->Data()) % static_cast<uintptr_t>(b->Alignment()) == 0 ||
              shape == 0xFF);
    }
    for (int ops = 0; ops < 256 && !in.Done(); ++ops) RunOne(buffers, in);
    BufferTable_Reset();
    ZQArgumentScratch_Release();
    return 0;
}
