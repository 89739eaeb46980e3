// Fixture descriptions, the fixture table, binding a fixture to an instance
// (its body made at the first bind) and the physics object's pose,
// velocities, forces and per-fixture materials.
//
// Box2D checks its arguments with assertions only; here every shape is
// checked against what the library needs (three distinct corners with an
// area, chain links longer than its slop, finite lengths) before it is
// built, and a refused one ends in its report, never in the library.
#include "physics/physics_object.h"

#include <cmath>
#include <cstdio>

#include "core/base/error.h"
#include "core/base/game_image.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "physics/physics_world.h"

namespace {

// Degrees to radians. CreateBody negates it for the instance's image angle; the setters use it as
// it stands.
constexpr float kDegToRad = 0.01745329238474369f;
// Lengths beyond this many metres overflow the library's squared terms.
constexpr float kMaxLength = 1.0e6f;
// The least area the library takes for a polygon (its own limit is
// FLT_EPSILON; some room is left for its rounding).
constexpr float kMinArea = 16.0f * b2_epsilon;

// Refuses NaN, the infinities and any magnitude above kMaxLength. For example, 2e6 fails while
// -1e6 passes.
bool Finite(float v) {
    return std::isfinite(v) && std::fabs(v) <= kMaxLength;
}

// Zero is refused along with negatives, so a circle of radius 0 or a box with a zero half-width
// never reaches the library.
bool PositiveLength(float v) {
    return Finite(v) && v > 0.0f;
}

// Passes -1 when there is no instance, so a report can still be written.
std::string InstanceObjectName(CInstance* instance) {
    return GameData_Printable(Object_Name(instance != nullptr ? instance->i_objindex : -1));
}

// True when the library's hull of these points, after it welds points closer
// than half its slop, has three corners and an area.
bool PolygonIsSound(const std::vector<b2Vec2>& points) {
    // Keeps a point only if no point already kept lies within half the slop of it, so
    // near-duplicates count once, as they will in the library's hull.
    std::vector<b2Vec2> unique;
    // Squared distances are compared to avoid square roots: (slop / 2)^2 = 0.25 * slop^2.
    const float weld = 0.25f * b2_linearSlop * b2_linearSlop;
    for (const b2Vec2& p : points) {
        bool close = false;
        for (const b2Vec2& q : unique) close = close || b2DistanceSquared(p, q) < weld;
        if (!close) unique.push_back(p);
    }
    // Fewer than three distinct points cannot make a polygon.
    if (unique.size() < 3) return false;
    // The shoelace sum of cross products is twice the signed area. For (0,0), (1,0), (0,1) the
    // terms are 0, 1 and 0, so twice = 1 and the area is 0.5. fabs makes the winding irrelevant
    // here; CheckPolygonIntegrity judges the winding.
    float twice = 0.0f;
    for (size_t i = 0; i < unique.size(); ++i) twice += b2Cross(unique[i], unique[(i + 1) % unique.size()]);
    return std::fabs(0.5f * twice) > kMinArea;
}

// Every link of the chain longer than the library's slop (the closing one
// too for a loop), and enough points for the kind.
bool ChainIsSound(const std::vector<b2Vec2>& points, bool loop) {
    // An open chain needs at least two points and a loop needs three.
    const size_t n = points.size();
    if (n < (loop ? 3u : 2u)) return false;
    // Squared slop, so each link's squared length is compared without a square root.
    const float slop = b2_linearSlop * b2_linearSlop;
    for (size_t i = 1; i < n; ++i)
        if (b2DistanceSquared(points[i - 1], points[i]) <= slop) return false;
    // The closing link from the last point back to the first exists only for a loop.
    return !loop || b2DistanceSquared(points[n - 1], points[0]) > slop;
}

void BuildChain(b2ChainShape* chain, const std::vector<b2Vec2>& points, bool loop) {
    // Clear drops any vertices from an earlier build, so Finalise can rebuild the same chain on
    // every bind.
    chain->Clear();
    const int n = static_cast<int>(points.size());
    if (loop) {
        // CreateLoop links the last point back to the first itself, so no ghost ends are given.
        chain->CreateLoop(points.data(), n);
        return;
    }
    // Ghost ends continue the first and last links straight on.
    const b2Vec2 before = points[0] + (points[0] - points[1]);
    const b2Vec2 after = points[n - 1] + (points[n - 1] - points[n - 2]);
    chain->CreateChain(points.data(), n, before, after);
}

} // namespace

