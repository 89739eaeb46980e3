// Function objects: making script functions, bound functions and arguments
// objects, constructing, and Function.prototype's toString, apply, call and
// bind.
//
// What must stay true: a bound function keeps its target in a field of its
// own (never a script-visible variable), so a call of it always reaches the
// target with the bound self and the bound arguments first; apply sizes its
// argument block from ToUint32 of the length and refuses a length that is
// not a count it can hand on before it allocates anything.
#include "vm/objects/function_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/base/memory_manager.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/compiled_support.h"
#include "core/values/js_convert.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "vm/calls.h"
#include "vm/exceptions.h"
#include "vm/machine.h"
#include "vm/objects/conversions.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

// Property attributes: none, and writable + configurable.
constexpr uint32_t kAttrNone = 0;
// Lacks the enumerable flag that kAttrElement adds. It is used for the arguments object's length
// and callee and for a prototype's constructor.
constexpr uint32_t kAttrHidden = RVALUE_FLAG_WRITABLE | RVALUE_FLAG_CONFIGURABLE;
// Each element copied into an arguments object or a bound argument list gets all three flags.
constexpr uint32_t kAttrElement = RVALUE_FLAG_ENUMERABLE | RVALUE_FLAG_WRITABLE | RVALUE_FLAG_CONFIGURABLE;

// This is a plain pointer reinterpretation with no check, so a caller must test m_kind before
// downcasting, as CallableSelf does.
ZQObjectBase* AsObject(CInstance* instance) {
    return reinterpret_cast<ZQObjectBase*>(instance);
}

// A null self or any kind other than OBJECT_KIND_SCRIPTREF yields null. apply, call and bind turn
// that into a TypeError, and F_JSObjectConstructor then skips both the prototype link and the
// call.
CScriptRef* CallableSelf(CInstance* self) {
    ZQObjectBase* object = AsObject(self);
    return object != nullptr && object->m_kind == OBJECT_KIND_SCRIPTREF ? static_cast<CScriptRef*>(object)
                                                                        : nullptr;
}

// The old slot value is freed before it is overwritten, so a replaced reference is not leaked. A
// slot that GetSlotValue does not return is silently left alone.
void SetObjectSlot(ZQObjectBase* holder, int slot, ZQObjectBase* object, uint32_t flags) {
    RValue* v = holder->GetSlotValue(slot);
    if (v == nullptr) return;
    FREE_RValue(v);
    v->pObj = object;
    v->flags = flags;
    v->kind = VALUE_OBJECT;
    if (object != nullptr) DeterminePotentialRoot(holder, object);
}

// The self a call by apply, call or bind runs with: an object as it is, a
// primitive as its wrapper, anything else (or a primitive that has none)
// the global scope's object.
ZQObjectBase* ThisFor(int argc, RValue* args) {
    // A call with no arguments at all, such as f.call(), runs with the global scope's object.
    if (argc < 1 || args == nullptr) return g_pScopeHead;
    const RValue& thisArg = args[0];
    switch (thisArg.Kind()) {
        // An object value whose pointer is null falls back to the global object as well.
        case VALUE_OBJECT: return thisArg.pObj != nullptr ? thisArg.pObj : g_pScopeHead;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_STRING: {
            RValue wrapped = RValue_Undefined();
            ZQObjectBase* object = nullptr;
            // Any status other than done, or a non-object result, leaves object null, and the
            // global object is used instead.
            if (F_JS_ToObject(wrapped, thisArg) == JS_CONVERT_DONE && wrapped.Kind() == VALUE_OBJECT)
                object = wrapped.pObj;
            FREE_RValue(&wrapped);
            return object != nullptr ? object : g_pScopeHead;
        }
        // Undefined, null, unset and any other kind all reach the global object.
        default: return g_pScopeHead;
    }
}

// A new element store of `count` undefined elements (variables on demand).
ZQObjectBase* NewElementStore(int32_t count) {
    // The store is allocated with no slots. m_slotCount records the element count, which
    // JS_BoundArguments reads back. A failed allocation is returned as null, and callers then skip
    // filling the elements.
    ZQObjectBase* store = ZQObjectBase::Alloc(0, VALUE_UNDEFINED, false);
    if (store != nullptr) store->m_slotCount = count;
    return store;
}

