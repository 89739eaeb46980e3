// Function objects: script functions made inside a frame, arguments filled
// to `length` and the arguments object, bound functions, Function.prototype's
// apply, call and toString, constructing, and accessors around built-in
// variable routines.
#include <cmath>
#include <string>
#include <vector>

#include "calls_fixture.h"
#include "core/values/collector.h"
#include "core/values/compiled_support.h"
#include "core/values/ref_string.h"
#include "vm/calls.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"

namespace {

// What the last call of F_Record saw: self and the arguments.
ZQObjectBase* g_recordSelf = nullptr;
std::string g_record;

BUILTIN(F_Record) {
    g_recordSelf = reinterpret_cast<ZQObjectBase*>(self);
    g_record.clear();
    for (int i = 0; i < argc; ++i) g_record += (i > 0 ? "," : "") + Describe(args[i]);
    result = RValue_Real(argc);
}

RValue Object(ZQObjectBase* object) {
    RValue v = RValue_Undefined();
    v.pObj = object;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return v;
}

RValue Text(const char* text) {
    RValue v = RValue_Undefined();
    ZQCreateString(&v, text);
    return v;
}

class FunctionObjectsTest : public CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        Function_Add("@@script_ref@@", F_JSScriptRef, 1, false); // id 1
        g_pScopeHead = g_pGlobal;
        g_record.clear();
        g_recordSelf = nullptr;
    }
    void TearDown() override {
        g_pScopeHead = nullptr;
        CallsTest::TearDown();
    }

    // A built-in function object around F_Record with the given length.
    CScriptRef* Recorder(double length) {
        RValue v = RValue_Undefined();
        ZQSetScriptRef(&v);
        auto* function = static_cast<CScriptRef*>(v.pObj);
        function->m_callCpp = F_Record;
        function->m_className = "Function";
        JS_SetOrdinaryOperations(function);
        function->Add("length", length, 0);
        return function;
    }

    // bind(thisArg, bound...) of `target`.
    RValue Bind(CScriptRef* target, std::vector<RValue> args) {
        RValue bound = RValue_Undefined();
        JS_Function_prototype_bind(bound, reinterpret_cast<CInstance*>(target), nullptr,
                                   static_cast<int>(args.size()), args.data());
        return bound;
    }

    // Calls the function value with the arguments; the result as text.
    std::string CallText(RValue function, std::vector<RValue> args, ZQObjectBase* self = nullptr) {
        RValue result = RValue_Undefined();
        Call_RValue(self != nullptr ? self : m_self, &result, &function, static_cast<int>(args.size()),
                    args.data());
        std::string text = Describe(result);
        FREE_RValue(&result);
        return text;
    }
};

