// Skeleton instances: set-up, animation and skin selection, mixes, posing for
// an image index, frame and time conversions, skeleton events and copies.
#include "skeleton/skeleton_instance.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/os/timing_source.h"
#include "core/settings/header_globals.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "model/assets/sprite.h"
#include "model/instances/skeleton_instance_hooks.h"
#include "model/objects/event.h"
#include "render/bitmap32.h"
#include "room/room.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/attachment.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/runtime/skeleton_bounds.h"
#include "skeleton/runtime/skeleton_data.h"
#include "skeleton/skeleton_sprite.h"
#include "world/lifecycle/instance_variables.h"

namespace {

// Floating remainder of a by b, wrapped into 0 up to b for positive b. For example, a -1 with b 4
// gives q -0.25 and floor -1, so the result is 0.75 times 4, which is 3. For b zero or negative, a
// comes back unchanged.
float FWrap(float a, float b) {
    if (b <= 0.0f) return a;
    const float q = a / b;
    return (q - std::floor(q)) * b;
}

// Frames in duration seconds at speed frames per second, rounded half up for non-negative values:
// 30 and 1.52 give 45.6 plus 0.5, so 46.
int FramesOf(float speed, float duration) {
    return static_cast<int>(speed * duration + 0.5f);
}

} // namespace

float Skeleton_GameSpeed() {
    // The frame clock's rate is truncated to a whole number before use, so 59.9 becomes 59.
    if (g_isNimbar) return static_cast<float>(static_cast<int>(g_GameTimer.GetFPS()));
    return Run_Room != nullptr ? static_cast<float>(Run_Room->m_speed) : 30.0f;
}

void _spAnimationCallback(spAnimationState* state, int track, spEventType type, spEvent* event,
                          int loopCount) {
    // hostData is the CSkeletonInstance that SetupSkeletonData tied to the state; without it the
    // event goes nowhere.
    if (state == nullptr || state->hostData == nullptr) return;
    static_cast<CSkeletonInstance*>(state->hostData)->EventCallback(track, type, event, loopCount);
}

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite) {
    // With no sprite or no data, every member stays null and the methods below return early.
    if (sprite != nullptr && sprite->Data() != nullptr) SetupSkeletonData(sprite->Data());
}

// Builds the skeleton, the animation state data and state, and the bounds, in that order. A
// failure at any step returns and leaves the later members null, which the destructor and the
// other methods allow for.
void CSkeletonInstance::SetupSkeletonData(spSkeletonData* data) {
    m_data = data;
    if (data == nullptr) return;
    m_skeleton = spSkeleton_create(data);
    if (m_skeleton == nullptr) return;
    if (m_skeleton->root != nullptr) {
        // The set-up root scale is kept as the factor that SetAnimationTransform multiplies the
        // caller's scale by.
        m_rootScaleX = m_skeleton->root->scaleX;
        m_rootScaleY = m_skeleton->root->scaleY;
    }
    m_stateData = spAnimationStateData_create(data);
    if (m_stateData == nullptr) return;
    m_state = spAnimationState_create(m_stateData);
    if (m_state == nullptr) return;
    // The state's listener reaches EventCallback through this back pointer.
    m_state->hostData = this;
    m_state->listener = _spAnimationCallback;
    if (data->animationsCount > 0) SelectAnimation(data->animations[0]->name);
    if (data->defaultSkin != nullptr) spSkeleton_setSkinByName(m_skeleton, data->defaultSkin->name);
    // Slots show the skin's set-up attachments.
    spSkeleton_setSlotsToSetupPose(m_skeleton);
    m_bounds = spSkeletonBounds_create();
}

