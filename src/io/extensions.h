// Native extensions as the engine uses them: prepared with the game, started
// at its start and finished at its end; each false when it fails. Answered by
// io's stand-ins (src/io/stand_ins.cpp) until extensions land.
//
// Extension_InstallBuiltinFamilyHooks gives the library's registration the
// handlers of the external_* built-ins (library/builtin_family_hooks.h).
#pragma once

bool Extension_Prepare();
bool Extension_Initialise();
bool Extension_Finalise();
void Extension_InstallBuiltinFamilyHooks();