// ---------------------------------------------------------------------------
// Fixture descriptions

CPhysicsFixture::CPhysicsFixture(int id) : m_id(id) {
    // Defaults until a script sets them: no density (so CreateBody makes a static or kinematic
    // body), category 1, and a mask covering all 16 categories.
    m_fixtureDef.friction = 0.2f;
    m_fixtureDef.restitution = 0.0f;
    m_fixtureDef.density = 0.0f;
    m_fixtureDef.isSensor = false;
    m_fixtureDef.filter.categoryBits = 1;
    m_fixtureDef.filter.maskBits = 0xFFFF;
    m_fixtureDef.filter.groupIndex = 0;
}

CPhysicsFixture::~CPhysicsFixture() {
    DeleteShape();
}

// Resets everything a setter builds, so each Set*Shape starts from nothing. A refused setter
// therefore leaves the fixture shapeless, not with its old shape. m_loop is left as it was.
void CPhysicsFixture::DeleteShape() {
    delete m_pShape;
    delete m_pReverseChain;
    m_pShape = nullptr;
    m_pReverseChain = nullptr;
    m_fixtureDef.shape = nullptr;
    m_kind = PhysicsShapeKind::None;
    m_points.clear();
    m_points.shrink_to_fit();
    m_hasPoints = false;
}

// Only reserves room; no point is stored. Setting m_hasPoints is what lets AddShapePoint accept
// points.
void CPhysicsFixture::AllocVertices(int n) {
    if (n < 0) n = 0;
    m_points.reserve(static_cast<size_t>(n));
    m_hasPoints = true;
}

bool CPhysicsFixture::SetCircleShape(float radius) {
    DeleteShape();
    // DeleteShape has already run, so a bad radius leaves no shape behind.
    if (!PositiveLength(radius)) return false;
    auto* circle = new b2CircleShape();
    circle->m_p.SetZero();
    circle->m_radius = radius;
    m_pShape = circle;
    m_fixtureDef.shape = circle;
    m_kind = PhysicsShapeKind::Circle;
    return true;
}

bool CPhysicsFixture::SetBoxShape(float halfWidth, float halfHeight) {
    DeleteShape();
    if (!PositiveLength(halfWidth) || !PositiveLength(halfHeight) ||
        4.0f * halfWidth * halfHeight <= kMinArea)
        return false;
    auto* box = new b2PolygonShape();
    box->SetAsBox(halfWidth, halfHeight);
    m_pShape = box;
    m_fixtureDef.shape = box;
    m_kind = PhysicsShapeKind::Box;
    return true;
}

// Box2D's edges collide from one side unless made two-sided.
bool CPhysicsFixture::SetEdgeShape(float x1, float y1, float x2, float y2) {
    DeleteShape();
    if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2)) return false;
    const b2Vec2 a(x1, y1), b(x2, y2);
    // An edge no longer than the slop is refused, as chain links are.
    if (b2DistanceSquared(a, b) <= b2_linearSlop * b2_linearSlop) return false;
    // The ends are stored, but Finalise builds nothing for an edge. AddShapePoint refuses further
    // points because the kind is Edge.
    m_points = {a, b};
    m_hasPoints = true;
    auto* edge = new b2EdgeShape();
    edge->SetTwoSided(a, b);
    m_pShape = edge;
    m_fixtureDef.shape = edge;
    m_kind = PhysicsShapeKind::Edge;
    return true;
}

