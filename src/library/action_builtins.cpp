// The action built-ins. Each maps one drag-and-drop action onto the runtime's
// own operations; most call the built-in that scripts would call for the same
// effect, through the function table, so that both paths share one behaviour
// (and its messages).
#include "library/action_builtins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "audio/legacy_sound.h"
#include "audio/voices.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/random.h"
#include "core/base/text_util.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/registries/function_table.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/arguments.h"
#include "core/values/code.h"
#include "core/values/compare.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "core/values/zq_rvalue.h"
#include "frame/room_draw.h"
#include "library/dialog_hooks.h"
#include "library/high_score_hooks.h"
#include "library/interaction_builtins.h"
#include "library/library_builtins.h"
#include "library/motion_grid.h"
#include "library/string_builtins.h"
#include "model/assets/sprite.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/datafile/options.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "render/draw_primitives.h"
#include "render/graphics_device.h"
#include "render/window_hooks.h"
#include "room/room.h"
#include "room/room_table.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/effects.h"
#include "sprites/sprite_table.h"
#include "sprites/text.h"
#include "world/builtins/room_control.h"
#include "world/builtins/saved_game_hooks.h"
#include "world/collision/collision_queries.h"
#include "world/input/input_state.h"
#include "world/lifecycle/instance_life.h"
#include "world/motion/movement_commands.h"
#include "world/run/platform_specific.h"
#include <string>

namespace Function_Action {
// The shared particle system's handle, or -1 when there is none; EnsureSystem makes it on first
// use, so every particle action finds one, and F_ActionPartSystDestroy sets it back to -1.
int part_syst = -1;
// One particle-type handle per slot, -1 while the slot holds none; TypeOf makes a type for an
// empty slot the first time the slot is used.
int part_type[kSlots] = {};
// One emitter handle per slot, -1 while none; only F_ActionPartEmitCreate fills a slot, and Emit
// refuses a slot that is still -1.
int part_emit[kSlots] = {};
} // namespace Function_Action

