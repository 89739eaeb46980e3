// Surfaces on Mesa: ids, sizes and refusals, nesting targets with both
// stacks kept in step, freeing a bound target, and clipped read-back.
#include <climits>

#include "core/settings/header_globals.h"
#include "core/settings/run_globals.h"
#include "error_capture.h"
#include "render/platform_bitmap.h"
#include "surface_fixture.h"

namespace {

using Surfaces = SurfaceTest;

// Ids come from a running counter. After surfaces 0 and 1, freeing 0 does not let the next create
// take 0. An explicit id with no surface behind it is refused, and queries on it answer -1.
TEST_F(Surfaces, IdsRunOnAndAreNotReusedWhileTheCounterIsAbove) {
    EXPECT_EQ(GR_Surface_Create(8, 4, -1), 0);
    EXPECT_EQ(GR_Surface_Create(16, 16, -1), 1);
    EXPECT_EQ(GR_Surface_Get_Width(0), 8);
    EXPECT_EQ(GR_Surface_Get_Height(0), 4);
    // Passing false is enough to free an ordinary surface. The application surface outlives the
    // same call, as a later test shows.
    GR_Surface_Free(0, false);
    EXPECT_FALSE(GR_Surface_Exists(0));
    // Id 0 is free now, but the counter stands at 2, so the new surface takes 2: an id below the
    // counter is not handed out again.
    EXPECT_EQ(GR_Surface_Create(8, 8, -1), 2);
    // An id given that has no surface creates nothing.
    EXPECT_EQ(GR_Surface_Create(64, 64, 7), -1);
    EXPECT_FALSE(GR_Surface_Exists(7));
    // Surfaces 1 and 2 remain; the refused create with id 7 added no table entry.
    EXPECT_EQ(g_surfaces.Count(), 2);
    EXPECT_EQ(GR_Surface_Get_Width(7), -1);
    EXPECT_EQ(GR_Surface_Get_Texture(7), -1);
    // Creating over an existing id replaces its texture, keeping the id.
    const int before = GR_Surface_Get_Texture(1);
    // Giving the existing id 1 returns that id and resizes the surface to 4 × 4 in place.
    EXPECT_EQ(GR_Surface_Create(4, 4, 1), 1);
    EXPECT_EQ(GR_Surface_Get_Width(1), 4);
    EXPECT_TRUE(GR_Texture_Exists(GR_Surface_Get_Texture(1)));
    // The old texture is freed before the new one is made, so the new texture takes the freed
    // table slot and its id equals the one recorded before.
    EXPECT_EQ(GR_Surface_Get_Texture(1), before) << "the freed entry is taken again";
}

// The cases cover zero, negative, one past the largest texture size, and the int extremes, each on
// width and on height.
TEST_F(Surfaces, BadSizesAreRefusedWithAnErrorAndNothingChanged) {
    ErrorCapture errors;
    const int largest = Graphics::GetMaxTextureSize();
    const struct {
        int w, h;
    } cases[] = {{0, 10},          {10, 0},          {-5, 10},           {10, -1},
                 {largest + 1, 4}, {4, largest + 1}, {INT_MAX, INT_MAX}, {INT_MIN, 3}};
    int textures = 0;
    // Counting the texture list before and after shows that no refused create leaves a texture
    // allocated.
    for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->next) ++textures;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        // The capture is cleared per case, so each case must raise its own "invalid size" error.
        errors.Clear();
        EXPECT_EQ(GR_Surface_Create(c.w, c.h, -1), -1);
        // The special create applies the same size check as the plain one.
        EXPECT_EQ(GR_Surface_Create_Special(c.w, c.h, -1, 1), -1);
        EXPECT_TRUE(errors.ShownContains("Surface size is invalid"));
    }
    int after = 0;
    for (Texture* t = Texture::ms_pFirst; t != nullptr; t = t->next) ++after;
    EXPECT_EQ(after, textures) << "no texture was made";
    EXPECT_EQ(g_surfaces.Count(), 0);
    // The id counter is still 0, so refused creates use up no id, and the create below gets 0.
    EXPECT_EQ(g_currSurfID, 0);
    ASSERT_EQ(GR_Surface_Create(4, 4, -1), 0);
    // A refused resize keeps the surface as it was.
    EXPECT_FALSE(GR_Surface_Resize(0, -3, 4));
    EXPECT_EQ(GR_Surface_Get_Width(0), 4);
    EXPECT_NE(GR_Texture_Get_Surface(GR_Surface_Get_Texture(0)), nullptr);
    // A valid resize changes both sides. The surface keeps its id.
    EXPECT_TRUE(GR_Surface_Resize(0, 12, 6));
    EXPECT_EQ(GR_Surface_Get_Width(0), 12);
    EXPECT_EQ(GR_Surface_Get_Height(0), 6);
    EXPECT_FALSE(GR_Surface_Resize(5, 8, 8)) << "no such surface";
}

