// Damaging a zip archive on disk for the tests of refused bundles.
#pragma once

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
