// corvane-wad: writes game data files with the data-file writer.
//   corvane-wad sample OUT    a minimal valid data file (header and strings)
//   corvane-wad paths OUT     the minimal file with a path chunk: straight,
//                             smooth, closed and empty entries (the path
//                             fuzz target's seed)
//   corvane-wad code OUT      the minimal file with scripts, global code,
//                             code entries with reference chains, variables
//                             and functions in the newer layout
//   corvane-wad oldcode OUT   the same in the older layout (header version 14)
//   corvane-wad objects OUT   the code file with object types (parents,
//                             inherited, key and collision events, physics)
//                             and timelines (the game-file fuzz target's seed)
//   corvane-wad bytecode OUT  a small game whose code is bytecode: scripts,
//                             global code, objects with events, a timeline
//                             and a room with creation code (the runner's
//                             tests and the bytecode game fuzz target's seed)
//   corvane-wad bytecode-gc OUT  the same game asking for the script-object
//                             collector
//   corvane-wad rooms OUT     the minimal file with a room order and a room
//                             chunk: rooms with views, backgrounds, stored
//                             instances and tiles, and an empty number
//   corvane-wad layers OUT    the rooms file with a room whose layer list
//                             holds every layer type: background, instances,
//                             tiles and sprites, a tilemap and an unknown one
//   corvane-wad skeleton DIR  the test skeleton: hero.json, hero.atlas and
//                             its page hero.png
//   corvane-wad seeds DIR     every fuzz target's starting inputs, in
//                             DIR/<target>/ (the fuzz build writes them)
//   corvane-wad game MANIFEST OUT
//                             the game's own data file from its manifest
//                             (games/corvane/assets/game.manifest) and the art
//                             and sounds beside it; its code entries name the
//                             game's compiled functions
//   corvane-wad game-bytecode MANIFEST SCRIPT_DIR OUT
//                             the same file with each code entry compiled
//                             from SCRIPT_DIR/NAME.script (tools/lib/
//                             script_compiler.h), for corvane-runner, and
//                             beside it the debug-information file (OUT's
//                             name with ".zqdebug"): each entry's line table
//                             and script text
//   corvane-wad header MANIFEST OUT
//                             a C++ header of the game's resource ids by name
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "background_chunk.h"
#include "bytecode_asm.h"
#include "bytecode_game.h"
#include "code_chunks.h"
#include "core/base/crc32.h"
#include "core/base/memory_manager.h"
#include "core/values/ref_string.h"
#include "data/ds_grid.h"
#include "data/ds_list.h"
#include "data/ds_map.h"
#include "data/ds_priority.h"
#include "data/ds_queue.h"
#include "data/ds_stack.h"
#include "debug_info_file.h"
#include "extension_chunk.h"
#include "font_chunk.h"
#include "game_data_writer.h"
#include "game_manifest.h"
#include "header_chunk.h"
#include "object_chunk.h"
#include "old_stream_forms.h"
#include "options_chunk.h"
#include "path_chunk.h"
#include "render/image_decode.h"
#include "room_chunk.h"
#include "script_game.h"
#include "skeleton/skeleton_text_key.h"
#include "skeleton_files.h"
#include "sound_chunks.h"
#include "sprite_chunk.h"
#include "texture_chunks.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: corvane-wad sample OUT\n       corvane-wad paths OUT\n"
                         "       corvane-wad code OUT\n       corvane-wad oldcode OUT\n"
                         "       corvane-wad bytecode OUT\n       corvane-wad bytecode-gc OUT\n"
                         "       corvane-wad objects OUT\n       corvane-wad rooms OUT\n"
                         "       corvane-wad layers OUT\n       corvane-wad skeleton DIR\n"
                         "       corvane-wad seeds DIR\n"
                         "       corvane-wad game MANIFEST OUT\n"
                         "       corvane-wad game-bytecode MANIFEST SCRIPT_DIR OUT\n"
                         "       corvane-wad header MANIFEST OUT\n"
                         "       corvane-wad zqs VERSION OUT.zqs\n");
    return 2;
}

void AddPaths(wad::GameDataWriter& writer) {
    wad::PathFields straight;
    straight.name = "path_straight";
    straight.points = {{0, 0, 100}, {100, 0, 50}, {100, 80, 150}};
    wad::PathFields smooth;
    smooth.name = "path_smooth";
    smooth.kind = 1;
    smooth.closed = 1;
    smooth.precision = 8;
    smooth.points = {{0, 0, 100}, {200, 0, 100}, {200, 200, 100}, {0, 200, 100}};
    wad::PathFields odd;
    odd.name = "path_odd";
    odd.kind = 7;
    odd.precision = 20;
    odd.points = {{5, 5, 0}};
    wad::WritePaths(writer, {straight, std::nullopt, smooth, odd});
}

// Two extension packages and an empty slot: a file at its defaults, a file
// with init and final functions and functions of every argument form (none,
// texts, more than sixteen types, any number), and a package of the maker's
// own folder (the extension fuzz target's seed).
void AddExtensions(wad::GameDataWriter& writer) {
    wad::ExtensionFileFields file;
    file.fileName = "corvane_ext_test.dll";
    file.initFunction = "ext_init_fn";
    file.finalFunction = "ext_final_fn";
    wad::ExtensionFunctionFields init;
    init.name = "ext_init_fn";
    init.externalName = "ext_init";
    wad::ExtensionFunctionFields join;
    join.name = "ext_join_text";
    join.id = 1;
    join.kind = 11;
    join.returnType = 1;
    join.externalName = "ext_join";
    join.argCount = 2;
    join.argTypes = {1, 2};
    wad::ExtensionFunctionFields wide = join;
    wide.name = "ext_wide";
    wide.id = 2;
    wide.argCount = 18;
    wide.argTypes.assign(18, 2);
    wad::ExtensionFunctionFields any = init;
    any.name = "ext_any";
    any.id = 3;
    any.argCount = -1;
    file.functions = {init, join, wide, any};
    wad::ExtensionPackageFields mine;
    mine.folder = "mine";
    mine.name = "Mine";
    mine.className = "MineClass";
    mine.files = {std::nullopt, file};
    wad::ExtensionPackageFields maker;
    maker.folder = "TarvoGames";
    maker.files = {file};
    wad::WriteExtensions(writer, {mine, std::nullopt, maker});
}

