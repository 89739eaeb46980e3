// Our bytecode assembler and disassembler: text in, instruction words out,
// and back. Tests, fuzz seeds and benchmarks write the machine's programs
// with it; AssembleCodeSet turns named blocks into a code set for
// WriteCode, WriteVariables and WriteFunctions.
//
// One instruction per line; ';' starts a comment; "name:" defines a label.
//
//   mnemonic[.first[.second]][:variant] [operands]
//
// Mnemonics by opcode: push pushloc pushglb pushbltn pushi pop dup conv mul
// div rem mod add sub and or xor neg not shl shr set b bt bf call pushenv
// popenv ret exit popz; "break N" is the break word with selector N.
// Types: d f i l b v s ds del u imm (codes 0-9 and 15). The first type is
// the top item's (and the operand's), the second the one below it (or the
// target of conv). The variant is a number, or for set a comparison kind:
// lt le eq ne ge gt (1-6), jslt jsgt jsle jsge in jseq jsne seq sne (7-15).
//
// Operands: numbers (push.d 1.5, push.i -3, push.imm 7, pushi 12), a label
// or a word distance for branches, and variable references:
//
//   SCOPE.ID[[]][!]
//
// SCOPE is self other all noone global builtin local localself prop keyed
// scopevar closure arg none, a number (an object index, an instance id of
// 100000 and up, or a negative scope) or '*' (the scope popped from the
// stack). ID is a number or a variable name (then the operand is a
// reference the data file's variable chain resolves). "[]" pops an array
// index; "!" sets the not-configurable bit. "call.i NAME ARGC" calls a
// function by name (a function reference) or id; "push.i NAME" pushes the
// id the name's function reference binds to (a script's, for function
// objects), "push.i @LABEL" the label's byte offset in its block (a
// try's catch or finally address). "dup.T N" takes the raw
// 16-bit immediate, "dup.v swap=0xTN" the swap mode. "word 0x..." emits a
// raw word. ".line N" (N from 1) says that the instructions after it come
// from source line N, until the next ".line"; it emits nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "code_chunks.h"

namespace bc {

// A name an operand refers to, to be chained by the data-file writer.
struct NameRef {
    wad::ReferenceKind kind;
    std::string name;
    size_t word; // the instruction word; its operand follows
};

// Where a source line's instructions begin: the byte offset of the first
// word after a ".line N". Marks stand in ascending offset order, at most one
// per offset (a later mark at the same offset replaces the earlier) and
// never two of one line in a row.
struct LineMark {
    uint32_t offset;
    uint32_t line;
};

struct Assembled {
    std::vector<uint32_t> words;
    std::vector<NameRef> references;
    std::vector<LineMark> lines;
    std::string error; // empty on success: "line N: what"
};

Assembled Assemble(const std::string& text);
// The words, failing the assembly with an exception-free empty vector and
// the error in `error` (when given).
std::vector<uint32_t> AssembleWords(const std::string& text, std::string* error = nullptr);

// One instruction per line, as Assemble reads it (branch distances as
// numbers, variable ids as numbers).
std::string Disassemble(const std::vector<uint32_t>& words);

struct NamedBlock {
    std::string name;
    std::string text;
    uint16_t locals = 0;
    uint16_t arguments = 0;
};

// A code set of the newer layout: one entry per block, with the variable
// and function references the blocks name, and (when `lines` is given) each
// block's line marks. False (with the error) when a block does not
// assemble.
bool AssembleCodeSet(const std::vector<NamedBlock>& blocks, wad::CodeFields* out, std::string* error,
                     std::vector<std::vector<LineMark>>* lines = nullptr);

} // namespace bc
