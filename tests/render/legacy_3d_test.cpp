// The legacy 3D layer as maths: the mode switch and depth, the projections of
// a room rectangle, the world matrix's set and add forms, the bounded stack of
// world matrices and the affine point transform, on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "console_capture.h"
#include "core/settings/header_globals.h"
#include "fake_gl_layer.h"
#include "render/legacy_3d.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "render/sprite_cull_hooks.h"
#include "render/vertex_batch.h"
#include "render/view.h"

namespace {

// A projected point in normalised device coordinates.
struct Point {
    float x, y;
};

// A room point through view × projection, as normalised device coordinates.
Point Project(float x, float y) {
    // The matrices are laid out for row vectors: translation sits in elements 12 and 13, and w
    // comes from elements 3, 7 and 15. The room point has z 0, so the z row drops out, and
    // dividing by w gives device coordinates.
    zqMatrix vp;
    zqMatrix::Multiply(&vp, &m_CurrentMatrix[eMatrix_View], &m_CurrentMatrix[eMatrix_Projection]);
    const float* m = vp.m;
    const float px = x * m[0] + y * m[4] + m[12];
    const float py = x * m[1] + y * m[5] + m[13];
    const float pw = x * m[3] + y * m[7] + m[15];
    return {px / pw, py / pw};
}

zqMatrix World() {
    zqMatrix m;
    // Reads the world matrix back through the graphics layer.
    Graphics::GetMatrix(eMatrix_World, m.m);
    return m;
}

void ExpectMatrixNear(const zqMatrix& a, const zqMatrix& b) {
    // A tolerance of 1e-5 absorbs rounding from the trigonometry.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
}

class Legacy3DTest : public QuietTest {
protected:
    // Each test starts with a reset, flushed state cache and an empty batch, and the recorded GL
    // calls are taken away, so a test sees only its own calls.
    void SetUp() override {
        QuietTest::SetUp();
        g_States.Reset();
        g_States.Flush();
        Batch_Empty();
        layer.Take();
    }
    void TearDown() override {
        Batch_Empty();
        // Some tests set the target to -1; 1 is put back for the next test.
        g_RenderTargetActive = 1;
        QuietTest::TearDown();
    }

