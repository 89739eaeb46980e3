// The data-file writer's container and string pool, read back through the
// checked image reader; and the reader's refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/game_image.h"
#include "game_data_writer.h"

namespace {

// memcpy reads the four bytes at any offset, aligned or not, in the host's byte order.
uint32_t Word(const std::vector<uint8_t>& f, size_t at) {
    uint32_t v;
    std::memcpy(&v, f.data() + at, 4);
    return v;
}

} // namespace

TEST(GameDataWriter, LaysOutChunksStringsAndLabels) {
    wad::GameDataWriter w;
    // AAAA's 12-byte payload holds 7 at offset 16, a string reference at 20, and the label offset
    // for "there" at 24.
    w.AddChunk("AAAA").U32(7).String("hello").Offset("there");
    w.AddStringChunk();
    w.AddChunk("BBBB").Label("there").U32(0xCAFEF00D).String("hello").String("world");
    std::vector<uint8_t> f = w.Build();

    ASSERT_EQ(std::memcmp(f.data(), "FORM", 4), 0);
    EXPECT_EQ(Word(f, 4), f.size() - 8);
    // AAAA at 8: payload at 16, 12 bytes.
    EXPECT_EQ(std::memcmp(f.data() + 8, "AAAA", 4), 0);
    EXPECT_EQ(Word(f, 12), 12u);
    EXPECT_EQ(Word(f, 16), 7u);
    // The pool comes next: count 2, entries {length, text, 0}.
    EXPECT_EQ(std::memcmp(f.data() + 28, "STRG", 4), 0);
    // The STRG header sits at 28 with its size at 32, so the pool starts at 36 with the count,
    // followed by one offset per entry.
    size_t pool = 36;
    EXPECT_EQ(Word(f, pool), 2u);
    uint32_t helloEntry = Word(f, pool + 4);
    EXPECT_EQ(Word(f, helloEntry), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + helloEntry + 4), "hello");
    // String references point at the text itself; both uses share one entry.
    EXPECT_EQ(Word(f, 20), helloEntry + 4);
    // BBBB follows the pool: 8 bytes of container header, 8 of AAAA header, AAAA's 12-byte
    // payload, 8 of STRG header, then the pool's size as read from offset 32.
    size_t bbbb = 8 + 8 + 12 + 8 + Word(f, 32);
    EXPECT_EQ(std::memcmp(f.data() + bbbb, "BBBB", 4), 0);
    // The offset written at 24 is resolved against a label in a later chunk, and is stored as the
    // file position of BBBB's payload.
    EXPECT_EQ(Word(f, 24), bbbb + 8) << "label offsets are absolute";
    EXPECT_EQ(Word(f, bbbb + 12), helloEntry + 4);
    EXPECT_STREQ(reinterpret_cast<const char*>(f.data() + Word(f, bbbb + 16)), "world");
}

TEST(GameDataWriter, ReversedContainerTagAndUnknownLabel) {
    wad::GameDataWriter w;
    // The same writer is reused, so the second Build holds GEN8 and ROOM. It throws because
    // "nowhere" is never labelled.
    w.SetReversedContainerTag(true);
    w.AddChunk("GEN8");
    EXPECT_EQ(std::memcmp(w.Build().data(), "MROF", 4), 0);
    w.AddChunk("ROOM").Offset("nowhere");
    EXPECT_THROW(w.Build(), std::runtime_error);
}

TEST(ImageReader, ChecksEveryReadOffsetAndString) {
    wad::GameDataWriter w;
    w.AddChunk("TEST").U32(3).String("name").U32(1000).U32(0xFFFFFFFF);
    std::vector<uint8_t> f = w.Build();
    // Payload of TEST: 16 bytes at offset 16.
    ImageReader r(f.data(), f.size(), 16, 32, "TEST");
    EXPECT_EQ(r.U32(), 3u);
    EXPECT_STREQ(r.StringAt(), "name");
    uint32_t far = r.U32();
    EXPECT_THROW(r.Resolve(far, 4), GameDataError) << "offset past the end";
    EXPECT_EQ(r.Resolve(0, 4), nullptr) << "offset 0 means none";
    EXPECT_THROW(r.String(far), GameDataError);
    EXPECT_THROW(r.Resolve(static_cast<uint32_t>(f.size() - 2), 4), GameDataError)
        << "record straddles the end";
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);
    EXPECT_THROW(r.U8(), GameDataError) << "reads stop at the payload's end";

    // A fresh reader, so the count is read from the payload's start. 1 << 20 items cannot fit in
    // 16 bytes.
    ImageReader counts(f.data(), f.size(), 16, 32, "TEST");
    EXPECT_THROW(counts.Count(1 << 20), GameDataError) << "a count the payload cannot hold";

    // A string without a terminator before the end of the image.
    std::vector<uint8_t> unterminated(f);
    // With the image's last byte set to 'x', a text starting at that byte has no zero before the
    // image ends.
    unterminated.back() = 'x';
    ImageReader tail(unterminated.data(), unterminated.size(), 16, 32, "TEST");
    EXPECT_THROW(tail.String(static_cast<uint32_t>(unterminated.size() - 1)), GameDataError);

    try {
        // At(0) is refused, and the error text carries the chunk name the reader was built with.
        ImageReader(f.data(), f.size(), 16, 32, "ROOM").At(0);
        FAIL();
    } catch (const GameDataError& e) {
        EXPECT_NE(std::string(e.what()).find("ROOM"), std::string::npos) << e.what();
    }
}