// The real in the object's own `length`, or NaN when it has none.
double OwnLength(ZQObjectBase* object) {
    RValue length;
    // Only an own property is read, never one from the prototype chain. An unset result means the
    // object has no length.
    JS_DefaultGetOwnProperty(object, &length, "length");
    RValue number = RValue_Undefined();
    // A failed conversion or a non-real result also gives NaN, which callers catch with !(x > 0)
    // or std::isnan.
    if (length.Kind() == VALUE_UNSET || F_JS_ToNumber(number, length) != JS_CONVERT_DONE ||
        number.Kind() != VALUE_REAL)
        return std::nan("");
    return number.val;
}

} // namespace

// ---------------------------------------------------------------------------
// Helpers of the calls.

int32_t JS_FunctionFillLength(CScriptRef* function) {
    // F_JSScriptRef caches this value. A negative value means none is cached, so it is derived
    // from the own length.
    if (function->m_fillLength >= 0) return function->m_fillLength;
    const double length = OwnLength(function);
    // The negated test catches NaN as well as zero and negative lengths.
    if (!(length > 0)) return 0;
    // The cast truncates, so a length of 2.7 gives 2. Anything at or above JS_FILL_MAX_ARGUMENTS
    // gives the cap.
    return length >= JS_FILL_MAX_ARGUMENTS ? JS_FILL_MAX_ARGUMENTS : static_cast<int32_t>(length);
}

// The count is zeroed first, so every early return reports no bound arguments.
ZQObjectBase* JS_BoundArguments(CScriptRef* function, int32_t* count) {
    *count = 0;
    RValue bound;
    // This reads the own list that bind stores, then its hidden element store. A function that
    // bind did not make, or whose list failed to allocate, reports 0.
    JS_DefaultGetOwnProperty(function, &bound, "[[BoundArgs]]");
    if (bound.Kind() != VALUE_OBJECT || bound.pObj == nullptr) return nullptr;
    ZQObjectBase* store = JS_HiddenObject(bound.pObj, OBJECT_HIDDEN_ELEMENTS);
    if (store == nullptr) return nullptr;
    *count = store->m_slotCount > 0 ? store->m_slotCount : 0;
    return store;
}

// Null unless m_boundTarget holds a non-null script-ref object. F_JSObjectConstructor uses this to
// decide whether a bound function gets called.
CScriptRef* JS_BoundTarget(CScriptRef* function) {
    const RValue& target = function->m_boundTarget;
    if (target.Kind() != VALUE_OBJECT || target.pObj == nullptr ||
        target.pObj->m_kind != OBJECT_KIND_SCRIPTREF)
        return nullptr;
    return static_cast<CScriptRef*>(target.pObj);
}

ZQObjectBase* JS_NewLocals(CCode* code, ZQObjectBase* scope) {
    // The slot count is the code's local count but never below g_nLocalVariables. With 3 locals
    // and g_nLocalVariables at 8, it allocates 8.
    int32_t count = code != nullptr && code->m_localCount > 0 ? code->m_localCount : 0;
    if (count < g_nLocalVariables) count = g_nLocalVariables;
    ZQObjectBase* locals = ZQObjectBase::Alloc(static_cast<uint32_t>(count), VALUE_UNSET, count > 0);
    if (locals == nullptr) return nullptr;
    locals->m_className = "Locals";
    // Locals have no prototype. m_pOuterObject links them to the enclosing scope.
    locals->m_pPrototype = nullptr;
    locals->m_pOuterObject = scope;
    if (scope != nullptr) DeterminePotentialRoot(locals, scope);
    return locals;
}

