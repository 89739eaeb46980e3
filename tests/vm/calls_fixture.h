// Calls on the bytecode machine: the machine fixture with a built-in
// test_sum (id 0, counting its calls) and scripts assembled from texts
// (ids 100000 + n). Objects the runtime makes during a test (function
// objects, locals, arguments objects) are released at its end. The
// exceptions fixture adds the hooks compiled try, catch and throw call.
#pragma once

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/values/script.h"
#include "machine_fixture.h"
#include "vm/objects/reserved_builtins.h"

inline int g_calls = 0;

inline BUILTIN(F_TestSum) {
    ++g_calls;
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].val;
    result = RValue_Real(sum * 10 + argc);
}

class CallsTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        Function_Reset();
        Function_Add("test_sum", F_TestSum, -1, true);
        g_calls = 0;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (ZQObjectBase* object = g_slotObjects.Get(i)) m_before.insert(object);
    }
    void TearDown() override {
        JS_ClearPendingException();
        std::vector<ZQObjectBase*> made;
        for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
            if (ZQObjectBase* object = g_slotObjects.Get(i); object != nullptr && m_before.count(object) == 0)
                made.push_back(object);
        for (ZQObjectBase* object : made) ZQObjectBase::Free(object);
        delete[] Script_Main_items;
        Script_Main_items = nullptr;
        Script_Main_number = 0;
        m_scripts.clear();
        FINALIZE_Code_Function();
        MachineTest::TearDown();
    }

    // Makes the given texts scripts 0, 1, ... (called as ids 100000 + n).
    void Scripts(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            auto script = std::make_unique<CScript>("script");
            script->m_pCode = Block(Words(text), 4).release(); // the script owns its code
            m_scripts.push_back(std::move(script));
        }
        Script_Main_items = new CScript*[m_scripts.size()];
        for (size_t i = 0; i < m_scripts.size(); ++i) Script_Main_items[i] = m_scripts[i].get();
        Script_Main_number = static_cast<int32_t>(m_scripts.size());
    }

    std::vector<std::unique_ptr<CScript>> m_scripts;
    std::set<ZQObjectBase*> m_before;
};

// The exception hooks as the compiled code calls them: test_sum is id 0,
// then the hook table: "$ERROR" 1 ... @@try_hook@@ 7, @@try_unhook@@ 8,
// @@throw@@ 9, @@finish_catch@@ 10, @@finish_finally@@ 11.
class ExceptionsTest : public CallsTest {
protected:
    void SetUp() override {
        CallsTest::SetUp();
        InitJavaScriptFunctions();
    }
    // "try (catch at `label`, finally at `finally`)" as the code's prefix;
    // offsets are those of the labels in the whole text.
    std::string Text(const std::string& body) {
        std::string text = body;
        for (const char* name : {"CATCH", "FINALLY"}) {
            const size_t at = text.find(std::string(name) + ":");
            std::string offset = "-1";
            if (at != std::string::npos) {
                std::string prefix = text.substr(0, at);
                for (const char* other : {"@CATCH", "@FINALLY"})
                    for (size_t p; (p = prefix.find(other)) != std::string::npos;)
                        prefix.replace(p, strlen(other), "0");
                offset = std::to_string(Words(prefix + "\nend:\n").size() * 4);
            }
            for (size_t p; (p = text.find(std::string("@") + name)) != std::string::npos;)
                text.replace(p, strlen(name) + 1, offset);
        }
        return text;
    }
};
