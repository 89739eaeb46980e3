// Arithmetic, logic and conversion: the typed forms driven by the declared
// types of the word, and the forms with script-operator semantics selected
// by the variant bits.
//
// Typed binary operations: the declared pair sizes the operands and the
// result slot (16 bytes when either is a value); a declared value is
// refined by its kind, and the refined pair picks the operation. Integer
// division and remainder of the most negative integer by -1 wrap (the
// quotient is the dividend, the remainder 0) instead of trapping; string
// repetition is capped. Results replace the operands at the deepest end of
// the space they took.
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/base/script_allocation.h"
#include "core/values/js_convert.h"
#include "vm/arithmetic.h"
#include "vm/bytecode.h"
#include "vm/exceptions.h"
#include "vm/handlers.h"
#include "vm/machine_stack.h"
#include "vm/objects/conversions.h"

namespace {

// One operand as the typed forms see it after refinement.
struct Scalar {
    // Set to the declared type, then narrowed by ReadOperand when the declaration is
    // eVMT_Variable, so Compute sees eVMT_Double, _Float, _Int, _Long, _Bool, _String or some
    // other declared type it has no form for. Only the field matching it is read: d, f, l (int32,
    // int64 and bool alike) or s.
    uint32_t type = eVMT_Double; // refined type
    double d = 0;
    int64_t l = 0; // int32, int64 and bool
    float f = 0;
    // Read without taking a reference. The operand item on the stack still holds the string while
    // Compute reads it, which is why Binary releases operands only after Compute.
    RefString* s = nullptr;
};

// Operand messages of one handler.
struct Texts {
    // The ...1 fields name the operand read at sp (the right-hand side), the ...2 fields the one
    // beneath it (the left-hand side). ReadOperand picks the set with its `first` flag.
    const char* array1;
    const char* pointer1;
    const char* undefined1;
    const char* malformed1;
    const char* array2;
    const char* pointer2;
    const char* undefined2;
    const char* malformed2;
};

// Builds a handler's Texts by string-literal concatenation in the field order of Texts. For
// example, VM_TEXTS("DoAdd") gives "DoAdd :1: illegal array use" for the right-hand side and
// "DoAdd :2: illegal array use" for the left.
#define VM_TEXTS(prefix)                                                                                     \
    Texts {                                                                                                  \
        prefix " :1: illegal array use", prefix " :1: illegal pointer use", prefix " :1: undefined value",   \
            prefix " :1: Malformed variable", prefix " :2: illegal array use",                               \
            prefix " :2: illegal pointer use", prefix " :2: undefined value",                                \
            prefix " :2: Malformed variable"                                                                 \
    }

const Texts kAddTexts = VM_TEXTS("DoAdd");
const Texts kSubTexts = VM_TEXTS("DoSub");
const Texts kDivTexts = VM_TEXTS("DoDiv");
const Texts kRemTexts = VM_TEXTS("DoRem");
const Texts kModTexts = VM_TEXTS("DoMod");
const Texts kAndTexts = VM_TEXTS("DoAnd");
const Texts kOrTexts = VM_TEXTS("DoOr");
const Texts kXorTexts = VM_TEXTS("DoXor");
const Texts kShrTexts = VM_TEXTS("DoShr");
// Written out field by field rather than through VM_TEXTS. These messages carry no handler prefix,
// and the order of Texts decides which text each case shows.
const Texts kMulTexts = {"illegal array use",     "illegal pointer use",   "undefined value",
                         "Variable is malformed", "Variable is malformed", "illegal pointer use",
                         "undefined value",       "Variable is malformed"};
// The right-hand messages use "::" where VM_TEXTS would write ":1:"; the left-hand ones keep
// ":2:".
const Texts kShlTexts = {"DoShl :: illegal array use",  "DoShl :: illegal pointer use",
                         "DoShl :: undefined value",    "DoShl :: Malformed variable",
                         "DoShl :2: illegal array use", "DoShl :2: illegal pointer use",
                         "DoShl :2: undefined value",   "DoShl :2: Malformed variable"};

// Reads the operand of declared type `type` at p without taking it. False
// after a machine error.
bool ReadOperand(VMExec* exec, const uint8_t* p, uint32_t type, Scalar* out, const Texts& texts, bool first) {
    // Starts from the declared type; the switch below overwrites it only for a value. Nothing is
    // released or dropped here. On success Binary still owns the items and releases them once
    // Compute has run, and on an error they stay where they are.
    out->type = type;
    switch (type) {
        case eVMT_Double: out->d = VM_ReadF64(p); return true;
        case eVMT_Float: out->f = VM_ReadF32(p); return true;
        case eVMT_Int:
        case eVMT_Bool: out->l = VM_ReadI32(p); return true;
        case eVMT_Long: out->l = VM_ReadI64(p); return true;
        case eVMT_String: out->s = VM_PeekString(exec, p); return true;
        case eVMT_Variable: {
            RValue v;
            const char* malformed = first ? texts.malformed1 : texts.malformed2;
            if (!VM_PeekValue(exec, p, &v, malformed)) return false;
            switch (v.Kind()) {
                case VALUE_REAL:
                // A bool value keeps its truth in val, so it is narrowed to a double (true as 1.0)
                // and the arithmetic forms treat it as a number. Only a declared eVMT_Bool stays a
                // bool.
                case VALUE_BOOL: out->type = eVMT_Double, out->d = v.val; return true;
                case VALUE_STRING: out->type = eVMT_String, out->s = v.pRefString; return true;
                case VALUE_INT32: out->type = eVMT_Int, out->l = v.v32; return true;
                case VALUE_INT64: out->type = eVMT_Long, out->l = v.v64; return true;
                // The message follows the side: `first` selects the right-hand (:1:) text,
                // otherwise the left-hand (:2:) one. Any kind not listed here is reported as
                // malformed.
                case VALUE_ARRAY: VM_Error(exec, "%s", first ? texts.array1 : texts.array2); return false;
                case VALUE_PTR: VM_Error(exec, "%s", first ? texts.pointer1 : texts.pointer2); return false;
                case VALUE_UNDEFINED:
                    VM_Error(exec, "%s", first ? texts.undefined1 : texts.undefined2);
                    return false;
                default: VM_Error(exec, "%s", malformed); return false;
            }
        }
        // Any other declared type is accepted with its zeroed fields. Compute has no form for it
        // and reports the operation's execution error.
        default: return true;
    }
}

// Releases what an operand item holds (a string handle or a value).
void ReleaseOperand(VMExec* exec, uint8_t* p, uint32_t declared) {
    // Strings and values have release calls of their own. Every other declared type is plain
    // bytes, and only its ParamSizeOnStack size is dropped.
    if (declared == eVMT_String) {
        VM_ReleaseString(exec, p);
    } else if (declared == eVMT_Variable) {
        VM_ReleaseValue(exec, p);
    } else {
        VM_Drop(exec, p, ParamSizeOnStack(static_cast<int>(declared)));
    }
}

// A typed result.
struct Result {
    // Chosen by Compute or Convert; WriteResult switches on it to pick the slot encoding.
    uint32_t type; // eVMT_Double, _Int, _Long, _Bool, _String, _Float
    double d = 0;
    int64_t l = 0;
    float f = 0;
    // Owned. Compute's new strings and Convert's shared ones each carry one reference, which
    // WriteResult hands to the stack or which the overflow paths give back with Dec.
    RefString* s = nullptr;
};

// The slot size of a result written unboxed: 8 bytes for double and int64, and 4 for int32, bool,
// float and a string handle. For example, two int32 operands (8 bytes) giving an int32 leave a
// 4-byte slot.
int ResultBytes(uint32_t type) {
    return type == eVMT_Double || type == eVMT_Long ? 8 : 4;
}

// Writes the result at p; a 16-byte slot becomes a value of the result's kind.
void WriteResult(VMExec* exec, uint8_t* p, const Result& r, bool asValue) {
    // A 16-byte slot is used whenever either operand was a value, and the result is then boxed
    // with the kind its type maps to.
    if (asValue) {
        RValue v;
        v.flags = 0;
        switch (r.type) {
            // v64 is cleared before v32 is set, so the unused upper half of the 64-bit field is
            // zero rather than whatever the uninitialised v held.
            case eVMT_Int: v.v64 = 0, v.v32 = static_cast<int32_t>(r.l), v.kind = VALUE_INT32; break;
            case eVMT_Long: v.v64 = r.l, v.kind = VALUE_INT64; break;
            case eVMT_Bool: v.val = r.l != 0 ? 1.0 : 0.0, v.kind = VALUE_BOOL; break;
            case eVMT_String:
                v.pRefString = r.s, v.kind = VALUE_STRING;
                // A null string result is passed to ZQSetString with a null text instead of being
                // stored as a null record pointer.
                if (r.s == nullptr) ZQSetString(&v, static_cast<const char*>(nullptr));
                break;
            case eVMT_Float: v.val = r.f, v.kind = VALUE_REAL; break;
            // Double, and any type not listed above, is boxed as a real.
            default: v.val = r.d, v.kind = VALUE_REAL; break;
        }
        VM_WriteValue(exec, p, v);
        return;
    }
    // Unboxed results go through the typed writers; int32 and bool share the 4-byte integer write.
    switch (r.type) {
        case eVMT_Double: VM_WriteF64(exec, p, r.d); break;
        case eVMT_Long: VM_WriteI64(exec, p, r.l); break;
        case eVMT_Float: VM_WriteF32(exec, p, r.f); break;
        case eVMT_String: VM_WriteString(exec, p, r.s); break;
        default: VM_WriteI32(exec, p, static_cast<int32_t>(r.l)); break;
    }
}

// eVMT_Float and eVMT_Bool are left out, so the arithmetic forms refuse a declared float or bool.
// And, Or, Xor and the shifts admit bool on their own.
bool IsNumber(uint32_t t) {
    return t == eVMT_Double || t == eVMT_Int || t == eVMT_Long;
}
double AsDouble(const Scalar& s) {
    switch (s.type) {
        case eVMT_Double: return s.d;
        case eVMT_Float: return s.f;
        default: return static_cast<double>(s.l);
    }
}
// Reals become integers through RealToInt64; integer and bool types already hold theirs in l.
int64_t AsInt64(const Scalar& s) {
    switch (s.type) {
        case eVMT_Double: return RealToInt64(s.d);
        case eVMT_Float: return RealToInt64(s.f);
        default: return s.l;
    }
}
// Left shifts run on the unsigned bit pattern, so bits pushed past the top are dropped with
// behaviour the language defines for unsigned types.
uint64_t U(int64_t v) {
    return static_cast<uint64_t>(v);
}

enum class Op { Add, Sub, Mul, Div, Rem, Mod, And, Or, Xor, Shl, Shr };

// A typed operation's machine error; always false.
bool Fail(VMExec* exec, const char* message) {
    VM_Error(exec, "%s", message);
    return false;
}
// The refusal of a pair the operation has no form for: its string message
// when a string is involved, else its execution error.
bool Refuse(VMExec* exec, bool anyString, const char* stringMessage, const char* otherMessage) {
    // Used by Div, Rem and Mod, whose two refusal messages differ only by whether a string took
    // part.
    return Fail(exec, anyString ? stringMessage : otherMessage);
}

const char* OpName(Op op) {
    switch (op) {
        case Op::Add: return "DoAdd";
        case Op::Sub: return "DoSub";
        case Op::Mul: return "DoMul";
        case Op::Div: return "DoDiv";
        case Op::Rem: return "DoRem";
        case Op::Mod: return "DoMod";
        case Op::And: return "DoAnd";
        case Op::Or: return "DoOr";
        case Op::Xor: return "DoXor";
        case Op::Shl: return "DoShl";
        case Op::Shr: return "DoShr";
    }
    return "";
}

// The numeric pairs' result type: double when a double is involved, int32
// for two int32, else int64.
uint32_t NumericType(const Scalar& a, const Scalar& b) {
    // Decided from the refined types: int32 with int64 gives int64, int32 with double gives
    // double, and two int32 give int32. It is only called once both sides passed IsNumber.
    if (a.type == eVMT_Double || b.type == eVMT_Double) return eVMT_Double;
    if (a.type == eVMT_Int && b.type == eVMT_Int) return eVMT_Int;
    return eVMT_Long;
}

// The typed operation on the refined pair (second = left, first = right).
// False after a machine error.
bool Compute(VMExec* exec, Op op, uint32_t word, const Scalar& second, const Scalar& first, Result* r) {
    // second is the left-hand operand and first the right-hand one, as Binary passes them. Every
    // branch below checks these flags before any arithmetic.
    const bool numbers = IsNumber(second.type) && IsNumber(first.type);
    const bool anyString = second.type == eVMT_String || first.type == eVMT_String;
    // Only the And/Or/Xor string refusal formats into this buffer. 96 bytes holds the longest
    // operation name with its fixed text.
    char message[96];
    switch (op) {
        case Op::Add:
        case Op::Sub:
            if (numbers) {
                // The width of the arithmetic follows NumericType. int32 pairs use the 32-bit
                // VMArith overloads and int64 pairs the 64-bit ones; reals go through AddOrSub
                // with a subtract flag.
                r->type = NumericType(second, first);
                const bool add = op == Op::Add;
                if (r->type == eVMT_Double) {
                    r->d = VMArith::AddOrSub(!add, AsDouble(second), AsDouble(first));
                } else if (r->type == eVMT_Int) {
                    const int32_t a = static_cast<int32_t>(second.l), b = static_cast<int32_t>(first.l);
                    r->l = add ? VMArith::Add(a, b) : VMArith::Sub(a, b);
                } else {
                    r->l = add ? VMArith::Add(second.l, first.l) : VMArith::Sub(second.l, first.l);
                }
                return true;
            }
            // Concatenation needs both sides refined to strings. A string with a number, or two
            // strings under Sub, falls through to the errors below.
            if (op == Op::Add && second.type == eVMT_String && first.type == eVMT_String) {
                const char* a = VM_Text(second.s);
                const char* b = VM_Text(first.s);
                // Lengths come from strlen, so each text counts only up to its first NUL byte.
                size_t la = std::strlen(a), lb = std::strlen(b);
                // Bounded as every built-in's allocation: doubling a string a
                // few dozen times would otherwise take all memory.
                if (!ScriptAllocation_Fits(static_cast<int64_t>(la + lb), 1)) {
                    VM_Error(exec, "DoAdd :: String too long (%zu bytes, at most %" PRId64 ")", la + lb,
                             kScriptAllocationBytes);
                    return false;
                }
                // The block is one byte longer than the joined lengths to hold the terminator,
                // then RefString::Adopt takes it. For example, "ab" + "cde" fills 6 bytes with
                // "abcde" and a NUL.
                char* text = static_cast<char*>(ZQ_Alloc(la + lb + 1));
                std::memcpy(text, a, la);
                std::memcpy(text + la, b, lb);
                text[la + lb] = '\0';
                r->type = eVMT_String;
                r->s = RefString::Adopt(text);
                return true;
            }
            if (op == Op::Sub && anyString) {
                VM_Error(exec, "DoSub :: Execution Engine - Cannot operate on string type");
                return false;
            }
            // Reached for any pair with no numeric or string form, such as a declared float, bool
            // or undefined type on either side.
            VM_Error(exec, op == Op::Add ? "DoAdd :: Execution Error" : "DoSub:: Execution Error");
            return false;
        case Op::Mul:
            if (numbers) {
                r->type = NumericType(second, first);
                if (r->type == eVMT_Double)
                    r->d = VMArith::Mul(AsDouble(second), AsDouble(first));
                else if (r->type == eVMT_Int)
                    r->l = VMArith::Mul(static_cast<int32_t>(second.l), static_cast<int32_t>(first.l));
                else
                    r->l = VMArith::Mul(second.l, first.l);
                return true;
            }
            // Repetition needs the number on the left and the string on the right. 3 * "ab" gives
            // "ababab", while "ab" * 3 reaches the execution error below.
            if ((second.type == eVMT_Double || second.type == eVMT_Int) && first.type == eVMT_String) {
                // A double count is truncated with RealToInt64 before use.
                const int64_t count = second.type == eVMT_Double ? RealToInt64(second.d) : second.l;
                const char* text = VM_Text(first.s);
                const int64_t length = static_cast<int64_t>(std::strlen(text));
                // A count of zero or less, or an empty text, repeats nothing. times becomes 0 and
                // the result is an empty string, so -2 * "ab" gives "".
                const int64_t times = count > 0 && length > 0 ? count : 0;
                // The count and length are checked against the script allocation bound first. Only
                // a product the bound admits is computed and allocated.
                if (!ScriptAllocation_Fits(times, length)) {
                    VM_Error(exec,
                             "DoMul :: String repetition too long (%" PRId64 " times %" PRId64 " bytes)",
                             times, length);
                    return false;
                }
                const size_t total = static_cast<size_t>(times * length);
                char* out = static_cast<char*>(ZQ_Alloc(total + 1));
                // Each copy lands at i * length, filling exactly total bytes before the
                // terminator.
                for (int64_t i = 0; i < times; ++i)
                    std::memcpy(out + i * length, text, static_cast<size_t>(length));
                out[total] = '\0';
                r->type = eVMT_String;
                r->s = RefString::Adopt(out);
                return true;
            }
            VM_Error(exec, "DoMul :: Execution Error");
            return false;
        case Op::Div:
            if (numbers) {
                r->type = NumericType(second, first);
                // Real division goes to VMArith::Div with no zero test here; only the integer
                // forms refuse a zero divisor.
                if (r->type == eVMT_Double) {
                    r->d = VMArith::Div(AsDouble(second), AsDouble(first));
                    return true;
                }
                // first.l is tested before any narrowing, because both integer widths keep the
                // divisor there.
                if (first.l == 0) return Fail(exec, "DoDiv :: Divide by zero");
                if (r->type == eVMT_Int)
                    r->l = VMArith::Quot(static_cast<int32_t>(second.l), static_cast<int32_t>(first.l));
                else
                    r->l = VMArith::Quot(second.l, first.l);
                return true;
            }
            return Refuse(exec, anyString, "DoDiv :: Execution Engine - Cannot operate on string type",
                          "DoDiv :: Execution Error");
        case Op::Rem:
            if (numbers) {
                // Both sides are truncated to int64 through AsInt64 and divided with
                // VMArith::Quot, whatever the refined type. The type only decides how the integer
                // quotient is stored, so 7.0 and 2.0 give 3.0 as a double.
                r->type = NumericType(second, first);
                const int64_t a = AsInt64(second), b = AsInt64(first);
                // The zero test is made on the divisor after AsInt64 has turned it into an
                // integer.
                if (b == 0) return Fail(exec, "DoRem :: Divide by zero");
                if (r->type == eVMT_Double)
                    r->d = static_cast<double>(VMArith::Quot(a, b));
                else if (r->type == eVMT_Int)
                    r->l = VMArith::Quot(static_cast<int32_t>(a), static_cast<int32_t>(b));
                else
                    r->l = VMArith::Quot(a, b);
                return true;
            }
            return Refuse(exec, anyString, "DoRem :: Execution Engine - Cannot operate on string type",
                          "DoRem :: Execution Error");
        case Op::Mod:
            if (numbers) {
                r->type = NumericType(second, first);
                if (r->type == eVMT_Double) {
                    const double b = AsDouble(first);
                    // A real divisor whose magnitude is below 1e-10 counts as zero. 5 mod 1e-11 is
                    // refused, while 5 mod 1e-9 goes to VMArith::Mod.
                    if (std::fabs(b) < 1e-10) return Fail(exec, "DoMod :: Divide by zero");
                    r->d = VMArith::Mod(AsDouble(second), b);
                    return true;
                }
                // Integer forms refuse only an exact zero, tested in l before narrowing to int32.
                if (first.l == 0) return Fail(exec, "DoMod :: Divide by zero");
                if (r->type == eVMT_Int)
                    r->l = VMArith::Rem(static_cast<int32_t>(second.l), static_cast<int32_t>(first.l));
                else
                    r->l = VMArith::Rem(second.l, first.l);
                return true;
            }
            return Refuse(exec, anyString, "DoMod :: Execution Engine - Cannot operate on string type",
                          "DoMod :: Execution Error");
        case Op::And:
        case Op::Or:
        case Op::Xor: {
            // Bitwise forms accept bool as well as the numeric types. Reals are truncated to int64
            // by AsInt64 before the operation.
            const bool ints = (IsNumber(second.type) || second.type == eVMT_Bool) &&
                              (IsNumber(first.type) || first.type == eVMT_Bool);
            if (ints) {
                const int64_t a = AsInt64(second), b = AsInt64(first);
                const int64_t v = op == Op::And  ? VMArith::And(a, b)
                                  : op == Op::Or ? VMArith::Or(a, b)
                                                 : VMArith::Xor(a, b);
                // Two bools give a bool by logic rather than by bits, so true Xor true gives
                // false. The bitwise value v is then not used.
                if (second.type == eVMT_Bool && first.type == eVMT_Bool) {
                    const bool x = second.l != 0, y = first.l != 0;
                    r->type = eVMT_Bool;
                    r->l = op == Op::And ? (x && y) : op == Op::Or ? (x || y) : (x != y);
                } else if (second.type == eVMT_Double || first.type == eVMT_Double) {
                    r->type = eVMT_Double;
                    r->d = static_cast<double>(v);
                } else if (second.type == eVMT_Long || first.type == eVMT_Long) {
                    r->type = eVMT_Long;
                    r->l = v;
                } else {
                    r->type = eVMT_Int;
                    r->l = static_cast<int32_t>(v);
                }
                return true;
            }
            if (anyString) {
                std::snprintf(message, sizeof message,
                              "%s :: Execution Engine - Cannot operate on string type", OpName(op));
                VM_Error(exec, "%s", message);
                return false;
            }
            VM_Error(exec, "%s :: Execution Error", OpName(op));
            return false;
        }
        case Op::Shl:
        case Op::Shr: {
            // Shifts admit the same types as the bitwise forms: the numeric types and bool.
            auto integral = [](uint32_t t) { return IsNumber(t) || t == eVMT_Bool; };
            if (integral(second.type) && integral(first.type)) {
                // A 64-bit shift is used when the left side is a double or int64, or the right
                // side is int64. An int32 or bool left side with an int32, bool or double count
                // shifts in 32 bits.
                const bool wide = second.type == eVMT_Double || second.type == eVMT_Long ||
                                  (second.type != eVMT_Long && first.type == eVMT_Long);
                const int64_t a = AsInt64(second), b = AsInt64(first);
                // Bit 0x8000 of the instruction word asks for the sign bit to be cleared after a
                // right shift; Shl ignores it.
                const bool clearTop = op == Op::Shr && (word & 0x8000) != 0;
                int64_t v;
                if (wide) {
                    // The count keeps its low 6 bits here (5 bits in the 32-bit branch). A count
                    // of 65 shifts by 1, and a count of -1 shifts by 63.
                    const unsigned n = static_cast<unsigned>(b) & 63u;
                    v = op == Op::Shl ? static_cast<int64_t>(U(a) << n) : (a >> n);
                    if (clearTop) v = static_cast<int64_t>(U(v) & ~(uint64_t{1} << 63));
                } else {
                    const unsigned n = static_cast<unsigned>(b) & 31u;
                    const int32_t x = static_cast<int32_t>(a);
                    int32_t w =
                        op == Op::Shl ? static_cast<int32_t>(static_cast<uint32_t>(x) << n) : (x >> n);
                    // With the flag, -8 >> 1 gives 0xFFFFFFFC with its top bit cleared: 0x7FFFFFFC
                    // (2147483644) rather than -4.
                    if (clearTop) w = static_cast<int32_t>(static_cast<uint32_t>(w) & 0x7FFFFFFFu);
                    v = w;
                }
                // A double on either side makes the result a double even though the shift itself
                // was integral. Otherwise a 32-bit shift gives int32 and a 64-bit one gives int64.
                if (second.type == eVMT_Double || first.type == eVMT_Double) {
                    r->type = eVMT_Double;
                    r->d = static_cast<double>(v);
                } else if (!wide && first.type != eVMT_Long) {
                    r->type = eVMT_Int;
                    r->l = static_cast<int32_t>(v);
                } else {
                    r->type = eVMT_Long;
                    r->l = v;
                }
                return true;
            }
            if (anyString) {
                VM_Error(exec, op == Op::Shl ? "DoShl :: Execution Engine - Cannot operate on string type"
                                             : "DoShr :1: Execution Engine - Cannot operate on string type");
                return false;
            }
            VM_Error(exec, "%s :: Execution Error", OpName(op));
            return false;
        }
    }
    // Not reached for a valid Op, since every case above returns.
    return false;
}

// ---------------------------------------------------------------------------
// Script-operator forms: both operands boxed into values.

// Pops the operand of declared type `type` at p as a value (owned). The
// returned size is 0 after a machine error.
int TakeBoxed(VMExec* exec, uint8_t* p, uint32_t type, RValue* out) {
    // Each declared type is taken off at p and boxed. int32 and int64 both become reals, so an
    // int64 beyond 2^53 loses precision here.
    out->flags = 0;
    switch (type) {
        case eVMT_Double:
            *out = RValue_Real(VM_ReadF64(p));
            VM_Drop(exec, p, 8);
            return 8;
        case eVMT_Float:
            *out = RValue_Real(VM_ReadF32(p));
            VM_Drop(exec, p, 4);
            return 4;
        case eVMT_Int:
            *out = RValue_Real(VM_ReadI32(p));
            VM_Drop(exec, p, 4);
            return 4;
        case eVMT_Long:
            *out = RValue_Real(static_cast<double>(VM_ReadI64(p)));
            VM_Drop(exec, p, 8);
            return 8;
        case eVMT_Bool:
            out->val = VM_ReadI32(p) != 0 ? 1.0 : 0.0;
            out->kind = VALUE_BOOL;
            VM_Drop(exec, p, 4);
            return 4;
        case eVMT_String: {
            // The string handle's reference moves into the value. A null record is turned into a
            // string through ZQSetString with a null text.
            RefString* record = VM_TakeString(exec, p);
            out->pRefString = record;
            out->kind = VALUE_STRING;
            if (record == nullptr) ZQSetString(out, static_cast<const char*>(nullptr));
            return 4;
        }
        case eVMT_Variable:
            // Both callers peek the value with this same message before calling, so a malformed
            // value is reported before anything is taken.
            if (!VM_TakeValue(exec, p, out, "VM :: Malformed variable")) return 0;
            return 16;
        // An undefined operand occupies no bytes and boxes as undefined. A declared type not
        // listed boxes as VALUE_UNSET, which the variant forms report as a missing variable.
        case eVMT_Undefined: *out = RValue_Undefined(); return 0;
        default:
            out->v64 = 0;
            out->kind = VALUE_UNSET;
            return 0;
    }
}

// Pops both operands as values. Returns the new stack pointer or null.
uint8_t* TakeBoth(VMExec* exec, uint32_t word, uint8_t* sp, RValue* second, RValue* first) {
    // t1 is the right-hand operand at sp and t2 the left-hand one beneath it. Both sizes are
    // checked before anything is read.
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const int s1 = ParamSizeOnStack(static_cast<int>(t1)), s2 = ParamSizeOnStack(static_cast<int>(t2));
    if (!VM_Has(exec, sp, s1 + s2)) return nullptr;
    // Values are peeked before either operand is taken, so a malformed value on either side stops
    // the handler with the stack untouched.
    if (t1 == eVMT_Variable && !VM_PeekValue(exec, sp, first, "VM :: Malformed variable")) return nullptr;
    if (t2 == eVMT_Variable && !VM_PeekValue(exec, sp + s1, second, "VM :: Malformed variable"))
        return nullptr;
    // The right-hand side is taken, then the left. Both values are then owned by the caller, who
    // must free them, and the returned pointer is the end of both items.
    TakeBoxed(exec, sp, t1, first);
    TakeBoxed(exec, sp + s1, t2, second);
    return sp + s1 + s2;
}

// Each numeric variant result is a 16-byte real pushed at base. A null return means the push could
// not be made.
uint8_t* PushReal(VMExec* exec, uint8_t* sp, double d) {
    uint8_t* top = VM_Push(exec, sp, 16);
    if (top == nullptr) return nullptr;
    VM_WriteValue(exec, top, RValue_Real(d));
    return top;
}

// Converts to a number; false after throwing `message` (or with an
// exception already pending).
bool ToNumber(const RValue& in, double* out, const char* message) {
    RValue n = RValue_Undefined();
    int status = F_JS_ToNumber(n, in);
    // A status of 1 is a failed conversion and is thrown here as a TypeError unless an unwind is
    // already under way. Any other non-zero status returns false without a new throw. n is freed
    // on every path.
    if (status != 0) {
        FREE_RValue(&n);
        if (status == 1 && !g_fDoExceptionUnwind) JSThrowTypeError(message);
        return false;
    }
    *out = REAL_RValue(&n);
    FREE_RValue(&n);
    return true;
}

bool ToInt32(const RValue& in, int32_t* out, const char* message, bool unsignedForm = false) {
    RValue n = RValue_Undefined();
    int status = unsignedForm ? F_JS_ToUint32(n, in) : F_JS_ToInt32(n, in);
    if (status != 0) {
        FREE_RValue(&n);
        if (status == 1 && !g_fDoExceptionUnwind) JSThrowTypeError(message);
        return false;
    }
    *out = static_cast<int32_t>(RealToUint32Wrapped(REAL_RValue(&n)));
    FREE_RValue(&n);
    return true;
}

// The first two messages are the ReferenceErrors for a missing operand; the last two are the
// TypeErrors for a failed conversion.
struct NumericTexts {
    const char* before; // unset left
    const char* after;  // unset right
    const char* left;   // left not convertible
    const char* right;
};

// Variant forms converting both operands to numbers: op applied to the two
// reals, pushed as a 16-byte real.
uint8_t* NumericVariant(VMExec* exec, uint32_t word, uint8_t* sp, const NumericTexts& t,
                        double (*op)(double, double)) {
    RValue second, first;
    uint8_t* base = TakeBoth(exec, word, sp, &second, &first);
    if (base == nullptr) return nullptr;
    double a = 0, b = 0;
    bool ok = false;
    // The left side is checked first, so when both are missing only the left-hand message is
    // thrown. The conversions also run left then right and stop at the first failure.
    if (second.Kind() == VALUE_UNSET)
        JSThrowReferenceError(t.before);
    else if (first.Kind() == VALUE_UNSET)
        JSThrowReferenceError(t.after);
    else
        ok = ToNumber(second, &a, t.left) && ToNumber(first, &b, t.right);
    FREE_RValue(&second);
    FREE_RValue(&first);
    // On a throw the operands are already popped and freed. base is returned with nothing pushed
    // and the exception pending.
    if (!ok) return base;
    return PushReal(exec, base, op(a, b));
}

// Variant forms converting both operands to 32-bit integers.
uint8_t* Int32Variant(VMExec* exec, uint32_t word, uint8_t* sp, const NumericTexts& t, bool unsignedLeft,
                      bool unsignedRight, double (*op)(int32_t, int32_t)) {
    RValue second, first;
    uint8_t* base = TakeBoth(exec, word, sp, &second, &first);
    if (base == nullptr) return nullptr;
    int32_t a = 0, b = 0;
    bool ok = false;
    if (second.Kind() == VALUE_UNSET)
        JSThrowReferenceError(t.before);
    else if (first.Kind() == VALUE_UNSET)
        JSThrowReferenceError(t.after);
    else
        ok = ToInt32(second, &a, t.left, unsignedLeft) && ToInt32(first, &b, t.right, unsignedRight);
    FREE_RValue(&second);
    FREE_RValue(&first);
    if (!ok) return base;
    return PushReal(exec, base, op(a, b));
}

// Script addition: primitives first; a string on either side concatenates.
uint8_t* AddVariant1(VMExec* exec, uint32_t word, uint8_t* sp) {
    RValue second, first;
    // A declared left type after eVMT_String, other than eVMT_Undefined, is refused before the
    // stack is touched, so sp comes back unchanged.
    if (VM_Type2(word) > eVMT_String && VM_Type2(word) != eVMT_Undefined) {
        JSThrowReferenceError("could not find variable before '+' operator");
        return sp;
    }
    uint8_t* base = TakeBoth(exec, word, sp, &second, &first);
    if (base == nullptr) return nullptr;
    RValue pa = RValue_Undefined(), pb = RValue_Undefined();
    RValue result = RValue_Undefined();
    bool ok = false;
    if (second.Kind() == VALUE_UNSET) {
        JSThrowReferenceError("could not find variable before '+' operator");
    } else if (first.Kind() == VALUE_UNSET) {
        JSThrowReferenceError("could not find variable after '+' operator");
    } else {
        // Both sides become primitives with hint -1 before the string test, so an object whose
        // primitive is a string concatenates. Status 1 throws a TypeError; any other non-zero
        // status leaves s non-zero and skips both branches.
        int s = F_JS_ToPrimitive(pa, second, -1);
        if (s == 1) JSThrowTypeError("Could not convert left-hand-side of add operator to a primitive");
        if (s == 0) {
            s = F_JS_ToPrimitive(pb, first, -1);
            if (s == 1) JSThrowTypeError("Could not convert right-hand-side of add operator to a primitive");
        }
        // One string primitive is enough: 1 + "2" gives "12" through F_JS_ToString. Two
        // non-strings add as numbers, so true + 1 gives 2.
        if (s == 0 && (pa.Kind() == VALUE_STRING || pb.Kind() == VALUE_STRING)) {
            RValue ta = RValue_Undefined(), tb = RValue_Undefined();
            if (F_JS_ToString(ta, pa) == 0 && F_JS_ToString(tb, pb) == 0) {
                // A ToString result that is not a string is read as empty text.
                const char* a = ta.Kind() == VALUE_STRING ? VM_Text(ta.pRefString) : "";
                const char* b = tb.Kind() == VALUE_STRING ? VM_Text(tb.pRefString) : "";
                size_t la = std::strlen(a), lb = std::strlen(b);
                // The joined length is bounded as in the typed Add, but here the refusal is a
                // script RangeError rather than a machine error.
                if (!ScriptAllocation_Fits(static_cast<int64_t>(la + lb), 1)) {
                    JSThrowRangeError("Invalid string length");
                } else {
                    char* text = static_cast<char*>(ZQ_Alloc(la + lb + 1));
                    std::memcpy(text, a, la);
                    std::memcpy(text + la, b, lb);
                    text[la + lb] = '\0';
                    result.pRefString = RefString::Adopt(text);
                    result.flags = 0;
                    result.kind = VALUE_STRING;
                    ok = true;
                }
            }
            FREE_RValue(&ta);
            FREE_RValue(&tb);
        } else if (s == 0) {
            double a = 0, b = 0;
            if (ToNumber(pa, &a, "Could not convert left-hand-side of add operator to a number") &&
                ToNumber(pb, &b, "Could not convert right-hand-side of add operator to a number")) {
                result = RValue_Real(VMArith::Add(a, b));
                ok = true;
            }
        }
    }
    FREE_RValue(&pa);
    FREE_RValue(&pb);
    FREE_RValue(&second);
    FREE_RValue(&first);
    // Operands and intermediates are freed before the push, on success and on failure alike. Only
    // a failed push frees result, which otherwise passes into the stack slot.
    if (!ok) return base;
    uint8_t* top = VM_Push(exec, base, 16);
    if (top == nullptr) {
        FREE_RValue(&result);
        return nullptr;
    }
    VM_WriteValue(exec, top, result);
    return top;
}

// The typed binary form.
uint8_t* Binary(VMExec* exec, uint32_t word, uint8_t* sp, Op op, const Texts& texts) {
    // Reads both operands in place, computes, releases them, then writes the result at the deepest
    // end of the space they took. For example, two 8-byte doubles give an 8-byte double written at
    // sp + 8.
    const uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const int s1 = ParamSizeOnStack(static_cast<int>(t1)), s2 = ParamSizeOnStack(static_cast<int>(t2));
    if (!VM_Has(exec, sp, s1 + s2)) return nullptr;
    Scalar first, second;
    // first is read at sp and is the right-hand side; second, beneath it, is the left. This
    // matches Compute's (second, first) order, so 10 - 3 gives 7.
    if (!ReadOperand(exec, sp, t1, &first, texts, true)) return nullptr;
    if (!ReadOperand(exec, sp + s1, t2, &second, texts, false)) return nullptr;
    Result r;
    // On a machine error the operands are neither released nor dropped; the null return stops the
    // handler.
    if (!Compute(exec, op, word, second, first, &r)) return nullptr;
    // Release waits until Compute is done, because string operands were read without a reference
    // and Compute reads their text.
    ReleaseOperand(exec, sp, t1);
    ReleaseOperand(exec, sp + s1, t2);
    const bool asValue = t1 == eVMT_Variable || t2 == eVMT_Variable;
    const int bytes = asValue ? 16 : ResultBytes(r.type);
    uint8_t* base = sp + s1 + s2;
    // The slot must lie above exec->pStack. When fewer than bytes remain below base, the overflow
    // path is taken after dropping the reference a string result holds.
    if (base - exec->pStack < bytes) {
        if (r.type == eVMT_String && r.s != nullptr) r.s->Dec();
        return VM_StackOverflow(exec);
    }
    WriteResult(exec, base - bytes, r, asValue);
    return base - bytes;
}

} // namespace

