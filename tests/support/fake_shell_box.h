// The about panel's and the debug window's box as a script: each box shown
// is recorded (title, text, buttons), runs the test's check while it is up,
// and answers the next scripted button (-1 when the script is spent: closed
// without a button). Installed for the fake's lifetime.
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
    // Runs inside every box before it answers.
    std::function<void()> whileShown;

    std::vector<Shown> shown;

private:
    static FakeShellBox*& Current() {
        static FakeShellBox* current = nullptr;
        return current;
    }
    static int Box(const char* title, const char* text, const char* const* buttons, int count) {
        FakeShellBox* self = Current();
        if (self == nullptr) return -1;
        Shown s{title != nullptr ? title : "", text != nullptr ? text : "", {}};
        for (int i = 0; i < count; ++i) s.buttons.emplace_back(buttons[i]);
        self->shown.push_back(s);
        if (self->whileShown) self->whileShown();
        if (self->m_next >= self->m_answers.size()) return -1;
        return self->m_answers[self->m_next++];
    }

    std::vector<int> m_answers;
    size_t m_next = 0;
};
