// What the interaction built-ins ask of the platform above the library: its
// dialogs, in-game message window, file panels and synthetic keys. Filled by
// the platform (Platform_InstallDialogHooks); unset, every dialog answers as
// a cancelled one and keys are not synthesised.
#pragma once

#include "core/values/ref_string.h" // ZQStrDup

struct DialogHooks {
    void (*showMessage)(const char* text) = nullptr;
    int (*question)(const char* caption, const char* text) = nullptr;
    bool (*input)(const char* caption, const char* prompt, const char* defaultText, char** out) = nullptr;
    int (*showMessageAsync)(const char* caption, const char* text) = nullptr;
    int (*questionAsync)(const char* caption, const char* text) = nullptr;
    int (*inputAsync)(const char* caption, const char* prompt, const char* defaultText) = nullptr;
    int (*loginAsync)(const char* userName, const char* password) = nullptr;
    int (*messageShow)(const char* text, const char* button1, const char* button2,
                       const char* button3) = nullptr;
    void (*messageSetBackground)(int background) = nullptr;
    void (*messageSetButtonSprite)(int sprite) = nullptr;
    char* (*openFileName)(const char* filter, const char* name, const char* folder,
                          const char* title) = nullptr;
    char* (*saveFileName)(const char* filter, const char* name, const char* folder,
                          const char* title) = nullptr;
    void (*fakeKeyDown)(int key) = nullptr;
    void (*fakeKeyUp)(int key) = nullptr;
};
extern DialogHooks g_dialogHooks;

// ---- the platform's dialogs. Modal ones block until closed.

inline void ShowMessage(const char* text) {
    if (g_dialogHooks.showMessage) g_dialogHooks.showMessage(text);
}
// 1 for yes, 0 for no (and for a dialog that could not be shown).
inline int InputQuery_Question(const char* caption, const char* text) {
    return g_dialogHooks.question ? g_dialogHooks.question(caption, text) : 0;
}
// A memory-manager copy of the entered text in *out (the caller frees it);
// false, with *out a copy of the default, when cancelled.
inline bool InputQuery_Input(const char* caption, const char* prompt, const char* defaultText, char** out) {
    if (g_dialogHooks.input) return g_dialogHooks.input(caption, prompt, defaultText, out);
    *out = ZQStrDup(defaultText != nullptr ? defaultText : "");
    return false;
}
// Asynchronous dialogs: the request id; the answer arrives as an asynchronous
// dialog event. -1: no request was made.
inline int InputQuery_ShowMessageASync(const char* caption, const char* text) {
    return g_dialogHooks.showMessageAsync ? g_dialogHooks.showMessageAsync(caption, text) : -1;
}
inline int InputQuery_QuestionAsync(const char* caption, const char* text) {
    return g_dialogHooks.questionAsync ? g_dialogHooks.questionAsync(caption, text) : -1;
}
inline int InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText) {
    return g_dialogHooks.inputAsync ? g_dialogHooks.inputAsync(caption, prompt, defaultText) : -1;
}
inline int InputQuery_LoginASync(const char* userName, const char* password) {
    return g_dialogHooks.loginAsync ? g_dialogHooks.loginAsync(userName, password) : -1;
}
// The in-game message window with up to three buttons: the pressed button's
// number, 0 when nothing could be shown.
inline int Message_ShowMessage(const char* text, const char* button1, const char* button2,
                               const char* button3) {
    return g_dialogHooks.messageShow ? g_dialogHooks.messageShow(text, button1, button2, button3) : 0;
}
inline void Message_SetBackground(int background) {
    if (g_dialogHooks.messageSetBackground) g_dialogHooks.messageSetBackground(background);
}
inline void Message_SetButtonSprite(int sprite) {
    if (g_dialogHooks.messageSetButtonSprite) g_dialogHooks.messageSetButtonSprite(sprite);
}
// The open and save panels: a memory-manager copy of the chosen path, or null
// when cancelled.
inline char* ZQGetOpenFileName(const char* filter, const char* name, const char* folder, const char* title) {
    return g_dialogHooks.openFileName ? g_dialogHooks.openFileName(filter, name, folder, title) : nullptr;
}
inline char* ZQGetSaveFileName(const char* filter, const char* name, const char* folder, const char* title) {
    return g_dialogHooks.saveFileName ? g_dialogHooks.saveFileName(filter, name, folder, title) : nullptr;
}
// Synthetic key events, seen at the next latch.
inline void Interaction_FakeKeyDown(int key) {
    if (g_dialogHooks.fakeKeyDown) g_dialogHooks.fakeKeyDown(key);
}
inline void Interaction_FakeKeyUp(int key) {
    if (g_dialogHooks.fakeKeyUp) g_dialogHooks.fakeKeyUp(key);
}
