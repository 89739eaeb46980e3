// The action built-ins: the run-time side of the editor's drag-and-drop
// actions, registered by InitActionFunctions (library/library_builtins.h).
#pragma once

#include <cstdint>

class CInstance;
struct ZQRValue;

// The particle actions' state: one shared system and sixteen numbered type
// and emitter slots (0 until the first action_partsyst_create, then -1 for
// none).
namespace Function_Action {
inline constexpr int kSlots = 16;
extern int part_syst;
extern int part_type[kSlots];
extern int part_emit[kSlots];
} // namespace Function_Action

// Back to the state of a fresh start (part_syst -1, every slot 0).
void Action_Reset();

// Entries compiled code calls without the argument vector; they behave as
// the handlers do, relative flag included.
void ZQVTL_action_move(CInstance* self, const char* pattern, float speed);
void ZQVTL_action_set_gravity(CInstance* self, float direction, float gravity);
void ZQVTL_action_move_point(CInstance* self, float x, float y, float speed);
void ZQVTL_action_reverse_xdir(CInstance* self);
void ZQVTL_action_reverse_ydir(CInstance* self);
void ZQVTL_action_path(CInstance* self, int path, float speed, int endAction, bool relative);
void ZQVTL_action_linear_step(CInstance* self, float x, float y, float speed, bool all);
void ZQVTL_action_create_object(CInstance* self, int object, float x, float y);
void ZQVTL_action_create_object_motion(CInstance* self, int object, float x, float y, float speed,
                                       float direction);
void ZQVTL_action_change_object(CInstance* self, int object, bool performEvents);
void ZQVTL_action_kill_object(CInstance* self);
void ZQVTL_action_sound(int sound, bool loop);
void ZQVTL_action_end_sound(int sound);
void ZQVTL_action_next_room();
void ZQVTL_action_end_game();
void ZQVTL_action_restart_game();
void ZQVTL_action_set_alarm(CInstance* self, int steps, int alarm);
bool ZQVTL_action_if_number(int object, double number, int operation);
bool ZQVTL_action_if_variable(const ZQRValue& a, const ZQRValue& b, int operation);
void ZQVTL_action_fullscreen(int type);
void ZQVTL_action_set_relative(bool on);

// The health bar's colours for the action's two colour indices: the back
// colour, and the bar's colours at amounts 0, 50 and 100 (0xBBGGRR).
void Action_HealthBarColours(int back, int bar, uint32_t* backColour, uint32_t colours[3]);
