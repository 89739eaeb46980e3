// Attachments made from sprite frames and explicit page data, the order in
// which a slot finds an attachment, copies remaking them, and bone data and
// state through maps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "console_capture.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "model/assets/sprite.h"
#include "render/page_entry.h"
#include "render/texture_table.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/attachment.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_files.h"
#include "temp_path.h"
#include "temp_save_area.h"

namespace {

class SkeletonAttachments : public ::testing::Test {
protected:
    // Writes the test skeleton files into a temp directory, makes it the bundle, and loads
    // hero.json; HasData must hold before any test makes an instance from the sprite.
    void SetUp() override {
        const std::string dir = TestTempPath("skeleton_attachments");
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(wad::WriteTestSkeleton(dir));
        UseAsBundle(dir);
        m_sprite = std::make_unique<CSkeletonSprite>((dir + "/hero.json").c_str());
        ASSERT_TRUE(m_sprite->HasData());
    }

    // Builds a string key, looks it up in the map, frees the key, and returns -12345 when the key
    // is absent; Has relies on that value to tell absent from present.
    static double Number(int map, const char* key) {
        RValue k{};
        ZQCreateString(&k, key);
        const DsMapEntry* e = themaps.Get(map)->Find(k);
        FREE_RValue(&k);
        return e != nullptr ? e->value.val : -12345.0;
    }
    static bool Has(int map, const char* key) { return Number(map, key) != -12345.0; }

    std::unique_ptr<CSkeletonSprite> m_sprite;
};

} // namespace

TEST_F(SkeletonAttachments, SlotsFindSkinsThenMadeAttachments) {
    CSkeletonInstance s(m_sprite.get());
    EXPECT_STREQ(s.GetAttachment("body"), "torso");
    // An unknown slot answers "" rather than null.
    EXPECT_STREQ(s.GetAttachment("nothing"), "");
    s.SetAttachment("body", "torso_alt", false);
    EXPECT_STREQ(s.GetAttachment("body"), "torso_alt");
    s.SetAttachment("body", "no such", false); // keeps what it shows
    EXPECT_STREQ(s.GetAttachment("body"), "torso_alt");
    // A null name empties the slot.
    s.SetAttachment("body", nullptr, false);
    EXPECT_STREQ(s.GetAttachment("body"), "");
    EXPECT_EQ(s.FindAttachment("body", "made"), nullptr);

    // Made from explicit page data; the checks below show width 16, x offset 10 and a far-corner u
    // of 0.5.
    s.CreateAttachment("made", "page", 0, 16, 8, 0.0f, 0.0f, 0.5f, 0.25f, 10, 5, 1, 1, 0);
    ASSERT_EQ(s.MadeCount(), 1);
    EXPECT_STREQ(s.FindAttachment("body", "made"), "made");
    // With true, the name is looked up among the made attachments, where "made" now lives.
    s.SetAttachment("body", "made", true);
    EXPECT_STREQ(s.GetAttachment("body"), "made");
    const auto* made = reinterpret_cast<const spRegionAttachment*>(s.Skeleton()->slots[0]->attachment);
    EXPECT_EQ(made->width, 16.0f);
    EXPECT_EQ(made->x, 10.0f);
    EXPECT_FLOAT_EQ(made->uvs[4], 0.5f); // the far corner's u
    // Made-only look-ups pass over the skins.
    s.SetAttachment("body", "torso", true);
    // Like "no such" above, a failed look-up leaves the slot showing what it had.
    EXPECT_STREQ(s.GetAttachment("body"), "made");

    // A copy makes its own; disposing either leaves the other's intact.
    auto copy = std::make_unique<CSkeletonInstance>(&s);
    EXPECT_EQ(copy->MadeCount(), 1);
    EXPECT_STREQ(copy->GetAttachment("body"), "made");
    // Different pointers: the copy remade its own attachment instead of sharing the original's.
    EXPECT_NE(copy->Skeleton()->slots[0]->attachment, s.Skeleton()->slots[0]->attachment);
    copy.reset();
    EXPECT_STREQ(s.GetAttachment("body"), "made");
}

