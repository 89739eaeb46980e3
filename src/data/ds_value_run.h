// What stacks and lists share: their elements are positions 0 to count - 1
// of one storage block, a copy takes the other's storage whole, and the text
// form is the kind's version, the count, then each value from position 0.
#pragma once

#include <cstdint>

#include "data/ds_structure.h"
#include "data/ds_tables.h"

// Kind gives its own Clear (how it releases what it holds before a read
// replaces it) and its two text versions, kTextVersion and
// kPreviousTextVersion. Slots at or past the count belong to the kind's own
// rules (a stack's popped value, a list's cleared slot).
template <class Kind>
class DsValueRun : public DsStructure<Kind> {
public:
    int Size() const { return m_count; }

    // Becomes a copy of src (null clears; src may be this structure). When
    // the copy cannot be made (reported), nothing changes.
    void Assign(const Kind* src);

    // The stream bytes of the text form WriteToString makes (DsTextBytes).
    int64_t TextBytes();
    void WriteToString(const char*& out);
    // Clears, then reads the text; a text of another version or one too
    // large (reported) is refused before anything changes.
    bool ReadFromString(const char* text, bool legacy);

    // The collector's walk: the elements in use.
    template <typename Fn>
    void VisitValues(Fn&& fn) {
        for (int32_t i = 0; i < m_count; ++i) fn(m_storage.values[i]);
    }

protected:
    DsValueRun() = default;
    ~DsValueRun() = default;

    Kind& Self() { return static_cast<Kind&>(*this); }

    int32_t m_count = 0;
    DsStorage m_storage;
};
