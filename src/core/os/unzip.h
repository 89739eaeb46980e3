// Expanding a zip archive into a folder of the save area: the zip built-in and
// the file service's expansion of a zipped game use it.
#pragma once

#include <cstdint>
#include <string>

// What one archive may expand to, all its entries together: a small archive
// can declare (and inflate to) gigabytes, written on the main thread.
inline constexpr uint64_t kUnzipTotalLimit = uint64_t{256} << 20;

// Extracts every entry of the archive at zipPath to "destination/name" through
// the file service's save-area write, whole or not at all. Each entry keeps
// its permission bits' read and write bits (never execute, set-id, sticky or
// others' write), the owner's read always. The archive is refused, nothing
// written and 0 answered, when any entry's name leaves the destination
// (absolute, or with a ".." component), its bytes differ from its declared
// size or its CRC, a folder entry (a name ending in "/") carries bytes, or
// the entries together pass kUnzipTotalLimit; every entry is read and
// checked before the first is written. Otherwise the first `nameCount`
// paths are written into `names`, `nameSize` bytes per slot, and the result
// is the number of entries. A file of size 0 is written as an empty file,
// and a folder entry is made as a folder. 0 when the archive cannot be
// opened, or when a write fails (the entries before it stay written).
int Command_Unzip(const char* zipPath, const char* destination, int nameCount, int nameSize, char* names);

// Expands a game bundle whole or not at all: into a fresh save-area folder
// beside `destination`, which replaces `destination` (and whatever an
// earlier bundle left there) only when every entry was expanded and checked
// (no refused name, no damaged entry, no folder carrying data) and
// `required`, a path inside it, is a file. Otherwise the fresh folder is
// removed, `destination` is left as it was, `error` names the first entry
// at fault (or what is missing) and the result is false.
bool Command_UnzipBundle(const char* zipPath, const char* destination, const char* required,
                         std::string* error);

// A ".zip" game: expands it whole (Command_UnzipBundle) into the folder
// "game" of the save area, where the game's data file must be
// "assets/game.ios", and gives that file's path; false with why otherwise.
// The window and a headless run expand a "-game" archive alike.
bool Command_ExpandGameBundle(const char* zipPath, std::string* gameFile, std::string* error);
