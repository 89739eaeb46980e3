// Function objects: script functions made from a script inside a running
// frame (closures over its locals), bound functions, the arguments object,
// constructing a script function, and the methods of Function.prototype.
// Every one is a `CScriptRef` (core/values/object_base.h); calling one is
// `Call_ScriptRef` (vm/calls.h).
//
// The set-up of the standard objects registers the methods on the prototype
// it makes; until it exists function objects are made without a prototype.
#pragma once

#include <cstdint>

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

class CCode;
class CScriptRef;
class ZQObjectBase;

// A code block's flags (CCode::m_argumentFlags): an arguments object on each
// call, locals that outlive the call, no locals at all.
inline constexpr int32_t CODE_FLAG_ARGUMENTS_OBJECT = 1;
inline constexpr int32_t CODE_FLAG_LOCALS_OUTLIVE = 2;
inline constexpr int32_t CODE_FLAG_NO_LOCALS = 4;

// The most arguments `apply` hands on, and the most a call is filled up to
// by a function's `length` (the largest argument count a code block can
// declare).
inline constexpr uint32_t JS_APPLY_MAX_ARGUMENTS = 1u << 16;
inline constexpr int32_t JS_FILL_MAX_ARGUMENTS = 0x1FFF;

// Function.prototype's methods and the Function constructor.
BUILTIN(JS_Function_prototype_toString);
BUILTIN(JS_Function_prototype_apply);
BUILTIN(JS_Function_prototype_call);
BUILTIN(JS_Function_prototype_bind);
BUILTIN(JS_Function_prototype_Call);
BUILTIN(F_JS_Function_constructor);
// "@@script_ref@@": a function object for the script with id argument 0
// (100000 + index), closing over the running frame's locals.
BUILTIN(F_JSScriptRef);
// The construct operation of script functions: a new plain object whose
// prototype is the function's prototype slot, run as the function's self.
BUILTIN(F_JSObjectConstructor);
// Throws TypeError "NoMessage" (a bound function's caller and arguments).
BUILTIN(F_JSThrowTypeError);
// An empty function object: class "Function", no script, no native function.
BUILTIN(JS_StandardScriptRefConstructor);

// `out` becomes a new arguments object over argc arguments (counted copies),
// its element store filled with undefined up to the callee's `length`.
void CreateArgumentsObject(RValue* out, CScriptRef* callee, int argc, RValue* args, bool strict);
// The integer part of the function's own `length`, clamped to
// 0..JS_FILL_MAX_ARGUMENTS (0 when it has none).
int32_t JS_FunctionFillLength(CScriptRef* function);
// The element store of a bound function's "[[BoundArgs]]" and its count, or
// null (count 0) when it binds no arguments.
ZQObjectBase* JS_BoundArguments(CScriptRef* function, int32_t* count);
// A bound function's target, or null for any other function.
CScriptRef* JS_BoundTarget(CScriptRef* function);
// A new locals object for a call of `code`, linked to `scope` (may be null).
ZQObjectBase* JS_NewLocals(CCode* code, ZQObjectBase* scope);
