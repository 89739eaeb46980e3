// Extension chunk layout: the package table, then each package record with
// its file table, each file record with its function table, each function
// record; every record after the table that names it.
#include "extension_chunk.h"

namespace wad {

namespace {

// An absent text is written as the word 0 in place of a string.
void Text(Chunk& c, const std::optional<std::string>& text) {
    if (text)
        c.String(*text);
    else
        c.U32(0);
}

void WriteFunction(Chunk& c, const ExtensionFunctionFields& f) {
    Text(c, f.name);
    c.S32(f.id).S32(f.kind).S32(f.returnType);
    Text(c, f.externalName);
    // argCount is written as given and every entry of argTypes follows it, so the count in the
    // file and the number of type words can differ.
    c.S32(f.argCount);
    for (int32_t type : f.argTypes) c.S32(type);
}

void WriteFile(Chunk& c, const ExtensionFileFields& file, const std::string& label) {
    Text(c, file.fileName);
    Text(c, file.finalFunction);
    Text(c, file.initFunction);
    c.S32(file.kind).U32(static_cast<uint32_t>(file.functions.size()));
    // All function offsets come before the functions. Each function's label extends its file's
    // label, so "EXTN.0.1.2" is package 0, file 1, function 2.
    for (size_t i = 0; i < file.functions.size(); ++i) c.Offset(label + "." + std::to_string(i));
    for (size_t i = 0; i < file.functions.size(); ++i) {
        c.Label(label + "." + std::to_string(i));
        WriteFunction(c, file.functions[i]);
    }
}

void WritePackage(Chunk& c, const ExtensionPackageFields& p, const std::string& label) {
    Text(c, p.folder);
    Text(c, p.name);
    Text(c, p.className);
    c.U32(static_cast<uint32_t>(p.files.size()));
    for (size_t i = 0; i < p.files.size(); ++i) {
        // A missing file writes offset 0 and is skipped in the record loop below, so no label is
        // ever set for it.
        if (p.files[i])
            c.Offset(label + "." + std::to_string(i));
        else
            c.U32(0);
    }
    for (size_t i = 0; i < p.files.size(); ++i) {
        if (!p.files[i]) continue;
        c.Label(label + "." + std::to_string(i));
        WriteFile(c, *p.files[i], label + "." + std::to_string(i));
    }
}

} // namespace

Chunk& WriteExtensions(GameDataWriter& writer,
                       const std::vector<std::optional<ExtensionPackageFields>>& packages,
                       const std::string& labelPrefix) {
    Chunk& c = writer.AddChunk("EXTN");
    c.U32(static_cast<uint32_t>(packages.size()));
    for (size_t i = 0; i < packages.size(); ++i) {
        if (packages[i])
            c.Offset(labelPrefix + "." + std::to_string(i));
        else
            c.U32(0);
    }
    // Records are laid out depth first: package 0 with all of its files and their functions, then
    // package 1, and so on.
    for (size_t i = 0; i < packages.size(); ++i) {
        if (!packages[i]) continue;
        c.Label(labelPrefix + "." + std::to_string(i));
        WritePackage(c, *packages[i], labelPrefix + "." + std::to_string(i));
    }
    return c;
}

} // namespace wad
