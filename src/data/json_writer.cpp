// The JSON text writer (layout in json_writer.h). Numbers are formatted by
// std::to_chars, which knows no locale, so a decimal comma of the user's
// locale can never reach stored JSON.
#include "data/json_writer.h"

#include <json-c/arraylist.h>
#include <json-c/json_object.h>
#include <json-c/linkhash.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

void AppendEscaped(const char* text, size_t length, std::string& out) {
    static const char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t run = 0; // start of the bytes still to copy unchanged
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c != '"' && c != '/' && c != '\\') continue;
        out.append(text + run, i - run);
        run = i + 1;
        out.push_back('\\');
        switch (c) {
            case '\b': out.push_back('b'); break;
            case '\t': out.push_back('t'); break;
            case '\n': out.push_back('n'); break;
            case '\r': out.push_back('r'); break;
            case '"':
            case '/':
            case '\\': out.push_back(static_cast<char>(c)); break;
            default:
                out.append("u00");
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 15]);
                break;
        }
    }
    out.append(text + run, length - run);
    out.push_back('"');
}

// "%lf" for a value below 1e12 in magnitude, by exact integer arithmetic:
// the value is m * 2^-shift with m below 2^53, so value * 10^6 is exactly
// m * 10^6 (below 2^73) shifted right, and the shifted-out bits round it half
// to even, as printf rounds. The sign is the sign bit, as printf's: -0.0 and
// a small negative value print "-0.000000". False for larger values.
bool AppendFixedBelow1e12(double d, std::string& out) {
    static const char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (!(std::fabs(d) < 1e12)) return false;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (biased != 0 ? uint64_t{1} << 52 : 0);
    const int shift = biased != 0 ? 1075 - biased : 1074; // at least 13, as the value < 2^40
    uint64_t q = 0;                                       // the value * 10^6, rounded
    if (shift < 75) {
        __extension__ typedef unsigned __int128 Wide;
        const Wide n = static_cast<Wide>(m) * 1000000u;
        q = static_cast<uint64_t>(n >> shift);
        const Wide rest = n - (static_cast<Wide>(q) << shift);
        const Wide half = static_cast<Wide>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    } // else n < 2^73 <= half: rounds to zero
    char buffer[32];
    char* p = buffer;
    if ((bits >> 63) != 0) *p++ = '-';
    p = std::to_chars(p, buffer + sizeof buffer, q / 1000000).ptr;
    *p++ = '.';
    const unsigned decimals = static_cast<unsigned>(q % 1000000);
    std::memcpy(p, kPairs + 2 * (decimals / 10000), 2);
    std::memcpy(p + 2, kPairs + 2 * (decimals / 100 % 100), 2);
    std::memcpy(p + 4, kPairs + 2 * (decimals % 100), 2);
    out.append(buffer, static_cast<size_t>(p + 6 - buffer));
    return true;
}

// Every other finite value: to_chars writes the bytes "%lf" writes in the C
// locale (fixed, six decimals, correctly rounded, all integer digits of a
// huge value: the largest has 309), without the locale or a format parser.
void AppendFixedLarge(double d, std::string& out) {
    char buffer[400];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) out.append(buffer, static_cast<size_t>(r.ptr - buffer));
}

void AppendDouble(double d, std::string& out) {
    if (std::isnan(d)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(d)) {
        out.append(d > 0 ? "1e999" : "-1e999");
        return;
    }
    if (!AppendFixedBelow1e12(d, out)) AppendFixedLarge(d, out);
}

} // namespace

void JsonText_Append(json_object* value, std::string& out) {
    switch (json_object_get_type(value)) {
        case json_type_null: out.append("null"); break;
        case json_type_boolean: out.append(json_object_get_boolean(value) ? "true" : "false"); break;
        case json_type_double: AppendDouble(json_object_get_double(value), out); break;
        case json_type_int: {
            char buffer[24];
            std::to_chars_result r =
                std::to_chars(buffer, buffer + sizeof buffer, json_object_get_int64(value));
            out.append(buffer, static_cast<size_t>(r.ptr - buffer));
            break;
        }
        case json_type_string:
            AppendEscaped(json_object_get_string(value),
                          static_cast<size_t>(json_object_get_string_len(value)), out);
            break;
        case json_type_object: {
            out.push_back('{');
            bool first = true;
            for (lh_entry* e = lh_table_head(json_object_get_object(value)); e != nullptr;
                 e = lh_entry_next(e)) {
                if (!first) out.push_back(',');
                out.push_back(' ');
                first = false;
                const char* key = static_cast<const char*>(lh_entry_k(e));
                AppendEscaped(key, std::strlen(key), out);
                out.append(": ");
                JsonText_Append(static_cast<json_object*>(lh_entry_v(e)), out);
            }
            out.append(" }");
            break;
        }
        case json_type_array: {
            out.push_back('[');
            const array_list* items = json_object_get_array(value);
            for (size_t i = 0; i < items->length; ++i) {
                if (i != 0) out.push_back(',');
                out.push_back(' ');
                JsonText_Append(static_cast<json_object*>(items->array[i]), out);
            }
            out.append(" ]");
            break;
        }
    }
}

void JsonText_AppendString(const char* text, size_t length, std::string& out) {
    AppendEscaped(text, length, out);
}

void JsonText_AppendDouble(double value, std::string& out) {
    AppendDouble(value, out);
}

std::string JsonText_Write(json_object* value) {
    std::string out;
    JsonText_Append(value, out);
    return out;
}
