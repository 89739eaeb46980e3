// What the data file's options hand on to the frame above them: the window
// colour, drawn outside the views. Filled by the frame
// (Frame_InstallOptionHooks); unset, the colour is not handed on.
#pragma once

#include <cstdint>

struct OptionHooks {
    void (*setWindowColour)(uint32_t colour) = nullptr;
};
extern OptionHooks g_optionHooks;

inline void GameLoad_SetWindowColour(uint32_t colour) {
    if (g_optionHooks.setWindowColour != nullptr) g_optionHooks.setWindowColour(colour);
}
