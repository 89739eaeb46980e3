// The open and save panels behind the file-name dialogs (file_panels.cpp):
// the desktop portal's file chooser, else zenity, else cancelled.
#pragma once

// The chosen file's full path as a new memory-manager text (the caller frees
// it), or null when the user cancels or no chooser is available. Every
// argument may be null, and is then not applied. The panel is modal.
char* Platform_OpenFilePanel(const char* filter, const char* name, const char* folder, const char* title);
char* Platform_SaveFilePanel(const char* filter, const char* name, const char* folder, const char* title);
// Forgets that the missing chooser was reported.
void FilePanels_Reset();
