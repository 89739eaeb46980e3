// The light and matrix built-ins through the function table: the light
// tables and what reaches the light module, reading lights back, the matrix
// builders, multiply and transform, the frustum, the matrix stack, and the
// refusals (bad light indices, matrices that are no 16-entry array).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/base/matrix.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "error_capture.h"
#include "fake_gl_layer.h"
#include "function_call.h"
#include "model/datafile/options.h"
#include "render/gpu_builtins.h"
#include "render/lights.h"
#include "render/texture.h"
#include "test_values.h"

namespace {

using ::testing::HasSubstr;

// What a call showed, under a capture of its own (after a fatal report the
// next would not show).
template <typename F>
std::string ShownBy(F&& call) {
    // A fresh capture for each call, so a report still shows after an earlier fatal one; only the
    // last message shown is returned, or an empty string when the call showed nothing.
    ErrorCapture errors;
    call();
    return errors.Shown().empty() ? "" : errors.Shown().back();
}

class LightMatrixBuiltins : public QuietTest {
protected:
    // The flag is set before Init3DFunctions registers the built-ins. The legacy-names test clears
    // it and registers again to reach the d3d_ names, and TearDown clears it for later tests.
    void SetUp() override {
        g_isNimbar = true;
        Init3DFunctions();
    }
    void TearDown() override { g_isNimbar = false; }
};

// ---------------------------------------------------------------------------
// lights

struct LightTables {
    // A snapshot of the five global light tables, eight lights each, taken by Now so a test can
    // check that refused calls wrote nothing.
    float direction[8][4], point[8][4], colours[8][4], enable[8];
    int32_t type[8];
    // Each copy takes its length from the snapshot's own field, so it covers exactly the declared
    // 8x4 or 8-entry shape of each global.
    static LightTables Now() {
        LightTables t;
        std::memcpy(t.direction, g_Light_Direction, sizeof t.direction);
        std::memcpy(t.point, g_Light_Point, sizeof t.point);
        std::memcpy(t.colours, g_Light_Colours, sizeof t.colours);
        std::memcpy(t.enable, g_Light_Enable, sizeof t.enable);
        std::memcpy(t.type, g_Light_Type, sizeof t.type);
        return t;
    }
    // Compares raw bytes, so any change counts, even one a float comparison would call equal, such
    // as 0 turned into -0.
    bool operator==(const LightTables& o) const { return std::memcmp(this, &o, sizeof o) == 0; }
};

TEST_F(LightMatrixBuiltins, LightIndicesOutsideZeroToSevenTouchNothing) {
    // Light 1 is defined first so the snapshot holds a non-default entry, not only the starting
    // tables.
    Call("draw_light_define_direction", {1, 0, 0, 1, 0xFF});
    const LightTables before = LightTables::Now();
    const char* text = "Light index out of range - must be between 0 and 7 (inclusive)";
    // Indices 8 and -1 sit one past each end of the range 0 to 7, covering the direction, point
    // and enable setters.
    const std::vector<std::pair<const char*, std::vector<ZQRValue>>> calls = {
        {"draw_light_define_direction", {8, 0, 0, 1, 0xFF}},
        {"draw_light_define_direction", {-1, 0, 0, 1, 0xFF}},
        {"draw_light_define_point", {8, 1, 2, 3, 10, 0xFF}},
        {"draw_light_enable", {-1, ZQRValue::FromBool(true)}},
    };
    for (const auto& [name, args] : calls)
        EXPECT_THAT(ShownBy([&] { Call(name, args); }), HasSubstr(text)) << name;
    // After all four refusals every table is byte for byte as it was.
    EXPECT_TRUE(LightTables::Now() == before);
    // draw_light_get refuses with messages of its own, one for the index and one for a
    // two-argument call, and both return undefined.
    EXPECT_THAT(ShownBy([] { EXPECT_EQ(Call("draw_light_get", {8}).Kind(), VALUE_UNDEFINED); }),
                HasSubstr("draw_light_get() - light index out of range"));
    EXPECT_THAT(ShownBy([] {
                    EXPECT_EQ(Call("draw_light_get", {0, 1}).Kind(), VALUE_UNDEFINED);
                }),
                HasSubstr("draw_light_get() - wrong number of arguments - should take light index"));
}

TEST_F(LightMatrixBuiltins, ADirectionalLightStoresTheNegatedUnitDirection) {
    const int savedGL2 = g_UsingGL2;
    // The previous value is put back at the end of the test.
    g_UsingGL2 = 1; // the light module keeps positions for the GL2 shaders
    // Direction (3, 0, 4) has length 5, so the unit vector is (0.6, 0, 0.8); the table stores its
    // negation (-0.6, 0, -0.8) with 1 in the fourth slot.
    Call("draw_light_define_direction", {3, 3, 0, 4, 0x00FF00});
    EXPECT_FLOAT_EQ(g_Light_Direction[3][0], -0.6f);
    EXPECT_FLOAT_EQ(g_Light_Direction[3][1], 0.0f);
    EXPECT_FLOAT_EQ(g_Light_Direction[3][2], -0.8f);
    EXPECT_FLOAT_EQ(g_Light_Direction[3][3], 1.0f);
    EXPECT_FLOAT_EQ(g_LightPos[3][0], 0.6f) << "the light module gets it unnegated";
    EXPECT_FLOAT_EQ(g_LightPos[3][2], 0.8f);
    EXPECT_EQ(g_Light_Enable[3], 0.0f) << "defining does not enable";

    // A zero direction stays zero rather than turning into not-a-number.
    Call("draw_light_define_direction", {4, 0, 0, 0, 0xFFFFFF});
    // With a zero direction no component is divided by a zero length: the table holds zeros and
    // the light module gets no not-a-number.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_Light_Direction[4][i], 0.0f);
        EXPECT_FALSE(std::isnan(g_LightPos[4][i]));
    }
    g_UsingGL2 = savedGL2;
}

