// The keyboard and mouse passes: a scripted sequence of latched input states
// and the events, in order, that each step raises.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/settings/header_globals.h"
#include "render/graphics_device.h"
#include "step_fixture.h"
#include "world/input/input_state.h"
#include "world/lifecycle/object_lists.h"
#include "world/step/input_passes.h"

namespace {

using Events = std::vector<LoggedEvent>;

class InputPassTest : public StepScene {
protected:
    void SetUp() override {
        StepScene::SetUp();
        ClearInput();
    }
    void TearDown() override {
        ClearInput();
        StepScene::TearDown();
    }
    // The input arrays and mouse position are globals, so they are zeroed before and after each
    // test; otherwise a flag set in one test would still be set in the next.
    static void ClearInput() {
        std::memset(_IO_KeyDown, 0, sizeof _IO_KeyDown);
        std::memset(_IO_KeyPressed, 0, sizeof _IO_KeyPressed);
        std::memset(_IO_KeyReleased, 0, sizeof _IO_KeyReleased);
        std::memset(_IO_ButtonDown, 0, sizeof _IO_ButtonDown);
        std::memset(_IO_ButtonPressed, 0, sizeof _IO_ButtonPressed);
        std::memset(_IO_ButtonReleased, 0, sizeof _IO_ButtonReleased);
        _IO_WheelUp[0] = _IO_WheelDown[0] = 0;
        g_MousePosX[0] = g_MousePosY[0] = 0;
    }
    // Returns the events logged since the last call and empties the log, so each expectation
    // covers the events of one pass only.
    Events TakeLog() {
        Events log = Log();
        Log().clear();
        return log;
    }
    // Object 0 with sprite 0 (32 × 32, origin at its centre).
    CInstance* Sprited(float x, float y) {
        CInstance* i = Add(x, y, 0);
        i->SetSpriteIndex(0);
        return i;
    }
};

TEST_F(InputPassTest, KeysThenAnyKeyAndNoKey) {
    // Object 0 gets Keyboard, Key Press and Key Release events for subtypes 0, 1, 7, 8, 65 and
    // 255; the object lists are built only once all of them are given, and one instance of object
    // 0 is added after that.
    MakeObjects(1);
    for (int type : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE})
        for (int sub : {0, 1, 7, 8, 65, 255}) GiveEvent(0, type, sub);
    Create_Object_Lists();
    const int id = Add(0, 0, 0)->i_id;

    // With no flag set, only subtype 0 of each of the three types is expected.
    HandleKeyboard(); // nothing held
    EXPECT_EQ(TakeLog(),
              (Events{{EVENT_KEYBOARD, 0, id}, {EVENT_KEYPRESS, 0, id}, {EVENT_KEYRELEASE, 0, id}}));

    // Key 65 pressed and released in one step, 255 held, 7 never by number.
    _IO_KeyDown[7] = _IO_KeyDown[255] = 1;
    // Key 65 has only its pressed and released flags set, yet its Keyboard event is expected too;
    // keys come in rising order, each as Keyboard, press, release, and subtype 1 of each type
    // follows once any key counted.
    _IO_KeyPressed[65] = _IO_KeyReleased[65] = 1;
    HandleKeyboard();
    EXPECT_EQ(TakeLog(), (Events{{EVENT_KEYBOARD, 65, id},
                                 {EVENT_KEYPRESS, 65, id},
                                 {EVENT_KEYRELEASE, 65, id},
                                 {EVENT_KEYBOARD, 255, id},
                                 {EVENT_KEYBOARD, 1, id},
                                 {EVENT_KEYPRESS, 1, id},
                                 {EVENT_KEYRELEASE, 1, id}}));

    ClearInput();
    _IO_KeyDown[7] = 1; // held, but below 8: counts as no key
    // Key 8 released alone: its release comes first, then subtype 0 for Keyboard and press because
    // held key 7 does not count, then subtype 1 for release because key 8 does.
    _IO_KeyReleased[8] = 1;
    HandleKeyboard();
    EXPECT_EQ(TakeLog(), (Events{{EVENT_KEYRELEASE, 8, id},
                                 {EVENT_KEYBOARD, 0, id},
                                 {EVENT_KEYPRESS, 0, id},
                                 {EVENT_KEYRELEASE, 1, id}}));
}

// One instance under the mouse, one away from it, with every mouse event.
class MousePassTest : public InputPassTest {
protected:
    void SetUp() override {
        InputPassTest::SetUp();
        // Object 0 gets mouse subtypes 0 to 13 and 50 to 61, so any of these that the pass raises
        // shows up in the log.
        MakeObjects(1);
        for (int sub = 0; sub <= 13; ++sub) GiveEvent(0, EVENT_MOUSE, sub);
        for (int sub = 50; sub <= 61; ++sub) GiveEvent(0, EVENT_MOUSE, sub);
        Create_Object_Lists();
        // Sprite 0 is 32 × 32 and centred on the position, so the mouse at (100, 100) is over
        // `under` only, and `away` at (300, 300) is far from it.
        under = Sprited(100, 100)->i_id;
        away = Sprited(300, 300)->i_id;
        g_MousePosX[0] = g_MousePosY[0] = 100;
        // A window the room's size without views: room positions are window pixels.
        savedClient_[0] = g_ClientWidth;
        savedClient_[1] = g_ClientHeight;
        g_ClientWidth = Run_Room->m_width;
        g_ClientHeight = Run_Room->m_height;
    }
    void TearDown() override {
        g_ClientWidth = savedClient_[0];
        g_ClientHeight = savedClient_[1];
        InputPassTest::TearDown();
    }
    int under = 0, away = 0;
    int32_t savedClient_[2] = {0, 0};
};

