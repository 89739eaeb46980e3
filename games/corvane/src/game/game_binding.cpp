// The binding record of the compiled game: its user variables (slot =
// record position), the built-in variables and functions its code reaches
// by name, its compiled functions in code-entry order and the call-stack
// head. The loader binds every record by name and refuses a name it cannot
// bind, so nothing here may be left unbound.
#include "game/game_code.h"
#include "game/game_functions.h"

// The records are expanded from the rows of game_tables.h.
// clang-format off

// User variables carry their slot until the load rebinds them; built-in
// variables carry -1 and built-in functions 0 until bound by name.
SNameIdRecord g_GameVarRecords[GAME_VAR_RECORDS] = {
#define X(name) {#name, SLOT_##name},
    GAME_USER_VARIABLES(X)
#undef X
#define X(name) {#name, -1},
    GAME_BUILTIN_VARIABLES(X)
#undef X
};

SNameIdRecord g_GameFuncRecords[GAME_FUNC_RECORDS] = {
#define X(name) {#name, 0},
    GAME_BUILTIN_FUNCTIONS(X)
#undef X
};

// Collision events name the other object by its identifier; the code list
// of game_tables.h notes which object each one is.
const SCompiledFunction g_VTLFuncs[GAME_CODE_ENTRIES] = {
#define SCRIPT(name) {"vtl_Script_" #name, vtl_Script_##name, nullptr},
#define EVENT(name) {"vtl_Object_" #name, nullptr, vtl_Object_##name},
    GAME_CODE(SCRIPT, EVENT)
#undef SCRIPT
#undef EVENT
};

// clang-format on

namespace {

// The pointer lists the record hands over, each ended by a null pointer.
SNameIdRecord* g_Vars[GAME_VAR_RECORDS + 1];
SNameIdRecord* g_Funcs[GAME_FUNC_RECORDS + 1];

} // namespace

void InitLLVM(SLLVMVars* vars) {
    for (int i = 0; i < GAME_VAR_RECORDS; ++i) g_Vars[i] = &g_GameVarRecords[i];
    g_Vars[GAME_VAR_RECORDS] = nullptr;
    for (int i = 0; i < GAME_FUNC_RECORDS; ++i) g_Funcs[i] = &g_GameFuncRecords[i];
    g_Funcs[GAME_FUNC_RECORDS] = nullptr;

    vars->pWAD = nullptr; // the data file comes from the bundle or the save area
    vars->nGlobalVariables = GAME_USER_SLOTS;
    vars->nInstanceVariables = GAME_USER_SLOTS;
    vars->nCodeEntries = GAME_CODE_ENTRIES;
    vars->ppVars = g_Vars;
    vars->ppFuncs = g_Funcs;
    vars->pCodeFunctions = g_VTLFuncs;
    vars->ppStackTraceHead = &SZQStackTrace::s_pStart;
}
