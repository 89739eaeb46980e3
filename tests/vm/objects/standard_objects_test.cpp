// The object runtime's start-up: the prototype graph of the standard
// objects and their attribute bits, the global object's values and
// functions, the engine object against the function table, constants and
// built-in variables, and the RegExp stub.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "core/values/collector.h"
#include "core/values/variables.h"
#include "model/instances/instance.h"
#include "object_fixture.h"
#include "vm/objects/conversions.h"
#include "vm/objects/operators.h"
#include "vm/objects/standard_objects.h"

namespace {

// Registered in SetUp as test_one with an argument count of 1. The engine-object test compares its
// routine pointer and length against the function table. The routine releases whatever the result
// held before it stores the real 1.
BUILTIN(F_TestOne) {
    FREE_RValue(&result);
    result = RValue_Real(1);
}
// Registered as test_any with an argument count of -1. The engine-object test expects that -1 to
// come through unchanged as the mirrored function's length.
BUILTIN(F_TestAny) {}

// The getter for the built-in variable room. The engine-object test reads vt.room and expects the
// 7 written here. It also compares this function's address with the one stored inside the
// accessor's getter.
bool GV_TestRoom(CInstance*, int, RValue* out) {
    *out = RValue_Real(7);
    return true;
}
// This setter accepts any value and changes nothing. Registering it gives room a setter slot, so
// slot 1 of room's accessor holds an accessor value, while x, registered without a setter, leaves
// that slot unset.
bool SV_TestRoom(CInstance*, int, RValue*) {
    return true;
}
// The getter for x, registered without a setter. The tests expect x to appear on instances and not
// on the engine object.
bool GV_TestX(CInstance*, int, RValue* out) {
    *out = RValue_Real(3);
    return true;
}

// The start-up on a global object of its own, with a function table, a few
// constants and built-in variables to mirror on the engine object.
class StandardObjects : public ObjectModelTest {
protected:
    // Every registration comes before StartRuntime. The engine-object test looks for these
    // functions, constants and variables on vt after start-up.
    void SetUp() override {
        ObjectModelTest::SetUp();
        Function_Add("test_one", F_TestOne, 1, true);
        // An argument count of -1 with the flag false; the test checks only the mirrored length.
        Function_Add("test_any", F_TestAny, -1, false);
        AddRealConstant("c_seven", 7);
        // This constant's name matches the global object's own self-reference. The engine-object
        // test expects no global member on vt, while g_pGlobal.global stays the global object
        // itself.
        AddRealConstant("global", -5);
        Variable_BuiltIn_Add("room", GV_TestRoom, SV_TestRoom);
        // With a null setter, the accessor built for x on an instance has an unset setter slot.
        Variable_BuiltIn_Add("x", GV_TestX, nullptr);
        StartRuntime();
    }
    void TearDown() override {
        // The fixture releases every object the test made, the global one too.
        StopRuntime();
        ObjectModelTest::TearDown();
    }

