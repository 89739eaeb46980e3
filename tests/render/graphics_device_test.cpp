// The graphics device on a headless Mesa context: the probe, frame brackets,
// the region and the named render settings.
#include <cstring>
#include <string>

#include "gl_device_fixture.h"
#include "render/gl_state.h"
#include "render/graphics_device.h"
#include "render/render_settings.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "render/view.h"

namespace {

using GraphicsDevice = GLDeviceTest;

// Each row pairs a version string with whether it should parse and the numbers it should give.
// Plain desktop strings start with the number. Strings led by an "OpenGL ES" prefix, including the
// ES-CM form, must give their major and minor too.
TEST(GLVersionStrings, DesktopAndESStringsBothParse) {
    struct Case {
        const char* text;
        bool ok;
        int major, minor;
    } cases[] = {
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true, 4, 5},
        {"2.1 Mesa 22.3.6", true, 2, 1},
        {"OpenGL ES 3.2 Mesa 22.3.6", true, 3, 2},
        {"OpenGL ES-CM 1.1", true, 1, 1},
        {"OpenGL ES 2.0", true, 2, 0},
        {"no digits", false, 0, 0},
        {"", false, 0, 0},
    };
    // The outputs are checked only for rows that parse, so a refused string may leave major and
    // minor at whatever the parser wrote.
    for (const Case& c : cases) {
        int major = 0, minor = 0;
        EXPECT_EQ(Graphics::ParseGLVersion(c.text, &major, &minor), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(major, c.major) << c.text;
            EXPECT_EQ(minor, c.minor) << c.text;
        }
    }
    // Null text with null outputs must be refused rather than read.
    EXPECT_FALSE(Graphics::ParseGLVersion(nullptr, nullptr, nullptr));
}

// The list is separated by spaces and a query matches only a whole name. "GL_OES_depth24" must not
// match inside "GL_OES_depth24_extra", and "GL_ARB" must not match the start of "GL_ARB_a". The
// last name, with no space after it, must still match.
TEST(GLExtensions, WholeNamesOnly) {
    const char* list = "GL_ARB_a GL_OES_depth24_extra GL_OES_texture_npot";
    EXPECT_TRUE(Graphics::HasExtension(list, "GL_ARB_a"));
    EXPECT_TRUE(Graphics::HasExtension(list, "GL_OES_texture_npot"));
    EXPECT_FALSE(Graphics::HasExtension(list, "GL_OES_depth24"));
    EXPECT_FALSE(Graphics::HasExtension(list, "GL_ARB"));
    // A null list or a null name gives false.
    EXPECT_FALSE(Graphics::HasExtension(nullptr, "GL_ARB_a"));
    EXPECT_FALSE(Graphics::HasExtension(list, nullptr));
}

// The probe's globals are compared with numbers parsed here from the live context's own version
// string, so the check holds for whatever version the context reports.
TEST_F(GraphicsDevice, ProbeReportsMesasRealVersion) {
    int major = 0, minor = 0;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_TRUE(Graphics::ParseGLVersion(version, &major, &minor)) << version;
    EXPECT_EQ(g_GLVersionMajor, major) << version;
    EXPECT_EQ(g_GLVersionMinor, minor) << version;
    EXPECT_GE(g_GLVersionMajor, 2);
    EXPECT_TRUE(Graphics::CheckGLVersion(2, 0));
    // A major version one above the reported one must fail, so CheckGLVersion compares against the
    // probe rather than always passing.
    EXPECT_FALSE(Graphics::CheckGLVersion(g_GLVersionMajor + 1, 0));
    EXPECT_TRUE(g_SupportVBOs);
    EXPECT_TRUE(g_SupportNPOT);
    EXPECT_FALSE(g_IsGLES);
    EXPECT_GE(MAX_TEXTURE_SIZE, 2048);
    ASSERT_NE(g_GLSLVersionString, nullptr);
    EXPECT_STRNE(g_GLSLVersionString, "0");
    // The probe writes the version string to the captured console log.
    EXPECT_NE(std::strstr(console.Text(), "OpenGL: version string"), nullptr);
    EXPECT_EQ(DisplayColorDepth(), 32);
}

// After the fixture opens the device, scissoring is on and dithering off. The blank texture is 16
// wide and has an assigned id, and the viewport covers the whole kSize × kSize display.
TEST_F(GraphicsDevice, OpeningLeavesTheDeviceReady) {
    EXPECT_TRUE(g_GraphicsInitialised);
    EXPECT_TRUE(Graphics_Ready());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
    // The start-up settings were flushed: blending on, default factors.
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    ASSERT_NE(g_pBlankTexture, nullptr);
    EXPECT_EQ(g_pBlankTexture->width, 16);
    EXPECT_NE(g_pBlankTexture->textureID, -1);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);
}

