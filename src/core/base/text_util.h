// Small text helpers: integer to text in any base, case changes in place,
// and the legacy "#" line breaks of display texts.
#pragma once

// Writes value in `base` (2 to 36; any other base gives an empty text) with
// lower-case digits and a leading "-" for negative values. `buffer` needs 34
// bytes for base 2. Returns buffer.
char* zqitoa(int value, char* buffer, int base);
inline char* _itoa(int value, char* buffer, int base) {
    return zqitoa(value, buffer, base);
}

// Change every letter in place by the C library's character classes; return text.
char* strlwr(char* text);
char* strupr(char* text);

// `atoi` without its undefined behaviour: leading blanks, an optional sign and
// decimal digits; anything else ends the number (no digits give 0), and values
// beyond the 32-bit range saturate. A null text gives 0.
int TextToInt(const char* text);

// The legacy "#" convention of display texts, rewritten in place: "#" becomes
// a line feed and "\#" a literal "#". New-generation data keeps the text as it
// is. Returns the number of characters in the result (0 for null).
int String_Replace_Hash(char* text);
// A new memory-manager text (the caller frees it) in which every byte but
// the ASCII letters and digits and "-", ".", "_" and "~" is written as "%"
// and two upper-case hexadecimal digits of its unsigned value. The classes
// are the C locale's whatever the process's locale, so the result is the same
// everywhere. A null text gives the empty text.
char* urlEncode(const char* text);
// Replaces every double quote in place by a space; returns text.
char* RemoveQuotes(char* text);
