// The setup-data records: creation, disposal, skins and lookups by name, and
// the check that every index the data holds stays in range.
#include "skeleton/runtime/skeleton_data.h"

#include <cstring>

#include "skeleton/runtime/extension.h"

// Scale and both inherit flags start at 1, the rest at zero. The name goes through _spCopyString
// and is freed by spBoneData_dispose. `parent` is only referenced: its record is disposed from the
// skeleton data's bone list.
spBoneData* spBoneData_create(int index, const char* name, spBoneData* parent) {
    spBoneData* self = SP_NEW(spBoneData);
    self->index = index;
    self->name = _spCopyString(name);
    self->parent = parent;
    self->scaleX = 1;
    self->scaleY = 1;
    self->inheritRotation = 1;
    self->inheritScale = 1;
    return self;
}

void spBoneData_dispose(spBoneData* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self);
}

// Colour starts at opaque white with all four channels at 1. Blend mode starts at 0, which is
// SP_BLEND_MODE_NORMAL, and the attachment name starts null.
spSlotData* spSlotData_create(int index, const char* name, spBoneData* boneData) {
    spSlotData* self = SP_NEW(spSlotData);
    self->index = index;
    self->name = _spCopyString(name);
    self->boneData = boneData;
    self->r = self->g = self->b = self->a = 1;
    return self;
}

// Frees only the two strings the slot holds; `boneData` is disposed through the skeleton data's
// bone list.
void spSlotData_dispose(spSlotData* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self->attachmentName);
    SP_FREE(self);
}

// Frees the previous name before storing the new one, so repeated calls hold one string at a time.
void spSlotData_setAttachmentName(spSlotData* self, const char* attachmentName) {
    SP_FREE(self->attachmentName);
    self->attachmentName = _spCopyString(attachmentName);
}

spEventData* spEventData_create(const char* name) {
    spEventData* self = SP_NEW(spEventData);
    self->name = _spCopyString(name);
    return self;
}

void spEventData_dispose(spEventData* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self->stringValue);
    SP_FREE(self);
}

// The event refers to its data without owning it: spEvent_dispose frees only the event's own
// stringValue.
spEvent* spEvent_create(float time, spEventData* data) {
    spEvent* self = SP_NEW(spEvent);
    self->data = data;
    self->time = time;
    return self;
}

void spEvent_dispose(spEvent* self) {
    if (self == nullptr) return;
    SP_FREE(self->stringValue);
    SP_FREE(self);
}

// bendDirection 1 and mix 1 are the defaults that hold when a reader sets nothing.
spIkConstraintData* spIkConstraintData_create(const char* name) {
    spIkConstraintData* self = SP_NEW(spIkConstraintData);
    self->name = _spCopyString(name);
    self->bendDirection = 1;
    self->mix = 1;
    return self;
}

// Frees the bones array only; the bone records it lists are disposed by the skeleton data.
void spIkConstraintData_dispose(spIkConstraintData* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self->bones);
    SP_FREE(self);
}

spTransformConstraintData* spTransformConstraintData_create(const char* name) {
    spTransformConstraintData* self = SP_NEW(spTransformConstraintData);
    self->name = _spCopyString(name);
    return self;
}

void spTransformConstraintData_dispose(spTransformConstraintData* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self->bones);
    SP_FREE(self);
}

spPathConstraintData* spPathConstraintData_create(const char* name) {
    spPathConstraintData* self = SP_NEW(spPathConstraintData);
    self->name = _spCopyString(name);
    return self;
}

void spPathConstraintData_dispose(spPathConstraintData* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self->bones);
    SP_FREE(self);
}

// --- Skins ---

spSkin* spSkin_create(const char* name) {
    spSkin* self = SP_NEW(spSkin);
    self->name = _spCopyString(name);
    return self;
}

// The skin owns each entry's attachment and disposes it along with the entry and its name.
void spSkin_dispose(spSkin* self) {
    if (self == nullptr) return;
    spSkinEntry* entry = self->entries;
    while (entry != nullptr) {
        spSkinEntry* next = entry->next;
        spAttachment_dispose(entry->attachment);
        SP_FREE(entry->name);
        SP_FREE(entry);
        entry = next;
    }
    SP_FREE(self->name);
    SP_FREE(self);
}

// Does not look for an existing slot and name. A duplicate is simply another entry, and both are
// disposed with the skin.
void spSkin_addAttachment(spSkin* self, int slotIndex, const char* name, spAttachment* attachment) {
    spSkinEntry* entry = SP_NEW(spSkinEntry);
    entry->slotIndex = slotIndex;
    entry->name = _spCopyString(name);
    entry->attachment = attachment;
    entry->next = self->entries;
    self->entries = entry;
}

// Linear search with an exact strcmp match. Entries stored with slotIndex -1 never match a
// caller's real slot index.
spAttachment* spSkin_getAttachment(const spSkin* self, int slotIndex, const char* name) {
    for (const spSkinEntry* entry = self->entries; entry != nullptr; entry = entry->next)
        if (entry->slotIndex == slotIndex && std::strcmp(entry->name, name) == 0) return entry->attachment;
    return nullptr;
}

