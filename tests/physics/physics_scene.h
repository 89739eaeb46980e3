// Shared scene for the physics tests: the step scene's sprites, object types
// and running room (events that log themselves), plus a physics world in the
// room and object types whose instances get boxes or circles.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "core/base/memory_manager.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "step_fixture.h"

class PhysicsScene : public StepScene {
protected:
    // The room's world: `scale` metres per pixel, `speed` steps per second,
    // gravity (0, 10) as a new world has.
    CPhysicsWorld* MakeWorld(float scale = 0.1f, int speed = 60) {
        m_room->m_physicsWorld = new CPhysicsWorld(scale, speed);
        return m_room->m_physicsWorld;
    }
    CPhysicsWorld* World() const { return m_room->m_physicsWorld; }

    // Object type `index` takes physics with the given outline (pixels,
    // relative to the instance; shape 1 polygon, 0 circle {centre, rim}).
    static void SetShape(int index, int shape, std::initializer_list<std::pair<float, float>> points,
                         float density = 1.0f) {
        CObjectVT* type = Object_Data(index);
        ASSERT_NE(type, nullptr);
        type->m_spriteIndex = 0;
        type->m_physicsObject = true;
        type->m_physicsShape = shape;
        type->m_physicsDensity = density;
        type->m_physicsFriction = 0.2f;
        type->m_physicsAwake = true;
        ZQ_Free(type->m_pPhysicsShapeVertices);
        type->m_pPhysicsShapeVertices = ZQ_AllocArray<float>(2 * points.size());
        int i = 0;
        for (const auto& p : points) {
            type->m_pPhysicsShapeVertices[i++] = p.first;
            type->m_pPhysicsShapeVertices[i++] = p.second;
        }
        type->m_physicsShapeVerticesCount = static_cast<int32_t>(points.size());
    }
    // A box of half size `half` pixels, clockwise on screen.
    static void SetBox(int index, float half, float density = 1.0f) {
        SetShape(index, 1, {{-half, -half}, {half, -half}, {half, half}, {-half, half}}, density);
    }

    static b2Body* Body(CInstance* instance) {
        return instance->m_pPhysicsObject != nullptr ? instance->m_pPhysicsObject->m_pBody : nullptr;
    }
    // Every event of the log of the given type.
    static std::vector<LoggedEvent> EventsOf(int type) {
        std::vector<LoggedEvent> events;
        for (const LoggedEvent& e : Log())
            if (e.type == type) events.push_back(e);
        return events;
    }
};
