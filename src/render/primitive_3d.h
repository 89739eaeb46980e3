// The legacy 3D primitive builder and the solid shapes built on it. A script
// (or a model being replayed) describes one primitive vertex by vertex; the
// vertices collect in one fixed buffer of 36-byte vertices with normals and
// reach the vertex batch (or the model recorder, while one records) when the
// primitive ends or the buffer is full. A full buffer is drawn so that the
// primitive carries on seamlessly: a line strip keeps its last vertex, a
// triangle strip its last two, a fan its centre and its last.
//
// Colour bit 0 says where a vertex's colour came from: clear when it took
// the draw colour, set when it was given one. A recorded model relies on it
// to recolour only the vertices that took the draw colour.
#pragma once

#include <cstdint>

struct ZQTPageEntry;
struct Texture;
class GraphicsRecorder;

// The renderer's 36-byte vertex (vertex format 36): position, normal,
// colour 0xAABBGGRR, texture coordinates.
struct SVertexNormal_Float {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SVertexNormal_Float) == 36, "the 36-byte vertex format");

// Primitive kinds (ePrimType).
enum ePrimType : int32_t {
    ePrim_PointList = 1,
    ePrim_LineList = 2,
    ePrim_LineStrip = 3,
    ePrim_TriangleList = 4,
    ePrim_TriangleStrip = 5,
    ePrim_TriangleFan = 6,
};

// The buffer holds at most 1000 vertices (one more entry is spare); the
// triangle list stops at 999 so that no triangle is split by a flush.
inline constexpr int kPrim3DBufferSize = 1001;
extern SVertexNormal_Float g_prim_v[kPrim3DBufferSize];
extern int32_t prim_numb;
extern int32_t prim_kind;
// The texture-table index drawn with (-1 none), and the page entry whose
// region the texture coordinates address (a copy taken at Begin; null when
// the texture is an index or none) with its page's size in texels.
extern int32_t prim_tex;
extern const ZQTPageEntry* g_pPrimTPE;
extern float g_PrimTexturewidth, g_PrimTextureheight;
extern int32_t g_CurrMaxPBVerts;

// The recorder that takes every finished primitive instead of the batch
// while a model is being recorded; null otherwise.
extern GraphicsRecorder* g_pRecorder;

// What a script's texture handle names: a texture id (entry null), a page
// entry on its loaded page, or nothing (index -1, texture null) for -1 and
// for any number that names neither.
struct Texture3D {
    int32_t index = -1;
    const ZQTPageEntry* entry = nullptr;
    Texture* texture = nullptr;
};
Texture3D Primitive3D_ResolveTexture(int64_t handle);

// `texture` is a script's texture handle: -1, a texture id, or a page-entry
// handle. It is only ever resolved through the tables: a number that names
// neither draws untextured.
void GR_3D_Primitive_Begin(int kind, int64_t texture);
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_Vertex_Color(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_3D_Vertex_Texture_Color(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_Vertex_N(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_Vertex_N_Color(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                          float alpha);
void GR_3D_Vertex_N_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_Vertex_N_Texture_Color(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                  uint32_t colour, float alpha);
// Draws the buffered vertices (kinds 1-6 only); the buffer stays as it is,
// so a second End draws them again.
void GR_3D_Primitive_End();
// Draws a full buffer and restarts it with what the continuation needs.
bool HandleOverflow();

// The solid shapes between two opposite corners, texture repeat on while
// they draw. Steps are clamped to 3..128; a wall or floor of zero length
// draws nothing.
void GR_3D_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                      float hrepeat, float vrepeat);
void GR_3D_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                         float hrepeat, float vrepeat, bool closed, int steps);
void GR_3D_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat, bool closed, int steps);
void GR_3D_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                          float hrepeat, float vrepeat, int steps);
void GR_3D_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                     float hrepeat, float vrepeat);
void GR_3D_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                      float hrepeat, float vrepeat);

// No primitive, no texture, no recorder.
void Primitive3D_Reset();