// Builds a fresh skeleton from source's data and brings it to source's state: each track's
// animation, the skin, the made attachments, each slot's attachment, the mixes, the collision
// flag, and a pose at source's last frame and transform.
CSkeletonInstance::CSkeletonInstance(const CSkeletonInstance* source) {
    if (source == nullptr) return;
    SetupSkeletonData(source->m_data);
    if (m_state == nullptr || source->m_state == nullptr) return;
    for (int track = 0; track < source->m_state->tracksCount; ++track) {
        const spTrackEntry* entry = source->Entry(track);
        // Each reselection starts the track anew; track 0's also resets m_lastFrame to 0.
        if (entry != nullptr) SelectAnimationExt(entry->animation->name, track);
    }
    // The skin comes before the attachments, since SelectSkin resets slots to the set-up pose.
    if (source->m_skeleton->skin != nullptr) SelectSkin(source->m_skeleton->skin->name);
    // Made attachments are made again (regions only), then each slot shows
    // what the source's shows.
    for (int i = 0; i < source->m_madeCount; ++i)
        CloneAttachment(source->m_madeAttachments[i], source->m_madeAtlases[i]);
    for (int i = 0; i < m_skeleton->slotsCount && i < source->m_skeleton->slotsCount; ++i) {
        const spSlot* slot = source->m_skeleton->slots[i];
        if (slot->attachment != nullptr) SetAttachment(slot->data->name, slot->attachment->name, false);
    }
    // Copies every from-to mix duration into this instance's state data, which is passed as the
    // context.
    spAnimationStateData_forEachMix(
        source->m_stateData,
        [](void* context, spAnimation* from, spAnimation* to, float duration) {
            spAnimationStateData_setMixByName(static_cast<spAnimationStateData*>(context), from->name,
                                              to->name, duration);
        },
        m_stateData);
    m_drawCollision = source->m_drawCollision;
    const spSkeleton* s = source->m_skeleton;
    m_skeleton->x = -s->x; // so that the posing below counts as a change
    SetAnimationTransform(source->m_lastFrame, s->x, s->y, s->root->scaleX, s->root->scaleY,
                          s->root->rotation, nullptr);
    m_repose = false;
}

// The state goes before the state data it was made from; the state data alone is still freed when
// the state was never made.
CSkeletonInstance::~CSkeletonInstance() {
    if (m_state != nullptr) {
        spAnimationState_dispose(m_state);
        spAnimationStateData_dispose(m_stateData);
    } else if (m_stateData != nullptr) {
        spAnimationStateData_dispose(m_stateData);
    }
    if (m_bounds != nullptr) spSkeletonBounds_dispose(m_bounds);
    if (m_skeleton != nullptr) spSkeleton_dispose(m_skeleton);
    // Made atlases share the sprites' textures: disposed while no sprite is
    // being freed, their pages leave them alone.
    for (int i = 0; i < m_madeCount; ++i) {
        if (m_madeAtlases[i] != nullptr) spAtlas_dispose(m_madeAtlases[i]);
        if (m_madeAttachments[i] != nullptr) spAttachment_dispose(m_madeAttachments[i]);
    }
    delete[] m_madeAttachments;
    delete[] m_madeAtlases;
}

spTrackEntry* CSkeletonInstance::Entry(int track) const {
    if (track < 0 || m_state == nullptr || track >= m_state->tracksCount) return nullptr;
    spTrackEntry* entry = m_state->tracks[track];
    return entry != nullptr && entry->animation != nullptr ? entry : nullptr;
}

void CSkeletonInstance::SelectAnimation(const char* name) {
    SelectAnimationExt(name, 0);
}

// Sets a looping animation on a track. A null name means the first animation, but only on track 0.
// Elsewhere, or with no animations, nothing happens, as with an unknown name.
void CSkeletonInstance::SelectAnimationExt(const char* name, int track) {
    if (m_data == nullptr || m_state == nullptr || track < 0) return;
    if (name == nullptr) {
        if (track != 0 || m_data->animationsCount == 0) return;
        name = m_data->animations[0]->name;
    }
    spAnimation* animation = spSkeletonData_findAnimation(m_data, name);
    if (animation == nullptr) return;
    // Track 0 drives posing: m_lastFrame goes back to 0 so frame steps are measured from there,
    // and the animation is kept for its duration.
    if (track == 0) {
        m_lastFrame = 0;
        m_currentAnimation = animation;
    }
    spAnimationState_setAnimation(m_state, track, animation, 1);
}

