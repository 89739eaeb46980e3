// Dialogs: messages, yes/no questions and the error window through SDL's
// message boxes (the one box of shell_windows.h); text input and login (SDL
// has none) through the message window's get-string mode, drawn in the
// game's own view. Asynchronous dialogs wait in a queue and are shown one at
// a time, oldest first. With no video (headless runs, tests) no box is
// shown: messages go to the log, questions answer no and text input answers
// cancelled. A box SDL fails to show answers the same, and its title, text
// and SDL's reason go to standard error. Texts are always passed on as
// texts, never formats. The blocking message, question and text input keep
// the debugger link served while they wait. The library's interaction
// built-ins reach these through its dialog hooks, which
// Platform_InstallDialogHooks fills (with the synthetic keys of
// input_capture.cpp).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/error_window_hooks.h"
#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"
#include "data/ds_map.h"
#include "io/debugger.h"
#include "library/dialog_hooks.h"
#include "library/interaction_builtins.h"
#include "model/datafile/message_hooks.h"
#include "platform/dialogs.h"
#include "platform/file_panels.h"
#include "platform/input_capture.h"
#include "platform/message_window.h"
#include "platform/shell_windows.h"
#include "world/step/async_events.h"

DIALOG_REQ_CONTEXT* g_pFirstDialog = nullptr;
int g_idDialog = -1;