TEST_F(MousePassTest, ScriptedStepsGiveTheEventsInOrder) {
    const int m = EVENT_MOUSE;
    // Step 1: nothing pressed; the mouse is over one instance (first check).
    HandleMouse();
    // Only `under` is expected, as 3 and then 10; `away` gets neither.
    EXPECT_EQ(TakeLog(), (Events{{m, 3, under}, {m, 10, under}}));

    // Step 2: left and right pressed (and held), old data: held block first.
    _IO_ButtonDown[0] = _IO_ButtonDown[1] = 1;
    // Buttons 0 and 1 are both down and pressed. Each button's held pair (0/50, then 1/51) comes
    // before any pressed events (4, 12, 53, then 5, 12, 54). Subtypes from 50, and 12, go to both
    // instances; the others go only to `under`.
    _IO_ButtonPressed[0] = _IO_ButtonPressed[1] = 1;
    HandleMouse();
    EXPECT_EQ(TakeLog(), (Events{{m, 0, under},
                                 {m, 50, under},
                                 {m, 50, away},
                                 {m, 1, under},
                                 {m, 51, under},
                                 {m, 51, away},
                                 {m, 4, under},
                                 {m, 12, under},
                                 {m, 12, away},
                                 {m, 53, under},
                                 {m, 53, away},
                                 {m, 5, under},
                                 {m, 12, under},
                                 {m, 12, away},
                                 {m, 54, under},
                                 {m, 54, away}}));

    // Step 3: left released, the mouse moves onto the other instance, the
    // wheel turns both ways.
    _IO_ButtonDown[0] = 0;
    _IO_ButtonPressed[0] = _IO_ButtonPressed[1] = 0;
    // Button 1 stays down, so its held events now go to `away`, which is under the mouse. Button
    // 0's release gives 7 to `away`, then 13 and 56 to both. The move gives 10 to `away` and 11 to
    // `under`, and the two wheel flags give 60 and 61 last.
    _IO_ButtonReleased[0] = 1;
    _IO_WheelUp[0] = _IO_WheelDown[0] = 1;
    g_MousePosX[0] = g_MousePosY[0] = 300;
    HandleMouse();
    EXPECT_EQ(TakeLog(), (Events{{m, 1, away},
                                 {m, 51, under},
                                 {m, 51, away},
                                 {m, 7, away},
                                 {m, 13, under},
                                 {m, 13, away},
                                 {m, 56, under},
                                 {m, 56, away},
                                 {m, 10, away},
                                 {m, 11, under},
                                 {m, 60, under},
                                 {m, 60, away},
                                 {m, 61, under},
                                 {m, 61, away}}));
}

TEST_F(MousePassTest, NewDataRaisesHeldAfterPressedAndHiddenWindowNothing) {
    // With g_isNimbar set, button 2's pressed events (12, 55) are expected before its held 52. The
    // first pass only takes the enter events out of the log.
    g_isNimbar = true;
    HandleMouse();
    TakeLog();
    _IO_ButtonDown[2] = _IO_ButtonPressed[2] = 1;
    // At (1000, 1000) the mouse is over neither instance, so no per-instance button event is
    // expected, and `under` gets 11 because the mouse left it.
    g_MousePosX[0] = g_MousePosY[0] = 1000;
    HandleMouse();
    const int m = EVENT_MOUSE;
    EXPECT_EQ(TakeLog(), (Events{{m, 12, under},
                                 {m, 12, away},
                                 {m, 55, under},
                                 {m, 55, away},
                                 {m, 52, under},
                                 {m, 52, away},
                                 {m, 11, under}}));
    // With g_Visible false the pass raises nothing at all.
    g_Visible = false;
    HandleMouse();
    EXPECT_TRUE(TakeLog().empty());
}

// An instance made by a Mouse Enter event is first checked the step after.
TEST_F(MousePassTest, InstanceMadeDuringEnterIsCheckedNextStep) {
    int made = -1;
    // The first time a mouse subtype 10 reaches the action, it adds a sprited instance right under
    // the mouse; `made < 0` keeps this to one instance.
    Action() = [&](CInstance*, int type, int sub) {
        if (type == EVENT_MOUSE && sub == 10 && made < 0) made = Sprited(100, 100)->i_id;
    };
    HandleMouse();
    // The instance made during the pass gets nothing in that same pass.
    EXPECT_EQ(TakeLog(), (Events{{EVENT_MOUSE, 3, under}, {EVENT_MOUSE, 10, under}}));
    ASSERT_GE(made, 0);
    Action() = nullptr;
    HandleMouse();
    // In the next pass the new instance is checked: it gets 3 alongside `under`, and 10 because it
    // is newly under the mouse, while `under` gets no second 10.
    EXPECT_EQ(TakeLog(), (Events{{EVENT_MOUSE, 3, under}, {EVENT_MOUSE, 3, made}, {EVENT_MOUSE, 10, made}}));
}

} // namespace
