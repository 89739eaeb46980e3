// The camera and view built-ins: scripts create, configure, query and apply
// cameras by id, and read and set the camera, port, visibility and surface of
// the running room's views. Registered from the table at the end, in its order.
//
// [SECTION] The shared frame
// [SECTION] Cameras: create, destroy, apply, active and default
// [SECTION] Cameras: matrices
// [SECTION] Cameras: setters
// [SECTION] Cameras: getters
// [SECTION] Views
// [SECTION] Registration
#include <cstdio>

#include "core/base/error.h"
#include "core/registries/builtin_variable_access.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "room/camera_manager.h"
#include "room/room_variables.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The shared frame

void ReportCount(const char* name, const char* what) {
    // The text reads "name() - what", for example "camera_destroy() - wrong number of arguments";
    // snprintf cuts an overlong name at 159 characters rather than writing past the buffer.
    char text[160];
    std::snprintf(text, sizeof text, "%s() - %s", name, what);
    Error_Show(text, false);
}

// Every camera built-in: the result starts as -1; a call with another number
// of arguments than registered is reported by name; the camera is the one the
// first argument names, null (without a message) when there is none.
CCamera* CameraArg(const char* name, RValue& result, int argc, RValue* args, int expected) {
    // The -1 goes in before any check, so every early return leaves it. Destroy, apply and the
    // setters never replace it, so those calls return -1 even when they succeed.
    ZQSetResultReal(result, -1.0);
    // The count must match exactly. For example, camera_set_view_pos with two arguments is
    // reported and changes nothing, so args is never indexed past what the caller passed.
    if (argc != expected) {
        ReportCount(name, "wrong number of arguments");
        return nullptr;
    }
    // An id that names no camera in the manager (never made, destroyed, or -1) gives null through
    // the manager's ordered id search, and the caller returns quietly with -1.
    return g_CM.GetCamera(ZQGetInt32(args, 0));
}

// ---------------------------------------------------------------------------
// [SECTION] Cameras: create, destroy, apply, active and default

BUILTIN(F_CameraCreate) {
    // The fallback -1 is kept only when arguments are given. Otherwise it is replaced by the new
    // camera's id.
    ZQSetResultReal(result, -1.0);
    if (argc != 0) {
        ReportCount("camera_create", "doesn't take any arguments");
        return;
    }
    // CreateCamera builds the camera with make_unique and returns the pointer it inserted, so
    // there is no null to test. The id comes from the manager's increasing counter.
    ZQSetResultReal(result, g_CM.CreateCamera()->GetID());
}

// x, y, width, height, then optionally angle, target, speed x, speed y,
// border x, border y.
BUILTIN(F_CameraCreateView) {
    // Four arguments are the minimum. Anything past the tenth is accepted and ignored.
    ZQSetResultReal(result, -1.0);
    if (argc < 4) {
        ReportCount("camera_create_view", "must have at least 4 arguments");
        return;
    }
    const float x = ZQGetFloat(args, 0), y = ZQGetFloat(args, 1);
    const float w = ZQGetFloat(args, 2), h = ZQGetFloat(args, 3);
    CCamera* camera = g_CM.CreateCamera();
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(w);
    camera->SetViewHeight(h);
    // A missing optional argument falls back to angle 0, no target (-1), speeds -1 and borders 0.
    // A plain camera_create keeps the constructor's speeds of 0 instead.
    camera->SetViewAngle(argc > 4 ? ZQGetFloat(args, 4) : 0.0f);
    camera->SetTargetInstance(argc > 5 ? ZQGetInt32(args, 5) : -1);
    camera->SetViewSpeedX(argc > 6 ? ZQGetFloat(args, 6) : -1.0f);
    camera->SetViewSpeedY(argc > 7 ? ZQGetFloat(args, 7) : -1.0f);
    camera->SetViewBorderX(argc > 8 ? ZQGetFloat(args, 8) : 0.0f);
    camera->SetViewBorderY(argc > 9 ? ZQGetFloat(args, 9) : 0.0f);
    // This is the rectangle's centre, where the eye is placed. For example, x 100, y 50, w 640, h
    // 360 gives (420, 230).
    const float cx = x + w / 2.0f, cy = y + h / 2.0f;
    // A fresh camera has an identity projection, whose m[11] is 0, so this takes Build2DView. The
    // branch reads the projection rather than assuming that.
    if (camera->IsOrthoProj())
        camera->Build2DView(cx, cy);
    else
        camera->Build3DView(cx, cy);
    // This is reached only after a successful build, so a wrong count is the only way
    // camera_create_view returns -1.
    ZQSetResultReal(result, camera->GetID());
}

