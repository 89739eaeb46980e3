// Error objects and Error.prototype.toString.
#include <gtest/gtest.h>

#include "error_capture.h"
#include "standard_object_fixture.h"
#include "vm/objects/js_error.h"

namespace {

using ErrorTest = StandardObjectTest;

// NativeErrorCall is given its kind's name and the prototype to use, and builds an object of class
// Error whose own name and message have flags 0.
TEST_F(ErrorTest, ErrorObjectsCarryNameAndMessageOnTheirKindsPrototype) {
    ZQObjectBase* prototype = NewObject();
    prototype->m_className = "[[Error]]";
    RValue result = RValue_Undefined();
    RValue message = Hold(Str("x"));
    NativeErrorCall("TypeError", prototype, result, nullptr, nullptr, 1, &message);
    ASSERT_EQ(result.Kind(), VALUE_OBJECT);
    ZQObjectBase* error = result.pObj;
    EXPECT_STREQ(error->m_className, "Error");
    EXPECT_EQ(error->m_pPrototype, prototype);
    EXPECT_EQ(Own(error, "message"), "string:x/0");
    EXPECT_EQ(Own(error, "name"), "string:TypeError/0");
    ZQObjectBase* holder = error->m_pHidden[OBJECT_HIDDEN_PROTOTYPE];
    ASSERT_NE(holder, nullptr);
    // Describe of an object value starts with "object:", seven characters, so substr(7) keeps only
    // the error's own text; the holder's constructor points back to the error with flags 6.
    EXPECT_EQ(Own(holder, "constructor"), "object:" + Describe(ObjectValue(error)).substr(7) + "/6");
    EXPECT_EQ(Out(Run(JS_Error_prototype_toString, error, {})), "TypeError: x");

    // With no argument the message is an empty string, so toString gives the name alone.
    RValue& bare = Run(F_JSErrorCall);
    EXPECT_EQ(Own(bare.pObj, "message"), "string:/0");
    EXPECT_EQ(Out(Run(JS_Error_prototype_toString, bare.pObj, {})), "Error");
    // A number message is turned into its text, so 42 reads "42".
    RValue& number = Run(F_JSURIErrorCall, {Real(42)});
    EXPECT_EQ(Out(Run(JS_Error_prototype_toString, number.pObj, {})), "URIError: 42");

    // undefined has no text form for the string argument getter.
    ErrorCapture errors;
    // The getter's complaint shows through ErrorCapture, yet the call still makes an error with an
    // empty message.
    RValue& undefinedMessage = Run(F_JSErrorCall, {RValue_Undefined()});
    EXPECT_NE(errors.LastShown().find("incorrect type"), std::string::npos) << errors.LastShown();
    ASSERT_EQ(undefinedMessage.Kind(), VALUE_OBJECT);
    EXPECT_EQ(Own(undefinedMessage.pObj, "message"), "string:/0");
}

TEST_F(ErrorTest, ToStringJoinsOnlyWhatIsNotEmpty) {
    struct Case {
        RValue name;
        RValue message;
        const char* expected;
    };
    // An empty name or message drops the ": " between them, and a non-string name is written as
    // its text, as undefined and 1 show.
    const Case cases[] = {
        {Str(""), Str("m"), "m"},    {Str("N"), Str(""), "N"},
        {Str(""), Str(""), ""},      {RValue_Undefined(), Str("m"), "undefined: m"},
        {Real(1), Str("m"), "1: m"},
    };
    for (const Case& c : cases) {
        ZQObjectBase* error = NewObject();
        error->m_className = "Error";
        Define(error, "name", c.name);
        Define(error, "message", c.message);
        EXPECT_EQ(Out(Run(JS_Error_prototype_toString, error, {})), c.expected);
    }
    // The prototypes themselves are of class "[[Error]]".
    ZQObjectBase* prototype = NewObject();
    prototype->m_className = "[[Error]]";
    Run(JS_Error_prototype_toString, prototype, {});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

} // namespace
