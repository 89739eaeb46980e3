// This platform's splash screen and platform-specific calls: nothing is
// shown, every request succeeds, nothing is set up.
#include "world/run/platform_specific.h"

bool Splash_Show_Movie(const char*, bool) {
    return true;
}
bool Splash_Show_Image(const char*, int) {
    return true;
}
bool Splash_Show_Text(const char*, int) {
    return true;
}
bool Splash_Is_Shown_In_Main() {
    return false;
}
void Splash_Close_In_Main() {}
void StopShow() {}
void AdaptWindow() {}
void SetPriority() {}
const char* ZQGetFileName() {
    return nullptr;
}

bool ShouldDisplaySplash() {
    return false;
}

void DrawLogo(int) {}
void ProcessMessages() {}
void INITIALIZE_PlatformSpecific() {}
void FINALIZE_PlatformSpecific() {}
void Run_Terminate() {}
