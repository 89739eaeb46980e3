// Secure map records: the device tag, saving and loading through a file and
// a buffer, and the refusals (another device, a short or damaged record, a
// device without an identifier).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/base64.h"
#include "core/base/memory_manager.h"
#include "core/values/buffer.h"
#include "core/values/buffer_table.h"
#include "data/ds_map.h"
#include "data/secure_map.h"
#include "ds_fixture.h"
#include "temp_save_area.h"

namespace {

class SecureMapTest : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        SecureMap_SetDeviceId("4f1c0a9e7d2b4c6e8a1f3b5d7c9e0a21");
    }
    void TearDown() override {
        SecureMap_Reset();
        DsTest::TearDown();
    }

    // A map of a string, a number and a nested list.
    static int SampleMap() {
        const int map = static_cast<int>(Call("ds_map_create").val);
        Call("ds_map_add", {ZQRValue(map), ZQRValue("name"), ZQRValue("corvane")});
        Call("ds_map_add", {ZQRValue(map), ZQRValue("score"), ZQRValue(12.5)});
        const ZQRValue list = Call("ds_list_create");
        Call("ds_list_add", {list, ZQRValue(7), ZQRValue("x")});
        Call("ds_map_add_list", {ZQRValue(map), ZQRValue("items"), list});
        return map;
    }
    static void ExpectSample(int map) {
        ASSERT_GE(map, 0);
        EXPECT_EQ(TextOf(Call("ds_map_find_value", {ZQRValue(map), ZQRValue("name")})), "corvane");
        EXPECT_TRUE(IsReal(Call("ds_map_find_value", {ZQRValue(map), ZQRValue("score")}), 12.5));
        EXPECT_TRUE(IsReal(Call("ds_map_size", {ZQRValue(map)}), 3));
        const ZQRValue list = Call("ds_map_find_value", {ZQRValue(map), ZQRValue("items")});
        EXPECT_TRUE(IsReal(Call("ds_list_size", {list}), 2));
        EXPECT_TRUE(IsReal(Call("ds_list_find_value", {list, ZQRValue(0)}), 7));
        EXPECT_EQ(TextOf(Call("ds_list_find_value", {list, ZQRValue(1)})), "x");
    }
};

TEST_F(SecureMapTest, TagIsTheDevicesAndStable) {
    struct Row {
        const char* id;
        const char* tag;
    } rows[] = {
        // The insertion at the place the third byte names: "063" before "abc".
        {"abc", "85edf8e9e04af03ad0af868940ec1046c727b3b28ab50096f8f2a9b3f66629d9"
                "2fc5e970ea846a52"},
        // A byte above 127 names a negative place, taken back into the
        // identifier.
        {"xy\xffq", "582827969379fd7ad510c2493869b86ae1ee000513bc0d23bb8b93120035"
                    "109323f9b3df8df296c0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        SecureMap_SetDeviceId(row.id);
        char* tag = EncryptUDID();
        ASSERT_NE(tag, nullptr);
        EXPECT_STREQ(tag, row.tag);
        EXPECT_TRUE(CheckEncryptedUDID(tag));
        tag[79] = tag[79] == '0' ? '1' : '0';
        EXPECT_FALSE(CheckEncryptedUDID(tag));
        tag[40] = '\0';
        EXPECT_FALSE(CheckEncryptedUDID(tag));
        ZQ_Free(tag);
    }
    SecureMap_SetDeviceId("x"); // one byte: the place is 2 mod 1
    char* tag = EncryptUDID();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(std::strlen(tag), 80u);
    ZQ_Free(tag);
}

TEST_F(SecureMapTest, FileLoadsBackOnlyOnTheSameDevice) {
    TempSaveArea area;
    const int map = SampleMap();
    EXPECT_TRUE(IsReal(Call("ds_map_secure_save", {ZQRValue(map), ZQRValue("slot.dat")}), 0));
    const std::optional<std::string> saved = area.SavedFile("slot.dat");
    ASSERT_TRUE(saved.has_value());
    ASSERT_GT(saved->size(), kSecureMapTagLength);

    // The body is the JSON text and its zero in Base64.
    const std::string body = saved->substr(kSecureMapTagLength);
    std::string decoded(body.size(), '\0');
    decoded.resize(base64_decode(body.c_str(), decoded.size(), decoded.data(), false));
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.back(), '\0');
    EXPECT_EQ(decoded.front(), '{');

    ExpectSample(static_cast<int>(Call("ds_map_secure_load", {ZQRValue("slot.dat")}).val));

    SecureMap_SetDeviceId("another device");
    EXPECT_TRUE(IsReal(Call("ds_map_secure_load", {ZQRValue("slot.dat")}), -1));
}

