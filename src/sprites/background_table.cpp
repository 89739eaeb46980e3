// The background table: loading "BGND", the lookups rooms and scripts use,
// and the operations that add, replace, copy and delete backgrounds.
#include "sprites/background_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/os/load_save.h"
#include "core/registries/resource_table.h"
#include "data/ds_map.h"
#include "room/background_hooks.h"
#include "sprites/background.h"
#include "world/step/async_events.h"

namespace {

// Every function here reaches backgrounds through this one table, so an index handed to scripts is
// a position in it and stays tied to that slot until the slot is deleted or replaced.
CResourceTable<CBackground> g_Backgrounds;

// Name given to each background this file appends or creates in an empty slot, whether it comes
// from a file, a URL, a copy or nothing at all.
constexpr const char* kNewBackgroundName = "__newbackground";

bool IsURL(const char* name) {
    return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0;
}

// The save area is checked before the bundle, and a match in either one is enough.
bool FileFound(const char* name) {
    return LoadSave::SaveFileExists(name) || LoadSave::BundleFileExists(name);
}

// A background whose image comes from a URL: its index and its flags,
// packed as transparent + 2 x smooth + 4 x preload.
struct BackgroundRequest {
    // Slot the decoded image is written into when the download completes.
    int index;
    // Example: transparent and preload without smoothing packs to 1 + 4 = 5, which the callback
    // unpacks with & 1, & 2 and & 4.
    int flags;
};

// Nulling the pointer after the delete means a repeated call deletes nullptr, which does nothing.
void BackgroundCleanup(HTTP_REQ_CONTEXT* entry) {
    delete static_cast<BackgroundRequest*>(entry->m_pUserData);
    entry->m_pUserData = nullptr;
}

// Returns HTTP_Get's id; on a negative id the request is deleted here, otherwise it is left to the
// HTTP layer, which was handed BackgroundCleanup to free it.
int StartBackgroundDownload(const char* url, int index, bool transparent, bool smooth, bool preload) {
    auto* owned = new BackgroundRequest{index, (transparent ? 1 : 0) + (smooth ? 2 : 0) + (preload ? 4 : 0)};
    const int id = LoadSave::HTTP_Get(url, &ASYNCFunc_BackgroundAdd, &BackgroundCleanup, owned);
    if (id < 0) delete owned;
    return id;
}

} // namespace

// ---------------------------------------------------------------------------
// Loading and shut-down

void Background_Init() {
    // Init and Free do the same thing: both empty the table.
    g_Backgrounds.Clear();
}

void Background_Load(ImageReader& chunk) {
    // The names copied out add up to at most the load budget: records are
    // reached by offset, so a small file could otherwise name one huge
    // string from every index. Tile data stays in place and costs nothing.
    const size_t budget = GameData_LoadBudget(chunk.ImageLength());
    // Each name costs its length plus one for the terminator, and a missing name costs 1; for
    // example, "sky" and "grass" together cost 4 + 6 = 10 bytes.
    size_t copied = 0;
    // Called with each record's index and offset; a failure in any record leaves the previous
    // table in place.
    g_Backgrounds.Load(chunk, "background count is too large", [&](int i, uint32_t offset) {
        ImageReader record = chunk.At(offset);
        // The record's first field is the offset of the background's name among the chunk's
        // strings.
        const char* name = chunk.String(record.Peek<uint32_t>(record.Position()));
        copied += (name != nullptr ? std::strlen(name) : 0) + 1;
        // The check runs before the background is built, so an oversized name list stops the load
        // at the first record that crosses the budget.
        if (copied > budget)
            GameData_Fail(chunk.Chunk(),
                          "background %d at offset %u: the names add up to more than the %zu bytes a file of "
                          "this size may load",
                          i, offset, budget);
        auto background = std::make_unique<CBackground>();
        background->LoadFromChunk(record);
        return CResourceRecord<CBackground>{std::move(background), name};
    });
}

