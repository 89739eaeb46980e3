// The splash geometry, the upload formats, and the render target on the
// headless software context: complete.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "headless_gl.h"
#include "platform/gl_utility.h"

using namespace ZQOpenGLUtility;

// In the first case the 2:1 image fills the 800-pixel width, so its height is 800 / 2 = 400 and
// each bar is (600 - 400) / 2 = 100 rows, giving y from 100 to 500.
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
        const SplashRect r = ProportionalRect(c.iw, c.ih, c.vw, c.vh);
        EXPECT_EQ(r.x0, c.expected.x0) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.y0, c.expected.y0) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.x1, c.expected.x1) << c.iw << "x" << c.ih;
        EXPECT_EQ(r.y1, c.expected.y1) << c.iw << "x" << c.ih;
    }
    // The scale is expected to be the share of the barred axis that the image covers, with
    // vertical set for bars above and below: 400 of 600 rows is 0.6667, and 300 of 800 columns is
    // 0.375.
    bool vertical = false;
    EXPECT_NEAR(ProportionalScale(1024, 512, 800, 600, &vertical), 0.6667f, 1e-4f);
    EXPECT_TRUE(vertical);
    EXPECT_NEAR(ProportionalScale(512, 1024, 800, 600, &vertical), 0.375f, 1e-4f);
    EXPECT_FALSE(vertical);
}

// One to four samples pick luminance, luminance-alpha, RGB and RGBA in turn; a count of 5 is
// expected to give GL_RGB.
TEST(SplashGeometry, SamplesChooseTheUploadFormat) {
    const struct {
        int samples;
        uint32_t format;
    } cases[] = {{1, GL_LUMINANCE}, {2, GL_LUMINANCE_ALPHA}, {3, GL_RGB}, {4, GL_RGBA}, {5, GL_RGB}};
    for (const auto& c : cases) EXPECT_EQ(PixelFormatForSamples(c.samples), c.format) << c.samples;
}

TEST(GLUtility, TexturesFromBadBytesAreEmptyAndTheRenderTargetIsComplete) {
    HeadlessGL gl(32, 16);
    ASSERT_TRUE(gl.Ok()) << gl.Error();

    ZQTextureRecord record;
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    // Bytes that are no image still report success, leaving a new texture name with a width of 0.
    EXPECT_TRUE(loadTextureData(junk, sizeof junk, &record));
    EXPECT_EQ(record.width, 0);
    EXPECT_NE(record.tid, 0u) << "a fresh, empty texture";
    freeTexture(&record);
    loadTextureFile("no-such-splash.png", &record);
    EXPECT_EQ(record.width, 0);
    freeTexture(&record);

    GLRenderTarget target(32, 16);
    EXPECT_TRUE(target.isOk()) << "RGBA8 with DEPTH24_STENCIL8 is complete on the software renderer";
    // The target is 32 by 16, so its aspect is 32 / 16 = 2.
    EXPECT_FLOAT_EQ(target.aspectWbyH(), 2.0f);
}
