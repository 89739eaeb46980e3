// The particle system table, the systems' layer elements, particle creation,
// emitters with their regions and distributions, and start and end.
#include "sprites/particle_system.h"

#include <cmath>
#include <memory>

#include "core/base/console.h"
#include "core/base/random.h"
#include "core/base/real_to_int.h"
#include "core/settings/header_globals.h"
#include "room/layer_manager.h"
#include "room/room.h"
#include "sprites/effects.h"
#include "sprites/particle_draw.h"

namespace {

// A system's id is its slot index. Destroyed systems leave a null slot, which Create reuses.
std::vector<std::unique_ptr<RParticleSystem>> g_systems;

// ---- layer elements (new-generation data)

void RemoveElement(RParticleSystem& s) {
    // Without a room, only the id is cleared. The id is reset to -1 in every case, so a second
    // call does nothing.
    if (s.elementId != -1 && Run_Room != nullptr)
        CLayerManager::RemoveElement(Run_Room, s.elementId, true, false);
    s.elementId = -1;
}

// A new element for system `index` on `layer` of the running room, or at
// `depth` when the layer is null; the element's id, or -1 without a room.
int PlaceElement(int index, CLayer* layer, float depth) {
    if (Run_Room == nullptr) return -1;
    CLayerParticleElement* e = CLayerManager::GetNewParticleElement();
    // m_systemID ties the element back to the slot index. With no layer, the element is placed at
    // the depth rounded by RealToInt32.
    e->m_systemID = index;
    if (layer != nullptr) return CLayerManager::AddNewElement(Run_Room, layer, e, true);
    return CLayerManager::AddNewElementAtDepth(Run_Room, RealToInt32(depth), e, true, true);
}

// The running room's layer of that id, or null.
CLayer* RunLayer(int layer) {
    // -1 means "no layer" and gives null without a lookup.
    return layer == -1 ? nullptr : CLayerManager::GetLayerFromID(Run_Room, layer);
}

// Leaves elementId, layerId and destroyAtRoomEnd untouched; callers handle those.
void ClearFields(RParticleSystem& s) {
    s.particles = {};
    s.emitters = {};
    s.oldToNew = true;
    s.depth = 0;
    s.x = s.y = 0;
    s.automaticUpdate = s.automaticDraw = true;
}

// Returns the slot whether or not its exists flag is set. Exists and Burst check the flag; Region,
// Stream and Clear do not.
RParticleEmitter* Emitter(int ps, int em) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr || em < 0 || static_cast<size_t>(em) >= s->emitters.size()) return nullptr;
    return &s->emitters[static_cast<size_t>(em)];
}

float Uniform() {
    return static_cast<float>(fZQRandom(1.0));
}

} // namespace

void ReportFull(int64_t dropped, int64_t asked) {
    dbg_csol->Output("particle system full: %lld of %lld particles not created\n",
                     static_cast<long long>(dropped), static_cast<long long>(asked));
}

// True when ZQRandom gives 0. m above 2147483647 is clamped so it fits the int parameter.
bool ChanceOne(int64_t m) {
    return ZQRandom(static_cast<int>(m > 2147483647 ? 2147483647 : m)) == 0;
}

// ---------------------------------------------------------------------------
// Systems

RParticleSystem* ParticleSystem_Get(int ps) {
    if (ps < 0 || static_cast<size_t>(ps) >= g_systems.size()) return nullptr;
    // A destroyed system's null slot also reads as missing here.
    return g_systems[static_cast<size_t>(ps)].get();
}

bool ParticleSystem_Exists(int ps) {
    return ParticleSystem_Get(ps) != nullptr;
}

int ParticleSystem_Count() {
    return static_cast<int>(g_systems.size());
}

int ParticleSystem_GetLayer(int ps) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    return s != nullptr ? s->layerId : -1;
}

