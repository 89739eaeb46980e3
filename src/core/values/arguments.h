// Argument access for built-ins: nine typed getters that accept a fixed set
// of kinds, convert, and otherwise raise one message naming the built-in, the
// argument's position and its kind; and the one gate every call of a
// built-in or other native routine passes, whichever form of code makes it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/base/stack_trace.h"
#include "core/registries/function_table.h"
#include "core/values/collector.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"

// Each getter reads args[index]. Inside a call gate (ZQCallGate, below), an
// index at or past the call's argument count reads as undefined (so it
// raises the getter's message) rather than past the vector. On a wrong kind
// the getter raises "%s argument %d incorrect type (%s) expecting ..."
// through ZQError and, when that returns, gives its fallback.
double ZQGetReal(const RValue* args, int index);       // fallback 0
float ZQGetFloat(const RValue* args, int index);       // fallback 0
int32_t ZQGetInt32(const RValue* args, int index);     // fallback 0
uint32_t ZQGetUint32(const RValue* args, int index);   // fallback 0
int64_t ZQGetInt64(const RValue* args, int index);     // fallback 0
bool ZQGetBool(const RValue* args, int index);         // fallback false
intptr_t ZQGetPtrOrInt(const RValue* args, int index); // fallback -1
void* ZQGetPtr(const RValue* args, int index);         // fallback null
// A string's own text (shared: not to be freed; null without record or text),
// or the text form of a real, object, int32, int64 or bool in a scratch block
// that lives until the innermost call gate closes (outside any call, until
// ZQArgumentScratch_Release). Fallback null.
const char* ZQGetString(const RValue* args, int index);

// A built-in's number result. The call gate has reset the result, so
// nothing is released first.
inline void ZQSetResultReal(RValue& result, double v) {
    result.kind = VALUE_REAL;
    result.flags = 0;
    result.val = v;
}

// The running call's argument vector and count (its call gate sets them).
extern const RValue* g_pFunctionArgs;
extern int g_FunctionArgCount;

// Scratch texts alive, and native calls open (ZQNativeCall; a built-in's
// call is open while g_pFunction is set): the call gate's bookkeeping.
extern int g_ZQArgumentScratchCount;
extern int g_ZQNativeCallDepth;

// Closes what a call gate's close found left: the collector context it
// pushed (a negative mark, ~mark) and the scratch texts made after the
// mark. Out of line: most calls make no text and run without the collector.
void ZQCallGate_CloseSlow(int mark);

// The one gate of every built-in call, whichever form of code makes it:
// compiled code's (ZQVTL_CallLegacyFunction, core/values/call_gates.cpp),
// the bytecode machine's (CallRoutine, vm/fused_steps.h, for the loop's
// plain call, the library call's handler and a function object's native
// method; Call_ScriptRef, vm/calls.cpp, for a native function value called
// from C++), an extension function's from either form of code
// (ZQVTL_CallExtensionFunction; CallExtension, vm/calls.cpp) and the
// tests' helpers. A built-in that hands another routine an argument vector
// of its own opens a gate for that call: a table entry's by ZQBuiltinCall
// (the action built-ins' calls by name), any other by ZQNativeCall (`new`'s
// call of a constructor, the queue helpers' calls). A routine a built-in
// calls directly with its own arguments (min3 calling min's) runs inside
// the caller's gate: it is the caller's call, with the caller's entry and
// argument count, and the texts it makes go when that gate closes. While
// it is open:
// - `function` is the running entry (g_pFunction); the built-in form
//   (ZQBuiltinCall, `kNamed`) also links its name on the compiled call
//   stack (SZQStackTrace), which error reports and debug_get_callstack
//   walk; a native routine that is no entry of the table (ZQNativeCall)
//   lies on neither, and its `function` is null;
// - the routine's arguments are g_pFunctionArgs and g_FunctionArgCount
//   (`argc`, 0 or more), so the getters read an index past them as
//   undefined;
// - while the collector runs, `context` (null for a built-in) is the top of
//   the collector's context stack.
// Closing it frees the scratch texts the getters made since it opened and
// gives back what the caller had: the running entry, its arguments, the
// call stack's head, the context stack, and the argument globals of script
// code (Argument, g_ArgumentCount), which script code the routine ran may
// have set. The running bytecode frame is the machine's, which its caller
// sets back (core does not see it). Nests; a scope left by an exception
// closes too. Inline: it brackets every built-in call, and its close tests
// one word on the common path (the mark, made negative when a context was
// pushed, against the texts alive).
template <bool kNamed>
class ZQCallGate {
public:
    ZQCallGate(RFunction* function, const RValue* args, int argc, ZQObjectBase* context = nullptr)
        : m_node(kNamed ? function->f_name : nullptr, -1), m_savedFunction(g_pFunction),
          m_savedArgs(g_pFunctionArgs), m_savedArgument(Argument), m_savedArgCount(g_FunctionArgCount),
          m_savedArgumentCount(g_ArgumentCount), m_mark(g_ZQArgumentScratchCount) {
        if (g_fJSGarbageCollection && PushContextStack(context)) m_mark = ~m_mark;
        g_pFunction = function;
        g_pFunctionArgs = args;
        g_FunctionArgCount = argc;
        if constexpr (!kNamed) ++g_ZQNativeCallDepth;
    }
    ~ZQCallGate() {
        if (g_ZQArgumentScratchCount > m_mark) ZQCallGate_CloseSlow(m_mark);
        if constexpr (!kNamed) --g_ZQNativeCallDepth;
        Argument = m_savedArgument;
        g_ArgumentCount = m_savedArgumentCount;
        g_FunctionArgCount = m_savedArgCount;
        g_pFunctionArgs = m_savedArgs;
        g_pFunction = m_savedFunction;
    }
    ZQCallGate(const ZQCallGate&) = delete;
    ZQCallGate& operator=(const ZQCallGate&) = delete;

private:
    struct NoNode {
        NoNode(const char*, int) {}
    };
    std::conditional_t<kNamed, SZQStackTrace, NoNode> m_node;
    RFunction* m_savedFunction;
    const RValue* m_savedArgs;
    RValue* m_savedArgument;
    int m_savedArgCount;
    int m_savedArgumentCount;
    int m_mark;
};

// A built-in's call: `function` is its table entry (never null).
using ZQBuiltinCall = ZQCallGate<true>;
// A native routine's call that names no entry: a function object's native
// method or constructor, an extension function, or a routine a helper or a
// test calls alone (`function` null).
using ZQNativeCall = ZQCallGate<false>;

// Frees every scratch text made outside any built-in call (a getter read
// outside one, as a buffer write of engine code may do); the step calls it
// as it begins (DoAStep, engine/step.cpp). Inside a call it frees nothing.
void ZQArgumentScratch_Release();
// Scratch texts currently alive (for tests).
int ZQArgumentScratch_Count();