// When the surface's id is g_ApplicationSurface, resizing it writes the new size into
// g_ApplicationWidth and g_ApplicationHeight.
TEST_F(Surfaces, ApplicationSurfaceSizeFollowsItsRecordAndFreeAllForgetsIt) {
    const int id = GR_Surface_Create(20, 10, -1);
    g_ApplicationSurface = id;
    ASSERT_TRUE(GR_Surface_Resize(id, 24, 12));
    EXPECT_EQ(g_ApplicationWidth, 24);
    EXPECT_EQ(g_ApplicationHeight, 12);
    GR_Surface_Free(id, false);
    EXPECT_TRUE(GR_Surface_Exists(id)) << "only freed when forced";
    // GR_Texture_Free_Only is called with the same id. Afterwards the surface still exists but
    // names no texture.
    ASSERT_TRUE(GR_Texture_Free_Only(id));
    EXPECT_EQ(GR_Surface_Get_Width(id), 1) << "its recorded size";
    EXPECT_EQ(GR_Surface_Get_Texture(id), -1);
    // FreeAll empties the table and also resets g_ApplicationSurface, so no stale id stays marked
    // as the application surface.
    GR_Surface_FreeAll();
    EXPECT_EQ(g_ApplicationSurface, APPLICATION_SURFACE_NONE);
    EXPECT_EQ(g_surfaces.Count(), 0);
}

TEST_F(Surfaces, TargetsNestAndUnwindRestoringViewportAndViewArea) {
    const int a = GR_Surface_Create(16, 8, -1);
    const int b = GR_Surface_Create(4, 4, -1);
    // This depth already includes the entry pushed by the fixture's SaveRenderTarget, so the
    // counts below are taken relative to it.
    const int glDepth = countRenderBufferStack();
    // A width of 24 differs from both surface widths and from kSize, so each restore below can be
    // told apart by its width.
    GR_D3D_Set_View_Port(0, 0, 24, kSize);
    ASSERT_TRUE(ZQVTL_surface_set_target(a));
    EXPECT_EQ(currenttargets[0], a);
    // g_RenderTargetActive reads -1 while a surface is bound and 1 once the stack unwinds to the
    // frame.
    EXPECT_EQ(g_RenderTargetActive, -1);
    EXPECT_EQ(g_ViewPortW, 16);
    EXPECT_EQ(g_ViewAreaH, 8.0f);
    Fill(0, 0, 16, 8, kRed);
    Fill(0, 0, 1, 1, kGreen); // the surface's top-left pixel
    // Slot 0 of the _ext form nests like set_target. Each nesting pushes one surface-stack entry
    // and one GL render-buffer entry, so both depths rise by two.
    ASSERT_TRUE(ZQVTL_surface_set_target_ext(0, b));
    EXPECT_EQ(GR_Surface_StackDepth(), 2);
    EXPECT_EQ(countRenderBufferStack(), glDepth + 2);
    Fill(0, 0, 4, 4, kBlue);
    // The first reset pops b and rebinds a with a's own 16-wide viewport and view area, so the
    // next Fill lands in a.
    ASSERT_TRUE(ZQVTL_surface_reset_target());
    EXPECT_EQ(currenttargets[0], a);
    EXPECT_EQ(g_ViewPortW, 16);
    EXPECT_EQ(g_ViewAreaW, 16.0f);
    Fill(15, 7, 16, 8, kBlue); // a again: its bottom-right pixel
    // The second reset returns to the frame: frame buffer 0, the 24-wide viewport set above, and a
    // view area of kSize.
    ASSERT_TRUE(ZQVTL_surface_reset_target());
    EXPECT_EQ(currenttargets[0], -1);
    EXPECT_EQ(g_RenderTargetActive, 1);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(countRenderBufferStack(), glDepth);
    EXPECT_EQ(g_ViewPortW, 24);
    EXPECT_EQ(g_ViewAreaW, static_cast<float>(kSize));
    EXPECT_EQ(g_PrevViewPortW, 24);
    // Stored top-down: row 0 of the texture is the surface's top row.
    EXPECT_EQ(Stored(a, 0, 0), kGreen);
    // Pixel (1, 0) is red because the green fill covered only (0, 0).
    EXPECT_EQ(Stored(a, 1, 0), kRed);
    // A fill at room (15, 7) is stored at (15, 7), with no vertical flip.
    EXPECT_EQ(Stored(a, 15, 7), kBlue);
    // b keeps its blue fill after it was popped.
    EXPECT_EQ(Stored(b, 2, 2), kBlue);
    // Nothing reached the window.
    EXPECT_EQ(Window(0, 0), 0u);
}

