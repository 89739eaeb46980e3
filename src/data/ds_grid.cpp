// Grids, their built-ins and compiled code's direct entries.
#include "data/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/random.h"
#include "core/base/real_to_int.h"
#include "core/settings/run_settings.h"
#include "core/values/compare.h"
#include "core/values/ref_string.h"
#include "core/values/stream.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_sort.h"

namespace FDS = Function_Data_Structures;

// SetSize's answer is dropped here, so a refused or unallocated grid stays whatever size it had
// before the call; ZQVTL_ds_grid_create detects this by comparing Width() with the width it asked
// for.
CDS_Grid::CDS_Grid(int width, int height) {
    SetSize(width, height);
}

// Every cell's value is released before the array itself is freed. The sides are then zeroed so
// that the size no longer describes the freed array.
CDS_Grid::~CDS_Grid() {
    ReleaseCells();
    ZQ_Free(m_cells);
    m_cells = nullptr;
    m_width = 0;
    m_height = 0;
}

// Takes 64-bit sides so that callers can pass unclamped script values. A zero side is allowed (5 x
// 0 is a valid empty grid) and a negative side is not. For example, 100000 x 100000 gives 10^10
// cells, which is then checked against DS_MAX_ELEMENTS.
bool CDS_Grid::SizeAllowed(int64_t width, int64_t height) {
    // Each side fits 32 bits, so the product cannot overflow 64.
    return width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
           width * height <= DS_MAX_ELEMENTS;
}

// Frees the values held in the cells but keeps the array and the size as they are, so the caller
// must free or replace m_cells afterwards. The count comes from the current sides, so this has to
// run before they change.
void CDS_Grid::ReleaseCells() {
    int64_t n = static_cast<int64_t>(m_width) * m_height;
    if (m_cells == nullptr) return;
    for (int64_t i = 0; i < n; ++i) FREE_RValue(&m_cells[i]);
}

