// The model geometry recorder.
//
// What must stay true: a list's count never exceeds its capacity, and a
// failed growth leaves the list as it was; every triangle strip is recorded
// with the winding of its first triangle; the GPU buffers always hold the
// triangles as they are (a recolouring drops them, the next draw uploads
// again); a draw puts the world matrix and texture repeat back as it found
// them.
#include "render/graphics_recorder.h"

#include <algorithm>
#include <climits>

#include "core/base/matrix.h"
#include "core/base/memory_manager.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_settings.h"
#include "render/vertex_batch.h"
#include "render/vertex_buffer.h"
#include "render/view.h"

namespace {

// No list grows past this many vertices: its byte size stays well inside
// what one block (and one GL buffer size) can state.
constexpr int64_t kMaxRecordedVertices = INT32_MAX / static_cast<int64_t>(sizeof(SVertexNormal_Float));

void FreeList(RecordedVertices& list) {
    ZQ_Free(list.verts);
    list = {};
}

} // namespace

GraphicsRecorder::GraphicsRecorder(uint32_t colour, int64_t textureHandle, Texture* texture)
    : m_colour(colour), m_textureHandle(textureHandle), m_texture(texture) {}

GraphicsRecorder::~GraphicsRecorder() {
    DeleteHWBuffers();
    FreeList(m_triangles);
    FreeList(m_lines);
    FreeList(m_points);
}

bool GraphicsRecorder::ReAllocVerts(RecordedVertices& list, int n) {
    if (n == 0) return true;
    if (n == -1) {
        if (list.capacity == list.count) return true;
        if (list.count == 0) {
            FreeList(list);
            return true;
        }
        auto* trimmed = ZQ_AllocArray<SVertexNormal_Float>(static_cast<size_t>(list.count));
        if (trimmed == nullptr) return false;
        std::copy(list.verts, list.verts + list.count, trimmed);
        ZQ_Free(list.verts);
        list.verts = trimmed;
        list.capacity = list.count;
        return true;
    }
    if (n < 0) return false;
    const int64_t needed = static_cast<int64_t>(list.count) + n;
    if (needed > kMaxRecordedVertices) return false;
    if (needed > list.capacity) {
        int64_t capacity = list.capacity == 0 ? n : list.capacity;
        while (capacity < needed) capacity *= 2;
        capacity = std::min(capacity, kMaxRecordedVertices);
        auto* grown = ZQ_AllocArray<SVertexNormal_Float>(static_cast<size_t>(capacity));
        if (grown == nullptr) return false;
        if (list.count > 0) std::copy(list.verts, list.verts + list.count, grown);
        ZQ_Free(list.verts);
        list.verts = grown;
        list.capacity = static_cast<int32_t>(capacity);
    }
    list.count = static_cast<int32_t>(needed);
    return true;
}

void GraphicsRecorder::Append(RecordedVertices& list, const SVertexNormal_Float* vertices, int n) {
    const int at = list.count;
    if (n <= 0 || !ReAllocVerts(list, n)) return;
    std::copy(vertices, vertices + n, list.verts + at);
}

void GraphicsRecorder::AppendOne(RecordedVertices& list, const SVertexNormal_Float& vertex) {
    const int at = list.count;
    if (ReAllocVerts(list, 1)) list.verts[at] = vertex;
}

void GraphicsRecorder::AddPrims(int type, int n, const SVertexNormal_Float* v) {
    if (n <= 0 || v == nullptr) return;
    switch (type) {
        case ePrim_LineList: Append(m_lines, v, n); break;
        case ePrim_LineStrip:
            if (n < 2) return;
            // One growth for the whole strip: a failure leaves no half pair.
            if (!ReAllocVerts(m_lines, 2 * n - 2)) return;
            for (int i = 0, at = m_lines.count - (2 * n - 2); i + 1 < n; ++i) {
                m_lines.verts[at++] = v[i];
                m_lines.verts[at++] = v[i + 1];
            }
            break;
        case ePrim_TriangleList: Append(m_triangles, v, n); break;
        case ePrim_TriangleStrip:
        case ePrim_TriangleFan: {
            if (n < 3) return;
            if (!ReAllocVerts(m_triangles, 3 * (n - 2))) return;
            SVertexNormal_Float* out = m_triangles.verts + m_triangles.count - 3 * (n - 2);
            for (int t = 0; t + 2 < n; ++t) {
                if (type == ePrim_TriangleFan) {
                    *out++ = v[0], *out++ = v[t + 1], *out++ = v[t + 2];
                } else if ((t & 1) == 0) {
                    *out++ = v[t], *out++ = v[t + 1], *out++ = v[t + 2];
                } else {
                    *out++ = v[t + 2], *out++ = v[t + 1], *out++ = v[t];
                }
            }
            break;
        }
        default: Append(m_points, v, n); break;
    }
}

