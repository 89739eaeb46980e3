// The buffer built-ins: scripts name a buffer by its slot in the buffer table
// (core/values/buffer_table.h) and every built-in looks it up first. An index
// that names no buffer is reported without stopping the script and leaves
// the result the table gives; only the unknown buffer type and the misuse of
// asynchronous groups are fatal. A built-in's id is its index in the function
// table, so kBufferOrder stands in registration order: change it only by
// appending.
//
// [SECTION] arguments and results
// [SECTION] handlers: table, typed access, files
// [SECTION] handlers: range operations, text, surfaces
// [SECTION] handlers: vertex buffers
// [SECTION] registration order
#include "library/buffer_builtins.h"

#include <iterator>

#include "core/base/error.h"
#include "core/base/script_allocation.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "core/values/zq_rvalue.h"
#include "library/buffer_async.h"
#include "library/library_builtins.h"
#include "render/surface.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] arguments and results

constexpr const char* kIllegalIndex = "Illegal Buffer Index";

inline int32_t I(const RValue* args, int i) {
    return ZQGetInt32(args, i);
}

// The buffer named by argument `i`, or null after reporting `message`.
IBuffer* BufferArg(const RValue* args, int i, const char* message = kIllegalIndex) {
    IBuffer* buffer = GetIBuffer(I(args, i));
    if (buffer == nullptr) Error_Show_Action(message, false);
    return buffer;
}

// The kinds an index may come as; any other (an array, say) names no buffer.
bool IsIndexKind(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: return true;
        default: return false;
    }
}

// The buffer argument 0 names when it is of an index kind; no message.
const IBuffer* QuietBufferArg(const RValue* args, int argc) {
    if (argc < 1 || !IsIndexKind(args[0])) return nullptr;
    return GetIBuffer(I(args, 0));
}

eBuffer_Type TypeArg(const RValue* args, int i) {
    return static_cast<eBuffer_Type>(I(args, i));
}

// A grow buffer of size 0 filled by `fill` and put in the lowest free slot;
// its index, or -1 (the slot freed again) when `fill` fails.
template <typename Fill>
int NewFilledBuffer(Fill fill) {
    const int index = CreateBuffer(0, eBuffer_Format_Grow, 1);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer != nullptr && fill(buffer)) return index;
    FreeIBuffer(index);
    Error_Show_Action("Cannot load buffer file", false);
    return -1;
}

// ---------------------------------------------------------------------------
// [SECTION] handlers: table, typed access, files

BUILTIN(F_BUFFER_Create) {
    ZQSetResultReal(result, -1);
    const int size = I(args, 0);
    const int type = I(args, 1);
    const int alignment = I(args, 2);
    if (size < 1) {
        Error_Show_Action("buffer_create: Illegal size", false);
        return;
    }
    if (alignment < 1 || alignment > 1024) {
        Error_Show_Action("buffer_create: Illegal alignment size", false);
        return;
    }
    if (!ScriptAllocation_Fits(size, 1)) {
        ScriptAllocation_Refuse("buffer_create", "a buffer size", size, 1);
        return;
    }
    ZQSetResultReal(result, CreateBuffer(size, static_cast<eBuffer_Format>(type), alignment));
}

// An unused index says nothing; a buffer with outside users stays.
BUILTIN(F_BUFFER_Delete) {
    const int index = I(args, 0);
    const IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return;
    if (!DeleteBufferIfUnused(index)) Error_Show_Action("Cannot delete buffer, it's in use", false);
}

BUILTIN(F_BUFFER_Write) {
    ZQSetResultReal(result, -1);
    if (IBuffer* buffer = BufferArg(args, 0))
        ZQSetResultReal(result, buffer->Write(TypeArg(args, 1), &args[2]));
}

// A read past the end leaves the real -3, which becomes a message and 0. A
// fast buffer's refusals leave 0 and say nothing.
BUILTIN(F_BUFFER_Read) {
    ZQSetResultReal(result, 0);
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    if (buffer->Read(TypeArg(args, 1), &result) != 0 && result.Kind() == VALUE_REAL && result.val == -3.0) {
        Error_Show_Action("Attempting to read from outside the buffer, returning 0", false);
        ZQSetResultReal(result, 0);
    }
}

