// User shaders from a writer-made "SHDR" chunk: loading, empty slots, a
// shader that does not compile, and a uniform that tints what is drawn.
#include <cstring>
#include <vector>

#include "core/base/game_image.h"
#include "core/registries/function_table.h"
#include "core/values/rvalue.h"
#include "game_data_writer.h"
#include "gl_device_fixture.h"
#include "render/shader.h"
#include "render/user_shader.h"
#include "render/vertex_batch.h"
#include "render/vertex_format.h"
#include "render/view.h"
#include "shader_chunk.h"

namespace {

// The position goes through element 4 of the five-matrix uniform array; colour and uv pass through
// unchanged.
const char kVertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec4 v_colour;
varying vec2 v_uv;
void main() {
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
    v_uv = in_TextureCoord;
}
)";

// The output is vertex colour × texel × u_tint, so with white texels and white vertices the tint
// alone sets the pixel.
const char kFragment[] = R"(#version 120
uniform sampler2D vt_BaseTexture;
uniform vec3 u_tint;
varying vec4 v_colour;
varying vec2 v_uv;
void main() {
    gl_FragColor = v_colour * texture2D(vt_BaseTexture, v_uv) * vec4(u_tint, 1.0);
}
)";

class UserShaders : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        // The shader script functions are registered only once; Function_Find returns a negative
        // value while they are absent.
        if (Function_Find("shader_set") < 0) InitShaderFunctions();
    }

    // Loads the chunk the writer makes from `shaders`.
    void Load(const std::vector<std::optional<wad::ShaderFields>>& shaders) {
        wad::GameDataWriter writer;
        wad::WriteShaders(writer, shaders);
        m_image = writer.Build();
        // The container's header (8 bytes), then the chunk's tag and size.
        size_t at = 8;
        // Walks the chunks by tag and size until it reaches "SHDR". Each step skips the 8-byte
        // tag-and-size pair plus the payload.
        while (at + 8 <= m_image.size() && std::memcmp(m_image.data() + at, "SHDR", 4) != 0) {
            uint32_t size = 0;
            std::memcpy(&size, m_image.data() + at + 4, 4);
            at += 8 + size;
        }
        // Fails the test if no "SHDR" chunk was found before the image's end.
        ASSERT_LT(at + 8, m_image.size());
        uint32_t size = 0;
        std::memcpy(&size, m_image.data() + at + 4, 4);
        // The reader covers only the SHDR payload, from just after its size word to its end.
        ImageReader chunk(m_image.data(), m_image.size(), at + 8, at + 8 + size, "SHDR");
        Shader_Load(chunk);
    }

    RValue Call(const char* name, std::vector<double> args) {
        const char* found = nullptr;
        TRoutine routine = nullptr;
        int argc = 0, flag = 0;
        // Looks up the registered routine by name. Each argument is passed as a real value, and
        // the result starts out undefined.
        Code_Function_GET_the_function(Function_Find(name), &found, &routine, &argc, &flag);
        std::vector<RValue> values(args.size());
        for (size_t i = 0; i < args.size(); ++i) {
            values[i].kind = VALUE_REAL;
            values[i].flags = 0;
            values[i].val = args[i];
        }
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        routine(result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        return result;
    }

    // Held by the fixture so the built bytes outlive Load.
    std::vector<uint8_t> m_image;
};

