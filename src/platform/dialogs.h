// The platform's dialogs (dialogs.cpp): what the library's interaction
// built-ins show through its dialog hooks.
#pragma once

#include <string>

#include "world/step/async_events.h"

// An asynchronous dialog: a request on the pending-operation list whose
// answer the asynchronous pass delivers as a dialog event. The requests wait
// in the dialog queue; one is on screen at a time, the oldest first.
struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    enum Type { kInput = 0, kQuestion = 1, kMessage = 2, kLogin = 3 };
    explicit DIALOG_REQ_CONTEXT(ResultFunc result);
    ~DIALOG_REQ_CONTEXT() override;

    // Each adds a request (its texts copied, null kept), shows it when no
    // other waits, and answers its id.
    static int AddInputDialog(const char* caption, const char* prompt, const char* defaultText);
    static int AddQuestionDialog(const char* caption, const char* text);
    static int AddMessageDialog(const char* caption, const char* text);
    static int AddLoginDialog(const char* userName, const char* password);
    // Shows the oldest waiting request.
    static void Kick();

    DIALOG_REQ_CONTEXT* m_pNextDialog = nullptr;
    // Input: caption, prompt, default; question and message: caption, text;
    // login: user name, password.
    char* m_texts[3] = {};
    int m_type = kInput;
    // The answer: the text (the user name for a login) and the password.
    std::string m_result;
    std::string m_password;
};

// The dialog queue, newest first, and the id of the dialog on screen (-1).
extern DIALOG_REQ_CONTEXT* g_pFirstDialog;
extern int g_idDialog;

void RemoveDialogAndKick(DIALOG_REQ_CONTEXT* request);
// Completes request `id` (ids no longer listed change nothing).
void InputQuery_SetResult(int id, int status, const char* text);
// `text` holds the user name, a terminator and the password; n is the user
// name's length (0: cancelled, status 0).
void InputQuery_SetUserNamePassword(int id, int n, const char* text);

// What shows a dialog request; each panel later completes it with
// InputQuery_SetResult or InputQuery_SetUserNamePassword.
struct DialogPanels {
    void (*input)(const char* caption, const char* prompt, const char* defaultText, int id);
    void (*question)(const char* caption, const char* text, int id);
    void (*message)(const char* caption, const char* text, int id);
    void (*login)(const char* userName, const char* password, int id);
};
// Null puts the platform's own panels back.
void Dialogs_SetPanels(const DialogPanels* panels);
// What the blocking dialogs ask of the debugger link (io/debugger.h); null
// puts the link's own functions back.
struct DialogDebuggerLink {
    bool (*isConnected)();
    void (*runBackgroundLoop)();
    void (*stopBackgroundLoop)();
};
void Dialogs_SetDebuggerLink(const DialogDebuggerLink* link);
// The modal error window (the error reports' hook).
void Platform_ShowErrorWindow(const char* text);
void Dialogs_Reset();

// Fills the library's dialog hooks (library/dialog_hooks.h): messages,
// questions, text input, the message window, the file panels and the
// synthetic keys.
void Platform_InstallDialogHooks();
// Fills the data file's message hook (model/datafile/message_hooks.h) with
// the error window.
void Platform_InstallMessageHooks();
