// The highscore table: ten places, best first, kept in "hiscore.dat" in the
// save area (read at start-up, written at shut-down only when the table
// changed), the display settings of the highscore built-ins (this platform
// shows no highscore window), and the text form of one entry.
//
// What must stay true: the file is untrusted and read through the checked
// buffer, every length checked; a place is taken over only once its whole
// entry was read. Names are bounded (kMaxNameBytes) so that the text form of
// an entry always decodes to the same entry.
#include "io/high_scores.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/settings/header_globals.h"
#include "core/values/buffer.h"
#include "core/values/ref_string.h"
#include "library/high_score_hooks.h"

namespace {

constexpr int kPlaces = 10;
constexpr const char* kFileName = "hiscore.dat";
// A stored name longer than this ends the file's reading.
constexpr int32_t kMaxFileNameBytes = 256;
constexpr unsigned char kPadding = 0xF0;
// Names kept in the table: the text form undoes positions 1 to 256, of which
// 16 hold the score.
constexpr int32_t kMaxNameBytes = 240;

struct SHighScore {
    char* name = nullptr; // memory-manager text, or null
    int32_t score = 0;
};

struct SHighScoreState {
    SHighScore places[kPlaces];
    int32_t newind = 0;
    bool changed = false;
    char* nobody = nullptr;
    char* escape = nullptr;
    char* caption = nullptr;
    char* fontName = nullptr;
    int32_t fontSize = 12;
    int32_t background = -1;
    int32_t backColor = 0xF0FBFF;
    int32_t color1 = 0x0000FF;
    int32_t color2 = 0;
    bool border = true;
};

SHighScoreState g_hiScores;

const char* Nobody() {
    return g_hiScores.nobody != nullptr ? g_hiScores.nobody : "<nobody>";
}

// The longest prefix of at most kMaxNameBytes bytes that does not cut a
// UTF-8 sequence.
size_t BoundedLength(const char* name) {
    size_t n = std::strlen(name);
    if (n <= static_cast<size_t>(kMaxNameBytes)) return n;
    n = static_cast<size_t>(kMaxNameBytes);
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return n;
}

char* BoundedCopy(const char* name) {
    if (name == nullptr) name = "";
    const size_t n = BoundedLength(name);
    auto* copy = static_cast<char*>(ZQ_Alloc(n + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, name, n);
    copy[n] = '\0';
    return copy;
}

void ReplaceText(char*& slot, const char* text) {
    ZQ_Free(slot);
    slot = text != nullptr ? ZQStrDup(text) : nullptr;
}

void SetPlace(SHighScore& place, char* name, int32_t score) {
    ZQ_Free(place.name);
    place.name = name;
    place.score = score;
}

// Every place "<nobody>" with 0; true when that changed anything.
bool ClearTable() {
    bool differed = false;
    for (SHighScore& place : g_hiScores.places) {
        differed =
            differed || place.score != 0 || place.name == nullptr || std::strcmp(place.name, Nobody()) != 0;
        SetPlace(place, ZQStrDup(Nobody()), 0);
    }
    return differed;
}

// One entry of the file: its name (null for L = 0) and score; false at the
// end of the data or for a length beyond kMaxFileNameBytes.
bool ReadEntry(IBuffer& in, char*& name, int32_t& score) {
    RValue v = RValue_Real(0.0);
    if (in.Read(eBuffer_S32, &v) != 0) return false;
    const int32_t length = static_cast<int32_t>(REAL_RValue(&v));
    if (length < 0 || length > kMaxFileNameBytes) return false;
    const int32_t padded = (length + 3) & ~3;
    if (in.Tell() + static_cast<int64_t>(padded) + 4 > in.Size()) return false;
    name = nullptr;
    if (length > 0) {
        name = static_cast<char*>(ZQ_Alloc(static_cast<size_t>(length) + 1));
        if (name == nullptr) return false;
        in.Read(name, 1, static_cast<size_t>(length));
        name[length] = '\0';
    }
    in.Seek(eBuffer_Relative, padded - length);
    if (in.Read(eBuffer_S32, &v) != 0) {
        ZQ_Free(name);
        return false;
    }
    score = static_cast<int32_t>(REAL_RValue(&v));
    return true;
}

void PutInt32(std::vector<unsigned char>& out, int32_t n) {
    const auto u = static_cast<uint32_t>(n);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(u >> shift));
}

// ---- the hook table's entries (library/high_score_hooks.h)

void Show(int) {}

int Value(int place) {
    return place >= 1 && place <= kPlaces ? g_hiScores.places[place - 1].score : 0;
}

const char* Name(int place) {
    return place >= 1 && place <= kPlaces ? g_hiScores.places[place - 1].name : nullptr;
}

void SetBackground(int background) {
    g_hiScores.background = background;
}
void SetBorder(bool border) {
    g_hiScores.border = border;
}
void SetColors(int back, int colour1, int colour2) {
    g_hiScores.backColor = back;
    g_hiScores.color1 = colour1;
    g_hiScores.color2 = colour2;
}
void SetFont(const char* name, int size) {
    if (name != nullptr) ReplaceText(g_hiScores.fontName, name);
    g_hiScores.fontSize = size;
}
void SetStrings(const char* caption, const char* nobody, const char* escape) {
    if (caption != nullptr) ReplaceText(g_hiScores.caption, caption);
    if (nobody != nullptr) ReplaceText(g_hiScores.nobody, nobody);
    if (escape != nullptr) ReplaceText(g_hiScores.escape, escape);
}

// A script's clear is a change like any other: the file must not bring the
// old scores back at the next start.
void ClearByScript() {
    if (ClearTable()) g_hiScores.changed = true;
}

// An equal score goes below the one already there.
void AddEntry(const char* name, int score) {
    int place = 0;
    while (place < kPlaces && g_hiScores.places[place].score >= score) ++place;
    if (place == kPlaces) return;
    char* copy = BoundedCopy(name);
    if (copy == nullptr) return;
    ZQ_Free(g_hiScores.places[kPlaces - 1].name);
    for (int i = kPlaces - 1; i > place; --i) g_hiScores.places[i] = g_hiScores.places[i - 1];
    g_hiScores.places[place] = {copy, score};
    g_hiScores.newind = place;
    g_hiScores.changed = true;
}

} // namespace

