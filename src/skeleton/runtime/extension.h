// The skeletal runtime's allocation entry points, its one file read and its
// reset. Every record of the runtime comes from these, so one set of hooks
// decides where skeleton memory lives (the system heap unless replaced).
#pragma once

#include <cstddef>

void* _malloc(size_t size, const char* file, int line);
void* _calloc(size_t num, size_t size, const char* file, int line);
void _free(void* ptr);

void _setDebugMalloc(void* (*debugMalloc)(size_t size, const char* file, int line));
void _setMalloc(void* (*malloc)(size_t size));
void _setFree(void (*free)(void* ptr));

// The whole file as a block from _malloc with one zero byte after the data
// (not counted in *length); none when the file cannot be opened or read. The
// name is looked up in the save area, then in the bundle, as every file a
// script or a data file names.
char* _readFile(const char* path, int* length);
// The host's file read; here it forwards to _readFile.
char* _spUtil_readFile(const char* path, int* length);

// A copy of `text` from _malloc (none for none).
char* _spCopyString(const char* text);

// The allocation hooks back to the system heap and the y-down flag and the
// JSON reader's failure position cleared: a fresh program's state.
void SkeletonRuntime_Reset();

#define SP_MALLOC(TYPE, COUNT) ((TYPE*)_malloc(sizeof(TYPE) * (COUNT), __FILE__, __LINE__))
#define SP_CALLOC(TYPE, COUNT) ((TYPE*)_calloc(COUNT, sizeof(TYPE), __FILE__, __LINE__))
#define SP_NEW(TYPE) SP_CALLOC(TYPE, 1)
#define SP_FREE(VALUE) _free((void*)(VALUE))
