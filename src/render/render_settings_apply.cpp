// The named render settings: each translates its argument into states of the
// state cache with the cache's own setter rule, so nothing reaches the device
// before the next flush.
#include <cstring>

#include "core/base/colour.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_settings.h"
#include "render/render_state.h"
#include "render/texture.h"

namespace {

// Fog distances travel through the 32-bit state slots as raw float bits, so 1.0f is sent as
// 0x3F800000 rather than being rounded to an integer.
uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Colour and alpha blending always get the same source and destination pair, so alpha follows
// colour after any named blend setting.
void SetBlendPair(uint32_t source, uint32_t dest) {
    g_States.SetRenderState(eRS_SrcBlend, source);
    g_States.SetRenderState(eRS_DestBlend, dest);
    g_States.SetRenderState(eRS_AlphaSrcBlend, source);
    g_States.SetRenderState(eRS_AlphaDestBlend, dest);
}

// Magnification and minification both become 1 when linear and 0 otherwise; the mip filter is left
// untouched.
void SetStageFilter(int stage, bool linear) {
    g_States.SetSamplerState(stage, eSS_MagFilter, linear ? 1 : 0);
    g_States.SetSamplerState(stage, eSS_MinFilter, linear ? 1 : 0);
}

// Both the U and V addresses become 0 when repeating and 1 when not.
void SetStageRepeat(int stage, bool repeat) {
    g_States.SetSamplerState(stage, eSS_AddressU, repeat ? 0 : 1);
    g_States.SetSamplerState(stage, eSS_AddressV, repeat ? 0 : 1);
}

} // namespace

// Each mode picks a fixed source and destination pair; for example, mode 2 gives source 5 and
// destination 4, and modes outside 1 to 3 fall through to 5 and 6.
void GR_D3D_Set_Blend(int mode) {
    switch (mode) {
        case 1: SetBlendPair(5, 2); break;
        case 2: SetBlendPair(5, 4); break;
        case 3: SetBlendPair(1, 4); break;
        default: SetBlendPair(5, 6); break;
    }
}

// The values are not checked, and a negative argument wraps, so -1 becomes 0xFFFFFFFF.
void GR_D3D_Set_Blend_Ext(int source, int dest) {
    SetBlendPair(static_cast<uint32_t>(source), static_cast<uint32_t>(dest));
}

void GR_D3D_Set_Colour_Write_Enable(bool red, bool green, bool blue, bool alpha) {
    // The mask packs one bit per channel: red 1, green 2, blue 4, alpha 8. All four give 15, and
    // red plus alpha give 9.
    g_States.SetRenderState(eRS_ColourWriteMask,
                            (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u));
}

void GR_D3D_Set_Culling(bool on) {
    // On sends 2 and off sends 0.
    g_States.SetRenderState(eRS_CullMode, on ? 2 : 0);
}

void SetZBuffer(bool on) {
    // Depth testing is written only when 3D mode is also on at this call, so switching GR_3DMode
    // later does not change the state until this runs again. The wish itself is kept in
    // set_zbuffer.
    set_zbuffer = on;
    g_States.SetRenderState(eRS_DepthTest, on && GR_3DMode ? 1 : 0);
}

void GR_D3D_Set_Lighting(bool on) {
    g_States.SetRenderState(eRS_Lighting, on ? 1 : 0);
}

void GR_D3D_Set_Shading(bool on) {
    // On sends 2 and off sends 1.
    g_States.SetRenderState(eRS_Shading, on ? 2 : 1);
}

void GR_D3D_Set_Perspective(bool on) {
    // Only recorded here, and no state is written.
    set_perspective = on;
}

void GR_D3D_Set_Z_Write_Enable(bool on) {
    g_States.SetRenderState(eRS_DepthWrite, on ? 1 : 0);
}

void GR_D3D_Set_Alpha_Test_Enable(bool on) {
    // Ignored until graphics are initialised. The reference and function setters below have no
    // such guard.
    if (!g_GraphicsInitialised) return;
    g_States.SetRenderState(eRS_AlphaTest, on ? 1 : 0);
}

