// The external-call built-ins: scripts define native library functions
// themselves (external_define, the fixed-arity external_define0..8), call
// them by the id a definition returned (external_call, external_call0..8)
// and close a library (external_free). Ids are indices of the one native
// function table, shared with the extension packages. Their rows are
// registered among the library's (engine/misc_builtins.cpp, left out with
// g_SteamWorkshop).
#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "io/extensions.h"
#include "io/extensions/native_calls.h"

namespace {

constexpr const char* kDefineFailed = "Error defining an external function.";

// Defines a cdecl function of n arguments; types may be null (all real).
void DefineFixed(RValue& result, RValue* args, int n, const int* types, int resultTypeAt) {
    ZQSetResultReal(result, -1.0);
    int flags[kNativeMaxArguments] = {};
    for (int i = 0; i < n && types != nullptr; ++i) flags[i] = types[i] == 1 ? 1 : 0;
    const char* library = ZQGetString(args, 0);
    const int id = DLL_ScriptMayName(library) ? DLL_Define(library, ZQGetString(args, 1), 0, n, flags,
                                                           ZQGetInt32(args, resultTypeAt) == 1)
                                              : -1;
    ZQSetResultReal(result, id);
    if (id == -1) Error_Show_Action(kDefineFailed, false);
}

// external_defineN for N up to 4: library, name, N types, result type.
template <int N>
BUILTIN(F_ExternalDefineTyped) {
    int types[N > 0 ? N : 1] = {};
    for (int i = 0; i < N; ++i) types[i] = ZQGetInt32(args, 2 + i);
    DefineFixed(result, args, N, types, 2 + N);
}

// external_defineN for N from 5: library, name, result type; every argument real.
template <int N>
BUILTIN(F_ExternalDefineReal) {
    DefineFixed(result, args, N, nullptr, 2);
}

template <int N>
BUILTIN(F_ExternalCallN) {
    const int id = ZQGetInt32(args, 0);
    DLL_Call(id, N, args + 1, &result);
}

BUILTIN(F_ExternalDefine) {
    ZQSetResultReal(result, -1.0);
    // The count is checked before any argument is read.
    if (argc < 5 || argc != ZQGetInt32(args, 4) + 5) {
        Error_Show_Action("Wrong number of arguments to external_define()", false);
        return;
    }
    const int n = argc - 5;
    if (n > kNativeMaxArguments) {
        Error_Show_Action("DLL functions can have at most 16 arguments", false);
        return;
    }
    int types[kNativeMaxArguments] = {};
    for (int i = 0; i < n; ++i) types[i] = ZQGetInt32(args, 5 + i);
    if (n > kNativeMaxStringArguments)
        for (int i = 0; i < n; ++i)
            if (types[i] != 0) {
                Error_Show_Action("DLL functions with more than 4 arguments cannot have string arguments",
                                  false);
                return;
            }
    int flags[kNativeMaxArguments] = {};
    for (int i = 0; i < n; ++i) flags[i] = types[i] == 1 ? 1 : 0;
    const char* library = ZQGetString(args, 0);
    const int id = DLL_ScriptMayName(library) ? DLL_Define(library, ZQGetString(args, 1), ZQGetInt32(args, 2),
                                                           n, flags, ZQGetInt32(args, 3) == 1)
                                              : -1;
    ZQSetResultReal(result, id);
    if (id == -1) Error_Show_Action(kDefineFailed, false);
}

BUILTIN(F_ExternalCall) {
    if (argc < 1) return;
    const int id = ZQGetInt32(args, 0);
    if (id < 0) {
        ZQSetResultReal(result, -1.0);
        return;
    }
    RValue answer = RValue_Undefined();
    DLL_Call(id, argc - 1, args + 1, &answer);
    FREE_RValue(&result);
    result = answer;
}

BUILTIN(F_ExternalFree) {
    DLL_Free(ZQGetString(args, 0));
}

const BuiltinRow kExternal[] = {
    {"external_define", -1, F_ExternalDefine}, {"external_call", -1, F_ExternalCall},
    {"external_free", 1, F_ExternalFree},      {"external_define0", 3, F_ExternalDefineTyped<0>},
    {"external_call0", 1, F_ExternalCallN<0>}, {"external_define1", 4, F_ExternalDefineTyped<1>},
    {"external_call1", 2, F_ExternalCallN<1>}, {"external_define2", 5, F_ExternalDefineTyped<2>},
    {"external_call2", 3, F_ExternalCallN<2>}, {"external_define3", 6, F_ExternalDefineTyped<3>},
    {"external_call3", 4, F_ExternalCallN<3>}, {"external_define4", 7, F_ExternalDefineTyped<4>},
    {"external_call4", 5, F_ExternalCallN<4>}, {"external_define5", 3, F_ExternalDefineReal<5>},
    {"external_call5", 6, F_ExternalCallN<5>}, {"external_define6", 3, F_ExternalDefineReal<6>},
    {"external_call6", 7, F_ExternalCallN<6>}, {"external_define7", 3, F_ExternalDefineReal<7>},
    {"external_call7", 8, F_ExternalCallN<7>}, {"external_define8", 3, F_ExternalDefineReal<8>},
    {"external_call8", 9, F_ExternalCallN<8>},
};

} // namespace

std::span<const BuiltinRow> External_Builtins() {
    return kExternal;
}
