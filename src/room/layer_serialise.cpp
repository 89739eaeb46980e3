// A layer's record in a saved game: its settings and its background, tilemap,
// sprite and tile elements (instances are saved with the room and placed
// again on load). Each fixed record is described once by a Visit serving
// writing and reading (core/values/save_record.h).
//
// What must stay true on reading: counts and tilemap sizes are checked
// against the bytes left before anything is allocated, and an element is
// added to the layer only once its whole record has been read, so a record
// that fails never leaves a half-read element behind.
#include <cstdint>
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/values/save_record.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

constexpr int64_t kBackgroundRecordBytes = 52;
constexpr int64_t kSpriteRecordBytes = 40;
constexpr int64_t kTileRecordBytes = 52;
constexpr int64_t kTilemapRecordMinBytes = 33; // seven fields (the name at least its zero) and the mask

template <typename V>
void Visit(V& v, CBackVT2& b) {
    v.Bool(b.visible);
    v.Bool(b.foreground);
    v.S32(b.index);
    v.Bool(b.htiled);
    v.Bool(b.vtiled);
    v.F32(b.xscale);
    v.F32(b.yscale);
    v.Bool(b.stretch);
    v.S32(b.blend);
    v.F32(b.alpha);
    v.F32(b.imageIndex);
    v.F32(b.imageSpeed);
    v.S32(b.speedType);
}

// The sprite's image index and name are not part of its record.
template <typename V>
void Visit(V& v, CLayerSpriteElement& s) {
    v.S32(s.m_sprite);
    v.F32(s.m_imageSpeed);
    v.S32(s.m_speedType);
    v.F32(s.m_xscale);
    v.F32(s.m_yscale);
    v.F32(s.m_angle);
    v.U32Bits(s.m_blend);
    v.F32(s.m_alpha);
    v.F32(s.m_x);
    v.F32(s.m_y);
}

template <typename V>
void Visit(V& v, CLayerTileElement& t) {
    v.Bool(t.m_visible);
    v.S32(t.m_background);
    v.F32(t.m_x);
    v.F32(t.m_y);
    v.S32(t.m_width);
    v.S32(t.m_height);
    v.F32(t.m_xscale);
    v.F32(t.m_yscale);
    v.F32(t.m_angle);
    v.U32Bits(t.m_blend);
    v.F32(t.m_alpha);
    v.S32(t.m_left);
    v.S32(t.m_top);
}

// The tilemap's fields before its cells.
template <typename V>
void VisitTilemapHead(V& v, CLayerTilemapElement& t, char*& name) {
    v.S32(t.m_tileset);
    v.Text(name);
    v.F32(t.m_x);
    v.F32(t.m_y);
    v.S32(t.m_width);
    v.S32(t.m_height);
    v.F32(t.m_frame);
}

template <typename V>
void VisitLayer(V& v, CLayer& l) {
    v.S32(l.m_id);
    v.Text(l.m_pName);
    v.S32(l.m_depth);
    v.F32(l.m_xoffset);
    v.F32(l.m_yoffset);
    v.F32(l.m_hspeed);
    v.F32(l.m_vspeed);
    v.Bool(l.m_visible);
    v.Bool(l.m_dynamic);
    v.S32(l.m_beginScript);
    v.S32(l.m_endScript);
    v.S32(l.m_shader);
}

int32_t CountOf(const CLayer* layer, int32_t type) {
    int32_t n = 0;
    for (const CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
        if (e->m_type == type) ++n;
    return n;
}

void WriteTilemap(SaveRecordWriter& out, CLayerTilemapElement& t) {
    char* name = const_cast<char*>(t.m_pName);
    VisitTilemapHead(out, t, name);
    const int64_t cells = static_cast<int64_t>(t.m_width) * t.m_height;
    for (int64_t i = 0; t.m_pCells != nullptr && i < cells; ++i) out.U32(t.m_pCells[i]);
    out.U32(t.m_mask);
}

} // namespace

SAVE_RECORD_BY_VISIT(CBackVT2)

