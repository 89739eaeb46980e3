// Virtual keys. What must stay true:
//  - the table, once made, has exactly 128 slots and the count never exceeds
//    them, whatever a saved game claims;
//  - a key code outside 0 to 255 or a button outside 1 to 3 drives nothing,
//    so no input array is indexed past its end;
//  - virtual keys only add flags to what the live latch produced;
//  - a refused saved-game piece changes nothing: the whole piece is read
//    into a scratch table before any slot is replaced.
#include "platform/virtual_keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/base/memory_manager.h"
#include "core/base/real_to_int.h"
#include "core/os/ini_file.h"
#include "core/registries/code_constants.h"
#include "core/settings/graphics_perf.h"
#include "core/values/buffer.h"
#include "core/values/ref_string.h"
#include "core/values/rvalue.h"
#include "core/values/save_record.h"
#include "frame/gui_view.h"
#include "frame/window_views.h"
#include "platform/input_capture.h"
#include "render/graphics_device.h"
#include "render/vertex_batch.h"
#include "room/room_table.h"
#include "world/input/input_state.h"

SVirtualKeyDef* g_pVirtualKeys = nullptr;
int32_t g_NumSoftwareKeys = 0;
bool g_LastVirtualKeys[kVirtualKeySlots];
char* g_VirtualKeyTexture = nullptr;
int32_t g_ClickOnTap = 1;

