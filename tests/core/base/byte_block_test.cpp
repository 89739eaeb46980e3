// Growable byte blocks: the text length kept as bytes arrive, and handing
// the block over as a text that a string record adopts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/byte_block.h"
#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"

namespace {

std::string Bytes(const ByteBlock& block) {
    // Copies every byte, zeros included, and never reads data() of an empty block.
    return block.empty() ? std::string()
                         : std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// The released text, adopted and dropped as a string value would.
std::string Released(ByteBlock& block) {
    // ReleaseText hands the buffer over with its text length. RefString::Adopt takes ownership,
    // and Dec drops the record. "<null>" marks a block that gave no text.
    size_t length = 0;
    char* text = block.ReleaseText(&length);
    if (text == nullptr) return "<null>";
    RefString* record = RefString::Adopt(text, length);
    EXPECT_EQ(static_cast<size_t>(record->Size()), length);
    // strlen must equal the reported length, so the zero sits right after the text.
    EXPECT_EQ(std::strlen(record->Get()), length) << "the zero comes right after the text";
    std::string out(record->Get(), length);
    record->Dec();
    return out;
}

} // namespace

TEST(ByteBlock, TheTextEndsAtTheFirstZeroWhicheverPieceBroughtIt) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        size_t reserve;
        std::string text;
    };
    const std::string big(200000, 'b');
    // The text length counts bytes up to the first zero across all pieces; for example "abc" +
    // "d\0e" + "\0" gives 4.
    const Case cases[] = {
        {"no zero", {"abc", "def"}, 0, "abcdef"},
        {"zero in the first piece", {std::string("ab\0c", 4), "def"}, 0, "ab"},
        {"zero in a later piece", {"abc", std::string("d\0e", 3), std::string("\0", 1)}, 0, "abcd"},
        {"zero as the first byte", {std::string("\0x", 2)}, 0, ""},
        {"exactly reserved, no room for the zero", {"abc", "de"}, 5, "abcde"},
        {"reserved with room", {"abc", "de"}, 6, "abcde"},
        {"large, grown piece by piece", {big, big, "tail"}, 0, big + big + "tail"},
        {"large with a zero near the start", {std::string("x\0", 2), big}, 0, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteBlock block;
        // Reserve(0) succeeds. In the case reserved at exactly 5 bytes, the block has no spare
        // byte, yet the released text still ends in a zero.
        ASSERT_TRUE(block.Reserve(c.reserve));
        std::string all;
        for (const std::string& piece : c.pieces) {
            ASSERT_TRUE(block.Append(piece.data(), piece.size()));
            all += piece;
        }
        EXPECT_EQ(Bytes(block), all);
        EXPECT_EQ(block.TextLength(), c.text.size());
        EXPECT_EQ(Released(block), c.text);
        EXPECT_TRUE(block.empty());
        // Releasing leaves the block empty with capacity 0, since its storage left with the text.
        EXPECT_EQ(block.capacity(), 0u) << "the block went with the text";
    }
}

TEST(ByteBlock, AShortTextLeavesItsLargeBlockBehind) {
    ByteBlock block;
    // A 1 MiB reservation holding 5 bytes releases a 6-byte allocation. The text was not adopted,
    // so it is freed directly with ZQ_Free.
    ASSERT_TRUE(block.Reserve(1 << 20));
    ASSERT_TRUE(block.Append("short", 5));
    size_t length = 0;
    char* text = block.ReleaseText(&length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(text, "short");
    EXPECT_EQ(MemoryManager::GetSize(text), 6u) << "copied into a block of its own size";
    ZQ_Free(text);
}

TEST(ByteBlock, AssignFillCopyAndMove) {
    ByteBlock block;
    // The length starts at 1 to show that releasing an empty block resets it to 0.
    size_t length = 1;
    EXPECT_EQ(block.ReleaseText(&length), nullptr) << "an empty block gives no text";
    EXPECT_EQ(length, 0u);

    // Four 0xFF bytes hold no zero, so the text length is the full 4.
    ASSERT_TRUE(block.Fill(4, 0xFF));
    EXPECT_EQ(Bytes(block), std::string(4, '\xFF'));
    EXPECT_EQ(block.TextLength(), 4u);
    ASSERT_TRUE(block.Assign("a\0b", 3));
    EXPECT_EQ(Bytes(block), std::string("a\0b", 3));
    EXPECT_EQ(block.TextLength(), 1u);

    // The source overlaps the block's own storage. The result is "\0b", whose text length is 0.
    ASSERT_TRUE(block.Assign(block.data() + 1, 2)) << "from its own bytes";
    EXPECT_EQ(Bytes(block), std::string("\0b", 2));
    EXPECT_EQ(block.TextLength(), 0u);
    ASSERT_TRUE(block.Assign("a\0b", 3));

    // A copy keeps the bytes and the text length, while a move leaves the source empty with a null
    // data().
    ByteBlock copy = block;
    EXPECT_EQ(Bytes(copy), Bytes(block));
    EXPECT_EQ(copy.TextLength(), 1u);
    ByteBlock moved = std::move(block);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(block.data(), nullptr);
    EXPECT_EQ(Bytes(moved), std::string("a\0b", 3));
    copy = moved;
    // Assigning 0 bytes empties the block and its text length.
    ASSERT_TRUE(copy.Assign("", 0));
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(copy.TextLength(), 0u);
}
