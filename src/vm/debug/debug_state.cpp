// The interpreter's state as the debugger reads it: value records, counted
// lists and the structure counts, written into the link's reply buffer.
//
// What must stay true: every record has the width its kind promises, so a
// reader never loses its place; identities (arrays, pointers, objects) are
// written as full 64-bit values; a counted block's count is patched in only
// once its entries are written.
#include <cstring>

#include <box2d/box2d.h>

#include "core/settings/header_globals.h"
#include "core/values/buffer.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variables.h"
#include "data/ds_tables.h"
#include "model/assets/sprite.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/datafile/options.h"
#include "model/instances/instance.h"
#include "physics/physics_object.h"
#include "render/draw_primitives.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "room/room.h"
#include "vm/call_frame.h"
#include "vm/debug/debug_state.h"
#include "vm/debug_hooks.h"
#include "vm/machine.h"
#include "vm/objects/property_iterator.h"
#include "world/lifecycle/physics_variable_hooks.h"

// Appends n raw bytes; a null buffer or zero length writes nothing. For a growable buffer the size
// doubles (from 256 when empty) until the write fits, e.g. Tell 300, Size 256 and n 100 need 400,
// so 256 becomes 512. The size passed to Resize is capped at INT32_MAX, and a need above INT32_MAX
// skips the resize altogether.
void VMDbg_Bytes(IBuffer* b, const void* data, size_t n) {
    if (b == nullptr || n == 0) return;
    const int64_t need = static_cast<int64_t>(b->Tell()) + static_cast<int64_t>(n);
    if (b->Type() == eBuffer_Format_Grow && need > b->Size() && need <= INT32_MAX) {
        int64_t size = b->Size() > 0 ? b->Size() : 256;
        while (size < need) size *= 2;
        b->Resize(static_cast<int>(size < INT32_MAX ? size : INT32_MAX));
    }
    b->Write(data, 1, n);
}

void VMDbg_U32(IBuffer* b, uint32_t v) {
    // Bytes go out low first whatever the host order, so 0x01020304 is written as 04 03 02 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    VMDbg_Bytes(b, bytes, 4);
}

void VMDbg_U64(IBuffer* b, uint64_t v) {
    // The low word goes first, so a u64 is little-endian across its two u32 halves as well.
    VMDbg_U32(b, static_cast<uint32_t>(v));
    VMDbg_U32(b, static_cast<uint32_t>(v >> 32));
}

void VMDbg_F32(IBuffer* b, float v) {
    uint32_t bits = 0;
    // memcpy takes the float's bit pattern without aliasing through a pointer cast, so the exact
    // IEEE bits go out as one u32.
    std::memcpy(&bits, &v, 4);
    VMDbg_U32(b, bits);
}

void VMDbg_F64(IBuffer* b, double v) {
    uint64_t bits = 0;
    // The double's 64 bits go the same way, as two little-endian words, low half first.
    std::memcpy(&bits, &v, 8);
    VMDbg_U64(b, bits);
}

void VMDbg_String(IBuffer* b, const char* text) {
    // A null text becomes the literal "<null>", so the record still has its length prefix and its
    // bytes.
    if (text == nullptr) text = "<null>";
    const size_t length = std::strlen(text);
    // The length prefix counts the terminating zero, and the zero is written too: "ab" gives 3,
    // then 'a', 'b', 0.
    VMDbg_U32(b, static_cast<uint32_t>(length + 1));
    VMDbg_Bytes(b, text, length + 1);
}

int VMDbg_BeginCount(IBuffer* b) {
    // Writes a zero u32 placeholder and returns its offset; the caller writes the entries, then
    // hands this offset to VMDbg_EndCount.
    const int at = b->Tell();
    VMDbg_U32(b, 0);
    return at;
}

void VMDbg_EndCount(IBuffer* b, int at, uint32_t count) {
    const int end = b->Tell();
    // Goes back to the placeholder, overwrites it with the real count, then returns to the end so
    // later writes append after the entries rather than over them.
    b->Seek(eBuffer_Start, at);
    VMDbg_U32(b, count);
    b->Seek(eBuffer_Start, end);
}