void CSkeletonInstance::ClearAnimation(int track) {
    // Out-of-range tracks are ignored.
    if (m_state != nullptr && track >= 0 && track < m_state->tracksCount)
        spAnimationState_clearTrack(m_state, track);
}

const char* CSkeletonInstance::GetAnimation(int track) const {
    const spTrackEntry* entry = Entry(track);
    // Never null: "" when the track is empty or its animation is unnamed, which Same in the
    // drawing code relies on.
    return entry != nullptr && entry->animation->name != nullptr ? entry->animation->name : "";
}

void CSkeletonInstance::SetAnimationMix(const char* from, const char* to, float duration) {
    if (m_stateData != nullptr && from != nullptr && to != nullptr)
        spAnimationStateData_setMixByName(m_stateData, from, to, duration);
}

// A null name gives the data's default skin, or keeps the current skin when there is none. m_data
// is set whenever m_skeleton is.
void CSkeletonInstance::SelectSkin(const char* name) {
    if (m_skeleton == nullptr) return;
    if (name != nullptr)
        spSkeleton_setSkinByName(m_skeleton, name);
    else if (m_data->defaultSkin != nullptr)
        spSkeleton_setSkin(m_skeleton, m_data->defaultSkin);
    // Always returns to the set-up pose, so attachments changed since the skin was set are lost.
    spSkeleton_setSlotsToSetupPose(m_skeleton);
}

const char* CSkeletonInstance::GetSkin() const {
    if (m_skeleton == nullptr || m_skeleton->skin == nullptr || m_skeleton->skin->name == nullptr) return "";
    return m_skeleton->skin->name;
}

// Compares the request with the last pose. If anything differs, or m_repose is set, track 0 is
// advanced by the frame step and applied, and the new position, flips, root scale and rotation are
// stored. Either way, the world transform and bounds are refreshed.
void CSkeletonInstance::SetAnimationTransform(int frame, float x, float y, float xscale, float yscale,
                                              float angle, CInstance* instance) {
    if (m_skeleton == nullptr) return;
    spBone* root = m_skeleton->root;
    // Scale is stored as a magnitude and its sign becomes a flip below: root scale 2 and xscale -1
    // give sx 2 and flipX true.
    const float sx = std::fabs(m_rootScaleX * xscale);
    const float sy = std::fabs(m_rootScaleY * yscale);
    const bool changed =
        m_repose || frame != m_lastFrame || x != m_skeleton->x || y != m_skeleton->y ||
        (root != nullptr && (sx != root->scaleX || sy != root->scaleY || angle != root->rotation));
    if (!changed) {
        if (instance == nullptr) return;
        Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE);
    } else {
        const spTrackEntry* entry = Entry(0);
        if (entry != nullptr && m_state != nullptr) {
            const float duration = entry->animation->duration;
            const int m = FramesOf(Skeleton_GameSpeed(), duration);
            if (m > 0) {
                // The frame step within a loop of m frames. With m 30, last 29 and frame 30, a is
                // 0, o is 29 and d is -29; since 29 reaches m-1, d becomes 1, so crossing the loop
                // end counts as one step forward.
                const int a = frame % m;
                const int o = m_lastFrame % m;
                int d = a - o;
                if (o - a >= m - 1) d += m;
                const float current = m_currentAnimation != nullptr ? m_currentAnimation->duration : duration;
                // The step in seconds: a d of 1 with m 30 over a 1 second animation advances 1/30
                // second.
                spAnimationState_update(m_state, static_cast<float>(d) / static_cast<float>(m) * current);
                // Applied before the root is set below, so the caller's root scale and rotation
                // win over any keyed on the root.
                spAnimationState_apply(m_state, m_skeleton);
            }
        }
        m_lastFrame = frame;
        m_skeleton->x = x;
        m_skeleton->y = y;
        m_skeleton->flipX = xscale * m_rootScaleX < 0.0f;
        m_skeleton->flipY = yscale * m_rootScaleY < 0.0f;
        if (root != nullptr) {
            root->scaleX = sx;
            root->scaleY = sy;
            root->rotation = angle;
        }
        m_repose = false;
        // Raised after posing, so the handler sees the new pose.
        if (instance != nullptr) Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_UPDATE);
    }
    // Runs on every call, changed or not, and refreshes the bounds along with their box.
    spSkeleton_updateWorldTransform(m_skeleton);
    if (m_bounds != nullptr) spSkeletonBounds_update(m_bounds, m_skeleton, 1);
}

