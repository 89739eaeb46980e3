// An instance's own motion state: position, image scale and angle, the two
// forms of the motion vector (hspeed/vspeed and direction/speed) kept in
// step, friction and gravity, and the path position. Every change that moves
// the instance's box marks it for the collision tree.
#include <cmath>

#include "model/instances/instance.h"

namespace {

// Degrees to radians and back, in the single precision the motion uses.
constexpr float kDegToRad = 0.017453292f;
constexpr double kRadToDeg = 57.29578;

// A value less than 0.0001 from its nearest integer becomes that integer,
// so motion computed through sines and cosines lands on whole numbers.
inline double Snap(double v) {
    const double r = std::nearbyint(v);
    return std::fabs(v - r) < 0.0001 ? r : v;
}

// Any angle into [0, 360). A remainder ends for every value (a loop adding or
// subtracting 360 never ends on huge or infinite angles); non-finite angles
// give NaN, as a NaN angle always did.
inline float WrapDegrees(double d) {
    double r = std::fmod(d, 360.0);
    if (r < 0.0) r += 360.0;
    // A tiny negative remainder plus 360 may round to 360 in single precision.
    return std::fmod(static_cast<float>(r), 360.0f);
}

} // namespace

void CInstance::SetPosition(float x, float y) {
    if (x == i_x && y == i_y) return;
    i_x = x;
    i_y = y;
    CollisionMarkDirty();
}

void CInstance::SetImageScaleX(float v) {
    if (v == i_imagescalex) return;
    i_imagescalex = v;
    CollisionMarkDirty();
}

void CInstance::SetImageScaleY(float v) {
    if (v == i_imagescaley) return;
    i_imagescaley = v;
    CollisionMarkDirty();
}

void CInstance::SetImageAngle(float v) {
    if (v == i_imageangle) return;
    i_imageangle = v;
    CollisionMarkDirty();
}

// Direction grows anticlockwise with y pointing down, so the vertical
// component is negated.
void CInstance::Compute_Speed1() {
    const double h = i_hspeed;
    const double v = i_vspeed;
    double direction;
    if (h == 0.0) {
        direction = v > 0.0 ? 270.0 : (v < 0.0 ? 90.0 : 0.0);
    } else {
        const double d = std::atan2(v, h) * kRadToDeg;
        direction = d > 0.0 ? 360.0 - d : -d;
    }
    // In [0, 360] here, so the remainder by 360 only turns 360 into 0.
    direction = Snap(direction);
    i_direction = static_cast<float>(direction >= 360.0 ? direction - 360.0 : direction);
    i_speed = static_cast<float>(Snap(std::sqrt(h * h + v * v)));
    CollisionMarkDirty();
}

void CInstance::Compute_Speed2() {
    const double radians = i_direction * kDegToRad;
    i_hspeed = static_cast<float>(Snap(std::cos(radians) * i_speed));
    i_vspeed = static_cast<float>(Snap(-std::sin(radians) * i_speed));
    CollisionMarkDirty();
}

void CInstance::SetDirection(float d) {
    i_direction = WrapDegrees(d);
    Compute_Speed2();
}

void CInstance::SetSpeed(float s) {
    if (s == i_speed) return;
    i_speed = s;
    Compute_Speed2();
}

void CInstance::SetHspeed(float v) {
    if (v == i_hspeed) return;
    i_hspeed = v;
    Compute_Speed1();
}

void CInstance::SetVspeed(float v) {
    if (v == i_vspeed) return;
    i_vspeed = v;
    Compute_Speed1();
}

void CInstance::AddTo_Speed(float direction, float amount) {
    const double radians = direction * kDegToRad;
    i_hspeed = static_cast<float>(i_hspeed + std::cos(radians) * amount);
    i_vspeed = static_cast<float>(i_vspeed - std::sin(radians) * amount);
    Compute_Speed1();
}

// Friction pulls the speed toward 0 but never through it (a negative
// friction accelerates); gravity then adds its vector.
void CInstance::Adapt_Speed() {
    if (i_friction != 0.0f && i_speed != 0.0f) {
        const float s = i_speed;
        const float c = s > 0.0f ? s - i_friction : s + i_friction;
        if ((s > 0.0f && c < 0.0f) || (s < 0.0f && c > 0.0f)) {
            i_speed = i_hspeed = i_vspeed = 0.0f;
            CollisionMarkDirty();
        } else if (c != s) {
            i_speed = c;
            Compute_Speed2();
        }
    }
    if (i_gravity != 0.0f) {
        const double radians = i_gravitydir * kDegToRad;
        i_hspeed = static_cast<float>(i_hspeed + std::cos(radians) * i_gravity);
        i_vspeed = static_cast<float>(i_vspeed - std::sin(radians) * i_gravity);
        Compute_Speed1();
    }
}

void CInstance::SetPathPosition(float p) {
    i_pathposition = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}

void CInstance::SetPathPositionPrevious(float p) {
    i_pathpositionprevious = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
}