// Value record: u32 the kind word, then by kind (its low 28 bits): a real or
// bool as f64, a string as text ("<null>" without one), an array, pointer or
// object as u64 its identity, an int32 as s32, an int64 as u64; any other
// kind has no payload.
void VM::WriteRValueToBuffer(const RValue* value, IBuffer* buffer) {
    // A null value still gets a whole record: the undefined kind word with no payload.
    if (value == nullptr) {
        VMDbg_U32(buffer, VALUE_UNDEFINED);
        return;
    }
    VMDbg_U32(buffer, value->kind);
    switch (value->kind & 0x0FFFFFFFu) {
        case VALUE_REAL:
        case VALUE_BOOL: VMDbg_F64(buffer, value->val); break;
        case VALUE_STRING:
            VMDbg_String(buffer, value->pRefString != nullptr ? value->pRefString->Get() : nullptr);
            break;
        case VALUE_ARRAY:
        case VALUE_PTR:
        // Arrays, pointers and objects go out as their 64-bit identity, not their contents;
        // FindLiveArray and FindLiveObject map such an identity back to a held object.
        case VALUE_OBJECT: VMDbg_U64(buffer, static_cast<uint64_t>(value->v64)); break;
        // The int32 keeps its bits in the u32, so the reader reinterprets it as signed.
        case VALUE_INT32: VMDbg_U32(buffer, static_cast<uint32_t>(value->v32)); break;
        case VALUE_INT64: VMDbg_U64(buffer, static_cast<uint64_t>(value->v64)); break;
        default: break;
    }
}

