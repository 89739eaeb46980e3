// The skeleton file reader: the test skeleton's setup data and animations,
// scale, the colour rule, the numeric locale, and every failure (each with
// its message and nothing kept).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "atlas_host.h"
#include "comma_locale.h"
#include "console_capture.h"
#include "skeleton/runtime/animation.h"
#include "skeleton/runtime/skeleton_json.h"
#include "skeleton_files.h"
#include "temp_save_area.h"

namespace {

// The test atlas with a reader over it.
struct Reading {
    // Each read made through this object uses the scale set here, because it is stored on the
    // reader before any Read; the default of 1 leaves lengths and positions as the file gives
    // them.
    explicit Reading(float scale = 1) {
        const std::string text = wad::TestSkeletonAtlas();
        atlas = spAtlas_create(text.data(), static_cast<int>(text.size()), "", nullptr);
        json = spSkeletonJson_create(atlas);
        json->scale = scale;
    }
    // Disposes the three objects in the reverse of the order they were made: the last skeleton
    // data first, then the reader, then the atlas.
    ~Reading() {
        spSkeletonData_dispose(data);
        spSkeletonJson_dispose(json);
        spAtlas_dispose(atlas);
    }
    // Copying is deleted because the destructor disposes all three pointers, so a copy would
    // dispose them a second time.
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // Disposes the previous result before reading, so a Reading holds at most one skeleton data at
    // a time and pointers from an earlier Read are gone after the next one; on failure the stored
    // data is null and the message is left in json->error.
    spSkeletonData* Read(const std::string& text) {
        spSkeletonData_dispose(data);
        data = spSkeletonJson_readSkeletonData(json, text.c_str());
        return data;
    }

    spAtlas* atlas;
    spSkeletonJson* json;
    spSkeletonData* data = nullptr;
};

// Finds the slot's index by name, then the named attachment in the default skin, and casts it to T
// without checking its type, so the caller must name the right attachment type and check for null
// before use.
template <typename T>
T* Attachment(const spSkeletonData* data, const char* slot, const char* name) {
    return reinterpret_cast<T*>(
        spSkin_getAttachment(data->defaultSkin, spSkeletonData_findSlotIndex(data, slot), name));
}

class SkeletonReader : public QuietTest {};

TEST_F(SkeletonReader, ReadsTheTestSkeletonsSetupData) {
    Reading reading;
    const spSkeletonData* data = reading.Read(wad::TestSkeletonJson());
    ASSERT_NE(data, nullptr) << reading.json->error;
    EXPECT_STREQ(data->version, "3.4.02");
    EXPECT_EQ(data->height, 80);
    ASSERT_EQ(data->bonesCount, 6);
    EXPECT_EQ(data->bones[2]->parent, data->bones[1]);
    EXPECT_EQ(data->bones[2]->rotation, 90);
    EXPECT_EQ(data->bones[3]->inheritScale, 0);
    EXPECT_EQ(data->bones[3]->scaleX, 2);
    EXPECT_EQ(data->bones[0]->scaleY, 1);

    const spSlotData* body = data->slots[0];
    EXPECT_FLOAT_EQ(body->r, 1);
    EXPECT_FLOAT_EQ(body->g, 0);
    // 0.502 within 0.001 fits an alpha byte of 128, since 128 / 255 is about 0.50196.
    EXPECT_NEAR(body->a, 0.502f, 0.001f);
    EXPECT_STREQ(body->attachmentName, "torso");
    EXPECT_EQ(data->slots[1]->blendMode, SP_BLEND_MODE_ADDITIVE);

    const spIkConstraintData* ik = data->ikConstraints[0];
    EXPECT_EQ(ik->bonesCount, 2);
    EXPECT_EQ(ik->bendDirection, -1);
    EXPECT_FLOAT_EQ(ik->mix, 0.5f);
    const spTransformConstraintData* tc = data->transformConstraints[0];
    EXPECT_EQ(tc->offsetX, 4);
    EXPECT_EQ(tc->translateMix, 0);
    EXPECT_EQ(tc->scaleMix, 1);
    const spPathConstraintData* pc = data->pathConstraints[0];
    EXPECT_EQ(pc->target, data->slots[3]);
    EXPECT_EQ(pc->positionMode, SP_POSITION_MODE_FIXED);
    EXPECT_EQ(pc->rotateMode, SP_ROTATE_MODE_CHAIN);
    EXPECT_EQ(pc->position, 5);

    const spRegionAttachment* torso = Attachment<spRegionAttachment>(data, "body", "torso");
    ASSERT_NE(torso, nullptr);
    EXPECT_EQ(torso->x, 2);
    EXPECT_STREQ(torso->path, "torso");
    const spRegionAttachment* alt = Attachment<spRegionAttachment>(data, "body", "torso_alt");
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->width, 32); // the default
    EXPECT_EQ(alt->r, 0);
    EXPECT_EQ(alt->g, 1);

