// The GPU-state built-ins that go beyond one state per call: fog, the blend
// presets and their reverse lookup, explicit and separate-alpha blend
// factors, the colour write mask, the whole state as a map and back, and the
// texture flush. Like the single-state setters they only record values in
// g_States; the device sees them at the next flush.
//
// [SECTION] arrays in and out
// [SECTION] fog
// [SECTION] blending and colour write
// [SECTION] state map
// [SECTION] texture flush and table
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/base/colour.h"
#include "core/base/debugger_hooks.h"
#include "core/base/error.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "data/ds_map.h"
#include "render/gl_layer.h"
#include "render/gpu_builtins.h"
#include "render/render_state.h"
#include "render/texture.h"

namespace {

using Args = RValue*;

void Real(RValue& r, double v) {
    ZQSetResultReal(r, v);
}

uint32_t State(int id) {
    return g_States.GetRenderState(id);
}
void Set(int id, uint32_t value) {
    g_States.SetRenderState(id, value);
}

// ---------------------------------------------------------------------------
// [SECTION] arrays in and out

const RValue* FirstRow(const RValue& v, int* length) {
    return GpuArgs_FirstRow(v, length);
}

// The arguments of a call that takes either `count` values or one array of
// them: the vector to read from, or null after the report. With `atLeast`
// an array may hold more entries than are read.
const RValue* ValuesOrArray(int argc, Args a, int count, bool atLeast, const char* wrongCount,
                            const char* badArray) {
    if (argc == count) return a;
    if (argc != 1) {
        Error_Show_Action(wrongCount, false);
        return nullptr;
    }
    int length = 0;
    const RValue* row = FirstRow(a[0], &length);
    if (row == nullptr || (atLeast ? length < count : length != count)) {
        Error_Show_Action(badArray, false);
        return nullptr;
    }
    return row;
}

void ArrayResult(RValue& r, std::initializer_list<double> values) {
    GpuResult_Array(r, values.begin(), static_cast<int>(values.size()));
}

// ---------------------------------------------------------------------------
// [SECTION] fog

// Disabling fog keeps the colour and range, so enabling it again restores them.
BUILTIN(F_GPUSetFog) {
    Real(result, -1);
    const RValue* v = ValuesOrArray(argc, args, 4, false,
                                    "gpu_set_fog() - wrong number of parameters (parameters are (enable, "
                                    "color, start, end))",
                                    "gpu_set_fog() - invalid array (must be 4 values)");
    if (v == nullptr) return;
    const int32_t enable = ZQGetInt32(v, 0);
    const int32_t colour = ZQGetInt32(v, 1);
    const float start = ZQGetFloat(v, 2);
    const float end = ZQGetFloat(v, 3);
    Set(eRS_FogEnable, static_cast<uint32_t>(enable));
    if (enable == 0) return;
    Set(eRS_FogColour, GR_Color_To_D3DColor(static_cast<uint32_t>(colour), 255));
    Set(eRS_FogStart, RenderStateBits(start));
    Set(eRS_FogEnd, RenderStateBits(end));
}

BUILTIN(F_GPUGetFog) {
    ArrayResult(result, {State(eRS_FogEnable) != 0 ? 1.0 : 0.0, static_cast<double>(State(eRS_FogColour)),
                         RenderStateFloat(State(eRS_FogStart)), RenderStateFloat(State(eRS_FogEnd))});
}

// ---------------------------------------------------------------------------
// [SECTION] blending and colour write

constexpr uint32_t kZero = 1, kOne = 2, kInvSrcColour = 4, kSrcAlpha = 5, kInvSrcAlpha = 6;

void SetBlend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate) {
    Set(eRS_SrcBlend, src);
    Set(eRS_DestBlend, dest);
    Set(eRS_AlphaSrcBlend, srcAlpha);
    Set(eRS_AlphaDestBlend, destAlpha);
    Set(eRS_SeparateAlphaBlend, separate);
}

