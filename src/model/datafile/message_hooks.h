// The platform's message box as reading and preparing the data file reach
// it: the error window, which also logs the text. Filled by the platform
// (Platform_InstallMessageHooks); unset, as in a program without the
// platform, the message goes to the release console.
#pragma once

struct MessageHooks {
    // Shows the text and puts it on standard error.
    void (*show)(const char* text) = nullptr;
};
extern MessageHooks g_messageHooks;

// The platform's message box, else the release console. True when the
// platform took it: its error window also puts the text on standard error.
bool GameLoad_ShowMessage(const char* text);
