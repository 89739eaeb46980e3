// CBitmap32 (see bitmap32.h).
#include "render/bitmap32.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "render/image_decode.h"
#include "render/platform_bitmap.h"

namespace {

// Pixels are held as 0xAARRGGBB, so this is the alpha byte at full strength; OR-ing it in makes
// any colour opaque.
constexpr uint32_t kOpaque = 0xFF000000u;

// Bytes of a w × h bitmap, or -1 when either side is negative or the count
// does not fit the array's 32-bit length.
int64_t ByteCount(int64_t w, int64_t h) {
    // Capping each side at 0x7FFFFFFF / 4 keeps w × h × 4 inside int64; the product is then
    // checked against the 32-bit length. For example, 30000 × 30000 × 4 = 3.6e9, which is too big,
    // so the result is -1. A zero side gives 0 bytes, which is still a valid size.
    if (w < 0 || h < 0 || w > 0x7FFFFFFF / 4 || h > 0x7FFFFFFF / 4) return -1;
    int64_t bytes = w * h * 4;
    return bytes <= 0x7FFFFFFF ? bytes : -1;
}

bool SideOk(int32_t side) {
    return side >= 0 && side <= kMaxImageSide;
}

// A pixel is transparent when its alpha byte is 0, whatever its colour bits hold.
bool IsTransparent(uint32_t pixel) {
    return pixel <= 0x00FFFFFFu;
}

// 0xBBGGRR script colour as an opaque 0xAARRGGBB pixel.
uint32_t ScriptToPixel(uint32_t colour) {
    // The red and blue bytes swap places: script red 0x0000FF becomes 0xFFFF0000.
    return kOpaque | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

bool CBitmap32::Allocate(int w, int h) {
    // Freeing first means a failed allocation leaves the bitmap invalid and 0 × 0, never
    // half-built. A 0 × N request succeeds as a valid bitmap with null pixels.
    Free();
    int64_t bytes = ByteCount(w, h);
    if (bytes < 0) return false;
    uint32_t* data = nullptr;
    if (bytes > 0) {
        data = static_cast<uint32_t*>(ZQ_Alloc(static_cast<size_t>(bytes)));
        if (data == nullptr) return false;
    }
    // The cast cannot truncate, because ByteCount already rejected anything above 0x7FFFFFFF.
    m_pixels = {static_cast<int32_t>(bytes), data};
    m_width = w;
    m_height = h;
    m_valid = true;
    return true;
}

void CBitmap32::Free() {
    ZQ_Free(m_pixels.data);
    m_pixels = {0, nullptr};
    m_valid = false;
    m_width = 0;
    m_height = 0;
}

CBitmap32::~CBitmap32() {
    Free();
}

// Ownership of the pixel block moves here. The other bitmap keeps its width and height but loses
// its pixels and validity, so its destructor frees nothing shared.
void CBitmap32::TakeFrom(CBitmap32& other) {
    Free();
    m_valid = other.m_valid;
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
    other.m_pixels = {0, nullptr};
    other.m_valid = false;
}

// The record's sizes are trusted only as far as the data bears them out: the
// pixels must be present (800) or inflate to exactly width × height × 4 (540),
// and neither side may exceed the largest image side (an empty bitmap with a
// huge side would otherwise pass and blow up at its first stretch).
CBitmap32::CBitmap32(const uint8_t* record, size_t length, size_t* consumed) {
    // A null record is read as zero bytes. A read past the data throws GameDataError, which the
    // catch below turns into an invalid bitmap.
    ImageReader in(const_cast<uint8_t*>(record), record != nullptr ? length : 0, 0, length, "bitmap");
    try {
        int32_t version = in.S32();
        if (version == 800) {
            int32_t w = in.S32();
            int32_t h = in.S32();
            uint32_t size = in.U32();
            const uint8_t* bytes = in.Bytes(size);
            int64_t need = SideOk(w) && SideOk(h) ? ByteCount(w, h) : -1;
            // Extra stored bytes beyond width × height × 4 are ignored. Bad sides or too few bytes
            // leave the bitmap invalid, and the copy is skipped for an empty image.
            if (need >= 0 && need <= size && Allocate(w, h) && need > 0)
                std::memcpy(m_pixels.data, bytes, static_cast<size_t>(need));
        } else if (version == 540) {
            // A version-540 record opens with a presence word; 0 means no pixels follow, and the
            // bitmap stays invalid.
            if (in.S32() != 0) {
                int32_t w = in.S32();
                int32_t h = in.S32();
                uint32_t size = in.U32();
                const uint8_t* bytes = in.Bytes(size);
                int64_t need = SideOk(w) && SideOk(h) ? ByteCount(w, h) : -1;
                // Deflate expands at most about 1032 to 1: more declared
                // pixels than that cannot be in the data, so nothing is taken.
                if (need >= 0 && need / 1032 <= int64_t{size} + 1 && Allocate(w, h)) {
                    // The inflated length must come back exactly equal to need. A short or failed
                    // inflate frees the bitmap instead of leaving partly filled pixels.
                    uLongf out = static_cast<uLongf>(need);
                    if (need > 0 &&
                        (uncompress(reinterpret_cast<Bytef*>(m_pixels.data), &out, bytes, size) != Z_OK ||
                         out != static_cast<uLongf>(need)))
                        Free();
                }
            }
        }
    } catch (const GameDataError&) {
        Free();
    }
    // This is set even after a failure, and gives the position the reads had reached.
    if (consumed != nullptr) *consumed = in.Position();
}

CBitmap32::CBitmap32(const CBitmap32* other) {
    // A null or invalid source, or a failed allocation, leaves this bitmap invalid.
    if (other == nullptr || !other->m_valid || !Allocate(other->m_width, other->m_height)) return;
    if (m_pixels.length > 0)
        std::memcpy(m_pixels.data, other->m_pixels.data, static_cast<size_t>(m_pixels.length));
}

CBitmap32::CBitmap32(const CBitmap32* other, int x, int y, int w, int h) {
    if (other == nullptr || !other->m_valid || x < 0 || y < 0 || w < 0 || h < 0) return;
    // The sums are done in int64 so a huge x + w cannot wrap past the bounds check. A zero-width
    // piece is a valid empty bitmap.
    if (int64_t{x} + w > other->m_width || int64_t{y} + h > other->m_height || !Allocate(w, h)) return;
    if (w == 0) return;
    for (int row = 0; row < h; ++row)
        std::memcpy(m_pixels.data + static_cast<size_t>(row) * w,
                    other->m_pixels.data + static_cast<size_t>(y + row) * other->m_width + x,
                    static_cast<size_t>(w) * 4);
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour) {
    // Sizes below 1 are raised to 1, so a 0 × 0 request yields one pixel of the colour.
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill_n(m_pixels.data, static_cast<size_t>(m_width) * m_height, ScriptToPixel(colour));
}

// The gradient is painted opaque: channels lrint(t × c2 + (1 − t) × c1) in
// double precision, ties to even. Unpainted pixels are opaque black, as a
// new platform bitmap read opaquely would give.
CBitmap32::CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind) {
    int width = std::max(w, 1);
    int height = std::max(h, 1);
    if (!Allocate(width, height)) return;
    uint32_t* p = m_pixels.data;
    std::fill_n(p, static_cast<size_t>(width) * height, kOpaque);
    // The fill uses the requested sizes w and h, so a request under 1 pixel or an unknown kind
    // keeps the clamped bitmap plain opaque black.
    if (w < 1 || h < 1 || kind < 0 || kind > 5) return;
    auto colourAt = [&](double t) {
        uint32_t out = kOpaque;
        for (int shift = 0; shift < 24; shift += 8) {
            double c1 = (colour1 >> shift) & 0xFF;
            double c2 = (colour2 >> shift) & 0xFF;
            // Example: halfway (t = 0.5) from channel 0 to 255 gives 127.5, which rounds to the
            // even value 128.
            uint32_t c = static_cast<uint32_t>(RealRoundToInt32(t * c2 + (1.0 - t) * c1)) & 0xFF;
            // Script red (shift 0) goes to bits 16-23, blue (16) to 0-7.
            out |= c << (16 - shift);
        }
        return out;
    };
    // Kind 3 draws nested ellipses from the edge inwards, each inner ring overwriting the last
    // with t = k / radius. For a 10 × 6 image the radius is 3, so rings use t = 0, 1/3 and 2/3;
    // colour2 itself (t = 1) is never reached.
    if (kind == 3) {
        std::fill_n(p, static_cast<size_t>(width) * height, colourAt(0.0));
        double radius = std::min(w, h) * 0.5;
        for (int k = 0; k < radius; ++k) {
            if (!(k < h - k && k < w - k)) continue;
            uint32_t c = colourAt(k / radius);
            double rx = (w - 2 * k) * 0.5;
            double ry = (h - 2 * k) * 0.5;
            for (int y = k; y < h - k; ++y)
                for (int x = k; x < w - k; ++x) {
                    double dx = x - w * 0.5;
                    double dy = y - h * 0.5;
                    if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0)
                        p[static_cast<size_t>(y) * w + x] = c;
                }
        }
        return;
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t = 0.0;
            switch (kind) {
                // Kind 0 runs left to right and kind 1 top to bottom. Kind 2 uses the distance to
                // the nearest edge. Kinds 4 and 5 mirror about the middle column or row. Example
                // for kind 4 with w = 10: x = 4 gives min(4, 5) / 5 = 0.8.
                case 0: t = static_cast<double>(x) / w; break;
                case 1: t = static_cast<double>(y) / h; break;
                case 2: t = std::min({x, w - 1 - x, y, h - 1 - y}) / (std::min(w, h) * 0.5); break;
                case 4: t = std::min(x, w - 1 - x) / (w * 0.5); break;
                case 5: t = std::min(y, h - 1 - y) / (h * 0.5); break;
            }
            p[static_cast<size_t>(y) * w + x] = colourAt(t);
        }
}