void GR_D3D_Set_Alpha_Test_Ref(uint32_t ref) {
    g_States.SetRenderState(eRS_AlphaRef, ref);
}

void GR_D3D_Set_Alpha_Test_Func(uint32_t func) {
    g_States.SetRenderState(eRS_AlphaFunc, func);
}

bool GR_D3D_Get_Alpha_Test_Enable() {
    // The getters read the cache's current values, which may not have reached the device yet.
    return g_States.GetRenderState(eRS_AlphaTest) != 0;
}

uint32_t GR_D3D_Get_Alpha_Test_Ref() {
    return g_States.GetRenderState(eRS_AlphaRef);
}

uint32_t GR_D3D_Get_Alpha_Test_Func() {
    return g_States.GetRenderState(eRS_AlphaFunc);
}

void GR_D3D_Set_Fog(bool on, uint32_t colour, float start, float end) {
    // The inputs are recorded first, and the colour is converted with alpha 255. They stay
    // recorded even when fog ends up disabled below.
    set_fog = on;
    set_fog_color = GR_Color_To_D3DColor(colour, 255);
    set_fog_near = start;
    set_fog_far = end;
    const int type = Graphics::FogType();
    // Only fog types 1 and 2 are handled. Any other type, or off, clears set_fog and disables fog.
    if (!on || (type != 1 && type != 2)) {
        set_fog = false;
        g_States.SetRenderState(eRS_FogEnable, 0);
        return;
    }
    g_States.SetRenderState(eRS_FogEnable, 1);
    // Type 2 takes both a mode and a flag state, while type 1 takes only its mode.
    if (type == 2) {
        g_States.SetRenderState(eRS_FogModeType2, 3);
        g_States.SetRenderState(eRS_FogFlagType2, 1);
    } else {
        g_States.SetRenderState(eRS_FogModeType1, 3);
    }
    g_States.SetRenderState(eRS_FogColour, set_fog_color);
    _SetFogDistances();
}

// Re-sends the recorded near and far distances as float bits, so it can be called apart from
// GR_D3D_Set_Fog.
void _SetFogDistances() {
    g_States.SetRenderState(eRS_FogStart, FloatBits(set_fog_near));
    g_States.SetRenderState(eRS_FogEnd, FloatBits(set_fog_far));
}

void GR_D3D_Set_Texture_Interpolation(bool linear) {
    // Applies the setting to every one of the kTextureStages stages and records each one.
    for (int stage = 0; stage < kTextureStages; ++stage) {
        set_texlinear[stage] = linear;
        SetStageFilter(stage, linear);
    }
}

void GR_D3D_Set_Texture_Interpolation_Ext(int stage, bool linear) {
    // An out-of-range stage is ignored silently.
    if (stage < 0 || stage >= kTextureStages) return;
    set_texlinear[stage] = linear;
    SetStageFilter(stage, linear);
}

void GR_D3D_Set_Texture_Repeat(bool repeat) {
    for (int stage = 0; stage < kTextureStages; ++stage) {
        set_texrepeat[stage] = repeat;
        SetStageRepeat(stage, repeat);
    }
}

void GR_D3D_Set_Texture_Repeat_Ext(int stage, bool repeat) {
    if (stage < 0 || stage >= kTextureStages) return;
    set_texrepeat[stage] = repeat;
    SetStageRepeat(stage, repeat);
}

bool GR_D3D_Get_Texture_Interpolation() {
    // Reports stage 0's recorded value only.
    return set_texlinear[0];
}

bool GR_D3D_Get_Texture_Repeat() {
    return set_texrepeat[0];
}

bool GR_D3D_Get_Texture_Interpolation_Ext(int stage) {
    // Out-of-range stages report linear (true).
    return stage < 0 || stage >= kTextureStages ? true : set_texlinear[stage];
}

bool GR_D3D_Get_Texture_Repeat_Ext(int stage) {
    // Out-of-range stages report no repeat (false).
    return stage < 0 || stage >= kTextureStages ? false : set_texrepeat[stage];
}

void GR_D3D_Set_Texture_Blending(bool on) {
    // Flushes first, so anything already batched is handled before the blending changes.
    Graphics::Flush();
    Graphics::SetTextureBlending(on);
}
