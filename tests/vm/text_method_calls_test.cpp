// Member calls on a primitive text, as the machine runs them (a property
// access on the text, then call.v with the text as this): the built-in
// String methods read the text itself and no String object is made, and
// every case answers as the general path does, which calls the same method
// on the text's String object. Script methods and callbacks still see a
// String object as this; a method changed on the prototype is the one
// called next.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calls_fixture.h"
#include "core/values/collector.h"
#include "core/values/variable_slot_hooks.h"
#include "vm/calls.h"
#include "vm/objects/array_object.h"
#include "vm/objects/conversions.h"
#include "vm/objects/function_objects.h"
#include "vm/objects/js_json.h"
#include "vm/objects/operators.h"
#include "vm/objects/properties.h"
#include "vm/objects/property_iterator.h"
#include "vm/objects/standard_objects.h"

namespace {

class TextMethodCallsTest : public CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        g_fJSGarbageCollection = true;
        g_pScopeHead = g_pGlobal;
        INITIALIZE_JavaScript();
    }
    void TearDown() override {
        for (int i = 0; i < 8; ++i) FREE_RValue(g_pGlobal->GetSlotValue(i));
        FREE_RValue(&g_exceptionVar);
        g_pScopeHead = nullptr;
        JS_ResetRuntime();
        g_fJSGarbageCollection = false;
        CallsTest::TearDown();
    }

    // A value as "kind:text"; an array as its elements; a thrown exception
    // as "throws: text" (and cleared).
    static std::string Show(const RValue& v) {
        if (g_fDoExceptionUnwind) {
            std::string thrown = std::string("throws: ") + JS_PendingExceptionText();
            JS_ClearPendingException();
            return thrown;
        }
        if (v.Kind() == VALUE_OBJECT && v.pObj != nullptr && JS_IsArrayObject(v.pObj)) {
            ZQObjectBase* store = JS_Array_Store(v.pObj);
            std::string text = "array:";
            for (uint32_t k = 0; store != nullptr && k < JS_Array_Length(store); ++k)
                text += (k > 0 ? "|" : "") + TextOf(store->m_slots[k]);
            return text;
        }
        return v.Kind() == VALUE_UNSET ? "unset" : Describe(v);
    }

    // Sets global slot `slot` (property v<slot> of the global object).
    static void SetGlobal(int slot, const RValue& v) {
        RValue* cell = g_pGlobal->GetSlotValue(slot);
        FREE_RValue(cell);
        COPY_RValue(cell, &v);
    }

    // The machine's member call `this.name(args...)` with `self` in global
    // 0 and the arguments (released here) in globals 1 and up; `made` gets
    // the number of objects the call left registered.
    std::string MemberCall(const RValue& self, const char* name, std::vector<RValue> args,
                           int* made = nullptr) {
        SetGlobal(0, self);
        std::string program;
        for (size_t i = args.size(); i > 0; --i) {
            SetGlobal(static_cast<int>(i), args[i - 1]);
            program += "push.v global." + std::to_string(100000 + i) + "\n";
        }
        program += "push.v global.100000\npush.v global.100000\npush.v prop." +
                   std::to_string(Code_Variable_Find(name)) + "\ncall.v " + std::to_string(args.size()) +
                   "\n";
        const int32_t before = g_slotObjects.m_count;
        RValue result = Run(program);
        if (made != nullptr) *made = g_slotObjects.m_count - before;
        std::string shown = Show(result);
        FREE_RValue(&result);
        Release(args);
        return shown;
    }

    // The general path: the method read from the text's String object and
    // called with that object as this (the arguments are released here).
    std::string OnStringObject(const RValue& text, const char* name, std::vector<RValue> args, int* made) {
        const int32_t before = g_slotObjects.m_count;
        RValue object = RValue_Undefined();
        EXPECT_EQ(F_JS_ToObject(object, text), JS_CONVERT_DONE);
        RValue function = RValue_Undefined();
        F_JS_Object_Get(object.pObj, &function, name);
        RValue result = RValue_Undefined();
        Call_RValue(object.pObj, &result, &function, static_cast<int>(args.size()), args.data());
        *made = g_slotObjects.m_count - before;
        std::string shown = Show(result);
        FREE_RValue(&result);
        FREE_RValue(&function);
        Release(args);
        return shown;
    }

    // A script function object whose code is `text`.
    RValue ScriptFunction(const std::string& text, int length) {
        auto script = std::make_unique<CScript>("script");
        script->m_pCode = Block(Words(text), 4).release(); // the script owns its code
        m_scripts.push_back(std::move(script));
        CScriptRef* function = JS_SetupFunction(nullptr, length, false);
        function->m_callScript = m_scripts.back().get();
        function->m_pCode = m_scripts.back()->m_pCode;
        RValue v = RValue_Undefined();
        v.pObj = function;
        v.kind = VALUE_OBJECT;
        return v;
    }

    // push.v self.<id> of a member name: what a script reads of its this.
    static std::string ReadOfThis(const char* name) {
        return "push.v self." +
               std::to_string(VARIABLE_ID_BASE + g_variableSlotHooks.findAllocSlot(g_pGlobal, name)) + "\n";
    }

    static void Release(std::vector<RValue>& values) {
        for (RValue& v : values) FREE_RValue(&v);
    }
    // Defines a data property (writable, configurable, not enumerable, as
    // the built-in methods are).
    static void Define(ZQObjectBase* object, const char* name, RValue value) {
        value.flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE;
        EXPECT_EQ(JS_DefineOwnProperty(object, name, &value, false), JS_DEFINE_DONE) << name;
        FREE_RValue(&value);
    }
    static bool Delete(ZQObjectBase* object, const char* name) {
        RValue result = RValue_Undefined();
        JS_DeleteProperty(object, &result, name, false);
        return result.Kind() == VALUE_BOOL && result.val != 0;
    }
};

