// Stand-ins for the sound system and its mixer, until the module is built: each
// accepts its call and does nothing, or answers "none" (or succeeds where the
// caller would otherwise stop). The module deletes each stand-in as it defines
// the real function; the build refuses a function defined both here and in the
// module (tools/check_duplicates.sh).
#include "audio/legacy_sound.h"
#include "audio/sound_assets.h"
#include "audio/sound_system.h"

// ---- asked for by the engine (audio/sound_assets.h, audio/sound_system.h)

bool Sound_Prepare() {
    return true;
}

void FINALIZE_Sound() {}

// ---- asked for through audio/legacy_sound.h (the legacy asset table, which
// the loaders above leave empty)

CSound* Sound_Data(int) {
    return nullptr;
}
