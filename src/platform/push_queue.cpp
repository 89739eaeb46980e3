// The dormant push-notification queue and the orientation no-op.
//
// What must stay true: the list is only changed under g_pPushMutex, which is
// made once and never destroyed, since a service thread may queue at any
// time up to the process's end.
#include "platform/push_queue.h"

#include <cstdlib>
#include <new>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/os/mutex.h"
#include "core/values/ref_string.h"

namespace {

SPushNotificationEvent* g_pPushHead = nullptr;
Mutex* g_pPushMutex = nullptr;
bool g_bQueueInitialised = false;

void FreeEvents(SPushNotificationEvent* node) {
    while (node != nullptr) {
        SPushNotificationEvent* next = node->next;
        ZQ_Free(node->text);
        ZQ_Free(node);
        node = next;
    }
}

} // namespace

void Push_InitQueue() {
    if (g_bQueueInitialised) return;
    if (g_pPushMutex == nullptr) g_pPushMutex = new (std::malloc(sizeof(Mutex))) Mutex("PushMutex");
    g_pPushHead = nullptr;
    g_bQueueInitialised = true;
}

void Push_SendEvent(int flag, int type, const char* text) {
    auto* node = static_cast<SPushNotificationEvent*>(ZQ_Alloc(sizeof(SPushNotificationEvent)));
    node->flag = flag;
    node->type = type;
    node->text = ZQStrDup(text != nullptr ? text : "");
    dbg_csol->Output("Queue PushEvent: type=%d\n", type);
    Push_InitQueue();
    MutexLock lock(*g_pPushMutex);
    node->next = g_pPushHead;
    g_pPushHead = node;
}

void Platform_PushDispatchEvents() {}

const SPushNotificationEvent* Push_QueuedEvents() {
    return g_pPushHead;
}

void Push_Reset() {
    if (!g_bQueueInitialised) return;
    SPushNotificationEvent* head = nullptr;
    {
        MutexLock lock(*g_pPushMutex);
        head = g_pPushHead;
        g_pPushHead = nullptr;
    }
    FreeEvents(head);
    g_bQueueInitialised = false;
}

void RestrictOrientation(bool, bool, bool, bool) {}