    const spMeshAttachment* mesh = Attachment<spMeshAttachment>(data, "arm", "arm_mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->trianglesCount, 6);
    // A quad: 8 world vertex floats are 4 points of x and y, and 6 triangle indices are two
    // triangles of three.
    EXPECT_EQ(mesh->super.worldVerticesLength, 8);
    EXPECT_EQ(mesh->hullLength, 4);
    EXPECT_EQ(mesh->edgesCount, 4);
    // The arm region is stored rotated: u runs down the page.
    EXPECT_FLOAT_EQ(mesh->uvs[0], 0.5f);
    EXPECT_FLOAT_EQ(mesh->uvs[1], 0.25f);
    // Listed before its parent, the linked mesh still finds it.
    const spMeshAttachment* link = Attachment<spMeshAttachment>(data, "arm", "arm_link");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->parentMesh, mesh);
    // Pointer equality: the linked mesh shares its parent's triangle array rather than holding its
    // own.
    EXPECT_EQ(link->triangles, mesh->triangles);
    EXPECT_EQ(link->inheritDeform, 1);
    EXPECT_FLOAT_EQ(link->uvs[2], 0.25f); // the hand region's own page coordinates

    const spBoundingBoxAttachment* box = Attachment<spBoundingBoxAttachment>(data, "hitbox", "hitbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->super.worldVerticesLength, 6);
    // Three points give worldVerticesLength 6; weighted storage keeps a bone count per point and
    // one bone index per influence, so 7 entries are 3 counts plus 4 influences, and each
    // influence stores x, y and weight, giving 4 × 3 = 12 floats.
    EXPECT_EQ(box->super.bonesCount, 7);
    EXPECT_EQ(box->super.verticesCount, 12);
    const spPathAttachment* rail = Attachment<spPathAttachment>(data, "rail", "rail");
    ASSERT_NE(rail, nullptr);
    // One length per curve, so this path has two curves, the second ending at 100.
    EXPECT_EQ(rail->lengthsLength, 2);
    EXPECT_EQ(rail->lengths[1], 100);
    EXPECT_EQ(rail->constantSpeed, 1);

    ASSERT_EQ(data->eventsCount, 2);
    EXPECT_EQ(data->events[0]->intValue, 1);
    EXPECT_STREQ(data->events[1]->stringValue, "hey");

    ASSERT_EQ(data->animationsCount, 2);
    const spAnimation* walk = spSkeletonData_findAnimation(data, "walk");
    ASSERT_NE(walk, nullptr);
    // Timelines of every kind in the walk animation are counted together; duration is the time of
    // its last key.
    EXPECT_EQ(walk->timelinesCount, 14);
    EXPECT_EQ(walk->duration, 1);
    EXPECT_EQ(spSkeletonData_findAnimation(data, "jump")->duration, 0.5f);
}

// With scale 2, only distances double: bone x and length, region size, mesh vertices, path
// position and translate keys. Rotations and scale factors stay as written.
TEST_F(SkeletonReader, ScaleMultipliesLengthsAndPositionsOnly) {
    Reading reading(2);
    const spSkeletonData* data = reading.Read(wad::TestSkeletonJson());
    ASSERT_NE(data, nullptr) << reading.json->error;
    EXPECT_EQ(data->bones[1]->x, 20);
    EXPECT_EQ(data->bones[1]->length, 40);
    // Rotation is an angle, so it is not scaled.
    EXPECT_EQ(data->bones[2]->rotation, 90);
    EXPECT_EQ(Attachment<spRegionAttachment>(data, "body", "torso_alt")->width, 64);
    EXPECT_EQ(Attachment<spMeshAttachment>(data, "arm", "arm_mesh")->super.vertices[2], 20);
    EXPECT_EQ(data->pathConstraints[0]->position, 10);
    const spAnimation* walk = spSkeletonData_findAnimation(data, "walk");
    // Translate and scale timelines store time, x and y per frame, so frames[4] is the x of the
    // second frame; the type asserts guard the casts at indices 3 and 4.
    const spTranslateTimeline* translate = reinterpret_cast<spTranslateTimeline*>(walk->timelines[3]);
    ASSERT_EQ(translate->super.super.type, SP_TIMELINE_TRANSLATE);
    EXPECT_EQ(translate->frames[4], 20);
    const spScaleTimeline* scale = reinterpret_cast<spScaleTimeline*>(walk->timelines[4]);
    ASSERT_EQ(scale->super.super.type, SP_TIMELINE_SCALE);
    // A scale key is a factor, so it stays 2 while the translate key above doubled.
    EXPECT_EQ(scale->frames[4], 2);
}

// The colour rule: exactly eight hex digits of either case give four channels of byte / 255. Three
// or nine digits, or no text, give -1 in every channel, and a non-hex pair gives -1 only in its
// own channel, as "zz" does for blue in "ff00zz80".
TEST(SkeletonReaderColor, EightHexDigitsOrMinusOne) {
    struct Case {
        const char* text;
        float rgba[4];
    };
    const Case cases[] = {
        {"ff000080", {1, 0, 0, 128 / 255.0f}},  {"FFffFFff", {1, 1, 1, 1}},      {"fff", {-1, -1, -1, -1}},
        {"ff00zz80", {1, 0, -1, 128 / 255.0f}}, {"ff0000801", {-1, -1, -1, -1}}, {nullptr, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE needs text, so the null case is labelled "(none)".
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        float rgba[4];
        spSkeletonJson_readColor(c.text, rgba);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(rgba[i], c.rgba[i], 1e-6f);
    }
}

// Runs only when a locale with a comma decimal point can be made active; the reader must still
// read "0.5" as a half and must leave the process locale as it found it, which the snprintf check
// confirms.
TEST_F(SkeletonReader, DecimalPointsReadTheSameUnderACommaLocale) {
    CommaDecimalLocale comma;
    if (!comma.Active()) GTEST_SKIP() << comma.Why();
    Reading reading;
    const spSkeletonData* data = reading.Read(wad::TestSkeletonJson());
    ASSERT_NE(data, nullptr) << reading.json->error;
    EXPECT_FLOAT_EQ(data->ikConstraints[0]->mix, 0.5f);
    EXPECT_FLOAT_EQ(data->events[1]->floatValue, 0.5f);
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1,5"); // the locale is still the test's
}

// A skeleton of one bone "a" and one slot "s" with the given members after.
std::string Small(const std::string& rest) {
    // The rest is spliced in before the closing brace, so it must begin with a comma to stay valid
    // JSON.
    return R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}])" + rest + "}";
}

