// What scripts learn of the system they run on: the build's configuration
// name, the graphics driver's strings and the device identifier, the user's
// language and region, the screen's resolution and whether the network is
// reachable.
#include <SDL2/SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/memory_manager.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "data/secure_map.h"
#include "platform/gl_view.h"
#include "platform/platform_builtins.h"
#include "platform/platform_services.h"
#include "render/gl_api.h"

namespace {

// The identifier of a machine with neither an id nor a hardware address.
constexpr const char* kFallbackDeviceText = "corvane-unknown-device";

struct LocaleTexts {
    std::string language;
    std::string region;
};

// SDL's first preferred locale, else LANG ("fr_CA.UTF-8"); English without
// a region when neither names one.
LocaleTexts ReadLocale() {
    LocaleTexts texts;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        // SDL reads a plain "C" locale as a language called "C".
        if (locales[0].language != nullptr && std::strlen(locales[0].language) >= 2) {
            texts.language = locales[0].language;
            if (locales[0].country != nullptr) texts.region = locales[0].country;
        }
        SDL_free(locales);
    }
    if (texts.language.empty()) Platform_ParseLocale(std::getenv("LANG"), texts.language, texts.region);
    if (texts.language.size() < 2) {
        texts.language = "en";
        texts.region.clear();
    }
    texts.language.resize(std::min<size_t>(texts.language.size(), 2));
    return texts;
}

const LocaleTexts& Locale() {
    static const LocaleTexts texts = ReadLocale();
    return texts;
}

float WindowDPI(bool vertical) {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr || view->Window() == nullptr) return 0.0f;
    const int display = SDL_GetWindowDisplayIndex(view->Window());
    float h = 0.0f, v = 0.0f;
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &h, &v) != 0) return 0.0f;
    return vertical ? v : h;
}

// The GL text, at most 2047 bytes; empty without a context.
std::string GLText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    if (text == nullptr) return {};
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "%.*s", 2047, text);
    return buffer;
}

} // namespace

void Platform_ParseLocale(const char* text, std::string& language, std::string& region) {
    language.clear();
    region.clear();
    if (text == nullptr || text[0] == '\0' || std::string(text) == "C" || std::string(text) == "POSIX")
        return;
    const std::string all = text;
    const size_t end = all.find_first_of("_-.@");
    language = all.substr(0, end);
    if (end != std::string::npos && (all[end] == '_' || all[end] == '-')) {
        const size_t regionEnd = all.find_first_of(".@", end + 1);
        region =
            all.substr(end + 1, regionEnd == std::string::npos ? std::string::npos : regionEnd - end - 1);
    }
}

const char* GetLanguageString() {
    return Locale().language.c_str();
}
const char* GetRegionString() {
    return Locale().region.c_str();
}

float GetDPIX() {
    return WindowDPI(false);
}
float GetDPIY() {
    return WindowDPI(true);
}

bool GetIsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) continue;
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const int family = entry->ifa_addr->sa_family;
        connected = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return connected;
}

std::string UDID_MacAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string text;
    for (ifaddrs* entry = list; entry != nullptr && text.empty(); entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen != 6) continue;
        const unsigned char* a = link->sll_addr;
        if ((a[0] | a[1] | a[2] | a[3] | a[4] | a[5]) == 0) continue;
        char buffer[18];
        std::snprintf(buffer, sizeof buffer, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4],
                      a[5]);
        text = buffer;
    }
    freeifaddrs(list);
    return text;
}

std::string UDID_OfText(const std::string& text) {
    return SHA1_Text(text.data(), text.size());
}

// The secure map files' identifier, so a map saved earlier still loads;
// else the hardware address; else a fixed text. Computed afresh each call.
void ZQUDID(char** out) {
    std::string source = SecureMap_DeviceId();
    if (source.empty()) source = UDID_MacAddress();
    if (source.empty()) source = kFallbackDeviceText;
    *out = ZQStrDup(UDID_OfText(source).c_str());
}

BUILTIN(F_Tarvo_GetConfig) {
    ZQCreateString(&result, g_pTarvoConfig != nullptr ? g_pTarvoConfig : "");
}

// A new map the script owns: the driver's strings and the device identifier.
BUILTIN(F_Tarvo_OsGetInfo) {
    const int map = CreateDsMap(0);
    ZQSetResultReal(result, map);
    if (map < 0) return;
    AddToDsMap(map, "gl_vendor_string", GLText(GL_VENDOR).c_str());
    AddToDsMap(map, "gl_renderer_string", GLText(GL_RENDERER).c_str());
    AddToDsMap(map, "gl_version_string", GLText(GL_VERSION).c_str());
    char* udid = nullptr;
    ZQUDID(&udid);
    if (udid != nullptr && std::string(udid) != "NOT YET SUPPORTED") {
        char buffer[2048];
        std::snprintf(buffer, sizeof buffer, "%.*s", 2047, udid);
        AddToDsMap(map, "udid", buffer);
    }
    ZQ_Free(udid);
}

BUILTIN(F_Tarvo_GetLanguage) {
    ZQCreateString(&result, GetLanguageString());
}
BUILTIN(F_Tarvo_GetRegion) {
    ZQCreateString(&result, GetRegionString());
}
BUILTIN(F_Tarvo_GetDPIX) {
    ZQSetResultReal(result, GetDPIX());
}
BUILTIN(F_Tarvo_GetDPIY) {
    ZQSetResultReal(result, GetDPIY());
}
BUILTIN(F_Tarvo_IsNetworkConnected) {
    ZQSetResultReal(result, GetIsNetworkConnected() ? 1 : 0);
}
