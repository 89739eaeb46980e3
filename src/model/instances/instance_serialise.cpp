// The instance's piece of a saved game: its built-in state in a fixed order
// of 32-bit fields, then its variable slots in the value format.
#include <cstring>
#include <initializer_list>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/values/buffer.h"
#include "core/values/rvalue.h"
#include "core/values/save_record.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"

namespace {

// The built-in fields of a piece, kept aside while a piece is read and
// checked. The names are the instance's own, so one walk (VisitPiece) serves
// the instance when writing and this record when reading.
struct SInstancePiece {
    int32_t i_id = 0;
    bool i_deactivated = false;
    int32_t i_objindex = 0;
    int32_t i_spriteindex = 0;
    float i_imageindex = 0, i_imagespeed = 0, i_imagescalex = 0, i_imagescaley = 0, i_imageangle = 0,
          i_imagealpha = 0;
    uint32_t i_imageblend = 0;
    int32_t i_maskindex = 0;
    float i_depth = 0;
    bool i_precise = false;
    float i_x = 0, i_y = 0, i_xstart = 0, i_ystart = 0, i_xprevious = 0, i_yprevious = 0, i_direction = 0,
          i_speed = 0, i_friction = 0, i_gravitydir = 0, i_gravity = 0, i_hspeed = 0, i_vspeed = 0;
    SBoundingBox i_bbox{};
    bool i_visible = false, i_solid = false, i_persistent = false;
    int32_t i_timer[INSTANCE_ALARM_COUNT] = {};
    bool i_marked = false;
    int32_t i_pathindex = 0;
    float i_pathposition = 0, i_pathpositionprevious = 0, i_pathspeed = 0, i_pathscale = 0,
          i_pathorientation = 0;
    int32_t i_pathend = 0;
    float i_pathxstart = 0, i_pathystart = 0;
    int32_t i_timelineindex = 0;
    float i_timelineprevposition = 0, i_timelineposition = 0, i_timelinespeed = 0;
    bool i_timelinerunning = false, i_timelineloop = false, m_outsideRoom = false;
    int32_t m_layerID = 0;
};

// The fixed part of the piece in order. `object` stands for i_objindex: an
// instance without object writes -1 there.
template <typename Io, typename T>
void VisitPiece(Io& io, T& p, int32_t& object) {
    io.S32(p.i_id);
    io.Bool(p.i_deactivated);
    io.S32(object);
    io.S32(p.i_spriteindex);
    for (float* f : {&p.i_imageindex, &p.i_imagespeed, &p.i_imagescalex, &p.i_imagescaley, &p.i_imageangle,
                     &p.i_imagealpha})
        io.F32(*f);
    io.U32(p.i_imageblend);
    io.S32(p.i_maskindex);
    io.F32(p.i_depth);
    io.Bool(p.i_precise);
    for (float* f : {&p.i_x, &p.i_y, &p.i_xstart, &p.i_ystart, &p.i_xprevious, &p.i_yprevious, &p.i_direction,
                     &p.i_speed, &p.i_friction, &p.i_gravitydir, &p.i_gravity, &p.i_hspeed, &p.i_vspeed})
        io.F32(*f);
    for (int32_t* n : {&p.i_bbox.left, &p.i_bbox.right, &p.i_bbox.top, &p.i_bbox.bottom}) io.S32(*n);
    for (bool* b : {&p.i_visible, &p.i_solid, &p.i_persistent}) io.Bool(*b);
    for (int32_t& alarm : p.i_timer) io.S32(alarm);
    io.Bool(p.i_marked);
    io.S32(p.i_pathindex);
    for (float* f :
         {&p.i_pathposition, &p.i_pathpositionprevious, &p.i_pathspeed, &p.i_pathscale, &p.i_pathorientation})
        io.F32(*f);
    io.S32(p.i_pathend);
    io.F32(p.i_pathxstart);
    io.F32(p.i_pathystart);
    io.S32(p.i_timelineindex);
    for (float* f : {&p.i_timelineprevposition, &p.i_timelineposition, &p.i_timelinespeed}) io.F32(*f);
    for (bool* b : {&p.i_timelinerunning, &p.i_timelineloop, &p.m_outsideRoom}) io.Bool(*b);
    io.S32(p.m_layerID);
}

bool SpriteIndexValid(int32_t index) {
    return index == -1 || Sprite_Exists(index);
}

} // namespace

