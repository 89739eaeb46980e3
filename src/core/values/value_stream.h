// Value records in a memory stream: the layout in which the data structures'
// text forms carry their values (a kind word, then a payload by kind). The
// saved-game layout over binary buffers is another one (RValue::Serialise).
//
// What must stay true: every record takes at least four bytes of the stream,
// so a count read from the data is clamped to a quarter of the bytes left
// before anything is sized by it; nothing read ever becomes a pointer, a mark
// or an object; and array nesting stops at kMaxStreamValueNesting, so reading
// never recurses deeper than that however the bytes are made.
#pragma once

#include <cstdint>

class CStream;
struct RValue;

// How a value record is laid out, by the version of the text that holds it.
enum ValueReadMode : int {
    VALUE_READ_CURRENT = 0,  // kind word and the payload of that kind
    VALUE_READ_LEGACY = 1,   // kind word, a real and a string: the string is kept
    VALUE_READ_PREVIOUS = 2, // kind word; only reals, strings and arrays carry a payload
};

// Arrays inside arrays deeper than this are neither written nor read: the
// writer writes such an array (and an array met again inside itself) as
// undefined, and the reader takes one as the end of the data.
inline constexpr int kMaxStreamValueNesting = 64;

// Appends one value record. Kinds without a record (vec3, object, vec4,
// vec44, accessor, null, iterator, unset, and every value carrying a list or
// map mark) are written as their kind word alone, with the line "Attempting
// to WriteValue for unsupported type %d" on the debug console. A pointer is
// written as its low 32 bits in an int64.
void WriteValue(CStream& stream, const RValue& value);

// The bytes WriteValue appends for value, measured without writing: exact
// while the count stays within `limit`. The walk over arrays stops once the
// count passes `limit` (the answer is then the count so far, beyond
// `limit`), so measuring costs no more than writing `limit` bytes would,
// however often a large array is held.
int64_t ValueRecordBytes(const RValue& value, int64_t limit);

// Releases value, sets it undefined and reads one record into it. Past the
// end of the data a record reads as the real 0. In the current mode an
// unsupported kind word gives undefined and the line "Attempting to
// ReadValue for unsupported type %d" on the debug console; a pointer record
// gives the int64 of its low 32 bits, never an address.
void ReadValue(RValue& value, CStream& stream, int mode);

// A count of items that each take at least `bytesPerItem` bytes of what is
// left of the stream: a negative count reads as 0, a count the bytes left
// cannot hold as the most they can.
int32_t ReadStreamCount(CStream& stream, int64_t bytesPerItem);
