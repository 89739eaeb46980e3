// The run's state read by the core's error report.
#include "core/settings/run_state.h"

// Defines the reporting state with its start values: no room change pending, event and object
// indices 0, not ending, no shader failure; RunState_Reset restores exactly these.
int32_t New_Room = ROOM_NONE;
int32_t Current_Event_Type = 0;
int32_t Current_Event_Number = 0;
int32_t Current_Object = 0;
int32_t Current_Action_Index = 0;
bool g_RunEnding = false;
bool g_ShaderVorP = false;
const char* g_ShaderErrorName = nullptr;

void RunState_Reset() {
    New_Room = ROOM_NONE;
    Current_Event_Type = Current_Event_Number = Current_Object = Current_Action_Index = 0;
    g_RunEnding = false;
    g_ShaderVorP = false;
    g_ShaderErrorName = nullptr;
}
