// The hooks the engine and the layers below it call through: installed, they
// reach their owners; unset, each answers as a missing module would, so a
// program that never installs them still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/bytecode_error_hooks.h"
#include "core/base/debugger_hooks.h"
#include "core/base/error_hooks.h"
#include "core/base/error_window_hooks.h"
#include "core/base/profile_hooks.h"
#include "core/os/http_hooks.h"
#include "core/registries/display_hooks.h"
#include "core/registries/function_table.h"
#include "core/registries/function_table_hooks.h"
#include "core/registries/resource_name_hooks.h"
#include "core/values/buffer_surface_hooks.h"
#include "core/values/code_debug_hooks.h"
#include "core/values/code_hooks.h"
#include "core/values/collector_hooks.h"
#include "core/values/compiled_code_hooks.h"
#include "core/values/object_hooks.h"
#include "core/values/variable_hooks.h"
#include "core/values/variable_slot_hooks.h"
#include "data/json_object_hooks.h"
#include "engine/platform_hooks.h"
#include "io/network/server_debug_hooks.h"
#include "io/run_room_list_hooks.h"
#include "library/dialog_hooks.h"
#include "library/display_builtin_hooks.h"
#include "library/high_score_hooks.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/datafile/message_hooks.h"
#include "model/datafile/option_hooks.h"
#include "model/datafile/room_load_hooks.h"
#include "model/datafile/script_runtime_hooks.h"
#include "model/datafile/startup_load_hooks.h"
#include "model/instances/instance_object_hooks.h"
#include "model/instances/physics_hooks.h"
#include "model/instances/skeleton_instance_hooks.h"
#include "platform/hook_install.h"
#include "render/overlay_hooks.h"
#include "render/shell_hooks.h"
#include "render/sprite_cull_hooks.h"
#include "render/view_hooks.h"
#include "render/window_hooks.h"
#include "room/background_hooks.h"
#include "room/camera_hooks.h"
#include "room/instance_life_hooks.h"
#include "sprites/skeleton_hooks.h"
#include "vm/debug_hooks.h"
#include "world/builtins/game_builtin_hooks.h"
#include "world/builtins/saved_game_hooks.h"
#include "world/builtins/screenshot_hooks.h"
#include "world/collision/path_hooks.h"
#include "world/input/device_hooks.h"
#include "world/input/pointer_hooks.h"
#include "world/lifecycle/physics_variable_hooks.h"
#include "world/step/gesture_hooks.h"
#include "world/step/platform_event_hooks.h"

