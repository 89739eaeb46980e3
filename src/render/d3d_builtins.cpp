// The legacy d3d_* built-ins (other than the lights): the 3D mode and its
// fixed render settings, immediate-mode primitives, the solid shapes, the
// projections, the world matrix and its stack, and the models. They are
// registered only for legacy data. Almost every one reads its arguments in
// order and hands them to one function of the legacy 3D layer, the render
// settings, the primitive builder or the model table.
//
// [SECTION] mode and render settings
// [SECTION] primitives and shapes
// [SECTION] projections and the world matrix
// [SECTION] models
// [SECTION] handler table
#include <cmath>
#include <span>

#include "core/base/console.h"
#include "core/base/real_to_int.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/values/arguments.h"
#include "render/gpu_builtins.h"
#include "render/legacy_3d.h"
#include "render/model_3d.h"
#include "render/primitive_3d.h"
#include "render/render_settings.h"

namespace {

using Args = RValue*;

// F, I, C, B and T read argument i of the argument array by its index; every handler below uses
// them, so each handler fixes where its arguments sit by the indices it passes.
float F(Args a, int i) {
    return ZQGetFloat(a, i);
}
int32_t I(Args a, int i) {
    return ZQGetInt32(a, i);
}
// The signed 32-bit value is reinterpreted as unsigned bits, so a colour passed as -1 arrives as
// 0xFFFFFFFF rather than being clamped.
uint32_t C(Args a, int i) {
    return static_cast<uint32_t>(ZQGetInt32(a, i));
}
bool B(Args a, int i) {
    return ZQGetBool(a, i);
}
// A texture argument is read through ZQGetPtrOrInt and widened to 64 bits, so it can carry either
// a handle or a plain number; the untextured primitive form passes -1 in the same slot.
int64_t T(Args a, int i) {
    return static_cast<int64_t>(ZQGetPtrOrInt(a, i));
}

// Truth turns a bool into the real 1 or 0 that scripts receive.
void Truth(RValue& r, bool value) {
    ZQSetResultReal(r, value ? 1 : 0);
}

// ---------------------------------------------------------------------------
// [SECTION] mode and render settings

BUILTIN(F_D3DStart) {
    // The result is 1 only when the mode switch reports success, and 0 otherwise; d3d_end reports
    // the same way.
    ZQSetResultReal(result, GR_3D_Set_Mode(true) ? 1 : 0);
}

BUILTIN(F_D3DEnd) {
    ZQSetResultReal(result, GR_3D_Set_Mode(false) ? 1 : 0);
}

BUILTIN(F_D3DSetPerspective) {
    GR_D3D_Set_Perspective(B(args, 0));
}

BUILTIN(F_D3DSetHidden) {
    // d3d_set_hidden maps directly onto the depth buffer switch.
    SetZBuffer(B(args, 0));
}

BUILTIN(F_D3DSetDepth) {
    GR_3D_Set_Depth(F(args, 0));
}

BUILTIN(F_D3DSetShading) {
    GR_D3D_Set_Shading(B(args, 0));
}

// The legacy fog takes its colour as a real rounded to the nearest integer
// (halves to even) and its distances as 16-bit integers: 40000 arrives as
// -25536, as the older interface always passed them.
BUILTIN(F_D3DSetFog) {
    const bool on = B(args, 0);
    // The colour is rounded from a real rather than read through C, so 255.5 gives 256 and 254.5
    // gives 254.
    const auto colour = static_cast<uint32_t>(RealRoundToInt64(ZQGetReal(args, 1)));
    // Only the low 16 bits survive the two casts: 70000 becomes 4464, and 65535 becomes -1.
    const auto start = static_cast<int16_t>(static_cast<uint16_t>(I(args, 2)));
    const auto end = static_cast<int16_t>(static_cast<uint16_t>(I(args, 3)));
    GR_D3D_Set_Fog(on, colour, start, end);
}

BUILTIN(F_D3DSetCulling) {
    GR_D3D_Set_Culling(B(args, 0));
}

BUILTIN(F_D3DSetZWriteEnable) {
    GR_D3D_Set_Z_Write_Enable(B(args, 0));
}

// ---------------------------------------------------------------------------
// [SECTION] primitives and shapes

BUILTIN(F_D3DPrimitiveBegin) {
    // -1 stands in the texture slot where the textured form passes its second argument.
    GR_3D_Primitive_Begin(I(args, 0), -1);
}

BUILTIN(F_D3DPrimitiveBeginTexture) {
    // The kind is read into a local first, so argument 0 is read before argument 1.
    const int32_t kind = I(args, 0);
    GR_3D_Primitive_Begin(kind, T(args, 1));
}

BUILTIN(F_D3DPrimitiveEnd) {
    GR_3D_Primitive_End();
}

BUILTIN(F_D3DVertex) {
    GR_3D_Vertex(F(args, 0), F(args, 1), F(args, 2));
}

BUILTIN(F_D3DVertexColor) {
    // The colour sits at index 3 and goes through C, with one more float after it at index 4. The
    // _color and _colour spellings in the table both land here.
    GR_3D_Vertex_Color(F(args, 0), F(args, 1), F(args, 2), C(args, 3), F(args, 4));
}

BUILTIN(F_D3DVertexTexture) {
    GR_3D_Vertex_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

BUILTIN(F_D3DVertexTextureColor) {
    // The layout is position 0–2, texture coordinates 3–4, colour 5 and the trailing float 6,
    // which accounts for the seven arguments the table gives.
    GR_3D_Vertex_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), C(args, 5),
                               F(args, 6));
}

