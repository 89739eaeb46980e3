// Variable reads and writes by target: the running room's active list, an
// object type with its descendants, or one instance id. The slot rules are
// the core's (core/values/variables.cpp); this file finds the instances.
#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/registries/function_table.h"
#include "core/values/variables.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"

namespace {

// Every walk below skips marked and deactivated instances. The by-id paths check only i_marked, so
// a deactivated instance can still be read or written by its id.
bool Usable(const CInstance* instance) {
    return !instance->i_marked && !instance->i_deactivated;
}

// An instance of `objectIndex`, or (with `ancestors`) of one of its descendants.
bool OfObject(const CInstance* instance, int objectIndex, bool ancestors) {
    // An exact type match always counts; a descendant counts only when `ancestors` is true.
    if (instance->i_objindex == objectIndex) return true;
    if (!ancestors) return false;
    const CObjectVT* type = Object_Data(instance->i_objindex);
    return type != nullptr && type->IsDecendentOf(objectIndex);
}

// The instances an object target designates: its inclusive list, then the
// instances waiting for an object change, then (unless left out) those
// waiting for activation. fn returns false to stop the walk.
template <typename Fn>
void ForEachOfObject(int objectIndex, bool ancestors, bool activationList, Fn&& fn) {
    if (CObjectVT* type = Object_Data(objectIndex)) {
        // The next node is read before fn runs, so the walk goes on even if fn unlinks the current
        // node.
        for (SInstanceNode* node = type->m_InstancesRecursive.m_pFirst; node != nullptr;) {
            SInstanceNode* next = node->m_pNext;
            if (Usable(node->m_pInstance) && !fn(node->m_pInstance)) return;
            node = next;
        }
    }
    // Returns false as soon as fn asks to stop, so the caller skips the activation list too.
    auto walk = [&](const CInstanceArray& pending) {
        for (int32_t i = 0; i < pending.m_count; ++i) {
            CInstance* instance = pending.m_pArray[i];
            if (Usable(instance) && OfObject(instance, objectIndex, ancestors) && !fn(instance)) return false;
        }
        return true;
    };
    if (!walk(g_InstanceChangeArray)) return;
    if (activationList) walk(g_InstanceActivateDeactive);
}

template <typename Fn>
void ForEachActive(Fn&& fn) {
    // With no running room, nothing is visited.
    if (Run_Room == nullptr) return;
    for (CInstance* instance = Run_Room->m_pFirstActive; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        if (Usable(instance) && !fn(instance)) return;
        instance = next;
    }
}

// The one instance a read of `target` uses, or null.
CInstance* FirstOfTarget(int target, bool ancestors) {
    CInstance* found = nullptr;
    // Stores the instance and returns false at once, so the result is the first usable instance in
    // walk order. For TARGET_ALL, that is the head of the room's active list.
    auto take = [&](CInstance* instance) {
        found = instance;
        return false;
    };
    if (target == TARGET_ALL) {
        ForEachActive(take);
    } else if (target >= TARGET_FIRST_INSTANCE_ID) {
        CInstance* instance = CInstance::Find(target);
        if (instance != nullptr && !instance->i_marked) found = instance;
    } else if (target >= 0) {
        // Negative targets other than TARGET_ALL fall through and return null.
        ForEachOfObject(target, ancestors, true, take);
    }
    return found;
}

} // namespace

bool Variable_GetValue(int target, int id, int arrayIndex, RValue* out) {
    // The flag is cleared on every call, so after the call it reflects this lookup alone.
    g_fInstanceNotFound = 0;
    CInstance* instance = FirstOfTarget(target, true);
    if (instance == nullptr) {
        g_fInstanceNotFound = 1;
        return false;
    }
    return Variable_GetValue_Direct(instance, id, arrayIndex, out);
}

bool Variable_GetValue_OBJTYPE(int objectIndex, int id, int arrayIndex, RValue* out) {
    // Only object indices are accepted. Instance ids and negative targets read nothing.
    if (objectIndex < 0 || objectIndex >= TARGET_FIRST_INSTANCE_ID) return false;
    CInstance* instance = FirstOfTarget(objectIndex, true);
    return instance != nullptr && Variable_GetValue_Direct(instance, id, arrayIndex, out);
}

