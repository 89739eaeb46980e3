// Arbitrary bytes as JSON text, read by length (a buffer of exactly those
// bytes, no closing zero) and by its closing zero: nothing may be read past
// either end. Whatever reads writes a text that reads back and writes the
// same text again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <json-c/json_object.h>

#include "data/json_reader.h"
#include "data/json_writer.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

void RoundTrip(json_object* value) {
    const std::string first = JsonText_Write(value);
    zqjson::json_tokener_error err;
    json_object* again = zqjson::json_tokener_parse(first.c_str(), &err);
    Check(err == zqjson::json_tokener_success);
    Check(JsonText_Write(again) == first);
    json_object_put(again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> exact(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(exact.get(), data, size);
    zqjson::json_tokener tok;
    json_object* byLength = zqjson::json_tokener_parse_ex(&tok, exact.get(), static_cast<int64_t>(size));
    Check(tok.char_offset <= static_cast<int64_t>(size));
    if (tok.err == zqjson::json_tokener_success) RoundTrip(byLength);
    json_object_put(byLength);

    const std::string text(reinterpret_cast<const char*>(data), size);
    zqjson::json_tokener_error err;
    json_object* byZero = zqjson::json_tokener_parse(text.c_str(), &err);
    if (err == zqjson::json_tokener_success) RoundTrip(byZero);
    json_object_put(byZero);
    return 0;
}
