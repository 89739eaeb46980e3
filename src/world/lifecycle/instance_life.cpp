// Instance life, counting and activation. Events raised here run script code
// re-entrantly, so every walk that raises events walks a snapshot taken first
// (an event may create instances, which join the lists being walked); the
// room's own lists change only between passes, through the deferred arrays.
#include "world/lifecycle/instance_life.h"

#include <cfloat>
#include <cstdio>

#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/support_output.h"
#include "core/values/arguments.h"
#include "core/values/collector.h"
#include "core/values/rvalue.h"
#include "core/values/zq_rvalue.h"
#include "model/datafile/options.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "room/instance_life_hooks.h"
#include "room/layer_manager.h"
#include "room/room.h"

namespace {

// Negative targets name self, other, all and noone. Values from kFirstInstanceId up are instance
// ids, and values from 0 to below it are object indices, as Command_InstanceNumber splits them.
constexpr int kTargetSelf = -1;
constexpr int kTargetOther = -2;
constexpr int kTargetAll = -3;
constexpr int kTargetNoone = -4;
constexpr int kFirstInstanceId = 100000;

// The scratch list of the two list walkers, kept for the whole run.
CInstanceArray g_ActiveDeactiveList;

// The region of the running region command.
struct SInstanceRegion {
    // When true, instances inside the region qualify; when false, those outside do.
    bool inside;
    float left, top, right, bottom;
};
// SetRegion fills this before each region walk, because the walk callbacks take no arguments and
// read it here. InstanceLife_Reset clears it.
SInstanceRegion g_instanceRegion{};

// The object sets of the special region command: reals read from the first
// row of each array argument (null: the argument was not an array).
struct SObjectSet {
    // values is allocated by BuildSet and freed by FreeSet. present is true for any array
    // argument, even an empty one. count counts only the numeric entries copied.
    double* values = nullptr;
    int32_t count = 0;
    bool present = false;
};
// Both sets hold values only while F_InstanceDeactivateRegionSpecial runs; it frees them before
// returning.
SObjectSet g_instanceRegionActivateSet;
SObjectSet g_instanceRegionDeactivateSet;

// A marked instance is destroyed and only waits for removal, and a deactivated one is out of play.
// Neither counts as live anywhere in this file.
inline bool Live(const CInstance* instance) {
    return !instance->i_marked && !instance->i_deactivated;
}

// Instances gathered before events run. Instances are only marked while
// events run (removal happens between passes), so the pointers stay valid for
// the life of the snapshot.
class InstanceSnapshot {
public:
    // Copies are deleted because each snapshot frees its list when it is destroyed.
    InstanceSnapshot() = default;
    ~InstanceSnapshot() { m_list.Free(); }
    InstanceSnapshot(const InstanceSnapshot&) = delete;
    InstanceSnapshot& operator=(const InstanceSnapshot&) = delete;
    void Add(CInstance* instance) { m_list.Append(instance); }
    int32_t Count() const { return m_list.m_count; }
    CInstance* operator[](int32_t i) const { return m_list.m_pArray[i]; }

private:
    CInstanceArray m_list;
};

// snprintf bounds the message to 128 bytes, prefix and number included.
void ReportMissing(const char* prefix, int value) {
    char message[128];
    std::snprintf(message, sizeof(message), "%s%d", prefix, value);
    Error_Show_Action(message, false);
}

// Pre-create runs before create. m_created is set after both, even when an event destroyed the
// instance.
void RunCreationEvents(CInstance* instance) {
    Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
    Perform_Event(instance, instance, EVENT_CREATE, 0);
    instance->m_created = true;
}

// The checks every creation shares: the object exists (reported otherwise)
// and a room runs to hold the instance.
bool CanCreate(int object) {
    // A missing object is reported as an error. A missing room only writes debug output.
    if (!Object_Exists(object)) {
        ReportMissing("Creating instance for non-existing object: ", object);
        return false;
    }
    if (Run_Room == nullptr) {
        Support_DebugOutput("Creating an instance of object %d while no room is running\n", object);
        return false;
    }
    return true;
}

// ms_markedCount counts marks, so callers check i_marked first to avoid counting an instance
// twice.
void MarkDestroyed(CInstance* instance) {
    instance->i_marked = true;
    ++CInstance::ms_markedCount;
}

// The flag changes at once, so later tests in the same pass see it. The room's lists change only
// when the deferred array g_InstanceActivateDeactive is processed.
void Deactivate(CInstance* instance) {
    instance->SetDeactivated(true);
    g_InstanceActivateDeactive.Append(instance);
}

void Activate(CInstance* instance) {
    instance->SetDeactivated(false);
    g_InstanceActivateDeactive.Append(instance);
}

// Matches the exact object or any descendant. An instance without object matches only through its
// own index.
bool IsOfObject(const CInstance* instance, int object) {
    return instance->i_objindex == object ||
           (instance->m_pObject != nullptr && instance->m_pObject->IsDecendentOf(object));
}

// Walks the room's active list and then its deactivated list.
template <class F>
void ForEachRoomInstance(F&& visit) {
    // With no room running, nothing is visited.
    if (Run_Room == nullptr) return;
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) visit(i);
    for (CInstance* i = Run_Room->m_pFirstDeactive; i != nullptr; i = i->m_pNext) visit(i);
}

