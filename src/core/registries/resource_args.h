// What the resource built-in families of every owner share: the argument
// reads, and the rows every kind of resource has (exists, name, a number of
// the resource or a fixed answer when the index names none), each a BUILTIN.
#pragma once

#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"

namespace resource_args {

inline void Real(RValue& result, double v) {
    ZQSetResultReal(result, v);
}

inline int Int(const RValue* args, int i) {
    return ZQGetInt32(args, i);
}

inline float Float(const RValue* args, int i) {
    return ZQGetFloat(args, i);
}

// The text of argument i; "" for a value that is no text.
inline const char* Text(const RValue* args, int i) {
    const char* s = ZQGetString(args, i);
    return s != nullptr ? s : "";
}

// A number of `found`, or `missing` when the lookup found nothing.
template <typename T, typename Get>
void NumberOf(RValue& result, const T* found, double missing, Get get) {
    Real(result, found != nullptr ? static_cast<double>(get(*found)) : missing);
}

} // namespace resource_args

// `exists_of` and `name_of` take the index of argument 0.
#define ZQ_RESOURCE_EXISTS(name, exists_of)                                                                  \
    BUILTIN(name) {                                                                                          \
        Real(result, exists_of(Int(args, 0)) ? 1 : 0);                                                       \
    }
#define ZQ_RESOURCE_NAME(name, name_of)                                                                      \
    BUILTIN(name) {                                                                                          \
        ZQCreateString(&result, name_of(Int(args, 0)));                                                      \
    }

// A number query on what `lookup` finds for argument 0, seen in `expr` as
// `var`; `missing` when it finds nothing. `args` stays in reach of `expr`.
#define ZQ_RESOURCE_QUERY(name, Type, lookup, var, missing, expr)                                            \
    BUILTIN(name) {                                                                                          \
        NumberOf(result, static_cast<const Type*>(lookup(Int(args, 0))), missing, [args](const Type& var) {  \
            (void)args;                                                                                      \
            return expr;                                                                                     \
        });                                                                                                  \
    }
