// The base fixture for tests that change the runtime's global state: its
// TearDown takes down the room the test owns and then the whole runtime, in
// the one order src/engine/runtime.cpp keeps, so no test lists the modules
// it touched by hand. (The shared listener resets again before each test:
// see module_state.h.)
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "model/instances/instance.h"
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

    // The running room, when the test makes its own rather than loading one.
    std::unique_ptr<CRoom> m_room;
};

using RuntimeTest = RuntimeFixture<>;
