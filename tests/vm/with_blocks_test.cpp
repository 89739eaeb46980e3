// With-blocks on the bytecode machine: the visiting order over one, two and
// three instances and over all, the targets that select self, other or
// nothing, nesting, leaving early, the object form, and instances destroyed
// or removed while the block runs.
#include <memory>
#include <string>
#include <vector>

#include "calls_fixture.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "world/lifecycle/with_iterator.h"

namespace {

// Marks every instance of the room but self as destroyed (argument 0 true:
// removes them from the room at once).
CRoom* g_room = nullptr;
BUILTIN(F_DestroyOthers) {
    std::vector<CInstance*> others;
    for (CInstance* i = g_room->m_pFirstActive; i != nullptr; i = i->m_pNext)
        if (i != reinterpret_cast<CInstance*>(self)) others.push_back(i);
    for (CInstance* i : others) i->i_marked = true;
    if (argc > 0 && args[0].val != 0) g_room->RemoveMarked();
}

class WithBlocksTest : public CallsTest {
protected:
    // Objects 0 and 1 (its child) and 2; instances numbered 1 to 4 in their
    // slot 0: A (object 0), B (1), C (0), D (2), in room order.
    void SetUp() override {
        CallsTest::SetUp();
        Function_Add("destroy_others", F_DestroyOthers, -1, true); // id 1
        for (int i = 0; i < 3; ++i) Object_Data(Object_Add())->m_flags = 0;
        Object_Data(1)->m_parentIndex = 0;
        Object_ResolveParents();
        m_room = std::make_unique<CRoom>();
        Run_Room = g_room = m_room.get();
        const int objects[] = {0, 1, 0, 2};
        for (int i = 0; i < 4; ++i) {
            m_instances[i] = m_room->AddInstance(0, 0, objects[i]);
            *m_instances[i]->GetSlotValue(0) = RValue_Real(i + 1);
        }
        *m_self->GetSlotValue(0) = RValue_Real(8);
        *m_other->GetSlotValue(0) = RValue_Real(9);
    }
    void TearDown() override {
        Run_Room = g_room = nullptr;
        m_room.reset();
        FINALIZE_Instance_Class();
        FINALIZE_With_Iterator();
        Object_Init();
        room_maxid = 100000;
        CallsTest::TearDown();
    }

    // The digits of the instances the body visits (their slot 0), then
    // self's and other's after the block: "visited/self other".
    std::string Visits(const std::string& target, const std::string& body = "") {
        return RunText(R"(
            push.d 0
            conv.d.v
            pop.v.v global.100000
            push.i )" + target +
                       R"(
            pushenv end
        body:
            push.v global.100000
            push.d 10
            mul.d.v
            push.v self.100000
            add.v.v
            pop.v.v global.100000
            )" + body + R"(
        end:
            popenv body
            push.v global.100000
            push.d 100
            mul.d.v
            push.v self.100000
            push.d 10
            mul.d.v
            add.v.v
            push.v other.100000
            add.v.v
        )");
    }

    std::unique_ptr<CRoom> m_room;
    CInstance* m_instances[4] = {};
};

// One instance runs once; two in the order gathered; three and more (and
// all) the last gathered first, then backward. Self and other come back.
TEST_F(WithBlocksTest, VisitingOrders) {
    EXPECT_EQ(Visits("2"), "number:489");                            // object 2: D
    *m_room->AddInstance(0, 0, 2)->GetSlotValue(0) = RValue_Real(0); // a second of object 2
    EXPECT_EQ(Visits("2"), "number:4089");                           // D, then the new one
    EXPECT_EQ(Visits("0"), "number:32189");                          // C, B, A
    EXPECT_EQ(Visits("1"), "number:289");                            // B alone
    EXPECT_EQ(Visits("-3"), "number:432189");                        // the new one, D, C, B, A
    EXPECT_EQ(Visits("9"), "number:89");                             // no such object: skipped
    EXPECT_EQ(Visits(std::to_string(m_instances[2]->i_id)), "number:389");
    EXPECT_EQ(Visits("100999"), "number:89"); // no such instance
    EXPECT_EQ(Visits("-4"), "number:89");
    EXPECT_EQ(Visits("-1"), "number:889"); // self, with self as other
}

