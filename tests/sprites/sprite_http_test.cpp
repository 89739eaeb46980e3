// Sprites and backgrounds from http addresses, fetched from a loopback
// server: the index comes at once and empty, the image arrives with a
// subtype 60 map, and a failed fetch leaves the index empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/os/load_save.h"
#include "data/ds_tables.h"
#include "gl_device_fixture.h"
#include "http_delivery.h"
#include "http_test_server.h"
#include "image_fixtures.h"
#include "model/assets/sprite.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/sprite_table.h"
#include "world/step/async_events.h"

namespace {

// A 6 x 2 opaque image.
std::string Image() {
    PngSpec spec;
    spec.width = 6;
    spec.height = 2;
    // Each of the 12 pixels is RGBA with full alpha; only red varies, by 20 per pixel.
    for (int i = 0; i < 6 * 2; ++i) spec.raw.insert(spec.raw.end(), {uint8_t(20 * i), 90, 200, 255});
    const std::vector<uint8_t> png = MakePng(spec);
    return std::string(png.begin(), png.end());
}

class ImageFromUrl : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        m_server.Serve("/ship.png", Image(), "image/png");
        // This address answers 200 with a body that is not an image, so the fetch succeeds but
        // decoding fails.
        m_server.Serve("/junk.png", "not an image");
    }
    void TearDown() override {
        // Re-initialising both tables keeps assets added here out of later tests.
        Sprite_Init();
        Background_Init();
        GLDeviceTest::TearDown();
    }

    // The one map the fetch of `url` delivers.
    DeliveredMap Fetched() {
        // Waits until the head request is complete, reading the request list under the lock.
        EXPECT_TRUE(PumpUntil([] {
            DS_AutoMutex lock;
            return g_pHttpHead != nullptr && g_pHttpHead->m_state == ASYNC_STATE_COMPLETE;
        }));
        std::vector<DeliveredMap> maps = DeliverRequests();
        EXPECT_EQ(maps.size(), 1u);
        // An empty map is returned when nothing arrives, so callers never index an empty vector.
        return maps.empty() ? DeliveredMap{} : maps[0];
    }

    TestHttpServer m_server;
};

TEST_F(ImageFromUrl, ASpriteGetsItsFramesWhenTheImageArrives) {
    const std::string url = m_server.Url("/ship.png");
    // Two frames split the 6-wide image into frames 3 wide. The argument 1 becomes the x origin.
    const int index = Sprite_Add(url.c_str(), 2, true, false, false, true, 1, 0);
    ASSERT_GE(index, 0);
    ASSERT_NE(Sprite_Data(index), nullptr);
    EXPECT_EQ(Sprite_Data(index)->m_numb, 0) << "empty until the image arrives";
    const DeliveredMap map = Fetched();
    EXPECT_EQ(map.subtype, ASYNC_IMAGE_LOADED);
    EXPECT_EQ(map.Text("filename"), url);
    EXPECT_EQ(map.Num("id"), index);
    EXPECT_EQ(map.Num("http_status"), 200);
    EXPECT_EQ(map.Num("status"), 0);
    const CSprite* sprite = Sprite_Data(index);
    EXPECT_EQ(sprite->m_numb, 2);
    EXPECT_EQ(sprite->m_width, 3);
    EXPECT_EQ(sprite->m_xorigin, 1);
}

TEST_F(ImageFromUrl, FailedFetchesLeaveTheSpriteEmpty) {
    for (const char* path : {"/missing.png", "/junk.png"}) {
        SCOPED_TRACE(path);
        const int index = Sprite_Add(m_server.Url(path).c_str(), 1, true, false, false, true, 0, 0);
        const DeliveredMap map = Fetched();
        EXPECT_EQ(map.Num("status"), -1);
        // A missing file gives 404. The junk file gives 200 but still status −1, because decoding
        // fails.
        EXPECT_EQ(map.Num("http_status"), std::string(path) == "/missing.png" ? 404 : 200);
        EXPECT_EQ(Sprite_Data(index)->m_numb, 0);
    }
}

TEST_F(ImageFromUrl, ReplacingFromAnAddressAnswersFalseThenLoads) {
    const int index = Sprite_AddEmpty();
    // Replacing from an address returns false at once. The single frame then takes the full width
    // of 6 when the image arrives.
    EXPECT_FALSE(Sprite_Replace(index, m_server.Url("/ship.png").c_str(), 1, true, false, false, true, 0, 0));
    EXPECT_EQ(Fetched().Num("status"), 0);
    EXPECT_EQ(Sprite_Data(index)->m_numb, 1);
    EXPECT_EQ(Sprite_Data(index)->m_width, 6);
}

TEST_F(ImageFromUrl, ABackgroundGetsItsImageWhenItArrives) {
    const std::string url = m_server.Url("/ship.png");
    const int index = Background_Add(url.c_str(), false, false, true);
    ASSERT_GE(index, 0);
    // Width is 0 until the image arrives.
    EXPECT_EQ(Background_Data(index)->GetWidth(), 0);
    const DeliveredMap map = Fetched();
    EXPECT_EQ(map.subtype, ASYNC_IMAGE_LOADED);
    EXPECT_EQ(map.Text("filename"), url);
    EXPECT_EQ(map.Num("id"), index);
    EXPECT_EQ(map.Num("status"), 0);
    EXPECT_EQ(Background_Data(index)->GetWidth(), 6);

    const int missing = Background_Add(m_server.Url("/missing.png").c_str(), false, false, true);
    const DeliveredMap failed = Fetched();
    EXPECT_EQ(failed.Num("status"), -1);
    EXPECT_EQ(failed.Num("http_status"), 404);
    EXPECT_EQ(Background_Data(missing)->GetWidth(), 0);
}

// A sprite deleted before its image arrives: the map still comes, nothing
// is decoded anywhere.
TEST_F(ImageFromUrl, ADeletedSpriteTakesNothing) {
    const int index = Sprite_Add(m_server.Url("/ship.png").c_str(), 1, true, false, false, true, 0, 0);
    ASSERT_TRUE(Sprite_Delete(index));
    const DeliveredMap map = Fetched();
    EXPECT_EQ(map.Num("id"), index);
    // The map still carries the deleted index, with status −1.
    EXPECT_EQ(map.Num("status"), -1);
}

} // namespace
