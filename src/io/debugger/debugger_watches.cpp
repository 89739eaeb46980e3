// The debugger's compiled expressions: watches (command 10) and breakpoint
// conditions. The tools compile an expression to bytecode with their own
// ids; the link patches in the runtime's variable and function ids and the
// pushes of the expression's own strings, then runs it in a frame of its own.
//
// What must stay true: an expression is read whole through the checked
// reader before anything runs; every patched place lies inside the code
// (an expression with a place outside it never runs and answers "Unable to
// evaluate"); errors while it runs are kept from the game's error window and
// leave the game's error state as it was found; a step the debugger asked
// for is not taken inside the expression; an expression ends within
// kExpressionBudget branches and calls (one that loops answers "Unable to
// evaluate", and as a breakpoint condition it takes the break, as any
// condition that failed does), and the budget in force before (none for a
// game) is as it was afterwards.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/registries/function_table.h"
#include "core/values/code.h"
#include "core/values/ref_string.h"
#include "core/values/variable_names.h"
#include "io/debugger.h"
#include "io/debugger/debugger_expression.h"
#include "model/instances/instance.h"
#include "vm/bytecode.h"
#include "vm/debug/debug_state.h"
#include "vm/debug_hooks.h"
#include "vm/machine.h"

namespace {

constexpr uint32_t kDebugStringPush = 0xC0070000u;
constexpr const char* kUnableToEvaluate = "Unable to evaluate";
// Branches, calls and resumed handlers one expression may take: far more
// than any watch of a few terms needs, and over in well under a second of a
// frame the game is already stopped or slowed for.
constexpr int64_t kExpressionBudget = 1000000;

// The instance that expressions run as when no bytecode frame is stopped.
CInstance* s_dummyInstance = nullptr;

std::string ReadText(ImageReader& r) {
    const uint32_t length = r.U32();
    const auto* bytes = reinterpret_cast<const char*>(r.Bytes(length));
    return std::string(bytes, strnlen(bytes, length));
}

void ReadPatches(ImageReader& r, std::vector<DebugNamePatch>& out) {
    const uint32_t count = r.Count(8); // each: a name's length word and a place count
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        DebugNamePatch patch;
        patch.name = ReadText(r);
        const uint32_t places = r.Count(4);
        patch.offsets.reserve(places);
        for (uint32_t k = 0; k < places; ++k) patch.offsets.push_back(r.U32());
        out.push_back(std::move(patch));
    }
}

void PutWord(std::vector<uint8_t>& code, uint32_t at, uint32_t word) {
    std::memcpy(code.data() + at, &word, 4);
}
uint32_t GetWord(const std::vector<uint8_t>& code, uint32_t at) {
    uint32_t word = 0;
    std::memcpy(&word, code.data() + at, 4);
    return word;
}

// A word place `at` inside the code: 4 bytes from it fit.
bool Fits(const std::vector<uint8_t>& code, uint64_t at) {
    return at + 4 <= code.size();
}

} // namespace

DebugExpression Debug_ReadExpression(ImageReader& r) {
    DebugExpression e;
    e.text = ReadText(r);
    const uint32_t length = r.U32();
    const uint8_t* bytes = r.Bytes(length);
    e.code.assign(bytes, bytes + length);
    ReadPatches(r, e.variables);
    ReadPatches(r, e.functions);
    const uint32_t strings = r.Count(4);
    e.strings.reserve(strings);
    for (uint32_t i = 0; i < strings; ++i) e.strings.push_back(ReadText(r));
    const uint32_t places = r.Count(4);
    e.stringPlaces.reserve(places);
    for (uint32_t i = 0; i < places; ++i) e.stringPlaces.push_back(r.U32());
    return e;
}

