// A room's layers from the layer list of its record, the copy a running room
// makes of its template's layers, the run-time data that ties elements to
// instances and turns old tilemaps into tiles, and the cleaning of both.
#include <climits>
#include <cstring>
#include <new>

#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/settings/header_globals.h"
#include "core/values/ref_string.h"
#include "model/instances/instance.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

// Yields the element as an instance element when its type tag says so and null for every other
// kind, so callers can test and cast in one step.
CLayerInstanceElement* AsInstance(CLayerElementBase* e) {
    return e->m_type == eLayerElementType_Instance ? static_cast<CLayerInstanceElement*>(e) : nullptr;
}

// The top byte of the colour word is the alpha on a 0–255 scale; for example, 0x80FFFFFF gives 128
// / 255, about 0.502.
float ColourAlpha(uint32_t colour) {
    return static_cast<float>(colour >> 24) / 255.0f;
}
// The low 24 bits are the blend colour, with alpha masked off; for example, 0x80FF0000 gives
// 0xFF0000.
int32_t ColourBlend(uint32_t colour) {
    return static_cast<int32_t>(colour & 0xFFFFFF);
}

// Words of the runtime's own old-tile blocks (copies, never the image).
int32_t LoadS32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float LoadF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Sizes of the parts of a layer record.
constexpr size_t kLayerCommon = 36;
constexpr size_t kBackgroundPart = 40;
// Twelve words: x, y, background, left, top, width, height, depth, tile id, xscale, yscale and
// colour, read in that order below.
constexpr size_t kTileRecord = 48;
// Eleven words: name, sprite, x, y, xscale, yscale, colour, image speed, speed type, image index
// and angle.
constexpr size_t kSpriteRecord = 44;

// Reads the layer list twice with the same code: first only checking (every
// offset, count and size; throwing GameDataError for damage), then building.
// So a damaged list builds nothing, and the build itself cannot fail on data.
class LayerListReader {
public:
    // The image is held by reference, so the reader must not outlive it. A null budget means the
    // checking pass spends without limit.
    LayerListReader(CRoom* room, const ImageReader& image, size_t* budget)
        : m_room(room), m_image(image), m_budget(budget) {}

    // The same offset is walked once per pass, and the build flag decides whether records only get
    // read and checked or also turned into layers and elements.
    int Walk(uint32_t offset, bool build) {
        m_build = build;
        ImageReader list = m_image.At(offset);
        const int32_t n = list.S32();
        // A zero or negative count means no layers, and the list is not read further.
        if (n <= 0) return 0;
        // Rewinds to the count so that Count reads it again with its four-byte entry size, and the
        // entries follow from there.
        list.Seek(offset);
        const uint32_t count = list.Count(4);
        for (uint32_t i = 0; i < count; ++i) Layer(list.U32());
        return static_cast<int>(count);
    }

    // Stays INT32_MIN until the build pass makes a layer, so an empty or unbuilt list never raises
    // the watermark.
    int32_t HighestId() const { return m_highestId; }

private:
    // Only the checking pass spends, so a budget the data overruns throws before anything is
    // built. For example, a budget of 1000 bytes and a spend of 1200 fails. The build pass leaves
    // the budget as the check left it.
    void Spend(size_t bytes) {
        if (m_build || m_budget == nullptr) return;
        if (bytes > *m_budget) m_image.Fail("room layers add up to more than the file can describe");
        *m_budget -= bytes;
    }
    // Counts the terminator as well, so "ab" costs 3 bytes; a missing name costs nothing.
    static size_t TextBytes(const char* text) { return text != nullptr ? std::strlen(text) + 1 : 0; }

    void Layer(uint32_t at) {
        // An offset of zero is rejected rather than read as a record at the image start.
        if (at == 0) m_image.Fail("layer list entry without a record");
        // The nine words read next (name, id, type, depth, two offsets, two speeds and the visible
        // flag) make up exactly these 36 bytes, and the type-specific part follows them in the
        // same reader.
        m_image.Resolve(at, kLayerCommon);
        ImageReader r = m_image.At(at);
        const char* name = r.StringAt();
        const int32_t id = r.S32();
        const int32_t type = r.S32();
        const int32_t depth = r.S32();
        const float xoffset = r.F32();
        const float yoffset = r.F32();
        const float hspeed = r.F32();
        const float vspeed = r.F32();
        const bool visible = r.U32() != 0;
        // Charged in both passes, but only the checking pass counts it: the layer itself plus its
        // own copy of the name.
        Spend(sizeof(CLayer) + TextBytes(name));

        CLayer* layer = nullptr;
        if (m_build) {
            // The layer comes from the manager's pool, and nothing is taken from a pool in the
            // checking pass.
            layer = CLayerManager::GetNewLayer();
            layer->m_id = id;
            layer->m_depth = depth;
            layer->m_xoffset = xoffset;
            layer->m_yoffset = yoffset;
            layer->m_hspeed = hspeed;
            layer->m_vspeed = vspeed;
            layer->m_visible = visible;
            // Linked before its elements are made, so that the room's clearing
            // returns everything to the pools if an allocation fails.
            CLayerManager::InsertLayerIntoActiveList(m_room, layer);
            if (name != nullptr) {
                layer->m_pName = ZQStrDup(name);
                if (layer->m_pName == nullptr) throw std::bad_alloc();
            }
            // Tracks the largest layer id in the data so BuildRoomLayers can lift the watermark
            // past it.
            if (id > m_highestId) m_highestId = id;
        }
        // The reader stands just after the common part, so each handler reads its own part from
        // there. In the checking pass the layer is null, and handlers return or continue before
        // touching it.
        switch (type) {
            case 1: Background(r, layer); break;
            case 2: Instances(r, layer); break;
            case 3: Assets(r, layer); break;
            case 4: Tilemap(r, layer); break;
            default: break; // a layer without elements
        }
    }

