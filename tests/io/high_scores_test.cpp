// The highscore table: where an added score lands, "hiscore.dat" written only
// after a change and read back with every length checked (padding, stored
// lengths beyond the file, names too long), and the text form of an entry
// decoding to the entry it encoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/memory_manager.h"
#include "core/os/load_save.h"
#include "core/settings/header_globals.h"
#include "io/high_scores.h"
#include "library/high_score_hooks.h"
#include "temp_save_area.h"

namespace {

class HighScores : public ::testing::Test {
protected:
    void SetUp() override { INITIALIZE_Score(); }

    static std::vector<int> Scores() {
        std::vector<int> scores;
        for (int place = 1; place <= 10; ++place) scores.push_back(HighScore_Value(place));
        return scores;
    }
    static std::vector<unsigned char> File() {
        int length = 0;
        char* bytes = LoadSave::ReadSaveFile("hiscore.dat", &length);
        std::vector<unsigned char> file;
        if (bytes != nullptr) file.assign(bytes, bytes + length);
        ZQ_Free(bytes);
        return file;
    }
    static void WriteFile(const std::vector<unsigned char>& bytes) {
        ASSERT_TRUE(LoadSave::WriteFile("hiscore.dat", bytes.data(), static_cast<int>(bytes.size())));
    }
    static void Put(std::vector<unsigned char>& out, int32_t n) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(static_cast<uint32_t>(n) >> (8 * i)));
    }
};