struct TextCase {
    const char* text;
    const char* method;
    std::vector<RValue> (*args)();
    const char* expected;
};

// Every built-in String method on a text, through the machine and through
// the String object: the same answer, and the text's call makes no String
// object (the machine's run makes only its locals object besides what the
// method makes).
TEST_F(TextMethodCallsTest, BuiltInMethodsAnswerAsOnTheStringObject) {
    const TextCase cases[] = {
        {"hello world", "replace",
         [] {
             return std::vector<RValue>{Str("world"), Str("[$&]")};
         },
         "string:hello [world]"},
        {"aXbXc", "replace",
         [] {
             return std::vector<RValue>{Str("X"), Str("[$&|$`|$']")};
         },
         "string:a[X|a|bXc]bXc"},
        {"abc", "replace",
         [] {
             return std::vector<RValue>{Str("b"), Str("$$")};
         },
         "string:a$c"},
        {"abc", "replace",
         [] {
             return std::vector<RValue>{Str("b"), Str("$1")};
         },
         "string:a$1c"},
        {"abc", "replace",
         [] {
             return std::vector<RValue>{Str("b"), Str("x$")};
         },
         "string:ax$c"},
        {"abc", "replace",
         [] {
             return std::vector<RValue>{Str(""), Str("-")};
         },
         "string:-abc"},
        {"abc", "replace",
         [] {
             return std::vector<RValue>{Str("z"), Str("-")};
         },
         "string:abc"},
        {"a1b", "replace",
         [] {
             return std::vector<RValue>{Real(1), Real(22)};
         },
         "string:a22b"},
        {"h\xC3\xA9llo", "replace",
         [] {
             return std::vector<RValue>{Str("\xC3\xA9"), Str("e")};
         },
         "string:hello"},
        {"abc", "replace", [] { return std::vector<RValue>{Str("b")}; }, "string:aundefinedc"},
        {"abcabc", "indexOf",
         [] {
             return std::vector<RValue>{Str("c"), Real(3)};
         },
         "number:5"},
        {"abcabc", "lastIndexOf", [] { return std::vector<RValue>{Str("bc")}; }, "number:4"},
        {"abc", "charAt", [] { return std::vector<RValue>{Real(1)}; }, "string:b"},
        {"abc", "charAt", [] { return std::vector<RValue>{Real(5)}; }, "string:"},
        {"abc", "charCodeAt", [] { return std::vector<RValue>{Real(0)}; }, "number:97"},
        {"a,b,,c", "split", [] { return std::vector<RValue>{Str(",")}; }, "array:a|b||c"},
        {"abc", "split", [] { return std::vector<RValue>{}; }, "array:abc"},
        {"a\xC3\xA9", "toUpperCase", [] { return std::vector<RValue>{}; }, "string:A\xC3\x89"},
        {"ABC", "toLowerCase", [] { return std::vector<RValue>{}; }, "string:abc"},
        {"  x \n", "trim", [] { return std::vector<RValue>{}; }, "string:x"},
        {"abc", "slice", [] { return std::vector<RValue>{Real(-2)}; }, "string:bc"},
        {"abc", "substring",
         [] {
             return std::vector<RValue>{Real(2), Real(0)};
         },
         "string:ab"},
        {"ab", "concat",
         [] {
             return std::vector<RValue>{Str("c"), Real(1)};
         },
         "string:abc1"},
        {"b", "localeCompare", [] { return std::vector<RValue>{Str("a")}; }, "number:1"},
        {"abc", "toString", [] { return std::vector<RValue>{}; }, "string:abc"},
        {"abc", "valueOf", [] { return std::vector<RValue>{}; }, "string:abc"},
        {"", "toString", [] { return std::vector<RValue>{}; }, "string:"},
        {"abc", "match", [] { return std::vector<RValue>{Str("b")}; },
         "throws: ReferenceError: unimplemented function"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "." + c.method);
        RValue text = Str(c.text);
        int madeByText = 0, madeByObject = 0;
        EXPECT_EQ(MemberCall(text, c.method, c.args(), &madeByText), c.expected);
        EXPECT_EQ(OnStringObject(text, c.method, c.args(), &madeByObject), c.expected);
        // Less the machine's locals object on the one side and the String
        // object on the other, both make the same objects (a thrown error
        // makes more of its own on the machine).
        const int locals = 1, stringObject = 1;
        if (std::string(c.expected).rfind("throws", 0) != 0) {
            EXPECT_EQ(madeByText - locals, madeByObject - stringObject);
        }
        FREE_RValue(&text);
    }
}