// Two scripts and global code; one code entry refers to "a" and "b" and
// calls "fuzz_fn" (the names the game-file fuzz target's compiled record and
// built-ins know), the other is older-layout bytecode with comparisons and
// operands of every size.
void AddCode(wad::GameDataWriter& writer, wad::CodeLayout layout) {
    wad::ScriptFields first;
    first.name = "scr_first";
    first.codeIndex = 0;
    wad::ScriptFields second;
    second.name = "scr_second";
    second.codeIndex = 1;
    wad::WriteScripts(writer, {first, std::nullopt, second});
    wad::WriteGlobalScripts(writer, {2});
    wad::CodeFields code;
    code.layout = layout;
    code.entries.push_back(
        {"vtl_Script_scr_first",
         {0x45050000, 0xA0000000, 0xC5050000, 0x20000000, 0x45050000, 0xA0000000, 0xD9020000, 0},
         2,
         1,
         0});
    code.entries.push_back({"vtl_Script_scr_second",
                            {0x53000000, 0x10000000, 0x40000000, 0, 0, 0x41030000, 1, 2, 0x1F000000},
                            0,
                            0,
                            0});
    // The global initialisation code: an entry without bytecode, so that
    // the entries name the fuzz target's compiled functions one for one.
    code.entries.push_back({"vtl_Global_setup", {}, 0, 0, 0});
    code.references = {{wad::ReferenceKind::Variable, "a", 0, 0, std::nullopt},
                       {wad::ReferenceKind::Variable, "b", 0, 2, std::nullopt},
                       {wad::ReferenceKind::Variable, "a", 0, 4, std::nullopt},
                       {wad::ReferenceKind::Function, "fuzz_fn", 0, 6, std::nullopt}};
    wad::WriteCode(writer, code);
    wad::VariablesFields variables;
    variables.layout = layout;
    variables.globals = 2;
    variables.instances = 2;
    variables.variables = {
        {"a", -1, 0, std::nullopt}, {"b", -5, 1, std::nullopt}, {"arguments", -6, -6, std::nullopt}};
    wad::WriteVariables(writer, variables, &code);
    wad::FunctionsFields functions;
    functions.layout = layout;
    functions.functions = {{"fuzz_fn", std::nullopt}, {"scr_second", std::nullopt}};
    functions.locals = {{"vtl_Script_scr_first", {"i", "j"}}};
    wad::WriteFunctions(writer, functions, &code);
}

// Three generations of parents with Create in each and Step in the eldest;
// a type colliding with the middle one and with a wall; key events above
// 128; a physics body; an empty slot. Two timelines, one slot empty between.
void AddObjects(wad::GameDataWriter& writer, uint8_t version) {
    auto object = [](const char* name, int32_t parent, std::vector<std::vector<wad::EventFields>> events) {
        wad::ObjectFields o;
        o.name = name;
        o.parent = parent;
        o.events = std::move(events);
        return o;
    };
    wad::ObjectFields body = object("obj_body", -1, {{{0, 2}}});
    body.physics = 1;
    body.shape = 1;
    body.points = {{0, 0}, {16, 0}, {16, 16}};
    wad::WriteObjects(writer,
                      {object("obj_grand", -1, {{{0, 2}}, {}, {}, {{0, 2}}}),
                       object("obj_parent", 0, {{{0, 2}}}),
                       object("obj_child", 1, {{{0, 2}}, {}, {}, {{1, 2}}}),
                       object("obj_hit", -1, {{}, {}, {}, {}, {{1, 2}, {5, 2}}, {{200, 2}}, {}, {{10, 2}}}),
                       std::nullopt, object("obj_wall", -1, {}), body},
                      version);
    wad::TimeLineFields timeline;
    timeline.name = "tl_intro";
    timeline.moments = {{0, 2}, {30, 2}, {60, std::nullopt}};
    wad::TimeLineFields bare;
    bare.name = "tl_bare";
    wad::WriteTimeLines(writer, {timeline, std::nullopt, bare});
}

void AddRooms(wad::GameDataWriter& writer) {
    wad::RoomFields first;
    first.name = "room_first";
    first.caption = "First";
    first.flags = 0x00010001;
    wad::RoomViewFields view;
    view.visible = 1;
    first.views = std::vector<wad::RoomViewFields>{view};
    first.backgrounds = std::vector<wad::RoomBackgroundFields>{wad::RoomBackgroundFields{}};
    wad::RoomInstanceFields a, skipped, b;
    a.id = 100001;
    a.code = 0;
    skipped.object = -1;
    skipped.id = 100002;
    b.id = 100003;
    b.x = 32;
    b.colour = 0x80FFFFFF;
    first.instances = std::vector<wad::RoomInstanceFields>{a, skipped, b};
    wad::RoomTileFields tile;
    tile.id = 10000001;
    first.tiles = std::vector<wad::RoomTileFields>{tile};
    wad::RoomFields second;
    second.name = "room_second";
    second.flags = 0x00000004;
    second.physics = 1;
    wad::WriteRooms(writer, {first, std::nullopt, second});
}

// A room of record format 2 with one layer of each type; its instances
// layer lists the stored instance, an id without one, and -1.
wad::RoomFields LayeredRoom() {
    wad::RoomFields room;
    room.name = "room_layers";
    room.flags = 0x00020000;
    wad::RoomInstanceFields stored;
    stored.id = 100010;
    room.instances = std::vector<wad::RoomInstanceFields>{stored};
    wad::RoomLayerFields back;
    back.name = "Background";
    back.id = 1;
    back.type = 1;
    back.depth = 1000;
    back.bgSprite = 0;
    back.bgColour = 0x80FFFFFF;
    wad::RoomLayerFields instances;
    instances.name = "Instances";
    instances.id = 2;
    instances.type = 2;
    instances.instances = {100010, 424242, -1};
    wad::RoomLayerFields assets;
    assets.name = "Assets";
    assets.id = 3;
    assets.type = 3;
    assets.depth = 100;
    wad::RoomTileFields tile;
    tile.width = 32;
    assets.tiles = std::vector<wad::RoomTileFields>{tile, tile};
    wad::RoomLayerSpriteFields sprite;
    sprite.name = "sprite_a";
    assets.sprites = std::vector<wad::RoomLayerSpriteFields>{sprite};
    wad::RoomLayerFields tilemap;
    tilemap.name = "Tiles";
    tilemap.id = 4;
    tilemap.type = 4;
    tilemap.depth = 100;
    tilemap.mapWidth = 4;
    tilemap.mapHeight = 2;
    tilemap.cells = {0, 1, 2, 3, 0x10000001, 0x20000002, 0x40000003, 7};
    wad::RoomLayerFields odd;
    odd.id = 5;
    odd.type = 9;
    odd.depth = -100;
    room.layers = std::vector<wad::RoomLayerFields>{back, instances, assets, tilemap, odd};
    return room;
}

enum class Extra { None, Paths, Code, OldCode, Objects, Rooms, Layers, LegacySounds, Extensions };

// Options that leave the newer sound system off, so "SOND" and "AUDO" are the
// legacy system's: a preloaded WAV with effects and pan, MIDI music, an MP3
// of kind 2, an empty index and an AU sound made on first use.
void AddLegacySounds(wad::GameDataWriter& writer) {
    wad::WriteOptions(writer, wad::OptionFields{});
    wad::SoundFields blip = wad::LegacySound("snd_blip", 0, "blip.wav", 0);
    blip.effects = 3;
    blip.gain = 0.5f;
    blip.pan = -0.25f;
    wad::WriteSounds(writer, {blip, wad::LegacySound("snd_theme", 3, "theme.mid", 1),
                              wad::LegacySound("snd_odd", 2, "odd.mp3", 1), std::nullopt,
                              wad::LegacySound("snd_later", 0, "later.au", 2, false)});
    wad::WriteAudioData(writer, {wad::WavImage16(22050, {0, 1000, -1000, 0}), std::nullopt,
                                 wad::AuImage(2, 1, 8000, {1, 2, 3, 4})});
}

