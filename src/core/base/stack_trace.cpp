// The compiled call stack's head.
#include "core/base/stack_trace.h"

SZQStackTrace* SZQStackTrace::s_pStart = nullptr;
SZQStackTrace** g_ppZQStackTrace = &SZQStackTrace::s_pStart;
