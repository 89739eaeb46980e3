// Variables: the name registry, built-in variables, reads and writes by
// object and by target over a small room, the globals with their saved
// piece, and the scope chain.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/values/buffer.h"
#include "core/values/object_base.h"
#include "core/values/ref_string.h"
#include "core/values/variables.h"
#include "error_capture.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "runtime_fixture.h"
#include "test_values.h"

namespace {

// Returns -12345 for any kind other than real, so a wrong kind fails the numeric comparisons
// instead of reading an unrelated payload.
double ReadReal(const RValue& v) {
    return v.Kind() == VALUE_REAL ? v.val : -12345;
}

// The built-in variable "bx": each instance's x, settable.
bool GV_bx(CInstance* self, int, RValue* out) {
    // With no instance the getter answers false, which is how a read of bx through a bare object
    // fails further down.
    if (self == nullptr) return false;
    // out's old content is released before it is overwritten, so a string or array held there is
    // not left behind.
    FREE_RValue(out);
    *out = RValue_Real(self->i_x);
    return true;
}
bool SV_bx(CInstance* self, int, RValue* in) {
    if (self == nullptr) return false;
    // The value is converted to a real and then narrowed to float, because i_x is a float.
    self->i_x = static_cast<float>(REAL_RValue(in));
    return true;
}
// Ignores its instance, so it reads 42 through any object; it is registered without a setter,
// which makes it read-only.
bool GV_readonly(CInstance*, int, RValue* out) {
    FREE_RValue(out);
    *out = RValue_Real(42);
    return true;
}

class Variables : public RuntimeTest {
protected:
    // Each store gets four slots with the same four names, so instance and global slot n both
    // carry the variable id 100000+n used throughout.
    void SetUp() override {
        g_nGlobalVariables = 4;
        g_nInstanceVariables = 4;
        Code_Variable_Init(4, 4, 0);
        for (int i = 0; i < 4; ++i) {
            const char* names[] = {"hp", "speed", "name", "list"};
            Code_Variable_Find_Set(names[i], VARIABLE_SCOPE_INSTANCE, i);
            Code_Variable_Find_Set(names[i], VARIABLE_SCOPE_GLOBAL, i);
        }
        // The global object gets four unset slots, matching g_nGlobalVariables.
        g_pGlobal = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
        Variable_BuiltIn_Add("bx", GV_bx, SV_bx);
        Variable_BuiltIn_Add("readonly", GV_readonly, nullptr);
    }
    // The family room (RuntimeFixture): hp 10, 20, 30, 40.
    void MakeRoom() { std::tie(a, b, c, d) = MakeFamilyRoom(); }

    // Gives the id of a built-in variable, or -1 when there is none by that name.
    int Builtin(const char* name) const { return Variable_BuiltIn_Find(name); }

    // These are filled by MakeRoom; they stay null in tests that never call it.
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    CInstance* c = nullptr;
    CInstance* d = nullptr;
};

TEST_F(Variables, NameRegistryScopes) {
    // Slot 4 is refused because the capacity of 4 allows only slots 0 to 3.
    EXPECT_EQ(Code_Variable_Find_Set("hp", VARIABLE_SCOPE_INSTANCE, 4), -1) << "outside the capacity";
    // Scope -7 answers 100000 plus the slot, so slot 12 gives 100012 even though the capacity is
    // 4.
    EXPECT_EQ(Code_Variable_Find_Set("anything", -7, 12), 100012);
    // Scope -6: a global first, then an instance name, then a built-in.
    Code_Variable_Init(2, 2, 0);
    Code_Variable_Find_Set("both", VARIABLE_SCOPE_INSTANCE, 0);
    Code_Variable_Find_Set("inst", VARIABLE_SCOPE_INSTANCE, 1);
    Code_Variable_Find_Set("both", VARIABLE_SCOPE_GLOBAL, 1);
    // "both" sits at instance slot 0 and global slot 1; global names are searched first, so the
    // answer is 100001.
    EXPECT_EQ(Code_Variable_Find_Set("both", VARIABLE_SCOPE_BUILTIN, 0), 100001);
    EXPECT_EQ(Code_Variable_Find_Set("inst", VARIABLE_SCOPE_BUILTIN, 0), 100001);
    EXPECT_EQ(Code_Variable_Find_Set("bx", VARIABLE_SCOPE_BUILTIN, 0), Builtin("bx"));
    EXPECT_EQ(Code_Variable_Find_Set("nothing", VARIABLE_SCOPE_BUILTIN, 0), -1);
    EXPECT_EQ(New_Code_Variable_Find("inst"), 100001);
    EXPECT_EQ(New_Code_Variable_Find("bx"), Builtin("bx"));

    // A slot that is renamed no longer answers to its old name.
    Code_Variable_Find_Set("renamed", VARIABLE_SCOPE_INSTANCE, 1);
    // Renaming slot 1 removes its old name, so a lookup by "inst" now fails.
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("inst"), -1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Local_Name("renamed"), 1);

