// The file module: scripts' text, binary and legacy files, INI documents,
// names and folders, and the registration of its 73 built-ins.
#pragma once

#include <span>

#include "core/registries/function_table.h"

struct _ZQFILE;

// Empties the file tables and registers the file module's built-ins in their
// fixed order (their ids follow from it).
void InitFileFunctions();
// The end of a run: open binary files closed (written back when opened for
// writing), open text files closed too (those opened for writing written
// back, so nothing written is lost), the legacy file closed, the INI
// document and the file search dropped, the request list emptied.
void FINALIZE_Function_File();
// Every table back to empty without writing anything (tests, a fresh start).
void FileBuiltins_Reset();

// The 73 rows, in registration order.
std::span<const BuiltinRow> File_Builtins();

// A number in a text of 1 to 63 bytes, with "," read as the decimal point;
// 0 for a missing, empty or longer text.
double MyStrToFloat(const char* text);

// Direct entry points for compiled scripts; each behaves as its built-in.
// ZQVTL_ini_close gives a new memory-manager text the caller frees (ZQ_Free),
// the empty text when no document was open.
void ZQVTL_ini_open(const char* name);
void ZQVTL_ini_open_from_string(const char* text);
char* ZQVTL_ini_close();
double ZQVTL_ini_read_real(const char* section, const char* key, double defaultValue);
void ZQVTL_ini_write_real(const char* section, const char* key, double value);

// The handlers (the tables of file_registration.cpp list them by script name).
// ---- text, binary and legacy files (file_handles.cpp)
BUILTIN(F_FileBinOpen);
BUILTIN(F_FileBinRewrite);
BUILTIN(F_FileBinClose);
BUILTIN(F_FileBinPosition);
BUILTIN(F_FileBinSize);
BUILTIN(F_FileBinSeek);
BUILTIN(F_FileBinReadByte);
BUILTIN(F_FileBinWriteByte);
BUILTIN(F_FileTextOpenFromString);
BUILTIN(F_FileTextOpenRead);
BUILTIN(F_FileTextOpenWrite);
BUILTIN(F_FileTextOpenAppend);
BUILTIN(F_FileTextClose);
BUILTIN(F_FileTextReadString);
BUILTIN(F_FileTextReadReal);
BUILTIN(F_FileTextReadln);
BUILTIN(F_FileTextEof);
BUILTIN(F_FileTextEoln);
BUILTIN(F_FileTextWriteString);
BUILTIN(F_FileTextWriteReal);
BUILTIN(F_FileTextWriteln);
BUILTIN(F_FileOpenRead);
BUILTIN(F_FileOpenWrite);
BUILTIN(F_FileOpenAppend);
BUILTIN(F_FileClose);
BUILTIN(F_FileReadString);
BUILTIN(F_FileReadReal);
BUILTIN(F_FileReadln);
BUILTIN(F_FileEof);
BUILTIN(F_FileWriteString);
BUILTIN(F_FileWriteReal);
BUILTIN(F_FileWriteln);
// ---- names, folders, programs, parameters, archives (file_system_builtins.cpp)
BUILTIN(F_FileExists);
BUILTIN(F_FileDelete);
BUILTIN(F_FileRename);
BUILTIN(F_FileCopy);
BUILTIN(F_DirectoryExists);
BUILTIN(F_DirectoryCreate);
BUILTIN(F_DirectoryDestroy);
BUILTIN(F_FileFindFirst);
BUILTIN(F_FileFindNext);
BUILTIN(F_FileFindClose);
BUILTIN(F_FileAttributes);
BUILTIN(F_FilenameName);
BUILTIN(F_FilenamePath);
BUILTIN(F_FilenameDir);
BUILTIN(F_FilenameDrive);
BUILTIN(F_FilenameExt);
BUILTIN(F_FilenameChangeExt);
BUILTIN(F_ExecuteProgram);
BUILTIN(F_ExecuteShell);
BUILTIN(F_ParameterCount);
BUILTIN(F_ParameterString);
BUILTIN(F_EnvironmentGetVariable);
BUILTIN(F_ZipUnzip);
// ---- INI documents (ini_builtins.cpp)
BUILTIN(F_IniOpenFromString);
BUILTIN(F_IniOpen);
BUILTIN(F_IniClose);
BUILTIN(F_IniReadString);
BUILTIN(F_IniReadReal);
BUILTIN(F_IniWriteString);
BUILTIN(F_IniWriteReal);
BUILTIN(F_IniKeyExists);
BUILTIN(F_IniSectionExists);
BUILTIN(F_IniKeyDelete);
BUILTIN(F_IniSectionDelete);

// Each part's state back to empty: closing what is open (writing back when
// `writeBack`) or dropping it.
void FileHandles_Close(bool writeBack);
void FileSearch_Reset();
void IniBuiltins_Reset();
