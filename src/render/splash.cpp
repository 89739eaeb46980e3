// The start-up splash: its texture and its letter-boxed draw.
#include "render/splash.h"

#include <cstdint>

#include "core/base/real_to_int.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/image_decode.h"
#include "render/texture.h"

namespace {

// One corner of the textured strip: position, packed colour and texture coordinates; the
// static_assert holds the layout at 24 bytes with no padding.
struct StripVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(StripVertex) == 24);

} // namespace

// A height of 0 gives an infinite aspect instead of a trap.
float Splash_Aspect(float width, float height) {
    return width * (1.0f / height);
}

// An image 200 × 100 (aspect 2) in a 400 × 400 view (aspect 1) takes the first branch: drawn = 1 ×
// 400 / 2 = 200 and m = (400 − 200) × 0.5 = 100, giving {0, 100, 400, 300}, with bars above and
// below.
SplashRect Splash_ProportionalRect(int imageWidth, int imageHeight, int viewWidth, int viewHeight) {
    const float w = static_cast<float>(viewWidth);
    const float h = static_cast<float>(viewHeight);
    const float viewAspect = Splash_Aspect(w, h);
    const float imageAspect = Splash_Aspect(static_cast<float>(imageWidth), static_cast<float>(imageHeight));
    if (imageAspect > viewAspect) {
        const int drawn = RealToInt32(viewAspect * h / imageAspect);
        const int m = RealToInt32((viewHeight - drawn) * 0.5);
        return {0, m, viewWidth, viewHeight - m};
    }
    if (viewAspect > imageAspect) {
        const int drawn = RealToInt32(imageAspect * w / viewAspect);
        const int m = RealToInt32((viewWidth - drawn) * 0.5);
        return {m, 0, viewWidth - m, viewHeight};
    }
    return {0, 0, viewWidth, viewHeight};
}

// Same comparison as the rectangle: for a 200 × 100 image in a 400 × 400 view, *vertical is true
// and the scale is 1 / 2 = 0.5, so the strip spans y −0.5 to 0.5.
float Splash_ProportionalScale(int imageWidth, int imageHeight, int viewWidth, int viewHeight,
                               bool* vertical) {
    const float viewAspect = Splash_Aspect(static_cast<float>(viewWidth), static_cast<float>(viewHeight));
    const float imageAspect = Splash_Aspect(static_cast<float>(imageWidth), static_cast<float>(imageHeight));
    *vertical = imageAspect > viewAspect;
    if (imageAspect > viewAspect) return viewAspect / imageAspect;
    if (viewAspect > imageAspect) return imageAspect / viewAspect;
    return 1.0f;
}

// The held splash is freed first, so it goes even when the new bytes fail to decode.
void Splash_SetImage(const unsigned char* png, size_t length) {
    Splash_Free();
    PNGImage image;
    // The decoder gives 8-bit RGBA whatever the file held; the splash is
    // never reduced by the texture scale.
    const bool ok = png != nullptr && length > 0 && image.Decode(png, length, false);
    g_renderContext.splash = Graphics::CreateTextureNow(ok ? image.Pixels() : nullptr, ok ? image.Width() : 0,
                                                        ok ? image.Height() : 0);
}

void Splash_Free() {
    Texture* splash = g_renderContext.splash;
    g_renderContext.splash = nullptr;
    Graphics::FreeTexture(splash);
}

int Splash_Width() {
    return g_renderContext.splash != nullptr ? g_renderContext.splash->width : 0;
}

int Splash_Height() {
    return g_renderContext.splash != nullptr ? g_renderContext.splash->height : 0;
}

void Splash_Draw(int viewWidth, int viewHeight) {
    const Texture* t = g_renderContext.splash;
    if (t == nullptr || t->width <= 0 || t->height <= 0 || viewWidth <= 0 || viewHeight <= 0) return;
    float x0, y0, x1, y1; // clip space, y upwards
    // The shader device draws the strip straight in clip space, and the fixed-function device
    // converts whole-pixel bars; any other g_UsingGL2 value draws nothing.
    if (g_UsingGL2 == 1) {
        bool vertical = false;
        const float s = Splash_ProportionalScale(t->width, t->height, viewWidth, viewHeight, &vertical);
        // Vertical means bars above and below, so x spans the full ±1 and y only ±s.
        x1 = vertical ? 1.0f : s;
        y0 = vertical ? s : 1.0f;
        x0 = -x1;
        y1 = -y0;
    } else if (g_UsingGL2 == 0) {
        // Whole pixels of a top-down projection of the view.
        const SplashRect r = Splash_ProportionalRect(t->width, t->height, viewWidth, viewHeight);
        const float w = static_cast<float>(viewWidth), h = static_cast<float>(viewHeight);
        // Pixels map to clip space by 2 × p / size − 1, with y negated because view pixels grow
        // downwards: r.y0 = 100 in a view 400 high gives y0 = 0.5.
        x0 = 2.0f * static_cast<float>(r.x0) / w - 1.0f;
        x1 = 2.0f * static_cast<float>(r.x1) / w - 1.0f;
        y0 = 1.0f - 2.0f * static_cast<float>(r.y0) / h;
        y1 = 1.0f - 2.0f * static_cast<float>(r.y1) / h;
    } else {
        return;
    }
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    // Corners in strip order: top-left, top-right, bottom-left, bottom-right, with v = 0 at the
    // top so the image stands upright; the white vertex colour leaves the texels unchanged.
    const StripVertex strip[4] = {{x0, y0, 0, kWhite, 0, 0},
                                  {x1, y0, 0, kWhite, 1, 0},
                                  {x0, y1, 0, kWhite, 0, 1},
                                  {x1, y1, 0, kWhite, 1, 1}};
    GLLayer* layer = Graphics_ObjectLayer();
    layer->DrawTexturedVertices(5, t, strip, 4);
}
