// String built-ins. Characters decode by the UTF-8 rules of core/base/utf8.h;
// results are built in growable strings, never in fixed buffers, so no
// script-chosen width, count or position can write past an allocation.
//
// A character above U+FFFF takes two positions (its surrogate pair) but its
// bytes are never parted: a cut that falls between its two positions moves
// past the character, so its text belongs to its first position and its
// second position is empty text. string_char_at over every position, or
// string_copy of adjacent ranges, therefore joins back into the original
// text, and no result is invalid UTF-8 that the input did not already hold.
#include "library/string_builtins.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/script_allocation.h"
#include "core/base/utf8.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/result_builders.h"
#include "core/values/value_text.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"

namespace {

// The first size of the block a non-string value's text is built in.
constexpr int kConvertedTextStart = 1024;

// The first argument, or undefined when the call passed none.
const RValue& First(const RValue* args, int argc) {
    static const RValue kUndefined = RValue_Undefined();
    return argc > 0 ? args[0] : kUndefined;
}

// A string argument's text; a missing text reads as the empty string.
const char* Text(const RValue* args, int index) {
    const char* text = ZQGetString(args, index);
    return text != nullptr ? text : "";
}

void SetString(RValue& result, const char* text) {
    ZQCreateString(&result, text);
}
void SetString(RValue& result, const std::string& text) {
    ZQCreateString(&result, text.c_str());
}
void SetReal(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

// True when a result of `length` bytes stays within the allocation bound of
// built-ins; otherwise the built-in's refusal is reported.
bool LengthFits(const char* builtin, uint64_t length) {
    if (ScriptAllocation_Fits(static_cast<int64_t>(length), 1)) return true;
    ScriptAllocation_Refuse(builtin, "a string length", static_cast<int64_t>(length), 1);
    return false;
}

// The whole code at p and the pointer past it; the caller has checked *p != 0.
uint32_t Next(const char*& p) {
    return utf8_extract_code(&p);
}

void AppendCode(std::string& out, uint32_t code) {
    char bytes[4];
    char* cursor = bytes;
    utf8_add_code(&cursor, code);
    out.append(bytes, static_cast<size_t>(cursor - bytes));
}

// The text of positions [first, first + count) as its bytes' bounds: first
// counts from 1 (below 1 reads as 1), count < 0 as 0.
struct Span {
    const char* from;
    const char* to;
};
Span PositionSpan(const char* text, int64_t first, int64_t count) {
    const int64_t skipped = first > 1 ? first - 1 : 0;
    return {String_SkipCharacters(text, skipped),
            String_SkipCharacters(text, skipped + (count > 0 ? count : 0))};
}

// Re-encodes the characters of [from, to) (malformed input comes out
// re-encoded, as the character walks have always written it).
void AppendReencoded(std::string& out, const char* from, const char* to) {
    while (from < to && *from != 0) AppendCode(out, Next(from));
}

// printf into a text sized by a first pass over the same arguments.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

BUILTIN(F_Real) {
    const RValue& arg = First(args, argc);
    if (arg.Kind() == VALUE_REAL) {
        SetReal(result, arg.val);
        return;
    }
    SetReal(result, REAL_RValue_Ex(&arg));
}
BUILTIN(F_Int64) {
    const RValue& arg = First(args, argc);
    int64_t v = INT64_RValue(&arg);
    result.v64 = v;
    result.flags = 0;
    result.kind = VALUE_INT64;
}
BUILTIN(F_Ptr) {
    const RValue& arg = First(args, argc);
    intptr_t v = PTR_RValue(&arg);
    result.ptr = reinterpret_cast<void*>(v);
    result.flags = 0;
    result.kind = VALUE_PTR;
}
BUILTIN(F_String) {
    const RValue& arg = First(args, argc);
    char* text = Value_ToText(&arg);
    SetString(result, text != nullptr ? text : "");
    ZQ_Free(text);
}

// A string argument comes back unchanged. Otherwise the number is printed
// fixed-point with width total + decimals and precision decimals; a negative
// width left-justifies (as "%-7.2f" does), a negative precision counts as 0,
// and the text is sized by a first formatting pass, so any width fits.
BUILTIN(F_StringFormat) {
    const RValue& arg = First(args, argc);
    if (arg.kind == VALUE_STRING) {
        COPY_RValue(&result, &arg);
        return;
    }
    double value = ZQGetReal(args, 0);
    int64_t total = ZQGetInt32(args, 1);
    int64_t decimals = ZQGetInt32(args, 2);
    // Bounds that keep the printf arguments in int range and the text in a
    // size a game can use; beyond them a script gets the widest text allowed.
    constexpr int64_t kMaxWidth = 1 << 20;
    int64_t width = total + decimals;
    if (width > kMaxWidth) width = kMaxWidth;
    if (width < -kMaxWidth) width = -kMaxWidth;
    if (decimals < 0) decimals = 0;
    if (decimals > 1000) decimals = 1000;
    int w = static_cast<int>(width);
    int p = static_cast<int>(decimals);
    SetString(result, Format("%*.*f", w, p, value));
}

// One character: up to 0x7F one byte (so 0 is the empty string and a
// negative code keeps its low 7 bits), else the character's own UTF-8
// encoding: two or three bytes, four from 0x10000 to 0x10FFFF (which the
// string built-ins count as two characters). A larger code keeps its low 16
// bits, so no code ever yields an overlong or over-range sequence.
BUILTIN(F_Chr) {
    int32_t code = ZQGetInt32(args, 0);
    char bytes[5] = {};
    if (code <= 0x7F) {
        bytes[0] = static_cast<char>(code & 0x7F);
    } else {
        char* cursor = bytes;
        utf8_add_code(&cursor, static_cast<uint32_t>(code));
    }
    SetString(result, bytes);
}
BUILTIN(F_AnsiChar) {
    char bytes[2] = {static_cast<char>(ZQGetInt32(args, 0) & 0xFF), 0};
    SetString(result, bytes);
}
BUILTIN(F_Ord) {
    SetReal(result, ZQVTL_ord(ZQGetString(args, 0)));
}
BUILTIN(F_StringLength) {
    SetReal(result, utf8_strlen(Text(args, 0)));
}
BUILTIN(F_StringByteLength) {
    SetReal(result, static_cast<double>(std::strlen(Text(args, 0))));
}

// Position from 1 of the first occurrence; 0 when absent or either is empty.
BUILTIN(F_StringPos) {
    const char* needle = Text(args, 0);
    const char* haystack = Text(args, 1);
    if (*needle == 0 || *haystack == 0) {
        SetReal(result, 0.0);
        return;
    }
    const char* found = utf8_strstr(haystack, needle);
    if (found == nullptr) {
        SetReal(result, 0.0);
        return;
    }
    int position = 1;
    for (const char* p = haystack; p < found && *p != 0;) position += utf8_code_units(Next(p));
    SetReal(result, position);
}

// Characters [index, index + count) copied byte for byte; the walk stops at
// the end of the text or at a character whose code is 0.
BUILTIN(F_StringCopy) {
    const char* text = Text(args, 0);
    const Span span = PositionSpan(text, ZQGetInt32(args, 1), ZQGetInt32(args, 2));
    const char* end = span.from;
    while (end < span.to) {
        const char* p = end;
        if (Next(p) == 0) break;
        end = p;
    }
    SetString(result, std::string(span.from, static_cast<size_t>(end - span.from)));
}

BUILTIN(F_StringCharAt) {
    const Span span = PositionSpan(Text(args, 0), ZQGetInt32(args, 1), 1);
    std::string out;
    AppendReencoded(out, span.from, span.to);
    SetString(result, out);
}
// The 16-bit code at index (index <= 1: the first): a character above
// U+FFFF answers its high surrogate at its first position and its low
// surrogate at its second.
BUILTIN(F_StringOrdAt) {
    const char* text = Text(args, 0);
    const int64_t index = ZQGetInt32(args, 1);
    int64_t position = 1;
    for (const char* p = text; *p != 0;) {
        const uint32_t code = Next(p);
        const int units = utf8_code_units(code);
        if (index < position + units) {
            if (units == 1) {
                SetReal(result, code);
            } else {
                SetReal(result, index <= position ? utf8_high_surrogate(code) : utf8_low_surrogate(code));
            }
            return;
        }
        position += units;
    }
    SetReal(result, -1.0);
}
BUILTIN(F_StringByteAt) {
    const char* text = Text(args, 0);
    SetReal(result, ZQVTL_StringByteAt(text, ZQGetInt32(args, 1)));
}
BUILTIN(F_StringSetByteAt) {
    std::string text = Text(args, 0);
    int32_t position = ZQGetInt32(args, 1);
    int32_t byte = ZQGetInt32(args, 2);
    if (position < 1 || static_cast<size_t>(position) > text.size()) {
        Error_Show_Action("string_set_byte_at : index beyond end of string", false);
    } else {
        text[static_cast<size_t>(position) - 1] = static_cast<char>(byte & 0xFF);
    }
    SetString(result, text.c_str()); // a zero byte cuts the string there
}

BUILTIN(F_StringDelete) {
    const char* text = Text(args, 0);
    int32_t index = ZQGetInt32(args, 1);
    int32_t count = ZQGetInt32(args, 2);
    const Span span = PositionSpan(text, index, count);
    const char* at = span.from;
    if (count <= 0 || index < 1 || *at == 0) {
        SetString(result, text);
        return;
    }
    const char* after = span.to;
    std::string out;
    AppendReencoded(out, text, at);
    AppendReencoded(out, after, after + std::strlen(after));
    SetString(result, out);
}

BUILTIN(F_StringInsert) {
    std::string inserted = Text(args, 0);
    const char* text = Text(args, 1);
    int32_t index = ZQGetInt32(args, 2);
    if (!LengthFits("string_insert", uint64_t{inserted.size()} + std::strlen(text))) {
        SetString(result, "");
        return;
    }
    const char* at = PositionSpan(text, index, 0).from;
    std::string out;
    AppendReencoded(out, text, at);
    out += inserted;
    AppendReencoded(out, at, at + std::strlen(at));
    SetString(result, out);
}

// Case mapping in the user's environment locale, for this thread only (the
// process locale stays "C" for every other text routine). Characters above
// U+FFFF are outside the 16-bit character model and pass through unchanged.
template <bool kUpper>
void ChangeCase(RValue& r, const char* text) {
    locale_t userLocale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (userLocale == static_cast<locale_t>(nullptr))
        userLocale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    std::string out;
    for (const char* p = text; *p != 0;) {
        const uint32_t code = Next(p);
        if (code > 0xFFFF) {
            AppendCode(out, code);
            continue;
        }
        wint_t c = code;
        if (userLocale != static_cast<locale_t>(nullptr)) {
            if (kUpper && iswlower_l(c, userLocale)) c = towupper_l(c, userLocale);
            if (!kUpper && iswupper_l(c, userLocale)) c = towlower_l(c, userLocale);
        }
        // A mapping that leaves the 16-bit range keeps the character.
        AppendCode(out, c <= 0xFFFF ? static_cast<uint16_t>(c) : code);
    }
    if (userLocale != static_cast<locale_t>(nullptr)) freelocale(userLocale);
    SetString(r, out);
}
BUILTIN(F_StringLower) {
    ChangeCase<false>(result, Text(args, 0));
}
BUILTIN(F_StringUpper) {
    ChangeCase<true>(result, Text(args, 0));
}

// The result's size is checked before anything is allocated: a result
// beyond the allocation bound of built-ins reports and gives "".
BUILTIN(F_StringRepeat) {
    const char* text = Text(args, 0);
    int64_t count = ZQGetInt32(args, 1);
    size_t length = std::strlen(text);
    if (count <= 0 || length == 0) {
        SetString(result, "");
        return;
    }
    if (!LengthFits("string_repeat", static_cast<uint64_t>(count) * length)) {
        SetString(result, "");
        return;
    }
    std::string out;
    out.reserve(static_cast<size_t>(count) * length);
    for (int64_t i = 0; i < count; ++i) out.append(text, length);
    SetString(result, out);
}

template <class Keep>
void Filter(RValue& r, const char* text, Keep keep) {
    std::string out;
    for (const char* p = text; *p != 0;) {
        uint32_t code = Next(p);
        if (code < 0x80 && keep(static_cast<char>(code))) out += static_cast<char>(code);
    }
    SetString(r, out);
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
BUILTIN(F_StringLetters) {
    Filter(result, Text(args, 0), IsLetter);
}
BUILTIN(F_StringDigits) {
    Filter(result, Text(args, 0), IsDigit);
}
BUILTIN(F_StringLettersDigits) {
    Filter(result, Text(args, 0), [](char c) { return IsLetter(c) || IsDigit(c); });
}

// Replaces the first (or every non-overlapping) occurrence, left to right;
// replacement text is never scanned again. The matches are found first, so
// a result beyond the allocation bound of built-ins is refused ("") before
// any of it is built.
void Replace(RValue& r, RValue* a, bool all) {
    std::string source = Text(a, 0);
    std::string pattern = Text(a, 1);
    std::string replacement = Text(a, 2);
    if (source.empty() || pattern.empty()) {
        SetString(r, source);
        return;
    }
    int patternLength = utf8_strlen(pattern.c_str());
    std::vector<std::pair<size_t, size_t>> matches; // each match's start and end in the source
    uint64_t length = source.size();
    for (const char* p = source.c_str(); *p != 0;) {
        if (utf8_strncmp(p, pattern.c_str(), patternLength) != 0) {
            Next(p);
            continue;
        }
        const char* after = String_SkipCharacters(p, patternLength);
        matches.emplace_back(static_cast<size_t>(p - source.c_str()),
                             static_cast<size_t>(after - source.c_str()));
        // Unsigned arithmetic wraps, and the sum still comes out right.
        length += replacement.size() - static_cast<uint64_t>(after - p);
        if (!all) break;
        p = after;
    }
    if (!LengthFits(all ? "string_replace_all" : "string_replace", length)) {
        SetString(r, "");
        return;
    }
    std::string out;
    out.reserve(static_cast<size_t>(length));
    size_t rest = 0;
    for (const auto& [from, to] : matches) {
        out.append(source, rest, from - rest);
        out += replacement;
        rest = to;
    }
    out.append(source, rest, std::string::npos);
    SetString(r, out);
}
BUILTIN(F_StringReplace) {
    Replace(result, args, false);
}
BUILTIN(F_StringReplaceAll) {
    Replace(result, args, true);
}

// Occurrences with overlaps: after a match the scan restarts one byte after
// its start, so "aa" occurs twice in "aaa" and "" once per byte.
BUILTIN(F_StringCount) {
    std::string pattern = Text(args, 0);
    const char* text = Text(args, 1);
    int count = 0;
    for (const char* p = text; *p != 0;) {
        const char* match = utf8_strstr(p, pattern.c_str());
        if (match == nullptr) break;
        ++count;
        p = match + 1;
    }
    SetReal(result, count);
}

// "#" becomes carriage return and line feed unless a backslash stands right
// before it; then the "#" is kept and so is the backslash. A value of any
// other kind is first turned into its text, as drawing text does: undefined,
// arrays and pointers have text forms and are never a type error here.
BUILTIN(F_StringHashToNewline) {
    const RValue& arg = First(args, argc);
    char* converted = nullptr;
    const char* text = nullptr;
    if (arg.Kind() == VALUE_STRING) {
        text = arg.pRefString != nullptr ? arg.pRefString->Get() : nullptr;
    } else {
        GetTextFromArg(&arg, kConvertedTextStart, &converted);
        text = converted;
    }
    if (text == nullptr) text = "";
    std::string out;
    bool escaped = false;
    for (const char* p = text; *p != 0;) {
        uint32_t code = Next(p);
        if (code == '\\') {
            out += '\\';
            escaped = true;
        } else if (code == '#') {
            if (escaped)
                out += '#';
            else
                out += "\r\n";
            escaped = false;
        } else {
            AppendCode(out, code);
            escaped = false;
        }
    }
    ZQ_Free(converted);
    SetString(result, out);
}

const BuiltinRow kStrings[] = {
    {"real", 1, F_Real},
    {"string", 1, F_String},
    {"int64", 1, F_Int64},
    {"ptr", 1, F_Ptr},
    {"string_format", 3, F_StringFormat},
    {"chr", 1, F_Chr},
    {"ansi_char", 1, F_AnsiChar},
    {"ord", 1, F_Ord},
    {"string_length", 1, F_StringLength},
    {"string_pos", 2, F_StringPos},
    {"string_copy", 3, F_StringCopy},
    {"string_char_at", 2, F_StringCharAt},
    {"string_ord_at", 2, F_StringOrdAt},
    {"string_byte_length", 1, F_StringByteLength},
    {"string_byte_at", 2, F_StringByteAt},
    {"string_set_byte_at", 3, F_StringSetByteAt},
    {"string_delete", 3, F_StringDelete},
    {"string_insert", 3, F_StringInsert},
    {"string_lower", 1, F_StringLower},
    {"string_upper", 1, F_StringUpper},
    {"string_repeat", 2, F_StringRepeat},
    {"string_letters", 1, F_StringLetters},
    {"string_digits", 1, F_StringDigits},
    {"string_lettersdigits", 1, F_StringLettersDigits},
    {"string_replace", 3, F_StringReplace},
    {"string_replace_all", 3, F_StringReplaceAll},
    {"string_count", 2, F_StringCount},
    {"string_hash_to_newline", 1, F_StringHashToNewline},
};

} // namespace

const char* String_SkipCharacters(const char* text, int64_t count) {
    const char* p = text;
    for (int64_t left = count; left > 0 && *p != 0;) left -= utf8_code_units(Next(p));
    return p;
}

char* ZQVTL_string(const ZQRValue& value) {
    return Value_ToText(&value);
}

int ZQVTL_ord(const char* text) {
    if (text == nullptr || *text == 0) return 0;
    return utf8_get_char(text);
}

// The byte at position (from 1; below 1 the first, past the end the last) as
// a signed 8-bit number. An empty text has no byte to give and answers 0.
double ZQVTL_StringByteAt(const char* text, int position) {
    if (text == nullptr) return 0.0;
    size_t length = std::strlen(text);
    if (length == 0) return 0.0;
    size_t index = position <= 1 ? 0 : static_cast<size_t>(position) - 1;
    if (index >= length) index = length - 1;
    return static_cast<int8_t>(text[index]);
}

char* UTF8ToASCII(const char* text) {
    if (text == nullptr || *text == 0) return nullptr;
    std::string out;
    for (const char* p = text; *p != 0;) {
        uint32_t code = Next(p);
        if (code < 0x80) out += static_cast<char>(code);
    }
    return ZQStrDup(out.c_str());
}

std::span<const BuiltinRow> StringBuiltins() {
    return kStrings;
}
