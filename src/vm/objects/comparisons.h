// Comparisons of script values for the object runtime: the abstract
// relational comparison (<, >, <=, >=), abstract equality (==) and strict
// equality (===), and the UTF-8 code point reader the text comparison uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/values/rvalue.h"

// x < y. `result` becomes the real 1 or 0, or undefined when either side is
// NaN after conversion. With `leftFirst` x is converted before y. Returns a
// conversion status (1: a TypeError was thrown; 2: an exception is pending).
int JS_Global_abstractRelationalComparison(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
// x == y: writes 1.0 or 0.0 into result's payload only (the caller sets the
// kind). Returns a conversion status as above.
int JS_Global_abstractEqualityComparison(RValue* result, const RValue* x, const RValue* y);
// x === y.
bool JS_Global_abstractStrictEqualityComparison(const RValue* x, const RValue* y);

// Reads the code points of a zero-terminated UTF-8 text. The length of a
// sequence comes from its lead byte alone (4 bytes when bit 0x10 is set, 3
// when 0x20, else 2); continuation bytes are taken as they are, and a
// sequence cut short by the text's end reads only what is there.
class CCodepointIterator_UTF8 {
public:
    explicit CCodepointIterator_UTF8(const char* text);
    // The next code point, advancing; 0 at the end.
    uint32_t GetNext();
    bool AtEnd() const { return m_position >= m_length; }

private:
    const unsigned char* m_text;
    size_t m_position = 0;
    size_t m_length;
};
