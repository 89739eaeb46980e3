// Registration of the 2D drawing built-ins. A built-in's id is its index in
// the function table, so the order of the rows below is the order of the ids
// that compiled code and saved data rely on: change it only by appending.
//
// [SECTION] InitGraphicFunctions order
// [SECTION] handler lookup and registration
#include <cstring>

#include "core/values/arguments.h"
#include "library/display_builtin_hooks.h"
#include "library/drawing_builtins.h"
#include "library/library_builtins.h"

DisplayBuiltinHooks g_displayBuiltinHooks;

namespace {

// ---------------------------------------------------------------------------
// [SECTION] InitGraphicFunctions order

const DrawingOrderRow kGraphicOrder[] = {
    // display and window
    {"display_get_width", 0, "F_DisplayGetWidth"},
    {"display_get_height", 0, "F_DisplayGetHeight"},
    {"display_get_colordepth", 0, "F_DisplayGetColordepth"},
    {"display_get_frequency", 0, "F_DisplayGetFrequency"},
    {"display_get_orientation", 0, "F_DisplayGetOrientation"},
    {"display_set_size", 2, "F_DisplaySetSize"},
    {"display_set_colordepth", 1, "F_DisplaySetColordepth"},
    {"display_set_frequency", 1, "F_DisplaySetFrequency"},
    {"display_set_all", 4, "F_DisplaySetAll"},
    {"display_test_all", 4, "F_DisplayTestAll"},
    {"display_reset", 2, "F_DisplayReset"},
    {"display_mouse_get_x", 0, "F_DisplayMouseGetX"},
    {"display_mouse_get_y", 0, "F_DisplayMouseGetY"},
    {"display_mouse_set", 2, "F_DisplayMouseSet"},
    {"draw_enable_drawevent", 1, "F_DrawEnableDrawEvent"},
    {"display_get_windows_vertex_buffer_method", 0, "F_DrawGetWindowsVertexBufferMethod"},
    {"display_get_windows_alternate_sync", 0, "F_DrawGetWindowsAlternateSync"},
    {"display_set_windows_vertex_buffer_method", 1, "F_DrawSetWindowsVertexBufferMethod"},
    {"display_set_windows_alternate_sync", 1, "F_DrawSetWindowsAlternateSync"},
    {"display_set_ui_visibility", 1, "F_DisplaySetUiVisibility"},
    {"display_set_timing_method", 1, "F_DisplaySetTimingMethod"},
    {"display_get_timing_method", 0, "F_DisplayGetTimingMethod"},
    {"display_set_sleep_margin", 1, "F_DisplaySetSleepMargin"},
    {"display_get_sleep_margin", 0, "F_DisplayGetSleepMargin"},
    {"window_set_visible", 1, "F_WindowSetVisible"},
    {"window_get_visible", 0, "F_WindowGetVisible"},
    {"window_set_fullscreen", 1, "F_WindowSetFullscreen"},
    {"window_get_fullscreen", 0, "F_WindowGetFullscreen"},
    {"window_set_showborder", 1, "F_WindowSetShowborder"},
    {"window_get_showborder", 0, "F_WindowGetShowborder"},
    {"window_set_showicons", 1, "F_WindowSetShowicons"},
    {"window_get_showicons", 0, "F_WindowGetShowicons"},
    {"window_set_stayontop", 1, "F_WindowSetStayontop"},
    {"window_get_stayontop", 0, "F_WindowGetStayontop"},
    {"window_set_sizeable", 1, "F_WindowSetSizeable"},
    {"window_get_sizeable", 0, "F_WindowGetSizeable"},
    {"window_set_caption", 1, "F_WindowSetCaption"},
    {"window_get_caption", 0, "F_WindowGetCaption"},
    {"window_set_cursor", 1, "F_WindowSetCursor"},
    {"window_get_cursor", 0, "F_WindowGetCursor"},
    {"window_set_color", 1, "F_WindowSetColor"},
    {"window_set_colour", 1, "F_WindowSetColor"},
    {"window_get_color", 0, "F_WindowGetColor"},
    {"window_get_colour", 0, "F_WindowGetColor"},
    {"window_set_min_width", 1, "F_WindowSetMinWidth"},
    {"window_set_max_width", 1, "F_WindowSetMaxWidth"},
    {"window_set_min_height", 1, "F_WindowSetMinHeight"},
    {"window_set_max_height", 1, "F_WindowSetMaxHeight"},
    {"window_set_position", 2, "F_WindowSetPosition"},
    {"window_set_size", 2, "F_WindowSetSize"},
    {"window_set_rectangle", 4, "F_WindowSetRectangle"},
    {"window_center", 0, "F_WindowCenter"},
    {"window_default", 0, "F_WindowDefault"},
    {"window_get_x", 0, "F_WindowGetX"},
    {"window_get_y", 0, "F_WindowGetY"},
    {"window_get_width", 0, "F_WindowGetWidth"},
    {"window_get_height", 0, "F_WindowGetHeight"},
    {"window_get_visible_rects", 4, "F_DisplayGetVisibleRects"},
    {"window_mouse_get_x", 0, "F_WindowMouseGetX"},
    {"window_mouse_get_y", 0, "F_WindowMouseGetY"},
    {"window_mouse_set", 2, "F_WindowMouseSet"},
    {"window_view_mouse_get_x", 1, "F_WindowViewMouseGetX"},
    {"window_view_mouse_get_y", 1, "F_WindowViewMouseGetY"},
    {"window_view_mouse_set", 3, "F_WindowViewMouseSet"},
    {"window_views_mouse_get_x", 0, "F_WindowViewsMouseGetX"},
    {"window_views_mouse_get_y", 0, "F_WindowViewsMouseGetY"},
    {"window_views_mouse_set", 2, "F_WindowViewsMouseSet"},
    {"screen_save", 1, "F_ScreenSave"},
    {"screen_save_part", 5, "F_ScreenSavePart"},
    {"draw_getpixel", 2, "F_DrawGetPixel"},
    {"draw_getpixel_ext", 2, "F_DrawGetPixelExt"},
    // draw state, colour, blending and shapes
    {"draw_set_color", 1, "F_DrawSetColor"},
    {"draw_set_colour", 1, "F_DrawSetColor"},
    {"draw_set_alpha", 1, "F_DrawSetAlpha"},
    {"draw_get_color", 0, "F_DrawGetColor"},
    {"draw_get_colour", 0, "F_DrawGetColor"},
    {"draw_get_alpha", 0, "F_DrawGetAlpha"},
    {"make_color", 3, "F_MakeColorRGB"},
    {"make_colour", 3, "F_MakeColorRGB"},
    {"make_color_rgb", 3, "F_MakeColorRGB"},
    {"make_colour_rgb", 3, "F_MakeColorRGB"},
    {"make_color_hsv", 3, "F_MakeColorHSV"},
    {"make_colour_hsv", 3, "F_MakeColorHSV"},
    {"color_get_red", 1, "F_ColorGetRed"},
    {"colour_get_red", 1, "F_ColorGetRed"},
    {"color_get_green", 1, "F_ColorGetGreen"},
    {"colour_get_green", 1, "F_ColorGetGreen"},
    {"color_get_blue", 1, "F_ColorGetBlue"},
    {"colour_get_blue", 1, "F_ColorGetBlue"},
    {"color_get_hue", 1, "F_ColorGetHue"},
    {"colour_get_hue", 1, "F_ColorGetHue"},
    {"color_get_saturation", 1, "F_ColorGetSaturation"},
    {"colour_get_saturation", 1, "F_ColorGetSaturation"},
    {"color_get_value", 1, "F_ColorGetValue"},
    {"colour_get_value", 1, "F_ColorGetValue"},
    {"merge_color", 3, "F_MergeColor"},
    {"merge_colour", 3, "F_MergeColor"},
    {"draw_set_blend_mode", 1, "F_DrawSetBlendMode"},
    {"draw_set_blend_mode_ext", 2, "F_DrawSetBlendModeExt"},
    {"draw_set_color_write_enable", 4, "F_DrawSetColorWriteEnable"},
    {"draw_set_colour_write_enable", 4, "F_DrawSetColorWriteEnable"},
    {"draw_set_alpha_test", 1, "F_DrawSetAlphaTest"},
    {"draw_set_alpha_test_ref_value", 1, "F_DrawSetAlphaTestRefValue"},
    {"draw_get_alpha_test", 0, "F_DrawGetAlphaTest"},
    {"draw_get_alpha_test_ref_value", 0, "F_DrawGetAlphaTestRefValue"},
    {"draw_clear", 1, "F_DrawClear"},
    {"draw_clear_alpha", 2, "F_DrawClearAlpha"},
    {"draw_point", 2, "F_DrawPoint"},
    {"draw_line", 4, "F_DrawLine"},
    {"draw_line_width", 5, "F_DrawLineWidth"},
    {"draw_rectangle", 5, "F_DrawRectangle"},
    {"draw_roundrect", 5, "F_DrawRoundRect"},
    {"draw_roundrect_ext", 7, "F_DrawRoundRect_EXT"},
    {"draw_triangle", 7, "F_DrawTriangle"},
    {"draw_circle", 4, "F_DrawCircle"},
    {"draw_ellipse", 5, "F_DrawEllipse"},
    {"draw_arrow", 5, "F_DrawArrow"},
    {"draw_button", 5, "F_DrawButton"},
    {"draw_healthbar", 11, "F_DrawHealthbar"},
    {"draw_path", 4, "F_DrawPath"},
    {"draw_point_color", 3, "F_DrawPointExt"},
    {"draw_point_colour", 3, "F_DrawPointExt"},
    {"draw_line_color", 6, "F_DrawLineExt"},
    {"draw_line_colour", 6, "F_DrawLineExt"},
    {"draw_line_width_color", 7, "F_DrawLineWidthExt"},
    {"draw_line_width_colour", 7, "F_DrawLineWidthExt"},
    {"draw_rectangle_color", 9, "F_DrawRectangleExt"},
    {"draw_rectangle_colour", 9, "F_DrawRectangleExt"},
    {"draw_roundrect_color", 7, "F_DrawRoundRectColour"},
    {"draw_roundrect_colour", 7, "F_DrawRoundRectColour"},
    {"draw_roundrect_color_ext", 9, "F_DrawRoundRectColour_EXT"},
    {"draw_roundrect_colour_ext", 9, "F_DrawRoundRectColour_EXT"},
    {"draw_triangle_color", 10, "F_DrawTriangleExt"},
    {"draw_triangle_colour", 10, "F_DrawTriangleExt"},
    {"draw_circle_color", 6, "F_DrawCircleExt"},
    {"draw_circle_colour", 6, "F_DrawCircleExt"},
    {"draw_ellipse_color", 7, "F_DrawEllipseExt"},
    {"draw_ellipse_colour", 7, "F_DrawEllipseExt"},
    {"draw_set_circle_precision", 1, "F_DrawSetCirclePrecision"},
    {"draw_primitive_begin", 1, "F_DrawPrimitiveBegin"},
    {"draw_primitive_begin_texture", 2, "F_DrawPrimitiveBeginTexture"},
    {"draw_primitive_end", 0, "F_DrawPrimitiveEnd"},
    {"draw_vertex", 2, "F_DrawVertex"},
    {"draw_vertex_color", 4, "F_DrawVertexColor"},
    {"draw_vertex_colour", 4, "F_DrawVertexColor"},
    {"draw_vertex_texture", 4, "F_DrawVertexTexture"},
    {"draw_vertex_texture_color", 6, "F_DrawVertexTextureColor"},
    {"draw_vertex_texture_colour", 6, "F_DrawVertexTextureColor"},
    // textures and UVs
    {"sprite_get_uvs", 2, "F_SpriteGetBaseUV"},
    {"background_get_uvs", 2, "F_BackgroundGetBaseUV"},
    {"font_get_uvs", 2, "F_FontGetBaseUV"},
    {"sprite_get_texture", 2, "F_SpriteGetTexture"},
    {"background_get_texture", 1, "F_BackgroundGetTexture"},
    {"font_get_texture", 1, "F_FontGetTexture"},
    {"texture_exists", 1, "F_TextureExists"},
    {"texture_set_interpolation", 1, "F_TextureSetInterpolation"},
    {"texture_set_interpolation_ext", 2, "F_TextureSetInterpolationExt"},
    {"texture_set_blending", 1, "F_TextureSetBlending"},
    {"texture_set_repeat", 1, "F_TextureSetRepeat"},
    {"texture_set_repeat_ext", 2, "F_TextureSetRepeatExt"},
    {"texture_get_width", 1, "F_TextureGetWidth"},
    {"texture_get_height", 1, "F_TextureGetHeight"},
    {"texture_preload", 1, "F_TexturePreload"},
    {"texture_set_priority", 2, "F_TextureSetPriority"},
    {"texture_global_scale", 1, "F_TextureGlobalScale"},
    {"texture_get_uvs", 1, "F_TextureGetUVs"},
    // text
    {"draw_set_font", 1, "F_DrawSetFont"},
    {"draw_set_halign", 1, "F_DrawSetHAlign"},
    {"draw_set_valign", 1, "F_DrawSetVAlign"},
    {"string_width", 1, "F_StringWidth"},
    {"string_height", 1, "F_StringHeight"},
    {"string_width_ext", 3, "F_StringWidthExt"},
    {"string_height_ext", 3, "F_StringHeightExt"},
    {"draw_text", 3, "F_DrawText"},
    {"draw_text_ext", 5, "F_DrawTextExt"},
    {"draw_text_transformed", 6, "F_DrawTextTransformed"},
    {"draw_text_ext_transformed", 8, "F_DrawTextExtTransformed"},
    {"draw_text_color", 8, "F_DrawTextColor"},
    {"draw_text_colour", 8, "F_DrawTextColor"},
    {"draw_text_transformed_color", 11, "F_DrawTextTransformedColor"},
    {"draw_text_transformed_colour", 11, "F_DrawTextTransformedColor"},
    {"draw_text_ext_color", 10, "F_DrawTextExtColor"},
    {"draw_text_ext_colour", 10, "F_DrawTextExtColor"},
    {"draw_text_ext_transformed_color", 13, "F_DrawTextExtTransformedColor"},
    {"draw_text_ext_transformed_colour", 13, "F_DrawTextExtTransformedColor"},
    // sprites and backgrounds
    {"collision_shape", 9, "F_CollisionShape"},
    {"draw_self", 0, "F_DrawSelf"},
    {"draw_sprite", 4, "F_DrawSprite"},
    {"draw_shape", 12, "F_DrawShape"},
    {"draw_shape_string", 11, "F_DrawShapeString"},
    {"draw_sprite_ext", 9, "F_DrawSpriteExt"},
    {"draw_sprite_pos", 11, "F_DrawSpritePos"},
    {"draw_sprite_stretched", 6, "F_DrawSpriteStretched"},
    {"draw_sprite_stretched_ext", 8, "F_DrawSpriteStretchedExt"},
    {"draw_sprite_part", 8, "F_DrawSpritePart"},
    {"draw_sprite_part_ext", 12, "F_DrawSpritePartExt"},
    {"draw_sprite_general", 16, "F_DrawSpriteGeneral"},
    {"draw_sprite_tiled", 4, "F_DrawSpriteTiled"},
    {"draw_sprite_tiled_ext", 8, "F_DrawSpriteTiledExt"},
    {"draw_background", 3, "F_DrawBackground"},
    {"draw_background_ext", 8, "F_DrawBackgroundExt"},
    {"draw_background_stretched", 5, "F_DrawBackgroundStretched"},
    {"draw_background_stretched_ext", 7, "F_DrawBackgroundStretchedExt"},
    {"draw_background_part", 7, "F_DrawBackgroundPart"},
    {"draw_background_part_ext", 11, "F_DrawBackgroundPartExt"},
    {"draw_background_general", 15, "F_DrawBackgroundGeneral"},
    {"draw_background_tiled", 3, "F_DrawBackgroundTiled"},
    {"draw_background_tiled_ext", 7, "F_DrawBackgroundTiledExt"},
    // the shader corner id
    {"shader_enable_corner_id", 1, "F_DrawEnableCornerID"},
    // legacy tiles
    {"tile_get_x", 1, "F_TileGetX"},
    {"tile_get_y", 1, "F_TileGetY"},
    {"tile_get_left", 1, "F_TileGetLeft"},
    {"tile_get_top", 1, "F_TileGetTop"},
    {"tile_get_width", 1, "F_TileGetWidth"},
    {"tile_get_height", 1, "F_TileGetHeight"},
    {"tile_get_depth", 1, "F_TileGetDepth"},
    {"tile_get_visible", 1, "F_TileGetVisible"},
    {"tile_get_xscale", 1, "F_TileGetXscale"},
    {"tile_get_yscale", 1, "F_TileGetYscale"},
    {"tile_get_blend", 1, "F_TileGetBlend"},
    {"tile_get_alpha", 1, "F_TileGetAlpha"},
    {"tile_get_background", 1, "F_TileGetBackground"},
    {"tile_set_visible", 2, "F_TileSetVisible"},
    {"tile_set_background", 2, "F_TileSetBackground"},
    {"tile_set_region", 5, "F_TileSetRegion"},
    {"tile_set_position", 3, "F_TileSetPosition"},
    {"tile_set_depth", 2, "F_TileSetDepth"},
    {"tile_set_scale", 3, "F_TileSetScale"},
    {"tile_set_blend", 2, "F_TileSetBlend"},
    {"tile_set_alpha", 2, "F_TileSetAlpha"},
    {"tile_get_count", 0, "F_TileCount"},
    {"tile_get_id", 1, "F_TileGetID"},
    {"tile_get_ids", 0, "F_TileGetIDs"},
    {"tile_get_ids_at_depth", 1, "F_TileGetIDsAtDepth"},
    {"tile_add", 8, "F_TileAdd"},
    {"tile_exists", 1, "F_TileExists"},
    {"tile_delete", 1, "F_TileDelete"},
    {"tile_layer_hide", 1, "F_TileLayerHide"},
    {"tile_layer_show", 1, "F_TileLayerShow"},
    {"tile_layer_delete", 1, "F_TileLayerDelete"},
    {"tile_layer_shift", 3, "F_TileLayerShift"},
    {"tile_layer_find", 3, "F_TileLayerFind"},
    {"tile_layer_delete_at", 3, "F_TileLayerDeleteAt"},
    {"tile_layer_depth", 2, "F_TileLayerDepth"},
    // surfaces
    {"surface_create", 2, "F_SurfaceCreate"},
    {"surface_create_ext", 3, "F_SurfaceCreateEmpty"},
    {"surface_create_special", 3, "F_SurfaceCreateSpecial"},
    {"surface_resize", 3, "F_SurfaceResize"},
    {"surface_free", 1, "F_SurfaceFree"},
    {"surface_exists", 1, "F_SurfaceExists"},
    {"surface_get_width", 1, "F_SurfaceGetWidth"},
    {"surface_get_height", 1, "F_SurfaceGetHeight"},
    {"surface_get_texture", 1, "F_SurfaceGetTexture"},
    {"surface_set_target", 1, "F_SurfaceSetTarget"},
    {"surface_set_target_ext", 2, "F_SurfaceSetTargetExt"},
    {"surface_reset_target", 0, "F_SurfaceResetTarget"},
    {"surface_depth_disable", 1, "F_SurfaceDepthDisable"},
    {"surface_get_depth_disable", 0, "F_SurfaceGetDepthDisable"},
    {"draw_surface", 3, "F_DrawSurface"},
    {"draw_surface_ext", 8, "F_DrawSurfaceExt"},
    {"draw_surface_stretched", 5, "F_DrawSurfaceStretched"},
    {"draw_surface_stretched_ext", 7, "F_DrawSurfaceStretchedExt"},
    {"draw_surface_part", 7, "F_DrawSurfacePart"},
    {"draw_surface_part_ext", 11, "F_DrawSurfacePartExt"},
    {"draw_surface_general", 15, "F_DrawSurfaceGeneral"},
    {"draw_surface_tiled", 3, "F_DrawSurfaceTiled"},
    {"draw_surface_tiled_ext", 7, "F_DrawSurfaceTiledExt"},
    {"surface_save", 2, "F_SurfaceSave"},
    {"surface_save_part", 6, "F_SurfaceSavePart"},
    {"surface_getpixel", 3, "F_SurfaceGetPixel"},
    {"surface_getpixel_ext", 3, "F_SurfaceGetPixelExt"},
    {"surface_copy", 4, "F_SurfaceCopy"},
    {"surface_copy_part", 8, "F_SurfaceCopyPart"},
    // skeleton animation
    {"skeleton_animation_set", 1, "F_SkeletonSetAnimation"},
    {"skeleton_animation_get", 0, "F_SkeletonGetAnimation"},
    {"skeleton_animation_mix", 3, "F_SkeletonAnimationMix"},
    {"skeleton_animation_set_ext", 2, "F_SkeletonSetAnimationExt"},
    {"skeleton_animation_get_ext", 1, "F_SkeletonGetAnimation"},
    {"skeleton_animation_get_duration", 1, "F_SkeletonGetDuration"},
    {"skeleton_animation_get_frames", 1, "F_SkeletonGetFrames"},
    {"skeleton_animation_clear", 1, "F_SkeletonClearAnimation"},
    {"skeleton_skin_set", 2, "F_SkeletonSetSkin"},
    {"skeleton_skin_get", 2, "F_SkeletonGetSkin"},
    {"skeleton_attachment_set", 2, "F_SkeletonSetAttachment"},
    {"skeleton_attachment_get", 2, "F_SkeletonGetAttachment"},
    {"skeleton_attachment_create", 8, "F_SkeletonCreateAttachment"},
    {"skeleton_collision_draw_set", 1, "F_SkeletonSetDrawCollision"},
    {"skeleton_bone_data_get", 2, "F_SkeletonGetBoneData"},
    {"skeleton_bone_data_set", 2, "F_SkeletonSetBoneData"},
    {"skeleton_bone_state_get", 2, "F_SkeletonGetBoneState"},
    {"skeleton_bone_state_set", 2, "F_SkeletonSetBoneState"},
    {"draw_skeleton", 11, "F_SkeletonDraw"},
    {"draw_skeleton_time", 11, "F_SkeletonDrawTime"},
    {"draw_skeleton_instance", 11, "F_SkeletonDrawInstance"},
    {"draw_skeleton_collision", 9, "F_SkeletonDrawCollision"},
    {"skeleton_animation_list", 2, "F_SkeletonAnimationList"},
    {"skeleton_skin_list", 2, "F_SkeletonSkinList"},
    {"skeleton_slot_data", 2, "F_SkeletonSlotData"},
    {"skeleton_animation_get_frame", 1, "F_SkeletonAnimationGetFrame"},
    {"skeleton_animation_set_frame", 2, "F_SkeletonAnimationSetFrame"},
    {"skeleton_get_minmax", 0, "F_SkeletonGetMinmax"},
    {"skeleton_get_num_bounds", 0, "F_SkeletonGetNumBounds"},
    {"skeleton_get_bounds", 1, "F_SkeletonGetBounds"},
    // vector-sprite quality
    {"draw_enable_swf_aa", 1, "F_DrawEnableSWFAA"},
    {"draw_set_swf_aa_level", 1, "F_DrawSetSWFAAlevel"},
    {"draw_get_swf_aa_level", 0, "F_DrawGetSWFAAlevel"},
};
static_assert(sizeof(kGraphicOrder) / sizeof(kGraphicOrder[0]) == 306,
              "InitGraphicFunctions registers 306 built-ins");

// ---------------------------------------------------------------------------
// [SECTION] handler lookup and registration

// Families whose module is not built yet (skeletons, vector sprites, legacy 3D):
// the call is accepted and the result stays undefined.
void F_DrawingNotBuilt(RValue&, CInstance*, CInstance*, int, RValue*) {}

TRoutine FindIn(std::span<const DrawingHandlerRow> rows, const char* handler) {
    for (const DrawingHandlerRow& row : rows)
        if (std::strcmp(row.handler, handler) == 0) return row.routine;
    return nullptr;
}

TRoutine FindBuilt(const char* handler) {
    if (TRoutine r = FindIn(DrawStateBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(SurfaceBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(TextBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(TextureBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(DisplayBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(SpriteDrawBuiltins(), handler)) return r;
    if (TRoutine r = FindIn(LegacyTileBuiltins(), handler)) return r;
    return nullptr;
}

} // namespace

std::span<const DrawingOrderRow> GraphicFunctions_Order() {
    return kGraphicOrder;
}

bool DrawingBuiltin_Built(const char* handler) {
    return FindBuilt(handler) != nullptr;
}

TRoutine DrawingBuiltin_Find(const char* handler) {
    TRoutine r = FindBuilt(handler);
    return r != nullptr ? r : F_DrawingNotBuilt;
}

void InitGraphicFunctions() {
    for (const DrawingOrderRow& row : kGraphicOrder)
        Function_Add(row.name, DrawingBuiltin_Find(row.handler), row.argc, true);
}
