// Extension packages from writer-made data files, bound to the library this
// build makes: preparation (the maker's folder dropped, ids bound, tables
// sized), init and final functions, calls by id through the extension call
// and the compiled-code gate, lookups by name, and ids shared with the
// external_* built-ins.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "code_chunks.h"
#include "core/registries/builtin_variables.h"
#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/settings/run_settings.h"
#include "core/values/call_gates.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "engine/game_prepare.h"
#include "engine/misc_builtins.h"
#include "engine/room_transitions.h"
#include "engine/startup.h"
#include "error_capture.h"
#include "extension_chunk.h"
#include "function_call.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "io/extensions.h"
#include "io/extensions/native_calls.h"
#include "library/library_builtins.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "room_chunk.h"
#include "test_game.h"
#include "test_values.h"
#include "world/run/command_line.h"

namespace {

// The one library file that every package in these tests names; external_define later opens a
// symbol in the same file, so its ids follow on from the extension ones.
constexpr const char* kLibrary = "corvane_ext_test.dll";

// Builds one function record and takes argCount from the type list, so {0, 0, 0, 0} gives 4 and an
// empty list gives 0. Functions whose results are read as text here pass returnType 1, and
// functions read as numbers keep the default 2.
wad::ExtensionFunctionFields Function(const char* name, int id, const char* symbol,
                                      std::vector<int32_t> types = {}, int returnType = 2) {
    wad::ExtensionFunctionFields f;
    f.name = name;
    f.id = id;
    f.externalName = symbol;
    f.argCount = static_cast<int32_t>(types.size());
    f.argTypes = std::move(types);
    f.returnType = returnType;
    return f;
}

// Every file points at kLibrary, and its init and final names stay empty until a caller sets them.
wad::ExtensionFileFields LibraryFile(std::vector<wad::ExtensionFunctionFields> functions) {
    wad::ExtensionFileFields file;
    file.fileName = kLibrary;
    file.functions = std::move(functions);
    return file;
}

// The folder doubles as the package name, and each file slot may be std::nullopt.
wad::ExtensionPackageFields Package(const char* folder,
                                    std::vector<std::optional<wad::ExtensionFileFields>> files) {
    wad::ExtensionPackageFields p;
    p.folder = folder;
    p.name = folder;
    p.files = std::move(files);
    return p;
}

// Writes only the extension chunk and loads that image; the ASSERT stops only this helper, so the
// calling test goes on after a failed load.
void Load(const std::vector<std::optional<wad::ExtensionPackageFields>>& packages) {
    wad::GameDataWriter w;
    wad::WriteExtensions(w, packages);
    std::vector<uint8_t> image = w.Build();
    ASSERT_TRUE(LoadGameData(image.data(), image.size())) << GameData_LastError();
}

// The call's success is checked here; a result that is not a number comes back as -999, so a text
// result never equals an expected counter.
double CallExtension(int id, std::vector<ZQRValue> args, std::string* text = nullptr) {
    ZQRValue result;
    EXPECT_TRUE(Extension_Call_DLL_Function(id, static_cast<int>(args.size()), args.data(), &result));
    if (text != nullptr) *text = TextOf(result);
    return result.Kind() == VALUE_REAL ? result.val : -999;
}

// Five functions with ids 0 to 4 (the ids of a package need not follow the
// order of its functions), a counter pair and a registration of callbacks.
std::vector<std::optional<wad::ExtensionPackageFields>> FivePackage() {
    // Ids are given out of list order (ext_add is 2, the hello function 0), which shows that
    // binding goes by id and not by position.
    wad::ExtensionFileFields file = LibraryFile({
        Function("ext_add", 2, "ext_add4", {0, 0, 0, 0}),
        Function("ext_hello_text", 0, "ext_hello", {}, 1),
        Function("ext_join_text", 1, "ext_join", {1, 0}, 1),
        Function("ext_count_inits", 3, "ext_inits"),
        Function("ext_reset", 4, "ext_reset_counters"),
    });
    // Init and final name package functions, not library symbols: ext_init_fn is id 5 and binds
    // the ext_init symbol.
    file.initFunction = "ext_init_fn";
    file.finalFunction = "ext_final_fn";
    file.functions.push_back(Function("ext_init_fn", 5, "ext_init"));
    file.functions.push_back(Function("ext_final_fn", 6, "ext_final"));
    // This counter at id 7 makes 7 the highest id, which is what Extension_MaxFunction reports
    // after preparation.
    file.functions.push_back(Function("ext_count_finals", 7, "ext_finals"));
    return {Package("mine", {file})};
}

} // namespace

