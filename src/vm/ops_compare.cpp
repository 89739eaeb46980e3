// Comparisons (`DoSet`) and branches.
//
// Typed kinds 1 to 6 compare a difference d = left - right against the
// tolerance g_VTLMathEpsilon; a NaN difference makes less, less-or-equal
// and not-equal true. Texts compare byte-wise with no tolerance. Arrays,
// pointers and objects compare by identity: their full pointers, so two
// distinct objects never compare equal because their low halves match.
// Kinds 7 to 15 are the script operators' comparisons.
//
// Branch targets were checked when the code was pre-decoded: a branch only
// ever lands on an instruction word or the end of the code.
#include <cmath>
#include <cstring>

#include "core/values/zq_rvalue.h"
#include "vm/arithmetic.h"
#include "vm/bytecode.h"
#include "vm/compare_kind.h"
#include "vm/exceptions.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"
#include "vm/objects/comparisons.h"
#include "vm/objects/conversions.h"
#include "vm/objects/properties.h"

namespace {

// Refined operand types of the typed comparisons.
enum : uint32_t { C_DOUBLE, C_INT, C_LONG, C_BOOL, C_STRING, C_UNDEFINED, C_OTHER };

// One operand of a typed comparison after refinement. Only the field that matches `type` is read.
// `d` holds doubles. `l` holds ints, longs, bools, object identities and the bits of undefined.
// `s` holds the string record, which may be null.
struct Side {
    uint32_t type = C_OTHER;
    double d = 0;
    int64_t l = 0;
    const RefString* s = nullptr;
};

// Reads an operand in place and never pops it; DoSet releases it later. A declared type maps
// straight onto a refined type. A variable is refined by the kind of the value it holds. Returns
// false only for a malformed or unhandled variable, after the error has been reported. `first`
// picks the message for the top operand (:1:) or for the one below it (:2:).
bool ReadSide(VMExec* exec, const uint8_t* p, uint32_t declared, Side* out, bool first) {
    switch (declared) {
        case eVMT_Double: out->type = C_DOUBLE, out->d = VM_ReadF64(p); return true;
        case eVMT_Float: out->type = C_DOUBLE, out->d = VM_ReadF32(p); return true;
        case eVMT_Int: out->type = C_INT, out->l = VM_ReadI32(p); return true;
        case eVMT_Long: out->type = C_LONG, out->l = VM_ReadI64(p); return true;
        case eVMT_Bool: out->type = C_BOOL, out->l = VM_ReadI32(p); return true;
        case eVMT_String: out->type = C_STRING, out->s = VM_PeekString(exec, p); return true;
        case eVMT_Undefined: out->type = C_UNDEFINED; return true;
        case eVMT_Variable: {
            const char* malformed = first ? "DoSet :1: Malformed variable" : "DoSet :2: Malformed variable";
            RValue v;
            if (!VM_PeekValue(exec, p, &v, malformed)) return false;
            switch (v.Kind()) {
                case VALUE_REAL:
                // A boolean held in a value is refined as a double, so it takes the
                // double-with-numeric path. A declared bool is refined as C_BOOL and takes the
                // bool paths.
                case VALUE_BOOL: out->type = C_DOUBLE, out->d = v.val; return true;
                case VALUE_INT32: out->type = C_INT, out->l = v.v32; return true;
                case VALUE_ARRAY:
                case VALUE_PTR:
                case VALUE_OBJECT:
                    out->type = C_LONG;
                    // The whole pointer is widened to 64 bits, so identities that differ only in
                    // their high half still compare unequal.
                    out->l = static_cast<int64_t>(reinterpret_cast<intptr_t>(v.ptr));
                    return true;
                case VALUE_INT64: out->type = C_LONG, out->l = v.v64; return true;
                case VALUE_STRING: out->type = C_STRING, out->s = v.pRefString; return true;
                // Undefined keeps its 32 payload bits; two undefined operands are later compared
                // by those bits.
                case VALUE_UNDEFINED: out->type = C_UNDEFINED, out->l = v.v32; return true;
                default: VM_Error(exec, "%s", malformed); return false;
            }
        }
        // Any other declared type becomes C_OTHER. TypedCompare then reaches its final fallback
        // for it.
        default: out->type = C_OTHER; return true;
    }
}

// The exact difference of two integers as a double (no overflow).
double IntDifference(int64_t a, int64_t b) {
    int64_t d;
    // The builtin returns true when the int64 subtraction overflows. Example: 5 - 3 gives 2.0
    // here. INT64_MAX - (-1) overflows and is computed in doubles instead, giving about 9.22e18.
    if (!__builtin_sub_overflow(a, b, &d)) return static_cast<double>(d);
    return static_cast<double>(a) - static_cast<double>(b);
}

// Only forwards to VM_TypedKind, which decides from the kind, the difference and the tolerance
// whether the comparison holds.
bool Kind(uint32_t kind, double d, double epsilon) {
    return VM_TypedKind(kind, d, epsilon);
}

// `a` is the left (deeper) operand and `b` the right (top) one, because DoSet passes them in that
// order. So the difference is always left minus right. The rules are tried in order, and the first
// pairing that matches decides.
bool TypedCompare(uint32_t kind, const Side& a, const Side& b) {
    const double eps = g_VTLMathEpsilon;
    const uint32_t ta = a.type, tb = b.type;
    auto numeric = [](uint32_t t) { return t == C_DOUBLE || t == C_INT || t == C_LONG; };
    // A double against an int or long is compared in doubles. Example: C_INT 3 against C_DOUBLE
    // 2.5 gives a difference of 0.5.
    if ((ta == C_DOUBLE && numeric(tb)) || (tb == C_DOUBLE && numeric(ta))) {
        auto value = [](const Side& s) { return s.type == C_DOUBLE ? s.d : static_cast<double>(s.l); };
        return Kind(kind, VMArith::Sub(value(a), value(b)), eps);
    }
    // Ints, bools and longs compare as exact integers. A long paired with a bool is excluded here
    // and falls through to the final rule.
    if ((ta == C_INT || ta == C_BOOL || ta == C_LONG) && (tb == C_INT || tb == C_BOOL || tb == C_LONG) &&
        !((ta == C_LONG && tb == C_BOOL) || (ta == C_BOOL && tb == C_LONG)))
        return Kind(kind, IntDifference(a.l, b.l), eps);
    // The difference is truncated toward zero. Example: 1.7 against true gives trunc(0.7) = 0, the
    // same difference as equal operands.
    if (ta == C_DOUBLE && tb == C_BOOL) return Kind(kind, std::trunc(a.d - static_cast<double>(b.l)), eps);
    if (ta == C_BOOL && tb == C_DOUBLE) return Kind(kind, std::trunc(static_cast<double>(a.l) - b.d), eps);
    // A string counts as 1 whenever its record pointer is non-null, whatever its text. Example:
    // true against any string with a record gives 0.
    if (ta == C_BOOL && tb == C_STRING)
        return Kind(kind, static_cast<double>(a.l - (b.s != nullptr ? 1 : 0)), eps);
    if (ta == C_STRING && tb == C_BOOL)
        return Kind(kind, static_cast<double>((a.s != nullptr ? 1 : 0) - b.l), eps);
    // Both payloads are read as signed 32-bit values, and the subtraction is done in 64 bits so it
    // cannot overflow.
    if (ta == C_UNDEFINED && tb == C_UNDEFINED)
        return Kind(
            kind,
            static_cast<double>(static_cast<int32_t>(a.l) - static_cast<int64_t>(static_cast<int32_t>(b.l))),
            eps);
    if (ta == C_STRING && tb == C_STRING) {
        // A text is missing when it has no record or its record holds no buffer.
        const bool missingA = a.s == nullptr || a.s->m_thing == nullptr;
        const bool missingB = b.s == nullptr || b.s->m_thing == nullptr;
        const char* x = VM_Text(a.s);
        const char* y = VM_Text(b.s);
        int c;
        // Example: a missing `a` against "x" gives c = 1. A missing `a` against an empty text
        // falls through to strcmp of the two texts.
        if (missingA != missingB && (missingA ? y[0] : x[0]) != '\0')
            c = missingA ? 1 : -1; // a missing text against a non-empty one counts as greater
        else
            c = std::strcmp(x, y);
        // A zero tolerance makes the sign of strcmp's result decide exactly.
        return Kind(kind, static_cast<double>(c), 0.0);
    }
    // Every pairing not matched above (C_OTHER, a long with a bool, a string with a number,
    // undefined with anything else) is true for kind 4 only.
    return kind == 4;
}

// Releases what an operand item holds.
void Release(VMExec* exec, uint8_t* p, uint32_t declared) {
    // Drops the operand item at `p` and what it owns. A string item drops its record's reference,
    // and a variable item releases its value. Other declared types numbered up to eVMT_String drop
    // their byte size. Types numbered above it release nothing.
    if (declared == eVMT_String) {
        VM_ReleaseString(exec, p);
    } else if (declared == eVMT_Variable) {
        VM_ReleaseValue(exec, p);
    } else if (declared <= eVMT_String) {
        VM_Drop(exec, p, ParamSizeOnStack(static_cast<int>(declared)));
    }
}

// Boxes an operand for the script kinds: int32, int64 and float as reals, a
// boolean as a bool value, a string as a string value (a counted copy).
RValue Boxed(VMExec* exec, const uint8_t* p, uint32_t declared) {
    // The caller owns the returned value and must free it. The stack item is left untouched and is
    // released separately by Release. `flags` is cleared for the values built field by field here.
    RValue v;
    v.flags = 0;
    switch (declared) {
        case eVMT_Double: return RValue_Real(VM_ReadF64(p));
        case eVMT_Float: return RValue_Real(VM_ReadF32(p));
        case eVMT_Int: return RValue_Real(VM_ReadI32(p));
        case eVMT_Long: return RValue_Real(static_cast<double>(VM_ReadI64(p)));
        // The result is 0.0 or 1.0 with kind VALUE_BOOL, whatever nonzero int the item held.
        case eVMT_Bool: v.val = VM_ReadI32(p) != 0 ? 1.0 : 0.0, v.kind = VALUE_BOOL; return v;
        case eVMT_String: {
            RefString* record = VM_PeekString(exec, p);
            if (record != nullptr) {
                // The extra count belongs to the box, so freeing the box and releasing the stack
                // item each drop one reference.
                record->Inc();
                v.pRefString = record;
                v.kind = VALUE_STRING;
                return v;
            }
            // A null record is boxed through ZQSetString from a null text, not left as a null
            // string pointer.
            ZQSetString(&v, static_cast<const char*>(nullptr));
            return v;
        }
        case eVMT_Variable: {
            RValue raw, copy;
            // COPY_RValue gives the box its own reference, independent of the stack item.
            VM_LoadValue(p, &raw);
            COPY_RValue(&copy, &raw);
            return copy;
        }
        case eVMT_Undefined: return RValue_Undefined();
        // An unknown declared type is boxed as unset. ScriptCompare then reports it as a missing
        // variable.
        default: v.v64 = 0, v.kind = VALUE_UNSET; return v;
    }
}

// True only for a defined, nonzero result. An undefined result, which the ECMAScript abstract
// relational comparison yields when an operand is NaN, makes both this test and the next one
// false.
bool RelationalTrue(const RValue& r) {
    return r.Kind() != VALUE_UNDEFINED && REAL_RValue(&r) != 0.0;
}
bool RelationalNeitherUndefinedNorTrue(const RValue& r) {
    return r.Kind() != VALUE_UNDEFINED && REAL_RValue(&r) == 0.0;
}

// The script kinds 7 to 15. False when nothing is to be pushed.
bool ScriptCompare(uint32_t kind, RValue& left, RValue& right, bool* out) {
    // Any unset operand raises a ReferenceError and pushes nothing. The message wording depends on
    // the group the kind falls in: up to 10, exactly 11, 12 to 13, or above.
    const bool unsetLeft = left.Kind() == VALUE_UNSET, unsetRight = right.Kind() == VALUE_UNSET;
    if (unsetLeft || unsetRight) {
        const char* message;
        if (kind <= 10)
            message = "could not find lhs variable on assignment";
        else if (kind == 11)
            message =
                unsetLeft ? "could not find variable before 'in'" : "could not find variable after 'in'";
        else if (kind <= 13)
            message = unsetLeft ? "could not find variable before comparison"
                                : "could not find variable after comparison";
        else
            message = unsetLeft ? "could not find variable before '==='/'!=='"
                                : "could not find variable after '==='/'!=='";
        JSThrowReferenceError(message);
        return false;
    }
    // `r` starts defined, so the free at the end is valid on paths that never fill it (kinds 11,
    // 14, 15).
    RValue r = RValue_Undefined();
    int status = 0;
    switch (kind) {
        case 7:
        case 10:
            // Kinds 7 and 10 compare left against right with left converted first. Kind 7 needs a
            // true result; kind 10 needs a defined false one. This is the standard's pattern for <
            // and >=.
            status = JS_Global_abstractRelationalComparison(&r, &left, &right, true);
            if (status != 0) break;
            *out = kind == 7 ? RelationalTrue(r) : RelationalNeitherUndefinedNorTrue(r);
            break;
        case 8:
        case 9:
            // The operands are swapped, and the flag passed as false keeps left's conversion
            // first. Kind 8 needs a true result and kind 9 a defined false one, the standard's
            // pattern for > and <=.
            status = JS_Global_abstractRelationalComparison(&r, &right, &left, false);
            if (status != 0) break;
            *out = kind == 8 ? RelationalTrue(r) : RelationalNeitherUndefinedNorTrue(r);
            break;
        case 11: {
            // `in` needs the right side to be a non-null object; otherwise a TypeError is raised
            // and nothing is pushed.
            if (right.Kind() != VALUE_OBJECT || right.pObj == nullptr) {
                JSThrowTypeError("right-hand side of in operator must be an object");
                return false;
            }
            RValue name = RValue_Undefined();
            // The left side is converted to a string to name the property. If that fails and no
            // exception is already unwinding, a TypeError is raised.
            if (F_JS_ToString(name, left) != 0 || name.Kind() != VALUE_STRING) {
                FREE_RValue(&name);
                if (!g_fDoExceptionUnwind)
                    JSThrowTypeError("could not convert left-hand side of in operator to a string");
                return false;
            }
            *out = JS_HasProperty(right.pObj, VM_Text(name.pRefString));
            FREE_RValue(&name);
            break;
        }
        case 12:
        case 13:
            r = RValue_Real(0.0);
            // `r.val` is read directly below, which is why `r` was preset to a real 0. Kind 12 is
            // true when the comparison reports equality, and kind 13 when it does not.
            status = JS_Global_abstractEqualityComparison(&r, &left, &right);
            if (status != 0) break;
            *out = (r.val != 0.0) == (kind == 12);
            break;
        // Strict equality returns its answer directly and needs no result value.
        case 14: *out = JS_Global_abstractStrictEqualityComparison(&left, &right); break;
        case 15: *out = !JS_Global_abstractStrictEqualityComparison(&left, &right); break;
        default: *out = false; break;
    }
    FREE_RValue(&r);
    // A result is pushed only when the comparison succeeded and no exception began unwinding
    // during a conversion.
    return status == 0 && !g_fDoExceptionUnwind;
}

} // namespace