    // The own property `name`, which must be an object.
    ZQObjectBase* ObjectAt(ZQObjectBase* holder, const char* name) {
        // A missing or non-object property fails the current test with the name attached and
        // yields nullptr, so callers assert non-null before they dereference.
        RValue v;
        JS_GetOwnProperty(holder, &v, name);
        EXPECT_EQ(v.Kind(), VALUE_OBJECT) << name;
        return v.Kind() == VALUE_OBJECT ? v.pObj : nullptr;
    }
    // A missing property answers 0xFF instead of 0, so an absent property cannot pass a check that
    // expects no attribute bits.
    uint32_t FlagsOf(ZQObjectBase* holder, const char* name) {
        RValue v;
        JS_GetOwnProperty(holder, &v, name);
        return v.Kind() == VALUE_UNSET ? 0xFFu : v.flags;
    }
    // NaN compares unequal to every expected count, so a missing or non-real length fails the
    // comparison.
    double LengthOf(ZQObjectBase* function) {
        RValue v;
        JS_GetOwnProperty(function, &v, "length");
        return v.Kind() == VALUE_REAL ? v.val : NAN;
    }
};

// Checks both directions of each standard constructor's link: global name to constructor,
// constructor to prototype through the hidden slot, and prototype back to constructor. It also
// checks each prototype's own parent.
TEST_F(StandardObjects, ConstructorsAndPrototypesAreLinkedBothWays) {
    ZQObjectBase* objectPrototype = g_ZQJSStandardBuiltInObjectPrototype;
    ASSERT_NE(objectPrototype, nullptr);
    struct Case {
        const char* global;
        ZQObjectBase* prototype;
        const char* className;
        ZQObjectBase* parent;
        uint32_t constructorFlags; // the prototype's `constructor`
    };
    // Object's prototype is the root, with a null parent. The six Error subtypes chain to Error's
    // prototype rather than to Object's. Function, RegExp and the whole Error family carry flags 0
    // on their prototype's constructor; the others carry JS_ATTR_METHOD. The class names also
    // differ: some are bracketed, Boolean, Number and Date are plain, and RegExp's prototype is
    // just Object.
    const Case cases[] = {
        {"Function", JS_Standard_Builtin_Function_Prototype, "[[Function]]", objectPrototype, 0},
        {"Object", objectPrototype, "[[Object]]", nullptr, JS_ATTR_METHOD},
        {"Array", JS_Standard_Builtin_Array_Prototype, "[[Array]]", objectPrototype, JS_ATTR_METHOD},
        {"String", JS_Standard_Builtin_String_Prototype, "[[String]]", objectPrototype, JS_ATTR_METHOD},
        {"Boolean", JS_Standard_Builtin_Boolean_Prototype, "Boolean", objectPrototype, JS_ATTR_METHOD},
        {"Number", JS_Standard_Builtin_Number_Prototype, "Number", objectPrototype, JS_ATTR_METHOD},
        {"Date", JS_Standard_Builtin_Date_Prototype, "Date", objectPrototype, JS_ATTR_METHOD},
        {"RegExp", JS_Standard_Builtin_RegExp_Prototype, "Object", objectPrototype, 0},
        {"Error", JS_Standard_Builtin_Error_Prototype, "[[Error]]", objectPrototype, 0},
        {"EvalError", JS_Standard_Builtin_EvalError_Prototype, "[[Error]]",
         JS_Standard_Builtin_Error_Prototype, 0},
        {"RangeError", JS_Standard_Builtin_RangeError_Prototype, "[[Error]]",
         JS_Standard_Builtin_Error_Prototype, 0},
        {"ReferenceError", JS_Standard_Builtin_ReferenceError_Prototype, "[[Error]]",
         JS_Standard_Builtin_Error_Prototype, 0},
        {"SyntaxError", JS_Standard_Builtin_SyntaxError_Prototype, "[[Error]]",
         JS_Standard_Builtin_Error_Prototype, 0},
        {"TypeError", JS_Standard_Builtin_TypeError_Prototype, "[[Error]]",
         JS_Standard_Builtin_Error_Prototype, 0},
        {"URIError", JS_Standard_Builtin_URIError_Prototype, "[[Error]]", JS_Standard_Builtin_Error_Prototype,
         0},
    };
    // Each constructor is a non-enumerable global (flags 0) and a script-ref object of class
    // Function, whose own prototype is Function.prototype, including Function's own constructor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.global);
        ASSERT_NE(c.prototype, nullptr);
        ZQObjectBase* constructor = ObjectAt(g_pGlobal, c.global);
        ASSERT_NE(constructor, nullptr);
        EXPECT_EQ(FlagsOf(g_pGlobal, c.global), 0u);
        EXPECT_EQ(constructor->m_kind, OBJECT_KIND_SCRIPTREF);
        EXPECT_STREQ(constructor->m_className, "Function");
        EXPECT_EQ(constructor->m_pPrototype, JS_Standard_Builtin_Function_Prototype);
        // The constructor's prototype is read from the hidden slot, not as an ordinary property.
        EXPECT_EQ(JS_HiddenObject(constructor, OBJECT_HIDDEN_PROTOTYPE), c.prototype);
        EXPECT_EQ(ObjectAt(c.prototype, "constructor"), constructor);
        EXPECT_EQ(FlagsOf(c.prototype, "constructor"), c.constructorFlags);
        EXPECT_STREQ(c.prototype->m_className, c.className);
        EXPECT_EQ(c.prototype->m_pPrototype, c.parent);
        EXPECT_TRUE(c.prototype->IsExtensible());
    }
    EXPECT_EQ(LengthOf(ObjectAt(g_pGlobal, "Object")), 1);
    EXPECT_EQ(LengthOf(ObjectAt(g_pGlobal, "String")), 1);
    // String.prototype wraps the empty string and Boolean.prototype wraps false. TypeError's
    // prototype has its own name and an empty message.
    EXPECT_EQ(Own(JS_Standard_Builtin_String_Prototype, "[[PrimitiveValue]]"), "string:/0");
    EXPECT_EQ(Own(JS_Standard_Builtin_Boolean_Prototype, "[[PrimitiveValue]]"), "bool:0/0");
    EXPECT_EQ(Own(JS_Standard_Builtin_TypeError_Prototype, "name"), "string:TypeError/0");
    EXPECT_EQ(Own(JS_Standard_Builtin_TypeError_Prototype, "message"), "string:/0");
    // s_JSObject holds the same Object constructor that the global object exposes.
    EXPECT_EQ(s_JSObject.pObj, ObjectAt(g_pGlobal, "Object"));
}