void CBitmap32::ReadDirect(IBitmap* bitmap) {
    int format = bitmap->GetPixelFormat();
    // Only formats 6 (3 bytes per pixel) and 7 (4 bytes) are read; other formats leave the bitmap
    // unchanged. Source bytes are taken in B, G, R order and any source alpha is dropped.
    if (format != 6 && format != 7) return;
    int w = bitmap->GetWidth();
    int h = bitmap->GetHeight();
    void* rows = nullptr;
    int pitch = 0;
    void* token = bitmap->LockBits(0, &rows, &pitch);
    // The lock is released on this path too, so an allocation failure does not leave the platform
    // bitmap locked.
    if (token == nullptr || !Allocate(w, h)) {
        if (token != nullptr) bitmap->UnlockBits(token);
        return;
    }
    int size = format == 6 ? 3 : 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = static_cast<const uint8_t*>(rows) + static_cast<size_t>(y) * pitch;
        uint32_t* out = m_pixels.data + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x, in += size) out[x] = kOpaque | in[2] << 16 | in[1] << 8 | in[0];
    }
    bitmap->UnlockBits(token);
}

void CBitmap32::CopyWithAlpha(IBitmap* bitmap) {
    if (bitmap->GetNative() != nullptr) bitmap->FromBitmap(bitmap);
    // Only 4-byte pixels are copied here, row by row with alpha kept; the pitch may be wider than
    // w × 4.
    if (bitmap->GetPixelFormat() != 7) return;
    int w = bitmap->GetWidth();
    int h = bitmap->GetHeight();
    void* rows = nullptr;
    int pitch = 0;
    void* token = bitmap->LockBits(0, &rows, &pitch);
    if (token == nullptr || !Allocate(w, h)) {
        if (token != nullptr) bitmap->UnlockBits(token);
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(m_pixels.data + static_cast<size_t>(y) * w,
                    static_cast<const uint8_t*>(rows) + static_cast<size_t>(y) * pitch,
                    static_cast<size_t>(w) * 4);
    bitmap->UnlockBits(token);
}

void CBitmap32::KeyAndSmooth(bool removeBackground, bool smooth) {
    // Edge smoothing is only applied together with background removal.
    if (!removeBackground) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

// The unused int argument selects the direct read with no format conversion, so other formats give
// an invalid bitmap.
CBitmap32::CBitmap32(int, IBitmap* bitmap, bool removeBackground, bool smooth) {
    if (bitmap == nullptr) return;
    ReadDirect(bitmap);
    KeyAndSmooth(removeBackground, smooth);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth) {
    if (bitmap == nullptr) return;
    int format = bitmap->GetPixelFormat();
    if (format == 6 || format == 7) {
        ReadDirect(bitmap);
    } else {
        // Other formats are converted to format 7 through a temporary platform bitmap, which is
        // freed when this block ends.
        std::unique_ptr<IBitmap> converted = IBitmap::Create();
        converted->SetPixelFormat(7);
        converted->FromBitmap(bitmap);
        ReadDirect(converted.get());
    }
    KeyAndSmooth(removeBackground, smooth);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, int) {
    if (bitmap == nullptr) return;
    CopyWithAlpha(bitmap);
    KeyAndSmooth(removeBackground, smooth);
}

// Each branch builds a temporary bitmap and moves its pixels here with TakeFrom.
CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBackground, bool smooth, bool keepAlpha) {
    if (keepAlpha) {
        CBitmap32 made(bitmap, removeBackground, smooth, 0);
        TakeFrom(made);
    } else {
        CBitmap32 made(bitmap, removeBackground, smooth);
        TakeFrom(made);
    }
}

// ---------------------------------------------------------------------------
// Operations

void CBitmap32::ColourKey() {
    // The key is the colour of the bottom-left pixel. Every pixel sharing that RGB, including the
    // key pixel itself, is set to that colour with alpha 0.
    if (!m_valid || m_width == 0 || m_height == 0) return;
    uint32_t* p = m_pixels.data;
    uint32_t key = p[static_cast<size_t>(m_height - 1) * m_width] & 0xFFFFFF;
    for (size_t i = 0, n = static_cast<size_t>(m_width) * m_height; i < n; ++i)
        if ((p[i] & 0xFFFFFF) == key) p[i] = key;
}

void CBitmap32::RemoveBackground() {
    ColourKey();
    ImproveBoundary();
}

// Each transparent pixel takes the colour of its first opaque neighbour, checked left, right, up,
// down, and keeps alpha 0. Changed pixels stay transparent, so the scan order cannot spread
// colours further than one step.
void CBitmap32::ImproveBoundary() {
    if (!m_valid || m_width == 0 || m_height == 0) return;
    uint32_t* p = m_pixels.data;
    int w = m_width;
    int h = m_height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& pixel = p[static_cast<size_t>(y) * w + x];
            if (!IsTransparent(pixel)) continue;
            const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : neighbours) {
                if (n[0] < 0 || n[0] >= w || n[1] < 0 || n[1] >= h) continue;
                uint32_t other = p[static_cast<size_t>(n[1]) * w + n[0]];
                if (IsTransparent(other)) continue;
                pixel = other & 0xFFFFFF;
                break;
            }
        }
}

