// The native call layer: the table of defined functions, library loading
// with the dynamic loader, and the fixed call shapes.
//
// What must stay true: a call never builds a frame at run time. Every
// signature the table accepts (0 to 4 arguments each a double or a text, 5 to
// 16 doubles; a double or a text result) has a shape made by the templates
// below, picked by index; DLL_Define refuses every other signature, so
// DLL_Call can trust the record it reads. A call allocates nothing but the
// copy of a text result.
#include "io/extensions/native_calls.h"

#include <dlfcn.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/console.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/settings/run_settings.h"
#include "core/values/js_convert.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "data/ds_map.h"
#include "world/step/async_events.h"

bool Extension_Call_DLL_Function(int id, int argc, RValue* args, RValue* result);

namespace {

struct DLL_RFunction {
    std::string path; // the resolved library path: the key for sharing and freeing
    void* handle = nullptr;
    std::string symbol;
    void* address = nullptr;
    int convention = 0;
    int argCount = 0;
    int argTypes[kNativeMaxArguments + 1] = {};
    bool resultIsString = false;
};

// Indices are never reused: an id a script holds names the same function
// for the rest of the run.
std::vector<std::unique_ptr<DLL_RFunction>> function_loaded;

// ---- call shapes

template <typename T>
T Pick(size_t i, const double* reals, const char* const* texts) {
    if constexpr (std::is_same_v<T, double>)
        return reals[i];
    else
        return texts[i];
}

template <typename R, typename... A, size_t... I>
R InvokeWith(void* address, [[maybe_unused]] const double* reals, [[maybe_unused]] const char* const* texts,
             std::index_sequence<I...>) {
    return reinterpret_cast<R (*)(A...)>(address)(Pick<A>(I, reals, texts)...);
}

// The shape of N arguments whose bit i in Mask marks argument i a text.
template <typename R, int N, unsigned Mask, typename... A>
R NormalShape(void* address, const double* reals, const char* const* texts) {
    if constexpr (sizeof...(A) == N)
        return InvokeWith<R, A...>(address, reals, texts, std::index_sequence_for<A...>{});
    else if constexpr (((Mask >> sizeof...(A)) & 1u) != 0)
        return NormalShape<R, N, Mask, A..., const char*>(address, reals, texts);
    else
        return NormalShape<R, N, Mask, A..., double>(address, reals, texts);
}

template <typename R>
using NormalFn = R (*)(void*, const double*, const char* const*);

// Entry k of the table: N is the highest power of two at or below k + 1, and
// the mask the rest (0 arguments: entry 0; 1: 1..2; 2: 3..6; 3: 7..14; 4: 15..30).
constexpr int ShapeCount(size_t k) {
    int n = 0;
    while ((size_t{2} << n) <= k + 1) ++n;
    return n;
}
constexpr unsigned ShapeMask(size_t k) {
    return static_cast<unsigned>(k + 1 - (size_t{1} << ShapeCount(k)));
}
constexpr size_t ShapeIndex(int n, unsigned mask) {
    return (size_t{1} << n) - 1 + mask;
}
constexpr size_t kNormalShapes = 31; // 31 for each result kind: the 62 signatures

template <typename R, size_t... K>
constexpr std::array<NormalFn<R>, kNormalShapes> MakeNormalShapes(std::index_sequence<K...>) {
    return {{&NormalShape<R, ShapeCount(K), ShapeMask(K)>...}};
}

constexpr auto kNormalReal = MakeNormalShapes<double>(std::make_index_sequence<kNormalShapes>{});
constexpr auto kNormalText = MakeNormalShapes<const char*>(std::make_index_sequence<kNormalShapes>{});

template <typename R, size_t... I>
R RealShapeWith(void* address, const double* reals, std::index_sequence<I...>) {
    using Fn = R (*)(decltype((void)I, double())...);
    return reinterpret_cast<Fn>(address)(reals[I]...);
}

template <typename R, size_t N>
R RealShape(void* address, const double* reals) {
    return RealShapeWith<R>(address, reals, std::make_index_sequence<N>{});
}

template <typename R>
using RealFn = R (*)(void*, const double*);

template <typename R, size_t... K>
constexpr std::array<RealFn<R>, sizeof...(K)> MakeRealShapes(std::index_sequence<K...>) {
    return {{&RealShape<R, K + 5>...}};
}

constexpr auto kRealReal = MakeRealShapes<double>(std::make_index_sequence<kNativeMaxArguments - 4>{});
constexpr auto kRealText = MakeRealShapes<const char*>(std::make_index_sequence<kNativeMaxArguments - 4>{});

void SetReal(RValue* result, double value) {
    result->kind = VALUE_REAL;
    result->flags = 0;
    result->val = value;
}

// The library keeps its text: the value holds a copy (no text for null).
void SetText(RValue* result, const char* text) {
    ZQCreateString(result, text);
}

// ---- arguments

// The number a value passes as: ints and bools as they are, a string's text
// or an object as the script runtime converts them, anything else 0. Never
// an error: a value that cannot be passed passes as 0.
double ArgumentReal(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: return v.val;
        case VALUE_INT32: return v.v32;
        case VALUE_INT64: return static_cast<double>(v.v64);
        case VALUE_STRING:
        case VALUE_OBJECT: {
            RValue number;
            number.v64 = 0;
            number.flags = 0;
            number.kind = VALUE_UNSET;
            double d = 0.0;
            if (F_JS_ToNumber(number, v) == 0 && number.Kind() == VALUE_REAL) d = number.val;
            FREE_RValue(&number);
            return d;
        }
        default: return 0.0;
    }
}