// A function made inside a script's frame closes over that frame's locals,
// which outlive the frame; called with fewer arguments than its length, the
// rest read as undefined.
TEST_F(FunctionObjectsTest, ScriptFunctionsCloseOverTheirFrameAndFillTheirArguments) {
    Scripts({
        "push.d 7\nconv.d.v\npop.v.v local.100001\npush.d 100001\nconv.d.v\ncall.i 1 1\nret.v\n",
        "push.v arg.2\nret.v\n",
        "push.v arg.0\npop.v.v local.100001\npush.v local.100001\nret.v\n",
    });
    m_scripts[1]->GetCode()->m_argumentCount = 3;
    RValue function = Run("call.i 100000 0\n");
    ASSERT_EQ(function.Kind(), VALUE_OBJECT);
    auto* ref = static_cast<CScriptRef*>(function.pObj);
    EXPECT_EQ(ref->m_className, std::string("Function"));
    EXPECT_EQ(ref->m_callScript, m_scripts[1].get());
    EXPECT_EQ(ref->m_construct, F_JSObjectConstructor);
    ASSERT_EQ(ref->m_scope.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Describe(*ref->m_scope.pObj->GetSlotValue(1)), "number:7"); // the frame ended; its locals live
    RValue length;
    JS_GetOwnProperty(ref, &length, "length");
    EXPECT_EQ(Describe(length), "number:3");
    // Its prototype object names it as constructor.
    ZQObjectBase* prototype = ref->m_pHidden[OBJECT_HIDDEN_PROTOTYPE];
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->m_className, std::string("FunctionPrototype"));
    RValue constructor;
    JS_GetOwnProperty(prototype, &constructor, "constructor");
    EXPECT_EQ(constructor.pObj, ref);

    // Locals closed over are never handed to a later call, which would
    // overwrite them.
    EXPECT_EQ(RunText("push.d 9\nconv.d.v\ncall.i 100002 1\npopz.v\npush.d 9\nconv.d.v\ncall.i 100002 1\n"),
              "number:9");
    EXPECT_EQ(Describe(*ref->m_scope.pObj->GetSlotValue(1)), "number:7");
    EXPECT_EQ(CallText(function, {RValue_Real(1)}), "undefined:undefined");
    EXPECT_EQ(CallText(function, {RValue_Real(1), RValue_Real(2), RValue_Real(3)}), "number:3");
    // From bytecode as well: call.v with this and one argument.
    *g_pGlobal->GetSlotValue(0) = function;
    EXPECT_EQ(RunText("push.d 1\nconv.d.v\ncall.i 0 0\npush.v global.100000\ncall.v 1\n"),
              "undefined:undefined");
    *g_pGlobal->GetSlotValue(0) = RValue_Undefined();
    // No script of that id: nothing is made, and the result is undefined as
    // from compiled code.
    EXPECT_EQ(RunText("push.d 100009\nconv.d.v\ncall.i 1 1\n"), "undefined:undefined");
}

// With the collector on, a script function whose code asks for it finds its
// arguments object in local slot 0, filled to the function's length.
TEST_F(FunctionObjectsTest, CallsHandTheArgumentsObjectToTheScript) {
    Scripts({"push.d 100001\nconv.d.v\ncall.i 1 1\nret.v\n", "push.v local.100000\nret.v\n"});
    m_scripts[1]->GetCode()->m_argumentCount = 3;
    m_scripts[1]->GetCode()->m_argumentFlags = CODE_FLAG_ARGUMENTS_OBJECT;
    RValue function = Run("call.i 100000 0\n");
    ASSERT_EQ(function.Kind(), VALUE_OBJECT);
    *g_pGlobal->GetSlotValue(0) = function;
    g_fJSGarbageCollection = true;
    RValue arguments = Run("push.d 5\nconv.d.v\ncall.i 0 0\npush.v global.100000\ncall.v 1\n");
    g_fJSGarbageCollection = false;
    *g_pGlobal->GetSlotValue(0) = RValue_Undefined();
    ASSERT_EQ(arguments.Kind(), VALUE_OBJECT);
    EXPECT_EQ(arguments.pObj->m_className, std::string("Arguments"));
    RValue length;
    JS_GetOwnProperty(arguments.pObj, &length, "length");
    EXPECT_EQ(Describe(length), "number:3");
    ZQObjectBase* store = arguments.pObj->m_pHidden[OBJECT_HIDDEN_ELEMENTS];
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(Describe(*store->GetSlotValue(0)), "number:5");
    EXPECT_EQ(Describe(*store->GetSlotValue(2)), "undefined:undefined");
}

TEST_F(FunctionObjectsTest, TheArgumentsObjectHoldsTheFilledCount) {
    CScriptRef* callee = Recorder(3);
    RValue args[] = {RValue_Real(10)};
    RValue arguments = RValue_Undefined();
    CreateArgumentsObject(&arguments, callee, 1, args, false);
    ASSERT_EQ(arguments.Kind(), VALUE_OBJECT);
    EXPECT_EQ(arguments.pObj->m_className, std::string("Arguments"));
    RValue v;
    JS_GetOwnProperty(arguments.pObj, &v, "length");
    EXPECT_EQ(Describe(v), "number:1");
    ZQObjectBase* store = arguments.pObj->m_pHidden[OBJECT_HIDDEN_ELEMENTS];
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->m_slotCount, 3);
    EXPECT_EQ(Describe(*store->GetSlotValue(0)), "number:10");
    EXPECT_EQ(Describe(*store->GetSlotValue(2)), "undefined:undefined");
    JS_GetOwnProperty(arguments.pObj, &v, "callee");
    EXPECT_EQ(v.pObj, callee);
}