void INITIALIZE_Score() {
    ClearTable();
    g_hiScores.newind = 0;
}

void HighScore_ReadBytes(const char* bytes, int length) {
    if (bytes == nullptr || length < 8 || std::memcmp(bytes, "HISC", 4) != 0) return;
    Buffer_Standard in(const_cast<char*>(bytes), length, eBuffer_Format_Fixed, 1, false);
    in.Seek(eBuffer_Start, 4);
    RValue total = RValue_Real(0.0);
    if (in.Read(eBuffer_S32, &total) != 0 || REAL_RValue(&total) > length) return;
    for (SHighScore& place : g_hiScores.places) {
        char* name = nullptr;
        int32_t score = 0;
        if (!ReadEntry(in, name, score)) break;
        SetPlace(place, name, score);
    }
}

void HighScore_InitLoad() {
    int length = 0;
    char* bytes = LoadSave::SaveFileExists(kFileName) ? LoadSave::ReadSaveFile(kFileName, &length) : nullptr;
    HighScore_ReadBytes(bytes, length);
    ZQ_Free(bytes);
    g_hiScores.changed = false;
}

void FINALIZE_Score() {
    if (!g_hiScores.changed) return;
    std::vector<unsigned char> out = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
    for (const SHighScore& place : g_hiScores.places) {
        const size_t length = place.name != nullptr ? std::strlen(place.name) : 0;
        PutInt32(out, static_cast<int32_t>(length));
        out.insert(out.end(), place.name, place.name + length);
        while (out.size() % 4 != 0) out.push_back(kPadding);
        PutInt32(out, place.score);
    }
    const auto total = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(total >> (8 * i));
    if (LoadSave::WriteFile(kFileName, out.data(), static_cast<int>(out.size()))) g_hiScores.changed = false;
}

namespace HighScore {

void GetAll(int place, const char*& name, int& score) {
    name = Name(place);
    score = Value(place);
}
const char* GetName(int place) {
    return Name(place);
}
int GetScore(int place) {
    return Value(place);
}
void SetAll(int place, const char* name, int score) {
    if (place < 1 || place > kPlaces) return;
    char* copy = BoundedCopy(name);
    if (copy == nullptr) return;
    SetPlace(g_hiScores.places[place - 1], copy, score);
}
void Add(const char* name, int score) {
    AddEntry(name, score);
}
int NewIndex() {
    return g_hiScores.newind;
}
bool Changed() {
    return g_hiScores.changed;
}

} // namespace HighScore

