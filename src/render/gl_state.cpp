// Render-state translation to OpenGL. Every blend and stencil call re-sends
// its whole group (both factors, all three operations, function with
// reference and mask), so a change of one member never leaves GL holding a
// stale partner.
#include "render/gl_state.h"

#include <cstring>

#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/render_state.h"
#include "render/texture.h"

// The mirrored state is render/gl_state.h's; the renderer's context reset puts
// it back (render/render_context.h).

namespace {

// Reinterprets the 32 bits of a state value as a float. memcpy keeps the read well defined, where
// a pointer cast would not. Fog start and end and the mip values arrive this way, so callers must
// pass the float's bit pattern, not a converted integer.
float BitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Sends both factors from the mirror. Each blend setter updates only its own half before calling
// this, so the other half must already hold a GL constant; both start at 0, which is GL_ZERO.
void SendBlend() {
    glBlendFunc(g_SrcBlend, g_DestBlend);
}

// All three operations go out together and are converted at send time, so the mirror holds engine
// codes; the default code 1 gives GL_KEEP.
void SendStencilOps() {
    glStencilOp(ConvertStencilOp(g_StencilFail), ConvertStencilOp(g_StencilZFail),
                ConvertStencilOp(g_StencilPass));
}

// Function, reference and read mask are sent as one call. The default function code 8 lies outside
// 1-7 and so gives GL_ALWAYS.
void SendStencilFunc() {
    glStencilFunc(ConvertComparison(g_StencilFunc), g_StencilRef, g_StencilMask);
}

// Any nonzero value enables the capability, so 2 or 0xFFFFFFFF switch it on just as 1 does.
void Toggle(GLenum cap, uint32_t value) {
    if (value != 0)
        glEnable(cap);
    else
        glDisable(cap);
}

} // namespace

// Codes 1-11 index the table directly; 0, negatives and codes above 11 give GL_ZERO. For example,
// 5 gives GL_SRC_ALPHA and 6 gives GL_ONE_MINUS_SRC_ALPHA. When `fixed` is passed, it is always
// set to -1.
uint32_t ConvertBlend(int code, int* fixed) {
    static const uint32_t kFactors[12] = {GL_ZERO,
                                          GL_ZERO,
                                          GL_ONE,
                                          GL_SRC_COLOR,
                                          GL_ONE_MINUS_SRC_COLOR,
                                          GL_SRC_ALPHA,
                                          GL_ONE_MINUS_SRC_ALPHA,
                                          GL_DST_ALPHA,
                                          GL_ONE_MINUS_DST_ALPHA,
                                          GL_DST_COLOR,
                                          GL_ONE_MINUS_DST_COLOR,
                                          GL_SRC_ALPHA_SATURATE};
    if (fixed != nullptr) *fixed = -1;
    return code >= 1 && code <= 11 ? kFactors[code] : GL_ZERO;
}

// GL's comparison constants run consecutively from GL_NEVER to GL_ALWAYS, so codes 1-7 map by
// offset: 1 gives GL_NEVER, 2 gives GL_LESS and 7 gives GL_GEQUAL. Code 8, 0 and anything else
// give GL_ALWAYS.
uint32_t ConvertComparison(int code) {
    return code >= 1 && code <= 7 ? GL_NEVER - 1 + static_cast<uint32_t>(code) : GL_ALWAYS;
}

uint32_t ConvertStencilOp(int code) {
    switch (code) {
        case 2: return GL_ZERO;
        case 3: return GL_REPLACE;
        // Codes 7 and 8 give the same GL_INCR and GL_DECR as codes 4 and 5. Code 1 and any
        // unlisted code keep the stencil value.
        case 4:
        case 7: return GL_INCR;
        case 5:
        case 8: return GL_DECR;
        case 6: return GL_INVERT;
        default: return GL_KEEP;
    }
}

// The winding depends on g_RenderTargetActive at the moment the cull state is set. Code 1 gives
// GL_CCW in the window and GL_CW elsewhere; code 2 gives the reverse. Every other code gives -1.
int32_t ConvertCull(int code) {
    // A surface is drawn upside down relative to the window, so the winding
    // that faces the viewer flips with the target.
    const bool window = g_RenderTargetActive == 1;
    if (code == 1) return window ? GL_CCW : GL_CW;
    if (code == 2) return window ? GL_CW : GL_CCW;
    return -1;
}

// Only off or linear: 0 gives 0.0, and any other code gives GL_LINEAR as a float.
float ConvertFogMode(int code) {
    return code == 0 ? 0.0f : static_cast<float>(GL_LINEAR);
}

