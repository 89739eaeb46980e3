// The skeleton built-ins through the function table: the defaults without a
// skeleton, the track-0 image reset, attachments made from sprites, bounding
// boxes, the list built-ins' checks and draw_skeleton_instance's messages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/registries/function_table.h"
#include "data/ds_list.h"
#include "data/ds_tables.h"
#include "error_capture.h"
#include "function_call.h"
#include "library/drawing_builtins.h"
#include "library/library_builtins.h"
#include "model/assets/sprite_table_hooks.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton_files.h"
#include "sprites/sprite_table.h"
#include "step_fixture.h"
#include "temp_path.h"
#include "temp_save_area.h"

namespace {

class SkeletonBuiltins : public StepScene {
protected:
    // Adds two sprites: the skeleton from hero.json and a plain 4x4 bitmap; the bitmap is the
    // non-skeleton case in the tests below.
    void SetUp() override {
        StepScene::SetUp();
        const std::string dir = TestTempPath("skeleton_builtins");
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(wad::WriteTestSkeleton(dir));
        UseAsBundle(dir);
        auto sprite = std::make_unique<CSprite>();
        ASSERT_TRUE(
            sprite->LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
        m_hero = Sprite_AddRecord(std::move(sprite));
        // 4 × 4 pixels of 4 bytes each is 64 bytes, all 0xFF.
        const std::vector<uint8_t> rgba(4 * 4 * 4, 0xFF);
        m_dot = Sprite_Add_BIN(rgba.data(), 4, 4, 1, false, false, 1, 2);
        ASSERT_GE(m_dot, 0);
        InitGraphicFunctions();
        MakeObjects(1);
    }
    void TearDown() override {
        FINALIZE_Code_Function();
        // ms_drawInstance is static, so it is cleared here to keep a later test from seeing this
        // test's instance.
        CSkeletonSprite::ms_drawInstance = nullptr;
        StepScene::TearDown();
    }

    // A string result's text; null for a string value without text.
    static const char* Str(const ZQRValue& v) {
        // The failed expectation reports a wrong kind, and the guarded return then yields null
        // instead of reading a non-string.
        EXPECT_EQ(v.Kind(), VALUE_STRING);
        return v.Kind() == VALUE_STRING && v.pRefString != nullptr ? v.pRefString->Get() : nullptr;
    }
    // Returns the elements of the array result's first row, or nothing when the result is not an
    // array or has no rows.
    static std::vector<RValue> Row(const ZQRValue& v) {
        std::vector<RValue> out;
        EXPECT_EQ(v.Kind(), VALUE_ARRAY);
        if (v.Kind() != VALUE_ARRAY || v.pRefArray == nullptr || v.pRefArray->m_length == 0) return out;
        const DynamicArrayOfRValue& row = v.pRefArray->m_Array[0];
        for (int i = 0; i < row.length; ++i) out.push_back(row.arr[i]);
        return out;
    }
    // The empty bounds answer is a two-element row: a point count of 0 and an empty name.
    static void ExpectNoBounds(const ZQRValue& v) {
        const std::vector<RValue> row = Row(v);
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[0].Kind(), VALUE_REAL);
        EXPECT_EQ(row[0].val, 0.0);
        ASSERT_EQ(row[1].Kind(), VALUE_STRING);
        EXPECT_STREQ(row[1].pRefString->Get(), "");
    }

    int m_hero = -1;
    int m_dot = -1;
};

} // namespace