// Each transparent pixel lowers the alpha of every pixel in its 3 × 3 block by 32, as long as that
// alpha is at least 32. An opaque pixel next to three transparent ones therefore goes 255 → 159.
void CBitmap32::SmoothEdges() {
    if (!m_valid || m_width == 0 || m_height == 0) return;
    uint32_t* p = m_pixels.data;
    int w = m_width;
    int h = m_height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!IsTransparent(p[static_cast<size_t>(y) * w + x])) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, h - 1); ++ny)
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, w - 1); ++nx) {
                    uint32_t& n = p[static_cast<size_t>(ny) * w + nx];
                    if ((n >> 24) >= 32) n -= 0x20000000u;
                }
        }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other) {
    if (other == nullptr || !m_valid || !other->m_valid) return;
    // Only the overlapping top-left area of the two bitmaps is affected.
    int w = std::min(m_width, other->m_width);
    int h = std::min(m_height, other->m_height);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t& pixel = m_pixels.data[static_cast<size_t>(y) * m_width + x];
            uint32_t o = other->m_pixels.data[static_cast<size_t>(y) * other->m_width + x];
            // Example: a mask pixel with R = 128, G = 64, B = 32 has brightness 74, so alpha
            // becomes at most 74. Alpha can only fall, never rise.
            uint32_t brightness = ((o >> 16 & 0xFF) + (o >> 8 & 0xFF) + (o & 0xFF)) / 3;
            uint32_t alpha = std::min(pixel >> 24, brightness);
            pixel = (pixel & 0xFFFFFF) | alpha << 24;
        }
}