void VM::GetStructureCounts(IBuffer* buffer) {
    // Six counts in a fixed order (lists, stacks, maps, queues, priority queues, grids); a reader
    // reads exactly six u32s, with no count of counts.
    VMDbg_U32(buffer, static_cast<uint32_t>(thelists.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::thestacks.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(themaps.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::thequeues.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::theprio.Count()));
    VMDbg_U32(buffer, static_cast<uint32_t>(Function_Data_Structures::thegrids.Count()));
}

void VM::GetAllInstanceIDs(IBuffer* buffer, bool wanted) {
    // Each entry is two u32s (instance id, object index) under one count; when not wanted, or with
    // no room running, the count is 0 and no entries follow.
    const int at = VMDbg_BeginCount(buffer);
    uint32_t count = 0;
    if (wanted && Run_Room != nullptr) {
        // count grows in the loop step, so it ends equal to the number of active instances walked.
        for (CInstance* inst = Run_Room->m_pFirstActive; inst != nullptr; inst = inst->m_pNext, ++count) {
            VMDbg_U32(buffer, static_cast<uint32_t>(inst->i_id));
            VMDbg_U32(buffer, static_cast<uint32_t>(inst->i_objindex));
        }
    }
    VMDbg_EndCount(buffer, at, count);
}

namespace {

// A set variable of a list: {s32 id, value record}.
bool WriteVariable(IBuffer* buffer, int32_t id, const RValue* value) {
    // Unset values are skipped and go uncounted, so the patched count matches the entries actually
    // written.
    if (value == nullptr || (value->kind & MASK_KIND_RVALUE) == VALUE_UNSET) return false;
    VMDbg_U32(buffer, static_cast<uint32_t>(id));
    VM::WriteRValueToBuffer(value, buffer);
    return true;
}

} // namespace

void VM::GetInstanceVariables(IBuffer* buffer, ZQObjectBase* object, bool wanted, int base) {
    // base is added to every id, so the reader can tell instance variables (base 100000) from
    // locals (base 200000) in lists of the same shape.
    const int at = VMDbg_BeginCount(buffer);
    uint32_t count = 0;
    if (wanted && object != nullptr) {
        // Instances here keep their variables in a slot array, not a map:
        // both are listed, or an instance would never show one.
        for (int32_t slot = 0; object->m_slots != nullptr && slot < object->m_slotCount; ++slot)
            if (WriteVariable(buffer, base + slot, &object->m_slots[slot])) ++count;
        // Map entries follow the slot entries under the same count.
        if (object->m_pVarMap != nullptr) {
            object->m_pVarMap->ForEach([&](int slot, RValue*& value) {
                if (WriteVariable(buffer, base + slot, value)) ++count;
            });
        }
    }
    VMDbg_EndCount(buffer, at, count);
}

void VM::GetGlobalVariables(IBuffer* buffer, bool wanted) {
    const int at = VMDbg_BeginCount(buffer);
    uint32_t count = 0;
    // Only ids below g_nGlobalVariables are listed; with a slot array n is the smaller of that and
    // m_slotCount, e.g. 50 globals and 40 slots list slots 0 to 39.
    if (wanted && g_pGlobal != nullptr) {
        ZQObjectBase* global = g_pGlobal;
        if (global->m_slots != nullptr) {
            const int32_t n =
                g_nGlobalVariables < global->m_slotCount ? g_nGlobalVariables : global->m_slotCount;
            for (int32_t slot = 0; slot < n; ++slot)
                if (WriteVariable(buffer, slot, &global->m_slots[slot])) ++count;
        } else if (global->m_pVarMap != nullptr) {
            // The map is read only when there is no slot array, and it is filtered by the same
            // bound.
            global->m_pVarMap->ForEach([&](int slot, RValue*& value) {
                if (slot < g_nGlobalVariables && WriteVariable(buffer, slot, value)) ++count;
            });
        }
    }
    VMDbg_EndCount(buffer, at, count);
}

namespace {

// 180 divided by pi: Box2D's angle and angular velocity are in radians and are sent in degrees.
constexpr float kRadToDeg = 57.295776f;

// A physics variable of the instance as its getter gives it; 0 when the
// getter fails.
float PhysicsVariable(CInstance* instance, PhyVar which) {
    // out starts undefined, so FREE_RValue below releases only what the getter stored in it.
    RValue out{};
    out.kind = VALUE_UNDEFINED;
    // With no hook installed, or a get that fails, the field is 0, so it keeps its f32 width.
    if (g_physicsVariableHooks.get == nullptr || !g_physicsVariableHooks.get(which, instance, 0, &out))
        return 0.0f;
    // A result that is not a real is also reported as 0.
    const float v = (out.kind & MASK_KIND_RVALUE) == VALUE_REAL ? static_cast<float>(out.val) : 0.0f;
    FREE_RValue(&out);
    return v;
}

// Fields 57 to 74: the body's state, or zeros of the same widths without one.
void WritePhysics(IBuffer* buffer, CInstance* instance) {
    // An instance without a physics object or body gets 18 zero words, the width of the body
    // fields, so the fields after them stay in place.
    const b2Body* body =
        instance->m_pPhysicsObject != nullptr ? instance->m_pPhysicsObject->m_pBody : nullptr;
    if (body == nullptr) {
        for (int field = 57; field <= 74; ++field) VMDbg_U32(buffer, 0);
        return;
    }
    // Order of the body fields: enabled, fixed rotation, angular velocity, linear velocity, speed
    // and position pairs, angle, bullet, centre of mass pair, dynamic, kinematic, inertia, mass,
    // sleeping.
    VMDbg_U32(buffer, body->IsEnabled() ? 1 : 0);
    VMDbg_U32(buffer, body->IsFixedRotation() ? 1 : 0);
    VMDbg_F32(buffer, body->GetAngularVelocity() * kRadToDeg);
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::LinearVelocityX));
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::LinearVelocityY));
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::SpeedX));
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::SpeedY));
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::PositionX));
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::PositionY));
    VMDbg_F32(buffer, body->GetAngle() * kRadToDeg);
    VMDbg_U32(buffer, body->IsBullet() ? 1 : 0);
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::ComX));
    VMDbg_F32(buffer, PhysicsVariable(instance, PhyVar::ComY));
    // A static body writes 0 in both this word and the kinematic word below.
    VMDbg_U32(buffer, body->GetType() == b2_dynamicBody ? 1 : 0);
    VMDbg_U32(buffer, body->GetType() == b2_kinematicBody ? 1 : 0);
    // Box2D's inertia is already about the body origin: the centre's
    // inertia plus mass times the squared distance of the centre of mass.
    VMDbg_F32(buffer, body->GetInertia());
    VMDbg_F32(buffer, body->GetMass());
    // Inverted on purpose of the field: 1 when the body is asleep, 0 when awake.
    VMDbg_U32(buffer, body->IsAwake() ? 0 : 1);
}

} // namespace