namespace {

using namespace Function_Action;

// Reads the relative flag last set by F_ActionSetRelative or ZQVTL_action_set_relative; every
// relative action reads it again each time it runs, so the flag has effect until it is set again.
bool Relative() {
    return Code_Main_GET_Argument_Relative();
}

// Writes a real into the result; the conditions answer 1 or 0 this way.
void SetReal(RValue& r, double v) {
    ZQSetResultReal(r, v);
}

// Calls the built-in registered under `name` with the given arguments, as a
// script's call of it would (its own call gate: its entry runs, its
// arguments bound, the texts it makes go with it), and releases them after;
// the slots past them read as undefined. A name the table lacks does nothing.
void Call(const char* name, RValue& result, CInstance* self, CInstance* other,
          std::initializer_list<RValue> list) {
    // The fixed array holds at most twelve arguments; each call here passes eight or fewer.
    RValue args[12];
    int n = 0;
    for (const RValue& v : list) args[n++] = v;
    for (int i = n; i < 12; ++i) args[i] = RValue_Undefined();
    // Looked up by name on every call. A missing name, or a row without a routine, leaves the
    // result as the caller set it.
    const int index = Function_Find(name);
    if (index >= 0 && the_functions[index].f_routine != nullptr) {
        RFunction* function = &the_functions[index];
        // The call object lives for the whole of the routine's call, so its scope brackets the
        // built-in exactly as a script's call would.
        ZQBuiltinCall call(function, args, n);
        function->f_routine(result, self, other, n, args);
    }
    // Only the n copies taken from the list are released, whether or not the built-in ran.
    for (int i = 0; i < n; ++i) FREE_RValue(&args[i]);
}
// For calls whose result nobody reads: self is passed as both self and other, and the result is
// released at once.
void Call(const char* name, CInstance* self, std::initializer_list<RValue> list) {
    RValue ignored = RValue_Undefined();
    Call(name, ignored, self, self, list);
    FREE_RValue(&ignored);
}
// Makes the result a real and releases the value; the particle actions get their system, type and
// emitter handles this way, e.g. a create that answers 3 gives 3.0, stored as 3.
double CallReal(const char* name, CInstance* self, std::initializer_list<RValue> list) {
    RValue r = RValue_Undefined();
    Call(name, r, self, self, list);
    const double v = REAL_RValue(&r);
    FREE_RValue(&r);
    return v;
}
RValue Real(double v) {
    return RValue_Real(v);
}

// In relative mode the instance's position is added: x 10 on an instance at x 100 gives 110.
// Without an instance the value stays absolute, so the actions that allow a null self still work.
float OffX(CInstance* self, float x) {
    return Relative() && self != nullptr ? x + self->i_x : x;
}
float OffY(CInstance* self, float y) {
    return Relative() && self != nullptr ? y + self->i_y : y;
}

// op 1 is "less than", 2 is "greater than", and any other value, 0 included, is "equal".
bool Compare(double value, double against, int op) {
    if (op == 1) return value < against;
    if (op == 2) return value > against;
    return value == against;
}

// Each action has a built-in's signature (result, self, other, argc, args), so it can sit in the
// function table beside the script built-ins.
#define ACTION(name) BUILTIN(name)

// ---- motion

void DoMove(CInstance* self, const char* pattern, float speed) {
    // The pattern must be exactly nine characters, one per cell of the direction grid.
    if (pattern == nullptr || std::strlen(pattern) != 9) {
        Error_Show_Action("Wrong argument to action_move().", false);
        return;
    }
    // A pattern without a '1' has nothing to choose, so it leaves the instance untouched. A null
    // instance is also skipped, and only after the length check, so a wrong pattern is reported
    // even then.
    if (std::strchr(pattern, '1') == nullptr || self == nullptr) return;
    // In relative mode the speed is added to the current speed: 2 on speed 3 gives 5.
    self->SetSpeed(Relative() ? speed + self->i_speed : speed);
    int pos;
    // The draw repeats until it lands on a '1'; the strchr check above makes sure one exists.
    do pos = ZQRandom(9);
    while (pattern[pos] != '1');
    // The angle for each cell; e.g. a pattern whose only '1' is at index 5 always gives direction
    // 0.
    static const float kDirection[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    self->SetDirection(kDirection[pos]);
    // Index 4 is the centre cell: choosing it stops the instance instead of moving it.
    if (pos == 4) self->SetSpeed(0);
}

// Rows kept only so their names resolve: calling them does nothing.
ACTION(F_ActionUnknown) {}
ACTION(F_ActionSetRelative) {
    // Any true value turns relative mode on, and it stays on for the actions that follow until it
    // is set again.
    Code_Main_SET_Argument_Relative(ZQGetBool(args, 0) ? 1 : 0);
}
ACTION(F_ActionMove) {
    DoMove(self, ZQGetString(args, 0), ZQGetFloat(args, 1));
}
ACTION(F_ActionSetMotion) {
    if (self == nullptr) return;
    const float dir = ZQGetFloat(args, 0), speed = ZQGetFloat(args, 1);
    if (Relative()) {
        // Relative mode adds the given motion as a vector to the current one, instead of replacing
        // direction and speed.
        self->AddTo_Speed(dir, speed);
    } else {
        self->SetDirection(dir);
        self->SetSpeed(speed);
    }
}
ACTION(F_ActionSetHspeed) {
    // Relative adds to the current horizontal speed: 2 on 3 gives 5.
    if (self != nullptr) self->SetHspeed(ZQGetFloat(args, 0) + (Relative() ? self->i_hspeed : 0.0f));
}
ACTION(F_ActionSetVspeed) {
    if (self != nullptr) self->SetVspeed(ZQGetFloat(args, 0) + (Relative() ? self->i_vspeed : 0.0f));
}
void DoSetGravity(CInstance* self, float dir, float gravity) {
    if (self == nullptr) return;
    // Relative mode adds to both the direction and the strength of gravity, each on its own.
    self->i_gravitydir = dir + (Relative() ? self->i_gravitydir : 0.0f);
    self->i_gravity = gravity + (Relative() ? self->i_gravity : 0.0f);
}
ACTION(F_ActionSetGravity) {
    DoSetGravity(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}
ACTION(F_ActionSetFriction) {
    // Relative mode adds to the current friction.
    if (self != nullptr) self->i_friction = ZQGetFloat(args, 0) + (Relative() ? self->i_friction : 0.0f);
}
void DoMovePoint(CInstance* self, float x, float y, float speed) {
    // Both the target point and the speed go to Command_MoveTowards; only the point is offset in
    // relative mode.
    if (self != nullptr) Command_MoveTowards(self, OffX(self, x), OffY(self, y), speed);
}
ACTION(F_ActionMovePoint) {
    DoMovePoint(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2));
}
ACTION(F_ActionMoveTo) {
    // The position is offset in relative mode; the speed is not touched.
    if (self != nullptr) self->SetPosition(OffX(self, ZQGetFloat(args, 0)), OffY(self, ZQGetFloat(args, 1)));
}
ACTION(F_ActionMoveStart) {
    // Goes back to where the instance started, whatever relative mode is.
    if (self != nullptr) self->SetPosition(self->i_xstart, self->i_ystart);
}

// A random free place in the room, up to 99 tries. A range of width 0 (an
// instance as wide or as high as the room) keeps its lower bound rather than
// drawing from an empty range.
ACTION(F_ActionMoveRandom) {
    // Without a running room there is no area to draw from, so nothing happens.
    if (self == nullptr || Run_Room == nullptr) return;
    const int hsnap = ZQGetInt32(args, 0), vsnap = ZQGetInt32(args, 1);
    const int rw = Run_Room->m_width, rh = Run_Room->m_height;
    long x0 = 0, x1 = rw, y0 = 0, y1 = rh;
    // With a sprite or mask, the range is narrowed so the bounding box stays inside the room. E.g.
    // room width 640, i_x 100, bbox left 84 and right 116: x0 = 100 − 84 = 16, x1 = 640 + 100 −
    // 116 = 624.
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // A stale box would shift the range, so it is recomputed first.
        if (self->m_bboxDirty) self->Compute_BoundingBox(true);
        x0 = std::lrint(self->i_x - self->i_bbox.left);
        x1 = std::lrint(rw + self->i_x - self->i_bbox.right);
        y0 = std::lrint(self->i_y - self->i_bbox.top);
        y1 = std::lrint(rh + self->i_y - self->i_bbox.bottom);
    }
    // xw = 624 − 16 = 608 in the example, so x is drawn from 16 upwards.
    const long xw = x1 - x0, yw = y1 - y0;
    for (int i = 0; i < 99; ++i) {
        double x =
            static_cast<double>(x0 + (xw != 0 ? static_cast<long>(ZQRandom(static_cast<int>(xw))) : 0));
        double y =
            static_cast<double>(y0 + (yw != 0 ? static_cast<long>(ZQRandom(static_cast<int>(yw))) : 0));
        // Snapping rounds down to the grid: x 50 with hsnap 32 gives floor(1.56) × 32 = 32.
        // Snapping can push a drawn place below x0.
        if (hsnap > 0) x = static_cast<double>(static_cast<long>(std::floor(x / hsnap))) * hsnap;
        if (vsnap > 0) y = static_cast<double>(static_cast<long>(std::floor(y / vsnap))) * vsnap;
        // Only a free place is taken; when all 99 tries fail, the instance stays where it was.
        if (Command_IsFree(self, static_cast<float>(x), static_cast<float>(y))) {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}
ACTION(F_ActionSnap) {
    if (self != nullptr) Command_Snap(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}
ACTION(F_ActionWrap) {
    const int d = ZQGetInt32(args, 0);
    // d 0 wraps horizontally, 1 vertically, 2 both; other values give neither.
    if (self != nullptr) Command_Wrap(self, d == 0 || d == 2, d == 1 || d == 2);
}
void DoReverseX(CInstance* self) {
    // Negating the horizontal speed turns the motion back along the x axis.
    if (self != nullptr) self->SetHspeed(-self->i_hspeed);
}
void DoReverseY(CInstance* self) {
    // The same turn for the vertical speed.
    if (self != nullptr) self->SetVspeed(-self->i_vspeed);
}
ACTION(F_ActionReverseXdir) {
    DoReverseX(self);
}
ACTION(F_ActionReverseYdir) {
    DoReverseY(self);
}
ACTION(F_ActionMoveContact) {
    if (self != nullptr)
        Command_MoveContact(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetBool(args, 2));
}
ACTION(F_ActionBounce) {
    if (self != nullptr) Command_Bounce(self, ZQGetBool(args, 0), ZQGetBool(args, 1));
}

// ---- paths and motion planning

void DoPath(CInstance* self, int path, float speed, int endAction, bool relative) {
    // The path starts with scale 1 and position 0; the relative flag goes in negated.
    if (self != nullptr) self->Assign_Path(path, speed, 1.0f, 0.0f, !relative, endAction);
}
ACTION(F_ActionPath) {
    DoPath(self, ZQGetInt32(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2), ZQGetBool(args, 3));
}
ACTION(F_ActionPathEnd) {
    // Path -1 takes away the instance's path and stops it.
    if (self != nullptr) self->Assign_Path(-1, 0.0f, 1.0f, 0.0f, false, 0);
}
ACTION(F_ActionPathPosition) {
    // Relative adds to the current path position: 0.25 on 0.5 gives 0.75.
    if (self != nullptr)
        self->SetPathPosition(ZQGetFloat(args, 0) + (Relative() ? self->i_pathposition : 0.0f));
}
ACTION(F_ActionPathSpeed) {
    // Relative adds to the current path speed.
    if (self != nullptr) self->SetPathSpeed(ZQGetFloat(args, 0) + (Relative() ? self->i_pathspeed : 0.0f));
}
void DoLinearStep(CInstance* self, float x, float y, float speed, bool all) {
    // Only the target point takes the relative offset; the speed is passed as it is.
    if (self != nullptr) Motion_Linear_Step(self, OffX(self, x), OffY(self, y), speed, -3, all);
}
ACTION(F_ActionLinearStep) {
    DoLinearStep(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetBool(args, 3));
}
ACTION(F_ActionPotentialStep) {
    if (self == nullptr) return;
    // Argument 3 counts as true only when it is above 0.
    Motion_Potential_Step(self, OffX(self, ZQGetFloat(args, 0)), OffY(self, ZQGetFloat(args, 1)),
                          ZQGetFloat(args, 2), -3, ZQGetInt32(args, 3) > 0);
}

// ---- instances

// Creates an instance with the relative offsets applied; the motion form
// sets speed and direction before the creation events run, so they see it.
CInstance* DoCreate(CInstance* self, int object, float x, float y, const float* motion = nullptr) {
    // A missing object is reported with its number and creates nothing.
    if (!Object_Exists(object)) {
        char message[96];
        std::snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
        Error_Show_Action(message, false);
        return nullptr;
    }
    if (Run_Room == nullptr) return nullptr;
    // The position takes the relative offset from the creating instance, not from the new one.
    CInstance* inst = Run_Room->AddInstance(OffX(self, x), OffY(self, y), object);
    if (inst == nullptr) return nullptr;
    // Motion is set before the creation events run, so those events already see it.
    if (motion != nullptr) {
        inst->SetSpeed(motion[0]);
        inst->SetDirection(motion[1]);
    }
    // The pre-create event runs before the create event, both with the new instance as self and
    // other; only then is it marked as created.
    Perform_Event(inst, inst, EVENT_PRE_CREATE, 0);
    Perform_Event(inst, inst, EVENT_CREATE, 0);
    inst->m_created = true;
    return inst;
}
ACTION(F_ActionCreateObject) {
    DoCreate(self, ZQGetInt32(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2));
}
void DoCreateMotion(CInstance* self, int object, float x, float y, float speed, float direction) {
    const float motion[2] = {speed, direction};
    DoCreate(self, object, x, y, motion);
}
ACTION(F_ActionCreateObjectMotion) {
    DoCreateMotion(self, ZQGetInt32(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetFloat(args, 3),
                   ZQGetFloat(args, 4));
}
ACTION(F_ActionCreateObjectRandom) {
    // Up to four candidates; a slot that names no object is just never picked.
    int objects[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        objects[i] = ZQGetInt32(args, i);
        any = any || Object_Exists(objects[i]);
    }
    // When none of the four exists nothing is created; this also keeps the draw below from
    // repeating forever.
    if (!any) return;
    int pick;
    // The draw repeats until it hits an existing object, so each existing slot is equally likely;
    // an object named twice is twice as likely.
    do pick = objects[ZQRandom(4)];
    while (!Object_Exists(pick));
    DoCreate(self, pick, ZQGetFloat(args, 4), ZQGetFloat(args, 5));
}
void DoChange(CInstance* self, int object, bool events) {
    if (self != nullptr) Command_Change(self, object, events);
}
ACTION(F_ActionChangeObject) {
    DoChange(self, ZQGetInt32(args, 0), ZQGetBool(args, 1));
}
void DoKill(CInstance* self) {
    // An instance already marked for destruction is not destroyed a second time.
    if (self != nullptr && !self->i_marked) Command_Destroy(self);
}
ACTION(F_ActionKillObject) {
    DoKill(self);
}
ACTION(F_ActionKillPosition) {
    // Destroys the instances at the point; without an instance the point stays absolute.
    Command_DestroyAt(OffX(self, ZQGetFloat(args, 0)), OffY(self, ZQGetFloat(args, 1)));
}

// ---- sprites

ACTION(F_ActionSetSprite) {
    if (self == nullptr) return;
    Command_SetSprite(self, ZQGetInt32(args, 0));
    const float scale = ZQGetFloat(args, 1);
    // A scale of 0 or below keeps the instance's current scale.
    if (scale > 0) {
        self->SetImageScaleX(scale);
        self->SetImageScaleY(scale);
    }
}
ACTION(F_ActionSpriteSet) {
    if (self == nullptr) return;
    Command_SetSprite(self, ZQGetInt32(args, 0));
    const int frame = ZQGetInt32(args, 1);
    // A negative frame keeps the current image index; the speed is set in any case.
    if (frame >= 0) self->i_imageindex = static_cast<float>(frame);
    self->i_imagespeed = ZQGetFloat(args, 2);
}
ACTION(F_ActionSpriteTransform) {
    if (self == nullptr) return;
    const float xs = ZQGetFloat(args, 0), ys = ZQGetFloat(args, 1);
    // Both scales are set first; mirroring then negates them: 1 flips x, 2 flips y, 3 both. E.g.
    // xs 2 with mirror 1 gives x scale −2.
    self->SetImageScaleX(xs);
    self->SetImageScaleY(ys);
    self->SetImageAngle(ZQGetFloat(args, 2));
    const int mirror = ZQGetInt32(args, 3);
    if (mirror == 1 || mirror == 3) self->SetImageScaleX(-xs);
    if (mirror == 2 || mirror == 3) self->SetImageScaleY(-ys);
}
ACTION(F_ActionSpriteColor) {
    if (self == nullptr) return;
    // The colour argument is taken as an integer and stored bit for bit.
    self->i_imageblend = static_cast<uint32_t>(ZQGetInt32(args, 0));
    self->i_imagealpha = ZQGetFloat(args, 1);
}

// ---- sounds

void DoSound(int sound, bool loop) {
    // The new audio system gets the index as it is, with no existence check here and no message
    // from this side.
    if (g_UseNewAudio) {
        Audio_PlaySound(sound, 1, loop ? 1 : 0);
        return;
    }
    // The legacy system needs the sound's data; a missing sound is reported rather than played.
    CSound* data = Sound_Exists(sound) ? Sound_Data(sound) : nullptr;
    if (data == nullptr) {
        Error_Show_Action("Trying to play non-existing sound.", false);
        return;
    }
    // A sound without a file name plays under an empty name.
    SND_Play(data->fileName ? data->fileName->c_str() : "", data->GetSoundId(), loop);
}
void DoEndSound(int sound) {
    if (g_UseNewAudio) {
        Audio_StopSound(sound);
        return;
    }
    // The same existence check as playing, with its own message.
    CSound* data = Sound_Exists(sound) ? Sound_Data(sound) : nullptr;
    if (data == nullptr) {
        Error_Show_Action("Trying to stop non-existing sound.", false);
        return;
    }
    SND_Stop(data->fileName ? data->fileName->c_str() : "", data->GetSoundId());
}
ACTION(F_ActionSound) {
    DoSound(ZQGetInt32(args, 0), ZQGetBool(args, 1));
}
ACTION(F_ActionEndSound) {
    DoEndSound(ZQGetInt32(args, 0));
}
ACTION(F_ActionIfSound) {
    const int sound = ZQGetInt32(args, 0);
    bool playing = false;
    // In the legacy system an unknown sound simply counts as not playing, with no message.
    if (g_UseNewAudio) {
        playing = Audio_SoundIsPlaying(sound);
    } else if (CSound* data = Sound_Exists(sound) ? Sound_Data(sound) : nullptr) {
        playing = SND_IsPlaying(data->fileName ? data->fileName->c_str() : "", data->GetSoundId());
    }
    SetReal(result, playing ? 1 : 0);
}

// ---- rooms

ACTION(F_ActionAnotherRoom) {
    // The second argument is 0 in all four room moves.
    Command_GotoRoom(ZQGetInt32(args, 0), 0);
}
ACTION(F_ActionCurrentRoom) {
    Command_CurrentRoom(0);
}
ACTION(F_ActionPreviousRoom) {
    Command_PreviousRoom(0);
}
ACTION(F_ActionNextRoom) {
    Command_NextRoom(0);
}
ACTION(F_ActionIfPreviousRoom) {
    // True unless the current room is the first one.
    SetReal(result, Current_Room != Room_First() ? 1 : 0);
}
ACTION(F_ActionIfNextRoom) {
    // True unless the current room is the last one.
    SetReal(result, Current_Room != Room_Last() ? 1 : 0);
}

// ---- alarms, timelines and waiting

void DoSetAlarm(CInstance* self, int steps, int alarm) {
    if (self == nullptr) return;
    // Relative mode adds only to a running alarm, one whose timer is 0 or more: 10 on a timer of 5
    // gives 15, while 10 on −1 gives 10.
    if (Relative() && self->GetTimer(alarm) >= 0) steps += self->GetTimer(alarm);
    self->SetTimer(alarm, steps);
}
ACTION(F_ActionSetAlarm) {
    DoSetAlarm(self, ZQGetInt32(args, 0), ZQGetInt32(args, 1));
}
ACTION(F_ActionSleep) {
    // When asked, the room is drawn and the frame presented first, so the screen shows the present
    // state during the wait.
    if (ZQGetBool(args, 1)) {
        Draw_Room();
        GR_D3D_Finish_Frame(true);
        GR_D3D_Start_Frame();
    }
    // Timing_Sleep caps the wait at three seconds; a negative or huge time
    // is clamped first so the conversion stays defined.
    const double ms = std::clamp(ZQGetReal(args, 0), 0.0, 3000.0);
    // The clamped time × 1000 is passed: 250 gives 250000.
    Timing_Sleep(std::lrint(ms * 1000.0));
}
ACTION(F_ActionSetTimeline) {
    if (self == nullptr) return;
    self->i_timelineindex = ZQGetInt32(args, 0);
    self->i_timelineposition = ZQGetFloat(args, 1);
    // This form always starts the timeline running.
    self->i_timelinerunning = true;
}
ACTION(F_ActionTimelineSet) {
    if (self == nullptr) return;
    self->i_timelineindex = ZQGetInt32(args, 0);
    self->i_timelineposition = ZQGetFloat(args, 1);
    // Here the timeline runs only when argument 2 is 0, and loops only when argument 3 is 1.
    self->i_timelinerunning = ZQGetInt32(args, 2) == 0;
    self->i_timelineloop = ZQGetInt32(args, 3) == 1;
}
ACTION(F_ActionSetTimelinePosition) {
    // Relative adds to the current timeline position.
    if (self != nullptr)
        self->i_timelineposition = ZQGetFloat(args, 0) + (Relative() ? self->i_timelineposition : 0.0f);
}
ACTION(F_ActionSetTimelineSpeed) {
    // Relative adds to the current timeline speed.
    if (self != nullptr)
        self->i_timelinespeed = ZQGetFloat(args, 0) + (Relative() ? self->i_timelinespeed : 0.0f);
}
ACTION(F_ActionTimelineStart) {
    if (self != nullptr) self->i_timelinerunning = true;
}
ACTION(F_ActionTimelinePause) {
    if (self != nullptr) self->i_timelinerunning = false;
}
ACTION(F_ActionTimelineStop) {
    if (self == nullptr) return;
    // Stopping also rewinds to position 0; pausing keeps the position.
    self->i_timelineposition = 0;
    self->i_timelinerunning = false;
}

// ---- messages, game control and resources

// The argument as display text: any kind, "#" a line break.
char* DisplayText(RValue* args, int index) {
    // Any kind of value is turned into text; the caller owns it and frees it with ZQ_Free.
    char* text = ZQVTL_string(*static_cast<ZQRValue*>(&args[index]));
    // Each '#' becomes a line break, so "Hi#there" shows on two lines.
    if (text != nullptr) String_Replace_Hash(text);
    return text;
}
ACTION(F_ActionMessage) {
    char* text = DisplayText(args, 0);
    // A failed conversion shows an empty message instead of passing null.
    Message_ShowMessage(text != nullptr ? text : "", "", "OK", "");
    ZQ_Free(text);
    // Input state is cleared once the box has closed.
    IO_Clear();
}
ACTION(F_ActionShowInfo) {
    // Only the input state is cleared here.
    IO_Clear();
}
ACTION(F_ActionShowVideo) {
    const bool full = ZQGetBool(args, 1);
    // The two splash options are always set opposite to each other.
    splash_opt_fullscreen = full;
    splash_opt_inmain = !full;
    const char* file = ZQGetString(args, 0);
    // A null file name is tried as an empty one, which fails and is reported.
    if (!Splash_Show_Movie(file != nullptr ? file : "", ZQGetBool(args, 2)))
        Error_Show_Action("Video file not found (or name too long).", false);
    IO_Clear();
}
ACTION(F_ActionEndGame) {
    Command_EndGame();
}
ACTION(F_ActionRestartGame) {
    Command_RestartGame();
}
ACTION(F_ActionSaveGame) {
    const char* file = ZQGetString(args, 0);
    // A null name goes through as empty; what happens with it is Command_SaveGame's concern.
    Command_SaveGame(file != nullptr ? file : "");
}
ACTION(F_ActionLoadGame) {
    const char* file = ZQGetString(args, 0);
    // The same null-to-empty rule as saving.
    Command_LoadGame(file != nullptr ? file : "");
}
// The file argument after the resource check; null (reported) when missing.
const char* ReplaceFile(RValue* args, bool exists) {
    // The resource is checked before the file, so a missing resource is reported even when the
    // file also is.
    if (!exists) {
        Error_Show_Action("Trying to replace non-existing resource.", false);
        return nullptr;
    }
    const char* file = ZQGetString(args, 1);
    if (file == nullptr || !FileExists(file)) {
        Error_Show_Action("File does not exist.", false);
        return nullptr;
    }
    return file;
}
ACTION(F_ActionReplaceSprite) {
    const int index = ZQGetInt32(args, 0);
    const char* file = ReplaceFile(args, Sprite_Exists(index));
    if (file == nullptr) return;
    // The new image takes the existing sprite's flags and origin; only the image count, argument
    // 2, is new.
    const CSprite* s = Sprite_Data(index);
    Sprite_Replace(index, file, ZQGetInt32(args, 2), s->m_precise, s->m_transparent, s->m_smooth,
                   s->m_preload, s->m_xorigin, s->m_yorigin);
}
ACTION(F_ActionReplaceSound) {
    const int index = ZQGetInt32(args, 0);
    const char* file = ReplaceFile(args, Sound_Exists(index));
    if (file == nullptr) return;
    // The sound keeps its kind and preload setting.
    const CSound* s = Sound_Data(index);
    Sound_Replace(index, file, s->kind, s->preload);
}
ACTION(F_ActionReplaceBackground) {
    const int index = ZQGetInt32(args, 0);
    const char* file = ReplaceFile(args, Background_Exists(index));
    if (file == nullptr) return;
    // The background keeps its transparency, smoothing and preload settings.
    const CBackground* b = Background_Data(index);
    Background_Replace(index, file, b->GetTransparent(), b->Smooth(), b->GetPreload());
}

// ---- conditions

bool DoIfEmpty(CInstance* self, RValue* args) {
    // Without an instance the place counts as empty.
    if (self == nullptr) return true;
    const float x = OffX(self, ZQGetFloat(args, 0)), y = OffY(self, ZQGetFloat(args, 1));
    // A nonzero argument 2 selects Command_IsEmpty, zero selects Command_IsFree.
    return ZQGetInt32(args, 2) != 0 ? Command_IsEmpty(self, x, y) : Command_IsFree(self, x, y);
}
ACTION(F_ActionIfEmpty) {
    SetReal(result, DoIfEmpty(self, args) ? 1 : 0);
}
ACTION(F_ActionIfCollision) {
    // The exact opposite of the empty test, so a null instance answers 0 here.
    SetReal(result, DoIfEmpty(self, args) ? 0 : 1);
}
ACTION(F_ActionIf) {
    // The argument is passed through as it stands; no truth test is made here.
    COPY_RValue(&result, &args[0]);
}
bool DoIfNumber(int object, double number, int op) {
    // Compares the number of instances of the object: 3 instances with op 1 against 5 answers
    // true.
    return Compare(static_cast<double>(Command_InstanceNumber(object)), number, op);
}
ACTION(F_ActionIfNumber) {
    SetReal(result, DoIfNumber(ZQGetInt32(args, 0), ZQGetReal(args, 1), ZQGetInt32(args, 2)) ? 1 : 0);
}
ACTION(F_ActionIfObject) {
    bool meets = false;
    // Without an instance nothing is met, so the answer is 0.
    if (self != nullptr)
        meets = Command_IsMeeting(self, ZQGetInt32(args, 0), OffX(self, ZQGetFloat(args, 1)),
                                  OffY(self, ZQGetFloat(args, 2)));
    SetReal(result, meets ? 1 : 0);
}
ACTION(F_ActionIfQuestion) {
    char* text = DisplayText(args, 0);
    const int answer = InputQuery_Question("", text != nullptr ? text : "");
    ZQ_Free(text);
    IO_Clear();
    // Any nonzero answer from the dialog counts as yes.
    SetReal(result, answer != 0 ? 1 : 0);
}
// The chance is 1001 in round(sides × 1000), as games rely on; sides of 1
// or less always pass, and a side count too large for the draw is clamped
// rather than overflowing the integer conversion.
ACTION(F_ActionIfDice) {
    const double sides = ZQGetReal(args, 0);
    // Written as a negation so that a NaN side count also passes.
    if (!(sides > 1.0)) {
        SetReal(result, 1);
        return;
    }
    // E.g. 6 sides gives a bound of 6000, and the draw passes when it is 1000 or less.
    const double bound = std::min(sides * 1000.0, 2147483647.0);
    SetReal(result, ZQRandom(static_cast<int>(std::lrint(bound))) <= 1000 ? 1 : 0);
}
ACTION(F_ActionIfMouse) {
    const int button = ZQGetInt32(args, 0);
    bool on;
    // For buttons 1 to 3 a button released this step also counts; any other value checks button 0.
    if (button >= 1 && button <= 3)
        on = CallReal("mouse_check_button", self, {Real(button)}) != 0 ||
             CallReal("mouse_check_button_released", self, {Real(button)}) != 0;
    else
        on = CallReal("mouse_check_button", self, {Real(0)}) != 0;
    SetReal(result, on ? 1 : 0);
}
bool Aligned(double c, double snap) {
    // A snap of 0 or less always counts as aligned. x 64 with snap 32: lrint(2) × 32 = 64, off by
    // 0, aligned; x 65 is off by 1, not aligned. The 0.001 tolerance absorbs float error.
    return snap <= 0 || std::fabs(c - static_cast<double>(std::lrint(c / snap)) * snap) < 0.001;
}
ACTION(F_ActionIfAligned) {
    bool ok = true;
    // Without an instance the test passes.
    if (self != nullptr)
        ok = Aligned(self->i_x, ZQGetReal(args, 0)) && Aligned(self->i_y, ZQGetReal(args, 1));
    SetReal(result, ok ? 1 : 0);
}
bool DoIfVariable(const RValue& a, const RValue& b, int op) {
    // The comparison allows for the game's maths epsilon, so values a rounding error apart count
    // as equal.
    const int c = ZQCompareVal(a, b, g_VTLMathEpsilon);
    // op 1 is <, 2 is >, 3 is <=, 4 is >=, and anything else is equal.
    switch (op) {
        case 1: return c < 0;
        case 2: return c > 0;
        case 3: return c <= 0;
        case 4: return c >= 0;
        default: return c == 0;
    }
}
ACTION(F_ActionIfVariable) {
    SetReal(result, DoIfVariable(args[0], args[1], ZQGetInt32(args, 2)) ? 1 : 0);
}

// ---- calling code

ACTION(F_ActionExecuteScript) {
    // Arguments 1 to 5 are copied into a fixed block of five; slots past argc stay undefined.
    RValue copies[5];
    for (int i = 0; i < 5; ++i) {
        copies[i] = RValue_Undefined();
        if (i + 1 < argc) COPY_RValue(&copies[i], &args[i + 1]);
    }
    DynamicArrayOfRValue block{5, copies};
    // The error flag is cleared first, so only an error raised by this script is reported.
    Code_Error_Occured = false;
    Script_Perform(ZQGetInt32(args, 0), self, other, 5, &result, &block);
    if (Code_Error_Occured && Code_Error_String != nullptr && Code_Error_String->Get() != nullptr)
        Error_Show_Action(Code_Error_String->Get(), false);
    // The copies are released after the script, whatever the script did.
    for (RValue& v : copies) FREE_RValue(&v);
}
ACTION(F_ActionInherited) {
    // The parent's handler for the event now running is performed; an object without an existing
    // parent does nothing.
    if (!Object_Exists(Current_Object)) return;
    const int parent = Object_Data(Current_Object)->m_parentIndex;
    if (Object_Exists(parent))
        Perform_Event_Object(self, other, parent, Current_Event_Type, Current_Event_Number);
}

// ---- score, lives and health

ACTION(F_ActionSetScore) {
    // Relative adds: 10 on a score of 50 gives 60.
    Score = ZQGetInt32(args, 0) + (Relative() ? Score : 0);
}
ACTION(F_ActionIfScore) {
    // The score is compared as a real with Compare's operators.
    SetReal(result, Compare(static_cast<double>(Score), ZQGetReal(args, 0), ZQGetInt32(args, 1)) ? 1 : 0);
}
void DrawCaption(CInstance* self, RValue* args, int value) {
    // The caption is argument 2, followed by the value: "Score: " and 150 draw "Score: 150".
    char* caption = DisplayText(args, 2);
    const size_t len = caption != nullptr ? std::strlen(caption) : 0;
    std::string text(caption != nullptr ? caption : "", len);
    ZQ_Free(caption);
    text += std::to_string(value);
    GR_Text_Draw(OffX(self, ZQGetFloat(args, 0)), OffY(self, ZQGetFloat(args, 1)), text.c_str(), -1, -1);
}
ACTION(F_ActionDrawScore) {
    DrawCaption(self, args, Score);
}
ACTION(F_ActionSetLife) {
    const int before = Lives;
    Lives = ZQGetInt32(args, 0) + (Relative() ? Lives : 0);
    // The event fires only when lives go from above 0 to 0 or below: from 1, relative −1 fires it,
    // while from 0, setting −1 does not fire again.
    if (before > 0 && Lives <= 0) Perform_Event_All(7, 6);
}
ACTION(F_ActionIfLife) {
    // Compares lives with Compare's operators.
    SetReal(result, Compare(Lives, ZQGetInt32(args, 0), ZQGetInt32(args, 1)) ? 1 : 0);
}
ACTION(F_ActionDrawLife) {
    DrawCaption(self, args, Lives);
}
ACTION(F_ActionDrawLifeImages) {
    const int sprite = ZQGetInt32(args, 2);
    // Nothing is drawn for a missing sprite or for no lives left.
    if (!Sprite_Exists(sprite) || Lives <= 0) return;
    CSprite* s = Sprite_Data(sprite);
    const float x = OffX(self, ZQGetFloat(args, 0)), y = OffY(self, ZQGetFloat(args, 1));
    // One image per life, spaced by the sprite's width: 3 lives, width 32, x 10 draw at 10, 42 and
    // 74.
    for (int i = 0; i < Lives; ++i)
        s->Draw(0, x + static_cast<float>(i) * static_cast<float>(s->m_width), y, 1, 1, 0, 0xFFFFFF, 1);
}
ACTION(F_ActionSetHealth) {
    const double before = Health;
    Health = ZQGetReal(args, 0) + (Relative() ? Health : 0.0);
    // Like lives, the event fires only when health falls from above 0 to 0 or below.
    if (before > 0 && Health <= 0) Perform_Event_All(7, 9);
}
ACTION(F_ActionIfHealth) {
    // Compares health with Compare's operators.
    SetReal(result, Compare(Health, ZQGetReal(args, 0), ZQGetInt32(args, 1)) ? 1 : 0);
}

} // namespace

// The health bar's colour tables (0xBBGGRR), indexed as the action's
// arguments are.
const uint32_t kHealthBackColours[17] = {0,        0x000000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000080,
                                         0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000FF,
                                         0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00};

// Any back index outside 0 to 16 gives colour 0. Bar 0 takes one fixed three-colour set and bar 1
// another; bars 2 to 17 fill all three with one table colour, table[bar − 1], so bar 5 uses
// table[4]; any other bar gives 0.
void Action_HealthBarColours(int back, int bar, uint32_t* backColour, uint32_t colours[3]) {
    *backColour = back >= 0 && back <= 16 ? kHealthBackColours[back] : 0;
    if (bar == 0) {
        colours[0] = 0x0000FF;
        colours[1] = 0x00FFFF;
        colours[2] = 0x00FF00;
    } else if (bar == 1) {
        colours[0] = 0x000000;
        colours[1] = 0x808080;
        colours[2] = 0xFFFFFF;
    } else {
        const uint32_t c = bar >= 2 && bar <= 17 ? kHealthBackColours[bar - 1] : 0;
        colours[0] = colours[1] = colours[2] = c;
    }
}

namespace {

ACTION(F_ActionDrawHealth) {
    // The bar colours are worked out by the function above, from arguments 4 and 5.
    uint32_t back = 0, bar[3];
    Action_HealthBarColours(ZQGetInt32(args, 4), ZQGetInt32(args, 5), &back, bar);
    const float x1 = OffX(self, ZQGetFloat(args, 0)), y1 = OffY(self, ZQGetFloat(args, 1));
    const float x2 = OffX(self, ZQGetFloat(args, 2)), y2 = OffY(self, ZQGetFloat(args, 3));
    // The corners take the relative offset; the bar is drawn at the current health.
    GR_Draw_Healthbar(x1, y1, x2, y2, static_cast<float>(Health), back, bar[0], bar[1], bar[2], 0,
                      ZQGetReal(args, 4) > 0.5, true);
}
// The new caption is made before the old one is released, so a text that lives in the old caption
// can still be read while it is copied.
void SetCaption(RefString*& caption, const char* text) {
    RefString* old = caption;
    caption = RefString::Create(text != nullptr ? text : "");
    if (old != nullptr) old->Dec();
}
ACTION(F_ActionSetCaption) {
    // Marks that captions were set by this action.
    Score_ShowCaptionSet = true;
    Score_ShowCaption = ZQGetBool(args, 0);
    SetCaption(Score_Caption, ZQGetString(args, 1));
    Lives_ShowCaption = ZQGetBool(args, 2);
    SetCaption(Lives_Caption, ZQGetString(args, 3));
    Health_ShowCaption = ZQGetBool(args, 4);
    SetCaption(Health_Caption, ZQGetString(args, 5));
}
ACTION(F_ActionHighscoreShow) {
    if (Run_Room == nullptr) return;
    // A 200 × 200 box around the room's centre: a 640 × 480 room gives (220, 140) to (420, 340).
    const int hw = Run_Room->m_width / 2, hh = Run_Room->m_height / 2;
    Call("draw_highscore", self, {Real(hw - 100), Real(hh - 100), Real(hw + 100), Real(hh + 100)});
}
ACTION(F_ActionHighscoreClear) {
    // Clears the table through the high-score hooks' function.
    HighScore_Clear();
}

// ---- drawing

ACTION(F_ActionDrawSprite) {
    const int sprite = ZQGetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Show_Action("Trying to draw a non-existing sprite.", false);
        return;
    }
    int frame = ZQGetInt32(args, 3);
    // A negative frame means the instance's own image index, cut to an integer; 0 without an
    // instance.
    if (frame < 0) frame = self != nullptr ? static_cast<int>(self->i_imageindex) : 0;
    Sprite_Data(sprite)->Draw(frame, OffX(self, ZQGetFloat(args, 1)), OffY(self, ZQGetFloat(args, 2)), 1, 1,
                              0, 0xFFFFFF, 1);
}
ACTION(F_ActionDrawBackground) {
    const int background = ZQGetInt32(args, 0);
    if (!Background_Exists(background)) {
        Error_Show_Action("Trying to draw a non-existing background.", false);
        return;
    }
    // A positive argument 3 tiles in both directions at once.
    const bool tiled = ZQGetInt32(args, 3) > 0;
    // Tiling covers the room's size; without a room the size is 0.
    const float w = Run_Room != nullptr ? static_cast<float>(Run_Room->m_width) : 0.0f;
    const float h = Run_Room != nullptr ? static_cast<float>(Run_Room->m_height) : 0.0f;
    Background_Data(background)
        ->DrawTiled(OffX(self, ZQGetFloat(args, 1)), OffY(self, ZQGetFloat(args, 2)), 1, 1, tiled, tiled, 0,
                    0, w, h, 0xFFFFFF, 1);
}
ACTION(F_ActionDrawText) {
    char* text = DisplayText(args, 0);
    GR_Text_Draw(OffX(self, ZQGetFloat(args, 1)), OffY(self, ZQGetFloat(args, 2)),
                 text != nullptr ? text : "", -1, -1);
    ZQ_Free(text);
}
ACTION(F_ActionDrawTextTransformed) {
    char* text = DisplayText(args, 0);
    GR_Text_Draw_Transformed(OffX(self, ZQGetFloat(args, 1)), OffY(self, ZQGetFloat(args, 2)),
                             text != nullptr ? text : "", -1, -1, ZQGetFloat(args, 3), ZQGetFloat(args, 4),
                             ZQGetFloat(args, 5));
    ZQ_Free(text);
}
ACTION(F_ActionDrawVariable) {
    // Any value is shown as text; unlike DisplayText, a '#' is not turned into a line break.
    char* text = ZQVTL_string(*static_cast<ZQRValue*>(&args[0]));
    GR_Text_Draw(OffX(self, ZQGetFloat(args, 1)), OffY(self, ZQGetFloat(args, 2)),
                 text != nullptr ? text : "", -1, -1);
    ZQ_Free(text);
}
struct Box {
    float x1, y1, x2, y2;
};
Box BoxArgs(CInstance* self, RValue* args) {
    // The two corners both take the relative offset from the instance.
    return {OffX(self, ZQGetFloat(args, 0)), OffY(self, ZQGetFloat(args, 1)), OffX(self, ZQGetFloat(args, 2)),
            OffY(self, ZQGetFloat(args, 3))};
}
uint32_t Colour(RValue* args, int index) {
    return static_cast<uint32_t>(ZQGetInt32(args, index));
}
ACTION(F_ActionDrawRectangle) {
    const Box b = BoxArgs(self, args);
    // A positive argument 4 draws the outline only.
    ZQVTL_draw_rectangle(b.x1, b.y1, b.x2, b.y2, ZQGetInt32(args, 4) > 0);
}
ACTION(F_ActionDrawGradientHor) {
    const Box b = BoxArgs(self, args);
    const uint32_t c1 = Colour(args, 4), c2 = Colour(args, 5);
    // The horizontal and vertical forms differ only in which corners take c1 and which take c2.
    GR_Draw_Rectangle_Ext(b.x1, b.y1, b.x2, b.y2, c1, c2, c2, c1, false);
}
ACTION(F_ActionDrawGradientVert) {
    const Box b = BoxArgs(self, args);
    const uint32_t c1 = Colour(args, 4), c2 = Colour(args, 5);
    GR_Draw_Rectangle_Ext(b.x1, b.y1, b.x2, b.y2, c1, c1, c2, c2, false);
}
ACTION(F_ActionDrawEllipse) {
    const Box b = BoxArgs(self, args);
    GR_Draw_Ellipse(b.x1, b.y1, b.x2, b.y2, ZQGetBool(args, 4));
}
ACTION(F_ActionDrawEllipseGradient) {
    const Box b = BoxArgs(self, args);
    GR_Draw_Ellipse_Ext(b.x1, b.y1, b.x2, b.y2, Colour(args, 4), Colour(args, 5), false);
}
ACTION(F_ActionDrawLine) {
    const Box b = BoxArgs(self, args);
    GR_Draw_Line(b.x1, b.y1, b.x2, b.y2);
}
ACTION(F_ActionDrawArrow) {
    const Box b = BoxArgs(self, args);
    GR_Draw_Arrow(b.x1, b.y1, b.x2, b.y2, ZQGetFloat(args, 4));
}
ACTION(F_ActionColor) {
    ZQVTL_draw_set_colour(Colour(args, 0));
}
ACTION(F_ActionFont) {
    GR_Text_Set_Font(ZQGetInt32(args, 0));
    // Sets the font and its horizontal alignment in one action.
    GR_Text_Set_HAlign(ZQGetInt32(args, 1));
}
ACTION(F_ActionEffect) {
    // Argument 5 is Effect_Create's first parameter; the position takes the relative offset.
    Effect_Create(ZQGetBool(args, 5), ZQGetInt32(args, 0), OffX(self, ZQGetFloat(args, 1)),
                  OffY(self, ZQGetFloat(args, 2)), ZQGetInt32(args, 3), ZQGetInt32(args, 4));
}

// ---- window and platform

void DoFullScreen(int type) {
    // 1 sets windowed, 2 sets full screen, and any other value toggles.
    if (type == 1)
        GR_Window_Set_FullScreen(false);
    else if (type == 2)
        GR_Window_Set_FullScreen(true);
    else
        GR_Window_Set_FullScreen(!GR_Window_Get_FullScreen());
}
ACTION(F_ActionFullScreen) {
    DoFullScreen(ZQGetInt32(args, 0));
}
ACTION(F_ActionSnapshot) {
    const char* file = ZQGetString(args, 0);
    // An empty name is reported and no snapshot is taken.
    if (file == nullptr || *file == '\0') {
        Error_Show_Action("Trying to save screen to empty image file name.", false);
        return;
    }
    Command_ScreenShot(file);
}
ACTION(F_ActionSetCursor) {
    Cursor_Sprite = ZQGetInt32(args, 0);
    // Above 0 shows the cursor; the window then gets cursor 0, else −1.
    option_showcursor = ZQGetInt32(args, 1) > 0;
    GR_Window_Set_Cursor(option_showcursor ? 0 : -1);
}
// Opening an address is the platform's; it opens nothing here, so every
// call reports.
ACTION(F_ActionWebpage) {
    // The page argument is never read.
    Error_Show_Action("Failed to open the webpage.", false);
}
ACTION(F_ActionCDPlay) {
    // The play and stop actions go through the table, so they behave like the script calls.
    Call("cd_play", self, {Real(ZQGetInt32(args, 0)), Real(ZQGetInt32(args, 1))});
}
ACTION(F_ActionCDStop) {
    Call("cd_stop", self, {});
}
ACTION(F_ActionCDPause) {
    Call("cd_pause", self, {});
}
ACTION(F_ActionCDResume) {
    Call("cd_resume", self, {});
}
ACTION(F_ActionCDPresent) {
    // These two ask the platform directly instead.
    SetReal(result, CD_Present() ? 1 : 0);
}
ACTION(F_ActionCDPlaying) {
    SetReal(result, CD_Playing() ? 1 : 0);
}

// ---- particles: one shared system, sixteen type and sixteen emitter slots.
// A slot number outside 0 to 15 names nothing and touches nothing.

bool InSlots(int n) {
    return n >= 0 && n < kSlots;
}
void EnsureSystem() {
    // Made on first use by any particle action, even one whose slot turns out to be out of range.
    if (part_syst < 0) part_syst = static_cast<int>(CallReal("part_system_create", nullptr, {}));
}
// The particle type of a slot, made when the slot holds none.
int TypeOf(int slot) {
    // The type is made lazily, so a slot can be used without an explicit create.
    if (part_type[slot] < 0) part_type[slot] = static_cast<int>(CallReal("part_type_create", nullptr, {}));
    return part_type[slot];
}
ACTION(F_ActionPartSystCreate) {
    EnsureSystem();
    // The system is cleared and given its depth, and every slot is marked empty, so new types and
    // emitters are made afresh.
    Call("part_system_clear", self, {Real(part_syst)});
    Call("part_system_depth", self, {Real(part_syst), Real(ZQGetReal(args, 0))});
    std::fill(part_type, part_type + kSlots, -1);
    std::fill(part_emit, part_emit + kSlots, -1);
}
ACTION(F_ActionPartSystDestroy) {
    // Only a made system is destroyed; the handle is reset either way.
    if (part_syst >= 0) Call("part_system_destroy", self, {Real(part_syst)});
    part_syst = -1;
}
ACTION(F_ActionPartSystClear) {
    if (part_syst >= 0) Call("part_particles_clear", self, {Real(part_syst)});
}
ACTION(F_ActionPartTypeCreate) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    // The slot's handle goes through the doubles the table calls take.
    const double t = TypeOf(slot);
    Call("part_type_shape", self, {Real(t), Real(ZQGetInt32(args, 1))});
    // The sprite's other settings are given as fixed values 1, 0 and 0.
    Call("part_type_sprite", self, {Real(t), Real(ZQGetInt32(args, 2)), Real(1), Real(0), Real(0)});
    Call("part_type_size", self,
         {Real(t), Real(ZQGetReal(args, 3)), Real(ZQGetReal(args, 4)), Real(ZQGetReal(args, 5)), Real(0)});
}
ACTION(F_ActionPartTypeCreateOld) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    const double t = TypeOf(slot);
    Call("part_type_shape", self, {Real(t), Real(ZQGetInt32(args, 1))});
    Call("part_type_size", self,
         {Real(t), Real(ZQGetReal(args, 2)), Real(ZQGetReal(args, 3)), Real(0), Real(0)});
    Call("part_type_color2", self, {Real(t), Real(ZQGetInt32(args, 4)), Real(ZQGetInt32(args, 5))});
}
ACTION(F_ActionPartTypeColor) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    const double t = TypeOf(slot);
    const double c1 = ZQGetInt32(args, 2), c2 = ZQGetInt32(args, 3);
    // A nonzero argument 1 selects part_type_color2, zero selects the mix form; both get the same
    // two colours.
    Call(ZQGetInt32(args, 1) != 0 ? "part_type_color2" : "part_type_color_mix", self,
         {Real(t), Real(c1), Real(c2)});
    Call("part_type_alpha2", self, {Real(t), Real(ZQGetReal(args, 4)), Real(ZQGetReal(args, 5))});
}
ACTION(F_ActionPartTypeLife) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    Call("part_type_life", self, {Real(TypeOf(slot)), Real(ZQGetInt32(args, 1)), Real(ZQGetInt32(args, 2))});
}
ACTION(F_ActionPartTypeSpeed) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    const double t = TypeOf(slot);
    // The value of argument 5 is passed negated.
    Call("part_type_speed", self,
         {Real(t), Real(ZQGetReal(args, 1)), Real(ZQGetReal(args, 2)), Real(-ZQGetReal(args, 5)), Real(0)});
    Call("part_type_direction", self,
         {Real(t), Real(ZQGetReal(args, 3)), Real(ZQGetReal(args, 4)), Real(0), Real(0)});
}
ACTION(F_ActionPartTypeGravity) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    Call("part_type_gravity", self, {Real(TypeOf(slot)), Real(ZQGetReal(args, 1)), Real(ZQGetReal(args, 2))});
}
// The step and death types are read from their slots as they are (-1 none);
// a slot number outside 0 to 15 also means none.
ACTION(F_ActionPartTypeSecondary) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    const double t = TypeOf(slot);
    const int step = ZQGetInt32(args, 1), death = ZQGetInt32(args, 3);
    // Argument 2 gives the number for the step type in slot argument 1; a slot outside the range
    // passes −1.
    Call("part_type_step", self,
         {Real(t), Real(ZQGetInt32(args, 2)), Real(InSlots(step) ? part_type[step] : -1)});
    Call("part_type_death", self,
         {Real(t), Real(ZQGetInt32(args, 4)), Real(InSlots(death) ? part_type[death] : -1)});
}
ACTION(F_ActionPartEmitCreate) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    if (!InSlots(slot)) return;
    // The emitter is made only once per slot; a second create just changes its region.
    if (part_emit[slot] < 0)
        part_emit[slot] = static_cast<int>(CallReal("part_emitter_create", self, {Real(part_syst)}));
    // Arguments 2 to 5 give the region and argument 1 its shape.
    Call("part_emitter_region", self,
         {Real(part_syst), Real(part_emit[slot]), Real(ZQGetReal(args, 2)), Real(ZQGetReal(args, 3)),
          Real(ZQGetReal(args, 4)), Real(ZQGetReal(args, 5)), Real(ZQGetInt32(args, 1)), Real(0)});
}
ACTION(F_ActionPartEmitDestroy) {
    const int slot = ZQGetInt32(args, 0);
    EnsureSystem();
    // Nothing is destroyed for an empty slot; the slot's handle itself is left as it is.
    if (!InSlots(slot) || part_emit[slot] < 0) return;
    Call("part_emitter_destroy", self, {Real(part_syst), Real(part_emit[slot])});
}
void Emit(CInstance* self, RValue* args, const char* routine) {
    const int slot = ZQGetInt32(args, 0), type = ZQGetInt32(args, 1);
    EnsureSystem();
    // The emitter slot and the type slot must both be in range.
    if (!InSlots(slot) || !InSlots(type)) return;
    if (part_emit[slot] < 0) {
        Error_Show_Action("The particle emitter must first be created.", false);
        return;
    }
    // The type slot's handle is passed as it stands, even while that slot is still −1.
    Call(routine, self,
         {Real(part_syst), Real(part_emit[slot]), Real(part_type[type]), Real(ZQGetInt32(args, 2))});
}
ACTION(F_ActionPartEmitBurst) {
    Emit(self, args, "part_emitter_burst");
}
ACTION(F_ActionPartEmitStream) {
    Emit(self, args, "part_emitter_stream");
}

