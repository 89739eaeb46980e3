// The frame's drawing of the running room. Every walk over the active
// instances goes from the list's tail to its head (largest depth first), and
// takes the next link before running an event, since an event may create or
// destroy instances (destroyed ones stay linked until the step removes them).
#include "frame/room_draw.h"

#include <algorithm>
#include <cmath>

#include "core/base/error.h"
#include "core/base/matrix.h"
#include "core/base/profile.h"
#include "core/base/real_to_int.h"
#include "core/settings/run_globals.h"
#include "core/settings/run_state.h"
#include "core/values/collector.h"
#include "core/values/rvalue.h"
#include "core/values/script.h"
#include "core/values/variables.h"
#include "frame/frame.h"
#include "frame/gui_view.h"
#include "frame/room_views.h"
#include "frame/window_views.h"
#include "model/assets/sprite.h"
#include "model/instances/instance.h"
#include "model/objects/event.h"
#include "model/objects/object_type.h"
#include "render/draw_primitives.h"
#include "render/gl_layer.h"
#include "render/graphics_device.h"
#include "render/legacy_3d.h"
#include "render/render_settings.h"
#include "render/surface.h"
#include "render/user_shader.h"
#include "render/view.h"
#include "render/window_hooks.h"
#include "room/camera.h"
#include "room/camera_manager.h"
#include "room/layer.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "room/room_table.h"
#include "sprites/background.h"
#include "sprites/background_table.h"
#include "sprites/instance_draw.h"
#include "sprites/layer_draw.h"
#include "sprites/particle_draw.h"
#include "sprites/skeleton_hooks.h"
#include "world/input/input_state.h"

// Holds the application surface size while the surface is switched off. PrepareApplicationSurface
// saves it here only when a surface was in use, and restores it on re-enabling only when both
// values are above zero. RoomDraw_Reset sets both back to zero.
int32_t g_OldApplicationWidth = 0, g_OldApplicationHeight = 0;
// True only around the GR_Surface_Create call in PrepareApplicationSurface. Outside that call it
// is always false.
bool g_creatingApplicationSurface = false;