TEST(ImageReader, QuotedTextIsMadePrintable) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"obj_player", "obj_player"},
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"}, // well-formed UTF-8 stays
        {"\xE6\x02name", "\\xE6\\x02name"},                       // a cut sequence and a control byte
        {"\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80", "\\xC0\\xAF \\xED\\xA0\\x80 \\xF4\\x90\\x80\\x80"},
        {"tab\there\xC3", "tab\\x09here\\xC3"}, // a lead byte at the very end
    };
    // Well-formed UTF-8 is kept. Each byte of a malformed sequence, and each control byte
    // including tab, becomes \x followed by two uppercase hex digits.
    for (const auto& c : cases) EXPECT_EQ(GameData_Printable(c.text), c.shown) << c.shown;
    EXPECT_EQ(GameData_Printable(nullptr), "");
}

TEST(ImageReader, RecordsPeeksAndPatchesStayInsideTheirChunk) {
    wad::GameDataWriter w;
    w.AddChunk("ROOM").U32(1).Offset("r").Label("r").U32(7).U32(8);
    w.AddChunk("HELP").Label("h").U32(9);
    std::vector<uint8_t> f = w.Build();
    const size_t room = wad::ChunkPayload(f, "ROOM"), help = wad::ChunkPayload(f, "HELP");
    // The reader covers ROOM's 16 payload bytes: 1, the offset, 7 and 8. Peek and Patch take file
    // offsets, and Peek does not move the position.
    ImageReader chunk(f.data(), f.size(), room, room + 16, "ROOM");

    EXPECT_EQ(chunk.Peek<uint32_t>(room + 8), 7u);
    chunk.Patch<uint32_t>(room + 12, 80);
    EXPECT_EQ(Word(f, room + 12), 80u);
    // At returns a reader that starts at the record and ends at the chunk's end, so after 7 and 80
    // a third read fails.
    ImageReader record = chunk.At(static_cast<uint32_t>(room + 8));
    EXPECT_EQ(record.U32(), 7u);
    EXPECT_EQ(record.U32(), 80u);
    EXPECT_THROW(record.U32(), GameDataError) << "a record ends with its chunk, not the file";

    const std::vector<uint8_t> before = f;
    EXPECT_THROW(chunk.Peek<uint32_t>(room + 14), GameDataError) << "straddles the chunk's end";
    EXPECT_THROW(chunk.Patch<uint32_t>(help, 1), GameDataError) << "the next chunk's payload";
    EXPECT_THROW(chunk.Patch<uint32_t>(room - 4, 1), GameDataError) << "the chunk's own header";
    EXPECT_EQ(f, before) << "a refused patch writes nothing";
    EXPECT_THROW(chunk.At(static_cast<uint32_t>(help)), GameDataError);
    // An 8-byte record at room + 12 would end 4 bytes past the chunk.
    EXPECT_THROW(chunk.Resolve(static_cast<uint32_t>(room + 12), 8), GameDataError);

    // A default reader has no image, so every read throws.
    ImageReader none;
    EXPECT_TRUE(none.Empty());
    EXPECT_THROW(none.Peek<uint8_t>(0), GameDataError);
    EXPECT_THROW(none.U8(), GameDataError);
}

