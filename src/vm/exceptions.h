// Script exceptions (exceptions.cpp). A throw stores the value as the
// pending exception and searches a handler: the innermost try record of the
// running frames. Found, the frame leaves the calls above the handler's and
// resumes at it (g_fDoExceptionUnwind, g_caughtExec, g_pExceptionSP; the
// release loop acts on them). A script throw nobody catches is the fatal
// error "Unable to find a handler for exception ...". The native throwers
// throw the error's text ("TypeError: message"); with no handler they leave
// g_fDoExceptionUnwind set, so the operation that threw returns status 2 and
// every caller passes that on.
#pragma once

// Set while the machine must transfer control to a handler (or, after a
// native throw nobody catches, while callers must return).
extern bool g_fDoExceptionUnwind;
// Set from a throw until a catch block finishes.
extern bool g_fThrownExceptionUnwinding;

void JSThrowTypeError(const char* message);
void JSThrowRangeError(const char* message);
void JSThrowReferenceError(const char* message);
void JSThrowSyntaxError(const char* message);

// Searches the next handler for the pending exception; false when none.
bool UnwindExceptionStack();

// The last native error as "TypeError: message" ("" when none), and clearing
// the pending state.
const char* JS_PendingExceptionText();
void JS_ClearPendingException();