// ---- regions

void SetRegion(float left, float top, float width, float height, bool inside) {
    // Right and bottom are derived from the size. For example, left 10, top 20, width 100 and
    // height 50 give right 110 and bottom 70.
    g_instanceRegion = {inside, left, top, left + width, top + height};
}

const SBoundingBox& CurrentBox(CInstance* instance) {
    // A dirty box is recomputed first, so region tests see the current position.
    if (instance->m_bboxDirty) instance->Compute_BoundingBox(true);
    return instance->i_bbox;
}

// A box touching the region's edge counts as inside.
bool BoxOutside(CInstance* instance) {
    const SBoundingBox& b = CurrentBox(instance);
    const SInstanceRegion& r = g_instanceRegion;
    // All comparisons are strict. For example, a box whose top is 70 against a region bottom of 70
    // is not outside.
    return static_cast<float>(b.top) > r.bottom || static_cast<float>(b.bottom) < r.top ||
           static_cast<float>(b.left) > r.right || static_cast<float>(b.right) < r.left;
}

// With inside true, an instance qualifies when it is not outside; with inside false, when it is
// outside.
bool Qualifies(bool outside) {
    return outside != g_instanceRegion.inside;
}

void InstanceRegionDeactivate(CInstance* instance) {
    if (Qualifies(BoxOutside(instance))) Deactivate(instance);
}

void InstanceRegionActivate(CInstance* instance) {
    bool outside;
    // With neither a sprite nor a mask, the instance's own point is tested instead of its box. The
    // same strict comparisons let a point on the edge count as inside.
    if (Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex)) {
        outside = BoxOutside(instance);
    } else {
        const SInstanceRegion& r = g_instanceRegion;
        outside = instance->i_y > r.bottom || instance->i_x < r.left || instance->i_x > r.right ||
                  instance->i_y < r.top;
    }
    if (Qualifies(outside)) Activate(instance);
}

bool SetNames(const SObjectSet& set, const CInstance* instance) {
    // A value matches when it equals the instance's object index or id. Failing that, an integral
    // value naming an existing object matches descendants. For example, 3.0 matches an instance
    // whose object descends from object 3, while 3.5 fails the integral test.
    for (int32_t k = 0; k < set.count; ++k) {
        const double v = set.values[k];
        if (v == static_cast<double>(instance->i_objindex) || v == static_cast<double>(instance->i_id))
            return true;
        const int object = RealToInt32(v);
        if (static_cast<double>(object) == v && Object_Exists(object) && instance->m_pObject != nullptr &&
            instance->m_pObject->IsDecendentOf(object))
            return true;
    }
    return false;
}

void InstanceRegionDeactivateSpecial(CInstance* instance) {
    // The deactivate set wins first. The activate set then shields the instance. Only instances
    // named by neither get the ordinary region test.
    if (g_instanceRegionDeactivateSet.present && SetNames(g_instanceRegionDeactivateSet, instance)) {
        Deactivate(instance);
        return;
    }
    if (g_instanceRegionActivateSet.present && SetNames(g_instanceRegionActivateSet, instance)) return;
    InstanceRegionDeactivate(instance);
}

