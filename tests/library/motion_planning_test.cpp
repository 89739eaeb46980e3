// Motion planning: grid handles and refused sizes, the breadth-first paths
// (corners never cut, the left-first walk back, labels cleared), the copy
// into a data-structure grid, and the two step planners in a room with a
// solid block (direction order, blocked goals, bounded and restoring path
// searches).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "error_capture.h"
#include "instance_fixture.h"
#include "library/motion_grid.h"
#include "world/builtins/game_builtin_hooks.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

namespace {

ZQRValue CallMp(const char* name, std::vector<ZQRValue> args, CInstance* self = nullptr) {
    ZQRValue result;
    for (const BuiltinRow& row : MotionPlanning_Rows()) {
        if (std::strcmp(row.name, name) != 0) continue;
        RFunction entry{};
        std::strncpy(entry.f_name, name, sizeof entry.f_name - 1);
        const int argc = static_cast<int>(args.size());
        ZQBuiltinCall call(&entry, args.data(), argc);
        row.routine(result, self, nullptr, argc, args.data());
        return result;
    }
    ADD_FAILURE() << name;
    return result;
}

std::vector<std::pair<float, float>> Points(const CPath* path) {
    std::vector<std::pair<float, float>> out;
    for (int k = 0; k < path->GetCount(); ++k) out.emplace_back(path->GetPoint(k).x, path->GetPoint(k).y);
    return out;
}

using PointList = std::vector<std::pair<float, float>>;

class MotionGrid : public ::testing::Test {
protected:
    void TearDown() override { FINALIZE_Motion_Grid(); }
    CPath m_path;
};

TEST_F(MotionGrid, HandlesAreReusedAndBadSizesRefused) {
    EXPECT_EQ(Motion_Grid_Create(0, 0, 10, 10, 32, 32), 0);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 10, 10, 32, 32), 1);
    Motion_Grid_Destroy(0);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 4, 4, 8, 8), 0);
    // Zero or negative cells would divide by zero; a grid of 2^40 cells
    // cannot be made. None takes a slot.
    for (auto [h, v, w, hh] :
         {std::tuple{10, 10, 0, 32}, {10, 10, 32, -1}, {-1, 10, 32, 32}, {1 << 20, 1 << 20, 1, 1}})
        EXPECT_EQ(Motion_Grid_Create(0, 0, h, v, w, hh), -1);
    EXPECT_EQ(Motion_Grid_Create(0, 0, 1, 1, 1, 1), 2);
    // Bad handles do nothing and get_cell answers -1.
    Motion_Grid_AddCell(7, 0, 0);
    EXPECT_EQ(Motion_Grid_GetCell(7, 0, 0), -1);
    EXPECT_EQ(Motion_Grid_GetCell(-1, 0, 0), -1);
    EXPECT_FALSE(Motion_Grid_Path(9, &m_path, 0, 0, 1, 1, true));
}

TEST_F(MotionGrid, CellsAndRectangles) {
    const int g = Motion_Grid_Create(0, 0, 10, 10, 32, 32);
    EXPECT_EQ(Motion_Grid_GetCell(g, 10, 0), -1); // outside
    EXPECT_EQ(Motion_Grid_GetCell(g, 3, 3), 0);
    Motion_Grid_AddCell(g, 3, 3);
    EXPECT_EQ(Motion_Grid_GetCell(g, 3, 3), -1);
    Motion_Grid_ClearCell(g, 3, 3);
    EXPECT_EQ(Motion_Grid_GetCell(g, 3, 3), 0);
    // Less than one cell left of the grid still covers column 0 only.
    Motion_Grid_AddRectangle(g, -10, -10, 5, 5);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(Motion_Grid_GetCell(g, i, j), i == 0 && j == 0 ? -1 : 0);
    // Corners given in either order; the far side is clamped.
    Motion_Grid_AddRectangle(g, 1000, 100, 300, 64);
    EXPECT_EQ(Motion_Grid_GetCell(g, 9, 3), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 9, 2), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 8, 2), 0);
    Motion_Grid_ClearRectangle(g, 0, 0, 319, 319);
    EXPECT_EQ(Motion_Grid_GetCell(g, 9, 3), 0);
    Motion_Grid_AddRectangle(g, -500, -500, -400, -400); // misses the grid
    EXPECT_EQ(Motion_Grid_GetCell(g, 0, 0), 0);
    Motion_Grid_AddRectangle(g, 0, 0, 319, 319);
    Motion_Grid_ClearAll(g);
    EXPECT_EQ(Motion_Grid_GetCell(g, 5, 5), 0);
}

