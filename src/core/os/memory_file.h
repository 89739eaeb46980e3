// The file service's in-memory files: a file is read whole when it is opened,
// every read, write and seek in between works on memory, and a file opened
// for writing is written back whole (atomically, into the save area) when it
// is closed. The operations are LoadSave's (core/os/load_save.h).
#pragma once

#include <locale.h>

#include <cstddef>
#include <string>

// An open in-memory file. `bytes` always holds the file's `size` bytes and
// one zero after them (a file read from disk keeps the reader's block), so
// a parse that stops at a zero can never run past the contents. The cursor
// may stand past the end after reads at the end (each such read moves it one
// further); a write there fills the gap with zeros.
struct _ZQFILE {
    _ZQFILE() = default;
    ~_ZQFILE();
    _ZQFILE(const _ZQFILE&) = delete;
    _ZQFILE& operator=(const _ZQFILE&) = delete;

    unsigned char* bytes = nullptr; // memory-manager block of `capacity` bytes
    size_t capacity = 0;
    int size = 0;   // the file's length
    int used = 0;   // the written extent: what closing writes back
    int cursor = 0; // the position of the next read or write
    bool textMode = false;
    bool writeBack = false;
    bool hasWriteBackPath = false;
    // The save-area path closing writes, mapped once (a caller that mapped the
    // name itself may set it to that path); empty when the name had no place
    // in the save area, which `refusedName` then holds for the report.
    std::string writeBackPath;
    std::string refusedName;
};

// The "C" numeric locale, made once: numbers in files are written and read
// with "." whatever the process's locale is.
locale_t File_CNumericLocale();