// ---------------------------------------------------------------------------
// Binary handlers.

VM_HANDLER(DoAdd) {
    (void)operand;
    // Variant 0 is the typed form, variant 1 is script addition with string concatenation, and any
    // other variant adds two reals.
    switch (VM_Variant(word)) {
        case 0: return Binary(exec, word, sp, Op::Add, kAddTexts);
        case 1: return AddVariant1(exec, word, sp);
        default:
            return NumericVariant(exec, word, sp,
                                  {"could not find variable before '+'", "could not find variable after '+'",
                                   "Could not convert left-hand-side of add operator to a number # 2",
                                   "Could not convert right-hand-side of add operator to a number # 2"},
                                  VMArith::Add);
    }
}

VM_HANDLER(DoSub) {
    (void)operand;
    // A non-zero variant converts both sides to numbers and pushes the real result; variant 0
    // takes the typed form.
    if (VM_Variant(word) != 0)
        return NumericVariant(exec, word, sp,
                              {"could not find variable before '-'", "could not find variable after '-'",
                               "Could not convert left-hand-side of subtraction operator to a number",
                               "Could not convert right-hand-side of subtraction operator to a number"},
                              VMArith::Sub);
    return Binary(exec, word, sp, Op::Sub, kSubTexts);
}

VM_HANDLER(DoMul) {
    (void)operand;
    // Only variant 0 reaches the typed form and its number-times-string repetition; the variant
    // form multiplies two reals.
    if (VM_Variant(word) != 0)
        return NumericVariant(exec, word, sp,
                              {"could not find lhs variable on multiply",
                               "could not find lhs variable on multiply",
                               "Could not convert left-hand-side of '*' operator to a number",
                               "Could not convert right-hand-side of '*' operator to a number"},
                              VMArith::Mul);
    return Binary(exec, word, sp, Op::Mul, kMulTexts);
}

