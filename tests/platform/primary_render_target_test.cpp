// The view's primary render target on Mesa's software renderer: complete as
// made, made again at a change of the render size and only then, the frame
// drawn into it and read back from it, and a target that could not be made
// binding nothing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../sprites/golden_frame.h"
#include "console_capture.h"
#include "core/base/memory_manager.h"
#include "platform/gl_view.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/gl_render_target.h"
#include "render/graphics_device.h"
#include "render/image_decode.h"
#include "render/read_back.h"
#include "render/render_context.h"
#include "render/render_target.h"
#include "temp_path.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint32_t kRed = 0xFF0000FFu;  // bytes red, green, blue, alpha
constexpr uint32_t kBlue = 0xFFFF0000u; // as 0xAABBGGRR
// The top rows of a frame that are red; the rest is blue.
constexpr int kRedRows = 10;

std::vector<uint32_t> g_presented;

void OnPresent(int width, int height) {
    g_presented = ReadFrame(width, height);
}

class PrimaryRenderTarget : public QuietTest {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        const char* error = "";
        ASSERT_TRUE(view_.Create(kWidth, kHeight, "render target", &error)) << error;
        ASSERT_TRUE(GR_D3D_Init(nullptr, kWidth, kHeight, 0));
        g_presented.clear();
        ZQGLView::SetPresentObserver(&OnPresent);
    }
    void TearDown() override {
        ZQGLView::SetPresentObserver(nullptr);
        g_backingScaleFactor = 1.0f;
        RenderContext_Close();
        view_.Destroy();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        g_DeviceWidth = g_DeviceHeight = 0;
        g_DisplayWidth = g_DisplayHeight = 0;
    }

    // Blue with a red band along the top, drawn into whatever the frame
    // draws into (GL's rows run bottom-up: the top band is the last rows).
    static void DrawBands() {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, g_DeviceHeight - kRedRows, g_DeviceWidth, kRedRows);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        FrameBuffer_MayChange();
    }

    static GLint Attachment(GLuint frameBuffer, GLenum attachment, GLenum what) {
        GLint previous = 0, value = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
        glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, attachment, what, &value);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
        return value;
    }

    ZQGLView view_;
};

