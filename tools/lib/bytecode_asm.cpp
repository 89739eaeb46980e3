// The bytecode assembler and disassembler (see bytecode_asm.h for the text
// form). Labels resolve in a second pass; the disassembler checks each line
// by assembling it again and falls back to raw words where the text form
// cannot say what a word holds.
#include "bytecode_asm.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "vm/bytecode.h"

namespace bc {

namespace {

// Indexed by opcode, the top byte of an instruction word; the switch in Instruction compares that
// index with the eVM_ constants, so the order must follow them. The assembler searches only the
// first 31 entries, and the disassembler returns no text for opcode 31, so such words come out as
// raw words.
const char* const kMnemonics[32] = {
    "push", "pushloc", "pushglb", "pushbltn", "pushi",   "pop",    "dup", "conv", "mul",  "div",    "rem",
    "mod",  "add",     "sub",     "and",      "or",      "xor",    "neg", "not",  "shl",  "shr",    "set",
    "b",    "bt",      "bf",      "call",     "pushenv", "popenv", "ret", "exit", "popz", "popz31",
};

// Pairs a type letter with the 4-bit code that fills the type fields at bits 16 and 20 of an
// instruction word.
struct TypeName {
    const char* name;
    uint32_t code;
};
// Codes 10 to 14 have no name, so TypeText returns null for them and the disassembler falls back
// to raw words.
const TypeName kTypes[] = {{"d", 0}, {"f", 1},  {"i", 2},   {"l", 3}, {"b", 4},   {"v", 5},
                           {"s", 6}, {"ds", 7}, {"del", 8}, {"u", 9}, {"imm", 15}};

// Variant names, indexed by variant value. Parsing matches only entries 1 to 15, and disassembly
// prints these names only for the set opcode; other opcodes print the variant as a number.
const char* const kKinds[16] = {"0",    "lt",   "le",   "eq", "ne",   "ge",   "gt",  "jslt",
                                "jsgt", "jsle", "jsge", "in", "jseq", "jsne", "seq", "sne"};

struct ScopeName {
    const char* name;
    int32_t scope;
};
// Named scopes for VarRef and RefText. A reference may also give the scope as a plain number;
// disassembly turns any number listed here back into its name.
const ScopeName kScopes[] = {{"self", -1},   {"other", -2},   {"all", -3},       {"noone", -4},
                             {"global", -5}, {"builtin", -6}, {"local", -7},     {"localself", -8},
                             {"prop", -9},   {"keyed", -10},  {"scopevar", -11}, {"closure", -12},
                             {"arg", -13},   {"none", -14}};

// Uses base 0, so "0x10" gives 16 and "010" gives 8, while "12a" fails. The whole string must be
// consumed, and an empty string fails.
bool ParseInt(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (end == nullptr || *end != '\0') return false;
    *out = v;
    return true;
}

// Like ParseInt, the whole string must parse, so "1.5x" fails; anything strtod reads fully, such
// as "1e3", is accepted.
bool ParseReal(const std::string& s, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == nullptr || *end != '\0') return false;
    *out = v;
    return true;
}

bool TypeCode(const std::string& s, uint32_t* out) {
    for (const TypeName& t : kTypes)
        if (s == t.name) {
            *out = t.code;
            return true;
        }
    return false;
}

// Returns null for codes with no name, which InstructionText treats as a word it cannot render.
const char* TypeText(uint32_t code) {
    for (const TypeName& t : kTypes)
        if (t.code == code) return t.name;
    return nullptr;
}

// One source line: its 1-based number for error messages, and its tokens after the ';' comment and
// any leading labels are removed. Empty lines are kept, so label indices count every line.
struct Line {
    int number;
    std::vector<std::string> tokens;
};

// Appends the words, line marks, name references and first error for one assembly into the
// Assembled it points at; Assemble makes one per pass.
class Builder {
public:
    explicit Builder(Assembled* out) : m_out(out) {}

