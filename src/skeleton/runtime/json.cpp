// The skeletal runtime's JSON reader. A recursive descent over a
// zero-terminated text: every read stops at the terminating zero, also inside
// a string's escape, so nothing is read past the text. The descent counts its
// depth and refuses nesting beyond kJsonMaxDepth rather than running out of
// stack. Numbers go through strtof_l with a "C" locale object of our own, so
// a comma-decimal process locale never changes what a skeleton file means.
#include "skeleton/runtime/json.h"

#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/real_to_int.h"
#include "core/base/support_output.h"
#include "skeleton/runtime/extension.h"

namespace {

const char* g_error = nullptr;

locale_t CLocale() {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c;
}

const char* Skip(const char* in) {
    while (*in != 0 && static_cast<unsigned char>(*in) <= 32) ++in;
    return in;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Up to four hexadecimal digits as far as they go; `*in` moves past four
// characters, or to `end` when the string ends sooner.
unsigned ReadHex4(const char** in, const char* end) {
    unsigned code = 0;
    bool digits = true;
    const char* p = *in;
    for (int i = 0; i < 4 && p < end; ++i, ++p) {
        const int value = digits ? HexValue(*p) : -1;
        if (value < 0)
            digits = false;
        else
            code = (code << 4) | static_cast<unsigned>(value);
    }
    *in = p;
    return code;
}

char* WriteUtf8(char* out, unsigned code) {
    if (code < 0x80) {
        *out++ = static_cast<char>(code);
    } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// `in` is at the opening quote. The first pass finds where the string ends
// (its closing quote, or the end of the text) and counts its length; the copy
// never passes that end, also when an escape would run over it (a \u escape
// cut short by the closing quote ends there). What is written stays within
// the count: an escape with its character counts one for one written byte,
// a \u escape with its digits up to five for at most three, a surrogate pair
// ten for four.
const char* ParseString(Json* item, const char* in) {
    const char* start = in + 1;
    const char* end = start;
    size_t length = 0;
    for (; *end != 0 && *end != '"'; ++end, ++length)
        if (*end == '\\' && end[1] != 0) ++end;
    char* out = SP_MALLOC(char, length + 1);
    if (out == nullptr) return nullptr;
    item->valueString = out;
    item->type = Json_String;
    const char* p = start;
    while (p < end) {
        if (*p != '\\') {
            *out++ = *p++;
            continue;
        }
        if (++p >= end) break;
        const char escaped = *p++;
        switch (escaped) {
            case 'b': *out++ = '\b'; break;
            case 'f': *out++ = '\f'; break;
            case 'n': *out++ = '\n'; break;
            case 'r': *out++ = '\r'; break;
            case 't': *out++ = '\t'; break;
            case 'u': {
                unsigned code = ReadHex4(&p, end);
                if (code == 0 || (code >= 0xDC00 && code <= 0xDFFF)) break;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') break;
                    p += 2;
                    const unsigned second = ReadHex4(&p, end);
                    if (second < 0xDC00 || second > 0xDFFF) break;
                    code = 0x10000 + (((code & 0x3FF) << 10) | (second & 0x3FF));
                }
                out = WriteUtf8(out, code);
                break;
            }
            default: *out++ = escaped; break;
        }
    }
    *out = 0;
    return *end == '"' ? end + 1 : end;
}

const char* ParseNumber(Json* item, const char* in) {
    char* end = nullptr;
    const float value = strtof_l(in, &end, CLocale());
    if (end == in) {
        g_error = in;
        return nullptr;
    }
    item->valueFloat = value;
    item->valueInt = RealToInt32(value);
    item->type = Json_Number;
    return end;
}

const char* ParseValue(Json* item, const char* value, int depth);

// Arrays and objects alike: `close` ends the list, members of an object carry
// a string name and a colon before their value.
const char* ParseList(Json* item, const char* value, int depth, bool object) {
    if (depth >= kJsonMaxDepth) {
        g_error = value;
        ReportSkeletonError("JSON nested too deeply");
        return nullptr;
    }
    const char close = object ? '}' : ']';
    item->type = object ? Json_Object : Json_Array;
    value = Skip(value + 1);
    if (*value == close) return value + 1;
    Json* child = nullptr;
    for (;;) {
        Json* node = SP_NEW(Json);
        if (node == nullptr) return nullptr;
        if (child == nullptr)
            item->child = node;
        else
            child->next = node;
        child = node;
        ++item->size;
        if (object) {
            if (*value != '"') {
                g_error = value;
                return nullptr;
            }
            value = ParseString(node, value);
            if (value == nullptr) return nullptr;
            node->name = node->valueString;
            node->valueString = nullptr;
            value = Skip(value);
            if (*value != ':') {
                g_error = value;
                return nullptr;
            }
            value = Skip(value + 1);
        }
        value = ParseValue(node, value, depth + 1);
        if (value == nullptr) return nullptr;
        value = Skip(value);
        if (*value == close) return value + 1;
        if (*value != ',') {
            g_error = value;
            return nullptr;
        }
        value = Skip(value + 1);
    }
}

const char* ParseValue(Json* item, const char* value, int depth) {
    switch (*value) {
        case '"': return ParseString(item, value);
        case '[': return ParseList(item, value, depth, false);
        case '{': return ParseList(item, value, depth, true);
        case 'f':
            if (std::strncmp(value + 1, "alse", 4) == 0) {
                item->type = Json_False;
                return value + 5;
            }
            break;
        case 'n':
            if (std::strncmp(value + 1, "ull", 3) == 0) {
                item->type = Json_NULL;
                return value + 4;
            }
            break;
        case 't':
            if (std::strncmp(value + 1, "rue", 3) == 0) {
                item->type = Json_True;
                item->valueInt = 1;
                return value + 4;
            }
            break;
        default:
            if (*value == '-' || (*value >= '0' && *value <= '9')) return ParseNumber(item, value);
            break;
    }
    g_error = value;
    return nullptr;
}

bool SameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

} // namespace

Json* Json_create(const char* text) {
    g_error = nullptr;
    if (text == nullptr) return nullptr;
    Json* root = SP_NEW(Json);
    if (root == nullptr) return nullptr;
    if (ParseValue(root, Skip(text), 0) == nullptr) {
        Json_dispose(root);
        return nullptr;
    }
    return root;
}

void Json_dispose(Json* json) {
    // Siblings by the loop, children by recursion: the depth of the recursion
    // is the tree's, which the parse caps.
    while (json != nullptr) {
        Json* next = json->next;
        if (json->child != nullptr) Json_dispose(json->child);
        SP_FREE(json->valueString);
        SP_FREE(json->name);
        SP_FREE(json);
        json = next;
    }
}

Json* Json_getItem(Json* object, const char* name) {
    if (object == nullptr) return nullptr;
    for (Json* c = object->child; c != nullptr; c = c->next) {
        if (name == nullptr) {
            if (c->name == nullptr) return c;
        } else if (c->name != nullptr && SameIgnoringCase(c->name, name)) {
            return c;
        }
    }
    return nullptr;
}

const char* Json_getString(Json* object, const char* name, const char* defaultValue) {
    Json* item = Json_getItem(object, name);
    return item != nullptr ? item->valueString : defaultValue;
}

float Json_getFloat(Json* object, const char* name, float defaultValue) {
    Json* item = Json_getItem(object, name);
    return item != nullptr ? item->valueFloat : defaultValue;
}

int Json_getInt(Json* object, const char* name, int defaultValue) {
    Json* item = Json_getItem(object, name);
    return item != nullptr ? item->valueInt : defaultValue;
}

const char* Json_getError() {
    return g_error;
}

void Json_clearError() {
    g_error = nullptr;
}
