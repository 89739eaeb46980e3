// Script vertex buffers: numbered, growable byte arrays that a script fills
// vertex by vertex in one of the user vertex formats and then draws, either
// by copying the bytes into the single dynamic batch or, once frozen, from a
// GPU buffer. The handle is the slot index in g_VertexBuffers.
#pragma once

#include <cstdint>

struct VertexBuffer;

// One script vertex buffer. `data` holds `capacity` bytes (null once frozen);
// the first `writeOffset` of them are content. Whatever a script does, no
// writer stores outside [data, data + capacity).
struct Buffer_Vertex {
    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    // Where the next vertex (debug writers) or element (release writers) goes.
    uint32_t writeOffset = 0;
    // Elements written into the current vertex by the release writers, and
    // the format's element count taken at vertex_begin.
    uint32_t elementCounter = 0;
    uint32_t elementCount = 0;
    // Element bits written into the current vertex by the debug writers.
    uint32_t writtenMask = 0;
    int32_t vertexCount = 0;
    bool frozen = false;
    // The format being written (-1 when not being written) and the format of
    // the finished content (-1 until vertex_end or a from-buffer constructor).
    // Formats are looked up by id at each use, so deleting a format never
    // leaves a record pointing at freed memory.
    int32_t buildingFormat = -1;
    int32_t contentFormat = -1;
    // The building format's vertex size, taken at vertex_begin: the release
    // writers size their growth by it without looking the format up.
    uint32_t buildingStride = 0;
    // The uploaded copy of a frozen buffer (null otherwise or after a device
    // reset), and the bytes it was made from, kept so that the next submit
    // after a reset uploads the same content again.
    VertexBuffer* gpu = nullptr;
    uint8_t* frozenBytes = nullptr;
    uint32_t frozenSize = 0;
};

// The handle table: g_VertexBufferCount slots (not live buffers); null is free.
extern Buffer_Vertex** g_VertexBuffers;
extern int32_t g_VertexBufferCount;

// The record in that slot, or null for an index outside the table or a free slot.
Buffer_Vertex* GetBufferVertex(int index);
// The whole vertices the record's written bytes hold: its vertex count, cut
// to writeOffset / stride of its content format (0 without one).
uint32_t BufferVertex_WholeVertices(const Buffer_Vertex* vb);
// A record with `size` zeroed bytes in the lowest free slot (the table starts
// at 32 slots and doubles); its index, or -1 out of memory.
int AllocBufferVertex(uint32_t size);
// Frees the record, its bytes and GPU copy, and empties the slot; false when
// the index names no record.
bool FreeBufferVertex(int index);
// Drops every GPU copy (the device is going); frozen records stay frozen and
// upload their kept bytes again at their next submit.
void InvalidateFrozenVBs();
// Every record freed and the table emptied, the debug writers in force.
void VertexBuffers_Reset();

// Registers the 23 vertex_* built-ins, the writers with their debug handlers.
void InitBufferVertexFunctions();
// Installs the debug (true) or release (false) handlers of the writers,
// vertex_submit and vertex_freeze over the registered names.
void Setup_VertexBufferFunctions(bool debug);

// Direct entries for compiled scripts. Begin and end behave as the built-ins;
// the writers as the release writers, except that an index that names no
// record, or a record not being written, takes nothing.
void ZQVTL_vertex_begin(int buffer, int format);
void ZQVTL_vertex_end(int buffer);
void ZQVTL_vertex_position(int buffer, float x, float y);
void ZQVTL_vertex_position_3d(int buffer, float x, float y, float z);
void ZQVTL_vertex_colour(int buffer, int colour, float alpha);
void ZQVTL_vertex_argb(int buffer, uint32_t colour);
void ZQVTL_vertex_texcoord(int buffer, float u, float v);
void ZQVTL_vertex_normal(int buffer, float nx, float ny, float nz);
void ZQVTL_vertex_float1(int buffer, float a);
void ZQVTL_vertex_float2(int buffer, float a, float b);
void ZQVTL_vertex_float3(int buffer, float a, float b, float c);
void ZQVTL_vertex_float4(int buffer, float a, float b, float c, float d);
void ZQVTL_vertex_ubyte4(int buffer, int a, int b, int c, int d);