    // Only the first error is kept. It always returns false, so callers can write return
    // Fail(...).
    bool Fail(int line, const std::string& what) {
        if (m_out->error.empty()) m_out->error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    void Emit(uint32_t w) { m_out->words.push_back(w); }

    void Mark(uint32_t offset, uint32_t number) {
        std::vector<LineMark>& marks = m_out->lines;
        if (!marks.empty() && marks.back().offset == offset) marks.pop_back();
        if (!marks.empty() && marks.back().line == number) return;
        marks.push_back({offset, number});
    }

    // A variable reference: its operand word (id bits filled or left for the
    // chain) and the scope immediate for the instruction word.
    bool VarRef(int line, const std::string& text, uint32_t* operand, uint32_t* immediate, size_t wordIndex) {
        // Suffixes are stripped from the end, '!' first and then "[]", so "self.5[]!" sets the
        // not-configurable bit and clears the no-index bit, with scope -1 (immediate 0xFFFF) and
        // id 5.
        std::string t = text;
        uint32_t bits = VM_REF_NO_INDEX | VM_REF_SCOPE_IN_WORD;
        if (!t.empty() && t.back() == '!') {
            bits |= VM_REF_NOT_CONFIGURABLE;
            t.pop_back();
        }
        if (t.size() >= 2 && t.compare(t.size() - 2, 2, "[]") == 0) {
            bits &= ~VM_REF_NO_INDEX;
            t.resize(t.size() - 2);
        }
        size_t dot = t.find('.');
        // A negative numeric scope also contains no dot of its own: split at the first.
        if (dot == std::string::npos) return Fail(line, "variable reference needs SCOPE.ID: " + text);
        // The id keeps any later dots; such an id is not a number, so it becomes a named
        // reference.
        std::string scope = t.substr(0, dot), id = t.substr(dot + 1);
        *immediate = 0;
        // "*" clears the scope-in-word bit, which leaves the immediate 0 and means the scope is
        // not carried in the word.
        if (scope == "*") {
            bits &= ~VM_REF_SCOPE_IN_WORD;
        } else {
            int64_t s = 0;
            bool found = false;
            for (const ScopeName& n : kScopes)
                if (scope == n.name) s = n.scope, found = true;
            if (!found && !ParseInt(scope, &s)) return Fail(line, "unknown scope: " + scope);
            // Scopes of 100000 and above set the instance-scope bit and keep the remainder; for
            // example, 100005 stores 5. RefText adds the 100000 back.
            if (s >= 100000) {
                bits |= VM_REF_INSTANCE_SCOPE;
                s -= 100000;
            }
            // The check comes after that subtraction. The immediate keeps the low 16 bits of the
            // two's complement, so -5 becomes 0xFFFB.
            if (s < -32768 || s > 32767) return Fail(line, "scope does not fit 16 bits: " + scope);
            *immediate = static_cast<uint32_t>(s) & 0xFFFF;
        }
        // A numeric id is masked into the operand. A name leaves the id bits zero and records a
        // Variable reference at this instruction's first word index, for the data file's chain to
        // fill in.
        int64_t n = 0;
        if (ParseInt(id, &n)) {
            bits |= static_cast<uint32_t>(n) & VM_REF_ID_MASK;
        } else {
            if (id.empty()) return Fail(line, "variable reference without id: " + text);
            m_out->references.push_back({wad::ReferenceKind::Variable, id, wordIndex});
        }
        *operand = bits;
        return true;
    }

    // Turns one line of the form MNEMONIC[.T1[.T2]][:VARIANT] ARGS into words. With resolve false,
    // unknown labels still emit the same number of words, holding placeholder values, so the
    // sizing pass and the emitting pass agree on every offset.
    bool Instruction(const Line& line, const std::map<std::string, size_t>& labels, bool resolve) {
        const std::vector<std::string>& tk = line.tokens;
        std::string head = tk[0];
        // The index of this instruction's first word. Branch distances, line-mark byte offsets
        // (times 4) and name references are all measured from it.
        const size_t wordIndex = m_out->words.size();
        std::string variantText;
        // The variant follows the first colon and is cut off before the dots are split, so
        // "set.i.i:lt" gives head "set.i.i" and variant "lt".
        if (size_t colon = head.find(':'); colon != std::string::npos) {
            variantText = head.substr(colon + 1);
            head.resize(colon);
        }
        std::vector<std::string> parts;
        {
            std::stringstream ss(head);
            std::string p;
            while (std::getline(ss, p, '.')) parts.push_back(p);
        }
        const std::string mnemonic = parts.empty() ? "" : parts[0];
        auto arg = [&](size_t i) -> std::string { return i < tk.size() ? tk[i] : std::string(); };

        // A line mark gives a line number from 1 to INT32_MAX for the next word's byte offset and
        // emits no words.
        if (head == ".line") {
            int64_t n = 0;
            if (tk.size() != 2 || !ParseInt(tk[1], &n) || n < 1 || n > INT32_MAX)
                return Fail(line.number, "bad line mark: " + arg(1));
            Mark(static_cast<uint32_t>(wordIndex * 4), static_cast<uint32_t>(n));
            return true;
        }
        // Emits raw words in any number, including none; each value keeps its low 32 bits, so "-1"
        // gives 0xFFFFFFFF.
        if (mnemonic == "word") {
            int64_t v;
            for (size_t i = 1; i < tk.size(); ++i) {
                if (!ParseInt(tk[i], &v)) return Fail(line.number, "bad word: " + tk[i]);
                Emit(static_cast<uint32_t>(v));
            }
            return true;
        }
        // The selector defaults to 0 and keeps its low 16 bits: "break 3" emits 0xFFFF0003. Any
        // further tokens are ignored.
        if (mnemonic == "break") {
            int64_t v = 0;
            if (tk.size() > 1 && !ParseInt(tk[1], &v)) return Fail(line.number, "bad selector");
            Emit(0xFFFF0000u | (static_cast<uint32_t>(v) & 0xFFFF));
            return true;
        }
        int op = -1;
        for (int i = 0; i < 31; ++i)
            if (mnemonic == kMnemonics[i]) op = i;
        if (op < 0) return Fail(line.number, "unknown mnemonic: " + mnemonic);
        // A missing type stays code 0, and type parts after the second are ignored.
        uint32_t t1 = 0, t2 = 0;
        bool hasT1 = parts.size() > 1, hasT2 = parts.size() > 2;
        if (hasT1 && !TypeCode(parts[1], &t1)) return Fail(line.number, "unknown type: " + parts[1]);
        if (hasT2 && !TypeCode(parts[2], &t2)) return Fail(line.number, "unknown type: " + parts[2]);
        // A variant is either a name from kKinds or a number from 0 to 15; "set.i.i:3" and
        // "set.i.i:eq" give the same word.
        uint32_t variant = 0;
        if (!variantText.empty()) {
            int64_t v;
            bool named = false;
            for (uint32_t k = 1; k < 16; ++k)
                if (variantText == kKinds[k]) variant = k, named = true;
            if (!named) {
                if (!ParseInt(variantText, &v) || v < 0 || v > 15) return Fail(line.number, "bad variant");
                variant = static_cast<uint32_t>(v);
            }
        }
        uint32_t imm = 0;
        std::vector<uint32_t> operand;
        bool withOperand = false;
        switch (op) {
            case eVM_Push: {
                if (!hasT1) return Fail(line.number, "push needs a type");
                const std::string a = arg(1);
                switch (t1) {
                    // The double's 8 bytes are copied into two words in host memory order, and the
                    // disassembler reads them back the same way.
                    case eVMT_Double: {
                        double d;
                        if (!ParseReal(a, &d)) return Fail(line.number, "bad real: " + a);
                        uint32_t w[2];
                        std::memcpy(w, &d, 8);
                        operand = {w[0], w[1]};
                        break;
                    }
                    // The text is parsed as a double and then narrowed, so digits beyond float
                    // precision are lost.
                    case eVMT_Float: {
                        double d;
                        if (!ParseReal(a, &d)) return Fail(line.number, "bad real: " + a);
                        float f = static_cast<float>(d);
                        uint32_t w;
                        std::memcpy(&w, &f, 4);
                        operand = {w};
                        break;
                    }
                    // Low 32 bits first, then high; -1 gives 0xFFFFFFFF twice.
                    case eVMT_Long: {
                        int64_t v;
                        if (!ParseInt(a, &v)) return Fail(line.number, "bad integer: " + a);
                        operand = {static_cast<uint32_t>(v),
                                   static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32)};
                        break;
                    }
                    case eVMT_Int: {
                        // A name pushes the id of the function or script it
                        // names, as the data file's function chain binds it.
                        int64_t v;
                        if (ParseInt(a, &v)) {
                            operand = {static_cast<uint32_t>(v)};
                        } else if (a.size() > 1 && a[0] == '@') {
                            // A label's byte offset in the block (a try's
                            // catch or finally address).
                            auto it = labels.find(a.substr(1));
                            // In the sizing pass a missing label gives 0, which keeps the word
                            // count unchanged.
                            if (it == labels.end() && resolve)
                                return Fail(line.number, "unknown label: " + a);
                            // A label holds a word index, and it is stored as bytes: a label at
                            // word 6 pushes 24.
                            operand = {it == labels.end() ? 0u : static_cast<uint32_t>(it->second * 4)};
                        } else if (!a.empty() &&
                                   (std::isalpha(static_cast<unsigned char>(a[0])) || a[0] == '_')) {
                            operand = {0};
                            m_out->references.push_back({wad::ReferenceKind::Function, a, wordIndex});
                        } else {
                            return Fail(line.number, "bad integer: " + a);
                        }
                        break;
                    }
                    // These types accept only a number, with no names or labels.
                    case eVMT_Bool:
                    case eVMT_String:
                    case eVMT_DebugString: {
                        int64_t v;
                        if (!ParseInt(a, &v)) return Fail(line.number, "bad integer: " + a);
                        operand = {static_cast<uint32_t>(v)};
                        break;
                    }
                    case eVMT_Variable: {
                        uint32_t o;
                        if (!VarRef(line.number, a, &o, &imm, wordIndex)) return false;
                        operand = {o};
                        break;
                    }
                    // The immediate goes into the low 16 bits and no operand word follows, so the
                    // operand flag stays clear.
                    case eVMT_Immediate: {
                        int64_t v;
                        if (!ParseInt(a, &v)) return Fail(line.number, "bad immediate: " + a);
                        imm = static_cast<uint32_t>(v) & 0xFFFF;
                        break;
                    }
                    // Any other type takes no argument and gets no operand word.
                    default: break;
                }
                withOperand = !operand.empty();
                break;
            }
            // These opcodes always take a variable reference; the type defaults to the variable
            // type when none is given.
            case eVM_PushLocal:
            case eVM_PushGlobal:
            case eVM_PushBuiltin: {
                if (!hasT1) t1 = eVMT_Variable;
                uint32_t o;
                if (!VarRef(line.number, arg(1), &o, &imm, wordIndex)) return false;
                operand = {o};
                withOperand = true;
                break;
            }
            case eVM_PushImmediate: {
                int64_t v;
                if (!ParseInt(arg(1), &v)) return Fail(line.number, "bad immediate: " + arg(1));
                imm = static_cast<uint32_t>(v) & 0xFFFF;
                if (!hasT1) t1 = eVMT_Immediate;
                break;
            }
            // pop.imm takes two numbers, K and M, which fill one byte each, and its variant is
            // forced to 0. Every other pop stores into a variable reference.
            case eVM_Pop: {
                if (!hasT1) return Fail(line.number, "pop needs a form type");
                if (t1 == eVMT_Immediate) {
                    int64_t k = 0, m = 0;
                    if (!ParseInt(arg(1), &k) || !ParseInt(arg(2), &m))
                        return Fail(line.number, "pop.imm needs K M");
                    // K = 2 and M = 3 give an immediate of 0x0302.
                    imm = (static_cast<uint32_t>(k) & 0xFF) | ((static_cast<uint32_t>(m) & 0xFF) << 8);
                    variant = 0;
                    break;
                }
                uint32_t o;
                if (!VarRef(line.number, arg(1), &o, &imm, wordIndex)) return false;
                operand = {o};
                withOperand = true;
                break;
            }
            // "swap=N" (N from 1 to 255) puts N in bits 8 to 15. Otherwise the argument is a count
            // in the low 16 bits, defaulting to 0.
            case eVM_Dup: {
                const std::string a = arg(1);
                if (a.rfind("swap=", 0) == 0) {
                    int64_t v;
                    if (!ParseInt(a.substr(5), &v) || v <= 0 || v > 0xFF)
                        return Fail(line.number, "bad swap mode");
                    imm = static_cast<uint32_t>(v) << 8;
                } else {
                    int64_t v = 0;
                    if (!a.empty() && !ParseInt(a, &v)) return Fail(line.number, "bad count: " + a);
                    imm = static_cast<uint32_t>(v) & 0xFFFF;
                }
                variant = 0;
                break;
            }
            // These opcodes emit one word: the opcode and a 23-bit distance in words from this
            // instruction, with no types or variant. A label at word 10 seen from word 14 gives
            // -4, stored as 0x7FFFFC. A numeric argument is used as the distance directly.
            case eVM_Branch:
            case eVM_BranchTrue:
            case eVM_BranchFalse:
            case eVM_PushEnv:
            case eVM_PopEnv: {
                const std::string a = arg(1);
                int64_t distance = 0;
                if (!ParseInt(a, &distance)) {
                    auto it = labels.find(a);
                    if (it == labels.end()) {
                        if (resolve) return Fail(line.number, "unknown label: " + a);
                    } else {
                        distance = static_cast<int64_t>(it->second) - static_cast<int64_t>(wordIndex);
                    }
                }
                Emit((static_cast<uint32_t>(op) << 24) | (static_cast<uint32_t>(distance) & 0x7FFFFF));
                return true;
            }
            // With the int type (the default), the first argument is a function id or name and the
            // second is the argument count. With any other type, the only argument is the count,
            // and no operand word follows.
            case eVM_Call: {
                if (!hasT1) t1 = eVMT_Int;
                int64_t argc = 0;
                if (t1 == eVMT_Int) {
                    const std::string a = arg(1);
                    int64_t id;
                    if (ParseInt(a, &id)) {
                        operand = {static_cast<uint32_t>(id)};
                    } else {
                        if (a.empty()) return Fail(line.number, "call needs a function");
                        operand = {0};
                        m_out->references.push_back({wad::ReferenceKind::Function, a, wordIndex});
                    }
                    withOperand = true;
                    if (!arg(2).empty() && !ParseInt(arg(2), &argc))
                        return Fail(line.number, "bad argument count");
                } else if (!arg(1).empty() && !ParseInt(arg(1), &argc)) {
                    return Fail(line.number, "bad argument count");
                }
                imm = static_cast<uint32_t>(argc) & 0xFFFF;
                break;
            }
            default: break;
        }
        // The top byte is the opcode, bits 20 to 23 hold T2, bits 16 to 19 hold T1, and the low 16
        // bits hold the immediate. Example: "add.i.d" gives 0x0C020000.
        uint32_t word = (static_cast<uint32_t>(op) << 24) | (t2 << 20) | (t1 << 16) | (imm & 0xFFFF);
        if (op == eVM_Pop && t1 == eVMT_Immediate) {
            // K and M fill the low 16 bits; the variant field overlaps M.
        } else {
            word |= variant << 8;
        }
        // The flag tells the disassembler that operand words follow the instruction word.
        if (withOperand) word |= VM_OPERAND_FLAG;
        Emit(word);
        for (uint32_t w : operand) Emit(w);
        return true;
    }