// The camera is looked up once to check that it exists, then destroyed by the same id.
// g_DefaultCameraID is not cleared, so camera_get_default then gives -1 through its own lookup.
BUILTIN(F_CameraDestroy) {
    if (CCamera* camera = CameraArg("camera_destroy", result, argc, args, 1))
        g_CM.DestroyCamera(camera->GetID());
}

// The view area and matrices reach the renderer only through the camera hooks. While those are
// unset, the call changes nothing, and it returns -1 either way.
BUILTIN(F_CameraApply) {
    if (CCamera* camera = CameraArg("camera_apply", result, argc, args, 1)) camera->ApplyMatrices();
}

// No argument count is checked, so any arguments are ignored. A manager with no active camera
// (none set, or the active one destroyed) gives -1.
BUILTIN(F_CameraGetActive) {
    const CCamera* active = g_CM.GetActiveCamera();
    ZQSetResultReal(result, active != nullptr ? active->GetID() : -1);
}

// The stored default id is checked against the live cameras on each call. After that camera is
// destroyed, this returns -1 even though g_DefaultCameraID still holds the old number.
BUILTIN(F_CameraGetDefault) {
    ZQSetResultReal(result, g_CM.GetCamera(g_DefaultCameraID) != nullptr ? g_DefaultCameraID : -1);
}

// The count is not checked beyond what the call reads.
BUILTIN(F_CameraSetDefault) {
    // The result stays -1 whether or not the default changes.
    ZQSetResultReal(result, -1.0);
    if (argc < 1) {
        ReportCount("camera_set_default", "wrong number of arguments");
        return;
    }
    const int id = ZQGetInt32(args, 0);
    // An id naming no live camera leaves the previous default in place, with no report.
    if (g_CM.GetCamera(id) != nullptr) g_DefaultCameraID = id;
}

// ---------------------------------------------------------------------------
// [SECTION] Cameras: matrices

// A script matrix: the first row of an array, exactly 16 values. False, with
// the report made, for anything else.
bool MatrixArg(const char* name, const RValue& arg, zqMatrix* out) {
    // This is shared by the view and projection setters. The name only labels the message, so one
    // routine serves both.
    char text[160];
    // Both a non-array value and an array value without its reference are rejected before any
    // field of the array is read.
    if (arg.Kind() != VALUE_ARRAY || arg.pRefArray == nullptr) {
        std::snprintf(text, sizeof text, "%s() - array invalid (has it been created properly?)", name);
        Error_Show_Action(text, false);
        return false;
    }
    // Only row 0 of the array is used. A flat 16-element array is row 0 with 16 entries; a 4 by 4
    // nested array fails, because its row 0 holds 4.
    const RefDynamicArrayOfRValue* record = arg.pRefArray;
    const DynamicArrayOfRValue* row =
        record->m_length > 0 && record->m_Array != nullptr ? &record->m_Array[0] : nullptr;
    // This covers a record with no rows or a null row table (row is null), a row of the wrong
    // length, and a row whose storage is missing, all under the one message.
    if (row == nullptr || row->length != 16 || row->arr == nullptr) {
        std::snprintf(text, sizeof text, "%s() - must be 16 entries in array", name);
        Error_Show_Action(text, false);
        return false;
    }
    // The values are copied in index order into m[0] through m[15], each read as a float, with no
    // transposing.
    for (int i = 0; i < 16; ++i) out->m[i] = ZQGetFloat(row->arr, i);
    return true;
}

// CameraArg runs first, so a wrong count or unknown camera is handled before the array is looked
// at. With a bad array the matrix is left as it was.
BUILTIN(F_CameraSetViewMat) {
    CCamera* camera = CameraArg("camera_set_view_mat", result, argc, args, 2);
    zqMatrix matrix;
    // SetViewMat also recomputes the inverse, the view-projection, its inverse and the 2D flag, so
    // the derived matrices never lag behind the new one.
    if (camera != nullptr && MatrixArg("camera_set_view_mat", args[1], &matrix)) camera->SetViewMat(matrix);
}

