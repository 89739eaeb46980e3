// The world's particle operations: scripts' pixels, degrees and colours
// turned into the particle layer's metres, radians and bytes; the group slots
// scripts hold; export of particle records into a buffer; and drawing every
// particle as a sprite quad through the batch.
#include <algorithm>
#include <cmath>

#include "core/values/buffer.h"
#include "model/assets/sprite.h"
#include "physics/physics_world.h"
#include "render/legacy_3d.h"
#include "render/page_entry.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"

namespace {

// The particle layer works in radians and Box2D metres. These constants and the scale turn script
// degrees and pixels into them, and back again on export and query.
constexpr float kDegToRad = 0.01745329238474369f;
constexpr float kRadToDeg = 57.2957763671875f;
// Passed to the batch as the primitive kind for the six-vertices-per-quad layout below.
constexpr int kTriangleList = 4;

// Colour bytes of a script's 0xBBGGRR colour and 0-to-1 alpha; the alpha
// byte is clamped (a product above 255 would wrap in the byte).
SParticleColour ScriptColour(unsigned colour, float alpha) {
    // Worked example: colour 0x3366FF with alpha 0.5 gives r 0xFF, g 0x66, b 0x33, and a 127
    // (127.5 truncated). Alpha 2 gives 255, and a negative or NaN alpha gives 0, because both
    // comparisons fail for NaN.
    SParticleColour c;
    c.r = static_cast<uint8_t>(colour & 0xFF);
    c.g = static_cast<uint8_t>(colour >> 8 & 0xFF);
    c.b = static_cast<uint8_t>(colour >> 16 & 0xFF);
    const float a = alpha * 255.0f;
    c.a = static_cast<uint8_t>(a >= 255.0f ? 255 : (a > 0.0f ? static_cast<int>(a) : 0));
    return c;
}

} // namespace

// Dropped duplicates (closer than the library welds) and a hull of no area
// would trip the library's assertions: such points make no polygon.
bool Physics_MakePolygon(const b2Vec2* points, int count, b2PolygonShape& out) {
    // Finiteness is checked only for the points the loop visits. Points past the first
    // b2_maxPolygonVertices distinct ones are dropped, not merged.
    if (count < 3) return false;
    b2Vec2 unique[b2_maxPolygonVertices];
    int n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count && n < b2_maxPolygonVertices; ++i) {
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
        bool duplicate = false;
        // Two points are one when they lie closer than half the linear slop, compared squared so
        // that no square root is needed.
        for (int j = 0; j < n; ++j) duplicate |= b2DistanceSquared(points[i], unique[j]) < weld * weld;
        if (!duplicate) unique[n++] = points[i];
    }
    if (n < 3) return false;
    float area = 0.0f;
    // This fan sum is twice the signed area. It is used only as a finiteness test; the real spread
    // test is the pairwise cross products below.
    for (int i = 1; i + 1 < n; ++i) area += b2Cross(unique[i] - unique[0], unique[i + 1] - unique[0]);
    // Any three points spanning an area are enough for a hull.
    bool spans = false;
    for (int i = 1; i < n && !spans; ++i)
        for (int j = i + 1; j < n && !spans; ++j)
            spans = std::fabs(b2Cross(unique[i] - unique[0], unique[j] - unique[0])) > 4.0f * b2_epsilon;
    if (!spans || !std::isfinite(area)) return false;
    // Set builds the convex hull and may keep fewer points than it was given, so the count is
    // checked again after it.
    out.Set(unique, n);
    return out.m_count >= 3;
}

// Registered in Init as the particle layer's group-destroyed callback. It nulls every slot that
// held the group, so a script's stale slot reads as empty instead of dangling.
void CPhysicsWorld::ClearGroupSlot(void* context, SParticleGroup* group) {
    auto* world = static_cast<CPhysicsWorld*>(context);
    for (SParticleGroup*& slot : world->m_groupSlots)
        if (slot == group) slot = nullptr;
}

int CPhysicsWorld::CreateParticle(unsigned flags, float x, float y, float xv, float yv, unsigned colour,
                                  float alpha, int category) {
    // Position and velocity are both scaled from pixels to metres. The category rides in the
    // particle's user data, which the category filters and the export read.
    return m_particles.Create(flags, b2Vec2(x * m_scale, y * m_scale), b2Vec2(xv * m_scale, yv * m_scale),
                              ScriptColour(colour, alpha), category);
}

