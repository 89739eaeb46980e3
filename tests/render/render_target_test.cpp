// Render targets on Mesa: drawing lands in the surface, the stack nests and
// unwinds, extra attachments are detached, a full stack refuses a save. On
// the fake device layer: a render target's objects are made, bound and freed
// through the layer alone.
#include <string>
#include <vector>

#include "fake_gl_layer.h"
#include "gl_device_fixture.h"
#include "render/render_target.h"

namespace {

using RenderTargets = GLDeviceTest;

TEST_F(RenderTargets, SaveSetRestoreNestAndUnwind) {
    Texture* a = Graphics::CreateTexture(8, 4, 0, eTextureFlags_RenderTarget, eTextureFormat_A8R8G8B8);
    Texture* b = Graphics::CreateTexture(16, 16, 0, eTextureFlags_RenderTarget, eTextureFormat_A8R8G8B8);
    ASSERT_GT(a->frameBufferID, 0);
    ASSERT_TRUE(Graphics::SaveRenderTarget()); // the frame's level
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, a));
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), a->frameBufferID);
    EXPECT_EQ(g_CurrFBOWidth, 8);
    // Clearing reaches the surface, not the window.
    glViewport(0, 0, 8, 4);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);

    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, b));
    EXPECT_EQ(g_CurrFBOWidth, 16);
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), a->frameBufferID);
    EXPECT_EQ(g_CurrFBOWidth, 8);
    EXPECT_EQ(g_RenderTargetActive, -1) << "still above the frame's level";
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(GetInt(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(g_CurrFBOWidth, kSize);
    EXPECT_EQ(g_RenderTargetActive, 1);
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_FALSE(Graphics::RestoreRenderTarget()) << "nothing below the base level";
    EXPECT_FALSE(Graphics::SetRenderTarget(0, nullptr));
    EXPECT_FALSE(Graphics::SetRenderTarget(kMaxColourAttachments, a));

    // The view ends a frame by binding the window without a size: the level
    // keeps the drawable's, so the next frame's window reads are not empty.
    bindFBO(0, -1, -1);
    EXPECT_EQ(g_CurrFBOWidth, kSize);
    EXPECT_EQ(g_CurrFBOHeight, kSize);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    EXPECT_EQ(g_CurrFBOHeight, kSize);
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
}

TEST_F(RenderTargets, ExtraAttachmentsBelongToTheirLevel) {
    EXPECT_LE(g_maxColAttachments, kMaxColourAttachments);
    ASSERT_GE(g_maxColAttachments, 3) << "llvmpipe offers several colour attachments";
    Texture* a = Graphics::CreateTexture(8, 8, 0, eTextureFlags_RenderTarget, eTextureFormat_A8R8G8B8);
    Texture* extra = Graphics::CreateTexture(8, 8, 0, eTextureFlags_RenderTarget, eTextureFormat_A8R8G8B8);
    Texture* other = Graphics::CreateTexture(8, 8, 0, eTextureFlags_RenderTarget, eTextureFormat_A8R8G8B8);
    // On the window's level a second attachment does nothing.
    EXPECT_TRUE(Graphics::SetRenderTarget(1, extra));
    EXPECT_EQ(topRenderBufferStack().attachments[1], 0);
    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, a));
    ASSERT_TRUE(Graphics::SetRenderTarget(2, extra));
    GLint attached = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(attached, extra->textureID);
    ASSERT_TRUE(Graphics::SetRenderTarget(0, other)); // leaves a: its attachment 2 goes
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(a->frameBufferID));
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &attached);
    EXPECT_EQ(attached, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(other->frameBufferID));
    EXPECT_TRUE(Graphics::RestoreRenderTarget());
}

TEST_F(RenderTargets, AFullStackRefusesASaveAndStaysBalanced) {
    for (int i = 0; i < kRenderBufferStackSize - 1; ++i) ASSERT_TRUE(Graphics::SaveRenderTarget()) << i;
    EXPECT_EQ(countRenderBufferStack(), 99);
    EXPECT_FALSE(Graphics::SaveRenderTarget());
    EXPECT_EQ(countRenderBufferStack(), 99);
    for (int i = 0; i < kRenderBufferStackSize - 1; ++i) ASSERT_TRUE(Graphics::RestoreRenderTarget());
    EXPECT_EQ(countRenderBufferStack(), 0);
}

// The texture, its frame buffer and its depth-stencil buffer are made by the
// layer; drawing into it binds its frame buffer; freeing it while it is the
// target frees all three once and leaves no level naming the frame buffer.
using RenderTargetObjects = QuietTest;

TEST_F(RenderTargetObjects, MadeBoundAndFreedThroughTheDeviceLayer) {
    FakeGLLayer device(16, 16);
    device.nextName = 1;
    device.colourAttachments = 4;
    initRenderBufferStack();
    ASSERT_EQ(g_pBlankTexture, nullptr);
    g_SupportPackedDepthStencil = true;
    Texture* t = Graphics::CreateTexture(8, 4, 0, eTextureFlags_RenderTarget, eTextureFormat_A8R8G8B8);
    EXPECT_EQ(g_maxColAttachments, 4);
    EXPECT_EQ(t->textureID, 1);
    EXPECT_EQ(t->frameBufferID, 2);
    EXPECT_EQ(t->depthBufferID, 3);
    EXPECT_EQ(device.objectCalls, (std::vector<std::string>{
                                      "texture 1 8x4 texels 2",
                                      "bind texture 1",
                                      "sampling linear clamp",
                                      "frame buffer 2 for texture 1 8x4 depth 3",
                                      "bind frame buffer 0",
                                  }));
    device.objectCalls.clear();

    ASSERT_TRUE(Graphics::SaveRenderTarget());
    ASSERT_TRUE(Graphics::SetRenderTarget(0, t));
    EXPECT_EQ(g_CurrentFrameBuffer, 2);
    Graphics::FreeTexture(t);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(topRenderBufferStack().frameBuffer, 0);
    EXPECT_EQ(device.objectCalls, (std::vector<std::string>{
                                      "bind frame buffer 2",
                                      "draw buffers 1",
                                      "free texture 1",
                                      "free frame buffer 2",
                                      "free render buffer 3",
                                  }));
    ASSERT_TRUE(Graphics::RestoreRenderTarget());
}

} // namespace