// A projection whose m[11] is not 0 makes IsOrthoProj false. Later rebuilds, such as the dirty
// update or camera_create_view on this camera, then go perspective.
BUILTIN(F_CameraSetProjMat) {
    CCamera* camera = CameraArg("camera_set_proj_mat", result, argc, args, 2);
    zqMatrix matrix;
    if (camera != nullptr && MatrixArg("camera_set_proj_mat", args[1], &matrix)) camera->SetProjMat(matrix);
}

// A fresh array of the 16 elements: changing it leaves the camera alone.
void MatrixResult(RValue& result, const zqMatrix& matrix) {
    // The result's earlier -1 is replaced by a reference to a new array. Writes to it later never
    // reach the camera's matrix.
    result.pRefArray = ARRAY_RefAlloc(&result);
    result.flags = 0;
    // If the allocation fails, the result becomes undefined rather than -1, and nothing is
    // written.
    result.kind = result.pRefArray != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (result.pRefArray == nullptr) return;
    for (int i = 15; i >= 0; --i) { // the last first: the row grows once
        RValue v = RValue_Real(matrix.m[i]);
        // Each float element is stored as a real at its own index, so m[i] ends up at array index
        // i.
        SET_RValue_Array(&result, &v, i);
    }
}

// A wrong count or unknown camera leaves the -1 from CameraArg in place of an array.
BUILTIN(F_CameraGetViewMat) {
    if (const CCamera* camera = CameraArg("camera_get_view_mat", result, argc, args, 1))
        MatrixResult(result, camera->GetViewMat());
}

BUILTIN(F_CameraGetProjMat) {
    if (const CCamera* camera = CameraArg("camera_get_proj_mat", result, argc, args, 1))
        MatrixResult(result, camera->GetProjMat());
}

// ---------------------------------------------------------------------------
// [SECTION] Cameras: setters

// cam, value: one integer field.
#define ZQ_CAMERA_SET_INT(fn, name, setter)                                                                  \
    BUILTIN(fn) {                                                                                            \
        if (CCamera* camera = CameraArg(name, result, argc, args, 2)) camera->setter(ZQGetInt32(args, 1));   \
    }

// cam, a, b: two float fields; position and size mark the camera dirty, so
// that the next update of a camera without a target rebuilds its matrices.
#define ZQ_CAMERA_SET_PAIR(fn, name, setA, setB, dirty)                                                      \
    BUILTIN(fn) {                                                                                            \
        CCamera* camera = CameraArg(name, result, argc, args, 3);                                            \
        if (camera == nullptr) return;                                                                       \
        camera->setA(ZQGetFloat(args, 1));                                                                   \
        camera->setB(ZQGetFloat(args, 2));                                                                   \
        if (dirty) camera->SetViewDirty();                                                                   \
    }

// Script ids and the target are stored as given. Nothing checks that the script or instance
// exists, and none of these four marks the camera dirty.
ZQ_CAMERA_SET_INT(F_CameraSetUpdateScript, "camera_set_update_script", SetUpdateScript)
ZQ_CAMERA_SET_INT(F_CameraSetBeginScript, "camera_set_begin_script", SetBeginScript)
ZQ_CAMERA_SET_INT(F_CameraSetEndScript, "camera_set_end_script", SetEndScript)
ZQ_CAMERA_SET_INT(F_CameraSetViewTarget, "camera_set_view_target", SetTargetInstance)
ZQ_CAMERA_SET_PAIR(F_CameraSetViewPos, "camera_set_view_pos", SetViewX, SetViewY, true)
ZQ_CAMERA_SET_PAIR(F_CameraSetViewSize, "camera_set_view_size", SetViewWidth, SetViewHeight, true)
ZQ_CAMERA_SET_PAIR(F_CameraSetViewSpeed, "camera_set_view_speed", SetViewSpeedX, SetViewSpeedY, false)
ZQ_CAMERA_SET_PAIR(F_CameraSetViewBorder, "camera_set_view_border", SetViewBorderX, SetViewBorderY, false)

BUILTIN(F_CameraSetViewAngle) {
    // An angle change marks the camera dirty, as position and size do. Because the flag stays set,
    // a camera without a target rebuilds at every update from then on.
    CCamera* camera = CameraArg("camera_set_view_angle", result, argc, args, 2);
    if (camera == nullptr) return;
    camera->SetViewAngle(ZQGetFloat(args, 1));
    camera->SetViewDirty();
}

