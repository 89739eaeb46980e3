// The view's off-screen render target: a frame buffer whose colour is an
// RGBA8 texture and whose depth and stencil are one DEPTH24_STENCIL8 render
// buffer, all of one size. The OpenGL view keeps one of the render size
// times the backing scale and draws each frame into it (platform/gl_view.h).
//
// What must stay true: `isOk()` is whether the frame buffer is complete, and
// a target that is not ok never binds anything (bind, unbind, bindTexture,
// unbindTexture and saveToPNGNamed then do nothing). The names are released
// once, by the destructor, through the renderer's release paths, so no level
// of the render-buffer stack names the frame buffer after it.
#pragma once

#include <cstdint>

class GLRenderTarget {
public:
    // The largest side a target may have; a larger or non-positive size is
    // refused without asking the device for anything.
    static constexpr int kMaxSide = 16384;

    // Creates the target (create()); width and height are in device pixels
    // and truncated toward zero.
    GLRenderTarget(float width, float height);
    ~GLRenderTarget();
    GLRenderTarget(const GLRenderTarget&) = delete;
    GLRenderTarget& operator=(const GLRenderTarget&) = delete;

    // Makes the names and answers whether the frame buffer is complete,
    // printing the device's status when it is not. The frame buffer that was
    // bound before is bound again afterwards.
    bool create();

    bool isOk() const { return m_ok; }
    uint32_t textureName() const { return m_textureName; }
    uint32_t depthTextureName() const { return m_depthTextureName; }
    uint32_t renderBuffer() const { return m_renderBuffer; }
    float width() const { return m_width; }
    float height() const { return m_height; }
    // Width / height; 0 for a target without height.
    float aspectWbyH() const { return m_height > 0.0f ? m_width / m_height : 0.0f; }
    // The size in whole pixels, as the names were made.
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

    // Makes the target the current level's frame buffer of the renderer's
    // render-buffer stack (bindFBO), when ok.
    void bindRenderTarget();
    // Binds the window's frame buffer (bindFBO with 0, -1, -1), when ok.
    void unbindRenderTarget();
    // The colour texture bound to texture 2D on the active stage, or none.
    void bindTexture();
    void unbindTexture();

    // The target's pixels in OpenGL's rows (bottom row first), bytes red,
    // green, blue, alpha, w × h of them, read through the read binding only;
    // false when the target is not ok or `out` is null.
    bool readPixels(uint32_t* out) const;
    // Writes the pixels as a PNG (top row first) to `path`, then unbinds the
    // target; false when not ok or the file cannot be written.
    bool saveToPNGNamed(const char* path);

private:
    void release();

    float m_width = 0.0f;
    float m_height = 0.0f;
    int m_pixelWidth = 0;
    int m_pixelHeight = 0;
    uint32_t m_textureName = 0;
    uint32_t m_depthTextureName = 0;
    uint32_t m_renderBuffer = 0;
    bool m_ok = false;
};
