// What the global built-in variables' routines share: the conversions every
// getter and setter uses. The routines and their registration rows live with
// the state they read (core, room, input, the run); the registration
// sequence (world/run/builtin_variable_order.cpp) fixes their ids.
//
// Every getter writes its destination, releasing what it held first, so a
// stale string never survives a read. Setters convert the written value to a
// real first; integers are rint (halves to even) through the one conversion
// helper.
#pragma once

#include <cstdint>

#include "core/base/real_to_int.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"

class CInstance;

namespace builtin_vars {

inline bool Put(RValue* out, double d) {
    FREE_RValue(out);
    *out = RValue_Real(d);
    return true;
}

// A string value holding a copy of the text (null reads as the empty text).
inline bool PutText(RValue* out, const char* text) {
    ZQCreateString(out, text != nullptr ? text : "");
    return true;
}

inline double X(RValue* in) {
    return REAL_RValue(in);
}

inline int32_t Rint(RValue* in) {
    return RealRoundToInt32(REAL_RValue(in));
}

// rint into 32 bits, wrapped: colours above 0x7FFFFFFF keep their bits.
inline uint32_t RintWrapped(RValue* in) {
    return static_cast<uint32_t>(RealRoundToInt64(REAL_RValue(in)));
}

inline bool Flag(RValue* in) {
    return Rint(in) > 0;
}

// The text of a string value, or null for any other kind.
inline const char* StringText(const RValue* in) {
    if (in->Kind() != VALUE_STRING || in->pRefString == nullptr) return nullptr;
    return in->pRefString->Get();
}

// Replaces a held string record with the written value's record (one
// reference added). Only strings are taken: false, nothing changed, else.
inline bool ReplaceRecord(RefString** held, RValue* in) {
    if (in->Kind() != VALUE_STRING) return false;
    RefString* record = in->pRefString;
    if (record != nullptr) record->Inc();
    if (*held != nullptr) (*held)->Dec();
    *held = record;
    return true;
}

inline bool PutRecord(RValue* out, const RefString* record) {
    return PutText(out, record != nullptr ? record->Get() : nullptr);
}

// Indexed slots: an index outside 0-7 (the no-index marker included) is 0.
inline int Slot(int index) {
    return index >= 0 && index < 8 ? index : 0;
}

} // namespace builtin_vars