    // Element ids come from the manager-wide counter and are taken only in the build pass, so the
    // checking pass uses none.
    void Add(CLayer* layer, CLayerElementBase* element) {
        element->m_id = CLayerManager::m_CurrentElementID++;
        CLayerManager::AddElementToLayer(m_room, layer, element, false);
    }

    void Background(ImageReader& r, CLayer* layer) {
        const bool visible = r.U32() != 0;
        const bool foreground = r.U32() != 0;
        const int32_t sprite = r.S32();
        const bool htiled = r.U32() != 0;
        const bool vtiled = r.U32() != 0;
        const bool stretch = r.U32() != 0;
        const uint32_t colour = r.U32();
        const float imageIndex = r.F32();
        const float imageSpeed = r.F32();
        const int32_t speedType = r.S32();
        static_assert(kBackgroundPart == 40, "ten words");
        // The element and the separately allocated settings block are both charged.
        Spend(sizeof(CLayerBackgroundElement) + sizeof(CBackVT2));
        if (!m_build) return;
        // The settings block is zeroed before filling, so any field not set here starts at zero.
        auto* back = static_cast<CBackVT2*>(ZQ_Alloc(sizeof(CBackVT2)));
        if (back == nullptr) throw std::bad_alloc();
        *back = CBackVT2{};
        back->visible = visible;
        back->foreground = foreground;
        back->index = sprite;
        back->htiled = htiled;
        back->vtiled = vtiled;
        // The record carries no scale, so both scales start at 1.
        back->xscale = 1.0f;
        back->yscale = 1.0f;
        back->stretch = stretch;
        back->blend = ColourBlend(colour);
        back->alpha = ColourAlpha(colour);
        back->imageIndex = imageIndex;
        back->imageSpeed = imageSpeed;
        back->speedType = speedType;
        CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
        e->m_pBackground = back;
        Add(layer, e);
        // A background element takes the layer's name; with no layer name, null is passed.
        CLayerManager::SetElementName(e, layer->m_pName);
    }

    void Instances(ImageReader& r, CLayer* layer) {
        // Each instance entry is one four-byte id.
        const uint32_t m = r.Count(4);
        Spend(static_cast<size_t>(m) * sizeof(CLayerInstanceElement));
        for (uint32_t i = 0; i < m; ++i) {
            const int32_t id = r.S32();
            // The checking pass still reads every id, which advances the reader over the whole
            // list.
            if (!m_build) continue;
            CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
            e->m_instanceID = id;
            Add(layer, e);
        }
    }

    // Record offsets of a list {count, offsets} at `offset` (0: none).
    ImageReader List(uint32_t offset, size_t recordSize, uint32_t* count) {
        *count = 0;
        // With no list, the count stays 0 and the returned reader is never read.
        if (offset == 0) return m_image;
        ImageReader list = m_image.At(offset);
        *count = list.Count(4);
        // The entries are walked on a copy, so the returned reader still stands at the first
        // offset for the caller to read again.
        ImageReader check = list;
        for (uint32_t i = 0; i < *count; ++i) {
            const uint32_t at = check.U32();
            if (at == 0) m_image.Fail("layer asset list entry without a record");
            m_image.Resolve(at, recordSize);
        }
        // Every entry has now been checked as non-zero and resolvable for a full record of
        // recordSize bytes.
        return list;
    }

