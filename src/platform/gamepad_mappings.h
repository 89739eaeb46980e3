// The controller mapping database: which raw button, axis or hat of a device
// model plays which role of a standard controller, one mapping per line in
// the game-controller database's text format. Loaded at start-up from SDL's
// own database, "gamecontrollerdb.txt" and SDL_GAMECONTROLLERCONFIG; scripts
// add lines and read the whole database back. The pads read their devices
// through SDL's game controllers, so every line that takes effect is handed
// to SDL too, and the values are read in SDL's grammar: "+a1"/"-a1" bind the
// positive or negative half of raw axis 1, "a2~" reads axis 2 reversed, and
// a key "+leftx"/"-leftx" binds only that half of a stick's axis.
#pragma once

#include <string>

// The 21 controller elements, by id.
inline constexpr int kGamepadElementCount = 21;
extern const char* const g_GPName2Id[kGamepadElementCount];

// Platform codes of a mapping; device GUIDs are formed per system, so lookup
// uses this build's own code.
inline constexpr int kGamepadPlatformWindows = 0;
inline constexpr int kGamepadPlatformMac = 1;
inline constexpr int kGamepadPlatformLinux = 6;
inline constexpr int kGamepadPlatformThis = kGamepadPlatformLinux;

// One element's binding.
struct SGamepadEntry {
    enum Kind { kUnset = 0, kAxis = 1, kButton = 2, kHat = 3 };
    int kind = kUnset;
    int index = -1;
    int hatMask = -1;
    // An axis input's range: 0 the whole axis, +1 its positive half ("+a<n>"),
    // -1 its negative half ("-a<n>"), read as 0 to full.
    int axisHalf = 0;
    // An axis input read reversed ("a<n>~").
    bool inverted = false;
    // Parses one value ("a<n>", "+a<n>", "-a<n>", any of them followed by
    // "~", "b<n>", "h<n>.<m>"); a sign or "~" on a button or hat means
    // nothing in SDL's grammar and is passed over. Anything else is reported
    // on the release console and leaves the entry as it was.
    void FromString(const char* value);
    // The value as a line writes it; empty for an unset entry.
    std::string ToString() const;
};

struct SGamepadMapping {
    // Not put in the list.
    SGamepadMapping(const char* guid, const char* name);

    SGamepadMapping* m_pNext = nullptr;
    std::string m_guid;
    std::string m_name;
    int m_platform = -1;
    SGamepadEntry m_entries[kGamepadElementCount];
    // The halves of the four stick axes bound apart ("-leftx:", "+leftx:"),
    // by element id: [0] the negative half, [1] the positive. A sign before
    // any other element means nothing in SDL's grammar (a trigger is one half
    // already), so such a key binds the element whole.
    SGamepadEntry m_halfEntries[kGamepadElementCount][2];

    // Newest first.
    static SGamepadMapping* s_pGPDatabaseEntries;

    // Parses one line and puts the mapping at the head of the list; null (and
    // nothing added) for a line with fewer than two commas.
    static SGamepadMapping* CreateFromString(const char* line);
    // Called with each line that added a mapping.
    using LineAdded = void (*)(const char* line);
    // Every line that does not begin with "#"; the number of mappings added.
    static int CreateFromFileAsString(const unsigned char* text, int length, LineAdded added = nullptr);
    // The save area's file, else the bundle's; 0 when neither exists.
    static int CreateFromFile(const char* path, LineAdded added = nullptr);
    // The newest mapping of this build's platform whose GUID matches the 16
    // bytes (as lower-case hexadecimal, compared without case); null if none.
    static SGamepadMapping* FindFromGUID(const unsigned char* guid);
    // One line per mapping, newest first; an element's halves follow its
    // whole binding.
    static std::string Export();
    // Frees every mapping (end of the game, tests).
    static void FreeAll();
};

// Start-up: SDL's own database (as Linux mappings), then
// "gamecontrollerdb.txt", then SDL_GAMECONTROLLERCONFIG.
void GamepadMappings_LoadAtStart();
