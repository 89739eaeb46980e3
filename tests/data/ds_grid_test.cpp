// Grids: sizes (refused when negative or too large, never overflowing),
// resizing, rectangles and disks at the edges, grid-to-grid operations on
// overlapping regions, the queries and searches in column order, sorting by
// a column, shuffling with a fixed seed, and the checked and release cell
// access of built-ins and compiled code.
#include <algorithm>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/random.h"
#include "core/settings/run_state.h"
#include "data/ds_grid.h"
#include "ds_fixture.h"

namespace FDS = Function_Data_Structures;

namespace {

class DsGrid : public DsTest {
protected:
    // Scripts see the grid index as the real in the returned value; a refused size still yields an
    // index, which the refused-size loop below relies on.
    int NewGrid(int w, int h) { return static_cast<int>(Call("ds_grid_create", {w, h}).val); }
    // Dereferences the table entry unchecked, so it is only used with indices of grids that exist.
    static CDS_Grid& G(int grid) { return *FDS::thegrids.Get(grid); }
    // The grid's real cells, rows top to bottom, as text: "0 1\n2 3\n".
    static std::string Picture(int grid) {
        // Any cell that is not a real, such as a string or an undefined value, prints as "?".
        std::string text;
        for (int y = 0; y < G(grid).Height(); ++y) {
            for (int x = 0; x < G(grid).Width(); ++x) {
                const RValue* cell = G(grid).Cell(x, y);
                if (x != 0) text += ' ';
                text += cell->kind == VALUE_REAL ? std::to_string(static_cast<int>(cell->val)) : "?";
            }
            text += "\n";
        }
        return text;
    }
    // Fills cell (x, y) with 10 * y + x.
    void Number(int grid) {
        // Width and height are read again on every pass, so this also numbers a grid after a
        // resize; for example, cell (2, 1) holds 12.
        for (int y = 0; y < G(grid).Height(); ++y)
            for (int x = 0; x < G(grid).Width(); ++x) Call("ds_grid_set", {grid, x, y, 10 * y + x});
    }
};

} // namespace

TEST_F(DsGrid, CreateResizeAndRefusedSizes) {
    int grid = NewGrid(3, 2);
    EXPECT_TRUE(IsReal(Call("ds_grid_width", {grid}), 3));
    EXPECT_TRUE(IsReal(Call("ds_grid_height", {grid}), 2));
    EXPECT_EQ(Picture(grid), "0 0 0\n0 0 0\n");
    Number(grid);
    Call("ds_grid_resize", {grid, 2, 3});
    // After numbering, the 3 x 2 grid holds rows 0 1 2 and 10 11 12. Resizing to 2 x 3 keeps the
    // overlapping cells 0 1 and 10 11, and the new third row reads as zeros.
    EXPECT_EQ(Picture(grid), "0 1\n10 11\n0 0\n");

    // Negative, too large and overflowing sizes never reach the allocator.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{-1, 5}, {5, -1}, {65536, 65536}, {2147483647, 2}}) {
        // A fresh capture makes the count below see only this size's refusal.
        ClearOutput();
        int refused = NewGrid(w, h);
        // The refused create still makes a grid, but with no cells.
        EXPECT_EQ(G(refused).Width(), 0);
        EXPECT_EQ(G(refused).Height(), 0);
        EXPECT_EQ(Printed("is refused"), 1) << w << " x " << h;
    }
    // A size too large to allocate leaves the grid as it was. It raises no error, unlike the zero
    // dimension below.
    Call("ds_grid_resize", {grid, 70000, 70000});
    EXPECT_EQ(G(grid).Width(), 2);
    EXPECT_EQ(m_errors.Count(), 0);
    Call("ds_grid_resize", {grid, 0, 3}); // reported with abort set
    EXPECT_TRUE(m_errors.ShownContains("Error: Can not resize a grid with a dimension of <=0"));
    EXPECT_TRUE(aborterror);
    // Clearing the abort flag and the pending room keeps the reported error from affecting the
    // calls that follow.
    aborterror = false;
    New_Room = ROOM_NONE;
    EXPECT_EQ(G(grid).Width(), 2);

    int empty = NewGrid(0, 4); // no cells at all
    // On a grid with no cells, region writes, shuffling and sums all find nothing to visit, so the
    // sum is 0.
    Call("ds_grid_set_region", {empty, 0, 0, 10, 10, 1});
    Call("ds_grid_shuffle", {empty});
    EXPECT_TRUE(IsReal(Call("ds_grid_get_sum", {empty, 0, 0, 10, 10}), 0));
}

