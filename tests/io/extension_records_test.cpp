// Extension records: the "EXTN" chunk as the writer makes it and as damage
// leaves it, the older stream form, copies, finders and the package folder
// drawn from the game's generator.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/base/game_image.h"
#include "core/base/random.h"
#include "extension_chunk.h"
#include "game_data_writer.h"
#include "io/extensions.h"
#include "io/extensions/extension_records.h"
#include "model/datafile/game_file.h"
#include "stream_bytes.h"

namespace {

// externalName is "ext_" + name, and argCount is set apart from the type list, so a function can
// declare 20 arguments, or -1, whatever types it is given.
wad::ExtensionFunctionFields Function(const char* name, int id, int argCount,
                                      std::vector<int32_t> types = {}) {
    wad::ExtensionFunctionFields f;
    f.name = name;
    f.id = id;
    f.externalName = std::string("ext_") + name;
    f.argCount = argCount;
    f.argTypes = std::move(types);
    return f;
}

// Two packages and an empty slot: the first with a file at its defaults and
// a file of three functions (20 argument types, any number, a text), the
// second without files.
wad::GameDataWriter TwoPackages() {
    // The file fills every field the reader reads, and its kind 4 and its two names are checked
    // later.
    wad::ExtensionFileFields file;
    file.fileName = "corvane_ext_test.dll";
    file.initFunction = "start_it";
    file.finalFunction = "end_it";
    file.kind = 4;
    // Twenty argument types with 1 at positions 0 and 17; position 17 lies past the sixteen that
    // are kept, so its 1 is lost.
    std::vector<int32_t> twenty(20, 0);
    twenty[0] = 1;
    twenty[17] = 1;
    // Ids 3, 4 and 0 in list order; "any" declares -1 arguments and has no types.
    file.functions = {Function("wide", 3, 20, twenty), Function("any", 4, -1), Function("text", 0, 1, {1})};
    file.functions[2].returnType = 1;
    wad::ExtensionPackageFields first;
    first.folder = "pkg";
    first.name = "First";
    first.className = "FirstClass";
    // The empty first slot is written as file offset 0 and reads back as a file at its defaults.
    first.files = {std::nullopt, file};
    wad::ExtensionPackageFields second;
    second.name = "Second";
    wad::GameDataWriter w;
    // Three package slots, with the middle one written as offset 0.
    wad::WriteExtensions(w, {first, std::nullopt, second});
    return w;
}

// A reader over the payload of the image's "EXTN" chunk.
ImageReader ExtensionChunk(std::vector<uint8_t>& image) {
    // The payload starts at the returned position, and the word just before it holds the payload's
    // length, which bounds the reader.
    const size_t at = wad::ChunkPayload(image, "EXTN");
    ImageReader r(image.data(), image.size(), at, at + wad::WordAt(image, at - 4), "EXTN");
    r.SetContainer();
    return r;
}

} // namespace

TEST(ExtensionChunk, ReadsPackagesFilesAndFunctions) {
    std::vector<uint8_t> image = TwoPackages().Build();
    ASSERT_TRUE(LoadGameData(image.data(), image.size())) << GameData_LastError();
    // Three slots, counting the empty one.
    ASSERT_EQ(Extension_Main_Number(), 3);
    EXPECT_EQ(Extension_Package(1), nullptr) << "offset 0 leaves the slot empty";
    CExtensionPackage* first = Extension_Package(0);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetFolder(), "pkg");
    EXPECT_STREQ(first->GetName(), "First");
    EXPECT_STREQ(first->GetClassName(), "FirstClass");
    ASSERT_EQ(first->GetIncludesCount(), 2);
    EXPECT_EQ(first->GetIncludes(0)->GetFileName(), nullptr) << "a file offset of 0 keeps the defaults";
    EXPECT_EQ(first->GetIncludes(0)->GetFunctionsCount(), 0);

    CExtensionFile* file = first->GetIncludes(1);
    EXPECT_STREQ(file->GetFileName(), "corvane_ext_test.dll");
    EXPECT_STREQ(file->GetFunction_Init(), "start_it") << "init and final stand in the other order";
    EXPECT_STREQ(file->GetFunction_Final(), "end_it");
    EXPECT_EQ(file->GetKind(), 4);
    EXPECT_EQ(file->GetConstantsCount(), 0);
    ASSERT_EQ(file->GetFunctionsCount(), 3);

    CExtensionFunction* wide = file->GetFunction(0);
    EXPECT_EQ(wide->GetArgCount(), 20);
    EXPECT_EQ(wide->GetArgType(0), 1);
    // Position 15 is the last kept type, and it reads 0 as written.
    EXPECT_EQ(wide->GetArgType(15), 0);
    EXPECT_EQ(wide->GetArgType(16), 2) << "only sixteen types are kept";
    EXPECT_STREQ(wide->GetExternalName(), "ext_wide");
    EXPECT_EQ(wide->GetKind(), 12);
    CExtensionFunction* any = file->GetFunction(1);
    EXPECT_EQ(any->GetArgCount(), -1);
    // A function written with no types reads 2 at all sixteen positions.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(any->GetArgType(i), 2);
    EXPECT_EQ(file->GetFunction(2)->GetReturnType(), 1);
    EXPECT_EQ(file->GetFunction(2)->GetScript(), nullptr);

    // The finders search the package's files and return the same records that GetFunction gives.
    EXPECT_EQ(first->FunctionFindName("any"), any);
    EXPECT_EQ(first->FunctionFindId(3), wide);
    EXPECT_EQ(first->FunctionFindName("none"), nullptr);
    // The second package was written with no files.
    EXPECT_EQ(Extension_Package(2)->GetIncludesCount(), 0);
}

