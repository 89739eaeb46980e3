// GLSL programs and the built-in shader variants. The built-in texts are
// composed as: preamble, the variant's defines, the common code of the
// stage, then the body, so every variant is the same program with parts of
// its fog, alpha test and lighting compiled in or out.
#include "render/shader.h"

#include <memory>
#include <string_view>

#include "core/base/memory_manager.h"
#include "core/base/support_output.h"
#include "core/os/load_save.h"
#include "render/gl_api.h"

// g_ActiveUserShaderM is the index of the program last put into GL use and g_NextActiveUserShaderM
// the index last asked for through Shader_SetM; -1 in either means no program, and Shader_Commit
// brings the active one up to the requested one.
int32_t g_ActiveUserShaderM = -1, g_NextActiveUserShaderM = -1;
// True only while the requested index differs from the active one; Shader_Commit clears it after
// acting.
bool g_ShaderDirtyM = false;
// Program indices of the built-in variants, -1 until InitShaderVariations fills them; a variant's
// position encodes its options (bit 0 fog, bit 1 alpha test), and SVN_Lit_Shader holds 16 because
// bits 2 and 3 pick the light count, so entry 13 (binary 1101) is fog, no alpha test and (13 >> 2)
// & 3 = 3, that is 8 lights.
int32_t SV_Shader[4] = {-1, -1, -1, -1};
int32_t SVN_Shader[4] = {-1, -1, -1, -1};
int32_t SVN_Lit_Shader[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
int32_t SVS_Shader[4] = {-1, -1, -1, -1};

namespace {

// The position of a record in this vector is the handle Shader_Add returns and every other
// function takes; records are appended and never removed one by one, so handles stay valid until
// DeleteShaderManagerResources clears the whole vector.
std::vector<std::unique_ptr<GLSLShader>>& Programs() {
    static std::vector<std::unique_ptr<GLSLShader>> programs;
    return programs;
}

// Every program text starts with this, built-in variants and loaded files alike, and GLSL accepts
// the #version line only before any other code, so the variant defines and common code are always
// appended after it.
const char kPreamble[] = "#version 120\n#define LOWPREC\n";

// Vertex code shared by every vertex stage; MAX_VS_LIGHTS falls back to 8 when no define comes
// before it, so unlit and loaded programs also see 8, point lights are cut off sharply at their
// range under MIRROR_WIN32_LIGHTING_EQUATION, and the summed light is clamped to 1 while alpha is
// taken unchanged from the vertex colour.
const char kVSCommon[] = R"(
#define MATRIX_VIEW 0
#define MATRIX_PROJECTION 1
#define MATRIX_WORLD 2
#define MATRIX_WORLD_VIEW 3
#define MATRIX_WORLD_VIEW_PROJECTION 4
#define MATRICES_MAX 5
uniform mat4 vt_Matrices[MATRICES_MAX];
uniform bool vt_LightingEnabled;
uniform bool vt_VS_FogEnabled;
uniform float vt_FogStart;
uniform float vt_RcpFogRange;
#ifndef MAX_VS_LIGHTS
#define MAX_VS_LIGHTS 8
#endif
#define MIRROR_WIN32_LIGHTING_EQUATION
struct LightEnv {
    vec4 ambientcol;
    vec4 m_dirLights_dir[MAX_VS_LIGHTS];
    vec4 m_dirLights_diffusecol[MAX_VS_LIGHTS];
    vec4 m_pointLights_posrange[MAX_VS_LIGHTS];
    vec4 m_pointLights_diffusecol[MAX_VS_LIGHTS];
};
uniform LightEnv u_LightEnv;

float CalcFogFactor(vec4 pos) {
#ifdef USE_FOG
    return ((vt_Matrices[MATRIX_WORLD_VIEW] * pos).z - vt_FogStart) * vt_RcpFogRange;
#else
    return 0.0;
#endif
}

vec4 DoDirLight(vec3 n, vec4 dir, vec4 colour) {
    return max(0.0, dot(n, dir.xyz)) * colour;
}

vec4 DoPointLight(vec3 p, vec3 n, vec4 posrange, vec4 colour) {
    vec3 d = p - posrange.xyz;
    float len = length(d);
    d = d / len;
#ifdef MIRROR_WIN32_LIGHTING_EQUATION
    float atten = len < posrange.w ? 1.0 : 0.0;
#else
    float atten = clamp(1.0 - len / posrange.w, 0.0, 1.0);
#endif
    return max(0.0, dot(n, d)) * atten * colour;
}

vec4 DoLighting(vec4 vertexColour, vec4 pos, vec3 normal) {
    vec3 wsNormal = -normalize((vt_Matrices[MATRIX_WORLD] * vec4(normal, 0.0)).xyz);
    vec3 wsPos = (vt_Matrices[MATRIX_WORLD] * pos).xyz;
    vec4 total = vec4(0.0);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        total += DoDirLight(wsNormal, u_LightEnv.m_dirLights_dir[i], u_LightEnv.m_dirLights_diffusecol[i]);
    for (int i = 0; i < MAX_VS_LIGHTS; ++i)
        total += DoPointLight(wsPos, wsNormal, u_LightEnv.m_pointLights_posrange[i],
                              u_LightEnv.m_pointLights_diffusecol[i]);
    vec4 lit = min(total * vertexColour + u_LightEnv.ambientcol, vec4(1.0));
    return vec4(lit.rgb, vertexColour.a);
}
)";

// Fragment code shared by every fragment stage; without USE_ALPHATEST nothing is discarded and
// without USE_FOG the colour passes through, and when it is compiled in, alpha equal to the
// reference value is discarded too, as the test uses <=.
const char kPSCommon[] = R"(
uniform sampler2D vt_BaseTexture;
uniform bool vt_PS_FogEnabled;
uniform vec4 vt_FogColour;
uniform bool vt_AlphaTestEnabled;
uniform float vt_AlphaRefValue;

void DoAlphaTest(vec4 colour) {
#ifdef USE_ALPHATEST
    if (colour.a <= vt_AlphaRefValue) discard;
#endif
}

vec4 DoFog(vec4 colour, float f) {
#ifdef USE_FOG
    return vec4(mix(colour.rgb, vt_FogColour.rgb, clamp(f, 0.0, 1.0)), colour.a);
#else
    return colour;
#endif
}
)";

