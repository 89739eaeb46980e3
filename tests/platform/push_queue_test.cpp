// The dormant push-notification queue: events are queued newest first with
// their own copy of the text, and the asynchronous pass delivers none.
#include <gtest/gtest.h>

#include <string>

#include "console_capture.h"
#include "platform/push_queue.h"
#include "world/step/platform_event_hooks.h"

namespace {

class PushQueue : public QuietTest {};

TEST_F(PushQueue, PushEventsQueueNewestFirstAndStayUndelivered) {
    std::string text = "first";
    Push_SendEvent(0, 1, text.c_str());
    text = "changed";
    Push_SendEvent(1, 2, "second");
    EXPECT_STREQ(console.Text(), "Queue PushEvent: type=1\nQueue PushEvent: type=2\n");
    Push_DispatchEvents();
    const SPushNotificationEvent* head = Push_QueuedEvents();
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->text, "second");
    EXPECT_EQ(head->type, 2);
    EXPECT_EQ(head->flag, 1);
    ASSERT_NE(head->next, nullptr);
    EXPECT_STREQ(head->next->text, "first") << "the queue keeps its own copy";
    EXPECT_EQ(head->next->next, nullptr);
}

} // namespace
