// Attachments made at run time from sprite frames, the slot look-ups that
// show any skin's or made attachment, and bone data and state through maps.
#include <cstring>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "model/assets/sprite.h"
#include "render/page_entry.h"
#include "render/texture_table.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/attachment.h"
#include "skeleton/runtime/bone.h"
#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// Stores `number` as a real under `key`, replacing any value already there; the temporary key
// string is released once Replace returns, and the real value needs no release.
void Put(CDS_Map* map, const char* key, double number) {
    RValue k{}, v{};
    ZQCreateString(&k, key);
    v.kind = VALUE_REAL;
    v.val = number;
    map->Replace(k, v);
    FREE_RValue(&k);
}

// The same as Put for a string value; both temporary strings are released after the replace.
void PutString(CDS_Map* map, const char* key, const char* text) {
    RValue k{}, v{};
    ZQCreateString(&k, key);
    ZQCreateString(&v, text);
    map->Replace(k, v);
    FREE_RValue(&k);
    FREE_RValue(&v);
}

// Stores the map's number under `key` into `target` when the key is there.
void Take(const CDS_Map* map, const char* key, float* target) {
    RValue k{};
    ZQCreateString(&k, key);
    const DsMapEntry* entry = map->Find(k);
    FREE_RValue(&k);
    // An absent key leaves `target` untouched, so the setters below change only the fields whose
    // keys the caller put in the map.
    if (entry != nullptr) *target = static_cast<float>(REAL_RValue(&entry->value));
}

// Runs `fill` on the named bone and the map of that id under the data-structure
// lock; false, doing nothing, for a bone or map that does not exist.
template <typename Fill>
bool WithBoneMap(spSkeleton* skeleton, const char* boneName, int mapId, Fill fill) {
    // The bone is looked up before the lock is taken, so an unknown bone or a null name returns at
    // once; from the next line, DS_AutoMutex holds the lock through the map look-up and `fill`
    // until return.
    spBone* bone =
        skeleton != nullptr && boneName != nullptr ? spSkeleton_findBone(skeleton, boneName) : nullptr;
    if (bone == nullptr) return false;
    DS_AutoMutex lock;
    CDS_Map* map = themaps.Get(mapId);
    if (map == nullptr) return false;
    fill(bone, map);
    return true;
}

} // namespace

// A null name clears the slot. Otherwise, unless `madeOnly` is set, the search runs through the
// current skin, then each other data skin in order, and then the attachments made at run time, and
// the first match by name wins. An unknown slot or name leaves the slot as it was.
void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool madeOnly) {
    if (m_skeleton == nullptr || slotName == nullptr) return;
    const int index = spSkeleton_findSlotIndex(m_skeleton, slotName);
    if (index < 0) return;
    spSlot* slot = m_skeleton->slots[index];
    if (name == nullptr) {
        spSlot_setAttachment(slot, nullptr);
        return;
    }
    if (!madeOnly) {
        spAttachment* found =
            m_skeleton->skin != nullptr ? spSkin_getAttachment(m_skeleton->skin, index, name) : nullptr;
        // The current skin is skipped because it was already searched; with no current skin every
        // data skin is tried.
        for (int i = 0; found == nullptr && i < m_data->skinsCount; ++i)
            if (m_data->skins[i] != m_skeleton->skin)
                found = spSkin_getAttachment(m_data->skins[i], index, name);
        if (found != nullptr) {
            spSlot_setAttachment(slot, found);
            return;
        }
    }
    // Made attachments are searched in creation order, so with duplicate names the earliest one is
    // used.
    for (int i = 0; i < m_madeCount; ++i) {
        if (std::strcmp(m_madeAttachments[i]->name, name) == 0) {
            spSlot_setAttachment(slot, m_madeAttachments[i]);
            return;
        }
    }
}

// Returns an empty string, not null, when the slot is unknown or shows no attachment.
const char* CSkeletonInstance::GetAttachment(const char* slotName) const {
    const spSlot* slot =
        m_skeleton != nullptr && slotName != nullptr ? spSkeleton_findSlot(m_skeleton, slotName) : nullptr;
    return slot != nullptr && slot->attachment != nullptr ? slot->attachment->name : "";
}

// Returns the caller's own `name` pointer when any data skin (current or not) or any made
// attachment has it for that slot, else null; an unknown slot still lets the made attachments
// match.
const char* CSkeletonInstance::FindAttachment(const char* slotName, const char* name) const {
    if (m_skeleton == nullptr || slotName == nullptr || name == nullptr) return nullptr;
    const int index = spSkeleton_findSlotIndex(m_skeleton, slotName);
    if (index >= 0)
        for (int i = 0; i < m_data->skinsCount; ++i)
            if (spSkin_getAttachment(m_data->skins[i], index, name) != nullptr) return name;
    for (int i = 0; i < m_madeCount; ++i)
        if (std::strcmp(m_madeAttachments[i]->name, name) == 0) return name;
    return nullptr;
}

