// Script vertex buffers: the handle table, the record's life (begin, write,
// end, freeze, submit), the two ways of writing elements, and the direct
// entries of compiled scripts. The built-in handlers that read script
// arguments and report are in vertex_buffer_builtins.cpp.
//
// What must stay true:
// - No writer stores outside [data, data + capacity). The debug writers grow
//   the bytes at the start of a vertex so that the whole vertex fits and then
//   place each element inside it; the release writers and direct entries
//   append element by element and grow before every element that would not
//   fit. A record not being written (or frozen, or an empty slot) takes nothing.
// - writeOffset <= capacity, and a submit or freeze never reads past
//   writeOffset: the vertices drawn are min(vertexCount, writeOffset / stride),
//   since release writing can count vertices whose bytes were never written.
// - Sizes are computed in 64 bits and capped before any allocation, so
//   stride x count and the growth never wrap.
//
// [SECTION] handle table
// [SECTION] growth and element placement
// [SECTION] begin and end
// [SECTION] freeze and submit
// [SECTION] direct entries
#include "render/vertex_buffers.h"

#include <algorithm>
#include <cstring>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/script_allocation.h"
#include "render/gl_layer.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "render/vertex_buffer_writers.h"
#include "render/vertex_format.h"

Buffer_Vertex** g_VertexBuffers = nullptr;
int32_t g_VertexBufferCount = 0;

namespace {

// The largest byte array a record may have: the allocation bound of
// built-ins (core/base/script_allocation.h), well inside the memory
// manager's headed blocks and the 32-bit sizes of GL uploads.
constexpr uint64_t kMaxVertexBytes = kScriptAllocationBytes;

// ---------------------------------------------------------------------------
// [SECTION] handle table

void DropGpu(Buffer_Vertex* vb) {
    delete vb->gpu;
    vb->gpu = nullptr;
}

void DestroyRecord(Buffer_Vertex* vb) {
    DropGpu(vb);
    ZQ_Free(vb->data);
    ZQ_Free(vb->frozenBytes);
    delete vb;
}

} // namespace

Buffer_Vertex* GetBufferVertex(int index) {
    if (index < 0 || index >= g_VertexBufferCount || g_VertexBuffers == nullptr) return nullptr;
    return g_VertexBuffers[index];
}

uint32_t BufferVertex_WholeVertices(const Buffer_Vertex* vb) {
    return vb == nullptr || vb->frozen ? 0 : VertexWriting::Drawable(vb, vb->writeOffset, vb->contentFormat);
}

int AllocBufferVertex(uint32_t size) {
    int slot = 0;
    while (slot < g_VertexBufferCount && g_VertexBuffers[slot] != nullptr) ++slot;
    if (slot == g_VertexBufferCount) {
        const int32_t grown = g_VertexBufferCount == 0 ? 32 : g_VertexBufferCount * 2;
        auto** table = ZQ_ReAllocArray<Buffer_Vertex*>(g_VertexBuffers, static_cast<size_t>(grown));
        if (table == nullptr) return -1;
        g_VertexBuffers = table; // the new slots are zero: free
        g_VertexBufferCount = grown;
    }
    uint8_t* data = nullptr;
    if (size > 0) {
        if (size > kMaxVertexBytes) return -1;
        data = static_cast<uint8_t*>(ZQ_Alloc(size));
        if (data == nullptr) return -1;
    }
    auto* vb = new Buffer_Vertex();
    vb->data = data;
    vb->capacity = size;
    g_VertexBuffers[slot] = vb;
    return slot;
}

bool FreeBufferVertex(int index) {
    Buffer_Vertex* vb = GetBufferVertex(index);
    if (vb == nullptr) return false;
    DestroyRecord(vb);
    g_VertexBuffers[index] = nullptr;
    return true;
}

void InvalidateFrozenVBs() {
    for (int i = 0; i < g_VertexBufferCount; ++i)
        if (g_VertexBuffers[i] != nullptr) DropGpu(g_VertexBuffers[i]);
}

