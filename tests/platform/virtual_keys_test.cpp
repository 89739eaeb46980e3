// Virtual keys: the options file's buttons, the hit test through the GUI
// transform, the pressed-then-held merge over several latches, drawing, and
// the saved-game piece (round trip and damaged pieces).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console_capture.h"
#include "core/os/ini_file.h"
#include "core/registries/builtin_variables.h"
#include "core/values/buffer.h"
#include "engine/platform_hooks.h"
#include "frame/gui_view.h"
#include "module_state.h"
#include "platform/input_capture.h"
#include "platform/virtual_keys.h"
#include "render/graphics_device.h"
#include "render/vertex_batch.h"
#include "room/room_table.h"
#include "world/input/device_hooks.h"
#include "world/input/input_state.h"

namespace {

// Each test starts from IO_Init, which provides the table of 128 slots these tests fill, free and
// save.
class VirtualKeys : public QuietTest {
protected:
    void SetUp() override { IO_Init(); }

    // A slot driving a key (or, with key 0, a button) over [x, x+w) × [y, y+h).
    static SVirtualKeyDef* Add(int x, int y, int w, int h, int key, int button = 0) {
        // Allocation hands out the lowest free slot and returns nullptr once every slot is taken.
        // The helper passes that nullptr on.
        SVirtualKeyDef* slot = AllocateVirtualKey();
        if (slot == nullptr) return nullptr;
        slot->x = x;
        slot->y = y;
        slot->w = w;
        slot->h = h;
        // The right and bottom edges are stored as x+w and y+h and count as outside the key. For
        // example, x 10 with w 30 gives a right edge of 40, and x 40 misses.
        slot->right = x + w;
        slot->bottom = y + h;
        slot->key = key;
        slot->button = button;
        // The slot is active only, not visible, so IO_Render draws nothing for it unless a test
        // adds the visible flag.
        slot->flags = kVirtualKeyActive;
        return slot;
    }
    // One latch with the pointer down at (x, y), or up.
    static void Latch(bool down, int x = 0, int y = 0) {
        // Record 0 of g_InputEvents carries the pointer in window pixels. IO_Start_Step consumes
        // it, clearing its flags, and updates the key states for that latch.
        g_InputEvents[0] = {down ? 0x80000002u : 0u, x, y, {0, 0}};
        IO_Start_Step();
    }