wad::GameDataWriter Sample(Extra extra) {
    wad::GameDataWriter writer;
    wad::HeaderFields header;
    header.windowWidth = 640;
    header.windowHeight = 360;
    if (extra == Extra::Code || extra == Extra::Objects) header.version = 15;
    if (extra == Extra::Rooms) header.roomOrder = {0, 2};
    if (extra == Extra::Layers) header.roomOrder = {0, 1};
    wad::WriteHeader(writer, header);
    if (extra == Extra::Paths) AddPaths(writer);
    if (extra == Extra::Extensions) AddExtensions(writer);
    if (extra == Extra::Code) AddCode(writer, wad::CodeLayout::Newer);
    if (extra == Extra::OldCode) AddCode(writer, wad::CodeLayout::Older);
    if (extra == Extra::Objects) {
        AddCode(writer, wad::CodeLayout::Newer);
        AddObjects(writer, header.version);
    }
    if (extra == Extra::Rooms) AddRooms(writer);
    if (extra == Extra::LegacySounds) AddLegacySounds(writer);
    if (extra == Extra::Layers) {
        wad::RoomFields plain;
        plain.name = "room_plain";
        wad::WriteRooms(writer, {plain, LayeredRoom()});
    }
    return writer;
}

bool Write(const wad::GameDataWriter& writer, const std::string& path) {
    std::string error;
    if (writer.WriteFile(path, &error)) return true;
    std::fprintf(stderr, "corvane-wad: %s\n", error.c_str());
    return false;
}

int WriteBytecodeSample(const char* path, bool collector) {
    wad::GameDataWriter writer;
    std::string error;
    if (!wad::WriteBytecodeGame(writer, wad::SampleBytecodeGame(collector), &error)) {
        std::fprintf(stderr, "corvane-wad: %s\n", error.c_str());
        return 1;
    }
    return Write(writer, path) ? 0 : 1;
}

int WriteSample(const char* path, Extra extra) {
    return Write(Sample(extra), path) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Fuzz seeds: a few sound inputs per target, from which the fuzzer mutates.

// Options in the newer layout with named constants and three languages; the
// older layout; a newer layout of an unknown version with an empty language
// table.
wad::GameDataWriter OptionsFile(int kind) {
    wad::GameDataWriter writer;
    wad::HeaderFields header;
    wad::WriteHeader(writer, header);
    wad::OptionFields options;
    if (kind == 0) {
        options.fullscreen = true;
        options.constants = {{"@@SleepMargin", "4"}, {"@@DrawColour", "0x1F"}, {"VersionMajor", "2"}};
    } else if (kind == 1) {
        options.newLayout = false;
        options.constants = {{"A", "1"}};
    } else {
        options.version = 9;
        options.constants = {{"Servus", "1"}};
    }
    wad::WriteOptions(writer, options);
    wad::LanguageFields languages;
    if (kind == 0) {
        languages.ids = {"hello", "bye"};
        languages.languages = {{"en", "US", {"Hello", "Bye"}},
                               {"en", "", {"Hullo", "Cheerio"}},
                               {"fr", "FR", {"Salut", "Adieu"}}};
    }
    if (kind != 1) wad::WriteLanguages(writer, languages);
    return writer;
}

// Line records for two code entries (one without), names of two instances and
// the source of one script.
wad::GameDataWriter DebugFile() {
    wad::GameDataWriter writer;
    wad::DebugInfoFields fields;
    fields.words = {std::vector<uint32_t>{0, 4, 8, 12}, std::nullopt, std::vector<uint32_t>{}};
    fields.instanceNames = {"inst_first", std::nullopt, "inst_third"};
    fields.scriptTexts = {"x = 1;\ny = x * 2;", std::nullopt};
    wad::WriteDebugInfo(writer, fields);
    return writer;
}

// Input playback: one record per step, 3034 bytes each (see the record
// layout beside the playback reader). Offsets of the fields written here.
constexpr size_t kRecordSize = 3034, kString = 2, kLastKey = 2052, kKeyDown = 2060, kKeyReleased = 2316,
                 kKeyPressed = 2572, kCurrentButton = 2868, kButtonDown = 2908, kWheelUp = 2998,
                 kMouseX = 3026;

std::vector<uint8_t> PlaybackFile() {
    std::vector<uint8_t> file(3 * kRecordSize + 100, 0); // the last record cut short
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Record 1: nothing held. Record 2: "A" typed and held, button 1 down,
    // the wheel turned, the pointer moved. Record 3: "A" released.
    uint8_t* second = file.data() + kRecordSize;
    second[0] = 'A';
    second[kString] = 'A';
    put32(kRecordSize + kLastKey, 65);
    second[kKeyDown + 65] = 1;
    second[kKeyPressed + 65] = 1;
    put32(kRecordSize + kCurrentButton, 1);
    second[kButtonDown] = 1;
    second[kWheelUp] = 1;
    put32(kRecordSize + kMouseX, 320);
    put32(kRecordSize + kMouseX + 4, 200);
    uint8_t* third = file.data() + 2 * kRecordSize;
    third[kString] = 'A';
    put32(2 * kRecordSize + kLastKey, 65);
    third[kKeyReleased + 65] = 1;
    return file;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr) ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "corvane-wad: cannot write %s\n", path.c_str());
    return ok;
}

// Texture pages: two PNG pages in the newer layout with trimmed entries, an
// empty slot and named images; the older layout with a raw page; an entry
// whose page index names no page.
std::vector<uint8_t> SeedPng(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x0A1B2C);
    uint8_t* out = nullptr;
    size_t length = 0;
    if (!PNG_EncodeRGBA(pixels.data(), width, height, &out, &length)) return {};
    std::vector<uint8_t> png(out, out + length);
    ZQ_Free(out);
    return png;
}

