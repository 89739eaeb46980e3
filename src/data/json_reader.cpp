// The JSON text reader: one pass, one state step per character, a stack of
// 32 levels, json-c objects as the result.
//
// What must stay true:
// - No byte at or past the length, and none past the closing zero, is read.
//   A character's length comes from its first byte, but a character is cut
//   short at the first byte that is not a continuation byte (the zero is
//   never one) and at the length, so malformed UTF-8 cannot step over the
//   end. Bytes above 127 only matter inside strings, names and comments,
//   where they are copied as they stand.
// - Every number is a double: digits alone go through strtoll (strtod when
//   they overflow 64 bits), anything with ".", "e" or "E" through strtod in
//   the C locale. Both read the longest prefix they can ("1-2" is 1). The
//   plain forms that texts nearly always hold are read in place instead, to
//   the same double bit for bit (ReadPlainNumber says why that is exact).
// - Speed: strings, names and numbers that lie whole in the text are taken
//   where they lie, and a finished value goes straight into its container;
//   anything cut by the length, or unusual, takes the state-by-state path,
//   which a text fed in parts resumes.
// - json-c replaces a repeated member in place; here the later member must
//   come last, so the earlier one is deleted before the add.
// - A member name is cut at its first zero byte ("\u0000"), as a string
//   value is where it becomes a script's string: the names of the tree, of
//   maps and of script objects are C strings. A name cut to one met before
//   replaces it, as any repeated name does.
// - Lenient: single quotes, comments, literals in any case, trailing commas,
//   and anything after a complete top-level value is left unread. NaN (any
//   case) reads as a number, so that the writer's form of a NaN reads back;
//   1e999 reads as an infinity the same way.
// - Under a cost bound (json_tokener_cost) every value is counted as it
//   starts, every member and element as its value starts, and a string by
//   its length as it ends, so the reading stops within one value of the
//   bound: what it holds then is the bound and one string of the text.
#include "data/json_reader.h"

#include <json-c/json_object.h>
#include <json-c/linkhash.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace zqjson {