// Presets 1 add, 2 max, 3 subtract; any other mode is normal blending.
BUILTIN(F_GPUSetBlendMode) {
    Real(result, -1);
    if (argc != 1)
        return Error_Show_Action("gpu_set_blendmode() - should be passed a single parameter", false);
    uint32_t src = kSrcAlpha, dest = kInvSrcAlpha;
    switch (ZQGetInt32(args, 0)) {
        case 3: src = kZero, dest = kInvSrcColour; break;
        case 2: dest = kInvSrcColour; break;
        case 1: dest = kOne; break;
        default: break;
    }
    SetBlend(src, dest, src, dest, 0);
}

// The preset the current factors match, or -1; the colour and alpha factors
// must agree, whatever the separate-alpha switch says.
BUILTIN(F_GPUGetBlendMode) {
    Real(result, -1);
    if (argc != 0) return Error_Show_Action("gpu_get_blendmode() - shouldn't take any arguments", false);
    const uint32_t src = State(eRS_SrcBlend), dest = State(eRS_DestBlend);
    if (src != State(eRS_AlphaSrcBlend) || dest != State(eRS_AlphaDestBlend)) return;
    if (src == kZero && dest == kInvSrcColour) return Real(result, 3);
    if (src != kSrcAlpha) return;
    if (dest == kOne) return Real(result, 1);
    if (dest == kInvSrcColour) return Real(result, 2);
    if (dest == kInvSrcAlpha) return Real(result, 0);
}