wad::GameDataWriter TexturePagesFile(int kind) {
    wad::GameDataWriter writer;
    wad::HeaderFields header;
    if (kind == 1) header.editorMajor = 1;
    wad::WriteHeader(writer, header);
    auto entry = [](int16_t x, int16_t y, int16_t w, int16_t h, int16_t page) {
        wad::PageEntryFields e;
        e.x = x, e.y = y, e.width = w, e.height = h, e.page = page;
        e.xOffset = 1, e.yOffset = 2, e.cropWidth = w, e.cropHeight = h;
        e.untrimmedWidth = static_cast<int16_t>(w + 2), e.untrimmedHeight = static_cast<int16_t>(h + 3);
        return e;
    };
    wad::TexturePagesFields pages;
    if (kind == 1) {
        pages.newerLayout = false;
        std::vector<uint8_t> raw = {'R', 'A', 'W', ' ', 4, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
        raw.resize(raw.size() + 4 * 2 * 4, 0x7F);
        pages.pages = {wad::TexturePageFields{0, 0, raw}};
        pages.entries = {entry(0, 0, 4, 2, 0), entry(1, 1, 2, 1, 0)};
    } else {
        pages.pages = {wad::TexturePageFields{1, 0, SeedPng(8, 8)},
                       wad::TexturePageFields{0, 3, SeedPng(4, 2)}};
        pages.entries = {entry(0, 0, 4, 4, 0), entry(4, 4, 4, 4, 0), std::nullopt,
                         entry(0, 0, 4, 2, kind == 2 ? 2 : 1)};
    }
    wad::WriteTexturePages(writer, pages);
    if (kind == 0)
        wad::WriteEmbeddedImages(writer,
                                 {{"bullet", wad::PageEntryLabel("TPAG", 1)}, {"spark", std::nullopt}});
    return writer;
}

// Backgrounds over a page entry: a tileset of two tiles animated over three
// frames, a version-1 record, an empty index and one without a page entry;
// kind 1 writes them as old-generation data, where tileset fields are not read.
wad::GameDataWriter BackgroundsFile(int kind) {
    wad::GameDataWriter writer;
    wad::HeaderFields header;
    if (kind == 1) header.editorMajor = 1;
    wad::WriteHeader(writer, header);
    wad::PageEntryFields e;
    e.width = e.height = e.cropWidth = e.cropHeight = e.untrimmedWidth = e.untrimmedHeight = 8;
    wad::TexturePagesFields pages;
    pages.pages = {wad::TexturePageFields{0, 0, SeedPng(8, 8)}};
    pages.entries = {e};
    wad::WriteTexturePages(writer, pages);
    wad::BackgroundFields tileset;
    tileset.name = "bg_tiles";
    tileset.entryLabel = wad::PageEntryLabel("TPAG", 0);
    tileset.tileWidth = tileset.tileHeight = 4;
    tileset.columns = 2;
    tileset.framesPerTile = 3;
    tileset.tileCount = 2;
    tileset.frameTime = 100000;
    tileset.tiles = {0, 0, 0, 1, 2, 3};
    wad::BackgroundFields plain;
    plain.name = "bg_plain";
    plain.transparent = 1;
    plain.entryLabel = wad::PageEntryLabel("TPAG", 0);
    plain.version = 1;
    wad::BackgroundFields bare;
    bare.name = "bg_bare";
    wad::WriteBackgrounds(writer, {tileset, plain, std::nullopt, bare});
    return writer;
}

// Fonts over one page entry: glyphs with kerning, an empty slot, a scaled
// font without an entry; the second seed with a code page of its own.
wad::GameDataWriter FontsFile(int kind) {
    wad::GameDataWriter writer;
    wad::WriteHeader(writer, wad::HeaderFields{});
    wad::TexturePagesFields pages;
    pages.pages = {wad::TexturePageFields{0, 0, SeedPng(16, 8)}};
    wad::PageEntryFields e;
    e.width = e.cropWidth = e.untrimmedWidth = 16;
    e.height = e.cropHeight = e.untrimmedHeight = 8;
    pages.entries = {e};
    wad::WriteTexturePages(writer, pages);
    wad::FontFields a;
    a.range = 32 | 1u << 16 | 2u << 24;
    a.entryLabel = wad::PageEntryLabel("TPAG", 0);
    a.glyphs = {
        {32, 0, 0, 0, 8, 4, 0, {}}, {'A', 0, 0, 8, 8, 9, 0, {{'V', -2}}}, {'V', 8, 0, 8, 8, 9, -1, {}}};
    wad::FontFields b;
    b.name = "fnt_scaled";
    b.scaleX = 2.0f;
    b.glyphs = {{0x25AF, 0, 0, 4, 4, 5, 0, {}}};
    std::array<int16_t, 256> page = wad::Latin1CodePage();
    if (kind == 1) page[0x80] = static_cast<int16_t>(0x20AC);
    wad::WriteFonts(writer, {a, std::nullopt, b}, page);
    return writer;
}

// Sprites of every form, all of the new generation: a short record with a
// mask per frame and one with a shared mask, an extended bitmap record, a
// vector and a skeleton record, and an empty index.
wad::GameDataWriter SpriteFile() {
    wad::GameDataWriter writer;
    wad::SpriteFields shortForm;
    shortForm.width = 9;
    shortForm.height = 3;
    shortForm.right = 8;
    shortForm.bottom = 2;
    shortForm.xorigin = 4;
    shortForm.pageEntries = {"", ""};
    std::vector<uint8_t> mask(27, 0);
    for (size_t i = 0; i < mask.size(); i += 2) mask[i] = 1;
    shortForm.masks = {mask, std::vector<uint8_t>(27, 1)};
    wad::SpriteFields shared = shortForm;
    shared.masks.resize(1);
    wad::SpriteFields extended = shortForm;
    extended.extended = extended.newGeneration = true;
    extended.speed = 4.0f;
    extended.speedType = 1;
    wad::SpriteFields vector = shortForm;
    vector.extended = vector.newGeneration = true;
    vector.kind = 1;
    vector.vectorData = wad::WriteVectorData(wad::SampleVectorSprite(8));
    wad::SpriteFields skeleton = shortForm;
    skeleton.extended = skeleton.newGeneration = true;
    skeleton.kind = 2;
    skeleton.skeletonJson = "{}";
    skeleton.skeletonAtlas = "a";
    wad::WriteSprites(writer, {shortForm, shared, std::nullopt, extended, vector, skeleton});
    return writer;
}

std::string Words(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out += static_cast<char>(w >> (8 * i));
    return out;
}

// A sprite stream of the 800 form: origin, one 2 × 2 bitmap, a shared mask.
std::string VectorBytes(int version) {
    const std::vector<uint8_t> bytes = wad::WriteVectorData(wad::SampleVectorSprite(version));
    return std::string(bytes.begin(), bytes.end());
}

std::string SpriteStream() {
    return Words(
        {800, 1, 1, 1, 800, 2, 2, 16, 0xFF000000u, 0, 0, 0x80FFFFFFu, 0, 800, 2, 2, 0, 0, 0, 0, 1, 0, 0, 1});
}

// BMPs: 2 × 2 with a colour table of 256 entries, and 3 × 3 at 24 bits.
std::string Bmp(int width, int height, int bits, const std::string& table, const std::string& rows) {
    std::string header = "BM" + Words({static_cast<uint32_t>(54 + table.size() + rows.size()), 0,
                                       static_cast<uint32_t>(54 + table.size()), 40,
                                       static_cast<uint32_t>(width), static_cast<uint32_t>(height)});
    header += Words({1u | static_cast<uint32_t>(bits) << 16, 0, 0, 0, 0, 0, 0});
    return header + table + rows;
}

// Sound images as freealut takes them: WAV in both sample sizes and both
// channel counts, and AU in 8-bit, 16-bit and mu-law encodings.
bool WriteSoundImageSeeds(const std::string& dir) {
    std::vector<uint8_t> samples(64);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 37);
    const auto put = [&dir](const char* name, const std::vector<uint8_t>& image) {
        return WriteBytes(dir + name, std::string(image.begin(), image.end()));
    };
    return put("mono16.wav", wad::WavImage(1, 16, 22050, samples)) &&
           put("stereo8.wav", wad::WavImage(2, 8, 8000, samples)) &&
           put("linear8.au", wad::AuImage(2, 1, 11025, samples)) &&
           put("stereo16.au", wad::AuImage(3, 2, 44100, samples)) &&
           put("mulaw.au", wad::AuImage(1, 1, 8000, samples));
}

// Music files of silent MPEG-1 layer III frames: a header and zeroed side
// information and data, which decode to silence. Mono at 48000 Hz and 64
// kbit/s (192-byte frames), joint stereo at 44100 Hz and 128 kbit/s (417),
// and the mono frames behind an ID3v2 tag.
bool WriteMp3Seeds(const std::string& dir) {
    const auto frames = [](const char* header, size_t frameBytes, int count) {
        std::string frame(header, 4);
        frame.resize(frameBytes, '\0');
        std::string out;
        for (int i = 0; i < count; ++i) out += frame;
        return out;
    };
    const std::string mono = frames("\xFF\xFB\x54\xC0", 192, 8);
    const std::string tag("ID3\x03\x00\x00\x00\x00\x00\x0A"
                          "TIT2\x00\x00\x00\x00\x00\x00",
                          20);
    return WriteBytes(dir + "silent_mono.mp3", mono) &&
           WriteBytes(dir + "silent_stereo.mp3", frames("\xFF\xFB\x90\x40", 417, 6)) &&
           WriteBytes(dir + "tagged.mp3", tag + mono);
}