// The new array is allocated before anything old is touched. A refused size or a failed allocation
// therefore returns false with the grid exactly as it was. A grid with no cells keeps a null array
// but may still have a nonzero side, as in 5 x 0.
bool CDS_Grid::SetSize(int width, int height) {
    if (!SizeAllowed(width, height)) return false;
    int64_t n = static_cast<int64_t>(width) * height;
    RValue* cells = nullptr;
    if (n > 0) {
        cells = ZQ_AllocArray<RValue>(static_cast<size_t>(n)); // zero bytes: every cell the real 0
        if (cells == nullptr) return false;
    }
    // Runs while m_width and m_height still describe the old array, because ReleaseCells takes its
    // count from them.
    ReleaseCells();
    ZQ_Free(m_cells);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

// Keeps the block shared by the old and new shapes at the same (x, y) positions; every other new
// cell starts as the real 0. For example, resizing 3 x 2 to 2 x 4 moves the cells with x < 2 and y
// < 2, releases column 2, and leaves rows 2 and 3 at zero. If the size is refused or allocation
// fails, nothing changes.
bool CDS_Grid::Resize(int width, int height) {
    RValue* old = m_cells;
    int oldWidth = m_width;
    int oldHeight = m_height;
    if (!SizeAllowed(width, height)) return false;
    int64_t n = static_cast<int64_t>(width) * height;
    RValue* cells = nullptr;
    if (n > 0) {
        cells = ZQ_AllocArray<RValue>(static_cast<size_t>(n));
        if (cells == nullptr) return false;
    }
    // The overlap of the two shapes, taking each side as the smaller of old and new.
    int commonWidth = width < oldWidth ? width : oldWidth;
    int commonHeight = height < oldHeight ? height : oldHeight;
    // Both arrays are indexed as x + y * width, each with its own width, so a kept cell keeps its
    // coordinates even though its flat index changes.
    for (int y = 0; y < commonHeight; ++y) {
        for (int x = 0; x < commonWidth; ++x)
            RValue_MoveInto(&cells[x + static_cast<int64_t>(y) * width],
                            &old[x + static_cast<int64_t>(y) * oldWidth]);
    }
    // m_cells and the sizes still describe the old array at this point, so this call walks the old
    // cells. It must come before m_cells is reassigned.
    ReleaseCells(); // what was not kept
    ZQ_Free(old);
    m_cells = cells;
    m_width = width;
    m_height = height;
    return true;
}

// Both self-assignment and a null source are ignored. If the source's size is refused, this is
// reported and the grid is left unchanged. Because the two grids end up with the same width, cells
// can be copied by flat index.
void CDS_Grid::Assign(const CDS_Grid* source) {
    if (source == this || source == nullptr) return;
    if (!SetSize(source->m_width, source->m_height)) {
        DS_ReportTooLarge(static_cast<int64_t>(source->m_width) * source->m_height);
        return;
    }
    int64_t n = static_cast<int64_t>(m_width) * m_height;
    for (int64_t i = 0; i < n; ++i) COPY_RValue(&m_cells[i], &source->m_cells[i]);
}

// Every cell, walked column by column, receives its own copy of the value. On a grid with no cells
// only the temporary copy is made and then freed.
void CDS_Grid::Clear(const RValue* value) {
    RValue copy; // the value may be one of the cells
    COPY_RValue(&copy, value);
    for (int x = 0; x < m_width; ++x) {
        for (int y = 0; y < m_height; ++y) DS_StoreCopy(Cell(x, y), &copy);
    }
    FREE_RValue(&copy);
}

// InGrid takes 64-bit coordinates, so a coordinate beyond the int range is refused before the
// narrowing casts below can truncate it.
bool CDS_Grid::Set(int64_t x, int64_t y, const RValue* value) {
    if (!InGrid(x, y)) return false;
    DS_StoreCopy(Cell(static_cast<int>(x), static_cast<int>(y)), value);
    return true;
}

// ---------------------------------------------------------------------------
// Rectangles and disks.

CDS_Grid::Range CDS_Grid::Rectangle(int x1, int y1, int x2, int y2) const {
    // Corners may be given in any order, and the result is cut to the grid. The result can be
    // empty: with x1 = 10 and x2 = 12 on a width of 5, it gives x0 = 10 and x1 = 4, so Walk visits
    // nothing. A grid with no columns gives x1 = -1.
    Range r;
    r.x0 = x1 < x2 ? x1 : x2;
    r.x1 = x1 < x2 ? x2 : x1;
    r.y0 = y1 < y2 ? y1 : y2;
    r.y1 = y1 < y2 ? y2 : y1;
    if (r.x0 < 0) r.x0 = 0;
    if (r.y0 < 0) r.y0 = 0;
    if (r.x1 > m_width - 1) r.x1 = m_width - 1;
    if (r.y1 > m_height - 1) r.y1 = m_height - 1;
    return r;
}

namespace {

// [floor(centre - r), ceil(centre + r)] cut to [0, size - 1], compared as
// reals before any conversion so that no centre or radius (huge, infinite
// or NaN) converts out of range; false when empty.
bool DiskSpan(double centre, double r, int size, int* lo, int* hi) {
    // For example, a centre of 2.5 with r = 1 gives floor(1.5) = 1 and ceil(3.5) = 4; on a size of
    // 4 the last value is cut to 3, giving [1, 3]. A NaN fails every comparison, so the !(first <=
    // last) test rejects it.
    double first = std::floor(centre - r);
    double last = std::ceil(centre + r);
    if (first < 0.0) first = 0.0;
    if (last > size - 1.0) last = size - 1.0;
    if (!(first <= last)) return false;
    *lo = RealToInt32(first);
    *hi = RealToInt32(last);
    return true;
}

} // namespace

CDS_Grid::Range CDS_Grid::DiskBounds(double xm, double ym, double r) const {
    // An empty range, which Walk skips entirely. It stays the answer unless both axes give a span.
    Range range{0, -1, 0, -1};
    Range found;
    if (DiskSpan(xm, r, m_width, &found.x0, &found.x1) && DiskSpan(ym, r, m_height, &found.y0, &found.y1))
        range = found;
    return range;
}

// Visits x in the outer loop and y in the inner one, so any early stop follows column order. When
// disk is given, cells outside it are skipped. fn returns false to end the walk. fn receives a
// mutable cell, so the same walk serves both the queries and the operations that change cells.
template <typename Fn>
void CDS_Grid::Walk(const Range& range, const double* disk, Fn&& fn) const {
    for (int x = range.x0; x <= range.x1; ++x) {
        for (int y = range.y0; y <= range.y1; ++y) {
            if (disk != nullptr && !InDisk(x, y, disk[0], disk[1], disk[2])) continue;
            if (!fn(x, y, const_cast<RValue*>(Cell(x, y)))) return;
        }
    }
}

// The built-ins pass op 1 for set, 2 for add and 3 for multiply. The same value is applied to each
// cell of the clamped rectangle.
void CDS_Grid::Region_Operation(int op, int x1, int y1, int x2, int y2, const RValue* value) {
    Walk(Rectangle(x1, y1, x2, y2), nullptr, [&](int, int, RValue* cell) {
        DoOperation(op, cell, value);
        return true;
    });
}

// DiskBounds limits the walk to the disk's bounding box, and the disk array then filters each cell
// through InDisk.
void CDS_Grid::Disk_Operation(int op, double xm, double ym, double r, const RValue* value) {
    const double disk[3] = {xm, ym, r};
    Walk(DiskBounds(xm, ym, r), disk, [&](int, int, RValue* cell) {
        DoOperation(op, cell, value);
        return true;
    });
}

// Copies or combines a source rectangle into this grid, with its top-left corner at (xpos, ypos).
// For example, with a 10 x 10 source, the rectangle 0,0 to 9,9, xpos = -2 and a destination width
// of 5: dx0 = 0, sx0 = 2, and sx1 is cut to 6, so source columns 2 to 6 land in columns 0 to 4.
void CDS_Grid::Grid_Operation(int op, const CDS_Grid* source, int x1, int y1, int x2, int y2, int xpos,
                              int ypos) {
    // 64-bit throughout: script corners and offsets may be anywhere in 32 bits.
    int64_t sx0 = x1 < x2 ? x1 : x2;
    int64_t sx1 = x1 < x2 ? x2 : x1;
    int64_t sy0 = y1 < y2 ? y1 : y2;
    int64_t sy1 = y1 < y2 ? y2 : y1;
    if (sx0 < 0) sx0 = 0;
    if (sy0 < 0) sy0 = 0;
    if (sx1 > source->m_width - 1) sx1 = source->m_width - 1;
    if (sy1 > source->m_height - 1) sy1 = source->m_height - 1;
    // A destination start below 0 is pinned to 0, and the lines that follow drop the matching
    // leading source cells instead.
    int64_t dx0 = xpos > 0 ? xpos : 0;
    int64_t dy0 = ypos > 0 ? ypos : 0;
    if (xpos < 0) sx0 -= xpos;
    if (ypos < 0) sy0 -= ypos;
    // Shortens the source span so that its far end lands on the destination's last column or row.
    if (dx0 + (sx1 - sx0) >= m_width) sx1 = m_width - 1 - dx0 + sx0;
    if (dy0 + (sy1 - sy0) >= m_height) sy1 = m_height - 1 - dy0 + sy0;
    // Nothing is left to copy when the source is empty, lies wholly outside its grid, or is pushed
    // off this grid entirely.
    if (sx0 > sx1 || sy0 > sy1) return;

    // Against the shift, so that on one grid every source cell is read
    // before the operation overwrites it.
    int64_t xStep = dx0 > sx0 ? -1 : 1;
    int64_t yStep = dy0 > sy0 ? -1 : 1;
    // When stepping backwards, the walk starts from the far end. For example, copying columns 0 to
    // 3 of a grid onto columns 1 to 4 of the same grid reads column 3 first and writes it to
    // column 4.
    int64_t xFirst = xStep > 0 ? sx0 : sx1;
    int64_t yFirst = yStep > 0 ? sy0 : sy1;
    for (int64_t i = 0, x = xFirst; i <= sx1 - sx0; ++i, x += xStep) {
        for (int64_t j = 0, y = yFirst; j <= sy1 - sy0; ++j, y += yStep) {
            // The destination cell: the source cell shifted by dx0 - sx0 and dy0 - sy0.
            int64_t tx = x + dx0 - sx0;
            int64_t ty = y + dy0 - sy0;
            // Each pair is checked against both grids before the narrowing casts. A cell that
            // fails is skipped and the rest of the copy continues.
            if (!source->InGrid(x, y) || !InGrid(tx, ty)) continue;
            DoOperation(op, Cell(static_cast<int>(tx), static_cast<int>(ty)),
                        source->Cell(static_cast<int>(x), static_cast<int>(y)));
        }
    }
}

// ---------------------------------------------------------------------------
// Queries.

namespace {

// Reals are read directly. Any other kind goes through ZQGetReal, with the cell treated as a
// one-element argument array.
double CellNumber(const RValue* cell) {
    return cell->kind == VALUE_REAL ? cell->val : ZQGetReal(cell, 0);
}

} // namespace

// Unlike the mean and the disk sum, this adds every cell through CellNumber, not only the real
// ones. An empty rectangle gives 0.
void CDS_Grid::Get_Sum(RValue& result, int x1, int y1, int x2, int y2) const {
    double sum = 0.0;
    Walk(Rectangle(x1, y1, x2, y2), nullptr, [&](int, int, RValue* cell) {
        sum += CellNumber(cell);
        return true;
    });
    DS_ResultReal(result, sum);
}

// Only real cells count, in both the sum and the divisor. For example, the cells 2, "a" and 4 give
// 3. A range with no real cell gives 0.
void CDS_Grid::Mean(RValue& result, const Range& range, const double* disk) const {
    double sum = 0.0;
    int64_t count = 0;
    Walk(range, disk, [&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) {
            sum += cell->val;
            ++count;
        }
        return true;
    });
    DS_ResultReal(result, count > 0 ? sum / static_cast<double>(count) : 0.0);
}

