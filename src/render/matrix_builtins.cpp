// The matrix built-ins: the renderer's view, projection and world matrices
// read and replaced, matrices built, multiplied and applied to a point, the
// scripts' own matrix stack, and a frustum from the current view and
// projection with a sphere test against it. Script matrices are arrays
// whose first row holds the 16 elements of a zqMatrix; one whose row holds
// any other number of entries is refused before anything is read.
//
// [SECTION] arrays
// [SECTION] renderer matrices and builders
// [SECTION] multiply and transform
// [SECTION] frustum
// [SECTION] matrix stack
#include <cmath>
#include <limits>
#include <span>

#include "core/base/error.h"
#include "core/base/matrix.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "render/gpu_builtins.h"
#include "render/view.h"

zqMatrix g_matstack[kMatrixStackTop + 1];
int32_t g_matstacktop = 0;
#define ZQ_FRUSTUM_START_PLANE                                                                               \
    { -99999.0f, -99999.0f, -99999.0f, 0.0f }
float g_Frustrum[6][4] = {ZQ_FRUSTUM_START_PLANE, ZQ_FRUSTUM_START_PLANE, ZQ_FRUSTUM_START_PLANE,
                          ZQ_FRUSTUM_START_PLANE, ZQ_FRUSTUM_START_PLANE, ZQ_FRUSTUM_START_PLANE};
#undef ZQ_FRUSTUM_START_PLANE

void MatrixBuiltins_Reset() {
    g_matstacktop = 0;
    g_matstack[0] = zqMatrix::Identity();
    for (float(&plane)[4] : g_Frustrum) {
        plane[0] = plane[1] = plane[2] = -99999.0f;
        plane[3] = 0.0f;
    }
}

namespace {

constexpr float kDegToRad = 0.0174532924f;

// ---------------------------------------------------------------------------
// [SECTION] arrays

// Whether the value is an array: the whole kind word, or only its kind bits.
bool IsArray(const RValue& v, bool wholeWord) {
    return (wholeWord ? v.kind : (v.kind & MASK_KIND_RVALUE)) == VALUE_ARRAY;
}

// The 16 entries of an array's first row as floats; false, nothing read,
// when the value is no array or the row holds any other number of entries.
bool ReadMatrix(const RValue& v, zqMatrix* out) {
    int length = 0;
    const RValue* row = GpuArgs_FirstRow(v, &length);
    if (row == nullptr || length != 16) return false;
    for (int i = 0; i < 16; ++i) out->m[i] = static_cast<float>(REAL_RValue(&row[i]));
    return true;
}

void MatrixResult(RValue& r, const zqMatrix& m) {
    double values[16];
    for (int i = 0; i < 16; ++i) values[i] = m.m[i];
    GpuResult_Array(r, values, 16);
}

// ---------------------------------------------------------------------------
// [SECTION] renderer matrices and builders

bool MatrixKindOk(int32_t kind) {
    if (static_cast<uint32_t>(kind) <= 2u) return true;
    Error_Show_Action("Illegal matrix type", true);
    return false;
}

BUILTIN(F_D3DGetMatrix) {
    const int32_t kind = ZQGetInt32(args, 0);
    if (!MatrixKindOk(kind)) return;
    zqMatrix m;
    Graphics::GetMatrix(kind, m.m);
    MatrixResult(result, m);
}

// A second argument that is not a 16-entry array (or none) is refused.
BUILTIN(F_D3DSetMatrix) {
    const int32_t kind = ZQGetInt32(args, 0);
    if (!MatrixKindOk(kind)) return;
    zqMatrix m;
    if (argc != 2 || !ReadMatrix(args[1], &m)) return Error_Show_Action("Illegal matrix", true);
    if (kind == 2) g_transRoomExtentsDirty = true;
    Graphics::SetMatrix(kind, m.m);
}

BUILTIN(F_D3DBuildMatrixIdentity) {
    MatrixResult(result, zqMatrix::Identity());
}

// Rotations about x, y and z, then the scales on the columns: in the
// row-vector convention the scaling applies after the rotation.
BUILTIN(F_D3DBuildMatrix) {
    if (argc != 9) return Error_Show_Action("Illegal argument count or type", true);
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = ZQGetFloat(args, i);
    const float sx = std::sin(v[3] * kDegToRad), cx = std::cos(v[3] * kDegToRad);
    const float sy = std::sin(v[4] * kDegToRad), cy = std::cos(v[4] * kDegToRad);
    const float sz = std::sin(v[5] * kDegToRad), cz = std::cos(v[5] * kDegToRad);
    const float xs = v[6], ys = v[7], zs = v[8];
    const zqMatrix m{{(cy * cz + sx * sy * sz) * xs, (sx * sy * cz - cy * sz) * ys, cx * sy * zs, 0.0f,
                      cx * sz * xs, cx * cz * ys, -sx * zs, 0.0f, (sx * cy * sz - sy * cz) * xs,
                      (sy * sz + sx * cy * cz) * ys, cx * cy * zs, 0.0f, v[0], v[1], v[2], 1.0f}};
    MatrixResult(result, m);
}

BUILTIN(F_D3DBuildMatrixLookat) {
    const zqVector3 eye{ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2)};
    const zqVector3 at{ZQGetFloat(args, 3), ZQGetFloat(args, 4), ZQGetFloat(args, 5)};
    const zqVector3 up{ZQGetFloat(args, 6), ZQGetFloat(args, 7), ZQGetFloat(args, 8)};
    zqMatrix m;
    zqMatrix::LookAtLH(&m, &eye, &at, &up);
    MatrixResult(result, m);
}

