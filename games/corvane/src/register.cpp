// Linked into the corvane program only: before main runs, the game hands its
// binding record to the runtime through the runtime's one registration hook,
// so the shared main (src/main.cpp) starts this game rather than a runner
// without compiled code.
#include "game/game_code.h"
#include "model/datafile/code_binding.h"

namespace {

[[maybe_unused]] const bool g_registered = [] {
    Code_SetCompiledRecordFiller(InitLLVM);
    return true;
}();

} // namespace
