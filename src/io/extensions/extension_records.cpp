// The extension records, their copies and finders, and the two readers: the
// "EXTN" chunk (checked offsets into the data file) and the older stream form
// (version 700 records).
#include "io/extensions/extension_records.h"

#include <cstdio>
#include <cstring>

#include "core/base/game_image.h"
#include "core/base/memory_manager.h"
#include "core/base/random.h"
#include "core/values/ref_string.h"
#include "core/values/stream.h"

namespace {

// Each stream record starts with this version word. Any other value makes LoadFromExeStream return
// false with the record already cleared.
constexpr int kRecordVersion = 700;

bool SameName(const char* recordName, const char* name) {
    // A null never matches, not even another null.
    return recordName != nullptr && name != nullptr && std::strcmp(recordName, name) == 0;
}

// Resizes an owned array: a negative count is 0, records past n go, new
// default records fill up to n.
template <typename T>
void Resize(std::vector<std::unique_ptr<T>>& items, int n) {
    // For example, n = -3 empties the array. Records below n are kept as they are, so Assign
    // copies into existing records.
    const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
    if (items.size() > count) items.resize(count);
    while (items.size() < count) items.push_back(std::make_unique<T>());
}

template <typename T>
T* Element(const std::vector<std::unique_ptr<T>>& items, int i) {
    // An index out of range gives null instead of throwing. The setters use this to ignore bad
    // indices.
    return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)].get() : nullptr;
}

} // namespace

// ---- texts

ExtensionText::~ExtensionText() {
    ZQ_Free(m_text);
}

void ExtensionText::Set(const char* text) {
    // The copy is made before the old text is freed, so Set(Get()) keeps the same text.
    char* copy = text != nullptr ? ZQStrDup(text) : nullptr;
    ZQ_Free(m_text);
    m_text = copy;
}

void ExtensionText::Adopt(char* block) {
    // Takes ownership of the block without copying it. The old text is freed first.
    ZQ_Free(m_text);
    m_text = block;
}

// ---- constants

void CExtensionConstant::Clear() {
    m_name.Set(nullptr);
    m_value.Set(nullptr);
}

void CExtensionConstant::Assign(const CExtensionConstant* other) {
    // A null source or a copy onto itself changes nothing.
    if (other == nullptr || other == this) return;
    m_name.Set(other->GetName());
    m_value.Set(other->GetValue());
}

bool CExtensionConstant::LoadFromExeStream(CStream* stream) {
    // Clearing first means a record refused by the version check is left empty, not half-filled.
    Clear();
    if (stream->ReadInteger() != kRecordVersion) return false;
    m_name.Adopt(stream->ReadString());
    m_value.Adopt(stream->ReadString());
    return true;
}

// ---- functions

void CExtensionFunction::Clear() {
    m_name.Set(nullptr);
    m_externalName.Set(nullptr);
    m_script.Set(nullptr);
    m_kind = 0;
    m_id = 0;
    m_argCount = -1;
    // Every type starts as 2, which counts as real, and the argument count as -1.
    for (int& type : m_argTypes) type = 2;
    m_returnType = 2;
}

void CExtensionFunction::Assign(const CExtensionFunction* other) {
    if (other == nullptr || other == this) return;
    m_name.Set(other->GetName());
    m_externalName.Set(other->GetExternalName());
    m_script.Set(other->GetScript());
    m_kind = other->m_kind;
    m_id = other->m_id;
    m_argCount = other->m_argCount;
    // All sixteen type words are copied, whatever the argument count.
    std::memcpy(m_argTypes, other->m_argTypes, sizeof m_argTypes);
    m_returnType = other->m_returnType;
}

bool CExtensionFunction::LoadFromExeStream(CStream* stream) {
    Clear();
    if (stream->ReadInteger() != kRecordVersion) return false;
    m_name.Adopt(stream->ReadString());
    m_externalName.Adopt(stream->ReadString());
    m_kind = stream->ReadInteger();
    m_id = stream->ReadInteger();
    m_argCount = stream->ReadInteger();
    // Seventeen type words are stored; the last has no argument.
    for (int i = 0; i < kExtensionArgTypes + 1; ++i) SetArgType(i, stream->ReadInteger());
    const int returnType = stream->ReadInteger();
    // Any stored return type other than 1 or 2 becomes 2. For example, 0 is read as 2.
    m_returnType = returnType == 1 || returnType == 2 ? returnType : 2;
    return true;
}

// ---- files

void CExtensionFile::SetFunctionsCount(int n) {
    Resize(m_functions, n);
}

CExtensionFunction* CExtensionFile::GetFunction(int i) const {
    return Element(m_functions, i);
}