// Methods that are not the built-ins' own: a script method on
// String.prototype (or Object.prototype) sees a String object of the text
// as this; Object.prototype's built-ins see one too; a replacement function
// is called with one; what a text holds itself (length, an index) is
// answered as before.
TEST_F(TextMethodCallsTest, OtherMethodsSeeAStringObject) {
    RValue text = Str("abc");
    // this.[[PrimitiveValue]] and this.length, as a script reads them.
    Define(JS_Standard_Builtin_String_Prototype, "zzz_text",
           ScriptFunction(ReadOfThis("[[PrimitiveValue]]") + "ret.v\n", 0));
    Define(g_ZQJSStandardBuiltInObjectPrototype, "zzz_length",
           ScriptFunction(ReadOfThis("length") + "ret.v\n", 0));
    EXPECT_EQ(MemberCall(text, "zzz_text", {}), "string:abc");
    EXPECT_EQ(MemberCall(text, "zzz_length", {}), "number:3");
    // Object.prototype's own built-ins read the object's own properties.
    EXPECT_EQ(MemberCall(text, "hasOwnProperty", {Str("length")}),
              MemberCall(text, "hasOwnProperty", {Str("0")}));
    EXPECT_EQ(MemberCall(text, "propertyIsEnumerable", {Str("1")}), "number:1");
    EXPECT_EQ(MemberCall(text, "propertyIsEnumerable", {Str("length")}), "number:0");
    EXPECT_EQ(MemberCall(text, "hasOwnProperty", {Str("replace")}), "bool:0");
    // The replacement function: this, then its first and last arguments.
    RValue replacer = ScriptFunction(
        ReadOfThis("[[PrimitiveValue]]") + "push.v arg.0\nadd.v.v\npush.v arg.2\nadd.v.v\nret.v\n", 3);
    EXPECT_EQ(MemberCall(text, "replace", {Str("b"), replacer}), "string:aabcbabcc");
    // Own properties of the text.
    SetGlobal(0, text);
    const auto read = [this](const char* name) {
        return RunText("push.v global.100000\npush.v prop." + std::to_string(Code_Variable_Find(name)) +
                       "\n");
    };
    EXPECT_EQ(read("length"), "number:3");
    EXPECT_EQ(read("1"), "string:b");
    EXPECT_EQ(read("zzz_none"), "undefined:undefined");
    // A missing method is not callable, as on the String object.
    EXPECT_EQ(MemberCall(text, "zzz_none", {}), "throws: TypeError: Invalid callv target #2");
    FREE_RValue(&text);
}

