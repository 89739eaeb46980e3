// The bytecode machine's error hooks (core/base/bytecode_error_hooks.h),
// empty until the machine fills them.
#include "core/base/bytecode_error_hooks.h"

BytecodeErrorHooks g_bytecodeErrorHooks;
