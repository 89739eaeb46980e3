// The object runtime's start-up and its global-scope objects: the global
// object's values and functions, the engine object "vt" (every built-in
// function, constant and global built-in variable), `resource` (every
// resource name to its index), and the Unicode case mapping.
//
// What must stay true: the engine object and the global object have no
// prototype (they are made before Object.prototype), and the engine
// object's members are enumerable only (attribute bits 1): scripts can
// list them but neither overwrite nor delete them.
#include <cstring>
#include <limits>
#include <vector>

#include <utf8proc.h>

#include "audio/legacy_sound.h"
#include "audio/sound_assets.h"
#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/datafile/script_runtime_hooks.h"
#include "model/instances/instance_object_hooks.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "render/user_shader.h"
#include "room/room_table.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"
#include "world/motion/path_resources.h"

// The engine object that JS_GlobalObjectSetup makes. It is null before that and again after
// JS_ResetRuntime, and INITIALIZE_JavaScript compares it with the global object's "vt" value to
// tell a restart on the same global object.
ZQObjectBase* g_pVTObject = nullptr;

namespace {

// Per built-in variable: whether every instance carries it (not a global one).
std::vector<bool> s_instanceVariables;

// The built-in variables that belong to the engine object (and so to no
// instance), compared in this order.
const char* const global_builtin_vars[] = {
    "application_surface",
    "argument",
    "argument0",
    "argument1",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument_count",
    "argument_relative",
    "async_load",
    "background_alpha",
    "background_blend",
    "background_color",
    "background_colour",
    "background_foreground",
    "background_height",
    "background_hspeed",
    "background_htiled",
    "background_index",
    "background_showcolor",
    "background_showcolour",
    "background_visible",
    "background_vspeed",
    "background_vtiled",
    "background_width",
    "background_x",
    "background_xscale",
    "background_y",
    "background_yscale",
    "browser_height",
    "browser_width",
    "caption_health",
    "caption_lives",
    "caption_score",
    "current_day",
    "current_hour",
    "current_minute",
    "current_month",
    "current_second",
    "current_time",
    "current_weekday",
    "current_year",
    "cursor_sprite",
    "debug_mode",
    "delta_time",
    "display_aa",
    "error_last",
    "error_occurred",
    "event_action",
    "event_number",
    "event_object",
    "event_type",
    "fps",
    "fps_real",
    "game_display_name",
    "game_id",
    "game_project_name",
    "game_save_id",
    "vantor_version",
    "health",
    "instance_count",
    "instance_id",
    "keyboard_key",
    "keyboard_lastchar",
    "keyboard_lastkey",
    "keyboard_string",
    "lives",
    "mouse_button",
    "mouse_lastbutton",
    "mouse_x",
    "mouse_y",
    "os_browser",
    "os_device",
    "os_type",
    "os_version",
    "pointer_invalid",
    "pointer_null",
    "program_directory",
    "room",
    "room_caption",
    "room_first",
    "room_height",
    "room_last",
    "room_persistent",
    "room_speed",
    "room_width",
    "score",
    "secure_mode",
    "show_health",
    "show_lives",
    "show_score",
    "temp_directory",
    "transition_color",
    "transition_kind",
    "transition_steps",
    "undefined",
    "view_angle",
    "view_current",
    "view_enabled",
    "view_hborder",
    "view_hport",
    "view_hspeed",
    "view_hview",
    "view_object",
    "view_surface_id",
    "view_camera",
    "view_vborder",
    "view_visible",
    "view_vspeed",
    "view_wport",
    "view_wview",
    "view_xport",
    "view_xview",
    "view_yport",
    "view_yview",
    "webgl_enabled",
    "working_directory",
};

// The engine object: its members in the fixed order (functions, constants,
// global built-in variables), none writable or deletable.
ZQObjectBase* MakeEngineObject() {
    ZQObjectBase* vt = JS_NewPlainObject();
    // Each entry of the function table becomes a function object built from its routine and
    // registered argument count, added in table order under the table's name.
    for (int32_t i = 0; i < the_numb; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Code_Function_GET_the_function(i, &name, &routine, &argc, &flag);
        vt->Add(name, JS_SetupFunction(routine, argc, false), JS_ATTR_ENUMERABLE);
    }
    for (int i = 0, count = Code_Constant_Count(); i < count; ++i) {
        const char* name = Code_Constant_Name(i);
        const RValue* value = Code_Constant_Value(i);
        // Constants without a name or a value are skipped, and so is the one called "global",
        // because JS_GlobalObjectSetup binds "global" on the global object to the global object
        // itself.
        if (name == nullptr || value == nullptr || std::strcmp(name, "global") == 0) continue;
        vt->Add(name, *value, JS_ATTR_ENUMERABLE);
    }
    // Only built-in variables named in global_builtin_vars go here, each as an accessor over its
    // get and set routines. JS_AddInstanceBuiltinAccessors gives every other named variable to
    // instances, so each named variable lands in just one of the two places, and an accessor that
    // comes back null is left out in both.
    for (int32_t i = 0; i < builtin_numb; ++i) {
        const RVariableRoutine& variable = builtin_variables[i];
        if (variable.f_name == nullptr || !isGlobalBuiltinVar(variable.f_name)) continue;
        ZQObjectBase* accessor = JS_SetupBuiltinProperty(variable.f_getroutine, variable.f_setroutine);
        if (accessor != nullptr) vt->Add(variable.f_name, accessor, JS_ATTR_ENUMERABLE);
    }
    return vt;
}

// One resource kind of `resource`: its count, existence test and names.
struct ResourceKind {
    // The upper bound of the indices JS_ResourceSetup probes; indices below it may still be holes,
    // which exists filters out.
    int (*count)();
    bool (*exists)(int index);
    const char* (*name)(int index);
};

// Wraps the global count so it fits the table's function-pointer field.
int ObjectCount() {
    return g_ObjectNumber;
}
int SpriteCount() {
    return Sprite_Number();
}
bool SpriteExists(int index) {
    return Sprite_Exists(index);
}
// A shader counts only when GetShader returns one with a name. JS_ResourceSetup calls ShaderName
// only after this test passes, and ShaderName dereferences without a check of its own.
bool ShaderExists(int index) {
    const Shader* shader = GetShader(index);
    return shader != nullptr && shader->name != nullptr;
}
const char* ShaderName(int index) {
    return GetShader(index)->name;
}

// Later kinds overwrite a name an earlier kind gave.
const ResourceKind kResourceKinds[] = {
    {ObjectCount, Object_Exists, Object_Name},
    {SpriteCount, SpriteExists, Sprite_Name},
    {Sound_Number, Sound_Exists, Sound_Name},
    {Audio_Number, Audio_Exists, Audio_Name},
    {Background_Number, Background_Exists, Background_Name},
    {Path_Number, Path_Exists, Path_Name},
    {Font_Number, Font_Exists, Font_Name},
    {TimeLine_Number, TimeLine_Exists, TimeLine_Name},
    {Script_Number, Script_Exists, Script_Name},
    {Room_Number, Room_Exists, Room_Name},
    {Shader_Total, ShaderExists, ShaderName},
};

} // namespace

