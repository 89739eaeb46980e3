// Matrices, viewport, view area and clearing against a recording device layer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "console_capture.h"
#include "core/settings/run_settings.h"
#include "fake_gl_layer.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "render/view.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

struct Point {
    float x, y;
};

// A room point through view × projection, as normalised device coordinates.
Point Project(float x, float y) {
    // Multiply is given the view first and the projection second, and the product is applied below
    // in that order.
    zqMatrix viewProjection;
    zqMatrix::Multiply(&viewProjection, &m_CurrentMatrix[eMatrix_View], &m_CurrentMatrix[eMatrix_Projection]);
    const float* m = viewProjection.m;
    // The point is the row vector (x, y, 0, 1). Since z is 0 the third matrix row drops out, and
    // m[12] to m[15] add the translation row.
    float px = x * m[0] + y * m[4] + m[12];
    float py = x * m[1] + y * m[5] + m[13];
    float pw = x * m[3] + y * m[7] + m[15];
    // Dividing by w gives device coordinates. For an orthographic projection w stays 1.
    return {px / pw, py / pw};
}

// Fixture that records device calls through a 640 by 360 FakeGLLayer. Each test starts from reset
// and flushed render states, with 2D mode and manual clearing off.
class ViewTest : public QuietTest {
protected:
    void SetUp() override {
        g_States.Reset();
        // Flushing and then draining the layer means the first recorded calls in a test come only
        // from what that test does.
        g_States.Flush();
        GR_3DMode = false;
        g_bManualClear = false;
        layer.Take();
    }
    // Tests move these globals away from their normal values. The matrices go back to identity so
    // that Project in the next test starts from them.
    void TearDown() override {
        GR_3DMode = false;
        g_RenderTargetActive = 1;
        g_bManualClear = false;
        const zqMatrix identity = zqMatrix::Identity();
        for (int m = 0; m < eMatrix_Count; ++m) m_CurrentMatrix[m] = identity;
    }

    // The 640 by 360 size is what the window's viewport flip uses: y 20 with height 50 becomes 360
    // - 20 - 50 = 290.
    FakeGLLayer layer{640, 360};
};

TEST_F(ViewTest, RoomExtentsOfAViewArea) {
    struct {
        float x, y, w, h, angle;
        int32_t left, top, right, bottom;
    } const cases[] = {
        {0, 0, 640, 360, 0, 0, 0, 640, 360},       // trunc(-0.999) = 0, trunc(640.999) = 640
        {0, 0, 640, 360, 90, 139, -140, 500, 500}, // cos 90° is not quite 0 in single precision
        {-10.5f, 5, 100, 50, 0, -11, 4, 90, 55},   // truncation is toward zero
        {0, 0, 100, 100, 45, -20, -20, 120, 120},
    };
    // Each case is checked twice: once through GR_D3D_Set_View_Area and once through
    // SetViewExtents alone.
    for (const auto& c : cases) {
        GR_D3D_Set_View_Area(c.x, c.y, c.w, c.h, c.angle);
        EXPECT_THAT(g_roomExtents, ElementsAre(c.left, c.top, c.right, c.bottom)) << c.angle;
        // A different extent is set in between so that the second check cannot pass on the values
        // the first call left.
        SetViewExtents(0, 0, 1, 1, 0);
        SetViewExtents(c.x, c.y, c.w, c.h, c.angle);
        EXPECT_THAT(g_roomExtents, ElementsAre(c.left, c.top, c.right, c.bottom)) << "extents alone";
    }
    // The last case's angle, 45, is what g_ViewAreaA holds after the loop.
    EXPECT_EQ(g_ViewAreaA, 45.0f);
}

