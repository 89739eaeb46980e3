// The legacy tile built-ins through the function table: a new tile's
// defaults and ids, setters read back by the getters, the one message of an
// unknown id (and of a missing room), the id lists and their undefined and
// empty answers, and the tile-layer operations keeping the room's order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/values/zq_rvalue.h"
#include "error_capture.h"
#include "function_call.h"
#include "room/room.h"
#include "sprites/background_table.h"
#include "sprites/legacy_tile_builtins.h"

namespace {

// The one message each single-id built-in shows for an id it cannot find.
constexpr const char* kNoTile = "Tile does not exist.";

// The elements of an array answer as reals; an array without rows (what
// array_create(0) makes) gives none. Anything else fails the check.
std::vector<double> Reals(const ZQRValue& v) {
    std::vector<double> out;
    EXPECT_EQ(v.Kind(), VALUE_ARRAY);
    // A non-array fails the first check and gives nothing; an array with no rows is the empty
    // answer.
    if (v.Kind() != VALUE_ARRAY || v.pRefArray == nullptr || v.pRefArray->m_length == 0) return out;
    // Id lists come back as a single row.
    EXPECT_EQ(v.pRefArray->m_length, 1);
    const DynamicArrayOfRValue& row = v.pRefArray->m_Array[0];
    for (int i = 0; i < row.length; ++i)
        out.push_back(row.arr[i].Kind() == VALUE_REAL ? row.arr[i].val : -999);
    return out;
}

class LegacyTileBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the legacy tile rows in the function table; the fixture's room is the running
        // room for every call, and the empty background supplies the index that tiles are added
        // with.
        ASSERT_TRUE(Function_AddRows(::LegacyTileBuiltins()));
        Run_Room = &room;
        background = Background_AddEmpty();
        ASSERT_GE(background, 0);
    }
    void TearDown() override {
        // Run_Room is cleared so that it does not point at the fixture's room once that room is
        // destroyed; the registered rows are dropped too.
        Run_Room = nullptr;
        FINALIZE_Code_Function();
    }
    // A tile of the background's top-left w × h part at (x, y); its id.
    double Add(double x, double y, double depth, int w = 10, int h = 10) {
        // Argument order is background, left, top, width, height, x, y, depth; the part always
        // starts at the background's (0, 0).
        return Num(Call("tile_add", {background, 0, 0, w, h, x, y, depth}));
    }
    std::vector<double> Ids() { return Reals(Call("tile_get_ids")); }

    CRoom room;
    int background = -1;
};

TEST_F(LegacyTileBuiltins, EveryTileRowHasAHandler) {
    int rows = 0;
    for (const BuiltinRow& row : ::LegacyTileBuiltins()) {
        // Every row's name must begin with "tile_" and have a routine; the count of 35 makes an
        // added or dropped row fail.
        EXPECT_EQ(std::string(row.name).rfind("tile_", 0), 0u) << row.name;
        ++rows;
        EXPECT_NE(row.routine, nullptr) << row.name;
    }
    EXPECT_EQ(rows, 35);
}

