// The script resource built-ins: queries of the script table, and
// script_execute, which calls a script chosen at run time with up to 15
// arguments, or a callable object through the script object runtime.
//
// [SECTION] scripts
// [SECTION] table
#include "core/values/script_resource_builtins.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/object_hooks.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] scripts

ZQ_RESOURCE_EXISTS(F_ScriptExists, Script_Exists)

ZQ_RESOURCE_NAME(F_ScriptGetName, Script_Name)

BUILTIN(F_ScriptGetText) {
    const CScript* script = Script_Data(Int(args, 0));
    ZQCreateString(&result, script != nullptr ? script->GetText() : "");
}

// The block a called script receives: its arguments, at most 15 (the
// block's first slot is the script index's place).
constexpr int kScriptArgumentBlock = 16;

// script_execute(target, arguments...): a callable object (with the script
// object runtime on) is called directly; otherwise the target is a script
// index. A call without even the target names no script.
BUILTIN(F_ScriptExecute) {
    if (argc < 1) {
        Error_Show_Action("Trying to execute non-existing script.", false);
        return;
    }
    if (g_fJSGarbageCollection && args[0].Kind() == VALUE_OBJECT && args[0].pObj != nullptr &&
        JS_IsCallable_Object(args[0].pObj)) {
        // Through the script object runtime's one call of callable values;
        // without it, nothing is called and the result stays undefined.
        if (g_ObjectHooks.callValue != nullptr)
            g_ObjectHooks.callValue(reinterpret_cast<ZQObjectBase*>(self), &result, &args[0], argc - 1,
                                    args + 1);
        return;
    }
    const int script = Int(args, 0);
    if (!Script_Exists(script)) {
        Error_Show_Action("Trying to execute non-existing script.", false);
        return;
    }
    RValue block[kScriptArgumentBlock];
    for (RValue& v : block) v = RValue_Undefined();
    const int count = std::min(argc, kScriptArgumentBlock) - 1;
    for (int i = 0; i < count; ++i) COPY_RValue(&block[i], &args[i + 1]);
    DynamicArrayOfRValue arguments{count, block};

    RValue local = RValue_Undefined();
    // Only an error this call raises is reported: a flag an earlier error
    // left set would otherwise be reported again by every later call.
    Code_Error_Occured = false;
    const int savedCount = g_ArgumentCount;
    g_ArgumentCount = count;
    // The call releases every value of the block, whether or not it ran.
    Script_Perform(script, self, other, count, &local, &arguments);
    g_ArgumentCount = savedCount;
    for (RValue& v : block) FREE_RValue(&v);

    if (Code_Error_Occured)
        Error_Show_Action(Code_Error_String != nullptr && Code_Error_String->Get() != nullptr
                              ? Code_Error_String->Get()
                              : "",
                          false);
    FREE_RValue(&result);
    COPY_RValue(&result, &local);
    FREE_RValue(&local);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kScriptRows[] = {
    {"script_name", 1, F_ScriptGetName, true},     {"script_exists", 1, F_ScriptExists, true},
    {"script_get_name", 1, F_ScriptGetName, true}, {"script_get_text", 1, F_ScriptGetText, true},
    {"script_execute", -1, F_ScriptExecute, true},
};

} // namespace

std::span<const BuiltinRow> ScriptResourceBuiltins() {
    return kScriptRows;
}
