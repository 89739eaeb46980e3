// The runtime's teardown order and hook install. Each list is the order the
// modules depend on one another in: state that refers to instances goes
// before the rooms, the rooms before the layer pools, the code and the types
// their instances refer to, and the fonts before the textures they own.
#include "engine/runtime.h"
#include "audio/overlay_canvas.h"
#include "audio/sound_assets.h"
#include "frame/frame.h"
#include "library/action_builtins.h"
#include "library/buffer_async.h"
#include "library/library_builtins.h"
#include "model/datafile/chunk_loaders.h"
#include "physics/physics_world.h"
#include "render/debug_overlay.h"
#include "render/render_data_file.h"
#include "render/user_shader.h"

#include "audio/legacy_sound.h"
#include "audio/sound_system.h"
#include "core/base/console.h"
#include "core/base/debugger_hooks.h"
#include "core/base/error.h"
#include "core/base/error_hooks.h"
#include "core/base/random.h"
#include "core/base/utilities.h"
#include "core/os/load_save.h"
#include "core/os/timing.h"
#include "core/os/timing_source.h"
#include "core/registries/builtin_variables.h"
#include "core/registries/code_constants.h"
#include "core/registries/function_table.h"
#include "core/registries/function_table_hooks.h"
#include "core/registries/resource_name_hooks.h"
#include "core/settings/graphics_perf.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "core/values/collector.h"
#include "core/values/collector_hooks.h"
#include "core/values/script.h"
#include "core/values/variable_names.h"
#include "core/values/variables.h"
#include "data/ds_tables.h"
#include "data/secure_map.h"
#include "engine/game_prepare.h"
#include "engine/main_loop.h"
#include "engine/platform_hooks.h"
#include "engine/room_transitions.h"
#include "engine/runtime.h"
#include "engine/startup.h"
#include "engine/step.h"
#include "frame/gui_view.h"
#include "frame/room_draw.h"
#include "frame/window_views.h"
#include "io/debugger.h"
#include "io/extensions.h"
#include "io/extensions/native_calls.h"
#include "io/file_builtins.h"
#include "io/high_scores.h"
#include "io/http_requests.h"
#include "io/networking.h"
#include "io/profiler.h"
#include "io/saved_games.h"
#include "library/drawing_builtins.h"
#include "library/gestures.h"
#include "library/interaction_builtins.h"
#include "library/motion_grid.h"
#include "model/datafile/code_binding.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "model/datafile/language.h"
#include "model/datafile/options.h"
#include "model/datafile/startup_load_hooks.h"
#include "model/instances/instance.h"
#include "model/instances/instance_tree.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "model/objects/timeline.h"
#include "render/draw_primitives.h"
#include "render/gpu_builtins.h"
#include "render/graphics_device.h"
#include "render/image_decode.h"
#include "render/legacy_3d.h"
#include "render/lights.h"
#include "render/model_3d.h"
#include "render/primitive_3d.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/surface.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "render/vertex_buffers.h"
#include "render/vertex_format.h"
#include "render/window_settings.h"
#include "room/camera_manager.h"
#include "room/layer_manager.h"
#include "room/room_table.h"
#include "skeleton/runtime/extension.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "sprites/background_table.h"
#include "sprites/font_table.h"
#include "sprites/particle_system.h"
#include "sprites/sprite_table.h"
#include "sprites/text.h"
#include "vm/debug_hooks.h"
#include "vm/interpreter.h"
#include "vm/objects/garbage_collector.h"
#include "vm/objects/js_json.h"
#include "vm/objects/object_model.h"
#include "vm/objects/standard_objects.h"
#include "vm/objects/string_object.h"
#include "world/builtins/room_control.h"
#include "world/collision/collision_pass.h"
#include "world/input/device_hooks.h"
#include "world/input/input_recording.h"
#include "world/input/input_state.h"
#include "world/lifecycle/instance_life.h"
#include "world/lifecycle/object_lists.h"
#include "world/motion/path_resources.h"
#include "world/run/command_line.h"
#include "world/run/debug_info.h"
#include "world/run/platform_specific.h"
#include "world/step/async_events.h"
#include "world/step/gesture_hooks.h"
#include "world/step/input_passes.h"
#include "world/step/platform_event_hooks.h"