    // Registering at run time takes the first empty entry, growing by eight.
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "fresh"), 2);
    EXPECT_EQ(g_VarNamesInstance.m_capacity, 10);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "fresh"), 2);
    // The global store had only slot 1 set, so its first empty entry is slot 0.
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(g_pGlobal, "gfresh"), 0) << "global slot 0 was empty";
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(g_pGlobal, "both"), 1);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "both"), 0);

    // The flat list of older data.
    EXPECT_EQ(Code_Variable_Find("bx"), Builtin("bx"));
    // A name from the flat list gets an id of at least 100000; the NoAlloc lookup finds it but
    // does not add "flat_two".
    const int id = Code_Variable_Find("flat_one");
    EXPECT_GE(id, 100000);
    EXPECT_EQ(Variable_FindNameNoAlloc("flat_one"), id);
    EXPECT_EQ(Variable_FindNameNoAlloc("flat_two"), -1);
    EXPECT_STREQ(Variable_GetName(id), "flat_one");
    // An id with no name gives placeholder text rather than null.
    EXPECT_STREQ(Variable_GetName(99999), "<unknown variable>");
}

// Property lookups remember names by pointer: the answer must follow the
// text behind the pointer and every change to the registry.
TEST_F(Variables, SlotLookupFollowsTextAndRegistry) {
    // The instance store gets four slots, so that after the rename the store still has room for
    // slot 2 and for the long name's slot 3 without growing.
    Code_Variable_Init(2, 4, 0);
    Code_Variable_Find_Set("alpha", VARIABLE_SCOPE_INSTANCE, 0);
    Code_Variable_Find_Set("beta", VARIABLE_SCOPE_INSTANCE, 1);
    ZQObjectBase* object = nullptr; // any object but the global one
    char name[32] = "alpha";
    // Two rounds with the same pointer: the second may be answered from what was remembered and
    // must still give 0.
    for (int round = 0; round < 2; ++round) EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), 0);
    std::strcpy(name, "beta");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), 1) << "same pointer, other text";
    std::strcpy(name, "alphabet");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), -1);
    std::strcpy(name, "alph");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), -1) << "a prefix is not the name";
    std::strcpy(name, "beta");
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), 1);
    // Renaming slot 1 stops "beta" from being found, so FindAlloc gives it the first empty entry,
    // slot 2.
    Code_Variable_Find_Set("gamma", VARIABLE_SCOPE_INSTANCE, 1); // beta's slot renamed
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), -1);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(object, name), 2);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, name), 2);
    // A name too long to be remembered is still found.
    const std::string longName(40, 'x');
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(object, longName.c_str()), 3);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, longName.c_str()), 3);
}

