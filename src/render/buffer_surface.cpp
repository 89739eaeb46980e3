// The buffers' surface transfer (core/values/buffer_surface_hooks.h): a
// surface's render-target texture read back whole, or written whole, through
// the read-back module.
#include <cstring>

#include "core/base/memory_manager.h"
#include "core/values/buffer_surface_hooks.h"
#include "render/read_back.h"
#include "render/surface.h"
#include "render/texture_table.h"

namespace {

Texture* SurfaceTexture(int surface) {
    return GR_Texture_Get_Surface(GR_Surface_Get_Texture(surface));
}

void Size(int surface, int* width, int* height) {
    *width = GR_Surface_Get_Width(surface);
    *height = GR_Surface_Get_Height(surface);
}

uint32_t* ReadPixels(int surface, int width, int height) {
    Texture* texture = SurfaceTexture(surface);
    return texture != nullptr ? Graphics::Surface_GrabRect(texture, 0, 0, width, height) : nullptr;
}

// The upload reads 32-bit pixels: bytes at an offset that is not a multiple
// of 4 go through an aligned copy.
void WritePixels(int surface, const unsigned char* bytes, int width, int height) {
    Texture* texture = SurfaceTexture(surface);
    if (texture == nullptr || !ReadBack_SizeOk(width, height)) return;
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(uint32_t) == 0) {
        Graphics::Surface_SetRect(reinterpret_cast<const uint32_t*>(bytes), texture, 0, 0, width, height);
        return;
    }
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* pixels = static_cast<uint32_t*>(ZQ_AllocNoClear(length));
    if (pixels == nullptr) return;
    std::memcpy(pixels, bytes, length);
    Graphics::Surface_SetRect(pixels, texture, 0, 0, width, height);
    ZQ_Free(pixels);
}

} // namespace

void Render_InstallBufferSurfaceHooks() {
    BufferSurfaceHooks hooks;
    hooks.exists = GR_Surface_Exists;
    hooks.size = Size;
    hooks.readPixels = ReadPixels;
    hooks.writePixels = WritePixels;
    g_bufferSurfaceHooks = hooks;
}