TEST_F(DsGrid, RectanglesAreCutToTheGrid) {
    int grid = NewGrid(4, 4);
    // The corners may come in either order. x from -3 to 5 is cut to columns 0..3, and y from 1 to
    // 5 is cut to rows 1..3, so row 0 keeps its zeros.
    Call("ds_grid_set_region", {grid, 5, 5, -3, 1, 1});
    EXPECT_EQ(Picture(grid), "0 0 0 0\n1 1 1 1\n1 1 1 1\n1 1 1 1\n");
    Call("ds_grid_add_region", {grid, 0, 0, 1, 1, 2});
    Call("ds_grid_multiply_region", {grid, 3, 3, 3, 3, 5});
    EXPECT_EQ(Picture(grid), "2 2 0 0\n3 3 1 1\n1 1 1 1\n1 1 1 5\n");
    Call("ds_grid_set_region", {grid, 9, 9, 20, 20, 7}); // wholly outside
    // A full int range along x fills all of row 0 without overflowing the cut.
    Call("ds_grid_set_region", {grid, -2147483647 - 1, 0, 2147483647, 0, 8});
    EXPECT_EQ(Picture(grid), "8 8 8 8\n3 3 1 1\n1 1 1 1\n1 1 1 5\n");
    // The rows sum to 32 + 8 + 4 + 8 = 52.
    EXPECT_TRUE(IsReal(Call("ds_grid_get_sum", {grid, 0, 0, 3, 3}), 52));
    EXPECT_TRUE(IsReal(Call("ds_grid_get_mean", {grid, 0, 1, 1, 1}), 3));
}

TEST_F(DsGrid, DisksAreCellPositionsWithinTheRadius) {
    int grid = NewGrid(5, 5);
    Call("ds_grid_set_disk", {grid, 2, 2, 1, 1});
    EXPECT_EQ(Picture(grid), "0 0 0 0 0\n0 0 1 0 0\n0 1 1 1 0\n0 0 1 0 0\n0 0 0 0 0\n");
    // The diagonal neighbours lie about 1.41 from the centre, so radius 1.5 reaches them. They get
    // 1, while the plus-shaped cells already set reach 2.
    Call("ds_grid_add_disk", {grid, 2, 2, 1.5, 1});
    EXPECT_EQ(Picture(grid), "0 0 0 0 0\n0 1 2 1 0\n0 2 2 2 0\n0 1 2 1 0\n0 0 0 0 0\n");
    // The three cells the corner disk reaches hold 0, so multiplying by 9 leaves them at 0.
    Call("ds_grid_multiply_disk", {grid, 0, 0, 1, 9}); // at the corner: three cells
    // Radius 1.5 at the corner covers (0,0), (1,0), (0,1) and (1,1), which sum to 0 + 0 + 0 + 1.
    EXPECT_TRUE(IsReal(Call("ds_grid_get_disk_sum", {grid, 0, 0, 1.5}), 1));
    EXPECT_TRUE(IsReal(Call("ds_grid_get_disk_mean", {grid, 2, 2, 1}), 2));
    EXPECT_TRUE(IsReal(Call("ds_grid_get_disk_max", {grid, 2, 2, 1.5}), 2));
    EXPECT_TRUE(IsReal(Call("ds_grid_value_disk_exists", {grid, 2, 2, 1, 2}), 1));
    // Each diagonal cell holds 1, and the result is the one at (1,1).
    EXPECT_TRUE(IsReal(Call("ds_grid_value_disk_x", {grid, 2, 2, 1.5, 1}), 1));
    EXPECT_TRUE(IsReal(Call("ds_grid_value_disk_y", {grid, 2, 2, 1.5, 1}), 1));
    EXPECT_TRUE(IsReal(Call("ds_grid_value_disk_x", {grid, 2, 2, 1.5, 7}), -1));

    // Centres and radii a conversion could not hold touch nothing.
    std::string before = Picture(grid);
    for (double centre : {1e300, -1e300, double(NAN), double(INFINITY)})
        Call("ds_grid_set_disk", {grid, centre, 2, 1, 5});
    for (double radius : {double(NAN), -1e300, -double(INFINITY)})
        Call("ds_grid_set_disk", {grid, 2, 2, radius, 5});
    EXPECT_EQ(Picture(grid), before);
    // A centre and radius that convert reach every cell here, however far the centre lies outside
    // the grid.
    Call("ds_grid_set_disk", {grid, -1e9, 2, 2e9, 4}); // a disk that covers everything
    EXPECT_EQ(Picture(grid), "4 4 4 4 4\n4 4 4 4 4\n4 4 4 4 4\n4 4 4 4 4\n4 4 4 4 4\n");
}

