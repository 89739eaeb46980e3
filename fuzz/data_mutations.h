// The structural mutations that found damaged data files loading as if sound,
// for the data-file fuzz targets: byte-level mutation rarely builds them. A
// target includes this header once (it defines the target's custom mutator).
// Half the time the input gets libFuzzer's own mutation; otherwise one of:
//  - a 32-bit word becomes an offset that points at a record: its own
//    position (a record offset naming its own slot), another word's position,
//    a chunk's header or payload start, the file's last byte, one byte past
//    an aligned place, or past the end;
//  - a zero byte becomes a letter, so a text runs on to its chunk's end;
//  - a word becomes 0xFFFFFFFF (a count of -1, the largest offset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz_mutations {

// A small generator of its own: the mutator's choices follow libFuzzer's seed.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    size_t Below(size_t n) { return n == 0 ? 0 : Next() % n; }
};

inline void PutWord(uint8_t* data, size_t at, uint32_t value) {
    std::memcpy(data + at, &value, 4);
}

// The file offsets of chunk headers and payloads, found by the headers alone.
inline std::vector<uint32_t> ChunkPlaces(const uint8_t* data, size_t size) {
    std::vector<uint32_t> places;
    for (size_t at = 8; at + 8 <= size;) {
        uint32_t length;
        std::memcpy(&length, data + at + 4, 4);
        places.push_back(static_cast<uint32_t>(at));
        places.push_back(static_cast<uint32_t>(at + 8));
        if (length > size - at - 8) break;
        at += 8 + length;
    }
    return places;
}

inline size_t Mutate(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    Random random{seed | 1u};
    if (size < 16 || random.Below(2) == 0) return LLVMFuzzerMutate(data, size, maxSize);
    const size_t word = random.Below((size - 4) / 4 + 1) * 4; // an aligned word
    switch (random.Below(4)) {
        case 0: {
            const std::vector<uint32_t> places = ChunkPlaces(data, size);
            const uint32_t choices[] = {
                static_cast<uint32_t>(word),
                static_cast<uint32_t>(random.Below((size - 4) / 4 + 1) * 4),
                places.empty() ? 8u : places[random.Below(places.size())],
                static_cast<uint32_t>(size - 1),
                static_cast<uint32_t>(random.Below((size - 4) / 4 + 1) * 4 + 1),
                static_cast<uint32_t>(size + random.Below(64)),
            };
            PutWord(data, word, choices[random.Below(sizeof choices / sizeof choices[0])]);
            break;
        }
        case 1: {
            // A zero byte after a random place: the end of some text, most often.
            const size_t from = random.Below(size);
            const void* zero = std::memchr(data + from, 0, size - from);
            if (zero == nullptr) return LLVMFuzzerMutate(data, size, maxSize);
            *static_cast<uint8_t*>(const_cast<void*>(zero)) = static_cast<uint8_t>('A' + random.Below(26));
            break;
        }
        case 2: PutWord(data, word, 0xFFFFFFFFu); break;
        default: return LLVMFuzzerMutate(data, size, maxSize);
    }
    return size;
}

} // namespace fuzz_mutations

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    return fuzz_mutations::Mutate(data, size, maxSize, seed);
}