TEST(ExtensionPackages, PreparedFunctionsAnswerById) {
    Load(FivePackage());
    ASSERT_TRUE(Extension_Prepare());
    EXPECT_EQ(Extension_MaxFunction(), 7);
    // Id 4 resets the library's counters and returns 0.
    EXPECT_EQ(CallExtension(4, {}), 0.0);
    // Id 2 is ext_add with four numeric arguments: 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(CallExtension(2, {ZQRValue(1.0), ZQRValue(2.0), ZQRValue(3.0), ZQRValue(4.0)}), 10.0);
    std::string text;
    CallExtension(0, {}, &text);
    EXPECT_EQ(text, "hello");
    // A text and then a number, joined as "id" + "1".
    CallExtension(1, {ZQRValue("id"), ZQRValue(1.0)}, &text);
    EXPECT_EQ(text, "id1");
    EXPECT_EQ(Extension_Function_GetKind(0), 0);

    // Through the compiled-code gate, by function id 500000 + id.
    ZQRValue a(1.0), b(2.0), c(3.0), d(4.5);
    ZQRValue* args[] = {&a, &b, &c, &d};
    ZQRValue result;
    // The gate takes function id 500000 + 2 and reaches extension id 2, so 1 + 2 + 3 + 4.5 gives
    // 10.5, described with two decimals.
    ZQVTL_CallExtensionFunction(nullptr, nullptr, result, 4, FUNCTION_ID_EXTENSION_BASE + 2, args);
    EXPECT_EQ(Describe(result), "number:10.50");

    ZQRValue untouched(5.0);
    // Id 8 is one past the highest bound id 7, and -1 is below every id, so both calls fail.
    EXPECT_FALSE(Extension_Call_DLL_Function(8, 0, nullptr, &untouched));
    EXPECT_FALSE(Extension_Call_DLL_Function(-1, 0, nullptr, &untouched));
    EXPECT_EQ(Num(untouched), 5.0) << "an unbound id leaves the result alone";
}

TEST(ExtensionPackages, InitAndFinalRunAtStartAndEnd) {
    Load(FivePackage());
    Extension_Prepare();
    // The counters are reset before the capture and the first init, so the init count starts from
    // 0.
    CallExtension(4, {});
    ErrorCapture errors;
    // One initialise calls ext_init once, so the init counter reads 1.
    ASSERT_TRUE(Extension_Initialise());
    EXPECT_EQ(CallExtension(3, {}), 1.0);
    ASSERT_TRUE(Extension_Finalise());
    ASSERT_TRUE(Extension_Initialise()) << "a restart runs them again";
    EXPECT_EQ(CallExtension(3, {}), 2.0);
    // The finals counter shows the single Extension_Finalise call made between the two starts.
    EXPECT_EQ(CallExtension(7, {}), 1.0);
    EXPECT_EQ(errors.Count(), 0);
}