BUILTIN(F_BUFFER_Poke) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Poke(I(args, 1), TypeArg(args, 2), &args[3]);
}

BUILTIN(F_BUFFER_Peek) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Peek(I(args, 1), TypeArg(args, 2), &result);
}

BUILTIN(F_BUFFER_Seek) {
    ZQSetResultReal(result, -1);
    if (IBuffer* buffer = BufferArg(args, 0))
        ZQSetResultReal(result, buffer->Seek(static_cast<eBuffer_Seek>(I(args, 1)), I(args, 2)));
}

// A save that did not reach the disk answers -1 (the file service has said
// why in one line), never the 0 of one that did; buffer_save_ext answers
// nothing after a write that succeeded.
BUILTIN(F_BUFFER_Save) {
    ZQSetResultReal(result, 0);
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr && !buffer->Save(ZQGetString(args, 1), 0, -1)) ZQSetResultReal(result, -1);
}

BUILTIN(F_BUFFER_Save_Ext) {
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer != nullptr && !buffer->Save(ZQGetString(args, 1), I(args, 2), I(args, 3)))
        ZQSetResultReal(result, -1);
}

BUILTIN(F_BUFFER_Load) {
    const char* name = ZQGetString(args, 0);
    ZQSetResultReal(result, NewFilledBuffer([name](IBuffer* b) { return b->Load(name, 0, -1, 0); }));
}

BUILTIN(F_BUFFER_Load_Ext) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Load(ZQGetString(args, 1), 0, -1, I(args, 2));
}

BUILTIN(F_BUFFER_Load_Partial) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Load(ZQGetString(args, 1), I(args, 2), I(args, 3), I(args, 4));
}

// ---------------------------------------------------------------------------
// [SECTION] handlers: range operations, text, surfaces

BUILTIN(F_BUFFER_Copy) {
    ZQSetResultReal(result, 0);
    IBuffer* source = BufferArg(args, 0, "Illegal Source Buffer Index");
    if (source == nullptr) return;
    IBuffer* dest = BufferArg(args, 3, "Illegal Destination Buffer Index");
    if (dest == nullptr) return;
    if (source == dest) {
        Error_Show_Action("Source and Destination buffers can't be the same", false);
        return;
    }
    source->Copy(I(args, 1), I(args, 2), dest, I(args, 4));
}

BUILTIN(F_BUFFER_Exists) {
    result.val = QuietBufferArg(args, argc) != nullptr ? 1.0 : 0.0;
    result.flags = 0;
    result.kind = VALUE_BOOL;
}

BUILTIN(F_BUFFER_Get_Type) {
    const IBuffer* buffer = QuietBufferArg(args, argc);
    ZQSetResultReal(result, buffer != nullptr ? buffer->Type() : -1);
}

BUILTIN(F_BUFFER_Get_Alignment) {
    const IBuffer* buffer = QuietBufferArg(args, argc);
    ZQSetResultReal(result, buffer != nullptr ? buffer->Alignment() : -1);
}

BUILTIN(F_BUFFER_Fill) {
    if (IBuffer* buffer = BufferArg(args, 0))
        buffer->Fill(I(args, 1), I(args, 4), TypeArg(args, 2), &args[3], -1, true);
}

BUILTIN(F_BUFFER_Get_Size) {
    ZQSetResultReal(result, -1);
    if (IBuffer* buffer = BufferArg(args, 0)) ZQSetResultReal(result, buffer->Size());
}

BUILTIN(F_BUFFER_Tell) {
    ZQSetResultReal(result, -1);
    if (IBuffer* buffer = BufferArg(args, 0)) ZQSetResultReal(result, buffer->Tell());
}