// A bound function calls its target with the bound self and the bound
// arguments before those given; binding a bound function puts the inner
// binding first. Its length is the target's less the bound count, never
// below 0.
TEST_F(FunctionObjectsTest, BoundFunctionsCallTheirTarget) {
    CScriptRef* target = Recorder(5);
    RValue bound = Bind(target, {Object(m_other), RValue_Real(1), RValue_Real(2)});
    ASSERT_EQ(bound.Kind(), VALUE_OBJECT);
    EXPECT_EQ(CallText(bound, {RValue_Real(3)}), "number:3");
    EXPECT_EQ(g_record, "number:1,number:2,number:3");
    EXPECT_EQ(g_recordSelf, m_other);
    RValue length;
    JS_GetOwnProperty(bound.pObj, &length, "length");
    EXPECT_EQ(Describe(length), "number:3");

    RValue twice = Bind(static_cast<CScriptRef*>(bound.pObj), {Object(m_self), RValue_Real(9)});
    EXPECT_EQ(CallText(twice, {RValue_Real(3)}), "number:4");
    EXPECT_EQ(g_record, "number:1,number:2,number:9,number:3");
    EXPECT_EQ(g_recordSelf, m_other);

    // One bound number is an argument, not the length of an array.
    RValue one = Bind(Recorder(1), {Object(m_other), RValue_Real(4)});
    EXPECT_EQ(CallText(one, {}), "number:1");
    EXPECT_EQ(g_record, "number:4");
    RValue none = Bind(Recorder(1), {Object(m_other), RValue_Real(4), RValue_Real(5)});
    JS_GetOwnProperty(none.pObj, &length, "length");
    EXPECT_EQ(Describe(length), "number:0");

    // From bytecode: call.v of the bound function.
    *g_pGlobal->GetSlotValue(0) = bound;
    EXPECT_EQ(RunText("push.d 8\nconv.d.v\npush.d 7\nconv.d.v\ncall.i 0 0\npush.v global.100000\ncall.v 2\n"),
              "number:4");
    EXPECT_EQ(g_record, "number:1,number:2,number:7,number:8");
    EXPECT_EQ(g_recordSelf, m_other);
    *g_pGlobal->GetSlotValue(0) = RValue_Undefined();

    // Its caller and arguments throw when read.
    RValue caller = RValue_Undefined();
    EXPECT_EQ(F_JS_Object_Get(bound.pObj, &caller, "caller"), 2);
    EXPECT_STREQ(JS_PendingExceptionText(), "TypeError: NoMessage");
    FREE_RValue(&caller);
}

