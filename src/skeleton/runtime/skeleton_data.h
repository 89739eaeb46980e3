// The setup data every posed skeleton shares: bones, slots, skins and their
// attachments, events, the three constraint kinds, animations, and the
// skeleton data that owns them all, with lookups by name (linear, exact,
// case-sensitive). Records are plain structures, zero-filled by their create
// functions, freed with everything they own by their dispose functions; all
// numbers are 32-bit, angles in degrees.
#pragma once

#include "skeleton/runtime/attachment.h"

struct spSkeleton;

struct spBoneData {
    int index;
    const char* name;
    spBoneData* parent;
    float length;
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    int inheritRotation, inheritScale;
};

spBoneData* spBoneData_create(int index, const char* name, spBoneData* parent);
void spBoneData_dispose(spBoneData* self);

enum spBlendMode {
    SP_BLEND_MODE_NORMAL,
    SP_BLEND_MODE_ADDITIVE,
    SP_BLEND_MODE_MULTIPLY,
    SP_BLEND_MODE_SCREEN
};

struct spSlotData {
    int index;
    const char* name;
    spBoneData* boneData;
    const char* attachmentName;
    float r, g, b, a;
    int blendMode;
};

spSlotData* spSlotData_create(int index, const char* name, spBoneData* boneData);
void spSlotData_dispose(spSlotData* self);
void spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName);

struct spEventData {
    const char* name;
    int intValue;
    float floatValue;
    const char* stringValue;
};

spEventData* spEventData_create(const char* name);
void spEventData_dispose(spEventData* self);

struct spEvent {
    spEventData* data;
    float time;
    int intValue;
    float floatValue;
    const char* stringValue;
};

spEvent* spEvent_create(float time, spEventData* data);
void spEvent_dispose(spEvent* self);

struct spIkConstraintData {
    const char* name;
    int bonesCount;
    spBoneData** bones;
    spBoneData* target;
    int bendDirection;
    float mix;
};

spIkConstraintData* spIkConstraintData_create(const char* name);
void spIkConstraintData_dispose(spIkConstraintData* self);

struct spTransformConstraintData {
    const char* name;
    int bonesCount;
    spBoneData** bones;
    spBoneData* target;
    float rotateMix, translateMix, scaleMix, shearMix;
    float offsetRotation, offsetX, offsetY, offsetScaleX, offsetScaleY, offsetShearY;
};

spTransformConstraintData* spTransformConstraintData_create(const char* name);
void spTransformConstraintData_dispose(spTransformConstraintData* self);

enum spPositionMode { SP_POSITION_MODE_FIXED, SP_POSITION_MODE_PERCENT };
enum spSpacingMode { SP_SPACING_MODE_LENGTH, SP_SPACING_MODE_FIXED, SP_SPACING_MODE_PERCENT };
enum spRotateMode { SP_ROTATE_MODE_TANGENT, SP_ROTATE_MODE_CHAIN, SP_ROTATE_MODE_CHAIN_SCALE };

struct spPathConstraintData {
    const char* name;
    int bonesCount;
    spBoneData** bones;
    spSlotData* target;
    int positionMode, spacingMode, rotateMode;
    float offsetRotation;
    float position, spacing, rotateMix, translateMix;
};

spPathConstraintData* spPathConstraintData_create(const char* name);
void spPathConstraintData_dispose(spPathConstraintData* self);

// One entry of a skin; the list runs from the newest entry to the oldest.
struct spSkinEntry {
    int slotIndex;
    const char* name;
    spAttachment* attachment;
    spSkinEntry* next;
};

struct spSkin {
    const char* name;
    spSkinEntry* entries;
};

spSkin* spSkin_create(const char* name);
void spSkin_dispose(spSkin* self);
// The skin takes the attachment; a later entry of the same slot and name
// hides the earlier one.
void spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name);
const char* spSkin_getAttachmentName(const spSkin* self, int slotIndex, int attachmentIndex);
// On `skeleton`, every slot showing an attachment of `oldSkin` changes to this
// skin's attachment of the same slot and name, when there is one.
void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin);

// The common head of an animation's timelines; the kinds add their keys and
// their own operations (animation.h).
struct spTimeline {
    int type;
    void (*dispose)(spTimeline* self);
    void (*apply)(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                  spEvent** firedEvents, int* eventsCount, float alpha);
};

void spTimeline_dispose(spTimeline* self);

struct spAnimation {
    const char* name;
    float duration;
    int timelinesCount;
    spTimeline** timelines;
};

spAnimation* spAnimation_create(const char* name, int timelinesCount);
void spAnimation_dispose(spAnimation* self);

struct spSkeletonData {
    const char* version;
    const char* hash;
    float width, height;

    int bonesCount;
    spBoneData** bones;

    int slotsCount;
    spSlotData** slots;

    int skinsCount;
    spSkin** skins;
    spSkin* defaultSkin;

    int eventsCount;
    spEventData** events;

    int animationsCount;
    spAnimation** animations;

    int ikConstraintsCount;
    spIkConstraintData** ikConstraints;

    int transformConstraintsCount;
    spTransformConstraintData** transformConstraints;

    int pathConstraintsCount;
    spPathConstraintData** pathConstraints;
};

spSkeletonData* spSkeletonData_create();
void spSkeletonData_dispose(spSkeletonData* self);

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName);
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName);
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName);
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName);
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName);
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName);
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* constraintName);
spTransformConstraintData* spSkeletonData_findTransformConstraint(const spSkeletonData* self,
                                                                  const char* constraintName);
spPathConstraintData* spSkeletonData_findPathConstraint(const spSkeletonData* self,
                                                        const char* constraintName);

// Checks that every index and link the data holds stays in range: parents
// before children, slots on listed bones, constraints on listed bones and
// slots, skin entries on listed slots, every attachment through
// spAttachment_check. Null when sound, else what is wrong.
const char* spSkeletonData_check(const spSkeletonData* self);
