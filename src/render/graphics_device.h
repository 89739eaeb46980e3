// The graphics device: opening the renderer on the OpenGL context, the
// capability probe, the start-up render settings, the drawing region, the
// frame brackets (scene begin, scene end, buffer-swap request), reset and
// shut-down, and the display queries that are fixed answers here.
#pragma once

#include <cstdint>

#include "render/render_context.h"

class CDS_Map;

inline int32_t& region_width = g_renderContext.regionWidth;
inline int32_t& region_height = g_renderContext.regionHeight;
inline int32_t& g_DisplayWidth = g_renderContext.displayWidth;
inline int32_t& g_DisplayHeight = g_renderContext.displayHeight;
inline int32_t& g_DeviceWidth = g_renderContext.deviceWidth;
inline int32_t& g_DeviceHeight = g_renderContext.deviceHeight;
// The drawable size in device pixels as the platform's view last set it,
// beside the device size that holds the same values.
inline int32_t& g_ClientWidth = g_renderContext.clientWidth;
inline int32_t& g_ClientHeight = g_renderContext.clientHeight;
inline bool& g_InterpolatePixels = g_renderContext.interpolatePixels;
inline bool& g_KeepAspectRatio = g_renderContext.keepAspectRatio;
inline int32_t& begin_end = g_renderContext.beginEnd;
inline int32_t& g_SceneBegin = g_renderContext.sceneBegin;
inline uint8_t& FrameToggle = g_renderContext.frameToggle;
inline int32_t& g_LastVerts = g_renderContext.lastVerts;
inline bool& g_fFlip = g_renderContext.flip;
inline int32_t& g_SolidWhiteTexture = g_renderContext.solidWhiteTexture;
inline void*& g_SolidWhiteTexturePtr = g_renderContext.solidWhiteTexturePtr;

// What the context supports (the probe only ever raises these).
inline int32_t& g_GLVersionMajor = g_renderContext.caps.glVersionMajor;
inline int32_t& g_GLVersionMinor = g_renderContext.caps.glVersionMinor;
inline bool& g_SupportVBOs = g_renderContext.caps.supportVBOs;
inline bool& g_SupportNPOT = g_renderContext.caps.supportNPOT;
inline bool& g_Support24bitDepth = g_renderContext.caps.support24bitDepth;
inline bool& g_SupportPackedDepthStencil = g_renderContext.caps.supportPackedDepthStencil;
inline bool& g_SupportSeparate8bitStencil = g_renderContext.caps.supportSeparate8bitStencil;
inline bool& g_SupportLODBiasExt = g_renderContext.caps.supportLODBiasExt;
inline bool& g_SupportAniso = g_renderContext.caps.supportAniso;
inline int32_t& g_MaxAniso = g_renderContext.caps.maxAniso;
inline float& g_MaxLODBias = g_renderContext.caps.maxLODBias;
inline int32_t& MAX_TEXTURE_SIZE = g_renderContext.caps.maxTextureSize;
inline char*& g_GLSLVersionString = g_renderContext.caps.glslVersionString;
inline bool& g_IsGLES = g_renderContext.caps.isGLES;
inline int64_t& g_FlipTime = g_renderContext.flipTime;
// The stage the batch binds its texture on.
inline int32_t& g_DefaultTextureStage = g_renderContext.defaultTextureStage;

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
