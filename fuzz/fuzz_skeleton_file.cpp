// Arbitrary bytes as a skeleton file, read against the test skeleton's atlas.
// A failed read must leave its message; a read skeleton is posed and every
// animation played through the animation state (cross-fading from the one
// before), so that anything the reader let through is exercised.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "skeleton/runtime/animation_state.h"
#include "skeleton/runtime/skeleton_json.h"
#include "skeleton_files.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

spAtlas* TestAtlas() {
    static const std::string text = wad::TestSkeletonAtlas();
    static spAtlas* atlas = spAtlas_create(text.data(), static_cast<int>(text.size()), "", nullptr);
    return atlas;
}

} // namespace

void _spAtlasPage_createTexture(spAtlasPage*, const char*) {}
void _spAtlasPage_disposeTexture(spAtlasPage*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) return 0;
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = 0;

    spSkeletonJson* json = spSkeletonJson_create(TestAtlas());
    spSkeletonData* skeletonData = spSkeletonJson_readSkeletonData(json, text.get());
    if (skeletonData == nullptr) {
        Check(json->error != nullptr);
        spSkeletonJson_dispose(json);
        return 0;
    }
    spSkeleton* skeleton = spSkeleton_create(skeletonData);
    Check(skeleton != nullptr);
    spAnimationStateData* stateData = spAnimationStateData_create(skeletonData);
    stateData->defaultMix = 0.1f;
    spAnimationState* state = spAnimationState_create(stateData);
    for (int i = 0; i < skeletonData->animationsCount; ++i) {
        spAnimationState_setAnimation(state, i & 1, skeletonData->animations[i], i & 2);
        for (int step = 0; step < 4; ++step) {
            spAnimationState_update(state, 0.3f);
            spAnimationState_apply(state, skeleton);
            spSkeleton_updateWorldTransform(skeleton);
        }
    }
    spAnimationState_dispose(state);
    spAnimationStateData_dispose(stateData);
    spSkeleton_dispose(skeleton);
    spSkeletonData_dispose(skeletonData);
    spSkeletonJson_dispose(json);
    return 0;
}