BUILTIN(F_D3DBuildMatrixProjOrtho) {
    zqMatrix m;
    zqMatrix::OrthoLH(&m, ZQGetFloat(args, 0), ZQGetFloat(args, 1), ZQGetFloat(args, 2), ZQGetFloat(args, 3));
    MatrixResult(result, m);
}

// Zero or not a number.
bool Degenerate(float v) {
    return !(v != 0.0f) || std::isnan(v);
}

BUILTIN(F_D3DBuildMatrixProjPersp) {
    const float w = ZQGetFloat(args, 0), h = ZQGetFloat(args, 1), zn = ZQGetFloat(args, 2),
                zf = ZQGetFloat(args, 3);
    if (Degenerate(w) || Degenerate(h))
        return Error_Show_Action("matrix_build_projection_perspective() - can't have width or height of zero",
                                 true);
    zqMatrix m;
    zqMatrix::PerspectiveLH(&m, w, h, zn, zf);
    MatrixResult(result, m);
}

BUILTIN(F_D3DBuildMatrixProjPerspFov) {
    const float fov = ZQGetFloat(args, 0), aspect = ZQGetFloat(args, 1), zn = ZQGetFloat(args, 2),
                zf = ZQGetFloat(args, 3);
    if (Degenerate(fov) || Degenerate(aspect))
        return Error_Show_Action(
            "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero", true);
    zqMatrix m;
    zqMatrix::PerspectiveFovLH(&m, fov * kDegToRad, aspect, zn, zf);
    MatrixResult(result, m);
}

// ---------------------------------------------------------------------------
// [SECTION] multiply and transform

BUILTIN(F_D3DMatrixMultiply) {
    if (argc != 2) return ZQError("Illegal argument count expected 2 got %d", argc);
    if (!IsArray(args[0], true) || !IsArray(args[1], true))
        return ZQError("Illegal argument type expected array");
    zqMatrix ma, mb;
    if (!ReadMatrix(args[0], &ma) || !ReadMatrix(args[1], &mb))
        return ZQError("Illegal matrix expected array with 16 elements");
    zqMatrix out;
    zqMatrix::Multiply(&out, &ma, &mb);
    MatrixResult(result, out);
}

// Affine: the fourth column is ignored. A row shorter (or longer) than 16
// entries is refused rather than read past.
BUILTIN(F_D3DMatrixTransformVertex) {
    if (argc < 1 || !IsArray(args[0], true)) return Error_Show_Action("Illegal argument type", true);
    zqMatrix m;
    if (!ReadMatrix(args[0], &m)) return Error_Show_Action("Illegal matrix", true);
    const float x = ZQGetFloat(args, 1), y = ZQGetFloat(args, 2), z = ZQGetFloat(args, 3);
    const float* e = m.m;
    const double out[3] = {(e[8] * z + e[12]) + (e[0] * x + e[4] * y),
                           (e[9] * z + e[13]) + (e[1] * x + e[5] * y),
                           (e[10] * z + e[14]) + (e[2] * x + e[6] * y)};
    GpuResult_Array(result, out, 3);
}

// ---------------------------------------------------------------------------
// [SECTION] frustum

// The six planes of a combined view x projection matrix, each scaled to a
// unit normal. A plane with no normal gets not-a-number coefficients, so
// every sphere fails against it.
void BuildFrustum(const zqMatrix* matrix) {
    const float* m = matrix->m;
    const float planes[6][4] = {
        {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]},
        {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},
        {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},
        {m[1] + m[3], m[5] + m[7], m[9] + m[11], m[13] + m[15]},
        {m[2], m[6], m[10], m[14]},
        {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},
    };
    for (int p = 0; p < 6; ++p) {
        const float s =
            planes[p][0] * planes[p][0] + planes[p][1] * planes[p][1] + planes[p][2] * planes[p][2];
        const float scale = s > 0.0f ? 1.0f / std::sqrt(s) : std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < 4; ++i) g_Frustrum[p][i] = planes[p][i] * scale;
    }
}

