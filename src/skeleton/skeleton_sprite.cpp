// Skeleton sprites: made from a sprite record's payload or from a ".json" and
// ".atlas" file pair, and the lists the skeleton built-ins read.
#include "skeleton/skeleton_sprite.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/console.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "model/assets/sprite.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton/runtime/skeleton_json.h"
#include "skeleton/skeleton_text_key.h"
#include "sprites/skeleton_hooks.h"

// Set only by the SetDrawInstance hook below and cleared by SkeletonSprite_Reset, so it keeps the
// last instance handed over until one of those runs again.
CInstance* CSkeletonSprite::ms_drawInstance = nullptr;
// The record constructor points this into the record's own bytes, past both text sections, and the
// path constructor empties it. It keeps the last constructor's values until the next sprite is
// built or SkeletonSprite_Reset runs.
SkeletonTextureSource gs_skeletonTexture;
bool g_bFreeingSkeletonSprite = false;

// Undoes SkeletonPage_TextureHandle: a null handle gives -1, and a handle holding 6 gives texture
// 5.
int SkeletonPage_TextureId(const void* pageTexture) {
    return static_cast<int>(reinterpret_cast<intptr_t>(pageTexture)) - 1;
}

// A negative id becomes null, so passing null back to SkeletonPage_TextureId gives -1 again; id 0
// is stored as 1 and so stays apart from no texture.
void* SkeletonPage_TextureHandle(int id) {
    return id < 0 ? nullptr : reinterpret_cast<void*>(static_cast<intptr_t>(id) + 1);
}

namespace {

// A terminated, descrambled copy of one text section.
std::string DecodedText(const char* data, unsigned length) {
    // The copy is descrambled rather than the game data, and c_str() then gives the readers a
    // terminated text. The caller must supply at least `length` readable bytes.
    std::string text(data, length);
    // Lengths past INT_MAX are cut to fit SimpleDecode's int, so any bytes beyond that stay
    // scrambled.
    CSkeletonSprite::SimpleDecode(reinterpret_cast<unsigned char*>(text.data()),
                                  length > INT_MAX ? INT_MAX : static_cast<int>(length));
    return text;
}

void AppendString(CDS_List* list, const char* text) {
    // A null name is appended as an empty string, so the list always gains one entry per call.
    RValue value{};
    ZQCreateString(&value, text != nullptr ? text : "");
    list->Add(&value);
    FREE_RValue(&value);
}

} // namespace

void CSkeletonSprite::SimpleDecode(unsigned char* data, int length) {
    // SkeletonText_Descramble restarts its key at the seed on every call, so a section must be
    // passed whole, from its first byte, in a single call.
    if (data == nullptr || length <= 0) return;
    SkeletonText_Descramble(data, static_cast<size_t>(length));
}

// The record is laid out as JSON, then atlas, then texture bytes; e.g. JSON 100 and atlas 40 put
// the texture at data + 140.
CSkeletonSprite::CSkeletonSprite(const char* data, unsigned jsonLength, unsigned atlasLength,
                                 unsigned textureSize, unsigned textureWidth, unsigned textureHeight) {
    // The atlas reader takes its length as an int.
    if (data == nullptr || atlasLength > INT_MAX) return;
    // Set before spAtlas_create so that the atlas hooks loading the pages read this record's image
    // and size.
    gs_skeletonTexture.data = reinterpret_cast<const uint8_t*>(data) + jsonLength + atlasLength;
    gs_skeletonTexture.size = textureSize;
    gs_skeletonTexture.width = static_cast<int>(textureWidth > INT_MAX ? INT_MAX : textureWidth);
    gs_skeletonTexture.height = static_cast<int>(textureHeight > INT_MAX ? INT_MAX : textureHeight);
    // Each section is descrambled from its own start, since the key stream restarts per section.
    const std::string json = DecodedText(data, jsonLength);
    const std::string atlas = DecodedText(data + jsonLength, atlasLength);
    // With no atlas, m_json and m_data stay null and HasData() is false.
    m_atlas = spAtlas_create(atlas.c_str(), static_cast<int>(atlas.size()), "", nullptr);
    // Attachments are looked up in the atlas: without one there is nothing
    // to bind them to, and no skeleton.
    if (m_atlas == nullptr) return;
    // The JSON reader resolves attachments through this atlas, so it must be created after it; if
    // either step fails, m_data stays null.
    m_json = spSkeletonJson_create(m_atlas);
    if (m_json != nullptr) m_data = spSkeletonJson_readSkeletonData(m_json, json.c_str());
}

