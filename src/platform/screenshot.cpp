// screen_save's file: the drawing region read back through the renderer and
// written as a PNG. The game built-ins reach it through their screenshot hook.
#include <cstdint>

#include "core/base/memory_manager.h"
#include "platform/window.h"
#include "render/image_decode.h"
#include "render/read_back.h"
#include "world/builtins/screenshot_hooks.h"

namespace {

void SaveScreenshot(const char* name) {
    int width = GR_Window_Get_Region_Width();
    int height = GR_Window_Get_Region_Height();
    uint32_t* pixels = Graphics::GrabScreenRect(width, height, 0, 0, &width, &height);
    if (pixels == nullptr) return;
    WritePNG32(name, pixels, width, height);
    ZQ_Free(pixels);
}

} // namespace

void Platform_InstallScreenshotHooks() {
    g_screenshotHooks.save = SaveScreenshot;
}