TEST_F(LightMatrixBuiltins, LightsReadBackAsDefined) {
    // The seven values read back are enable, type, three coordinates, the range or fourth
    // direction slot, and the colour with alpha.
    Call("draw_light_define_direction", {2, 0, 0, 1, 0x123456});
    // Colour 255 comes back as 255 + 0xFF000000 = 4278190335, because the alpha byte is forced to
    // 255.
    Call("draw_light_define_point", {2, 5, 10, 300, 100, 255});
    EXPECT_EQ(ArrayReals(Call("draw_light_get", {2})),
              (std::vector<double>{0, 1, 5, 10, 300, 100, 4278190335.0}))
        << "a point light replaces the directional one, colour with alpha 255";
    // The point definition sets the fourth direction slot to 0.
    EXPECT_EQ(g_Light_Direction[2][3], 0.0f);
    // Redefined as directional with colour 0: type 0, direction stored as (0, 0, -1) with 1 after
    // it, and colour 0xFF000000 = 4278190080.
    Call("draw_light_define_direction", {2, 0, 0, 1, 0});
    EXPECT_EQ(ArrayReals(Call("draw_light_get", {2})),
              (std::vector<double>{0, 0, 0, 0, -1, 1, 4278190080.0}));
    EXPECT_EQ(g_Light_Point[2][0], 0.0f) << "and back";

    // Enabling an undefined light reports 1 then zeros, with no alpha added to its colour.
    Call("draw_light_enable", {6, ZQRValue::FromBool(true)});
    EXPECT_EQ(ArrayReals(Call("draw_light_get", {6})), (std::vector<double>{1, 0, 0, 0, 0, 0, 0}))
        << "enabled without being defined";

    // Each byte value gives a colour whose three channels change together; for byte 0 it is
    // 0x5AFF00, read back as 0xFF5AFF00.
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint32_t colour = byte | (255 - byte) << 8 | (byte ^ 0x5A) << 16;
        // The colour stays below 2^24, so the cast to int keeps it unchanged.
        Call("draw_light_define_point", {1, 0, 0, 0, 1, static_cast<int>(colour)});
        EXPECT_EQ(ArrayReals(Call("draw_light_get", {1}))[6], static_cast<double>(colour | 0xFF000000u))
            << "byte " << byte;
    }
}

TEST_F(LightMatrixBuiltins, AmbientAndLightingSwitch) {
    EXPECT_EQ(Num(Call("draw_light_get_ambient")), 4294967295.0) << "before any definition";
    Call("draw_light_define_ambient", {0x204080});
    // Unlike draw_light_get, the ambient getter returns the colour without adding an alpha byte.
    EXPECT_EQ(Num(Call("draw_light_get_ambient")), static_cast<double>(0x204080));
    // The first channel of g_LightAmbient comes from the low byte, 0x80, scaled to 0..1, about
    // 0.502.
    EXPECT_FLOAT_EQ(g_LightAmbient[0], 0x80 / 255.0f);
    EXPECT_EQ(Num(Call("draw_get_lighting")), 0);
    Call("draw_set_lighting", {ZQRValue::FromBool(true)});
    EXPECT_EQ(Num(Call("draw_get_lighting")), 1);
}