// Unlit vertex body, used by both SV_Shader and SVN_Shader: the vertex colour goes through unlit,
// and the fog factor is 0 unless USE_FOG is defined.
const char kSVVertex[] = R"(
attribute vec3 in_Position;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// Lit body: it needs in_Normal, and the colour handed to the fragment stage is already lit by
// DoLighting.
const char kSVNLitVertex[] = R"(
attribute vec3 in_Position;
attribute vec3 in_Normal;
attribute vec2 in_TextureCoord;
attribute vec4 in_Colour;
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = DoLighting(in_Colour, pos, in_Normal);
    v_vTexcoord = in_TextureCoord;
    v_fFog = CalcFogFactor(pos);
}
)";

// Body without texture coordinates, paired only with kSVSPixel, which samples no texture.
const char kSVSVertex[] = R"(
attribute vec3 in_Position;
attribute vec4 in_Colour;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 pos = vec4(in_Position, 1.0);
    gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * pos;
    gl_PointSize = 1.0;
    v_vColour = in_Colour;
    v_fFog = CalcFogFactor(pos);
}
)";

// The alpha test runs before fog, and DoFog keeps alpha, so fog never changes which fragments are
// discarded.
const char kSVPixel[] = R"(
varying vec2 v_vTexcoord;
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 colour = v_vColour * texture2D(vt_BaseTexture, v_vTexcoord);
    DoAlphaTest(colour);
    gl_FragColor = DoFog(colour, v_fFog);
}
)";

const char kSVSPixel[] = R"(
varying vec4 v_vColour;
varying float v_fFog;
void main() {
    vec4 colour = v_vColour;
    DoAlphaTest(colour);
    gl_FragColor = DoFog(colour, v_fFog);
}
)";

// Reads a shader or program log; GL's reported length counts the terminating null, so a length of
// 0 or 1 (no text) falls back to a 1024-byte buffer, and the resize to the written count drops the
// null and any unused tail.
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) length = 1024;
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, length, &written, log.data());
    else
        glGetShaderInfoLog(object, length, &written, log.data());
    log.resize(static_cast<size_t>(written));
    return log;
}

