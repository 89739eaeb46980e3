// The textures of vector sprites: embedded bitmaps in their ten encodings,
// decoded through the renderer's decoders, and the gradient textures (a
// 256 × 1 strip for linear gradients, a 64 × 64 image for radial ones)
// sampled from a gradient's stops.
//
// Every decoder works on data whose length it is told; images that hold
// fewer pixels, indices or alpha bytes than their size asks for get
// transparent black (or keep their own alpha) where the data ran out, so
// nothing is ever read past the data.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/values/stream.h"
#include "model/assets/sprite.h"
#include "render/image_decode.h"
#include "render/texture_table.h"
#include "sprites/vector_data.h"

namespace {

enum BitmapKind {
    kJPEGNoTables = 0,
    kJPEG = 1,
    kJPEGAlpha = 2,
    kPNG = 3,
    kGIF = 4,
    kPalette = 5,
    kRaw6 = 6,
    kRaw7 = 7,
    kPalette8 = 8,
    kRaw9 = 9,
};

// Decoded pixels in a memory-manager block, freed with the holder.
struct Pixels {
    uint8_t* data = nullptr;
    int width = 0, height = 0;
    ~Pixels() { ZQ_Free(data); }
};

bool SizeAllowed(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           int64_t{width} * height <= kMaxImagePixels;
}

void DecodeJPEG(const uint8_t* data, int length, Pixels& out) {
    if (data == nullptr || length <= 0) return;
    out.data = ReadJPEGFile(data, length, &out.width, &out.height, false);
}

// Shared tables first, then the image's own bytes, as one stream.
void DecodeJPEGWithTables(const uint8_t* data, int length, const uint8_t* tables, unsigned tablesLength,
                          Pixels& out) {
    if (tables == nullptr || tablesLength == 0) return DecodeJPEG(data, length, out);
    if (data == nullptr || length <= 0) return;
    std::vector<uint8_t> joined(tablesLength + static_cast<size_t>(length));
    std::memcpy(joined.data(), tables, tablesLength);
    std::memcpy(joined.data() + tablesLength, data, static_cast<size_t>(length));
    if (joined.size() > INT32_MAX) return;
    DecodeJPEG(joined.data(), static_cast<int>(joined.size()), out);
}

// The alpha is a zlib stream of one byte per pixel in row order; an alpha
// stream that inflates short leaves the pixels past its end as the JPEG gave
// them.
void ApplyZlibAlpha(const uint8_t* alpha, int length, Pixels& image) {
    if (image.data == nullptr || alpha == nullptr || length <= 0) return;
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint8_t> record(4 + static_cast<size_t>(length));
    const int32_t n = length;
    std::memcpy(record.data(), &n, 4);
    std::memcpy(record.data() + 4, alpha, static_cast<size_t>(length));
    CStream stream(0);
    stream.SetBorrowed(true);
    stream.LoadFromMemory(record.data(), static_cast<int64_t>(record.size()));
    CStream* inflated = stream.ReadCompressedStream(static_cast<int64_t>(pixels));
    if (inflated == nullptr) return;
    const uint8_t* bytes = static_cast<const uint8_t*>(inflated->GetMemory());
    const size_t count = std::min(pixels, static_cast<size_t>(std::max<int64_t>(inflated->GetSize(), 0)));
    for (size_t i = 0; i < count; ++i) image.data[i * 4 + 3] = bytes[i];
    inflated->Free();
}

// Rows of `width` indices padded to 4 bytes; each index picks a 4-byte
// palette entry. Indices past the data or the palette give transparent black.
void DecodePalette(const uint8_t* indices, int length, const uint8_t* palette, int paletteLength, int width,
                   int height, Pixels& out) {
    if (!SizeAllowed(width, height)) return;
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    const size_t have = indices != nullptr ? static_cast<size_t>(std::max(length, 0)) : 0;
    const size_t entries = palette != nullptr ? static_cast<size_t>(std::max(paletteLength, 0)) / 4 : 0;
    out.width = width;
    out.height = height;
    out.data = static_cast<uint8_t*>(ZQ_Alloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
            if (at >= have) continue;
            const size_t index = indices[at];
            if (index >= entries) continue;
            std::memcpy(
                out.data + (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4,
                palette + index * 4, 4);
        }
}

// lengthA / 4 pixels of bytes red, green, blue, alpha; the image is the given
// size, transparent where the data ran out.
void DecodeRaw(const uint8_t* data, int length, int width, int height, Pixels& out) {
    if (!SizeAllowed(width, height)) return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    out.width = width;
    out.height = height;
    out.data = static_cast<uint8_t*>(ZQ_Alloc(bytes));
    if (data != nullptr && length > 0)
        std::memcpy(out.data, data, std::min(bytes, static_cast<size_t>(length) / 4 * 4));
}

// A texture for `pixels`; its index, and the GPU record when the table has it.
void MakeTexture(const Pixels& pixels, int32_t& index, Texture*& texture) {
    index = GR_Texture_Create_And_Fill(pixels.width, pixels.height, pixels.data,
                                       static_cast<uint32_t>(pixels.width) *
                                           static_cast<uint32_t>(pixels.height) * 4);
    texture = GR_Texture_Exists(index) ? GR_Texture_Get_Surface(index) : nullptr;
}

uint32_t Mix(uint32_t p, uint32_t q, int t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int pc = static_cast<int>((p >> shift) & 0xFF), qc = static_cast<int>((q >> shift) & 0xFF);
        const int c = ((qc * t) >> 8) + ((pc * (256 - t)) >> 8);
        out |= static_cast<uint32_t>(c & 0xFF) << shift;
    }
    return out;
}

} // namespace

