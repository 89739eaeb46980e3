// HTTP requests on the asynchronous request list: the entry points behind
// LoadSave::HTTP_Get, HTTP_Post and HTTP_Request, the completion that fills
// an entry from the client's answer, and the script built-ins http_get,
// http_post_string, http_get_file and http_request with their result maps.
#pragma once

#include "core/registries/function_table.h"

struct HttpClientResponse;
struct HTTP_REQ_CONTEXT;

// Fills every entry of the request list with that id from an answer: state
// complete, the status, the response headers (SetResponseHeaders), the final
// URL when not null, and, when data is not null, a data block of exactly
// `length` bytes (data size and received both become `length`).
void httpResult(const char* data, int httpStatus, const char* headerText, int id, int length,
                const char* finalUrl);

// Moves every request on and delivers what arrived (once per frame, before
// the asynchronous pass).
void Http_Pump();
// Every transfer dropped and the client's handles cleaned up; the entries
// themselves belong to the request list (shut-down, tests, a fresh load).
void Http_Reset();
// The end of a run: requests still pending are dropped undelivered, the
// client's handles cleaned up.
void FINALIZE_Http();
// Fills g_httpHooks.
void Io_InstallHttpHooks();

// The result callbacks of the built-ins (exported for tests): each builds
// its map, stores it as async_load and returns 62.
int Http_TextResult(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);
int Http_BufferResult(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);
int Http_FileResult(HTTP_REQ_CONTEXT* entry, void* userData, int* mapId);

// http_get(url), http_post_string(url, text), http_get_file(url, name),
// http_request(url, method, headerMap, body): the new request's id, or -1
// without a request for a URL that does not begin "http://" or "https://".
BUILTIN(F_Http_Get);
BUILTIN(F_Http_Post_String);
BUILTIN(F_Http_Get_File);
BUILTIN(F_Http_Request);
