// User shaders and the shader built-ins. A uniform handle is an index into
// the uniform table of the program in force, whatever shader it was looked
// up on; every setter checks it against that table before using it.
#include "render/user_shader.h"

#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/game_image.h"
#include "core/base/real_to_int.h"
#include "core/base/support_output.h"
#include "core/registries/function_table.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "render/gl_api.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/lights.h"
#include "render/render_state.h"
#include "render/shader.h"
#include "render/texture.h"
#include "render/texture_table.h"
#include "render/view.h"

// The shader whose program FlushShader last bound; null means the built-in pipeline draws.
Shader* g_ActiveUserShader = nullptr;
// The shader most recently requested through Shader_Set; it becomes active only when FlushShader
// runs.
Shader* g_NextActiveUserShader = nullptr;
// True while the requested shader differs from the active one and FlushShader has not yet run.
bool g_ShaderDirty = false;

namespace {

// A function-local static, built on first use, so the table exists whenever any function here
// reaches it. Each shader has its own allocation, so Shader pointers stay valid as the table
// grows, until FreeUserShaders clears it.
std::vector<std::unique_ptr<Shader>>& Table() {
    static std::vector<std::unique_ptr<Shader>> table;
    return table;
}

void Compile(Shader* s) {
    // Shader_Add writes its error text into this one-element vector and reports failure with a
    // negative program index.
    std::vector<std::string> error(1);
    bool inFragment = false;
    s->program = Shader_Add(s->vertexSource, s->fragmentSource, &error[0], &inFragment, s->attributes);
    s->errorInFragment = inFragment;
    if (s->program < 0) {
        s->errorText = error[0];
        // When the compiler gives no text, a generic message is logged and stored, so a failed
        // shader always has a non-empty errorText.
        if (s->errorText.empty()) {
            Support_DebugOutput(
                "Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                s->name ? s->name : "");
            s->errorText = "Invalid shader";
        }
        return;
    }
    s->compiled = true;
    const GLSLShader* g = Shader_Get(s->program);
    // If several samplers carry the name, the last one's stage wins; with none, baseTextureStage
    // keeps the value it had.
    for (const ShaderSampler& sampler : g->samplers)
        if (sampler.name == "vt_BaseTexture") s->baseTextureStage = sampler.stage;
    // Each handle is -1 when the program does not use that built-in uniform, and UploadLights then
    // skips it.
    s->matricesHandle = Shader_Get_Uniform_Handle(s, "vt_Matrices");
    s->lightsDirectionHandle = Shader_Get_Uniform_Handle(s, "vt_Lights_Direction");
    s->lightsPosRangeHandle = Shader_Get_Uniform_Handle(s, "vt_Lights_PosRange");
    s->lightsColourHandle = Shader_Get_Uniform_Handle(s, "vt_Lights_Colour");
    s->ambientColourHandle = Shader_Get_Uniform_Handle(s, "vt_AmbientColour");
    s->lightingEnabledHandle = Shader_Get_Uniform_Handle(s, "vt_LightingEnabled");
}

const GLSLShader* ProgramInForce() {
    // Null when no user shader is active, which Location and UniformInForce treat as nothing to
    // set.
    return g_ActiveUserShader != nullptr ? Shader_Get(g_ActiveUserShader->program) : nullptr;
}

// The GL location of a shader's uniform handle in its program, -1 for none.
GLint Location(const GLSLShader* g, int handle) {
    // A null program, a negative handle or one past the end of g's table all give -1.
    if (g == nullptr || handle < 0 || handle >= static_cast<int>(g->uniforms.size())) return -1;
    return g->uniforms[static_cast<size_t>(handle)].location;
}

// The fixed lights under the names user shaders read them by; a light's
// colour counts only while it is switched on.
void UploadLights(const Shader* s, const GLSLShader* g) {
    // Eight lights of four floats each, zero-filled so every field not set below uploads as zero.
    float direction[8][4] = {}, posRange[8][4] = {}, colour[8][4] = {};
    for (int i = 0; i < 8; ++i) {
        // Only lights of type 0 get a direction, taken from g_LightPos; the others keep (0,0,0,0).
        if (g_LightTypes[i] == 0)
            for (int c = 0; c < 3; ++c) direction[i][c] = g_LightPos[i][c];
        for (int c = 0; c < 3; ++c) posRange[i][c] = g_LightPos[i][c];
        posRange[i][3] = g_LightRange[i];
        // Bit i of g_LightFlags switches light i: with flags 0b101, lights 0 and 2 keep their
        // colour and the others upload black.
        const float on = (g_LightFlags & (1u << i)) != 0 ? 1.0f : 0.0f;
        for (int c = 0; c < 4; ++c) colour[i][c] = g_LightColour[i][c] * on;
    }
    GLint at = Location(g, s->ambientColourHandle);
    if (at >= 0) glUniform4fv(at, 1, g_LightAmbient);
    if ((at = Location(g, s->lightsDirectionHandle)) >= 0) glUniform4fv(at, 8, &direction[0][0]);
    if ((at = Location(g, s->lightsColourHandle)) >= 0) glUniform4fv(at, 8, &colour[0][0]);
    if ((at = Location(g, s->lightsPosRangeHandle)) >= 0) glUniform4fv(at, 8, &posRange[0][0]);
    // Reflects the lighting render state at the time of the flush, as 1 or 0.
    if ((at = Location(g, s->lightingEnabledHandle)) >= 0)
        glUniform1i(at, g_States.GetRenderState(eRS_Lighting) != 0 ? 1 : 0);
}

} // namespace

void Shader_Load(ImageReader& chunk) {
    // Dropping the old shaders first also clears the active and pending shader pointers, so
    // neither refers into the freed table.
    FreeUserShaders();
    const uint32_t count = chunk.RecordTable();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue; // an empty slot takes no table index
        ImageReader r = chunk.At(offset);
        auto s = std::make_unique<Shader>();
        // The index is the position in Table(), not in the record table: offsets {a, 0, b} give
        // shaders with indices 0 and 1.
        s->index = static_cast<int32_t>(Table().size());
        s->name = r.StringAt();
        // The top bit of the stored word is masked off, which keeps the type non-negative.
        s->type = static_cast<int32_t>(r.U32() & 0x7FFFFFFFu);
        r.Skip(8);
        s->vertexSource = r.StringAt();
        s->fragmentSource = r.StringAt();
        r.Skip(16);
        const uint32_t attributes = r.Count(4);
        for (uint32_t a = 0; a < attributes; ++a) s->attributes.push_back(r.StringAt());
        // Each shader is compiled as soon as it is read; a failure shows in its errorText and
        // compiled flag and does not stop the load.
        Compile(s.get());
        Table().push_back(std::move(s));
    }
}

