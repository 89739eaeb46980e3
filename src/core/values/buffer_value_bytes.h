// Inside the buffer module: a typed value as the bytes a buffer stores, and
// those bytes turned back into a value. Typed writes, pokes and fills share
// the first, typed reads and peeks the second, so the conversions cannot
// drift apart.
#pragma once

#include <cstddef>

#include "core/values/buffer.h"

struct BufferValueBytes {
    unsigned char local[8];     // numbers, little-endian as the processor holds them
    const unsigned char* bytes; // local, or a string's own text
    size_t size;                // including a string's terminating zero
};

// The value's bytes for data type `type`, converted as the argument getters
// read it. With `intsFromInt32` every integer type up to 32 bits takes the low
// bytes of the int32 getter (the fill's rule). False, with nothing to store,
// for an unknown type, f16, and a string or text value without text.
bool Buffer_ValueBytes(eBuffer_Type type, RValue* value, bool intsFromInt32, BufferValueBytes* out);
// `out` (holding nothing that needs freeing) becomes the value SizeOf(type)
// bytes hold. Strings, text, f16 and unknown types give nothing: out is left
// as it is.
void Buffer_BytesToValue(eBuffer_Type type, const unsigned char* bytes, RValue* out);