TEST_F(ViewTest, TwoDimensionalAreasMapRoomYDownwardsOnTheWindowAndTopDownInSurfaces) {
    // An area of 640 by 360 at (100, 50) spans the whole device range. Its top-left lands at (-1,
    // 1) and its bottom-right (740, 410) at (1, -1), because room y grows downwards while device y
    // grows upwards.
    GR_D3D_Set_View_Area(100, 50, 640, 360, 0);
    EXPECT_TRUE(g_ProjIsOrtho);
    Point topLeft = Project(100, 50);
    Point bottomRight = Project(740, 410);
    EXPECT_NEAR(topLeft.x, -1.0f, 1e-5);
    EXPECT_NEAR(topLeft.y, 1.0f, 1e-5) << "room top at the window's top";
    EXPECT_NEAR(bottomRight.x, 1.0f, 1e-5);
    EXPECT_NEAR(bottomRight.y, -1.0f, 1e-5);

    // With g_RenderTargetActive at -1, the same area maps its top to -1 instead.
    g_RenderTargetActive = -1;
    GR_D3D_Set_View_Area(100, 50, 640, 360, 0);
    EXPECT_NEAR(Project(100, 50).y, -1.0f, 1e-5) << "row 0 of a surface's texture";

    g_RenderTargetActive = 1;
    // The top centre (100, 0) of the 200 by 100 area is 50 units from the centre (100, 50). After
    // the 90-degree turn that distance lies along x, where 2 / 200 scales it to 0.5. Only the
    // magnitude is checked, so the direction of the turn is left open.
    GR_D3D_Set_View_Area(0, 0, 200, 100, 90);
    Point rotated = Project(100, 0); // the top centre of the area lies on the view's x axis
    EXPECT_NEAR(std::fabs(rotated.x), 0.5f, 1e-4);
    EXPECT_NEAR(rotated.y, 0.0f, 1e-4);
}

TEST_F(ViewTest, ThreeDimensionalModeUsesAPerspectiveUnlessTheAreaIsEmpty) {
    GR_3DMode = true;
    GR_D3D_Set_View_Area(0, 0, 640, 360, 0);
    EXPECT_FALSE(g_ProjIsOrtho);
    // In 3D mode the projection's m[11] is 1, so w takes the point's z, and the area's centre
    // (320, 180) lands on the device origin.
    EXPECT_EQ(m_CurrentMatrix[eMatrix_Projection].m[11], 1.0f);
    Point centre = Project(320, 180);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5);

    // With set_perspective off, 3D mode uses an orthographic projection without the window's y
    // flip, so (0, 0) lands on y -1.
    set_perspective = false;
    GR_D3D_Set_View_Area(0, 0, 640, 360, 0);
    EXPECT_TRUE(g_ProjIsOrtho);
    EXPECT_NEAR(Project(0, 0).y, -1.0f, 1e-5) << "3D mode does not flip y";
    // set_perspective is not reset in TearDown, so it is put back here.
    set_perspective = true;

    // A zero-width area must not leave an infinite or NaN entry in any matrix.
    GR_D3D_Set_View_Area(0, 0, 0, 360, 0);
    for (int m = 0; m < eMatrix_Count; ++m)
        for (float v : m_CurrentMatrix[m].m) EXPECT_TRUE(std::isfinite(v)) << "matrix " << m;
}

TEST_F(ViewTest, SetMatrixFlushesDerivesAndReappliesTheCullMode) {
    g_CullMode = 2;
    g_States.SetRenderState(eRS_FogEnable, 1);
    zqMatrix world = zqMatrix::Identity();
    world.m[12] = 5;
    // Setting a matrix first flushes the batch and the pending fog state, then sends the matrix.
    Graphics::SetMatrix(eMatrix_World, world.m);
    EXPECT_THAT(layer.Take(), ElementsAre("batch", "rs 13=1", "matrix 2"));
    zqMatrix view = zqMatrix::Identity();
    view.m[13] = 7;
    Graphics::SetMatrix(eMatrix_View, view.m);
    zqMatrix projection = zqMatrix::Identity();
    projection.m[0] = 2;
    Graphics::SetMatrix(eMatrix_Projection, projection.m);
    // The view sends only the batch and its matrix. The projection also reapplies cull mode 2
    // before its matrix.
    EXPECT_THAT(layer.Take(), ElementsAre("batch", "matrix 0", "batch", "rs 8=2", "matrix 1"));
    Graphics::SetMatrix(eMatrix_Projection, projection.m);
    // Setting an unchanged projection records the same three calls again.
    EXPECT_THAT(layer.Take(), ElementsAre("batch", "rs 8=2", "matrix 1")) << "sent again though unchanged";
    float wvp[16];
    Graphics::GetMatrix(eMatrix_WorldViewProjection, wvp);
    // The world moves x by 5, the view moves y by 7 and the projection doubles x, so the origin
    // becomes (10, 7).
    EXPECT_EQ(wvp[12], 10.0f);
    EXPECT_EQ(wvp[13], 7.0f);
    // A derived matrix is not set directly, so nothing is recorded.
    Graphics::SetMatrix(eMatrix_WorldView, world.m); // derived: never set directly
    EXPECT_THAT(layer.Take(), IsEmpty());
}

