// 500 boxes and circles falling into a pile for 600 steps, side by side in
// one run: through CPhysicsWorld::Update (pose transfer into 500 instances,
// contact recording, collision events to empty handlers) and the same scene
// built directly on Box2D, stepped by bare b2World::Step with the same
// iterations plus a loop copying each body's position into an array.
// Counters: ms per step of each, their ratio (goal at most 1.10), and the
// event dispatch's share of ours, timed by running the step's pieces one by
// one on a third copy of the scene.
//
// Both scenes start from the same positions, defined in pixels and turned
// into metres by the same float operations the world uses, and run the
// library with the same settings (continuous physics, warm starting,
// sleeping, no sub-stepping, 10 and 10 iterations): a pile is chaotic, and a
// body placed one rounding apart builds another pile of another cost.
//
// Also side by side: 10,000 of our particles in a box of four fixtures
// stepped by our solver against 10,000 circle bodies of the same radius in
// the same box stepped by bare b2World::Step (goal: ratio at most 1.0); and a
// 100-link revolute chain made through CPhysicsJointFactory against the same
// chain made on bare Box2D (goal: ratio at most 1.10).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/settings/run_state.h"
#include "core/values/code.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "physics/physics_joint.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "room/room.h"
#include "world/lifecycle/object_lists.h"

