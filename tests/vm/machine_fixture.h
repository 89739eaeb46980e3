// Running assembled programs on the bytecode machine: a fixture with eight
// global and eight instance variable names (g0..g7, v0..v7; ids name v0..v7
// in messages and as property names), a global
// object, and two fake instances (plain objects with eight slots) as self
// and other. Run assembles the text, runs it as one code block and returns
// the value the block leaves.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bytecode_asm.h"
#include "core/values/code.h"
#include "core/values/object_base.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "error_capture.h"
#include "test_values.h"
#include "vm/bytecode.h"
#include "vm/exceptions.h"
#include "vm/machine.h"

// A one-row array value holding one reference of its record.
inline RValue ArrayValue() {
    ZQRValue owner = RealArray({1, 2});
    RValue v;
    COPY_RValue(&v, &owner);
    return v;
}

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_nGlobalVariables = 8;
        g_nInstanceVariables = 8;
        Code_Variable_Init(8, 8, 4);
        for (int i = 0; i < 8; ++i) {
            Code_Variable_Find_Set(("g" + std::to_string(i)).c_str(), VARIABLE_SCOPE_GLOBAL, i);
            Code_Variable_Find_Set(("v" + std::to_string(i)).c_str(), VARIABLE_SCOPE_INSTANCE, i);
        }
        // The flat name list, by which messages and properties name ids.
        for (int i = 0; i < 8; ++i) Code_Variable_Find(("v" + std::to_string(i)).c_str());
        g_pGlobal = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
        m_self = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
        m_other = ZQObjectBase::Alloc(8, VALUE_UNSET, true);
        JS_ClearPendingException();
    }
    void TearDown() override {
        JS_ClearPendingException();
        ZQObjectBase::Free(m_self);
        ZQObjectBase::Free(m_other);
        ZQObjectBase::Free(g_pGlobal);
        g_pGlobal = nullptr;
        FINALIZE_Code_Variable();
        FINALIZE_Variable_Main();
        g_nGlobalVariables = g_nInstanceVariables = 0;
    }

    // A code block over the words (owned by the returned entry).
    static std::unique_ptr<CCode> Block(const std::vector<uint32_t>& words, int locals = 4, int start = 0) {
        auto code = std::make_unique<CCode>(-1, false);
        auto* buffer = new VMWriteBuffer(16);
        for (uint32_t w : words) buffer->Add(1, w);
        code->m_pVM = buffer;
        code->m_localCount = locals;
        code->m_offsetInParent = start;
        code->m_pName = "test_block";
        return code;
    }

    // The entries pre-decoding gives `code` with fusion on, whatever the
    // run's setting (ZQ_VM_UNFUSED), up to the closing entry: what it notes
    // is checked in the unfused run too, where the code ran through the
    // handlers.
    static std::vector<VMDecoded> FusedEntries(const CCode* code) {
        VMBuffer copy;
        copy.m_pBuffer = code->m_pVM->m_pBuffer;
        copy.m_size = code->m_pVM->m_size;
        const bool fused = g_VMFuseRuns;
        g_VMFuseRuns = true;
        const bool converted = copy.convertBuffer();
        g_VMFuseRuns = fused;
        EXPECT_TRUE(converted);
        std::vector<VMDecoded> entries;
        const auto* table = static_cast<const VMDecoded*>(copy.m_pConvertedBuffer);
        for (int i = 0; table != nullptr && table[i].handler != nullptr; ++i) entries.push_back(table[i]);
        return entries;
    }
    // Bit n set for each VMFused step n noted on the code's entries.
    static uint32_t FusedSteps(const CCode* code) {
        uint32_t steps = 0;
        for (const VMDecoded& e : FusedEntries(code)) steps |= 1u << e.fused;
        return steps;
    }

    static std::vector<uint32_t> Words(const std::string& text) {
        std::string error;
        std::vector<uint32_t> words = bc::AssembleWords(text, &error);
        EXPECT_EQ(error, "") << text;
        return words;
    }

    // Runs the program; the result starts unset (a block that leaves nothing
    // leaves it so).
    RValue Run(const std::string& text, std::vector<RValue> args = {}, int locals = 4) {
        std::unique_ptr<CCode> code = Block(Words(text), locals);
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, nullptr, static_cast<int>(args.size()),
                 args.empty() ? nullptr : args.data(), 0, nullptr);
        return result;
    }

    // The result as "kind:text" ("unset" when the block left nothing), released.
    std::string RunText(const std::string& text, std::vector<RValue> args = {}) {
        RValue v = Run(text, std::move(args));
        if (v.Kind() == VALUE_UNSET) return "unset";
        std::string d = Describe(v);
        FREE_RValue(&v);
        return d;
    }

    // The message of the machine error the program raises ("" for none).
    std::string ErrorOf(const std::string& text) {
        ErrorCapture capture;
        RValue v = Run(text);
        FREE_RValue(&v);
        return capture.LastMessage();
    }

    ZQObjectBase* m_self = nullptr;
    ZQObjectBase* m_other = nullptr;
};
