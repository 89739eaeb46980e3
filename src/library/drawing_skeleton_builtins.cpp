// The skeleton animation built-ins: the calling instance's skeleton (tracks,
// mixes, skins, attachments, bones, bounding boxes) and the drawing and
// listing of skeleton sprites.
//
// What must stay true:
// - Every handler that works on the instance's skeleton asks for it first and
//   answers its row's default, silently, when there is none.
// - List handles are checked before anything is appended; bounding-box points
//   are sized from the skeleton's own count, never from the script.
#include <cstdint>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "core/values/result_builders.h"
#include "core/values/rvalue.h"
#include "data/ds_tables.h"
#include "library/drawing_builtins.h"
#include "model/assets/sprite.h"
#include "model/assets/sprite_table_hooks.h"
#include "model/instances/instance.h"
#include "render/drawing_args.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"

namespace {

using namespace drawing_args;

// Every instance handler below goes through this lookup, so a call with no calling instance gets
// the same silent default as an instance without a skeleton.
CSkeletonInstance* Skeleton(CInstance* self) {
    return self != nullptr ? self->SkeletonAnimation() : nullptr;
}

// The skeleton of sprite index i, or null when the sprite is missing or no
// skeleton sprite.
CSkeletonSprite* SkeletonSpriteArg(const RValue* a, int i) {
    // A missing sprite and a sprite of another kind both give null here, so the draw and list
    // handlers treat the two cases alike.
    const CSprite* sprite = Sprite_Data(I(a, i));
    if (sprite == nullptr || sprite->m_kind != SPRITE_KIND_SKELETON) return nullptr;
    return sprite->m_pSkeletonSprite;
}

// A string result; a null text gives a string value without text.
void Text(RValue& r, const char* text) {
    ZQSetString(&r, text);
}

BUILTIN(F_SkeletonSetAnimation) {
    // Answers 0 when there is no skeleton and 1 once the animation is selected; selecting also
    // sets the instance's image index back to 0.
    Real(result, 0);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    skeleton->SelectAnimation(ZQGetString(args, 0));
    self->i_imageindex = 0.0f;
    Real(result, 1);
}

BUILTIN(F_SkeletonSetAnimationExt) {
    // Answers -1 when there is no skeleton, not the 0 that skeleton_animation_set gives. Only
    // track 0 resets the image index: a selection on track 2, for example, leaves the instance's
    // frame as it was.
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const int track = I(args, 1);
    skeleton->SelectAnimationExt(ZQGetString(args, 0), track);
    if (track == 0) self->i_imageindex = 0.0f;
    Real(result, 1);
}

BUILTIN(F_SkeletonGetAnimation) {
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) {
        Text(result, nullptr);
        return;
    }
    // This routine serves both skeleton_animation_get and skeleton_animation_get_ext. With one
    // argument the track is read from it; with any other count, track 0 is used.
    Text(result, skeleton->GetAnimation(argc == 1 ? I(args, 0) : 0));
}

BUILTIN(F_SkeletonAnimationMix) {
    // Answers -1 when there is no skeleton and 1 once the mix between the two named animations is
    // set; argument 2 is passed on as a float.
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    skeleton->SetAnimationMix(ZQGetString(args, 0), ZQGetString(args, 1), F(args, 2));
    Real(result, 1);
}

BUILTIN(F_SkeletonClearAnimation) {
    // The result is 0 whether or not a skeleton exists; the clear only happens when there is one.
    Real(result, 0);
    if (CSkeletonInstance* skeleton = Skeleton(self)) skeleton->ClearAnimation(I(args, 0));
}

BUILTIN(F_SkeletonGetDuration) {
    // Answers 0 when there is no skeleton; otherwise the skeleton's value for the named animation
    // is returned as a real.
    Real(result, 0);
    if (CSkeletonInstance* skeleton = Skeleton(self))
        Real(result, skeleton->GetDuration(ZQGetString(args, 0)));
}

BUILTIN(F_SkeletonGetFrames) {
    Real(result, 0);
    if (CSkeletonInstance* skeleton = Skeleton(self)) Real(result, skeleton->GetFrames(ZQGetString(args, 0)));
}

