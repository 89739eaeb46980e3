// The json object hooks (data/json_object_hooks.h), empty until their owner fills them.
#include "data/json_object_hooks.h"

JsonObjectHooks g_jsonObjectHooks;