// A linear strcmp scan over every global name; a null name is false. MakeEngineObject and the
// instance cache both depend on this split.
bool isGlobalBuiltinVar(const char* name) {
    if (name == nullptr) return false;
    for (const char* entry : global_builtin_vars)
        if (std::strcmp(entry, name) == 0) return true;
    return false;
}

void JS_GlobalObjectSetup() {
    ZQObjectBase* global = g_pGlobal;
    // Every attribute-free value is built fresh here, because JS_ResetRuntime sets all three back
    // to undefined.
    s_JSundefined = RValue_Undefined();
    s_JSnan = RValue_Real(std::numeric_limits<double>::quiet_NaN());
    // The NaN's bits are overwritten with every bit but the sign set, the same pattern as g_Nan.
    s_JSnan.v64 = 0x7FFFFFFFFFFFFFFF;
    s_JSinfinity = RValue_Real(std::numeric_limits<double>::infinity());
    // These get no attribute bits, where the engine object's members get bit 1 only.
    global->Add("undefined", s_JSundefined, JS_ATTR_NONE);
    global->Add("NaN", s_JSnan, JS_ATTR_NONE);
    global->Add("Infinity", s_JSinfinity, JS_ATTR_NONE);

    // The four URI functions are present on the global object, but they run
    // JS_Global_unimplemented and so throw instead of converting.
    const JS_MethodRow functions[] = {
        {"isNaN", JS_Global_isNaN, 0, JS_ATTR_METHOD},
        {"isFinite", JS_Global_isFinite, 0, JS_ATTR_METHOD},
        {"parseInt", JS_Global_parseInt, 0, JS_ATTR_METHOD},
        {"parseFloat", JS_Global_parseFloat, 0, JS_ATTR_METHOD},
        {"decodeURI", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
        {"decodeURIComponent", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
        {"encodeURI", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
        {"encodeURIComponent", JS_Global_unimplemented, 0, JS_ATTR_METHOD},
    };
    for (const JS_MethodRow& row : functions)
        JS_InstallMethod(global, row.name, row.native, row.length, row.attributes);

    // This depends on INITIALIZE_JavaScript calling this function before JS_ObjectSetup. Moving it
    // after JS_ObjectSetup would give both the global object and the engine object a prototype.
    global->m_pPrototype = g_ZQJSStandardBuiltInObjectPrototype; // still null: no prototype
    global->m_className = "Object";
    global->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryOperations(global);

    g_pVTObject = MakeEngineObject();
    // "global" points back at the global object, so the global object holds itself as well as the
    // engine object.
    global->Add("vt", g_pVTObject, JS_ATTR_ENUMERABLE);
    global->Add("global", global, JS_ATTR_ENUMERABLE);

    // Names not found on the global object are looked for on the engine
    // object next.
    g_pScopeHead->m_pOuterObject = g_pVTObject;
    // The same call follows each object-to-object link the code makes (see the Date and Error
    // makers), so the collector learns that the scope head now holds the engine object.
    DeterminePotentialRoot(g_pScopeHead, g_pVTObject);
    // With no outer object, a name lookup that fails on the engine object ends there.
    g_pVTObject->m_pOuterObject = nullptr;
}

void INITIALIZE_JavaScript() {
    // Without a global object there is nothing to build on, and nothing is set up.
    if (g_pGlobal == nullptr) return;
    // A game restarted on the same global object keeps what it has.
    if (g_pVTObject != nullptr) {
        // A restart counts only when "vt" still holds this very engine object. After
        // JS_ResetRuntime, g_pVTObject is null and everything is built again.
        RValue* vt = g_pGlobal->FindValue("vt");
        if (vt != nullptr && vt->Kind() == VALUE_OBJECT && vt->pObj == g_pVTObject) return;
    }
    // When no scope chain exists yet, lookups start at the global object.
    if (g_pScopeHead == nullptr) g_pScopeHead = g_pGlobal;
    // The order matters for JS_GlobalObjectSetup, which must come before JS_ObjectSetup so the
    // global and engine objects get no prototype.
    JS_FunctionSetup();
    JS_GlobalObjectSetup();
    JS_ObjectSetup();
    JS_ArrayObjectSetup();
    JS_StringSetup();
    JS_MathObjectSetup();
    JS_BooleanObjectSetup();
    JS_ErrorObjectSetup();
    JS_NumberObjectSetup();
    JS_DateObjectSetup();
    JS_RegExpObjectSetup();
    JS_JSONObjectSetup();
}

void JS_ResourceSetup() {
    if (g_pGlobal == nullptr) return;
    // One flat object maps each resource name to its index, stored as a real. Kinds are scanned in
    // table order, so with a sprite and a room both named "intro" at indices 3 and 0,
    // resource.intro ends as 0, because rooms come later.
    ZQObjectBase* names = JS_NewPlainObject();
    for (const ResourceKind& kind : kResourceKinds) {
        for (int i = 0, count = kind.count(); i < count; ++i) {
            if (!kind.exists(i)) continue;
            const char* name = kind.name(i);
            if (name != nullptr) names->Add(name, static_cast<double>(i), JS_ATTR_ENUMERABLE);
        }
    }
    g_pGlobal->Add("resource", names, JS_ATTR_ENUMERABLE);
}

void JS_ResetRuntime() {
    // Every prototype pointer and cached value is dropped so the next INITIALIZE_JavaScript
    // rebuilds them. Until then, error and date makers see null prototypes and create objects
    // without one.
    JS_Standard_Builtin_Function_Prototype = nullptr;
    g_ZQJSStandardBuiltInObjectPrototype = nullptr;
    JS_Standard_Builtin_Array_Prototype = nullptr;
    JS_Standard_Builtin_String_Prototype = nullptr;
    JS_Standard_Builtin_Boolean_Prototype = nullptr;
    JS_Standard_Builtin_Number_Prototype = nullptr;
    JS_Standard_Builtin_Date_Prototype = nullptr;
    JS_Standard_Builtin_RegExp_Prototype = nullptr;
    JS_Standard_Builtin_Error_Prototype = nullptr;
    JS_Standard_Builtin_EvalError_Prototype = nullptr;
    JS_Standard_Builtin_RangeError_Prototype = nullptr;
    JS_Standard_Builtin_ReferenceError_Prototype = nullptr;
    JS_Standard_Builtin_SyntaxError_Prototype = nullptr;
    JS_Standard_Builtin_TypeError_Prototype = nullptr;
    JS_Standard_Builtin_URIError_Prototype = nullptr;
    // The objects go with the collector; only the references are dropped.
    s_JSObject = RValue_Undefined();
    s_JSundefined = s_JSnan = s_JSinfinity = RValue_Undefined();
    g_pVTObject = nullptr;
    // Emptying the cache makes the next JS_AddInstanceBuiltinAccessors rebuild it against the
    // current variable table.
    s_instanceVariables.clear();
}

void JS_AddInstanceBuiltinAccessors(ZQObjectBase* instance) {
    // Which variables are the instances' is worked out once per table, not
    // by a hundred name comparisons per variable per instance.
    if (static_cast<int32_t>(s_instanceVariables.size()) != builtin_numb) {
        s_instanceVariables.assign(static_cast<size_t>(builtin_numb), false);
        for (int32_t i = 0; i < builtin_numb; ++i) {
            const char* name = builtin_variables[i].f_name;
            s_instanceVariables[static_cast<size_t>(i)] = name != nullptr && !isGlobalBuiltinVar(name);
        }
    }
    ContextStackScope context(instance);
    for (int32_t i = 0; i < builtin_numb; ++i) {
        if (!s_instanceVariables[static_cast<size_t>(i)]) continue;
        const RVariableRoutine& variable = builtin_variables[i];
        // Every instance gets its own accessor objects; none are shared between instances.
        ZQObjectBase* accessor = JS_SetupBuiltinProperty(variable.f_getroutine, variable.f_setroutine);
        if (accessor != nullptr) instance->Add(variable.f_name, accessor, JS_ATTR_ENUMERABLE);
    }
}

void VM_InstallScriptRuntimeHooks() {
    g_scriptRuntimeHooks.initRuntime = INITIALIZE_JavaScript;
    g_scriptRuntimeHooks.setupResources = JS_ResourceSetup;
    // The instance is passed on as an object, so it receives the instance share of the built-in
    // variables.
    g_instanceObjectHooks.addBuiltinAccessors = [](CInstance* instance) {
        JS_AddInstanceBuiltinAccessors(reinterpret_cast<ZQObjectBase*>(instance));
    };
}

// One code point at a time through utf8proc; code points without a lowercase mapping come back
// unchanged.
int32_t utf8_tolower(int32_t codepoint) {
    return utf8proc_tolower(codepoint);
}

// Likewise for uppercase: code points without a mapping come back unchanged.
int32_t utf8_toupper(int32_t codepoint) {
    return utf8proc_toupper(codepoint);
}