// Empty slots are skipped; each background gets its texture before its local entries.
void Background_InitTextures() {
    for (int i = 0; i < g_Backgrounds.Number(); ++i)
        if (CBackground* b = g_Backgrounds.Data(i)) {
            b->InitTexture();
            b->InitLocalTPE();
        }
}

void Background_FreeTextures() {
    for (int i = 0; i < g_Backgrounds.Number(); ++i)
        if (CBackground* b = g_Backgrounds.Data(i)) b->FreeTexture();
}

void Background_Free() {
    g_Backgrounds.Clear();
}

// Shut-down runs after the display has closed: the texture table frees the
// textures next, so the backgrounds only let go of them.
void FINALIZE_Background() {
    // The backgrounds must drop their textures while they still exist, which is why this loop
    // comes before Clear.
    for (int i = 0; i < g_Backgrounds.Number(); ++i)
        if (CBackground* b = g_Backgrounds.Data(i)) b->ForgetTexture();
    g_Backgrounds.Clear();
}

// ---------------------------------------------------------------------------
// Lookups

int Background_Number() {
    return g_Backgrounds.Number();
}

bool Background_Exists(int index) {
    return g_Backgrounds.Exists(index);
}

CBackground* Background_Data(int index) {
    return g_Backgrounds.Data(index);
}

const char* Background_Name(int index) {
    return g_Backgrounds.Name(index);
}

int Background_Find(const char* name) {
    return g_Backgrounds.Find(name);
}

// On false, width and height are left untouched.
bool Background_Size(int index, int* width, int* height) {
    const CBackground* b = g_Backgrounds.Data(index);
    if (b == nullptr) return false;
    *width = b->GetWidth();
    *height = b->GetHeight();
    return true;
}

// On false, both outputs are left untouched; the frame time is widened to double for the hook's
// signature.
bool Background_TilesetAnimation(int tileset, int* frames, double* frameTimeMicros) {
    const CBackground* b = g_Backgrounds.Data(tileset);
    if (b == nullptr) return false;
    *frames = b->FramesPerTile();
    *frameTimeMicros = static_cast<double>(b->FrameTime());
    return true;
}

void Sprites_InstallBackgroundHooks() {
    // Fields not set here keep whatever a default-constructed BackgroundHooks holds.
    BackgroundHooks hooks;
    hooks.size = Background_Size;
    hooks.tilesetAnimation = Background_TilesetAnimation;
    g_backgroundHooks = hooks;
}

// ---------------------------------------------------------------------------
// Table operations

int Background_AddEmpty() {
    return g_Backgrounds.Append(std::make_unique<CBackground>(), kNewBackgroundName);
}

int Background_Add(const char* name, bool transparent, bool smooth, bool preload) {
    // A null name adds nothing and returns -1, the same result as a missing file.
    if (name == nullptr) return -1;
    if (IsURL(name)) {
        // The entry stays empty until the image arrives (subtype 60).
        if (!Http_Available()) {
            dbg_csol->Output("Failed to load background from %s: there is no HTTP client\n", name);
            return -1;
        }
        // The slot is appended before the download starts, so the caller gets its index at once;
        // if that slot is deleted before the data arrives, the callback finds no background and
        // skips decoding.
        const int index = g_Backgrounds.Append(std::make_unique<CBackground>(), kNewBackgroundName);
        StartBackgroundDownload(name, index, transparent, smooth, preload);
        return index;
    }
    if (!FileFound(name)) return -1;
    // Loaded before it is added, so a file that does not decode leaves the
    // table as it was.
    auto background = std::make_unique<CBackground>();
    // A failed decode returns before Append, so the new background is destroyed and nothing is
    // added.
    if (!background->LoadFromFile(name, transparent, smooth, preload, false)) return -1;
    return g_Backgrounds.Append(std::move(background), kNewBackgroundName);
}

bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload) {
    // The range check comes before the URL test, so an out-of-range index never starts a download.
    if (index < 0 || index >= g_Backgrounds.Number() || name == nullptr) return false;
    if (IsURL(name)) {
        // The image arrives later: false now, subtype 60 when it comes.
        if (g_Backgrounds.Data(index) == nullptr)
            g_Backgrounds.Replace(index, std::make_unique<CBackground>(), kNewBackgroundName);
        StartBackgroundDownload(name, index, transparent, smooth, preload);
        return false;
    }
    if (!FileFound(name)) return false;
    // If decoding then fails, a slot that was empty keeps the new empty background, and the call
    // returns false.
    if (g_Backgrounds.Data(index) == nullptr)
        g_Backgrounds.Replace(index, std::make_unique<CBackground>(), kNewBackgroundName);
    return g_Backgrounds.Data(index)->LoadFromFile(name, transparent, smooth, preload, false);
}

int Background_Add_Alpha(const char* name, bool preload) {
    // The Alpha variants always set transparency on and smoothing off.
    return Background_Add(name, true, false, preload);
}

bool Background_Replace_Alpha(int index, const char* name, bool preload) {
    return Background_Replace(index, name, true, false, preload);
}

bool Background_Delete(int index) {
    // Delete empties the slot; later indexes keep their numbers.
    return g_Backgrounds.Delete(index);
}

int Background_Duplicate(int index) {
    const CBackground* source = g_Backgrounds.Data(index);
    if (source == nullptr) return -1;
    auto copy = std::make_unique<CBackground>();
    copy->Assign(source);
    // Assign alone copies from the source; GenerateBitmapData then gives the copy a bitmap of its
    // own.
    copy->GenerateBitmapData();
    return g_Backgrounds.Append(std::move(copy), kNewBackgroundName);
}

bool Background_Assign(int index, int source) {
    const CBackground* from = g_Backgrounds.Data(source);
    // The source is checked first; an empty or out-of-range source fails even when the target is
    // valid.
    if (from == nullptr || index < 0 || index >= g_Backgrounds.Number()) return false;
    // Copying a background onto itself changes nothing, so it reports success without calling
    // Assign.
    if (index == source) return true;
    if (g_Backgrounds.Data(index) == nullptr)
        g_Backgrounds.Replace(index, std::make_unique<CBackground>(), kNewBackgroundName);
    // An existing background at `index` is overwritten in place, so pointers to it stay valid.
    g_Backgrounds.Data(index)->Assign(from);
    return true;
}

// ---------------------------------------------------------------------------
// Backgrounds from URLs

// "status" is 0 only when the image arrived and decoded.
int ASYNCFunc_BackgroundAdd(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId) {
    const auto* request = static_cast<const BackgroundRequest*>(userData);
    // With no request, the id reported in the map is -1.
    const int index = request != nullptr ? request->index : -1;
    CBackground* background = g_Backgrounds.Data(index);
    // Clamps the received size to between 0 and the buffer size: -1 becomes 0, and 5000 with a
    // 4096-byte buffer becomes 4096.
    const size_t length =
        std::min(static_cast<size_t>(std::max<int64_t>(entry->m_receivedSize, 0)), entry->m_data.size());
    bool loaded = false;
    // Only an HTTP 200 that did not fail, carries a non-empty body and still has a live slot is
    // decoded.
    if (entry->m_status == 200 && !entry->m_failed && length > 0 && background != nullptr) {
        const int flags = request->flags;
        loaded = background->LoadFromFileData(entry->m_url.c_str(), entry->m_data.data(), length,
                                              (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, false);
        if (!loaded) dbg_csol->Output("Failed to decode data in Sprite_Add %s\n", entry->m_url.c_str());
    }
    // CreateDsMap takes each entry as key, number, string; `none` fills the string part of the
    // numeric entries.
    const char* none = nullptr;
    *mapId = CreateDsMap(4, "filename", 0.0, entry->m_url.c_str(), "id", static_cast<double>(index), none,
                         "http_status", static_cast<double>(entry->m_status), none, "status",
                         loaded ? 0.0 : -1.0, none);
    // The same event code is returned whether or not decoding worked; the map's "status" tells the
    // two apart.
    return ASYNC_IMAGE_LOADED;
}
