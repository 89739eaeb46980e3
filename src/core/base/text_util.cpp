// Small text helpers.
#include "core/base/text_util.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/base/utf8.h"
#include "core/settings/header_globals.h"

// Digits are produced least significant first into a local array, then copied out in reverse after
// any minus sign. The buffer must hold up to 34 bytes: a sign, 32 binary digits and the
// terminator. A base outside 2 to 36 gives an empty string; -255 in base 16 gives "-ff".
char* zqitoa(int value, char* buffer, int base) {
    char* out = buffer;
    if (base < 2 || base > 36) {
        *out = '\0';
        return buffer;
    }
    // Work on the magnitude as unsigned so that INT_MIN has one.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char digits[33];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdefghijklmnopqrstuvwxyz"[magnitude % static_cast<uint32_t>(base)];
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude != 0);
    if (value < 0) *out++ = '-';
    while (count > 0) *out++ = digits[--count];
    *out = '\0';
    return buffer;
}

// A null text is returned as is; each byte goes through unsigned char, so bytes above 127 are
// valid input to tolower.
char* strlwr(char* text) {
    for (char* p = text; p != nullptr && *p != '\0'; ++p)
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return text;
}

char* strupr(char* text) {
    for (char* p = text; p != nullptr && *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return text;
}

// Leading whitespace and one sign are skipped, then digits are read until the first non-digit. The
// magnitude is capped at 2^31 so it cannot overflow, and the result is clamped: "3000000000" gives
// INT32_MAX, "-3000000000" gives INT32_MIN, and text with no digits gives 0.
int TextToInt(const char* text) {
    if (text == nullptr) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) magnitude = int64_t{INT32_MAX} + 1;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int>(value);
}

// Rewrites the text in place: each "#" becomes a newline, and "\#" becomes a literal "#". The
// return value sums utf8_code_units over the characters written. When g_isNimbar is set, the text
// is left unchanged.
int String_Replace_Hash(char* text) {
    if (text == nullptr) return 0;
    if (g_isNimbar) return utf8_strlen(text);
    const char* in = text;
    char* out = text;
    char* lastWritten = nullptr; // start of the character written last
    uint32_t previous = 0;       // the source character before the current one
    int count = 0;
    while (*in != '\0') {
        const char* start = in;
        uint32_t code = utf8_extract_code(&in);
        auto consumed = static_cast<size_t>(in - start);
        // No count is added here, because the backslash counted earlier now stands for the "#";
        // "a\#b" becomes "a#b".
        if (code == '#' && previous == '\\' && lastWritten != nullptr) {
            // "\#": the backslash already written becomes the "#".
            *lastWritten = '#';
            out = lastWritten + 1;
        } else {
            lastWritten = out;
            if (code == '#') {
                *out++ = '\n';
            } else if (static_cast<size_t>(utf8_code_size(code)) <= consumed) {
                utf8_add_code(&out, code);
            } else {
                // A sequence cut short by the terminator would grow when
                // re-encoded; its bytes are kept so the text never outgrows
                // its buffer.
                std::memmove(out, start, consumed);
                out += consumed;
            }
            count += utf8_code_units(code);
        }
        previous = code;
    }
    *out = '\0';
    return count;
}

// Each input byte grows to at most three output bytes, hence length * 3 + 1. Letters, digits and
// "-._~" are kept; every other byte becomes %XX with uppercase hex, so a space gives "%20". A null
// input encodes as empty.
char* urlEncode(const char* text) {
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    char* out = static_cast<char*>(ZQ_AllocNoClear(length * 3 + 1));
    if (out == nullptr) return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    char* o = out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        const unsigned char c = *p;
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (kept) {
            *o++ = static_cast<char>(c);
        } else {
            *o++ = '%';
            *o++ = kHex[c >> 4];
            *o++ = kHex[c & 15];
        }
    }
    *o = '\0';
    return out;
}

// Works in place: each double quote becomes a space, so the length never changes.
char* RemoveQuotes(char* text) {
    if (text == nullptr) return nullptr;
    for (char* p = text; *p != '\0'; ++p)
        if (*p == '"') *p = ' ';
    return text;
}
