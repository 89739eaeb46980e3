// The base fixture for tests that change the runtime's global state: its
// TearDown takes down the room the test owns and then the whole runtime, in
// the one order src/engine/runtime.cpp keeps, so no test lists the modules
// it touched by hand. (The shared listener resets again before each test:
// see module_state.h.)
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "module_state.h"
#include "room/room.h"

// Over any test base (a quiet console, a resource fixture …); RuntimeTest
// is the plain one. A derived TearDown calls this one, undoing before it
// what must go while the runtime stands (a game's end, queued calls) and
// after it what the reset leaves.
template <typename Base = ::testing::Test>
class RuntimeFixture : public Base {
protected:
    void TearDown() override {
        Base::TearDown();
        // The room's instances refer to the object types, code and sprites
        // the reset frees: it goes first.
        Run_Room = nullptr;
        m_room.reset();
        ResetModuleState();
        // Instances no room holds any more (carried out of the last room,
        // or made alone) go after the rooms, as at the end of a run.
        FINALIZE_Instance_Class();
    }

    // Makes the running room a family of three object types: 0 "obj_parent",
    // 1 "obj_child" (child of 0) and 2 "obj_alone". Its instances, in list
    // order: a (object 0), b (1), c (2, deactivated) and d (1, marked), whose
    // first slot holds 10, 20, 30 and 40 (the instance variables must exist).
    std::tuple<CInstance*, CInstance*, CInstance*, CInstance*> MakeFamilyRoom() {
        for (const char* name : {"obj_parent", "obj_child", "obj_alone"})
            Object_Data(Object_Add())->SetName(name);
        Object_Data(1)->m_parentIndex = 0;
        Object_ResolveParents();
        m_room = std::make_unique<CRoom>();
        Run_Room = m_room.get();
        CInstance* a = m_room->AddInstance(1, 0, 0);
        CInstance* b = m_room->AddInstance(2, 0, 1);
        CInstance* c = m_room->AddInstance(3, 0, 2);
        CInstance* d = m_room->AddInstance(4, 0, 1);
        c->i_deactivated = true;
        d->i_marked = true;
        int n = 0;
        for (CInstance* i : {a, b, c, d}) i->m_slots[0] = RValue_Real(++n * 10);
        return {a, b, c, d};
    }

    // The running room, when the test makes its own rather than loading one.
    std::unique_ptr<CRoom> m_room;
};

using RuntimeTest = RuntimeFixture<>;
