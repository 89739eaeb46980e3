// Motion-planning grids: cells over the room, column by column (0 free, -1
// forbidden, positive labels only during a search), and the breadth-first
// search that writes the shortest cell path into a path resource. The flood
// labels the grid's own cells and the path is read back from the labels, so
// a search allocates nothing but, once, the shared queue.
#include "library/motion_grid.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/error.h"
#include "core/base/script_allocation.h"
#include "core/values/rvalue.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "model/instances/instance.h"
#include "render/draw_primitives.h"
#include "world/motion/path.h"

namespace {

// Speed given to every point BuildPath adds.
constexpr float kPathPointSpeed = 100.0f;
constexpr uint32_t kColourForbidden = 255; // red, 0xBBGGRR
constexpr uint32_t kColourFree = 32768;    // green

// Owns m_cells, freed with delete[] in the destructor; copying is deleted so no two grids free the
// same array. Cells are stored column by column, cell (i, j) at i * m_vcells + j. The fields are
// public because the handle functions below read sizes and cells directly.
class CGrid {
public:
    CGrid(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight, int32_t* cells)
        : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hcells(hcells),
          m_vcells(vcells), m_cells(cells), m_count(hcells * vcells) {}
    virtual ~CGrid() { delete[] m_cells; }
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    bool InGrid(int i, int j) const { return i >= 0 && i < m_hcells && j >= 0 && j < m_vcells; }
    // The product is taken in 64 bits before indexing: in a grid of 10 rows, cell (2, 3) is
    // element 23. There is no bounds check; callers test InGrid or derive i and j from in-range
    // coordinates.
    int32_t& Cell(int i, int j) { return m_cells[static_cast<int64_t>(i) * m_vcells + j]; }
    // Also clears forbidden cells, unlike ClearLabels.
    void ClearAll() { std::fill(m_cells, m_cells + m_count, 0); }
    void SetRectangle(int x1, int y1, int x2, int y2, int32_t value);
    void AddInstance(CInstance* instance, bool precise);
    bool FindPath(CPath* path, int xs, int ys, int xg, int yg, bool allowDiagonal);
    void Draw();
    void ToDsGrid(CDS_Grid* grid);