TEST(ExtensionPackages, InitFunctionEdges) {
    struct Case {
        const char* what;
        const char* init;
        bool otherPackageHasIt;
        bool succeeds;
        double inits; // the library's counter afterwards
    };
    const Case cases[] = {
        {"a function declared with an argument is not called", "ext_init_arg", false, true, 0},
        {"an empty name is skipped", "", false, true, 0},
        {"a name only another package has is fatal", "ext_elsewhere", true, false, 0},
        {"a name found nowhere is fatal", "nowhere", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's packages, so each case loads its two packages into an empty
        // table.
        Extension_Reset();
        wad::ExtensionFileFields file = LibraryFile(
            {Function("ext_init_arg", 0, "ext_init_with_argument", {0}),
             Function("ext_count", 1, "ext_inits"), Function("ext_reset", 2, "ext_reset_counters")});
        file.initFunction = c.init;
        // A second package holds ext_elsewhere; naming it as package a's init still fails, so the
        // lookup stays inside the package that declares the init.
        wad::ExtensionFileFields other = LibraryFile({Function("ext_elsewhere", 3, "ext_init")});
        Load({Package("a", {file}), Package("b", {other})});
        Extension_Prepare();
        // Id 2 resets the counters before initialising.
        CallExtension(2, {});
        ErrorCapture errors;
        EXPECT_EQ(Extension_Initialise(), c.succeeds);
        if (!c.succeeds) {
            EXPECT_EQ(errors.LastShown(), std::string("Could not locate initialization function ") + c.init);
        }
        // The counter stays 0 in all four cases, because no case reaches the library's init.
        EXPECT_EQ(CallExtension(1, {}), c.inits);
    }
}

// The whole run: preparation binds the package, the game's start runs the
// init function and its end the final one.
TEST(ExtensionPackages, InitAtTheGameStartFinalAtItsEnd) {
    ErrorCapture errors;
    // A no-op exit handler keeps the game's end from leaving the test process; the handler is
    // cleared again at the end.
    Run_SetHeadlessExit([](int) {});
    wad::GameDataWriter w;
    wad::HeaderFields header;
    // One room in the room order gives StartGame a room to enter.
    header.roomOrder = {0};
    wad::WriteHeader(w, header);
    wad::WriteRooms(w, {wad::RoomFields{}});
    wad::WriteExtensions(w, FivePackage());
    std::vector<uint8_t> image = w.Build();
    ASSERT_TRUE(Init());
    Header_Reset();
    // The image is read twice, first by GetResolution and then in full, both before PrepareGame
    // binds the package.
    ASSERT_TRUE(GetResolution(image.data(), image.size())) << GameData_LastError();
    ASSERT_TRUE(LoadGameData(image.data(), image.size())) << GameData_LastError();
    ASSERT_TRUE(PrepareGame());
    // The reset comes after preparation but before the start, so the counts below come only from
    // StartGame and Run_EndGame.
    CallExtension(4, {});
    StartGame();
    EXPECT_EQ(CallExtension(3, {}), 1.0) << "init ran at the start";
    // The final function has not run yet at this point.
    EXPECT_EQ(CallExtension(7, {}), 0.0);
    Run_EndGame();
    EXPECT_EQ(CallExtension(7, {}), 1.0) << "final ran at the end";
    EXPECT_EQ(errors.Count(), 0) << errors.LastMessage();
    Quit();
    Run_SetHeadlessExit(nullptr);
    FINALIZE_Run_Global();
}

// An init name that is both a script and an extension function runs the
// script (the tests' compiled game has "count_creates"), never the library's.
TEST(ExtensionPackages, AScriptShadowsTheInitFunction) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.version = 15;
    wad::WriteHeader(w, header);
    wad::ScriptFields script;
    // The script count_creates points at code entry 1 of the compiled game.
    script.name = "count_creates";
    script.codeIndex = 1;
    wad::WriteScripts(w, {script});
    wad::CodeFields code;
    // One code entry is written per compiled name, in the compiled game's order, so the script's
    // code index has an entry to refer to.
    for (const char* name : test_game::kCodeNames) code.entries.push_back({name, {}, 0, 0, 0});
    wad::WriteCode(w, code);
    wad::ExtensionFileFields file =
        LibraryFile({Function("count_creates", 0, "ext_init"), Function("ext_count", 1, "ext_inits"),
                     Function("ext_reset", 2, "ext_reset_counters")});
    file.initFunction = "count_creates";
    wad::WriteExtensions(w, {Package("a", {file})});
    // The compiled game is registered before the image is loaded.
    Code_LoadCompiledRecord(test_game::Fill);
    std::vector<uint8_t> image = w.Build();
    ASSERT_TRUE(LoadGameData(image.data(), image.size())) << GameData_LastError();
    ASSERT_GE(Script_Find("count_creates"), 0);
    Extension_Prepare();
    CallExtension(2, {});
    ErrorCapture errors;
    EXPECT_TRUE(Extension_Initialise());
    // A counter of 0 means the script ran in place of ext_init.
    EXPECT_EQ(CallExtension(1, {}), 0.0) << "the library's init was not called";
    EXPECT_TRUE(errors.Shown().empty()) << errors.LastShown();
}

TEST(ExtensionPackages, MakersFolderIsDropped) {
    Load({Package("TarvoGames", {LibraryFile({Function("maker_fn", 3, "ext_seven")})})});
    Extension_Prepare();
    // This package's folder is dropped at preparation, so nothing is bound: the highest id reads
    // 0, id 0 has no kind, the name resolves to no id and slot 0 is empty.
    EXPECT_EQ(Extension_MaxFunction(), 0);
    EXPECT_EQ(Extension_Function_GetKind(0), -1);
    EXPECT_EQ(Extension_Function_GetId("maker_fn"), -1);
    EXPECT_EQ(Extension_Package(0), nullptr);
    EXPECT_EQ(DLL_Count(), 0) << "no library is opened for it";
}