TEST_F(LegacyTileBuiltins, NewTileHasItsArgumentsAndTheDefaults) {
    ErrorCapture errors;
    const double id = Num(Call("tile_add", {background, 1, 2, 30, 40, 5.5, -6.25, 100.5}));
    // Ids are handed out in sequence, so the second add answers the first id plus one.
    EXPECT_EQ(Num(Call("tile_add", {background, 0, 0, 1, 1, 0, 0, 0})), id + 1) << "ids follow each other";
    struct Case {
        const char* getter;
        double expected;
    };
    // The first eight getters echo tile_add's arguments; scale, alpha, blend and visibility start
    // at 1, 1, 0xFFFFFF and 1.
    const Case cases[] = {
        {"tile_get_background", static_cast<double>(background)},
        {"tile_get_left", 1},
        {"tile_get_top", 2},
        {"tile_get_width", 30},
        {"tile_get_height", 40},
        {"tile_get_x", 5.5},
        {"tile_get_y", -6.25},
        {"tile_get_depth", 100.5},
        {"tile_get_xscale", 1},
        {"tile_get_yscale", 1},
        {"tile_get_alpha", 1},
        {"tile_get_blend", 0xFFFFFF},
        {"tile_get_visible", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Num(Call(c.getter, {id})), c.expected) << c.getter;
    EXPECT_TRUE(errors.Shown().empty());

    // A missing background adds nothing.
    for (int missing : {background + 1, -1}) {
        EXPECT_EQ(Num(Call("tile_add", {missing, 0, 0, 1, 1, 0, 0, 0})), -1);
        EXPECT_EQ(ErrorReportMessage(errors.LastShown()), "Background does not exist.") << errors.LastShown();
    }
    EXPECT_EQ(Num(Call("tile_get_count")), 2);
}

TEST_F(LegacyTileBuiltins, SettersWriteWhatTheGettersRead) {
    ErrorCapture errors;
    // Two tiles at one depth; the first one checks that a setter touches only the tile it names.
    const double first = Add(0, 0, 5);
    const double id = Add(0, 0, 5);
    struct Case {
        const char* setter;
        std::vector<ZQRValue> values; // after the id
        std::vector<std::pair<const char*, double>> reads;
    };
    const Case cases[] = {
        {"tile_set_position", {3.5, -2}, {{"tile_get_x", 3.5}, {"tile_get_y", -2}}},
        {"tile_set_region",
         {4, 5, 6, 7},
         {{"tile_get_left", 4}, {"tile_get_top", 5}, {"tile_get_width", 6}, {"tile_get_height", 7}}},
        {"tile_set_scale", {-2, 0.5}, {{"tile_get_xscale", -2}, {"tile_get_yscale", 0.5}}},
        {"tile_set_blend", {0x123456}, {{"tile_get_blend", 0x123456}}},
        {"tile_set_alpha", {0.25}, {{"tile_get_alpha", 0.25}}},
        {"tile_set_visible", {0}, {{"tile_get_visible", 0}}},
        {"tile_set_visible", {1}, {{"tile_get_visible", 1}}},
        {"tile_set_background", {7}, {{"tile_get_background", 7}}},
        {"tile_set_depth", {-50}, {{"tile_get_depth", -50}}},
    };
    // Each setter answers undefined, then its getters must read back exactly the written values;
    // the cases run in order on the same tile.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setter);
        std::vector<ZQRValue> args = {id};
        args.insert(args.end(), c.values.begin(), c.values.end());
        EXPECT_EQ(Call(c.setter, args).Kind(), VALUE_UNDEFINED);
        for (const auto& [getter, expected] : c.reads) EXPECT_EQ(Num(Call(getter, {id})), expected) << getter;
    }
    EXPECT_TRUE(errors.Shown().empty());
    // Setting depth -50 on the second tile leaves the id list in its order of addition.
    EXPECT_EQ(Ids(), (std::vector<double>{first, id})) << "a new depth does not reorder the room's tiles";
    EXPECT_EQ(Num(Call("tile_get_x", {first})), 0) << "only the named tile changes";
}

// Every built-in that takes one tile id shows the one message for an unknown
// id, answers 0 if it answers at all, and changes nothing; without a room
// every id is unknown.
TEST_F(LegacyTileBuiltins, UnknownIdShowsTheMessageAndChangesNothing) {
    const double id = Add(1, 2, 3);
    // One past the only id issued, so no tile has it.
    const double unknown = id + 1;
    struct Case {
        const char* name;
        std::vector<ZQRValue> values; // after the id
    };
    const Case cases[] = {
        {"tile_get_x", {}},
        {"tile_get_y", {}},
        {"tile_get_left", {}},
        {"tile_get_top", {}},
        {"tile_get_width", {}},
        {"tile_get_height", {}},
        {"tile_get_depth", {}},
        {"tile_get_visible", {}},
        {"tile_get_xscale", {}},
        {"tile_get_yscale", {}},
        {"tile_get_blend", {}},
        {"tile_get_alpha", {}},
        {"tile_get_background", {}},
        {"tile_set_visible", {0}},
        {"tile_set_background", {9}},
        {"tile_set_region", {9, 9, 9, 9}},
        {"tile_set_position", {9, 9}},
        {"tile_set_depth", {9}},
        {"tile_set_scale", {9, 9}},
        {"tile_set_blend", {9}},
        {"tile_set_alpha", {9}},
        {"tile_delete", {}},
    };
    // First with the room, where the id simply does not exist, then with no running room, where
    // every id is unknown.
    for (bool withRoom : {true, false}) {
        Run_Room = withRoom ? &room : nullptr;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withRoom ? "" : " without a room"));
            // A fresh capture for each call, so that exactly one message per call is counted.
            ErrorCapture errors;
            std::vector<ZQRValue> args = {unknown};
            args.insert(args.end(), c.values.begin(), c.values.end());
            const ZQRValue r = Call(c.name, args);
            // Getters answer 0; setters and tile_delete answer undefined.
            if (std::string(c.name).rfind("tile_get_", 0) == 0)
                EXPECT_EQ(Num(r), 0);
            else
                EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
            ASSERT_EQ(errors.Shown().size(), 1u);
            EXPECT_EQ(ErrorReportMessage(errors.LastShown()), kNoTile) << errors.LastShown();
        }
    }
    // Back in the room, the real tile must be untouched: still the only id, at x 1 and visible,
    // although every setter and delete was tried.
    Run_Room = &room;
    EXPECT_EQ(Ids(), std::vector<double>{id});
    EXPECT_EQ(Num(Call("tile_get_x", {id})), 1);
    EXPECT_EQ(Num(Call("tile_get_visible", {id})), 1);
}