    int m_left, m_top, m_cellWidth, m_cellHeight, m_hcells, m_vcells;
    int32_t* m_cells;
    int m_count;

private:
    // The column or row range of room coordinates a..b along one axis,
    // clamped to the grid; false when it misses the grid.
    static bool Span(int64_t a, int64_t b, int origin, int size, int cells, int& from, int& to);
    void BuildPath(CPath* path, int xs, int ys, int xg, int yg, int si, int sj, int gi, int gj, bool diag);
    void ClearLabels();
};

// A handle is an index here; a destroyed grid leaves a null slot that the next create reuses.
std::vector<CGrid*> gridstruct;

// The search queue shared by every grid: a ring of cell indices whose
// capacity is a power of two. A grid's search queues each cell at most
// once, so it never holds more entries than the grid has cells.
int32_t* g_pPathBuff = nullptr;
// -1 means no buffer yet; the first reset allocates 4096 entries.
int g_path_currsize = -1;
int g_path_head = 0;
int g_path_tail = 0;
int g_path_queue_count = 0;

void ReallocQueue() {
    // The mask (k + 1) & (size - 1) wraps correctly only because the size stays a power of two.
    // Entries are copied from tail to head in queue order to the start of the new buffer, so tail
    // becomes 0 and head the count. A full ring holds size - 1 entries, since head meeting tail
    // means empty.
    const int newSize = g_path_currsize < 0 ? 4096 : g_path_currsize * 2;
    auto* buffer = new int32_t[newSize];
    int n = 0;
    if (g_pPathBuff != nullptr) {
        for (int k = g_path_tail; k != g_path_head; k = (k + 1) & (g_path_currsize - 1))
            buffer[n++] = g_pPathBuff[k];
        delete[] g_pPathBuff;
    }
    g_pPathBuff = buffer;
    g_path_currsize = newSize;
    g_path_tail = 0;
    g_path_head = n;
}

void QueueReset() {
    // Resetting keeps the buffer from earlier searches; only its indices and count go back to 0.
    if (g_path_currsize < 0) ReallocQueue();
    g_path_head = g_path_tail = g_path_queue_count = 0;
}

void QueuePush(int32_t cell) {
    // Grows when this push would make head equal tail, which would read as empty; the copy keeps
    // the entries in order, so the write below lands right after them.
    if (((g_path_head + 1) & (g_path_currsize - 1)) == g_path_tail) ReallocQueue();
    g_pPathBuff[g_path_head] = cell;
    g_path_head = (g_path_head + 1) & (g_path_currsize - 1);
    ++g_path_queue_count;
}

int32_t QueuePop() {
    // No empty check: FindPath pops only while the count is positive.
    const int32_t cell = g_pPathBuff[g_path_tail];
    g_path_tail = (g_path_tail + 1) & (g_path_currsize - 1);
    --g_path_queue_count;
    return cell;
}

CGrid* Grid(int handle) {
    // Out-of-range handles and destroyed slots both give null.
    if (handle < 0 || handle >= static_cast<int>(gridstruct.size())) return nullptr;
    return gridstruct[handle];
}

// Integer division rounding toward zero, as the cell ranges are computed.
bool CGrid::Span(int64_t a, int64_t b, int origin, int size, int cells, int& from, int& to) {
    // Example: origin 0, size 16, cells 2, a = -20, b = 40: lo = -20 / 16 = -1, raised to 0; hi =
    // 40 / 16 = 2, lowered to 1; columns 0 and 1. With a = b = 100, lo = 6 exceeds hi = 1, so
    // false. Truncation puts coordinate -5 in column 0, not -1.
    int64_t lo = (std::min(a, b) - origin) / size;
    int64_t hi = (std::max(a, b) - origin) / size;
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, cells - 1);
    if (lo > hi) return false;
    from = static_cast<int>(lo);
    to = static_cast<int>(hi);
    return true;
}

void CGrid::SetRectangle(int x1, int y1, int x2, int y2, int32_t value) {
    int i1, i2, j1, j2;
    // Both corners are inclusive and may come in either order, as Span takes the min and max.
    if (!Span(x1, x2, m_left, m_cellWidth, m_hcells, i1, i2)) return;
    if (!Span(y1, y2, m_top, m_cellHeight, m_vcells, j1, j2)) return;
    for (int i = i1; i <= i2; ++i)
        for (int j = j1; j <= j2; ++j) Cell(i, j) = value;
}

void CGrid::AddInstance(CInstance* instance, bool precise) {
    // A dirty bounding box is recomputed first so the cell ranges below use current bounds.
    if (instance->m_bboxDirty) instance->Compute_BoundingBox(true);
    const SBoundingBox& box = instance->i_bbox;
    int i1, i2, j1, j2;
    if (!Span(box.left, box.right, m_left, m_cellWidth, m_hcells, i1, i2)) return;
    if (!Span(box.top, box.bottom, m_top, m_cellHeight, m_vcells, j1, j2)) return;
    for (int i = i1; i <= i2; ++i) {
        for (int j = j1; j <= j2; ++j) {
            int32_t& cell = Cell(i, j);
            // Without precise, every cell the bounding box touches becomes forbidden.
            if (!precise) {
                cell = -1;
                continue;
            }
            // Cells already forbidden skip the collision test.
            if (cell < 0) continue;
            const float x1 = static_cast<float>(m_left + static_cast<int64_t>(i) * m_cellWidth);
            const float y1 = static_cast<float>(m_top + static_cast<int64_t>(j) * m_cellHeight);
            // The cell's last pixel, one before the next cell's edge: with left 0 and width 16,
            // column 0 spans 0 to 15.
            const float x2 = static_cast<float>(m_left - 1 + static_cast<int64_t>(i + 1) * m_cellWidth);
            const float y2 = static_cast<float>(m_top - 1 + static_cast<int64_t>(j + 1) * m_cellHeight);
            if (instance->Collision_Rectangle(x1, y1, x2, y2, true)) cell = -1;
        }
    }
}