TEST_F(ViewTest, NothingHappensBeforeTheWindowIsOpen) {
    // With no window open, setting a matrix or the viewport and clearing record nothing. They
    // leave the world matrix at identity and do not count the clear.
    g_GraphicsInitialised = false;
    zqMatrix world = zqMatrix::Identity();
    world.m[12] = 3;
    Graphics::SetMatrix(eMatrix_World, world.m);
    GR_D3D_Set_View_Port(1, 2, 3, 4);
    int clears = g_col;
    Graphics::Clear(0xFF0000FF, 1.0f, 0, eClear_Colour);
    EXPECT_THAT(layer.calls, IsEmpty());
    EXPECT_EQ(m_CurrentMatrix[eMatrix_World].m[12], 0.0f);
    EXPECT_EQ(g_col, clears);
    // Put back here, since TearDown does not restore it.
    g_GraphicsInitialised = true;
}

TEST_F(ViewTest, TheViewportIsFlippedOnlyForTheWindow) {
    GR_D3D_Set_View_Port(10, 20, 100, 50);
    // The flip puts y at 360 - 20 - 50 = 290, while g_ViewPortY and old_view_port_y keep the
    // unflipped 20. This entry point also flushes the batch, which Graphics::SetViewPort does not.
    EXPECT_THAT(layer.Take(), ElementsAre("batch", "scissor on", "viewport 10,290 100x50"));
    EXPECT_EQ(g_ViewPortY, 20);
    EXPECT_EQ(old_view_port_y, 20);
    // On a high-DPI display the window is smaller than its drawable (and
    // without a window it has no height at all): the flip goes by the
    // drawable, whose rows the viewport addresses.
    for (int window : {180, 0}) {
        // Window heights of 180 and 0 still give 290, so the flip goes by the 360-row drawable.
        g_WindowHeight = window;
        Graphics::SetViewPort(10, 20, 100, 50);
        EXPECT_THAT(layer.Take(), ElementsAre("scissor on", "viewport 10,290 100x50")) << window;
    }
    g_WindowHeight = 360;
    // Drawing into a surface leaves y as given.
    g_RenderTargetActive = -1;
    Graphics::SetViewPort(10, 20, 100, 50);
    EXPECT_THAT(layer.Take(), ElementsAre("scissor on", "viewport 10,20 100x50"));
}

// The world scales x by 2 and moves it by (10, 20). Its inverse maps x to (x - 10) / 2 and y to y
// - 20, so extents of 0..100 by 0..50 become -5..45 by -20..30.
TEST_F(ViewTest, TransformedRoomExtentsFollowTheInverseWorldMatrix) {
    SetViewExtents(0, 0, 100, 50, 0);
    zqMatrix world = zqMatrix::Identity();
    world.m[0] = 2;
    world.m[12] = 10;
    world.m[13] = 20;
    Graphics::SetMatrix(eMatrix_World, world.m);
    // The extents are marked dirty so that the update recomputes them and clears the mark.
    DirtyRoomExtents();
    UpdateTransRoomExtents();
    EXPECT_THAT(g_transRoomExtents, ElementsAre(-5, -20, 45, 30));
    EXPECT_FALSE(g_transRoomExtentsDirty);
}