VM_HANDLER(DoDiv) {
    (void)operand;
    // The variant form divides two reals with VMArith::Div. Integer division by zero is refused
    // only in the typed form.
    if (VM_Variant(word) != 0)
        return NumericVariant(exec, word, sp,
                              {"could not find lhs variable on div", "could not find lhs variable on div",
                               "Could not convert left-hand-side of '*' operator to a number",
                               "Could not convert right-hand-side of '*' operator to a number"},
                              VMArith::Div);
    return Binary(exec, word, sp, Op::Div, kDivTexts);
}

VM_HANDLER(DoRem) {
    (void)operand;
    // Every variant goes to the typed integer quotient; there is no script-operator form here.
    return Binary(exec, word, sp, Op::Rem, kRemTexts);
}

VM_HANDLER(DoMod) {
    (void)operand;
    // Like the typed real form, the variant goes through VMArith::Mod, but without the 1e-10 zero
    // test.
    if (VM_Variant(word) != 0)
        return NumericVariant(exec, word, sp,
                              {"could not find lhs variable on mod", "could not find lhs variable on mod",
                               "Could not convert left-hand-side of '%' operator to a number",
                               "Could not convert right-hand-side of '%' operator to a number"},
                              VMArith::Mod);
    return Binary(exec, word, sp, Op::Mod, kModTexts);
}

