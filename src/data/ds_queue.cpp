// Queues, their built-ins and the queue helpers for other subsystems.
#include "data/ds_queue.h"

#include <algorithm>
#include <cstdarg>
#include <iterator>

#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/stream.h"

namespace FDS = Function_Data_Structures;

CDS_Queue::~CDS_Queue() {
    m_storage.Destroy();
}

bool CDS_Queue::Enqueue(const RValue* v) {
    // Growth looks at tail, not size, because slots before head still count. With head 10, tail 16
    // and capacity 16, the queue grows to 32 although only 6 elements are queued.
    if (m_tail >= m_storage.capacity) {
        int64_t wanted = int64_t{m_tail} + 16;
        if (wanted > DS_MAX_ELEMENTS) wanted = DS_MAX_ELEMENTS;
        if (int64_t{m_tail} + 1 > DS_MAX_ELEMENTS || !m_storage.SetCapacity(wanted)) {
            DS_ReportTooLarge(int64_t{m_tail} + 1);
            return false;
        }
    }
    DS_StoreCopy(&m_storage.values[m_tail], v);
    ++m_tail;
    return true;
}

RValue* CDS_Queue::Dequeue() {
    // Head equal to tail is the empty case; head is then left where it is, not reset to 0.
    if (m_head == m_tail) return nullptr;
    int32_t taken = m_head++;
    // Compact once the taken slots are at least 16 and at least half the
    // used storage: the copies never reach the returned slot, because fewer
    // values remain than lie before it.
    if (taken >= 16 && taken >= m_tail / 2) {
        // With an old head of 16 and tail 30, taken (16) passes both tests and remaining is 30 -
        // 17 = 13. Slots 17 to 29 are copied into 0 to 12, tail becomes 13 and head 0, and slot 16
        // is left intact for the return.
        int32_t remaining = m_tail - m_head;
        for (int32_t i = 0; i < remaining; ++i)
            DS_StoreCopy(&m_storage.values[i], &m_storage.values[m_head + i]);
        m_tail = remaining;
        m_head = 0;
    }
    return &m_storage.values[taken];
}

void CDS_Queue::Clear() {
    m_head = 0;
    m_tail = 0;
    // Every slot below the capacity is released, not just head to tail, because taken slots and
    // slots that compaction copied from still hold values.
    for (int32_t i = 0; i < m_storage.capacity; ++i) FREE_RValue(&m_storage.values[i]);
    m_storage.capacity = 0;
}

void CDS_Queue::Assign(const CDS_Queue* src) {
    if (src == this) return;
    if (src == nullptr) {
        Clear();
        return;
    }
    // When CopyFrom fails, head and tail keep their old values.
    if (!m_storage.CopyFrom(src->m_storage)) return;
    // Tail and head are taken from src as they are, so the copy keeps src's taken slots before
    // head.
    m_tail = src->m_tail;
    m_head = src->m_head;
}

// ---------------------------------------------------------------------------
// Text form: the version, tail, head and slot count, then every slot of the
// storage (taken and never-used slots included).

namespace {

// Only kTextVersion is written; ReadFromString also accepts the previous one.
constexpr int kTextVersion = 202;
constexpr int kPreviousTextVersion = 201;

} // namespace

int64_t CDS_Queue::TextBytes() {
    DsTextBytes bytes(4);
    // Every slot below the capacity is counted, matching what WriteToString writes.
    for (int32_t i = 0; i < m_storage.capacity; ++i) bytes.Add(m_storage.values[i]);
    return bytes.Bytes();
}

