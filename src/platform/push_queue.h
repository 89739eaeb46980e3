// Local push notifications: the queue a platform with a notification service
// fills from its own thread and the asynchronous pass empties. This platform
// has no such service, so nothing queues events and the pass delivers none;
// the queue is kept so that the service can be added behind it.
#pragma once

// One queued notification, newest at the head.
struct SPushNotificationEvent {
    SPushNotificationEvent* next;
    int flag;
    int type;   // ePushEventType
    char* text; // a memory-manager copy, freed with the node
};

// Makes the queue's mutex and empties the list, once.
void Push_InitQueue();
// Queues a copy of `text` at the head of the list (made when needed).
void Push_SendEvent(int flag, int type, const char* text);
// The asynchronous pass's hook: delivers nothing on this platform.
void Platform_PushDispatchEvents();
// The events queued, newest first (tests).
const SPushNotificationEvent* Push_QueuedEvents();
// Frees every queued event; the mutex stays (Runtime_ResetAll).
void Push_Reset();

// The allowed orientations: a desktop window has none to restrict.
void RestrictOrientation(bool landscape, bool portrait, bool landscapeFlipped, bool portraitFlipped);
