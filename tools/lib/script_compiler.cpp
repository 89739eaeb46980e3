// The script compiler's code generator (see script_compiler.h for the
// language and the code it makes): one walk over the parser's tree,
// writing assembler text. Every expression leaves one variable value on the
// stack; a variable access is a scope (a fixed one in the instruction, or an
// integer pushed before it), an optional integer index pushed after the
// scope, and a chain key. A jump out of switches, repeats and with-blocks
// first drops what each of them keeps on the stack.
//
// Lines: every statement and expression node makes its line the current one
// while its own instructions are written (a node's instructions after its
// kids' are its own again), and an instruction written on another line than
// the text's last ".line" mark gets a new mark before it. Code written aside
// and spliced in later (a target's scope and index) carries its own marks,
// so the text after a splice is marked again.
#include <array>
#include <charconv>
#include <set>

#include "core/base/real_to_int.h"
#include "script_compiler.h"
#include "script_syntax.h"

namespace sc {

namespace {

// How a name or target is reached.
struct Access {
    bool constant = false;
    ConstantValue value;   // when constant
    std::string scope;     // "self", "global", "-2", "*" (pushed), ...
    std::string scopeCode; // pushes the integer scope when scope is "*"
    std::string indexCode; // pushes the integer index, when indexed
    bool pure = true;      // scopeCode and indexCode call nothing
    std::string key;       // the chain key
    bool writable = true;
    std::string name; // for messages
};

enum class ContextKind { Loop, Repeat, Switch, With };

struct Context {
    ContextKind kind;
    std::string breakLabel, continueLabel;
};

// The with-block's exit form of popenv (bits 16-23 0xF0): leaves the block
// early, restoring self and other. The assembler's popenv takes a distance,
// so it is written as its raw word.
constexpr const char* kLeaveWith = "word 0x1BF00000\n";

bool HasCall(const Expr& e) {
    if (e.kind == ExprKind::Call) return true;
    for (const ExprPtr& k : e.kids)
        if (HasCall(*k)) return true;
    return false;
}

std::string RealText(double d) {
    std::array<char, 64> text{};
    const auto r = std::to_chars(text.data(), text.data() + text.size(), d);
    return std::string(text.data(), r.ptr);
}

class Generator {
public:
    Generator(const RuntimeNames& runtime, const GameNames& game, std::vector<std::string> strings)
        : m_strings(std::move(strings)), m_rt(runtime), m_game(game) {}

    bool Entry(const std::vector<StmtPtr>& body) {
        for (const StmtPtr& s : body) CollectLocals(*s);
        for (const StmtPtr& s : body)
            if (!Statement(*s)) return false;
        return true;
    }

    // What the walk makes: the text, the first error, the variables named
    // and the string table with the entry's texts added.
    std::string m_out;
    std::string m_error; // "LINE: what"
    std::vector<VariableUse> m_uses;
    std::vector<std::string> m_strings;

private:
    bool Fail(int line, const std::string& what) {
        if (m_error.empty()) m_error = std::to_string(line) + ": " + what;
        return false;
    }
    void Emit(const std::string& text) {
        if (text.empty()) return;
        if (m_line != m_marked) {
            m_out += ".line " + std::to_string(m_line) + "\n";
            m_marked = m_line;
        }
        m_out += text;
        if (text.find(".line ") != std::string::npos) m_marked = 0;
    }

    // Makes `line` the current line for its lifetime.
    class OnLine {
    public:
        OnLine(Generator* g, int line) : m_g(g), m_before(g->m_line) { g->m_line = line; }
        ~OnLine() { m_g->m_line = m_before; }
        OnLine(const OnLine&) = delete;
        OnLine& operator=(const OnLine&) = delete;

    private:
        Generator* m_g;
        int m_before;
    };

    // Writes what `write` emits into a text of its own, returned, rather than
    // the entry's; false when `write` fails.
    template <typename Write>
    bool Aside(std::string* text, Write write) {
        std::string before;
        std::swap(before, m_out);
        const int marked = m_marked;
        m_marked = 0;
        const bool ok = write();
        *text = std::move(m_out);
        m_out = std::move(before);
        m_marked = marked;
        return ok;
    }
    std::string Label() { return "L" + std::to_string(m_labels++); }
    void Place(const std::string& label) { m_out += label + ":\n"; }

