// The built-in function table: registration, name lookup and the table's
// lifetime. Lookups by name are linear scans with exact comparison: they run
// while the game data loads, never per call (calls go by index).
#include "core/registries/function_table.h"

#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/registries/function_table_hooks.h"

RFunction* the_functions = nullptr;
int32_t the_numb = 0;
int32_t g_CurrentMaxLength = 0;
RFunction* g_pFunction = nullptr;
bool g_fZQC = true;

// Fills the next free entry, growing the table first when the_numb has reached g_CurrentMaxLength:
// from empty it grows to 500 entries, and the 501st add grows it to 1000.
bool Function_Add(const char* name, TRoutine routine, int argc, bool flag) {
    if (the_numb >= g_CurrentMaxLength) {
        int32_t capacity = g_CurrentMaxLength + FUNCTION_TABLE_GROWTH;
        // The grown part is zero-filled by the manager.
        RFunction* grown = ZQ_ReAllocArray<RFunction>(the_functions, static_cast<size_t>(capacity));
        if (grown == nullptr) return false;
        the_functions = grown;
        g_CurrentMaxLength = capacity;
    }
    RFunction& entry = the_functions[the_numb];
    // strnlen stops at 63, so a 70-character name keeps its first 63 bytes and byte 63 stays the
    // terminator.
    size_t length = name != nullptr ? strnlen(name, sizeof entry.f_name - 1) : 0;
    std::memcpy(entry.f_name, name != nullptr ? name : "", length);
    // Zeroing everything after the copied bytes leaves every name terminated, so the lookups can
    // compare it with strcmp.
    std::memset(entry.f_name + length, 0, sizeof entry.f_name - length);
    entry.f_routine = routine;
    entry.f_argnumb = argc;
    entry.f_flag = flag ? 1u : 0u;
    entry.f_reserved = -1;
    ++the_numb;
    return true;
}

bool Function_AddRows(std::span<const BuiltinRow> rows) {
    for (const BuiltinRow& row : rows)
        if (!Function_Add(row.name, row.routine, row.argc, row.flag)) return false;
    return true;
}

namespace {

// How far the runs before this one went into each table: tables are told
// apart by where their rows begin. A registration names a few dozen tables,
// so a linear walk is enough.
struct RunCursor {
    // Identifies a module's table by the address of its first row.
    const BuiltinRow* table;
    size_t size;
    // How many rows earlier runs of this table have already consumed.
    size_t taken;
};

template <class OnRun>
bool WalkRuns(std::span<const BuiltinRun> runs, std::vector<RunCursor>& cursors, OnRun onRun) {
    for (const BuiltinRun& run : runs) {
        RunCursor* cursor = nullptr;
        // Finds this table's cursor by its row address; the first run of a table adds a new cursor
        // with nothing taken.
        for (RunCursor& c : cursors)
            if (c.table == run.rows.data()) cursor = &c;
        if (cursor == nullptr) cursor = &cursors.emplace_back(RunCursor{run.rows.data(), run.rows.size(), 0});
        // Rejects a negative count before the cast. Example: a table of 10 rows with 8 taken
        // cannot give a run of 3, because only 2 are left.
        if (run.count < 0 || static_cast<size_t>(run.count) > cursor->size - cursor->taken) return false;
        // With 8 taken and a count of 2, this run receives rows 8 and 9.
        if (!onRun(run, run.rows.subspan(cursor->taken, static_cast<size_t>(run.count)))) return false;
        // taken advances even for runs that are not added, so a later run never receives the rows
        // they passed over.
        cursor->taken += static_cast<size_t>(run.count);
    }
    return true;
}

} // namespace

bool Function_AddRuns(std::span<const BuiltinRun> runs) {
    std::vector<RunCursor> cursors;
    return WalkRuns(runs, cursors, [](const BuiltinRun& run, std::span<const BuiltinRow> rows) {
        // Runs with added false still use up their rows through WalkRuns.
        return !run.added || Function_AddRows(rows);
    });
}

bool Function_RunsCoverTables(std::span<const BuiltinRun> runs) {
    std::vector<RunCursor> cursors;
    // Walks the runs without registering anything, checking only their counts.
    if (!WalkRuns(runs, cursors, [](const BuiltinRun&, std::span<const BuiltinRow>) { return true; }))
        return false;
    // Every table must be used up: runs of 4 and 5 over a 10-row table leave taken at 9, which
    // gives false.
    for (const RunCursor& c : cursors)
        if (c.taken != c.size) return false;
    return true;
}

int Function_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < the_numb; ++i)
        if (std::strcmp(the_functions[i].f_name, name) == 0) return i;
    return -1;
}

bool Function_Replace(const char* name, TRoutine routine) {
    int index = Function_Find(name);
    if (index < 0) return false;
    the_functions[index].f_routine = routine;
    return true;
}

bool Code_Function_Find(const char* name, int* id) {
    *id = -1;
    if (name == nullptr || *name == '\0') return false;
    const FunctionTableHooks& hooks = g_FunctionTableHooks;
    // Scripts come first, so a script hides an extension function or built-in of the same name.
    if (hooks.scriptFind != nullptr) {
        int script = hooks.scriptFind(name);
        if (script >= 0) {
            *id = FUNCTION_ID_SCRIPT_BASE + script;
            return true;
        }
    }
    if (hooks.extensionFind != nullptr) {
        int extension = hooks.extensionFind(name);
        if (extension >= 0) {
            *id = FUNCTION_ID_EXTENSION_BASE + extension;
            return true;
        }
    }
    // Applies only to a bytecode game, since compiled code keeps g_fZQC set.
    if (!g_fZQC && std::strcmp(name, "script_execute") == 0) {
        *id = FUNCTION_ID_SCRIPT_EXECUTE;
        return true;
    }
    int builtin = Function_Find(name);
    if (builtin < 0) return false;
    *id = builtin;
    return true;
}

int Function_GetArguments(int id) {
    // The extension range is tested first because it lies inside the script range (100000 and up);
    // 499999 falls in the script range and gives -1.
    if (id >= FUNCTION_ID_EXTENSION_BASE) {
        int (*arguments)(int) = g_FunctionTableHooks.extensionArguments;
        return arguments != nullptr ? arguments(id - FUNCTION_ID_EXTENSION_BASE) : -100;
    }
    if (id >= FUNCTION_ID_SCRIPT_BASE) return -1;
    // A negative id, or one past the table, gives -100.
    if (id < 0 || id >= the_numb) return -100;
    return the_functions[id].f_argnumb;
}

void Code_Function_GET_the_function(int index, const char** name, TRoutine* routine, int* argc, int* flag) {
    if (index < 0 || index >= the_numb) return;
    const RFunction& entry = the_functions[index];
    *name = entry.f_name;
    *routine = entry.f_routine;
    *argc = entry.f_argnumb;
    *flag = static_cast<int>(entry.f_flag);
}

// Clears only the table; g_pFunction and g_fZQC are left as they are.
void FINALIZE_Code_Function() {
    ZQ_Free(the_functions);
    the_functions = nullptr;
    the_numb = 0;
    g_CurrentMaxLength = 0;
}

// The table is freed first, then the running entry and the compiled flag go back to their starting
// values.
void Function_Reset() {
    FINALIZE_Code_Function();
    g_pFunction = nullptr;
    g_fZQC = true;
}