// Each row is a name, its argument count and its routine. The colour and color spellings share a
// routine, and the rows on F_ActionUnknown register names that do nothing.
const BuiltinRow kActions[] = {
    {"action_path_old", 3, F_ActionUnknown},
    {"action_set_sprite", 2, F_ActionSetSprite},
    {"action_draw_font", 1, F_ActionUnknown},
    {"action_draw_font_old", 6, F_ActionUnknown},
    {"action_fill_color", 1, F_ActionUnknown},
    {"action_fill_colour", 1, F_ActionUnknown},
    {"action_line_color", 1, F_ActionUnknown},
    {"action_line_colour", 1, F_ActionUnknown},
    {"action_highscore", 0, F_ActionUnknown},
    {"action_set_relative", 1, F_ActionSetRelative},
    {"action_move", 2, F_ActionMove},
    {"action_set_motion", 2, F_ActionSetMotion},
    {"action_set_hspeed", 1, F_ActionSetHspeed},
    {"action_set_vspeed", 1, F_ActionSetVspeed},
    {"action_set_gravity", 2, F_ActionSetGravity},
    {"action_set_friction", 1, F_ActionSetFriction},
    {"action_move_point", 3, F_ActionMovePoint},
    {"action_move_to", 2, F_ActionMoveTo},
    {"action_move_start", 0, F_ActionMoveStart},
    {"action_move_random", 2, F_ActionMoveRandom},
    {"action_snap", 2, F_ActionSnap},
    {"action_wrap", 1, F_ActionWrap},
    {"action_reverse_xdir", 0, F_ActionReverseXdir},
    {"action_reverse_ydir", 0, F_ActionReverseYdir},
    {"action_move_contact", 3, F_ActionMoveContact},
    {"action_bounce", 2, F_ActionBounce},
    {"action_path", 4, F_ActionPath},
    {"action_path_end", 0, F_ActionPathEnd},
    {"action_path_position", 1, F_ActionPathPosition},
    {"action_path_speed", 1, F_ActionPathSpeed},
    {"action_linear_step", 4, F_ActionLinearStep},
    {"action_potential_step", 4, F_ActionPotentialStep},
    {"action_kill_object", 0, F_ActionKillObject},
    {"action_create_object", 3, F_ActionCreateObject},
    {"action_create_object_motion", 5, F_ActionCreateObjectMotion},
    {"action_create_object_random", 6, F_ActionCreateObjectRandom},
    {"action_change_object", 2, F_ActionChangeObject},
    {"action_kill_position", 2, F_ActionKillPosition},
    {"action_sprite_set", 3, F_ActionSpriteSet},
    {"action_sprite_transform", 4, F_ActionSpriteTransform},
    {"action_sprite_color", 2, F_ActionSpriteColor},
    {"action_sprite_colour", 2, F_ActionSpriteColor},
    {"action_sound", 2, F_ActionSound},
    {"action_end_sound", 1, F_ActionEndSound},
    {"action_if_sound", 1, F_ActionIfSound},
    {"action_another_room", 1, F_ActionAnotherRoom},
    {"action_current_room", 0, F_ActionCurrentRoom},
    {"action_previous_room", 0, F_ActionPreviousRoom},
    {"action_next_room", 0, F_ActionNextRoom},
    {"action_if_previous_room", 0, F_ActionIfPreviousRoom},
    {"action_if_next_room", 0, F_ActionIfNextRoom},
    {"action_set_alarm", 2, F_ActionSetAlarm},
    {"action_sleep", 2, F_ActionSleep},
    {"action_set_timeline", 2, F_ActionSetTimeline},
    {"action_set_timeline_position", 1, F_ActionSetTimelinePosition},
    {"action_set_timeline_speed", 1, F_ActionSetTimelineSpeed},
    {"action_timeline_set", 4, F_ActionTimelineSet},
    {"action_timeline_start", 0, F_ActionTimelineStart},
    {"action_timeline_pause", 0, F_ActionTimelinePause},
    {"action_timeline_stop", 0, F_ActionTimelineStop},
    {"action_message", 1, F_ActionMessage},
    {"action_show_info", 0, F_ActionShowInfo},
    {"action_show_video", 3, F_ActionShowVideo},
    {"action_end_game", 0, F_ActionEndGame},
    {"action_restart_game", 0, F_ActionRestartGame},
    {"action_save_game", 1, F_ActionSaveGame},
    {"action_load_game", 1, F_ActionLoadGame},
    {"action_replace_sprite", 3, F_ActionReplaceSprite},
    {"action_replace_sound", 2, F_ActionReplaceSound},
    {"action_replace_background", 2, F_ActionReplaceBackground},
    {"action_if_empty", 3, F_ActionIfEmpty},
    {"action_if_collision", 3, F_ActionIfCollision},
    {"action_if", 1, F_ActionIf},
    {"action_if_number", 3, F_ActionIfNumber},
    {"action_if_object", 3, F_ActionIfObject},
    {"action_if_question", 1, F_ActionIfQuestion},
    {"action_if_dice", 1, F_ActionIfDice},
    {"action_if_mouse", 1, F_ActionIfMouse},
    {"action_if_aligned", 2, F_ActionIfAligned},
    {"action_execute_script", 6, F_ActionExecuteScript},
    {"action_inherited", 0, F_ActionInherited},
    {"action_if_variable", 3, F_ActionIfVariable},
    {"action_draw_variable", 3, F_ActionDrawVariable},
    {"action_set_score", 1, F_ActionSetScore},
    {"action_if_score", 2, F_ActionIfScore},
    {"action_draw_score", 3, F_ActionDrawScore},
    {"action_highscore_show", 11, F_ActionHighscoreShow},
    {"action_highscore_clear", 0, F_ActionHighscoreClear},
    {"action_set_life", 1, F_ActionSetLife},
    {"action_if_life", 2, F_ActionIfLife},
    {"action_draw_life", 3, F_ActionDrawLife},
    {"action_draw_life_images", 3, F_ActionDrawLifeImages},
    {"action_set_health", 1, F_ActionSetHealth},
    {"action_if_health", 2, F_ActionIfHealth},
    {"action_draw_health", 6, F_ActionDrawHealth},
    {"action_set_caption", 6, F_ActionSetCaption},
    {"action_partsyst_create", 1, F_ActionPartSystCreate},
    {"action_partsyst_destroy", 0, F_ActionPartSystDestroy},
    {"action_partsyst_clear", 0, F_ActionPartSystClear},
    {"action_parttype_create_old", 6, F_ActionPartTypeCreateOld},
    {"action_parttype_create", 6, F_ActionPartTypeCreate},
    {"action_parttype_color", 6, F_ActionPartTypeColor},
    {"action_parttype_colour", 6, F_ActionPartTypeColor},
    {"action_parttype_life", 3, F_ActionPartTypeLife},
    {"action_parttype_speed", 6, F_ActionPartTypeSpeed},
    {"action_parttype_gravity", 3, F_ActionPartTypeGravity},
    {"action_parttype_secondary", 5, F_ActionPartTypeSecondary},
    {"action_partemit_create", 6, F_ActionPartEmitCreate},
    {"action_partemit_destroy", 1, F_ActionPartEmitDestroy},
    {"action_partemit_burst", 3, F_ActionPartEmitBurst},
    {"action_partemit_stream", 3, F_ActionPartEmitStream},
    {"action_cd_play", 2, F_ActionCDPlay},
    {"action_cd_stop", 0, F_ActionCDStop},
    {"action_cd_pause", 0, F_ActionCDPause},
    {"action_cd_resume", 0, F_ActionCDResume},
    {"action_cd_present", 0, F_ActionCDPresent},
    {"action_cd_playing", 0, F_ActionCDPlaying},
    {"action_set_cursor", 2, F_ActionSetCursor},
    {"action_webpage", 1, F_ActionWebpage},
    {"action_draw_sprite", 4, F_ActionDrawSprite},
    {"action_draw_background", 4, F_ActionDrawBackground},
    {"action_draw_text", 3, F_ActionDrawText},
    {"action_draw_text_transformed", 6, F_ActionDrawTextTransformed},
    {"action_draw_rectangle", 5, F_ActionDrawRectangle},
    {"action_draw_gradient_hor", 6, F_ActionDrawGradientHor},
    {"action_draw_gradient_vert", 6, F_ActionDrawGradientVert},
    {"action_draw_ellipse", 5, F_ActionDrawEllipse},
    {"action_draw_ellipse_gradient", 6, F_ActionDrawEllipseGradient},
    {"action_draw_line", 4, F_ActionDrawLine},
    {"action_draw_arrow", 5, F_ActionDrawArrow},
    {"action_color", 1, F_ActionColor},
    {"action_colour", 1, F_ActionColor},
    {"action_font", 2, F_ActionFont},
    {"action_fullscreen", 1, F_ActionFullScreen},
    {"action_snapshot", 1, F_ActionSnapshot},
    {"action_effect", 6, F_ActionEffect},
};
// Adding or removing a row fails the build until this count changes with it.
static_assert(sizeof kActions / sizeof kActions[0] == 136, "the action table has 136 rows");

} // namespace