VM_HANDLER(DoAnd) {
    (void)operand;
    // A non-zero variant converts both sides to int32 and pushes the bitwise result as a real, so
    // 6 & 3 gives 2.
    if (VM_Variant(word) != 0)
        return Int32Variant(exec, word, sp,
                            {"could not find variable before '&'", "could not find variable after '&'",
                             "DoAdd - could not convert lhs expr to a number",
                             "DoAdd - could not convert rhs expr to a number"},
                            false, false,
                            [](int32_t a, int32_t b) { return static_cast<double>(VMArith::And(a, b)); });
    return Binary(exec, word, sp, Op::And, kAndTexts);
}

VM_HANDLER(DoOr) {
    (void)operand;
    // Same shape as DoAnd: both sides are converted to int32 and the result is pushed as a real.
    if (VM_Variant(word) != 0)
        return Int32Variant(exec, word, sp,
                            {"could not find variable before '|'", "could not find variable after '|'",
                             "DoOr - could not convert lhs expr to a number",
                             "DoOr - could not convert rhs expr to a number"},
                            false, false,
                            [](int32_t a, int32_t b) { return static_cast<double>(VMArith::Or(a, b)); });
    return Binary(exec, word, sp, Op::Or, kOrTexts);
}

VM_HANDLER(DoXor) {
    (void)operand;
    if (VM_Variant(word) != 0)
        return Int32Variant(exec, word, sp,
                            {"could not find variable before '^'", "could not find variable after '^'",
                             "DoXor - could not convert lhs expr to a number",
                             "DoXor - could not convert rhs expr to a number"},
                            false, false,
                            [](int32_t a, int32_t b) { return static_cast<double>(VMArith::Xor(a, b)); });
    return Binary(exec, word, sp, Op::Xor, kXorTexts);
}