namespace {

TEST(Hooks, InstalledTheyReachTheirOwners) {
    // The listener installed them: the platform's registrars fill the table.
    ASSERT_NE(g_platformHooks.initTarvoFunctions, nullptr);
    ASSERT_NE(g_startupLoadHooks.initVTLFunctions, nullptr);
    ASSERT_NE(g_inputDeviceHooks.inputEventsClear, nullptr);
    const int32_t before = the_numb;
    InitPushFunctions();
    EXPECT_GT(the_numb, before);
}

TEST(Hooks, UnsetTheyAnswerAsAMissingModule) {
    g_platformHooks = PlatformHooks{};
    g_startupLoadHooks = StartupLoadHooks{};
    g_inputDeviceHooks = InputDeviceHooks{};
    const int32_t before = the_numb;
    InitTarvoFunctions();
    InitPushFunctions();
    InitMetroFunctions();
    GameLoad_InitVTLFunctions();
    EXPECT_EQ(the_numb, before) << "nothing registered";
    EXPECT_FALSE(Platform_CanWaitVBlanks(1)) << "no vertical blank";
    // The rest do nothing and must not crash.
    PropagateGameName("name");
    Platform_SetCursor(-1);
    UpdateTarvoFunctions();
    QuitTarvoFunctions();
    GameLoad_GameIni("options.ini");
    GameLoad_DebugInfo("game.zqdebug");
    InputEvents_Clear();
    // The next test's reset installs them again; so does this.
    Platform_InstallHooks();
    EXPECT_NE(g_platformHooks.initTarvoFunctions, nullptr);
}

// ---------------------------------------------------------------------------
// Every hook table after the program's installation (Platform_InstallHooks,
// as the listener ran it before this test): a slot left empty answers as a
// missing module would, which is right only where no module of this program
// is to fill it. Those slots are listed with their table, each with why, and
// an empty slot not listed fails. A listed slot may be filled (the script
// table's and the variable names' are, once a game has loaded in an earlier
// test). A new hook table gains a row here.

struct EmptySlot {
    size_t offset;
    const char* slot;
    const char* why;
};

struct HookTable {
    const char* name;
    const void* bytes;
    size_t size;
    std::vector<EmptySlot> mayStayEmpty;
};

using AnyFunction = void (*)();

// A hook table is a plain record of function pointers (or one pointer), so
// it can be walked slot by slot without naming each.
template <typename Table>
HookTable Walk(const char* name, const Table& table, std::vector<EmptySlot> mayStayEmpty = {}) {
    static_assert(std::is_standard_layout_v<Table> && std::is_trivially_copyable_v<Table>);
    static_assert(sizeof(Table) % sizeof(AnyFunction) == 0, "a hook table holds function pointers only");
    return {name, &table, sizeof(Table), std::move(mayStayEmpty)};
}

#define ZQ_EMPTY_SLOT(Table, slot, why)                                                                      \
    EmptySlot {                                                                                              \
        offsetof(Table, slot), #slot, why                                                                    \
    }

std::vector<HookTable> HookTables() {
    return {
        Walk("g_debuggerHooks", g_debuggerHooks),
        Walk("g_ErrorHooks", g_ErrorHooks,
             {ZQ_EMPTY_SLOT(ErrorHooks, terminate,
                            "this platform has no terminate step: the main loop ends an aborted game")}),
        Walk("g_bytecodeErrorHooks", g_bytecodeErrorHooks),
        Walk("g_errorWindowHooks", g_errorWindowHooks),
        Walk("g_ProfileHooks", g_ProfileHooks),
        Walk("g_httpHooks", g_httpHooks),
        Walk("g_displayHooks", g_displayHooks),
        Walk("g_FunctionTableHooks", g_FunctionTableHooks),
        Walk("g_resourceNameHooks", g_resourceNameHooks),
        Walk("g_bufferSurfaceHooks", g_bufferSurfaceHooks),
        Walk("g_CodeHooks", g_CodeHooks),
        Walk("g_codeDebugHooks", g_codeDebugHooks),
        Walk("g_collectorHooks", g_collectorHooks),
        Walk("g_ObjectHooks", g_ObjectHooks),
        Walk("g_variableSlotHooks", g_variableSlotHooks,
             {ZQ_EMPTY_SLOT(VariableSlotHooks, findSlot,
                            "filled as the data file names the variables: before, none"),
              ZQ_EMPTY_SLOT(VariableSlotHooks, findAllocSlot,
                            "filled as the data file names the variables: before, none")}),
        Walk("g_VariableHooks", g_VariableHooks),
        Walk("g_jsonObjectHooks", g_jsonObjectHooks),
        Walk("g_platformHooks", g_platformHooks),
        Walk("g_serverDebugHooks", g_serverDebugHooks),
        Walk("g_runRoomListHooks", g_runRoomListHooks),
        Walk("g_displayBuiltinHooks", g_displayBuiltinHooks),
        Walk("g_dialogHooks", g_dialogHooks),
        Walk("g_highScoreHooks", g_highScoreHooks),
        Walk("g_overlayHooks", g_overlayHooks),
        Walk("g_spriteCullHooks", g_spriteCullHooks),
        Walk("g_viewHooks", g_viewHooks),
        Walk("g_windowHooks", g_windowHooks),
        Walk("g_backgroundHooks", g_backgroundHooks),
        Walk("g_cameraHooks", g_cameraHooks),
        Walk("g_instanceLifeHooks", g_instanceLifeHooks),
        Walk("g_skeletonHooks", g_skeletonHooks),
        Walk("g_VMDebugHooks", g_VMDebugHooks),
        Walk("g_spriteTableHooks", g_spriteTableHooks),
        Walk("g_savedGameHooks", g_savedGameHooks),
        Walk("g_screenshotHooks", g_screenshotHooks),
        Walk("g_motionPlanningHooks", g_motionPlanningHooks),
        Walk("g_pathHooks", g_pathHooks),
        Walk("g_roomLoadHooks", g_roomLoadHooks),
        Walk("g_startupLoadHooks", g_startupLoadHooks),
        Walk("g_scriptRuntimeHooks", g_scriptRuntimeHooks),
        Walk("g_optionHooks", g_optionHooks),
        Walk("g_messageHooks", g_messageHooks),
        Walk("g_inputDeviceHooks", g_inputDeviceHooks),
        Walk("g_pointerHooks", g_pointerHooks),
        Walk("g_physicsHooks", g_physicsHooks),
        Walk("g_instanceObjectHooks", g_instanceObjectHooks),
        Walk("g_instanceSkeletonHooks", g_instanceSkeletonHooks),
        Walk("g_physicsVariableHooks", g_physicsVariableHooks),
        Walk("g_gestureHooks", g_gestureHooks),
        Walk("g_platformEventHooks", g_platformEventHooks),
        Walk("g_compiledCodeHooks", g_compiledCodeHooks,
             {ZQ_EMPTY_SLOT(CompiledCodeHooks, g_pSetLLVMVar,
                            "a compiled game's own; the runtime never sets it")}),
        Walk("g_shellHooks", g_shellHooks,
             {ZQ_EMPTY_SLOT(ShellHooks, createOpenGLContext,
                            "a shell's own context maker; without one the device makes its context"),
              ZQ_EMPTY_SLOT(ShellHooks, graphicsReset,
                            "set by the runner's application only while it runs a game")}),
    };
}

TEST(Hooks, NoSlotIsLeftEmptyUnlessListed) {
    for (const HookTable& table : HookTables()) {
        std::vector<bool> listed(table.size / sizeof(AnyFunction), false);
        for (const EmptySlot& allowed : table.mayStayEmpty) {
            const size_t index = allowed.offset / sizeof(AnyFunction);
            ASSERT_LT(index, listed.size()) << table.name << "." << allowed.slot;
            listed[index] = true;
        }
        for (size_t index = 0; index < listed.size(); ++index) {
            uintptr_t slot = 0;
            std::memcpy(&slot, static_cast<const char*>(table.bytes) + index * sizeof(AnyFunction),
                        sizeof slot);
            if (slot == 0 && !listed[index])
                ADD_FAILURE() << table.name << ": slot " << index << " (byte " << index * sizeof(AnyFunction)
                              << ") is empty after installation: fill it from its owner, or list it here "
                                 "with why it stays empty";
        }
    }
}

// ---------------------------------------------------------------------------
// The one form of a hook, read from the sources: each `<what>_hooks.h` of
// src declares one table, `extern <What>Hooks g_<...>;`, which the
// `<what>_hooks.cpp` beside it defines and nothing else does; no two hook
// headers share a name, so that a hook is found with one search; and one
// file of src fills each table, its owner's.

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::filesystem::path& SourceRoot() {
    static const std::filesystem::path src = std::filesystem::path(ZQ_SOURCE_DIR) / "src";
    return src;
}

// Every source of src by its path from there, with its text.
const std::map<std::string, std::string>& Sources() {
    static const std::map<std::string, std::string> sources = [] {
        std::map<std::string, std::string> read;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceRoot())) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            read[std::filesystem::relative(entry.path(), SourceRoot()).generic_string()] =
                ReadAll(entry.path());
        }
        return read;
    }();
    return sources;
}

