// Collision queries over the instance lists and over the instance tree. The
// tree searches keep their state in file statics (a callback gets only the
// instance and a context), so tree queries must not be nested; no callback
// runs script code.
#include "world/collision/collision_queries.h"

#include <algorithm>

#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "core/values/object_base.h"
#include "core/values/rvalue.h"
#include "model/datafile/options.h"
#include "model/instances/instance.h"
#include "model/instances/instance_tree.h"
#include "model/objects/object_type.h"
#include "room/room.h"

namespace {

// Targets below kFirstInstanceId are object indices and targets at or above it are instance ids.
// kTargetAll matches every instance, and kTargetNoone is the id SetInstance reports when nothing
// was found.
constexpr int kTargetAll = -3;
constexpr int kTargetNoone = -4;
constexpr int kFirstInstanceId = 100000;

// Selects which CInstance test ShapeTest calls. Point queries pass their x and y twice, so x2 and
// y2 are ignored for them.
enum class Shape { Point, Rectangle, Ellipse, Line };

// The state of the running tree query.
int s_isMeetingObjectInd = 0;
// Set by a tree callback to the instance that stopped the search. Each tree query clears it before
// searching, so it stays null when no callback hits.
CInstance* s_instancePtr = nullptr;
// Each caller seeds it before searching: true for place_free/place_empty, false for
// position_meeting. The callbacks only flip it on a hit.
bool s_result = false;
// The point collisionResultPM tests, converted with RealToInt32. It is also used as both corners
// of the search rectangle, so callback and search agree on one integer point.
int s_positionMeetingX = 0;
int s_positionMeetingY = 0;

// Passed as the void* context of the rectangle and line callbacks. The coordinates are stored as
// doubles and cast back to float in the callback. self and notme let the caller exclude itself.
struct SQueryContext {
    double x1, y1, x2, y2;
    bool precise;
    bool notme;
    CInstance* self;
};

// A search edge: the coordinate truncated toward zero and moved a pixel
// outward, kept inside 32 bits (huge and NaN coordinates included).
int WidenedEdge(float v, int outward) {
    // Adding outward in 64 bits means INT32_MAX + 1 cannot overflow before the clamp. For example,
    // -2.7 with outward -1 truncates to -2 and becomes -3, and 5.9 with outward +1 becomes 6.
    const int64_t e = RealToInt64(v) + outward;
    return static_cast<int>(std::clamp<int64_t>(e, INT32_MIN, INT32_MAX));
}

// Marked or deactivated instances are skipped by every list walk and by MatchesTarget, so no query
// ever returns one.
bool Live(const CInstance* instance) {
    return !instance->i_marked && !instance->i_deactivated;
}

// The precise flag is passed straight to the instance's own test. An enum value outside the four
// cases falls through to false.
bool ShapeTest(CInstance* instance, Shape shape, float x1, float y1, float x2, float y2, bool precise) {
    switch (shape) {
        case Shape::Point: return instance->Collision_Point(x1, y1, precise);
        case Shape::Rectangle: return instance->Collision_Rectangle(x1, y1, x2, y2, precise);
        case Shape::Ellipse: return instance->Collision_Ellipse(x1, y1, x2, y2, precise);
        case Shape::Line: return instance->Collision_Line(x1, y1, x2, y2, precise);
    }
    return false;
}

// The list walk shared by the four shape queries: all of the room, an
// object's inclusive list in the order instances joined it, or one id.
CInstance* ListShapeQuery(CInstance* self, Shape shape, float x1, float y1, float x2, float y2, int target,
                          bool precise, bool notme) {
    // Walks Run_Room's active list and returns the first hit in list order. Without a room nothing
    // can match.
    if (target == kTargetAll) {
        if (Run_Room == nullptr) return nullptr;
        for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) {
            if (!Live(i) || (notme && i == self)) continue;
            if (ShapeTest(i, shape, x1, y1, x2, y2, precise)) return i;
        }
        return nullptr;
    }
    // An object index with no object data yields null. The walk also stops at the first node
    // holding a null instance.
    if (target >= 0 && target < kFirstInstanceId) {
        CObjectVT* type = Object_Data(target);
        if (type == nullptr) return nullptr;
        for (SInstanceNode* n = type->m_InstancesRecursive.m_pFirst; n != nullptr; n = n->m_pNext) {
            CInstance* i = n->m_pInstance;
            if (i == nullptr) break;
            if (!Live(i) || (notme && i == self)) continue;
            if (ShapeTest(i, shape, x1, y1, x2, y2, precise)) return i;
        }
        return nullptr;
    }
    if (target >= kFirstInstanceId) {
        // With notme set, a request for the caller's own id returns null before any lookup.
        if (notme && self != nullptr && self->i_id == target) return nullptr;
        CInstance* i = CInstance::Find(target);
        if (i == nullptr || !Live(i)) return nullptr;
        return ShapeTest(i, shape, x1, y1, x2, y2, precise) ? i : nullptr;
    }
    // Any other negative target (for example -1, -2 or -4 passed unresolved) matches nothing.
    return nullptr;
}