// The top operand (type t1) is at sp and the one below it (type t2) at sp + s1. Both are consumed.
// A 4-byte 0 or 1 is then written into the space they free. Kinds 0 to 6 compare typed, and the
// others are script operators. Returns null on a missing or malformed operand. When a script
// comparison fails, it returns the stack with the operands removed and nothing pushed.
VM_HANDLER(DoSet) {
    (void)operand;
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const int s1 = ParamSizeOnStack(static_cast<int>(t1)), s2 = ParamSizeOnStack(static_cast<int>(t2));
    // Both operands must be present before either is read.
    if (!VM_Has(exec, sp, s1 + s2)) return nullptr;
    const uint32_t kind = VM_Variant(word);
    uint8_t* base = sp + s1 + s2;
    bool result = false;
    // `base` is just above both operands. Example: two 16-byte values give base = sp + 32, and the
    // result lands at sp + 28.
    if (kind <= 6) {
        Side first, second;
        if (!ReadSide(exec, sp, t1, &first, true) || !ReadSide(exec, sp + s1, t2, &second, false))
            return nullptr;
        // Kind 0 is never true. The deeper operand is passed first, so the difference is the
        // deeper operand minus the top one.
        result = kind != 0 && TypedCompare(kind, second, first);
    } else {
        // Variable operands are validated before boxing, because Boxed loads a variable without
        // checking it.
        if (t1 == eVMT_Variable) {
            RValue probe;
            if (!VM_PeekValue(exec, sp, &probe, "DoSet :1: Malformed variable")) return nullptr;
        }
        if (t2 == eVMT_Variable) {
            RValue probe;
            if (!VM_PeekValue(exec, sp + s1, &probe, "DoSet :2: Malformed variable")) return nullptr;
        }
        // The top item is the right-hand operand and the deeper one the left-hand operand, the
        // same order as the typed path.
        RValue right = Boxed(exec, sp, t1);
        RValue left = Boxed(exec, sp + s1, t2);
        bool ok = ScriptCompare(kind, left, right, &result);
        // The boxes are always freed. The stack items are released separately, on both the failure
        // path and the success path.
        FREE_RValue(&left);
        FREE_RValue(&right);
        if (!ok) {
            Release(exec, sp, t1);
            Release(exec, sp + s1, t2);
            // Nothing is pushed: the pending exception or reported error ends the operation here.
            return base;
        }
    }
    Release(exec, sp, t1);
    Release(exec, sp + s1, t2);
    // The stack grows down from pStack, so at least 4 bytes must remain above it for the result.
    if (base - exec->pStack < 4) return VM_StackOverflow(exec);
    VM_WriteI32(exec, base - 4, result ? 1 : 0);
    return base - 4;
}

