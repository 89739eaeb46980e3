// Comma-separated text into a grid of strings.
//
// The text is cut into lines first and each line into fields afterwards, so
// a quote never carries a field across a line end. A carriage return ends a
// line; a line feed ends one unless it follows a carriage return, so CR LF
// counts once and LF CR twice. A last line without a line end is a row like
// any other: dropping it would lose the data of every file written without a
// final line end. The grid is as wide as the first line has fields and as
// high as there are lines; an empty line (and so a row of a short line's
// missing fields) keeps the real 0 that every new cell holds, and an empty
// first line counts as one field.
//
// The grid's size comes from two things a text can make large at little
// cost (a long first line, and many lines with few fields), so its cells are
// bounded by the fields the text holds: at most kCellsPerField cells for each
// field of a line (up to the grid's width), and never less than kFreeCells;
// and, as every structure, by the allocation bound of built-ins. A file whose
// lines are about as wide as its first (every sane file) stays far inside;
// a first line of 8,191 commas over 8,191 short lines (a 1 GiB grid from a
// few megabytes) is refused.
//
// The whole grid is filled before it takes a slot in the grid table, so a
// refusal leaves no grid behind.
#include "data/csv_load.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"

namespace FDS = Function_Data_Structures;

namespace {

constexpr int64_t kCellsPerField = 8;
constexpr int64_t kFreeCells = int64_t{1} << 20;

// Hands out the lines of a text one by one, without their line ends.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : m_rest(text) {}

    bool Next(std::string_view& line) {
        if (m_rest.empty()) return false;
        const size_t end = m_rest.find_first_of("\r\n");
        line = m_rest.substr(0, end);
        if (end == std::string_view::npos) {
            m_rest = {};
        } else {
            const bool crlf = m_rest[end] == '\r' && end + 1 < m_rest.size() && m_rest[end + 1] == '\n';
            m_rest.remove_prefix(end + (crlf ? 2 : 1));
        }
        return true;
    }

private:
    std::string_view m_rest;
};

// Splits one line into fields and calls onField(number, text) for each, in
// order; a line gives at least one field. Three states, each starting false
// on every line:
// - in quotes: a quote opens a field when it is the line's first character
//   or follows the comma that ended the field before; a quote in quotes
//   closes the field when a comma or the line's end follows it. Neither
//   quote is text, and a comma in quotes is text.
// - after separator: true for the one character after such a comma.
// - pending quote: every other quote flips it; the quote that sets it is
//   dropped and the one that clears it becomes text, so a doubled quote
//   gives one and a stray one disappears. It carries on across the fields
//   of the line.
// Every other character, blanks included, is text as written.
template <typename Fn>
void SplitFields(std::string_view line, std::string& field, Fn&& onField) {
    bool inQuotes = false;
    bool afterSeparator = false;
    bool pendingQuote = false;
    int number = 0;
    field.clear();
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        const bool opensHere = i == 0 || afterSeparator;
        afterSeparator = false;
        if (ch == '"') {
            if (!inQuotes && opensHere) {
                inQuotes = true;
            } else if (inQuotes && (i + 1 == line.size() || line[i + 1] == ',')) {
                inQuotes = false;
            } else {
                if (pendingQuote) field.push_back('"');
                pendingQuote = !pendingQuote;
            }
        } else if (ch == ',' && !inQuotes) {
            onField(number++, field);
            field.clear();
            afterSeparator = true;
        } else {
            field.push_back(ch);
        }
    }
    onField(number, field);
}

} // namespace

int LoadCSVText(const char* text, size_t length) {
    if (text == nullptr) return -1;
    const std::string_view all(text, strnlen(text, length));
    if (all.empty()) return -1;

    std::string field;
    int64_t rows = 0;
    int64_t columns = 1;
    int64_t fields = 0; // the cells the text fills: each line's fields up to the grid's width
    LineCursor counter(all);
    for (std::string_view line; counter.Next(line); ++rows) {
        int64_t lineFields = 0;
        if (!line.empty()) SplitFields(line, field, [&](int, const std::string&) { ++lineFields; });
        if (rows == 0 && !line.empty()) columns = lineFields;
        fields += std::min(lineFields, columns);
    }
    const int64_t cellLimit = std::max(kFreeCells, kCellsPerField * fields);
    if (!CDS_Grid::SizeAllowed(columns, rows) || columns * rows > cellLimit) {
        dbg_csol->Output("load_csv: %lld columns by %lld rows is more than the %lld fields of the text can "
                         "describe\n",
                         static_cast<long long>(columns), static_cast<long long>(rows),
                         static_cast<long long>(fields));
        return -1;
    }

    auto grid = std::make_unique<CDS_Grid>(static_cast<int>(columns), static_cast<int>(rows));
    if (grid->Width() != columns || grid->Height() != rows) return -1; // out of memory

    LineCursor cursor(all);
    int row = 0;
    for (std::string_view line; cursor.Next(line); ++row) {
        if (line.empty()) continue; // no text of its own: the row keeps its zeros
        SplitFields(line, field, [&](int column, const std::string& fieldText) {
            if (column < columns)
                ZQSetStringBytes(grid->Cell(column, row), fieldText.data(), fieldText.size());
        });
    }

    const int index = FDS::thegrids.Add(grid.get());
    if (index >= 0) grid.release();
    return index;
}

int LoadCSV(const char* name) {
    if (name == nullptr) return -1;
    int length = 0;
    char* bytes = LoadSave::ReadGameFile(name, &length);
    if (bytes == nullptr) return -1;
    const int index = LoadCSVText(bytes, length > 0 ? static_cast<size_t>(length) : 0);
    ZQ_Free(bytes);
    return index;
}

BUILTIN(F_LoadCSV) {
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        Error_Show_Action("load_csv - parameter should be a filename", false);
        DS_ResultReal(result, -1);
        return;
    }
    DS_ResultReal(result, LoadCSV(ZQGetString(args, 0)));
}
