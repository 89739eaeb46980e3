// The object runtime as a data file starts it: a header with flag bit 15
// builds the standard objects and `resource` while the file loads, one
// without builds nothing; and `resource` maps names of every kind, a later
// kind (sprites) winning over an earlier one (object types).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "core/values/variables.h"
#include "game_data_writer.h"
#include "header_chunk.h"
#include "model/datafile/game_file.h"
#include "model/datafile/game_header.h"
#include "object_chunk.h"
#include "object_fixture.h"
#include "sprite_chunk.h"
#include "vm/objects/properties.h"
#include "vm/objects/standard_objects.h"

namespace {

// A file with the object types "thing" and "only_object" (indices 0, 1) and
// the sprites "first" and "thing" (indices 0, 1).
std::vector<uint8_t> File(bool runtime) {
    wad::GameDataWriter w;
    wad::HeaderFields header;
    header.flags = runtime ? 0x8000 : 0;
    wad::WriteHeader(w, header);
    wad::SpriteFields sprite;
    sprite.countAfterZero = true; // new-generation data
    std::vector<std::optional<wad::SpriteFields>> sprites(2, sprite);
    sprites[0]->name = "first";
    sprites[1]->name = "thing";
    wad::WriteSprites(w, sprites);
    std::vector<std::optional<wad::ObjectFields>> objects(2, wad::ObjectFields{});
    objects[0]->name = "thing";
    objects[1]->name = "only_object";
    wad::WriteObjects(w, objects, header.version);
    return w.Build();
}

// The fixture releases every object the load made, the global object too.
class ScriptRuntimeLoad : public ObjectModelTest {
protected:
    void TearDown() override {
        g_pGlobal = g_pScopeHead = nullptr;
        ObjectModelTest::TearDown();
    }
    bool Load(bool runtime) {
        m_image = File(runtime);
        Header_Reset();
        return GetResolution(m_image.data(), m_image.size()) && LoadGameData(m_image.data(), m_image.size());
    }
    // The global object's own property, or "<none>".
    std::string Global(const char* name) {
        RValue v;
        JS_GetOwnProperty(g_pGlobal, &v, name);
        if (v.Kind() == VALUE_UNSET) return "<none>";
        if (v.Kind() == VALUE_REAL) return std::to_string(static_cast<int>(v.val));
        return KindName(v.kind);
    }
    std::vector<uint8_t> m_image;
};

TEST_F(ScriptRuntimeLoad, TheHeaderFlagStartsTheRuntimeAndResourceNames) {
    ASSERT_TRUE(Load(true)) << GameData_LastError();
    ASSERT_TRUE(g_fJSGarbageCollection);
    ASSERT_NE(g_pGlobal, nullptr);
    EXPECT_NE(g_ZQJSStandardBuiltInObjectPrototype, nullptr);
    EXPECT_NE(g_pVTObject, nullptr);
    EXPECT_EQ(Global("Object"), "object");
    EXPECT_EQ(Global("vt"), "object");

    RValue resource;
    JS_GetOwnProperty(g_pGlobal, &resource, "resource");
    ASSERT_EQ(resource.Kind(), VALUE_OBJECT);
    const struct {
        const char* name;
        const char* index;
    } cases[] = {{"thing", "1"}, {"first", "0"}, {"only_object", "1"}, {"nothing", "<none>"}};
    for (const auto& c : cases) {
        RValue v;
        JS_GetOwnProperty(resource.pObj, &v, c.name);
        const std::string got = v.Kind() == VALUE_UNSET ? "<none>" : std::to_string(static_cast<int>(v.val));
        EXPECT_EQ(got, c.index) << c.name;
        if (v.Kind() != VALUE_UNSET) {
            EXPECT_EQ(v.flags, RVALUE_FLAG_ENUMERABLE) << c.name;
        }
    }
}

TEST_F(ScriptRuntimeLoad, WithoutTheFlagNothingIsMade) {
    ASSERT_TRUE(Load(false)) << GameData_LastError();
    EXPECT_FALSE(g_fJSGarbageCollection);
    EXPECT_EQ(g_ZQJSStandardBuiltInObjectPrototype, nullptr);
    EXPECT_EQ(JS_Standard_Builtin_Function_Prototype, nullptr);
    EXPECT_EQ(g_pVTObject, nullptr);
    if (g_pGlobal != nullptr) {
        EXPECT_EQ(Global("Object"), "<none>");
        EXPECT_EQ(Global("resource"), "<none>");
    }
}

} // namespace