    std::string Key(const std::string& name, VarKind kind) {
        static const char kLetters[] = {'i', 'g', 'l', 'b'};
        const std::string key = name + ":" + kLetters[static_cast<int>(kind)];
        if (m_keys.insert(key).second) m_uses.push_back({key, name, kind});
        return key;
    }

    void CollectLocals(const Stmt& s) {
        if (s.kind == StmtKind::Var)
            for (const std::string& n : s.names) m_locals.insert(n);
        for (const StmtPtr& b : s.body)
            if (b) CollectLocals(*b);
    }

    // [SECTION] names and targets

    std::optional<ConstantValue> ConstantOf(const std::string& name) const {
        if (m_game.resource) {
            if (std::optional<int> index = m_game.resource(name))
                return ConstantValue{false, double(*index), ""};
        }
        auto c = m_rt.constants.find(name);
        if (c != m_rt.constants.end()) return c->second;
        return std::nullopt;
    }

    // The variable NAME of a target instance: built-in or user.
    std::string MemberKey(const std::string& name, bool* writable) {
        auto b = m_rt.variables.find(name);
        if (b != m_rt.variables.end()) {
            *writable = b->second.writable;
            return Key(name, VarKind::Builtin);
        }
        *writable = true;
        return Key(name, VarKind::Instance);
    }

    bool Resolve(const Expr& e, Access* a) {
        a->name = e.text;
        if (e.kind == ExprKind::Name) {
            const std::string& n = e.text;
            if (m_locals.count(n) != 0) {
                a->scope = "local";
                a->key = Key(n, VarKind::Local);
                return true;
            }
            auto b = m_rt.variables.find(n);
            if (b != m_rt.variables.end()) {
                a->scope = b->second.global ? "builtin" : "self";
                a->writable = b->second.writable;
                a->key = Key(n, VarKind::Builtin);
                return true;
            }
            if (std::optional<ConstantValue> c = ConstantOf(n)) {
                a->constant = true;
                a->value = *c;
                a->writable = false;
                return true;
            }
            a->scope = "self";
            a->key = Key(n, VarKind::Instance);
            return true;
        }
        if (e.kind == ExprKind::Member) {
            const Expr& target = *e.kids[0];
            if (target.kind == ExprKind::Name && m_locals.count(target.text) == 0) {
                if (target.text == "global") {
                    a->scope = "global";
                    a->key = Key(e.text, VarKind::Global);
                    return true;
                }
                if (target.text == "self" || target.text == "other") {
                    a->scope = target.text;
                    a->key = MemberKey(e.text, &a->writable);
                    return true;
                }
                // An object or an instance id by name: a scope the word can hold.
                if (m_rt.variables.count(target.text) == 0) {
                    if (std::optional<ConstantValue> c = ConstantOf(target.text)) {
                        // In range first: only then is the conversion defined.
                        const double s = c->number;
                        if (!c->isString && ((s >= -14 && s <= 32767) || (s >= 100000 && s <= 132767)) &&
                            s == static_cast<double>(RealToInt32(s))) {
                            a->scope = std::to_string(RealToInt32(s));
                            a->key = MemberKey(e.text, &a->writable);
                            return true;
                        }
                    }
                }
            }
            // Any other target: its value, as an integer, is the scope.
            const bool written = Aside(&a->scopeCode, [&] {
                if (!Value(target)) return false;
                Emit("conv.v.i\n");
                return true;
            });
            if (!written) return false;
            a->pure = !HasCall(target);
            a->scope = "*";
            a->key = MemberKey(e.text, &a->writable);
            return true;
        }
        if (e.kind == ExprKind::Index) {
            const Expr& base = *e.kids[0];
            if (base.kind != ExprKind::Name && base.kind != ExprKind::Member)
                return Fail(e.line, "only a variable can be indexed");
            if (!Resolve(base, a)) return false;
            if (a->constant) return Fail(e.line, "'" + base.text + "' is a constant and cannot be indexed");
            const bool written = Aside(&a->indexCode, [&] {
                if (!Value(*e.kids[1])) return false;
                Emit("conv.v.i\n");
                if (e.kids.size() > 2) {
                    Emit("push.i 32000\nmul.i.i\n");
                    if (!Value(*e.kids[2])) return false;
                    Emit("conv.v.i\nadd.i.i\n");
                }
                return true;
            });
            if (!written) return false;
            a->pure = a->pure && !HasCall(*e.kids[1]) && (e.kids.size() < 3 || !HasCall(*e.kids[2]));
            return true;
        }
        return Fail(e.line, "not a variable");
    }