// The instance record: the 80 built-in fields in the debugger's order, then
// the instance's own variables (ids 100000 up).
void VM::WriteInstanceBuiltInVariables(IBuffer* buffer, CInstance* instance) {
    // A stale bounding box is recomputed first, so the bbox fields below are current; this changes
    // the instance's state.
    if (instance->m_bboxDirty) instance->Compute_BoundingBox(true);
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_id));
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_objindex));
    // Eleven position and motion floats in this fixed order.
    for (float v : {instance->i_x, instance->i_y, instance->i_direction, instance->i_friction,
                    instance->i_gravity, instance->i_gravitydir, instance->i_hspeed, instance->i_vspeed,
                    instance->i_speed, instance->i_xprevious, instance->i_yprevious})
        VMDbg_F32(buffer, v);
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_spriteindex));
    VMDbg_F32(buffer, instance->i_imagealpha);
    VMDbg_F32(buffer, instance->i_imageangle);
    VMDbg_U32(buffer, instance->i_imageblend);
    VMDbg_F32(buffer, instance->i_imageindex);
    // The image count comes from a method call, not from a stored field.
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->GetImageNumber()));
    VMDbg_F32(buffer, instance->i_imagespeed);
    VMDbg_F32(buffer, instance->i_imagescalex);
    VMDbg_F32(buffer, instance->i_imagescaley);
    // One u32 per alarm, INSTANCE_ALARM_COUNT words in all.
    for (int alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm)
        VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_timer[alarm]));
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_pathindex));
    VMDbg_F32(buffer, instance->i_pathposition);
    VMDbg_F32(buffer, instance->i_pathpositionprevious);
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_pathend));
    VMDbg_F32(buffer, instance->i_pathscale);
    VMDbg_F32(buffer, instance->i_pathspeed);
    VMDbg_F32(buffer, instance->i_pathorientation);
    VMDbg_F32(buffer, instance->i_xstart);
    VMDbg_F32(buffer, instance->i_ystart);
    VMDbg_U32(buffer, instance->i_persistent ? 1 : 0);
    VMDbg_F32(buffer, instance->i_depth);
    VMDbg_U32(buffer, instance->i_visible ? 1 : 0);
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_maskindex));
    VMDbg_U32(buffer, instance->i_solid ? 1 : 0);
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_bbox.top));
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_bbox.bottom));
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_bbox.left));
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_bbox.right));
    // Width, height and origin come from the sprite scaled by the image scale, e.g. a sprite 32
    // wide at image x scale 2 gives 64.
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    if (sprite != nullptr) {
        VMDbg_F32(buffer, static_cast<float>(sprite->m_width) * instance->i_imagescalex);
        VMDbg_F32(buffer, static_cast<float>(sprite->m_height) * instance->i_imagescaley);
        VMDbg_F32(buffer, static_cast<float>(sprite->m_xorigin) * instance->i_imagescalex);
        VMDbg_F32(buffer, static_cast<float>(sprite->m_yorigin) * instance->i_imagescaley);
    } else {
        // Four zero floats stand in for the sprite fields when the sprite index has no sprite
        // data.
        for (int field = 53; field <= 56; ++field) VMDbg_F32(buffer, 0.0f);
    }
    WritePhysics(buffer, instance);
    VMDbg_U32(buffer, static_cast<uint32_t>(instance->i_timelineindex));
    VMDbg_U32(buffer, instance->i_timelinerunning ? 1 : 0);
    VMDbg_F32(buffer, instance->i_timelinespeed);
    VMDbg_F32(buffer, instance->i_timelineposition);
    VMDbg_U32(buffer, instance->i_timelineloop ? 1 : 0);
    // The layer id is written only when g_isNimbar is set, so the record's width depends on that
    // flag and the reader must know it.
    if (g_isNimbar) VMDbg_F32(buffer, static_cast<float>(instance->m_layerID));
    // The instance's own variables follow as a counted list with ids from 100000.
    GetInstanceVariables(buffer, instance, true, 100000);
}