// Reads the first row of an array argument as reals; any other kind leaves
// the set absent.
void BuildSet(SObjectSet& set, const RValue& arg) {
    // The set is reset first, so any non-array leaves it absent. An array with no row or an empty
    // row is present with count 0 and names nothing.
    set = SObjectSet{};
    if (arg.Kind() != VALUE_ARRAY || arg.pRefArray == nullptr) return;
    set.present = true;
    const RefDynamicArrayOfRValue* record = arg.pRefArray;
    if (record->m_length <= 0 || record->m_Array == nullptr) return;
    const DynamicArrayOfRValue& row = record->m_Array[0];
    if (row.length <= 0 || row.arr == nullptr) return;
    set.values = ZQ_AllocArray<double>(static_cast<size_t>(row.length));
    // A failed allocation leaves the set present with no values, so it names nothing.
    if (set.values == nullptr) return;
    for (int32_t k = 0; k < row.length; ++k) {
        const RValue& v = row.arr[k];
        switch (v.Kind()) {
            case VALUE_REAL:
            // Bools are taken as their real value. Strings and other kinds are skipped, so count
            // can be smaller than the row length.
            case VALUE_BOOL: set.values[set.count++] = v.val; break;
            case VALUE_INT32: set.values[set.count++] = v.v32; break;
            case VALUE_INT64: set.values[set.count++] = static_cast<double>(v.v64); break;
            default: break;
        }
    }
}

// Resetting after freeing leaves the set absent for the next call.
void FreeSet(SObjectSet& set) {
    ZQ_Free(set.values);
    set = SObjectSet{};
}

// Only an instance that the walk actually left deactivated, and that is not destroyed, is
// activated again.
void ReactivateSelf(CInstance* self, bool notme) {
    if (notme && self != nullptr && !self->i_marked && self->i_deactivated) Activate(self);
}

} // namespace

// ---------------------------------------------------------------------------
// Creation.

CInstance* Command_Create(int object, float x, float y) {
    // The creation events run before the instance is returned, so the caller sees whatever Create
    // set.
    if (!CanCreate(object)) return nullptr;
    CInstance* instance = Run_Room->AddInstance(x, y, object);
    RunCreationEvents(instance);
    return instance;
}

CInstance* Command_Create_Depth(int object, float x, float y, int depth) {
    if (!CanCreate(object)) return nullptr;
    CInstance* instance = Run_Room->AddInstance(x, y, depth, object);
    RunCreationEvents(instance);
    return instance;
}

CInstance* Command_Create_Layer(int object, float x, float y, int layerId) {
    if (!CanCreate(object)) return nullptr;
    // An unknown layer id gives only debug output and null, and no events run.
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerId);
    if (layer == nullptr) {
        Support_DebugOutput("Specified layer does not exist\n");
        return nullptr;
    }
    CInstance* instance = Run_Room->AddInstance(x, y, layer, object);
    if (instance != nullptr) RunCreationEvents(instance);
    return instance;
}

CInstance* Command_Create_Layer(int object, float x, float y, const char* layerName) {
    if (!CanCreate(object)) return nullptr;
    // A null name is looked up as the empty string. An unknown name raises an error that names it.
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, layerName != nullptr ? layerName : "");
    if (layer == nullptr) {
        ZQError("instance_create_layer :: specified layer \"%s\" does not exist",
                layerName != nullptr ? layerName : "");
        return nullptr;
    }
    CInstance* instance = Run_Room->AddInstance(x, y, layer, object);
    if (instance != nullptr) RunCreationEvents(instance);
    return instance;
}

// The copy takes the caller's whole state; only its fresh id is its own.
CInstance* Command_InstanceCopy(CInstance* self, bool performEvent) {
    if (self == nullptr || Run_Room == nullptr) return nullptr;
    // The copy is made for the caller's object, or -1 for an instance without object. Assign also
    // copies the id, so the fresh id is saved first and set back afterwards.
    CInstance* copy =
        Run_Room->AddInstance(self->i_x, self->i_y, self->m_pObject != nullptr ? self->i_objindex : -1);
    const int id = copy->i_id;
    copy->Assign(self, true);
    copy->SetID(id, false);
    g_InstanceChangeDepth.AppendOnce(copy);
    // Without events, m_created stays unset on the copy.
    if (performEvent) RunCreationEvents(copy);
    return copy;
}

// ---------------------------------------------------------------------------
// Destruction and change.

