// Timelines and their application. What must stay true:
// - A timeline with no frames, or a time before its first frame, changes
//   nothing; no apply reads a frame outside `frames`.
// - Frames are found by bisection for times before the last frame (the last
//   frame is handled apart), so the frame found always has a previous one.
// - Angles are brought into [-180, 180] without looping, so a hostile key
//   of 1e30 degrees cannot spin.
// - Applying allocates only when a slot's deform list must grow.
#include "skeleton/runtime/animation.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/base/real_to_int.h"
#include "skeleton/runtime/extension.h"

namespace {

// These are curve type codes. Each is stored as the first float of a segment's block in curves,
// and spCurveTimeline_getCurvePercent reads 0 as linear, 1 as stepped and 2 as sampled Bézier.
constexpr int kCurveLinear = 0;
constexpr int kCurveStepped = 1;
constexpr int kCurveBezier = 2;

// Floats per frame of the kinds with values.
constexpr int kRotateEntries = 2;
// Translate, scale and shear frames all hold time, x and y, so the scale and shear kinds use this
// count too.
constexpr int kTranslateEntries = 3;
// Time, then r, g, b and a.
constexpr int kColorEntries = 5;
// Time, mix, then the bend direction stored as a float.
constexpr int kIkEntries = 3;
// Time, then the rotate, translate, scale and shear mixes.
constexpr int kTransformEntries = 5;
// Time and one value; the path spacing kind uses the same layout.
constexpr int kPathPositionEntries = 2;
// Time, rotate mix, translate mix.
constexpr int kPathMixEntries = 3;

// The whole turns taken out of an angle so that it lies in [-180, 180], as
// repeated addition or subtraction of 360 would leave it.
float WrapDegrees(float amount) {
    // For example, 541 needs ceil(361 / 360) = 2 turns, so 541 - 720 = -179. 540 needs one turn
    // and lands on 180, and -200 needs one turn and becomes 160. A single multiplication takes the
    // place of a loop, whatever the size of the angle.
    if (amount > 180) {
        amount -= 360 * std::ceil((amount - 180) / 360);
    } else if (amount < -180) {
        amount += 360 * std::ceil((-180 - amount) / 360);
    }
    return amount;
}

// The float index of the first frame (of `step` floats) whose time is past
// `time`; `time` lies at or after the first frame and before the last.
int BinarySearch(const float* frames, int framesCount, float time, int step) {
    // low and high count frames, not floats. The last frame's time is never read: it is returned
    // only when every earlier frame is at or before time. Example with step 1, times 0, 1, 2, 3
    // and time 1.5: high is 2 and current is 1. Frame 2's time is past 1.5, so high becomes 1.
    // Then current is 0, frame 1 is not past 1.5, so low becomes 1, and 2 is returned.
    int low = 0;
    int high = framesCount / step - 2;
    // With two frames, high is 0 and the only possible answer is the second frame, at float index
    // step.
    if (high <= 0) return step;
    int current = high >> 1;
    while (true) {
        // Invariant: frame low starts at or before time, and frame high + 1 is past it. Each step
        // keeps this true while halving the span.
        if (frames[(current + 1) * step] <= time) {
            low = current + 1;
        } else {
            high = current;
        }
        if (low == high) return (low + 1) * step;
        current = (low + high) >> 1;
    }
}

// --- Creation helpers ---

void InitTimeline(spTimeline* self, int type, void (*dispose)(spTimeline*),
                  void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float)) {
    // spTimeline_apply calls through apply. dispose is the kind's own freeing routine, set by each
    // create below.
    self->type = type;
    self->dispose = dispose;
    self->apply = apply;
}

void InitCurves(spCurveTimeline* self, int framesCount) {
    // n frames have n - 1 segments between them, each owning kCurveTableSize floats. With zero or
    // one frame there are no segments, so getCurvePercent treats every index as linear.
    self->segmentsCount = framesCount > 1 ? framesCount - 1 : 0;
    self->curves = SP_CALLOC(float, self->segmentsCount* kCurveTableSize);
}

// Clamps a negative count to 0, so no allocation below is asked for a negative size.
int Positive(int count) {
    return count > 0 ? count : 0;
}

