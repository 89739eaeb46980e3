// The JSON text writer (layout in json_writer.h). Numbers are formatted by
// std::to_chars, which knows no locale, so a decimal comma of the user's
// locale can never reach stored JSON.
#include "data/json_writer.h"

#include <json-c/json_object.h>
#include <json-c/json_object_iterator.h>

#include <charconv>
#include <cmath>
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

void AppendDouble(double d, std::string& out) {
    if (std::isnan(d)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(d)) {
        out.append(d > 0 ? "1e999" : "-1e999");
        return;
    }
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