float Frustum_TestSphere(float x, float y, float z, float radius) {
    for (const float(&p)[4] : g_Frustrum) {
        const float value = (p[2] * z + p[1] * y) + (p[0] * x + radius) + p[3];
        if (!(value >= 0.0f)) return 0.0f; // below 0, or not a number
    }
    return 1.0f;
}

BUILTIN(F_D3DBuildFrustum) {
    zqMatrix view, projection, combined;
    Graphics::GetMatrix(0, view.m);
    Graphics::GetMatrix(1, projection.m);
    zqMatrix::Multiply(&combined, &view, &projection);
    BuildFrustum(&combined);
    ZQSetResultReal(result, 0);
}

BUILTIN(F_D3DFrustumTestSphere) {
    const float x = ZQGetFloat(args, 0), y = ZQGetFloat(args, 1), z = ZQGetFloat(args, 2),
                radius = ZQGetFloat(args, 3);
    ZQSetResultReal(result, Frustum_TestSphere(x, y, z, radius));
}

// ---------------------------------------------------------------------------
// [SECTION] matrix stack

// Without an argument the top is duplicated; with one (or more: only the
// first is read) the new top is that matrix times the previous top.
BUILTIN(F_D3DMatrixStackPush) {
    if (g_matstacktop >= kMatrixStackTop)
        return Error_Show_Action("matrix_stack_push() - stack is full", true);
    if (argc == 0) {
        g_matstack[g_matstacktop + 1] = g_matstack[g_matstacktop];
        ++g_matstacktop;
        return;
    }
    if (!IsArray(args[0], false))
        return Error_Show_Action("matrix_stack_push() - argument must be matrix", false);
    zqMatrix m;
    if (!ReadMatrix(args[0], &m))
        return Error_Show_Action("matrix_stack_multiply() - matrix not valid", true);
    zqMatrix::Multiply(&g_matstack[g_matstacktop + 1], &m, &g_matstack[g_matstacktop]);
    ++g_matstacktop;
}

// Popping the base leaves it the identity.
BUILTIN(F_D3DMatrixStackPop) {
    if (g_matstacktop > 0) {
        --g_matstacktop;
        return;
    }
    g_matstacktop = 0;
    g_matstack[0] = zqMatrix::Identity();
}

BUILTIN(F_D3DMatrixStackSet) {
    if (argc != 1 || !IsArray(args[0], false))
        return Error_Show_Action("matrix_stack_set() - expects matrix", false);
    zqMatrix m;
    if (!ReadMatrix(args[0], &m)) return Error_Show_Action("matrix_stack_set() - Illegal matrix", true);
    g_matstack[g_matstacktop] = m;
}

BUILTIN(F_D3DMatrixStackClear) {
    g_matstacktop = 0;
    g_matstack[0] = zqMatrix::Identity();
}

BUILTIN(F_D3DMatrixStackTop) {
    MatrixResult(result, g_matstack[g_matstacktop]);
}

BUILTIN(F_D3DMatrixStackIsEmpty) {
    ZQSetResultReal(result, g_matstacktop == 0 ? 1 : 0);
}

const BuiltinRow kMatrixHandlers[] = {
    {"matrix_get", 1, F_D3DGetMatrix, true},
    {"matrix_set", 2, F_D3DSetMatrix, true},
    {"matrix_build_identity", 0, F_D3DBuildMatrixIdentity, true},
    {"matrix_build", 9, F_D3DBuildMatrix, true},
    {"matrix_build_lookat", 9, F_D3DBuildMatrixLookat, true},
    {"matrix_build_projection_ortho", 4, F_D3DBuildMatrixProjOrtho, true},
    {"matrix_build_projection_perspective", 4, F_D3DBuildMatrixProjPersp, true},
    {"matrix_build_projection_perspective_fov", 4, F_D3DBuildMatrixProjPerspFov, true},
    {"matrix_multiply", 2, F_D3DMatrixMultiply, true},
    {"matrix_transform_vertex", 4, F_D3DMatrixTransformVertex, true},
    {"frustum_build", 0, F_D3DBuildFrustum, true},
    {"frustum_test_sphere", 4, F_D3DFrustumTestSphere, true},
    {"matrix_stack_push", 0, F_D3DMatrixStackPush, true},
    {"matrix_stack_pop", 0, F_D3DMatrixStackPop, true},
    {"matrix_stack_set", 1, F_D3DMatrixStackSet, true},
    {"matrix_stack_clear", 0, F_D3DMatrixStackClear, true},
    {"matrix_stack_top", 0, F_D3DMatrixStackTop, true},
    {"matrix_stack_is_empty", 0, F_D3DMatrixStackIsEmpty, true},
};

} // namespace

std::span<const BuiltinRow> GpuMatrixBuiltins() {
    return kMatrixHandlers;
}