// The data structures' texts, written by the structures themselves: every
// kind with values of each kind that has a record, a nested array and a
// dequeued slot; then texts no writer makes any more: the list's previous
// version, the legacy layout and the older map text.
template <typename T>
std::string DsText(T& structure) {
    const char* text = nullptr;
    structure.WriteToString(text);
    std::string out = text != nullptr ? text : "";
    ZQ_Free(const_cast<char*>(text));
    return out;
}

bool WriteDsTextSeeds(const std::string& dir) {
    RValue values[6] = {RValue_Real(1.5),   RValue_Undefined(), RValue_Undefined(),
                        RValue_Undefined(), RValue_Undefined(), RValue_Undefined()};
    ZQSetString(&values[1], "hi");
    values[2].kind = VALUE_INT32;
    values[2].v32 = -7;
    values[3].kind = VALUE_INT64;
    values[3].v64 = int64_t{1} << 40;
    SET_RValue(&values[4], &values[0], 0);
    SET_RValue(&values[4], &values[1], ARRAY_ROW_STRIDE + 1);
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_List list;
    CDS_Map map;
    CDS_Priority priority;
    CDS_Grid grid(2, 3);
    for (int i = 0; i < 6; ++i) {
        stack.Push(&values[i]);
        queue.Enqueue(&values[i]);
        list.Add(&values[i]);
        map.Add(values[(i + 1) % 6], values[i]);
        priority.Add(&values[i], &values[(i + 2) % 6]);
        grid.Set(i % 2, i / 2, &values[i]);
    }
    queue.Dequeue();
    for (RValue& v : values) FREE_RValue(&v);
    return WriteBytes(dir + "stack.txt", DsText(stack)) && WriteBytes(dir + "queue.txt", DsText(queue)) &&
           WriteBytes(dir + "list.txt", DsText(list)) && WriteBytes(dir + "map.txt", DsText(map)) &&
           WriteBytes(dir + "priority.txt", DsText(priority)) && WriteBytes(dir + "grid.txt", DsText(grid)) &&
           WriteBytes(dir + "list_previous.txt",
                      "2D0100000300000000000000000000000000F03F0700000001000000020000006869") &&
           WriteBytes(dir + "list_legacy.txt", "2E0100000100000000000000000000000000F03F020000006869") &&
           WriteBytes(dir + "map_older.txt", "1:6B:3FF0000000000000,3:6869:6F6B,0:4000000000000000:00");
}

// JSON texts the reader and json_decode accept (lenient forms included) and
// refuse (cut short, too deep, bad escapes), as their fuzz targets start from.
bool WriteJsonSeeds(const std::string& dir) {
    const std::pair<const char*, std::string> texts[] = {
        {"object.json", "{\"a\":[1,{\"b\":null}],\"c\":true,\"n\":1E5,\"s\":\"\\u00e9\\/\\n\"}"},
        {"lenient.json", "{'a':TRUE, /* c **/ 'b':[1,2,], // line\n 'c':nUlL,}"},
        {"numbers.json", "[-0.5, 9007199254740993, 1-2, 1.2.3, 1e999, NaN, 100000000000000000000]"},
        {"utf8.json", "[\"\xF0\x9F\x98\x80\", \"\\ud83d\", \"\xE2\x82\"]"},
        {"array.json", " [1, \"two\", [3]] "},
        {"scalar.json", "12"},
        {"cut_string.json", "{\"a\": \"abc"},
        {"too_deep.json", std::string(33, '[')},
        {"bad_escape.json", "[\"\\x\", \"\\u00g0\"]"},
        {"bad_comment.json", "1/x"},
    };
    for (const char* target : {"/fuzz_json_reader/", "/fuzz_json_decode/", "/fuzz_skeleton_json/"})
        for (const auto& [name, text] : texts)
            if (!WriteBytes(dir + target + name, text)) return false;
    // The skeletal runtime's reader: a skeleton's shape, and nesting past its cap.
    return WriteBytes(
               dir + "/fuzz_skeleton_json/skeleton.json",
               "{\"skeleton\":{\"hash\":\"h\",\"width\":10.5},\"bones\":[{\"name\":\"root\",\"x\":-1e3}],"
               "\"Slots\":[],\"s\":\"\\ud83d\\ude00\\u00e9\\\"\"} trailing") &&
           WriteBytes(dir + "/fuzz_skeleton_json/too_deep.json", std::string(200, '[') + "1");
}

// The bytecode machine's seeds: assembled programs touching each group of
// opcodes, as little-endian words.
bool WriteBytecodeSeeds(const std::string& dir) {
    static const char* const kPrograms[][2] = {
        {"loop.bc",
         "push.d 0\nconv.d.v\npop.v.v local.100000\ntop: push.v local.100000\npush.d 10\nset.d.v:lt\n"
         "bf end\npush.v local.100000\npush.i 1\nadd.i.v\npop.v.v local.100000\nb top\nend:\n"
         "push.v local.100000\n"},
        {"variables.bc", "push.v self.100001\npush.v other.100002\nadd.v.v\npop.v.v global.100003\npushi 2\n"
                         "push.v self.100007[]\npush.v global.100006\nconv.v.s\ndup.s 0\nadd.s.s\npopz.s\n"
                         "pushi 1\npush.v *.100000\ndup.v 0x8001\npop.imm.v 4 0\npopz.v\npopz.v\n"},
        {"arithmetic.bc", "push.i 7\npush.i -2\ndiv.i.i\npush.l 5\nmul.l.i\nconv.l.d\npush.d 2.5\nmod.d.d\n"
                          "push.d 1\nshl.d.d\nneg.d\nnot.d:1\nconv.b.s\npush.imm 3\nmul.s.i\nconv.s.v\n"
                          "push.d 1\nadd.d.v:1\npush.v self.100006\nset.v.v:jseq\npopz.b\n"},
        // The runs the loop does in one step: compare and branch, add and
        // store, element store and sum.
        {"fused.bc", "push.d 0\nconv.d.v\npop.v.v local.100001\npush.d 0\nconv.d.v\npop.v.v local.100000\n"
                     "fill: push.v local.100001\npush.v self.100002\n"
                     "set.v.v:lt\nbf sum\npush.v self.100001\npush.v local.100001\nconv.v.i\n"
                     "pop.v.v self.100003[]\npush.v local.100001\npush.d 1\nadd.d.v\npop.v.v local.100001\n"
                     "b fill\nsum: push.v local.100000\npush.v local.100001\nconv.v.i\npush.v self.100003[]\n"
                     "sub.v.v\npop.v.v self.100004\npush.v arg.0\npush.d 2\nset.d.v:ge\nbt sum\n"},
        // Calls of script 1, of the function object in global 4, of bind
        // (global 5) and of the bound function it makes.
        {"calls.bc", "push.d 1\nconv.d.v\npush.d 2\nconv.d.v\ncall.i 100001 2\npush.d 3\nconv.d.v\n"
                     "push.v global.100004\npush.v global.100004\ncall.v 1\nadd.v.v\npush.d 9\nconv.d.v\n"
                     "push.v global.100004\npush.v global.100004\npush.v global.100005\ncall.v 2\n"
                     "pop.v.v global.100006\npush.d 5\nconv.d.v\npush.v global.100004\n"
                     "push.v global.100006\ncall.v 1\npopz.v\npush.d 100001\nconv.d.v\ncall.i 8 1\n"},
        // A with-block over all instances, and one left by its exit form.
        {"with.bc", "push.i -3\npushenv end\nbody: push.v self.100000\npop.v.v global.100000\n"
                    "end: popenv body\npush.i 0\npushenv e2\nb2: word 0x1BF00000\nb out\ne2: popenv b2\n"
                    "out: push.v global.100000\n"},
        // A throw caught by the try around it (catch at byte 72).
        {"throw.bc", "push.d -1\nconv.d.v\npush.d 72\nconv.d.v\ncall.i 0 2\npopz.v\npush.d 7\nconv.d.v\n"
                     "call.i 2 1\nb end\ncall.i 3 0\npopz.v\nend:\n"},
    };
    for (const auto& program : kPrograms) {
        std::string error;
        const std::vector<uint32_t> words = bc::AssembleWords(program[1], &error);
        if (!error.empty()) {
            std::fprintf(stderr, "corvane-wad: seed %s: %s\n", program[0], error.c_str());
            return false;
        }
        std::string bytes;
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>((w >> (8 * b)) & 0xFF));
        if (!WriteBytes(dir + "/fuzz_vm/" + program[0], bytes)) return false;
    }
    return true;
}

