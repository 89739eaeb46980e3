// The hook tables of game_load_hooks.h, and the one wrapper with an answer of
// its own: without the platform's message box, the message still reaches the
// release console.
#include "model/datafile/game_load_hooks.h"

#include "core/base/console.h"

RoomLoadHooks g_roomLoadHooks;
StartupLoadHooks g_startupLoadHooks;
ScriptRuntimeHooks g_scriptRuntimeHooks;
OptionHooks g_optionHooks;
MessageHooks g_messageHooks;

void GameLoad_ShowMessage(const char* text) {
    if (g_messageHooks.show != nullptr)
        g_messageHooks.show(text);
    else
        rel_csol->Output("%s\n", text);
}
