// Legacy 3D models: the entries, drawing through recorders, the text form and
// the model table.
//
// What must stay true: a load reads the whole text into a fresh list before
// it touches the model, so a refused text leaves the model as it was; no
// count from the text sizes anything beyond the lines that follow it; the
// text is written and read in the C locale whatever the process's locale;
// a recorder is only reused while its texture handle still names the texture
// it was recorded with, and recorders go whenever the entries change.
#include "render/model_3d.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "core/base/real_to_int.h"
#include "core/os/load_save.h"
#include "core/values/buffer_table.h"
#include "core/values/stream.h"
#include "model/datafile/options.h"
#include "render/graphics_recorder.h"
#include "render/primitive_3d.h"

namespace {

constexpr int kModelVersion = 100;
// No line the writer makes comes near this (ten fixed-point floats of at
// most 46 characters); a longer one is refused.
constexpr size_t kMaxLineLength = 2048;

// Bit i: value i of the kind is an integer.
constexpr uint16_t kIntegerValues[eModel_KindCount] = {
    0, 0, 0, 1u << 3, 0, 1u << 5, 0, 1u << 6, 0, 1u << 8, 0, 3u << 8, 3u << 8, 1u << 8, 0, 0,
};

// Kinds whose vertices take the draw colour (the rest give their own).
bool TakesDrawColour(int kind) {
    return kind == eModel_Vertex || kind == eModel_VertexTexture || kind == eModel_VertexN ||
           kind == eModel_VertexNTexture || kind >= eModel_Block;
}

double AsReal(const SModelEntry& e, int index) {
    return ModelEntry_IsInteger(e.kind, index) ? static_cast<double>(e.value[index].i)
                                               : static_cast<double>(e.value[index].f);
}

// "%.4f" of the C locale, padded on the left to `width`.
void AppendFixed(std::string& out, double value, int width) {
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
    const size_t length = error == std::errc() ? static_cast<size_t>(end - text) : 0;
    if (static_cast<int>(length) < width) out.append(static_cast<size_t>(width) - length, ' ');
    out.append(text, length);
}

void AppendInt(std::string& out, int value) {
    char text[16];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, error == std::errc() ? end : text);
}

// One entry line without its line end: the file form or the buffer form.
std::string EntryLine(const SModelEntry& e, bool file) {
    std::string line;
    AppendInt(line, e.kind);
    for (int i = 0; i < 10; ++i) {
        line += ' ';
        AppendFixed(line, AsReal(e, i), file ? 10 : 0);
    }
    return line;
}

// ---- Reading

// The lines of the text, each a view into it; empty lines are skipped.
class LineReader {
public:
    LineReader(const char* data, int64_t size) : m_data(data), m_size(size > 0 ? size : 0) {}

    bool Next(std::string_view* line) {
        while (m_at < m_size && IsEnd(m_data[m_at])) ++m_at;
        if (m_at >= m_size) return false;
        const int64_t start = m_at;
        while (m_at < m_size && !IsEnd(m_data[m_at])) ++m_at;
        *line = std::string_view(m_data + start, static_cast<size_t>(m_at - start));
        return true;
    }

private:
    static bool IsEnd(char c) { return c == '\0' || c == '\n' || c == '\r'; }

    const char* m_data;
    int64_t m_size;
    int64_t m_at = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

void SkipBlanks(std::string_view text, size_t* at) {
    while (*at < text.size() && IsBlank(text[*at])) ++*at;
}

// A number as the C library's conversions read it (leading blanks, a sign),
// in the C locale; false when there is none or it is out of range.
template <typename T>
bool ReadNumber(std::string_view text, size_t* at, T* out) {
    SkipBlanks(text, at);
    const bool plus = *at < text.size() && text[*at] == '+';
    const size_t from = *at + (plus ? 1 : 0);
    if (plus && from < text.size() && text[from] == '-') return false;
    const char* first = text.data() + from;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), *out);
    if (error != std::errc()) return false;
    *at = static_cast<size_t>(end - text.data());
    return true;
}

// The count line as atoi reads it: a leading number, else 0.
int64_t CountOf(std::string_view line) {
    size_t at = 0;
    int64_t count = 0;
    if (!ReadNumber(line, &at, &count)) return 0;
    return count;
}