// The network targets' seeds: framed, empty and debugger messages in five-
// byte segments; both ends of the handshake; reliable datagrams of each
// type with valid checksums, each after its length byte; framed messages
// cut inside their headers and a raw stream after a framed message; and a
// forged acknowledgement beside the true one.
bool WriteNetworkSeeds(const std::string& dir) {
    auto word = [](uint32_t v) {
        std::string w(4, '\0');
        for (int i = 0; i < 4; ++i) w[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
        return w;
    };
    auto framed = [&](const std::string& payload) {
        return word(0xDEADC0DE) + word(12) + word(static_cast<uint32_t>(payload.size())) + payload;
    };
    auto datagram = [&](uint8_t type, uint32_t sequence, const std::string& payload) {
        std::string body(4, '\0');
        body[0] = static_cast<char>(type);
        if (type != 0) body += word(sequence);
        body += payload;
        const std::string d = word(CalcCRC(body.data(), static_cast<int>(body.size()))) + body;
        return std::string(1, static_cast<char>(d.size())) + d;
    };
    auto debugPacket = [](const std::string& body) {
        return std::string(1, static_cast<char>(body.size())) + std::string(1, '\0') + body;
    };
    const std::string greeting("VT:Forlan-Connect\0", 18);
    const std::string answer = word(0xCAFEBABE) + word(0xDEADB00B) + word(16) + word(0);
    const std::string confirmation = word(0xDEAFBEAD) + word(0xF00DBEEB) + word(12);
    return WriteBytes(dir + "/fuzz_network_stream/framed_in_pieces.bin",
                      "\x04" + framed("hello") + framed("") + word(0xBE11C0DE) + word(44) + word(20) +
                          "debugger" + "not framed") &&
           WriteBytes(dir + "/fuzz_network_handshake/answer_then_data.bin",
                      "\x10" + answer + framed("data")) &&
           WriteBytes(dir + "/fuzz_network_handshake/greeting_then_confirmation.bin",
                      "\x12" + greeting + confirmation) &&
           // The debugger's commands: a packet is a 16-bit length and the
           // command with its arguments (the target adds the envelope).
           WriteBytes(dir + "/fuzz_debugger_commands/steer_ping_batch.bin",
                      std::string("\x01") + debugPacket(word(3)) + debugPacket(word(1) + word(7) + word(3)) +
                          debugPacket(word(19) + word(2) + word(15) + word(1) + word(9) + word(0)) +
                          debugPacket(word(9) + word(1) + word(0x1000) + word(0) + word(1) + word(0)) +
                          debugPacket(word(6) + word(1)) + debugPacket(word(4)) + debugPacket(word(20))) &&
           WriteBytes(dir + "/fuzz_network_rely/each_type.bin",
                      datagram(1, 1, "reliable") + datagram(1, 1, "reliable") + datagram(2, 2, word(1)) +
                          datagram(0, 0, "loose")) &&
           // Mode, piece sizes (codes: size - 1), then the body.
           WriteBytes(dir + "/fuzz_network_pieces/framed_cut_in_headers.bin",
                      std::string("\x01\x03\x04\x00\x0a", 5) + "\x05hello" + std::string(1, '\0') +
                          "\x0bhello-world") &&
           WriteBytes(dir + "/fuzz_network_pieces/raw_after_framed.bin",
                      std::string("\x00\x01\x04", 3) + framed("hello") + "not framed") &&
           // A reliable send to sender 0, an acknowledgement of it forged by
           // sender 1, the true one from sender 0, and two seconds on.
           WriteBytes(dir + "/fuzz_network_rely_peers/forged_then_true_ack.bin",
                      std::string("\x01\x00", 2) + std::string("\x04\x01", 2) + datagram(2, 99, word(1)) +
                          std::string("\x04\x00", 2) + datagram(2, 100, word(1)) +
                          std::string("\x02\x14", 2));
}

// The skeleton file and atlas readers start from the test skeleton, a file
// that fails late (in its animations) and atlases cut short or odd.
bool WriteSkeletonSeeds(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(dir + "/fuzz_skeleton_atlas", error);
    fs::create_directories(dir + "/fuzz_skeleton_file", error);
    fs::create_directories(dir + "/fuzz_skeleton_sprite", error);
    const std::string atlas = wad::TestSkeletonAtlas();
    // A sprite record's skeleton payload: the header words, then the texts
    // scrambled as the writer stores them (no page image).
    std::string payload(24, '\0');
    std::string json = wad::TestSkeletonJson(), scrambledAtlas = atlas;
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(scrambledAtlas.data()), scrambledAtlas.size());
    const uint32_t header[6] = {
        0, static_cast<uint32_t>(json.size()), static_cast<uint32_t>(atlas.size()), 0, 64, 64};
    std::memcpy(payload.data(), header, sizeof header);
    payload += json + scrambledAtlas;
    return WriteBytes(dir + "/fuzz_skeleton_sprite/hero.bin", payload) &&
           WriteBytes(dir + "/fuzz_skeleton_file/hero.json", wad::TestSkeletonJson()) &&
           WriteBytes(
               dir + "/fuzz_skeleton_file/bad_draw_order.json",
               "{\"bones\":[{\"name\":\"a\"}],\"slots\":[{\"name\":\"s\",\"bone\":\"a\"}],"
               "\"animations\":{\"x\":{\"drawOrder\":[{\"offsets\":[{\"slot\":\"s\",\"offset\":1}]}]}}}") &&
           WriteBytes(dir + "/fuzz_skeleton_atlas/hero.atlas", atlas) &&
           WriteBytes(dir + "/fuzz_skeleton_atlas/cut_short.atlas", atlas.substr(0, atlas.size() / 2)) &&
           WriteBytes(dir + "/fuzz_skeleton_atlas/no_size_crlf.atlas",
                      "p.png\r\nformat: RGB888\r\nfilter: MipMap,Nearest\r\nrepeat: xy\r\nr\r\n"
                      "  rotate: true\r\n  xy: 1, 2\r\n  size: 3, 4\r\n  split: 1, 1, 1, 1\r\n"
                      "  pad: 0, 0, 0, 0\r\n  orig: 3, 4\r\n  offset: 0\r\n  index: 9");
}

