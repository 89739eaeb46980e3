// Skeleton drawing: a posed skeleton's regions and meshes as textured
// triangles in the renderer's vertex batch, and bounding-box outlines.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/base/memory_manager.h"
#include "model/instances/instance.h"
#include "render/draw_primitives.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/attachment.h"
#include "skeleton/runtime/bone.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/runtime/skeleton_bounds.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"

namespace {

// One batch vertex as eVF_PosColourTex lays it out: position, packed colour, then texture
// coordinates. DrawRegion and DrawMesh write these straight into the memory AllocVerts returns.
struct SkeletonVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SkeletonVertex) == 24, "the batch's position, colour and texture layout");

// The primitive kind handed to Graphics::AllocVerts by both DrawRegion and DrawMesh.
constexpr int kTriangleList = 4;

// The batch texture of the page behind a region (null: none).
Texture* PageTexture(const spAtlasRegion* region) {
    if (region == nullptr || region->page == nullptr) return nullptr;
    // Looks the page's texture id up in the texture table; a missing entry, like a missing page,
    // gives a null texture.
    const TextureEntry* entry = GR_Texture_Entry(SkeletonPage_TextureId(region->page->texture));
    return entry != nullptr ? entry->texture : nullptr;
}

// The name on track 0, "" when it is empty.
const char* TrackZeroName(const CSkeletonInstance& s) {
    return s.GetAnimation(0);
}

