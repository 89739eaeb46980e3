// Base64 (RFC 4648's standard alphabet, "=" padding, no line breaks) in both
// directions, for the buffers' Base64 operations, the secure map files and
// the platform's Base64 built-ins.
#pragma once

#include <cstddef>

// Characters base64_encode writes for `length` bytes (without its zero).
constexpr size_t Base64_EncodedLength(size_t length) {
    return (length + 2) / 3 * 4;
}

// Writes the Base64 form of `length` bytes into `out`, followed by a zero
// byte: out needs Base64_EncodedLength(length) + 1 bytes.
void base64_encode(const char* data, unsigned length, char* out);
// Decodes `text` into `out` and returns the number of bytes written.
// Decoding stops at the end of the text, at the first "=", or at the first
// character outside the alphabet; a final group of two or three characters
// gives one or two bytes, of one character none. At most capacity - 1 bytes
// are written (the rest are dropped), so that with `terminate` a zero byte
// always fits after them. A capacity of 0 writes nothing; a null text
// decodes as the empty text.
size_t base64_decode(const char* text, unsigned long capacity, char* out, bool terminate);
