// The built-ins that work on names rather than open files: file search,
// existence, deletion, renaming and copying, folders, file-name splitting,
// programs (never started here), parameters, environment and unzipping.
// Names are mapped as the open built-ins map them; everything that changes
// a file changes it in the save area only, and the save area itself is
// never removed.
#include <glob.h>
#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/console.h"
#include "core/base/error.h"
#include "core/base/memory_manager.h"
#include "core/os/file_paths.h"
#include "core/os/load_save.h"
#include "core/os/memory_file.h"
#include "core/os/unzip.h"
#include "core/values/arguments.h"
#include "core/values/ref_string.h"
#include "io/file_builtins.h"
#include "io/file_names.h"
#include "world/run/command_line.h"

namespace {

// The result list of a file search.
struct zqFindData {
    int index = 0;
    std::vector<std::string> names;
};
zqFindData g_zqFindData;
bool filesrused = false;

void SetResultText(RValue& result, const std::string& text) {
    ZQSetStringBytes(&result, text.data(), text.size());
}

// File systems that keep names decomposed give them back in composed form
// (NFC), as scripts write them; a name that is not valid UTF-8 is kept.
std::string Composed(const char* name) {
    utf8proc_uint8_t* composed = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(name));
    if (composed == nullptr) return name;
    std::string text(reinterpret_cast<const char*>(composed));
    std::free(composed);
    return text;
}

void AddMatches(const std::string& pattern) {
    if (pattern.empty()) return;
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            const char* path = found.gl_pathv[i];
            const char* slash = std::strrchr(path, '/');
            const std::string name = Composed(slash != nullptr ? slash + 1 : path);
            if (name == "." || name == "..") continue;
            bool seen = false;
            for (const std::string& known : g_zqFindData.names) seen = seen || known == name;
            if (!seen) g_zqFindData.names.push_back(name);
        }
    }
    globfree(&found);
}

// The text with a trailing separator removed.
std::string WithoutTrailingSeparator(std::string text) {
    if (!text.empty() && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return text;
}

std::string Taken(char* block) {
    std::string text = block != nullptr ? block : "";
    ZQ_Free(block);
    return text;
}

// filename_path and filename_dir: the folder of the name, or, for a bare
// name, of the file it names in the save area or the bundle.
bool FolderOf(RValue* args, const char* builtin, std::string* folder) {
    const char* name = ZQGetString(args, 0);
    if (name == nullptr) {
        const std::string message = std::string("null string passed to ") + builtin;
        Error_Show_Action(message.c_str(), true);
        return false;
    }
    *folder = Taken(ExtractFilePath(name));
    if (folder->empty()) {
        std::string path;
        if (LoadSave::SaveFileExists(name))
            path = File_SavePath(name);
        else if (LoadSave::BundleFileExists(name))
            path = File_BundlePath(name);
        *folder = Taken(ExtractFilePath(path.c_str()));
    }
    return true;
}

std::string ArgText(RValue* args, int index) {
    const char* text = ZQGetString(args, index);
    return text != nullptr ? text : "";
}

} // namespace

// ---------------------------------------------------------------------------
// File search

BUILTIN(F_FileFindFirst) {
    FileSearch_Reset();
    const char* mask = ZQGetString(args, 0);
    if (mask != nullptr) {
        AddMatches(File_SavePath(mask));
        AddMatches(File_BundlePath(mask));
    }
    if (g_zqFindData.names.empty()) return SetResultText(result, "");
    filesrused = true;
    SetResultText(result, g_zqFindData.names[0]);
}

BUILTIN(F_FileFindNext) {
    if (!filesrused) return SetResultText(result, "");
    const size_t next = static_cast<size_t>(++g_zqFindData.index);
    SetResultText(result, next < g_zqFindData.names.size() ? g_zqFindData.names[next] : std::string());
}

BUILTIN(F_FileFindClose) {
    FileSearch_Reset();
}

BUILTIN(F_FileAttributes) {
    ZQSetResultReal(result, 0);
}

void FileSearch_Reset() {
    g_zqFindData = zqFindData{};
    filesrused = false;
}

// ---------------------------------------------------------------------------
// Files and folders

BUILTIN(F_FileExists) {
    const char* name = ZQGetString(args, 0);
    ZQSetResultReal(result, name != nullptr && FileExists(name) ? 1 : 0);
}

BUILTIN(F_FileDelete) {
    ZQSetResultReal(result, 0);
    const char* name = ZQGetString(args, 0);
    if (name != nullptr && LoadSave::SaveFileExists(name))
        ZQSetResultReal(result, LoadSave::RemoveSaveFile(name));
}

BUILTIN(F_FileRename) {
    ZQSetResultReal(result, 0);
    const std::string from = ArgText(args, 0);
    const std::string to = ArgText(args, 1);
    if (!LoadSave::SaveFileExists(from.c_str())) return;
    const std::string source = File_SavePath(from.c_str());
    const std::string target = File_SavePath(to.c_str());
    ZQSetResultReal(result, !target.empty() && std::rename(source.c_str(), target.c_str()) == 0 ? 1 : 0);
}

