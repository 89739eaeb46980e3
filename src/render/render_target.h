// Render targets: the frame buffer of a render-target texture, and the stack
// of bound frame buffers (100 levels, each with up to four colour
// attachments) that surface targeting pushes and pops.
#pragma once

#include <cstdint>

#include "render/render_context.h"

struct Texture;

// The colour attachments a frame buffer may have, as the device reports them.
inline int32_t g_maxColAttachments = 1;
inline int32_t g_CurrentFrameBuffer = 0;
// The stack of bound frame buffers (RenderBufferEntry and its limits are in
// render/render_context.h): level 0 is the window, renderBufferStackTop the
// current level; g_RenderBufferStackInitialised is whether the levels were
// read from the device since the renderer's reset.
inline RenderBufferEntry renderBufferStack[kRenderBufferStackSize];
inline int renderBufferStackTop = 0;
inline bool g_RenderBufferStackInitialised = false;

// Advanced whenever a frame buffer's contents may change: every draw, clear,
// frame buffer bind or attachment, upload into a render target and texture
// release. Pixel reads kept from before an advance are stale.
inline void FrameBuffer_MayChange() {
    ++g_renderContext.frameBufferWriteStamp;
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
