// The timeline resource built-ins: thin handlers over the timeline table.
// Every edit goes through the timeline's own operation, which keeps its order
// of moments right.
//
// [SECTION] timelines
// [SECTION] table
#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "model/objects/object_resource_builtins.h"
#include "model/objects/timeline.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] timelines

CTimeLine* TimeLineArg(const RValue* args) {
    return TimeLine_Data(Int(args, 0));
}

ZQ_RESOURCE_EXISTS(F_TimeLineExists, TimeLine_Exists)

ZQ_RESOURCE_NAME(F_TimeLineGetName, TimeLine_Name)

BUILTIN(F_TimeLineAdd) {
    Real(result, TimeLine_Add());
}

BUILTIN(F_TimeLineDelete) {
    const int index = Int(args, 0);
    if (!TimeLine_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing timeline.", false);
        return;
    }
    Real(result, TimeLine_Delete(index) ? 1 : 0);
}

BUILTIN(F_TimeLineMomentClear) {
    if (CTimeLine* line = TimeLineArg(args)) line->DeleteMoment(Int(args, 1));
}

BUILTIN(F_TimeLineClearAll) {
    if (CTimeLine* line = TimeLineArg(args)) line->Clear();
}

// A new moment at the step, or the existing moment there made to run the
// script instead of what it ran (the timeline's MakeMomentScript leaves an
// existing moment as it is, so the moment is replaced here).
BUILTIN(F_TimeLineMomentAddScript) {
    CTimeLine* line = TimeLineArg(args);
    if (line == nullptr) return;
    const int32_t step = Int(args, 1);
    const int script = Int(args, 2);
    if (script < 0) return; // no moment can run it
    if (line->Find(step) >= 0) line->DeleteMoment(step);
    line->AddMomentScript(step, script);
}

BUILTIN(F_TimeLineSize) {
    const CTimeLine* line = TimeLineArg(args);
    Real(result, line != nullptr ? line->GetCount() : -1);
}

BUILTIN(F_TimeLineMaxMoment) {
    const CTimeLine* line = TimeLineArg(args);
    Real(result, line != nullptr ? line->GetStep(line->GetCount() - 1) : -1);
}

// Moments of code text belong to the older form; the row stays so that old
// scripts still find it.
BUILTIN(F_TimeLineMomentAdd) {
    dbg_csol->Output("timeline_moment_add :: deprecated function\n");
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kTimeLineRows[] = {
    {"timeline_name", 1, F_TimeLineGetName, true},
    {"timeline_exists", 1, F_TimeLineExists, true},
    {"timeline_get_name", 1, F_TimeLineGetName, true},
    {"timeline_add", 0, F_TimeLineAdd, true},
    {"timeline_delete", 1, F_TimeLineDelete, true},
    {"timeline_moment_clear", 2, F_TimeLineMomentClear, true},
    {"timeline_clear", 1, F_TimeLineClearAll, true},
    {"timeline_moment_add", 3, F_TimeLineMomentAdd, true},
    {"timeline_moment_add_script", 3, F_TimeLineMomentAddScript, true},
    {"timeline_size", 1, F_TimeLineSize, true},
    {"timeline_max_moment", 1, F_TimeLineMaxMoment, true},
};

} // namespace

std::span<const BuiltinRow> TimeLineResourceBuiltins() {
    return kTimeLineRows;
}
