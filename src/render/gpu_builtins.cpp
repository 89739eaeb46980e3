// Registration of the 3D, matrix, GPU-state and light built-ins, and the
// GPU-state built-ins themselves: setters and getters of the fixed render
// and sampler state, and the state stack. Each family keeps its rows beside
// its routines in the order of their ids; the runs at the end say how the
// families interleave and which rows each data generation registers. A row's
// id is its index in the function table, so rows are only ever appended.
//
// [SECTION] render-state setters and getters
// [SECTION] sampler setters and getters
// [SECTION] stack and flushes
// [SECTION] rows and registration
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/registries/function_table.h"
#include "core/settings/header_globals.h"
#include "core/values/arguments.h"
#include "model/datafile/options.h"
#include "render/gl_layer.h"
#include "render/gpu_builtins.h"
#include "render/render_state.h"

namespace {

using Args = RValue*;

// Every built-in here reports its result as a real through this helper, including integer and
// switch values.
void Real(RValue& r, double v) {
    ZQSetResultReal(r, v);
}

// Shared by the all-stage loops and the stage range checks; stages 0-7 are accepted.
constexpr int kStages = 8;

// ---------------------------------------------------------------------------
// [SECTION] render-state setters and getters

// A setter of one render state from one argument, read as int32 or as a bool.
struct RenderSetter {
    // The render-state id handed to g_States.SetRenderState.
    int state;
    // When true, a truthy argument is stored as 1 and a false one as 0. Otherwise the argument is
    // read as an int32 and its bits are stored, so -1 becomes 0xFFFFFFFF.
    bool asBool;
    // Shown when the call does not have exactly one argument.
    const char* wrongCount;
};
// Row N is used by F_RenderSet<N>, so this order must match the template indices in kHandlers. For
// example, gpu_set_cullmode is row 4.
constexpr RenderSetter kRenderSetters[] = {
    {eRS_BlendEnable, false,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true\ffalse parameter)"},
    {eRS_DepthTest, false,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true\ffalse parameter)"},
    {eRS_DepthFunc, false, "gpu_set_zfunc() - should be passed a single parameter"},
    {eRS_DepthWrite, true,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\ffalse parameter)"},
    {eRS_CullMode, false, "gpu_set_cullmode() - should be passed a single parameter"},
    {eRS_AlphaTest, true,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\ffalse parameter)"},
    {eRS_AlphaRef, false, "gpu_set_alphatestref() - wrong number of parameters (takes a single parameter)"},
    {eRS_AlphaFunc, false, "gpu_set_alphatestfunc() - should be passed a single parameter"},
};

// The result is set to -1 before the count check and never changed, so callers get -1 both on
// success and on a wrong count. A wrong count sets nothing.
template <int N>
BUILTIN(F_RenderSet) {
    const RenderSetter& s = kRenderSetters[N];
    Real(result, -1);
    if (argc != 1) return Error_Show_Action(s.wrongCount, false);
    uint32_t value = s.asBool ? (ZQGetBool(args, 0) ? 1u : 0u) : static_cast<uint32_t>(ZQGetInt32(args, 0));
    g_States.SetRenderState(s.state, value);
}

// A getter of one render state: the value, or 1/0 for the switches.
struct RenderGetter {
    int state;
    // When true, any nonzero stored value reads back as 1.
    bool asSwitch;
    const char* wrongCount;
};
// Row N is read by F_RenderGet<N>. Unlike the setter rows, these include the four blend factors.
constexpr RenderGetter kRenderGetters[] = {
    {eRS_BlendEnable, true, "gpu_get_blendenable() - shouldn't take any arguments"},
    {eRS_DepthTest, true, "gpu_get_ztestenable() - shouldn't take any arguments"},
    {eRS_DepthFunc, false, "gpu_get_zfunc() - shouldn't take any arguments"},
    {eRS_DepthWrite, true, "gpu_get_zwriteenable() - shouldn't take any arguments"},
    {eRS_CullMode, false, "gpu_get_cullmode() - shouldn't take any arguments"},
    {eRS_SrcBlend, false, "gpu_get_blendmode_src() - shouldn't take any arguments"},
    {eRS_DestBlend, false, "gpu_get_blendmode_dest() - shouldn't take any arguments"},
    {eRS_AlphaSrcBlend, false, "gpu_get_blendmode_srcalpha() - shouldn't take any arguments"},
    {eRS_AlphaDestBlend, false, "gpu_get_blendmode_destalpha() - shouldn't take any arguments"},
    {eRS_AlphaTest, true, "gpu_get_alphatestenable() - shouldn't take any arguments"},
    {eRS_AlphaRef, false, "gpu_get_alphatestref() - shouldn't take any arguments"},
    {eRS_AlphaFunc, false, "gpu_get_alphatestfunc() - shouldn't take any arguments"},
};

// A result of 0 stands when the call has arguments. Switch states report 1 for any nonzero value,
// so a stored 0xFFFFFFFF depth-write reads back as 1. Other states report their raw stored value
// as a real.
template <int N>
BUILTIN(F_RenderGet) {
    const RenderGetter& g = kRenderGetters[N];
    Real(result, 0);
    if (argc != 0) return Error_Show_Action(g.wrongCount, false);
    uint32_t value = g_States.GetRenderState(g.state);
    Real(result, g.asSwitch ? (value != 0 ? 1 : 0) : value);
}

// ---------------------------------------------------------------------------
// [SECTION] sampler setters and getters

enum class SamplerValue { kFilter, kRepeat, kInt, kFloat, kAniso };

// One sampler setting: the states it writes (the second -1 when one), how the
// argument becomes the value, and the wrong-count texts of both forms.
struct SamplerSetting {
    // state2 is a second id written with the same value, or -1 when the row writes only one state.
    int state, state2;
    SamplerValue kind;
    const char* setPlain;
    const char* setExt;
    const char* getPlain;
    const char* getExt;
    // Left as the result by a getter called with the wrong count or an out-of-range stage: 0 for
    // filter and repeat, -1 for the rest.
    int getInitial;
};
// Row N serves F_SamplerSet<N>, F_SamplerSetExt<N>, F_SamplerGet<N> and F_SamplerGetExt<N>. The
// filter row writes states 0 and 1 with one value, and the repeat row writes states 2 and 3. The
// getters read only a row's first state.
constexpr SamplerSetting kSamplers[] = {
    {0, 1, SamplerValue::kFilter, "gpu_set_texfilter() - should be passed a single parameter",
     "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)",
     "gpu_get_texfilter() - shouldn't take any arguments",
     "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index", 0},
    {2, 3, SamplerValue::kRepeat, "gpu_set_texrepeat() - should be passed a single parameter",
     "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)",
     "gpu_get_texrepeat() - shouldn't take any arguments",
     "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index", 0},
    {4, -1, SamplerValue::kInt, "gpu_set_texmipfilter() - should be passed a single parameter",
     "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)",
     "gpu_get_texmipfilter() - shouldn't take any arguments",
     "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index", -1},
    {7, -1, SamplerValue::kFloat, "gpu_set_texmipbias() - should be passed a single parameter",
     "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)",
     "gpu_get_texmipbias() - shouldn't take any parameters",
     "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index", -1},
    {5, -1, SamplerValue::kFloat, "gpu_set_texminmip() - should be passed a single parameter",
     "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)",
     "gpu_get_texminmip() - shouldn't take any parameters",
     "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index", -1},
    {6, -1, SamplerValue::kFloat, "gpu_set_texmaxmip() - should be passed a single parameter",
     "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)",
     "gpu_get_texmaxmip() - shouldn't take any parameters",
     "gpu_get_texmaxmip_ext() - should take stage index", -1},
    {8, -1, SamplerValue::kAniso, "gpu_set_texmaxaniso() - should be passed a single parameter",
     "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)",
     "gpu_get_texmaxaniso() - shouldn't take any parameters",
     "gpu_get_texmaxaniso_ext() - should take stage index", -1},
    {9, -1, SamplerValue::kInt, "gpu_set_texmipenable() - should be passed a single parameter",
     "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)",
     "gpu_get_texmipenable() - shouldn't take any parameters",
     "gpu_get_texmipenable_ext() - should take stage index", -1},
};

// The value a setting's argument gives; false when nothing may be set.
bool SamplerArgument(const SamplerSetting& s, Args a, int index, uint32_t* value) {
    // Filter stores 1 for true. Repeat is inverted: true stores 0 and false stores 1. Int kinds
    // store the argument's bits, and float kinds store the float's bit pattern from
    // RenderStateBits.
    switch (s.kind) {
        case SamplerValue::kFilter: *value = ZQGetBool(a, index) ? 1u : 0u; return true;
        case SamplerValue::kRepeat: *value = ZQGetBool(a, index) ? 0u : 1u; return true;
        case SamplerValue::kInt: *value = static_cast<uint32_t>(ZQGetInt32(a, index)); return true;
        case SamplerValue::kFloat: *value = RenderStateBits(ZQGetFloat(a, index)); return true;
        case SamplerValue::kAniso: {
            int32_t n = ZQGetInt32(a, index);
            // Subtracting 1 and comparing unsigned rejects both ends in one test. An input of 1
            // gives 0 and 16 gives 15, so both pass. An input of 0 wraps to 0xFFFFFFFF and 17
            // gives 16, so both are refused.
            if (static_cast<uint32_t>(n - 1) >= 16u) {
                // The message names the max-aniso setter whichever form was called, and nothing is
                // set.
                dbg_csol->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
                return false;
            }
            *value = static_cast<uint32_t>(n);
            return true;
        }
    }
    // Reached only for a kind outside the enum, which then sets nothing.
    return false;
}

// The second write happens only for rows whose state2 is not -1, so the filter and repeat rows
// change both of the stage's states.
void SetSampler(const SamplerSetting& s, int stage, uint32_t value) {
    g_States.SetSamplerState(stage, s.state, value);
    if (s.state2 >= 0) g_States.SetSamplerState(stage, s.state2, value);
}

// One converted value is applied to every stage 0-7. A refused value leaves all stages as they
// were. The result is -1 in every case.
template <int N>
BUILTIN(F_SamplerSet) {
    const SamplerSetting& s = kSamplers[N];
    Real(result, -1);
    if (argc != 1) return Error_Show_Action(s.setPlain, false);
    uint32_t value = 0;
    if (!SamplerArgument(s, args, 0, &value)) return;
    for (int stage = 0; stage < kStages; ++stage) SetSampler(s, stage, value);
}

// The arguments are (stage, value); the value is read from index 1.
template <int N>
BUILTIN(F_SamplerSetExt) {
    const SamplerSetting& s = kSamplers[N];
    Real(result, -1);
    if (argc != 2) return Error_Show_Action(s.setExt, false);
    uint32_t value = 0;
    if (!SamplerArgument(s, args, 1, &value)) return; // the value is checked before the stage
    const int32_t stage = ZQGetInt32(args, 0);
    // The unsigned cast turns negative stages into huge numbers, so one compare rejects both below
    // 0 and above 7. A bad stage is ignored without any message.
    if (static_cast<uint32_t>(stage) >= static_cast<uint32_t>(kStages)) return;
    SetSampler(s, stage, value);
}

// Filter reads back 1 only when the stored value is exactly 1, so any other value, such as 2,
// reads back as 0. Repeat reads 1 when the stored value is 0, mirroring the inversion in
// SamplerArgument. Float kinds are decoded from their bits.
void SamplerResult(RValue& r, const SamplerSetting& s, int stage) {
    const uint32_t value = g_States.GetSamplerState(stage, s.state);
    switch (s.kind) {
        case SamplerValue::kFilter: Real(r, value == 1 ? 1 : 0); break;
        case SamplerValue::kRepeat: Real(r, value == 0 ? 1 : 0); break;
        case SamplerValue::kFloat: Real(r, RenderStateFloat(value)); break;
        case SamplerValue::kInt:
        case SamplerValue::kAniso: Real(r, value); break;
    }
}

// Reports stage 0 only, even though the plain setter writes every stage. A value set on another
// stage through an _ext setter is therefore not seen here.
template <int N>
BUILTIN(F_SamplerGet) {
    const SamplerSetting& s = kSamplers[N];
    Real(result, s.getInitial);
    if (argc != 0) return Error_Show_Action(s.getPlain, false);
    SamplerResult(result, s, 0);
}

template <int N>
BUILTIN(F_SamplerGetExt) {
    const SamplerSetting& s = kSamplers[N];
    // With a stage outside 0-7, the getInitial value is returned without any error.
    Real(result, s.getInitial);
    if (argc != 1) return Error_Show_Action(s.getExt, false);
    const int32_t stage = ZQGetInt32(args, 0);
    if (static_cast<uint32_t>(stage) >= static_cast<uint32_t>(kStages)) return;
    SamplerResult(result, s, stage);
}

// ---------------------------------------------------------------------------
// [SECTION] stack and flushes

BUILTIN(F_GPUPushState) {
    // Saves the state cache's current states; gpu_pop_state brings them back through
    // RestoreStates.
    g_States.SaveStates();
}

BUILTIN(F_GPUPopState) {
    g_States.RestoreStates();
}

BUILTIN(F_Tarvo_EnableAlphaBlend) {
    // There is no argument-count check. The first argument is read as an int32 and any nonzero
    // value enables blending through the state cache. The result is left as it was.
    g_States.SetRenderState(eRS_BlendEnable, static_cast<uint32_t>(ZQGetInt32(args, 0)));
}

BUILTIN(F_Tarvo_DrawFlush) {
    // Flushes pending drawing, then returns 0.
    Graphics::Flush();
    Real(result, 0);
}

// ---------------------------------------------------------------------------
// [SECTION] rows and registration

const BuiltinRow kHandlers[] = {
    {"Tarvo_EnableAlphaBlend", 1, F_Tarvo_EnableAlphaBlend},
    {"draw_enable_alphablend", 1, F_Tarvo_EnableAlphaBlend},
    {"draw_flush", 0, F_Tarvo_DrawFlush},
    {"gpu_set_blendenable", 1, F_RenderSet<0>, true},
    {"gpu_set_ztestenable", 1, F_RenderSet<1>, true},
    {"gpu_set_zfunc", 1, F_RenderSet<2>, true},
    {"gpu_set_zwriteenable", 1, F_RenderSet<3>, true},
    {"gpu_set_cullmode", 1, F_RenderSet<4>, true},
    {"gpu_set_alphatestenable", 1, F_RenderSet<5>, true},
    {"gpu_set_alphatestref", 1, F_RenderSet<6>, true},
    {"gpu_set_alphatestfunc", 1, F_RenderSet<7>, true},
    {"gpu_set_texfilter", 1, F_SamplerSet<0>, true},
    {"gpu_set_texfilter_ext", 2, F_SamplerSetExt<0>, true},
    {"gpu_set_texrepeat", 1, F_SamplerSet<1>, true},
    {"gpu_set_texrepeat_ext", 2, F_SamplerSetExt<1>, true},
    {"gpu_set_tex_filter", 1, F_SamplerSet<0>, true},
    {"gpu_set_tex_filter_ext", 2, F_SamplerSetExt<0>, true},
    {"gpu_set_tex_repeat", 1, F_SamplerSet<1>, true},
    {"gpu_set_tex_repeat_ext", 2, F_SamplerSetExt<1>, true},
    {"gpu_set_tex_mip_filter", 1, F_SamplerSet<2>, true},
    {"gpu_set_tex_mip_filter_ext", 2, F_SamplerSetExt<2>, true},
    {"gpu_set_tex_mip_bias", 1, F_SamplerSet<3>, true},
    {"gpu_set_tex_mip_bias_ext", 2, F_SamplerSetExt<3>, true},
    {"gpu_set_tex_min_mip", 1, F_SamplerSet<4>, true},
    {"gpu_set_tex_min_mip_ext", 2, F_SamplerSetExt<4>, true},
    {"gpu_set_tex_max_mip", 1, F_SamplerSet<5>, true},
    {"gpu_set_tex_max_mip_ext", 2, F_SamplerSetExt<5>, true},
    {"gpu_set_tex_max_aniso", 1, F_SamplerSet<6>, true},
    {"gpu_set_tex_max_aniso_ext", 2, F_SamplerSetExt<6>, true},
    {"gpu_set_tex_mip_enable", 1, F_SamplerSet<7>, true},
    {"gpu_set_tex_mip_enable_ext", 2, F_SamplerSetExt<7>, true},
    {"gpu_get_blendenable", 0, F_RenderGet<0>, true},
    {"gpu_get_ztestenable", 0, F_RenderGet<1>, true},
    {"gpu_get_zfunc", 0, F_RenderGet<2>, true},
    {"gpu_get_zwriteenable", 0, F_RenderGet<3>, true},
    {"gpu_get_cullmode", 0, F_RenderGet<4>, true},
    {"gpu_get_blendmode_src", 0, F_RenderGet<5>, true},
    {"gpu_get_blendmode_dest", 0, F_RenderGet<6>, true},
    {"gpu_get_blendmode_srcalpha", 0, F_RenderGet<7>, true},
    {"gpu_get_blendmode_destalpha", 0, F_RenderGet<8>, true},
    {"gpu_get_alphatestenable", 0, F_RenderGet<9>, true},
    {"gpu_get_alphatestref", 0, F_RenderGet<10>, true},
    {"gpu_get_alphatestfunc", 0, F_RenderGet<11>, true},
    {"gpu_get_texfilter", 0, F_SamplerGet<0>, true},
    {"gpu_get_texfilter_ext", 1, F_SamplerGetExt<0>, true},
    {"gpu_get_texrepeat", 0, F_SamplerGet<1>, true},
    {"gpu_get_texrepeat_ext", 1, F_SamplerGetExt<1>, true},
    {"gpu_get_tex_filter", 0, F_SamplerGet<0>, true},
    {"gpu_get_tex_filter_ext", 1, F_SamplerGetExt<0>, true},
    {"gpu_get_tex_repeat", 0, F_SamplerGet<1>, true},
    {"gpu_get_tex_repeat_ext", 1, F_SamplerGetExt<1>, true},
    {"gpu_get_tex_mip_filter", 0, F_SamplerGet<2>, true},
    {"gpu_get_tex_mip_filter_ext", 1, F_SamplerGetExt<2>, true},
    {"gpu_get_tex_mip_bias", 0, F_SamplerGet<3>, true},
    {"gpu_get_tex_mip_bias_ext", 1, F_SamplerGetExt<3>, true},
    {"gpu_get_tex_min_mip", 0, F_SamplerGet<4>, true},
    {"gpu_get_tex_min_mip_ext", 1, F_SamplerGetExt<4>, true},
    {"gpu_get_tex_max_mip", 0, F_SamplerGet<5>, true},
    {"gpu_get_tex_max_mip_ext", 1, F_SamplerGetExt<5>, true},
    {"gpu_get_tex_max_aniso", 0, F_SamplerGet<6>, true},
    {"gpu_get_tex_max_aniso_ext", 1, F_SamplerGetExt<6>, true},
    {"gpu_get_tex_mip_enable", 0, F_SamplerGet<7>, true},
    {"gpu_get_tex_mip_enable_ext", 1, F_SamplerGetExt<7>, true},
    {"gpu_push_state", 0, F_GPUPushState, true},
    {"gpu_pop_state", 0, F_GPUPopState, true},
};

} // namespace