void CPhysicsWorld::DeleteParticle(int index) {
    m_particles.Destroy(index);
}

void CPhysicsWorld::BeginParticleGroup(unsigned flags, unsigned groupFlags, float x, float y, float angle,
                                       float xv, float yv, float angularVelocity, unsigned colour,
                                       float alpha, float strength, int category) {
    // The begin call only fills the pending definition. A shape call then sets the shape, and
    // EndParticleGroup creates the group, so these calls must come in that order.
    m_groupDef.flags = flags;
    m_groupDef.groupFlags = groupFlags;
    m_groupDef.position.Set(x * m_scale, y * m_scale);
    // The angle is negated, in line with the pose transfer, which turns a body angle into an image
    // angle with the opposite sign.
    m_groupDef.angle = angle * -kDegToRad;
    m_groupDef.linearVelocity.Set(xv * m_scale, yv * m_scale);
    m_groupDef.angularVelocity = angularVelocity * kDegToRad;
    m_groupDef.colour = ScriptColour(colour, alpha);
    m_groupDef.strength = strength;
    m_groupDef.destroyAutomatically = true;
    // The group's category is stored as its user data, in the same way CreateParticle tags each
    // single particle.
    m_groupDef.userData = category;
}

void CPhysicsWorld::ParticleGroupCircle(float radius) {
    m_groupDef.shape = SParticleGroupDef::Shape::Circle;
    // The absolute value lets a negative radius act like a positive one. Points left over from an
    // earlier polygon are cleared so they cannot leak into this group.
    m_groupDef.radius = std::fabs(radius * m_scale);
    m_groupDef.points.clear();
}

void CPhysicsWorld::ParticleGroupBox(float halfWidth, float halfHeight) {
    // A zero half-extent becomes one pixel before scaling. At scale 0.1 that is a 0.1-metre
    // half-extent.
    if (halfWidth == 0.0f) halfWidth = 1.0f;
    if (halfHeight == 0.0f) halfHeight = 1.0f;
    m_groupDef.shape = SParticleGroupDef::Shape::Box;
    m_groupDef.halfExtents.Set(std::fabs(halfWidth * m_scale), std::fabs(halfHeight * m_scale));
    m_groupDef.points.clear();
}

void CPhysicsWorld::ParticleGroupPoly() {
    m_groupDef.shape = SParticleGroupDef::Shape::Polygon;
    m_groupDef.points.clear();
}

void CPhysicsWorld::ParticleGroupAddPoint(float x, float y) {
    // Points are taken only after ParticleGroupPoly, and only up to the library's polygon vertex
    // limit; any further ones are dropped silently.
    if (m_groupDef.shape != SParticleGroupDef::Shape::Polygon) return;
    if (m_groupDef.points.size() >= static_cast<size_t>(b2_maxPolygonVertices)) return;
    m_groupDef.points.emplace_back(x * m_scale, y * m_scale);
}

int CPhysicsWorld::GetFreeParticleGroupSlot() {
    for (size_t i = 0; i < m_groupSlots.size(); ++i)
        if (m_groupSlots[i] == nullptr) return static_cast<int>(i);
    // The table grows by half plus one or two and returns the first new index, so a full table
    // always yields a slot. Worked sizes: 0 to 1, 1 to 3, 3 to 6, 6 to 10.
    const size_t length = m_groupSlots.size();
    m_groupSlots.resize((length * 3 + 3) / 2, nullptr);
    return static_cast<int>(length);
}

int CPhysicsWorld::EndParticleGroup() {
    // The pending definition is left as it is, so a second End with no new Begin builds another
    // group from the same definition.
    SParticleGroup* group = m_particles.CreateGroup(m_groupDef);
    if (group == nullptr) return -1;
    const int slot = GetFreeParticleGroupSlot();
    m_groupSlots[static_cast<size_t>(slot)] = group;
    return slot;
}

