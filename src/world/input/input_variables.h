// The global built-in variables of the mouse and the keyboard
// (input_variables.cpp): their registration rows, mouse_x to
// keyboard_string, one run of the fixed order.
#pragma once

#include <span>

#include "core/values/variable_names.h"

std::span<const SBuiltInVariableRow> InputVariables_All();