TEST(ImageReader, OneWalkVisitsEveryChunkAndRefusesACutOne) {
    wad::GameDataWriter w;
    w.AddChunk("GEN8").U32(1);
    w.AddChunk("EMPT");
    w.AddChunk("r\x01m\xE6").U32(2);
    std::vector<uint8_t> f = w.Build();
    std::vector<std::string> seen;
    // Each header gives a printable tag, the payload size, and the header's own offset. GEN8 is at
    // 8 with 4 bytes, so EMPT follows at 20, and EMPT is empty, so the odd tag sits at 28.
    GameData_WalkChunks(f.data(), f.size(), [&](const ChunkHeader& h, ImageReader& payload) {
        seen.push_back(std::string(h.tagText) + ":" + std::to_string(h.size) + "@" +
                       std::to_string(h.offset));
        if (h.size != 0) {
            EXPECT_EQ(payload.U32(), h.size == 4 && h.tag == GameData_Tag("GEN8") ? 1u : 2u);
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"GEN8:4@8", "EMPT:0@20", "r\\x01m\\xE6:4@28"}));

    // The odd tag's payload would start at 28 + 8 = 36 and needs 4 bytes. Only 2 are left, so the
    // walk throws naming the chunk, the size and the offset.
    f.resize(f.size() - 2); // the last payload runs past the end
    try {
        GameData_WalkChunks(f.data(), f.size(), [](const ChunkHeader&, ImageReader&) {});
        ADD_FAILURE() << "accepted";
    } catch (const GameDataError& e) {
        EXPECT_NE(std::string(e.what()).find("(chunk r\\x01m\\xE6): 4 bytes of payload at offset 36"),
                  std::string::npos)
            << e.what();
    }
}

TEST(ImageReader, TheLoadBudgetIsSixteenFilesWithAFloor) {
    // The budget is 16 times the file size, never below 1 << 20, and saturates at SIZE_MAX: 0 and
    // 1000 get the floor, and 1 << 20 gets 16 << 20.
    EXPECT_EQ(GameData_LoadBudget(0), size_t{1} << 20);
    EXPECT_EQ(GameData_LoadBudget(1000), size_t{1} << 20);
    EXPECT_EQ(GameData_LoadBudget(size_t{1} << 20), size_t{16} << 20);
    EXPECT_EQ(GameData_LoadBudget(SIZE_MAX / 2), SIZE_MAX) << "no overflow";
}

// A record table's offsets must lead past the table, for the table's reader
// and every reader made from it; and in a container a text must end inside
// the chunk it starts in, whichever chunk that is.
TEST(ImageReader, RecordsStandAfterTheirTableAndTextsEndInTheirChunk) {
    wad::GameDataWriter w;
    w.AddChunk("LIST").U32(2).Offset("a").Offset("b").Label("a").U32(7).Label("b").U32(8);
    w.AddChunk("TEXT").Raw("ab\0cd\0", 6).Raw("efgh", 4);
    w.AddChunk("MORE").U32(0);
    std::vector<uint8_t> file = w.Build();
    std::vector<ImageReader> chunks;
    GameData_WalkChunks(file.data(), file.size(),
                        [&](const ChunkHeader&, ImageReader& r) { chunks.push_back(r); });
    ASSERT_EQ(chunks.size(), 3u);
    ImageReader list = chunks[0];
    const size_t table = list.Position();
    // RecordTable returns the count and leaves the reader at the first offset. The table's 12
    // bytes (the count and two offsets) are then out of bounds for the reader and every copy of
    // it; table + 12, the first record, is allowed.
    ASSERT_EQ(list.RecordTable(), 2u);
    EXPECT_EQ(list.At(list.U32()).U32(), 7u);
    const ImageReader copy = list;
    for (size_t inside : {table, table + 4, table + 8}) {
        EXPECT_THROW(list.At(static_cast<uint32_t>(inside)), GameDataError) << inside;
        EXPECT_THROW(copy.Resolve(static_cast<uint32_t>(inside), 4), GameDataError) << inside;
    }
    EXPECT_NO_THROW(list.At(static_cast<uint32_t>(table + 12)));

    const ImageReader text = chunks[1];
    const uint32_t start = static_cast<uint32_t>(text.ChunkStart());
    // An offset into another chunk is resolved in that chunk: TEXT holds "ab\0cd\0efgh", so start
    // and start + 3 read "ab" and "cd".
    EXPECT_STREQ(chunks[0].String(start), "ab") << "a text in another chunk is found there";
    EXPECT_STREQ(chunks[0].String(start + 3), "cd");
    try {
        chunks[0].String(start + 6); // "efgh", then the next chunk's header and its zeros
        ADD_FAILURE() << "a text running off its chunk was read";
    } catch (const GameDataError& e) {
        EXPECT_NE(std::string(e.what()).find("no terminator inside its chunk"), std::string::npos)
            << e.what();
    }
    // Offset 4 is the container's size word, and start - 4 is TEXT's size word; a text may not
    // start in either.
    EXPECT_THROW(chunks[0].String(4), GameDataError) << "inside the container's header";
    EXPECT_THROW(chunks[0].String(start - 4), GameDataError) << "inside a chunk header";
    // Outside a container only the image bounds the text.
    const ImageReader plain(file.data(), file.size(), 0, file.size(), "plain");
    // Without container bounds, the text runs on into "MORE" and its size byte until the first
    // zero.
    EXPECT_STREQ(plain.String(start + 6), "efghMORE\x04");
}
