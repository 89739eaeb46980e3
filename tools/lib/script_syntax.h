// The script compiler's inside (script_compiler.h is its outside): the
// tokens the lexer makes, the small tree the parser builds from them, and
// the two entry points. Every tree node keeps the line it began on, for the
// code generator's messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sc {

enum class TokenKind { Number, String, Name, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // the name, the punctuation, or the string's value
    double number = 0;
    int line = 1;
};

// The tokens of `text`, ending with one End token. False (with "LINE: what"
// in `error`) on an unterminated string or comment, a bad number or escape,
// or a character that begins no token.
bool Lex(const std::string& text, std::vector<Token>* out, std::string* error);

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

enum class ExprKind {
    Number,  // number
    String,  // text
    Name,    // text
    Member,  // kids[0].text
    Index,   // kids[0][kids[1] (, kids[2])]
    Call,    // text(kids...)
    Unary,   // text kids[0]: "-", "!", "~"
    Binary,  // kids[0] text kids[1]
    Logical, // kids[0] && or || kids[1] (text "&&" or "||")
    Ternary, // kids[0] ? kids[1] : kids[2]
};

struct Expr {
    ExprKind kind = ExprKind::Number;
    int line = 1;
    double number = 0;
    std::string text;
    std::vector<ExprPtr> kids;
    int height = 1; // of the tree below and including this node
};

// The tallest expression tree the parser builds: the code generator and the
// tree's own release recurse once per level.
inline constexpr int kMaxTreeHeight = 1000;

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;

enum class StmtKind {
    Empty,
    Block,    // body
    Var,      // names, with inits (null for none)
    Assign,   // target op value (op "=", "+=", ..., "++", "--")
    Call,     // value (a Call expression)
    If,       // cond, body[0], body[1] (else, may be absent)
    While,    // cond, body[0]
    Do,       // body[0], cond
    For,      // body[0] init, cond, body[1] step, body[2] loop body
    Repeat,   // cond (the count), body[0]
    Switch,   // cond, body: statements with Case and Default among them
    Case,     // cond (the case value)
    Default,  //
    With,     // cond (the target), body[0]
    Break,    //
    Continue, //
    Exit,     //
    Return,   // value (may be absent)
};

struct Stmt {
    StmtKind kind = StmtKind::Empty;
    int line = 1;
    std::string op;
    ExprPtr target, value, cond;
    std::vector<StmtPtr> body;
    std::vector<std::string> names;
    std::vector<ExprPtr> inits;
};

// The statements of a whole entry. False (with "LINE: what") on bad syntax or
// nesting deeper than kMaxNesting.
bool Parse(const std::vector<Token>& tokens, std::vector<StmtPtr>* out, std::string* error);

} // namespace sc
