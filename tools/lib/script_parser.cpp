// The script parser: recursive descent from tokens to the tree of
// script_syntax.h. One function per statement form and one per precedence
// level of script_compiler.h, loosest first. Every descent counts its depth,
// so that no input can recurse deeper than kMaxNesting levels of the
// language (each level a bounded number of C++ frames).
#include <initializer_list>

#include "script_compiler.h"
#include "script_syntax.h"

namespace sc {

namespace {

// Holds a cursor into the token vector, a depth count that Statement, Expression and Unary each
// raise for as long as they run, and the caller's error string. A failing method reports through
// Fail and returns null or false, and each caller passes that failure straight upward with no
// recovery or resynchronising.
class Parser {
public:
    // The tokens are held by reference, so the vector must outlive the parser. `error` must be
    // non-null, because Fail writes through it.
    Parser(const std::vector<Token>& tokens, std::string* error) : m_t(tokens), m_error(error) {}

    // Parses statements until the End token. At the first failed statement it stops and leaves the
    // earlier statements in `out`; Parse then clears them.
    bool Entry(std::vector<StmtPtr>* out) {
        while (!AtEnd()) {
            StmtPtr s = Statement();
            if (!s) return false;
            out->push_back(std::move(s));
        }
        return true;
    }

private:
    // Depth of statements and expressions being parsed; a guard per descent.
    struct Deeper {
        // The count rises on construction and falls on destruction, so it stays right on every
        // return path, including early failure returns. TooDeep is checked after the increment:
        // with kMaxNesting at N, the (N+1)th nested guard fails.
        explicit Deeper(Parser* p) : parser(p) { ++p->m_depth; }
        ~Deeper() { --parser->m_depth; }
        bool TooDeep() const { return parser->m_depth > kMaxNesting; }
        Parser* parser;
    };

    // Any lookahead past the end reads the last token, which is the End token that the lexer's
    // output finishes with. `m_t` must not be empty, which Parse checks before building a parser.
    const Token& Peek(size_t ahead = 0) const {
        const size_t at = m_at + ahead;
        return at < m_t.size() ? m_t[at] : m_t.back();
    }
    bool AtEnd() const { return Peek().kind == TokenKind::End; }
    bool IsPunct(const char* p, size_t ahead = 0) const {
        return Peek(ahead).kind == TokenKind::Punct && Peek(ahead).text == p;
    }
    bool IsWord(const char* w) const { return Peek().kind == TokenKind::Name && Peek().text == w; }
    // Never moves past the last index, so at the end the cursor stays on End and repeated calls
    // keep returning it. The returned reference points into `m_t`, which is never modified.
    const Token& Next() {
        const Token& t = Peek();
        if (m_at < m_t.size() - 1) ++m_at;
        return t;
    }
    // Consumes only a Punct token with exactly this text; a Name token spelled the same does not
    // match.
    bool Accept(const char* p) {
        if (!IsPunct(p)) return false;
        Next();
        return true;
    }

    // Returning std::nullptr_t lets callers write `return Fail(...)` from methods returning either
    // StmtPtr or ExprPtr. Only the first message is kept, so later calls during unwinding cannot
    // overwrite the real cause. Example: "12: nesting too deep".
    std::nullptr_t Fail(int line, const std::string& what) {
        if (m_error->empty()) *m_error = std::to_string(line) + ": " + what;
        return nullptr;
    }
    // Strings and numbers are named by their kind only, so their contents never appear in a
    // message. Names and punctuation are quoted.
    std::string Shown(const Token& t) const {
        switch (t.kind) {
            case TokenKind::End: return "end of text";
            case TokenKind::String: return "a string";
            case TokenKind::Number: return "a number";
            default: return "'" + t.text + "'";
        }
    }
    bool Expect(const char* p) {
        if (Accept(p)) return true;
        Fail(Peek().line, std::string("expected '") + p + "' but found " + Shown(Peek()));
        return false;
    }

    // These words cannot be declared after 'var', follow a '.', or stand as a primary. The
    // operator words ("and", "or", "xor", "div", "mod", "not") are still read as operators by
    // OperatorAt and Unary.
    static bool IsKeyword(const std::string& w) {
        for (const char* k : {"var",    "if",   "else",    "while", "do",    "until",    "for",  "repeat",
                              "switch", "case", "default", "with",  "break", "continue", "exit", "return",
                              "and",    "or",   "xor",     "not",   "div",   "mod"})
            if (w == k) return true;
        return false;
    }

    StmtPtr Make(StmtKind kind, int line) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->line = line;
        return s;
    }

