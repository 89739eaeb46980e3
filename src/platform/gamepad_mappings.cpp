// The controller mapping database (see gamepad_mappings.h).
#include "platform/gamepad_mappings.h"

#include <SDL2/SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/base/utilities.h"
#include "core/os/load_save.h"

// Indexed by element id, so the order matters: ElementId returns positions in this table,
// IsStickAxis takes 16 to 19 as leftx to righty, and Export writes each element's key from here.
const char* const g_GPName2Id[kGamepadElementCount] = {
    "a",
    "b",
    "x",
    "y",
    "leftshoulder",
    "rightshoulder",
    "lefttrigger",
    "righttrigger",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
    "leftx",
    "lefty",
    "rightx",
    "righty",
    "back",
};

// Head of a singly linked list through m_pNext; CreateFromString pushes at the head and FreeAll
// empties it, and nothing here removes a single entry.
SGamepadMapping* SGamepadMapping::s_pGPDatabaseEntries = nullptr;

namespace {

// The number at p (decimal digits only); false when there is none.
bool ReadNumber(const char* p, int* out) {
    if (*p < '0' || *p > '9') return false;
    long v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (*p - '0');
        // The limit is checked after each digit, so an overlong run of digits returns false once
        // it passes 2147483647 instead of wrapping; only digits are read, so "b12x" yields 12 and
        // what follows is not examined.
        if (v > 0x7FFFFFFF) return false;
        ++p;
    }
    *out = static_cast<int>(v);
    return true;
}

// Case is ignored, so "LeftX" gives 16 like "leftx"; -1 for any key not in the table, which
// CreateFromString then skips.
int ElementId(const std::string& key) {
    for (int i = 0; i < kGamepadElementCount; ++i)
        if (strcasecmp(key.c_str(), g_GPName2Id[i]) == 0) return i;
    return -1;
}

// leftx, lefty, rightx and righty: the elements whose halves bind apart.
bool IsStickAxis(int id) {
    return id >= 16 && id <= 19;
}

} // namespace

// The hat's mask is read after the "." rather than from a fixed position, so
// a two-digit hat number parses and a short value is never read past.
void SGamepadEntry::FromString(const char* value) {
    const char* p = value;
    int half = 0;
    if (*p == '+' || *p == '-') half = *p++ == '+' ? 1 : -1;
    const size_t length = std::strlen(p);
    // The tilde counts only as the last character; ReadNumber stops at it, so "a2~" gives index 2
    // with the tilde set.
    const bool tilde = length > 0 && p[length - 1] == '~';
    int index = -1, mask = -1;
    bool ok = false;
    int kind = kUnset;
    switch (p[0]) {
        case 'h': {
            kind = kHat;
            const char* dot = std::strchr(p, '.');
            // For "h12.4" the index reads 12 up to the dot and the mask reads 4 after it; with no
            // dot, or no digits on either side, the value fails.
            ok = dot != nullptr && ReadNumber(p + 1, &index) && ReadNumber(dot + 1, &mask);
            break;
        }
        case 'b':
            kind = kButton;
            ok = ReadNumber(p + 1, &index);
            break;
        case 'a':
            kind = kAxis;
            ok = ReadNumber(p + 1, &index);
            break;
        default: break;
    }
    // Nothing is written until the whole value has parsed, so a bad value for a key that already
    // had a binding keeps the old one.
    if (!ok) {
        rel_csol->Output("Unable to parse gamepad mapping value - %s\n", value);
        return;
    }
    this->kind = kind;
    this->index = index;
    // The mask, the half and the tilde are stored only for the kinds that use them, so "+b3" is
    // stored as plain button 3.
    this->hatMask = kind == kHat ? mask : -1;
    this->axisHalf = kind == kAxis ? half : 0;
    this->inverted = kind == kAxis && tilde;
}