// An instance already marked (destroyed without its event) is not destroyed
// again: its events would run after it left play, and it would be counted twice.
void Command_Destroy(CInstance* instance) {
    // m_destroying is set before the events, so a destroy of the same instance from its own
    // Destroy or CleanUp event returns at once.
    if (instance == nullptr || instance->m_destroying || instance->i_marked) return;
    instance->m_destroying = true;
    Perform_Event(instance, instance, EVENT_DESTROY, 0);
    Perform_Event(instance, instance, EVENT_CLEANUP, 0);
    // The mark comes after both events, so they run while the instance is still unmarked.
    MarkDestroyed(instance);
}

void DoDestroy(CInstance* instance, bool runDestroyEvent) {
    // Marked or deactivated instances are skipped.
    if (instance == nullptr || !Live(instance)) return;
    if (runDestroyEvent) {
        Command_Destroy(instance);
        return;
    }
    // Without the destroy event only CleanUp runs. CleanUp may itself destroy the instance, hence
    // the check before marking, so it is counted once.
    Perform_Event(instance, instance, EVENT_CLEANUP, 0);
    if (!instance->i_marked) MarkDestroyed(instance);
}

// A Destroy event that creates an instance of the destroyed object would
// otherwise extend the very list being walked, and destroying would never end.
void DoInstanceDestroy(CInstance* self, CInstance* other, int target, bool runDestroyEvent) {
    InstanceSnapshot targets;
    // Live targets are gathered completely before any is destroyed.
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next())
        if (Live(*it)) targets.Add(*it);
    for (int32_t k = 0; k < targets.Count(); ++k) DoDestroy(targets[k], runDestroyEvent);
}

void Command_DestroyAt(float x, float y) {
    if (Run_Room == nullptr) return;
    InstanceSnapshot list;
    // The snapshot takes the whole active list. Instances already being destroyed are skipped, and
    // Command_Destroy ignores marked ones.
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) list.Add(i);
    for (int32_t k = 0; k < list.Count(); ++k) {
        CInstance* i = list[k];
        if (!i->m_destroying && i->Collision_Point(x, y, true)) Command_Destroy(i);
    }
}

// The object is checked before the instance, so a missing object is reported even for a null
// instance.
void Command_Change(CInstance* instance, int object, bool runEvents) {
    if (!Object_Exists(object)) {
        ReportMissing("Asking to change into non-existing object: ", object);
        return;
    }
    // Changing into the current object does nothing and runs no events.
    if (instance == nullptr || instance->i_objindex == object) return;
    // An instance already being destroyed skips Destroy and CleanUp but still runs the new
    // object's creation events.
    if (runEvents && !instance->m_destroying) {
        Perform_Event(instance, instance, EVENT_DESTROY, 0);
        Perform_Event(instance, instance, EVENT_CLEANUP, 0);
    }
    instance->ChangeObjectIndex(object);
    if (runEvents) {
        Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
        Perform_Event(instance, instance, EVENT_CREATE, 0);
    }
}

void Command_ChangeAt(float x, float y, int object, bool runEvents) {
    if (!Object_Exists(object)) {
        ReportMissing("Asking to change into non-existing object: ", object);
        return;
    }
    if (Run_Room == nullptr) return;
    InstanceSnapshot list;
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) list.Add(i);
    // The whole active list is gathered first because a change can move instances between lists.
    for (int32_t k = 0; k < list.Count(); ++k)
        if (list[k]->Collision_Point(x, y, true)) Command_Change(list[k], object, runEvents);
}

// The sprite change itself resets an image index past the new frame count and
// queues the box (and, under fast collision, the tree entry).
void Command_SetSprite(CInstance* instance, int sprite) {
    if (!Sprite_Exists(sprite)) {
        ReportMissing("Setting instance to non-existing sprite: ", sprite);
        return;
    }
    if (instance != nullptr) instance->SetSpriteIndex(sprite);
}

// ---------------------------------------------------------------------------
// Counting and finding.

