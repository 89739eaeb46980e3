// Our particle layer: indices, the group slots and their growth, joins and
// automatic destruction, region deletes and flags, export into buffers in
// the scripts' layouts, the cap, and particles poured into a box of fixtures
// settling inside it.
#include <gtest/gtest.h>

#include <cstring>

#include "core/values/buffer.h"
#include "physics_scene.h"

namespace {

class PhysicsParticlesTest : public PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        // Each test starts from a fresh world at 0.1 metres per pixel and 60 steps per second, so
        // a pixel coordinate of 50 is stored as 5 metres.
        MakeWorld(0.1f, 60);
    }
    CParticleSystem& P() { return World()->Particles(); }
    // Both readers copy four bytes from a byte offset in host order, so offsets such as 12 or 24
    // need not be aligned for the type.
    uint32_t U32(const IBuffer& b, int at) {
        uint32_t v;
        std::memcpy(&v, b.Data() + at, 4);
        return v;
    }
    float F32(const IBuffer& b, int at) {
        float v;
        std::memcpy(&v, b.Data() + at, 4);
        return v;
    }
};

// CreateParticle's arguments, as the export test reads them back, are flags, x and y in pixels,
// velocity, colour, alpha and category; it returns the new index.
TEST_F(PhysicsParticlesTest, ParticlesAreIndexedInOrderAndShiftDownWhenOneGoes) {
    EXPECT_EQ(World()->CreateParticle(0, 10, 20, 0, 0, 0xFFFFFF, 1, 0), 0);
    EXPECT_EQ(World()->CreateParticle(0, 30, 40, 0, 0, 0xFFFFFF, 1, 7), 1);
    EXPECT_EQ(World()->CreateParticle(0, 50, 60, 0, 0, 0xFFFFFF, 1, 0), 2);
    // Index 1 goes and the later particle moves down; 5 and -1 are out of range and change
    // nothing, as the count of 2 shows.
    World()->DeleteParticle(1);
    World()->DeleteParticle(5);
    World()->DeleteParticle(-1);
    ASSERT_EQ(P().Count(), 2);
    // The particle made third, at x = 50 pixels, now sits at index 1, stored in metres: 50 × 0.1 =
    // 5.
    EXPECT_NEAR(P().m_position[1].x, 5.0f, 1e-6f);
    // A NaN coordinate is refused with -1 instead of an index.
    EXPECT_EQ(World()->CreateParticle(0, NAN, 0, 0, 0, 0, 1, 0), -1);
}

