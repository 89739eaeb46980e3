// The message window: a text with up to three buttons, or a one-line text
// field (the get-string mode), drawn by the runtime itself in the game's own
// view (so also in full screen) while the game waits. Its modal loop draws a
// frame every 50 ms and takes SDL's events in between, so clicks, keys and
// typed text reach it; the text field takes SDL's text-input events, so any
// letter the keyboard types arrives as typed.
#pragma once

#include <cstddef>
#include <string>

// The window's rectangle and a button's, in render coordinates.
struct MessageRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct MessageButton {
    // A mouse button was held at the previous frame.
    bool bMouseWasDownOver = false;
    std::string text;
};

// The window's record. Rectangle fields of 0 take their default (the middle
// half of the view); nothing sets them on this platform yet.
struct WindowMessage {
    bool bIsInMessageMode = false;
    int messageMode = 0; // 0 message with buttons, 1 get-string
    int positionX = 0, positionY = 0, width = 0, height = 0;
    int background = -1;   // background resource, -1 none
    int buttonSprite = -1; // sprite resource, -1 none
    std::string message;
    std::string getStringText;
    MessageButton button[3];
    // How the window closed: the button clicked (1 to 3), kConfirmed by
    // Return in get-string mode, kCancelled by Escape or by quitting.
    int nButtonHit = 0;
};
inline constexpr int kMessageConfirmed = 4;
inline constexpr int kMessageCancelled = -1;

extern WindowMessage windowMessage;

// The window's rectangle in a view of the given render size.
MessageRect Message_WindowRect(const WindowMessage& w, int renderWidth, int renderHeight);

// The buttons shown and their rectangles in window `r`: the buttons whose
// text is not empty, in order, or one "OK" stand-in (index 0) when all three
// are empty. `spriteWidth` and `spriteHeight` are the button sprite's size,
// 0 without one. Answers how many; indices[] says which button each is.
int Message_ButtonLayout(const WindowMessage& w, const MessageRect& r, int spriteWidth, int spriteHeight,
                         MessageRect rects[3], int indices[3]);

// The message with up to three buttons (zero-terminated UTF-8 texts): the
// button clicked (1 to 3; 1 for the "OK" shown when all three are empty), 0
// when nothing could be shown (no view, a headless run, the game quitting)
// or the window was closed by quitting.
int Message_ShowMessage(const char* text, const char* button1, const char* button2, const char* button3);

// The get-string window: the text typed into *text (which starts as
// `defaultText`); true when confirmed (Return or its "Ok" button), false when
// cancelled or nothing could be shown (then *text is the default). With
// `hidden` the field shows a star for each character (a password).
bool MessageWindow_GetString(const char* prompt, const char* defaultText, bool hidden, std::string* text);

// The same into a buffer of `size` bytes: the text cut at a whole character
// so that it and its terminator fit.
void Message_GetString(const char* prompt, const char* defaultText, char* buffer, size_t size);

// The images of the next messages: a background and a button sprite by
// resource index. An unknown background shows none; an unknown sprite keeps
// the one set before.
void Message_SetBackground(int background);
void Message_SetButtonSprite(int sprite);

// One frame of the window into the current frame (what the modal loop draws
// between its frame brackets); true once it closed (a click, Return).
bool Message_UpdateRenderMessageWindow(int renderWidth, int renderHeight);

// The frame brackets of the window's loop (the view's render brackets around
// the renderer's scene, drawing into the window), and the highscore entry's
// editing: each pressed edge of the keys 28 to 127 is used once, key 46
// removing the last character of the input string and any other appended
// while it holds fewer than 1024. Nothing in the runtime calls the last.
void beginFrameHighScore();
void endFrameHighScore();
void processHighScoreChars();

void MessageWindow_Reset();