void CSkeletonInstance::SetAnimationTransformTime(float time, float x, float y, float xscale, float yscale,
                                                  float angle) {
    const spTrackEntry* entry = Entry(0);
    const int n = entry != nullptr ? FramesOf(Skeleton_GameSpeed(), entry->animation->duration) : 0;
    int frame = 0;
    if (m_currentAnimation != nullptr && m_currentAnimation->duration > 0.0f)
        frame = static_cast<int>(time / m_currentAnimation->duration * static_cast<float>(n) + 0.5f);
    SetAnimationTransform(frame, x, y, xscale, yscale, angle, nullptr);
}

int CSkeletonInstance::FrameCount(int track) const {
    const spTrackEntry* entry = Entry(track);
    // Gives 0 for an empty track.
    return entry != nullptr ? FramesOf(Skeleton_GameSpeed(), entry->animation->duration) : 0;
}

float CSkeletonInstance::ImageIndex(int track) const {
    const spTrackEntry* entry = Entry(track);
    const float f = Skeleton_GameSpeed();
    if (entry == nullptr || f <= 0.0f) return 0.0f;
    // Track time in frames, wrapped to one loop: 2.2 seconds at 30 with a 1 second animation is
    // 66, which wraps to 6.
    return FWrap(entry->time * f, f * entry->animation->duration);
}

void CSkeletonInstance::SetImageIndex(int track, float frame) {
    spTrackEntry* entry = Entry(track);
    const float f = Skeleton_GameSpeed();
    // Speeds below 1 are refused, which keeps f away from 0 in the division below.
    if (entry == nullptr || f < 1.0f) return;
    // The inverse of ImageIndex: frame 45 of a 1 second animation at 30 wraps to 15, which is
    // stored as 0.5 seconds.
    entry->time = FWrap(frame, entry->animation->duration * f) / f;
    // Forces the next SetAnimationTransform to repose even at the same frame.
    m_repose = true;
}

float CSkeletonInstance::GetDuration(const char* name) const {
    const spAnimation* animation =
        m_data != nullptr && name != nullptr ? spSkeletonData_findAnimation(m_data, name) : nullptr;
    if (animation == nullptr) {
        // An unknown or null name warns on the console and gives 0, as in GetFrames.
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0.0f;
    }
    return animation->duration;
}

int CSkeletonInstance::GetFrames(const char* name) const {
    const spAnimation* animation =
        m_data != nullptr && name != nullptr ? spSkeletonData_findAnimation(m_data, name) : nullptr;
    if (animation == nullptr) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0;
    }
    return FramesOf(Skeleton_GameSpeed(), animation->duration);
}

// Only keyed events are passed on, and only while an instance is being drawn or tested; every
// other event type is dropped.
void CSkeletonInstance::EventCallback(int track, spEventType type, spEvent* event, int) {
    CInstance* instance = CSkeletonSprite::ms_drawInstance;
    if (type != SP_ANIMATION_EVENT || event == nullptr || event->data == nullptr || instance == nullptr)
        return;
    const spEventData* data = event->data;
    int map = -1;
    {
        DS_AutoMutex lock;
        // The map is built under the data-structure lock. Its keys name, track, integer, float and
        // string carry the event's data, with "" for missing strings.
        map = dsMapCreate();
        if (map < 0) return;
        dsMapAddString(map, "name", data->name != nullptr ? data->name : "");
        dsMapAddDouble(map, "track", track);
        dsMapAddDouble(map, "integer", data->intValue);
        dsMapAddDouble(map, "float", data->floatValue);
        dsMapAddString(map, "string", data->stringValue != nullptr ? data->stringValue : "");
    }
    // The map's id stays in g_Generic_EventData while the event runs.
    g_Generic_EventData = map;
    Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_ANIMATION_EVENT);
    // If the id is still set afterwards, the map is detached and deleted and the id is reset to
    // -1.
    if (g_Generic_EventData >= 0) {
        DS_AutoMutex lock;
        delete themaps.Detach(g_Generic_EventData);
        g_Generic_EventData = -1;
    }
}