// Each case reads with a fresh Reading and ConsoleCapture, so no message or data carries over; a
// failure must return null, leave its message in json->error and print it once to the console.
TEST_F(SkeletonReader, EveryFailureHasItsMessageAndKeepsNothing) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Shared mesh members. The triangle case below drops the last two characters, "2]", and
    // appends "7]", giving triangles [0, 1, 7], with index 7 past the three vertices.
    const std::string mesh = R"("type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2])";
    // Bounding box "b" with vertexCount 2 has five numbers, not four, so it is read as weighted;
    // its first point claims 3 bones, needing more than the five numbers. With vertexCount 1, its
    // one bone index is 5, but the skeleton has only bone "a". The path's three vertices make
    // fewer than two curves, and vertexCount 1000000000 has no vertices to match. A draw order
    // offset of 1 moves the only slot out of range. Region "r" exists but is not a vertex
    // attachment, so the deform reports it as not found.
    const Case cases[] = {
        {R"({"bones": [{"name": "a", "parent": "zz"}]})", "Parent bone not found: zz"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "zz"}]})", "Slot bone not found: zz"},
        {Small(R"(, "ik": [{"name": "k", "bones": ["zz"], "target": "a"}])"), "IK bone not found: zz"},
        {Small(R"(, "ik": [{"name": "k", "bones": ["a"], "target": "zz"}])"), "Target bone not found: zz"},
        {Small(R"(, "transform": [{"name": "t", "bones": ["zz"], "target": "a"}])"),
         "Transform bone not found: zz"},
        {Small(R"(, "transform": [{"name": "t", "bones": ["a"], "target": "yy"}])"),
         "Target bone not found: yy"},
        {Small(R"(, "path": [{"name": "p", "bones": ["zz"], "target": "s"}])"), "Path bone not found: zz"},
        {Small(R"(, "path": [{"name": "p", "bones": ["a"], "target": "zz"}])"), "Target slot not found: zz"},
        {Small(R"(, "skins": {"default": {"s": {"x": {"type": "blob"}}}})"), "Unknown attachment type: blob"},
        {Small(R"(, "skins": {"default": {"s": {"nope": {}}}})"), "Region not found: nope"},
        {Small(R"(, "skins": {"default": {"s": {"l": {"type": "linkedmesh", "path": "hand", "parent": "m",
            "skin": "other"}}}})"),
         "Skin not found: other"},
        {Small(
             R"(, "skins": {"default": {"s": {"l": {"type": "linkedmesh", "path": "hand", "parent": "ghost"}}}})"),
         "Parent mesh not found: ghost"},
        {Small(R"(, "animations": {"x": {"slots": {"zz": {}}}})"), "Slot not found: zz"},
        {Small(R"(, "animations": {"x": {"bones": {"zz": {}}}})"), "Bone not found: zz"},
        {Small(R"(, "animations": {"x": {"slots": {"s": {"wobble": []}}}})"),
         "Invalid timeline type for a slot: wobble"},
        {Small(R"(, "animations": {"x": {"bones": {"a": {"wobble": []}}}})"),
         "Invalid timeline type for a bone: wobble"},
        {Small(R"(, "animations": {"x": {"paths": {"zz": {}}}})"), "Path constraint not found: zz"},
        {Small(R"(, "animations": {"x": {"deform": {"default": {"s": {"zz": []}}}}})"),
         "Attachment not found: zz"},
        {Small(R"(, "animations": {"x": {"events": [{"name": "zz"}]}})"), "Event not found: zz"},
        // Checked at load rather than trusted later:
        {Small(R"(, "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 2,
            "vertices": [3, 0, 1, 1, 1]}}}})"),
         "Weighted vertices run past their list in attachment: b"},
        {Small(R"(, "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 1,
            "vertices": [1, 5, 1, 1, 1]}}}})"),
         "Vertex bone index out of range: b"},
        {Small(R"(, "skins": {"default": {"s": {"m": {)" + mesh.substr(0, mesh.size() - 2) +
               R"(7], "path": "hand", "vertices": [0, 0, 1, 0, 1, 1]}}}})"),
         "Mesh triangle vertex index out of range: m"},
        {Small(R"(, "skins": {"default": {"s": {"p": {"type": "path", "vertexCount": 3,
            "vertices": [0, 0, 1, 1, 2, 2]}}}})"),
         "Path has fewer than two curves: p"},
        {Small(R"(, "skins": {"default": {"s": {"b": {"type": "boundingbox", "vertexCount": 1000000000}}}})"),
         "Vertex count does not match the vertices of attachment: b"},
        {Small(R"(, "animations": {"x": {"drawOrder": [{"offsets": [{"slot": "s", "offset": 1}]}]}})"),
         "Draw order offset out of range: s"},
        {Small(R"(, "skins": {"default": {"s": {"r": {"path": "torso"}}}},
            "animations": {"x": {"deform": {"default": {"s": {"r": []}}}}})"),
         "Attachment not found: r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConsoleCapture capture;
        Reading reading;
        EXPECT_EQ(reading.Read(c.text), nullptr);
        ASSERT_NE(reading.json->error, nullptr);
        EXPECT_STREQ(reading.json->error, c.error);
        // Exact equality also shows that the message is printed once, with the prefix and one
        // newline.
        EXPECT_EQ(std::string(capture.Text()), std::string("Skeleton Error:") + c.error + "\n");
    }
}

