// The script compiler: the text of one code entry in, assembler text for
// AssembleCodeSet (bytecode_asm.h) out. It is the reference of the script
// language that a bytecode game's code entries are written in.
//
// Lexical: "//" and "/* */" comments; numbers 12, 1.5, .5, 0x1F, $1F;
// strings "..." with the escapes \n \t \r \" \\; identifiers
// [A-Za-z_][A-Za-z0-9_]*; true (1) and false (0).
//
// Statements (";" ends a simple statement; an empty ";" is allowed):
//   var a, b = EXPR, c;         locals of the entry (their scope is the whole entry)
//   LVALUE = EXPR;              also += -= *= /= |= &= ^=, LVALUE++ LVALUE-- ++LVALUE --LVALUE
//   if (EXPR) STMT [else STMT]   while (EXPR) STMT   do STMT until (EXPR);
//   for (STMT; EXPR; STMT) STMT  repeat (EXPR) STMT   with (EXPR) STMT
//   switch (EXPR) { case EXPR: ... default: ... }  (cases fall through; break leaves)
//   break; continue; exit; return [EXPR]; { ... }; a call as a statement
// break and continue act on the innermost loop or with-block (continue in a
// with-block goes on to its next instance); break also leaves a switch, and
// continue passes through a switch to the loop around it.
//
// Expressions, loosest first: ?:; || or; && and; ^^ xor; == != < <= > >=
// ("=" is never a comparison); |; ^; &; << >>; + -; * / div mod %; unary
// ! not - ~ +; postfix: call f(a, b), index a[i] and a[i, j] (row * 32000 +
// column), member E.name. && and || short-circuit; div is the integer
// quotient, mod and % the remainder.
//
// Names, in this order:
//   1. a local declared with var anywhere in the entry;
//   2. a built-in variable: argument0..argument15, argument[i],
//      argument_count and every other name of the runtime's built-in
//      variable table (instance ones of self, global ones of the game);
//   3. a constant: the game's resource names (their index) first, then the
//      runtime's named constants (vk_space, c_white, noone, self, other, ...);
//   4. otherwise an instance variable of self.
// global.NAME is a global variable; self.NAME, other.NAME, OBJECT.NAME and
// (EXPR).NAME (an object index or an instance id) that target's variable,
// built-in or user. NAME(args) calls the game's script NAME, else the
// built-in function NAME; a built-in with a fixed argument count takes at
// most that many (those left out read as undefined).
//
// Code: every value on the machine's stack is a variable (16 bytes);
// conditions are converted to booleans where they branch. A switch's value
// and a repeat's count stay on the stack while their bodies run, so a jump
// out of them drops them first, and a jump out of a with-block leaves it
// through the with-block's exit form. Variable references name a chain key
// NAME:k (k: i instance, g global, l local, b built-in), so that one name
// may be used in two scopes; the game writer makes one record per key.
// The text marks where each source line's instructions begin (".line N"
// before them, bytecode_asm.h): a statement's own instructions carry its
// line, an expression's the line it stands on.
//
// Errors are "FILE:LINE: what", and a failed compile gives no text. Any
// input is safe: nesting deeper than kMaxNesting is refused rather than
// recursed into.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sc {

inline constexpr int kMaxNesting = 200;

enum class VarKind { Instance, Global, Local, Builtin };

// A variable the compiled code names: its chain key and what it is.
struct VariableUse {
    std::string key;
    std::string name;
    VarKind kind;
};

struct BuiltinVariable {
    bool global = false; // a variable of the game, not of an instance
    bool writable = true;
};

struct ConstantValue {
    bool isString = false;
    double number = 0;
    std::string text;
};

// The runtime's names: built-in variables, built-in functions (with their
// argument count, -1 for any) and named constants.
struct RuntimeNames {
    std::map<std::string, BuiltinVariable> variables;
    std::map<std::string, int> functions;
    std::map<std::string, ConstantValue> constants;
};

// The tables as the runtime registers them at start (built once, then shared).
const RuntimeNames& TheRuntimeNames();

// What one compile may name beyond the runtime: the game's resources (name ->
// index, including scripts) and which of them are scripts.
struct GameNames {
    std::function<std::optional<int>(const std::string&)> resource;
    std::set<std::string> scripts;
};

struct Compiled {
    std::string error; // empty on success: "FILE:LINE: what"
    std::string assembly;
    std::vector<VariableUse> variables;
};

// Compiles `text` (named `file` in messages). String literals are appended
// to `strings` (a text already there is reused) and pushed by their index in
// it; on failure `strings` is left as it was.
Compiled Compile(const std::string& file, const std::string& text, const RuntimeNames& runtime,
                 const GameNames& game, std::vector<std::string>* strings);

} // namespace sc