    void Assets(ImageReader& r, CLayer* layer) {
        const uint32_t tileList = r.U32();
        const uint32_t spriteList = r.U32();
        uint32_t tiles = 0, sprites = 0;
        // Both lists are checked before anything is spent or built, so a bad entry in either list
        // stops the layer whole.
        ImageReader t = List(tileList, kTileRecord, &tiles);
        ImageReader s = List(spriteList, kSpriteRecord, &sprites);
        // Every tile and sprite element is charged at once from the counts, and each sprite's name
        // is charged as it is read below.
        Spend(static_cast<size_t>(tiles) * sizeof(CLayerTileElement));
        Spend(static_cast<size_t>(sprites) * sizeof(CLayerSpriteElement));
        for (uint32_t i = 0; i < tiles; ++i) {
            const uint32_t at = t.U32();
            // The record is resolved again in the build pass before it is read, so each read of it
            // has the resolve just before.
            m_image.Resolve(at, kTileRecord);
            if (!m_build) continue;
            ImageReader p = m_image.At(at);
            CLayerTileElement* e = CLayerManager::GetNewTileElement();
            e->m_visible = true;
            e->m_x = static_cast<float>(p.S32());
            e->m_y = static_cast<float>(p.S32());
            e->m_background = p.S32();
            e->m_left = p.S32();
            e->m_top = p.S32();
            e->m_width = p.S32();
            e->m_height = p.S32();
            // The record's depth and tile id mean nothing on a layer.
            p.Skip(8);
            e->m_xscale = p.F32();
            e->m_yscale = p.F32();
            const uint32_t colour = p.U32();
            e->m_blend = ColourBlend(colour);
            e->m_alpha = ColourAlpha(colour);
            // A tile record has no angle, so it starts unrotated.
            e->m_angle = 0.0f;
            Add(layer, e);
        }
        for (uint32_t i = 0; i < sprites; ++i) {
            const uint32_t at = s.U32();
            ImageReader q = m_image.At(at);
            // Read in both passes so the checking pass can charge the name's bytes; the sprite's
            // fields are read only when building.
            const char* name = q.StringAt();
            Spend(TextBytes(name));
            if (!m_build) continue;
            CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
            e->m_sprite = q.S32();
            e->m_x = static_cast<float>(q.S32());
            e->m_y = static_cast<float>(q.S32());
            e->m_xscale = q.F32();
            e->m_yscale = q.F32();
            const uint32_t colour = q.U32();
            e->m_blend = ColourBlend(colour);
            e->m_alpha = ColourAlpha(colour);
            e->m_imageSpeed = q.F32();
            e->m_speedType = q.S32();
            e->m_imageIndex = q.F32();
            e->m_angle = q.F32();
            Add(layer, e);
            // Unlike backgrounds and tilemaps, a sprite element is named from its own record, not
            // from its layer.
            CLayerManager::SetElementName(e, name);
        }
    }

    // Width and height must be non-negative and their product (computed in
    // 64 bits, so it cannot wrap) must fit in the image after the record.
    void Tilemap(ImageReader& r, CLayer* layer) {
        const int32_t tileset = r.S32();
        const int32_t width = r.S32();
        const int32_t height = r.S32();
        // Negative sizes are rejected before the product, so the casts below never turn a negative
        // into a huge count.
        if (width < 0 || height < 0) r.Fail("tilemap with a negative size");
        const uint64_t cells = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        // Dividing the remaining bytes avoids multiplying the count by 4. For example, a 100000 ×
        // 100000 map is 10^10 cells and fails here unless 4 × 10^10 bytes remain.
        if (cells > r.Remaining() / 4) r.Fail("tilemap cells run past the end of the data");
        // Since cells is at most Remaining() / 4, this product fits in size_t.
        const size_t bytes = static_cast<size_t>(cells) * 4;
        Spend(sizeof(CLayerTilemapElement) + bytes);
        // Taken in both passes, so the checking pass also steps the reader over the cell words.
        const uint8_t* words = r.Bytes(bytes);
        if (!m_build) return;
        CLayerTilemapElement* e = CLayerManager::GetNewTilemapElement();
        e->m_tileset = tileset;
        e->m_width = width;
        e->m_height = height;
        Add(layer, e);
        CLayerManager::SetElementName(e, layer->m_pName);
        // An empty map (either side 0) gets no cell array, and m_pCells keeps whatever the pool
        // gave the element.
        if (cells > 0) {
            // An own copy: the template must not depend on the image's life.
            e->m_pCells = ZQ_AllocArray<uint32_t>(static_cast<size_t>(cells));
            if (e->m_pCells == nullptr) throw std::bad_alloc();
            std::memcpy(e->m_pCells, words, bytes);
        }
    }

    // The room whose layer list and lookups the build pass fills.
    CRoom* m_room;
    const ImageReader& m_image;
    size_t* m_budget;
    // Set by each Walk, so one reader serves both passes.
    bool m_build = false;
    int32_t m_highestId = INT32_MIN;
};

} // namespace

// ---------------------------------------------------------------------------
// Old-tile blocks

size_t COldTileBlock::Size(int32_t count) {
    // A four-byte count, then one pointer per tile, then the records. With 8-byte pointers, for
    // example, 2 tiles take 4 + 2 × (8 + kRecordSize) bytes.
    return 4 + static_cast<size_t>(count) * (sizeof(uint8_t*) + kRecordSize);
}

uint8_t* COldTileBlock::Allocate(int32_t count) {
    // A negative count gives no block, and callers treat null as an allocation failure.
    if (count < 0) return nullptr;
    auto* block = static_cast<uint8_t*>(ZQ_Alloc(Size(count)));
    if (block == nullptr) return nullptr;
    // Zeroed whole, so each record starts at zero until a caller copies tile data in.
    std::memset(block, 0, Size(count));
    std::memcpy(block, &count, 4);
    // The pointers stand unaligned after the count: written and read by copy.
    uint8_t* records = block + 4 + static_cast<size_t>(count) * sizeof(uint8_t*);
    // Each pointer names a record inside the same block, so the block is self-contained. Copying
    // it byte for byte would leave the copy's pointers pointing into the source.
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* record = records + static_cast<size_t>(i) * kRecordSize;
        std::memcpy(block + 4 + static_cast<size_t>(i) * sizeof(uint8_t*), &record, sizeof record);
    }
    // A count of 0 still gives a 4-byte block holding 0, which Count reads back as no tiles.
    return block;
}