void CGrid::ClearLabels() {
    // Only positive labels return to 0, so forbidden cells survive a search.
    for (int k = 0; k < m_count; ++k)
        if (m_cells[k] > 0) m_cells[k] = 0;
}

bool CGrid::FindPath(CPath* path, int xs, int ys, int xg, int yg, bool diag) {
    // A null path, a start or goal outside the grid, or a forbidden start or goal cell returns
    // false before any label is written, leaving the path as it was.
    if (path == nullptr) return false;
    QueueReset();
    const int64_t right = m_left + static_cast<int64_t>(m_hcells) * m_cellWidth;
    const int64_t bottom = m_top + static_cast<int64_t>(m_vcells) * m_cellHeight;
    auto inside = [&](int x, int y) { return x >= m_left && x < right && y >= m_top && y < bottom; };
    if (!inside(xs, ys)) return false;
    // xs is at least m_left here, so the division floors: with left 0 and width 16, x 31 falls in
    // column 1.
    const int si = static_cast<int>((static_cast<int64_t>(xs) - m_left) / m_cellWidth);
    const int sj = static_cast<int>((static_cast<int64_t>(ys) - m_top) / m_cellHeight);
    if (Cell(si, sj) < 0) return false;
    if (!inside(xg, yg)) return false;
    const int gi = static_cast<int>((static_cast<int64_t>(xg) - m_left) / m_cellWidth);
    const int gj = static_cast<int>((static_cast<int64_t>(yg) - m_top) / m_cellHeight);
    if (Cell(gi, gj) < 0) return false;

    const int v = m_vcells;
    auto open = [&](int i, int j) { return InGrid(i, j) && Cell(i, j) == 0; };
    // The start is labelled 1, not 0, so it reads as visited; each later label is its cell's step
    // count from the start plus 1.
    Cell(si, sj) = 1;
    QueuePush(si * v + sj);
    bool found = false;
    // The goal is recognised when popped, not when labelled, and breadth-first order makes its
    // label the smallest reachable. Cells still queued are abandoned, as the next search resets
    // the queue.
    while (g_path_queue_count > 0) {
        const int32_t index = QueuePop();
        const int i = index / v, j = index % v;
        if (i == gi && j == gj) {
            found = true;
            break;
        }
        const int32_t next = Cell(i, j) + 1;
        // Openness is judged before this expansion labels anything, so a
        // diagonal needs both cells beside it open, never cutting a corner.
        const bool left = open(i - 1, j), rightOpen = open(i + 1, j);
        const bool up = open(i, j - 1), down = open(i, j + 1);
        auto take = [&](int ci, int cj) {
            Cell(ci, cj) = next;
            QueuePush(ci * v + cj);
        };
        // Labels are written as cells are queued, so no cell is queued twice and the queue never
        // exceeds the cell count. A diagonal costs one step, the same as a straight move.
        if (left) take(i - 1, j);
        if (rightOpen) take(i + 1, j);
        if (up) take(i, j - 1);
        if (down) {
            take(i, j + 1);
            if (diag && left && open(i - 1, j + 1)) take(i - 1, j + 1);
        }
        if (diag && up && left && open(i - 1, j - 1)) take(i - 1, j - 1);
        if (diag && down && rightOpen && open(i + 1, j + 1)) take(i + 1, j + 1);
        if (diag && up && rightOpen && open(i + 1, j - 1)) take(i + 1, j - 1);
    }
    // Labels are cleared whether or not a path was found, after BuildPath has read them.
    if (found) BuildPath(path, xs, ys, xg, yg, si, sj, gi, gj, diag);
    ClearLabels();
    return found;
}