// Counts only entries of the given slot, in list order, newest first. Example: adding A on slot 1,
// B on slot 2, then C on slot 1 gives the list C, B, A. Index 0 is C, index 1 is A, and 2 or more
// is null.
const char* spSkin_getAttachmentName(const spSkin* self, int slotIndex, int attachmentIndex) {
    int i = 0;
    for (const spSkinEntry* entry = self->entries; entry != nullptr; entry = entry->next) {
        if (entry->slotIndex != slotIndex) continue;
        if (i == attachmentIndex) return entry->name;
        ++i;
    }
    return nullptr;
}

// --- Animations ---

void spTimeline_dispose(spTimeline* self) {
    // Dispatches through the timeline's own dispose, so each kind frees what it added. A null
    // timeline or a null function does nothing.
    if (self != nullptr && self->dispose != nullptr) self->dispose(self);
}

spAnimation* spAnimation_create(const char* name, int timelinesCount) {
    spAnimation* self = SP_NEW(spAnimation);
    self->name = _spCopyString(name);
    // Negative counts become zero. The zeroed array lets dispose run over places never filled,
    // since spTimeline_dispose skips null.
    self->timelinesCount = timelinesCount > 0 ? timelinesCount : 0;
    self->timelines = SP_CALLOC(spTimeline*, self->timelinesCount);
    return self;
}

void spAnimation_dispose(spAnimation* self) {
    if (self == nullptr) return;
    for (int i = 0; i < self->timelinesCount; ++i) spTimeline_dispose(self->timelines[i]);
    SP_FREE(self->timelines);
    SP_FREE(self->name);
    SP_FREE(self);
}

// --- Skeleton data ---

spSkeletonData* spSkeletonData_create() {
    // Every field starts zero: no lists, zero counts, no default skin.
    return SP_NEW(spSkeletonData);
}

// Bones are freed first although slots and constraints point at them. The slot and constraint
// dispose functions here free only their own memory and never read through those pointers.
void spSkeletonData_dispose(spSkeletonData* self) {
    if (self == nullptr) return;
    for (int i = 0; i < self->bonesCount; ++i) spBoneData_dispose(self->bones[i]);
    SP_FREE(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) spSlotData_dispose(self->slots[i]);
    SP_FREE(self->slots);
    for (int i = 0; i < self->skinsCount; ++i) spSkin_dispose(self->skins[i]);
    SP_FREE(self->skins);
    for (int i = 0; i < self->eventsCount; ++i) spEventData_dispose(self->events[i]);
    SP_FREE(self->events);
    for (int i = 0; i < self->animationsCount; ++i) spAnimation_dispose(self->animations[i]);
    SP_FREE(self->animations);
    for (int i = 0; i < self->ikConstraintsCount; ++i) spIkConstraintData_dispose(self->ikConstraints[i]);
    SP_FREE(self->ikConstraints);
    for (int i = 0; i < self->transformConstraintsCount; ++i)
        spTransformConstraintData_dispose(self->transformConstraints[i]);
    SP_FREE(self->transformConstraints);
    for (int i = 0; i < self->pathConstraintsCount; ++i)
        spPathConstraintData_dispose(self->pathConstraints[i]);
    SP_FREE(self->pathConstraints);
    SP_FREE(self->hash);
    SP_FREE(self->version);
    SP_FREE(self);
}

namespace {

// The first record of a list whose name equals `name` exactly, with its index.
template <typename T>
int FindIndex(T* const* list, int count, const char* name) {
    // strcmp reads both sides, so every listed record needs a non-null name. A null search name
    // returns -1 before any compare.
    if (name == nullptr) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(list[i]->name, name) == 0) return i;
    return -1;
}

template <typename T>
T* Find(T* const* list, int count, const char* name) {
    // Returns the first match, so with duplicate names the later records cannot be reached by
    // name.
    const int i = FindIndex(list, count, name);
    return i >= 0 ? list[i] : nullptr;
}

} // namespace

spBoneData* spSkeletonData_findBone(const spSkeletonData* self, const char* boneName) {
    return Find(self->bones, self->bonesCount, boneName);
}
int spSkeletonData_findBoneIndex(const spSkeletonData* self, const char* boneName) {
    return FindIndex(self->bones, self->bonesCount, boneName);
}
spSlotData* spSkeletonData_findSlot(const spSkeletonData* self, const char* slotName) {
    return Find(self->slots, self->slotsCount, slotName);
}
int spSkeletonData_findSlotIndex(const spSkeletonData* self, const char* slotName) {
    return FindIndex(self->slots, self->slotsCount, slotName);
}
spSkin* spSkeletonData_findSkin(const spSkeletonData* self, const char* skinName) {
    return Find(self->skins, self->skinsCount, skinName);
}
spEventData* spSkeletonData_findEvent(const spSkeletonData* self, const char* eventName) {
    return Find(self->events, self->eventsCount, eventName);
}
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* self, const char* animationName) {
    return Find(self->animations, self->animationsCount, animationName);
}
spIkConstraintData* spSkeletonData_findIkConstraint(const spSkeletonData* self, const char* constraintName) {
    return Find(self->ikConstraints, self->ikConstraintsCount, constraintName);
}
spTransformConstraintData* spSkeletonData_findTransformConstraint(const spSkeletonData* self,
                                                                  const char* constraintName) {
    return Find(self->transformConstraints, self->transformConstraintsCount, constraintName);
}
spPathConstraintData* spSkeletonData_findPathConstraint(const spSkeletonData* self,
                                                        const char* constraintName) {
    return Find(self->pathConstraints, self->pathConstraintsCount, constraintName);
}