VM_HANDLER(DoShl) {
    (void)operand;
    if (VM_Variant(word) != 0)
        return Int32Variant(exec, word, sp,
                            {"could not find variable before '<<'", "could not find variable after '<<'",
                             "DoOr - could not convert lhs expr to a number",
                             "DoOr - could not convert rhs expr to a number"},
                            false, false, [](int32_t a, int32_t b) {
                                // The count keeps its low 5 bits and the shift runs unsigned. So 1
                                // << 33 gives 2, and 1 << 31 gives -2147483648 after the cast back
                                // to int32.
                                return static_cast<double>(static_cast<int32_t>(
                                    static_cast<uint32_t>(a) << (static_cast<uint32_t>(b) & 31u)));
                            });
    return Binary(exec, word, sp, Op::Shl, kShlTexts);
}

VM_HANDLER(DoShr) {
    (void)operand;
    if (VM_Variant(word) != 0) {
        // With bit 0x8000 both sides convert as unsigned and the shift is logical: -8 >>> 1 gives
        // 2147483644, pushed as a positive real.
        if ((word & 0x8000) != 0)
            return Int32Variant(exec, word, sp,
                                {"could not find variable before '>>'", "could not find variable after '>>'",
                                 "DoOr - could not convert lhs expr to a number #1",
                                 "DoOr - could not convert rhs expr to a number #1"},
                                true, true, [](int32_t a, int32_t b) {
                                    return static_cast<double>(static_cast<uint32_t>(a) >>
                                                               (static_cast<uint32_t>(b) & 31u));
                                });
        return Int32Variant(exec, word, sp,
                            {"could not find variable before '>>'", "could not find variable after '>>'",
                             "DoOr - could not convert lhs expr to a number #2",
                             "DoOr - could not convert rhs expr to a number #2"},
                            false, true, [](int32_t a, int32_t b) {
                                // Without the flag the left side stays signed and the shift keeps
                                // the sign, so -8 >> 1 gives -4. The count converts unsigned and
                                // keeps its low 5 bits.
                                return static_cast<double>(a >> (static_cast<uint32_t>(b) & 31u));
                            });
    }
    // The typed form reads the same 0x8000 bit inside Compute.
    return Binary(exec, word, sp, Op::Shr, kShrTexts);
}

