// A posed bone: the local pose animations change and the world transform
// computed from it under its data's inheritance flags, the skeleton's flips
// and the global y-down flag (world y grows downwards once drawing sets it).
#pragma once

#include "skeleton/runtime/skeleton_data.h"

struct spBone {
    spBoneData* data;
    spSkeleton* skeleton;
    spBone* parent;
    int childrenCount;
    spBone** children;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    float appliedRotation;

    float a, b, worldX;
    float c, d, worldY;
    float worldSignX, worldSignY;

    int sorted;
};

void spBone_setYDown(int yDown);
int spBone_isYDown();

spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent);
void spBone_dispose(spBone* self);

void spBone_setToSetupPose(spBone* self);

void spBone_updateWorldTransform(spBone* self);
void spBone_updateWorldTransformWith(spBone* self, float x, float y, float rotation, float scaleX,
                                     float scaleY, float shearX, float shearY);

float spBone_getWorldRotationX(const spBone* self);
float spBone_getWorldRotationY(const spBone* self);
float spBone_getWorldScaleX(const spBone* self);
float spBone_getWorldScaleY(const spBone* self);

float spBone_worldToLocalRotationX(const spBone* self);
float spBone_worldToLocalRotationY(const spBone* self);
void spBone_rotateWorld(spBone* self, float degrees);
// The same turn in radians, for the constraints.
void _spBone_rotateWorldRadians(spBone* self, float radians);
void spBone_updateLocalTransform(spBone* self);

void spBone_worldToLocal(const spBone* self, float worldX, float worldY, float* localX, float* localY);
void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY);