// Math and JSON are plain objects whose class name is their own name. Both inherit
// Object.prototype and are non-enumerable on the global object.
TEST_F(StandardObjects, MathAndJsonArePlainObjectsWithoutConstructors) {
    for (const char* name : {"Math", "JSON"}) {
        ZQObjectBase* object = ObjectAt(g_pGlobal, name);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->m_className, name);
        EXPECT_EQ(object->m_kind, OBJECT_KIND_PLAIN);
        EXPECT_EQ(object->m_pPrototype, g_ZQJSStandardBuiltInObjectPrototype);
        EXPECT_EQ(FlagsOf(g_pGlobal, name), 0u);
    }
    ZQObjectBase* number = ObjectAt(g_pGlobal, "Number");
    RValue max;
    JS_GetOwnProperty(number, &max, "MAX_VALUE");
    // MAX_VALUE is compared exactly with the largest finite double.
    EXPECT_EQ(max.val, 1.7976931348623157e308);
    EXPECT_EQ(Own(number, "POSITIVE_INFINITY"), "number:inf/0");
}

// Function.prototype is itself callable. The result is preset to 5, so only a call that actually
// stores undefined passes. It has length 0 and no construct routine.
TEST_F(StandardObjects, FunctionPrototypeIsCallableAndAnswersUndefined) {
    auto* prototype = static_cast<CScriptRef*>(JS_Standard_Builtin_Function_Prototype);
    ASSERT_EQ(prototype->m_kind, OBJECT_KIND_SCRIPTREF);
    RValue result = RValue_Real(5);
    prototype->m_callCpp(result, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(LengthOf(prototype), 0);
    EXPECT_EQ(prototype->m_construct, nullptr);
    // Method lengths: toString takes 0, and apply, call and bind take 1. All of them carry the
    // method flags.
    const std::pair<const char*, double> methods[] = {
        {"toString", 0}, {"apply", 1}, {"call", 1}, {"bind", 1}};
    for (const auto& [name, length] : methods) {
        ZQObjectBase* method = ObjectAt(prototype, name);
        ASSERT_NE(method, nullptr) << name;
        EXPECT_EQ(LengthOf(method), length) << name;
        EXPECT_EQ(FlagsOf(prototype, name), JS_ATTR_METHOD) << name;
    }
}

// The global object is the root of its own chain (no prototype) and has the class name Object.
TEST_F(StandardObjects, GlobalObjectHoldsItsValuesFunctionsAndItself) {
    EXPECT_EQ(g_pGlobal->m_pPrototype, nullptr);
    EXPECT_STREQ(g_pGlobal->m_className, "Object");
    EXPECT_EQ(Own(g_pGlobal, "undefined"), "undefined:undefined/0");
    RValue nan;
    JS_GetOwnProperty(g_pGlobal, &nan, "NaN");
    // NaN never equals itself under ==, so the value is checked by its raw 64-bit pattern.
    EXPECT_EQ(nan.v64, 0x7FFFFFFFFFFFFFFF);
    EXPECT_EQ(Own(g_pGlobal, "Infinity"), "number:inf/0");
    // Unlike the constructors, the self-reference global is enumerable.
    EXPECT_EQ(ObjectAt(g_pGlobal, "global"), g_pGlobal);
    EXPECT_EQ(FlagsOf(g_pGlobal, "global"), JS_ATTR_ENUMERABLE);
    // Each of these global functions reports length 0, has the method flags and inherits
    // Function.prototype.
    for (const char* name : {"isNaN", "isFinite", "parseInt", "parseFloat", "decodeURI", "decodeURIComponent",
                             "encodeURI", "encodeURIComponent"}) {
        SCOPED_TRACE(name);
        ZQObjectBase* function = ObjectAt(g_pGlobal, name);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(FlagsOf(g_pGlobal, name), JS_ATTR_METHOD);
        EXPECT_EQ(LengthOf(function), 0);
        EXPECT_EQ(function->m_pPrototype, JS_Standard_Builtin_Function_Prototype);
    }
    // decodeURI is a stub: calling it leaves a pending ReferenceError instead of decoding
    // anything.
    auto* decode = static_cast<CScriptRef*>(ObjectAt(g_pGlobal, "decodeURI"));
    RValue result = RValue_Undefined();
    decode->m_callCpp(result, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(JS_PendingExceptionText(), "ReferenceError: unimplemented function");
}

TEST_F(StandardObjects, EngineObjectMirrorsTheFunctionTableConstantsAndGlobalVariables) {
    ZQObjectBase* vt = ObjectAt(g_pGlobal, "vt");
    ASSERT_EQ(vt, g_pVTObject);
    EXPECT_EQ(vt->m_pPrototype, nullptr);
    EXPECT_EQ(FlagsOf(g_pGlobal, "vt"), JS_ATTR_ENUMERABLE);
    // The scope head's outer object is vt, and vt has no outer object of its own, so vt ends the
    // chain of outer objects.
    EXPECT_EQ(g_pScopeHead->m_pOuterObject, vt);
    EXPECT_EQ(vt->m_pOuterObject, nullptr);

    // Walks all the_numb entries of the function table. Each entry must appear on vt as an
    // enumerable function whose C++ routine is the table's routine and whose length is the table's
    // argument count.
    for (int32_t i = 0; i < the_numb; ++i) {
        const char* name = nullptr;
        TRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Code_Function_GET_the_function(i, &name, &routine, &argc, &flag);
        SCOPED_TRACE(name);
        auto* function = static_cast<CScriptRef*>(ObjectAt(vt, name));
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(function->m_callCpp, routine);
        EXPECT_EQ(LengthOf(function), argc);
        EXPECT_EQ(FlagsOf(vt, name), JS_ATTR_ENUMERABLE);
    }
    EXPECT_EQ(LengthOf(ObjectAt(vt, "test_any")), -1);
    // The constant c_seven is mirrored with its value, but the constant named global is not.
    EXPECT_EQ(Own(vt, "c_seven"), "number:7/1");
    EXPECT_EQ(Own(vt, "global"), "<none>");

    // "room" is a global built-in variable; "x" belongs to each instance.
    ZQObjectBase* room = ObjectAt(vt, "room");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_kind, OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(FlagsOf(vt, "room"), JS_ATTR_ENUMERABLE);
    EXPECT_EQ(Own(vt, "x"), "<none>");
    // Slot 0 of the accessor holds the getter wrapper, whose hidden [[Call_Cpp_Builtin]] property
    // stores the raw address of GV_TestRoom. Slot 1 holds the setter built from SV_TestRoom.
    RValue* getter = room->GetSlotValue(0);
    ASSERT_EQ(getter->Kind(), VALUE_ACCESSOR);
    RValue address;
    JS_DefaultGetOwnProperty(getter->pObj, &address, "[[Call_Cpp_Builtin]]");
    EXPECT_EQ(address.ptr, reinterpret_cast<void*>(GV_TestRoom));
    EXPECT_EQ(room->GetSlotValue(1)->Kind(), VALUE_ACCESSOR);
    // A script reading vt.room reaches the variable's getter.
    RValue read = RValue_Undefined();
    // A successful get returns 0 here. The value comes from GV_TestRoom, so it is 7.
    EXPECT_EQ(F_JS_Object_Get(vt, &read, "room"), 0);
    EXPECT_EQ(Describe(read), "number:7");
    FREE_RValue(&read);

    // Members can be neither overwritten nor deleted.
    RValue other = RValue_Real(2);
    // The put leaves c_seven at 7, and deleting a mirrored function answers false.
    JS_Object_Put(vt, &other, "c_seven", false);
    EXPECT_EQ(Own(vt, "c_seven"), "number:7/1");
    EXPECT_FALSE(JS_Object_Delete(vt, "test_one", false));
}

// JS_AddInstanceBuiltinAccessors adds only per-instance variables. It adds x as an enumerable
// accessor with no setter and leaves out the global-only room.
TEST_F(StandardObjects, InstancesCarryTheOtherBuiltinVariables) {
    ZQObjectBase* instance = JS_NewPlainObject();
    JS_AddInstanceBuiltinAccessors(instance);
    ZQObjectBase* x = ObjectAt(instance, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->m_kind, OBJECT_KIND_ACCESSOR);
    EXPECT_EQ(FlagsOf(instance, "x"), JS_ATTR_ENUMERABLE);
    EXPECT_EQ(x->GetSlotValue(1)->Kind(), VALUE_UNSET); // no setter
    EXPECT_EQ(Own(instance, "room"), "<none>");
}

// The first instance is built while g_fJSGarbageCollection still holds its setting from the
// fixture, and it receives the x accessor. After the flag is cleared, a second instance receives
// none.
TEST_F(StandardObjects, ANewInstanceGetsItsAccessorsWithTheFlagOnly) {
    // Instances keep no property operations of their own: read the slot.
    auto accessorKind = [](ZQObjectBase* instance) {
        RValue v;
        JS_DefaultGetOwnProperty(instance, &v, "x");
        // -1 marks x as absent or not an object.
        return v.Kind() == VALUE_OBJECT && v.pObj != nullptr ? v.pObj->m_kind : -1;
    };
    auto* with = new CInstance(0, 0, 1, -1, false);
    EXPECT_EQ(accessorKind(with), OBJECT_KIND_ACCESSOR);
    delete with;
    g_fJSGarbageCollection = false;
    auto* without = new CInstance(0, 0, 2, -1, false);
    EXPECT_EQ(accessorKind(without), -1);
    delete without;
}

// RegExp has no construct routine, even though its own [[Construct]] property is true. Calling it
// raises a ReferenceError. Passing it to new raises a TypeError and leaves the result undefined.
TEST_F(StandardObjects, RegExpThrowsWhenCalledAndCannotBeConstructed) {
    auto* regexp = static_cast<CScriptRef*>(ObjectAt(g_pGlobal, "RegExp"));
    ASSERT_NE(regexp, nullptr);
    EXPECT_EQ(regexp->m_construct, nullptr);
    EXPECT_EQ(Own(regexp, "[[Construct]]"), "bool:1/0");
    EXPECT_EQ(Own(JS_Standard_Builtin_RegExp_Prototype, "[[Class]]"), "string:RegExp/0");
    RValue result = RValue_Undefined();
    regexp->m_callCpp(result, nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(JS_PendingExceptionText(), "ReferenceError: unimplemented function");
    // Clearing the first exception makes the next check see only the one raised by new.
    JS_ClearPendingException();

    RValue args[] = {ObjectValue(regexp)};
    F_JSNew(result, nullptr, nullptr, 1, args);
    EXPECT_STREQ(JS_PendingExceptionText(), "TypeError: Trying to construct something that isn't a function");
    EXPECT_EQ(result.Kind(), VALUE_UNDEFINED);
}

// Running start-up again keeps both the engine object and Object.prototype at the same addresses.
TEST_F(StandardObjects, ASecondStartUpOnTheSameGlobalObjectChangesNothing) {
    ZQObjectBase* vt = g_pVTObject;
    ZQObjectBase* prototype = g_ZQJSStandardBuiltInObjectPrototype;
    INITIALIZE_JavaScript();
    EXPECT_EQ(g_pVTObject, vt);
    EXPECT_EQ(g_ZQJSStandardBuiltInObjectPrototype, prototype);
}

// Each code point is mapped by itself. The title-case ǅ lowers to ǆ and uppers to Ǆ. Digits,
// 0x110000 and -1 come back unchanged.
TEST(CaseMapping, SimpleMappingsAndCodePointsWithout) {
    const struct {
        int32_t in, lower, upper;
    } cases[] = {
        {'A', 'a', 'A'},
        {'z', 'z', 'Z'},
        {0x00C9, 0x00E9, 0x00C9}, // É
        {0x03A3, 0x03C3, 0x03A3}, // Σ
        {0x01C5, 0x01C6, 0x01C4}, // ǅ, a title-case letter
        {'5', '5', '5'},
        {0x110000, 0x110000, 0x110000},
        {-1, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_tolower(c.in), c.lower) << c.in;
        EXPECT_EQ(utf8_toupper(c.in), c.upper) << c.in;
    }
}

} // namespace