BUILTIN(F_SkeletonAnimationGetFrame) {
    // Reads and writes are per track: argument 0 is the track, and setting takes the new index as
    // a float from argument 1.
    Real(result, 0);
    if (CSkeletonInstance* skeleton = Skeleton(self)) Real(result, skeleton->ImageIndex(I(args, 0)));
}

BUILTIN(F_SkeletonAnimationSetFrame) {
    Real(result, 0);
    if (CSkeletonInstance* skeleton = Skeleton(self)) skeleton->SetImageIndex(I(args, 0), F(args, 1));
}

BUILTIN(F_SkeletonSetSkin) {
    // Answers -1 when there is no skeleton and 1 after the skin is selected.
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    skeleton->SelectSkin(ZQGetString(args, 0));
    Real(result, 1);
}

BUILTIN(F_SkeletonGetSkin) {
    CSkeletonInstance* skeleton = Skeleton(self);
    // When there is no skeleton, the null text gives a string value without text rather than a
    // number.
    Text(result, skeleton != nullptr ? skeleton->GetSkin() : nullptr);
}

BUILTIN(F_SkeletonSetAttachment) {
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    // The slot name is read before the skeleton check. Argument 1 is either a string naming an
    // attachment or a sprite index; a number that names no sprite leaves name null, and
    // SetAttachment receives that null as it is.
    const char* slot = ZQGetString(args, 0);
    if (skeleton == nullptr) return;
    const char* name = nullptr;
    if (args[1].Kind() == VALUE_STRING) {
        name = ZQGetString(args, 1);
    } else if (const CSprite* sprite = Sprite_Data(I(args, 1))) {
        // The attachment made from a sprite is kept under the sprite's name,
        // so setting the same sprite again reuses it.
        if (skeleton->FindAttachment(slot, sprite->m_name) == nullptr)
            skeleton->CreateAttachment(sprite->m_name, sprite, 0, static_cast<float>(sprite->m_xorigin),
                                       static_cast<float>(sprite->m_yorigin), 1.0f, 1.0f, 0.0f);
        // The created attachment uses frame 0, the sprite's origin as its offset, scale 1 and
        // angle 0. For example, a sprite with origin (16, 32) gives offsets 16.0f and 32.0f.
        name = sprite->m_name;
    }
    skeleton->SetAttachment(slot, name, false);
    Real(result, 1);
}

BUILTIN(F_SkeletonGetAttachment) {
    CSkeletonInstance* skeleton = Skeleton(self);
    Text(result, skeleton != nullptr ? skeleton->GetAttachment(ZQGetString(args, 0)) : nullptr);
}

BUILTIN(F_SkeletonCreateAttachment) {
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    const CSprite* sprite = Sprite_Data(I(args, 1));
    const int frame = I(args, 2);
    // A missing sprite or a frame below 0 leaves the result at -1. Arguments 3 to 7 are passed on
    // in order as floats.
    if (sprite == nullptr || frame < 0) return;
    skeleton->CreateAttachment(ZQGetString(args, 0), sprite, frame, F(args, 3), F(args, 4), F(args, 5),
                               F(args, 6), F(args, 7));
    Real(result, 1);
}

BUILTIN(F_SkeletonSetDrawCollision) {
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    // The flag is the truthiness of argument 0 and is stored directly on the skeleton instance.
    skeleton->m_drawCollision = B(args, 0);
    Real(result, 1);
}

// One body serves all four bone rows through the member pointer. The result is 1 or 0 from the
// operation's bool, or -1 when there is no skeleton; argument 1 is passed on as an int.
template <bool (CSkeletonInstance::*Op)(const char*, int)>
BUILTIN(BoneMap) {
    Real(result, -1);
    CSkeletonInstance* skeleton = Skeleton(self);
    if (skeleton == nullptr) return;
    Real(result, (skeleton->*Op)(ZQGetString(args, 0), I(args, 1)) ? 1 : 0);
}

BUILTIN(F_SkeletonGetMinmax) {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    CSkeletonInstance* skeleton = Skeleton(self);
    // A failed query is zeroed again, so any values it wrote partly never reach the script. The
    // result is always a four-element array.
    if (skeleton == nullptr || !skeleton->GetBoundingBox(minX, minY, maxX, maxY))
        minX = minY = maxX = maxY = 0;
    CreateArray(&result, 4, static_cast<double>(minX), static_cast<double>(minY), static_cast<double>(maxX),
                static_cast<double>(maxY));
}

