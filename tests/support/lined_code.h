// A code block whose source text is its own assembly, one instruction per
// line, with one debug pair per line, so the machine knows the line of every
// instruction (breakpoint and single-step tests). The text must outlive the
// block.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bytecode_asm.h"
#include "core/values/code.h"
#include "vm/bytecode.h"

inline std::unique_ptr<CCode> LinedCode(const char* name, const std::string& text, int locals = 4) {
    std::vector<uint32_t> words;
    auto* pairs = new VMWriteBuffer(16);
    for (size_t lineStart = 0; lineStart < text.size();) {
        size_t end = text.find('\n', lineStart);
        if (end == std::string::npos) end = text.size();
        std::vector<uint32_t> line = bc::AssembleWords(text.substr(lineStart, end - lineStart) + "\n");
        pairs->Add(2, static_cast<uint32_t>(words.size() * 4), static_cast<uint32_t>(lineStart));
        words.insert(words.end(), line.begin(), line.end());
        lineStart = end + 1;
    }
    auto code = std::make_unique<CCode>(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    for (uint32_t w : words) buffer->Add(1, w);
    code->m_pVM = buffer;
    code->m_localCount = locals;
    code->m_pName = name;
    code->m_pText = text.c_str();
    code->m_pVMDebugInfo = pairs;
    return code;
}