SParticleGroup* CPhysicsWorld::GetParticleGroup(int slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= m_groupSlots.size()) return nullptr;
    return m_groupSlots[static_cast<size_t>(slot)];
}

void CPhysicsWorld::JoinParticleGroups(int slotA, int slotB) {
    SParticleGroup* a = GetParticleGroup(slotA);
    SParticleGroup* b = GetParticleGroup(slotB);
    // Joining a group to itself, or using an empty or out-of-range slot, does nothing.
    if (a == nullptr || b == nullptr || a == b) return;
    m_particles.JoinGroups(a, b);
}

void CPhysicsWorld::DeleteParticleGroup(int slot) {
    if (SParticleGroup* group = GetParticleGroup(slot)) m_particles.DestroyGroup(group);
}

void CPhysicsWorld::DeleteParticleCircleRegion(float x, float y, float radius) {
    b2CircleShape circle;
    circle.m_radius = std::fabs(radius * m_scale);
    // A radius that overflows or is NaN after scaling deletes nothing.
    if (!std::isfinite(circle.m_radius)) return;
    m_particles.DestroyInShape(circle, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

void CPhysicsWorld::DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight) {
    const float hw = std::fabs(halfWidth * m_scale);
    const float hh = std::fabs(halfHeight * m_scale);
    if (!std::isfinite(hw) || !std::isfinite(hh)) return;
    b2PolygonShape box;
    // Each half-extent is raised to at least the linear slop so that SetAsBox gets a box with real
    // area. A zero width still deletes a thin strip.
    box.SetAsBox(b2Max(hw, b2_linearSlop), b2Max(hh, b2_linearSlop));
    m_particles.DestroyInShape(box, b2Transform(b2Vec2(x * m_scale, y * m_scale), b2Rot(0.0f)));
}

void CPhysicsWorld::DeleteParticlePolyRegion(const float* points, int count) {
    b2Vec2 vertices[b2_maxPolygonVertices];
    // The array holds x,y pairs. Pairs beyond the polygon vertex limit are dropped before the
    // polygon is built.
    const int n = std::min(count, b2_maxPolygonVertices);
    for (int i = 0; i < n; ++i) vertices[i].Set(points[2 * i] * m_scale, points[2 * i + 1] * m_scale);
    b2PolygonShape polygon;
    if (!Physics_MakePolygon(vertices, n, polygon)) polygon.SetAsBox(1.0f, 1.0f);
    m_particles.DestroyInShape(polygon, b2Transform(b2Vec2_zero, b2Rot(0.0f)));
}

void CPhysicsWorld::SetParticleFlags(int index, unsigned flags) {
    // An out-of-range index is ignored.
    if (index >= 0 && index < m_particles.Count()) m_particles.m_flags[static_cast<size_t>(index)] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int category, unsigned flags) {
    // Category 0 matches every particle. Any other value matches only particles whose user data
    // equals it.
    for (int i = 0; i < m_particles.Count(); ++i)
        if (category == 0 || m_particles.m_userData[static_cast<size_t>(i)] == category)
            m_particles.m_flags[static_cast<size_t>(i)] = flags;
}

void CPhysicsWorld::SetParticleGroupFlags(int slot, unsigned flags) {
    m_particles.SetGroupFlags(GetParticleGroup(slot), flags);
}

unsigned CPhysicsWorld::GetParticleGroupFlags(int slot) const {
    const SParticleGroup* group = GetParticleGroup(slot);
    // An empty or out-of-range slot reads as 0 flags.
    return group != nullptr ? group->groupFlags : 0;
}

// ---------------------------------------------------------------------------
// Export

namespace {

// The values one record writes, by data flag.
int ValuesPerRecord(unsigned dataFlags) {
    // Every value is four bytes. Worked example: flags 1|2|8 give 1 + 2 + 1 = 4 values, or 16
    // bytes per particle.
    return ((dataFlags & 1) ? 1 : 0) + ((dataFlags & 2) ? 2 : 0) + ((dataFlags & 4) ? 2 : 0) +
           ((dataFlags & 8) ? 1 : 0) + ((dataFlags & 16) ? 1 : 0);
}

// Whether `values` four-byte values fit from the position: a buffer that
// can neither grow nor wrap must hold them all, so that an export is whole
// or not at all.
bool Fits(const IBuffer& buffer, int64_t values) {
    // A wrapping buffer takes any count as long as it has some size. A growing one only has to
    // stay below the 32-bit limit at eight bytes a value, and a fast buffer accepts only an empty
    // write.
    if (buffer.Type() == eBuffer_Format_Wrap) return buffer.Size() > 0;
    if (buffer.Type() == eBuffer_Format_Grow) return buffer.Tell() + values * 8 <= INT32_MAX;
    if (buffer.Type() == eBuffer_Format_Fast) return values == 0;
    const int64_t alignment = buffer.Alignment();
    const int64_t phase = buffer.WrapPhase();
    int64_t position = buffer.Tell();
    // Every value is four bytes: after the first aligned one the rest follow
    // at the same stride.
    if (values == 0) return true;
    // The position is rounded up to the alignment with the wrap phase taken into account; the mask
    // assumes the alignment is a power of two. Worked example: alignment 8, phase 0, Tell 5 gives
    // 8 and a stride of 8, so three values need 8 + 16 + 4 = 28 bytes of size.
    position = ((position + phase + alignment - 1) & ~(alignment - 1)) - phase;
    const int64_t stride = ((4 + alignment - 1) / alignment) * alignment;
    return position + (values - 1) * stride + 4 <= buffer.Size();
}

} // namespace

bool CPhysicsWorld::WriteParticleData(IBuffer* buffer, unsigned dataFlags, int first, int end) const {
    const int count = m_particles.Count();
    // Because first must be below the count, a world with no particles never exports anything.
    if (buffer == nullptr || first < 0 || first >= count || first > end || end > count) return false;
    // The room is checked before the first write, so the export goes in whole or not at all.
    if (!Fits(*buffer, static_cast<int64_t>(end - first) * ValuesPerRecord(dataFlags))) return false;
    const int start = buffer->Tell();
    // A zero scale writes zeros for positions and velocities instead of dividing by zero.
    const float inverse = m_scale != 0.0f ? 1.0f / m_scale : 0.0f;
    auto put = [buffer](eBuffer_Type type, double v) {
        RValue value = RValue_Real(v);
        buffer->Write(type, &value);
    };
    for (int i = first; i < end; ++i) {
        const auto s = static_cast<size_t>(i);
        if (dataFlags & 1) put(eBuffer_U32, m_particles.m_flags[s]);
        if (dataFlags & 2) {
            put(eBuffer_F32, m_particles.m_position[s].x * inverse);
            put(eBuffer_F32, m_particles.m_position[s].y * inverse);
        }
        if (dataFlags & 4) {
            put(eBuffer_F32, m_particles.m_velocity[s].x * inverse);
            put(eBuffer_F32, m_particles.m_velocity[s].y * inverse);
        }
        if (dataFlags & 8) {
            const SParticleColour& c = m_particles.m_colour[s];
            // The export packs the colour as alpha, red, green, blue from the high byte down. This
            // differs from the vertex colour built for drawing.
            put(eBuffer_U32,
                static_cast<double>(static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
                                    static_cast<uint32_t>(c.g) << 8 | c.b));
        }
        if (dataFlags & 16) put(eBuffer_S32, m_particles.m_userData[s]);
    }
    // The buffer is sought back to where writing began, leaving its position unchanged for the
    // caller.
    buffer->Seek(eBuffer_Start, start);
    return true;
}

bool CPhysicsWorld::GetParticleData(IBuffer* buffer, unsigned dataFlags) const {
    return WriteParticleData(buffer, dataFlags, 0, m_particles.Count());
}

bool CPhysicsWorld::GetParticleDataParticle(int index, IBuffer* buffer, unsigned dataFlags) const {
    if (index < 0 || index >= m_particles.Count()) return false;
    return WriteParticleData(buffer, dataFlags, index, index + 1);
}

bool CPhysicsWorld::GetParticleDataGroup(int slot, IBuffer* buffer, unsigned dataFlags) const {
    const SParticleGroup* group = GetParticleGroup(slot);
    if (group == nullptr) return false;
    // This relies on a group's particles lying contiguously from first to first + count.
    return WriteParticleData(buffer, dataFlags, group->first, group->first + group->count);
}

// ---------------------------------------------------------------------------
// Group queries

int CPhysicsWorld::GetParticleGroupCount(int slot) const {
    const SParticleGroup* g = GetParticleGroup(slot);
    return g != nullptr ? g->count : 0;
}

float CPhysicsWorld::GetParticleGroupValue(int slot, ParticleGroupValue which) const {
    const SParticleGroup* g = GetParticleGroup(slot);
    if (g == nullptr) return 0.0f;
    const float inverse = m_scale != 0.0f ? 1.0f / m_scale : 0.0f;
    switch (which) {
        // Mass and inertia are returned as the particle layer gives them, with no pixel
        // conversion. Positions and velocities are divided by the scale, and angles are turned
        // into degrees.
        case ParticleGroupValue::Mass: return m_particles.GroupMass(*g);
        case ParticleGroupValue::Inertia: return m_particles.GroupInertia(*g);
        case ParticleGroupValue::CentreX: return m_particles.GroupCentre(*g).x * inverse;
        case ParticleGroupValue::CentreY: return m_particles.GroupCentre(*g).y * inverse;
        case ParticleGroupValue::VelocityX: return m_particles.GroupVelocity(*g).x * inverse;
        case ParticleGroupValue::VelocityY: return m_particles.GroupVelocity(*g).y * inverse;
        case ParticleGroupValue::Omega: return m_particles.GroupAngularVelocity(*g) * kRadToDeg;
        case ParticleGroupValue::X: return g->transform.p.x * inverse;
        case ParticleGroupValue::Y: return g->transform.p.y * inverse;
        case ParticleGroupValue::Angle: return g->transform.q.GetAngle() * kRadToDeg;
    }
    return 0.0f;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

// Three position floats, a packed colour and two texture floats make the 24 bytes the
// static_assert checks against the vertex format.
struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(QuadVertex) == eVF_PosColourTex, "the 24-byte layout");

} // namespace

