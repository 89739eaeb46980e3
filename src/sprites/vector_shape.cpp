// Single shapes of a vector sprite drawn and hit-tested by id, for the
// shape built-ins. A script brackets a run of shapes with id -1 and id -2;
// inside a run a shape with a clip depth becomes a stencil mask for the
// shapes after it, as clip layers do in whole frames, and the masks in force
// live in a table between calls.
//
// What must stay true: the table holds at most kMaxMaskObjects records and
// g_numActiveMaskObjects counts them; every mask drawn with the stencil
// incremented has a record, so ending the run (or a later shape past its
// clip depth) draws it again decremented. A mask that finds the table full
// is not drawn at all, so the stencil never holds a count nobody undoes.
#include <cmath>

#include "core/base/matrix.h"
#include "model/assets/sprite.h"
#include "render/render_state.h"
#include "sprites/sprite_table.h"
#include "sprites/vector_data.h"
#include "sprites/vector_draw.h"
#include "world/collision/geometry_tests.h"

namespace {

constexpr int kMaxMaskObjects = 256;
constexpr int kBeginRun = -1, kEndRun = -2;
constexpr uint32_t kStencilEqual = 3, kStencilAlways = 8;
constexpr uint32_t kStencilKeep = 1, kStencilIncrement = 7, kStencilDecrement = 8;

struct ActiveMaskObject {
    int32_t id;
    int32_t depth;
    int32_t clipDepth;
    zqMatrix transform;
    zqMatrix gradient;
    int32_t C1[4];
    int32_t C2[4];
    int32_t mul[4];
    int32_t add[4];
    bool userShader;
    Texture* pageTexture;
    float pageU, pageV;
};

ActiveMaskObject gp_ActiveMaskObjects[kMaxMaskObjects];
int32_t g_numActiveMaskObjects = 0;
// Render states 30, 25, 29, 28, 24 and 4 as they were when the run began.
uint32_t g_oldStates[6] = {};
uint32_t& g_oldColourWriteEnable = g_oldStates[4];
uint32_t& g_oldZWriteEnable = g_oldStates[5];

const SWF_DictionaryItem* FindItem(const CSprite& sprite, int id) {
    for (const auto& item : sprite.m_SWFDictionary)
        if (item->id == id) return item.get();
    return nullptr;
}

// S × R × T: the shape's own origin lands at (x, y).
zqMatrix Placement(float x, float y, float xscale, float yscale, float angle) {
    zqMatrix s = zqMatrix::Identity(), r, t = zqMatrix::Identity(), sr, out;
    s.m[0] = xscale * g_SWF_twipscale;
    s.m[5] = yscale * g_SWF_twipscale;
    zqMatrix::SetZRotation(&r, angle);
    t.m[12] = x;
    t.m[13] = y;
    zqMatrix::Multiply(&sr, &s, &r);
    zqMatrix::Multiply(&out, &sr, &t);
    return out;
}

void UndoMode() {
    g_States.SetRenderState(eRS_StencilFunc, kStencilAlways);
    g_States.SetRenderState(eRS_StencilPass, kStencilDecrement);
    g_States.SetRenderState(eRS_ColourWriteMask, 0);
    g_States.SetRenderState(eRS_DepthWrite, 0);
}

void TestMode(int masks) {
    g_States.SetRenderState(eRS_StencilRef, static_cast<uint32_t>(masks));
    g_States.SetRenderState(eRS_StencilFunc, kStencilEqual);
    g_States.SetRenderState(eRS_StencilPass, kStencilKeep);
    g_States.SetRenderState(eRS_ColourWriteMask, g_oldColourWriteEnable);
    g_States.SetRenderState(eRS_DepthWrite, g_oldZWriteEnable);
}

// Draws a mask record again, without anti-aliasing; its add terms serve as
// edge add terms too.
void Redraw(const CSprite& sprite, const ActiveMaskObject& m) {
    sprite.DrawDictionaryItem(FindItem(sprite, m.id), m.transform, 0.0f, false, m.userShader, &m.gradient,
                              m.C1, m.C2, m.mul, m.add, m.add, m.pageTexture, m.pageU, m.pageV);
}

} // namespace

void VectorDraw_Reset() {
    g_SWF_AA = false;
    g_AA_extrascale = 1.0f;
    g_numActiveMaskObjects = 0;
    for (uint32_t& s : g_oldStates) s = 0;
}

void FINALIZE_Sprite_Class() {}

