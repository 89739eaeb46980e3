// Bone transforms. A bone's world matrix (a b / c d) and position come from
// its local pose and its parent's world transform. With both rotation and
// scale inherited the parent's matrix is applied as it is; otherwise a
// replacement parent matrix is rebuilt by walking up the ancestors that pass
// on what is inherited, and the skeleton's flips are applied again because
// they no longer arrive through the parent. A root bone has no parent: the
// flips and the y-down flag act on it directly.
#include "skeleton/runtime/bone.h"

#include "skeleton/runtime/extension.h"
#include "skeleton/runtime/pose_math.h"
#include "skeleton/runtime/skeleton.h"

namespace {

// A process-wide flag shared by every skeleton. It is read on each world transform update, so a
// change shows only after the next update.
int g_yDown = 0;

// Zero counts as negative: Sign(0) is -1.
float Sign(float scale) {
    return scale > 0 ? 1.0f : -1.0f;
}

} // namespace

void spBone_setYDown(int yDown) {
    g_yDown = yDown;
}

int spBone_isYDown() {
    return g_yDown;
}

// Only the local setup pose is set here. The world matrix stays unset until the first world
// transform update.
spBone* spBone_create(spBoneData* data, spSkeleton* skeleton, spBone* parent) {
    spBone* self = SP_NEW(spBone);
    self->data = data;
    self->skeleton = skeleton;
    self->parent = parent;
    spBone_setToSetupPose(self);
    return self;
}

// Accepts null. Only the children array is freed; the child bones are not.
void spBone_dispose(spBone* self) {
    if (self == nullptr) return;
    SP_FREE(self->children);
    SP_FREE(self);
}

// Copies the local pose only. appliedRotation and the world matrix keep their old values until the
// next update.
void spBone_setToSetupPose(spBone* self) {
    const spBoneData* data = self->data;
    self->x = data->x;
    self->y = data->y;
    self->rotation = data->rotation;
    self->scaleX = data->scaleX;
    self->scaleY = data->scaleY;
    self->shearX = data->shearX;
    self->shearY = data->shearY;
}

void spBone_updateWorldTransform(spBone* self) {
    spBone_updateWorldTransformWith(self, self->x, self->y, self->rotation, self->scaleX, self->scaleY,
                                    self->shearX, self->shearY);
}

