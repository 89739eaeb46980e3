// Expanding a zip archive into a folder of the save area: the zip built-in and
// the file service's expansion of a zipped game use it.
#pragma once

#include <cstdint>
#include <string>

// What one archive may expand to, all its entries together: a small archive
// can declare (and inflate to) gigabytes, written on the main thread.
inline constexpr uint64_t kUnzipTotalLimit = uint64_t{256} << 20;

// Extracts every entry of the archive at zipPath to "destination/name" through
// the file service's save-area write, restoring each entry's Unix permission
// bits but for set-id, sticky and others' write bits. Entries whose names
// leave the destination (absolute, or with a ".." component) are refused,
// their name slot left empty; an entry whose bytes differ from its declared
// size, or that takes the archive past kUnzipTotalLimit, is not written, and
// so is one whose CRC does not match its bytes or a folder entry (a name
// ending in "/") that carries bytes. The first `nameCount`
// paths are written into `names`, `nameSize` bytes per slot. Entries of size 0
// (folders among them) are skipped. Returns the number of entries, or 0 when
// the archive cannot be opened.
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