// Kinds go in the order background, tilemap, sprite, tile, each after its
// count and in list order within the kind.
void CLayer::Serialize(IBuffer* buffer) {
    SaveRecordWriter out(buffer);
    VisitLayer(out, *this);
    for (int32_t type : {eLayerElementType_Background, eLayerElementType_Tilemap, eLayerElementType_Sprite,
                         eLayerElementType_Tile}) {
        int32_t count = CountOf(this, type);
        out.S32(count);
        for (CLayerElementBase* e = m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            if (e->m_type != type) continue;
            switch (type) {
                case eLayerElementType_Background: {
                    CBackVT2* b = static_cast<CLayerBackgroundElement*>(e)->m_pBackground;
                    CBackVT2 none{};
                    (b != nullptr ? b : &none)->Serialise(buffer);
                    break;
                }
                case eLayerElementType_Tilemap:
                    WriteTilemap(out, *static_cast<CLayerTilemapElement*>(e));
                    break;
                case eLayerElementType_Sprite: Visit(out, *static_cast<CLayerSpriteElement*>(e)); break;
                default: Visit(out, *static_cast<CLayerTileElement*>(e)); break;
            }
        }
    }
}

// The layer is linked only after its settings were read whole; each element
// is added only after its record was read whole, and a failed one goes back
// to its pool. A layer saved without a name loads without one (the reader
// maps the buffer's null text back to null).
bool CLayerManager::DeSerializeLayer(CRoom* room, IBuffer* buffer) {
    if (room == nullptr || buffer == nullptr) return false;
    SaveRecordReader in(buffer);
    CLayer* layer = GetNewLayer();
    VisitLayer(in, *layer);
    if (!in.ok) {
        ReleaseLayer(layer);
        return false;
    }
    InsertLayerIntoActiveList(room, layer);
    // Layers made later must not take a loaded layer's id.
    if (layer->m_id > m_LayerIDWatermark) m_LayerIDWatermark = layer->m_id;
    const bool running = room == Run_Room;

    const int32_t backgrounds = in.Count(kBackgroundRecordBytes);
    for (int32_t i = 0; in.ok && i < backgrounds; ++i) {
        auto* settings = static_cast<CBackVT2*>(ZQ_Alloc(sizeof(CBackVT2)));
        if (settings == nullptr) return false;
        std::memset(settings, 0, sizeof(CBackVT2));
        if (!settings->DeSerialise(buffer)) {
            ZQ_Free(settings);
            return false;
        }
        CLayerBackgroundElement* e = GetNewBackgroundElement();
        e->m_pBackground = settings;
        AddNewElement(room, layer, e, running);
    }

    const int32_t tilemaps = in.Count(kTilemapRecordMinBytes);
    for (int32_t i = 0; in.ok && i < tilemaps; ++i) {
        CLayerTilemapElement* e = GetNewTilemapElement();
        char* name = nullptr;
        VisitTilemapHead(in, *e, name);
        const int64_t cells = static_cast<int64_t>(e->m_width) * e->m_height;
        if (!in.ok || e->m_width < 0 || e->m_height < 0 || (cells + 1) * 4 > in.Remaining()) {
            in.Fail();
        } else if (cells > 0) {
            e->m_pCells = ZQ_AllocArray<uint32_t>(static_cast<size_t>(cells));
            if (e->m_pCells == nullptr) in.Fail();
            for (int64_t c = 0; in.ok && c < cells; ++c) in.U32(e->m_pCells[c]);
        }
        in.U32(e->m_mask);
        e->m_pName = name;
        e->m_bOwnsName = name != nullptr;
        if (!in.ok) {
            ReleaseElement(e);
            return false;
        }
        AddNewElement(room, layer, e, running);
    }

    const int32_t sprites = in.Count(kSpriteRecordBytes);
    for (int32_t i = 0; in.ok && i < sprites; ++i) {
        CLayerSpriteElement* e = GetNewSpriteElement();
        Visit(in, *e);
        e->m_imageIndex = 0.0f;
        if (!in.ok) {
            ReleaseElement(e);
            return false;
        }
        AddNewElement(room, layer, e, running);
    }

    const int32_t tiles = in.Count(kTileRecordBytes);
    for (int32_t i = 0; in.ok && i < tiles; ++i) {
        CLayerTileElement* e = GetNewTileElement();
        Visit(in, *e);
        if (!in.ok) {
            ReleaseElement(e);
            return false;
        }
        AddNewElement(room, layer, e, running);
    }
    return in.ok;
}
