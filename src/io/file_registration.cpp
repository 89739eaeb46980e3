// The file module's set-up and shut-down, and the one table of its 73
// built-ins in registration order (a built-in's id is its position, so the
// order is fixed). The HTTP, JSON and CSV built-ins are registered here too:
// their rows sit among the file built-ins in the table.
#include <span>

#include "data/csv_load.h"
#include "data/json_convert.h"
#include "io/file_builtins.h"
#include "io/http_requests.h"
#include "world/step/async_events.h"

namespace {

// Each row gives a script name, its argument count and its handler. Because a built-in's id is its
// position, inserting or removing a row renumbers every row after it.
const BuiltinRow kFileBuiltins[] = {
    {"file_bin_open", 2, F_FileBinOpen},
    {"file_bin_rewrite", 1, F_FileBinRewrite},
    {"file_bin_close", 1, F_FileBinClose},
    {"file_bin_position", 1, F_FileBinPosition},
    {"file_bin_size", 1, F_FileBinSize},
    {"file_bin_seek", 2, F_FileBinSeek},
    {"file_bin_read_byte", 1, F_FileBinReadByte},
    {"file_bin_write_byte", 2, F_FileBinWriteByte},
    {"file_text_open_from_string", 1, F_FileTextOpenFromString},
    {"file_text_open_read", 1, F_FileTextOpenRead},
    {"file_text_open_write", 1, F_FileTextOpenWrite},
    {"file_text_open_append", 1, F_FileTextOpenAppend},
    {"file_text_close", 1, F_FileTextClose},
    {"file_text_read_string", 1, F_FileTextReadString},
    {"file_text_read_real", 1, F_FileTextReadReal},
    {"file_text_readln", 1, F_FileTextReadln},
    {"file_text_eof", 1, F_FileTextEof},
    {"file_text_eoln", 1, F_FileTextEoln},
    {"file_text_write_string", 2, F_FileTextWriteString},
    {"file_text_write_real", 2, F_FileTextWriteReal},
    {"file_text_writeln", 1, F_FileTextWriteln},
    {"file_open_read", 1, F_FileOpenRead},
    {"file_open_write", 1, F_FileOpenWrite},
    {"file_open_append", 1, F_FileOpenAppend},
    {"file_close", 0, F_FileClose},
    {"file_read_string", 0, F_FileReadString},
    {"file_read_real", 0, F_FileReadReal},
    {"file_readln", 0, F_FileReadln},
    {"file_eof", 0, F_FileEof},
    {"file_write_string", 1, F_FileWriteString},
    {"file_write_real", 1, F_FileWriteReal},
    {"file_writeln", 0, F_FileWriteln},
    {"file_exists", 1, F_FileExists},
    {"file_delete", 1, F_FileDelete},
    {"file_rename", 2, F_FileRename},
    {"file_copy", 2, F_FileCopy},
    {"directory_exists", 1, F_DirectoryExists},
    {"directory_create", 1, F_DirectoryCreate},
    {"directory_destroy", 1, F_DirectoryDestroy},
    {"file_find_first", 2, F_FileFindFirst},
    {"file_find_next", 0, F_FileFindNext},
    {"file_find_close", 0, F_FileFindClose},
    {"file_attributes", 2, F_FileAttributes},
    {"filename_name", 1, F_FilenameName},
    {"filename_path", 1, F_FilenamePath},
    {"filename_dir", 1, F_FilenameDir},
    {"filename_drive", 1, F_FilenameDrive},
    {"filename_ext", 1, F_FilenameExt},
    {"filename_change_ext", 2, F_FilenameChangeExt},
    {"execute_program", 3, F_ExecuteProgram},
    {"execute_shell", 2, F_ExecuteShell},
    {"parameter_count", 0, F_ParameterCount},
    {"parameter_string", 1, F_ParameterString},
    {"environment_get_variable", 1, F_EnvironmentGetVariable},
    {"ini_open_from_string", 1, F_IniOpenFromString},
    {"ini_open", 1, F_IniOpen},
    {"ini_close", 0, F_IniClose},
    {"ini_read_string", 3, F_IniReadString},
    {"ini_read_real", 3, F_IniReadReal},
    {"ini_write_string", 3, F_IniWriteString},
    {"ini_write_real", 3, F_IniWriteReal},
    {"ini_key_exists", 2, F_IniKeyExists},
    {"ini_section_exists", 1, F_IniSectionExists},
    {"ini_key_delete", 2, F_IniKeyDelete},
    {"ini_section_delete", 1, F_IniSectionDelete},
    {"http_post_string", 2, F_Http_Post_String},
    {"http_get", 1, F_Http_Get},
    {"http_get_file", 2, F_Http_Get_File},
    {"http_request", 4, F_Http_Request},
    {"json_encode", 1, F_JsonEncode},
    {"json_decode", 1, F_JsonDecode},
    {"zip_unzip", 2, F_ZipUnzip},
    {"load_csv", 1, F_LoadCSV, true},
};
// This fails the build when a row is added or removed without changing this count, so the table
// and the stated count of 73 stay in step.
static_assert(std::size(kFileBuiltins) == 73, "the file module registers 73 built-ins");

} // namespace

// The span views the static table itself, so it stays valid for the whole run.
std::span<const BuiltinRow> File_Builtins() {
    return kFileBuiltins;
}

void InitFileFunctions() {
    // State left from an earlier run is cleared before the rows are registered: open files, ini
    // state and the file search.
    FileBuiltins_Reset();
    Function_AddRows(kFileBuiltins);
}

// Open text files are closed like the others, so what a script wrote to a
// file it never closed is not lost; requests still listed are freed.
void FINALIZE_Function_File() {
    // Only shut-down passes true here. FileBuiltins_Reset passes false.
    FileHandles_Close(true);
    IniBuiltins_Reset();
    FileSearch_Reset();
    // HTTP requests are cleared only at shut-down. A plain reset leaves pending requests in place.
    Async_ClearRequests();
}

// This runs the same steps as shut-down except Async_ClearRequests, and it passes false to
// FileHandles_Close.
void FileBuiltins_Reset() {
    FileHandles_Close(false);
    IniBuiltins_Reset();
    // The search list is emptied and marked unused, so file_find_next returns the empty text until
    // the next file_find_first.
    FileSearch_Reset();
}