int Command_InstanceNumber(int target) {
    int count = 0;
    // Self, other, noone and other negative targets count 0 here. ZQVTL_instance_number answers
    // self and other itself.
    if (target == kTargetAll) {
        if (Run_Room == nullptr) return 0;
        for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) count += Live(i) ? 1 : 0;
    } else if (target >= 0 && target < kFirstInstanceId) {
        CObjectVT* type = Object_Data(target);
        if (type == nullptr) return 0;
        // The recursive list includes descendants. The walk also stops at a node without instance.
        for (SInstanceNode* n = type->m_InstancesRecursive.m_pFirst;
             n != nullptr && n->m_pInstance != nullptr; n = n->m_pNext)
            count += Live(n->m_pInstance) ? 1 : 0;
        // Instances changed into the object this pass are not in its lists yet.
        for (int32_t k = 0; k < g_InstanceChangeArray.m_count; ++k) {
            // Only an exact object match counts among pending changes; descendants do not.
            const CInstance* i = g_InstanceChangeArray.m_pArray[k];
            count += (i->i_objindex == target && Live(i)) ? 1 : 0;
        }
    } else if (target >= kFirstInstanceId) {
        const CInstance* i = CInstance::Find(target);
        // A found id counts only while its instance is live.
        count = (i != nullptr && Live(i)) ? 1 : 0;
    }
    return count;
}

namespace {

// Nearest keeps the first of equal distances: it starts from the largest float
// and takes only strictly smaller ones; furthest starts from -1 and takes only
// strictly larger ones.
template <bool Nearest>
CInstance* Extreme(float x, float y, int target) {
    CInstance* best = nullptr;
    float bestDistance = Nearest ? FLT_MAX : -1.0f;
    auto consider = [&](CInstance* i) {
        if (!Live(i)) return;
        // Squared distances keep the same order without a square root. For example, an offset of
        // (3, 4) gives 25.
        const float dx = i->i_x - x, dy = i->i_y - y;
        const float d = dx * dx + dy * dy;
        if (Nearest ? d < bestDistance : d > bestDistance) {
            bestDistance = d;
            best = i;
        }
    };
    // Ids, self, other and noone find nothing here and give null.
    if (target == kTargetAll) {
        if (Run_Room == nullptr) return nullptr;
        for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) consider(i);
    } else if (target >= 0 && target < kFirstInstanceId) {
        CObjectVT* type = Object_Data(target);
        if (type == nullptr) return nullptr;
        for (SInstanceNode* n = type->m_InstancesRecursive.m_pFirst;
             n != nullptr && n->m_pInstance != nullptr; n = n->m_pNext)
            consider(n->m_pInstance);
    }
    return best;
}

} // namespace

CInstance* Command_InstanceNearest(float x, float y, int target) {
    return Extreme<true>(x, y, target);
}

CInstance* Command_InstanceFurthest(float x, float y, int target) {
    return Extreme<false>(x, y, target);
}

CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int target, int n) {
    // n is zero-based among live matches. For example, n = 0 gives the first live one.
    if (n < 0) return nullptr;
    int seen = 0;
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        if (!Live(*it)) continue;
        if (seen++ == n) return *it;
    }
    return nullptr;
}

bool Command_InstanceExists(CInstance* self, CInstance* other, int target) {
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next())
        if (Live(*it)) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Activation.

CInstanceArray& GetActiveList(TInstanceCallback callback) {
    // The shared scratch list is cleared on each call. The returned reference stays valid only
    // until the next call of either list function.
    g_ActiveDeactiveList.Clear();
    ForEachRoomInstance([&](CInstance* i) {
        // With a callback, live instances go to it and the list stays empty. Without one, they are
        // collected.
        if (!Live(i)) return;
        if (callback != nullptr)
            callback(i);
        else
            g_ActiveDeactiveList.Append(i);
    });
    return g_ActiveDeactiveList;
}

CInstanceArray& GetDeactiveList(TInstanceCallback callback) {
    g_ActiveDeactiveList.Clear();
    ForEachRoomInstance([&](CInstance* i) {
        // Deactivated, unmarked instances are passed to the callback when there is one and are
        // collected in every case.
        if (!i->i_deactivated || i->i_marked) return;
        if (callback != nullptr) callback(i);
        g_ActiveDeactiveList.Append(i);
    });
    return g_ActiveDeactiveList;
}

void Command_DeactivateAll(CInstance* self, bool notme) {
    // The loop walks the collected list rather than the room's lists. Each entry is checked for
    // liveness again before it is deactivated.
    CInstanceArray& list = GetActiveList(nullptr);
    for (int32_t k = 0; k < list.m_count; ++k)
        if (Live(list.m_pArray[k])) Deactivate(list.m_pArray[k]);
    // With notme, the caller is activated again after being deactivated, so both entries sit in
    // the deferred array.
    if (self != nullptr && notme && !self->i_marked) Activate(self);
}

