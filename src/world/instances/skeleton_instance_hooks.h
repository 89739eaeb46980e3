// What instances ask of skeletal animation (src/skeleton): the posed
// skeleton of an instance whose sprite is a skeleton sprite, made, copied and
// freed, and its frame count. The skeleton module fills these at start-up
// (Skeleton_InstallInstanceHooks); unset, no instance gets a skeleton, as in
// a game without skeletons.
#pragma once

class CSprite;
class CSkeletonInstance;

struct InstanceSkeletonHooks {
    // A new skeleton instance posed from the sprite's skeleton (null when the
    // sprite has none).
    CSkeletonInstance* (*create)(const CSprite* sprite) = nullptr;
    CSkeletonInstance* (*copy)(const CSkeletonInstance* source) = nullptr;
    void (*destroy)(CSkeletonInstance* skeleton) = nullptr;
    // The frames of the animation on track 0 at the game speed.
    int (*frameCount)(const CSkeletonInstance* skeleton) = nullptr;
};
extern InstanceSkeletonHooks g_instanceSkeletonHooks; // world/instances/instance.cpp