// Kinds whose frames are values alone share this record layout and dispose.
template <typename T>
T* CreateValued(int framesCount, int entries, int type,
                void (*apply)(const spTimeline*, spSkeleton*, float, float, spEvent**, int*, float)) {
    // T must have a curve-timeline super whose own super is the spTimeline, plus framesCount and
    // frames. The dispose lambda captures nothing, so it converts to the plain function pointer
    // InitTimeline expects. It frees curves and frames before the record itself.
    T* self = SP_NEW(T);
    InitTimeline(
        &self->super.super, type,
        [](spTimeline* timeline) {
            T* valued = reinterpret_cast<T*>(timeline);
            SP_FREE(valued->super.curves);
            SP_FREE(valued->frames);
            SP_FREE(valued);
        },
        apply);
    InitCurves(&self->super, Positive(framesCount));
    // framesCount counts floats, not frames: four rotate frames of 2 floats give 8. Apply code
    // divides by entries wherever it needs a frame number.
    self->framesCount = Positive(framesCount) * entries;
    self->frames = SP_CALLOC(float, self->framesCount);
    return self;
}

// The keyed values at `time` (entries - 1 of them) into `values`: the last
// frame's at or after it, else the previous frame's moved toward the next by
// the segment's curve. False before the first frame.
bool Sample(const spCurveTimeline* curves, const float* frames, int framesCount, int entries, float time,
            float* values) {
    // Worked example with translate frames (0, 0, 0) and (1, 10, 20) at time 0.5. Time is not past
    // the last frame. BinarySearch returns float index 3 and frameTime is 1. Then 1 - (0.5 - 1) /
    // (0 - 1) = 0.5, which is how far time has moved from the previous key toward the next. The
    // segment is 3 / 3 - 1 = 0 and it is linear, so the values come out as 5 and 10.
    if (framesCount < entries || time < frames[0]) return false;
    // At or after the last frame, its values are used unchanged. This also keeps BinarySearch from
    // receiving a time outside the range it requires.
    if (time >= frames[framesCount - entries]) {
        for (int i = 1; i < entries; ++i) values[i - 1] = frames[framesCount - entries + i];
        return true;
    }
    const int frame = BinarySearch(frames, framesCount, time, entries);
    const float frameTime = frames[frame];
    const float percent = spCurveTimeline_getCurvePercent(
        curves, frame / entries - 1, 1 - (time - frameTime) / (frames[frame - entries] - frameTime));
    for (int i = 1; i < entries; ++i) {
        const float previous = frames[frame - entries + i];
        values[i - 1] = previous + (frames[frame + i] - previous) * percent;
    }
    return true;
}

// The last frame (of one float each) at or before `time`; -1 before the first.
int FrameAtOrBefore(const float* frames, int framesCount, float time) {
    // Times 0, 1, 2 at time 1.5 make BinarySearch return 2, so frame 1 is chosen. A time equal to
    // a key picks that key, because BinarySearch looks only for times strictly past it.
    if (framesCount <= 0 || time < frames[0]) return -1;
    if (time >= frames[framesCount - 1]) return framesCount - 1;
    return BinarySearch(frames, framesCount, time, 1) - 1;
}

// --- The kinds' apply operations ---

void RotateApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                 float alpha) {
    // Keys are offsets from the bone's setup rotation. The wrapped difference from the current
    // rotation is scaled by alpha, so the bone turns the short way toward the target.
    const spRotateTimeline* self = reinterpret_cast<const spRotateTimeline*>(timeline);
    const float* frames = self->frames;
    if (self->framesCount < kRotateEntries || time < frames[0]) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    if (time >= frames[self->framesCount - kRotateEntries]) {
        const float amount =
            WrapDegrees(bone->data->rotation + frames[self->framesCount - 1] - bone->rotation);
        bone->rotation += amount * alpha;
        return;
    }
    // With two floats per frame, frame is even and frame - 1 holds the previous key's angle. frame
    // >> 1 is the frame number, so (frame >> 1) - 1 is the segment between the two keys.
    const int frame = BinarySearch(frames, self->framesCount, time, kRotateEntries);
    const float previousRotation = frames[frame - 1];
    const float frameTime = frames[frame];
    const float percent = spCurveTimeline_getCurvePercent(
        &self->super, (frame >> 1) - 1,
        1 - (time - frameTime) / (frames[frame - kRotateEntries] - frameTime));
    // Wrapping the key-to-key difference first turns 170 to -170 into a 20-degree turn (-340 plus
    // one full turn) instead of -340 the long way round.
    float amount = WrapDegrees(frames[frame + 1] - previousRotation);
    amount = WrapDegrees(bone->data->rotation + (previousRotation + amount * percent) - bone->rotation);
    bone->rotation += amount * alpha;
}

void TranslateApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                    float alpha) {
    const spTranslateTimeline* self = reinterpret_cast<const spTranslateTimeline*>(timeline);
    float v[2];
    if (!Sample(&self->super, self->frames, self->framesCount, kTranslateEntries, time, v)) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    // Keys offset the setup position. Example: setup x 10, key 5, current x 0 and alpha 0.5 give 0
    // + (15 - 0) * 0.5 = 7.5; alpha 1 lands exactly on 15.
    bone->x += (bone->data->x + v[0] - bone->x) * alpha;
    bone->y += (bone->data->y + v[1] - bone->y) * alpha;
}

void ScaleApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                float alpha) {
    const spScaleTimeline* self = reinterpret_cast<const spScaleTimeline*>(timeline);
    float v[2];
    if (!Sample(&self->super, self->frames, self->framesCount, kTranslateEntries, time, v)) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    // Scale keys multiply the setup scale instead of adding to it.
    bone->scaleX += (bone->data->scaleX * v[0] - bone->scaleX) * alpha;
    bone->scaleY += (bone->data->scaleY * v[1] - bone->scaleY) * alpha;
}

void ShearApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                float alpha) {
    const spShearTimeline* self = reinterpret_cast<const spShearTimeline*>(timeline);
    float v[2];
    if (!Sample(&self->super, self->frames, self->framesCount, kTranslateEntries, time, v)) return;
    spBone* bone = skeleton->bones[self->boneIndex];
    bone->shearX += (bone->data->shearX + v[0] - bone->shearX) * alpha;
    bone->shearY += (bone->data->shearY + v[1] - bone->shearY) * alpha;
}

void ColorApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                float alpha) {
    const spColorTimeline* self = reinterpret_cast<const spColorTimeline*>(timeline);
    float v[4];
    if (!Sample(&self->super, self->frames, self->framesCount, kColorEntries, time, v)) return;
    spSlot* slot = skeleton->slots[self->slotIndex];
    // Color keys are absolute values, not offsets from setup. With alpha 1 or more the sampled
    // color is assigned outright, so alpha above 1 does not overshoot here.
    if (alpha < 1) {
        slot->r += (v[0] - slot->r) * alpha;
        slot->g += (v[1] - slot->g) * alpha;
        slot->b += (v[2] - slot->b) * alpha;
        slot->a += (v[3] - slot->a) * alpha;
    } else {
        slot->r = v[0];
        slot->g = v[1];
        slot->b = v[2];
        slot->a = v[3];
    }
}

void IkApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
             float alpha) {
    const spIkConstraintTimeline* self = reinterpret_cast<const spIkConstraintTimeline*>(timeline);
    float v[2];
    if (!Sample(&self->super, self->frames, self->framesCount, kIkEntries, time, v)) return;
    spIkConstraint* constraint = skeleton->ikConstraints[self->ikConstraintIndex];
    constraint->mix += (v[0] - constraint->mix) * alpha;
    // The bend direction is never blended: the previous key's holds.
    const float* frames = self->frames;
    float bend;
    // The bend is the frame's last float. At or past the last frame that is framesCount - 1;
    // otherwise it is BinarySearch's next frame minus one, which is the previous key's bend with
    // three floats per frame.
    if (time >= frames[self->framesCount - kIkEntries]) {
        bend = frames[self->framesCount - 1];
    } else {
        bend = frames[BinarySearch(frames, self->framesCount, time, kIkEntries) - 1];
    }
    // setFrame stored the int bend as a float; RealToInt32 converts it back.
    constraint->bendDirection = RealToInt32(bend);
}

void TransformApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                    float alpha) {
    const spTransformConstraintTimeline* self =
        reinterpret_cast<const spTransformConstraintTimeline*>(timeline);
    float v[4];
    if (!Sample(&self->super, self->frames, self->framesCount, kTransformEntries, time, v)) return;
    spTransformConstraint* constraint = skeleton->transformConstraints[self->transformConstraintIndex];
    // Each of the four mixes blends toward its key by alpha, in the order they sit in the frame.
    constraint->rotateMix += (v[0] - constraint->rotateMix) * alpha;
    constraint->translateMix += (v[1] - constraint->translateMix) * alpha;
    constraint->scaleMix += (v[2] - constraint->scaleMix) * alpha;
    constraint->shearMix += (v[3] - constraint->shearMix) * alpha;
}

void PathPositionApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                       float alpha) {
    const spPathConstraintPositionTimeline* self =
        reinterpret_cast<const spPathConstraintPositionTimeline*>(timeline);
    float v[1];
    if (!Sample(&self->super, self->frames, self->framesCount, kPathPositionEntries, time, v)) return;
    spPathConstraint* constraint = skeleton->pathConstraints[self->pathConstraintIndex];
    constraint->position += (v[0] - constraint->position) * alpha;
}

void PathSpacingApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                      float alpha) {
    const spPathConstraintSpacingTimeline* self =
        reinterpret_cast<const spPathConstraintSpacingTimeline*>(timeline);
    float v[1];
    // Spacing frames use the position layout, so kPathPositionEntries serves both kinds.
    if (!Sample(&self->super, self->frames, self->framesCount, kPathPositionEntries, time, v)) return;
    spPathConstraint* constraint = skeleton->pathConstraints[self->pathConstraintIndex];
    constraint->spacing += (v[0] - constraint->spacing) * alpha;
}

void PathMixApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                  float alpha) {
    const spPathConstraintMixTimeline* self = reinterpret_cast<const spPathConstraintMixTimeline*>(timeline);
    float v[2];
    if (!Sample(&self->super, self->frames, self->framesCount, kPathMixEntries, time, v)) return;
    spPathConstraint* constraint = skeleton->pathConstraints[self->pathConstraintIndex];
    constraint->rotateMix += (v[0] - constraint->rotateMix) * alpha;
    constraint->translateMix += (v[1] - constraint->translateMix) * alpha;
}

void AttachmentApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                     float) {
    const spAttachmentTimeline* self = reinterpret_cast<const spAttachmentTimeline*>(timeline);
    const int frame = FrameAtOrBefore(self->frames, self->framesCount, time);
    if (frame < 0) return;
    // A null name clears the slot's attachment; otherwise the name is looked up for this slot
    // index. Attachments switch at keys, so alpha plays no part.
    const char* name = self->attachmentNames[frame];
    spSlot_setAttachment(
        skeleton->slots[self->slotIndex],
        name != nullptr ? spSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name) : nullptr);
}

void EventApply(const spTimeline* timeline, spSkeleton* skeleton, float lastTime, float time,
                spEvent** firedEvents, int* eventsCount, float alpha) {
    const spEventTimeline* self = reinterpret_cast<const spEventTimeline*>(timeline);
    // A null firedEvents means no events are collected. Events fire for keys after lastTime and at
    // or before time.
    if (firedEvents == nullptr || self->framesCount <= 0) return;
    const float* frames = self->frames;
    const int framesCount = self->framesCount;
    if (lastTime > time) {
        // The animation looped: the events after lastTime first, then from
        // the start. The first part runs to no end at all, so that a lastTime
        // however large cannot ask for the same again.
        EventApply(timeline, skeleton, lastTime, std::numeric_limits<float>::infinity(), firedEvents,
                   eventsCount, alpha);
        lastTime = -1;
    } else if (lastTime >= frames[framesCount - 1]) {
        // Every key already lies at or before lastTime, so nothing is left to fire.
        return;
    }
    // time has not yet reached the first key.
    if (time < frames[0]) return;
    int frame;
    // Example with keys 0.2, 0.5, 0.8, lastTime 0.5 and time 0.9: BinarySearch gives frame 2, so
    // only the key at 0.8 fires, and the key at 0.5 is left out. A lastTime before the first key
    // starts from frame 0.
    if (lastTime < frames[0]) {
        frame = 0;
    } else {
        frame = BinarySearch(frames, framesCount, lastTime, 1);
        const float frameTime = frames[frame];
        while (frame > 0 && frames[frame - 1] == frameTime) --frame;
    }
    // The caller's firedEvents must have room beyond *eventsCount. The two passes of a wrapped
    // call cover disjoint times, so each key fires at most once per call. That means
    // spAnimation_eventFramesCount entries are enough for one spAnimation_mix call, starting from
    // an empty count.
    for (; frame < framesCount && time >= frames[frame]; ++frame)
        firedEvents[(*eventsCount)++] = self->events[frame];
}

void DrawOrderApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                    float) {
    const spDrawOrderTimeline* self = reinterpret_cast<const spDrawOrderTimeline*>(timeline);
    const int frame = FrameAtOrBefore(self->frames, self->framesCount, time);
    if (frame < 0) return;
    const int* order = self->drawOrders[frame];
    // A timeline made for another slot count keeps its hands off.
    if (self->slotsCount != skeleton->slotsCount) return;
    // A null order restores the setup order, which is the slots array itself. Otherwise order[i]
    // gives the index of the slot drawn in position i.
    if (order == nullptr) {
        std::memcpy(skeleton->drawOrder, skeleton->slots, sizeof(spSlot*) * skeleton->slotsCount);
    } else {
        for (int i = 0; i < self->slotsCount; ++i) skeleton->drawOrder[i] = skeleton->slots[order[i]];
    }
}