// Walks back from the goal, at each cell taking the first neighbour in kSteps order whose label is
// one less, until the start. Points: exact goal, then the centre of every cell in between, then
// exact start; Reverse makes the path run from start to goal. Example: start cell (0, 0) label 1,
// goal cell (2, 0) label 3: the walk adds the centre of (1, 0), giving start, centre, goal.
void CGrid::BuildPath(CPath* path, int xs, int ys, int xg, int yg, int si, int sj, int gi, int gj,
                      bool diag) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(static_cast<float>(xg), static_cast<float>(yg), kPathPointSpeed);
    static const int kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    // Without diagonals only the four straight neighbours are searched, matching the moves the
    // flood could have made.
    const int directions = diag ? 8 : 4;
    int i = gi, j = gj;
    while (!(i == si && j == sj)) {
        const int32_t want = Cell(i, j) - 1;
        int k = 0;
        for (; k < directions; ++k) {
            const int ni = i + kSteps[k][0], nj = j + kSteps[k][1];
            if (InGrid(ni, nj) && Cell(ni, nj) == want) break;
        }
        if (k == directions) break; // labels always lead back; kept safe regardless
        i += kSteps[k][0];
        j += kSteps[k][1];
        // The start cell adds no centre; the exact start point is added after the loop.
        if (i == si && j == sj) break;
        // Half a cell is integer division: a width of 15 places the centre 7 pixels in.
        const float cx = static_cast<float>(m_left + static_cast<int64_t>(i) * m_cellWidth + m_cellWidth / 2);
        const float cy =
            static_cast<float>(m_top + static_cast<int64_t>(j) * m_cellHeight + m_cellHeight / 2);
        path->AddPoint(cx, cy, kPathPointSpeed);
    }
    path->AddPoint(static_cast<float>(xs), static_cast<float>(ys), kPathPointSpeed);
    path->Reverse();
}

void CGrid::Draw() {
    // Anything not forbidden draws green; labels exist only during FindPath, so outside it that
    // means free. Each rectangle runs to the next cell's edge.
    for (int i = 0; i < m_hcells; ++i) {
        for (int j = 0; j < m_vcells; ++j) {
            const uint32_t c = Cell(i, j) < 0 ? kColourForbidden : kColourFree;
            const float x1 = static_cast<float>(m_left + static_cast<int64_t>(i) * m_cellWidth);
            const float y1 = static_cast<float>(m_top + static_cast<int64_t>(j) * m_cellHeight);
            const float x2 = static_cast<float>(m_left + static_cast<int64_t>(i + 1) * m_cellWidth);
            const float y2 = static_cast<float>(m_top + static_cast<int64_t>(j + 1) * m_cellHeight);
            GR_Draw_Rectangle_Ext(x1, y1, x2, y2, c, c, c, c, false);
        }
    }
}

void CGrid::ToDsGrid(CDS_Grid* grid) {
    // One real RValue is reused for every cell, only its value changing; the target's size was
    // matched by the caller.
    RValue value{};
    value.kind = VALUE_REAL;
    for (int j = 0; j < m_vcells; ++j) {
        for (int i = 0; i < m_hcells; ++i) {
            // Cell (i, j) goes to column i, row j of the ds grid, so it sees the same layout.
            value.val = Cell(i, j);
            grid->Set(i, j, &value);
        }
    }
}

} // namespace

// Cell sizes of 0 or less would divide by zero in every lookup, and a grid
// whose cells cannot be counted or allocated cannot exist: both answer -1.
int Motion_Grid_Create(int left, int top, int hcells, int vcells, int cellWidth, int cellHeight) {
    // hcells or vcells of 0 pass and make an empty grid.
    if (cellWidth <= 0 || cellHeight <= 0 || hcells < 0 || vcells < 0) return -1;
    const int64_t count = static_cast<int64_t>(hcells) * vcells;
    // The cells stay within the allocation bound of built-ins, and so
    // addressable by 32-bit indices, as the queue that may hold every one.
    if (!ScriptAllocation_Fits(count, sizeof(int32_t))) {
        ScriptAllocation_Refuse("mp_grid_create", "a cell count", count, sizeof(int32_t));
        return -1;
    }
    // An empty grid still allocates one cell, so m_cells is never null; nothrow turns allocation
    // failure into -1.
    auto* cells = new (std::nothrow) int32_t[count > 0 ? count : 1];
    if (cells == nullptr) return -1;
    std::memset(cells, 0, sizeof(int32_t) * static_cast<size_t>(count > 0 ? count : 1));
    // The CGrid takes ownership of cells.
    auto* grid = new CGrid(left, top, hcells, vcells, cellWidth, cellHeight, cells);
    // The first free slot is reused; only when none is free does the list grow.
    for (size_t k = 0; k < gridstruct.size(); ++k) {
        if (gridstruct[k] == nullptr) {
            gridstruct[k] = grid;
            return static_cast<int>(k);
        }
    }
    gridstruct.push_back(grid);
    return static_cast<int>(gridstruct.size() - 1);
}