namespace {

// Draw_Room visits view indices 0 to 7, whether or not each view is visible.
constexpr int kRoomViews = 8;
// Particle depths at or below these mean "no (more) particle systems".
constexpr float kNoParticles = -1e9f;
// The merge loops keep drawing particle systems while the depth stays above this value.
// DrawTheRoom compares against kNoParticles instead, to decide whether any particle system exists
// at all.
constexpr float kNoMoreParticles = -1e8f;
// The legacy layers of a room without layers.
constexpr float kBackgroundDepth = 12000.0f;
// Set after the foreground backgrounds. kAfterForegroundDepth is set once the legacy pass ends.
constexpr float kForegroundDepth = -12000.0f;
constexpr float kAfterForegroundDepth = -13000.0f;
// Items of the legacy merge never draw deeper than this.
constexpr float kMergeDepthLimit = 11000.0f;

// False for an instance without an object. Otherwise the object's HasEventRecursive answers for
// the (type, subtype) pair.
bool HasEvent(const CInstance* inst, int type, int subtype) {
    return inst->m_pObject != nullptr && inst->m_pObject->HasEventRecursive(type, subtype);
}

// The slots are stored as left, top, right, bottom. DirtyRoomExtents is then told that they
// changed.
void SetExtents(const tagZQRECT* rect) {
    g_roomExtents[0] = rect->left;
    g_roomExtents[1] = rect->top;
    g_roomExtents[2] = rect->right;
    g_roomExtents[3] = rect->bottom;
    DirtyRoomExtents();
}

// Reads back the extents in the same slot order that SetExtents writes. It returns whatever the
// last SetExtents or view setup left there.
tagZQRECT ExtentsRect() {
    return {g_roomExtents[0], g_roomExtents[1], g_roomExtents[2], g_roomExtents[3]};
}

void ClearToWindowColour() {
    GR_Draw_Clear(g_OutsideViewColour);
}

// The view pointed at a rectangle: through the default camera with
// new-generation data, else the plain view area.
void PointView(float x, float y, float w, float h) {
    if (g_isNimbar)
        Frame_UpdateDefaultCamera(x, y, w, h, 0.0f);
    else
        GR_D3D_Set_View_Area(x, y, w, h, 0.0f);
}

// Sets the extents to rect, then runs the event. It returns false when there is no room, or when
// no event ran. The clear is lazy, so a frame whose events never run is never cleared here.
bool RunDrawEvent(const tagZQRECT* rect, int type, int subtype, bool clearFirst) {
    SetExtents(rect);
    CRoom* room = Run_Room;
    if (room == nullptr) return false;
    bool cleared = false;
    auto run = [&](CInstance* inst) {
        if (clearFirst && !cleared) {
            ClearToWindowColour();
            cleared = true;
        }
        Perform_Event(inst, inst, type, subtype);
    };
    // A room without layers walks the whole active list, using Instance_IsDrawable as the filter.
    if (room->m_Layers.m_Count == 0) {
        for (CInstance* inst = room->m_pLastActive; inst != nullptr;) {
            // The link is taken before the event runs, because the event may create or destroy
            // instances.
            CInstance* previous = inst->m_pPrev;
            if (Instance_IsDrawable(inst) && HasEvent(inst, type, subtype)) run(inst);
            inst = previous;
        }
        return cleared;
    }
    // Layers are walked from m_pLast back to the head. An invisible layer is skipped together with
    // its shader and both scripts.
    for (CLayer* layer = room->m_Layers.m_pLast; layer != nullptr; layer = layer->m_pPrev) {
        if (!layer->m_visible) continue;
        // The layer shader stays set across the begin script, the instance events and the end
        // script. ResetLayerShader restores the value that SetLayerShader returned.
        const int shader = SetLayerShader(layer->m_shader);
        ExecuteLayerScript(layer->m_id, layer->m_beginScript, type, subtype);
        for (CLayerElementBase* e = layer->m_elements.m_pFirst; e != nullptr; e = e->m_pNext) {
            if (e->m_type != eLayerElementType_Instance) continue;
            CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_pInstance;
            if (inst == nullptr) continue;
            // The deactivated instances stand after the active ones.
            if (inst->i_deactivated) break;
            // Marked (destroyed) and invisible instances are passed over, even while they are
            // still linked.
            if (!inst->i_marked && inst->i_visible && HasEvent(inst, type, subtype)) run(inst);
        }
        ExecuteLayerScript(layer->m_id, layer->m_endScript, type, subtype);
        ResetLayerShader(shader);
    }
    return cleared;
}

// ---- the legacy merge

// The visible tile at or after `index`, or -1. Indices, not pointers: a draw
// event may add tiles and move the array.
int NextTile(const CRoom* room, int index) {
    // The count is read again on every call, so tiles added by a draw event are seen by later
    // calls.
    const int count = static_cast<int>(room->m_tiles.size());
    while (index < count && !room->m_tiles[static_cast<size_t>(index)].visible) ++index;
    return index < count ? index : -1;
}

// Steps toward the list's head until it finds a drawable instance. It returns nullptr when none is
// left.
CInstance* NextDrawable(CInstance* inst) {
    while (inst != nullptr && !Instance_IsDrawable(inst)) inst = inst->m_pPrev;
    return inst;
}

// Clamps the merge depth. For example, an instance at depth 15000 is drawn at 11000, short of the
// 12000 that the background pass uses.
void SetMergeDepth(float depth) {
    GR_3D_Set_Depth(std::min(depth, kMergeDepthLimit));
}

// The culling test uses the min and max of each edge, so negative scales work. For example, x 100,
// width 32 and xscale -1 give a span of 68 to 100. A tile whose background index has no data is
// skipped.
void DrawLegacyTile(const RTile& tile, const tagZQRECT* rect) {
    const CBackground* background = Background_Data(tile.background);
    if (background == nullptr) return;
    const float x1 = tile.x, x2 = tile.x + static_cast<float>(tile.width) * tile.xscale;
    const float y1 = tile.y, y2 = tile.y + static_cast<float>(tile.height) * tile.yscale;
    if (std::max(x1, x2) < static_cast<float>(rect->left) ||
        std::min(x1, x2) > static_cast<float>(rect->right) ||
        std::max(y1, y2) < static_cast<float>(rect->top) ||
        std::min(y1, y2) > static_cast<float>(rect->bottom))
        return;
    background->DrawPart(static_cast<float>(tile.left), static_cast<float>(tile.top),
                         static_cast<float>(tile.width), static_cast<float>(tile.height), tile.x, tile.y,
                         tile.xscale, tile.yscale, tile.blend, tile.alpha);
}

// One call draws either the background layers or the foreground layers, chosen by the flag. Each
// one is tiled over the whole rect.
void DrawBackgrounds(const CRoom* room, const tagZQRECT* rect, bool foreground) {
    for (const CBackVT& b : room->m_backgrounds) {
        if (!b.visible || b.foreground != foreground) continue;
        const CBackground* background = Background_Data(b.index);
        if (background == nullptr) continue;
        background->DrawTiled(b.x, b.y, b.xscale, b.yscale, b.htiled, b.vtiled,
                              static_cast<float>(rect->left), static_cast<float>(rect->top),
                              static_cast<float>(rect->right - rect->left),
                              static_cast<float>(rect->bottom - rect->top), b.blend, b.alpha);
    }
}

} // namespace

