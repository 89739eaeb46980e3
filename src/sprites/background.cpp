// The background resource: its record in the data file, its images from
// files, colours, gradients and copies, the read-back that gives a data
// background a bitmap of its own, and its drawing forms.
#include "sprites/background.h"

#include <algorithm>
#include <cstring>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/settings/header_globals.h"
#include "render/bitmap32.h"
#include "render/image_decode.h"
#include "render/page_entry.h"
#include "render/platform_bitmap.h"
#include "render/read_back.h"
#include "render/texture.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"

namespace {

// Draw and DrawGeneral take angles in degrees and pass radians to the texture calls.
constexpr float kDegreesToRadians = 0.017453292f;
// Where the tile data starts in a record.
constexpr uint32_t kTileDataOffset = 64;
// The fill for an image too large for a texture.
constexpr uint32_t kPlaceholderPixel = 0xFF0000FFu;

// Page entry sides are 16-bit: 40000 becomes 32767, and -5 becomes 0.
int16_t Side16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, 0, INT16_MAX));
}

} // namespace

CBackground::CBackground() = default;

// Clear also frees the texture and any entry this background made.
CBackground::~CBackground() {
    Clear();
}

// ---------------------------------------------------------------------------
// The record

void CBackground::LoadFromChunk(ImageReader& record) {
    // Clear comes first, so a texture or entry of our own from before is freed and not leaked.
    Clear();
    // Offsets are measured from the record's start: the tile data sits kTileDataOffset bytes after
    // it.
    const size_t start = record.Position();
    record.U32(); // the name, read by the table
    const bool transparent = record.U32() != 0;
    const bool smooth = record.U32() != 0;
    const bool preload = record.U32() != 0;
    // The entry belongs to the data image, which is why m_ownsTPE is set to false below.
    ZQTPageEntry* entry = TPageEntry_Resolve(record, record.U32());
    const uint32_t version = record.U32();
    // Only in this case is the tile block read; otherwise the tile fields keep Clear's zeros.
    if (version >= 2 && g_isNimbar) {
        const int32_t tileWidth = record.S32();
        const int32_t tileHeight = record.S32();
        const int32_t borderX = record.S32();
        const int32_t borderY = record.S32();
        const int32_t columns = record.S32();
        const int32_t frames = record.S32();
        const int32_t count = record.S32();
        record.Skip(4);
        const int64_t frameTime = static_cast<int64_t>(record.U64());
        if (frames < 0 || count < 0)
            GameData_Fail(record.Chunk(), "background at offset %zu: %d tiles of %d frames", start, count,
                          frames);
        // The product is taken in 64 bits so it cannot wrap; e.g. 1000 tiles of 4 frames give 4000
        // words, 16000 bytes.
        const uint64_t words = static_cast<uint64_t>(count) * static_cast<uint64_t>(frames);
        const size_t dataAt = start + kTileDataOffset;
        // std::min makes the available space 0, not a wrapped value, when dataAt lies past the
        // chunk's end; the space is divided by 4 to count whole words.
        if (words > (record.ChunkEnd() - std::min(record.ChunkEnd(), dataAt)) / 4)
            GameData_Fail(record.Chunk(),
                          "background at offset %zu: %d tiles of %d frames do not fit the chunk", start,
                          count, frames);
        // With no tiles the pointer is null, which TileImage reads as having no tile data.
        m_tileData = words > 0 ? record.Span(dataAt, static_cast<size_t>(words) * 4) : nullptr;
        m_tileWidth = tileWidth;
        m_tileHeight = tileHeight;
        m_borderX = borderX;
        m_borderY = borderY;
        m_columns = columns;
        m_framesPerTile = frames;
        m_tileCount = count;
        m_frameTime = frameTime;
    }
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    m_tpe = entry;
    m_ownsTPE = false;
    // The background's size is the entry's untrimmed size; with no entry it is 0 by 0.
    m_width = entry != nullptr ? entry->untrimmedWidth : 0;
    m_height = entry != nullptr ? entry->untrimmedHeight : 0;
}