void FreeUserShaders() {
    // The pointers are cleared before the table is, so no global refers to a destroyed shader.
    g_ActiveUserShader = g_NextActiveUserShader = nullptr;
    g_ShaderDirty = false;
    Table().clear();
}

Shader* GetShader(int index) {
    if (index < 0 || index >= static_cast<int>(Table().size())) return nullptr;
    return Table()[static_cast<size_t>(index)].get();
}

int Shader_Total() {
    return static_cast<int>(Table().size());
}

int Shader_Find(const char* name) {
    if (name == nullptr) return -1;
    for (const auto& s : Table())
        if (s->name != nullptr && std::strcmp(s->name, name) == 0) return s->index;
    return -1;
}

int Shader_Get_Uniform_Handle(Shader* shader, const char* name) {
    if (shader == nullptr || name == nullptr || g_UsingGL2 != 1) return -1;
    const GLSLShader* g = Shader_Get(shader->program);
    if (g == nullptr || g->uniforms.empty()) return -1;
    // The handle is the position in the program's uniform table whose GL location matches, not the
    // GL location itself; a name GL does not know has location -1 and so gives -1 here.
    const GLint location = glGetUniformLocation(static_cast<GLuint>(g->program), name);
    for (size_t i = 0; i < g->uniforms.size(); ++i)
        if (g->uniforms[i].location == location && location >= 0) return static_cast<int>(i);
    return -1;
}

