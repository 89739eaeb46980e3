// How the file built-ins map script names to paths (the file service's
// mapping, in 1,024-byte paths): each gives the full path, or the empty
// text when the name has no place there.
#pragma once

#include <string>

// The name mapped into the save area.
std::string File_SavePath(const char* name);
// The name mapped among the bundle's files.
std::string File_BundlePath(const char* name);
// Where a file to be read is: its save path when it exists in the save area,
// else its bundle path when it exists among the bundle's files, else empty.
std::string File_ReadPath(const char* name);
