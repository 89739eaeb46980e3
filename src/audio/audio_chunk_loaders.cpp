// The sound chunks of the data file. "SOND" and "AUDO" belong to whichever
// sound system the data file selects: the newer one's loaders, or the legacy
// sound assets'. "AGRP" (audio groups) exists only for the newer system.
#include "audio/legacy_sound.h"
#include "audio/sound_assets.h"
#include "audio/sound_system.h"
#include "model/datafile/chunk_loaders.h"

void Audio_RegisterChunkLoaders() {
    GameData_RegisterChunkLoader(GameData_Tag("SOND"), [](ImageReader& chunk) {
        if (Audio_NewSystem())
            Audio_Load(chunk);
        else
            Sound_Load(chunk);
    });
    GameData_RegisterChunkLoader(GameData_Tag("AGRP"), [](ImageReader& chunk) {
        if (Audio_NewSystem()) AudioGroup_Load(chunk);
    });
    GameData_RegisterChunkLoader(GameData_Tag("AUDO"), [](ImageReader& chunk) {
        if (Audio_NewSystem())
            Audio_WAVs(chunk);
        else
            Sound_WAVs(chunk);
    });
    GameData_RegisterTableReset(TableResetSlot::Sounds, Sound_Init);
    GameData_RegisterTableReset(TableResetSlot::AudioSounds, Audio_ClearSounds);
}