    // The buffer grows as it is written. Tell gives the number of bytes written, so the vector
    // holds exactly the saved piece.
    static std::vector<unsigned char> Save() {
        Buffer_Standard buffer(0, eBuffer_Format_Grow, 1);
        VirtualKeys_Serialise(&buffer);
        return std::vector<unsigned char>(buffer.Data(), buffer.Data() + buffer.Tell());
    }
    // The bytes are taken by value, so the fixed buffer reads memory that stays alive for the
    // whole call. The return value says whether the piece was accepted.
    static bool Load(std::vector<unsigned char> bytes) {
        Buffer_Standard buffer(bytes.data(), static_cast<int>(bytes.size()), eBuffer_Format_Fixed, 1, false);
        return VirtualKeys_DeSerialise(&buffer);
    }
};

TEST_F(VirtualKeys, TheTableHas128SlotsNumberedFromZeroAndSurvivesASecondInit) {
    ASSERT_NE(g_pVirtualKeys, nullptr);
    EXPECT_EQ(g_NumSoftwareKeys, 128);
    // Each slot's index field must equal its position in the table.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(g_pVirtualKeys[i].index, i);
    SVirtualKeyDef* first = Add(0, 0, 1, 1, 65);
    // A second IO_Init must not clear the table: the slot allocated before it stays active.
    IO_Init();
    EXPECT_EQ(first->flags, kVirtualKeyActive) << "an existing table keeps its slots";

    // The other 127 slots are filled, so the next allocation must fail.
    for (int i = 1; i < 128; ++i) ASSERT_NE(Add(0, 0, 1, 1, 65), nullptr);
    EXPECT_EQ(AllocateVirtualKey(), nullptr);
    FreeVirtualKey(100);
    // Indexes outside 0 to 127 are ignored. After them, slot 100 is the only free slot, so
    // allocation must return it.
    FreeVirtualKey(-1);
    FreeVirtualKey(128);
    EXPECT_EQ(AllocateVirtualKey(), &g_pVirtualKeys[100]);
    // Deleting all keys sets every slot's flags to 0.
    DeleteAllVirtualKeys();
    for (int i = 0; i < 128; ++i) ASSERT_EQ(g_pVirtualKeys[i].flags, 0) << i;
}

// Slot 100 as well as slot 0; pressed alone on the first latch, held from the
// second, released on the latch after the pointer goes up.
TEST_F(VirtualKeys, AClickIsPressedThenHeldThenReleasedInAnySlot) {
    for (int slot : {0, 100}) {
        // Module state and the table are reset for each slot, so the keys from the previous pass
        // do not take slots in this one.
        ResetModuleState();
        IO_Init();
        // Slots before it taken by keys that are neither free nor active.
        for (int i = 0; i < slot; ++i) AllocateVirtualKey()->flags = kVirtualKeyVisible;
        ASSERT_EQ(Add(10, 10, 10, 10, 65), &g_pVirtualKeys[slot]);
        // The first latch with the pointer down gives a press without a hold. The second gives a
        // hold without a press. The first latch with the pointer up gives a release, and the next
        // one gives nothing.
        Latch(true, 15, 15);
        EXPECT_TRUE(IO_Key_Pressed(65)) << slot;
        EXPECT_FALSE(IO_Key_Down(65)) << slot;
        EXPECT_EQ(g_InputEvents[0].flags, 0u) << "the record is consumed";
        Latch(true, 15, 15);
        EXPECT_FALSE(IO_Key_Pressed(65)) << slot;
        EXPECT_TRUE(IO_Key_Down(65)) << slot;
        Latch(false);
        EXPECT_TRUE(IO_Key_Released(65)) << slot;
        EXPECT_FALSE(IO_Key_Down(65)) << slot;
        Latch(false);
        EXPECT_FALSE(IO_Key_Released(65)) << slot;
    }
}

TEST_F(VirtualKeys, LeftAndTopEdgesAreInsideRightAndBottomOutside) {
    Add(10, 20, 30, 40, 65);
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{10, 20, true},  {39, 59, true}, {40, 30, false},
                 {20, 60, false}, {9, 30, false}, {20, 19, false}};
    // Each case starts from a fresh key and a zeroed g_LastVirtualKeys. Otherwise a hit in the
    // previous case would make this latch a hold instead of a press. For example, (39, 59) is
    // inside a key whose edges are 40 and 60, while (40, 30) is on the right edge and outside.
    for (const Case& c : cases) {
        DeleteAllVirtualKeys();
        Add(10, 20, 30, 40, 65);
        std::memset(g_LastVirtualKeys, 0, sizeof g_LastVirtualKeys);
        Latch(true, c.x, c.y);
        EXPECT_EQ(IO_Key_Pressed(65), c.hit) << c.x << "," << c.y;
    }
}

TEST_F(VirtualKeys, ThePointerIsHitTestedInGuiCoordinates) {
    Add(50, 50, 10, 10, 65);
    // GUI = window / 2 + 5: window (95, 95) is GUI (52.5, 52.5), truncated 52.
    g_ScreenToGUITransform.m[0] = g_ScreenToGUITransform.m[5] = 0.5f;
    // Elements 0 and 5 are the x and y scale, and elements 12 and 13 are the translation. Window
    // 55 gives 55 × 0.5 + 5 = 32.5, truncated to 32, which is outside the key's 50 to 60.
    g_ScreenToGUITransform.m[12] = g_ScreenToGUITransform.m[13] = 5.0f;
    Latch(true, 95, 95);
    EXPECT_TRUE(IO_Key_Pressed(65));
    // The pointer is released in between, so the next down latch starts a new press instead of
    // continuing a hold.
    Latch(false);
    Latch(true, 55, 55);
    EXPECT_FALSE(IO_Key_Pressed(65)) << "the window point would hit; the GUI point (32, 32) does not";
}

// A button key with key 0 drives mouse button 2 on device 0. Its release is reported, but the
// button stays down while the physical button holds it.
TEST_F(VirtualKeys, AButtonKeyAddsToDeviceZeroAndNeverClearsIt) {
    Add(0, 0, 10, 10, 0, 2);
    g_DoMouseButton = 2; // the physical right button is held too
    Latch(true, 5, 5);
    EXPECT_TRUE(IO_Button_Pressed(2, 0));
    EXPECT_TRUE(IO_Button_Down(2, 0));
    Latch(false);
    EXPECT_TRUE(IO_Button_Released(2, 0)) << "the virtual key let go";
    EXPECT_TRUE(IO_Button_Down(2, 0)) << "the physical button still holds it";
}

