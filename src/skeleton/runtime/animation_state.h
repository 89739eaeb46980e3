// Animation state: numbered tracks that each play an entry (an animation,
// looping or not) with a queue of entries to follow, cross-fading from the
// entry being replaced for the mix duration the state data gives for the
// pair. Listeners hear start, end, complete and keyed events, the entry's
// listener before the state's; they may set or clear animations while they
// are told, and the state stays consistent when they do.
#pragma once

#include "skeleton/runtime/animation.h"

struct spAnimationStateDataFrom;

struct spAnimationStateData {
    spSkeletonData* skeletonData;
    float defaultMix;
    spAnimationStateDataFrom* entries;
};

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* self);
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to,
                                 float duration);
// Nothing happens when either animation is missing.
void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
// The pair's duration, or `defaultMix`.
// Calls `visit` for every mix time set on the data (source, target, seconds).
void spAnimationStateData_forEachMix(const spAnimationStateData* self,
                                     void (*visit)(void* context, spAnimation* from, spAnimation* to,
                                                   float duration),
                                     void* context);
float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from,
                                  const spAnimation* to);

enum spEventType { SP_ANIMATION_START, SP_ANIMATION_END, SP_ANIMATION_COMPLETE, SP_ANIMATION_EVENT };

struct spAnimationState;

typedef void (*spAnimationStateListener)(spAnimationState* state, int trackIndex, spEventType type,
                                         spEvent* event, int loopCount);

struct spTrackEntry {
    spAnimationState* state;
    spTrackEntry* next;
    spTrackEntry* previous;
    spAnimation* animation;
    int loop;
    float delay, time, lastTime, endTime, timeScale;
    spAnimationStateListener listener;
    float mixTime, mixDuration, mix;
    void* hostData;
};

struct spAnimationState {
    spAnimationStateData* data;
    float timeScale;
    spAnimationStateListener listener;
    int tracksCount;
    spTrackEntry** tracks;
    void* hostData;

    // The events one track fires in one apply; grown before each apply to
    // what its animation can fire, so no number of keyed events overruns it.
    int eventsCapacity;
    spEvent** events;

    spTrackEntry* (*createTrackEntry)(spAnimationState* self);
    void (*disposeTrackEntry)(spTrackEntry* entry);
};

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* self);

void spAnimationState_update(spAnimationState* self, float delta);
void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton);

void spAnimationState_clearTracks(spAnimationState* self);
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex);

// None for a negative track (and, by name, for an animation the skeleton
// data does not have).
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex,
                                                  const char* animationName, int loop);
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop, float delay);
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex,
                                                  const char* animationName, int loop, float delay);

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* self, int trackIndex);
