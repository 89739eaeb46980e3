// The OpenGL device: the implementation of the renderer's GLLayer seam (every
// state, draw, read-back, texture and frame-buffer call the CPU side makes
// ends here as OpenGL), and the probe of the context the window opened.
//
// [SECTION] the OpenGL device layer
// [SECTION] opening on the context
// [SECTION] capability probe
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/support_output.h"
#include "data/ds_map.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/gl_state.h"
#include "render/graphics_device.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/shader.h"
#include "render/texture.h"
#include "render/user_shader.h"
#include "render/vertex_batch.h"
#include "render/view.h"

// ---------------------------------------------------------------------------
// [SECTION] the OpenGL device layer

namespace {

// The single OpenGL implementation of GLLayer; state, draw and object calls reach the context
// directly, and only the window draw buffer is remembered between calls.
class GLDevice final : public GLLayer {
public:
    // Both state setters hand the state cache's numbering straight on to the Graphics functions of
    // the same names; no translation happens here.
    void SetRenderState(int id, uint32_t value) override { Graphics::SetRenderState(id, value); }
    void SetSamplerState(int stage, int id, uint32_t value) override {
        Graphics::SetSamplerState(stage, id, value);
    }
    // Graphics::Flush writes the joining strip vertices before this call and empties the batch
    // after it, so this only draws what is pending.
    void DrawBatch() override { Batch_DrawPending(); }
    // Index 0 of the mode table is never reached: kinds 1 to 6 map to points, lines, line strip,
    // triangles, triangle strip and fan, and any other kind falls back to triangles, e.g. 5 gives
    // GL_TRIANGLE_STRIP and 0 or 7 give GL_TRIANGLES.
    void DrawVertices(int primType, const void* vertices, int count, int vertexBytes) override {
        static const GLenum kModes[7] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                         GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
        // A vertex needs at least 16 bytes: three floats of position (12 bytes) and a four-byte
        // colour word.
        if (vertices == nullptr || count <= 0 || vertexBytes < 16) return;
        const GLenum mode = primType >= 1 && primType <= 6 ? kModes[primType] : GL_TRIANGLES;
        // Positions are already in clip space (x, y, z, colour word).
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // Program 0 selects the fixed-function path. With no array buffer bound, the pointers
        // given below address client memory.
        glUseProgram(0);
        glDisable(GL_TEXTURE_2D);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        FrameBuffer_MayChange();
        glVertexPointer(3, GL_FLOAT, vertexBytes, vertices);
        // The colour word sits after the three position floats, at byte 12 of each vertex, read as
        // four unsigned bytes.
        glColorPointer(4, GL_UNSIGNED_BYTE, vertexBytes, static_cast<const uint8_t*>(vertices) + 12);
        glDrawArrays(mode, 0, count);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // This pops the modelview matrix pushed above, then the projection matrix, and leaves
        // GL_MODELVIEW as the current matrix mode.
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    void DrawTexturedVertices(int primType, const Texture* texture, const void* vertices,
                              int count) override {
        static const GLenum kModes[7] = {GL_POINTS,    GL_POINTS,         GL_LINES,       GL_LINE_STRIP,
                                         GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
        // A texture with no device name (0 or less) draws nothing, as do null vertices and a count
        // of 0 or less.
        if (texture == nullptr || texture->textureID <= 0 || vertices == nullptr || count <= 0) return;
        const GLenum mode = primType >= 1 && primType <= 6 ? kModes[primType] : GL_TRIANGLES;
        // Each 24-byte vertex holds the position at byte 0 (3 floats), the colour at byte 12 (4
        // bytes) and u, v at byte 16 (2 floats).
        constexpr int kStride = 24;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glUseProgram(0);
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
        // The recorded active stage is set to 0 to match the glActiveTexture call above.
        g_CurrActiveTexture = 0;
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->textureID));
        _pLastTexture[0] = nullptr; // the bind cache no longer knows what stage 0 holds
        // The linear filters are texture-object state in GL, so they stay on this texture for
        // later draws that sample it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        FrameBuffer_MayChange();
        glVertexPointer(3, GL_FLOAT, kStride, bytes);
        glColorPointer(4, GL_UNSIGNED_BYTE, kStride, bytes + 12);
        glTexCoordPointer(2, GL_FLOAT, kStride, bytes + 16);
        glDrawArrays(mode, 0, count);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        // Texturing is switched off again so later fixed-function draws, such as DrawVertices,
        // stay untextured.
        glDisable(GL_TEXTURE_2D);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    void SetViewPort(int x, int y, int w, int h) override {
        glViewport(x, y, w, h);
        // The scissor box is set to the same rectangle, so while the scissor test is on nothing is
        // drawn outside the viewport.
        glScissor(x, y, w, h);
    }
    void ReadPixels(int frameBuffer, int x, int y, int w, int h, void* out) override {
        // A negative frame buffer skips both binds and reads whatever is bound for reading;
        // otherwise g_CurrentFrameBuffer is bound for reading again afterwards.
        if (frameBuffer >= 0) glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(frameBuffer));
        // RGBA8 rows are always a multiple of 4 bytes, so a pack alignment of 4 adds no padding to
        // `out`.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
        if (frameBuffer >= 0)
            glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(g_CurrentFrameBuffer));
    }
    void ReadTexturePixels(const Texture* texture, int x, int y, int w, int h, void* out) override {
        GLuint frameBuffer = 0;
        // A throwaway frame buffer with the texture's level 0 as its only colour attachment makes
        // the texture readable through glReadPixels.
        glGenFramebuffers(1, &frameBuffer);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               static_cast<GLuint>(texture->textureID), 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(g_CurrentFrameBuffer));
        FrameBuffer_Release(static_cast<int32_t>(frameBuffer));
    }
    void WriteTexturePixels(const Texture* texture, int x, int y, int w, int h, const void* pixels,
                            int stride) override {
        // The binding of the active stage is saved and restored, so the texture bind cache is not
        // disturbed.
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->textureID));
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // When rows are packed, one call uploads the whole block; otherwise one row is uploaded at
        // a time. For example, w 16, h 4 and stride 64 give four 16 × 1 uploads whose rows start
        // at texels 0, 64, 128 and 192.
        if (stride == w) {
            glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        } else {
            // `row` is a pointer to 32-bit texels, so `row += stride` steps `stride` texels, not
            // bytes.
            const auto* row = static_cast<const uint32_t*>(pixels);
            for (int r = 0; r < h; ++r, row += stride)
                glTexSubImage2D(GL_TEXTURE_2D, 0, x, y + r, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row);
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    void EnableScissor(bool on) override {
        if (on)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    // The bits select the buffers: for example, buffers 2 sets only the depth and stencil clear
    // values and clears those buffers, leaving the colour buffer and its clear colour untouched.
    // If no bit is set, nothing is cleared.
    void Clear(const float rgba[4], float depth, int stencil, int buffers) override {
        GLbitfield mask = 0;
        if ((buffers & eClear_Colour) != 0) {
            glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if ((buffers & eClear_DepthStencil) != 0) {
            glClearDepth(depth);
            glClearStencil(stencil);
            mask |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
        }
        FrameBuffer_MayChange();
        if (mask != 0) glClear(mask);
    }
    // Built-in variants take the matrices at every draw; a user shader in
    // force takes them now.
    void MatricesChanged(int, const float (*matrices)[16]) override {
        // -1 means no user shader is in force. A matrix uniform location below 0 means the shader
        // does not declare one, so nothing is uploaded.
        const GLSLShader* s = g_ActiveUserShaderM != -1 ? Shader_Get(g_ActiveUserShaderM) : nullptr;
        if (s != nullptr && s->matricesUniform >= 0)
            glUniformMatrix4fv(s->matricesUniform, eMatrix_Count, GL_FALSE, matrices[0]);
    }

    // ---- textures

    int32_t CreateTexture(int width, int height, int texels, const void* pixels) override {
        // The new texture is left bound on the active stage, which UploadTextureLevel and
        // UpdateTexture rely on when they run afterwards.
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Level 0 only until mipmaps are made; keeps the texture complete.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Render targets get the sized GL_RGBA8 internal format; other layouts use unsized GL_RGBA
        // and the data type chosen on the next line.
        const GLint inside = texels == eTexels_RenderTarget ? GL_RGBA8 : GL_RGBA;
        const GLenum type = texels == eTexels_RGBA4444 ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE;
        glTexImage2D(GL_TEXTURE_2D, 0, inside, width, height, 0, GL_RGBA, type, pixels);
        return static_cast<int32_t>(name);
    }
    // No unpack alignment is set here: the upload uses whatever value was set last, which is 1
    // after CreateTexture.
    void UploadTextureLevel(int level, int width, int height, const void* pixels) override {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    void UpdateTexture(int x, int y, int w, int h, const void* pixels) override {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    void FreeTexture(int32_t texture) override {
        GLuint name = static_cast<GLuint>(texture);
        glDeleteTextures(1, &name);
    }
    void SetActiveTextureStage(int stage) override {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
    }
    void BindTexture(int32_t texture) override { glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture)); }
    // With mips, the two flags pick one of four minifying filters; for example, minLinear with
    // mipLinear gives GL_LINEAR_MIPMAP_LINEAR. The level-of-detail settings are written only in
    // this branch.
    void SetTextureSampling(const TextureSampling& s) override {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, s.magLinear ? GL_LINEAR : GL_NEAREST);
        if (s.mips) {
            const GLint min = s.minLinear
                                  ? (s.mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                  : (s.mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, s.lodBias);
            // An anisotropy of 0 or less leaves the texture's current anisotropy value as it is.
            if (s.anisotropy > 0.0f)
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, s.anisotropy);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, s.minLod);
            glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, s.maxLod);
        } else {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, s.minLinear ? GL_LINEAR : GL_NEAREST);
        }
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, s.clampU ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, s.clampV ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }

    // ---- frame buffers

    int StartFrameBuffers() override {
        // Stays 1 if the query fails, since glGetIntegerv does not write its output on error.
        GLint attachments = 1;
        glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS, &attachments);
        // The draw buffer belongs to each frame buffer: the window's is read
        // from the window's own, whatever a frame (the view's primary render
        // target, a surface) has bound when the stack starts afresh.
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        // The default frame buffer is bound only for the query and then rebound, so the caller's
        // binding is unchanged.
        if (bound != 0) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glGetIntegerv(GL_DRAW_BUFFER, &m_windowDrawBuffer);
        if (bound != 0) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(bound));
        return attachments;
    }
    FrameBufferNames CreateFrameBuffer(int32_t texture, int width, int height, int depthStencil,
                                       const int32_t viewPort[4]) override {
        FrameBufferNames names;
        GLuint fb = 0;
        glGenFramebuffers(1, &fb);
        names.frameBuffer = static_cast<int32_t>(fb);
        glBindFramebuffer(GL_FRAMEBUFFER, fb);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               static_cast<GLuint>(texture), 0);
        GLuint depth = 0;
        glGenRenderbuffers(1, &depth);
        names.depth = static_cast<int32_t>(depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // The packed format stores depth and stencil in one render buffer attached at both points,
        // so `names.stencil` stays 0 and only `names.depth` needs freeing.
        if (depthStencil == eDepthStencil_Packed) {
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        } else {
            // The 24-bit variants get GL_DEPTH_COMPONENT24 and the 16-bit ones
            // GL_DEPTH_COMPONENT16; a separate stencil buffer is added below only for the two
            // Stencil8 kinds.
            const bool deep =
                depthStencil == eDepthStencil_Depth24 || depthStencil == eDepthStencil_Depth24Stencil8;
            glRenderbufferStorage(GL_RENDERBUFFER, deep ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16, width,
                                  height);
            glBindRenderbuffer(GL_RENDERBUFFER, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
            if (depthStencil == eDepthStencil_Depth24Stencil8 ||
                depthStencil == eDepthStencil_Depth16Stencil8) {
                GLuint stencil = 0;
                glGenRenderbuffers(1, &stencil);
                names.stencil = static_cast<int32_t>(stencil);
                glBindRenderbuffer(GL_RENDERBUFFER, stencil);
                glRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, width, height);
                glBindRenderbuffer(GL_RENDERBUFFER, 0);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
            }
        }
        // The viewport is widened to the whole texture and the scissor test turned off, so the
        // clear covers every texel whatever box the caller had set.
        glViewport(0, 0, width, height);
        glScissor(0, 0, width, height);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // This puts back the caller's viewport and scissor box; the scissor test was already
        // enabled again on the line above.
        glViewport(viewPort[0], viewPort[1], viewPort[2], viewPort[3]);
        glScissor(viewPort[0], viewPort[1], viewPort[2], viewPort[3]);
        // The status is checked last, with the frame buffer still bound; any other value than
        // GL_FRAMEBUFFER_COMPLETE marks the result as incomplete.
        names.status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        names.complete = names.status == GL_FRAMEBUFFER_COMPLETE;
        return names;
    }
    void BindFrameBuffer(int32_t frameBuffer) override {
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(frameBuffer));
    }
    void AttachColour(int slot, int32_t texture) override {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(slot),
                               GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
    }
    // Slots 0 goes back to the draw buffer recorded by StartFrameBuffers. Otherwise each set bit
    // lists one attachment: 0b101 gives attachments 0 and 2 with a count of 2. Bits at or above
    // kMaxColourAttachments are ignored.
    void SetDrawBuffers(uint32_t slots) override {
        if (slots == 0) {
            glDrawBuffer(static_cast<GLenum>(m_windowDrawBuffer));
            return;
        }
        GLenum buffers[kMaxColourAttachments];
        int count = 0;
        for (int i = 0; i < kMaxColourAttachments; ++i)
            if ((slots & (1u << i)) != 0) buffers[count++] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
        glDrawBuffers(count, buffers);
    }
    void FreeFrameBuffer(int32_t frameBuffer) override {
        GLuint name = static_cast<GLuint>(frameBuffer);
        glDeleteFramebuffers(1, &name);
    }
    // Names of 0 or less are skipped and at most two are collected, so {5, 0} deletes render
    // buffer 5 alone.
    void FreeRenderBuffers(const int32_t* names, int count) override {
        GLuint buffers[2];
        int n = 0;
        for (int i = 0; i < count && n < 2; ++i)
            if (names[i] > 0) buffers[n++] = static_cast<GLuint>(names[i]);
        if (n > 0) glDeleteRenderbuffers(n, buffers);
    }

