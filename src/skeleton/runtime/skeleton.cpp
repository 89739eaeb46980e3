// Posed skeletons and slots: creation from checked setup data, the update
// cache, the setup pose, skins and attachment changes.
//
// The update cache is the pose's one linear pass. Sorting a bone adds its
// unsorted ancestors first, then the bone; each constraint goes in after the
// bones it reads (its target, for a path constraint every bone its path's
// vertices hang on) and the bones it moves; the children of the moved bones
// are then unmarked, so they are added again after the constraint and see its
// result. IK constraints come first, shallowest first, then path, then
// transform constraints, then every bone not yet added.
#include "skeleton/runtime/skeleton.h"

#include <cstring>

#include "core/base/support_output.h"
#include "skeleton/runtime/extension.h"

// --- Slots ---

spSlot* spSlot_create(spSlotData* data, spBone* bone) {
    // The slot's bone must already belong to a skeleton, because the setup pose that follows reads
    // that skeleton's time and skins to stamp and find the attachment.
    spSlot* self = SP_NEW(spSlot);
    self->data = data;
    self->bone = bone;
    spSlot_setToSetupPose(self);
    return self;
}

// Frees only the deform buffer and the slot; the attachment it points to is left alone, and a null
// slot does nothing.
void spSlot_dispose(spSlot* self) {
    if (self == nullptr) return;
    SP_FREE(self->deform);
    SP_FREE(self);
}

void spSlot_setAttachment(spSlot* self, spAttachment* attachment) {
    // Setting the attachment it already has keeps both its time and its deform values.
    if (attachment == self->attachment) return;
    self->attachment = attachment;
    // Stores the skeleton's clock at the change rather than an age, so the age grows as
    // spSkeleton_update advances time with no per-slot work.
    self->attachmentTime = self->bone->skeleton->time;
    // Empties the deform values but keeps the buffer and its capacity for reuse.
    self->deformCount = 0;
}

void spSlot_setAttachmentTime(spSlot* self, float time) {
    // Stores the clock value at which the attachment would have been set. Example: at skeleton
    // time 5, an age of 2 stores 3; after spSkeleton_update(1.5) the getter returns 6.5 - 3 = 3.5.
    self->attachmentTime = self->bone->skeleton->time - time;
}

float spSlot_getAttachmentTime(const spSlot* self) {
    return self->bone->skeleton->time - self->attachmentTime;
}

void spSlot_setToSetupPose(spSlot* self) {
    const spSlotData* data = self->data;
    self->r = data->r;
    self->g = data->g;
    self->b = data->b;
    self->a = data->a;
    // With no setup attachment the slot ends empty; the colour above is reset either way.
    if (data->attachmentName == nullptr) {
        spSlot_setAttachment(self, nullptr);
        return;
    }
    // Cleared first, so that finding the same attachment restarts its time
    // and empties its deform.
    self->attachment = nullptr;
    // The current skin is searched before the default skin.
    spSlot_setAttachment(
        self, spSkeleton_getAttachmentForSlotIndex(self->bone->skeleton, data->index, data->attachmentName));
}

// --- Creation ---