namespace {

constexpr int kTriangleList = 4;
constexpr uint32_t kWhite = 0xFFFFFFFF;

struct V24 {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void ClearSlots(SVirtualKeyDef* slots) {
    std::memset(slots, 0, sizeof(SVirtualKeyDef) * kVirtualKeySlots);
    for (int i = 0; i < kVirtualKeySlots; ++i) slots[i].index = static_cast<int16_t>(i);
}

// Folds a slot's flags for this latch into its key, or into its button of
// device 0. Out-of-range codes (a script can make them) drive nothing.
void Merge(const SVirtualKeyDef& slot, bool pressed, bool released, bool held) {
    uint8_t *down, *press, *release;
    if (slot.key != 0) {
        if (slot.key < 0 || slot.key >= kIOKeyCount) return;
        down = &_IO_KeyDown[slot.key];
        press = &_IO_KeyPressed[slot.key];
        release = &_IO_KeyReleased[slot.key];
    } else {
        if (slot.button < 1 || slot.button > kIOMouseButtons) return;
        const int index = slot.button - 1; // device 0
        down = &_IO_ButtonDown[index];
        press = &_IO_ButtonPressed[index];
        release = &_IO_ButtonReleased[index];
    }
    if (pressed) *press = 1;
    if (released) *release = 1;
    if (held) *down = 1;
}

// The integer value of a constant looked up ignoring case, truncated, low 8
// bits; 0 when there is no such constant.
int ConstantLow8(const char* name) {
    const RValue* value = Code_Constant_Find_IgnoreCase(name);
    if (value == nullptr) return 0;
    return RealToInt32Wrapped(REAL_RValue(value)) & 0xFF;
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A slot's fields in the piece, in order; the same walk writes and reads.
template <typename Io>
void VisitSlot(Io& io, SVirtualKeyDef& s) {
    io.S16Bits(s.flags);
    io.S16(s.index);
    for (int32_t* field : {&s.x, &s.y, &s.right, &s.bottom, &s.w, &s.h, &s.u, &s.v, &s.key, &s.button})
        io.S32(*field);
}

} // namespace

void VirtualKeys_CreateTable() {
    if (g_pVirtualKeys != nullptr) return;
    g_pVirtualKeys = ZQ_AllocArray<SVirtualKeyDef>(kVirtualKeySlots);
    ClearSlots(g_pVirtualKeys);
    g_NumSoftwareKeys = kVirtualKeySlots;
}

void VirtualKeys_DestroyTable() {
    ZQ_Free(g_pVirtualKeys);
    g_pVirtualKeys = nullptr;
    g_NumSoftwareKeys = 0;
    std::memset(g_LastVirtualKeys, 0, sizeof g_LastVirtualKeys);
}

SVirtualKeyDef* AllocateVirtualKey() {
    if (g_pVirtualKeys == nullptr) return nullptr;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if (g_pVirtualKeys[i].flags == 0) return &g_pVirtualKeys[i];
    return nullptr;
}

void FreeVirtualKey(int n) {
    if (g_pVirtualKeys == nullptr || n < 0 || n >= g_NumSoftwareKeys) return;
    g_pVirtualKeys[n].flags = 0;
}

void FreeVirtualKey(SVirtualKeyDef* key) {
    if (key != nullptr) key->flags = 0;
}

void VirtualKeys_DeleteAll() {
    if (g_pVirtualKeys == nullptr) return;
    for (int i = 0; i < g_NumSoftwareKeys; ++i) g_pVirtualKeys[i].flags = 0;
}

// Every down record is consumed whether or not it hit a key: the records
// carry presses to the virtual keys only. A slot hit for the first time is
// pressed only; held follows from the next latch on.
void VirtualKeys_Process() {
    if (g_pVirtualKeys == nullptr) return;
    bool hit[kVirtualKeySlots] = {};
    const float* m = g_ScreenToGUITransform.m;
    for (SInputEvent& event : g_InputEvents) {
        if ((event.flags & 0x80000000u) == 0) continue;
        event.flags = 0;
        if (g_NumSoftwareKeys <= 0) continue;
        const float x = static_cast<float>(event.x), y = static_cast<float>(event.y);
        const int gx = RealToInt32(m[0] * x + m[4] * y + m[12]);
        const int gy = RealToInt32(m[1] * x + m[5] * y + m[13]);
        for (int i = 0; i < g_NumSoftwareKeys; ++i) {
            const SVirtualKeyDef& slot = g_pVirtualKeys[i];
            if ((slot.flags & kVirtualKeyActive) == 0) continue;
            if (gx >= slot.x && gx < slot.right && gy >= slot.y && gy < slot.bottom) hit[i] = true;
        }
    }
    for (int i = 0; i < g_NumSoftwareKeys; ++i) {
        const SVirtualKeyDef& slot = g_pVirtualKeys[i];
        if ((slot.flags & kVirtualKeyActive) == 0) continue;
        const bool changed = hit[i] != g_LastVirtualKeys[i];
        Merge(slot, changed && hit[i], changed && !hit[i], hit[i] && !changed);
    }
    std::memcpy(g_LastVirtualKeys, hit, sizeof hit);
}

void VirtualKeys_Render() {
    if (g_pVirtualKeys == nullptr) return;
    int visible = 0;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if ((g_pVirtualKeys[i].flags & kVirtualKeyVisible) != 0) ++visible;
    if (visible == 0) return;
    const float guiW = static_cast<float>(g_GUI_Width == -1 ? g_DeviceWidth : g_GUI_Width);
    const float guiH = static_cast<float>(g_GUI_Height == -1 ? g_DeviceHeight : g_GUI_Height);
    if (!(guiW > 0 && guiH > 0)) return; // no GUI area to scale from
    int ox = 0, oy = 0, right = 0, bottom = 0;
    Get_FullScreenOffset(ox, oy, right, bottom);
    const float spanW = static_cast<float>(g_DeviceWidth - 2 * ox);
    const float spanH = static_cast<float>(g_DeviceHeight - 2 * oy);
    const auto toX = [&](int32_t gx) { return static_cast<float>(gx) / guiW * spanW + ox; };
    const auto toY = [&](int32_t gy) { return static_cast<float>(gy) / guiH * spanH + oy; };

    GraphicsPerf::BeginDebugDraw();
    auto* v = static_cast<V24*>(Graphics::AllocVerts(kTriangleList, nullptr, eVF_PosColourTex, 6 * visible));
    if (v != nullptr) {
        for (int i = 0; i < g_NumSoftwareKeys; ++i) {
            const SVirtualKeyDef& slot = g_pVirtualKeys[i];
            if ((slot.flags & kVirtualKeyVisible) == 0) continue;
            const float x1 = toX(slot.x), x2 = toX(slot.right), y1 = toY(slot.y), y2 = toY(slot.bottom);
            const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
            for (const auto& c : corners) *v++ = V24{c[0], c[1], 0.5f, kWhite, 0.0f, 0.0f};
        }
    }
    GraphicsPerf::EndDebugDraw();
}

int ValueToKey(const char* text) {
    if (text == nullptr) return 0;
    if (StartsWith(text, "MB_")) return 0;
    if (StartsWith(text, "VK_")) return ConstantLow8(text);
    if (text[0] == '\0' || std::isspace(static_cast<unsigned char>(text[0])) != 0) return 0;
    return static_cast<unsigned char>(text[0]);
}

int ValueToButton(const char* text) {
    if (text == nullptr || !StartsWith(text, "MB_")) return 0;
    return ConstantLow8(text);
}

// A section that is missing still takes a slot, with every value 0.
void VirtualKeys_Setup(IniFile* options) {
    VirtualKeys_CreateTable();
    if (options != nullptr) {
        const int count = options->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
        ZQ_Free(g_VirtualKeyTexture);
        const char* texture = options->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr);
        g_VirtualKeyTexture = texture != nullptr ? ZQStrDup(texture) : nullptr;
        for (int i = 0; i < count; ++i) {
            SVirtualKeyDef* slot = AllocateVirtualKey();
            if (slot == nullptr) break; // every later section would be skipped too
            char section[32];
            std::snprintf(section, sizeof section, "IO_BUTTON_%d", i);
            slot->x = options->ReadInt(section, "X", 0);
            slot->y = options->ReadInt(section, "Y", 0);
            slot->w = options->ReadInt(section, "W", 0);
            slot->h = options->ReadInt(section, "H", 0);
            slot->u = options->ReadInt(section, "U", 0);
            slot->v = options->ReadInt(section, "V", 0);
            // Wrapping sums: the edges of a nonsensical rectangle stay defined.
            slot->right =
                static_cast<int32_t>(static_cast<uint32_t>(slot->x) + static_cast<uint32_t>(slot->w));
            slot->bottom =
                static_cast<int32_t>(static_cast<uint32_t>(slot->y) + static_cast<uint32_t>(slot->h));
            slot->key = ValueToKey(options->ReadString(section, "KEY", nullptr));
            slot->button = ValueToButton(options->ReadString(section, "BUTTON", nullptr));
            slot->flags = kVirtualKeyActive;
        }
    }
    IO_SetupM(options);
}

void IO_SetupM(IniFile* options) {
    if (options == nullptr) return;
    g_ClickOnTap = options->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0);
}

