// The fused steps of the release loop (loops.cpp; calls.cpp shares
// the plain built-in call with its handler): each does a run of
// instructions that the pre-decoding noted (VMFused, machine.h) in place,
// without the stack, when the values are what it expects, and otherwise
// leaves the entry to its handler. Inline (forced): each is one arm of the
// loop's threaded dispatch.
//
// What must stay true: a step gives the answer the handlers of its run
// give, value for value (tests/vm/fused_steps_test.cpp holds each to the
// general path), and computes through the same operations (arithmetic.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "core/base/profile.h"
#include "core/base/real_to_int.h"
#include "core/registries/function_table.h"
#include "core/settings/run_settings.h"
#include "core/values/arguments.h"
#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/slots_moved.h"
#include "core/values/variables.h"
#include "core/values/zq_rvalue.h"
#include "vm/arithmetic.h"
#include "vm/bytecode.h"
#include "vm/call_frame.h"
#include "vm/machine.h"
#include "vm/machine_stack.h"
#include "vm/objects/function_objects.h"

// Of internal linkage, so that the compiler inlines the call steps into the
// loop (it keeps shared inline functions out of line).
namespace {

// What the fused steps read of the frame, read again after every handler
// (a handler may change any of it) and after a built-in's call that may
// have changed it (ViewStandsAfterBuiltin): the slot arrays of the locals
// and of self, the arguments and the globals (by VM_FUSED_LOCALS, _SELF,
// _ARGUMENTS, _GLOBAL), whether 32 bytes are free on the stack, and the
// settings the single handlers consult.
struct FusedView {
    RValue* slots[4];
    uint32_t count[4];
    double epsilon;
    const uint8_t* floor;       // the run's pushes fit on the stack while the top is at or above it
    const ZQObjectBase* global; // the globals object viewed
    bool ready;                 // false: read again before the next step
    bool budget;                // a branch budget is counted
    bool collector;             // the collector runs: element stores into self's arrays go the general way
    bool toleranceKnown;        // the tolerance is 0 or more (not NaN)
    bool plainCalls;            // no budget, trace or profile asks calls for the handlers' bookkeeping
};

inline void ViewObject(FusedView* view, int n, const ZQObjectBase* object) {
    const bool slots = object != nullptr && object->m_slots != nullptr && object->m_slotCount > 0;
    view->slots[n] = slots ? object->m_slots : nullptr;
    view->count[n] = slots ? static_cast<uint32_t>(object->m_slotCount) : 0;
}

// The settings part of the view: what a built-in may change without moving
// any slot array (the tolerance, a budget, the collector, trace, profile).
inline void ViewSettings(FusedView* view, const VMExec* exec) {
    view->floor = exec->pStack + 32;
    view->epsilon = g_VTLMathEpsilon;
    view->toleranceKnown = view->epsilon >= 0;
    view->budget = g_VMBranchBudget >= 0;
    view->collector = g_fJSGarbageCollection;
    view->plainCalls = !view->budget && !g_fVMTrace && !g_bProfile;
}

inline void ViewFrame(FusedView* view, const VMExec* exec) {
    ViewObject(view, VM_FUSED_LOCALS, exec->pLocals);
    ViewObject(view, VM_FUSED_SELF, exec->pSelf);
    view->slots[VM_FUSED_ARGUMENTS] = Argument;
    view->count[VM_FUSED_ARGUMENTS] =
        Argument != nullptr && g_ArgumentCount > 0 ? static_cast<uint32_t>(g_ArgumentCount) : 0;
    ViewObject(view, VM_FUSED_GLOBAL, g_pGlobal);
    view->global = g_pGlobal;
    ViewSettings(view, exec);
    view->ready = true;
}

inline int FusedObjectOf(const VMDecoded& d, int n) {
    return d.objects[n];
}

// Slot n of a fused step, when its object's slot array reaches it.
// `kObject`: the object of the slot where the loop's arm was chosen by it
// (VMLoopStep), so that it is not read from the entry; -1: read there.
template <int kObject = -1>
inline RValue* FusedSlot(const FusedView& view, const VMDecoded& d, int n) {
    const int object = kObject >= 0 ? kObject : FusedObjectOf(d, n);
    return d.slot[n] < view.count[object] ? view.slots[object] + d.slot[n] : nullptr;
}

template <int kObject = -1>
inline const RValue* RealSlot(const FusedView& view, const VMDecoded& d, int n) {
    const RValue* cell = FusedSlot<kObject>(view, d, n);
    return cell != nullptr && (cell->kind & MASK_KIND_RVALUE) == VALUE_REAL ? cell : nullptr;
}

// A slot a real (or a string) is stored into as the single stores do: it
// holds nothing to release and no object. Such a store makes no reference
// the collector must learn of, so self's slots take it while it runs too.
inline RValue* StoreSlot(const FusedView& view, const VMDecoded& d, int n) {
    RValue* cell = FusedSlot(view, d, n);
    if (cell == nullptr || RValue_NeedsRelease(cell) || (cell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT)
        return nullptr;
    return cell;
}

// The second operand of a comparison or arithmetic step; `kConstant`: the
// loop's arm for a run whose second operand is the constant.
template <bool kConstant = false>
inline bool SecondReal(const FusedView& view, const VMDecoded& d, double* out) {
    if (kConstant || (d.op & VM_FUSED_SECOND_SLOT) == 0) {
        *out = d.constant;
        return true;
    }
    const RValue* b = RealSlot(view, d, 1);
    if (b == nullptr) return false;
    *out = b->val;
    return true;
}

// The addition or subtraction of an arithmetic step, as its entry's
// VM_FUSED_SUB bit chooses.
inline double FusedArith(const VMDecoded& d, double left, double right) {
    return VMArith::AddOrSub((d.op & VM_FUSED_SUB) != 0, left, right);
}

// The fused steps, each for the entry `d` at `index`: each gives the entry
// to go on with, or -1 when the values are not the reals the step expects
// (the entry's own handler then runs). The steps use no stack, but one that
// would not fit on the stack is left to the handlers, which end it with
// their error. A taken branch counts against the branch budget as in the
// handlers; the one that exhausts it is left to them. An entry (a table
// index, never negative) is given widened from 32 bits unsigned, so that
// the compiler knows the loop's test for -1 fails for it and leaves the
// test out of the paths that give one.
#define VM_FUSED_STEP __attribute__((always_inline)) inline int64_t

// `kFirst`: the object of the first operand where the loop's arm knows it.
template <bool kConstant = false, int kFirst = -1>
VM_FUSED_STEP FusedCompareBranch(const FusedView& view, const VMDecoded& d, int32_t index,
                                 const uint8_t* sp) {
    const RValue* a = RealSlot<kFirst>(view, d, 0);
    double right;
    if (a == nullptr || sp < view.floor || !view.toleranceKnown || !SecondReal<kConstant>(view, d, &right))
        return -1;
    const double difference = VMArith::Sub(a->val, right);
    // Branches rather than one sum of the three tests: a loop's comparison
    // mostly has one outcome, and the sum's tests cost more than the
    // branches mispredict.
    int outcome;
    if (difference > view.epsilon)
        outcome = 2;
    else if (difference < -view.epsilon)
        outcome = 0;
    else
        outcome = difference == difference ? 1 : 3;
    if (((d.op >> outcome) & 1) == 0) return static_cast<uint32_t>(index + 4);
    if (view.budget && g_VMBranchBudget-- == 0) {
        g_VMBranchBudget = 0;
        return -1;
    }
    return static_cast<uint32_t>(d.target);
}

// "s = s + t" of two strings, where s's record is held by s alone: the
// text grows in place (RefString::AppendInPlace) and s keeps its record,
// where the handlers would copy the whole text into a new one each time (a
// string built by appends would take time in the square of its length).
// The result is the handlers' text: both read each text to its first zero.
// Anything else, a shared record among it, is left to the handlers, and so
// is a text that would pass the allocation bound of built-ins (refused by
// AppendInPlace with one compare), which the handlers end with their error.
__attribute__((noinline)) int32_t FusedAppendStore(const FusedView& view, const VMDecoded& d, int32_t index,
                                                   const uint8_t* sp) {
    if ((d.op & (VM_FUSED_SUB | VM_FUSED_SECOND_SLOT)) != VM_FUSED_SECOND_SLOT || d.slot[0] != d.slot[2] ||
        FusedObjectOf(d, 0) != FusedObjectOf(d, 2) || sp < view.floor)
        return -1;
    RValue* s = FusedSlot(view, d, 0);
    const RValue* t = FusedSlot(view, d, 1);
    if (s == nullptr || t == nullptr || (s->kind & MASK_KIND_RVALUE) != VALUE_STRING ||
        (t->kind & MASK_KIND_RVALUE) != VALUE_STRING || s->pRefString == nullptr ||
        t->pRefString == nullptr || t->pRefString->m_thing == nullptr)
        return -1;
    const RefString* right = t->pRefString;
    return s->pRefString->AppendInPlace(right->m_thing, static_cast<size_t>(right->m_size)) ? index + 4 : -1;
}

template <bool kConstant = false>
VM_FUSED_STEP FusedArithStore(const FusedView& view, const VMDecoded& d, int32_t index, const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    double right;
    // An append takes a second variable (FusedAppendStore refuses others).
    if (a == nullptr) return kConstant ? -1 : FusedAppendStore(view, d, index, sp);
    if (sp < view.floor || !SecondReal<kConstant>(view, d, &right)) return -1;
    RValue* out = StoreSlot(view, d, 2);
    if (out == nullptr) return -1;
    const double left = a->val;
    *out = RValue_Real(FusedArith(d, left, right));
    return static_cast<uint32_t>(index + 4);
}

VM_FUSED_STEP FusedElementStore(FusedView& view, VMExec* exec, const VMDecoded& d, int32_t index,
                                const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    const RValue* i = RealSlot(view, d, 1);
    RValue* array = FusedSlot(view, d, 2);
    if (a == nullptr || i == nullptr || array == nullptr || sp < view.floor ||
        (view.collector &&
         (FusedObjectOf(d, 2) == VM_FUSED_SELF ? exec->pSelf : exec->pLocals) == exec->pSelf))
        return -1;
    const int32_t at = RealToInt32(i->val);
    if (at < 0) return -1;
    // The store may grow the array: the frame stands at the store.
    const VMDecoded& store = (&d)[3];
    exec->currentOffset = store.offset;
    exec->pc = store.next;
    exec->nextIndex = index + 4;
    // A store in place (or an append within the row's capacity) over an
    // element that holds nothing to release runs no other code: the view
    // stands. Anything else is SET_RValue's, which may grow, copy a shared
    // array or release what the element held.
    RValue* element = ARRAY_WritableElement(array, at);
    if (element != nullptr && !RValue_NeedsRelease(element)) {
        *element = *a;
        return static_cast<uint32_t>(index + 4);
    }
    RValue value = *a;
    SET_RValue(array, &value, at);
    view.ready = false;
    return static_cast<uint32_t>(index + 4);
}

VM_FUSED_STEP FusedElementArithStore(const FusedView& view, const VMDecoded& d, int32_t index,
                                     const uint8_t* sp) {
    const RValue* a = RealSlot(view, d, 0);
    const RValue* i = RealSlot(view, d, 1);
    const RValue* array = FusedSlot(view, d, 2);
    if (a == nullptr || i == nullptr || array == nullptr || sp < view.floor ||
        (array->kind & MASK_KIND_RVALUE) != VALUE_ARRAY)
        return -1;
    const RValue* element = ARRAY_FindElement(array, RealToInt32(i->val));
    if (element == nullptr || (element->kind & MASK_KIND_RVALUE) != VALUE_REAL) return -1;
    RValue* out = StoreSlot(view, d, 3);
    if (out == nullptr) return -1;
    const double left = a->val, right = element->val;
    *out = RValue_Real(FusedArith(d, left, right));
    return static_cast<uint32_t>(index + 6);
}

// The stack steps: each gives the new stack pointer, or null when the
// items or the frame are not what the step expects (the entry's own
// handler then runs, and reports what is wrong).

inline uint32_t KindAt(const uint8_t* p) {
    uint32_t kind;
    std::memcpy(&kind, p + 12, 4);
    return kind & MASK_KIND_RVALUE;
}

// True when the 16 bytes at p, whose marks are at m, hold a value a call
// may take: one the machine wrote, or plain bytes of a kind without
// references.
inline bool CallableValueAt(const uint8_t* m, const uint8_t* p) {
    // The four marks as one word (the first in its low byte).
    uint32_t marks;
    std::memcpy(&marks, m, 4);
    static_assert(MARK_NONE == 0 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the first mark is the low byte");
    return marks == MARK_VALUE || (marks == 0 && VM_PlainKind(KindAt(p)));
}

// True when the n values on top (at sp) may be taken by a call.
inline bool CallableValues(const VMExec* exec, const uint8_t* sp, int n) {
    const uint8_t* m = &VM_Mark(exec, sp);
    if (n == 1) return CallableValueAt(m, sp);
    for (int i = 0; i < n; ++i)
        if (!CallableValueAt(m + 4 * i, sp + 16 * i)) return false;
    return true;
}

// True when a built-in's call can take the argc arguments at sp as they
// lie, as CallNative would take them without a copy: on an 8-byte boundary,
// at least as many as its table entry names, each a value the machine wrote
// (or a plain value), and no profile region to open. The call then goes by
// CallBuiltinPlain; anything else the general way.
inline bool PlainBuiltinCall(const VMExec* exec, const uint8_t* sp, int argc, const RFunction* entry) {
    if (argc < entry->f_argnumb || g_bProfile || ((reinterpret_cast<uintptr_t>(sp) & 7) != 0 && argc > 0) ||
        exec->pFrameBase - sp < static_cast<int64_t>(argc) * 16 || (argc == 0 && sp - exec->pStack < 16))
        return false;
    return CallableValues(exec, sp, argc);
}

// Every call the machine makes of a native routine: a built-in's, from its
// handler (CallNative, calls.cpp) or the release loop's step
// (CallBuiltinPlain), and a function object's native method (CallNative).
// One copy, so that the forms cannot drift. The routine runs inside the
// built-in call gate (ZQBuiltinCall, core/values/arguments.h), which
// compiled code's calls open too: a built-in (`kBuiltin`; `entry` is its
// table entry, null otherwise) is the running function and lies on the
// compiled call stack, its arguments bound the getters, the texts they made
// go, and the argument globals and the collector's context are the
// caller's again once `place` has returned. The routine may run script
// code, which leaves the running frame (g_pCurrentExec) its own: that part
// is the machine's, set back here.
// The result starts as `start`; `place` then leaves it where the call's
// form wants it (or drops it for a pending throw) and gives the new top.
// The routine, self and other are read as the routine is called.
template <bool kBuiltin, typename Place>
__attribute__((always_inline)) inline uint8_t*
CallRoutine(VMExec* exec, RFunction* entry, const TRoutine& routine, const RValue& start,
            ZQObjectBase* const& self, ZQObjectBase* const& other, int argc, RValue* args, Place&& place) {
    ZQCallGate<kBuiltin> call(entry, args, argc);
    RValue result = start;
    routine(result, reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(other), argc, args);
    g_pCurrentExec = exec;
    return place(result);
}

// A call PlainBuiltinCall passed, without the general call's checks and
// copies: the routine reads the arguments where they lie and its result,
// started undefined as the general call starts it, replaces them.
__attribute__((always_inline)) inline uint8_t* CallBuiltinPlain(VMExec* exec, uint8_t* sp, int argc,
                                                                RFunction* entry) {
    return CallRoutine<true>(
        exec, entry, entry->f_routine, RValue_Undefined(), exec->pSelf, exec->pOther, argc,
        reinterpret_cast<RValue*>(sp), [&](RValue & result) __attribute__((always_inline)) {
            if (g_fDoExceptionUnwind) {
                FREE_RValue(&result);
                return sp;
            }
            // The arguments go as PlaceResult's drop lets them go, a value
            // at a time (each was one, or plain bytes, when the call began).
            for (int i = 0; i < argc; ++i) VM_ReleaseValue(exec, sp + 16 * i);
            uint8_t* slot = argc > 0 ? sp + 16 * (argc - 1) : sp - 16;
            VM_WriteValue(exec, slot, result);
            return slot;
        });
}

// The entry of built-in `id` of a call.i, or null for an id the table does
// not hold (left to the handler, which reports it).
inline RFunction* BuiltinEntry(uint32_t id) {
    return id < static_cast<uint32_t>(the_numb) && the_functions != nullptr &&
                   the_functions[id].f_routine != nullptr
               ? &the_functions[id]
               : nullptr;
}

// True when the view taken before a built-in's call still stands after it
// (`moved`: Object_SlotsMoved() before the call); its settings are
// read again here. The built-in runs in C++ below this frame's loop, and
// script code it runs (script_execute, a method or callback, an event) runs
// on frames of its own: neither can switch this frame's locals, self or
// arguments (the call restores the argument globals) or move its stack,
// and this frame's locals are freed only at its own return. What they can
// do to the view is add or drop variables, which moves or frees a slot
// array (and raises the count); replace the globals object; or change a
// setting (the tolerance, the collector, a budget, trace, profile). A throw,
// an error or a stop shows in the frame, which the caller looks at first.
__attribute__((always_inline)) inline bool ViewStandsAfterBuiltin(FusedView* view, const VMExec* exec,
                                                                  uint32_t moved) {
    if (!view->ready || Object_SlotsMoved() != moved || g_pGlobal != view->global) return false;
    ViewSettings(view, exec);
    return true;
}

// The variable of a single push or store in the object `kScope` names
// (VM_FUSED_LOCALS, _SELF, _ARGUMENTS or _GLOBAL), read from the frame
// itself: the view is not brought up to date for one slot (reading it again
// after a handler costs more than the step saves when the object keeps its
// variables by name and the step falls to the handler).
template <int kScope>
__attribute__((always_inline)) inline RValue* SingleSlot(const VMExec* exec, uint32_t slot) {
    if constexpr (kScope == VM_FUSED_ARGUMENTS) {
        return Argument != nullptr && static_cast<int64_t>(slot) < g_ArgumentCount ? &Argument[slot]
                                                                                   : nullptr;
    } else {
        const ZQObjectBase* object = kScope == VM_FUSED_LOCALS ? exec->pLocals
                                     : kScope == VM_FUSED_SELF ? exec->pSelf
                                                               : g_pGlobal;
        return object != nullptr && object->m_slots != nullptr &&
                       slot < static_cast<uint32_t>(object->m_slotCount)
                   ? &object->m_slots[slot]
                   : nullptr;
    }
}

// push.v s0 of a set variable. A value whose copy is its bits (a number,
// or an object while the collector is off) is copied as such.
template <int kScope>
__attribute__((always_inline)) inline uint8_t* FusedPush(VMExec* exec, const VMDecoded& d, uint8_t* sp) {
    const RValue* cell = SingleSlot<kScope>(exec, d.slot[0]);
    if (cell == nullptr || sp - exec->pStack < 16) return nullptr;
    const uint32_t kind = cell->kind & MASK_KIND_RVALUE;
    if (kind == VALUE_UNSET) return nullptr;
    if (VM_PlainKind(kind) || (kind == VALUE_OBJECT && !g_fJSGarbageCollection)) {
        // Its bits are its copy, and it is no array whose owner the write
        // would clear: moved field by field straight from the variable to
        // the stack, with no copy between.
        uint8_t* top = sp - 16;
        std::memcpy(top, &cell->v64, 8);
        std::memcpy(top + 8, &cell->flags, 4);
        std::memcpy(top + 12, &cell->kind, 4);
        static constexpr uint8_t kValueMarks[4] = {MARK_VALUE, MARK_NONE, MARK_NONE, MARK_NONE};
        std::memcpy(&VM_Mark(exec, top), kValueMarks, 4);
        return top;
    }
    RValue v;
    COPY_RValue(&v, cell);
    VM_WriteValue(exec, sp - 16, v);
    return sp - 16;
}

// pop.v.v s0 of a value the machine wrote, without references or a string,
// into a slot holding nothing to release: moved in as the single stores
// move it (which leave an unset value to the general store for self).
template <int kScope>
__attribute__((always_inline)) inline uint8_t* FusedPop(VMExec* exec, const VMDecoded& d, uint8_t* sp) {
    RValue* cell = SingleSlot<kScope>(exec, d.slot[0]);
    if (cell == nullptr || RValue_NeedsRelease(cell) || (cell->kind & MASK_KIND_RVALUE) == VALUE_OBJECT ||
        VM_Depth(exec, sp) < 16)
        return nullptr;
    uint8_t& mark = VM_Mark(exec, sp);
    const uint32_t kind = KindAt(sp);
    if (mark != MARK_VALUE || (!VM_PlainKind(kind) && kind != VALUE_STRING) ||
        (kind == VALUE_UNSET && kScope == VM_FUSED_SELF))
        return nullptr;
    VM_LoadValue(sp, cell);
    mark = MARK_NONE;
    return sp + 16;
}

// push.v s0; push.d k | push.v s1; add | sub with reals: the result, which
// the loop pushes (WriteReal) or, before a return, may hand straight
// to the caller. False when the values do not fit.
template <bool kConstant = false, int kFirst = -1>
__attribute__((always_inline)) inline bool FusedArithResult(const FusedView& view, const VMDecoded& d,
                                                            const uint8_t* sp, double* out) {
    const RValue* a = RealSlot<kFirst>(view, d, 0);
    double right;
    if (a == nullptr || sp < view.floor || !SecondReal<kConstant>(view, d, &right)) return false;
    const double left = a->val;
    *out = FusedArith(d, left, right);
    return true;
}

// add.v.v | sub.v.v of two real values: their result, the two consumed
// (the step pushes the result in their place, or hands it to the caller
// before a return). False, with nothing changed, when they do not fit.
__attribute__((always_inline)) inline bool FusedStackArithResult(VMExec* exec, const VMDecoded& d,
                                                                 uint8_t* sp, double* out) {
    if (VM_Depth(exec, sp) < 32 || KindAt(sp) != VALUE_REAL || KindAt(sp + 16) != VALUE_REAL) return false;
    const double right = VM_ReadF64(sp), left = VM_ReadF64(sp + 16);
    // VM_ConsumeValueCells of both, the second's mark found four on from
    // the first's (one mark per 4-byte cell) rather than computed again.
    uint8_t* marks = &VM_Mark(exec, sp);
    if (marks[0] == MARK_VALUE)
        marks[0] = MARK_NONE;
    else
        VM_Drop(exec, sp, 16);
    if (marks[4] == MARK_VALUE)
        marks[4] = MARK_NONE;
    else
        VM_Drop(exec, sp + 16, 16);
    *out = FusedArith(d, left, right);
    return true;
}

// A real result written at `top`, the new top the caller made room for, as
// the handlers write it.
__attribute__((always_inline)) inline uint8_t* WriteReal(VMExec* exec, uint8_t* top, double value) {
    VM_WriteValue(exec, top, RValue_Real(value));
    return top;
}

// The buffer of code a fused call enters, with its start, as the call
// handler checks them (converting the code on its first call); null for
// code the handler must refuse with its error.
__attribute__((always_inline)) inline VMBuffer* EnterableCode(CCode* callee, int32_t* start) {
    if (callee == nullptr || callee->m_pVM == nullptr) return nullptr;
    VMBuffer* buffer = callee->m_pVM;
    // The commonest, converted code run from its beginning, needs no check.
    if (buffer->m_pConvertedBuffer != nullptr && callee->m_offsetInParent == 0) {
        *start = 0;
        return buffer;
    }
    *start = VM_StartOffset(callee);
    if (*start < 0) return nullptr;
    return buffer;
}

// True when the frame can take a call the loop enters itself: the items on
// top lie on an 8-byte boundary with room below for the record and the
// callee's first items, and no budget, trace or profile asks for the
// handlers' bookkeeping.
inline bool PlainCallFrame(const FusedView& view, const VMExec* exec, const uint8_t* sp) {
    return view.plainCalls && (reinterpret_cast<uintptr_t>(sp) & 7) == 0 &&
           sp - exec->pStack >= 1024 + VM_CALL_FRAME_BYTES + 16;
}

// The view of a frame just switched into a call by a step: its arguments
// and its locals are new, and self when `selfChanged`; the settings are as
// they were.
__attribute__((always_inline)) inline void ViewCall(FusedView* view, const VMExec* exec, uint8_t* args,
                                                    int argc, bool selfChanged) {
    ViewObject(view, VM_FUSED_LOCALS, exec->pLocals);
    if (selfChanged) ViewObject(view, VM_FUSED_SELF, exec->pSelf);
    view->slots[VM_FUSED_ARGUMENTS] = reinterpret_cast<RValue*>(args);
    view->count[VM_FUSED_ARGUMENTS] = static_cast<uint32_t>(argc);
}

// A call a call step checked, which the loop then enters (EnterPending):
// every call step ends in the one entry, so that the loop holds one copy of
// it rather than one per step.
struct PendingCall {
    CCode* callee;
    VMBuffer* buffer;
    int32_t start;
    uint8_t* args;
    int32_t argc;
    int32_t pc; // where the caller goes on, and its entry
    int32_t nextIndex;
    int32_t flags;        // of a function's code
    ZQObjectBase* self;   // a function's; null for a script's call (the caller's self)
    ZQObjectBase* locals; // made for a function's call, or null
};

// call.i of a script whose code is converted, with its arguments on top as
// values: checked here as the call handler would check it. Anything else is
// the handler's (false). With `argumentWritten` the one argument is the value
// an arithmetic step just pushed (VM_FUSED_THEN_CALL marks only a call of
// one argument): it is a value, and it lies above the frame base (the top
// never rises above it), so neither is checked again.
inline bool FusedCallScript(const FusedView& view, VMExec* exec, const VMDecoded& d, int32_t at, uint8_t* sp,
                            PendingCall* call, bool argumentWritten = false) {
    const uint32_t index = d.slot[0];
    const int argc = static_cast<int>(d.slot[1]);
    if (index >= static_cast<uint32_t>(Script_Main_number) || !PlainCallFrame(view, exec, sp) ||
        (!argumentWritten && VM_Depth(exec, sp) < static_cast<int64_t>(argc) * 16))
        return false;
    const CScript* script = Script_Main_items[index];
    CCode* callee = script != nullptr ? script->GetCode() : nullptr;
    VMBuffer* buffer = EnterableCode(callee, &call->start);
    if (buffer == nullptr) return false;
    if (!argumentWritten && !CallableValues(exec, sp, argc)) return false;
    exec->currentOffset = d.offset;
    call->callee = callee;
    call->buffer = buffer;
    call->args = sp;
    call->argc = argc;
    call->pc = d.next;
    call->nextIndex = at + 1;
    call->self = nullptr;
    call->locals = nullptr;
    return true;
}

// A call of a function value the loop enters itself: a script function
// that is not bound, with a this object (or a bound self) and at least as
// many arguments as it fills to, none of them needing an arguments object.
// What is fixed about the function is checked on its first such call and
// noted on it (m_enterableCode); later calls check only the rest.
// PrepareFunctionCall fills the pending call's function, self, code and
// locals, or gives false, with nothing made, when the call is not one the
// loop enters.
// The call steps' helpers (this, EnterPending, EnterableCode, ViewCall,
// VM_GiveLocals) are forced inline: each is on the path of every call the
// loop enters.
__attribute__((always_inline)) inline bool
PrepareFunctionCall(const RValue& function, const RValue& thisValue, int argc, PendingCall* e) {
    if (function.Kind() != VALUE_OBJECT || function.pObj == nullptr ||
        function.pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return false;
    auto* target = static_cast<CScriptRef*>(function.pObj);
    // A fill length below 0 (none known) is above every count as unsigned.
    if (static_cast<uint32_t>(target->m_fillLength) > static_cast<uint32_t>(argc)) return false;
    e->callee = target->m_enterableCode;
    e->start = 0;
    ZQObjectBase* boundSelf = nullptr;
    if (e->callee == nullptr) {
        if (target->m_boundTarget.Kind() != VALUE_UNSET || target->m_callScript == nullptr) return false;
        if (target->m_boundThis.Kind() == VALUE_OBJECT) boundSelf = target->m_boundThis.pObj;
        e->callee = target->m_pCode != nullptr ? target->m_pCode : target->m_callScript->GetCode();
        if (EnterableCode(e->callee, &e->start) == nullptr ||
            (e->callee->m_argumentFlags & CODE_FLAG_ARGUMENTS_OBJECT) != 0)
            return false;
        // Only a code entry of the function's own is fixed (a script's may be
        // replaced), and only a start at the beginning needs no look-up.
        if (target->m_pCode != nullptr && e->start == 0 && boundSelf == nullptr)
            target->m_enterableCode = e->callee;
    }
    if (boundSelf != nullptr)
        e->self = boundSelf;
    else if ((thisValue.Kind() == VALUE_OBJECT || thisValue.Kind() == VALUE_PTR) && thisValue.pObj != nullptr)
        e->self = thisValue.pObj;
    else
        return false;
    e->buffer = e->callee->m_pVM;
    e->flags = e->callee->m_argumentFlags;
    e->locals = nullptr;
    if ((e->flags & CODE_FLAG_NO_LOCALS) == 0 && !e->buffer->m_touchesNoLocals) {
        e->locals = VM_NewScopedLocals(
            e->callee, target->m_scope.Kind() == VALUE_OBJECT ? target->m_scope.pObj : nullptr);
        if (e->locals == nullptr) return false;
    }
    return true;
}

// Enters the checked call: the frame switches to the callee, whose view
// (its arguments and locals, and self for a function's) is taken here.
__attribute__((always_inline)) inline uint8_t* EnterPending(FusedView& view, VMExec* exec,
                                                            const PendingCall& e, const VMDecoded* table) {
    uint8_t* frame = VM_EnterCall(exec, e.args, e.args + static_cast<int64_t>(e.argc) * 16, e.argc, e.callee,
                                  e.start, e.pc, e.nextIndex, table);
    bool selfChanged = false;
    if (e.self == nullptr) {
        // VM_MakeLocals's test, of a buffer known to be pre-decoded
        // (EnterableCode): its own flag alone tells whether the code
        // reaches its locals.
        const int32_t flags = e.callee->m_argumentFlags;
        if ((flags & CODE_FLAG_NO_LOCALS) != 0 ||
            ((flags & CODE_FLAG_ARGUMENTS_OBJECT) == 0 && e.buffer->m_touchesNoLocals)) {
            exec->pLocals = nullptr;
            exec->localsGiven = 0;
            exec->ownsLocals = false;
        } else {
            VM_MakeLocals(exec, e.callee, e.buffer);
        }
    } else {
        if (e.locals != nullptr) {
            VM_GiveLocals(exec, e.locals, nullptr);
            // The return frees the locals unless they outlive the call (or a
            // function made in it captured them).
            if ((e.flags & CODE_FLAG_LOCALS_OUTLIVE) == 0) {
                exec->ownsLocals = true;
                exec->localsGiven = 0;
            }
        } else {
            exec->pLocals = nullptr;
            exec->localsGiven = 0;
            exec->ownsLocals = false;
        }
        selfChanged = e.self != exec->pSelf;
        exec->pSelf = e.self;
    }
    ViewCall(&view, exec, e.args, e.argc, selfChanged);
    return frame;
}

// call.v with the function and this on top, as values.
inline bool FusedCallValue(const FusedView& view, VMExec* exec, const VMDecoded& d, int32_t at, uint8_t* sp,
                           PendingCall* e) {
    const int argc = static_cast<int>(d.slot[1]);
    if (!PlainCallFrame(view, exec, sp) || VM_Depth(exec, sp) < 32 + static_cast<int64_t>(argc) * 16)
        return false;
    if (!CallableValues(exec, sp, argc + 2)) return false;
    RValue function, thisValue;
    VM_LoadValue(sp, &function);
    VM_LoadValue(sp + 16, &thisValue);
    if (!PrepareFunctionCall(function, thisValue, argc, e)) return false;
    exec->currentOffset = d.offset;
    // The function and this are taken: an object holds no count to give
    // back, so only its mark goes (both passed CallableValues, so a mark
    // is all a value of theirs bears).
    VM_Mark(exec, sp) = MARK_NONE;
    if (thisValue.Kind() == VALUE_OBJECT)
        VM_Mark(exec, sp + 16) = MARK_NONE;
    else
        VM_ReleaseValue(exec, sp + 16);
    e->args = sp + 32;
    e->argc = argc;
    e->pc = d.next;
    e->nextIndex = at + 1;
    return true;
}

// push.v this; push.v function; call.v with the arguments on top: the
// function and this are read where they are kept, never pushed. With
// `argumentWritten` the one argument is the value a single push just wrote
// (VM_STEP_PUSH_THEN_CALL marks only a call of one argument): a value, below
// the frame base, so neither is checked again.
inline bool FusedCallPushed(const FusedView& view, VMExec* exec, const VMDecoded& d, int32_t at, uint8_t* sp,
                            PendingCall* e, bool argumentWritten = false) {
    const VMDecoded& call = (&d)[2];
    const int argc = static_cast<int>(call.slot[1]);
    const RValue* thisValue = FusedSlot(view, d, 0);
    const RValue* function = FusedSlot(view, d, 1);
    if (thisValue == nullptr || function == nullptr || !PlainCallFrame(view, exec, sp) ||
        (!argumentWritten &&
         (VM_Depth(exec, sp) < static_cast<int64_t>(argc) * 16 || !CallableValues(exec, sp, argc))))
        return false;
    if (!PrepareFunctionCall(*function, *thisValue, argc, e)) return false;
    exec->currentOffset = call.offset;
    e->args = sp;
    e->argc = argc;
    e->pc = call.next;
    e->nextIndex = at + 3;
    return true;
}

// The return of a script call the loop's own steps make: the callee's
// record (its try blocks closed, its caller's code converted) gives back the
// caller, which finds `value` (16 bytes, a value the machine wrote when
// `marked`) on top; `table` receives the caller's handler table. Null when
// the record is not such a call's; nothing is changed then.
inline uint8_t* ReturnFromCall(FusedView& view, VMExec* exec, const uint8_t (&value)[16], bool marked,
                               const VMDecoded*& table) {
    // The frame's own record (no script call open) has no code.
    const auto& record = *std::launder(reinterpret_cast<const VMCallRecord*>(exec->pFrameBase));
    if (record.tryHead != nullptr || record.caller.pEntry == nullptr) return nullptr;
    --exec->callDepth;
    if (exec->ownsLocals && exec->localsGiven == 0 && !g_fJSGarbageCollection) VM_FreeLocals(exec->pLocals);
    // The view of self stands when the caller's self is the callee's (a
    // script's call): the callee's steps kept it up to date.
    const bool selfChanged = record.caller.pSelf != exec->pSelf;
    table = record.callerHandlers;
    uint8_t* slot = VM_RestoreCaller(exec, record) - 16;
    std::memcpy(slot, value, 16);
    static constexpr uint8_t kMarks[2][4] = {{MARK_NONE, MARK_NONE, MARK_NONE, MARK_NONE},
                                             {MARK_VALUE, MARK_NONE, MARK_NONE, MARK_NONE}};
    std::memcpy(&VM_Mark(exec, slot), kMarks[marked], 4);
    ViewObject(&view, VM_FUSED_LOCALS, exec->pLocals);
    if (selfChanged) ViewObject(&view, VM_FUSED_SELF, exec->pSelf);
    // The count is never negative, and 0 while there are no arguments
    // (machine.h).
    view.slots[VM_FUSED_ARGUMENTS] = exec->pArgs;
    view.count[VM_FUSED_ARGUMENTS] = static_cast<uint32_t>(exec->argumentCount);
    return slot;
}

// ret.v of a call whose value is the only item left above its frame base,
// with no try block open and no profile region to close: the caller is
// restored here as the return handler would restore it (ReturnFromCall).
inline uint8_t* FusedReturnValue(FusedView& view, VMExec* exec, uint8_t* sp, const VMDecoded*& table) {
    if (sp + 16 != exec->pFrameBase || g_bProfile || !CallableValues(exec, sp, 1)) return nullptr;
    // The value's cells bear no mark but (perhaps) its first.
    uint8_t value[16];
    uint8_t& mark = VM_Mark(exec, sp);
    const bool marked = mark == MARK_VALUE;
    std::memcpy(value, sp, 16);
    uint8_t* slot = ReturnFromCall(view, exec, value, marked, table);
    // Its cell is the record's now (or still the value's).
    if (slot != nullptr) mark = MARK_NONE;
    return slot;
}

// The return that follows an arithmetic step whose real result, once
// pushed at `top`, would be the only item above the frame base: the value
// goes to the caller without being written on the callee's stack and read
// back (FusedReturnValue's work for a value just written). Null, with
// nothing changed, when the return is not one the loop makes itself.
__attribute__((always_inline)) inline uint8_t* ReturnReal(FusedView& view, VMExec* exec, const uint8_t* top,
                                                          double result, const VMDecoded*& table) {
    // No call depth is asked: the frame's own record, all there is at depth
    // 0, has no code, which ReturnFromCall refuses.
    if (top + 16 != exec->pFrameBase || g_bProfile) return nullptr;
    const RValue real = RValue_Real(result);
    uint8_t value[16];
    std::memcpy(value, &real.v64, 8);
    std::memcpy(value + 8, &real.flags, 4);
    std::memcpy(value + 12, &real.kind, 4);
    return ReturnFromCall(view, exec, value, true, table);
}

// push.v s0; ret.v of a call with nothing left above its frame base, the
// variable a value whose copy is its bits: returned without the stack.
template <int kObject = -1>
inline uint8_t* FusedPushReturn(FusedView& view, VMExec* exec, const VMDecoded& d, uint8_t* sp,
                                const VMDecoded*& table) {
    const RValue* cell = FusedSlot<kObject>(view, d, 0);
    if (cell == nullptr || sp != exec->pFrameBase || g_bProfile) return nullptr;
    const uint32_t kind = cell->kind & MASK_KIND_RVALUE;
    // A real, the commonest, first: one test.
    if (kind != VALUE_REAL &&
        (kind == VALUE_UNSET || !(VM_PlainKind(kind) || (kind == VALUE_OBJECT && !g_fJSGarbageCollection))))
        return nullptr;
    // Taken before the return frees the callee's locals and arguments.
    uint8_t value[16];
    std::memcpy(value, cell, 16);
    return ReturnFromCall(view, exec, value, true, table);
}

#undef VM_FUSED_STEP

} // namespace
