// Arbitrary bytes as the text a script hands to json_decode: a new map or -1,
// never a crash. A map that was made encodes (json_encode) to a text that
// decodes to a map encoding to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/console.h"
#include "data/ds_tables.h"
#include "data/json_convert.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

double Decode(const std::string& text) {
    RValue arg;
    arg.v64 = 0;
    arg.flags = 0;
    arg.kind = VALUE_UNDEFINED;
    ZQSetString(&arg, text.c_str());
    RValue result = RValue_Undefined();
    F_JsonDecode(result, nullptr, nullptr, 1, &arg);
    FREE_RValue(&arg);
    return result.val;
}

std::string Encode(double map) {
    RValue arg = RValue_Real(map);
    RValue result = RValue_Undefined();
    F_JsonEncode(result, nullptr, nullptr, 1, &arg);
    std::string text =
        result.Kind() == VALUE_STRING && result.pRefString != nullptr && result.pRefString->Get() != nullptr
            ? result.pRefString->Get()
            : "";
    FREE_RValue(&result);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole;
    const std::string text(reinterpret_cast<const char*>(data), size);
    double map = Decode(text);
    if (map >= 0) {
        const std::string first = Encode(map);
        double again = Decode(first);
        Check(again >= 0);
        Check(Encode(again) == first);
    }
    DS_DestroyAll();
    return 0;
}