TEST_F(LightMatrixBuiltins, LegacyLightNamesShareTheHandlers) {
    // The function table is finalised and rebuilt with the flag cleared. After that,
    // d3d_light_define_point sets light 0 to type 1, the point type.
    FINALIZE_Code_Function();
    g_isNimbar = false;
    Init3DFunctions();
    Call("d3d_light_define_point", {0, 1, 2, 3, 4, 0xFF});
    EXPECT_EQ(g_Light_Type[0], 1);
    // Each name, legacy or current, must appear in exactly one row across the light and matrix
    // families, and that row must have a routine.
    for (const char* name :
         {"d3d_light_define_ambient", "d3d_set_lighting", "matrix_stack_push", "frustum_build"}) {
        int rows = 0;
        for (auto family : {GpuLightBuiltins(), GpuMatrixBuiltins()})
            for (const BuiltinRow& row : family)
                if (std::string(row.name) == name) {
                    ++rows;
                    EXPECT_NE(row.routine, nullptr) << name;
                }
        EXPECT_EQ(rows, 1) << name;
    }
}

// ---------------------------------------------------------------------------
// matrices

std::vector<double> Transform(const ZQRValue& matrix, double x, double y, double z) {
    // Calls matrix_transform_vertex and returns the transformed x, y, z as reals.
    return ArrayReals(Call("matrix_transform_vertex", {matrix, x, y, z}));
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    // An ASSERT here only returns from this helper, so a size mismatch stops the element checks
    // but not the calling test.
    ASSERT_EQ(got.size(), want.size()) << what;
    // Elements are compared within 1e-5 rather than exactly, as rotated entries carry rounding.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << what << " [" << i << "]";
}

ZQRValue Identity() {
    return Call("matrix_build_identity");
}

TEST_F(LightMatrixBuiltins, BuildersFollowTheirFormulas) {
    // matrix_build takes translation, rotation in degrees and scale, three values each; the
    // translation lands in elements 12 to 14.
    ExpectNear(ArrayReals(Call("matrix_build", {10, 20, 30, 0, 0, 0, 1, 1, 1})),
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}, "translation only");
    const ZQRValue zrot = Call("matrix_build", {0, 0, 0, 0, 0, 90, 1, 1, 1});
    ExpectNear(Transform(zrot, 1, 0, 0), {0, -1, 0}, "z rotation by 90");
    // With 90 degrees about y and x scale 2, element 8, in column 0, becomes -2 while element 2
    // stays 1.
    const std::vector<double> m = ArrayReals(Call("matrix_build", {0, 0, 0, 0, 90, 0, 2, 1, 1}));
    EXPECT_NEAR(m[2], 1, 1e-6);
    EXPECT_NEAR(m[8], -2, 1e-6) << "the scale multiplies column 0";

    const ZQRValue translate = Call("matrix_build", {5, 0, 0, 0, 0, 0, 1, 1, 1});
    const ZQRValue scale = Call("matrix_build", {0, 0, 0, 0, 0, 0, 2, 2, 2});
    // matrix_multiply(a, b) applies a first: the origin moves to 5, then doubles to 10. In the
    // other order doubling 0 leaves 0 and the move gives 5.
    ExpectNear(Transform(Call("matrix_multiply", {translate, scale}), 0, 0, 0), {10, 0, 0},
               "translate then scale");
    ExpectNear(Transform(Call("matrix_multiply", {scale, translate}), 0, 0, 0), {5, 0, 0},
               "scale then translate");

    ZQRValue plain = RealArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1});
    ZQRValue skewed = RealArray({1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1});
    // Only element 3 differs; both send (1, 2, 3) to (8, 2, 3), the x gaining the translation 7
    // from element 12.
    EXPECT_EQ(Transform(plain, 1, 2, 3), Transform(skewed, 1, 2, 3)) << "the fourth column is ignored";
}