void VM::GetLocalVariables(IBuffer* buffer, ZQObjectBase* locals, bool wanted, int base) {
    // Locals are held in an object like an instance's, so they are listed the same way; callers
    // here pass 200000 as the base.
    GetInstanceVariables(buffer, locals, wanted, base);
}

void VM::GetRuntimeStateRealtime(IBuffer* buffer, int flags) {
    // Flag bit 8 asks for globals and bit 1 for instance ids; the structure counts are written
    // whatever the flags.
    GetGlobalVariables(buffer, (flags & 8) != 0);
    GetStructureCounts(buffer);
    GetAllInstanceIDs(buffer, (flags & 1) != 0);
}

void VM::WriteRenderStates(IBuffer* buffer, bool wanted) {
    // When not wanted only a zero word is written.
    if (!wanted) {
        VMDbg_U32(buffer, 0);
        return;
    }
    VMDbg_U32(buffer, 38);
    // The dump writes its words raw: room is made for them first, so a
    // fixed buffer cuts the record rather than shifting it.
    const int at = buffer->Tell();
    // Called with a null buffer the dump returns how many words it takes; that many zeros are
    // written first.
    const int words = g_States.WriteStatesToBuffer(nullptr);
    for (int i = 0; i < words; ++i) VMDbg_U32(buffer, 0);
    buffer->Seek(eBuffer_Start, at);
    // The dump then writes over those zeros, and the position is set to at + 4 * words so the
    // fields below follow its words exactly.
    g_States.WriteStatesToBuffer(buffer);
    buffer->Seek(eBuffer_Start, at + 4 * words);
    VMDbg_U32(buffer, Draw_Color);
    VMDbg_U32(buffer, static_cast<uint32_t>(Draw_Alpha));
    VMDbg_U32(buffer, GR_3DMode ? 1 : 0);
}

namespace {

uint32_t InstanceId(const ZQObjectBase* object) {
    // Null and non-instance objects give 0, so a self or other that is not an instance reads as id
    // 0.
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE) return 0;
    return static_cast<uint32_t>(static_cast<const CInstance*>(object)->i_id);
}

// Caps how many call-frame records one frame may contribute.
constexpr uint32_t kMaxRecordLevels = 100; // call-frame records of one frame
// Caps the pPrev walk, so a chain of frames that loops still ends.
constexpr uint32_t kMaxFrames = 4096;      // frames outward (a chain that loops is cut)

void WriteArguments(IBuffer* buffer, const RValue* args, int32_t argc) {
    // Null arguments or a negative count are written as zero arguments.
    if (args == nullptr || argc < 0) argc = 0;
    VMDbg_U32(buffer, static_cast<uint32_t>(argc));
    for (int32_t i = 0; i < argc; ++i) VM::WriteRValueToBuffer(&args[i], buffer);
}

// One level: u64 code, u32 position, u32 self, u32 other, the arguments and
// the locals list.
void WriteLevel(IBuffer* buffer, const uint8_t* code, int32_t pc, const ZQObjectBase* self,
                const ZQObjectBase* other, const RValue* args, int32_t argc, ZQObjectBase* locals) {
    // The code pointer goes out as a 64-bit identity, not as the bytes it points to.
    VMDbg_U64(buffer, reinterpret_cast<uintptr_t>(code));
    VMDbg_U32(buffer, static_cast<uint32_t>(pc));
    VMDbg_U32(buffer, InstanceId(self));
    VMDbg_U32(buffer, InstanceId(other));
    WriteArguments(buffer, args, argc);
    VM::GetLocalVariables(buffer, locals, true, 200000);
}

} // namespace

