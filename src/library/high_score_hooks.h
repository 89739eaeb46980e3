// What the highscore built-ins ask of io above the library: the highscore
// table, ten entries numbered 1 to 10. Filled by io
// (Io_InstallHighScoreHooks); unset, every entry is empty and changes are
// dropped.
#pragma once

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
extern HighScoreHooks g_highScoreHooks;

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