spSkeleton* spSkeleton_create(spSkeletonData* data) {
    // Validated before anything is allocated, so rejected data leaks nothing and the loops below
    // index bones and slots without bounds checks.
    if (const char* error = spSkeletonData_check(data)) {
        ReportSkeletonError(error);
        return nullptr;
    }
    spSkeleton* self = SP_NEW(spSkeleton);
    self->data = data;

    self->bonesCount = data->bonesCount;
    self->bones = SP_CALLOC(spBone*, data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) {
        spBoneData* boneData = data->bones[i];
        // The parent is read from bones already created, so the data must list each parent before
        // its children; a parent listed later would still be an unset entry here.
        spBone* parent = boneData->parent != nullptr ? self->bones[boneData->parent->index] : nullptr;
        self->bones[i] = spBone_create(boneData, self, parent);
    }
    // Children arrays are built in three passes: count each parent's children, allocate exactly
    // that many and zero the count, then use the count as a fill index, which leaves children in
    // bone-list order.
    for (int i = 0; i < self->bonesCount; ++i)
        if (spBone* parent = self->bones[i]->parent) ++parent->childrenCount;
    for (int i = 0; i < self->bonesCount; ++i) {
        spBone* bone = self->bones[i];
        bone->children = SP_CALLOC(spBone*, bone->childrenCount);
        bone->childrenCount = 0;
    }
    for (int i = 0; i < self->bonesCount; ++i)
        if (spBone* parent = self->bones[i]->parent)
            parent->children[parent->childrenCount++] = self->bones[i];
    // The first bone is taken as the root; an empty bone list leaves none.
    self->root = self->bonesCount > 0 ? self->bones[0] : nullptr;

    self->slotsCount = data->slotsCount;
    self->slots = SP_CALLOC(spSlot*, data->slotsCount);
    for (int i = 0; i < data->slotsCount; ++i) {
        spSlotData* slotData = data->slots[i];
        // Each slot's bone is found by its data's index, and slot creation needs the bone's
        // skeleton link set above.
        self->slots[i] = spSlot_create(slotData, self->bones[slotData->boneData->index]);
    }
    // The draw order starts as a copy of the slot list in its own array, so reordering it never
    // moves slots.
    self->drawOrder = SP_CALLOC(spSlot*, data->slotsCount);
    if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * self->slotsCount);

    self->ikConstraintsCount = data->ikConstraintsCount;
    self->ikConstraints = SP_CALLOC(spIkConstraint*, data->ikConstraintsCount);
    for (int i = 0; i < data->ikConstraintsCount; ++i)
        self->ikConstraints[i] = spIkConstraint_create(data->ikConstraints[i], self);
    // Left to be filled by spSkeleton_updateCache, which sorts the IK constraints into it.
    self->ikConstraintsSorted = SP_CALLOC(spIkConstraint*, data->ikConstraintsCount);

    self->transformConstraintsCount = data->transformConstraintsCount;
    self->transformConstraints = SP_CALLOC(spTransformConstraint*, data->transformConstraintsCount);
    for (int i = 0; i < data->transformConstraintsCount; ++i)
        self->transformConstraints[i] = spTransformConstraint_create(data->transformConstraints[i], self);

    self->pathConstraintsCount = data->pathConstraintsCount;
    self->pathConstraints = SP_CALLOC(spPathConstraint*, data->pathConstraintsCount);
    for (int i = 0; i < data->pathConstraintsCount; ++i)
        self->pathConstraints[i] = spPathConstraint_create(data->pathConstraints[i], self);

    // Skeleton colour starts as opaque white.
    self->r = self->g = self->b = self->a = 1;
    // Runs last because the cache reads every bone and constraint created above.
    spSkeleton_updateCache(self);
    return self;
}

void spSkeleton_dispose(spSkeleton* self) {
    if (self == nullptr) return;
    // The cache only points at bones and constraints, so it is freed without touching them; each
    // owned object is disposed before the array that holds it.
    SP_FREE(self->updateCache);
    for (int i = 0; i < self->bonesCount; ++i) spBone_dispose(self->bones[i]);
    SP_FREE(self->bones);
    for (int i = 0; i < self->slotsCount; ++i) spSlot_dispose(self->slots[i]);
    SP_FREE(self->slots);
    for (int i = 0; i < self->ikConstraintsCount; ++i) spIkConstraint_dispose(self->ikConstraints[i]);
    SP_FREE(self->ikConstraints);
    SP_FREE(self->ikConstraintsSorted);
    for (int i = 0; i < self->transformConstraintsCount; ++i)
        spTransformConstraint_dispose(self->transformConstraints[i]);
    SP_FREE(self->transformConstraints);
    for (int i = 0; i < self->pathConstraintsCount; ++i) spPathConstraint_dispose(self->pathConstraints[i]);
    SP_FREE(self->pathConstraints);
    SP_FREE(self->drawOrder);
    SP_FREE(self);
}

// --- The update cache ---