TEST_F(MotionGrid, PathsFollowTheSearchOrder) {
    const int g = Motion_Grid_Create(0, 0, 3, 3, 32, 32);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> forbidden;
        int xs, ys, xg, yg;
        bool diag, found;
        PointList points;
    } cases[] = {
        {"diagonal past a forbidden cell is not taken",
         {{1, 0}},
         16,
         16,
         48,
         48,
         true,
         true,
         {{16, 16}, {16, 48}, {48, 48}}},
        {"open diagonal is taken", {}, 16, 16, 48, 48, true, true, {{16, 16}, {48, 48}}},
        {"walk back prefers the left neighbour",
         {},
         16,
         16,
         80,
         80,
         false,
         true,
         {{16, 16}, {16, 48}, {16, 80}, {48, 80}, {80, 80}}},
        {"same cell gives two exact points", {}, 3, 5, 20, 30, true, true, {{3, 5}, {20, 30}}},
        {"start forbidden", {{0, 0}}, 16, 16, 80, 80, true, false, {}},
        {"goal forbidden", {{2, 2}}, 16, 16, 80, 80, true, false, {}},
        {"goal walled off", {{1, 2}, {1, 1}, {2, 1}}, 16, 16, 80, 80, true, false, {}},
        {"start outside", {}, 96, 16, 80, 80, true, false, {}},
        {"goal outside", {}, 16, 16, 80, -1, true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Motion_Grid_ClearAll(g);
        for (auto [i, j] : c.forbidden) Motion_Grid_AddCell(g, i, j);
        m_path.Clear();
        m_path.AddPoint(-7, -7, 1);
        EXPECT_EQ(Motion_Grid_Path(g, &m_path, c.xs, c.ys, c.xg, c.yg, c.diag), c.found);
        if (c.found) {
            EXPECT_EQ(Points(&m_path), c.points);
            EXPECT_EQ(m_path.GetKind(), 0);
            EXPECT_FALSE(m_path.GetClosed());
        } else {
            EXPECT_EQ(Points(&m_path), (PointList{{-7, -7}})); // left as it was
        }
        // Labels never outlive the search.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const int v = Motion_Grid_GetCell(g, i, j);
                EXPECT_TRUE(v == 0 || v == -1) << i << "," << j << "=" << v;
            }
    }
}

// A large open grid with a maze-like wall fills the shared queue past its
// first size; the path found must be as short as the grid allows and never
// pass a forbidden cell.
TEST_F(MotionGrid, LargeSearchGrowsTheQueue) {
    const int n = 200;
    const int g = Motion_Grid_Create(0, 0, n, n, 1, 1);
    for (int i = 1; i < n; i += 2) {
        const int gap = (i / 2) % 2 == 0 ? n - 1 : 0;
        for (int j = 0; j < n; ++j)
            if (j != gap) Motion_Grid_AddCell(g, i, j);
    }
    ASSERT_TRUE(Motion_Grid_Path(g, &m_path, 0, 0, n - 2, 0, false));
    for (const auto& [x, y] : Points(&m_path))
        EXPECT_EQ(Motion_Grid_GetCell(g, static_cast<int>(x), static_cast<int>(y)), 0);
    // Each wall crossed costs a full column run.
    EXPECT_GT(m_path.GetCount(), (n / 2 - 1) * n);
}

