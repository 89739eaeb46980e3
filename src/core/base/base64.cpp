// Base64 in both directions. Three bytes make four characters of six bits
// each, most significant first; the decoder takes characters four at a time
// through a 256-entry table in which every byte outside the alphabet ends
// the text.
#include "core/base/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's six-bit value, or -1 for one that ends the text ("=", zero and
// everything outside the alphabet).
constexpr std::array<int8_t, 256> kValues = [] {
    std::array<int8_t, 256> values{};
    for (int8_t& v : values) v = -1;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return values;
}();

} // namespace

void base64_encode(const char* data, unsigned length, char* out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t o = 0;
    unsigned i = 0;
    for (; length - i >= 3; i += 3) {
        const uint32_t group = uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        out[o++] = kAlphabet[group >> 18];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = kAlphabet[(group >> 6) & 63];
        out[o++] = kAlphabet[group & 63];
    }
    if (length - i == 1) {
        out[o++] = kAlphabet[bytes[i] >> 2];
        out[o++] = kAlphabet[(bytes[i] & 3) << 4];
        out[o++] = '=';
        out[o++] = '=';
    } else if (length - i == 2) {
        const uint32_t group = uint32_t{bytes[i]} << 8 | bytes[i + 1];
        out[o++] = kAlphabet[group >> 10];
        out[o++] = kAlphabet[(group >> 4) & 63];
        out[o++] = kAlphabet[(group << 2) & 63];
        out[o++] = '=';
    }
    out[o] = '\0';
}

size_t base64_decode(const char* text, unsigned long capacity, char* out, bool terminate) {
    if (capacity == 0) return 0;
    const size_t limit = capacity - 1;
    size_t written = 0;
    auto put = [&](uint32_t byte) {
        if (written < limit) out[written++] = static_cast<char>(byte);
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    uint32_t group = 0;
    int count = 0;
    for (; written < limit; ++p) {
        const int value = kValues[*p];
        if (value < 0) break;
        group = group << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            put(group >> 16);
            put(group >> 8 & 0xFF);
            put(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    // An incomplete last group: two characters hold one byte, three two.
    if (count == 2) {
        put(group >> 4);
    } else if (count == 3) {
        put(group >> 10);
        put(group >> 2 & 0xFF);
    }
    if (terminate) out[written] = '\0';
    return written;
}
