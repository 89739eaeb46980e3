// The Object constructor and its built-ins: the edge list.
#include <gtest/gtest.h>

#include "standard_object_fixture.h"
#include "vm/objects/array_object.h"
#include "vm/objects/js_object.h"

namespace {

using ObjectBuiltinsTest = StandardObjectTest;

// Object called as a function: no argument or null makes a new object of class "Object", a number
// is wrapped as class "Number", and an object argument comes back as the same pointer. The
// internal constructor does the same for an object, a bool and undefined.
TEST_F(ObjectBuiltinsTest, CallAndConstruct) {
    RValue& plain = Run(F_JSObjectCall);
    ASSERT_EQ(plain.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(plain.pObj->m_className, "Object");
    EXPECT_EQ(Run(F_JSObjectCall, {OfKind(VALUE_NULL)}).Kind(), VALUE_OBJECT);
    RValue& number = Run(F_JSObjectCall, {Real(3)});
    ASSERT_EQ(number.Kind(), VALUE_OBJECT);
    EXPECT_STREQ(number.pObj->m_className, "Number");
    ZQObjectBase* object = NewObject();
    EXPECT_EQ(Run(F_JSObjectCall, {ObjectValue(object)}).pObj, object);
    EXPECT_EQ(Run(F_JSObjectConstructor_Internal, {ObjectValue(object)}).pObj, object);
    EXPECT_STREQ(Run(F_JSObjectConstructor_Internal, {Bool(false)}).pObj->m_className, "Boolean");
    EXPECT_STREQ(Run(F_JSObjectConstructor_Internal, {RValue_Undefined()}).pObj->m_className, "Object");

    // Object.prototype.toString names the class.
    EXPECT_EQ(Out(Run(F_JS_Object_prototype_toString, Wrapper("Boolean", Bool(true)), {})),
              "[object Boolean]");
    // toString writes the receiver's class name into "[object ...]", and valueOf hands back the
    // receiver itself.
    EXPECT_EQ(Out(Run(F_JS_Object_prototype_toString, object, {})), "[object Object]");
    EXPECT_EQ(Run(F_JS_Object_prototype_valueOf, object, {}).pObj, object);
}

TEST_F(ObjectBuiltinsTest, PrototypesAndCreate) {
    // create(null) still yields an object; getPrototypeOf then reports the missing prototype as an
    // object-kind value with a null pointer rather than as null.
    RValue& bare = Run(F_JS_Object_create, {OfKind(VALUE_NULL)});
    ASSERT_EQ(bare.Kind(), VALUE_OBJECT);
    RValue& none = Run(F_JS_Object_getPrototypeOf, {bare});
    EXPECT_EQ(none.Kind(), VALUE_OBJECT);
    EXPECT_EQ(none.pObj, nullptr);

    ZQObjectBase* prototype = NewObject();
    Define(prototype, "p", Real(1));
    ZQObjectBase* descriptors = NewObject();
    ZQObjectBase* d = NewObject();
    Define(d, "value", Real(5));
    Define(d, "enumerable", Bool(true));
    Define(descriptors, "x", ObjectValue(d));
    // create sets the prototype and defines x on the new object alone; its descriptor gives only
    // value and enumerable, so the stored flags read 1.
    RValue& made = Run(F_JS_Object_create, {ObjectValue(prototype), ObjectValue(descriptors)});
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    EXPECT_EQ(made.pObj->m_pPrototype, prototype);
    EXPECT_EQ(Own(made.pObj, "x"), "number:5/1");
    EXPECT_EQ(Own(prototype, "x"), "<none>");

    // A number is refused both as the prototype for create and as the argument to getPrototypeOf.
    Run(F_JS_Object_create, {Real(1)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Run(F_JS_Object_getPrototypeOf, {Real(1)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");

    // isPrototypeOf: a bool along the chain, the real 0 for a non-object.
    RValue& yes = Run(F_JS_Object_prototype_isPrototypeOf, prototype, {made});
    EXPECT_EQ(yes.Kind(), VALUE_BOOL);
    EXPECT_EQ(yes.val, 1);
    // The reverse question is false: made does not lie on prototype's chain.
    EXPECT_EQ(Run(F_JS_Object_prototype_isPrototypeOf, made.pObj, {ObjectValue(prototype)}).val, 0);
    RValue& number = Run(F_JS_Object_prototype_isPrototypeOf, prototype, {Real(3)});
    EXPECT_EQ(Describe(number), Describe(Real(0)));
}

// hasOwnProperty answers with a bool and tests presence, so "u" counts although its value is
// undefined, while "toString" is not an own name. propertyIsEnumerable answers with a real: 1 for
// e, 0 for h, which is writable only, and 0 for u, defined like e but holding undefined.
TEST_F(ObjectBuiltinsTest, OwnPropertyQueriesAndTheirKinds) {
    ZQObjectBase* object = NewObject();
    Define(object, "e", Real(1));
    Define(object, "h", Real(2), RVALUE_FLAG_WRITABLE);
    Define(object, "u", RValue_Undefined());
    RValue& has = Run(F_JS_Object_prototype_hasOwnProperty, object, {Str("u")});
    EXPECT_EQ(has.Kind(), VALUE_BOOL);
    EXPECT_EQ(has.val, 1);
    EXPECT_EQ(Run(F_JS_Object_prototype_hasOwnProperty, object, {Str("toString")}).val, 0);
    RValue& enumerable = Run(F_JS_Object_prototype_propertyIsEnumerable, object, {Str("e")});
    EXPECT_EQ(Describe(enumerable), Describe(Real(1)));
    EXPECT_EQ(Describe(Run(F_JS_Object_prototype_propertyIsEnumerable, object, {Str("h")})),
              Describe(Real(0)));
    EXPECT_EQ(Describe(Run(F_JS_Object_prototype_propertyIsEnumerable, object, {Str("u")})),
              Describe(Real(0)));

    // The descriptor for h reports value 2, writable true and enumerable false, each stored on the
    // descriptor with flags 7; an absent name gives undefined instead of an object.
    RValue& descriptor = Run(F_JS_Object_getOwnPropertyDescriptor, {ObjectValue(object), Str("h")});
    ASSERT_EQ(descriptor.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(descriptor.pObj, "value"), "number:2/7");
    EXPECT_EQ(Own(descriptor.pObj, "writable"), "bool:1/7");
    EXPECT_EQ(Own(descriptor.pObj, "enumerable"), "bool:0/7");
    EXPECT_EQ(Run(F_JS_Object_getOwnPropertyDescriptor, {ObjectValue(object), Str("none")}).Kind(),
              VALUE_UNDEFINED);
}

// The names in an Array object's elements, with their attributes.
std::string Names(const RValue& array) {
    // EXPECT rather than ASSERT lets a non-object still return a marker text, so the caller's
    // comparison fails with something readable.
    EXPECT_EQ(array.Kind(), VALUE_OBJECT);
    // store is null for a non-object, and when JS_Array_Store gives null; both cases end in "<no
    // array>".
    ZQObjectBase* store = array.Kind() == VALUE_OBJECT ? JS_Array_Store(array.pObj) : nullptr;
    if (store == nullptr) return "<no array>";
    std::string text;
    for (uint32_t i = 0; i < JS_Array_Length(store); ++i) {
        const RValue* v = store->GetSlotValue(static_cast<int>(i));
        // Elements are joined with single spaces, each shown as its text, a slash and its flags.
        text += (i > 0 ? " " : "") + TextOf(*v) + "/" + std::to_string(v->flags);
    }
    return text;
}

// keys lists only enumerable own names: "inherited" sits on the prototype, "[[hidden]]" is left
// out, and "n", writable only, is not enumerable. getOwnPropertyNames adds n but still omits
// [[hidden]]; its order is not fixed, so both orders pass. Each listed name is stored with flags
// 7.
TEST_F(ObjectBuiltinsTest, KeysAndOwnPropertyNames) {
    ZQObjectBase* object = NewObject(NewObject());
    Define(object->m_pPrototype, "inherited", Real(0));
    Define(object, "e", Real(1));
    Define(object, "[[hidden]]", Real(2));
    Define(object, "n", Real(3), RVALUE_FLAG_WRITABLE);
    EXPECT_EQ(Names(Run(F_JS_Object_keys, {ObjectValue(object)})), "e/7");
    std::string all = Names(Run(F_JS_Object_getOwnPropertyNames, {ObjectValue(object)}));
    EXPECT_TRUE(all == "e/7 n/7" || all == "n/7 e/7") << all;
    // An object with no properties gives an empty array, and a string argument throws.
    EXPECT_EQ(Names(Run(F_JS_Object_keys, {ObjectValue(NewObject())})), "");
    Run(F_JS_Object_keys, {Str("text")});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");

    // An array's enumerable elements are listed by their indices.
    ZQObjectBase* array = JS_Array_New(0);
    RValue value = Real(9);
    // Elements set with kAll at indices 0 and 1 come back from keys as the names "0" and "1".
    SetArrayEntryWithFlags(JS_Array_Store(array), 0, &value, kAll);
    SetArrayEntryWithFlags(JS_Array_Store(array), 1, &value, kAll);
    EXPECT_EQ(Names(Run(F_JS_Object_keys, {ObjectValue(array)})), "0/7 1/7");
}

TEST_F(ObjectBuiltinsTest, DefinePropertyAndDefineProperties) {
    ZQObjectBase* object = NewObject();
    ZQObjectBase* d = NewObject();
    Define(d, "value", Str("v"));
    Define(d, "writable", Bool(true));
    // defineProperty returns the target itself; a descriptor with value and writable but neither
    // enumerable nor configurable stores flags 4, writable alone.
    RValue& same = Run(F_JS_Object_defineProperty, {ObjectValue(object), Str("a"), ObjectValue(d)});
    EXPECT_EQ(same.pObj, object);
    EXPECT_EQ(Own(object, "a"), "string:v/4");
    // Not configurable: changing its enumerability is refused.
    ZQObjectBase* change = NewObject();
    Define(change, "enumerable", Bool(true));
    Run(F_JS_Object_defineProperty, {ObjectValue(object), Str("a"), ObjectValue(change)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    // A number in place of the descriptor object throws as well.
    Run(F_JS_Object_defineProperty, {ObjectValue(object), Str("b"), Real(1)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");

    // A descriptor with both "value" and "get" fails before anything is defined.
    ZQObjectBase* good = NewObject();
    Define(good, "value", Real(1));
    ZQObjectBase* bad = NewObject();
    Define(bad, "value", Real(2));
    Define(bad, "get", ObjectValue(NewFunction(nullptr)));
    ZQObjectBase* both = NewObject();
    Define(both, "g", ObjectValue(good));
    Define(both, "b", ObjectValue(bad));
    ZQObjectBase* target = NewObject();
    Run(F_JS_Object_defineProperties, {ObjectValue(target), ObjectValue(both)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    EXPECT_EQ(Own(target, "g"), "<none>");

    // defineProperties also rejects a properties argument that is not an object: a number,
    // undefined or null.
    for (RValue properties : {Real(1), RValue_Undefined(), OfKind(VALUE_NULL)}) {
        Run(F_JS_Object_defineProperties, {ObjectValue(target), properties});
        EXPECT_EQ(Thrown(), "TypeError: NoMessage") << Describe(properties);
    }
}

// An extensible object with no properties is not sealed; after preventExtensions it is both sealed
// and frozen, having no property left to check.
TEST_F(ObjectBuiltinsTest, SealFreezeAndExtensibility) {
    ZQObjectBase* empty = NewObject();
    EXPECT_EQ(Run(F_JS_Object_isSealed, {ObjectValue(empty)}).val, 0);
    EXPECT_EQ(Run(F_JS_Object_isExtensible, {ObjectValue(empty)}).val, 1);
    Run(F_JS_Object_preventExtensions, {ObjectValue(empty)});
    EXPECT_EQ(Run(F_JS_Object_isSealed, {ObjectValue(empty)}).val, 1);
    EXPECT_EQ(Run(F_JS_Object_isFrozen, {ObjectValue(empty)}).val, 1);
    EXPECT_EQ(Run(F_JS_Object_isExtensible, {ObjectValue(empty)}).val, 0);

    // A configurable but not enumerable property does not count.
    ZQObjectBase* hidden = NewObject();
    Define(hidden, "h", Real(1), RVALUE_FLAG_CONFIGURABLE);
    Run(F_JS_Object_preventExtensions, {ObjectValue(hidden)});
    EXPECT_EQ(Run(F_JS_Object_isSealed, {ObjectValue(hidden)}).val, 1);

    ZQObjectBase* object = NewObject();
    Define(object, "s", Str("text"));
    Define(object, "n", Real(1));
    // s reads 5 after seal and 1 after freeze; with enumerable 1 and writable 4 as the texts above
    // read, seal leaves enumerable and writable, and freeze then clears writable.
    Run(F_JS_Object_seal, {ObjectValue(object)});
    EXPECT_EQ(Own(object, "s"), "string:text/5");
    EXPECT_EQ(Run(F_JS_Object_isSealed, {ObjectValue(object)}).val, 1);
    // Sealed but not frozen while its properties stay writable.
    EXPECT_EQ(Run(F_JS_Object_isFrozen, {ObjectValue(object)}).val, 0);
    RValue& frozen = Run(F_JS_Object_freeze, {ObjectValue(object)});
    EXPECT_EQ(frozen.pObj, object);
    EXPECT_EQ(Own(object, "s"), "string:text/1");
    EXPECT_EQ(Run(F_JS_Object_isFrozen, {ObjectValue(object)}).val, 1);
    // Writing n on the frozen object with the last argument true leaves a pending TypeError
    // instead of storing, and n keeps 1; the exception is cleared so it does not stay pending for
    // later checks.
    RValue value = Hold(Real(2));
    JS_Object_Put(object, &value, "n", true);
    EXPECT_EQ(std::string(JS_PendingExceptionText()), "TypeError: NoMessage");
    JS_ClearPendingException();
    EXPECT_EQ(Own(object, "n"), "number:1/1");
}

} // namespace