// An instance without object writes -1, so reading it back gives an instance
// without object again rather than one of object 0.
void CInstance::Serialise(IBuffer* buffer) {
    if (m_bboxDirty) Compute_BoundingBox(true);
    SaveRecordWriter out(buffer);
    int32_t object = m_pObject != nullptr ? i_objindex : -1;
    VisitPiece(out, *this, object);
    if (m_slots != nullptr) {
        int32_t count = g_nInstanceVariables;
        out.S32(count);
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
    SaveRecordReader in(buffer);
    SInstancePiece p;
    VisitPiece(in, p, p.i_objindex);
    const int32_t object = p.i_objindex;
    if (!in.ok) {
        Error_Show("Saved instance is truncated", false);
        return false;
    }
    if (object < -1 || (object >= 0 && !Object_Exists(object))) {
        Error_Show("Saved instance names an object that does not exist", false);
        return false;
    }
    if (!SpriteIndexValid(p.i_spriteindex) || !SpriteIndexValid(p.i_maskindex)) {
        Error_Show("Saved instance names a sprite that does not exist", false);
        return false;
    }

    RValue* values = nullptr;
    int32_t kept = 0;
    if (m_slots != nullptr) {
        // Every stored value takes at least its 4-byte kind word.
        const int32_t stored = in.Count(4);
        if (!in.ok) {
            Error_Show("Saved instance variables are damaged", false);
            return false;
        }
        if (stored != g_nInstanceVariables)
            dbg_csol->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
        kept = stored < m_slotCount ? stored : m_slotCount;
        values = kept > 0 ? ZQ_AllocArray<RValue>(static_cast<size_t>(kept)) : nullptr;
        if (kept > 0 && values == nullptr) return false;
        for (int32_t i = 0; i < kept; ++i) values[i] = RValue_Undefined();
        bool ok = true;
        for (int32_t i = 0; ok && i < stored; ++i) {
            RValue surplus = RValue_Undefined();
            RValue* target = i < kept ? &values[i] : &surplus;
            ok = target->DeSerialise(buffer);
            if (target == &surplus) FREE_RValue(&surplus);
        }
        if (!ok) {
            for (int32_t i = 0; i < kept; ++i) FREE_RValue(&values[i]);
            ZQ_Free(values);
            Error_Show("Saved instance variables are damaged", false);
            return false;
        }
    }

    i_id = p.i_id;
    i_deactivated = p.i_deactivated;
    SetObjectIndex(object, addToLists && !p.i_deactivated);
    i_spriteindex = p.i_spriteindex;
    i_imageindex = p.i_imageindex;
    i_imagespeed = p.i_imagespeed;
    i_imagescalex = p.i_imagescalex;
    i_imagescaley = p.i_imagescaley;
    i_imageangle = p.i_imageangle;
    i_imagealpha = p.i_imagealpha;
    i_imageblend = p.i_imageblend;
    i_maskindex = p.i_maskindex;
    i_depth = p.i_depth;
    i_precise = p.i_precise;
    i_x = p.i_x;
    i_y = p.i_y;
    i_xstart = p.i_xstart;
    i_ystart = p.i_ystart;
    i_xprevious = p.i_xprevious;
    i_yprevious = p.i_yprevious;
    i_direction = p.i_direction;
    i_speed = p.i_speed;
    i_friction = p.i_friction;
    i_gravitydir = p.i_gravitydir;
    i_gravity = p.i_gravity;
    i_hspeed = p.i_hspeed;
    i_vspeed = p.i_vspeed;
    i_bbox = p.i_bbox;
    m_bboxDirty = false;
    i_visible = p.i_visible;
    i_solid = p.i_solid;
    i_persistent = p.i_persistent;
    std::memcpy(i_timer, p.i_timer, sizeof(i_timer));
    i_marked = p.i_marked;
    i_pathindex = p.i_pathindex;
    i_pathposition = p.i_pathposition;
    i_pathpositionprevious = p.i_pathpositionprevious;
    i_pathspeed = p.i_pathspeed;
    i_pathscale = p.i_pathscale;
    i_pathorientation = p.i_pathorientation;
    i_pathend = p.i_pathend;
    i_pathxstart = p.i_pathxstart;
    i_pathystart = p.i_pathystart;
    i_timelineindex = p.i_timelineindex;
    i_timelineprevposition = p.i_timelineprevposition;
    i_timelineposition = p.i_timelineposition;
    i_timelinespeed = p.i_timelinespeed;
    i_timelinerunning = p.i_timelinerunning;
    i_timelineloop = p.i_timelineloop;
    m_outsideRoom = p.m_outsideRoom;
    m_layerID = p.m_layerID;
    for (int32_t i = 0; i < kept; ++i) {
        FREE_RValue(&m_slots[i]);
        RValue_MoveInto(&m_slots[i], &values[i]);
    }
    ZQ_Free(values);
    return true;
}
