// What instances ask of skeletal animation (src/skeleton): the posed
// skeleton of an instance whose sprite is a skeleton sprite, made, copied and
// freed, and its frame count. The skeleton module fills these at start-up
// (Skeleton_InstallInstanceHooks); unset, no instance gets a skeleton, as in
// a game without skeletons.
#pragma once

class CInstance;
class CSprite;
class CSkeletonInstance;
struct SBoundingBox;

// An instance's pose for a skeleton test: its image index (truncated), its
// position, scale and angle.
struct SkeletonPose {
    int frame;
    float x, y, xscale, yscale, angle;
};

struct InstanceSkeletonHooks {
    // A new skeleton instance posed from the sprite's skeleton (null when the
    // sprite has none).
    CSkeletonInstance* (*create)(const CSprite* sprite) = nullptr;
    CSkeletonInstance* (*copy)(const CSkeletonInstance* source) = nullptr;
    void (*destroy)(CSkeletonInstance* skeleton) = nullptr;
    // The frames of the animation on track 0 at the game speed.
    int (*frameCount)(const CSkeletonInstance* skeleton) = nullptr;

    // Collisions by the posed bounding-box polygons. `box` gives the box of
    // `instance` (the instance whose skeleton events posing raises); false
    // when the skeleton has posed no polygon yet, and the sprite's box serves.
    bool (*box)(CSkeletonInstance* skeleton, CInstance* instance, const SkeletonPose& pose,
                SBoundingBox* box) = nullptr;
    bool (*point)(CSkeletonInstance* skeleton, const SkeletonPose& pose, float x, float y) = nullptr;
    bool (*line)(CSkeletonInstance* skeleton, const SkeletonPose& pose, float x1, float y1, float x2,
                 float y2) = nullptr;
    bool (*rectangle)(CSkeletonInstance* skeleton, const SkeletonPose& pose, float x1, float y1, float x2,
                      float y2) = nullptr;
    bool (*ellipse)(CSkeletonInstance* skeleton, const SkeletonPose& pose, const SBoundingBox& box) = nullptr;
    // Against another instance's sprite (its box and pose).
    bool (*sprite)(CSkeletonInstance* skeleton, const SkeletonPose& pose, const CSprite* sprite,
                   const SBoundingBox& spriteBox, const SkeletonPose& spritePose) = nullptr;
    bool (*skeleton)(CSkeletonInstance* skeleton, const SkeletonPose& pose, CSkeletonInstance* other,
                     const SkeletonPose& otherPose) = nullptr;
};
extern InstanceSkeletonHooks g_instanceSkeletonHooks;