int ParticleSystem_Create(int layer, bool persistent) {
    // The element's place is settled before anything is made, so a refusal
    // leaves nothing behind.
    CLayer* target = nullptr;
    // A layer id that the target room does not have refuses the call with -1 before any slot is
    // taken. A layer found in a room other than Run_Room leaves the target null.
    if (g_isNimbar) {
        if (Run_Room == nullptr) return -1;
        if (layer != -1) {
            CRoom* room = CLayerManager::GetTargetRoomObj();
            CLayer* found = CLayerManager::GetLayerFromID(room, layer);
            if (found == nullptr) return -1;
            if (room == Run_Room) target = found;
        }
    }
    size_t index = 0;
    while (index < g_systems.size() && g_systems[index]) ++index;
    if (index == g_systems.size()) g_systems.emplace_back();
    g_systems[index] = std::make_unique<RParticleSystem>();
    RParticleSystem& s = *g_systems[index];
    if (g_isNimbar) {
        // With a null target, PlaceElement puts the element at depth 0 in the running room.
        s.elementId = PlaceElement(static_cast<int>(index), target, 0.0f);
        s.destroyAtRoomEnd = !persistent;
        if (layer != -1) {
            s.layerId = layer;
            s.depth = target != nullptr ? static_cast<float>(target->m_depth) : 0.0f;
        }
    }
    return static_cast<int>(index);
}

void ParticleSystem_Clear(int ps) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    // The slot and id stay valid. With no element left, ParticleSystem_AddAllToLayers will place
    // it again, at depth 0 since ClearFields reset it.
    ClearFields(*s);
    if (g_isNimbar) {
        RemoveElement(*s);
        s->layerId = -1;
        s->destroyAtRoomEnd = false;
    }
}

void ParticleSystem_Destroy(int ps) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    RemoveElement(*s);
    // The element is removed before the slot is nulled, and the index becomes free for Create.
    g_systems[static_cast<size_t>(ps)].reset();
}

void ParticleSystem_DestroyAll() {
    // Destroying each system first removes every layer element before the vector is dropped.
    for (size_t i = 0; i < g_systems.size(); ++i) ParticleSystem_Destroy(static_cast<int>(i));
    g_systems.clear();
    g_systems.shrink_to_fit();
}

void ParticleSystem_DrawOrder(int ps, bool oldToNew) {
    if (RParticleSystem* s = ParticleSystem_Get(ps)) s->oldToNew = oldToNew;
}

void ParticleSystem_Position(int ps, float x, float y) {
    if (RParticleSystem* s = ParticleSystem_Get(ps)) s->x = x, s->y = y;
}

void ParticleSystem_AutomaticUpdate(int ps, bool on) {
    if (RParticleSystem* s = ParticleSystem_Get(ps)) s->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int ps, bool on) {
    if (RParticleSystem* s = ParticleSystem_Get(ps)) s->automaticDraw = on;
}

void ParticleSystem_Depth(int ps, float depth) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return;
    s->depth = depth;
    if (!g_isNimbar) return;
    RemoveElement(*s);
    // Moving to a depth drops any layer: the new element sits at that depth and layerId becomes
    // -1.
    s->elementId = PlaceElement(ps, nullptr, depth);
    s->layerId = -1;
}

// A layer that is missing, or in a room that is not running, leaves the
// system at its depth rather than on no layer at all: it stays drawn.
void ParticleSystem_Layer(int ps, int layer) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr || !g_isNimbar) return;
    RemoveElement(*s);
    // layerId is kept even when the layer is not found, so ParticleSystem_AddAllToLayers tries it
    // again in a later room.
    s->layerId = layer;
    CLayer* target = nullptr;
    if (CLayerManager::GetTargetRoomObj() == Run_Room) target = RunLayer(layer);
    s->elementId = PlaceElement(ps, target, s->depth);
}

// ---------------------------------------------------------------------------
// Particles

int ParticleSystem_AddParticles(RParticleSystem& s, float x, float y, int type, int64_t n) {
    // Caps n at the free capacity: with 10 places left and n = 25, 10 particles are made and 10 is
    // returned. With no capacity left, or an unknown type, nothing is made and 0 is returned.
    const int64_t room = kParticleSystemMaxParticles - static_cast<int64_t>(s.particles.size());
    if (n > room) n = room;
    if (n < 1 || !ParticleType_Exists(type)) return 0;
    const size_t first = s.particles.size();
    s.particles.resize(first + static_cast<size_t>(n));
    for (size_t i = first; i < s.particles.size(); ++i) CreateParticle(x, y, type, s.particles[i]);
    return static_cast<int>(n);
}

