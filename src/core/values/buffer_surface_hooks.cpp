// The buffer surface hooks (core/values/buffer_surface_hooks.h), empty until their owner fills them.
#include "core/values/buffer_surface_hooks.h"

BufferSurfaceHooks g_bufferSurfaceHooks;