    // Records GL calls for a 640 × 360 target.
    FakeGLLayer layer{640, 360};
};

TEST_F(Legacy3DTest, StackHoldsFiftyOneMatricesAndRefusesBeyondItsEnds) {
    // On an empty stack, pop, top and discard all fail.
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
    EXPECT_FALSE(GR_3D_Transform_Stack_Pop());
    EXPECT_FALSE(GR_3D_Transform_Stack_Top());
    EXPECT_FALSE(GR_3D_Transform_Stack_Discard());
    // Each push saves a world matrix whose x translation equals its index, so the pops can be told
    // apart.
    for (int i = 0; i < kTransformStackSize; ++i) {
        GR_3D_Transform_Set_Translation(static_cast<float>(i), 0, 0);
        ASSERT_TRUE(GR_3D_Transform_Stack_Push()) << i;
    }
    GR_3D_Transform_Set_Translation(99, 0, 0);
    // One push beyond kTransformStackSize fails and the depth stays at the limit.
    EXPECT_FALSE(GR_3D_Transform_Stack_Push()) << "the 52nd push";
    EXPECT_EQ(GR_3D_Transform_Stack_Depth(), kTransformStackSize);
    // Pops return the saved matrices in reverse order.
    for (int i = kTransformStackSize - 1; i >= 0; --i) {
        ASSERT_TRUE(GR_3D_Transform_Stack_Pop());
        EXPECT_EQ(World().m[12], static_cast<float>(i));
    }
    EXPECT_FALSE(GR_3D_Transform_Stack_Pop()) << "the 52nd pop";
    EXPECT_EQ(World().m[12], 0.0f) << "a refused pop leaves the world matrix";

    GR_3D_Transform_Stack_Push();
    // Clear empties a non-empty stack in one call.
    GR_3D_Transform_Stack_Clear();
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
}

TEST_F(Legacy3DTest, TopRestoresWithoutRemovingAndDiscardKeepsTheWorld) {
    GR_3D_Transform_Set_Translation(5, 0, 0);
    GR_3D_Transform_Stack_Push();
    GR_3D_Transform_Set_Scaling(3, 3, 3);
    // Top restores the saved translation but leaves the depth at 1.
    ASSERT_TRUE(GR_3D_Transform_Stack_Top());
    EXPECT_EQ(World().m[12], 5.0f);
    EXPECT_EQ(GR_3D_Transform_Stack_Depth(), 1);
    GR_3D_Transform_Set_Scaling(3, 3, 3);
    // Discard drops the saved matrix without restoring it, so the world keeps the scale of 3.
    ASSERT_TRUE(GR_3D_Transform_Stack_Discard());
    EXPECT_TRUE(GR_3D_Transform_Stack_Empty());
    EXPECT_EQ(World().m[0], 3.0f);
}

TEST_F(Legacy3DTest, AddedTransformsApplyAfterTheWorld) {
    // Add composes after the current world: (1, 0, 0) scales to 2 and then moves to 12.
    GR_3D_Transform_Set_Scaling(2, 2, 2);
    GR_3D_Transform_Add_Translation(10, 0, 0);
    float x = 1, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_EQ(x, 12.0f) << "scaled first, then moved";

    GR_3D_Transform_Set_Translation(1, 0, 0);
    // The translation puts the origin at (1, 0, 0), and the 90-degree turn about z then takes it
    // to (0, -1, 0).
    GR_3D_Transform_Add_Rotation_Z(90);
    x = 0, y = 0, z = 0;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, -1.0f, 1e-6f);

    GR_3D_Transform_Set_Identity();
    GR_3D_Transform_Add_Scaling(1, 2, 3);
    // Zero-angle rotations leave the scaling alone, so (1, 1, 1) comes out as (1, 2, 3).
    GR_3D_Transform_Add_Rotation_X(0);
    GR_3D_Transform_Add_Rotation_Y(0);
    GR_3D_Transform_Add_Rotation_Axis(0, 0, 1, 0);
    x = 1, y = 1, z = 1;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_NEAR(y, 2.0f, 1e-6f);
    EXPECT_NEAR(z, 3.0f, 1e-6f);
}

TEST_F(Legacy3DTest, AxisRotationEqualsTheMatchingPrincipalRotation) {
    struct Case {
        float ax, ay, az;
        void (*principal)(float);
    } cases[] = {{1, 0, 0, GR_3D_Transform_Set_Rotation_X},
                 {0, 2, 0, GR_3D_Transform_Set_Rotation_Y},
                 {0, 0, 1, GR_3D_Transform_Set_Rotation_Z}};
    // The y axis is given as (0, 2, 0), so the axis form must normalise its axis to match the
    // principal rotation.
    for (const Case& c : cases) {
        c.principal(30);
        const zqMatrix expected = World();
        GR_3D_Transform_Set_Rotation_Axis(c.ax, c.ay, c.az, 30);
        ExpectMatrixNear(World(), expected);
    }
}

TEST_F(Legacy3DTest, PointTransformIgnoresTheFourthColumn) {
    zqMatrix projective = zqMatrix::Identity();
    // Elements 3 and 15 would give w = 2 × 5 + 7 = 17 if used. The results show no division: only
    // x gains the translation of 1.
    projective.m[3] = 5.0f;
    projective.m[15] = 7.0f;
    projective.m[12] = 1.0f;
    Graphics::SetMatrix(eMatrix_World, projective.m);
    float x = 2, y = 3, z = 4;
    GR_3D_TransformVertex(x, y, z);
    EXPECT_EQ(x, 3.0f);
    EXPECT_EQ(y, 3.0f);
    EXPECT_EQ(z, 4.0f);
}

