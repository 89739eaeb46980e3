// The message window on SDL2 and OpenGL.
//
// What must stay true:
//  - the modal loop runs inside the game step that asked for it, with the
//    game paused; every frame is bracketed like a game frame (the view's
//    render brackets around the renderer's scene), and the scene the step
//    was drawing in is open again when the loop returns;
//  - the draw colour, alpha, text alignment, matrices and view port the game
//    had are put back after every frame, so the game draws on as before;
//  - a click counts on release: the mouse button was held at the previous
//    frame and is up now, over the button;
//  - quitting (the window closed) ends the loop as cancelled and the quit is
//    queued again for the application's own loop;
//  - no run waits for a user where nothing can be shown: without a view, or
//    headless, the window answers at once.
#include "platform/message_window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/base/console.h"
#include "core/base/matrix.h"
#include "core/os/timing.h"
#include "core/settings/run_globals.h"
#include "model/assets/sprite.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/datafile/options.h"
#include "platform/gamepads.h"
#include "platform/gl_view.h"
#include "platform/input_capture.h"
#include "platform/key_map.h"
#include "platform/runner_app.h"
#include "platform/shell_windows.h"
#include "platform/window.h"
#include "render/draw_primitives.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/render_target.h"
#include "render/view.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/text.h"
#include "world/input/input_state.h"

WindowMessage windowMessage;

