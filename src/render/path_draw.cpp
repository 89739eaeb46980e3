// Drawing a path: the line strip through the vertices the path gives
// (CPath::ForEachDrawVertex), as a script primitive in the current colour.
// It lives with the renderer so that the paths themselves need nothing above
// the world.
#include "render/draw_primitives.h"
#include "world/motion/path.h"

namespace {

constexpr int kPrimitiveLineStrip = 3;

} // namespace

void CPath::Draw(float x, float y, bool absolute) const {
    bool begun = false;
    ForEachDrawVertex(x, y, absolute, [&begun](float vx, float vy) {
        if (!begun) {
            GR_Draw_Primitive_Begin(kPrimitiveLineStrip, -1);
            begun = true;
        }
        GR_Draw_Vertex(vx, vy);
    });
    if (begun) GR_Draw_Primitive_End();
}
