// What a connected debugger costs the game: the full state record (all flag
// bits) and the instance records of 1,000 instances with 20 variables each,
// written into one reply buffer, as a stopped game's update and instance
// queries do. The link pings every 500 ms; the goal is under 5 ms a write,
// so a debugger never stalls a 60 fps game. time is per whole write.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/values/buffer.h"
#include "core/values/ref_string.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "model/instances/instance.h"
#include "model/objects/object_type.h"
#include "room/room.h"
#include "vm/debug/debug_state.h"
#include "world/lifecycle/instance_variables.h"

namespace {

constexpr int kInstances = 1000;
constexpr int kVariables = 20;

struct Scene {
    Scene() {
        MemoryManager::Init();
        Variable_BuiltIn_Clear();
        InitLocalVariables();
        Object_Add();
        room = std::make_unique<CRoom>();
        Run_Room = room.get();
        for (int i = 0; i < kInstances; ++i) {
            CInstance* instance =
                room->AddInstance(static_cast<float>(i % 40) * 8, static_cast<float>(i / 40) * 8, 0);
            for (int v = 0; v < kVariables; ++v) {
                RValue* slot = instance->GetSlotValue(v);
                if (v % 4 == 0) {
                    ZQCreateString(slot, "a short text");
                } else {
                    slot->kind = VALUE_REAL;
                    slot->val = v * 1.5;
                }
            }
            instances.push_back(instance);
        }
    }
    std::unique_ptr<CRoom> room;
    std::vector<CInstance*> instances;
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_StateAndInstanceRecords(benchmark::State& state) {
    Scene& scene = TheScene();
    Buffer_Standard reply(1 << 20, eBuffer_Format_Grow, 1);
    for (auto _ : state) {
        reply.Seek(eBuffer_Start, 0);
        VM::GetRuntimeState(&reply, 0x7F);
        for (CInstance* instance : scene.instances) VM::WriteInstanceBuiltInVariables(&reply, instance);
        benchmark::DoNotOptimize(reply.Data());
    }
    state.counters["bytes"] = reply.Tell();
}
BENCHMARK(BM_StateAndInstanceRecords)->Unit(benchmark::kMillisecond);

} // namespace
