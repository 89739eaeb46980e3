// The window as the renderer sees it when no platform has filled its hooks:
// a game without a window. Setters leave nothing behind, and getters answer
// what the renderer itself knows.
#include <gtest/gtest.h>

#include "core/settings/header_globals.h"
#include "render/graphics_device.h"
#include "render/window_hooks.h"

namespace {

class WindowWithoutPlatform : public testing::Test {
protected:
    // The device and display sizes are the renderer's, kept across tests.
    void SetUp() override {
        g_windowHooks = {};
        g_DeviceWidth = g_DeviceHeight = 0;
        g_DisplayWidth = g_DisplayHeight = 0;
    }
    void TearDown() override {
        g_DeviceWidth = device[0];
        g_DeviceHeight = device[1];
        g_DisplayWidth = display[0];
        g_DisplayHeight = display[1];
        g_InitialScreenSizeX = header[0];
        g_InitialScreenSizeY = header[1];
    }

    const int32_t device[2] = {g_DeviceWidth, g_DeviceHeight};
    const int32_t display[2] = {g_DisplayWidth, g_DisplayHeight};
    const int header[2] = {g_InitialScreenSizeX, g_InitialScreenSizeY};
};

TEST_F(WindowWithoutPlatform, SettersDoNothingAndGettersAnswerNoWindow) {
    GR_Window_Set_FullScreen(true);
    EXPECT_FALSE(GR_Window_Get_FullScreen());
    GR_Window_Set_Cursor(-1);
    EXPECT_EQ(GR_Window_Get_Cursor(), 0);
    GR_Window_Set_Position(10, 20);
    EXPECT_EQ(GR_Window_Get_X(), 0);
    EXPECT_EQ(GR_Window_Get_Y(), 0);
    GR_Window_Set_CaptionM("\"Caption\"", true);
    GR_Window_Mouse_Set(1, 2);
    EXPECT_EQ(GetOrientation(), 0);
}

TEST_F(WindowWithoutPlatform, SizesComeFromTheDeviceTheDisplayOrTheHeader) {
    g_DeviceWidth = 320;
    g_DeviceHeight = 200;
    EXPECT_EQ(GR_Window_Get_Width(), 320);
    EXPECT_EQ(GR_Window_Get_Height(), 200);

    // No display recorded: the header's screen size.
    g_InitialScreenSizeX = 640;
    g_InitialScreenSizeY = 480;
    EXPECT_EQ(GR_Display_Get_Width(), 640);
    EXPECT_EQ(GR_Display_Get_Height(), 480);
    g_DisplayWidth = 1920;
    g_DisplayHeight = 1080;
    EXPECT_EQ(GR_Display_Get_Width(), 1920);
    EXPECT_EQ(GR_Display_Get_Height(), 1080);
}

TEST_F(WindowWithoutPlatform, NoDisplaysToShowARectangleOn) {
    double sentinel = 0;
    double* rects = &sentinel;
    EXPECT_EQ(GR_Display_Get_Visible_Rects(0, 0, 100, 100, &rects), 0);
    EXPECT_EQ(rects, nullptr);
}

} // namespace