// A null block and a negative stored count both read as 0, so loops over Count never run on them.
int32_t COldTileBlock::Count(const uint8_t* block) {
    if (block == nullptr) return 0;
    int32_t count;
    std::memcpy(&count, block, 4);
    return count < 0 ? 0 : count;
}

// Reads the pointer stored for slot i, so i must lie in [0, Count(block)): the index is not
// checked here.
uint8_t* COldTileBlock::Record(uint8_t* block, int32_t i) {
    uint8_t* record;
    std::memcpy(&record, block + 4 + static_cast<size_t>(i) * sizeof(uint8_t*), sizeof record);
    return record;
}

// The const form shares the pointer read and only adds constness back to the result.
const uint8_t* COldTileBlock::Record(const uint8_t* block, int32_t i) {
    return Record(const_cast<uint8_t*>(block), i);
}

// ---------------------------------------------------------------------------
// Building from the data

int CLayerManager::BuildRoomLayers(CRoom* room, const ImageReader& image, uint32_t offset,
                                   size_t* copyBudget) {
    // No room or no list offset means nothing to build, and 0 layers are reported.
    if (room == nullptr || offset == 0) return 0;
    // The pools are set up on first use, before the build pass draws layers and elements from
    // them.
    if (!m_bInitialised) Init();
    LayerListReader reader(room, image, copyBudget);
    // The result of the checking pass is dropped: any damage has already thrown, and a normal
    // return means the build pass will see the same valid data.
    reader.Walk(offset, false);
    const int built = reader.Walk(offset, true);
    // The watermark only rises, so layer ids created later at run time stay above every id in the
    // data.
    if (built > 0 && reader.HighestId() > m_LayerIDWatermark) m_LayerIDWatermark = reader.HighestId();
    return built;
}

LinkedList<CTileSlab> CLayerManager::GetTilesFromPool(int tileCount) {
    LinkedList<CTileSlab> slabs;
    slabs.m_DeleteType = eDelete_Keep; // discarding the list never frees the slabs
    if (tileCount <= 0) return slabs;
    // Rounds up to whole slabs of 32 tiles, for example 32 → 1 slab and 33 → 2. The sum is done in
    // 64 bits so INT_MAX + 31 cannot wrap.
    const int n = static_cast<int>((static_cast<int64_t>(tileCount) + 31) / 32);
    for (int i = 0; i < n; ++i) slabs.PushBack(GetNewTileSlab());
    return slabs;
}

// ---------------------------------------------------------------------------
// Run-time data

void CLayerManager::BuildRoomLayerRuntimeData(CRoom* room) {
    // Without a room, or when g_isNimbar is false, no run-time data is built.
    if (room == nullptr || !g_isNimbar) return;
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext) {
        // Each layer's timer restarts when its room's run-time data is built.
        layer->m_timer.Reset();
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr;) {
            // Building an instance element may take another element out of a
            // layer; never this one, which is not tied yet.
            CLayerElementBase* next = e->m_pNext;
            // Elements already initialised are skipped inside, so calling this again over the same
            // room ties only what is still untied.
            BuildElementRuntimeData(room, layer, e);
            e = next;
        }
    }
    // Every live instance not yet placed goes on a layer. The table is read
    // whole first: placing instances must not run inside its walk.
    Hash<CInstance>& table = CInstance::ID2Instance();
    const int32_t count = table.Count();
    if (count > 0) {
        // A snapshot of the live instances, so AddInstance never runs during the table's own
        // ForEach.
        CInstance** all = ZQ_AllocArray<CInstance*>(static_cast<size_t>(count));
        if (all == nullptr) throw std::bad_alloc();
        int32_t n = 0;
        table.ForEach([&](uint32_t, CInstance* instance) {
            // The n < count guard keeps the writes inside the array if the walk yields more
            // entries than Count reported, and null entries are dropped.
            if (instance != nullptr && n < count) all[n++] = instance;
        });
        for (int32_t i = 0; i < n; ++i) AddInstance(room, all[i]);
        ZQ_Free(all);
    }
    // The script instance is made once and kept until CleanRoomLayerRuntimeData deletes it.
    if (m_pScriptInstance == nullptr) m_pScriptInstance = new CInstance(0.0f, 0.0f, 0, -1, false);
    // Runs after every instance is placed, so each layer's deactivated instances are sorted over
    // their final membership.
    for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext)
        SortDeactivatedInstances(layer);
}