BUILTIN(F_D3DVertexNormal) {
    // Position at 0–2 and normal at 3–5; the normal forms further below keep these six in front.
    GR_3D_Vertex_N(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

BUILTIN(F_D3DVertexNormalColor) {
    GR_3D_Vertex_N_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), C(args, 6),
                         F(args, 7));
}

BUILTIN(F_D3DVertexNormalTexture) {
    GR_3D_Vertex_N_Texture(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                           F(args, 7));
}

BUILTIN(F_D3DVertexNormalTextureColor) {
    GR_3D_Vertex_N_Texture_Color(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5),
                                 F(args, 6), F(args, 7), C(args, 8), F(args, 9));
}

// The corners and the texture with its repeats, as every shape takes them.
struct ShapeArgs {
    // Corners come from arguments 0–5, the texture from 6 through T, and the repeats from 7 and 8.
    // Any shape-specific argument therefore starts at index 9.
    float x1, y1, z1, x2, y2, z2;
    int64_t texture;
    float h, v;
    explicit ShapeArgs(Args a)
        : x1(F(a, 0)), y1(F(a, 1)), z1(F(a, 2)), x2(F(a, 3)), y2(F(a, 4)), z2(F(a, 5)), texture(T(a, 6)),
          h(F(a, 7)), v(F(a, 8)) {}
};