TEST_F(UserShaders, EmptySlotsTakeNoIndexAndBadShadersKeepTheirError) {
    wad::ShaderFields good{"sh_tint", 1, kVertex, kFragment, {"in_Position", "in_Colour", "in_TextureCoord"}};
    wad::ShaderFields bad{"sh_broken", 1, kVertex, "#version 120\nvoid main() { nope; }\n", {}};
    // The empty slot takes no index, so "sh_broken" is index 1, not 2.
    Load({good, std::nullopt, bad});
    EXPECT_EQ(Shader_Find("sh_tint"), 0);
    EXPECT_EQ(Shader_Find("sh_broken"), 1);
    EXPECT_EQ(Shader_Find("sh_none"), -1);
    ASSERT_NE(GetShader(1), nullptr);
    // A shader that fails to compile is still kept, with compiled false, the fault marked as in
    // the fragment stage, and the error text saved.
    EXPECT_FALSE(GetShader(1)->compiled);
    EXPECT_TRUE(GetShader(1)->errorInFragment);
    EXPECT_FALSE(GetShader(1)->errorText.empty());
    EXPECT_EQ(GetShader(0)->baseTextureStage, 0);
    EXPECT_EQ(GetShader(0)->attributes.size(), 3u);
    // shader_is_compiled returns 1 for a compiled shader and 0 for the broken one.
    EXPECT_EQ(Call("shader_is_compiled", {0}).val, 1);
    EXPECT_EQ(Call("shader_is_compiled", {1}).val, 0);
    FreeUserShaders();
}