void CDS_Grid::Get_Mean(RValue& result, int x1, int y1, int x2, int y2) const {
    Mean(result, Rectangle(x1, y1, x2, y2), nullptr);
}

void CDS_Grid::Get_Disk_Mean(RValue& result, double xm, double ym, double r) const {
    const double disk[3] = {xm, ym, r};
    Mean(result, DiskBounds(xm, ym, r), disk);
}

// Unlike Get_Sum, cells that are not reals are skipped.
void CDS_Grid::Get_Disk_Sum(RValue& result, double xm, double ym, double r) const {
    const double disk[3] = {xm, ym, r};
    double sum = 0.0;
    Walk(DiskBounds(xm, ym, r), disk, [&](int, int, RValue* cell) {
        if (cell->kind == VALUE_REAL) sum += cell->val;
        return true;
    });
    DS_ResultReal(result, sum);
}

// A sign of 1 asks for the maximum and -1 for the minimum. The candidate gives way when
// ZQCompareVal(candidate, cell) multiplied by sign is negative, so among equal values the first
// one in column order is kept. A mix of strings and non-strings only triggers a warning, and only
// in debug mode.
void CDS_Grid::Extreme(RValue& result, const Range& range, const double* disk, int sign,
                       const char* query) const {
    const RValue* candidate = nullptr;
    bool mixed = false;
    Walk(range, disk, [&](int, int, RValue* cell) {
        if (candidate == nullptr) {
            candidate = cell;
            return true;
        }
        if ((candidate->Kind() == VALUE_STRING) != (cell->Kind() == VALUE_STRING)) mixed = true;
        if (ZQCompareVal(*candidate, *cell, theprec) * sign < 0) candidate = cell;
        return true;
    });
    // An empty range leaves result as the caller passed it.
    if (candidate != nullptr) DS_ResultCopy(result, *candidate);
    if (mixed && g_DebugMode)
        rel_csol->Output("Warning:: ds_grid_%s called on grid with mix of strings and numerical values\n",
                         query);
}

