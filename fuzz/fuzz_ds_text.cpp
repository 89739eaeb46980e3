// Arbitrary bytes as the text a script hands to the six ds_*_read built-ins,
// read into each kind with the legacy switch off and on: nothing may be read
// outside the text, nothing sized beyond what it holds. Whatever was read
// writes a text that reads back to itself: the same text again; for a map
// (whose reading drops repeated keys the older text can hold, and whose
// order follows array keys' addresses) the same entries from the second
// round on, in whatever order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/console.h"
#include "core/base/memory_manager.h"
#include "core/values/stream.h"
#include "core/values/value_stream.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"

namespace {

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

template <typename T>
std::string Written(T& structure) {
    const char* text = nullptr;
    structure.WriteToString(text);
    Check(text != nullptr); // the version at least is always written
    std::string out = text;
    ZQ_Free(const_cast<char*>(text));
    return out;
}

// A new structure of the kind read from text.
template <typename T>
std::unique_ptr<T> ReadNew(const char* text, bool legacy) {
    std::unique_ptr<T> structure;
    if constexpr (std::is_same_v<T, CDS_Grid>)
        structure = std::make_unique<CDS_Grid>(1, 1);
    else
        structure = std::make_unique<T>();
    structure->ReadFromString(text, legacy);
    return structure;
}

template <typename T>
void Exercise(const char* text) {
    for (bool legacy : {false, true}) {
        const std::string first = Written(*ReadNew<T>(text, legacy));
        Check(Written(*ReadNew<T>(first.c_str(), false)) == first);
    }
}

// Each entry's records as text, sorted.
std::vector<std::string> Entries(const CDS_Map& map) {
    std::vector<std::string> out;
    for (const DsMapEntry* e = map.First(); e != nullptr; e = e->next) {
        CStream records(0);
        WriteValue(records, e->key);
        WriteValue(records, e->value);
        const char* text = nullptr;
        records.ConvertToString(text);
        out.emplace_back(text);
        ZQ_Free(const_cast<char*>(text));
    }
    std::sort(out.begin(), out.end());
    return out;
}

void ExerciseMap(const char* text) {
    for (bool legacy : {false, true}) {
        const std::string first = Written(*ReadNew<CDS_Map>(text, legacy));
        const auto second = ReadNew<CDS_Map>(first.c_str(), false);
        Check(Entries(*ReadNew<CDS_Map>(Written(*second).c_str(), false)) == Entries(*second));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dbg_csol = &g_dummyConsole;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Exercise<CDS_Stack>(text.c_str());
    Exercise<CDS_Queue>(text.c_str());
    Exercise<CDS_List>(text.c_str());
    ExerciseMap(text.c_str());
    Exercise<CDS_Priority>(text.c_str());
    Exercise<CDS_Grid>(text.c_str());
    return 0;
}