namespace {

// Each taken branch spends one budget step. When the budget runs out, the frame is stopped and
// control does not move. Branches never touch the stack, so `sp` is returned as it came.
inline uint8_t* Jump(uint32_t word, uint8_t* sp, VMExec* exec) {
    if (!VM_TakeBudgetStep()) {
        VM_StopFrame(exec);
        return sp;
    }
    // The distance counts 4-byte words from the branch's own offset. Example: offset 40 with
    // distance -3 gives target 28, which is entry 7 of the offset map.
    const int32_t target = exec->currentOffset + 4 * VM_BranchDistance(word);
    exec->pc = target;
    // Both pc and the pre-decoded index are moved so the dispatch loop resumes at the target's
    // entry.
    exec->nextIndex = exec->OffsetMap()[target / 4];
    return sp;
}

} // namespace

VM_HANDLER(DoBranch) {
    (void)operand;
    return Jump(word, sp, exec);
}

VM_HANDLER(DoBranchTrue) {
    (void)operand;
    // The 4-byte condition is popped whether or not the branch is taken.
    if (!VM_Has(exec, sp, 4)) return nullptr;
    const int32_t v = VM_ReadI32(sp);
    VM_Drop(exec, sp, 4);
    sp += 4;
    // `sp` is already past the condition, so the jump and the fall-through both leave it popped.
    return v != 0 ? Jump(word, sp, exec) : sp;
}

VM_HANDLER(DoBranchFalse) {
    (void)operand;
    if (!VM_Has(exec, sp, 4)) return nullptr;
    const int32_t v = VM_ReadI32(sp);
    VM_Drop(exec, sp, 4);
    sp += 4;
    // The same as DoBranchTrue, but the branch is taken on zero.
    return v == 0 ? Jump(word, sp, exec) : sp;
}