void CDS_Grid::Get_Max(RValue& result, int x1, int y1, int x2, int y2) const {
    Extreme(result, Rectangle(x1, y1, x2, y2), nullptr, 1, "get_max");
}

void CDS_Grid::Get_Min(RValue& result, int x1, int y1, int x2, int y2) const {
    Extreme(result, Rectangle(x1, y1, x2, y2), nullptr, -1, "get_min");
}

void CDS_Grid::Get_Disk_Max(RValue& result, double xm, double ym, double r) const {
    const double disk[3] = {xm, ym, r};
    Extreme(result, DiskBounds(xm, ym, r), disk, 1, "get_disk_max");
}

void CDS_Grid::Get_Disk_Min(RValue& result, double xm, double ym, double r) const {
    const double disk[3] = {xm, ym, r};
    Extreme(result, DiskBounds(xm, ym, r), disk, -1, "get_disk_min");
}

// what: 0 exists (1 or 0), 1 the match's x, 2 its y (-1 without a match).
void CDS_Grid::Search(RValue& result, const Range& range, const double* disk, const RValue* value,
                      int what) const {
    // Stops at the first match in column order. For example, with matches at (2,1) and (1,3), the
    // match at (1,3) is reached first, so Value_X answers 1.
    double found = what == 0 ? 0.0 : -1.0;
    Walk(range, disk, [&](int x, int y, RValue* cell) {
        if (ZQCompareVal(*cell, *value, theprec) != 0) return true;
        found = what == 0 ? 1.0 : (what == 1 ? x : y);
        return false;
    });
    DS_ResultReal(result, found);
}

void CDS_Grid::Value_Exists(RValue& result, int x1, int y1, int x2, int y2, const RValue* value) const {
    Search(result, Rectangle(x1, y1, x2, y2), nullptr, value, 0);
}

void CDS_Grid::Value_X(RValue& result, int x1, int y1, int x2, int y2, const RValue* value) const {
    Search(result, Rectangle(x1, y1, x2, y2), nullptr, value, 1);
}

void CDS_Grid::Value_Y(RValue& result, int x1, int y1, int x2, int y2, const RValue* value) const {
    Search(result, Rectangle(x1, y1, x2, y2), nullptr, value, 2);
}

void CDS_Grid::Value_Disk_Exists(RValue& result, double xm, double ym, double r, const RValue* value) const {
    const double disk[3] = {xm, ym, r};
    Search(result, DiskBounds(xm, ym, r), disk, value, 0);
}

void CDS_Grid::Value_Disk_X(RValue& result, double xm, double ym, double r, const RValue* value) const {
    const double disk[3] = {xm, ym, r};
    Search(result, DiskBounds(xm, ym, r), disk, value, 1);
}

void CDS_Grid::Value_Disk_Y(RValue& result, double xm, double ym, double r, const RValue* value) const {
    const double disk[3] = {xm, ym, r};
    Search(result, DiskBounds(xm, ym, r), disk, value, 2);
}

// ---------------------------------------------------------------------------
// Shuffle and sort.

void CDS_Grid::Shuffle() {
    // Makes 8 x cells random pair draws; a 3 x 2 grid gets 48. A draw that picks the same cell
    // twice is skipped rather than drawn again. A grid with no cells returns before any draw.
    if (m_width == 0 || m_height == 0) return;
    int64_t rounds = int64_t{8} * m_width * m_height;
    for (int64_t k = 0; k < rounds; ++k) {
        int x1 = ZQRandom(m_width);
        int x2 = ZQRandom(m_width);
        int y1 = ZQRandom(m_height);
        int y2 = ZQRandom(m_height);
        if (x1 == x2 && y1 == y2) continue;
        DS_SwapValues(Cell(x1, y1), Cell(x2, y2));
    }
}

// Reorders whole rows by the values in one column; ascending is a +1 or -1 multiplier on the
// comparison. The sort is stable, so rows with equal keys keep their order. An out-of-range column
// or fewer than two rows leaves the grid unchanged.
void CDS_Grid::Sort(int column, int ascending) {
    if (column < 0 || column >= m_width || m_height < 2) return;
    // If this allocation fails, it is reported as too large and the rows stay as they were.
    int32_t* order = ZQ_AllocArray<int32_t>(static_cast<size_t>(m_height));
    if (order == nullptr) {
        DS_ReportTooLarge(m_height);
        return;
    }
    for (int32_t i = 0; i < m_height; ++i) order[i] = i;
    DS_StableSort(order, m_height, [&](int32_t a, int32_t b) {
        return ZQCompareVal(*Cell(column, a), *Cell(column, b), theprec) * ascending < 0;
    });
    // Row `to` takes row order[to]. Each cycle of the permutation is carried
    // out by exchanging whole rows along it; order[i] = -1 marks a row in place.
    for (int32_t start = 0; start < m_height; ++start) {
        // For example, with order = [2, 0, 1]: the first swap exchanges rows 0 and 2, and the next
        // exchanges rows 2 and 1. The cycle then closes, leaving rows 0, 1 and 2 holding the old
        // rows 2, 0 and 1.
        int32_t to = start;
        while (order[to] >= 0) {
            int32_t from = order[to];
            order[to] = -1;
            // Reaching start closes the cycle: the previous swap has already put start's original
            // row here.
            if (from == start) break;
            for (int x = 0; x < m_width; ++x) DS_SwapValues(Cell(x, to), Cell(x, from));
            to = from;
        }
    }
    ZQ_Free(order);
}