TEST_F(UserShaders, AUniformTintsWhatIsDrawn) {
    Load({wad::ShaderFields{"sh_tint", 1, kVertex, kFragment, {}}});
    ASSERT_TRUE(GetShader(0)->compiled) << GetShader(0)->errorText;
    uint8_t white[16];
    std::memset(white, 0xFF, sizeof white);
    // With white texels and white vertex colours, the drawn pixel equals the tint.
    Texture* t = Graphics::CreateTextureFromData(white, 2, 2, nullptr, eTextureFormat_A8R8G8B8);

    GR_D3D_Start_Frame();
    Graphics::Clear(0, 1.0f, 0, eClear_Colour);
    g_States.SetRenderState(eRS_BlendEnable, 0);
    Call("shader_set", {0});
    EXPECT_EQ(Call("shader_current", {}).val, 0);
    const int tint = Shader_Get_Uniform_Handle(GetShader(0), "u_tint");
    ASSERT_GE(tint, 0);
    // A tint of (0, 1, 0.5) gives the pixel (0, 255, ~128). Since 0.5 × 255 = 127.5, the blue
    // check allows 1 of rounding.
    Call("shader_set_uniform_f", {static_cast<double>(tint), 0.0, 1.0, 0.5});
    struct V24 {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    // V24 is 24 bytes: three floats, a packed colour and two floats, matching eVF_PosColourTex.
    auto* v = static_cast<V24*>(Graphics::AllocVerts(4, t, eVF_PosColourTex, 6));
    const V24 tl{0, 0, 0, 0xFFFFFFFF, 0, 0}, tr{32, 0, 0, 0xFFFFFFFF, 1, 0}, bl{0, 32, 0, 0xFFFFFFFF, 0, 1},
        br{32, 32, 0, 0xFFFFFFFF, 1, 1};
    // Two triangles cover a 32 × 32 square, which the read at (10, 10) falls inside.
    v[0] = tl, v[1] = tr, v[2] = bl, v[3] = tr, v[4] = br, v[5] = bl;
    // Finishing the frame draws the batch, so the read below sees the result.
    GR_D3D_Finish_Frame(true);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_NEAR(pixel[2], 128, 1);

    Call("shader_reset", {});
    EXPECT_EQ(Call("shader_current", {}).val, -1);
    Graphics::Flush(); // the program switch happens at the commit
    // After the flush, no user shader is active and the base texture stage is back at 0.
    EXPECT_EQ(g_ActiveUserShaderM, -1);
    EXPECT_EQ(g_DefaultTextureStage, 0);
    FreeUserShaders();
}

TEST(AttributeNames, UsageFollowsTheName) {
    const struct {
        const char* name;
        int usage;
    } cases[] = {
        {"in_Position", 1}, {"in_Colour", 2},
        {"in_Colour0", 2},  {"in_Colour16", 2},
        {"in_Color", 2},    {"in_Color2", 2},
        {"in_Normal", 3},   {"in_TextureCoord", 4},
        {"in_Colour17", 4}, {"in_Colour01", 4},
        {"in_Colours", 4},  {"in_Color-1", 4},
        {"my_uv", 4},       {"", 4},
    };
    // Only "Colour" or "Color" alone or with a suffix of 0 to 16 (no leading zero) counts as
    // colour. "Colour17", "Colour01", "Colours", "Color-1", unknown names and the empty name all
    // fall to 4, the same value as in_TextureCoord.
    for (const auto& c : cases) EXPECT_EQ(AttributeUsage(c.name), c.usage) << c.name;
}

// A shader that names its attributes its own way is fed by usage and usage
// index: the second colour of the format reaches the second colour name even
// though the first is optimised away, and an unknown name takes the first
// texture coordinate.
TEST_F(UserShaders, NamedAttributesTakeTheElementOfTheirUsageAndIndex) {
    // my_extra is an unknown name, so it reads the first texture coordinate; only its y feeds the
    // blue channel.
    const char vertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Color0;
attribute vec4 in_Color1;
attribute vec2 my_extra;
uniform mat4 vt_Matrices[5];
varying vec4 v_colour;
void main() {
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = vec4(in_Color1.rg, my_extra.y, 1.0);
}
)";
    const char fragment[] = R"(#version 120
varying vec4 v_colour;
void main() { gl_FragColor = v_colour; }
)";
    Load({wad::ShaderFields{
        "sh_named", 1, vertex, fragment, {"in_Position", "in_Color0", "in_Color1", "my_extra"}}});
    ASSERT_TRUE(GetShader(0)->compiled) << GetShader(0)->errorText;
    const GLSLShader* program = Shader_Get(GetShader(0)->program);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->attributes.size(), 4u);
    // Attribute 2 is in_Color1: colour usage, index 1. my_extra gets usage 4, index 0.
    EXPECT_EQ(program->attributes[2].usage, 2);
    EXPECT_EQ(program->attributes[2].usageIndex, 1);
    EXPECT_EQ(program->attributes[3].usage, 4);
    EXPECT_EQ(program->attributes[3].usageIndex, 0);

    auto* format = new VertexFormat();
    format->Add(eVT_Float3, eVU_Position, 1u);
    format->Add(eVT_Colour, eVU_Colour, 2u);
    format->Add(eVT_Colour, eVU_Colour, 4u);
    format->Add(eVT_Float2, eVU_TexCoord, 8u);
    AddVertexFormat(format);
    CreateNativeVertexFormat(format);
    struct V28 {
        float x, y, z;
        uint32_t first, second;
        float u, v;
    };
    // 12 bytes of position, two 4-byte colours and 8 bytes of texture coordinate give the 28 bytes
    // of V28.
    ASSERT_EQ(format->size, static_cast<int32_t>(sizeof(V28)));

    GR_D3D_Start_Frame();
    Graphics::Clear(0, 1.0f, 0, eClear_Colour);
    g_States.SetRenderState(eRS_BlendEnable, 0);
    Call("shader_set", {0});
    auto* v = static_cast<V28*>(Graphics::AllocVerts(4, nullptr, format->id, 6));
    ASSERT_NE(v, nullptr);
    // Colours are stored as bytes R, G, B, A: red first, green second.
    const uint32_t red = 0xFF0000FF, green = 0xFF00FF00;
    // in_Color1 reads the green colour, giving red 0 and green 255. my_extra.y reads v = 0.5,
    // giving blue ~128.
    const V28 tl{0, 0, 0, red, green, 0, 0.5f}, tr{32, 0, 0, red, green, 0, 0.5f},
        bl{0, 32, 0, red, green, 0, 0.5f}, br{32, 32, 0, red, green, 0, 0.5f};
    v[0] = tl, v[1] = tr, v[2] = bl, v[3] = tr, v[4] = br, v[5] = bl;
    GR_D3D_Finish_Frame(true);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_NEAR(pixel[2], 128, 1);

    Call("shader_reset", {});
    Graphics::Flush();
    // Removes the added vertex format and the loaded shaders so later tests do not see them.
    ClearVertexFormats();
    FreeUserShaders();
}

} // namespace
