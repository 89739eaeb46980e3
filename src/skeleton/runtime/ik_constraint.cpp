// IK and transform constraints: both change world transforms only. IK turns
// one bone, or a parent and child, toward a target; the two-bone solution is
// the law of cosines when the parent scales uniformly, else the intersection
// of the child's reach (an ellipse) with the target's circle, falling back to
// the nearest or farthest reachable point. A bone without a parent works in
// the identity space at the origin.
#include <cfloat>

#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/pose_math.h"
#include "skeleton/runtime/skeleton.h"

namespace {

// The parent space a constraint works in: the parent's world transform, or
// the identity at the origin for a root.
struct ParentSpace {
    // The defaults are the identity matrix at the origin, so a root bone runs through the same
    // math as any other bone, with no null checks later.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    // Copies the parent's 2x2 world matrix (a b / c d) and its world position; with a null parent
    // the identity defaults stay.
    explicit ParentSpace(const spBone* parent) {
        if (parent == nullptr) return;
        a = parent->a;
        b = parent->b;
        c = parent->c;
        d = parent->d;
        worldX = parent->worldX;
        worldY = parent->worldY;
    }
    // The world point in this space.
    void ToLocal(float x, float y, float* localX, float* localY) const {
        // The origin is subtracted and the point multiplied by the inverse matrix [d -b; -c a] /
        // det. Example: a = d = 2, b = c = 0 at the origin, world (4, 6): id = 0.25, local x =
        // (4·2 − 0)·0.25 = 2, local y = (6·2 − 0)·0.25 = 3.
        const float id = spInverseDeterminant(a * d - b * c);
        x -= worldX;
        y -= worldY;
        *localX = (x * d - y * b) * id;
        *localY = (y * a - x * c) * id;
    }
};

// Each bone data is mapped to the skeleton's bone at the same index; the array holds pointers into
// the skeleton and is freed by the constraint's dispose.
spBone** BonesOf(spSkeleton* skeleton, spBoneData* const* bones, int count) {
    spBone** out = SP_CALLOC(spBone*, count);
    for (int i = 0; i < count; ++i) out[i] = skeleton->bones[bones[i]->index];
    return out;
}

} // namespace

// The data was checked when the skeleton was made: every bone it names is a
// bone of the skeleton at its own index.
spIkConstraint* spIkConstraint_create(spIkConstraintData* data, const spSkeleton* skeleton) {
    spIkConstraint* self = SP_NEW(spIkConstraint);
    // The constraint keeps mutable pointers to the skeleton's bones, which apply later changes, so
    // the const is cast away here.
    spSkeleton* owner = const_cast<spSkeleton*>(skeleton);
    self->data = data;
    // Bend direction and mix are copied into the instance, so changing them per instance leaves
    // the shared data untouched.
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->bonesCount = data->bonesCount;
    self->bones = BonesOf(owner, data->bones, data->bonesCount);
    self->target = owner->bones[data->target->index];
    return self;
}

// Null is accepted. Only the pointer array is freed; the bones it points to belong to the
// skeleton.
void spIkConstraint_dispose(spIkConstraint* self) {
    if (self == nullptr) return;
    SP_FREE(self->bones);
    SP_FREE(self);
}

// Reads the target's current world position. Only one-bone and two-bone chains are solved; any
// other count leaves the bones as they are.
void spIkConstraint_apply(spIkConstraint* self) {
    switch (self->bonesCount) {
        case 1:
            spIkConstraint_apply1(self->bones[0], self->target->worldX, self->target->worldY, self->mix);
            break;
        case 2:
            spIkConstraint_apply2(self->bones[0], self->bones[1], self->target->worldX, self->target->worldY,
                                  self->bendDirection, self->mix);
            break;
        default: break;
    }
}