// The page image is looked up next to the atlas file, so lastPath must be hero.png in the same
// directory; AtlasHost::Reset first, so a path left by an earlier test cannot pass the check.
TEST_F(SkeletonReader, ReadsTheFilesTheToolWrites) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "skeleton_reader_files";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(wad::WriteTestSkeleton(dir.string()));
    UseAsBundle(dir.string());
    AtlasHost::Reset();
    spAtlas* atlas = spAtlas_createFromFile((dir / "hero.atlas").c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(AtlasHost::lastPath, (dir / "hero.png").string());
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, (dir / "hero.json").c_str());
    ASSERT_NE(data, nullptr) << json->error;
    EXPECT_EQ(data->animationsCount, 2);
    // Disposed in the reverse of the order of creation, as Reading does.
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
    // A missing atlas file yields null rather than an empty atlas.
    EXPECT_EQ(spAtlas_createFromFile((dir / "missing.atlas").c_str(), nullptr), nullptr);
}

// A parse failure quotes the text left from the point where parsing stopped, here "} tail".
TEST_F(SkeletonReader, ParseFailuresFilesAndLongMessages) {
    Reading reading;
    EXPECT_EQ(reading.Read(R"({"bones": [} tail)"), nullptr);
    EXPECT_STREQ(reading.json->error, "Invalid skeleton JSON: } tail");
    EXPECT_EQ(spSkeletonJson_readSkeletonDataFile(reading.json, "/no/such/hero.json"), nullptr);
    EXPECT_STREQ(reading.json->error, "Unable to read skeleton file: /no/such/hero.json");
    // The whole message stops at 255 characters.
    EXPECT_EQ(reading.Read(R"({"bones": [{"name": "a", "parent": ")" + std::string(400, 'x') + "\"}]}"),
              nullptr);
    EXPECT_EQ(std::string(reading.json->error).size(), 255u);
    // A reader serves again after a failure.
    EXPECT_NE(reading.Read(wad::TestSkeletonJson()), nullptr);
    // A successful read clears the previous message back to null.
    EXPECT_EQ(reading.json->error, nullptr);
}

