// The saved-game hooks (world/builtins/saved_game_hooks.h), empty until the owner fills it.
#include "world/builtins/saved_game_hooks.h"

SavedGameHooks g_savedGameHooks;
