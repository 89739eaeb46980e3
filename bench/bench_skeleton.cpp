// The skeletal runtime's pose update and weighted mesh vertices, side by side
// with their floors and a peer. Skeletons of 64 and 256 bones are built in
// code as chains of 8 off one root, every bone turned, scaled and sheared;
// the 256-bone one also carries two two-bone IK constraints.
//
//   floor, composing only:  world = parent world x local, the local 2x3
//                           matrices computed beforehand (no trigonometry);
//   floor, from values:     the local matrix made from rotation, scales and
//                           shears each time (what a pose must do when
//                           animations change the local values), then composed;
//   Cal3D 0.11:             CalSkeleton::calculateState on a core skeleton of
//                           the same tree (quaternions and 3D translations;
//                           no scale or shear), when built with it.
//
// Weighted vertices: 1,000 vertices of 2 weights each through
// spMeshAttachment_computeWorldVertices against a plain loop over the same
// bone table and vertex list.
//
// Animation: spAnimationState_update plus spAnimationState_apply of a track
// cross-fading between two looping animations over 64 bones, each keying
// rotation, translation and scale with 30 keys per bone, against Cal3D's
// mixer blending two cycles of the same bones and keys (blendCycle,
// updateAnimation, updateSkeleton). Reading: a skeleton file text of about
// 1 MB through our JSON reader (Json_create) against json-c's
// json_tokener_parse of the same text.
//
// After the runs the program prints ns per bone and per vertex, µs per
// apply, MB/s, and the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "fake_gl_layer.h"
#include "render/image_decode.h"
#include "render/render_state.h"
#include "render/texture_draw.h"
#include "render/texture_table.h"
#include "render/vertex_batch.h"
#include "skeleton/runtime/animation_state.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/json.h"
#include "skeleton/runtime/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skeleton/skeleton_text_key.h"
#include "skeleton_builder.h"

#include <json-c/json_object.h>
#include <json-c/json_tokener.h>

#if defined(ZQ_BENCH_CAL3D)
#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>
#endif

