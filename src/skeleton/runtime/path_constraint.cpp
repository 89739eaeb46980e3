// The path constraint: lays its bones along the path attachment its target
// slot shows. A path's world vertices are cubic Bezier control points (per
// point: in-handle, point, out-handle). Positions along the path come either
// from the curve lengths stored with the path or, for constant speed, from
// lengths measured by forward differences (4 steps per curve, 10 per segment
// table of the curve in use). Positions before an open path's start or past
// its end continue along the first or last handle's line.
//
// Every read of the path's vertices stays inside worldVerticesLength and of
// its lengths inside lengthsLength: spAttachment_check refuses a path of
// fewer than two curves or with too few lengths before it can reach here.
#include <cstring>

#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/pose_math.h"
#include "skeleton/runtime/skeleton.h"

namespace {

// These are markers for prevCurve. kNone forces the first load, and kBefore and kAfter record that
// the world buffer holds the start or end point and handle, so consecutive positions off the same
// end reuse it.
constexpr int kNone = -1, kBefore = -2, kAfter = -3;

// A closed path's position taken around into [0, pathLength).
float AroundClosed(float p, float pathLength) {
    // fmod keeps the sign of p, so a negative remainder is moved up by one length. Example: p = −3
    // with length 10 gives 7.
    p = std::fmod(p, pathLength);
    return p < 0 ? p + pathLength : p;
}

// A buffer of exactly `count` floats, reallocated only when the size differs.
float* Ensure(float** buffer, int* size, int count) {
    // The old contents are dropped when the size changes. A count of zero or less still allocates
    // one float.
    if (*size != count) {
        SP_FREE(*buffer);
        *buffer = SP_MALLOC(float, count > 0 ? count : 1);
        *size = count;
    }
    return *buffer;
}

// temp[i..i+3] is the first point and its out-handle. p is negative, so the position lies |p|
// behind the point on the handle's line, with the line's angle as its tangent.
void AddBeforePosition(float p, const float* temp, int i, float* out, int o) {
    const float x1 = temp[i], y1 = temp[i + 1], dx = temp[i + 2] - x1, dy = temp[i + 3] - y1;
    const float r = std::atan2(dy, dx);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

// temp[i..i+1] is the last in-handle and temp[i+2..i+3] the last point. The position continues
// past the point in that direction by p, which the caller has already made relative to pathLength.
void AddAfterPosition(float p, const float* temp, int i, float* out, int o) {
    const float x1 = temp[i + 2], y1 = temp[i + 3], dx = x1 - temp[i], dy = y1 - temp[i + 1];
    const float r = std::atan2(dy, dx);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

// The point at parameter p of the curve c[0..7] = x1, y1, cx1, cy1, cx2, cy2,
// x2, y2, with the tangent's angle when wanted.
void AddCurvePosition(float p, const float* c, float* out, int o, bool tangents) {
    // At p = 0 the cubic point and the quadratic reference below both equal c[0..1], and atan2(0,
    // 0) gives no direction, so p is nudged.
    if (p == 0) p = 0.0001f;
    // These are the Bernstein weights u³, 3u²t, 3ut² and t³.
    const float tt = p * p, ttt = tt * p, u = 1 - p, uu = u * u, uuu = uu * u;
    const float ut = u * p, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * p;
    const float x = c[0] * uuu + c[2] * uut3 + c[4] * utt3 + c[6] * ttt;
    const float y = c[1] * uuu + c[3] * uut3 + c[5] * utt3 + c[7] * ttt;
    out[o] = x;
    out[o + 1] = y;
    // The reference is the quadratic of the first three control points (u², 2ut, t²). The cubic
    // point lies on the line from it toward the quadratic of the last three, which is the tangent,
    // so the difference points along the curve for any p above zero.
    if (tangents)
        out[o + 2] = std::atan2(y - (c[1] * uu + c[3] * ut * 2 + c[5] * tt),
                                x - (c[0] * uu + c[2] * ut * 2 + c[4] * tt));
}

// The first of `lengths[from..last]` at least p; p becomes the parameter
// within it. `last` bounds the search when rounding leaves p a hair above
// the last length.
int FindSpan(const float* lengths, int from, int last, float* p) {
    // The lengths are cumulative. Example: lengths 10, 25, 40 and p = 18 give i = 1 and p = (18 −
    // 10) / 15 ≈ 0.53.
    int i = from;
    while (i<last&& * p> lengths[i]) ++i;
    const float length = lengths[i];
    // The first span starts at length zero.
    if (i == 0) {
        *p /= length;
    } else {
        const float previous = lengths[i - 1];
        *p = (*p - previous) / (length - previous);
    }
    return i;
}

} // namespace

// The bones and the target slot are resolved by index into the skeleton; position, spacing and
// mixes are copied so that each instance can change them.
spPathConstraint* spPathConstraint_create(spPathConstraintData* data, const spSkeleton* skeleton) {
    spPathConstraint* self = SP_NEW(spPathConstraint);
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = SP_CALLOC(spBone*, data->bonesCount);
    for (int i = 0; i < data->bonesCount; ++i) self->bones[i] = skeleton->bones[data->bones[i]->index];
    self->target = skeleton->slots[data->target->index];
    self->position = data->position;
    self->spacing = data->spacing;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    return self;
}

// Frees the bone array and the scratch buffers; the bones and the slot belong to the skeleton.
void spPathConstraint_dispose(spPathConstraint* self) {
    if (self == nullptr) return;
    SP_FREE(self->bones);
    SP_FREE(self->spaces);
    SP_FREE(self->positions);
    SP_FREE(self->world);
    SP_FREE(self->curves);
    SP_FREE(self->lengths);
    SP_FREE(self);
}

void spPathConstraint_apply(spPathConstraint* self) {
    const float rotateMix = self->rotateMix, translateMix = self->translateMix;
    // Nothing is done when both mixes are zero, when the target slot shows no path attachment, or
    // when there are no bones.
    if (rotateMix <= 0 && translateMix <= 0) return;
    spAttachment* attachment = self->target->attachment;
    if (attachment == nullptr || attachment->type != SP_ATTACHMENT_PATH) return;
    const int boneCount = self->bonesCount;
    if (boneCount == 0) return;
    spPathAttachment* path = reinterpret_cast<spPathAttachment*>(attachment);
    const spPathConstraintData* data = self->data;
    const bool tangents = data->rotateMode == SP_ROTATE_MODE_TANGENT;
    const bool scale = data->rotateMode == SP_ROTATE_MODE_CHAIN_SCALE;
    const bool lengthSpacing = data->spacingMode == SP_SPACING_MODE_LENGTH;
    // Tangent mode takes each bone's angle from its own position. The other modes aim each bone at
    // the next position, so they need one position more.
    const int spacesCount = tangents ? boneCount : boneCount + 1;
    spBone** bones = self->bones;
    float* spaces = Ensure(&self->spaces, &self->spacesCount, spacesCount);
    float* lengths = scale ? Ensure(&self->lengths, &self->lengthsCount, boneCount) : nullptr;
    const float spacing = self->spacing;
    // The first gap is zero, so the first position is the constraint's position itself.
    spaces[0] = 0;
    // Chain scale and length spacing measure each bone's world length: its data length times the
    // length of its world x column. In length mode each gap is that length plus spacing, floored
    // at 0; for example, length 20 and spacing −5 give 15.
    if (scale || lengthSpacing) {
        for (int i = 0, n = spacesCount - 1; i < n; ++i) {
            const spBone* bone = bones[i];
            const float boneLength = bone->data->length;
            const float x = boneLength * bone->a, y = boneLength * bone->c;
            const float length = std::sqrt(x * x + y * y);
            if (scale) lengths[i] = length;
            spaces[i + 1] = lengthSpacing ? (length + spacing > 0 ? length + spacing : 0) : spacing;
        }
    } else {
        // Fixed and percent spacing use the same gap everywhere; percent gaps are scaled by the
        // path length when the positions are computed.
        for (int i = 1; i < spacesCount; ++i) spaces[i] = spacing;
    }

    // positions holds x, y and angle per gap; the angle slot is filled only where a tangent was
    // asked for.
    const float* positions = spPathConstraint_computeWorldPositions(
        self, path, spacesCount, tangents, data->positionMode == SP_POSITION_MODE_PERCENT,
        data->spacingMode == SP_SPACING_MODE_PERCENT);
    const spSkeleton* skeleton = self->target->bone->skeleton;
    const float skeletonX = skeleton->x, skeletonY = skeleton->y;
    float boneX = positions[0], boneY = positions[1];
    const float offsetRotation = data->offsetRotation;
    // In tip mode (chain scale with no offset rotation), the next bone's start moves to where this
    // bone's rotated tip lands instead of the raw path point.
    const bool tip = data->rotateMode == SP_ROTATE_MODE_CHAIN_SCALE && offsetRotation == 0;
    // Bone i starts at boneX, boneY (position i) and aims at position i + 1, which begins at p =
    // 3(i + 1).
    for (int i = 0, p = 3; i < boneCount; ++i, p += 3) {
        spBone* bone = bones[i];
        bone->worldX += (boneX - skeletonX - bone->worldX) * translateMix;
        bone->worldY += (boneY - skeletonY - bone->worldY) * translateMix;
        const float x = positions[p], y = positions[p + 1], dx = x - boneX, dy = y - boneY;
        // The bone's x axis is stretched so its length reaches the next position. Example: length
        // 10, distance 15, mix 1 gives s = 1.5. Zero-length bones are skipped.
        if (scale) {
            const float length = lengths[i];
            if (length != 0) {
                const float s = (std::sqrt(dx * dx + dy * dy) / length - 1) * rotateMix + 1;
                bone->a *= s;
                bone->c *= s;
            }
        }
        boneX = x;
        boneY = y;
        if (rotateMix > 0) {
            const float a = bone->a, c = bone->c;
            float r;
            // Tangent mode reads this bone's own angle slot at p − 1. After a zero gap, dx and dy
            // carry no direction, so the tangent stored for the next position at p + 2 is used
            // instead, since a zero space asked for it. Otherwise the bone aims at the next
            // position.
            if (tangents)
                r = positions[p - 1];
            else if (spaces[i + 1] == 0)
                r = positions[p + 2];
            else
                r = std::atan2(dy, dx);
            // The bone's current world angle is subtracted and the offset added, which leaves the
            // rotation still to apply.
            r -= std::atan2(c, a) - offsetRotation * SP_DEG_RAD;
            if (tip) {
                const float cosine = std::cos(r), sine = std::sin(r);
                const float length = bone->data->length;
                boneX += (length * (cosine * a - sine * c) - dx) * rotateMix;
                boneY += (length * (sine * a + cosine * c) - dy) * rotateMix;
            }
            _spBone_rotateWorldRadians(bone, spWrapRadians(r) * rotateMix);
        }
    }
}

float* spPathConstraint_computeWorldPositions(spPathConstraint* self, spPathAttachment* path, int spacesCount,
                                              int tangents, int percentPosition, int percentSpacing) {
    spSlot* target = self->target;
    float position = self->position;
    float* spaces = self->spaces;
    // The buffer holds three floats per gap plus two; apply reads the angle slot only for
    // positions that asked for it.
    float* out = Ensure(&self->positions, &self->positionsCount, spacesCount * 3 + 2);
    spVertexAttachment* vertices = &path->super;
    const bool closed = path->closed != 0;
    int verticesLength = vertices->worldVerticesLength;
    int curveCount = verticesLength / 6;
    int prevCurve = kNone;

    if (!path->constantSpeed) {
        const float* lengths = path->lengths;
        // lengths[k] is the cumulative length up to curve k. A closed path has one curve per point
        // and an open one one fewer, so this index is the last curve and lengths[curveCount] is
        // the whole length. Example: an open path of 3 points (18 floats) gives index 1.
        curveCount -= closed ? 1 : 2;
        const float pathLength = lengths[curveCount];
        if (percentPosition) position *= pathLength;
        if (percentSpacing)
            for (int i = 0; i < spacesCount; ++i) spaces[i] *= pathLength;
        // Eight floats hold one curve's control points, or one end's point and handle.
        float* world = Ensure(&self->world, &self->worldCount, 8);
        for (int i = 0, o = 0, curve = 0; i < spacesCount; ++i, o += 3) {
            const float space = spaces[i];
            position += space;
            float p = position;
            // A closed position wraps, so the search restarts from the first curve; on an open
            // path it resumes at the previous curve.
            if (closed) {
                p = AroundClosed(p, pathLength);
                curve = 0;
            } else if (p < 0) {
                if (prevCurve != kBefore) {
                    prevCurve = kBefore;
                    spVertexAttachment_computeWorldVertices1(vertices, 2, 4, target, world, 0);
                }
                AddBeforePosition(p, world, 0, out, o);
                continue;
            } else if (p > pathLength) {
                if (prevCurve != kAfter) {
                    prevCurve = kAfter;
                    spVertexAttachment_computeWorldVertices1(vertices, verticesLength - 6, 4, target, world,
                                                             0);
                }
                AddAfterPosition(p - pathLength, world, 0, out, o);
                continue;
            }
            // With last = curveCount, a rounding overrun past the final length stays in the final
            // curve.
            curve = FindSpan(lengths, curve, curveCount, &p);
            if (curve != prevCurve) {
                prevCurve = curve;
                // A closed path's last curve runs from the last point and its out-handle
                // (verticesLength − 4) back to the first in-handle and point (offset 0).
                if (closed && curve == curveCount) {
                    spVertexAttachment_computeWorldVertices1(vertices, verticesLength - 4, 4, target, world,
                                                             0);
                    spVertexAttachment_computeWorldVertices1(vertices, 0, 4, target, world, 4);
                } else {
                    // Curve k's control points start at its first point, float 6k + 2: the point,
                    // its out-handle, the next in-handle and the next point.
                    spVertexAttachment_computeWorldVertices1(vertices, curve * 6 + 2, 8, target, world, 0);
                }
            }
            // The angle is wanted in tangent mode, and after a zero gap past the first position,
            // where apply reads it as the bone's angle.
            AddCurvePosition(p, world, out, o, tangents || (i > 0 && space == 0));
        }
        return out;
    }

    float* world;
    // The first in-handle is skipped, so the curves lie back to back. A closed path appends the
    // first in-handle and the first point again so its closing curve is contiguous.
    if (closed) {
        verticesLength += 2;
        world = Ensure(&self->world, &self->worldCount, verticesLength);
        spVertexAttachment_computeWorldVertices1(vertices, 2, verticesLength - 4, target, world, 0);
        spVertexAttachment_computeWorldVertices1(vertices, 0, 2, target, world, verticesLength - 4);
        world[verticesLength - 2] = world[0];
        world[verticesLength - 1] = world[1];
    } else {
        // The last point has no outgoing curve, and the first in-handle and last out-handle (4
        // floats) are left out.
        --curveCount;
        verticesLength -= 4;
        world = Ensure(&self->world, &self->worldCount, verticesLength);
        spVertexAttachment_computeWorldVertices1(vertices, 2, verticesLength, target, world, 0);
    }

    // curves[k] is the cumulative length after curve k, measured by forward differences in 4 steps
    // of h = 1/4: 0.75 = 3h, 0.1875 = 3h² and 0.09375 = 6h³.
    float* curves = Ensure(&self->curves, &self->curvesCount, curveCount);
    float pathLength = 0;
    float x1 = world[0], y1 = world[1];
    for (int i = 0, w = 2; i < curveCount; ++i, w += 6) {
        const float cx1 = world[w], cy1 = world[w + 1], cx2 = world[w + 2], cy2 = world[w + 3];
        const float x2 = world[w + 4], y2 = world[w + 5];
        const float tmpx = (x1 - cx1 * 2 + cx2) * 0.1875f, tmpy = (y1 - cy1 * 2 + cy2) * 0.1875f;
        const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.09375f,
                    dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.09375f;
        float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
        float dfx = (cx1 - x1) * 0.75f + tmpx + dddfx * 0.16666667f;
        float dfy = (cy1 - y1) * 0.75f + tmpy + dddfy * 0.16666667f;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx;
        dfy += ddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx + dddfx;
        dfy += ddfy + dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        curves[i] = pathLength;
        x1 = x2;
        y1 = y2;
    }
    // Percent modes are scaled by this measured length, not by the stored lengths.
    if (percentPosition) position *= pathLength;
    if (percentSpacing)
        for (int i = 0; i < spacesCount; ++i) spaces[i] *= pathLength;

    // The segments table holds cumulative lengths at tenths of the curve's parameter, and it is
    // rebuilt only when the curve changes.
    float* segments = self->segments;
    float curveLength = 0;
    const float* c = world;
    for (int i = 0, o = 0, curve = 0, segment = 0; i < spacesCount; ++i, o += 3) {
        const float space = spaces[i];
        position += space;
        float p = position;
        if (closed) {
            p = AroundClosed(p, pathLength);
            curve = 0;
        } else if (p < 0) {
            AddBeforePosition(p, world, 0, out, o);
            continue;
        } else if (p > pathLength) {
            AddAfterPosition(p - pathLength, world, verticesLength - 4, out, o);
            continue;
        }
        curve = FindSpan(curves, curve, curveCount - 1, &p);
        if (curve != prevCurve) {
            prevCurve = curve;
            c = world + curve * 6;
            // These are the same forward differences with h = 0.1: 0.3 = 3h, 0.03 = 3h² and 0.006
            // = 6h³.
            const float tmpx = (c[0] - c[2] * 2 + c[4]) * 0.03f, tmpy = (c[1] - c[3] * 2 + c[5]) * 0.03f;
            const float dddfx = ((c[2] - c[4]) * 3 - c[0] + c[6]) * 0.006f;
            const float dddfy = ((c[3] - c[5]) * 3 - c[1] + c[7]) * 0.006f;
            float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
            float dfx = (c[2] - c[0]) * 0.3f + tmpx + dddfx * 0.16666667f;
            float dfy = (c[3] - c[1]) * 0.3f + tmpy + dddfy * 0.16666667f;
            curveLength = std::sqrt(dfx * dfx + dfy * dfy);
            segments[0] = curveLength;
            for (int s = 1; s < 8; ++s) {
                dfx += ddfx;
                dfy += ddfy;
                ddfx += dddfx;
                ddfy += dddfy;
                curveLength += std::sqrt(dfx * dfx + dfy * dfy);
                segments[s] = curveLength;
            }
            dfx += ddfx;
            dfy += ddfy;
            curveLength += std::sqrt(dfx * dfx + dfy * dfy);
            segments[8] = curveLength;
            dfx += ddfx + dddfx;
            dfy += ddfy + dddfy;
            curveLength += std::sqrt(dfx * dfx + dfy * dfy);
            segments[9] = curveLength;
            segment = 0;
        }
        // p is a fraction of the curve, and this turns it into a distance within the 10-step
        // measure of that curve.
        p *= curveLength;
        // Segment s covers parameters s/10 to (s + 1)/10, so segment plus fraction, times 0.1, is
        // the parameter. Example: segment 3 and fraction 0.5 give t = 0.35. The search resumes
        // from the last segment until the curve changes.
        segment = FindSpan(segments, segment, 9, &p);
        if (segment > 0) p += segment;
        AddCurvePosition(p * 0.1f, c, out, o, tangents || (i > 0 && space == 0));
    }
    return out;
}
