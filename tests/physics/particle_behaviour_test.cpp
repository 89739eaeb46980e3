// What each particle flag and group flag does to a small scene, stepped a
// fixed number of steps: walls and zombies, rigid and elastic groups,
// springs, viscous, powder, tensile, repulsive, static-pressure, barrier,
// colour-mixing and reactive particles, solid groups, particles and bodies
// pushing each other, and the system's settings. Each scene is set against
// the same scene of plain water where that shows the effect.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/physics_particles.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr SParticleColour kWhite{255, 255, 255, 255};

// A library world and a particle system of radius 0.1 m beside it.
class ParticleScene : public ::testing::Test {
protected:
    ParticleScene() : world(b2Vec2(0.0f, 10.0f)) { particles.SetRadius(0.1f); }

    // A static floor whose top is at y (down is +y).
    void Floor(float y, float halfWidth = 50.0f) {
        b2BodyDef def;
        b2Body* ground = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(halfWidth, 0.5f, b2Vec2(0.0f, y + 0.5f), 0.0f);
        ground->CreateFixture(&box, 0.0f);
    }
    SParticleGroup* Box(uint32_t flags, uint32_t groupFlags, b2Vec2 at, float halfWidth, float halfHeight,
                        float angularVelocity = 0.0f, float strength = 1.0f) {
        SParticleGroupDef def;
        def.flags = flags;
        def.groupFlags = groupFlags;
        def.position = at;
        def.angularVelocity = angularVelocity;
        def.strength = strength;
        def.colour = kWhite;
        def.shape = SParticleGroupDef::Shape::Box;
        def.halfExtents.Set(halfWidth, halfHeight);
        return particles.CreateGroup(def);
    }
    SParticleGroup* Circle(uint32_t flags, b2Vec2 at, float radius) {
        SParticleGroupDef def;
        def.flags = flags;
        def.position = at;
        def.colour = kWhite;
        def.shape = SParticleGroupDef::Shape::Circle;
        def.radius = radius;
        return particles.CreateGroup(def);
    }
    // Steps the world and the system, and a second system beside them.
    void Run(int steps, CParticleSystem* second = nullptr) {
        for (int i = 0; i < steps; ++i) {
            world.Step(kDt, 8, 3);
            particles.Step(&world, kDt);
            if (second != nullptr) second->Step(&world, kDt);
        }
    }
    b2Vec2 At(int i) const { return particles.m_position[static_cast<size_t>(i)]; }
    // The group's extent along x or y.
    float Extent(const SParticleGroup& g, bool alongX) const {
        float low = 1e9f, high = -1e9f;
        for (int i = g.first; i < g.first + g.count; ++i) {
            const float v = alongX ? At(i).x : At(i).y;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        return high - low;
    }
    float MeanDistanceFromCentre(const SParticleGroup& g) const {
        const b2Vec2 c = particles.GroupCentre(g);
        float sum = 0.0f;
        for (int i = g.first; i < g.first + g.count; ++i) sum += b2Distance(At(i), c);
        return sum / static_cast<float>(g.count);
    }

    b2World world;
    CParticleSystem particles;
};

TEST_F(ParticleScene, AWallParticleNeverMovesAndAZombieGoesAtTheNextStep) {
    const int wall = particles.Create(kParticleWall, b2Vec2(0.0f, 0.0f), b2Vec2(3.0f, 0.0f), kWhite, 0);
    particles.Create(0, b2Vec2(0.0f, -1.0f), b2Vec2(0.0f, 0.0f), kWhite, 0); // falls on the wall
    const int zombie = particles.Create(kParticleZombie, b2Vec2(5.0f, 0.0f), b2Vec2(0.0f, 0.0f), kWhite, 7);
    particles.Create(0, b2Vec2(6.0f, 0.0f), b2Vec2(0.0f, 0.0f), kWhite, 8);
    EXPECT_EQ(zombie, 2);
    Run(1);
    ASSERT_EQ(particles.Count(), 3);
    EXPECT_EQ(particles.m_userData[2], 8) << "the zombie's successor moved down to its index";
    Run(119);
    EXPECT_EQ(At(wall).x, 0.0f);
    EXPECT_EQ(At(wall).y, 0.0f);
    EXPECT_LT(At(1).y, -0.1f) << "the falling particle rests on the wall";
}

// A rigid group spun in empty space turns as one body: every particle keeps
// its distances to the others, and the group's pose follows.
TEST_F(ParticleScene, ARigidGroupKeepsItsShapeAndTurns) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    SParticleGroup* rigid = Box(0, kParticleGroupRigid, b2Vec2(0.0f, 0.0f), 1.0f, 0.4f, b2_pi / 2.0f);
    SParticleGroup* water = Box(0, 0, b2Vec2(10.0f, 0.0f), 1.0f, 0.4f, b2_pi / 2.0f);
    ASSERT_NE(rigid, nullptr);
    // The most any distance between two of the group's particles changed.
    auto strain = [this](const SParticleGroup& g, const std::vector<b2Vec2>& start) {
        float worst = 0.0f;
        for (int i = g.first; i < g.first + g.count; ++i)
            for (int j = g.first; j < i; ++j)
                worst = std::max(
                    worst, std::fabs(b2Distance(At(i), At(j)) - b2Distance(start[static_cast<size_t>(i)],
                                                                           start[static_cast<size_t>(j)])));
        return worst;
    };
    std::vector<b2Vec2> start = particles.m_position;
    Run(60);
    EXPECT_LT(strain(*rigid, start), 1e-3f);
    EXPECT_NEAR(rigid->transform.q.GetAngle(), b2_pi / 2.0f, 0.05f) << "a quarter turn in a second";
    EXPECT_NEAR(particles.GroupAngularVelocity(*rigid), b2_pi / 2.0f, 0.05f);
    EXPECT_NEAR(Extent(*rigid, false), 2.0f, 0.2f) << "the long side now stands upright";
    // Water spun the same way flies apart.
    EXPECT_GT(Extent(*water, true), 2.5f);

