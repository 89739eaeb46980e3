// This platform's answers to the platform-specific calls of the run and of
// the interaction built-ins: no message pump, no splash screen (a splash
// "shown" is over at once), nothing to set up or take down.
#pragma once

bool Splash_Show_Movie(const char* file, bool loop);
bool Splash_Show_Image(const char* file, int delay);
bool Splash_Show_Text(const char* file, int delay);
bool Splash_Is_Shown_In_Main();
void Splash_Close_In_Main();
void StopShow();
void AdaptWindow();
void SetPriority();
const char* ZQGetFileName();

// Platform hooks of this platform.
bool ShouldDisplaySplash();
void DrawLogo(int frame);
void ProcessMessages();
// Nothing to set up or take down, and nothing to end beyond the run itself.
void INITIALIZE_PlatformSpecific();
void FINALIZE_PlatformSpecific();
void Run_Terminate();