void CreateArgumentsObject(RValue* out, CScriptRef* callee, int argc, RValue* args, bool strict) {
    // out is reset to undefined first, so a failed allocation leaves the caller with undefined
    // rather than a stale value.
    FREE_RValue(out);
    *out = RValue_Undefined();
    ZQObjectBase* arguments = JS_NewPlainObject();
    if (arguments == nullptr) return;
    arguments->m_className = "Arguments";
    // A negative argc or null args counts as no arguments, so the copy loop never reads args.
    if (argc < 0 || args == nullptr) argc = 0;
    out->pObj = arguments;
    out->flags = 0;
    out->kind = VALUE_OBJECT;
    ContextStackScope context(arguments);
    // length is the real argument count, not the padded store size n.
    arguments->Add("length", static_cast<double>(argc), kAttrHidden);
    // n is the store size. It is raised to the callee's declared length, capped at
    // JS_FILL_MAX_ARGUMENTS. For a callee of length 3 called with 1 argument, n is 3: length stays
    // 1 and elements 1 and 2 stay undefined.
    int32_t n = argc;
    if (callee != nullptr) {
        RValue length;
        JS_GetProperty(callee, &length, "length");
        RValue number = RValue_Undefined();
        if (length.Kind() != VALUE_UNSET && F_JS_ToNumber(number, length) == JS_CONVERT_DONE &&
            number.Kind() == VALUE_REAL && number.val > n)
            n = number.val >= JS_FILL_MAX_ARGUMENTS ? JS_FILL_MAX_ARGUMENTS
                                                    : static_cast<int32_t>(number.val);
        // When argc exceeds the cap and the declared length exceeds argc, the cap would shrink n
        // below argc. This restores it, so every argument keeps a slot.
        if (n < argc) n = argc;
    }
    ZQObjectBase* store = NewElementStore(n);
    // If the store cannot be made, the object keeps its length but has no elements.
    if (store == nullptr) return;
    JS_SetHiddenObject(arguments, OBJECT_HIDDEN_ELEMENTS, store);
    // Only the given arguments are copied. The padding slots beyond argc keep their undefined
    // values.
    for (int i = 0; i < argc; ++i) {
        RValue* element = store->InternalGetZQVar(i);
        if (element == nullptr) continue;
        FREE_RValue(element);
        COPY_RValue(element, &args[i]);
        element->flags = kAttrElement;
        if (element->Kind() == VALUE_OBJECT && element->pObj != nullptr)
            DeterminePotentialRoot(store, element->pObj);
    }
    // Strict callers get no callee property. Otherwise callee is defined as a non-enumerable own
    // property pointing at the function.
    if (!strict && callee != nullptr) {
        RValue descriptor = RValue_Undefined();
        descriptor.pObj = callee;
        descriptor.flags = kAttrHidden;
        descriptor.kind = VALUE_OBJECT;
        JS_DefineOwnProperty(arguments, "callee", &descriptor, false);
    }
}

// ---------------------------------------------------------------------------
// Function.prototype.

BUILTIN(JS_Function_prototype_toString) {
    ZQObjectBase* object = AsObject(self);
    // Only objects of class "Function" get the fixed text, and no source text is reproduced. A
    // null self or any other class throws a TypeError.
    if (object != nullptr && object->m_className != nullptr &&
        std::strcmp(object->m_className, "Function") == 0) {
        FREE_RValue(&result);
        ZQCreateString(&result, "function () { }");
        return;
    }
    JSThrowTypeError("NoMessage");
}

