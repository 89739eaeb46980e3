// What the collector asks of every data-structure kind: marking the objects
// a structure holds (a full collection) and entering them as dynamic roots of
// the generation being collected. Callers hold the data-structure lock.
#include "core/values/collector.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"

namespace {

template <typename T>
void MarkValues(T& structure, uint32_t* bitmap, int32_t count) {
    structure.VisitValues([bitmap, count](const RValue& v) { RVALUE_GC(&v, bitmap, count); });
}

template <typename T>
void AddValues(T& structure, int generation) {
    structure.VisitValues([generation](const RValue& v) { RVALUE_GC_ADDROOT(&v, generation); });
}

} // namespace

void CDS_List::Mark4GC(uint32_t* bitmap, int32_t count) {
    MarkValues(*this, bitmap, count);
}
void CDS_List::Add4GC(int generation) {
    AddValues(*this, generation);
}
void CDS_Map::Mark4GC(uint32_t* bitmap, int32_t count) {
    MarkValues(*this, bitmap, count);
}
void CDS_Map::Add4GC(int generation) {
    AddValues(*this, generation);
}
void CDS_Stack::Mark4GC(uint32_t* bitmap, int32_t count) {
    MarkValues(*this, bitmap, count);
}
void CDS_Stack::Add4GC(int generation) {
    AddValues(*this, generation);
}
void CDS_Queue::Mark4GC(uint32_t* bitmap, int32_t count) {
    MarkValues(*this, bitmap, count);
}
void CDS_Queue::Add4GC(int generation) {
    AddValues(*this, generation);
}
void CDS_Priority::Mark4GC(uint32_t* bitmap, int32_t count) {
    MarkValues(*this, bitmap, count);
}
void CDS_Priority::Add4GC(int generation) {
    AddValues(*this, generation);
}
void CDS_Grid::Mark4GC(uint32_t* bitmap, int32_t count) {
    MarkValues(*this, bitmap, count);
}
void CDS_Grid::Add4GC(int generation) {
    AddValues(*this, generation);
}
