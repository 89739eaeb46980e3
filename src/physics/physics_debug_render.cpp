// The world's debug drawer, and the simpler outline drawing of one body and
// its joints.
#include "physics/physics_debug_render.h"

#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/draw_primitives.h"

uint32_t CPhysicsDebugRender::TranslateColour(const b2Color& colour) {
    return GR_Draw_Create_Color(static_cast<int>(colour.r * 256.0f), static_cast<int>(colour.g * 256.0f),
                                static_cast<int>(colour.b * 256.0f));
}

uint32_t CPhysicsDebugRender::LibraryFlags(uint32_t flags) {
    // Keeps bits 0 and 1 where they are, moves bit 2 to bit 4, bit 3 to bit 2 and bit 6 to bit 3,
    // and drops every other bit; for example 0x4D (bits 0, 2, 3 and 6) becomes 1 | 16 | 4 | 8 =
    // 0x1D.
    return (flags & 3) | (flags & 4) << 2 | (flags >> 1 & 4) | (flags >> 3 & 8);
}

float CPhysicsDebugRender::PixelsPerMetre() const {
    // The world's scale is metres per pixel, so its reciprocal is the factor every Draw method
    // multiplies library coordinates by: a scale of 0.1 gives 10 pixels per metre. With no world
    // or a zero scale the factor is 0, and every shape collapses onto the origin instead of
    // dividing by zero.
    const float scale = m_pWorld != nullptr ? m_pWorld->Scale() : 0.0f;
    return scale != 0.0f ? 1.0f / scale : 0.0f;
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    ZQVTL_draw_set_colour(TranslateColour(colour));
    const float k = PixelsPerMetre();
    // Each vertex joins the next one, and the modulo closes the outline by joining the last vertex
    // back to the first; a count of 0 draws nothing.
    for (int32 i = 0; i < count; ++i) {
        const b2Vec2& a = v[i];
        const b2Vec2& b = v[(i + 1) % count];
        GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    ZQVTL_draw_set_colour(TranslateColour(colour));
    const float k = PixelsPerMetre();
    // Fans triangles out from the first vertex, so a convex polygon with count 5 becomes (0,1,2),
    // (0,2,3) and (0,3,4); fewer than three vertices draw nothing.
    for (int32 i = 1; i + 1 < count; ++i)
        GR_Draw_Triangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k,
                         false);
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& c, float radius, const b2Color& colour) {
    ZQVTL_draw_set_colour(TranslateColour(colour));
    const float k = PixelsPerMetre();
    // The circle's bounding box in pixels; the final true gives an outline, while DrawSolidCircle
    // passes false to get a filled disc.
    GR_Draw_Ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, true);
}

