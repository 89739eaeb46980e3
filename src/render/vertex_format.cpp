// The vertex format table and the vertex_format_* built-ins. The table is a
// Hash of 128 buckets with a one-entry cache of the last lookup; a delete
// clears the cache when it held the deleted format, so it never points at
// freed memory.
#include "render/vertex_format.h"

#include <cstdio>
#include <utility>

#include "core/base/error.h"
#include "core/base/hash.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"

// The format that VertexFormat_Set last chose; DeleteVertexFormat, ClearVertexFormats and
// FINALIZE_VertexFormats null it so it never outlives its format.
VertexFormat* g_ActiveVertexFormat = nullptr;
// The format being built between vertex_format_begin and vertex_format_end; null when none is
// being built.
VertexFormat* g_NewFormat = nullptr;
// The element bit the next added element receives, doubled after each add; 0 when no format is
// being built or after 32 elements, since 0x80000000 shifted left once becomes 0.
uint32_t g_FormatBit = 0;
// Counter ORed with kVertexFormatIdBit to form each new id; neither clearing function resets it,
// so ids keep rising after a clear.
int32_t g_currVertexFormatID = 0;

namespace {

// A function-local static, so the 128-bucket table is built on first use.
Hash<VertexFormat>& Table() {
    static Hash<VertexFormat> table(128);
    return table;
}

// One-entry cache; a stored null counts as empty, so a lookup that missed is looked up again on
// the next call.
VertexFormat* g_lastVF = nullptr;
int32_t g_lastVFId = -1;

void ForgetCache() {
    g_lastVF = nullptr;
    g_lastVFId = -1;
}

// size is the element's bytes, words its count of 4-byte words (what EndianSwapBuffer swaps), and
// the rest the GL attribute description.
struct TypeRow {
    int size;
    int words;
    GLenum glType;
    int components;
    bool normalised;
};

// Rows 1-6; row 0 stands for every invalid type.
const TypeRow kTypes[7] = {
    {0, 0, GL_FLOAT, 4, false},         {4, 1, GL_FLOAT, 1, false},  {8, 2, GL_FLOAT, 2, false},
    {12, 3, GL_FLOAT, 3, false},        {16, 4, GL_FLOAT, 4, false}, {4, 1, GL_UNSIGNED_BYTE, 4, true},
    {4, 1, GL_UNSIGNED_BYTE, 4, false},
};

// Any type outside 1..6 maps to row 0, so GetTypeSize and GetNumElementsInType return 0 for it.
const TypeRow& Row(int type) {
    return type >= 1 && type <= 6 ? kTypes[type] : kTypes[0];
}

// Reverses the byte order of one 4-byte word in place.
void Swap4(unsigned char* p) {
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
}

} // namespace

int VertexFormat::GetTypeSize(int type) {
    return Row(type).size;
}

int VertexFormat::GetNumElementsInType(int type) {
    return Row(type).words;
}

// Every valid type is built of 4-byte words.
int VertexFormat::GetElementSizeInType(int type) {
    return Row(type).size != 0 ? 4 : 0;
}

// Each element's offset is the format size before it, so elements are packed in order: Float2
// position then colour gives offsets 0 and 8 and size 12. usage & 31 keeps the shift in range, so
// usages 32 apart share a bit.
void VertexFormat::Add(int type, int usage, uint32_t elementBit) {
    elements.push_back({size, type, usage, elementBit});
    ++numElements;
    elementBits |= elementBit;
    size += GetTypeSize(type);
    usageBits |= 1u << (usage & 31);
}