namespace {

// Length of each chain hanging from the root. ParentOf starts a new chain at every index i with i
// % 8 == 1, so bones 1 to 8, 9 to 16 and onward form separate chains.
constexpr int kChain = 8;
// Vertex count for the mesh runs. With x and y per vertex, the output buffers hold 2,000 floats.
constexpr int kVertices = 1000;

// Bone-local setup values, with rotation and shears in degrees as LocalMatrix reads them. The same
// values feed the runtime skeleton, both floors and, in part, Cal3D, so every run poses one tree.
struct Local {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
};

// Every non-root bone sits 10 units along x and 1 along y from its parent. Rotation cycles through
// 5 to 11 degrees; for example, bone 9 gets 5 + 9 % 7 = 7. Scales and shears are the same for all
// bones.
Local LocalOf(int i) {
    return {i == 0 ? 0.0f : 10.0f, 1.0f, 5.0f + static_cast<float>(i % 7), 1.01f, 0.99f, 1.0f, 2.0f};
}

// The parent index is always smaller than the child's, so one forward pass over the indices meets
// each parent's world transform before its children. For example, 8 gives 7, 9 gives 0 and 10
// gives 9.
int ParentOf(int i) {
    if (i == 0) return -1;
    return i % kChain == 1 ? 0 : i - 1;
}

// Owns a runtime skeleton built from LocalOf and ParentOf. The destructor disposes the skeleton
// before the data it was created from.
struct SkeletonFixture {
    explicit SkeletonFixture(int bones, bool ik) {
        SkeletonBuilder builder;
        for (int i = 0; i < bones; ++i) {
            const Local l = LocalOf(i);
            const std::string name = "b" + std::to_string(i);
            const int parent = ParentOf(i);
            // The parent is looked up by index in the builder's bone array. This works because
            // ParentOf(i) < i, so the parent was added on an earlier pass.
            builder.Bone(name.c_str(), parent < 0 ? nullptr : builder.Data()->bones[parent],
                         {.x = l.x,
                          .y = l.y,
                          .rotation = l.rotation,
                          .scaleX = l.scaleX,
                          .scaleY = l.scaleY,
                          .shearX = l.shearX,
                          .shearY = l.shearY,
                          .length = 10});
        }
        // The IK targets reach index 100, so this branch needs at least 101 bones; only the
        // 256-bone argument pair turns it on. Each constraint bends a two-bone span inside one
        // chain (10–11 in 9–16, 19–20 in 17–24) toward a bone in another chain.
        if (ik) {
            spBoneData** b = builder.Data()->bones;
            builder.Ik("ik1", {b[10], b[11]}, b[40]);
            builder.Ik("ik2", {b[19], b[20]}, b[100]);
        }
        data = builder.Take();
        skeleton = spSkeleton_create(data);
    }
    ~SkeletonFixture() {
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
    }
    spSkeletonData* data;
    spSkeleton* skeleton;
};

// Arguments are (bone count, IK flag). Reading the last bone's worldX keeps the update from being
// optimised away. Items are bones, so the reporter's figure is ns per bone.
void BM_SkeletonPose(benchmark::State& state) {
    const int bones = static_cast<int>(state.range(0));
    SkeletonFixture fixture(bones, state.range(1) != 0);
    for (auto _ : state) {
        spSkeleton_updateWorldTransform(fixture.skeleton);
        benchmark::DoNotOptimize(fixture.skeleton->bones[bones - 1]->worldX);
    }
    state.SetItemsProcessed(state.iterations() * bones);
}
BENCHMARK(BM_SkeletonPose)->Args({64, 0})->Args({256, 0})->Args({256, 1});

// Row-major 2x3 matrix, (a b x) over (c d y), with an implied bottom row of 0 0 1.
struct Affine {
    float a, b, x, c, d, y;
};

// The x axis is turned by rotation + shearX and scaled by scaleX; the y axis is turned by rotation
// + 90 + shearY and scaled by scaleY. 0.017453292 is pi/180. For bone 0, rx = 6°, so a = cos 6° ×
// 1.01 ≈ 1.0045; ry = 97°, so b = cos 97° × 0.99 ≈ -0.121.
Affine LocalMatrix(const Local& l) {
    const float rx = (l.rotation + l.shearX) * 0.017453292f, ry = (l.rotation + 90 + l.shearY) * 0.017453292f;
    return {std::cos(rx) * l.scaleX, std::cos(ry) * l.scaleY, l.x,
            std::sin(rx) * l.scaleX, std::sin(ry) * l.scaleY, l.y};
}

// Parent times child as 3x3 affine matrices. The linear parts multiply, and the child's
// translation is mapped through the parent before the parent's translation is added. The argument
// order matters: swapping p and l gives a different pose.
Affine Compose(const Affine& p, const Affine& l) {
    return {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d, p.a * l.x + p.b * l.y + p.x,
            p.c * l.a + p.d * l.c, p.c * l.b + p.d * l.d, p.c * l.x + p.d * l.y + p.y};
}

// Lower bound: every local matrix is computed once outside the timed loop, so only Compose runs
// per bone.
void BM_FloorComposeOnly(benchmark::State& state) {
    const int bones = static_cast<int>(state.range(0));
    std::vector<int> parents(bones);
    std::vector<Affine> locals(bones), world(bones);
    for (int i = 0; i < bones; ++i) {
        parents[i] = ParentOf(i);
        locals[i] = LocalMatrix(LocalOf(i));
    }
    for (auto _ : state) {
        // The root has no parent, so its world matrix is its local one. The loop then relies on
        // parents[i] < i to read an already-updated parent.
        world[0] = locals[0];
        for (int i = 1; i < bones; ++i) world[i] = Compose(world[parents[i]], locals[i]);
        // DoNotOptimize plus ClobberMemory makes the stores to world observable, so the whole pass
        // is kept.
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bones);
}
BENCHMARK(BM_FloorComposeOnly)->Arg(64)->Arg(256);

// Same pass as the compose-only floor, but LocalMatrix, with its cos and sin calls, runs inside
// the timed loop for every bone.
void BM_FloorFromValues(benchmark::State& state) {
    const int bones = static_cast<int>(state.range(0));
    std::vector<int> parents(bones);
    std::vector<Local> locals(bones);
    std::vector<Affine> world(bones);
    for (int i = 0; i < bones; ++i) {
        parents[i] = ParentOf(i);
        locals[i] = LocalOf(i);
    }
    for (auto _ : state) {
        world[0] = LocalMatrix(locals[0]);
        for (int i = 1; i < bones; ++i) world[i] = Compose(world[parents[i]], LocalMatrix(locals[i]));
        benchmark::DoNotOptimize(world.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bones);
}
BENCHMARK(BM_FloorFromValues)->Arg(64)->Arg(256);

#if defined(ZQ_BENCH_CAL3D)
// Builds the same tree as a Cal3D core skeleton and times calculateState on one skeleton made from
// it. Items are bones, as in the runtime run.
void BM_Cal3D(benchmark::State& state) {
    const int bones = static_cast<int>(state.range(0));
    CalCoreSkeletonPtr core(new CalCoreSkeleton());
    for (int i = 0; i < bones; ++i) {
        const Local l = LocalOf(i);
        CalCoreBone* bone = new CalCoreBone("b" + std::to_string(i));
        bone->setParentId(ParentOf(i));
        bone->setCoreSkeleton(core.get());
        bone->setTranslation(CalVector(l.x, l.y, 0));
        // The rotation about z becomes a quaternion of half the angle; for example, bone 1's 6°
        // becomes (0, 0, sin 3°, cos 3°). Scales and shears are not passed on.
        const float half = l.rotation * 0.017453292f / 2;
        bone->setRotation(CalQuaternion(0, 0, std::sin(half), std::cos(half)));
        const int id = core->addCoreBone(bone);
        // Each child is also added to its parent's child list. The parent already exists because
        // ParentOf(i) < i.
        if (ParentOf(i) >= 0) core->getCoreBone(ParentOf(i))->addChildId(id);
    }
    // The core skeleton's state is computed once, outside the timing, before the CalSkeleton is
    // made from it.
    core->calculateState();
    CalSkeleton skeleton(core.get());
    for (auto _ : state) {
        skeleton.calculateState();
        benchmark::DoNotOptimize(skeleton.getBone(bones - 1)->getTranslationAbsolute().x);
    }
    state.SetItemsProcessed(state.iterations() * bones);
}
BENCHMARK(BM_Cal3D)->Arg(64)->Arg(256);
#endif

// Bones for the vertices: 16 chained bones; vertex i hangs on bones i % 16
// and (i + 5) % 16 with weights 0.25 and 0.75.
struct MeshFixture {
    // The 16-bone skeleton is posed once here. Both mesh runs then read fixed world transforms, so
    // only the vertex work is timed.
    MeshFixture() : skeleton(16, false) {
        spSkeleton_updateWorldTransform(skeleton.skeleton);
        mesh = spMeshAttachment_create("mesh");
        std::vector<int> bones;
        std::vector<float> vertices;
        for (int i = 0; i < kVertices; ++i) {
            // For each vertex, the bone table holds a count of 2, then two bone indices, and the
            // vertex list holds x, y and weight for each bone. For example, vertex 20 gives {2, 4,
            // 9} and (7, 1.5, 0.25), (-2, 6, 0.75).
            bones.insert(bones.end(), {2, i % 16, (i + 5) % 16});
            vertices.insert(vertices.end(), {static_cast<float>(i % 13), 1.5f, 0.25f, -2.0f,
                                             static_cast<float>(i % 7), 0.75f});
        }
        // The tables are copied into SP_MALLOC memory. bonesCount and verticesCount are the
        // lengths of these flat arrays (3,000 ints and 6,000 floats), not the vertex count.
        mesh->super.bones = SP_MALLOC(int, bones.size());
        std::copy(bones.begin(), bones.end(), mesh->super.bones);
        mesh->super.bonesCount = static_cast<int>(bones.size());
        mesh->super.vertices = SP_MALLOC(float, vertices.size());
        std::copy(vertices.begin(), vertices.end(), mesh->super.vertices);
        mesh->super.verticesCount = static_cast<int>(vertices.size());
        // Two output floats per vertex: 2,000 for 1,000 vertices.
        mesh->super.worldVerticesLength = kVertices * 2;
        // The slot is value-initialised, so every field but its bone, set here to the root, is
        // zero.
        slot.bone = skeleton.skeleton->root;
    }
    // Member order matters. skeleton is declared before mesh, so it is built before the
    // constructor body uses it and is destroyed only after the mesh is disposed here.
    ~MeshFixture() { spAttachment_dispose(&mesh->super.super); }
    SkeletonFixture skeleton;
    spMeshAttachment* mesh;
    spSlot slot{};
};

// The output holds kVertices x and y pairs, matching worldVerticesLength. Items are vertices.
void BM_MeshVertices(benchmark::State& state) {
    MeshFixture fixture;
    std::vector<float> out(kVertices * 2);
    for (auto _ : state) {
        spMeshAttachment_computeWorldVertices(fixture.mesh, &fixture.slot, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_MeshVertices);

// Runs over the same bone table, vertex list and posed bones as the runtime call. For vertex 0
// (bones 0 and 5): wx = (0·a0 + 1.5·b0 + worldX0)·0.25 + (-2·a5 + 0·b5 + worldX5)·0.75.
void BM_FloorWeightedSum(benchmark::State& state) {
    MeshFixture fixture;
    const int* table = fixture.mesh->super.bones;
    const float* vertices = fixture.mesh->super.vertices;
    spBone* const* bones = fixture.skeleton.skeleton->bones;
    std::vector<float> out(kVertices * 2);
    for (auto _ : state) {
        // t walks the bone table (count, then indices), and b walks the vertex floats three per
        // weight. Both carry over from one vertex to the next, so they stay in step only while the
        // layout matches MeshFixture's.
        for (int v = 0, t = 0, b = 0; v < kVertices; ++v) {
            float wx = 0, wy = 0;
            const int n = table[t++];
            for (int k = 0; k < n; ++k, ++t, b += 3) {
                const spBone* bone = bones[table[t]];
                wx += (vertices[b] * bone->a + vertices[b + 1] * bone->b + bone->worldX) * vertices[b + 2];
                wy += (vertices[b] * bone->c + vertices[b + 1] * bone->d + bone->worldY) * vertices[b + 2];
            }
            out[v * 2] = wx;
            out[v * 2 + 1] = wy;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_FloorWeightedSum);

// --- Animation: two looping animations cross-fading over 64 bones ---

constexpr int kAnimatedBones = 64;
constexpr int kKeys = 30;
constexpr float kAnimationSeconds = 2;

// Spreads 30 keys evenly from 0 to the 2 s duration: k = 0 gives 0 s, k = 1 gives 2/29 ≈ 0.069 s,
// and k = 29 gives 2 s.
float KeyTime(int k) {
    return kAnimationSeconds * static_cast<float>(k) / (kKeys - 1);
}

// Rotation, translation and scale of every bone, 30 keys each; `phase`
// tells the two animations apart.
spAnimation* MakeAnimation(const char* name, float phase) {
    // Three timelines per bone, 192 for 64 bones, stored at indices b·3, b·3 + 1 and b·3 + 2.
    spAnimation* animation = spAnimation_create(name, kAnimatedBones * 3);
    animation->duration = kAnimationSeconds;
    for (int b = 0; b < kAnimatedBones; ++b) {
        spRotateTimeline* rotate = spRotateTimeline_create(kKeys);
        spTranslateTimeline* translate = spTranslateTimeline_create(kKeys);
        spScaleTimeline* scale = spScaleTimeline_create(kKeys);
        rotate->boneIndex = translate->boneIndex = scale->boneIndex = b;
        for (int k = 0; k < kKeys; ++k) {
            // v lies in [-1, 1], giving rotation up to ±40°, translation (3v, -2v) and scale (1 +
            // 0.1v, 1 - 0.1v). With phase 0, bone 0 and key 0, v = 0: no rotation or offset, and
            // scale 1.
            const float v = std::sin(phase + static_cast<float>(k + b) * 0.3f);
            spRotateTimeline_setFrame(rotate, k, KeyTime(k), v * 40);
            spTranslateTimeline_setFrame(translate, k, KeyTime(k), v * 3, -v * 2);
            spScaleTimeline_setFrame(scale, k, KeyTime(k), 1 + v * 0.1f, 1 - v * 0.1f);
        }
        // &...->super.super stores each typed timeline through its base timeline pointer.
        animation->timelines[b * 3] = &rotate->super.super;
        animation->timelines[b * 3 + 1] = &translate->super.super;
        animation->timelines[b * 3 + 2] = &scale->super.super;
    }
    return animation;
}

void BM_StateApply(benchmark::State& state) {
    SkeletonFixture fixture(kAnimatedBones, false);
    spAnimation* a = MakeAnimation("a", 0);
    spAnimation* b = MakeAnimation("b", 1.5f);
    spAnimationStateData* data = spAnimationStateData_create(fixture.data);
    // So long a mix that both animations stay applied for the whole run.
    spAnimationStateData_setMix(data, a, b, 1e9f);
    spAnimationState* animationState = spAnimationState_create(data);
    // Priming: a is set, advanced 0.3 s and applied once. Then b is set on the same track 0, which
    // starts the cross-fade from a under the mix stored in data.
    spAnimationState_setAnimation(animationState, 0, a, 1);
    spAnimationState_update(animationState, 0.3f);
    spAnimationState_apply(animationState, fixture.skeleton);
    spAnimationState_setAnimation(animationState, 0, b, 1);
    // Each iteration advances one 60 Hz frame, applies the blend of both animations and updates
    // world transforms. Items are iterations, so the reporter's value is ns per apply.
    for (auto _ : state) {
        spAnimationState_update(animationState, 1 / 60.0f);
        spAnimationState_apply(animationState, fixture.skeleton);
        spSkeleton_updateWorldTransform(fixture.skeleton);
        benchmark::DoNotOptimize(fixture.skeleton->bones[kAnimatedBones - 1]->worldX);
    }
    state.SetItemsProcessed(state.iterations());
    // Disposal order is the state, then its state data, then the two animations.
    spAnimationState_dispose(animationState);
    spAnimationStateData_dispose(data);
    spAnimation_dispose(a);
    spAnimation_dispose(b);
}
BENCHMARK(BM_StateApply);

#if defined(ZQ_BENCH_CAL3D)
// The keys carry the same per-key translation and z rotation as MakeAnimation, but no scale.
CalCoreAnimation* MakeCalAnimation(float phase) {
    CalCoreAnimation* animation = new CalCoreAnimation();
    animation->setDuration(kAnimationSeconds);
    for (int b = 0; b < kAnimatedBones; ++b) {
        CalCoreTrack* track = new CalCoreTrack();
        track->create();
        track->setCoreBoneId(b);
        for (int k = 0; k < kKeys; ++k) {
            const float v = std::sin(phase + static_cast<float>(k + b) * 0.3f);
            CalCoreKeyframe* key = new CalCoreKeyframe();
            key->create();
            key->setTime(KeyTime(k));
            key->setTranslation(CalVector(v * 3, -v * 2, 0));
            const float half = v * 40 * 0.017453292f / 2;
            key->setRotation(CalQuaternion(0, 0, std::sin(half), std::cos(half)));
            track->addCoreKeyframe(key);
        }
        animation->addCoreTrack(track);
    }
    return animation;
}

// Core bones get only the rest translation, with no rotation. Both cycles blend at weight 0.5 with
// delay 0, and each iteration advances 1/60 s and updates the skeleton.
void BM_Cal3DMixer(benchmark::State& state) {
    CalCoreModel coreModel("bench");
    CalCoreSkeleton* core = new CalCoreSkeleton();
    for (int i = 0; i < kAnimatedBones; ++i) {
        const Local l = LocalOf(i);
        CalCoreBone* bone = new CalCoreBone("b" + std::to_string(i));
        bone->setParentId(ParentOf(i));
        bone->setCoreSkeleton(core);
        bone->setTranslation(CalVector(l.x, l.y, 0));
        const int id = core->addCoreBone(bone);
        if (ParentOf(i) >= 0) core->getCoreBone(ParentOf(i))->addChildId(id);
    }
    core->calculateState();
    coreModel.setCoreSkeleton(core);
    const int a = coreModel.addCoreAnimation(MakeCalAnimation(0));
    const int b = coreModel.addCoreAnimation(MakeCalAnimation(1.5f));
    CalModel model(&coreModel);
    CalMixer* mixer = model.getMixer();
    mixer->blendCycle(a, 0.5f, 0);
    mixer->blendCycle(b, 0.5f, 0);
    for (auto _ : state) {
        mixer->updateAnimation(1 / 60.0f);
        mixer->updateSkeleton();
        benchmark::DoNotOptimize(
            model.getSkeleton()->getBone(kAnimatedBones - 1)->getTranslationAbsolute().x);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Cal3DMixer);
#endif

// --- Reading: a skeleton file text of about 1 MB ---

const std::string& LargeSkeletonText() {
    // Built once on first use and shared by both readers, so they parse the same text and building
    // it is never timed.
    static const std::string text = [] {
        std::string t = "{\"skeleton\":{\"hash\":\"bench\",\"width\":512.5,\"height\":256},\"bones\":[";
        const int bones = 400;
        for (int i = 0; i < bones; ++i) {
            // The first element of each array or object is written without a leading comma.
            // std::to_string on a double writes six decimals; for example, bone 3's x is 1.500000.
            t += (i > 0 ? ",{\"name\":\"bone" : "{\"name\":\"bone") + std::to_string(i) + "\"";
            if (i > 0) t += ",\"parent\":\"bone" + std::to_string(ParentOf(i)) + "\"";
            t += ",\"x\":" + std::to_string(i * 0.5) + ",\"rotation\":-12.25,\"length\":33.75}";
        }
        t += "],\"animations\":{";
        // Whole animations are appended while the text is under 1 MiB (1,048,576 bytes), so the
        // final size overshoots by up to one animation plus the closing braces.
        for (int a = 0; t.size() < (1u << 20); ++a) {
            t += (a > 0 ? ",\"anim" : "\"anim") + std::to_string(a) + "\":{\"bones\":{";
            for (int i = 0; i < 20; ++i) {
                t += (i > 0 ? ",\"bone" : "\"bone") + std::to_string(i) + "\":{\"rotate\":[";
                for (int k = 0; k < 10; ++k) {
                    t += (k > 0 ? "," : "") + std::string("{\"time\":") + std::to_string(k * 0.0333) +
                         ",\"angle\":" + std::to_string(k * 3.7 - 20) + ",\"curve\":[0.25,0,0.75,1]}";
                }
                t += "]}";
            }
            t += "}}";
        }
        t += "}}";
        return t;
    }();
    return text;
}

void BM_ReadJson(benchmark::State& state) {
    const std::string& text = LargeSkeletonText();
    for (auto _ : state) {
        Json* root = Json_create(text.c_str());
        benchmark::DoNotOptimize(root);
        Json_dispose(root);
    }
    // The bytes processed per iteration are the text length. Google Benchmark turns this into the
    // bytes_per_second counter that the reporter reads.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadJson);

void BM_ReadJsonC(benchmark::State& state) {
    const std::string& text = LargeSkeletonText();
    for (auto _ : state) {
        json_object* root = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(root);
        json_object_put(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadJsonC);

// Keeps each run's time per item (bone or vertex) for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Lets the console reporter print first, then records each run by its full name, e.g.
    // BM_SkeletonPose/64/0. ns per item = 1e9 / items_per_second, so 2e8 items/s gives 5 ns; MB/s
    // = bytes_per_second / 1e6. Runs whose counter is missing or zero are not recorded.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end() && items->second.value > 0)
                m_nsPerItem[run.benchmark_name()] = 1e9 / items->second.value;
            const auto bytes = run.counters.find("bytes_per_second");
            if (bytes != run.counters.end() && bytes->second.value > 0)
                m_megabytesPerSecond[run.benchmark_name()] = bytes->second.value / 1e6;
        }
    }

    // Prints only lines whose runs were recorded. A missing peer reads as 0: Cal3D not built, or
    // any run filtered out.
    void PrintRatios() const {
        std::printf("\nns per bone or vertex, and ratios:\n");
        Ratio("pose, 64 bones", "BM_SkeletonPose/64/0", "BM_FloorComposeOnly/64", "BM_FloorFromValues/64",
              "BM_Cal3D/64");
        Ratio("pose, 256 bones", "BM_SkeletonPose/256/0", "BM_FloorComposeOnly/256", "BM_FloorFromValues/256",
              "BM_Cal3D/256");
        // The IK run is compared with the plain 256-bone floors, which have no constraints.
        Ratio("pose, 256 bones + 2 IK", "BM_SkeletonPose/256/1", "BM_FloorComposeOnly/256",
              "BM_FloorFromValues/256", "BM_Cal3D/256");
        const double mesh = Get("BM_MeshVertices"), floor = Get("BM_FloorWeightedSum");
        if (mesh > 0 && floor > 0)
            std::printf("  weighted vertices: %.2f ns per vertex; plain loop %.2f ns (ratio %.2f)\n", mesh,
                        floor, mesh / floor);
        // Both runs count one item per iteration, so ns per item / 1000 is µs per apply.
        const double apply = Get("BM_StateApply") / 1000, cal = Get("BM_Cal3DMixer") / 1000;
        if (apply > 0) {
            std::printf("  update + apply, 64 bones cross-fading: %.2f us per apply", apply);
            if (cal > 0) std::printf("; Cal3D mixer %.2f us (ratio %.2f, goal <= 1)", cal, apply / cal);
            std::printf("\n");
        }
        const auto ours = m_megabytesPerSecond.find("BM_ReadJson");
        const auto peer = m_megabytesPerSecond.find("BM_ReadJsonC");
        if (ours != m_megabytesPerSecond.end() && peer != m_megabytesPerSecond.end())
            std::printf("  reading %.2f MB of skeleton JSON: %.1f MB/s; json-c tokener %.1f MB/s (ratio "
                        "%.2f, goal >= 1)\n",
                        LargeSkeletonText().size() / 1e6, ours->second, peer->second,
                        ours->second / peer->second);
    }

private:
    // Returns 0 for a run that was not recorded, which callers treat as absent.
    double Get(const std::string& name) const {
        const auto found = m_nsPerItem.find(name);
        return found == m_nsPerItem.end() ? 0 : found->second;
    }

    void Ratio(const char* what, const char* ours, const char* compose, const char* values,
               const char* cal3d) const {
        const double o = Get(ours), c = Get(compose), v = Get(values), p = Get(cal3d);
        // Without our own run the line is skipped. A missing floor shows ratio 0, and a missing
        // Cal3D run drops the Cal3D part.
        if (o <= 0) return;
        std::printf("  %s: %.2f ns per bone; composing only %.2f (ratio %.2f); from values %.2f (ratio %.2f)",
                    what, o, c, c > 0 ? o / c : 0, v, v > 0 ? o / v : 0);
        if (p > 0) std::printf("; Cal3D %.2f (ratio %.2f)", p, o / p);
        std::printf("\n");
    }

    std::map<std::string, double> m_nsPerItem;
    std::map<std::string, double> m_megabytesPerSecond;
};

// Drawing: 200 skeleton instances of 20 region attachments (4,000 quads)
// posed and drawn per frame on the null device layer, beside the same 4,000
// quads drawn as plain sprites through the texture drawing the sprite path
// uses. Batch-side time per frame, draw calls per frame, and the ratio.
void BM_SkeletonDrawVsSprites(benchmark::State& state) {
    // Uses the null device layer. The render state is reset and flushed before any drawing.
    const FakeGLLayer device{FakeGLLayer::kNull};
    g_States.Reset();
    g_States.Flush();
    // One 16 × 16 texture of a single colour is encoded to PNG. The run is skipped if encoding
    // fails.
    std::vector<uint32_t> pixels(16 * 16, 0xFF40A0E0u);
    uint8_t* png = nullptr;
    size_t pngLength = 0;
    if (!PNG_EncodeRGBA(pixels.data(), 16, 16, &png, &pngLength)) {
        state.SkipWithError("no PNG");
        return;
    }
    // Skeleton JSON: a root with 20 bones b0 to b19 under it (bone i at x = 3i, rotated 7i
    // degrees), one slot per bone showing a 16 × 16 region r, and an animation turning b0 from 0
    // to 90 degrees over 1 s.
    std::string json = R"({"bones": [{"name": "root"})";
    std::string slots, skin;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        json += R"(, {"name": "b)" + n + R"(", "parent": "root", "x": )" + std::to_string(i * 3) +
                R"(, "rotation": )" + std::to_string(i * 7) + "}";
        slots += std::string(i ? ", " : "") + R"({"name": "s)" + n + R"(", "bone": "b)" + n +
                 R"(", "attachment": "r"})";
        skin += std::string(i ? ", " : "") + R"("s)" + n + R"(": {"r": {"width": 16, "height": 16}})";
    }
    json +=
        R"(], "slots": [)" + slots + R"(], "skins": {"default": {)" + skin +
        R"(}}, "animations": {"spin": {"bones": {"b0": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}}}})";
    // Atlas text for one 16 × 16 page holding region r at its origin, the name the skin's
    // attachments use.
    const std::string atlas =
        "\np.png\nsize: 16,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "r\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
        "  index: -1\n";
    // The payload is laid out as JSON, then atlas, then PNG bytes. The two texts are scrambled in
    // place separately, each by its own length, and those three lengths are what the sprite is
    // given.
    std::string payload = json + atlas;
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(payload.data()), json.size());
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(payload.data() + json.size()), atlas.size());
    payload.append(reinterpret_cast<const char*>(png), pngLength);
    // append copies the PNG bytes, so the encoder's buffer can be freed here.
    ZQ_Free(png);
    double skeletonMs = 0, spriteMs = 0;
    int64_t skeletonCalls = 0, spriteCalls = 0;
    {
        CSkeletonSprite sprite(payload.data(), static_cast<unsigned>(json.size()),
                               static_cast<unsigned>(atlas.size()), static_cast<unsigned>(pngLength), 16, 16);
        if (!sprite.HasData()) {
            state.SkipWithError("no skeleton");
            return;
        }
        std::vector<std::unique_ptr<CSkeletonInstance>> instances;
        for (int i = 0; i < 200; ++i) instances.push_back(std::make_unique<CSkeletonInstance>(&sprite));
        // The first atlas page's texture id. The sprite path draws it, so both paths use the same
        // texture.
        const int texture = SkeletonPage_TextureId(sprite.Atlas()->pages->texture);
        int frame = 0;
        for (auto _ : state) {
            ++frame;
            // Each path is timed with steady_clock and its draw calls counted as the change in
            // g_numVertexBatches. The framework's own time covers both paths together.
            auto start = std::chrono::steady_clock::now();
            int before = g_numVertexBatches;
            for (int i = 0; i < 200; ++i) {
                CSkeletonInstance& s = *instances[static_cast<size_t>(i)];
                // Instances form a 20-column grid, 30 apart in x and 40 in y; for example,
                // instance 45 sits at (150, 80). frame rises by one each iteration.
                s.SetAnimationTransform(frame, static_cast<float>(i % 20) * 30.0f,
                                        static_cast<float>(i / 20) * 40.0f, 1.0f, 1.0f, 0.0f, nullptr);
                CSkeletonSprite::DrawSkeleton(s.Skeleton(), 0xFFFFFF, 1.0f);
            }
            // The flush is inside the measured span, so batches still pending after the last draw
            // are timed and counted.
            Graphics::Flush();
            skeletonMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            skeletonCalls += g_numVertexBatches - before;

            start = std::chrono::steady_clock::now();
            before = g_numVertexBatches;
            // 4,000 quads in an 80-column grid of 8-unit steps, with rotation (i % 7) × 0.1. The
            // last quad, i = 3999, lands at (632, 392).
            for (int i = 0; i < 4000; ++i)
                GR_Texture_Draw(texture, 8, 8, static_cast<float>(i % 80) * 8.0f,
                                static_cast<float>(i / 80) * 8.0f, 1.0f, 1.0f,
                                static_cast<float>(i % 7) * 0.1f, 0xFFFFFF, 1.0f);
            Graphics::Flush();
            spriteMs +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            spriteCalls += g_numVertexBatches - before;
        }
    }
    // Totals are divided by the iteration count: milliseconds × 1000 / n is µs per frame. The
    // ratio is skeleton time over sprite time, or 0 if sprite time is 0.
    const double n = static_cast<double>(state.iterations());
    state.counters["skeleton_us_per_frame"] = skeletonMs * 1000.0 / n;
    state.counters["sprite_us_per_frame"] = spriteMs * 1000.0 / n;
    state.counters["ratio"] = spriteMs > 0 ? skeletonMs / spriteMs : 0.0;
    state.counters["skeleton_draw_calls"] = static_cast<double>(skeletonCalls) / n;
    state.counters["sprite_draw_calls"] = static_cast<double>(spriteCalls) / n;
    std::printf(
        "skeleton draw: %.1f us/frame, sprite path %.1f us/frame, ratio %.2f, draw calls %.1f vs %.1f\n",
        skeletonMs * 1000.0 / n, spriteMs * 1000.0 / n, spriteMs > 0 ? skeletonMs / spriteMs : 0.0,
        static_cast<double>(skeletonCalls) / n, static_cast<double>(spriteCalls) / n);
    GR_Texture_Init();
}
BENCHMARK(BM_SkeletonDrawVsSprites)->Unit(benchmark::kMicrosecond);

} // namespace

// The custom reporter records every run's counters while printing as usual. PrintRatios must come
// after RunSpecifiedBenchmarks, once every run is recorded.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
