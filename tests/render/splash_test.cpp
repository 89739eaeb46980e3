// The start-up splash: its letter-box geometry, its texture (a renderer
// record that the context's close takes too) and its draw, through a
// recording device layer and on the headless software context before the
// renderer is opened, as the shell draws it.
#include "render/splash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "fake_gl_layer.h"
#include "headless_gl.h"
#include "render/gl_api.h"
#include "render/image_decode.h"
#include "render/render_context.h"
#include "render/texture.h"

namespace {

// A solid RGBA image of the size, as PNG bytes.
std::vector<uint8_t> SolidPng(int width, int height, uint32_t rgba) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = rgba >> 24 & 0xFF, pixels[i + 1] = rgba >> 16 & 0xFF;
        pixels[i + 2] = rgba >> 8 & 0xFF, pixels[i + 3] = rgba & 0xFF;
    }
    uint8_t* png = nullptr;
    size_t length = 0;
    if (!PNG_EncodeRGBA(pixels.data(), width, height, &png, &length)) return {};
    std::vector<uint8_t> bytes(png, png + length);
    ZQ_Free(png);
    return bytes;
}

uint32_t PixelAt(int x, int y) {
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

class Splash : public QuietTest {
protected:
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << gl.Error(); }
    void TearDown() override { RenderContext_Close(); }

    HeadlessGL gl{40, 40};
};

} // namespace

TEST(SplashGeometry, LetterBoxKeepsTheImageAspect) {
    const struct {
        int iw, ih, vw, vh;
        SplashRect expected;
    } cases[] = {
        {1024, 512, 800, 600, {0, 100, 800, 500}}, // bars above and below
        {512, 1024, 800, 600, {250, 0, 550, 600}}, // bars left and right
        {400, 300, 800, 600, {0, 0, 800, 600}},    // same aspect: the whole view
    };
    for (const auto& c : cases) {
        const SplashRect r = Splash_ProportionalRect(c.iw, c.ih, c.vw, c.vh);
        EXPECT_EQ(r.x0, c.expected.x0) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.y0, c.expected.y0) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.x1, c.expected.x1) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.y1, c.expected.y1) << c.iw << "x" << c.ih;
    }
    bool vertical = false;
    EXPECT_NEAR(Splash_ProportionalScale(1024, 512, 800, 600, &vertical), 0.6667f, 1e-4f);
    EXPECT_TRUE(vertical);
    EXPECT_NEAR(Splash_ProportionalScale(512, 1024, 800, 600, &vertical), 0.375f, 1e-4f);
    EXPECT_FALSE(vertical);
}

// Bad bytes leave an empty splash that draws nothing; an image is a strip
// in clip space with bars above and below; the context's close takes the
// texture with every other record.
TEST_F(Splash, IsARendererTextureDrawnAsOneLetterBoxedStrip) {
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    Splash_SetImage(junk, sizeof junk);
    EXPECT_EQ(Splash_Width(), 0);
    {
        FakeGLLayer recording(40, 40);
        Splash_Draw(40, 40);
        EXPECT_TRUE(recording.calls.empty());
    }

    const std::vector<uint8_t> png = SolidPng(64, 32, 0xFF0000FFu);
    ASSERT_FALSE(png.empty());
    Splash_SetImage(png.data(), png.size());
    EXPECT_EQ(Splash_Width(), 64);
    EXPECT_EQ(Splash_Height(), 32);
    ASSERT_NE(g_renderContext.splash, nullptr);
    {
        FakeGLLayer recording(40, 40);
        Splash_Draw(40, 40);
        ASSERT_EQ(recording.calls, std::vector<std::string>{"draw textured 5 x4"});
        EXPECT_EQ(recording.lastTexture, g_renderContext.splash);
        ASSERT_EQ(recording.lastVertices.size(), 4 * sizeof(V24));
        V24 v[4];
        std::memcpy(v, recording.lastVertices.data(), sizeof v);
        // A 2:1 image in a square view: full width, half the height.
        const float expected[4][4] = {{-1, 0.5f, 0, 0}, {1, 0.5f, 1, 0}, {-1, -0.5f, 0, 1}, {1, -0.5f, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
            EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
            EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
            EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
            EXPECT_EQ(v[i].colour, 0xFFFFFFFFu) << i;
        }
    }

    RenderContext_Close();
    EXPECT_EQ(g_renderContext.splash, nullptr);
    EXPECT_EQ(Texture::ms_pFirst, nullptr);
    EXPECT_EQ(Splash_Width(), 0);
}

// Before the renderer is opened, as at start-up: the device layer draws it
// letter-boxed over the cleared view.
TEST_F(Splash, DrawsBeforeTheRendererIsOpen) {
    ASSERT_EQ(g_renderContext.layer, nullptr);
    const std::vector<uint8_t> png = SolidPng(64, 32, 0xFF0000FFu);
    Splash_SetImage(png.data(), png.size());
    glViewport(0, 0, 40, 40);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Splash_Draw(40, 40);
    glFinish();
    EXPECT_EQ(PixelAt(20, 20), 0xFF0000FFu) << "the image in the middle";
    EXPECT_EQ(PixelAt(0, 39), 0x000000FFu) << "a bar above";
    EXPECT_EQ(PixelAt(0, 0), 0x000000FFu) << "a bar below";
    Splash_Free();
    EXPECT_EQ(Splash_Width(), 0);
}
