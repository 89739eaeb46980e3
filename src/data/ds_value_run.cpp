// The copy and text form that stacks and lists share (data/ds_value_run.h).
#include "data/ds_value_run.h"

#include "core/values/stream.h"
#include "core/values/value_stream.h"
#include "data/ds_list.h"
#include "data/ds_stack.h"

template <class Kind>
void DsValueRun<Kind>::Assign(const Kind* src) {
    if (src == &Self()) return;
    if (src == nullptr) {
        Self().Clear();
        return;
    }
    if (!m_storage.CopyFrom(src->m_storage)) return;
    m_count = src->m_count;
}

template <class Kind>
int64_t DsValueRun<Kind>::TextBytes() {
    DsTextBytes bytes(2);
    for (int32_t i = 0; i < m_count; ++i) bytes.Add(m_storage.values[i]);
    return bytes.Bytes();
}

template <class Kind>
void DsValueRun<Kind>::WriteToString(const char*& out) {
    CStream stream(0);
    stream.WriteInteger(Kind::kTextVersion);
    stream.WriteInteger(m_count);
    for (int32_t i = 0; i < m_count; ++i) WriteValue(stream, m_storage.values[i]);
    stream.ConvertToString(out);
}

template <class Kind>
bool DsValueRun<Kind>::ReadFromString(const char* text, bool legacy) {
    CStream stream(0);
    stream.ConvertFromString(text);
    const int version = stream.ReadInteger();
    if (version != Kind::kTextVersion && version != Kind::kPreviousTextVersion) return false;
    const int mode = DS_TextReadMode(legacy, version == Kind::kPreviousTextVersion);
    // The count is clamped to what the text holds before anything is touched.
    const int32_t count = ReadStreamCount(stream, 4);
    if (count > DS_MAX_ELEMENTS) {
        DS_ReportTooLarge(count);
        return false;
    }
    Self().Clear();
    if (!m_storage.SetCapacity(count)) {
        DS_ReportTooLarge(count);
        return false;
    }
    // Clearing left the slots without references; the values read never
    // carry a mark, so nothing read names a nested structure.
    for (int32_t i = 0; i < count; ++i) ReadValue(m_storage.values[i], stream, mode);
    m_count = count;
    return true;
}

template class DsValueRun<CDS_Stack>;
template class DsValueRun<CDS_List>;
