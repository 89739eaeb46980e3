// The graphics device: opening the renderer on the OpenGL context, the
// capability probe, the start-up render settings, the drawing region, the
// frame brackets (scene begin, scene end, buffer-swap request), reset and
// shut-down, and the display queries that are fixed answers here.
#pragma once

#include <cstdint>

#include "render/render_context.h"

class CDS_Map;

inline int32_t region_width = 640;
inline int32_t region_height = 480;
inline int32_t g_DisplayWidth = 0;
inline int32_t g_DisplayHeight = 0;
inline int32_t g_DeviceWidth = 0;
inline int32_t g_DeviceHeight = 0;
// The drawable size in device pixels as the platform's view last set it,
// beside the device size that holds the same values.
inline int32_t g_ClientWidth = 0;
inline int32_t g_ClientHeight = 0;
inline bool g_InterpolatePixels = false;
inline bool g_KeepAspectRatio = false;
inline int32_t begin_end = 0;
inline int32_t g_SceneBegin = 0;
inline uint8_t FrameToggle = 0;
inline int32_t g_LastVerts = 0;
inline bool g_fFlip = false;
inline int32_t g_SolidWhiteTexture = -1;
inline void* g_SolidWhiteTexturePtr = nullptr;

// What the context supports (the probe only ever raises these).
inline int32_t g_GLVersionMajor = 1;
inline int32_t g_GLVersionMinor = 0;
inline bool g_SupportVBOs = true;
inline bool g_SupportNPOT = true;
inline bool g_Support24bitDepth = true;
inline bool g_SupportPackedDepthStencil = true;
inline bool g_SupportSeparate8bitStencil = false;
inline bool g_SupportLODBiasExt = false;
inline bool g_SupportAniso = false;
inline int32_t g_MaxAniso = 1;
inline float g_MaxLODBias = 4.0f;
inline int32_t MAX_TEXTURE_SIZE = 2048;
inline char* g_GLSLVersionString = nullptr;
inline bool g_IsGLES = false;
// The stage the batch binds its texture on.
inline int32_t g_DefaultTextureStage = 0;

// Whether an OpenGL context is current, and the device's start on it: the
// context's viewport into `viewPort` (x, y, w, h) and its fixed state set
// (render/gl_device.cpp).
bool GLDevice_HasContext();
void GLDevice_Open(int32_t viewPort[4]);

bool GR_D3D_Init(void* view, int width, int height, int screenFlags);
// The start-up's graphics start on the current context at the region's size;
// false when the graphics device cannot start.
bool GR_D3D_Init();
void GR_D3D_Settings_Init();
bool GR_D3D_Reset();
void GR_D3D_PartialReset();
void GR_D3D_End();
void GR_D3D_Set_Region(int width, int height);
void GR_D3D_Get_Region(int& width, int& height);
bool GR_D3D_Start_Frame();
bool GR_D3D_Finish_Frame(bool flip);
bool GR_D3D_Refresh();

namespace Graphics {
bool OpenWindow(void* view, int width, int height, int screenFlags);
void SceneBegin();
void SceneEnd();
void Flip();
bool GraphicsReset();
void SetVSync(bool on);
void SetMultiSample(int);
void EndInit();
void UpdateWindowSize();
void Quit();
bool CheckDoFrameFirst();
int PickResolution(int, int);
bool ShadersSupported();
void Init();
int FogType();
void ExitFullScreen();
void ResetVBuffers();
void GetOpenGLInfo();
// Parses "major.minor" from a GL version string, desktop ("4.5 (Compatibility
// Profile) Mesa 22.3.6") or ES ("OpenGL ES 3.2 Mesa ..."). False when it holds none.
bool ParseGLVersion(const char* version, int* major, int* minor);
bool CheckGLVersion(int major, int minor);
// True when `name` is one whole entry of the space-separated `extensions`
// (a prefix of a longer name does not count).
bool HasExtension(const char* extensions, const char* name);
void AddGraphicsInfo(CDS_Map* map);
void InitOGLResources();
void InvalidateOGLResources();
void DeleteOGLResources();
void GLError(const char* where);
} // namespace Graphics

void FINALIZE_Graphics_Display();

int Graphics_DisplayWidth();
int Graphics_DisplayHeight();
int DisplayFrequency();
int DisplayColorDepth();
bool DisplayTest(int, int, int, int);
bool DisplaySet();
bool DisplaySetSize(int, int);
bool DisplaySetFrequency(int);
bool DisplaySetColorDepth(int);
void DisplayReset();
void DisplaySetMouse(int, int);
int DisplayGetMouseX();
int DisplayGetMouseY();

// The end of the graphics start, after the resources' textures are made.
void Graphics_EndInit();
// The graphics resets the game asked for: a partial one, a full one.
void Graphics_PartialReset();
void Graphics_FullReset();
// Texture filtering for the room being entered.
void Texture_SetInterpolation(bool interpolate);
