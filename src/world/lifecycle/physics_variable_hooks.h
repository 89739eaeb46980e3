// What the phy_* built-in variables ask of the physics module: the value of
// one of them for an instance, and a write to it. The physics module fills
// these at start-up (Physics_InstallHooks, src/physics/physics_instances.cpp);
// unset, every getter fails and every setter refuses, as without physics.
#pragma once

class CInstance;
struct RValue;

// The phy_* variables in registration order.
enum class PhyVar {
    Rotation,
    PositionX,
    PositionY,
    AngularVelocity,
    LinearVelocityX,
    LinearVelocityY,
    SpeedX,
    SpeedY,
    AngularDamping,
    LinearDamping,
    Bullet,
    FixedRotation,
    Active,
    Mass,
    Inertia,
    ComX,
    ComY,
    Speed,
    Dynamic,
    Kinematic,
    Sleeping,
    PositionXPrevious,
    PositionYPrevious,
    CollisionPoints,
    CollisionX,
    CollisionY,
    ColNormalX,
    ColNormalY,
};

struct PhysicsVariableHooks {
    // Writes `out` (undefined when it fails) and says whether it succeeded.
    bool (*get)(PhyVar which, CInstance* self, int index, RValue* out) = nullptr;
    bool (*set)(PhyVar which, CInstance* self, int index, RValue* in) = nullptr;
};
extern PhysicsVariableHooks g_physicsVariableHooks;
