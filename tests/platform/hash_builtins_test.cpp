// Base64 and the MD5 and SHA-1 built-ins: the UTF-8 and 16-bit unit forms of
// a string, and files hashed from the save area before the bundle.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "allocation_watch.h"
#include "console_capture.h"
#include "core/base/script_allocation.h"
#include "core/values/zq_rvalue.h"
#include "error_capture.h"
#include "platform/platform_builtins.h"
#include "temp_save_area.h"
#include "test_values.h"

namespace {

std::string Digest(TRoutine routine, const char* argument) {
    ZQRValue result, arg(argument);
    routine(result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(result.Kind(), VALUE_STRING);
    return Text(result);
}

TEST(StringDigests, BothFormsOfAbcEAndTheEmptyText) {
    const struct {
        const char* text;
        const char* md5Utf8;
        const char* md5Units;
        const char* sha1Utf8;
        const char* sha1Units;
    } cases[] = {
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "ce1473cf80c6b3fda8e3dfc006adc315",
         "a9993e364706816aba3e25717850c26c9cd0d89d", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        // U+00E9: the bytes C3 A9, or the one unit E9 00.
        {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f", "ed71e8ffd3d8c47c1a2e22c53cd384aa",
         "bf15be717ac1b080b4f1c456692825891ff5073d", "29cb44b6fba6968e58a7088a126fedc445f76645"},
        // U+1F600: the bytes F0 9F 98 80, or its two surrogates 3D D8 00 DE.
        {"\xF0\x9F\x98\x80", "2a02eac39d716a70ecf37579185927b6", "713b431f5caa0d142bea157989c96852",
         "9c533688a979a858cbd6a43c9f91aba624651f18", "bd4b6549a78e142a44eb9a0a512f83a787e96967"},
        {"", "d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Digest(F_Tarvo_MD5Utf8, c.text), c.md5Utf8) << c.text;
        EXPECT_EQ(Digest(F_Tarvo_MD5Unicode, c.text), c.md5Units) << c.text;
        EXPECT_EQ(Digest(F_Tarvo_SHA1Utf8, c.text), c.sha1Utf8) << c.text;
        EXPECT_EQ(Digest(F_Tarvo_SHA1Unicode, c.text), c.sha1Units) << c.text;
    }
}

TEST(Base64Builtins, EncodesAndDecodesStoppingAtBreaksAndPadding) {
    EXPECT_EQ(Digest(F_Tarvo_Base64Encode, "abc"), "YWJj");
    EXPECT_EQ(Digest(F_Tarvo_Base64Encode, "ab"), "YWI=");
    EXPECT_EQ(Digest(F_Tarvo_Base64Encode, ""), "");
    const struct {
        const char* coded;
        const char* decoded;
    } cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YWJj\nZGVm", "abc"},
        {"====", ""},
        {"", ""},
        {"YQ", "a"},
        {"Y", ""},
        {"YW Jj", "a"},
        {"AGFi", ""}, // a leading zero byte ends it
        {"YWJjZGVmZ2g=", "abcdefgh"},
    };
    for (const auto& c : cases) EXPECT_EQ(Digest(F_Tarvo_Base64Decode, c.coded), c.decoded) << c.coded;
}

// The encoded length is measured before the text is built: a text whose
// form would pass the allocation bound of built-ins is refused with the
// built-in's error naming that length, the result left as it was and no
// block of that size asked for. The longest text encoded within the bound
// is 3/4 of it: one byte more takes its form 4 bytes past it.
TEST(Base64Builtins, EncodingPastTheAllocationBoundIsRefused) {
    const size_t length = static_cast<size_t>(kScriptAllocationBytes) / 4 * 3 + 1;
    auto* block = static_cast<char*>(ZQ_AllocNoClear(length + 1));
    std::memset(block, 'a', length);
    block[length] = '\0';
    ZQRValue arg;
    arg.pRefString = RefString::Adopt(block, length);
    arg.kind = VALUE_STRING;
    ZQRValue result(7.0);
    ErrorCapture errors;
    AllocationWatch watch;
    F_Tarvo_Base64Encode(result, nullptr, nullptr, 1, &arg);
    EXPECT_TRUE(errors.ShownContains("base64_encode : a text length of 268435460 is refused"))
        << errors.LastShown();
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    if (AllocationWatch::Available()) {
        EXPECT_LT(watch.Largest(), length);
    }
}

TEST(FileDigests, SaveAreaBeforeBundleAndMissingFilesGiveEmptyText) {
    TempSaveArea area;
    area.PutBundleFile("both.txt", "bundle");
    area.PutBundleFile("only_bundle.txt", "bundle");
    area.PutSaveFile("both.txt", "save");
    // Longer than one 2048-byte piece, so the stream is fed several times.
    std::string big(5000, 'x');
    area.PutSaveFile("big.bin", big);
    ErrorCapture errors;
    ConsoleCapture console;
    EXPECT_EQ(Digest(F_Tarvo_MD5File, "both.txt"), "43781db5c40ecc39fd718685594f0956");
    EXPECT_EQ(Digest(F_Tarvo_SHA1File, "both.txt"), "13a4a11319d31c1b323d5774f44240a9ffc984d0");
    EXPECT_EQ(Digest(F_Tarvo_MD5File, "only_bundle.txt"), "94377c156735b39dfa4ac607234cb87c");
    EXPECT_EQ(Digest(F_Tarvo_SHA1File, "only_bundle.txt"), "d59795de8a4d83834e525b589b2bb0c12e4542c1");
    EXPECT_EQ(Digest(F_Tarvo_MD5File, "big.bin"), Digest(F_Tarvo_MD5Utf8, big.c_str()));
    EXPECT_EQ(Digest(F_Tarvo_SHA1File, "big.bin"), Digest(F_Tarvo_SHA1Utf8, big.c_str()));
    EXPECT_EQ(Digest(F_Tarvo_MD5File, "nowhere.txt"), "");
    EXPECT_EQ(Digest(F_Tarvo_SHA1File, "nowhere.txt"), "");
    EXPECT_TRUE(errors.Shown().empty());
}

} // namespace
