// The test skeleton's files.
#include "skeleton_files.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "core/base/memory_manager.h"
#include "render/image_decode.h"

namespace wad {

// The attachment names in "slots" are keys of the default skin: torso, arm_mesh, hitbox and rail.
// The image paths (torso, torso_alt's "torso", arm_mesh's "arm", arm_link's "hand") are the region
// names in TestSkeletonAtlas. Renaming one side means renaming the other.
std::string TestSkeletonJson() {
    return R"({
"skeleton": {"hash": "h1", "editor": "3.4.02", "width": 64, "height": 80},
"bones": [
  {"name": "root"},
  {"name": "body", "parent": "root", "x": 10, "length": 20},
  {"name": "arm", "parent": "body", "x": 20, "rotation": 90, "length": 15},
  {"name": "hand", "parent": "arm", "x": 15, "scaleX": 2, "inheritScale": false},
  {"name": "target", "parent": "root", "x": 30, "y": 30},
  {"name": "follower", "parent": "root"}
],
"slots": [
  {"name": "body", "bone": "body", "attachment": "torso", "color": "ff000080"},
  {"name": "arm", "bone": "arm", "attachment": "arm_mesh", "blend": "additive"},
  {"name": "hitbox", "bone": "body", "attachment": "hitbox"},
  {"name": "rail", "bone": "root", "attachment": "rail"}
],
"ik": [{"name": "reach", "bones": ["arm", "hand"], "target": "target", "bendPositive": false, "mix": 0.5}],
"transform": [{"name": "copy", "bones": ["hand"], "target": "body", "x": 4, "rotateMix": 0.5, "translateMix": 0}],
"path": [{"name": "along", "bones": ["follower"], "target": "rail", "positionMode": "fixed",
          "spacingMode": "length", "rotateMode": "chain", "position": 5, "spacing": 2}],
"skins": {
  "default": {
    "body": {"torso": {"x": 2, "y": 3, "width": 32, "height": 32},
             "torso_alt": {"path": "torso", "color": "00ff00ff"}},
    "arm": {
      "arm_link": {"type": "linkedmesh", "parent": "arm_mesh", "path": "hand", "width": 16, "height": 16},
      "arm_mesh": {"type": "mesh", "path": "arm", "uvs": [0, 0, 1, 0, 1, 1, 0, 1],
                   "triangles": [0, 1, 2, 2, 3, 0], "vertices": [0, 0, 10, 0, 10, 10, 0, 10],
                   "hull": 4, "edges": [0, 2, 2, 4], "width": 16, "height": 32}
    },
    "hitbox": {"hitbox": {"type": "boundingbox", "vertexCount": 3,
               "vertices": [1, 1, 0, 0, 1, 1, 1, 10, 0, 1, 2, 1, 0, 10, 0.5, 2, 0, 10, 0.5]}},
    "rail": {"rail": {"type": "path", "vertexCount": 6, "lengths": [50, 100],
             "vertices": [0, 0, 0, 0, 10, 0, 40, 0, 50, 0, 60, 0]}}
  }
},
"events": {"step": {"int": 1}, "shout": {"string": "hey", "float": 0.5}},
"animations": {
  "walk": {
    "bones": {
      "body": {
        "rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30}, {"time": 1, "angle": 0}],
        "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 4}],
        "scale": [{"time": 0, "x": 1, "y": 1}, {"time": 1, "x": 2, "y": 0.5}]
      },
      "arm": {"shear": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 20}]}
    },
    "slots": {
      "body": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 1, "color": "00000000"}],
               "attachment": [{"time": 0, "name": "torso"}, {"time": 0.5, "name": "torso_alt"}]}
    },
    "ik": {"reach": [{"time": 0, "mix": 1, "bendPositive": true}, {"time": 1, "mix": 0, "bendPositive": false}]},
    "transform": {"copy": [{"time": 0}, {"time": 1, "rotateMix": 0, "translateMix": 0.5, "scaleMix": 0, "shearMix": 0}]},
    "paths": {"along": {"position": [{"time": 0, "position": 0}, {"time": 1, "position": 10}],
                        "spacing": [{"time": 0, "spacing": 1}],
                        "mix": [{"time": 0, "rotateMix": 0, "translateMix": 0}]}},
    "deform": {"default": {"arm": {"arm_mesh": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 6]}]}}},
    "drawOrder": [{"time": 0.5, "offsets": [{"slot": "body", "offset": 2}]}, {"time": 0.75}],
    "events": [{"time": 0, "name": "step"}, {"time": 0.5, "name": "shout", "int": 7}]
  },
  "jump": {
    "bones": {
      "body": {
        "rotate": [{"time": 0, "angle": 0, "curve": "stepped"}, {"time": 0.5, "angle": -45}],
        "translate": [{"time": 0, "x": 0, "y": 0, "curve": [0.25, 0, 0.75, 1]}, {"time": 0.5, "x": 0, "y": 20}]
      }
    }
  }
}
})";
}

// The page is 64 by 64, the same size as the picture WriteTestSkeleton draws. "arm" is stored
// rotated, so its 16 by 32 region covers x 32 to 63 and y 0 to 15 on the page. "hand" is 16 by 16
// with an original size of 20 by 20: offset 2 plus 16 plus 2 gives 20.
std::string TestSkeletonAtlas() {
    return "\nhero.png\n"
           "size: 64,64\n"
           "format: RGBA8888\n"
           "filter: Linear,Linear\n"
           "repeat: none\n"
           "torso\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
           "arm\n  rotate: true\n  xy: 32, 0\n  size: 16, 32\n  orig: 16, 32\n  offset: 0, 0\n  index: -1\n"
           "hand\n  rotate: false\n  xy: 0, 32\n  size: 16, 16\n  orig: 20, 20\n  offset: 2, 2\n  index: "
           "-1\n";
}

// The two text files are written through temporary streams. The result depends only on the
// encoding and on the picture stream's state after its write.
bool WriteTestSkeleton(const std::string& dir) {
    std::ofstream(dir + "/hero.json", std::ios::binary) << TestSkeletonJson();
    std::ofstream(dir + "/hero.atlas", std::ios::binary) << TestSkeletonAtlas();
    // One flat colour per region, so that a drawn skeleton shows which is which.
    std::vector<uint32_t> pixels(64 * 64, 0);
    // The rectangles follow the atlas regions: torso at x 0..31, y 0..31; rotated arm at x 32..63,
    // y 0..15; hand at x 0..15, y 32..47. They do not overlap, so the order of the tests does not
    // matter, and every other pixel stays 0. Pixels are stored row by row at y * 64 + x.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint32_t colour = 0;
            if (x < 32 && y < 32) colour = 0xFF3050D0u;
            if (x >= 32 && x < 64 && y < 16) colour = 0xFF30B050u;
            if (x < 16 && y >= 32 && y < 48) colour = 0xFFD08030u;
            pixels[y * 64 + x] = colour;
        }
    }
    uint8_t* png = nullptr;
    size_t length = 0;
    if (!PNG_EncodeRGBA(pixels.data(), 64, 64, &png, &length)) return false;
    std::ofstream out(dir + "/hero.png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png), static_cast<std::streamsize>(length));
    // The encoded buffer is released after the write, before the stream's state decides the
    // result.
    ZQ_Free(png);
    return static_cast<bool>(out);
}

} // namespace wad
