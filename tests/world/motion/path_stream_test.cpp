// Paths in the older stream form: both table versions through the stream's
// own writers (points narrowed to floats, kind kept, precision clamped, the
// length recomputed), refusals that keep the indexes read before them, and
// counts that claim more than the stream holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "core/values/stream.h"
#include "old_stream_forms.h"
#include "stream_bytes.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

namespace {

class PathStream : public ::testing::Test {
protected:
    void SetUp() override { Path_Init(); }
    void TearDown() override { Path_Quit(); }

    static bool Load(const std::vector<uint8_t>& bytes) {
        StreamPtr s = StreamOver(bytes);
        return Path_Load(s.get());
    }
};

// A smooth closed path, an empty index, and a straight open 3-4-5 path with
// an odd kind, no name and a precision beyond the limit.
std::vector<std::optional<wad::PathFields>> ThreePaths() {
    wad::PathFields a;
    a.name = "loop";
    a.kind = 1;
    a.closed = 1;
    a.precision = 3;
    a.points = {{0.1f, 0, 100}, {100, 0, 50}, {100, 100, 100}};
    wad::PathFields c;
    c.kind = 7;
    c.closed = 0;
    c.precision = 20;
    c.points = {{0, 0, 100}, {30, 40, 100}};
    return {a, std::nullopt, c};
}

} // namespace

TEST_F(PathStream, BothVersionsLoad) {
    for (int version : {800, 420}) {
        ASSERT_TRUE(Load(wad::OldPathsStream(version, ThreePaths()))) << version;
        ASSERT_EQ(Path_Number(), 3);
        EXPECT_STREQ(Path_Name(0), "loop");
        EXPECT_FALSE(Path_Exists(1));
        EXPECT_STREQ(Path_Name(1), "<undefined>");
        EXPECT_STREQ(Path_Name(2), "");

        const CPath* loop = Path_Data(0);
        ASSERT_NE(loop, nullptr);
        EXPECT_EQ(loop->GetKind(), 1);
        EXPECT_TRUE(loop->GetClosed());
        EXPECT_EQ(loop->GetPrecision(), 3);
        ASSERT_EQ(loop->GetCount(), 3);
        EXPECT_EQ(loop->GetPoint(0).x, 0.1f) << "reals are narrowed to floats";
        EXPECT_EQ(loop->GetPoint(1).speed, 50.0f);
        // The same path built point by point has the same polyline.
        CPath built;
        built.SetKind(1);
        built.SetClosed(true);
        built.SetPrecision(3);
        for (int i = 0; i < 3; ++i) built.AddPoint(loop->GetPoint(i).x, loop->GetPoint(i).y, 100);
        EXPECT_EQ(loop->GetComputedCount(), built.GetComputedCount());
        EXPECT_FLOAT_EQ(loop->GetPathLength(), built.GetPathLength());

        const CPath* line = Path_Data(2);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetKind(), 7) << "the kind is stored as read";
        EXPECT_FALSE(line->GetClosed());
        EXPECT_EQ(line->GetPrecision(), kPathMaxPrecision);
        EXPECT_FLOAT_EQ(line->GetPathLength(), 50.0f);
    }
}

TEST_F(PathStream, RefusalsKeepTheIndexesReadBeforeThem) {
    // A version nobody wrote empties the table and reads nothing more.
    ASSERT_TRUE(Load(wad::OldPathsStream(800, ThreePaths())));
    EXPECT_FALSE(Load(wad::OldPathsStream(530, ThreePaths())));
    EXPECT_EQ(Path_Number(), 0);
    EXPECT_FALSE(Path_Load(static_cast<CStream*>(nullptr)));

    // A path of another version: its index keeps its name and an empty path.
    EXPECT_FALSE(Load(wad::OldPathsStream(420, ThreePaths(), 531)));
    ASSERT_EQ(Path_Number(), 3);
    ASSERT_TRUE(Path_Exists(0));
    EXPECT_STREQ(Path_Name(0), "loop");
    EXPECT_EQ(Path_Data(0)->GetCount(), 0);
    EXPECT_FALSE(Path_Exists(2));

    // The third compressed record does not inflate: the first two stay.
    std::vector<uint8_t> bytes = wad::OldPathsStream(800, ThreePaths());
    size_t at = 8;
    for (int skip = 0; skip < 2; ++skip) {
        int32_t length;
        std::memcpy(&length, bytes.data() + at, 4);
        at += 4 + static_cast<size_t>(length);
    }
    bytes[at + 4] ^= 0xFF; // its zlib header
    EXPECT_FALSE(Load(bytes));
    ASSERT_EQ(Path_Number(), 3);
    EXPECT_EQ(Path_Data(0)->GetCount(), 3);
    EXPECT_FALSE(Path_Exists(2));
    // The table stays usable.
    EXPECT_EQ(Path_Add(), 3);
    EXPECT_EQ(Path_Find("loop"), 0);

    // The whole load inflates at most its limit: the records inflate to 104,
    // 4 and 76 bytes, and the third passes a limit of 150.
    StreamPtr s = StreamOver(wad::OldPathsStream(800, ThreePaths()));
    EXPECT_FALSE(Path_Load(s.get(), 150));
    EXPECT_TRUE(Path_Exists(0));
    EXPECT_FALSE(Path_Exists(2));
    s->SetPosition(0);
    EXPECT_TRUE(Path_Load(s.get(), 184));
}

TEST_F(PathStream, CountsAreCutToWhatTheStreamHolds) {
    // Two "absent" words behind a count of 2^31 - 1: two indexes.
    ASSERT_TRUE(Load(IntegerRecords({420, 0x7FFFFFFF, 0, 0})));
    EXPECT_EQ(Path_Number(), 2);
    ASSERT_TRUE(Load(IntegerRecords({420, -3})));
    EXPECT_EQ(Path_Number(), 0);
    // An 800 count beyond its records ends at the first missing record.
    EXPECT_FALSE(Load(IntegerRecords({800, 0x7FFFFFFF, 0})));
    EXPECT_EQ(Path_Number(), 1);
    EXPECT_FALSE(Path_Exists(0));

    // A point count of 2^31 - 1 with two and a half points behind it.
    CStream s(0);
    s.WriteInteger(530);
    s.WriteInteger(0);
    s.WriteBoolean(false);
    s.WriteInteger(4);
    s.WriteInteger(0x7FFFFFFF);
    for (double v : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0}) s.WriteReal(v);
    CPath path;
    ASSERT_TRUE(path.LoadFromStream(StreamOver(WrittenBytes(s)).get()));
    ASSERT_EQ(path.GetCount(), 2);
    EXPECT_EQ(path.GetPoint(1).speed, 6.0f);
    // Reals beyond the float range become infinities, not undefined casts.
    CStream far(0);
    for (int word : {530, 0, 0, 4, 1}) far.WriteInteger(word);
    for (double v : {1e300, -1e300, 0.5}) far.WriteReal(v);
    far.SetPosition(0);
    ASSERT_TRUE(path.LoadFromStream(&far));
    EXPECT_EQ(path.GetPoint(0).x, INFINITY);
    EXPECT_EQ(path.GetPoint(0).y, -INFINITY);
}