// ---------------------------------------------------------------------------
// Unary handlers.

namespace {

// The one operand of a unary variant form, taken as a value.
uint8_t* TakeOne(VMExec* exec, uint32_t word, uint8_t* sp, RValue* out) {
    // Checks the space and peeks a value first, so a malformed value is reported before anything
    // is taken. The caller owns and frees out, and gets back the pointer past the item.
    const uint32_t t = VM_Type1(word);
    const int size = ParamSizeOnStack(static_cast<int>(t));
    if (!VM_Has(exec, sp, size)) return nullptr;
    if (t == eVMT_Variable && !VM_PeekValue(exec, sp, out, "VM :: Malformed variable")) return nullptr;
    TakeBoxed(exec, sp, t, out);
    return sp + size;
}

} // namespace

VM_HANDLER(DoNeg) {
    (void)operand;
    // Variant 1 is unary minus. Any other non-zero variant only converts the operand to a number
    // and pushes it unchanged.
    const uint32_t variant = VM_Variant(word);
    if (variant != 0) {
        RValue v;
        uint8_t* base = TakeOne(exec, word, sp, &v);
        if (base == nullptr) return nullptr;
        double d = 0;
        bool ok = false;
        if (v.Kind() == VALUE_UNSET)
            JSThrowReferenceError(variant == 1 ? "could not find lhs variable in unary-"
                                               : "could not find lhs variable in unary - #2");
        else
            ok = ToNumber(v, &d, "Unary - could not convert expr to a number");
        FREE_RValue(&v);
        if (!ok) return base;
        if (variant == 1) {
            if (std::isnan(d)) {
                // A NaN operand is replaced by the bit pattern below rather than negated; every
                // other real is negated.
                const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
                std::memcpy(&d, &bits, 8);
            } else {
                d = -d;
            }
        }
        return PushReal(exec, base, d);
    }
    const uint32_t t = VM_Type1(word);
    const int size = ParamSizeOnStack(static_cast<int>(t));
    // Declared types after eVMT_String are left in place, and sp comes back unchanged.
    if (t > eVMT_String) return sp;
    if (!VM_Has(exec, sp, size)) return nullptr;
    // Plain bytes written in place: a value the machine left there goes first.
    if (t != eVMT_Variable && t != eVMT_String) VM_Drop(exec, sp, size);
    switch (t) {
        case eVMT_Double: VM_WriteF64(exec, sp, -VM_ReadF64(sp)); break;
        case eVMT_Float: VM_WriteF32(exec, sp, -VM_ReadF32(sp)); break;
        case eVMT_Int:
        // Int and bool share the 32-bit VMArith::Neg and are written back in the same 4 bytes.
        case eVMT_Bool: VM_WriteI32(exec, sp, VMArith::Neg(VM_ReadI32(sp))); break;
        case eVMT_Long: VM_WriteI64(exec, sp, VMArith::Neg(VM_ReadI64(sp))); break;
        case eVMT_String:
            VM_Error(exec, "DoNeg :: Execution Engine - Cannot operate on string type");
            return nullptr;
        case eVMT_Variable: {
            RValue v;
            if (!VM_PeekValue(exec, sp, &v, "DoNeg :1: Malformed variable")) return nullptr;
            switch (v.Kind()) {
                case VALUE_REAL:
                // A bool value is negated like a real, so true becomes -1.0 while its kind stays
                // VALUE_BOOL.
                case VALUE_BOOL: v.val = -v.val; break;
                case VALUE_INT32: v.v32 = VMArith::Neg(v.v32); break;
                case VALUE_INT64: v.v64 = VMArith::Neg(v.v64); break;
                case VALUE_STRING:
                    VM_Error(exec, "DoNeg :1: Execution Engine - Cannot operate on string type");
                    return nullptr;
                case VALUE_ARRAY: VM_Error(exec, "DoNeg :1: illegal array use"); return nullptr;
                case VALUE_PTR: VM_Error(exec, "DoNeg :1: illegal pointer use"); return nullptr;
                case VALUE_UNDEFINED: VM_Error(exec, "DoNeg :1: undefined value"); return nullptr;
                default: VM_Error(exec, "DoNeg :1: Malformed variable"); return nullptr;
            }
            // The value is consumed in place and the changed copy is written back to the same
            // slot, so the stack pointer does not move.
            VM_ConsumeValueCells(exec, sp);
            VM_WriteValue(exec, sp, v);
            break;
        }
        default: break;
    }
    return sp;
}