TEST_F(SkeletonAttachments, SpriteFramesBecomeAttachmentsLessTheirOffset) {
    CSkeletonInstance s(m_sprite.get());
    CSprite frames;
    frames.m_name = "spr_hat";
    frames.m_numb = 1;
    auto entry = std::make_unique<ZQTPageEntry>();
    entry->x = 4;
    entry->y = 2;
    entry->width = 8;
    entry->height = 6;
    entry->xOffset = 3;
    entry->yOffset = 1;
    entry->page = 0;
    frames.m_localEntries.push_back(std::move(entry));
    s.CreateAttachment("spr_hat", &frames, 0, 10, 10, 1, 1, 0);
    ASSERT_EQ(s.MadeCount(), 1);
    s.SetAttachment("body", "spr_hat", false);
    const auto* made = reinterpret_cast<const spRegionAttachment*>(s.Skeleton()->slots[0]->attachment);
    ASSERT_NE(made, nullptr);
    // The frame's offset is taken from the given position: x = 10 − 3 = 7 and y = 10 − 1 = 9,
    // while the width is the entry's own 8.
    EXPECT_EQ(made->x, 7.0f);
    EXPECT_EQ(made->y, 9.0f);
    EXPECT_EQ(made->width, 8.0f);
    frames.m_localEntries.clear();

    // A sprite without page entries cannot be attached.
    CSprite none;
    none.m_name = "spr_none";
    ConsoleCapture capture;
    tagIConsole* previous = rel_csol;
    // rel_csol is pointed at dbg_csol only around the call and restored after it, so the error
    // goes where the capture's text is checked.
    rel_csol = dbg_csol;
    s.CreateAttachment("x", &none, 0, 0, 0, 1, 1, 0);
    rel_csol = previous;
    // The failed create adds nothing, so the count stays at the one spr_hat attachment.
    EXPECT_EQ(s.MadeCount(), 1);
    EXPECT_EQ(std::string(capture.Text()),
              "ERROR: Sprite 'spr_none' is not valid for use as an attachment\n");
}

TEST_F(SkeletonAttachments, BoneMapsReadAndWriteThroughCheckedMaps) {
    CSkeletonInstance s(m_sprite.get());
    // Poses the skeleton first, so that world values such as worldAngleX exist to be read as bone
    // state.
    s.SetAnimationTransform(0, 0, 0, 1, 1, 0, nullptr);
    const int map = dsMapCreate();
    ASSERT_TRUE(s.GetBoneData("root", map));
    EXPECT_FALSE(Has(map, "parent")) << "the root has none";
    ASSERT_TRUE(s.GetBoneData("arm", map));
    EXPECT_EQ(Number(map, "angle"), 90.0);
    EXPECT_EQ(Number(map, "length"), 15.0);
    ASSERT_TRUE(s.GetBoneState("arm", map));
    EXPECT_TRUE(Has(map, "worldAngleX"));
    EXPECT_TRUE(Has(map, "worldSignY"));

    // Only "angle" in the map: only the rotation changes.
    const int only = dsMapCreate();
    dsMapAddDouble(only, "angle", 45.0);
    spBone* arm = spSkeleton_findBone(s.Skeleton(), "arm");
    const float x = arm->x, scale = arm->scaleX;
    ASSERT_TRUE(s.SetBoneState("arm", only));
    EXPECT_EQ(arm->rotation, 45.0f);
    EXPECT_EQ(arm->x, x);
    EXPECT_EQ(arm->scaleX, scale);
    // SetBoneData writes the setup data (arm->data), unlike SetBoneState, which wrote the live
    // bone.
    ASSERT_TRUE(s.SetBoneData("arm", only));
    EXPECT_EQ(arm->data->rotation, 45.0f);

    EXPECT_FALSE(s.GetBoneData("no bone", map));
    // Handles -1 and 99999 name no map, so both calls fail instead of writing.
    EXPECT_FALSE(s.GetBoneState("arm", -1));
    EXPECT_FALSE(s.SetBoneState("arm", 99999));
    delete themaps.Detach(only);
    // After Detach and delete, the handle no longer names a map, so the write fails.
    EXPECT_FALSE(s.SetBoneData("arm", only)) << "a freed map";
    delete themaps.Detach(map);
}
