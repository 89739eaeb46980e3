// Movement commands. Every "is this place free" question goes to the
// collision queries (solid instances only, or all instances); a step of
// length d in direction a moves by (d cos a, -d sin a), y growing downwards.
#include "world/motion/movement_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/random.h"
#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "world/collision/collision_queries.h"

namespace {

// Degrees to radians in single precision; each step uses the cosine and sine of this float
// product.
constexpr float kDegToRad = 0.017453292f;
// Step count used when no positive maximum distance is given, and the limit at or under which
// StepsWorthTesting tests every step.
constexpr int kDefaultSteps = 1000;
// Distance reported when nothing is measured; Command_DistanceToObject starts from it, so a target
// with no candidates yields 1000000.
constexpr float kFarAway = 1000000.0f;

// `all` true asks whether the place is empty of every instance; false asks only about solid ones.
bool Free(CInstance* instance, float x, float y, bool all) {
    return all ? Command_IsEmpty(instance, x, y) : Command_IsFree(instance, x, y);
}

// Recomputes the box only when it is flagged dirty, so readers see a box that matches the current
// position; the reference points into the instance.
const SBoundingBox& CurrentBox(CInstance* instance) {
    if (instance->m_bboxDirty) instance->Compute_BoundingBox(true);
    return instance->i_bbox;
}

// Only with a sprite or mask does the box limit where move_random may place the instance;
// otherwise the whole room is the range.
bool HasSpriteOrMask(const CInstance* instance) {
    return Sprite_Exists(instance->i_spriteindex) || Sprite_Exists(instance->i_maskindex);
}

// One random coordinate in [low, high): an empty range (the box as wide as
// the room) leaves only `low`, and a reversed one (the box wider than the
// room) draws from its magnitude, as the generator's modulus does.
int64_t RandomIn(int32_t low, int32_t high) {
    // The span is taken in 64 bits because high - low can overflow 32 bits, then clamped to fit
    // the int bound ZQRandom takes.
    const int64_t span = static_cast<int64_t>(high) - low;
    const int bound = static_cast<int>(std::clamp<int64_t>(span, -INT32_MAX, INT32_MAX));
    return static_cast<int64_t>(low) + ZQRandom(bound);
}

// Rounds v down to a multiple of snap; a snap under 1 leaves v unchanged. Example: v = -7, snap 5
// gives q = -1 with remainder -2, so q becomes -2 and the result is -10; v = 7 gives 5.
int64_t SnapDown(int64_t v, int snap) {
    if (snap < 1) return v;
    int64_t q = v / snap;
    if (v % snap != 0 && v < 0) --q; // floor, not truncation
    return q * snap;
}

// The number of contact steps worth testing one by one. All obstacles lie in
// the union U of the other instances' boxes; the instance moves in a straight
// line, so once its box has left U (widened by a margin for the edge rounding)
// it never meets anything again. Steps past that point are all free. Returns
// `steps` when it is already small or nothing limits it.
int64_t StepsWorthTesting(CInstance* self, double c, double s, int64_t steps, bool all) {
    // With 1000 steps or fewer, testing each step is cheap; with no room there are no instances to
    // bound the motion.
    if (steps <= kDefaultSteps || Run_Room == nullptr) return steps;
    bool any = false;
    double ul = 0, ut = 0, ur = 0, ub = 0;
    for (CInstance* i = Run_Room->m_pFirstActive; i != nullptr; i = i->m_pNext) {
        if (i == self || i->i_marked || i->i_deactivated || (!all && !i->i_solid)) continue;
        const SBoundingBox& b = CurrentBox(i);
        if (!any) {
            ul = b.left, ut = b.top, ur = b.right, ub = b.bottom;
            any = true;
        } else {
            ul = std::min<double>(ul, b.left), ut = std::min<double>(ut, b.top);
            ur = std::max<double>(ur, b.right), ub = std::max<double>(ub, b.bottom);
        }
    }
    // No other instance can be met, so every step is free: zero steps need testing and the caller
    // jumps the whole distance.
    if (!any) return 0;
    const SBoundingBox& box = CurrentBox(self);
    // Widens U by 2 pixels on each side to absorb the rounding of box edges.
    constexpr double kMargin = 2.0;
    // Last k at which the moving interval [lo + k*v, hi + k*v] can still meet [ulo, uhi].
    auto lastMeeting = [&](double lo, double hi, double ulo, double uhi, double v) {
        // An axis with almost no motion either overlaps U forever (infinity) or never does (-1).
        if (std::fabs(v) < 1e-9)
            return (hi + kMargin >= ulo && lo - kMargin <= uhi) ? std::numeric_limits<double>::infinity()
                                                                : -1.0;
        // For v > 0, the last k with lo + k*v <= uhi + margin. Example: lo 0, uhi 98, v 1 gives
        // 100. For v < 0, the last k with hi + k*v >= ulo - margin.
        return v > 0 ? (uhi + kMargin - lo) / v : (ulo - kMargin - hi) / v;
    };
    const double kx = lastMeeting(box.left, box.right, ul, ur, c);
    // The vertical velocity is -s because y grows downwards.
    const double ky = lastMeeting(box.top, box.bottom, ut, ub, -s);
    // Meeting needs overlap on both axes, so past the earlier of the two last meetings nothing can
    // be hit.
    const double last = std::min(kx, ky);
    // Written as a negated comparison so a NaN also falls back to testing every step.
    if (!(last < static_cast<double>(steps))) return steps;
    // Floor plus one covers k = 0 to floor(last). Example: last 100.0 gives 101 tested steps; a
    // negative last means the box is already past U.
    return last < 0 ? 0 : static_cast<int64_t>(last) + 1;
}

// A non-positive or NaN maximum distance gives the default 1000 steps.
int64_t StepCount(float maxDistance) {
    if (!(maxDistance > 0.0f)) return kDefaultSteps;
    const int64_t n = RealRoundToInt64(maxDistance);
    return n < 0 ? std::numeric_limits<int64_t>::max() : n; // beyond 64 bits: unbounded
}

} // namespace