// ---------------------------------------------------------------------------
// [SECTION] Cameras: getters

#define ZQ_CAMERA_GET(fn, name, getter)                                                                      \
    BUILTIN(fn) {                                                                                            \
        if (const CCamera* camera = CameraArg(name, result, argc, args, 1))                                  \
            ZQSetResultReal(result, camera->getter());                                                       \
    }

// Every field comes back as a real, including the integer script ids and target. A failed lookup
// gives -1, the same value as an unset script or target, so -1 alone does not tell the two apart.
ZQ_CAMERA_GET(F_CameraGetUpdateScript, "camera_get_update_script", GetUpdateScript)
ZQ_CAMERA_GET(F_CameraGetBeginScript, "camera_get_begin_script", GetBeginScript)
ZQ_CAMERA_GET(F_CameraGetEndScript, "camera_get_end_script", GetEndScript)
ZQ_CAMERA_GET(F_CameraGetViewX, "camera_get_view_x", GetViewX)
ZQ_CAMERA_GET(F_CameraGetViewY, "camera_get_view_y", GetViewY)
ZQ_CAMERA_GET(F_CameraGetViewWidth, "camera_get_view_width", GetViewWidth)
ZQ_CAMERA_GET(F_CameraGetViewHeight, "camera_get_view_height", GetViewHeight)
ZQ_CAMERA_GET(F_CameraGetViewSpeedX, "camera_get_view_speed_x", GetViewSpeedX)
ZQ_CAMERA_GET(F_CameraGetViewSpeedY, "camera_get_view_speed_y", GetViewSpeedY)
ZQ_CAMERA_GET(F_CameraGetViewBorderX, "camera_get_view_border_x", GetViewBorderX)
ZQ_CAMERA_GET(F_CameraGetViewBorderY, "camera_get_view_border_y", GetViewBorderY)
ZQ_CAMERA_GET(F_CameraGetViewAngle, "camera_get_view_angle", GetViewAngle)
ZQ_CAMERA_GET(F_CameraGetViewTarget, "camera_get_view_target", GetTargetInstance)

// ---------------------------------------------------------------------------
// [SECTION] Views

// view, through the view variable's getter with the view as the index. A
// call without the view is reported rather than read past its arguments.
#define ZQ_VIEW_GET(fn, name, getter)                                                                        \
    BUILTIN(fn) {                                                                                            \
        if (argc < 1) {                                                                                      \
            ZQSetResultReal(result, -1.0);                                                                   \
            ReportCount(name, "wrong number of arguments");                                                  \
            return;                                                                                          \
        }                                                                                                    \
        getter(self, ZQGetInt32(args, 0), &result);                                                          \
    }

// view, value: the value as a real through the view variable's setter.
#define ZQ_VIEW_SET(fn, name, setter)                                                                        \
    BUILTIN(fn) {                                                                                            \
        if (argc < 2) {                                                                                      \
            ZQSetResultReal(result, -1.0);                                                                   \
            ReportCount(name, "wrong number of arguments");                                                  \
            return;                                                                                          \
        }                                                                                                    \
        RValue value = RValue_Real(ZQGetReal(args, 1));                                                      \
        setter(self, ZQGetInt32(args, 0), &value);                                                           \
    }

ZQ_VIEW_GET(F_ViewGetCamera, "view_get_camera", GV_view_camera)
ZQ_VIEW_GET(F_ViewGetVisible, "view_get_visible", GV_view_visible)
ZQ_VIEW_GET(F_ViewGetXport, "view_get_xport", GV_view_xport)
ZQ_VIEW_GET(F_ViewGetYport, "view_get_yport", GV_view_yport)
ZQ_VIEW_GET(F_ViewGetWport, "view_get_wport", GV_view_wport)
ZQ_VIEW_GET(F_ViewGetHport, "view_get_hport", GV_view_hport)
ZQ_VIEW_GET(F_ViewGetSurfaceID, "view_get_surface_id", GV_view_surface_id)
ZQ_VIEW_SET(F_ViewSetCamera, "view_set_camera", SV_view_camera)
ZQ_VIEW_SET(F_ViewSetVisible, "view_set_visible", SV_view_visible)
ZQ_VIEW_SET(F_ViewSetXport, "view_set_xport", SV_view_xport)
ZQ_VIEW_SET(F_ViewSetYport, "view_set_yport", SV_view_yport)
ZQ_VIEW_SET(F_ViewSetWport, "view_set_wport", SV_view_wport)
ZQ_VIEW_SET(F_ViewSetHport, "view_set_hport", SV_view_hport)
ZQ_VIEW_SET(F_ViewSetSurfaceID, "view_set_surface_id", SV_view_surface_id)