void Motion_Grid_Destroy(int handle) {
    // The slot becomes null, so the handle reads as invalid until a create reuses it.
    if (CGrid* grid = Grid(handle)) {
        delete grid;
        gridstruct[handle] = nullptr;
    }
}

void Motion_Grid_ClearAll(int handle) {
    if (CGrid* grid = Grid(handle)) grid->ClearAll();
}

void Motion_Grid_ClearCell(int handle, int i, int j) {
    CGrid* grid = Grid(handle);
    // Cells outside the grid are ignored without a report, here and in AddCell.
    if (grid != nullptr && grid->InGrid(i, j)) grid->Cell(i, j) = 0;
}

void Motion_Grid_AddCell(int handle, int i, int j) {
    CGrid* grid = Grid(handle);
    if (grid != nullptr && grid->InGrid(i, j)) grid->Cell(i, j) = -1;
}

int Motion_Grid_GetCell(int handle, int i, int j) {
    CGrid* grid = Grid(handle);
    // -1 doubles as the answer for a bad handle or cell, the same value as a forbidden cell.
    if (grid == nullptr || !grid->InGrid(i, j)) return -1;
    return grid->Cell(i, j);
}

void Motion_Grid_ClearRectangle(int handle, int x1, int y1, int x2, int y2) {
    if (CGrid* grid = Grid(handle)) grid->SetRectangle(x1, y1, x2, y2, 0);
}

void Motion_Grid_AddRectangle(int handle, int x1, int y1, int x2, int y2) {
    if (CGrid* grid = Grid(handle)) grid->SetRectangle(x1, y1, x2, y2, -1);
}

void Motion_Grid_AddInstance(int handle, CInstance* instance, bool precise) {
    CGrid* grid = Grid(handle);
    if (grid != nullptr && instance != nullptr) grid->AddInstance(instance, precise);
}

bool Motion_Grid_Path(int handle, CPath* path, int xs, int ys, int xg, int yg, bool allowDiagonal) {
    CGrid* grid = Grid(handle);
    // A bad handle returns false without touching the path.
    return grid != nullptr && grid->FindPath(path, xs, ys, xg, yg, allowDiagonal);
}

void Motion_Grid_Draw(int handle) {
    if (CGrid* grid = Grid(handle)) grid->Draw();
}

void Motion_Grid_to_dsGrid(int handle, int dsGrid) {
    int count = 0;
    // count receives the number of ds grid slots.
    CDS_Grid** grids = GetTheGrids(count);
    if (handle < 0 || dsGrid < 0 || handle >= static_cast<int>(gridstruct.size()) || dsGrid >= count ||
        grids == nullptr || gridstruct[handle] == nullptr || grids[dsGrid] == nullptr) {
        Error_Show_Action("Invalid source or destination grid", false);
        return;
    }
    CGrid* grid = gridstruct[handle];
    CDS_Grid* target = grids[dsGrid];
    // The ds grid's width must equal the column count and its height the row count.
    if (target->Width() != grid->m_hcells || target->Height() != grid->m_vcells) {
        Error_Show_Action("Error, grid sizes do not match (mp_grid_to_ds_grid) ", false);
        return;
    }
    grid->ToDsGrid(target);
}

void FINALIZE_Motion_Grid() {
    // Destroyed slots hold null, which delete ignores; after the clear the list is empty, so later
    // creates start again from handle 0.
    for (CGrid* grid : gridstruct) delete grid;
    gridstruct.clear();
    gridstruct.shrink_to_fit();
    Motion_Potential_Reset();
}
