// The instance's piece of a saved game: its built-in state in a fixed order
// of 32-bit fields, then its variable slots in the value format.
#include <cstring>
#include <initializer_list>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/values/buffer.h"
#include "core/values/rvalue.h"
#include "world/instances/instance.h"
#include "world/objects/object_type.h"

namespace {

// Every field goes through the buffer's typed writer as a real value. The eBuffer type alone
// decides the width stored, so a float field and an int field of the same value are written
// differently.
void Put(IBuffer* buffer, eBuffer_Type type, double value) {
    RValue v = RValue_Real(value);
    buffer->Write(type, &v);
}
void PutS32(IBuffer* buffer, int32_t n) {
    Put(buffer, eBuffer_S32, n);
}
// A flag takes a full 32-bit field, 1 or 0. The reader's Bool takes any nonzero value as true.
void PutBool(IBuffer* buffer, bool b) {
    Put(buffer, eBuffer_S32, b ? 1 : 0);
}
void PutF32(IBuffer* buffer, float f) {
    Put(buffer, eBuffer_F32, f);
}

// Reads fields in order; the first failure sticks, so a reader can read a
// whole record and check once.
struct SPieceReader {
    IBuffer* buffer;
    bool ok = true;

    // After the first failed read this returns 0.0 without touching the buffer, so no further
    // bytes are consumed past the damage. A nonzero result from Read counts as failure.
    double Get(eBuffer_Type type) {
        if (!ok) return 0.0;
        RValue v = RValue_Real(0.0);
        if (buffer->Read(type, &v) != 0) {
            ok = false;
            return 0.0;
        }
        return REAL_RValue(&v);
    }
    int32_t S32() { return RealToInt32(Get(eBuffer_S32)); }
    uint32_t U32() { return RealToUint32Wrapped(Get(eBuffer_U32)); }
    bool Bool() { return S32() != 0; }
    float F32() { return static_cast<float>(Get(eBuffer_F32)); }
};

// -1 stands for no sprite and is accepted without a lookup. Any other index must name an existing
// sprite.
bool SpriteIndexValid(int32_t index) {
    return index == -1 || Sprite_Exists(index);
}

} // namespace

// An instance without object writes -1, so reading it back gives an instance
// without object again rather than one of object 0.
void CInstance::Serialise(IBuffer* buffer) {
    // A dirty box is recomputed before writing because DeSerialise takes the stored box as current
    // and clears m_bboxDirty.
    if (m_bboxDirty) Compute_BoundingBox(true);
    PutS32(buffer, i_id);
    PutBool(buffer, i_deactivated);
    PutS32(buffer, m_pObject != nullptr ? i_objindex : -1);
    PutS32(buffer, i_spriteindex);
    // The order and widths here must match the reads in DeSerialise field for field: six image
    // floats, then blend, mask, depth and precise, then thirteen motion floats, and so on.
    for (float f : {i_imageindex, i_imagespeed, i_imagescalex, i_imagescaley, i_imageangle, i_imagealpha})
        PutF32(buffer, f);
    // The blend colour is written as U32 and read back through U32, so both sides use the same
    // unsigned width.
    Put(buffer, eBuffer_U32, i_imageblend);
    PutS32(buffer, i_maskindex);
    PutF32(buffer, i_depth);
    PutBool(buffer, i_precise);
    for (float f : {i_x, i_y, i_xstart, i_ystart, i_xprevious, i_yprevious, i_direction, i_speed, i_friction,
                    i_gravitydir, i_gravity, i_hspeed, i_vspeed})
        PutF32(buffer, f);
    for (int32_t n : {i_bbox.left, i_bbox.right, i_bbox.top, i_bbox.bottom}) PutS32(buffer, n);
    for (bool b : {i_visible, i_solid, i_persistent}) PutBool(buffer, b);
    // Each alarm of i_timer takes one S32. The reader fills INSTANCE_ALARM_COUNT values in the
    // same order.
    for (int32_t alarm : i_timer) PutS32(buffer, alarm);
    PutBool(buffer, i_marked);
    PutS32(buffer, i_pathindex);
    for (float f : {i_pathposition, i_pathpositionprevious, i_pathspeed, i_pathscale, i_pathorientation})
        PutF32(buffer, f);
    PutS32(buffer, i_pathend);
    PutF32(buffer, i_pathxstart);
    PutF32(buffer, i_pathystart);
    PutS32(buffer, i_timelineindex);
    for (float f : {i_timelineprevposition, i_timelineposition, i_timelinespeed}) PutF32(buffer, f);
    for (bool b : {i_timelinerunning, i_timelineloop, m_outsideRoom}) PutBool(buffer, b);
    PutS32(buffer, m_layerID);
    // The count and slots are written only when this instance has a slot array, and the reader
    // looks for them only when its own m_slots is set. The count written is the global
    // g_nInstanceVariables, not m_slotCount. Missing slots are padded with undefined values. For
    // example, with 10 variables and 6 slots, 6 values and then 4 undefined values are written.
    if (m_slots != nullptr) {
        PutS32(buffer, g_nInstanceVariables);
        const RValue unset = RValue_Undefined();
        for (int32_t i = 0; i < g_nInstanceVariables; ++i)
            (i < m_slotCount ? &m_slots[i] : &unset)->Serialise(buffer);
    }
}

