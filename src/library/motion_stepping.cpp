// The straight-line and potential-field planners: one step of an instance
// towards a goal past other instances, or a whole run recorded as a path
// with the instance put back where it stood.
#include <algorithm>
#include <cmath>

#include "library/motion_grid.h"
#include "model/instances/instance.h"
#include "world/collision/collision_queries.h"
#include "world/motion/path.h"

namespace Motion_Potential {
float Pot_Maxrot = 30.0f;
float Pot_Step = 10.0f;
float Pot_Ahead = 3.0f;
bool Pot_OnSpot = true;
} // namespace Motion_Potential

namespace {

constexpr float kPathPointSpeed = 100.0f;
constexpr int kTargetAll = -3;
// A path search stops after this many steps: a step far smaller than the
// distance, or a factor so large that an instance swinging between two
// places never exceeds it, would otherwise search without end.
constexpr int kMaxPathSteps = 100000;

bool TestFree(CInstance* self, float x, float y, int target, bool all) {
    if (target == kTargetAll) return all ? Command_IsEmpty(self, x, y) : Command_IsFree(self, x, y);
    return !Command_IsMeeting(self, target, x, y);
}

bool TryDir(float direction, CInstance* self, float stepsize, int target, bool all) {
    using namespace Motion_Potential;
    if (DiffDir(direction, self->i_direction) > Pot_Maxrot) return false;
    const float c = cosf(direction * 0.017453292f);
    const float s = sinf(direction * 0.017453292f);
    const float x = self->i_x, y = self->i_y;
    if (!TestFree(self, x + Pot_Ahead * stepsize * c, y - Pot_Ahead * stepsize * s, target, all))
        return false;
    if (!TestFree(self, x + c * stepsize, y - s * stepsize, target, all)) return false;
    self->SetDirection(direction);
    self->SetPosition(x + c * stepsize, y - s * stepsize);
    return true;
}

void StartPath(CPath* path, CInstance* self) {
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(self->i_x, self->i_y, kPathPointSpeed);
}

} // namespace

float ComputeDir(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0.0f) {
        if (dy > 0.0f) return 270.0f;
        if (dy < 0.0f) return 90.0f;
        return 0.0f;
    }
    const float a = atan2f(dy, dx) * 57.29578f;
    return a > 0.0f ? 360.0f - a : -a;
}

// The angles are first brought near the circle so that a direction of any
// size takes a step or two of the loops, not millions.
float DiffDir(float a, float b) {
    a = fmodf(a, 360.0f);
    b = fmodf(b, 360.0f);
    while (a <= 0.0f) a += 360.0f;
    while (a >= 360.0f) a -= 360.0f;
    while (b < 0.0f) b += 360.0f;
    while (b >= 360.0f) b -= 360.0f;
    float d = std::fabs(b - a);
    if (d > 180.0f) d = 360.0f - d;
    return d;
}

bool Motion_Linear_Step(CInstance* self, float xgoal, float ygoal, float stepsize, int target, bool all) {
    const float x = self->i_x, y = self->i_y;
    if (x == xgoal && y == ygoal) return true;
    const float dist = sqrtf((xgoal - x) * (xgoal - x) + (ygoal - y) * (ygoal - y));
    bool reached;
    float tx, ty;
    if (dist <= stepsize) {
        reached = true;
        tx = xgoal;
        ty = ygoal;
    } else {
        reached = false;
        tx = x + (xgoal - x) * stepsize / dist;
        ty = y + (ygoal - y) * stepsize / dist;
    }
    if (!TestFree(self, tx, ty, target, all)) return reached;
    self->SetDirection(ComputeDir(x, y, tx, ty));
    self->SetPosition(tx, ty);
    return reached;
}

