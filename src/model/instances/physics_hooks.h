// What instances and rooms ask of the physics module: an instance's body
// made, remade and freed, and a room's world made, copied and deleted. The
// physics module fills these at start-up (Physics_InstallHooks,
// src/physics/physics_instances.cpp); unset, no instance gets a body and no
// room a world, as in a game without physics.
#pragma once

class CInstance;
class CRoom;
class CPhysicsWorld;

struct PhysicsHooks {
    void (*createBody)(CInstance* instance, CRoom* room) = nullptr;
    void (*destroyBody)(CInstance* instance) = nullptr;
    CPhysicsWorld* (*createWorld)(float scale, int updateSpeed, float gravityX, float gravityY) = nullptr;
    CPhysicsWorld* (*copyWorld)(CPhysicsWorld* other) = nullptr;
    void (*deleteWorld)(CPhysicsWorld* world) = nullptr;
};
extern PhysicsHooks g_physicsHooks;

// A world of the room's settings, or null without physics.
inline CPhysicsWorld* Room_CreatePhysicsWorld(float scale, int updateSpeed, float gravityX, float gravityY) {
    return g_physicsHooks.createWorld ? g_physicsHooks.createWorld(scale, updateSpeed, gravityX, gravityY)
                                      : nullptr;
}
inline CPhysicsWorld* Room_CopyPhysicsWorld(CPhysicsWorld* other) {
    return other != nullptr && g_physicsHooks.copyWorld ? g_physicsHooks.copyWorld(other) : nullptr;
}
// Frees the world and every body it holds; the instances that owned them are
// left without one.
inline void Room_DeletePhysicsWorld(CPhysicsWorld* world) {
    if (world != nullptr && g_physicsHooks.deleteWorld) g_physicsHooks.deleteWorld(world);
}
