// The HTTP client: requests over libcurl, driven without blocking on the main
// thread. Nothing runs in the background: HttpClient_Pump (called once per
// frame, before the asynchronous pass) moves every transfer on and calls the
// progress and completion callbacks, so they always arrive between steps.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/byte_block.h"

struct HttpClientRequest {
    std::string url;
    std::string method = "GET";
    // Request header lines, each sent as given ("Name: value").
    std::vector<std::string> headers;
    bool hasBody = false;
    std::string body;
};

struct HttpClientResponse {
    // No HTTP response arrived, or the transfer broke off (refused,
    // unresolved, timed out, stalled, a refused redirect, a body or headers
    // too large):
    // `error` says why.
    bool failed = false;
    std::string error;
    int status = 0; // the last HTTP status line's code; 0 when none arrived
    // A memory-manager block, so that a text result can take it over whole.
    ByteBlock body;
    // The final response's headers, one "name: value\n" line each.
    std::string headers;
    std::string finalUrl;
};

// Progress: bytes of the body so far, and the announced "Content-Length"
// (-1 when none). Called from the pump whenever more bytes arrived.
using HttpProgressFunc = std::function<void(int64_t received, int64_t contentLength)>;
using HttpDoneFunc = std::function<void(HttpClientResponse& response)>;

// The limits every transfer runs under. Redirects are followed only to http
// and https addresses, at most kHttpMaxRedirects; certificates are verified.
inline constexpr int kHttpMaxRedirects = 10;
inline constexpr int64_t kHttpMaxBody = 256 * 1024 * 1024; // larger bodies fail
// The header and trailer bytes of one response (each of a redirect chain
// anew): a response that sends more fails rather than being kept.
inline constexpr size_t kHttpMaxHeaderBytes = 256 * 1024;
inline constexpr int kHttpMaxHostConnections = 8; // more requests to a host queue
struct HttpClientLimits {
    int connectTimeoutMs = 30000;
    // A transfer slower than lowSpeedBytes a second for this long fails: a
    // host that stops sending, or drips, gives its place up.
    int lowSpeedSeconds = 60;
    int lowSpeedBytes = 64;
    // Whatever its pace, a transfer still running this long after it left
    // the host's queue fails: a host that sends just fast enough cannot hold
    // a place for ever. 0: no such deadline.
    int64_t deadlineMs = 10 * 60 * 1000;
};
// Replaces the limits for transfers started from now on.
void HttpClient_SetLimits(const HttpClientLimits& limits);

// Starts a transfer; a handle above 0. When the transfer cannot even be set
// up, the completion still comes, as a failure, from the next pump.
int64_t HttpClient_Start(const HttpClientRequest& request, HttpProgressFunc progress, HttpDoneFunc done);
// Drops a transfer without calling its callbacks.
void HttpClient_Cancel(int64_t handle);
// Moves every transfer on without blocking and calls the callbacks due.
void HttpClient_Pump();
// Waits at most `ms` milliseconds for network activity (tests and the
// download mode, which have nothing else to do meanwhile).
void HttpClient_Wait(int ms);
// Transfers still running.
int HttpClient_Active();
// Every transfer dropped, the handles cleaned up, the limits as at start
// (shut-down, tests, and a fresh load).
void HttpClient_Reset();