// A getter on String.prototype is called with a String object as this.
TEST_F(TextMethodCallsTest, GettersOnThePrototypeSeeAStringObject) {
    RValue getter = ScriptFunction(ReadOfThis("length") + "ret.v\n", 0);
    ZQObjectBase* accessor = JS_NewAccessorObject();
    RValue* get = accessor->GetSlotValue(0);
    get->pObj = getter.pObj;
    get->flags = 0;
    get->kind = VALUE_ACCESSOR;
    RValue descriptor = RValue_Undefined();
    descriptor.pObj = accessor;
    descriptor.kind = VALUE_OBJECT;
    descriptor.flags = RVALUE_FLAG_CONFIGURABLE;
    ASSERT_EQ(JS_DefineOwnProperty(JS_Standard_Builtin_String_Prototype, "zzz_size", &descriptor, false),
              JS_DEFINE_DONE);
    RValue text = Str("abcd");
    SetGlobal(0, text);
    EXPECT_EQ(
        RunText("push.v global.100000\npush.v prop." + std::to_string(Code_Variable_Find("zzz_size")) + "\n"),
        "number:4");
    FREE_RValue(&text);
}

// A method replaced, deleted or shadowed on the chain after it was called
// is the one the next call finds.
TEST_F(TextMethodCallsTest, ChangesToThePrototypeAreSeenAtTheNextCall) {
    RValue text = Str("abc");
    EXPECT_EQ(MemberCall(text, "toUpperCase", {}), "string:ABC");
    RValue replaced = ScriptFunction("push.d 7\nconv.d.v\nret.v\n", 0);
    Define(JS_Standard_Builtin_String_Prototype, "toUpperCase", replaced);
    EXPECT_EQ(MemberCall(text, "toUpperCase", {}), "number:7");
    // Written by a script's plain store, through the holder's property.
    SetGlobal(1, replaced);
    RValue proto = RValue_Undefined();
    proto.pObj = JS_Standard_Builtin_String_Prototype;
    proto.kind = VALUE_OBJECT;
    SetGlobal(2, proto);
    EXPECT_EQ(RunText("push.v global.100001\npush.v global.100002\npop.v.v prop." +
                      std::to_string(Code_Variable_Find("trim")) + "\n"),
              "unset");
    EXPECT_EQ(MemberCall(text, "trim", {}), "number:7");
    // Deleted from String.prototype: Object.prototype's, then none.
    Define(g_ZQJSStandardBuiltInObjectPrototype, "toUpperCase",
           ScriptFunction("push.d 8\nconv.d.v\nret.v\n", 0));
    EXPECT_TRUE(Delete(JS_Standard_Builtin_String_Prototype, "toUpperCase"));
    EXPECT_EQ(MemberCall(text, "toUpperCase", {}), "number:8");
    EXPECT_TRUE(Delete(g_ZQJSStandardBuiltInObjectPrototype, "toUpperCase"));
    EXPECT_EQ(MemberCall(text, "toUpperCase", {}), "throws: TypeError: Invalid callv target #2");
    // A built-in method moved to another name still takes the text.
    RValue slice;
    JS_GetProperty(JS_Standard_Builtin_String_Prototype, &slice, "slice");
    Define(JS_Standard_Builtin_String_Prototype, "zzz_cut", slice);
    EXPECT_EQ(MemberCall(text, "zzz_cut", {Real(1)}), "string:bc");
    FREE_RValue(&text);
}