// Forgets the shared system and sets every type and emitter slot back to 0.
void Action_Reset() {
    part_syst = -1;
    std::fill(part_type, part_type + kSlots, 0);
    std::fill(part_emit, part_emit + kSlots, 0);
}

// The particle state is reset before the rows are registered.
void InitActionFunctions() {
    Action_Reset();
    Function_AddRows(kActions);
}

// ---- the direct entries

void ZQVTL_action_move(CInstance* self, const char* pattern, float speed) {
    // The direct entries use the same helpers as the table, so both paths behave the same.
    DoMove(self, pattern, speed);
}
void ZQVTL_action_set_gravity(CInstance* self, float direction, float gravity) {
    DoSetGravity(self, direction, gravity);
}
void ZQVTL_action_move_point(CInstance* self, float x, float y, float speed) {
    DoMovePoint(self, x, y, speed);
}
void ZQVTL_action_reverse_xdir(CInstance* self) {
    DoReverseX(self);
}
void ZQVTL_action_reverse_ydir(CInstance* self) {
    DoReverseY(self);
}
void ZQVTL_action_path(CInstance* self, int path, float speed, int endAction, bool relative) {
    DoPath(self, path, speed, endAction, relative);
}
void ZQVTL_action_linear_step(CInstance* self, float x, float y, float speed, bool all) {
    DoLinearStep(self, x, y, speed, all);
}
void ZQVTL_action_create_object(CInstance* self, int object, float x, float y) {
    DoCreate(self, object, x, y);
}
void ZQVTL_action_create_object_motion(CInstance* self, int object, float x, float y, float speed,
                                       float direction) {
    DoCreateMotion(self, object, x, y, speed, direction);
}
void ZQVTL_action_change_object(CInstance* self, int object, bool performEvents) {
    DoChange(self, object, performEvents);
}
void ZQVTL_action_kill_object(CInstance* self) {
    DoKill(self);
}
void ZQVTL_action_sound(int sound, bool loop) {
    DoSound(sound, loop);
}
void ZQVTL_action_end_sound(int sound) {
    DoEndSound(sound);
}
void ZQVTL_action_next_room() {
    // Calls the room command with the same 0 as the table's action.
    Command_NextRoom(0);
}
void ZQVTL_action_end_game() {
    Command_EndGame();
}
void ZQVTL_action_restart_game() {
    Command_RestartGame();
}
void ZQVTL_action_set_alarm(CInstance* self, int steps, int alarm) {
    DoSetAlarm(self, steps, alarm);
}
bool ZQVTL_action_if_number(int object, double number, int operation) {
    // Uses the same operator codes as F_ActionIfNumber.
    return DoIfNumber(object, number, operation);
}
bool ZQVTL_action_if_variable(const ZQRValue& a, const ZQRValue& b, int operation) {
    // Compares with the same epsilon and operator codes as F_ActionIfVariable.
    return DoIfVariable(a, b, operation);
}
void ZQVTL_action_fullscreen(int type) {
    DoFullScreen(type);
}
void ZQVTL_action_set_relative(bool on) {
    // The same flag F_ActionSetRelative writes; the relative actions read it through Relative().
    Code_Main_SET_Argument_Relative(on ? 1 : 0);
}
