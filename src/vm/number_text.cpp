// Shortest number text. The digits come from std::to_chars, which gives the
// shortest round-trip digits (nearest the exact value, ties to the even
// digit) in its shortest scientific form and correctly rounded digits with a
// precision; only the layout below is the runtime's own.
//
// What must stay true: nothing is written to the caller's buffer unless the
// whole text fits, so a refusal leaves the buffer as it was. The longest text
// a double can give is well under kScratch bytes: 17 digits with 20 zeros and
// a sign in plain form, or "-d.dddddddddddddddde-308".
#include "vm/number_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kScratch = 64;

// Splits to_chars' scientific text "d.ddde+XX" into the significant digits
// (copied to `digits`, trailing zeros dropped) and the decimal-point position
// n (value = 0.d1d2...dk x 10^n). Returns k.
int SplitScientific(const char* text, const char* end, char* digits, int* n) {
    int count = 0;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    while (count > 1 && digits[count - 1] == '0') --count;
    *n = exponent + 1;
    return count;
}

} // namespace

char* g__fmt_D2A(char* buffer, const char* digitsText, const char* digitsEnd, int n, unsigned negative,
                 size_t bufferSize) {
    const int k = static_cast<int>(digitsEnd - digitsText);
    if (k <= 0 || k > static_cast<int>(kScratch) || bufferSize < static_cast<size_t>(k) + 6) return nullptr;
    char text[kScratch + 400];
    char* out = text;
    if (negative != 0) *out++ = '-';
    if (n < -5 || n > k + 20) {
        *out++ = digitsText[0];
        if (k > 1) {
            *out++ = '.';
            std::memcpy(out, digitsText + 1, static_cast<size_t>(k - 1));
            out += k - 1;
        }
        *out++ = 'e';
        *out++ = n > 0 ? '+' : '-';
        out = std::to_chars(out, text + sizeof text, n > 0 ? n - 1 : 1 - n).ptr;
    } else if (n <= 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<size_t>(-n));
        out += -n;
        std::memcpy(out, digitsText, static_cast<size_t>(k));
        out += k;
    } else if (n < k) {
        std::memcpy(out, digitsText, static_cast<size_t>(n));
        out += n;
        *out++ = '.';
        std::memcpy(out, digitsText + n, static_cast<size_t>(k - n));
        out += k - n;
    } else {
        std::memcpy(out, digitsText, static_cast<size_t>(k));
        out += k;
        std::memset(out, '0', static_cast<size_t>(n - k));
        out += n - k;
    }
    const size_t length = static_cast<size_t>(out - text);
    if (length + 1 > bufferSize) return nullptr;
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer + length;
}

char* g_dfmt(char* buffer, double* value, int digits, unsigned long bufferSize) {
    if (digits < 0) digits = 0;
    if (bufferSize < static_cast<unsigned long>(digits) + 10) return nullptr;
    const uint64_t bits = std::bit_cast<uint64_t>(*value);
    const bool negative = (bits >> 63) != 0;
    const uint64_t exponentBits = (bits >> 52) & 0x7FF;
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);

    const char* special = nullptr;
    if (exponentBits == 0x7FF)
        special = fraction != 0 ? "NaN" : negative ? "-Infinity" : "Infinity";
    else if (exponentBits == 0 && fraction == 0)
        special = negative ? "-0" : "0";
    if (special != nullptr) {
        // At least 10 bytes are there: every special text fits.
        const size_t length = std::strlen(special);
        std::memcpy(buffer, special, length + 1);
        return buffer + length;
    }

    // Digits of the magnitude; the sign goes to the layout.
    const double magnitude = negative ? -*value : *value;
    char scientific[kScratch];
    std::to_chars_result converted;
    if (digits == 0) {
        converted = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                  std::chars_format::scientific);
    } else {
        // Beyond 17 significant digits a double has no more to say, but the
        // exact expansion could be asked for; cap it at what the scratch holds.
        const int precision = digits > 40 ? 40 : digits;
        converted = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                  std::chars_format::scientific, precision - 1);
    }
    if (converted.ec != std::errc()) return nullptr;
    char significant[kScratch];
    int n = 0;
    const int k = SplitScientific(scientific, converted.ptr, significant, &n);
    return g__fmt_D2A(buffer, significant, significant + k, n, negative ? 1u : 0u, bufferSize);
}
