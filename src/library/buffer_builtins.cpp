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
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "core/values/zq_rvalue.h"
#include "library/buffer_async.h"
#include "library/library_builtins.h"
#include "render/surface.h"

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

BUILTIN(F_BUFFER_Save) {
    ZQSetResultReal(result, 0);
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Save(ZQGetString(args, 1), 0, -1);
}

BUILTIN(F_BUFFER_Save_Ext) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Save(ZQGetString(args, 1), I(args, 2), I(args, 3));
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

BUILTIN(F_BUFFER_Resize) {
    if (IBuffer* buffer = BufferArg(args, 0)) buffer->Resize(I(args, 1));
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
// Scripts have no vertex buffers yet (the renderer keeps none by index), so
// every index names none and these answer as for a missing one.

BUILTIN(F_BUFFER_Create_From_Vertex_Buffer) {
    ZQSetResultReal(result, -1);
    Error_Show_Action("buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.", false);
}

BUILTIN(F_BUFFER_Create_From_Vertex_Buffer_Ext) {
    ZQSetResultReal(result, -1);
    Error_Show_Action("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.", false);
}

BUILTIN(F_BUFFER_Copy_From_Vertex_Buffer) {
    Error_Show_Action("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index", false);
}

// ---------------------------------------------------------------------------
// [SECTION] registration order

const BufferBuiltinRow kBufferOrder[] = {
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

std::span<const BufferBuiltinRow> BufferFunctions_Order() {
    return kBufferOrder;
}

void InitBufferFunctions() {
    for (const BufferBuiltinRow& row : kBufferOrder) Function_Add(row.name, row.routine, row.argc, false);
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