// The filters every tree callback shares: a live instance object matching
// the target (-3 all, an object or a descendant of it, or one id).
bool MatchesTarget(CInstance* instance, int target) {
    // Only instance-kind objects pass. An object target also accepts instances whose object
    // descends from it, and negative targets other than -3 reject everything.
    if (!Live(instance) || instance->m_kind != OBJECT_KIND_INSTANCE) return false;
    if (target == kTargetAll) return true;
    if (target >= kFirstInstanceId) return instance->i_id == target;
    if (target >= 0)
        return instance->i_objindex == target ||
               (instance->m_pObject != nullptr && instance->m_pObject->IsDecendentOf(target));
    return false;
}

// Tree callbacks return true to let the search go on past a miss, and false once they have stored
// a hit in s_instancePtr.
bool collisionResultCollisionRect(CInstance* instance, void* context) {
    const SQueryContext* q = static_cast<SQueryContext*>(context);
    if (!MatchesTarget(instance, s_isMeetingObjectInd) || (q->notme && instance == q->self)) return true;
    if (!instance->Collision_Rectangle(static_cast<float>(q->x1), static_cast<float>(q->y1),
                                       static_cast<float>(q->x2), static_cast<float>(q->y2), q->precise))
        return true;
    s_instancePtr = instance;
    return false;
}

bool collisionResultCollisionLine(CInstance* instance, void* context) {
    const SQueryContext* q = static_cast<SQueryContext*>(context);
    if (!MatchesTarget(instance, s_isMeetingObjectInd) || (q->notme && instance == q->self)) return true;
    if (!instance->Collision_Line(static_cast<float>(q->x1), static_cast<float>(q->y1),
                                  static_cast<float>(q->x2), static_cast<float>(q->y2), q->precise))
        return true;
    s_instancePtr = instance;
    return false;
}

// The context is the moved instance itself. Each candidate is tested precisely against it at its
// trial position, and the instance never matches itself.
bool collisionResultInstancePlace(CInstance* instance, void* context) {
    CInstance* self = static_cast<CInstance*>(context);
    if (instance == self || !MatchesTarget(instance, s_isMeetingObjectInd)) return true;
    if (!instance->Collision_Instance(self, true)) return true;
    s_instancePtr = instance;
    return false;
}

// One body serves place_free (SolidOnly) and place_empty. Instances CollisionIsRemoved reports,
// non-instances and the caller's id are skipped, and the first touching candidate sets s_result to
// false.
template <bool SolidOnly>
bool collisionResultFreeOrEmpty(CInstance* instance, void* context) {
    CInstance* self = static_cast<CInstance*>(context);
    if (CollisionIsRemoved(instance) || !Live(instance) || instance->m_kind != OBJECT_KIND_INSTANCE ||
        instance->i_id == self->i_id)
        return true;
    if (SolidOnly && !instance->i_solid) return true;
    if (!instance->Collision_Instance(self, true)) return true;
    s_result = false;
    return false;
}