// Grows the two parallel arrays by one on each call, copying the old entries, so
// m_madeAttachments[i] stays paired with m_madeAtlases[i]; returns the new count, e.g. 3 after the
// third store.
int CSkeletonInstance::StoreAttachment(spAttachment* attachment, spAtlas* atlas) {
    auto** attachments = new spAttachment*[m_madeCount + 1];
    auto** atlases = new spAtlas*[m_madeCount + 1];
    for (int i = 0; i < m_madeCount; ++i) {
        attachments[i] = m_madeAttachments[i];
        atlases[i] = m_madeAtlases[i];
    }
    attachments[m_madeCount] = attachment;
    atlases[m_madeCount] = atlas;
    delete[] m_madeAttachments;
    delete[] m_madeAtlases;
    m_madeAttachments = attachments;
    m_madeAtlases = atlases;
    return ++m_madeCount;
}

// Wraps one texture page in a one-page, one-region atlas, lets an atlas attachment loader make a
// region attachment from it, then overrides its size and transform. left/top/right/bottom are the
// region's UVs on that page. The atlas is kept with the attachment through StoreAttachment; if no
// attachment is made, the atlas is disposed and nothing is stored.
void CSkeletonInstance::CreateAttachment(const char* name, const char* pageName, short textureIndex,
                                         int width, int height, float left, float top, float right,
                                         float bottom, float x, float y, float xscale, float yscale,
                                         float rotation) {
    if (m_data == nullptr || name == nullptr) return;
    spAtlas* atlas = spAtlas_create("", 0, "", nullptr);
    if (atlas == nullptr) return;
    spAtlasPage* page = spAtlasPage_create(atlas, pageName != nullptr ? pageName : "");
    const TextureEntry* texture = GR_Texture_Entry(textureIndex);
    // For an unknown texture index the page size falls back to 0 by 0.
    page->texture = SkeletonPage_TextureHandle(textureIndex);
    page->width = texture != nullptr ? texture->width : 0;
    page->height = texture != nullptr ? texture->height : 0;
    atlas->pages = page;
    spAtlasRegion* region = spAtlasRegion_create();
    region->name = _spCopyString(name);
    // The region is untrimmed: its packed and original sizes are the same.
    region->width = region->untrimmedWidth = width;
    region->height = region->untrimmedHeight = height;
    region->minU = left;
    region->minV = top;
    region->maxU = right;
    region->maxV = bottom;
    region->page = page;
    atlas->regions = region;

    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    // The loader exists only to make this one attachment, and it is disposed straight after; the
    // first data skin, if there is one, is passed as the skin.
    spAttachment* attachment = loader != nullptr
                                   ? spAttachmentLoader_createAttachment(
                                         &loader->super, m_data->skinsCount > 0 ? m_data->skins[0] : nullptr,
                                         SP_ATTACHMENT_REGION, name, name)
                                   : nullptr;
    if (loader != nullptr) spAttachmentLoader_dispose(&loader->super);
    if (attachment == nullptr) {
        spAtlas_dispose(atlas); // its page names a texture it does not own
        return;
    }
    // The cast relies on the loader having made the SP_ATTACHMENT_REGION type that was requested.
    auto* r = reinterpret_cast<spRegionAttachment*>(attachment);
    r->width = static_cast<float>(width);
    r->height = static_cast<float>(height);
    r->x = x;
    r->y = y;
    r->scaleX = xscale;
    r->scaleY = yscale;
    r->rotation = rotation;
    // The offset is recomputed after size, position, scale and rotation change, so that they take
    // effect.
    spRegionAttachment_updateOffset(r);
    StoreAttachment(attachment, atlas);
}