// Export mask bits, as read back here: 1 flags, 2 position, 4 velocity, 8 colour and 16 category.
// Flags, colour and category each take 4 bytes, position and velocity 8, so 28 bytes per particle.
TEST_F(PhysicsParticlesTest, ExportWritesTheChosenFieldsAndLeavesThePosition) {
    World()->CreateParticle(3, 10, 20, 1, 2, 0x0000FF, 1.0f, 5); // red
    World()->CreateParticle(0, 30, 40, 0, 0, 0x00FF00, 0.5f, -2);
    World()->CreateParticle(0, 50, 60, 0, 0, 0xFF0000, 7.0f, 0); // alpha clamped, not wrapped
    Buffer_Standard buffer(64, eBuffer_Format_Fixed, 1);
    buffer.Seek(eBuffer_Start, 4);
    // Position and category make 12 bytes per particle, written from the current position 4:
    // particle 0 at offsets 4 to 15, particle 1 at 16 to 27, particle 2 at 28 to 39.
    ASSERT_TRUE(World()->GetParticleData(&buffer, 2 | 16));
    EXPECT_EQ(buffer.Tell(), 4) << "the position is left where it was";
    for (int i = 40; i < 64; ++i) EXPECT_EQ(buffer.Data()[i], 0) << "36 bytes written, at " << i;
    EXPECT_NEAR(F32(buffer, 4), 10.0f, 1e-4f);
    EXPECT_NEAR(F32(buffer, 8), 20.0f, 1e-4f);
    EXPECT_EQ(static_cast<int32_t>(U32(buffer, 12)), 5);
    EXPECT_EQ(static_cast<int32_t>(U32(buffer, 24)), -2);

    Buffer_Standard colours(64, eBuffer_Format_Fixed, 1);
    ASSERT_TRUE(World()->GetParticleData(&colours, 8));
    // Exported colour puts alpha in the top byte and swaps the red and blue bytes of the given
    // colour: 0x0000FF at alpha 1 reads back as 0xFFFF0000.
    EXPECT_EQ(U32(colours, 0), 0xFFFF0000u);
    // Alpha 0.5 gives 0.5 × 255 = 127.5, which is taken down to 0x7F.
    EXPECT_EQ(U32(colours, 4), 0x7F00FF00u);
    // Alpha 7 is clamped to 0xFF rather than wrapping.
    EXPECT_EQ(U32(colours, 8), 0xFF0000FFu);

    Buffer_Standard one(64, eBuffer_Format_Fixed, 1);
    // A single particle's export uses the same layout: flags 3 at offset 0, then velocity (1, 2)
    // at 4 and 8, as it was given.
    ASSERT_TRUE(World()->GetParticleDataParticle(0, &one, 1 | 4));
    EXPECT_EQ(U32(one, 0), 3u);
    EXPECT_NEAR(F32(one, 4), 1.0f, 1e-4f);
    EXPECT_NEAR(F32(one, 8), 2.0f, 1e-4f);
    // Only indices 0 to 2 exist, so index 3 is refused.
    EXPECT_FALSE(World()->GetParticleDataParticle(3, &one, 1));

    // A fixed buffer too small for the whole export gets none of it.
    Buffer_Standard small(35, eBuffer_Format_Fixed, 1);
    // The export needs 36 bytes, one more than this buffer holds.
    EXPECT_FALSE(World()->GetParticleData(&small, 2 | 16));
    for (int i = 0; i < 35; ++i) EXPECT_EQ(small.Data()[i], 0);
    // Alignment counts: 3 × 3 values at a stride of 8 need 68 bytes.
    Buffer_Standard aligned(67, eBuffer_Format_Fixed, 8);
    // At a stride of 8, eight values take 64 bytes and the ninth only its own 4, so 67 bytes fail
    // and 68 pass.
    EXPECT_FALSE(World()->GetParticleData(&aligned, 2 | 16));
    Buffer_Standard aligned2(68, eBuffer_Format_Fixed, 8);
    EXPECT_TRUE(World()->GetParticleData(&aligned2, 2 | 16));
    Buffer_Standard grow(1, eBuffer_Format_Grow, 1);
    // With mask 31 all five fields go out, which is 28 bytes for each of the 3 particles.
    EXPECT_TRUE(World()->GetParticleData(&grow, 31));
    EXPECT_GE(grow.Size(), 3 * 28);
}