namespace {

void AddToCache(spSkeleton* self, spUpdateType type, void* object) {
    if (self->updateCacheCount == self->updateCacheCapacity) {
        // Grows by doubling, for example from 8 entries to 16. The cache starts sized to the bone
        // and constraint counts, but bones unmarked after a constraint are added again, so the
        // count can pass that size.
        const int capacity = self->updateCacheCapacity > 0 ? self->updateCacheCapacity * 2 : 8;
        spUpdate* grown = SP_MALLOC(spUpdate, capacity);
        if (self->updateCacheCount > 0)
            std::memcpy(grown, self->updateCache, sizeof(spUpdate) * self->updateCacheCount);
        SP_FREE(self->updateCache);
        self->updateCache = grown;
        self->updateCacheCapacity = capacity;
    }
    self->updateCache[self->updateCacheCount].type = type;
    self->updateCache[self->updateCacheCount].object = object;
    ++self->updateCacheCount;
}

// The bone after its unsorted ancestors, parents first. Without recursion, so
// that a chain as long as the bone list cannot run out of stack.
void SortBone(spSkeleton* self, spBone* bone) {
    if (bone->sorted) return;
    int depth = 0;
    // Counts the bone and its ancestors up to the first marked one, so the buffer holds just the
    // part still to add.
    for (const spBone* b = bone; b != nullptr && !b->sorted; b = b->parent) ++depth;
    spBone** chain = SP_MALLOC(spBone*, depth);
    int n = 0;
    for (spBone* b = bone; b != nullptr && !b->sorted; b = b->parent) chain[n++] = b;
    // The chain was gathered bone-first, so popping it adds the highest ancestor first. Example: C
    // under B under an already marked A gives chain [C, B] and adds B, then C.
    while (n > 0) {
        spBone* next = chain[--n];
        // Marked on adding, so a bone is never in the cache twice until a reset unmarks it.
        next->sorted = 1;
        AddToCache(self, SP_UPDATE_BONE, next);
    }
    SP_FREE(chain);
}

// Unmarks the bones and, below each that was marked, its descendants, with a
// stack of its own: each bone has one parent, so none is pushed twice.
void SortReset(spBone** bones, int count) {
    if (count == 0) return;
    const spSkeleton* skeleton = bones[0]->skeleton;
    spBone** stack = SP_MALLOC(spBone*, count + skeleton->bonesCount);
    int n = 0;
    for (int i = 0; i < count; ++i) stack[n++] = bones[i];
    while (n > 0) {
        spBone* bone = stack[--n];
        // An already unmarked bone stops the walk there, and its descendants keep whatever marks
        // they have.
        if (bone->sorted)
            for (int i = 0; i < bone->childrenCount; ++i) stack[n++] = bone->children[i];
        bone->sorted = 0;
    }
    SP_FREE(stack);
}

// The bones a path attachment's vertices follow: its bone table's, or the
// slot's bone when it has none.
void SortPathAttachmentBones(spSkeleton* self, const spAttachment* attachment, spBone* slotBone) {
    if (attachment == nullptr || attachment->type != SP_ATTACHMENT_PATH) return;
    const spVertexAttachment* path = reinterpret_cast<const spVertexAttachment*>(attachment);
    // A path without a bone table follows only its slot's bone.
    if (path->bones == nullptr) {
        SortBone(self, slotBone);
        return;
    }
    // The table is runs of a count followed by that many bone indices. Example: {2, 4, 7, 1, 4}
    // sorts bones 4 and 7, then bone 4 again, which returns at once because it is marked.
    for (int i = 0; i < path->bonesCount;) {
        int n = path->bones[i++];
        for (n += i; i < n; ++i) SortBone(self, self->bones[path->bones[i]]);
    }
}

void SortPathSkin(spSkeleton* self, const spSkin* skin, int slotIndex, spBone* slotBone) {
    // Every entry for the slot is visited, not just the first, so each path attachment the skin
    // holds for it is sorted.
    for (const spSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next)
        if (entry->slotIndex == slotIndex) SortPathAttachmentBones(self, entry->attachment, slotBone);
}

void SortConstrained(spSkeleton* self, spBone** bones, int count) {
    for (int i = 0; i < count; ++i) SortBone(self, bones[i]);
}

void ResetAndMark(spBone** bones, int count) {
    // All resets run before any marking. Otherwise a constrained bone that is a descendant of
    // another constrained bone would be unmarked again and added after the constraint that moves
    // it.
    for (int i = 0; i < count; ++i) SortReset(bones[i]->children, bones[i]->childrenCount);
    // Marked so the final pass skips them; only their unmarked descendants are added again after
    // the constraint.
    for (int i = 0; i < count; ++i) bones[i]->sorted = 1;
}

} // namespace

