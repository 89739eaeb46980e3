// A code entry of a writer-made bytecode game together with its source, for
// the debug-information file: each source line is given with the assembler
// text it compiles to, and the line table pairs each line's first
// instruction (its byte offset in the code) with the line's start in the
// text, as a compiler's line table would. A line's assembler text stands
// alone (no label of another line); string literals count as the string
// table's index the game writer puts in their place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytecode_asm.h"

struct SourceLine {
    std::string source; // one line of the entry's text, without its line feed
    std::string code;   // assembler text, one instruction per line
};

struct LinedSource {
    std::string code;            // the entry's assembler text
    std::string text;            // the entry's source text
    std::vector<uint32_t> lines; // its line table: code offset, source offset
};

inline LinedSource LinedSourceOf(const std::vector<SourceLine>& lines) {
    LinedSource out;
    uint32_t offset = 0;
    for (const SourceLine& line : lines) {
        if (!line.code.empty()) {
            out.lines.push_back(offset);
            out.lines.push_back(static_cast<uint32_t>(out.text.size()));
        }
        out.code += line.code;
        out.text += line.source + "\n";
        // Its bytes as the writer will place them: a literal becomes an index.
        std::string placed;
        for (size_t at = 0; at < line.code.size(); ++at) {
            if (line.code[at] != '"') {
                placed += line.code[at];
                continue;
            }
            at = line.code.find('"', at + 1);
            if (at == std::string::npos) break;
            placed += '0';
        }
        offset += static_cast<uint32_t>(bc::AssembleWords(placed).size() * 4);
    }
    return out;
}
