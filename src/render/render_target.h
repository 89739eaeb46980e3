// Render targets: the frame buffer of a render-target texture, and the stack
// of bound frame buffers (100 levels, each with up to four colour
// attachments) that surface targeting pushes and pops.
#pragma once

#include <cstdint>

#include "render/render_context.h"

struct Texture;

// The stack, its limits and its levels (RenderBufferEntry) are the context
// record's (render/render_context.h).
inline int32_t& g_maxColAttachments = g_renderContext.targets.maxColAttachments;
inline int32_t& g_CurrentFrameBuffer = g_renderContext.targets.currentFrameBuffer;

// Advanced whenever a frame buffer's contents may change: every draw, clear,
// frame buffer bind or attachment, upload into a render target and texture
// release. Pixel reads kept from before an advance are stale.
inline uint32_t& g_FrameBufferWriteStamp = g_renderContext.targets.frameBufferWriteStamp;
inline void FrameBuffer_MayChange() {
    ++g_FrameBufferWriteStamp;
}

namespace Graphics {
bool SaveRenderTarget();
// Null textures and slots outside the attachment range are refused (false).
bool SetRenderTarget(int slot, Texture* texture);
bool RestoreRenderTarget();
} // namespace Graphics

// Binds `frameBuffer` as the current level's target of width × height; the
// window's frame buffer (0) given without a size (-1, as the view binds it
// when a frame ends) is the drawable's size, so the window level never
// carries a size that reads and clips as nothing.
void bindFBO(int frameBuffer, int width, int height);
bool pushRenderBufferStack();
void popRenderBufferStack();
int countRenderBufferStack();
RenderBufferEntry topRenderBufferStack();
void initRenderBufferStack();
void _SetupRenderTargetFBO(Texture* texture, int width, int height);
// The one way a frame buffer goes (a render target's, or a read-back's
// temporary one): a pending batch that draws into it is drawn first, no
// level of the render-buffer stack names it afterwards (a level that did
// becomes the window, as GL binds the window when a bound frame buffer is
// deleted), and its name is deleted. Textures release theirs through the
// texture release (render/texture.cpp), which ends here.
void FrameBuffer_Release(int32_t frameBuffer);
void DBG_BIND_FRAMEBUFFER(int frameBuffer);
