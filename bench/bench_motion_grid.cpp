// A grid path search on 256 x 256 cells with 30% of them forbidden, corner
// to corner: the motion-planning grid (labels in the cells, the path read
// back from them) beside a plain breadth-first search with a parent array
// over the same cells. Compare MotionGridPath with PlainBfs; "cells" is the
// path's point count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "library/motion_grid.h"
#include "world/motion/path.h"

namespace {

constexpr int kSide = 256;
constexpr int kCell = 4;

// The same forbidden cells for both searches; start and goal corners open.
std::vector<uint8_t> Forbidden() {
    std::mt19937 rng(64);
    std::vector<uint8_t> cells(kSide * kSide);
    for (auto& c : cells) c = rng() % 10 < 3 ? 1 : 0;
    // Open corners, so that start and goal join the large open region.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) cells[i * kSide + j] = cells[(kSide - 1 - i) * kSide + kSide - 1 - j] = 0;
    return cells;
}

void MotionGridPath(benchmark::State& state) {
    const std::vector<uint8_t> forbidden = Forbidden();
    const int grid = Motion_Grid_Create(0, 0, kSide, kSide, kCell, kCell);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            if (forbidden[i * kSide + j]) Motion_Grid_AddCell(grid, i, j);
    CPath path;
    const int far = kSide * kCell - 1;
    for (auto _ : state) {
        bool found = Motion_Grid_Path(grid, &path, 1, 1, far, far, true);
        benchmark::DoNotOptimize(found);
    }
    if (path.GetCount() == 0) state.SkipWithError("no path");
    state.counters["cells"] = path.GetCount();
    FINALIZE_Motion_Grid();
}
BENCHMARK(MotionGridPath)->Unit(benchmark::kMicrosecond);

// The peer: a breadth-first search over the same cells with the same moves
// (four sides, diagonals only past two open sides), a parent array and a
// vector queue, then the path walked back through the parents.
void PlainBfs(benchmark::State& state) {
    const std::vector<uint8_t> forbidden = Forbidden();
    std::vector<int32_t> parent(kSide * kSide);
    std::vector<int32_t> queue(kSide * kSide);
    std::vector<int32_t> route;
    auto blocked = [&](int i, int j) {
        return i < 0 || i >= kSide || j < 0 || j >= kSide || forbidden[i * kSide + j] != 0;
    };
    const int goal = kSide * kSide - 1;
    for (auto _ : state) {
        std::fill(parent.begin(), parent.end(), -1);
        int head = 0, tail = 0;
        parent[0] = 0;
        queue[tail++] = 0;
        while (head < tail) {
            const int cell = queue[head++];
            if (cell == goal) break;
            const int i = cell / kSide, j = cell % kSide;
            auto open = [&](int a, int b) { return !blocked(a, b) && parent[a * kSide + b] < 0; };
            const bool l = open(i - 1, j), r = open(i + 1, j), u = open(i, j - 1), d = open(i, j + 1);
            auto take = [&](int a, int b) {
                parent[a * kSide + b] = cell;
                queue[tail++] = a * kSide + b;
            };
            if (l) take(i - 1, j);
            if (r) take(i + 1, j);
            if (u) take(i, j - 1);
            if (d) take(i, j + 1);
            if (d && l && open(i - 1, j + 1)) take(i - 1, j + 1);
            if (u && l && open(i - 1, j - 1)) take(i - 1, j - 1);
            if (d && r && open(i + 1, j + 1)) take(i + 1, j + 1);
            if (u && r && open(i + 1, j - 1)) take(i + 1, j - 1);
        }
        route.clear();
        if (parent[goal] >= 0)
            for (int c = goal; c != 0; c = parent[c]) route.push_back(c);
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["cells"] = static_cast<double>(route.size()) + 1;
}
BENCHMARK(PlainBfs)->Unit(benchmark::kMicrosecond);

} // namespace
