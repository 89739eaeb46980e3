// A data file holding one script, named by the test, whose code entry is the
// first function of the test's own compiled record: tests that register
// their own record load it to reach a compiled script by name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "code_chunks.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/game_file.h"

// Writes the file into `image` (which must outlive the loaded game) and loads
// it; false, with the loader's reason in `why`, when it does not load.
inline bool LoadOneScriptGame(const char* scriptName, const SCompiledFunction* code,
                              std::vector<unsigned char>* image, std::string* why) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.version = 14;
    wad::WriteHeader(w, header);
    wad::ScriptFields script;
    script.name = scriptName;
    script.codeIndex = 0;
    wad::WriteScripts(w, {std::nullopt, script});
    wad::WriteCode(w, wad::CompiledCodeNames(code, 1, wad::CodeLayout::Older));
    *image = w.Build();
    if (GetResolution(image->data(), image->size()) && LoadGameData(image->data(), image->size()))
        return true;
    *why = GameData_LastError();
    return false;
}
