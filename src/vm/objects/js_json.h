// The JSON object of the object runtime: JSON.stringify through the data
// module's encoder and writer, JSON.parse through its reader.
#pragma once

#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "data/json_reader.h"

struct json_object;

// The deepest nesting of script objects JSON.stringify follows.
inline constexpr int JS_JSON_MAX_ENCODE_DEPTH = 256;

// A json object of a script object's enumerable properties; for an Array
// object a json array of all its elements (holes as null). Null for
// accessors, and when the object is already being encoded further up or
// lies too deep: the fault is recorded and JSON.stringify throws.
json_object* EncodeObject(const RValue* objectValue);

// A json-c tree to a script value: null as undefined, booleans as the reals
// 1 and 0, objects as new plain objects, arrays as new Array objects.
void json_parse(json_object* node, RValue& out);
void json_parse_to_object(json_object* node, RValue& out);

// What JSON.parse charges the reader, beside the tree, for each object,
// array, member, element and string it makes of the tree, under the
// allocation bound of built-ins.
zqjson::json_tokener_cost JS_JSON_ParseCost();

BUILTIN(JS_JSON_stringify);
BUILTIN(JS_JSON_parse);

// Fills the data module's hook for script objects (data/json_object_hooks.h).
void VM_InstallJsonHooks();