// Unknown IK and transform names are skipped without error and add no timeline, so their keys at
// times 1 and 2 do not lengthen the animation: only the bone rotate is kept, and the duration is
// its 0.5.
TEST_F(SkeletonReader, UnknownIkAndTransformNamesInAnimationsArePassedOver) {
    Reading reading;
    const spSkeletonData* data = reading.Read(Small(R"(, "animations": {"x": {"ik": {"nope": [{"time": 1}]},
            "transform": {"nope": [{"time": 2}]}, "bones": {"a": {"rotate": [{"time": 0.5}]}}}})"));
    ASSERT_NE(data, nullptr) << reading.json->error;
    EXPECT_EQ(data->animations[0]->timelinesCount, 1);
    EXPECT_EQ(data->animations[0]->duration, 0.5f);
}

TEST_F(SkeletonReader, MissingMembersReadAsAbsent) {
    Reading reading;
    // Absent members read as empty or default: the unnamed bone and slot both get the name "", so
    // the slot's bone "", the IK target "" and the skin's slot key "" all resolve, and the IK
    // constraint has no bones.
    const spSkeletonData* data = reading.Read(
        R"({"bones": [{}], "slots": [{"bone": ""}], "ik": [{"target": ""}],
            "skins": {"default": {"": {"torso": {"type": "region"}, "b": {"type": "boundingbox"}}}},
            "events": {"e": {}}})");
    ASSERT_NE(data, nullptr) << reading.json->error;
    EXPECT_STREQ(data->bones[0]->name, "");
    EXPECT_EQ(data->ikConstraints[0]->bonesCount, 0);
    // An event without a string reads as null, not "".
    EXPECT_EQ(data->events[0]->stringValue, nullptr);
}

} // namespace