void spSkeleton_updateCache(spSkeleton* self) {
    const int capacity = self->bonesCount + self->ikConstraintsCount + self->transformConstraintsCount +
                         self->pathConstraintsCount;
    // Rebuilt from nothing on each call, so it can be rerun after the skin or the constraints
    // change.
    SP_FREE(self->updateCache);
    self->updateCacheCapacity = capacity > 0 ? capacity : 1;
    self->updateCache = SP_MALLOC(spUpdate, self->updateCacheCapacity);
    self->updateCacheCount = 0;
    // Clears marks left from any previous build.
    for (int i = 0; i < self->bonesCount; ++i) self->bones[i]->sorted = 0;

    // IK constraints by the depth of their first bone; insertion sort keeps
    // equal depths in data order.
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        spIkConstraint* ik = self->ikConstraints[i];
        ik->level = 0;
        // The level is the number of ancestors of the first bone. Example: a first bone under P,
        // with P under a parentless root, gets level 2; a constraint with no bones stays at 0.
        for (const spBone* bone = ik->bonesCount > 0 ? ik->bones[0]->parent : nullptr; bone != nullptr;
             bone = bone->parent)
            ++ik->level;
        int j = i;
        // Strict greater-than shifts only deeper constraints, so equal levels keep data order.
        // Example: levels 2, 0, 2 sort to 0, 2, 2, with the two level-2 constraints in their
        // original order.
        for (; j > 0 && self->ikConstraintsSorted[j - 1]->level > ik->level; --j)
            self->ikConstraintsSorted[j] = self->ikConstraintsSorted[j - 1];
        self->ikConstraintsSorted[j] = ik;
    }
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        spIkConstraint* ik = self->ikConstraintsSorted[i];
        // The target is posed first so the constraint reads its world transform.
        SortBone(self, ik->target);
        if (ik->bonesCount > 0) {
            spBone* first = ik->bones[0];
            SortBone(self, first);
            AddToCache(self, SP_UPDATE_IK_CONSTRAINT, ik);
            // Children of the first bone are unmarked so they are recomputed after the constraint
            // moves it.
            SortReset(first->children, first->childrenCount);
            // The last bone is marked without an entry of its own, so the final pass does not add
            // it; in a one-bone chain this is the first bone, which is already marked.
            ik->bones[ik->bonesCount - 1]->sorted = 1;
        } else {
            AddToCache(self, SP_UPDATE_IK_CONSTRAINT, ik);
        }
    }

    for (int i = 0; i < self->pathConstraintsCount; ++i) {
        spPathConstraint* path = self->pathConstraints[i];
        spSlot* slot = path->target;
        const int slotIndex = slot->data->index;
        spBone* slotBone = slot->bone;
        // Path-attachment bones from the current skin, the default skin and every skin of the data
        // are sorted, so the order holds whichever of them the slot shows later. A skin seen twice
        // costs little, since marked bones return at once.
        if (self->skin != nullptr) SortPathSkin(self, self->skin, slotIndex, slotBone);
        if (self->data->defaultSkin != nullptr && self->data->defaultSkin != self->skin)
            SortPathSkin(self, self->data->defaultSkin, slotIndex, slotBone);
        for (int s = 0; s < self->data->skinsCount; ++s)
            SortPathSkin(self, self->data->skins[s], slotIndex, slotBone);
        // The attachment now on the slot may come from none of those skins.
        SortPathAttachmentBones(self, slot->attachment, slotBone);
        // Constrained bones go after the path's bones and before the constraint; ResetAndMark then
        // re-queues their descendants after it.
        SortConstrained(self, path->bones, path->bonesCount);
        AddToCache(self, SP_UPDATE_PATH_CONSTRAINT, path);
        ResetAndMark(path->bones, path->bonesCount);
    }

    for (int i = 0; i < self->transformConstraintsCount; ++i) {
        spTransformConstraint* transform = self->transformConstraints[i];
        // Target first, then the bones it moves, then the constraint.
        SortBone(self, transform->target);
        SortConstrained(self, transform->bones, transform->bonesCount);
        AddToCache(self, SP_UPDATE_TRANSFORM_CONSTRAINT, transform);
        ResetAndMark(transform->bones, transform->bonesCount);
    }

    // Adds every bone still unmarked, each after its ancestors, including descendants unmarked by
    // the constraints above.
    for (int i = 0; i < self->bonesCount; ++i) SortBone(self, self->bones[i]);
}