void spIkConstraint_apply1(spBone* bone, float targetX, float targetY, float alpha) {
    // The target is moved into the parent's space and then made relative to the bone's local
    // position, so atan2 gives the local angle that points the bone at it.
    const ParentSpace pp(bone->parent);
    float tx, ty;
    pp.ToLocal(targetX, targetY, &tx, &ty);
    tx -= bone->x;
    ty -= bone->y;
    // Subtracting shearX and the current rotation leaves the change that is needed. Example:
    // target straight up from the bone (90°), rotation 30, shearX 0: rotationIK = 60; with alpha
    // 0.5 the new rotation is 30 + 30 = 60.
    float rotationIK = std::atan2(ty, tx) * SP_RAD_DEG - bone->shearX - bone->rotation;
    // A negative scaleX mirrors the bone's x axis, so the bone has to point 180 degrees away to
    // face the target.
    if (bone->scaleX < 0) rotationIK += 180;
    rotationIK = spWrapDegrees(rotationIK);
    // Only the rotation changes. Position, scale and shear are passed back as they are, and the
    // world transform is rebuilt from them.
    spBone_updateWorldTransformWith(bone, bone->x, bone->y, bone->rotation + rotationIK * alpha, bone->scaleX,
                                    bone->scaleY, bone->shearX, bone->shearY);
}

