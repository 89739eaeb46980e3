// Mix durations and the animation state. What must stay true:
// - A track holds its current entry; the entry's `previous` chain is the
//   entries being mixed out (owned by it), its `next` chain the queue (owned
//   by the track, not by the entry).
// - A listener may replace or clear the entry it is being told about: after
//   every call the track is looked at again, and nothing of a replaced entry
//   is touched.
// - The fired-event array is grown before an apply to the number of event
//   keys of the animation applied, which is the most one apply can fire.
#include "skeleton/runtime/animation_state.h"

#include <cmath>

#include "core/base/real_to_int.h"
#include "skeleton/runtime/extension.h"

// One mix duration, kept for the pair made of the enclosing from entry's animation and
// `animation`; `next` links the other targets of the same from animation.
struct spAnimationStateDataTo {
    spAnimation* animation;
    float duration;
    spAnimationStateDataTo* next;
};

// One source animation with the list of target animations it has a mix duration for; `next` links
// the other source animations.
struct spAnimationStateDataFrom {
    spAnimation* animation;
    spAnimationStateDataTo* toEntries;
    spAnimationStateDataFrom* next;
};

// --- Mix durations ---

void spAnimationStateData_forEachMix(const spAnimationStateData* self,
                                     void (*visit)(void* context, spAnimation* from, spAnimation* to,
                                                   float duration),
                                     void* context) {
    // Does nothing when either is null; otherwise calls `visit` once per stored pair.
    if (self == nullptr || visit == nullptr) return;
    // setMix pushes new nodes at the head, so pairs come out newest-added first, not in the order
    // they were set.
    for (const spAnimationStateDataFrom* from = self->entries; from != nullptr; from = from->next)
        for (const spAnimationStateDataTo* to = from->toEntries; to != nullptr; to = to->next)
            visit(context, from->animation, to->animation, to->duration);
}

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    spAnimationStateData* self = SP_NEW(spAnimationStateData);
    self->skeletonData = skeletonData;
    return self;
}

// Frees only the list nodes; the animations and skeleton data they point to are left alone.
void spAnimationStateData_dispose(spAnimationStateData* self) {
    if (self == nullptr) return;
    for (spAnimationStateDataFrom* from = self->entries; from != nullptr;) {
        for (spAnimationStateDataTo* to = from->toEntries; to != nullptr;) {
            spAnimationStateDataTo* next = to->next;
            SP_FREE(to);
            to = next;
        }
        spAnimationStateDataFrom* next = from->next;
        SP_FREE(from);
        from = next;
    }
    SP_FREE(self);
}

// Find-or-insert: a second call for the same pair overwrites its duration rather than adding a
// node, so each pair appears once.
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to,
                                 float duration) {
    spAnimationStateDataFrom* fromEntry = self->entries;
    while (fromEntry != nullptr && fromEntry->animation != from) fromEntry = fromEntry->next;
    if (fromEntry == nullptr) {
        fromEntry = SP_NEW(spAnimationStateDataFrom);
        fromEntry->animation = from;
        fromEntry->next = self->entries;
        self->entries = fromEntry;
    }
    spAnimationStateDataTo* toEntry = fromEntry->toEntries;
    while (toEntry != nullptr && toEntry->animation != to) toEntry = toEntry->next;
    if (toEntry == nullptr) {
        toEntry = SP_NEW(spAnimationStateDataTo);
        toEntry->animation = to;
        toEntry->next = fromEntry->toEntries;
        fromEntry->toEntries = toEntry;
    }
    toEntry->duration = duration;
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration) {
    spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
    spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
    // An unknown name on either side leaves the table unchanged, with no error.
    if (from == nullptr || to == nullptr) return;
    spAnimationStateData_setMix(self, from, to, duration);
}

// Linear search over both lists; a pair that was never set yields `defaultMix`.
float spAnimationStateData_getMix(const spAnimationStateData* self, const spAnimation* from,
                                  const spAnimation* to) {
    for (const spAnimationStateDataFrom* fromEntry = self->entries; fromEntry != nullptr;
         fromEntry = fromEntry->next) {
        if (fromEntry->animation != from) continue;
        for (const spAnimationStateDataTo* toEntry = fromEntry->toEntries; toEntry != nullptr;
             toEntry = toEntry->next)
            if (toEntry->animation == to) return toEntry->duration;
    }
    return self->defaultMix;
}