    // Dropped on a floor, the rigid group lands whole; a water one spreads.
    world.SetGravity(b2Vec2(0.0f, 10.0f));
    Floor(2.0f);
    particles.SetGroupFlags(water, 0);
    particles.DestroyGroup(water);
    rigid->angularVelocity = 0.0f;
    for (size_t i = 0; i < particles.m_velocity.size(); ++i) particles.m_velocity[i].SetZero();
    SParticleGroup* pool = Box(0, 0, b2Vec2(10.0f, 0.0f), 0.4f, 1.0f);
    const float poolHeight = Extent(*pool, false);
    start = particles.m_position;
    Run(180);
    EXPECT_LT(strain(*rigid, start), 1e-3f);
    EXPECT_GT(particles.GroupCentre(*rigid).y, 0.5f) << "it fell to the floor";
    EXPECT_LT(Extent(*pool, false), 0.6f * poolHeight);
}

// Stretched to half as wide again and let go in empty space, elastic and
// spring groups come back to their width; water stays stretched.
TEST_F(ParticleScene, ElasticAndSpringGroupsSpringBack) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    struct Case {
        uint32_t flags;
        bool returns;
    };
    for (const Case& c : {Case{kParticleElastic, true}, Case{kParticleSpring, true}, Case{0, false}}) {
        SCOPED_TRACE(c.flags);
        CParticleSystem fresh;
        fresh.SetRadius(0.1f);
        std::swap(particles, fresh);
        SParticleGroup* g = Box(c.flags, 0, b2Vec2(0.0f, 0.0f), 1.0f, 0.5f);
        ASSERT_NE(g, nullptr);
        const float width = Extent(*g, true);
        for (auto& p : particles.m_position) p.x *= 1.5f;
        Run(240);
        if (c.returns)
            EXPECT_NEAR(Extent(*g, true), width, 0.2f * width);
        else
            EXPECT_GT(Extent(*g, true), 1.4f * width);
    }
}

