// What every compiled function of the game shares: the binding record's
// variable and function records (by position), and the few inline helpers
// through which the functions reach their own variables, the globals,
// built-in variables, built-in functions and "with" blocks. Record ids are
// read at every access, so the functions always see what the load bound.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "core/base/stack_trace.h"
#include "core/values/call_gates.h"
#include "core/values/code.h"
#include "core/values/collector.h"
#include "core/values/variables.h"
#include "core/values/zq_rvalue.h"
#include "game/game_ids.h"
#include "game/game_tables.h"
#include "model/instances/instance.h"
#include "world/lifecycle/with_iterator.h"

// The enums are expanded from the rows of game_tables.h.
// clang-format off

// User variable slots (records 0 to 74 of g_Vars).
enum GameSlot : int {
#define X(name) SLOT_##name,
    GAME_USER_VARIABLES(X)
#undef X
    GAME_USER_SLOTS
};
static_assert(GAME_USER_SLOTS == 75);

// Built-in variable records, 75 to 97 of g_Vars.
enum GameBuiltInVar : int {
    GAME_BUILTIN_VARS_BEFORE = GAME_USER_SLOTS - 1, // the first built-in follows the user slots
#define X(name) VAR_##name,
    GAME_BUILTIN_VARIABLES(X)
#undef X
    GAME_VAR_RECORDS
};
static_assert(GAME_VAR_RECORDS == 98);

// Built-in function records, 0 to 57 of g_Funcs.
enum GameFunction : int {
#define X(name) FN_##name,
    GAME_BUILTIN_FUNCTIONS(X)
#undef X
    GAME_FUNC_RECORDS
};
static_assert(GAME_FUNC_RECORDS == 58);

// clang-format on

// Key codes as scripts name them: the virtual-key constants, and a letter
// key by its character (scripts write ord("D")).
inline constexpr int vk_anykey = 1;
inline constexpr int vk_shift = 16;
inline constexpr int vk_escape = 27;
inline constexpr int vk_space = 32;

// The "with" target that selects every live instance.
inline constexpr int WITH_ALL = -3;
// The number of compiled code entries.
#define X(name) +1
inline constexpr int GAME_CODE_ENTRIES = 0 GAME_CODE(X, X);
#undef X
static_assert(GAME_CODE_ENTRIES == 117);

// Fills the runtime's compiled-code record with the game's binding record
// (game_binding.cpp); the corvane program registers it at start-up.
void InitLLVM(SLLVMVars* vars);

// The records the binding record lists (game_binding.cpp).
extern SNameIdRecord g_GameVarRecords[GAME_VAR_RECORDS];
extern SNameIdRecord g_GameFuncRecords[GAME_FUNC_RECORDS];
// The compiled functions in code-entry order.
extern const SCompiledFunction g_VTLFuncs[GAME_CODE_ENTRIES];

// User variable slot `slot` of `object`: its slot array entry, or the cell
// the object makes on demand when it keeps its variables in a map.
inline ZQRValue& Game_Slot(ZQObjectBase* object, int slot) {
    if (object->m_slots != nullptr && slot < object->m_slotCount)
        return ZQRValue::From(object->m_slots[slot]);
    return ZQRValue::From(*object->InternalGetZQVarRef(slot));
}
// A global variable as compiled code uses it: read in place, and every
// write followed by the collector's write barrier for the global object, as
// the runtime's own stores of globals are. The global object is of the
// oldest generation, so a young object stored in a global must become a
// root of its own generation or a collection of that generation frees it.
// Numbers pay one test of the kind; with the collector off the barrier
// returns at once.
class GameGlobalRef {
public:
    explicit GameGlobalRef(ZQRValue& value) : m_value(value) {}
    operator const ZQRValue&() const { return m_value; }
    const ZQRValue& Value() const { return m_value; }
    int32_t ToInt32() const { return m_value.ToInt32(); }

    GameGlobalRef& operator=(const GameGlobalRef& other) {
        m_value = other.m_value;
        return Stored();
    }
    template <typename T>
    GameGlobalRef& operator=(T&& value) {
        m_value = std::forward<T>(value);
        return Stored();
    }
    template <typename T>
    GameGlobalRef& operator+=(const T& value) {
        m_value += value;
        return Stored();
    }
    template <typename T>
    GameGlobalRef& operator-=(const T& value) {
        m_value -= value;
        return Stored();
    }

private:
    GameGlobalRef& Stored() {
        if (RValue_HoldsObject(&m_value)) DeterminePotentialRoot(g_pGlobal, m_value.pObj);
        return *this;
    }
    ZQRValue& m_value;
};
inline GameGlobalRef Game_Global(int slot) {
    return GameGlobalRef(Game_Slot(g_pGlobal, slot));
}