// The polygon stays empty until Finalise calls Set with the points added through AddShapePoint.
void CPhysicsFixture::SetPolygonShape() {
    DeleteShape();
    auto* polygon = new b2PolygonShape();
    m_pShape = polygon;
    m_fixtureDef.shape = polygon;
    m_kind = PhysicsShapeKind::Polygon;
    AllocVertices(b2_maxPolygonVertices);
}

void CPhysicsFixture::SetChainShape(bool loop) {
    DeleteShape();
    m_loop = loop;
    auto* chain = new b2ChainShape();
    m_pShape = chain;
    // The twin holds the same points in reverse order and is bound beside the chain, so the
    // library builds its links facing the other way as well.
    m_pReverseChain = new b2ChainShape();
    m_fixtureDef.shape = chain;
    m_kind = PhysicsShapeKind::Chain;
    AllocVertices(8);
}

// A polygon keeps at most 8 points, convex and clockwise on screen (y down):
// every point lies on the inner side of every edge, within a small margin.
bool CPhysicsFixture::CheckPolygonIntegrity() const {
    const size_t n = m_points.size();
    // Fewer than three points cannot be judged yet and pass.
    if (n < 3) return true;
    for (size_t i = 0; i < n; ++i) {
        const b2Vec2& p = m_points[i];
        const b2Vec2& q = m_points[(i + 1) % n];
        for (size_t j = 0; j < n; ++j) {
            if (j == i || j == (i + 1) % n) continue;
            // The cross product of edge p to q with p to point j. For the square (0,0), (1,0),
            // (1,1), (0,1), edge (0,0) to (1,0) against (1,1) gives 1*1 - 0*1 = 1, which passes.
            // The reverse order goes negative and is refused.
            const float cross = (q.x - p.x) * (m_points[j].y - p.y) - (q.y - p.y) * (m_points[j].x - p.x);
            // Written as a negated comparison so that a NaN product is refused too.
            if (!(cross > -9.999999747378752e-06f)) return false;
        }
    }
    return true;
}

bool CPhysicsFixture::AddShapePoint(float x, float y) {
    // Only fixtures set up by SetPolygonShape or SetChainShape accept points; an edge has points
    // but is refused further down by its kind.
    if (m_pShape == nullptr || !m_hasPoints) return false;
    if (!Finite(x) || !Finite(y)) return false;
    if (m_kind == PhysicsShapeKind::Chain) {
        // Grows capacity by half each time it fills. For example, the 8 reserved by SetChainShape
        // become 12.
        if (m_points.size() == m_points.capacity()) m_points.reserve(m_points.size() * 3 / 2);
        m_points.emplace_back(x, y);
        return true;
    }
    if (m_kind != PhysicsShapeKind::Polygon) return false;
    // A point beyond the library's limit is refused and not stored.
    if (m_points.size() >= static_cast<size_t>(b2_maxPolygonVertices)) return false;
    m_points.emplace_back(x, y);
    // The first two points are always accepted, because the check needs three.
    if (m_points.size() < 3) return true;
    if (CheckPolygonIntegrity()) return true;
    // The point that broke the shape stays stored, so Finalise will refuse the polygon as well
    // unless the points are reset.
    ZQError("ERROR: The polygon shape for fixture %d is concave or ordered anti-clockwise", m_id);
    return false;
}