// A size beyond the allocation bound of built-ins leaves the buffer as it is.
BUILTIN(F_BUFFER_Resize) {
    IBuffer* buffer = BufferArg(args, 0);
    if (buffer == nullptr) return;
    const int size = I(args, 1);
    if (!ScriptAllocation_Fits(size, 1))
        return ScriptAllocation_Refuse("buffer_resize", "a buffer size", size, 1);
    buffer->Resize(size);
}

BUILTIN(F_BUFFER_MD5) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->MD5(&result, I(args, 1), I(args, 2));
}

BUILTIN(F_BUFFER_SHA1) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->SHA1(&result, I(args, 1), I(args, 2));
}

BUILTIN(F_BUFFER_Base64_Encode) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Base64encode(&result, I(args, 1), I(args, 2));
}

BUILTIN(F_BUFFER_Base64_Decode) {
    const char* text = ZQGetString(args, 0);
    ZQSetResultReal(result, NewFilledBuffer([text](IBuffer* b) { return b->Base64decode(text, 0, -1); }));
}

BUILTIN(F_BUFFER_Base64_Decode_Ext) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Base64decode(ZQGetString(args, 1), I(args, 2), -1);
}

BUILTIN(F_BUFFER_Sizeof) {
    ZQSetResultReal(result, IBuffer::SizeOf(TypeArg(args, 0)));
}

// The whole address, as a pointer value (null for an index that names no buffer).
BUILTIN(F_BUFFER_Get_Address) {
    const IBuffer* buffer = BufferArg(args, 0, "buffer_get_address: Illegal Buffer Index");
    result.ptr = buffer != nullptr ? buffer->Data() : nullptr;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

BUILTIN(F_BUFFER_Get_Surface) {
    IBuffer* buffer = BufferArg(args, 0, "Error in buffer_get_surface(): Illegal Buffer Index");
    if (buffer == nullptr) return;
    const int surface = I(args, 1);
    if (!GR_Surface_Exists(surface)) {
        Error_Show_Action("Error in buffer_get_surface(): surface does not exist", false);
        return;
    }
    buffer->GetSurface(surface, I(args, 2), I(args, 3), I(args, 4));
}

// The mode argument is taken and not used.
BUILTIN(F_BUFFER_Set_Surface) {
    IBuffer* buffer = BufferArg(args, 0, "Error in buffer_set_surface(): Illegal Buffer Index");
    if (buffer == nullptr) return;
    const int surface = I(args, 1);
    if (!GR_Surface_Exists(surface)) {
        Error_Show_Action("Error in buffer_set_surface(): surface does not exist", false);
        return;
    }
    buffer->SetSurface(surface, I(args, 3), I(args, 4));
}

// ---------------------------------------------------------------------------
// [SECTION] handlers: vertex buffers
//
// A vertex buffer's vertices are read only while it still holds its bytes
// (not frozen), and only the whole vertices its written bytes hold.

// What the three rows read of a vertex buffer: its bytes, stride and whole
// vertices; `problem` names the first check that failed (0 none).
struct VertexSource {
    const Buffer_Vertex* vb = nullptr;
    const VertexFormat* format = nullptr;
    uint32_t vertices = 0;
    int problem = 0; // 1 none such, 2 frozen, 3 empty, 4 no format record
};

VertexSource FindVertexSource(int index) {
    VertexSource s;
    s.vb = GetBufferVertex(index);
    if (s.vb == nullptr) return s.problem = 1, s;
    if (s.vb->frozen) return s.problem = 2, s;
    s.vertices = BufferVertex_WholeVertices(s.vb);
    if (s.vb->vertexCount <= 0 || s.vb->contentFormat == -1 || s.vertices == 0) return s.problem = 3, s;
    s.format = GetVertexFormat(s.vb->contentFormat);
    if (s.format == nullptr) s.problem = 4;
    return s;
}

bool AlignmentOk(int alignment) {
    return alignment >= 1 && alignment <= 1024;
}

// A new buffer of `count` vertices from `first` on; its index, or -1 after
// the report.
int BufferFromVertices(const VertexSource& s, uint32_t first, uint32_t count, int type, int alignment,
                       const char* failed) {
    const uint32_t stride = static_cast<uint32_t>(s.format->size);
    const int bytes = static_cast<int>(count * stride); // within the record's bytes: below 2^31
    const int index = CreateBuffer(bytes, static_cast<eBuffer_Format>(type), alignment);
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) {
        Error_Show_Action(failed, false);
        return -1;
    }
    IBuffer::CopyMemoryToBuffer(buffer, s.vb->data, static_cast<int>(s.vertices * stride),
                                static_cast<int>(first * stride), bytes, 0, false, false, false);
    return index;
}