TEST_F(FunctionObjectsTest, ApplyAndCallChooseSelfAndArguments) {
    CScriptRef* target = Recorder(0);
    auto* self = reinterpret_cast<CInstance*>(target);
    ZQObjectBase* list = JS_NewPlainObject();
    list->Add("length", 2.0, RVALUE_FLAG_WRITABLE);
    RValue a = Text("a"), b = Text("b");
    list->Add("0", a, RVALUE_FLAG_WRITABLE);
    list->Add("1", b, RVALUE_FLAG_WRITABLE);
    FREE_RValue(&a);
    FREE_RValue(&b);
    RValue result = RValue_Undefined();
    RValue args[] = {OfKind(VALUE_NULL), Object(list)};
    JS_Function_prototype_apply(result, self, nullptr, 2, args);
    EXPECT_EQ(g_record, "string:a,string:b");
    EXPECT_EQ(g_recordSelf, g_pGlobal);

    // call with no arguments: no arguments and the global object; a number
    // as thisArg gives its wrapper.
    JS_Function_prototype_call(result, self, nullptr, 0, nullptr);
    EXPECT_EQ(g_record, "");
    EXPECT_EQ(g_recordSelf, g_pGlobal);
    RValue five[] = {RValue_Real(5), RValue_Real(6)};
    JS_Function_prototype_call(result, self, nullptr, 2, five);
    EXPECT_EQ(g_record, "number:6");
    ASSERT_NE(g_recordSelf, nullptr);
    EXPECT_EQ(g_recordSelf->m_className, std::string("Number"));

    // Errors, with the messages scripts see. A length that is no count is
    // refused before any block is made (a huge one would take gigabytes).
    struct Case {
        RValue length;
        const char* error;
    };
    const Case cases[] = {
        {RValue_Real(1e12), "RangeError: Function.prototype.apply: argument list length out of range"},
        {RValue_Real(4294967295.0),
         "RangeError: Function.prototype.apply: argument list length out of range"},
        {RValue_Real(-1), "RangeError: Function.prototype.apply: argument list length out of range"},
        {RValue_Real(std::nan("")),
         "RangeError: Function.prototype.apply: argument list length out of range"},
    };
    for (const Case& c : cases) {
        JS_ClearPendingException();
        list->Add("length", c.length, RVALUE_FLAG_WRITABLE);
        g_record = "not called";
        JS_Function_prototype_apply(result, self, nullptr, 2, args);
        EXPECT_STREQ(JS_PendingExceptionText(), c.error) << c.length.val;
        EXPECT_EQ(g_record, "not called");
    }
    JS_ClearPendingException();
    RValue three[] = {OfKind(VALUE_NULL), RValue_Real(3)};
    JS_Function_prototype_apply(result, self, nullptr, 2, three);
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Second argument to Function.prototype.apply is not an object");
    JS_ClearPendingException();
    JS_Function_prototype_apply(result, reinterpret_cast<CInstance*>(list), nullptr, 2, three);
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Using Function.prototype.apply on a non-callable object");
    JS_ClearPendingException();
    JS_Function_prototype_call(result, reinterpret_cast<CInstance*>(list), nullptr, 0, nullptr);
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Using Function.prototype.call on a non-callable object");
    JS_ClearPendingException();
    JS_Function_prototype_bind(result, reinterpret_cast<CInstance*>(list), nullptr, 0, nullptr);
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Using Function.prototype.bind on a non-callable object");
    FREE_RValue(&result);
}

