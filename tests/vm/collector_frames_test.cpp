// The script-object collector while the bytecode machine runs: a collection
// in the middle of a frame keeps every object the machine holds (on the
// value stack, in locals, as arguments, as self in a with-block, saved by a
// with-block or by a script call, in an outer frame of a nested run, as the
// value of a throw on its way, inside an array value any of these hold) and
// frees what a frame held once the frame has ended, also when a throw left
// it. Each case runs with a collection of generation 0 and with a full
// collection.
#include <string>
#include <vector>

#include "calls_fixture.h"
#include "core/values/collector.h"
#include "vm/objects/garbage_collector.h"
#include "vm/objects/reserved_builtins.h"

namespace {

// The objects zzz_new made, with the slot id each was given.
struct Made {
    ZQObjectBase* object;
    int32_t id;
};
std::vector<Made> g_made;
bool g_fullCollection = false;
int64_t g_collectFrame = 0;
int g_nestedScript = -1;

bool Live(const Made& made) {
    return g_slotObjects.Get(made.id) == made.object && made.object->m_slotId == made.id;
}

// zzz_new(n): a new script object (generation 0, held by nothing) whose slot
// 0 holds n.
BUILTIN(F_New) {
    ZQObjectBase* object = ZQObjectBase::Alloc(1, VALUE_UNSET, true);
    *object->GetSlotValue(0) = RValue_Real(argc > 0 ? args[0].val : 0);
    g_made.push_back({object, object->m_slotId});
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

// The collection of the running case, its release taken back.
void Collect() {
    if (g_fullCollection)
        MarkAndSweep(nullptr);
    else
        MarkAndSweepGen(0, g_collectFrame++);
    Collector_TakeBackReleased();
}
// zzz_collect()
BUILTIN(F_Collect) {
    Collect();
}

// The digit an object holds in slot 0, or 9 when it is no longer a
// registered object (its slots are not read then).
int DigitOf(ZQObjectBase* object) {
    if (object == nullptr || object->m_slotId < 0 || g_slotObjects.Get(object->m_slotId) != object) return 9;
    const RValue* slot = object->GetSlotValue(0);
    return slot != nullptr && slot->Kind() == VALUE_REAL ? static_cast<int>(slot->val) : 9;
}

// The digit of an object argument, of the first element of an array
// argument (at any depth), or a number argument itself.
int DigitOfValue(const RValue* v) {
    while (v != nullptr && v->Kind() == VALUE_ARRAY) v = ARRAY_RVAL_RValue(v, 0);
    if (v == nullptr) return 9;
    if (v->Kind() == VALUE_REAL) return static_cast<int>(v->val);
    return DigitOf(v->Kind() == VALUE_OBJECT ? v->pObj : nullptr);
}

// zzz_digits(a, b, ...): the digits the arguments hold, argument 0 first,
// as one number.
BUILTIN(F_Digits) {
    double n = 0;
    for (int i = 0; i < argc; ++i) n = n * 10 + DigitOfValue(&args[i]);
    result = RValue_Real(n);
}

// zzz_wrap(a, ...): a new array value of its arguments, argument 0 first.
BUILTIN(F_Wrap) {
    for (int i = argc - 1; i >= 0; --i) SET_RValue(&result, &args[i], argc - 1 - i);
}

// zzz_self(): the digit self holds.
BUILTIN(F_Self) {
    result = RValue_Real(DigitOf(reinterpret_cast<ZQObjectBase*>(self)));
}

// zzz_nested(): runs script g_nestedScript in a frame of its own, below this
// native call; its result is the call's.
BUILTIN(F_Nested) {
    CCode* code = Script_Main_items[g_nestedScript]->m_pCode;
    VM::Exec(code, reinterpret_cast<ZQObjectBase*>(self), reinterpret_cast<ZQObjectBase*>(other), &result,
             nullptr, 0, nullptr, 0, nullptr);
}

class CollectorFrames : public ExceptionsTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ExceptionsTest::SetUp();
        g_fJSGarbageCollection = true;
        g_pGlobal->m_generation = 3;
        g_GCGens[3].AddRoot(g_pGlobal);
        // Self and other outlive the runs: the global object holds them.
        for (auto [slot, object] : {std::pair{6, m_self}, std::pair{7, m_other}}) {
            RValue* cell = g_pGlobal->GetSlotValue(slot);
            cell->pObj = object;
            cell->flags = 0;
            cell->kind = VALUE_OBJECT;
            DeterminePotentialRoot(g_pGlobal, object);
        }
        for (auto& [name, routine] : std::vector<std::pair<const char*, TRoutine>>{{"zzz_new", F_New},
                                                                                   {"zzz_collect", F_Collect},
                                                                                   {"zzz_digits", F_Digits},
                                                                                   {"zzz_self", F_Self},
                                                                                   {"zzz_nested", F_Nested},
                                                                                   {"zzz_wrap", F_Wrap}}) {
            Function_Add(name, routine, -1, true);
            m_ids.push_back(std::to_string(Function_Find(name)));
        }
        g_made.clear();
        g_fullCollection = GetParam();
        g_nestedScript = -1;
    }
    void TearDown() override {
        Collector_TakeBackReleased();
        g_fJSGarbageCollection = false;
        g_made.clear();
        ExceptionsTest::TearDown();
    }

