// The sound chunks of the data file. Only the newer audio system reads them:
// the legacy sound system is not built, and its tables stay empty, so with it
// the chunks are skipped.
#include "audio/sound_assets.h"
#include "audio/sound_system.h"
#include "world/datafile/chunk_loaders.h"

void Audio_RegisterChunkLoaders() {
    GameData_RegisterChunkLoader(GameData_Tag("SOND"), [](ImageReader& chunk) {
        if (Audio_NewSystem()) Audio_Load(chunk);
    });
    GameData_RegisterChunkLoader(GameData_Tag("AGRP"), [](ImageReader& chunk) {
        if (Audio_NewSystem()) AudioGroup_Load(chunk);
    });
    GameData_RegisterChunkLoader(GameData_Tag("AUDO"), [](ImageReader& chunk) {
        if (Audio_NewSystem()) Audio_WAVs(chunk);
    });
    GameData_RegisterTableReset(TableResetSlot::AudioSounds, Audio_ClearSounds);
}
