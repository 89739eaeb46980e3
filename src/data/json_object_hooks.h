// What the JSON encoder asks of the script object runtime above it: the
// JSON form of a script object (an object value), and what that form's tree
// would take, filled at start-up by the vm (VM_InstallJsonHooks). Unset, a
// script object has no JSON form and encodes as null, as in a game without
// that runtime.
#pragma once

#include <cstdint>

#include "core/values/rvalue.h"

struct json_object;

struct JsonObjectHooks {
    // A new JSON value for the object value, or null for none.
    json_object* (*encodeObject)(const RValue* objectValue) = nullptr;
    // What encodeObject's tree would take, in bytes, counted without building
    // it and only until it passes `limit` (EncodeValueCost for each member).
    int64_t (*objectCost)(const RValue* objectValue, int64_t limit) = nullptr;
};
extern JsonObjectHooks g_jsonObjectHooks;
