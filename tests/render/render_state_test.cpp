// The render-state cache against a recording device layer: only changes reach
// the device, in id order, at flushes; the save stack; the buffer form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/console.h"
#include "core/values/buffer.h"
#include "fake_gl_layer.h"
#include "render/render_settings.h"
#include "render/render_state.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A cache on a recording layer, reset and flushed so that nothing is pending,
// with the debug console captured.
class StateCacheTest : public ::testing::Test {
protected:
    // The global debug console is swapped for the captured one before anything can print, so the
    // console text checked later holds only this test's messages. Reset and Flush then send every
    // default, and Take throws those recorded calls away, so each test starts with an empty record
    // and nothing dirty.
    void SetUp() override {
        m_oldConsole = dbg_csol;
        dbg_csol = &console;
        cache.Reset();
        cache.Flush();
        layer.Take();
    }
    // This puts back the console saved in SetUp; the captured console is a member and is destroyed
    // with the fixture.
    void TearDown() override { dbg_csol = m_oldConsole; }

    FakeGLLayer layer;
    RenderStateManager cache;
    TErrStreamConsole console;

private:
    // This holds the value dbg_csol had before SetUp, and only TearDown reads it.
    tagIConsole* m_oldConsole = nullptr;
};

TEST_F(StateCacheTest, ResetSendsEveryDefaultAtTheFirstFlush) {
    // The flag is cleared here so that finding it set again after Reset shows Reset also touches
    // the recorded settings.
    set_perspective = false;
    cache.SetRenderState(eRS_DepthTest, 1);
    cache.Reset();
    EXPECT_TRUE(set_perspective) << "Reset also restores the recorded settings";
    cache.Flush();
    std::vector<std::string> sent = layer.Take();
    // There is one call per render state and one per sampler slot. Render states come first in id
    // order, then sampler slots in stage order and state order within a stage, so index 36 + 6 is
    // stage 0 state 6 and the last entry is stage 7 state 9. sent[1] reading 0 shows Reset dropped
    // the depth test value set before it.
    ASSERT_EQ(sent.size(), static_cast<size_t>(kRenderStateCount + kSamplerSlotCount));
    EXPECT_EQ(sent[1], "rs 1=0");
    EXPECT_EQ(sent[18], "rs 18=1065353216"); // fog end 1.0 as float bits
    EXPECT_EQ(sent[24], "rs 24=15");
    EXPECT_EQ(sent[31], "rs 31=4294967295");
    EXPECT_EQ(sent[35], "rs 35=6");
    EXPECT_EQ(sent[36], "ss 0.0=1");
    EXPECT_EQ(sent[36 + 6], "ss 0.6=1098907648"); // max mip 16.0
    EXPECT_EQ(sent.back(), "ss 7.9=2");
}

TEST_F(StateCacheTest, OnlyChangedStatesAreSentInIdOrder) {
    cache.SetRenderState(eRS_CullMode, 2);
    cache.SetRenderState(eRS_DepthTest, 1);
    cache.SetRenderState(eRS_DepthTest, 1); // unchanged: one comparison, nothing more
    cache.SetRenderState(eRS_FogEnable, 1);
    cache.SetRenderState(eRS_FogEnable, 0); // back to the sent value: not dirty any more
    EXPECT_THAT(layer.calls, IsEmpty()) << "setters never reach the device";
    cache.Flush();
    // The sends follow id order, not call order: depth test (id 1) goes before cull mode (id 8)
    // although cull mode was set first. Fog enable is missing because it went back to its sent
    // value before the flush.
    EXPECT_THAT(layer.Take(), ElementsAre("rs 1=1", "rs 8=2"));
    // A second flush with nothing changed sends nothing, and AnyDirty shows the first flush
    // cleared every bit.
    cache.Flush();
    EXPECT_THAT(layer.Take(), IsEmpty());
    EXPECT_FALSE(cache.AnyDirty());
}

TEST_F(StateCacheTest, EachSamplerSlotHasItsOwnDirtyBit) {
    cache.SetSamplerState(0, eSS_MagFilter, 0);
    cache.SetSamplerState(6, eSS_MipFilter, 1); // already the sent value
    cache.SetSamplerState(7, eSS_MipEnable, 0); // the last slot, in the mask's second word
    cache.Flush();
    // Stage 6's mip filter does not appear because setting a slot to the value already sent leaves
    // its bit clear.
    EXPECT_THAT(layer.Take(), ElementsAre("ss 0.0=0", "ss 7.9=0"));
}