    // The text with NEW, COLLECT, DIGITS, SELF, NESTED and WRAP as the built-ins' ids.
    std::string Ids(std::string text) const {
        const char* names[] = {"NEW", "COLLECT", "DIGITS", "SELF", "NESTED", "WRAP"};
        for (int i = 0; i < 6; ++i)
            for (size_t p; (p = text.find(std::string("call.i ") + names[i] + " ")) != std::string::npos;)
                text.replace(p + 7, std::string(names[i]).size(), m_ids[i]);
        return text;
    }

    std::vector<std::string> m_ids;
};

// Objects held only as a script call's argument, in its locals and on its
// stack live through a collection inside the call; the caller's locals too.
TEST_P(CollectorFrames, KeepsWhatAScriptCallHolds) {
    Scripts({Ids(R"(
        push.d 3
        conv.d.v
        call.i NEW 1
        push.d 2
        conv.d.v
        call.i NEW 1
        pop.v.v local.100001
        call.i COLLECT 0
        popz.v
        push.v local.100001
        push.v arg.0
        call.i DIGITS 3
        ret.v
    )")});
    EXPECT_EQ(RunText(Ids(R"(
        push.d 4
        conv.d.v
        call.i NEW 1
        pop.v.v local.100002
        push.d 1
        conv.d.v
        call.i NEW 1
        call.i 100000 1
        push.v local.100002
        call.i DIGITS 1
        add.v.v
    )")),
              "number:127");
    ASSERT_EQ(g_made.size(), 4u);
    // Once the frame has ended nothing holds them: the next collection frees them all.
    Collect();
    for (const Made& made : g_made) EXPECT_FALSE(Live(made));
}

// A frame run by a native call below another keeps the outer frame's
// values alive, and so do the with-blocks: the object a block runs as self
// and the self it saved for an inner block.
TEST_P(CollectorFrames, KeepsOuterFramesAndWithBlocks) {
    Scripts({Ids("call.i COLLECT 0\npopz.v\ncall.i SELF 0\nret.v\n")});
    g_nestedScript = 0;
    EXPECT_EQ(RunText(Ids(R"(
        push.d 5
        conv.d.v
        call.i NEW 1
        call.i NESTED 0
        popz.v
        call.i DIGITS 1
    )")),
              "number:5");

    std::vector<uint32_t> words = Words(Ids(R"(
            push.d 6
            conv.d.v
            call.i NEW 1
            pushenv outer_end
        outer_body:
            push.d 7
            conv.d.v
            call.i NEW 1
            pushenv inner_end
        inner_body:
            call.i NESTED 0
            pop.v.v global.100000
        inner_end:
            popenv inner_body
            call.i COLLECT 0
            popz.v
            call.i SELF 0
            push.v global.100000
            push.d 10
            mul.d.v
            add.v.v
            pop.v.v global.100001
        outer_end:
            popenv outer_body
            push.v global.100001
        )"));
    // Both blocks in their object form.
    int marked = 0;
    for (uint32_t& w : words)
        if ((w >> 24 & 0x1F) == 26) w |= 1u << 23, ++marked;
    ASSERT_EQ(marked, 2);
    std::unique_ptr<CCode> code = Block(words);
    RValue result = OfKind(VALUE_UNSET);
    VM::Exec(code.get(), m_self, m_other, &result, nullptr, 0, nullptr, 0, nullptr);
    // The inner block's self read 7 after a collection in a nested frame;
    // the outer's 6 after a collection while only the blocks held it.
    EXPECT_EQ(Describe(result), "number:76");
    FREE_RValue(&result);
}

// A throw caught in an outer call: the thrown object lives through a
// collection in the catch, while what the calls left by the throw held is
// free to go.
TEST_P(CollectorFrames, AThrowLeavesOnlyTheCatchersValues) {
    Scripts({Ids(R"(
        push.d 2
        conv.d.v
        call.i NEW 1
        pop.v.v local.100001
        push.d 3
        conv.d.v
        call.i NEW 1
        call.i 100001 1
        ret.v
    )"),
             Ids(R"(
        push.d 4
        conv.d.v
        call.i NEW 1
        push.d 8
        conv.d.v
        call.i NEW 1
        call.i 9 1
        ret.v
    )")});
    EXPECT_EQ(RunText(Text(Ids(R"(
        push.d 1
        conv.d.v
        call.i NEW 1
        pop.v.v local.100001
        push.d -1
        conv.d.v
        push.d @CATCH
        conv.d.v
        call.i 7 2
        popz.v
        call.i 100000 0
        b end
    CATCH:
        call.i 10 0
        popz.v
        call.i COLLECT 0
        popz.v
        push.v local.100001
        call.i DIGITS 2
    end:
    )"))),
              "number:18");
    // The thrower's and its caller's locals, argument and stack items.
    ASSERT_EQ(g_made.size(), 5u);
    for (int i : {1, 2, 3}) EXPECT_FALSE(Live(g_made[i])) << i;
}

// Objects held only inside array values the machine holds: an array (of an
// array) on the value stack, one in the locals, one given to a script call
// as its argument, and a thrown one on its way to the catch.
TEST_P(CollectorFrames, KeepsObjectsInsideArraysTheMachineHolds) {
    Scripts({Ids(R"(
        call.i COLLECT 0
        popz.v
        push.v arg.0
        call.i DIGITS 1
        ret.v
    )"),
             Ids(R"(
        push.d 8
        conv.d.v
        call.i NEW 1
        call.i WRAP 1
        call.i 9 1
        ret.v
    )")});
    EXPECT_EQ(RunText(Ids(R"(
        push.d 5
        conv.d.v
        call.i NEW 1
        call.i WRAP 1
        call.i WRAP 1
        push.d 6
        conv.d.v
        call.i NEW 1
        call.i WRAP 1
        pop.v.v local.100001
        push.d 7
        conv.d.v
        call.i NEW 1
        call.i WRAP 1
        call.i 100000 1
        push.v local.100001
        call.i COLLECT 0
        popz.v
        call.i DIGITS 3
    )")),
              "number:675");
    ASSERT_EQ(g_made.size(), 3u);
    Collect();
    for (const Made& made : g_made) EXPECT_FALSE(Live(made));

    g_made.clear();
    EXPECT_EQ(RunText(Text(Ids(R"(
        push.d -1
        conv.d.v
        push.d @CATCH
        conv.d.v
        call.i 7 2
        popz.v
        call.i 100001 0
        b end
    CATCH:
        call.i 10 0
        popz.v
        call.i COLLECT 0
        popz.v
        call.i DIGITS 1
    end:
    )"))),
              "number:8");
}

INSTANTIATE_TEST_SUITE_P(Collections, CollectorFrames, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Full") : std::string("Generation0");
                         });

} // namespace