// Everything is read into a scratch record first and applied only when the
// whole piece has been read and checked, so a damaged piece changes nothing.
// Stored values beyond the instance's slots are read and dropped, so the
// buffer position still ends after the last of them.
bool CInstance::DeSerialise(IBuffer* buffer, bool addToLists) {
    SPieceReader in{buffer};
    // Reads follow the write order of Serialise exactly. A later read after a failure just yields
    // 0.
    const int32_t id = in.S32();
    const bool deactivated = in.Bool();
    const int32_t object = in.S32();
    const int32_t sprite = in.S32();
    float image[6];
    for (float& f : image) f = in.F32();
    const uint32_t blend = in.U32();
    const int32_t mask = in.S32();
    const float depth = in.F32();
    const bool precise = in.Bool();
    float motion[13];
    for (float& f : motion) f = in.F32();
    SBoundingBox box;
    box.left = in.S32();
    box.right = in.S32();
    box.top = in.S32();
    box.bottom = in.S32();
    bool flags[3];
    for (bool& b : flags) b = in.Bool();
    int32_t alarms[INSTANCE_ALARM_COUNT];
    for (int32_t& alarm : alarms) alarm = in.S32();
    const bool marked = in.Bool();
    const int32_t path = in.S32();
    float pathValues[5];
    for (float& f : pathValues) f = in.F32();
    const int32_t pathEnd = in.S32();
    const float pathXStart = in.F32();
    const float pathYStart = in.F32();
    const int32_t timeline = in.S32();
    float timelineValues[3];
    for (float& f : timelineValues) f = in.F32();
    bool timelineFlags[3];
    for (bool& b : timelineFlags) b = in.Bool();
    const int32_t layer = in.S32();
    // One check covers every read above, because the reader's ok flag sticks after the first
    // failure.
    if (!in.ok) {
        Error_Show("Saved instance is truncated", false);
        return false;
    }
    // -1 is the value Serialise writes for an instance without object and is accepted. Values
    // below -1, and indices of missing objects, are rejected.
    if (object < -1 || (object >= 0 && !Object_Exists(object))) {
        Error_Show("Saved instance names an object that does not exist", false);
        return false;
    }
    if (!SpriteIndexValid(sprite) || !SpriteIndexValid(mask)) {
        Error_Show("Saved instance names a sprite that does not exist", false);
        return false;
    }

    RValue* values = nullptr;
    int32_t kept = 0;
    if (m_slots != nullptr) {
        const int32_t stored = in.S32();
        // Every stored value takes at least its 4-byte kind word.
        if (!in.ok || stored < 0 || stored > (buffer->Size() - buffer->Tell()) / 4) {
            Error_Show("Saved instance variables are damaged", false);
            return false;
        }
        // A count that differs from the current variable total only warns; loading goes on.
        if (stored != g_nInstanceVariables)
            dbg_csol->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
        // kept is the smaller of stored and m_slotCount. For example, with 12 stored and 8 slots,
        // 8 values are kept, and the last 4 are read and freed.
        kept = stored < m_slotCount ? stored : m_slotCount;
        values = kept > 0 ? ZQ_AllocArray<RValue>(static_cast<size_t>(kept)) : nullptr;
        // A failed allocation returns before any field has changed, with no error shown.
        if (kept > 0 && values == nullptr) return false;
        for (int32_t i = 0; i < kept; ++i) values[i] = RValue_Undefined();
        bool ok = true;
        for (int32_t i = 0; ok && i < stored; ++i) {
            RValue surplus = RValue_Undefined();
            RValue* target = i < kept ? &values[i] : &surplus;
            ok = target->DeSerialise(buffer);
            // A dropped value is freed as soon as it has been read, so nothing it holds outlives
            // its loop step.
            if (target == &surplus) FREE_RValue(&surplus);
        }
        // On any damaged value, the values read so far are freed and the instance stays exactly as
        // it was.
        if (!ok) {
            for (int32_t i = 0; i < kept; ++i) FREE_RValue(&values[i]);
            ZQ_Free(values);
            Error_Show("Saved instance variables are damaged", false);
            return false;
        }
    }

    // Only from here on does the instance change, and no step below can fail.
    i_id = id;
    i_deactivated = deactivated;
    // The instance joins its object's lists only when the caller asks for it and the saved
    // instance was not deactivated.
    SetObjectIndex(object, addToLists && !deactivated);
    i_spriteindex = sprite;
    i_imageindex = image[0];
    i_imagespeed = image[1];
    i_imagescalex = image[2];
    i_imagescaley = image[3];
    i_imageangle = image[4];
    i_imagealpha = image[5];
    i_imageblend = blend;
    i_maskindex = mask;
    i_depth = depth;
    i_precise = precise;
    float* const motionFields[13] = {&i_x,         &i_y,         &i_xstart, &i_ystart,   &i_xprevious,
                                     &i_yprevious, &i_direction, &i_speed,  &i_friction, &i_gravitydir,
                                     &i_gravity,   &i_hspeed,    &i_vspeed};
    for (int i = 0; i < 13; ++i) *motionFields[i] = motion[i];
    i_bbox = box;
    // The stored box is taken as current, so it is not recomputed. Serialise recomputed a dirty
    // box before writing it.
    m_bboxDirty = false;
    i_visible = flags[0];
    i_solid = flags[1];
    i_persistent = flags[2];
    std::memcpy(i_timer, alarms, sizeof(i_timer));
    i_marked = marked;
    i_pathindex = path;
    i_pathposition = pathValues[0];
    i_pathpositionprevious = pathValues[1];
    i_pathspeed = pathValues[2];
    i_pathscale = pathValues[3];
    i_pathorientation = pathValues[4];
    i_pathend = pathEnd;
    i_pathxstart = pathXStart;
    i_pathystart = pathYStart;
    i_timelineindex = timeline;
    i_timelineprevposition = timelineValues[0];
    i_timelineposition = timelineValues[1];
    i_timelinespeed = timelineValues[2];
    i_timelinerunning = timelineFlags[0];
    i_timelineloop = timelineFlags[1];
    m_outsideRoom = timelineFlags[2];
    m_layerID = layer;
    // Each old slot value is freed before the loaded one is moved in. Slots at and beyond kept
    // keep their current values.
    for (int32_t i = 0; i < kept; ++i) {
        FREE_RValue(&m_slots[i]);
        RValue_MoveInto(&m_slots[i], &values[i]);
    }
    ZQ_Free(values);
    return true;
}
