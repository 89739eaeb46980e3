// What the vertex buffer built-ins share with the table and the direct
// entries (render/vertex_buffers.cpp): growth, element placement, the colour
// encodings, begin and end, freeze and submit. Inside the renderer only.
#pragma once

#include <cstdint>

#include "render/vertex_buffers.h"

struct Texture;

namespace VertexWriting {

// Grows the bytes to at least `atLeast` (by half again when that is more,
// but never past the size cap: the allocation bound of built-ins); false,
// with the record unchanged, when `atLeast` passes the cap or memory runs out.
bool Grow(Buffer_Vertex* vb, uint64_t atLeast);
// At the start of a vertex: room for one more vertex of `stride` bytes.
bool GrowForVertex(Buffer_Vertex* vb, uint32_t stride);
// Where the next element of that usage (0: any) and type goes in the vertex
// being written, marking it written and completing the vertex when it was
// the last; null with the report text in *error (null: nothing to report).
uint8_t* FindNext(Buffer_Vertex* vb, int usage, int type, const char** error);
// Appends an element's bytes as the release writers do; a null record, or
// one frozen or not being written, takes nothing.
void Append(Buffer_Vertex* vb, const void* bytes, uint32_t size);

// 0xAABBGGRR from a 0xBBGGRR colour and an alpha in [0, 1] (clamped).
uint32_t ColourWord(uint32_t colour, float alpha);
// 0xAARRGGBB to 0xAABBGGRR.
uint32_t ArgbWord(uint32_t argb);

// vertex_begin and vertex_end, reporting through ZQError.
void Begin(int buffer, int format);
void End(int buffer);

// The vertices a submit or freeze may read: the count, cut to the whole
// vertices within `bytes`.
uint32_t Drawable(const Buffer_Vertex* vb, uint32_t bytes, int format);
// Uploads the content into a new GPU buffer (see vertex_buffers.cpp); false
// without buffer objects, the record then unchanged.
bool Freeze(Buffer_Vertex* vb);
// Draws the record as `type` with `texture`: a frozen one from its GPU copy,
// others through the batch (list types in pieces when too long for one).
void Submit(Buffer_Vertex* vb, int type, Texture* texture);

} // namespace VertexWriting