BUILTIN(F_BUFFER_Create_From_Vertex_Buffer) {
    ZQSetResultReal(result, -1);
    const VertexSource s = FindVertexSource(I(args, 0));
    const int type = I(args, 1);
    const int alignment = I(args, 2);
    const char* message = nullptr;
    switch (s.problem) {
        case 1: message = "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."; break;
        case 2:
            message = "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.";
            break;
        case 3:
        case 4:
            message = "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer.";
            break;
        default:
            if (!AlignmentOk(alignment)) message = "buffer_create_from_vertex_buffer: Illegal alignment size";
            break;
    }
    if (message != nullptr) return Error_Show_Action(message, false);
    ZQSetResultReal(result,
                    BufferFromVertices(s, 0, s.vertices, type, alignment,
                                       "buffer_create_from_vertex_buffer: Error occurred created buffer"));
}

BUILTIN(F_BUFFER_Create_From_Vertex_Buffer_Ext) {
    ZQSetResultReal(result, -1);
    const VertexSource s = FindVertexSource(I(args, 0));
    const int type = I(args, 1);
    const int alignment = I(args, 2);
    const int first = I(args, 3);
    const int count = I(args, 4);
    const char* message = nullptr;
    if (s.problem == 1)
        message = "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.";
    else if (s.problem == 2)
        message = "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.";
    else if (s.problem == 3)
        message = "buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer.";
    else if (!AlignmentOk(alignment))
        message = "buffer_create_from_vertex_buffer_ext: Illegal alignment size";
    else if (count < 1)
        message = "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.";
    else if (first < 0 || static_cast<uint32_t>(first) >= s.vertices)
        message = "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range.";
    else if (s.problem == 4)
        message = "buffer_create_from_vertex_buffer_ext: vertex format is invalid.";
    if (message != nullptr) return Error_Show_Action(message, false);
    const uint32_t left = s.vertices - static_cast<uint32_t>(first);
    const uint32_t n = static_cast<uint32_t>(count) < left ? static_cast<uint32_t>(count) : left;
    ZQSetResultReal(
        result, BufferFromVertices(s, static_cast<uint32_t>(first), n, type, alignment,
                                   "buffer_create_from_vertex_buffer_ext: Error occurred created buffer"));
}