VM_HANDLER(DoNot) {
    (void)operand;
    const uint32_t variant = VM_Variant(word);
    if (variant != 0) {
        RValue v;
        uint8_t* base = TakeOne(exec, word, sp, &v);
        if (base == nullptr) return nullptr;
        if (v.Kind() == VALUE_UNSET) {
            JSThrowReferenceError(variant == 1 ? "could not find lhs variable in logical not"
                                               : "could not find lhs variable in binary not");
            FREE_RValue(&v);
            return base;
        }
        // Logical not pushes a 4-byte int32: 1 when JS_ToBoolean finds the operand falsy, 0
        // otherwise. Other variants take the bitwise path below.
        if (variant == 1) {
            const bool truth = JS_ToBoolean(v);
            FREE_RValue(&v);
            uint8_t* top = VM_Push(exec, base, 4);
            if (top == nullptr) return nullptr;
            VM_WriteI32(exec, top, truth ? 0 : 1);
            return top;
        }
        int32_t n = 0;
        bool ok = ToInt32(v, &n, "Unary ~ could not convert expr to a number");
        FREE_RValue(&v);
        if (!ok) return base;
        // Bitwise not of the int32 conversion is pushed as a real, so ~5 gives -6.
        return PushReal(exec, base, static_cast<double>(~n));
    }
    const uint32_t t = VM_Type1(word);
    if (t > eVMT_String) return sp;
    const int size = ParamSizeOnStack(static_cast<int>(t));
    if (!VM_Has(exec, sp, size)) return nullptr;
    if (t != eVMT_Variable && t != eVMT_String) VM_Drop(exec, sp, size);
    switch (t) {
        // Reals are complemented as integers: a double through RealToInt64, a float through
        // RealToInt32. The result is stored back as a real of the same width.
        case eVMT_Double: VM_WriteF64(exec, sp, static_cast<double>(~RealToInt64(VM_ReadF64(sp)))); break;
        case eVMT_Float: VM_WriteF32(exec, sp, static_cast<float>(~RealToInt32(VM_ReadF32(sp)))); break;
        case eVMT_Int: VM_WriteI32(exec, sp, ~VM_ReadI32(sp)); break;
        case eVMT_Long: VM_WriteI64(exec, sp, ~VM_ReadI64(sp)); break;
        // A declared bool is negated logically (0 becomes 1, anything else 0), while the integer
        // types are complemented bit by bit.
        case eVMT_Bool: VM_WriteI32(exec, sp, VM_ReadI32(sp) == 0 ? 1 : 0); break;
        case eVMT_String:
            VM_Error(exec, "DoNot :: Execution Engine - Cannot operate on string type");
            return nullptr;
        case eVMT_Variable: {
            RValue v;
            if (!VM_PeekValue(exec, sp, &v, "DoNot :: Malformed variable")) return nullptr;
            switch (v.Kind()) {
                case VALUE_REAL:
                // A value of kind bool takes the real path, so true (1.0) gives -2.0.
                case VALUE_BOOL: v.val = static_cast<double>(~RealToInt64(v.val)); break;
                case VALUE_INT32: v.v32 = ~v.v32; break;
                case VALUE_INT64: v.v64 = ~v.v64; break;
                case VALUE_STRING:
                    VM_Error(exec, "DoNot :: Execution Engine - Cannot operate on string type");
                    return nullptr;
                case VALUE_ARRAY: VM_Error(exec, "DoNot :: illegal array use"); return nullptr;
                default: VM_Error(exec, "DoNot :: Malformed variable"); return nullptr;
            }
            VM_ConsumeValueCells(exec, sp);
            VM_WriteValue(exec, sp, v);
            break;
        }
        default: break;
    }
    return sp;
}

// ---------------------------------------------------------------------------
// Conversion.

