// The bytecode format the machine runs: the instruction word's fields, the
// type codes with their operand and stack sizes, the opcodes, the variable
// reference bits, the bytecode writer `VMWriteBuffer` (for tools and tests;
// the runtime produces no code) and the debug-line lookups.
//
// An instruction is one little-endian 32-bit word, followed by one operand
// when bit 30 is set; the operand's size comes from the first type (bits
// 16-19). Branch distances (bits 0-22) count words from the branch word.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/values/code.h"
#include "core/values/vm_types.h"

// Type codes (`eVM_Type`).
enum eVM_Type : uint32_t {
    eVMT_Double = 0,
    eVMT_Float = 1,
    eVMT_Int = 2,
    eVMT_Long = 3,
    eVMT_Bool = 4,
    eVMT_Variable = 5,
    eVMT_String = 6,
    eVMT_DebugString = 7,
    eVMT_Delete = 8,
    eVMT_Undefined = 9,
    eVMT_Immediate = 15,
};

// Opcodes, bits 24-28 of the word.
enum eVM_Opcode : uint32_t {
    eVM_Push = 0,
    eVM_PushLocal = 1,
    eVM_PushGlobal = 2,
    eVM_PushBuiltin = 3,
    eVM_PushImmediate = 4,
    eVM_Pop = 5,
    eVM_Dup = 6,
    eVM_Conv = 7,
    eVM_Mul = 8,
    eVM_Div = 9,
    eVM_Rem = 10,
    eVM_Mod = 11,
    eVM_Add = 12,
    eVM_Sub = 13,
    eVM_And = 14,
    eVM_Or = 15,
    eVM_Xor = 16,
    eVM_Neg = 17,
    eVM_Not = 18,
    eVM_Shl = 19,
    eVM_Shr = 20,
    eVM_Set = 21,
    eVM_Branch = 22,
    eVM_BranchTrue = 23,
    eVM_BranchFalse = 24,
    eVM_Call = 25,
    eVM_PushEnv = 26,
    eVM_PopEnv = 27,
    eVM_Ret = 28,
    eVM_Exit = 29,
    eVM_PopNull = 30,
    eVM_Break = 31,
};

// Fields of an instruction word.
inline uint32_t VM_Opcode(uint32_t word) {
    return (word >> 24) & 0x1F;
}
inline uint32_t VM_Type1(uint32_t word) {
    return (word >> 16) & 0xF;
}
inline uint32_t VM_Type2(uint32_t word) {
    return (word >> 20) & 0xF;
}
inline uint32_t VM_Variant(uint32_t word) {
    return (word >> 8) & 0xF;
}
inline int32_t VM_Immediate(uint32_t word) {
    return static_cast<int16_t>(word & 0xFFFF);
}
inline int32_t VM_BranchDistance(uint32_t word) {
    return static_cast<int32_t>(word << 9) >> 9;
}
inline bool VM_IsBreakWord(uint32_t word) {
    return (word >> 24) == 0xFF;
}

// Variable reference bits (the operand of type 5 and of opcodes 1, 2, 3, 5).
inline constexpr uint32_t VM_REF_ID_MASK = 0x0FFFFFFF;
inline constexpr uint32_t VM_REF_NOT_CONFIGURABLE = 1u << 28;
inline constexpr uint32_t VM_REF_SCOPE_IN_WORD = 1u << 29;
inline constexpr uint32_t VM_REF_INSTANCE_SCOPE = 1u << 30;
inline constexpr uint32_t VM_REF_NO_INDEX = 1u << 31;

// Scope codes of a variable reference.
enum : int32_t {
    VM_SCOPE_SELF = -1,
    VM_SCOPE_OTHER = -2,
    VM_SCOPE_ALL = -3,
    VM_SCOPE_NOONE = -4,
    VM_SCOPE_GLOBAL = -5,
    VM_SCOPE_BUILTIN = -6,
    VM_SCOPE_LOCAL = -7,
    VM_SCOPE_LOCAL_OR_SELF = -8,
    VM_SCOPE_PROPERTY = -9,
    VM_SCOPE_KEYED = -10,
    VM_SCOPE_VARIABLE_SCOPE = -11,
    VM_SCOPE_CLOSURE = -12,
    VM_SCOPE_ARGUMENT = -13,
    VM_SCOPE_NONE = -14,
};

// Operand sizes by type code (16 entries).
extern const int32_t g_paramSize[16];

// Size of an item of the type on the value stack: 8, 4, 4, 8, 4, 16, 4 for
// codes 0 to 6, otherwise 0. (A type-15 immediate is pushed as a 32-bit
// integer, 4 bytes, by the push handlers themselves.)
inline int ParamSizeOnStack(int type) {
    static constexpr int8_t kSizes[16] = {8, 4, 4, 8, 4, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return kSizes[type & 0xF];
}

// Bytes of the instruction that begins with `word`.
inline uint32_t VM_InstructionLength(uint32_t word) {
    return 4u + ((word & VM_OPERAND_FLAG) != 0 ? static_cast<uint32_t>(g_paramSize[VM_Type1(word)]) : 0u);
}

// A code buffer that owns its bytes and grows as words are appended.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(int32_t capacity);
    ~VMWriteBuffer() override;

    // Doubles the capacity (copying the content) until `bytes` are free.
    void Reserve(int32_t bytes);
    // Appends `count` 32-bit words.
    void Add(int count, ...);
    // Appends a value by its type code (0 to 4): a double as two words, a
    // float as its 32-bit pattern, an int32 as one word, an int64 as two
    // words, a boolean as 0 or 1.
    void AddVal(int type, double d, int64_t i);

    uint8_t* Data() { return m_pData; }
    int32_t Capacity() const { return m_capacity; }

private:
    void AddWord(uint32_t w);
    uint8_t* m_pData = nullptr;
    int32_t m_capacity = 0;
};

// One debug pair: a code offset in bytes and the source offset it came from.
struct VMDebugInfo {
    int32_t codeOffset;
    int32_t sourceOffset;
};

namespace VM {

// The last pair whose code offset is at most `codeOffset`, or false when the
// buffer is missing, holds no whole pair, or starts beyond the offset.
bool DebugInfo(const VMBuffer* buffer, int32_t codeOffset, VMDebugInfo* out);
// The text of the line holding the pair's source offset, or
// "<unknown source line>" without a pair or text; the offset counts bytes, as
// DebugLineNumber's. The text lives in a static buffer until the next call.
const char* DebugLine(const VMDebugInfo* pair, const char* text);
// The line number of the pair's source offset (a "#line NAME N" marker line
// makes the line after it line N of part NAME; a marker whose N is not 1 to
// INT_MAX, or would number the offset's line past INT_MAX, is a plain line),
// or -1. `name`, when given, receives a memory-manager copy of the governing
// marker's part name (null without a marker); the caller frees it.
int DebugLineNumber(const VMDebugInfo* pair, const char* text, char** name);

} // namespace VM
