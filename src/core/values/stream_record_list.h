// The old stream form of a resource list, shared by every kind stored in it:
// a version word, a count, then one entry per index.
#pragma once

#include <cstdint>
#include <functional>

class CStream;

// Version 800 stores each entry as its own compressed record; `plainVersion`
// stores the entries one after the other in the stream. Either way an entry
// opens with a "present" word, and only a present entry goes to `readEntry`.
// `begin` gets the count (cut to what the bytes left can hold) before the
// first entry. Everything the entries inflate, the records and whatever
// `readEntry` takes out of `inflateBudget`, adds up to at most
// `inflateLimit`, so many small records cannot add up to many times it.
// False, with the walk stopped there, for an unknown version (named on the
// debug console after `caller`), a record that does not inflate, or a
// `begin` or `readEntry` that fails.
bool Stream_ReadRecordList(
    CStream* stream, const char* caller, int plainVersion, int64_t inflateLimit,
    const std::function<bool(int32_t count)>& begin,
    const std::function<bool(int32_t index, CStream* entry, int64_t& inflateBudget)>& readEntry);