int WriteSkeleton(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!wad::WriteTestSkeleton(dir)) {
        std::fprintf(stderr, "corvane-wad: cannot write the test skeleton into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

int WriteSeeds(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const char* target : {"fuzz_game_file", "fuzz_path_chunk", "fuzz_options_chunk", "fuzz_debug_info",
                               "fuzz_ini_file", "fuzz_input_playback", "fuzz_utf8", "fuzz_texture_chunks",
                               "fuzz_background_chunk", "fuzz_font_chunk", "fuzz_sprite_chunk", "fuzz_bmp",
                               "fuzz_sound_images", "fuzz_mp3_decode", "fuzz_ds_text", "fuzz_old_streams",
                               "fuzz_vector_sprite", "fuzz_extension_chunk", "fuzz_bytecode_game"}) {
        fs::create_directories(fs::path(dir) / target, error);
        if (error) {
            std::fprintf(stderr, "corvane-wad: cannot create %s/%s\n", dir.c_str(), target);
            return 1;
        }
    }
    for (const char* target :
         {"fuzz_buffer_ops", "fuzz_base64", "fuzz_csv", "fuzz_secure_map", "fuzz_model_text"})
        fs::create_directories(fs::path(dir) / target, error);
    for (const char* target :
         {"fuzz_json_reader", "fuzz_json_decode", "fuzz_skeleton_json", "fuzz_vm", "fuzz_script_compiler"})
        fs::create_directories(fs::path(dir) / target, error);
    for (const char* target : {"fuzz_network_stream", "fuzz_network_handshake", "fuzz_network_rely",
                               "fuzz_network_pieces", "fuzz_network_rely_peers", "fuzz_debugger_commands"})
        fs::create_directories(fs::path(dir) / target, error);
    // Two buffers (a grow buffer of 8 bytes, a wrap buffer of 10 aligned to
    // 64), then typed writes, a seek, a fill, copies, Base64, a digest and a
    // wrapping memory copy.
    static const char kBufferOps[] = "\x06\x08\x0C\x0A"
                                     "\x00\x05\x04\x03\x01"
                                     "\x80\x05\x00\x01\x00\x00"
                                     "\x04\x00\x00\x00\x00"
                                     "\x88\x03\x08\x00\x00\x06\x00\x02\x00\x01"
                                     "\x09\x00\x00\x00\x04\x00\x03\x00"
                                     "\x0A\x00\x00\x00\x10\x00"
                                     "\x4C\x00\xFE\x20\x00"
                                     "\x0D\x00\x03"
                                     "abc\x04wxyz\xFF\x07\x01\x00";
    const std::string game = dir + "/fuzz_game_file/";
    const std::vector<uint8_t> playback = PlaybackFile();
    const bool ok =
        WriteBytecodeSeeds(dir) && Write(Sample(Extra::None), game + "sample.ios") &&
        WriteBytecodeSample((dir + "/fuzz_bytecode_game/sample.ios").c_str(), false) == 0 &&
        WriteBytecodeSample((dir + "/fuzz_bytecode_game/collector.ios").c_str(), true) == 0 &&
        Write(Sample(Extra::Code), game + "code.ios") &&
        Write(Sample(Extra::OldCode), game + "oldcode.ios") &&
        Write(Sample(Extra::Objects), game + "objects.ios") &&
        Write(Sample(Extra::Rooms), game + "rooms.ios") &&
        Write(Sample(Extra::Layers), game + "layers.ios") &&
        Write(Sample(Extra::LegacySounds), game + "legacy_sounds.ios") &&
        Write(Sample(Extra::Paths), dir + "/fuzz_path_chunk/paths.ios") &&
        Write(Sample(Extra::Extensions), dir + "/fuzz_extension_chunk/packages.ios") &&
        Write(OptionsFile(0), dir + "/fuzz_options_chunk/new_layout_and_languages.ios") &&
        Write(OptionsFile(1), dir + "/fuzz_options_chunk/old_layout.ios") &&
        Write(OptionsFile(2), dir + "/fuzz_options_chunk/unknown_version_empty_languages.ios") &&
        Write(DebugFile(), dir + "/fuzz_debug_info/lines_names_texts.zqdebug") &&
        Write(TexturePagesFile(0), dir + "/fuzz_texture_chunks/png_pages_and_names.ios") &&
        Write(TexturePagesFile(1), dir + "/fuzz_texture_chunks/older_raw_page.ios") &&
        Write(TexturePagesFile(2), dir + "/fuzz_texture_chunks/entry_without_page.ios") &&
        Write(BackgroundsFile(0), dir + "/fuzz_background_chunk/tileset_and_plain.ios") &&
        Write(BackgroundsFile(1), dir + "/fuzz_background_chunk/old_generation.ios") &&
        Write(FontsFile(0), dir + "/fuzz_font_chunk/fonts_and_empty_slot.ios") &&
        Write(FontsFile(1), dir + "/fuzz_font_chunk/own_code_page.ios") &&
        WriteBytes(dir + "/fuzz_ini_file/options.ini",
                   "\xEF\xBB\xBF; the game's settings\n[Mac]\nDisplayName = \"corvane\" ; shown\n"
                   "Copyright='(c) us'\nMajorVersion=2\nOrientLandscape=True\nOrientPortrait=0\n"
                   "Debug=1\nTrace = 0 # off\n\n[Windows]\nkey\n= 1\nempty =\nsame=1\nsame=2\n") &&
        WriteBytes(dir + "/fuzz_ini_file/unterminated.ini", "[Mac]\r\nMinorVersion=7\r\n[Other") &&
        WriteBytes(dir + "/fuzz_input_playback/three_steps.rec",
                   std::string(playback.begin(), playback.end())) &&
        WriteBytes(dir + "/fuzz_utf8/mixed.txt", "h\xC3\xA9llo w\xC3\xB6rld #\\#") &&
        WriteBytes(dir + "/fuzz_utf8/cut_short.txt", "\xF0\x9F\x98\x80\xE2\x82") &&
        Write(SpriteFile(), dir + "/fuzz_sprite_chunk/sprites.ios") &&
        WriteBytes(dir + "/fuzz_sprite_chunk/stream800.bin", SpriteStream()) &&
        WriteBytes(dir + "/fuzz_vector_sprite/version4.zqs", VectorBytes(4)) &&
        WriteBytes(dir + "/fuzz_vector_sprite/version6.zqs", VectorBytes(6)) &&
        WriteBytes(dir + "/fuzz_vector_sprite/version8.zqs", VectorBytes(8)) &&
        WriteBytes(dir + "/fuzz_bmp/paletted.bmp",
                   Bmp(2, 2, 8, std::string(1024, '\x07'), std::string("\x00\xC8\xFF\x01", 4))) &&
        WriteBytes(dir + "/fuzz_bmp/rgb24.bmp", Bmp(3, 3, 24, "", std::string(27, '\x5A'))) &&
        WriteSoundImageSeeds(dir + "/fuzz_sound_images/") && WriteMp3Seeds(dir + "/fuzz_mp3_decode/") &&
        WriteBytes(dir + "/fuzz_buffer_ops/grow_and_wrap.bin",
                   std::string(kBufferOps, sizeof kBufferOps - 1)) &&
        // Script text: every statement form, and a with-block over a call.
        WriteBytes(
            dir + "/fuzz_script_compiler/statements.script",
            "var a = 0, b, s = \"t\\n\"; /* c */\nfor (b = 0; b < 4; b++) { if (b == 1) continue; a += b; }\n"
            "while (a > 0) { a -= 2; if (a == 1) break; }\ndo a++; until (a >= 3);\n"
            "repeat (2) { switch (a) { case 1: a = 2; case 3: break; default: a = 0; } }\n"
            "with (obj_a) { other.n = x + y[1, 2]; global.g |= $0F; }\nexit;\n") &&
        WriteBytes(
            dir + "/fuzz_script_compiler/expressions.script",
            "return scr_a(argument0, argument[1]) * -2 div 3 mod 4 + (1 < 2 && !false || 0x1F ^^ .5) ? "
            "c_white : instance_find(obj_a, 0).hp;\n") &&
        WriteBytes(dir + "/fuzz_base64/padded.txt", "TWFuTWE=") &&
        WriteBytes(dir + "/fuzz_base64/stranger.txt", "//4A*QQ==") &&
        WriteDsTextSeeds(dir + "/fuzz_ds_text/") && WriteJsonSeeds(dir) && WriteNetworkSeeds(dir) &&
        WriteSkeletonSeeds(dir) &&
        WriteBytes(dir + "/fuzz_csv/quotes.csv", "a, \"b,c\"\r\n\"x,y\"\"z\",,\"\"\n\n1,2,3,4") &&
        WriteBytes(dir + "/fuzz_csv/line_ends.csv", "\nh,e\n\rr\r\n12.5") &&
        // A legacy 3D model as a file writes it, and as a buffer does (zero bytes
        // after each line).
        WriteBytes(
            dir + "/fuzz_model_text/cylinder_and_vertex.txt",
            "100\n3\n0     4.0000     0.0000     0.0000     0.0000     0.0000     0.0000     0.0000"
            "     0.0000     0.0000     0.0000\n11     0.0000     0.0000     0.0000    10.0000    20.0000"
            "    30.0000     1.0000     1.0000     1.0000    24.0000\n3 1 2 3 255 0.5 0 0 0 0 0\n") &&
        WriteBytes(dir + "/fuzz_model_text/buffer.txt",
                   std::string("100\n\0"
                               "1\n\0"
                               "9 1.0000 2.0000 3.0000 0.0000 0.0000 1.0000 0.5000 0.5000 "
                               "65280.0000 0.7500\n\0",
                               85)) &&
        // A first byte of 1 puts the device's tag before the Base64 body.
        WriteBytes(dir + "/fuzz_secure_map/object.rec",
                   "\x01"
                   "eyAibmFtZSI6ICJjb3J2YW5lIiwgImxpc3QiOiBbIDEuMDAwMDAwLCAieFwveSIgXSwgImRlZXAiOiB7ICJuI"
                   "jogbnVsbCB9IH0A") &&
        WriteBytes(dir + "/fuzz_secure_map/array.rec", "\x01WyAxLCAyIF0A") &&
        WriteBytes(dir + "/fuzz_secure_map/foreign_tag.rec", std::string(81, '0') + "e30A");
    bool oldStreams = true;
    for (const auto& [name, bytes] : wad::OldStreamSeeds())
        oldStreams = WriteBytes(dir + "/fuzz_old_streams/" + name, std::string(bytes.begin(), bytes.end())) &&
                     oldStreams;
    return ok && oldStreams ? 0 : 1;
}

} // namespace

