// Skeleton sprites: the text key, sprites from a writer-made record and from
// a ".json" and ".atlas" pair, page textures and who frees them, and the
// lists the skeleton built-ins read. These use the engine's own page-texture
// hooks (the skeletal runtime's tests give hooks of their own).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../sprites/sprite_fixture.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "render/image_decode.h"
#include "render/texture_table.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton/runtime/skeleton_json.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton/skeleton_text_key.h"
#include "skeleton_files.h"
#include "temp_path.h"
#include "temp_save_area.h"

namespace {

// Writes the full skeleton file set and returns only the PNG's bytes.
std::vector<uint8_t> HeroPNG() {
    const std::string dir = TestTempPath("hero_png");
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(wad::WriteTestSkeleton(dir));
    std::ifstream in(dir + "/hero.png", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writer fields for a record of kind 2 that carries the skeleton's texts and texture instead of
// frame pages.
wad::SpriteFields SkeletonRecord(const std::string& json, const std::string& atlas) {
    wad::SpriteFields s;
    s.width = 64;
    s.height = 80;
    s.extended = true;
    s.kind = 2;
    s.pageEntries.clear();
    // Emptied so the record holds only the skeleton's texts, texture and page size.
    s.masks.clear();
    s.skeletonJson = json;
    s.skeletonAtlas = atlas;
    s.skeletonTexture = HeroPNG();
    // Not the PNG's own size (64 × 64): pages take the record's.
    s.skeletonPageWidth = 128;
    s.skeletonPageHeight = 96;
    return s;
}

std::vector<std::string> Strings(CDS_List& list) {
    std::vector<std::string> out;
    for (int64_t i = 0; i < list.Size(); ++i) {
        const RValue* v = list.GetValue(i);
        // Non-string entries show as "?", so a wrong entry shows up in the failure message instead
        // of being read through a bad pointer.
        out.push_back(v != nullptr && v->kind == VALUE_STRING ? v->pRefString->Get() : "?");
    }
    return out;
}

} // namespace

TEST(SkeletonTextKey, StreamRestartsAtTheSeedAndRoundTrips) {
    // k0 = seed, k(n+1) = k(n)(k(n) + 1) mod 256, whatever the length.
    uint8_t key = kSkeletonTextSeed;
    std::vector<uint8_t> expected;
    for (int i = 0; i < 7; ++i) {
        // Each byte is the plain byte plus the current key, wrapped to 8 bits by the cast.
        expected.push_back(static_cast<uint8_t>('a' + key));
        key = static_cast<uint8_t>(key * (key + 1));
    }
    // Each length matches the start of the same expected stream, so the key restarts at the seed
    // on every call.
    for (size_t length : {size_t{1}, size_t{6}, size_t{7}}) {
        std::vector<uint8_t> text(length, 'a');
        SkeletonText_Scramble(text.data(), text.size());
        EXPECT_TRUE(std::equal(text.begin(), text.end(), expected.begin())) << length;
        // Decoding subtracts the same stream and gives back the plain text.
        CSkeletonSprite::SimpleDecode(text.data(), static_cast<int>(text.size()));
        EXPECT_EQ(text, std::vector<uint8_t>(length, 'a'));
    }
    std::vector<uint8_t> untouched = {1, 2, 3};
    CSkeletonSprite::SimpleDecode(untouched.data(), 0);
    // A zero or negative length leaves the bytes untouched.
    CSkeletonSprite::SimpleDecode(untouched.data(), -5);
    EXPECT_EQ(untouched, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SkeletonSpriteRecord, LoadsTheWritersScrambledRecordAndLeavesTheImageAlone) {
    SpriteFile file({SkeletonRecord(wad::TestSkeletonJson(), wad::TestSkeletonAtlas())});
    // A copy of the record's image, to show afterwards that loading does not descramble it in
    // place.
    const std::vector<uint8_t> before = file.Image();
    // Read twice from the same image: the texts are descrambled into copies,
    // so the second read sees what the first did.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CSprite sprite;
        file.Load(0, sprite);
        EXPECT_EQ(sprite.m_kind, SPRITE_KIND_SKELETON);
        EXPECT_EQ(sprite.m_numb, SPRITE_SKELETON_FRAMES);
        ASSERT_NE(sprite.m_pSkeletonSprite, nullptr);
        CSkeletonSprite* skeleton = sprite.m_pSkeletonSprite;
        ASSERT_TRUE(skeleton->HasData()) << skeleton->Json()->error;
        EXPECT_EQ(skeleton->Data()->animationsCount, 2);
        const spAtlasPage* page = skeleton->Atlas()->pages;
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width, 128);
        EXPECT_EQ(page->height, 96);
        // The page's texture handle maps to a texture id, which must name a live texture while the
        // sprite holds it.
        const int texture = SkeletonPage_TextureId(page->texture);
        EXPECT_TRUE(GR_Texture_Exists(texture));
        // The sprite frees its page textures with it.
        sprite.Clear();
        EXPECT_EQ(sprite.m_pSkeletonSprite, nullptr);
        EXPECT_FALSE(GR_Texture_Exists(texture));
        // The image is byte-for-byte as before after each round.
        EXPECT_EQ(file.Image(), before);
    }
}

TEST(SkeletonSpriteRecord, BadTextsAndImagesLeaveASkeletonSpriteWithoutData) {
    struct Case {
        const char* what;
        std::string json, atlas;
        bool png;
        bool data, texture;
    };
    // Unreadable JSON still gives an atlas texture but no data, empty texts give neither, and an
    // undecodable PNG gives data with no texture.
    const Case cases[] = {
        {"unreadable JSON", "{\"bones\": [", wad::TestSkeletonAtlas(), true, false, true},
        {"empty texts", "", "", true, false, false},
        {"PNG that does not decode", wad::TestSkeletonJson(), wad::TestSkeletonAtlas(), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture capture;
        wad::SpriteFields fields = SkeletonRecord(c.json, c.atlas);
        // Forty repeated bytes that do not decode as an image.
        if (!c.png) fields.skeletonTexture.assign(40, 0x89);
        SpriteFile file({fields});
        CSprite sprite;
        file.Load(0, sprite);
        EXPECT_EQ(sprite.m_kind, SPRITE_KIND_SKELETON);
        ASSERT_NE(sprite.m_pSkeletonSprite, nullptr);
        EXPECT_EQ(sprite.m_pSkeletonSprite->Data() != nullptr, c.data);
        const spAtlas* atlas = sprite.m_pSkeletonSprite->Atlas();
        const bool texture =
            atlas != nullptr && atlas->pages != nullptr && SkeletonPage_TextureId(atlas->pages->texture) >= 0;
        EXPECT_EQ(texture, c.texture);
        // Lists of a sprite without data stay empty.
        CDS_List list;
        sprite.m_pSkeletonSprite->GetAnimationList(&list);
        // Only a sprite with data lists its two animations.
        EXPECT_EQ(list.Size(), c.data ? 2 : 0);
    }
}

TEST(SkeletonSpriteRecord, ListsAnimationsSkinsAndSlots) {
    // Two bones, two animations, two skins, and two slots, one of which has no attachment.
    const std::string json = R"({
"bones": [{"name": "root"}, {"name": "hip", "parent": "root"}],
"slots": [{"name": "body", "bone": "hip", "attachment": "torso"}, {"name": "empty", "bone": "root"}],
"skins": {"default": {"body": {"torso": {"width": 32, "height": 32}}}, "red": {}},
"animations": {"idle": {}, "run": {}}
})";
    SpriteFile file({SkeletonRecord(json, wad::TestSkeletonAtlas())});
    CSprite sprite;
    file.Load(0, sprite);
    ASSERT_NE(sprite.m_pSkeletonSprite, nullptr);
    ASSERT_TRUE(sprite.m_pSkeletonSprite->HasData()) << sprite.m_pSkeletonSprite->Json()->error;
    CDS_List animations, skins, slots;
    sprite.m_pSkeletonSprite->GetAnimationList(&animations);
    sprite.m_pSkeletonSprite->GetSkinList(&skins);
    sprite.m_pSkeletonSprite->GetSlotData(&slots);
    EXPECT_EQ(Strings(animations), (std::vector<std::string>{"idle", "run"}));
    EXPECT_EQ(Strings(skins), (std::vector<std::string>{"default", "red"}));
    ASSERT_EQ(slots.Size(), 2);
    // A slot with no attachment reports "(none)" in place of a name.
    const char* expected[2][3] = {{"body", "hip", "torso"}, {"empty", "root", "(none)"}};
    for (int i = 0; i < 2; ++i) {
        // Each slot's list entry is the id of a map holding its name, bone and attachment.
        const int map = static_cast<int>(slots.GetValue(i)->val);
        CDS_Map* m = themaps.Get(map);
        ASSERT_NE(m, nullptr);
        const char* keys[3] = {"name", "bone", "attachment"};
        for (int k = 0; k < 3; ++k) {
            RValue key{};
            ZQCreateString(&key, keys[k]);
            const DsMapEntry* entry = m->Find(key);
            FREE_RValue(&key);
            ASSERT_NE(entry, nullptr) << keys[k];
            EXPECT_STREQ(entry->value.pRefString->Get(), expected[i][k]) << keys[k];
        }
    }
    // A null list is accepted and nothing is written.
    sprite.m_pSkeletonSprite->GetAnimationList(nullptr); // no list: nothing
}