TEST_F(DsGrid, QueriesAcrossKindsInColumnOrder) {
    int grid = NewGrid(3, 1);
    Call("ds_grid_set", {grid, 0, 0, 1});
    Call("ds_grid_set", {grid, 1, 0, "2"});
    Call("ds_grid_set", {grid, 2, 0, I32(3)});
    // The sum comes to 6 with the string "2" and the int32 3 included. The mean of 1 below comes
    // from the real cell alone, and the disk sum over the same three cells is also 1.
    EXPECT_TRUE(IsReal(Call("ds_grid_get_sum", {grid, 0, 0, 2, 0}), 6));
    EXPECT_TRUE(IsReal(Call("ds_grid_get_mean", {grid, 0, 0, 2, 0}), 1)); // only the real counts
    EXPECT_TRUE(IsReal(Call("ds_grid_get_disk_sum", {grid, 1, 0, 1}), 1));

    int extremes = NewGrid(3, 1);
    Call("ds_grid_set", {extremes, 0, 0, 3});
    Call("ds_grid_set", {extremes, 1, 0, 7});
    // This differs from 7 by less than the 1e-8 tolerance, so the two compare equal.
    Call("ds_grid_set", {extremes, 2, 0, 7.00000000001});
    EXPECT_TRUE(IsReal(Call("ds_grid_get_max", {extremes, 0, 0, 2, 0}), 7)); // the first visited
    // The corners are given right to left, and the region is the same.
    EXPECT_TRUE(IsReal(Call("ds_grid_get_min", {extremes, 2, 0, 0, 0}), 3));
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get_max", {extremes, 5, 5, 9, 9})));

    int search = NewGrid(3, 3);
    Call("ds_grid_set", {search, 1, 0, "v"});
    Call("ds_grid_set", {search, 0, 2, "v"});
    // Column 0 is searched before column 1, so the "v" at (0,2) is found before the one at (1,0).
    EXPECT_TRUE(IsReal(Call("ds_grid_value_x", {search, 0, 0, 2, 2, "v"}), 0)); // column order
    EXPECT_TRUE(IsReal(Call("ds_grid_value_y", {search, 0, 0, 2, 2, "v"}), 2));
    // The region (1,1) to (2,2) holds neither "v", which gives 0 here and -1 for the position.
    EXPECT_TRUE(IsReal(Call("ds_grid_value_exists", {search, 1, 1, 2, 2, "v"}), 0));
    EXPECT_TRUE(IsReal(Call("ds_grid_value_y", {search, 1, 1, 2, 2, "v"}), -1));

    // A mix of strings and numbers is pointed out in debug mode only.
    Call("ds_grid_get_max", {grid, 0, 0, 2, 0});
    EXPECT_EQ(Printed("Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n"),
              1);
    g_DebugMode = false;
    Call("ds_grid_get_min", {grid, 0, 0, 2, 0});
    // With debug mode off, the count stays at 1.
    EXPECT_EQ(Printed("Warning::"), 1);
}