// Codes a script could set: nothing outside the input arrays is touched (the
// sanitizers watch), and nothing is driven.
TEST_F(VirtualKeys, CodesOutOfRangeDriveNothing) {
    // Keys 300 and -5 and buttons 4 and -1 lie outside the input arrays. Two latches exercise both
    // the press path and the hold path, and none of buttons 1 to 3 may go down.
    Add(0, 0, 10, 10, 300);
    Add(0, 0, 10, 10, -5);
    Add(0, 0, 10, 10, 0, 4);
    Add(0, 0, 10, 10, 0, -1);
    Latch(true, 1, 1);
    Latch(true, 1, 1);
    for (int b = 1; b <= 3; ++b) EXPECT_FALSE(IO_Button_Down(b, 0));
}

TEST_F(VirtualKeys, WithoutSlotsTheRecordsAreStillConsumed) {
    // With the slot count at 0 there is no key to hit test, yet the latch must still clear the
    // record.
    g_NumSoftwareKeys = 0;
    Latch(true, 1, 1);
    EXPECT_EQ(g_InputEvents[0].flags, 0u);
}

TEST_F(VirtualKeys, OptionsFileButtonsTakeSlotsAndTheirTexts) {
    // NUM_BUTTONS is 200, more than the 128 slots. Only section 0 gives a position and size.
    std::string text =
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=200\nTEXTURE=pad.png\n[IPAD_OPTIONS]\nCLICK_ON_TAP=0\n"
        "[IO_BUTTON_0]\nX=10\nY=20\nW=30\nH=40\nU=1\nV=2\nKEY=VK_SPACE\n";
    // Each key text goes to its own section, 1 to 6, and the expected codes follow below.
    // "Vk_Space" is not the constant's spelling and gives 86, not 32. A quoted name, a mouse name,
    // an unknown name and an empty value each give 0.
    const char* keys[] = {"Vk_Space", "A", "\" A\"", "MB_LEFT", "VK_NOPE", ""};
    for (int i = 0; i < 6; ++i) text += "[IO_BUTTON_" + std::to_string(i + 1) + "]\nKEY=" + keys[i] + "\n";
    // Sections 7 to 9 hold the button texts. Only the exact "MB_RIGHT" gives 2; the lowercase
    // spelling and "X" give 0.
    const char* buttons[] = {"MB_RIGHT", "mb_right", "X"};
    for (int i = 0; i < 3; ++i)
        text += "[IO_BUTTON_" + std::to_string(i + 7) + "]\nBUTTON=" + buttons[i] + "\n";
    INITIALIZE_Code_Constant(); // the VK_ and MB_ names
    IniFile ini;
    ini.SetText(text.c_str());
    IO_Setup(&ini);

    const SVirtualKeyDef& s = g_pVirtualKeys[0];
    EXPECT_EQ(s.flags, kVirtualKeyActive);
    EXPECT_EQ(s.x, 10);
    // The right edge is 10 + 30 = 40 and the bottom is 20 + 40 = 60, worked out from X, W, Y and
    // H.
    EXPECT_EQ(s.right, 40);
    EXPECT_EQ(s.bottom, 60);
    EXPECT_EQ(s.u, 1);
    EXPECT_EQ(s.v, 2);
    // VK_SPACE resolves to 32 once the code constants are loaded.
    EXPECT_EQ(s.key, 32);
    const int expectKeys[] = {86, 65, 0, 0, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_pVirtualKeys[i + 1].key, expectKeys[i]) << keys[i];
    const int expectButtons[] = {2, 0, 0};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_pVirtualKeys[i + 7].button, expectButtons[i]) << buttons[i];
    // 200 buttons: the first 128 sections take every slot, missing sections
    // as zeroed active keys; the rest are skipped.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(g_pVirtualKeys[i].flags, kVirtualKeyActive) << i;
    // Slot 127 had no section in the file, so it is active but with zero size.
    EXPECT_EQ(g_pVirtualKeys[127].right, 0);
    EXPECT_STREQ(g_VirtualKeyTexture, "pad.png");
    EXPECT_EQ(g_ClickOnTap, 0);

    // A missing value converts to 0 for both keys and buttons.
    EXPECT_EQ(ValueToKey(nullptr), 0);
    EXPECT_EQ(ValueToButton(nullptr), 0);
}

