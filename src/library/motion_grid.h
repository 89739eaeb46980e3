// The motion-planning grids: their shut-down. Answered by the library's
// stand-ins (src/library/stand_ins.cpp) until the grids land.
#pragma once

void FINALIZE_Motion_Grid();