int Shader_Get_Sampler_Index(Shader* shader, const char* name) {
    if (shader == nullptr || name == nullptr || g_UsingGL2 != 1) return -1;
    const GLSLShader* g = Shader_Get(shader->program);
    if (g == nullptr) return -1;
    for (const ShaderSampler& sampler : g->samplers)
        if (sampler.name == name) return sampler.stage;
    return -1;
}

void Shader_Set(Shader* shader) {
    // Only the request is recorded: with A active, setting B marks the state dirty and setting A
    // again clears it, with no GL call either way.
    if (shader == g_NextActiveUserShader) return;
    g_NextActiveUserShader = shader;
    g_ShaderDirty = shader != g_ActiveUserShader;
}

void FlushShader() {
    // Geometry already batched is drawn with the old program before the switch.
    Graphics::Flush();
    g_ShaderDirty = false;
    g_ActiveUserShader = g_NextActiveUserShader;
    // -1 unbinds any user program.
    Shader_SetM(g_ActiveUserShader != nullptr ? g_ActiveUserShader->program : -1);
    if (g_ActiveUserShader == nullptr) {
        // Back on the built-in pipeline, the base texture goes to stage 0.
        g_DefaultTextureStage = 0;
        return;
    }
    Shader_Commit();
    const GLSLShader* g = ProgramInForce();
    if (g != nullptr && g->matricesUniform >= 0) {
        // All current matrices go up as one array of eMatrix_Count 4x4 matrices, 16 floats each,
        // untransposed.
        float matrices[eMatrix_Count * 16];
        for (int m = 0; m < eMatrix_Count; ++m)
            std::memcpy(matrices + m * 16, m_CurrentMatrix[m].m, sizeof(float) * 16);
        glUniformMatrix4fv(g->matricesUniform, eMatrix_Count, GL_FALSE, matrices);
    }
    g_DefaultTextureStage = g_ActiveUserShader->baseTextureStage;
    // The lights are uploaded again on every switch to a user shader, after the matrices.
    UploadLights(g_ActiveUserShader, g);
}

namespace {

// The uniform-table entry `handle` of the program in force, after flushing
// the batch; null when there is none to set.
const ShaderUniform* UniformInForce(int handle) {
    const GLSLShader* g = ProgramInForce();
    // The checks come before the flush, so a rejected handle leaves the batch untouched.
    if (g_UsingGL2 != 1 || g == nullptr || handle < 0 || handle >= static_cast<int>(g->uniforms.size()))
        return nullptr;
    // The batch is drawn with the old uniform values before they change.
    Graphics::Flush();
    return &g->uniforms[static_cast<size_t>(handle)];
}

} // namespace

bool Shader_Set_Uniform_F(int handle, int count, double x, double y, double z, double w) {
    const ShaderUniform* u = UniformInForce(handle);
    if (u == nullptr) return false;
    // The value count is capped by the uniform's width: four values for a vec3 upload three; a
    // count of zero or less, or a width past four, returns false.
    const int n = count < u->columns ? count : u->columns;
    const float v[4] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                        static_cast<float>(w)};
    switch (n) {
        case 1: glUniform1fv(u->location, 1, v); break;
        case 2: glUniform2fv(u->location, 1, v); break;
        case 3: glUniform3fv(u->location, 1, v); break;
        case 4: glUniform4fv(u->location, 1, v); break;
        default: return false;
    }
    return true;
}

bool Shader_Set_Uniform_I(int handle, int count, double x, double y, double z, double w) {
    const ShaderUniform* u = UniformInForce(handle);
    if (u == nullptr) return false;
    const int n = count < u->columns ? count : u->columns;
    // RealToInt32 converts each double before the upload.
    const GLint v[4] = {RealToInt32(x), RealToInt32(y), RealToInt32(z), RealToInt32(w)};
    switch (n) {
        case 1: glUniform1iv(u->location, 1, v); break;
        case 2: glUniform2iv(u->location, 1, v); break;
        case 3: glUniform3iv(u->location, 1, v); break;
        case 4: glUniform4iv(u->location, 1, v); break;
        default: return false;
    }
    return true;
}

