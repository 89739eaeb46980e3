// The device layer's flush; the layer in use is the renderer's context record's
// (render/render_context.h).
#include "render/gl_layer.h"

#include "render/graphics_device.h"

int32_t Graphics_DrawableHeight() {
    return g_DeviceHeight;
}

#include "render/render_state.h"
#include "render/shader.h"
#include "render/vertex_batch.h"

void Graphics::Flush() {
    if (g_renderContext.layer == nullptr) return;
    // The joining vertices are written before the device reads the batch, so
    // the batch is complete for any layer that draws or records it.
    if (g_LastBatchStart > 0) JoinToPreviousStrip();
    g_renderContext.layer->DrawBatch();
    if (g_LastPrimType != -1) ++g_numVertexBatches;
    Batch_Empty();
    g_States.Flush();
    Shader_Commit();
}