    Assembled* m_out;
};

// Labels are leading tokens that end in ':' and are longer than one character; there can be
// several on a line. Each maps to the index of its line, so a label on an empty line points at the
// next emitted word. A repeated label keeps its last line.
std::vector<Line> Split(const std::string& text, std::map<std::string, size_t>* labelLines) {
    std::vector<Line> lines;
    std::stringstream ss(text);
    std::string raw;
    int number = 0;
    while (std::getline(ss, raw)) {
        ++number;
        if (size_t semi = raw.find(';'); semi != std::string::npos) raw.resize(semi);
        std::stringstream ls(raw);
        Line line{number, {}};
        std::string tok;
        while (ls >> tok) line.tokens.push_back(tok);
        while (!line.tokens.empty() && line.tokens[0].size() > 1 && line.tokens[0].back() == ':') {
            (*labelLines)[line.tokens[0].substr(0, line.tokens[0].size() - 1)] = lines.size();
            line.tokens.erase(line.tokens.begin());
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

// A pass-1 error returns the sizing result with its error and whatever words it had; a pass-2
// error returns the error with no words. The references and marks from pass 1 are discarded.
Assembled Assemble(const std::string& text) {
    std::map<std::string, size_t> labelLines;
    std::vector<Line> lines = Split(text, &labelLines);
    // Pass 1 sizes every line (labels unresolved), pass 2 emits.
    std::map<std::string, size_t> labels;
    {
        Assembled sizing;
        Builder b(&sizing);
        std::vector<size_t> lineStart;
        for (const Line& line : lines) {
            lineStart.push_back(sizing.words.size());
            if (!line.tokens.empty() && !b.Instruction(line, labels, false)) return sizing;
        }
        lineStart.push_back(sizing.words.size());
        for (const auto& [name, index] : labelLines) labels[name] = lineStart[index];
    }
    Assembled out;
    Builder b(&out);
    for (const Line& line : lines)
        if (!line.tokens.empty() && !b.Instruction(line, labels, true)) {
            out.words.clear();
            return out;
        }
    return out;
}

// On any error it returns an empty vector, and the message goes to error when error is given.
std::vector<uint32_t> AssembleWords(const std::string& text, std::string* error) {
    Assembled a = Assemble(text);
    if (error != nullptr) *error = a.error;
    return a.error.empty() ? a.words : std::vector<uint32_t>{};
}

namespace {

std::string Hex(uint32_t w) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", w);
    return text;
}

// Rebuilds the text that VarRef parses: the scope is taken from the instruction's immediate,
// 100000 is added back for instance scopes, and the number is replaced by its name when it has
// one. Suffixes are written as "[]" then "!", the order VarRef strips them in reverse.
std::string RefText(uint32_t word, uint32_t operand) {
    std::string scope;
    if ((operand & VM_REF_SCOPE_IN_WORD) == 0) {
        scope = "*";
    } else {
        int32_t s = VM_Immediate(word);
        if ((operand & VM_REF_INSTANCE_SCOPE) != 0) s += 100000;
        scope = std::to_string(s);
        for (const ScopeName& n : kScopes)
            if (n.scope == s) scope = n.name;
    }
    std::string text = scope + "." + std::to_string(operand & VM_REF_ID_MASK);
    if ((operand & VM_REF_NO_INDEX) == 0) text += "[]";
    if ((operand & VM_REF_NOT_CONFIGURABLE) != 0) text += "!";
    return text;
}

// One instruction as text (which may not assemble back to the same words).
std::string InstructionText(const uint32_t* w, size_t count) {
    // Break words are tested first because their top byte would otherwise be read as an opcode. An
    // empty result makes Disassemble print raw words.
    const uint32_t word = w[0];
    if (VM_IsBreakWord(word)) return "break " + std::to_string(word & 0xFFFF);
    const uint32_t op = VM_Opcode(word);
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const char* n1 = TypeText(t1);
    const char* n2 = TypeText(t2);
    if (n1 == nullptr || n2 == nullptr || op == 31) return "";
    std::string head = kMnemonics[op];
    // Both types are always written; since a missing type parses as code 0, "add" and "add.d.d"
    // assemble to the same word.
    head += std::string(".") + n1 + "." + n2;
    const uint32_t variant = VM_Variant(word);
    auto withVariant = [&](std::string h) {
        if (variant != 0)
            h += ":" + std::string(op == eVM_Set ? kKinds[variant] : std::to_string(variant).c_str());
        return h;
    };
    const bool operandFlag = (word & VM_OPERAND_FLAG) != 0;
    switch (op) {
        case eVM_Push: {
            if (t1 == eVMT_Immediate) return head + " " + std::to_string(VM_Immediate(word));
            // With no operand flag, or a truncated instruction, only the head is printed; the
            // reassembly check in Disassemble then decides whether that text is kept.
            if (!operandFlag || count < 2) return head;
            switch (t1) {
                case eVMT_Double: {
                    if (count < 3) return "";
                    double d;
                    std::memcpy(&d, w + 1, 8);
                    char text[64];
                    std::snprintf(text, sizeof text, "%.17g", d);
                    return head + " " + text;
                }
                case eVMT_Float: {
                    float f;
                    std::memcpy(&f, w + 1, 4);
                    char text[64];
                    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f));
                    return head + " " + text;
                }
                case eVMT_Long: {
                    if (count < 3) return "";
                    int64_t v;
                    std::memcpy(&v, w + 1, 8);
                    return head + " " + std::to_string(v);
                }
                case eVMT_Variable: return head + " " + RefText(word, w[1]);
                // Any other operand prints as a signed 32-bit number, so names and labels come
                // back as plain ids and offsets.
                default: return head + " " + std::to_string(static_cast<int32_t>(w[1]));
            }
        }
        case eVM_PushLocal:
        case eVM_PushGlobal:
        case eVM_PushBuiltin:
            if (count < 2) return "";
            return head + " " + RefText(word, w[1]);
        case eVM_PushImmediate: return head + " " + std::to_string(VM_Immediate(word));
        // K and M print as signed bytes; the assembler masks them back to bytes, so -1 still
        // reassembles to 0xFF.
        case eVM_Pop:
            if (t1 == eVMT_Immediate)
                return head + " " + std::to_string(static_cast<int8_t>(word & 0xFF)) + " " +
                       std::to_string(static_cast<int8_t>((word >> 8) & 0xFF));
            if (count < 2) return "";
            return withVariant(head) + " " + RefText(word, w[1]);
        case eVM_Dup:
            if (((word >> 8) & 0xFF) != 0 && ((word >> 8) & 0xFF) != 0x80)
                return head + " swap=" + std::to_string((word >> 8) & 0xFF);
            return head + " " + std::to_string(word & 0xFFFF);
        case eVM_Branch:
        case eVM_BranchTrue:
        case eVM_BranchFalse:
        case eVM_PushEnv:
        // The text holds the mnemonic and distance without types, which matches what the assembler
        // emits for these opcodes.
        case eVM_PopEnv: return std::string(kMnemonics[op]) + " " + std::to_string(VM_BranchDistance(word));
        case eVM_Call:
            if (operandFlag && count >= 2)
                return head + " " + std::to_string(static_cast<int32_t>(w[1])) + " " +
                       std::to_string(word & 0xFFFF);
            return head + " " + std::to_string(word & 0xFFFF);
        default: return withVariant(head);
    }
}

} // namespace

// Each instruction's length comes from its first word, in bytes divided by 4. A final instruction
// with too few words takes what remains and is printed raw. Each line is reassembled on its own,
// and only text that gives back exactly the same words is kept.
std::string Disassemble(const std::vector<uint32_t>& words) {
    std::string out;
    for (size_t i = 0; i < words.size();) {
        const uint32_t length = VM_InstructionLength(words[i]) / 4;
        const size_t available = words.size() - i;
        const size_t n = length <= available ? length : available;
        std::string line = InstructionText(&words[i], n);
        bool exact = false;
        if (!line.empty() && n == length) {
            Assembled back = Assemble(line);
            exact = back.error.empty() && back.words.size() == n &&
                    std::equal(back.words.begin(), back.words.end(), words.begin() + static_cast<long>(i));
        }
        if (!exact) {
            line = "word";
            for (size_t k = 0; k < n; ++k) line += " " + Hex(words[i + k]);
        }
        out += line + "\n";
        i += n;
    }
    return out;
}

// Each block is assembled separately, and its references are tagged with the block's entry index.
// At the first failing block, the error is prefixed with the block's name and false is returned,
// with the entries of the earlier blocks already in out. When lines is given, it receives one list
// of line marks per entry, in the same order.
bool AssembleCodeSet(const std::vector<NamedBlock>& blocks, wad::CodeFields* out, std::string* error,
                     std::vector<std::vector<LineMark>>* lines) {
    out->layout = wad::CodeLayout::Newer;
    out->entries.clear();
    out->references.clear();
    if (lines != nullptr) lines->clear();
    for (size_t e = 0; e < blocks.size(); ++e) {
        Assembled a = Assemble(blocks[e].text);
        if (!a.error.empty()) {
            if (error != nullptr) *error = blocks[e].name + ": " + a.error;
            return false;
        }
        wad::CodeEntryFields entry;
        entry.name = blocks[e].name;
        entry.bytecode = a.words;
        entry.locals = blocks[e].locals;
        entry.arguments = blocks[e].arguments;
        out->entries.push_back(entry);
        if (lines != nullptr) lines->push_back(std::move(a.lines));
        for (const NameRef& r : a.references) {
            wad::CodeReference ref;
            ref.kind = r.kind;
            ref.name = r.name;
            ref.entry = e;
            ref.word = r.word;
            out->references.push_back(ref);
        }
    }
    return true;
}

} // namespace bc