// --- Entries ---

namespace {

// Default `createTrackEntry` hook. lastTime -1 lets a non-looping entry with endTime 0 still
// report COMPLETE on its first apply (-1 < 0 and time >= 0). mix 1 sends apply down the full,
// unblended path.
spTrackEntry* CreateTrackEntry(spAnimationState* state) {
    spTrackEntry* entry = SP_NEW(spTrackEntry);
    entry->state = state;
    entry->lastTime = -1;
    entry->timeScale = 1;
    entry->mix = 1;
    return entry;
}

// The entry and the chain of entries it is mixing out.
void DisposeTrackEntry(spTrackEntry* entry) {
    // Default `disposeTrackEntry` hook. It follows only `previous`, so an entry's `next` queue
    // survives and must be freed separately.
    while (entry != nullptr) {
        spTrackEntry* previous = entry->previous;
        SP_FREE(entry);
        entry = previous;
    }
}

// The entry and every entry queued after it.
void DisposeQueue(spAnimationState* state, spTrackEntry* entry) {
    // Goes through the state's hook, so each queued entry also takes its mixing-out chain with it.
    while (entry != nullptr) {
        spTrackEntry* next = entry->next;
        state->disposeTrackEntry(entry);
        entry = next;
    }
}

// Returns the track's entry, or null when the array had to grow. Growing copies the old slots into
// a zeroed array of index + 1; tracksCount 2 and index 4 give five slots, 2 to 4 empty. index must
// not be negative.
spTrackEntry* ExpandToIndex(spAnimationState* state, int index) {
    if (index < state->tracksCount) return state->tracks[index];
    spTrackEntry** tracks = SP_CALLOC(spTrackEntry*, index + 1);
    for (int i = 0; i < state->tracksCount; ++i) tracks[i] = state->tracks[i];
    SP_FREE(state->tracks);
    state->tracks = tracks;
    state->tracksCount = index + 1;
    return nullptr;
}

// Checked after every listener call, since a listener may have replaced or cleared the entry.
bool Holds(const spAnimationState* state, int index, const spTrackEntry* entry) {
    return index < state->tracksCount && state->tracks[index] == entry;
}

// Tells the entry's listener and then the state's; false when either took
// the entry off its track.
bool Tell(spAnimationState* state, int index, spTrackEntry* entry, spEventType type, spEvent* event,
          int loopCount) {
    // If the entry's listener takes the entry off its track, the state's listener is not told.
    if (entry->listener != nullptr) {
        entry->listener(state, index, type, event, loopCount);
        if (!Holds(state, index, entry)) return false;
    }
    if (state->listener != nullptr) {
        state->listener(state, index, type, event, loopCount);
        if (!Holds(state, index, entry)) return false;
    }
    return true;
}

// Makes `entry` current on the track, mixing from whichever of the entries
// there was more visible.
void SetCurrent(spAnimationState* state, int index, spTrackEntry* entry) {
    spTrackEntry* current = ExpandToIndex(state, index);
    if (current != nullptr) {
        if (!Tell(state, index, current, SP_ANIMATION_END, nullptr, 0)) {
            // The listener replaced or cleared the entry itself: the new one
            // takes over from whatever it left on the track.
            SetCurrent(state, index, entry);
            return;
        }
        // Callers have already detached current's `next` queue, so disposing current below frees
        // only it.
        spTrackEntry* previous = current->previous;
        current->previous = nullptr;
        // A zero or negative mix drops current at once. So whenever an entry has a `previous`, its
        // mixDuration is above 0, which keeps the division below defined.
        entry->mixDuration = spAnimationStateData_getMix(state->data, current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // If current was itself under halfway through its own mix, the older entry is still
            // the more visible one. Example: mixTime 0.1 of mixDuration 0.4 gives 0.25. The new
            // entry then mixes from that older entry and current is disposed; otherwise current is
            // kept and the older one goes.
            if (previous != nullptr && current->mixTime / current->mixDuration < 0.5f) {
                entry->previous = previous;
                previous = current;
            } else {
                entry->previous = current;
            }
        } else {
            state->disposeTrackEntry(current);
        }
        if (previous != nullptr) state->disposeTrackEntry(previous);
    }
    // START goes to the entry's listener first; if that listener moves the entry off the track,
    // the state's listener is skipped.
    state->tracks[index] = entry;
    if (entry->listener != nullptr) {
        entry->listener(state, index, SP_ANIMATION_START, nullptr, 0);
        if (!Holds(state, index, entry)) return;
    }
    if (state->listener != nullptr) state->listener(state, index, SP_ANIMATION_START, nullptr, 0);
}

// Uses the state's hook, so a replaced `createTrackEntry` shapes every new entry.
spTrackEntry* NewEntry(spAnimationState* state, spAnimation* animation, int loop) {
    spTrackEntry* entry = state->createTrackEntry(state);
    entry->animation = animation;
    entry->loop = loop;
    entry->endTime = animation->duration;
    return entry;
}

// Grows only and does not copy, which is enough because apply resets eventsCount to 0 each time.
// Example: capacity 64 and an animation with 100 event frames reallocate to 100.
void ReserveEvents(spAnimationState* state, const spAnimation* animation) {
    const int needed = spAnimation_eventFramesCount(animation);
    if (needed <= state->eventsCapacity) return;
    SP_FREE(state->events);
    state->events = SP_MALLOC(spEvent*, needed);
    state->eventsCapacity = needed;
}

} // namespace