    std::string Ref(const Access& a) const {
        return a.scope + "." + a.key + (a.indexCode.empty() ? "" : "[]");
    }

    void PushConstant(const ConstantValue& c) {
        if (c.isString) {
            PushString(c.text);
        } else {
            Emit("push.d " + RealText(c.number) + "\nconv.d.v\n");
        }
    }

    void PushString(const std::string& text) {
        size_t index = 0;
        while (index < m_strings.size() && m_strings[index] != text) ++index;
        if (index == m_strings.size()) m_strings.push_back(text);
        Emit("push.s " + std::to_string(index) + "\nconv.s.v\n");
    }

    // The target's scope and index (written aside, with marks of their own)
    // first, so that the instruction after them is marked again.
    void Read(const Access& a) {
        Emit(a.scopeCode + a.indexCode);
        Emit("push.v " + Ref(a) + "\n");
    }
    void Write(const Access& a) {
        Emit(a.scopeCode + a.indexCode);
        Emit("pop.v.v " + Ref(a) + "\n");
    }

    // [SECTION] expressions

    bool Value(const Expr& e) {
        OnLine on(this, e.line);
        switch (e.kind) {
            case ExprKind::Number: Emit("push.d " + RealText(e.number) + "\nconv.d.v\n"); return true;
            case ExprKind::String: PushString(e.text); return true;
            case ExprKind::Name:
            case ExprKind::Member:
            case ExprKind::Index: {
                Access a;
                if (!Resolve(e, &a)) return false;
                if (a.constant)
                    PushConstant(a.value);
                else
                    Read(a);
                return true;
            }
            case ExprKind::Call: return Call(e);
            case ExprKind::Unary:
                if (!Value(*e.kids[0])) return false;
                if (e.text == "-")
                    Emit("neg.v\n");
                else if (e.text == "~")
                    Emit("not.v\n");
                else
                    Emit("conv.v.b\nnot.b\nconv.b.v\n");
                return true;
            case ExprKind::Binary: return Binary(e);
            case ExprKind::Logical: {
                // Both ends leave a boolean: the right side's, or the one that decided.
                const std::string decided = Label(), end = Label();
                const bool isAnd = e.text == "&&";
                if (!Value(*e.kids[0])) return false;
                Emit(std::string("conv.v.b\n") + (isAnd ? "bf " : "bt ") + decided + "\n");
                if (!Value(*e.kids[1])) return false;
                Emit("conv.v.b\nb " + end + "\n");
                Place(decided);
                Emit(isAnd ? "push.b 0\n" : "push.b 1\n");
                Place(end);
                Emit("conv.b.v\n");
                return true;
            }
            case ExprKind::Ternary: {
                const std::string other = Label(), end = Label();
                if (!Value(*e.kids[0])) return false;
                Emit("conv.v.b\nbf " + other + "\n");
                if (!Value(*e.kids[1])) return false;
                Emit("b " + end + "\n");
                Place(other);
                if (!Value(*e.kids[2])) return false;
                Place(end);
                return true;
            }
        }
        return Fail(e.line, "bad expression");
    }