// The axis that the library passes for a solid circle is not drawn.
void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& c, float radius, const b2Vec2&,
                                          const b2Color& colour) {
    ZQVTL_draw_set_colour(TranslateColour(colour));
    const float k = PixelsPerMetre();
    GR_Draw_Ellipse((c.x - radius) * k, (c.y - radius) * k, (c.x + radius) * k, (c.y + radius) * k, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    ZQVTL_draw_set_colour(TranslateColour(colour));
    const float k = PixelsPerMetre();
    GR_Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    const float k = PixelsPerMetre();
    const b2Vec2 p = xf.p;
    // Both axis lines are 0.4 metres long in world space, so their on-screen length grows with the
    // pixels per metre.
    const b2Vec2 x = p + 0.4f * xf.q.GetXAxis();
    const b2Vec2 y = p + 0.4f * xf.q.GetYAxis();
    ZQVTL_draw_set_colour(255);
    GR_Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
    ZQVTL_draw_set_colour(0xFF0000);
    GR_Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

void CPhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
    ZQVTL_draw_set_colour(TranslateColour(colour));
    const float k = PixelsPerMetre();
    // Unlike the other shapes, the size is not scaled: only the centre is converted, and then half
    // the size in pixels is added either way, so size 4 gives a box 4 pixels wide.
    const float h = 0.5f * size;
    GR_Draw_Ellipse(p.x * k - h, p.y * k - h, p.x * k + h, p.y * k + h, false);
}

void CPhysicsDebugRender::DrawParticles(const b2Vec2* centres, float radius, const uint8_t* rgba, int count) {
    const float k = PixelsPerMetre();
    for (int i = 0; i < count; ++i) {
        // Four bytes per particle; the first three are packed with red in the low byte, green in
        // the next byte and blue in bits 16 to 23, and the fourth byte is not used.
        const uint8_t* c = rgba + 4 * i;
        ZQVTL_draw_set_colour(static_cast<uint32_t>(c[0]) | static_cast<uint32_t>(c[1]) << 8 |
                              static_cast<uint32_t>(c[2]) << 16);
        const b2Vec2& p = centres[i];
        GR_Draw_Ellipse((p.x - radius) * k, (p.y - radius) * k, (p.x + radius) * k, (p.y + radius) * k, true);
    }
}

// ---------------------------------------------------------------------------
// The world and one body

void CPhysicsWorld::DebugRender(uint32_t flags) {
    // Without a drawer there is nothing to draw through.
    if (m_pDebugRender == nullptr) return;
    // The flags are set for this one DebugDraw only and cleared afterwards, so the drawer holds no
    // flags between calls.
    m_pDebugRender->SetFlags(CPhysicsDebugRender::LibraryFlags(flags));
    m_pWorld->DebugDraw();
    m_pDebugRender->SetFlags(0);
}

// The caller supplies the pixels per metre; shapes are drawn before joints, and an object with no
// body draws nothing.
void CPhysicsObject::DebugRender(float pixelsPerMetre) {
    if (m_pBody == nullptr) return;
    DebugRenderShapes(pixelsPerMetre);
    DebugRenderJoints(pixelsPerMetre);
}

void CPhysicsObject::DebugRenderShapes(float k) {
    // No colour is set here, so the outlines use whatever draw colour is current.
    const b2Transform& xf = m_pBody->GetTransform();
    for (b2Fixture* f = m_pBody->GetFixtureList(); f != nullptr; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        // Only circle and polygon fixtures are outlined; any other shape type is skipped.
        if (shape->GetType() == b2Shape::e_circle) {
            const float r = shape->m_radius;
            // The circle is centred on the body origin, not on the shape's own local centre.
            const b2Vec2 p = xf.p;
            GR_Draw_Ellipse((p.x - r) * k, (p.y - r) * k, (p.x + r) * k, (p.y + r) * k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* polygon = static_cast<const b2PolygonShape*>(shape);
            for (int32 i = 0; i < polygon->m_count; ++i) {
                // Polygon vertices are local to the body, so each one is moved into world metres
                // through the body transform before it is scaled.
                const b2Vec2 a = b2Mul(xf, polygon->m_vertices[i]);
                const b2Vec2 b = b2Mul(xf, polygon->m_vertices[(i + 1) % polygon->m_count]);
                GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
            }
        }
    }
}

void CPhysicsObject::DebugRenderJoints(float k) {
    for (b2JointEdge* edge = m_pBody->GetJointList(); edge != nullptr; edge = edge->next) {
        b2Joint* joint = edge->joint;
        const CPhysicsJoint* wrapper = CPhysicsJointFactory::FindJoint(joint);
        // A rope is a library distance joint that is marked in the joint table, so the table is
        // asked before the switch; a joint the table does not know counts as not a rope.
        const bool rope = wrapper != nullptr && wrapper->IsRope();
        const b2Vec2 a = joint->GetAnchorA();
        const b2Vec2 b = joint->GetAnchorB();
        switch (joint->GetType()) {
            case e_revoluteJoint:
                // Draws a small 4 by 4 pixel cross over anchor A; the ±2 offsets are added after
                // scaling, so the cross keeps its size whatever the world scale.
                GR_Draw_Line(a.x * k - 2.0f, a.y * k - 2.0f, a.x * k + 2.0f, a.y * k + 2.0f);
                GR_Draw_Line(a.x * k - 2.0f, a.y * k + 2.0f, a.x * k + 2.0f, a.y * k - 2.0f);
                break;
            case e_prismaticJoint: {
                // The line runs from anchor A to this body's origin, not to anchor B.
                const b2Vec2 p = m_pBody->GetPosition();
                GR_Draw_Line(a.x * k, a.y * k, p.x * k, p.y * k);
                break;
            }
            case e_distanceJoint:
                if (!rope) GR_Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
                break;
            case e_pulleyJoint: {
                const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
                const b2Vec2 ga = pulley->GetGroundAnchorA();
                const b2Vec2 gb = pulley->GetGroundAnchorB();
                // Each body draws only its own side of the rope, from its anchor to its ground
                // anchor, plus the line between the two ground anchors; when both bodies are
                // drawn, that ground line appears twice.
                if (joint->GetBodyA() == m_pBody) {
                    GR_Draw_Line(a.x * k, a.y * k, ga.x * k, ga.y * k);
                } else {
                    GR_Draw_Line(b.x * k, b.y * k, gb.x * k, gb.y * k);
                }
                GR_Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
                break;
            }
            default: break;
        }
    }
}
