// Fixture descriptions (a global table by id, independent of any room) and
// the physics object an instance holds: its body, bind offset, previous
// position, collision slot and the library fixtures it was bound, by index.
// Every value that reaches the library is checked here first: its assertions
// are no error report of ours.
#pragma once

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CInstance;
class CPhysicsWorld;

enum class PhysicsShapeKind { None, Circle, Box, Edge, Polygon, Chain };

class CPhysicsFixture {
public:
    explicit CPhysicsFixture(int id);
    ~CPhysicsFixture();
    CPhysicsFixture(const CPhysicsFixture&) = delete;
    CPhysicsFixture& operator=(const CPhysicsFixture&) = delete;

    // Each replaces the shape and discards the point list; a size that is not
    // a positive finite length leaves the fixture without a shape (false).
    bool SetCircleShape(float radius);
    bool SetBoxShape(float halfWidth, float halfHeight);
    bool SetEdgeShape(float x1, float y1, float x2, float y2);
    void SetPolygonShape();
    void SetChainShape(bool loop);
    bool AddShapePoint(float x, float y);
    bool CheckPolygonIntegrity() const;
    // Turns the point list into the shape; false (after the report) when it
    // cannot make one the library takes.
    bool Finalise(CInstance* instance);
    void DeleteShape();
    void AllocVertices(int n);

    void SetDensity(float v) { m_fixtureDef.density = v; }
    void SetRestitution(float v) { m_fixtureDef.restitution = v; }
    void SetFriction(float v) { m_fixtureDef.friction = v; }
    void SetSensor(bool v) { m_fixtureDef.isSensor = v; }
    void SetCollisionGroup(int group) { m_fixtureDef.filter.groupIndex = static_cast<int16_t>(group); }
    void SetLinearDamping(float v) { m_linearDamping = v; }
    void SetAngularDamping(float v) { m_angularDamping = v; }
    void SetAwake(bool v) { m_awake = v; }
    void SetKinematic(bool v) { m_kinematic = v; }

    float m_linearDamping = 0.0f;
    float m_angularDamping = 0.0f;
    bool m_awake = true;
    std::vector<b2Vec2> m_points; // metres; the list exists when m_hasPoints
    bool m_hasPoints = false;
    bool m_kinematic = false;
    bool m_loop = false;
    int m_id;
    PhysicsShapeKind m_kind = PhysicsShapeKind::None;
    b2FixtureDef m_fixtureDef;
    // The bind's 32-bit bits (the definition's filter holds 16).
    uint32_t m_categoryBits = 1;
    uint32_t m_maskBits = 0xFFFF;

    // The shape (owned; also m_fixtureDef.shape) and, for a chain, the same
    // chain reversed: Box2D's chains collide from one side only, and the two
    // together collide from both.
    b2Shape* m_pShape = nullptr;
    b2Shape* m_pReverseChain = nullptr;
};

class CPhysicsFixtureFactory {
public:
    static CPhysicsFixture* CreateFixture();
    static CPhysicsFixture* FindFixture(unsigned id);
    static bool DestroyFixture(unsigned id);
    static void Reset();
    static int LastFixtureID() { return ms_LastFixtureID; }

private:
    static std::unordered_map<unsigned, std::unique_ptr<CPhysicsFixture>> ms_Fixtures;
    static int ms_LastFixtureID;
};

class CPhysicsObject {
public:
    CPhysicsObject(CPhysicsWorld* world, b2Body* body, int slot, float offsetX, float offsetY);
    // Removes the body from its world (unless the world already let it go).
    ~CPhysicsObject();
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    void SetMass(float mass, float centreX, float centreY, float inertia);
    void SetPosition(float x, float y);
    void SetRotation(float degrees);
    void SetLinearVelocity(float vx, float vy);
    void SetAngularVelocity(float degreesPerSecond);
    void ApplyForce(float px, float py, float fx, float fy);
    void ApplyImpulse(float px, float py, float ix, float iy);
    void ApplyLocalForce(float lx, float ly, float lfx, float lfy);
    void ApplyLocalImpulse(float lx, float ly, float lix, float liy);
    void ApplyTorque(float torque);
    void ApplyAngularImpulse(float impulse);
    int GetFixtureIndex(b2Fixture* fixture);
    bool RemoveFixture(int index);
    b2Fixture* Fixture(int index) const;
    float GetFriction(int index) const;
    float GetDensity(int index) const;
    float GetRestitution(int index) const;
    void SetFriction(int index, float v);
    void SetRestitution(int index, float v);
    void SetDensity(int index, float v);

    // Outlines of the body's shapes and joints in the current draw colour
    // (physics_debug_render.cpp).
    void DebugRender(float pixelsPerMetre);
    void DebugRenderShapes(float pixelsPerMetre);
    void DebugRenderJoints(float pixelsPerMetre);

    // The world let the body go with itself: nothing left to remove.
    void Detach() { m_pBody = nullptr; }

    b2Body* m_pBody;
    float m_visualOffsetX;
    float m_visualOffsetY;
    float m_previousX = 0.0f;
    float m_previousY = 0.0f;
    int m_collisionCategory;
    int m_fixtureIndex = 0;
    std::unordered_map<int, b2Fixture*> m_fixtureMap;
    CPhysicsWorld* m_pWorld; // the world that holds the body
};
