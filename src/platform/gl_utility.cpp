// Texture records, the splash drawing and the off-screen render target.
#include "platform/gl_utility.h"

// GL_GLEXT_PROTOTYPES has to be defined before glext.h is included, or that header declares no
// prototypes for the shader, framebuffer and renderbuffer functions called below.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>

#include "core/console.h"
#include "core/file_paths.h"
#include "core/load_save.h"
#include "core/memory_manager.h"
#include "core/real_to_int.h"
#include "platform/resources.h"
#include "render/graphics_device.h"
#include "render/image_decode.h"
#include "render/render_target.h"
#include "render/texture.h"

namespace ZQOpenGLUtility {

// Maps a channel count per source pixel to the GL format of the uploaded data; 3 and any unlisted
// count fall back to RGB.
uint32_t PixelFormatForSamples(int samples) {
    switch (samples) {
        case 1: return GL_LUMINANCE;
        case 2: return GL_LUMINANCE_ALPHA;
        case 4: return GL_RGBA;
        default: return GL_RGB;
    }
}

// Reports true in every case; null pixels or a non-positive size become a 0x0 record whose texture
// is allocated with no data, so callers tell an empty texture by its width and height. The legacy
// internal format 4 asks for four components whatever the source format.
bool loadTexturePixels(const uint8_t* pixels, int width, int height, int samples, ZQTextureRecord* record) {
    if (pixels == nullptr || width <= 0 || height <= 0) width = height = 0;
    record->width = width;
    record->height = height;
    GLuint tid = 0;
    glGenTextures(1, &tid);
    record->tid = tid;
    glBindTexture(GL_TEXTURE_2D, tid);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1); // rows are tightly packed
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, PixelFormatForSamples(samples), GL_UNSIGNED_BYTE,
                 width > 0 ? pixels : nullptr);
    // Puts back GL's default alignment of 4 so later uploads elsewhere are not read as tightly
    // packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The default minification filter uses mipmaps, and only level 0 exists here, so without
    // linear filtering the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

// The result is whatever loadTexturePixels returns, so an empty buffer or a failed decode appears
// as a 0x0 record rather than a false return.
bool loadTextureData(const uint8_t* data, size_t length, ZQTextureRecord* record) {
    PNGImage image;
    const bool ok = data != nullptr && length > 0 && image.Decode(data, length, false);
    // The decoder gives 8-bit RGBA whatever the file held.
    return loadTexturePixels(ok ? image.Pixels() : nullptr, ok ? image.Width() : 0, ok ? image.Height() : 0,
                             4, record);
}

// The path is tried as given first and only then resolved through Platform_ResourcePath; a null
// path is treated as an empty string. The read buffer is released once its bytes have been
// uploaded.
bool loadTextureFile(const char* path, ZQTextureRecord* record) {
    std::string file = path != nullptr ? path : "";
    if (!RegularFileExists(file.c_str())) file = Platform_ResourcePath(file.c_str());
    int length = 0;
    char* bytes = RegularFileExists(file.c_str()) ? LoadSave::_ReadFile(file.c_str(), &length) : nullptr;
    const bool ok =
        loadTextureData(reinterpret_cast<const uint8_t*>(bytes), bytes != nullptr ? length : 0, record);
    ZQ_Free(bytes);
    return ok;
}

// The binding to unit 2D is cleared before deletion, and the record is reset to a
// value-initialized one afterwards, so a second call finds no texture name to delete.
void freeTexture(ZQTextureRecord* record) {
    glBindTexture(GL_TEXTURE_2D, 0);
    if (record->tid != 0) {
        GLuint tid = record->tid;
        glDeleteTextures(1, &tid);
    }
    *record = ZQTextureRecord{};
}

// A zero height yields an infinite aspect rather than a trap.
float Aspect(float width, float height) {
    return width * (1.0f / height);
}

// Returns x0, y0, x1, y1 of the image fitted inside the view with bars on two sides. For a 200x100
// image in a 100x100 view, imageAspect 2 > viewAspect 1, drawn = 1*100/2 = 50 and m = 25, giving
// {0,25,100,75}. For 100x200 in 100x100, drawn = 50, m = 25 and the result is {25,0,75,100}. Equal
// aspects fill the view.
SplashRect ProportionalRect(int imageWidth, int imageHeight, int viewWidth, int viewHeight) {
    const float w = static_cast<float>(viewWidth);
    const float h = static_cast<float>(viewHeight);
    const float viewAspect = Aspect(w, h);
    const float imageAspect = Aspect(static_cast<float>(imageWidth), static_cast<float>(imageHeight));
    if (imageAspect > viewAspect) {
        const int drawn = RealToInt32(viewAspect * h / imageAspect);
        const int m = RealToInt32((viewHeight - drawn) * 0.5);
        return {0, m, viewWidth, viewHeight - m};
    }
    if (viewAspect > imageAspect) {
        const int drawn = RealToInt32(imageAspect * w / viewAspect);
        const int m = RealToInt32((viewWidth - drawn) * 0.5);
        return {m, 0, viewWidth - m, viewHeight};
    }
    return {0, 0, viewWidth, viewHeight};
}

