// Calling function objects: what the object runtime's conversions and
// property reads use to reach getters, setters, valueOf and toString.
// Script functions run as a frame of their own (VM::Exec), with locals
// linked to the function's scope; built-in functions are called directly.
#pragma once

#include <cstdint>

#include "core/values/rvalue.h"
#include "vm/exceptions.h"
#include "vm/machine.h"
#include "vm/short_runs.h"

class ZQObjectBase;
class CScriptRef;
struct VMExec;

// Calls `function` with `self` (its bound this, when it has one of kind
// object, replaces self). Returns 2 when an exception is pending after the
// call, else 0.
int Call_ScriptRef(ZQObjectBase* self, RValue* result, CScriptRef* function, int argc, RValue* args);
// The same for a value: 1, calling nothing, when it is not a callable object.
int Call_RValue(ZQObjectBase* self, RValue* result, RValue* function, int argc, RValue* args);
// A function value made ready for many calls from native code with one self
// (a sort's comparator, an iteration method's callback): what every call of
// Call_RValue would find again (the function, its code, how many arguments
// its length fills) is found once. A script function's `length` is neither
// writable nor configurable, so it cannot change between the calls. The
// value must stay referenced (the caller's argument holds it) while the
// site is used; bound and built-in functions take Call_ScriptRef's path.
// A script function's runs share one frame record (VM::ExecKept); a plain
// one's runs share its stack block too, open from the first run to the
// site's end (VM::ExecKeptPlain, VM::CloseKept).
struct CallSite {
    CScriptRef* function = nullptr; // null: not a callable object
    ZQObjectBase* self = nullptr;
    int32_t fillLength = 0; // for a script function called directly, else -1
    // The script function's code when its calls need no locals object and
    // no arguments object: those go straight to the kept frame.
    CCode* plainCode = nullptr;
    int32_t plainStart = -1; // its start, checked once
    // The plain code's run worked out without a frame, when it is short.
    VMShortRun shortRun;
    VMExec frame;

    CallSite() = default;
    CallSite(const CallSite&) = delete;
    CallSite& operator=(const CallSite&) = delete;
    ~CallSite() { VM::CloseKept(&frame); }
};
void Call_PrepareSite(CallSite* site, ZQObjectBase* self, RValue* function);
// True when the site's calls only read the arguments they are given (a
// script function's frame takes counted copies of its own), so the caller
// may hand over values it holds without copies for the call to keep.
inline bool Call_SiteOnlyReads(const CallSite& site) {
    return site.function != nullptr && site.fillLength >= 0;
}
// Calls the site's function as Call_RValue would: 1, calling nothing, when
// the value was not callable; else 2 when an exception is pending, else 0.
// Inline for the commonest, a plain script given all it asks for (a short
// one worked out without its frame when its arguments fit).
int Call_SiteGeneral(CallSite& site, RValue* result, int argc, RValue* args);
inline int Call_Site(CallSite& site, RValue* result, int argc, RValue* args) {
    if (site.plainCode == nullptr || args == nullptr || argc < site.fillLength)
        return Call_SiteGeneral(site, result, argc, args);
    if (site.shortRun.count != 0 && VM_ShortRun(site.shortRun, argc, args, result)) return 0;
    VM::ExecKeptPlain(&site.frame, site.plainCode, site.plainStart, site.self, result, argc, args);
    return g_fDoExceptionUnwind ? 2 : 0;
}
// Calls the getter (slot 0) or setter (slot 1) of an accessor descriptor
// with `self`. A getter slot that is unset gives undefined; nothing is
// called for a value that is not an accessor descriptor.
void Call_Accessor_Get(ZQObjectBase* self, RValue* out, RValue* descriptor);
void Call_Accessor_Set(ZQObjectBase* self, RValue* value, RValue* descriptor);
// Grows the running frame's value stack by one step (the block moves; the
// frame's own positions and *p move with it). False after a machine error.
bool VM_GrowStack(VMExec* exec, uint8_t** p);
// Call_RValue as the object runtime's call hook (g_ObjectHooks.callValue).
void VM_CallValueHook(ZQObjectBase* self, RValue* result, RValue* function, int argc, RValue* args);
