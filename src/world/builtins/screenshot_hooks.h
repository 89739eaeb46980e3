// What the game built-ins ask of the platform above them: writing the drawn
// frame as a PNG file (the platform reads its drawing region back through the
// renderer). Filled by the platform (Platform_InstallScreenshotHooks); unset,
// nothing is written.
#pragma once

struct ScreenshotHooks {
    void (*save)(const char* name) = nullptr;
};
extern ScreenshotHooks g_screenshotHooks;
