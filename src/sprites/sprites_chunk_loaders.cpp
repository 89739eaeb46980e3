// The sprite module's chunks of the data file: sprites, backgrounds, fonts,
// and the embedded images the particle shapes are taken from.
#include "model/datafile/chunk_loaders.h"
#include "render/page_entry.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/particle_draw.h"
#include "sprites/sprite_table.h"

void Sprites_RegisterChunkLoaders() {
    GameData_RegisterChunkLoader(GameData_Tag("SPRT"), [](ImageReader& chunk) { Sprite_Load(chunk); });
    GameData_RegisterChunkLoader(GameData_Tag("BGND"), Background_Load);
    GameData_RegisterChunkLoader(GameData_Tag("FONT"), Font_Load);
    GameData_RegisterChunkLoader(GameData_Tag("EMBI"), [](ImageReader& chunk) {
        EmbeddedImages_Load(chunk);
        Particle_EmbeddedImagesSetup();
    });
    GameData_RegisterTableReset(TableResetSlot::Sprites, Sprite_Init);
    GameData_RegisterTableReset(TableResetSlot::Backgrounds, Background_Init);
    GameData_RegisterTableReset(TableResetSlot::Fonts, Font_Init);
}