namespace {

enum State : int32_t {
    kEatws = 0,
    kStart = 1,
    kFinish = 2,
    kNull = 3,
    kCommentStart = 4,
    kComment = 5,
    kCommentEol = 6,
    kCommentEnd = 7,
    kString = 8,
    kStringEscape = 9,
    kEscapeUnicode = 10,
    kBoolean = 11,
    kNumber = 12,
    kArray = 13,
    kArrayAdd = 14,
    kArraySep = 15,
    kObjectFieldStart = 16,
    kObjectField = 17,
    kObjectFieldEnd = 18,
    kObjectValue = 19,
    kObjectValueAdd = 20,
    kObjectSep = 21,
};

// Arrays start small and double as they fill: most arrays of real texts hold
// a few items (coordinate pairs, short id lists), for which json-c's default
// of 32 slots would be most of the allocation.
constexpr int kFirstArraySize = 4;

// What json-c 0.16 allocates for each node of the tree, with the 16 bytes
// each block costs the allocator: an object's record and its hash table of
// 16 entries of 40 bytes; an array's record, list and first 4 slots; a
// number's or a boolean's record; a string's record beside its bytes. A
// member costs its entry (the table doubles at two thirds full) and its
// name's copy, an element its slot (the array doubles).
constexpr int64_t kTreeObjectBytes = 64 + 64 + 656;
constexpr int64_t kTreeArrayBytes = 64 + 48 + 48;
constexpr int64_t kTreeScalarBytes = 64;
constexpr int64_t kTreeMemberBytes = 128;
constexpr int64_t kTreeElementBytes = 16;

// Counts bytes the reading makes; false, with the error set, past the bound.
bool Spend(json_tokener* tok, int64_t bytes) {
    if (tok->cost.bound < 0) return true;
    tok->held += bytes;
    if (tok->held <= tok->cost.bound) return true;
    tok->err = json_tokener_error_size;
    return false;
}

bool IsSpace(unsigned c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsNumberChar(unsigned c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

int HexValue(unsigned c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

// The length of the character at pos: 1 to 4 as its first byte says, cut at
// the first byte that does not continue it and at the limit.
int64_t CharLength(const unsigned char* s, int64_t pos, int64_t limit) {
    unsigned lead = s[pos];
    int64_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    int64_t i = 1;
    while (i < n && pos + i < limit && (s[pos + i] & 0xC0) == 0x80) ++i;
    return i;
}

// Case-insensitive comparison of the first n bytes of buffer and word.
bool MatchesWord(const std::string& buffer, const char* word, size_t n) {
    if (buffer.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char a = static_cast<unsigned char>(buffer[i]);
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (a != static_cast<unsigned char>(word[i])) return false;
    }
    return true;
}

bool IsWholeWord(const std::string& buffer, const char* word) {
    size_t n = std::strlen(word);
    return buffer.size() == n && MatchesWord(buffer, word, n);
}

void AppendUtf8(std::string& out, uint32_t ucs) {
    if (ucs < 0x80) {
        out.push_back(static_cast<char>(ucs));
    } else if (ucs < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ucs >> 6)));
        out.push_back(static_cast<char>(0x80 | (ucs & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (ucs >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ucs >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ucs & 0x3F)));
    }
}

locale_t CLocale() {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// The number of the bytes [p, e) when they have the plain form the texts we
// read nearly always hold, read exactly as strtoll or strtod would read it;
// false sends every other form to them. Digits alone: up to 18 of them, so
// the value fits 64 bits and converts as strtoll's would. With a point or an
// exponent: at most 19 significant digits forming a value below 2^53, times
// or divided by a power of ten up to 1e22; both operands are exact doubles,
// so one multiplication or division rounds correctly, as strtod does.
bool ReadPlainNumber(const char* p, const char* e, bool isDouble, double* out) {
    static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < e && *p == '-';
    if (negative) ++p;
    const char* digits = p;
    uint64_t m = 0;
    while (p < e && *p >= '0' && *p <= '9') m = m * 10 + static_cast<unsigned>(*p++ - '0');
    const int64_t wholeDigits = p - digits;
    if (wholeDigits == 0) return false;
    if (!isDouble) {
        if (p != e || wholeDigits > 18) return false;
        const int64_t v = static_cast<int64_t>(m);
        *out = static_cast<double>(negative ? -v : v);
        return true;
    }
    // Significant digits start at the first non-zero one.
    const char* first = digits;
    while (first < p && *first == '0') ++first;
    int64_t significant = p - first;
    int64_t exponent = 0;
    if (p < e && *p == '.') {
        const char* fraction = ++p;
        while (p < e && *p >= '0' && *p <= '9') {
            if (m != 0 || *p != '0') ++significant;
            m = m * 10 + static_cast<unsigned>(*p++ - '0');
            if (significant > 19) return false;
        }
        exponent -= p - fraction;
    }
    if (significant > 19) return false;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negativeExponent = p < e && *p == '-';
        if (p < e && (*p == '-' || *p == '+')) ++p;
        const char* exponentDigits = p;
        int64_t value = 0;
        while (p < e && *p >= '0' && *p <= '9' && p - exponentDigits < 6) value = value * 10 + (*p++ - '0');
        if (p == exponentDigits) return false;
        exponent += negativeExponent ? -value : value;
    }
    if (p != e || m > (uint64_t{1} << 53)) return false;
    double d = static_cast<double>(m);
    if (m == 0) {
        d = 0;
    } else if (exponent >= 0 && exponent <= 22) {
        d *= kPowers[exponent];
    } else if (exponent < 0 && exponent >= -22) {
        d /= kPowers[-exponent];
    } else {
        return false;
    }
    *out = negative ? -d : d;
    return true;
}

// The number in the buffer, or false when no prefix of it is a number.
bool ReadNumber(const std::string& buffer, bool isDouble, double* out) {
    if (ReadPlainNumber(buffer.data(), buffer.data() + buffer.size(), isDouble, out)) return true;
    const char* text = buffer.c_str();
    char* end = nullptr;
    if (!isDouble) {
        errno = 0;
        long long v = std::strtoll(text, &end, 10);
        if (end == text) return false;
        if (errno != ERANGE) {
            *out = static_cast<double>(v);
            return true;
        }
    }
    double d = strtod_l(text, &end, CLocale());
    if (end == text) return false;
    *out = d;
    return true;
}

void ResetLevel(json_tokener_level& level) {
    level.state = kEatws;
    level.saved_state = kStart;
    json_object_put(level.current);
    level.current = nullptr;
    json_object_put(level.obj);
    level.obj = nullptr;
    level.field_name.clear();
    level.has_field = false;
}

void Push(json_tokener* tok) {
    ++tok->depth;
    ResetLevel(tok->stack[tok->depth]);
}

// Adds a member; json-c would replace a repeated name where it stands, but
// the later member belongs at the end, so the earlier one goes first. The
// name is hashed once for both steps; the table owns a copy of it, freed with
// the member, as json-c's own add makes.
void AddMember(json_object* object, const std::string& field, json_object* value) {
    lh_table* table = json_object_get_object(object);
    const char* name = field.c_str();
    const unsigned long hash = lh_get_hash(table, name);
    if (lh_table_head(table) != nullptr) {
        if (lh_entry* earlier = lh_table_lookup_entry_w_hash(table, name, hash))
            lh_table_delete_entry(table, earlier);
    }
    // The whole name with its zero: as a C string the same as strdup's copy.
    char* copy = static_cast<char*>(std::malloc(field.size() + 1));
    if (copy != nullptr) std::memcpy(copy, name, field.size() + 1);
    if (copy == nullptr || lh_table_insert_w_hash(table, copy, value, hash, 0) != 0) {
        std::free(copy);
        json_object_put(value);
    }
}

// A value is complete at the current level. At the top level the level waits,
// past white space, for the end. Inside a container the value goes straight
// into it, as the finish state would take it there: the white space after it
// is then eaten by the container's level, which reads the same.
void CompleteValue(json_tokener* tok, json_object* value) {
    json_tokener_level* level = &tok->stack[tok->depth];
    if (tok->depth == 0) {
        json_object_put(level->current);
        level->current = value;
        level->saved_state = kFinish;
        level->state = kEatws;
        return;
    }
    ResetLevel(*level);
    level = &tok->stack[--tok->depth];
    if (level->state == kArrayAdd) {
        json_object_array_add(level->current, value);
        level->saved_state = kArraySep;
    } else {
        AddMember(level->current, level->field_name, value);
        level->field_name.clear();
        level->has_field = false;
        level->saved_state = kObjectSep;
    }
    level->state = kEatws;
}

// The container being built at this level, handed over by the level.
json_object* TakeCurrent(json_tokener_level& level) {
    json_object* value = level.current;
    level.current = nullptr;
    return value;
}

// The escape whose backslash is at pos, appended to out when it lies whole
// before the limit and is valid: the bytes it took, or 0 to leave it to the
// escape states (which also report a bad one). No byte after a zero, which
// is no hex digit, is read.
int64_t ReadEscapeInPlace(const unsigned char* s, int64_t pos, int64_t limit, std::string& out) {
    if (pos + 1 >= limit) return 0;
    switch (s[pos + 1]) {
        case '"':
        case '\\':
        case '/': out.push_back(static_cast<char>(s[pos + 1])); return 2;
        case 'b': out.push_back('\b'); return 2;
        case 'f': out.push_back('\f'); return 2;
        case 'n': out.push_back('\n'); return 2;
        case 'r': out.push_back('\r'); return 2;
        case 't': out.push_back('\t'); return 2;
        case 'u': {
            uint32_t ucs = 0;
            for (int64_t i = pos + 2; i < pos + 6; ++i) {
                if (i >= limit) return 0;
                const int digit = HexValue(s[i]);
                if (digit < 0) return 0;
                ucs = ucs << 4 | static_cast<uint32_t>(digit);
            }
            AppendUtf8(out, ucs);
            return 6;
        }
        default: return 0;
    }
}

// The length of word when the text at pos spells it in any case and a byte
// follows it before the limit, as the literal states finish a word only on
// the byte after it; else 0. Reading stops at the first byte that differs
// (the zero always does), so nothing past the text is read.
int64_t LiteralInPlace(const unsigned char* s, int64_t pos, int64_t limit, const char* word) {
    int64_t i = 0;
    for (; word[i] != 0; ++i) {
        if (pos + i >= limit) return 0;
        unsigned char a = s[pos + i];
        if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
        if (a != static_cast<unsigned char>(word[i])) return 0;
    }
    return pos + i < limit ? i : 0;
}

// Finishes the number or literal that the end of the text (by length) cut
// at the top level, where nothing more can follow it. False on an error.
bool FinishAtLength(json_tokener* tok) {
    json_tokener_level& level = tok->stack[tok->depth];
    json_object* value = nullptr;
    if (level.state == kNumber) {
        double d;
        if (!ReadNumber(tok->pb, tok->is_double != 0, &d)) {
            tok->err = json_tokener_error_parse_number;
            return false;
        }
        value = json_object_new_double(d);
    } else if (level.state == kNull && IsWholeWord(tok->pb, "nan")) {
        value = json_object_new_double(NAN);
    } else if (level.state == kBoolean && (IsWholeWord(tok->pb, "true") || IsWholeWord(tok->pb, "false"))) {
        value = json_object_new_boolean(tok->pb.size() == 4);
    } else if (!(level.state == kNull && IsWholeWord(tok->pb, "null"))) {
        // A line comment cut by the length ends there only after a complete
        // value: inside an open container the next part may continue it.
        if (level.state == kCommentEol && level.saved_state == kFinish) level.state = kEatws;
        return true;
    }
    json_object_put(level.current);
    level.current = value;
    level.saved_state = kFinish;
    level.state = kEatws;
    return true;
}

} // namespace

json_tokener::json_tokener() {
    for (json_tokener_level& level : stack) {
        level.state = kEatws;
        level.saved_state = kStart;
        level.obj = nullptr;
        level.current = nullptr;
        level.has_field = false;
    }
}

json_tokener::~json_tokener() {
    json_tokener_reset(this);
}

json_tokener* json_tokener_new() {
    return new json_tokener;
}

void json_tokener_reset(json_tokener* tok) {
    if (tok == nullptr) return;
    for (int i = tok->depth; i >= 0; --i) ResetLevel(tok->stack[i]);
    tok->depth = 0;
    tok->err = json_tokener_success;
    tok->held = 0;
}

void json_tokener_free(json_tokener* tok) {
    delete tok;
}

json_object* json_tokener_parse_ex(json_tokener* tok, const char* text, int64_t len) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const int64_t limit = len < 0 ? INT64_MAX : len;
    int64_t pos = 0;
    unsigned c = 1;
    bool atZero = false;
    tok->char_offset = 0;
    tok->err = json_tokener_success;

#define LEVEL (tok->stack[tok->depth])
    for (;;) {
        if (pos >= limit) {
            if (tok->depth == 0 && !FinishAtLength(tok)) break;
            json_tokener_level& level = LEVEL;
            tok->err = tok->depth == 0 && level.state == kEatws && level.saved_state == kFinish
                           ? json_tokener_success
                           : json_tokener_continue;
            break;
        }
        c = s[pos];
    redo:
        switch (LEVEL.state) {
            case kEatws:
                while (IsSpace(c)) {
                    if (++pos >= limit) break;
                    c = s[pos];
                }
                if (pos >= limit) continue;
                if (c == '/') {
                    tok->pb.assign(1, '/');
                    LEVEL.state = kCommentStart;
                    break;
                }
                LEVEL.state = LEVEL.saved_state;
                goto redo;

            case kStart:
                if (!Spend(tok, c == '{'   ? kTreeObjectBytes + tok->cost.object
                                : c == '[' ? kTreeArrayBytes + tok->cost.array
                                           : kTreeScalarBytes))
                    goto out;
                switch (c) {
                    case '{':
                        LEVEL.current = json_object_new_object();
                        LEVEL.state = kEatws;
                        LEVEL.saved_state = kObjectFieldStart;
                        break;
                    case '[':
                        LEVEL.current = json_object_new_array_ext(kFirstArraySize);
                        LEVEL.state = kEatws;
                        LEVEL.saved_state = kArray;
                        break;
                    case 'N':
                    case 'n': {
                        const int64_t null = LiteralInPlace(s, pos, limit, "null");
                        const int64_t nan = null != 0 ? 0 : LiteralInPlace(s, pos, limit, "nan");
                        if (null != 0 || nan != 0) {
                            CompleteValue(tok, null != 0 ? nullptr : json_object_new_double(NAN));
                            pos += null + nan;
                            c = s[pos];
                            goto redo;
                        }
                        tok->pb.clear();
                        tok->st_pos = 0;
                        LEVEL.state = kNull;
                        goto redo;
                    }
                    case '"':
                    case '\'':
                        tok->pb.clear();
                        tok->quote_char = static_cast<char>(c);
                        LEVEL.state = kString;
                        break;
                    case 'T':
                    case 't':
                    case 'F':
                    case 'f': {
                        const bool truth = c == 't' || c == 'T';
                        if (const int64_t n = LiteralInPlace(s, pos, limit, truth ? "true" : "false")) {
                            CompleteValue(tok, json_object_new_boolean(truth));
                            pos += n;
                            c = s[pos];
                            goto redo;
                        }
                        tok->pb.clear();
                        tok->st_pos = 0;
                        LEVEL.state = kBoolean;
                        goto redo;
                    }
                    default:
                        if ((c >= '0' && c <= '9') || c == '-') {
                            tok->pb.clear();
                            tok->is_double = 0;
                            LEVEL.state = kNumber;
                            goto redo;
                        }
                        tok->err = json_tokener_error_parse_unexpected;
                        goto out;
                }
                break;

            case kFinish: {
                if (tok->depth == 0) goto out;
                json_object* child = LEVEL.current;
                LEVEL.current = nullptr;
                ResetLevel(LEVEL);
                --tok->depth;
                json_object_put(LEVEL.obj);
                LEVEL.obj = child;
                goto redo;
            }

            case kNull: {
                tok->pb.push_back(static_cast<char>(c));
                size_t n = static_cast<size_t>(tok->st_pos) + 1;
                if (MatchesWord(tok->pb, "null", n < 4 ? n : 4)) {
                    if (tok->st_pos == 4) {
                        CompleteValue(tok, nullptr);
                        goto redo;
                    }
                    ++tok->st_pos;
                } else if (MatchesWord(tok->pb, "nan", n < 3 ? n : 3)) {
                    if (tok->st_pos == 3) {
                        CompleteValue(tok, json_object_new_double(NAN));
                        goto redo;
                    }
                    ++tok->st_pos;
                } else {
                    tok->err = json_tokener_error_parse_null;
                    goto out;
                }
                break;
            }

            case kCommentStart:
                if (c == '*') {
                    LEVEL.state = kComment;
                } else if (c == '/') {
                    LEVEL.state = kCommentEol;
                } else {
                    tok->err = json_tokener_error_parse_comment;
                    goto out;
                }
                tok->pb.push_back(static_cast<char>(c));
                break;

            case kComment: {
                int64_t end = pos;
                while (end < limit && s[end] != '*' && s[end] != 0) ++end;
                tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                pos = end;
                if (pos >= limit) continue;
                c = s[pos];
                if (c == 0) goto out;
                tok->pb.push_back('*');
                LEVEL.state = kCommentEnd;
                break;
            }

            case kCommentEol: {
                int64_t end = pos;
                while (end < limit && s[end] != '\n' && s[end] != 0) ++end;
                tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                pos = end;
                if (pos >= limit) continue;
                c = s[pos];
                if (c == 0) goto out;
                LEVEL.state = kEatws;
                break;
            }

            case kCommentEnd:
                tok->pb.push_back(static_cast<char>(c));
                // A "*" here may itself start the closing "*/" (as in "**/").
                if (c == '/') {
                    LEVEL.state = kEatws;
                } else if (c != '*') {
                    LEVEL.state = kComment;
                }
                break;

            case kString:
            case kObjectField: {
                const unsigned char quote = static_cast<unsigned char>(tok->quote_char);
                bool cut = false; // the text ended, by length, inside the string
                for (;;) {
                    int64_t end = pos;
                    while (end < limit && s[end] != quote && s[end] != '\\' && s[end] != 0) ++end;
                    if (end >= limit) {
                        tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                        pos = end;
                        cut = true;
                        break;
                    }
                    c = s[end];
                    if (c == 0) {
                        tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                        pos = end;
                        goto out;
                    }
                    if (c == quote) {
                        const bool inPlace = tok->pb.empty(); // no escape, nothing read before
                        if (!inPlace) tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                        const char* bytes = inPlace ? text + pos : tok->pb.data();
                        const size_t n = inPlace ? static_cast<size_t>(end - pos) : tok->pb.size();
                        pos = end;
                        const int64_t length = static_cast<int64_t>(n);
                        if (!Spend(tok, LEVEL.state == kString
                                            ? (2 + tok->cost.string_byte) * length + tok->cost.string
                                            : (2 + tok->cost.name_byte) * length))
                            goto out;
                        if (LEVEL.state == kString) {
                            CompleteValue(tok, json_object_new_string_len(bytes, static_cast<int>(n)));
                        } else {
                            // Member names are C strings in every store the
                            // tree reaches: cut at the first zero byte.
                            LEVEL.field_name.assign(bytes, strnlen(bytes, n));
                            LEVEL.has_field = true;
                            LEVEL.saved_state = kObjectFieldEnd;
                            LEVEL.state = kEatws;
                        }
                        break;
                    }
                    tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                    pos = end;
                    const int64_t taken = ReadEscapeInPlace(s, pos, limit, tok->pb);
                    if (taken == 0) {
                        LEVEL.saved_state = LEVEL.state;
                        LEVEL.state = kStringEscape;
                        break;
                    }
                    pos += taken;
                }
                if (cut) continue;
                break;
            }

            case kStringEscape:
                switch (c) {
                    case '"':
                    case '\\':
                    case '/':
                        tok->pb.push_back(static_cast<char>(c));
                        LEVEL.state = LEVEL.saved_state;
                        break;
                    case 'b':
                    case 'f':
                    case 'n':
                    case 'r':
                    case 't':
                        tok->pb.push_back(c == 'b'   ? '\b'
                                          : c == 'f' ? '\f'
                                          : c == 'n' ? '\n'
                                          : c == 'r' ? '\r'
                                                     : '\t');
                        LEVEL.state = LEVEL.saved_state;
                        break;
                    case 'u':
                        tok->ucs_char = 0;
                        tok->st_pos = 0;
                        LEVEL.state = kEscapeUnicode;
                        break;
                    default: tok->err = json_tokener_error_parse_string; goto out;
                }
                break;

            case kEscapeUnicode: {
                int digit = HexValue(c);
                if (digit < 0) {
                    tok->err = json_tokener_error_parse_string;
                    goto out;
                }
                tok->ucs_char += static_cast<uint32_t>(digit) << (4 * (3 - tok->st_pos));
                if (++tok->st_pos == 4) {
                    AppendUtf8(tok->pb, tok->ucs_char);
                    LEVEL.state = LEVEL.saved_state;
                }
                break;
            }

            case kBoolean: {
                tok->pb.push_back(static_cast<char>(c));
                size_t n = static_cast<size_t>(tok->st_pos) + 1;
                if (MatchesWord(tok->pb, "true", n < 4 ? n : 4)) {
                    if (tok->st_pos == 4) {
                        CompleteValue(tok, json_object_new_boolean(1));
                        goto redo;
                    }
                    ++tok->st_pos;
                } else if (MatchesWord(tok->pb, "false", n < 5 ? n : 5)) {
                    if (tok->st_pos == 5) {
                        CompleteValue(tok, json_object_new_boolean(0));
                        goto redo;
                    }
                    ++tok->st_pos;
                } else {
                    tok->err = json_tokener_error_parse_boolean;
                    goto out;
                }
                break;
            }

            case kNumber: {
                int64_t end = pos;
                while (end < limit && IsNumberChar(s[end])) {
                    if (s[end] == '.' || s[end] == 'e' || s[end] == 'E') tok->is_double = 1;
                    ++end;
                }
                double d;
                if (tok->pb.empty() && end < limit &&
                    ReadPlainNumber(text + pos, text + end, tok->is_double != 0, &d)) {
                    // The whole number lay in this text: read in place.
                    pos = end;
                    c = s[pos];
                    CompleteValue(tok, json_object_new_double(d));
                    goto redo;
                }
                tok->pb.append(text + pos, static_cast<size_t>(end - pos));
                pos = end;
                if (pos >= limit) continue;
                c = s[pos];
                if (!ReadNumber(tok->pb, tok->is_double != 0, &d)) {
                    tok->err = json_tokener_error_parse_number;
                    goto out;
                }
                CompleteValue(tok, json_object_new_double(d));
                goto redo;
            }

            case kArray:
                if (c == ']') {
                    CompleteValue(tok, TakeCurrent(LEVEL));
                    break;
                }
                if (tok->depth == JSON_TOKENER_MAX_DEPTH - 1) {
                    tok->err = json_tokener_error_depth;
                    goto out;
                }
                if (!Spend(tok, kTreeElementBytes + tok->cost.element)) goto out;
                LEVEL.state = kArrayAdd;
                Push(tok);
                goto redo;

            case kArrayAdd:
                json_object_array_add(LEVEL.current, LEVEL.obj);
                LEVEL.obj = nullptr;
                LEVEL.saved_state = kArraySep;
                LEVEL.state = kEatws;
                goto redo;

            case kArraySep:
                if (c == ']') {
                    CompleteValue(tok, TakeCurrent(LEVEL));
                } else if (c == ',') {
                    LEVEL.saved_state = kArray;
                    LEVEL.state = kEatws;
                } else {
                    tok->err = json_tokener_error_parse_array;
                    goto out;
                }
                break;

            case kObjectFieldStart:
                if (c == '"' || c == '\'') {
                    tok->quote_char = static_cast<char>(c);
                    tok->pb.clear();
                    LEVEL.state = kObjectField;
                } else if (c == '}') {
                    CompleteValue(tok, TakeCurrent(LEVEL));
                } else {
                    tok->err = json_tokener_error_parse_object_key_name;
                    goto out;
                }
                break;

            case kObjectFieldEnd:
                if (c != ':') {
                    tok->err = json_tokener_error_parse_object_key_sep;
                    goto out;
                }
                LEVEL.saved_state = kObjectValue;
                LEVEL.state = kEatws;
                break;

            case kObjectValue:
                if (tok->depth == JSON_TOKENER_MAX_DEPTH - 1) {
                    tok->err = json_tokener_error_depth;
                    goto out;
                }
                if (!Spend(tok, kTreeMemberBytes + tok->cost.member)) goto out;
                LEVEL.state = kObjectValueAdd;
                Push(tok);
                goto redo;

            case kObjectValueAdd: {
                json_tokener_level& level = LEVEL;
                AddMember(level.current, level.field_name, level.obj);
                level.obj = nullptr;
                level.field_name.clear();
                level.has_field = false;
                level.saved_state = kObjectSep;
                level.state = kEatws;
                goto redo;
            }

            case kObjectSep:
                if (c == '}') {
                    CompleteValue(tok, TakeCurrent(LEVEL));
                } else if (c == ',') {
                    LEVEL.saved_state = kObjectFieldStart;
                    LEVEL.state = kEatws;
                } else {
                    tok->err = json_tokener_error_parse_object_value_sep;
                    goto out;
                }
                break;
        }
        // The character has been handled: step past it, or stop at the zero.
        if (c == 0) {
            atZero = true;
            ++pos;
            break;
        }
        pos += CharLength(s, pos, limit);
    }
out:
    if (pos < limit && c == 0) atZero = true;
    if (atZero && tok->err != json_tokener_error_size && LEVEL.state != kFinish &&
        LEVEL.saved_state != kFinish)
        tok->err = json_tokener_error_parse_eof;
    tok->char_offset = pos;
    if (tok->err != json_tokener_success) return nullptr;
    return json_object_get(LEVEL.current);
#undef LEVEL
}

json_object* json_tokener_parse_len(const char* text, int64_t len, json_tokener_error* err) {
    json_tokener tok;
    json_object* result = json_tokener_parse_ex(&tok, text, len);
    if (err != nullptr) *err = tok.err;
    return result;
}

json_object* json_tokener_parse(const char* text, json_tokener_error* err) {
    return json_tokener_parse_len(text, -1, err);
}

json_object* json_tokener_parse_bounded(const char* text, const json_tokener_cost& cost,
                                        json_tokener_error* err) {
    json_tokener tok;
    tok.cost = cost;
    json_object* result = json_tokener_parse_ex(&tok, text, -1);
    if (err != nullptr) *err = tok.err;
    return result;
}

} // namespace zqjson