// A string's own text (valid during the call) or a pointer value; else null.
const char* ArgumentText(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_STRING: return v.pRefString != nullptr ? v.pRefString->Get() : nullptr;
        case VALUE_PTR: return static_cast<const char*>(v.ptr);
        default: return nullptr;
    }
}

// ---- callbacks handed to a library's RegisterCallbacks

void CallbackAddReal(int map, char* key, double value) {
    F_DsMapAdd_Internal(map, key, value);
}

void CallbackAddText(int map, char* key, char* value) {
    F_DsMapAdd_Internal(map, key, static_cast<const char*>(value));
}

using EventCallback = void (*)(int map, int subtype);
using MapCallback = int (*)(int count, ...);
using AddRealCallback = void (*)(int map, char* key, double value);
using AddTextCallback = void (*)(int map, char* key, char* value);
using RegisterCallbacksFn = void (*)(EventCallback, MapCallback, AddRealCallback, AddTextCallback);

std::string ExecutableFolder() {
    std::string exe = GetExeName();
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

// The name's path in the executable's folder or below it, standardised; empty
// when it would leave that folder. The save area and the bundle are confined
// by their own mapping; without this the loader would follow any number of
// ".." to any library on the machine, and from there any symbol.
std::string BesideExecutable(const char* name) {
    std::string folder = FilePath_Standardise(ExecutableFolder());
    if (folder.empty() || folder.back() != '/') folder += '/';
    const std::string path = FilePath_Standardise(folder + name);
    if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return {};
    return path;
}

// The save area's or the bundle's path of a name, through the path mapping
// that every file of theirs goes through.
std::string MappedPath(bool (*map)(char*, int, const char*), const char* name) {
    std::string path(PATH_MAX + std::strlen(name) + 1, '\0');
    if (!map(path.data(), static_cast<int>(path.size()), name)) return {};
    path.resize(std::strlen(path.c_str()));
    return path;
}

// The path with every link resolved, or the path as it stands when it does
// not exist (yet).
std::string Resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string out(real);
    std::free(real);
    return out;
}

