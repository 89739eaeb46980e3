// The byte order of the processor. Data files, buffers and saved games are
// little-endian; the runtime reads them as the processor holds them.
#pragma once

#include <bit>

inline bool IsBigEndian() {
    return std::endian::native == std::endian::big;
}