void CExtensionFile::SetFunction(int i, const CExtensionFunction* f) {
    if (CExtensionFunction* slot = GetFunction(i)) slot->Assign(f);
}

void CExtensionFile::SetConstantsCount(int n) {
    Resize(m_constants, n);
}

CExtensionConstant* CExtensionFile::GetConstant(int i) const {
    return Element(m_constants, i);
}

void CExtensionFile::SetConstant(int i, const CExtensionConstant* c) {
    if (CExtensionConstant* slot = GetConstant(i)) slot->Assign(c);
}

CExtensionFunction* CExtensionFile::FunctionFindName(const char* name) const {
    for (const auto& f : m_functions)
        if (SameName(f->GetName(), name)) return f.get();
    return nullptr;
}

CExtensionFunction* CExtensionFile::FunctionFindId(int id) const {
    for (const auto& f : m_functions)
        if (f->GetId() == id) return f.get();
    return nullptr;
}

CExtensionConstant* CExtensionFile::ConstantFindName(const char* name) const {
    for (const auto& c : m_constants)
        if (SameName(c->GetName(), name)) return c.get();
    return nullptr;
}

void CExtensionFile::Clear() {
    m_fileName.Set(nullptr);
    m_init.Set(nullptr);
    m_final.Set(nullptr);
    m_kind = 0;
    // Clearing the arrays destroys the owned function and constant records.
    m_functions.clear();
    m_constants.clear();
}

void CExtensionFile::Assign(const CExtensionFile* other) {
    if (other == nullptr || other == this) return;
    m_fileName.Set(other->GetFileName());
    m_init.Set(other->GetFunction_Init());
    m_final.Set(other->GetFunction_Final());
    m_kind = other->m_kind;
    // The counts are set first, then each slot is filled by Assign. Existing records are reused,
    // and new ones start as defaults.
    SetFunctionsCount(other->GetFunctionsCount());
    for (int i = 0; i < other->GetFunctionsCount(); ++i) SetFunction(i, other->GetFunction(i));
    SetConstantsCount(other->GetConstantsCount());
    for (int i = 0; i < other->GetConstantsCount(); ++i) SetConstant(i, other->GetConstant(i));
}

bool CExtensionFile::LoadFromExeStream(CStream* stream) {
    Clear();
    if (stream->ReadInteger() != kRecordVersion) return false;
    m_fileName.Adopt(stream->ReadString());
    m_kind = stream->ReadInteger();
    m_init.Adopt(stream->ReadString());
    m_final.Adopt(stream->ReadString());
    // A function record is at least its version word and three more: the
    // count cannot ask for more records than the stream could hold.
    SetFunctionsCount(stream->ReadCount(4));
    for (auto& f : m_functions) f->LoadFromExeStream(stream);
    SetConstantsCount(stream->ReadCount(4));
    for (auto& c : m_constants) c->LoadFromExeStream(stream);
    return true;
}

// ---- packages

CExtensionPackage::CExtensionPackage() {
    SetDefaultFolder();
}

CExtensionPackage::~CExtensionPackage() {
    ZQRandom(999);
}

void CExtensionPackage::SetDefaultFolder() {
    char folder[16];
    // snprintf keeps the text within the 16-byte buffer.
    std::snprintf(folder, sizeof folder, "temp%d", ZQRandom(999));
    m_folder.Set(folder);
}

void CExtensionPackage::SetIncludesCount(int n) {
    Resize(m_includes, n);
}

CExtensionFile* CExtensionPackage::GetIncludes(int i) const {
    return Element(m_includes, i);
}

void CExtensionPackage::SetIncludes(int i, const CExtensionFile* f) {
    if (CExtensionFile* slot = GetIncludes(i)) slot->Assign(f);
}

CExtensionFunction* CExtensionPackage::FunctionFindName(const char* name) const {
    for (const auto& file : m_includes)
        if (CExtensionFunction* f = file->FunctionFindName(name)) return f;
    return nullptr;
}

CExtensionFunction* CExtensionPackage::FunctionFindId(int id) const {
    for (const auto& file : m_includes)
        if (CExtensionFunction* f = file->FunctionFindId(id)) return f;
    return nullptr;
}

CExtensionConstant* CExtensionPackage::ConstantFindName(const char* name) const {
    for (const auto& file : m_includes)
        if (CExtensionConstant* c = file->ConstantFindName(name)) return c;
    return nullptr;
}

void CExtensionPackage::Clear() {
    m_name.Set(nullptr);
    m_className.Set(nullptr);
    // Clear draws from the generator as the constructor does, through SetDefaultFolder.
    SetDefaultFolder();
    m_includes.clear();
}

