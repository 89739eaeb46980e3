// The platform's message box as reading and preparing the data file reach
// it: the error window, which also logs the text. Filled by the platform
// (Platform_InstallMessageHooks); unset, as in a program without the
// platform, the message goes to the release console.
#pragma once

struct MessageHooks {
    void (*show)(const char* text) = nullptr;
};
extern MessageHooks g_messageHooks;

// The platform's message box, else the release console.
void GameLoad_ShowMessage(const char* text);