void VirtualKeys_WritePiece(IBuffer* buffer) {
    SaveRecordWriter out(buffer);
    int32_t tag = kVirtualKeyPieceTag;
    int32_t count = g_pVirtualKeys != nullptr ? g_NumSoftwareKeys : 0;
    out.S32(tag);
    out.S32(count);
    for (int i = 0; i < count; ++i) VisitSlot(out, g_pVirtualKeys[i]);
}

// Slots past a shorter saved count are freed: loading replaces every slot.
bool VirtualKeys_ReadPiece(IBuffer* buffer) {
    SaveRecordReader in(buffer);
    if (in.S32() != kVirtualKeyPieceTag || !in.ok) return false;
    const int32_t count = in.S32();
    if (!in.ok || count < 0 || count > kVirtualKeySlots) return false;
    SVirtualKeyDef slots[kVirtualKeySlots];
    ClearSlots(slots);
    for (int i = 0; i < count; ++i) VisitSlot(in, slots[i]);
    if (!in.ok) return false;
    VirtualKeys_CreateTable();
    std::memcpy(g_pVirtualKeys, slots, sizeof slots);
    g_NumSoftwareKeys = count;
    return true;
}

void VirtualKeys_Reset() {
    VirtualKeys_DestroyTable();
    ZQ_Free(g_VirtualKeyTexture);
    g_VirtualKeyTexture = nullptr;
    g_ClickOnTap = 1;
}