BUILTIN(F_GPUSetBlendModeExt) {
    Real(result, -1);
    const RValue* v =
        ValuesOrArray(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
                      "gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    if (v == nullptr) return;
    const uint32_t src = static_cast<uint32_t>(ZQGetInt32(v, 0));
    const uint32_t dest = static_cast<uint32_t>(ZQGetInt32(v, 1));
    SetBlend(src, dest, src, dest, 0);
}

BUILTIN(F_GPUSetBlendModeExtSepAlpha) {
    Real(result, -1);
    const RValue* v = ValuesOrArray(argc, args, 4, false,
                                    "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                                    "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (v == nullptr) return;
    const uint32_t src = static_cast<uint32_t>(ZQGetInt32(v, 0));
    const uint32_t dest = static_cast<uint32_t>(ZQGetInt32(v, 1));
    const uint32_t srcAlpha = static_cast<uint32_t>(ZQGetInt32(v, 2));
    const uint32_t destAlpha = static_cast<uint32_t>(ZQGetInt32(v, 3));
    SetBlend(src, dest, srcAlpha, destAlpha, 1);
}

BUILTIN(F_GPUGetBlendModeExt) {
    Real(result, -1);
    if (argc != 0) return Error_Show_Action("gpu_get_blendmode_ext() - shouldn't take any arguments", false);
    ArrayResult(result,
                {static_cast<double>(State(eRS_SrcBlend)), static_cast<double>(State(eRS_DestBlend))});
}

BUILTIN(F_GPUGetBlendModeExtSepAlpha) {
    Real(result, -1);
    if (argc != 0)
        return Error_Show_Action("gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments", false);
    ArrayResult(result, {static_cast<double>(State(eRS_SrcBlend)), static_cast<double>(State(eRS_DestBlend)),
                         static_cast<double>(State(eRS_AlphaSrcBlend)),
                         static_cast<double>(State(eRS_AlphaDestBlend))});
}

// Bit 0 red, 1 green, 2 blue, 3 alpha.
BUILTIN(F_GPUSetColourWriteEnable) {
    Real(result, -1);
    const RValue* v =
        ValuesOrArray(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
                      "gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (v == nullptr) return;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (ZQGetInt32(v, i) != 0) mask |= 1u << i;
    Set(eRS_ColourWriteMask, mask);
}

BUILTIN(F_GPUGetColourWriteEnable) {
    Real(result, 0);
    if (argc != 0)
        return Error_Show_Action("gpu_get_colorwriteenable_r() - shouldn't take any arguments", false);
    const uint32_t mask = State(eRS_ColourWriteMask);
    ArrayResult(result, {static_cast<double>(mask & 1u), static_cast<double>((mask >> 1) & 1u),
                         static_cast<double>((mask >> 2) & 1u), static_cast<double>((mask >> 3) & 1u)});
}

// ---------------------------------------------------------------------------
// [SECTION] state map

// The states the map form names, in the order they are written. Float
// states hold the bits of a 32-bit float.
struct SavedState {
    const char* key;
    int id;
    bool isFloat;
};
constexpr SavedState g_SaveRenderStates[] = {
    {"blendenable", eRS_BlendEnable, false},
    {"ztestenable", eRS_DepthTest, false},
    {"zfunc", eRS_DepthFunc, false},
    {"zwriteenable", eRS_DepthWrite, false},
    {"fogenable", eRS_FogEnable, false},
    {"fogcolor", eRS_FogColour, false},
    {"fogstart", eRS_FogStart, true},
    {"fogend", eRS_FogEnd, true},
    {"cullmode", eRS_CullMode, false},
    {"srcblend", eRS_SrcBlend, false},
    {"destblend", eRS_DestBlend, false},
    {"srcblendalpha", eRS_AlphaSrcBlend, false},
    {"destblendalpha", eRS_AlphaDestBlend, false},
    {"sepalphaenable", eRS_SeparateAlphaBlend, false},
    {"colorwriteenable", eRS_ColourWriteMask, false},
    {"alphatestenable", eRS_AlphaTest, false},
    {"alphatestref", eRS_AlphaRef, false},
    {"alphatestfunc", eRS_AlphaFunc, false},
};
// Sampler keys are the prefix followed by the stage, "magfilter0" to
// "mipenable7"; "mipmip" names the minimum mip level.
constexpr SavedState g_SaveSamplerStates[] = {
    {"magfilter", eSS_MagFilter, false}, {"minfilter", eSS_MinFilter, false},
    {"mipfilter", eSS_MipFilter, false}, {"addressu", eSS_AddressU, false},
    {"addressv", eSS_AddressV, false},   {"mipmip", eSS_MinMip, true},
    {"maxmip", eSS_MaxMip, true},        {"mipbias", eSS_MipBias, true},
    {"maxaniso", eSS_MaxAniso, false},   {"mipenable", eSS_MipEnable, false},
};
constexpr int kStages = 8;

double StateNumber(const SavedState& s, uint32_t bits) {
    return s.isFloat ? static_cast<double>(RenderStateFloat(bits)) : static_cast<double>(bits);
}
uint32_t StateBits(const SavedState& s, const RValue* value) {
    return s.isFloat ? RenderStateBits(ZQGetFloat(value, 0)) : static_cast<uint32_t>(ZQGetInt32(value, 0));
}

BUILTIN(F_GPUGetState) {
    Real(result, -1);
    DS_AutoMutex lock;
    const int index = CreateDsMap(0);
    CDS_Map* map = GetDsMap(index);
    if (map == nullptr) return;
    for (const SavedState& s : g_SaveRenderStates) map->Add(s.key, StateNumber(s, State(s.id)), nullptr);
    char key[256];
    for (const SavedState& s : g_SaveSamplerStates) {
        for (int stage = 0; stage < kStages; ++stage) {
            std::snprintf(key, sizeof key, "%s%d", s.key, stage);
            map->Add(key, StateNumber(s, g_States.GetSamplerState(stage, s.id)), nullptr);
        }
    }
    Real(result, index);
}

// Applies one map entry: a render key exactly, else a sampler prefix with the
// stage after it (read as atoi reads it; outside 0-7 ignored); other keys
// are ignored.
void ApplyStateEntry(const char* key, const RValue* value) {
    for (const SavedState& s : g_SaveRenderStates) {
        if (std::strcmp(key, s.key) == 0) return Set(s.id, StateBits(s, value));
    }
    for (const SavedState& s : g_SaveSamplerStates) {
        const size_t length = std::strlen(s.key);
        if (std::strncmp(key, s.key, length) != 0) continue;
        // strtol rather than atoi: the same digits, but a defined answer for
        // numbers too large to hold (they are out of range either way).
        const long stage = std::strtol(key + length, nullptr, 10);
        if (stage < 0 || stage >= kStages) return;
        return g_States.SetSamplerState(static_cast<int>(stage), s.id, StateBits(s, value));
    }
}

BUILTIN(F_GPUSetState) {
    Real(result, -1);
    if (argc != 1)
        return Error_Show_Action("gpu_set_state() - wrong number of arguments - should take ds_map", false);
    DS_AutoMutex lock;
    const CDS_Map* map = GetDsMap(ZQGetInt32(args, 0));
    if (map == nullptr) return Error_Show_Action("gpu_set_state() - ds_map index is invalid", false);
    for (const DsMapEntry* e = map->First(); e != nullptr; e = e->next) {
        if ((e->key.kind & MASK_KIND_RVALUE) != VALUE_STRING || e->key.pRefString == nullptr) continue;
        const char* key = e->key.pRefString->Get();
        if (key != nullptr) ApplyStateEntry(key, &e->value);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] texture flush and table

BUILTIN(F_Tarvo_DrawTextureFlush) {
    Graphics::Flush();
    Graphics::TextureFlush(false);
    if (g_isNimbar && !g_DebugBuild) Debug_AddTag("Flushed all textures", 4);
    Real(result, 0);
}

const BuiltinRow kRows[] = {
    {"draw_texture_flush", 0, F_Tarvo_DrawTextureFlush},
    {"gpu_set_fog", -1, F_GPUSetFog, true},
    {"gpu_set_blendmode", 1, F_GPUSetBlendMode, true},
    {"gpu_set_blendmode_ext", -1, F_GPUSetBlendModeExt, true},
    {"gpu_set_blendmode_ext_sepalpha", -1, F_GPUSetBlendModeExtSepAlpha, true},
    {"gpu_set_colorwriteenable", -1, F_GPUSetColourWriteEnable, true},
    {"gpu_set_colourwriteenable", -1, F_GPUSetColourWriteEnable, true},
    {"gpu_get_fog", 0, F_GPUGetFog, true},
    {"gpu_get_blendmode", 0, F_GPUGetBlendMode, true},
    {"gpu_get_blendmode_ext", 0, F_GPUGetBlendModeExt, true},
    {"gpu_get_blendmode_ext_sepalpha", 0, F_GPUGetBlendModeExtSepAlpha, true},
    {"gpu_get_colorwriteenable", 0, F_GPUGetColourWriteEnable, true},
    {"gpu_get_colourwriteenable", 0, F_GPUGetColourWriteEnable, true},
    {"gpu_get_state", 0, F_GPUGetState, true},
    {"gpu_set_state", 1, F_GPUSetState, true},
};

} // namespace

const RValue* GpuArgs_FirstRow(const RValue& v, int* length) {
    if ((v.kind & MASK_KIND_RVALUE) != VALUE_ARRAY || v.pRefArray == nullptr || v.pRefArray->m_length < 1 ||
        v.pRefArray->m_Array == nullptr)
        return nullptr;
    *length = v.pRefArray->m_Array[0].length;
    return v.pRefArray->m_Array[0].arr;
}

void GpuResult_Array(RValue& r, const double* values, int count) {
    FREE_RValue(&r);
    r.pRefArray = ARRAY_RefAlloc(&r);
    r.flags = 0;
    r.kind = r.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (r.pRefArray == nullptr) return;
    // The last first: the row grows once.
    for (int i = count - 1; i >= 0; --i) {
        RValue v = RValue_Real(values[i]);
        SET_RValue_Array(&r, &v, i);
    }
}

std::span<const BuiltinRow> GpuStateBuiltins() {
    return kRows;
}
