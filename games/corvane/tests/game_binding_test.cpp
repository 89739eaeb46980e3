// The game's binding record against its data file: entry i of the code is
// function i and the data file's objects carry the events those functions
// name; built-in variables and functions bind by name wherever the runtime
// numbers them; a name the runtime does not have stops the load, naming it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "audio/sound_assets.h"
#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "game/game_functions.h"
#include "game_fixture.h"
#include "model/objects/event.h"
#include "room/room_table.h"
#include "sprites/sprite_table.h"
#include "world/motion/path_resources.h"

namespace {

TEST(GameRecord, FillsTheNineWords) {
    SLLVMVars v{};
    InitLLVM(&v);
    EXPECT_EQ(v.pWAD, nullptr);
    EXPECT_EQ(v.nGlobalVariables, 75);
    EXPECT_EQ(v.nInstanceVariables, 75);
    EXPECT_EQ(v.nCodeEntries, 117);
    int vars = 0, funcs = 0;
    while (v.ppVars[vars] != nullptr) ++vars;
    while (v.ppFuncs[funcs] != nullptr) ++funcs;
    EXPECT_EQ(vars, 98);
    EXPECT_EQ(funcs, 58);
    EXPECT_STREQ(v.ppVars[SLOT_old_alarm]->pName, "old_alarm");
    EXPECT_STREQ(v.ppVars[VAR_alarm]->pName, "alarm");
    EXPECT_STREQ(v.ppVars[VAR_os_type]->pName, "os_type");
    EXPECT_STREQ(v.ppFuncs[FN_window_set_fullscreen]->pName, "window_set_fullscreen");
    EXPECT_EQ(v.pCodeFunctions[66].pEvent, vtl_Object_obj_game_controller_Create_0);
    EXPECT_EQ(v.pCodeFunctions[4].pScript, vtl_Script_temp_pause);
    EXPECT_EQ(v.ppStackTraceHead, &SZQStackTrace::s_pStart);
}

using GameBinding = GameRun;

// Every object event of the data file runs the compiled function whose name
// names that object and event.
TEST_F(GameBinding, EachEventRunsTheFunctionOfItsName) {
    int bound = 0;
    for (int i = 0; i < GAME_CODE_ENTRIES; ++i) {
        const SCompiledFunction* f = Code_CompiledFunction(i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f, &g_VTLFuncs[i]);
    }
    for (int o = 0; o < GAME_OBJECTS; ++o) {
        CObjectVT* type = Object_Data(o);
        ASSERT_NE(type, nullptr);
        const std::string prefix = std::string("vtl_Object_") + type->m_pName + "_";
        for (int i = 6; i < GAME_CODE_ENTRIES; ++i) {
            const std::string name = g_VTLFuncs[i].pName;
            if (name.rfind(prefix, 0) != 0) continue;
            const std::string event = name.substr(prefix.size());
            if (event.find('_') != event.rfind('_') && event.rfind("Collision", 0) != 0)
                continue; // a longer object name
            int type_ = -1, subtype = -1;
            const std::string word = event.substr(0, event.find('_'));
            const std::string tail = event.substr(event.find('_') + 1);
            const std::pair<const char*, int> kinds[] = {
                {"Create", 0}, {"Alarm", 2},    {"Step", 3},     {"Collision", 4}, {"Other", 7},
                {"Draw", 8},   {"KeyPress", 9}, {"CleanUp", 12}, {"PreCreate", 14}};
            for (auto [w, t] : kinds)
                if (word == w) type_ = t;
            ASSERT_GE(type_, 0) << name;
            if (type_ == 4) {
                subtype = tail == "d87b8975_b144_401b_a04c_e2082facff13"   ? OBJ_piece_pile
                          : tail == "e655244c_e3e8_4015_b4e2_e28b26361cea" ? OBJ_enemy
                                                                           : OBJ_player;
            } else {
                subtype = std::stoi(tail);
            }
            CEvent* e = type->GetEventRecursive(type_, subtype);
            ASSERT_NE(e, nullptr) << name;
            ASSERT_NE(e->m_pCode, nullptr) << name;
            EXPECT_EQ(e->m_pCode->m_pFunc, &g_VTLFuncs[i]) << name;
            ++bound;
        }
    }
    EXPECT_EQ(bound, GAME_CODE_ENTRIES - 6);
    // The parents the enemies chase by.
    EXPECT_EQ(Object_Data(OBJ_transmitter)->m_parentIndex, CLS_targetable);
    EXPECT_EQ(Object_Data(OBJ_player)->m_parentIndex, CLS_targetable);
}

TEST_F(GameBinding, BuiltInsAreBoundByName) {
    for (int i = VAR_alarm; i < GAME_VAR_RECORDS; ++i)
        EXPECT_EQ(g_GameVarRecords[i].id, Variable_BuiltIn_Find(g_GameVarRecords[i].pName))
            << g_GameVarRecords[i].pName;
    for (int i = 0; i < GAME_USER_SLOTS; ++i) EXPECT_EQ(g_GameVarRecords[i].id, VARIABLE_ID_BASE + i);
    for (const SNameIdRecord& f : g_GameFuncRecords) {
        int id = -1;
        ASSERT_TRUE(Code_Function_Find(f.pName, &id)) << f.pName;
        EXPECT_EQ(f.id, id) << f.pName;
    }
}

// A built-in the runtime lacks stops the load with a message naming it; the
// record's ids are never left at a function-table entry that was not asked for.
TEST(GameBindingRefusal, AnUnboundNameStopsTheLoadNamingIt) {
    Header_Reset();
    ASSERT_TRUE(Init());
    InitVTLFunctions();
    const char* kept = g_GameFuncRecords[FN_draw_healthbar].pName;
    g_GameFuncRecords[FN_draw_healthbar].pName = "draw_healthbar_missing";
    Code_LoadCompiledRecord(InitLLVM);
    std::vector<uint8_t> image = ReadGameData();
    const bool loaded = GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size());
    g_GameFuncRecords[FN_draw_healthbar].pName = kept;
    EXPECT_FALSE(loaded);
    EXPECT_NE(std::string(GameData_LastError()).find("Unable to find function draw_healthbar_missing"),
              std::string::npos)
        << GameData_LastError();
    Code_UnbindGameData();
    Object_Init();
    FINALIZE_Variable_Main();
    FINALIZE_Code_Function();
    Quit();
    Code_LoadCompiledRecord(nullptr);
}