// True when the library lies where the game's own code may write: the save
// area (resolved, so that neither a link nor a bundle expanded inside the
// save area lets a written file through) or a place the save whitelist
// opens to writing.
bool InWritablePlace(const std::string& path) {
    if (IsFilenameInWhiteList(g_pSaveWhitelist, path.c_str())) return true;
    const char* prefix = sysGetSavePrePend();
    if (prefix == nullptr || prefix[0] == '\0') return false;
    std::string save = Resolved(prefix);
    if (save.empty() || save.back() != '/') save += '/';
    const std::string real = Resolved(path);
    return real.compare(0, save.size(), save) == 0 || IsFilenameInWhiteList(g_pSaveWhitelist, real.c_str());
}

bool HasOpenHandle(const DLL_RFunction& f) {
    return f.handle != nullptr;
}

} // namespace

void* TryLoadModule(const char* name, std::string* path) {
    path->clear();
    if (name == nullptr || name[0] == '\0') return nullptr;
    // Never the save area: a game's code writes there (a library decoded
    // from a string and saved would run as native code of its own making).
    if (LoadSave::BundleFileExists(name))
        *path = MappedPath(LoadSave::_GetBundleFileName, name);
    else
        *path = BesideExecutable(name);
    // The loader would take an empty path as the program itself.
    if (path->empty()) {
        rel_csol->Output("error trying to load %s - it lies outside the game's folders\n", name);
        return nullptr;
    }
    if (InWritablePlace(*path)) {
        rel_csol->Output("error trying to load %s - it lies where the game's code writes\n", path->c_str());
        path->clear();
        return nullptr;
    }

    for (auto it = function_loaded.rbegin(); it != function_loaded.rend(); ++it)
        if ((*it)->path == *path) {
            if ((*it)->handle != nullptr) return (*it)->handle;
            break;
        }
    void* handle = dlopen(path->c_str(), RTLD_LAZY);
    if (handle == nullptr) {
        const char* why = dlerror();
        rel_csol->Output("error trying to load %s - %s\n", path->c_str(), why != nullptr ? why : "");
    }
    return handle;
}

bool DLL_ScriptMayName(const char* library) {
    if (library == nullptr || (std::strchr(library, '/') == nullptr && std::strchr(library, '\\') == nullptr))
        return true;
    rel_csol->Output("error trying to load %s - a script names a library without a folder\n", library);
    return false;
}

int DLL_Define(const char* library, const char* symbol, int convention, int argc, const int* argTypes,
               bool resultIsString) {
    if (library == nullptr || symbol == nullptr) return -1;
    if (argc > kNativeMaxArguments) return -1;
    // No type flags: every argument real.
    const auto isText = [&](int i) { return argTypes != nullptr && argTypes[i] != 0; };
    if (argc > kNativeMaxStringArguments)
        for (int i = 0; i < argc; ++i)
            if (isText(i)) return -1;

    std::string path;
    void* handle = TryLoadModule(library, &path);
    if (handle == nullptr) {
        const char* dot = std::strrchr(library, '.');
        if (dot == nullptr) return -1;
        const std::string base(library, static_cast<size_t>(dot - library));
        handle = TryLoadModule((base + ".so").c_str(), &path);
        if (handle == nullptr) handle = TryLoadModule(("lib" + base + ".so").c_str(), &path);
        if (handle == nullptr) return -1;
    }

    void* address = dlsym(handle, symbol);
    if (address == nullptr) return -1;
    auto f = std::make_unique<DLL_RFunction>();
    f->path = path;
    f->handle = handle;
    f->symbol = symbol;
    f->address = address;
    f->convention = convention;
    f->argCount = argc;
    for (int i = 0; i < argc; ++i) f->argTypes[i] = isText(i) ? 1 : 0;
    f->resultIsString = resultIsString;
    function_loaded.push_back(std::move(f));

    if (std::strstr(symbol, "RegisterCallbacks") != nullptr) {
        const MapCallback makeMap = CreateDsMap;
        const EventCallback postEvent = CreateAsynEventWithDSMap;
        reinterpret_cast<RegisterCallbacksFn>(address)(postEvent, makeMap, CallbackAddReal, CallbackAddText);
    }
    return static_cast<int>(function_loaded.size()) - 1;
}