// The callback has no context and reads the point from the statics, so ZQVTL_position_meeting must
// set them before searching. The point test is always precise.
bool collisionResultPM(CInstance* instance, void*) {
    if (CollisionIsRemoved(instance) || !MatchesTarget(instance, s_isMeetingObjectInd)) return true;
    if (!instance->Collision_Point(static_cast<float>(s_positionMeetingX),
                                   static_cast<float>(s_positionMeetingY), true))
        return true;
    s_result = true;
    return false;
}

// The tree path is taken for all, or for an object with at least as many
// instances as the tree is deep; ids and the option off walk the lists.
bool UseTree(int target, bool* missing) {
    *missing = false;
    CObjectVT* object = nullptr;
    // A -1 (no such object) is reported through missing, so callers return nothing instead of
    // falling back to the list walk.
    const int how = ShouldUseFastCollision(target, &object);
    if (how == -1) *missing = true;
    return how == 1;
}

CInstanceTree::Rect SelfSearchRect(CInstance* self) {
    // The box is recomputed when dirty so the search rectangle follows the trial position
    // SetPosition just applied. It is therefore read only after TrialPosition has moved self.
    if (self->m_bboxDirty) self->Compute_BoundingBox(true);
    return InstanceTreeRect(self->i_bbox);
}

// Moves self to a trial position for the life of the object and back again.
class TrialPosition {
public:
    // The old position is captured before the move. The destructor restores it on every return
    // path, including the early returns inside Command_InstancePlace and FreeOrEmpty.
    TrialPosition(CInstance* self, float x, float y) : m_self(self), m_x(self->i_x), m_y(self->i_y) {
        self->SetPosition(x, y);
    }
    ~TrialPosition() { m_self->SetPosition(m_x, m_y); }
    TrialPosition(const TrialPosition&) = delete;
    TrialPosition& operator=(const TrialPosition&) = delete;

private:
    CInstance* m_self;
    float m_x, m_y;
};

} // namespace

// Instance ids, or the option being off, always mean the list walk. For objects, the count is
// compared with the root's level. With 3 instances and a root at level 4 the result is 2 (lists),
// and with 4 instances it is 1 (tree). Without a tree the depth is 0, so every existing object
// takes the tree path.
int ShouldUseFastCollision(int target, CObjectVT** object) {
    *object = nullptr;
    if (target >= kFirstInstanceId || !option_use_fast_collision) return 2;
    if (target == kTargetAll) return 1;
    *object = target >= 0 ? Object_Data(target) : nullptr;
    if (*object == nullptr) return -1;
    const int depth = g_tree != nullptr ? g_tree->m_root->m_level : 0;
    return (*object)->m_InstancesRecursive.m_count >= depth ? 1 : 2;
}

// Point and ellipse queries always walk the lists, whatever the fast-collision option says.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notme) {
    return ListShapeQuery(self, Shape::Point, x, y, x, y, target, precise, notme);
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                    bool precise, bool notme) {
    return ListShapeQuery(self, Shape::Ellipse, x1, y1, x2, y2, target, precise, notme);
}