// A name registered at run time takes the first empty entry of its store,
// and the store's capacity rises eight slots at a time past the declared
// count, whatever the entries allocated behind it: the slots the data file
// gives, and every name registered before, keep theirs. Renaming a slot
// empties it of its old name, which then registers anew. The instance store
// answers a name with the slot it was last given; the global store with
// the lowest slot holding it.
TEST_F(Variables, ANewNameTakesTheFirstEmptySlotOfItsStore) {
    constexpr int kAlloc = -1;
    // Traced for the instance store: b, c and d take empty slots 0, 2 and 3, and d at slot 3 grows
    // the capacity from 3 to 11. Setting d at 9 makes the instance store answer 9 while the global
    // store still answers 3. x then overwrites slot 3, re-registering d finds 9, a2 replaces a at
    // slot 1, a then takes slot 8, i takes 10, and j at 11 grows the capacity to 19.
    const struct Row {
        const char* name;
        int set; // the slot the data file names, or kAlloc: registered at run time
        int instance;
        int global; // the slot each store then finds the name in
    } rows[] = {
        {"a", 1, 1, 1},      {"b", kAlloc, 0, 0}, {"c", kAlloc, 2, 2},   {"d", kAlloc, 3, 3},
        {"e", 6, 6, 6},      {"f", kAlloc, 4, 4}, {"g", kAlloc, 5, 5},   {"h", kAlloc, 7, 7},
        {"d", 9, 9, 3},      {"x", 3, 3, 3},      {"d", kAlloc, 9, 9},   {"a2", 1, 1, 1},
        {"a", kAlloc, 8, 8}, {"b", kAlloc, 0, 0}, {"i", kAlloc, 10, 10}, {"j", kAlloc, 11, 11},
    };
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "global store" : "instance store");
        Code_Variable_Init(3, 3, 0);
        ZQObjectBase* object = global ? g_pGlobal : nullptr;
        const int scope = global ? VARIABLE_SCOPE_GLOBAL : VARIABLE_SCOPE_INSTANCE;
        const cARRAY_OF_POINTERS& store = global ? g_VarNamesGlobal : g_VarNamesInstance;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << (row.set == kAlloc ? " registered" : " set"));
            const int expected = global ? row.global : row.instance;
            if (row.set == kAlloc)
                EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(object, row.name), expected);
            else
                EXPECT_EQ(Code_Variable_Find_Set(row.name, scope, row.set), 100000 + row.set);
            EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, row.name), expected);
        }
        EXPECT_EQ(Code_Variable_Find_Slot_From_Name(object, "d"), 9);
        // Slots 0 to 11 each hold a name, which makes twelve entries.
        EXPECT_EQ(store.m_count, 12);
        EXPECT_EQ(store.m_capacity, 19) << "3 declared, then 8 at a time";
        // The capacity of 19 covers slots 0 to 18, so slot 19 is refused and slot 18 is accepted.
        EXPECT_EQ(Code_Variable_Find_Set("late", scope, 19), -1) << "a slot past the capacity is refused";
        EXPECT_EQ(Code_Variable_Find_Set("late", scope, 18), 100018);
    }
}

// The first-empty-entry and by-name lookups against a plain model of the
// registry (a scan from slot 0 for both) under random work: data-file names
// at random slots, among them repeated names and renamed slots, and names
// registered at run time, in both stores.
TEST_F(Variables, RegistrationAgreesWithAScanOfTheStore) {
    // The reference registry: entries are empty strings when free, and only the instance store
    // keeps a map from each name to the last slot it was given.
    struct Model {
        std::vector<std::string> names; // "" for an empty entry
        int capacity = 0;
        std::map<std::string, int> lookup; // the instance store's: the last slot given
        int Lowest(const std::string& name) const {
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == name) return static_cast<int>(i);
            return -1;
        }
        void Set(int slot, const std::string& name, bool global) {
            if (static_cast<size_t>(slot) >= names.size()) names.resize(slot + 1);
            const std::string old = names[slot];
            // The old name's map entry is dropped only if it still points at this slot, because
            // the name may since have been given another slot that must stay findable.
            if (!global && !old.empty() && lookup.count(old) != 0 && lookup[old] == slot) lookup.erase(old);
            names[slot] = name;
            if (!global) lookup[name] = slot;
        }
        int Find(const std::string& name, bool global) const {
            if (global) return Lowest(name);
            auto it = lookup.find(name);
            return it != lookup.end() ? it->second : -1;
        }
        int Alloc(const std::string& name, bool global) {
            // A known name keeps its slot; otherwise the name takes the first empty entry or the
            // end of the list, and the capacity rises by eight when that slot is at or past it.
            if (int found = Find(name, global); found >= 0) return found;
            const int slot = Lowest("");
            const int free = slot >= 0 ? slot : static_cast<int>(names.size());
            if (free >= capacity) capacity += 8;
            Set(free, name, global);
            return free;
        }
    };
    // The fixed seed makes any failing step reproducible.
    std::mt19937 random(7);
    for (const bool global : {false, true}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << (global ? "global" : "instance") << " round " << round);
            Model model;
            // Starting capacities run from 0 to 5, including a store with no declared slots at
            // all.
            model.capacity = static_cast<int>(random() % 6);
            Code_Variable_Init(model.capacity, model.capacity, 0);
            ZQObjectBase* object = global ? g_pGlobal : nullptr;
            const int scope = global ? VARIABLE_SCOPE_GLOBAL : VARIABLE_SCOPE_INSTANCE;
            for (int step = 0; step < 200; ++step) {
                const std::string name = "n" + std::to_string(random() % 24);
                // About one step in three sets a random slot; the capacity check avoids a modulo
                // by zero when nothing is declared.
                if (random() % 3 == 0 && model.capacity > 0) {
                    const int slot = static_cast<int>(random() % static_cast<uint32_t>(model.capacity));
                    model.Set(slot, name, global);
                    ASSERT_EQ(Code_Variable_Find_Set(name.c_str(), scope, slot), 100000 + slot);
                } else {
                    ASSERT_EQ(Code_Variable_FindAlloc_Slot_From_Name(object, name.c_str()),
                              model.Alloc(name, global))
                        << "step " << step << ", " << name;
                }
                // After every step a second random name is looked up, whether or not it was ever
                // registered.
                const std::string asked = "n" + std::to_string(random() % 24);
                ASSERT_EQ(Code_Variable_Find_Slot_From_Name(object, asked.c_str()), model.Find(asked, global))
                    << "step " << step << ", " << asked;
            }
            // After 200 steps the store must have grown exactly as the model did.
            EXPECT_EQ((global ? g_VarNamesGlobal : g_VarNamesInstance).m_capacity, model.capacity);
        }
    }
}