// The line of text that holds position `at`, without its line break.
std::string LineAround(const std::string& text, size_t at) {
    const size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
    const size_t end = std::min(text.find('\n', at), text.size());
    return text.substr(start, end - start);
}

bool IsHookHeader(const std::string& path) {
    return path.ends_with("_hooks.h");
}

// The table a hook header declares ("" for none) with its type.
struct DeclaredTable {
    std::string type;
    std::string name;
};

const std::regex kDeclared(R"(\nextern (\w+Hooks) (g_\w+);)");

DeclaredTable TableOf(const std::string& header) {
    std::smatch table;
    if (!std::regex_search(header, table, kDeclared)) return {};
    return {table[1].str(), table[2].str()};
}

TEST(Hooks, EveryHookHeaderHoldsOneTableDefinedBesideIt) {
    std::map<std::string, std::string> byName;
    std::map<std::string, std::string> definedIn; // a table's name to its definition's file
    int headers = 0;
    for (const auto& [path, text] : Sources()) {
        if (!IsHookHeader(path)) continue;
        ++headers;
        const std::string name = std::filesystem::path(path).filename().string();
        const auto [other, fresh] = byName.emplace(name, path);
        EXPECT_TRUE(fresh) << path << " shares its name with " << other->second;
        const DeclaredTable table = TableOf(text);
        if (table.name.empty()) {
            ADD_FAILURE() << path << " declares no hook table";
            continue;
        }
        std::smatch first;
        std::regex_search(text, first, kDeclared);
        EXPECT_FALSE(std::regex_search(first.suffix().first, text.cend(), kDeclared))
            << path << " declares more than one table";
        const std::string definition = path.substr(0, path.size() - 2) + ".cpp";
        const auto found = Sources().find(definition);
        const std::string defined = table.type + " " + table.name + ";";
        EXPECT_TRUE(found != Sources().end() && found->second.find("\n" + defined) != std::string::npos)
            << path << ": " << defined << " belongs in " << definition;
        definedIn[table.name] = definition;
    }
    EXPECT_GT(headers, 0) << "no hook header under " << SourceRoot();
    // A table declared or defined anywhere else is a hook in another form.
    // Each line that may be one is read whole; the regular expressions only
    // see short lines, which keeps the scan of the tree quick.
    const std::regex anyTable(R"((?:extern )?\w+Hooks (g_\w+)\s*(?:=[^;]*)?;.*)");
    for (const auto& [path, text] : Sources()) {
        if (IsHookHeader(path)) continue;
        for (size_t at = text.find("Hooks g_"); at != std::string::npos; at = text.find("Hooks g_", at + 1)) {
            std::smatch table;
            const std::string line = LineAround(text, at);
            if (!std::regex_match(line, table, anyTable)) continue;
            const std::string name = table[1].str();
            const auto known = definedIn.find(name);
            if (known == definedIn.end())
                ADD_FAILURE() << path << ": " << name << " is a hook table outside a <what>_hooks.h";
            else if (!known->second.empty() && known->second != path)
                ADD_FAILURE() << path << ": " << name << " is defined in " << known->second << " alone";
        }
    }
}

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Where a source fills a table: a slot or the whole table assigned anything
// but empty, or a reference to it that may write. Emptying it (`= {}`,
// `= <What>Hooks{}`, `= nullptr`) is a reset, not a fill. Each use of the
// name is read with the rest of its line.
bool FillsTable(const std::string& text, const std::string& table) {
    static const std::regex assigned(R"(^\s*(?:\.\s*\w+\s*)?=(?!=)\s*([^;]*))");
    static const std::regex emptied(R"((?:\w+\s*)?\{\s*\}|nullptr)");
    static const std::regex bound(R"((?:^|[;{}])\s*(const\s+)?\w+\s*&\s*\w+\s*=\s*$)");
    for (size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 1)) {
        const size_t after = at + table.size();
        if ((at > 0 && IsWordCharacter(text[at - 1])) ||
            (after < text.size() && IsWordCharacter(text[after])))
            continue;
        const size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const size_t lineEnd = std::min(text.find('\n', after), text.size());
        const std::string rest = text.substr(after, lineEnd - after);
        std::smatch found;
        if (std::regex_search(rest, found, assigned)) {
            std::string value = found[1].str();
            while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
            if (!std::regex_match(value, emptied)) return true;
            continue;
        }
        const std::string before = text.substr(lineStart, at - lineStart);
        if (std::regex_search(before, found, bound) && !found[1].matched) return true;
    }
    return false;
}