void RoomDraw_Reset() {
    g_OldApplicationWidth = g_OldApplicationHeight = 0;
    g_creatingApplicationSurface = false;
}

void ExecuteDrawEvent(tagZQRECT* rect, int type, int subtype) {
    RunDrawEvent(rect, type, subtype, false);
}

bool ExecutePreDrawEvent(tagZQRECT* rect, int type, int subtype, bool clearFirst) {
    return RunDrawEvent(rect, type, subtype, clearFirst);
}

// A three-way merge of instances, particle systems and visible tiles, always taking the largest
// pending depth. It ends only when all three are exhausted. For example, instance 5, particles 20
// and tile 30: the particles are not below the tile, so the tile-or-instance choice picks the tile
// first.
void DoSlowDrawRoom(tagZQRECT* rect) {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    float particles = ParticleSystem_LargestDepth();
    int tile = NextTile(room, 0);
    CInstance* inst = NextDrawable(room->m_pLastActive);
    for (;;) {
        // Particles stay pending while ParticleSystem_NextDepth keeps returning depths above
        // kNoMoreParticles.
        const bool particlesPending = particles > kNoMoreParticles;
        if (!particlesPending && tile < 0 && inst == nullptr) break;
        const float tileDepth = tile >= 0 ? room->m_tiles[static_cast<size_t>(tile)].depth : 0.0f;
        enum { kInstance, kParticles, kTile } next;
        // The greater of tile and instance; the instance at equal depth.
        auto tileOrInstance = [&] {
            return inst == nullptr || (tile >= 0 && tileDepth > inst->i_depth) ? kTile : kInstance;
        };
        // The instance wins unless particles are pending at a greater depth. For example, when
        // instance, particles and tile all stand at depth 10, the instance goes first. Then the
        // particles go, since they are greater than or equal to the tile depth, and the tile goes
        // last.
        if (inst != nullptr && !(particlesPending && particles > inst->i_depth)) {
            next = tileOrInstance();
        } else if (particlesPending && (tile < 0 || particles >= tileDepth)) {
            next = kParticles;
        } else {
            next = tileOrInstance();
        }
        if (next == kInstance) {
            // The link is taken before Instance_Draw, since drawing may change the list.
            CInstance* previous = inst->m_pPrev;
            SetMergeDepth(inst->i_depth);
            Instance_Draw(inst);
            inst = NextDrawable(previous);
        } else if (next == kParticles) {
            SetMergeDepth(particles);
            ParticleSystem_DrawDepth(particles);
            // Each particle depth is drawn once, and then the loop moves to the next smaller one.
            particles = ParticleSystem_NextDepth(particles);
        } else {
            SetMergeDepth(tileDepth);
            // Copied: drawing may not move the array, but the next index is
            // taken against the array as it is now.
            const RTile drawn = room->m_tiles[static_cast<size_t>(tile)];
            DrawLegacyTile(drawn, rect);
            // The search starts after the drawn index, which works as long as tiles are only
            // appended while the merge runs.
            tile = NextTile(room, tile + 1);
        }
    }
    Graphics::Flush();
}