CSkeletonSprite::CSkeletonSprite(const char* path) {
    if (path == nullptr) return;
    // The last "." ends the name; the last separator ends the folder. A path
    // without a separator has an empty folder.
    const size_t length = std::strlen(path);
    size_t nameEnd = length;
    size_t nameStart = 0;
    // Scanning backwards, the first dot met is the last one in the path and the first separator
    // stops the scan. E.g. "skel/hero.v2.json" gives folder "skel/" and name "hero.v2", while
    // "hero" gives folder "" and name "hero".
    for (size_t i = length; i-- > 0;) {
        if (path[i] == '.' && nameEnd == length) nameEnd = i;
        if (path[i] == '/' || path[i] == '\\') {
            nameStart = i + 1;
            break;
        }
    }
    if (nameEnd < nameStart) nameEnd = length;
    const std::string directory(path, nameStart);
    const std::string name(path + nameStart, nameEnd - nameStart);
    // An empty source means page images come from files, not from a record left over from an
    // earlier sprite.
    gs_skeletonTexture = SkeletonTextureSource{};
    // Whatever extension the path had is dropped: LoadFromFile adds ".atlas" and ".json" itself.
    LoadFromFile(name.c_str(), directory.c_str());
}

bool CSkeletonSprite::LoadFromFile(const char* name, const char* directory) {
    // The folder is joined as it stands, so a non-empty one must end with a separator, as the
    // constructor's does.
    const std::string atlasPath = std::string(directory) + name + ".atlas";
    m_atlas = spAtlas_createFromFile(atlasPath.c_str(), nullptr);
    if (m_atlas != nullptr && m_atlas->regions != nullptr)
        dbg_csol->Output("First region name: %s, x: %d, y: %d\n", m_atlas->regions->name, m_atlas->regions->x,
                         m_atlas->regions->y);
    if (m_atlas != nullptr && m_atlas->pages != nullptr)
        dbg_csol->Output("First page name: %s, size: %d, %d\n", m_atlas->pages->name, m_atlas->pages->width,
                         m_atlas->pages->height);
    // On failure m_json and m_data stay null.
    if (m_atlas == nullptr) {
        dbg_csol->Output("Error: Unable to read atlas file: %s\n", atlasPath.c_str());
        return false;
    }
    const std::string jsonPath = std::string(directory) + name + ".json";
    m_json = spSkeletonJson_create(m_atlas);
    // If the read fails, the atlas is kept and freed by the destructor, and the reader's error
    // text is printed below.
    if (m_json != nullptr) m_data = spSkeletonJson_readSkeletonDataFile(m_json, jsonPath.c_str());
    if (m_data != nullptr) {
        if (m_data->defaultSkin != nullptr)
            dbg_csol->Output("Default skin name: %s\n", m_data->defaultSkin->name);
        return true;
    }
    dbg_csol->Output("Error: %s\n", m_json != nullptr && m_json->error != nullptr ? m_json->error : "");
    return false;
}

CSkeletonSprite::~CSkeletonSprite() {
    // The data and its reader are disposed before the atlas they were built from.
    if (m_data != nullptr) spSkeletonData_dispose(m_data);
    if (m_json != nullptr) spSkeletonJson_dispose(m_json);
    // The flag brackets only the atlas disposal, so page textures are freed here and not when
    // atlases made for attachments go.
    g_bFreeingSkeletonSprite = true;
    if (m_atlas != nullptr) spAtlas_dispose(m_atlas);
    g_bFreeingSkeletonSprite = false;
}

