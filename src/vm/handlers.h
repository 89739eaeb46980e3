// The opcode handlers, by the file that defines them: variable access
// (ops_variables.cpp), arithmetic and conversion (ops_arithmetic.cpp),
// comparisons and branches (ops_compare.cpp), calls and returns (calls.cpp),
// with-blocks (with_blocks.cpp); break words are answered by the stand-ins
// until they are built.
#pragma once

#include "vm/machine.h"

#define VM_HANDLER(name) uint8_t* name(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExec* exec)

VM_HANDLER(DoPush);
VM_HANDLER(DoPushLocal);
VM_HANDLER(DoPushGlobal);
VM_HANDLER(DoPushBuiltin);
VM_HANDLER(DoPushImmediate);
VM_HANDLER(DoPop);
VM_HANDLER(DoPopLocalVariable);
VM_HANDLER(DoDup);
VM_HANDLER(DoPopNull);
VM_HANDLER(DoPopNullOrBreak);

VM_HANDLER(DoConv);
VM_HANDLER(DoConvIntToVariable);
VM_HANDLER(DoMul);
VM_HANDLER(DoDiv);
VM_HANDLER(DoRem);
VM_HANDLER(DoMod);
VM_HANDLER(DoAdd);
VM_HANDLER(DoSub);
VM_HANDLER(DoAnd);
VM_HANDLER(DoOr);
VM_HANDLER(DoXor);
VM_HANDLER(DoNeg);
VM_HANDLER(DoNot);
VM_HANDLER(DoShl);
VM_HANDLER(DoShr);

VM_HANDLER(DoSet);
VM_HANDLER(DoBranch);
VM_HANDLER(DoBranchTrue);
VM_HANDLER(DoBranchFalse);

// The commonest forms, chosen at pre-decoding (ops_fast.cpp); each hands
// every case it does not serve to the general handler above.
VM_HANDLER(DoPushDouble);
VM_HANDLER(DoPushSlot);
VM_HANDLER(DoPushArgument);
VM_HANDLER(DoPopSlot);
VM_HANDLER(DoPushElement);
VM_HANDLER(DoPopElement);
VM_HANDLER(DoConvValueToInt);
VM_HANDLER(DoAddReal);
VM_HANDLER(DoSubReal);
VM_HANDLER(DoAddRealStore);
VM_HANDLER(DoSubRealStore);
VM_HANDLER(DoSetReal);
VM_HANDLER(DoSetRealBranch);
VM_HANDLER(DoConvDoubleToValue);

// Calls and returns (calls.cpp).
VM_HANDLER(DoCall);
VM_HANDLER(DoCallVTL);
VM_HANDLER(DoCallLibrary);
VM_HANDLER(DoRet);
VM_HANDLER(DoExit);

// With-blocks (with_blocks.cpp).
VM_HANDLER(DoPushEnv);
VM_HANDLER(DoPopEnv);

// Not built yet (src/vm/stand_ins.cpp).
VM_HANDLER(DoBreak);
