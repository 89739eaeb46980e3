// The memory stream: the records both ways, growth, CopyFrom and nested
// streams, zlib-compressed sub-streams, the hexadecimal text, and hostile
// bytes (cut records, lengths beyond the data, compressed bombs) refused
// without reading outside the block or allocating what a length claims.
#include "core/values/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "stream_bytes.h"
#include "temp_path.h"
#include "temp_save_area.h"

namespace {

// Deleter for texts the stream hands out, such as ReadString and ConvertToString results, which
// are released with ZQ_Free.
struct TextFree {
    void operator()(const char* t) const { ZQ_Free(const_cast<char*>(t)); }
};
using TextPtr = std::unique_ptr<const char, TextFree>;

// Copies the whole block up to GetSize, which is the capacity and not the write position; gives an
// empty vector when the stream has no memory.
std::vector<unsigned char> Bytes(const CStream& s) {
    const auto* p = static_cast<const unsigned char*>(s.GetMemory());
    return p != nullptr ? std::vector<unsigned char>(p, p + s.GetSize()) : std::vector<unsigned char>{};
}

// The stream's hex text, or "<null>" when ConvertToString gives none; the text is freed when owned
// goes out of scope.
std::string Hex(const CStream& s) {
    const char* text = nullptr;
    s.ConvertToString(text);
    TextPtr owned(text);
    return text != nullptr ? std::string(text) : std::string("<null>");
}

// The four bytes of v as they sit in memory, used as the length word in front of a hand-made
// record.
std::vector<unsigned char> Le32(int32_t v) {
    std::vector<unsigned char> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

std::vector<unsigned char> Concat(std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Three 4-byte integers need 12 bytes; growth goes 4, 8, 16, so the capacity ends at 16 while the
// position is 12.
TEST(Stream, ThreeIntegersGrowToSixteenAndWriteTheStoredHex) {
    CStream s(0);
    s.WriteInteger(602);
    s.WriteInteger(3);
    s.WriteInteger(2);
    EXPECT_EQ(s.GetSize(), 16);
    EXPECT_EQ(s.GetPosition(), 12);
    // The hex covers only the 12 written bytes: 602 is 0x25A, stored low byte first as 5A 02 00
    // 00, then 3 and 2 the same way.
    EXPECT_EQ(Hex(s), "5A0200000300000002000000");
    // An 8-byte block with nothing written is at position 0, and the hex text is only what lies
    // before the position.
    CStream empty(8);
    EXPECT_EQ(Hex(empty), "<null>"); // position 0: no text
}

TEST(Stream, GrowthIsExactFirstThenDoubling) {
    CStream s(0);
    struct Step {
        int bytes;
        int64_t capacity;
    } steps[] = {{4, 4}, {4, 8}, {4, 16}, {4, 16}, {1, 32}, {60, 77}, {1, 154}};
    const unsigned char block[64] = {};
    for (const Step& step : steps) {
        EXPECT_EQ(s.Write(block, step.bytes), step.bytes);
        EXPECT_EQ(s.GetSize(), step.capacity) << step.bytes;
    }
    // A null source or a negative count writes nothing and returns 0.
    EXPECT_EQ(s.Write(nullptr, 4), 0);
    EXPECT_EQ(s.Write(block, -1), 0);
    // 78 = four writes of 4, plus 1, 60 and 1.
    EXPECT_EQ(s.GetPosition(), 78);
}

TEST(Stream, RecordsRoundTrip) {
    CStream s(0);
    const int ints[] = {0, 602, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    const int64_t longs[] = {0, -2, int64_t{1} << 40, std::numeric_limits<int64_t>::min()};
    const double reals[] = {0.0, -0.0, 1.5, -1e300, std::numeric_limits<double>::infinity()};
    const char* texts[] = {"", "a", "h\xc3\xa9llo, world", nullptr};
    for (int v : ints) s.WriteInteger(v);
    for (int64_t v : longs) s.WriteInteger64(v);
    for (double v : reals) s.WriteReal(v);
    s.WriteBoolean(true);
    s.WriteBoolean(false);
    for (const char* t : texts) s.WriteString(t);

    s.SetPosition(0);
    for (int v : ints) EXPECT_EQ(s.ReadInteger(), v);
    for (int64_t v : longs) EXPECT_EQ(s.ReadInteger64(), v);
    for (double v : reals) {
        const double r = s.ReadReal();
        EXPECT_EQ(r, v);
        // signbit tells 0.0 from -0.0, which compare equal, so the sign of zero is checked too.
        EXPECT_EQ(std::signbit(r), std::signbit(v));
    }
    EXPECT_TRUE(s.ReadBoolean());
    EXPECT_FALSE(s.ReadBoolean());
    for (const char* t : texts) {
        TextPtr read(s.ReadString());
        // Both the empty text and nullptr are stored as length 0 and read back as nullptr.
        if (t == nullptr || t[0] == '\0') {
            EXPECT_EQ(read.get(), nullptr); // an empty or absent text is the length 0
        } else {
            ASSERT_NE(read.get(), nullptr);
            EXPECT_STREQ(read.get(), t);
        }
    }
    EXPECT_EQ(s.ReadInteger(), 0); // past the last record: the zero padding of growth
}

TEST(Stream, RecordBytesAndEndOfStream) {
    CStream b(0);
    b.WriteBoolean(true);
    b.WriteString("");
    // A boolean is a 4-byte integer 1, and the empty text is just its zero length word: 01000000
    // then 00000000.
    EXPECT_EQ(Hex(b), "0100000000000000");

    StreamPtr two = StreamOver({2, 0, 0, 0});
    EXPECT_TRUE(two->ReadBoolean()); // any non-zero integer is true
    EXPECT_EQ(two->ReadInteger(), 0);
    EXPECT_EQ(two->GetPosition(), 4); // at the end: 0, the position stays
    TextPtr atEnd(two->ReadString());
    ASSERT_NE(atEnd.get(), nullptr); // no length bytes: the empty text
    EXPECT_STREQ(atEnd.get(), "");

    // A zero length gives nullptr, and the 'x' after it stays unread at position 4.
    StreamPtr zero = StreamOver({0, 0, 0, 0, 'x'});
    EXPECT_EQ(zero->ReadString(), nullptr);
    EXPECT_EQ(zero->GetPosition(), 4);
}

// A fixed record with fewer bytes left than its size reads nothing past the
// block (ASan watches) and moves to the end.
TEST(Stream, CutFixedRecordsReadZeroAndStopAtTheEnd) {
    // Sizes 1 to 7 are all too short for an 8-byte record; integers are tried only below 4, since
    // four bytes hold a whole integer.
    for (int size = 1; size < 8; ++size) {
        const std::vector<unsigned char> bytes(static_cast<size_t>(size), 0xFF);
        StreamPtr longs = StreamOver(bytes);
        EXPECT_EQ(longs->ReadInteger64(), 0) << size;
        EXPECT_EQ(longs->GetPosition(), size);
        StreamPtr reals = StreamOver(bytes);
        EXPECT_EQ(reals->ReadReal(), 0.0) << size;
        EXPECT_EQ(reals->GetPosition(), size);
        if (size < 4) {
            StreamPtr ints = StreamOver(bytes);
            EXPECT_EQ(ints->ReadInteger(), 0) << size;
            EXPECT_EQ(ints->GetPosition(), size);
        }
    }
}

TEST(Stream, ReadCopiesAtMostWhatIsLeft) {
    StreamPtr s = StreamOver({1, 2, 3});
    unsigned char out[8] = {};
    EXPECT_EQ(s->Read(out, 8), 3);
    EXPECT_EQ(s->Read(out, 8), 0);
    s->SetPosition(-1); // the high half is cleared: far past the end
    EXPECT_EQ(s->GetPosition(), 0xFFFFFFFFLL);
    EXPECT_EQ(s->Read(out, 8), 0);
    EXPECT_EQ(s->ReadInteger(), 0);
    s->WriteInteger(1); // a write there would need 4 GiB: refused
    EXPECT_EQ(s->GetSize(), 3);
}

TEST(Stream, CopyFromAppendsViewsAndCopiesTheWholeSourceForCountZero) {
    StreamPtr source = StreamOver({10, 11, 12, 13, 14, 15});

    CStream all(0);
    EXPECT_EQ(all.CopyFrom(source.get(), 0, false), 6);
    EXPECT_EQ(Bytes(all), (std::vector<unsigned char>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(source->GetPosition(), 6);

    source->SetPosition(4);
    CStream part(0);
    EXPECT_EQ(part.CopyFrom(source.get(), 100, false), 2); // what is left
    EXPECT_EQ(Bytes(part), (std::vector<unsigned char>{14, 15}));
    EXPECT_EQ(source->GetPosition(), 6); // never past the end

    source->SetPosition(1);
    CStream view(0);
    // With true the copy is a view into the source's memory at its position, not a copy of the
    // bytes.
    EXPECT_EQ(view.CopyFrom(source.get(), 3, true), 3);
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(view.GetMemory(), static_cast<unsigned char*>(source->GetMemory()) + 1);
    EXPECT_EQ(view.GetPosition(), 3);
    view.WriteInteger(7); // growth copies the view: the source is untouched
    EXPECT_FALSE(view.IsBorrowed());
    EXPECT_EQ(Bytes(view), (std::vector<unsigned char>{11, 12, 13, 7, 0, 0, 0}));
    EXPECT_EQ(Bytes(*source), (std::vector<unsigned char>{10, 11, 12, 13, 14, 15}));
}

TEST(Stream, BorrowedMemoryIsNeverFreed) {
    unsigned char mine[8] = {0x5A, 2, 0, 0};
    {
        CStream s(16);
        s.SetBorrowed(false);
        s.LoadFromMemory(mine, 8); // frees its own block first
        // Borrowed is set only after the load, so the 16-byte block was freed as the stream's own,
        // and the destructor then leaves the stack array alone.
        s.SetBorrowed(true);
        EXPECT_EQ(s.ReadInteger(), 602);
    } // ASan: freeing the stack array would fail here
    EXPECT_EQ(mine[0], 0x5A);
}

TEST(Stream, NestedStreamsRoundTrip) {
    CStream inner(0);
    inner.WriteInteger(42);
    inner.WriteString("inner");
    CStream outer(0);
    // The nested record is its byte count followed by the bytes, written by hand here.
    outer.WriteInteger(static_cast<int>(inner.GetPosition()));
    outer.Write(inner.GetMemory(), static_cast<int>(inner.GetPosition()));
    outer.WriteInteger(9);

    outer.SetPosition(0);
    // The nested stream starts at position 0, and the outer stream moves past the record, so 9 is
    // the next integer read.
    StreamPtr read(outer.ReadStream());
    EXPECT_EQ(read->GetPosition(), 0);
    EXPECT_EQ(read->ReadInteger(), 42);
    TextPtr text(read->ReadString());
    EXPECT_STREQ(text.get(), "inner");
    EXPECT_EQ(outer.ReadInteger(), 9);

    // A length of 0 copies the whole enclosing stream and ends it.
    StreamPtr whole = StreamOver({0, 0, 0, 0, 1, 2});
    StreamPtr copy(whole->ReadStream());
    EXPECT_EQ(copy->GetSize(), 6);
    EXPECT_EQ(whole->GetPosition(), 6);
}

TEST(Stream, CompressedSubStreamRoundTrips) {
    // Sizes cover a small block, an empty one, and one past 64 KiB.
    for (int size : {100, 0, 70000}) {
        CStream source(size);
        for (int i = 0; i < size; ++i)
            static_cast<unsigned char*>(source.GetMemory())[i] = (i * 7 + i / 13) & 0xFF;
        // The position is moved to the middle, yet the bytes read back equal the whole block, so
        // the writer compresses the whole block and leaves the position as it was.
        source.SetPosition(size / 2);
        CStream packed(0);
        packed.WriteInteger(-5);
        packed.WriteCompressedStream(&source);
        packed.WriteInteger(-6);
        EXPECT_EQ(source.GetPosition(), size / 2); // kept

        packed.SetPosition(0);
        // Captures console output so the decompression message can be checked.
        ConsoleCapture console;
        EXPECT_EQ(packed.ReadInteger(), -5);
        StreamPtr back(packed.ReadCompressedStream());
        ASSERT_NE(back, nullptr) << size;
        EXPECT_EQ(back->GetPosition(), 0);
        EXPECT_EQ(Bytes(*back), Bytes(source)) << size;
        EXPECT_EQ(packed.ReadInteger(), -6); // the padding was skipped whole
        EXPECT_NE(std::strstr(console.Text(), "Done ZDecompressStream\n"), nullptr);
    }
}

// Hostile records: lengths that claim more than the data holds are clamped to
// the bytes left before anything is allocated.
TEST(Stream, LengthsBeyondTheDataAreClamped) {
    const std::vector<unsigned char> tail = {'a', 'b', 'c'};
    struct Case {
        int32_t length;
        size_t kept; // bytes the record yields
    } cases[] = {{3, 3}, {4, 3}, {0x7FFFFFFF, 3}, {1000000, 3}};
    for (const Case& c : cases) {
        StreamPtr s = StreamOver(Concat(Le32(c.length), tail));
        TextPtr text(s->ReadString());
        ASSERT_NE(text.get(), nullptr);
        EXPECT_EQ(std::strlen(text.get()), c.kept) << c.length;
        // Position 7 is the 4-byte length plus the 3 bytes: the record takes all that is left.
        EXPECT_EQ(s->GetPosition(), 7);

        StreamPtr n = StreamOver(Concat(Le32(c.length), tail));
        StreamPtr nested(n->ReadStream());
        EXPECT_EQ(nested->GetSize(), static_cast<int64_t>(c.kept)) << c.length;
        EXPECT_EQ(n->GetPosition(), 7);
    }
    // A negative length gives no text, and an empty nested stream.
    for (int32_t negative : {-1, std::numeric_limits<int32_t>::min()}) {
        StreamPtr s = StreamOver(Concat(Le32(negative), tail));
        EXPECT_EQ(s->ReadString(), nullptr);
        StreamPtr n = StreamOver(Concat(Le32(negative), tail));
        StreamPtr nested(n->ReadStream());
        EXPECT_EQ(nested->GetSize(), 0);
    }
    // A length cut short by the end: no length, the empty text.
    StreamPtr cut = StreamOver({5, 0});
    TextPtr text(cut->ReadString());
    ASSERT_NE(text.get(), nullptr);
    EXPECT_STREQ(text.get(), "");
}

TEST(Stream, HostileCompressedRecordsAreRefused) {
    CStream source(100);
    std::memset(source.GetMemory(), 'q', 100);
    CStream good(0);
    good.WriteCompressedStream(&source);
    std::vector<unsigned char> record = Bytes(good);
    // stored is the length word the writer put in front of its record.
    const int32_t stored = static_cast<int32_t>(record.size()) - 4;
    // The zlib bytes alone, without the padding the writer stores.
    CStream probe(0);
    source.SetPosition(0);
    ZCompressStream(&source, &probe, -1);
    // zlibBytes counts only the compressed bytes, without the writer's padding, so cutting 3 from
    // it really truncates the zlib data.
    const int zlibBytes = static_cast<int>(probe.GetPosition());

    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        bool inflates;
    } cases[] = {
        {"not zlib", Concat(Le32(4), {1, 2, 3, 4}), false},
        {"length past the end, data whole",
         Concat(Le32(0x7FFFFFFF), std::vector<unsigned char>(record.begin() + 4, record.end())), true},
        {"cut zlib stream",
         Concat(Le32(stored),
                std::vector<unsigned char>(record.begin() + 4, record.begin() + 4 + zlibBytes - 3)),
         false},
        {"negative length", Concat(Le32(-8), {0x78, 0x9C}), false},
        {"no length", {}, false},
    };
    for (const Case& c : cases) {
        ConsoleCapture console;
        StreamPtr s = StreamOver(c.bytes);
        StreamPtr out(s->ReadCompressedStream());
        EXPECT_EQ(out != nullptr, c.inflates) << c.name;
        // However the record fails, the position never goes past the bytes given.
        EXPECT_LE(s->GetPosition(), static_cast<int64_t>(c.bytes.size())) << c.name;
        if (!c.bytes.empty()) {
            // Any input with bytes prints a ZDecompressStream line, whether or not it inflates.
            EXPECT_NE(std::strstr(console.Text(), "ZDecompressStream "), nullptr) << c.name;
        }
        if (out != nullptr) {
            EXPECT_EQ(Bytes(*out), Bytes(source)) << c.name;
        }
    }
}

TEST(Stream, InflationStopsAtItsLimit) {
    // 2 MiB of zeros deflate to about 2 KiB: read with a 1 MiB limit.
    const int size = 2 << 20;
    CStream zeros(size);
    CStream bomb(0);
    bomb.WriteCompressedStream(&zeros);
    // The compressed record is far smaller than the 2 MiB it holds.
    EXPECT_LT(bomb.GetSize(), 16384);
    ConsoleCapture console;
    bomb.SetPosition(0);
    // Inflating past the 1 MiB limit is refused, and the position is still moved past the whole
    // record.
    EXPECT_EQ(bomb.ReadCompressedStream(1 << 20), nullptr);
    EXPECT_EQ(bomb.GetPosition(), bomb.GetSize());
    bomb.SetPosition(0);
    // A limit equal to the inflated size is allowed.
    StreamPtr fits(bomb.ReadCompressedStream(size));
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->GetSize(), size);
}

TEST(Stream, HexTextBothWays) {
    struct Case {
        const char* text;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"5a020000", {0x5A, 0x02, 0x00, 0x00}},
        {"5A02ZZ0000", {0x5A, 0x02, 0x43, 0x00}}, // four pairs count; ZZ decodes in place
        {"0aF", {0x0A}},                          // an odd last digit is no pair
        {"zz", {}},
        {"FfeE", {0xFF, 0xEE}},
    };
    for (const Case& c : cases) {
        // The stream already has a 4-byte write at position 4, so each case shows
        // ConvertFromString replacing the contents and returning to position 0.
        CStream s(3);
        s.WriteInteger(1);
        s.ConvertFromString(c.text);
        EXPECT_EQ(s.GetPosition(), 0) << c.text;
        EXPECT_EQ(Bytes(s), c.bytes) << c.text;
    }
    StreamPtr edge = StreamOver({0x5A, 2, 0, 0});
    EXPECT_EQ(edge->ReadInteger(), 602);

    CStream unchanged(0);
    unchanged.WriteInteger(7);
    // An empty text leaves the stream as it was, still at position 4.
    unchanged.ConvertFromString("");
    EXPECT_EQ(unchanged.GetPosition(), 4);

    CStream all(0);
    // All 256 byte values round-trip through the uppercase hex text.
    for (int v = 0; v < 256; ++v) {
        const unsigned char b = static_cast<unsigned char>(v);
        all.Write(&b, 1);
    }
    const std::string text = Hex(all);
    EXPECT_EQ(text.substr(0, 8), "00010203");
    EXPECT_EQ(text.substr(text.size() - 4), "FEFF");
    CStream back(0);
    back.ConvertFromString(text.c_str());
    EXPECT_EQ(Bytes(back), Bytes(all));
}

TEST(Stream, HexDigitHelpers) {
    // Only the low four bits are used: 0x1A gives 'A'.
    EXPECT_EQ(CStream::IntToHex(0x1A), 'A');
    EXPECT_EQ(CStream::Hex2Int('f'), 15);
    EXPECT_EQ(CStream::Hex2Int('F'), 15);
    EXPECT_EQ(CStream::Hex2Int('9'), 9);
    for (char c : std::string("09afAF")) EXPECT_TRUE(CStream::isHexdigit(c)) << c;
    // The characters just outside the digit and letter ranges, and a space, are not hex digits.
    for (char c : std::string("gG/:@`z ")) EXPECT_FALSE(CStream::isHexdigit(c)) << c;
}

TEST(Stream, LoadFromFileSkipsItsHeader) {
    const std::string path = TestTempPath("stream.bin");
    UseAsBundle(::testing::TempDir());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("HDR\x5A\x02\x00\x00", 1, 7, f);
    std::fclose(f);
    CStream s(4);
    // The first 3 bytes are skipped, so the stream holds the 4 bytes after them, which read as
    // 602.
    s.LoadFromFile(path.c_str(), 3);
    EXPECT_EQ(s.GetSize(), 4);
    EXPECT_EQ(s.ReadInteger(), 602);
    CStream past(0);
    past.LoadFromFile(path.c_str(), 100); // a skip past the end: empty
    EXPECT_EQ(past.GetSize(), 0);
    std::remove(path.c_str());
    // The file was removed above, so loading it gives an empty stream.
    CStream missing(0);
    missing.LoadFromFile(path.c_str(), 0);
    EXPECT_EQ(missing.GetSize(), 0);
}
