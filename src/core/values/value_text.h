// The text form of values: helpers beside `STRING_RValue` (declared with the
// value type) and the seam through which objects print themselves.
#pragma once

#include "core/values/rvalue.h"

// A new memory-manager block holding v's text form (null when out of memory).
char* Value_ToText(const RValue* v);