// With a box, the origin range keeps the whole box inside the room. Example: x 100, box left 90
// and right 120, room width 640 give xmin 10 and xmax 620, so the box spans from 0 up to 640.
void Command_MoveRandom(CInstance* instance, int hsnap, int vsnap) {
    if (instance == nullptr || Run_Room == nullptr) return;
    int32_t xmin = 0, xmax = Run_Room->m_width, ymin = 0, ymax = Run_Room->m_height;
    if (HasSpriteOrMask(instance)) {
        const SBoundingBox& b = CurrentBox(instance);
        const double x = instance->i_x, y = instance->i_y;
        xmin = RealRoundToInt32(x - b.left);
        xmax = RealRoundToInt32(Run_Room->m_width + x - b.right);
        ymin = RealRoundToInt32(y - b.top);
        ymax = RealRoundToInt32(Run_Room->m_height + y - b.bottom);
    }
    // At most 100 random tries; if none is free, the instance stays where it is.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int64_t X = SnapDown(RandomIn(xmin, xmax), hsnap);
        const int64_t Y = SnapDown(RandomIn(ymin, ymax), vsnap);
        const auto fx = static_cast<float>(X), fy = static_cast<float>(Y);
        // The free test here always uses solid instances only.
        if (Command_IsFree(instance, fx, fy)) {
            instance->SetPosition(fx, fy);
            return;
        }
    }
}

// A null instance counts as snapped, and a snap of 0 or less skips that axis. Example: x 31.9995,
// hsnap 16 rounds to 32; the gap 0.0005 is under 0.001, so it is snapped.
bool Command_PlaceSnapped(const CInstance* instance, double hsnap, double vsnap) {
    if (instance == nullptr) return true;
    const double x = instance->i_x, y = instance->i_y;
    if (hsnap > 0 && std::fabs(x - std::nearbyint(x / hsnap) * hsnap) >= 0.001) return false;
    if (vsnap > 0 && std::fabs(y - std::nearbyint(y / vsnap) * vsnap) >= 0.001) return false;
    return true;
}

// Uses nearbyint, so halves follow the current rounding mode. Example: x 24, hsnap 16 gives 1.5,
// which rounds to 2 under the default round-to-even, so x becomes 32.
void Command_Snap(CInstance* instance, float hsnap, float vsnap) {
    if (instance == nullptr) return;
    float x = instance->i_x, y = instance->i_y;
    if (hsnap > 0.0f) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0.0f) y = std::nearbyint(y / vsnap) * vsnap;
    instance->SetPosition(x, y);
}

// Sets both components to the vector towards the point first, then the speed, so the speed is the
// last value applied.
void Command_MoveTowards(CInstance* instance, float x, float y, float speed) {
    if (instance == nullptr) return;
    instance->SetHspeed(x - instance->i_x);
    instance->SetVspeed(y - instance->i_y);
    instance->SetSpeed(speed);
}