void CLayerManager::BuildElementRuntimeData(CRoom* room, CLayer* layer, CLayerElementBase* element) {
    // An element already carrying run-time data is left alone, which makes a second build over the
    // same room cheap.
    if (room == nullptr || layer == nullptr || element == nullptr || element->m_bRuntimeDataInitialised)
        return;
    switch (element->m_type) {
        case eLayerElementType_Background:
            BuildBackgroundElementRuntimeData(room, layer, static_cast<CLayerBackgroundElement*>(element));
            break;
        case eLayerElementType_Instance:
            BuildInstanceElementRuntimeData(room, layer, static_cast<CLayerInstanceElement*>(element));
            break;
        case eLayerElementType_OldTilemap:
            BuildOldTilemapElementRuntimeData(room, layer, static_cast<CLayerOldTilemapElement*>(element));
            break;
        case eLayerElementType_Sprite:
            BuildSpriteElementRuntimeData(room, layer, static_cast<CLayerSpriteElement*>(element));
            break;
        case eLayerElementType_Tilemap:
            BuildTilemapElementRuntimeData(room, layer, static_cast<CLayerTilemapElement*>(element));
            break;
        case eLayerElementType_ParticleSystem:
            BuildParticleElementRuntimeData(room, layer, static_cast<CLayerParticleElement*>(element));
            break;
        case eLayerElementType_Tile:
            BuildTileElementRuntimeData(room, layer, static_cast<CLayerTileElement*>(element));
            break;
        // Types with no builder are marked done anyway, so later passes do not revisit them.
        default: element->m_bRuntimeDataInitialised = true; break;
    }
}

// These element kinds keep no extra run-time data: building only marks them done, and their Clean
// counterparts below do nothing.
void CLayerManager::BuildBackgroundElementRuntimeData(CRoom*, CLayer*, CLayerBackgroundElement* e) {
    e->m_bRuntimeDataInitialised = true;
}
void CLayerManager::BuildSpriteElementRuntimeData(CRoom*, CLayer*, CLayerSpriteElement* e) {
    e->m_bRuntimeDataInitialised = true;
}
void CLayerManager::BuildTilemapElementRuntimeData(CRoom*, CLayer*, CLayerTilemapElement* e) {
    e->m_bRuntimeDataInitialised = true;
}
void CLayerManager::BuildParticleElementRuntimeData(CRoom*, CLayer*, CLayerParticleElement* e) {
    e->m_bRuntimeDataInitialised = true;
}
void CLayerManager::BuildTileElementRuntimeData(CRoom*, CLayer*, CLayerTileElement* e) {
    e->m_bRuntimeDataInitialised = true;
}

// An instance already tied to another element of the room leaves it: the
// element found for it on its layer goes back to the pool, and this element,
// now the instance's only one, is what the instance-element map names.
void CLayerManager::BuildInstanceElementRuntimeData(CRoom* room, CLayer* layer, CLayerInstanceElement* e) {
    if (room == nullptr || layer == nullptr || e == nullptr || e->m_bRuntimeDataInitialised) return;
    // A negative id, or an id with no live instance, leaves the element untied and not marked, so
    // a later build over the room can try it again.
    if (e->m_instanceID < 0) return;
    CInstance* instance = CInstance::Find(e->m_instanceID);
    if (instance == nullptr) return;
    // The instance's current tie is looked up by its layer id, then by the element on that layer
    // whose instance pointer is this instance.
    if (instance->m_onLayer && instance->m_layerID != -1) {
        CLayer* held = room->m_Layers.m_pFirst;
        while (held != nullptr && held->m_id != instance->m_layerID) held = held->m_pNext;
        CLayerElementBase* old = held != nullptr ? held->m_elements.m_pFirst : nullptr;
        while (old != nullptr && !(old->m_type == eLayerElementType_Instance &&
                                   static_cast<CLayerInstanceElement*>(old)->m_pInstance == instance))
            old = old->m_pNext;
        // The old element is taken out of both the layer and the element-id lookup before it goes
        // back to the pool, so no lookup keeps a pooled element.
        if (old != nullptr) {
            held->m_elements.Unlink(old);
            room->m_ElementLookup.Delete(old->m_id);
            // The last-looked-up cache is cleared if it names the released element, so a later
            // lookup does not return it.
            if (room->m_pLastElementLookedUp == old) room->m_pLastElementLookedUp = nullptr;
            ReleaseElement(old);
        }
    }
    e->m_pInstance = instance;
    instance->m_layerID = layer->m_id;
    instance->m_onLayer = true;
    e->m_bRuntimeDataInitialised = true;
    // Keyed by the instance id, so the map finds this element from the instance.
    room->m_InstanceElementLookup.Insert(e->m_instanceID, e);
}