// Merges instances and particle systems without tiles. At equal depth the instance goes first,
// because the particle test is strict. The merge depth is set only in 3D mode.
void DrawInstancesParticlesOnly(tagZQRECT*) {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    float particles = ParticleSystem_LargestDepth();
    CInstance* inst = NextDrawable(room->m_pLastActive);
    for (;;) {
        const bool particlesPending = particles > kNoMoreParticles;
        if (!particlesPending && inst == nullptr) break;
        if (particlesPending && (inst == nullptr || particles > inst->i_depth)) {
            if (GR_3DMode) SetMergeDepth(particles);
            ParticleSystem_DrawDepth(particles);
            particles = ParticleSystem_NextDepth(particles);
        } else {
            CInstance* previous = inst->m_pPrev;
            if (GR_3DMode) SetMergeDepth(inst->i_depth);
            Instance_Draw(inst);
            inst = NextDrawable(previous);
        }
    }
    Graphics::Flush();
}

// Draws drawable instances only, tail to head. Instance_Draw is passed true here, unlike in the
// other merges.
void DrawInstancesOnly(tagZQRECT*) {
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    for (CInstance* inst = NextDrawable(room->m_pLastActive); inst != nullptr;) {
        CInstance* previous = inst->m_pPrev;
        if (GR_3DMode) SetMergeDepth(inst->i_depth);
        Instance_Draw(inst, true);
        inst = NextDrawable(previous);
    }
    Graphics::Flush();
}

// Works on a copy of rect, so callees that change their argument cannot move the area used by
// later steps.
void DrawTheRoom(tagZQRECT* rect) {
    ProfileRegion region(eProfile_Engine, eProfileRegion_DrawTheRoom);
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    const tagZQRECT area = *rect;
    SetExtents(&area);
    // The room colour is forced opaque. For example, 0x336699 is cleared as 0xFF336699, together
    // with depth and stencil.
    if (room->m_showColour) {
        Graphics::Clear(static_cast<uint32_t>(room->m_colour) | 0xFF000000u, 1.0f, 0,
                        eClear_Colour | eClear_DepthStencil);
    } else if (g_isNimbar || GR_3DMode) {
        Graphics::Clear(0, 1.0f, 0, eClear_DepthStencil);
    }
    ExecuteDrawEvent(const_cast<tagZQRECT*>(&area), EVENT_DRAW, kDrawEventBegin);
    tagZQRECT drawArea = area;
    if (room->m_Layers.m_Count > 0) {
        DrawRoomLayers(&drawArea);
    } else {
        GR_3D_Set_Depth(kBackgroundDepth);
        DrawBackgrounds(room, &area, false);
        const bool particles = ParticleSystem_LargestDepth() > kNoParticles;
        const bool instances = room->m_pLastActive != nullptr;
        // The full merge runs when there are tiles or when there are no instances at all, since it
        // also handles particle systems on their own. Otherwise the cheaper merge is chosen by
        // whether any particle system exists.
        if (!room->m_tiles.empty() || !instances) {
            DoSlowDrawRoom(&drawArea);
        } else if (particles) {
            DrawInstancesParticlesOnly(&drawArea);
        } else {
            DrawInstancesOnly(&drawArea);
        }
        GR_3D_Set_Depth(kForegroundDepth);
        DrawBackgrounds(room, &area, true);
        GR_3D_Set_Depth(kAfterForegroundDepth);
    }
    // drawArea is reset because DrawRoomLayers or the merge may have changed it.
    drawArea = area;
    ExecuteDrawEvent(&drawArea, EVENT_DRAW, kDrawEventEnd);
}

