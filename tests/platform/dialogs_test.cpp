// The platform's dialogs without a window: the asynchronous ones queue a
// request that the asynchronous pass delivers as a dialog event with its map,
// one on screen at a time, oldest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "fake_shell_box.h"
#include "library/dialog_hooks.h"
#include "platform/dialogs.h"
#include "render/window_settings.h"
#include "world/step/async_events.h"

namespace {

// The map the queued answer with `id` delivers, and the event subtype.
int AnswerMap(int id, int* subtype) {
    for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext) {
        if (e->m_id != id) continue;
        EXPECT_EQ(e->m_state, ASYNC_STATE_COMPLETE);
        int map = -1;
        *subtype = e->m_pResult(e, e->m_pUserData, &map);
        return map;
    }
    ADD_FAILURE() << "no request " << id;
    return -1;
}

std::string Entry(int map, const char* key) {
    const DsMapEntry* e = GetDsMap(map)->Find(ZQRValue(key));
    if (e == nullptr) return "(missing)";
    if (e->value.Kind() == VALUE_STRING) return e->value.pRefString->Get();
    return std::to_string(static_cast<long long>(e->value.val));
}

} // namespace

TEST(Dialogs, HeadlessAnswersAreCancelledWithTheirMaps) {
    int subtype = 0;
    const int input = InputQuery_InputAsync("caption", "Age", "18");
    int map = AnswerMap(input, &subtype);
    EXPECT_EQ(subtype, 63);
    EXPECT_EQ(Entry(map, "id"), std::to_string(input));
    EXPECT_EQ(Entry(map, "status"), "0"); // no panel: exit
    EXPECT_EQ(Entry(map, "result"), "");
    EXPECT_EQ(Entry(map, "value"), "0");
    DestroyDsMap(map);

    const int login = InputQuery_LoginASync("me", "secret");
    EXPECT_GT(login, input);
    map = AnswerMap(login, &subtype);
    EXPECT_EQ(Entry(map, "username"), "me");
    EXPECT_EQ(Entry(map, "password"), "");
    EXPECT_EQ(Entry(map, "status"), "0");
    DestroyDsMap(map);

    const int question = InputQuery_QuestionAsync("caption", "Sure?");
    map = AnswerMap(question, &subtype);
    EXPECT_EQ(Entry(map, "result"), "0"); // no window: no
    EXPECT_EQ(Entry(map, "value"), "0");
    EXPECT_EQ(Entry(map, "status"), "0");
    DestroyDsMap(map);

    const int message = InputQuery_ShowMessageASync("caption", "Hello");
    map = AnswerMap(message, &subtype);
    EXPECT_EQ(Entry(map, "status"), "1");
    DestroyDsMap(map);
    Async_ClearRequests();
    EXPECT_EQ(g_pFirstDialog, nullptr);
}

// A scripted panel layer: records what is shown, answers when the test says.
std::vector<int>& Shown() {
    static std::vector<int> shown;
    return shown;
}
const DialogPanels kScripted = {
    [](const char*, const char*, const char*, int id) { Shown().push_back(id); },
    [](const char*, const char*, int id) { Shown().push_back(id); },
    [](const char*, const char*, int id) { Shown().push_back(id); },
    [](const char*, const char*, int id) { Shown().push_back(id); },
};