bool CPhysicsFixture::Finalise(CInstance* instance) {
    // Circles and boxes have no points and are complete already.
    if (!m_hasPoints) return true;
    char text[1024];
    if (m_kind == PhysicsShapeKind::Chain) {
        if (!ChainIsSound(m_points, m_loop)) {
            std::snprintf(text, sizeof text,
                          "Too few vertices in chain shape fixture for %s, or two of them too close together",
                          InstanceObjectName(instance).c_str());
            Error_Show_Action(text, true);
            return false;
        }
        BuildChain(static_cast<b2ChainShape*>(m_pShape), m_points, m_loop);
        std::vector<b2Vec2> reversed(m_points.rbegin(), m_points.rend());
        // The reversed copy gives the twin chain the same links in opposite order, with ghost ends
        // worked out from that order.
        BuildChain(static_cast<b2ChainShape*>(m_pReverseChain), reversed, m_loop);
        return true;
    }
    if (m_kind == PhysicsShapeKind::Polygon) {
        // A damaged outline (points on one line, or too close to tell apart)
        // counts as too few.
        if (m_points.size() <= 2 || m_points.size() > static_cast<size_t>(b2_maxPolygonVertices) ||
            !CheckPolygonIntegrity() || !PolygonIsSound(m_points)) {
            std::snprintf(text, sizeof text, "Too few vertices in polygon shape fixture for %s",
                          InstanceObjectName(instance).c_str());
            Error_Show_Action(text, true);
            return false;
        }
        static_cast<b2PolygonShape*>(m_pShape)->Set(m_points.data(), static_cast<int32>(m_points.size()));
    }
    return true;
}

// ---------------------------------------------------------------------------
// The fixture table

std::unordered_map<unsigned, std::unique_ptr<CPhysicsFixture>> CPhysicsFixtureFactory::ms_Fixtures;
// Pre-incremented on creation, so the first fixture gets id 1. Ids count up until Reset.
int CPhysicsFixtureFactory::ms_LastFixtureID = 0;

CPhysicsFixture* CPhysicsFixtureFactory::CreateFixture() {
    auto fixture = std::make_unique<CPhysicsFixture>(++ms_LastFixtureID);
    CPhysicsFixture* made = fixture.get();
    // The id is read from the fixture before the unique_ptr moves into the map.
    ms_Fixtures.emplace(static_cast<unsigned>(made->m_id), std::move(fixture));
    return made;
}

CPhysicsFixture* CPhysicsFixtureFactory::FindFixture(unsigned id) {
    const auto found = ms_Fixtures.find(id);
    return found != ms_Fixtures.end() ? found->second.get() : nullptr;
}

// Only the description goes. Library fixtures already bound are created from copies of its def and
// shape and stay on their bodies.
bool CPhysicsFixtureFactory::DestroyFixture(unsigned id) {
    const auto found = ms_Fixtures.find(id);
    if (found == ms_Fixtures.end()) return false;
    ms_Fixtures.erase(found);
    return true;
}

void CPhysicsFixtureFactory::Reset() {
    ms_Fixtures.clear();
    // Ids start again from 1 after this.
    ms_LastFixtureID = 0;
}

// ---------------------------------------------------------------------------
// Binding

namespace {

// The def is taken by value, so swapping in the twin's shape never alters the description. The new
// SFixtureData starts with no twin.
b2Fixture* MakeFixture(b2Body* body, b2FixtureDef def, const b2Shape* shape, uint32_t category,
                       uint32_t mask) {
    def.shape = shape;
    auto* data = new SFixtureData{category, mask, nullptr};
    def.userData.pointer = reinterpret_cast<uintptr_t>(data);
    return body->CreateFixture(&def);
}

// The library fixture (and, for a chain, its reversed twin) of a bind.
b2Fixture* AddFixture(b2Body* body, const CPhysicsFixture* fixture) {
    b2Fixture* made = MakeFixture(body, fixture->m_fixtureDef, fixture->m_pShape, fixture->m_categoryBits,
                                  fixture->m_maskBits);
    // The twin is reached through the primary's user data; RemoveFixture and the material setters
    // follow that link.
    if (fixture->m_kind == PhysicsShapeKind::Chain && fixture->m_pReverseChain != nullptr)
        Physics_FixtureData(made)->twin = MakeFixture(body, fixture->m_fixtureDef, fixture->m_pReverseChain,
                                                      fixture->m_categoryBits, fixture->m_maskBits);
    return made;
}

} // namespace

