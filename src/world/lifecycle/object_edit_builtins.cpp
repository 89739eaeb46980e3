// The object resource built-ins after which the per-event object lists are
// rebuilt: a new parent (refused when it would close a cycle), a deleted
// object, a cleared event. The other object rows are the model's
// (model/objects/object_resource_builtins.h); the order of every resource
// built-in's id is stated in audio/resource_registration.cpp.
#include "world/lifecycle/object_edit_builtins.h"

#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "world/lifecycle/object_lists.h"

namespace {

using namespace resource_args;

// A new parent is linked and the event lists rebuilt, unless it would close
// a cycle. Clearing the parent drops the link and rebuilds the lists too, so
// that no inherited event outlives the parent it came from.
BUILTIN(F_ObjectSetParent) {
    const int index = Int(args, 0);
    const int parent = Int(args, 1);
    CObjectVT* object = Object_Data(index);
    if (object == nullptr || index == parent) return;
    if (parent < 0) {
        object->m_parentIndex = -1;
        object->m_pParent = nullptr;
        Create_Object_Lists();
        return;
    }
    CObjectVT* parentType = Object_Data(parent);
    if (parentType == nullptr) {
        Error_Show_Action("Setting a non-existing parent.", false);
        return;
    }
    if (parentType->IsDecendentOf(index)) {
        Error_Show_Action("Creating a cycle in the parent relation.", false);
        return;
    }
    object->m_parentIndex = parent;
    object->m_pParent = parentType;
    Create_Object_Lists();
}

BUILTIN(F_ObjectDelete) {
    const int index = Int(args, 0);
    if (!Object_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing object.", false);
        return;
    }
    Object_Delete(index);
    Create_Object_Lists();
    Real(result, Object_Exists(index) ? 0 : 1);
}

// Only the object's own handler is cleared; an event type or subtype outside
// the table names no handler.
BUILTIN(F_ObjectEventClear) {
    CObjectVT* object = Object_Data(Int(args, 0));
    const int type = Int(args, 1);
    const int subtype = Int(args, 2);
    if (object == nullptr || type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0) return;
    if (CEvent* event = object->GetEventDirect(type, subtype)) {
        event->Clear();
        Create_Object_Lists();
    }
}

const BuiltinRow kObjectEditRows[] = {
    {"object_set_parent", 2, F_ObjectSetParent, true},
    {"object_delete", 1, F_ObjectDelete, true},
    {"object_event_clear", 3, F_ObjectEventClear, true},
};

} // namespace

std::span<const BuiltinRow> ObjectEditResourceBuiltins() {
    return kObjectEditRows;
}
