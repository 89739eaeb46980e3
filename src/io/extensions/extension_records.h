// The records of the data file's extension packages: a package holds its
// included files, a file its functions and constants. Every text is a
// memory-manager copy owned by its record (null allowed); a record owns the
// records in its arrays. The readers of the "EXTN" chunk and of the older
// stream form live with the records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CStream;
class ImageReader;

// An owned zero-terminated text (a memory-manager block) or null.
class ExtensionText {
public:
    ExtensionText() = default;
    ExtensionText(const ExtensionText&) = delete;
    ExtensionText& operator=(const ExtensionText&) = delete;
    ~ExtensionText();
    const char* Get() const { return m_text; }
    void Set(const char* text);
    // Takes a block the memory manager gave out (CStream::ReadString).
    void Adopt(char* block);

private:
    char* m_text = nullptr;
};

class CExtensionConstant {
public:
    virtual ~CExtensionConstant() = default;
    const char* GetName() const { return m_name.Get(); }
    void Setname(const char* name) { m_name.Set(name); }
    const char* GetValue() const { return m_value.Get(); }
    void SetValue(const char* value) { m_value.Set(value); }
    void Clear();
    void Assign(const CExtensionConstant* other);
    static void Free(CExtensionConstant* constant) { delete constant; }
    // The record from a stream: false (and nothing more read) on a version
    // word other than 700.
    bool LoadFromExeStream(CStream* stream);

private:
    ExtensionText m_name;
    ExtensionText m_value;
};

inline constexpr int kExtensionArgTypes = 16;

class CExtensionFunction {
public:
    CExtensionFunction() { Clear(); }
    virtual ~CExtensionFunction() = default;
    const char* GetName() const { return m_name.Get(); }
    void SetName(const char* name) { m_name.Set(name); }
    const char* GetExternalName() const { return m_externalName.Get(); }
    void SetExternalName(const char* name) { m_externalName.Set(name); }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    int GetId() const { return m_id; }
    void SetId(int id) { m_id = id; }
    int GetArgCount() const { return m_argCount; }
    void SetArgCount(int count) { m_argCount = count; }
    // 1 string, any other value real; 2 for an index outside 0..15.
    int GetArgType(int i) const { return i >= 0 && i < kExtensionArgTypes ? m_argTypes[i] : 2; }
    void SetArgType(int i, int type) {
        if (i >= 0 && i < kExtensionArgTypes) m_argTypes[i] = type;
    }
    int GetReturnType() const { return m_returnType; }
    void SetReturnType(int type) { m_returnType = type; }
    const char* GetScript() const { return m_script.Get(); }
    void SetScript(const char* script) { m_script.Set(script); }
    void Clear();
    void Assign(const CExtensionFunction* other);
    static void Free(CExtensionFunction* function) { delete function; }
    bool LoadFromExeStream(CStream* stream);

private:
    ExtensionText m_name;
    ExtensionText m_externalName;
    ExtensionText m_script;
    int m_kind = 0;
    int m_id = 0;
    int m_argCount = -1;
    int m_argTypes[kExtensionArgTypes] = {};
    int m_returnType = 2;
};

class CExtensionFile {
public:
    virtual ~CExtensionFile() = default;
    const char* GetFileName() const { return m_fileName.Get(); }
    void SetFileName(const char* name) { m_fileName.Set(name); }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    const char* GetFunction_Init() const { return m_init.Get(); }
    void SetFunction_Init(const char* name) { m_init.Set(name); }
    const char* GetFunction_Final() const { return m_final.Get(); }
    void SetFunction_Final(const char* name) { m_final.Set(name); }

    int GetFunctionsCount() const { return static_cast<int>(m_functions.size()); }
    void SetFunctionsCount(int n);
    void SetCFunctions(int n) { SetFunctionsCount(n); }
    CExtensionFunction* GetFunction(int i) const;
    CExtensionFunction* GetFunctionsData(int i) const { return GetFunction(i); }
    void SetFunction(int i, const CExtensionFunction* f);
    void SetFunctionsData(int i, const CExtensionFunction* f) { SetFunction(i, f); }

    int GetConstantsCount() const { return static_cast<int>(m_constants.size()); }
    void SetConstantsCount(int n);
    void SetCConstants(int n) { SetConstantsCount(n); }
    CExtensionConstant* GetConstant(int i) const;
    CExtensionConstant* GetConstantsData(int i) const { return GetConstant(i); }
    void SetConstant(int i, const CExtensionConstant* c);
    void SetConstantsData(int i, const CExtensionConstant* c) { SetConstant(i, c); }

    CExtensionFunction* FunctionFindName(const char* name) const;
    CExtensionFunction* FunctionFindId(int id) const;
    CExtensionConstant* ConstantFindName(const char* name) const;

    void Clear();
    void Assign(const CExtensionFile* other);
    static void Free(CExtensionFile* file) { delete file; }
    bool LoadFromExeStream(CStream* stream);

private:
    ExtensionText m_fileName;
    ExtensionText m_init;
    ExtensionText m_final;
    int m_kind = 0;
    std::vector<std::unique_ptr<CExtensionFunction>> m_functions;
    std::vector<std::unique_ptr<CExtensionConstant>> m_constants;
};

class CExtensionPackage {
public:
    // Draws one number from the game's generator for the "temp%d" folder.
    CExtensionPackage();
    // Draws one more, as clearing does: scripts that seed the generator see
    // the same sequence with and without packages.
    virtual ~CExtensionPackage();
    const char* GetName() const { return m_name.Get(); }
    void SetName(const char* name) { m_name.Set(name); }
    const char* GetFolder() const { return m_folder.Get(); }
    void SetFolder(const char* folder) { m_folder.Set(folder); }
    const char* GetClassName() const { return m_className.Get(); }
    void SetClassName(const char* name) { m_className.Set(name); }

    int GetIncludesCount() const { return static_cast<int>(m_includes.size()); }
    void SetIncludesCount(int n);
    void SetCIncludes(int n) { SetIncludesCount(n); }
    CExtensionFile* GetIncludes(int i) const;
    CExtensionFile* GetIncludesFile(int i) const { return GetIncludes(i); }
    void SetIncludes(int i, const CExtensionFile* f);
    void SetIncludesFile(int i, const CExtensionFile* f) { SetIncludes(i, f); }

    CExtensionFunction* FunctionFindName(const char* name) const;
    CExtensionFunction* FunctionFindId(int id) const;
    CExtensionConstant* ConstantFindName(const char* name) const;

    void Clear();
    void Assign(const CExtensionPackage* other);
    static void Free(CExtensionPackage* package) { delete package; }

private:
    void SetDefaultFolder();

    ExtensionText m_name;
    ExtensionText m_folder;
    ExtensionText m_className;
    std::vector<std::unique_ptr<CExtensionFile>> m_includes;
};

// Extension ids above this are refused with the chunk: the tables indexed
// by id are sized by the highest one, and the ids come from the data file.
inline constexpr int kExtensionMaxId = 65535;

// Reads the "EXTN" payload into a new package table (empty slots null).
// Every count, offset, text and id is checked against the chunk: a damaged
// chunk throws GameDataError and returns nothing.
std::vector<std::unique_ptr<CExtensionPackage>> Extension_ReadChunk(ImageReader& chunk);
