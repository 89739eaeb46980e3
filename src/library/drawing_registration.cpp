// Registration of the 306 2D drawing built-ins. Each family keeps its rows
// (script name, argument count, routine, flag) beside its routines in the
// order of their ids; the runs below say how the families' ids interleave.
// A built-in's id is its index in the function table, so this order is the
// order of the ids that compiled code and saved data rely on: change it only
// by appending.
#include "core/base/support_output.h"
#include "library/display_builtin_hooks.h"
#include "library/drawing_builtins.h"
#include "library/library_builtins.h"
#include "sprites/legacy_tile_builtins.h"

std::span<const BuiltinRun> GraphicFunctions_Runs() {
    // The display and window rows come from the platform, whose state they
    // use; they are read when the registration runs, after it installed them.
    static BuiltinRun runs[] = {
        {DisplayBuiltins(), 71},    // display_get_width .. draw_getpixel_ext
        {DrawStateBuiltins(), 77},  // draw_set_color .. draw_vertex_texture_colour
        {TextureBuiltins(), 18},    // sprite_get_uvs .. texture_get_uvs
        {TextBuiltins(), 19},       // draw_set_font .. draw_text_ext_transformed_colour
        {SpriteDrawBuiltins(), 23}, // collision_shape .. draw_background_tiled_ext
        {DrawStateBuiltins(), 1},   // shader_enable_corner_id
        {LegacyTileBuiltins(), 35}, // tile_get_x .. tile_layer_depth
        {SurfaceBuiltins(), 29},    // surface_create .. surface_copy_part
        {SkeletonBuiltins(), 30},   // skeleton_animation_set .. skeleton_get_bounds
        {DrawStateBuiltins(), 3},   // draw_enable_swf_aa .. draw_get_swf_aa_level
    };
    runs[0].rows = DisplayBuiltins();
    return runs;
}

void InitGraphicFunctions() {
    // Without the platform's rows every later id would move, so nothing is
    // registered past the gap and the fault is said.
    if (!Function_AddRuns(GraphicFunctions_Runs()))
        Support_DebugOutput("InitGraphicFunctions: a family has fewer rows than its runs\n");
}