// Swaps every 4-byte word of each element in up to `count` vertices from `offset` and returns how
// many vertices it swapped. Without wrap, a negative bufferSize means no bound; otherwise the
// count is cut to the vertices that fit, e.g. bufferSize 100, offset 10, stride 12 gives 7.
int VertexFormat::EndianSwapBuffer(unsigned char* buffer, int count, int offset, int bufferSize,
                                   bool wrap) const {
    if (buffer == nullptr || count <= 0 || size <= 0 || offset < 0) return 0;
    if (wrap && bufferSize < 0) return 0;
    const int64_t stride = size;
    // In ring mode each byte index is taken modulo bufferSize, so a word that crosses the end
    // continues at the start.
    auto swapAt = [&](int64_t position, bool ring) {
        for (int e = 0; e < numElements; ++e) {
            const int words = GetNumElementsInType(elements[e].type);
            for (int w = 0; w < words; ++w) {
                const int64_t at = position + elements[e].offset + 4 * w;
                if (!ring) {
                    Swap4(buffer + at);
                    continue;
                }
                unsigned char* b[4];
                for (int k = 0; k < 4; ++k) b[k] = buffer + (at + k) % bufferSize;
                std::swap(*b[0], *b[3]);
                std::swap(*b[1], *b[2]);
            }
        }
    };
    if (!wrap) {
        if (bufferSize >= 0) {
            if (offset > bufferSize) return 0;
            const int64_t fit = (bufferSize - offset) / stride;
            if (count > fit) count = static_cast<int>(fit);
        }
        for (int v = 0; v < count; ++v) swapAt(offset + v * stride, false);
        return count;
    }
    // Wrap mode caps count at the whole vertices the buffer holds and starts from offset %
    // bufferSize. With bufferSize 48, stride 12, offset 40 and count 2, the run ends at 64 > 48,
    // so ring indexing is used.
    if (bufferSize == 0) return 0;
    const int64_t fit = bufferSize / stride;
    if (count > fit) count = static_cast<int>(fit);
    const int64_t start = offset % bufferSize;
    const bool passesEnd = start + count * stride > bufferSize;
    for (int v = 0; v < count; ++v) swapAt(start + v * stride, passesEnd);
    return count;
}

// A hit needs a non-null cached format with the same id; otherwise the table is searched and the
// result (null included) is cached.
VertexFormat* GetVertexFormat(int id) {
    if (g_lastVF != nullptr && g_lastVFId == id) return g_lastVF;
    VertexFormat* found = Table().Find(static_cast<uint32_t>(id));
    g_lastVF = found;
    g_lastVFId = id;
    return found;
}

bool VertexFormatExists(int id) {
    return GetVertexFormat(id) != nullptr;
}

// usageIndex counts earlier elements with the same usage, so two texcoord elements get indices 0
// and 1.
void CreateNativeVertexFormat(VertexFormat* f) {
    if (f == nullptr) return;
    f->glElements.assign(static_cast<size_t>(f->numElements), {});
    for (int i = 0; i < f->numElements; ++i) {
        const TypeRow& row = Row(f->elements[i].type);
        int usageIndex = 0;
        for (int j = 0; j < i; ++j)
            if (f->elements[j].usage == f->elements[i].usage) ++usageIndex;
        f->glElements[i] = {row.glType, row.components, row.normalised, usageIndex};
    }
}

// Clears only the GL description; the format itself is deleted by the table's Delete.
void FreeVertexFormat(VertexFormat* f) {
    if (f == nullptr) return;
    f->glElements.clear();
}

void AddVertexFormat(VertexFormat* f) {
    f->id = kVertexFormatIdBit | g_currVertexFormatID++;
    Table().Insert(static_cast<uint32_t>(f->id), f);
    // A miss cached for this id must not hide the new format.
    if (g_lastVFId == f->id) ForgetCache();
}

void DeleteVertexFormat(VertexFormat* f) {
    if (f == nullptr) return;
    // The cache is dropped before the table deletes the format, so g_lastVF never points at freed
    // memory.
    if (g_lastVF == f || g_lastVFId == f->id) ForgetCache();
    if (g_ActiveVertexFormat == f) g_ActiveVertexFormat = nullptr;
    FreeVertexFormat(f);
    Table().Delete(static_cast<uint32_t>(f->id), eDelete_Delete);
}

void VertexFormat_Set(VertexFormat* f) {
    g_ActiveVertexFormat = f;
}

// Also discards a format still being built and resets its bit, so a later vertex_format_begin can
// start.
void ClearVertexFormats() {
    ForgetCache();
    g_ActiveVertexFormat = nullptr;
    Table().Clear(eDelete_Delete);
    delete g_NewFormat;
    g_NewFormat = nullptr;
    g_FormatBit = 0;
}

// The batch is flushed first, before the formats are deleted.
void FINALIZE_VertexFormats() {
    Graphics::Flush();
    ForgetCache();
    g_ActiveVertexFormat = nullptr;
    Table().Clear(eDelete_Delete);
}

// ---------------------------------------------------------------------------
// The built-ins.

