// The global built-in variables of the running room, its backgrounds and
// views (room_variables.cpp): their registration rows, in two runs of the
// fixed order, and the routines the camera built-ins share.
#pragma once

#include <span>

#include "core/values/variable_names.h"

// Only pointers to CInstance and RValue appear in these declarations, so forward declarations
// suffice and including this header does not need their full definitions.
class CInstance;
struct RValue;

// room_first, room_last.
std::span<const SBuiltInVariableRow> RoomVariables_FirstLast();
// instance_count to view_camera.
std::span<const SBuiltInVariableRow> RoomVariables_Room();

// Every built-in routine here has the same signature: a CInstance pointer, an int index and an
// RValue pointer, returning bool. room_first and room_last make up the whole
// RoomVariables_FirstLast run, and each has a GV_ routine but no SV_ one.
bool GV_room_first(CInstance* self, int index, RValue* value);
bool GV_room_last(CInstance* self, int index, RValue* value);
// instance_count and instance_id also have only a GV_ routine; no SV_ routine is declared for
// either.
bool GV_instance_count(CInstance* self, int index, RValue* value);
bool GV_instance_id(CInstance* self, int index, RValue* value);
// From room_width on, most names have both a GV_ and an SV_ routine with the same signature. The
// exceptions are background_width, background_height and view_current.
bool GV_room_width(CInstance* self, int index, RValue* value);
bool SV_room_width(CInstance* self, int index, RValue* value);
bool GV_room_height(CInstance* self, int index, RValue* value);
bool SV_room_height(CInstance* self, int index, RValue* value);
bool GV_room_caption(CInstance* self, int index, RValue* value);
bool SV_room_caption(CInstance* self, int index, RValue* value);
bool GV_room_speed(CInstance* self, int index, RValue* value);
bool SV_room_speed(CInstance* self, int index, RValue* value);
bool GV_room_persistent(CInstance* self, int index, RValue* value);
bool SV_room_persistent(CInstance* self, int index, RValue* value);
// background_color and background_showcolor are declared here, before the view_enabled pair. The
// other background_ routines appear only after view_current.
bool GV_background_color(CInstance* self, int index, RValue* value);
bool SV_background_color(CInstance* self, int index, RValue* value);
bool GV_background_showcolor(CInstance* self, int index, RValue* value);
bool SV_background_showcolor(CInstance* self, int index, RValue* value);
// background_width and background_height have no SV_ routine declared.
bool GV_background_width(CInstance* self, int index, RValue* value);
bool GV_background_height(CInstance* self, int index, RValue* value);
bool GV_view_enabled(CInstance* self, int index, RValue* value);
bool SV_view_enabled(CInstance* self, int index, RValue* value);
// view_current is the last name in this header with only a GV_ routine; every declaration after it
// is part of a GV_ and SV_ pair.
bool GV_view_current(CInstance* self, int index, RValue* value);
// Each of the thirteen names from background_visible through background_alpha has both routines.
bool GV_background_visible(CInstance* self, int index, RValue* value);
bool SV_background_visible(CInstance* self, int index, RValue* value);
bool GV_background_foreground(CInstance* self, int index, RValue* value);
bool SV_background_foreground(CInstance* self, int index, RValue* value);
bool GV_background_index(CInstance* self, int index, RValue* value);
bool SV_background_index(CInstance* self, int index, RValue* value);
bool GV_background_x(CInstance* self, int index, RValue* value);
bool SV_background_x(CInstance* self, int index, RValue* value);
bool GV_background_y(CInstance* self, int index, RValue* value);
bool SV_background_y(CInstance* self, int index, RValue* value);
bool GV_background_htiled(CInstance* self, int index, RValue* value);
bool SV_background_htiled(CInstance* self, int index, RValue* value);
bool GV_background_vtiled(CInstance* self, int index, RValue* value);
bool SV_background_vtiled(CInstance* self, int index, RValue* value);
bool GV_background_xscale(CInstance* self, int index, RValue* value);
bool SV_background_xscale(CInstance* self, int index, RValue* value);
bool GV_background_yscale(CInstance* self, int index, RValue* value);
bool SV_background_yscale(CInstance* self, int index, RValue* value);
bool GV_background_hspeed(CInstance* self, int index, RValue* value);
bool SV_background_hspeed(CInstance* self, int index, RValue* value);
bool GV_background_vspeed(CInstance* self, int index, RValue* value);
bool SV_background_vspeed(CInstance* self, int index, RValue* value);
bool GV_background_blend(CInstance* self, int index, RValue* value);
bool SV_background_blend(CInstance* self, int index, RValue* value);
bool GV_background_alpha(CInstance* self, int index, RValue* value);
bool SV_background_alpha(CInstance* self, int index, RValue* value);
// Each of the seventeen names from view_visible through view_camera has both routines.
bool GV_view_visible(CInstance* self, int index, RValue* value);
bool SV_view_visible(CInstance* self, int index, RValue* value);
bool GV_view_xview(CInstance* self, int index, RValue* value);
bool SV_view_xview(CInstance* self, int index, RValue* value);
bool GV_view_yview(CInstance* self, int index, RValue* value);
bool SV_view_yview(CInstance* self, int index, RValue* value);
bool GV_view_wview(CInstance* self, int index, RValue* value);
bool SV_view_wview(CInstance* self, int index, RValue* value);
bool GV_view_hview(CInstance* self, int index, RValue* value);
bool SV_view_hview(CInstance* self, int index, RValue* value);
bool GV_view_xport(CInstance* self, int index, RValue* value);
bool SV_view_xport(CInstance* self, int index, RValue* value);
bool GV_view_yport(CInstance* self, int index, RValue* value);
bool SV_view_yport(CInstance* self, int index, RValue* value);
bool GV_view_wport(CInstance* self, int index, RValue* value);
bool SV_view_wport(CInstance* self, int index, RValue* value);
bool GV_view_hport(CInstance* self, int index, RValue* value);
bool SV_view_hport(CInstance* self, int index, RValue* value);
bool GV_view_angle(CInstance* self, int index, RValue* value);
bool SV_view_angle(CInstance* self, int index, RValue* value);
bool GV_view_hborder(CInstance* self, int index, RValue* value);
bool SV_view_hborder(CInstance* self, int index, RValue* value);
bool GV_view_vborder(CInstance* self, int index, RValue* value);
bool SV_view_vborder(CInstance* self, int index, RValue* value);
bool GV_view_hspeed(CInstance* self, int index, RValue* value);
bool SV_view_hspeed(CInstance* self, int index, RValue* value);
bool GV_view_vspeed(CInstance* self, int index, RValue* value);
bool SV_view_vspeed(CInstance* self, int index, RValue* value);
bool GV_view_object(CInstance* self, int index, RValue* value);
bool SV_view_object(CInstance* self, int index, RValue* value);
bool GV_view_surface_id(CInstance* self, int index, RValue* value);
bool SV_view_surface_id(CInstance* self, int index, RValue* value);
// view_camera ends this list, just as the RoomVariables_Room comment gives it as the end of that
// run.
bool GV_view_camera(CInstance* self, int index, RValue* value);
bool SV_view_camera(CInstance* self, int index, RValue* value);