void spBone_updateWorldTransformWith(spBone* self, float x, float y, float rotation, float scaleX,
                                     float scaleY, float shearX, float shearY) {
    // The local x axis points at rotation + shearX with length scaleX, and the y axis at rotation
    // + 90 + shearY with length scaleY. Example: rotation 0, no shear, scale 1 gives la 1, lb
    // about 0, lc 0, ld 1.
    const float rotationY = rotation + 90 + shearY;
    float la = std::cos((rotation + shearX) * SP_DEG_RAD) * scaleX;
    float lb = std::cos(rotationY * SP_DEG_RAD) * scaleY;
    float lc = std::sin((rotation + shearX) * SP_DEG_RAD) * scaleX;
    float ld = std::sin(rotationY * SP_DEG_RAD) * scaleY;
    const spBone* parent = self->parent;
    const spSkeleton* skeleton = self->skeleton;
    // The y-down flag and the skeleton's flipY each flip y once, so when both are set they cancel.
    const bool flipY = (skeleton->flipY != 0) != (g_yDown != 0);
    // Recorded because descendants that do not inherit everything read their ancestors'
    // appliedRotation in the walks below.
    self->appliedRotation = rotation;

    if (parent == nullptr) {
        if (skeleton->flipX) {
            x = -x;
            la = -la;
            lb = -lb;
        }
        if (flipY) {
            y = -y;
            lc = -lc;
            ld = -ld;
        }
        self->a = la;
        self->b = lb;
        self->c = lc;
        self->d = ld;
        self->worldX = x;
        self->worldY = y;
        self->worldSignX = Sign(scaleX);
        self->worldSignY = Sign(scaleY);
        return;
    }

    // Position always goes through the full parent matrix, whatever the inheritance flags say.
    float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    self->worldX = pa * x + pb * y + parent->worldX;
    self->worldY = pc * x + pd * y + parent->worldY;
    // The sign is the product of the scale signs down the chain, and getWorldScaleX/Y multiply by
    // it.
    self->worldSignX = parent->worldSignX * Sign(scaleX);
    self->worldSignY = parent->worldSignY * Sign(scaleY);

    if (self->data->inheritRotation && self->data->inheritScale) {
        self->a = pa * la + pb * lc;
        self->b = pa * lb + pb * ld;
        self->c = pc * la + pd * lc;
        self->d = pc * lb + pd * ld;
        return;
    }

    // A replacement parent matrix is built up from the identity, so the parent's flips are absent
    // from it.
    pa = 1;
    pb = 0;
    pc = 0;
    pd = 1;
    // Composes the ancestors' applied rotations and leaves out their scale. The walk stops after
    // the first ancestor that does not inherit rotation, and that ancestor is included.
    if (self->data->inheritRotation) {
        for (const spBone* p = parent; p != nullptr; p = p->parent) {
            const float cosine = std::cos(p->appliedRotation * SP_DEG_RAD);
            const float sine = std::sin(p->appliedRotation * SP_DEG_RAD);
            float temp = pa * cosine + pb * sine;
            pb = pb * cosine - pa * sine;
            pa = temp;
            temp = pc * cosine + pd * sine;
            pd = pd * cosine - pc * sine;
            pc = temp;
            if (!p->data->inheritRotation) break;
        }
    } else if (self->data->inheritScale) {
        for (const spBone* p = parent; p != nullptr; p = p->parent) {
            const float cosine = std::cos(p->appliedRotation * SP_DEG_RAD);
            float sine = std::sin(p->appliedRotation * SP_DEG_RAD);
            const float psx = p->scaleX, psy = p->scaleY;
            // Multiplies by the ancestor's rotation and scale, then turns by the ancestor's angle
            // again. The turn is backwards when its scaleX is non-negative and forwards otherwise.
            const float za = cosine * psx, zb = sine * psy, zc = sine * psx, zd = cosine * psy;
            float temp = pa * za + pb * zc;
            pb = pb * zd - pa * zb;
            pa = temp;
            temp = pc * za + pd * zc;
            pd = pd * zd - pc * zb;
            pc = temp;
            if (psx >= 0) sine = -sine;
            temp = pa * cosine + pb * sine;
            pb = pb * cosine - pa * sine;
            pa = temp;
            temp = pc * cosine + pd * sine;
            pd = pd * cosine - pc * sine;
            pc = temp;
            // Stops after the first ancestor that does not inherit scale, and that ancestor is
            // included.
            if (!p->data->inheritScale) break;
        }
    }
    self->a = pa * la + pb * lc;
    self->b = pa * lb + pb * ld;
    self->c = pc * la + pd * lc;
    self->d = pc * lb + pd * ld;
    // The skeleton's flips are applied again here because the replacement matrix was built without
    // them.
    if (skeleton->flipX) {
        self->a = -self->a;
        self->b = -self->b;
    }
    if (flipY) {
        self->c = -self->c;
        self->d = -self->d;
    }
}

// Angle of the world x axis, taken from the matrix's first column.
float spBone_getWorldRotationX(const spBone* self) {
    return std::atan2(self->c, self->a) * SP_RAD_DEG;
}

float spBone_getWorldRotationY(const spBone* self) {
    return std::atan2(self->d, self->b) * SP_RAD_DEG;
}

// Length of the matrix's first row, with the sign taken from worldSignX.
float spBone_getWorldScaleX(const spBone* self) {
    return std::sqrt(self->a * self->a + self->b * self->b) * self->worldSignX;
}

float spBone_getWorldScaleY(const spBone* self) {
    return std::sqrt(self->c * self->c + self->d * self->d) * self->worldSignY;
}

// Measures this bone's x axis in the parent's frame by multiplying through the parent's inverse
// without dividing by the determinant. atan2 needs only the direction. A root returns its local
// rotation.
float spBone_worldToLocalRotationX(const spBone* self) {
    const spBone* parent = self->parent;
    if (parent == nullptr) return self->rotation;
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    return std::atan2(pa * self->c - pc * self->a, pd * self->a - pb * self->c) * SP_RAD_DEG;
}