// ---------------------------------------------------------------------------
// [SECTION] Registration

// Registered in this order.
const BuiltinRow kCameraBuiltins[] = {
    {"camera_create", 0, F_CameraCreate, true},
    {"camera_create_view", 4, F_CameraCreateView, true},
    {"camera_destroy", 1, F_CameraDestroy, true},
    {"camera_apply", 1, F_CameraApply, true},
    {"camera_get_active", 0, F_CameraGetActive, true},
    {"camera_get_default", 0, F_CameraGetDefault, true},
    {"camera_set_default", 1, F_CameraSetDefault, true},
    {"camera_set_view_mat", 2, F_CameraSetViewMat, true},
    {"camera_set_proj_mat", 2, F_CameraSetProjMat, true},
    {"camera_set_update_script", 2, F_CameraSetUpdateScript, true},
    {"camera_set_begin_script", 2, F_CameraSetBeginScript, true},
    {"camera_set_end_script", 2, F_CameraSetEndScript, true},
    {"camera_set_view_pos", 3, F_CameraSetViewPos, true},
    {"camera_set_view_size", 3, F_CameraSetViewSize, true},
    {"camera_set_view_speed", 3, F_CameraSetViewSpeed, true},
    {"camera_set_view_border", 3, F_CameraSetViewBorder, true},
    {"camera_set_view_angle", 2, F_CameraSetViewAngle, true},
    {"camera_set_view_target", 2, F_CameraSetViewTarget, true},
    {"camera_get_view_mat", 1, F_CameraGetViewMat, true},
    {"camera_get_proj_mat", 1, F_CameraGetProjMat, true},
    {"camera_get_update_script", 1, F_CameraGetUpdateScript, true},
    {"camera_get_begin_script", 1, F_CameraGetBeginScript, true},
    {"camera_get_end_script", 1, F_CameraGetEndScript, true},
    {"camera_get_view_x", 1, F_CameraGetViewX, true},
    {"camera_get_view_y", 1, F_CameraGetViewY, true},
    {"camera_get_view_width", 1, F_CameraGetViewWidth, true},
    {"camera_get_view_height", 1, F_CameraGetViewHeight, true},
    {"camera_get_view_speed_x", 1, F_CameraGetViewSpeedX, true},
    {"camera_get_view_speed_y", 1, F_CameraGetViewSpeedY, true},
    {"camera_get_view_border_x", 1, F_CameraGetViewBorderX, true},
    {"camera_get_view_border_y", 1, F_CameraGetViewBorderY, true},
    {"camera_get_view_angle", 1, F_CameraGetViewAngle, true},
    {"camera_get_view_target", 1, F_CameraGetViewTarget, true},
    {"view_get_camera", 1, F_ViewGetCamera, true},
    {"view_get_visible", 1, F_ViewGetVisible, true},
    {"view_get_xport", 1, F_ViewGetXport, true},
    {"view_get_yport", 1, F_ViewGetYport, true},
    {"view_get_wport", 1, F_ViewGetWport, true},
    {"view_get_hport", 1, F_ViewGetHport, true},
    {"view_get_surface_id", 1, F_ViewGetSurfaceID, true},
    {"view_set_camera", 2, F_ViewSetCamera, true},
    {"view_set_visible", 2, F_ViewSetVisible, true},
    {"view_set_xport", 2, F_ViewSetXport, true},
    {"view_set_yport", 2, F_ViewSetYport, true},
    {"view_set_wport", 2, F_ViewSetWport, true},
    {"view_set_hport", 2, F_ViewSetHport, true},
    {"view_set_surface_id", 2, F_ViewSetSurfaceID, true},
};
// This counts the rows at compile time. Adding or removing a built-in without updating the 47
// stops the build.
static_assert(sizeof kCameraBuiltins / sizeof kCameraBuiltins[0] == 47, "47 camera and view built-ins");

} // namespace

// Everything above is in an unnamed namespace, so this table, handed to Function_AddRows, is the
// only route by which these built-ins reach scripts.
void CameraManager_SetupVTLFunctions() {
    Function_AddRows(kCameraBuiltins);
}