TEST(Dialogs, OneOnScreenOldestFirstEachShownAfterTheLastOnesEvent) {
    Shown().clear();
    Dialogs_SetPanels(&kScripted);
    const int first = InputQuery_InputAsync("c", "First", "");
    const int second = InputQuery_InputAsync("c", "Second", "");
    const int third = InputQuery_LoginASync("u", "p");
    ASSERT_EQ(Shown(), std::vector<int>{first});
    EXPECT_EQ(g_idDialog, first);

    InputQuery_SetResult(987654, 1, "stray"); // no such request: nothing changes
    HandleAsyncEvents();
    EXPECT_EQ(Shown(), std::vector<int>{first});

    InputQuery_SetResult(first, 1, "42");
    EXPECT_EQ(g_idDialog, -1);
    HandleAsyncEvents();
    ASSERT_EQ(Shown(), (std::vector<int>{first, second}));
    InputQuery_SetResult(second, 1, "x");
    HandleAsyncEvents();
    ASSERT_EQ(Shown(), (std::vector<int>{first, second, third}));

    // The user name ends at its length; a length past the text is clamped.
    static const char kPair[] = "ann\0pw";
    int subtype = 0;
    InputQuery_SetUserNamePassword(third, 3, kPair);
    int map = AnswerMap(third, &subtype);
    EXPECT_EQ(Entry(map, "username"), "ann");
    EXPECT_EQ(Entry(map, "password"), "pw");
    EXPECT_EQ(Entry(map, "status"), "4");
    DestroyDsMap(map);
    InputQuery_SetUserNamePassword(third, 50, "bob");
    map = AnswerMap(third, &subtype);
    EXPECT_EQ(Entry(map, "username"), "bob");
    EXPECT_EQ(Entry(map, "password"), "");
    DestroyDsMap(map);
    Async_ClearRequests();
    EXPECT_EQ(g_pFirstDialog, nullptr);
    Dialogs_SetPanels(nullptr);
}

TEST(Dialogs, PanelsAndTextInputAnswerAsCancelled) {
    EXPECT_EQ(ZQGetOpenFileName("*.txt", "a.txt", nullptr, nullptr), nullptr);
    EXPECT_EQ(ZQGetSaveFileName("*.txt", "a.txt", "/tmp", "Save"), nullptr);
    char* out = nullptr;
    EXPECT_FALSE(InputQuery_Input("c", "p", "default", &out));
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "default");
    ZQ_Free(out);
    EXPECT_EQ(InputQuery_Question("c", "%s%n"), 0);
    EXPECT_EQ(Message_ShowMessage("%s", "a", "", "c"), 0);
}

// Every box a dialog shows is the one box of the about panel and the debug
// window: a question answers the button pressed. A box that cannot be shown
// (SDL's, on an X server without core fonts) answers as cancelled, and its
// title, its text and the reason go to standard error; a message's and an
// error's text are there already, so only the title and the reason follow.
TEST(Dialogs, EachBoxIsTheShellBoxAndOneThatCannotBeShownSaysWhatAndWhy) {
    FakeShellBox box;
    GR_Window_Set_Caption("Zzz Window", true);
    box.Press(1);
    EXPECT_EQ(InputQuery_Question("Zzz Quiz", "Sure?"), 1);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].title, "Zzz Quiz");
    EXPECT_EQ(box.shown[0].buttons, (std::vector<std::string>{"No", "Yes"}));

    box.FailWith("No message system available");
    testing::internal::CaptureStderr();
    EXPECT_EQ(InputQuery_Question("Zzz Quiz", "Sure?"), 0);
    ShowMessage("Hello");
    Platform_ShowErrorWindow("Zzz broke");
    // The asynchronous question answers no, and the message queued behind
    // it shows once its event is delivered, and counts as read.
    const int question = InputQuery_QuestionAsync("Zzz Later", "Again?");
    const int message = InputQuery_ShowMessageASync(nullptr, "Bye");
    int subtype = 0;
    int map = AnswerMap(question, &subtype);
    EXPECT_EQ(Entry(map, "result"), "0");
    EXPECT_EQ(Entry(map, "status"), "0");
    DestroyDsMap(map);
    map = AnswerMap(message, &subtype);
    EXPECT_EQ(Entry(map, "status"), "1");
    DestroyDsMap(map);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed,
              "corvane: cannot show the box \"Zzz Quiz\" (No message system available):\nSure?\n"
              "Hello\ncorvane: cannot show the box \"Zzz Window\" (No message system available)\n"
              "Vantor: Zzz broke\ncorvane: cannot show the box \"Zzz Window\" (No message system available)\n"
              "corvane: cannot show the box \"Zzz Later\" (No message system available):\nAgain?\n"
              "Bye\ncorvane: cannot show the box \"Zzz Window\" (No message system available)\n");
    EXPECT_EQ(box.shown.size(), 6u);
    Async_ClearRequests();
}