// The ids the code names come from the manifest through game/game_ids.h:
// each names the data file's resource of that name, and the key names are
// the runtime's virtual-key constants.
TEST_F(GameBinding, NamedIdsNameTheDataFilesResources) {
    EXPECT_STREQ(Sprite_Name(SPR_carrier_down), "spr_carrier_down");
    EXPECT_STREQ(Sprite_Name(SPR_picture_fish), "spr_picture_fish");
    EXPECT_STREQ(Audio_GetName(SND_dash), "snd_dash");
    EXPECT_STREQ(Path_Name(PATH_route), "path_route");
    EXPECT_STREQ(Room_Name(RM_win), "rm_win");
    EXPECT_STREQ(Object_Data(CLS_targetable)->m_pName, "cls_targetable");
    const struct {
        const char* name;
        int value;
    } keys[] = {
        {"vk_anykey", vk_anykey}, {"vk_shift", vk_shift}, {"vk_escape", vk_escape}, {"vk_space", vk_space}};
    for (const auto& key : keys) {
        RValue value{};
        ASSERT_TRUE(Code_Constant_Find(key.name, &value)) << key.name;
        EXPECT_EQ(value.val, key.value) << key.name;
    }
}

// Every built-in function the game binds is called by its code, and with
// argument counts its registered row accepts (its count, or any for -1): a
// count written wrong in a call and read the same way in a second table
// would otherwise pass.
TEST_F(GameBinding, EveryBoundBuiltInTakesTheArgumentsItIsCalledWith) {
    std::map<std::string, std::set<int>> calls;
    const std::regex call(R"(Game_Call\([^;]*?,\s*FN_(\w+)\s*(?:,\s*\{([^}]*)\})?\s*\))");
    const std::filesystem::path code = std::filesystem::path(ZQ_SOURCE_DIR) / "games/corvane/src/game";
    for (const auto& file : std::filesystem::directory_iterator(code)) {
        if (file.path().extension() != ".cpp") continue;
        std::ifstream in(file.path());
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
            const std::string args = (*m)[2].str();
            int count = 0;
            if (args.find_first_not_of(" \n") != std::string::npos)
                count = 1 + static_cast<int>(std::count(args.begin(), args.end(), ','));
            calls[(*m)[1].str()].insert(count);
        }
    }
    for (int i = 0; i < GAME_FUNC_RECORDS; ++i) {
        const char* name = g_GameFuncRecords[i].pName;
        SCOPED_TRACE(name);
        ASSERT_TRUE(calls.count(name)) << "bound but never called";
        const int argc = Function_GetArguments(Function_Find(name));
        if (argc < 0) continue;
        // Registered with its full count, every argument optional.
        if (std::string(name) == "display_set_gui_maximise") {
            EXPECT_EQ(argc, 2);
            for (int count : calls[name]) EXPECT_LE(count, 4);
            continue;
        }
        for (int count : calls[name]) EXPECT_EQ(count, argc) << "called with " << count << " arguments";
    }
    EXPECT_EQ(calls.size(), static_cast<size_t>(GAME_FUNC_RECORDS)) << "every built-in called is bound";
}

} // namespace
