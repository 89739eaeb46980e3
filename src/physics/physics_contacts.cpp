// Collision categories and contact events. Two instances collide physically
// only when the game has a collision event between their objects: the
// object collision pairs become up to 32 categories per world (a child that
// takes part in as many pairs as its parent shares the parent's slot), and
// the contacts the library solves become one collision event per fixture
// pair per game step on both instances, with the points and normals the
// phy_collision_* variables read while it runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/game_image.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"

namespace {

CInstance* BodyInstance(b2Body* body) {
    return body != nullptr ? reinterpret_cast<CInstance*>(body->GetUserData().pointer) : nullptr;
}

// The pair (lower address first) mixed into 64 bits; a slot is chosen by the
// top bits, which depend on every bit of both addresses.
uint64_t PairHash(const b2Fixture* a, const b2Fixture* b) {
    const auto x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(a));
    const auto y = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(b));
    const uint64_t h = (x * 0x9E3779B97F4A7C15ull) ^ (y * 0xC2B2AE3D27D4EB4Full);
    return (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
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

ContactsStack::ContactsStack() : m_slots(64, Slot{-1, 0}) {}

void ContactsStack::ClearSlots() {
    std::fill(m_slots.begin(), m_slots.end(), Slot{-1, 0});
    m_slotsUsed = false;
}

ContactsStack::Slot* ContactsStack::FindSlot(b2Fixture* a, b2Fixture* b, uint64_t hash) {
    const size_t mask = m_slots.size() - 1;
    const auto tag = static_cast<uint32_t>(hash);
    for (size_t i = static_cast<size_t>(hash >> m_slotShift);; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.record < 0) return &slot;
        if (slot.tag != tag) continue;
        const SContactRecord& r = m_records[static_cast<size_t>(slot.record)];
        const bool ordered = r.fixtureA < r.fixtureB;
        if ((ordered ? r.fixtureA : r.fixtureB) == a && (ordered ? r.fixtureB : r.fixtureA) == b)
            return &slot;
    }
}

// Only the records still naming both fixtures are found again.
void ContactsStack::Rehash(size_t size) {
    m_slots.assign(size, Slot{-1, 0});
    m_slotShift = 64;
    for (size_t n = size; n > 1; n >>= 1) --m_slotShift;
    const size_t mask = size - 1;
    for (int32_t r = 0; r < m_count; ++r) {
        const SContactRecord& record = m_records[static_cast<size_t>(r)];
        if (record.fixtureA == nullptr || record.fixtureB == nullptr) continue;
        b2Fixture* a = record.fixtureA < record.fixtureB ? record.fixtureA : record.fixtureB;
        b2Fixture* b = record.fixtureA < record.fixtureB ? record.fixtureB : record.fixtureA;
        const uint64_t hash = PairHash(a, b);
        size_t i = static_cast<size_t>(hash >> m_slotShift);
        while (m_slots[i].record >= 0) i = (i + 1) & mask;
        m_slots[i] = Slot{r, static_cast<uint32_t>(hash)};
    }
    m_slotsUsed = true;
}

