// The room's views each frame: window views defined from the room's visible
// views with the display scales, and the drawing region's size.
#include <gtest/gtest.h>

#include "core/settings/header_globals.h"
#include "frame/room_views.h"
#include "frame/window_views.h"
#include "render/graphics_device.h"
#include "render/window_hooks.h"
#include "room/room.h"
#include "room/room_table.h"

namespace {

class RoomViews : public ::testing::Test {
protected:
    void SetUp() override {
        // The test changes these four globals, so their old values are restored in TearDown.
        saved_[0] = g_ApplicationWidth;
        saved_[1] = g_ApplicationHeight;
        saved_[2] = g_DisplayWidth;
        saved_[3] = g_DisplayHeight;
        g_ApplicationWidth = 640;
        g_ApplicationHeight = 360;
        g_DisplayWidth = 1920;
        g_DisplayHeight = 1080;
        Run_Room = &room_;
    }
    void TearDown() override {
        Run_Room = nullptr;
        g_ApplicationWidth = saved_[0];
        g_ApplicationHeight = saved_[1];
        g_DisplayWidth = saved_[2];
        g_DisplayHeight = saved_[3];
        g_DisplayScaleX = g_DisplayScaleY = 1.0f;
        wind_regionwidth = wind_regionheight = 0;
    }
    // Unlike the draw test's Port, this one leaves the view area as it is; only the port and
    // visibility are set.
    void Port(int i, int x, int y, int w, int h) {
        CViewVT& v = room_.m_views[i];
        v.visible = true;
        v.xport = x;
        v.yport = y;
        v.wport = w;
        v.hport = h;
    }
    CRoom room_;
    int32_t saved_[4] = {};
};

TEST_F(RoomViews, VisibleViewsBecomeWindowViewsAndSetTheDisplayScales) {
    room_.m_enableViews = true;
    Port(0, 0, 0, 160, 180);
    Port(3, 160, 0, 160, 180);
    room_.m_views[3].xview = 500;
    // Window view 5 has no visible room view behind it, so UpdateViews must undefine it.
    GR_Window_View_Define(5, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1); // a stale entry of an invisible view
    UpdateViews();
    EXPECT_TRUE(_views[0].defined);
    EXPECT_TRUE(_views[3].defined);
    EXPECT_FALSE(_views[5].defined);
    EXPECT_EQ(_views_count, 2);
    EXPECT_FLOAT_EQ(_views[3].viewX, 500.0f);
    EXPECT_FLOAT_EQ(_views[3].portX, 160.0f);
    // 2.0 matches the 640 by 360 application over the 320 by 180 that the two ports span together.
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 2.0f);
    EXPECT_FLOAT_EQ(g_DisplayScaleY, 2.0f);
}

TEST_F(RoomViews, NoVisibleViewKeepsTheScalesFinite) {
    room_.m_enableViews = true;
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    UpdateViews();
    EXPECT_EQ(_views_count, 0);
    EXPECT_FLOAT_EQ(g_DisplayScaleX, 1.0f);
    // With views off, the window view defined next is dropped as well, leaving none.
    room_.m_enableViews = false;
    GR_Window_View_Define(2, 0, 0, 1, 1, 0, 0, 1, 1, 0, -1, -1);
    UpdateViews();
    EXPECT_EQ(_views_count, 0);
}

TEST_F(RoomViews, DrawingRegionFollowsPortsOrRoomWithinTheDisplay) {
    room_.m_width = 800;
    room_.m_height = 600;
    Room_SizeDrawing();
    EXPECT_EQ(wind_regionwidth, 800);
    EXPECT_EQ(wind_regionheight, 600);
    room_.m_enableViews = true;
    Room_SizeDrawing();
    // Views on but none visible gives a width of 8, not the room's 800.
    EXPECT_EQ(wind_regionwidth, 8) << "views on, none visible";
    Port(1, 100, 50, 300, 200);
    Port(2, 0, 0, 2000, 100);
    // Worked: the ports reach x 400 and x 2000, and y 250 and y 100; the width 2000 is held to the
    // display's 1920, and the height is the largest bottom, 250.
    Room_SizeDrawing();
    EXPECT_EQ(wind_regionwidth, 1920);
    EXPECT_EQ(wind_regionheight, 250);
}

} // namespace