TEST_F(FunctionObjectsTest, ToStringOfFunctionsOnly) {
    RValue result = RValue_Undefined();
    JS_Function_prototype_toString(result, reinterpret_cast<CInstance*>(Recorder(0)), nullptr, 0, nullptr);
    EXPECT_EQ(Describe(result), "string:function () { }");
    FREE_RValue(&result);
    JS_Function_prototype_toString(result, reinterpret_cast<CInstance*>(JS_NewPlainObject()), nullptr, 0,
                                   nullptr);
    EXPECT_STREQ(JS_PendingExceptionText(), "TypeError: NoMessage");
    JS_StandardScriptRefConstructor(result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(result.Kind(), VALUE_OBJECT);
    EXPECT_EQ(result.pObj->m_className, std::string("Function"));
    EXPECT_EQ(static_cast<CScriptRef*>(result.pObj)->m_callScript, nullptr);
    EXPECT_EQ(static_cast<CScriptRef*>(result.pObj)->m_callCpp, nullptr);
}

// Constructing runs the function with the new object as self and yields the
// new object, whatever the function returns.
TEST_F(FunctionObjectsTest, ConstructingYieldsTheNewObject) {
    Scripts({
        "push.d 100001\nconv.d.v\ncall.i 1 1\nret.v\n",
        "push.d 4\nconv.d.v\npop.v.v global.100002\ncall.i 0 0\npopz.v\npush.v global.100003\nret.v\n",
    });
    RValue function = Run("call.i 100000 0\n");
    ASSERT_EQ(function.Kind(), VALUE_OBJECT);
    *g_pGlobal->GetSlotValue(3) = Object(m_other); // what the function returns
    RValue made = RValue_Undefined();
    F_JSObjectConstructor(made, reinterpret_cast<CInstance*>(function.pObj), nullptr, 0, nullptr);
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_NE(made.pObj, m_other);
    ASSERT_NE(function.pObj->m_pHidden[OBJECT_HIDDEN_PROTOTYPE], nullptr);
    EXPECT_EQ(made.pObj->m_pPrototype, function.pObj->m_pHidden[OBJECT_HIDDEN_PROTOTYPE]);
    EXPECT_EQ(Describe(*g_pGlobal->GetSlotValue(2)), "number:4");
    EXPECT_EQ(g_calls, 1);
    *g_pGlobal->GetSlotValue(3) = RValue_Undefined();
}

// "new" in bytecode: the "@@new@@" hook constructs the function with the
// new object as self. Its stores into self land in the new object, even one
// made while no instance variables are declared (it then has no slots), and
// the object the constructor returns is dropped in favour of the new one.
TEST_F(FunctionObjectsTest, NewInBytecodeYieldsTheNewObjectWithItsStores) {
    Function_Add("@@new@@", F_JSNew, -1, false); // id 2
    g_nInstanceVariables = 0;
    Scripts({
        // new F(5, 6) of the function object of script 1
        "push.d 6\nconv.d.v\npush.d 5\nconv.d.v\npush.d 100001\nconv.d.v\ncall.i 1 1\ncall.i 2 3\nret.v\n",
        // this.v2 = argument0; this[v4] = argument1 (the general store); return global v3
        "push.v arg.0\npop.v.v self.100002\npush.v arg.1\npushi -1\npop.v.v *.100004\n"
        "push.v global.100003\nret.v\n",
    });
    *g_pGlobal->GetSlotValue(3) = Object(m_other); // what the constructor returns
    RValue made = Run("call.i 100000 0\n");
    *g_pGlobal->GetSlotValue(3) = RValue_Undefined();
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    ZQObjectBase* object = made.pObj;
    EXPECT_NE(object, m_other);
    EXPECT_EQ(object->m_slotCount, 0);
    RValue v = RValue_Undefined();
    EXPECT_TRUE(Variable_GetValue_Direct(object, 100002, ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_EQ(Describe(v), "number:5");
    EXPECT_TRUE(Variable_GetValue_Direct(object, 100004, ARRAY_INDEX_NO_INDEX, &v));
    EXPECT_EQ(Describe(v), "number:6");
    FREE_RValue(&v);
    // Its prototype is the function's prototype object, which names the
    // function as its constructor.
    ASSERT_NE(object->m_pPrototype, nullptr);
    EXPECT_EQ(object->m_pPrototype->m_className, std::string("FunctionPrototype"));
    EXPECT_EQ(m_other->GetSlotValue(2)->Kind(), VALUE_UNSET); // the returned object is untouched
}

bool GetBuiltin(CInstance*, int index, RValue* out) {
    *out = RValue_Real(40 + index);
    return true;
}
double g_set = 0;
bool SetBuiltin(CInstance*, int, RValue* in) {
    g_set = in->val;
    return true;
}

// An accessor wrapper around a built-in variable's routines reaches them.
TEST_F(FunctionObjectsTest, AccessorsCallBuiltinVariableRoutines) {
    ZQObjectBase* accessor = JS_NewAccessorObject();
    void* routines[2] = {reinterpret_cast<void*>(GetBuiltin), reinterpret_cast<void*>(SetBuiltin)};
    for (int slot = 0; slot < 2; ++slot) {
        RValue wrapper = RValue_Undefined();
        ZQSetScriptRef(&wrapper);
        wrapper.pObj->Add("[[Call_Cpp_Builtin]]", routines[slot], 0);
        RValue* v = accessor->GetSlotValue(slot);
        *v = wrapper;
        v->kind = VALUE_ACCESSOR;
    }
    RValue descriptor = Object(accessor);
    RValue out = RValue_Undefined();
    Call_Accessor_Get(m_self, &out, &descriptor);
    EXPECT_EQ(Describe(out), "number:40");
    RValue in = RValue_Real(12);
    Call_Accessor_Set(m_self, &in, &descriptor);
    EXPECT_EQ(g_set, 12);
}

} // namespace
