// A skeleton sprite of one 20 × 20 square bounding box on its root bone, made
// from a record payload as the writer stores it (no page image), for the
// collision tests.
#pragma once

#include <memory>
#include <string>

#include "skeleton/skeleton_sprite.h"
#include "skeleton/skeleton_text_key.h"
#include "skeleton_files.h"

inline CSkeletonSprite* NewSquareSkeleton() {
    const std::string json =
        R"({"bones": [{"name": "root"}], "slots": [{"name": "box", "bone": "root", "attachment": "box"}],
            "skins": {"default": {"box": {"box": {"type": "boundingbox", "vertexCount": 4,
            "vertices": [0, 0, 20, 0, 20, 20, 0, 20]}}}}})";
    const std::string atlas = wad::TestSkeletonAtlas();
    std::string payload = json + atlas;
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(payload.data()), json.size());
    SkeletonText_Scramble(reinterpret_cast<uint8_t*>(payload.data() + json.size()), atlas.size());
    return new CSkeletonSprite(payload.data(), static_cast<unsigned>(json.size()),
                               static_cast<unsigned>(atlas.size()), 0u, 0u, 0u);
}
