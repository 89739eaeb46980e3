// The camera hooks (room/camera_hooks.h), empty until their owner fills them.
#include "room/camera_hooks.h"

CameraHooks g_cameraHooks;