TEST(ExtensionPackages, LookupsAndShadowing) {
    wad::ExtensionFileFields first =
        LibraryFile({Function("shared_name", 0, "ext_seven"), Function("negative", -4, "ext_seven"),
                     Function("", 1, "ext_seven")});
    // Built with no types and then set to argCount -1, since the helper would otherwise derive 0
    // from the empty list.
    first.functions.push_back(Function("any", 2, "ext_seven"));
    first.functions.back().argCount = -1;
    wad::ExtensionFileFields second =
        LibraryFile({Function("shared_name", 5, "ext_hello"), Function("named", 1, "ext_seven")});
    // The std::nullopt in the middle is an empty package slot between a and b.
    Load({Package("a", {first}), std::nullopt, Package("b", {second})});
    Extension_Prepare();
    // shared_name has id 0 in a and id 5 in b, and the lookup returns a's.
    EXPECT_EQ(Extension_Function_GetId("shared_name"), 0) << "the first package wins";
    EXPECT_EQ(Extension_Function_GetId("negative"), -1) << "a negative id never resolves";
    // Id 2 takes any number of arguments and reports -1; id 9 is bound to nothing and reports
    // -100.
    EXPECT_EQ(Extension_Function_GetArguments(2), -1);
    EXPECT_EQ(Extension_Function_GetArguments(9), -100);
    // Id 1 belongs first to a's unnamed function and then to b's "named", and the name comes from
    // b.
    EXPECT_STREQ(Extension_Function_GetName(1), "named") << "an empty name does not end the search";
    EXPECT_EQ(Extension_Function_GetName(9), nullptr);
    // Id 2's ext_seven symbol would return 7, so a result of 0 shows it was not called.
    EXPECT_EQ(CallExtension(2, {}), 0.0) << "a function taking any number is never called";

    // Extension id 0 is function id 500000, and shadows a built-in of its name.
    Function_Add("shared_name", nullptr, 0, true);
    int id = -1;
    ASSERT_TRUE(Code_Function_Find("shared_name", &id));
    EXPECT_EQ(id, FUNCTION_ID_EXTENSION_BASE);
    // The function table reports the extension's -1 for id 500000 + 2, the function that takes any
    // number of arguments.
    EXPECT_EQ(Function_GetArguments(FUNCTION_ID_EXTENSION_BASE + 2), -1);
}

TEST(ExtensionPackages, ExternalIdsContinueAfterExtensionFunctions) {
    Load(FivePackage());
    Extension_Prepare();
    // DLL_Count reports 8 after preparing the eight functions of FivePackage.
    ASSERT_EQ(DLL_Count(), 8);
    InitMiscFunctions();
    ZQRValue id = Call("external_define",
                       {ZQRValue(kLibrary), ZQRValue("ext_seven"), ZQRValue(0), ZQRValue(0), ZQRValue(0)});
    // The new id continues after extension ids 0 to 7.
    EXPECT_EQ(Num(id), 8.0);
    // external_call on that id runs ext_seven, giving 7.
    EXPECT_EQ(Describe(Call("external_call", {id})), "number:7");
}

TEST(ExtensionPackages, SteamLeavesTheConventionsUnnamed) {
    RValue value;
    // With no flag set, the calling-convention constants are present.
    INITIALIZE_Code_Constant();
    EXPECT_TRUE(Code_Constant_Find("dll_cdecl", &value));
    g_SteamWorkshop = true;
    INITIALIZE_Code_Constant();
    EXPECT_TRUE(Code_Constant_Find("dll_cdecl", &value)) << "the header's flag leaves them in";
    // The command-line option removes both dll_ constants, while other constants such as ty_string
    // stay.
    ProcessCommandLine("-steam");
    INITIALIZE_Code_Constant();
    EXPECT_FALSE(Code_Constant_Find("dll_cdecl", &value));
    EXPECT_FALSE(Code_Constant_Find("dll_stdcall", &value));
    EXPECT_TRUE(Code_Constant_Find("ty_string", &value));
    INITIALIZE_Code_Constant();
    EXPECT_FALSE(Code_Constant_Find("dll_cdecl", &value)) << "a restart keeps them out";
    // An empty command line clears the option again.
    ProcessCommandLine("");
    EXPECT_FALSE(g_SteamOption);
}