namespace {

constexpr int kAsyncDialog = 63;

const char* CaptionOr(const char* caption) {
    if (caption != nullptr) return caption;
    return g_pWindowCaption != nullptr ? g_pWindowCaption : "";
}

// The pressed button's index, or -1 when none was (nothing shown, closed,
// or a box that failed, which says so on standard error).
int Ask(const char* caption, const char* text, const char* const* buttons, int count, int returnButton,
        int escapeButton) {
    ShellBoxRequest box;
    box.title = CaptionOr(caption);
    box.text = text;
    box.buttons = buttons;
    box.count = count;
    box.returnButton = returnButton;
    box.escapeButton = escapeButton;
    return ShellWindows_ShowBox(box);
}

int AskYesNo(const char* caption, const char* text) {
    const char* const buttons[] = {"No", "Yes"};
    return Ask(caption, text, buttons, 2, 1, 0) == 1 ? 1 : 0;
}

// An "OK" box whose text, or the error's, is always on standard error too,
// shown or not.
void ShowOkBox(const char* title, const char* text, bool error) {
    const char* const ok[] = {"OK"};
    ShellBoxRequest box;
    box.title = title;
    box.text = text;
    box.buttons = ok;
    box.count = 1;
    box.error = error;
    box.textOnConsole = true;
    ShellWindows_ShowBox(box);
}

const DialogDebuggerLink kDebuggerLink = {DebuggerIsConnected, DebuggerRunBackgroundMessageLoop,
                                          DebuggerStopBackgroundMessageLoop};
const DialogDebuggerLink* s_debugger = &kDebuggerLink;

// A modal dialog blocks the main thread: while a debugger is connected its
// link is served from the background loop for as long as the dialog waits.
template <typename Dialog>
auto WithDebuggerServed(Dialog dialog) {
    const bool connected = s_debugger->isConnected();
    if (connected) s_debugger->runBackgroundLoop();
    auto answer = dialog();
    if (connected) s_debugger->stopBackgroundLoop();
    return answer;
}

void ShowMessageBox(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    ShowOkBox(CaptionOr(nullptr), text, false);
}

void Box_ShowMessage(const char* text) {
    if (text == nullptr) text = "";
    WithDebuggerServed([text] {
        ShowMessageBox(text);
        return 0;
    });
}

int Box_InputQuery_Question(const char* caption, const char* text) {
    return WithDebuggerServed([caption, text] { return AskYesNo(caption, text != nullptr ? text : ""); });
}

// The entered text, or "" when the window was closed with Escape; the
// default when no window could be shown.
bool Box_InputQuery_Input(const char*, const char* prompt, const char* defaultText, char** out) {
    std::string text;
    const bool confirmed =
        WithDebuggerServed([&] { return MessageWindow_GetString(prompt, defaultText, false, &text); });
    *out = ZQStrDup(text.c_str());
    return confirmed;
}

int Box_InputQuery_ShowMessageASync(const char* caption, const char* text) {
    return DIALOG_REQ_CONTEXT::AddMessageDialog(CaptionOr(caption), text);
}

int Box_InputQuery_QuestionAsync(const char* caption, const char* text) {
    return DIALOG_REQ_CONTEXT::AddQuestionDialog(CaptionOr(caption), text);
}

int Box_InputQuery_InputAsync(const char* caption, const char* prompt, const char* defaultText) {
    return DIALOG_REQ_CONTEXT::AddInputDialog(CaptionOr(caption), prompt, defaultText);
}

int Box_InputQuery_LoginASync(const char* userName, const char* password) {
    return DIALOG_REQ_CONTEXT::AddLoginDialog(userName, password);
}

// ---------------------------------------------------------------------------
// [SECTION] the default panels
//
// Messages and questions are SDL's message boxes (none without video: a
// message counts as read, a question as answered no). SDL has no text-input
// or login panel: those are the message window's text field, and answer at
// once as cancelled where it cannot be shown.

void Panel_Message(const char*, const char* text, int id) {
    ShowMessageBox(text != nullptr ? text : "");
    InputQuery_SetResult(id, 1, "OK");
}

void Panel_Question(const char* caption, const char* text, int id) {
    const bool yes = AskYesNo(caption, text != nullptr ? text : "") == 1;
    InputQuery_SetResult(id, yes ? 1 : 0, yes ? "1" : "0");
}

// The caption is not shown: the window has no title bar.
void Panel_Input(const char*, const char* prompt, const char* defaultText, int id) {
    std::string text;
    const bool confirmed = MessageWindow_GetString(prompt, defaultText, false, &text);
    InputQuery_SetResult(id, confirmed && !text.empty() ? 1 : 0, confirmed ? text.c_str() : "");
}

// The user name, then the password shown as stars; cancelling either
// answers with status 0 and the user name given.
void Panel_Login(const char* userName, const char* password, int id) {
    std::string user, pass;
    if (!MessageWindow_GetString("User name", userName, false, &user) ||
        !MessageWindow_GetString("Password", password, true, &pass)) {
        InputQuery_SetUserNamePassword(id, 0, userName);
        return;
    }
    std::string pair = user;
    pair.push_back('\0');
    pair += pass;
    InputQuery_SetUserNamePassword(id, static_cast<int>(user.size()), pair.c_str());
}

const DialogPanels kDefaultPanels = {Panel_Input, Panel_Question, Panel_Message, Panel_Login};
const DialogPanels* s_panels = &kDefaultPanels;

char* CopyOrNull(const char* text) {
    return text != nullptr ? ZQStrDup(text) : nullptr;
}

DIALOG_REQ_CONTEXT* FindDialog(int id) {
    for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext)
        if (e->m_id == id && e->m_mark == 1) return static_cast<DIALOG_REQ_CONTEXT*>(e);
    return nullptr;
}

// Unlinks the request from the dialog queue; true when it was there.
bool Unqueue(const DIALOG_REQ_CONTEXT* request) {
    for (DIALOG_REQ_CONTEXT** link = &g_pFirstDialog; *link != nullptr; link = &(*link)->m_pNextDialog) {
        if (*link != request) continue;
        *link = request->m_pNextDialog;
        return true;
    }
    return false;
}

double StatusOf(const HTTP_REQ_CONTEXT* entry) {
    return static_cast<double>(entry->m_status);
}