TEST_F(DsGrid, GridRegionsOverlapAndCut) {
    int grid = NewGrid(4, 4);
    Number(grid);
    // The copy reads the source as it was before any write. For example, (2,2) gets 11, the old
    // value of (1,1), not the 0 that was just written to (1,1).
    Call("ds_grid_set_grid_region", {grid, grid, 0, 0, 2, 2, 1, 1}); // shifted onto itself
    EXPECT_EQ(Picture(grid), "0 1 2 3\n10 0 1 2\n20 10 11 12\n30 20 21 22\n");
    Number(grid);
    Call("ds_grid_set_grid_region", {grid, grid, 1, 1, 3, 3, 0, 0}); // the other way
    EXPECT_EQ(Picture(grid), "11 12 13 3\n21 22 23 13\n31 32 33 23\n30 31 32 33\n");

    int source = NewGrid(4, 2);
    Number(source);
    int target = NewGrid(3, 3);
    // Source columns 0 and 1 would land at x -2 and -1, so they are dropped. Columns 2 and 3 land
    // at x 0 and 1 in rows 1 and 2.
    Call("ds_grid_set_grid_region", {target, source, 0, 0, 3, 1, -2, 1}); // first two columns dropped
    EXPECT_EQ(Picture(target), "0 0 0\n2 3 0\n12 13 0\n");
    // Only source columns 0 and 1 fit from x 1. For example, (1,2) becomes 13 + 10 = 23, and
    // multiplying (0,1) by source cell (2,0) below gives 2 * 2 = 4.
    Call("ds_grid_add_grid_region", {target, source, 0, 0, 3, 1, 1, 1}); // cut at the far edge
    Call("ds_grid_multiply_grid_region", {target, source, 2, 0, 2, 0, 0, 1});
    EXPECT_EQ(Picture(target), "0 0 0\n4 3 1\n12 23 11\n");
    // Destinations at the int extremes fall wholly outside and change nothing, without overflow.
    Call("ds_grid_set_grid_region", {target, source, 0, 0, 3, 1, -2147483647 - 1, 2147483647});
    Call("ds_grid_set_grid_region", {target, 99, 0, 0, 1, 1, 0, 0});
    EXPECT_EQ(NoSuchStructureReports(), 1);
    EXPECT_EQ(Picture(target), "0 0 0\n4 3 1\n12 23 11\n");
}

TEST_F(DsGrid, SortMovesWholeRows) {
    int grid = NewGrid(3, 4);
    const double keys[] = {5, 1, 9, 1};
    for (int y = 0; y < 4; ++y) {
        Call("ds_grid_set", {grid, 0, y, y});
        Call("ds_grid_set", {grid, 1, y, keys[y]});
        Call("ds_grid_set", {grid, 2, y, 100 + y});
    }
    Call("ds_grid_sort", {grid, 1, false});
    // The keys 5, 1, 9, 1 descend to 9, 5, 1, 1. The two rows with key 1 stay in their original
    // order, row 1 then row 3.
    EXPECT_EQ(Picture(grid), "2 9 102\n0 5 100\n1 1 101\n3 1 103\n");
    Call("ds_grid_sort", {grid, 1, true});
    EXPECT_EQ(Picture(grid), "1 1 101\n3 1 103\n0 5 100\n2 9 102\n");
    // Columns outside the grid, past the width or negative, leave the rows untouched.
    Call("ds_grid_sort", {grid, 9, true});
    Call("ds_grid_sort", {grid, -1, true});
    EXPECT_EQ(Picture(grid), "1 1 101\n3 1 103\n0 5 100\n2 9 102\n");

    // Reals before strings, strings by their bytes.
    int mixed = NewGrid(1, 4);
    Call("ds_grid_set", {mixed, 0, 0, "b"});
    Call("ds_grid_set", {mixed, 0, 1, 2});
    Call("ds_grid_set", {mixed, 0, 2, "a"});
    Call("ds_grid_set", {mixed, 0, 3, 1});
    Call("ds_grid_sort", {mixed, 0, true});
    EXPECT_TRUE(IsReal(*G(mixed).Cell(0, 0), 1));
    EXPECT_TRUE(IsReal(*G(mixed).Cell(0, 1), 2));
    EXPECT_EQ(TextOf(*G(mixed).Cell(0, 2)), "a");
    EXPECT_EQ(TextOf(*G(mixed).Cell(0, 3)), "b");
}