TEST_F(StateCacheTest, OutOfRangeIdsAreIgnoredAndReadAsZero) {
    cache.SetSamplerState(8, eSS_MagFilter, 7); // would be slot 80, past the table
    cache.SetSamplerState(0, 10, 7);            // would be stage 1's mag filter
    cache.SetSamplerState(-1, 0, 7);
    cache.SetRenderState(36, 7);
    cache.SetRenderState(-1, 7);
    // None of the five calls set a dirty bit. The state bound is checked on its own: state 10 on
    // stage 0 would land on slot 10, and reading stage 1's mag filter below still gives its
    // default 1.
    EXPECT_FALSE(cache.AnyDirty());
    EXPECT_EQ(cache.GetSamplerState(1, eSS_MagFilter), 1u);
    // Reads outside the table answer 0 instead of indexing past it.
    EXPECT_EQ(cache.GetRenderState(36), 0u);
    EXPECT_EQ(cache.GetSamplerState(8, 0), 0u);
    EXPECT_EQ(cache.GetSamplerState(0, 10), 0u);
}

TEST_F(StateCacheTest, RestoreBringsBackSavedValuesAndSendsOnlyTheDifference) {
    cache.SetRenderState(eRS_SrcBlend, 2);
    cache.Flush();
    layer.Take();
    cache.SaveStates();
    cache.SetRenderState(eRS_SrcBlend, 1);
    cache.SetRenderState(eRS_ColourWriteMask, 0);
    cache.SetSamplerState(3, eSS_AddressU, 1);
    cache.Flush();
    layer.Take();
    cache.RestoreStates();
    EXPECT_THAT(layer.calls, IsEmpty()) << "a restore sends nothing by itself";
    EXPECT_EQ(cache.GetRenderState(eRS_SrcBlend), 2u);
    cache.Flush();
    // Saved values go back into the cache only. The flush then sends just the three ids that
    // differ from what the device last got: src blend (6) back to 2, colour write mask (24) back
    // to 15, and stage 3 state 2 back to 0.
    EXPECT_THAT(layer.Take(), ElementsAre("rs 6=2", "rs 24=15", "ss 3.2=0"));
    EXPECT_EQ(cache.StackDepth(), 0);
}

TEST_F(StateCacheTest, RestoreOnAnEmptyStackChangesNothing) {
    cache.SetRenderState(eRS_ColourWriteMask, 7);
    cache.RestoreStates();
    // An empty stack is reported once on the console, and the cached values are left as they were,
    // including src blend's reset value 5.
    EXPECT_EQ(cache.GetRenderState(eRS_ColourWriteMask), 7u) << "no all-zero entry is applied";
    EXPECT_EQ(cache.GetRenderState(eRS_SrcBlend), 5u);
    EXPECT_EQ(cache.StackDepth(), 0);
    EXPECT_STREQ(console.Text(), "Attempting to drop below bottom of GPU state stack\n");
}

TEST_F(StateCacheTest, TheStackHoldsThirtyTwoEntries) {
    for (uint32_t i = 1; i <= 33; ++i) {
        cache.SetRenderState(eRS_AlphaRef, i);
        cache.SaveStates();
    }
    // The first 32 saves are pushed, and the 33rd is refused with a message. A restore therefore
    // brings back 32, and 31 more reach the value 1 saved first.
    EXPECT_EQ(cache.StackDepth(), 32);
    EXPECT_STREQ(console.Text(), "GPU state stack has run out of space\n");
    cache.RestoreStates();
    EXPECT_EQ(cache.GetRenderState(eRS_AlphaRef), 32u) << "the 33rd save kept nothing";
    for (int i = 0; i < 31; ++i) cache.RestoreStates();
    EXPECT_EQ(cache.GetRenderState(eRS_AlphaRef), 1u);
}

TEST_F(StateCacheTest, ForceSendsAllRenderStatesAndStageZeroSamplers) {
    cache.SetSamplerState(5, eSS_MaxAniso, 4);
    cache.Force();
    std::vector<std::string> sent = layer.Take();
    // Force sends at once with no Flush: every render state, all ten states of stage 0, and then
    // only the dirty slots of other stages, here stage 5 state 8.
    ASSERT_EQ(sent.size(), static_cast<size_t>(kRenderStateCount + kSamplerStatesPerStage + 1));
    EXPECT_EQ(sent[0], "rs 0=0");
    EXPECT_EQ(sent[kRenderStateCount], "ss 0.0=1");
    EXPECT_EQ(sent[kRenderStateCount + 9], "ss 0.9=2");
    EXPECT_EQ(sent.back(), "ss 5.8=4") << "other stages only when dirty";
}

TEST_F(StateCacheTest, StatesGoToABufferAsThirtyFiveWordsFromStateOne) {
    cache.SetRenderState(eRS_DepthTest, 0x01020304);
    Buffer_Standard buffer(256, eBuffer_Format_Grow, 1);
    EXPECT_EQ(cache.WriteStatesToBuffer(&buffer), 35);
    // The buffer gets 35 four-byte words from state 1 on, with state 0 left out: 35 × 4 = 140
    // bytes. Bytes 0 to 3 read 04 … 01 for 0x01020304, so the low byte comes first, and bytes 136
    // to 139 hold state 35's default 6.
    ASSERT_EQ(buffer.Tell(), 140);
    const uint8_t* bytes = buffer.Data();
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[4], 3) << "state 2 follows";
    EXPECT_EQ(bytes[136], 6) << "state 35 last";
}

} // namespace