// Rectangle and line queries share one path. Over the lists each shape gets
// its exact test; over the tree the candidates are the boxes meeting the
// query's own box widened by a pixel (truncating a fractional or negative
// corner toward zero, or a line through truncated end points, would miss boxes
// the exact test accepts), and each candidate is given the exact test.
static CInstance* ShapeQuery(CInstance* self, Shape shape, float x1, float y1, float x2, float y2, int target,
                             bool precise, bool notme) {
    bool missing = false;
    // A missing object returns null without walking anything. Every other non-tree target goes to
    // the list walk with the same shape.
    if (!UseTree(target, &missing))
        return missing ? nullptr : ListShapeQuery(self, shape, x1, y1, x2, y2, target, precise, notme);
    // The tree is updated first, then the statics are reset. If g_tree is still null afterwards,
    // the query finds nothing.
    UpdateTree();
    s_instancePtr = nullptr;
    s_isMeetingObjectInd = target;
    if (g_tree == nullptr) return nullptr;
    CInstanceTree::Rect rect;
    // With x1 = 10.5 and x2 = 3.2, the x range becomes 2..11: 3.2 truncates to 3 and moves out to
    // 2, and 10.5 truncates to 10 and moves out to 11. Reversed corners are fine because of min
    // and max.
    rect.m_min[0] = WidenedEdge(std::min(x1, x2), -1);
    rect.m_max[0] = WidenedEdge(std::max(x1, x2), 1);
    rect.m_min[1] = WidenedEdge(std::min(y1, y2), -1);
    rect.m_max[1] = WidenedEdge(std::max(y1, y2), 1);
    SQueryContext q{x1, y1, x2, y2, precise, notme, self};
    int found = 0;
    // Only the callback differs between the two shapes. Both share the widened box and the
    // MatchesTarget filter.
    CInstanceTree::Search(g_tree->m_root, &rect, &found,
                          shape == Shape::Line ? collisionResultCollisionLine : collisionResultCollisionRect,
                          &q);
    return s_instancePtr;
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                      bool precise, bool notme) {
    return ShapeQuery(self, Shape::Rectangle, x1, y1, x2, y2, target, precise, notme);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int target,
                                 bool precise, bool notme) {
    return ShapeQuery(self, Shape::Line, x1, y1, x2, y2, target, precise, notme);
}

CInstance* Command_InstancePosition(float x, float y, int target) {
    // There is no caller to exclude here, so notme is off, and the point test is always precise.
    return ListShapeQuery(nullptr, Shape::Point, x, y, x, y, target, true, false);
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target) {
    // A null self has nothing to place, so the answer is no instance.
    if (self == nullptr) return nullptr;
    bool missing = false;
    const bool tree = UseTree(target, &missing);
    // missing is checked before TrialPosition, so a bad object index never moves self.
    if (missing) return nullptr;
    // Both the tree path and the list walks below run while self sits at (x, y). It is restored
    // when trial goes out of scope.
    TrialPosition trial(self, x, y);
    if (tree) {
        UpdateTree();
        s_isMeetingObjectInd = target;
        s_instancePtr = nullptr;
        if (g_tree == nullptr) return nullptr;
        const CInstanceTree::Rect rect = SelfSearchRect(self);
        int found = 0;
        CInstanceTree::Search(g_tree->m_root, &rect, &found, collisionResultInstancePlace, self);
        return s_instancePtr;
    }
    // The list paths return the first live instance touching self in list order. For an id target,
    // only that one instance is tested.
    if (target == kTargetAll) {
        if (Run_Room == nullptr) return nullptr;
        for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext)
            if (Live(i) && i->Collision_Instance(self, true)) return i;
    } else if (target >= 0 && target < kFirstInstanceId) {
        CObjectVT* type = Object_Data(target);
        if (type == nullptr) return nullptr;
        for (SInstanceNode* n = type->m_InstancesRecursive.m_pFirst; n != nullptr; n = n->m_pNext) {
            CInstance* i = n->m_pInstance;
            if (i == nullptr) break;
            if (Live(i) && i->Collision_Instance(self, true)) return i;
        }
    } else if (target >= kFirstInstanceId) {
        CInstance* i = CInstance::Find(target);
        if (i != nullptr && Live(i) && i->Collision_Instance(self, true)) return i;
    }
    return nullptr;
}