void CLayerManager::BuildOldTilemapElementRuntimeData(CRoom*, CLayer*, CLayerOldTilemapElement* e) {
    if (e == nullptr) return;
    // Any slabs from an earlier build go back to the pool first. The tile block itself is kept,
    // since the slabs are rebuilt from it.
    CleanOldTilemapElementRuntimeData(e);
    const int32_t count = COldTileBlock::Count(e->m_pTiles);
    e->m_numTiles = count;
    // One slab per 32 tiles; the slab != nullptr check ends the loop early if fewer slabs arrive.
    e->m_slabs = GetTilesFromPool(count);
    CTileSlab* slab = e->m_slabs.m_pFirst;
    for (int32_t i = 0; i < count && slab != nullptr; ++i) {
        const uint8_t* p = COldTileBlock::Record(e->m_pTiles, i);
        // Tile i goes into slot i % 32 of the current slab; for example, tile 40 is slot 8 of the
        // second slab.
        RTile& t = slab->tiles[i % 32];
        t.x = static_cast<float>(LoadS32(p));
        t.y = static_cast<float>(LoadS32(p + 4));
        t.background = LoadS32(p + 8);
        t.left = LoadS32(p + 12);
        t.top = LoadS32(p + 16);
        t.width = LoadS32(p + 20);
        t.height = LoadS32(p + 24);
        // The block stores depth as an integer word, and the tile keeps it as a float.
        t.depth = static_cast<float>(LoadS32(p + 28));
        t.id = LoadS32(p + 32);
        t.xscale = LoadF32(p + 36);
        t.yscale = LoadF32(p + 40);
        // The colour word at byte 44 splits as for layer records: the low 24 bits are the blend
        // and the top byte the alpha.
        const uint32_t colour = static_cast<uint32_t>(LoadS32(p + 44));
        t.blend = colour & 0xFFFFFF;
        t.alpha = ColourAlpha(colour);
        t.visible = true;
        ++slab->count;
        // After slot 31 is filled, the next tile starts the following slab.
        if (i % 32 == 31) slab = slab->m_pNext;
    }
    e->m_bRuntimeDataInitialised = true;
}

RTile* CLayerManager::GetOldTilemapTile(CLayerOldTilemapElement* e, int i) {
    if (e == nullptr || i < 0) return nullptr;
    CTileSlab* slab = e->m_slabs.m_pFirst;
    // Walks i / 32 slabs from the first. For example, i = 70 takes two hops and then reads slot 6.
    for (int s = i / 32; s > 0 && slab != nullptr; --s) slab = slab->m_pNext;
    // Fails if the slabs run out, or if the slot lies past the tiles actually filled in that slab.
    if (slab == nullptr || i % 32 >= slab->count) return nullptr;
    return &slab->tiles[i % 32];
}

void CLayerManager::CleanElementRuntimeData(CLayerElementBase* element) {
    if (element == nullptr) return;
    switch (element->m_type) {
        case eLayerElementType_Background:
            CleanBackgroundElementRuntimeData(static_cast<CLayerBackgroundElement*>(element));
            break;
        case eLayerElementType_Instance:
            CleanInstanceElementRuntimeData(static_cast<CLayerInstanceElement*>(element));
            break;
        case eLayerElementType_OldTilemap:
            CleanOldTilemapElementRuntimeData(static_cast<CLayerOldTilemapElement*>(element));
            break;
        case eLayerElementType_Sprite:
            CleanSpriteElementRuntimeData(static_cast<CLayerSpriteElement*>(element));
            break;
        case eLayerElementType_Tilemap:
            CleanTilemapElementRuntimeData(static_cast<CLayerTilemapElement*>(element));
            break;
        case eLayerElementType_ParticleSystem:
            CleanParticleElementRuntimeData(static_cast<CLayerParticleElement*>(element));
            break;
        case eLayerElementType_Tile:
            CleanTileElementRuntimeData(static_cast<CLayerTileElement*>(element));
            break;
        default: break;
    }
    // The flag is cleared for every type, including types with no cleaner, so the next build ties
    // the element again.
    element->m_bRuntimeDataInitialised = false;
}

void CLayerManager::CleanBackgroundElementRuntimeData(CLayerBackgroundElement*) {}
void CLayerManager::CleanSpriteElementRuntimeData(CLayerSpriteElement*) {}
void CLayerManager::CleanTilemapElementRuntimeData(CLayerTilemapElement*) {}
void CLayerManager::CleanParticleElementRuntimeData(CLayerParticleElement*) {}
void CLayerManager::CleanTileElementRuntimeData(CLayerTileElement*) {}

// The instance's tie is undone only when it is this element's: an instance
// that has since moved to another element keeps that one.
void CLayerManager::CleanInstanceElementRuntimeData(CLayerInstanceElement* e) {
    // Only an element that was tied (a non-negative id and a stored pointer) can have a tie to
    // undo.
    if (e->m_instanceID >= 0 && e->m_pInstance != nullptr) {
        CInstance* instance = CInstance::Find(e->m_instanceID);
        // The id is looked up again and compared by pointer. If the id now finds a different
        // instance, or none, the instance's fields are left as they are.
        if (instance == e->m_pInstance) {
            instance->m_onLayer = false;
            instance->m_layerID = -1;
        }
    }
    e->m_pInstance = nullptr;
    e->m_bRuntimeDataInitialised = false;
}

void CLayerManager::CleanOldTilemapElementRuntimeData(CLayerOldTilemapElement* e) {
    while (CTileSlab* slab = e->m_slabs.PopFront()) ReturnTileSlab(slab);
    // Only the slabs are freed; m_pTiles stays, so a later BuildOldTilemapElementRuntimeData can
    // rebuild the tiles from the block.
    e->m_numTiles = 0;
    e->m_bRuntimeDataInitialised = false;
}

