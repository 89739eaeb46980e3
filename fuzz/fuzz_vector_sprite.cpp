// Arbitrary bytes as vector sprite data, in both of its forms: a ".zqs"
// file (built from the bytes alone) and the tail of a "SPRT" record (built
// through the record's reader, from-data-file flag set). Whatever builds is
// drawn (frames, tiles, shapes by id with masks, fringes on and off) and
// hit-tested, which must never read outside the arrays the data named.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/game_image.h"
#include "model/assets/sprite.h"
#include "render/vertex_batch.h"
#include "sprites/vector_data.h"
#include "sprites/vector_draw.h"

namespace {

void Exercise(const CSprite& s) {
    for (bool aa : {false, true}) {
        g_SWF_AA = aa;
        for (int frame : {0, 1, -1, 7}) s.DrawSWF(frame, 3, 2, 10, 20, 1.5f, -1, 30, 0xFFFFFF, 0.5f);
        Batch_Empty();
    }
    s.DrawSWFTiled(0, 5, 5, 1, 1, true, true, 0, 0, 64, 64, 0x00FF00, 1);
    Batch_Empty();
    s.DrawShape(-1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    for (size_t i = 0; i < s.m_SWFDictionary.size() && i < 8; ++i) {
        const int id = s.m_SWFDictionary[i]->id;
        s.DrawShape(id, static_cast<int>(i), i % 2 == 0 ? static_cast<int>(i) + 2 : 0, 4, 4, 1, 2, 45,
                    0xFFFFFF, 0x101010, 1);
        s.Collision(id, 0, 0, 10, 1, 1, 3, 4);
        s.Collision(id, 5, 5, 0, 2, 0.5f, 6, 6);
    }
    s.DrawShape(-2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1);
    Batch_Empty();
    s.CollisionMask(0);
    VectorDraw_Reset();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    {
        CSprite file;
        if (file.BuildSWFData(bytes.data(), bytes.size(), 1, -1)) {
            file.m_kind = SPRITE_KIND_VECTOR;
            Exercise(file);
        }
    }
    {
        CSprite record;
        record.m_kind = SPRITE_KIND_VECTOR;
        record.m_SWFFromDataFile = true;
        record.m_precise = size % 2 == 0;
        try {
            ImageReader in(bytes.data(), bytes.size(), 0, bytes.size(), "SPRT");
            record.BuildSWFData(in, 0, 0);
            Exercise(record);
        } catch (const GameDataError&) {
            // refused whole
        }
    }
    return 0;
}