BUILTIN(JS_Function_prototype_apply) {
    CScriptRef* function = CallableSelf(self);
    if (function == nullptr) {
        JSThrowTypeError("Using Function.prototype.apply on a non-callable object");
        return;
    }
    // The self is worked out before the argument list is read, so a wrapper for a primitive this
    // exists even when the call gets no arguments.
    ZQObjectBase* thisObject = ThisFor(argc, args);
    // A missing, undefined, null or unset argument list means a call with no arguments.
    if (argc < 2 || args == nullptr || args[1].Kind() == VALUE_UNDEFINED || args[1].Kind() == VALUE_NULL ||
        args[1].Kind() == VALUE_UNSET) {
        Call_ScriptRef(thisObject, &result, function, 0, nullptr);
        return;
    }
    // Any other non-object, such as a number or a string, is refused with a TypeError.
    if (args[1].Kind() != VALUE_OBJECT || args[1].pObj == nullptr) {
        JSThrowTypeError("Second argument to Function.prototype.apply is not an object");
        return;
    }
    ZQObjectBase* list = args[1].pObj;
    RValue lengthValue = RValue_Undefined();
    // Reading length can run script code. On an exception this returns with it still pending.
    if (F_JS_Object_Get(list, &lengthValue, "length") == JS_CONVERT_EXCEPTION) {
        FREE_RValue(&lengthValue);
        return;
    }
    // An array-like without a length hands on nothing; a length that is no
    // count (NaN, negative, beyond the cap) is refused before any block is
    // made.
    uint32_t count = 0;
    if (lengthValue.Kind() != VALUE_UNSET && lengthValue.Kind() != VALUE_UNDEFINED) {
        RValue number = RValue_Undefined();
        const int status = F_JS_ToNumber(number, lengthValue);
        FREE_RValue(&lengthValue);
        // It also stops when the conversion left an unwind in progress without reporting one.
        if (status == JS_CONVERT_EXCEPTION || g_fDoExceptionUnwind) return;
        const double length = number.Kind() == VALUE_REAL ? number.val : std::nan("");
        // NaN fails the !(length >= 0) test. So -1, NaN and anything above JS_APPLY_MAX_ARGUMENTS
        // all throw before the block exists.
        if (!(length >= 0) || length > JS_APPLY_MAX_ARGUMENTS) {
            JSThrowRangeError("Function.prototype.apply: argument list length out of range");
            return;
        }
        RValue as32 = RValue_Undefined();
        // The number is already in range, so ToUint32 only drops the fraction: a length of 2.9
        // hands on 2 arguments.
        F_JS_ToUint32(as32, number);
        count = as32.Kind() == VALUE_REAL ? static_cast<uint32_t>(as32.val) : 0;
        FREE_RValue(&as32);
    }
    // This covers the branch where length was unset or undefined and so skipped the free above.
    FREE_RValue(&lengthValue);
    RValue* block = nullptr;
    if (count > 0) {
        block = static_cast<RValue*>(ZQ_Alloc(sizeof(RValue) * count));
        if (block == nullptr) {
            JSThrowRangeError("Function.prototype.apply: argument list length out of range");
            return;
        }
        // Every entry starts as undefined, so the cleanup loop can free all count entries even
        // when the fetch loop stops early.
        for (uint32_t i = 0; i < count; ++i) block[i] = RValue_Undefined();
    }
    bool failed = false;
    for (uint32_t i = 0; i < count && !failed; ++i) {
        char name[16];
        // Elements are read by their decimal index names "0", "1", and so on. Sixteen bytes hold
        // any uint32 value with its terminator.
        std::snprintf(name, sizeof name, "%u", i);
        failed = F_JS_Object_Get(list, &block[i], name) == JS_CONVERT_EXCEPTION;
        // A missing element is handed on as undefined.
        if (block[i].Kind() == VALUE_UNSET) block[i] = RValue_Undefined();
    }
    // An exception while reading any element skips the call entirely, leaving that exception
    // pending.
    if (!failed) Call_ScriptRef(thisObject, &result, function, static_cast<int>(count), block);
    // All count entries are freed whether or not the call ran.
    for (uint32_t i = 0; i < count; ++i) FREE_RValue(&block[i]);
    ZQ_Free(block);
}

BUILTIN(JS_Function_prototype_call) {
    CScriptRef* function = CallableSelf(self);
    if (function == nullptr) {
        JSThrowTypeError("Using Function.prototype.call on a non-callable object");
        return;
    }
    ZQObjectBase* thisObject = ThisFor(argc, args);
    // args[0] is the self. The rest are passed by offsetting the pointer, so f.call(obj) calls
    // with zero arguments.
    if (argc < 1 || args == nullptr)
        Call_ScriptRef(thisObject, &result, function, 0, nullptr);
    else
        Call_ScriptRef(thisObject, &result, function, argc - 1, args + 1);
}

