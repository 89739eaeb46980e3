// The light built-ins: defining the eight fixed lights and the ambient
// colour, switching them and lighting as a whole, and reading them back.
// Each setter keeps its own copy in the script light tables (what the
// getters and user shaders read) and hands the same light to the light
// module. One set of handlers serves the legacy d3d_* and the draw_* names.
#include <cmath>
#include <span>

#include "core/base/error.h"
#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "render/gpu_builtins.h"
#include "render/lights.h"
#include "render/render_settings.h"

namespace {

constexpr float kByteScale = 0.00392156886f; // 1 / 255 in single precision

// False, after the report, for an index outside 0 to 7 (compared unsigned,
// so negative ones are outside too).
bool LightIndexOk(int32_t index) {
    if (static_cast<uint32_t>(index) < 8u) return true;
    Error_Show_Action("Light index out of range - must be between 0 and 7 (inclusive)", false);
    return false;
}

void SetColour(int index, int32_t colour) {
    const uint32_t c = static_cast<uint32_t>(colour);
    g_Light_Colours[index][0] = static_cast<float>(c & 0xFF) * kByteScale;
    g_Light_Colours[index][1] = static_cast<float>((c >> 8) & 0xFF) * kByteScale;
    g_Light_Colours[index][2] = static_cast<float>((c >> 16) & 0xFF) * kByteScale;
    g_Light_Colours[index][3] = 1.0f;
}

void Set4(float (&row)[4], float a, float b, float c, float d) {
    row[0] = a, row[1] = b, row[2] = c, row[3] = d;
}

BUILTIN(F_D3DLightSetAmbient) {
    g_AmbientColour = ZQGetInt32(args, 0);
    GR_3D_Set_Ambient(static_cast<uint32_t>(g_AmbientColour));
}

// A zero (or not finite) direction has no unit vector: the light is kept
// with a zero direction, which lights nothing, rather than with
// not-a-number components that would spread through every lit vertex.
BUILTIN(F_D3DLightDefineDirection) {
    const int32_t index = ZQGetInt32(args, 0);
    const float dx = ZQGetFloat(args, 1), dy = ZQGetFloat(args, 2), dz = ZQGetFloat(args, 3);
    const int32_t colour = ZQGetInt32(args, 4);
    if (!LightIndexOk(index)) return;
    const float lengthSquared = dx * dx + dy * dy + dz * dz;
    float nx = 0, ny = 0, nz = 0;
    if (lengthSquared > 0.0f && std::isfinite(lengthSquared)) {
        const float scale = 1.0f / std::sqrt(lengthSquared);
        nx = dx * scale, ny = dy * scale, nz = dz * scale;
    }
    Set4(g_Light_Direction[index], -nx, -ny, -nz, 1.0f);
    Set4(g_Light_Point[index], 0, 0, 0, 0);
    SetColour(index, colour);
    g_Light_Type[index] = 0;
    GR_3D_Light_Define_Direction(index, nx, ny, nz, static_cast<uint32_t>(colour) | 0xFF000000u);
}

BUILTIN(F_D3DLightDefinePoint) {
    const int32_t index = ZQGetInt32(args, 0);
    const float x = ZQGetFloat(args, 1), y = ZQGetFloat(args, 2), z = ZQGetFloat(args, 3),
                range = ZQGetFloat(args, 4);
    const int32_t colour = ZQGetInt32(args, 5);
    if (!LightIndexOk(index)) return;
    Set4(g_Light_Direction[index], 0, 0, 0, 0);
    SetColour(index, colour);
    Set4(g_Light_Point[index], x, y, z, range);
    g_Light_Type[index] = 1;
    GR_3D_Light_Define_Point(index, x, y, z, range, static_cast<uint32_t>(colour) | 0xFF000000u);
}

BUILTIN(F_D3DLightEnable) {
    const int32_t index = ZQGetInt32(args, 0);
    const bool enable = ZQGetBool(args, 1);
    if (!LightIndexOk(index)) return;
    g_Light_Enable[index] = enable ? 1.0f : 0.0f;
    GR_3D_Light_Enable(index, enable);
}

BUILTIN(F_D3DSetLighting) {
    g_LightingEnabled = ZQGetBool(args, 0);
    GR_D3D_Set_Lighting(g_LightingEnabled);
}

BUILTIN(F_D3DLightGetAmbient) {
    ZQSetResultReal(result, static_cast<uint32_t>(g_AmbientColour));
}

// A colour component back to its byte: every byte survives the division by
// 255 and the multiplication back.
uint32_t ComponentByte(float c) {
    return static_cast<uint32_t>(RealToInt32(static_cast<double>(c * 255.0f))) & 0xFFu;
}

BUILTIN(F_D3DLightGet) {
    if (argc != 1)
        return Error_Show_Action("draw_light_get() - wrong number of arguments - should take light index",
                                 false);
    const int32_t index = ZQGetInt32(args, 0);
    if (static_cast<uint32_t>(index) >= 8u)
        return Error_Show_Action("draw_light_get() - light index out of range", false);
    const float* place = g_Light_Type[index] == 0 ? g_Light_Direction[index] : g_Light_Point[index];
    const float* c = g_Light_Colours[index];
    const uint32_t colour = ComponentByte(c[0]) | ComponentByte(c[1]) << 8 | ComponentByte(c[2]) << 16 |
                            ComponentByte(c[3]) << 24;
    const double values[7] = {g_Light_Enable[index],
                              static_cast<double>(g_Light_Type[index]),
                              place[0],
                              place[1],
                              place[2],
                              place[3],
                              static_cast<double>(colour)};
    GpuResult_Array(result, values, 7);
}

BUILTIN(F_D3DGetLighting) {
    ZQSetResultReal(result, g_LightingEnabled ? 1 : 0);
}

// The registration rows name the legacy and the new handlers apart; both
// resolve to the same routine.
const BuiltinRow kLightHandlers[] = {
    {"d3d_light_define_ambient", 1, F_D3DLightSetAmbient, true},
    {"d3d_light_define_direction", 5, F_D3DLightDefineDirection, true},
    {"d3d_light_define_point", 6, F_D3DLightDefinePoint, true},
    {"d3d_light_enable", 2, F_D3DLightEnable, true},
    {"d3d_set_lighting", 1, F_D3DSetLighting, true},
    {"draw_light_define_ambient", 1, F_D3DLightSetAmbient, true},
    {"draw_light_define_direction", 5, F_D3DLightDefineDirection, true},
    {"draw_light_define_point", 6, F_D3DLightDefinePoint, true},
    {"draw_light_enable", 2, F_D3DLightEnable, true},
    {"draw_set_lighting", 1, F_D3DSetLighting, true},
    {"draw_light_get_ambient", 0, F_D3DLightGetAmbient, true},
    {"draw_light_get", 1, F_D3DLightGet, true},
    {"draw_get_lighting", 0, F_D3DGetLighting, true},
};

} // namespace

std::span<const BuiltinRow> GpuLightBuiltins() {
    return kLightHandlers;
}