// ---------------------------------------------------------------------------
// The text form of one entry, keyed by the game id: positions 1 to 16 hold
// the score's bytes (least significant first, then zeros), the rest the
// name's; each position j becomes (value + Game_Id + j) mod 256, written as
// two letters "A" + high nibble, "A" + low nibble.

namespace {

constexpr int kScorePositions = 16;
constexpr int kMaxPositions = kScorePositions + kMaxNameBytes;

int Key(int position) {
    return (Game_Id + position) & 0xFF;
}

} // namespace

void EncodeScore(const char*& out, const char* name, int score) {
    if (name == nullptr) name = "";
    const size_t nameLength = BoundedLength(name);
    const size_t positions = kScorePositions + nameLength;
    auto* text = static_cast<char*>(ZQ_Alloc(positions * 2 + 1));
    out = text;
    if (text == nullptr) return;
    auto digits = static_cast<uint32_t>(score);
    for (size_t j = 1; j <= positions; ++j) {
        int value = 0;
        if (j <= kScorePositions) {
            value = static_cast<int>(digits & 0xFF);
            digits >>= 8;
        } else {
            value = static_cast<unsigned char>(name[j - kScorePositions - 1]);
        }
        const int coded = (value + Key(static_cast<int>(j))) & 0xFF;
        text[(j - 1) * 2] = static_cast<char>('A' + coded / 16);
        text[(j - 1) * 2 + 1] = static_cast<char>('A' + coded % 16);
    }
    text[positions * 2] = '\0';
}

bool DecodeScore(const char* text, const char*& name, int& score) {
    if (text == nullptr) return false;
    const size_t length = std::strlen(text);
    if (length % 2 != 0 || length < kScorePositions * 2 || length > static_cast<size_t>(kMaxPositions) * 2)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (text[i] < 'A' || text[i] > 'P') return false;
    const size_t positions = length / 2;
    auto* decodedName = static_cast<char*>(ZQ_Alloc(positions - kScorePositions + 1));
    if (decodedName == nullptr) return false;
    uint32_t value = 0;
    for (size_t j = 1; j <= positions; ++j) {
        const int coded = (text[(j - 1) * 2] - 'A') * 16 + (text[(j - 1) * 2 + 1] - 'A');
        const auto byte = static_cast<uint32_t>((coded - Key(static_cast<int>(j))) & 0xFF);
        if (j <= 4) value |= byte << (8 * (j - 1));
        if (j > kScorePositions) decodedName[j - kScorePositions - 1] = static_cast<char>(byte);
    }
    decodedName[positions - kScorePositions] = '\0';
    ZQ_Free(const_cast<char*>(name));
    name = decodedName;
    score = static_cast<int32_t>(value);
    return true;
}

void HighScore_Reset() {
    for (SHighScore& place : g_hiScores.places) ZQ_Free(place.name);
    ZQ_Free(g_hiScores.nobody);
    ZQ_Free(g_hiScores.escape);
    ZQ_Free(g_hiScores.caption);
    ZQ_Free(g_hiScores.fontName);
    g_hiScores = SHighScoreState{};
    g_hiScores.nobody = ZQStrDup("<nobody>");
    g_hiScores.escape = ZQStrDup("press <Escape> to close");
    g_hiScores.caption = ZQStrDup("Top Ten Players");
    g_hiScores.fontName = ZQStrDup("Times New Roman");
}

void Io_InstallHighScoreHooks() {
    g_highScoreHooks.show = Show;
    g_highScoreHooks.clear = ClearByScript;
    g_highScoreHooks.add = AddEntry;
    g_highScoreHooks.value = Value;
    g_highScoreHooks.name = Name;
    g_highScoreHooks.setBackground = SetBackground;
    g_highScoreHooks.setBorder = SetBorder;
    g_highScoreHooks.setColors = SetColors;
    g_highScoreHooks.setFont = SetFont;
    g_highScoreHooks.setStrings = SetStrings;
}