TEST_F(ViewTest, ClearsInsideTheViewportOrTheWholeTarget) {
    int clears = g_col;
    // Flags 0 records nothing and does not count as a clear.
    Graphics::Clear(0x80FF0000, 0.5f, 0, 0);
    EXPECT_THAT(layer.Take(), IsEmpty());
    EXPECT_EQ(g_col, clears) << "flags 0 does not count";

    Graphics::SetViewPort(10, 10, 100, 100);
    layer.Take();
    g_States.SetRenderState(eRS_ColourWriteMask, 1);
    // 0x80FF0000 shows as rgba(0, 0, 1, 0.502): 0xFF goes to blue and 0x80 / 255 to alpha. The
    // pending mask state 1 is flushed first, then the states are changed for the clear.
    Graphics::Clear(0x80FF0000, 0.5f, 3, eClear_Colour | eClear_DepthStencil);
    EXPECT_THAT(layer.Take(), ElementsAre("batch", "rs 24=1", "rs 12=0", "rs 24=15", "rs 25=1",
                                          "clear 3 rgba(0.000,0.000,1.000,0.502) depth 1.00 stencil 3"));
    EXPECT_EQ(g_col, clears + 1);
    EXPECT_EQ(g_LastColour, 0x80FF0000u);
    // The colour write mask set before the clear is back in place afterwards.
    EXPECT_EQ(g_States.GetRenderState(eRS_ColourWriteMask), 1u) << "states restored after the clear";

    // The whole framebuffer, its sides given in the other order.
    Graphics::SetViewPort(0, 0, 360, 640);
    layer.Take();
    // Flushing here sends the restored states, so the calls taken next come from the clear.
    g_States.Flush();
    layer.Take();
    // A 360 by 640 viewport still covers the whole 640 by 360 target, so the clear turns
    // scissoring off around itself and back on. Only the last three calls are checked.
    Graphics::Clear(0, 1.0f, 0, eClear_DepthStencil);
    std::vector<std::string> calls = layer.Take();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "scissor off");
    EXPECT_EQ(calls[calls.size() - 2], "clear 2 rgba(0.000,0.000,0.000,0.000) depth 1.00 stencil 0");
    EXPECT_EQ(calls.back(), "scissor on");
}

TEST_F(ViewTest, ManualClearDrawsAQuadWithIdentityMatricesAndPutsThemBack) {
    g_bManualClear = true;
    zqMatrix world = zqMatrix::Identity();
    world.m[12] = 9;
    Graphics::SetMatrix(eMatrix_World, world.m);
    layer.Take();
    // Only eClear_Colour is given, so depth writes are turned off before the quad is drawn.
    Graphics::Clear(0xFF112233, 0.25f, 0, eClear_Colour);
    std::vector<std::string> calls = layer.Take();
    // The quad is recorded as one draw of 4 vertices, 16 bytes each: three floats followed by a
    // colour at byte 12.
    auto draw = std::find(calls.begin(), calls.end(), "draw 5 x4 (16 bytes)");
    ASSERT_NE(draw, calls.end());
    EXPECT_NE(std::find(calls.begin(), draw, "rs 4=0"), draw) << "no depth write without bit 1";
    float first[4];
    std::memcpy(first, layer.lastVertices.data(), sizeof first);
    // The first vertex sits at x -1, and its z is the clear depth of 0.25.
    EXPECT_EQ(first[0], -1.0f);
    EXPECT_EQ(first[2], 0.25f);
    uint32_t colour;
    std::memcpy(&colour, layer.lastVertices.data() + 12, 4);
    EXPECT_EQ(colour, 0xFF112233u);
    // The world matrix and the depth-write state are back in place after the clear.
    EXPECT_EQ(m_CurrentMatrix[eMatrix_World].m[12], 9.0f);
    EXPECT_EQ(g_States.GetRenderState(eRS_DepthWrite), 1u);
}

} // namespace