// ---------------------------------------------------------------------------
// Text form: the version, width and height, then the cells column by column
// (x outside, y inside).

namespace {

// Written on every save. Texts marked with either constant are read, and DS_TextReadMode tells
// them apart.
constexpr int kTextVersion = 602;
constexpr int kPreviousTextVersion = 601;

} // namespace

// Counts the cells in the same column order that WriteToString uses. A grid of height 0 skips the
// column loop for the reason given in WriteToString.
int64_t CDS_Grid::TextBytes() {
    DsTextBytes bytes(3);
    if (m_height > 0) {
        for (int x = 0; x < m_width; ++x) {
            for (int y = 0; y < m_height; ++y) bytes.Add(*Cell(x, y));
        }
    }
    return bytes.Bytes();
}

void CDS_Grid::WriteToString(const char*& out) {
    CStream stream(0);
    stream.WriteInteger(kTextVersion);
    stream.WriteInteger(m_width);
    stream.WriteInteger(m_height);
    // A grid of no cells may still be 2^31 - 1 wide: no walk over its columns.
    if (m_height > 0) {
        for (int x = 0; x < m_width; ++x) {
            for (int y = 0; y < m_height; ++y) WriteValue(stream, *Cell(x, y));
        }
    }
    stream.ConvertToString(out);
}

// Any version other than the two accepted ones is refused with the grid untouched. Negative sizes
// are read as 0. Both sides are 64-bit, so their product, each side being at most INT32_MAX,
// cannot overflow. The cells are read in place, column by column.
bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    CStream stream(0);
    stream.ConvertFromString(text);
    const int version = stream.ReadInteger();
    if (version != kTextVersion && version != kPreviousTextVersion) return false;
    const int mode = DS_TextReadMode(legacy, version == kPreviousTextVersion);
    const int64_t width = std::max(stream.ReadInteger(), 0);
    const int64_t height = std::max(stream.ReadInteger(), 0);
    // A size whose cells the text cannot hold (a record takes 4 bytes at
    // least) is refused, grid unchanged, before anything is allocated: there
    // is no smaller grid of the same shape to clamp it to.
    const int64_t left = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    // For example, a 1000 x 1000 grid needs at least 4,000,000 bytes left in the stream.
    if (width * height > left / 4) return false;
    // SetSize can still refuse because of DS_MAX_ELEMENTS or a failed allocation. The narrowing
    // casts only restore values that ReadInteger returned as int.
    if (!SetSize(static_cast<int>(width), static_cast<int>(height))) {
        DS_ReportTooLarge(width * height);
        return false;
    }
    if (m_height > 0) {
        for (int x = 0; x < m_width; ++x) {
            for (int y = 0; y < m_height; ++y) ReadValue(*Cell(x, y), stream, mode);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Compiled code's entries and the checked cell access.

namespace {

// The message is built in a 160-byte buffer, so snprintf cuts off anything longer.
void ReportBadSize(int64_t width, int64_t height) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "ds_grid_create: a grid of %lld x %lld cells is refused (sizes from 0, at most %lld cells)",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<long long>(DS_MAX_ELEMENTS));
    Error_Show_Action(message, false);
}

// Printed to the console with the grid's index, the access kind, the asked cell and the real size.
void ReportOutside(int grid, const CDS_Grid& g, int64_t x, int64_t y, const char* access) {
    rel_csol->Output("Grid %d, index out of bounds %s [%lld,%lld] - size is [%d,%d]\n", grid, access,
                     static_cast<long long>(x), static_cast<long long>(y), g.Width(), g.Height());
}

// Never written: the answer to a read outside every grid.
const RValue kOutsideCell = RValue_Undefined();

} // namespace

// A refused size is reported and replaced by a 0 x 0 grid, which is still registered and given an
// index. A width mismatch after construction means SetSize failed. If the registry refuses the
// grid, it is deleted and the negative index is returned.
int ZQVTL_ds_grid_create(int width, int height) {
    if (!CDS_Grid::SizeAllowed(width, height)) {
        ReportBadSize(width, height);
        width = 0;
        height = 0;
    }
    CDS_Grid* grid = new CDS_Grid(width, height);
    if (grid->Width() != width) { // memory ran out: an empty grid stands in
        ReportBadSize(width, height);
    }
    int index = FDS::thegrids.Add(grid);
    if (index < 0) delete grid;
    return index;
}

// A missing grid or an outside cell is reported only in debug mode; otherwise the write is
// silently dropped.
void ZQVTL_ds_grid_set(int index, int x, int y, const ZQRValue& value) {
    CDS_Grid* grid = FDS::thegrids.Get(index);
    if (grid == nullptr) {
        if (g_DebugMode) DS_ReportNoSuchStructure();
        return;
    }
    if (!grid->Set(x, y, &value) && g_DebugMode) ReportOutside(index, *grid, x, y, "writing");
}

