// The test skeleton, written by our own tools: a small skeleton file (bones,
// slots, region, mesh, linked mesh, bounding-box and path attachments, IK,
// transform and path constraints, events, two animations) with its atlas text
// and page picture. Tests, fuzz seeds and benchmarks read it.
#pragma once

#include <string>

namespace wad {

// The skeleton file text ("walk" lasts 1 s, "jump" 0.5 s).
std::string TestSkeletonJson();
// The atlas text: one 64×64 page "hero.png" with the regions "torso",
// "arm" (stored rotated) and "hand".
std::string TestSkeletonAtlas();
// Writes hero.json, hero.atlas and hero.png into `dir`; false on failure.
bool WriteTestSkeleton(const std::string& dir);

} // namespace wad