TEST_F(DsGrid, ShuffleReplaysTheGeneratorsDraws) {
    int grid = NewGrid(3, 2);
    Number(grid);
    InitRandom(99);
    std::vector<int> expected = {0, 1, 2, 10, 11, 12}; // x + 3y order
    for (int k = 0; k < 8 * 6; ++k) {
        // Each exchange draws x1, x2, y1 and y2 in this order, and a cell's place is x + 3y.
        // Reseeding with 99 before the shuffle replays the same 48 draws.
        int x1 = ZQRandom(3), x2 = ZQRandom(3), y1 = ZQRandom(2), y2 = ZQRandom(2);
        std::swap(expected[x1 + 3 * y1], expected[x2 + 3 * y2]);
    }
    InitRandom(99);
    Call("ds_grid_shuffle", {grid});
    std::vector<int> got;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) got.push_back(static_cast<int>(G(grid).Cell(x, y)->val));
    EXPECT_EQ(got, expected);
}

TEST_F(DsGrid, CheckedAndReleaseCellAccess) {
    int grid = NewGrid(3, 3);
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {grid, 10, 0})));
    // The message names grid 0 because this is the first grid made since setup destroyed all
    // structures.
    EXPECT_EQ(Printed("Grid 0, index out of bounds reading [10,0] - size is [3,3]\n"), 1);
    Call("ds_grid_set", {grid, -1, 2, 5});
    EXPECT_EQ(Printed("Grid 0, index out of bounds writing [-1,2] - size is [3,3]\n"), 1);
    Call("ds_grid_add", {grid, 3, 0, 5});
    EXPECT_EQ(Printed("writing [3,0]"), 1);
    // An out-of-bounds set_post yields undefined, while set_pre still returns the value it was
    // given.
    EXPECT_TRUE(IsUndefined(Call("ds_grid_set_post", {grid, 0, 3, 5})));
    EXPECT_TRUE(IsReal(Call("ds_grid_set_pre", {grid, 0, 3, 5}), 5));
    // set_post returns what the cell held before: first 0, then 6. Multiplying 7 by 2 gives the 14
    // read back.
    EXPECT_TRUE(IsReal(Call("ds_grid_set_post", {grid, 1, 1, 6}), 0));
    EXPECT_TRUE(IsReal(Call("ds_grid_set_post", {grid, 1, 1, 7}), 6));
    Call("ds_grid_multiply", {grid, 1, 1, 2});
    EXPECT_TRUE(IsReal(Call("ds_grid_get", {grid, 1, 1}), 14));

    // The release pair checks as well, without a word.
    Setup_SetupDataStructureFunctions(false);
    ClearOutput();
    Call("ds_grid_set", {grid, 1000000, 0, 5});
    Call("ds_grid_set", {99, 0, 0, 5});
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {grid, 0, -7})));
    EXPECT_TRUE(IsUndefined(Call("ds_grid_get", {99, 0, 0})));
    Call("ds_grid_set", {grid, 2, 2, 8});
    EXPECT_TRUE(IsReal(Call("ds_grid_get", {grid, 2, 2}), 8));
    EXPECT_EQ(Output(), "");
    Setup_SetupDataStructureFunctions(true);
    Call("ds_grid_get", {99, 0, 0});
    EXPECT_EQ(NoSuchStructureReports(), 1);
}