// Compiles one stage; 0 with the log in `error` on failure.
GLuint LoadShader(GLenum type, const std::string& source, std::string* error) {
    const GLuint shader = glCreateShader(type);
    if (shader == 0) {
        if (error != nullptr) *error = "Could not create GL shader object\n";
        return 0;
    }
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    // The whole composed source is printed after the log, preamble and common code included, so
    // the line numbers in the log can be matched against it.
    const std::string log = InfoLog(shader, false);
    Support_DebugOutput("Error compiling shader:\n%s\n", log.c_str());
    Support_DebugOutput("\n%s\n", source.c_str());
    if (error != nullptr) *error = log;
    // A failed stage is deleted here, so callers only ever receive 0 or a compiled shader.
    glDeleteShader(shader);
    return 0;
}

// Only positive names are deleted, so a record already released can be released again; the -1 it
// leaves is what InitShaderManagerResources takes as needing a rebuild.
void ReleaseGL(GLSLShader* s) {
    if (s->program > 0) glDeleteProgram(static_cast<GLuint>(s->program));
    if (s->vertexShader > 0) glDeleteShader(static_cast<GLuint>(s->vertexShader));
    if (s->fragmentShader > 0) glDeleteShader(static_cast<GLuint>(s->fragmentShader));
    s->program = s->vertexShader = s->fragmentShader = -1;
}

// Columns of one element of a uniform type; GL_FLOAT_MAT3 gives 3 columns and 3 rows, 9 values,
// and any type not listed, such as vec4, ivec4 or mat4, counts as 4 columns.
int UniformColumns(GLenum type) {
    switch (type) {
        case GL_INT:
        case GL_FLOAT:
        case GL_BOOL: return 1;
        case GL_FLOAT_VEC2:
        case GL_INT_VEC2:
        case GL_BOOL_VEC2:
        case GL_FLOAT_MAT2: return 2;
        case GL_FLOAT_VEC3:
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
        case GL_FLOAT_MAT3: return 3;
        default: return 4;
    }
}

// Rows of one element: only the matrix types have more than one.
int UniformRows(GLenum type) {
    switch (type) {
        case GL_FLOAT_MAT2: return 2;
        case GL_FLOAT_MAT3: return 3;
        case GL_FLOAT_MAT4: return 4;
        default: return 1;
    }
}

// Looks up the fixed names the built-in code uses; a name the program lacks or has optimised away
// comes back as -1, which the records keep as it is.
void FindLocations(GLSLShader* s) {
    const GLuint p = static_cast<GLuint>(s->program);
    s->posAttrib = glGetAttribLocation(p, "in_Position");
    s->normalAttrib = glGetAttribLocation(p, "in_Normal");
    s->texAttrib = glGetAttribLocation(p, "in_TextureCoord");
    s->colourAttrib = glGetAttribLocation(p, "in_Colour");
    s->matricesUniform = glGetUniformLocation(p, "vt_Matrices");
    s->baseTextureUniform = glGetUniformLocation(p, "vt_BaseTexture");
    s->lightingEnabledUniform = glGetUniformLocation(p, "vt_LightingEnabled");
    s->vsFogEnabledUniform = glGetUniformLocation(p, "vt_VS_FogEnabled");
    s->fogStartUniform = glGetUniformLocation(p, "vt_FogStart");
    s->rcpFogRangeUniform = glGetUniformLocation(p, "vt_RcpFogRange");
    s->psFogEnabledUniform = glGetUniformLocation(p, "vt_PS_FogEnabled");
    s->fogColourUniform = glGetUniformLocation(p, "vt_FogColour");
    s->alphaTestEnabledUniform = glGetUniformLocation(p, "vt_AlphaTestEnabled");
    s->alphaRefUniform = glGetUniformLocation(p, "vt_AlphaRefValue");
    s->ambientUniform = glGetUniformLocation(p, "u_LightEnv.ambientcol");
    s->dirLightsDirUniform = glGetUniformLocation(p, "u_LightEnv.m_dirLights_dir");
    s->dirLightsColourUniform = glGetUniformLocation(p, "u_LightEnv.m_dirLights_diffusecol");
    s->pointLightsPosRangeUniform = glGetUniformLocation(p, "u_LightEnv.m_pointLights_posrange");
    s->pointLightsColourUniform = glGetUniformLocation(p, "u_LightEnv.m_pointLights_diffusecol");

    // Samplers: vt_BaseTexture on stage 0, the others after it in the order
    // GL lists them.
    GLint count = 0;
    // Every active uniform except samplers is recorded with its location, shape and array size; 2D
    // samplers are collected for stage numbering below, and cube samplers are left out of both
    // lists.
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    std::vector<std::string> others;
    bool hasBase = false;
    s->uniforms.clear();
    for (GLint i = 0; i < count; ++i) {
        // Names longer than the 128-byte buffer come back cut short by GL.
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        if (type != GL_SAMPLER_2D) {
            if (type != GL_SAMPLER_CUBE) {
                const int columns = UniformColumns(type), rows = UniformRows(type);
                s->uniforms.push_back(
                    {name, glGetUniformLocation(p, name), type, columns, rows, columns * rows, size});
            }
            continue;
        }
        if (std::string(name) == "vt_BaseTexture")
            hasBase = true;
        else
            others.emplace_back(name);
    }
    // glUniform1i sets values in the program currently in use, so the program is bound while
    // samplers get their stages; afterwards no program is in use, and callers that need the active
    // one bound again rebind it themselves.
    glUseProgram(p);
    s->samplers.clear();
    if (hasBase) s->samplers.push_back({"vt_BaseTexture", s->baseTextureUniform, 0});
    for (const std::string& name : others) {
        // The stage is the count of samplers already placed, so with vt_BaseTexture and two others
        // the stages are 0, 1 and 2, and without vt_BaseTexture the others start at 0.
        const int stage = static_cast<int>(s->samplers.size());
        const GLint location = glGetUniformLocation(p, name.c_str());
        s->samplers.push_back({name, location, stage});
    }
    for (const ShaderSampler& sampler : s->samplers) glUniform1i(sampler.location, sampler.stage);
    glUseProgram(0);
}