void CDS_Queue::WriteToString(const char*& out) {
    CStream stream(0);
    stream.WriteInteger(kTextVersion);
    // Tail is written before head, and ReadFromString reads them in that same order.
    stream.WriteInteger(m_tail);
    stream.WriteInteger(m_head);
    stream.WriteInteger(m_storage.capacity);
    for (int32_t i = 0; i < m_storage.capacity; ++i) WriteValue(stream, m_storage.values[i]);
    stream.ConvertToString(out);
}

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    CStream stream(0);
    stream.ConvertFromString(text);
    const int version = stream.ReadInteger();
    if (version != kTextVersion && version != kPreviousTextVersion) return false;
    const int mode = DS_TextReadMode(legacy, version == kPreviousTextVersion);
    // Tail and head are read as they stand here and are only used after the slots are read and
    // they are clamped.
    const int32_t tail = stream.ReadInteger();
    const int32_t head = stream.ReadInteger();
    // The slot count is clamped to what the text holds before the queue is touched.
    const int32_t slots = ReadStreamCount(stream, 4);
    // An oversized count is refused before Clear, so the queue keeps its contents.
    if (slots > DS_MAX_ELEMENTS) {
        DS_ReportTooLarge(slots);
        return false;
    }
    // After Clear, a failed SetCapacity leaves the queue empty.
    Clear();
    if (!m_storage.SetCapacity(slots)) {
        DS_ReportTooLarge(slots);
        return false;
    }
    for (int32_t i = 0; i < slots; ++i) ReadValue(m_storage.values[i], stream, mode);
    // Head and tail must stay within the slots read, head not past tail:
    // the queue's elements are the slots between them.
    m_tail = std::clamp(tail, 0, slots);
    m_head = std::clamp(head, 0, m_tail);
    return true;
}

// ---------------------------------------------------------------------------
// Built-ins.

namespace {

CDS_Queue* CheckedQueue(const RValue* args) {
    return DS_Checked(FDS::thequeues, args);
}

BUILTIN(F_DsQueueCreate) {
    CDS_Queue* queue = new CDS_Queue;
    // A refused queue is deleted and the negative index returned. DsQueueCreate passes that index
    // on, and the other helpers ignore negative ids.
    int index = FDS::thequeues.Add(queue);
    if (index < 0) delete queue;
    DS_ResultReal(result, index);
}

BUILTIN(F_DsQueueDestroy) {
    if (CheckedQueue(args) != nullptr) delete FDS::thequeues.Detach(ZQGetInt32(args, 0));
}

BUILTIN(F_DsQueueClear) {
    if (CDS_Queue* queue = CheckedQueue(args)) queue->Clear();
}

BUILTIN(F_DsQueueCopy) {
    CDS_Queue* destination = CheckedQueue(args);
    if (destination == nullptr) return;
    if (CDS_Queue* source = DS_Checked(FDS::thequeues, args, 1)) destination->Assign(source);
}

BUILTIN(F_DsQueueSize) {
    if (CDS_Queue* queue = CheckedQueue(args)) DS_ResultReal(result, queue->Size());
}

BUILTIN(F_DsQueueEmpty) {
    if (CDS_Queue* queue = CheckedQueue(args)) DS_ResultReal(result, queue->Empty() ? 1.0 : 0.0);
}

BUILTIN(F_DsQueueEnqueue) {
    if (argc < 2) return; // nothing to enqueue: no check, no report
    CDS_Queue* queue = CheckedQueue(args);
    if (queue == nullptr) return;
    for (int i = 1; i < argc; ++i) {
        // Enqueueing stops at the first argument that cannot be added; the arguments before it
        // stay in the queue.
        if (!queue->Enqueue(&args[i])) return;
    }
}

BUILTIN(F_DsQueueDequeue) {
    CDS_Queue* queue = CheckedQueue(args);
    if (queue == nullptr) return;
    // An empty queue leaves result unset.
    if (const RValue* front = queue->Dequeue()) DS_ResultCopy(result, *front);
}

BUILTIN(F_DsQueueHead) {
    CDS_Queue* queue = CheckedQueue(args);
    if (queue == nullptr) return;
    if (const RValue* front = queue->Head()) DS_ResultCopy(result, *front);
}

BUILTIN(F_DsQueueTail) {
    CDS_Queue* queue = CheckedQueue(args);
    if (queue == nullptr) return;
    if (const RValue* back = queue->Tail()) DS_ResultCopy(result, *back);
}

BUILTIN(F_DsQueueWrite) {
    CDS_Queue* queue = CheckedQueue(args);
    if (queue == nullptr) return;
    DS_ResultTextForm(result, queue, "ds_queue_write");
}

BUILTIN(F_DsQueueRead) {
    CDS_Queue* queue = CheckedQueue(args);
    if (queue == nullptr) return;
    const char* text = ZQGetString(args, 1);
    if (text == nullptr) return;
    // Unlike ds_priority_read, the legacy flag here is an integer that must be above 0.
    queue->ReadFromString(text, argc > 2 && ZQGetInt32(args, 2) > 0);
}

// ds_queue_enqueue is the only row with -1 in place of a fixed count; its routine enqueues every
// argument after the first.
const BuiltinRow kQueueBuiltins[] = {
    {"ds_queue_create", 0, F_DsQueueCreate, true},    {"ds_queue_destroy", 1, F_DsQueueDestroy, true},
    {"ds_queue_clear", 1, F_DsQueueClear, true},      {"ds_queue_copy", 2, F_DsQueueCopy, true},
    {"ds_queue_size", 1, F_DsQueueSize, true},        {"ds_queue_empty", 1, F_DsQueueEmpty, true},
    {"ds_queue_enqueue", -1, F_DsQueueEnqueue, true}, {"ds_queue_dequeue", 1, F_DsQueueDequeue, true},
    {"ds_queue_head", 1, F_DsQueueHead, true},        {"ds_queue_tail", 1, F_DsQueueTail, true},
    {"ds_queue_write", 1, F_DsQueueWrite, true},      {"ds_queue_read", 2, F_DsQueueRead, true},
};

// Calls a queue built-in as scripts do, for the helpers below: through a
// call gate of its own, whose getters read these arguments and whose texts
// go with the call, whatever call (if any) the helper runs in.
void CallQueueBuiltin(TRoutine routine, RValue& result, RValue* args, int argc) {
    ZQNativeCall call(nullptr, args, argc);
    routine(result, nullptr, nullptr, argc, args);
}

} // namespace