BUILTIN(F_SkeletonGetNumBounds) {
    Real(result, 0);
    if (CSkeletonInstance* skeleton = Skeleton(self)) Real(result, skeleton->GetNumBoundingBoxAttachments());
}

BUILTIN(F_SkeletonGetBounds) {
    CSkeletonInstance* skeleton = Skeleton(self);
    const int index = I(args, 0);
    const char* name = nullptr;
    int count = 0;
    // Two passes are made. The first call, with a null buffer, only asks for the point count. The
    // buffer is then sized to two floats per point, and the second call fills it. The check that
    // again equals count refuses a count that changed between the calls.
    if (skeleton != nullptr && skeleton->GetBoundingBoxAttachment(index, &name, &count, nullptr) &&
        count >= 0) {
        std::vector<float> points(static_cast<size_t>(count) * 2);
        int again = count;
        if (skeleton->GetBoundingBoxAttachment(index, &name, &again, points.data()) && again == count) {
            // The row holds the count, then the name, then x and y for each point, so count 3
            // gives 2*3+2 = 8 entries.
            RValue* row = CreateArrayRow(&result, 2 * count + 2);
            if (row == nullptr) return;
            row[0] = RValue_Real(count);
            ZQSetString(&row[1], name);
            for (int i = 0; i < 2 * count; ++i) row[2 + i] = RValue_Real(points[static_cast<size_t>(i)]);
            return;
        }
    }
    // Every failure path ends here with a two-entry array instead of the point list.
    CreateArrayValOrString(&result, 2, 0.0, static_cast<const char*>(nullptr), 0.0, "");
}