std::string SGamepadEntry::ToString() const {
    char text[40];
    switch (kind) {
        case kHat: std::snprintf(text, sizeof text, "h%d.%d", index, hatMask); break;
        case kButton: std::snprintf(text, sizeof text, "b%d", index); break;
        case kAxis:
            std::snprintf(text, sizeof text, "%sa%d%s",
                          axisHalf > 0   ? "+"
                          : axisHalf < 0 ? "-"
                                         : "",
                          index, inverted ? "~" : "");
            break;
        default: return std::string();
    }
    return text;
}

SGamepadMapping::SGamepadMapping(const char* guid, const char* name) : m_guid(guid), m_name(name) {}

SGamepadMapping* SGamepadMapping::CreateFromString(const char* line) {
    if (line == nullptr) return nullptr;
    const std::string text(line);
    const size_t first = text.find(',');
    if (first == std::string::npos) return nullptr;
    const size_t second = text.find(',', first + 1);
    if (second == std::string::npos) return nullptr;
    auto* mapping = new SGamepadMapping(text.substr(0, first).c_str(),
                                        text.substr(first + 1, second - first - 1).c_str());
    // The mapping joins the list before any field is read, so a line with two commas adds an entry
    // even if none of its fields parse.
    mapping->m_pNext = s_pGPDatabaseEntries;
    s_pGPDatabaseEntries = mapping;

    size_t pos = second + 1;
    // Using <= lets a last field with no trailing comma be read; a trailing comma leaves an empty
    // final field, which has no colon and ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        const std::string field = text.substr(pos, end - pos);
        const size_t colon = field.find(':');
        // The first field without a colon ends the parse: fields after it are dropped, those
        // before it stay bound.
        if (colon == std::string::npos) break;
        const std::string key = field.substr(0, colon);
        const std::string value = field.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            // Any platform text other than these two counts as Windows; a line with no platform
            // field keeps -1, which FindFromGUID never matches.
            if (strcasecmp(value.c_str(), "mac os x") == 0)
                mapping->m_platform = kGamepadPlatformMac;
            else if (strcasecmp(value.c_str(), "linux") == 0)
                mapping->m_platform = kGamepadPlatformLinux;
            else
                mapping->m_platform = kGamepadPlatformWindows;
        } else if (!value.empty()) {
            const bool halfKey = !key.empty() && (key[0] == '+' || key[0] == '-');
            const int id = ElementId(halfKey ? key.substr(1) : key);
            if (id >= 0) {
                // A signed key on a stick axis lands in the half entries, "+" at [1]; a repeated
                // key parses into the same entry again, so the last value that parses wins.
                SGamepadEntry& entry = halfKey && IsStickAxis(id) ? mapping->m_halfEntries[id][key[0] == '+']
                                                                  : mapping->m_entries[id];
                entry.FromString(value.c_str());
            }
        }
        pos = end + 1;
    }
    return mapping;
}

int SGamepadMapping::CreateFromFileAsString(const unsigned char* text, int length, LineAdded lineAdded) {
    if (text == nullptr || length <= 0) return 0;
    const std::string all(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    int added = 0;
    size_t pos = 0;
    while (pos < all.size()) {
        // Lines end at CR or LF, and the skip below steps over the whole run, so CRLF endings and
        // blank lines yield no empty lines.
        size_t end = all.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = all.size();
        const std::string line = all.substr(pos, end - pos);
        // Only empty lines and lines starting with "#" are passed over; a comment with leading
        // spaces is parsed as a mapping.
        if (!line.empty() && line[0] != '#') {
            if (CreateFromString(line.c_str()) != nullptr) {
                ++added;
                // The callback sees the line exactly as read, so a caller can pass the same text
                // on, as the gamepad code does to SDL.
                if (lineAdded != nullptr) lineAdded(line.c_str());
            } else
                rel_csol->Output("Unable to parse mapping string - %s\n", line.c_str());
        }
        pos = all.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) break;
    }
    return added;
}

