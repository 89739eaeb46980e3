// The buffer built-ins' registration table (library/buffer_builtins.cpp), in
// the fixed order of their ids, and compiled code's direct buffer_write.
// InitBufferFunctions, which registers the rows, is declared with the other
// registrars in library/library_builtins.h.
#pragma once

#include <span>

#include "core/registries/function_table.h"

std::span<const BuiltinRow> BufferFunctions_Order();

// What buffer_write does, for compiled code: the buffer's Write result, or -1
// (reported as "Illegal Buffer Index") when the index names no buffer.
int ZQVTL_BUFFER_Write(int buffer, int type, const ZQRValue& value);
