// Skeleton collisions: an instance of a skeleton sprite collides through the
// polygons of its posed bounding-box attachments. The sprite and ellipse
// scans visit the integer points of the overlap of the two boxes and stop at
// the first hit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/assets/sprite.h"
#include "render/bitmap32.h"
#include "skeleton/runtime/attachment.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/runtime/skeleton_bounds.h"
#include "skeleton/skeleton_instance.h"

namespace {

// Converts degrees to radians with the sign flipped, reversing the turn direction: 90 degrees
// gives about -1.5708.
constexpr float kDegToNegRad = -0.017453292f;

// containsPoint gives the polygon that holds the point, or null.
bool Hit(const spSkeletonBounds* bounds, float x, float y) {
    return spSkeletonBounds_containsPoint(bounds, x, y) != nullptr;
}

// intersectsSegment gives the first polygon the segment crosses, or null.
bool Crosses(const spSkeletonBounds* bounds, float x1, float y1, float x2, float y2) {
    return spSkeletonBounds_intersectsSegment(bounds, x1, y1, x2, y2) != nullptr;
}

} // namespace

// Poses the instance through SetAnimationTransform, then rounds each bound by adding 0.5 and
// truncating. For example, 10.4 gives 10 and 10.6 gives 11. Negative values truncate toward zero,
// so -0.7 gives 0. Returns false when there are no bounding boxes.
bool CSkeletonInstance::ComputeBoundingBox(tagZQRECT* box, int frame, float x, float y, float xscale,
                                           float yscale, float angle) {
    if (m_bounds == nullptr || m_bounds->count <= 0 || box == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    box->left = static_cast<int32_t>(m_bounds->minX + 0.5f);
    box->top = static_cast<int32_t>(m_bounds->minY + 0.5f);
    box->right = static_cast<int32_t>(m_bounds->maxX + 0.5f);
    box->bottom = static_cast<int32_t>(m_bounds->maxY + 0.5f);
    return true;
}

// Uses the current pose with no animation frame applied: it refreshes world transforms, then
// bounds. The count checked is the one left by the previous bounds update.
bool CSkeletonInstance::GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY) {
    if (m_bounds == nullptr || m_bounds->count <= 0) return false;
    spSkeleton_updateWorldTransform(m_skeleton);
    spSkeletonBounds_update(m_bounds, m_skeleton, 1);
    minX = m_bounds->minX;
    minY = m_bounds->minY;
    maxX = m_bounds->maxX;
    maxY = m_bounds->maxY;
    return true;
}

// Refreshes bounds from the existing world transforms without recomputing them, then reports how
// many bounding-box polygons were found.
int CSkeletonInstance::GetNumBoundingBoxAttachments() {
    if (m_bounds == nullptr || m_skeleton == nullptr) return 0;
    spSkeletonBounds_update(m_bounds, m_skeleton, 1);
    return m_bounds->count;
}

// The name is read, and the index checked, against the list from before this call's update.
// `vertices` must hold polygon->count floats, two per point.
bool CSkeletonInstance::GetBoundingBoxAttachment(int index, const char** name, int* points, float* vertices) {
    if (m_bounds == nullptr || m_skeleton == nullptr || index < 0 || index >= m_bounds->count) return false;
    if (name != nullptr) *name = m_bounds->boundingBoxes[index]->super.super.name;
    spSkeleton_updateWorldTransform(m_skeleton);
    spSkeletonBounds_update(m_bounds, m_skeleton, 1);
    // The update may find fewer polygons in the new pose.
    if (index >= m_bounds->count) return false;
    const spPolygon* polygon = m_bounds->polygons[index];
    if (points != nullptr) *points = polygon->count / 2;
    if (vertices != nullptr)
        std::memcpy(vertices, polygon->vertices, sizeof(float) * static_cast<size_t>(polygon->count));
    return true;
}