namespace {

template <bool SolidOnly>
bool FreeOrEmpty(CInstance* self, float x, float y) {
    // A null self counts as free. The tree path here depends only on the option, not on
    // ShouldUseFastCollision.
    if (self == nullptr) return true;
    TrialPosition trial(self, x, y);
    if (!option_use_fast_collision) {
        if (Run_Room == nullptr) return true;
        for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) {
            // Deactivated instances are out of play on both paths.
            if ((SolidOnly && !i->i_solid) || i->i_deactivated) continue;
            if (i->Collision_Instance(self, true)) return false;
        }
        return true;
    }
    UpdateTree();
    // Free or empty until a callback finds a touching instance and clears s_result.
    s_result = true;
    if (g_tree == nullptr) return true;
    const CInstanceTree::Rect rect = SelfSearchRect(self);
    int found = 0;
    CInstanceTree::Search(g_tree->m_root, &rect, &found, collisionResultFreeOrEmpty<SolidOnly>, self);
    return s_result;
}

} // namespace

bool Command_IsFree(CInstance* self, float x, float y) {
    return FreeOrEmpty<true>(self, x, y);
}

bool Command_IsEmpty(CInstance* self, float x, float y) {
    return FreeOrEmpty<false>(self, x, y);
}

bool Command_IsMeeting(CInstance* self, int target, float x, float y) {
    // Meeting means instance_place finds any instance at the trial position.
    return Command_InstancePlace(self, x, y, target) != nullptr;
}

bool Command_ObjectAt(float x, float y, int target) {
    // True when instance_position finds an instance of the target at the point, tested precisely.
    return Command_InstancePosition(x, y, target) != nullptr;
}

namespace {

// -1 and -2 name the calling and the other instance when they exist.
int ResolveSelfOther(int target, CInstance* self, CInstance* other) {
    // For example, -1 with a self whose id is 100005 becomes 100005. If self is null, -1 stays -1,
    // and later lookups match nothing for it.
    if (target == -1 && self != nullptr) return self->i_id;
    if (target == -2 && other != nullptr) return other->i_id;
    return target;
}

} // namespace

// Compiled code reaches the same solid-only test as the place_free built-in.
bool ZQVTL_place_free(CInstance* self, float x, float y) {
    return Command_IsFree(self, x, y);
}

bool ZQVTL_position_meeting(CInstance* self, CInstance* other, float x, float y, int target) {
    target = ResolveSelfOther(target, self, other);
    CObjectVT* object = nullptr;
    const int how = ShouldUseFastCollision(target, &object);
    // Ids and the option off use the precise list point test. A missing object answers false.
    if (how == 2) return Command_ObjectAt(x, y, target);
    if (how != 1) return false;
    UpdateTree();
    // The float point becomes integers once, and both the search rectangle and collisionResultPM
    // use these same values.
    s_positionMeetingX = RealToInt32(x);
    s_positionMeetingY = RealToInt32(y);
    s_result = false;
    s_isMeetingObjectInd = target;
    if (g_tree == nullptr) return false;
    // A degenerate rectangle covering the single integer point, so only boxes containing that
    // point are candidates.
    CInstanceTree::Rect rect{{s_positionMeetingX, s_positionMeetingY},
                             {s_positionMeetingX, s_positionMeetingY}};
    int found = 0;
    CInstanceTree::Search(g_tree->m_root, &rect, &found, collisionResultPM, nullptr);
    return s_result;
}

// ---- built-ins

namespace {

void SetInstance(RValue& result, const CInstance* found) {
    // Queries that find nothing report kTargetNoone; otherwise the found instance's id is
    // reported.
    ZQSetResultReal(result, found != nullptr ? found->i_id : kTargetNoone);
}

BUILTIN(F_CollisionPoint) {
    SetInstance(result, Command_CollisionPoint(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1),
                                               ZQGetInt32(args, 2), ZQGetBool(args, 3), ZQGetBool(args, 4)));
}

BUILTIN(F_CollisionRectangle) {
    SetInstance(result,
                Command_CollisionRectangle(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1),
                                           ZQGetFloat(args, 2), ZQGetFloat(args, 3), ZQGetInt32(args, 4),
                                           ZQGetBool(args, 5), ZQGetBool(args, 6)));
}

