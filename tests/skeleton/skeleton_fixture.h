// A posed skeleton that owns the data it was made from, for the skeletal
// runtime's tests.
#pragma once

#include <gtest/gtest.h>

#include "skeleton/runtime/skeleton.h"
#include "skeleton_builder.h"

struct Posed {
    explicit Posed(SkeletonBuilder& builder) : data(builder.Take()), skeleton(spSkeleton_create(data)) {
        EXPECT_NE(skeleton, nullptr);
    }
    ~Posed() {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    Posed(const Posed&) = delete;
    Posed& operator=(const Posed&) = delete;

    spBone* Bone(const char* name) const { return spSkeleton_findBone(skeleton, name); }

    spSkeletonData* data;
    spSkeleton* skeleton;
};

// Where a bone's tip lies: its length along its world x axis.
inline void BoneTip(const spBone* bone, float* x, float* y) {
    spBone_localToWorld(bone, bone->data->length, 0, x, y);
}
