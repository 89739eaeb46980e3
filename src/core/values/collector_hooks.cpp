// The collector hooks (core/values/collector_hooks.h), empty until their owner fills them.
#include "core/values/collector_hooks.h"

CollectorHooks g_collectorHooks;
