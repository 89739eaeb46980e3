// Properties and descriptors: the define rules as a table, [[Get]] with
// getters, [[Put]] and [[CanPut]] along the chain, the own-property
// operation found up the chain, delete on objects and element stores,
// descriptor conversion both ways, and SameValue.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "object_fixture.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"

namespace {

using PropertiesTest = ObjectModelTest;

// Holds the `self` that GetterReturningX was last called with, so a test can check which object a
// getter ran for.
ZQObjectBase* g_getterSelf = nullptr;
// Reads `x` from `self` and returns ten times it when it is a real, so an object with x = 4 yields
// 40.
BUILTIN(GetterReturningX) {
    g_getterSelf = reinterpret_cast<ZQObjectBase*>(self);
    RValue x;
    JS_GetProperty(reinterpret_cast<ZQObjectBase*>(self), &x, "x");
    // Any other kind of `x`, including int32 or a missing property, gives -1. A wrong receiver
    // therefore shows up as a different number.
    result = RValue_Real(x.Kind() == VALUE_REAL ? x.val * 10 : -1);
}
// Holds the first argument RecordingSetter last received. It is undefined when the setter was
// called with no arguments.
RValue g_setterValue;
// Holds the object RecordingSetter last ran for. Tests compare it with the object the write
// started on.
ZQObjectBase* g_setterSelf = nullptr;
BUILTIN(RecordingSetter) {
    g_setterSelf = reinterpret_cast<ZQObjectBase*>(self);
    // Guards on `argc` so a call without arguments records undefined instead of reading past
    // `args`.
    g_setterValue = argc > 0 ? args[0] : RValue_Undefined();
}
// Always yields 2, so a read through it is told apart from GetterReturningX's multiples of ten.
BUILTIN(OtherGetter) {
    result = RValue_Real(2);
}

// One row of the define table. It gives the state of property "p" before the call, the descriptor
// and throw switch passed in, and the expected result and final state.
struct DefineCase {
    const char* what;
    // The property before: kind unset for none.
    RValue current;
    // When false, the loop clears OBJECT_FLAG_EXTENSIBLE before defining.
    bool extensible;
    // The value and flag bits to define. UnsetValue() stands for an empty descriptor.
    RValue descriptor;
    // Passed as the throw argument: on rejection, true turns JS_DEFINE_REJECTED into
    // JS_DEFINE_THROW.
    bool throwOnReject;
    // One of the JS_DEFINE_* results.
    int expected;
    const char* after; // Own() of the property afterwards
};

// Checks JS_DefineOwnProperty against a table of existing properties, extensibility and
// descriptors.
TEST_F(PropertiesTest, DefineRules) {
    // Flag numbers, as the case names bear out: 4 is writable, 2 configurable, 1 enumerable, 7 all
    // three and 0 frozen. So 4 to 6 adds configurable and 4 to 5 adds enumerable.
    const DefineCase cases[] = {
        {"new property", UnsetValue(), true, WithFlags(Real(1), 7), false, JS_DEFINE_DONE, "number:1/7"},
        {"new property, not extensible", UnsetValue(), false, WithFlags(Real(1), 7), false,
         JS_DEFINE_REJECTED, "<none>"},
        {"not extensible, throw set", UnsetValue(), false, Real(1), true, JS_DEFINE_THROW, "<none>"},
        {"undefined is replaced even when frozen", WithFlags(OfKind(VALUE_UNDEFINED), 0), true,
         WithFlags(Real(5), 1), false, JS_DEFINE_DONE, "number:5/1"},
        {"same value and attributes on a frozen property", WithFlags(Real(3), 0), false,
         WithFlags(Real(3), 0), false, JS_DEFINE_DONE, "number:3/0"},
        {"int32 3 is the same as real 3? kinds differ", WithFlags(Real(3), 0), true, WithFlags(Int32(3), 0),
         false, JS_DEFINE_REJECTED, "number:3/0"},
        {"other value on a frozen property", WithFlags(Real(3), 0), true, WithFlags(Real(4), 0), false,
         JS_DEFINE_REJECTED, "number:3/0"},
        {"other value on a frozen property, throw", WithFlags(Real(3), 0), true, WithFlags(Real(4), 0), true,
         JS_DEFINE_THROW, "number:3/0"},
        {"bools are never the same", WithFlags(Bool(true), 0), true, WithFlags(Bool(true), 0), false,
         JS_DEFINE_REJECTED, "bool:1"},
        {"writable non-configurable takes a new value", WithFlags(Real(3), 4), true, WithFlags(Real(4), 4),
         false, JS_DEFINE_DONE, "number:4/4"},
        {"non-configurable cannot become configurable", WithFlags(Real(3), 4), true, WithFlags(Real(3), 6),
         false, JS_DEFINE_REJECTED, "number:3/4"},
        {"non-configurable cannot become enumerable", WithFlags(Real(3), 4), true, WithFlags(Real(3), 5),
         false, JS_DEFINE_REJECTED, "number:3/4"},
        {"configurable property takes anything", WithFlags(Real(3), 2), true, WithFlags(Str("s"), 1), false,
         JS_DEFINE_DONE, "string:s/1"},
        {"empty descriptor changes nothing", WithFlags(Real(3), 0), true, UnsetValue(), false, JS_DEFINE_DONE,
         "number:3/0"},
    };
    // Every case runs on a fresh object, so no row sees another row's property.
    for (const DefineCase& c : cases) {
        SCOPED_TRACE(c.what);
        ZQObjectBase* object = NewObject();
        // An unset current value means the property does not exist yet, so no slot is made.
        if (c.current.Kind() != VALUE_UNSET) {
            // Writes the starting value straight into the slot instead of defining it. This is
            // what lets a frozen, flags-0 starting state exist at all.
            RValue* slot = object->FindOrAllocValue("p");
            COPY_RValue(slot, &c.current);
        }
        // Clearing the flag makes the object refuse new properties. It leaves existing ones alone.
        if (!c.extensible) object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
        // Defines from a copy because the table entry is const. The copy is released afterwards.
        RValue descriptor = c.descriptor;
        EXPECT_EQ(JS_DefineOwnProperty(object, "p", &descriptor, c.throwOnReject), c.expected);
        std::string after = Own(object, "p");
        // For bool rows only the first six characters are compared. For example "bool:1/0" becomes
        // "bool:1", so the flag suffix is ignored.
        if (std::string(c.after).rfind("bool", 0) == 0) after = after.substr(0, 6);
        EXPECT_EQ(after, c.after);
        FREE_RValue(&descriptor);
        // Releases whatever the row's starting value holds, through a copy because the row is
        // const.
        RValue current = c.current;
        FREE_RValue(&current);
    }
}

// Turning an accessor into a data property: the descriptor asks for all of 7, but enumerable comes
// from the old accessor.
TEST_F(PropertiesTest, AccessorAndDataSwapKeepOnlyTheAttributesTheyHad) {
    ZQObjectBase* getter = NewFunction(GetterReturningX);
    ZQObjectBase* object = NewObject();
    // A configurable, non-enumerable accessor turned into a data property.
    RValue accessor = Accessor(getter, nullptr, RVALUE_FLAG_CONFIGURABLE);
    ASSERT_EQ(JS_DefineOwnProperty(object, "a", &accessor, false), JS_DEFINE_DONE);
    // With kAll, the accessor that was only configurable ends as 6, writable plus configurable
    // without enumerable.
    RValue data = WithFlags(Real(1), kAll);
    EXPECT_EQ(JS_DefineOwnProperty(object, "a", &data, false), JS_DEFINE_DONE);
    EXPECT_EQ(Own(object, "a"), "number:1/6");
    // An enumerable one keeps the bit.
    RValue enumerable = Accessor(getter, nullptr, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_ENUMERABLE);
    ASSERT_EQ(JS_DefineOwnProperty(object, "b", &enumerable, false), JS_DEFINE_DONE);
    // This accessor was enumerable too, so the same kAll descriptor now gives 7.
    EXPECT_EQ(JS_DefineOwnProperty(object, "b", &data, false), JS_DEFINE_DONE);
    EXPECT_EQ(Own(object, "b"), "number:1/7");
    // A non-configurable data property does not become an accessor.
    Define(object, "c", Real(1), RVALUE_FLAG_WRITABLE);
    RValue again = Accessor(getter, nullptr, 0);
    EXPECT_EQ(JS_DefineOwnProperty(object, "c", &again, true), JS_DEFINE_THROW);
    EXPECT_EQ(Own(object, "c"), "number:1/4");
}

// Redefining an accessor with an accessor follows the configurable rule
// instead of ending the run.
TEST_F(PropertiesTest, AccessorOverAccessorFollowsTheConfigurableRule) {
    ZQObjectBase* getter = NewFunction(GetterReturningX);
    ZQObjectBase* other = NewFunction(OtherGetter);
    ZQObjectBase* object = NewObject();
    RValue first = Accessor(getter, nullptr, RVALUE_FLAG_CONFIGURABLE);
    ASSERT_EQ(JS_DefineOwnProperty(object, "v", &first, false), JS_DEFINE_DONE);
    RValue second = Accessor(other, nullptr, RVALUE_FLAG_CONFIGURABLE);
    // Both are configurable, so the getter is replaced. The read that follows runs OtherGetter and
    // gives 2, not a multiple of ten.
    EXPECT_EQ(JS_DefineOwnProperty(object, "v", &second, false), JS_DEFINE_DONE);
    RValue out = UnsetValue();
    EXPECT_EQ(F_JS_Object_Get(object, &out, "v"), 0);
    EXPECT_EQ(Describe(out), "number:2");

    // With flags 0 the accessor is frozen.
    RValue fixed = Accessor(getter, nullptr, 0);
    ASSERT_EQ(JS_DefineOwnProperty(object, "w", &fixed, false), JS_DEFINE_DONE);
    RValue replaced = Accessor(other, nullptr, 0);
    // A different getter is refused.
    EXPECT_EQ(JS_DefineOwnProperty(object, "w", &replaced, false), JS_DEFINE_REJECTED);
    RValue same = Accessor(getter, nullptr, 0);
    // The identical getter counts as no change and succeeds.
    EXPECT_EQ(JS_DefineOwnProperty(object, "w", &same, false), JS_DEFINE_DONE);
}

// The getter sits on the prototype, but it receives the object the lookup started from.
TEST_F(PropertiesTest, GetCallsTheGetterWithTheObjectTheWalkStartedFrom) {
    ZQObjectBase* prototype = NewObject();
    ZQObjectBase* object = NewObject(prototype);
    RValue accessor = Accessor(NewFunction(GetterReturningX), nullptr, kAll);
    ASSERT_EQ(JS_DefineOwnProperty(prototype, "g", &accessor, false), JS_DEFINE_DONE);
    Define(object, "x", Real(4));
    RValue out = UnsetValue();
    EXPECT_EQ(F_JS_Object_Get(object, &out, "g"), 0);
    // It reads x = 4 from `object`, not from the prototype, so the result is 4 × 10 = 40.
    EXPECT_EQ(Describe(out), "number:40");
    EXPECT_EQ(g_getterSelf, object);
    // No getter: undefined. No property: unset.
    RValue setterOnly = Accessor(nullptr, NewFunction(RecordingSetter), kAll);
    ASSERT_EQ(JS_DefineOwnProperty(object, "s", &setterOnly, false), JS_DEFINE_DONE);
    EXPECT_EQ(F_JS_Object_Get(object, &out, "s"), 0);
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    // A missing name leaves `out` unset, which is distinct from the undefined that a setter-only
    // accessor yields.
    EXPECT_EQ(F_JS_Object_Get(object, &out, "missing"), 0);
    EXPECT_EQ(out.Kind(), VALUE_UNSET);
}

// [[Put]] on an existing own property changes only its value, and a new property gets all three
// flags.
TEST_F(PropertiesTest, PutKeepsOwnAttributesAndGivesNewPropertiesAll) {
    ZQObjectBase* object = NewObject();
    Define(object, "kept", Real(1), RVALUE_FLAG_WRITABLE);
    RValue two = Real(2);
    JS_Object_Put(object, &two, "kept", true);
    // Flags stay 4, as the property was defined with writable only.
    EXPECT_EQ(Own(object, "kept"), "number:2/4");
    JS_Object_Put(object, &two, "fresh", true);
    EXPECT_EQ(Own(object, "fresh"), "number:2/7");

    // Flags 0 make "fixed" read-only. A put with throw false fails silently and raises no
    // exception unwind.
    Define(object, "fixed", Real(1), 0);
    JS_Object_Put(object, &two, "fixed", false);
    EXPECT_EQ(Own(object, "fixed"), "number:1/0");
    EXPECT_FALSE(g_fDoExceptionUnwind);
    // The same write with throw true leaves a TypeError pending, and the value stays 1.
    JS_Object_Put(object, &two, "fixed", true);
    EXPECT_STREQ(JS_PendingExceptionText(), "TypeError: NoMessage");
    EXPECT_EQ(Own(object, "fixed"), "number:1/0");
}

TEST_F(PropertiesTest, PutAlongTheChain) {
    ZQObjectBase* prototype = NewObject();
    ZQObjectBase* object = NewObject(prototype);
    // An inherited read-only property blocks the write.
    Define(prototype, "ro", Real(1), 0);
    // A read-only data property found on the prototype makes the write impossible, even though the
    // object has no own "ro".
    EXPECT_FALSE(JS_CanPut(object, "ro"));
    RValue five = Real(5);
    JS_Object_Put(object, &five, "ro", false);
    // The refused write does not create a shadowing own property.
    EXPECT_EQ(Own(object, "ro"), "<none>");
    // An inherited setter is called with the object, and nothing is defined.
    RValue accessor = Accessor(nullptr, NewFunction(RecordingSetter), kAll);
    ASSERT_EQ(JS_DefineOwnProperty(prototype, "acc", &accessor, false), JS_DEFINE_DONE);
    EXPECT_TRUE(JS_CanPut(object, "acc"));
    // The inherited setter runs with `object` as self and receives the value 5. No own property
    // "acc" appears.
    JS_Object_Put(object, &five, "acc", true);
    EXPECT_EQ(g_setterSelf, object);
    EXPECT_EQ(Describe(g_setterValue), "number:5");
    EXPECT_EQ(Own(object, "acc"), "<none>");
    // An accessor without a setter cannot be written.
    RValue getterOnly = Accessor(NewFunction(OtherGetter), nullptr, kAll);
    ASSERT_EQ(JS_DefineOwnProperty(object, "g", &getterOnly, false), JS_DEFINE_DONE);
    // A getter-only accessor has nothing to call on write, so [[CanPut]] is false even though the
    // property is the object's own.
    EXPECT_FALSE(JS_CanPut(object, "g"));
    // Not extensible: inherited writable data allows nothing new.
    Define(prototype, "rw", Real(1));
    object->m_flags &= ~OBJECT_FLAG_EXTENSIBLE;
    // An inherited writable property still reports [[CanPut]] after the object stops being
    // extensible.
    EXPECT_TRUE(JS_CanPut(object, "rw"));
    // A name found nowhere would need a new own property, which a non-extensible object refuses.
    EXPECT_FALSE(JS_CanPut(object, "unknown"));
}

// Asked for each object on the way; answers "magic" on any object.
std::vector<ZQObjectBase*> g_asked;
// Records each object it is asked about and answers 7 only for "magic". It receives the object
// being asked, not the one the function pointer was read from.
void MagicOwnProperty(ZQObjectBase* object, RValue* out, const char* name) {
    g_asked.push_back(object);
    *out = UnsetValue();
    if (std::string(name) == "magic") *out = Real(7);
}

// Builds start → middle → magic → top, where only magic carries MagicOwnProperty. Start and middle
// have no operation of their own.
TEST_F(PropertiesTest, TheOwnPropertyOperationComesFromUpTheChain) {
    ZQObjectBase* top = NewObject();
    ZQObjectBase* magic = NewObject(top);
    ZQObjectBase* middle = NewObject(magic);
    ZQObjectBase* start = NewObject(middle);
    magic->m_pfnGetOwnProperty = reinterpret_cast<void*>(&MagicOwnProperty);
    start->m_pfnGetOwnProperty = nullptr;
    middle->m_pfnGetOwnProperty = nullptr;
    Define(top, "t", Real(1));
    g_asked.clear();
    RValue out;
    JS_GetProperty(start, &out, "t");
    EXPECT_EQ(Describe(out), "number:1");
    // Start and middle each used magic's operation, and magic used its own. Top does not appear,
    // so its lookup went through an operation other than MagicOwnProperty.
    EXPECT_EQ(g_asked, (std::vector<ZQObjectBase*>{start, middle, magic}));
    g_asked.clear();
    JS_GetOwnProperty(start, &out, "magic");
    EXPECT_EQ(Describe(out), "number:7");
    // An own-property query still borrows magic's operation, but it asks only `start`.
    EXPECT_EQ(g_asked, (std::vector<ZQObjectBase*>{start}));
    // No operation anywhere: nothing is found.
    ZQObjectBase* bare = NewObject();
    bare->m_pfnGetOwnProperty = nullptr;
    JS_GetProperty(bare, &out, "t");
    EXPECT_EQ(out.Kind(), VALUE_UNSET);
}

// Builds a chain of 41 objects that define "depth" at levels 0, 10, 20, 30 and 40.
TEST_F(PropertiesTest, DeepChainFindsTheNearestValue) {
    ZQObjectBase* object = NewObject();
    Define(object, "depth", Real(0));
    for (int i = 1; i <= 40; ++i) {
        object = NewObject(object);
        if (i % 10 == 0) Define(object, "depth", Real(i));
    }
    RValue out;
    JS_GetProperty(object, &out, "depth");
    // The last object made, i = 40, defines depth itself. Its 40 therefore hides 30, 20, 10 and 0.
    EXPECT_EQ(Describe(out), "number:40");
    EXPECT_TRUE(JS_HasProperty(object, "depth"));
    // A missing name makes the lookup go through all 41 objects before answering false.
    EXPECT_FALSE(JS_HasProperty(object, "nothing"));
}

// An array-like object: class name, element store in its hidden field.
ZQObjectBase* MakeArrayLike(ObjectModelTest* test, ZQObjectBase* object, const char* className, int length) {
    // The class name decides whether the element-store paths of [[Put]] and delete apply.
    object->m_className = className;
    ZQObjectBase* store = ZQObjectBase::Alloc(static_cast<uint32_t>(length), VALUE_UNDEFINED, false);
    // Fills each element with 10 + i and all flags, so a length of 3 gives 10, 11 and 12.
    for (int i = 0; i < length; ++i) {
        RValue* element = store->GetSlotValue(i);
        *element = WithFlags(Real(10 + i), kAll);
    }
    object->m_pHidden[OBJECT_HIDDEN_ELEMENTS] = store;
    (void)test;
    // Returned so the test can read the store directly.
    return store;
}

TEST_F(PropertiesTest, DeleteElementsAndProperties) {
    ZQObjectBase* array = NewObject();
    ZQObjectBase* store = MakeArrayLike(this, array, "Array", 3);
    RValue result = UnsetValue();
    // Index 5 lies past a store of 3 and is not an own property, so the delete reports false.
    JS_DeleteProperty(array, &result, "5", false);
    EXPECT_EQ(Describe(result), "bool:0");
    JS_DeleteProperty(array, &result, "1", false);
    EXPECT_EQ(Describe(result), "bool:1");
    // Deleting index 1 keeps all 3 slots and leaves slot 1 undefined. Element 2 is not shifted
    // down.
    EXPECT_EQ(store->m_slotCount, 3);
    EXPECT_EQ(store->GetSlotValue(1)->Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Describe(*store->GetSlotValue(2)), "number:12");

    ZQObjectBase* object = NewObject();
    Define(object, "gone", Real(1), RVALUE_FLAG_CONFIGURABLE);
    Define(object, "stays", Real(1), 0);
    JS_DeleteProperty(object, &result, "gone", true);
    EXPECT_EQ(Describe(result), "bool:1");
    EXPECT_EQ(Own(object, "gone"), "<none>");
    // Deleting a property that does not exist reports true, even in strict mode.
    JS_DeleteProperty(object, &result, "never", true);
    EXPECT_EQ(Describe(result), "bool:1");
    // A non-configurable property is never removed. JS_Object_Delete returns false with throw off
    // and raises nothing.
    EXPECT_FALSE(JS_Object_Delete(object, "stays", false));
    EXPECT_FALSE(g_fDoExceptionUnwind);
    JS_DeleteProperty(object, &result, "stays", false);
    EXPECT_EQ(Describe(result), "bool:0");
    EXPECT_FALSE(g_fDoExceptionUnwind);
    // Only the strict form leaves a TypeError pending. "stays" survives in every case.
    JS_DeleteProperty(object, &result, "stays", true);
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_EQ(Own(object, "stays"), "number:1/0");
}

TEST_F(PropertiesTest, PutOnArraysAndArgumentsWritesTheElementStore) {
    ZQObjectBase* array = NewObject();
    ZQObjectBase* store = MakeArrayLike(this, array, "Array", 2);
    Define(array, "0", Real(0)); // an own property makes [[Put]] take the array path
    RValue value = Str("e");
    // The write goes to slot 0 of the element store, not to the own "0" property.
    JS_Object_Put(array, &value, "0", false);
    EXPECT_EQ(Describe(*store->GetSlotValue(0)), "string:e");
    RValue descriptor = WithFlags(Real(9), kAll);
    // Index 4 on a store of 2 slots grows the store to 5 slots.
    JS_Array_Put(array, &descriptor, "4");
    EXPECT_EQ(store->m_slotCount, 5);
    EXPECT_EQ(Describe(*store->GetSlotValue(4)), "number:9");

    ZQObjectBase* arguments = NewObject();
    ZQObjectBase* argumentStore = MakeArrayLike(this, arguments, "Arguments", 1);
    // A numeric name on an Arguments object writes slot 3 of its element store.
    JS_Argument_Put(arguments, &descriptor, "3");
    EXPECT_EQ(Describe(*argumentStore->GetSlotValue(3)), "number:9");
    // A non-numeric name becomes an ordinary own property with all flags.
    JS_Argument_Put(arguments, &descriptor, "name");
    EXPECT_EQ(Own(arguments, "name"), "number:9/7");
    FREE_RValue(&value);
}

// F_JS_ToPropertyDescriptor returns 1 on failure and 0 on success. A non-object such as the real 1
// fails.
TEST_F(PropertiesTest, ToPropertyDescriptor) {
    ZQObjectBase* getter = NewFunction(GetterReturningX);
    RValue d = UnsetValue();
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &Hold(Real(1))), 1);

    ZQObjectBase* empty = NewObject();
    // An object without any descriptor fields gives an undefined value with no flags.
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &Hold(ObjectValue(empty))), 0);
    EXPECT_EQ(d.Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(d.flags, 0u);

    ZQObjectBase* data = NewObject();
    Define(data, "value", Real(3));
    Define(data, "writable", Bool(true));
    // The flags are set from the truthiness of each field, so "yes" turns enumerable on. The
    // missing "configurable" stays off.
    Define(data, "enumerable", Str("yes"));
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &Hold(ObjectValue(data))), 0);
    EXPECT_EQ(Describe(d), "number:3");
    EXPECT_EQ(d.flags, RVALUE_FLAG_WRITABLE | RVALUE_FLAG_ENUMERABLE);

    ZQObjectBase* both = NewObject();
    Define(both, "value", Real(3));
    Define(both, "get", ObjectValue(getter));
    // Both "value" and "get" present is a failure.
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &Hold(ObjectValue(both))), 1);

    ZQObjectBase* notCallable = NewObject();
    Define(notCallable, "set", Real(5));
    // A "set" that is not callable is a failure.
    EXPECT_EQ(F_JS_ToPropertyDescriptor(&d, &Hold(ObjectValue(notCallable))), 1);

    ZQObjectBase* accessor = NewObject();
    Define(accessor, "get", ObjectValue(getter));
    Define(accessor, "set", OfKind(VALUE_UNDEFINED));
    Define(accessor, "configurable", Real(1));
    ASSERT_EQ(F_JS_ToPropertyDescriptor(&d, &Hold(ObjectValue(accessor))), 0);
    ASSERT_TRUE(JS_IsAccessorDescriptor(&d));
    EXPECT_EQ(d.flags, RVALUE_FLAG_CONFIGURABLE);
    // An accessor descriptor holds the getter in slot 0 and the setter in slot 1. The undefined
    // setter becomes an accessor entry with a null object.
    EXPECT_EQ(d.pObj->GetSlotValue(0)->Kind(), VALUE_ACCESSOR);
    EXPECT_EQ(d.pObj->GetSlotValue(0)->pObj, getter);
    EXPECT_EQ(d.pObj->GetSlotValue(1)->Kind(), VALUE_ACCESSOR);
    EXPECT_EQ(d.pObj->GetSlotValue(1)->pObj, nullptr);
}

