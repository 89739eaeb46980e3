// The sound built-ins: their registrar.
#pragma once

void InitSoundFunctions();
