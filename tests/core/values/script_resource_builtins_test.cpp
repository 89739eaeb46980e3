// The script resource built-ins through the function table: queries by
// index, and script_execute with no, some and too many arguments and on a
// callable object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builtin_call.h"
#include "code_chunks.h"
#include "code_only_record.h"
#include "console_capture.h"
#include "core/base/error.h"
#include "core/settings/run_settings.h"
#include "core/settings/run_state.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/script.h"
#include "error_capture.h"
#include "function_call.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "one_script_game.h"
#include "resource_fixture.h"
#include "runtime_fixture.h"
#include "temp_save_area.h"

namespace {

// What the script saw on its last call.
std::vector<std::string> g_seen;

ZQRValue& RecordArguments(CInstance*, CInstance*, ZQRValue& result, int argc, ZQRValue** args) {
    g_seen.clear();
    for (int i = 0; i < argc; ++i)
        g_seen.push_back(args[i]->Kind() == VALUE_STRING ? Text(*args[i])
                                                         : std::to_string(static_cast<int>(args[i]->val)));
    result = ZQRValue("done");
    return result;
}

const SCompiledFunction kCode[] = {
    {"vtl_Script_scr_record", RecordArguments, nullptr},
};

class ScriptBuiltins : public RuntimeFixture<QuietResourceTest> {
protected:
    void SetUp() override {
        Header_Reset();
        g_seen = {"not called"};
        Code_LoadCompiledRecord(FillCodeOnlyRecord<kCode>);
        std::string why;
        ASSERT_TRUE(LoadOneScriptGame("scr_record", kCode, &m_image, &why)) << why;
        ASSERT_TRUE(Script_Prepare());
    }
    std::vector<uint8_t> m_image;
};

TEST_F(ScriptBuiltins, QueriesByIndex) {
    EXPECT_EQ(Num("script_exists", {N(1)}), 1);
    EXPECT_EQ(Num("script_exists", {N(0)}), 0);
    EXPECT_EQ(Text(CallBuiltin("script_get_name", {N(1)})), "scr_record");
    EXPECT_EQ(Text(CallBuiltin("script_name", {N(7)})), "<undefined>");
    EXPECT_EQ(Text(CallBuiltin("script_get_text", {N(7)})), "");
}

TEST_F(ScriptBuiltins, ExecuteWithNoSomeAndTooManyArguments) {
    const int savedCount = g_ArgumentCount;
    ZQRValue result = CallBuiltin("script_execute", {N(1)});
    EXPECT_EQ(Text(result), "done");
    EXPECT_TRUE(g_seen.empty()) << "no arguments";

    CallBuiltin("script_execute", {N(1), N(4), ZQRValue("two")});
    EXPECT_EQ(g_seen, (std::vector<std::string>{"4", "two"}));

    std::vector<ZQRValue> many = {N(1)};
    for (int i = 1; i <= 20; ++i) many.push_back(N(i));
    CallBuiltin("script_execute", many);
    ASSERT_EQ(g_seen.size(), 15u) << "at most 15 reach the script";
    EXPECT_EQ(g_seen.front(), "1");
    EXPECT_EQ(g_seen.back(), "15");
    EXPECT_EQ(g_ArgumentCount, savedCount) << "restored after the call";
    EXPECT_EQ(errors.Shown().size(), 0u);
}

// A callable object (a method or function object, with the script object
// runtime on) stands in for the script index: it runs once, with the
// arguments after it, and its answer is the call's.
int g_objectCalls = 0;
std::vector<std::string> g_objectSaw;

BUILTIN(CalledObject) {
    ++g_objectCalls;
    g_objectSaw.clear();
    for (int i = 0; i < argc; ++i) g_objectSaw.push_back(Text(ZQRValue(args[i])));
    ZQCreateString(&result, "answered");
}

TEST_F(ScriptBuiltins, ExecuteCallsACallableObjectOnce) {
    g_fJSGarbageCollection = true;
    g_objectCalls = 0;
    auto* function = new CScriptRef(0, VALUE_UNSET);
    function->m_callCpp = CalledObject;
    function->m_className = "Function";
    RValue bits = RValue_Undefined();
    bits.pObj = function;
    bits.flags = 0;
    bits.kind = VALUE_OBJECT;
    const ZQRValue callable(ZQRValue::kAdopt, bits);

    const ZQRValue result = CallBuiltin("script_execute", {callable, ZQRValue("one"), ZQRValue("two")});
    EXPECT_EQ(g_objectCalls, 1);
    EXPECT_EQ(g_objectSaw, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(Text(result), "answered");
    EXPECT_EQ(g_seen, (std::vector<std::string>{"not called"})) << "no script by index";
    EXPECT_EQ(errors.Shown().size(), 0u);
    g_fJSGarbageCollection = false;
    ZQObjectBase::Free(function); // a value does not own the object it names
}

TEST_F(ScriptBuiltins, OnlyAnErrorOfThisCallIsReported) {
    Code_Error_Occured = true; // left by an earlier error
    EXPECT_EQ(Text(CallBuiltin("script_execute", {N(1)})), "done");
    EXPECT_EQ(errors.Shown().size(), 0u);
}

TEST_F(ScriptBuiltins, MissingScriptOrNoTargetReportsAndLeavesUndefined) {
    EXPECT_EQ(CallBuiltin("script_execute", {N(0), N(5)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(TakeError(), "Trying to execute non-existing script.");
    // No target at all: argument 0 is not read.
    EXPECT_EQ(CallBuiltin("script_execute", {}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(TakeError(), "Trying to execute non-existing script.");
    EXPECT_EQ(g_seen, (std::vector<std::string>{"not called"}));
}

} // namespace
