// Calling a built-in by script name in tests, the library's general ones and
// the resource built-ins of every owner (LibraryBuiltin_Find): the handler is
// found as registration finds it and run inside a call scope, as the call
// gate runs it, with values that release themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/zq_rvalue.h"
#include "library/library_builtins.h"

inline ZQRValue CallBuiltin(const char* name, std::vector<ZQRValue> args = {}, CInstance* self = nullptr,
                            CInstance* other = nullptr) {
    TRoutine routine = LibraryBuiltin_Find(name);
    ZQRValue result;
    EXPECT_NE(routine, nullptr) << name;
    if (routine == nullptr) return result;
    RFunction entry{};
    std::strncpy(entry.f_name, name, sizeof entry.f_name - 1);
    int argc = static_cast<int>(args.size());
    ZQBuiltinCall call(&entry, args.data(), argc);
    routine(result, self, other, argc, args.data());
    return result;
}

// The same for a built-in found in the function table, as registration
// left it (its own entry, so the call scope names it), called by `self` with
// `other`.
inline ZQRValue CallRegistered(const char* name, std::vector<ZQRValue> args = {}, CInstance* self = nullptr,
                               CInstance* other = nullptr) {
    ZQRValue result;
    const int id = Function_Find(name);
    EXPECT_GE(id, 0) << name;
    if (id < 0) return result;
    RFunction& entry = the_functions[id];
    const int argc = static_cast<int>(args.size());
    ZQBuiltinCall call(&entry, args.data(), argc);
    entry.f_routine(result, self, other, argc, args.data());
    return result;
}

// The value makers and the text reader live in a namespace of their own:
// tests/support/test_values.h declares helpers of the same names with other
// return types, and both kinds of test link into one program.
namespace library_call {

inline ZQRValue Int64(int64_t n) {
    return ZQRValue::FromInt64(n);
}
inline ZQRValue Bool(bool b) {
    return ZQRValue::FromBool(b);
}

// The text of a string value ("<kind N>" for any other kind, so a test that
// expects text fails readably).
inline std::string Text(const RValue& v) {
    if (v.Kind() != VALUE_STRING) return "<kind " + std::to_string(v.Kind()) + ">";
    return v.pRefString != nullptr && v.pRefString->Get() != nullptr ? v.pRefString->Get() : "";
}

} // namespace library_call
using namespace library_call;

// Sets an environment variable for the test process and puts the previous
// value (or its absence) back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* saved = std::getenv(name);
        m_had = saved != nullptr;
        if (m_had) m_saved = saved;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (m_had)
            setenv(m_name.c_str(), m_saved.c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_saved;
    bool m_had = false;
};