// A frame begin counts once in g_SceneBegin and flips FrameToggle. begin_end acts as an open flag,
// not a nesting depth, so the second begin adds nothing and one finish closes it.
TEST_F(GraphicsDevice, FramesBeginOnceAndFinishWithOrWithoutFlip) {
    const int scenes = g_SceneBegin;
    const uint8_t toggle = FrameToggle;
    EXPECT_TRUE(GR_D3D_Start_Frame());
    EXPECT_TRUE(GR_D3D_Start_Frame()); // a second begin while open counts nothing
    EXPECT_EQ(g_SceneBegin, scenes + 1);
    EXPECT_NE(FrameToggle, toggle);
    EXPECT_EQ(begin_end, 1);
    EXPECT_TRUE(GR_D3D_Finish_Frame(false));
    EXPECT_EQ(begin_end, 0);
    // Finishing with false leaves g_fFlip clear; finishing with true a few lines later sets it.
    EXPECT_FALSE(g_fFlip);
    Graphics::SceneEnd(); // nothing open: nothing happens
    EXPECT_EQ(begin_end, 0);
    EXPECT_TRUE(GR_D3D_Start_Frame());
    EXPECT_TRUE(GR_D3D_Finish_Frame(true));
    EXPECT_TRUE(g_fFlip);
    // After a finished frame the active texture unit is back to 0.
    EXPECT_EQ(g_CurrActiveTexture, 0);
}

TEST_F(GraphicsDevice, ClearReachesTheFramebuffer) {
    // With the low byte as red, the read-back gives bytes 255, 0, 0 in RGBA order at a pixel
    // inside the display.
    Graphics::Clear(0x0000FF, 1.0f, 0, eClear_Colour); // red in 0xBBGGRR
    unsigned char pixel[4] = {};
    glReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
}

TEST_F(GraphicsDevice, RegionIsClampedToTheDisplay) {
    // A width of 1000 is clamped to the display's kSize, while the height of 20 fits and is kept.
    // The GL viewport height follows the region.
    GR_D3D_Set_Region(1000, 20);
    int w = 0, h = 0;
    GR_D3D_Get_Region(w, h);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, 20);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[3], 20);
}

// This is a plain TEST without the fixture, so the device is closed and the assert guards that
// precondition. Frame calls report failure and leave begin_end at 0.
TEST(GraphicsDeviceClosed, FramesBeforeOpeningDoNothing) {
    ASSERT_FALSE(g_GraphicsInitialised);
    EXPECT_FALSE(GR_D3D_Start_Frame());
    EXPECT_FALSE(GR_D3D_Finish_Frame(true));
    EXPECT_EQ(begin_end, 0);
}

// The named settings write the state cache; read them back from it.
class RenderSettings : public GLDeviceTest {};

TEST_F(RenderSettings, BlendModesAndTheirAlphaPair) {
    struct Case {
        int mode;
        uint32_t src, dest;
    } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
    for (const Case& c : cases) {
        // Set_Blend_Ext(2, 2) first writes a different pair, so each check sees Set_Blend's own
        // writes rather than leftovers. The alpha pair always follows the colour pair. Mode 7,
        // outside 0–3, gives mode 0's pair.
        GR_D3D_Set_Blend_Ext(2, 2);
        GR_D3D_Set_Blend(c.mode);
        EXPECT_EQ(g_States.GetRenderState(eRS_SrcBlend), c.src) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(eRS_DestBlend), c.dest) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(eRS_AlphaSrcBlend), c.src) << c.mode;
        EXPECT_EQ(g_States.GetRenderState(eRS_AlphaDestBlend), c.dest) << c.mode;
    }
    GR_D3D_Set_Blend(1);
    // Once the cache is flushed, mode 1's destination value reaches GL as GL_ONE.
    g_States.Flush();
    EXPECT_EQ(GetInt(GL_BLEND_DST), GL_ONE);
}

TEST_F(RenderSettings, FogWritesItsStatesAndKeepsLargeDistances) {
    // The fog colour gets the alpha byte 0xFF added, so 0x0000FF becomes 0xFF0000FF. Start and end
    // are stored as float bit patterns in 32-bit state words and read back by memcpy. The end of
    // 40000 shows large distances are neither clamped nor truncated.
    GR_D3D_Set_Fog(true, 0x0000FF, 10, 40000);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 1u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogModeType1), 3u);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogColour), 0xFF0000FFu);
    float start = 0, end = 0;
    uint32_t bits = g_States.GetRenderState(eRS_FogStart);
    std::memcpy(&start, &bits, 4);
    bits = g_States.GetRenderState(eRS_FogEnd);
    std::memcpy(&end, &bits, 4);
    EXPECT_EQ(start, 10.0f);
    EXPECT_EQ(end, 40000.0f);
    GR_D3D_Set_Fog(false, 0, 0, 1);
    EXPECT_EQ(g_States.GetRenderState(eRS_FogEnable), 0u);
    // Turning fog off also clears the set_fog flag.
    EXPECT_FALSE(set_fog);
}