void Command_DeactivateObject(CInstance* self, CInstance* other, int target) {
    InstanceSnapshot collected;
    // Flags change during the iteration. The collected instances join the deferred array only
    // after it has finished.
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        CInstance* i = *it;
        if (!Live(i)) continue;
        i->SetDeactivated(true);
        collected.Add(i);
    }
    for (int32_t k = 0; k < collected.Count(); ++k) g_InstanceActivateDeactive.Append(collected[k]);
}

void Command_ActivateAll() {
    CInstanceArray& list = GetDeactiveList(nullptr);
    for (int32_t k = 0; k < list.m_count; ++k) {
        CInstance* i = list.m_pArray[k];
        // Flags are checked again before each entry is activated.
        if (i->i_deactivated && !i->i_marked) Activate(i);
    }
}

void Command_ActivateObject(CInstance* self, CInstance* other, int target) {
    // Noone and other negative targets do nothing. Self or other is activated whether or not it
    // was deactivated, as long as it is not destroyed.
    if (target == kTargetAll) {
        Command_ActivateAll();
    } else if (target == kTargetSelf || target == kTargetOther) {
        CInstance* i = target == kTargetSelf ? self : other;
        if (i != nullptr && !i->i_marked) Activate(i);
    } else if (target >= kFirstInstanceId) {
        CInstance* i = CInstance::Find(target);
        if (i != nullptr && !i->i_marked && i->i_deactivated) Activate(i);
    } else if (target >= 0) {
        ForEachRoomInstance([&](CInstance* i) {
            // An object index covers descendants in both the active and the deactivated list.
            if (i->i_deactivated && !i->i_marked && IsOfObject(i, target)) Activate(i);
        });
    }
}

void Command_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                              bool notme) {
    // The region is set first because the walk callbacks read it from the global.
    SetRegion(left, top, width, height, inside);
    // Only live instances are tested for deactivation.
    GetActiveList(InstanceRegionDeactivate);
    ReactivateSelf(self, notme);
}

void Command_ActivateRegion(float left, float top, float width, float height, bool inside) {
    SetRegion(left, top, width, height, inside);
    // Only deactivated, unmarked instances are tested for activation.
    GetDeactiveList(InstanceRegionActivate);
}

// ---------------------------------------------------------------------------
// Compiled code's direct calls.

double ZQVTL_instance_create(float x, float y, int object) {
    // -1 means no instance was made.
    const CInstance* i = Command_Create(object, x, y);
    return i != nullptr ? i->i_id : -1.0;
}

void ZQVTL_instance_destroy(CInstance* self, CInstance* other, int argc, ZQRValue** args) {
    // Missing arguments default to self and to running the Destroy event.
    const int target = argc >= 1 && args != nullptr ? ZQGetInt32(args[0], 0) : kTargetSelf;
    const bool run = argc >= 2 && args != nullptr ? ZQGetBool(args[1], 0) : true;
    DoInstanceDestroy(self, other, target, run);
}

void ZQVTL_instance_change(CInstance* instance, int object, bool runEvents) {
    Command_Change(instance, object, runEvents);
}

bool ZQVTL_instance_exists(CInstance* self, CInstance* other, int target) {
    return Command_InstanceExists(self, other, target);
}

int ZQVTL_instance_number(CInstance* self, CInstance* other, int target) {
    // Self and other are answered here as 1 or 0, because Command_InstanceNumber counts 0 for
    // them.
    if (target == kTargetSelf || target == kTargetOther) {
        const CInstance* i = target == kTargetSelf ? self : other;
        return i != nullptr && Live(i) ? 1 : 0;
    }
    return Command_InstanceNumber(target);
}