    bool Binary(const Expr& e) {
        static const std::pair<const char*, const char*> kArithmetic[] = {
            {"+", "add"}, {"-", "sub"}, {"*", "mul"}, {"/", "div"},  {"div", "rem"}, {"%", "mod"},
            {"&", "and"}, {"|", "or"},  {"^", "xor"}, {"<<", "shl"}, {">>", "shr"}};
        static const std::pair<const char*, const char*> kComparisons[] = {
            {"==", "eq"}, {"!=", "ne"}, {"<", "lt"}, {"<=", "le"}, {">", "gt"}, {">=", "ge"}};
        if (e.text == "^^") {
            if (!Value(*e.kids[0])) return false;
            Emit("conv.v.b\n");
            if (!Value(*e.kids[1])) return false;
            Emit("conv.v.b\nxor.b.b\nconv.b.v\n");
            return true;
        }
        if (!Value(*e.kids[0]) || !Value(*e.kids[1])) return false;
        for (const auto& [op, mnemonic] : kArithmetic)
            if (e.text == op) {
                Emit(std::string(mnemonic) + ".v.v\n");
                return true;
            }
        for (const auto& [op, kind] : kComparisons)
            if (e.text == op) {
                Emit(std::string("set.v.v:") + kind + "\nconv.b.v\n");
                return true;
            }
        return Fail(e.line, "unknown operator " + e.text);
    }

    bool Call(const Expr& e) {
        const std::string& name = e.text;
        const int argc = static_cast<int>(e.kids.size());
        if (m_game.scripts.count(name) == 0) {
            auto f = m_rt.functions.find(name);
            if (f == m_rt.functions.end()) return Fail(e.line, "unknown function or script " + name);
            // Trailing arguments may be left out (they read as undefined, as
            // in a compiled call); more than the table names are never read.
            if (f->second >= 0 && argc > f->second)
                return Fail(e.line, name + " takes " + std::to_string(f->second) + " argument" +
                                        (f->second == 1 ? "" : "s") + ", not " + std::to_string(argc));
        }
        if (argc > 0xFFFF) return Fail(e.line, "too many arguments");
        // Argument 0 ends on top.
        for (int i = argc - 1; i >= 0; --i)
            if (!Value(*e.kids[static_cast<size_t>(i)])) return false;
        Emit("call.i " + name + " " + std::to_string(argc) + "\n");
        return true;
    }

    bool Condition(const Expr& e) {
        if (!Value(e)) return false;
        Emit("conv.v.b\n");
        return true;
    }

    // [SECTION] statements

    bool Assign(const Stmt& s) {
        Access a;
        if (!Resolve(*s.target, &a)) return false;
        if (a.constant) return Fail(s.line, "'" + s.target->text + "' is a constant and cannot be assigned");
        if (!a.writable) return Fail(s.line, "'" + a.name + "' is read-only");
        if (s.op == "=") {
            if (!Value(*s.value)) return false;
            Write(a);
            return true;
        }
        // Read, combine, write: a target whose scope or index calls a
        // function is worked out once, into hidden locals.
        if (!a.pure) {
            if (!a.scopeCode.empty()) {
                const std::string hold = Key("$scope" + std::to_string(m_labels++), VarKind::Local);
                Emit(a.scopeCode);
                Emit("pop.v.i local." + hold + "\n");
                a.scopeCode = "push.v local." + hold + "\nconv.v.i\n";
            }
            if (!a.indexCode.empty()) {
                const std::string hold = Key("$index" + std::to_string(m_labels++), VarKind::Local);
                Emit(a.indexCode);
                Emit("pop.v.i local." + hold + "\n");
                a.indexCode = "push.v local." + hold + "\nconv.v.i\n";
            }
        }
        Read(a);
        static const std::pair<const char*, const char*> kOps[] = {
            {"+=", "add"}, {"-=", "sub"}, {"*=", "mul"}, {"/=", "div"}, {"|=", "or"},
            {"&=", "and"}, {"^=", "xor"}, {"++", "add"}, {"--", "sub"}};
        const char* mnemonic = nullptr;
        for (const auto& [op, m] : kOps)
            if (s.op == op) mnemonic = m;
        if (mnemonic == nullptr) return Fail(s.line, "unknown assignment " + s.op);
        if (s.value) {
            if (!Value(*s.value)) return false;
        } else {
            Emit("push.d 1\nconv.d.v\n");
        }
        Emit(std::string(mnemonic) + ".v.v\n");
        Write(a);
        return true;
    }

