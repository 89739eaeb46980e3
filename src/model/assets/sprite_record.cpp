// The sprite record's own operations on the CPU: frame wrapping, the cull
// radius, and the collision masks as the hit tests read them (the data
// file's packed masks unpacked on first use). Building masks from frame
// images is the sprite module's (src/sprites/sprite_mask.cpp).
#include <algorithm>
#include <cmath>

#include "core/base/real_to_int.h"
#include "model/assets/sprite.h"

namespace {

// The bytes of one mask of a w × h frame; 0 for a frame without pixels.
size_t MaskBytes(int32_t w, int32_t h) {
    return w > 0 && h > 0 ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
}

} // namespace

int CSprite::WrapFrame(int frame) const {
    if (m_numb <= 0) return -1;
    int f = frame % m_numb;
    return f < 0 ? f + m_numb : f;
}

// The largest of the origin's distances to the four frame corners, rounded
// up. Squares are taken in double precision (exact for every frame of a
// real size): an origin far outside the frame must not overflow.
void CSprite::ComputeCullRadius() {
    const int64_t ox = m_xorigin, oy = m_yorigin;
    const int64_t dx[2] = {ox, int64_t{m_width} - ox};
    const int64_t dy[2] = {oy, int64_t{m_height} - oy};
    float largest = 0.0f;
    for (int64_t x : dx)
        for (int64_t y : dy)
            largest = std::max(
                largest,
                std::ceil(std::sqrt(static_cast<float>(static_cast<double>(x) * static_cast<double>(x) +
                                                       static_cast<double>(y) * static_cast<double>(y)))));
    m_cullRadius = largest < 2147483647.0f ? RealToInt32(largest) : 2147483647;
}

void CSprite::FreeMask() {
    if (!m_maskCreated) return;
    m_masks.clear();
    m_maskCreated = false;
}

// Packed rows are (width + 7) / 8 bytes, pixel x in bit 7 − x mod 8 of byte
// x / 8; masks follow one another. Masks stored for another frame size (the
// sprite was refilled since) are never unpacked.
void CSprite::UnpackWADMask() const {
    if (m_maskCreated || m_packedMaskCount <= 0 || m_packedMasks == nullptr) return;
    if (m_packedWidth != m_width || m_packedHeight != m_height) return;
    const int w = m_width, h = m_height;
    const size_t rowBytes = (static_cast<size_t>(w) + 7) / 8;
    std::vector<CMask> masks(static_cast<size_t>(m_packedMaskCount));
    const uint8_t* row = m_packedMasks;
    // A frame without pixels has empty masks (and no rows worth walking).
    for (CMask& mask : masks) {
        if (MaskBytes(w, h) == 0) continue;
        mask.bits.resize(MaskBytes(w, h));
        uint8_t* out = mask.bits.data();
        for (int y = 0; y < h; ++y, row += rowBytes)
            for (int x = 0; x < w; ++x) *out++ = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    m_masks = std::move(masks);
    m_maskCreated = true;
}

const uint8_t* CSprite::CollisionMask(int frame) const {
    if (!m_maskCreated || m_masks.empty()) return nullptr;
    const int count = static_cast<int>(m_masks.size());
    int m = frame % count;
    if (m < 0) m += count;
    const CMask& mask = m_masks[static_cast<size_t>(m)];
    if (mask.bits.size() != MaskBytes(m_width, m_height) || mask.bits.empty()) return nullptr;
    return mask.bits.data();
}
