// The box of the about panel, the debug window and the dialogs as a script:
// each box asked for is recorded (title, text, buttons), runs the test's
// check while it is up, and answers the next scripted button (-1 when the
// script is spent: closed without a button); after FailWith every box fails
// with that reason, as SDL's does on an X server without core fonts.
// Installed for the fake's lifetime.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/shell_windows.h"

class FakeShellBox {
public:
    struct Shown {
        std::string title, text;
        std::vector<std::string> buttons;
    };

    FakeShellBox() {
        Current() = this;
        ShellWindows_SetBox(&Box);
    }
    ~FakeShellBox() {
        ShellWindows_SetBox(nullptr);
        Current() = nullptr;
    }
    FakeShellBox(const FakeShellBox&) = delete;
    FakeShellBox& operator=(const FakeShellBox&) = delete;

    // The button pressed in each box, in order; the debug window's by action.
    void Press(int button) { m_answers.push_back(button); }
    void Press(EDebugAction action) { Press(static_cast<int>(action)); }
    // Every box from now on cannot be shown, for this reason.
    void FailWith(const char* reason) { m_failure = reason; }
    // Runs inside every box before it answers.
    std::function<void()> whileShown;

    std::vector<Shown> shown;

private:
    static FakeShellBox*& Current() {
        static FakeShellBox* current = nullptr;
        return current;
    }
    static int Box(const ShellBoxRequest& box, std::string* reason) {
        FakeShellBox* self = Current();
        if (self == nullptr) return -1;
        Shown s{box.title, box.text, {}};
        for (int i = 0; i < box.count; ++i) s.buttons.emplace_back(box.buttons[i]);
        self->shown.push_back(s);
        if (!self->m_failure.empty()) {
            *reason = self->m_failure;
            return kShellBoxFailed;
        }
        if (self->whileShown) self->whileShown();
        if (self->m_next >= self->m_answers.size()) return -1;
        return self->m_answers[self->m_next++];
    }

    std::vector<int> m_answers;
    size_t m_next = 0;
    std::string m_failure;
};