// An instance whose sprite is not a skeleton gets each built-in's default: 0, -1, a null string,
// or a zeroed min and max.
TEST_F(SkeletonBuiltins, WithoutASkeletonEachRowAnswersItsDefault) {
    CInstance* plain = Add(0, 0, 0);
    EXPECT_EQ(Num(Call("skeleton_animation_set", {"walk"}, plain)), 0);
    EXPECT_EQ(Num(Call("skeleton_animation_set_ext", {"walk", 0}, plain)), -1);
    EXPECT_EQ(Str(Call("skeleton_animation_get", {}, plain)), nullptr);
    EXPECT_EQ(Str(Call("skeleton_skin_get", {0, 0}, plain)), nullptr);
    EXPECT_EQ(Num(Call("skeleton_animation_mix", {"a", "b", 1}, plain)), -1);
    EXPECT_EQ(Num(Call("skeleton_attachment_set", {"body", m_dot}, plain)), -1);
    EXPECT_EQ(Num(Call("skeleton_bone_data_get", {"root", 0}, plain)), -1);
    EXPECT_EQ(Num(Call("skeleton_get_num_bounds", {}, plain)), 0);
    std::vector<double> minmax;
    for (const RValue& v : Row(Call("skeleton_get_minmax", {}, plain))) minmax.push_back(v.val);
    EXPECT_EQ(minmax, (std::vector<double>{0, 0, 0, 0}));
    ExpectNoBounds(Call("skeleton_get_bounds", {0}, plain));
    // A bitmap sprite's index draws nothing.
    EXPECT_EQ(Num(Call("draw_skeleton", {m_dot, "walk", "default", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1})), -1);
}

TEST_F(SkeletonBuiltins, AnimationsTracksAndTheImageIndex) {
    CInstance* inst = Add(0, 0, 0);
    inst->SetSpriteIndex(m_hero);
    inst->i_imageindex = 5;
    // Setting an animation on track 1 leaves the image index at 5.
    EXPECT_EQ(Num(Call("skeleton_animation_set_ext", {"jump", 1}, inst)), 1);
    EXPECT_EQ(inst->i_imageindex, 5.0f);
    EXPECT_STREQ(Str(Call("skeleton_animation_get_ext", {1}, inst)), "jump");
    EXPECT_EQ(Num(Call("skeleton_animation_set_ext", {"jump", 0}, inst)), 1);
    // On track 0, the same call resets the image index to 0.
    EXPECT_EQ(inst->i_imageindex, 0.0f);
    EXPECT_STREQ(Str(Call("skeleton_animation_get", {}, inst)), "jump");
    inst->i_imageindex = 3;
    EXPECT_EQ(Num(Call("skeleton_animation_set", {"walk"}, inst)), 1);
    EXPECT_EQ(inst->i_imageindex, 0.0f);
    EXPECT_STREQ(Str(Call("skeleton_animation_get_ext", {0}, inst)), "walk");
    EXPECT_EQ(Num(Call("skeleton_animation_get_frames", {"walk"}, inst)), 30);
    EXPECT_EQ(Num(Call("skeleton_animation_get_duration", {"walk"}, inst)), 1);
    EXPECT_EQ(Num(Call("skeleton_animation_clear", {1}, inst)), 0);
}

TEST_F(SkeletonBuiltins, AttachmentsFromSpritesAreMadeOnceAndAMissingSpriteEmptiesTheSlot) {
    CInstance* inst = Add(0, 0, 0);
    inst->SetSpriteIndex(m_hero);
    CSkeletonInstance* s = inst->SkeletonAnimation();
    ASSERT_NE(s, nullptr);
    const std::string dotName = Sprite_Data(m_dot)->m_name;
    EXPECT_EQ(Num(Call("skeleton_attachment_set", {"body", m_dot}, inst)), 1);
    // Setting the same sprite a second time reuses the attachment already made, so MadeCount stays
    // at 1.
    EXPECT_EQ(Num(Call("skeleton_attachment_set", {"body", m_dot}, inst)), 1);
    EXPECT_EQ(s->MadeCount(), 1);
    EXPECT_EQ(Str(Call("skeleton_attachment_get", {"body"}, inst)), dotName);
    // Sprite index -1 empties the slot but still reports success.
    EXPECT_EQ(Num(Call("skeleton_attachment_set", {"body", -1}, inst)), 1);
    EXPECT_STREQ(Str(Call("skeleton_attachment_get", {"body"}, inst)), "");
    EXPECT_EQ(Num(Call("skeleton_attachment_set", {"body", "torso"}, inst)), 1);
    EXPECT_STREQ(Str(Call("skeleton_attachment_get", {"body"}, inst)), "torso");
    // Image -1 and the unknown sprite 999 both fail; the valid call then adds a second attachment
    // beside the one made by attachment_set.
    EXPECT_EQ(Num(Call("skeleton_attachment_create", {"made", m_dot, -1, 0, 0, 1, 1, 0}, inst)), -1);
    EXPECT_EQ(Num(Call("skeleton_attachment_create", {"made", 999, 0, 0, 0, 1, 1, 0}, inst)), -1);
    EXPECT_EQ(Num(Call("skeleton_attachment_create", {"made", m_dot, 0, 0, 0, 1, 1, 0}, inst)), 1);
    EXPECT_EQ(s->MadeCount(), 2);
}