void CSprite::DrawShape(int id, int depth, int clipDepth, float x, float y, float xscale, float yscale,
                        float angle, uint32_t colour1, uint32_t colour2, float alpha) const {
    if (m_SWFDictionary.empty() || m_SWFTimeline == nullptr) return;
    if (id == kBeginRun) {
        for (int i = 0; i < 6; ++i) g_oldStates[i] = g_States.GetRenderState(kSWFSavedStates[i]);
        return;
    }
    if (id == kEndRun) {
        if (g_numActiveMaskObjects > 0) {
            UndoMode();
            for (int i = 0; i < g_numActiveMaskObjects; ++i) Redraw(*this, gp_ActiveMaskObjects[i]);
        }
        g_numActiveMaskObjects = 0;
        for (int i = 0; i < 6; ++i) g_States.SetRenderState(kSWFSavedStates[i], g_oldStates[i]);
        return;
    }

    const uint32_t oldU = g_States.GetSamplerState(0, eSS_AddressU);
    const uint32_t oldV = g_States.GetSamplerState(0, eSS_AddressV);
    int32_t C1[4], C2[4], Add[4], EAdd[4];
    const int32_t Mul[4] = {255, 255, 255, 255};
    SWF_DrawColour(colour1, alpha, C1);
    std::copy(C1, C1 + 3, C2);
    C2[3] = 0;
    SWF_DrawColour(colour2, alpha, Add);
    Add[3] = C1[3];
    std::copy(Add, Add + 3, EAdd);
    EAdd[3] = 0;
    const zqMatrix m = Placement(x, y, xscale, yscale, angle);
    const zqMatrix g = SWF_GradientMatrix();
    Texture* page;
    float u, v;
    bool userShader;
    SWF_PageTexture(*this, &page, &u, &v, &userShader);

    // Masks that end before this shape are drawn again, decrementing.
    for (int i = 0; i < g_numActiveMaskObjects;) {
        if (gp_ActiveMaskObjects[i].clipDepth >= depth) {
            ++i;
            continue;
        }
        UndoMode();
        Redraw(*this, gp_ActiveMaskObjects[i]);
        TestMode(g_numActiveMaskObjects - 1);
        for (int k = i + 1; k < g_numActiveMaskObjects; ++k)
            gp_ActiveMaskObjects[k - 1] = gp_ActiveMaskObjects[k];
        --g_numActiveMaskObjects;
    }

    const SWF_DictionaryItem* item = FindItem(*this, id);
    const bool mask = clipDepth >= 1;
    if (mask) {
        if (g_numActiveMaskObjects >= kMaxMaskObjects) {
            g_States.SetSamplerState(0, eSS_AddressU, oldU);
            g_States.SetSamplerState(0, eSS_AddressV, oldV);
            return;
        }
        ActiveMaskObject& r = gp_ActiveMaskObjects[g_numActiveMaskObjects++];
        r.id = id;
        r.depth = depth;
        r.clipDepth = clipDepth;
        r.transform = m;
        r.gradient = g;
        std::copy(C1, C1 + 4, r.C1);
        std::copy(C2, C2 + 4, r.C2);
        std::copy(Mul, Mul + 4, r.mul);
        std::copy(Add, Add + 4, r.add);
        r.userShader = userShader;
        r.pageTexture = page;
        r.pageU = u;
        r.pageV = v;
        g_States.SetRenderState(eRS_StencilEnable, 1);
        g_States.SetRenderState(eRS_StencilFunc, kStencilAlways);
        g_States.SetRenderState(eRS_StencilPass, kStencilIncrement);
        g_States.SetRenderState(eRS_ColourWriteMask, 0);
        g_States.SetRenderState(eRS_DepthWrite, 0);
    }
    if (g_numActiveMaskObjects == 0) g_States.SetRenderState(eRS_StencilEnable, 0);
    const bool antiAlias = g_SWF_AA && !mask;
    const float s = antiAlias ? SWF_AAScale(m) : 1.0f;
    DrawDictionaryItem(item, m, s, antiAlias, userShader, &g, C1, C2, Mul, Add, EAdd, page, u, v);
    if (mask) TestMode(g_numActiveMaskObjects);
    g_States.SetSamplerState(0, eSS_AddressU, oldU);
    g_States.SetSamplerState(0, eSS_AddressV, oldV);
}

bool CSprite::Collision(int id, float x, float y, float angle, float xscale, float yscale, float px,
                        float py) const {
    if (m_SWFDictionary.empty() || m_SWFTimeline == nullptr) return false;
    const zqMatrix m = Placement(x, y, xscale, yscale, angle);
    const SWF_DictionaryItem* item = FindItem(*this, id);
    if (item == nullptr || item->type != SWF_ITEM_SHAPE) return false;
    const float* e = m.m;
    auto at = [e](const SWF_Point& p) {
        return SWF_Point{e[0] * p.x + e[4] * p.y + e[12], e[1] * p.x + e[5] * p.y + e[13]};
    };
    for (const SWF_StyleGroup& group : static_cast<const SWF_Shape*>(item)->styleGroups)
        for (const SWF_SubShape& sub : group.subshapes) {
            if (sub.FillStyle() < 0 || sub.triangles.empty()) continue;
            for (size_t i = 0; i + 2 < sub.triangles.size(); i += 3) {
                const SWF_Point a = at(sub.vertices[sub.triangles[i]]);
                const SWF_Point b = at(sub.vertices[sub.triangles[i + 1]]);
                const SWF_Point c = at(sub.vertices[sub.triangles[i + 2]]);
                if (Point_In_Triangle(px, py, a.x, a.y, b.x, b.y, c.x, c.y)) return true;
            }
        }
    return false;
}

void CSprite::DrawShapeString(int, const char*, float, float, float, float, float, uint32_t, uint32_t,
                              float) const {}
