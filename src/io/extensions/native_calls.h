// Calls of functions in native shared libraries: a table of defined
// functions, each a library handle, a symbol and a signature out of a fixed
// set (at most 16 arguments; strings only with at most 4; a real or string
// result). Extension packages and the external_* built-ins share the table,
// so their ids count on from each other. Main thread only.
#pragma once

#include <string>

struct RValue;

inline constexpr int kNativeMaxArguments = 16;
inline constexpr int kNativeMaxStringArguments = 4;

// Opens (or finds open) the library `name`: a bundle file of that name, else
// the name in the executable's folder (standardised, and refused when it
// climbs out of that folder); never a file of the save area, nor any path
// that resolves into it or into the save whitelist, where the game's own
// code writes. Stores the resolved path in *path (empty when refused). Null
// (with the loader's complaint on the release console) when it cannot be
// opened.
void* TryLoadModule(const char* name, std::string* path);

// Binds `symbol` of `library` with its signature; returns the function's
// index or -1. argTypes holds one flag per argument (nonzero: string; null:
// every argument real).
// A ".so" and a "lib<base>.so" are tried after a name with an extension that
// is found nowhere. A symbol containing "RegisterCallbacks" is called at once
// with the four callbacks a library may use to raise asynchronous events.
int DLL_Define(const char* library, const char* symbol, int convention, int argc, const int* argTypes,
               bool resultIsString);
// True when a script may name this library: a bare file name, without a
// folder part (a data file's extension may name a folder inside the game's
// folders). Otherwise says why on the release console.
bool DLL_ScriptMayName(const char* library);
// Calls function `index` with argc values; *result becomes its answer, real 0
// when nothing is called (unknown index, another argument count, a freed
// library, or "-ext").
void DLL_Call(int index, int argc, RValue* args, RValue* result);
// Closes the library recorded under exactly this path; its functions stay
// defined and call nothing.
void DLL_Free(const char* path);
void DLL_Free_All();
// The number of defined functions (the next index DLL_Define hands out).
int DLL_Count();
// The native address of a defined function, or null (the benchmark's peer).
void* DLL_Address(int index);
// Closes every library and forgets every function (a fresh start).
void DLL_Reset();

// The extension call by function id (500000 + extension id).
void Ext_Call(int functionId, int argc, RValue* args, RValue* result);

// The call families: 0 to 4 arguments, each a double or a text, and 5 to 16
// doubles. The _std forms are the other convention's family; this platform
// has one C calling convention, so both pass arguments alike.
void Call_Normal(void* address, int argc, const int* argTypes, bool resultIsString, const double* reals,
                 const char* const* texts, RValue* result);
void Call_Normal_std(void* address, int argc, const int* argTypes, bool resultIsString, const double* reals,
                     const char* const* texts, RValue* result);
void Call_Real(void* address, int argc, bool resultIsString, const double* reals, RValue* result);
void Call_Real_std(void* address, int argc, bool resultIsString, const double* reals, RValue* result);
