// A renderer opened on a headless Mesa context: the device, its state cache
// and its blank texture as GR_D3D_Init leaves them. Teardown frees every
// texture and closes the device, so each test starts from a fresh context.
#pragma once

#include <gtest/gtest.h>

#include "console_capture.h"
#include "headless_gl.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/texture.h"
#include "render/texture_table.h"

// Opens the renderer on the current headless context, size × size, with no
// texture cached from an earlier context; false when the device refuses.
inline bool OpenHeadlessRenderer(int size) {
    g_DeviceWidth = g_DeviceHeight = size;
    g_DisplayWidth = g_DisplayHeight = size;
    g_CurrActiveTexture = 0;
    for (Texture*& cached : _pLastTexture) cached = nullptr;
    if (!GR_D3D_Init(nullptr, size, size, 0)) return false;
    g_States.Flush();
    return true;
}

class GLDeviceTest : public QuietTest {
protected:
    static constexpr int kSize = 32;

    void SetUp() override {
        ASSERT_TRUE(gl.Ok()) << gl.Error();
        ASSERT_TRUE(OpenHeadlessRenderer(kSize));
    }

    void TearDown() override {
        RenderContext_Close();
        g_SupportNPOT = true;
    }

    static GLint GetInt(GLenum name) {
        GLint v = 0;
        glGetIntegerv(name, &v);
        return v;
    }

    HeadlessGL gl{kSize, kSize};
};