int SGamepadMapping::CreateFromFile(const char* path, LineAdded lineAdded) {
    if (path == nullptr) return 0;
    int length = 0;
    char* text = LoadSave::ReadGameFile(path, &length);
    if (text == nullptr) return 0;
    const int added = CreateFromFileAsString(reinterpret_cast<const unsigned char*>(text), length, lineAdded);
    ZQ_Free(text);
    return added;
}

SGamepadMapping* SGamepadMapping::FindFromGUID(const unsigned char* guid) {
    char digits[33];
    // Each byte becomes two lower-case hex digits; snprintf with size 3 writes them plus a null
    // that the next byte overwrites, so 16 bytes fill 32 digits and the last null ends the text.
    for (int i = 0; i < 16; ++i) std::snprintf(digits + 2 * i, 3, "%02x", guid[i]);
    for (SGamepadMapping* m = s_pGPDatabaseEntries; m != nullptr; m = m->m_pNext)
        if (m->m_platform == kGamepadPlatformThis && strcasecmp(m->m_guid.c_str(), digits) == 0) return m;
    return nullptr;
}

std::string SGamepadMapping::Export() {
    std::string out;
    for (const SGamepadMapping* m = s_pGPDatabaseEntries; m != nullptr; m = m->m_pNext) {
        out += m->m_guid;
        out += ',';
        out += m->m_name;
        out += ",platform:";
        out += m->m_platform == kGamepadPlatformMac     ? "Mac OS X"
               : m->m_platform == kGamepadPlatformLinux ? "linux"
                                                        : "Windows";
        out += ',';
        for (int i = 0; i < kGamepadElementCount; ++i) {
            const struct {
                const char* sign;
                const SGamepadEntry& entry;
            } bindings[] = {
                {"", m->m_entries[i]}, {"-", m->m_halfEntries[i][0]}, {"+", m->m_halfEntries[i][1]}};
            for (const auto& binding : bindings) {
                if (binding.entry.kind == SGamepadEntry::kUnset) continue;
                out += binding.sign;
                out += g_GPName2Id[i];
                out += ':';
                out += binding.entry.ToString();
                out += ',';
            }
        }
        out += '\n';
    }
    return out;
}

void SGamepadMapping::FreeAll() {
    while (s_pGPDatabaseEntries != nullptr) {
        SGamepadMapping* next = s_pGPDatabaseEntries->m_pNext;
        delete s_pGPDatabaseEntries;
        s_pGPDatabaseEntries = next;
    }
}

// SDL's database is the built-in text: the mappings SDL itself applies on
// this system, so each is taken as a Linux mapping whatever its line says.
// Every start (a restarted game too) builds the list anew: lines added by
// scripts went to SDL as well, so they come back from its database rather
// than piling up as copies (a line of "gamecontrollerdb.txt" read again
// comes back once more, no further). The file's lines go to SDL too, or
// the pads would never use them; SDL reads SDL_GAMECONTROLLERCONFIG itself.
void GamepadMappings_LoadAtStart() {
    // Clearing first keeps a restart from holding the previous run's entries beside the rebuilt
    // ones.
    SGamepadMapping::FreeAll();
    const int count = SDL_GameControllerNumMappings();
    for (int i = 0; i < count; ++i) {
        char* line = SDL_GameControllerMappingForIndex(i);
        if (line == nullptr) continue;
        if (SGamepadMapping* m = SGamepadMapping::CreateFromString(line))
            m->m_platform = kGamepadPlatformLinux;
        SDL_free(line);
    }
    SGamepadMapping::CreateFromFile("gamecontrollerdb.txt",
                                    [](const char* line) { SDL_GameControllerAddMapping(line); });
    if (char* value = EnvironmentGetVariable("SDL_GAMECONTROLLERCONFIG")) {
        // The whole value is parsed as one line, without splitting at line breaks; its memory is
        // released with ZQ_Free.
        if (SGamepadMapping::CreateFromString(value) == nullptr)
            rel_csol->Output("Unable to parse mapping string - %s\n", value);
        ZQ_Free(value);
    }
}