bool Variable_SetValue(int target, int id, int arrayIndex, RValue* in) {
    // Negative targets other than TARGET_ALL write nothing and raise no error.
    if (target < 0 && target != TARGET_ALL) return false;
    bool matched = false;
    bool result = false;
    // Returns true so every designated instance is written. `matched` is set even when the write
    // fails, so the error below means only that no instance was found.
    auto write = [&](CInstance* instance) {
        matched = true;
        if (Variable_IsBuiltInId(id)) {
            // For a built-in id, `result` is overwritten per instance and ends as the last
            // setter's answer. Ids past builtin_numb and read-only built-ins are skipped.
            if (id < builtin_numb && builtin_variables[id].f_canset)
                result = builtin_variables[id].f_setroutine(instance, arrayIndex, in);
        } else if (Variable_IsUserId(id)) {
            // A user id maps to slot id - VARIABLE_ID_BASE; `result` stays true once any instance
            // accepts the write.
            if (WriteUserSlot(instance, id - VARIABLE_ID_BASE, arrayIndex, in)) result = true;
        }
        return true;
    };
    if (target == TARGET_ALL) {
        ForEachActive(write);
    } else if (target >= TARGET_FIRST_INSTANCE_ID) {
        CInstance* instance = CInstance::Find(target);
        if (instance != nullptr && !instance->i_marked) write(instance);
    } else {
        ForEachOfObject(target, true, true, write);
    }
    if (!matched) {
        // The object's name is added only for a target in the object range, and only when the
        // object exists.
        if (target >= 0 && target < TARGET_FIRST_INSTANCE_ID)
            ZQError("Unable to find any instance for object index '%d' name '%s'", target,
                    Object_Exists(target) ? GameData_Printable(Object_Name(target)).c_str() : "(null)");
        else
            ZQError("Unable to find any instance for object index '%d'", target);
        return false;
    }
    return result;
}

bool ZQVTL_Variable_GetValue(int target, int slot, int arrayIndex, RValue* out) {
    // `slot` is a raw user slot, and only instances of exactly this type count, not those of
    // descendants.
    CInstance* instance = FirstOfTarget(target, false);
    return instance != nullptr && ReadUserSlot(instance, slot, arrayIndex, out);
}

bool ZQVTL_Variable_SetValue(int target, int slot, int arrayIndex, RValue* in) {
    bool written = false;
    auto write = [&](CInstance* instance) {
        // The write comes before `||`, so it is not short-circuited: every instance is written
        // after the first success.
        written = WriteUserSlot(instance, slot, arrayIndex, in) || written;
        return true;
    };
    if (target == TARGET_ALL) {
        ForEachActive(write);
    } else if (target >= TARGET_FIRST_INSTANCE_ID) {
        CInstance* instance = CInstance::Find(target);
        if (instance != nullptr && !instance->i_marked) write(instance);
    } else if (target >= 0) {
        // Only the exact type, without the activation list. Negative targets other than TARGET_ALL
        // return false.
        ForEachOfObject(target, false, false, write);
    }
    return written;
}

const char* Variable_GetObjectName(int target) {
    constexpr const char* kUnknown = "<unknown_object>";
    if (target == TARGET_ALL) {
        // TARGET_ALL names the object of the first usable active instance. Here the flag is set
        // but never cleared.
        CInstance* instance = FirstOfTarget(TARGET_ALL, true);
        if (instance == nullptr) {
            g_fInstanceNotFound = 1;
            return kUnknown;
        }
        return Object_Name(instance->i_objindex);
    }
    if (target < 0) return kUnknown;
    // An index in the object range is passed to Object_Name without checking that the object
    // exists.
    if (target < TARGET_FIRST_INSTANCE_ID) return Object_Name(target);
    CInstance* instance = CInstance::Find(target);
    return instance != nullptr && !instance->i_marked ? Object_Name(instance->i_objindex) : kUnknown;
}