void spSkeleton_updateWorldTransform(const spSkeleton* self) {
    const spUpdate* update = self->updateCache;
    // Replays the cache in order, so the pose is only as current as the last
    // spSkeleton_updateCache call; a type outside the four cases is skipped.
    for (int i = 0, n = self->updateCacheCount; i < n; ++i) {
        void* object = update[i].object;
        switch (update[i].type) {
            case SP_UPDATE_BONE: spBone_updateWorldTransform(static_cast<spBone*>(object)); break;
            case SP_UPDATE_IK_CONSTRAINT: spIkConstraint_apply(static_cast<spIkConstraint*>(object)); break;
            case SP_UPDATE_PATH_CONSTRAINT:
                spPathConstraint_apply(static_cast<spPathConstraint*>(object));
                break;
            case SP_UPDATE_TRANSFORM_CONSTRAINT:
                spTransformConstraint_apply(static_cast<spTransformConstraint*>(object));
                break;
        }
    }
}

// --- Setup pose ---

void spSkeleton_setToSetupPose(const spSkeleton* self) {
    spSkeleton_setBonesToSetupPose(self);
    spSkeleton_setSlotsToSetupPose(self);
}

void spSkeleton_setBonesToSetupPose(const spSkeleton* self) {
    // Bones first, then each constraint's settings from its data; IK levels and the update cache
    // are left untouched.
    for (int i = 0; i < self->bonesCount; ++i) spBone_setToSetupPose(self->bones[i]);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        spIkConstraint* ik = self->ikConstraints[i];
        ik->bendDirection = ik->data->bendDirection;
        ik->mix = ik->data->mix;
    }
    for (int i = 0; i < self->transformConstraintsCount; ++i) {
        spTransformConstraint* transform = self->transformConstraints[i];
        const spTransformConstraintData* data = transform->data;
        transform->rotateMix = data->rotateMix;
        transform->translateMix = data->translateMix;
        transform->scaleMix = data->scaleMix;
        transform->shearMix = data->shearMix;
    }
    for (int i = 0; i < self->pathConstraintsCount; ++i) {
        spPathConstraint* path = self->pathConstraints[i];
        const spPathConstraintData* data = path->data;
        path->position = data->position;
        path->spacing = data->spacing;
        path->rotateMix = data->rotateMix;
        path->translateMix = data->translateMix;
    }
}

void spSkeleton_setSlotsToSetupPose(const spSkeleton* self) {
    // Draw order returns to slot order before each slot resets its colour and attachment.
    if (self->slotsCount > 0) std::memcpy(self->drawOrder, self->slots, sizeof(spSlot*) * self->slotsCount);
    for (int i = 0; i < self->slotsCount; ++i) spSlot_setToSetupPose(self->slots[i]);
}

// --- Lookups ---

namespace {

template <typename T>
int FindIndexByDataName(T* const* list, int count, const char* name) {
    // A null name matches nothing; otherwise the first entry whose data name matches wins, so
    // duplicate names hide later entries.
    if (name == nullptr) return -1;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(list[i]->data->name, name) == 0) return i;
    return -1;
}

template <typename T>
T* FindByDataName(T* const* list, int count, const char* name) {
    const int i = FindIndexByDataName(list, count, name);
    // An index of -1 from the search becomes none.
    return i >= 0 ? list[i] : nullptr;
}

} // namespace

spBone* spSkeleton_findBone(const spSkeleton* self, const char* boneName) {
    return FindByDataName(self->bones, self->bonesCount, boneName);
}
int spSkeleton_findBoneIndex(const spSkeleton* self, const char* boneName) {
    return FindIndexByDataName(self->bones, self->bonesCount, boneName);
}
spSlot* spSkeleton_findSlot(const spSkeleton* self, const char* slotName) {
    return FindByDataName(self->slots, self->slotsCount, slotName);
}
int spSkeleton_findSlotIndex(const spSkeleton* self, const char* slotName) {
    return FindIndexByDataName(self->slots, self->slotsCount, slotName);
}
spIkConstraint* spSkeleton_findIkConstraint(const spSkeleton* self, const char* constraintName) {
    return FindByDataName(self->ikConstraints, self->ikConstraintsCount, constraintName);
}
spTransformConstraint* spSkeleton_findTransformConstraint(const spSkeleton* self,
                                                          const char* constraintName) {
    return FindByDataName(self->transformConstraints, self->transformConstraintsCount, constraintName);
}
spPathConstraint* spSkeleton_findPathConstraint(const spSkeleton* self, const char* constraintName) {
    return FindByDataName(self->pathConstraints, self->pathConstraintsCount, constraintName);
}