// A lasting contact is solved in every sub-step: its manifolds gather in the
// pair's one record, up to eight; the rest are dropped with a warning and the
// event still happens once.
void ContactsStack::Push(b2Contact* contact) {
    b2Fixture* fixtureA = contact->GetFixtureA();
    b2Fixture* fixtureB = contact->GetFixtureB();
    b2Fixture* a = fixtureA < fixtureB ? fixtureA : fixtureB;
    b2Fixture* b = fixtureA < fixtureB ? fixtureB : fixtureA;
    // The first record of a step starts the manifolds and the slots afresh:
    // the last step's were read while its events ran.
    if (m_count == 0) {
        m_manifolds.clear();
        if (m_slotsUsed) ClearSlots();
    }
    if (static_cast<size_t>(m_count + 1) * 2 > m_slots.size()) Rehash(m_slots.size() * 2);
    const uint64_t hash = PairHash(a, b);
    Slot* slot = FindSlot(a, b, hash);
    SContactRecord* record = slot->record >= 0 ? &m_records[static_cast<size_t>(slot->record)] : nullptr;
    if (record != nullptr) {
        if (record->manifoldCount >= kMaxManifoldsPerContact) {
            dbg_csol->Output("WARNING: Too many manifolds in collision\n");
            return;
        }
    } else {
        // The array keeps its room for the next step.
        if (static_cast<size_t>(m_count) == m_records.size()) m_records.emplace_back();
        *slot = Slot{m_count, static_cast<uint32_t>(hash)};
        m_slotsUsed = true;
        record = &m_records[static_cast<size_t>(m_count++)];
        record->manifoldCount = 0;
        record->fixtureA = fixtureA;
        record->fixtureB = fixtureB;
        record->instanceA = BodyInstance(fixtureA->GetBody());
        record->instanceB = BodyInstance(fixtureB->GetBody());
    }
    record->manifolds[record->manifoldCount++] = static_cast<int32_t>(m_manifolds.size());
    m_manifolds.push_back(SContactManifold{*contact->GetManifold(), fixtureA->GetBody()->GetTransform(),
                                           fixtureB->GetBody()->GetTransform(),
                                           fixtureA->GetShape()->m_radius, fixtureB->GetShape()->m_radius});
}

const SContactManifold& ContactsStack::Manifold(const SContactRecord& record, int i) const {
    static const SContactManifold kNone{};
    const auto at = static_cast<size_t>(record.manifolds[i]);
    return at < m_manifolds.size() ? m_manifolds[at] : kNone;
}

b2WorldManifold SContactManifold::World() const {
    b2WorldManifold world;
    world.Initialize(&manifold, a, radiusA, b, radiusB);
    return world;
}

SContactRecord* ContactsStack::Pop() {
    if (m_count == 0) return nullptr;
    return &m_records[static_cast<size_t>(--m_count)];
}

void ContactsStack::InvalidateFixture(b2Fixture* fixture) {
    for (int32_t i = 0; i < m_count; ++i) {
        SContactRecord& r = m_records[static_cast<size_t>(i)];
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

// Last recorded first, both events of a record decided when it is popped:
// which instance of a pair is A is the library's choice, so an event that A's
// runs must not decide whether B gets its own. A fixture or body that A's
// event removes is cleared from the record first (and from every record
// still waiting, which is then skipped), so B's event runs reading no contact
// points. Instances are freed only between passes; should one be freed by
// A's event all the same, its body went with it and cleared the record, and
// B's event runs only while B is still in the id table.
void CPhysicsWorld::DispatchContactEvents() {
    while (SContactRecord* record = m_contacts.Pop()) {
        if (record->fixtureA == nullptr || record->fixtureB == nullptr) continue;
        CInstance* a = record->instanceA;
        CInstance* b = record->instanceB;
        m_pCurrentContact = record;
        if (a != nullptr && b != nullptr) {
            const int objectA = a->i_objindex, objectB = b->i_objindex;
            const int idB = b->i_id;
            Perform_Event(a, b, EVENT_COLLISION, objectB);
            const bool cleared = record->fixtureA == nullptr || record->fixtureB == nullptr;
            if (!cleared || CInstance::ID2Instance().Holds(static_cast<uint32_t>(idB), b))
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
    for (int i = 0; i < r->manifoldCount; ++i) count += m_contacts.Manifold(*r, i).manifold.pointCount;
    return count;
}

bool CPhysicsWorld::FindContactPoint(const SContactRecord* r, int n, int* manifold, int* point) const {
    if (r == nullptr || n < 0) return false;
    int first = 0;
    for (int i = 0; i < r->manifoldCount; ++i) {
        const int points = m_contacts.Manifold(*r, i).manifold.pointCount;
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
    const b2WorldManifold world = m_contacts.Manifold(*r, m).World();
    x = world.points[p].x * inverse;
    y = world.points[p].y * inverse;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(CInstance* instance, int n, float& x, float& y) const {
    const SContactRecord* r = GetValidCollisionData(instance);
    int m = 0, p = 0;
    if (!FindContactPoint(r, n, &m, &p)) return false;
    const b2WorldManifold world = m_contacts.Manifold(*r, m).World();
    x = world.normal.x;
    y = world.normal.y;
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
