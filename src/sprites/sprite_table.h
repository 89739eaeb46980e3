// The sprite table: the sprites of the data file's "SPRT" chunk by index,
// and those scripts add at run time (from image files, decoded pixels, other
// sprites, or empty). Indexes are never reused: a deleted sprite leaves its
// index empty. Everything holding a sprite number resolves it through
// Sprite_Data (model/assets/sprite.h).
//
// Names are found by comparing the names themselves, so two names whose
// hashes agree never stand for each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class CSprite;
class ImageReader;

// Fills the renderer's cull-flag hooks (render/sprite_cull_hooks.h) with the
// sprite code's CSprite::ms_ignoreCull.
void Sprites_InstallCullHooks();

// Frees every sprite and name; the table is empty.
void Sprite_Init();
// "SPRT": a count, one record offset per index (0: none). The table becomes
// the chunk's sprites only when every record was read; a damaged chunk throws
// GameDataError and leaves the previous table.
void Sprite_Load(ImageReader& chunk);
void Sprite_Free();
// The legacy table stream (`length` bytes): version 800 (each index in a
// zlib stream of its own) or 400 (inline); per index whether it holds a
// sprite, then its name and the sprite's stream form. The table becomes the
// stream's sprites only when all of it was read; false (the table as it
// was) for another version or damaged data.
bool Sprite_Load(const uint8_t* data, size_t length);

int Sprite_Number();
// The lowest index with exactly that name, or -1.
int Sprite_Find(const char* name);
// The name, or "<undefined>" when the index holds no sprite.
const char* Sprite_Name(int index);

// A new sprite from an image file (save area, then bundle) cut into `frames`
// frames; its index, or -1 when the file is missing or does not decode (the
// table is then as it was). From an http:// or https:// address the new
// index comes at once, empty; the image is fetched and decoded into it later,
// and an asynchronous event of subtype 60 reports it (ASYNCFunc_SpriteAdd).
int Sprite_Add(const char* path, int frames, bool precise, bool removeBackground, bool smooth, bool preload,
               int xorigin, int yorigin);
// A new sprite from decoded pixels (bytes red, green, blue, alpha), alpha kept.
int Sprite_Add_BIN(const uint8_t* rgba, int width, int height, int frames, bool precise, bool smooth,
                   int xorigin, int yorigin);
// As Sprite_Add, keying out the background colour and keeping the image's alpha.
int Sprite_Add_Alpha(const char* path, int frames, bool precise, bool preload, int xorigin, int yorigin);
// Reloads index `index` (made there when empty) from a file; false when the
// index is out of range, the file is missing or it does not decode. From an
// address: false at once, the image replacing the frames when it arrives.
bool Sprite_Replace(int index, const char* path, int frames, bool precise, bool removeBackground, bool smooth,
                    bool preload, int xorigin, int yorigin);
bool Sprite_Replace_Alpha(int index, const char* path, int frames, bool precise, bool preload, int xorigin,
                          int yorigin);
bool Sprite_Delete(int index);
// A copy owning its frames (a data-file sprite's frames are read back from
// their pages); its index, or -1 when `index` holds no sprite.
int Sprite_Duplicate(int index);
// Copies `source` into `index` (made there when empty); false unless
// `source` holds a sprite and `index` is in range.
bool Sprite_Assign(int index, int source);
// Appends an empty sprite named "__newsprite<index>".
int Sprite_AddEmpty();
// Appends a sprite built elsewhere (by tests and loaders), named `name` or,
// without one, "__newsprite<index>"; its index.
int Sprite_AddRecord(std::unique_ptr<CSprite> sprite, const char* name = nullptr);

// Registers the sprite module's chunk loaders ("SPRT", "BGND", "FONT",
// "EMBI") and table resets with the data file's walk.
void Sprites_RegisterChunkLoaders();
// Lends the table to the world (model/assets/sprite_table_hooks.h).
void Sprites_InstallSpriteTableHooks();

// Makes the running room's instances (active and deactivated) that show
// `sprite` recompute their bounding boxes.
void MarkInstancesAsDirty(int sprite);

// The download result of a sprite from a URL: decodes the body (JPEG, GIF or
// PNG by its first bytes) into the slot and makes the map {"filename": url,
// "id": slot, "http_status", "status": 0 when the frames arrived, else -1};
// returns 60. The clean-up frees the request record.
struct HTTP_REQ_CONTEXT;
int ASYNCFunc_SpriteAdd(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);
void ASYNCFunc_SpriteCleanup(HTTP_REQ_CONTEXT* entry);

// ---- start and end
// Makes the textures of every sprite (the graphics start).
void Sprite_InitTextures();
void FINALIZE_Sprite_Main();
// The sprite class's own shut-down (a stand-in until it has one).
void FINALIZE_Sprite_Class();
// A sprite's playback speed and its type (1 frames per game step, otherwise
// frames per second); false when the sprite does not exist.
bool Sprite_PlaybackSpeed(int sprite, float* speed, int* type);

// ---- what sprite fonts ask of the table (font.cpp, font_table.cpp, font_draw.cpp)
// A sprite missing makes a sprite font an empty font that draws nothing.
struct SpriteFontSource {
    int frameCount = 0;
    int width = 0, height = 0;
};

// False when the sprite does not exist.
bool SpriteFont_Source(int sprite, SpriteFontSource* out);
// The frame's horizontal extent: from its texture-page entry (x offset to x
// offset + crop width) when the sprite has entries, else its bounding box.
void SpriteFont_FrameExtent(int sprite, int frame, int* left, int* right);
// Draws the whole frame at (x, y) with scale, rotation in degrees, corner
// colours (script colours, top left clockwise) and alpha; false when the
// sprite no longer exists.
bool SpriteFont_DrawFrame(int sprite, int frame, float x, float y, float xscale, float yscale, float angle,
                          const uint32_t (&colours)[4], float alpha);