namespace {

// Uploads a float array: whole elements of a vector uniform, or whole
// matrices of a matrix uniform; the rest of the values is ignored.
bool UploadFloats(const ShaderUniform& u, int count, const float* values) {
    if (count <= 0 || u.columns <= 0) return false;
    if (u.rows < 2) {
        // Vector case, whole elements only: 7 floats for a vec3 give 2 elements and the seventh
        // float is not sent.
        const int elements = count / u.columns;
        if (elements == 0) return false;
        switch (u.columns) {
            case 1: glUniform1fv(u.location, elements, values); break;
            case 2: glUniform2fv(u.location, elements, values); break;
            case 3: glUniform3fv(u.location, elements, values); break;
            case 4: glUniform4fv(u.location, elements, values); break;
            default: return false;
        }
        return true;
    }
    // Matrix case: a mat3 takes 9 floats, so 20 floats upload 2 matrices, and fewer than one whole
    // matrix returns false.
    const int size = u.columns * u.rows;
    const int matrices = count / size;
    if (matrices == 0) return false;
    switch (u.rows) {
        // GL_FALSE reads the values column by column, in the order GL stores matrices.
        case 2: glUniformMatrix2fv(u.location, matrices, GL_FALSE, values); break;
        case 3: glUniformMatrix3fv(u.location, matrices, GL_FALSE, values); break;
        case 4: glUniformMatrix4fv(u.location, matrices, GL_FALSE, values); break;
        default: return false;
    }
    return true;
}

} // namespace

bool Shader_Set_Uniform_FA(int handle, int count, const float* values) {
    const ShaderUniform* u = UniformInForce(handle);
    return u != nullptr && values != nullptr && UploadFloats(*u, count, values);
}

bool Shader_Set_Uniform_IA(int handle, int count, const int* values) {
    const ShaderUniform* u = UniformInForce(handle);
    if (u == nullptr || values == nullptr || count <= 0 || u->columns <= 0) return false;
    if (u->rows >= 2) {
        // GL has no integer matrix upload, so a matrix uniform gets the integers converted to
        // floats.
        std::vector<float> floats(values, values + count);
        return UploadFloats(*u, count, floats.data());
    }
    const int elements = count / u->columns;
    if (elements == 0) return false;
    switch (u->columns) {
        case 1: glUniform1iv(u->location, elements, values); break;
        case 2: glUniform2iv(u->location, elements, values); break;
        case 3: glUniform3iv(u->location, elements, values); break;
        case 4: glUniform4iv(u->location, elements, values); break;
        default: return false;
    }
    return true;
}

bool Shader_Set_Uniform_Matrix_N(int handle, int count, const float* values) {
    const ShaderUniform* u = UniformInForce(handle);
    // Only uniforms four columns wide are accepted, and values must hold count times 16 floats.
    if (u == nullptr || values == nullptr || count <= 0 || u->columns != 4) return false;
    glUniformMatrix4fv(u->location, count, GL_FALSE, values);
    return true;
}

// ---------------------------------------------------------------------------
// The built-ins.

