// Script exceptions as native code raises them. Answered by the vm's
// stand-ins (src/vm/stand_ins.cpp) until script exceptions land: a throw
// records its error (kind and message) as the pending exception and raises
// g_fDoExceptionUnwind, so the operation that threw returns status 2 and
// every caller passes that on.
#pragma once

// Set while an exception is pending.
extern bool g_fDoExceptionUnwind;

void JSThrowTypeError(const char* message);
void JSThrowRangeError(const char* message);
void JSThrowReferenceError(const char* message);

// The pending error as "TypeError: message" ("" when none), and clearing it.
const char* JS_PendingExceptionText();
void JS_ClearPendingException();