private:
    // The buffer the window draws into, as the context started.
    GLint m_windowDrawBuffer = GL_FRONT;
};

// The only instance; Graphics_DeviceLayer hands out its address, so all callers share the recorded
// window draw buffer.
GLDevice g_GLDevice;

const char* GLString(GLenum name) {
    return reinterpret_cast<const char*>(glGetString(name));
}

// The extension list as one space-separated string: the legacy query where
// the context has it, else the indexed one (core profiles answer null to the
// legacy query).
std::string ExtensionString() {
    if (const char* legacy = GLString(GL_EXTENSIONS)) return legacy;
    // The error raised by the failed legacy query is cleared so it does not show up in a later
    // check.
    glGetError(); // the legacy query raises an error on core profiles
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::string all;
    for (GLint i = 0; i < count; ++i) {
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        // Null names are skipped, and a space goes only between entries, so there is never a
        // leading or trailing space.
        if (name == nullptr) continue;
        if (!all.empty()) all += ' ';
        all += name;
    }
    // Any error left by the indexed queries is cleared before returning.
    glGetError();
    return all;
}

} // namespace

GLLayer* Graphics_DeviceLayer() {
    return &g_GLDevice;
}

// ---------------------------------------------------------------------------
// [SECTION] opening on the context

bool GLDevice_HasContext() {
    // True when the version query returns a string.
    return GLString(GL_VERSION) != nullptr;
}