// Returns the fixture's index on the instance's object, or -1 after a report.
int CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY) {
    if (fixture == nullptr || instance == nullptr) return -1;
    // Points are built into shapes first; a fixture that never had a shape set passes here and is
    // caught by the null check below.
    if (!fixture->Finalise(instance)) return -1;
    if (fixture->m_fixtureDef.shape == nullptr) {
        char text[1024];
        std::snprintf(text, sizeof text, "No fixture shape data present for %s\n",
                      InstanceObjectName(instance).c_str());
        Error_Show(text, true);
        return -1;
    }
    const b2FixtureDef& material = fixture->m_fixtureDef;
    // The negated comparison catches a NaN density as well as a negative one.
    if (!(material.density >= 0.0f) || !Finite(material.density) || !Finite(material.friction) ||
        !Finite(material.restitution) || !Finite(fixture->m_linearDamping) ||
        !Finite(fixture->m_angularDamping)) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "The physics fixture of %s has a density, friction, restitution or damping that is not "
                      "a usable number",
                      InstanceObjectName(instance).c_str());
        Error_Show_Action(text, false);
        return -1;
    }
    // A negative slot gives zero category and mask bits.
    const int slot = BuildCollisionBits(instance->i_objindex);
    fixture->m_categoryBits = slot >= 0 ? m_categories[slot].categoryBits : 0;
    fixture->m_maskBits = slot >= 0 ? m_categories[slot].maskBits : 0;

    // A second bind adds to the existing body; the offsets passed are then ignored, and the body
    // keeps its pose.
    if (CPhysicsObject* object = instance->m_pPhysicsObject) {
        // A body of another world is not this world's to add to.
        if (object->m_pWorld != this || object->m_pBody == nullptr) return -1;
        const int index = object->GetFixtureIndex(AddFixture(object->m_pBody, fixture));
        UpdateInstantiatedShapesCollisionBits();
        return index;
    }

    // The instance's image angle is turned into radians with its sign flipped.
    const float angle = instance->i_imageangle * -kDegToRad;
    b2Vec2 offset;
    ApplyVisualOffset(angle, b2Vec2(offsetX, offsetY), offset);
    // The rotated visual offset is taken off the instance position before scaling into world
    // units. For example, x 100, offset 0 and scale 0.1 give 10.
    const b2Vec2 position((instance->i_x - offset.x) * m_scale, (instance->i_y - offset.y) * m_scale);
    if (!Finite(position.x) || !Finite(position.y) || !std::isfinite(angle) || !Finite(offsetX) ||
        !Finite(offsetY)) {
        char text[1024];
        std::snprintf(text, sizeof text, "The physics body of %s has no finite position or angle",
                      InstanceObjectName(instance).c_str());
        Error_Show_Action(text, false);
        return -1;
    }
    b2BodyDef def;
    // Any positive density makes a dynamic body; otherwise the kinematic flag chooses between
    // kinematic and static.
    def.type = fixture->m_fixtureDef.density > 0.0f ? b2_dynamicBody
               : fixture->m_kinematic               ? b2_kinematicBody
                                                    : b2_staticBody;
    def.linearDamping = fixture->m_linearDamping;
    def.angularDamping = fixture->m_angularDamping;
    def.awake = fixture->m_awake;
    def.allowSleep = true;
    def.fixedRotation = false;
    def.bullet = false;
    def.enabled = true;
    def.gravityScale = 1.0f;
    // The body's user data carries the instance, not the physics object.
    def.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    def.angle = angle;
    def.position = position;
    b2Body* body = m_pWorld->CreateBody(&def);
    b2Fixture* made = AddFixture(body, fixture);
    auto* object = new CPhysicsObject(this, body, slot, offsetX, offsetY);
    // The previous position is seeded with the spawn position, so the first step measures no jump.
    object->m_previousX = body->GetPosition().x;
    object->m_previousY = body->GetPosition().y;
    instance->m_pPhysicsObject = object;
    const int index = object->GetFixtureIndex(made);
    UpdateInstantiatedShapesCollisionBits();
    return index;
}