    // A statement ends with ';', or, leniently, where a '}' or the end follows.
    bool EndSimple() {
        if (Accept(";")) return true;
        if (IsPunct("}") || AtEnd()) return true;
        Fail(Peek().line, "expected ';' but found " + Shown(Peek()));
        return false;
    }

    // The guard is taken before dispatch, so every statement nested through a block, if, loop or
    // switch body counts toward kMaxNesting.
    StmtPtr Statement() {
        Deeper guard(this);
        const Token& t = Peek();
        if (guard.TooDeep()) return Fail(t.line, "nesting too deep");
        // The line is taken before Accept can consume the token, so each node records the line of
        // its first token.
        const int line = t.line;
        if (Accept(";")) return Make(StmtKind::Empty, line);
        if (IsPunct("{")) return Block();
        if (t.kind == TokenKind::Name) {
            const std::string w = t.text;
            if (w == "var") return Var();
            // The then-branch goes into body[0] and any else-branch into body[1]. The inner
            // Statement call looks for 'else' first, so in `if (a) if (b) x(); else y();` the else
            // binds to the nearest 'if'.
            if (w == "if") {
                Next();
                auto s = Make(StmtKind::If, line);
                if (!(s->cond = Condition())) return nullptr;
                StmtPtr then = Statement();
                if (!then) return nullptr;
                s->body.push_back(std::move(then));
                if (IsWord("else")) {
                    Next();
                    StmtPtr other = Statement();
                    if (!other) return nullptr;
                    s->body.push_back(std::move(other));
                }
                return s;
            }
            // These three share one shape: a parenthesised condition, then one statement.
            if (w == "while" || w == "repeat" || w == "with") {
                Next();
                auto s = Make(w == "while"    ? StmtKind::While
                              : w == "repeat" ? StmtKind::Repeat
                                              : StmtKind::With,
                              line);
                if (!(s->cond = Condition())) return nullptr;
                StmtPtr body = Statement();
                if (!body) return nullptr;
                s->body.push_back(std::move(body));
                return s;
            }
            // Unlike 'while', the form `do body until (cond)` ends like a simple statement and
            // needs a ';' (or a following '}' or the end).
            if (w == "do") {
                Next();
                auto s = Make(StmtKind::Do, line);
                StmtPtr body = Statement();
                if (!body) return nullptr;
                s->body.push_back(std::move(body));
                if (!IsWord("until")) return Fail(Peek().line, "expected 'until' but found " + Shown(Peek()));
                Next();
                if (!(s->cond = Condition())) return nullptr;
                if (!EndSimple()) return nullptr;
                return s;
            }
            if (w == "for") return For();
            if (w == "switch") return Switch();
            // Switch handles these words itself before it calls Statement, so reaching them here
            // means they stand outside any switch body.
            if (w == "case" || w == "default") return Fail(line, "'" + w + "' outside a switch");
            if (w == "break" || w == "continue" || w == "exit") {
                Next();
                auto s = Make(w == "break"      ? StmtKind::Break
                              : w == "continue" ? StmtKind::Continue
                                                : StmtKind::Exit,
                              line);
                if (!EndSimple()) return nullptr;
                return s;
            }
            if (w == "return") {
                Next();
                auto s = Make(StmtKind::Return, line);
                // The value is optional. It is left null when a ';', a '}' or the end follows
                // directly.
                if (!IsPunct(";") && !IsPunct("}") && !AtEnd())
                    if (!(s->value = Expression())) return nullptr;
                if (!EndSimple()) return nullptr;
                return s;
            }
            // A leading 'else' or 'until' means no 'if' or 'do' consumed it.
            if (w == "else" || w == "until") return Fail(line, "'" + w + "' without its statement");
        }
        // Everything else goes to Simple, including '++', '--', '(' and names. A stray operator
        // word such as `and` fails there in Primary with "unexpected 'and'".
        StmtPtr s = Simple();
        if (!s) return nullptr;
        if (!EndSimple()) return nullptr;
        return s;
    }

    // Takes no depth guard of its own; the Statement that called it already counts this level. An
    // unclosed block is reported at the line of its '{'.
    StmtPtr Block() {
        const int line = Next().line; // '{'
        auto s = Make(StmtKind::Block, line);
        while (!IsPunct("}")) {
            if (AtEnd()) return Fail(line, "'{' without its '}'");
            StmtPtr inner = Statement();
            if (!inner) return nullptr;
            s->body.push_back(std::move(inner));
        }
        Next();
        return s;
    }

