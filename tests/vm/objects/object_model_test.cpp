// The hooks the object runtime fills for the core, as the core calls them:
// ToNumber of an object, the printer's toString, the "dispose" lookup and
// the getter and setter of a descriptor found in a scope.
#include <gtest/gtest.h>

#include <string>

#include "core/base/memory_manager.h"
#include "core/registries/function_table.h"
#include "core/values/js_convert.h"
#include "core/values/value_text.h"
#include "core/values/variable_hooks.h"
#include "core/values/variables.h"
#include "object_fixture.h"

namespace {

using ObjectModelHooks = ObjectModelTest;

// Native function returning the number 7; used as valueOf, as a dispose function and as a getter.
BUILTIN(Seven) {
    result = RValue_Real(7);
}
// Native function returning a string, used as toString so its text can be searched for in the
// printer's output.
BUILTIN(Named) {
    ZQCreateString(&result, "named object");
}
// Keeps the last argument Store received, so a test can check after the call what a setter was
// given.
RValue g_stored;
BUILTIN(Store) {
    g_stored = args[0];
}

TEST_F(ObjectModelHooks, CoreConversionsReachObjects) {
    ZQObjectBase* object = NewObject();
    Define(object, "valueOf", ObjectValue(NewFunction(Seven)));
    Define(object, "toString", ObjectValue(NewFunction(Named)));
    RValue number = UnsetValue();
    // ToNumber of an object calls its valueOf, here Seven, and returns 0 on success.
    EXPECT_EQ(F_JS_ToNumber(number, ObjectValue(object)), 0);
    EXPECT_EQ(number.val, 7);

    const RValue value = ObjectValue(object);
    // Value_ToText hands back allocated text that must be returned through ZQ_Free.
    char* text = Value_ToText(&value);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("named object"), std::string::npos) << text;
    ZQ_Free(text);
}

TEST_F(ObjectModelHooks, DisposeIsFoundUpTheChain) {
    ZQObjectBase* prototype = NewObject();
    ZQObjectBase* object = NewObject(prototype);
    ZQObjectBase* dispose = NewFunction(Seven);
    Define(prototype, "dispose", ObjectValue(dispose));
    // GetDispose walks up to the prototype and returns a counted reference, hence the FREE_RValue.
    RValue found = ZQObjectBase::GetDispose(object);
    EXPECT_EQ(found.Kind(), VALUE_OBJECT);
    EXPECT_EQ(found.pObj, dispose);
    FREE_RValue(&found);
}

TEST_F(ObjectModelHooks, ScopeDescriptorsCallTheirFunctions) {
    ZQObjectBase* scope = NewObject();
    RValue descriptor = Accessor(NewFunction(Seven), NewFunction(Store), kAll);
    ASSERT_NE(g_VariableHooks.accessorGet, nullptr);
    RValue out = UnsetValue();
    // The descriptor's getter runs with scope as receiver; the setter then receives the assigned
    // value 3 as its first argument.
    g_VariableHooks.accessorGet(scope, &out, &descriptor);
    EXPECT_EQ(Describe(out), "number:7");
    RValue in = Real(3);
    g_VariableHooks.accessorSet(scope, &in, &descriptor);
    EXPECT_EQ(Describe(g_stored), "number:3");
}

} // namespace
