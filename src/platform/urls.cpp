// Opening URLs in the user's default handler (a web page, a mail link, or a
// file of the game's own), and the filter strings of the file panels.
#include <SDL2/SDL.h>

#include <cstring>
#include <strings.h>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"

namespace {

// SDL hands the URL to the desktop's opener itself; no shell sees it.
void SdlOpener(const char* url) {
    SDL_OpenURL(url);
}

UrlOpener g_urlOpener = SdlOpener;

// A file URL of a full path, with the bytes a URL cannot carry escaped.
std::string FileUrl(const char* path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p != 0; ++p) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::strchr("/-_.~", c) != nullptr;
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

} // namespace

void Platform_SetUrlOpener(UrlOpener opener) {
    g_urlOpener = opener != nullptr ? opener : SdlOpener;
}

int OpenURL(const char* url) {
    if (url != nullptr) g_urlOpener(url);
    return 0;
}

std::vector<std::string> Platform_SplitText(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

std::vector<std::string> parseFilterString(const char* filter) {
    std::vector<std::string> types;
    if (filter == nullptr) return types;
    dbg_csol->Output("-------------------------------\n");
    dbg_csol->Output("filters - original %s\n", filter);
    const std::vector<std::string> pieces = Platform_SplitText(filter, '|');
    for (size_t i = 1; i < pieces.size(); i += 2) {
        std::string pattern = pieces[i];
        for (size_t at; (at = pattern.find("*.")) != std::string::npos;) pattern.erase(at, 2);
        for (const std::string& type : Platform_SplitText(pattern, ';')) {
            types.push_back(type);
            dbg_csol->Output("filter extension=%s\n", type.c_str());
        }
    }
    dbg_csol->Output("-------------------------------\n");
    return types;
}

// A text without a scheme (no ":", or one after a drive letter) names a file
// of the game: its save-area copy first, else the bundle's.
BUILTIN(F_Tarvo_OpenURL) {
    ZQSetResultReal(result, 0);
    if (argc != 1) {
        Error_Show_Action("Illegal argument count", false);
        return;
    }
    if (args[0].Kind() != VALUE_STRING) {
        Error_Show_Action("Illegal argument type", false);
        return;
    }
    const char* text = ZQGetString(args, 0);
    if (text == nullptr) return;
    const char* colon = std::strchr(text, ':');
    if (colon == nullptr || colon - text == 1) {
        char path[kPlatformPathMax];
        path[0] = '\0';
        if (LoadSave::SaveFileExists(text)) {
            LoadSave::_GetSaveFileName(path, sizeof path, text);
        } else if (LoadSave::BundleFileExists(text)) {
            LoadSave::_GetBundleFileName(path, sizeof path, text);
        } else {
            Error_Show_Action(
                "Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                "saved or included file.",
                false);
            return;
        }
        if (path[0] != '\0') {
            OpenURL(FileUrl(path).c_str());
            return;
        }
    }
    if (strncasecmp(text, "file:/", 6) == 0) {
        Error_Show_Action("file URI protocol not support.", false);
        return;
    }
    OpenURL(text);
}

BUILTIN(F_Tarvo_OpenURL_ext) {
    F_Tarvo_OpenURL(result, self, other, argc > 1 ? 1 : argc, args);
}
BUILTIN(F_Tarvo_OpenURL_full) {
    F_Tarvo_OpenURL(result, self, other, argc > 1 ? 1 : argc, args);
}

BUILTIN(F_Tarvo_GetDomain) {
    ZQCreateString(&result, "localhost");
}
