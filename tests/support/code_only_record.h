// A compiled record of code alone, for tests whose game binds no variable
// or function by name: the filler hands the runtime a table of compiled
// functions, in code-entry order, with empty name lists. Tests that need a
// whole tiny game take test_game.h instead.
#pragma once

#include <cstdint>
#include <iterator>

#include "core/base/stack_trace.h"
#include "core/values/code.h"

namespace code_only_record {
// Empty null-terminated name lists: nothing is bound by name.
inline SNameIdRecord* g_noNames[] = {nullptr};
} // namespace code_only_record

// The filler for `kCode` (an array of static storage), to pass to
// Code_LoadCompiledRecord or Code_SetCompiledRecordFiller:
//     Code_LoadCompiledRecord(FillCodeOnlyRecord<kCode>);
template <const auto& kCode>
void FillCodeOnlyRecord(SLLVMVars* v) {
    v->nCodeEntries = static_cast<intptr_t>(std::size(kCode));
    v->ppVars = code_only_record::g_noNames;
    v->ppFuncs = code_only_record::g_noNames;
    v->pCodeFunctions = kCode;
    v->ppStackTraceHead = &SZQStackTrace::s_pStart;
}
