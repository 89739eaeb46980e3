// The reference-counted string record that string values point to, and the
// string makers and text helpers built on it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/memory_manager.h" // ZQStrDup, ZQStrNDup: the text copies string makers use

struct RValue;

template <typename T>
struct _RefThing;

// A string record: the text (a memory-manager block, or null), how many values
// hold the record, and the text's length up to its first zero (what strlen
// gives and every string operation reads, so a maker handed a length with a
// zero inside it stops the length there). Records live on the ordinary heap;
// the last release frees the text and the record. Reference counts are plain
// integers: values belong to the main thread.
//
// The text of a record that one value alone holds may grow in place
// (AppendInPlace): its block then has room past the zero, and the record is
// the same one afterwards. A record held by two values is never changed.
template <>
struct _RefThing<const char*> {
    const char* m_thing;
    int32_t m_refCount;
    int32_t m_size;

    // A record with count 1 holding a copy of `text` (null gives no text).
    static _RefThing* Create(const char* text);
    // A record with count 1 holding a copy of `length` bytes and a zero.
    static _RefThing* Create(const char* bytes, size_t length);
    // A record with count 1 that takes ownership of a memory-manager text block.
    static _RefThing* Adopt(char* block);
    // The same for a block whose text is known to be `length` bytes long
    // (block[length] is its zero), so a large text is not scanned again.
    static _RefThing* Adopt(char* block, size_t length);

    const char* Get() const { return m_thing; }
    int32_t Size() const { return m_size; }
    void Inc() { ++m_refCount; }
    // Drops one reference; the last one frees the text and the record.
    void Dec();
    // Appends `length` bytes that hold no zero to the text of a record that
    // one value alone holds, in place: a block without room grows to twice
    // its size (at least to what is needed), so a run of appends copies each
    // byte a bounded number of times instead of once an append. `bytes` may
    // lie in this record's own text. False, with nothing changed, for a
    // shared record, one without text, a text that would pass the allocation
    // bound of built-ins (core/base/script_allocation.h) or a block that
    // cannot grow: the caller then takes its general path, which makes a new
    // record or refuses a text past the bound with its error. The block never
    // grows past the bound's longest text and its zero.
    bool AppendInPlace(const char* bytes, size_t length);
};
using RefString = _RefThing<const char*>;

// Releases v (kinds string to vec3), then makes it a string value holding a
// new record with a copy of text (a null text gives a record without text).
RValue* ZQCreateString(RValue* v, const char* text);
// The same without releasing: for a value that holds nothing.
RValue* ZQSetString(RValue* v, const char* text);
// Makes v a string holding the given record itself, which gains a reference
// (the text is not copied). Compiled code passes its constant records: such a
// record keeps one reference of its own for as long as it lives, so the values
// made from it never free it. The first form releases v first; the record is
// taken before the release, so v may already hold it.
RValue* ZQCreateString(RValue* v, RefString* record);
RValue* ZQSetString(RValue* v, RefString* record);
// Makes v (holding nothing) a string of `length` bytes copied from `bytes`.
RValue* ZQSetStringBytes(RValue* v, const char* bytes, size_t length);
