// Comma-separated text read into a grid of strings: line ends, the field
// rule's quotes, short and long lines, empty lines, and where the file is
// read from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/csv_load.h"
#include "data/ds_grid.h"
#include "ds_fixture.h"
#include "temp_save_area.h"

namespace {

namespace FDS = Function_Data_Structures;

// A real 0 (a cell no field reached) reads as "<0>"; any other kind but a
// string as "<?>".
using Rows = std::vector<std::vector<std::string>>;

Rows GridRows(int index) {
    const CDS_Grid* grid = FDS::thegrids.Get(index);
    EXPECT_NE(grid, nullptr);
    Rows rows;
    if (grid == nullptr) return rows;
    for (int y = 0; y < grid->Height(); ++y) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int x = 0; x < grid->Width(); ++x) {
            const RValue* cell = grid->Cell(x, y);
            if (cell->Kind() == VALUE_STRING)
                row.emplace_back(cell->pRefString->Get());
            else
                row.emplace_back(IsReal(*cell, 0) ? "<0>" : "<?>");
        }
    }
    return rows;
}

class CsvLoadTest : public DsTest {};

struct CsvCase {
    const char* what;
    std::string text;
    Rows rows;
};

TEST_F(CsvLoadTest, TextBecomesAGridOfStrings) {
    using namespace std::string_literals;
    const CsvCase cases[] = {
        {"short second line", "a,b,c\n1,2\n", {{"a", "b", "c"}, {"1", "2", "<0>"}}},
        {"unterminated last line is loaded", "a,b,c\n1,2", {{"a", "b", "c"}, {"1", "2", "<0>"}}},
        {"one line without a line end", "only", {{"only"}}},
        {"CR LF counts once", "a,b,c\r\n1,2\r\n", {{"a", "b", "c"}, {"1", "2", "<0>"}}},
        {"lone CR ends a line", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"LF CR counts twice", "a\n\rb\n", {{"a"}, {"<0>"}, {"b"}}},
        {"empty line keeps its zeros", "a,b\n\nc,d\n", {{"a", "b"}, {"<0>", "<0>"}, {"c", "d"}}},
        {"empty first line is one column", "\na,b\n", {{"<0>"}, {"a"}}},
        {"quoted comma and doubled quote", "\"x,y\"\"z\"\n", {{"x,y\"z"}}},
        {"stray quote pends into the next field", "a, \"b,c\"\n", {{"a", " b", "c\""}}},
        {"empty fields and an empty quoted field", ",\"\",\n", {{"", "", ""}}},
        {"numbers stay text, blanks are kept", "12.5, x ,\t\n", {{"12.5", " x ", "\t"}}},
        {"fields beyond the first line's count are dropped", "a,b\n1,2,3,4\n", {{"a", "b"}, {"1", "2"}}},
        {"quoted comma does not count as a column", "\"a,b\",c\n1,2,3\n", {{"a,b", "c"}, {"1", "2"}}},
        {"a zero byte ends the text", "a,b\nc\0,d\ne,f\n"s, {{"a", "b"}, {"c", "<0>"}}},
    };
    for (const CsvCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int index = LoadCSVText(c.text.data(), c.text.size());
        ASSERT_GE(index, 0);
        EXPECT_EQ(GridRows(index), c.rows);
    }
}

TEST_F(CsvLoadTest, EmptyTextMakesNoGrid) {
    using namespace std::string_literals;
    for (const std::string& text : {""s, "\0a,b\n"s}) {
        EXPECT_EQ(LoadCSVText(text.data(), text.size()), -1);
    }
    EXPECT_EQ(LoadCSVText("a,b\n", 0), -1); // the length bounds the text, not its zero
    EXPECT_EQ(FDS::thegrids.Count(), 0);
}

// The grid's cells are bounded by the fields the text holds: a long first
// line over many empty or one-field lines asks for a grid far beyond them
// and is refused, leaving no grid, however many bytes the short lines take;
// the same shape at a sane size loads with the specified width and height.
TEST_F(CsvLoadTest, GridsBeyondWhatTheTextDescribesAreRefused) {
    const struct {
        const char* what;
        int commas;
        std::string line; // each line after the first
    } kCases[] = {
        {"empty lines", 8191, ""},
        {"one long field a line", 4095, std::string(1023, 'x')}, // 4,096 x 4,096 from 4 MB
        {"the bound of every structure", 8191, std::string(1023, 'x')},
    };
    for (const auto& c : kCases) {
        std::string text = std::string(static_cast<size_t>(c.commas), ',') + "\n";
        for (int i = 0; i < c.commas; ++i) text += c.line + "\n";
        EXPECT_EQ(LoadCSVText(text.data(), text.size()), -1) << c.what;
        EXPECT_EQ(FDS::thegrids.Count(), 0) << c.what;
    }

    const std::string wide = std::string(100, ',') + std::string(100, '\n');
    const int index = LoadCSVText(wide.data(), wide.size());
    ASSERT_GE(index, 0);
    EXPECT_EQ(FDS::thegrids.Get(index)->Width(), 101);
    EXPECT_EQ(FDS::thegrids.Get(index)->Height(), 100);
}

TEST_F(CsvLoadTest, ReadsTheSaveAreaBeforeTheBundle) {
    TempSaveArea area;
    area.PutBundleFile("scores.csv", "bundle\n");
    area.PutBundleFile("levels.csv", "x,y\n");
    area.PutSaveFile("scores.csv", "saved,1\n");
    area.PutBundleFile("empty.csv", "");

    EXPECT_EQ(GridRows(LoadCSV("scores.csv")), (Rows{{"saved", "1"}}));
    EXPECT_EQ(GridRows(LoadCSV("levels.csv")), (Rows{{"x", "y"}}));
    EXPECT_EQ(LoadCSV("missing.csv"), -1);
    EXPECT_EQ(LoadCSV("empty.csv"), -1);
}

TEST_F(CsvLoadTest, BuiltinWantsAFileName) {
    TempSaveArea area;
    area.PutBundleFile("levels.csv", "x,y\n");
    RValue result{};
    RValue name{};
    ZQSetString(&name, "levels.csv");
    F_LoadCSV(result, nullptr, nullptr, 1, &name);
    ASSERT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(GridRows(static_cast<int>(result.val)), (Rows{{"x", "y"}}));
    FREE_RValue(&name);

    RValue number{};
    number.val = 3;
    F_LoadCSV(result, nullptr, nullptr, 1, &number);
    EXPECT_TRUE(IsReal(result, -1));
    EXPECT_TRUE(m_errors.ShownContains("load_csv - parameter should be a filename"));
}

} // namespace