namespace {

constexpr int64_t kFrameMicros = 50000;
constexpr size_t kMessageBytes = 250;
constexpr size_t kButtonBytes = 100;
constexpr int kDefaultButtonHeight = 20;
constexpr int kKeyBackspace = 8, kKeyReturn = 13, kKeyEscape = 27, kKeyDelete = 46;

// Frames drawn in get-string mode, for the caret's blink.
int nFrame = 0;
// The field shows stars in place of its text (a password).
bool g_hiddenField = false;
// Run_Paused as the window found it.
bool g_pausedBefore = false;

// The longest head of `text` of at most `limit` bytes that ends on a whole
// UTF-8 character.
std::string Head(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

void DropLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
}

size_t CharacterCount(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

void SetColour(int r, int g, int b) {
    ZQVTL_draw_set_colour(GR_Draw_Create_Color(r, g, b));
    ZQVTL_draw_set_alpha(1.0f);
}

const CSprite* ButtonSprite() {
    return windowMessage.buttonSprite >= 0 ? Sprite_Data(windowMessage.buttonSprite) : nullptr;
}

// The mouse in render coordinates: the device may have more pixels than the
// view has points (a high-density display).
void MouseInRender(int renderWidth, int renderHeight, int* x, int* y) {
    *x = g_DeviceWidth > 0 ? static_cast<int>(static_cast<int64_t>(g_MouseX) * renderWidth / g_DeviceWidth)
                           : g_MouseX;
    *y = g_DeviceHeight > 0 ? static_cast<int>(static_cast<int64_t>(g_MouseY) * renderHeight / g_DeviceHeight)
                            : g_MouseY;
}

// ---------------------------------------------------------------------------
// [SECTION] drawing one frame

void RenderBackground(const MessageRect& r) {
    const CBackground* back =
        windowMessage.background >= 0 ? Background_Data(windowMessage.background) : nullptr;
    const auto x = static_cast<float>(r.x), y = static_cast<float>(r.y);
    if (back != nullptr &&
        back->DrawStretched(x, y, static_cast<float>(r.width), static_cast<float>(r.height), 0xFFFFFF, 1.0f))
        return;
    SetColour(128, 128, 128);
    ZQVTL_draw_rectangle(x, y, x + static_cast<float>(r.width), y + static_cast<float>(r.height), false);
}

// Centred on the rectangle's middle, top at its top; the half width is an
// integer rounded toward zero.
void DrawCentred(const std::string& text, const MessageRect& r, int separation) {
    const int textWidth = GR_Text_Width(text.c_str(), separation, r.width);
    const auto half = static_cast<int>(static_cast<double>(r.width) * 0.5);
    GR_Text_Draw(static_cast<float>(r.x + half - textWidth / 2), static_cast<float>(r.y), text.c_str(),
                 separation, r.width);
}

void RenderMessage(const MessageRect& r) {
    const MessageRect inset{r.x + 30, r.y + 50, r.width - 60, r.height - 100};
    SetColour(0, 0, 0);
    DrawCentred(Head(windowMessage.message, kMessageBytes), inset, 20);
}

void RenderGetString(const MessageRect& r) {
    const auto x = static_cast<float>(r.x);
    const float cy = static_cast<float>(r.y) + static_cast<float>(r.height) * 0.5f;
    SetColour(192, 192, 192);
    ZQVTL_draw_rectangle(x + 40, cy - 10, x + static_cast<float>(r.width) - 40, cy + 10, false);
    const std::string shown = g_hiddenField ? std::string(CharacterCount(windowMessage.getStringText), '*')
                                            : Head(windowMessage.getStringText, kMessageBytes);
    const int maxWidth = r.width - 100;
    SetColour(0, 0, 0);
    GR_Text_Draw(x + 50, cy - 10, shown.c_str(), 20, maxWidth);
    ++nFrame;
    if (nFrame % 3 == 0) {
        const float caret = x + 50 + static_cast<float>(GR_Text_Width(shown.c_str(), 20, maxWidth));
        ZQVTL_draw_rectangle(caret, cy - 8, caret + 2, cy + 8, false);
    }
}

bool RenderButton(int index, const MessageRect& b, int mouseX, int mouseY, const char* text) {
    MessageButton& button = windowMessage.button[index];
    const bool over = mouseX >= b.x && mouseX < b.x + b.width && mouseY >= b.y && mouseY < b.y + b.height;
    const bool held = g_DoMouseButton != 0;
    const bool clicked = !held && button.bMouseWasDownOver && over;
    const auto x = static_cast<float>(b.x), y = static_cast<float>(b.y);
    const auto x2 = static_cast<float>(b.x + b.width), y2 = static_cast<float>(b.y + b.height);
    const CSprite* sprite = ButtonSprite();
    if (sprite != nullptr) {
        int frame = !over ? 0 : held ? 2 : 1;
        if (frame >= sprite->m_numb) frame = 0;
        sprite->DrawStretched(frame, x, y, static_cast<float>(b.width), static_cast<float>(b.height),
                              0xFFFFFF, 1.0f);
    } else {
        if (!over)
            SetColour(64, 64, 64);
        else if (!held)
            SetColour(192, 192, 255);
        else
            SetColour(192, 192, 192);
        ZQVTL_draw_rectangle(x, y, x2, y2, false);
        SetColour(0, 0, 0);
        ZQVTL_draw_rectangle(x, y, x2, y2, true);
    }
    SetColour(0, 0, 0);
    DrawCentred(Head(text, kButtonBytes), b, 10);
    button.bMouseWasDownOver = held;
    return clicked;
}

// The button clicked this frame (1 to 3), else 0.
int RenderButtons(const MessageRect& r, int renderWidth, int renderHeight) {
    const CSprite* sprite = ButtonSprite();
    MessageRect rects[3];
    int indices[3];
    const int n = Message_ButtonLayout(windowMessage, r, sprite != nullptr ? sprite->m_width : 0,
                                       sprite != nullptr ? sprite->m_height : 0, rects, indices);
    int mouseX = 0, mouseY = 0;
    MouseInRender(renderWidth, renderHeight, &mouseX, &mouseY);
    int clicked = 0;
    for (int i = 0; i < n; ++i) {
        const std::string& text = windowMessage.button[indices[i]].text;
        const char* label = text.empty() ? "OK" : text.c_str();
        if (RenderButton(indices[i], rects[i], mouseX, mouseY, label) && clicked == 0)
            clicked = indices[i] + 1;
    }
    return clicked;
}

// Backspace and Delete remove the last character, Return confirms, Escape
// cancels; a held key repeats its edit.
int g_pendingEdit = 0;
void EditKey(int virtualKey) {
    if (windowMessage.messageMode != 1) return;
    if (virtualKey == kKeyBackspace || virtualKey == kKeyDelete)
        DropLastCharacter(windowMessage.getStringText);
    else if (virtualKey == kKeyReturn)
        g_pendingEdit = kMessageConfirmed;
    else if (virtualKey == kKeyEscape)
        g_pendingEdit = kMessageCancelled;
}

// The game's drawing state that a frame changes, put back after it.
struct SavedDrawState {
    uint32_t colour = Draw_Color;
    int32_t alpha = Draw_Alpha;
    int halign = GR_Text_Get_HAlign();
    int valign = GR_Text_Get_VAlign();
    int32_t viewport[4] = {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h};
    float view[16] = {}, projection[16] = {};
    SavedDrawState() {
        Graphics::GetMatrix(eMatrix_View, view);
        Graphics::GetMatrix(eMatrix_Projection, projection);
    }
    ~SavedDrawState() {
        Graphics::Flush();
        Graphics::SetViewPort(viewport[0], viewport[1], viewport[2], viewport[3]);
        Graphics::SetMatrix(eMatrix_View, view);
        Graphics::SetMatrix(eMatrix_Projection, projection);
        GR_Text_Set_HAlign(halign);
        GR_Text_Set_VAlign(valign);
        Draw_Color = colour;
        Draw_Alpha = alpha;
    }
    SavedDrawState(const SavedDrawState&) = delete;
    SavedDrawState& operator=(const SavedDrawState&) = delete;
};

// Render coordinates over the whole device: (0, 0) at the top left.
void SetRenderView(int renderWidth, int renderHeight) {
    GR_D3D_Set_View_Port(0, 0, g_DeviceWidth, g_DeviceHeight);
    zqMatrix projection;
    zqMatrix::OrthoLH(&projection, static_cast<float>(renderWidth),
                      -static_cast<float>(renderHeight) * static_cast<float>(g_RenderTargetActive), 1.0f,
                      32000.0f);
    Graphics::SetMatrix(eMatrix_Projection, projection.m);
    zqMatrix view = zqMatrix::Identity();
    view.m[12] = -static_cast<float>(renderWidth / 2);
    view.m[13] = -static_cast<float>(renderHeight / 2);
    view.m[14] = 1;
    Graphics::SetMatrix(eMatrix_View, view.m);
}

void EnterMessageWindowMode(int mode) {
    windowMessage.messageMode = mode;
    windowMessage.bIsInMessageMode = true;
    windowMessage.nButtonHit = 0;
    for (MessageButton& b : windowMessage.button) b.bMouseWasDownOver = false;
    nFrame = 0;
    g_pendingEdit = 0;
    g_pausedBefore = Run_Paused;
    Run_Paused = true;
}

// A game paused before the window opened (from the debug window, while a
// draw event showed it) stays paused after it.
void ExitMessageWindowMode(int hit) {
    windowMessage.bIsInMessageMode = false;
    windowMessage.nButtonHit = hit;
    Run_Paused = g_pausedBefore;
    Input_ClearKeys();
}

// ---------------------------------------------------------------------------
// [SECTION] the modal loop

// Events while the window is up: input goes to the input state as always
// (the mouse and buttons the window reads), typed text to the field, a
// quit or a closed window ends the loop and is kept for the application.
void PumpEvents(std::vector<SDL_Event>* kept) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        const bool closing =
            e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
        if (closing) {
            kept->push_back(e);
            if (windowMessage.bIsInMessageMode) ExitMessageWindowMode(kMessageCancelled);
            continue;
        }
        if (ShellWindows_HandleEvent(e)) {
            // Stop in the debug window quits: this window closes as it does
            // when the game is closed.
            const bool quitting =
                macRunnerDelegate != nullptr && macRunnerDelegate->engineState() == kStateQuit;
            if (quitting && windowMessage.bIsInMessageMode) ExitMessageWindowMode(kMessageCancelled);
            continue;
        }
        if (e.type == SDL_TEXTINPUT && windowMessage.messageMode == 1) {
            windowMessage.getStringText += e.text.text;
            continue;
        }
        if (e.type == SDL_KEYDOWN) EditKey(Platform_VirtualKeyForScancode(e.key.keysym.scancode));
        if (Input_HandleEvent(e) || Gamepad_HandleEvent(e)) continue;
        if (e.type != SDL_WINDOWEVENT) continue;
        Window_HandleEvent(e);
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && ZQGLView::Main() != nullptr)
            ZQGLView::Main()->reshape();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_OSPauseEventRaised = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_OSPauseEventRaised = false;
    }
}