// A String object made by new String keeps its methods and is this itself.
TEST_F(TextMethodCallsTest, StringObjectsCallTheSameMethods) {
    RValue text = Str("hello world");
    RValue object = RValue_Undefined();
    ASSERT_EQ(F_JS_ToObject(object, text), JS_CONVERT_DONE);
    EXPECT_EQ(MemberCall(object, "replace", {Str("world"), Str("[$&]")}), "string:hello [world]");
    EXPECT_EQ(MemberCall(object, "indexOf", {Str("o")}), "number:4");
    EXPECT_EQ(MemberCall(object, "toString", {}), "string:hello world");
    RValue same = ScriptFunction("push.v self.100000\nret.v\n", 0);
    Define(JS_Standard_Builtin_String_Prototype, "zzz_v0", same);
    // Its own variable v0 (slot 0), written here, is what the method reads.
    *object.pObj->GetSlotValue(0) = RValue_Real(5);
    EXPECT_EQ(MemberCall(object, "zzz_v0", {}), "number:5");
    FREE_RValue(&text);
}

// A String object stores its two properties in their slots directly: it
// lists, describes and writes them as one made by adding them by name.
TEST_F(TextMethodCallsTest, StringObjectsHoldWhatAddingByNameGives) {
    const auto listing = [](ZQObjectBase* object) {
        std::string text;
        ZQObject_PropertyNameIterator names(object, 0);
        names.m_includeInternal = true;
        RValue name = RValue_Undefined(), value;
        while (names.Next(&name, &value))
            text += TextOf(name) + "=" + Describe(value) + "/" + std::to_string(value.flags) + ";";
        FREE_RValue(&name);
        return text;
    };
    for (const char* text : {"", "ab", "h\xC3\xA9\xF0\x9F\x98\x80"}) {
        SCOPED_TRACE(text);
        RValue argument = Str(text);
        RValue made = RValue_Undefined();
        JS_String(made, nullptr, nullptr, 1, &argument);
        ASSERT_EQ(made.Kind(), VALUE_OBJECT);
        ZQObjectBase* byName = JS_NewPlainObject();
        byName->m_className = "String";
        byName->m_pPrototype = JS_Standard_Builtin_String_Prototype;
        byName->Add("[[PrimitiveValue]]", argument, 0);
        RValue length;
        JS_GetOwnProperty(made.pObj, &length, "length");
        byName->Add("length", length.val, 0);
        byName->m_pfnGetOwnProperty = made.pObj->m_pfnGetOwnProperty;
        EXPECT_EQ(listing(made.pObj), listing(byName));
        for (const char* name : {"length", "[[PrimitiveValue]]", "0"}) {
            RValue a, b;
            JS_GetOwnProperty(made.pObj, &a, name);
            JS_GetOwnProperty(byName, &b, name);
            EXPECT_EQ(Describe(a) + "/" + std::to_string(a.flags),
                      Describe(b) + "/" + std::to_string(b.flags))
                << name;
        }
        // Not writable, not configurable.
        RValue other = RValue_Real(9);
        EXPECT_EQ(JS_DefineOwnProperty(made.pObj, "length", &other, false), JS_DEFINE_REJECTED);
        FREE_RValue(&argument);
    }
}

// A replacement whose expansion would be longer than a text may be is a
// RangeError, found while measuring, before anything is allocated.
TEST_F(TextMethodCallsTest, ReplacementsPastTheLongestTextThrow) {
    RValue text = Str((std::string(1 << 20, 'a') + "X").c_str());
    std::string pattern;
    for (int i = 0; i < 3000; ++i) pattern += "$`"; // 3000 copies of 1 MB
    EXPECT_EQ(MemberCall(text, "replace", {Str("X"), Str(pattern.c_str())}), "throws: RangeError: NoMessage");
    EXPECT_EQ(MemberCall(text, "replace", {Str("X"), Str("$`")}).size(),
              std::string("string:").size() + (2u << 20));
    FREE_RValue(&text);
}

} // namespace
