// The object resource built-ins after which the per-event object lists are
// rebuilt (object_set_parent, object_delete, object_event_clear): their rows
// in the order of their ids. The order of every resource built-in's id is
// stated in audio/resource_registration.cpp.
#pragma once

#include <span>

#include "core/registries/function_table.h"

std::span<const BuiltinRow> ObjectEditResourceBuiltins();
