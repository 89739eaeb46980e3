// What the JSON encoder asks of the script object runtime above it: the
// JSON form of a script object (an object value), filled at start-up by the
// vm (VM_InstallJsonHooks). Unset, a script object has no JSON form and
// encodes as null, as in a game without that runtime.
#pragma once

#include "core/values/rvalue.h"

struct json_object;

struct JsonObjectHooks {
    // A new JSON value for the object value, or null for none.
    json_object* (*encodeObject)(const RValue* objectValue) = nullptr;
};
extern JsonObjectHooks g_jsonObjectHooks;
