// The older stream forms, written with the memory stream's own writers so
// that what the loaders read is what the runtime's writer makes.
#include "old_stream_forms.h"

#include "core/values/stream.h"

namespace wad {

namespace {

// The written bytes: from 0 to the position (the block beyond it is growth).
std::vector<uint8_t> Bytes(const CStream& s) {
    // The stream's block can run past its position, so only bytes 0 to the position are taken; a
    // stream with no block gives an empty vector.
    const auto* data = static_cast<const uint8_t*>(s.GetMemory());
    return data != nullptr ? std::vector<uint8_t>(data, data + s.GetPosition()) : std::vector<uint8_t>();
}

// Compresses exactly the written bytes of `part` into `out` as one record.
void WriteCompressed(CStream& out, const CStream& part) {
    // The bytes are copied into a fresh stream first, so the record holds exactly what `part`
    // wrote and none of its block's spare room.
    std::vector<uint8_t> bytes = Bytes(part);
    CStream exact(0);
    exact.Write(bytes.data(), static_cast<int>(bytes.size()));
    out.WriteCompressedStream(&exact);
}

// One entry's part: inside a compressed record of its own, or inline.
void WritePart(CStream& out, const CStream& part, bool compressed) {
    // Callers pass true only for table version 800; every other version writes the part's bytes
    // inline with no record around them.
    if (compressed) {
        WriteCompressed(out, part);
        return;
    }
    std::vector<uint8_t> bytes = Bytes(part);
    out.Write(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

std::vector<uint8_t> OldScriptsStream(int32_t version, const std::vector<std::optional<std::string>>& texts,
                                      int32_t scriptVersion) {
    // A zero `scriptVersion` takes the table's. For example, OldScriptsStream(400, texts) writes
    // 400 for each script and so takes the legacy branch below.
    if (scriptVersion == 0) scriptVersion = version;
    CStream s(0);
    s.WriteInteger(version);
    s.WriteInteger(static_cast<int>(texts.size()));
    for (const std::optional<std::string>& text : texts) {
        CStream part(0);
        // An absent entry writes only this false boolean, and its part still goes through
        // WritePart.
        part.WriteBoolean(text.has_value());
        if (text) {
            part.WriteInteger(scriptVersion);
            // The 400 text sits in a compressed record inside the part. If the table is 800 with
            // `scriptVersion` 400, that record then lands inside the part's own compressed record.
            if (scriptVersion == 400) {
                CStream legacy(0);
                legacy.WriteString(text->c_str());
                WriteCompressed(part, legacy);
            } else {
                part.WriteString(text->c_str());
            }
        }
        // An 800 table wraps each script part in a compressed record of its own; a 400 table
        // writes the parts back to back.
        WritePart(s, part, version == 800);
    }
    return Bytes(s);
}

std::vector<uint8_t> OldPathsStream(int32_t version, const std::vector<std::optional<PathFields>>& paths,
                                    int32_t pathVersion) {
    CStream s(0);
    s.WriteInteger(version);
    s.WriteInteger(static_cast<int>(paths.size()));
    for (const std::optional<PathFields>& path : paths) {
        CStream part(0);
        part.WriteBoolean(path.has_value());
        if (path) {
            // A path with no name is written as the empty string, so the stream cannot tell it
            // from a path named "".
            part.WriteString(path->name ? path->name->c_str() : "");
            part.WriteInteger(pathVersion);
            part.WriteInteger(path->kind);
            // `closed` is an integer field and is written as a boolean: any nonzero value becomes
            // true.
            part.WriteBoolean(path->closed != 0);
            part.WriteInteger(path->precision);
            part.WriteInteger(static_cast<int>(path->points.size()));
            for (const PathPointFields& p : path->points) {
                part.WriteReal(p.x);
                part.WriteReal(p.y);
                part.WriteReal(p.speed);
            }
        }
        WritePart(s, part, version == 800);
    }
    return Bytes(s);
}

std::vector<uint8_t> OldRoomStream(const OldRoomFields& room) {
    CStream s(0);
    // The room's own version field is written, so a caller may write other numbers than 541 behind
    // it.
    s.WriteInteger(room.version);
    s.WriteString(room.caption.c_str());
    s.WriteInteger(room.width);
    s.WriteInteger(room.height);
    s.WriteInteger(room.speed);
    s.WriteBoolean(room.persistent);
    s.WriteInteger(room.colour);
    s.WriteBoolean(room.showColour);
    s.WriteString(room.code.c_str());
    s.WriteInteger(static_cast<int>(room.backgrounds.size()));
    for (const RoomBackgroundFields& b : room.backgrounds) {
        s.WriteBoolean(b.visible != 0);
        s.WriteBoolean(b.foreground != 0);
        s.WriteInteger(b.index);
        s.WriteInteger(b.x);
        s.WriteInteger(b.y);
        s.WriteBoolean(b.htiled != 0);
        s.WriteBoolean(b.vtiled != 0);
        s.WriteInteger(b.hspeed);
        s.WriteInteger(b.vspeed);
        s.WriteBoolean(b.stretch != 0);
    }
    s.WriteBoolean(room.enableViews);
    s.WriteInteger(static_cast<int>(room.views.size()));
    for (const RoomViewFields& v : room.views) {
        s.WriteBoolean(v.visible != 0);
        // After its visible flag, each view writes 13 integers in this fixed order.
        for (int32_t word : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport,
                             v.hborder, v.vborder, v.hspeed, v.vspeed, v.follow})
            s.WriteInteger(word);
    }
    s.WriteInteger(static_cast<int>(room.instances.size()));
    for (const OldRoomInstanceFields& i : room.instances) {
        // Each instance writes four integers and then its code text, which the loader reads and
        // does not keep.
        for (int32_t word : {i.x, i.y, i.object, i.id}) s.WriteInteger(word);
        s.WriteString(i.code.c_str());
    }
    s.WriteInteger(static_cast<int>(room.tiles.size()));
    // Each tile writes nine integers and nothing more.
    for (const RoomTileFields& t : room.tiles)
        for (int32_t word : {t.x, t.y, t.background, t.left, t.top, t.width, t.height, t.depth, t.id})
            s.WriteInteger(word);
    return Bytes(s);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> OldStreamSeeds() {
    // Puts the fuzz target's selector byte in front of a stream: 0 scripts, 1 paths, 2 a room, 3
    // compressed records.
    const auto with = [](uint8_t selector, std::vector<uint8_t> bytes) {
        bytes.insert(bytes.begin(), selector);
        return bytes;
    };
    PathFields smooth;
    smooth.name = "loop";
    smooth.kind = 1;
    smooth.closed = 1;
    smooth.points = {{0, 0, 100}, {64, 0, 50}, {64, 64, 100}};
    PathFields line;
    // An unnamed path with default kind and precision, so the empty-name case is among the seeds.
    line.points = {{0, 0, 100}, {30, 40, 100}};

    OldRoomFields room;
    room.caption = "hall";
    room.code = "go();";
    room.backgrounds.resize(2);
    room.backgrounds[0].visible = 1;
    room.backgrounds[0].stretch = 1;
    room.enableViews = true;
    room.views.resize(1);
    room.views[0].visible = 1;
    // Only the first instance carries code, and the second names object 1 while the others name
    // object 0.
    room.instances = {{16, 16, 0, 100001, "a();"}, {32, 16, 1, 100002, ""}, {48, 16, 0, 100003, ""}};
    room.tiles.resize(2);
    room.tiles[0].id = 10000001;
    room.tiles[1].id = 10000002;
    room.tiles[1].depth = 100;

    CStream packed(0);
    // The second record compresses an empty string, so an empty record follows a non-empty one.
    for (const char* text : {"first record", ""}) {
        CStream part(0);
        part.WriteString(text);
        WriteCompressed(packed, part);
    }

    // The paths800 and scripts800 seeds each hold an absent middle entry. The scripts400 seed
    // takes the table version as its script version, so it covers the nested legacy record.
    return {
        {"scripts800.bin", with(0, OldScriptsStream(800, {"return 1;", std::nullopt, ""}))},
        {"scripts400.bin", with(0, OldScriptsStream(400, {"a = 1;", std::nullopt}))},
        {"paths800.bin", with(1, OldPathsStream(800, {smooth, std::nullopt, line}))},
        {"paths420.bin", with(1, OldPathsStream(420, {smooth, line}))},
        {"room541.bin", with(2, OldRoomStream(room))},
        {"compressed.bin", with(3, Bytes(packed))},
    };
}

} // namespace wad