void CSprite::SetupBitmapTexture(SWF_Bitmap* bitmap, int kind, int width, int height, int lengthA,
                                 int lengthB, int lengthC, const uint8_t* imageData, const uint8_t* alphaData,
                                 const uint8_t* palette, const uint8_t* jpegTables,
                                 unsigned jpegTablesLength) {
    if (bitmap == nullptr || kind < 0 || kind > 9) return;
    if (lengthA <= 0) imageData = nullptr;
    if (lengthB <= 0) alphaData = nullptr;
    Pixels pixels;
    switch (kind) {
        case kJPEGNoTables:
            DecodeJPEGWithTables(imageData, lengthA, jpegTables, jpegTablesLength, pixels);
            break;
        case kJPEG: DecodeJPEG(imageData, lengthA, pixels); break;
        case kJPEGAlpha:
            DecodeJPEG(imageData, lengthA, pixels);
            ApplyZlibAlpha(alphaData, lengthB, pixels);
            break;
        case kPNG:
            if (imageData != nullptr) {
                PNGImage png = DecodePNG(imageData, static_cast<size_t>(lengthA), false);
                pixels.width = png.Width();
                pixels.height = png.Height();
                pixels.data = png.Release();
            }
            break;
        case kGIF:
            if (imageData != nullptr)
                pixels.data = ReadGIFFile(imageData, lengthA, &pixels.width, &pixels.height, false);
            break;
        case kPalette:
        case kPalette8: DecodePalette(imageData, lengthA, palette, lengthC, width, height, pixels); break;
        default: DecodeRaw(imageData, lengthA, width, height, pixels); break;
    }
    if (pixels.data == nullptr || pixels.width <= 0 || pixels.height <= 0) return;
    MakeTexture(pixels, bitmap->textureIndex, bitmap->texture);
    bitmap->width = pixels.width;
    bitmap->height = pixels.height;
}

uint32_t CSprite::SampleGradient(const SWF_GradientFillStyleData* gradient, int ratio) {
    if (gradient == nullptr || gradient->records.empty()) return 0;
    const std::vector<SWF_GradRecord>& stops = gradient->records;
    ratio = std::clamp(ratio, 0, 255);
    if (ratio < stops[0].ratio) return stops[0].colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (stops[i].ratio < ratio) continue;
        const SWF_GradRecord& p = stops[i - 1];
        const SWF_GradRecord& q = stops[i];
        const int t = q.ratio == p.ratio ? 0 : ((ratio - p.ratio) * 256) / (q.ratio - p.ratio);
        return Mix(p.colour, q.colour, t);
    }
    return stops.back().colour;
}

void CSprite::SetupGradientTexture(SWF_GradientFillStyleData* gradient) {
    if (gradient == nullptr) return;
    Pixels pixels;
    if (gradient->gradientKind == SWF_GRADIENT_LINEAR) {
        pixels.width = 256;
        pixels.height = 1;
        pixels.data = static_cast<uint8_t*>(ZQ_Alloc(256 * 4));
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = SampleGradient(gradient, i);
            std::memcpy(pixels.data + i * 4, &c, 4);
        }
    } else if (gradient->gradientKind == SWF_GRADIENT_RADIAL) {
        pixels.width = 64;
        pixels.height = 64;
        pixels.data = static_cast<uint8_t*>(ZQ_Alloc(64 * 64 * 4));
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) {
                const float x = static_cast<float>(c - 31), y = static_cast<float>(r - 31);
                // 255 / 31: the ratio reaches 255 at 31 texels from the centre.
                const int ratio = RealToInt32(std::sqrt(x * x + y * y) * 8.225806f);
                const uint32_t colour = SampleGradient(gradient, ratio);
                std::memcpy(pixels.data + (r * 64 + c) * 4, &colour, 4);
            }
    } else {
        return;
    }
    MakeTexture(pixels, gradient->textureIndex, gradient->texture);
}