TEST_F(SkeletonBuiltins, BoundsComeFromTheSkeletonsOwnPointCount) {
    CInstance* inst = Add(0, 0, 0);
    inst->SetSpriteIndex(m_hero);
    ASSERT_NE(inst->SkeletonAnimation(), nullptr);
    // Poses the skeleton so that the bounding box has world points to report.
    inst->SkeletonAnimation()->SetAnimationTransform(0, 0, 0, 1, 1, 0, nullptr);
    const int n = static_cast<int>(Num(Call("skeleton_get_num_bounds", {}, inst)));
    ASSERT_EQ(n, 1);
    const ZQRValue bounds = Call("skeleton_get_bounds", {0}, inst);
    const std::vector<RValue> row = Row(bounds); // (elements of the live result)
    // The row is the point count and name followed by x and y for each point: 2 + 2 × 3 = 8
    // elements.
    ASSERT_EQ(row.size(), 2u + 2u * 3u);         // the hitbox has three points
    EXPECT_EQ(row[0].val, 3.0);
    ASSERT_EQ(row[1].Kind(), VALUE_STRING);
    EXPECT_STREQ(row[1].pRefString->Get(), "hitbox");
    // Indices past the end or below zero both give the empty answer.
    ExpectNoBounds(Call("skeleton_get_bounds", {99}, inst));
    ExpectNoBounds(Call("skeleton_get_bounds", {-1}, inst));
}

TEST_F(SkeletonBuiltins, ListsCheckTheSpriteThenTheList) {
    ErrorCapture errors;
    auto* list = new CDS_List();
    const int handle = thelists.Add(list);
    // The sprite is checked before the list: the bitmap sprite fails even with a valid list, and
    // the message for skeleton_slot_data names skeleton_slot_map.
    EXPECT_EQ(Num(Call("skeleton_slot_data", {m_dot, handle})), -1);
    EXPECT_NE(errors.LastShown().find("skeleton_slot_map: Sprite is not a Skeleton"), std::string::npos);
    Call("skeleton_skin_list", {m_dot, handle});
    EXPECT_NE(errors.LastShown().find("skeleton_skin_list: Sprite is not a Skeleton"), std::string::npos);
    Call("skeleton_animation_list", {-1, handle});
    EXPECT_NE(errors.LastShown().find("skeleton_animation_list: Sprite is not a Skeleton"),
              std::string::npos);
    // With a skeleton sprite, a bad handle fails on the list check and the real list stays empty.
    Call("skeleton_animation_list", {m_hero, handle + 7});
    EXPECT_NE(errors.LastShown().find("Data structure with index does not exist."), std::string::npos);
    EXPECT_EQ(list->Size(), 0);
    Call("skeleton_animation_list", {m_hero, handle});
    EXPECT_EQ(list->Size(), 2); // walk and jump
    // Detach removes the list from the table before it is deleted.
    delete thelists.Detach(handle);
}

TEST_F(SkeletonBuiltins, DrawInstanceNamesAMissingInstanceOrSkeleton) {
    ConsoleCapture console;
    // Instance -5 does not exist, so the call returns -1 and names the id in the message.
    EXPECT_EQ(Num(Call("draw_skeleton_instance", {-5, "walk", "default", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1})),
              -1);
    EXPECT_NE(std::strstr(console.Text(), "skeleton_draw_instance: could not find specified instance -5\n"),
              nullptr);
    CInstance* plain = Add(0, 0, 0);
    const int id = plain->i_id;
    // An instance that exists but has no skeleton sprite gets its own message, which carries its
    // id.
    Call("draw_skeleton_instance", {id, "walk", "default", 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1});
    const std::string expected =
        "skeleton_draw_instance: specified instance " + std::to_string(id) + " does not have skeleton data\n";
    EXPECT_NE(std::strstr(console.Text(), expected.c_str()), nullptr);
}
