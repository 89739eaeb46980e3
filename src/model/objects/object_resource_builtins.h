// The object and timeline resource built-ins: their rows in the order of
// their ids. The order of every resource built-in's id is stated in
// audio/resource_registration.cpp.
#pragma once

#include <span>

#include "core/registries/function_table.h"

std::span<const BuiltinRow> ObjectResourceBuiltins();
std::span<const BuiltinRow> TimeLineResourceBuiltins();