TEST_F(PhysicsParticlesTest, GroupSlotsGrowAndEmptiedSlotsAreReused) {
    // The same 20-by-20 box is filled at (100, 100) here and at (300, 100) below, so both groups
    // get equal counts.
    World()->BeginParticleGroup(0, 0, 100, 100, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 3);
    World()->ParticleGroupBox(20, 20);
    const int a = World()->EndParticleGroup();
    World()->BeginParticleGroup(0, 0, 300, 100, 0, 0, 0, 0, 0xFFFFFF, 1, 1, 4);
    const int b = World()->EndParticleGroup(); // the shape is kept between groups
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(World()->GroupSlotCount(), 3) << "0 → 1 → 3";
    const int countA = World()->GetParticleGroupCount(a);
    const int countB = World()->GetParticleGroupCount(b);
    EXPECT_GT(countA, 0);
    EXPECT_EQ(countA, countB);
    // The join moves b's particles into a and leaves slot 1 empty.
    World()->JoinParticleGroups(a, b);
    EXPECT_EQ(World()->GetParticleGroupCount(a), countA + countB);
    EXPECT_EQ(World()->GetParticleGroup(b), nullptr);
    // End without a new Begin reuses the last settings, (300, 100) with the same box.
    EXPECT_EQ(World()->EndParticleGroup(), 1) << "the emptied slot is taken again";
    // The joined group keeps a's X of 100 pixels rather than moving to its particles' mean of 200.
    EXPECT_NEAR(World()->GetParticleGroupValue(a, ParticleGroupValue::X), 100.0f, 1e-3f);

    // A group whose last particle goes leaves its slot empty (the new group
    // stands where b's particles, now a's, stand).
    const int before = P().Count();
    // The box at (300, 100) holds the old b particles, now in a, and the new group 1, so 2 ×
    // countB go and group 1 is left empty.
    World()->DeleteParticleBoxRegion(300, 100, 30, 30);
    EXPECT_EQ(World()->GetParticleGroup(1), nullptr);
    EXPECT_EQ(P().Count(), before - 2 * countB);
    EXPECT_EQ(World()->GetParticleGroupCount(a), countA);
    World()->DeleteParticleGroup(a);
    EXPECT_EQ(P().Count(), 0);
    EXPECT_EQ(World()->GetParticleGroupCount(a), 0);
    EXPECT_EQ(World()->GetParticleGroupCount(99), 0);
    EXPECT_EQ(World()->GetParticleGroupValue(-1, ParticleGroupValue::Mass), 0.0f);
}

TEST_F(PhysicsParticlesTest, GroupShapesAnglesAndRefusedShapes) {
    // The fifth argument is an angle of 30, read back below as -30.
    World()->BeginParticleGroup(0, 0, 0, 0, 30, 0, 0, 0, 0, 1, 1, 0);
    World()->ParticleGroupPoly();
    World()->ParticleGroupAddPoint(0, 0);
    World()->ParticleGroupAddPoint(10, 0);
    EXPECT_EQ(World()->EndParticleGroup(), -1) << "two points make no polygon";
    // Points pile up across a failed End; ParticleGroupPoly starts a fresh list.
    World()->ParticleGroupAddPoint(20, 0);
    EXPECT_EQ(World()->EndParticleGroup(), -1) << "nor do three in a line";
    World()->ParticleGroupPoly();
    for (auto [x, y] : {std::pair{0, 0}, {400, 0}, {400, 400}, {0, 400}})
        World()->ParticleGroupAddPoint(x, y);
    const int slot = World()->EndParticleGroup();
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(World()->GetParticleGroupValue(slot, ParticleGroupValue::Angle), -30.0f, 1e-3f);
    // A box of zero width counts as one pixel; a circle of a huge radius is
    // refused rather than filled.
    World()->ParticleGroupBox(0, 0);
    World()->ParticleGroupCircle(1e9f);
    EXPECT_EQ(World()->EndParticleGroup(), -1);
    const int had = P().Count();
    // With room for only ten more particles, the circle of radius 500 still makes a group but
    // stops at the cap.
    P().SetMaxCount(had + 10);
    World()->ParticleGroupCircle(500);
    const int capped = World()->EndParticleGroup();
    EXPECT_EQ(P().Count(), had + 10) << "the maximum count holds";
    EXPECT_GE(capped, 0);
    EXPECT_EQ(World()->CreateParticle(0, 0, 0, 0, 0, 0, 1, 0), -1);
}