namespace {

// A shader handle argument: the shader, or null after reporting a bad handle
// (-1 is "none" and valid where `noneOk`).
bool ShaderArg(RValue* args, int index, bool noneOk, Shader** out) {
    // GetShader gives null for any handle outside the table, -1 included.
    const int handle = ZQGetInt32(args, index);
    *out = GetShader(handle);
    // Where noneOk, -1 passes as no shader and leaves *out null.
    if (*out != nullptr || (noneOk && handle == -1)) return true;
    Error_Show_Action("Illegal shader handle", false);
    return false;
}

BUILTIN(F_ShaderSet) {
    Shader* s = nullptr;
    if (!ShaderArg(args, 0, true, &s)) return;
    Shader_Set(s);
    // The change is applied at once rather than at the next draw.
    if (g_ShaderDirty) FlushShader();
}

BUILTIN(F_ShaderReset) {
    if (argc != 0) {
        Error_Show_Action("shader_set: Illegal argument count", false);
        return;
    }
    // Geometry already batched is drawn before the shader is dropped.
    Graphics::Flush();
    Shader_Set(nullptr);
    if (g_ShaderDirty) FlushShader();
}

BUILTIN(F_ShaderCurrent) {
    // Reports the requested shader, which can differ from the active one until FlushShader runs.
    ZQSetResultReal(result, g_NextActiveUserShader != nullptr ? g_NextActiveUserShader->index : -1);
}

BUILTIN(F_ShaderGetUniform) {
    // Set first so every early return leaves -1 as the result.
    ZQSetResultReal(result, -1);
    Shader* s = nullptr;
    if (!ShaderArg(args, 0, false, &s)) return;
    ZQSetResultReal(result, Shader_Get_Uniform_Handle(s, ZQGetString(args, 1)));
}

BUILTIN(F_ShaderGetSamplerIndex) {
    ZQSetResultReal(result, -1);
    Shader* s = nullptr;
    if (!ShaderArg(args, 0, false, &s)) return;
    ZQSetResultReal(result, Shader_Get_Sampler_Index(s, ZQGetString(args, 1)));
}

// The setters flush the batch and apply a pending shader change first, so
// their values land on the program that will draw next.
void ApplyPendingShader() {
    Graphics::Flush();
    if (g_ShaderDirty) FlushShader();
}

void SetUniformValues(int argc, RValue* args, bool integer) {
    if (argc < 2) return;
    ApplyPendingShader();
    // The handle is argument 0 and up to four values follow; any further arguments are ignored and
    // missing ones stay 0.
    const int count = argc - 1 > 4 ? 4 : argc - 1;
    double v[4] = {};
    for (int i = 0; i < count; ++i) v[i] = ZQGetReal(args, i + 1);
    if (integer)
        Shader_Set_Uniform_I(ZQGetInt32(args, 0), count, v[0], v[1], v[2], v[3]);
    else
        Shader_Set_Uniform_F(ZQGetInt32(args, 0), count, v[0], v[1], v[2], v[3]);
}

BUILTIN(F_ShaderSetUniformI) {
    SetUniformValues(argc, args, true);
}

BUILTIN(F_ShaderSetUniformF) {
    SetUniformValues(argc, args, false);
}

// The first row of an array argument, or null after reporting a value that is
// not an array.
const DynamicArrayOfRValue* ArrayRowArg(const RValue& arg) {
    // Length 0 and no data, so an empty array reaches the callers' count check like any other.
    static const DynamicArrayOfRValue kEmpty{0, nullptr};
    if (arg.Kind() != VALUE_ARRAY) {
        Error_Show_Action("Illegal argument type", false);
        return nullptr;
    }
    const RefDynamicArrayOfRValue* record = arg.pRefArray;
    // Only the first row is read; the other rows of a two-dimensional array are ignored.
    if (record == nullptr || record->m_length <= 0 || record->m_Array == nullptr) return &kEmpty;
    return &record->m_Array[0];
}

// The array uniform setters: the script array's first row, read element by
// element with `get` and handed to `set` with its length.
template <typename T, typename Get, typename Set>
void SetUniformArray(RValue* args, Get get, Set set) {
    ApplyPendingShader();
    const DynamicArrayOfRValue* row = ArrayRowArg(args[1]);
    if (row == nullptr) return;
    // An empty array is reported rather than uploaded.
    if (row->length <= 0) {
        Error_Show_Action("Illegal array count", false);
        return;
    }
    std::vector<T> values(static_cast<size_t>(row->length));
    for (int i = 0; i < row->length; ++i) values[static_cast<size_t>(i)] = get(row->arr, i);
    set(ZQGetInt32(args, 0), row->length, values.data());
}

BUILTIN(F_ShaderSetUniformIArray) {
    SetUniformArray<int>(args, ZQGetInt32, Shader_Set_Uniform_IA);
}

BUILTIN(F_ShaderSetUniformFArray) {
    SetUniformArray<float>(args, ZQGetFloat, Shader_Set_Uniform_FA);
}

BUILTIN(F_ShaderSetUniformMatrix) {
    ApplyPendingShader();
    float world[16];
    // No values come from the script: the device's current world matrix is uploaded.
    Graphics::GetMatrix(eMatrix_World, world);
    Shader_Set_Uniform_Matrix_N(ZQGetInt32(args, 0), 1, world);
}

BUILTIN(F_ShaderSetUniformMatrixArray) {
    // The argument type is checked before the pending shader is applied, so a wrong type leaves
    // the batch and the shader as they were.
    const DynamicArrayOfRValue* row = ArrayRowArg(args[1]);
    if (row == nullptr) return;
    ApplyPendingShader();
    // At least one whole 4x4 matrix is needed.
    if (row->length < 16) {
        Error_Show_Action("Illegal array count", false);
        return;
    }
    const int matrices = row->length / 16; // values past the last whole matrix are ignored
    // e.g. 40 values make 2 matrices, and the last 8 values are never read.
    std::vector<float> values(static_cast<size_t>(matrices) * 16);
    for (size_t i = 0; i < values.size(); ++i) values[i] = ZQGetFloat(row->arr, static_cast<int>(i));
    Shader_Set_Uniform_Matrix_N(ZQGetInt32(args, 0), matrices, values.data());
}

BUILTIN(F_ShaderIsCompiled) {
    ZQSetResultReal(result, 0);
    Shader* s = nullptr;
    if (!ShaderArg(args, 0, false, &s)) return;
    // Reports whether Compile succeeded for this shader at load.
    ZQSetResultReal(result, s->compiled ? 1 : 0);
}

BUILTIN(F_ShadersAreSupported) {
    ZQSetResultReal(result, Graphics::ShadersSupported() ? 1 : 0);
}

// A texture argument: the GPU texture of a texture table id, or null for -1
// and for anything else. Values that are not table ids are never taken as
// addresses: no page entry is known by its address here, so they give none.
Texture* TextureArg(RValue* args, int index) {
    const int id = ZQGetInt32(args, index);
    // Free slots and unknown ids give null.
    return GR_Texture_Exists(id) ? GR_Texture_Get_Surface(id) : nullptr;
}

BUILTIN(F_TextureSetStage) {
    const int stage = ZQGetInt32(args, 0);
    if (stage < 0 || stage >= 8) return; // a stage the device does not have binds nothing
    // Batched draws keep the texture they were made with.
    Graphics::Flush();
    Graphics::SetTexture(stage, TextureArg(args, 1));
}

BUILTIN(F_TextureGetTexelWidth) {
    const Texture* t = TextureArg(args, 0);
    // Based on the GPU texture's own width, e.g. 256 gives 0.00390625; an unknown texture or a
    // zero width gives 1.0.
    ZQSetResultReal(result, t != nullptr && t->width > 0 ? 1.0 / t->width : 1.0);
}

BUILTIN(F_TextureGetTexelHeight) {
    const Texture* t = TextureArg(args, 0);
    ZQSetResultReal(result, t != nullptr && t->height > 0 ? 1.0 / t->height : 1.0);
}

// Registered in this order.
const BuiltinRow kShaderBuiltins[] = {
    {"shader_set", 1, F_ShaderSet},
    {"shader_reset", 0, F_ShaderReset},
    {"shader_current", 0, F_ShaderCurrent},
    {"shader_get_uniform", 2, F_ShaderGetUniform},
    {"shader_get_sampler_index", 2, F_ShaderGetSamplerIndex},
    {"shader_set_uniform_i", -1, F_ShaderSetUniformI},
    {"shader_set_uniform_f", -1, F_ShaderSetUniformF},
    {"shader_set_uniform_i_array", 2, F_ShaderSetUniformIArray},
    {"shader_set_uniform_f_array", 2, F_ShaderSetUniformFArray},
    {"shader_set_uniform_matrix", 1, F_ShaderSetUniformMatrix},
    {"shader_set_uniform_matrix_array", 2, F_ShaderSetUniformMatrixArray},
    {"shader_is_compiled", 1, F_ShaderIsCompiled},
    {"shaders_are_supported", 0, F_ShadersAreSupported},
    {"texture_set_stage", 2, F_TextureSetStage},
    {"texture_get_texel_width", 1, F_TextureGetTexelWidth},
    {"texture_get_texel_height", 1, F_TextureGetTexelHeight},
};

} // namespace

void InitShaderFunctions() {
    // Adds every row of kShaderBuiltins to the function table in one call.
    Function_AddRows(kShaderBuiltins);
}
