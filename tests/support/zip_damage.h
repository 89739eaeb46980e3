// Damaging a zip archive on disk for the tests of refused archives.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

// Flips the CRC of every entry, in its local header and in the central
// directory alike, so that only the entry's bytes disagree with it.
inline void DamageZipCrcs(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x03\x04") == 0)
            bytes[at + 14] = static_cast<char>(bytes[at + 14] ^ 0x5A);
        if (bytes.compare(at, 4, "PK\x01\x02") == 0)
            bytes[at + 16] = static_cast<char>(bytes[at + 16] ^ 0x5A);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Declares every entry `size` bytes long once expanded (under 4 GiB), in its
// local header and in the central directory alike: a small archive that
// claims to expand to gigabytes, with nothing large on disk.
inline void ForgeZipSizes(const std::string& path, uint32_t size) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const auto put = [&bytes, size](size_t at) {
        for (size_t k = 0; k < 4; ++k) bytes[at + k] = static_cast<char>((size >> (8 * k)) & 0xFF);
    };
    for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x03\x04") == 0) put(at + 22);
        if (bytes.compare(at, 4, "PK\x01\x02") == 0) put(at + 24);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
