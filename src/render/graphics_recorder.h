// The geometry of one legacy 3D model as drawn with one texture. While a
// model is replayed, the primitive builder hands every finished primitive to
// the current recorder instead of the batch; strips and fans are expanded
// into one triangle list, line strips into one line list, and points kept in
// a point list. Drawing uploads the triangles once into GPU buffers and draws
// them with the model's position added to the world matrix; lines and points
// go through the batch. A change of draw colour recolours only the vertices
// that took the draw colour (colour bit 0 clear).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/primitive_3d.h"

struct Texture;
struct VertexBuffer;

// Triangle vertices per GPU buffer: a multiple of 3, so no triangle is split.
inline constexpr int kRecorderChunkVertices = 999999;

// A growable vertex array: capacity starts at the first request and doubles.
struct RecordedVertices {
    SVertexNormal_Float* verts = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

class GraphicsRecorder {
public:
    // The colour marker of a recorder none of whose vertices took the draw
    // colour: it is never recoloured.
    static constexpr uint32_t kOwnColoursOnly = 1;

    GraphicsRecorder(uint32_t colour, int64_t textureHandle, Texture* texture);
    ~GraphicsRecorder();
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

    // Room for n more vertices (count grows by n), or with n = -1 the array
    // trimmed to its count; n = 0 does nothing. False, with the array as it
    // was, when the block cannot be had.
    static bool ReAllocVerts(RecordedVertices& list, int n);
    // Appends a finished primitive of `type` (ePrimType; any other type is a
    // point list).
    void AddPrims(int type, int n, const SVertexNormal_Float* vertices);
    void ChangeColour(uint32_t colour);
    void DeleteHWBuffers();
    void Draw(float x, float y, float z);

    uint32_t Colour() const { return m_colour; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    int64_t TextureHandle() const { return m_textureHandle; }
    Texture* GetTexture() const { return m_texture; }
    const RecordedVertices& Triangles() const { return m_triangles; }
    const RecordedVertices& Lines() const { return m_lines; }
    const RecordedVertices& Points() const { return m_points; }
    // The GPU buffers the triangles were uploaded to (empty until the first
    // draw, and again after a recolouring).
    bool HasHWBuffers() const { return m_uploaded; }
    std::vector<int> ChunkCounts() const;

private:
    struct Chunk {
        std::unique_ptr<VertexBuffer> buffer;
        int count;
    };
    void Append(RecordedVertices& list, const SVertexNormal_Float* vertices, int n);
    void AppendOne(RecordedVertices& list, const SVertexNormal_Float& vertex);
    void CreateVertexBuffer();
    void DrawThroughBatch(int kind, const RecordedVertices& list, bool pairs) const;

    uint32_t m_colour;
    int64_t m_textureHandle;
    Texture* m_texture;
    RecordedVertices m_triangles, m_lines, m_points;
    std::vector<Chunk> m_chunks;
    bool m_uploaded = false;
};