namespace {

// One of the fixed add built-ins: its script name (for the messages) and the
// element it adds.
void AddFixed(const char* name, int type, int usage) {
    // snprintf truncates a message that does not fit the 128 bytes.
    char message[128];
    if (g_NewFormat == nullptr) {
        std::snprintf(message, sizeof message, "%s(): haven't started a new format.", name);
        Error_Show_Action(message, false);
        return;
    }
    if (g_FormatBit == 0) {
        std::snprintf(message, sizeof message, "%s(): Too many elements", name);
        Error_Show_Action(message, false);
        return;
    }
    g_NewFormat->Add(type, usage, g_FormatBit);
    g_FormatBit <<= 1;
}

BUILTIN(F_VertexFormatBegin) {
    // Set first so that every failing path returns -1.
    ZQSetResultReal(result, -1);
    if (argc != 0) {
        Error_Show_Action("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    if (g_NewFormat != nullptr) {
        Error_Show_Action("vertex_format_begin(): Can't start a new format, still creating another one.",
                          false);
        return;
    }
    // The first element gets bit 1.
    g_NewFormat = new VertexFormat();
    g_FormatBit = 1;
}

BUILTIN(F_VertexFormatAddPosition) {
    AddFixed("vertex_format_add_position", eVT_Float2, eVU_Position);
}
BUILTIN(F_VertexFormatAddPosition3D) {
    AddFixed("vertex_format_add_position_3d", eVT_Float3, eVU_Position);
}
BUILTIN(F_VertexFormatAddColour) {
    AddFixed("vertex_format_add_colour", eVT_Colour, eVU_Colour);
}
BUILTIN(F_VertexFormatAddNormal) {
    AddFixed("vertex_format_add_normal", eVT_Float3, eVU_Normal);
}
BUILTIN(F_VertexFormatAddTextcoord) {
    AddFixed("vertex_format_add_textcoord", eVT_Float2, eVU_TexCoord);
}

// With no format being built, or after 32 elements, this reports the same
// conditions as its siblings (under its own name) instead of writing through
// a missing format.
BUILTIN(F_VertexFormatAddCustom) {
    // A missing argument reads as 0, which fails the range checks below.
    const int type = argc > 0 ? ZQGetInt32(args, 0) : 0;
    const int usage = argc > 1 ? ZQGetInt32(args, 1) : 0;
    if (type < 1 || type > 6) {
        Error_Show_Action("vertex_format_add_custom(): illegal types", false);
        return;
    }
    if (usage < 1 || usage > eVU_LastCustom) {
        Error_Show_Action("vertex_format_add_custom(): illegal usage", false);
        return;
    }
    AddFixed("vertex_format_add_custom", type, usage);
}

BUILTIN(F_VertexFormatEnd) {
    if (g_NewFormat == nullptr) {
        Error_Show_Action("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    // g_NewFormat is cleared before the format enters the table, so a failure afterwards cannot
    // leave it half-registered as still being built.
    VertexFormat* f = g_NewFormat;
    g_NewFormat = nullptr;
    g_FormatBit = 0;
    AddVertexFormat(f);
    CreateNativeVertexFormat(f);
    // The script receives the id assigned by AddVertexFormat, which has the kVertexFormatIdBit
    // set.
    ZQSetResultReal(result, f->id);
}

BUILTIN(F_VertexFormatDelete) {
    // The flush happens even when no argument is given; an unknown id finds null, which
    // DeleteVertexFormat ignores.
    Graphics::Flush();
    if (argc < 1) return;
    DeleteVertexFormat(GetVertexFormat(ZQGetInt32(args, 0)));
}

// Each row gives the script name, the argument count and the handler; the color and texcoord
// spellings use the same handlers as colour and textcoord.
const BuiltinRow kVertexFormatBuiltins[] = {
    {"vertex_format_begin", 0, F_VertexFormatBegin},
    {"vertex_format_add_position", 0, F_VertexFormatAddPosition},
    {"vertex_format_add_position_3d", 0, F_VertexFormatAddPosition3D},
    {"vertex_format_add_colour", 0, F_VertexFormatAddColour},
    {"vertex_format_add_color", 0, F_VertexFormatAddColour},
    {"vertex_format_add_normal", 0, F_VertexFormatAddNormal},
    {"vertex_format_add_textcoord", 0, F_VertexFormatAddTextcoord},
    {"vertex_format_add_texcoord", 0, F_VertexFormatAddTextcoord},
    {"vertex_format_add_custom", 2, F_VertexFormatAddCustom},
    {"vertex_format_end", 0, F_VertexFormatEnd},
    {"vertex_format_delete", 1, F_VertexFormatDelete},
};

} // namespace

void InitVertexFormats() {
    // Registers every row of kVertexFormatBuiltins with the function table.
    Function_AddRows(kVertexFormatBuiltins);
}
