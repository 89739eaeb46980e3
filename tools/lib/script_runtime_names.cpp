// The runtime's names as the script compiler sees them: the built-in
// variable table, the function table and the named constants, registered
// the way start-up registers them, copied, and taken back again so that the
// process is left with the tables it had (a test's module reset holds).
#include <string>

#include "core/registries/builtin_variables.h"
#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/variable_names.h"
#include "engine/startup.h"
#include "platform/hook_install.h"
#include "room/camera_manager.h"
#include "script_compiler.h"
#include "world/run/builtin_variable_order.h"

namespace sc {

namespace {

RuntimeNames Gather() {
    RuntimeNames names;

    INITIALIZE_Variable_BuiltIn();
    for (int i = 0; i < builtin_numb; ++i) {
        const RVariableRoutine& v = builtin_variables[i];
        if (v.f_name == nullptr || v.f_name[0] == '\0') continue;
        names.variables[v.f_name] = BuiltinVariable{i >= g_nStartGlobalVariables, v.f_canset};
    }
    Variable_BuiltIn_Clear();

    // Some modules' rows come through hooks their owners fill (the
    // platform's window built-ins among the misc ones): the table is whole
    // only with every hook installed, as at start.
    Platform_InstallHooks();
    FINALIZE_Code_Function();
    // Start-up registers the camera and view built-ins among its first
    // steps, before the main table; the main table's rows depend on the
    // data's generation, and the writer writes the newer one.
    const bool generation = g_isNimbar;
    g_isNimbar = true;
    CameraManager_SetupVTLFunctions();
    InitVTLFunctions();
    for (int i = 0; i < the_numb; ++i)
        names.functions.emplace(the_functions[i].f_name, the_functions[i].f_argnumb);
    FINALIZE_Code_Function();
    g_isNimbar = generation;

    // The latest registration of a name wins, as for the runtime's lookup.
    INITIALIZE_Code_Constant();
    for (int i = 0; i < Code_Constant_Count(); ++i) {
        const RValue* value = Code_Constant_Value(i);
        const char* name = Code_Constant_Name(i);
        if (value == nullptr || name == nullptr) continue;
        ConstantValue c;
        if (value->Kind() == VALUE_STRING) {
            c.isString = true;
            c.text = value->pRefString != nullptr ? value->pRefString->Get() : "";
        } else {
            c.number = REAL_RValue(value);
        }
        names.constants[name] = c;
    }
    FINALIZE_Code_Constant();
    return names;
}

} // namespace

const RuntimeNames& TheRuntimeNames() {
    static const RuntimeNames names = Gather();
    return names;
}

} // namespace sc
