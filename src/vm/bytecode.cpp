// The bytecode writer and the debug-line lookups.
//
// Debug pairs are read from a buffer whose bytes come from the
// debug-information file: only whole pairs inside the buffer's size are
// read. Source texts are zero-terminated; the line text is copied into a
// fixed buffer, cut before a character that would not fit whole.
#include "vm/bytecode.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>

#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"

const int32_t g_paramSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};

// ---------------------------------------------------------------------------
// VMWriteBuffer

VMWriteBuffer::VMWriteBuffer(int32_t capacity) {
    m_capacity = capacity > 0 ? capacity : 4;
    m_pData = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(m_capacity)));
    m_pBuffer = m_pData;
}

VMWriteBuffer::~VMWriteBuffer() {
    ZQ_Free(m_pData);
}

void VMWriteBuffer::Reserve(int32_t bytes) {
    if (m_size + bytes <= m_capacity) return;
    int32_t capacity = m_capacity;
    while (m_size + bytes > capacity) capacity *= 2;
    auto* grown = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(capacity)));
    std::memcpy(grown, m_pData, static_cast<size_t>(m_size));
    ZQ_Free(m_pData);
    m_pData = grown;
    m_pBuffer = grown;
    m_capacity = capacity;
}

void VMWriteBuffer::AddWord(uint32_t w) {
    std::memcpy(m_pData + m_size, &w, 4);
    m_size += 4;
}

void VMWriteBuffer::Add(int count, ...) {
    Reserve(count * 4);
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) AddWord(va_arg(args, uint32_t));
    va_end(args);
}

void VMWriteBuffer::AddVal(int type, double d, int64_t i) {
    uint32_t words[2] = {0, 0};
    int count = 1;
    switch (type) {
        case eVMT_Double: std::memcpy(words, &d, 8), count = 2; break;
        case eVMT_Float: {
            float f = static_cast<float>(d);
            std::memcpy(words, &f, 4);
            break;
        }
        case eVMT_Long: std::memcpy(words, &i, 8), count = 2; break;
        case eVMT_Bool: words[0] = i != 0 ? 1 : 0; break;
        default: words[0] = static_cast<uint32_t>(i); break;
    }
    Reserve(count * 4);
    for (int k = 0; k < count; ++k) AddWord(words[k]);
}

// ---------------------------------------------------------------------------
// Debug lines

namespace VM {

bool DebugInfo(const VMBuffer* buffer, int32_t codeOffset, VMDebugInfo* out) {
    if (buffer == nullptr || buffer->m_pBuffer == nullptr || buffer->m_size < 8) return false;
    const int32_t pairs = buffer->m_size / 8;
    VMDebugInfo pair;
    std::memcpy(&pair, buffer->m_pBuffer, sizeof pair);
    if (pair.codeOffset > codeOffset) return false;
    // Pairs stand in ascending code order: the last one not beyond the offset.
    int32_t lo = 0, hi = pairs - 1;
    while (lo < hi) {
        int32_t mid = lo + (hi - lo + 1) / 2;
        std::memcpy(&pair, buffer->m_pBuffer + static_cast<size_t>(mid) * 8, sizeof pair);
        if (pair.codeOffset <= codeOffset)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::memcpy(out, buffer->m_pBuffer + static_cast<size_t>(lo) * 8, sizeof *out);
    return true;
}

namespace {

// Bytes of the UTF-8 character whose lead byte is `c` (a stray continuation
// byte counts as one).
size_t CharBytes(unsigned char c) {
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

// Steps over one character without passing the terminating zero.
const char* NextChar(const char* p) {
    size_t n = CharBytes(static_cast<unsigned char>(*p));
    for (size_t i = 0; i < n && *p != '\0'; ++i) ++p;
    return p;
}

// The line `count` (0 or more) lines below a marker whose number starts at
// `digits`. A marker counts only when its number is from 1 to INT_MAX and so
// is the line it gives here; any other marker line (no number, a sign, zero,
// a number or a line past INT_MAX) is plain text, so that a script's own
// text cannot make the count overflow.
bool MarkedLine(const char* digits, int count, int* line) {
    if (*digits < '0' || *digits > '9') return false;
    errno = 0;
    const long number = std::strtol(digits, nullptr, 10);
    if (errno == ERANGE || number < 1 || number > INT_MAX) return false;
    if (number - 1 > INT_MAX - count) return false;
    *line = count + static_cast<int>(number - 1);
    return true;
}

} // namespace

// The source offset counts bytes here as in DebugLineNumber, so that the two
// name the same line even after characters of more than one byte; an offset
// past the end is taken as the last byte. The copy is cut at a character
// boundary to fit the buffer.
const char* DebugLine(const VMDebugInfo* pair, const char* text) {
    static char line[256];
    if (pair == nullptr || text == nullptr) return "<unknown source line>";
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t scan = pair->sourceOffset;
    if (scan > length) scan = length - 1;
    const char* p = text;
    const char* start = text;
    while (p - text < scan && *p != '\0') {
        bool newline = *p == '\n';
        p = NextChar(p);
        if (newline) start = p;
    }
    // Whole characters only, up to 255 bytes and the terminator.
    size_t used = 0;
    for (const char* q = start; *q != '\0' && *q != '\n';) {
        const char* next = NextChar(q);
        size_t n = static_cast<size_t>(next - q);
        if (used + n > sizeof line - 1) break;
        std::memcpy(line + used, q, n);
        used += n;
        q = next;
    }
    line[used] = '\0';
    return line;
}

int DebugLineNumber(const VMDebugInfo* pair, const char* text, char** name) {
    if (name != nullptr) *name = nullptr;
    if (pair == nullptr || text == nullptr) return -1;
    const int64_t length = static_cast<int64_t>(std::strlen(text));
    int64_t start = pair->sourceOffset <= length ? pair->sourceOffset : length - 1;
    if (start < 0) return -1;
    if (start == 0) return 1;
    static constexpr char kMarker[] = "#line ";
    constexpr size_t kMarkerLength = sizeof kMarker - 1;
    int count = 0;
    for (int64_t p = start; p > 0;) {
        if (text[p] == '\n') {
            if (std::strncmp(text + p + 1, kMarker, kMarkerLength) == 0) {
                const char* q = text + p + 1 + kMarkerLength;
                const char* nameStart = q;
                while (*q != '\0' && *q != ' ' && *q != '\t' && *q != '\n' && *q != '\r') ++q;
                const char* nameEnd = q;
                while (*q == ' ' || *q == '\t') ++q;
                int line = 0;
                if (MarkedLine(q, count, &line)) {
                    if (name != nullptr)
                        *name = ZQStrNDup(nameStart, static_cast<size_t>(nameEnd - nameStart));
                    return line;
                }
            }
            ++count;
        }
        --p;
        while (p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80) --p;
    }
    return count + 1;
}

} // namespace VM
