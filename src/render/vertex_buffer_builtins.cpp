// The vertex_* built-ins: reading script arguments, the reports, and the two
// handler sets of the writers. Debug writers check the argument count, the
// buffer and that the element exists in the format and is not yet written
// in this vertex, so elements may come in any order; release writers trust
// the script and append in the format's order. Setup_VertexBufferFunctions
// swaps the sets over the registered names.
//
// [SECTION] writers
// [SECTION] constructors, begin, end, queries
// [SECTION] submit and freeze
// [SECTION] registration
#include <cstring>

#include "core/base/error.h"
#include "core/base/script_allocation.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "render/page_entry.h"
#include "render/vertex_buffer_writers.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"

namespace {

using namespace VertexWriting;

// Every handler reports through this, so each result is a real number.
void Real(RValue& r, double v) {
    ZQSetResultReal(r, v);
}

// ---------------------------------------------------------------------------
// [SECTION] writers

// One writer: its argument count (the buffer included), the element it
// matches (usage 0: any usage) and the bytes it stores.
struct WriterRow {
    // Arguments the script passes, the buffer index included.
    int argc;
    // The usage FindNext must match; 0 accepts an element of any usage whose type matches.
    int usage;
    int type;
};
// Indices into kWriters, in the same order; the templates below take these as W.
enum Writer { kPosition, kPosition3d, kColour, kArgb, kTexCoord, kNormal, kF1, kF2, kF3, kF4, kUByte4 };
// Float writers store argc - 1 floats: position gives 8 bytes, normal 12, float4 16, which fills
// the 16-byte scratch exactly.
constexpr WriterRow kWriters[] = {
    {3, eVU_Position, eVT_Float2},
    {4, eVU_Position, eVT_Float3},
    {3, eVU_Colour, eVT_Colour},
    {2, eVU_Colour, eVT_Colour},
    {3, eVU_TexCoord, eVT_Float2},
    {4, eVU_Normal, eVT_Float3},
    {2, 0, eVT_Float1},
    {3, 0, eVT_Float2},
    {4, 0, eVT_Float3},
    {5, 0, eVT_Float4},
    {5, 0, eVT_UByte4},
};

// The element's bytes from the call's arguments; their count.
uint32_t Encode(int writer, const RValue* a, uint8_t out[16]) {
    switch (writer) {
        case kColour: {
            // Colour and alpha arrive as two arguments and become one packed 4-byte word.
            const uint32_t word = ColourWord(ZQGetUint32(a, 1), ZQGetFloat(a, 2));
            std::memcpy(out, &word, 4);
            return 4;
        }
        case kArgb: {
            const uint32_t word = ArgbWord(ZQGetUint32(a, 1));
            std::memcpy(out, &word, 4);
            return 4;
        }
        case kUByte4:
            // Each argument keeps only its low byte: 300 stores 44.
            for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(ZQGetUint32(a, 1 + i));
            return 4;
        default: {
            const int floats = kWriters[writer].argc - 1;
            for (int i = 0; i < floats; ++i) {
                const float f = ZQGetFloat(a, 1 + i);
                std::memcpy(out + 4 * i, &f, 4);
            }
            return static_cast<uint32_t>(4 * floats);
        }
    }
}

// The common start of the debug writers: the record to write to, or null
// after the report. A vertex that begins gets room for all of it here.
Buffer_Vertex* Init_Vertex_Write(RValue& result, int argc, const RValue* args, int expected) {
    // Set before any check, so every refusal returns 0.
    Real(result, 0);
    if (argc != expected) {
        Error_Show_Action("VERTEX BUILDER: Illegal argument count", true);
        return nullptr;
    }
    Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    if (vb == nullptr || vb->frozen) {
        Error_Show_Action("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return nullptr;
    }
    // A buildingFormat of -1 means no vertex_begin is in progress.
    if (vb->buildingFormat == -1) {
        Error_Show_Action("VERTEX BUILDER: Must use vertex_begin() before writing to buffer", true);
        return nullptr;
    }
    // An empty written mask marks the first element of a new vertex; the whole vertex is reserved
    // at once, so later elements need no growth. An unknown format skips the reservation.
    if (vb->writtenMask == 0) {
        const VertexFormat* f = GetVertexFormat(vb->buildingFormat);
        if (f != nullptr && !GrowForVertex(vb, static_cast<uint32_t>(f->size))) return nullptr;
    }
    return vb;
}

template <int W>
BUILTIN(F_Vertex_Write_debug) {
    // The row supplies the expected argument count and the element to match.
    const WriterRow& w = kWriters[W];
    Buffer_Vertex* vb = Init_Vertex_Write(result, argc, args, w.argc);
    if (vb == nullptr) return;
    uint8_t bytes[16];
    const uint32_t size = Encode(W, args, bytes);
    const char* error = nullptr;
    // FindNext locates this vertex's unwritten element of the row's usage and type; a null without
    // error text fails silently.
    uint8_t* at = FindNext(vb, w.usage, w.type, &error);
    if (at == nullptr) {
        if (error != nullptr) Error_Show_Action(error, true);
        return;
    }
    std::memcpy(at, bytes, size);
}

// Skips every check and appends in call order, so scripts must write elements in the format's
// order and with the right count.
template <int W>
BUILTIN(F_Vertex_Write_release) {
    uint8_t bytes[16];
    const uint32_t size = Encode(W, args, bytes);
    Append(GetBufferVertex(ZQGetInt32(args, 0)), bytes, size);
}

// ---------------------------------------------------------------------------
// [SECTION] constructors, begin, end, queries

constexpr uint32_t kDefaultBytes = 0x8000;
// Smallest store given by the _ext and from-buffer constructors: a request for 100 bytes gets 256.
constexpr uint32_t kMinimumBytes = 256;

BUILTIN(F_Vertex_Create_Buffer_debug) {
    Real(result, -1);
    // Any argument makes the call fail with result -1.
    if (argc != 0) return Error_Show_Action("vertex_create_buffer: Illegal argument count", true);
    Real(result, AllocBufferVertex(kDefaultBytes));
}

BUILTIN(F_Vertex_Create_Buffer_Ext_debug) {
    // No argument-count check; the size alone is tested against the allocation limit.
    const uint32_t size = ZQGetUint32(args, 0);
    Real(result, -1);
    if (!ScriptAllocation_Fits(size, 1))
        return ScriptAllocation_Refuse("vertex_create_buffer_ext", "a buffer size", size, 1);
    Real(result, AllocBufferVertex(size > kMinimumBytes ? size : kMinimumBytes));
}

BUILTIN(F_Vertex_Delete_Buffer_debug) {
    Real(result, -1);
    if (argc != 1) return Error_Show_Action("vertex_delete_buffer: Illegal argument count", true);
    // The result stays -1 whether or not the buffer was freed.
    if (!FreeBufferVertex(static_cast<int>(ZQGetUint32(args, 0))))
        Error_Show_Action("vertex_delete_buffer: Invalid vertex buffer specified", true);
}

// The debug begin and end pass their arguments on unchecked here.
BUILTIN(F_Vertex_Begin_debug) {
    const int buffer = ZQGetInt32(args, 0);
    const int format = ZQGetInt32(args, 1);
    Begin(buffer, format);
}

BUILTIN(F_Vertex_End_debug) {
    End(ZQGetInt32(args, 0));
}

BUILTIN(F_Vertex_Get_Number_debug) {
    Real(result, 0);
    if (argc != 1) return Error_Show_Action("vertex_get_number: Illegal argument count", true);
    const Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    if (vb == nullptr)
        return Error_Show_Action("vertex_get_number: specified vertex buffer doesn't exists", true);
    // Counts the vertices the record holds.
    Real(result, vb->vertexCount);
}

BUILTIN(F_Vertex_Get_Buffer_Size) {
    const Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    if (vb == nullptr) {
        Real(result, -1);
        // Out-of-range indices answer -1 and raise a script error rather than showing the builder
        // dialog.
        return ZQError("Vertex Buffer index is out of range");
    }
    // Reports the record's capacity, not the bytes written.
    Real(result, vb->capacity);
}

// The content of a new record that a from-buffer constructor filled.
void Finish(Buffer_Vertex* vb, const VertexFormat* f, uint32_t bytes, int32_t count) {
    // Marks the record as holding `count` finished vertices of f.
    vb->writeOffset = bytes;
    vb->vertexCount = count;
    // A content format other than -1 is what vertex_submit requires.
    vb->contentFormat = f->id;
    // -1 leaves no build open, so writers refuse until a new vertex_begin.
    vb->buildingFormat = -1;
    vb->writtenMask = 0;
    vb->elementCounter = 0;
    vb->elementCount = static_cast<uint32_t>(f->numElements);
}

BUILTIN(F_Vertex_Create_Buffer_From_Buffer) {
    Real(result, -1);
    if (argc != 2) return Error_Show_Action("vertex_create_buffer_from_buffer: Illegal argument count", true);
    IBuffer* buffer = GetIBuffer(ZQGetInt32(args, 0));
    if (buffer == nullptr)
        return Error_Show_Action("vertex_create_buffer_from_buffer: specified buffer doesn't exists", true);
    const VertexFormat* f = GetVertexFormat(ZQGetInt32(args, 1));
    if (f == nullptr || f->size <= 0)
        return Error_Show_Action("vertex_create_buffer_from_buffer: specified vertex format doesn't exist",
                                 true);
    // Clamped to the buffer's size, and 0 when it holds no data.
    int used = buffer->UsedSize();
    if (used > buffer->Size()) used = buffer->Size();
    if (used < 0 || buffer->Data() == nullptr) used = 0;
    const uint32_t bytes = static_cast<uint32_t>(used);
    // The record gets at least kMinimumBytes even for an empty source.
    const int slot = AllocBufferVertex(bytes > kMinimumBytes ? bytes : kMinimumBytes);
    Buffer_Vertex* vb = GetBufferVertex(slot);
    if (vb == nullptr)
        return Error_Show_Action("vertex_create_buffer_from_buffer: could not create vertex buffer", true);
    if (bytes > 0) std::memcpy(vb->data, buffer->Data(), bytes);
    // Whole vertices only: 100 bytes in a 36-byte format count 2, and the 28 trailing bytes are
    // copied but uncounted.
    Finish(vb, f, bytes, static_cast<int32_t>(bytes / static_cast<uint32_t>(f->size)));
    Real(result, slot);
}

BUILTIN(F_Vertex_Create_Buffer_From_Buffer_Ext) {
    Real(result, -1);
    if (argc != 4)
        return Error_Show_Action("vertex_create_buffer_from_buffer_ext: Illegal argument count", true);
    IBuffer* buffer = GetIBuffer(ZQGetInt32(args, 0));
    if (buffer == nullptr)
        return Error_Show_Action("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists",
                                 true);
    const VertexFormat* f = GetVertexFormat(ZQGetInt32(args, 1));
    if (f == nullptr || f->size <= 0)
        return Error_Show_Action(
            "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist", true);
    // A byte offset into the source buffer.
    const int offset = ZQGetInt32(args, 2);
    const int32_t count = ZQGetInt32(args, 3);
    // stride x count in 64 bits: a negative or huge count makes no record
    // rather than a small one that claims many vertices.
    const int64_t size = static_cast<int64_t>(f->size) * count;
    if (!ScriptAllocation_Fits(size, 1))
        return ScriptAllocation_Refuse("vertex_create_buffer_from_buffer_ext", "a buffer size", size, 1);
    // A negative count passes -1 and allocates nothing.
    const int slot = count < 0 ? -1 : AllocBufferVertex(static_cast<uint32_t>(size));
    Buffer_Vertex* vb = GetBufferVertex(slot);
    if (vb == nullptr)
        return Error_Show_Action("vertex_create_buffer_from_buffer_ext: could not create vertex buffer",
                                 true);
    // Copies size bytes from the offset, wrapping around the source when it is a wrap-type buffer;
    // a zero count makes an empty record.
    if (size > 0)
        IBuffer::CopyMemoryToMemory(vb->data, static_cast<int>(size), buffer->Data(), buffer->Size(), offset,
                                    static_cast<int>(size), 0, false, buffer->Type() == eBuffer_Format_Wrap);
    // Unlike the non-_ext constructor, the count is taken as given, not derived from bytes.
    Finish(vb, f, static_cast<uint32_t>(size), count);
    Real(result, slot);
}

// ---------------------------------------------------------------------------
// [SECTION] submit and freeze

Texture* TextureArg(const RValue* args, int index) {
    // The argument may be a pointer or an integer handle.
    return GR_Texture_FromHandle(ZQGetPtrOrInt(args, index));
}

BUILTIN(F_Vertex_Submit_debug) {
    Real(result, -1);
    if (argc != 3) return Error_Show_Action("vertex_submit: Illegal argument count", true);
    Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    if (vb == nullptr) return Error_Show_Action("vertex_submit: Illegal vertex buffer specified.", true);
    // -1 means vertex_end has never completed for this record.
    if (vb->contentFormat == -1)
        return Error_Show_Action("vertex_submit: Must finish with vertex_end() before submitting.", true);
    const int type = ZQGetInt32(args, 1);
    // A frozen buffer cannot be drawn as a fan.
    if (type < 1 || type > (vb->frozen ? 5 : 6))
        return Error_Show_Action("vertex_submit: Primitive type error.", true);
    Submit(vb, type, TextureArg(args, 2));
}

// No type or content check; an unknown buffer draws nothing and the result stays -1.
BUILTIN(F_Vertex_Submit_release) {
    Real(result, -1);
    Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    const int type = ZQGetInt32(args, 1);
    Texture* texture = TextureArg(args, 2);
    if (vb != nullptr) Submit(vb, type, texture);
}

// A frozen record can't be frozen twice, and an open build must be ended first.
BUILTIN(F_Vertex_Freeze_debug) {
    Real(result, -1);
    if (argc != 1) return Error_Show_Action("vertex_freeze: Illegal argument count", true);
    Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    if (vb == nullptr || vb->frozen)
        return Error_Show_Action("vertex_freeze: Illegal vertex buffer specified.", true);
    if (vb->buildingFormat != -1)
        return Error_Show_Action("vertex_freeze: must end the vertex builder first", true);
    Freeze(vb);
}

// Trusts the script, except that a slot that is empty, frozen already or
// still being written is left alone.
BUILTIN(F_Vertex_Freeze_release) {
    Real(result, -1);
    Buffer_Vertex* vb = GetBufferVertex(ZQGetInt32(args, 0));
    if (vb != nullptr && !vb->frozen && vb->buildingFormat == -1) Freeze(vb);
}

// ---------------------------------------------------------------------------
// [SECTION] registration

// Named as scripts and searches know them.
constexpr TRoutine F_Vertex_Position_debug = F_Vertex_Write_debug<kPosition>;
// One pair of handlers per writer row; debug and release share names with the script built-ins
// below.
constexpr TRoutine F_Vertex_Position_release = F_Vertex_Write_release<kPosition>;
constexpr TRoutine F_Vertex_Position_3d_debug = F_Vertex_Write_debug<kPosition3d>;
constexpr TRoutine F_Vertex_Position_3d_release = F_Vertex_Write_release<kPosition3d>;
constexpr TRoutine F_Vertex_Colour_debug = F_Vertex_Write_debug<kColour>;
constexpr TRoutine F_Vertex_Colour_release = F_Vertex_Write_release<kColour>;
constexpr TRoutine F_Vertex_ARGB_debug = F_Vertex_Write_debug<kArgb>;
constexpr TRoutine F_Vertex_ARGB_release = F_Vertex_Write_release<kArgb>;
constexpr TRoutine F_Vertex_TexCoord_debug = F_Vertex_Write_debug<kTexCoord>;
constexpr TRoutine F_Vertex_TexCoord_release = F_Vertex_Write_release<kTexCoord>;
constexpr TRoutine F_Vertex_Normal_debug = F_Vertex_Write_debug<kNormal>;
constexpr TRoutine F_Vertex_Normal_release = F_Vertex_Write_release<kNormal>;
constexpr TRoutine F_Vertex_Float1_debug = F_Vertex_Write_debug<kF1>;
constexpr TRoutine F_Vertex_Float1_release = F_Vertex_Write_release<kF1>;
constexpr TRoutine F_Vertex_Float2_debug = F_Vertex_Write_debug<kF2>;
constexpr TRoutine F_Vertex_Float2_release = F_Vertex_Write_release<kF2>;
constexpr TRoutine F_Vertex_Float3_debug = F_Vertex_Write_debug<kF3>;
constexpr TRoutine F_Vertex_Float3_release = F_Vertex_Write_release<kF3>;
constexpr TRoutine F_Vertex_Float4_debug = F_Vertex_Write_debug<kF4>;
constexpr TRoutine F_Vertex_Float4_release = F_Vertex_Write_release<kF4>;
constexpr TRoutine F_Vertex_ubyte4_debug = F_Vertex_Write_debug<kUByte4>;
constexpr TRoutine F_Vertex_ubyte4_release = F_Vertex_Write_release<kUByte4>;

// Registered in this order with the checking handlers (a debug run keeps them).
const BuiltinRow kVertexBuiltins[] = {
    {"vertex_create_buffer", 0, F_Vertex_Create_Buffer_debug},
    {"vertex_create_buffer_ext", 1, F_Vertex_Create_Buffer_Ext_debug},
    {"vertex_delete_buffer", 1, F_Vertex_Delete_Buffer_debug},
    {"vertex_begin", 2, F_Vertex_Begin_debug},
    {"vertex_end", 1, F_Vertex_End_debug},
    {"vertex_position", 3, F_Vertex_Position_debug},
    {"vertex_position_3d", 4, F_Vertex_Position_3d_debug},
    {"vertex_colour", 3, F_Vertex_Colour_debug},
    {"vertex_color", 3, F_Vertex_Colour_debug},
    {"vertex_argb", 2, F_Vertex_ARGB_debug},
    {"vertex_texcoord", 3, F_Vertex_TexCoord_debug},
    {"vertex_normal", 4, F_Vertex_Normal_debug},
    {"vertex_float1", 2, F_Vertex_Float1_debug},
    {"vertex_float2", 3, F_Vertex_Float2_debug},
    {"vertex_float3", 4, F_Vertex_Float3_debug},
    {"vertex_float4", 5, F_Vertex_Float4_debug},
    {"vertex_ubyte4", 5, F_Vertex_ubyte4_debug},
    {"vertex_submit", 3, F_Vertex_Submit_debug},
    {"vertex_freeze", 1, F_Vertex_Freeze_debug},
    {"vertex_get_number", 1, F_Vertex_Get_Number_debug},
    {"vertex_get_buffer_size", 1, F_Vertex_Get_Buffer_Size},
    {"vertex_create_buffer_from_buffer", 2, F_Vertex_Create_Buffer_From_Buffer},
    {"vertex_create_buffer_from_buffer_ext", 4, F_Vertex_Create_Buffer_From_Buffer_Ext},
};
// The faster handlers a release run puts in place of some of those, by name.
const BuiltinRow kVertexReleaseRoutines[] = {
    {"vertex_position", 3, F_Vertex_Position_release},
    {"vertex_position_3d", 4, F_Vertex_Position_3d_release},
    {"vertex_colour", 3, F_Vertex_Colour_release},
    {"vertex_color", 3, F_Vertex_Colour_release},
    {"vertex_argb", 2, F_Vertex_ARGB_release},
    {"vertex_texcoord", 3, F_Vertex_TexCoord_release},
    {"vertex_normal", 4, F_Vertex_Normal_release},
    {"vertex_float1", 2, F_Vertex_Float1_release},
    {"vertex_float2", 3, F_Vertex_Float2_release},
    {"vertex_float3", 4, F_Vertex_Float3_release},
    {"vertex_float4", 5, F_Vertex_Float4_release},
    {"vertex_ubyte4", 5, F_Vertex_ubyte4_release},
    {"vertex_submit", 3, F_Vertex_Submit_release},
    {"vertex_freeze", 1, F_Vertex_Freeze_release},
};

} // namespace

void InitBufferVertexFunctions() {
    // Only the checking handlers are registered; release handlers exist only to replace them.
    Function_AddRows(kVertexBuiltins);
}

// True puts the checking handlers back under every name, false swaps in the release ones; names
// missing from the release table keep their checking handler either way.
void Setup_VertexBufferFunctions(bool debug) {
    const std::span<const BuiltinRow> rows = debug ? std::span<const BuiltinRow>(kVertexBuiltins)
                                                   : std::span<const BuiltinRow>(kVertexReleaseRoutines);
    for (const BuiltinRow& row : rows) Function_Replace(row.name, row.routine);
}
