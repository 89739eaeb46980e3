// The renderer's context record, and its open, close and reset.
#include "render/render_context.h"

#include <cstdlib>

#include "render/graphics_device.h"
#include "render/read_back.h"
#include "render/render_state.h"
#include "render/surface.h"
#include "render/texture.h"
#include "render/texture_table.h"

RenderContext g_renderContext;

bool RenderContext_Open(void* view, int width, int height, int screenFlags) {
    return GR_D3D_Init(view, width, height, screenFlags);
}

void RenderContext_Close() {
    // Surfaces first (they own textures of the table), then the table's
    // textures, then every record left; the blank texture goes with them.
    GR_Surface_FreeAll();
    TextureTable_Reset();
    while (Texture::ms_pFirst != nullptr) Graphics::FreeTexture(Texture::ms_pFirst);
    g_pBlankTexture = nullptr;
    GR_D3D_End();
    RenderContext_Reset();
    g_States.Reset();
}

void RenderContext_Reset() {
    std::free(g_renderContext.caps.glslVersionString);
    g_renderContext = RenderContext{};
    // Its single-pixel cache goes by the write stamp that starts again.
    ReadBack_Reset();
}
