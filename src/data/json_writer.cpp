// The JSON text writer (layout in json_writer.h). Numbers are formatted by
// std::to_chars, which knows no locale, so a decimal comma of the user's
// locale can never reach stored JSON.
#include "data/json_writer.h"

#include <json-c/json_object.h>
#include <json-c/json_object_iterator.h>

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
    const double a = std::fabs(d);
    if (!(a < 1e12)) return false;
    int exponent = 0;
    const double fraction = std::frexp(a, &exponent); // a = fraction * 2^exponent
    const uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent; // at least 13, as a < 2^40
    uint64_t q = 0;                  // a * 10^6, rounded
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
    if (std::signbit(d)) *p++ = '-';
    p = std::to_chars(p, buffer + sizeof buffer, q / 1000000).ptr;
    *p++ = '.';
    uint64_t decimals = q % 1000000;
    for (int i = 6; i-- > 0; decimals /= 10) p[i] = static_cast<char>('0' + decimals % 10);
    out.append(buffer, static_cast<size_t>(p + 6 - buffer));
    return true;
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
    if (AppendFixedBelow1e12(d, out)) return;
    // "%lf" in the C locale: fixed notation, six decimals, correctly rounded,
    // every integer digit of a huge value (the largest has 309). to_chars
    // writes the same bytes without the locale or the format parser.
    char buffer[400];
    std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 6);
    if (r.ec == std::errc()) out.append(buffer, static_cast<size_t>(r.ptr - buffer));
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
            json_object_iterator it = json_object_iter_begin(value);
            json_object_iterator end = json_object_iter_end(value);
            for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
                if (!first) out.push_back(',');
                first = false;
                out.push_back(' ');
                const char* key = json_object_iter_peek_name(&it);
                AppendEscaped(key, std::strlen(key), out);
                out.append(": ");
                JsonText_Append(json_object_iter_peek_value(&it), out);
            }
            out.append(" }");
            break;
        }
        case json_type_array: {
            out.push_back('[');
            size_t n = json_object_array_length(value);
            for (size_t i = 0; i < n; ++i) {
                out.append(i == 0 ? " " : ", ");
                JsonText_Append(json_object_array_get_idx(value, i), out);
            }
            out.append(" ]");
            break;
        }
    }
}

std::string JsonText_Write(json_object* value) {
    std::string out;
    JsonText_Append(value, out);
    return out;
}