// ---------------------------------------------------------------------------
// The physics object

CPhysicsObject::CPhysicsObject(CPhysicsWorld* world, b2Body* body, int slot, float offsetX, float offsetY)
    : m_pBody(body), m_visualOffsetX(offsetX), m_visualOffsetY(offsetY), m_collisionCategory(slot),
      m_pWorld(world) {}

CPhysicsObject::~CPhysicsObject() {
    // Only an object with both a body and a world hands the body back to be destroyed.
    if (m_pBody != nullptr && m_pWorld != nullptr) m_pWorld->DestroyBody(this);
    m_fixtureMap.clear();
}

// The library takes the inertia about the body origin and keeps what is
// left about the centre; that must stay positive, so an inertia it would
// round away is passed as none.
void CPhysicsObject::SetMass(float mass, float centreX, float centreY, float inertia) {
    if (!Finite(mass) || !Finite(centreX) || !Finite(centreY) || !Finite(inertia)) return;
    b2MassData data;
    data.mass = mass;
    data.center.Set(centreX, centreY);
    // Parallel-axis shift to the origin. For mass 2, centre (1,0) and inertia 3, I = 3 + 2*1 = 5,
    // and the library's subtraction of 2*1 leaves 3.
    data.I = inertia + mass * (centreX * centreX + centreY * centreY);
    // The library treats a mass of zero or less as 1, so the check uses the same figure.
    const float shownMass = mass > 0.0f ? mass : 1.0f;
    if (!(inertia > 0.0f) || !(data.I - shownMass * b2Dot(data.center, data.center) > 0.0f)) data.I = 0.0f;
    m_pBody->SetMassData(&data);
}

