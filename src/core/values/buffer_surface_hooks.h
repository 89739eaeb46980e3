// What a buffer asks of the renderer to move a surface's pixels. The
// renderer fills these at start-up (Render_InstallBufferSurfaceHooks); unset,
// no surface exists and nothing moves.
#pragma once

#include <cstdint>

struct BufferSurfaceHooks {
    bool (*exists)(int surface) = nullptr;
    // The surface's width and height in pixels.
    void (*size)(int surface, int* width, int* height) = nullptr;
    // The surface's pixels from (0, 0), width × height 32-bit pixels (bytes
    // red, green, blue, alpha; rows in the order the renderer's read-back
    // delivers them), in a new memory-manager block the caller frees; null
    // when nothing could be read.
    uint32_t* (*readPixels)(int surface, int width, int height) = nullptr;
    // Uploads width × height pixels of the same layout into the surface from
    // (0, 0); the bytes need no particular alignment.
    void (*writePixels)(int surface, const unsigned char* bytes, int width, int height) = nullptr;
};
extern BufferSurfaceHooks g_bufferSurfaceHooks;

inline bool BufferSurface_Exists(int surface) {
    return g_bufferSurfaceHooks.exists != nullptr && g_bufferSurfaceHooks.exists(surface);
}
inline void BufferSurface_Size(int surface, int* width, int* height) {
    *width = *height = 0;
    if (g_bufferSurfaceHooks.size != nullptr) g_bufferSurfaceHooks.size(surface, width, height);
}
inline uint32_t* BufferSurface_ReadPixels(int surface, int width, int height) {
    return g_bufferSurfaceHooks.readPixels != nullptr
               ? g_bufferSurfaceHooks.readPixels(surface, width, height)
               : nullptr;
}
inline void BufferSurface_WritePixels(int surface, const unsigned char* bytes, int width, int height) {
    if (g_bufferSurfaceHooks.writePixels != nullptr)
        g_bufferSurfaceHooks.writePixels(surface, bytes, width, height);
}