// States with a GL counterpart are sent at once. Alpha test, alpha reference, fog and lighting
// only update the globals read when a batch is drawn, so changing them issues no GL call.
void Graphics::SetRenderState(int state, uint32_t value) {
    const bool on = value != 0;
    switch (state) {
        case eRS_DepthTest: Toggle(GL_DEPTH_TEST, value); break;
        case eRS_DepthWrite: glDepthMask(on ? GL_TRUE : GL_FALSE); break;
        case eRS_AlphaTest: g_AlphaTestEnable = on; break;
        case eRS_SrcBlend:
            // The mirror stores the converted GL factor, not the engine code, so readers of
            // g_SrcBlend and g_DestBlend get GL constants.
            g_SrcBlend = ConvertBlend(static_cast<int>(value), nullptr);
            SendBlend();
            break;
        case eRS_DestBlend:
            g_DestBlend = ConvertBlend(static_cast<int>(value), nullptr);
            SendBlend();
            break;
        case eRS_CullMode: {
            // The raw code is kept beside the GL state. A winding of -1 disables culling, so codes
            // other than 1 and 2 mean no culling.
            g_CullMode = value;
            const int32_t winding = ConvertCull(static_cast<int>(value));
            if (winding >= 0) {
                glEnable(GL_CULL_FACE);
                glFrontFace(static_cast<GLenum>(winding));
            } else {
                glDisable(GL_CULL_FACE);
            }
            break;
        }
        case eRS_DepthFunc: glDepthFunc(ConvertComparison(static_cast<int>(value))); break;
        case eRS_AlphaRef: g_AlphaRef = static_cast<int32_t>(value); break;
        case eRS_BlendEnable: Toggle(GL_BLEND, value); break;
        case eRS_FogEnable: g_FogState = on; break;
        case eRS_FogColour: {
            const float scale = BitsToFloat(0x3B808081u); // 1/255 in single precision
            // Red is the low byte, then green, then blue. The top byte is ignored and fog alpha is
            // fixed at 1. For example, 0x00FF8000 gives red 0, green 128/255 ≈ 0.502 and blue 1.
            g_FogCol[0] = static_cast<float>(value & 0xFF) * scale;
            g_FogCol[1] = static_cast<float>((value >> 8) & 0xFF) * scale;
            g_FogCol[2] = static_cast<float>((value >> 16) & 0xFF) * scale;
            g_FogCol[3] = 1.0f;
            break;
        }
        case eRS_FogStart: g_FogStart = BitsToFloat(value); break;
        case eRS_FogEnd: g_FogEnd = BitsToFloat(value); break;
        case eRS_Lighting: g_LightingEnable = on; break;
        case eRS_ColourWriteMask:
            // Bits 0-3 enable red, green, blue and alpha writes. For example, 0x5 writes red and
            // blue only, and 0xF writes all four.
            glColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
            break;
        case eRS_StencilEnable: Toggle(GL_STENCIL_TEST, value); break;
        case eRS_StencilFail:
            g_StencilFail = static_cast<int32_t>(value);
            SendStencilOps();
            break;
        case eRS_StencilDepthFail:
            g_StencilZFail = static_cast<int32_t>(value);
            SendStencilOps();
            break;
        case eRS_StencilPass:
            g_StencilPass = static_cast<int32_t>(value);
            SendStencilOps();
            break;
        case eRS_StencilFunc:
            g_StencilFunc = static_cast<int32_t>(value);
            SendStencilFunc();
            break;
        case eRS_StencilRef:
            g_StencilRef = static_cast<int32_t>(value);
            SendStencilFunc();
            break;
        case eRS_StencilReadMask:
            g_StencilMask = value;
            SendStencilFunc();
            break;
        // The write mask goes straight to GL. The read mask, by contrast, travels with the
        // function and reference.
        case eRS_StencilWriteMask: glStencilMask(value); break;
        default: break; // separate alpha blending, alpha function and the spare ids
    }
}

void Graphics::SetRenderStateEx(int state, uint32_t value) {
    SetRenderState(state, value);
}

// Stages outside 0-7 return before anything is stored. Every accepted call, even one for an
// unlisted state, re-applies the stage through UpdateCurrentTextureSettings.
void Graphics::SetSamplerState(int stage, int state, uint32_t value) {
    if (stage < 0 || stage >= 8) return;
    switch (state) {
        case eSS_MagFilter: g_TextureFilterMag[stage] = value; break;
        case eSS_MinFilter: g_TextureFilterMin[stage] = value; break;
        case eSS_AddressU: g_TextureWrapModeU[stage] = value; break;
        case eSS_AddressV: g_TextureWrapModeV[stage] = value; break;
        case eSS_MipFilter: g_TextureFilterMip[stage] = value; break;
        // The mip limits and bias arrive as float bit patterns.
        case eSS_MinMip: g_TextureMinMip[stage] = BitsToFloat(value); break;
        case eSS_MaxMip: g_TextureMaxMip[stage] = BitsToFloat(value); break;
        case eSS_MipBias: g_TextureMipBias[stage] = BitsToFloat(value); break;
        case eSS_MaxAniso: g_TextureMaxAniso[stage] = value; break;
        default: break; // mip enable is read from the cache at bind time
    }
    UpdateCurrentTextureSettings(stage);
}

// Extended sampler states are dropped without being stored, and the stack calls below do nothing
// at this layer.
void Graphics::SetSamplerStateEx(int, int, uint32_t) {}
void Graphics::PushRenderStates() {}
void Graphics::PopRenderStates() {}
void Graphics::ResetBlends() {}