TEST_F(PropertiesTest, FromPropertyDescriptor) {
    RValue out = UnsetValue();
    RValue undefinedDescriptor = OfKind(VALUE_UNDEFINED);
    // An undefined descriptor converts to undefined, not to an object.
    F_JS_FromPropertyDescriptor(&out, &undefinedDescriptor);
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);

    RValue data = WithFlags(Real(3), RVALUE_FLAG_ENUMERABLE);
    F_JS_FromPropertyDescriptor(&out, &data);
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    ZQObjectBase* object = out.pObj;
    // Each field of the made object carries flags 7. The absent writable and configurable bits
    // come out as false.
    EXPECT_EQ(Own(object, "value"), "number:3/7");
    EXPECT_EQ(Own(object, "writable"), "bool:0/7");
    EXPECT_EQ(Own(object, "enumerable"), "bool:1/7");
    EXPECT_EQ(Own(object, "configurable"), "bool:0/7");

    ZQObjectBase* getter = NewFunction(GetterReturningX);
    RValue accessor = Accessor(getter, nullptr, RVALUE_FLAG_CONFIGURABLE);
    F_JS_FromPropertyDescriptor(&out, &accessor);
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    object = out.pObj;
    RValue get;
    JS_GetOwnProperty(object, &get, "get");
    EXPECT_EQ(get.pObj, getter);
    EXPECT_EQ(Own(object, "configurable"), "bool:1/7");
    // An accessor descriptor yields "get" and the flags but no "value".
    EXPECT_EQ(Own(object, "value"), "<none>");
}