namespace {

// The thread's own processor time: the machine is shared, and wall time
// counts whatever else runs meanwhile.
struct Clock {
    using time_point = double;
    static double now() {
        timespec t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
};

constexpr int kBodies = 500;
constexpr int kSteps = 600;
constexpr float kScale = 0.1f; // metres per pixel
constexpr int kColumns = 25;

void EmptyEvent(CInstance*, CInstance*) {}
const SCompiledFunction kEmptyEvent = {"empty_event", nullptr, EmptyEvent};

// Body n: a box (even) or a circle (odd) of half size 0.4 m, in a grid above
// a floor between two walls; in pixels.
b2Vec2 StartOf(int n) {
    return b2Vec2(50.0f + 10.0f * static_cast<float>(n % kColumns) + static_cast<float>((n / kColumns) % 3),
                  -20.0f - 10.0f * static_cast<float>(n / kColumns));
}

// Where a body at pixel position p stands in the library, as the world
// places it.
b2Vec2 Metres(const b2Vec2& p) {
    return b2Vec2(p.x * kScale, p.y * kScale);
}

struct Wall {
    b2Vec2 centre; // pixels
    float halfWidth, halfHeight;
};
const Wall kWalls[] = {
    {{175.0f, 20.0f}, 16.0f, 0.5f}, {{10.0f, -200.0f}, 0.5f, 22.0f}, {{340.0f, -200.0f}, 0.5f, 22.0f}};

// ---- the peer: Box2D alone

struct PeerScene {
    PeerScene() : world(b2Vec2(0.0f, 10.0f)), positions(kBodies) {
        for (const Wall& w : kWalls) {
            b2BodyDef def;
            def.position = Metres(w.centre);
            b2PolygonShape box;
            box.SetAsBox(w.halfWidth, w.halfHeight);
            world.CreateBody(&def)->CreateFixture(&box, 0.0f);
        }
        for (int n = 0; n < kBodies; ++n) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = Metres(StartOf(n));
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fixture;
            fixture.density = 1.0f;
            fixture.friction = 0.2f;
            b2PolygonShape box;
            box.SetAsBox(0.4f, 0.4f);
            b2CircleShape circle;
            circle.m_radius = 0.4f;
            fixture.shape = n % 2 == 0 ? static_cast<b2Shape*>(&box) : &circle;
            body->CreateFixture(&fixture);
            bodies.push_back(body);
        }
    }
    void Step() {
        world.Step(1.0f / 60.0f, 10, 10);
        for (size_t i = 0; i < bodies.size(); ++i) positions[i] = bodies[i]->GetPosition();
    }
    b2World world;
    std::vector<b2Body*> bodies;
    std::vector<b2Vec2> positions;
};

// ---- ours: a room with a world, instances bound to fixtures

struct OurScene {
    OurScene() {
        MemoryManager::Init();
        New_Room = ROOM_NONE;
        Physics_InstallHooks();
        // Boxes, circles and walls, each with a collision event for every
        // object (itself too), so that everything collides and every contact
        // raises events.
        for (int i = 0; i < 3; ++i) Object_Data(Object_Add())->m_flags = 0;
        for (int i = 0; i < 3; ++i) {
            for (int other = 0; other < 3; ++other) {
                CEvent* event = Object_Data(i)->ZQCreateEvent(EVENT_COLLISION, other);
                event->m_pCode = new CCode(-1, false);
                event->m_pCode->m_pFunc = &kEmptyEvent;
                event->m_defined = true;
            }
        }
        Create_Object_Lists();
        room = std::make_unique<CRoom>();
        Run_Room = room.get();
        room->m_physicsWorld = new CPhysicsWorld(kScale, 60);
        world = room->m_physicsWorld;
        CPhysicsFixture* box = CPhysicsFixtureFactory::CreateFixture();
        box->SetBoxShape(0.4f, 0.4f);
        box->SetDensity(1.0f);
        CPhysicsFixture* circle = CPhysicsFixtureFactory::CreateFixture();
        circle->SetCircleShape(0.4f);
        circle->SetDensity(1.0f);
        for (const Wall& w : kWalls) {
            CPhysicsFixture* wall = CPhysicsFixtureFactory::CreateFixture();
            wall->SetBoxShape(w.halfWidth, w.halfHeight);
            world->CreateBody(wall, room->AddInstance(w.centre.x, w.centre.y, 2), 0.0f, 0.0f);
        }
        for (int n = 0; n < kBodies; ++n) {
            const b2Vec2 at = StartOf(n);
            CInstance* instance = room->AddInstance(at.x, at.y, n % 2);
            world->CreateBody(n % 2 == 0 ? box : circle, instance, 0.0f, 0.0f);
        }
    }
    ~OurScene() {
        Run_Room = nullptr;
        room.reset();
        CPhysicsFixtureFactory::Reset();
        FINALIZE_Instance_Class();
        FINALIZE_Object_Lists();
        Object_Init();
    }
    std::unique_ptr<CRoom> room;
    CPhysicsWorld* world = nullptr;
};

double Seconds(double since) {
    return Clock::now() - since;
}

void BM_Physics_500BodiesPile600Steps(benchmark::State& state) {
    double ours = 0, peer = 0, dispatch = 0, pieces = 0, step = 0, transfer = 0;
    auto runOurs = [&ours] {
        OurScene scene;
        const auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) scene.world->Update(60, false);
        ours += Seconds(start);
    };
    auto runPeer = [&peer] {
        PeerScene scene;
        const auto start = Clock::now();
        for (int i = 0; i < kSteps; ++i) scene.Step();
        peer += Seconds(start);
    };
    bool oursFirst = true;
    for (auto _ : state) {
        // Each side goes first in turn.
        if (oursFirst) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
        oursFirst = !oursFirst;
        {
            // Update's pieces in its order, the dispatch timed apart.
            OurScene scene;
            CPhysicsWorld* w = scene.world;
            const auto start = Clock::now();
            for (int i = 0; i < kSteps; ++i) {
                const auto stepping = Clock::now();
                w->StorePreviousPositions();
                w->World()->Step(1.0f / 60.0f, w->Iterations(), w->Iterations());
                w->World()->ClearForces();
                const auto transferring = Clock::now();
                step += transferring - stepping;
                w->TransferPhysicalPositions();
                const auto events = Clock::now();
                transfer += events - transferring;
                w->DispatchContactEvents();
                dispatch += Seconds(events);
            }
            pieces += Seconds(start);
        }
    }
    const double n = static_cast<double>(state.iterations()) * kSteps;
    state.counters["ours_ms_per_step"] = ours / n * 1e3;
    state.counters["box2d_ms_per_step"] = peer / n * 1e3;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["dispatch_ms_per_step"] = dispatch / n * 1e3;
    state.counters["dispatch_share"] = pieces > 0 ? dispatch / pieces : 0;
    // The same pieces apart: the library step with contact recording, and
    // the pose transfer.
    state.counters["step_ms_per_step"] = step / n * 1e3;
    state.counters["transfer_ms_per_step"] = transfer / n * 1e3;
}

BENCHMARK(BM_Physics_500BodiesPile600Steps)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

constexpr int kParticles = 10000;
constexpr float kParticleRadius = 0.1f;

// A static box of four fixtures, 20 metres inside, overlapping at the corners.
void AddBox(b2World& world) {
    b2BodyDef def;
    b2Body* ground = world.CreateBody(&def);
    b2PolygonShape wall;
    wall.SetAsBox(11.0f, 0.5f, b2Vec2(0.0f, 10.5f), 0.0f);
    ground->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(11.0f, 0.5f, b2Vec2(0.0f, -10.5f), 0.0f);
    ground->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 11.0f, b2Vec2(-10.5f, 0.0f), 0.0f);
    ground->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.5f, 11.0f, b2Vec2(10.5f, 0.0f), 0.0f);
    ground->CreateFixture(&wall, 0.0f);
}