// The GUI is 100 wide on a 200-wide device, so x doubles. A height of -1 takes the device height,
// so y is unchanged. The key's x 10 to 40 becomes 20 to 80, and its y 20 to 60 stays as it is.
TEST_F(VirtualKeys, VisibleKeysDrawAsWhiteTrianglesScaledFromGuiToDevice) {
    g_DeviceWidth = 200;
    g_DeviceHeight = 100;
    g_GUI_Width = 100;
    g_GUI_Height = -1; // the device height
    Batch_Empty();
    Add(10, 20, 30, 40, 65)->flags = kVirtualKeyActive | kVirtualKeyVisible;
    Add(0, 0, 5, 5, 66); // active, not visible
    // Only the visible key adds vertices: 6 of them, two triangles covering the rectangle.
    const int before = g_CurrentVertexCount;
    IO_Render();
    ASSERT_EQ(g_CurrentVertexCount - before, 6);
    struct V {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    // V must match the batch's vertex layout exactly (position, packed colour, texture
    // coordinates) for this cast to read the right fields.
    const auto* v = reinterpret_cast<const V*>(Batch_Vertices());
    const float expect[6][2] = {{20, 20}, {80, 20}, {80, 60}, {80, 60}, {20, 60}, {20, 20}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expect[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expect[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    // The batch is emptied again so these vertices do not carry over into other tests.
    Batch_Empty();
}

TEST_F(VirtualKeys, ThePieceIs5640BytesAndRoundTrips) {
    Add(1, 2, 3, 4, 65)->flags = kVirtualKeyActive | kVirtualKeyVisible;
    // Freeing slot 0 makes the next Add reuse it, so b is slot 0. The round trip below checks that
    // slot's button and negative x.
    FreeVirtualKey(0);
    SVirtualKeyDef* b = Add(-7, 8, 9, 10, 0, 3);
    b->u = 11;
    b->v = -12;
    const std::vector<unsigned char> bytes = Save();
    // An 8-byte head plus 44 bytes for each of the 128 slots makes 8 + 5632 = 5640. Every slot is
    // saved, in use or not.
    ASSERT_EQ(bytes.size(), 5640u);
    // The first two bytes hold the tag 851, least significant byte first.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 851);
    DeleteAllVirtualKeys();
    ASSERT_TRUE(Load(bytes));
    // Saving again after the load must give back identical bytes.
    EXPECT_EQ(Save(), bytes);
    EXPECT_EQ(g_pVirtualKeys[0].button, 3);
    EXPECT_EQ(g_pVirtualKeys[0].x, -7);
}

TEST_F(VirtualKeys, ADamagedPieceChangesNothing) {
    Add(1, 2, 3, 4, 65);
    const std::vector<unsigned char> good = Save();
    // Writes a 32-bit word at the given offset, least significant byte first, into a copy of the
    // good piece.
    auto withWord = [&](size_t at, int32_t word) {
        std::vector<unsigned char> b = good;
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(word >> (8 * i));
        return b;
    };
    std::vector<std::vector<unsigned char>> bad = {
        withWord(0, 852),                                             // another tag
        withWord(4, 129),                                             // more slots than the table
        withWord(4, -1),                                              // a negative count
        std::vector<unsigned char>(good.begin(), good.begin() + 100), // cut short
        std::vector<unsigned char>(good.begin(), good.begin() + 6),   // cut inside the count
        {},
    };
    // A piece claiming 129 slots, with the bytes for them, is refused too.
    std::vector<unsigned char> longer = withWord(4, 129);
    // A piece of 8 + 129 × 44 = 5684 bytes has room for every claimed slot, so it can only be
    // refused because of the count.
    longer.resize(good.size() + 44);
    bad.push_back(longer);
    // This key is added after the good piece was saved. Each refused load must leave both keys
    // exactly as saved in the snapshot below.
    Add(5, 5, 5, 5, 66);
    const std::vector<unsigned char> before = Save();
    for (size_t i = 0; i < bad.size(); ++i) {
        EXPECT_FALSE(Load(bad[i])) << i;
        EXPECT_EQ(Save(), before) << i;
    }
}

TEST_F(VirtualKeys, AShorterPieceFreesTheRest) {
    Add(1, 2, 3, 4, 65);
    Add(1, 2, 3, 4, 66);
    // The piece is the 8-byte head plus one 44-byte slot, with tag 851 at offset 0 and a count of
    // 1 at offset 4. The slot's flags are at offset 8.
    std::vector<unsigned char> piece(8 + 44, 0);
    piece[0] = 851 & 0xFF;
    piece[1] = 851 >> 8;
    piece[4] = 1;
    piece[8] = 1; // flags: active
    ASSERT_TRUE(Load(piece));
    // Loading sets the slot count to the piece's count and frees the slots beyond it. With a count
    // of 1, allocation finds no slot left to give.
    EXPECT_EQ(g_NumSoftwareKeys, 1);
    EXPECT_EQ(g_pVirtualKeys[0].flags, kVirtualKeyActive);
    EXPECT_EQ(g_pVirtualKeys[1].flags, 0);
    EXPECT_EQ(AllocateVirtualKey(), nullptr) << "only the piece's slot count is in use";
}

} // namespace
