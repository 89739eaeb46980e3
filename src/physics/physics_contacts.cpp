// Collision categories and contact events. Two instances collide physically
// only when the game has a collision event between their objects: the
// object collision pairs become up to 32 categories per world (a child that
// takes part in as many pairs as its parent shares the parent's slot), and
// the contacts the library solves become one collision event per fixture
// pair per game step on both instances, with the points and normals the
// phy_collision_* variables read while it runs.
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/game_image.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "world/instances/instance.h"
#include "world/objects/event.h"
#include "world/objects/object_type.h"

namespace {

CInstance* BodyInstance(b2Body* body) {
    return body != nullptr ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

std::pair<b2Fixture*, b2Fixture*> PairKey(b2Fixture* a, b2Fixture* b) {
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The number of pair entries the object takes part in.
int PairCount(int objectIndex) {
    int count = 0;
    for (int32_t i = 0; i < obj_col_numb; ++i)
        if (obj_col_pairs[i].m_first == objectIndex || obj_col_pairs[i].m_second == objectIndex) ++count;
    return count;
}

} // namespace

// ---------------------------------------------------------------------------
// The record stack

ContactsStack::ContactsStack() : m_records(new SContactRecord[10]), m_capacity(10) {}

ContactsStack::~ContactsStack() {
    delete[] m_records;
}

// A lasting contact is solved in every sub-step: its manifolds gather in the
// pair's one record, up to eight; the rest are dropped with a warning and the
// event still happens once.
void ContactsStack::Push(b2Contact* contact) {
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    const auto key = PairKey(a, b);
    auto found = m_index.find(key);
    SContactRecord* record = nullptr;
    if (found != m_index.end()) {
        record = &m_records[found->second];
        if (record->manifoldCount >= kMaxManifoldsPerContact) {
            dbg_csol->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
    } else {
        // Doubling, not a fixed step: a pile of bodies records hundreds of
        // pairs, and the array keeps its room for the next step.
        if (m_count == m_capacity) {
            const int32_t capacity = m_capacity * 2;
            auto* records = new SContactRecord[static_cast<size_t>(capacity)];
            for (int32_t i = 0; i < m_count; ++i) records[i] = m_records[i];
            delete[] m_records;
            m_records = records;
            m_capacity = capacity;
        }
        m_index.emplace(key, m_count);
        record = &m_records[m_count++];
        record->manifoldCount = 0;
        record->fixtureA = a;
        record->fixtureB = b;
    }
    const int n = record->manifoldCount++;
    record->manifolds[n] = *contact->GetManifold();
    record->world[n].normal = world.normal;
    for (int p = 0; p < b2_maxManifoldPoints; ++p) record->world[n].points[p] = world.points[p];
}

SContactRecord* ContactsStack::Pop() {
    if (m_count == 0) return nullptr;
    SContactRecord* record = &m_records[--m_count];
    // A fixture may have been cleared since the record was made: the key is
    // found by position instead.
    if (m_count == 0)
        m_index.clear();
    else if (record->fixtureA != nullptr && record->fixtureB != nullptr)
        m_index.erase(PairKey(record->fixtureA, record->fixtureB));
    return record;
}

void ContactsStack::InvalidateFixture(b2Fixture* fixture) {
    for (int32_t i = 0; i < m_count; ++i) {
        SContactRecord& r = m_records[i];
        if (r.fixtureA != fixture && r.fixtureB != fixture) continue;
        if (r.fixtureA != nullptr && r.fixtureB != nullptr) m_index.erase(PairKey(r.fixtureA, r.fixtureB));
        if (r.fixtureA == fixture) r.fixtureA = nullptr;
        if (r.fixtureB == fixture) r.fixtureB = nullptr;
    }
}

void CRunnerContactListener::BeginContact(b2Contact* contact) {
    if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
        m_pWorld->RegisterContactResult(contact);
}

void CRunnerContactListener::PostSolve(b2Contact* contact, const b2ContactImpulse*) {
    m_pWorld->RegisterContactResult(contact);
}

// The current record and every pending one lose the fixture, so a fixture
// or body removed by a collision event is never read again.
void CPhysicsWorld::InvalidateFixture(b2Fixture* fixture) {
    if (fixture == nullptr) return;
    m_contacts.InvalidateFixture(fixture);
    if (m_pCurrentContact != nullptr) {
        if (m_pCurrentContact->fixtureA == fixture) m_pCurrentContact->fixtureA = nullptr;
        if (m_pCurrentContact->fixtureB == fixture) m_pCurrentContact->fixtureB = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Dispatch

// Last recorded first. The second event is checked again: the first may have
// removed a fixture or a body of the pair.
void CPhysicsWorld::DispatchContactEvents() {
    while (SContactRecord* record = m_contacts.Pop()) {
        if (record->fixtureA == nullptr || record->fixtureB == nullptr) continue;
        CInstance* a = BodyInstance(record->fixtureA->GetBody());
        CInstance* b = BodyInstance(record->fixtureB->GetBody());
        m_pCurrentContact = record;
        if (a != nullptr && b != nullptr) {
            const int objectA = a->i_objindex, objectB = b->i_objindex;
            Perform_Event(a, b, EVENT_COLLISION, objectB);
            if (record->fixtureA != nullptr && record->fixtureB != nullptr)
                Perform_Event(b, a, EVENT_COLLISION, objectA);
        }
        m_pCurrentContact = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Queries

const SContactRecord* CPhysicsWorld::GetValidCollisionData(CInstance* instance) const {
    const SContactRecord* r = m_pCurrentContact;
    if (r == nullptr || instance == nullptr || r->fixtureA == nullptr || r->fixtureB == nullptr)
        return nullptr;
    if (BodyInstance(r->fixtureA->GetBody()) == instance || BodyInstance(r->fixtureB->GetBody()) == instance)
        return r;
    return nullptr;
}

int CPhysicsWorld::GetCurrentContactPointCount(CInstance* instance) const {
    const SContactRecord* r = GetValidCollisionData(instance);
    if (r == nullptr) return 0;
    int count = 0;
    for (int i = 0; i < r->manifoldCount; ++i) count += r->manifolds[i].pointCount;
    return count;
}

bool CPhysicsWorld::FindContactPoint(const SContactRecord* r, int n, int* manifold, int* point) const {
    if (r == nullptr || n < 0) return false;
    int first = 0;
    for (int i = 0; i < r->manifoldCount; ++i) {
        const int points = r->manifolds[i].pointCount;
        if (n < first + points) {
            *manifold = i;
            *point = n - first;
            return true;
        }
        first += points;
    }
    return false;
}

bool CPhysicsWorld::GetCurrentContactPosition(CInstance* instance, int n, float& x, float& y) const {
    const SContactRecord* r = GetValidCollisionData(instance);
    int m = 0, p = 0;
    if (!FindContactPoint(r, n, &m, &p)) return false;
    const float inverse = 1.0f / m_scale;
    x = r->world[m].points[p].x * inverse;
    y = r->world[m].points[p].y * inverse;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(CInstance* instance, int n, float& x, float& y) const {
    const SContactRecord* r = GetValidCollisionData(instance);
    int m = 0, p = 0;
    if (!FindContactPoint(r, n, &m, &p)) return false;
    x = r->world[m].normal.x;
    y = r->world[m].normal.y;
    return true;
}

bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const {
    if (a == nullptr || b == nullptr) return false;
    const CPhysicsObject* pa = a->m_pPhysicsObject;
    const CPhysicsObject* pb = b->m_pPhysicsObject;
    if (pa == nullptr || pb == nullptr || pa->m_pBody == nullptr || pb->m_pBody == nullptr) return false;
    if (pa->m_pBody->GetFixtureList() == nullptr) return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle)) return false;
    const b2Transform at(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& bt = pb->m_pBody->GetTransform();
    for (const b2Fixture* fa = pa->m_pBody->GetFixtureList(); fa != nullptr; fa = fa->GetNext())
        for (const b2Fixture* fb = pb->m_pBody->GetFixtureList(); fb != nullptr; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, at, bt)) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Categories

int CPhysicsWorld::GetCollisionCategory(int objectIndex) const {
    for (int s = 0; s < 32; ++s)
        if (m_categories[s].objectIndex == objectIndex) return s;
    return -1;
}

int CPhysicsWorld::AssignCollisionCategory(int objectIndex) {
    const int found = GetCollisionCategory(objectIndex);
    if (found >= 0) return found;
    for (int s = 0; s < 32; ++s) {
        if (m_categories[s].objectIndex != -1) continue;
        m_categories[s] = SCollisionCategory{objectIndex, 1u << s, 0u};
        return s;
    }
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Unable to assign a collision category for object %s.\nConsider using parenting to reduce "
                  "collision overheads where possible.",
                  GameData_Printable(Object_Name(objectIndex)).c_str());
    Error_Show_Action(text, false);
    return -1;
}

int CPhysicsWorld::FindBaseObjectForCollisions(int objectIndex, int pairCount) {
    int base = objectIndex;
    // A parent chain is at most as long as the object table; a damaged cycle
    // must not spin.
    for (int guard = 0; guard < 65536; ++guard) {
        const CObjectVT* type = Object_Data(base);
        if (type == nullptr) break;
        const int parent = type->m_parentIndex;
        if (parent < 0 || !Object_Exists(parent)) break;
        if (PairCount(parent) != pairCount) break;
        base = parent;
    }
    return base;
}

int CPhysicsWorld::BuildCollisionBits(int objectIndex) {
    if (obj_col_numb <= 0 || obj_col_pairs == nullptr) return -1;
    std::vector<int> partners;
    for (int32_t i = 0; i < obj_col_numb; ++i) {
        const SCollisionPair& pair = obj_col_pairs[i];
        if (pair.m_first == objectIndex)
            partners.push_back(pair.m_second);
        else if (pair.m_second == objectIndex)
            partners.push_back(pair.m_first);
    }
    if (partners.empty()) return -1;
    const int base = FindBaseObjectForCollisions(objectIndex, static_cast<int>(partners.size()));
    const int c = AssignCollisionCategory(base);
    if (c < 0) return -1;
    for (int p : partners) {
        for (int s = 0; s < 32; ++s) {
            if (m_categories[s].objectIndex != p) continue;
            m_categories[c].maskBits |= m_categories[s].categoryBits;
            m_categories[s].maskBits |= m_categories[c].categoryBits;
        }
    }
    return c;
}

void CPhysicsWorld::UpdateInstantiatedShapesCollisionBits() {
    for (b2Body* b = m_pWorld->GetBodyList(); b != nullptr; b = b->GetNext()) {
        CInstance* instance = BodyInstance(b);
        if (instance == nullptr || instance->m_pPhysicsObject == nullptr) continue;
        const int slot = instance->m_pPhysicsObject->m_collisionCategory;
        if (slot < 0 || slot >= 32) continue;
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr; f = f->GetNext()) {
            SFixtureData* data = Physics_FixtureData(f);
            if (data == nullptr || (data->category == m_categories[slot].categoryBits &&
                                    data->mask == m_categories[slot].maskBits))
                continue;
            data->category = m_categories[slot].categoryBits;
            data->mask = m_categories[slot].maskBits;
            f->Refilter();
        }
    }
}