// Returns 0 for any tile or frame out of range, or when there is no tile data.
uint32_t CBackground::TileImage(int tile, int frame) const {
    if (m_tileData == nullptr || tile < 0 || tile >= m_tileCount || frame < 0 || frame >= m_framesPerTile)
        return 0;
    uint32_t word;
    // A tile's frames are stored next to each other: tile 2, frame 1 with 4 frames per tile is
    // word 9, bytes 36 to 39.
    const size_t at =
        static_cast<size_t>(frame) + static_cast<size_t>(m_framesPerTile) * static_cast<size_t>(tile);
    // memcpy reads the word without needing the data to be aligned.
    std::memcpy(&word, m_tileData + at * 4, 4);
    return word;
}

void CBackground::Clear() {
    m_bitmap.reset();
    FreeOwnedTPE();
    // FreeOwnedTPE only frees an entry of our own; this line also drops a borrowed one.
    m_tpe = nullptr;
    FreeTexture();
    m_width = m_height = 0;
    m_transparent = m_smooth = m_preload = false;
    m_tileWidth = m_tileHeight = m_borderX = m_borderY = 0;
    m_columns = m_framesPerTile = m_tileCount = 0;
    m_frameTime = 0;
    m_tileData = nullptr;
}

// ---------------------------------------------------------------------------
// Images

bool CBackground::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool flag) {
    if (path == nullptr) return false;
    int length = 0;
    // The buffer is freed with ZQ_Free on every path after this check.
    char* data = LoadSave::ReadGameFile(path, &length);
    if (data == nullptr) return false;
    // The old texture goes only when the new image is in (CreateFromBitmap):
    // a file that does not decode leaves the background as it was, never an
    // entry naming a freed texture.
    const bool ok =
        LoadFromFileData(path, reinterpret_cast<const uint8_t*>(data),
                         static_cast<size_t>(std::max(length, 0)), transparent, smooth, preload, flag);
    ZQ_Free(data);
    return ok;
}

