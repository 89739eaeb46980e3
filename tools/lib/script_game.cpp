// A manifest game's code compiled from script text: the files read and
// compiled in code-list order, assembled into one code set, and the
// variables the entries name sorted into the records of the variable chunk
// (one per chain key, so a name may be a local here and an instance
// variable there).
#include "script_game.h"

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "bytecode_asm.h"
#include "script_compiler.h"

namespace wad {

namespace {

// Script text larger than this is refused rather than read whole.
constexpr std::uintmax_t kMaxScriptBytes = 4u << 20;

bool ReadText(const std::filesystem::path& file, std::string* text, std::string* error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        *error = file.string() + ": no such script file";
        return false;
    }
    if (size > kMaxScriptBytes) {
        *error = file.string() + ": larger than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        *error = file.string() + ": cannot be read";
        return false;
    }
    return true;
}

// An entry's line table as the debug-information file holds it: pairs of a
// code offset and the byte offset, in the script's text, of the start of the
// source line whose instructions begin there (the runtime counts the line's
// number and finds its text from that offset).
std::vector<uint32_t> LineTable(const std::vector<bc::LineMark>& marks, const std::string& text) {
    std::vector<uint32_t> lineStarts = {0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') lineStarts.push_back(static_cast<uint32_t>(i + 1));
    std::vector<uint32_t> words;
    for (const bc::LineMark& mark : marks) {
        // The compiler marks only lines that hold tokens, so every mark names
        // one of the text's lines.
        if (mark.line == 0 || mark.line > lineStarts.size()) continue;
        words.push_back(mark.offset);
        words.push_back(lineStarts[mark.line - 1]);
    }
    return words;
}

template <typename Item>
void AddNames(std::map<std::string, int>& names, const std::vector<Item>& items) {
    for (size_t i = 0; i < items.size(); ++i) names.emplace(items[i].name, static_cast<int>(i));
}

} // namespace

bool CompileGameScripts(const GameManifest& m, const std::filesystem::path& dir, GameBytecode* out,
                        std::string* error) {
    *out = GameBytecode{};
    const std::string scriptPrefix = "vtl_Script_";
    // Resource names in the order the runtime's own lookup asks its tables.
    std::map<std::string, int> resources;
    sc::GameNames names;
    AddNames(resources, m.sprites);
    AddNames(resources, m.sounds);
    AddNames(resources, m.objects);
    AddNames(resources, m.paths);
    int scriptIndex = 0;
    for (const std::string& entry : m.code) {
        if (entry.rfind(scriptPrefix, 0) != 0) continue;
        const std::string name = entry.substr(scriptPrefix.size());
        resources.emplace(name, scriptIndex++);
        names.scripts.insert(name);
    }
    AddNames(resources, m.rooms);
    names.resource = [&resources](const std::string& name) -> std::optional<int> {
        auto it = resources.find(name);
        if (it == resources.end()) return std::nullopt;
        return it->second;
    };

    const sc::RuntimeNames& runtime = sc::TheRuntimeNames();
    GameBytecode code;
    std::vector<bc::NamedBlock> blocks;
    std::vector<std::string> texts;
    std::map<std::string, sc::VariableUse> uses;
    std::vector<std::string> useOrder;
    for (const std::string& entry : m.code) {
        const std::filesystem::path file = dir / (entry + ".script");
        std::string text;
        if (!ReadText(file, &text, error)) return false;
        sc::Compiled compiled = sc::Compile(file.string(), text, runtime, names, &code.strings);
        if (!compiled.error.empty()) {
            *error = compiled.error;
            return false;
        }
        blocks.push_back({entry, compiled.assembly, 0, 0});
        texts.push_back(std::move(text));
        for (const sc::VariableUse& use : compiled.variables)
            if (uses.emplace(use.key, use).second) useOrder.push_back(use.key);
    }
    std::string asmError;
    std::vector<std::vector<bc::LineMark>> marks;
    if (!bc::AssembleCodeSet(blocks, &code.code, &asmError, &marks)) {
        *error = "compiled code does not assemble: " + asmError;
        return false;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        code.debug.words.push_back(LineTable(marks[i], texts[i]));
        code.debug.scriptTexts.push_back(std::move(texts[i]));
    }

    for (const std::string& key : useOrder) {
        const sc::VariableUse& use = uses.at(key);
        VariableFields record;
        record.name = use.name;
        switch (use.kind) {
            case sc::VarKind::Instance:
                record.kind = -1;
                record.id = static_cast<int32_t>(code.variables.instances++);
                break;
            case sc::VarKind::Global:
                record.kind = -5;
                record.id = static_cast<int32_t>(code.variables.globals++);
                break;
            case sc::VarKind::Local:
                record.kind = -7;
                record.id = static_cast<int32_t>(code.variables.locals++);
                break;
            case sc::VarKind::Builtin: record.kind = record.id = -6; break;
        }
        code.variables.variables.push_back(record);
        code.variables.chains.push_back(use.key);
    }
    if (code.variables.locals > 0xFFFF) {
        *error = "more than 65535 local names in the game";
        return false;
    }
    for (CodeEntryFields& entry : code.code.entries)
        entry.locals = static_cast<uint16_t>(code.variables.locals);
    std::set<std::string> seen;
    for (const CodeReference& ref : code.code.references)
        if (ref.kind == ReferenceKind::Function && seen.insert(ref.name).second)
            code.functions.functions.push_back({ref.name, std::nullopt});
    *out = std::move(code);
    return true;
}

} // namespace wad
