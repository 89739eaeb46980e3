// Render targets and the render-buffer stack. Level 0 is the window; the
// frame draws at level 1 and every surface target pushes another. Extra
// colour attachments belong to a level: they are detached before its frame
// buffer is left, so a frame buffer never keeps a stale attachment.
#include "render/render_target.h"

#include <algorithm>

#include "core/base/support_output.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/texture.h"
#include "render/vertex_batch.h"
#include "render/view.h"

namespace {

void LazyInit() {
    // Every stack function builds the stack on first use, taking the device size at that moment.
    if (!g_RenderBufferStackInitialised) initRenderBufferStack();
}

void DetachExtras(RenderBufferEntry& entry, bool clearRecord) {
    // Slot 0 is the frame buffer's own texture and is never detached. Without clearRecord the
    // record is kept, which is used when the level is about to be popped anyway.
    for (int i = 1; i < g_maxColAttachments; ++i) {
        if (entry.attachments[i] == 0) continue;
        Graphics_ObjectLayer()->AttachColour(i, 0);
        if (clearRecord) entry.attachments[i] = 0;
    }
}

void UpdateDrawBuffers() {
    const RenderBufferEntry& top = renderBufferStack[renderBufferStackTop];
    // The window draws into its own buffer; a frame buffer into attachment 0
    // and every extra one attached.
    uint32_t slots = 0;
    // For example, a frame buffer with an extra attachment in slot 2 gives slots 0b101 (5), while
    // the window gives 0.
    if (top.frameBuffer != 0) {
        slots = 1;
        for (int i = 1; i < g_maxColAttachments; ++i)
            if (top.attachments[i] != 0) slots |= 1u << i;
    }
    Graphics_ObjectLayer()->SetDrawBuffers(slots);
}

} // namespace

void DBG_BIND_FRAMEBUFFER(int frameBuffer) {
    // A -1 bind is logged with its source position before it goes ahead.
    if (frameBuffer == -1) Support_DebugOutput("File: %s\n, Line: %d\n\n", __FILE__, __LINE__);
    // Stamps a possible write before every bind.
    FrameBuffer_MayChange();
    Graphics_ObjectLayer()->BindFrameBuffer(frameBuffer);
}

void initRenderBufferStack() {
    renderBufferStackTop = 0;
    renderBufferStack[0] = {};
    renderBufferStack[0].width = g_DeviceWidth;
    renderBufferStack[0].height = g_DeviceHeight;
    g_CurrentFrameBuffer = 0;
    g_CurrFBOWidth = g_DeviceWidth;
    g_CurrFBOHeight = g_DeviceHeight;
    // The reported count is clamped to 1..kMaxColourAttachments: 8 becomes 4, and 0 becomes 1.
    g_maxColAttachments = std::clamp(Graphics_ObjectLayer()->StartFrameBuffers(), 1, kMaxColourAttachments);
    g_RenderBufferStackInitialised = true;
}

bool pushRenderBufferStack() {
    LazyInit();
    // Refuses once the top index reaches kRenderBufferStackSize - 1 (99) and returns false. A new
    // level starts as a copy of the one below, so drawing goes on into the same target.
    if (renderBufferStackTop >= kRenderBufferStackSize - 1) return false;
    renderBufferStack[renderBufferStackTop + 1] = renderBufferStack[renderBufferStackTop];
    ++renderBufferStackTop;
    return true;
}

void popRenderBufferStack() {
    LazyInit();
    // Never drops below level 0, the window.
    renderBufferStackTop = std::max(renderBufferStackTop - 1, 0);
}

int countRenderBufferStack() {
    LazyInit();
    // The top index, which is the number of levels above the window.
    return renderBufferStackTop;
}

RenderBufferEntry topRenderBufferStack() {
    LazyInit();
    // At the window this returns a default entry (frame buffer 0, size -1) rather than level 0's
    // stored device size.
    if (renderBufferStackTop == 0) return RenderBufferEntry{};
    return renderBufferStack[renderBufferStackTop];
}

void bindFBO(int frameBuffer, int width, int height) {
    LazyInit();
    // Binding the window with a negative size takes the device size instead.
    if (frameBuffer == 0 && (width < 0 || height < 0)) {
        width = g_DeviceWidth;
        height = g_DeviceHeight;
    }
    RenderBufferEntry& top = renderBufferStack[renderBufferStackTop];
    // Extra attachments are detached before leaving a frame buffer. The top level is changed in
    // place, and nothing is pushed.
    if (top.frameBuffer != 0) DetachExtras(top, true);
    DBG_BIND_FRAMEBUFFER(frameBuffer);
    top.frameBuffer = frameBuffer;
    top.width = width;
    top.height = height;
    g_CurrentFrameBuffer = frameBuffer;
    g_CurrFBOWidth = width;
    g_CurrFBOHeight = height;
    UpdateDrawBuffers();
}

bool Graphics::SaveRenderTarget() {
    return pushRenderBufferStack();
}