void spIkConstraint_apply2(spBone* parent, spBone* child, float targetX, float targetY, int bendDir,
                           float alpha) {
    // With no mix the parent keeps its pose, but the child's world transform is still rebuilt from
    // its local values.
    if (alpha == 0) {
        spBone_updateWorldTransform(child);
        return;
    }
    const float px = parent->x, py = parent->y;
    float psx = parent->scaleX, psy = parent->scaleY, csx = child->scaleX;
    int o1, o2, s2;
    // Negative scales are made positive for the geometry and remembered instead: o1 and o2 add 180
    // degrees to the final angles, and s2 flips the sign of the child's angle. Example: psx = −1
    // and psy = 1 give o1 = 180 and s2 = −1; if psy is also negative, s2 goes back to 1.
    if (psx < 0) {
        psx = -psx;
        o1 = 180;
        s2 = -1;
    } else {
        o1 = 0;
        s2 = 1;
    }
    if (psy < 0) {
        psy = -psy;
        s2 = -s2;
    }
    if (csx < 0) {
        csx = -csx;
        o2 = 180;
    } else {
        o2 = 0;
    }
    const float cx = child->x;
    float cy, cwx, cwy;
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    const bool uniform = std::fabs(psx - psy) <= 0.0001f;
    // With a non-uniform parent scale, the child's local y is dropped (cy = 0) and its world
    // position is taken along the parent's x axis only. The child is later placed at (cx, 0).
    if (!uniform) {
        cy = 0;
        cwx = pa * cx + parent->worldX;
        cwy = pc * cx + parent->worldY;
    } else {
        cy = child->y;
        cwx = pa * cx + pb * cy + parent->worldX;
        cwy = pc * cx + pd * cy + parent->worldY;
    }
    // The target and the child both go into the grandparent's space, relative to the parent's
    // local position, so the parent's own rotation is not part of them.
    const ParentSpace pp(parent->parent);
    float tx, ty, dx, dy;
    pp.ToLocal(targetX, targetY, &tx, &ty);
    tx -= px;
    ty -= py;
    pp.ToLocal(cwx, cwy, &dx, &dy);
    dx -= px;
    dy -= py;
    // l1 is the parent's effective length, from its origin to the child. l2 is the child's length
    // scaled by its |scaleX|, and also by the parent's scale in the uniform case.
    const float l1 = std::sqrt(dx * dx + dy * dy);
    float l2 = child->data->length * csx;
    float a1, a2;
    if (uniform) {
        l2 *= psx;
        // This is the law of cosines, dist² = l1² + l2² + 2·l1·l2·cos a2. Example: l1 = l2 = 1 and
        // target (1, 1): cosine = (2 − 1 − 1) / 2 = 0, so a2 = ±90°.
        float cosine = (tx * tx + ty * ty - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        // A zero-length bone makes the quotient infinite or NaN: both clamp.
        if (cosine < -1)
            cosine = -1;
        else if (!(cosine <= 1))
            cosine = 1;
        a2 = std::acos(cosine) * bendDir;
        // (a, b) is the chain's tip in the parent bone's coordinates, and a1 is the target's angle
        // minus the tip's angle. Continuing the example with bendDir 1: a = 1, b = 1, so a1 =
        // atan2(0, 2) = 0, which puts the tip at (1, 1).
        const float a = l1 + l2 * cosine, b = l2 * std::sin(a2);
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        // The child's reach is an ellipse with semi-axes a and b, centred l1 along the parent's x
        // axis, and the target lies on the circle x² + y² = dd. Substituting y² gives c2·r² + c1·r
        // + c0 = 0, where r is the intersection's x.
        const float a = psx * l2, b = psy * l2;
        const float aa = a * a, bb = b * b, ll = l1 * l1, dd = tx * tx + ty * ty, ta = std::atan2(ty, tx);
        const float c0 = bb * ll + aa * dd - aa * bb, c1 = -2 * bb * l1, c2 = bb - aa;
        const float d = c1 * c1 - 4 * c2 * c0;
        bool solved = false;
        if (d >= 0) {
            // The roots are taken in the cancellation-free form q = −(c1 + sign(c1)·√d) / 2,
            // giving roots q/c2 and c0/q. The root of smaller magnitude is kept.
            float q = std::sqrt(d);
            if (c1 < 0) q = -q;
            q = -(c1 + q) / 2;
            const float r0 = q / c2, r1 = c0 / q;
            const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            // Only a root with r² ≤ dd has a real y. The sign of y from bendDir picks the upper or
            // lower intersection, and a2 divides by the scales to get back to the child's unscaled
            // angle.
            if (r * r <= dd) {
                const float y = std::sqrt(dd - r * r) * bendDir;
                a1 = ta - std::atan2(y, r);
                a2 = std::atan2(y / psy, (r - l1) / psx);
                solved = true;
            }
        }
        // With no intersection, the nearest and farthest points of the ellipse from the parent's
        // origin are searched. The candidates are angle 0 (x = l1 + a), angle π (x = l1 − a), and
        // the angle where the distance's derivative vanishes, cos t = −a·l1 / (aa − bb).
        if (!solved) {
            float minAngle = 0, minDist = FLT_MAX, minX = 0, minY = 0;
            float maxAngle = 0, maxDist = 0, maxX = 0, maxY = 0;
            float x = l1 + a, dist = x * x;
            if (dist > maxDist) {
                maxAngle = 0;
                maxDist = dist;
                maxX = x;
            }
            x = l1 - a;
            dist = x * x;
            if (dist < minDist) {
                minAngle = SP_PI;
                minDist = dist;
                minX = x;
            }
            // When that ratio lies outside [−1, 1], acos gives NaN and both comparisons below are
            // false, so only the two axis points compete.
            const float angle = std::acos(-a * l1 / (aa - bb));
            x = a * std::cos(angle) + l1;
            const float y = b * std::sin(angle);
            dist = x * x + y * y;
            if (dist < minDist) {
                minAngle = angle;
                minDist = dist;
                minX = x;
                minY = y;
            }
            if (dist > maxDist) {
                maxAngle = angle;
                maxDist = dist;
                maxX = x;
                maxY = y;
            }
            // Both sides are squared distances. A target nearer than the midpoint of the nearest
            // and farthest reach is aimed at with the nearest point, otherwise with the farthest.
            if (dd <= (minDist + maxDist) / 2) {
                a1 = ta - std::atan2(minY * bendDir, minX);
                a2 = minAngle * bendDir;
            } else {
                a1 = ta - std::atan2(maxY * bendDir, maxX);
                a2 = maxAngle * bendDir;
            }
        }
    }
    // os is the angle at which the child sits off the parent's x axis (zero when cy is 0). It is
    // taken from the parent's angle and added to the child's.
    const float os = std::atan2(cy, cx) * s2;
    float rotation = parent->rotation;
    // The angle is converted to degrees, o1 is added for a mirrored parent, and the current
    // rotation is subtracted, so alpha blends the change from the current pose. The parent's shear
    // is passed as zero.
    a1 = spWrapDegrees((a1 - os) * SP_RAD_DEG + o1 - rotation);
    // The parent is updated first, because the child's world transform is built from it.
    spBone_updateWorldTransformWith(parent, px, py, rotation + a1 * alpha, parent->scaleX, parent->scaleY, 0,
                                    0);
    rotation = child->rotation;
    // For the child, shearX is removed, s2 flips the angle when the parent's scales mirror the
    // space, and o2 turns a mirrored child.
    a2 = spWrapDegrees(((a2 + os) * SP_RAD_DEG - child->shearX) * s2 + o2 - rotation);
    spBone_updateWorldTransformWith(child, cx, cy, rotation + a2 * alpha, child->scaleX, child->scaleY,
                                    child->shearX, child->shearY);
}

// --- Transform constraint ---

spTransformConstraint* spTransformConstraint_create(spTransformConstraintData* data,
                                                    const spSkeleton* skeleton) {
    // Bones and target are resolved by index in the same way as for the IK constraint; the four
    // mixes are copied per instance.
    spTransformConstraint* self = SP_NEW(spTransformConstraint);
    spSkeleton* owner = const_cast<spSkeleton*>(skeleton);
    self->data = data;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->scaleMix = data->scaleMix;
    self->shearMix = data->shearMix;
    self->bonesCount = data->bonesCount;
    self->bones = BonesOf(owner, data->bones, data->bonesCount);
    self->target = owner->bones[data->target->index];
    return self;
}

void spTransformConstraint_dispose(spTransformConstraint* self) {
    if (self == nullptr) return;
    SP_FREE(self->bones);
    SP_FREE(self);
}

// Works directly on each bone's world matrix, after the target's. The channels run in the order
// rotate, translate, scale, shear, each only when its mix is positive, so a later channel reads
// the matrix the earlier ones changed.
void spTransformConstraint_apply(spTransformConstraint* self) {
    const spTransformConstraintData* data = self->data;
    const spBone* target = self->target;
    const float ta = target->a, tb = target->b, tc = target->c, td = target->d;
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    const float scaleMix = self->scaleMix, shearMix = self->shearMix;
    for (int i = 0; i < self->bonesCount; ++i) {
        spBone* bone = self->bones[i];
        if (rotateMix > 0) {
            // The difference between the x-axis angles atan2(c, a), plus the offset, is wrapped
            // and scaled by the mix. Example: target at 90°, bone at 0°, offset 0, mix 0.5: the
            // bone turns 45°.
            const float r =
                std::atan2(tc, ta) - std::atan2(bone->c, bone->a) + data->offsetRotation * SP_DEG_RAD;
            _spBone_rotateWorldRadians(bone, spWrapRadians(r) * rotateMix);
        }
        if (translateMix > 0) {
            float x, y;
            // The target point is the offset transformed by the target, and the bone moves the
            // mixed fraction of the way toward it; a mix of 1 lands on it exactly.
            spBone_localToWorld(target, data->offsetX, data->offsetY, &x, &y);
            bone->worldX += (x - bone->worldX) * translateMix;
            bone->worldY += (y - bone->worldY) * translateMix;
        }
        if (scaleMix > 0) {
            // Column lengths are the axis scales, and s rescales the x column to bs + (ts − bs +
            // offset)·mix. Example: bs = 1, ts = 3, offset 0, mix 0.5 gives s = 2. A column
            // shorter than 0.00001 gets s = 0.
            float bs = std::sqrt(bone->a * bone->a + bone->c * bone->c);
            float ts = std::sqrt(ta * ta + tc * tc);
            float s = bs > 0.00001f ? (bs + (ts - bs + data->offsetScaleX) * scaleMix) / bs : 0;
            bone->a *= s;
            bone->c *= s;
            // The same is done for the y column (b, d) with the y offset.
            bs = std::sqrt(bone->b * bone->b + bone->d * bone->d);
            ts = std::sqrt(tb * tb + td * td);
            s = bs > 0.00001f ? (bs + (ts - bs + data->offsetScaleY) * scaleMix) / bs : 0;
            bone->b *= s;
            bone->d *= s;
        }
        if (shearMix > 0) {
            // Shear is the angle between the y and x axes. The target's (y angle − x angle) is
            // compared with the bone's, and the bone's y axis is turned by the wrapped difference
            // plus the offset, times the mix, while keeping its length s.
            const float b = bone->b, d = bone->d;
            const float by = std::atan2(d, b);
            float r = std::atan2(td, tb) - std::atan2(tc, ta) - (by - std::atan2(bone->c, bone->a));
            r = spWrapRadians(r);
            const float s = std::sqrt(b * b + d * d);
            r = by + (r + data->offsetShearY * SP_DEG_RAD) * shearMix;
            bone->b = std::cos(r) * s;
            bone->d = std::sin(r) * s;
        }
    }
}
