/*
 * Keeps the program's font table: a vector of slots, each owning a font and its name, where a
 * slot's index is the font's id. Font_Init starts FreeType if it is not running and empties the
 * table. Font_Load rebuilds the table from a chunk's record table and copies the 512-byte code
 * page at the chunk's end, which Font_CodePage then uses to map bytes to character codes. The add
 * functions append slots with generated names, the replace functions swap the font in an existing
 * slot and keep its name, and Font_Delete empties a slot without removing it, so later ids stay
 * where they are.
 */
#include "sprites/font_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/game_image.h"
#include "core/base/utf8.h"
#include "sprites/font.h"
#include "sprites/font_cache.h"
#include "sprites/sprite_table.h"

// Null until Font_Init succeeds, and again after FINALIZE_Font_Main shuts FreeType down.
FT_Library g_FreeTypeLibrary = nullptr;

namespace {

// The code page is 256 entries of 16 bits each (256 × 2 = 512 bytes), taken from the last bytes of
// the font chunk.
constexpr size_t kCodePageBytes = 512;

// A slot with a null font is an empty id: Font_Exists is false for it, Font_Find skips it, and the
// slot keeps its place in the vector.
struct Slot {
    std::unique_ptr<CFontVT> font;
    std::string name;
};

std::vector<Slot> s_slots;
int16_t s_codePage[256];
bool s_haveCodePage = false;

// New fonts always take the next index, and their name is "__newfont" followed by that index. For
// example, a table of 3 slots gives the new font index 3 and the name "__newfont3". Emptied slots
// are never reused.
int Append(std::unique_ptr<CFontVT> font) {
    const int index = static_cast<int>(s_slots.size());
    char name[256];
    std::snprintf(name, sizeof name, "__newfont%d", index);
    s_slots.push_back({std::move(font), name});
    return index;
}

// Out-of-range indexes are refused. The slot keeps its name, and the old font is destroyed as the
// new one takes its place.
bool Put(int index, std::unique_ptr<CFontVT> font) {
    if (index < 0 || index >= static_cast<int>(s_slots.size())) return false;
    s_slots[static_cast<size_t>(index)].font = std::move(font);
    return true;
}

// The UTF-8 text of the characters a sprite's frames stand for: `first` + i
// for each frame, through the code page or as they stand.
std::string SpriteCharacters(int sprite, int first, bool codePage) {
    SpriteFontSource source;
    std::string text;
    if (!SpriteFont_Source(sprite, &source)) return text;
    char buffer[4];
    for (int i = 0; i < source.frameCount; ++i) {
        // The sum is taken in 64 bits, so a large `first` plus the frame number cannot overflow
        // int.
        const int64_t c = static_cast<int64_t>(first) + i;
        uint16_t code;
        if (codePage) {
            if (c < 0 || c > 255) break; // past the code page: no further characters
            code = Font_CodePage(static_cast<int>(c));
        } else {
            // Without the code page the value is cut to 16 bits, so 65601 becomes 65.
            code = static_cast<uint16_t>(c);
        }
        char* cursor = buffer;
        utf8_add_char(&cursor, code);
        text.append(buffer, cursor);
    }
    return text;
}

} // namespace

// Bytes outside 0..255 give 0. Before a chunk has been loaded, or after a reset, each byte maps to
// itself, so 65 gives 65.
uint16_t Font_CodePage(int byte) {
    if (byte < 0 || byte > 255) return 0;
    return s_haveCodePage ? static_cast<uint16_t>(s_codePage[byte]) : static_cast<uint16_t>(byte);
}

void Font_Init() {
    if (g_FreeTypeLibrary == nullptr && FT_Init_FreeType(&g_FreeTypeLibrary) != 0) {
        dbg_csol->Output("Error while initialising FreeType %d\n", 1);
        g_FreeTypeLibrary = nullptr;
    }
    s_slots.clear();
    s_haveCodePage = false;
}

