// The debug-information file beside the data file: its chunks walked with
// every table checked against the image, and checked reads of the tables.
#include "world/run/debug_info.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/base/script_allocation.h"
#include "core/os/load_save.h"
#include "core/values/code_debug_hooks.h"

uint8_t* g_pDebugFile = nullptr;
int g_DebugFileSize = 0;
ImageReader g_DebugImage;
ImageReader g_DebugInfo;
int g_DebugInfoCount = 0;
ImageReader g_DebugInstNames;
int g_DebugInstNameCount = 0;
ImageReader g_DebugScript;
int g_DebugScriptCount = 0;

namespace {

// A counted table of offsets, each 0 or the offset of a record somewhere in
// the image whose first word lies inside it. With `counted`, the record's
// first word counts further words that must fit too; otherwise it is the
// offset of a text that must be terminated inside the image. The reader is
// kept at the payload's start.
ImageReader CheckedTable(ImageReader& chunk, int& count, bool counted) {
    const ImageReader table = chunk;
    const uint32_t n = chunk.Count(4);
    for (uint32_t i = 0; i < n; ++i) {
        const size_t at = chunk.Position();
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        if (offset % 4 != 0)
            GameData_Fail(chunk.Chunk(), "record offset %u at offset %zu is not word-aligned", offset, at);
        const uint32_t first = g_DebugImage.Peek<uint32_t>(offset);
        if (counted)
            g_DebugImage.Span(offset, 4 + static_cast<size_t>(first) * 4);
        else
            g_DebugImage.String(first);
    }
    count = static_cast<int>(n);
    return table;
}

// The offset of `index`'s record in `table`, or 0 for none.
uint32_t Record(const ImageReader& table, int count, int index) {
    if (table.Empty() || index < 0 || index >= count) return 0;
    return table.Peek<uint32_t>(table.ChunkStart() + 4 + 4 * static_cast<size_t>(index));
}

const char* TextOf(const ImageReader& table, int count, int index) {
    try {
        const uint32_t record = Record(table, count, index);
        return record != 0 ? g_DebugImage.String(g_DebugImage.Peek<uint32_t>(record)) : nullptr;
    } catch (const GameDataError&) {
        return nullptr;
    }
}

// Why a file of `length` bytes that begins with `head` (`got` bytes of it)
// is not read as debug information, or empty when it may be. Its size is held
// to the allocation bound of scripts' requests: the file lies beside a data
// file from elsewhere and is read into memory whole.
std::string HeaderFault(const uint8_t* head, size_t got, int64_t length) {
    char why[160];
    if (length > kScriptAllocationBytes) {
        std::snprintf(why, sizeof why, "it holds %lld bytes, more than the %lld it may",
                      static_cast<long long>(length), static_cast<long long>(kScriptAllocationBytes));
        return why;
    }
    if (got < 8 || std::memcmp(head, "FORM", 4) != 0) return "it does not begin with a \"FORM\" header";
    uint32_t size = 0;
    std::memcpy(&size, head + 4, 4);
    if (static_cast<int64_t>(size) + 8 != length) {
        std::snprintf(why, sizeof why, "its header counts %u bytes after it, but %lld follow", size,
                      static_cast<long long>(length - 8));
        return why;
    }
    return {};
}

} // namespace

void DebugInfo_Load(ImageReader& chunk) {
    int count = 0;
    const ImageReader table = CheckedTable(chunk, count, true);
    g_DebugInfo = table;
    g_DebugInfoCount = count;
}

void DebugInstNames_Load(ImageReader& chunk) {
    int count = 0;
    const ImageReader table = CheckedTable(chunk, count, false);
    g_DebugInstNames = table;
    g_DebugInstNameCount = count;
}

void DebugScript_Load(ImageReader& chunk) {
    int count = 0;
    const ImageReader table = CheckedTable(chunk, count, false);
    g_DebugScript = table;
    g_DebugScriptCount = count;
}