// The span covers kHandlers in order. The GpuBuiltins counts in Graphics3D_Runs
// (2+1+4+1+27+1+4+25) add up to its 65 rows, so a row added here without changing a count leaves
// the counts and the table out of step.
std::span<const BuiltinRow> GpuBuiltins() {
    return kHandlers;
}

// Each run names a family, a count of its rows and, when given, a generation flag. older and newer
// are always opposites, so each flagged run is tied to exactly one of the two generations.
std::vector<BuiltinRun> Graphics3D_Runs(bool newGeneration) {
    const bool older = !newGeneration;
    const bool newer = newGeneration;
    return {
        {GpuD3DBuiltins(), 82, older},  // d3d_start .. the d3d_* drawing and state
        {GpuLightBuiltins(), 5, older}, // the d3d_light_* rows
        {GpuBuiltins(), 2, older},       {GpuMatrixBuiltins(), 12}, // always: matrix_* and the stack
        {GpuStateBuiltins(), 1},         {GpuBuiltins(), 1},
        {GpuMatrixBuiltins(), 6, newer}, // from here new-generation data only
        {GpuBuiltins(), 4, newer},       {GpuStateBuiltins(), 1, newer},
        {GpuBuiltins(), 1, newer},       {GpuStateBuiltins(), 5, newer},
        {GpuBuiltins(), 27, newer},      {GpuStateBuiltins(), 1, newer},
        {GpuBuiltins(), 1, newer},       {GpuStateBuiltins(), 3, newer},
        {GpuBuiltins(), 4, newer},       {GpuStateBuiltins(), 2, newer},
        {GpuBuiltins(), 25, newer},      {GpuStateBuiltins(), 2, newer},
        {GpuLightBuiltins(), 8, newer},
    };
}

void Init3DFunctions() {
    // g_isNimbar chooses whether the new or the older generation's flagged runs are registered.
    Function_AddRuns(Graphics3D_Runs(g_isNimbar));
    // Only the new generation resets the draw colour and the matrix stack, and it does so after
    // its functions are registered.
    if (g_isNimbar) {
        Draw_Color = 0xFFFFFFFFu; // white, opaque; the separate draw alpha stays
        MatrixBuiltins_Reset();   // the stack's base is the identity
    }
}
