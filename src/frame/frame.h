// The frame pass: drawing the running room once per step, and the views it
// draws through. Everything that decides what a frame shows and where lives
// in this folder; what it draws with (the batch, surfaces, matrices) is the
// renderer's (src/render), what it draws (sprites, tiles, layers, particles)
// is the sprite module's (src/sprites), and the views and cameras it reads
// are the room's state (src/room).
//
// A frame, top to bottom:
//
//   The step (engine/step.cpp) calls Draw_Room() after the events,
//   movement and particles of the step, when Draw_Automatic is set.
//
//   Draw_Room (room_draw.cpp)
//   1. PrepareApplicationSurface: makes, resizes or frees the application
//      surface as the settings ask (window_views.h: g_AppSurfaceEnabled,
//      g_bUsingAppSurface); the drawing region (render/window_hooks.h:
//      wind_region*) follows its size.
//   2. Pre-draw events over the whole device (ExecutePreDrawEvent), clearing
//      to the window colour just before the first one when the room asks.
//   3. The room, into the application surface:
//      - UpdateViews (room_views.cpp): legacy views follow their instance,
//        cameras update, window views 0-7 and the display scales are
//        defined from them (window_views.cpp: the table the pointer
//        conversions read).
//      - With views, DrawView for each visible view: its port or its
//        surface, then its camera (camera->Begin, ApplyMatrices, which reach
//        the renderer through room/camera_hooks.h, filled by
//        camera_render.cpp) or the plain view area; then DrawTheRoom.
//        Without views, one DrawTheRoom over the whole room.
//      - DrawTheRoom: the room colour clear, draw-begin events, then the
//        layers (sprites/layer_draw.cpp) or, in a room without layers, the
//        legacy backgrounds, the depth merge of tiles, particle systems and
//        instances (DoSlowDrawRoom and its two shortcuts), the foregrounds;
//        then the draw-end events.
//   4. Post-draw events over the whole device. A surface the frame's events
//      left set is an error: the targets are reset and the frame ends here,
//      without the copy, the GUI or the cursor.
//   5. The application surface copied to the window, keeping its aspect
//      ratio when asked (RenderSurface_AspectAdjusted, gui_view.cpp).
//   6. The GUI: Frame_SetGuiView (gui_view.cpp) sets the GUI's port,
//      projection and view, then the GUI-begin, GUI and GUI-end events.
//   7. The cursor sprite, and a last flush of the batch.
//
// Hooks: the renderer's surface targeting reaches the default camera and the
// GUI view through render/view_hooks.h, cameras reach the renderer's matrices
// through room/camera_hooks.h, the input state reaches the pointer's room
// position through world/input/pointer_hooks.h; all are filled here at
// start-up.
#pragma once

// Draws the running room for this step: the whole pass above. Nothing
// without a running room.
void Draw_Room();

// Fills room/camera_hooks.h (camera_render.cpp).
void Frame_InstallCameraHooks();
// Fills render/view_hooks.h (room_views.cpp).
void Frame_InstallViewHooks();
// Fills world/input/pointer_hooks.h (window_views.cpp).
void Frame_InstallPointerHooks();
// Fills the options' hook (model/datafile/option_hooks.h): the window
// colour the options set.
void Frame_InstallOptionHooks();