// Where particle or body i starts: a grid of 100 by 100 filling the box.
b2Vec2 GridPoint(int i) {
    const float spacing = 2.0f * kParticleRadius;
    return b2Vec2(-9.9f + spacing * static_cast<float>(i % 100),
                  9.9f - spacing * static_cast<float>(i / 100));
}

// The bodies cost 25 ms a step while they fall and seconds a step while the
// pile first crushes (steps 40 to 120), then a few hundred ms: 600 steps of
// them take minutes. Both sides are timed over the same first
// kComparedSteps steps from the same start, reported per step, and their
// ratio is taken there; our particles also run on to 600 steps, reported
// apart (particles_600_ms_per_step), to show the solver's settled cost.
// Like for like: the same container and start, each side's library world
// stepped with the room's iterations, and the particles' own step after it
// as the room runs it.
constexpr int kComparedSteps = 50;

void BM_Physics_10000ParticlesAgainst10000Circles(benchmark::State& state) {
    double ours = 0, ours600 = 0, peer = 0;
    for (auto _ : state) {
        {
            b2World world(b2Vec2(0.0f, 10.0f));
            AddBox(world);
            CParticleSystem particles;
            particles.SetRadius(kParticleRadius);
            for (int i = 0; i < kParticles; ++i)
                particles.Create(0, GridPoint(i), b2Vec2(0.0f, 0.0f), SParticleColour{255, 255, 255, 255}, 0);
            // As the room's step runs them: the library world, then the
            // particles in it.
            auto step = [&] {
                world.Step(1.0f / 60.0f, 10, 10);
                particles.Step(&world, 1.0f / 60.0f);
            };
            const auto start = Clock::now();
            for (int i = 0; i < kComparedSteps; ++i) step();
            ours += Seconds(start);
            for (int i = kComparedSteps; i < kSteps; ++i) step();
            ours600 += Seconds(start);
            benchmark::DoNotOptimize(particles.m_position.data());
        }
        {
            b2World world(b2Vec2(0.0f, 10.0f));
            AddBox(world);
            b2CircleShape circle;
            circle.m_radius = kParticleRadius;
            for (int i = 0; i < kParticles; ++i) {
                b2BodyDef def;
                def.type = b2_dynamicBody;
                def.position = GridPoint(i);
                world.CreateBody(&def)->CreateFixture(&circle, 1.0f);
            }
            const auto start = Clock::now();
            for (int i = 0; i < kComparedSteps; ++i) world.Step(1.0f / 60.0f, 10, 10);
            peer += Seconds(start);
        }
    }
    const double n = static_cast<double>(state.iterations()) * kComparedSteps;
    state.counters["steps_compared"] = kComparedSteps;
    state.counters["particles_ms_per_step"] = ours / n * 1e3;
    state.counters["bodies_ms_per_step"] = peer / n * 1e3;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    state.counters["particles_600_ms_per_step"] =
        ours600 / (static_cast<double>(state.iterations()) * kSteps) * 1e3;
}

