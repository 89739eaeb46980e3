// Stand-ins for the renderer (drawing, views and cameras, the graphics device,
// shaders and textures), until the module is built: each accepts its call and
// does nothing, or answers "none" (or succeeds where the caller would otherwise
// stop). The module deletes each stand-in as it defines the real function; the
// build refuses a function defined both here and in the module
// (tools/check_duplicates.sh).
#include "render/graphics_device.h"
#include "render/vertex_buffers.h"
#include "render/view.h"
#include "world/input/input_state.h"

// ---- asked for by the engine (render/vertex_buffers.h)

void InitBufferVertexFunctions() {}
