// A run-time room's piece of a saved game: its settings, the eight legacy
// background and view slots, the legacy tiles, the layers and both instance
// lists. Each fixed record is described once by a Visit that serves writing
// and reading (core/values/save_record.h).
//
// What must stay true on reading: the bytes are untrusted. Every count is
// checked against the bytes left before anything is sized from it, and a
// record that fails leaves a room the caller can simply delete: instances
// read with `current` false enter no table and no layer, and tiles take no
// ids from the run's counter.
#include <cstdint>

#include "core/base/error.h"
#include "core/values/save_record.h"
#include "model/instances/instance.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

// Fixed record sizes, for checking counts against the bytes left.
constexpr int64_t kTileRecordBytes = 56;
constexpr int64_t kLayerRecordMinBytes = 61; // twelve fields (one a string of at least a zero), four counts
// An instance record is more than sixty 32-bit fields.
constexpr int64_t kInstanceRecordMinBytes = 240;

template <typename V>
void Visit(V& v, CBackVT& b) {
    v.Bool(b.visible);
    v.Bool(b.foreground);
    v.S32(b.index);
    v.F32(b.x);
    v.F32(b.y);
    v.Bool(b.htiled);
    v.Bool(b.vtiled);
    v.F32(b.hspeed);
    v.F32(b.vspeed);
    v.F32(b.xscale);
    v.F32(b.yscale);
    v.S32Bits(b.blend);
    v.F32(b.alpha);
}

// The view area is kept as whole numbers: a view at x 10.75 reads back at 10.
template <typename V>
void Visit(V& v, CViewVT& w) {
    v.Bool(w.visible);
    v.Whole(w.xview);
    v.Whole(w.yview);
    v.Whole(w.wview);
    v.Whole(w.hview);
    v.S32(w.xport);
    v.S32(w.yport);
    v.S32(w.wport);
    v.S32(w.hport);
    v.F32(w.angle);
    v.S32(w.hborder);
    v.S32(w.vborder);
    v.S32(w.hspeed);
    v.S32(w.vspeed);
    v.S32(w.follow);
    v.S32(w.surface);
    v.S32(w.camera);
}

template <typename V>
void Visit(V& v, RTile& t) {
    v.F32(t.x);
    v.F32(t.y);
    v.S32(t.background);
    v.S32(t.left);
    v.S32(t.top);
    v.S32(t.width);
    v.S32(t.height);
    v.F32(t.depth);
    v.S32(t.id);
    v.F32(t.xscale);
    v.F32(t.yscale);
    v.S32Bits(t.blend);
    v.F32(t.alpha);
    v.Bool(t.visible);
}

// Settings up to the view slots (items 1 to 11 of the room record).
template <typename V>
void VisitSettings(V& v, CRoom& r) {
    v.Text(r.m_pCaption);
    v.S32(r.m_width);
    v.S32(r.m_height);
    v.S32(r.m_speed);
    v.Bool(r.m_persistent);
    v.U32Bits(r.m_colour);
    v.Bool(r.m_showColour);
    v.Text(r.m_pCreationCodeText);
    for (CBackVT& b : r.m_backgrounds) Visit(v, b);
    v.Bool(r.m_enableViews);
    for (CViewVT& w : r.m_views) Visit(v, w);
}

void WriteInstances(IBuffer* buffer, CInstance* first, int32_t count) {
    SaveRecordWriter out(buffer);
    out.S32(count);
    for (CInstance* i = first; i != nullptr; i = i->m_pNext) i->Serialise(buffer);
}

int32_t CountList(CInstance* first) {
    int32_t n = 0;
    for (CInstance* i = first; i != nullptr; i = i->m_pNext) ++n;
    return n;
}

// An instance made and read as a saved one is: zeros, then its record.
CInstance* ReadInstance(IBuffer* buffer, bool current) {
    auto* instance = new CInstance(0.0f, 0.0f, 0, 0, false);
    if (!instance->DeSerialise(buffer, current)) {
        delete instance;
        return nullptr;
    }
    return instance;
}

} // namespace

SAVE_RECORD_BY_VISIT(CBackVT)

SAVE_RECORD_BY_VISIT(CViewVT)

SAVE_RECORD_BY_VISIT(RTile)

// A room with a physics world cannot be saved: its bodies are not part of
// the record. The error is fatal; the record is still written whole so the
// buffer is never left half-written.
void CRoom::Serialise(IBuffer* buffer) {
    if (m_physicsWorld) Error_Show("ERROR: game_save unavailable for rooms using physics", true);
    SaveRecordWriter out(buffer);
    VisitSettings(out, *this);
    int32_t tiles = TileCount();
    out.S32(tiles);
    for (RTile& tile : m_tiles) tile.Serialise(buffer);
    int32_t layers = 0;
    for (CLayer* layer = m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) ++layers;
    out.S32(layers);
    for (CLayer* layer = m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        layer->Serialize(buffer);
    WriteInstances(buffer, m_pFirstActive, CountList(m_pFirstActive));
    WriteInstances(buffer, m_pFirstDeactive, CountList(m_pFirstDeactive));
}

// Tiles keep their saved ids and take none from room_maxtileid: the saved
// game's own counter is restored with it. With `current` the instances also
// enter the id table and the layers; without, nothing outside this room
// learns of them until the caller decides to.
bool CRoom::DeSerialise(IBuffer* buffer, bool current) {
    SaveRecordReader in(buffer);
    VisitSettings(in, *this);
    const int32_t tiles = in.Count(kTileRecordBytes);
    if (!in.ok) return false;
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    m_tiles.reserve(static_cast<size_t>(tiles));
    for (int32_t i = 0; i < tiles; ++i) {
        RTile tile;
        if (!tile.DeSerialise(buffer)) return false;
        m_tiles.push_back(tile);
    }
    m_lastTile = tiles > 0 ? tiles - 1 : -1;

    const int32_t layers = in.Count(kLayerRecordMinBytes);
    if (!in.ok) return false;
    for (int32_t i = 0; i < layers; ++i)
        if (!CLayerManager::DeSerializeLayer(this, buffer)) return false;

    const int32_t active = in.Count(kInstanceRecordMinBytes);
    if (!in.ok) return false;
    for (int32_t i = 0; i < active; ++i) {
        CInstance* instance = ReadInstance(buffer, current);
        if (instance == nullptr) return false;
        InsertActive(instance);
        if (current) {
            CInstance::ID2Instance().Insert(static_cast<uint32_t>(instance->i_id), instance);
            CLayerManager::AddInstance(this, instance);
        }
    }
    const int32_t deactivated = in.Count(kInstanceRecordMinBytes);
    if (!in.ok) return false;
    for (int32_t i = 0; i < deactivated; ++i) {
        CInstance* instance = ReadInstance(buffer, current);
        if (instance == nullptr) return false;
        AppendDeactive(instance);
        if (current) {
            CInstance::ID2Instance().Insert(static_cast<uint32_t>(instance->i_id), instance);
            CLayerManager::AddInstance(this, instance);
        }
    }
    return true;
}