// --- The state ---

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    // The two entry hooks may be replaced after create; every entry is made and freed through
    // them.
    spAnimationState* self = SP_NEW(spAnimationState);
    self->data = data;
    self->timeScale = 1;
    self->eventsCapacity = 64;
    self->events = SP_MALLOC(spEvent*, self->eventsCapacity);
    self->createTrackEntry = CreateTrackEntry;
    self->disposeTrackEntry = DisposeTrackEntry;
    return self;
}

// Frees each track's queue and mixing-out chains without telling any listener END.
void spAnimationState_dispose(spAnimationState* self) {
    if (self == nullptr) return;
    SP_FREE(self->events);
    for (int i = 0; i < self->tracksCount; ++i) DisposeQueue(self, self->tracks[i]);
    SP_FREE(self->tracks);
    SP_FREE(self);
}

// State timeScale scales delta before each entry's own timeScale.
void spAnimationState_update(spAnimationState* self, float delta) {
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* current = self->tracks[i];
        if (current == nullptr) continue;
        current->time += delta * current->timeScale;
        if (current->previous != nullptr) {
            // mixTime advances at the outgoing entry's pace, so that entry's timeScale also speeds
            // or slows the crossfade.
            const float previousDelta = delta * current->previous->timeScale;
            current->previous->time += previousDelta;
            current->mixTime += previousDelta;
        }
        spTrackEntry* next = current->next;
        if (next != nullptr) {
            // Measured from the lastTime set by the last apply, so update without apply never
            // advances the queue. Example: lastTime 1.2 and delay 1.0 give 0.2; the queued entry
            // becomes current already 0.2 in.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                // The queue moves with the entry that becomes current.
                current->next = nullptr;
                SetCurrent(self, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            spAnimationState_clearTrack(self, i);
        }
    }
}