// Poses first, so the test uses this frame and transform; the result is a hit only for a point
// inside some polygon.
bool CSkeletonInstance::PointCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                       float px, float py) {
    if (m_bounds == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    return Hit(m_bounds, px, py);
}

bool CSkeletonInstance::LineCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                      float x1, float y1, float x2, float y2) {
    if (m_bounds == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    return Crosses(m_bounds, x1, y1, x2, y2);
}

// Only segment crossings count: the diagonal from (x1,y1) to (x2,y2) and the four edges. A polygon
// lying wholly inside the rectangle, touching none of these segments, gives false.
bool CSkeletonInstance::RectangleCollision(int frame, float x, float y, float xscale, float yscale,
                                           float angle, float x1, float y1, float x2, float y2) {
    if (m_bounds == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    return Crosses(m_bounds, x1, y1, x2, y2) || Crosses(m_bounds, x1, y1, x2, y1) ||
           Crosses(m_bounds, x2, y1, x2, y2) || Crosses(m_bounds, x2, y2, x1, y2) ||
           Crosses(m_bounds, x1, y2, x1, y1);
}

// Each polygon of `other` is walked edge by edge, and each edge is tested for a crossing with this
// instance's polygons. One polygon held wholly inside another, with no crossing, is not a hit.
bool CSkeletonInstance::SkeletonCollision(int frame, float x, float y, float xscale, float yscale,
                                          float angle, CSkeletonInstance* other, int otherFrame, float ox,
                                          float oy, float oxscale, float oyscale, float oangle) {
    if (m_bounds == nullptr || other == nullptr || other->m_bounds == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    other->SetAnimationTransform(otherFrame, ox, oy, oxscale, oyscale, oangle, nullptr);
    for (int p = 0; p < other->m_bounds->count; ++p) {
        const spPolygon* polygon = other->m_bounds->polygons[p];
        // A polygon with fewer than two floats has no full point and is skipped.
        if (polygon->count < 2) continue;
        const int points = polygon->count / 2;
        const float* v = polygon->vertices;
        for (int j = 0; j < points; ++j) {
            // The last point's edge wraps back to point 0, closing the polygon.
            const int k = j + 1 < points ? j + 1 : 0;
            if (Crosses(m_bounds, v[2 * j], v[2 * j + 1], v[2 * k], v[2 * k + 1])) return true;
        }
    }
    return false;
}

// Scans the integer points where the sprite's box overlaps this skeleton's bounds. Each point is
// mapped into the sprite frame by undoing position, rotation and scale about the sprite's origin.
// A hit needs a set mask pixel there, when the sprite has masks, and a point inside a skeleton
// polygon.
bool CSkeletonInstance::SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                        const CSprite* sprite, const tagZQRECT* spriteBox, int spriteFrame,
                                        float sx, float sy, float sxscale, float syscale, float sangle) {
    if (m_bounds == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    if (sprite == nullptr || spriteBox == nullptr || sprite->m_numb <= 0) return false;
    // Masks are unpacked before m_masks is read.
    sprite->UnpackWADMask();
    const CMask* mask = nullptr;
    const int count = static_cast<int>(sprite->m_masks.size());
    if (count > 0) {
        // The frame wraps into the mask count, negative frames included: frame -1 with 4 masks
        // gives index 3.
        int index = spriteFrame % count;
        if (index < 0) index += count;
        mask = &sprite->m_masks[static_cast<size_t>(index)];
    }
    const int left = static_cast<int>(std::max(static_cast<float>(spriteBox->left), m_bounds->minX));
    const int right = static_cast<int>(std::min(static_cast<float>(spriteBox->right), m_bounds->maxX));
    const int top = static_cast<int>(std::max(static_cast<float>(spriteBox->top), m_bounds->minY));
    const int bottom = static_cast<int>(std::min(static_cast<float>(spriteBox->bottom), m_bounds->maxY));
    // An empty overlap means no collision.
    if (left > right || top > bottom) return false;
    const float a = sangle * kDegToNegRad;
    const float s = std::sin(a), c = std::cos(a);
    const float ix = 1.0f / sxscale, iy = 1.0f / syscale;
    const int width = sprite->m_width, height = sprite->m_height;
    for (int X = left; X <= right; ++X) {
        for (int Y = top; Y <= bottom; ++Y) {
            const float dx = static_cast<float>(X) - sx, dy = static_cast<float>(Y) - sy;
            const float fc = static_cast<float>(sprite->m_xorigin) + (dy * s + dx * c) * ix;
            const float fr = static_cast<float>(sprite->m_yorigin) + (dy * c - dx * s) * iy;
            // Out of the frame (or not a number at all): no pixel.
            if (!(fc > -1.0f && fc < static_cast<float>(width)) ||
                !(fr > -1.0f && fr < static_cast<float>(height)))
                continue;
            // Truncation maps fc = -0.5 to column 0, so the open lower bound of -1 admits the
            // first column's edge.
            const int col = static_cast<int>(fc), row = static_cast<int>(fr);
            if (col < 0 || row < 0 || col >= width || row >= height) continue;
            if (mask != nullptr) {
                // Never past a mask shorter than its sprite.
                const size_t at =
                    static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
                if (at >= mask->bits.size() || mask->bits[at] == 0) continue;
            }
            if (Hit(m_bounds, static_cast<float>(X), static_cast<float>(Y))) return true;
        }
    }
    return false;
}

// The ellipse is inscribed in `box`, with centre and radii from integer halves: a box from 0 to 11
// gives centre 5 and radius 5.
bool CSkeletonInstance::EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                                         const tagZQRECT* box) {
    if (m_bounds == nullptr || box == nullptr) return false;
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    const float cx = static_cast<float>((box->left + box->right) / 2);
    const float cy = static_cast<float>((box->top + box->bottom) / 2);
    const float rx = static_cast<float>((box->right - box->left) / 2);
    const float ry = static_cast<float>((box->bottom - box->top) / 2);
    const int left = static_cast<int>(std::max(static_cast<float>(box->left), m_bounds->minX));
    const int right = static_cast<int>(std::min(static_cast<float>(box->right), m_bounds->maxX));
    const int top = static_cast<int>(std::max(static_cast<float>(box->top), m_bounds->minY));
    const int bottom = static_cast<int>(std::min(static_cast<float>(box->bottom), m_bounds->maxY));
    // W and H are the size of the bounds, and Dx, Dy place the skeleton's origin within them;
    // together they define a W by H window that a point must fall in.
    const float W = m_bounds->maxX - m_bounds->minX, H = m_bounds->maxY - m_bounds->minY;
    const float Dx = m_skeleton->x - m_bounds->minX, Dy = m_skeleton->y - m_bounds->minY;
    if (left > right || top > bottom) return false;
    // Points the ellipse term does not admit (a zero radius gives no number) are out.
    auto inside = [&](int X, int Y) {
        const float ex = (static_cast<float>(X) - cx) / rx, ey = (static_cast<float>(Y) - cy) / ry;
        return ex * ex + ey * ey <= 1.0f;
    };
    // Unscaled and unrotated: the window's top-left is x - Dx, rounded by subtracting 0.5 and
    // truncating. For example, x = 100 and Dx = 20.3 give 79.2, so 79.
    if (xscale == 1.0f && yscale == 1.0f && std::fabs(angle) < 0.0001f) {
        const float Sx = static_cast<float>(static_cast<int>(x - 0.5f - Dx));
        const float Sy = static_cast<float>(static_cast<int>(y - 0.5f - Dy));
        for (int X = left; X <= right; ++X) {
            const float u = static_cast<float>(X) - Sx;
            if (u < 0.0f || u >= W) continue;
            for (int Y = top; Y <= bottom; ++Y) {
                if (!inside(X, Y)) continue;
                const float v = static_cast<float>(Y) - Sy;
                if (v < 0.0f || v >= H) continue;
                if (Hit(m_bounds, static_cast<float>(X), static_cast<float>(Y))) return true;
            }
        }
        return false;
    }
    // Otherwise each point is rotated and scaled back about (x,y), shifted by Dx and Dy, and
    // floored; u and v must then lie in [0,W) and [0,H).
    const float a = angle * kDegToNegRad;
    const float s = std::sin(a), c = std::cos(a);
    for (int X = left; X <= right; ++X) {
        for (int Y = top; Y <= bottom; ++Y) {
            if (!inside(X, Y)) continue;
            const float dx = static_cast<float>(X) - x, dy = static_cast<float>(Y) - y;
            const float u = std::floor((dy * s + dx * c) / xscale + Dx);
            const float v = std::floor((dy * c - dx * s) / yscale + Dy);
            if (!(u >= 0.0f && u < W) || !(v >= 0.0f && v < H)) continue;
            if (Hit(m_bounds, static_cast<float>(X), static_cast<float>(Y))) return true;
        }
    }
    return false;
}