void GLDevice_Open(int32_t viewPort[4]) {
    // The context's current viewport is copied into the caller's array. The states below are set
    // to the values the renderer starts from.
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    for (int i = 0; i < 4; ++i) viewPort[i] = v[i];
    glDepthRange(0.0, 1.0);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    // With GL_LEQUAL, a fragment at exactly the stored depth still passes, so redrawing at the
    // same depth shows.
    glDepthFunc(GL_LEQUAL);
}

// ---------------------------------------------------------------------------
// [SECTION] capability probe

void Graphics::GetOpenGLInfo() {
    const char* version = GLString(GL_VERSION);
    Support_DebugOutput("OpenGL: version string %s\n", version ? version : "");
    // The previous GLSL string is freed first so repeated probes don't leak it. It is always
    // replaced with a heap copy, "0" when no GLSL version is found.
    std::free(g_GLSLVersionString);
    g_GLSLVersionString = nullptr;
    const char* vendor = GLString(GL_VENDOR);
    Support_DebugOutput("OpenGL: vendor string %s\n", vendor ? vendor : "");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A query that fails or answers 0 leaves MAX_TEXTURE_SIZE as it was.
    if (maxSize > 0) MAX_TEXTURE_SIZE = maxSize;

    const char* glsl = g_UsingGL2 == 1 ? GLString(GL_SHADING_LANGUAGE_VERSION) : nullptr;
    if (glsl != nullptr) {
        g_GLSLVersionString = strdup(glsl);
        Support_DebugOutput("OpenGL GLSL: version string %s\n", glsl);
    } else {
        if (g_UsingGL2 == 1) Support_DebugOutput("Error finding GLSL version, using 0\n");
        g_GLSLVersionString = strdup("0");
    }

    // The version comes from the string itself, desktop or ES, so a desktop
    // context reports what it is rather than staying at 1.0.
    const std::string v = version ? version : "";
    g_IsGLES = v.find("OpenGL ES") != std::string::npos;
    int major = 0, minor = 0;
    // The version is only ever raised: with 2.0 recorded, a string parsing as 3.3 gives 3.3, while
    // one parsing as 1.5 leaves 2.0.
    if (ParseGLVersion(version, &major, &minor) &&
        (major > g_GLVersionMajor || (major == g_GLVersionMajor && minor > g_GLVersionMinor))) {
        g_GLVersionMajor = major;
        g_GLVersionMinor = minor;
    }
    if (CheckGLVersion(1, 1) && !(g_GLVersionMajor == 1 && g_GLVersionMinor == 0)) {
        g_SupportVBOs = true;
        Support_DebugOutput("OpenGL: VBOs supported\n");
        if (CheckGLVersion(2, 0)) {
            g_SupportNPOT = true;
            Support_DebugOutput("OpenGL: Non-power-of-two textures supported\n");
        }
    }

    const std::string extensions = ExtensionString();
    const char* ext = extensions.c_str();
    Support_DebugOutput("Extensions:\n%s\n", ext);
    if (HasExtension(ext, "GL_OES_depth24")) {
        g_Support24bitDepth = true;
        Support_DebugOutput("OpenGL: 24bit depth supported\n");
    }
    if (HasExtension(ext, "GL_OES_packed_depth_stencil")) {
        g_SupportPackedDepthStencil = true;
        Support_DebugOutput("OpenGL: packed 24bit depth/8bit stencil supported\n");
    }
    if (HasExtension(ext, "GL_OES_stencil8")) {
        g_SupportSeparate8bitStencil = true;
        Support_DebugOutput("OpenGL: seperate 8bit stencil supported\n");
    }
    // ES 1.x with the extension reads the device's maximum bias; desktop 1.4 and up use 16; any
    // other case keeps the current g_MaxLODBias.
    if (g_IsGLES && CheckGLVersion(1, 1) && !CheckGLVersion(2, 0) &&
        HasExtension(ext, "GL_EXT_texture_lod_bias")) {
        g_SupportLODBiasExt = true;
        glGetFloatv(GL_MAX_TEXTURE_LOD_BIAS, &g_MaxLODBias);
        Support_DebugOutput("Max mip bias = %f\n", g_MaxLODBias);
    } else if (!g_IsGLES && CheckGLVersion(1, 4)) {
        g_MaxLODBias = 16.0f;
    }
    if (HasExtension(ext, "GL_EXT_texture_filter_anisotropic")) {
        // Pending errors are drained first so the check below sees only the error from the probe
        // call.
        while (glGetError() != GL_NO_ERROR) {
        }
        // The probe writes anisotropy 1 into whatever texture is bound on the active stage.
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        if (glGetError() == GL_NO_ERROR) {
            g_SupportAniso = true;
            GLfloat maxAniso = 1.0f;
            glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
            // The maximum is truncated to an integer: 16.0 gives 16.
            g_MaxAniso = static_cast<int32_t>(maxAniso);
            Support_DebugOutput("Anisotropic filtering supported, max aniso %d\n", g_MaxAniso);
        }
    }
    if (HasExtension(ext, "GL_OES_texture_npot")) {
        g_SupportNPOT = true;
        Support_DebugOutput("OpenGL: Non-power-of-two textures supported (through extension)\n");
    }
}

void Graphics::AddGraphicsInfo(CDS_Map* map) {
    if (map == nullptr) return;
    // Null strings from the context become "", so every text entry is a valid string.
    auto text = [](GLenum name) {
        const char* s = GLString(name);
        return s ? s : "";
    };
    map->Add("GL_VERSION", 0, text(GL_VERSION));
    map->Add("GL_VENDOR", 0, text(GL_VENDOR));
    map->Add("GL_RENDERER", 0, text(GL_RENDERER));
    map->Add("GL_EXTENSIONS", 0, ExtensionString().c_str());
    map->Add("GL_SHADING_LANGUAGE_VERSION", 0, g_UsingGL2 == 1 ? text(GL_SHADING_LANGUAGE_VERSION) : "0");
    // 1024 is recorded if the query fails, since glGetIntegerv leaves its output unwritten on
    // error.
    GLint size = 1024;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    map->Add("GL_MAX_TEXTURE_SIZE", size, nullptr);
}

void Graphics::GLError(const char* where) {
    // Reads only one error code per call; any further queued errors stay for later calls.
    const GLenum code = glGetError();
    if (code != GL_NO_ERROR) Support_DebugOutput("OpenGL Error: %s  -  0x%04X\n", where ? where : "", code);
}