void CBitmap32::Stretch(int w, int h) {
    // Scaling is nearest-neighbour. A bad size or failed allocation leaves the bitmap unchanged.
    if (!m_valid || (w == m_width && h == m_height)) return;
    int64_t bytes = ByteCount(w, h);
    if (bytes < 0) return;
    uint32_t* out = bytes > 0 ? static_cast<uint32_t*>(ZQ_Alloc(static_cast<size_t>(bytes))) : nullptr;
    if (bytes > 0 && out == nullptr) return;
    int64_t oldW = m_width;
    int64_t oldH = m_height;
    // The source column of each target column, computed once for all rows.
    std::vector<int64_t> columns(static_cast<size_t>(w));
    // Example: scaling a width of 3 to 6 gives source columns 0, 0, 1, 1, 2, 2.
    for (int x = 0; x < w; ++x) columns[static_cast<size_t>(x)] = x * oldW / w;
    for (int y = 0; y < h; ++y) {
        int64_t sy = y * oldH / h;
        if (sy >= oldH || oldW == 0) continue; // an empty source leaves the pixels 0
        const uint32_t* in = m_pixels.data + sy * oldW;
        uint32_t* row = out + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) row[x] = in[columns[static_cast<size_t>(x)]];
    }
    ZQ_Free(m_pixels.data);
    m_pixels = {static_cast<int32_t>(bytes), out};
    m_width = w;
    m_height = h;
}

