// A posed skeleton: one living copy of a skeleton data with its bones, slots,
// constraints, skin and draw order, and the update cache that orders bones and
// constraints so that each constraint reads bones already posed.
#pragma once

#include "skeleton/runtime/bone.h"
#include "skeleton/runtime/skeleton_data.h"

// A slot's live state: colour, current attachment and deform values, over the bone it follows.
struct spSlot {
    spSlotData* data;
    spBone* bone;
    float r, g, b, a;
    spAttachment* attachment;
    // deformCapacity is the allocated size of deform, and deformCount is the number of values in
    // use, which is zeroed whenever the attachment changes.
    int deformCapacity;
    int deformCount;
    float* deform;
    // The skeleton time at which the attachment was set; spSlot_getAttachmentTime subtracts it
    // from the current time.
    float attachmentTime;
};

spSlot* spSlot_create(spSlotData* data, spBone* bone);
void spSlot_dispose(spSlot* self);
void spSlot_setAttachment(spSlot* self, spAttachment* attachment);
void spSlot_setAttachmentTime(spSlot* self, float time);
float spSlot_getAttachmentTime(const spSlot* self);
void spSlot_setToSetupPose(spSlot* self);

struct spIkConstraint {
    spIkConstraintData* data;
    int bonesCount;
    spBone** bones;
    spBone* target;
    // Reset from data by spSkeleton_setBonesToSetupPose, along with mix.
    int bendDirection;
    float mix;
    // The first bone's ancestor count, set by spSkeleton_updateCache to order IK constraints
    // shallowest first.
    int level;
};

spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton);
void spIkConstraint_dispose(spIkConstraint* self);
void spIkConstraint_apply(spIkConstraint* self);
void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha);
void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);

struct spTransformConstraint {
    spTransformConstraintData* data;
    int bonesCount;
    spBone** bones;
    spBone* target;
    float rotateMix, translateMix, scaleMix, shearMix;
};

spTransformConstraint* spTransformConstraint_create(spTransformConstraintData* data,
                                                    const spSkeleton* skeleton);
void spTransformConstraint_dispose(spTransformConstraint* self);
void spTransformConstraint_apply(spTransformConstraint* self);

struct spPathConstraint {
    spPathConstraintData* data;
    int bonesCount;
    spBone** bones;
    // The slot whose attachment supplies the path; its bone and its path attachments' bones are
    // sorted ahead of this constraint.
    spSlot* target;
    // Reset from data by spSkeleton_setBonesToSetupPose.
    float position, spacing, rotateMix, translateMix;

    // Work buffers, kept from call to call and resized only when the size
    // needed differs.
    int spacesCount;
    float* spaces;
    int positionsCount;
    float* positions;
    int worldCount;
    float* world;
    int curvesCount;
    float* curves;
    int lengthsCount;
    float* lengths;
    float segments[10];
};

spPathConstraint* spPathConstraint_create(spPathConstraintData* data, const spSkeleton* skeleton);
void spPathConstraint_dispose(spPathConstraint* self);
void spPathConstraint_apply(spPathConstraint* self);
float* spPathConstraint_computeWorldPositions(spPathConstraint* self, spPathAttachment* path, int spacesCount,
                                              int tangents, int percentPosition, int percentSpacing);

enum spUpdateType {
    SP_UPDATE_BONE,
    SP_UPDATE_IK_CONSTRAINT,
    SP_UPDATE_PATH_CONSTRAINT,
    SP_UPDATE_TRANSFORM_CONSTRAINT
};

struct spUpdate {
    // Holds an spUpdateType, and object points to the bone or constraint of that kind, cast back
    // in spSkeleton_updateWorldTransform.
    int type;
    void* object;
};

struct spSkeleton {
    // Not freed by spSkeleton_dispose.
    spSkeletonData* data;

    int bonesCount;
    spBone** bones;
    // This is bones[0], or none for an empty skeleton.
    spBone* root;

    int slotsCount;
    spSlot** slots;
    // The same slots as slots, in drawing order; the setup pose resets it to slot order.
    spSlot** drawOrder;

    int ikConstraintsCount;
    spIkConstraint** ikConstraints;
    // IK constraints ordered by level, refilled on each cache build.
    spIkConstraint** ikConstraintsSorted;

    int transformConstraintsCount;
    spTransformConstraint** transformConstraints;

    int pathConstraintsCount;
    spPathConstraint** pathConstraints;

    // None means attachment lookups use the data's default skin alone.
    spSkin* skin;
    // Starts as opaque white.
    float r, g, b, a;
    // Advanced by spSkeleton_update; slot attachment times are counted against it.
    float time;
    int flipX, flipY;
    float x, y;

    // Entries in use and entries allocated; the array grows by doubling as bones are added again.
    int updateCacheCount;
    int updateCacheCapacity;
    spUpdate* updateCache;
};

// None, with the reason on the skeleton error sink, when the data holds an
// index or link out of range (spSkeletonData_check).
spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* self);

// Builds the order from the current skins and constraints; spSkeleton_updateWorldTransform replays
// whatever order the last call built.
void spSkeleton_updateCache(spSkeleton* self);
void spSkeleton_updateWorldTransform(const spSkeleton* self);

void spSkeleton_setToSetupPose(const spSkeleton* self);
void spSkeleton_setBonesToSetupPose(const spSkeleton* self);
void spSkeleton_setSlotsToSetupPose(const spSkeleton* self);

spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName);
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* boneName);
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName);
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* slotName);
spIkConstraint* spSkeleton_findIkConstraint(const spSkeleton* self, const char* constraintName);
spTransformConstraint* spSkeleton_findTransformConstraint(const spSkeleton* self, const char* constraintName);
spPathConstraint* spSkeleton_findPathConstraint(const spSkeleton* self, const char* constraintName);

void spSkeleton_setSkin(spSkeleton* self, spSkin* skin);
int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName);

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex,
                                                   const char* attachmentName);
int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName);

void spSkeleton_update(spSkeleton* self, float deltaTime);
