// Fixed lights. The counts by kind are refreshed only by Enable, so they
// describe the kinds the lights had when a light was last switched.
#include "render/lights.h"

#include <cstring>

#include "render/texture.h"
#include "render/vertex_batch.h"

// Starts as opaque black; each call to GR_3D_Set_Ambient overwrites all four channels.
float g_LightAmbient[4] = {0, 0, 0, 1};
// Only light 0 starts with a non-zero colour, 1 in its first channel; Lights_Reset restores the
// same values.
float g_LightColour[8][4] = {{1, 0, 0, 0}};
float g_LightPos[8][4] = {};
float g_LightRange[8] = {};
int32_t g_LightTypes[8] = {};
// Bit i is set while light i is enabled; only GR_3D_Light_Enable changes it, and Lights_Reset
// clears it.
uint32_t g_LightFlags = 0;
// Also 0 when no light is enabled, the same value as when only light 0 is.
int32_t g_HighestUsedLight = 0;
int32_t g_NumUsedDirectionalLights = 0;
int32_t g_NumUsedPointLights = 0;

float g_Light_Direction[8][4];
float g_Light_Point[8][4];
float g_Light_Colours[8][4];
float g_Light_Enable[8];
int32_t g_Light_Type[8];
bool g_LightingEnabled = false;
int32_t g_AmbientColour = -1;

namespace {

// Byte 0 becomes the first channel, byte 1 the second and byte 2 the third; the top byte is
// ignored and alpha is always 1. For example, 0x00FF0000 gives {0, 0, 1, 1}.
void ToColour(uint32_t colour, float out[4]) {
    const uint32_t bits = 0x3B808081u; // 1/255 in single precision
    float scale;
    std::memcpy(&scale, &bits, sizeof scale);
    out[0] = static_cast<float>(colour & 0xFF) * scale;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) * scale;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) * scale;
    out[3] = 1.0f;
}

} // namespace

void GR_3D_Set_Ambient(uint32_t colour) {
    ToColour(colour, g_LightAmbient);
}

void GR_3D_Light_Define_Direction(int index, float dx, float dy, float dz, uint32_t colour) {
    // Indices wrap instead of being refused: 9 maps to light 1, and -1 maps to light 7.
    const int i = index & 7;
    ToColour(colour, g_LightColour[i]);
    // Without GL2 only the colour changes; position, range and type keep their earlier values.
    if (g_UsingGL2 != 1) return;
    g_LightPos[i][0] = dx;
    g_LightPos[i][1] = dy;
    g_LightPos[i][2] = dz;
    g_LightPos[i][3] = 0.0f;
    g_LightRange[i] = 1000000.0f;
    g_LightTypes[i] = 0;
}

void GR_3D_Light_Define_Point(int index, float x, float y, float z, float range, uint32_t colour) {
    const int i = index & 7;
    ToColour(colour, g_LightColour[i]);
    g_LightPos[i][0] = x;
    g_LightPos[i][1] = y;
    g_LightPos[i][2] = z;
    g_LightPos[i][3] = 1.0f;
    // A range that is zero, negative or not a number becomes 0.001, so it stays positive.
    g_LightRange[i] = range > 0.0f ? range : 0.001f;
    if (g_UsingGL2 == 1) g_LightTypes[i] = 1;
}

void GR_3D_Light_Enable(int index, bool enable) {
    if (g_UsingGL2 != 1) return;
    const uint32_t bit = 1u << (index & 7);
    g_LightFlags = enable ? (g_LightFlags | bit) : (g_LightFlags & ~bit);
    g_HighestUsedLight = 0;
    g_NumUsedDirectionalLights = 0;
    g_NumUsedPointLights = 0;
    // The counts are rebuilt from scratch over all eight bits. For example, with light 0
    // directional and lights 2 and 3 point: highest 3, directional 1, point 2, max 2.
    for (int i = 0; i < 8; ++i) {
        if ((g_LightFlags & (1u << i)) == 0) continue;
        g_HighestUsedLight = i;
        if (g_LightTypes[i] == 0) ++g_NumUsedDirectionalLights;
        if (g_LightTypes[i] == 1) ++g_NumUsedPointLights;
    }
    g_MaxUsedLights =
        g_NumUsedDirectionalLights > g_NumUsedPointLights ? g_NumUsedDirectionalLights : g_NumUsedPointLights;
}

void GR_3D_Light_Set_Ambient() {}
void GR_3D_Light_Update(int) {}
void GR_3D_Light_Process() {}
void GR_D3D_Lights_Resume() {}

// Restores the same values the static initialisers give, including light 0's first colour channel.
void Lights_Reset() {
    const float ambient[4] = {0, 0, 0, 1};
    std::memcpy(g_LightAmbient, ambient, sizeof ambient);
    std::memset(g_LightColour, 0, sizeof g_LightColour);
    g_LightColour[0][0] = 1.0f;
    std::memset(g_LightPos, 0, sizeof g_LightPos);
    std::memset(g_LightRange, 0, sizeof g_LightRange);
    std::memset(g_LightTypes, 0, sizeof g_LightTypes);
    g_LightFlags = 0;
    g_HighestUsedLight = 0;
    g_NumUsedDirectionalLights = 0;
    g_NumUsedPointLights = 0;
    g_MaxUsedLights = 0;
    std::memset(g_Light_Direction, 0, sizeof g_Light_Direction);
    std::memset(g_Light_Point, 0, sizeof g_Light_Point);
    std::memset(g_Light_Colours, 0, sizeof g_Light_Colours);
    std::memset(g_Light_Enable, 0, sizeof g_Light_Enable);
    std::memset(g_Light_Type, 0, sizeof g_Light_Type);
    g_LightingEnabled = false;
    g_AmbientColour = -1;
}