// other inside the body is the saved self; -2 swaps self and other for its
// body; both come back after nested blocks.
TEST_F(WithBlocksTest, OtherAndNesting) {
    const std::string id = std::to_string(m_instances[1]->i_id);
    // Inside a block over B, a block over other (-2) sees self 8 and other 2.
    EXPECT_EQ(RunText("push.i " + id + R"(
            pushenv end
        body:
            push.i -2
            pushenv inner_end
        inner:
            push.v self.100000
            push.d 10
            mul.d.v
            push.v other.100000
            add.v.v
            pop.v.v global.100000
        inner_end:
            popenv inner
        end:
            popenv body
            push.v global.100000
            push.d 100
            mul.d.v
            push.v self.100000
            push.d 10
            mul.d.v
            add.v.v
            push.v other.100000
            add.v.v
        )"),
              "number:8289");
    EXPECT_EQ(ErrorOf("push.i -7\npushenv 2\npopenv -1\n"), "Cannot use local in with statement");
    EXPECT_EQ(ErrorOf("push.i -5\npushenv 2\npopenv -1\n"), "Cannot use global in with statement");
}

// An instance destroyed while the block runs is skipped, also when the room
// already removed it (the sanitizers check it is never touched).
TEST_F(WithBlocksTest, DestroyedInstancesAreSkipped) {
    EXPECT_EQ(Visits("0", "push.d 0\nconv.d.v\ncall.i 1 1\npopz.v\n"), "number:389"); // C only
    for (CInstance* i : m_instances) i->i_marked = false;
    m_room->AddInstance(0, 0, 1)->GetSlotValue(0)[0] = RValue_Real(5);
    EXPECT_EQ(Visits("0", "push.d 1\nconv.d.v\ncall.i 1 1\npopz.v\n"), "number:589"); // the new one only
    // Two instances: the pending one is gone too.
    m_room->AddInstance(0, 0, 2)->GetSlotValue(0)[0] = RValue_Real(6);
    m_room->AddInstance(0, 0, 2)->GetSlotValue(0)[0] = RValue_Real(7);
    EXPECT_EQ(Visits("2", "push.d 1\nconv.d.v\ncall.i 1 1\npopz.v\n"), "number:689");
}

// The exit form leaves the block at once, from every form, restoring self
// and other and leaving the stack as it was before the block.
TEST_F(WithBlocksTest, LeavingEarly) {
    *m_room->AddInstance(0, 0, 1)->GetSlotValue(0) = RValue_Real(5); // object 1: B and this one
    const std::pair<const char*, const char*> cases[] = {
        {"0", "number:1589"},     // three or more: the last gathered (the new one) first
        {"1", "number:1289"},     // two: B first
        {"2", "number:1489"},     // one
        {"-1", "number:1889"},    // self
        {"100999", "number:1089"} // none: the body never runs
    };
    for (const auto& [target, expected] : cases) {
        EXPECT_EQ(RunText(std::string(R"(
                push.d 1000
                conv.d.v
                push.d 0
                conv.d.v
                pop.v.v global.100000
                push.i )") +
                          target + R"(
                pushenv end
            body:
                push.v self.100000
                pop.v.v global.100000
                word 0x1BF00000
                b out
            end:
                popenv body
            out:
                push.v global.100000
                push.d 100
                mul.d.v
                push.v self.100000
                push.d 10
                mul.d.v
                add.v.v
                push.v other.100000
                add.v.v
                add.v.v
            )"),
                  expected)
            << target;
    }
}

// The object form runs the body once with the object as self.
TEST_F(WithBlocksTest, ObjectForm) {
    *g_pGlobal->GetSlotValue(1) = RValue_Undefined();
    g_pGlobal->GetSlotValue(1)->pObj = m_instances[3];
    g_pGlobal->GetSlotValue(1)->kind = VALUE_OBJECT;
    std::vector<uint32_t> words = Words(R"(
            push.v global.100001
            pushenv end
        body:
            push.v self.100000
            pop.v.v global.100000
        end:
            popenv body
            push.v global.100000
            push.d 10
            mul.d.v
            push.v self.100000
            add.v.v
        )");
    words[2] |= 1u << 23;
    std::unique_ptr<CCode> code = Block(words);
    RValue result = RValue_Undefined();
    VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(Describe(result), "number:48");
    *g_pGlobal->GetSlotValue(1) = RValue_Undefined();
    // Anything but an object value is refused.
    words = Words("push.d 1\nconv.d.v\npushenv 2\npopenv -1\n");
    words[4] |= 1u << 23;
    code = Block(words);
    ErrorCapture capture;
    VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
    EXPECT_EQ(capture.LastMessage(), "FOo");
}

} // namespace
