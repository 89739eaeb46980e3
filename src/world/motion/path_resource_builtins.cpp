// The path resource built-ins: thin handlers over the path table. Every edit
// goes through the path's own operation, which keeps what depends on the
// change (its polyline) right.
//
// [SECTION] paths
// [SECTION] table
#include "world/motion/path_resource_builtins.h"
#include "core/base/error.h"
#include "core/registries/resource_args.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "world/motion/path.h"
#include "world/motion/path_resources.h"

namespace {

using namespace resource_args;

// ---------------------------------------------------------------------------
// [SECTION] paths

CPath* PathArg(const RValue* args) {
    // Resolves argument 0 as a path index; null when the table holds no path there, in which case
    // every ZQ_PATH_EDIT handler does nothing and F_PathAppend reports an error instead.
    return Path_Data(Int(args, 0));
}

ZQ_RESOURCE_EXISTS(F_PathExists, Path_Exists)

ZQ_RESOURCE_NAME(F_PathGetName, Path_Name)

#define ZQ_PATH_QUERY(name, missing, expr) ZQ_RESOURCE_QUERY(name, CPath, Path_Data, p, missing, expr)

ZQ_PATH_QUERY(F_PathGetLength, -1, p.GetPathLength())
// Position times the path's time, in single precision.
ZQ_PATH_QUERY(F_PathGetTime, -1, Float(args, 1) * p.GetPathTime())
ZQ_PATH_QUERY(F_PathGetKind, -1, p.GetKind())
ZQ_PATH_QUERY(F_PathGetClosed, 0, p.GetClosed() ? 1 : 0)
ZQ_PATH_QUERY(F_PathGetPrecision, -1, p.GetPrecision())
ZQ_PATH_QUERY(F_PathGetNumber, -1, p.GetCount())
ZQ_PATH_QUERY(F_PathGetPointX, -1, p.GetPoint(Int(args, 1)).x)
ZQ_PATH_QUERY(F_PathGetPointY, -1, p.GetPoint(Int(args, 1)).y)
ZQ_PATH_QUERY(F_PathGetPointSpeed, -1, p.GetPoint(Int(args, 1)).speed)
ZQ_PATH_QUERY(F_PathGetX, -1, p.XPosition(Float(args, 1)))
ZQ_PATH_QUERY(F_PathGetY, -1, p.YPosition(Float(args, 1)))
ZQ_PATH_QUERY(F_PathGetSpeed, -1, p.Speed(Float(args, 1)))

// An edit of an existing path; nothing for a missing one.
#define ZQ_PATH_EDIT(name, stmt)                                                                             \
    BUILTIN(name) {                                                                                          \
        if (CPath* p = PathArg(args)) {                                                                      \
            stmt;                                                                                            \
        }                                                                                                    \
    }

ZQ_PATH_EDIT(F_PathSetKind, p->SetKind(Int(args, 1)))
ZQ_PATH_EDIT(F_PathSetClosed, p->SetClosed(ZQGetBool(args, 1)))
ZQ_PATH_EDIT(F_PathSetPrecision, p->SetPrecision(Int(args, 1)))
ZQ_PATH_EDIT(F_PathAddPoint, p->AddPoint(Float(args, 1), Float(args, 2), Float(args, 3)))
ZQ_PATH_EDIT(F_PathInsertPoint, p->InsertPoint(Int(args, 1), Float(args, 2), Float(args, 3), Float(args, 4)))
ZQ_PATH_EDIT(F_PathChangePoint, p->ChangePoint(Int(args, 1), Float(args, 2), Float(args, 3), Float(args, 4)))
ZQ_PATH_EDIT(F_PathDeletePoint, p->DeletePoint(Int(args, 1)))
ZQ_PATH_EDIT(F_PathClearPoints, p->Clear())
ZQ_PATH_EDIT(F_PathReverse, p->Reverse())
ZQ_PATH_EDIT(F_PathMirror, p->Mirror())
ZQ_PATH_EDIT(F_PathFlip, p->Flip())
ZQ_PATH_EDIT(F_PathRotate, p->Rotate(Float(args, 1)))
ZQ_PATH_EDIT(F_PathReScale, p->Scale(Float(args, 1), Float(args, 2)))
ZQ_PATH_EDIT(F_PathShift, p->Shift(Float(args, 1), Float(args, 2)))

BUILTIN(F_PathAdd) {
    // Appends a new empty path named kNewPathName and returns its index; the path starts with the
    // CPath defaults: straight, closed, precision 4, no points.
    Real(result, Path_Add());
}

// The copy gets the name kNewPathName, not the source's name, and is appended at the end of the
// table.
BUILTIN(F_PathDuplicate) {
    const int index = Int(args, 0);
    // Checked here so that a missing index answers 0 with an error shown, rather than the -1 that
    // Path_Duplicate returns for it.
    if (!Path_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to duplicate non-existing path.", false);
        return;
    }
    Real(result, Path_Duplicate(index));
}

BUILTIN(F_PathAssign) {
    // Path_Assign fails for a missing source, a target index outside the table, or the same index
    // twice; in that last case it shows its own error first, so two messages are shown. An
    // in-range empty target index gets a new path before the copy.
    if (!Path_Assign(Int(args, 0), Int(args, 1))) Error_Show_Action("Error assigning a path.", false);
}

// Copies only the source's points onto the end of the destination; kind, closed and precision of
// the destination stay. The result is left unset.
BUILTIN(F_PathAppend) {
    CPath* destination = PathArg(args);
    if (destination == nullptr) {
        Error_Show_Action("Appending to non-existing path.", false);
        return;
    }
    // The source may be the destination itself: Append reads the source only after growing the
    // array, so the path ends up with its points twice.
    const CPath* source = Path_Data(Int(args, 1));
    if (source == nullptr) {
        Error_Show_Action("Appending a non-existing path.", false);
        return;
    }
    destination->Append(source);
}

// A missing index answers 0 with an error; otherwise the answer is 1 or 0 as Path_Delete reports.
BUILTIN(F_PathDelete) {
    const int index = Int(args, 0);
    if (!Path_Exists(index)) {
        Real(result, 0);
        Error_Show_Action("Trying to delete non-existing path.", false);
        return;
    }
    // Path_Delete's own result is passed on, so a deletion the table refuses answers 0 without an
    // error message.
    Real(result, Path_Delete(index) ? 1 : 0);
}

// ---------------------------------------------------------------------------
// [SECTION] table

const BuiltinRow kPathRows[] = {
    {"path_name", 1, F_PathGetName, true},
    {"path_exists", 1, F_PathExists, true},
    {"path_get_name", 1, F_PathGetName, true},
    {"path_get_length", 1, F_PathGetLength, true},
    {"path_get_time", 2, F_PathGetTime, true},
    {"path_get_kind", 1, F_PathGetKind, true},
    {"path_get_closed", 1, F_PathGetClosed, true},
    {"path_get_precision", 1, F_PathGetPrecision, true},
    {"path_get_number", 1, F_PathGetNumber, true},
    {"path_get_point_x", 2, F_PathGetPointX, true},
    {"path_get_point_y", 2, F_PathGetPointY, true},
    {"path_get_point_speed", 2, F_PathGetPointSpeed, true},
    {"path_get_x", 2, F_PathGetX, true},
    {"path_get_y", 2, F_PathGetY, true},
    {"path_get_speed", 2, F_PathGetSpeed, true},
    {"path_set_kind", 2, F_PathSetKind, true},
    {"path_set_closed", 2, F_PathSetClosed, true},
    {"path_set_precision", 2, F_PathSetPrecision, true},
    {"path_add", 0, F_PathAdd, true},
    {"path_duplicate", 1, F_PathDuplicate, true},
    {"path_assign", 2, F_PathAssign, true},
    {"path_append", 2, F_PathAppend, true},
    {"path_delete", 1, F_PathDelete, true},
    {"path_add_point", 4, F_PathAddPoint, true},
    {"path_insert_point", 5, F_PathInsertPoint, true},
    {"path_change_point", 5, F_PathChangePoint, true},
    {"path_delete_point", 2, F_PathDeletePoint, true},
    {"path_clear_points", 1, F_PathClearPoints, true},
    {"path_reverse", 1, F_PathReverse, true},
    {"path_mirror", 1, F_PathMirror, true},
    {"path_flip", 1, F_PathFlip, true},
    {"path_rotate", 2, F_PathRotate, true},
    {"path_rescale", 3, F_PathReScale, true},
    {"path_shift", 3, F_PathShift, true},
};

} // namespace

// Each row gives the built-in's name, the number of arguments its handler reads and the handler;
// path_name and path_get_name share F_PathGetName.
std::span<const BuiltinRow> PathResourceBuiltins() {
    return kPathRows;
}