void DeformApply(const spTimeline* timeline, spSkeleton* skeleton, float, float time, spEvent**, int*,
                 float alpha) {
    const spDeformTimeline* self = reinterpret_cast<const spDeformTimeline*>(timeline);
    spSlot* slot = skeleton->slots[self->slotIndex];
    // The timeline applies to its own attachment, or to a mesh that inherits deform from a parent
    // mesh that is that attachment. Any other attachment is left alone.
    if (slot->attachment != self->attachment) {
        if (slot->attachment == nullptr || slot->attachment->type != SP_ATTACHMENT_MESH) return;
        const spMeshAttachment* mesh = reinterpret_cast<const spMeshAttachment*>(slot->attachment);
        if (!mesh->inheritDeform || mesh->parentMesh == nullptr) return;
        if (&mesh->parentMesh->super.super != self->attachment) return;
    }
    const float* frames = self->frames;
    if (self->framesCount <= 0 || time < frames[0]) return;

    const int count = self->frameVerticesCount;
    // The buffer is replaced only when both the current count and the capacity fall short. Freeing
    // first discards the old values, which is why alpha is reset below.
    if (slot->deformCount < count && slot->deformCapacity < count) {
        SP_FREE(slot->deform);
        slot->deform = SP_MALLOC(float, count);
        slot->deformCapacity = count;
    }
    // When the vertex count has changed, the old contents (or a fresh, unset buffer) give nothing
    // to blend from, so alpha 1 overwrites every vertex.
    if (slot->deformCount != count) alpha = 1;
    slot->deformCount = count;
    float* deform = slot->deform;

    // There is one float per frame here, so the last key's vertices are at
    // frameVertices[framesCount - 1].
    if (time >= frames[self->framesCount - 1]) {
        const float* last = self->frameVertices[self->framesCount - 1];
        if (alpha < 1) {
            for (int i = 0; i < count; ++i) deform[i] += (last[i] - deform[i]) * alpha;
        } else {
            std::memcpy(deform, last, sizeof(float) * count);
        }
        return;
    }
    // With step 1, the returned index is the next frame itself, and frame - 1 is both the previous
    // key and the segment index.
    const int frame = BinarySearch(frames, self->framesCount, time, 1);
    const float frameTime = frames[frame];
    const float percent = spCurveTimeline_getCurvePercent(
        &self->super, frame - 1, 1 - (time - frameTime) / (frames[frame - 1] - frameTime));
    const float* previous = self->frameVertices[frame - 1];
    const float* next = self->frameVertices[frame];
    if (alpha < 1) {
        for (int i = 0; i < count; ++i) {
            const float value = previous[i] + (next[i] - previous[i]) * percent;
            deform[i] += (value - deform[i]) * alpha;
        }
    } else {
        for (int i = 0; i < count; ++i) deform[i] = previous[i] + (next[i] - previous[i]) * percent;
    }
}

} // namespace

// --- The common head and curves ---

void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time,
                      spEvent** firedEvents, int* eventsCount, float alpha) {
    // Dispatches to the kind's apply routine, set when the timeline was created.
    self->apply(self, skeleton, lastTime, time, firedEvents, eventsCount, alpha);
}

void spCurveTimeline_setLinear(spCurveTimeline* self, int segmentIndex) {
    // An out-of-range segment is ignored and nothing is written.
    if (segmentIndex < 0 || segmentIndex >= self->segmentsCount) return;
    self->curves[segmentIndex * kCurveTableSize] = kCurveLinear;
}

void spCurveTimeline_setStepped(spCurveTimeline* self, int segmentIndex) {
    if (segmentIndex < 0 || segmentIndex >= self->segmentsCount) return;
    self->curves[segmentIndex * kCurveTableSize] = kCurveStepped;
}