// Input and question: the text, the text as a number, the status.
int TextDialogASync(HTTP_REQ_CONTEXT* entry, void*, int* mapId) {
    auto* d = static_cast<DIALOG_REQ_CONTEXT*>(entry);
    const auto none = static_cast<const char*>(nullptr);
    const int map = CreateDsMap(4, "id", static_cast<double>(entry->m_id), none, "result", 0.0,
                                d->m_result.c_str(), "value", std::strtod(d->m_result.c_str(), nullptr), none,
                                "status", StatusOf(entry), none);
    if (mapId != nullptr) *mapId = map;
    RemoveDialogAndKick(d);
    return kAsyncDialog;
}

int MessageDialogASync(HTTP_REQ_CONTEXT* entry, void*, int* mapId) {
    const auto none = static_cast<const char*>(nullptr);
    const int map =
        CreateDsMap(2, "id", static_cast<double>(entry->m_id), none, "status", StatusOf(entry), none);
    if (mapId != nullptr) *mapId = map;
    RemoveDialogAndKick(static_cast<DIALOG_REQ_CONTEXT*>(entry));
    return kAsyncDialog;
}

int LoginDialogASync(HTTP_REQ_CONTEXT* entry, void*, int* mapId) {
    auto* d = static_cast<DIALOG_REQ_CONTEXT*>(entry);
    const auto none = static_cast<const char*>(nullptr);
    const int map =
        CreateDsMap(4, "id", static_cast<double>(entry->m_id), none, "username", 0.0, d->m_result.c_str(),
                    "password", 0.0, d->m_password.c_str(), "status", StatusOf(entry), none);
    if (mapId != nullptr) *mapId = map;
    RemoveDialogAndKick(d);
    return kAsyncDialog;
}

int AddDialog(int type, const char* a, const char* b, const char* c) {
    static const HTTP_REQ_CONTEXT::ResultFunc results[] = {TextDialogASync, TextDialogASync,
                                                           MessageDialogASync, LoginDialogASync};
    auto* request = new DIALOG_REQ_CONTEXT(results[type]);
    request->m_texts[0] = CopyOrNull(a);
    request->m_texts[1] = CopyOrNull(b);
    request->m_texts[2] = CopyOrNull(c);
    request->m_type = type;
    const bool wasEmpty = g_pFirstDialog == nullptr;
    request->m_pNextDialog = g_pFirstDialog;
    g_pFirstDialog = request;
    const int id = request->m_id;
    if (wasEmpty) DIALOG_REQ_CONTEXT::Kick();
    return id;
}

} // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(ResultFunc result)
    : HTTP_REQ_CONTEXT(nullptr, 0, result, nullptr, nullptr, false) {
    m_mark = 1;
}

// A request destroyed before its answer was delivered (the list cleared)
// leaves the queue too, so the queue never names a freed request.
DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    Unqueue(this);
    if (g_idDialog == m_id) g_idDialog = -1;
    for (char*& text : m_texts) {
        if (text != nullptr) ZQ_Free(text);
        text = nullptr;
    }
}

int DIALOG_REQ_CONTEXT::AddInputDialog(const char* caption, const char* prompt, const char* defaultText) {
    return AddDialog(kInput, caption, prompt, defaultText);
}
int DIALOG_REQ_CONTEXT::AddQuestionDialog(const char* caption, const char* text) {
    return AddDialog(kQuestion, caption, text, nullptr);
}
int DIALOG_REQ_CONTEXT::AddMessageDialog(const char* caption, const char* text) {
    return AddDialog(kMessage, caption, text, nullptr);
}
int DIALOG_REQ_CONTEXT::AddLoginDialog(const char* userName, const char* password) {
    return AddDialog(kLogin, userName, password, nullptr);
}