BUILTIN(JS_Function_prototype_bind) {
    CScriptRef* target = CallableSelf(self);
    if (target == nullptr) {
        JSThrowTypeError("Using Function.prototype.bind on a non-callable object");
        return;
    }
    RValue made = RValue_Undefined();
    ZQSetScriptRef(&made);
    // The new function starts from the target's variables, its prototype and its HasInstance.
    auto* bound = static_cast<CScriptRef*>(made.pObj);
    ContextStackScope context(bound);
    bound->AssignVars(target);
    bound->m_className = "Function";
    bound->m_pPrototype = target->m_pPrototype;
    JS_SetOrdinaryOperations(bound);
    bound->m_hasInstance = target->m_hasInstance;
    // Reading or writing caller or arguments throws.
    for (const char* name : {"caller", "arguments"}) {
        ZQObjectBase* accessor = JS_NewAccessorObject();
        if (accessor == nullptr) continue;
        // Each accessor slot gets its own function, whose native entry is F_JSThrowTypeError.
        for (int slot = 0; slot < 2; ++slot) {
            RValue thrower = RValue_Undefined();
            ZQSetScriptRef(&thrower);
            static_cast<CScriptRef*>(thrower.pObj)->m_callCpp = F_JSThrowTypeError;
            SetObjectSlot(accessor, slot, thrower.pObj, 0);
        }
        bound->Add(name, accessor, kAttrNone);
    }
    // Arguments after the first are bound. With only a self, or nothing at all, none are.
    const int bindCount = argc > 1 && args != nullptr ? argc - 1 : 0;
    double targetLength = OwnLength(target);
    // A missing target length becomes 0. Otherwise the new length is ToInt32 of the target's
    // length minus the bound count, floored at 0. A target of length 3 bound with one argument
    // gets 2; bound with four, it gets 0.
    RValue lengthNumber = RValue_Real(std::isnan(targetLength) ? 0.0 : targetLength);
    RValue length32 = RValue_Undefined();
    F_JS_ToInt32(length32, lengthNumber);
    const double left = (length32.Kind() == VALUE_REAL ? length32.val : 0.0) - bindCount;
    FREE_RValue(&length32);
    bound->Add("length", left > 0 ? left : 0.0, kAttrNone);
    // The self is fixed at bind time, so a primitive is wrapped now, once.
    bound->m_boundThis.pObj = ThisFor(argc, args);
    bound->m_boundThis.flags = 0;
    bound->m_boundThis.kind = VALUE_OBJECT;
    // Kept in a field, not a property, so JS_BoundTarget finds it whatever script code does to the
    // function's properties.
    bound->m_boundTarget.pObj = target;
    bound->m_boundTarget.flags = 0;
    bound->m_boundTarget.kind = VALUE_OBJECT;
    // The bound arguments are always the values given, also one number (the
    // Array constructor would take it for a length).
    ZQObjectBase* list = JS_NewPlainObject();
    // If the list cannot be made, no [[BoundArgs]] is added, and JS_BoundArguments reports none.
    if (list != nullptr) {
        list->m_className = "Array";
        ZQObjectBase* store = NewElementStore(bindCount);
        if (store != nullptr) {
            JS_SetHiddenObject(list, OBJECT_HIDDEN_ELEMENTS, store);
            for (int i = 0; i < bindCount; ++i) {
                RValue* element = store->InternalGetZQVar(i);
                if (element == nullptr) continue;
                FREE_RValue(element);
                COPY_RValue(element, &args[i + 1]);
                element->flags = kAttrElement;
                if (element->Kind() == VALUE_OBJECT && element->pObj != nullptr)
                    DeterminePotentialRoot(store, element->pObj);
            }
        }
        // Unlike the elements, the list's length is only writable.
        list->Add("length", static_cast<double>(bindCount), RVALUE_FLAG_WRITABLE);
        bound->Add("[[BoundArgs]]", list, kAttrNone);
    }
    FREE_RValue(&result);
    // made's reference moves into result without a copy, so made is not freed here.
    result = made;
}

BUILTIN(JS_Function_prototype_Call) {
    // Only the kind is set. The previous result is not freed.
    result.kind = VALUE_UNDEFINED;
}

BUILTIN(F_JS_Function_constructor) {}

// bind installs this as the native entry of the caller and arguments accessors.
BUILTIN(F_JSThrowTypeError) {
    JSThrowTypeError("NoMessage");
}

BUILTIN(JS_StandardScriptRefConstructor) {
    // This makes a bare function object with Function's prototype, extensible and using
    // HasInstance. It has no code, script or own prototype object.
    FREE_RValue(&result);
    ZQSetScriptRef(&result);
    auto* function = static_cast<CScriptRef*>(result.pObj);
    function->m_pPrototype = JS_Standard_Builtin_Function_Prototype;
    DeterminePotentialRoot(function, function->m_pPrototype);
    function->m_className = "Function";
    function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryOperations(function);
    function->m_hasInstance = HasInstance;
}