// Undoes the run-time data but keeps the layers and elements, so the room can be built again
// later.
void CLayerManager::CleanRoomLayerRuntimeData(CRoom* room) {
    if (room != nullptr) {
        for (CLayer* layer = room->m_Layers.m_pFirst; layer != nullptr; layer = layer->m_pNext)
            for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext)
                CleanElementRuntimeData(e);
    }
    // The script instance is deleted even when no room is given.
    delete m_pScriptInstance;
    m_pScriptInstance = nullptr;
}

// ---------------------------------------------------------------------------
// Cleaning and copying a room's layers

void CLayerManager::CleanRoomLayers(CRoom* room) {
    // Empties the room completely: layers and elements go back to the pools and leave every
    // lookup.
    if (room == nullptr) return;
    while (CLayer* layer = room->m_Layers.PopFront()) {
        // The lookup entry goes before the layer is released, so no pooled layer can still be
        // found by id.
        room->m_LayerLookup.Delete(layer->m_id);
        while (CLayerElementBase* e = layer->m_elements.PopFront()) {
            room->m_ElementLookup.Delete(e->m_id);
            CLayerInstanceElement* ie = AsInstance(e);
            // A -1 id never entered the instance-element map, so there is nothing to remove for
            // it.
            if (ie != nullptr && ie->m_instanceID != -1) {
                CLayerInstanceElement** held = room->m_InstanceElementLookup.Find(ie->m_instanceID);
                // Removed only when the map names this very element, so an instance since tied to
                // another element stays mapped to that one.
                if (held != nullptr && *held == ie) room->m_InstanceElementLookup.Delete(ie->m_instanceID);
            }
            // Cleaning before release undoes the instance's tie and returns any tile slabs to the
            // pool.
            CleanElementRuntimeData(e);
            ReleaseElement(e);
        }
        ReleaseLayer(layer);
    }
    // The cache may point at an element released above, so it is cleared.
    room->m_pLastElementLookedUp = nullptr;
}

