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

template <class Kind>
void DsStructure<Kind>::Mark4GC(uint32_t* bitmap, int32_t count) {
    static_cast<Kind&>(*this).VisitValues([bitmap, count](const RValue& v) { RVALUE_GC(&v, bitmap, count); });
}

template <class Kind>
void DsStructure<Kind>::Add4GC(int generation) {
    static_cast<Kind&>(*this).VisitValues(
        [generation](const RValue& v) { RVALUE_GC_ADDROOT(&v, generation); });
}

template class DsStructure<CDS_Stack>;
template class DsStructure<CDS_Queue>;
template class DsStructure<CDS_List>;
template class DsStructure<CDS_Map>;
template class DsStructure<CDS_Priority>;
template void DsStructure<CDS_Grid>::Mark4GC(uint32_t* bitmap, int32_t count);
template void DsStructure<CDS_Grid>::Add4GC(int generation);
