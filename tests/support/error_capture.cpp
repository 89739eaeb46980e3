// Catching script errors in tests.
#include "error_capture.h"

#include "core/base/bytecode_error_hooks.h"
#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/error.h"
#include "core/base/error_hooks.h"
#include "core/base/error_window_hooks.h"
#include "core/settings/run_state.h"

namespace {

// Each fatal report's full text is kept in g_reports when the game-end hook fires, and each shown
// error or message text in g_shown, in the order shown.
std::vector<std::string> g_reports;
std::vector<std::string> g_shown;
// An error is being shown: its text becomes Display_Error_Message right after
// the input-clearing hook that every shown error calls, so it is taken at the
// next such call or when the capture is read.
bool g_pending = false;
// What the constructor replaces, kept here so the destructor can put it back; being globals, they
// allow one live capture at a time.
ErrorHooks g_savedHooks;
BytecodeErrorHooks g_savedBytecodeHooks;
ErrorWindowHooks g_savedWindowHooks;
bool (*g_savedDebuggerConnected)() = nullptr;
void (*g_savedDebuggerShowError)(const char* text) = nullptr;
bool g_savedLaunched;
bool g_savedHeadless;
bool g_savedDisplay;

// The game-end request that follows each fatal error: keep the report and
// let the next error be reported too.
void RecordAndContinue() {
    // Clearing aborterror and New_Room undoes the abort that the error started, so the test's run
    // goes on.
    if (Display_Error_Message != nullptr && Display_Error_Message->Get() != nullptr)
        g_reports.emplace_back(Display_Error_Message->Get());
    aborterror = false;
    New_Room = ROOM_NONE;
}

// A pending error is taken at most once; if there is no message text by then, it is dropped.
void TakePending() {
    if (g_pending && Display_Error_Message != nullptr && Display_Error_Message->Get() != nullptr)
        g_shown.emplace_back(Display_Error_Message->Get());
    g_pending = false;
}

// The earlier pending error is taken first, because Display_Error_Message is about to be
// overwritten by the new one.
void ErrorShowing() {
    TakePending();
    g_pending = true;
}

// Taking the pending error first keeps g_shown in the order things were shown; a null text is kept
// as an empty string.
void MessageShown(const char* text) {
    TakePending();
    g_shown.emplace_back(text != nullptr ? text : "");
}

} // namespace

// The lists are emptied, the current hooks and flags saved, and then only gameEnd, clearInput and
// the window's show are installed, with the debugger hooks cleared, so each test starts from the
// same state.
ErrorCapture::ErrorCapture() {
    g_reports.clear();
    g_shown.clear();
    g_pending = false;
    g_savedHooks = g_ErrorHooks;
    g_savedBytecodeHooks = g_bytecodeErrorHooks;
    g_savedWindowHooks = g_errorWindowHooks;
    g_savedDebuggerConnected = g_debuggerHooks.connected;
    g_savedDebuggerShowError = g_debuggerHooks.showError;
    g_savedLaunched = g_bLaunchedFromPlayer;
    g_savedHeadless = g_fHeadless;
    g_savedDisplay = option_displayerrors;
    g_ErrorHooks = {};
    g_bytecodeErrorHooks = {};
    g_debuggerHooks.connected = nullptr;
    g_debuggerHooks.showError = nullptr;
    g_ErrorHooks.gameEnd = RecordAndContinue;
    g_ErrorHooks.clearInput = ErrorShowing;
    g_errorWindowHooks.show = MessageShown;
    g_bLaunchedFromPlayer = true;
    g_fHeadless = true;
    option_displayerrors = false;
    aborterror = false;
    g_fSuppressErrors = false;
    Code_Error_Occured = false;
}

// The saved hooks and flags come back, and the abort state is cleared, so an error in one test
// leaves nothing pending for the next.
ErrorCapture::~ErrorCapture() {
    g_ErrorHooks = g_savedHooks;
    g_bytecodeErrorHooks = g_savedBytecodeHooks;
    g_errorWindowHooks = g_savedWindowHooks;
    g_debuggerHooks.connected = g_savedDebuggerConnected;
    g_debuggerHooks.showError = g_savedDebuggerShowError;
    g_bLaunchedFromPlayer = g_savedLaunched;
    g_fHeadless = g_savedHeadless;
    option_displayerrors = g_savedDisplay;
    aborterror = false;
    New_Room = ROOM_NONE;
    g_reports.clear();
    g_shown.clear();
    g_pending = false;
}

const std::vector<std::string>& ErrorCapture::Reports() const {
    return g_reports;
}

// A report without the ":\n\n\n" marker gives an empty string here.
std::vector<std::string> ErrorCapture::Messages() const {
    std::vector<std::string> messages;
    for (const std::string& report : g_reports) messages.push_back(ErrorReportMessage(report));
    return messages;
}

std::string ErrorCapture::LastMessage() const {
    return g_reports.empty() ? std::string() : ErrorReportMessage(g_reports.back());
}

// Although it is const, this changes the shared globals: a pending error is moved into g_shown
// before the list is returned.
const std::vector<std::string>& ErrorCapture::Shown() const {
    TakePending();
    return g_shown;
}

std::string ErrorCapture::LastShown() const {
    const std::vector<std::string>& shown = Shown();
    return shown.empty() ? std::string() : shown.back();
}

bool ErrorCapture::ShownContains(const std::string& part) const {
    for (const std::string& text : Shown())
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// Empties the captured texts partway through a test; the installed hooks stay.
void ErrorCapture::Clear() {
    g_reports.clear();
    g_shown.clear();
    g_pending = false;
}

// For "ERROR in x:\n\n\nbad value\n#### stack", the start lands just past the four marker
// characters and the end at "\n####", giving "bad value". With no "\n####" the rest of the text is
// returned; with no marker, an empty string.
std::string ErrorReportMessage(const std::string& report) {
    size_t start = report.find(":\n\n\n");
    if (start == std::string::npos) return std::string();
    start += 4;
    size_t end = report.find("\n####", start);
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