namespace {

// A copy of one element for another room, or null for an element with
// nothing to copy (a background without settings, an old tilemap without
// tiles). Names are own copies.
CLayerElementBase* CopyElement(const CLayerElementBase* from) {
    // Only settings and ids are copied; run-time ties are built later for the destination room,
    // except for old tilemaps, whose built tiles come along.
    switch (from->m_type) {
        case eLayerElementType_Background: {
            auto* f = static_cast<const CLayerBackgroundElement*>(from);
            if (f->m_pBackground == nullptr) return nullptr;
            // The settings block is copied by value into the copy's own allocation, so the two
            // rooms never share it.
            auto* back = static_cast<CBackVT2*>(ZQ_Alloc(sizeof(CBackVT2)));
            if (back == nullptr) throw std::bad_alloc();
            *back = *f->m_pBackground;
            CLayerBackgroundElement* e = CLayerManager::GetNewBackgroundElement();
            e->m_pBackground = back;
            return e;
        }
        case eLayerElementType_Instance: {
            CLayerInstanceElement* e = CLayerManager::GetNewInstanceElement();
            // Only the id is copied; the instance is tied when the destination's run-time data is
            // built.
            e->m_instanceID = static_cast<const CLayerInstanceElement*>(from)->m_instanceID;
            return e;
        }
        case eLayerElementType_OldTilemap: {
            auto* f = static_cast<const CLayerOldTilemapElement*>(from);
            // An old tilemap with neither a tile block nor any built slabs has nothing to copy.
            if (f->m_pTiles == nullptr && f->m_slabs.m_Count == 0) return nullptr;
            uint8_t* block = nullptr;
            if (f->m_pTiles != nullptr) {
                const int32_t count = COldTileBlock::Count(f->m_pTiles);
                // A fresh block with its own pointer table; records are copied one by one, so the
                // copy's pointers lead into the copy.
                block = COldTileBlock::Allocate(count);
                if (block == nullptr) throw std::bad_alloc();
                for (int32_t i = 0; i < count; ++i)
                    std::memcpy(COldTileBlock::Record(block, i), COldTileBlock::Record(f->m_pTiles, i),
                                COldTileBlock::kRecordSize);
            }
            CLayerOldTilemapElement* e = CLayerManager::GetNewOldTilemapElement();
            e->m_pTiles = block;
            // Built slabs are copied too, with each slab's fill count, so the copy's tiles can be
            // used without a rebuild.
            for (const CTileSlab* s = f->m_slabs.m_pFirst; s != nullptr; s = s->m_pNext) {
                CTileSlab* slab = CLayerManager::GetNewTileSlab();
                std::memcpy(slab->tiles, s->tiles, sizeof slab->tiles);
                slab->count = s->count;
                e->m_slabs.PushBack(slab);
            }
            // When slabs came along, the copy is already built: marking it stops
            // BuildElementRuntimeData from rebuilding it.
            if (f->m_slabs.m_Count > 0) {
                // The tile count goes with the tiles, so the copy reads as
                // many as the source.
                e->m_numTiles = f->m_numTiles;
                e->m_bRuntimeDataInitialised = true;
            }
            return e;
        }
        case eLayerElementType_Sprite: {
            CLayerSpriteElement* e = CLayerManager::GetNewSpriteElement();
            auto* f = static_cast<const CLayerSpriteElement*>(from);
            e->m_sprite = f->m_sprite;
            e->m_imageIndex = f->m_imageIndex;
            e->m_imageSpeed = f->m_imageSpeed;
            e->m_speedType = f->m_speedType;
            e->m_xscale = f->m_xscale;
            e->m_yscale = f->m_yscale;
            e->m_angle = f->m_angle;
            e->m_blend = f->m_blend;
            e->m_alpha = f->m_alpha;
            e->m_x = f->m_x;
            e->m_y = f->m_y;
            return e;
        }
        case eLayerElementType_Tilemap: {
            auto* f = static_cast<const CLayerTilemapElement*>(from);
            uint32_t* cells = nullptr;
            // Either side at 0 or below gives no cells, and then the copy's cell pointer stays
            // null.
            const size_t n = f->m_width > 0 && f->m_height > 0
                                 ? static_cast<size_t>(f->m_width) * static_cast<size_t>(f->m_height)
                                 : 0;
            // The cell array is copied, so the two rooms never share cells.
            if (n > 0 && f->m_pCells != nullptr) {
                cells = ZQ_AllocArray<uint32_t>(n);
                if (cells == nullptr) throw std::bad_alloc();
                std::memcpy(cells, f->m_pCells, n * sizeof(uint32_t));
            }
            CLayerTilemapElement* e = CLayerManager::GetNewTilemapElement();
            e->m_tileset = f->m_tileset;
            e->m_x = f->m_x;
            e->m_y = f->m_y;
            e->m_width = f->m_width;
            e->m_height = f->m_height;
            e->m_frame = f->m_frame;
            e->m_pCells = cells;
            return e;
        }
        case eLayerElementType_ParticleSystem: {
            CLayerParticleElement* e = CLayerManager::GetNewParticleElement();
            // Only the system id is copied.
            e->m_systemID = static_cast<const CLayerParticleElement*>(from)->m_systemID;
            return e;
        }
        case eLayerElementType_Tile: {
            CLayerTileElement* e = CLayerManager::GetNewTileElement();
            auto* f = static_cast<const CLayerTileElement*>(from);
            e->m_visible = f->m_visible;
            e->m_background = f->m_background;
            e->m_x = f->m_x;
            e->m_y = f->m_y;
            e->m_width = f->m_width;
            e->m_height = f->m_height;
            e->m_xscale = f->m_xscale;
            e->m_yscale = f->m_yscale;
            e->m_angle = f->m_angle;
            e->m_blend = f->m_blend;
            e->m_alpha = f->m_alpha;
            e->m_left = f->m_left;
            e->m_top = f->m_top;
            return e;
        }
        // Unknown element types are not copied.
        default: return nullptr;
    }
}

} // namespace

void CLayerManager::DuplicateRoomLayers(CRoom* dest, const CRoom* source) {
    // Copying a room onto itself returns early, since the clean below would otherwise empty the
    // source.
    if (dest == nullptr || source == nullptr || dest == source) return;
    // Whatever layers dest had are released before the copy.
    CleanRoomLayers(dest);
    for (const CLayer* from = source->m_Layers.m_pFirst; from != nullptr; from = from->m_pNext) {
        CLayer* layer = GetNewLayer();
        // Layer and element ids are kept from the source, so lookups by id find the same layers
        // and elements in both rooms.
        layer->m_id = from->m_id;
        layer->m_depth = from->m_depth;
        layer->m_xoffset = from->m_xoffset;
        layer->m_yoffset = from->m_yoffset;
        layer->m_hspeed = from->m_hspeed;
        layer->m_vspeed = from->m_vspeed;
        layer->m_visible = from->m_visible;
        layer->m_beginScript = from->m_beginScript;
        layer->m_endScript = from->m_endScript;
        layer->m_shader = from->m_shader;
        // Linked first, so that the copies made so far go back to the pools
        // with it when an allocation fails.
        dest->m_Layers.PushBack(layer);
        // Pushed onto the end, so the copy keeps the source's layer order.
        dest->m_LayerLookup.Insert(layer->m_id, layer);
        if (from->m_pName != nullptr) {
            layer->m_pName = ZQStrDup(from->m_pName);
            if (layer->m_pName == nullptr) throw std::bad_alloc();
        }
        for (const CLayerElementBase* f = from->m_elements.m_pFirst; f != nullptr; f = f->m_pNext) {
            CLayerElementBase* e = CopyElement(f);
            // Elements CopyElement returns null for are skipped, and the layer keeps the rest.
            if (e == nullptr) continue;
            e->m_id = f->m_id;
            // The copy keeps its source's id, so m_CurrentElementID is not advanced here.
            AddElementToLayer(dest, layer, e, false);
            SetElementName(e, f->m_pName);
        }
    }
}
