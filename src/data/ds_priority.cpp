// Priority queues and their built-ins.
#include "data/ds_priority.h"

#include <iterator>

#include "core/values/compare.h"
#include "core/values/ref_string.h"
#include "core/values/stream.h"

namespace FDS = Function_Data_Structures;

// Both arrays are released together; their capacities are always set to the same value, so neither
// one outlives the other.
CDS_Priority::~CDS_Priority() {
    m_values.Destroy();
    m_priorities.Destroy();
}

bool CDS_Priority::Add(const RValue* value, const RValue* priority) {
    // Growth is 16 slots past the count, clamped to DS_MAX_ELEMENTS. For example, 16 pairs at
    // capacity 16 grow to 32. Once the count has reached the maximum, the clamp would add no slot,
    // so the count + 1 test reports the failure and refuses.
    if (m_count >= m_values.capacity) {
        int64_t wanted = int64_t{m_count} + 16;
        if (wanted > DS_MAX_ELEMENTS) wanted = DS_MAX_ELEMENTS;
        if (int64_t{m_count} + 1 > DS_MAX_ELEMENTS || !m_values.Reserve(wanted) ||
            !m_priorities.Reserve(wanted)) {
            DS_ReportTooLarge(int64_t{m_count} + 1);
            return false;
        }
        // Capacity is written only after both reserves succeed, so the two arrays keep one shared
        // capacity and pair i stays slot i in each.
        m_values.capacity = static_cast<int32_t>(wanted);
        m_priorities.capacity = static_cast<int32_t>(wanted);
    }
    // The value and the priority go into the same slot, which is what makes them a pair for
    // Select, IndexOf and RemoveAt.
    DS_StoreCopy(&m_values.values[m_count], value);
    DS_StoreCopy(&m_priorities.values[m_count], priority);
    ++m_count;
    return true;
}

// A linear scan from slot 0 with the theprec tolerance. With duplicate values, the one in the
// lowest slot is the one Change, Find and Delete act on. The result is -1 when nothing matches,
// and also on an empty queue.
int CDS_Priority::IndexOf(const RValue* value) const {
    for (int32_t i = 0; i < m_count; ++i) {
        if (ZQCompareVal(m_values.values[i], *value, theprec) == 0) return i;
    }
    return -1;
}

// sign turns one scan into both searches: a slot replaces the current pick only when its
// comparison times sign is positive, so an equal priority never replaces it. For priorities 3, 1,
// 1 with sign -1, slot 1 beats slot 0 and slot 2 ties with slot 1, giving 1.
int CDS_Priority::Select(int sign) const {
    if (m_count == 0) return -1;
    int index = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        if (ZQCompareVal(m_priorities.values[i], m_priorities.values[index], theprec) * sign > 0) index = i;
    }
    return index;
}

// The last pair moves into the hole; the last slots are left as the real 0,
// holding no reference.
void CDS_Priority::RemoveAt(int index) {
    // The removed pair is released before the last pair is moved over it. Removing slot 1 of 4
    // moves pair 3 into slot 1 and leaves count 3. When index is the last slot, only the release
    // and the reset happen.
    int last = m_count - 1;
    FREE_RValue(&m_values.values[index]);
    FREE_RValue(&m_priorities.values[index]);
    if (index != last) {
        RValue_MoveInto(&m_values.values[index], &m_values.values[last]);
        RValue_MoveInto(&m_priorities.values[index], &m_priorities.values[last]);
    }
    // The reset matters because VisitValues walks every slot below the capacity, not just the
    // first count.
    m_values.values[last] = RValue_Real(0);
    m_priorities.values[last] = RValue_Real(0);
    --m_count;
}

void CDS_Priority::Change(const RValue* value, const RValue* priority) {
    int index = IndexOf(value);
    // A value that matches no pair is ignored; nothing is added.
    if (index >= 0) DS_StoreCopy(&m_priorities.values[index], priority);
}

RValue* CDS_Priority::Find(const RValue* value) {
    int index = IndexOf(value);
    return index >= 0 ? &m_priorities.values[index] : nullptr;
}

void CDS_Priority::Delete(const RValue* value) {
    int index = IndexOf(value);
    if (index >= 0) RemoveAt(index);
}

// out is set before the search so that an empty queue still yields the real 0. The value is copied
// out before RemoveAt releases its slot.
void CDS_Priority::DeleteMin(RValue* out) {
    DS_ResultReal(*out, 0.0);
    int index = Select(-1);
    if (index < 0) return;
    DS_StoreCopy(out, &m_values.values[index]);
    RemoveAt(index);
}

// Same as DeleteMin with sign 1, so on ties the lowest slot is taken here too.
void CDS_Priority::DeleteMax(RValue* out) {
    DS_ResultReal(*out, 0.0);
    int index = Select(1);
    if (index < 0) return;
    DS_StoreCopy(out, &m_values.values[index]);
    RemoveAt(index);
}

