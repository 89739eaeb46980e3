// Legacy 3D models: a list of recorded drawing calls (primitive begin and
// end, eight kinds of vertices, six solid shapes) built one call at a time,
// or read from the model text form, written back in the same form, and drawn
// by replaying the calls through the primitive builder with a recorder
// attached, once per texture handle; later draws with that handle reuse the
// recording.
//
// The text form (a stored format: keep it exact, in the C locale): the line
// "100", the entry count, then per entry the kind and its ten values. A file
// writes each value as " %10.4f"; a buffer writes "%d %.4f ... %.4f" lines,
// each followed by a zero byte. Reading treats the bytes 0, LF and CR as
// line ends and skips empty lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GraphicsRecorder;

// Entry kinds, as stored.
enum eModelEntry : int32_t {
    eModel_PrimitiveBegin = 0,
    eModel_PrimitiveEnd = 1,
    eModel_Vertex = 2,
    eModel_VertexColor = 3,
    eModel_VertexTexture = 4,
    eModel_VertexTextureColor = 5,
    eModel_VertexN = 6,
    eModel_VertexNColor = 7,
    eModel_VertexNTexture = 8,
    eModel_VertexNTextureColor = 9,
    eModel_Block = 10,
    eModel_Cylinder = 11,
    eModel_Cone = 12,
    eModel_Ellipsoid = 13,
    eModel_Wall = 14,
    eModel_Floor = 15,
    eModel_KindCount = 16,
};

// A value is a float, or for the kinds' colour, closed and step values an
// integer in the same 32 bits.
union ModelValue {
    float f;
    int32_t i;
};

struct SModelEntry {
    int32_t kind = 0;
    ModelValue value[10] = {};
};

// Whether value `index` (0-9) of `kind` holds an integer.
bool ModelEntry_IsInteger(int kind, int index);

class C3D_Model {
public:
    C3D_Model();
    ~C3D_Model();
    C3D_Model(const C3D_Model&) = delete;
    C3D_Model& operator=(const C3D_Model&) = delete;

    // Deletes every entry and every recorder.
    void Clear();
    void AddEntry(const SModelEntry& entry);
    void Draw(float x, float y, float z, int64_t texture);

    // A load replaces the entries only when the whole text was read: a
    // refused text (no "100" first line, a count beyond the lines that
    // follow, a line that is not the kind and ten numbers, an unknown kind)
    // or missing data leaves the model as it was and answers false.
    bool LoadFromText(const char* data, int64_t size);
    // The file from the save area, else from the bundle.
    bool LoadFromFile(const char* path);
    // The buffer's bytes from its start to its used size.
    bool LoadFromBuffer(int buffer);
    // Written atomically at the path as given (callers map it first).
    bool SaveToFile(const char* path) const;
    // At the buffer's position; the position then goes back to the start.
    // False for a missing buffer or one that cannot hold the text.
    bool SaveToBuffer(int buffer) const;
    // The file form of the text.
    std::string FileText() const;

    const std::vector<SModelEntry>& Entries() const { return m_entries; }
    const std::vector<std::unique_ptr<GraphicsRecorder>>& Recorders() const { return m_recorders; }

private:
    void Replay(int64_t texture, GraphicsRecorder* recorder) const;

    std::vector<SModelEntry> m_entries;
    std::vector<std::unique_ptr<GraphicsRecorder>> m_recorders;
};

// The model table: a model id is its slot; a destroyed model's slot is
// taken by the next creation. Every function below ignores an id outside the
// table or of an empty slot (answering false where it answers).
int GR_3DM_Create();
void GR_3DM_Destroy(int id);
void GR_3DM_Clear(int id);
C3D_Model* GR_3DM_Get(int id);
bool GR_3DM_LoadFromFile(int id, const char* path);
bool GR_3DM_LoadFromBuffer(int id, int buffer);
bool GR_3DM_SaveToFile(int id, const char* path);
bool GR_3DM_SaveToBuffer(int id, int buffer);
void GR_3DM_Draw(int id, float x, float y, float z, int64_t texture);
void GR_3DM_Primitive_Begin(int id, int kind);
void GR_3DM_Primitive_End(int id);
void GR_3DM_Vertex(int id, float x, float y, float z);
void GR_3DM_Vertex_Color(int id, float x, float y, float z, int32_t colour, float alpha);
void GR_3DM_Vertex_Texture(int id, float x, float y, float z, float u, float v);
void GR_3DM_Vertex_Texture_Color(int id, float x, float y, float z, float u, float v, int32_t colour,
                                 float alpha);
void GR_3DM_Vertex_N(int id, float x, float y, float z, float nx, float ny, float nz);
void GR_3DM_Vertex_N_Color(int id, float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                           float alpha);
void GR_3DM_Vertex_N_Texture(int id, float x, float y, float z, float nx, float ny, float nz, float u,
                             float v);
void GR_3DM_Vertex_N_Texture_Color(int id, float x, float y, float z, float nx, float ny, float nz, float u,
                                   float v, int32_t colour, float alpha);
void GR_3DM_Block(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                  float vrepeat);
void GR_3DM_Cylinder(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat, bool closed, int steps);
void GR_3DM_Cone(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                 float vrepeat, bool closed, int steps);
void GR_3DM_Ellipsoid(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                      float vrepeat, int steps);
void GR_3DM_Wall(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                 float vrepeat);
void GR_3DM_Floor(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                  float vrepeat);

// Every model destroyed and the table emptied.
void Models3D_Reset();
