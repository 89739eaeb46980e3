/*
 * Writes the debug-information chunks and works out where that file lives. Each table entry's
 * offset is named "<tag>_<i>", and the record that WriteDebugInfo places in DATA carries the same
 * name. Changing a tag or an index on only one side breaks that match.
 */
#include "debug_info_file.h"

namespace wad {

namespace {

// A table chunk of record offsets; `present(i)` says whether entry i has one.
template <typename List>
void WriteTable(GameDataWriter& writer, const char* tag, const List& list) {
    Chunk& chunk = writer.AddChunk(tag);
    chunk.U32(static_cast<uint32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        // An entry without a value writes 0 and gets no record in DATA below.
        if (list[i].has_value())
            chunk.Offset(std::string(tag) + "_" + std::to_string(i));
        else
            chunk.U32(0);
    }
}

} // namespace

void WriteDebugInfo(GameDataWriter& writer, const DebugInfoFields& fields) {
    WriteTable(writer, "DBGI", fields.words);
    WriteTable(writer, "INST", fields.instanceNames);
    WriteTable(writer, "SCPT", fields.scriptTexts);
    Chunk& data = writer.AddChunk("DATA");
    for (size_t i = 0; i < fields.words.size(); ++i) {
        if (!fields.words[i].has_value()) continue;
        // A word record is its count followed by its words, so {5, 9} is written as 2, 5, 9.
        data.Label("DBGI_" + std::to_string(i)).U32(static_cast<uint32_t>(fields.words[i]->size()));
        for (uint32_t word : *fields.words[i]) data.U32(word);
    }
    for (size_t i = 0; i < fields.instanceNames.size(); ++i)
        if (fields.instanceNames[i].has_value())
            data.Label("INST_" + std::to_string(i)).String(*fields.instanceNames[i]);
    for (size_t i = 0; i < fields.scriptTexts.size(); ++i)
        if (fields.scriptTexts[i].has_value())
            data.Label("SCPT_" + std::to_string(i)).String(*fields.scriptTexts[i]);
}

std::string DebugInfoPathOf(const std::string& dataPath) {
    const size_t dot = dataPath.find_last_of('.');
    const size_t slash = dataPath.find_last_of('/');
    // A dot before the last slash belongs to a directory: "out.d/game" becomes
    // "out.d/game.zqdebug", while "out/game.win" becomes "out/game.zqdebug".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return dataPath + ".zqdebug";
    return dataPath.substr(0, dot) + ".zqdebug";
}

} // namespace wad
