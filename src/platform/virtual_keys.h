// Virtual keys: up to 128 on-screen rectangles that turn pointer presses into
// key or mouse-button input, merged into the input state at each latch, drawn
// as white rectangles after the step when visible, and saved as the last
// piece of a saved game.
#pragma once

#include <cstdint>

class IBuffer;
class IniFile;

inline constexpr int kVirtualKeySlots = 128;
inline constexpr int kVirtualKeyPieceTag = 851;

enum : uint16_t {
    kVirtualKeyActive = 1,
    kVirtualKeyVisible = 2,
};

// One slot. flags 0 is a free slot; scripts know the slot as index + 1.
// right and bottom are x + w and y + h (the hit test's exclusive edges), in
// GUI coordinates. key (1 to 255) drives a key; key 0 drives `button` (1 to 3)
// of device 0. u and v are kept and saved only.
struct SVirtualKeyDef {
    uint16_t flags;
    int16_t index;
    int32_t x, y, right, bottom, w, h, u, v;
    int32_t key;
    int32_t button;
};

// The table (null, with a count of 0, until it is created).
extern SVirtualKeyDef* g_pVirtualKeys;
extern int32_t g_NumSoftwareKeys;
// The slots hit at the previous latch.
extern bool g_LastVirtualKeys[kVirtualKeySlots];
// The options file's TEXTURE text (kept, not used) and CLICK_ON_TAP.
extern char* g_VirtualKeyTexture;
extern int32_t g_ClickOnTap;

// Creates the 128-slot table when there is none; an existing one keeps its
// slots.
void VirtualKeys_CreateTable();
void VirtualKeys_DestroyTable();

// The first free slot, or null (also without a table).
SVirtualKeyDef* AllocateVirtualKey();
// Frees slot n; indexes outside the table are ignored.
void FreeVirtualKey(int n);
void FreeVirtualKey(SVirtualKeyDef* key);
// Frees every slot (the end of a room).
void VirtualKeys_DeleteAll();

// The latch's merge: hit-tests the pointer-event records that are down
// through the GUI transform, consumes them, and ORs each active slot's
// pressed, held and released flags into its key or its button of device 0.
void VirtualKeys_Process();
// Draws the visible slots between the overlay's debug-draw brackets.
void VirtualKeys_Render();

// The virtual buttons of "options.ini" (section IO_VIRTUAL_BUTTONS and one
// IO_BUTTON_<i> section each), then the options' CLICK_ON_TAP.
void VirtualKeys_Setup(IniFile* options);
void IO_SetupM(IniFile* options);
// The KEY and BUTTON rules of the options file.
int ValueToKey(const char* text);
int ValueToButton(const char* text);

// The saved-game piece: tag 851, the slot count, then per slot flags and
// index (16-bit) and the ten 32-bit fields. Reading refuses (false) a piece
// with another tag, a count outside 0 to 128 or one cut short, and then
// changes nothing.
void VirtualKeys_WritePiece(IBuffer* buffer);
bool VirtualKeys_ReadPiece(IBuffer* buffer);

// Back to a fresh program's state.
void VirtualKeys_Reset();
