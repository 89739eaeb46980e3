// The skeleton data model: skins, lookups, linked meshes, the allocation
// hooks and the whole-file read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton_builder.h"
#include "temp_path.h"
#include "temp_save_area.h"

namespace {

// Adding a second "hand" to slot 0 keeps both entries: the lookup returns the newer one, and slot
// 0 lists "hand" twice.
TEST(SkeletonData, SkinEntriesNewestFirst) {
    spSkin* skin = spSkin_create("default");
    spAttachment* older = &spRegionAttachment_create("old")->super;
    spAttachment* newer = &spRegionAttachment_create("new")->super;
    spSkin_addAttachment(skin, 0, "hand", older);
    spSkin_addAttachment(skin, 1, "foot", &spRegionAttachment_create("foot")->super);
    spSkin_addAttachment(skin, 0, "hand", newer);
    EXPECT_EQ(spSkin_getAttachment(skin, 0, "hand"), newer);
    // Entries are keyed by slot as well as name, so slot 1 has no "hand".
    EXPECT_EQ(spSkin_getAttachment(skin, 1, "hand"), nullptr);
    EXPECT_STREQ(spSkin_getAttachmentName(skin, 0, 0), "hand");
    EXPECT_STREQ(spSkin_getAttachmentName(skin, 0, 1), "hand");
    EXPECT_STREQ(spSkin_getAttachmentName(skin, 1, 0), "foot");
    // An index past the slot's entries, or a slot with none, gives null.
    EXPECT_EQ(spSkin_getAttachmentName(skin, 0, 2), nullptr);
    EXPECT_EQ(spSkin_getAttachmentName(skin, 2, 0), nullptr);
    spSkin_dispose(skin);
}

TEST(SkeletonData, LookupsByExactName) {
    SkeletonBuilder builder;
    // Lookups on empty data give -1 or null.
    EXPECT_EQ(spSkeletonData_findSlotIndex(builder.Data(), "any"), -1);
    EXPECT_EQ(spSkeletonData_findBone(builder.Data(), "any"), nullptr);
    spBoneData* root = builder.Bone("root", nullptr);
    spBoneData* arm = builder.Bone("arm", root);
    builder.Bone("arm", root); // a second of the same name is never found
    builder.Slot("body", arm);
    // The first bone named "arm" is found, at index 1, and case matters.
    EXPECT_EQ(spSkeletonData_findBone(builder.Data(), "arm"), arm);
    EXPECT_EQ(spSkeletonData_findBone(builder.Data(), "Arm"), nullptr);
    EXPECT_EQ(spSkeletonData_findBoneIndex(builder.Data(), "arm"), 1);
    EXPECT_EQ(spSkeletonData_findSlotIndex(builder.Data(), "body"), 0);
    EXPECT_EQ(spSkeletonData_findSkin(builder.Data(), "default"), nullptr);
    spSkin* skin = builder.Skin("default");
    EXPECT_EQ(spSkeletonData_findSkin(builder.Data(), "default"), skin);
    // Adding a skin named "default" makes it the data's default skin.
    EXPECT_EQ(builder.Data()->defaultSkin, skin);
    // Records start from their documented defaults.
    EXPECT_EQ(root->scaleX, 1);
    EXPECT_EQ(root->inheritRotation, 1);
    EXPECT_EQ(builder.Data()->slots[0]->a, 1);
    spIkConstraintData* ik = builder.Ik("ik", {arm}, root);
    EXPECT_EQ(ik->bendDirection, 1);
    EXPECT_EQ(ik->mix, 1);
    EXPECT_EQ(spSkeletonData_findIkConstraint(builder.Data(), "ik"), ik);
}

TEST(SkeletonData, LinkedMeshSharesItsParentsArrays) {
    spMeshAttachment* parent = spMeshAttachment_create("parent");
    SkeletonBuilder::SetVertices(&parent->super, {0, 0, 1, 0, 0, 1});
    parent->regionUVs = SkeletonBuilder::Array({0.f, 0.f, 1.f, 0.f, 0.f, 1.f});
    parent->triangles = SkeletonBuilder::Array<unsigned short>({0, 1, 2});
    parent->trianglesCount = 3;
    parent->hullLength = 6;
    spMeshAttachment* linked = spMeshAttachment_create("linked");
    // Linking copies the parent's array pointers and lengths rather than the arrays, while uvs,
    // rebuilt by updateUVs, are the linked mesh's own.
    spMeshAttachment_setParentMesh(linked, parent);
    EXPECT_EQ(linked->super.vertices, parent->super.vertices);
    EXPECT_EQ(linked->triangles, parent->triangles);
    EXPECT_EQ(linked->super.worldVerticesLength, 6);
    EXPECT_EQ(linked->hullLength, 6);
    linked->regionMaxU = linked->regionMaxV = 1;
    spMeshAttachment_updateUVs(linked);
    EXPECT_NE(linked->uvs, parent->uvs);
    // The linked mesh goes first and must leave the shared arrays alone (the
    // sanitizer sees a double free otherwise).
    spAttachment_dispose(&linked->super.super);
    // The parent's vertices are intact after the linked mesh is gone.
    EXPECT_FLOAT_EQ(parent->super.vertices[2], 1);
    spAttachment_dispose(&parent->super.super);
}

// A loader that makes regions, refuses other kinds with the unknown-type
// error, and counts its disposals.
int g_loaderDisposals = 0;

// Fills the create slot of the vtable below; the path argument is ignored.
spAttachment* CreateRegionOnly(spAttachmentLoader* self, spSkin*, spAttachmentType type, const char* name,
                               const char*) {
    if (type == SP_ATTACHMENT_REGION) return &spRegionAttachment_create(name)->super;
    _spAttachmentLoader_setUnknownTypeError(self, type);
    return nullptr;
}

void DisposeLoader(spAttachmentLoader* self) {
    ++g_loaderDisposals;
    _spAttachmentLoader_deinit(self);
}

TEST(SkeletonData, AttachmentLoaderErrors) {
    // The entries are create, configure and dispose; configure is left null.
    static const _spAttachmentLoaderVtable kVtable = {CreateRegionOnly, nullptr, DisposeLoader};
    g_loaderDisposals = 0;
    spAttachmentLoader* loader = SP_NEW(spAttachmentLoader);
    _spAttachmentLoader_init(loader, &kVtable);
    // A path attachment is refused, and error2 holds its type number, 4, as text.
    EXPECT_EQ(spAttachmentLoader_createAttachment(loader, nullptr, SP_ATTACHMENT_PATH, "p", "p"), nullptr);
    EXPECT_STREQ(loader->error1, "Unknown attachment type: ");
    EXPECT_STREQ(loader->error2, "4");
    spAttachment* region =
        spAttachmentLoader_createAttachment(loader, nullptr, SP_ATTACHMENT_REGION, "r", "r");
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(loader->error1, nullptr);                     // each request starts without an error
    spAttachmentLoader_configureAttachment(loader, region); // no configure operation: nothing
    spAttachment_dispose(region);
    // An error is left set so that disposal runs with one present.
    _spAttachmentLoader_setError(loader, "a", "b");
    spAttachmentLoader_dispose(loader);
    // Disposal went through the vtable's dispose exactly once.
    EXPECT_EQ(g_loaderDisposals, 1);
}

int g_timelineDisposals = 0;

TEST(SkeletonData, AnimationDisposesItsTimelines) {
    g_timelineDisposals = 0;
    // The animation is made with room for two timelines and disposes each through the timeline's
    // own dispose.
    spAnimation* animation = spAnimation_create("walk", 2);
    EXPECT_EQ(animation->timelinesCount, 2);
    for (int i = 0; i < 2; ++i) {
        spTimeline* timeline = SP_NEW(spTimeline);
        // A lambda without captures converts to the plain function pointer the field holds; it
        // frees its own record.
        timeline->dispose = [](spTimeline* self) {
            ++g_timelineDisposals;
            SP_FREE(self);
        };
        animation->timelines[i] = timeline;
    }
    spAnimation_dispose(animation);
    EXPECT_EQ(g_timelineDisposals, 2);
}

int g_mallocs = 0;
void* CountingMalloc(size_t size) {
    ++g_mallocs;
    return std::malloc(size);
}

TEST(SkeletonData, AllocationHooksAndReset) {
    g_mallocs = 0;
    // From here the runtime's allocations go through the counting hook.
    _setMalloc(CountingMalloc);
    spBoneData* bone = spBoneData_create(0, "b", nullptr);
    EXPECT_EQ(g_mallocs, 2); // the record and its name
    spBoneData_dispose(bone);
    // Reset puts back the default allocator, so the next create and dispose leave the count at 2.
    SkeletonRuntime_Reset();
    spBoneData_dispose(spBoneData_create(0, "b", nullptr));
    EXPECT_EQ(g_mallocs, 2);
    // SIZE_MAX / 2 times 4 does not fit in size_t, so the call must return null instead of
    // allocating a wrapped, smaller block.
    EXPECT_EQ(_calloc(SIZE_MAX / 2, 4, __FILE__, __LINE__), nullptr); // a size that wraps
}

// A missing file gives null; an empty file and a short one both come back with their exact length
// and a zero byte after the data.
TEST(SkeletonData, ReadFileAddsAZeroByte) {
    const std::string path = TestTempPath("skeleton_read");
    UseAsBundle(::testing::TempDir());
    // Removing first makes sure the file is absent for the null case.
    std::remove(path.c_str());
    int length = -1;
    EXPECT_EQ(_spUtil_readFile(path.c_str(), &length), nullptr);
    for (const std::string& content : {std::string(), std::string("{\"a\":1}")}) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
        char* data = _spUtil_readFile(path.c_str(), &length);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(length, static_cast<int>(content.size()));
        EXPECT_EQ(std::string(data, length), content);
        EXPECT_EQ(data[length], 0);
        // The buffer comes from the runtime's allocator, so it goes back through _free.
        _free(data);
    }
    std::remove(path.c_str());
}

} // namespace
