// Checked reads of the game data file image.
#include "core/base/game_image.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// Formats the detail into 512 bytes, cutting longer text, names the chunk when one is given, and
// throws GameDataError; it never returns, so each check that calls it ends the read.
void GameData_Fail(const char* chunk, const char* format, ...) {
    char detail[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    // Names quoted from the file may hold any byte: the message is made
    // printable as a whole.
    std::string message = "Game data file is damaged";
    if (chunk != nullptr && chunk[0] != '\0') message += " (chunk " + GameData_Printable(chunk) + ")";
    message += ": ";
    message += GameData_Printable(detail);
    throw GameDataError(message);
}

void ImageReader::Fail(const char* what) const {
    GameData_Fail(m_chunk, "%s at offset %zu", what, m_pos);
}

const uint8_t* ImageReader::Take(size_t n) {
    // Tests m_pos > m_limit first so m_limit - m_pos cannot wrap; with m_limit 100 and m_pos 96, n
    // of 4 passes and n of 5 fails.
    if (m_pos > m_limit || n > m_limit - m_pos) Fail("read past the end of the data");
    const uint8_t* p = m_image + m_pos;
    m_pos += n;
    return p;
}

void ImageReader::Seek(size_t position) {
    // A position equal to m_limit is allowed; the reader then sits at its end.
    if (position > m_limit) GameData_Fail(m_chunk, "position %zu lies outside the data", position);
    m_pos = position;
}

const uint8_t* ImageReader::Resolve(uint32_t offset, size_t need) const {
    // Offset 0 means no record and gives null unchecked; otherwise the record must lie past the
    // record table and fit whole in the chunk, tested without a sum that could overflow.
    if (offset == 0) return nullptr;
    CheckAfterTable(offset);
    if (offset < m_chunkStart || offset > m_chunkEnd || need > m_chunkEnd - offset)
        GameData_Fail(m_chunk,
                      "a record of %zu bytes at offset %u lies outside the chunk (offsets %zu to %zu)", need,
                      offset, m_chunkStart, m_chunkEnd);
    return m_image + offset;
}

const char* ImageReader::String(uint32_t offset) const {
    if (offset == 0) return nullptr;
    if (offset >= m_length) GameData_Fail(m_chunk, "string offset %u lies past the end of the file", offset);
    size_t end = m_length;
    // In a container the bound is the end of the payload holding the offset, found by walking
    // chunk headers from offset 8; otherwise it is the file's end.
    if (m_container) {
        // The payload the text starts in; the container was checked whole
        // by the first walk, and a damaged header refuses here as well.
        const ImageReader file(m_image, m_length, 0, m_length, m_chunk);
        end = 0;
        for (size_t at = 8; at < m_length;) {
            const ChunkHeader h = GameData_ChunkHeader(file, at);
            const size_t payload = at + 8;
            if (offset < payload) break; // inside a chunk header
            if (offset < payload + h.size) {
                end = payload + h.size;
                break;
            }
            at = payload + h.size;
        }
        if (end == 0)
            GameData_Fail(m_chunk, "string at offset %u lies outside every chunk's payload", offset);
    }
    // Searching only up to the bound makes a text without its zero fail instead of running into
    // the next chunk.
    if (std::memchr(m_image + offset, 0, end - offset) == nullptr)
        GameData_Fail(m_chunk, "string at offset %u has no terminator inside its chunk", offset);
    return reinterpret_cast<const char*>(m_image + offset);
}

ImageReader ImageReader::At(uint32_t offset) const {
    // Unlike Resolve, offset 0 is an error here; the copy keeps the chunk bounds and record floor
    // and may read up to the chunk's end.
    if (offset == 0 || offset < m_chunkStart || offset >= m_chunkEnd)
        GameData_Fail(m_chunk, "record offset %u lies outside the chunk (offsets %zu to %zu)", offset,
                      m_chunkStart, m_chunkEnd);
    CheckAfterTable(offset);
    ImageReader record = *this;
    record.m_pos = offset;
    record.m_limit = m_chunkEnd;
    return record;
}

uint32_t ImageReader::Count(size_t elementSize) {
    uint32_t count = U32();
    // With 40 bytes left after the count and elementSize 4, a count of 11 fails; elementSize 0
    // skips the check.
    if (elementSize != 0 && count > Remaining() / elementSize)
        GameData_Fail(m_chunk, "count %u does not fit in the remaining %zu bytes", count, Remaining());
    return count;
}

uint32_t ImageReader::RecordTable() {
    const uint32_t count = Count(4);
    // Offsets below the table's end are then refused by Resolve and At: a count word at 104 with 3
    // entries sets the floor to 120.
    m_recordFloor = m_pos + 4 * static_cast<size_t>(count);
    return count;
}

void ImageReader::CheckAfterTable(uint32_t offset) const {
    if (offset < m_recordFloor)
        GameData_Fail(m_chunk, "record offset %u lies inside its record table (records start at offset %zu)",
                      offset, m_recordFloor);
}

uint8_t* ImageReader::Place(size_t at, size_t n) const {
    if (at < m_chunkStart || at > m_chunkEnd || n > m_chunkEnd - at)
        GameData_Fail(m_chunk, "%zu bytes at offset %zu lie outside the chunk (offsets %zu to %zu)", n, at,
                      m_chunkStart, m_chunkEnd);
    return m_image + at;
}

size_t GameData_LoadBudget(size_t length) {
    constexpr size_t kFactor = 16;
    constexpr size_t kFloor = size_t{1} << 20;
    // Saturates at SIZE_MAX instead of overflowing; a 10 000-byte file gets the 1 MiB floor, a 1
    // MiB file gets 16 MiB.
    const size_t budget = length > SIZE_MAX / kFactor ? SIZE_MAX : length * kFactor;
    return budget < kFloor ? kFloor : budget;
}

namespace {

// The length of the well-formed UTF-8 sequence of two or more bytes at `p`
// (no overlong forms, no surrogates, nothing above U+10FFFF), or 0.
size_t Utf8Sequence(const unsigned char* p) {
    const unsigned char lead = p[0];
    size_t length;
    // Standard UTF-8 limits: E0 needs A0 or more (no overlong forms), ED at most 9F (no
    // surrogates), F0 at least 90, F4 at most 8F; C0, C1 and F5 upward never lead.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A zero byte fails these range tests, so a cut sequence returns 0 before any later byte is
    // read.
    if (p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
}

} // namespace

std::string GameData_Printable(const char* text) {
    std::string out;
    if (text == nullptr) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        // Printable ASCII passes through; any other byte that does not start a valid sequence
        // becomes \xNN, so 0x0A gives \x0A.
        if (*p >= 0x20 && *p < 0x7F) {
            out += static_cast<char>(*p++);
            continue;
        }
        // A terminator ends a sequence early, so reading on stays in the text.
        if (const size_t n = *p >= 0x80 ? Utf8Sequence(p) : 0) {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", *p++);
        out += escaped;
    }
    return out;
}

ChunkHeader GameData_ChunkHeader(const ImageReader& file, size_t offset) {
    ChunkHeader header{};
    header.offset = offset;
    if (offset > file.ImageLength() || file.ImageLength() - offset < 8)
        GameData_Fail(nullptr, "a chunk header at offset %zu is cut off by the end of the file", offset);
    header.tag = file.Peek<uint32_t>(offset);
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // Spells the tag from its lowest byte up, writing a zero byte as \x00 since a one-byte
        // string holding zero would print nothing.
        const char byte[2] = {static_cast<char>(header.tag >> (8 * i)), '\0'};
        text += byte[0] != '\0' ? GameData_Printable(byte) : "\\x00";
    }
    std::snprintf(header.tagText, sizeof header.tagText, "%s", text.c_str());
    header.size = file.Peek<uint32_t>(offset + 4);
    const size_t payload = offset + 8;
    // Checked against the bytes after the header, so payload + size cannot pass the image end.
    if (header.size > file.ImageLength() - payload)
        GameData_Fail(header.tagText, "%u bytes of payload at offset %zu run past the end of the file",
                      header.size, payload);
    return header;
}