    // `var` and its declarations; `inFor` leaves the ';' to the 'for'.
    StmtPtr Var(bool inFor = false) {
        auto s = Make(StmtKind::Var, Next().line);
        do {
            const Token& name = Peek();
            if (name.kind != TokenKind::Name || IsKeyword(name.text))
                return Fail(name.line, "expected a name after 'var' but found " + Shown(name));
            s->names.push_back(Next().text);
            ExprPtr init;
            if (Accept("=") && !(init = Expression())) return nullptr;
            s->inits.push_back(std::move(init));
        } while (Accept(","));
        if (!inFor && !EndSimple()) return nullptr;
        return s;
    }

    // An assignment, increment or call: the simple statements (no ';').
    StmtPtr Simple() {
        const int line = Peek().line;
        if (IsPunct("++") || IsPunct("--")) {
            auto s = Make(StmtKind::Assign, line);
            s->op = Next().text;
            if (!(s->target = Postfix())) return nullptr;
            return Target(std::move(s));
        }
        ExprPtr e = Postfix();
        if (!e) return nullptr;
        if (IsPunct("++") || IsPunct("--")) {
            auto s = Make(StmtKind::Assign, line);
            s->op = Next().text;
            s->target = std::move(e);
            return Target(std::move(s));
        }
        // IsPunct compares the whole token text, so at most one operator in this list can match. A
        // token such as "==" matches none of them.
        for (const char* op : {"=", "+=", "-=", "*=", "/=", "|=", "&=", "^="}) {
            if (!IsPunct(op)) continue;
            Next();
            auto s = Make(StmtKind::Assign, line);
            s->op = op;
            s->target = std::move(e);
            if (!(s->value = Expression())) return nullptr;
            return Target(std::move(s));
        }
        // Only a bare call can stand as a statement; its Call expression moves into `value`.
        if (e->kind == ExprKind::Call) {
            auto s = Make(StmtKind::Call, line);
            s->value = std::move(e);
            return s;
        }
        return Fail(line, "expected a statement but found an expression");
    }

    // Names, members and index expressions are the only assignable targets, so `f() = 1` fails
    // here. The check runs after the value is parsed, so an error inside the value is reported
    // first.
    StmtPtr Target(StmtPtr s) {
        const ExprKind k = s->target->kind;
        if (k != ExprKind::Name && k != ExprKind::Member && k != ExprKind::Index)
            return Fail(s->line, "cannot assign to this expression");
        return s;
    }

    // The init and the step are Empty statements when left out, so body always holds exactly three
    // statements: init, step and loop body. The condition stays null when it is omitted. Like
    // Simple, the init and step accept only assignments, increments and calls (or a 'var' in the
    // init).
    StmtPtr For() {
        auto s = Make(StmtKind::For, Next().line);
        if (!Expect("(")) return nullptr;
        StmtPtr init = IsPunct(";")    ? Make(StmtKind::Empty, Peek().line)
                       : IsWord("var") ? Var(true)
                                       : Simple();
        if (!init || !Expect(";")) return nullptr;
        // No condition loops until a break.
        if (!IsPunct(";") && !(s->cond = Expression())) return nullptr;
        if (!Expect(";")) return nullptr;
        StmtPtr step = IsPunct(")") ? Make(StmtKind::Empty, Peek().line) : Simple();
        if (!step || !Expect(")")) return nullptr;
        StmtPtr body = Statement();
        if (!body) return nullptr;
        // The children are added only after all parts have parsed, in the order that StmtKind::For
        // documents.
        s->body.push_back(std::move(init));
        s->body.push_back(std::move(step));
        s->body.push_back(std::move(body));
        return s;
    }

    // The body is flat: Case and Default are marker statements among ordinary ones, in source
    // order. Example: `switch (x) { case 1: a(); break; default: b(); }` gives [Case, Call, Break,
    // Default, Call]. Duplicate case values are not checked here.
    StmtPtr Switch() {
        auto s = Make(StmtKind::Switch, Next().line);
        if (!(s->cond = Condition())) return nullptr;
        const int open = Peek().line;
        if (!Expect("{")) return nullptr;
        while (!Accept("}")) {
            if (AtEnd()) return Fail(open, "'{' without its '}'");
            const int line = Peek().line;
            if (IsWord("case")) {
                Next();
                auto c = Make(StmtKind::Case, line);
                if (!(c->cond = Expression()) || !Expect(":")) return nullptr;
                s->body.push_back(std::move(c));
            } else if (IsWord("default")) {
                Next();
                if (!Expect(":")) return nullptr;
                s->body.push_back(Make(StmtKind::Default, line));
            } else {
                StmtPtr inner = Statement();
                if (!inner) return nullptr;
                s->body.push_back(std::move(inner));
            }
        }
        return s;
    }

