// The renderer's part in reading the data file: the texture pages and the
// shaders. ("EMBI", the embedded
// images, is the sprite module's: particles take their shapes from it once
// it is read.)
#include "render/render_data_file.h"

#include "model/datafile/chunk_loaders.h"
#include "render/page_entry.h"
#include "render/user_shader.h"

void Render_RegisterChunkLoaders() {
    GameData_RegisterChunkLoader(GameData_Tag("SHDR"), Shader_Load);
    GameData_RegisterChunkLoader(GameData_Tag("TXTR"), Texture_Load);
    GameData_RegisterTableReset(TableResetSlot::TexturePages, TexturePages_Init);
    GameData_RegisterTableReset(TableResetSlot::UserShaders, FreeUserShaders);
}