void CExtensionPackage::Assign(const CExtensionPackage* other) {
    // Copying draws like the other operations that reset the folder.
    ZQRandom(999);
    // The draw above comes before this return, so every Assign call draws one number, even with a
    // null source or a copy onto itself.
    if (other == nullptr || other == this) return;
    m_name.Set(other->GetName());
    m_folder.Set(other->GetFolder());
    m_className.Set(other->GetClassName());
    SetIncludesCount(other->GetIncludesCount());
    for (int i = 0; i < other->GetIncludesCount(); ++i) SetIncludes(i, other->GetIncludes(i));
}

// ---- the chunk

namespace {

// Records may share their tables (two packages naming one file record), so
// the records made are counted: a chunk without sharing makes at most one per
// word of its payload, and no more are made, however the offsets repeat.
struct RecordBudget {
    // The number of records still allowed, counted in 4-byte words of the payload.
    size_t left;
    void Take(const ImageReader& at, uint32_t n) {
        // Fail refuses the whole chunk, which the header documents as a thrown GameDataError, so
        // no later record is read.
        if (n > left) at.Fail("extension records share their tables beyond the chunk's size");
        left -= n;
    }
};

void ReadFunction(ImageReader& record, CExtensionFunction& f) {
    f.SetName(record.StringAt());
    const int32_t id = record.S32();
    // Only the upper bound is checked here. A negative id is stored, and Prepare later skips it.
    if (id > kExtensionMaxId) record.Fail("extension function id beyond the limit");
    f.SetId(id);
    f.SetKind(record.S32());
    f.SetReturnType(record.S32());
    f.SetExternalName(record.StringAt());
    const int32_t count = record.S32();
    // -1 is accepted and stored. Any lower count is refused.
    if (count < -1) record.Fail("negative extension argument count");
    f.SetArgCount(count);
    // A count of 0 or -1 reads no type words.
    if (count <= 0) return;
    // Every type word must lie inside the chunk, though only sixteen are kept.
    if (static_cast<size_t>(count) > record.Remaining() / 4)
        record.Fail("extension argument types past the chunk");
    for (int32_t i = 0; i < count && i < kExtensionArgTypes; ++i) f.SetArgType(i, record.S32());
}

void ReadFile(ImageReader& record, CExtensionFile& file, RecordBudget& budget) {
    file.SetFileName(record.StringAt());
    // The chunk stores the final name before the init name.
    file.SetFunction_Final(record.StringAt());
    file.SetFunction_Init(record.StringAt());
    file.SetKind(record.S32());
    const uint32_t count = record.RecordTable();
    // The budget is charged before the resize, so an oversized count is refused before any record
    // is allocated.
    budget.Take(record, count);
    file.SetFunctionsCount(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = record.U32();
        // A zero offset is refused in a function table. The package and file tables instead skip
        // zero offsets.
        if (offset == 0) record.Fail("extension function without a record");
        // Each function is read through its own reader at its offset, so this table's reader stays
        // positioned at the next offset word.
        ImageReader function = record.At(offset);
        ReadFunction(function, *file.GetFunction(static_cast<int>(i)));
    }
}

void ReadPackage(ImageReader& record, CExtensionPackage& package, RecordBudget& budget) {
    package.SetFolder(record.StringAt());
    package.SetName(record.StringAt());
    package.SetClassName(record.StringAt());
    const uint32_t count = record.RecordTable();
    budget.Take(record, count);
    package.SetIncludesCount(static_cast<int>(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = record.U32();
        // A zero offset skips the slot and leaves the default file record from Resize: no names,
        // no functions and no constants.
        if (offset == 0) continue;
        ImageReader file = record.At(offset);
        ReadFile(file, *package.GetIncludes(static_cast<int>(i)), budget);
    }
}

} // namespace

std::vector<std::unique_ptr<CExtensionPackage>> Extension_ReadChunk(ImageReader& chunk) {
    std::vector<std::unique_ptr<CExtensionPackage>> packages;
    // Example: a 400-byte payload allows 100 records across packages, files and functions
    // together.
    RecordBudget budget{(chunk.ChunkEnd() - chunk.ChunkStart()) / 4};
    const uint32_t count = chunk.RecordTable();
    budget.Take(chunk, count);
    // New slots start null. A slot stays null when its offset is zero.
    packages.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = chunk.U32();
        if (offset == 0) continue;
        ImageReader record = chunk.At(offset);
        packages[i] = std::make_unique<CExtensionPackage>();
        ReadPackage(record, *packages[i], budget);
    }
    // The table is returned only when every record passed its checks. A Fail anywhere throws past
    // this point, so Extension_Load never replaces the caller's table with a partial one.
    return packages;
}
