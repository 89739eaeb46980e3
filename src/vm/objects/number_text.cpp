// Shortest number text. The digits come from std::to_chars, which gives the
// shortest round-trip digits (nearest the exact value, ties to the even
// digit) in its shortest scientific form and correctly rounded digits with a
// precision; only the layout below is the runtime's own.
//
// The runtime's caller (ToString, a 256-byte buffer, shortest digits) takes
// the quick paths: values below 1 as to_chars's fixed form, which is the
// layout there, everything else laid out in place from its scientific form.
// Digit counts and small buffers take the general path through g__fmt_D2A;
// the tests hold both paths to the same texts.
//
// What must stay true: nothing is written to the caller's buffer unless the
// whole text fits, so a refusal leaves the buffer as it was. A buffer that
// holds the longest text k digits can give (MaxText) is written in place;
// a smaller one gets the text only after it was laid out aside.
#include "vm/objects/number_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kScratch = 64;
// The most significant digits a double's exact decimal value has (the
// largest subnormal and the doubles just below 2^-1021 have 767): a larger
// count asks for the exact value, which these digits already are.
constexpr int kMaxDigits = 767;
constexpr int kMaxPointPosition = 100000;

// Turns to_chars' scientific text "d.ddde+XX" in place into the significant
// digits (trailing zeros dropped) at its start, and gives the decimal-point
// position n (value = 0.d1d2...dk x 10^n). Returns k.
int SplitScientific(char* text, const char* end, int* n) {
    int count = 1;
    const char* p = text + 1;
    if (p < end && *p == '.')
        for (++p; p < end && *p != 'e'; ++p) text[count++] = *p;
    int exponent = 0;
    if (p < end) { // "e", a sign, two or three digits
        const bool negative = p[1] == '-';
        for (p += 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
    }
    while (count > 1 && text[count - 1] == '0') --count;
    *n = exponent + 1;
    return count;
}

// The longest text of k digits: a sign and the digits with twenty zeros
// (k + 21); "0." and five zeros take k + 8, the exponent form at most k + 11.
constexpr size_t MaxText(int k) {
    return static_cast<size_t>(k) + 24;
}

// The shortest text of a finite, non-zero magnitude into a buffer of at
// least kScratch bytes, laid out in place: to_chars writes "d.ddde+XX"
// (its shortest digits never end in a zero) after the sign, and the digits
// are moved into the runtime's layout from there. Returns the end.
char* ShortestInPlace(char* buffer, double magnitude, bool negative) {
    char* start = buffer + (negative ? 1 : 0);
    buffer[0] = '-';
    char* end = std::to_chars(start, buffer + kScratch, magnitude, std::chars_format::scientific).ptr;
    // The exponent: "e", its sign and two or three digits at the end.
    char* e = end - 4;
    if (*e != 'e') --e;
    int exponent = 0;
    for (const char* p = e + 2; p < end; ++p) exponent = exponent * 10 + (*p - '0');
    if (e[1] == '-') exponent = -exponent;
    const int k = e == start + 1 ? 1 : static_cast<int>(e - start) - 1;
    const int n = exponent + 1;
    if (n < -5 || n > k + 20) {
        // Only the exponent's leading zero goes: "e-07" becomes "e-7".
        if (end - e == 4 && e[2] == '0') {
            e[2] = e[3];
            --end;
        }
        *end = '\0';
        return end;
    }
    // Fixed-size copies: the buffer has kScratch bytes, more than the
    // longest layout (sign, 17 digits, 20 zeros) plus the slack they write
    // past it, and a fixed copy is a few moves where a sized one is a call.
    char digits[48];
    digits[0] = start[0];
    std::memcpy(digits + 1, start + 2, 24);
    char* out = start;
    if (n <= 0) {
        out[0] = '0';
        out[1] = '.';
        std::memcpy(out + 2, "00000", 5);
        out += 2 - n;
        std::memcpy(out, digits, 24);
        out += k;
    } else if (n < k) {
        std::memcpy(out, digits, 24);
        out[n] = '.';
        std::memcpy(out + n + 1, digits + n, 24);
        out += k + 1;
    } else {
        std::memcpy(out, digits, 24);
        std::memcpy(out + k, "000000000000000000000000", 24);
        out += n;
    }
    *out = '\0';
    return out;
}

} // namespace

char* g__fmt_D2A(char* buffer, const char* digitsText, const char* digitsEnd, int n, unsigned negative,
                 size_t bufferSize) {
    const int k = static_cast<int>(digitsEnd - digitsText);
    if (k <= 0 || k > kMaxDigits || bufferSize < static_cast<size_t>(k) + 6) return nullptr;
    if (n < -kMaxPointPosition || n > kMaxPointPosition) return nullptr; // no double comes near

    // Written in place when the buffer holds the longest text these digits
    // can give; otherwise aside, and copied only when it fits.
    char scratch[MaxText(kMaxDigits) + 1];
    const bool direct = bufferSize >= MaxText(k) + 1;
    char* text = direct ? buffer : scratch;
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
        out = std::to_chars(out, out + 12, n > 0 ? n - 1 : 1 - n).ptr;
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
    if (!direct) {
        if (length + 1 > bufferSize) return nullptr;
        std::memcpy(buffer, text, length);
    }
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
    if (digits == 0 && bufferSize >= kScratch) {
        // From 10^-6 up to 1 the layout is "0." and the shortest digits, which
        // is to_chars's shortest fixed form exactly (and its quickest path).
        if (magnitude >= 1e-6 && magnitude < 1.0) {
            char* end = std::to_chars(buffer, buffer + kScratch, *value, std::chars_format::fixed).ptr;
            *end = '\0';
            return end;
        }
        return ShortestInPlace(buffer, magnitude, negative);
    }
    // "d.", the digits and "e-308".
    char scientific[kMaxDigits + 16];
    std::to_chars_result converted;
    if (digits == 0) {
        converted = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                  std::chars_format::scientific);
    } else {
        // Rounded to the count asked; past kMaxDigits every double is exact,
        // so no count needs more digits than that.
        const int precision = digits > kMaxDigits ? kMaxDigits : digits;
        converted = std::to_chars(scientific, scientific + sizeof scientific, magnitude,
                                  std::chars_format::scientific, precision - 1);
    }
    if (converted.ec != std::errc()) return nullptr;
    int n = 0;
    const int k = SplitScientific(scientific, converted.ptr, &n);
    return g__fmt_D2A(buffer, scientific, scientific + k, n, negative ? 1u : 0u, bufferSize);
}