    // Every condition must be parenthesised; `if x` fails with "expected '('".
    ExprPtr Condition() {
        if (!Expect("(")) return nullptr;
        ExprPtr e = Expression();
        if (!e || !Expect(")")) return nullptr;
        return e;
    }

    // [SECTION] expressions

    // Adds a kid, keeping the node's height; false (failing) when the tree
    // grows taller than kMaxTreeHeight, as a long chain of operators would.
    bool Adopt(Expr* parent, ExprPtr kid) {
        if (kid->height + 1 > parent->height) parent->height = kid->height + 1;
        parent->kids.push_back(std::move(kid));
        if (parent->height <= kMaxTreeHeight) return true;
        Fail(parent->line, "expression too long");
        return false;
    }

    ExprPtr MakeExpr(ExprKind kind, int line, std::string text = "") {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = line;
        e->text = std::move(text);
        return e;
    }

    // The condition is a full Binary(0), and both branches are whole Expressions. So `a ? b : c ?
    // d : e` nests to the right, with a second Ternary as the third kid. Parentheses, call
    // arguments and indices all re-enter here, so the guard counts them.
    ExprPtr Expression() {
        Deeper guard(this);
        if (guard.TooDeep()) return Fail(Peek().line, "nesting too deep");
        ExprPtr c = Binary(0);
        if (!c || !IsPunct("?")) return c;
        auto e = MakeExpr(ExprKind::Ternary, Next().line);
        ExprPtr a = Expression();
        if (!a || !Expect(":")) return nullptr;
        ExprPtr b = Expression();
        if (!b) return nullptr;
        if (!Adopt(e.get(), std::move(c))) return nullptr;
        if (!Adopt(e.get(), std::move(a))) return nullptr;
        if (!Adopt(e.get(), std::move(b))) return nullptr;
        return e;
    }

    // The binary operator at the cursor of precedence level `level` (0 the
    // loosest), by the name the code generator knows it by, or "".
    std::string OperatorAt(int level) const {
        static const std::vector<std::vector<std::pair<const char*, const char*>>> kLevels = {
            {{"||", "||"}, {"or", "||"}},
            {{"&&", "&&"}, {"and", "&&"}},
            {{"^^", "^^"}, {"xor", "^^"}},
            {{"==", "=="}, {"!=", "!="}, {"<", "<"}, {"<=", "<="}, {">", ">"}, {">=", ">="}},
            {{"|", "|"}},
            {{"^", "^"}},
            {{"&", "&"}},
            {{"<<", "<<"}, {">>", ">>"}},
            {{"+", "+"}, {"-", "-"}},
            {{"*", "*"}, {"/", "/"}, {"div", "div"}, {"mod", "%"}, {"%", "%"}},
        };
        if (level >= static_cast<int>(kLevels.size())) return "";
        const Token& t = Peek();
        if (t.kind != TokenKind::Punct && t.kind != TokenKind::Name) return "";
        for (const auto& [text, name] : kLevels[static_cast<size_t>(level)])
            if (t.text == text) return name;
        return "";
    }

    // Must equal the number of rows in OperatorAt's table, so that Binary(kLevelCount) hands off
    // to Unary.
    static constexpr int kLevelCount = 10;

    // Each pass of the loop makes the tree so far the left kid, which makes operators
    // left-associative. Example at level 8: `a - b - c` becomes (a - b), then ((a - b) - c). "&&"
    // and "||", including "and" and "or", become Logical nodes; "^^" stays Binary. Each node
    // records the line of its operator.
    ExprPtr Binary(int level) {
        if (level >= kLevelCount) return Unary();
        ExprPtr left = Binary(level + 1);
        if (!left) return nullptr;
        for (std::string op = OperatorAt(level); !op.empty(); op = OperatorAt(level)) {
            const int line = Next().line;
            ExprPtr right = Binary(level + 1);
            if (!right) return nullptr;
            auto e = MakeExpr(op == "&&" || op == "||" ? ExprKind::Logical : ExprKind::Binary, line, op);
            if (!Adopt(e.get(), std::move(left))) return nullptr;
            if (!Adopt(e.get(), std::move(right))) return nullptr;
            left = std::move(e);
        }
        return left;
    }

