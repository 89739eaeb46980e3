// Fixtures for texts made of memory-stream records (the data structures'
// text forms): tests write the records with the stream's own writers and
// take the uppercase hexadecimal text, or read a text's bytes back.
#pragma once

#include <cstdint>
#include <string>

#include "core/values/rvalue.h"
#include "core/values/stream.h"
#include "core/values/value_stream.h"

// Records appended one by one; Hex() is the text of everything written.
class StreamText {
public:
    StreamText() : m_stream(0) {}
    StreamText& Int(int32_t v) {
        m_stream.WriteInteger(v);
        return *this;
    }
    StreamText& Int64(int64_t v) {
        m_stream.WriteInteger64(v);
        return *this;
    }
    StreamText& Real(double v) {
        m_stream.WriteReal(v);
        return *this;
    }
    StreamText& Str(const char* text) {
        m_stream.WriteString(text);
        return *this;
    }
    // A whole value record (WriteValue).
    StreamText& Value(const RValue& v) {
        WriteValue(m_stream, v);
        return *this;
    }
    // The same bytes n times over, for repeated records.
    StreamText& Repeat(const std::string& hex, int n);
    std::string Hex() const;
    // The records read back from their text, as the text forms are read: a
    // stream of exactly the bytes written, at position 0.
    CStream& Reader();

private:
    CStream m_stream; // grows by doubling: its size is not what was written
    CStream m_reader{0};
};

// The text of s from 0 to its position; "<null>" when there is none.
std::string StreamHex(const CStream& s);