BUILTIN(F_D3DDrawBlock) {
    // Block, wall and floor read nothing beyond the nine common arguments, which matches their
    // count of 9 in the table.
    const ShapeArgs s(args);
    GR_3D_Draw_Block(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

BUILTIN(F_D3DDrawCylinder) {
    const ShapeArgs s(args);
    // Cylinder and cone add the closed flag at 9 and an integer at 10, which is why their table
    // count is 11.
    const bool closed = B(args, 9);
    GR_3D_Draw_Cylinder(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, closed, I(args, 10));
}

BUILTIN(F_D3DDrawCone) {
    const ShapeArgs s(args);
    const bool closed = B(args, 9);
    GR_3D_Draw_Cone(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, closed, I(args, 10));
}

BUILTIN(F_D3DDrawEllipsoid) {
    const ShapeArgs s(args);
    // The ellipsoid has no closed flag, so its integer moves up to index 9, giving a count of 10.
    GR_3D_Draw_Ellipsoid(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, I(args, 9));
}

BUILTIN(F_D3DDrawWall) {
    const ShapeArgs s(args);
    GR_3D_Draw_Wall(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

BUILTIN(F_D3DDrawFloor) {
    const ShapeArgs s(args);
    GR_3D_Draw_Floor(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

// ---------------------------------------------------------------------------
// [SECTION] projections and the world matrix

BUILTIN(F_D3DSetProjection) {
    // The nine floats are read in order into an array and then spread into the call, so argument i
    // always becomes parameter i.
    float v[9];
    for (int i = 0; i < 9; ++i) v[i] = F(args, i);
    GR_3D_Projection_LookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

BUILTIN(F_D3DSetProjectionExt) {
    // The extended form reads 13 arguments the same way, and its table count must stay 13 to
    // match.
    float v[13];
    for (int i = 0; i < 13; ++i) v[i] = F(args, i);
    GR_3D_Projection_LookAt_Ext(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                v[12]);
}

BUILTIN(F_D3DSetProjectionOrtho) {
    // Orthographic and perspective both read exactly five floats, so they share this layout.
    float v[5];
    for (int i = 0; i < 5; ++i) v[i] = F(args, i);
    GR_3D_Projection_Ortho(v[0], v[1], v[2], v[3], v[4]);
}

BUILTIN(F_D3DSetProjectionPerspective) {
    float v[5];
    for (int i = 0; i < 5; ++i) v[i] = F(args, i);
    GR_3D_Projection_Perspective(v[0], v[1], v[2], v[3], v[4]);
}

BUILTIN(F_D3DTransformSetIdentity) {
    GR_3D_Transform_Set_Identity();
}

// The forms of three floats and of one angle, and the axis forms.
template <void (*Op)(float, float, float)>
BUILTIN(Xyz) {
    const float x = F(args, 0), y = F(args, 1), z = F(args, 2);
    Op(x, y, z);
}
template <void (*Op)(float)>
BUILTIN(Angle) {
    // Each single-angle rotation reads only argument 0, which matches its count of 1 in the table.
    Op(F(args, 0));
}
template <void (*Op)(float, float, float, float)>
BUILTIN(Axis) {
    // The axis is read from 0–2 and the angle from 3, matching the four arguments of the
    // rotation_axis rows.
    const float x = F(args, 0), y = F(args, 1), z = F(args, 2), angle = F(args, 3);
    Op(x, y, z, angle);
}

BUILTIN(F_D3DTransformStackClear) {
    GR_3D_Transform_Stack_Clear();
}

template <bool (*Op)()>
BUILTIN(StackOp) {
    // Empty, push, pop, top and discard all return a bool, which reaches the script as 1 or 0
    // through Truth.
    Truth(result, Op());
}

BUILTIN(F_D3DTransformVertex) {
    float x = F(args, 0), y = F(args, 1), z = F(args, 2);
    // After the call, x, y and z are what is packed; they are widened to doubles and returned as a
    // three-element array through GpuResult_Array.
    GR_3D_TransformVertex(x, y, z);
    const double values[3] = {x, y, z};
    GpuResult_Array(result, values, 3);
}

// ---------------------------------------------------------------------------
// [SECTION] models

BUILTIN(F_D3DModelCreate) {
    // The id that GR_3DM_Create returns is handed back as a real; the other model handlers read it
    // back as argument 0 through I.
    ZQSetResultReal(result, GR_3DM_Create());
}

BUILTIN(F_D3DModelDestroy) {
    GR_3DM_Destroy(I(args, 0));
}

BUILTIN(F_D3DModelClear) {
    GR_3DM_Clear(I(args, 0));
}

// kPathSize both sizes the stack buffers in load and save and is passed to the name builders as
// their limit, so the two must stay equal.
constexpr int kPathSize = 1024;

// 1 when the model was read from the save area (first) or the bundle; 0 when
// no such file exists, and also when the file is no model: the model is
// then left as it was.
BUILTIN(F_D3DModelLoad) {
    const int32_t id = I(args, 0);
    const char* name = ZQGetString(args, 1);
    // The result is set to 0 before any check, so every early return below reports failure without
    // further work.
    ZQSetResultReal(result, 0);
    // A null name is treated as empty, so the lookups and the log lines never receive a null
    // pointer.
    if (name == nullptr) name = "";
    char path[kPathSize];
    bool found = false;
    // The save area is checked first, so a name present in both places loads the saved copy. found
    // also stays false when building the full name fails.
    if (LoadSave::SaveFileExists(name))
        found = LoadSave::_GetSaveFileName(path, kPathSize, name);
    else if (LoadSave::BundleFileExists(name))
        found = LoadSave::_GetBundleFileName(path, kPathSize, name);
    if (!found) {
        dbg_csol->Output("d3d_model_load - unable to find file %s\n", name);
        return;
    }
    if (!GR_3DM_LoadFromFile(id, path)) {
        // This message differs from the one for a missing file, so the log tells the two failures
        // apart while the result is 0 in both.
        dbg_csol->Output("d3d_model_load - %s is not a model\n", name);
        return;
    }
    ZQSetResultReal(result, 1);
}

// Only inside the save area (or a whitelisted place), replacing the file
// whole.
BUILTIN(F_D3DModelSave) {
    const int32_t id = I(args, 0);
    const char* name = ZQGetString(args, 1);
    if (name == nullptr) name = "";
    char path[kPathSize];
    // A name that cannot become a save path is logged and nothing is written. This handler never
    // sets a result in any case.
    if (!LoadSave::_GetSaveFileName(path, kPathSize, name)) {
        dbg_csol->Output("d3d_model_save - unable to save file %s\n", name);
        return;
    }
    // The directories in the path are created before writing, so a name that includes new folders
    // can still be saved.
    EnsureDirectoryIsCreated(path);
    GR_3DM_SaveToFile(id, path);
}

BUILTIN(F_D3DModelLoadBuffer) {
    // A line is logged on every call, before the buffer is read.
    dbg_csol->Output("Calling d3d_model_load_buffer");
    const int32_t id = I(args, 0);
    // The second argument is read as a 32-bit integer and passed on as the buffer; saving reads it
    // the same way.
    GR_3DM_LoadFromBuffer(id, I(args, 1));
}

BUILTIN(F_D3DModelSaveBuffer) {
    const int32_t id = I(args, 0);
    GR_3DM_SaveToBuffer(id, I(args, 1));
}

BUILTIN(F_D3DModelDraw) {
    const int32_t id = I(args, 0);
    const float x = F(args, 1), y = F(args, 2), z = F(args, 3);
    // The texture comes last, at index 4, read through T as in the immediate shapes.
    GR_3DM_Draw(id, x, y, z, T(args, 4));
}

BUILTIN(F_D3DModelPrimitiveBegin) {
    const int32_t id = I(args, 0);
    // Argument 1 is the primitive kind, as argument 0 is for d3d_primitive_begin; here index 0 is
    // taken by the model id.
    GR_3DM_Primitive_Begin(id, I(args, 1));
}

BUILTIN(F_D3DModelPrimitiveEnd) {
    GR_3DM_Primitive_End(I(args, 0));
}

// Arguments 1 … n as floats, after the model id.
template <int N>
struct Floats {
    float v[N];
    // Floats<N> reads N consecutive arguments starting at index first; for example,
    // Floats<5>(args, 1) reads indices 1 to 5.
    Floats(Args a, int first) {
        for (int i = 0; i < N; ++i) v[i] = F(a, first + i);
    }
};

BUILTIN(F_D3DModelVertex) {
    const int32_t id = I(args, 0);
    const Floats<3> p(args, 1);
    GR_3DM_Vertex(id, p.v[0], p.v[1], p.v[2]);
}

BUILTIN(F_D3DModelVertexColor) {
    const int32_t id = I(args, 0);
    const Floats<3> p(args, 1);
    const int32_t colour = I(args, 4);
    GR_3DM_Vertex_Color(id, p.v[0], p.v[1], p.v[2], colour, F(args, 5));
}

BUILTIN(F_D3DModelVertexTexture) {
    const int32_t id = I(args, 0);
    const Floats<5> p(args, 1);
    GR_3DM_Vertex_Texture(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4]);
}

BUILTIN(F_D3DModelVertexTextureColor) {
    const int32_t id = I(args, 0);
    const Floats<5> p(args, 1);
    // After the five floats at 1–5, the colour moves to index 6 and the trailing float to 7,
    // giving a count of 8.
    const int32_t colour = I(args, 6);
    GR_3DM_Vertex_Texture_Color(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], colour, F(args, 7));
}

BUILTIN(F_D3DModelVertexNormal) {
    const int32_t id = I(args, 0);
    const Floats<6> p(args, 1);
    GR_3DM_Vertex_N(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5]);
}

BUILTIN(F_D3DModelVertexNormalColor) {
    const int32_t id = I(args, 0);
    const Floats<6> p(args, 1);
    // With six floats at 1–6, the colour is at 7 and the trailing float at 8, matching the table
    // count of 9.
    const int32_t colour = I(args, 7);
    GR_3DM_Vertex_N_Color(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], colour, F(args, 8));
}

BUILTIN(F_D3DModelVertexNormalTexture) {
    const int32_t id = I(args, 0);
    const Floats<8> p(args, 1);
    GR_3DM_Vertex_N_Texture(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7]);
}

BUILTIN(F_D3DModelVertexNormalTextureColor) {
    const int32_t id = I(args, 0);
    const Floats<8> p(args, 1);
    // Eight floats fill indices 1–8, so the colour is at 9 and the last float at 10, giving the
    // count of 11.
    const int32_t colour = I(args, 9);
    GR_3DM_Vertex_N_Texture_Color(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7], colour,
                                  F(args, 10));
}

// The model shapes take no texture: it is given when the model is drawn.
template <void (*Op)(int, float, float, float, float, float, float, float, float)>
BUILTIN(ModelShape) {
    const int32_t id = I(args, 0);
    // The model id plus eight floats makes nine arguments, the count given to the block, wall and
    // floor rows.
    const Floats<8> p(args, 1);
    Op(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7]);
}

