// The splash the shell shows while the game starts: one image, kept as a
// renderer texture, drawn over the whole view letter-boxed to keep its
// aspect. It draws before the renderer is opened (the start-up opens it
// only after the splash has been held), so it asks nothing of the state
// cache, the batch or the shaders: one textured strip in clip space through
// the device layer, which exists before the window is open.
#pragma once

#include <cstddef>

// A rectangle in view pixels, y growing downwards.
struct SplashRect {
    int x0, y0, x1, y1;
};

// The aspect of an image or a view: width times the single-precision
// reciprocal of height.
float Splash_Aspect(float width, float height);
// The letter-boxed rectangle in whole pixels (the fixed-function device's
// splash): the image's aspect kept, centred, bars above and below or left
// and right.
SplashRect Splash_ProportionalRect(int imageWidth, int imageHeight, int viewWidth, int viewHeight);
// The shader device's splash: the strip spans ±scale vertically (bars above
// and below, *vertical true) or horizontally, 1 when the aspects are equal.
float Splash_ProportionalScale(int imageWidth, int imageHeight, int viewWidth, int viewHeight,
                               bool* vertical);

// Decodes PNG bytes into the splash texture, replacing the one held (which
// is released through the renderer's one texture release). Bytes that do
// not decode leave an empty 0 × 0 splash, which draws nothing. Needs the
// OpenGL context current: the texture is uploaded at once.
void Splash_SetImage(const unsigned char* png, size_t length);
// Releases the splash texture.
void Splash_Free();
// The splash's size in pixels, 0 × 0 when there is none.
int Splash_Width();
int Splash_Height();
// Draws the splash letter-boxed over a view of that size in device pixels;
// nothing without one or for an empty view.
void Splash_Draw(int viewWidth, int viewHeight);