void Call_Normal(void* address, int argc, const int* argTypes, bool resultIsString, const double* reals,
                 const char* const* texts, RValue* result) {
    if (ExtDisabled) return;
    unsigned mask = 0;
    for (int i = 0; i < argc; ++i)
        if (argTypes[i] != 0) mask |= 1u << i;
    const size_t shape = ShapeIndex(argc, mask);
    if (resultIsString)
        SetText(result, kNormalText[shape](address, reals, texts));
    else
        SetReal(result, kNormalReal[shape](address, reals, texts));
}

void Call_Normal_std(void* address, int argc, const int* argTypes, bool resultIsString, const double* reals,
                     const char* const* texts, RValue* result) {
    Call_Normal(address, argc, argTypes, resultIsString, reals, texts, result);
}

void Call_Real(void* address, int argc, bool resultIsString, const double* reals, RValue* result) {
    if (ExtDisabled) return;
    const size_t shape = static_cast<size_t>(argc - 5);
    if (resultIsString)
        SetText(result, kRealText[shape](address, reals));
    else
        SetReal(result, kRealReal[shape](address, reals));
}

void Call_Real_std(void* address, int argc, bool resultIsString, const double* reals, RValue* result) {
    Call_Real(address, argc, resultIsString, reals, result);
}

void DLL_Call(int index, int argc, RValue* args, RValue* result) {
    FREE_RValue(result);
    SetReal(result, 0.0);
    if (index < 0 || static_cast<size_t>(index) >= function_loaded.size()) return;
    const DLL_RFunction& f = *function_loaded[static_cast<size_t>(index)];
    // A function taking any number (-1) never matches a call.
    if (argc != f.argCount || f.handle == nullptr) return;

    // Only the first argc entries are read, so only they are filled (zeroing
    // all 17 of each took most of a call's time). Only the form the signature
    // passes is made: a text argument is never converted to a number, which
    // would complain about a text that is not one.
    double reals[kNativeMaxArguments + 1];
    const char* texts[kNativeMaxArguments + 1];
    for (int i = 0; i < argc; ++i) {
        const bool text = f.argTypes[i] != 0;
        texts[i] = text ? ArgumentText(args[i]) : nullptr;
        reals[i] = text ? 0.0 : ArgumentReal(args[i]);
    }
    if (f.convention == 1) {
        if (argc >= 5)
            Call_Real_std(f.address, argc, f.resultIsString, reals, result);
        else
            Call_Normal_std(f.address, argc, f.argTypes, f.resultIsString, reals, texts, result);
    } else {
        if (argc >= 5)
            Call_Real(f.address, argc, f.resultIsString, reals, result);
        else
            Call_Normal(f.address, argc, f.argTypes, f.resultIsString, reals, texts, result);
    }
}

void DLL_Free(const char* path) {
    if (path == nullptr) return;
    void* closing = nullptr;
    for (auto& f : function_loaded) {
        if (f->handle == nullptr || f->path != path) continue;
        if (closing == nullptr) {
            closing = f->handle;
            dlclose(closing);
        }
        f->handle = nullptr;
    }
}

void DLL_Free_All() {
    for (auto& f : function_loaded)
        if (HasOpenHandle(*f)) DLL_Free(std::string(f->path).c_str());
}

int DLL_Count() {
    return static_cast<int>(function_loaded.size());
}

void* DLL_Address(int index) {
    if (index < 0 || static_cast<size_t>(index) >= function_loaded.size()) return nullptr;
    return function_loaded[static_cast<size_t>(index)]->address;
}

void DLL_Reset() {
    DLL_Free_All();
    function_loaded.clear();
}

void Ext_Call(int functionId, int argc, RValue* args, RValue* result) {
    Extension_Call_DLL_Function(functionId - 500000, argc, args, result);
}