TEST_F(DsGrid, CompiledEntriesNeverLeaveTheGrid) {
    int grid = ZQVTL_ds_grid_create(2, 2);
    ZQVTL_ds_grid_set(grid, 1, 1, ZQRValue("x"));
    EXPECT_EQ(TextOf(*ZQVTL_ds_grid_get(grid, 1, 1)), "x");
    ZQVTL_ds_grid_set(grid, 2, 0, ZQRValue(1.0));
    EXPECT_EQ(Printed("writing [2,0]"), 1);
    // In debug mode, an out-of-range read is reported and returns cell (0,0) itself rather than
    // null.
    EXPECT_EQ(ZQVTL_ds_grid_get(grid, 0, -1), G(grid).Cell(0, 0)); // debug: cell (0, 0)
    EXPECT_EQ(Printed("reading [0,-1]"), 1);
    // A missing grid gives a null pointer and one report.
    EXPECT_EQ(ZQVTL_ds_grid_get(99, 0, 0), nullptr);
    EXPECT_EQ(NoSuchStructureReports(), 1);
    int empty = ZQVTL_ds_grid_create(0, 0);
    // A grid without cells still returns a value to read, and that value is undefined.
    EXPECT_TRUE(IsUndefined(*ZQVTL_ds_grid_get(empty, 0, 0)));

    // Outside debug mode, compiled access stays silent and out-of-range reads yield undefined.
    g_DebugMode = false;
    ClearOutput();
    ZQVTL_ds_grid_set(grid, -5, 0, ZQRValue(1.0));
    ZQVTL_ds_grid_set(99, 0, 0, ZQRValue(1.0));
    EXPECT_TRUE(IsUndefined(*ZQVTL_ds_grid_get(grid, 5, 5)));
    EXPECT_TRUE(IsUndefined(*ZQVTL_ds_grid_get(99, 0, 0)));
    EXPECT_EQ(Output(), "");
}

TEST_F(DsGrid, CopyClearAndStringCells) {
    int grid = NewGrid(2, 2);
    Call("ds_grid_clear", {grid, "ab"});
    // Adding a string to a string joins them, so "ab" + "cd" gives "abcd".
    Call("ds_grid_add", {grid, 0, 0, "cd"});
    Call("ds_grid_add_region", {grid, 1, 0, 1, 1, 2}); // a number onto a string: the number
    Call("ds_grid_multiply", {grid, 0, 1, 3});         // a string is not multiplied
    EXPECT_EQ(TextOf(*G(grid).Cell(0, 0)), "abcd");
    EXPECT_TRUE(IsReal(*G(grid).Cell(1, 1), 2));
    EXPECT_EQ(TextOf(*G(grid).Cell(0, 1)), "ab");
    Call("ds_grid_copy", {grid, grid});
    EXPECT_EQ(TextOf(*G(grid).Cell(0, 0)), "abcd");
    int copy = NewGrid(5, 1);
    // Copying takes the source's size, so the 5 x 1 target becomes 2 x 2.
    Call("ds_grid_copy", {copy, grid});
    EXPECT_EQ(G(copy).Width(), 2);
    EXPECT_EQ(TextOf(*G(copy).Cell(0, 0)), "abcd");
    Call("ds_grid_copy", {copy, 42});
    EXPECT_EQ(NoSuchStructureReports(), 1);
    Call("ds_grid_destroy", {grid});
    // The copy's strings outlive the destroyed source grid.
    EXPECT_EQ(TextOf(*G(copy).Cell(0, 1)), "ab");
}