// The deferred array holds both activations and deactivations. Live drops the deactivated ones, so
// only instances pending activation count.
bool ZQVTL_instance_waiting_for_activation(int object) {
    for (int32_t k = 0; k < g_InstanceActivateDeactive.m_count; ++k) {
        const CInstance* i = g_InstanceActivateDeactive.m_pArray[k];
        if (Live(i) && IsOfObject(i, object)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Built-ins.

namespace {

void SetId(RValue& result, const CInstance* found) {
    // No instance gives noone (-4).
    ZQSetResultReal(result, found != nullptr ? found->i_id : kTargetNoone);
}

// With the script-object runtime on, creation and find give the instance
// itself as an object value (a null object for none).
void SetCreated(RValue& result, CInstance* instance, double none) {
    // With g_fJSGarbageCollection set, the instance pointer becomes an object value, null for
    // none, and `none` is unused.
    if (g_fJSGarbageCollection) {
        result.kind = VALUE_OBJECT;
        result.flags = 0;
        result.pObj = instance;
        return;
    }
    ZQSetResultReal(result, instance != nullptr ? instance->i_id : none);
}

BUILTIN(F_InstanceCreate) {
    // The argument order is x, y and then object. The depth variant takes x, y, depth and then
    // object.
    SetCreated(result, Command_Create(ZQGetInt32(args, 2), ZQGetFloat(args, 0), ZQGetFloat(args, 1)), -1.0);
}

BUILTIN(F_InstanceCreateDepth) {
    SetCreated(result,
               Command_Create_Depth(ZQGetInt32(args, 3), ZQGetFloat(args, 0), ZQGetFloat(args, 1),
                                    ZQGetInt32(args, 2)),
               -1.0);
}

BUILTIN(F_InstanceCreateLayer) {
    const int object = ZQGetInt32(args, 3);
    const float x = ZQGetFloat(args, 0), y = ZQGetFloat(args, 1);
    // A string third argument names the layer; any other kind is read as a layer id.
    CInstance* made = args[2].Kind() == VALUE_STRING
                          ? Command_Create_Layer(object, x, y, ZQGetString(args, 2))
                          : Command_Create_Layer(object, x, y, ZQGetInt32(args, 2));
    // Failure gives noone here and for instance_find, but -1 for instance_create and
    // instance_create_depth.
    SetCreated(result, made, kTargetNoone);
}

BUILTIN(F_InstanceCopy) {
    SetId(result, Command_InstanceCopy(self, ZQGetBool(args, 0)));
}

BUILTIN(F_InstanceDestroy) {
    // Both arguments are optional, which the table marks with -1.
    const int target = argc >= 1 ? ZQGetInt32(args, 0) : kTargetSelf;
    const bool run = argc >= 2 ? ZQGetBool(args, 1) : true;
    DoInstanceDestroy(self, other, target, run);
}

BUILTIN(F_InstanceChange) {
    Command_Change(self, ZQGetInt32(args, 0), ZQGetBool(args, 1));
}

BUILTIN(F_PositionDestroy) {
    Command_DestroyAt(ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}

BUILTIN(F_PositionChange) {
    Command_ChangeAt(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2), ZQGetBool(args, 3));
}

BUILTIN(F_InstanceFind) {
    CInstance* found = Command_InstanceFind(self, other, ZQGetInt32(args, 0), ZQGetInt32(args, 1));
    SetCreated(result, found, kTargetNoone);
}

BUILTIN(F_InstanceExists) {
    ZQSetResultReal(result, Command_InstanceExists(self, other, ZQGetInt32(args, 0)) ? 1.0 : 0.0);
}

BUILTIN(F_InstanceNumber) {
    ZQSetResultReal(result, ZQVTL_instance_number(self, other, ZQGetInt32(args, 0)));
}

BUILTIN(F_InstanceNearest) {
    SetId(result, Command_InstanceNearest(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2)));
}

BUILTIN(F_InstanceFurthest) {
    SetId(result, Command_InstanceFurthest(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2)));
}

// Counts every entry of the active list, marked and deactivated ones too.
BUILTIN(F_InstanceIdGet) {
    // n counts positions in the active list. For example, n = 2 gives the third entry even when
    // the first two are marked.
    const int n = ZQGetInt32(args, 0);
    ZQSetResultReal(result, kTargetNoone);
    if (n < 0 || Run_Room == nullptr) return;
    int k = 0;
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext, ++k) {
        if (k == n) {
            ZQSetResultReal(result, i->i_id);
            return;
        }
    }
}

BUILTIN(F_InstanceSprite) {
    Command_SetSprite(self, ZQGetInt32(args, 0));
}

BUILTIN(F_InstanceDeactivateAll) {
    Command_DeactivateAll(self, ZQGetBool(args, 0));
}

BUILTIN(F_InstanceDeactivateObject) {
    Command_DeactivateObject(self, other, ZQGetInt32(args, 0));
}

BUILTIN(F_InstanceDeactivateRegion) {
    Command_DeactivateRegion(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                             ZQGetFloat(args, 3), ZQGetBool(args, 4), ZQGetBool(args, 5));
}

BUILTIN(F_InstanceActivateAll) {
    Command_ActivateAll();
}

BUILTIN(F_InstanceActivateObject) {
    Command_ActivateObject(self, other, ZQGetInt32(args, 0));
}

BUILTIN(F_InstanceActivateRegion) {
    Command_ActivateRegion(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetFloat(args, 3),
                           ZQGetBool(args, 4));
}

BUILTIN(F_InstanceDeactivateRegionSpecial) {
    SetRegion(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetFloat(args, 3),
              ZQGetBool(args, 4));
    const bool notme = ZQGetBool(args, 5);
    // Argument 6 is the activate set and argument 7 the deactivate set. Both are rebuilt on every
    // call.
    BuildSet(g_instanceRegionActivateSet, args[6]);
    BuildSet(g_instanceRegionDeactivateSet, args[7]);
    GetActiveList(InstanceRegionDeactivateSpecial);
    FreeSet(g_instanceRegionActivateSet);
    FreeSet(g_instanceRegionDeactivateSet);
    // Any self-activation with notme happens after the sets have been freed.
    ReactivateSelf(self, notme);
}

// The second column is the argument count. instance_destroy's -1 goes with its own checks of argc.
const BuiltinRow kInstanceLifeBuiltins[] = {
    {"instance_find", 2, F_InstanceFind},
    {"instance_exists", 1, F_InstanceExists},
    {"instance_number", 1, F_InstanceNumber},
    {"instance_nearest", 3, F_InstanceNearest},
    {"instance_furthest", 3, F_InstanceFurthest},
    {"instance_create", 3, F_InstanceCreate},
    {"instance_create_depth", 4, F_InstanceCreateDepth},
    {"instance_create_layer", 4, F_InstanceCreateLayer},
    {"instance_copy", 1, F_InstanceCopy},
    {"instance_change", 2, F_InstanceChange},
    {"instance_destroy", -1, F_InstanceDestroy},
    {"instance_sprite", 1, F_InstanceSprite},
    {"position_destroy", 2, F_PositionDestroy},
    {"position_change", 4, F_PositionChange},
    {"instance_id_get", 1, F_InstanceIdGet},
    {"instance_deactivate_all", 1, F_InstanceDeactivateAll},
    {"instance_deactivate_object", 1, F_InstanceDeactivateObject},
    {"instance_deactivate_region", 6, F_InstanceDeactivateRegion},
    {"instance_activate_all", 0, F_InstanceActivateAll},
    {"instance_activate_object", 1, F_InstanceActivateObject},
    {"instance_activate_region", 5, F_InstanceActivateRegion},
    {"instance_deactivate_region_special", 8, F_InstanceDeactivateRegionSpecial},
};

} // namespace