void VertexBuffers_Reset() {
    for (int i = 0; i < g_VertexBufferCount; ++i) {
        Buffer_Vertex* vb = g_VertexBuffers[i];
        if (vb == nullptr) continue;
        // Without a device its GL name went with the context: forget it.
        if (vb->gpu != nullptr && !g_GraphicsInitialised) vb->gpu->buffer = 0;
        DestroyRecord(vb);
    }
    ZQ_Free(g_VertexBuffers);
    g_VertexBuffers = nullptr;
    g_VertexBufferCount = 0;
    Setup_VertexBufferFunctions(true);
}

// ---------------------------------------------------------------------------
// [SECTION] growth and element placement

namespace VertexWriting {

bool Grow(Buffer_Vertex* vb, uint64_t atLeast) {
    if (atLeast <= vb->capacity) return true;
    if (atLeast > kMaxVertexBytes) return false;
    uint64_t size = static_cast<uint64_t>(vb->capacity) + vb->capacity / 2;
    if (size < atLeast) size = atLeast;
    if (size > kMaxVertexBytes) size = kMaxVertexBytes;
    void* grown = vb->data == nullptr ? ZQ_Alloc(size) : ZQ_ReAlloc(vb->data, size);
    if (grown == nullptr) return false;
    vb->data = static_cast<uint8_t*>(grown);
    vb->capacity = static_cast<uint32_t>(size);
    return true;
}

// The size to grow to for `need` bytes: half again and a stride, but near
// the cap no more than the cap where `need` itself fits, so that a record
// fills up to the cap.
static uint64_t Step(uint64_t need, const Buffer_Vertex* vb, uint32_t stride) {
    const uint64_t step =
        std::max<uint64_t>(need, static_cast<uint64_t>(vb->capacity) + vb->capacity / 2 + stride);
    return std::min(step, std::max(need, kMaxVertexBytes));
}

bool GrowForVertex(Buffer_Vertex* vb, uint32_t stride) {
    const uint64_t end = static_cast<uint64_t>(vb->writeOffset) + stride;
    if (vb->capacity >= end) return true;
    return Grow(vb, Step(end, vb, stride));
}

uint8_t* FindNext(Buffer_Vertex* vb, int usage, int type, const char** error) {
    const VertexFormat* f = GetVertexFormat(vb->buildingFormat);
    if (f == nullptr) {
        *error = "VERTEX BUILDER: vertex format invalid\n\n";
        return nullptr;
    }
    bool matched = false;
    for (const VertexElement& e : f->elements) {
        if (e.type != type || (usage != 0 && e.usage != usage)) continue;
        matched = true;
        if ((vb->writtenMask & e.bit) != 0) continue;
        // The vertex was made to fit when it began (GrowForVertex); a record
        // whose bytes could not grow takes nothing.
        if (static_cast<uint64_t>(vb->writeOffset) + static_cast<uint32_t>(f->size) > vb->capacity) {
            *error = nullptr;
            return nullptr;
        }
        uint8_t* at = vb->data + vb->writeOffset + e.offset;
        vb->writtenMask |= e.bit;
        if (vb->writtenMask == f->elementBits) {
            vb->writtenMask = 0;
            vb->writeOffset += static_cast<uint32_t>(f->size);
            ++vb->vertexCount;
        }
        return at;
    }
    *error = matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                     : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n";
    return nullptr;
}

void Append(Buffer_Vertex* vb, const void* bytes, uint32_t size) {
    if (vb == nullptr || vb->frozen || vb->buildingFormat == -1) return;
    const uint32_t stride = vb->buildingStride;
    const uint64_t need = static_cast<uint64_t>(vb->writeOffset) + (stride > size ? stride : size);
    if (vb->capacity < need && !Grow(vb, Step(need, vb, stride))) return;
    std::memcpy(vb->data + vb->writeOffset, bytes, size);
    vb->writeOffset += size;
    if (++vb->elementCounter == vb->elementCount) {
        vb->elementCounter = 0;
        ++vb->vertexCount;
    }
}

uint32_t ColourWord(uint32_t colour, float alpha) {
    const double a = static_cast<double>(alpha) * 255.0;
    const uint32_t byte = !(a > 0.0) ? 0u : a >= 255.0 ? 255u : static_cast<uint32_t>(RealToInt32(a));
    return byte << 24 | (colour & 0xFFFFFFu);
}

uint32_t ArgbWord(uint32_t v) {
    return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v << 16) & 0xFF0000u);
}

} // namespace VertexWriting