// Plain strcmp equality, so both arguments must be non-null. Callers check the name first, and
// TrackZeroName and GetSkin hand back "" rather than null.
bool Same(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

// Multiplies each channel of colour, taken with red in the low byte, by the skeleton's and the
// slot's tint, and alpha by both their alphas, then packs the result red-low, alpha-high. Channels
// truncate toward zero: colour 0xFF with skeleton r 1 and slot r 0.5 gives r 127, and alpha 1 with
// full skeleton and slot alpha gives a 255, so the word is 0xFF00007F.
uint32_t SkeletonSprite_PackColour(const spSkeleton* skeleton, const spSlot* slot, uint32_t colour,
                                   float alpha) {
    const int r = static_cast<int>(skeleton->r * static_cast<float>(colour & 0xFF) * slot->r);
    const int g = static_cast<int>(skeleton->g * static_cast<float>((colour >> 8) & 0xFF) * slot->g);
    const int b = static_cast<int>(skeleton->b * static_cast<float>((colour >> 16) & 0xFF) * slot->b);
    const int a = static_cast<int>(alpha * 255.0f * skeleton->a * slot->a);
    // The masks keep only the low byte of r, g and b in their places; alpha goes in unmasked.
    return (static_cast<uint32_t>(r) & 0xFF) | ((static_cast<uint32_t>(g) << 8) & 0xFFFF) |
           ((static_cast<uint32_t>(b) << 16) & 0xFFFFFF) | (static_cast<uint32_t>(a) << 24);
}

// Writes one region attachment as two triangles. The four world corners come from the slot's bone,
// each paired with the region's matching uv pair, all at the current GR_Depth with the slot's
// packed colour.
void CSkeletonSprite::DrawRegion(spSlot* slot, unsigned packed) {
    auto* region = reinterpret_cast<spRegionAttachment*>(slot->attachment);
    float c[8];
    // Fills eight floats, x and y for each of the four corners, indexed the same way as
    // region->uvs.
    spRegionAttachment_computeWorldVertices(region, slot->bone, c);
    auto* v = static_cast<SkeletonVertex*>(
        Graphics::AllocVerts(kTriangleList, PageTexture(region->region), eVF_PosColourTex, 6));
    // With no vertex space, the region is skipped for this draw.
    if (v == nullptr) return;
    // Corners c2, c3, c4 and c4, c1, c2 (0-based 1, 2, 3, 3, 0, 1).
    static constexpr int kCorner[6] = {1, 2, 3, 3, 0, 1};
    for (int i = 0; i < 6; ++i) {
        const int k = kCorner[i];
        v[i] = {c[2 * k], c[2 * k + 1], GR_Depth, packed, region->uvs[2 * k], region->uvs[2 * k + 1]};
    }
}

// Writes one mesh or linked mesh as a list of vertices. World positions go into a temporary
// ZQ_Alloc buffer, each triangle index picks an x, y pair and the matching uv pair, and the buffer
// is freed before returning.
void CSkeletonSprite::DrawMesh(spSlot* slot, unsigned packed) {
    auto* mesh = reinterpret_cast<spMeshAttachment*>(slot->attachment);
    // A count of floats, two per vertex, so world and uvs share the same indexing.
    const int length = mesh->super.worldVerticesLength;
    // There is nothing to draw with no vertices or no indices; this also keeps the ZQ_Alloc size
    // positive.
    if (length <= 0 || mesh->trianglesCount <= 0) return;
    auto* world = static_cast<float*>(ZQ_Alloc(sizeof(float) * static_cast<size_t>(length)));
    if (world == nullptr) return;
    spMeshAttachment_computeWorldVertices(mesh, slot, world);
    auto* v = static_cast<SkeletonVertex*>(Graphics::AllocVerts(kTriangleList, PageTexture(mesh->region),
                                                                eVF_PosColourTex, mesh->trianglesCount));
    if (v != nullptr) {
        for (int i = 0; i < mesh->trianglesCount; ++i) {
            const int t = mesh->triangles[i];
            // An index past the vertices is damage: draw it at the first.
            const int at = 2 * t + 1 < length ? 2 * t : 0;
            v[i] = {world[at], world[at + 1], GR_Depth, packed, mesh->uvs[at], mesh->uvs[at + 1]};
        }
    }
    // Freed whether or not vertex space was found.
    ZQ_Free(world);
}

// Walks the slots in draw order, so later slots land over earlier ones, and colours each by
// PackColour. Regions go to DrawRegion and both mesh kinds to DrawMesh. Slots with no attachment,
// or with any other kind, draw nothing.
void CSkeletonSprite::DrawSkeleton(spSkeleton* skeleton, unsigned colour, float alpha) {
    if (skeleton == nullptr) return;
    for (int i = 0; i < skeleton->slotsCount; ++i) {
        spSlot* slot = skeleton->drawOrder[i];
        if (slot == nullptr || slot->attachment == nullptr) continue;
        const uint32_t packed = SkeletonSprite_PackColour(skeleton, slot, colour, alpha);
        if (slot->attachment->type == SP_ATTACHMENT_REGION)
            DrawRegion(slot, packed);
        else if (slot->attachment->type == SP_ATTACHMENT_MESH ||
                 slot->attachment->type == SP_ATTACHMENT_LINKED_MESH)
            DrawMesh(slot, packed);
    }
}

// Outlines the bounds' axis-aligned box as four lines, then each polygon as a closed loop.
void CSkeletonSprite::DrawCollisionBounds(spSkeletonBounds* bounds) {
    if (bounds == nullptr) return;
    GR_Draw_Line(bounds->minX, bounds->minY, bounds->minX, bounds->maxY);
    GR_Draw_Line(bounds->minX, bounds->maxY, bounds->maxX, bounds->maxY);
    GR_Draw_Line(bounds->maxX, bounds->maxY, bounds->maxX, bounds->minY);
    GR_Draw_Line(bounds->maxX, bounds->minY, bounds->minX, bounds->minY);
    for (int p = 0; p < bounds->count; ++p) {
        const spPolygon* polygon = bounds->polygons[p];
        if (polygon == nullptr || polygon->count < 2) continue;
        // vertices holds x, y pairs, so count is twice the number of points; a count under 2 has
        // no point and is skipped.
        const int points = polygon->count / 2;
        for (int j = 0; j < points; ++j) {
            // The last point joins back to the first: with three points the edges are 0-1, 1-2 and
            // 2-0.
            const int k = j + 1 < points ? j + 1 : 0;
            GR_Draw_Line(polygon->vertices[2 * j], polygon->vertices[2 * j + 1], polygon->vertices[2 * k],
                         polygon->vertices[2 * k + 1]);
        }
    }
}

// Draws for the instance being drawn, ms_drawInstance. Without one, or without its own skeleton
// instance, it falls back to the other Draw and a throwaway instance with the first animation and
// default skin. Otherwise its own skeleton is posed, raising the instance's animation update
// event, then drawn, with its bounds outlined when m_drawCollision is set.
void CSkeletonSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle,
                           unsigned colour, float alpha) {
    // Puts the runtime in y-down mode before any posing; each entry point here does this first.
    spBone_setYDown(1);
    CInstance* instance = ms_drawInstance;
    CSkeletonInstance* own = instance != nullptr ? instance->SkeletonAnimation() : nullptr;
    if (own == nullptr) {
        Draw(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
        return;
    }
    // An own instance whose sprite had no data has nothing to pose.
    if (own->Skeleton() == nullptr) return;
    own->SetAnimationTransform(frame, x, y, xscale, yscale, angle, instance);
    DrawSkeleton(own->Skeleton(), colour, alpha);
    if (own->m_drawCollision) DrawCollisionBounds(own->Bounds());
}

// Draws with the given instance's skeleton, or with a temporary one built from this sprite that
// the unique_ptr frees on return.
void CSkeletonSprite::Draw(const char* animation, const char* skin, int frame, float x, float y, float xscale,
                           float yscale, float angle, unsigned colour, float alpha, CInstance* instance) {
    spBone_setYDown(1);
    if (m_data == nullptr) return;
    CSkeletonInstance* own = instance != nullptr ? instance->SkeletonAnimation() : nullptr;
    std::unique_ptr<CSkeletonInstance> temporary;
    if (own == nullptr) {
        temporary = std::make_unique<CSkeletonInstance>(this);
        own = temporary.get();
    }
    // A null animation reselects the first one. A name is only selected when it differs from track
    // 0's, since selecting restarts the track and resets the last frame.
    if (animation == nullptr)
        own->SelectAnimation(nullptr);
    else if (!Same(animation, TrackZeroName(*own)))
        own->SelectAnimation(animation);
    // A null skin always reselects the default; a name is selected only when it differs, since
    // SelectSkin resets slots to the set-up pose and would drop attachments set since.
    if (skin == nullptr || !Same(skin, own->GetSkin())) own->SelectSkin(skin);
    // No instance is passed, so posing here raises no animation update event.
    own->SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    DrawSkeleton(own->Skeleton(), colour, alpha);
}

// Poses a fresh instance at a time in seconds rather than a frame; null names give the first
// animation and the default skin.
void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y,
                               float xscale, float yscale, float angle, unsigned colour, float alpha) {
    spBone_setYDown(1);
    if (m_data == nullptr) return;
    CSkeletonInstance temporary(this);
    temporary.SelectAnimation(animation);
    temporary.SelectSkin(skin);
    temporary.SetAnimationTransformTime(time, x, y, xscale, yscale, angle);
    DrawSkeleton(temporary.Skeleton(), colour, alpha);
}