namespace {

// The application surface for this frame: made, resized or freed as the
// settings ask. True when the frame draws into it.
bool PrepareApplicationSurface() {
    // With the surface switched off, the application size follows the device. The old size is kept
    // only when a surface had been in use.
    if (!g_AppSurfaceEnabled) {
        if (g_bUsingAppSurface) {
            g_OldApplicationWidth = g_ApplicationWidth;
            g_OldApplicationHeight = g_ApplicationHeight;
        }
        g_ApplicationWidth = g_DeviceWidth;
        g_ApplicationHeight = g_DeviceHeight;
        if (GR_Surface_Exists(g_ApplicationSurface)) GR_Surface_Free(g_ApplicationSurface, true);
        g_ApplicationSurface = APPLICATION_SURFACE_NONE;
        g_bUsingAppSurface = false;
        return false;
    }
    // On re-enabling, the size saved at switch-off is restored before any new surface is made.
    if (!g_bUsingAppSurface && g_OldApplicationWidth > 0 && g_OldApplicationHeight > 0) {
        g_ApplicationWidth = g_OldApplicationWidth;
        g_ApplicationHeight = g_OldApplicationHeight;
    }
    if (g_ApplicationSurface < 0 || !GR_Surface_Exists(g_ApplicationSurface)) {
        g_creatingApplicationSurface = true;
        const int id = GR_Surface_Create(g_ApplicationWidth, g_ApplicationHeight, -1);
        // Without a device there is no surface; -1 would name one to the
        // surface functions.
        g_ApplicationSurface = id >= 0 ? id : APPLICATION_SURFACE_NONE;
        g_creatingApplicationSurface = false;
        // The window region follows the application size each time a surface is created, whether
        // or not creation succeeded.
        wind_regionwidth = g_ApplicationWidth;
        wind_regionheight = g_ApplicationHeight;
    }
    // A pending resize is taken only once. If GR_Surface_Resize fails, the flag is still cleared
    // and the old size stays.
    if (g_NewApplicationSize) {
        g_NewApplicationSize = false;
        if (GR_Surface_Resize(g_ApplicationSurface, g_NewApplicationWidth, g_NewApplicationHeight)) {
            g_ApplicationWidth = g_NewApplicationWidth;
            g_ApplicationHeight = g_NewApplicationHeight;
        }
    }
    g_bUsingAppSurface = true;
    // A surface that could not be made leaves the frame drawing to the window.
    return GR_Surface_Exists(g_ApplicationSurface);
}

// Draws one view, either into its own surface or into a viewport of the current target.
void DrawView(CRoom* room, int index) {
    const CViewVT& view = room->m_views[index];
    // The display scales are saved here and restored after DrawTheRoom, so events drawing this
    // view cannot leave them changed for the next view.
    const float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
    bool onSurface = false;
    if (GR_Surface_Exists(view.surface)) {
        Graphics::Flush();
        // If the view surface cannot become the target, the view falls back to a viewport. The
        // viewport is scaled by the display scale, so xport 100 at scale 2 starts at 200.
        onSurface = ZQVTL_surface_set_target(view.surface);
        if (onSurface) g_CurrentViewSurfaceTexture = GR_Surface_Get_Texture(view.surface);
    }
    if (!onSurface) {
        GR_D3D_Set_View_Port(RealToInt32(static_cast<float>(view.xport) * scaleX),
                             RealToInt32(static_cast<float>(view.yport) * scaleY),
                             RealToInt32(static_cast<float>(view.wport) * scaleX),
                             RealToInt32(static_cast<float>(view.hport) * scaleY));
    }
    if (g_isNimbar) {
        g_CM.SetActiveCamera(view.camera);
        if (CCamera* camera = g_CM.GetActiveCamera()) {
            // Begin runs before the matrices are applied, and the camera is looked up again
            // afterwards.
            camera->Begin();
            // The begin script may have destroyed the camera.
            if (CCamera* still = g_CM.GetActiveCamera()) still->ApplyMatrices();
        }
    } else {
        GR_D3D_Set_View_Area(view.xview, view.yview, view.wview, view.hview, view.angle);
    }
    tagZQRECT rect = ExtentsRect();
    DrawTheRoom(&rect);
    if (onSurface) {
        g_CurrentViewSurfaceTexture = -1;
        ZQVTL_surface_reset_target();
    }
    g_DisplayScaleX = scaleX;
    g_DisplayScaleY = scaleY;
    // The camera's End runs after the room is drawn. Then no camera is left active.
    if (g_isNimbar) {
        if (CCamera* camera = g_CM.GetActiveCamera()) camera->End();
        g_CM.SetActiveCamera(-1);
    }
}

// Centres the view on the device. The translation is minus half the device width and height, with
// z at 16000. The cursor sprite is drawn at the first mouse position with culling switched off.
void DrawCursorSprite() {
    const CSprite* cursor = Sprite_Data(Cursor_Sprite);
    if (cursor == nullptr) return;
    zqMatrix view = zqMatrix::Identity();
    view.m[12] = -static_cast<float>(g_DeviceWidth) * 0.5f;
    view.m[13] = -static_cast<float>(g_DeviceHeight) * 0.5f;
    view.m[14] = 16000.0f;
    Graphics::SetMatrix(eMatrix_View, view.m);
    const bool ignoreCull = CSprite::ms_ignoreCull;
    CSprite::ms_ignoreCull = true;
    cursor->Draw(Cursor_Subimage, static_cast<float>(g_MousePosX[0]), static_cast<float>(g_MousePosY[0]),
                 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    // The flush runs before ms_ignoreCull is restored, so the cursor is submitted with culling
    // still switched off.
    Graphics::Flush();
    CSprite::ms_ignoreCull = ignoreCull;
}

} // namespace

// Runs the pre-draw events over the device, then the room into the application surface. Next come
// the post-draw events, the surface copy to the window, the GUI events and the cursor.
void Draw_Room() {
    ProfileRegion region(eProfile_Engine, eProfileRegion_DrawRoom);
    CRoom* room = Run_Room;
    if (room == nullptr) return;
    const bool useAppSurface = PrepareApplicationSurface();
    const int dw = g_DeviceWidth, dh = g_DeviceHeight;
    tagZQRECT device{0, 0, dw, dh};

    // Pre-draw over the whole device.
    const bool mode3D = GR_3DMode;
    // The pre-draw runs outside 3D mode with new-generation data. The caller's mode comes back
    // right after it.
    if (g_isNimbar) GR_3DMode = false;
    GR_D3D_Set_View_Port(0, 0, dw, dh);
    PointView(0, 0, static_cast<float>(dw), static_cast<float>(dh));
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    // The room's clear flag is honoured only when drawing into the application surface. It is
    // applied lazily by the pre-draw, or later after the post-draw.
    const bool clearFlag = room->m_clearDisplay && useAppSurface;
    const bool cleared = ExecutePreDrawEvent(&device, EVENT_DRAW, kDrawEventPre, clearFlag);
    if (g_isNimbar) GR_3DMode = mode3D;

    // The room, into the application surface.
    const bool onAppSurface = useAppSurface && ZQVTL_surface_set_target(g_ApplicationSurface);
    UpdateViews();
    // The legacy merge takes tiles in array order and compares their depths as it goes. So tiles
    // are sorted every frame before the views draw.
    if (room->m_Layers.m_Count == 0) room->SortTiles();
    if (room->m_enableViews) {
        // The view background is cleared once, before any view, rather than once per view.
        if (room->m_clearViewBackground) ClearToWindowColour();
        for (int i = 0; i < kRoomViews; ++i) {
            // Current_View is set before the visibility test, so after the loop it is 7. It is set
            // back to 0 at the end of the frame.
            Current_View = i;
            if (!room->m_views[i].visible) continue;
            DrawView(room, i);
        }
        Graphics::Flush();
    } else {
        Current_View = 0;
        Graphics::Flush();
        GR_D3D_Set_View_Port(0, 0, g_ApplicationWidth, g_ApplicationHeight);
        // Without views, the room is drawn once over its full width and height, into a viewport
        // the size of the application.
        PointView(0, 0, static_cast<float>(room->m_width), static_cast<float>(room->m_height));
        tagZQRECT rect = ExtentsRect();
        DrawTheRoom(&rect);
    }
    if (onAppSurface) ZQVTL_surface_reset_target();

    // Post-draw over the whole device.
    const bool modeAfterRoom = GR_3DMode;
    GR_3DMode = false;
    GR_D3D_Set_View_Port(0, 0, dw, dh);
    PointView(0, 0, static_cast<float>(dw), static_cast<float>(dh));
    const float scaleX = g_DisplayScaleX, scaleY = g_DisplayScaleY;
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    // If the pre-draw cleared nothing, because no event ran, the clear happens here instead, now
    // that the application surface is no longer the target.
    if (clearFlag && !cleared) ClearToWindowColour();
    device = {0, 0, dw, dh};
    ExecuteDrawEvent(&device, EVENT_DRAW, kDrawEventPost);

    // On an unbalanced stack, the rest of the frame is skipped. That means the surface copy to the
    // window, the GUI events and the cursor.
    if (GR_Surface_StackDepth() != 0) {
        Error_Show(kUnbalancedSurfaceStack, false);
        // Left set, the targets would pile up frame after frame until the
        // stack refused the application surface itself.
        while (GR_Surface_StackDepth() > 0 && ZQVTL_surface_reset_target()) {
        }
        GR_3DMode = modeAfterRoom;
        Current_View = 0;
        return;
    }

    // The scales from the room drawing come back only after the post-draw ran at scale 1.
    g_DisplayScaleX = scaleX;
    g_DisplayScaleY = scaleY;
    if (g_isNimbar) GR_Depth = 0.0f;
    // The surface is copied to the device rectangle, letter- or pillar-boxed when the aspect ratio
    // is kept.
    if (g_Application_Surface_Autodraw && useAppSurface)
        RenderSurface_AspectAdjusted(g_ApplicationSurface, 0, 0, dw, dh, g_KeepAspectRatio, false, true);

    // The GUI over its own view.
    GR_3DMode = modeAfterRoom;
    // The GUI runs without 3D mode or perspective. Both are saved here and restored after the
    // cursor.
    const bool modeForGUI = GR_3DMode, perspective = set_perspective;
    GR_3DMode = false;
    set_perspective = false;
    if (!g_isNimbar) GR_Depth = 0.0f;
    // g_InGUI_Zone is true only while the three GUI events run.
    g_InGUI_Zone = true;
    Frame_SetGuiView();
    tagZQRECT gui = ExtentsRect();
    // Each GUI subtype gets a fresh copy of the GUI extents, so one subtype cannot shrink the area
    // of the next.
    for (int subtype : {kDrawEventGUIBegin, kDrawEventGUI, kDrawEventGUIEnd}) {
        tagZQRECT rect = gui;
        ExecuteDrawEvent(&rect, EVENT_DRAW, subtype);
    }
    g_InGUI_Zone = false;

    DrawCursorSprite();
    Graphics::Flush();
    GR_3DMode = modeForGUI;
    set_perspective = perspective;
    Current_View = 0;
}