// ---------------------------------------------------------------------------
// [SECTION] begin and end

namespace VertexWriting {

void Begin(int buffer, int format) {
    Buffer_Vertex* vb = GetBufferVertex(buffer);
    if (vb == nullptr || vb->frozen) return ZQError("Illegal vertex buffer specified");
    const VertexFormat* f = GetVertexFormat(format);
    if (f == nullptr) return ZQError("Illegal vertex format specified");
    vb->writtenMask = 0;
    vb->buildingFormat = f->id;
    vb->writeOffset = 0;
    vb->vertexCount = 0;
    vb->elementCounter = 0;
    vb->elementCount = static_cast<uint32_t>(f->numElements);
    vb->buildingStride = static_cast<uint32_t>(f->size);
}

void End(int buffer) {
    Buffer_Vertex* vb = GetBufferVertex(buffer);
    if (vb == nullptr || vb->frozen) return ZQError("Illegal vertex buffer specified.");
    if (vb->writtenMask != 0) return ZQError("Must finish writing vertex before end.");
    vb->contentFormat = vb->buildingFormat;
    vb->buildingFormat = -1;
    vb->writtenMask = 0;
}

} // namespace VertexWriting

// ---------------------------------------------------------------------------
// [SECTION] freeze and submit

namespace VertexWriting {

uint32_t Drawable(const Buffer_Vertex* vb, uint32_t bytes, int format) {
    const VertexFormat* f = GetVertexFormat(format);
    if (f == nullptr || f->size <= 0 || vb->vertexCount <= 0) return 0;
    const uint32_t fit = bytes / static_cast<uint32_t>(f->size);
    return static_cast<uint32_t>(vb->vertexCount) < fit ? static_cast<uint32_t>(vb->vertexCount) : fit;
}

// Uploads the content into a new GPU buffer. The first freeze hands the
// bytes to frozenBytes (data becomes null); a freeze after a device reset
// uploads those kept bytes again. Without buffer objects the record stays
// as it was.
bool Freeze(Buffer_Vertex* vb) {
    const uint8_t* bytes = vb->frozen ? vb->frozenBytes : vb->data;
    const uint32_t size = vb->frozen ? vb->frozenSize : vb->writeOffset;
    auto* gpu = new VertexBuffer();
    if (!gpu->Init(vb->contentFormat, static_cast<int>(Drawable(vb, size, vb->contentFormat)), 0)) {
        delete gpu;
        vb->gpu = nullptr;
        return false;
    }
    gpu->UpdateFromBuffer(bytes, static_cast<int>(size));
    vb->gpu = gpu;
    if (!vb->frozen) {
        vb->frozen = true;
        vb->frozenBytes = vb->data;
        vb->frozenSize = size;
        vb->data = nullptr;
    }
    return true;
}

void Submit(Buffer_Vertex* vb, int type, Texture* texture) {
    if (vb->frozen) {
        // A frozen record has no bytes for the batch; it draws from its GPU copy.
        if (type < 1 || type > 6 || !Graphics::IsSupportedNativePrimtype(type)) return;
        if (vb->gpu != nullptr && !vb->gpu->IsValid()) DropGpu(vb);
        if (vb->gpu == nullptr && !Freeze(vb)) return;
        Graphics::DrawArrayFromVB(type, vb->gpu->vertexCount, 0, vb->contentFormat, texture, vb->gpu);
        return;
    }
    const VertexFormat* f = GetVertexFormat(vb->contentFormat);
    if (f == nullptr) return Error_Show_Action("vertex_submit: vertex format invalid", true);
    const uint32_t n = Drawable(vb, vb->writeOffset, vb->contentFormat);
    if (n == 0) return;
    const uint32_t stride = static_cast<uint32_t>(f->size);
    const uint32_t maxCount = static_cast<uint32_t>(Graphics::GetMaxDynamicVertexCount());
    const uint32_t maxBytes = static_cast<uint32_t>(Graphics::GetMaxDynamicVertexSpace());
    if (n < maxCount && static_cast<uint64_t>(n) * stride < maxBytes) {
        void* at = Graphics::AllocVerts(type, texture, vb->contentFormat, static_cast<int>(n));
        if (at != nullptr) std::memcpy(at, vb->data, static_cast<size_t>(n) * stride);
        return;
    }
    // Too many for one batch: only list types can be cut into pieces without
    // changing what is drawn. A strip or fan this long draws nothing, and no
    // error is reported.
    uint32_t perPrimitive = 0;
    switch (type) {
        case 1: perPrimitive = 1; break;
        case 2: perPrimitive = 2; break;
        case 4: perPrimitive = 3; break;
        default: return;
    }
    uint32_t piece = maxBytes / stride < maxCount ? maxBytes / stride : maxCount;
    piece -= piece % perPrimitive;
    if (piece == 0) return;
    const uint8_t* from = vb->data;
    for (uint32_t left = n; left > 0;) {
        const uint32_t count = left < piece ? left : piece;
        void* at = Graphics::AllocVerts(type, texture, vb->contentFormat, static_cast<int>(count));
        if (at == nullptr) return;
        std::memcpy(at, from, static_cast<size_t>(count) * stride);
        from += static_cast<size_t>(count) * stride;
        left -= count;
    }
}

} // namespace VertexWriting