    // What leaving `c` early must drop, for a jump that passes out of it.
    static std::string Leave(const Context& c) {
        switch (c.kind) {
            case ContextKind::Switch:
            case ContextKind::Repeat: return "popz.v\n";
            case ContextKind::With: return kLeaveWith;
            case ContextKind::Loop: return "";
        }
        return "";
    }

    bool Jump(const Stmt& s) {
        const bool isBreak = s.kind == StmtKind::Break;
        size_t target = m_contexts.size();
        while (target > 0) {
            const Context& c = m_contexts[target - 1];
            if (isBreak || c.kind != ContextKind::Switch) break;
            --target;
        }
        if (target == 0)
            return Fail(s.line,
                        isBreak ? "break outside a loop, switch or with" : "continue outside a loop or with");
        const Context& c = m_contexts[target - 1];
        for (size_t i = m_contexts.size(); i > target; --i) Emit(Leave(m_contexts[i - 1]));
        if (isBreak && c.kind == ContextKind::With) Emit(kLeaveWith);
        Emit("b " + (isBreak ? c.breakLabel : c.continueLabel) + "\n");
        return true;
    }

    bool Nested(const Stmt& s, ContextKind kind, const std::string& breakLabel,
                const std::string& continueLabel) {
        m_contexts.push_back({kind, breakLabel, continueLabel});
        const bool ok = Statement(s);
        m_contexts.pop_back();
        return ok;
    }

    bool Switch(const Stmt& s) {
        const std::string end = Label();
        if (!Value(*s.cond)) return false;
        std::vector<std::string> labels(s.body.size());
        std::string defaultLabel;
        for (size_t i = 0; i < s.body.size(); ++i) {
            const Stmt& c = *s.body[i];
            if (c.kind == StmtKind::Default) {
                if (!defaultLabel.empty()) return Fail(c.line, "a second 'default' in one switch");
                defaultLabel = labels[i] = Label();
            } else if (c.kind == StmtKind::Case) {
                labels[i] = Label();
                OnLine on(this, c.line);
                Emit("dup.v 0\n");
                if (!Value(*c.cond)) return false;
                Emit("set.v.v:eq\nbt " + labels[i] + "\n");
            }
        }
        Emit("b " + (defaultLabel.empty() ? end : defaultLabel) + "\n");
        m_contexts.push_back({ContextKind::Switch, end, ""});
        for (size_t i = 0; i < s.body.size(); ++i) {
            if (!labels[i].empty()) {
                Place(labels[i]);
                continue;
            }
            if (!Statement(*s.body[i])) {
                m_contexts.pop_back();
                return false;
            }
        }
        m_contexts.pop_back();
        Place(end);
        Emit("popz.v\n");
        return true;
    }

