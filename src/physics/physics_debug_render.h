// Debug drawing of a world through the library's drawer interface, in pixels,
// with the renderer's 2D primitives in the current draw colour (and alpha).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

class CPhysicsDebugRender : public b2Draw {
public:
    explicit CPhysicsDebugRender(CPhysicsWorld* world) : m_pWorld(world) {}

    // The library's colour (components below 1) as a draw colour.
    static uint32_t TranslateColour(const b2Color& colour);
    // The library flag word a script's phy_debug_render_* flags select.
    static uint32_t LibraryFlags(uint32_t scriptFlags);

    void DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) override;
    void DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) override;
    void DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2& axis,
                         const b2Color& colour) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) override;
    void DrawTransform(const b2Transform& xf) override;
    // Points are drawn as small filled circles of their size in pixels.
    void DrawPoint(const b2Vec2& p, float size, const b2Color& colour) override;
    // Our particles, which the library does not know: each an outline of the
    // particle radius in its own colour.
    void DrawParticles(const b2Vec2* centres, float radius, const uint8_t* rgba, int count);

private:
    float PixelsPerMetre() const;
    CPhysicsWorld* m_pWorld;
};
