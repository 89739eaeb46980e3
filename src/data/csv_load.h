// Comma-separated text files read into a new grid of strings: `LoadCSV` and
// the handler of the `load_csv` built-in (registered with the file built-ins).
#pragma once

#include <cstddef>

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"

// Reads the file `name` (from the save area when it exists there, else from
// the bundle) into a new grid and returns its index, or -1 for a missing,
// unreadable or empty file. Every cell receives a string; nothing is
// converted to a number.
int LoadCSV(const char* name);

// The same from text already in memory: the first `length` bytes, ending
// early at a zero byte. -1 when that text is empty or its grid would be
// larger than a grid may be; nothing is made then.
int LoadCSVText(const char* text, size_t length);

// load_csv(name): a non-string argument reports "load_csv - parameter should
// be a filename" and gives -1; otherwise the result of LoadCSV.
BUILTIN(F_LoadCSV);