bool Motion_Linear_Path(CInstance* self, CPath* path, float xgoal, float ygoal, float stepsize, int target,
                        bool all) {
    if (path == nullptr || !(stepsize > 0.0f)) return false;
    const float x0 = self->i_x, y0 = self->i_y, d0 = self->i_direction;
    StartPath(path, self);
    bool result = false;
    for (int n = 0; n < kMaxPathSteps; ++n) {
        const float px = self->i_x, py = self->i_y;
        if (Motion_Linear_Step(self, xgoal, ygoal, stepsize, target, all)) {
            path->AddPoint(xgoal, ygoal, kPathPointSpeed);
            result = true;
            break;
        }
        if (self->i_x == px && self->i_y == py) break;
        path->AddPoint(self->i_x, self->i_y, kPathPointSpeed);
    }
    self->SetPosition(x0, y0);
    self->SetDirection(d0);
    return result;
}

void Motion_Potential_Settings(float maxrot, float rotstep, float ahead, bool onspot) {
    using namespace Motion_Potential;
    Pot_Maxrot = std::max(maxrot, 1.0f);
    Pot_Step = std::max(rotstep, 1.0f);
    Pot_Ahead = std::max(ahead, 1.0f);
    Pot_OnSpot = onspot;
}

void Motion_Potential_Reset() {
    Motion_Potential_Settings(30.0f, 10.0f, 3.0f, true);
}

bool Motion_Potential_Step(CInstance* self, float xgoal, float ygoal, float stepsize, int target, bool all) {
    using namespace Motion_Potential;
    const float x = self->i_x, y = self->i_y;
    if (x == xgoal && y == ygoal) return true;
    const float dist = sqrtf((xgoal - x) * (xgoal - x) + (ygoal - y) * (ygoal - y));
    if (dist <= stepsize) {
        if (!TestFree(self, xgoal, ygoal, target, all)) return true;
        self->SetDirection(ComputeDir(x, y, xgoal, ygoal));
        self->SetPosition(xgoal, ygoal);
        return true;
    }
    const float g = ComputeDir(x, y, xgoal, ygoal);
    // Pot_Step is at least 1 (or NaN, which ends the loop at once), so this
    // takes at most 180 turns.
    for (float offset = 0.0f; offset < 180.0f; offset += Pot_Step) {
        if (TryDir(g - offset, self, stepsize, target, all)) return false;
        if (TryDir(g + offset, self, stepsize, target, all)) return false;
    }
    if (Pot_OnSpot) self->SetDirection(self->i_direction + Pot_Maxrot);
    return false;
}

bool Motion_Potential_Path(CInstance* self, CPath* path, float xgoal, float ygoal, float stepsize,
                           float factor, int target, bool all) {
    if (!(stepsize > 0.0f) || path == nullptr || !(factor >= 1.0f)) return false;
    const float x0 = self->i_x, y0 = self->i_y, d0 = self->i_direction;
    StartPath(path, self);
    bool result = true;
    if (!Motion_Potential_Step(self, xgoal, ygoal, stepsize, target, all)) {
        const float straight = sqrtf((xgoal - x0) * (xgoal - x0) + (ygoal - y0) * (ygoal - y0));
        float previous = 0.0f;
        int stalls = 0;
        // The path is straight and open, so its length is the sum of its
        // segments: kept as points are added rather than measured afresh
        // each time over the whole path.
        float len = 0.0f;
        float lastX = x0, lastY = y0;
        for (int n = 0;; ++n) {
            path->AddPoint(self->i_x, self->i_y, kPathPointSpeed);
            const float dx = self->i_x - lastX, dy = self->i_y - lastY;
            len += sqrtf(dx * dx + dy * dy);
            lastX = self->i_x;
            lastY = self->i_y;
            if (len > straight * factor || n >= kMaxPathSteps) {
                result = false;
                break;
            }
            if (len == previous) {
                if (stalls > 99) {
                    result = false;
                    break;
                }
                ++stalls;
            } else {
                stalls = 0;
            }
            previous = len;
            if (Motion_Potential_Step(self, xgoal, ygoal, stepsize, target, all)) break;
        }
    }
    if (result) path->AddPoint(xgoal, ygoal, kPathPointSpeed);
    self->SetPosition(x0, y0);
    self->SetDirection(d0);
    return result;
}
