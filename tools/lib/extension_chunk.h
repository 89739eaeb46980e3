// The extension chunk ("EXTN"): a table of package offsets (0 for an empty
// slot), each package a table of file offsets (0 for a file at its
// defaults), each file a table of function records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game_data_writer.h"

namespace wad {

// One function record: {name, id, kind, return type, external name, argument
// count} then one type word per argument (none for a count of -1, and as many
// as `argTypes` holds otherwise: a count may differ from them on purpose).
struct ExtensionFunctionFields {
    std::optional<std::string> name;
    int32_t id = 0;
    int32_t kind = 12;
    int32_t returnType = 2; // 1 string, anything else real
    std::optional<std::string> externalName;
    int32_t argCount = 0;
    std::vector<int32_t> argTypes;
};

struct ExtensionFileFields {
    std::optional<std::string> fileName;
    std::optional<std::string> finalFunction;
    std::optional<std::string> initFunction;
    int32_t kind = 1;
    std::vector<ExtensionFunctionFields> functions;
};

struct ExtensionPackageFields {
    std::optional<std::string> folder;
    std::optional<std::string> name;
    std::optional<std::string> className;
    std::vector<std::optional<ExtensionFileFields>> files; // none: file offset 0
};

// Appends the chunk; records follow the tables, labelled "<labelPrefix>.<...>".
Chunk& WriteExtensions(GameDataWriter& writer,
                       const std::vector<std::optional<ExtensionPackageFields>>& packages,
                       const std::string& labelPrefix = "EXTN");

} // namespace wad
