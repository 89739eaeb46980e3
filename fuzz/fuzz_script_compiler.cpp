// Arbitrary bytes as the script text of one code entry: the compiler either
// refuses it with a "FILE:LINE: what" message, no text and the string table
// as it was, or gives assembler text that the assembler takes whole, whose
// line marks start at the first instruction, rise with the code and name
// lines of the text. No input recurses without bound or reads outside the
// text.
//
// What the text can name besides the runtime's names: the resources obj_a
// (0) and rm_a (0), and the script scr_a (0).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bytecode_asm.h"
#include "script_compiler.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sc::RuntimeNames& runtime = sc::TheRuntimeNames();
    static const sc::GameNames game = [] {
        sc::GameNames names;
        names.resource = [](const std::string& name) -> std::optional<int> {
            if (name == "obj_a" || name == "rm_a" || name == "scr_a") return 0;
            return std::nullopt;
        };
        names.scripts = {"scr_a"};
        return names;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> strings = {"kept"};
    const sc::Compiled c = sc::Compile("f.script", text, runtime, game, &strings);
    if (!c.error.empty()) {
        Check(c.error.rfind("f.script:", 0) == 0);
        Check(c.assembly.empty() && c.variables.empty());
        Check(strings.size() == 1 && strings[0] == "kept");
        return 0;
    }
    Check(!strings.empty() && strings[0] == "kept");
    const bc::Assembled a = bc::Assemble(c.assembly);
    Check(a.error.empty());
    const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    Check(a.words.empty() || (!a.lines.empty() && a.lines[0].offset == 0));
    for (size_t i = 0; i < a.lines.size(); ++i) {
        Check(a.lines[i].line >= 1 && a.lines[i].line <= lines);
        Check(a.lines[i].offset < a.words.size() * 4);
        Check(i == 0 || a.lines[i].offset > a.lines[i - 1].offset);
    }
    return 0;
}