TEST_F(RenderSettings, DepthTestOnlyIn3DMode) {
    // SetZBuffer writes no depth test outside 3D mode. With GR_3DMode set, running the settings
    // init again enables the GL depth test. The mode is then cleared so the last check, and later
    // tests, see 2D mode.
    SetZBuffer(true);
    EXPECT_EQ(g_States.GetRenderState(eRS_DepthTest), 0u);
    GR_3DMode = true;
    GR_D3D_Settings_Init();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GR_3DMode = false;
    SetZBuffer(true);
    EXPECT_EQ(g_States.GetRenderState(eRS_DepthTest), 0u);
}

TEST_F(RenderSettings, StageSettingsAndTheirQueries) {
    // Repeat on writes address value 0 to both the U and V of all eight stages.
    GR_D3D_Set_Texture_Repeat(true);
    for (int stage = 0; stage < 8; ++stage) {
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressU), 0u);
        EXPECT_EQ(g_States.GetSamplerState(stage, eSS_AddressV), 0u);
    }
    // Stage 9 lies past the eight stages: the queries give false for repeat and true for
    // interpolation.
    EXPECT_FALSE(GR_D3D_Get_Texture_Repeat_Ext(9));
    EXPECT_TRUE(GR_D3D_Get_Texture_Interpolation_Ext(9));
    // Turning interpolation off on stage 2 shows in both the query and that stage's min filter.
    GR_D3D_Set_Texture_Interpolation_Ext(2, false);
    EXPECT_FALSE(GR_D3D_Get_Texture_Interpolation_Ext(2));
    EXPECT_EQ(g_States.GetSamplerState(2, eSS_MinFilter), 0u);
    // With the first and third channels enabled, the mask reads 5.
    GR_D3D_Set_Colour_Write_Enable(true, false, true, false);
    EXPECT_EQ(g_States.GetRenderState(eRS_ColourWriteMask), 5u);
    GR_D3D_Set_Culling(true);
    EXPECT_EQ(g_States.GetRenderState(eRS_CullMode), 2u);
    GR_D3D_Set_Shading(false);
    EXPECT_EQ(g_States.GetRenderState(eRS_Shading), 1u);
}

// This runs without the fixture. With the device closed, enabling the alpha test is ignored and
// the query stays false after the cache reset.
TEST(RenderSettingsClosed, AlphaTestBeforeOpeningChangesNothing) {
    ASSERT_FALSE(g_GraphicsInitialised);
    g_States.Reset();
    GR_D3D_Set_Alpha_Test_Enable(true);
    EXPECT_FALSE(GR_D3D_Get_Alpha_Test_Enable());
}

// What the context supports, the render-target and surface stacks and the GL
// mirrors go back together: closing the device puts all of them back to a
// fresh program's values (the probe's string freed), so the next context is
// probed and its frame buffers read afresh.
TEST_F(GraphicsDevice, ClosingPutsTheWholeContextRecordBack) {
    // Preconditions: the open context was probed, and it has more than one colour attachment, so a
    // reset to 1 is visible.
    ASSERT_GE(g_GLVersionMajor, 2);
    ASSERT_NE(g_GLSLVersionString, nullptr);
    ASSERT_GT(g_maxColAttachments, 1) << "read from the context when it opened";
    // Creating an 8 × 8 surface and making it the target pushes one entry onto the surface stack
    // and binds a non-zero frame buffer.
    const int id = GR_Surface_Create(8, 8, -1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(ZQVTL_surface_set_target(id));
    EXPECT_EQ(GR_Surface_StackDepth(), 1);
    EXPECT_NE(g_CurrentFrameBuffer, 0);
    // Fog start, the stage-3 magnification filter and the default stage are moved off their start
    // values, so the close must restore each of them.
    g_FogStart = 5.0f;
    g_TextureFilterMag[3] = 0;
    g_DefaultTextureStage = 2;

    // After closing, the version is 1 and there is no GLSL string. The texture size is 2048, there
    // is one attachment and frame buffer 0. The stacks are emptied, the surface target is -1 and
    // each changed mirror is back at its start value.
    RenderContext_Close();
    EXPECT_EQ(g_GLVersionMajor, 1);
    EXPECT_EQ(g_GLSLVersionString, nullptr);
    EXPECT_EQ(MAX_TEXTURE_SIZE, 2048);
    EXPECT_EQ(g_maxColAttachments, 1);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_FALSE(g_RenderBufferStackInitialised);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(currenttargets[0], -1);
    EXPECT_EQ(g_currSurfID, 0);
    EXPECT_EQ(g_FogStart, 0.0f);
    EXPECT_EQ(g_TextureFilterMag[3], 1u);
    EXPECT_EQ(g_DefaultTextureStage, 0);
    EXPECT_FALSE(g_GraphicsInitialised);
}

} // namespace
