// A built-in answers the same whether compiled code calls it (through the
// call gate) or bytecode does (through the machine's library call), also
// when it writes no result: an action, or a query that returns early (a
// window query with no window, a pop of an empty stack) gives undefined.
#include <string>

#include "calls_fixture.h"
#include "core/registries/function_table.h"
#include "core/values/call_gates.h"

namespace {

bool g_haveWindow = false;

BUILTIN(F_ZzzAction) {}
BUILTIN(F_ZzzWindowWidth) {
    if (!g_haveWindow) return;
    result = RValue_Real(640);
}

TEST_F(CallsTest, ABuiltinAnswersAlikeFromCompiledCodeAndBytecode) {
    const int action = the_numb;
    Function_Add("zzz_action", F_ZzzAction, 0, true);
    const int width = the_numb;
    Function_Add("zzz_window_width", F_ZzzWindowWidth, 0, true);
    struct Case {
        int id;
        bool window;
        const char* expected;
    };
    const Case cases[] = {
        {action, false, "undefined:undefined"},
        {width, false, "undefined:undefined"},
        {width, true, "number:640"},
    };
    for (const Case& c : cases) {
        g_haveWindow = c.window;
        // Compiled code, into a result that held a text before.
        ZQRValue result("held before");
        ZQVTL_CallLegacyFunction(nullptr, nullptr, result, 0, c.id, nullptr);
        EXPECT_EQ(Describe(result), c.expected) << the_functions[c.id].f_name << " from compiled code";
        EXPECT_EQ(RunText("call.i " + std::to_string(c.id) + " 0\n"), c.expected)
            << the_functions[c.id].f_name << " from bytecode";
    }
    g_haveWindow = false;
}

} // namespace