float spBone_worldToLocalRotationY(const spBone* self) {
    const spBone* parent = self->parent;
    if (parent == nullptr) return self->rotation;
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    return std::atan2(pa * self->d - pc * self->b, pd * self->b - pb * self->d) * SP_RAD_DEG;
}

void spBone_rotateWorld(spBone* self, float degrees) {
    _spBone_rotateWorldRadians(self, degrees * SP_DEG_RAD);
}

// Turns only the world matrix. Position and local pose stay unchanged until updateLocalTransform
// carries the turn back.
void _spBone_rotateWorldRadians(spBone* self, float radians) {
    const float a = self->a, b = self->b, c = self->c, d = self->d;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    self->a = cosine * a - sine * c;
    self->b = cosine * b - sine * d;
    self->c = sine * a + cosine * c;
    self->d = sine * b + cosine * d;
}

// Recovers a local pose from the world matrix. shearX is always set to 0, so any skew ends up in
// shearY.
void spBone_updateLocalTransform(spBone* self) {
    const spBone* parent = self->parent;
    if (parent == nullptr) {
        self->x = self->worldX;
        self->y = self->worldY;
        self->rotation = std::atan2(self->c, self->a) * SP_RAD_DEG;
        self->scaleX = std::sqrt(self->a * self->a + self->c * self->c);
        self->scaleY = std::sqrt(self->b * self->b + self->d * self->d);
        self->shearX = 0;
        self->shearY =
            std::atan2(self->a * self->b + self->c * self->d, self->a * self->d - self->b * self->c) *
            SP_RAD_DEG;
        return;
    }
    const float pa = parent->a, pb = parent->b, pc = parent->c, pd = parent->d;
    // pid acts as the reciprocal of the parent's determinant. Position and matrix are mapped back
    // into parent space with it.
    const float pid = spInverseDeterminant(pa * pd - pb * pc);
    const float dx = self->worldX - parent->worldX, dy = self->worldY - parent->worldY;
    self->x = (dx * pd - dy * pb) * pid;
    self->y = (dy * pa - dx * pc) * pid;
    const float ia = pid * pd, id = pid * pa, ib = pid * pb, ic = pid * pc;
    const float ra = ia * self->a - ib * self->c;
    const float rb = ia * self->b - ib * self->d;
    const float rc = id * self->c - ic * self->a;
    const float rd = id * self->d - ic * self->b;
    self->shearX = 0;
    self->scaleX = std::sqrt(ra * ra + rc * rc);
    // Below this scaleX the x axis gives no usable angle, so rotation and scaleY are taken from
    // the y axis.
    if (self->scaleX > 0.0001f) {
        const float det = ra * rd - rb * rc;
        self->scaleY = det / self->scaleX;
        self->shearY = std::atan2(ra * rb + rc * rd, det) * SP_RAD_DEG;
        self->rotation = std::atan2(rc, ra) * SP_RAD_DEG;
    } else {
        self->scaleX = 0;
        self->scaleY = std::sqrt(rb * rb + rd * rd);
        self->shearY = 0;
        self->rotation = 90 - std::atan2(rd, rb) * SP_RAD_DEG;
    }
    // Kept equal to the recovered rotation, because descendants' ancestor walks read
    // appliedRotation.
    self->appliedRotation = self->rotation;
}

void spBone_worldToLocal(const spBone* self, float worldX, float worldY, float* localX, float* localY) {
    const float a = self->a, b = self->b, c = self->c, d = self->d;
    const float invDet = spInverseDeterminant(a * d - b * c);
    const float x = worldX - self->worldX, y = worldY - self->worldY;
    *localX = (x * d - y * b) * invDet;
    *localY = (y * a - x * c) * invDet;
}

// Unlike the attachments' world vertices, this adds no skeleton position.
void spBone_localToWorld(const spBone* self, float localX, float localY, float* worldX, float* worldY) {
    *worldX = localX * self->a + localY * self->b + self->worldX;
    *worldY = localX * self->c + localY * self->d + self->worldY;
}