// With the viewport globals at -1, reset leaves them at -1. The GL viewport is then the device's
// full kSize square.
TEST_F(Surfaces, WithNoViewportSetTheDevicesComesBack) {
    g_ViewPortX = g_ViewPortY = g_ViewPortW = g_ViewPortH = -1; // as the device opens
    const int s = GR_Surface_Create(4, 4, -1);
    ASSERT_TRUE(ZQVTL_surface_set_target(s));
    ASSERT_TRUE(ZQVTL_surface_reset_target());
    EXPECT_EQ(g_ViewPortW, -1);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kSize);
    EXPECT_EQ(viewport[3], kSize);
}

TEST_F(Surfaces, RefusedTargetsLeaveBothStacksAsTheyWere) {
    ErrorCapture errors;
    const int s = GR_Surface_Create(4, 4, -1);
    const int glDepth = countRenderBufferStack();
    // Each refusal here must leave both depths unchanged, since the counts after the loop depend
    // on it.
    EXPECT_FALSE(ZQVTL_surface_set_target_ext(4, s));
    EXPECT_FALSE(ZQVTL_surface_set_target_ext(-1, s));
    EXPECT_FALSE(ZQVTL_surface_set_target(9));
    // The 37th nesting is refused.
    for (int i = 0; i < kSurfaceStackEntries; ++i) ASSERT_TRUE(ZQVTL_surface_set_target(s)) << i;
    EXPECT_FALSE(ZQVTL_surface_set_target(s));
    EXPECT_EQ(GR_Surface_StackDepth(), kSurfaceStackEntries);
    // Each nesting pushed exactly one GL render-buffer entry.
    EXPECT_EQ(countRenderBufferStack(), glDepth + kSurfaceStackEntries);
    for (int i = 0; i < kSurfaceStackEntries; ++i) ASSERT_TRUE(ZQVTL_surface_reset_target()) << i;
    EXPECT_EQ(countRenderBufferStack(), glDepth);

    // A full GL stack refuses the save: the surface entry goes too.
    while (Graphics::SaveRenderTarget()) {
    }
    const int full = countRenderBufferStack();
    // The GL save fails, so the set is refused and reported as a full stack. The surface entry
    // already pushed is taken back, so the surface depth reads 0.
    EXPECT_FALSE(ZQVTL_surface_set_target(s));
    EXPECT_TRUE(errors.ShownContains("surface stack is full"));
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
    EXPECT_EQ(countRenderBufferStack(), full);
    EXPECT_EQ(currenttargets[0], -1);
    while (countRenderBufferStack() > glDepth) Graphics::RestoreRenderTarget();

    // A reset with nothing saved marks slot 0 free and leaves the frame's level.
    EXPECT_FALSE(ZQVTL_surface_reset_target());
    EXPECT_EQ(currenttargets[0], -1);
    EXPECT_EQ(countRenderBufferStack(), glDepth);
}

// This needs at least two colour attachments. Slot 1 is recorded in currenttargets[1] without a
// push, so the depth stays 1 from a.
TEST_F(Surfaces, ExtraSlotsNeverUseTheStack) {
    ASSERT_GE(g_maxColAttachments, 2);
    const int a = GR_Surface_Create(8, 8, -1);
    const int extra = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(ZQVTL_surface_set_target(a));
    ASSERT_TRUE(ZQVTL_surface_set_target_ext(1, extra));
    EXPECT_EQ(currenttargets[1], extra);
    EXPECT_EQ(GR_Surface_StackDepth(), 1);
    ASSERT_TRUE(ZQVTL_surface_reset_target());
    // The reset restores the target list saved by a's push, and slot 1 was -1 then.
    EXPECT_EQ(currenttargets[1], -1) << "the saved list comes back";
}