BUILTIN(F_CollisionCircle) {
    // The circle is handed to the ellipse test as its bounding box. For example, x=50, y=20, r=5
    // gives (45, 15, 55, 25).
    const float x = ZQGetFloat(args, 0), y = ZQGetFloat(args, 1), r = ZQGetFloat(args, 2);
    SetInstance(result, Command_CollisionEllipse(self, x - r, y - r, x + r, y + r, ZQGetInt32(args, 3),
                                                 ZQGetBool(args, 4), ZQGetBool(args, 5)));
}

BUILTIN(F_CollisionEllipse) {
    SetInstance(result,
                Command_CollisionEllipse(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2),
                                         ZQGetFloat(args, 3), ZQGetInt32(args, 4), ZQGetBool(args, 5),
                                         ZQGetBool(args, 6)));
}

BUILTIN(F_CollisionLine) {
    SetInstance(result, Command_CollisionLine(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1),
                                              ZQGetFloat(args, 2), ZQGetFloat(args, 3), ZQGetInt32(args, 4),
                                              ZQGetBool(args, 5), ZQGetBool(args, 6)));
}

BUILTIN(F_InstancePosition) {
    SetInstance(result,
                Command_InstancePosition(ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2)));
}

BUILTIN(F_InstancePlace) {
    SetInstance(result,
                Command_InstancePlace(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2)));
}

BUILTIN(F_PlaceFree) {
    ZQSetResultReal(result, Command_IsFree(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_PlaceEmpty) {
    ZQSetResultReal(result, Command_IsEmpty(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_PlaceMeeting) {
    // -1 and -2 are resolved first. A target of kTargetNoone answers 0 without moving self to the
    // trial position.
    const int target = ResolveSelfOther(ZQGetInt32(args, 2), self, other);
    const bool meeting =
        target != kTargetNoone && Command_IsMeeting(self, target, ZQGetFloat(args, 0), ZQGetFloat(args, 1));
    ZQSetResultReal(result, meeting ? 1.0 : 0.0);
}

BUILTIN(F_PositionEmpty) {
    // The answer is inverted: 1 when no instance at all lies on the point.
    ZQSetResultReal(result,
                    Command_ObjectAt(ZQGetFloat(args, 0), ZQGetFloat(args, 1), kTargetAll) ? 0.0 : 1.0);
}

BUILTIN(F_PositionMeeting) {
    const bool meeting =
        ZQVTL_position_meeting(self, other, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetInt32(args, 2));
    // Unlike the other built-ins here, the result is stored as a bool-kind value with cleared
    // flags rather than through ZQSetResultReal.
    result.kind = VALUE_BOOL;
    result.flags = 0;
    result.val = meeting ? 1.0 : 0.0;
}

// In the order of their ids, which interleave with the other game built-ins'
// (world/builtins/game_builtins.cpp).
const BuiltinRow kCollisionBuiltins[] = {
    {"place_free", 2, F_PlaceFree},
    {"place_empty", 2, F_PlaceEmpty},
    {"place_meeting", 3, F_PlaceMeeting},
    {"collision_point", 5, F_CollisionPoint},
    {"collision_rectangle", 7, F_CollisionRectangle},
    {"collision_circle", 6, F_CollisionCircle},
    {"collision_ellipse", 7, F_CollisionEllipse},
    {"collision_line", 7, F_CollisionLine},
    {"instance_position", 3, F_InstancePosition},
    {"instance_place", 3, F_InstancePlace},
    {"position_empty", 2, F_PositionEmpty},
    {"position_meeting", 3, F_PositionMeeting},
};

} // namespace

// A view of the static table, valid for the program's life. Each row's count matches the number of
// arguments its built-in reads.
std::span<const BuiltinRow> CollisionQuery_Builtins() {
    return kCollisionBuiltins;
}