TEST_F(LegacyTileBuiltins, CountIdByIndexAndExistsAnswerWithoutMessages) {
    ErrorCapture errors;
    EXPECT_EQ(Num(Call("tile_get_count")), 0);
    const double a = Add(0, 0, 1);
    const double b = Add(0, 0, 2);
    EXPECT_EQ(Num(Call("tile_get_count")), 2);
    struct Case {
        const char* name;
        double arg, expected;
    };
    const Case cases[] = {
        {"tile_get_id", 0, a}, {"tile_get_id", 1, b}, {"tile_get_id", 2, -1},    {"tile_get_id", -1, -1},
        {"tile_exists", a, 1}, {"tile_exists", b, 1}, {"tile_exists", b + 1, 0}, {"tile_exists", -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(Call(c.name, {c.arg})), c.expected) << c.name << "(" << c.arg << ")";
    EXPECT_EQ(Call("tile_delete", {a}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Num(Call("tile_exists", {a})), 0);
    // Deleting a moves b to index 0.
    EXPECT_EQ(Num(Call("tile_get_id", {0})), b);
    EXPECT_TRUE(errors.Shown().empty());

    // With no room, every query answers empty, tile_add answers -1 and tile_get_ids is undefined,
    // all without a message.
    Run_Room = nullptr;
    EXPECT_EQ(Num(Call("tile_get_count")), 0);
    EXPECT_EQ(Num(Call("tile_get_id", {0})), -1);
    EXPECT_EQ(Num(Call("tile_exists", {b})), 0);
    EXPECT_EQ(Num(Call("tile_add", {background, 0, 0, 1, 1, 0, 0, 0})), -1);
    EXPECT_EQ(Call("tile_get_ids").Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.Shown().empty());
}

TEST_F(LegacyTileBuiltins, IdListsAreUndefinedWithoutTilesAndEmptyWithoutAMatch) {
    ErrorCapture errors;
    EXPECT_EQ(Call("tile_get_ids").Kind(), VALUE_UNDEFINED);
    // With no tiles, even a wrong argument count answers undefined silently, because the tile
    // count is checked first.
    EXPECT_EQ(Call("tile_get_ids", {5}).Kind(), VALUE_UNDEFINED) << "no tiles: answered before the count";
    EXPECT_EQ(Call("tile_get_ids_at_depth", {0}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.Shown().empty());

    const double a = Add(0, 0, 10);
    const double b = Add(0, 0, 20);
    const double c = Add(0, 0, 10);
    EXPECT_EQ(Ids(), (std::vector<double>{a, b, c}));
    EXPECT_EQ(Reals(Call("tile_get_ids_at_depth", {10})), (std::vector<double>{a, c}));
    EXPECT_EQ(Reals(Call("tile_get_ids_at_depth", {20})), std::vector<double>{b});
    // Depths match exactly: a depth slightly off, an unused depth or NaN gives an empty array, not
    // undefined.
    for (double depth : {10.000001, 30.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(Reals(Call("tile_get_ids_at_depth", {depth})).empty()) << depth;
    EXPECT_TRUE(errors.Shown().empty());

    // Once tiles exist, the extra argument is caught: undefined plus "Incorrect argument count".
    EXPECT_EQ(Call("tile_get_ids", {5}).Kind(), VALUE_UNDEFINED);
    ASSERT_EQ(errors.Shown().size(), 1u);
    EXPECT_EQ(ErrorReportMessage(errors.LastShown()), "Incorrect argument count") << errors.LastShown();
}

// Nearest centre wins, the first in the room's array on a tie; the far edges
// are outside; tiles of other depths are never found.
TEST_F(LegacyTileBuiltins, LayerFindTakesTheNearestCentre) {
    const double a = Add(0, 0, 10); // centre (5, 5)
    // Tiles are 10 × 10 by default, so b covers x 4 to 14 and overlaps a from x 4 to 10.
    const double b = Add(4, 0, 10); // centre (9, 5)
    Add(0, 0, 11);                  // covers the same points at another depth
    const double wide = Add(0, 20, 10, 4, 4);
    // Scaling x by 3 stretches the 4-wide tile to 12.
    Call("tile_set_scale", {wide, 3, 1}); // (0, 20) to (12, 24)
    ErrorCapture errors;
    struct Case {
        double x, y, expected;
    };
    // At (7, 5) both centres are 2 away, so a wins as the first. At (10, 5) a's right edge is
    // outside, leaving only b. (14, 5), (12, 21) and (5, 10) lie on far edges, while (0, 0) is on
    // a near edge.
    const Case cases[] = {
        {5, 5, a},  {8, 5, b},   {7, 5, a}, // equally near: the first
        {10, 5, b}, {14, 5, -1}, {0, 0, a}, {11.5, 21, wide}, {12, 21, -1}, {5, 10, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Num(Call("tile_layer_find", {10, c.x, c.y})), c.expected) << c.x << ", " << c.y;
    // Depth 12 has no tiles, so nothing is found even where tiles cover the point.
    EXPECT_EQ(Num(Call("tile_layer_find", {12, 5, 5})), -1);
    EXPECT_TRUE(errors.Shown().empty());
}

TEST_F(LegacyTileBuiltins, LayerOperationsTouchOneDepthAndKeepTheOrder) {
    const double a = Add(0, 0, 1);
    const double b = Add(0, 0, 2);
    const double c = Add(20, 0, 1);
    const double d = Add(0, 0, 3);
    ErrorCapture errors;
    auto visible = [&] {
        std::vector<double> out;
        for (double id : {a, b, c, d}) out.push_back(Num(Call("tile_get_visible", {id})));
        return out;
    };

    // Hiding depth 1 affects only a and c; showing it restores all four.
    Call("tile_layer_hide", {1});
    EXPECT_EQ(visible(), (std::vector<double>{0, 1, 0, 1}));
    Call("tile_layer_show", {1});
    EXPECT_EQ(visible(), (std::vector<double>{1, 1, 1, 1}));

    // The shift adds (2.5, -3) to both depth-1 tiles: c's x goes from 20 to 22.5 and a's y from 0
    // to -3, while b at depth 2 stays put.
    Call("tile_layer_shift", {1, 2.5, -3});
    EXPECT_EQ(Num(Call("tile_get_x", {c})), 22.5);
    EXPECT_EQ(Num(Call("tile_get_y", {a})), -3);
    EXPECT_EQ(Num(Call("tile_get_x", {b})), 0);

    // Moving depth 1 to 7 carries a and c across and leaves the room's id order as it was.
    Call("tile_layer_depth", {1, 7});
    EXPECT_EQ(Reals(Call("tile_get_ids_at_depth", {7})), (std::vector<double>{a, c}));
    EXPECT_TRUE(Reals(Call("tile_get_ids_at_depth", {1})).empty());
    EXPECT_EQ(Ids(), (std::vector<double>{a, b, c, d}));

    // After the shift, c spans x 22.5 to 32.5 and y -3 to 7, while a ends at x 12.5, so only c is
    // deleted.
    Call("tile_layer_delete_at", {7, 23, 0}); // only c holds the point
    EXPECT_EQ(Ids(), (std::vector<double>{a, b, d}));

    // e shares depth 2 with b, so deleting that depth removes both.
    const double e = Add(0, 0, 2);
    Call("tile_layer_delete", {2});
    EXPECT_EQ(Ids(), (std::vector<double>{a, d}));
    EXPECT_EQ(Num(Call("tile_get_id", {1})), d) << "a later tile's new index gives the same id";
    EXPECT_EQ(Num(Call("tile_exists", {e})), 0);

    // Depth 99 holds no tiles: every layer operation on it changes nothing and shows no message.
    for (const char* name : {"tile_layer_hide", "tile_layer_show", "tile_layer_delete"}) Call(name, {99});
    Call("tile_layer_shift", {99, 1, 1});
    Call("tile_layer_delete_at", {99, 0, 0});
    Call("tile_layer_depth", {99, 1});
    EXPECT_EQ(Ids(), (std::vector<double>{a, d}));
    EXPECT_TRUE(errors.Shown().empty()) << "layer operations report nothing";
}

} // namespace