// Select picks the slot by priority, but the value in that slot is returned, not the priority.
RValue* CDS_Priority::FindMin() {
    int index = Select(-1);
    return index >= 0 ? &m_values.values[index] : nullptr;
}

RValue* CDS_Priority::FindMax() {
    int index = Select(1);
    return index >= 0 ? &m_values.values[index] : nullptr;
}

// Unlike the queue's Clear, both storage blocks are destroyed, not only their slots released.
void CDS_Priority::Clear() {
    m_count = 0;
    m_values.Destroy();
    m_priorities.Destroy();
}

// Self-assignment returns early because the copy loops read src's slots while writing this queue's
// slots.
void CDS_Priority::Assign(const CDS_Priority* src) {
    if (src == this) return;
    if (src == nullptr) {
        Clear();
        return;
    }
    // Both arrays must reserve first. On failure the queue keeps its old pairs, and the failure is
    // reported with src's capacity.
    if (!m_values.Reserve(src->m_values.capacity) || !m_priorities.Reserve(src->m_priorities.capacity)) {
        DS_ReportTooLarge(src->m_values.capacity);
        return;
    }
    m_count = src->m_count;
    m_values.capacity = src->m_values.capacity;
    m_priorities.capacity = src->m_priorities.capacity;
    // Slots from count up to the capacity are copied too, so the copy has src's capacity and holds
    // the same values the collector walks there.
    for (int32_t i = 0; i < m_values.capacity; ++i)
        DS_StoreCopy(&m_values.values[i], &src->m_values.values[i]);
    for (int32_t i = 0; i < m_priorities.capacity; ++i)
        DS_StoreCopy(&m_priorities.values[i], &src->m_priorities.values[i]);
}

// ---------------------------------------------------------------------------
// Text form: the version, the count, every priority, then every value (pair
// i is priority i and value i).

namespace {

// Only kTextVersion is written; ReadFromString accepts either version.
constexpr int kTextVersion = 502;
constexpr int kPreviousTextVersion = 501;

} // namespace

int64_t CDS_Priority::TextBytes() {
    DsTextBytes bytes(2);
    // Priorities come before values, in the same order WriteToString writes and ReadFromString
    // reads them.
    for (int32_t i = 0; i < m_count; ++i) bytes.Add(m_priorities.values[i]);
    for (int32_t i = 0; i < m_count; ++i) bytes.Add(m_values.values[i]);
    return bytes.Bytes();
}

void CDS_Priority::WriteToString(const char*& out) {
    CStream stream(0);
    // Only the first count slots of each array are written; unlike the queue's text form, slots up
    // to the capacity are left out.
    stream.WriteInteger(kTextVersion);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_priorities.values[i]);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_values.values[i]);
    stream.ConvertToString(out);
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    CStream stream(0);
    stream.ConvertFromString(text);
    const int version = stream.ReadInteger();
    // Any other version fails before the queue is touched, and nothing is reported.
    if (version != kTextVersion && version != kPreviousTextVersion) return false;
    // The read mode depends on the caller's legacy flag and on whether the text is the previous
    // version.
    const int mode = DS_TextReadMode(legacy, version == kPreviousTextVersion);
    // Each pair is two records: the count is clamped to what the text holds
    // before the queue is touched.
    const int32_t count = ReadStreamCount(stream, 8);
    // A count past the maximum is reported and refused while the queue still holds its old pairs.
    if (count > DS_MAX_ELEMENTS) {
        DS_ReportTooLarge(count);
        return false;
    }
    // From here the old pairs are gone. If either capacity fails, the queue is cleared again and
    // left empty.
    Clear();
    if (!m_priorities.SetCapacity(count) || !m_values.SetCapacity(count)) {
        Clear();
        DS_ReportTooLarge(count);
        return false;
    }
    // Priorities are read first because WriteToString writes them first. The count is set only
    // after both loops have filled their slots.
    for (int32_t i = 0; i < count; ++i) ReadValue(m_priorities.values[i], stream, mode);
    for (int32_t i = 0; i < count; ++i) ReadValue(m_values.values[i], stream, mode);
    m_count = count;
    return true;
}

// ---------------------------------------------------------------------------
// Built-ins.