// Heaps of the same size dropped on a floor: a viscous one spreads more
// slowly than water, and powder keeps a heap where water runs flat.
TEST_F(ParticleScene, ViscousAndPowderHeapsSpreadLessThanWater) {
    Floor(1.0f);
    SParticleGroup* water = Box(0, 0, b2Vec2(-10.0f, 0.0f), 0.5f, 1.0f);
    SParticleGroup* viscous = Box(kParticleViscous, 0, b2Vec2(0.0f, 0.0f), 0.5f, 1.0f);
    SParticleGroup* powder = Box(kParticlePowder, 0, b2Vec2(10.0f, 0.0f), 0.5f, 1.0f);
    Run(60);
    const float waterWidth = Extent(*water, true);
    EXPECT_LT(Extent(*viscous, true), 0.8f * waterWidth);
    EXPECT_LT(Extent(*powder, true), 0.8f * waterWidth);
    EXPECT_GT(Extent(*powder, false), 1.5f * Extent(*water, false));
}

// A round drop in empty space: water's pressure scatters it, a tensile drop
// holds together.
TEST_F(ParticleScene, ATensileDropHoldsTogether) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    SParticleGroup* water = Circle(0, b2Vec2(-5.0f, 0.0f), 0.8f);
    SParticleGroup* tensile = Circle(kParticleTensile, b2Vec2(5.0f, 0.0f), 0.8f);
    const float start = MeanDistanceFromCentre(*tensile);
    Run(120);
    EXPECT_LT(MeanDistanceFromCentre(*tensile), 1.25f * start);
    EXPECT_GT(MeanDistanceFromCentre(*water), 2.0f * start);
}

// Particles of two groups just touching: a repulsive one drives the other
// off faster than water does. A jet thrown at a solid group is kept further
// from it than a jet thrown at a plain one.
TEST_F(ParticleScene, RepulsiveParticlesAndSolidGroupsKeepOtherGroupsAway) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    auto gap = [this](const SParticleGroup& a, const SParticleGroup& b) {
        float closest = 1e9f;
        for (int i = a.first; i < a.first + a.count; ++i)
            for (int j = b.first; j < b.first + b.count; ++j)
                closest = std::min(closest, b2Distance(At(i), At(j)));
        return closest;
    };
    SParticleGroup* a = Box(kParticleRepulsive, 0, b2Vec2(0.0f, 0.0f), 0.05f, 0.05f);
    SParticleGroup* b = Box(0, 0, b2Vec2(0.15f, 0.0f), 0.05f, 0.05f);
    SParticleGroup* c = Box(0, 0, b2Vec2(10.0f, 0.0f), 0.05f, 0.05f);
    SParticleGroup* d = Box(0, 0, b2Vec2(10.15f, 0.0f), 0.05f, 0.05f);
    ASSERT_EQ(a->count + b->count + c->count + d->count, 4);
    Run(2);
    EXPECT_GT(gap(*a, *b), gap(*c, *d) + 0.01f);

    float gaps[2];
    for (bool solid : {true, false}) {
        CParticleSystem fresh;
        fresh.SetRadius(0.1f);
        std::swap(particles, fresh);
        SParticleGroup* target = Box(0, solid ? kParticleGroupSolid : 0, b2Vec2(0.0f, 0.0f), 1.0f, 1.0f);
        SParticleGroup* jet = Box(0, 0, b2Vec2(-2.0f, 0.0f), 0.3f, 0.3f);
        for (int i = jet->first; i < jet->first + jet->count; ++i)
            particles.m_velocity[static_cast<size_t>(i)].Set(4.0f, 0.0f);
        Run(30);
        gaps[solid ? 1 : 0] = gap(*target, *jet);
    }
    EXPECT_GT(gaps[1], gaps[0]);
}