// The new table is built aside and only replaces s_slots at the end. A record offset of 0 leaves
// an empty slot, so ids keep matching record positions. Each name is read through a string offset
// peeked from its record.
void Font_Load(ImageReader& chunk) {
    if (chunk.ChunkEnd() - chunk.ChunkStart() < kCodePageBytes)
        chunk.Fail("the chunk is shorter than its 512-byte code page");
    const uint32_t count = chunk.RecordTable();
    std::vector<Slot> slots(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        ImageReader record = chunk.At(offset);
        const char* name = chunk.String(record.Peek<uint32_t>(offset));
        auto font = std::make_unique<CFontVT>();
        CFontVT::LoadFromChunk(font.get(), record);
        slots[i] = {std::move(font), name != nullptr ? name : ""};
    }
    // The code page is the chunk's final 512 bytes, so it sits after the records.
    const size_t at = chunk.ChunkEnd() - kCodePageBytes;
    std::memcpy(s_codePage, chunk.Span(at, kCodePageBytes), kCodePageBytes);
    s_haveCodePage = true;
    s_slots = std::move(slots);
}

int Font_Number() {
    return static_cast<int>(s_slots.size());
}

bool Font_Exists(int index) {
    return Font_Data(index) != nullptr;
}

const char* Font_Name(int index) {
    // Empty or out-of-range ids give "<undefined>". The returned pointer lives only as long as the
    // slot's name and the table stay unchanged.
    return Font_Exists(index) ? s_slots[static_cast<size_t>(index)].name.c_str() : "<undefined>";
}

// A linear, case-sensitive search that returns the first live slot with this name, or -1 for null
// or no match.
int Font_Find(const char* name) {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_slots.size(); ++i)
        if (s_slots[i].font && s_slots[i].name == name) return static_cast<int>(i);
    return -1;
}

CFontVT* Font_Data(int index) {
    if (index < 0 || index >= static_cast<int>(s_slots.size())) return nullptr;
    return s_slots[static_cast<size_t>(index)].font.get();
}

int Font_Add(const char* path, int size, bool bold, bool italic, int first, int last) {
    return Append(std::make_unique<CFontVT>(path, size, bold, italic, first, last));
}

int Font_AddSprite(int sprite, int first, bool proportional, int separation) {
    // Here the frame characters go through the code page. Font_ReplaceSprite below uses them as
    // they stand.
    return Font_AddSpriteExt(sprite, SpriteCharacters(sprite, first, true).c_str(), proportional, separation);
}

int Font_AddSpriteExt(int sprite, const char* characters, bool proportional, int separation) {
    return Append(std::make_unique<CFontVT>(sprite, characters, proportional, separation));
}

bool Font_Replace(int index, const char* path, int size, bool bold, bool italic, int first, int last) {
    if (index < 0 || index >= Font_Number()) return false;
    return Put(index, std::make_unique<CFontVT>(path, size, bold, italic, first, last));
}

bool Font_ReplaceSprite(int index, int sprite, int first, bool proportional, int separation) {
    if (index < 0 || index >= Font_Number()) return false;
    return Font_ReplaceSpriteExt(index, sprite, SpriteCharacters(sprite, first, false).c_str(), proportional,
                                 separation);
}

bool Font_ReplaceSpriteExt(int index, int sprite, const char* characters, bool proportional, int separation) {
    if (index < 0 || index >= Font_Number()) return false;
    return Put(index, std::make_unique<CFontVT>(sprite, characters, proportional, separation));
}

// The slot stays in the table with no font and an empty name, so the id is not reused and higher
// ids do not move.
bool Font_Delete(int index) {
    if (!Font_Exists(index)) return false;
    Slot& slot = s_slots[static_cast<size_t>(index)];
    slot.font.reset();
    slot.name.clear();
    return true;
}

// Empty slots are skipped. Font_FreeTextures below walks the table the same way.
void Font_InitTextures() {
    for (Slot& slot : s_slots)
        if (slot.font) slot.font->InitTexture();
}

void Font_FreeTextures() {
    for (Slot& slot : s_slots)
        if (slot.font) slot.font->FreeTexture();
}

void FINALIZE_Font_Main() {
    Font_Reset();
    if (g_FreeTypeLibrary != nullptr) FT_Done_FreeType(g_FreeTypeLibrary);
    g_FreeTypeLibrary = nullptr;
}

void Font_Reset() {
    s_slots.clear();
    s_haveCodePage = false;
    g_nFontTextureSize = 1024;
    g_FontAntialias = true;
}