BENCHMARK(BM_Physics_10000ParticlesAgainst10000Circles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

constexpr int kLinks = 100;
constexpr int kChains = 200;

// 101 boxes in a row, the first static.
std::vector<b2Body*> ChainBodies(b2World& world) {
    std::vector<b2Body*> bodies;
    b2PolygonShape box;
    box.SetAsBox(0.25f, 0.05f);
    for (int i = 0; i <= kLinks; ++i) {
        b2BodyDef def;
        def.type = i == 0 ? b2_staticBody : b2_dynamicBody;
        def.position.Set(0.5f * static_cast<float>(i), 0.0f);
        b2Body* body = world.CreateBody(&def);
        body->CreateFixture(&box, 1.0f);
        bodies.push_back(body);
    }
    return bodies;
}

b2RevoluteJointDef Link(const std::vector<b2Body*>& bodies, int i) {
    b2RevoluteJointDef def;
    def.Initialize(bodies[static_cast<size_t>(i)], bodies[static_cast<size_t>(i) + 1],
                   b2Vec2(0.5f * static_cast<float>(i) + 0.25f, 0.0f));
    return def;
}

// Each side times the making of the chain's 100 joints alone: each joint's
// definition and the library's CreateJoint, and on ours the factory's id and
// table entry besides. The bodies are made beforehand and nothing steps.
// A third chain goes straight to the library world of a CPhysicsWorld, and
// ratio_same_world is what the factory adds on the same world. A chain is a
// few microseconds, near the cost of reading the thread's clock and of a
// page fault, so each side times the chains of kBatch worlds at once (their
// bodies made beforehand), every library world lives on the heap as a room's
// does (a b2World is some 100 KB: on the stack it would sit in memory the
// other sides never get), freed memory stays with the process while the
// benchmark runs (no side pays for the heap growing again after another
// shrank it), and the three take turns at going first.
constexpr int kBatch = 20;

// The median of a few values (they are copied: the caller keeps its order).
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_Physics_RevoluteChainThroughFactoryAgainstBox2D(benchmark::State& state) {
    // Each side's time for each batch of kBatch chains, and the ratio of the
    // three batches run one after another: now and then a batch lands on a
    // busy moment of the shared machine, and the median of the batches'
    // ratios leaves those out where a ratio of sums would not.
    std::vector<double> ours, peer, same, ratios, sameRatios;
    double ourBatch = 0, peerBatch = 0, sameBatch = 0;
    auto bare = [&peerBatch] {
        std::vector<std::unique_ptr<b2World>> worlds;
        std::vector<std::vector<b2Body*>> bodies;
        for (int w = 0; w < kBatch; ++w) {
            worlds.push_back(std::make_unique<b2World>(b2Vec2(0.0f, 10.0f)));
            bodies.push_back(ChainBodies(*worlds.back()));
        }
        const auto start = Clock::now();
        for (int w = 0; w < kBatch; ++w)
            for (int i = 0; i < kLinks; ++i) {
                const b2RevoluteJointDef def = Link(bodies[static_cast<size_t>(w)], i);
                worlds[static_cast<size_t>(w)]->CreateJoint(&def);
            }
        peerBatch += Seconds(start);
    };
    // Through the factory, or (direct) straight to the same kind of world.
    auto wrapped = [](double& total, bool direct) {
        std::vector<std::unique_ptr<CPhysicsWorld>> worlds;
        std::vector<std::vector<b2Body*>> bodies;
        for (int w = 0; w < kBatch; ++w) {
            worlds.push_back(std::make_unique<CPhysicsWorld>(0.1f, 60));
            bodies.push_back(ChainBodies(*worlds.back()->World()));
        }
        const auto start = Clock::now();
        for (int w = 0; w < kBatch; ++w) {
            CPhysicsWorld* world = worlds[static_cast<size_t>(w)].get();
            for (int i = 0; i < kLinks; ++i) {
                const b2RevoluteJointDef def = Link(bodies[static_cast<size_t>(w)], i);
                if (direct)
                    world->World()->CreateJoint(&def);
                else
                    CPhysicsJointFactory::CreateJoint(world, def);
            }
        }
        total += Seconds(start);
        // The table holds every joint the run made; a run of these batches
        // would make 60,000, where a game makes hundreds. Each batch starts
        // as a run does.
        worlds.clear();
        CPhysicsJointFactory::Reset();
    };
    auto factory = [&] { wrapped(ourBatch, false); };
    auto sameWorld = [&] { wrapped(sameBatch, true); };
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    for (auto _ : state) {
        for (int batch = 0; batch < kChains / kBatch; ++batch) {
            ourBatch = peerBatch = sameBatch = 0;
            switch (batch % 3) {
                case 0: bare(), factory(), sameWorld(); break;
                case 1: factory(), sameWorld(), bare(); break;
                default: sameWorld(), bare(), factory(); break;
            }
            ours.push_back(ourBatch);
            peer.push_back(peerBatch);
            same.push_back(sameBatch);
            ratios.push_back(peerBatch > 0 ? ourBatch / peerBatch : 0);
            sameRatios.push_back(sameBatch > 0 ? ourBatch / sameBatch : 0);
        }
    }
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    mallopt(M_MMAP_THRESHOLD, 128 << 10);
    CPhysicsJointFactory::Reset();
    state.counters["factory_us_per_chain"] = Median(ours) / kBatch * 1e6;
    state.counters["box2d_us_per_chain"] = Median(peer) / kBatch * 1e6;
    state.counters["ratio"] = Median(ratios);
    // The spread of the batches' ratios: the tenth and ninetieth percentiles.
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_p10"] = ratios.empty() ? 0 : ratios[ratios.size() / 10];
    state.counters["ratio_p90"] = ratios.empty() ? 0 : ratios[ratios.size() * 9 / 10];
    state.counters["ratio_same_world"] = Median(sameRatios);
}

// Twenty rounds of ten batches; the ratio is the median of the 200 batches'
// (a ratio of sums over three rounds went anywhere from 0.9 to 1.2 from run
// to run).
BENCHMARK(BM_Physics_RevoluteChainThroughFactoryAgainstBox2D)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

} // namespace