// The copy is written whole and atomically, so a failed copy leaves no
// half-written destination.
BUILTIN(F_FileCopy) {
    const std::string from = ArgText(args, 0);
    const std::string to = ArgText(args, 1);
    // A name found in neither the save area nor the bundle copies nothing: a
    // script reads no file elsewhere, not by copying it either.
    const std::string source = File_ReadPath(from.c_str());
    int length = 0;
    char* bytes = source.empty() ? nullptr : LoadSave::_ReadFile(source.c_str(), &length);
    if (bytes == nullptr) {
        dbg_csol->Output("Unable to open source file %s\n", from.c_str());
        return ZQSetResultReal(result, -1);
    }
    const std::string target = File_SavePath(to.c_str());
    bool written = false;
    if (!target.empty()) {
        ForceDirectories(Taken(ExtractFilePath(target.c_str())).c_str());
        written = LoadSave::_WriteFile(target.c_str(), bytes, length);
    }
    ZQ_Free(bytes);
    if (!written) {
        dbg_csol->Output("Unable to open destination file %s\n", to.c_str());
        return ZQSetResultReal(result, -1);
    }
    ZQSetResultReal(result, 0);
}

BUILTIN(F_DirectoryExists) {
    const char* name = ZQGetString(args, 0);
    const std::string save = File_SavePath(name);
    const std::string bundle = File_BundlePath(name);
    ZQSetResultReal(result, (!save.empty() && DirectoryExists(save.c_str())) ||
                                    (!bundle.empty() && DirectoryExists(bundle.c_str()))
                                ? 1
                                : 0);
}

BUILTIN(F_DirectoryCreate) {
    const std::string path = File_SavePath(ZQGetString(args, 0));
    ZQSetResultReal(result, !path.empty() && ForceDirectories(path.c_str()) ? 1 : 0);
}

// A name that maps onto the save area's own folder (the empty name does)
// would take every saved file with it: refused. Links inside the folder are
// removed, never followed.
BUILTIN(F_DirectoryDestroy) {
    const char* name = ZQGetString(args, 0);
    const std::string path = File_SavePath(name);
    const std::string folder = path.empty() ? path : FilePath_Standardise(path);
    const std::string root = FilePath_Standardise(sysGetSavePrePend());
    if (folder.empty() || folder == root || root.compare(0, folder.size() + 1, folder + "/") == 0) {
        const std::string message = std::string("directory_destroy: ") + (name != nullptr ? name : "") +
                                    " is not a folder of the save area";
        Error_Show_Action(message.c_str(), false);
        return;
    }
    DestroyDir(folder.c_str());
}

// ---------------------------------------------------------------------------
// File names

BUILTIN(F_FilenameName) {
    SetResultText(result, Taken(ExtractFileName(ZQGetString(args, 0))));
}

BUILTIN(F_FilenamePath) {
    std::string folder;
    if (!FolderOf(args, "filename_path", &folder)) return SetResultText(result, "");
    SetResultText(result, folder.empty() ? folder : folder + "/");
}

BUILTIN(F_FilenameDir) {
    std::string folder;
    if (!FolderOf(args, "filename_dir", &folder)) return SetResultText(result, "");
    SetResultText(result, WithoutTrailingSeparator(folder));
}

BUILTIN(F_FilenameDrive) {
    SetResultText(result, Taken(ExtractFileDrive(ZQGetString(args, 0))));
}

BUILTIN(F_FilenameExt) {
    SetResultText(result, Taken(ExtractFileExt(ZQGetString(args, 0))));
}

// With a dot in the name the extension replaces the text from its last dot
// and brings its own dot; without one a dot is put between when missing.
BUILTIN(F_FilenameChangeExt) {
    const std::string path = ArgText(args, 0);
    const std::string extension = ArgText(args, 1);
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos) return SetResultText(result, path.substr(0, dot) + extension);
    const bool needsDot = !extension.empty() && extension[0] != '.';
    SetResultText(result, path + (needsDot ? "." : "") + extension);
}

// ---------------------------------------------------------------------------
// Programs, parameters and environment

BUILTIN(F_ExecuteProgram) {
    const char* program = ZQGetString(args, 0);
    dbg_csol->Output("Cannot execute %s\n", program != nullptr ? program : "");
    ZQSetResultReal(result, -1);
}

BUILTIN(F_ExecuteShell) {
    const char* program = ZQGetString(args, 0);
    if (program == nullptr) return ZQSetResultReal(result, 0);
    dbg_csol->Output("Cannot execute %s\n", program);
    ZQSetResultReal(result, -1);
}

BUILTIN(F_ParameterCount) {
    ZQSetResultReal(result, g_nArgC);
}

BUILTIN(F_ParameterString) {
    const int n = ZQGetInt32(args, 0);
    const bool valid = g_pArgV != nullptr && n >= 0 && n < g_nArgC && g_pArgV[n] != nullptr;
    SetResultText(result, valid ? std::string(g_pArgV[n]) : std::string());
}

BUILTIN(F_EnvironmentGetVariable) {
    const char* name = ZQGetString(args, 0);
    const char* value = name != nullptr ? std::getenv(name) : nullptr;
    SetResultText(result, value != nullptr ? value : "");
}

// ---------------------------------------------------------------------------
// Archives

BUILTIN(F_ZipUnzip) {
    ZQSetResultReal(result, 0);
    const std::string archiveName = ArgText(args, 0);
    const std::string folderName = ArgText(args, 1);
    std::string archive = File_ReadPath(archiveName.c_str());
    if (archive.empty()) archive = File_SavePath(archiveName.c_str());
    const std::string target = File_SavePath(folderName.c_str());
    if (archive.empty() || target.empty()) return;
    ZQSetResultReal(result, Command_Unzip(archive.c_str(), target.c_str(), 0, 0, nullptr));
}

// ---------------------------------------------------------------------------

double MyStrToFloat(const char* text) {
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    if (length == 0 || length > 63) return 0;
    char copy[64];
    std::memcpy(copy, text, length + 1);
    for (char& c : copy)
        if (c == ',') c = '.';
    return strtod_l(copy, nullptr, File_CNumericLocale());
}
