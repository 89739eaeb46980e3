// Memory streams in tests: an owning pointer for the streams the readers
// hand back, and a stream over a copy of some bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/values/stream.h"

struct StreamDelete {
    void operator()(CStream* s) const { delete s; }
};
using StreamPtr = std::unique_ptr<CStream, StreamDelete>;

// The bytes written to `s`: from 0 to its position. (A stream grown by
// writes is as long as its doubled block, zeros and all.)
inline std::vector<uint8_t> WrittenBytes(const CStream& s) {
    const auto* data = static_cast<const uint8_t*>(s.GetMemory());
    return data != nullptr ? std::vector<uint8_t>(data, data + s.GetPosition()) : std::vector<uint8_t>();
}

// A stream of its own holding a copy of `bytes`, at position 0.
inline StreamPtr StreamOver(const std::vector<uint8_t>& bytes) {
    StreamPtr s(new CStream(0));
    if (!bytes.empty()) s->Write(bytes.data(), static_cast<int>(bytes.size()));
    s->SetPosition(0);
    return s;
}

// 32-bit little-endian words, as the stream's integer records.
inline std::vector<uint8_t> IntegerRecords(std::initializer_list<int32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    if (!bytes.empty()) std::memcpy(bytes.data(), words.begin(), bytes.size());
    return bytes;
}