// As this table records it, NaN differs from itself, 0 and -0 are the same, strings match by
// content and objects by identity.
TEST_F(PropertiesTest, SameValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ZQObjectBase* a = NewObject();
    ZQObjectBase* b = NewObject();
    struct Case {
        RValue x, y;
        bool same;
    } cases[] = {
        {Real(1), Real(1), true},
        {Real(nan), Real(nan), false},
        {Real(0.0), Real(-0.0), true},
        {Int32(5), Int32(5), true},
        {Int32(5), Real(5), false}, // kinds differ
        {Hold(Str("ab")), Hold(Str("ab")), true},
        {Hold(Str("ab")), Hold(Str("abc")), false},
        {OfKind(VALUE_UNDEFINED), OfKind(VALUE_UNDEFINED), true},
        {OfKind(VALUE_NULL), OfKind(VALUE_NULL), true},
        {OfKind(VALUE_NULL), OfKind(VALUE_UNDEFINED), false},
        {ObjectValue(a), ObjectValue(a), true},
        {ObjectValue(a), ObjectValue(b), false},
        {Bool(true), Bool(true), false}, // bools are never the same
    };
    // On a mismatch the message shows both values.
    for (const Case& c : cases)
        EXPECT_EQ(JS_SameValue(&c.x, &c.y), c.same) << Describe(c.x) << " " << Describe(c.y);
}

} // namespace
