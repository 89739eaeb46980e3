// Fixtures for texts made of memory-stream records.
#include "stream_text.h"

#include "core/base/memory_manager.h"

// The hex is decoded once into a scratch stream, and then its bytes are appended n times; an n of
// 0 or less appends nothing. It returns the text itself so that calls can chain.
StreamText& StreamText::Repeat(const std::string& hex, int n) {
    CStream bytes(0);
    bytes.ConvertFromString(hex.c_str());
    for (int i = 0; i < n; ++i) m_stream.Write(bytes.GetMemory(), static_cast<int>(bytes.GetSize()));
    return *this;
}

CStream& StreamText::Reader() {
    // The reader is rebuilt from everything written so far, so it shows the writes made since the
    // last call.
    m_reader.ConvertFromString(Hex().c_str());
    m_reader.SetPosition(0);
    return m_reader;
}

std::string StreamText::Hex() const {
    return StreamHex(m_stream);
}

std::string StreamHex(const CStream& s) {
    const char* text = nullptr;
    // The converted text is copied and then freed with ZQ_Free; a null result reads "<null>".
    s.ConvertToString(text);
    std::string out = text != nullptr ? text : "<null>";
    ZQ_Free(const_cast<char*>(text));
    return out;
}