namespace {

CDS_Priority* CheckedPriority(const RValue* args) {
    return DS_Checked(FDS::theprio, args);
}

// When the table refuses the queue, the queue is deleted and the negative index is still returned
// as the result.
BUILTIN(F_DsPriorityCreate) {
    CDS_Priority* queue = new CDS_Priority;
    int index = FDS::theprio.Add(queue);
    if (index < 0) delete queue;
    DS_ResultReal(result, index);
}

BUILTIN(F_DsPriorityDestroy) {
    // The check on argument 0 comes first, so Detach only runs on an id the table holds.
    if (CheckedPriority(args) != nullptr) delete FDS::theprio.Detach(ZQGetInt32(args, 0));
}

BUILTIN(F_DsPriorityClear) {
    if (CDS_Priority* queue = CheckedPriority(args)) queue->Clear();
}

BUILTIN(F_DsPriorityCopy) {
    CDS_Priority* destination = CheckedPriority(args);
    if (destination == nullptr) return;
    // Both ids must pass the check; the copy goes from argument 1 into argument 0.
    if (CDS_Priority* source = DS_Checked(FDS::theprio, args, 1)) destination->Assign(source);
}

BUILTIN(F_DsPrioritySize) {
    if (CDS_Priority* queue = CheckedPriority(args)) DS_ResultReal(result, queue->Size());
}

BUILTIN(F_DsPriorityEmpty) {
    if (CDS_Priority* queue = CheckedPriority(args)) DS_ResultReal(result, queue->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsPriorityAdd) {
    if (CDS_Priority* queue = CheckedPriority(args)) queue->Add(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityChangePriority) {
    if (CDS_Priority* queue = CheckedPriority(args)) queue->Change(&args[1], &args[2]);
}

BUILTIN(F_DsPriorityFindPriority) {
    CDS_Priority* queue = CheckedPriority(args);
    if (queue == nullptr) return;
    // When no pair matches, result is left as it was.
    if (const RValue* priority = queue->Find(&args[1])) DS_ResultCopy(result, *priority);
}

BUILTIN(F_DsPriorityDeleteValue) {
    if (CDS_Priority* queue = CheckedPriority(args)) queue->Delete(&args[1]);
}

BUILTIN(F_DsPriorityDeleteMin) {
    // DeleteMin writes into result directly, so an empty queue returns the real 0.
    if (CDS_Priority* queue = CheckedPriority(args)) queue->DeleteMin(&result);
}

BUILTIN(F_DsPriorityFindMin) {
    CDS_Priority* queue = CheckedPriority(args);
    if (queue == nullptr) return;
    // An empty queue leaves result untouched, unlike ds_priority_delete_min.
    if (const RValue* value = queue->FindMin()) DS_ResultCopy(result, *value);
}

BUILTIN(F_DsPriorityDeleteMax) {
    if (CDS_Priority* queue = CheckedPriority(args)) queue->DeleteMax(&result);
}

BUILTIN(F_DsPriorityFindMax) {
    CDS_Priority* queue = CheckedPriority(args);
    if (queue == nullptr) return;
    if (const RValue* value = queue->FindMax()) DS_ResultCopy(result, *value);
}

BUILTIN(F_DsPriorityWrite) {
    CDS_Priority* queue = CheckedPriority(args);
    if (queue == nullptr) return;
    DS_ResultTextForm(result, queue, "ds_priority_write");
}

BUILTIN(F_DsPriorityRead) {
    CDS_Priority* queue = CheckedPriority(args);
    if (queue == nullptr) return;
    const char* text = ZQGetString(args, 1);
    if (text == nullptr) return;
    // The legacy flag is read only when a third argument is given, although the table lists two
    // arguments.
    queue->ReadFromString(text, argc > 2 && ZQGetBool(args, 2));
}

const BuiltinRow kPriorityBuiltins[] = {
    {"ds_priority_create", 0, F_DsPriorityCreate, true},
    {"ds_priority_destroy", 1, F_DsPriorityDestroy, true},
    {"ds_priority_clear", 1, F_DsPriorityClear, true},
    {"ds_priority_copy", 2, F_DsPriorityCopy, true},
    {"ds_priority_size", 1, F_DsPrioritySize, true},
    {"ds_priority_empty", 1, F_DsPriorityEmpty, true},
    {"ds_priority_add", 3, F_DsPriorityAdd, true},
    {"ds_priority_change_priority", 3, F_DsPriorityChangePriority, true},
    {"ds_priority_find_priority", 2, F_DsPriorityFindPriority, true},
    {"ds_priority_delete_value", 2, F_DsPriorityDeleteValue, true},
    {"ds_priority_delete_min", 1, F_DsPriorityDeleteMin, true},
    {"ds_priority_find_min", 1, F_DsPriorityFindMin, true},
    {"ds_priority_delete_max", 1, F_DsPriorityDeleteMax, true},
    {"ds_priority_find_max", 1, F_DsPriorityFindMax, true},
    {"ds_priority_write", 1, F_DsPriorityWrite, true},
    {"ds_priority_read", 2, F_DsPriorityRead, true},
};

} // namespace

// The span views a static table, so it stays valid for the life of the program.
std::span<const BuiltinRow> DsPriority_Builtins() {
    return kPriorityBuiltins;
}