bool CBackground::LoadFromFileData(const char* path, const uint8_t* data, size_t length, bool transparent,
                                   bool smooth, bool preload, bool flag) {
    // Every signature is four bytes or shorter; shorter data is no image.
    bool ok = false;
    if (data != nullptr && length >= 4) {
        // Each format is told by its leading bytes; any other data fails and is logged below.
        if (data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
            ok = LoadFromJPEGData(data, length, transparent, smooth, preload, flag);
        else if (std::memcmp(data, "GIF8", 4) == 0)
            ok = LoadFromGIFData(data, length, transparent, smooth, preload, flag);
        else if (data[0] == 0x89 && std::memcmp(data + 1, "PNG", 3) == 0)
            ok = LoadFromPNGData(data, length, transparent, smooth, preload, flag);
    }
    if (!ok) dbg_csol->Output("Failed to decode background data in %s\n", path != nullptr ? path : "");
    return ok;
}

namespace {
// Decoders take an int length: larger data is no image we can hold anyway.
int DecoderLength(size_t length) {
    // E.g. a length just above INT32_MAX is passed as INT32_MAX.
    return static_cast<int>(std::min<size_t>(length, INT32_MAX));
}
} // namespace

bool CBackground::LoadFromJPEGData(const uint8_t* data, size_t length, bool transparent, bool smooth,
                                   bool preload, bool flag) {
    // The sizes stay -1 unless the decoder fills them in.
    int w = -1, h = -1;
    uint8_t* pixels = ReadJPEGFile(data, DecoderLength(length), &w, &h, false);
    if (pixels == nullptr) return false;
    const bool ok = LoadFromData(pixels, w, h, transparent, smooth, preload, flag);
    ZQ_Free(pixels);
    return ok;
}

bool CBackground::LoadFromGIFData(const uint8_t* data, size_t length, bool transparent, bool smooth,
                                  bool preload, bool flag) {
    int w = -1, h = -1;
    uint8_t* pixels = ReadGIFFile(data, DecoderLength(length), &w, &h, false);
    if (pixels == nullptr) return false;
    const bool ok = LoadFromData(pixels, w, h, transparent, smooth, preload, flag);
    ZQ_Free(pixels);
    return ok;
}

bool CBackground::LoadFromPNGData(const uint8_t* data, size_t length, bool transparent, bool smooth,
                                  bool preload, bool flag) {
    PNGImage png;
    // The pixels belong to `png` and live until this function returns, which covers the
    // LoadFromData call.
    if (!png.Decode(data, length, false)) return false;
    return LoadFromData(png.Pixels(), png.Width(), png.Height(), transparent, smooth, preload, flag);
}

bool CBackground::LoadFromData(const uint8_t* rgba, int width, int height, bool transparent, bool smooth,
                               bool preload, bool flag) {
    // Null pixels or a zero or negative side are rejected before a bitmap is made.
    if (rgba == nullptr || width <= 0 || height <= 0) return false;
    std::unique_ptr<IBitmap> bitmap = BitmapFromRGBA(rgba, width, height);
    if (bitmap == nullptr) return false;
    return CreateFromBitmap(bitmap.get(), transparent, smooth, preload, flag);
}

bool CBackground::CreateFromBitmap(IBitmap* image, bool transparent, bool smooth, bool preload, bool) {
    // The image is checked before Clear, so a bad image leaves the background as it was.
    if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return false;
    Clear();
    m_transparent = transparent;
    m_smooth = smooth;
    m_preload = preload;
    int width = image->GetWidth();
    int height = image->GetHeight();
    const int max = Graphics::GetMaxTextureSize();
    std::unique_ptr<CBitmap32> bitmap;
    // Too large a side is clamped to the maximum and filled with the placeholder, not the image:
    // with a maximum of 4096, a 5000×300 image becomes a 4096×300 placeholder.
    if (width > max || height > max) {
        dbg_csol->Output(
            "Error creating background: image width or height exceeds maximum texture size of %d\n", max);
        width = std::min(width, max);
        height = std::min(height, max);
        // The placeholder is the colour itself: keying it on its own corner
        // would leave nothing to see.
        bitmap = std::make_unique<CBitmap32>(width, height, 0u);
        if (bitmap->IsValid())
            std::fill_n(bitmap->Pixels(), static_cast<size_t>(bitmap->GetWidth()) * bitmap->GetHeight(),
                        kPlaceholderPixel);
    } else {
        // In the normal case the bitmap is built from the image with the transparent and smooth
        // settings.
        bitmap = std::make_unique<CBitmap32>(image, transparent, smooth);
    }
    m_width = width;
    m_height = height;
    return TakeBitmap(std::move(bitmap), preload);
}

bool CBackground::CreateColor(int width, int height, uint32_t colour, bool preload) {
    Clear();
    m_preload = preload;
    auto bitmap = std::make_unique<CBitmap32>(width, height, colour);
    // The size is read back from the bitmap rather than taken from the arguments.
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    // If the bitmap is not valid, TakeBitmap fails, and the Clear above leaves the background
    // empty.
    return TakeBitmap(std::move(bitmap), preload);
}

bool CBackground::CreateGradient(int width, int height, uint32_t colour1, uint32_t colour2, int kind,
                                 bool preload) {
    Clear();
    m_preload = preload;
    auto bitmap = std::make_unique<CBitmap32>(width, height, colour1, colour2, kind);
    m_width = bitmap->GetWidth();
    m_height = bitmap->GetHeight();
    return TakeBitmap(std::move(bitmap), preload);
}

// The bitmap becomes the background's, with a fresh texture and local entry.
bool CBackground::TakeBitmap(std::unique_ptr<CBitmap32> bitmap, bool preload) {
    // An invalid bitmap is refused before anything changes.
    if (bitmap == nullptr || !bitmap->IsValid()) return false;
    m_bitmap = std::move(bitmap);
    m_preload = preload;
    // The texture must exist before MakeLocalTPE, which records m_texture as the entry's page; the
    // other order would store a freed or stale id.
    InitTexture();
    FreeOwnedTPE();
    m_tpe = nullptr;
    MakeLocalTPE();
    // Success means a texture was created, not just that a bitmap is held.
    return m_texture >= 0;
}

void CBackground::SetAlphaFromBackground(const CBackground* other) {
    // A background from the data file has no bitmap until GenerateBitmapData makes one.
    if (other == nullptr || m_bitmap == nullptr || other->m_bitmap == nullptr) {
        dbg_csol->Output("Both bitmaps need to be duplicated first\n");
        return;
    }
    m_bitmap->SetAlphaFromBitmap(other->m_bitmap.get());
    // The changed alpha reaches drawing only through a new texture; InitLocalTPE then makes an own
    // entry naming it, but keeps a borrowed entry.
    InitTexture();
    InitLocalTPE();
}

void CBackground::Assign(const CBackground* source) {
    // Assigning null or itself is ignored, since Clear would otherwise empty the source first.
    if (source == nullptr || source == this) return;
    Clear();
    m_width = source->m_width;
    m_height = source->m_height;
    m_transparent = source->m_transparent;
    m_smooth = source->m_smooth;
    m_preload = source->m_preload;
    // A borrowed entry in the data image is shared, while an own entry is never shared: a new one
    // is made after the texture so it names this background's texture.
    if (source->m_tpe != nullptr && !source->m_ownsTPE) m_tpe = source->m_tpe;
    if (source->m_bitmap != nullptr) m_bitmap = std::make_unique<CBitmap32>(source->m_bitmap.get());
    InitTexture();
    if (source->m_tpe == nullptr || source->m_ownsTPE) MakeLocalTPE();
}

// Runs only for a background that has an entry but no bitmap.
bool CBackground::GenerateBitmapData() {
    if (m_bitmap != nullptr || m_tpe == nullptr) return false;
    const ZQTPageEntry e = *m_tpe;
    // A page entry with nothing stored, or drawn smaller than it is stored,
    // gives no scale to divide by: nothing is read back.
    if (e.width <= 0 || e.height <= 0 || e.cropWidth < e.width) return false;
    // The scale is truncated: crop 200 over width 100 gives 2, and crop 150 over 100 gives 1.
    const int s = static_cast<int>(static_cast<float>(e.cropWidth) / static_cast<float>(e.width));
    // The page's alpha is kept: trimmed-away and see-through parts stay so.
    std::unique_ptr<CBitmap32> bitmap = ReadBack_PageEntry(e, s);
    if (bitmap == nullptr) return false;
    m_bitmap = std::move(bitmap);
    FreeOwnedTPE();
    m_tpe = nullptr; // an entry in the data image is forgotten, never freed
    InitTexture();
    MakeLocalTPE();
    if (m_tpe != nullptr) {
        // The own entry's sides are the bitmap's, scaled up: a 100-wide bitmap at scale 2 gets
        // crop and untrimmed width 200, capped at INT16_MAX.
        m_tpe->cropWidth = m_tpe->untrimmedWidth = Side16(int64_t{m_tpe->cropWidth} * s);
        m_tpe->cropHeight = m_tpe->untrimmedHeight = Side16(int64_t{m_tpe->cropHeight} * s);
    }
    return true;
}

std::unique_ptr<IBitmap> CBackground::GetBitmap24() const {
    // Without a bitmap, for example a data background before GenerateBitmapData, this returns
    // null.
    return m_bitmap != nullptr ? m_bitmap->CreateBitmap24() : nullptr;
}

// ---------------------------------------------------------------------------
// Texture and local entry

void CBackground::InitTexture() {
    // The old texture is freed even when there is no bitmap, leaving m_texture at -1.
    FreeTexture();
    if (m_bitmap == nullptr) return;
    m_texture = GR_Texture_Create_Direct(m_bitmap.get());
    // Preloading is asked for only when a texture was created.
    if (m_preload && m_texture >= 0) GR_Texture_Preload(m_texture);
}

void CBackground::FreeTexture() {
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    // -1 marks no texture, and every caller tests for this value.
    m_texture = -1;
}

void CBackground::InitLocalTPE() {
    // A borrowed entry is left alone, while an own one is rebuilt so it names the current texture.
    if (m_tpe != nullptr && !m_ownsTPE) return;
    FreeOwnedTPE();
    m_tpe = nullptr;
    MakeLocalTPE();
}

void CBackground::FreeOwnedTPE() {
    if (!m_ownsTPE) return;
    // The entry is unregistered before it is deleted.
    TPageEntry_Unregister(m_tpe);
    delete m_tpe;
    m_tpe = nullptr;
    m_ownsTPE = false;
}

// The whole bitmap on its own texture; nothing without a bitmap.
void CBackground::MakeLocalTPE() {
    if (m_bitmap == nullptr) return;
    auto entry = std::make_unique<ZQTPageEntry>();
    entry->x = entry->y = 0;
    entry->xOffset = entry->yOffset = 0;
    // The entry covers the whole bitmap from its corner, untrimmed, so crop, stored and untrimmed
    // sizes all match.
    entry->width = entry->cropWidth = entry->untrimmedWidth = Side16(m_bitmap->GetWidth());
    entry->height = entry->cropHeight = entry->untrimmedHeight = Side16(m_bitmap->GetHeight());
    // The page is the texture id narrowed to 16 bits, so it is taken from m_texture as it is at
    // this call.
    entry->page = static_cast<int16_t>(m_texture);
    m_tpe = entry.release();
    // Marking the entry as our own makes Clear and FreeOwnedTPE delete it.
    m_ownsTPE = true;
    TPageEntry_Register(m_tpe);
}

// ---------------------------------------------------------------------------
// Drawing

bool CBackground::DrawSimple(float x, float y) const {
    // Each drawing form uses the entry when there is one and falls back to the bare texture id.
    return m_tpe != nullptr ? GR_Texture_Draw_Simple(m_tpe, x, y) : GR_Texture_Draw_Simple(m_texture, x, y);
}

bool CBackground::Draw(float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                       float alpha) const {
    const float a = angle * kDegreesToRadians;
    return m_tpe != nullptr ? GR_Texture_Draw(m_tpe, 0, 0, x, y, xscale, yscale, a, colour, alpha)
                            : GR_Texture_Draw(m_texture, 0, 0, x, y, xscale, yscale, a, colour, alpha);
}

bool CBackground::DrawStretched(float x, float y, float width, float height, uint32_t colour,
                                float alpha) const {
    // Zero or negative target or background sizes draw nothing; the scale is target over size, so
    // 64 wide stretched to 128 gives 2.
    if (width <= 0 || !(height > 0) || m_width <= 0 || m_height <= 0) return false;
    return Draw(x, y, width / static_cast<float>(m_width), height / static_cast<float>(m_height), 0, colour,
                alpha);
}

bool CBackground::DrawPart(float left, float top, float width, float height, float x, float y, float xscale,
                           float yscale, uint32_t colour, float alpha) const {
    // Parts are always drawn unrotated.
    return m_tpe != nullptr
               ? GR_Texture_Draw_Part(m_tpe, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha)
               : GR_Texture_Draw_Part(m_texture, left, top, width, height, x, y, xscale, yscale, 0, colour,
                                      alpha);
}

// The four colours are passed through to the corners, and the angle is given in degrees as in
// Draw.
bool CBackground::DrawGeneral(float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, float alpha) const {
    const float a = angle * kDegreesToRadians;
    return m_tpe != nullptr ? GR_Texture_Draw_Part_Color(m_tpe, left, top, width, height, x, y, xscale,
                                                         yscale, a, c1, c2, c3, c4, alpha)
                            : GR_Texture_Draw_Part_Color(m_texture, left, top, width, height, x, y, xscale,
                                                         yscale, a, c1, c2, c3, c4, alpha);
}

bool CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                            float regionLeft, float regionTop, float regionWidth, float regionHeight,
                            uint32_t colour, float alpha) const {
    // The tiling flags and the region are passed through unchanged to the texture call.
    return m_tpe != nullptr
               ? GR_Texture_Draw_Tiled(m_tpe, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft,
                                       regionTop, regionWidth, regionHeight, colour, alpha)
               : GR_Texture_Draw_Tiled(m_texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, regionLeft,
                                       regionTop, regionWidth, regionHeight, colour, alpha);
}