// Compiles and links a record's kept sources into fresh GL objects and
// rebuilds its lookups; on failure the record holds no GL objects.
bool BuildGL(GLSLShader* s, std::string* error, bool* errorInFragment) {
    // Each GL name is stored in the record as soon as it exists, so ReleaseGL on any later failure
    // deletes every object made so far.
    if (errorInFragment != nullptr) *errorInFragment = false;
    const GLuint vs = LoadShader(GL_VERTEX_SHADER, s->vertexSource, error);
    if (vs == 0) return false;
    s->vertexShader = static_cast<int32_t>(vs);
    const GLuint fs = LoadShader(GL_FRAGMENT_SHADER, s->fragmentSource, error);
    if (fs == 0) {
        if (errorInFragment != nullptr) *errorInFragment = true;
        ReleaseGL(s);
        return false;
    }
    s->fragmentShader = static_cast<int32_t>(fs);
    const GLuint program = glCreateProgram();
    if (program == 0) {
        if (error != nullptr) *error = "Could not create GL program object\n";
        ReleaseGL(s);
        return false;
    }
    // Stored before linking for the same reason: a failed link releases the program together with
    // both stages.
    s->program = static_cast<int32_t>(program);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        const std::string log = InfoLog(program, true);
        Support_DebugOutput("Error linking program:\n%s\n", log.c_str());
        if (error != nullptr) *error = log;
        ReleaseGL(s);
        return false;
    }
    // Locations, uniform lists and sampler stages are looked up again on every build, because a
    // rebuilt program may place them differently.
    FindLocations(s);
    return true;
}

// Null source text gives nullptr without touching `error`; a failed build frees the new record
// along with its GL objects, and nothing is added to the program list.
std::unique_ptr<GLSLShader> Build(const char* vertexSource, const char* fragmentSource, std::string* error,
                                  bool* errorInFragment) {
    if (errorInFragment != nullptr) *errorInFragment = false;
    if (vertexSource == nullptr || fragmentSource == nullptr) return nullptr;
    auto s = std::make_unique<GLSLShader>();
    s->vertexSource = vertexSource;
    s->fragmentSource = fragmentSource;
    if (!BuildGL(s.get(), error, errorInFragment)) return nullptr;
    return s;
}

// A shader file's text, from the save area first and then the bundle;
// false when neither holds it.
bool ReadShaderFile(const char* name, std::string* text) {
    // The buffer from LoadSave::ReadGameFile is copied into `text` and then freed with ZQ_Free; a
    // null name or unreadable file leaves `text` unchanged.
    if (name == nullptr) return false;
    int length = 0;
    char* data = LoadSave::ReadGameFile(name, &length);
    if (data == nullptr) return false;
    text->assign(data, static_cast<size_t>(length));
    ZQ_Free(data);
    return true;
}

