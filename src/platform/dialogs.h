// The platform's dialogs (dialogs.cpp): what the library's interaction
// built-ins show through its dialog hooks.
#pragma once

// Fills the library's dialog hooks (library/interaction_hooks.h): messages,
// questions, text input, the message window, the file panels and the
// synthetic keys.
void Platform_InstallDialogHooks();
