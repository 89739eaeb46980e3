// Animation timelines: each keys one property of one bone, slot or
// constraint over time (or fires events, or reorders the slots), shapes the
// motion between keys by a curve table per segment, and applies itself to a
// posed skeleton blended by alpha from the current value toward the keyed one.
// Keys are relative to the setup pose where the file keeps them so (rotation,
// translation and shear add to the setup values, scale multiplies). Target
// indices are trusted: the file reader only makes indices of its own data.
#pragma once

#include "skeleton/runtime/skeleton.h"

enum spTimelineType {
    SP_TIMELINE_SCALE,
    SP_TIMELINE_ROTATE,
    SP_TIMELINE_TRANSLATE,
    SP_TIMELINE_SHEAR,
    SP_TIMELINE_COLOR,
    SP_TIMELINE_ATTACHMENT,
    SP_TIMELINE_EVENT,
    SP_TIMELINE_DRAWORDER,
    SP_TIMELINE_DEFORM,
    SP_TIMELINE_IKCONSTRAINT,
    SP_TIMELINE_TRANSFORMCONSTRAINT,
    SP_TIMELINE_PATHCONSTRAINTPOSITION,
    SP_TIMELINE_PATHCONSTRAINTSPACING,
    SP_TIMELINE_PATHCONSTRAINTMIX
};

// Floats of one segment's curve table: the kind (0 linear, 1 stepped,
// 2 Bézier), then nine (x, y) points of a Bézier at t = 0.1 ... 0.9.
constexpr int kCurveTableSize = 19;

void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                      spEvent** firedEvents, int* eventsCount, float alpha);

struct spCurveTimeline {
    spTimeline super;
    int segmentsCount;
    float* curves;
};

void spCurveTimeline_setLinear(spCurveTimeline* self, int segmentIndex);
void spCurveTimeline_setStepped(spCurveTimeline* self, int segmentIndex);
void spCurveTimeline_setCurve(spCurveTimeline* self, int segmentIndex, float cx1, float cy1, float cx2,
                              float cy2);
float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int segmentIndex, float percent);

// Scale, rotate, translate and shear share one layout: time and values per
// frame, `framesCount` floats in all.
struct spBaseTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int boneIndex;
};

using spScaleTimeline = spBaseTimeline;
using spRotateTimeline = spBaseTimeline;
using spTranslateTimeline = spBaseTimeline;
using spShearTimeline = spBaseTimeline;

spRotateTimeline* spRotateTimeline_create(int framesCount);
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float angle);
spTranslateTimeline* spTranslateTimeline_create(int framesCount);
void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y);
spScaleTimeline* spScaleTimeline_create(int framesCount);
void spScaleTimeline_setFrame(spScaleTimeline* self, int frameIndex, float time, float x, float y);
spShearTimeline* spShearTimeline_create(int framesCount);
void spShearTimeline_setFrame(spShearTimeline* self, int frameIndex, float time, float x, float y);

struct spColorTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int slotIndex;
};

spColorTimeline* spColorTimeline_create(int framesCount);
void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a);

struct spAttachmentTimeline {
    spTimeline super;
    int framesCount;
    float* frames;
    int slotIndex;
    const char** attachmentNames;
};

spAttachmentTimeline* spAttachmentTimeline_create(int framesCount);
void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName);

struct spEventTimeline {
    spTimeline super;
    int framesCount;
    float* frames;
    spEvent** events;
};

spEventTimeline* spEventTimeline_create(int framesCount);
// Takes the event; the frame's time is the event's.
void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, spEvent* event);

struct spDrawOrderTimeline {
    spTimeline super;
    int framesCount;
    float* frames;
    const int** drawOrders;
    int slotsCount;
};

spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount);
// Copies `slotsCount` setup indices, one per draw position; none restores the
// setup order.
void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder);

struct spDeformTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int frameVerticesCount;
    const float** frameVertices;
    int slotIndex;
    spAttachment* attachment;
};

spDeformTimeline* spDeformTimeline_create(int framesCount, int frameVerticesCount);
void spDeformTimeline_setFrame(spDeformTimeline* self, int frameIndex, float time, const float* vertices);

struct spIkConstraintTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int ikConstraintIndex;
};

spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount);
void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

struct spTransformConstraintTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int transformConstraintIndex;
};

spTransformConstraintTimeline* spTransformConstraintTimeline_create(int framesCount);
void spTransformConstraintTimeline_setFrame(spTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix,
                                            float shearMix);

struct spPathConstraintPositionTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int pathConstraintIndex;
};

using spPathConstraintSpacingTimeline = spPathConstraintPositionTimeline;

spPathConstraintPositionTimeline* spPathConstraintPositionTimeline_create(int framesCount);
void spPathConstraintPositionTimeline_setFrame(spPathConstraintPositionTimeline* self, int frameIndex,
                                               float time, float value);
spPathConstraintSpacingTimeline* spPathConstraintSpacingTimeline_create(int framesCount);
void spPathConstraintSpacingTimeline_setFrame(spPathConstraintSpacingTimeline* self, int frameIndex,
                                              float time, float value);

struct spPathConstraintMixTimeline {
    spCurveTimeline super;
    int framesCount;
    float* frames;
    int pathConstraintIndex;
};

spPathConstraintMixTimeline* spPathConstraintMixTimeline_create(int framesCount);
void spPathConstraintMixTimeline_setFrame(spPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix);

// Every timeline in list order with alpha 1 (mix: with alpha); a looping
// animation first takes both times modulo its duration. Fired events are
// appended to `firedEvents` at `*eventsCount`: the caller gives room for at
// least spAnimation_eventFramesCount() of them.
void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** firedEvents, int* eventsCount);
void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEvent** firedEvents, int* eventsCount, float alpha);
// The most events one apply of the animation can fire: each event frame at
// most once, even across a loop.
int spAnimation_eventFramesCount(const spAnimation* self);