// The kind and exactly ten numbers, with nothing but blanks after them.
bool ParseEntry(std::string_view line, SModelEntry* out) {
    if (line.size() > kMaxLineLength) return false;
    size_t at = 0;
    SModelEntry e;
    if (!ReadNumber(line, &at, &e.kind) || e.kind < 0 || e.kind >= eModel_KindCount) return false;
    for (int i = 0; i < 10; ++i) {
        double value = 0;
        if (!ReadNumber(line, &at, &value)) return false;
        const float f = std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()
                            ? std::copysign(std::numeric_limits<float>::infinity(), value)
                            : static_cast<float>(value);
        if (ModelEntry_IsInteger(e.kind, i))
            e.value[i].i = RealToInt32(static_cast<double>(f));
        else
            e.value[i].f = f;
    }
    SkipBlanks(line, &at);
    if (at != line.size()) return false;
    *out = e;
    return true;
}

std::vector<std::unique_ptr<C3D_Model>> g_TheModels;

} // namespace

bool ModelEntry_IsInteger(int kind, int index) {
    if (kind < 0 || kind >= eModel_KindCount || index < 0 || index >= 10) return false;
    return (kIntegerValues[kind] >> index & 1u) != 0;
}

C3D_Model::C3D_Model() = default;

C3D_Model::~C3D_Model() {
    Clear();
}

void C3D_Model::Clear() {
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_recorders.clear();
}

// Entries appended after a draw must show in the next one: the recordings
// no longer match the entries, so they go and the next draw records anew.
void C3D_Model::AddEntry(const SModelEntry& entry) {
    if (m_entries.size() == m_entries.capacity())
        m_entries.reserve(m_entries.empty() ? 32 : 2 * m_entries.size());
    m_entries.push_back(entry);
    m_recorders.clear();
}

void C3D_Model::Replay(int64_t texture, GraphicsRecorder* recorder) const {
    bool tookDrawColour = false;
    for (const SModelEntry& e : m_entries) {
        const ModelValue* v = e.value;
        tookDrawColour = tookDrawColour || TakesDrawColour(e.kind);
        const auto c = [&](int i) { return static_cast<uint32_t>(v[i].i); };
        switch (e.kind) {
            case eModel_PrimitiveBegin:
                GR_3D_Primitive_Begin(RealRoundToInt32(static_cast<double>(v[0].f)), texture);
                break;
            case eModel_PrimitiveEnd: GR_3D_Primitive_End(); break;
            case eModel_Vertex: GR_3D_Vertex(v[0].f, v[1].f, v[2].f); break;
            case eModel_VertexColor: GR_3D_Vertex_Color(v[0].f, v[1].f, v[2].f, c(3), v[4].f); break;
            case eModel_VertexTexture: GR_3D_Vertex_Texture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f); break;
            case eModel_VertexTextureColor:
                GR_3D_Vertex_Texture_Color(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, c(5), v[6].f);
                break;
            case eModel_VertexN: GR_3D_Vertex_N(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f); break;
            case eModel_VertexNColor:
                GR_3D_Vertex_N_Color(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, c(6), v[7].f);
                break;
            case eModel_VertexNTexture:
                GR_3D_Vertex_N_Texture(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f);
                break;
            case eModel_VertexNTextureColor:
                GR_3D_Vertex_N_Texture_Color(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, v[6].f, v[7].f,
                                             c(8), v[9].f);
                break;
            case eModel_Block:
                GR_3D_Draw_Block(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f);
                break;
            case eModel_Cylinder:
                GR_3D_Draw_Cylinder(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                                    v[8].i != 0, v[9].i);
                break;
            case eModel_Cone:
                GR_3D_Draw_Cone(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                                v[8].i != 0, v[9].i);
                break;
            case eModel_Ellipsoid:
                GR_3D_Draw_Ellipsoid(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f,
                                     v[8].i);
                break;
            case eModel_Wall:
                GR_3D_Draw_Wall(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f);
                break;
            case eModel_Floor:
                GR_3D_Draw_Floor(v[0].f, v[1].f, v[2].f, v[3].f, v[4].f, v[5].f, texture, v[6].f, v[7].f);
                break;
            default: break;
        }
    }
    if (!tookDrawColour) recorder->SetColour(GraphicsRecorder::kOwnColoursOnly);
}