// ---------------------------------------------------------------------------
// Script functions.

BUILTIN(F_JSScriptRef) {
    // The first argument holds the script's function id. A missing id, or one below
    // FUNCTION_ID_SCRIPT_BASE, leaves result untouched. FUNCTION_ID_SCRIPT_BASE + 4 selects
    // Script_Data(4).
    const int32_t id = argc > 0 && args != nullptr ? ZQGetInt32(args, 0) : -1;
    CScript* script = id >= FUNCTION_ID_SCRIPT_BASE ? Script_Data(id - FUNCTION_ID_SCRIPT_BASE) : nullptr;
    if (script == nullptr) return;
    FREE_RValue(&result);
    ZQSetScriptRef(&result);
    auto* function = static_cast<CScriptRef*>(result.pObj);
    ContextStackScope context(function);
    function->m_pPrototype = JS_Standard_Builtin_Function_Prototype;
    DeterminePotentialRoot(function, function->m_pPrototype);
    function->m_className = "Function";
    function->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    JS_SetOrdinaryOperations(function);
    function->m_hasInstance = HasInstance;
    // The frame's locals become the function's scope and outlive the frame.
    VMExec* exec = g_pCurrentExec;
    // Without a current frame or its locals, m_scope is left as it is. Otherwise the locals are
    // marked captured and counted in localsGiven.
    if (exec != nullptr && exec->pLocals != nullptr) {
        function->m_scope.pObj = exec->pLocals;
        function->m_scope.flags = 0;
        function->m_scope.kind = VALUE_OBJECT;
        exec->pLocals->m_flags |= OBJECT_FLAG_CAPTURED;
        DeterminePotentialRoot(function, exec->pLocals);
        ++exec->localsGiven;
    }
    CCode* code = script->GetCode();
    function->m_pCode = code;
    function->m_callScript = script;
    // A script with 2 declared arguments gets length 2 and a fill length of 2. Caching the fill
    // length lets JS_FunctionFillLength return it without reading the property.
    const int32_t length = code != nullptr ? code->m_argumentCount : 0;
    function->Add("length", static_cast<double>(length), kAttrNone);
    function->m_fillLength = std::clamp(length, 0, JS_FILL_MAX_ARGUMENTS);
    function->m_construct = F_JSObjectConstructor;
    // Each script function gets its own prototype object, which links back through a
    // non-enumerable constructor. It is stored hidden, and F_JSObjectConstructor reads it back as
    // a new instance's prototype.
    ZQObjectBase* prototype =
        ZQObjectBase::Alloc(static_cast<uint32_t>(g_nInstanceVariables), VALUE_UNSET, false);
    if (prototype != nullptr) {
        prototype->m_pPrototype = g_ZQJSStandardBuiltInObjectPrototype;
        prototype->m_className = "FunctionPrototype";
        JS_SetOrdinaryOperations(prototype);
        prototype->Add("constructor", function, kAttrHidden);
        JS_SetHiddenObject(function, OBJECT_HIDDEN_PROTOTYPE, prototype);
    }
}

BUILTIN(F_JSObjectConstructor) {
    ZQObjectBase* made = JS_NewPlainObject();
    if (made == nullptr) return;
    // A self that is not a script ref yields a plain object with no call. A script ref whose
    // hidden prototype is missing leaves made's prototype null.
    if (CScriptRef* function = CallableSelf(self)) {
        made->m_pPrototype = JS_HiddenObject(function, OBJECT_HIDDEN_PROTOTYPE);
        if (made->m_pPrototype != nullptr) DeterminePotentialRoot(made, made->m_pPrototype);
        // The function runs with made passed as the self. Its return value is discarded, so result
        // is always made.
        if (function->m_callScript != nullptr || JS_BoundTarget(function) != nullptr) {
            RValue discarded = RValue_Undefined();
            Call_ScriptRef(made, &discarded, function, argc, args);
            FREE_RValue(&discarded);
        }
    }
    FREE_RValue(&result);
    result.pObj = made;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}