BUILTIN(F_SkeletonDraw) {
    // The result stays -1 even after a successful draw; the call only has the effect of drawing.
    // The instance is passed as the last argument.
    Real(result, -1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    if (sprite == nullptr) return;
    sprite->Draw(ZQGetString(args, 1), ZQGetString(args, 2), I(args, 3), F(args, 4), F(args, 5), F(args, 6),
                 F(args, 7), F(args, 8), C(args, 9), F(args, 10), self);
}

BUILTIN(F_SkeletonDrawTime) {
    // This is like draw_skeleton, but argument 3 is read as a float rather than an int, and no
    // instance is passed.
    Real(result, -1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    if (sprite == nullptr) return;
    sprite->DrawTime(ZQGetString(args, 1), ZQGetString(args, 2), F(args, 3), F(args, 4), F(args, 5),
                     F(args, 6), F(args, 7), F(args, 8), C(args, 9), F(args, 10));
}

BUILTIN(F_SkeletonDrawInstance) {
    Real(result, -1);
    const int id = I(args, 0);
    // A negative id is reported as not found without searching. Both failures go to the debug
    // console as messages, not as errors.
    CInstance* inst = id >= 0 ? CInstance::Find(id) : nullptr;
    if (inst == nullptr) {
        dbg_csol->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonInstance* skeleton = inst->SkeletonAnimation();
    if (skeleton == nullptr) {
        dbg_csol->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    const CSprite* data = Sprite_Data(inst->i_spriteindex);
    // The instance's own sprite must be a skeleton sprite with skeleton data; if it is not,
    // nothing is drawn and no message is given.
    if (data == nullptr || data->m_kind != SPRITE_KIND_SKELETON || data->m_pSkeletonSprite == nullptr) return;
    data->m_pSkeletonSprite->DrawFrame(skeleton, ZQGetString(args, 1), ZQGetString(args, 2), F(args, 3),
                                       F(args, 4), F(args, 5), F(args, 6), F(args, 7), F(args, 8), C(args, 9),
                                       F(args, 10));
}

BUILTIN(F_SkeletonDrawCollision) {
    // The result stays -1; the draw has effect only when argument 0 is a skeleton sprite.
    Real(result, -1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(args, 0);
    if (sprite == nullptr) return;
    sprite->DrawCollision(ZQGetString(args, 1), I(args, 2), F(args, 3), F(args, 4), F(args, 5), F(args, 6),
                          F(args, 7), C(args, 8));
}

// The list built-ins: the sprite is checked first, then the list handle, and
// only then is anything appended.
template <void (CSkeletonSprite::*Fill)(CDS_List*) const>
void ListOf(RValue& r, RValue* a, const char* notSkeleton) {
    // The result is -1 on every path, including a successful fill. Both errors are shown with
    // false, and the handler returns straight after each one.
    Real(r, -1);
    CSkeletonSprite* sprite = SkeletonSpriteArg(a, 0);
    if (sprite == nullptr) {
        Error_Show_Action(notSkeleton, false);
        return;
    }
    // The handle is read as a 64-bit integer before the lookup in the list table.
    CDS_List* list = thelists.Get(ZQGetInt64(a, 1));
    if (list == nullptr) {
        Error_Show_Action(DS_NO_SUCH_STRUCTURE, false);
        return;
    }
    (sprite->*Fill)(list);
}

BUILTIN(F_SkeletonAnimationList) {
    // The three list rows share ListOf and differ only in the fill operation and the message they
    // show.
    ListOf<&CSkeletonSprite::GetAnimationList>(result, args,
                                               "skeleton_animation_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkeletonSkinList) {
    ListOf<&CSkeletonSprite::GetSkinList>(result, args, "skeleton_skin_list: Sprite is not a Skeleton");
}
BUILTIN(F_SkeletonSlotData) {
    ListOf<&CSkeletonSprite::GetSlotData>(result, args, "skeleton_slot_map: Sprite is not a Skeleton");
}

// This order is the id order. The registration's skeleton run asks for 30 rows, which is this
// table's count; if there were fewer, it would stop registering at this run. Two names share
// F_SkeletonGetAnimation.
const BuiltinRow kRows[] = {
    {"skeleton_animation_set", 1, F_SkeletonSetAnimation, true},
    {"skeleton_animation_get", 0, F_SkeletonGetAnimation, true},
    {"skeleton_animation_mix", 3, F_SkeletonAnimationMix, true},
    {"skeleton_animation_set_ext", 2, F_SkeletonSetAnimationExt, true},
    {"skeleton_animation_get_ext", 1, F_SkeletonGetAnimation, true},
    {"skeleton_animation_get_duration", 1, F_SkeletonGetDuration, true},
    {"skeleton_animation_get_frames", 1, F_SkeletonGetFrames, true},
    {"skeleton_animation_clear", 1, F_SkeletonClearAnimation, true},
    {"skeleton_skin_set", 2, F_SkeletonSetSkin, true},
    {"skeleton_skin_get", 2, F_SkeletonGetSkin, true},
    {"skeleton_attachment_set", 2, F_SkeletonSetAttachment, true},
    {"skeleton_attachment_get", 2, F_SkeletonGetAttachment, true},
    {"skeleton_attachment_create", 8, F_SkeletonCreateAttachment, true},
    {"skeleton_collision_draw_set", 1, F_SkeletonSetDrawCollision, true},
    {"skeleton_bone_data_get", 2, BoneMap<&CSkeletonInstance::GetBoneData>, true},
    {"skeleton_bone_data_set", 2, BoneMap<&CSkeletonInstance::SetBoneData>, true},
    {"skeleton_bone_state_get", 2, BoneMap<&CSkeletonInstance::GetBoneState>, true},
    {"skeleton_bone_state_set", 2, BoneMap<&CSkeletonInstance::SetBoneState>, true},
    {"draw_skeleton", 11, F_SkeletonDraw, true},
    {"draw_skeleton_time", 11, F_SkeletonDrawTime, true},
    {"draw_skeleton_instance", 11, F_SkeletonDrawInstance, true},
    {"draw_skeleton_collision", 9, F_SkeletonDrawCollision, true},
    {"skeleton_animation_list", 2, F_SkeletonAnimationList, true},
    {"skeleton_skin_list", 2, F_SkeletonSkinList, true},
    {"skeleton_slot_data", 2, F_SkeletonSlotData, true},
    {"skeleton_animation_get_frame", 1, F_SkeletonAnimationGetFrame, true},
    {"skeleton_animation_set_frame", 2, F_SkeletonAnimationSetFrame, true},
    {"skeleton_get_minmax", 0, F_SkeletonGetMinmax, true},
    {"skeleton_get_num_bounds", 0, F_SkeletonGetNumBounds, true},
    {"skeleton_get_bounds", 1, F_SkeletonGetBounds, true},
};

} // namespace

std::span<const BuiltinRow> SkeletonBuiltins() {
    // The table is static, so the returned span stays valid for the whole life of the program.
    return kRows;
}
