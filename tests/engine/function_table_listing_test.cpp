// The whole built-in function table, as start-up registers it, against one
// checked-in listing (function_table.txt beside this file: id, name,
// argument count, flag, one row a line). A changed row shows as the first
// line that differs. After a deliberate change of the table, run this test
// with ZQ_UPDATE_LISTING=1: it rewrites the listing and fails, so that the
// new listing is looked at and committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "engine/startup.h"

namespace {

std::vector<std::string> TableRows() {
    std::vector<std::string> rows;
    for (int i = 0; i < the_numb; ++i) {
        const RFunction& f = the_functions[i];
        rows.push_back(std::to_string(i) + " " + f.f_name + " " + std::to_string(f.f_argnumb) + " " +
                       std::to_string(f.f_flag));
    }
    return rows;
}

TEST(FunctionTableListing, StartUpRegistersExactlyTheListedRows) {
    const std::string path = std::string(ZQ_SOURCE_DIR) + "/tests/engine/function_table.txt";
    FINALIZE_Code_Function();
    InitVTLFunctions();
    const std::vector<std::string> rows = TableRows();
    FINALIZE_Code_Function();

    const char* update = std::getenv("ZQ_UPDATE_LISTING");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream out(path);
        for (const std::string& row : rows) out << row << "\n";
        FAIL() << "rewrote " << path << " (" << rows.size() << " rows): look at it and commit it";
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no listing " << path << " (run with ZQ_UPDATE_LISTING=1 to write it)";
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);) listed.push_back(line);
    for (size_t i = 0; i < std::min(rows.size(), listed.size()); ++i)
        ASSERT_EQ(rows[i], listed[i]) << "row " << i << " of the function table differs from the listing";
    EXPECT_EQ(rows.size(), listed.size()) << "rows registered and rows listed";
}

} // namespace
