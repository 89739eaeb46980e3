// Registration of the 151 layer, element, tilemap and tile built-ins. Each
// family keeps its rows (script name, argument count, routine) beside its
// routines in the order of their ids; the runs below say how the families'
// ids interleave. A built-in's id is its index in the function table, so this
// order is the order of the ids compiled code and saved data rely on, and
// this registration is the last of the start-up's: change it only by
// appending. "layer_background_sprite" and "layer_background_change" share
// one routine.
#include "sprites/layer_registration.h"

#include "room/layer_builtins.h"

std::span<const BuiltinRun> LayerFunctions_Runs() {
    static const BuiltinRun kRuns[] = {
        {LayerBuiltins(), 5},          // layer_get_id .. layer_destroy
        {LayerInstanceBuiltins(), 3},  // layer_destroy_instances .. layer_has_instance
        {LayerBuiltins(), 24},         // layer_set_visible .. layer_depth
        {LayerInstanceBuiltins(), 3},  // layer_get_element_layer .. layer_element_move
        {LayerBuiltins(), 3},          // the forced draw depth
        {LayerElementBuiltins(), 51},  // background and sprite elements
        {LayerInstanceBuiltins(), 2},  // instance_activate_layer, instance_deactivate_layer
        {LayerTilemapBuiltins(), 28},  // layer_tilemap_get_id .. tilemap_get_frame
        {LayerTileWordBuiltins(), 10}, // tile_set_empty .. tile_get_rotate
        {LayerTileBuiltins(), 21},     // layer_tile_exists .. layer_tile_get_visible
        {LayerInstanceBuiltins(), 1},  // layer_instance_get_instance
    };
    return kRuns;
}

void LayerManager_InitLayerFunctions() {
    Function_AddRuns(LayerFunctions_Runs());
}