TEST_F(PhysicsParticlesTest, FlagsByIndexAndCategoryAndRegionDeletes) {
    // Four particles at x = 0, 10, 20 and 30 pixels, with categories 1, 2, 1 and 2.
    for (int i = 0; i < 4; ++i) World()->CreateParticle(0, 10.0f * i, 0, 0, 0, 0, 1, i % 2 + 1);
    World()->SetParticleFlags(2, 8);
    // Index 4 is out of range and is ignored.
    World()->SetParticleFlags(4, 8);
    EXPECT_EQ(P().m_flags[2], 8u);
    World()->SetParticleCategoryFlags(2, 16);
    EXPECT_EQ(P().m_flags[1], 16u);
    EXPECT_EQ(P().m_flags[3], 16u);
    EXPECT_EQ(P().m_flags[2], 8u);
    // Category 0 matches every particle. Flags are replaced, not combined, so index 2 goes from 8
    // to 1.
    World()->SetParticleCategoryFlags(0, 1);
    for (uint32_t f : P().m_flags) EXPECT_EQ(f, 1u);
    // A radius of 15 around the origin holds x = 0 and x = 10.
    World()->DeleteParticleCircleRegion(0, 0, 15);
    EXPECT_EQ(P().Count(), 2);
    const float triangle[] = {15, -5, 40, -5, 40, 5};
    // The triangle's sloped edge runs from (15, -5) to (40, 5). At x = 20 it is at y = -3, so the
    // particle at (20, 0) lies outside; at x = 30 it is at y = 1, so the particle at (30, 0) lies
    // inside and is deleted.
    World()->DeleteParticlePolyRegion(triangle, 3);
    EXPECT_EQ(P().Count(), 1);
}

// Particles poured into a box of fixtures settle and stay inside it.
TEST_F(PhysicsParticlesTest, PouredParticlesSettleInsideABoxOfFixtures) {
    b2World* w = World()->World();
    b2BodyDef def;
    b2Body* ground = w->CreateBody(&def);
    b2PolygonShape wall;
    // With y growing downward, the floor's inner face is at y = 10 metres, and the walls and lid
    // close the box at ±10 metres.
    wall.SetAsBox(10.0f, 0.5f, b2Vec2(0.0f, 10.5f), 0.0f); // floor
    ground->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 10.0f, b2Vec2(-10.5f, 0.0f), 0.0f);
    ground->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 10.0f, b2Vec2(10.5f, 0.0f), 0.0f);
    ground->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(10.0f, 0.5f, b2Vec2(0.0f, -10.5f), 0.0f); // lid
    ground->CreateFixture(&wall, 0.0f);
    P().SetRadius(0.1f);
    for (int i = 0; i < 2000; ++i) {
        const float x = -9.0f + 18.0f * static_cast<float>(i % 50) / 50.0f;
        const float y = -9.0f + 0.3f * static_cast<float>(i / 50);
        // There are 50 columns and 40 rows, from -9 to 8.64 metres across and -9 to 2.7 metres
        // down, converted to pixels at scale 0.1; the x velocities run from -3 to 3.
        ASSERT_GE(World()->CreateParticle(0, x * 10.0f, y * 10.0f, (i % 7) - 3.0f, 0, 0xFFFFFF, 1, 0), 0);
    }
    // These are nine seconds of 1/60 s steps, followed by one second that is measured.
    for (int step = 0; step < 540; ++step) World()->Update(60, false);
    const std::vector<b2Vec2> before = P().m_position;
    for (int step = 0; step < 60; ++step) World()->Update(60, false);
    float moved = 0.0f;
    // The smallest y is the topmost particle, starting at the floor's y of 10.
    float highest = 10.0f;
    for (int i = 0; i < P().Count(); ++i) {
        const b2Vec2 p = P().m_position[static_cast<size_t>(i)];
        ASSERT_TRUE(p.x > -10.0f && p.x < 10.0f && p.y > -10.0f && p.y < 10.0f)
            << "particle " << i << " at " << p.x << ", " << p.y;
        moved += b2Distance(p, before[static_cast<size_t>(i)]);
        highest = b2Min(highest, p.y);
    }
    EXPECT_EQ(P().Count(), 2000);
    // Settled: over the last second a particle moves less than its own
    // size on average (the pool still stirs a little), lying at the bottom
    // (2,000 particles of 0.2 metres in a box 20 wide fill about 4 metres).
    EXPECT_LT(moved / 2000.0f, 0.2f);
    // 2,000 × 0.2 × 0.2 = 80 square metres over a width of 20 is about 4 metres, so the top should
    // lie well below y = 3.
    EXPECT_GT(highest, 3.0f);
}

} // namespace