// The oldest request (the queue's last) goes on screen.
void DIALOG_REQ_CONTEXT::Kick() {
    DIALOG_REQ_CONTEXT* oldest = g_pFirstDialog;
    if (oldest == nullptr) return;
    while (oldest->m_pNextDialog != nullptr) oldest = oldest->m_pNextDialog;
    const int id = oldest->m_id;
    g_idDialog = id;
    switch (oldest->m_type) {
        case kInput: s_panels->input(oldest->m_texts[0], oldest->m_texts[1], oldest->m_texts[2], id); break;
        case kQuestion: s_panels->question(oldest->m_texts[0], oldest->m_texts[1], id); break;
        case kMessage: s_panels->message(oldest->m_texts[0], oldest->m_texts[1], id); break;
        default: s_panels->login(oldest->m_texts[0], oldest->m_texts[1], id); break;
    }
}

void RemoveDialogAndKick(DIALOG_REQ_CONTEXT* request) {
    Unqueue(request);
    DIALOG_REQ_CONTEXT::Kick();
}

void InputQuery_SetResult(int id, int status, const char* text) {
    DIALOG_REQ_CONTEXT* request = FindDialog(id);
    if (request == nullptr) return;
    if (g_idDialog == id) g_idDialog = -1;
    request->m_state = ASYNC_STATE_COMPLETE;
    request->m_status = status;
    request->m_result = text != nullptr ? text : "";
}

// The user name ends at n, never past the text's own end.
void InputQuery_SetUserNamePassword(int id, int n, const char* text) {
    DIALOG_REQ_CONTEXT* request = FindDialog(id);
    if (request == nullptr) return;
    if (g_idDialog == id) g_idDialog = -1;
    request->m_state = ASYNC_STATE_COMPLETE;
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    if (n <= 0) {
        request->m_status = 0;
        request->m_result.assign(text != nullptr ? text : "", length);
        request->m_password.clear();
        return;
    }
    // The password follows the user name's terminator only when n is where
    // the text ends; a longer n says the caller gave the user name alone.
    const size_t userLength = std::min(static_cast<size_t>(n), length);
    request->m_result.assign(text, userLength);
    request->m_password = static_cast<size_t>(n) == length ? text + length + 1 : "";
    request->m_status = n + 1;
}

// The error window: fatal and other error reports, titled with the window's
// caption; without video the report is only logged.
void Platform_ShowErrorWindow(const char* text) {
    if (text == nullptr) text = "";
    std::fprintf(stderr, "Vantor: %s\n", text);
    ShowOkBox(CaptionOr(nullptr), text, true);
}

void Dialogs_SetPanels(const DialogPanels* panels) {
    s_panels = panels != nullptr ? panels : &kDefaultPanels;
}

void Dialogs_SetDebuggerLink(const DialogDebuggerLink* link) {
    s_debugger = link != nullptr ? link : &kDebuggerLink;
}

void Dialogs_Reset() {
    s_panels = &kDefaultPanels;
    s_debugger = &kDebuggerLink;
    g_idDialog = -1;
    MessageWindow_Reset();
}

void Platform_InstallDialogHooks() {
    DialogHooks& h = g_dialogHooks;
    h.showMessage = Box_ShowMessage;
    h.question = Box_InputQuery_Question;
    h.input = Box_InputQuery_Input;
    h.showMessageAsync = Box_InputQuery_ShowMessageASync;
    h.questionAsync = Box_InputQuery_QuestionAsync;
    h.inputAsync = Box_InputQuery_InputAsync;
    h.loginAsync = Box_InputQuery_LoginASync;
    h.messageShow = Message_ShowMessage;
    h.messageSetBackground = Message_SetBackground;
    h.messageSetButtonSprite = Message_SetButtonSprite;
    h.openFileName = Platform_OpenFilePanel;
    h.saveFileName = Platform_SaveFilePanel;
    h.fakeKeyDown = FakeKeyDown;
    h.fakeKeyUp = FakeKeyUp;
    g_errorWindowHooks.show = Platform_ShowErrorWindow;
}

void Platform_InstallMessageHooks() {
    g_messageHooks.show = Platform_ShowErrorWindow;
}