// Turns the frame's pixel rectangle on its texture page into UVs by multiplying by the page's
// inverse size. For example, a 32x16 frame at (64,0) on a 256-wide page gives left 0.25 and right
// 0.375. The frame's trim offset is subtracted from x and y. An unknown page uses an inverse of 1,
// which leaves the coordinates in pixels.
void CSkeletonInstance::CreateAttachment(const char* name, const CSprite* sprite, int frame, float x, float y,
                                         float xscale, float yscale, float rotation) {
    if (sprite == nullptr) return;
    const ZQTPageEntry* entry = sprite->m_numb > 0 ? sprite->FrameEntry(frame) : nullptr;
    if (entry == nullptr) {
        rel_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->m_name != nullptr ? sprite->m_name : "");
        return;
    }
    const TextureEntry* texture = GR_Texture_Entry(entry->page);
    const float rw = texture != nullptr ? texture->invWidth : 1.0f;
    const float rh = texture != nullptr ? texture->invHeight : 1.0f;
    CreateAttachment(name, sprite->m_name, entry->page, entry->width, entry->height, entry->x * rw,
                     entry->y * rh, (entry->x + entry->width) * rw, (entry->y + entry->height) * rh,
                     x - entry->xOffset, y - entry->yOffset, xscale, yscale, rotation);
}

// Only region attachments are copied. A new made attachment is rebuilt from the atlas's first
// region and page, with the source's position, scale and rotation. The texture id comes back from
// the page's texture handle.
void CSkeletonInstance::CloneAttachment(const spAttachment* attachment, const spAtlas* atlas) {
    if (attachment == nullptr || attachment->type != SP_ATTACHMENT_REGION || atlas == nullptr ||
        atlas->regions == nullptr || atlas->pages == nullptr)
        return;
    const auto* r = reinterpret_cast<const spRegionAttachment*>(attachment);
    const spAtlasRegion* region = atlas->regions;
    CreateAttachment(region->name, atlas->pages->name,
                     static_cast<short>(SkeletonPage_TextureId(atlas->pages->texture)), region->width,
                     region->height, region->minU, region->minV, region->maxU, region->maxV, r->x, r->y,
                     r->scaleX, r->scaleY, r->rotation);
}

// Writes the bone's data values, not its posed values. The 'parent' key is written only for a bone
// that has a parent.
bool CSkeletonInstance::GetBoneData(const char* boneName, int mapId) {
    return WithBoneMap(m_skeleton, boneName, mapId, [](spBone* bone, CDS_Map* map) {
        const spBoneData* d = bone->data;
        Put(map, "length", d->length);
        Put(map, "x", d->x);
        Put(map, "y", d->y);
        Put(map, "angle", d->rotation);
        Put(map, "xscale", d->scaleX);
        Put(map, "yscale", d->scaleY);
        if (d->parent != nullptr) PutString(map, "parent", d->parent->name);
    });
}

// Writes into the bone's data object rather than the posed bone, and only for keys present in the
// map.
bool CSkeletonInstance::SetBoneData(const char* boneName, int mapId) {
    return WithBoneMap(m_skeleton, boneName, mapId, [](spBone* bone, CDS_Map* map) {
        spBoneData* d = bone->data;
        Take(map, "length", &d->length);
        Take(map, "x", &d->x);
        Take(map, "y", &d->y);
        Take(map, "angle", &d->rotation);
        Take(map, "xscale", &d->scaleX);
        Take(map, "yscale", &d->scaleY);
    });
}

// Gives local values plus world values as they stand after the last world transform update; no
// update is run here.
bool CSkeletonInstance::GetBoneState(const char* boneName, int mapId) {
    return WithBoneMap(m_skeleton, boneName, mapId, [](spBone* bone, CDS_Map* map) {
        Put(map, "x", bone->x);
        Put(map, "y", bone->y);
        Put(map, "angle", bone->rotation);
        Put(map, "xscale", bone->scaleX);
        Put(map, "yscale", bone->scaleY);
        Put(map, "worldX", bone->worldX);
        Put(map, "worldY", bone->worldY);
        Put(map, "worldAngleX", spBone_getWorldRotationX(bone));
        Put(map, "worldAngleY", spBone_getWorldRotationY(bone));
        Put(map, "worldScaleX", spBone_getWorldScaleX(bone));
        Put(map, "worldScaleY", spBone_getWorldScaleY(bone));
        Put(map, "appliedAngle", bone->appliedRotation);
        Put(map, "worldSignX", bone->worldSignX);
        Put(map, "worldSignY", bone->worldSignY);
        if (bone->parent != nullptr) PutString(map, "parent", bone->parent->data->name);
    });
}

// Only local values are set; the world values shown by GetBoneState change only after the next
// world transform update.
bool CSkeletonInstance::SetBoneState(const char* boneName, int mapId) {
    return WithBoneMap(m_skeleton, boneName, mapId, [](spBone* bone, CDS_Map* map) {
        Take(map, "x", &bone->x);
        Take(map, "y", &bone->y);
        Take(map, "angle", &bone->rotation);
        Take(map, "xscale", &bone->scaleX);
        Take(map, "yscale", &bone->scaleY);
    });
}