// --- The range check ---

namespace {

// `bone` is the listed bone of its own index.
bool Listed(const spSkeletonData* data, const spBoneData* bone) {
    // Checks identity, not just range: a record whose index is in range but is not the one stored
    // at that place fails.
    return bone != nullptr && bone->index >= 0 && bone->index < data->bonesCount &&
           data->bones[bone->index] == bone;
}

bool ListedSlot(const spSkeletonData* data, const spSlotData* slot) {
    return slot != nullptr && slot->index >= 0 && slot->index < data->slotsCount &&
           data->slots[slot->index] == slot;
}

const char* CheckBones(const spSkeletonData* data, spBoneData* const* bones, int count) {
    // A negative count, or a positive count with no array, is rejected before any element is read;
    // an empty list passes.
    if (count < 0 || (count > 0 && bones == nullptr)) return "Constraint bone list is malformed";
    for (int i = 0; i < count; ++i)
        if (!Listed(data, bones[i])) return "Constraint bone is not a bone of the skeleton";
    return nullptr;
}

} // namespace

const char* spSkeletonData_check(const spSkeletonData* self) {
    for (int i = 0; i < self->bonesCount; ++i) {
        const spBoneData* bone = self->bones[i];
        // Each bone must sit at its own index and have a name, which is what Listed relies on for
        // every later link.
        if (bone == nullptr || bone->index != i || bone->name == nullptr) return "Bone index out of order";
        // A parent index below the bone's own means parents are listed first, which also rules out
        // cycles. Example: bone 2 with parent 3 fails, and so does a bone that is its own parent.
        if (bone->parent != nullptr && (!Listed(self, bone->parent) || bone->parent->index >= i))
            return "Bone parent must be a bone listed before it";
    }
    for (int i = 0; i < self->slotsCount; ++i) {
        const spSlotData* slot = self->slots[i];
        if (slot == nullptr || slot->index != i || slot->name == nullptr) return "Slot index out of order";
        // A slot's bone must be the listed record, not just any bone data.
        if (!Listed(self, slot->boneData)) return "Slot bone is not a bone of the skeleton";
    }
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        const spIkConstraintData* ik = self->ikConstraints[i];
        if (ik == nullptr || ik->name == nullptr) return "IK constraint is missing";
        if (const char* error = CheckBones(self, ik->bones, ik->bonesCount)) return error;
        // IK and transform targets must be bones; a path constraint's target must be a slot, as
        // tested below.
        if (!Listed(self, ik->target)) return "IK target is not a bone of the skeleton";
    }
    for (int i = 0; i < self->transformConstraintsCount; ++i) {
        const spTransformConstraintData* tc = self->transformConstraints[i];
        if (tc == nullptr || tc->name == nullptr) return "Transform constraint is missing";
        if (const char* error = CheckBones(self, tc->bones, tc->bonesCount)) return error;
        if (!Listed(self, tc->target)) return "Transform constraint target is not a bone of the skeleton";
    }
    for (int i = 0; i < self->pathConstraintsCount; ++i) {
        const spPathConstraintData* pc = self->pathConstraints[i];
        if (pc == nullptr || pc->name == nullptr) return "Path constraint is missing";
        if (const char* error = CheckBones(self, pc->bones, pc->bonesCount)) return error;
        if (!ListedSlot(self, pc->target)) return "Path constraint target is not a slot of the skeleton";
    }
    for (int i = 0; i < self->skinsCount; ++i) {
        const spSkin* skin = self->skins[i];
        if (skin == nullptr) return "Skin is missing";
        for (const spSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next) {
            // -1 names no slot: such entries are passed over by every lookup.
            if (entry->slotIndex < -1 || entry->slotIndex >= self->slotsCount)
                return "Skin attachment slot index out of range";
            // Entries without an attachment are skipped. Each other attachment is tested against
            // the bone count, and its message is returned as is.
            if (entry->attachment == nullptr) continue;
            if (const char* error = spAttachment_check(entry->attachment, self->bonesCount)) return error;
        }
    }
    if (self->defaultSkin != nullptr) {
        bool listed = false;
        // Matches by pointer: a default skin with the same name as a listed skin but a different
        // record fails.
        for (int i = 0; i < self->skinsCount; ++i) listed = listed || self->skins[i] == self->defaultSkin;
        if (!listed) return "Default skin is not a skin of the skeleton";
    }
    // Null means every test passed; otherwise the message of the first failure is returned.
    return nullptr;
}