void CPhysicsObject::SetPosition(float x, float y) {
    if (!Finite(x) || !Finite(y)) return;
    m_pBody->SetTransform(b2Vec2(x, y), m_pBody->GetAngle());
    // Waking lets a sleeping body notice the move; the angle is kept as it was.
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetRotation(float degrees) {
    const float angle = degrees * kDegToRad;
    // Only NaN and the infinities are refused; any finite angle is taken.
    if (!std::isfinite(angle)) return;
    m_pBody->SetTransform(m_pBody->GetPosition(), angle);
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetLinearVelocity(float vx, float vy) {
    if (!Finite(vx) || !Finite(vy)) return;
    const bool moving = vx != 0.0f || vy != 0.0f;
    // A static body becomes kinematic so that a nonzero velocity takes effect; zero on a static
    // body changes nothing.
    if (moving && m_pBody->GetType() == b2_staticBody) m_pBody->SetType(b2_kinematicBody);
    if (m_pBody->GetType() != b2_staticBody) m_pBody->SetLinearVelocity(b2Vec2(vx, vy));
    m_pBody->SetAwake(true);
}

void CPhysicsObject::SetAngularVelocity(float degreesPerSecond) {
    const float w = degreesPerSecond * kDegToRad;
    if (!std::isfinite(w)) return;
    // Unlike the linear setter, this never changes the body type, so a static body keeps no spin.
    if (m_pBody->GetType() != b2_staticBody) m_pBody->SetAngularVelocity(w);
    m_pBody->SetAwake(true);
}

void CPhysicsObject::ApplyForce(float px, float py, float fx, float fy) {
    if (!Finite(px) || !Finite(py) || !Finite(fx) || !Finite(fy)) return;
    // Point and force are in world terms, and the body is woken.
    m_pBody->ApplyForce(b2Vec2(fx, fy), b2Vec2(px, py), true);
}

void CPhysicsObject::ApplyImpulse(float px, float py, float ix, float iy) {
    if (!Finite(px) || !Finite(py) || !Finite(ix) || !Finite(iy)) return;
    m_pBody->ApplyLinearImpulse(b2Vec2(ix, iy), b2Vec2(px, py), true);
}

// Local terms are relative to the body origin, not its centre of mass.
void CPhysicsObject::ApplyLocalForce(float lx, float ly, float lfx, float lfy) {
    const b2Transform& t = m_pBody->GetTransform();
    const b2Vec2 point = b2Mul(t, b2Vec2(lx, ly));
    // Only the rotation applies to a direction, so the force turns with the body but is not moved.
    // Non-finite inputs are caught by ApplyForce after this.
    const b2Vec2 force = b2Mul(t.q, b2Vec2(lfx, lfy));
    ApplyForce(point.x, point.y, force.x, force.y);
}

void CPhysicsObject::ApplyLocalImpulse(float lx, float ly, float lix, float liy) {
    const b2Transform& t = m_pBody->GetTransform();
    const b2Vec2 point = b2Mul(t, b2Vec2(lx, ly));
    const b2Vec2 impulse = b2Mul(t.q, b2Vec2(lix, liy));
    ApplyImpulse(point.x, point.y, impulse.x, impulse.y);
}

void CPhysicsObject::ApplyTorque(float torque) {
    if (!Finite(torque)) return;
    m_pBody->ApplyTorque(torque, true);
}

void CPhysicsObject::ApplyAngularImpulse(float impulse) {
    if (!Finite(impulse)) return;
    m_pBody->ApplyAngularImpulse(impulse, true);
}

int CPhysicsObject::GetFixtureIndex(b2Fixture* fixture) {
    // The counter advances even when nothing is stored, so an index may map to no fixture. Indices
    // are never reused.
    const int index = m_fixtureIndex++;
    if (fixture != nullptr && fixture->GetBody() == m_pBody) m_fixtureMap[index] = fixture;
    return index;
}

b2Fixture* CPhysicsObject::Fixture(int index) const {
    const auto found = m_fixtureMap.find(index);
    return found != m_fixtureMap.end() ? found->second : nullptr;
}

bool CPhysicsObject::RemoveFixture(int index) {
    const auto found = m_fixtureMap.find(index);
    if (found == m_fixtureMap.end()) return false;
    b2Fixture* fixture = found->second;
    // The primary and every twin chained after it are invalidated before any of them is destroyed.
    for (b2Fixture* f = fixture; f != nullptr;) {
        m_pWorld->InvalidateFixture(f);
        const SFixtureData* data = Physics_FixtureData(f);
        f = data != nullptr ? data->twin : nullptr;
    }
    Physics_DestroyFixture(m_pBody, fixture);
    m_fixtureMap.erase(found);
    return true;
}

float CPhysicsObject::GetFriction(int index) const {
    const b2Fixture* f = Fixture(index);
    // An unknown index reads 0, as for density and restitution.
    return f != nullptr ? f->GetFriction() : 0.0f;
}

float CPhysicsObject::GetDensity(int index) const {
    const b2Fixture* f = Fixture(index);
    return f != nullptr ? f->GetDensity() : 0.0f;
}

float CPhysicsObject::GetRestitution(int index) const {
    const b2Fixture* f = Fixture(index);
    return f != nullptr ? f->GetRestitution() : 0.0f;
}

void CPhysicsObject::SetFriction(int index, float v) {
    // The twin receives the same value. Only isfinite is checked, so large finite values pass.
    for (b2Fixture* f = Fixture(index); f != nullptr && std::isfinite(v); f = Physics_FixtureData(f)->twin)
        f->SetFriction(v);
}

void CPhysicsObject::SetRestitution(int index, float v) {
    for (b2Fixture* f = Fixture(index); f != nullptr && std::isfinite(v); f = Physics_FixtureData(f)->twin)
        f->SetRestitution(v);
}

// A negative density is no mass the library can take.
void CPhysicsObject::SetDensity(int index, float v) {
    b2Fixture* f = Fixture(index);
    if (f == nullptr || !Finite(v) || v < 0.0f) return;
    // Only the primary fixture's density changes, not a chain twin's. ResetMassData then
    // recomputes mass and centre from every fixture.
    f->SetDensity(v);
    m_pBody->ResetMassData();
}
