#include "module_state.h"

#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "platform/hook_install.h"

void ResetModuleState() {
    Runtime_ResetAll(RuntimeReset::Fresh);
    Platform_InstallHooks();
}

namespace {

class ModuleStateListener final : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetModuleState(); }
};

// Registers the listener before main runs the tests; the listener list owns it.
const bool g_registered = [] {
    // The first reset already reaches the platform through its hook.
    Platform_InstallHooks();
    testing::UnitTest::GetInstance()->listeners().Append(new ModuleStateListener);
    return true;
}();

} // namespace

// Named by the test programs' link line, so that this file is linked into
// each of them although nothing else refers to it.
extern "C" const bool corvane_module_state_listener = g_registered;
