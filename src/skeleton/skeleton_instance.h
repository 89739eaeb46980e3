// The posed skeleton of one instance whose sprite is a skeleton sprite: its
// own skeleton, animation state and bounds, posed for the instance's image
// index, position, scale and angle. Keyed skeleton events reach the game as
// other event 59 of the instance being drawn or tested.
#pragma once

#include <cstdint>

#include "skeleton/runtime/animation_state.h"

class CInstance;
class CSkeletonSprite;
class CSprite;
struct tagZQRECT;
struct spAtlas;
struct spAttachment;
struct spSkeleton;
struct spSkeletonBounds;
struct spSkeletonData;

// Other-event subtypes a skeleton raises.
inline constexpr int32_t EVENT_OTHER_ANIMATION_UPDATE = 58;
inline constexpr int32_t EVENT_OTHER_ANIMATION_EVENT = 59;

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    explicit CSkeletonInstance(const CSkeletonInstance* source);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void SetupSkeletonData(spSkeletonData* data);

    void SelectAnimation(const char* name);
    void SelectAnimationExt(const char* name, int track);
    void ClearAnimation(int track);
    const char* GetAnimation(int track) const;
    void SetAnimationMix(const char* from, const char* to, float duration);
    void SelectSkin(const char* name);
    const char* GetSkin() const;

    // Poses for the frame (of track 0's animation), position, scale and
    // angle; with an instance, raises its other event 58.
    void SetAnimationTransform(int frame, float x, float y, float xscale, float yscale, float angle,
                               CInstance* instance);
    void SetAnimationTransformTime(float time, float x, float y, float xscale, float yscale, float angle);

    int FrameCount(int track) const;
    float ImageIndex(int track) const;
    void SetImageIndex(int track, float frame);
    float GetDuration(const char* name) const;
    int GetFrames(const char* name) const;

    void EventCallback(int track, spEventType type, spEvent* event, int loopCount);

    // Attachments and bone maps (skeleton_attachments.cpp). Made
    // attachments come from sprite frames or explicit page data, each with a
    // one-page, one-region atlas of its own that shares the page's texture.
    void SetAttachment(const char* slot, const char* attachment, bool madeOnly);
    const char* GetAttachment(const char* slot) const;
    const char* FindAttachment(const char* slot, const char* attachment) const;
    void CreateAttachment(const char* name, const char* pageName, short textureIndex, int width, int height,
                          float left, float top, float right, float bottom, float x, float y, float xscale,
                          float yscale, float rotation);
    void CreateAttachment(const char* name, const CSprite* sprite, int frame, float x, float y, float xscale,
                          float yscale, float rotation);
    int StoreAttachment(spAttachment* attachment, spAtlas* atlas);
    void CloneAttachment(const spAttachment* attachment, const spAtlas* atlas);
    int MadeCount() const { return m_madeCount; }
    // Bone maps by map id; false for an unknown bone or map.
    bool GetBoneData(const char* bone, int map);
    bool SetBoneData(const char* bone, int map);
    bool GetBoneState(const char* bone, int map);
    bool SetBoneState(const char* bone, int map);

    // Collisions by the posed bounding-box attachments (skeleton_collision.cpp).
    // Each test poses for the frame and transform first (raising no event).
    // False, without posing, when no bounding polygon was posed yet: the
    // caller then takes the sprite's own box.
    bool ComputeBoundingBox(tagZQRECT* box, int frame, float x, float y, float xscale, float yscale,
                            float angle);
    bool GetBoundingBox(float& minX, float& minY, float& maxX, float& maxY);
    int GetNumBoundingBoxAttachments();
    bool GetBoundingBoxAttachment(int index, const char** name, int* points, float* vertices);
    bool PointCollision(int frame, float x, float y, float xscale, float yscale, float angle, float px,
                        float py);
    bool LineCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                       float y1, float x2, float y2);
    bool RectangleCollision(int frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2);
    bool EllipseCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                          const tagZQRECT* ellipseBox);
    bool SpriteCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                         const CSprite* sprite, const tagZQRECT* spriteBox, int spriteFrame, float sx,
                         float sy, float sxscale, float syscale, float sangle);
    bool SkeletonCollision(int frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, int otherFrame, float ox, float oy, float oxscale,
                           float oyscale, float oangle);

    spSkeleton* Skeleton() const { return m_skeleton; }
    spSkeletonBounds* Bounds() const { return m_bounds; }
    spAnimationState* State() const { return m_state; }
    int LastFrame() const { return m_lastFrame; }

    bool m_drawCollision = false;

private:
    // The track's entry when it holds an animation, else null.
    spTrackEntry* Entry(int track) const;

    int32_t m_lastFrame = 0;
    bool m_repose = false;
    float m_rootScaleX = 1.0f, m_rootScaleY = 1.0f;
    int32_t m_madeCount = 0;
    spAttachment** m_madeAttachments = nullptr;
    spAtlas** m_madeAtlases = nullptr;
    spSkeleton* m_skeleton = nullptr;
    spSkeletonBounds* m_bounds = nullptr;
    spAnimation* m_currentAnimation = nullptr;
    spAnimationState* m_state = nullptr;
    spAnimationStateData* m_stateData = nullptr;
    spSkeletonData* m_data = nullptr;
};

// The frames per second every frame and time conversion of skeletons uses:
// the frame clock's for new-generation data, else the current room's speed
// (30 without a room).
float Skeleton_GameSpeed();

void Skeleton_InstallInstanceHooks();

void _spAnimationCallback(spAnimationState* state, int track, spEventType type, spEvent* event,
                          int loopCount);