TEST_F(HighScores, AddedScoresLandBelowEqualOnesAndPushTheLastOut) {
    EXPECT_STREQ(HighScore_Name(1), "<nobody>");
    HighScore_Add("tie", 0); // equal to place 10's 0: nothing
    EXPECT_STREQ(HighScore_Name(10), "<nobody>");
    EXPECT_FALSE(HighScore::Changed());
    for (int score : {50, 70, 60, 70}) HighScore_Add(("p" + std::to_string(score)).c_str(), score);
    EXPECT_EQ(Scores(), (std::vector<int>{70, 70, 60, 50, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(HighScore::NewIndex(), 1); // the second 70 went below the first
    for (int i = 0; i < 6; ++i) HighScore_Add("x", 10 + i);
    HighScore_Add("top", 1000);
    EXPECT_EQ(Scores(), (std::vector<int>{1000, 70, 70, 60, 50, 15, 14, 13, 12, 11}));
    EXPECT_STREQ(HighScore_Name(1), "top");
    EXPECT_EQ(HighScore_Value(0), 0);
    EXPECT_EQ(HighScore_Name(11), nullptr);
}

TEST_F(HighScores, FileIsWrittenOnlyAfterAChangeAndReadsBack) {
    TempSaveArea area;
    HighScore_InitLoad();
    FINALIZE_Score();
    EXPECT_FALSE(LoadSave::SaveFileExists("hiscore.dat")); // never added: no file

    HighScore_Add("abcd", 30);  // 4 bytes: no padding
    HighScore_Add("abcde", 20); // 5 bytes: three 0xF0
    FINALIZE_Score();
    const std::vector<unsigned char> file = File();
    ASSERT_GE(file.size(), 8u + 8 + 12 + 4);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "HISC");
    EXPECT_EQ(file[4] | file[5] << 8, static_cast<int>(file.size()));
    const std::vector<unsigned char> first = {4, 0, 0, 0, 'a', 'b', 'c', 'd', 30, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 8, file.begin() + 20), first);
    const std::vector<unsigned char> second = {5,   0,    0,    0,    'a', 'b', 'c', 'd',
                                               'e', 0xF0, 0xF0, 0xF0, 20,  0,   0,   0};
    EXPECT_EQ(std::vector<unsigned char>(file.begin() + 20, file.begin() + 36), second);

    INITIALIZE_Score();
    HighScore_InitLoad();
    EXPECT_EQ(Scores(), (std::vector<int>{30, 20, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(HighScore_Name(2), "abcde");
    EXPECT_STREQ(HighScore_Name(3), "<nobody>");
    EXPECT_FALSE(HighScore::Changed());
}

// Damaged files: a stored length beyond the bytes, a name length over 256
// (that place and the rest keep theirs), an entry cut short, a negative length.
TEST_F(HighScores, DamagedFilesAreReadOnlyAsFarAsTheyHold) {
    TempSaveArea area;
    auto header = [](std::vector<unsigned char>& out) {
        out = {'H', 'I', 'S', 'C'};
        Put(out, 0);
    };
    auto finish = [](std::vector<unsigned char>& out, int32_t total) {
        for (int i = 0; i < 4; ++i)
            out[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(total) >> (8 * i));
    };
    struct Case {
        const char* what;
        int32_t secondLength; // the second entry's name length
        int32_t totalDelta;   // added to the real total length
        bool cut;             // the file ends inside the second entry
        std::vector<int> scores;
    };
    const Case cases[] = {
        {"whole", 2, 0, false, {9, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"stored length beyond the file", 2, 1, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"name over 256", 257, 0, false, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative name length", -4, 0, false, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"cut inside an entry", 2, 0, true, {9, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> out;
        header(out);
        Put(out, 1);
        out.insert(out.end(), {'A', 0xF0, 0xF0, 0xF0});
        Put(out, 9);
        Put(out, c.secondLength);
        out.insert(out.end(), {'B', 'C', 0xF0, 0xF0});
        if (!c.cut) Put(out, 8);
        finish(out, static_cast<int32_t>(out.size()) + c.totalDelta);
        WriteFile(out);
        INITIALIZE_Score();
        HighScore_InitLoad();
        EXPECT_EQ(Scores(), c.scores) << c.what;
    }
}

TEST_F(HighScores, ClearingByScriptIsAChange) {
    TempSaveArea area;
    HighScore_Clear(); // already clear: no change
    EXPECT_FALSE(HighScore::Changed());
    HighScore_Add("a", 5);
    FINALIZE_Score();
    HighScore_Clear();
    FINALIZE_Score();
    INITIALIZE_Score();
    HighScore_InitLoad();
    EXPECT_EQ(HighScore_Value(1), 0);
}

TEST_F(HighScores, TextFormDecodesToTheEntryItEncoded) {
    Game_Id = 4567;
    const std::string longName(300, 'n');
    struct Case {
        std::string name;
        int score;
        std::string expected; // the name as it decodes
    };
    const Case cases[] = {
        {"player", 12345, "player"},
        {"", 0, ""},
        {"neg", -77, "neg"},
        {"max", 2147483647, "max"},
        {"\xC3\xA9t\xC3\xA9", -2147483647 - 1, "\xC3\xA9t\xC3\xA9"},
        {longName, 3, std::string(240, 'n')},
    };
    for (const Case& c : cases) {
        const char* text = nullptr;
        EncodeScore(text, c.name.c_str(), c.score);
        ASSERT_NE(text, nullptr);
        for (const char* p = text; *p != '\0'; ++p) ASSERT_TRUE(*p >= 'A' && *p <= 'P');
        const char* name = nullptr;
        int score = 1;
        ASSERT_TRUE(DecodeScore(text, name, score)) << c.name;
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(std::string(name), c.expected);
        ZQ_Free(const_cast<char*>(name));
        ZQ_Free(const_cast<char*>(text));
    }
    // Not of the form: refused, the name left as it was.
    const char* kept = nullptr;
    int score = 5;
    for (const char* bad : {"", "ABC", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAZ", "AAAA"}) {
        EXPECT_FALSE(DecodeScore(bad, kept, score)) << bad;
        EXPECT_EQ(kept, nullptr);
    }
    EXPECT_FALSE(DecodeScore(std::string(2 * 257, 'A').c_str(), kept, score));
    EXPECT_EQ(score, 5);
    Game_Id = 0;
}

} // namespace