// Freeing the current target pops it as a reset would: outer comes back with its viewport and
// frame buffer. Freeing outer then returns to frame buffer 0 with an empty stack.
TEST_F(Surfaces, FreeingTheCurrentTargetRestoresThePreviousOne) {
    const int outer = GR_Surface_Create(16, 16, -1);
    const int inner = GR_Surface_Create(4, 4, -1);
    ASSERT_TRUE(ZQVTL_surface_set_target(outer));
    ASSERT_TRUE(ZQVTL_surface_set_target(inner));
    GR_Surface_Free(inner, false);
    EXPECT_FALSE(GR_Surface_Exists(inner));
    EXPECT_EQ(currenttargets[0], outer);
    EXPECT_EQ(g_ViewPortW, 16);
    EXPECT_EQ(g_CurrentFrameBuffer, GR_Texture_Get_Surface(GR_Surface_Get_Texture(outer))->frameBufferID);
    GR_Surface_Free(outer, false);
    EXPECT_EQ(currenttargets[0], -1);
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

// Draw, free, flush: vertices still pending for a texture are drawn while it
// lives, and nothing that caches textures (the batch, the stage bind cache)
// names it afterwards, so the flush never binds a freed record.
TEST_F(Surfaces, AFreedTextureIsDrawnBeforeItGoesAndForgotten) {
    const int s = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(ZQVTL_surface_set_target(s));
    const uint32_t blue = kBlue;
    // The test runs twice: once with the texture only in the pending batch, and once also bound on
    // stage 0 through SetTexture.
    for (bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "bound on stage 0 too" : "in the batch only");
        // This makes a 1 × 1 blue texture; 4 is the byte stride of its single row.
        const int id = GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&blue), 4);
        Texture* t = GR_Texture_Get_Surface(id);
        Fill(0, 0, 8, 8, kRed); // white: a batch of its own before
        // The flush draws the red fill now, so the batch is empty before the textured fill is
        // added.
        Graphics::Flush();
        if (bound) Graphics::SetTexture(0, t);
        // This covers the left 4 of 8 columns. The white vertex colour leaves the texture's blue
        // unchanged.
        Fill(0, 0, 4, 8, 0xFFFFFFFFu, t);
        GR_Texture_Free(id);
        EXPECT_NE(g_pLastTexture, t);
        // Neither the last-texture pointer nor any stage's cached texture may still hold t.
        for (const Texture* cached : _pLastTexture) EXPECT_NE(cached, t);
        Graphics::Flush();
        // (1, 1) lies in the textured left half; (6, 1) lies in the right half, where only the red
        // fill reached.
        EXPECT_EQ(Stored(s, 1, 1), kBlue) << "drawn with the texture before it went";
        EXPECT_EQ(Stored(s, 6, 1), kRed);
    }
    ASSERT_TRUE(ZQVTL_surface_reset_target());
}

// A surface's texture freed by id through the table while the surface is the
// target: its pending drawing is drawn first, the frame buffer it named is
// bound nowhere afterwards (the window is, as GL binds it when a bound frame
// buffer goes), and the surface names no texture, not even one that takes the
// id next.
TEST_F(Surfaces, ATextureFreedThroughTheTableLeavesNoTargetOrSurfaceNamingIt) {
    const int s = GR_Surface_Create(8, 8, -1);
    ASSERT_TRUE(ZQVTL_surface_set_target(s));
    const int texture = GR_Surface_Get_Texture(s);
    const int32_t frameBuffer = GR_Texture_Get_Surface(texture)->frameBufferID;
    ASSERT_GT(frameBuffer, 0);
    Fill(0, 0, 8, 8, kRed);
    // The batch count is taken after the fill, so one more batch means the pending red quad was
    // flushed by the free.
    const int batches = g_numVertexBatches;
    GR_Texture_Free(texture);
    EXPECT_EQ(g_numVertexBatches, batches + 1) << "drawn into the frame buffer before it went";
    // With its frame buffer gone, the current frame buffer reads 0, the window.
    EXPECT_EQ(g_CurrentFrameBuffer, 0);
    EXPECT_NE(topRenderBufferStack().frameBuffer, frameBuffer);
    EXPECT_EQ(GR_Surface_Get_Texture(s), -1);
    const uint32_t blue = kBlue;
    // The new texture may take the freed id. The surface must still name none.
    GR_Texture_Create_And_Fill(1, 1, reinterpret_cast<const uint8_t*>(&blue), 4);
    EXPECT_EQ(GR_Surface_Get_Texture(s), -1);
    ZQVTL_surface_reset_target();
}

