// Base64 coding and the MD5 and SHA-1 digests of strings and files for
// scripts. The digests are the core's (core/base/digest.h); each reaches
// scripts as lower-case hexadecimal text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/base64.h"
#include "core/base/digest.h"
#include "core/base/script_allocation.h"
#include "core/base/utf8.h"
#include "core/os/load_save.h"
#include "core/os/memory_file.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"

namespace {

// A save-area file is streamed through a buffer of this size, so a large
// file is never held whole.
constexpr size_t kFileDigestPiece = 2048;

// Each character as one little-endian 16-bit unit (the low 16 bits of its
// code; a character above U+FFFF as its two surrogates), without a terminator.
std::vector<unsigned char> UnitForm(const char* text) {
    std::vector<unsigned char> units;
    const auto push = [&units](uint16_t unit) {
        units.push_back(static_cast<unsigned char>(unit & 0xFF));
        units.push_back(static_cast<unsigned char>(unit >> 8));
    };
    const char* p = text;
    while (*p != '\0') {
        const uint32_t code = utf8_extract_code(&p);
        if (utf8_code_units(code) == 2) {
            push(utf8_high_surrogate(code));
            push(utf8_low_surrogate(code));
        } else {
            push(static_cast<uint16_t>(code));
        }
    }
    return units;
}

// Feeds a file's bytes to `feed`: the save-area copy streamed when there is
// one, else the bundle's through the in-memory file layer. False when the
// file is in neither place or cannot be opened.
template <typename Feed>
bool FeedFile(const char* name, Feed feed) {
    if (LoadSave::SaveFileExists(name)) {
        char path[kPlatformPathMax];
        if (!LoadSave::_GetSaveFileName(path, sizeof path, name)) return false;
        FILE* file = std::fopen(path, "rb");
        if (file == nullptr) return false;
        unsigned char piece[kFileDigestPiece];
        for (;;) {
            const size_t got = std::fread(piece, 1, sizeof piece, file);
            if (got == 0) break;
            feed(piece, static_cast<unsigned>(got));
        }
        std::fclose(file);
        return true;
    }
    if (!LoadSave::BundleFileExists(name)) return false;
    char path[kPlatformPathMax];
    if (!LoadSave::_GetBundleFileName(path, sizeof path, name)) return false;
    _ZQFILE* file = LoadSave::fopen(path, "rb");
    if (file == nullptr) return false;
    if (file->size > 0) feed(file->bytes, static_cast<unsigned>(file->size));
    LoadSave::fclose(file);
    return true;
}

} // namespace

std::string MD5_Text(const void* bytes, size_t length) {
    MD5_CTX context;
    MD5Init(&context);
    MD5Update(&context, static_cast<const unsigned char*>(bytes), static_cast<unsigned>(length));
    MD5Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    return text;
}

std::string SHA1_Text(const void* bytes, size_t length) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, static_cast<const unsigned char*>(bytes), static_cast<unsigned>(length));
    SHA1Result(&context);
    char text[41];
    SHA1_DigestText(&context, text);
    return text;
}

std::string MD5_FileText(const char* name) {
    MD5_CTX context;
    MD5Init(&context);
    if (!FeedFile(name,
                  [&](const unsigned char* bytes, unsigned length) { MD5Update(&context, bytes, length); }))
        return {};
    MD5Final(&context);
    char text[33];
    MD5_DigestText(&context, text);
    return text;
}

std::string SHA1_FileText(const char* name) {
    SHA1Context context;
    SHA1Reset(&context);
    if (!FeedFile(name,
                  [&](const unsigned char* bytes, unsigned length) { SHA1Input(&context, bytes, length); }))
        return {};
    SHA1Result(&context);
    char text[41];
    SHA1_DigestText(&context, text);
    return text;
}

// The text's length is measured before it is built: one past the
// allocation bound of built-ins is refused, with the result left as it was.
BUILTIN(F_Tarvo_Base64Encode) {
    const char* text = ZQGetString(args, 0);
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    const size_t coded = Base64_EncodedLength(length);
    if (!ScriptAllocation_Fits(static_cast<int64_t>(coded), 1))
        return ScriptAllocation_Refuse("base64_encode", "a text length", static_cast<int64_t>(coded), 1);
    auto* out = static_cast<char*>(ZQ_AllocNoClear(coded + 1));
    if (out == nullptr) return;
    base64_encode(text, static_cast<unsigned>(length), out);
    FREE_RValue(&result);
    result.pRefString = RefString::Adopt(out, coded);
    result.kind = VALUE_STRING;
}

// The decoder is given the buffer's size and never writes past it; the
// result ends at the first zero byte decoded.
BUILTIN(F_Tarvo_Base64Decode) {
    const char* text = ZQGetString(args, 0);
    const std::string coded = text != nullptr ? text : "";
    std::vector<char> out(coded.size() * 3 / 4 + 4, '\0');
    base64_decode(coded.c_str(), static_cast<unsigned long>(out.size()), out.data(), true);
    ZQCreateString(&result, out.data());
}

BUILTIN(F_Tarvo_MD5Utf8) {
    const char* text = ZQGetString(args, 0);
    const std::string bytes = text != nullptr ? text : "";
    ZQCreateString(&result, MD5_Text(bytes.data(), bytes.size()).c_str());
}

BUILTIN(F_Tarvo_MD5Unicode) {
    const char* text = ZQGetString(args, 0);
    const std::vector<unsigned char> units = UnitForm(text != nullptr ? text : "");
    ZQCreateString(&result, MD5_Text(units.data(), units.size()).c_str());
}

BUILTIN(F_Tarvo_SHA1Utf8) {
    const char* text = ZQGetString(args, 0);
    const std::string bytes = text != nullptr ? text : "";
    ZQCreateString(&result, SHA1_Text(bytes.data(), bytes.size()).c_str());
}

BUILTIN(F_Tarvo_SHA1Unicode) {
    const char* text = ZQGetString(args, 0);
    const std::vector<unsigned char> units = UnitForm(text != nullptr ? text : "");
    ZQCreateString(&result, SHA1_Text(units.data(), units.size()).c_str());
}

BUILTIN(F_Tarvo_MD5File) {
    const char* name = ZQGetString(args, 0);
    ZQCreateString(&result, name != nullptr ? MD5_FileText(name).c_str() : "");
}

BUILTIN(F_Tarvo_SHA1File) {
    const char* name = ZQGetString(args, 0);
    ZQCreateString(&result, name != nullptr ? SHA1_FileText(name).c_str() : "");
}