TEST_F(LightMatrixBuiltins, RefusalsLeaveTheResultAndReadNothingPastTheArray) {
    // Fifteen entries, one short of a matrix.
    const ZQRValue shortMatrix = RealArray({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    const ZQRValue good = Identity();
    struct Case {
        const char* name;
        std::vector<ZQRValue> args;
        const char* report;
    };
    // matrix_get refuses types 3 and -1. The other cases cover wrong counts, non-array arguments,
    // short arrays and zero sizes for the projection builders.
    const Case cases[] = {
        {"matrix_get", {3}, "Illegal matrix type"},
        {"matrix_get", {-1}, "Illegal matrix type"},
        {"matrix_set", {0, shortMatrix}, "Illegal matrix"},
        {"matrix_set", {0, 5}, "Illegal matrix"},
        {"matrix_build", {1, 2, 3}, "Illegal argument count or type"},
        {"matrix_build_projection_perspective",
         {0, 10, 1, 100},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective_fov",
         {60, 0, 1, 100},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_multiply", {good}, "Illegal argument count expected 2 got 1"},
        {"matrix_multiply", {good, 3}, "Illegal argument type expected array"},
        {"matrix_multiply", {good, shortMatrix}, "Illegal matrix expected array with 16 elements"},
        {"matrix_transform_vertex", {4, 0, 0, 0}, "Illegal argument type"},
        {"matrix_transform_vertex", {shortMatrix, 0, 0, 0}, "Illegal matrix"},
        {"matrix_stack_push", {shortMatrix}, "matrix_stack_multiply() - matrix not valid"},
        {"matrix_stack_push", {7}, "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_set", {7}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {shortMatrix}, "matrix_stack_set() - Illegal matrix"},
    };
    for (const Case& c : cases) {
        // Default-constructed, so the check after the call shows whether the refused call wrote to
        // it.
        ZQRValue result;
        EXPECT_THAT(ShownBy([&] { result = Call(c.name, c.args); }), HasSubstr(c.report)) << c.name;
        EXPECT_EQ(result.Kind(), VALUE_UNDEFINED) << c.name << ": the result is left as it was";
    }
    // Two of the cases are refused pushes; the stack index is still at its base.
    EXPECT_EQ(g_matstacktop, 0) << "no refused push moved the stack";
}

TEST_F(LightMatrixBuiltins, TheStackHoldsFiftyAboveItsBase) {
    // The stack starts empty; matrix_stack_set then replaces the base at index 0 without pushing,
    // so the push below takes the index to 1.
    EXPECT_EQ(Num(Call("matrix_stack_is_empty")), 1);
    const ZQRValue t = Call("matrix_build", {1, 2, 3, 0, 0, 0, 1, 1, 1});
    Call("matrix_stack_set", {t});
    const ZQRValue m = Call("matrix_build", {0, 0, 0, 0, 0, 90, 2, 2, 2});
    Call("matrix_stack_push", {m});
    // Pushing m stores m multiplied by the previous top, matrix_multiply(m, t), that is m applied
    // before t.
    EXPECT_EQ(ArrayReals(Call("matrix_stack_top")), ArrayReals(Call("matrix_multiply", {m, t}))) << "m x T";
    // 49 more pushes without an argument bring the index from 1 to 50, the last slot.
    for (int i = 1; i < 50; ++i) Call("matrix_stack_push");
    EXPECT_EQ(g_matstacktop, 50);
    EXPECT_THAT(ShownBy([] { Call("matrix_stack_push"); }), HasSubstr("matrix_stack_push() - stack is full"));
    EXPECT_EQ(g_matstacktop, 50);
    // Fifty pops return to the base, still t.
    for (int i = 0; i < 50; ++i) Call("matrix_stack_pop");
    EXPECT_EQ(ArrayReals(Call("matrix_stack_top")), ArrayReals(t)) << "the base as it was set";
    // Popping at the base keeps the index at 0 but resets the base to identity, as the last check
    // shows.
    Call("matrix_stack_pop");
    Call("matrix_stack_pop");
    EXPECT_EQ(g_matstacktop, 0) << "never below the base";
    EXPECT_EQ(ArrayReals(Call("matrix_stack_top")), ArrayReals(Identity()));
}

TEST_F(LightMatrixBuiltins, FrustumPlanesComeFromViewAndProjection) {
    // Before any window the stored planes pass a sphere of radius 0 at the origin but not a unit
    // sphere centred at (1, 1, 1).
    EXPECT_EQ(Num(Call("frustum_test_sphere", {0, 0, 0, 0})), 1) << "the start planes pass the origin";
    EXPECT_EQ(Num(Call("frustum_test_sphere", {1, 1, 1, 1})), 0);

    FakeGLLayer layer(FakeGLLayer::kNull); // matrices are kept once a window is open
    Call("matrix_set", {0, Identity()});
    // An orthographic projection 2 wide and 2 high, near 0 and far 10; with the identity view it
    // bounds x to -1..1 and z to 0..10.
    Call("matrix_set", {1, Call("matrix_build_projection_ortho", {2, 2, 0, 10})});
    ExpectNear(ArrayReals(Call("matrix_get", {1})),
               ArrayReals(Call("matrix_build_projection_ortho", {2, 2, 0, 10})), "the projection as set");
    // frustum_build returns 0 and takes its planes from the view and projection just set.
    EXPECT_EQ(Num(Call("frustum_build")), 0);
    // At z 5 a point at x 0.5 is inside. A unit sphere at x 3 reaches only 2, past the edge at 1,
    // while one at x 1.5 reaches 0.5 and overlaps.
    EXPECT_EQ(Num(Call("frustum_test_sphere", {0.5, 0, 5, 0})), 1);
    EXPECT_EQ(Num(Call("frustum_test_sphere", {3, 0, 5, 1})), 0);
    EXPECT_EQ(Num(Call("frustum_test_sphere", {1.5, 0, 5, 1})), 1);
    EXPECT_EQ(Num(Call("frustum_test_sphere", {0, 0, 11, 0})), 0) << "beyond the far plane";
}

} // namespace