TEST(Hooks, FillsTableFindsAFillAndPassesOverAResetOrARead) {
    struct Case {
        const char* text;
        bool fills;
    } cases[] = {
        {"    g_zzzHooks.find = Zzz_Find;\n", true},
        {"    g_zzzHooks = hooks;\n", true},
        {"    ZzzHooks& hooks = g_zzzHooks;\n", true},
        {"    g_zzzHooks = {};\n    g_zzzHooks = ZzzHooks{};\n    g_zzzHooks.find = nullptr;\n", false},
        {"    const ZzzHooks& hooks = g_zzzHooks;\n", false},
        {"    if (g_zzzHooks.find == nullptr) return;\n    g_zzzHooksOther.find = Zzz_Find;\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FillsTable(c.text, "g_zzzHooks"), c.fills) << c.text;
}

// One owner fills each table, from one file of src, so that what fills a
// hook is found with one search and its install line is the one place that
// lists it (Runtime_InstallHooks, Platform_InstallHooks).
TEST(Hooks, EachTableIsFilledFromOneFile) {
    int tables = 0;
    for (const auto& [path, text] : Sources()) {
        if (!IsHookHeader(path)) continue;
        const std::string table = TableOf(text).name;
        if (table.empty()) continue;
        ++tables;
        std::vector<std::string> fillers;
        for (const auto& [source, code] : Sources())
            if (FillsTable(code, table)) fillers.push_back(source);
        std::string list;
        for (const std::string& filler : fillers) list += " " + filler;
        EXPECT_LE(fillers.size(), 1u) << table << " is filled from" << list
                                      << ": give it one owner, or split it into one table per owner";
    }
    EXPECT_GT(tables, 0);
}

} // namespace