// Argument i of a script, copied; one the caller did not pass reads as
// undefined rather than past the caller's array.
inline ZQRValue Game_Argument(int argc, ZQRValue** args, int i) {
    if (i >= argc || args == nullptr || args[i] == nullptr) return ZQRValue();
    return *args[i];
}

// Built-in variable `var` (a GameBuiltInVar) of self; index is an array
// index or ARRAY_INDEX_NO_INDEX.
inline ZQRValue Game_Get(CInstance* self, int var, int index = ARRAY_INDEX_NO_INDEX) {
    ZQRValue value;
    Variable_GetValue_Direct(self, g_GameVarRecords[var].id, index, &value);
    return value;
}
inline void Game_Set(CInstance* self, int var, int index, ZQRValue value) {
    Variable_SetValue_Direct(self, g_GameVarRecords[var].id, index, &value);
}
// Element `index` of self's user array variable in slot `slot` (through the
// record's bound id, which names the slot).
inline ZQRValue Game_GetElement(CInstance* self, int slot, int index) {
    ZQRValue value;
    Variable_GetValue_Direct(self, g_GameVarRecords[slot].id, index, &value);
    return value;
}
inline void Game_SetElement(CInstance* self, int slot, int index, ZQRValue value) {
    Variable_SetValue_Direct(self, g_GameVarRecords[slot].id, index, &value);
}

// obj.v = value for a built-in variable of another target (an object index
// writes every live instance of it).
inline void Game_SetOn(int target, int var, int index, ZQRValue value) {
    Variable_SetValue(target, g_GameVarRecords[var].id, index, &value);
}

// obj.v for a built-in variable of another target (an object index reads
// its first live instance, an instance id that instance); a target that
// finds no instance reads as undefined.
inline ZQRValue Game_GetOn(int target, int var, int index = ARRAY_INDEX_NO_INDEX) {
    ZQRValue value;
    Variable_GetValue(target, g_GameVarRecords[var].id, index, &value);
    return value;
}
// obj.v for a user variable of another target, by its slot number (the
// compiled constant, not a bound id), read and written as the built-in
// forms above.
inline ZQRValue Game_GetSlotOn(int target, int slot, int index = ARRAY_INDEX_NO_INDEX) {
    ZQRValue value;
    ZQVTL_Variable_GetValue(target, slot, index, &value);
    return value;
}
inline void Game_SetSlotOn(int target, int slot, int index, ZQRValue value) {
    ZQVTL_Variable_SetValue(target, slot, index, &value);
}

// Calls built-in function record `fn` (a GameFunction) through the function
// table with the given arguments; the result is a fresh value each call.
inline ZQRValue Game_Call(CInstance* self, CInstance* other, int fn,
                          std::initializer_list<ZQRValue*> args = {}) {
    ZQRValue result;
    ZQVTL_CallLegacyFunction(self, other, result, static_cast<int>(args.size()), g_GameFuncRecords[fn].id,
                             const_cast<ZQRValue**>(args.begin()));
    return result;
}

// A "with" block: construct it, run the body while Next() is true, and the
// destructor puts self and other back, also when the body ends by exception.
//     for (GameWith with(self, other, target); with.Next();) body(with.Self(), with.Other());
class GameWith {
public:
    GameWith(CInstance* self, CInstance* other, int target) : m_self(self), m_other(other) {
        m_count = ZQVTL_NewWithIterator(&m_it, &m_self, &m_other, target);
    }
    ~GameWith() { ZQVTL_DeleteWithIterator(&m_it, &m_self, &m_other); }
    GameWith(const GameWith&) = delete;
    GameWith& operator=(const GameWith&) = delete;

    // True while there is an instance to visit (the first call starts at the
    // first one the iterator selected).
    bool Next() {
        if (!m_started) {
            m_started = true;
            return m_count > 0;
        }
        return ZQVTL_WithIteratorNext(&m_it, &m_self, &m_other);
    }
    CInstance* Self() const { return static_cast<CInstance*>(m_self); }
    CInstance* Other() const { return static_cast<CInstance*>(m_other); }

private:
    SWithIterator m_it;
    ZQObjectBase* m_self;
    ZQObjectBase* m_other;
    int m_count = 0;
    bool m_started = false;
};

// The stack frame every compiled function opens on entry: linked in front
// of the head, reporting line 1 (the compiled code records no other line),
// unlinked on every exit.
struct GameFrame : SZQStackTrace {
    explicit GameFrame(const char* name) : SZQStackTrace(name, 1) {}
};