// The same fit as ProportionalRect, but as a factor of at most 1 on one axis; *vertical is true
// when the y axis is the one shrunk. A 200x100 image in a 100x100 view gives 0.5 with vertical
// true.
float ProportionalScale(int imageWidth, int imageHeight, int viewWidth, int viewHeight, bool* vertical) {
    const float viewAspect = Aspect(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
    const float imageAspect = Aspect(static_cast<float>(imageWidth), static_cast<float>(imageHeight));
    *vertical = imageAspect > viewAspect;
    if (imageAspect > viewAspect) return viewAspect / imageAspect;
    if (viewAspect > imageAspect) return imageAspect / viewAspect;
    return 1.0f;
}

namespace {

// One textured quad in a 2D projection of the view, y downwards; the
// model-view matrix is current afterwards.
void DrawQuadFixed(uint32_t tid, int viewWidth, int viewHeight, const SplashRect& r) {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, tid);
    // Both matrices are pushed here and popped at the end, so the caller's projection and
    // model-view survive the draw.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom = viewHeight and top = 0 flip y, so rectangle coordinates and texture coordinate
    // (0,0) both sit at the top-left.
    glOrtho(0, viewWidth, viewHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(static_cast<float>(r.x0), static_cast<float>(r.y0));
    glTexCoord2f(1, 0);
    glVertex2f(static_cast<float>(r.x1), static_cast<float>(r.y0));
    glTexCoord2f(1, 1);
    glVertex2f(static_cast<float>(r.x1), static_cast<float>(r.y1));
    glTexCoord2f(0, 1);
    glVertex2f(static_cast<float>(r.x0), static_cast<float>(r.y1));
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
}

// The splash program: made on first use and kept; a failed link is retried
// at the next call.
struct SplashProgram {
    // A zero shader or program name means not yet made; linked holds GL_LINK_STATUS, and the
    // locations stay -1 until a link succeeds.
    GLuint vertexShader = 0, fragmentShader = 0, programObject = 0;
    GLint linked = 0;
    GLint position_attrib = -1, texcoord_attrib = -1, sampler_uniform = -1;
} g_splash;

// No matrix is applied, so positions arrive already in normalized device coordinates, -1 to 1 on
// each axis.
const char* const kVertexSource = "#version 120\n"
                                  "attribute vec2 i_vPosition;\n"
                                  "attribute vec2 i_vTexcoord;\n"
                                  "varying vec2 o_vTexcoord;\n"
                                  "void main() {\n"
                                  "    gl_Position = vec4(i_vPosition, 0.0, 1.0);\n"
                                  "    o_vTexcoord = i_vTexcoord;\n"
                                  "}\n";
const char* const kFragmentSource = "#version 120\n"
                                    "uniform sampler2D s_TexSampler;\n"
                                    "varying vec2 o_vTexcoord;\n"
                                    "void main() {\n"
                                    "    gl_FragColor = texture2D(s_TexSampler, o_vTexcoord);\n"
                                    "}\n";

// Returns 0 when the shader object cannot be created or does not compile, deleting the failed
// shader; the info log is not read.
GLuint CompileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    if (shader == 0) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    glDeleteShader(shader);
    return 0;
}

bool EnsureSplashProgram() {
    SplashProgram& p = g_splash;
    // Fast path once everything exists and linked.
    if (p.vertexShader != 0 && p.fragmentShader != 0 && p.programObject != 0 && p.linked) return true;
    // Shaders that compiled earlier are kept, so a retry after a failed link only makes a new
    // program.
    if (p.vertexShader == 0) p.vertexShader = CompileShader(GL_VERTEX_SHADER, kVertexSource);
    if (p.fragmentShader == 0) p.fragmentShader = CompileShader(GL_FRAGMENT_SHADER, kFragmentSource);
    if (p.vertexShader == 0 || p.fragmentShader == 0) return false;
    p.programObject = glCreateProgram();
    if (p.programObject == 0) return false;
    glAttachShader(p.programObject, p.vertexShader);
    glAttachShader(p.programObject, p.fragmentShader);
    glLinkProgram(p.programObject);
    glGetProgramiv(p.programObject, GL_LINK_STATUS, &p.linked);
    // The program is deleted and zeroed so the next call rebuilds it; the compiled shaders stay
    // for reuse.
    if (!p.linked) {
        glDeleteProgram(p.programObject);
        p.programObject = 0;
        return false;
    }
    // Locations can only be queried after a successful link, hence this order.
    p.position_attrib = glGetAttribLocation(p.programObject, "i_vPosition");
    p.texcoord_attrib = glGetAttribLocation(p.programObject, "i_vTexcoord");
    p.sampler_uniform = glGetUniformLocation(p.programObject, "s_TexSampler");
    return true;
}

void DrawProportionalShader(const ZQTextureRecord& record, int viewWidth, int viewHeight) {
    if (!EnsureSplashProgram()) return;
    bool vertical = false;
    const float s = ProportionalScale(record.width, record.height, viewWidth, viewHeight, &vertical);
    const float sx = vertical ? 1.0f : s;
    const float sy = vertical ? s : 1.0f;
    // Four vertices of x, y, u, v: top-left, top-right, bottom-left, bottom-right, which a
    // triangle strip turns into two triangles. v = 0 at the top keeps pixel row 0 uppermost. For
    // the 200x100-in-100x100 case, sx = 1 and sy = 0.5.
    const float strip[16] = {-sx, sy, 0, 0, sx, sy, 1, 0, -sx, -sy, 0, 1, sx, -sy, 1, 1};
    glUseProgram(g_splash.programObject);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, record.tid);
    // With no array buffer bound, the attribute pointers name client memory, so the stack array is
    // read directly and is consumed by glDrawArrays before the function returns.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Stride 16 bytes is four floats per vertex; texture coordinates start two floats in.
    glVertexAttribPointer(g_splash.position_attrib, 2, GL_FLOAT, GL_FALSE, 16, strip);
    glVertexAttribPointer(g_splash.texcoord_attrib, 2, GL_FLOAT, GL_FALSE, 16, strip + 2);
    glEnableVertexAttribArray(g_splash.position_attrib);
    glEnableVertexAttribArray(g_splash.texcoord_attrib);
    glUniform1i(g_splash.sampler_uniform, 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(g_splash.position_attrib);
    glDisableVertexAttribArray(g_splash.texcoord_attrib);
    glUseProgram(0);
}

} // namespace