TEST(SkeletonSpriteFiles, LoadsTheJsonAndAtlasPairWithItsLogLines) {
    // The folder name holds a dot, so the split must take the dot in the file's own name.
    const std::string dir = TestTempPath("skeleton_sprite_files/b.c");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(wad::WriteTestSkeleton(dir));
    UseAsBundle(dir);
    ConsoleCapture capture;
    CSprite sprite;
    ASSERT_TRUE(
        sprite.LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
    EXPECT_EQ(sprite.m_kind, SPRITE_KIND_SKELETON);
    ASSERT_NE(sprite.m_pSkeletonSprite, nullptr);
    const spAtlasPage* page = sprite.m_pSkeletonSprite->Atlas()->pages;
    EXPECT_TRUE(GR_Texture_Exists(SkeletonPage_TextureId(page->texture)));
    // (The PNG decoder has a line of its own before these.)
    EXPECT_NE(std::string(capture.Text())
                  .find("First region name: torso, x: 0, y: 0\nFirst page name: hero.png, size: 64, 64\n"
                        "Default skin name: default\n"),
              std::string::npos)
        << capture.Text();
}

TEST(SkeletonSpriteFiles, PathsSplitAtTheLastSeparatorAndDot) {
    const std::string root = TestTempPath("skeleton_split");
    std::filesystem::create_directories(root + "/a/b.c");
    ASSERT_TRUE(wad::WriteTestSkeleton(root + "/a/b.c"));
    UseAsBundle(root);
    {
        // The dot in the folder name "b.c" is not taken as the start of the extension.
        CSkeletonSprite skeleton((root + "/a/b.c/hero.json").c_str());
        EXPECT_TRUE(skeleton.HasData());
    }
    {
        // A backslash separates like a slash, in the split and in the lookup.
        CSkeletonSprite skeleton((root + "/a/b.c\\hero.json").c_str());
        EXPECT_TRUE(skeleton.HasData());
    }
    {
        // No separator at all: the name is looked for at the top of the
        // bundle, not in the current folder.
        const std::filesystem::path previous = std::filesystem::current_path();
        std::filesystem::current_path(root + "/a/b.c");
        CSkeletonSprite missing("hero.json");
        // The files are written at the top of the bundle only after the first sprite has looked
        // and failed.
        ASSERT_TRUE(wad::WriteTestSkeleton(root));
        CSkeletonSprite skeleton("hero.json");
        // The working folder is restored before the checks, so a failing check cannot leave it
        // changed.
        std::filesystem::current_path(previous);
        EXPECT_FALSE(missing.HasData());
        EXPECT_TRUE(skeleton.HasData());
    }
}

TEST(SkeletonSpriteFiles, MissingAtlasOrSkeletonIsReadAsAnImage) {
    const std::string dir = TestTempPath("skeleton_missing");
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(wad::WriteTestSkeleton(dir));
    UseAsBundle(dir);
    // With the atlas gone the pair is incomplete, so the sprite is loaded as a plain image and the
    // load fails with an error line.
    std::filesystem::remove(dir + "/hero.atlas");
    ConsoleCapture capture;
    CSprite sprite;
    EXPECT_FALSE(
        sprite.LoadFromFile((dir + "/hero.json").c_str(), 1, false, false, false, false, 0, 0, false));
    EXPECT_EQ(sprite.m_pSkeletonSprite, nullptr);
    EXPECT_EQ(sprite.m_kind, SPRITE_KIND_BITMAP);
    EXPECT_NE(std::string(capture.Text()).find("Error: "), std::string::npos);
}

TEST(SkeletonSpriteTextures, AtlasesMadeForAttachmentsLeaveTheSpritesTexturesAlive) {
    SpriteFile file({SkeletonRecord(wad::TestSkeletonJson(), wad::TestSkeletonAtlas())});
    CSprite sprite;
    file.Load(0, sprite);
    ASSERT_NE(sprite.m_pSkeletonSprite, nullptr);
    void* handle = sprite.m_pSkeletonSprite->Atlas()->pages->texture;
    // An atlas of our own that shares the sprite's texture, as attachments
    // made at run time do.
    spAtlas* own = spAtlas_create("", 0, "", nullptr);
    ASSERT_NE(own, nullptr);
    own->pages = spAtlasPage_create(own, "made");
    // The page takes the sprite's own texture handle.
    own->pages->texture = handle;
    spAtlas_dispose(own);
    // Disposing the other atlas leaves the sprite's texture alive; the sprite frees it when it
    // goes.
    EXPECT_TRUE(GR_Texture_Exists(SkeletonPage_TextureId(handle)));
}