// Only from a free place: step while the next place is free. A huge distance
// with nothing left ahead jumps the remaining free steps at once.
void Command_MoveContact(CInstance* instance, float direction, float maxDistance, bool all) {
    if (instance == nullptr) return;
    const float c = std::cos(direction * kDegToRad), s = std::sin(direction * kDegToRad);
    // A direction of infinity or NaN gives non-finite cosine and sine, so nothing moves.
    if (!std::isfinite(c) || !std::isfinite(s)) return;
    if (!Free(instance, instance->i_x, instance->i_y, all)) return;
    const int64_t steps = StepCount(maxDistance);
    // At most `steps`; any steps beyond it need no free test.
    const int64_t tested = StepsWorthTesting(instance, c, s, steps, all);
    for (int64_t k = 0; k < tested; ++k) {
        const float x = instance->i_x + c, y = instance->i_y - s;
        if (!Free(instance, x, y, all)) return;
        instance->SetPosition(x, y);
    }
    // The untested steps all lie past every box, so they are taken in one jump computed in double.
    // Example: 1000000 steps with 150 tested jumps the remaining 999850 pixels.
    if (tested < steps) {
        const double rest = static_cast<double>(steps - tested);
        instance->SetPosition(static_cast<float>(instance->i_x + rest * c),
                              static_cast<float>(instance->i_y - rest * s));
    }
}

// Only from a place that is not free: step until the place is free. Once the
// box has left every other box the place is free, so the loop ends by then
// whatever the distance.
void Command_MoveOutside(CInstance* instance, float direction, float maxDistance, bool all) {
    if (instance == nullptr) return;
    const float c = std::cos(direction * kDegToRad), s = std::sin(direction * kDegToRad);
    if (!std::isfinite(c) || !std::isfinite(s)) return;
    if (Free(instance, instance->i_x, instance->i_y, all)) return;
    const int64_t steps = StepCount(maxDistance);
    // Each step moves first and then tests, so with the default 1000 steps the instance can end
    // still overlapping.
    for (int64_t k = 0; k < steps; ++k) {
        instance->SetPosition(instance->i_x + c, instance->i_y - s);
        if (Free(instance, instance->i_x, instance->i_y, all)) return;
    }
}

void Command_Bounce(CInstance* instance, bool advanced, bool all) {
    if (instance == nullptr) return;
    bool collided = false;
    // A blocked current place is undone by returning to the previous position, and it counts as a
    // collision.
    if (!Free(instance, instance->i_x, instance->i_y, all)) {
        instance->SetPosition(instance->i_xprevious, instance->i_yprevious);
        collided = true;
    }
    const float x = instance->i_x, y = instance->i_y;
    // Simple bounce reverses whichever component alone hits something, and reverses both when only
    // the diagonal move is blocked. Example: h 3, v 2 with a wall to the right: only the
    // horizontal test fails, so h becomes -3.
    if (!advanced) {
        const float h = instance->i_hspeed, v = instance->i_vspeed;
        const bool f1 = Free(instance, x + h, y, all);
        const bool f2 = Free(instance, x, y + v, all);
        if (!f1 && !f2) {
            instance->SetHspeed(-h);
            instance->SetVspeed(-v);
        } else if (!f1) {
            instance->SetHspeed(-h);
        } else if (!f2) {
            instance->SetVspeed(-v);
        } else if (!Free(instance, x + h, y + v, all)) {
            instance->SetHspeed(-h);
            instance->SetVspeed(-v);
        }
        return;
    }
    // Direction rounded to the nearest multiple of 10 degrees; the clamp keeps the product inside
    // int. Example: 47 gives 4.7, then 5, then 50.
    const int d = static_cast<int>(
                      std::clamp<int64_t>(RealRoundToInt64(instance->i_direction * 0.1), -1000000, 1000000)) *
                  10;
    const double speed = instance->i_speed;
    // Tests the place one speed-length away at the given angle.
    auto freeAt = [&](int angle) {
        const double radians = static_cast<float>(static_cast<float>(angle) * kDegToRad);
        return Free(instance, static_cast<float>(x + std::cos(radians) * speed),
                    static_cast<float>(y - std::sin(radians) * speed), all);
    };
    int a1 = d;
    // Scans clockwise in 10-degree steps, up to 35 of them, until a free angle is found; each
    // blocked angle marks a collision.
    for (int k = 0; k < 35; ++k) {
        a1 -= 10;
        if (freeAt(a1)) break;
        collided = true;
    }
    int a2 = d;
    bool upFree = false;
    for (int k = 0; k < 35; ++k) {
        a2 += 10;
        if (freeAt(a2)) {
            upFree = true;
            break;
        }
        collided = true;
    }
    // Direction is kept only when the first angle on each side was free and the current place was
    // not blocked.
    if (upFree && !collided) return;
    // Example: d 0, with -10 free at once and +10 and +20 blocked before +30 is free, gives 180 -
    // 0 - 10 + 30 = 200.
    instance->SetDirection(static_cast<float>((180 - d) + a1 + a2));
}

