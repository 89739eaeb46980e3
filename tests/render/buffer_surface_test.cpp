// A surface's pixels into and out of a buffer on the headless context: the
// rows with their gaps, the bytes left between them, and every refusal.
#include <vector>

#include "core/values/buffer.h"
#include "core/values/buffer_surface_hooks.h"
#include "surface_fixture.h"

namespace {

using BufferSurface = SurfaceTest;

constexpr unsigned char kUntouched = 0xEE;

} // namespace

TEST_F(BufferSurface, PixelsRoundTripThroughBuffersRowByRow) {
    const int w = 3, h = 2;
    const int surface = GR_Surface_Create(w, h, -1);
    ASSERT_GE(surface, 0);

    // Six distinct pixels, uploaded from offset 1 (not a multiple of 4).
    Buffer_Standard source(1 + w * h * 4, eBuffer_Format_Fixed, 1);
    for (int i = 0; i < w * h * 4; ++i) source.Data()[1 + i] = static_cast<unsigned char>(16 + i * 7);
    source.SetSurface(surface, 1, 99); // the gap is not used when writing
    uint32_t first = 0;
    std::memcpy(&first, source.Data() + 1, 4);
    EXPECT_EQ(Stored(surface, 0, 0), first) << "the first bytes are the top-left pixel as stored";

    // Read back with a gap of 5 between rows, from offset 2.
    const int gap = 5, offset = 2, row = w * 4;
    Buffer_Standard dest(offset + h * row + (h - 1) * gap, eBuffer_Format_Fixed, 1);
    std::memset(dest.Data(), kUntouched, static_cast<size_t>(dest.Size()));
    dest.GetSurface(surface, 0, offset, gap);
    for (int r = 0; r < h; ++r)
        EXPECT_EQ(std::memcmp(dest.Data() + offset + r * (row + gap), source.Data() + 1 + r * row, row), 0)
            << r;
    for (int i : {0, 1, offset + row, offset + row + gap - 1})
        EXPECT_EQ(dest.Data()[i], kUntouched) << "byte " << i << " lies outside the rows";
}

TEST_F(BufferSurface, RefusalsMoveNothing) {
    const int surface = GR_Surface_Create(2, 2, -1);
    ASSERT_GE(surface, 0);
    Buffer_Standard fill(16, eBuffer_Format_Fixed, 1);
    std::memset(fill.Data(), 0x80, 16);
    fill.SetSurface(surface, 0, 0);
    const uint32_t stored = Stored(surface, 1, 1);

    Buffer_Standard b(20, eBuffer_Format_Fixed, 1);
    std::memset(b.Data(), kUntouched, 20);
    struct Case {
        const char* name;
        int surface, offset, gap;
        bool writes; // the write ignores the gap
    } cases[] = {
        {"no such surface", surface + 1, 0, 0, false},
        {"a negative offset", surface, -1, 0, false},
        {"a negative gap", surface, 0, -1, false},
        {"rows and gap past the end", surface, 0, 5, true}, // 8 + 5 + 8 > 20
        {"rows past the end", surface, 5, 0, false},        // 5 + 16 > 20
    };
    for (const Case& c : cases) {
        b.GetSurface(c.surface, 0, c.offset, c.gap);
        EXPECT_EQ(std::vector<unsigned char>(b.Data(), b.Data() + 20),
                  std::vector<unsigned char>(20, kUntouched))
            << c.name;
        b.SetSurface(c.surface, c.offset, c.gap);
        EXPECT_EQ(Stored(surface, 1, 1), c.writes ? 0xEEEEEEEEu : stored) << c.name;
        fill.SetSurface(surface, 0, 0);
    }
    b.GetSurface(surface, 0, 0, 4); // exactly fits: 8 + 4 + 8
    EXPECT_EQ(b.Data()[19], 0x80);
    EXPECT_EQ(b.Data()[8], kUntouched) << "the gap is left as it was";

    // Without the renderer's hooks there is no surface.
    g_bufferSurfaceHooks = BufferSurfaceHooks{};
    std::memset(b.Data(), kUntouched, 20);
    b.GetSurface(surface, 0, 0, 0);
    EXPECT_EQ(b.Data()[0], kUntouched);
}