// Stretches the texture over the whole view regardless of aspect; an empty record draws nothing.
void renderFullScreen(const ZQTextureRecord& record, int viewWidth, int viewHeight) {
    if (record.width <= 0 || record.height <= 0) return;
    DrawQuadFixed(record.tid, viewWidth, viewHeight, {0, 0, viewWidth, viewHeight});
}

void renderFullScreenProportional(const ZQTextureRecord& record, int viewWidth, int viewHeight) {
    if (record.width <= 0 || record.height <= 0 || viewWidth <= 0 || viewHeight <= 0) return;
    // A g_UsingGL2 of 1 picks the shader path and 0 the fixed-function path; any other value draws
    // nothing.
    if (g_UsingGL2 == 1) {
        DrawProportionalShader(record, viewWidth, viewHeight);
    } else if (g_UsingGL2 == 0) {
        DrawQuadFixed(record.tid, viewWidth, viewHeight,
                      ProportionalRect(record.width, record.height, viewWidth, viewHeight));
    }
}

} // namespace ZQOpenGLUtility

// ---------------------------------------------------------------------------
// GLRenderTarget

GLRenderTarget::GLRenderTarget(float width, float height) : m_width(width), m_height(height) {
    create();
}

// Only nonzero names are deleted: the framebuffer held in m_renderBuffer, the colour texture, and
// the depth-stencil renderbuffer held in m_depthTextureName.
GLRenderTarget::~GLRenderTarget() {
    GLuint fbo = m_renderBuffer, tex = m_textureName, rb = m_depthTextureName;
    if (fbo != 0) glDeleteFramebuffers(1, &fbo);
    if (tex != 0) glDeleteTextures(1, &tex);
    if (rb != 0) glDeleteRenderbuffers(1, &rb);
    m_ok = false;
}

// Float sizes are rounded to whole pixels. The colour texture is RGBA8 with clamped edges, and the
// renderbuffer holds 24-bit depth with 8-bit stencil.
bool GLRenderTarget::create() {
    const GLsizei w = RealToInt32(m_width), h = RealToInt32(m_height);
    GLuint tex = 0, rb = 0, fbo = 0;
    glGenTextures(1, &tex);
    m_textureName = tex;
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    glGenRenderbuffers(1, &rb);
    m_depthTextureName = rb;
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);

    glGenFramebuffers(1, &fbo);
    m_renderBuffer = fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    // This first check only logs; m_ok is overwritten after the depth-stencil attachment, so only
    // the second status decides the result.
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_ok)
        init_csol->Output("Frame buffer error prior to depth generation 0x%04x (%d)\n", status, status);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
    status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    m_ok = status == GL_FRAMEBUFFER_COMPLETE;
    if (!m_ok) init_csol->Output("Ooops frame buffer Kaput 0x%04x (%d)\n", status, status);
    // All three bindings are reset so later drawing goes to the default framebuffer and no new
    // object stays bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return m_ok;
}

// Acts only when creation succeeded, so a failed target leaves the current bindings as they are.
void GLRenderTarget::unbindRenderTarget() {
    if (m_ok) bindFBO(0, -1, -1);
}

void GLRenderTarget::bindTexture() {
    if (m_ok) glBindTexture(GL_TEXTURE_2D, m_textureName);
}

void GLRenderTarget::unbindTexture() {
    if (m_ok) glBindTexture(GL_TEXTURE_2D, 0);
}
