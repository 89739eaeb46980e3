// The extension packages of the data file and the tables that bind their
// functions by id. Loading reads the "EXTN" chunk whole before it replaces
// the table; preparation drops the maker's own packages ("TarvoGames"),
// registers constants and binds every function to its native library;
// init and final functions run at the game's start and end.
//
// The four id tables always have maxfunction + 1 entries, so an id checked
// against maxfunction indexes each of them.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "io/extensions.h"
#include "io/extensions/extension_records.h"
#include "io/extensions/native_calls.h"
#include "model/datafile/chunk_loaders.h"
#include "model/instances/instance.h"

namespace {

// Shared state behind every function in this file: items owns the loaded packages, and the four
// vectors are indexed by function id. ResetTables keeps each vector at maxfunction + 1 entries.
struct ExtensionState {
    // A slot is null where the chunk had no package record or where Prepare dropped the package.
    // Every walk below skips null slots.
    std::vector<std::unique_ptr<CExtensionPackage>> items;
    int maxfunction = 0;
    // For a bound id, this holds the native definition index that DLL_Define returned. It is -1
    // while the id is unbound.
    std::vector<int> calllist;
    // 0 once Prepare has bound the id to a native definition, -1 otherwise. Calls, CallKind users
    // and init/final calls only go through ids of kind 0.
    std::vector<int> callkind;
    std::vector<CExtensionFunction*> callextfuncs; // null: the id has no function
    std::vector<int> callcode;
};

ExtensionState g_extensions;

// Tables of one entry, as preparation without packages leaves them.
void ResetTables(int maxfunction) {
    ExtensionState& s = g_extensions;
    // The size is computed in size_t, so the largest allowed id (65535) gives 65536 entries
    // without int overflow. For example, maxfunction 7 gives 8 entries, for ids 0 to 7.
    const size_t n = static_cast<size_t>(maxfunction) + 1;
    s.maxfunction = maxfunction;
    s.calllist.assign(n, -1);
    s.callkind.assign(n, -1);
    s.callextfuncs.assign(n, nullptr);
    s.callcode.assign(n, 0);
}

// The id is checked against both maxfunction and the vector size, so any id that passes indexes
// all four tables.
bool InRange(int id) {
    return id >= 0 && id <= g_extensions.maxfunction &&
           static_cast<size_t>(id) < g_extensions.callkind.size();
}

void Extension_Load(ImageReader& chunk) {
    // Read whole first: a refused chunk leaves the table as it was.
    auto packages = Extension_ReadChunk(chunk);
    // Only the package table is replaced here. The id tables keep what the last Prepare or Reset
    // left, so Prepare must run after a load before ids are used.
    g_extensions.items = std::move(packages);
}

// Visits every function of every included file of every non-null package, in package, file and
// function order. Prepare relies on this order when two functions share an id.
template <typename Visit>
void ForEachFunction(Visit&& visit) {
    for (const auto& package : g_extensions.items) {
        if (!package) continue;
        for (int i = 0; i < package->GetIncludesCount(); ++i) {
            CExtensionFile* file = package->GetIncludes(i);
            for (int j = 0; j < file->GetFunctionsCount(); ++j) visit(*file, *file->GetFunction(j));
        }
    }
}

// One walk for init and final: the file's function of that name is a script
// or its package's own function, called without arguments.
bool RunFileFunctions(bool initial) {
    for (const auto& package : g_extensions.items) {
        if (!package) continue;
        for (int i = 0; i < package->GetIncludesCount(); ++i) {
            CExtensionFile* file = package->GetIncludes(i);
            const char* name = initial ? file->GetFunction_Init() : file->GetFunction_Final();
            // A null or empty name skips the file. It is not an error.
            if (name == nullptr || name[0] == '\0') continue;

            // A fresh instance serves as both self and other for the script. It is freed at the
            // end of this iteration.
            auto instance = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
            const int script = Script_Find(name);
            // A script with this name is run in preference to a package function of the same name.
            if (script >= 0) {
                RValue result = RValue_Undefined();
                const bool ran = Script_Perform(script, instance.get(), instance.get(), 0, &result, nullptr);
                FREE_RValue(&result);
                // A failed script shows the error text, or an empty text when none is set. It
                // stops the whole walk, so functions of later files do not run.
                if (!ran) {
                    Error_Show(Code_Error_String != nullptr && Code_Error_String->Get() != nullptr
                                   ? Code_Error_String->Get()
                                   : "",
                               true);
                    return false;
                }
                continue;
            }
            // Only the package that includes this file is searched, not the other packages.
            CExtensionFunction* f = package->FunctionFindName(name);
            if (f == nullptr) {
                std::string message = std::string(initial ? "Could not locate initialization function "
                                                          : "Could not locate finalization function ") +
                                      name;
                Error_Show(message.c_str(), true);
                return false;
            }
            const int id = f->GetId();
            // An id outside the tables, or one Prepare did not bind, is skipped silently. This
            // differs from a missing name, which ends the walk with false.
            if (InRange(id) && g_extensions.callkind[static_cast<size_t>(id)] == 0) {
                RValue result = RValue_Undefined();
                DLL_Call(g_extensions.calllist[static_cast<size_t>(id)], 0, nullptr, &result);
                FREE_RValue(&result);
            }
        }
    }
    return true;
}

} // namespace

int Extension_CallKind(int n, int* libraryIndex) {
    // An id out of range returns -1 and leaves *libraryIndex untouched.
    if (!InRange(n)) return -1;
    *libraryIndex = g_extensions.calllist[static_cast<size_t>(n)];
    return g_extensions.callkind[static_cast<size_t>(n)];
}