bool CanShow() {
    const ZQGLView* view = ZQGLView::Main();
    return !g_fHeadless && view != nullptr && view->ContextCreated() && SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

// A frame of the message window's own, into the view's frame (its primary
// target, else the window) whatever surface the game was drawing into.
void beginFrameHighScore() {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr) return;
    view->beginRender(false);
    view->bindFrameTarget();
    g_RenderTargetActive = 1;
    Input_UpdateEvents();
    GR_D3D_Start_Frame();
}

void endFrameHighScore() {
    ZQGLView* view = ZQGLView::Main();
    if (view == nullptr) return;
    GR_D3D_Finish_Frame(true);
    view->endRender(true);
}

void processHighScoreChars() {
    for (int key = 28; key <= 127; ++key) {
        if (g_mac_keysDownEdge[key] == 0) continue;
        g_mac_keysDownEdge[key] = 0;
        int n = 0;
        while (n < kIOStringMax && _IO_InputString[n] != 0) ++n;
        if (key == kKeyDelete) {
            if (n > 0) _IO_InputString[n - 1] = 0;
        } else if (n < kIOStringMax) {
            _IO_InputString[n] = static_cast<uint16_t>(key);
            _IO_InputString[n + 1] = 0;
        }
    }
}

namespace {

// Runs the window in `mode` until it closes; answers how it closed.
int RunMessageWindow(int mode) {
    ZQGLView* view = ZQGLView::Main();
    const bool textWasOn = SDL_IsTextInputActive() == SDL_TRUE;
    if (mode == 1) SDL_StartTextInput();
    // The step was drawing in an open scene; each message frame is a scene of
    // its own, and the step's is open again afterwards.
    const bool sceneWasOpen = begin_end != 0;
    if (sceneWasOpen) GR_D3D_Finish_Frame(false);
    // A draw event may have shown it while drawing into a surface (the
    // application surface at least): the window is drawn into the window,
    // and the surface is the target again afterwards.
    const RenderBufferEntry target = topRenderBufferStack();
    const int32_t targetActive = g_RenderTargetActive;
    const int32_t viewport[4] = {old_view_port_x, old_view_port_y, old_view_port_w, old_view_port_h};
    std::vector<SDL_Event> kept;
    EnterMessageWindowMode(mode);
    while (windowMessage.bIsInMessageMode) {
        Timing_Doze(kFrameMicros);
        PumpEvents(&kept);
        if (!windowMessage.bIsInMessageMode) break;
        beginFrameHighScore();
        Message_UpdateRenderMessageWindow(view->renderWidth(), view->renderHeight());
        endFrameHighScore();
    }
    g_RenderTargetActive = targetActive;
    bindFBO(target.frameBuffer, target.width, target.height);
    Graphics::SetViewPort(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (sceneWasOpen) GR_D3D_Start_Frame();
    if (mode == 1 && !textWasOn) SDL_StopTextInput();
    for (SDL_Event& e : kept) SDL_PushEvent(&e);
    return windowMessage.nButtonHit;
}

void ReleaseOldMessageData() {
    windowMessage.message.clear();
    windowMessage.getStringText.clear();
    for (MessageButton& b : windowMessage.button) b.text.clear();
}

const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

// ---------------------------------------------------------------------------
// [SECTION] layout

MessageRect Message_WindowRect(const WindowMessage& w, int renderWidth, int renderHeight) {
    MessageRect r;
    r.x = w.positionX != 0 ? w.positionX : static_cast<int>(0.25 * renderWidth);
    r.y = w.positionY != 0 ? w.positionY : static_cast<int>(0.25 * renderHeight);
    r.width = w.width != 0 ? w.width : static_cast<int>(0.5 * renderWidth);
    r.height = w.height != 0 ? w.height : static_cast<int>(0.5 * renderHeight);
    return r;
}

// Centres: the middle for one button, thirds for two, quarters for three,
// three quarters across in get-string mode. Without a sprite one button is
// half the window wide; two or three would get the width left after their
// spacing, which is none, so each takes three quarters of the distance
// between centres instead.
int Message_ButtonLayout(const WindowMessage& w, const MessageRect& r, int spriteWidth, int spriteHeight,
                         MessageRect rects[3], int indices[3]) {
    int n = 0;
    for (int b = 0; b < 3; ++b)
        if (!w.button[b].text.empty()) indices[n++] = b;
    if (n == 0) indices[n++] = 0; // a window must have a way to close
    const int spacing = n == 1 ? r.width / 4 : r.width / (n + 1);
    const bool sprite = spriteWidth > 0 && spriteHeight > 0;
    const int bw = sprite ? spriteWidth : n == 1 ? r.width - 2 * spacing : spacing * 3 / 4;
    const int bh = sprite ? spriteHeight : kDefaultButtonHeight;
    for (int i = 0; i < n; ++i) {
        int cx = 0;
        if (w.messageMode == 1)
            cx = r.width * 3 / 4;
        else if (n == 1)
            cx = r.width / 2;
        else
            cx = r.width / (n + 1) * (i + 1);
        rects[i] = {r.x + cx - bw / 2, r.y + r.height - 20 - bh, bw, bh};
    }
    return n;
}

bool Message_UpdateRenderMessageWindow(int renderWidth, int renderHeight) {
    if (!windowMessage.bIsInMessageMode) return false;
    const SavedDrawState saved;
    GR_Text_Set_HAlign(0);
    GR_Text_Set_VAlign(0);
    SetRenderView(renderWidth, renderHeight);
    const MessageRect r = Message_WindowRect(windowMessage, renderWidth, renderHeight);
    RenderBackground(r);
    RenderMessage(r);
    if (windowMessage.messageMode == 1) RenderGetString(r);
    const int clicked = RenderButtons(r, renderWidth, renderHeight);
    int hit = g_pendingEdit;
    g_pendingEdit = 0;
    if (hit == 0 && clicked != 0) hit = windowMessage.messageMode == 1 ? kMessageConfirmed : clicked;
    if (hit == 0) return false;
    ExitMessageWindowMode(hit);
    return true;
}

// ---------------------------------------------------------------------------
// [SECTION] entry points

int Message_ShowMessage(const char* text, const char* button1, const char* button2, const char* button3) {
    if (!Run_Running) {
        dbg_csol->Output("Messages are disabled whilst game is quitting on Mac (%s)\n", OrEmpty(text));
        return 0;
    }
    if (!CanShow()) return 0;
    ReleaseOldMessageData();
    windowMessage.message = OrEmpty(text);
    windowMessage.button[0].text = OrEmpty(button1);
    windowMessage.button[1].text = OrEmpty(button2);
    windowMessage.button[2].text = OrEmpty(button3);
    g_hiddenField = false;
    const int hit = RunMessageWindow(0);
    return hit >= 1 && hit <= 3 ? hit : 0;
}

bool MessageWindow_GetString(const char* prompt, const char* defaultText, bool hidden, std::string* text) {
    *text = OrEmpty(defaultText);
    if (!CanShow()) return false;
    ReleaseOldMessageData();
    windowMessage.message = OrEmpty(prompt);
    windowMessage.button[0].text = "Ok";
    windowMessage.getStringText = OrEmpty(defaultText);
    g_hiddenField = hidden;
    const int hit = RunMessageWindow(1);
    g_hiddenField = false;
    dbg_csol->Output("Exiting message loop\n");
    if (hit != kMessageConfirmed) {
        text->clear();
        return false;
    }
    *text = windowMessage.getStringText;
    return true;
}

void Message_GetString(const char* prompt, const char* defaultText, char* buffer, size_t size) {
    std::string text;
    MessageWindow_GetString(prompt, defaultText, false, &text);
    if (buffer == nullptr || size == 0) return;
    const std::string fitted = Head(text, size - 1);
    std::memcpy(buffer, fitted.data(), fitted.size());
    buffer[fitted.size()] = '\0';
}

void Message_SetBackground(int background) {
    windowMessage.background = Background_Data(background) != nullptr ? background : -1;
}

void Message_SetButtonSprite(int sprite) {
    if (Sprite_Exists(sprite)) windowMessage.buttonSprite = sprite;
}

void MessageWindow_Reset() {
    windowMessage = WindowMessage{};
    nFrame = 0;
    g_hiddenField = false;
    g_pendingEdit = 0;
    g_pausedBefore = false;
}
