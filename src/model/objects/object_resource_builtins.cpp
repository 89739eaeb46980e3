// The object resource built-ins that read and change object types in place
// (flags, sprite, mask, depth). The edits after which the per-event object
// lists are rebuilt (parent, deletion, clearing an event) are the
// lifecycle's (world/lifecycle/object_edit_builtins.h).
//
// Parent chains come from the data file and may hold a cycle; every walk
// here is bounded by the number of objects.
//
// [SECTION] objects
// [SECTION] table
#include "model/objects/object_resource_builtins.h"

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "model/objects/object_type.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] objects

CObjectVT* ObjectArg(const RValue* args) {
    return Object_Data(Int(args, 0));
}

ZQ_RESOURCE_EXISTS(F_ObjectExists, Object_Exists)

ZQ_RESOURCE_NAME(F_ObjectGetName, Object_Name)

#define ZQ_OBJECT_QUERY(name, missing, expr) ZQ_RESOURCE_QUERY(name, CObjectVT, Object_Data, o, missing, expr)

ZQ_OBJECT_QUERY(F_ObjectGetSprite, -1, o.m_spriteIndex)
ZQ_OBJECT_QUERY(F_ObjectGetMask, -1, o.m_maskIndex)
ZQ_OBJECT_QUERY(F_ObjectGetParent, -1, o.m_parentIndex)
ZQ_OBJECT_QUERY(F_ObjectGetDepth, -1, o.m_depth)
ZQ_OBJECT_QUERY(F_ObjectGetSolid, 0, o.IsSolid() ? 1 : 0)
ZQ_OBJECT_QUERY(F_ObjectGetVisible, 0, o.IsVisible() ? 1 : 0)
ZQ_OBJECT_QUERY(F_ObjectGetPersistent, 0, o.IsPersistent() ? 1 : 0)
ZQ_OBJECT_QUERY(F_ObjectGetPhysics, 0, o.m_physicsObject ? 1 : 0)

// Whether `ancestor` is the object's parent, grandparent, and so on (an
// object is not its own ancestor). A parent cycle in the data ends the walk
// once every object could have been visited.
BUILTIN(F_ObjectIsAncestor) {
    const CObjectVT* object = ObjectArg(args);
    Real(result, object != nullptr && object->IsDecendentOf(Int(args, 1)) ? 1 : 0);
}

#define ZQ_OBJECT_SET(name, stmt)                                                                            \
    BUILTIN(name) {                                                                                          \
        if (CObjectVT* o = ObjectArg(args)) {                                                                \
            stmt;                                                                                            \
        }                                                                                                    \
    }

void SetFlag(CObjectVT* object, uint32_t flag, bool on) {
    if (on)
        object->m_flags |= flag;
    else
        object->m_flags &= ~flag;
}

ZQ_OBJECT_SET(F_ObjectSetSprite, o->m_spriteIndex = Int(args, 1))
ZQ_OBJECT_SET(F_ObjectSetMask, o->m_maskIndex = Int(args, 1))
ZQ_OBJECT_SET(F_ObjectSetDepth, o->m_depth = Int(args, 1))
ZQ_OBJECT_SET(F_ObjectSetSolid, SetFlag(o, OBJECT_FLAG_SOLID, ZQGetBool(args, 1)))
ZQ_OBJECT_SET(F_ObjectSetVisible, SetFlag(o, OBJECT_FLAG_VISIBLE, ZQGetBool(args, 1)))
ZQ_OBJECT_SET(F_ObjectSetPersistent, SetFlag(o, OBJECT_FLAG_PERSISTENT, ZQGetBool(args, 1)))
ZQ_OBJECT_SET(F_ObjectSetCollisions, SetFlag(o, OBJECT_FLAG_COLLISIONS, ZQGetBool(args, 1)))

BUILTIN(F_ObjectAdd) {
    Real(result, Object_Add());
}

// Events of code text belong to the older form; the row stays so that old
// scripts still find it.
BUILTIN(F_ObjectEventAdd) {
    dbg_csol->Output("object_event_add :: deprecated function\n");
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kObjectRows[] = {
    {"object_name", 1, F_ObjectGetName, true},
    {"object_exists", 1, F_ObjectExists, true},
    {"object_get_name", 1, F_ObjectGetName, true},
    {"object_get_sprite", 1, F_ObjectGetSprite, true},
    {"object_get_solid", 1, F_ObjectGetSolid, true},
    {"object_get_visible", 1, F_ObjectGetVisible, true},
    {"object_get_depth", 1, F_ObjectGetDepth, true},
    {"object_set_depth", 2, F_ObjectSetDepth, true},
    {"object_get_persistent", 1, F_ObjectGetPersistent, true},
    {"object_get_mask", 1, F_ObjectGetMask, true},
    {"object_get_parent", 1, F_ObjectGetParent, true},
    {"object_get_physics", 1, F_ObjectGetPhysics, true},
    {"object_is_ancestor", 2, F_ObjectIsAncestor, true},
    {"object_set_sprite", 2, F_ObjectSetSprite, true},
    {"object_set_solid", 2, F_ObjectSetSolid, true},
    {"object_set_visible", 2, F_ObjectSetVisible, true},
    {"object_set_persistent", 2, F_ObjectSetPersistent, true},
    {"object_set_mask", 2, F_ObjectSetMask, true},
    {"object_set_collisions", 2, F_ObjectSetCollisions, true},
    {"object_add", 0, F_ObjectAdd, true},
    {"object_event_add", 4, F_ObjectEventAdd, true},
};

} // namespace

std::span<const BuiltinRow> ObjectResourceBuiltins() {
    return kObjectRows;
}
