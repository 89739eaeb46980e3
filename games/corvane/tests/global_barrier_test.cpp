// The game's compiled writes of global variables pass the collector's write
// barrier: a young object stored in a global (the global object is of the
// oldest generation) outlives a collection of its own generation, whichever
// form of write stored it; numbers are written as before.
#include <gtest/gtest.h>

#include "core/values/collector.h"
#include "core/values/object_base.h"
#include "game/game_code.h"
#include "vm/objects/garbage_collector.h"

namespace {

ZQRValue ObjectValue(ZQObjectBase* object) {
    RValue v;
    v.pObj = object;
    v.flags = 0;
    v.kind = VALUE_OBJECT;
    return ZQRValue::From(v);
}

TEST(GameGlobals, WritesPassTheCollectorsBarrier) {
    g_fJSGarbageCollection = true;
    g_pGlobal = ZQObjectBase::Alloc(GAME_USER_SLOTS, VALUE_UNSET, true);
    g_pGlobal->m_generation = 3;
    g_GCGens[3].AddRoot(g_pGlobal);

    ZQObjectBase* copied = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
    ZQObjectBase* moved = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
    ZQObjectBase* loose = ZQObjectBase::Alloc(0, VALUE_UNSET, false);
    const int32_t ids[] = {copied->m_slotId, moved->m_slotId, loose->m_slotId};
    const ZQRValue held = ObjectValue(copied);
    Game_Global(SLOT_pic) = held;
    Game_Global(SLOT_pieces_in_play) = ObjectValue(moved);

    MarkAndSweepGen(0, 0);
    Collector_TakeBackReleased();
    EXPECT_EQ(g_slotObjects.Get(ids[0]), copied);
    EXPECT_EQ(g_slotObjects.Get(ids[1]), moved);
    // What no global holds still goes.
    EXPECT_NE(g_slotObjects.Get(ids[2]), loose);

    Game_Global(SLOT_pieces_in_play) = 2;
    Game_Global(SLOT_pieces_in_play) += 1;
    Game_Global(SLOT_pieces_in_play) -= ZQRValue(0.5);
    EXPECT_EQ(REAL_RValue(&Game_Global(SLOT_pieces_in_play).Value()), 2.5);

    g_fJSGarbageCollection = false;
    Game_Global(SLOT_pic) = 0;
    ZQObjectBase::Free(copied);
    ZQObjectBase::Free(moved);
    ZQObjectBase::Free(g_pGlobal);
    g_pGlobal = nullptr;
}

} // namespace