// Skips the table when its first entry is already set, so calling InitVertexBuilderResources again
// adds no duplicate programs; a variant that fails to build stores -1 in its slot, and if variant
// 0 fails the whole table is built again on the next call.
void InitShaderVariations(int32_t* table, int count, const char* vertexBody, const char* pixelBody,
                          bool lit) {
    if (table[0] != -1) return;
    for (int variant = 0; variant < count; ++variant) {
        const std::string vs = GenerateShaderVariation(variant, true, vertexBody, lit);
        const std::string fs = GenerateShaderVariation(variant, false, pixelBody, lit);
        std::string error;
        table[variant] = Shader_Add(vs.c_str(), fs.c_str(), &error, nullptr);
    }
}

} // namespace

// Composes preamble, defines, common code and body in that order; for example, lit variant 6 gets
// USE_ALPHATEST (6 & 2) but not USE_FOG (6 & 1 is 0), and (6 >> 2) & 3 = 1 gives MAX_VS_LIGHTS 2.
std::string GenerateShaderVariation(int variant, bool vertexStage, const char* body, bool lit) {
    std::string text = kPreamble;
    if ((variant & 1) != 0) text += "#define USE_FOG\n";
    if ((variant & 2) != 0) text += "#define USE_ALPHATEST\n";
    // This define is placed before kVSCommon so that its #ifndef keeps the variant's light count
    // instead of 8; 1 << 0..3 gives 1, 2, 4 or 8 lights.
    if (lit) text += "#define MAX_VS_LIGHTS " + std::to_string(1 << ((variant >> 2) & 3)) + "\n";
    text += vertexStage ? kVSCommon : kPSCommon;
    text += body;
    return text;
}

// Usage codes: 1 position, 3 normal, 2 colour and 4 anything else; Shader_Add indexes a five-entry
// counter with the result, so a new code must stay at 4 or below. For example, "in_Color7" and
// "in_Colour16" give 2, while "in_Colour17", "in_Colour07" and "in_Colours" give 4.
int AttributeUsage(const char* name) {
    const std::string_view n = name;
    if (n == "in_Position") return 1;
    if (n == "in_Normal") return 3;
    for (const std::string_view stem : {std::string_view("in_Colour"), std::string_view("in_Color")}) {
        if (n.substr(0, stem.size()) != stem) continue;
        const std::string_view digits = n.substr(stem.size());
        if (digits.empty()) return 2;
        // "0" to "16" exactly: no sign, no leading zero on two digits.
        if (digits.size() == 1 && digits[0] >= '0' && digits[0] <= '9') return 2;
        if (digits.size() == 2 && digits[0] == '1' && digits[1] >= '0' && digits[1] <= '6') return 2;
    }
    return 4;
}

// Each attribute is numbered among those of its usage in the order given: in_Position, in_Colour,
// in_Colour1, in_TextureCoord get usages 1, 2, 2, 4 and numbers 0, 0, 1, 0; a name the program
// lacks keeps location -1, and null names are skipped without taking a number.
int Shader_Add(const char* vertexSource, const char* fragmentSource, std::string* error,
               bool* errorInFragment, const std::vector<const char*>& attributeNames) {
    std::unique_ptr<GLSLShader> s = Build(vertexSource, fragmentSource, error, errorInFragment);
    if (s == nullptr) return -1;
    int perUsage[5] = {};
    for (const char* name : attributeNames) {
        if (name == nullptr) continue;
        const int usage = AttributeUsage(name);
        const GLint location = glGetAttribLocation(static_cast<GLuint>(s->program), name);
        s->attributes.push_back({name, location, usage, perUsage[usage]++});
    }
    Programs().push_back(std::move(s));
    // The new record is last, so its handle is the size minus one; a failed build returned -1
    // above without adding anything.
    return static_cast<int>(Programs().size()) - 1;
}

GLSLShader* Shader_Get(int index) {
    if (index < 0 || index >= static_cast<int>(Programs().size())) return nullptr;
    return Programs()[static_cast<size_t>(index)].get();
}

int Shader_Count() {
    return static_cast<int>(Programs().size());
}

// Only records the request; GL is touched in Shader_Commit. With 2 active, asking for 5 sets
// dirty, and asking for 2 again before a commit clears it, so the commit does nothing.
void Shader_SetM(int index) {
    if (index == g_NextActiveUserShaderM) return;
    g_NextActiveUserShaderM = index;
    g_ShaderDirtyM = index != g_ActiveUserShaderM;
}

