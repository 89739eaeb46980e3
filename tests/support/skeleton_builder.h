// Skeleton setup data built in code, for the skeletal runtime's tests and
// benchmarks: bones, slots, skins with attachments and constraints appended
// one by one to an spSkeletonData the builder owns until Take().
#pragma once

#include <cstring>
#include <initializer_list>

#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/skeleton_data.h"

// A bone's setup values, named at the call: {.x = 10, .rotation = 90}.
struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0, length = 0;
};

class SkeletonBuilder {
public:
    SkeletonBuilder() : m_data(spSkeletonData_create()) {}
    ~SkeletonBuilder() { spSkeletonData_dispose(m_data); }
    // Copying is deleted so that two builders never dispose of the same skeleton data.
    SkeletonBuilder(const SkeletonBuilder&) = delete;
    SkeletonBuilder& operator=(const SkeletonBuilder&) = delete;

    // The data stays the builder's: its destructor still disposes of it, so a pointer from here
    // must not outlive the builder.
    spSkeletonData* Data() const { return m_data; }
    // The data, no longer the builder's to free.
    spSkeletonData* Take() {
        spSkeletonData* data = m_data;
        m_data = nullptr;
        return data;
    }

    spBoneData* Bone(const char* name, spBoneData* parent, const BonePose& pose = {}) {
        // The bone's index is the current bone count, so indices match positions in the bones
        // list: the first bone gets 0, the next 1. The pose is then copied field by field.
        spBoneData* bone = spBoneData_create(m_data->bonesCount, name, parent);
        bone->x = pose.x;
        bone->y = pose.y;
        bone->rotation = pose.rotation;
        bone->scaleX = pose.scaleX;
        bone->scaleY = pose.scaleY;
        bone->shearX = pose.shearX;
        bone->shearY = pose.shearY;
        bone->length = pose.length;
        Append(&m_data->bones, &m_data->bonesCount, bone);
        return bone;
    }

    spSlotData* Slot(const char* name, spBoneData* bone, const char* attachmentName = nullptr) {
        // Like bones, a slot's index is the slot count at the time it is added; a null attachment
        // name is passed on as it stands.
        spSlotData* slot = spSlotData_create(m_data->slotsCount, name, bone);
        spSlotData_setAttachmentName(slot, attachmentName);
        Append(&m_data->slots, &m_data->slotsCount, slot);
        return slot;
    }

    spSkin* Skin(const char* name) {
        // A skin named "default" also becomes the default skin; a second one by that name takes
        // that role while both stay in the skins list.
        spSkin* skin = spSkin_create(name);
        Append(&m_data->skins, &m_data->skinsCount, skin);
        if (std::strcmp(name, "default") == 0) m_data->defaultSkin = skin;
        return skin;
    }

    spIkConstraintData* Ik(const char* name, std::initializer_list<spBoneData*> bones, spBoneData* target) {
        // The constraint's bone list becomes a fresh block of the given bones, in order; only the
        // target is set beyond what creation gave it.
        spIkConstraintData* ik = spIkConstraintData_create(name);
        SetBones(&ik->bones, &ik->bonesCount, bones);
        ik->target = target;
        Append(&m_data->ikConstraints, &m_data->ikConstraintsCount, ik);
        return ik;
    }

    spTransformConstraintData* Transform(const char* name, std::initializer_list<spBoneData*> bones,
                                         spBoneData* target) {
        spTransformConstraintData* transform = spTransformConstraintData_create(name);
        SetBones(&transform->bones, &transform->bonesCount, bones);
        transform->target = target;
        Append(&m_data->transformConstraints, &m_data->transformConstraintsCount, transform);
        return transform;
    }

    spPathConstraintData* Path(const char* name, std::initializer_list<spBoneData*> bones,
                               spSlotData* target) {
        spPathConstraintData* path = spPathConstraintData_create(name);
        SetBones(&path->bones, &path->bonesCount, bones);
        path->target = target;
        Append(&m_data->pathConstraints, &m_data->pathConstraintsCount, path);
        return path;
    }

    // Copies of the values into a block of the runtime's allocation.
    template <typename T>
    static T* Array(std::initializer_list<T> values) {
        // At least one element is asked for, so an empty list still gets a block from the
        // runtime's allocator.
        T* array = SP_MALLOC(T, values.size() > 0 ? values.size() : 1);
        int i = 0;
        for (const T& value : values) array[i++] = value;
        return array;
    }

    static spBoundingBoxAttachment* Box(const char* name, std::initializer_list<float> vertices) {
        spBoundingBoxAttachment* box = spBoundingBoxAttachment_create(name);
        // Unweighted vertices are plain x, y pairs, so the count and the world length both equal
        // the number of values.
        SetVertices(&box->super, vertices);
        return box;
    }

    static void SetVertices(spVertexAttachment* attachment, std::initializer_list<float> vertices) {
        attachment->vertices = Array(vertices);
        attachment->verticesCount = static_cast<int>(vertices.size());
        attachment->worldVerticesLength = static_cast<int>(vertices.size());
    }

    // Weighted vertices: the bone table and the x, y, weight list.
    static void SetWeights(spVertexAttachment* attachment, int vertexCount, std::initializer_list<int> bones,
                           std::initializer_list<float> vertices) {
        // Here the world length comes from the vertex count, not the list's length: two vertices
        // give 4, however many weights follow.
        attachment->bones = Array(bones);
        attachment->bonesCount = static_cast<int>(bones.size());
        attachment->vertices = Array(vertices);
        attachment->verticesCount = static_cast<int>(vertices.size());
        attachment->worldVerticesLength = vertexCount * 2;
    }

private:
    template <typename T>
    static void Append(T*** list, int* count, T* item) {
        // Grows the list by one: with count 2, a block of 3 takes the two old pointers and the
        // item at index 2, the old block is freed and the count becomes 3. The copy is skipped at
        // count 0, when there is nothing to copy.
        T** grown = SP_MALLOC(T*, *count + 1);
        if (*count > 0) std::memcpy(grown, *list, sizeof(T*) * *count);
        grown[*count] = item;
        SP_FREE(*list);
        *list = grown;
        ++*count;
    }

    // Points the list at a fresh block of the given bones and sets the count to match.
    static void SetBones(spBoneData*** list, int* count, std::initializer_list<spBoneData*> bones) {
        *list = Array(bones);
        *count = static_cast<int>(bones.size());
    }

    // Null after Take(); created in the constructor.
    spSkeletonData* m_data;
};