// The caller owns the returned block and frees it. An invalid or empty bitmap returns it unfilled.
// A fully transparent bitmap leaves it inverted (left = w − 1, right = 0).
tagZQRECT* CBitmap32::BoundingBox() const {
    tagZQRECT* rect = static_cast<tagZQRECT*>(ZQ_Alloc(sizeof(tagZQRECT)));
    if (rect == nullptr || !m_valid || m_width == 0 || m_height == 0) return rect;
    *rect = {m_width - 1, m_height - 1, 0, 0};
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            if (IsTransparent(m_pixels.data[static_cast<size_t>(y) * m_width + x])) continue;
            rect->left = std::min(rect->left, x);
            rect->top = std::min(rect->top, y);
            rect->right = std::max(rect->right, x);
            rect->bottom = std::max(rect->bottom, y);
        }
    return rect;
}

// Returns null for an invalid bitmap. If the lock fails, the platform bitmap comes back sized but
// unfilled.
std::unique_ptr<IBitmap> CBitmap32::CreatePlatform(int format) const {
    if (!m_valid) return nullptr;
    std::unique_ptr<IBitmap> bitmap = IBitmap::Create();
    bitmap->SetPixelFormat(format);
    bitmap->SetWidth(m_width);
    bitmap->SetHeight(m_height);
    void* rows = nullptr;
    int pitch = 0;
    void* token = bitmap->LockBits(0, &rows, &pitch);
    if (token == nullptr) return bitmap;
    int size = format == 6 ? 3 : 4;
    for (int y = 0; y < m_height; ++y) {
        uint8_t* out = static_cast<uint8_t*>(rows) + static_cast<size_t>(y) * pitch;
        const uint32_t* in = m_pixels.data + static_cast<size_t>(y) * m_width;
        for (int x = 0; x < m_width; ++x, out += size) {
            // Bytes are written in B, G, R (then A) order, the reverse of what ReadDirect unpacks.
            out[0] = static_cast<uint8_t>(in[x]);
            out[1] = static_cast<uint8_t>(in[x] >> 8);
            out[2] = static_cast<uint8_t>(in[x] >> 16);
            if (size == 4) out[3] = static_cast<uint8_t>(in[x] >> 24);
        }
    }
    bitmap->UnlockBits(token);
    return bitmap;
}

std::unique_ptr<IBitmap> CBitmap32::CreateBitmap24() const {
    return CreatePlatform(6);
}

std::unique_ptr<IBitmap> CBitmap32::CreateBitmap32() const {
    return CreatePlatform(7);
}