TEST_F(Legacy3DTest, DepthIsClampedAndZeroOutsideThreeDMode) {
    struct Case {
        bool mode, nimbar;
        float given, stored;
    } cases[] = {
        {false, false, 20000, 0},
        {false, false, -5, 0},
        {true, false, 20000, 16000},
        {true, false, -20000, -16000},
        {true, false, 123.5f, 123.5f},
        {false, true, -20000, -16000},
        {true, false, std::numeric_limits<float>::quiet_NaN(), -16000},
    };
    // Outside 3D mode the depth is stored as 0 unless g_isNimbar is set; otherwise it is clamped
    // to ±16000, and NaN becomes -16000.
    for (const Case& c : cases) {
        GR_3DMode = c.mode;
        g_isNimbar = c.nimbar;
        GR_3D_Set_Depth(c.given);
        EXPECT_EQ(GR_Depth, c.stored) << c.given << " mode " << c.mode << " nimbar " << c.nimbar;
    }
    // Cleared so later tests start without it.
    g_isNimbar = false;
}

TEST_F(Legacy3DTest, ModeSwitchFlushesOnlyOnAChange) {
    Graphics::AllocVerts(4, nullptr, eVF_PosColour, 3);
    // The device starts in 2D, so asking for 2D is no change.
    EXPECT_TRUE(GR_3D_Set_Mode(false));
    EXPECT_EQ(g_CurrentVertexCount, 3) << "the same mode leaves the batch alone";
    // A real change empties the batch, sets the perspective flag and turns the depth test on;
    // switching back clears the flag and the depth test.
    EXPECT_TRUE(GR_3D_Set_Mode(true));
    EXPECT_EQ(g_CurrentVertexCount, 0);
    EXPECT_TRUE(GR_3DMode);
    EXPECT_TRUE(set_perspective);
    EXPECT_EQ(g_States.GetRenderState(eRS_DepthTest), 1u);
    GR_3D_Set_Mode(false);
    EXPECT_FALSE(set_perspective);
    EXPECT_EQ(g_States.GetRenderState(eRS_DepthTest), 0u);
}

TEST_F(Legacy3DTest, ClearZOnlyInThreeDMode) {
    // In 2D mode no clear call is recorded.
    GR_3D_Clear_Z();
    for (const std::string& call : layer.Take()) EXPECT_EQ(call.rfind("clear", 0), std::string::npos) << call;
    GR_3D_Set_Mode(true);
    layer.Take();
    GR_3D_Clear_Z();
    bool cleared = false;
    // rfind from position 0 tests whether a recorded call starts with the prefix.
    for (const std::string& call : layer.Take())
        if (call.rfind("clear 2 ", 0) == 0) cleared = true;
    EXPECT_TRUE(cleared) << "depth and stencil, no colour";
}

TEST_F(Legacy3DTest, OrthoMapsTheRoomRectangleOntoTheTarget) {
    // The ortho projection also turns on ignoring sprite culling.
    GR_3D_Projection_Ortho(0, 0, 640, 360, 0);
    EXPECT_TRUE(Sprite_GetIgnoreCull());
    // Room (0, 0) maps to (-1, 1) and (640, 360) to (1, -1), so room y runs down the screen.
    Point tl = Project(0, 0), br = Project(640, 360);
    EXPECT_NEAR(tl.x, -1.0f, 1e-4f);
    EXPECT_NEAR(tl.y, 1.0f, 1e-4f) << "room top at the top of the screen";
    EXPECT_NEAR(br.x, 1.0f, 1e-4f);
    EXPECT_NEAR(br.y, -1.0f, 1e-4f);

    g_RenderTargetActive = -1;
    // With the target set to -1, the same room corner lands at y -1.
    GR_3D_Projection_Ortho(0, 0, 640, 360, 0);
    tl = Project(0, 0);
    EXPECT_NEAR(tl.x, -1.0f, 1e-4f);
    EXPECT_NEAR(tl.y, -1.0f, 1e-4f) << "a surface target is upside down in clip space";

    g_RenderTargetActive = 1;
    // An angle of 180 turns the view about its centre, moving the room's top-left corner to (1,
    // -1).
    GR_3D_Projection_Ortho(0, 0, 640, 360, 180);
    tl = Project(0, 0);
    EXPECT_NEAR(tl.x, 1.0f, 1e-4f) << "a half turn swaps the corners";
    EXPECT_NEAR(tl.y, -1.0f, 1e-4f);
}