TEST_F(PrimaryRenderTarget, IsCompleteWithAnRGBA8TextureAndAPackedDepthStencilBuffer) {
    GLRenderTarget* target = view_.primaryRenderTarget();
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isOk());
    EXPECT_EQ(target->width(), kWidth);
    EXPECT_EQ(target->height(), kHeight);
    EXPECT_FLOAT_EQ(target->aspectWbyH(), static_cast<float>(kWidth) / kHeight);
    ASSERT_NE(target->renderBuffer(), 0u);
    ASSERT_NE(target->textureName(), 0u);
    ASSERT_NE(target->depthTextureName(), 0u);

    const GLuint fb = target->renderBuffer();
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fb);
    EXPECT_EQ(glCheckFramebufferStatus(GL_READ_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    EXPECT_EQ(Attachment(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_TEXTURE);
    EXPECT_EQ(Attachment(fb, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(target->textureName()));
    for (const GLenum attachment : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
        EXPECT_EQ(Attachment(fb, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_RENDERBUFFER);
        EXPECT_EQ(Attachment(fb, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  static_cast<GLint>(target->depthTextureName()));
    }
    GLint format = 0, bits = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, target->depthTextureName());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(format, GL_DEPTH24_STENCIL8);
    target->bindTexture();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &bits);
    target->unbindTexture();
    EXPECT_EQ(format, GL_RGBA8);
    EXPECT_EQ(bits, kWidth);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(PrimaryRenderTarget, IsMadeAgainAtEachRenderSizeChangeAndNotAtTheSameSize) {
    GLRenderTarget* first = view_.primaryRenderTarget();
    ASSERT_NE(first, nullptr);
    // The same size keeps the target and the frame it holds.
    view_.beginRender(false);
    DrawBands();
    view_.endRender(true);
    view_.setRenderSize(kWidth, kHeight);
    EXPECT_EQ(view_.primaryRenderTarget(), first);
    std::vector<uint32_t> rows(static_cast<size_t>(kWidth) * kHeight);
    int w = 0, h = 0;
    ASSERT_TRUE(view_.readLastFrame(rows.data(), &w, &h));
    EXPECT_EQ(rows.front(), kBlue);
    EXPECT_EQ(rows.back(), kRed);

    // A change in the middle of a frame that draws into the target: no level
    // of the frame-buffer stack names the released one, the frame goes on
    // into the window, and its end does not cover it with the old target.
    const int32_t firstName = static_cast<int32_t>(first->renderBuffer());
    view_.beginRender(false);
    ASSERT_EQ(g_CurrentFrameBuffer, firstName);
    view_.setRenderSize(32, 24);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    for (int level = 0; level <= renderBufferStackTop; ++level)
        EXPECT_NE(renderBufferStack[level].frameBuffer, firstName) << level;
    DrawBands();
    view_.endRender(true);
    ASSERT_EQ(g_presented.size(), static_cast<size_t>(kWidth) * kHeight);
    EXPECT_EQ(g_presented[0], kRed);
    EXPECT_EQ(g_presented.back(), kBlue);
    EXPECT_FALSE(view_.readLastFrame(nullptr, &w, &h)) << "the new target holds no frame";

    // The size in device pixels is the render size times the backing scale.
    g_backingScaleFactor = 2.0f;
    view_.setRenderSize(50, 40);
    GLRenderTarget* scaled = view_.primaryRenderTarget();
    ASSERT_NE(scaled, nullptr);
    ASSERT_TRUE(scaled->isOk());
    EXPECT_EQ(scaled->pixelWidth(), 100);
    EXPECT_EQ(scaled->pixelHeight(), 80);
    view_.setRenderSize(50, 40);
    EXPECT_EQ(view_.primaryRenderTarget(), scaled);
    // Its frames, of another size than the 64 x 48 window's, go to the window.
    view_.beginRender(false);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    view_.endRender(true);
}

// The picture's rectangle in the 64 x 48 view follows the target's aspect,
// unless the view tracks the window's size.
TEST_F(PrimaryRenderTarget, TheFillRectangleKeepsTheTargetsAspect) {
    struct Case {
        int renderWidth, renderHeight;
        bool track;
        ZQGLView::FillRect want;
    };
    for (const Case c : {Case{64, 48, false, {0, 0, 64, 48}}, Case{32, 48, false, {16, 0, 32, 48}},
                         Case{128, 48, false, {0, 12, 64, 24}}, Case{128, 48, true, {0, 0, 64, 48}},
                         Case{0, 0, false, {0, 0, 64, 48}}}) {
        SCOPED_TRACE(testing::Message() << c.renderWidth << " x " << c.renderHeight << " " << c.track);
        view_.setRenderSize(c.renderWidth, c.renderHeight);
        view_.setBTrackWindowSize(c.track);
        const ZQGLView::FillRect r = view_.getTrackingFillRect();
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.width, c.want.width);
        EXPECT_FLOAT_EQ(r.height, c.want.height);
    }
}

TEST_F(PrimaryRenderTarget, AFrameIsDrawnIntoTheTargetAndReadBackFromIt) {
    GLRenderTarget* target = view_.primaryRenderTarget();
    ASSERT_TRUE(target != nullptr && target->isOk());
    int w = 0, h = 0;
    EXPECT_FALSE(view_.readLastFrame(nullptr, &w, &h)) << "no frame drawn yet";

    view_.beginRender(false);
    EXPECT_EQ(g_CurrentFrameBuffer, static_cast<int32_t>(target->renderBuffer()));
    DrawBands();
    // A screenshot taken while the frame is open reads the target: top row
    // first, as screen_save writes it.
    int sw = kWidth, sh = kHeight;
    uint32_t* shot = Graphics::GrabScreenRect(sw, sh, 0, 0, &sw, &sh);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot[0], kRed);
    EXPECT_EQ(shot[static_cast<size_t>(kRedRows) * kWidth], kBlue);
    EXPECT_EQ(shot[static_cast<size_t>(kHeight - 1) * kWidth + kWidth - 1], kBlue);
    ZQ_Free(shot);
    EXPECT_EQ(GR_D3D_GetPixel(kWidth - 1, kRedRows - 1), kRed);
    view_.endRender(true);

    // The window shows the same frame, copied from the target before the swap.
    ASSERT_EQ(g_presented.size(), static_cast<size_t>(kWidth) * kHeight);
    EXPECT_EQ(g_presented[0], kRed);
    EXPECT_EQ(g_presented[static_cast<size_t>(kRedRows) * kWidth], kBlue);
    std::vector<uint32_t> rows(static_cast<size_t>(kWidth) * kHeight);
    ASSERT_TRUE(view_.readLastFrame(rows.data(), &w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const uint32_t want = y >= kHeight - kRedRows ? kRed : kBlue; // GL's rows: bottom first
        for (int x = 0; x < kWidth; x += 9)
            ASSERT_EQ(rows[static_cast<size_t>(y) * kWidth + x], want) << x << "," << y;
    }

    // The target's picture as a file: top row first, and the window bound after.
    const std::string path = TestTempPath("primary_target.png");
    ASSERT_TRUE(target->saveToPNGNamed(path.c_str()));
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    const PNGImage image = DecodePNG(bytes.data(), bytes.size(), false);
    ASSERT_NE(image.Pixels(), nullptr);
    ASSERT_EQ(image.Width(), kWidth);
    ASSERT_EQ(image.Height(), kHeight);
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.Pixels());
    EXPECT_EQ(pixels[0], kRed);
    EXPECT_EQ(pixels[static_cast<size_t>(kHeight - 1) * kWidth], kBlue);
}

// The frame-buffer stack started afresh while a frame draws into the target
// still sends the window's drawing to the window's back buffer.
TEST_F(PrimaryRenderTarget, TheStackStartedMidFrameKeepsTheWindowsDrawBuffer) {
    view_.beginRender(false);
    ASSERT_NE(g_CurrentFrameBuffer, 0);
    initRenderBufferStack();
    while (glGetError() != GL_NO_ERROR) {
    }
    bindFBO(0, -1, -1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint drawBuffer = 0;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_BACK);
    pushRenderBufferStack(); // the frame's level, which endRender pops
    view_.endRender(true);
}

TEST_F(PrimaryRenderTarget, OneThatCannotBeMadeIsNotOkAndNeverBinds) {
    struct Case {
        float width, height;
    };
    for (const Case c : {Case{0, 0}, Case{0, 10}, Case{10, -5}, Case{0.5f, 10}, Case{NAN, 10},
                         Case{INFINITY, 10}, Case{GLRenderTarget::kMaxSide + 1.0f, 10}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const int32_t bound = g_CurrentFrameBuffer;
        GLint glBound = -1, texture = -1, textureBefore = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureBefore);
        GLRenderTarget target(c.width, c.height);
        EXPECT_FALSE(target.isOk());
        EXPECT_EQ(target.renderBuffer(), 0u);
        EXPECT_EQ(target.textureName(), 0u);
        EXPECT_EQ(target.depthTextureName(), 0u);
        target.bindRenderTarget();
        target.bindTexture();
        EXPECT_EQ(g_CurrentFrameBuffer, bound);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &glBound);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        EXPECT_EQ(glBound, bound);
        EXPECT_EQ(texture, textureBefore);
        uint32_t pixel = 0;
        EXPECT_FALSE(target.readPixels(&pixel));
        const std::string path = TestTempPath("refused_target.png");
        EXPECT_FALSE(target.saveToPNGNamed(path.c_str()));
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    // The view with a target of no size draws its frames into the window.
    view_.setRenderSize(0, 0);
    ASSERT_NE(view_.primaryRenderTarget(), nullptr);
    EXPECT_FALSE(view_.primaryRenderTarget()->isOk());
    view_.beginRender(false);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    DrawBands();
    view_.endRender(true);
    ASSERT_EQ(g_presented.size(), static_cast<size_t>(kWidth) * kHeight);
    EXPECT_EQ(g_presented[0], kRed);
    int w = -1, h = -1;
    EXPECT_FALSE(view_.readLastFrame(nullptr, &w, &h));
    EXPECT_EQ(w, 0);
}

} // namespace
