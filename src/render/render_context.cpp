// The renderer's context record, and its open, close and reset.
#include "render/render_context.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "render/debug_overlay.h"
#include "render/gl_layer.h"
#include "render/gl_state.h"
#include "render/graphics_device.h"
#include "render/read_back.h"
#include "render/render_state.h"
#include "render/render_target.h"
#include "render/surface.h"
#include "render/texture.h"
#include "render/texture_table.h"

RenderContext g_renderContext;

namespace {

// The values a set of globals had when the program started, to put back.
// The copy is taken before main, by this file's static initialiser: each
// global has a constant initialiser, so it holds its first value before any
// dynamic initialiser runs. Globals are copied as bytes, so each must be
// trivially copyable (owned pointers are freed by the caller first).
class FreshValues {
public:
    template <class... T>
    explicit FreshValues(T&... globals) {
        (Keep(globals), ...);
    }
    void Restore() const {
        for (const Kept& kept : m_kept) std::memcpy(kept.where, kept.bytes.data(), kept.bytes.size());
    }

private:
    struct Kept {
        void* where;
        std::vector<unsigned char> bytes;
    };
    template <class T>
    void Keep(T& global) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&global);
        m_kept.push_back({&global, std::vector<unsigned char>(bytes, bytes + sizeof(T))});
    }
    std::vector<Kept> m_kept;
};

// Every global of the renderer's device and frame state (render/render_context.h).
const FreshValues g_freshRenderGlobals(
    // render/graphics_device.h
    region_width, region_height, g_DisplayWidth, g_DisplayHeight, g_DeviceWidth, g_DeviceHeight,
    g_ClientWidth, g_ClientHeight, g_InterpolatePixels, g_KeepAspectRatio, begin_end, g_SceneBegin,
    FrameToggle, g_LastVerts, g_fFlip, g_SolidWhiteTexture, g_SolidWhiteTexturePtr, g_GLVersionMajor,
    g_GLVersionMinor, g_SupportVBOs, g_SupportNPOT, g_Support24bitDepth, g_SupportPackedDepthStencil,
    g_SupportSeparate8bitStencil, g_SupportLODBiasExt, g_SupportAniso, g_MaxAniso, g_MaxLODBias,
    MAX_TEXTURE_SIZE, g_GLSLVersionString, g_IsGLES, g_DefaultTextureStage,
    // render/gl_layer.h
    g_GraphicsInitialised, g_RenderTargetActive, g_CurrFBOWidth, g_CurrFBOHeight, g_CullMode, g_WindowHeight,
    // render/render_target.h
    g_maxColAttachments, g_CurrentFrameBuffer, renderBufferStack, renderBufferStackTop,
    g_RenderBufferStackInitialised,
    // render/surface.h
    g_currSurfID, currenttargets, g_PrevViewPortX, g_PrevViewPortY, g_PrevViewPortW, g_PrevViewPortH,
    g_PrevViewAreaX, g_PrevViewAreaY, g_PrevViewAreaW, g_PrevViewAreaH, g_PrevViewAreaA,
    // render/gl_state.h
    g_AlphaTestEnable, g_AlphaRef, g_SrcBlend, g_DestBlend, g_FogState, g_FogCol, g_FogStart, g_FogEnd,
    g_LightingEnable, g_StencilFunc, g_StencilRef, g_StencilMask, g_StencilFail, g_StencilZFail,
    g_StencilPass, g_TextureFilterMag, g_TextureFilterMin, g_TextureFilterMip, g_TextureWrapModeU,
    g_TextureWrapModeV, g_TextureMaxAniso, g_TextureMinMip, g_TextureMaxMip, g_TextureMipBias,
    // render/debug_overlay.h
    g_pDebugFont);

} // namespace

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
    std::free(g_GLSLVersionString);
    g_renderContext = RenderContext{};
    g_freshRenderGlobals.Restore();
    // Its single-pixel cache goes by the write stamp that starts again.
    ReadBack_Reset();
}
