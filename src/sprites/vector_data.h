// Vector sprite data: a flattened, pre-tessellated movie. A dictionary of
// characters (shapes and bitmaps, each with an id) and a timeline whose
// frames place characters by depth with a matrix, a colour transform and an
// optional clip depth that makes the object a mask. Shape geometry and
// matrices are in twips (1/20 pixel); timeline, frame and object bounds are
// kept in pixels.
//
// What must stay true once a sprite holds this data (the builder checks it
// all before the sprite takes any of it): every triangle and edge index names
// a vertex of its own array, an edge offset array is empty or has one offset
// per vertex, every fill and line style index of a subshape is negative or
// names a style of its group, and a bitmap fill's dictionary index is -1 or
// names an earlier bitmap item. Timeline objects are not checked against the
// dictionary: drawing skips an index outside it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/matrix.h"

struct Texture;

// Pixels per twip and twips per pixel.
inline constexpr float g_SWF_twipscale = 0.05f;
inline constexpr float g_inv_SWF_twipscale = 20.0f;

inline constexpr int32_t SWF_ITEM_SHAPE = 1;
inline constexpr int32_t SWF_ITEM_BITMAP = 2;
inline constexpr int32_t SWF_FILL_SOLID = 1;
inline constexpr int32_t SWF_FILL_GRADIENT = 2;
inline constexpr int32_t SWF_FILL_BITMAP = 3;
inline constexpr int32_t SWF_GRADIENT_LINEAR = 0;
inline constexpr int32_t SWF_GRADIENT_RADIAL = 1;

// The most vertices of one subshape that drawing transforms (the size of the
// four scratch arrays of vector drawing).
inline constexpr int kSWFMaxVerts = 65536;

struct SWF_Point {
    float x, y;
};

struct SWF_DictionaryItem {
    int32_t type = 0;
    int32_t id = 0;
    virtual ~SWF_DictionaryItem() = default;
};

struct SWF_FillStyleData {
    int32_t type = 0;
    virtual ~SWF_FillStyleData() = default;
};

struct SWF_SolidFillStyleData : SWF_FillStyleData {
    uint32_t colour = 0; // red in the low byte, alpha in the top byte
};

struct SWF_GradRecord {
    int32_t ratio; // 0-255
    uint32_t colour;
};

struct SWF_GradientFillStyleData : SWF_FillStyleData {
    int32_t gradientKind = 0;
    int32_t tpageEntry = -1; // an index into the sprite's page entries, -1 for none
    zqMatrix matrix{};
    std::vector<SWF_GradRecord> records;
    int32_t textureIndex = -1;
    Texture* texture = nullptr;
};

struct SWF_BitmapFillStyleData : SWF_FillStyleData {
    int32_t bitmapFillKind = 0; // 0 and 2 repeat, others clamp
    int32_t bitmapId = 0;
    int32_t dictionaryIndex = -1;
    zqMatrix matrix{};
};

struct SWF_SubShape {
    std::vector<SWF_Point> vertices;
    std::vector<uint16_t> pairs; // two per pair, kept but unused
    std::vector<uint16_t> triangles;
    std::vector<SWF_Point> lineVertices;
    std::vector<uint16_t> lineTriangles;
    std::vector<uint16_t> edges;
    std::vector<SWF_Point> edgeOffsets;
    std::vector<uint16_t> lineEdges;
    std::vector<SWF_Point> lineEdgeOffsets;
    int32_t header[12] = {}; // words 1-12 as read; words a version lacks are 0
    int32_t FillStyle() const { return header[1]; }
    int32_t LineStyle() const { return header[2]; }
};

struct SWF_StyleGroup {
    std::vector<SWF_SubShape> subshapes;
    std::vector<std::unique_ptr<SWF_FillStyleData>> fillStyles; // null for an empty style
    std::vector<uint32_t> lineColours;
};

struct SWF_Shape : SWF_DictionaryItem {
    std::vector<SWF_StyleGroup> styleGroups;
    int32_t bounds[4] = {};
};

struct SWF_Bitmap : SWF_DictionaryItem {
    int32_t textureIndex = -1;
    Texture* texture = nullptr;
    int32_t tpageEntry = -1;
    int32_t width = 0, height = 0; // of the decoded image
};

struct SWF_TimelineObject {
    int32_t id = 0; // 0: shows nothing
    int32_t index = 0;
    int32_t depth = 0;
    int32_t clipDepth = 0; // above 0: a mask up to this depth
    int32_t colourMul[4] = {};
    int32_t colourAdd[4] = {};
    int32_t edgeColourAdd[4] = {}; // add terms with alpha 0
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    zqMatrix transform{};
};

struct SWF_TimelineFrame {
    std::vector<SWF_TimelineObject> objects;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

struct SWF_Timeline {
    std::vector<SWF_TimelineFrame> frames;
    int32_t used = 0; // word 0, kept
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// A bound in pixels truncated toward zero (0 where it does not fit).
int32_t SWF_Trunc(float v);

// The nine stored matrix floats a, c, tx, b, d, ty (the last three unread)
// as a matrix mapping (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
zqMatrix SWF_MatrixFromWords(const float words[6]);