void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton) {
    for (int i = 0; i < self->tracksCount; ++i) {
        spTrackEntry* current = self->tracks[i];
        if (current == nullptr) continue;

        int eventsCount = 0;
        ReserveEvents(self, current->animation);
        float time = current->time;
        // A non-looping entry holds its last pose past its end.
        if (!current->loop && time > current->endTime) time = current->endTime;

        spTrackEntry* previous = current->previous;
        if (previous == nullptr) {
            if (current->mix == 1) {
                spAnimation_apply(current->animation, skeleton, current->lastTime, time, current->loop,
                                  self->events, &eventsCount);
            } else {
                spAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop,
                                self->events, &eventsCount, current->mix);
            }
        } else {
            // Example: mixTime 0.15, mixDuration 0.3, mix 1 give alpha 0.5. The outgoing entry is
            // applied fully at a single time with no event array; the incoming one is then blended
            // over it by alpha.
            float alpha = current->mixTime / current->mixDuration * current->mix;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            spAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop,
                              nullptr, nullptr);
            // The mix is finished: the chain is freed only after it was applied this frame, and
            // current goes on at alpha 1.
            if (alpha >= 1) {
                alpha = 1;
                self->disposeTrackEntry(current->previous);
                current->previous = nullptr;
            }
            spAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop,
                            self->events, &eventsCount, alpha);
        }

        // A listener that took the entry off the track has had it disposed, so after that neither
        // COMPLETE nor lastTime may touch it.
        bool held = true;
        for (int e = 0; e < eventsCount && held; ++e)
            held = Tell(self, i, current, SP_ANIMATION_EVENT, self->events[e], 0);
        if (!held) continue;

        // Looping: the wrapped position fell back, e.g. endTime 1, lastTime 0.9 and time 1.1 give
        // 0.9 > 0.1. Non-looping: this apply crossed endTime, so it fires once.
        const bool complete =
            current->loop ? std::fmod(current->lastTime, current->endTime) > std::fmod(time, current->endTime)
                          : current->lastTime < current->endTime && time >= current->endTime;
        if (complete) {
            // The loop count passed on is time / endTime through RealToInt32; time 2.5 and endTime
            // 1 give 2.5 before conversion.
            const int loops = RealToInt32(time / current->endTime);
            if (!Tell(self, i, current, SP_ANIMATION_COMPLETE, nullptr, loops)) continue;
        }
        // Stores the unclamped time, so a finished non-looping entry keeps lastTime >= endTime;
        // COMPLETE is not repeated and update clears the track.
        current->lastTime = current->time;
    }
}

// Each track hears END before the count drops to 0; the array itself is kept until ExpandToIndex
// replaces it.
void spAnimationState_clearTracks(spAnimationState* self) {
    for (int i = 0; i < self->tracksCount; ++i) spAnimationState_clearTrack(self, i);
    self->tracksCount = 0;
}

// An out-of-range or empty track is ignored.
void spAnimationState_clearTrack(spAnimationState* self, int trackIndex) {
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return;
    spTrackEntry* current = self->tracks[trackIndex];
    if (current == nullptr) return;
    // A listener that replaced or cleared the entry has disposed of it.
    if (!Tell(self, trackIndex, current, SP_ANIMATION_END, nullptr, 0)) return;
    self->tracks[trackIndex] = nullptr;
    // Frees the entry, its mixing-out chain and its whole queue; queued entries get no END.
    DisposeQueue(self, current);
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop) {
    // A negative index or null animation changes nothing and returns null.
    if (trackIndex < 0 || animation == nullptr) return nullptr;
    spTrackEntry* current = ExpandToIndex(self, trackIndex);
    if (current != nullptr) {
        // Setting a track drops everything queued on it before the new entry takes over.
        DisposeQueue(self, current->next);
        current->next = nullptr;
    }
    spTrackEntry* entry = NewEntry(self, animation, loop);
    SetCurrent(self, trackIndex, entry);
    return entry;
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex,
                                                  const char* animationName, int loop) {
    // A name the skeleton data lacks leads to the null-animation return below.
    spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
    return spAnimationState_setAnimation(self, trackIndex, animation, loop);
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation,
                                            int loop, float delay) {
    if (trackIndex < 0 || animation == nullptr) return nullptr;
    spTrackEntry* entry = NewEntry(self, animation, loop);
    spTrackEntry* last = ExpandToIndex(self, trackIndex);
    if (last != nullptr) {
        while (last->next != nullptr) last = last->next;
        last->next = entry;
    } else {
        // On an empty track the entry becomes current directly, with no START and no mix.
        self->tracks[trackIndex] = entry;
    }
    if (delay <= 0) {
        // A delay of zero or less counts from the end of the entry before it, less their mix.
        // Example: endTime 2, mix 0.25 and delay 0 give 1.75; delay -0.5 gives 1.25. On an empty
        // track it is 0.
        delay = last != nullptr ? delay + last->endTime -
                                      spAnimationStateData_getMix(self->data, last->animation, animation)
                                : 0;
    }
    entry->delay = delay;
    return entry;
}

spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* self, int trackIndex,
                                                  const char* animationName, int loop, float delay) {
    spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
    return spAnimationState_addAnimation(self, trackIndex, animation, loop, delay);
}

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* self, int trackIndex) {
    // Out-of-range indices yield null, like an empty track.
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return nullptr;
    return self->tracks[trackIndex];
}