// The returned pointer points into the grid's array, which a later SetSize or Resize frees.
// Outside debug mode, every failure gets the shared undefined value. In debug mode, a missing grid
// gives null, and an outside cell falls back to cell (0, 0), or to the shared value when the grid
// is empty.
const RValue* ZQVTL_ds_grid_get(int index, int x, int y) {
    CDS_Grid* grid = FDS::thegrids.Get(index);
    if (grid == nullptr) {
        if (!g_DebugMode) return &kOutsideCell;
        DS_ReportNoSuchStructure();
        return nullptr;
    }
    if (grid->InGrid(x, y)) return grid->Cell(x, y);
    if (!g_DebugMode) return &kOutsideCell;
    ReportOutside(index, *grid, x, y, "reading");
    return grid->InGrid(0, 0) ? grid->Cell(0, 0) : &kOutsideCell;
}

namespace {

// Uses DS_Checked's default argument position; the copy and grid-region built-ins pass 1 when
// looking up their source grid.
CDS_Grid* CheckedGrid(const RValue* args) {
    return DS_Checked(FDS::thegrids, args);
}

// The cell access shared by the set, get and cell-operation built-ins:
// the grid and cell named by args[0..2], or null after the reports that
// `report` asks for.
RValue* CheckedCell(RValue* args, bool report, const char* access, CDS_Grid** gridOut = nullptr) {
    int32_t index = ZQGetInt32(args, 0);
    CDS_Grid* grid = FDS::thegrids.Get(index);
    // Set even when the cell lookup fails, so a caller can tell a missing grid apart from an
    // outside cell, as F_DsGridSetPre does.
    if (gridOut != nullptr) *gridOut = grid;
    if (grid == nullptr) {
        if (report) DS_ReportNoSuchStructure();
        return nullptr;
    }
    int32_t x = ZQGetInt32(args, 1);
    int32_t y = ZQGetInt32(args, 2);
    if (!grid->InGrid(x, y)) {
        if (report) ReportOutside(index, *grid, x, y, access);
        return nullptr;
    }
    return grid->Cell(x, y);
}

// Answers the new grid's index as a real, or the registry's negative answer.
BUILTIN(F_DsGridCreate) {
    DS_ResultReal(result, ZQVTL_ds_grid_create(ZQGetInt32(args, 0), ZQGetInt32(args, 1)));
}

BUILTIN(F_DsGridDestroy) {
    // Detach removes the grid from the registry and hands back its pointer, which is then deleted.
    if (CheckedGrid(args) != nullptr) delete FDS::thegrids.Detach(ZQGetInt32(args, 0));
}

BUILTIN(F_DsGridCopy) {
    CDS_Grid* destination = CheckedGrid(args);
    if (destination == nullptr) return;
    // Both grids must exist. Copying a grid onto itself does nothing.
    if (CDS_Grid* source = DS_Checked(FDS::thegrids, args, 1)) destination->Assign(source);
}

BUILTIN(F_DsGridResize) {
    CDS_Grid* grid = CheckedGrid(args);
    if (grid == nullptr) return;
    int32_t width = ZQGetInt32(args, 1);
    int32_t height = ZQGetInt32(args, 2);
    // Refuses zero sides here, although SizeAllowed accepts them. If Resize itself fails, the grid
    // is unchanged and the size is reported.
    if (width <= 0 || height <= 0) {
        Error_Show_Action("Error: Can not resize a grid with a dimension of <=0\n", true);
        return;
    }
    if (!grid->Resize(width, height)) ReportBadSize(width, height);
}

BUILTIN(F_DsGridWidth) {
    // Setting the result to 0 first means a missing grid answers 0.
    DS_ResultReal(result, 0.0);
    if (CDS_Grid* grid = CheckedGrid(args)) DS_ResultReal(result, grid->Width());
}

BUILTIN(F_DsGridHeight) {
    DS_ResultReal(result, 0.0);
    if (CDS_Grid* grid = CheckedGrid(args)) DS_ResultReal(result, grid->Height());
}

BUILTIN(F_DsGridClear) {
    if (CDS_Grid* grid = CheckedGrid(args)) grid->Clear(&args[1]);
}

// As long as the grid exists, the assigned value is returned even when the cell is outside and
// nothing was stored; a missing grid returns nothing.
BUILTIN(F_DsGridSetPre) {
    CDS_Grid* grid = nullptr;
    RValue* cell = CheckedCell(args, true, "writing", &grid);
    if (grid == nullptr) return;
    if (cell != nullptr) DS_StoreCopy(cell, &args[3]);
    DS_ResultCopy(result, args[3]);
}

// The old value is copied into the result before the store overwrites it. Any failure leaves the
// result untouched.
BUILTIN(F_DsGridSetPost) {
    RValue* cell = CheckedCell(args, true, "writing");
    if (cell == nullptr) return;
    DS_ResultCopy(result, *cell);
    DS_StoreCopy(cell, &args[3]);
}

// Op 2, the same add as ds_grid_add_region.
BUILTIN(F_DsGridAdd) {
    if (RValue* cell = CheckedCell(args, true, "writing")) DoOperation(2, cell, &args[3]);
}

// Op 3, the same multiply as ds_grid_multiply_region.
BUILTIN(F_DsGridMultiply) {
    if (RValue* cell = CheckedCell(args, true, "writing")) DoOperation(3, cell, &args[3]);
}

// Arguments: the grid, the corners x1, y1, x2 and y2, then the value.
void RegionOperation(RValue* args, int op) {
    if (CDS_Grid* grid = CheckedGrid(args))
        grid->Region_Operation(op, ZQGetInt32(args, 1), ZQGetInt32(args, 2), ZQGetInt32(args, 3),
                               ZQGetInt32(args, 4), &args[5]);
}

BUILTIN(F_DsGridSetRegion) {
    RegionOperation(args, 1);
}

BUILTIN(F_DsGridAddRegion) {
    RegionOperation(args, 2);
}

BUILTIN(F_DsGridMultiplyRegion) {
    RegionOperation(args, 3);
}

// Arguments: the grid, then the centre and radius read as reals, then the value.
void DiskOperation(RValue* args, int op) {
    if (CDS_Grid* grid = CheckedGrid(args))
        grid->Disk_Operation(op, ZQGetReal(args, 1), ZQGetReal(args, 2), ZQGetReal(args, 3), &args[4]);
}

BUILTIN(F_DsGridSetDisk) {
    DiskOperation(args, 1);
}

BUILTIN(F_DsGridAddDisk) {
    DiskOperation(args, 2);
}

BUILTIN(F_DsGridMultiplyDisk) {
    DiskOperation(args, 3);
}

// Arguments: the destination, the source, the source corners, then the destination position. If
// either grid is missing, nothing happens.
void GridOperation(RValue* args, int op) {
    CDS_Grid* grid = CheckedGrid(args);
    if (grid == nullptr) return;
    CDS_Grid* source = DS_Checked(FDS::thegrids, args, 1);
    if (source == nullptr) return;
    grid->Grid_Operation(op, source, ZQGetInt32(args, 2), ZQGetInt32(args, 3), ZQGetInt32(args, 4),
                         ZQGetInt32(args, 5), ZQGetInt32(args, 6), ZQGetInt32(args, 7));
}

BUILTIN(F_DsGridSetGridRegion) {
    GridOperation(args, 1);
}

BUILTIN(F_DsGridAddGridRegion) {
    GridOperation(args, 2);
}

BUILTIN(F_DsGridMultiplyGridRegion) {
    GridOperation(args, 3);
}

// The region and disk queries: the grid, then the query on its arguments.
using RegionQuery = void (CDS_Grid::*)(RValue&, int, int, int, int) const;
using DiskQuery = void (CDS_Grid::*)(RValue&, double, double, double) const;
using RegionSearch = void (CDS_Grid::*)(RValue&, int, int, int, int, const RValue*) const;
using DiskSearch = void (CDS_Grid::*)(RValue&, double, double, double, const RValue*) const;

// The overload is chosen by the member-pointer type, and that type fixes how the arguments are
// read.
void Query(RValue& result, RValue* args, RegionQuery query) {
    if (CDS_Grid* grid = CheckedGrid(args))
        (grid->*query)(result, ZQGetInt32(args, 1), ZQGetInt32(args, 2), ZQGetInt32(args, 3),
                       ZQGetInt32(args, 4));
}

void Query(RValue& result, RValue* args, DiskQuery query) {
    if (CDS_Grid* grid = CheckedGrid(args))
        (grid->*query)(result, ZQGetReal(args, 1), ZQGetReal(args, 2), ZQGetReal(args, 3));
}

void Query(RValue& result, RValue* args, RegionSearch query) {
    if (CDS_Grid* grid = CheckedGrid(args))
        (grid->*query)(result, ZQGetInt32(args, 1), ZQGetInt32(args, 2), ZQGetInt32(args, 3),
                       ZQGetInt32(args, 4), &args[5]);
}

void Query(RValue& result, RValue* args, DiskSearch query) {
    if (CDS_Grid* grid = CheckedGrid(args))
        (grid->*query)(result, ZQGetReal(args, 1), ZQGetReal(args, 2), ZQGetReal(args, 3), &args[4]);
}

BUILTIN(F_DsGridGetSum) {
    Query(result, args, &CDS_Grid::Get_Sum);
}

BUILTIN(F_DsGridGetMax) {
    Query(result, args, &CDS_Grid::Get_Max);
}

BUILTIN(F_DsGridGetMin) {
    Query(result, args, &CDS_Grid::Get_Min);
}

BUILTIN(F_DsGridGetMean) {
    Query(result, args, &CDS_Grid::Get_Mean);
}

BUILTIN(F_DsGridGetDiskSum) {
    Query(result, args, &CDS_Grid::Get_Disk_Sum);
}

BUILTIN(F_DsGridGetDiskMax) {
    Query(result, args, &CDS_Grid::Get_Disk_Max);
}

BUILTIN(F_DsGridGetDiskMin) {
    Query(result, args, &CDS_Grid::Get_Disk_Min);
}

BUILTIN(F_DsGridGetDiskMean) {
    Query(result, args, &CDS_Grid::Get_Disk_Mean);
}

BUILTIN(F_DsGridValueExists) {
    Query(result, args, &CDS_Grid::Value_Exists);
}

BUILTIN(F_DsGridValueX) {
    Query(result, args, &CDS_Grid::Value_X);
}

BUILTIN(F_DsGridValueY) {
    Query(result, args, &CDS_Grid::Value_Y);
}

BUILTIN(F_DsGridValueDiskExists) {
    Query(result, args, &CDS_Grid::Value_Disk_Exists);
}

BUILTIN(F_DsGridValueDiskX) {
    Query(result, args, &CDS_Grid::Value_Disk_X);
}

BUILTIN(F_DsGridValueDiskY) {
    Query(result, args, &CDS_Grid::Value_Disk_Y);
}

BUILTIN(F_DsGridShuffle) {
    if (CDS_Grid* grid = CheckedGrid(args)) grid->Shuffle();
}

BUILTIN(F_DsGridWrite) {
    CDS_Grid* grid = CheckedGrid(args);
    if (grid == nullptr) return;
    DS_ResultTextForm(result, grid, "ds_grid_write");
}

// A non-string text does nothing. A third argument above 0 selects the legacy mode. When the text
// is refused, the grid keeps its old contents.
BUILTIN(F_DsGridRead) {
    CDS_Grid* grid = CheckedGrid(args);
    if (grid == nullptr) return;
    const char* text = ZQGetString(args, 1);
    if (text == nullptr) return;
    grid->ReadFromString(text, argc == 3 && ZQGetInt32(args, 2) > 0);
}

// A true third argument gives the multiplier 1, ascending; anything else gives -1.
BUILTIN(F_DsGridSort) {
    if (CDS_Grid* grid = CheckedGrid(args)) grid->Sort(ZQGetInt32(args, 1), ZQGetBool(args, 2) ? 1 : -1);
}

// Each row holds the script name, the argument count and the handler. The set and get rows use the
// reporting handlers.
const BuiltinRow kGridBuiltins[] = {
    {"ds_grid_create", 2, F_DsGridCreate, true},
    {"ds_grid_destroy", 1, F_DsGridDestroy, true},
    {"ds_grid_copy", 2, F_DsGridCopy, true},
    {"ds_grid_resize", 3, F_DsGridResize, true},
    {"ds_grid_width", 1, F_DsGridWidth, true},
    {"ds_grid_height", 1, F_DsGridHeight, true},
    {"ds_grid_clear", 2, F_DsGridClear, true},
    {"ds_grid_set", 4, F_DsGridSet_debug, true},
    {"ds_grid_set_pre", 4, F_DsGridSetPre, true},
    {"ds_grid_set_post", 4, F_DsGridSetPost, true},
    {"ds_grid_add", 4, F_DsGridAdd, true},
    {"ds_grid_multiply", 4, F_DsGridMultiply, true},
    {"ds_grid_set_region", 6, F_DsGridSetRegion, true},
    {"ds_grid_add_region", 6, F_DsGridAddRegion, true},
    {"ds_grid_multiply_region", 6, F_DsGridMultiplyRegion, true},
    {"ds_grid_set_disk", 5, F_DsGridSetDisk, true},
    {"ds_grid_add_disk", 5, F_DsGridAddDisk, true},
    {"ds_grid_multiply_disk", 5, F_DsGridMultiplyDisk, true},
    {"ds_grid_set_grid_region", 8, F_DsGridSetGridRegion, true},
    {"ds_grid_add_grid_region", 8, F_DsGridAddGridRegion, true},
    {"ds_grid_multiply_grid_region", 8, F_DsGridMultiplyGridRegion, true},
    {"ds_grid_get", 3, F_DsGridGet_debug, true},
    {"ds_grid_get_sum", 5, F_DsGridGetSum, true},
    {"ds_grid_get_max", 5, F_DsGridGetMax, true},
    {"ds_grid_get_min", 5, F_DsGridGetMin, true},
    {"ds_grid_get_mean", 5, F_DsGridGetMean, true},
    {"ds_grid_get_disk_sum", 4, F_DsGridGetDiskSum, true},
    {"ds_grid_get_disk_max", 4, F_DsGridGetDiskMax, true},
    {"ds_grid_get_disk_min", 4, F_DsGridGetDiskMin, true},
    {"ds_grid_get_disk_mean", 4, F_DsGridGetDiskMean, true},
    {"ds_grid_value_exists", 6, F_DsGridValueExists, true},
    {"ds_grid_value_x", 6, F_DsGridValueX, true},
    {"ds_grid_value_y", 6, F_DsGridValueY, true},
    {"ds_grid_value_disk_exists", 5, F_DsGridValueDiskExists, true},
    {"ds_grid_value_disk_x", 5, F_DsGridValueDiskX, true},
    {"ds_grid_value_disk_y", 5, F_DsGridValueDiskY, true},
    {"ds_grid_shuffle", 1, F_DsGridShuffle, true},
    {"ds_grid_write", 1, F_DsGridWrite, true},
    {"ds_grid_read", 2, F_DsGridRead, true},
    {"ds_grid_sort", 3, F_DsGridSort, true},
};

} // namespace

// Reports a missing grid or an outside cell, and writes only to a cell that exists.
BUILTIN(F_DsGridSet_debug) {
    if (RValue* cell = CheckedCell(args, true, "writing")) DS_StoreCopy(cell, &args[3]);
}

// On failure the result is left untouched.
BUILTIN(F_DsGridGet_debug) {
    if (const RValue* cell = CheckedCell(args, true, "reading")) DS_ResultCopy(result, *cell);
}

// The same as the reporting handler, but with no report.
BUILTIN(F_DsGridSet_release) {
    if (RValue* cell = CheckedCell(args, false, "writing")) DS_StoreCopy(cell, &args[3]);
}

BUILTIN(F_DsGridGet_release) {
    if (const RValue* cell = CheckedCell(args, false, "reading")) DS_ResultCopy(result, *cell);
}

// The table has static storage, so the returned span stays valid.
std::span<const BuiltinRow> DsGrid_Builtins() {
    return kGridBuiltins;
}