void C3D_Model::Draw(float x, float y, float z, int64_t texture) {
    const Texture3D resolved = Primitive3D_ResolveTexture(texture);
    for (size_t i = 0; i < m_recorders.size(); ++i) {
        GraphicsRecorder* r = m_recorders[i].get();
        if (r->TextureHandle() != texture) continue;
        // The handle may name another texture now (or none): record anew.
        if (r->GetTexture() != resolved.texture) {
            m_recorders.erase(m_recorders.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
        const uint32_t colour = Draw_Color & ~1u;
        if (r->Colour() != GraphicsRecorder::kOwnColoursOnly && r->Colour() != colour)
            r->ChangeColour(colour);
        r->Draw(x, y, z);
        return;
    }
    m_recorders.push_back(std::make_unique<GraphicsRecorder>(Draw_Color & ~1u, texture, resolved.texture));
    GraphicsRecorder* recorder = m_recorders.back().get();
    GraphicsRecorder* previous = g_pRecorder;
    g_pRecorder = recorder;
    Replay(texture, recorder);
    g_pRecorder = previous;
    recorder->Draw(x, y, z);
}

std::string C3D_Model::FileText() const {
    std::string text;
    AppendInt(text, kModelVersion);
    text += '\n';
    AppendInt(text, static_cast<int>(m_entries.size()));
    text += '\n';
    for (const SModelEntry& e : m_entries) {
        text += EntryLine(e, true);
        text += '\n';
    }
    return text;
}

bool C3D_Model::SaveToFile(const char* path) const {
    if (path == nullptr) return false;
    const std::string text = FileText();
    if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
    return LoadSave::_WriteFile(path, text.data(), static_cast<int>(text.size()));
}

bool C3D_Model::SaveToBuffer(int index) const {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return false;
    std::string line;
    AppendInt(line, kModelVersion);
    bool ok = buffer->Write((line + '\n').c_str()) == 0;
    line.clear();
    AppendInt(line, static_cast<int>(m_entries.size()));
    ok = ok && buffer->Write((line + '\n').c_str()) == 0;
    for (size_t i = 0; ok && i < m_entries.size(); ++i)
        ok = buffer->Write((EntryLine(m_entries[i], false) + '\n').c_str()) == 0;
    buffer->Seek(eBuffer_Start, 0);
    return ok;
}

bool C3D_Model::LoadFromText(const char* data, int64_t size) {
    if (data == nullptr || size <= 0) return false;
    LineReader lines(data, size);
    std::string_view line;
    if (!lines.Next(&line) || line != "100") return false;
    std::vector<SModelEntry> entries;
    const int64_t count = lines.Next(&line) ? CountOf(line) : 0;
    if (count > 0) {
        // Every entry needs a line of at least 21 bytes with its end: no
        // count the text cannot hold reserves anything.
        if (count > size / 21) return false;
        entries.reserve(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) {
            SModelEntry e;
            if (!lines.Next(&line) || !ParseEntry(line, &e)) return false;
            entries.push_back(e);
        }
    }
    Clear();
    m_entries = std::move(entries);
    return true;
}

bool C3D_Model::LoadFromFile(const char* path) {
    if (path == nullptr) return false;
    CStream stream(0);
    stream.LoadFromFile(path, 0);
    return LoadFromText(static_cast<const char*>(stream.GetMemory()), stream.GetSize());
}

bool C3D_Model::LoadFromBuffer(int index) {
    IBuffer* buffer = GetIBuffer(index);
    if (buffer == nullptr) return false;
    // A view of the buffer's bytes: the stream never frees or resizes them.
    CStream stream(0);
    stream.SetBorrowed(true);
    stream.LoadFromMemory(buffer->Data(), buffer->UsedSize());
    return LoadFromText(static_cast<const char*>(stream.GetMemory()), stream.GetSize());
}

// ---------------------------------------------------------------------------
// The model table

C3D_Model* GR_3DM_Get(int id) {
    if (id < 0 || static_cast<size_t>(id) >= g_TheModels.size()) return nullptr;
    return g_TheModels[static_cast<size_t>(id)].get();
}

int GR_3DM_Create() {
    size_t slot = 0;
    while (slot < g_TheModels.size() && g_TheModels[slot] != nullptr) ++slot;
    if (slot == g_TheModels.size()) {
        if (g_TheModels.size() == g_TheModels.capacity()) g_TheModels.reserve(g_TheModels.size() + 16);
        g_TheModels.emplace_back();
    }
    g_TheModels[slot] = std::make_unique<C3D_Model>();
    return static_cast<int>(slot);
}

void GR_3DM_Destroy(int id) {
    if (GR_3DM_Get(id) != nullptr) g_TheModels[static_cast<size_t>(id)].reset();
}

void GR_3DM_Clear(int id) {
    if (C3D_Model* m = GR_3DM_Get(id)) m->Clear();
}

bool GR_3DM_LoadFromFile(int id, const char* path) {
    C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->LoadFromFile(path);
}

bool GR_3DM_LoadFromBuffer(int id, int buffer) {
    C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->LoadFromBuffer(buffer);
}

bool GR_3DM_SaveToFile(int id, const char* path) {
    const C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->SaveToFile(path);
}

bool GR_3DM_SaveToBuffer(int id, int buffer) {
    const C3D_Model* m = GR_3DM_Get(id);
    return m != nullptr && m->SaveToBuffer(buffer);
}

void GR_3DM_Draw(int id, float x, float y, float z, int64_t texture) {
    if (C3D_Model* m = GR_3DM_Get(id)) m->Draw(x, y, z, texture);
}

namespace {

// An entry of `kind` whose values are the floats given, in order, then the
// integers given, in order, each into its place.
void Add(int id, int kind, std::initializer_list<float> floats, std::initializer_list<int32_t> ints = {}) {
    C3D_Model* m = GR_3DM_Get(id);
    if (m == nullptr) return;
    SModelEntry e;
    e.kind = kind;
    auto f = floats.begin();
    auto n = ints.begin();
    for (int i = 0; i < 10; ++i) {
        if (ModelEntry_IsInteger(kind, i)) {
            if (n != ints.end()) e.value[i].i = *n++;
        } else if (f != floats.end()) {
            e.value[i].f = *f++;
        }
    }
    m->AddEntry(e);
}

} // namespace

void GR_3DM_Primitive_Begin(int id, int kind) {
    Add(id, eModel_PrimitiveBegin, {static_cast<float>(kind)});
}

void GR_3DM_Primitive_End(int id) {
    Add(id, eModel_PrimitiveEnd, {});
}

void GR_3DM_Vertex(int id, float x, float y, float z) {
    Add(id, eModel_Vertex, {x, y, z});
}

void GR_3DM_Vertex_Color(int id, float x, float y, float z, int32_t colour, float alpha) {
    Add(id, eModel_VertexColor, {x, y, z, alpha}, {colour});
}

void GR_3DM_Vertex_Texture(int id, float x, float y, float z, float u, float v) {
    Add(id, eModel_VertexTexture, {x, y, z, u, v});
}

void GR_3DM_Vertex_Texture_Color(int id, float x, float y, float z, float u, float v, int32_t colour,
                                 float alpha) {
    Add(id, eModel_VertexTextureColor, {x, y, z, u, v, alpha}, {colour});
}

void GR_3DM_Vertex_N(int id, float x, float y, float z, float nx, float ny, float nz) {
    Add(id, eModel_VertexN, {x, y, z, nx, ny, nz});
}

void GR_3DM_Vertex_N_Color(int id, float x, float y, float z, float nx, float ny, float nz, int32_t colour,
                           float alpha) {
    Add(id, eModel_VertexNColor, {x, y, z, nx, ny, nz, alpha}, {colour});
}

void GR_3DM_Vertex_N_Texture(int id, float x, float y, float z, float nx, float ny, float nz, float u,
                             float v) {
    Add(id, eModel_VertexNTexture, {x, y, z, nx, ny, nz, u, v});
}

void GR_3DM_Vertex_N_Texture_Color(int id, float x, float y, float z, float nx, float ny, float nz, float u,
                                   float v, int32_t colour, float alpha) {
    Add(id, eModel_VertexNTextureColor, {x, y, z, nx, ny, nz, u, v, alpha}, {colour});
}

void GR_3DM_Block(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                  float vrepeat) {
    Add(id, eModel_Block, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void GR_3DM_Cylinder(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                     float vrepeat, bool closed, int steps) {
    Add(id, eModel_Cylinder, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat}, {closed ? 1 : 0, steps});
}

void GR_3DM_Cone(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                 float vrepeat, bool closed, int steps) {
    Add(id, eModel_Cone, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat}, {closed ? 1 : 0, steps});
}

void GR_3DM_Ellipsoid(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                      float vrepeat, int steps) {
    Add(id, eModel_Ellipsoid, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat}, {steps});
}

void GR_3DM_Wall(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                 float vrepeat) {
    Add(id, eModel_Wall, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void GR_3DM_Floor(int id, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                  float vrepeat) {
    Add(id, eModel_Floor, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void Models3D_Reset() {
    g_TheModels.clear();
    g_TheModels.shrink_to_fit();
}
