// A data file's code entries against the compiled record: compiled
// functions are bound to entries by position, so a file loads only when its
// entries name the compiled functions in order; any other file is another
// game's and is refused whole, naming the first entry that differs. Without
// compiled code nothing is compared (the entries are bytecode).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "code_chunks.h"
#include "core/base/game_chunks.h"
#include "core/values/code.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "test_game.h"

namespace {

std::vector<std::string> GameNames() {
    return {std::begin(test_game::kCodeNames), std::end(test_game::kCodeNames)};
}

// A file whose code chunk lists `names` (none: no code chunk at all).
std::vector<uint8_t> FileWith(const std::optional<std::vector<std::string>>& names) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.version = 15;
    wad::WriteHeader(w, header);
    if (names) {
        wad::CodeFields code;
        for (const std::string& name : *names) code.entries.push_back({name, {}, 0, 0, 0});
        wad::WriteCode(w, code);
    }
    return w.Build();
}

bool Load(std::vector<uint8_t>& image) {
    return GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size());
}

TEST(CompiledRecordMatch, RefusesAFileWhoseEntriesDifferNamingTheFirst) {
    const std::vector<std::string> game = GameNames();
    struct Case {
        const char* what;
        std::optional<std::vector<std::string>> names;
        const char* reason; // null: the file loads
    } cases[] = {
        {"the game's own entries", game, nullptr},
        {"two entries swapped", std::vector<std::string>{game[0], game[2], game[1]},
         "code entry 1 is \"vtl_Object_obj_counter_Create_0\" in the data file but "
         "\"vtl_Script_count_creates\""},
        {"one entry short", std::vector<std::string>{game[0], game[1]},
         "code entry 2 is no entry in the data file but \"vtl_Object_obj_counter_Create_0\""},
        {"one entry too many", std::vector<std::string>{game[0], game[1], game[2], "vtl_Script_extra"},
         "code entry 3 is \"vtl_Script_extra\" in the data file but no entry in the compiled game"},
        {"another game's file without code", std::nullopt,
         "code entry 0 is no entry in the data file but \"vtl_Script_add_one\""},
    };
    for (const Case& c : cases) {
        Code_LoadCompiledRecord(test_game::Fill);
        std::vector<uint8_t> image = FileWith(c.names);
        const bool loaded = Load(image);
        if (c.reason == nullptr) {
            EXPECT_TRUE(loaded) << c.what << ": " << GameData_LastError();
            ASSERT_NE(Code_CompiledFunction(2), nullptr);
            EXPECT_STREQ(Code_CompiledFunction(2)->pName, "vtl_Object_obj_counter_Create_0");
        } else {
            EXPECT_FALSE(loaded) << c.what;
            const std::string error = GameData_LastError();
            EXPECT_NE(error.find("The data file is not this game's"), std::string::npos)
                << c.what << ": " << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
            EXPECT_EQ(g_nZQCode, 0) << c.what << ": a refused file leaves no code table";
        }
        Code_UnbindGameData();
        GameData_ForgetImage();
    }
}

TEST(CompiledRecordMatch, WithoutCompiledCodeAnyEntriesLoad) {
    Code_LoadCompiledRecord(nullptr);
    std::vector<uint8_t> image = FileWith(std::vector<std::string>{"vtl_Script_anything", "zzz_Object_x"});
    EXPECT_TRUE(Load(image)) << GameData_LastError();
    EXPECT_EQ(g_nZQCode, 2);
}

} // namespace
