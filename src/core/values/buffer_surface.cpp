// A surface's pixels into and out of a buffer, through the renderer's hooks
// (core/values/buffer_surface_hooks.h). Rows are 4 × width bytes; reading
// puts row r at offset + r × (4 × width + gap) and leaves the bytes between
// rows as they were, writing takes width × height × 4 contiguous bytes. The
// whole span is checked against the size in 64 bits before anything moves;
// a negative offset or gap, or a surface without pixels, moves nothing.
#include "core/values/buffer.h"

#include <cstring>

#include "core/base/memory_manager.h"
#include "core/values/buffer_surface_hooks.h"

void IBuffer::GetSurface(int surface, int /*mode*/, int offset, int gap) {
    if (offset < 0 || gap < 0 || !BufferSurface_Exists(surface)) return;
    int w = 0, h = 0;
    BufferSurface_Size(surface, &w, &h);
    if (w <= 0 || h <= 0) return;
    const int64_t row = int64_t{w} * 4;
    if (offset + int64_t{h} * row + int64_t{h - 1} * gap > m_Size) return;
    uint32_t* pixels = BufferSurface_ReadPixels(surface, w, h);
    if (pixels == nullptr) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    for (int64_t r = 0; r < h; ++r)
        std::memcpy(m_pData + offset + r * (row + gap), bytes + r * row, static_cast<size_t>(row));
    ZQ_Free(pixels);
    NoteUsed(offset + int64_t{h} * row + int64_t{h - 1} * gap);
}

void IBuffer::SetSurface(int surface, int offset, int gap) {
    if (offset < 0 || gap < 0 || !BufferSurface_Exists(surface)) return;
    int w = 0, h = 0;
    BufferSurface_Size(surface, &w, &h);
    if (w <= 0 || h <= 0 || offset + int64_t{w} * h * 4 > m_Size) return;
    BufferSurface_WritePixels(surface, m_pData + offset, w, h);
}