TEST_F(Surfaces, ReadBackOutsideTheSurfaceIsTransparentBlack) {
    const int s = GR_Surface_Create(16, 16, -1);
    ASSERT_TRUE(ZQVTL_surface_set_target(s));
    Fill(0, 0, 16, 16, kRed);
    Fill(0, 0, 10, 10, kGreen);
    ASSERT_TRUE(ZQVTL_surface_reset_target());
    // The region starts at (-10, -10), so bitmap pixel (x, y) is surface pixel (x - 10, y - 10).
    // Only the bitmap's bottom-right 10 × 10 quarter overlaps the surface, and that quarter is all
    // green.
    std::unique_ptr<IBitmap> bitmap = GR_Surface_Screenshot_Part(s, -10, -10, 20, 20);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 20);
    EXPECT_EQ(bitmap->GetHeight(), 20);
    void* rows = nullptr;
    int stride = 0;
    bitmap->LockBits(0, &rows, &stride);
    // The lambda holds rows and stride by reference, so after the second LockBits below it reads
    // the second bitmap.
    auto at = [&](int x, int y) {
        uint32_t p;
        std::memcpy(&p, static_cast<uint8_t*>(rows) + y * stride + x * 4, 4);
        return p;
    };
    EXPECT_EQ(at(0, 0), 0u);
    EXPECT_EQ(at(9, 9), 0u);
    // Bitmap (10, 9) is surface (0, -1), one row above the surface.
    EXPECT_EQ(at(10, 9), 0u);
    EXPECT_EQ(at(10, 10), kGreen);
    EXPECT_EQ(at(19, 19), kGreen);
    // Inside: the pixels read, in the bitmap's byte order (blue, green, red,
    // alpha: red is 0xFFFF0000 as a word).
    std::unique_ptr<IBitmap> inside = GR_Surface_Screenshot_Part(s, 8, 9, 4, 2);
    ASSERT_NE(inside, nullptr);
    inside->LockBits(0, &rows, &stride);
    EXPECT_EQ(at(0, 0), kGreen);
    EXPECT_EQ(at(2, 0), 0xFFFF0000u);
    EXPECT_EQ(at(1, 1), 0xFFFF0000u);
    // Zero, negative and INT_MAX sizes give no bitmap, and neither does the missing surface 99.
    for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {-20, -20}, {INT_MAX, 2}})
        EXPECT_EQ(GR_Surface_Screenshot_Part(s, 0, 0, w, h), nullptr) << w << " x " << h;
    EXPECT_EQ(GR_Surface_Screenshot_Part(99, 0, 0, 4, 4), nullptr);
}

// The simple and stretched forms return silently for the missing id 3. The part form returns false
// and shows an error, and succeeds once the surface exists.
TEST_F(Surfaces, DrawingAMissingSurfaceIsReportedOnlyByThePartForm) {
    ErrorCapture errors;
    GR_Surface_DrawSimple(3, 0, 0);
    GR_Surface_DrawStretched(3, 0, 0, 4, 4, 0xFFFFFF, 1);
    EXPECT_EQ(errors.Shown().size(), 0u);
    EXPECT_FALSE(ZQVTL_draw_surface_part_ext(3, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1));
    EXPECT_TRUE(errors.ShownContains("Trying to use non-existing surface."));
    const int s = GR_Surface_Create(4, 4, -1);
    EXPECT_TRUE(ZQVTL_draw_surface_part_ext(s, 0, 0, 4, 4, 0, 0, 1, 1, 0xFFFFFF, 1));
}

// While g_GraphicsInitialised is false, create, set, reset and screenshot all refuse. The flag is
// set back at the end, so TearDown runs with graphics open.
TEST_F(Surfaces, NothingBeforeGraphicsAreOpen) {
    g_GraphicsInitialised = false;
    EXPECT_EQ(GR_Surface_Create(4, 4, -1), -1);
    g_GraphicsInitialised = true;
    const int s = GR_Surface_Create(4, 4, -1);
    g_GraphicsInitialised = false;
    EXPECT_FALSE(ZQVTL_surface_set_target(s));
    EXPECT_FALSE(ZQVTL_surface_reset_target());
    EXPECT_EQ(GR_Surface_Screenshot_Part(s, 0, 0, 4, 4), nullptr);
    g_GraphicsInitialised = true;
}

} // namespace