bool Extension_Prepare() {
    ExtensionState& s = g_extensions;
    for (auto& package : s.items) {
        if (!package) continue;
        const char* folder = package->GetFolder();
        // Packages in this one folder are destroyed and leave a null slot. None of their constants
        // or functions get registered.
        if (folder != nullptr && std::strcmp(folder, "TarvoGames") == 0) {
            package.reset();
            continue;
        }
        for (int i = 0; i < package->GetIncludesCount(); ++i) {
            CExtensionFile* file = package->GetIncludes(i);
            for (int j = 0; j < file->GetConstantsCount(); ++j) {
                CExtensionConstant* c = file->GetConstant(j);
                // Constants of every kept package are registered in package and file order.
                Code_Constant_Add(c->GetName(), c->GetValue());
            }
        }
    }
    // Starting at 0 keeps the tables at least one entry long, even with no functions or only
    // negative ids.
    int maxfunction = 0;
    ForEachFunction([&](CExtensionFile&, CExtensionFunction& f) {
        if (f.GetId() > maxfunction) maxfunction = f.GetId();
    });
    // Example: functions with ids 3 and 7 give maxfunction 7. The tables then have 8 entries, and
    // ids 0 to 2 and 4 to 6 stay unbound with kind -1.
    ResetTables(maxfunction);
    ForEachFunction([&](CExtensionFile& file, CExtensionFunction& f) {
        const int id = f.GetId();
        // Only negative ids are dropped here, since maxfunction is the largest id seen.
        if (id < 0 || id > maxfunction) return;
        int types[kExtensionArgTypes] = {};
        const int count = f.GetArgCount();
        // Type 1 becomes flag 1 and any other value 0. Only the first sixteen types are copied,
        // while count is passed as stored.
        for (int i = 0; i < count && i < kExtensionArgTypes; ++i) types[i] = f.GetArgType(i) == 1 ? 1 : 0;
        const size_t at = static_cast<size_t>(id);
        // If two functions share an id, the later one in walk order overwrites all three entries.
        s.callextfuncs[at] = &f;
        // Kind 12 passes 0 and every other kind passes 1. A return type of 1 passes true.
        s.calllist[at] = DLL_Define(file.GetFileName(), f.GetExternalName(), f.GetKind() == 12 ? 0 : 1, count,
                                    types, f.GetReturnType() == 1);
        s.callkind[at] = 0;
    });
    return true;
}

bool Extension_Initialise() {
    return RunFileFunctions(true);
}

bool Extension_Finalise() {
    return RunFileFunctions(false);
}

bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result) {
    // An unbound or out-of-range id returns false without touching result.
    if (!InRange(id) || g_extensions.callkind[static_cast<size_t>(id)] != 0) return false;
    DLL_Call(g_extensions.calllist[static_cast<size_t>(id)], argc, args, result);
    return true;
}

int Extension_Function_GetId(const char* name) {
    for (const auto& package : g_extensions.items) {
        if (!package) continue;
        // Returns the id from the first package, in table order, whose function of that name has
        // an id of 0 or more. A match with a negative id lets the search go on to later packages.
        if (CExtensionFunction* f = package->FunctionFindName(name))
            if (f->GetId() >= 0) return f->GetId();
    }
    return -1;
}

int Extension_Function_GetArguments(int id) {
    // -100 remains only when no package has a function with this id. If every match has a negative
    // count, the last such count is returned, for example -1.
    int answer = -100;
    for (const auto& package : g_extensions.items) {
        if (!package) continue;
        if (CExtensionFunction* f = package->FunctionFindId(id)) {
            if (f->GetArgCount() >= 0) return f->GetArgCount();
            answer = f->GetArgCount();
        }
    }
    return answer;
}

const char* Extension_Function_GetName(int id) {
    // The result is null when no package has the id, and "" when every match has a null or empty
    // name.
    const char* answer = nullptr;
    for (const auto& package : g_extensions.items) {
        if (!package) continue;
        if (CExtensionFunction* f = package->FunctionFindId(id)) {
            const char* name = f->GetName();
            if (name != nullptr && name[0] != '\0') return name;
            answer = "";
        }
    }
    return answer;
}

int Extension_Function_GetKind(int id) {
    return InRange(id) ? g_extensions.callkind[static_cast<size_t>(id)] : -1;
}

int Extension_Function_GetCode(int id) {
    return InRange(id) ? g_extensions.callcode[static_cast<size_t>(id)] : 0;
}

int Extension_MaxFunction() {
    return g_extensions.maxfunction;
}

void Extension_Init() {
    g_extensions.items.clear();
}

int Extension_Main_Number() {
    // Null slots are counted too, so Extension_Package can return null for an index below this
    // count.
    return static_cast<int>(g_extensions.items.size());
}

CExtensionPackage* Extension_Package(int index) {
    if (index < 0 || static_cast<size_t>(index) >= g_extensions.items.size()) return nullptr;
    return g_extensions.items[static_cast<size_t>(index)].get();
}

void Extension_RegisterChunkLoaders() {
    GameData_RegisterChunkLoader(GameData_Tag("EXTN"), Extension_Load);
}

void Extension_Reset() {
    g_extensions.items.clear();
    // After a reset only id 0 is in range, and its kind is -1, so every call is refused until
    // Prepare runs.
    ResetTables(0);
    DLL_Reset();
}