TEST_F(SecureMapTest, BufferLoadsBackOnlyOnTheSameDevice) {
    const int map = SampleMap();
    const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    ASSERT_GE(buffer, 0);
    EXPECT_TRUE(IsReal(Call("ds_map_secure_save_buffer", {ZQRValue(map), ZQRValue(buffer)}), 0));
    IBuffer* b = GetIBuffer(buffer);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->Tell(), static_cast<int>(kSecureMapTagLength));

    b->Seek(eBuffer_Start, 0);
    ExpectSample(static_cast<int>(Call("ds_map_secure_load_buffer", {ZQRValue(buffer)}).val));
    EXPECT_EQ(b->Tell(), b->Size()); // the body's read runs to the buffer's end

    b->Seek(eBuffer_Start, 0);
    SecureMap_SetDeviceId("another device");
    EXPECT_TRUE(IsReal(Call("ds_map_secure_load_buffer", {ZQRValue(buffer)}), -1));
}

TEST_F(SecureMapTest, ShortOrDamagedRecordsLoadAsMinusOne) {
    TempSaveArea area;
    const std::string good = SecureMap_Record(SampleMap());
    ASSERT_GT(good.size(), kSecureMapTagLength + 8);
    std::string tagFlipped = good;
    tagFlipped[3] = tagFlipped[3] == 'a' ? 'b' : 'a';
    std::string notBase64 = good;
    notBase64[kSecureMapTagLength] = '*';
    const std::string notJson = good.substr(0, kSecureMapTagLength) + "WzEsMl0A"; // "[1,2]" and its zero
    struct Row {
        const char* what;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"shorter than the tag", good.substr(0, kSecureMapTagLength - 1)},
        {"tag alone", good.substr(0, kSecureMapTagLength)},
        {"a tag byte changed", tagFlipped},
        {"body cut short", good.substr(0, good.size() - 6)},
        {"body not Base64", notBase64},
        {"body not an object", notJson},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(SecureMap_LoadRecord(row.bytes.data(), row.bytes.size()), -1);
        area.PutSaveFile("bad.dat", row.bytes);
        EXPECT_TRUE(IsReal(Call("ds_map_secure_load", {ZQRValue("bad.dat")}), -1));
    }
    EXPECT_TRUE(IsReal(Call("ds_map_secure_load", {ZQRValue("missing.dat")}), -1));

    const int small = CreateBuffer(79, eBuffer_Format_Fixed, 1);
    std::memcpy(GetIBuffer(small)->Data(), good.data(), 79);
    EXPECT_TRUE(IsReal(Call("ds_map_secure_load_buffer", {ZQRValue(small)}), -1));
    EXPECT_TRUE(IsReal(Call("ds_map_secure_load_buffer", {ZQRValue(9999)}), -1));
}

TEST_F(SecureMapTest, MissingMapSavesAnEmptyObject) {
    TempSaveArea area;
    Call("ds_map_secure_save", {ZQRValue(9999), ZQRValue("none.dat")});
    const int loaded = static_cast<int>(Call("ds_map_secure_load", {ZQRValue("none.dat")}).val);
    ASSERT_GE(loaded, 0);
    EXPECT_TRUE(IsReal(Call("ds_map_size", {ZQRValue(loaded)}), 0));
}

TEST_F(SecureMapTest, DeviceWithoutIdentifierTagsNothing) {
    TempSaveArea area;
    const std::string record = SecureMap_Record(SampleMap());
    SecureMap_SetDeviceId("");
    EXPECT_EQ(EncryptUDID(), nullptr);
    EXPECT_FALSE(CheckEncryptedUDID(record.c_str()));
    EXPECT_TRUE(IsReal(Call("ds_map_secure_save", {ZQRValue(0), ZQRValue("untagged.dat")}), -1))
        << "nothing written is a failed save";
    EXPECT_FALSE(area.SavedFile("untagged.dat").has_value());
    EXPECT_EQ(SecureMap_LoadRecord(record.data(), record.size()), -1);
}

} // namespace
