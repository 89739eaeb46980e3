// The window built-ins registered among the library's (engine/
// misc_builtins.cpp, through engine/platform_hooks.h): the window and its OpenGL context handed to
// scripts as pointer values, and the program priority, application title and
// clipboard built-ins, which this platform leaves alone.
//
// A handle is a value of pointer kind, never a number: scripts can pass it
// on to native code but cannot make one up from arithmetic.
#include "core/values/rvalue.h"
#include "platform/gl_view.h"
#include "platform/hook_install.h"

namespace {

void SetPointer(RValue& result, void* pointer) {
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// Null while no window exists (headless runs, before the view is made).
BUILTIN(F_WindowHandle) {
    ZQGLView* view = ZQGLView::Main();
    SetPointer(result, view != nullptr ? static_cast<void*>(view->Window()) : nullptr);
}
BUILTIN(F_WindowD3DDevice) {
    ZQGLView* view = ZQGLView::Main();
    SetPointer(result, view != nullptr ? view->Context() : nullptr);
}
// Nothing to do here: the desktop shell keeps its own priority, its title
// comes from the game's settings, and scripts get no clipboard. Each
// leaves its result as the call gate prepared it.
BUILTIN(F_SetProgramPriority) {}
BUILTIN(F_SetApplicationTitle) {}
BUILTIN(F_ClipboardHasText) {}
BUILTIN(F_ClipboardSetText) {}
BUILTIN(F_ClipboardGetText) {}

const BuiltinRow kPlatform[] = {
    {"window_handle", 0, F_WindowHandle},
    {"window_device", 0, F_WindowD3DDevice},
    {"set_program_priority", 1, F_SetProgramPriority},
    {"set_application_title", 1, F_SetApplicationTitle},
    {"clipboard_has_text", 0, F_ClipboardHasText},
    {"clipboard_set_text", 1, F_ClipboardSetText},
    {"clipboard_get_text", 0, F_ClipboardGetText},
};

} // namespace

std::span<const BuiltinRow> Window_Builtins() {
    return kPlatform;
}