BUILTIN(F_BUFFER_Copy_From_Vertex_Buffer) {
    const VertexSource s = FindVertexSource(I(args, 0));
    const int first = I(args, 1);
    const int count = I(args, 2);
    const char* message = nullptr;
    if (s.problem == 1)
        message = "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index";
    else if (s.problem == 2)
        message = "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.";
    else if (s.problem == 3)
        message = "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer.";
    else if (count <= 0)
        message = "buffer_copy_from_vertex_buffer: Specified number of verts invalid.";
    else if (first < 0 || static_cast<uint32_t>(first) >= s.vertices)
        message = "buffer_copy_from_vertex_buffer: Specified start vertex out of range.";
    else if (s.problem == 4)
        message = "buffer_copy_from_vertex_buffer: vertex format is invalid.";
    if (message != nullptr) return Error_Show_Action(message, false);
    IBuffer* buffer = BufferArg(args, 3, "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
    if (buffer == nullptr) return;
    const uint32_t left = s.vertices - static_cast<uint32_t>(first);
    const uint32_t n = static_cast<uint32_t>(count) < left ? static_cast<uint32_t>(count) : left;
    const uint32_t stride = static_cast<uint32_t>(s.format->size);
    IBuffer::CopyMemoryToBuffer(buffer, s.vb->data, static_cast<int>(s.vertices * stride),
                                static_cast<int>(first * stride), static_cast<int>(n * stride), I(args, 4),
                                buffer->Type() == eBuffer_Format_Grow || buffer->Size() == 0,
                                buffer->Type() == eBuffer_Format_Wrap, false);
}

// ---------------------------------------------------------------------------
// [SECTION] registration order

const BuiltinRow kBufferOrder[] = {
    {"buffer_create", 3, F_BUFFER_Create},
    {"buffer_delete", 1, F_BUFFER_Delete},
    {"buffer_write", 3, F_BUFFER_Write},
    {"buffer_read", 2, F_BUFFER_Read},
    {"buffer_poke", 4, F_BUFFER_Poke},
    {"buffer_peek", 3, F_BUFFER_Peek},
    {"buffer_seek", 3, F_BUFFER_Seek},
    {"buffer_save", 2, F_BUFFER_Save},
    {"buffer_save_ext", 4, F_BUFFER_Save_Ext},
    {"buffer_load", 1, F_BUFFER_Load},
    {"buffer_load_ext", 3, F_BUFFER_Load_Ext},
    {"buffer_load_partial", 5, F_BUFFER_Load_Partial},
    {"buffer_save_async", 4, F_BUFFER_Save_Async},
    {"buffer_load_async", 4, F_BUFFER_Load_Async},
    {"buffer_async_group_begin", 1, F_BUFFER_Async_Group_Begin},
    {"buffer_async_group_end", 0, F_BUFFER_Async_Group_End},
    {"buffer_async_group_option", 2, F_BUFFER_Async_Group_Option},
    {"buffer_copy", 5, F_BUFFER_Copy},
    {"buffer_exists", 1, F_BUFFER_Exists},
    {"buffer_get_type", 1, F_BUFFER_Get_Type},
    {"buffer_get_alignment", 1, F_BUFFER_Get_Alignment},
    {"buffer_fill", 5, F_BUFFER_Fill},
    {"buffer_get_size", 1, F_BUFFER_Get_Size},
    {"buffer_tell", 1, F_BUFFER_Tell},
    {"buffer_resize", 2, F_BUFFER_Resize},
    {"buffer_md5", 3, F_BUFFER_MD5},
    {"buffer_sha1", 3, F_BUFFER_SHA1},
    {"buffer_base64_encode", 3, F_BUFFER_Base64_Encode},
    {"buffer_base64_decode", 1, F_BUFFER_Base64_Decode},
    {"buffer_base64_decode_ext", 3, F_BUFFER_Base64_Decode_Ext},
    {"buffer_sizeof", 1, F_BUFFER_Sizeof},
    {"buffer_get_address", 1, F_BUFFER_Get_Address},
    {"buffer_get_surface", 5, F_BUFFER_Get_Surface},
    {"buffer_set_surface", 5, F_BUFFER_Set_Surface},
    {"buffer_create_from_vertex_buffer", 3, F_BUFFER_Create_From_Vertex_Buffer},
    {"buffer_create_from_vertex_buffer_ext", 5, F_BUFFER_Create_From_Vertex_Buffer_Ext},
    {"buffer_copy_from_vertex_buffer", 5, F_BUFFER_Copy_From_Vertex_Buffer},
};
static_assert(std::size(kBufferOrder) == 37, "InitBufferFunctions registers 37 built-ins");

} // namespace

std::span<const BuiltinRow> BufferFunctions_Order() {
    return kBufferOrder;
}

void InitBufferFunctions() {
    Function_AddRows(kBufferOrder);
}

int ZQVTL_BUFFER_Write(int buffer, int type, const ZQRValue& value) {
    IBuffer* target = GetIBuffer(buffer);
    if (target == nullptr) {
        Error_Show_Action(kIllegalIndex, false);
        return -1;
    }
    ZQRValue copy = value; // Write takes a mutable value; the caller's stays as it was
    return target->Write(static_cast<eBuffer_Type>(type), &copy);
}