// ---------------------------------------------------------------------------
// The instance layer's side

namespace {

// Null for a sprite without a skeleton sprite, so only skeleton sprites get an instance.
CSkeletonInstance* CreateForSprite(const CSprite* sprite) {
    return sprite != nullptr && sprite->m_pSkeletonSprite != nullptr
               ? new CSkeletonInstance(sprite->m_pSkeletonSprite)
               : nullptr;
}

CSkeletonInstance* Copy(const CSkeletonInstance* source) {
    return new CSkeletonInstance(source);
}

void Destroy(CSkeletonInstance* skeleton) {
    delete skeleton;
}

int FrameCountOf(const CSkeletonInstance* skeleton) {
    // The frame count of track 0's animation.
    return skeleton->FrameCount(0);
}

bool Box(CSkeletonInstance* s, CInstance* instance, const SkeletonPose& p, SBoundingBox* box) {
    // Events raised while posing for the box reach that instance.
    CInstance* previous = CSkeletonSprite::ms_drawInstance;
    CSkeletonSprite::ms_drawInstance = instance;
    tagZQRECT r{};
    const bool ok = s->ComputeBoundingBox(&r, p.frame, p.x, p.y, p.xscale, p.yscale, p.angle);
    CSkeletonSprite::ms_drawInstance = previous;
    if (ok) *box = SBoundingBox{r.left, r.top, r.right, r.bottom};
    return ok;
}

bool Point(CSkeletonInstance* s, const SkeletonPose& p, float x, float y) {
    return s->PointCollision(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x, y);
}

bool Line(CSkeletonInstance* s, const SkeletonPose& p, float x1, float y1, float x2, float y2) {
    return s->LineCollision(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
}

bool Rectangle(CSkeletonInstance* s, const SkeletonPose& p, float x1, float y1, float x2, float y2) {
    return s->RectangleCollision(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, x1, y1, x2, y2);
}

bool Ellipse(CSkeletonInstance* s, const SkeletonPose& p, const SBoundingBox& box) {
    // Same field order as the box: left, top, right, bottom.
    const tagZQRECT r{box.left, box.top, box.right, box.bottom};
    return s->EllipseCollision(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, &r);
}

bool Sprite(CSkeletonInstance* s, const SkeletonPose& p, const CSprite* sprite, const SBoundingBox& box,
            const SkeletonPose& sp) {
    const tagZQRECT r{box.left, box.top, box.right, box.bottom};
    return s->SpriteCollision(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, sprite, &r, sp.frame, sp.x,
                              sp.y, sp.xscale, sp.yscale, sp.angle);
}

bool Skeleton(CSkeletonInstance* s, const SkeletonPose& p, CSkeletonInstance* other, const SkeletonPose& op) {
    return s->SkeletonCollision(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, other, op.frame, op.x, op.y,
                                op.xscale, op.yscale, op.angle);
}

} // namespace

// Fills each of the instance layer's skeleton hooks with the adapters above.
void Skeleton_InstallInstanceHooks() {
    g_instanceSkeletonHooks.create = CreateForSprite;
    g_instanceSkeletonHooks.copy = Copy;
    g_instanceSkeletonHooks.destroy = Destroy;
    g_instanceSkeletonHooks.frameCount = FrameCountOf;
    g_instanceSkeletonHooks.box = Box;
    g_instanceSkeletonHooks.point = Point;
    g_instanceSkeletonHooks.line = Line;
    g_instanceSkeletonHooks.rectangle = Rectangle;
    g_instanceSkeletonHooks.ellipse = Ellipse;
    g_instanceSkeletonHooks.sprite = Sprite;
    g_instanceSkeletonHooks.skeleton = Skeleton;
}