// A damaged chunk is reported and skipped, the others still load; a chunk
// walk that cannot go on (a cut-off header, a payload past the end) stops.
bool LoadDebugInfo(uint8_t* image, unsigned length) {
    DebugInfo_Free();
    if (image == nullptr) return false;
    const std::string fault = HeaderFault(image, length, length);
    if (!fault.empty()) {
        rel_csol->Output("Debug information ignored: %s\n", fault.c_str());
        ZQ_Free(image);
        return false;
    }
    g_pDebugFile = image;
    g_DebugFileSize = static_cast<int>(length);
    g_DebugImage = ImageReader(image, length, 0, length, "debug information");
    try {
        GameData_WalkChunks(image, length, [](const ChunkHeader& h, ImageReader& chunk) {
            init_csol->Output("Process Chunk: %s   %d\n", h.tagText, static_cast<int>(h.size));
            if (h.size == 0) return;
            try {
                if (h.tag == GameData_Tag("DBGI")) DebugInfo_Load(chunk);
                if (h.tag == GameData_Tag("INST")) DebugInstNames_Load(chunk);
                if (h.tag == GameData_Tag("SCPT")) DebugScript_Load(chunk);
            } catch (const GameDataError& error) {
                rel_csol->Output("Debug information: %s\n", error.what());
            }
        });
    } catch (const GameDataError& error) {
        rel_csol->Output("Debug information: %s\n", error.what());
    }
    return true;
}

// The file named like the data file with ".zqdebug" in place of its
// extension: a name the runtime composed, so read as it stands, else from
// the bundle. Its size and header are checked before the rest is read, so a
// large file that is no debug information costs one small read.
void DebugInfo_Load(const char* path) {
    DebugInfo_Free();
    const auto check = [path](const uint8_t* head, size_t got, int64_t size) {
        const std::string fault = HeaderFault(head, got, size);
        if (!fault.empty()) rel_csol->Output("Debug information %s ignored: %s\n", path, fault.c_str());
        return fault.empty();
    };
    int length = 0;
    char* image = LoadSave::ReadOwnFileIf(path, &length, 8, check);
    if (image == nullptr) return;
    LoadDebugInfo(reinterpret_cast<uint8_t*>(image), static_cast<unsigned>(length));
}

void DebugInfo_Free() {
    ZQ_Free(g_pDebugFile);
    g_pDebugFile = nullptr;
    g_DebugFileSize = 0;
    g_DebugImage = ImageReader();
    g_DebugInfo = ImageReader();
    g_DebugInfoCount = 0;
    g_DebugInstNames = ImageReader();
    g_DebugInstNameCount = 0;
    g_DebugScript = ImageReader();
    g_DebugScriptCount = 0;
}

// The loader checked every record; the words are word-aligned in the image.
const uint32_t* DebugInfo_Words(int codeIndex, int* count) {
    try {
        const uint32_t record = Record(g_DebugInfo, g_DebugInfoCount, codeIndex);
        if (record == 0) return nullptr;
        const uint32_t n = g_DebugImage.Peek<uint32_t>(record);
        const uint8_t* words = g_DebugImage.Span(record + 4, static_cast<size_t>(n) * 4);
        if (count != nullptr) *count = static_cast<int>(n);
        return reinterpret_cast<const uint32_t*>(words);
    } catch (const GameDataError&) {
        return nullptr;
    }
}

const char* DebugInfo_InstanceName(int index) {
    return TextOf(g_DebugInstNames, g_DebugInstNameCount, index);
}

const char* DebugInfo_ScriptText(int codeIndex) {
    return TextOf(g_DebugScript, g_DebugScriptCount, codeIndex);
}

void DebugInfo_InstallCodeDebugHooks() {
    CodeDebugHooks hooks{};
    hooks.lineWords = DebugInfo_Words;
    hooks.scriptText = DebugInfo_ScriptText;
    g_codeDebugHooks = hooks;
}