TEST_F(Legacy3DTest, PerspectiveSeesTheRectangleAtDepthZero) {
    Sprite_SetIgnoreCull(true);
    // The 640 × 360 rectangle at (100, 50) fills the target at depth 0: its corners reach x ±1 and
    // its centre (420, 230) maps to (0, 0). The perspective call also clears the cull-ignore flag.
    GR_3D_Projection_Perspective(100, 50, 640, 360, 0);
    EXPECT_FALSE(Sprite_GetIgnoreCull());
    const Point tl = Project(100, 50), br = Project(740, 410), centre = Project(420, 230);
    EXPECT_NEAR(tl.x, -1.0f, 1e-4f);
    EXPECT_NEAR(br.x, 1.0f, 1e-4f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    // The height is not negated: the vertical sense is the look-at's.
    EXPECT_NEAR(std::fabs(tl.y), 1.0f, 1e-4f);

    // Degenerate sizes store the identity projection rather than infinities.
    GR_3D_Projection_Perspective(0, 0, 0, 360, 0);
    const zqMatrix identity = zqMatrix::Identity();
    // Compared bit for bit, so any NaN or infinity left in the projection would fail.
    EXPECT_EQ(std::memcmp(m_CurrentMatrix[eMatrix_Projection].m, identity.m, sizeof identity.m), 0);
}

TEST_F(Legacy3DTest, LookAtChangesOnlyTheViewAndTheExtendedFormAddsAFieldOfView) {
    Sprite_SetIgnoreCull(true);
    const zqMatrix projection = m_CurrentMatrix[eMatrix_Projection];
    // With the eye at z -10 looking at the origin, the view's z translation is the distance 10.
    GR_3D_Projection_LookAt(0, 0, -10, 0, 0, 0, 0, 1, 0);
    EXPECT_EQ(m_CurrentMatrix[eMatrix_View].m[14], 10.0f);
    // The projection is unchanged bit for bit and the cull-ignore flag stays set.
    EXPECT_EQ(std::memcmp(m_CurrentMatrix[eMatrix_Projection].m, projection.m, sizeof projection.m), 0);
    EXPECT_TRUE(Sprite_GetIgnoreCull());

    // A field of view of 90 with aspect 2 gives a y scale of 1 / tan(45°) = 1 and an x scale of
    // that over the aspect, 0.5.
    GR_3D_Projection_LookAt_Ext(0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 2, 1, 100);
    EXPECT_FALSE(Sprite_GetIgnoreCull());
    EXPECT_NEAR(m_CurrentMatrix[eMatrix_Projection].m[5], 1.0f, 1e-5f);
    EXPECT_NEAR(m_CurrentMatrix[eMatrix_Projection].m[0], 0.5f, 1e-5f);
    g_RenderTargetActive = -1;
    // For a surface target only the y scale is negated.
    GR_3D_Projection_LookAt_Ext(0, 0, -10, 0, 0, 0, 0, 1, 0, 90, 2, 1, 100);
    EXPECT_NEAR(m_CurrentMatrix[eMatrix_Projection].m[5], -1.0f, 1e-5f) << "y reversed for a surface";
    EXPECT_NEAR(m_CurrentMatrix[eMatrix_Projection].m[0], 0.5f, 1e-5f) << "x kept";
}

} // namespace
