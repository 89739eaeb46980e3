// The highscore hooks (library/high_score_hooks.h), empty until io fills them.
#include "library/high_score_hooks.h"

HighScoreHooks g_highScoreHooks;