// A column of particles on a floor: water settles into itself, a column
// of static-pressure particles stands taller.
TEST_F(ParticleScene, StaticPressureColumnsStandTaller) {
    Floor(0.0f);
    SParticleGroup* water = Box(0, 0, b2Vec2(-5.0f, -2.0f), 0.1f, 2.0f);
    SParticleGroup* held = Box(kParticleStaticPressure, 0, b2Vec2(5.0f, -2.0f), 0.1f, 2.0f);
    Run(240);
    EXPECT_GT(Extent(*held, false), Extent(*water, false) + 0.1f);
}

// A particle shot through a row of wall particles faster than a diameter a
// step passes it; a row of barrier walls stops it.
TEST_F(ParticleScene, ABarrierRowCannotBeCrossed) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    for (uint32_t barrier : {0u, kParticleBarrier}) {
        SCOPED_TRACE(barrier);
        CParticleSystem fresh;
        fresh.SetRadius(0.1f);
        std::swap(particles, fresh);
        Box(kParticleWall | barrier, 0, b2Vec2(0.0f, 0.0f), 0.05f, 1.0f);
        const int shot = particles.Create(0, b2Vec2(-1.0f, 0.01f), b2Vec2(30.0f, 0.0f), kWhite, 0);
        Run(10);
        if (barrier)
            EXPECT_LT(At(shot).x, 0.0f);
        else
            EXPECT_GT(At(shot).x, 1.0f);
    }
}

// Touching colour-mixing particles blend toward one colour; others keep
// theirs.
TEST_F(ParticleScene, ColourMixingParticlesBlend) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    particles.Create(kParticleColourMixing, b2Vec2(0.0f, 0.0f), b2Vec2_zero, SParticleColour{255, 0, 0, 255},
                     0);
    particles.Create(kParticleColourMixing, b2Vec2(0.15f, 0.0f), b2Vec2_zero, SParticleColour{0, 0, 255, 255},
                     0);
    particles.Create(0, b2Vec2(5.0f, 0.0f), b2Vec2_zero, SParticleColour{255, 0, 0, 255}, 0);
    particles.Create(kParticleColourMixing, b2Vec2(5.15f, 0.0f), b2Vec2_zero, SParticleColour{0, 0, 255, 255},
                     0);
    Run(1);
    EXPECT_EQ(particles.m_colour[0].r, 255 - 63);
    EXPECT_EQ(particles.m_colour[1].b, 255 - 63);
    EXPECT_EQ(particles.m_colour[2].r, 255) << "mixing takes both";
    EXPECT_EQ(particles.m_colour[3].b, 255);
    EXPECT_EQ(particles.m_colour[0].a, 255);
}

// A reactive particle bonds with what it touches, once: pulled apart later,
// the pair holds; two water particles drift apart.
TEST_F(ParticleScene, AReactiveParticleBondsWithWhatItTouches) {
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    particles.Create(kParticleReactive, b2Vec2(0.0f, 0.0f), b2Vec2_zero, kWhite, 0);
    particles.Create(0, b2Vec2(0.15f, 0.0f), b2Vec2_zero, kWhite, 0);
    particles.Create(0, b2Vec2(5.0f, 0.0f), b2Vec2_zero, kWhite, 0);
    particles.Create(0, b2Vec2(5.15f, 0.0f), b2Vec2_zero, kWhite, 0);
    Run(1);
    EXPECT_EQ(particles.m_flags[0], 0u) << "the flag is spent";
    ASSERT_EQ(particles.Pairs().size(), 1u);
    for (int i : {0, 2}) particles.m_velocity[static_cast<size_t>(i)].Set(-2.0f, 0.0f);
    for (int i : {1, 3}) particles.m_velocity[static_cast<size_t>(i)].Set(2.0f, 0.0f);
    Run(60);
    EXPECT_LT(b2Distance(At(0), At(1)), 0.5f);
    EXPECT_GT(b2Distance(At(2), At(3)), 3.0f);
    // The bond follows its particles when one before them goes.
    particles.Create(0, b2Vec2(-5.0f, 0.0f), b2Vec2_zero, kWhite, 0);
    particles.Destroy(2);
    ASSERT_EQ(particles.Pairs().size(), 1u);
    particles.Destroy(0);
    EXPECT_TRUE(particles.Pairs().empty());
}