namespace {

// Adds n particles for a script call, saying on the debug console when the
// system's bound cut the count.
void AddForScript(RParticleSystem& s, float x, float y, int type, int64_t n) {
    const int added = ParticleSystem_AddParticles(s, x, y, type, n);
    // Only reports when particles were actually cut, giving how many were dropped out of how many
    // were asked for.
    if (n > added) ReportFull(n - added, n);
}

} // namespace

void ParticleSystem_Particles_Create(int ps, float x, float y, int type, int n) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) {
        dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    AddForScript(*s, x, y, type, n);
}

void ParticleSystem_Particles_Create_Color(int ps, float x, float y, int type, int colour, int n) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) {
        dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    // The size is recorded before adding, so only the new particles get the colour.
    const size_t first = s->particles.size();
    AddForScript(*s, x, y, type, n);
    for (size_t i = first; i < s->particles.size(); ++i)
        s->particles[i].colour = static_cast<uint32_t>(colour);
}

void ParticleSystem_Particles_Clear(int ps) {
    // Empties the particles but keeps the emitters and settings.
    if (RParticleSystem* s = ParticleSystem_Get(ps)) s->particles = {};
}

int ParticleSystem_Particles_Count(int ps) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    return s != nullptr ? static_cast<int>(s->particles.size()) : 0;
}

// ---------------------------------------------------------------------------
// Emitters

int ParticleSystem_Emitter_Create(int ps) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    if (s == nullptr) return -1;
    size_t em = 0;
    while (em < s->emitters.size() && s->emitters[em].exists) ++em;
    if (em == s->emitters.size()) s->emitters.emplace_back();
    s->emitters[em] = RParticleEmitter{};
    s->emitters[em].exists = true;
    return static_cast<int>(em);
}

bool ParticleSystem_Emitter_Exists(int ps, int em) {
    RParticleEmitter* e = Emitter(ps, em);
    return e != nullptr && e->exists;
}

void ParticleSystem_Emitter_Clear(int ps, int em) {
    if (RParticleEmitter* e = Emitter(ps, em)) {
        // Keeps the exists flag, so clearing a destroyed emitter does not bring it back.
        bool exists = e->exists;
        *e = RParticleEmitter{};
        e->exists = exists;
    }
}

void ParticleSystem_Emitter_Destroy(int ps, int em) {
    // Only the flag is cleared, and ParticleSystem_Emitter_Create can hand the slot out again.
    if (RParticleEmitter* e = Emitter(ps, em)) e->exists = false;
}

void ParticleSystem_Emitter_DestroyAll(int ps) {
    // Empties the vector, so every earlier emitter id is out of range afterwards.
    if (RParticleSystem* s = ParticleSystem_Get(ps)) s->emitters = {};
}