TEST_F(Variables, BuiltInTableHoldsFiveHundred) {
    ErrorCapture errors;
    // Fills the table up to its limit with the names v0, v1 and so on; each add raises
    // builtin_numb.
    while (builtin_numb < MAX_BUILTIN_VARIABLES) {
        const std::string name = std::to_string(builtin_numb).insert(0, 1, 'v');
        Variable_BuiltIn_Add(name.c_str(), GV_readonly, nullptr);
    }
    // One add past the limit shows an internal error and registers nothing, leaving the count at
    // 500.
    Variable_BuiltIn_Add("one_too_many", GV_readonly, nullptr);
    EXPECT_EQ(builtin_numb, 500);
    EXPECT_EQ(errors.LastShown(), "INTERNAL ERROR: Adding too many variables");
    EXPECT_EQ(Builtin("one_too_many"), -1);
    EXPECT_EQ(Builtin("v499"), 499);
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(499), "v499");
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(500), "<unknown built-in variable>");
    // Ids outside 0 to 499 give placeholder text.
    EXPECT_STREQ(Variable_BuiltIn_Find_Name(-1), "<unknown built-in variable>");
}

TEST_F(Variables, DirectReadsAndWritesCheckIdsAndSlots) {
    ZQObjectBase* object = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    RValue in = Real(7);
    RValue out = RValue_Undefined();
    // Id 100001 addresses slot 1 of the object directly.
    EXPECT_TRUE(Variable_SetValue_Direct(object, 100001, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_TRUE(Variable_GetValue_Direct(object, 100001, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(ReadReal(out), 7);
    // Element writes make the slot an array.
    EXPECT_TRUE(Variable_SetValue_Direct(object, 100003, 2, &in));
    EXPECT_TRUE(Variable_GetValue_Direct(object, 100003, 2, &out));
    EXPECT_EQ(ReadReal(out), 7);

    // Ids that name nothing, slots beyond every name, built-ins without an
    // instance or without a setter.
    for (int id : {-1, 10000, 99999, 100000 + 1000, VARIABLE_ID_ARGUMENTS}) {
        EXPECT_FALSE(Variable_GetValue_Direct(object, id, ARRAY_INDEX_NO_INDEX, &out)) << id;
        EXPECT_FALSE(Variable_SetValue_Direct(object, id, ARRAY_INDEX_NO_INDEX, &in)) << id;
    }
    // None of the refused ids enlarged the object's four slots.
    EXPECT_EQ(object->m_slotCount, 4) << "no slot array grew";
    // A direct read of bx fails because bx needs an instance; readonly has no setter, so its write
    // fails while its read still gives 42.
    EXPECT_FALSE(Variable_GetValue_Direct(object, Builtin("bx"), ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_FALSE(Variable_SetValue_Direct(object, Builtin("readonly"), ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_TRUE(Variable_GetValue_Direct(object, Builtin("readonly"), ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(ReadReal(out), 42);
    // builtin_numb is one past the last registered built-in, so no built-in answers to it.
    EXPECT_FALSE(Variable_GetValue_Direct(object, builtin_numb, ARRAY_INDEX_NO_INDEX, &out));

    // A name registered at run time lies beyond the declared slots: reading it
    // before any write gives unset, writing grows the slot array to hold it.
    const int slot = Code_Variable_FindAlloc_Slot_From_Name(object, "late");
    // The four declared names fill slots 0 to 3, so the new name lands at 4.
    ASSERT_EQ(slot, 4);
    EXPECT_TRUE(Variable_GetValue_Direct(object, 100000 + slot, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(out.Kind(), VALUE_UNSET);
    EXPECT_TRUE(Variable_SetValue_Direct(object, 100000 + slot, ARRAY_INDEX_NO_INDEX, &in));
    // Writing slot 4 grows the slot array from 4 to 5.
    EXPECT_EQ(object->m_slotCount, 5);
    FREE_RValue(&out);
    ZQObjectBase::Free(object);
}

TEST_F(Variables, ReadsByTarget) {
    MakeRoom();
    RValue out = RValue_Undefined();
    struct Case {
        int target;
        bool found;
        double hp;
    } cases[] = {
        {TARGET_ALL, true, 10}, {0, true, 10},       {1, true, 20},     {2, false, 0}, // c is deactivated
        {c->i_id, true, 30},    {d->i_id, false, 0},                                   // d is marked
        {-1, false, 0},         {-2, false, 0},      {99999, false, 0}, {123456, false, 0},
    };
    for (const Case& k : cases) {
        // Seeding with 7 shows that every read writes the flag, clearing it to 0 on success and
        // setting it to 1 on failure.
        g_fInstanceNotFound = 7;
        EXPECT_EQ(Variable_GetValue(k.target, 100000, ARRAY_INDEX_NO_INDEX, &out), k.found) << k.target;
        EXPECT_EQ(g_fInstanceNotFound, k.found ? 0 : 1) << k.target;
        if (k.found) {
            EXPECT_EQ(ReadReal(out), k.hp) << k.target;
        }
    }
    EXPECT_TRUE(Variable_GetValue(b->i_id, Builtin("bx"), ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(ReadReal(out), 2);
    // Each target is answered with the name of the object it resolves to, and an unknown or marked
    // target gives placeholder text.
    EXPECT_STREQ(Variable_GetObjectName(TARGET_ALL), "obj_parent");
    EXPECT_STREQ(Variable_GetObjectName(1), "obj_child");
    EXPECT_STREQ(Variable_GetObjectName(b->i_id), "obj_child");
    EXPECT_STREQ(Variable_GetObjectName(d->i_id), "<unknown_object>");
    EXPECT_STREQ(Variable_GetObjectName(-7), "<unknown_object>");

    // With every instance deactivated, "all" finds none.
    a->i_deactivated = b->i_deactivated = true;
    EXPECT_FALSE(Variable_GetValue(TARGET_ALL, 100000, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(g_fInstanceNotFound, 1);
}

TEST_F(Variables, PendingInstancesAnswerObjectTargets) {
    MakeRoom();
    // e is of obj_child but waits for its object change: it is in no list yet.
    auto e = std::make_unique<CInstance>(5.0f, 0.0f, 999999, 1, false);
    e->m_slots[0] = Real(50);
    g_InstanceChangeArray.Append(e.get());
    a->i_marked = b->i_marked = true;

    RValue out = RValue_Undefined();
    // The object-type read matches e by ancestry, so object 0 finds an instance of object 1.
    EXPECT_TRUE(Variable_GetValue_OBJTYPE(0, 100000, ARRAY_INDEX_NO_INDEX, &out)) << "matched by ancestry";
    EXPECT_EQ(ReadReal(out), 50);
    // The compiled-code forms match the instance's own object only.
    EXPECT_FALSE(ZQVTL_Variable_GetValue(0, 0, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_TRUE(ZQVTL_Variable_GetValue(1, 0, ARRAY_INDEX_NO_INDEX, &out));
    RValue in = Real(60);
    EXPECT_TRUE(ZQVTL_Variable_SetValue(1, 0, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_EQ(e->m_slots[0].val, 60);
    // The activation list is read, but the compiled write leaves it out.
    g_InstanceChangeArray.Clear();
    g_InstanceActivateDeactive.Append(e.get());
    EXPECT_TRUE(ZQVTL_Variable_GetValue(1, 0, ARRAY_INDEX_NO_INDEX, &out));
    in = Real(70);
    EXPECT_FALSE(ZQVTL_Variable_SetValue(1, 0, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_TRUE(Variable_SetValue(0, 100000, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_EQ(e->m_slots[0].val, 70);
}

TEST_F(Variables, WritesByTarget) {
    MakeRoom();
    ErrorCapture errors;
    RValue in = Real(5);
    // Object 0 covers a and b only; c, of obj_alone, and the marked d keep their unset slots.
    EXPECT_TRUE(Variable_SetValue(0, 100001, ARRAY_INDEX_NO_INDEX, &in)); // a and b
    EXPECT_EQ(ReadReal(a->m_slots[1]), 5);
    EXPECT_EQ(ReadReal(b->m_slots[1]), 5);
    EXPECT_EQ(c->m_slots[1].Kind(), VALUE_UNSET);
    EXPECT_EQ(d->m_slots[1].Kind(), VALUE_UNSET);
    in = Real(9);
    // "all" skips the deactivated c, whose x stays 3.
    EXPECT_TRUE(Variable_SetValue(TARGET_ALL, Builtin("bx"), ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_EQ(a->i_x, 9);
    EXPECT_EQ(b->i_x, 9);
    EXPECT_EQ(c->i_x, 3);
    EXPECT_TRUE(Variable_SetValue(c->i_id, 100001, ARRAY_INDEX_NO_INDEX, &in))
        << "ids reach deactivated instances";
    // A write to a read-only built-in fails without any message.
    EXPECT_FALSE(Variable_SetValue(a->i_id, Builtin("readonly"), ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_EQ(errors.Count(), 0);

    // The four messages below come from these writes in order: object 2, object 77, d's id, and
    // then the "all" write, which reports -3; the -1 write adds none.
    EXPECT_FALSE(Variable_SetValue(2, 100001, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_FALSE(Variable_SetValue(77, 100001, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_FALSE(Variable_SetValue(d->i_id, 100001, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_FALSE(Variable_SetValue(-1, 100001, ARRAY_INDEX_NO_INDEX, &in)); // no message
    a->i_deactivated = b->i_deactivated = true;
    EXPECT_FALSE(Variable_SetValue(TARGET_ALL, 100001, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_EQ(errors.Messages(),
              (std::vector<std::string>{"Unable to find any instance for object index '2' name 'obj_alone'",
                                        "Unable to find any instance for object index '77' name '(null)'",
                                        "Unable to find any instance for object index '" +
                                            std::to_string(d->i_id) + "'",
                                        "Unable to find any instance for object index '-3'"}));
}

TEST_F(Variables, GlobalsDeclareReadAndWrite) {
    Variable_Global_Init();
    // After Init the declaration table holds 10000 entries.
    EXPECT_EQ(Variable_Global_DeclaredLength(), 10000);
    Variable_Global_Declare(100002);
    EXPECT_TRUE(Variable_Global_Declared(100002));
    EXPECT_FALSE(Variable_Global_Declared(100001));
    EXPECT_FALSE(Variable_Global_Declared(99999));
    // With the global count raised to 30000, declaring slot 25000 grows the table to 26000
    // entries; slot 40000 lies beyond every global slot and is ignored.
    g_nGlobalVariables = 30000;
    Variable_Global_Declare(100000 + 25000);
    EXPECT_EQ(Variable_Global_DeclaredLength(), 26000);
    EXPECT_TRUE(Variable_Global_Declared(125000));
    Variable_Global_Declare(100000 + 40000); // beyond every global slot
    EXPECT_EQ(Variable_Global_DeclaredLength(), 26000);
    g_nGlobalVariables = 4;

    RValue in = Real(3);
    RValue out = RValue_Undefined();
    EXPECT_TRUE(Variable_Global_SetVar(100001, ARRAY_INDEX_NO_INDEX, &in));
    // A first write to an unset global sets flags 7; later writes keep whatever flags the slot
    // already has.
    EXPECT_EQ(g_pGlobal->m_slots[1].flags, 7u) << "a first write";
    g_pGlobal->m_slots[1].flags = 1;
    EXPECT_TRUE(Variable_Global_SetVar(100001, ARRAY_INDEX_NO_INDEX, &in));
    EXPECT_EQ(g_pGlobal->m_slots[1].flags, 1u) << "later writes keep the flags";
    EXPECT_TRUE(Variable_Global_GetVar(100001, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(ReadReal(out), 3);

    // An unset global named like a built-in function reads as a reference to it.
    Function_Add(
        "hp", [](RValue&, CInstance*, CInstance*, int, RValue*) {}, 0, false);
    EXPECT_TRUE(Variable_Global_GetVar(100000, ARRAY_INDEX_NO_INDEX, &out));
    ASSERT_EQ(out.Kind(), VALUE_OBJECT);
    ASSERT_EQ(out.pObj->m_kind, OBJECT_KIND_SCRIPTREF);
    EXPECT_EQ(static_cast<CScriptRef*>(out.pObj)->m_callCpp, the_functions[Function_Find("hp")].f_routine);
    // The reference object is freed before out, and the function table is cleared so that later
    // tests do not see "hp".
    ZQObjectBase::Free(out.pObj);
    FREE_RValue(&out);
    FINALIZE_Code_Function();
}

class GlobalPiece : public Variables {
protected:
    // Returns only the written bytes, as far as Tell().
    std::vector<unsigned char> Save() {
        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        Variable_Global_Serialise(&buffer);
        return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.Tell());
    }
    bool Restore(std::vector<unsigned char> bytes) {
        // A fixed-length buffer, so a truncated piece runs out of data instead of growing.
        Buffer_Standard buffer(bytes.data(), static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1, false);
        return Variable_Global_DeSerialise(&buffer);
    }
    // Slot 1 is only declared and slot 3 becomes an array through its element 1; v is released
    // after holding the string, before it is reused.
    void Fill() {
        Variable_Global_Init();
        Variable_Global_Declare(100001);
        RValue v = Real(1.5);
        Variable_Global_SetVar(100000, ARRAY_INDEX_NO_INDEX, &v);
        ZQSetString(&v, "text");
        Variable_Global_SetVar(100002, ARRAY_INDEX_NO_INDEX, &v);
        FREE_RValue(&v);
        v = Real(8);
        Variable_Global_SetVar(100003, 1, &v);
    }
};

TEST_F(GlobalPiece, RoundTrips) {
    Fill();
    std::vector<unsigned char> saved = Save();
    // Every slot is overwritten with 0 and the declarations are reset, so only the restore can
    // bring the saved values back.
    for (int i = 0; i < 4; ++i) {
        RValue zero = Real(0);
        Variable_Global_SetVar(100000 + i, ARRAY_INDEX_NO_INDEX, &zero);
    }
    Variable_Global_Init();
    ASSERT_TRUE(Restore(saved));
    EXPECT_EQ(ReadReal(g_pGlobal->m_slots[0]), 1.5);
    // A declared but unwritten global comes back unset.
    EXPECT_EQ(g_pGlobal->m_slots[1].Kind(), VALUE_UNSET);
    ASSERT_EQ(g_pGlobal->m_slots[2].Kind(), VALUE_STRING);
    EXPECT_STREQ(g_pGlobal->m_slots[2].pRefString->Get(), "text");
    RValue element = RValue_Undefined();
    EXPECT_TRUE(Variable_Global_GetVar(100003, 1, &element));
    EXPECT_EQ(ReadReal(element), 8);
    EXPECT_TRUE(Variable_Global_Declared(100001));
    EXPECT_FALSE(Variable_Global_Declared(100000));
    EXPECT_EQ(Variable_Global_DeclaredLength(), 10000);
    // Saving again gives the same bytes, so the restore rebuilt everything the save records.
    EXPECT_EQ(Save(), saved);
}

TEST_F(GlobalPiece, AnotherGameOrADamagedPieceChangesNothing) {
    Fill();
    std::vector<unsigned char> saved = Save();
    RValue marker = Real(99);
    Variable_Global_SetVar(100000, ARRAY_INDEX_NO_INDEX, &marker);

    ErrorCapture errors;
    // A global count other than the saved one makes the restore refuse the piece with the format
    // message.
    g_nGlobalVariables = 3;
    EXPECT_FALSE(Restore(saved));
    g_nGlobalVariables = 4;
    EXPECT_EQ(errors.LastShown(), "Save game format has changed");

    std::vector<unsigned char> cut(saved.begin(), saved.end() - 6);
    EXPECT_FALSE(Restore(cut));
    std::vector<unsigned char> huge = saved;
    // The check takes the piece to end with a four-byte table length followed by 10000 four-byte
    // entries; a length of 0x7FFFFFFF must be rejected.
    const size_t tableAt = saved.size() - 4 * 10000 - 4;
    int32_t length = 0x7FFFFFFF;
    std::memcpy(&huge[tableAt], &length, 4);
    EXPECT_FALSE(Restore(huge));
    // After the three failed restores the marker is still 99 and the table keeps its 10000
    // entries.
    EXPECT_EQ(ReadReal(g_pGlobal->m_slots[0]), 99);
    EXPECT_EQ(Variable_Global_DeclaredLength(), 10000);
}

TEST_F(Variables, ScopeChain) {
    ZQObjectBase* outer = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    ZQObjectBase* empty = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
    ZQObjectBase* inner = ZQObjectBase::Alloc(4, VALUE_UNSET, true);
    // The chain runs inner, then empty with no slots, then outer, and reads start at g_pScopeHead.
    inner->m_pOuterObject = empty;
    empty->m_pOuterObject = outer;
    g_pScopeHead = inner;

    outer->m_slots[1] = Real(11);
    outer->m_slots[1].flags = RVALUE_FLAG_CONFIGURABLE;
    outer->m_slots[2] = Real(12);
    RValue out = RValue_Undefined();
    // Slot 1 is found in outer after passing the slotless object; slot 3 is unset everywhere, so
    // its read fails.
    EXPECT_TRUE(Variable_Scope_GetVar(100001, ARRAY_INDEX_NO_INDEX, &out));
    EXPECT_EQ(ReadReal(out), 11);
    EXPECT_FALSE(Variable_Scope_GetVar(100003, ARRAY_INDEX_NO_INDEX, &out));

    RValue in = Real(21);
    // The write goes to the object that already holds the variable.
    EXPECT_TRUE(Variable_Scope_SetVar(100001, ARRAY_INDEX_NO_INDEX, &in)); // the holder receives it
    EXPECT_EQ(ReadReal(outer->m_slots[1]), 21);
    EXPECT_EQ(inner->m_slots[1].Kind(), VALUE_UNSET);
    // When no object holds the variable, the innermost object receives it, with the first-write
    // flags 7.
    EXPECT_TRUE(Variable_Scope_SetVar(100003, ARRAY_INDEX_NO_INDEX, &in)); // no holder: the innermost
    EXPECT_EQ(ReadReal(inner->m_slots[3]), 21);
    EXPECT_EQ(inner->m_slots[3].flags, 7u);

    // Slot 2 was set without the configurable flag, so deleting it is refused and 12 remains.
    EXPECT_FALSE(Variable_Scope_DeleteVar(100002, ARRAY_INDEX_NO_INDEX)) << "not configurable";
    EXPECT_EQ(ReadReal(outer->m_slots[2]), 12);
    EXPECT_TRUE(Variable_Scope_DeleteVar(100001, ARRAY_INDEX_NO_INDEX));
    EXPECT_EQ(outer->m_slots[1].Kind(), VALUE_UNSET);
    // Deleting a variable that no object holds counts as success.
    EXPECT_TRUE(Variable_Scope_DeleteVar(100000, ARRAY_INDEX_NO_INDEX)) << "nothing to delete";

    // A chain that loops ends.
    outer->m_pOuterObject = inner;
    EXPECT_FALSE(Variable_Scope_GetVar(100000, ARRAY_INDEX_NO_INDEX, &out));
    g_pScopeHead = nullptr;
    // The links are cleared before each object is freed.
    for (ZQObjectBase* o : {outer, empty, inner}) {
        o->m_pOuterObject = nullptr;
        ZQObjectBase::Free(o);
    }
}

} // namespace
