// The view's off-screen render target, made and released through the
// renderer's device layer (render/gl_layer.h) so that the frame-buffer stack,
// the texture binding cache and the read-back cache hear of every change.
#include "render/gl_render_target.h"

#include <algorithm>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/support_output.h"
#include "core/os/load_save.h"
#include "render/gl_layer.h"
#include "render/image_decode.h"
#include "render/render_target.h"
#include "render/texture.h"
#include "render/view.h"

namespace {

// A side as the device is asked for it: truncated, and 0 when the real is not
// a size at all (NaN, negative, beyond the limit) so that create refuses it.
int PixelSide(float side) {
    const int32_t whole = RealToInt32(static_cast<double>(side));
    return whole >= 1 && whole <= GLRenderTarget::kMaxSide ? whole : 0;
}

// Another texture is now bound on the active stage: the next draw binds its
// own again rather than trusting the cache.
void ForgetBoundTexture() {
    if (g_CurrActiveTexture >= 0 && g_CurrActiveTexture < 8) _pLastTexture[g_CurrActiveTexture] = nullptr;
}

} // namespace

GLRenderTarget::GLRenderTarget(float width, float height) : m_width(width), m_height(height) {
    create();
}

GLRenderTarget::~GLRenderTarget() {
    release();
}

bool GLRenderTarget::create() {
    release();
    m_pixelWidth = PixelSide(m_width);
    m_pixelHeight = PixelSide(m_height);
    if (m_pixelWidth == 0 || m_pixelHeight == 0) {
        Support_DebugOutput("Render target of %f x %f refused: sides must be 1 to %d pixels\n",
                            static_cast<double>(m_width), static_cast<double>(m_height), kMaxSide);
        m_pixelWidth = m_pixelHeight = 0;
        return false;
    }
    GLLayer* device = Graphics_ObjectLayer();
    const int32_t texture = device->CreateTexture(m_pixelWidth, m_pixelHeight, eTexels_RenderTarget, nullptr);
    ForgetBoundTexture();
    if (texture <= 0) return false;
    m_textureName = static_cast<uint32_t>(texture);
    TextureSampling sampling; // linear, clamped to the edge, no mipmaps
    device->SetTextureSampling(sampling);
    FrameBuffer_MayChange();
    const int32_t viewPort[4] = {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h};
    const FrameBufferNames names =
        device->CreateFrameBuffer(texture, m_pixelWidth, m_pixelHeight, eDepthStencil_Packed, viewPort);
    m_renderBuffer = names.frameBuffer > 0 ? static_cast<uint32_t>(names.frameBuffer) : 0;
    m_depthTextureName = names.depth > 0 ? static_cast<uint32_t>(names.depth) : 0;
    m_ok = names.complete && m_renderBuffer != 0;
    if (!m_ok)
        Support_DebugOutput("Ooops frame buffer Kaput 0x%04x (%d)\n", names.status,
                            static_cast<int>(names.status));
    // Whatever was being drawn into goes on being drawn into.
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
    return m_ok;
}

void GLRenderTarget::release() {
    const bool hadNames = m_renderBuffer != 0 || m_depthTextureName != 0 || m_textureName != 0;
    m_ok = false;
    if (!hadNames) return;
    GLLayer* device = Graphics_ObjectLayer();
    if (m_renderBuffer != 0) FrameBuffer_Release(static_cast<int32_t>(m_renderBuffer));
    const int32_t depth = static_cast<int32_t>(m_depthTextureName);
    device->FreeRenderBuffers(&depth, 1);
    if (m_textureName != 0) device->FreeTexture(static_cast<int32_t>(m_textureName));
    ForgetBoundTexture();
    m_renderBuffer = m_depthTextureName = m_textureName = 0;
}

void GLRenderTarget::bindRenderTarget() {
    if (m_ok) bindFBO(static_cast<int>(m_renderBuffer), m_pixelWidth, m_pixelHeight);
}

void GLRenderTarget::unbindRenderTarget() {
    if (m_ok) bindFBO(0, -1, -1);
}

void GLRenderTarget::bindTexture() {
    if (!m_ok) return;
    Graphics_ObjectLayer()->BindTexture(static_cast<int32_t>(m_textureName));
    ForgetBoundTexture();
}

void GLRenderTarget::unbindTexture() {
    if (!m_ok) return;
    Graphics_ObjectLayer()->BindTexture(0);
    ForgetBoundTexture();
}

bool GLRenderTarget::readPixels(uint32_t* out) const {
    if (!m_ok || out == nullptr) return false;
    Graphics::Flush();
    Graphics_ObjectLayer()->ReadPixels(static_cast<int>(m_renderBuffer), 0, 0, m_pixelWidth, m_pixelHeight,
                                       out);
    return true;
}

bool GLRenderTarget::saveToPNGNamed(const char* path) {
    if (!m_ok || path == nullptr) return false;
    const size_t w = static_cast<size_t>(m_pixelWidth), h = static_cast<size_t>(m_pixelHeight);
    std::vector<uint32_t> rows(w * h);
    readPixels(rows.data());
    // OpenGL hands the bottom row first; the file starts with the top one.
    std::vector<uint32_t> image(w * h);
    for (size_t y = 0; y < h; ++y) std::copy_n(rows.data() + (h - 1 - y) * w, w, image.data() + y * w);
    // The path is the shell's own, not a script's name in the save area.
    uint8_t* encoded = nullptr;
    size_t length = 0;
    const bool written = PNG_EncodeRGBA(image.data(), m_pixelWidth, m_pixelHeight, &encoded, &length) &&
                         length <= 0x7FFFFFFF &&
                         LoadSave::_WriteFile(path, encoded, static_cast<int>(length));
    ZQ_Free(encoded);
    unbindRenderTarget();
    return written;
}
