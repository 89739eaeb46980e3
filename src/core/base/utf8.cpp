// UTF-8 decoding and encoding by lead-byte class: below 0x80 one byte; with
// bit 0x20 clear (0x80-0x9F, 0xC0-0xDF) two bytes; otherwise three bytes,
// except a well-formed four-byte sequence, which is one character of four
// bytes counted as two (its surrogate pair). Any other sequence with a lead
// of 0xF0 and up is still read as three bytes. Every step stops at a zero byte.
#include "core/base/utf8.h"

namespace {

inline unsigned Byte(const char* p) {
    return static_cast<unsigned char>(*p);
}

// Bytes the character at p announces: 1, 2 or 3.
inline int Announced(unsigned lead) {
    if (lead < 0x80) return 1;
    return (lead & 0x20) == 0 ? 2 : 3;
}

// A well-formed four-byte sequence at p: its code (0x10000-0x10FFFF), else 0.
// A byte is read only after the one before it was a continuation byte, so
// the terminator is never passed.
uint32_t FourByteCode(const char* p) {
    unsigned lead = Byte(p);
    if (lead < 0xF0 || lead > 0xF4) return 0;
    uint32_t code = lead & 0x07;
    for (int i = 1; i < 4; ++i) {
        unsigned next = Byte(p + i);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    return code >= 0x10000 && code <= 0x10FFFF ? code : 0;
}

// Decodes the character at p; `length` receives the bytes consumed, which is
// fewer than announced when a zero byte cuts the sequence short.
uint32_t Decode(const char* p, int& length) {
    unsigned lead = Byte(p);
    int announced = Announced(lead);
    if (announced == 1) {
        length = 1;
        return lead;
    }
    unsigned second = Byte(p + 1);
    if (announced == 2) {
        length = second == 0 ? 1 : 2;
        return (lead & 0x1F) << 6 | (second & 0x3F);
    }
    if (uint32_t code = FourByteCode(p)) {
        length = 4;
        return code;
    }
    unsigned third = second == 0 ? 0 : Byte(p + 2);
    length = second == 0 ? 1 : (third == 0 ? 2 : 3);
    return ((lead & 0x0F) << 12 | (second & 0x3F) << 6 | (third & 0x3F)) & 0xFFFF;
}

// The 16-bit code of a decoded character: a code above 0xFFFF gives its
// first surrogate.
inline uint16_t Unit(uint32_t code) {
    return code > 0xFFFF ? utf8_high_surrogate(code) : static_cast<uint16_t>(code);
}

inline const char* Step(const char* p) {
    int length;
    Decode(p, length);
    return p + length;
}

inline uint32_t FoldAscii(uint32_t code) {
    return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

} // namespace

uint16_t utf8_extract_char(const char** cursor) {
    return Unit(utf8_extract_code(cursor));
}

uint32_t utf8_extract_code(const char** cursor) {
    int length;
    uint32_t code = Decode(*cursor, length);
    *cursor += length;
    return code;
}

uint16_t utf8_extract_char(char** cursor) {
    const char* p = *cursor;
    uint16_t code = utf8_extract_char(&p);
    *cursor += p - *cursor;
    return code;
}

uint16_t utf8_get_char(const char* text) {
    int length;
    return Unit(Decode(text, length));
}

void utf8_add_char(char** cursor, uint16_t code) {
    auto* p = reinterpret_cast<unsigned char*>(*cursor);
    if (code < 0x80) {
        *p++ = static_cast<unsigned char>(code);
    } else if (code < 0x800) {
        *p++ = static_cast<unsigned char>(0xC0 | (code >> 6 & 0x1F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    } else {
        *p++ = static_cast<unsigned char>(0xE0 | (code >> 12 & 0x0F));
        *p++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
        *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

int utf8_char_size(uint16_t code) {
    return code <= 0x7F ? 1 : (code <= 0x7FF ? 2 : 3);
}

void utf8_add_code(char** cursor, uint32_t code) {
    if (code < 0x10000 || code > 0x10FFFF) {
        utf8_add_char(cursor, static_cast<uint16_t>(code));
        return;
    }
    auto* p = reinterpret_cast<unsigned char*>(*cursor);
    *p++ = static_cast<unsigned char>(0xF0 | code >> 18);
    *p++ = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
    *p++ = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
    *p++ = static_cast<unsigned char>(0x80 | (code & 0x3F));
    *cursor = reinterpret_cast<char*>(p);
}

int utf8_code_size(uint32_t code) {
    return code >= 0x10000 && code <= 0x10FFFF ? 4 : utf8_char_size(static_cast<uint16_t>(code));
}

int utf8_strlen(const char* text) {
    int count = 0;
    for (const char* p = text; *p != '\0';) count += utf8_code_units(utf8_extract_code(&p));
    return count;
}

void utf8_strcpy(char* destination, const char* source) {
    while ((*destination++ = *source++) != '\0') {
    }
}

int utf8_strcmp(const char* a, const char* b) {
    for (;;) {
        int la, lb;
        int ca = static_cast<int>(Decode(a, la));
        int cb = static_cast<int>(Decode(b, lb));
        if (ca != cb) return ca - cb;
        if (*a == '\0' || *b == '\0') return 0;
        a += la;
        b += lb;
    }
}

int utf8_stricmp(const char* a, const char* b) {
    for (;;) {
        int la, lb;
        int ca = static_cast<int>(Decode(a, la));
        int cb = static_cast<int>(Decode(b, lb));
        if (FoldAscii(ca) != FoldAscii(cb)) return ca - cb;
        if (*a == '\0' || *b == '\0') return 0;
        a += la;
        b += lb;
    }
}

// A character above U+FFFF uses two of the n; when only one is left it is
// still compared whole, as no comparison stops inside a character.
int utf8_strncmp(const char* a, const char* b, int n) {
    if (n == 0) return 0;
    const bool counted = n > 0;
    int la, lb;
    while (*a != '\0' && n > 0 && *b != '\0') {
        uint32_t ca = Decode(a, la);
        if (ca != Decode(b, lb)) break;
        a += la;
        b += lb;
        n -= utf8_code_units(ca);
    }
    // Every one of the n characters matched.
    if (counted && n <= 0) return 0;
    return static_cast<int>(Decode(a, la)) - static_cast<int>(Decode(b, lb));
}

const char* utf8_strstr(const char* haystack, const char* needle) {
    int needleLength = utf8_strlen(needle);
    for (const char* p = haystack; *p != '\0'; p = Step(p)) {
        if (utf8_strncmp(p, needle, needleLength) == 0) return p;
    }
    return nullptr;
}

const char* utf8_strrchr(const char* text, char c1, char c2) {
    // Only characters below 0x80 can match: c1 and c2 are taken as signed bytes.
    const int want1 = static_cast<signed char>(c1);
    const int want2 = static_cast<signed char>(c2);
    const char* p = text;
    while (*p != '\0') ++p;
    for (;;) {
        int length;
        int code = static_cast<int>(Decode(p, length));
        if (code == want1 || code == want2) return p;
        if (p == text) return nullptr;
        // Back one byte, then over continuation bytes, to a character's first byte.
        --p;
        while (p > text && Byte(p) >= 0x80 && Byte(p) <= 0xBF) --p;
    }
}