    bool Statement(const Stmt& s) {
        OnLine on(this, s.line);
        switch (s.kind) {
            case StmtKind::Empty:
            case StmtKind::Case:
            case StmtKind::Default: return true;
            case StmtKind::Block:
                for (const StmtPtr& b : s.body)
                    if (!Statement(*b)) return false;
                return true;
            case StmtKind::Var:
                for (size_t i = 0; i < s.names.size(); ++i) {
                    if (!s.inits[i]) continue;
                    if (!Value(*s.inits[i])) return false;
                    Emit("pop.v.v local." + Key(s.names[i], VarKind::Local) + "\n");
                }
                return true;
            case StmtKind::Assign: return Assign(s);
            case StmtKind::Call:
                if (!Value(*s.value)) return false;
                Emit("popz.v\n");
                return true;
            case StmtKind::If: {
                const std::string other = Label(), end = Label();
                if (!Condition(*s.cond)) return false;
                Emit("bf " + other + "\n");
                if (!Statement(*s.body[0])) return false;
                if (s.body.size() > 1) Emit("b " + end + "\n");
                Place(other);
                if (s.body.size() > 1) {
                    if (!Statement(*s.body[1])) return false;
                    Place(end);
                }
                return true;
            }
            case StmtKind::While: {
                const std::string top = Label(), end = Label();
                Place(top);
                if (!Condition(*s.cond)) return false;
                Emit("bf " + end + "\n");
                if (!Nested(*s.body[0], ContextKind::Loop, end, top)) return false;
                Emit("b " + top + "\n");
                Place(end);
                return true;
            }
            case StmtKind::Do: {
                const std::string top = Label(), next = Label(), end = Label();
                Place(top);
                if (!Nested(*s.body[0], ContextKind::Loop, end, next)) return false;
                Place(next);
                if (!Condition(*s.cond)) return false;
                Emit("bf " + top + "\n");
                Place(end);
                return true;
            }
            case StmtKind::For: {
                const std::string top = Label(), next = Label(), end = Label();
                if (!Statement(*s.body[0])) return false;
                Place(top);
                if (s.cond) {
                    if (!Condition(*s.cond)) return false;
                    Emit("bf " + end + "\n");
                }
                if (!Nested(*s.body[2], ContextKind::Loop, end, next)) return false;
                Place(next);
                if (!Statement(*s.body[1])) return false;
                Emit("b " + top + "\n");
                Place(end);
                return true;
            }
            case StmtKind::Repeat: {
                // The count stays on the stack, as an integer-valued variable.
                const std::string top = Label(), next = Label(), end = Label();
                if (!Value(*s.cond)) return false;
                Emit("conv.v.i\nconv.i.v\n");
                Place(top);
                Emit("dup.v 0\npush.d 0\nconv.d.v\nset.v.v:le\nbt " + end + "\n");
                if (!Nested(*s.body[0], ContextKind::Repeat, end, next)) return false;
                Place(next);
                Emit("push.d 1\nconv.d.v\nsub.v.v\nb " + top + "\n");
                Place(end);
                Emit("popz.v\n");
                return true;
            }
            case StmtKind::Switch: return Switch(s);
            case StmtKind::With: {
                // pushenv skips to the popenv when there is no instance to visit.
                const std::string body = Label(), next = Label(), end = Label();
                if (!Value(*s.cond)) return false;
                Emit("conv.v.i\npushenv " + next + "\n");
                Place(body);
                if (!Nested(*s.body[0], ContextKind::With, end, next)) return false;
                Place(next);
                Emit("popenv " + body + "\n");
                Place(end);
                return true;
            }
            case StmtKind::Break:
            case StmtKind::Continue: return Jump(s);
            case StmtKind::Exit: Emit("exit.i\n"); return true;
            case StmtKind::Return:
                if (!s.value) {
                    Emit("exit.i\n");
                    return true;
                }
                if (!Value(*s.value)) return false;
                Emit("ret.v\n");
                return true;
        }
        return Fail(s.line, "bad statement");
    }

    const RuntimeNames& m_rt;
    const GameNames& m_game;
    std::set<std::string> m_locals;
    std::set<std::string> m_keys;
    std::vector<Context> m_contexts;
    int m_labels = 0;
    int m_line = 1;   // the line whose instructions are being written
    int m_marked = 0; // the line of m_out's last mark; 0 for none or unknown
};

} // namespace

Compiled Compile(const std::string& file, const std::string& text, const RuntimeNames& runtime,
                 const GameNames& game, std::vector<std::string>* strings) {
    Compiled out;
    std::vector<Token> tokens;
    std::vector<StmtPtr> tree;
    std::string error;
    if (!Lex(text, &tokens, &error) || !Parse(tokens, &tree, &error)) {
        out.error = file + ":" + error;
        return out;
    }
    Generator g(runtime, game, *strings);
    if (!g.Entry(tree)) {
        out.error = file + ":" + g.m_error;
        return out;
    }
    out.assembly = std::move(g.m_out);
    out.variables = std::move(g.m_uses);
    *strings = std::move(g.m_strings);
    return out;
}

} // namespace sc
