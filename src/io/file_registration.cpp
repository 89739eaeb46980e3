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

const FileBuiltinRow kFileBuiltins[] = {
    {"file_bin_open", F_FileBinOpen, 2, false},
    {"file_bin_rewrite", F_FileBinRewrite, 1, false},
    {"file_bin_close", F_FileBinClose, 1, false},
    {"file_bin_position", F_FileBinPosition, 1, false},
    {"file_bin_size", F_FileBinSize, 1, false},
    {"file_bin_seek", F_FileBinSeek, 2, false},
    {"file_bin_read_byte", F_FileBinReadByte, 1, false},
    {"file_bin_write_byte", F_FileBinWriteByte, 2, false},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1, false},
    {"file_text_open_read", F_FileTextOpenRead, 1, false},
    {"file_text_open_write", F_FileTextOpenWrite, 1, false},
    {"file_text_open_append", F_FileTextOpenAppend, 1, false},
    {"file_text_close", F_FileTextClose, 1, false},
    {"file_text_read_string", F_FileTextReadString, 1, false},
    {"file_text_read_real", F_FileTextReadReal, 1, false},
    {"file_text_readln", F_FileTextReadln, 1, false},
    {"file_text_eof", F_FileTextEof, 1, false},
    {"file_text_eoln", F_FileTextEoln, 1, false},
    {"file_text_write_string", F_FileTextWriteString, 2, false},
    {"file_text_write_real", F_FileTextWriteReal, 2, false},
    {"file_text_writeln", F_FileTextWriteln, 1, false},
    {"file_open_read", F_FileOpenRead, 1, false},
    {"file_open_write", F_FileOpenWrite, 1, false},
    {"file_open_append", F_FileOpenAppend, 1, false},
    {"file_close", F_FileClose, 0, false},
    {"file_read_string", F_FileReadString, 0, false},
    {"file_read_real", F_FileReadReal, 0, false},
    {"file_readln", F_FileReadln, 0, false},
    {"file_eof", F_FileEof, 0, false},
    {"file_write_string", F_FileWriteString, 1, false},
    {"file_write_real", F_FileWriteReal, 1, false},
    {"file_writeln", F_FileWriteln, 0, false},
    {"file_exists", F_FileExists, 1, false},
    {"file_delete", F_FileDelete, 1, false},
    {"file_rename", F_FileRename, 2, false},
    {"file_copy", F_FileCopy, 2, false},
    {"directory_exists", F_DirectoryExists, 1, false},
    {"directory_create", F_DirectoryCreate, 1, false},
    {"directory_destroy", F_DirectoryDestroy, 1, false},
    {"file_find_first", F_FileFindFirst, 2, false},
    {"file_find_next", F_FileFindNext, 0, false},
    {"file_find_close", F_FileFindClose, 0, false},
    {"file_attributes", F_FileAttributes, 2, false},
    {"filename_name", F_FilenameName, 1, false},
    {"filename_path", F_FilenamePath, 1, false},
    {"filename_dir", F_FilenameDir, 1, false},
    {"filename_drive", F_FilenameDrive, 1, false},
    {"filename_ext", F_FilenameExt, 1, false},
    {"filename_change_ext", F_FilenameChangeExt, 2, false},
    {"execute_program", F_ExecuteProgram, 3, false},
    {"execute_shell", F_ExecuteShell, 2, false},
    {"parameter_count", F_ParameterCount, 0, false},
    {"parameter_string", F_ParameterString, 1, false},
    {"environment_get_variable", F_EnvironmentGetVariable, 1, false},
    {"ini_open_from_string", F_IniOpenFromString, 1, false},
    {"ini_open", F_IniOpen, 1, false},
    {"ini_close", F_IniClose, 0, false},
    {"ini_read_string", F_IniReadString, 3, false},
    {"ini_read_real", F_IniReadReal, 3, false},
    {"ini_write_string", F_IniWriteString, 3, false},
    {"ini_write_real", F_IniWriteReal, 3, false},
    {"ini_key_exists", F_IniKeyExists, 2, false},
    {"ini_section_exists", F_IniSectionExists, 1, false},
    {"ini_key_delete", F_IniKeyDelete, 2, false},
    {"ini_section_delete", F_IniSectionDelete, 1, false},
    {"http_post_string", F_Http_Post_String, 2, false},
    {"http_get", F_Http_Get, 1, false},
    {"http_get_file", F_Http_Get_File, 2, false},
    {"http_request", F_Http_Request, 4, false},
    {"json_encode", F_JsonEncode, 1, false},
    {"json_decode", F_JsonDecode, 1, false},
    {"zip_unzip", F_ZipUnzip, 2, false},
    {"load_csv", F_LoadCSV, 1, true},
};
static_assert(std::size(kFileBuiltins) == 73, "the file module registers 73 built-ins");

} // namespace

std::span<const FileBuiltinRow> File_Builtins() {
    return kFileBuiltins;
}

void InitFileFunctions() {
    FileBuiltins_Reset();
    for (const FileBuiltinRow& row : kFileBuiltins) Function_Add(row.name, row.routine, row.argc, row.flag);
}

// Open text files are closed like the others, so what a script wrote to a
// file it never closed is not lost; requests still listed are freed.
void FINALIZE_Function_File() {
    FileHandles_Close(true);
    IniBuiltins_Reset();
    FileSearch_Reset();
    Async_ClearRequests();
}

void FileBuiltins_Reset() {
    FileHandles_Close(false);
    IniBuiltins_Reset();
    FileSearch_Reset();
}