void CPhysicsWorld::DrawParticleQuads(unsigned typeMask, int category, CSprite* sprite, int subimage,
                                      const SParticleQuadStyle* style) const {
    // A sprite with no frames, a frame with no page entry, or a missing texture draws nothing.
    if (sprite == nullptr || sprite->m_numb <= 0) return;
    const int frame = sprite->WrapFrame(subimage);
    const ZQTPageEntry* shared = frame >= 0 ? sprite->FrameEntry(frame) : nullptr;
    if (shared == nullptr || !GR_Texture_Exists(shared->page)) return;
    const TextureEntry* texture = GR_Texture_Entry(shared->page);
    if (texture == nullptr || texture->texture == nullptr) return;
    auto drawn = [&](size_t i) {
        // A particle with zero flags passes any type mask. Category 0 draws every category.
        const uint32_t flags = m_particles.m_flags[i];
        return (flags == 0 || (flags & typeMask) != 0) &&
               (category == 0 || m_particles.m_userData[i] == category);
    };
    int total = 0;
    // The particles are counted first so that the vertex allocations add up to exactly the quads
    // written.
    for (size_t i = 0; i < static_cast<size_t>(m_particles.Count()); ++i) total += drawn(i) ? 1 : 0;
    if (total == 0) return;
    // A local copy: an entry of no size is drawn as one pixel without
    // changing the entry every other draw of the sprite shares.
    ZQTPageEntry entry = *shared;
    if (entry.cropWidth == 0) entry.cropWidth = 1;
    if (entry.cropHeight == 0) entry.cropHeight = 1;

    const float u1 = static_cast<float>(entry.x) * texture->invWidth;
    const float v1 = static_cast<float>(entry.y) * texture->invHeight;
    const float u2 = static_cast<float>(entry.x + entry.width) * texture->invWidth;
    const float v2 = static_cast<float>(entry.y + entry.height) * texture->invHeight;
    const float inverse = m_scale != 0.0f ? 1.0f / m_scale : 0.0f;
    // Corners are measured from the sprite origin, moved by the cropped entry's offset. Worked
    // example: origin x 16, xOffset 4, cropWidth 24 gives left -12 and right 12.
    const float ox = static_cast<float>(sprite->m_xorigin - entry.xOffset);
    const float oy = static_cast<float>(sprite->m_yorigin - entry.yOffset);
    float left = -ox, right = static_cast<float>(entry.cropWidth) - ox;
    float top = -oy, bottom = static_cast<float>(entry.cropHeight) - oy;
    bool turn = false;
    float c = 1.0f, s = 0.0f;
    uint32_t fixedColour = 0;
    if (style != nullptr) {
        left *= style->xscale;
        right *= style->xscale;
        top *= style->yscale;
        bottom *= style->yscale;
        // Rotation is skipped for angles under 0.001, so an unrotated draw needs no sine or cosine
        // per vertex.
        turn = std::fabs(style->angle) >= 0.001f;
        c = std::cos(style->angle);
        s = std::sin(style->angle);
        const float a = style->alpha * 255.0f;
        const uint32_t alpha = a >= 255.0f ? 255u : (a > 0.0f ? static_cast<uint32_t>(a) : 0u);
        // The script's low 24 colour bits are combined with the clamped alpha byte, and every
        // particle gets this one colour.
        fixedColour = (style->colour & 0xFFFFFF) | alpha << 24;
    }
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const float texels[4][2] = {{u1, v1}, {u2, v1}, {u2, v2}, {u1, v2}};
    // Each quad is two triangles, corners 0-1-2 and 2-3-0, which suits the list primitive.
    constexpr int kCorner[6] = {0, 1, 2, 2, 3, 0};

    // Each allocation is capped at the batch's dynamic vertex limit, rounded down to whole quads
    // with at least one. Worked example: a limit of 1000 gives 996 vertices, or 166 quads, so 400
    // particles go out as 166, 166 and 68.
    const int chunk = b2Max(6, Graphics::GetMaxDynamicVertexCount() / 6 * 6);
    size_t next = 0;
    int remaining = total;
    while (remaining > 0) {
        const int quads = b2Min(remaining, chunk / 6);
        auto* v = static_cast<QuadVertex*>(
            Graphics::AllocVerts(kTriangleList, texture->texture, eVF_PosColourTex, quads * 6));
        // If an allocation fails, the quads still to come are not drawn.
        if (v == nullptr) return;
        // next is shared across chunks, so each chunk carries on scanning from where the last one
        // stopped. The loop counts only the particles it draws.
        for (int q = 0; q < quads; ++next) {
            if (!drawn(next)) continue;
            // Metres are turned back into pixels, matching the pose transfer.
            const b2Vec2 p = inverse * m_particles.m_position[next];
            const SParticleColour& pc = m_particles.m_colour[next];
            const uint32_t colour =
                style != nullptr ? fixedColour
                                 : (static_cast<uint32_t>(pc.r) | static_cast<uint32_t>(pc.g) << 8 |
                                    static_cast<uint32_t>(pc.b) << 16 | static_cast<uint32_t>(pc.a) << 24);
            for (int k = 0; k < 6; ++k) {
                const float dx = corners[kCorner[k]][0];
                const float dy = corners[kCorner[k]][1];
                QuadVertex& out = v[q * 6 + k];
                if (turn) {
                    out.x = p.x + c * dx + s * dy;
                    out.y = p.y - s * dx + c * dy;
                } else {
                    out.x = p.x + dx;
                    out.y = p.y + dy;
                }
                out.z = GR_Depth;
                out.colour = colour;
                out.u = texels[kCorner[k]][0];
                out.v = texels[kCorner[k]][1];
            }
            ++q;
        }
        remaining -= quads;
    }
}

void CPhysicsWorld::DrawParticles(unsigned typeMask, int category, CSprite* sprite, int subimage) const {
    // With no style, each particle keeps its own colour and an unscaled, unrotated quad.
    DrawParticleQuads(typeMask, category, sprite, subimage, nullptr);
}

void CPhysicsWorld::DrawParticlesExt(unsigned typeMask, int category, CSprite* sprite, int subimage,
                                     float xscale, float yscale, float angle, unsigned colour,
                                     float alpha) const {
    const SParticleQuadStyle style{xscale, yscale, angle, colour, alpha};
    DrawParticleQuads(typeMask, category, sprite, subimage, &style);
}