TEST_F(MotionGrid, BuiltinsReportMissingPathsAndCopyToDsGrid) {
    ErrorCapture errors;
    EXPECT_EQ(CallMp("mp_grid_create", {ZQRValue(0.0), ZQRValue(0.0), ZQRValue(3.0), ZQRValue(2.0),
                                        ZQRValue(32.0), ZQRValue(32.0)})
                  .val,
              0.0);
    CallMp("mp_grid_add_cell", {ZQRValue(0.0), ZQRValue(2.0), ZQRValue(1.0)});
    EXPECT_EQ(CallMp("mp_grid_get_cell", {ZQRValue(0.0), ZQRValue(2.0), ZQRValue(1.0)}).val, -1.0);
    const ZQRValue r = CallMp("mp_grid_path", {ZQRValue(0.0), ZQRValue(999.0), ZQRValue(1.0), ZQRValue(1.0),
                                               ZQRValue(40.0), ZQRValue(40.0), ZQRValue(1.0)});
    EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.ShownContains("Trying to assign to a non-existing path."));

    auto* small = new CDS_Grid(2, 2);
    auto* right = new CDS_Grid(3, 2);
    const int smallId = Function_Data_Structures::thegrids.Add(small),
              rightId = Function_Data_Structures::thegrids.Add(right);
    Motion_Grid_to_dsGrid(0, smallId);
    EXPECT_TRUE(errors.ShownContains("Error, grid sizes do not match (mp_grid_to_ds_grid) \n"));
    Motion_Grid_to_dsGrid(5, rightId);
    EXPECT_TRUE(errors.ShownContains("Invalid source or destination grid"));
    Motion_Grid_to_dsGrid(0, rightId);
    EXPECT_EQ(right->Cell(2, 1)->val, -1.0);
    EXPECT_EQ(right->Cell(1, 1)->val, 0.0);
    Function_Data_Structures::thegrids.DeleteAll();
}

// ---- stepping, in a room: object 0 moves (32-pixel box about its origin),
// object 1 is a solid block of the same box.
class MotionStepping : public InstanceScene {
protected:
    void SetUp() override {
        InstanceScene::SetUp();
        MakeObjects(2);
        for (int i = 0; i < 2; ++i) Object_Data(i)->m_spriteIndex = 0;
        Object_Data(1)->m_flags = OBJECT_FLAG_SOLID;
        m_mover = m_room->AddInstance(100, 100, 0);
    }
    void TearDown() override {
        Motion_Potential_Reset();
        InstanceScene::TearDown();
    }
    CInstance* m_mover = nullptr;
    CPath m_path;
};

// Instances forbid the cells under their box; marked ones are skipped.
TEST_F(MotionStepping, GridAddInstances) {
    const int g = Motion_Grid_Create(0, 0, 10, 10, 32, 32);
    CInstance* block = m_room->AddInstance(64, 64, 1); // box 48..79
    m_room->AddInstance(250, 250, 1)->i_marked = true;
    CallMp("mp_grid_add_instances", {ZQRValue(static_cast<double>(g)), ZQRValue(1.0), ZQRValue(0.0)});
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(Motion_Grid_GetCell(g, i, j), (i == 1 || i == 2) && (j == 1 || j == 2) ? -1 : 0)
                << i << "," << j;
    // Precise: each cell is asked of the instance's collision test.
    Motion_Grid_ClearAll(g);
    block->SetPosition(64, 48); // box 48..79 by 32..63: rows 1 only
    CallMp("mp_grid_add_instances", {ZQRValue(static_cast<double>(g)), ZQRValue(1.0), ZQRValue(1.0)});
    EXPECT_EQ(Motion_Grid_GetCell(g, 1, 1), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 2, 1), -1);
    EXPECT_EQ(Motion_Grid_GetCell(g, 1, 2), 0);
    EXPECT_EQ(Motion_Grid_GetCell(g, 7, 7), 0);
    FINALIZE_Motion_Grid();
}

