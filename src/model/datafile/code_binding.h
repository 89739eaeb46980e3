// Binding the names code refers to: the variable chunk ("VARI") and the
// function chunk ("FUNC") with their reference chains patched into the
// bytecode, older bytecode brought up to the current opcode numbering, and
// the compiled game's record bound to variable slots, built-in variable ids
// and function ids.
#pragma once

#include <cstddef>

class ImageReader;
struct SLLVMVars;

// Checks every entry of the code chunk `code` (an empty reader: the file has
// none), in the newer layout or the older: each record, its name and its
// bytecode must lie inside the chunk (the name inside the file); damage
// throws GameDataError. Reference chains of the variable and function chunks
// may then patch operand words inside the entries' bytecode and nowhere
// else, never the same word twice. The first walk calls it before any chunk
// is read; it forgets what was patched.
void Code_CheckEntries(const ImageReader& code, bool newerLayout);

// Fills the compiled-code record with `fill` (null: no compiled code) and
// points the error report at its call-stack head.
void Code_LoadCompiledRecord(void (*fill)(SLLVMVars*));
// The compiled game's record as the game installed it (see below).
void Code_LoadCompiledRecord();

// The walks' loaders of the code's chunks: "VARI" (first walk), "FUNC" and
// the "CODE" patches (second walk).
void VARI_Load(ImageReader& chunk);
void FUNC_Load(ImageReader& chunk);
void Code_Patch(ImageReader& chunk);
// Binding of the compiled game's names: before the walk (variables and the
// global object) and after it (variable and function names).
void Code_BindBeforeLoad();
void Code_BindAfterLoad();
// The one hook through which a game hands its binding record to the
// runtime: a program that links a game installs the game's filler here
// before start-up (which calls it through Code_LoadCompiledRecord()). The
// runtime names no game; with no filler (or null) the record stays empty
// and the program is a runner without compiled code.
void Code_SetCompiledRecordFiller(void (*fill)(SLLVMVars*));

// The data file's code entries (the code chunk `code`, empty when the file
// has none) against the compiled record: with compiled functions, entry i
// of the file must carry the name of compiled function i, and the counts
// must agree, or the file is another game's and throws GameDataError naming
// the first entry that differs. Without compiled functions it checks
// nothing (the file's code is bytecode).
void Code_MatchCompiledRecord(const ImageReader& code, bool newerLayout);

// The local-variable name table that follows the newer function chunk's
// records: a function count, then per function {local count, name offset}
// and that many {word, name offset}. Copies are handed to the variable
// names; a damaged table throws GameDataError and changes nothing.
void Code_Variable_Read_Local_Names(ImageReader& table);

// Forgets everything a load bound: scripts, code entries, variable names,
// counts, the global object and the reference region. The compiled record
// and the built-in variables stay.
void Code_UnbindGameData();