// Each damage is refused with GameDataError and leaves the table as it was.
TEST(ExtensionChunk, RefusesDamagedChunks) {
    struct Case {
        const char* what;
        size_t word; // the payload word to overwrite
        uint32_t value;
    };
    // Payload words: 0 package count, 1..3 package offsets; package 0's record
    // follows: 4 folder, 5 name, 6 class, 7 file count, 8..9 file offsets,
    // then file 1: 10 name, 11 final, 12 init, 13 kind, 14 function count,
    // 15..17 function offsets, then function 0: 18 name, 19 id, 20 kind,
    // 21 return, 22 external, 23 argument count.
    const Case cases[] = {
        {"package count past the chunk", 0, 0x40000000},
        {"package offset outside the chunk", 1, 0x7FFFFFF0},
        {"package offset inside its own table", 1, 0},
        {"file count past the chunk", 7, 1000000},
        {"function count past the chunk", 14, 0x80000000},
        {"function offset of 0", 15, 0},
        {"id beyond the limit", 19, 5000000},
        {"argument count of 2^31", 23, 0x80000000},
        {"argument count past the chunk", 23, 0x7FFFFFFF},
        {"argument count below -1", 23, static_cast<uint32_t>(-2)},
        {"name text outside the image", 18, 0x7FFFFFF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = TwoPackages().Build();
        const size_t payload = wad::ChunkPayload(image, "EXTN");
        // For this case the offset written is payload + 4, the position of word 1 itself; with the
        // payload at 100 that is 104, an offset that points back into the package offset table.
        uint32_t value = c.value;
        if (std::strcmp(c.what, "package offset inside its own table") == 0)
            value = static_cast<uint32_t>(payload + 4);
        // Word n of the payload lies at byte payload + 4 * n.
        wad::PutWord(image, payload + 4 * c.word, value);
        // The image is rebuilt for each case, so only one word is damaged at a time.
        ImageReader chunk = ExtensionChunk(image);
        EXPECT_THROW(Extension_ReadChunk(chunk), GameDataError);
    }
    // Through the file walk: nothing is loaded.
    std::vector<uint8_t> image = TwoPackages().Build();
    // Argument count 2^31 at word 23, this time loaded through LoadGameData.
    wad::PutWord(image, wad::ChunkPayload(image, "EXTN") + 4 * 23, 0x80000000);
    EXPECT_FALSE(LoadGameData(image.data(), image.size()));
    // After the refusal the package table stays empty.
    EXPECT_EQ(Extension_Main_Number(), 0);
}

// Packages naming one file record many times cannot multiply the records
// made beyond what the chunk's size allows.
TEST(ExtensionChunk, SharedTablesAreBounded) {
    wad::GameDataWriter w;
    wad::Chunk& c = w.AddChunk("EXTN");
    // 200 package offsets all point at one package record, whose 200 file offsets all point at one
    // file record; read once per reference, that would make 200 × 200 = 40,000 file records.
    const int packages = 200;
    c.U32(packages);
    for (int i = 0; i < packages; ++i) c.Offset("pkg");
    // Folder, name and class are 0, followed by a file count of 200.
    c.Label("pkg").U32(0).U32(0).U32(0).U32(200);
    for (int i = 0; i < 200; ++i) c.Offset("file");
    // A file record of five zero words: name, final, init, kind, and a function count of 0.
    c.Label("file").U32(0).U32(0).U32(0).U32(0).U32(0);
    std::vector<uint8_t> image = w.Build();
    ImageReader chunk = ExtensionChunk(image);
    EXPECT_THROW(Extension_ReadChunk(chunk), GameDataError);
}

TEST(ExtensionRecords, PackageFoldersComeFromTheGenerator) {
    // Draws two values from seed 1234, then reseeds so the two packages constructed next draw the
    // same two values in order.
    InitRandom(1234);
    const int a = ZQRandom(999);
    const int b = ZQRandom(999);
    InitRandom(1234);
    CExtensionPackage first;
    CExtensionPackage second;
    // Each new package's folder is "temp" followed by its draw.
    EXPECT_EQ(std::string(first.GetFolder()), "temp" + std::to_string(a));
    EXPECT_EQ(std::string(second.GetFolder()), "temp" + std::to_string(b));
}

TEST(ExtensionRecords, ResizeAssignAndFind) {
    CExtensionFile file;
    file.SetFunctionsCount(3);
    file.GetFunction(1)->SetName("b");
    file.GetFunction(1)->SetId(7);
    // Setting a negative count empties the file.
    file.SetFunctionsCount(-4);
    EXPECT_EQ(file.GetFunctionsCount(), 0) << "a negative count is 0";
    // After emptying, the names are set again on the two new slots.
    file.SetFunctionsCount(2);
    file.GetFunction(0)->SetName("a");
    file.GetFunction(1)->SetName("b");
    file.GetFunction(1)->SetArgType(3, 1);
    // Position 16 is past the sixteen kept types, and the copy still reads the default 2 there.
    file.GetFunction(1)->SetArgType(16, 1);
    file.SetConstantsCount(1);
    file.GetConstant(0)->Setname("K");
    file.GetConstant(0)->SetValue("5");
    // With two functions, index 2 is one past the end and -1 is before the start, so both give
    // null.
    EXPECT_EQ(file.GetFunction(2), nullptr);
    EXPECT_EQ(file.GetFunction(-1), nullptr);

    CExtensionPackage package;
    package.SetIncludesCount(1);
    package.SetIncludes(0, &file);
    CExtensionPackage copy;
    copy.Assign(&package);
    // Renaming the function in the original after Assign leaves the copy's function named "b".
    file.GetFunction(1)->SetName("changed");
    CExtensionFunction* b = copy.FunctionFindName("b");
    ASSERT_NE(b, nullptr) << "a copy is deep";
    EXPECT_EQ(b->GetArgType(3), 1);
    EXPECT_EQ(b->GetArgType(16), 2);
    ASSERT_NE(copy.ConstantFindName("K"), nullptr);
    EXPECT_STREQ(copy.ConstantFindName("K")->GetValue(), "5");
    // Assign copies the folder too, even though each constructed package draws its own.
    EXPECT_STREQ(copy.GetFolder(), package.GetFolder());
    CExtensionFunction unnamed;
    // A null name matches no function.
    EXPECT_EQ(copy.GetIncludes(0)->FunctionFindName(nullptr), nullptr) << "no name matches nothing";
}

TEST(ExtensionRecords, StreamForm) {
    CStream s(0);
    // Stream layout: version 700, file name, kind 3, init name, final name, then the function
    // count.
    s.WriteInteger(700);
    s.WriteString("lib.so");
    s.WriteInteger(3);
    s.WriteString("init_fn");
    s.WriteString("final_fn");
    s.WriteInteger(3);
    // A function per return type 0, 1 and 3, with 17 type words each.
    for (int returnType : {0, 1, 3}) {
        // Each function is version 700, name, external name, 12, return type, argument count 2,
        // seventeen type words, and then its return type once more.
        s.WriteInteger(700);
        s.WriteString("f");
        s.WriteString("ext_f");
        s.WriteInteger(12);
        s.WriteInteger(returnType);
        s.WriteInteger(2);
        // The types alternate 0 and 1, so odd positions read 1; the seventeenth word must still be
        // consumed for the next function to line up.
        for (int i = 0; i < 17; ++i) s.WriteInteger(i == 16 ? 1 : i % 2);
        s.WriteInteger(returnType);
    }
    // A constant count of -5 follows the functions.
    s.WriteInteger(-5);
    s.SetPosition(0);
    CExtensionFile file;
    ASSERT_TRUE(file.LoadFromExeStream(&s));
    EXPECT_STREQ(file.GetFileName(), "lib.so");
    EXPECT_EQ(file.GetKind(), 3);
    EXPECT_STREQ(file.GetFunction_Init(), "init_fn");
    EXPECT_STREQ(file.GetFunction_Final(), "final_fn");
    ASSERT_EQ(file.GetFunctionsCount(), 3);
    // Return types 0 and 3 read back as 2, and 1 stays 1.
    EXPECT_EQ(file.GetFunction(0)->GetReturnType(), 2);
    EXPECT_EQ(file.GetFunction(1)->GetReturnType(), 1);
    EXPECT_EQ(file.GetFunction(2)->GetReturnType(), 2);
    EXPECT_EQ(file.GetFunction(1)->GetId(), 1);
    EXPECT_EQ(file.GetFunction(1)->GetArgType(1), 1);
    EXPECT_EQ(file.GetFunction(1)->GetArgType(15), 1);
    EXPECT_EQ(file.GetConstantsCount(), 0) << "a negative constant count reads none";

    CStream wrong(0);
    // Version 699 is refused, and the file loaded above is cleared.
    wrong.WriteInteger(699);
    wrong.SetPosition(0);
    EXPECT_FALSE(file.LoadFromExeStream(&wrong));
    EXPECT_EQ(file.GetFunctionsCount(), 0) << "a wrong version leaves the file cleared";
}