// An index out of range, or one whose program is not built, is recorded as active -1 without any
// glUseProgram call.
void Shader_Commit() {
    if (!g_ShaderDirtyM) return;
    const GLSLShader* s = Shader_Get(g_NextActiveUserShaderM);
    if (s != nullptr && s->program > 0) {
        glUseProgram(static_cast<GLuint>(s->program));
        g_ActiveUserShaderM = g_NextActiveUserShaderM;
    } else {
        g_ActiveUserShaderM = -1;
    }
    g_ShaderDirtyM = false;
}

// SV and SVN tables are built from identical texts, yet they become separate programs; the first
// call adds 4 + 4 + 16 + 4 = 28 records.
void InitVertexBuilderResources() {
    InitShaderVariations(SV_Shader, 4, kSVVertex, kSVPixel, false);
    InitShaderVariations(SVN_Shader, 4, kSVVertex, kSVPixel, false);
    InitShaderVariations(SVN_Lit_Shader, 16, kSVNLitVertex, kSVPixel, true);
    InitShaderVariations(SVS_Shader, 4, kSVSVertex, kSVSPixel, false);
}

// Forgets every program, so all handles issued so far become invalid, and resets the variant
// tables so that InitVertexBuilderResources builds them again.
void DeleteShaderManagerResources() {
    glUseProgram(0);
    for (auto& s : Programs()) ReleaseGL(s.get());
    Programs().clear();
    for (int32_t* table : {SV_Shader, SVN_Shader, SVS_Shader})
        for (int i = 0; i < 4; ++i) table[i] = -1;
    for (int32_t& h : SVN_Lit_Shader) h = -1;
    g_ActiveUserShaderM = g_NextActiveUserShaderM = -1;
    g_ShaderDirtyM = false;
}

// Deletes the GL objects but keeps every record and its sources, with names at -1, so
// InitShaderManagerResources can rebuild the same handles, for example on a new context.
void FreeShaderManagerResources() {
    glUseProgram(0);
    for (auto& s : Programs()) ReleaseGL(s.get());
}

// Only records released to -1 are rebuilt; programs already built are left as they are.
void InitShaderManagerResources() {
    for (auto& s : Programs()) {
        if (s->program != -1) continue;
        std::string error;
        // A program that no longer builds keeps its sources and stays
        // without GL objects; selecting it then selects none.
        BuildGL(s.get(), &error, nullptr);
    }
    // The active program is bound again after the rebuilds, because FindLocations leaves none in
    // use; if it could not be rebuilt, nothing is selected.
    const GLSLShader* active = Shader_Get(g_ActiveUserShaderM);
    if (active != nullptr && active->program > 0)
        glUseProgram(static_cast<GLuint>(active->program));
    else
        g_ActiveUserShaderM = -1;
    g_NextActiveUserShaderM = g_ActiveUserShaderM;
    g_ShaderDirtyM = false;
}

// Rebuilds from the sources the record kept (files are not read again); the active program is
// unbound before its objects are deleted and bound again afterwards, or dropped to -1 if the
// rebuild fails.
void Shader_Reload(int index) {
    GLSLShader* s = Shader_Get(index);
    if (s == nullptr) return;
    if (index == g_ActiveUserShaderM) glUseProgram(0);
    ReleaseGL(s);
    std::string error;
    BuildGL(s, &error, nullptr);
    if (index == g_ActiveUserShaderM) {
        if (s->program > 0)
            glUseProgram(static_cast<GLuint>(s->program));
        else
            g_ActiveUserShaderM = -1;
    }
}

void Shader_Reload_All() {
    FreeShaderManagerResources();
    InitShaderManagerResources();
}

void Shader_Flush_All() {
    FreeShaderManagerResources();
}

// Both files must read or -1 is returned; the text gets preamble and common code but no variant
// defines, so in loaded programs fog is always 0, DoFog changes nothing, nothing is alpha-tested
// away, and 8 lights are looped.
int Shader_Load(const char* vertexFile, const char* fragmentFile) {
    std::string vertexText, fragmentText;
    if (!ReadShaderFile(vertexFile, &vertexText) || !ReadShaderFile(fragmentFile, &fragmentText)) return -1;
    const std::string vs = std::string(kPreamble) + kVSCommon + vertexText;
    const std::string fs = std::string(kPreamble) + kPSCommon + fragmentText;
    std::string error;
    return Shader_Add(vs.c_str(), fs.c_str(), &error, nullptr);
}