namespace {

struct Step {
    const char* name;
    void (*run)();
};

const Step kFinalisers[] = {
    {"QuitTarvoFunctions", QuitTarvoFunctions},
    {"QuitNetworkingFunctions", QuitNetworkingFunctions},
    {"FINALIZE_Http", FINALIZE_Http},
    {"Steam_Shutdown", Steam_Shutdown},
    {"FINALIZE_Score", FINALIZE_Score},
    {"FINALIZE_Code_Constant", FINALIZE_Code_Constant},
    {"FINALIZE_Code_Function", FINALIZE_Code_Function},
    {"FINALIZE_Code_Main", FINALIZE_Code_Main},
    {"FINALIZE_Code_Variable", FINALIZE_Code_Variable},
    {"FINALIZE_Motion_Grid", FINALIZE_Motion_Grid},
    {"FINALIZE_Room_Main", FINALIZE_Room_Main},
    {"FINALIZE_Instance_Class", FINALIZE_Instance_Class},
    {"FINALIZE_Run_Main", FINALIZE_Run_Main},
    {"FINALIZE_Object_Lists", FINALIZE_Object_Lists},
    {"FINALIZE_Object_Main", FINALIZE_Object_Main},
    {"FINALIZE_Object_Class", FINALIZE_Object_Class},
    {"FINALIZE_Particle_Main", FINALIZE_Particle_Main},
    {"FINALIZE_Sprite_Class", FINALIZE_Sprite_Class},
    {"FINALIZE_Sprite_Main", FINALIZE_Sprite_Main},
    {"FINALIZE_Support_File", FINALIZE_Support_File},
    {"FINALIZE_VertexFormats", FINALIZE_VertexFormats},
    {"FINALIZE_Graphics_Display", FINALIZE_Graphics_Display},
    {"FINALIZE_Background", FINALIZE_Background},
    {"FINALIZE_Graphics_Texture", FINALIZE_Graphics_Texture},
    {"FINALIZE_Script_Main", FINALIZE_Script_Main},
    {"FINALIZE_Variable_Main", FINALIZE_Variable_Main},
    {"FINALIZE_Font_Main", FINALIZE_Font_Main},
    {"FINALIZE_Graphics_Text", FINALIZE_Graphics_Text},
    {"FINALIZE_Event_Action", FINALIZE_Event_Action},
    {"FINALIZE_Function_File", FINALIZE_Function_File},
    {"FINALIZE_Timeline_Main", FINALIZE_Timeline_Main},
    {"FINALIZE_Runner_Form", FINALIZE_Runner_Form},
    {"FINALIZE_Sound", FINALIZE_Sound},
    // Instances and rooms are gone: no script object is reached any more.
    {"FINALIZE_Script_Objects", FINALIZE_Script_Objects},
    {"FINALIZE_All", FINALIZE_All},
};

// The end of a run: every module's finaliser in the table's order (the
// start-up's trace hook sees each by name), then the profiler, the graphics
// device, the platform-specific part and the interpreter.
void EndOfRun() {
    // The collector's thread must not outlive what the finalisers free.
    EndGCThread();
    // Breakpoints name places in the code the finalisers free.
    Debug_DeleteALLBreakPoints();
    for (const Step& step : kFinalisers) {
        Startup_Trace(step.name);
        step.run();
    }
    Profiler_Clean();
    GR_D3D_End();
    FINALIZE_PlatformSpecific();
    VM_Quit();
}

// A fresh program's state, for a test starting over: each module's reset.
void FreshStart() {
    Console_Reset();
    Error_Reset();
    // Dropping packages draws from the generator: before it is reseeded.
    Extension_Reset();
    RunState_Reset();
    Random_Reset();
    Header_Reset();
    Options_Reset();
    CommandLine_Quit();
    // Pending operations and the collision pass's list refer to instances;
    // they go before the rooms, and the rooms before the layer pools, the
    // code and the types their instances refer to.
    Http_Reset();
    SavedGames_Reset();
    HighScore_Reset();
    Async_Reset();
    Network_Reset();
    Debugger_Reset();
    Profiler_Reset();
    BufferAsync_Reset();
    // Pending gesture events own data-structure maps.
    Gestures_Reset();
    Particles_Reset();
    Sound_Reset();
    BufferTable_Reset();
    SND_ResetLegacy();
    CollisionPass_Reset();
    Room_Free();
    Physics_Reset();
    CLayerManager::Reset();
    CameraManager_Reset();
    Code_UnbindGameData();
    // No compiled game is registered or loaded unless a test does it.
    Code_SetCompiledRecordFiller(nullptr);
    Code_LoadCompiledRecord(nullptr);
    FINALIZE_Object_Lists();
    Object_Init();
    TimeLine_Init();
    Path_Init();
    CLangMan::Clear();
    DebugInfo_Free();
    IO_Record_Close();
    g_IO_Record = g_IO_Playback = false;
    IO_Clear();
    IO_Keymap_Clear();
    Function_Reset();
    FINALIZE_Code_Constant();
    FINALIZE_Variable_Main();
    SaveWhitelist_Clear();
    DS_Reset();
    SecureMap_Reset();
    FINALIZE_InstanceTree();
    InstanceLife_Reset();
    Step_Reset();
    InputPasses_Reset();
    Interaction_Reset();
    Action_Reset();
    DrawingState_Reset();
    MainLoop_Reset();
    RunGlobals_Reset();
    // Texts made for built-in arguments outside any call wait for the
    // step's release; a test that ends between steps leaves them here.
    ZQArgumentScratch_Release();
    VM_Reset();
    VM_DebugReset();
    JS_ResetRuntime();
    JS_String_Reset();
    Collector_Reset();
    FileBuiltins_Reset();
    LoadSave_Reset();
    GraphicsPerf_Reset();
    DebugOverlay_Reset();
    TimingSource_Reset();
    Timing_ResetSleepMargin();
    // The renderer's device, frame, target-stack and GL-mirror state: one record.
    RenderContext_Reset();
    RenderState_Reset();
    // The platform's input capture and window (above the engine: through
    // its hook).
    if (g_platformHooks.reset != nullptr) g_platformHooks.reset();
    Legacy3D_Reset();
    VertexBuffers_Reset();
    Models3D_Reset();
    Primitive3D_Reset();
    Lights_Reset();
    MatrixBuiltins_Reset();
    Draw_Reset();
    Surface_Reset();
    WindowViews_Reset();
    WindowSettings_Reset();
    GuiView_Reset();
    RoomDraw_Reset();
    // No reader may outlive the image a test loaded.
    GameData_ForgetImage();
    // Fonts own textures of the table: they go first.
    Text_Reset();
    Font_Reset();
    Background_Free();
    Sprite_Free();
    TextureTable_Reset();
    g_TextureScale = 1;
    TextureDraw_Reset();
    SkeletonRuntime_Reset();
    SkeletonSprite_Reset();
}

} // namespace