template <void (*Op)(int, float, float, float, float, float, float, float, float, bool, int)>
BUILTIN(ModelRound) {
    const int32_t id = I(args, 0);
    const Floats<8> p(args, 1);
    // The closed flag and the integer sit at 9 and 10 because the id takes the place the texture
    // has in the immediate shapes.
    const bool closed = B(args, 9);
    Op(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7], closed, I(args, 10));
}

BUILTIN(F_D3DModelEllipsoid) {
    const int32_t id = I(args, 0);
    const Floats<8> p(args, 1);
    // As with the immediate ellipsoid, its integer comes straight after the floats, at index 9.
    GR_3DM_Ellipsoid(id, p.v[0], p.v[1], p.v[2], p.v[3], p.v[4], p.v[5], p.v[6], p.v[7], I(args, 9));
}

// ---------------------------------------------------------------------------
// [SECTION] handler table

const BuiltinRow kD3DHandlers[] = {
    {"d3d_start", 0, F_D3DStart, true},
    {"d3d_end", 0, F_D3DEnd, true},
    {"d3d_set_perspective", 1, F_D3DSetPerspective, true},
    {"d3d_set_hidden", 1, F_D3DSetHidden, true},
    {"d3d_set_depth", 1, F_D3DSetDepth, true},
    {"d3d_set_shading", 1, F_D3DSetShading, true},
    {"d3d_set_fog", 4, F_D3DSetFog, true},
    {"d3d_set_culling", 1, F_D3DSetCulling, true},
    {"d3d_set_zwriteenable", 1, F_D3DSetZWriteEnable, true},
    {"d3d_primitive_begin", 1, F_D3DPrimitiveBegin, true},
    {"d3d_primitive_begin_texture", 2, F_D3DPrimitiveBeginTexture, true},
    {"d3d_primitive_end", 0, F_D3DPrimitiveEnd, true},
    {"d3d_vertex", 3, F_D3DVertex, true},
    {"d3d_vertex_color", 5, F_D3DVertexColor, true},
    {"d3d_vertex_colour", 5, F_D3DVertexColor, true},
    {"d3d_vertex_texture", 5, F_D3DVertexTexture, true},
    {"d3d_vertex_texture_color", 7, F_D3DVertexTextureColor, true},
    {"d3d_vertex_texture_colour", 7, F_D3DVertexTextureColor, true},
    {"d3d_vertex_normal", 6, F_D3DVertexNormal, true},
    {"d3d_vertex_normal_color", 8, F_D3DVertexNormalColor, true},
    {"d3d_vertex_normal_colour", 8, F_D3DVertexNormalColor, true},
    {"d3d_vertex_normal_texture", 8, F_D3DVertexNormalTexture, true},
    {"d3d_vertex_normal_texture_color", 10, F_D3DVertexNormalTextureColor, true},
    {"d3d_vertex_normal_texture_colour", 10, F_D3DVertexNormalTextureColor, true},
    {"d3d_draw_block", 9, F_D3DDrawBlock, true},
    {"d3d_draw_cylinder", 11, F_D3DDrawCylinder, true},
    {"d3d_draw_cone", 11, F_D3DDrawCone, true},
    {"d3d_draw_ellipsoid", 10, F_D3DDrawEllipsoid, true},
    {"d3d_draw_wall", 9, F_D3DDrawWall, true},
    {"d3d_draw_floor", 9, F_D3DDrawFloor, true},
    {"d3d_set_projection", 9, F_D3DSetProjection, true},
    {"d3d_set_projection_ext", 13, F_D3DSetProjectionExt, true},
    {"d3d_set_projection_ortho", 5, F_D3DSetProjectionOrtho, true},
    {"d3d_set_projection_perspective", 5, F_D3DSetProjectionPerspective, true},
    {"d3d_transform_set_identity", 0, F_D3DTransformSetIdentity, true},
    {"d3d_transform_set_translation", 3, Xyz<GR_3D_Transform_Set_Translation>, true},
    {"d3d_transform_set_scaling", 3, Xyz<GR_3D_Transform_Set_Scaling>, true},
    {"d3d_transform_set_rotation_x", 1, Angle<GR_3D_Transform_Set_Rotation_X>, true},
    {"d3d_transform_set_rotation_y", 1, Angle<GR_3D_Transform_Set_Rotation_Y>, true},
    {"d3d_transform_set_rotation_z", 1, Angle<GR_3D_Transform_Set_Rotation_Z>, true},
    {"d3d_transform_set_rotation_axis", 4, Axis<GR_3D_Transform_Set_Rotation_Axis>, true},
    {"d3d_transform_add_translation", 3, Xyz<GR_3D_Transform_Add_Translation>, true},
    {"d3d_transform_add_scaling", 3, Xyz<GR_3D_Transform_Add_Scaling>, true},
    {"d3d_transform_add_rotation_x", 1, Angle<GR_3D_Transform_Add_Rotation_X>, true},
    {"d3d_transform_add_rotation_y", 1, Angle<GR_3D_Transform_Add_Rotation_Y>, true},
    {"d3d_transform_add_rotation_z", 1, Angle<GR_3D_Transform_Add_Rotation_Z>, true},
    {"d3d_transform_add_rotation_axis", 4, Axis<GR_3D_Transform_Add_Rotation_Axis>, true},
    {"d3d_transform_stack_clear", 0, F_D3DTransformStackClear, true},
    {"d3d_transform_stack_empty", 0, StackOp<GR_3D_Transform_Stack_Empty>, true},
    {"d3d_transform_stack_push", 0, StackOp<GR_3D_Transform_Stack_Push>, true},
    {"d3d_transform_stack_pop", 0, StackOp<GR_3D_Transform_Stack_Pop>, true},
    {"d3d_transform_stack_top", 0, StackOp<GR_3D_Transform_Stack_Top>, true},
    {"d3d_transform_stack_discard", 0, StackOp<GR_3D_Transform_Stack_Discard>, true},
    {"d3d_transform_vertex", 3, F_D3DTransformVertex, true},
    {"d3d_model_create", 0, F_D3DModelCreate, true},
    {"d3d_model_destroy", 1, F_D3DModelDestroy, true},
    {"d3d_model_clear", 1, F_D3DModelClear, true},
    {"d3d_model_load", 2, F_D3DModelLoad, true},
    {"d3d_model_save", 2, F_D3DModelSave, true},
    {"d3d_model_load_buffer", 2, F_D3DModelLoadBuffer, true},
    {"d3d_model_save_buffer", 2, F_D3DModelSaveBuffer, true},
    {"d3d_model_draw", 5, F_D3DModelDraw, true},
    {"d3d_model_primitive_begin", 2, F_D3DModelPrimitiveBegin, true},
    {"d3d_model_primitive_end", 1, F_D3DModelPrimitiveEnd, true},
    {"d3d_model_vertex", 4, F_D3DModelVertex, true},
    {"d3d_model_vertex_color", 6, F_D3DModelVertexColor, true},
    {"d3d_model_vertex_colour", 6, F_D3DModelVertexColor, true},
    {"d3d_model_vertex_texture", 6, F_D3DModelVertexTexture, true},
    {"d3d_model_vertex_texture_color", 8, F_D3DModelVertexTextureColor, true},
    {"d3d_model_vertex_texture_colour", 8, F_D3DModelVertexTextureColor, true},
    {"d3d_model_vertex_normal", 7, F_D3DModelVertexNormal, true},
    {"d3d_model_vertex_normal_color", 9, F_D3DModelVertexNormalColor, true},
    {"d3d_model_vertex_normal_colour", 9, F_D3DModelVertexNormalColor, true},
    {"d3d_model_vertex_normal_texture", 9, F_D3DModelVertexNormalTexture, true},
    {"d3d_model_vertex_normal_texture_color", 11, F_D3DModelVertexNormalTextureColor, true},
    {"d3d_model_vertex_normal_texture_colour", 11, F_D3DModelVertexNormalTextureColor, true},
    {"d3d_model_block", 9, ModelShape<GR_3DM_Block>, true},
    {"d3d_model_cylinder", 11, ModelRound<GR_3DM_Cylinder>, true},
    {"d3d_model_cone", 11, ModelRound<GR_3DM_Cone>, true},
    {"d3d_model_ellipsoid", 10, F_D3DModelEllipsoid, true},
    {"d3d_model_wall", 9, ModelShape<GR_3DM_Wall>, true},
    {"d3d_model_floor", 9, ModelShape<GR_3DM_Floor>, true},
};

} // namespace

// The span takes its length from the array itself, so adding a row changes nothing here. The
// number in each row must equal the arguments its handler reads; for example, d3d_set_fog reads
// indices 0–3 and is listed with 4.
std::span<const BuiltinRow> GpuD3DBuiltins() {
    return kD3DHandlers;
}
