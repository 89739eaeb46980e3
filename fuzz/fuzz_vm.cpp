// Arbitrary bytes as one bytecode block, run on the machine for a fake self
// and other with a few variables set: pre-decoding refuses what leaves the
// code, the run ends at the first machine error (errors are suppressed, as
// for the debugger's code) or after a budget of branches and calls, and no
// handler reads or writes outside a block or leaks what it made.
//
// What the code can reach besides variables: script 0 (the same bytes, so
// calls recurse), script 1 (returns its second argument, length 2), the
// try, throw and finish hooks and "@@script_ref@@" (built-ins 0 to 8), a
// function object of script 1 in global 4 and one of Function.prototype's
// bind in global 5 (call.v with either), and a room of three instances of
// object 0 (ids 100001 to 100003) for with-blocks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bytecode_asm.h"
#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "vm/bytecode.h"
#include "vm/exceptions.h"
#include "vm/interpreter.h"
#include "vm/machine.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/reserved_builtins.h"

namespace {

ZQObjectBase* g_self = nullptr;
ZQObjectBase* g_other = nullptr;
// Kept from run to run: the instances, the two function objects.
std::vector<ZQObjectBase*> g_kept;
CScript g_script0("fuzz");
CScript g_script1("second");
CScript* g_scripts[2] = {&g_script0, &g_script1};
CScriptRef* g_function = nullptr;
CScriptRef* g_bind = nullptr;

CCode* NewCode(const uint8_t* data, size_t size, const char* name) {
    auto* code = new CCode(-1, false);
    auto* buffer = new VMWriteBuffer(static_cast<int32_t>(size) + 4);
    if (size > 0) std::memcpy(buffer->Data(), data, size);
    buffer->m_size = static_cast<int32_t>(size);
    code->m_pVM = buffer;
    code->m_localCount = 4;
    code->m_pName = name;
    return code;
}

bool SetUpOnce() {
    g_fHeadless = true;
    g_nGlobalVariables = 8;
    g_nInstanceVariables = 8;
    Code_Variable_Init(8, 8, 4);
    for (int i = 0; i < 8; ++i) {
        const std::string name = "v" + std::to_string(i);
        Code_Variable_Find_Set(name.c_str(), VARIABLE_SCOPE_INSTANCE, i);
        Code_Variable_Find_Set(name.c_str(), VARIABLE_SCOPE_GLOBAL, i);
        Code_Variable_Find(name.c_str());
    }
    g_pGlobal = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    g_self = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    g_other = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
    VM_InstallInterpreterHooks();
    InitJavaScriptFunctions();
    Function_Add("@@script_ref@@", F_JSScriptRef, 1, false);
    // Script 1: the second argument.
    const std::vector<uint32_t> second = bc::AssembleWords("push.v arg.1\nret.v\n");
    g_script1.m_pCode = NewCode(reinterpret_cast<const uint8_t*>(second.data()), second.size() * 4, "second");
    g_script1.m_pCode->m_argumentCount = 2;
    Script_Main_items = g_scripts;
    Script_Main_number = 2;
    g_function = new CScriptRef(0, VALUE_UNSET);
    g_function->m_callScript = &g_script1;
    g_function->m_className = "Function";
    g_function->Add("length", 2.0, 0);
    g_bind = new CScriptRef(0, VALUE_UNSET);
    g_bind->m_callCpp = JS_Function_prototype_bind;
    g_bind->m_className = "Function";
    Object_Add();
    static CRoom room;
    Run_Room = &room;
    for (int i = 0; i < 3; ++i) g_kept.push_back(room.AddInstance(0, 0, 0));
    g_kept.insert(g_kept.end(), {g_pGlobal, g_self, g_other, g_function, g_bind});
    return true;
}

// The variables every run starts from: reals, a string, an array.
void ResetVariables() {
    for (ZQObjectBase* object : g_kept) {
        if (object == g_function || object == g_bind) continue;
        for (int i = 0; i < 8; ++i) {
            RValue* cell = object->GetSlotValue(i);
            FREE_RValue(cell);
            *cell = RValue_Real(i);
        }
        ZQSetString(object->GetSlotValue(6) + 0, "text");
        RValue one = RValue_Real(1);
        FREE_RValue(object->GetSlotValue(7));
        SET_RValue(object->GetSlotValue(7), &one, 2);
    }
    for (auto [slot, function] : {std::pair{4, g_function}, std::pair{5, g_bind}}) {
        RValue* cell = g_pGlobal->GetSlotValue(slot);
        FREE_RValue(cell);
        cell->pObj = function;
        cell->flags = 0;
        cell->kind = VALUE_OBJECT;
    }
}

// Script objects a run made (wrappers of primitives, property holders) are
// the collector's to reclaim; with no collector here, they go after each run.
void FreeMadeObjects() {
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i) {
        ZQObjectBase* object = g_slotObjects.Get(i);
        if (object != nullptr && std::find(g_kept.begin(), g_kept.end(), object) == g_kept.end())
            ZQObjectBase::Free(object);
    }
}

} // namespace

// An array stored into one of its own elements holds itself: the runtime's
// counted arrays keep such a cycle alive, whoever writes it (compiled code
// can too). Memory made while growing arrays is therefore not counted as
// this target's leak.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:SET_RValue\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    if (size > 1 << 16) return 0;
    ResetVariables();
    std::unique_ptr<CCode> code(NewCode(data, size, "fuzz"));
    // Script 0 runs the same bytes, from a code block of its own.
    g_script0.m_pCode = NewCode(data, size, "fuzz");
    g_fSuppressErrors = true;
    g_VMBranchBudget = 4096;
    RValue result = RValue_Undefined();
    VM::Exec(code.get(), g_self, g_other, &result, nullptr, 0, nullptr, 0, nullptr);
    FREE_RValue(&result);
    delete g_script0.m_pCode;
    g_script0.m_pCode = nullptr;
    JS_ClearPendingException();
    Code_Error_Occured = false;
    FreeMadeObjects();
    return 0;
}