// A ".zqs" vector sprite file: the sample vector sprite of a format version
// (4 to 8; 7 and below keep its bitmap inline).
int WriteVectorSprite(const char* version, const char* out) {
    const int v = std::atoi(version);
    if (v < 4 || v > 8) return Usage();
    return WriteBytes(out, VectorBytes(v)) ? 0 : 1;
}

// The game's data file: its manifest and the art and sounds beside it.
int WriteGame(const char* manifest, const char* out) {
    try {
        const std::filesystem::path file = manifest;
        const wad::GameManifest m = wad::ReadGameManifest(file);
        return Write(wad::BuildGameData(m, file.parent_path()), out) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-wad: %s\n", e.what());
        return 1;
    }
}

// The game's data file with its code compiled from script text, and beside
// it the debug-information file with each entry's line table and text; a
// missing script or one that does not compile names its file and fails,
// writing neither.
int WriteBytecodeGameFile(const char* manifest, const char* scripts, const char* out) {
    try {
        const std::filesystem::path file = manifest;
        const wad::GameManifest m = wad::ReadGameManifest(file);
        wad::GameBytecode code;
        std::string error;
        if (!wad::CompileGameScripts(m, scripts, &code, &error)) {
            std::fprintf(stderr, "corvane-wad: %s\n", error.c_str());
            return 1;
        }
        const wad::GameDataWriter data = wad::BuildGameData(m, file.parent_path(), &code);
        wad::GameDataWriter debug;
        wad::WriteDebugInfo(debug, code.debug);
        const std::string debugPath = wad::DebugInfoPathOf(out);
        if (!Write(debug, debugPath)) return 1;
        if (Write(data, out)) return 0;
        std::remove(debugPath.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-wad: %s\n", e.what());
        return 1;
    }
}

// The game's resource ids by name, from its manifest (the game's code
// includes the header; the build writes it beside game.ios).
int WriteIdsHeader(const char* manifest, const char* out) {
    try {
        const std::string text = wad::GameIdsHeader(wad::ReadGameManifest(manifest));
        // Rewritten only when it changes, so that the game is not rebuilt for
        // an edit of its art.
        std::ifstream in(out, std::ios::binary);
        const std::string before{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in && before == text) return 0;
        std::ofstream file(out, std::ios::binary);
        file << text;
        return file ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvane-wad: %s\n", e.what());
        return 1;
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "sample") == 0) return WriteSample(argv[2], Extra::None);
    if (argc == 3 && std::strcmp(argv[1], "paths") == 0) return WriteSample(argv[2], Extra::Paths);
    if (argc == 3 && std::strcmp(argv[1], "code") == 0) return WriteSample(argv[2], Extra::Code);
    if (argc == 3 && std::strcmp(argv[1], "oldcode") == 0) return WriteSample(argv[2], Extra::OldCode);
    if (argc == 3 && std::strcmp(argv[1], "bytecode") == 0) return WriteBytecodeSample(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "bytecode-gc") == 0) return WriteBytecodeSample(argv[2], true);
    if (argc == 3 && std::strcmp(argv[1], "objects") == 0) return WriteSample(argv[2], Extra::Objects);
    if (argc == 3 && std::strcmp(argv[1], "rooms") == 0) return WriteSample(argv[2], Extra::Rooms);
    if (argc == 3 && std::strcmp(argv[1], "layers") == 0) return WriteSample(argv[2], Extra::Layers);
    if (argc == 3 && std::strcmp(argv[1], "seeds") == 0) return WriteSeeds(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "skeleton") == 0) return WriteSkeleton(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "zqs") == 0) return WriteVectorSprite(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "game") == 0) return WriteGame(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "game-bytecode") == 0)
        return WriteBytecodeGameFile(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "header") == 0) return WriteIdsHeader(argv[2], argv[3]);
    return Usage();
}
