// What the collision pass asks of path following: a solid pair moved back
// takes its step along its path again. The motion module fills this at
// start-up (Motion_InstallPathHooks, src/world/motion/instance_motion.cpp);
// unset, no instance follows a path, as in a game without paths.
#pragma once

class CInstance;

struct PathHooks {
    bool (*adaptPath)(CInstance* instance) = nullptr;
};
extern PathHooks g_pathHooks;

// One step of the instance along its path (CInstance::Adapt_Path); true when
// the path ended in that step.
inline bool Collision_AdaptPath(CInstance* instance) {
    return g_pathHooks.adaptPath ? g_pathHooks.adaptPath(instance) : false;
}