TEST_F(MotionStepping, LinearStep) {
    EXPECT_EQ(
        CallMp("mp_linear_step", {ZQRValue(110.0), ZQRValue(100.0), ZQRValue(4.0), ZQRValue(0.0)}, m_mover)
            .val,
        0.0);
    EXPECT_FLOAT_EQ(m_mover->i_x, 104.0f);
    EXPECT_TRUE(Motion_Linear_Step(m_mover, 104, 97, 4, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_y, 97.0f);
    EXPECT_FLOAT_EQ(m_mover->i_direction, 90.0f);
    // A goal within a step but blocked counts as reached without moving.
    m_room->AddInstance(136, 97, 1);
    EXPECT_TRUE(Motion_Linear_Step(m_mover, 107, 97, 4, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_x, 104.0f);
    // Blocked further away: no move, not reached.
    EXPECT_FALSE(Motion_Linear_Step(m_mover, 200, 97, 10, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_x, 104.0f);
}

TEST_F(MotionStepping, PotentialSettingsAndDirectionOrder) {
    CallMp("mp_potential_settings", {ZQRValue(0.0), ZQRValue(0.0), ZQRValue(0.0), ZQRValue(0.0)});
    // Settings of 1 each: facing 0 with the goal at 90, only a turn of 1
    // degree is allowed, found at the offset 89.
    EXPECT_FALSE(Motion_Potential_Step(m_mover, 100, 0, 5, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_direction, 1.0f);

    // Defaults: 90 and the offsets up to 50 turn more than 30 degrees; the
    // first direction tried for obstacles is 30.
    Motion_Potential_Reset();
    m_mover->SetPosition(100, 100);
    m_mover->SetDirection(0);
    EXPECT_FALSE(Motion_Potential_Step(m_mover, 100, 0, 5, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_direction, 30.0f);
    EXPECT_NEAR(m_mover->i_x, 100 + 5 * std::cos(30 * M_PI / 180), 1e-4);
    EXPECT_NEAR(m_mover->i_y, 100 - 5 * std::sin(30 * M_PI / 180), 1e-4);

    // Walled in on every side it may turn to: it turns on the spot.
    m_mover->SetPosition(100, 100);
    m_mover->SetDirection(0);
    m_room->AddInstance(125, 100, 1);
    EXPECT_FALSE(Motion_Potential_Step(m_mover, 300, 100, 5, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_direction, 30.0f);
    EXPECT_FLOAT_EQ(m_mover->i_x, 100.0f);
    Motion_Potential_Settings(30, 10, 3, false);
    m_mover->SetDirection(0);
    EXPECT_FALSE(Motion_Potential_Step(m_mover, 300, 100, 5, -3, false));
    EXPECT_FLOAT_EQ(m_mover->i_direction, 0.0f);
}

TEST_F(MotionStepping, DiffDirOfAnySizeIsBounded) {
    for (auto [a, b, want] : {std::tuple{10.0f, 350.0f, 20.0f},
                              {0.0f, 180.0f, 180.0f},
                              {-90.0f, 90.0f, 180.0f},
                              {720.0f + 45.0f, 0.0f, 45.0f}})
        EXPECT_NEAR(DiffDir(a, b), want, 1e-3) << a << " " << b;
    for (float huge : {1e30f, -1e30f, 3e38f, INFINITY}) {
        const float d = DiffDir(huge, 0.0f);
        EXPECT_TRUE(std::isnan(d) || (d >= 0.0f && d <= 180.0f)) << huge;
    }
}

TEST_F(MotionStepping, PathSearchesRestoreTheInstance) {
    m_mover->SetDirection(45);
    ASSERT_TRUE(Motion_Linear_Path(m_mover, &m_path, 120, 100, 8, -3, false));
    EXPECT_EQ(Points(&m_path), (PointList{{100, 100}, {108, 100}, {116, 100}, {120, 100}}));
    // Blocked halfway: false, the path holds what was found.
    CInstance* block = m_room->AddInstance(150, 100, 1);
    EXPECT_FALSE(Motion_Linear_Path(m_mover, &m_path, 300, 100, 8, -3, false));
    EXPECT_GT(m_path.GetCount(), 1);
    // A tiny step is bounded rather than searching for ever.
    EXPECT_FALSE(Motion_Linear_Path(m_mover, &m_path, 100000, 100, 1e-3f, 1, true));
    // Potential: a factor below 1 refuses; an unreachable goal inside the
    // block fails on length or stall, a huge factor still ends.
    EXPECT_FALSE(Motion_Potential_Path(m_mover, &m_path, 150, 100, 4, 0.5f, -3, false));
    EXPECT_FALSE(Motion_Potential_Path(m_mover, &m_path, 150, 100, 4, 3.0f, -3, false));
    EXPECT_FALSE(Motion_Potential_Path(m_mover, &m_path, 150, 100, 4, 1e30f, -3, false));
    block->SetPosition(1000, 1000);
    EXPECT_TRUE(Motion_Potential_Path(m_mover, &m_path, 100, 200, 4, 4.0f, -3, false));
    EXPECT_EQ(Points(&m_path).back(), (std::pair<float, float>{100, 200}));
    EXPECT_FLOAT_EQ(m_mover->i_x, 100.0f);
    EXPECT_FLOAT_EQ(m_mover->i_y, 100.0f);
    EXPECT_FLOAT_EQ(m_mover->i_direction, 45.0f);

    ErrorCapture errors;
    EXPECT_EQ(CallMp("mp_linear_path",
                     {ZQRValue(99.0), ZQRValue(0.0), ZQRValue(0.0), ZQRValue(4.0), ZQRValue(0.0)}, m_mover)
                  .Kind(),
              VALUE_UNDEFINED);
    EXPECT_TRUE(errors.ShownContains("Trying to assign to a non-existing path."));
}

} // namespace
