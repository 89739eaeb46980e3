// Every reader of a script's or a data file's name takes the file from the
// save area or the bundle and from nowhere else: the same file given by an
// absolute path outside both, or by a name that climbs out with "../", is
// not read. Skeletons added at run time find their JSON, atlas and page
// images the same way, and an atlas page may not name a file elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/os/ini_file.h"
#include "core/os/load_save.h"
#include "core/values/buffer_table.h"
#include "core/values/stream.h"
#include "function_call.h"
#include "gl_device_fixture.h"
#include "image_fixtures.h"
#include "library/library_builtins.h"
#include "render/shader.h"
#include "skeleton_files.h"
#include "sprites/background_table.h"
#include "sprites/font.h"
#include "sprites/font_table.h"
#include "sprites/sprite_table.h"
#include "temp_save_area.h"
#include "world/step/async_events.h"

namespace {

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const char kVertexBody[] =
    "attribute vec3 in_Position;\n"
    "void main() { gl_Position = vt_Matrices[MATRIX_WORLD_VIEW_PROJECTION] * vec4(in_Position, 1.0); }\n";
const char kFragmentBody[] = "void main() { gl_FragColor = texture2D(vt_BaseTexture, vec2(0.0)); }\n";

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Png() {
    const std::vector<uint8_t> png = MakePng({2, 2, 6, 8, false, {}, {}, std::vector<uint8_t>(16, 0xC0)});
    return std::string(png.begin(), png.end());
}

void Put(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

bool WriteSkeleton(const std::string& dir) {
    std::filesystem::create_directories(dir);
    return wad::WriteTestSkeleton(dir);
}

// Runs in another current folder while it lives.
class InFolder {
public:
    explicit InFolder(const std::string& dir) : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(m_previous); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_previous;
};

// Where the file under test lies, and the name a script gives for it.
enum class Place { Outside, Climbing, SaveArea, Bundle };

struct Reader {
    const char* what;
    const char* file;
    std::string (*bytes)();
    // True when the reader took the file's contents.
    bool (*read)(const char* name);
};

int BufferHolding(int size) {
    return static_cast<int>(Num(Call("buffer_create", {size, eBuffer_Format_Grow, 1})));
}

const Reader kReaders[] = {
    {"ini_open", "probe.ini", [] { return std::string("[s]\nk=found\n"); },
     [](const char* name) {
         IniFile ini(name, true);
         return std::string(ini.ReadString("s", "k", "")) == "found";
     }},
    {"buffer_load_async", "probe.bin", [] { return std::string("FOUND"); },
     [](const char* name) {
         const int b = BufferHolding(1);
         Call("buffer_load_async", {b, name, 0, -1});
         HandleAsyncEvents();
         const IBuffer* buffer = GetIBuffer(b);
         return buffer != nullptr && buffer->Size() == 5 &&
                std::string(reinterpret_cast<const char*>(buffer->Data()), 5) == "FOUND";
     }},
    {"memory stream", "probe.dat", [] { return std::string("FOUND"); },
     [](const char* name) {
         CStream stream(0);
         stream.LoadFromFile(name, 0);
         return stream.GetSize() == 5;
     }},
    {"sprite_add", "probe.png", Png,
     [](const char* name) { return Sprite_Add(name, 1, false, false, false, true, 0, 0) >= 0; }},
    {"background_add", "probe.png", Png,
     [](const char* name) { return Background_Add(name, false, false, true) >= 0; }},
    {"font_add", "probe.ttf", [] { return FileBytes(kSystemFont); },
     [](const char* name) {
         const CFontVT* font = Font_Data(Font_Add(name, 12, false, false, 32, 127));
         return font != nullptr && font->GlyphCount() > 0;
     }},
    {"shader files", "probe.vsh", [] { return std::string(kVertexBody); },
     [](const char* name) { return Shader_Load(name, "legit.fsh") != -1; }},
};

class ReadPaths : public GLDeviceTest {
protected:
    void SetUp() override {
        GLDeviceTest::SetUp();
        InitBufferFunctions();
        outside = std::filesystem::path(area.Bundle()).parent_path().parent_path().string() + "/outside/";
        area.PutBundleFile("legit.fsh", kFragmentBody);
    }

    // Puts the file in its place and gives the name a script would use.
    std::string Place(::Place place, const char* file, const std::string& bytes) {
        switch (place) {
            case Place::Outside: Put(outside + file, bytes); return outside + file;
            case Place::Climbing: Put(outside + file, bytes); return std::string("../outside/") + file;
            case Place::SaveArea: area.PutSaveFile(file, bytes); return file;
            case Place::Bundle: area.PutBundleFile(file, bytes); return file;
        }
        return {};
    }

    TempSaveArea area;
    std::string outside;
};

} // namespace

TEST_F(ReadPaths, EveryReaderTakesTheSaveAreaAndTheBundleOnly) {
    struct Where {
        ::Place place;
        const char* label;
        bool read;
    };
    const Where kPlaces[] = {{Place::Outside, "an absolute path outside", false},
                             {Place::Climbing, "a name climbing out", false},
                             {Place::SaveArea, "the save area", true},
                             {Place::Bundle, "the bundle", true}};
    for (const Reader& reader : kReaders) {
        for (const Where& where : kPlaces) {
            const std::string name = Place(where.place, reader.file, reader.bytes());
            EXPECT_EQ(reader.read(name.c_str()), where.read) << reader.what << " from " << where.label;
            std::filesystem::remove(outside + reader.file);
            std::filesystem::remove(area.Bundle() + reader.file);
            LoadSave::RemoveSaveFile(reader.file);
        }
    }
}

// The JSON and the atlas of a skeleton added at run time come from where
// sprite_add found them, not from the folder the program was started in.
TEST_F(ReadPaths, SkeletonsAddedAtRunTimeComeFromTheSaveAreaOrTheBundle) {
    ASSERT_TRUE(WriteSkeleton(area.Bundle() + "bundled"));
    EXPECT_GE(Sprite_Add("bundled/hero.json", 1, false, false, false, true, 0, 0), 0);

    const std::string made = outside + "made";
    ASSERT_TRUE(WriteSkeleton(made));
    for (const char* file : {"hero.json", "hero.atlas", "hero.png"})
        area.PutSaveFile(std::string("saved/") + file, FileBytes(made + "/" + file));
    EXPECT_GE(Sprite_Add("saved/hero.json", 1, false, false, false, true, 0, 0), 0);

    // Started from a folder that holds files of the same names, the files
    // there are not the ones taken: the bundle's atlas is damaged.
    ASSERT_TRUE(WriteSkeleton(made + "/bundled"));
    Put(area.Bundle() + "bundled/hero.atlas", "\nhero.png\nsize: 64,64\nformat: RGBA8888\n");
    InFolder started(made);
    EXPECT_EQ(Sprite_Add("bundled/hero.json", 1, false, false, false, true, 0, 0), -1);
}

TEST_F(ReadPaths, AnAtlasPageMayNotNameAFileElsewhere) {
    ASSERT_TRUE(WriteSkeleton(area.Bundle() + "skel"));
    Put(outside + "page.png", FileBytes(area.Bundle() + "skel/hero.png"));
    const std::string atlas = FileBytes(area.Bundle() + "skel/hero.atlas");
    ASSERT_EQ(atlas.rfind("\nhero.png\n", 0), 0u) << atlas;
    // Started in the bundle, so that the skeleton's own files are found
    // however they are looked for.
    InFolder started(area.Bundle());
    const std::string pages[] = {outside + "page.png", "../../outside/page.png",
                                 "sub/../../../outside/page.png", "..\\..\\outside\\page.png"};
    for (const std::string& page : pages) {
        Put(area.Bundle() + "skel/hero.atlas", "\n" + page + atlas.substr(9));
        EXPECT_EQ(Sprite_Add("skel/hero.json", 1, false, false, false, true, 0, 0), -1) << page;
    }
    // A page in a folder below the atlas is fine.
    Put(area.Bundle() + "skel/pages/hero.png", FileBytes(area.Bundle() + "skel/hero.png"));
    Put(area.Bundle() + "skel/hero.atlas", "\npages/hero.png" + atlas.substr(9));
    EXPECT_GE(Sprite_Add("skel/hero.json", 1, false, false, false, true, 0, 0), 0);
}