// --- Skins and attachments ---

void spSkeleton_setSkin(spSkeleton* self, spSkin* skin) {
    // A null skin only clears the field, and the slots keep their attachments.
    if (skin != nullptr) {
        if (self->skin != nullptr) {
            // With an old skin, only slots still showing an attachment from the old skin switch to
            // the new skin's attachment under the same name.
            spSkin_attachAll(skin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                spSlot* slot = self->slots[i];
                // Without an old skin, slots take the new skin's attachment for their setup
                // attachment name; a slot the new skin lacks keeps its attachment.
                if (slot->data->attachmentName == nullptr) continue;
                if (spAttachment* attachment = spSkin_getAttachment(skin, i, slot->data->attachmentName))
                    spSlot_setAttachment(slot, attachment);
            }
        }
    }
    self->skin = skin;
}

int spSkeleton_setSkinByName(spSkeleton* self, const char* skinName) {
    if (skinName == nullptr) {
        spSkeleton_setSkin(self, nullptr);
        // A null name clears the skin and counts as success. The result is 0 only for a name not
        // in the data, and then the skin is unchanged.
        return 1;
    }
    spSkin* skin = spSkeletonData_findSkin(self->data, skinName);
    if (skin == nullptr) return 0;
    spSkeleton_setSkin(self, skin);
    return 1;
}

void spSkin_attachAll(const spSkin* self, spSkeleton* skeleton, const spSkin* oldSkin) {
    for (const spSkinEntry* entry = oldSkin->entries; entry != nullptr; entry = entry->next) {
        // A skin from outside the data may name slots this skeleton lacks.
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) continue;
        spSlot* slot = skeleton->slots[entry->slotIndex];
        // A slot whose attachment was changed away from the old skin's keeps that change.
        if (slot->attachment != entry->attachment) continue;
        // Looked up by the name the old skin's entry stores, not by the attachment's own name.
        if (spAttachment* attachment = spSkin_getAttachment(self, entry->slotIndex, entry->name))
            spSlot_setAttachment(slot, attachment);
    }
}

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* self, const char* slotName,
                                                  const char* attachmentName) {
    return spSkeleton_getAttachmentForSlotIndex(self, spSkeletonData_findSlotIndex(self->data, slotName),
                                                attachmentName);
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* self, int slotIndex,
                                                   const char* attachmentName) {
    // No slot or no name gives none. The current skin wins, and the default skin is searched only
    // when the current skin lacks the name.
    if (slotIndex == -1 || attachmentName == nullptr) return nullptr;
    if (self->skin != nullptr) {
        if (spAttachment* attachment = spSkin_getAttachment(self->skin, slotIndex, attachmentName))
            return attachment;
    }
    if (self->data->defaultSkin != nullptr)
        return spSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    return nullptr;
}

int spSkeleton_setAttachment(spSkeleton* self, const char* slotName, const char* attachmentName) {
    for (int i = 0; i < self->slotsCount; ++i) {
        spSlot* slot = self->slots[i];
        // Uses the first slot with this name. Returns 0 when no slot matches or the named
        // attachment is not found, leaving the slot as it was; a null attachment name empties the
        // slot.
        if (std::strcmp(slot->data->name, slotName) != 0) continue;
        spAttachment* attachment = nullptr;
        if (attachmentName != nullptr) {
            attachment = spSkeleton_getAttachmentForSlotIndex(self, i, attachmentName);
            if (attachment == nullptr) return 0;
        }
        spSlot_setAttachment(slot, attachment);
        return 1;
    }
    return 0;
}

void spSkeleton_update(spSkeleton* self, float deltaTime) {
    // Only advances the clock that slot attachment times are measured against; no pose is
    // computed.
    self->time += deltaTime;
}
