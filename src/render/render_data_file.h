// The renderer's part in reading the data file: the chunks it loads.
#pragma once

// Registers "TXTR" and "SHDR" with the data file's walk, and the resets of
// the texture pages and user shaders (model/datafile/chunk_loaders.h).
void Render_RegisterChunkLoaders();
