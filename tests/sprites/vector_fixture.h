// Vector sprites for the tests, described for the writer: a square shape of
// a solid fill, and frames that place squares by depth.
#pragma once

#include <cstdint>

#include "sprite_chunk.h"

namespace vfix {

using wad::VectorSubShape;

// A square of `size` twips at (x, y): two triangles, its four sides as fringe
// edges, each corner's offset pointing out of it.
inline VectorSubShape SquareSubShape(float x, float y, float size, int32_t fill) {
    VectorSubShape s;
    s.fill = fill;
    s.vertices = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    s.triangles = {{0, 1, 2}, {0, 2, 3}};
    s.edges = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    s.edgeOffsets = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    return s;
}

// A shape item of one square of one solid colour (red in the low byte).
inline wad::VectorItem SquareItem(int32_t id, uint32_t colour, float x = 0, float y = 0, float size = 400) {
    wad::VectorItem item;
    item.type = 1;
    item.id = id;
    wad::VectorStyleGroup g;
    wad::VectorFill f;
    f.type = 1;
    f.colour = colour;
    g.fills = {f};
    g.subshapes = {SquareSubShape(x, y, size, 0)};
    item.groups = {g};
    return item;
}

inline wad::VectorObject Place(int32_t id, int32_t index, int32_t depth, int32_t clipDepth = 0) {
    wad::VectorObject o;
    o.id = id;
    o.index = index;
    o.depth = depth;
    o.clipDepth = clipDepth;
    return o;
}

// One frame showing one 20 × 20 pixel square of `colour` at the origin.
inline wad::VectorSprite Square(uint32_t colour) {
    wad::VectorSprite v;
    v.items = {SquareItem(1, colour)};
    v.bounds = {0, 400, 0, 400};
    wad::VectorFrame f;
    f.objects = {Place(1, 0, 1)};
    v.frames = {f};
    return v;
}

} // namespace vfix
