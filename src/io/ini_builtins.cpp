// Scripts' INI documents: one open at a time, `g_IniFile`. Closing produces
// the document's text through WriteIniFile, which writes the file into the
// save area only when the document was changed and has a name; so a changed
// document is written once (by ini_close or the next ini_open) and an
// unchanged one never. Numbers are written and read with "." whatever the
// locale.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/ini_file.h"
#include "core/os/memory_file.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "io/file_builtins.h"

namespace {

// The one open document, or null; every opener closes the previous one first, so its text is
// written when due before the new document replaces it.
IniFile* g_IniFile = nullptr;

// Passed to Error_Show_Action when a built-in finds no document open.
constexpr const char* kUndefinedRead = "Trying to read from undefined INI file";
constexpr const char* kUndefinedChange = "Trying to change undefined INI file";

// The document's text (written to its file first when due); null when none
// was open.
char* CloseIni() {
    // With none open the result is null; ZQVTL_ini_close and F_IniClose turn that into an empty
    // string.
    if (g_IniFile == nullptr) return nullptr;
    // The text is taken before the document is deleted, and the caller releases it with ZQ_Free.
    char* text = g_IniFile->WriteIniFile();
    delete g_IniFile;
    g_IniFile = nullptr;
    return text;
}

// Reports the message and still returns null, so every caller has to check and fall back to its
// default, an empty result or 0.
IniFile* Open(const char* message) {
    if (g_IniFile == nullptr) Error_Show_Action(message, false);
    return g_IniFile;
}

// Reads with the C numeric locale, so "1.5" is 1.5 even where the user's locale writes a comma;
// text with no number at its start reads as 0.
double ReadNumber(const char* text) {
    return strtod_l(text, nullptr, File_CNumericLocale());
}

std::string FormatReal(double value) {
    char text[400]; // "%f" of the largest double takes 317 bytes
    // uselocale changes only this thread's locale, and the previous one is put back so later
    // formatting elsewhere is unaffected; "%f" keeps six decimals, e.g. 2.5 becomes "2.500000".
    const locale_t previous = uselocale(File_CNumericLocale());
    std::snprintf(text, sizeof text, "%f", value);
    uselocale(previous);
    return text;
}

// A null string argument becomes "", so section and key names handed to the document are never
// null.
std::string ArgText(RValue* args, int index) {
    const char* text = ZQGetString(args, index);
    return text != nullptr ? text : "";
}

} // namespace

// A null or empty name leaves the current document open and untouched.
void ZQVTL_ini_open(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    ZQ_Free(CloseIni());
    g_IniFile = new IniFile(name, true);
}

// A null text opens an empty document rather than failing.
void ZQVTL_ini_open_from_string(const char* text) {
    ZQ_Free(CloseIni());
    g_IniFile = new IniFile();
    g_IniFile->SetText(text != nullptr ? text : "");
}

// The caller always owns what comes back: a ZQStrDup("") when no document was open, so it can be
// freed the same way in both cases.
char* ZQVTL_ini_close() {
    char* text = CloseIni();
    return text != nullptr ? text : ZQStrDup("");
}

// The default comes back both when no document is open and when the key is missing; a key whose
// text holds no number reads as 0, not the default.
double ZQVTL_ini_read_real(const char* section, const char* key, double defaultValue) {
    const IniFile* ini = Open(kUndefinedRead);
    if (ini == nullptr) return defaultValue;
    const char* value = ini->ReadString(section, key, nullptr);
    return value != nullptr ? ReadNumber(value) : defaultValue;
}

void ZQVTL_ini_write_real(const char* section, const char* key, double value) {
    IniFile* ini = Open(kUndefinedRead);
    // Stored as "%f" text, so digits past the sixth decimal are rounded away: 0.1234567 is kept as
    // "0.123457".
    if (ini != nullptr) ini->SetKey(section, key, FormatReal(value).c_str());
}

BUILTIN(F_IniOpen) {
    ZQVTL_ini_open(ZQGetString(args, 0));
}

BUILTIN(F_IniOpenFromString) {
    // Any non-string first argument opens an empty document.
    ZQVTL_ini_open_from_string(args[0].Kind() == VALUE_STRING ? ZQGetString(args, 0) : "");
}

BUILTIN(F_IniClose) {
    char* text = CloseIni();
    ZQSetString(&result, text != nullptr ? text : "");
    // The text is freed straight after ZQSetString, so the result must not depend on it.
    ZQ_Free(text);
}

// When the key is missing the third argument is returned as given; with no document open the
// result is left as it was.
BUILTIN(F_IniReadString) {
    const std::string section = ArgText(args, 0);
    const std::string key = ArgText(args, 1);
    const IniFile* ini = Open(kUndefinedRead);
    if (ini == nullptr) return;
    const char* value = ini->ReadString(section.c_str(), key.c_str(), nullptr);
    ZQSetString(&result, value != nullptr ? value : ZQGetString(args, 2));
}

BUILTIN(F_IniReadReal) {
    const std::string section = ArgText(args, 0);
    const std::string key = ArgText(args, 1);
    ZQSetResultReal(result, ZQVTL_ini_read_real(section.c_str(), key.c_str(), ZQGetReal(args, 2)));
}

BUILTIN(F_IniWriteString) {
    const std::string section = ArgText(args, 0);
    const std::string key = ArgText(args, 1);
    IniFile* ini = Open(kUndefinedRead);
    if (ini != nullptr) ini->SetKey(section.c_str(), key.c_str(), ZQGetString(args, 2));
}

BUILTIN(F_IniWriteReal) {
    const std::string section = ArgText(args, 0);
    const std::string key = ArgText(args, 1);
    ZQVTL_ini_write_real(section.c_str(), key.c_str(), ZQGetReal(args, 2));
}

BUILTIN(F_IniKeyExists) {
    // Set to 0 first so that the no-document path answers 0.
    ZQSetResultReal(result, 0);
    const std::string section = ArgText(args, 0);
    const std::string key = ArgText(args, 1);
    const IniFile* ini = Open(kUndefinedRead);
    if (ini != nullptr) ZQSetResultReal(result, ini->GetKey(section.c_str(), key.c_str()) != nullptr ? 1 : 0);
}

BUILTIN(F_IniSectionExists) {
    // Set to 0 first so that the no-document path answers 0.
    ZQSetResultReal(result, 0);
    const std::string section = ArgText(args, 0);
    const IniFile* ini = Open(kUndefinedRead);
    if (ini != nullptr) ZQSetResultReal(result, ini->GetSection(section.c_str()) != nullptr ? 1 : 0);
}

BUILTIN(F_IniKeyDelete) {
    const std::string section = ArgText(args, 0);
    const std::string key = ArgText(args, 1);
    IniFile* ini = Open(kUndefinedChange);
    if (ini != nullptr) ini->DeleteKey(section.c_str(), key.c_str());
}

BUILTIN(F_IniSectionDelete) {
    const std::string section = ArgText(args, 0);
    IniFile* ini = Open(kUndefinedChange);
    if (ini != nullptr) ini->DeleteSection(section.c_str());
}

// Deletes without WriteIniFile, so changes not yet written are dropped, unlike closing.
void IniBuiltins_Reset() {
    delete g_IniFile;
    g_IniFile = nullptr;
}