    // Prefix operators recurse one Unary per operator, each with its own guard, so a long run such
    // as `- - - x` is cut off at kMaxNesting. Unary plus leaves no node: `-+x` is a Unary "-"
    // directly over x.
    ExprPtr Unary() {
        Deeper guard(this);
        const Token& t = Peek();
        if (guard.TooDeep()) return Fail(t.line, "nesting too deep");
        std::string op;
        if (IsPunct("!") || IsWord("not"))
            op = "!";
        else if (IsPunct("-"))
            op = "-";
        else if (IsPunct("~"))
            op = "~";
        else if (IsPunct("+"))
            op = "+";
        if (op.empty()) return Postfix();
        const int line = Next().line;
        ExprPtr inner = Unary();
        if (!inner) return nullptr;
        if (op == "+") return inner;
        auto e = MakeExpr(ExprKind::Unary, line, op);
        if (!Adopt(e.get(), std::move(inner))) return nullptr;
        return e;
    }

    // A parenthesised expression returns the inner node with no wrapper, so grouping only shapes
    // the tree.
    ExprPtr Primary() {
        const Token& t = Peek();
        const int line = t.line;
        switch (t.kind) {
            case TokenKind::Number: {
                auto e = MakeExpr(ExprKind::Number, line);
                e->number = Next().number;
                return e;
            }
            case TokenKind::String: return MakeExpr(ExprKind::String, line, Next().text);
            case TokenKind::Name:
                if (IsKeyword(t.text)) return Fail(line, "unexpected '" + t.text + "'");
                return MakeExpr(ExprKind::Name, line, Next().text);
            case TokenKind::Punct:
                if (Accept("(")) {
                    ExprPtr e = Expression();
                    if (!e || !Expect(")")) return nullptr;
                    return e;
                }
                return Fail(line, "expected an expression but found " + Shown(t));
            case TokenKind::End: return Fail(line, "expected an expression but found end of text");
        }
        return nullptr;
    }

    // Calls, indices and members apply left to right around the growing expression. A call is
    // allowed only directly on a Name, so `a.b()` and `f()()` fail. The Call node keeps the name
    // as its text and drops the Name node.
    ExprPtr Postfix() {
        ExprPtr e = Primary();
        if (!e) return nullptr;
        for (;;) {
            const int line = Peek().line;
            if (IsPunct("(")) {
                if (e->kind != ExprKind::Name) return Fail(line, "only a name can be called");
                Next();
                auto call = MakeExpr(ExprKind::Call, line, e->text);
                // `f()` gives a Call with no kids.
                if (!Accept(")")) {
                    do {
                        ExprPtr arg = Expression();
                        if (!arg) return nullptr;
                        if (!Adopt(call.get(), std::move(arg))) return nullptr;
                    } while (Accept(","));
                    if (!Expect(")")) return nullptr;
                }
                e = std::move(call);
            } else if (IsPunct("[")) {
                Next();
                // The kids are the indexed expression and then one or two indices. Example: `g[1,
                // 2]` gives three kids, and a third index fails at Expect("]").
                auto index = MakeExpr(ExprKind::Index, line);
                if (!Adopt(index.get(), std::move(e))) return nullptr;
                ExprPtr i = Expression();
                if (!i) return nullptr;
                if (!Adopt(index.get(), std::move(i))) return nullptr;
                if (Accept(",")) {
                    ExprPtr j = Expression();
                    if (!j) return nullptr;
                    if (!Adopt(index.get(), std::move(j))) return nullptr;
                }
                if (!Expect("]")) return nullptr;
                e = std::move(index);
            } else if (IsPunct(".")) {
                Next();
                const Token& name = Peek();
                if (name.kind != TokenKind::Name || IsKeyword(name.text))
                    return Fail(name.line, "expected a name after '.' but found " + Shown(name));
                // kids[0] is the object, and the node's text is the member name.
                auto member = MakeExpr(ExprKind::Member, line, Next().text);
                if (!Adopt(member.get(), std::move(e))) return nullptr;
                e = std::move(member);
            } else {
                return e;
            }
        }
    }

    const std::vector<Token>& m_t;
    std::string* m_error;
    // The cursor into `m_t`. Next keeps it at or below `m_t.size() - 1`.
    size_t m_at = 0;
    int m_depth = 0;
};

} // namespace

// Both outputs are cleared first. An empty token vector returns true with no statements, because
// Parser needs at least one token. On failure `out` is cleared, so callers never see a partial
// tree. "1: bad syntax" stands in only when a failing path left `error` empty.
bool Parse(const std::vector<Token>& tokens, std::vector<StmtPtr>* out, std::string* error) {
    out->clear();
    error->clear();
    if (tokens.empty()) return true;
    Parser p(tokens, error);
    if (!p.Entry(out)) {
        out->clear();
        if (error->empty()) *error = "1: bad syntax";
        return false;
    }
    return true;
}

} // namespace sc