std::span<const BuiltinRow> InstanceLife_Builtins() {
    return kInstanceLifeBuiltins;
}

// Counters and deferred arrays are cleared between runs. The object sets are not touched, because
// they are freed after each use.
void InstanceLife_Reset() {
    CInstance::ms_markedCount = 0;
    CInstance::ms_CurrentCreateCounter = 0;
    g_InstanceChangeArray.Clear();
    g_InstanceActivateDeactive.Clear();
    g_InstanceChangeDepth.Clear();
    g_ActiveDeactiveList.Clear();
    g_instanceRegion = {};
}

// Declared with the instance (instances/instance.h); here because it moves the
// instance within the running room's depth order.
void CInstance::RelinkObjectTypes() {
    // The instance leaves its lists before joining them again, so it is never listed twice. An
    // instance without object stays out of object lists, and m_listedIndex records the object
    // whose list holds it.
    LeaveLists();
    if (m_pObject != nullptr) {
        m_pObject->AddInstance(this);
        m_listedIndex = i_objindex;
    }
    // Deactivated instances, and any instance while no room runs, keep their place in depth order.
    if (i_deactivated || Run_Room == nullptr) return;
    Run_Room->MoveToDepth(this);
}

void Lifecycle_InstallInstanceLifeHooks() {
    // Only destroy and performEvent are set. Other members keep the defaults of a fresh
    // InstanceLifeHooks.
    InstanceLifeHooks hooks;
    hooks.destroy = DoDestroy;
    hooks.performEvent = Perform_Event;
    g_instanceLifeHooks = hooks;
}
