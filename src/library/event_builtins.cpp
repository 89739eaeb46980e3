// Event, debug, alarm and variable built-ins. They are thin: the event model,
// the variable tables and the instance lookup belong to the core and the
// world; here is which event or variable each resolves and what a missing
// name or instance answers (undefined, false or no effect, never an error).
#include "library/event_builtins.h"

#include <cstdint>
#include <cstring>

#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/memory_manager.h"
#include "core/registries/builtin_variables.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_settings.h"
#include "core/settings/run_state.h"
#include "core/values/arguments.h"
#include "core/values/value_text.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"
#include "model/datafile/game_header.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"

bool g_fJSIgnoreBadRefs = false;

namespace {

constexpr int kEventOther = 7;
constexpr int kUserEventBase = 10; // user events 0-15 are Other 10-25
constexpr int kUserVariableBase = 100000;

void SetBool(RValue& result, bool b) {
    result.val = b ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

// The name argument; a missing text reads as "" (which names nothing).
const char* Name(const RValue* args, int index) {
    const char* name = ZQGetString(args, index);
    return name != nullptr ? name : "";
}

// The new-generation debugger link gets script text as tags.
void TagForDebugger(const char* text) {
    if (g_isNimbar && !g_DebugBuild) Debug_AddTag(text);
}

void ShowDebugMessage(const RValue& value) {
    if (value.kind == VALUE_STRING) {
        const char* text = value.pRefString != nullptr ? value.pRefString->Get() : nullptr;
        if (text == nullptr) text = "";
        rel_csol->Output("%s\n", text);
        TagForDebugger(text);
        return;
    }
    char* text = Value_ToText(&value);
    rel_csol->Output("%s\n", text != nullptr ? text : "");
    TagForDebugger(text != nullptr ? text : "");
    ZQ_Free(text);
}

// ---- events

BUILTIN(F_EventPerform) {
    int type = ZQGetInt32(args, 0);
    Perform_Event(self, other, type, ZQGetInt32(args, 1));
}
// A user number so large that its subtype would pass the 32-bit range names
// no event (no object has that many), rather than wrapping to a small one.
BUILTIN(F_EventUser) {
    int64_t subtype = static_cast<int64_t>(ZQGetInt32(args, 0)) + kUserEventBase;
    Perform_Event(self, other, kEventOther, subtype > INT32_MAX ? INT32_MAX : static_cast<int>(subtype));
}
BUILTIN(F_EventObject) {
    int object = ZQGetInt32(args, 0);
    int type = ZQGetInt32(args, 1);
    Perform_Event_Object(self, other, object, type, ZQGetInt32(args, 2));
}
// Runs the parent's handler of the running event. Current_Object is the
// object where the running handler was found, so inherited calls climb one
// level at a time.
BUILTIN(F_EventInherited) {
    CObjectVT* current = Object_Data(Current_Object);
    if (current == nullptr) return;
    int parent = current->m_parentIndex;
    if (Object_Data(parent) == nullptr) return;
    Perform_Event_Object(self, other, parent, Current_Event_Type, Current_Event_Number);
}

// ---- debug

BUILTIN(F_ShowDebugMessage) {
    if (argc < 1) return;
    ShowDebugMessage(args[0]);
}
BUILTIN(F_ShowDebugOverlay) {
    if (ZQGetBool(args, 0))
        GraphicsPerf::ms_DisplayFlags |= 2;
    else
        GraphicsPerf::ms_DisplayFlags &= ~2;
}

// Names compared as prefixes of these lengths, first match acting. Only the
// first 6 characters of "DumpMemory" are compared, so "DumpMe..." dumps.
BUILTIN(F_DebugEvent) {
    const char* name = Name(args, 0);
    memLogEvent("%s", name);
    if (std::strncmp(name, "DumpMemory", 6) == 0)
        MemoryManager::DumpMemory(stderr);
    else if (std::strncmp(name, "VMTraceOn", 9) == 0)
        g_fVMDebug = true;
    else if (std::strncmp(name, "VMTraceOff", 10) == 0)
        g_fVMDebug = false;
    else if (std::strncmp(name, "VMBadRefsIgnore", 15) == 0)
        g_fJSIgnoreBadRefs = true;
    else if (std::strncmp(name, "VMBadRefsCrash", 14) == 0)
        g_fJSIgnoreBadRefs = false;
    TagForDebugger(name);
}

// ---- alarms

BUILTIN(F_AlarmSet) {
    int index = ZQGetInt32(args, 0);
    int steps = ZQGetInt32(args, 1);
    if (self != nullptr) self->SetTimer(index, steps);
}
BUILTIN(F_AlarmGet) {
    int index = ZQGetInt32(args, 0);
    ZQSetResultReal(result, self != nullptr ? self->GetTimer(index) : -1);
}

// ---- variables by name

bool IsUnset(const RValue& v) {
    return v.Kind() == VALUE_UNSET;
}

// Reads a global by name into out (undefined when there is none). Built-in
// names act only for the global built-ins; instance-local ones read nothing.
bool GlobalRead(const char* name, RValue* out) {
    int id = Variable_BuiltIn_Find(name);
    bool read = false;
    if (id >= 0) {
        if (id >= g_nStartGlobalVariables)
            read = Variable_GetValue_Direct(g_pGlobal, id, ARRAY_INDEX_NO_INDEX, out);
    } else {
        int slot = Code_Variable_Find_Slot_From_Name(g_pGlobal, name);
        if (slot >= 0) read = Variable_Global_GetVar(slot + kUserVariableBase, ARRAY_INDEX_NO_INDEX, out);
    }
    if (!read || IsUnset(*out)) {
        FREE_RValue(out);
        return false;
    }
    return true;
}

// Reads a variable of one instance by name (built-in first, then the user
// slot); false and undefined when it has none or it was never assigned.
bool InstanceRead(CInstance* instance, const char* name, RValue* out) {
    int id = Variable_BuiltIn_Find(name);
    if (id < 0) {
        int slot = Code_Variable_Find_Slot_From_Name(instance, name);
        if (slot < 0) return false;
        id = slot + kUserVariableBase;
    }
    if (!Variable_GetValue_Direct(instance, id, ARRAY_INDEX_NO_INDEX, out) || IsUnset(*out)) {
        FREE_RValue(out);
        return false;
    }
    return true;
}

// An instance by id; object indices, negative targets and ids of no
// instance find nothing.
CInstance* InstanceById(int id) {
    return id < 0 ? nullptr : CInstance::Find(id);
}

BUILTIN(F_VariableGlobalExists) {
    RValue value = RValue_Undefined();
    bool exists = GlobalRead(Name(args, 0), &value);
    FREE_RValue(&value);
    SetBool(result, exists);
}
BUILTIN(F_VariableGlobalGet) {
    GlobalRead(Name(args, 0), &result);
}
BUILTIN(F_VariableGlobalSet) {
    if (argc < 2) return;
    const char* name = Name(args, 0);
    int id = Variable_BuiltIn_Find(name);
    if (id >= 0) {
        if (id >= g_nStartGlobalVariables)
            Variable_SetValue_Direct(g_pGlobal, id, ARRAY_INDEX_NO_INDEX, &args[1]);
        return;
    }
    int slot = Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, name);
    if (slot >= 0) Variable_Global_SetVar(slot + kUserVariableBase, ARRAY_INDEX_NO_INDEX, &args[1]);
}
BUILTIN(F_VariableInstanceExists) {
    int target = ZQGetInt32(args, 0);
    const char* name = Name(args, 1);
    bool exists = false;
    for (WithObjIterator it(target, self, other, false); *it != nullptr && !exists; it.Next()) {
        CInstance* instance = *it;
        if (instance->i_marked || instance->i_deactivated) continue;
        RValue value = RValue_Undefined();
        exists = InstanceRead(instance, name, &value);
        FREE_RValue(&value);
    }
    SetBool(result, exists);
}
BUILTIN(F_VariableInstanceGet) {
    CInstance* instance = InstanceById(ZQGetInt32(args, 0));
    if (instance != nullptr) InstanceRead(instance, Name(args, 1), &result);
}
BUILTIN(F_VariableInstanceSet) {
    if (argc < 3) return;
    CInstance* instance = InstanceById(ZQGetInt32(args, 0));
    if (instance == nullptr) return;
    const char* name = Name(args, 1);
    int id = Variable_BuiltIn_Find(name);
    if (id < 0) {
        int slot = Code_Variable_FindAlloc_Slot_From_Name(instance, name);
        if (slot < 0) return;
        id = slot + kUserVariableBase;
    }
    Variable_SetValue_Direct(instance, id, ARRAY_INDEX_NO_INDEX, &args[2]);
}
// The names of the instance's on-demand variables that hold a value, in the
// variable map's slot order. Variables in the slot array (those compiled
// scripts declare) are not listed.
BUILTIN(F_VariableInstanceGetNames) {
    CInstance* instance = InstanceById(ZQGetInt32(args, 0));
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result.pRefArray == nullptr || instance == nullptr || instance->m_pVarMap == nullptr) return;
    int32_t next = 0;
    instance->m_pVarMap->ForEach([&](int slot, RValue* value) {
        if (value == nullptr || IsUnset(*value)) return;
        RValue name;
        ZQSetString(&name, Code_Variable_Find_Name(nullptr, -1, slot + kUserVariableBase));
        SET_RValue_Array(&result, &name, next++);
        FREE_RValue(&name);
    });
}

const BuiltinRow kEvents[] = {
    {"event_inherited", 0, F_EventInherited},
    {"event_perform", 2, F_EventPerform},
    {"event_user", 1, F_EventUser},
    {"event_perform_object", 3, F_EventObject},
    {"show_debug_message", 1, F_ShowDebugMessage},
    {"show_debug_overlay", 1, F_ShowDebugOverlay},
    {"debug_event", 1, F_DebugEvent},
    {"alarm_set", 2, F_AlarmSet},
    {"alarm_get", 1, F_AlarmGet},
    {"variable_global_exists", 1, F_VariableGlobalExists},
    {"variable_global_get", 1, F_VariableGlobalGet},
    {"variable_global_set", 2, F_VariableGlobalSet},
    {"variable_instance_exists", 2, F_VariableInstanceExists},
    {"variable_instance_get", 2, F_VariableInstanceGet},
    {"variable_instance_set", 3, F_VariableInstanceSet},
    {"variable_instance_get_names", 1, F_VariableInstanceGetNames},
};

} // namespace

void ZQVTL_show_debug_message(const ZQRValue& value) {
    ShowDebugMessage(value);
}

std::span<const BuiltinRow> EventBuiltins() {
    return kEvents;
}
