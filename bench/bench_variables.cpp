// Variable access as compiled code makes it: built-in variables through
// their ids, user variables of self by id, another instance's variable by
// instance id and an object type's variable written to all its instances
// (100 in a room of 1,000), and performing a compiled script with two
// arguments. Each figure is per access.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/base/memory_manager.h"
#include "core/values/code.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "core/values/zq_rvalue.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"

namespace {

// Getter for the built-in variable "x": it widens the instance's float i_x into the result's
// double and marks it real, and it always reports success.
bool GV_x(CInstance* self, int, RValue* out) {
    out->val = self->i_x;
    out->kind = VALUE_REAL;
    return true;
}
// The setter narrows the incoming real to float, so a value such as 3 stays exact but large or
// fine fractional values lose precision when stored.
bool SV_x(CInstance* self, int, RValue* in) {
    self->i_x = static_cast<float>(REAL_RValue(in));
    return true;
}

// A room of 1,000 instances of ten object types, four variables each.
struct World {
    // The order matters: memory first, then the variable tables, the built-in before its id is
    // looked up, and the ten object types before instances name them.
    World() {
        MemoryManager::Init();
        // These counts match the sizes passed to Code_Variable_Init on the next line.
        g_nGlobalVariables = g_nInstanceVariables = 4;
        Code_Variable_Init(4, 4, 0);
        Variable_BuiltIn_Add("x", GV_x, SV_x);
        x = Variable_BuiltIn_Find("x");
        for (int i = 0; i < 10; ++i) Object_Add();
        room = std::make_unique<CRoom>();
        Run_Room = room.get();
        for (int i = 0; i < 1000; ++i) {
            // With i % 10 as the object type, each of the ten types gets exactly 100 instances,
            // placed at x = 0..999.
            CInstance* instance = room->AddInstance(static_cast<float>(i), 0, i % 10);
            instance->m_slots[0] = RValue_Real(i);
            // Instance 500 is of object type 0 (500 % 10) and holds 500 in slot 0.
            if (i == 500) middle = instance;
        }
    }
    std::unique_ptr<CRoom> room;
    CInstance* middle = nullptr;
    int x = -1;
};

// A function-local static builds the world once, on the first benchmark that asks for it, and
// every benchmark shares that one instance.
World& TheWorld() {
    static World world;
    return world;
}

void BuiltinRead(benchmark::State& state) {
    World& w = TheWorld();
    RValue out = RValue_Undefined();
    for (auto _ : state) {
        Variable_GetValue_Direct(w.middle, w.x, ARRAY_INDEX_NO_INDEX, &out);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(BuiltinRead);

void BuiltinWrite(benchmark::State& state) {
    World& w = TheWorld();
    RValue in = RValue_Real(3);
    for (auto _ : state) Variable_SetValue_Direct(w.middle, w.x, ARRAY_INDEX_NO_INDEX, &in);
}
BENCHMARK(BuiltinWrite);

void UserReadById(benchmark::State& state) {
    World& w = TheWorld();
    RValue out = RValue_Undefined();
    for (auto _ : state) {
        Variable_GetValue_Direct(w.middle, VARIABLE_ID_BASE, ARRAY_INDEX_NO_INDEX, &out);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(UserReadById);

void OtherInstanceRead(benchmark::State& state) {
    World& w = TheWorld();
    RValue out = RValue_Undefined();
    const int id = w.middle->i_id;
    for (auto _ : state) {
        Variable_GetValue(id, VARIABLE_ID_BASE, ARRAY_INDEX_NO_INDEX, &out);
        benchmark::DoNotOptimize(out.val);
    }
}
BENCHMARK(OtherInstanceRead);

void ObjectWrite100(benchmark::State& state) {
    TheWorld();
    RValue in = RValue_Real(1);
    // Object type 3 owns instances 3, 13, …, 993, which is 100 of them, so each iteration counts
    // as 100 items.
    for (auto _ : state) Variable_SetValue(3, VARIABLE_ID_BASE + 1, ARRAY_INDEX_NO_INDEX, &in);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(ObjectWrite100);

// Returns the sum of the two arguments, or 0 when the call does not pass exactly two.
ZQRValue& Add(CInstance*, CInstance*, ZQRValue& result, int argc, ZQRValue** args) {
    result = argc == 2 ? *args[0] + *args[1] : ZQRValue(0.0);
    return result;
}
// This entry is index 0, which is the m_codeIndex given to the script below.
const SCompiledFunction kCode[] = {{"vtl_Script_add", Add, nullptr}};

void ScriptPerform(benchmark::State& state) {
    World& w = TheWorld();
    g_LLVMVars.nCodeEntries = 1;
    g_LLVMVars.pCodeFunctions = kCode;
    // Static because Script_Main_items and Script_Main_names point at these arrays; the names stay
    // null.
    static CScript* scripts[1];
    static char* names[1];
    scripts[0] = new CScript("add");
    scripts[0]->m_codeIndex = 0;
    scripts[0]->Compile();
    Script_Main_items = scripts;
    Script_Main_names = names;
    Script_Main_number = 1;
    RValue args[2];
    RValue result = RValue_Undefined();
    for (auto _ : state) {
        args[0] = RValue_Real(1);
        args[1] = RValue_Real(2);
        DynamicArrayOfRValue row{2, args};
        Script_Perform(0, w.middle, w.middle, 2, &result, &row);
        benchmark::DoNotOptimize(result.val);
    }
    // Clears the script table afterwards so that nothing later reaches the deleted script through
    // it.
    delete scripts[0];
    Script_Main_items = nullptr;
    Script_Main_names = nullptr;
    Script_Main_number = 0;
}
BENCHMARK(ScriptPerform);

} // namespace