std::span<const BuiltinRow> DsQueue_Builtins() {
    return kQueueBuiltins;
}

// ---------------------------------------------------------------------------
// Helpers for other subsystems.

int DsQueueCreate() {
    // The result starts undefined and is rounded afterward, so a table that refuses the queue
    // gives a negative id here.
    RValue result = RValue_Undefined();
    CallQueueBuiltin(F_DsQueueCreate, result, nullptr, 0);
    return RealRoundToInt32(result.val);
}

namespace {

void EnqueueOne(int queue, const RValue& value) {
    // The queue id is passed as a real, as a script would pass it, and the built-in's check reads
    // it back.
    RValue args[2] = {RValue_Real(queue), value};
    RValue result = RValue_Undefined();
    CallQueueBuiltin(F_DsQueueEnqueue, result, args, 2);
}

} // namespace

void DsQueueEnqueue(int queue, int n, ...) {
    if (queue < 0) return;
    va_list list;
    va_start(list, n);
    for (int i = 0; i < n; ++i) {
        // Each entry is read as a double and then a pointer, so callers must pass the number as a
        // double: an int in that position would be read with the wrong type.
        double number = va_arg(list, double);
        const char* text = va_arg(list, const char*);
        RValue value = RValue_Real(number);
        // A non-null text replaces the number, so the entry becomes a string.
        if (text != nullptr) ZQSetString(&value, text);
        EnqueueOne(queue, value);
        // The value is released after each enqueue, so the string set for it does not outlive the
        // iteration.
        FREE_RValue(&value);
    }
    va_end(list);
}

void DsQueueEnqueuePtr(int queue, int n, ...) {
    if (queue < 0) return;
    va_list list;
    va_start(list, n);
    for (int i = 0; i < n; ++i) {
        double number = va_arg(list, double);
        void* pointer = va_arg(list, void*);
        RValue value = RValue_Real(number);
        if (pointer != nullptr) {
            value.ptr = pointer;
            value.kind = VALUE_PTR; // flags 0: the queue never deletes it
        }
        EnqueueOne(queue, value);
    }
    va_end(list);
}

void DsQueueDequeue(int queue, RValue& out) {
    if (queue < 0) return;
    RValue args[1] = {RValue_Real(queue)};
    // out is released first because the built-in writes result only when the queue has a front
    // value; on an empty queue, out keeps whatever FREE_RValue left.
    FREE_RValue(&out);
    CallQueueBuiltin(F_DsQueueDequeue, out, args, 1);
}

int DsQueueSize(int queue) {
    if (queue < 0) return 0;
    RValue args[1] = {RValue_Real(queue)};
    // Starting from the real 0 makes an id that fails the check return 0, since the built-in then
    // writes nothing.
    RValue result = RValue_Real(0);
    CallQueueBuiltin(F_DsQueueSize, result, args, 1);
    return RealRoundToInt32(result.val);
}

void DsQueueClear(int queue) {
    if (queue < 0) return;
    RValue args[1] = {RValue_Real(queue)};
    RValue result = RValue_Undefined();
    CallQueueBuiltin(F_DsQueueClear, result, args, 1);
}