void ParticleSystem_Emitter_Region(int ps, int em, float xmin, float xmax, float ymin, float ymax, int shape,
                                   int distribution) {
    if (RParticleEmitter* e = Emitter(ps, em)) {
        e->xmin = xmin, e->xmax = xmax, e->ymin = ymin, e->ymax = ymax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void ParticleSystem_Emitter_Stream(int ps, int em, int type, int number) {
    if (!ParticleSystem_Exists(ps)) {
        dbg_csol->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    RParticleEmitter* e = Emitter(ps, em);
    if (e == nullptr) {
        dbg_csol->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    e->streamType = type;
    e->number = number;
}

float MyRandom(float lo, float hi, int distribution) {
    const double range = static_cast<double>(hi) - lo;
    // An empty, reversed or NaN range returns lo.
    if (!(range > 0)) return lo;
    // Distributions 1 and 2 use rejection sampling: x is uniform on [-3, 3] and is kept with
    // probability exp(-x²/2), giving a bell shape.
    if (distribution == 1 || distribution == 2) {
        double x;
        do {
            x = (fZQRandom(1.0) - 0.5) * 6.0;
        } while (!(std::exp(-x * x / 2.0) > fZQRandom(1.0)));
        // Distribution 1 centres the bell in the range: x = 0 maps to lo + range / 2.
        if (distribution == 1) return static_cast<float>(lo + range / 6.0 * (x + 3.0));
        // Distribution 2 shifts negative x by 6, so values crowd both ends. With a range of 6, x =
        // 0.5 gives lo + 0.5 and x = -0.5 gives lo + 5.5. Any other distribution is uniform.
        return static_cast<float>(lo + range / 6.0 * (x < 0 ? x + 6.0 : x));
    }
    return static_cast<float>(lo + range * fZQRandom(1.0));
}

void ParticleSystem_Emitter_Burst(int ps, int em, int type, int n) {
    RParticleSystem* s = ParticleSystem_Get(ps);
    RParticleEmitter* e = Emitter(ps, em);
    if (s == nullptr || e == nullptr || !e->exists) return;
    int64_t count = n;
    // A negative n is a chance: n = -5 makes one particle when ChanceOne(5) is true, otherwise
    // none.
    if (count < 0) count = ChanceOne(-count) ? 1 : 0;
    if (count < 1 || !ParticleType_Exists(type)) return;
    const RParticleEmitter em2 = *e;
    const size_t first = s->particles.size();
    const int64_t room = kParticleSystemMaxParticles - static_cast<int64_t>(first);
    // When the system is full or nearly full, the count is cut to the places left and the dropped
    // part is reported. With no room at all, everything is reported and nothing is made.
    if (count > room) {
        ReportFull(count - (room > 0 ? room : 0), count);
        count = room;
    }
    if (count < 1) return;
    for (int64_t i = 0; i < count; ++i) {
        float u, v;
        for (;;) {
            u = MyRandom(0, 1, em2.distribution);
            v = MyRandom(0, 1, em2.distribution);
            // For distribution 2 (except shape 3), one of u or v, picked at random, is replaced by
            // a uniform value, so only one axis is edge-weighted.
            if (em2.distribution == 2 && em2.shape != 3) {
                if (Uniform() >= 0.5f)
                    v = Uniform();
                else
                    u = Uniform();
            }
            // Shape 1 keeps only points inside the ellipse inscribed in the region, and shape 2
            // only points inside the diamond. Rejected points are drawn again.
            if (em2.shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
            if (em2.shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
            break;
        }
        float x = em2.xmin + (em2.xmax - em2.xmin) * u;
        // Shape 3 uses u for both axes, so points lie on the line from (xmin, ymin) to (xmax,
        // ymax).
        float y = em2.ymin + (em2.ymax - em2.ymin) * (em2.shape == 3 ? u : v);
        s->particles.emplace_back();
        CreateParticle(x, y, type, s->particles.back());
    }
}

// ---------------------------------------------------------------------------
// Room changes

void ParticleSystem_AddAllToLayers() {
    if (!g_isNimbar || Run_Room == nullptr) return;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        RParticleSystem* s = g_systems[i].get();
        // Only systems without an element get one: on their layer when the running room has it,
        // otherwise at their depth.
        if (s == nullptr || s->elementId != -1) continue;
        s->elementId = PlaceElement(static_cast<int>(i), RunLayer(s->layerId), s->depth);
    }
}

void ParticleSystem_RemoveAllFromLayers() {
    if (!g_isNimbar) return;
    for (size_t i = 0; i < g_systems.size(); ++i) {
        RParticleSystem* s = g_systems[i].get();
        if (s == nullptr) continue;
        RemoveElement(*s);
        // Every element is removed first, then the systems flagged destroyAtRoomEnd are freed.
        // Persistent systems keep their layerId and depth for ParticleSystem_AddAllToLayers.
        if (s->destroyAtRoomEnd) ParticleSystem_Destroy(static_cast<int>(i));
    }
}

void Particle_AddAllToLayers() {
    ParticleSystem_AddAllToLayers();
}

void Particle_RemoveAllFromLayers() {
    ParticleSystem_RemoveAllFromLayers();
}

// ---------------------------------------------------------------------------
// Start and end

void INITIALIZE_Particle_Main() {
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void FINALIZE_Particle_Main() {
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    // Textures are freed last, after the systems and types that draw with them are gone.
    Part_FreeTextures();
}

void Particles_Reset() {
    // Rooms and their layers are reset on their own; elements are not
    // returned one by one here.
    g_systems.clear();
    g_systems.shrink_to_fit();
    ParticleType_DestroyAll();
    Effects_Reset();
    // Texture ids are dropped here without being freed.
    ParticleDraw_Reset();
}
