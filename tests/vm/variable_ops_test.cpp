// Variable access opcodes: one read and one store per scope on fake
// instances, the store forms, duplicates and swaps, and the not-set and
// index messages.
#include <gtest/gtest.h>

#include "core/values/collector.h"
#include "core/values/variable_names.h"
#include "machine_fixture.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "vm/objects/properties.h"

namespace {

class VariableOpsTest : public MachineTest {
protected:
    void Set(ZQObjectBase* object, int slot, RValue v) {
        RValue* cell = object->GetSlotValue(slot);
        FREE_RValue(cell);
        *cell = v;
    }
    std::string Slot(ZQObjectBase* object, int slot) {
        RValue* cell = object->GetSlotValue(slot);
        return cell->Kind() == VALUE_UNSET ? "unset" : Describe(*cell);
    }
    // Runs with a given locals object.
    std::string RunWithLocals(const std::string& text, ZQObjectBase* locals) {
        std::unique_ptr<CCode> code = Block(Words(text), 0);
        RValue result = OfKind(VALUE_UNSET);
        VM::Exec(code.get(), m_self, m_other, &result, locals, 0, nullptr, 0, nullptr);
        std::string d = result.Kind() == VALUE_UNSET ? "unset" : Describe(result);
        FREE_RValue(&result);
        return d;
    }
};

TEST_F(VariableOpsTest, ReadsByScope) {
    Set(m_self, 0, Real(1));
    Set(m_other, 0, Real(2));
    Set(g_pGlobal, 0, Real(3));
    Set(g_pGlobal, 1, Real(4));
    Variable_Global_Declare(100001);
    Set(m_self, 1, Real(5));
    Set(m_self, 5, Real(7));
    struct Case {
        const char* program;
        const char* expected;
    };
    const Case cases[] = {
        {"push.v self.100000", "number:1"},
        {"push.v other.100000", "number:2"},
        {"push.v global.100000", "number:3"},
        {"push.v builtin.100001", "number:4"},   // declared global
        {"push.v builtin.100000", "number:1"},   // not declared: self
        {"push.v localself.100005", "number:7"}, // no such local slot: falls back to self
        {"pushi -1\npush.v *.100000", "number:1"},
        {"pushloc local.100000", "unset"},
        {"pushglb global.100000", "number:3"},
        {"push.d 6\nconv.d.v\npop.v.v local.100002\npush.v local.100002", "number:6"},
        {"push.d 6\nconv.d.v\npop.v.v local.100002\npushloc local.100002", "number:6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        if (std::string(c.expected) == "unset") {
            EXPECT_EQ(ErrorOf(c.program),
                      "local variable v0(100000, -2147483648) not set before reading it.");
            continue;
        }
        EXPECT_EQ(RunText(c.program), c.expected);
    }
}

TEST_F(VariableOpsTest, StoresByScope) {
    Variable_Global_Declare(100002);
    EXPECT_EQ(RunText("push.d 1\npop.i.d self.100000\n"
                      "push.d 2\npop.i.d other.100000\n"
                      "push.d 3\npop.i.d global.100000\n"
                      "push.d 4\npop.i.d builtin.100002\n"
                      "push.d 5\npop.i.d builtin.100003\n"
                      "push.d 6\npop.i.d localself.100004\n"),
              "unset");
    EXPECT_EQ(Slot(m_self, 0), "number:1");
    EXPECT_EQ(Slot(m_other, 0), "number:2");
    EXPECT_EQ(Slot(g_pGlobal, 0), "number:3");
    EXPECT_EQ(Slot(g_pGlobal, 2), "number:4");
    EXPECT_EQ(Slot(m_self, 3), "number:5");
    EXPECT_EQ(Slot(m_self, 4), "number:6");
    // Form 2 of an int64 stores a real, form 5 keeps the int64.
    EXPECT_EQ(RunText("push.l 7\npop.i.l self.100005\npush.l 8\npop.v.l self.100006\n"), "unset");
    EXPECT_EQ(Slot(m_self, 5), "number:7");
    EXPECT_EQ(Slot(m_self, 6), "int64:8");
    // An element: the index is popped above the scope.
    EXPECT_EQ(RunText("push.d 9\nconv.d.v\npushi 2\npop.v.v self.100007[]\npushi 2\npush.v self.100007[]\n"),
              "number:9");
}

TEST_F(VariableOpsTest, InvalidScopesAndMissingVariables) {
    EXPECT_EQ(ErrorOf("push.d 1\npop.i.d noone.100000\n"),
              "Pop :: Execution Error - Variable references invalid object (-4).v0");
    EXPECT_EQ(ErrorOf("push.v noone.100000\n"),
              "Unable to find any instance for object index '-4' name '<unknown_object>'");
    EXPECT_EQ(ErrorOf("push.v self.100000\n"),
              "Variable <unknown_object>.v0(100000, -2147483648) not set before reading it.");
    EXPECT_EQ(ErrorOf("push.v none.100000\n"),
              "Variable <unknown_object>.v0(100000, -2147483648) not set before reading it.");
    // A local slot past the locals object's slots is a failed read, never a
    // read outside it.
    EXPECT_EQ(ErrorOf("push.v local.100009\n"),
              "Push :: Execution Error - Variable Get -7.<unknown variable>(100009, -2147483648)");
    EXPECT_EQ(ErrorOf("pushloc local.200000\n"),
              "Push :: Execution Error - Variable Get -7.<unknown variable>(200000, -2147483648)");
    EXPECT_EQ(ErrorOf("push.d 1\nconv.d.v\npop.v.v local.100100\n"),
              "Pop :: Execution Error - Variable set failed <unknown variable> - read only variable?");
    EXPECT_EQ(ErrorOf("pushbltn builtin.0\n"), "DoPushBuiltin :: variable index is out of range 0 max is 0");
}

TEST_F(VariableOpsTest, IndexOutOfRange) {
    EXPECT_EQ(RunText("push.d 1\nconv.d.v\npushi 1\npop.v.v self.100000[]\n"), "unset");
    EXPECT_EQ(ErrorOf("pushi 5\npush.v self.100000[]\n"),
              "Push :: Execution Error - Variable Index [0,5] out of range [1,2] - -1.v0(100000,5)");
}

TEST_F(VariableOpsTest, ClosureChainAndArguments) {
    ZQObjectBase* inner = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    ZQObjectBase* outer = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    inner->m_pOuterObject = outer;
    Set(outer, 1, Real(11));
    EXPECT_EQ(RunWithLocals("push.v closure.100001\n", inner), "number:11");
    // A store finds the set slot up the chain.
    EXPECT_EQ(RunWithLocals("push.d 12\npop.i.d closure.100001\npush.v closure.100001\n", inner),
              "number:12");
    EXPECT_EQ(Slot(outer, 1), "number:12");
    {
        ErrorCapture capture;
        RunWithLocals("push.d 1\npop.i.d closure.100002\n", inner);
        EXPECT_EQ(capture.LastMessage(),
                  "Pop :: Execution Error - Variable set failed v2 - read only variable?");
    }
    // Undefined goes straight into the frame's own slot.
    EXPECT_EQ(RunWithLocals("pop.v.u closure.100002\n", inner), "unset");
    EXPECT_EQ(Slot(inner, 2), "undefined:undefined");
    inner->m_pOuterObject = nullptr;
    ZQObjectBase::Free(inner);
    ZQObjectBase::Free(outer);

    RValue a = Real(3), b = Real(4);
    EXPECT_EQ(RunText("push.v arg.1\n", {a, b}), "number:4");
    EXPECT_EQ(RunText("push.d 9\npop.i.d arg.0\npush.v arg.0\n", {a, b}), "number:9");
    EXPECT_EQ(Describe(a), "number:3"); // the caller's values are untouched
}

TEST_F(VariableOpsTest, PropertiesOfObjectValues) {
    ZQObjectBase* object = JS_NewPlainObject();
    ZQObjectBase* prototype = JS_NewPlainObject();
    object->m_pPrototype = prototype;
    const char* name = Variable_GetName(100001);
    prototype->Add(name, 5.0, 7);
    RValue holder;
    holder.pObj = object;
    holder.flags = 0;
    holder.kind = VALUE_OBJECT;
    Set(g_pGlobal, 0, holder);
    // A property through the prototype, a missing one as undefined.
    EXPECT_EQ(RunText("push.v global.100000\npush.v prop.100001\n"), "number:5");
    EXPECT_EQ(RunText("push.v global.100000\npush.v prop.100003\n"), "undefined:undefined");
    // Keyed: the key below the object; a stored property reads back.
    EXPECT_EQ(RunText("push.d 8\nconv.d.v\npush.d 3\nconv.d.v\npush.v global.100000\npop.v.v keyed.0\n"
                      "push.d 3\nconv.d.v\npush.v global.100000\npush.v keyed.0\n"),
              "number:8");
    // An undefined holder is a type error.
    Set(g_pGlobal, 0, RValue_Undefined());
    EXPECT_EQ(RunText("push.v global.100000\npush.v prop.100001\n"), "unset");
    EXPECT_STREQ(JS_PendingExceptionText(),
                 "TypeError: Variable <unknown_object>.v1(100001, -2147483648) cannot be resolved.");
    JS_ClearPendingException();
    ZQObjectBase::Free(object);
    ZQObjectBase::Free(prototype);
}

TEST_F(VariableOpsTest, DuplicatesAndSwaps) {
    // Bit 15 with depth 2 copies the third value from the top onto the top.
    EXPECT_EQ(RunText("pushi 1\nconv.i.v\npushi 2\nconv.i.v\npushi 3\nconv.i.v\ndup.v 0x8002\n"), "number:1");
    // Count form: the top two int32 items copied in order.
    EXPECT_EQ(RunText("pushi 4\npushi 5\ndup.i 1\nadd.i.i\nconv.i.v\n"), "number:9");
    // Swap mode: the top value moves below the next one.
    EXPECT_EQ(RunText("pushi 1\nconv.i.v\npushi 2\nconv.i.v\ndup.v swap=0x11\n"), "number:1");
    // The swap form of pop exchanges the top two items of the second type.
    EXPECT_EQ(RunText("pushi 1\nconv.i.v\npushi 2\nconv.i.v\npop.imm.v 4 0\n"), "number:1");
    // Strings gain a reference per copy.
    EXPECT_EQ(RunText("pushi 7\nconv.i.s\ndup.s 0\nadd.s.s\nconv.s.v\n"), "string:77");
}

// Scopes 0 and up name instances of the running room: an object index (its
// instances, the first for a read, all for a store) or an instance id.
TEST_F(VariableOpsTest, ObjectIndexAndInstanceIdScopes) {
    for (const char* name : {"obj_a", "obj_b"}) Object_Data(Object_Add())->SetName(name);
    Object_ResolveParents();
    auto room = std::make_unique<CRoom>();
    Run_Room = room.get();
    CInstance* a = room->AddInstance(0, 0, 0);
    CInstance* b = room->AddInstance(0, 0, 1);
    a->m_slots[0] = RValue_Real(10);
    b->m_slots[0] = RValue_Real(20);
    const std::string idB = std::to_string(b->i_id);
    EXPECT_EQ(RunText("push.v 1.100000\n"), "number:20");
    EXPECT_EQ(RunText("push.v " + idB + ".100000\n"), "number:20");
    EXPECT_EQ(RunText("push.d 5\npop.i.d 0.100000\n"), "unset");
    EXPECT_EQ(Describe(a->m_slots[0]), "number:5");
    EXPECT_EQ(ErrorOf("push.v 7.100000\n"),
              "Unable to find any instance for object index '7' name '<undefined>'");
    Run_Room = nullptr;
    room.reset();
    g_InstanceChangeArray.Free();
    g_InstanceActivateDeactive.Free();
    Object_Init();
}

// With the collector on, an unset variable is pushed without an error; only
// its use fails.
TEST_F(VariableOpsTest, UnsetValuesPassWithTheCollectorOn) {
    ZQObjectBase* locals = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    g_fJSGarbageCollection = true;
    EXPECT_EQ(RunWithLocals("push.v local.100001\npopz.v\n", locals), "unset");
    g_fJSGarbageCollection = false;
    EXPECT_STREQ(JS_PendingExceptionText(), "ReferenceError: DoPopNull : Could not find variable");
    JS_ClearPendingException();
    ZQObjectBase::Free(locals);
}

} // namespace
