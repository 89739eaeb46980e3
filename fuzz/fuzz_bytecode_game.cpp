// Arbitrary bytes as a whole data file for the runner without compiled code:
// both walks, the binding of the variable and function chains into the
// bytecode and the pre-decoding of every code entry (the runner's load,
// which refuses code that cannot run), then, for a file it accepts, its
// first steps: the scripts' preparation (global initialisation code), and
// for one instance of each object type the Create, Step, Alarm 0, user
// event 0 and Draw events. Errors are suppressed and every code run has a
// budget of branches and calls, so a loop ends the run rather than the
// fuzzer. Seeded from the writer's bytecode sample game.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "game_unload.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "platform/hook_install.h"
#include "room/room.h"
#include "room/room_table.h"
#include "vm/exceptions.h"
#include "vm/interpreter.h"
#include "vm/machine.h"
#include "vm/objects/garbage_collector.h"
#include "vm/objects/standard_objects.h"

[[maybe_unused]] const bool g_hooksInstalled = (Platform_InstallHooks(), true);

namespace {

bool SetUpOnce() {
    g_fHeadless = true;
    option_displayerrors = false;
    return true;
}

std::vector<ZQObjectBase*> LiveObjects() {
    std::vector<ZQObjectBase*> live;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (ZQObjectBase* object = g_slotObjects.Get(i)) live.push_back(object);
    return live;
}

// The first steps of a game, shortened: one instance of each type (the
// first 16) and its ordinary events.
void FirstSteps() {
    Script_Prepare();
    Object_Prepare();
    TimeLine_Prepare();
    CRoom room;
    Run_Room = &room;
    std::vector<CInstance*> instances;
    for (int i = 0; i < g_ObjectNumber && i < 16; ++i) instances.push_back(room.AddInstance(0, 0, i));
    const int kEvents[][2] = {{EVENT_CREATE, 0},
                              {EVENT_STEP, 0},
                              {EVENT_ALARM, 0},
                              {EVENT_OTHER, EVENT_OTHER_USER0},
                              {EVENT_DRAW, 0}};
    for (const auto& event : kEvents) {
        for (CInstance* instance : instances) {
            if (instance == nullptr) continue;
            g_VMBranchBudget = 4096;
            Perform_Event(instance, instance, event[0], event[1]);
            JS_ClearPendingException();
            Code_Error_Occured = false;
        }
    }
    room.Clear();
    Run_Room = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    if (size > 1 << 20) return 0;
    std::vector<uint8_t> image(data, data + size);
    const std::vector<ZQObjectBase*> before = LiveObjects();
    Header_Reset();
    Code_LoadCompiledRecord(nullptr);
    g_fZQC = false;
    g_fSuppressErrors = true;
    g_VMBranchBudget = 4096;
    if (GetResolution(image.data(), image.size()) && LoadGameData(image.data(), image.size()) &&
        Code_VerifyEntries().empty())
        FirstSteps();
    UnloadGameData();
    // Objects the code made and nothing freed (no collector ran) go with
    // the run.
    for (ZQObjectBase* object : LiveObjects())
        if (std::find(before.begin(), before.end(), object) == before.end()) ZQObjectBase::Free(object);
    VM_Reset();
    g_fSuppressErrors = false;
    g_fZQC = true;
    aborterror = false;
    return 0;
}