// The levels, innermost first: for every frame outward of the given one its
// own position, then for every frame (the given one included) the callers
// its call-frame records keep, newest first, at most 100 a frame, ending at
// the record without code.
void VM::WriteCallStack(IBuffer* buffer, VMExec* frame, bool wanted) {
    // A stack that is not wanted, or has no frame, is marked by 0xFFFFFFFF where the argument
    // count would be.
    if (!wanted || frame == nullptr) {
        VMDbg_U32(buffer, 0xFFFFFFFFu);
        return;
    }
    // The given frame's arguments come first, outside the level count; its own position is written
    // by GetRuntimeState, so the loop below skips it.
    WriteArguments(buffer, frame->pArgs, frame->argumentCount);
    const int at = VMDbg_BeginCount(buffer);
    uint32_t levels = 0;
    uint32_t frames = 0;
    for (const VMExec* f = frame; f != nullptr && frames < kMaxFrames; f = f->pPrev, ++frames) {
        if (f != frame) {
            WriteLevel(buffer, f->Code(), f->currentOffset, f->pSelf, f->pOther, f->pArgs, f->argumentCount,
                       f->pLocals);
            ++levels;
        }
        const uint8_t* record = f->pFrameBase;
        // Records are followed through VM_CallerFrame, at most 100 per frame; a record that fails
        // to read ends that frame's records, and the walk goes on with the next frame.
        for (uint32_t n = 0; record != nullptr && n < kMaxRecordLevels; ++n) {
            VMCallLevel caller{};
            if (!VM_ReadCallRecord(f, record, &caller)) break;
            WriteLevel(buffer, caller.code, caller.pc, caller.self, caller.other, caller.args, caller.argc,
                       caller.locals);
            ++levels;
            record = VM_CallerFrame(f, record);
        }
    }
    VMDbg_EndCount(buffer, at, levels);
}

void VM::GetRuntimeState(IBuffer* buffer, int flags) {
    VMExec* frame = g_pCurrentExec;
    // Without a running frame an all-ones u64 stands where the code address would be, and none of
    // the frame's fields follow.
    if (frame != nullptr) {
        VMDbg_U64(buffer, reinterpret_cast<uintptr_t>(frame->Code()));
        VMDbg_U32(buffer, static_cast<uint32_t>(frame->currentOffset));
        VMDbg_U32(buffer, InstanceId(frame->pSelf));
        VMDbg_U32(buffer, InstanceId(frame->pOther));
        GetLocalVariables(buffer, frame->pLocals, (flags & 16) != 0, 200000);
        // The self instance record is sent only with flag 32 and when self is an instance; the u32
        // 1 or 0 before it tells the reader whether it follows.
        if ((flags & 32) != 0 && InstanceId(frame->pSelf) != 0) {
            VMDbg_U32(buffer, 1);
            WriteInstanceBuiltInVariables(buffer, static_cast<CInstance*>(frame->pSelf));
        } else {
            VMDbg_U32(buffer, 0);
        }
        WriteCallStack(buffer, frame, (flags & 64) != 0);
    } else {
        VMDbg_U64(buffer, ~uint64_t{0});
    }
    GetGlobalVariables(buffer, (flags & 8) != 0);
    // Each hook writes its own part; without one, an empty string or a zero count keeps the
    // record's shape.
    if (g_VMDebugHooks.writeOutput != nullptr)
        g_VMDebugHooks.writeOutput(buffer);
    else
        VMDbg_String(buffer, "");
    GetStructureCounts(buffer);
    GetAllInstanceIDs(buffer, (flags & 1) != 0);
    WriteRenderStates(buffer, (flags & 2) != 0);
    if (g_VMDebugHooks.writeSurfaceIds != nullptr)
        g_VMDebugHooks.writeSurfaceIds(buffer, (flags & 4) != 0);
    else
        VMDbg_U32(buffer, 0);
    if (g_VMDebugHooks.writeErrorMessage != nullptr)
        g_VMDebugHooks.writeErrorMessage(buffer);
    else
        VMDbg_String(buffer, "");
}

// ---------------------------------------------------------------------------
// Handles from the wire: an object or array is only ever found among those
// the runtime holds, never taken as an address.

