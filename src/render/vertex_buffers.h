// The vertex-buffer built-ins: their registrar. Answered by the renderer's
// stand-ins (src/render/stand_ins.cpp) until they land.
#pragma once

void InitBufferVertexFunctions();