void GraphicsRecorder::ChangeColour(uint32_t colour) {
    if ((m_colour & 1u) != 0) return;
    const uint32_t from = m_colour, to = colour & ~1u;
    for (RecordedVertices* list : {&m_triangles, &m_lines, &m_points})
        for (int i = 0; i < list->count; ++i)
            if (list->verts[i].colour == from) list->verts[i].colour = to;
    DeleteHWBuffers();
    m_colour = to;
}

void GraphicsRecorder::DeleteHWBuffers() {
    // Without a device the GL names went with the context: forget them.
    if (!g_GraphicsInitialised)
        for (Chunk& c : m_chunks) c.buffer->buffer = 0;
    m_chunks.clear();
    m_uploaded = false;
}

std::vector<int> GraphicsRecorder::ChunkCounts() const {
    std::vector<int> counts;
    for (const Chunk& c : m_chunks) counts.push_back(c.count);
    return counts;
}

void GraphicsRecorder::CreateVertexBuffer() {
    m_chunks.clear();
    m_uploaded = true;
    for (int first = 0; first < m_triangles.count; first += kRecorderChunkVertices) {
        const int count = std::min(kRecorderChunkVertices, m_triangles.count - first);
        auto buffer = std::make_unique<VertexBuffer>();
        if (!buffer->Init(eVF_PosNormalColourTex, count, 0)) {
            // No GPU buffers here: the triangles go through the batch.
            m_chunks.clear();
            return;
        }
        buffer->UpdateFromBuffer(m_triangles.verts + first,
                                 count * static_cast<int>(sizeof(SVertexNormal_Float)));
        m_chunks.push_back({std::move(buffer), count});
    }
}

// `list` through the batch in pieces the batch can hold; a line list's
// unpaired last vertex is not drawn.
void GraphicsRecorder::DrawThroughBatch(int kind, const RecordedVertices& list, bool pairs) const {
    const int most = Graphics::GetMaxDynamicVertexCount();
    const int unit = kind == ePrim_TriangleList ? 3 : (pairs ? 2 : 1);
    for (int first = 0; first < list.count;) {
        int count = std::min(list.count - first, most);
        count -= count % unit;
        if (count <= 0) break;
        void* at = Graphics::AllocVerts(kind, m_texture, eVF_PosNormalColourTex, count);
        if (at == nullptr) break;
        std::copy(list.verts + first, list.verts + first + count, static_cast<SVertexNormal_Float*>(at));
        first += count;
    }
}

void GraphicsRecorder::Draw(float x, float y, float z) {
    zqMatrix world, moved, translation = zqMatrix::Identity();
    Graphics::GetMatrix(eMatrix_World, world.m);
    translation.m[12] = x, translation.m[13] = y, translation.m[14] = z;
    zqMatrix::Multiply(&moved, &translation, &world);
    Graphics::SetMatrix(eMatrix_World, moved.m);
    DirtyRoomExtents();
    const bool repeat = GR_D3D_Get_Texture_Repeat();
    GR_D3D_Set_Texture_Repeat(true);
    Graphics::Flush();

    if (m_triangles.count > 0) {
        if (!m_uploaded) {
            ReAllocVerts(m_triangles, -1);
            CreateVertexBuffer();
        }
        if (m_chunks.empty()) {
            DrawThroughBatch(ePrim_TriangleList, m_triangles, false);
        } else {
            for (Chunk& c : m_chunks)
                Graphics::DrawArrayFromVB(ePrim_TriangleList, c.count, 0, eVF_PosNormalColourTex, m_texture,
                                          c.buffer.get());
        }
    }
    DrawThroughBatch(ePrim_LineList, m_lines, true);
    DrawThroughBatch(ePrim_PointList, m_points, false);

    Graphics::Flush();
    GR_D3D_Set_Texture_Repeat(repeat);
    Graphics::SetMatrix(eMatrix_World, world.m);
    DirtyRoomExtents();
}
