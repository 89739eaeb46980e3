// Arbitrary bytes as a memory stream read record by record, each record's kind
// chosen by the byte before it: nothing may be read outside the block, and no
// length in the data may cost more than the bytes that follow it. Since random
// bytes are rarely zlib data, one kind deflates a slice of the input itself,
// damages one byte of the record the input chooses, and inflates it again.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/stream.h"

namespace {

// Well above any honest record here, far below what would slow the run.
constexpr int64_t kLimit = int64_t{1} << 20;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void ReadRecords(CStream& s, int depth);

void ReadOne(CStream& s, unsigned op, int depth) {
    const int64_t left = s.GetSize() - s.GetPosition();
    switch (op % 9) {
        case 0: s.ReadInteger(); break;
        case 1: s.ReadInteger64(); break;
        case 2: s.ReadReal(); break;
        case 3: {
            char* text = s.ReadString();
            if (text != nullptr) Check(static_cast<int64_t>(std::strlen(text)) <= left);
            ZQ_Free(text);
            break;
        }
        case 4: {
            CStream* nested = s.ReadStream();
            Check(nested->GetSize() <= s.GetSize());
            if (depth < 4) ReadRecords(*nested, depth + 1);
            delete nested;
            break;
        }
        case 5: {
            CStream* inflated = s.ReadCompressedStream(kLimit);
            if (inflated != nullptr) {
                Check(inflated->GetSize() <= kLimit);
                if (depth < 4) ReadRecords(*inflated, depth + 1);
            }
            delete inflated;
            break;
        }
        case 6: {
            CStream copy(0);
            const int count = s.ReadInteger();
            copy.CopyFrom(&s, count, (count & 1) != 0);
            Check(copy.GetSize() <= s.GetSize());
            break;
        }
        case 7: {
            // The hex text of the next bytes reads back exactly.
            unsigned char take = 0;
            s.Read(&take, 1);
            CStream slice(0);
            slice.CopyFrom(&s, take, false);
            const char* text = nullptr;
            slice.ConvertToString(text);
            CStream back(0);
            back.ConvertFromString(text);
            Check(back.GetSize() == slice.GetPosition());
            if (back.GetSize() > 0)
                Check(std::memcmp(back.GetMemory(), slice.GetMemory(), static_cast<size_t>(back.GetSize())) ==
                      0);
            ZQ_Free(const_cast<char*>(text));
            break;
        }
        default: {
            // Deflate a slice, damage one byte of the record, inflate it.
            unsigned char take[3] = {};
            s.Read(take, 3);
            CStream slice(0);
            slice.CopyFrom(&s, take[0], false);
            CStream record(0);
            record.WriteCompressedStream(&slice);
            if (take[1] != 0 && record.GetSize() > 0)
                static_cast<unsigned char*>(record.GetMemory())[take[1] % record.GetSize()] ^= take[2];
            record.SetPosition(0);
            CStream* inflated = record.ReadCompressedStream(kLimit);
            if (inflated != nullptr && take[1] == 0) {
                Check(inflated->GetSize() == slice.GetSize());
                if (slice.GetSize() > 0)
                    Check(std::memcmp(inflated->GetMemory(), slice.GetMemory(),
                                      static_cast<size_t>(slice.GetSize())) == 0);
            }
            if (take[1] == 0) Check(inflated != nullptr);
            delete inflated;
            break;
        }
    }
    Check(s.GetPosition() >= 0);
}

void ReadRecords(CStream& s, int depth) {
    for (int records = 0; records < 64 && s.GetPosition() < s.GetSize(); ++records) {
        unsigned char op = 0;
        s.Read(&op, 1);
        ReadOne(s, op, depth);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole;
    CStream s(0);
    s.SetBorrowed(true);
    s.LoadFromMemory(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
    ReadRecords(s, 0);
    return 0;
}