void Runtime_ResetAll(RuntimeReset kind) {
    switch (kind) {
        case RuntimeReset::EndOfRun: EndOfRun(); break;
        case RuntimeReset::Fresh: FreshStart(); break;
    }
}

void Engine_InstallGameFileHooks() {
    StartupLoadHooks hooks;
    hooks.loadGameIni = GameIni_Load;
    hooks.loadDebugInfo = [](const char* path) { DebugInfo_Load(path); };
    hooks.initVTLFunctions = InitVTLFunctions;
    g_startupLoadHooks = hooks;
}

// What the error path asks of the window, the input state and the main loop
// (core/base/error_hooks.h), and the event, object and timeline names it
// prints. The terminate hook stays empty: on this platform the main loop ends
// an aborted game by itself.
void Engine_InstallErrorHooks() {
    g_ErrorHooks.eventName = Get_Event_Name;
    g_ErrorHooks.objectName = Object_Name;
    g_ErrorHooks.timelineName = TimeLine_Name;
    g_ErrorHooks.exitFullScreen = Graphics::ExitFullScreen;
    g_ErrorHooks.clearInput = IO_Clear;
    g_ErrorHooks.gameEnd = ZQVTL_game_end;
}

// Named constants find resources in the tables of six modules at as many
// heights; the engine names every one of them, so it fills the table whole.
void Engine_InstallResourceNameHooks() {
    ResourceNameHooks hooks;
    hooks.sprite = Sprite_Find;
    hooks.sound = Sound_Find;
    hooks.object = Object_Find;
    hooks.audio = Audio_Find;
    hooks.background = Background_Find;
    hooks.path = Path_Find;
    hooks.font = Font_Find;
    hooks.timeline = TimeLine_Find;
    hooks.script = Script_Find;
    hooks.room = Room_Find;
    hooks.shader = Shader_Find;
    g_resourceNameHooks = hooks;
}

