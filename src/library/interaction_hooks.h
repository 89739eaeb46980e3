// What the interaction built-ins ask of modules above the library, as hook
// tables each filled by its owner at start-up; an unset hook answers as a game
// with no such module.
//
//  - DialogHooks: the platform's dialogs, in-game message window, file panels
//    and synthetic keys (Platform_InstallDialogHooks). Unset, every dialog
//    answers as a cancelled one and keys are not synthesised.
//  - HighScoreHooks: the highscore table, ten entries numbered 1 to 10
//    (io's, Io_InstallHighScoreHooks). Unset, every entry is empty and
//    changes are dropped.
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
extern DialogHooks g_dialogHooks; // library/interaction_builtins.cpp

struct HighScoreHooks {
    void (*show)(int score) = nullptr;
    void (*clear)() = nullptr;
    void (*add)(const char* name, int score) = nullptr;
    int (*value)(int n) = nullptr;
    const char* (*name)(int n) = nullptr;
    void (*setBackground)(int background) = nullptr;
    void (*setBorder)(bool border) = nullptr;
    void (*setColors)(int back, int colour1, int colour2) = nullptr;
    void (*setFont)(const char* name, int size) = nullptr;
    void (*setStrings)(const char* caption, const char* nobody, const char* escape) = nullptr;
};
extern HighScoreHooks g_highScoreHooks; // library/interaction_builtins.cpp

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

// ---- the highscore table; callers pass only 1 to 10 as entries.

inline void HighScore_Show(int score) {
    if (g_highScoreHooks.show) g_highScoreHooks.show(score);
}
inline void HighScore_Clear() {
    if (g_highScoreHooks.clear) g_highScoreHooks.clear();
}
inline void HighScore_Add(const char* name, int score) {
    if (g_highScoreHooks.add) g_highScoreHooks.add(name, score);
}
inline int HighScore_Value(int n) {
    return g_highScoreHooks.value ? g_highScoreHooks.value(n) : 0;
}
inline const char* HighScore_Name(int n) {
    return g_highScoreHooks.name ? g_highScoreHooks.name(n) : "";
}
// The display settings (nothing on this platform draws them). Texts are
// copied.
inline void HighScore_SetBackground(int background) {
    if (g_highScoreHooks.setBackground) g_highScoreHooks.setBackground(background);
}
inline void HighScore_SetBorder(bool border) {
    if (g_highScoreHooks.setBorder) g_highScoreHooks.setBorder(border);
}
inline void HighScore_SetColors(int back, int colour1, int colour2) {
    if (g_highScoreHooks.setColors) g_highScoreHooks.setColors(back, colour1, colour2);
}
inline void HighScore_SetFont(const char* name, int size) {
    if (g_highScoreHooks.setFont) g_highScoreHooks.setFont(name, size);
}
inline void HighScore_SetStrings(const char* caption, const char* nobody, const char* escape) {
    if (g_highScoreHooks.setStrings) g_highScoreHooks.setStrings(caption, nobody, escape);
}