// The Bézier from (0, 0) to (1, 1) through the control points, sampled at
// nine parameters by forward differences.
void spCurveTimeline_setCurve(spCurveTimeline* self, int segmentIndex, float cx1, float cy1, float cx2,
                              float cy2) {
    if (segmentIndex < 0 || segmentIndex >= self->segmentsCount) return;
    // With end points 0 and 1, x(t) = 3·cx1·t + 3·tmp1x·t² + tmp2x·t³, and y follows the same
    // form. For a step of 0.1, the first, second and third differences at t = 0 are the sums below
    // (0.3 = 3·0.1, 0.03 = 3·0.01, 0.001 = 0.1³). Each loop turn adds them to reach the next
    // sample. Example: cx1 = 1/3 and cx2 = 2/3 make tmp1x and tmp2x 0, giving x samples 0.1, 0.2,
    // … 0.9.
    const float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    const float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    float dfx = cx1 * 0.3f + tmp1x * 0.03f + tmp2x * 0.001f;
    float dfy = cy1 * 0.3f + tmp1y * 0.03f + tmp2y * 0.001f;
    float ddfx = tmp1x * 0.06f + tmp2x * 0.006f, ddfy = tmp1y * 0.06f + tmp2y * 0.006f;
    const float dddfx = tmp2x * 0.006f, dddfy = tmp2y * 0.006f;
    float* curve = self->curves + segmentIndex * kCurveTableSize;
    // curve[0] marks the segment as sampled; the x, y pairs follow it.
    curve[0] = kCurveBezier;
    float x = dfx, y = dfy;
    for (int i = 1; i < kCurveTableSize; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float spCurveTimeline_getCurvePercent(const spCurveTimeline* self, int segmentIndex, float percent) {
    // percent is clamped to [0, 1], and a segment outside the table counts as linear.
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    if (segmentIndex < 0 || segmentIndex >= self->segmentsCount) return percent;
    const float* curve = self->curves + segmentIndex * kCurveTableSize;
    const float type = curve[0];
    if (type == kCurveLinear) return percent;
    // Stepped holds the previous key's value until the next key.
    if (type == kCurveStepped) return 0;
    float prevX = 0, prevY = 0;
    // Finds the first sample whose x is at or past percent and interpolates y linearly from the
    // previous sample, or from (0, 0) for the first. With the straight-line samples 0.1 … 0.9,
    // percent 0.25 meets x 0.3 and gives 0.2 + 0.1 · 0.05 / 0.1 = 0.25.
    for (int i = 1; i < kCurveTableSize; i += 2) {
        const float x = curve[i];
        if (x >= percent) {
            if (i > 1) {
                prevX = curve[i - 2];
                prevY = curve[i - 1];
            }
            return prevY + (curve[i + 1] - prevY) * (percent - prevX) / (x - prevX);
        }
    }
    // Past the last sample, interpolates toward the end point (1, 1).
    const float x = curve[kCurveTableSize - 2], y = curve[kCurveTableSize - 1];
    return y + (1 - y) * (percent - x) / (1 - x);
}

// --- Kinds with values ---

spRotateTimeline* spRotateTimeline_create(int framesCount) {
    return CreateValued<spRotateTimeline>(framesCount, kRotateEntries, SP_TIMELINE_ROTATE, RotateApply);
}

// frameIndex counts frames and must be below the count passed to create. It is scaled here to the
// frame's first float, and the other setters follow the same rule.
void spRotateTimeline_setFrame(spRotateTimeline* self, int frameIndex, float time, float angle) {
    frameIndex *= kRotateEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = angle;
}

spTranslateTimeline* spTranslateTimeline_create(int framesCount) {
    return CreateValued<spTranslateTimeline>(framesCount, kTranslateEntries, SP_TIMELINE_TRANSLATE,
                                             TranslateApply);
}

void spTranslateTimeline_setFrame(spTranslateTimeline* self, int frameIndex, float time, float x, float y) {
    frameIndex *= kTranslateEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = x;
    self->frames[frameIndex + 2] = y;
}

spScaleTimeline* spScaleTimeline_create(int framesCount) {
    return CreateValued<spScaleTimeline>(framesCount, kTranslateEntries, SP_TIMELINE_SCALE, ScaleApply);
}

void spScaleTimeline_setFrame(spScaleTimeline* self, int frameIndex, float time, float x, float y) {
    // The scale record is passed where a translate record is expected, so the two share the time,
    // x, y layout; shear does the same below.
    spTranslateTimeline_setFrame(self, frameIndex, time, x, y);
}

spShearTimeline* spShearTimeline_create(int framesCount) {
    return CreateValued<spShearTimeline>(framesCount, kTranslateEntries, SP_TIMELINE_SHEAR, ShearApply);
}

void spShearTimeline_setFrame(spShearTimeline* self, int frameIndex, float time, float x, float y) {
    spTranslateTimeline_setFrame(self, frameIndex, time, x, y);
}

spColorTimeline* spColorTimeline_create(int framesCount) {
    return CreateValued<spColorTimeline>(framesCount, kColorEntries, SP_TIMELINE_COLOR, ColorApply);
}

void spColorTimeline_setFrame(spColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                              float a) {
    frameIndex *= kColorEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = r;
    self->frames[frameIndex + 2] = g;
    self->frames[frameIndex + 3] = b;
    self->frames[frameIndex + 4] = a;
}

spIkConstraintTimeline* spIkConstraintTimeline_create(int framesCount) {
    return CreateValued<spIkConstraintTimeline>(framesCount, kIkEntries, SP_TIMELINE_IKCONSTRAINT, IkApply);
}

void spIkConstraintTimeline_setFrame(spIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection) {
    frameIndex *= kIkEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = mix;
    // The bend is stored as a float alongside the frame's other floats, and IkApply converts it
    // back.
    self->frames[frameIndex + 2] = static_cast<float>(bendDirection);
}

spTransformConstraintTimeline* spTransformConstraintTimeline_create(int framesCount) {
    return CreateValued<spTransformConstraintTimeline>(framesCount, kTransformEntries,
                                                       SP_TIMELINE_TRANSFORMCONSTRAINT, TransformApply);
}

void spTransformConstraintTimeline_setFrame(spTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix,
                                            float shearMix) {
    frameIndex *= kTransformEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = rotateMix;
    self->frames[frameIndex + 2] = translateMix;
    self->frames[frameIndex + 3] = scaleMix;
    self->frames[frameIndex + 4] = shearMix;
}

spPathConstraintPositionTimeline* spPathConstraintPositionTimeline_create(int framesCount) {
    return CreateValued<spPathConstraintPositionTimeline>(
        framesCount, kPathPositionEntries, SP_TIMELINE_PATHCONSTRAINTPOSITION, PathPositionApply);
}

void spPathConstraintPositionTimeline_setFrame(spPathConstraintPositionTimeline* self, int frameIndex,
                                               float time, float value) {
    frameIndex *= kPathPositionEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = value;
}

spPathConstraintSpacingTimeline* spPathConstraintSpacingTimeline_create(int framesCount) {
    return CreateValued<spPathConstraintSpacingTimeline>(framesCount, kPathPositionEntries,
                                                         SP_TIMELINE_PATHCONSTRAINTSPACING, PathSpacingApply);
}

void spPathConstraintSpacingTimeline_setFrame(spPathConstraintSpacingTimeline* self, int frameIndex,
                                              float time, float value) {
    // Spacing reuses the position setter, because the two records share a layout.
    spPathConstraintPositionTimeline_setFrame(self, frameIndex, time, value);
}

spPathConstraintMixTimeline* spPathConstraintMixTimeline_create(int framesCount) {
    return CreateValued<spPathConstraintMixTimeline>(framesCount, kPathMixEntries,
                                                     SP_TIMELINE_PATHCONSTRAINTMIX, PathMixApply);
}

void spPathConstraintMixTimeline_setFrame(spPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix) {
    frameIndex *= kPathMixEntries;
    self->frames[frameIndex] = time;
    self->frames[frameIndex + 1] = rotateMix;
    self->frames[frameIndex + 2] = translateMix;
}

// --- Attachment, event, draw order and deform ---

spAttachmentTimeline* spAttachmentTimeline_create(int framesCount) {
    // Attachment, event and draw-order timelines keep one float per frame and no curve table,
    // since their values switch at keys instead of blending.
    spAttachmentTimeline* self = SP_NEW(spAttachmentTimeline);
    InitTimeline(
        &self->super, SP_TIMELINE_ATTACHMENT,
        [](spTimeline* timeline) {
            spAttachmentTimeline* t = reinterpret_cast<spAttachmentTimeline*>(timeline);
            for (int i = 0; i < t->framesCount; ++i) SP_FREE(t->attachmentNames[i]);
            SP_FREE(t->attachmentNames);
            SP_FREE(t->frames);
            SP_FREE(t);
        },
        AttachmentApply);
    self->framesCount = Positive(framesCount);
    self->frames = SP_CALLOC(float, self->framesCount);
    self->attachmentNames = SP_CALLOC(const char*, self->framesCount);
    return self;
}

void spAttachmentTimeline_setFrame(spAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName) {
    self->frames[frameIndex] = time;
    // Setting a frame again frees the name it held before storing a fresh copy, and dispose frees
    // every copy.
    SP_FREE(self->attachmentNames[frameIndex]);
    self->attachmentNames[frameIndex] = _spCopyString(attachmentName);
}

spEventTimeline* spEventTimeline_create(int framesCount) {
    spEventTimeline* self = SP_NEW(spEventTimeline);
    InitTimeline(
        &self->super, SP_TIMELINE_EVENT,
        [](spTimeline* timeline) {
            spEventTimeline* t = reinterpret_cast<spEventTimeline*>(timeline);
            for (int i = 0; i < t->framesCount; ++i) spEvent_dispose(t->events[i]);
            SP_FREE(t->events);
            SP_FREE(t->frames);
            SP_FREE(t);
        },
        EventApply);
    self->framesCount = Positive(framesCount);
    self->frames = SP_CALLOC(float, self->framesCount);
    self->events = SP_CALLOC(spEvent*, self->framesCount);
    return self;
}

void spEventTimeline_setFrame(spEventTimeline* self, int frameIndex, spEvent* event) {
    // The frame's time comes from the event itself. The timeline takes ownership of the event: it
    // disposes any event the frame held before, and disposes every event on dispose.
    self->frames[frameIndex] = event->time;
    spEvent_dispose(self->events[frameIndex]);
    self->events[frameIndex] = event;
}

spDrawOrderTimeline* spDrawOrderTimeline_create(int framesCount, int slotsCount) {
    spDrawOrderTimeline* self = SP_NEW(spDrawOrderTimeline);
    InitTimeline(
        &self->super, SP_TIMELINE_DRAWORDER,
        [](spTimeline* timeline) {
            spDrawOrderTimeline* t = reinterpret_cast<spDrawOrderTimeline*>(timeline);
            for (int i = 0; i < t->framesCount; ++i) SP_FREE(t->drawOrders[i]);
            SP_FREE(t->drawOrders);
            SP_FREE(t->frames);
            SP_FREE(t);
        },
        DrawOrderApply);
    // slotsCount is fixed here. Every order set later is copied as that many ints, and
    // DrawOrderApply skips skeletons with a different slot count.
    self->framesCount = Positive(framesCount);
    self->frames = SP_CALLOC(float, self->framesCount);
    self->drawOrders = SP_CALLOC(const int*, self->framesCount);
    self->slotsCount = Positive(slotsCount);
    return self;
}

void spDrawOrderTimeline_setFrame(spDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder) {
    self->frames[frameIndex] = time;
    SP_FREE(self->drawOrders[frameIndex]);
    // A null draw order stays null, and DrawOrderApply reads that as the setup order.
    if (drawOrder == nullptr) {
        self->drawOrders[frameIndex] = nullptr;
    } else {
        // At least one int is allocated, so a zero slot count still gets a buffer.
        int* copy = SP_MALLOC(int, self->slotsCount > 0 ? self->slotsCount : 1);
        std::memcpy(copy, drawOrder, sizeof(int) * self->slotsCount);
        self->drawOrders[frameIndex] = copy;
    }
}

// Unlike the other kinds that switch at keys, deform blends between keys. So it keeps one float
// per frame and a curve table, plus a copied vertex array for each frame.
spDeformTimeline* spDeformTimeline_create(int framesCount, int frameVerticesCount) {
    spDeformTimeline* self = SP_NEW(spDeformTimeline);
    InitTimeline(
        &self->super.super, SP_TIMELINE_DEFORM,
        [](spTimeline* timeline) {
            spDeformTimeline* t = reinterpret_cast<spDeformTimeline*>(timeline);
            for (int i = 0; i < t->framesCount; ++i) SP_FREE(t->frameVertices[i]);
            SP_FREE(t->frameVertices);
            SP_FREE(t->frames);
            SP_FREE(t->super.curves);
            SP_FREE(t);
        },
        DeformApply);
    InitCurves(&self->super, Positive(framesCount));
    self->framesCount = Positive(framesCount);
    self->frames = SP_CALLOC(float, self->framesCount);
    self->frameVertices = SP_CALLOC(const float*, self->framesCount);
    self->frameVerticesCount = Positive(frameVerticesCount);
    return self;
}

void spDeformTimeline_setFrame(spDeformTimeline* self, int frameIndex, float time, const float* vertices) {
    self->frames[frameIndex] = time;
    SP_FREE(self->frameVertices[frameIndex]);
    // vertices must hold frameVerticesCount floats. The timeline owns the copy and frees it on
    // replacement or dispose.
    float* copy = SP_MALLOC(float, self->frameVerticesCount > 0 ? self->frameVerticesCount : 1);
    std::memcpy(copy, vertices, sizeof(float) * self->frameVerticesCount);
    self->frameVertices[frameIndex] = copy;
}

// --- Animations ---

void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** firedEvents, int* eventsCount) {
    // Applies at full weight, alpha 1.
    spAnimation_mix(self, skeleton, lastTime, time, loop, firedEvents, eventsCount, 1);
}

void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEvent** firedEvents, int* eventsCount, float alpha) {
    // Looping wraps both times into one duration; a duration of 0 skips fmod, which would
    // otherwise give NaN. Example: duration 2, time 4.2 and lastTime 3.9 become 0.2 and 1.9, and
    // since lastTime is then above time, EventApply takes its wrapped branch. A lastTime of 0 or
    // below is left unchanged.
    if (loop && self->duration != 0) {
        time = std::fmod(time, self->duration);
        if (lastTime > 0) lastTime = std::fmod(lastTime, self->duration);
    }
    // Timelines apply in array order, each with the same times and alpha.
    for (int i = 0; i < self->timelinesCount; ++i) {
        spTimeline_apply(self->timelines[i], skeleton, lastTime, time, firedEvents, eventsCount, alpha);
    }
}

int spAnimation_eventFramesCount(const spAnimation* self) {
    // Event timelines have one float per frame, so framesCount is their key count; other kinds are
    // skipped.
    int count = 0;
    for (int i = 0; i < self->timelinesCount; ++i) {
        const spTimeline* timeline = self->timelines[i];
        if (timeline->type == SP_TIMELINE_EVENT)
            count += reinterpret_cast<const spEventTimeline*>(timeline)->framesCount;
    }
    return count;
}
