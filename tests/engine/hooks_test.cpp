// The hooks the engine and the layers below it call through: installed, they
// reach their owners; unset, each answers as a missing module would, so a
// program that never installs them still runs.
#include <gtest/gtest.h>

#include "core/registries/function_table.h"
#include "engine/platform_hooks.h"
#include "platform/platform_hooks.h"
#include "world/datafile/game_load_hooks.h"
#include "world/input/device_hooks.h"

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

} // namespace
