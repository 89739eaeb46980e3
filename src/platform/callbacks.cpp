// Four small services: the queue through which native code on any thread
// asks for a script to run on the main thread, the OS pause event that tells
// scripts for one step that the window lost the focus, and the player's
// built-ins, through which a game launches another and learns whether it was
// restarted and with which argument.
#include <cstring>
#include <deque>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/os/load_save.h"
#include "core/os/mutex.h"
#include "core/settings/run_settings.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "model/datafile/game_file.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"
#include "platform/runner_app.h"

namespace {

// One queued call is a run of entries: the script index and the argument
// count as reals, then one entry per argument. The queue is the platform's
// own, so no script can reach or destroy it.
std::deque<RValue> g_VTLCallbackQueue;
bool g_OSPauseEvent = false;

// The queue's lock; made by the registrar, or here for a caller that comes
// first (a thread started before the functions were registered).
Mutex& CallbackMutex() {
    static Mutex* fallback = nullptr;
    if (g_pVTPCallbackMutex != nullptr) return *g_pVTPCallbackMutex;
    if (fallback == nullptr) fallback = new Mutex("comsvtlcallbacks");
    return *fallback;
}

RValue TakeHead() {
    RValue head = g_VTLCallbackQueue.front();
    g_VTLCallbackQueue.pop_front();
    return head;
}

void RunOne(int script, int count) {
    std::vector<RValue> block(static_cast<size_t>(count));
    for (RValue& v : block) v = TakeHead();
    DynamicArrayOfRValue arguments{count, block.data()};
    RValue local = RValue_Undefined();
    Code_Error_Occured = false;
    const int savedCount = g_ArgumentCount;
    g_ArgumentCount = count;
    // The call releases every value of the block, whether or not it ran.
    if (!Script_Perform(script, nullptr, nullptr, count, &local, &arguments))
        for (RValue& v : block) FREE_RValue(&v);
    g_ArgumentCount = savedCount;
    FREE_RValue(&local);
    if (Code_Error_Occured)
        Error_Show_Action(Code_Error_String != nullptr && Code_Error_String->Get() != nullptr
                              ? Code_Error_String->Get()
                              : "",
                          false);
}

void SetText(char*& slot, const char* text) {
    ZQ_Free(slot);
    slot = text != nullptr ? ZQStrDup(text) : nullptr;
}

} // namespace

void VTLCallback(int script, int argc, const RValue* args) {
    MutexLock lock(CallbackMutex());
    g_VTLCallbackQueue.push_back(RValue_Real(script));
    g_VTLCallbackQueue.push_back(RValue_Real(argc));
    for (int i = 0; i < argc; ++i) {
        RValue entry = RValue_Undefined();
        if (args[i].Kind() == VALUE_STRING) {
            ZQCreateString(&entry, ZQGetString(args, i));
        } else {
            // Any other kind travels as a real carrying its 8-byte payload,
            // so a real keeps its value.
            entry = RValue_Real(0);
            std::memcpy(&entry.val, &args[i].val, sizeof entry.val);
        }
        g_VTLCallbackQueue.push_back(entry);
    }
}

void VTLCallback_PushEntryForTest(const RValue* entry) {
    MutexLock lock(CallbackMutex());
    RValue copy = RValue_Undefined();
    COPY_RValue(&copy, entry);
    g_VTLCallbackQueue.push_back(copy);
}

// The scripts run under the lock; the lock is recursive, so a call one of
// them queues runs in this same pass.
void Platform_ProcessVTLCallbacks() {
    MutexLock lock(CallbackMutex());
    while (!g_VTLCallbackQueue.empty()) {
        RValue head = TakeHead();
        // The remains of a damaged call are skipped up to the next real
        // that can be a script index.
        if (head.Kind() != VALUE_REAL || !(head.val >= 0)) {
            FREE_RValue(&head);
            continue;
        }
        const int script = RealToInt32(head.val);
        if (g_VTLCallbackQueue.empty()) break;
        RValue countEntry = TakeHead();
        const bool countIsReal = countEntry.Kind() == VALUE_REAL;
        const double count = countIsReal ? countEntry.val : 0;
        FREE_RValue(&countEntry);
        // A count that is no real, negative or beyond the entries left drops
        // the call whole: its arguments cannot be told from the next call.
        if (!countIsReal || !(count >= 0) || count > static_cast<double>(g_VTLCallbackQueue.size())) {
            dbg_csol->Output("Dropped a damaged script callback for script %d\n", script);
            continue;
        }
        RunOne(script, static_cast<int>(count));
    }
}

// ---- pause

void RaiseOSPauseEvent() {
    g_OSPauseEventRaised = true;
}

// A loss of focus is reported during exactly the one step after it; a loss
// regained before the step is not reported (the shell clears the raise).
void UpdateOSEvents() {
    if (g_OSPauseEventRaised) {
        dbg_csol->Output("Pause event has been registered for this frame\n");
        g_OSPauseEvent = true;
        g_OSPauseEventRaised = false;
    } else if (g_OSPauseEvent) {
        dbg_csol->Output("Pause event has been unregistered\n");
        g_OSPauseEvent = false;
    }
}

BUILTIN(F_Tarvo_OSPauseEvent) {
    ZQSetResultReal(result, g_OSPauseEvent ? 1 : 0);
}

// ---- the player

// The game runs from the save area when it is there or is not among the
// bundle's files; the save folder name has no further effect. A path that
// does not fit is refused, never cut.
BUILTIN(F_PlayerRun) {
    if (argc < 1) return;
    const char* name = ZQGetString(args, 0);
    if (argc > 1) ZQGetString(args, 1);
    if (name == nullptr) return;
    char path[kPlatformPathMax];
    path[0] = '\0';
    bool placed;
    if (LoadSave::SaveFileExists(name) || !LoadSave::BundleFileExists(name))
        placed = LoadSave::_GetSaveFileName(path, sizeof path, name);
    else
        placed = LoadSave::_GetBundleFileName(path, sizeof path, name);
    if (!placed || path[0] == '\0') {
        Error_Show_Action("zqg_player_run: the game's path is too long or has no place", false);
        return;
    }
    SetText(g_pExecuteGame, path);
    SetText(g_pExitGame, g_pOrigName);
    dbg_csol->Output("Launching game from zqg_player_run..\n");
}

BUILTIN(F_PlayerRestarted) {
    ZQSetResultReal(result, g_FirstRun ? 0 : 1);
}

BUILTIN(F_PlayerGetLaunchArgs) {
    ZQCreateString(&result, g_pPlayerLaunchArg != nullptr ? g_pPlayerLaunchArg : "");
}

void PlatformServices_Reset() {
    {
        MutexLock lock(CallbackMutex());
        for (RValue& v : g_VTLCallbackQueue) FREE_RValue(&v);
        g_VTLCallbackQueue.clear();
    }
    g_OSPauseEvent = false;
}
