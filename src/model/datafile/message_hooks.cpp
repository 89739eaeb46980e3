// The message hook (model/datafile/message_hooks.h), and its one wrapper with an
// answer of its own: without the platform's message box, the message still
// reaches the release console.
#include "model/datafile/message_hooks.h"

#include "core/base/console.h"

MessageHooks g_messageHooks;

bool GameLoad_ShowMessage(const char* text) {
    if (g_messageHooks.show != nullptr) {
        g_messageHooks.show(text);
        return true;
    }
    rel_csol->Output("%s\n", text);
    return false;
}