// Draws a copy of source at another animation, skin and frame, while keeping which attachment each
// of source's slots shows.
void CSkeletonSprite::DrawFrame(CSkeletonInstance* source, const char* animation, const char* skin,
                                float frame, float x, float y, float xscale, float yscale, float angle,
                                unsigned colour, float alpha) {
    spBone_setYDown(1);
    if (source == nullptr || source->Skeleton() == nullptr) return;
    CSkeletonInstance copy(source);
    if (copy.Skeleton() == nullptr) return;
    copy.SelectAnimation(animation);
    copy.SelectSkin(skin);
    // The frame is truncated: 2.7 poses as frame 2.
    copy.SetAnimationTransform(static_cast<int>(frame), x, y, xscale, yscale, angle, nullptr);
    // What the source shows, slot by slot, among the made attachments only:
    // skin attachments that differ from the set-up pose are not carried over.
    const spSkeleton* from = source->Skeleton();
    for (int i = 0; i < from->slotsCount; ++i) {
        const spSlot* slot = from->slots[i];
        // Slots are matched by name; a slot the copy lacks is left alone.
        spSlot* target = spSkeleton_findSlot(copy.Skeleton(), slot->data->name);
        if (target == nullptr) continue;
        if (slot->attachment == nullptr)
            spSlot_setAttachment(target, nullptr);
        else
            copy.SetAttachment(slot->data->name, slot->attachment->name, true);
    }
    DrawSkeleton(copy.Skeleton(), colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, int frame, float x, float y, float xscale,
                                    float yscale, float angle, unsigned) {
    spBone_setYDown(1);
    if (m_data == nullptr) return;
    // A fresh instance each call, posed without raising events, just to outline its bounds.
    CSkeletonInstance temporary(this);
    temporary.SelectAnimation(animation);
    temporary.SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
    DrawCollisionBounds(temporary.Bounds());
}
