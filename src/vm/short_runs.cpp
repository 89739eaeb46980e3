// The plan of a short run (short_runs.h), read from the fused steps the
// pre-decoding noted: the release loop takes the same steps in the same
// order on reals, so the plan follows its dispatch (an arithmetic push goes
// on three entries later, or to the return it is noted as followed by).
#include "vm/short_runs.h"

#include "core/values/code.h"
#include "core/values/script.h"

namespace {

bool ArgumentSlot(const VMDecoded& d, int n, uint8_t* out) {
    if (d.objects[n] != VM_FUSED_ARGUMENTS || d.slot[n] >= 64) return false;
    *out = static_cast<uint8_t>(d.slot[n]);
    return true;
}

} // namespace

void VM_PlanShortRun(const CCode* code, int32_t start, VMShortRun* out) {
    *out = VMShortRun{};
    const VMBuffer* buffer = code != nullptr ? code->m_pVM : nullptr;
    if (buffer == nullptr || buffer->m_pConvertedBuffer == nullptr || start < 0 ||
        start > buffer->m_convertedSize)
        return;
    const auto* table = static_cast<const VMDecoded*>(buffer->m_pConvertedBuffer);
    int32_t index = static_cast<const int32_t*>(buffer->m_pJumpBuffer)[start / 4];
    VMShortRun plan;
    int depth = 0;
    int arguments = 0;
    const auto reads = [&arguments](uint8_t slot) {
        if (slot + 1 > arguments) arguments = slot + 1;
    };
    // Each step pushes or combines; the walk ends at a return, or at the
    // first entry it does not know (the table's closing entry at worst).
    for (;;) {
        const VMDecoded& d = table[index];
        if (d.handler == nullptr) return;
        bool returns = false;
        VMShortStep step{};
        switch (d.fused) {
            case VM_FUSED_PUSH_ARGUMENT:
                if (!ArgumentSlot(d, 0, &step.left)) return;
                step.kind = VMShortStep::PUSH_ARGUMENT;
                reads(step.left);
                ++depth;
                index += 1;
                break;
            case VM_FUSED_ARITH_PUSH:
                if ((d.op & VM_FUSED_THEN_CALL) != 0 || !ArgumentSlot(d, 0, &step.left)) return;
                step.kind = VMShortStep::ARITH_PUSH;
                step.subtract = (d.op & VM_FUSED_SUB) != 0;
                reads(step.left);
                if ((d.op & VM_FUSED_SECOND_SLOT) != 0) {
                    if (!ArgumentSlot(d, 1, &step.right)) return;
                    reads(step.right);
                } else {
                    step.rightIsConstant = true;
                    step.constant = d.constant;
                }
                ++depth;
                returns = (d.op & VM_FUSED_THEN_RETURN) != 0;
                index += 3;
                break;
            case VM_FUSED_STACK_ARITH:
                if (depth < 2) return;
                step.kind = VMShortStep::STACK_ARITH;
                step.subtract = (d.op & VM_FUSED_SUB) != 0;
                --depth;
                returns = (d.op & VM_FUSED_THEN_RETURN) != 0;
                index += 1;
                break;
            case VM_FUSED_RETURN_VALUE: returns = true; break;
            default: return;
        }
        if (d.fused != VM_FUSED_RETURN_VALUE) {
            if (depth > VMShortRun::kMaxDepth || plan.count == VMShortRun::kMaxSteps) return;
            plan.steps[plan.count++] = step;
        }
        if (!returns) continue;
        // The value returned is the last step's. An argument returned as it
        // is keeps its own flags, which the run's reals do not carry: such
        // code (no comparator) lays its frame.
        if (plan.count == 0 || plan.steps[plan.count - 1].kind == VMShortStep::PUSH_ARGUMENT) return;
        *out = plan;
        out->arguments = static_cast<uint8_t>(arguments);
        return;
    }
}
