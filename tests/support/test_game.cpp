// The tiny test game: compiled functions, their records and the filler.
#include "test_game.h"

#include "core/base/stack_trace.h"
#include "core/registries/function_table.h"
#include "core/values/call_gates.h"
#include "core/values/code.h"
#include "core/values/zq_rvalue.h"

namespace test_game {
namespace {

// Both counters only go up until Reset zeroes them; Creates and Notes return them as they stand.
int g_creates = 0;
int g_notes = 0;

// The record the Create event calls through. Fill registers the built-in under this name, and
// binding at load sets id, which starts at 0 here.
SNameIdRecord g_noteRecord{"test_game_note", 0};
// Each list ends with nullptr. The variable list holds nothing else.
SNameIdRecord* g_funcs[] = {&g_noteRecord, nullptr};
SNameIdRecord* g_vars[] = {nullptr};

// Counts its calls and returns the new count, so the first call after Reset yields 1.
BUILTIN(F_TestGameNote) {
    ++g_notes;
    result = RValue_Real(g_notes);
}

ZQRValue& vtl_Script_add_one(CInstance*, CInstance*, ZQRValue& result, int argc, ZQRValue** args) {
    SZQStackTrace frame("vtl_Script_add_one", 1);
    // A missing or null argument counts as 0, so a call with no arguments returns 1.
    const double value = argc > 0 && args != nullptr && args[0] != nullptr ? args[0]->ToReal() : 0.0;
    result = ZQRValue(value + 1);
    return result;
}

ZQRValue& vtl_Script_count_creates(CInstance*, CInstance*, ZQRValue& result, int, ZQRValue**) {
    SZQStackTrace frame("vtl_Script_count_creates", 1);
    result = ZQRValue(static_cast<double>(g_creates));
    return result;
}

// Event code goes in the third field of SCompiledFunction and scripts in the second. This event
// also calls the built-in, so one Create raises both counters.
void vtl_Object_obj_counter_Create_0(CInstance* self, CInstance* other) {
    SZQStackTrace frame("vtl_Object_obj_counter_Create_0", 1);
    ++g_creates;
    ZQRValue result;
    ZQVTL_CallLegacyFunction(self, other, result, 0, g_noteRecord.id, nullptr);
}

// The entries follow kCodeNames, and the static_assert keeps this table and the names the same
// length.
const SCompiledFunction g_code[] = {
    {kCodeNames[0], vtl_Script_add_one, nullptr},
    {kCodeNames[1], vtl_Script_count_creates, nullptr},
    {kCodeNames[2], nullptr, vtl_Object_obj_counter_Create_0},
};
static_assert(std::size(g_code) == kCodeEntries);

} // namespace

void Fill(SLLVMVars* vars) {
    int id = -1;
    // Adds the built-in only when the function table lacks it, so later fills register no
    // duplicate.
    if (!Code_Function_Find("test_game_note", &id)) Function_Add("test_game_note", F_TestGameNote, 0, false);
    vars->pWAD = nullptr;
    vars->nCodeEntries = kCodeEntries;
    vars->ppVars = g_vars;
    vars->ppFuncs = g_funcs;
    vars->pCodeFunctions = g_code;
    vars->ppStackTraceHead = &SZQStackTrace::s_pStart;
}

int Creates() {
    return g_creates;
}
int Notes() {
    return g_notes;
}
void Reset() {
    g_creates = g_notes = 0;
}

} // namespace test_game
