// What the drawing built-ins (the library's) and the legacy tiles' (the
// sprites') share when they read their arguments: numbers,
// colours and switches by position, a reader that takes them one after
// another, the frame a frame argument names, and the values the forms without
// such an argument draw with (the drawing alpha, the room's size).
// core/registries/resource_args.h does the same for the resource families.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/base/real_to_int.h"
#include "core/values/arguments.h"
#include "core/values/rvalue.h"
#include "model/instances/instance.h"
#include "render/draw_primitives.h"
#include "room/room.h"

namespace drawing_args {

using Args = RValue*;

// The colour of the forms without a colour argument.
inline constexpr uint32_t kWhite = 0xFFFFFFu;

inline void Real(RValue& r, double v) {
    ZQSetResultReal(r, v);
}

inline float F(const RValue* a, int i) {
    return ZQGetFloat(a, i);
}
inline int32_t I(const RValue* a, int i) {
    return ZQGetInt32(a, i);
}
// A colour: the 32-bit integer of the argument, bits as they stand.
inline uint32_t C(const RValue* a, int i) {
    return static_cast<uint32_t>(ZQGetInt32(a, i));
}
inline bool B(const RValue* a, int i) {
    return ZQGetBool(a, i);
}

// Reads arguments one after another from a starting position.
struct ArgReader {
    Args a;
    int next;
    float F() { return ZQGetFloat(a, next++); }
    uint32_t C() { return static_cast<uint32_t>(ZQGetInt32(a, next++)); }
};

// The drawing alpha, as the forms without an alpha argument draw with.
inline float DrawAlpha() {
    return GR_Draw_Get_Alpha();
}
inline float RoomWidth() {
    return Run_Room != nullptr ? static_cast<float>(Run_Room->m_width) : 0.0f;
}
inline float RoomHeight() {
    return Run_Room != nullptr ? static_cast<float>(Run_Room->m_height) : 0.0f;
}

// The frame a negative frame argument stands for: the calling instance's
// image index rounded down (0 without an instance).
inline int FloorImageIndex(const CInstance* self) {
    return self != nullptr ? RealToInt32(std::floor(static_cast<double>(self->i_imageindex))) : 0;
}
// Frame argument i; below 0 it means the calling instance's image index.
inline int FrameArg(const CInstance* self, const RValue* a, int i) {
    const int frame = ZQGetInt32(a, i);
    return frame >= 0 ? frame : FloorImageIndex(self);
}

} // namespace drawing_args