// Particles falling on a light box that floats (no gravity of its own)
// push it down; a heavy box moving through resting particles shoves them
// ahead rather than passing through.
TEST_F(ParticleScene, ParticlesAndBodiesPushEachOther) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 2.0f);
    def.gravityScale = 0.0f;
    b2Body* light = world.CreateBody(&def);
    b2PolygonShape box;
    box.SetAsBox(1.0f, 0.2f);
    light->CreateFixture(&box, 0.1f);
    Box(0, 0, b2Vec2(0.0f, 0.0f), 0.8f, 0.8f);
    // The same scene further on, with a box fifty times as dense.
    CParticleSystem second;
    second.SetRadius(0.1f);
    std::swap(particles, second);
    def.position.Set(20.0f, 2.0f);
    b2Body* heavier = world.CreateBody(&def);
    heavier->CreateFixture(&box, 5.0f);
    Box(0, 0, b2Vec2(20.0f, 0.0f), 0.8f, 0.8f);
    std::swap(particles, second);
    Run(60, &second);
    EXPECT_GT(light->GetLinearVelocity().y, 0.1f);
    EXPECT_GT(light->GetPosition().y, 2.05f);
    EXPECT_LT(heavier->GetPosition().y - 2.0f, 0.5f * (light->GetPosition().y - 2.0f))
        << "a denser box gives less";

    world.SetGravity(b2Vec2(0.0f, 0.0f));
    CParticleSystem still;
    still.SetRadius(0.1f);
    std::swap(particles, still);
    def.position.Set(47.0f, -30.0f);
    b2Body* heavy = world.CreateBody(&def);
    heavy->CreateFixture(&box, 50.0f);
    heavy->SetLinearVelocity(b2Vec2(4.0f, 0.0f));
    const int resting = particles.Create(0, b2Vec2(50.0f, -30.0f), b2Vec2_zero, kWhite, 0);
    Run(60);
    EXPECT_GT(At(resting).x, heavy->GetPosition().x + 0.9f) << "ahead of the box";
    EXPECT_GT(particles.m_velocity[static_cast<size_t>(resting)].x, 3.5f);
    EXPECT_GT(heavy->GetLinearVelocity().x, 3.9f);
}

// The settings act: gravity scale on the fall, radius on who touches.
TEST_F(ParticleScene, SettingsActOnTheStep) {
    struct Case {
        float gravityScale;
        float fall; // metres in a second, near enough
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{1.0f, 5.0f}, Case{2.0f, 10.0f}}) {
        CParticleSystem fresh;
        std::swap(particles, fresh);
        particles.SetGravityScale(c.gravityScale);
        particles.Create(0, b2Vec2_zero, b2Vec2_zero, kWhite, 0);
        Run(60);
        EXPECT_NEAR(At(0).y, c.fall, 0.1f + 0.02f * c.fall) << c.gravityScale;
    }
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    for (float radius : {0.1f, 0.5f}) {
        CParticleSystem fresh;
        fresh.SetRadius(radius);
        std::swap(particles, fresh);
        particles.Create(0, b2Vec2_zero, b2Vec2_zero, kWhite, 0);
        particles.Create(0, b2Vec2(0.5f, 0.0f), b2Vec2_zero, kWhite, 0);
        Run(30);
        if (radius > 0.4f)
            EXPECT_GT(At(1).x - At(0).x, 0.8f) << "large particles push apart";
        else
            EXPECT_EQ(At(1).x - At(0).x, 0.5f) << "small ones do not touch";
    }
}

} // namespace