namespace {

// Text of a number as "%g", "%d" or "%lld" print it.
RefString* Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into 64 bytes, so longer output is cut by vsnprintf. "%g" keeps six significant digits,
// so 1234567.0 prints as "1.23457e+06".
RefString* Printed(const char* format, ...) {
    char text[64];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return RefString::Create(text);
}

// Converts a refined source to the target type. False for a pair with no
// conversion.
bool Convert(const Scalar& src, uint32_t target, Result* r) {
    // The result type is the target, except that a value target defaults to double and is narrowed
    // below for int64, bool and string sources.
    r->type = target == eVMT_Variable ? eVMT_Double : target;
    // String sources are parsed from their text; for every other source text is empty and unused.
    const char* text = src.type == eVMT_String ? VM_Text(src.s) : "";
    switch (target) {
        case eVMT_Double:
            switch (src.type) {
                // Parsing stops at the first byte that cannot continue a number, and text with no
                // number gives 0. For example, "2.5kg" gives 2.5.
                case eVMT_String: r->d = std::strtod(text, nullptr); return true;
                case eVMT_Bool: r->d = src.l != 0 ? 1.0 : 0.0; return true;
                default: r->d = AsDouble(src); return true;
            }
        case eVMT_Float:
            switch (src.type) {
                case eVMT_String: r->f = std::strtof(text, nullptr); return true;
                case eVMT_Bool: r->f = src.l != 0 ? 1.0f : 0.0f; return true;
                case eVMT_Float: r->f = src.f; return true;
                default: r->f = static_cast<float>(AsDouble(src)); return true;
            }
        case eVMT_Int:
            switch (src.type) {
                // The text is parsed in base 10, then narrowed to int32: "42abc" gives 42 and
                // "abc" gives 0.
                case eVMT_String: r->l = static_cast<int32_t>(std::strtoll(text, nullptr, 10)); return true;
                case eVMT_Bool: r->l = src.l != 0 ? 1 : 0; return true;
                case eVMT_Double: r->l = RealToInt32(src.d); return true;
                case eVMT_Float: r->l = RealToInt32(src.f); return true;
                default: r->l = static_cast<int32_t>(src.l); return true;
            }
        case eVMT_Long:
            switch (src.type) {
                case eVMT_String: r->l = static_cast<int32_t>(std::strtoll(text, nullptr, 10)); return true;
                case eVMT_Bool: r->l = src.l != 0 ? 1 : 0; return true;
                case eVMT_Double: r->l = RealToInt64(src.d); return true;
                case eVMT_Float: r->l = RealToInt64(src.f); return true;
                default: r->l = src.l; return true;
            }
        case eVMT_Bool:
            switch (src.type) {
                // Only the exact text "true" converts to true; "True" or "1" give false.
                case eVMT_String: r->l = std::strcmp(text, "true") == 0; return true;
                // Reals are true only above 0.5, so 0.5 gives false and 0.6 gives true.
                case eVMT_Double: r->l = src.d > 0.5; return true;
                case eVMT_Float: r->l = src.f > 0.5f; return true;
                // Integers are true only when positive, so -1 gives false; a bool source keeps its
                // truth.
                default: r->l = src.l > 0 || (src.type == eVMT_Bool && src.l != 0); return true;
            }
        // A value target keeps int64, bool and string sources in their own kinds. int32, float and
        // double sources all become a real.
        case eVMT_Variable:
            switch (src.type) {
                case eVMT_Long: r->type = eVMT_Long, r->l = src.l; return true;
                case eVMT_Bool: r->type = eVMT_Bool, r->l = src.l != 0; return true;
                // The source record is shared and its count raised by Inc, so releasing the source
                // operand afterwards leaves the result's reference intact.
                case eVMT_String:
                    r->type = eVMT_String;
                    r->s = src.s;
                    if (r->s != nullptr) r->s->Inc();
                    return true;
                default: r->d = AsDouble(src); return true;
            }
        case eVMT_String:
            switch (src.type) {
                // Reals print with "%g", so 0.1 gives "0.1" and 1e20 gives "1e+20". int32 and
                // int64 print in full.
                case eVMT_Double: r->s = Printed("%g", src.d); return true;
                case eVMT_Float: r->s = Printed("%g", static_cast<double>(src.f)); return true;
                case eVMT_Int: r->s = Printed("%d", static_cast<int>(src.l)); return true;
                case eVMT_Long: r->s = Printed("%lld", static_cast<long long>(src.l)); return true;
                case eVMT_Bool: r->s = RefString::Create(src.l != 0 ? "true" : "false"); return true;
                default:
                    r->s = src.s;
                    if (r->s != nullptr) r->s->Inc();
                    return true;
            }
        // A target type not listed has no conversion, and DoConv then reports its execution error.
        default: return false;
    }
}

} // namespace

// Boxes the int32 on top as a real value. The 4-byte item is dropped and a 16-byte slot is pushed
// from where it ended, so the value takes 12 bytes more than the int did.
VM_HANDLER(DoConvIntToVariable) {
    (void)word;
    (void)operand;
    if (!VM_Has(exec, sp, 4)) return nullptr;
    const int32_t n = VM_ReadI32(sp);
    VM_Drop(exec, sp, 4);
    uint8_t* top = VM_Push(exec, sp + 4, 16);
    if (top == nullptr) return nullptr;
    VM_WriteValue(exec, top, RValue_Real(n));
    return top;
}

VM_HANDLER(DoConv) {
    (void)operand;
    const uint32_t variant = VM_Variant(word);
    // The variant values 1 and 2 select the script forms. 1 pushes the JS_ToBoolean truth as a
    // 4-byte int32 and takes priority; 2 alone pushes the number conversion as a real.
    if ((variant & 3) != 0) {
        RValue v;
        uint8_t* base = TakeOne(exec, word, sp, &v);
        if (base == nullptr) return nullptr;
        if (v.Kind() == VALUE_UNSET) {
            JSThrowReferenceError("could not find lhs variable on conv");
            FREE_RValue(&v);
            return base;
        }
        if ((variant & 1) != 0) {
            const bool truth = JS_ToBoolean(v);
            FREE_RValue(&v);
            uint8_t* top = VM_Push(exec, base, 4);
            if (top == nullptr) return nullptr;
            VM_WriteI32(exec, top, truth ? 1 : 0);
            return top;
        }
        double d = 0;
        bool ok = ToNumber(v, &d, "DoConv - could not convert expr to a number");
        FREE_RValue(&v);
        if (!ok) return base;
        return PushReal(exec, base, d);
    }
    // The typed form converts the item at sp from its declared type to the declared target. Both
    // types are limited to those up to eVMT_String.
    const uint32_t source = VM_Type1(word), target = VM_Type2(word);
    const int size = ParamSizeOnStack(static_cast<int>(source));
    if (source > eVMT_String || target > eVMT_String) {
        VM_Error(exec, "DoConv :: Execution Error");
        return nullptr;
    }
    if (!VM_Has(exec, sp, size)) return nullptr;
    Scalar src;
    src.type = source;
    // The source is read without being taken, as ReadOperand does. A missing value is an error of
    // its own here.
    switch (source) {
        case eVMT_Double: src.d = VM_ReadF64(sp); break;
        case eVMT_Float: src.f = VM_ReadF32(sp); break;
        case eVMT_Int:
        case eVMT_Bool: src.l = VM_ReadI32(sp); break;
        case eVMT_Long: src.l = VM_ReadI64(sp); break;
        case eVMT_String: src.s = VM_PeekString(exec, sp); break;
        default: {
            RValue v;
            if (!VM_PeekValue(exec, sp, &v, "DoConv :1: Malformed variable")) return nullptr;
            switch (v.Kind()) {
                case VALUE_REAL:
                case VALUE_BOOL: src.type = eVMT_Double, src.d = v.val; break;
                case VALUE_STRING: src.type = eVMT_String, src.s = v.pRefString; break;
                case VALUE_UNDEFINED:
                // Undefined and null are read as bool false, so they convert to the string "false"
                // and to the number 0.
                case VALUE_NULL: src.type = eVMT_Bool, src.l = 0; break;
                case VALUE_INT32: src.type = eVMT_Int, src.l = v.v32; break;
                case VALUE_INT64: src.type = eVMT_Long, src.l = v.v64; break;
                case VALUE_UNSET: VM_Error(exec, "DoConv :1: Could not find variable"); return nullptr;
                case VALUE_ARRAY: VM_Error(exec, "DoConv :1: illegal array use"); return nullptr;
                case VALUE_PTR: VM_Error(exec, "DoConv :1: illegal pointer use"); return nullptr;
                default: VM_Error(exec, "DoConv :1: Malformed variable"); return nullptr;
            }
            break;
        }
    }
    Result r;
    if (!Convert(src, target, &r)) {
        VM_Error(exec, "DoConv :: Execution Error");
        return nullptr;
    }
    // Released only after Convert has taken its own reference to any string it shares with the
    // source.
    ReleaseOperand(exec, sp, source);
    // The slot is 16 bytes for a value target, else the target's unboxed size, and is written at
    // the deepest end of the source's space. An int32 converted to a double is written at sp + 4 -
    // 8.
    const int bytes = target == eVMT_Variable ? 16 : ResultBytes(target);
    uint8_t* base = sp + size;
    // When the slot would reach below exec->pStack, the overflow path is taken after dropping the
    // reference a string result holds.
    if (base - exec->pStack < bytes) {
        if (r.type == eVMT_String && r.s != nullptr) r.s->Dec();
        return VM_StackOverflow(exec);
    }
    WriteResult(exec, base - bytes, r, target == eVMT_Variable);
    return base - bytes;
}