// ---------------------------------------------------------------------------
// [SECTION] direct entries

namespace {

using VertexWriting::Append;

template <typename T>
void AppendValue(int buffer, const T& value) {
    Append(GetBufferVertex(buffer), &value, sizeof value);
}

struct F2 {
    float v[2];
};
struct F3 {
    float v[3];
};
struct F4 {
    float v[4];
};

} // namespace

void ZQVTL_vertex_begin(int buffer, int format) {
    VertexWriting::Begin(buffer, format);
}
void ZQVTL_vertex_end(int buffer) {
    VertexWriting::End(buffer);
}
void ZQVTL_vertex_position(int buffer, float x, float y) {
    AppendValue(buffer, F2{{x, y}});
}
void ZQVTL_vertex_position_3d(int buffer, float x, float y, float z) {
    AppendValue(buffer, F3{{x, y, z}});
}
void ZQVTL_vertex_colour(int buffer, int colour, float alpha) {
    AppendValue(buffer, VertexWriting::ColourWord(static_cast<uint32_t>(colour), alpha));
}
void ZQVTL_vertex_argb(int buffer, uint32_t colour) {
    AppendValue(buffer, VertexWriting::ArgbWord(colour));
}
void ZQVTL_vertex_texcoord(int buffer, float u, float v) {
    AppendValue(buffer, F2{{u, v}});
}
void ZQVTL_vertex_normal(int buffer, float nx, float ny, float nz) {
    AppendValue(buffer, F3{{nx, ny, nz}});
}
void ZQVTL_vertex_float1(int buffer, float a) {
    AppendValue(buffer, a);
}
void ZQVTL_vertex_float2(int buffer, float a, float b) {
    AppendValue(buffer, F2{{a, b}});
}
void ZQVTL_vertex_float3(int buffer, float a, float b, float c) {
    AppendValue(buffer, F3{{a, b, c}});
}
void ZQVTL_vertex_float4(int buffer, float a, float b, float c, float d) {
    AppendValue(buffer, F4{{a, b, c, d}});
}
void ZQVTL_vertex_ubyte4(int buffer, int a, int b, int c, int d) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
                              static_cast<uint8_t>(d)};
    Append(GetBufferVertex(buffer), bytes, sizeof bytes);
}