// Leaving by more than the margin jumps by the room size plus twice the margin. Example: width
// 640, margin 0, x -5 becomes 635.
void Command_MoveWrap(CInstance* instance, bool horizontal, bool vertical, float margin) {
    if (instance == nullptr || Run_Room == nullptr) return;
    const float w = static_cast<float>(Run_Room->m_width), h = static_cast<float>(Run_Room->m_height);
    float x = instance->i_x, y = instance->i_y;
    if (horizontal) {
        if (x < -margin) x = x + margin + margin + w;
        if (x > w + margin) x = x - 2.0f * margin - w;
    }
    if (vertical) {
        if (y < -margin) y = y + margin + margin + h;
        if (y > h + margin) y = y - 2.0f * margin - h;
    }
    instance->SetPosition(x, y);
}

// Wraps only when moving towards the edge that was crossed, shifting by the room size plus the
// scaled sprite size converted to an integer; with no sprite that size is 0.
void Command_Wrap(CInstance* instance, bool horizontal, bool vertical) {
    if (instance == nullptr || Run_Room == nullptr) return;
    const CSprite* sprite = Sprite_Data(instance->i_spriteindex);
    const float width =
        sprite != nullptr ? static_cast<float>(RealToInt32(sprite->m_width * instance->i_imagescalex)) : 0.0f;
    const float height = sprite != nullptr
                             ? static_cast<float>(RealToInt32(sprite->m_height * instance->i_imagescaley))
                             : 0.0f;
    const float w = static_cast<float>(Run_Room->m_width), h = static_cast<float>(Run_Room->m_height);
    float x = instance->i_x, y = instance->i_y;
    if (horizontal) {
        if (instance->i_hspeed < 0.0f && x < 0.0f) x = x + width + w;
        if (instance->i_hspeed > 0.0f && x >= w) x = x - width - w;
    }
    if (vertical) {
        if (instance->i_vspeed < 0.0f && y < 0.0f) y = y + height + h;
        if (instance->i_vspeed > 0.0f && y >= h) y = y - height - h;
    }
    instance->SetPosition(x, y);
}

// Distance from the point to the nearest box edge, 0 inside. Example: box 0 to 10 on both axes and
// point (13, 14) give dx 3, dy 4, distance 5.
double Command_DistanceToPoint(CInstance* instance, double x, double y) {
    if (instance == nullptr) return 0.0;
    const SBoundingBox& b = CurrentBox(instance);
    const double dx = x < b.left ? x - b.left : (x > b.right ? x - b.right : 0.0);
    const double dy = y < b.top ? y - b.top : (y > b.bottom ? y - b.bottom : 0.0);
    return std::sqrt(dx * dx + dy * dy);
}

// Per-axis gap between the boxes, 0 where they overlap. Example: a right 10, b left 15 gives dx
// -5, squared to 25.
float FindDist(CInstance* a, CInstance* b) {
    if (a == nullptr || a == b || a->i_marked || a->i_deactivated || b == nullptr) return kFarAway;
    const SBoundingBox ba = CurrentBox(a);
    const SBoundingBox& bb = CurrentBox(b);
    // In 64 bits: edges far apart must not overflow.
    const int64_t dx = ba.right < bb.left ? static_cast<int64_t>(ba.right) - bb.left
                                          : std::max<int64_t>(static_cast<int64_t>(ba.left) - bb.right, 0);
    const int64_t dy = ba.bottom < bb.top ? static_cast<int64_t>(ba.bottom) - bb.top
                                          : std::max<int64_t>(static_cast<int64_t>(ba.top) - bb.bottom, 0);
    const auto fx = static_cast<float>(dx), fy = static_cast<float>(dy);
    return std::sqrt(fx * fx + fy * fy);
}

// Keeps the smallest box distance over the target's instances; FindDist gives self itself 1000000,
// so self never counts.
double Command_DistanceToObject(CInstance* self, CInstance* other, int target) {
    float best = kFarAway;
    for (WithObjIterator it(target, self, other, false); *it != nullptr; it.Next()) {
        CInstance* i = *it;
        if (i->i_marked || i->i_deactivated) continue;
        best = std::min(best, FindDist(i, self));
    }
    return best;
}

void ZQVTL_move_snap(CInstance* instance, float hsnap, float vsnap) {
    Command_Snap(instance, hsnap, vsnap);
}