bool Graphics::SetRenderTarget(int slot, Texture* texture) {
    // Flushes before changing the target, so batched drawing lands in the old target.
    Graphics::Flush();
    LazyInit();
    if (slot < 0 || slot >= g_maxColAttachments || texture == nullptr) return false;
    _CreateTextureIfInvalid(texture, true, eMip_Any);
    RenderBufferEntry& top = renderBufferStack[renderBufferStackTop];
    if (slot == 0) {
        // A texture without a frame buffer changes nothing, yet still reports true.
        if (texture->frameBufferID != 0) {
            bindFBO(texture->frameBufferID, texture->width, texture->height);
            g_RenderTargetActive = -1;
        }
        return true;
    }
    // Extra slots are ignored, with true, while the top level is the window.
    if (top.frameBuffer == 0) return true;
    FrameBuffer_MayChange();
    Graphics_ObjectLayer()->AttachColour(slot, texture->textureID);
    top.attachments[slot] = texture->textureID;
    UpdateDrawBuffers();
    return true;
}

bool Graphics::RestoreRenderTarget() {
    Graphics::Flush();
    LazyInit();
    // There is nothing below the window to return to.
    if (renderBufferStackTop == 0) return false;
    // The records are kept, since this level is popped below.
    DetachExtras(renderBufferStack[renderBufferStackTop], false);
    const RenderBufferEntry& previous = renderBufferStack[renderBufferStackTop - 1];
    DBG_BIND_FRAMEBUFFER(previous.frameBuffer);
    g_CurrentFrameBuffer = previous.frameBuffer;
    g_CurrFBOWidth = previous.width;
    g_CurrFBOHeight = previous.height;
    popRenderBufferStack();
    // Once back at the frame's level or the window, g_RenderTargetActive returns to 1.
    if (renderBufferStackTop < 2) g_RenderTargetActive = 1;
    return true;
}

void FrameBuffer_Release(int32_t frameBuffer) {
    // Names of zero or below are ignored.
    if (frameBuffer <= 0) return;
    const bool pending = g_LastPrimType != -1 && g_CurrentVertexCount > 0;
    // Flushes only if batched vertices are pending while this buffer is bound, so they are drawn
    // before it goes.
    if (pending && g_CurrentFrameBuffer == frameBuffer) Graphics::Flush();
    FrameBuffer_MayChange();
    if (g_RenderBufferStackInitialised) {
        // Every level that used this buffer falls back to the window at device size.
        for (int level = 0; level <= renderBufferStackTop; ++level) {
            RenderBufferEntry& entry = renderBufferStack[level];
            if (entry.frameBuffer != frameBuffer) continue;
            entry = {};
            entry.width = g_DeviceWidth;
            entry.height = g_DeviceHeight;
        }
    }
    if (g_CurrentFrameBuffer == frameBuffer) {
        g_CurrentFrameBuffer = 0;
        g_CurrFBOWidth = g_DeviceWidth;
        g_CurrFBOHeight = g_DeviceHeight;
    }
    Graphics_ObjectLayer()->FreeFrameBuffer(frameBuffer);
}

namespace {

// The depth and stencil buffers a render target gets: one packed buffer where
// the context has it, else depth alone (24 bits where it can) with a separate
// 8-bit stencil where that exists.
int DepthStencilKind() {
    // Preference order: packed, then separate 8-bit stencil, then depth alone. Without packed
    // support, but with separate stencil and no 24-bit depth, the kind is Depth16Stencil8.
    if (g_SupportPackedDepthStencil) return eDepthStencil_Packed;
    if (g_SupportSeparate8bitStencil)
        return g_Support24bitDepth ? eDepthStencil_Depth24Stencil8 : eDepthStencil_Depth16Stencil8;
    return g_Support24bitDepth ? eDepthStencil_Depth24 : eDepthStencil_Depth16;
}

} // namespace

void _SetupRenderTargetFBO(Texture* t, int width, int height) {
    // Null textures and texture names of zero or below are skipped.
    if (t == nullptr || t->textureID <= 0) return;
    GLLayer* device = Graphics_ObjectLayer();
    device->BindTexture(t->textureID);
    TextureSampling sampling; // linear, clamped, no mipmaps
    device->SetTextureSampling(sampling);
    FrameBuffer_MayChange();
    const int kind = DepthStencilKind();
    const int32_t viewPort[4] = {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h};
    const FrameBufferNames names = device->CreateFrameBuffer(t->textureID, width, height, kind, viewPort);
    t->frameBufferID = names.frameBuffer;
    t->depthBufferID = names.depth;
    // The stencil name is recorded only for the separate-stencil kinds, so a packed buffer leaves
    // stencilBufferID as it was.
    if (kind == eDepthStencil_Depth24Stencil8 || kind == eDepthStencil_Depth16Stencil8) {
        t->stencilBufferID = names.stencil;
        Support_DebugOutput("StencilID: %d\n", t->stencilBufferID);
    }
    // An incomplete frame buffer is only logged, and its names stay on the texture.
    if (!names.complete)
        Support_DebugOutput("CreateTexture(): Ooops frame buffer Kaput(1) 0x%04x (%u)\n", names.status,
                            names.status);
    // Rebinds g_CurrentFrameBuffer, so the target that was current before creation is bound
    // afterward.
    DBG_BIND_FRAMEBUFFER(g_CurrentFrameBuffer);
}