ZQObjectBase* VM::FindLiveObject(uint64_t handle) {
    // Handle 0 never matches.
    if (handle == 0) return nullptr;
    // A linear scan over every slot object, comparing addresses; the handle is never dereferenced,
    // so an unknown handle gives null.
    for (int32_t i = 0; i < g_slotObjects.m_capacity && g_slotObjects.m_pObjects != nullptr; ++i) {
        ZQObjectBase* object = g_slotObjects.m_pObjects[i];
        if (object != nullptr && reinterpret_cast<uintptr_t>(object) == handle) return object;
    }
    return nullptr;
}

namespace {

// Nested arrays are searched at most 8 levels deep.
constexpr int kArraySearchDepth = 8;

RefDynamicArrayOfRValue* FindInValue(const RValue& v, uint64_t handle, int depth);

RefDynamicArrayOfRValue* FindInArray(RefDynamicArrayOfRValue* array, uint64_t handle, int depth) {
    // The identity is checked before the depth limit, so an array at the deepest level can still
    // match itself.
    if (reinterpret_cast<uintptr_t>(array) == handle) return array;
    if (depth >= kArraySearchDepth || array->m_Array == nullptr) return nullptr;
    for (int32_t row = 0; row < array->m_length; ++row) {
        const DynamicArrayOfRValue& r = array->m_Array[row];
        // Each row is its own dynamic array, and every element in it is searched in turn.
        for (int32_t i = 0; i < r.length && r.arr != nullptr; ++i)
            if (RefDynamicArrayOfRValue* found = FindInValue(r.arr[i], handle, depth + 1)) return found;
    }
    return nullptr;
}

RefDynamicArrayOfRValue* FindInValue(const RValue& v, uint64_t handle, int depth) {
    // Only array values are searched further.
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || v.pRefArray == nullptr) return nullptr;
    return FindInArray(v.pRefArray, handle, depth);
}

} // namespace

RefDynamicArrayOfRValue* VM::FindLiveArray(uint64_t handle) {
    if (handle == 0) return nullptr;
    // For each live object its slot array is searched, then its variable map; the first match
    // wins, and only arrays reachable through a held object's variables can be found.
    for (int32_t i = 0; i < g_slotObjects.m_capacity && g_slotObjects.m_pObjects != nullptr; ++i) {
        ZQObjectBase* object = g_slotObjects.m_pObjects[i];
        if (object == nullptr) continue;
        for (int32_t slot = 0; object->m_slots != nullptr && slot < object->m_slotCount; ++slot)
            if (RefDynamicArrayOfRValue* found = FindInValue(object->m_slots[slot], handle, 0)) return found;
        RefDynamicArrayOfRValue* found = nullptr;
        if (object->m_pVarMap != nullptr) {
            object->m_pVarMap->ForEach([&](int, RValue*& value) {
                // ForEach cannot stop early, so the found check keeps the first match from being
                // overwritten.
                if (found == nullptr && value != nullptr) found = FindInValue(*value, handle, 0);
            });
        }
        if (found != nullptr) return found;
    }
    return nullptr;
}

void VM::GetObjectBaseVariables(IBuffer* buffer, ZQObjectBase* object, bool wanted) {
    const int at = VMDbg_BeginCount(buffer);
    uint32_t count = 0;
    if (wanted && object != nullptr) {
        // Internal properties are included; each entry is written as the name string, then the
        // value record.
        ZQObject_PropertyNameIterator names(object, 0);
        names.m_includeInternal = true;
        RValue name{};
        name.kind = VALUE_UNDEFINED;
        RValue value{};
        while (names.Next(&name, &value)) {
            // A name that is not a string goes out as "<null>", keeping the entry's shape.
            const char* text = (name.kind & MASK_KIND_RVALUE) == VALUE_STRING && name.pRefString != nullptr
                                   ? name.pRefString->Get()
                                   : nullptr;
            VMDbg_String(buffer, text);
            WriteRValueToBuffer(&value, buffer);
            ++count;
        }
        FREE_RValue(&name);
    }
    VMDbg_EndCount(buffer, at, count);
}
