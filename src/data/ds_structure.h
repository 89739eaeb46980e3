// What every data-structure kind (stack, queue, list, map, priority, grid)
// has in common, written once: a structure is owned by its table
// (data/ds_tables.h) and never copied, Empty() follows from the kind's
// Size(), and the collector reaches the values it holds through the kind's
// own VisitValues walk. Each kind derives from DsStructure<Kind>.
#pragma once

#include <cstdint>

template <class Kind>
class DsStructure {
public:
    DsStructure(const DsStructure&) = delete;
    DsStructure& operator=(const DsStructure&) = delete;

    bool Empty() const { return static_cast<const Kind&>(*this).Size() == 0; }

    // Collector marking and dynamic roots of every value the kind's
    // VisitValues reaches (data/ds_collector.cpp); callers hold the
    // data-structure lock.
    void Mark4GC(uint32_t* bitmap, int32_t count);
    void Add4GC(int generation);

protected:
    DsStructure() = default;
    ~DsStructure() = default;
};