void CSkeletonSprite::GetAnimationList(CDS_List* list) const {
    if (list == nullptr || m_data == nullptr) return;
    // Names are appended in the skeleton data's order; a count of 0 appends nothing.
    for (int i = 0; i < m_data->animationsCount; ++i) AppendString(list, m_data->animations[i]->name);
}

void CSkeletonSprite::GetSkinList(CDS_List* list) const {
    if (list == nullptr || m_data == nullptr) return;
    for (int i = 0; i < m_data->skinsCount; ++i) AppendString(list, m_data->skins[i]->name);
}

void CSkeletonSprite::GetSlotData(CDS_List* list) const {
    if (list == nullptr || m_data == nullptr) return;
    // The lock is held across every map creation and list append.
    DS_AutoMutex lock;
    for (int i = 0; i < m_data->slotsCount; ++i) {
        const spSlotData* slot = m_data->slots[i];
        const int map = dsMapCreate();
        // If a map cannot be made, the loop stops, and maps already appended stay in the list.
        if (map < 0) return;
        dsMapAddString(map, "name", slot->name);
        dsMapAddString(map, "bone", slot->boneData != nullptr ? slot->boneData->name : "");
        // A slot without a bone gives "", and one without an attachment gives "(none)".
        dsMapAddString(map, "attachment", slot->attachmentName != nullptr ? slot->attachmentName : "(none)");
        RValue id{};
        id.kind = VALUE_REAL;
        // The list holds the map's id as a real value, not the map itself.
        id.val = map;
        list->Add(&id);
    }
}

// ---------------------------------------------------------------------------
// The sprite module's side

namespace {

bool LoadSpriteFile(CSprite* sprite, const char* path) {
    // The new skeleton is checked before the sprite is touched, so a failed load leaves the
    // current skeleton in place.
    auto* skeleton = new CSkeletonSprite(path);
    if (!skeleton->HasData()) {
        delete skeleton;
        return false;
    }
    delete sprite->m_pSkeletonSprite;
    sprite->m_pSkeletonSprite = skeleton;
    return true;
}

void LoadSpriteRecord(CSprite* sprite, const uint8_t* data, uint32_t json, uint32_t atlas, uint32_t texture,
                      uint32_t width, uint32_t height) {
    // The old skeleton is replaced without a HasData check, so a record that does not parse leaves
    // a skeleton without data.
    delete sprite->m_pSkeletonSprite;
    sprite->m_pSkeletonSprite =
        new CSkeletonSprite(reinterpret_cast<const char*>(data), json, atlas, texture, width, height);
}

void FreeSprite(CSprite* sprite) {
    delete sprite->m_pSkeletonSprite;
    // Nulling the pointer makes a later draw skip the sprite and a second free delete nothing.
    sprite->m_pSkeletonSprite = nullptr;
}

void DrawSprite(const CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                uint32_t colour, float alpha) {
    // A sprite without a skeleton draws nothing.
    if (sprite->m_pSkeletonSprite != nullptr)
        sprite->m_pSkeletonSprite->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
}

void SetDrawInstance(CInstance* instance) {
    CSkeletonSprite::ms_drawInstance = instance;
}

} // namespace

void Skeleton_InstallSpriteHooks() {
    // Once installed, the sprite module reaches this file only through these function pointers.
    g_skeletonHooks.loadFile = LoadSpriteFile;
    g_skeletonHooks.loadRecord = LoadSpriteRecord;
    g_skeletonHooks.freeSprite = FreeSprite;
    g_skeletonHooks.draw = DrawSprite;
    g_skeletonHooks.setDrawInstance = SetDrawInstance;
}

// Restores the start state of all three globals, including a freeing flag that may have been left
// set.
void SkeletonSprite_Reset() {
    CSkeletonSprite::ms_drawInstance = nullptr;
    gs_skeletonTexture = SkeletonTextureSource{};
    g_bFreeingSkeletonSprite = false;
}
