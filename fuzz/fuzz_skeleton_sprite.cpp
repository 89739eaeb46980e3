// Arbitrary bytes as the skeleton payload of a sprite record: the leading
// word, the three section lengths, the page size, then the sections. Lengths
// are checked against the payload as the sprite loader checks them against
// the chunk; a skeleton sprite is made from what fits, its lists are read,
// and it frees whole. The payload itself is never written to.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/ds_list.h"
#include "skeleton/skeleton_sprite.h"

namespace {

uint32_t Word(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 24 || size > (1 << 20)) return 0;
    const uint32_t json = Word(data + 4), atlas = Word(data + 8), texture = Word(data + 12);
    if (size_t{json} + atlas + texture > size - 24) return 0;
    // An exact copy, so nothing past the payload is readable.
    std::vector<uint8_t> payload(data, data + size);
    const std::vector<uint8_t> before = payload;
    {
        CSkeletonSprite sprite(reinterpret_cast<const char*>(payload.data() + 24), json, atlas, texture,
                               Word(data + 16), Word(data + 20));
        Check(!sprite.HasData() || sprite.Data() != nullptr);
        CDS_List animations, skins;
        sprite.GetAnimationList(&animations);
        sprite.GetSkinList(&skins);
    }
    Check(payload == before);
    SkeletonSprite_Reset();
    return 0;
}