bool Debug_PatchExpression(DebugExpression& e) {
    for (const DebugNamePatch& p : e.variables)
        for (uint32_t at : p.offsets)
            if (!Fits(e.code, uint64_t{at} + 4)) return false;
    for (const DebugNamePatch& p : e.functions)
        for (uint32_t at : p.offsets)
            if (!Fits(e.code, uint64_t{at} + 4)) return false;
    for (uint32_t at : e.stringPlaces)
        if (at < 4 || !Fits(e.code, uint64_t{at} - 4)) return false;

    for (const DebugNamePatch& p : e.variables) {
        const uint32_t id = static_cast<uint32_t>(New_Code_Variable_Find(p.name.c_str())) & 0x0FFFFFFFu;
        for (uint32_t at : p.offsets) PutWord(e.code, at + 4, (GetWord(e.code, at + 4) & 0xF0000000u) | id);
    }
    for (const DebugNamePatch& p : e.functions) {
        int id = -1;
        if (!Code_Function_Find(p.name.c_str(), &id)) id = -1;
        for (uint32_t at : p.offsets) PutWord(e.code, at + 4, static_cast<uint32_t>(id));
    }
    for (uint32_t at : e.stringPlaces) PutWord(e.code, at - 4, kDebugStringPush);
    return true;
}

void ExecuteDebugScript(DebugExpression& e, RValue* out) {
    FREE_RValue(out);
    out->kind = VALUE_UNSET;
    out->v64 = 0;
    out->flags = 0;
    if (!Debug_PatchExpression(e) || e.code.size() < 4 || e.code.size() % 4 != 0) {
        ZQCreateString(out, kUnableToEvaluate);
        return;
    }
    CCode code(-1, false);
    auto* buffer = new VMWriteBuffer(16);
    buffer->Reserve(static_cast<int32_t>(e.code.size()));
    std::memcpy(buffer->Data(), e.code.data(), e.code.size());
    buffer->m_size = static_cast<int32_t>(e.code.size());
    code.m_pVM = buffer;
    code.m_pName = "watch";
    code.m_pText = e.text.c_str();
    code.m_localCount = 0;

    VMExec* stopped = g_pCurrentExec;
    ZQObjectBase* self = nullptr;
    ZQObjectBase* other = nullptr;
    ZQObjectBase* locals = nullptr;
    if (stopped != nullptr) {
        self = stopped->pSelf;
        other = stopped->pOther;
        locals = stopped->pLocals;
    } else {
        if (s_dummyInstance == nullptr) s_dummyInstance = new CInstance(0, 0, 0, -1, false);
        self = other = s_dummyInstance;
    }

    const bool suppressed = g_fSuppressErrors;
    const bool display = option_displayerrors;
    const bool hadError = Code_Error_Occured;
    const VMStepState step = g_VMStep;
    const int64_t budget = g_VMBranchBudget;
    const bool budgetSpent = g_VMBranchBudgetSpent;
    // A budget already in force (a fuzzing run's) bounds the expression too.
    g_VMBranchBudget = budget >= 0 ? std::min(budget, kExpressionBudget) : kExpressionBudget;
    g_VMBranchBudgetSpent = false;
    g_fSuppressErrors = true;
    option_displayerrors = false;
    Code_Error_Occured = false;
    g_VMStep.type = -1;
    g_VMStep.stopNow = false;
    g_pDebugPatchStrings = &e.strings;

    VM::Exec(&code, self, other, out, locals, 0, nullptr, 0, nullptr);

    g_pDebugPatchStrings = nullptr;
    g_pCurrentExec = stopped;
    const bool failed = Code_Error_Occured || g_VMBranchBudgetSpent;
    g_VMBranchBudget = budget;
    g_VMBranchBudgetSpent = budgetSpent;
    g_VMStep = step;
    Code_Error_Occured = hadError;
    g_fSuppressErrors = suppressed;
    option_displayerrors = display;
    if (failed) {
        FREE_RValue(out);
        ZQCreateString(out, kUnableToEvaluate);
    }
}

bool Debug_ExecuteBreakCondition(const uint8_t* condition, int length, double* value) {
    if (condition == nullptr || length <= 0) return false;
    DebugExpression e;
    try {
        ImageReader r(const_cast<uint8_t*>(condition), static_cast<size_t>(length), 0,
                      static_cast<size_t>(length), "breakpoint condition");
        e = Debug_ReadExpression(r);
    } catch (const GameDataError&) {
        return false;
    }
    RValue result{};
    result.kind = VALUE_UNDEFINED;
    ExecuteDebugScript(e, &result);
    const uint32_t kind = result.kind & MASK_KIND_RVALUE;
    const bool ok = kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
    if (ok) *value = REAL_RValue(&result);
    FREE_RValue(&result);
    return ok;
}

void Debug_FreeWatchState() {
    delete s_dummyInstance;
    s_dummyInstance = nullptr;
}
