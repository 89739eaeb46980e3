// The JSON text writer: json-c trees printed in the one layout that stored
// JSON (saved maps, secure map files) has always had, byte for byte.
#pragma once

#include <cstddef>
#include <string>

struct json_object;

// Appends the text of value (null: "null") to out.
//
//   object   "{ \"k\": v, \"k2\": v2 }", "{ }" when empty
//   array    "[ a, b ]", "[ ]" when empty
//   double   "%lf" in the C locale (1 is 1.000000); the non-finite have no
//            such form the reader takes back, so an infinity is written
//            1e999 (-1e999) and a NaN as NaN, both of which the reader reads
//   int      the whole 64-bit value in decimal
//   string   escaped byte by byte: \b \t \n \r \" \/ \\, every other byte
//            below 32 as \u00xx (lowercase hex); bytes from 127 up unchanged
//
// Nesting is followed as deep as the tree goes: trees made by the reader and
// by the encoder are bounded in depth.
void JsonText_Append(json_object* value, std::string& out);
std::string JsonText_Write(json_object* value);

// The same layout's scalars, for a writer that walks its own values rather
// than a tree (JSON.stringify): a string escaped and quoted, a double.
void JsonText_AppendString(const char* text, size_t length, std::string& out);
void JsonText_AppendDouble(double value, std::string& out);