// Direction is set before speed.
void ZQVTL_motion_set(CInstance* instance, float direction, float speed) {
    if (instance == nullptr) return;
    instance->SetDirection(direction);
    instance->SetSpeed(speed);
}

// ---------------------------------------------------------------------------
// Built-ins.

namespace {

BUILTIN(F_MoveRandom) {
    Command_MoveRandom(self, ZQGetInt32(args, 0), ZQGetInt32(args, 1));
}

BUILTIN(F_PlaceSnapped) {
    // The result is 1 when snapped, else 0.
    ZQSetResultReal(result, Command_PlaceSnapped(self, ZQGetReal(args, 0), ZQGetReal(args, 1)) ? 1.0 : 0.0);
}

BUILTIN(F_MoveSnap) {
    Command_Snap(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}

BUILTIN(F_MoveTowardsPoint) {
    Command_MoveTowards(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2));
}

// move_contact: contact when the place is free, else outside; solid test.
BUILTIN(F_MoveContact) {
    // No maximum distance is passed, so the default 1000 steps apply; only solid instances count,
    // and the current place picks contact or outside.
    if (self == nullptr) return;
    const float direction = ZQGetFloat(args, 0);
    if (Command_IsFree(self, self->i_x, self->i_y))
        Command_MoveContact(self, direction, -1.0f, false);
    else
        Command_MoveOutside(self, direction, -1.0f, false);
}

// All picks the every-instance test or the solid-only test, with one instantiation for each table
// row.
template <bool All>
BUILTIN(F_MoveContactWith) {
    Command_MoveContact(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), All);
}

template <bool All>
BUILTIN(F_MoveOutsideWith) {
    Command_MoveOutside(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1), All);
}

// move_bounce and move_bounce_solid share the solid-only instantiation.
template <bool All>
BUILTIN(F_MoveBounce) {
    Command_Bounce(self, ZQGetBool(args, 0), All);
}

BUILTIN(F_MoveWrap) {
    Command_MoveWrap(self, ZQGetBool(args, 0), ZQGetBool(args, 1), ZQGetFloat(args, 2));
}

BUILTIN(F_MotionSet) {
    ZQVTL_motion_set(self, ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}

BUILTIN(F_MotionAdd) {
    if (self != nullptr) self->AddTo_Speed(ZQGetFloat(args, 0), ZQGetFloat(args, 1));
}

BUILTIN(F_DistanceToPoint) {
    ZQSetResultReal(result, Command_DistanceToPoint(self, ZQGetReal(args, 0), ZQGetReal(args, 1)));
}

BUILTIN(F_DistanceToObject) {
    ZQSetResultReal(result, Command_DistanceToObject(self, other, ZQGetInt32(args, 0)));
}

// Arguments are path, speed, end action and absolute; relative is the negation of absolute, with
// scale 1 and orientation 0.
BUILTIN(F_PathStart) {
    if (self == nullptr) return;
    self->Assign_Path(ZQGetInt32(args, 0), ZQGetFloat(args, 1), 1.0f, 0.0f, !ZQGetBool(args, 3),
                      ZQGetInt32(args, 2));
}

// A path of -1 makes Assign_Path clear the index and return at once.
BUILTIN(F_PathEnd) {
    if (self != nullptr) self->Assign_Path(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// Each row holds a name, an argument count and a handler, listed in id order.
const BuiltinRow kMovementBuiltins[] = {
    {"move_random", 2, F_MoveRandom},
    {"place_snapped", 2, F_PlaceSnapped},
    {"move_snap", 2, F_MoveSnap},
    {"move_towards_point", 3, F_MoveTowardsPoint},
    {"move_contact", 1, F_MoveContact},
    {"move_contact_solid", 2, F_MoveContactWith<false>},
    {"move_contact_all", 2, F_MoveContactWith<true>},
    {"move_outside_solid", 2, F_MoveOutsideWith<false>},
    {"move_outside_all", 2, F_MoveOutsideWith<true>},
    {"move_bounce", 1, F_MoveBounce<false>},
    {"move_bounce_solid", 1, F_MoveBounce<false>},
    {"move_bounce_all", 1, F_MoveBounce<true>},
    {"move_wrap", 3, F_MoveWrap},
    {"motion_set", 2, F_MotionSet},
    {"motion_add", 2, F_MotionAdd},
    {"distance_to_point", 2, F_DistanceToPoint},
    {"distance_to_object", 1, F_DistanceToObject},
    {"path_start", 4, F_PathStart},
    {"path_end", 0, F_PathEnd},
};

} // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const BuiltinRow> MovementCommands_Builtins() {
    return kMovementBuiltins;
}
