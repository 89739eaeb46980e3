// Instance motion along paths: following a path with its four end actions.
// The instance's own motion state (position, scale and angle, the motion
// vector, friction and gravity) is kept by model/instances/instance_motion_state.cpp.
#include <cmath>

#include "model/instances/instance.h"
#include "world/collision/path_hooks.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

namespace {

// Degrees to radians, in the single precision the motion uses.
constexpr float kDegToRad = 0.017453292f;

} // namespace

void CInstance::Assign_Path(int path, float speed, float scale, float orientation, bool relative,
                            int endAction) {
    i_pathindex = path;
    if (path < 0) return;
    const CPath* data = Path_Data(path);
    if (data == nullptr || !(data->GetPathLength() > 0.0f)) {
        i_pathindex = -1;
        return;
    }
    i_pathspeed = speed;
    i_pathposition = i_pathpositionprevious = speed < 0.0f ? 1.0f : 0.0f;
    i_pathscale = scale;
    if (scale < 0.0f) {
        i_pathindex = -1;
        return;
    }
    i_pathorientation = orientation;
    i_pathend = endAction;
    if (relative) {
        i_pathxstart = i_x;
        i_pathystart = i_y;
    } else {
        const float at = speed < 0.0f ? 1.0f : 0.0f;
        SetPosition(data->XPosition(at), data->YPosition(at));
        i_pathxstart = data->XPosition(0.0f);
        i_pathystart = data->YPosition(0.0f);
    }
}

// One step along the path. The position advances by the point speed (a
// percentage) times the path speed over the scaled length. A scale of 0
// makes the path a single point whose scaled length is 0: like a path of
// length 0 it moves nothing (the division would make the position infinite).
bool CInstance::Adapt_Path() {
    if (i_pathindex < 0) return false;
    const CPath* path = Path_Data(i_pathindex);
    if (path == nullptr) return false;
    const float length = path->GetPathLength();
    const float divisor = i_pathscale * 100.0f;
    if (!(length > 0.0f) || divisor == 0.0f) return false;

    const float o = i_pathorientation * kDegToRad;
    const float so = std::sin(o);
    const float co = std::cos(o);
    const float scale = i_pathscale;
    const float pointSpeed = path->Speed(i_pathposition);
    i_pathposition += (pointSpeed / divisor) * i_pathspeed / length;

    bool ended = false;
    if (!(i_pathposition > 0.0f && i_pathposition < 1.0f)) {
        ended = i_pathspeed != 0.0f;
        switch (i_pathend) {
            case 1: // restart
                i_pathposition += i_pathposition >= 0.0f ? -1.0f : 1.0f;
                break;
            case 2: { // continue from the end point
                const float dx = path->XPosition(1.0f) - path->XPosition(0.0f);
                const float dy = path->YPosition(1.0f) - path->YPosition(0.0f);
                const float mx = (so * dy + co * dx) * scale;
                const float my = (co * dy - so * dx) * scale;
                if (i_pathposition < 0.0f) {
                    i_pathxstart -= mx;
                    i_pathystart -= my;
                    i_pathposition += 1.0f;
                } else {
                    i_pathxstart += mx;
                    i_pathystart += my;
                    i_pathposition -= 1.0f;
                }
                break;
            }
            case 3: // reverse
                if (i_pathposition >= 0.0f) {
                    i_pathposition = 2.0f - i_pathposition;
                    i_pathspeed = -std::fabs(i_pathspeed);
                } else {
                    i_pathposition = -i_pathposition;
                    i_pathspeed = std::fabs(i_pathspeed);
                }
                break;
            case 0: // stop
                if (i_pathspeed > 0.0f) {
                    i_pathposition = 1.0f;
                    i_pathindex = -1;
                } else if (i_pathspeed < 0.0f) {
                    i_pathposition = 0.0f;
                    i_pathindex = -1;
                }
                break;
            default:
                i_pathposition = 1.0f;
                i_pathindex = -1;
                break;
        }
    }

    const float px = path->XPosition(i_pathposition) - path->XPosition(0.0f);
    const float py = path->YPosition(i_pathposition) - path->YPosition(0.0f);
    const float nx = (so * py + co * px) * scale + i_pathxstart;
    const float ny = (co * py - so * px) * scale + i_pathystart;
    if (nx - i_x != i_hspeed) {
        i_hspeed = nx - i_x;
        Compute_Speed1();
    }
    if (ny - i_y != i_vspeed) {
        i_vspeed = ny - i_y;
        Compute_Speed1();
    }
    // The direction keeps showing the path motion; the speed stays 0 so the
    // step's own motion does not move the instance a second time.
    if (i_speed != 0.0f) {
        i_speed = i_hspeed = i_vspeed = 0.0f;
        CollisionMarkDirty();
    }
    SetPosition(nx, ny);
    return ended;
}

void Motion_InstallPathHooks() {
    PathHooks hooks;
    hooks.adaptPath = [](CInstance* instance) { return instance->Adapt_Path(); };
    g_pathHooks = hooks;
}
