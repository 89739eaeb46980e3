// The runtime's own JSON text reader: a lenient one-pass state machine that
// builds json-c trees. Its names live in a namespace of ours, as json-c
// exports a tokenizer of its own under the same C names.
#pragma once

#include <cstdint>
#include <string>

struct json_object;

namespace zqjson {

// Why a reading stopped. Codes are explicit: a failed parse is a null result
// with one of these beside it, never an error folded into a pointer.
enum json_tokener_error : int32_t {
    json_tokener_success = 0,
    json_tokener_continue = 1,        // the text ended (by length) inside a value
    json_tokener_error_depth = 2,     // nesting deeper than 32 levels
    json_tokener_error_parse_eof = 3, // the closing zero inside a value
    json_tokener_error_parse_unexpected = 4,
    json_tokener_error_parse_null = 5,
    json_tokener_error_parse_boolean = 6,
    json_tokener_error_parse_number = 7,
    json_tokener_error_parse_array = 8,
    json_tokener_error_parse_object_key_name = 9,
    json_tokener_error_parse_object_key_sep = 10,
    json_tokener_error_parse_object_value_sep = 11,
    json_tokener_error_parse_string = 12,
    json_tokener_error_parse_comment = 13,
    json_tokener_error_size = 14, // what the text makes would pass the caller's bound
};

inline constexpr int JSON_TOKENER_MAX_DEPTH = 32;

// What a reading may make the program hold, counted as the tree grows, so
// that a short text of many empty containers (three bytes, "{},", make a
// tree node and a whole map) is refused before it takes gigabytes. The tree
// counts as json-c allocates it; the caller adds what it will make of each
// node when it converts the tree (a map, a list, an object, a slot for a
// member or an element), and every name and string counts its bytes twice,
// as each caller copies them; a caller whose copies take more (a record
// beside the text, blocks that round up, a name copied twice) adds it for
// each string and each byte. Past `bound` the reading stops at once with
// json_tokener_error_size, whatever text follows.
struct json_tokener_cost {
    int64_t bound = -1;      // bytes; below 0, no bound
    int64_t object = 0;      // the caller's bytes for each JSON object
    int64_t array = 0;       // for each array
    int64_t member = 0;      // for each member of an object
    int64_t element = 0;     // for each element of an array
    int64_t string = 0;      // for each string value (a name is its member's)
    int64_t string_byte = 0; // for each byte of a string value, beyond the two
    int64_t name_byte = 0;   // for each byte of a member's name, beyond the two
};

// One level of the reader's stack: its state, the state to go to after white
// space, the finished child handed up by the level above, the value being
// built here, and the pending member name.
struct json_tokener_level {
    int32_t state;
    int32_t saved_state;
    json_object* obj;
    json_object* current;
    std::string field_name;
    bool has_field;
};

// The reader record. Levels persist between calls of json_tokener_parse_ex,
// so a text may be fed in parts; json_tokener_reset starts over.
struct json_tokener {
    std::string pb; // the string, name, literal, number or comment being read
    int32_t depth = 0;
    int32_t is_double = 0;
    int32_t st_pos = 0;
    int64_t char_offset = 0; // bytes consumed by the last call
    json_tokener_error err = json_tokener_success;
    uint32_t ucs_char = 0;
    char quote_char = 0;
    json_tokener_level stack[JSON_TOKENER_MAX_DEPTH];
    json_tokener_cost cost; // set before reading; kept by json_tokener_reset
    int64_t held = 0;       // counted so far for the value being read

    json_tokener();
    ~json_tokener();
    json_tokener(const json_tokener&) = delete;
    json_tokener& operator=(const json_tokener&) = delete;
};

json_tokener* json_tokener_new();
void json_tokener_reset(json_tokener* tok);
void json_tokener_free(json_tokener* tok);

// Reads text until a value is complete at depth 0, an error occurs, the
// closing zero is consumed, or len bytes are consumed (len -1: no length, the
// zero alone ends the text). No byte at or past len, nor past the closing
// zero, is ever read, whatever the UTF-8 says. Returns the finished top-level
// value with a reference for the caller, or null: on an error (tok->err) and
// for a top-level JSON null (err 0).
json_object* json_tokener_parse_ex(json_tokener* tok, const char* text, int64_t len);

// Whole texts: by the closing zero, or by length. The result is the value (the
// caller's to put) or null; *err (when given) receives the code.
json_object* json_tokener_parse(const char* text, json_tokener_error* err = nullptr);
json_object* json_tokener_parse_len(const char* text, int64_t len, json_tokener_error* err = nullptr);
// A whole text (by the closing zero) read under a cost bound.
json_object* json_tokener_parse_bounded(const char* text, const json_tokener_cost& cost,
                                        json_tokener_error* err = nullptr);

} // namespace zqjson