// The function table finds and calls scripts (core) and extension functions
// (io); the engine names both, so it fills the table whole.
void Engine_InstallFunctionTableHooks() {
    FunctionTableHooks hooks;
    hooks.scriptFind = Script_Find;
    hooks.scriptFunction = Script_CompiledFunction;
    hooks.extensionFind = Extension_Function_GetId;
    hooks.extensionArguments = Extension_Function_GetArguments;
    hooks.extensionCallKind = Extension_CallKind;
    hooks.dllCall = DLL_Call;
    hooks.extCall = Ext_Call;
    g_FunctionTableHooks = hooks;
}

// Every table whose owner sits at or below the engine; the platform's are
// filled by Platform_InstallHooks, which calls this first.
void Runtime_InstallHooks() {
    Engine_InstallGameFileHooks();
    Engine_InstallErrorHooks();
    DebugInfo_InstallCodeDebugHooks();
    // The data file's chunks, each table's loader registered by its owner.
    GameData_ClearChunkLoaders();
    Audio_RegisterChunkLoaders();
    Render_RegisterChunkLoaders();
    Sprites_RegisterChunkLoaders();
    Room_RegisterChunkLoaders();
    Objects_RegisterChunkLoaders();
    Motion_RegisterChunkLoaders();
    Room_InstallRoomLoadHooks();
    Frame_InstallOptionHooks();
    // What lower layers ask of the sprites, the views and the frame.
    Io_InstallHttpHooks();
    Io_InstallSavedGameHooks();
    Io_InstallHighScoreHooks();
    Profiler_InstallHooks();
    Debugger_InstallHooks();
    Engine_InstallRunRoomListHooks();
    Sprites_InstallCullHooks();
    Sprites_InstallSpriteTableHooks();
    Sprites_InstallBackgroundHooks();
    Frame_InstallCameraHooks();
    Frame_InstallViewHooks();
    Frame_InstallPointerHooks();
    Render_InstallBufferSurfaceHooks();
    Audio_InstallOverlayHooks();
    // What the room asks of the instances' life, and the collision pass of
    // path following.
    Lifecycle_InstallInstanceLifeHooks();
    Motion_InstallPathHooks();
    // Bodies for instances, worlds for rooms, the phy_* variables.
    Physics_InstallHooks();
    // Skeleton sprites for the sprite loader and drawing.
    Skeleton_InstallSpriteHooks();
    Skeleton_InstallInstanceHooks();
    // Named constants find resources in their owners' tables; the function
    // table finds and calls scripts and extension functions.
    Engine_InstallResourceNameHooks();
    Engine_InstallFunctionTableHooks();
    Library_InstallMotionPlanningHooks();
    Library_InstallGestureHooks();
    // The built-ins the library registers for io and the interpreter.
    Extension_RegisterChunkLoaders();
    VM_InstallInterpreterHooks();
    VM_InstallCollectorHooks();
    VM_InstallObjectModelHooks();
    VM_InstallScriptRuntimeHooks();
    VM_InstallJsonHooks();
}
