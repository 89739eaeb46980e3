// The HTTP client over one libcurl multi handle.
//
// What must stay true:
// - Only the main thread touches curl; HttpClient_Pump never blocks.
// - A transfer's callbacks run after it left the multi handle and the
//   transfer table, so a callback may start or cancel transfers freely.
// - A body never grows past kHttpMaxBody, whatever "Content-Length" says;
//   at most kHttpReserveLimit bytes are allocated ahead from the announced
//   length. A response's header lines, trailers after a chunked body among
//   them (curl hands both to the header callback), pass kHttpMaxHeaderBytes
//   only by failing the transfer.
// - Every transfer ends: connect timeout, low-speed limit, an overall
//   deadline from its launch, at most kHttpMaxRedirects redirects, each to
//   http or https only. A transfer waiting in its host's queue waits only
//   for launched ones, so it ends too.
// - At most kHttpMaxHostConnections transfers to one host are in the multi
//   handle; the others wait here, in start order, without an easy handle or
//   a receive buffer (a thousand requests started at once cost a thousand
//   small records, not a thousand 100 KB buffers).
#include "io/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>

namespace {

constexpr int64_t kHttpReserveLimit = 16 << 20;
// The receive buffer of each transfer, as large as the curl command's: big
// bodies move in fewer, larger reads.
constexpr long kReceiveBufferBytes = 100 * 1024;
// Easy handles of finished transfers kept for the next ones (reset, their
// receive buffer and state allocations reused).
constexpr size_t kSpareEasyHandles = 2 * kHttpMaxHostConnections;
// The most rounds of reading completions and starting the transfers that
// take their places in one pump.
constexpr int kPumpRounds = 16;

struct Transfer {
    int64_t handle = 0;
    CURL* easy = nullptr;
    HttpClientRequest request; // kept until the transfer is launched
    HttpClientLimits limits;   // as they were when it started
    std::string hostKey;       // "host:port" of the first URL, lower case
    bool launched = false;     // in the multi handle (or failed to get there)
    curl_slist* headerList = nullptr;
    std::string body; // the request body (curl reads it in place)
    HttpProgressFunc progress;
    HttpDoneFunc done;
    HttpClientResponse response;
    int64_t contentLength = -1;
    size_t reported = 0;    // body bytes the progress callback has seen
    size_t headerBytes = 0; // header and trailer bytes of the response since its status line
    bool headersTooLarge = false;
    bool tooLarge = false;
    bool outOfMemory = false;
    std::string setupError; // set when the transfer could not be set up
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

struct HostQueue {
    int running = 0;             // launched transfers to this host not yet finished
    std::deque<int64_t> waiting; // handles, in start order (cancelled ones skipped)
};

struct ClientState {
    CURLM* multi = nullptr;
    std::map<int64_t, std::unique_ptr<Transfer>> transfers;
    std::map<std::string, HostQueue> hosts;
    std::vector<CURL*> spareEasy;
    int64_t nextHandle = 1;
    HttpClientLimits limits;
    // The last pump stopped with completions perhaps still unread.
    bool completionsUnread = false;
};
ClientState g_client;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLM* Multi() {
    if (g_client.multi == nullptr) {
        GlobalInit();
        g_client.multi = curl_multi_init();
        // As a browser does: a few connections to one host, the other
        // requests wait their turn (a script starting a thousand requests
        // must not open a thousand sockets).
        if (g_client.multi != nullptr)
            curl_multi_setopt(g_client.multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                              static_cast<long>(kHttpMaxHostConnections));
    }
    return g_client.multi;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    ByteBlock& body = t->response.body;
    if (static_cast<int64_t>(body.size() + n) > kHttpMaxBody) {
        t->tooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    // Room for the announced length, within reason: a lying length costs
    // at most kHttpReserveLimit bytes of capacity, never a larger block.
    // One byte more: a text result ends the body with a zero in place.
    if (body.empty() && t->contentLength > 0)
        body.Reserve(static_cast<size_t>(std::min<int64_t>(t->contentLength + 1, kHttpReserveLimit)));
    if (!body.Append(data, n)) {
        t->outOfMemory = true;
        return 0;
    }
    return n;
}

// Each response of a redirect chain starts with its status line: only the
// final response's headers are kept. Lines are kept as "name: value".
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const bool statusLine = n >= 5 && std::memcmp(data, "HTTP/", 5) == 0;
    t->headerBytes = statusLine ? n : t->headerBytes + n;
    if (t->headerBytes > kHttpMaxHeaderBytes) {
        t->headersTooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (statusLine) {
        t->response.headers.clear();
        t->contentLength = -1;
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return n;
    const std::string name = line.substr(0, colon);
    size_t start = colon + 1;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    const std::string value = line.substr(start);
    t->response.headers += name + ": " + value + "\n";
    if (strcasecmp(name.c_str(), "Content-Length") == 0) {
        char* end = nullptr;
        const long long announced = std::strtoll(value.c_str(), &end, 10);
        if (end != value.c_str() && announced >= 0) t->contentLength = announced;
    }
    return n;
}

bool SetUp(Transfer& t) {
    HttpClientRequest& request = t.request;
    if (!g_client.spareEasy.empty()) {
        t.easy = g_client.spareEasy.back();
        g_client.spareEasy.pop_back();
    } else {
        t.easy = curl_easy_init();
    }
    if (t.easy == nullptr) return false;
    CURL* e = t.easy;
    const HttpClientLimits& limits = t.limits;
    bool ok = curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(kHttpMaxRedirects));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(std::max(limits.lowSpeedBytes, 1)));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(limits.deadlineMs, 0)));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (request.method == "HEAD")
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    else if (request.method != "GET" || request.hasBody)
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.hasBody) {
        t.body = std::move(request.body);
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    }
    for (const std::string& line : request.headers) {
        curl_slist* grown = curl_slist_append(t.headerList, line.c_str());
        if (grown == nullptr) return false;
        t.headerList = grown;
    }
    // curl announces "Expect: 100-continue" for large bodies and waits for
    // the server's go-ahead; plain servers never send it.
    curl_slist* grown = curl_slist_append(t.headerList, "Expect:");
    if (grown != nullptr) t.headerList = grown;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    return ok;
}

void Finish(Transfer& t, CURLcode code) {
    HttpClientResponse& r = t.response;
    long status = 0;
    char* url = nullptr;
    if (t.easy != nullptr) {
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
    }
    r.status = static_cast<int>(status);
    if (url != nullptr) r.finalUrl = url;
    if (!t.setupError.empty()) {
        r.failed = true;
        r.error = t.setupError;
    } else if (code != CURLE_OK) {
        r.failed = true;
        r.error = t.tooLarge               ? "response body too large"
                  : t.headersTooLarge      ? "response headers too large"
                  : t.outOfMemory          ? "out of memory for the response body"
                  : t.errorText[0] != '\0' ? t.errorText
                                           : curl_easy_strerror(code);
    }
}

// "host:port" of an http or https URL, lower case: the key transfers queue
// under. Anything unexpected yields the whole URL (a queue of its own).
std::string HostKey(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return url;
    size_t start = scheme + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    const size_t at = url.rfind('@', end);
    if (at != std::string::npos && at >= start) start = at + 1;
    std::string key = url.substr(start, end - start);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key.empty()) return url;
    if (key.find(':') == std::string::npos || key.back() == ']')
        key += url.compare(0, 5, "https") == 0 ? ":443" : ":80";
    return key;
}

// Sets a transfer up and hands it to the multi handle. One that cannot get
// there is finished as a failure by the next pump.
void Launch(Transfer& t) {
    t.launched = true;
    CURLM* multi = Multi();
    if (multi == nullptr || !SetUp(t))
        t.setupError = "the request could not be set up";
    else if (curl_multi_add_handle(multi, t.easy) != CURLM_OK)
        t.setupError = "the request could not be started";
    t.request = HttpClientRequest{};
    if (t.setupError.empty()) ++g_client.hosts[t.hostKey].running;
}

// Launches the transfers waiting for a host while it has places free.
void FillHost(const std::string& hostKey) {
    auto host = g_client.hosts.find(hostKey);
    if (host == g_client.hosts.end()) return;
    HostQueue& q = host->second;
    while (q.running < kHttpMaxHostConnections && !q.waiting.empty()) {
        const int64_t next = q.waiting.front();
        q.waiting.pop_front();
        auto it = g_client.transfers.find(next);
        if (it == g_client.transfers.end() || !it->second || it->second->launched) continue;
        Launch(*it->second); // may fail: then it does not hold a place
    }
    if (q.running == 0 && q.waiting.empty()) g_client.hosts.erase(host);
}

// A launched transfer of this host left the multi handle: the next one
// waiting for that host (if any) takes its place.
void LaunchNext(const std::string& hostKey) {
    auto host = g_client.hosts.find(hostKey);
    if (host != g_client.hosts.end() && host->second.running > 0) --host->second.running;
    FillHost(hostKey);
}

// Takes a transfer's easy handle out of the multi handle and keeps it for
// the next transfer, or cleans it up.
void Retire(Transfer& t) {
    if (t.easy == nullptr) return;
    if (g_client.multi != nullptr) curl_multi_remove_handle(g_client.multi, t.easy);
    if (g_client.spareEasy.size() < kSpareEasyHandles) {
        curl_easy_reset(t.easy);
        g_client.spareEasy.push_back(t.easy);
    } else {
        curl_easy_cleanup(t.easy);
    }
    t.easy = nullptr;
}

// An idle client keeps no spare handles: they serve a burst of requests,
// not the whole run.
void DropSparesWhenIdle() {
    if (!g_client.transfers.empty()) return;
    for (CURL* easy : g_client.spareEasy) curl_easy_cleanup(easy);
    g_client.spareEasy.clear();
}

} // namespace

void HttpClient_SetLimits(const HttpClientLimits& limits) {
    g_client.limits = limits;
}

int64_t HttpClient_Start(const HttpClientRequest& request, HttpProgressFunc progress, HttpDoneFunc done) {
    auto t = std::make_unique<Transfer>();
    t->handle = g_client.nextHandle++;
    t->progress = std::move(progress);
    t->done = std::move(done);
    t->response.finalUrl = request.url;
    t->request = request;
    t->limits = g_client.limits;
    t->hostKey = HostKey(request.url);
    const std::string hostKey = t->hostKey;
    const int64_t handle = t->handle;
    g_client.transfers.emplace(handle, std::move(t));
    g_client.hosts[hostKey].waiting.push_back(handle);
    FillHost(hostKey);
    return handle;
}

void HttpClient_Cancel(int64_t handle) {
    auto it = g_client.transfers.find(handle);
    if (it == g_client.transfers.end() || !it->second) return;
    std::unique_ptr<Transfer> t = std::move(it->second);
    g_client.transfers.erase(it);
    if (t->launched && t->setupError.empty()) {
        Retire(*t);
        LaunchNext(t->hostKey);
    }
    DropSparesWhenIdle();
}

void HttpClient_Pump() {
    if (g_client.transfers.empty()) return;
    int running = 0;
    if (g_client.multi != nullptr) curl_multi_perform(g_client.multi, &running);

    // Gather the finished first: their callbacks may start new transfers.
    std::vector<std::unique_ptr<Transfer>> finished;
    for (auto& [handle, t] : g_client.transfers)
        if (t && !t->setupError.empty()) {
            Finish(*t, CURLE_OK);
            finished.push_back(std::move(t));
        }
    // Completions are read until a perform finishes nothing more: a
    // transfer that took a finished one's place may itself finish in the
    // perform that starts it (a fast server), and a completion left unread
    // would keep its place, and the transfer waiting for it, idle until
    // the next pump. Every further round needs a completion, so the loop
    // ends; the cap only bounds one pump's work.
    for (int round = 0; g_client.multi != nullptr; ++round) {
        int left = 0;
        bool completed = false;
        while (CURLMsg* msg = curl_multi_info_read(g_client.multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode code = msg->data.result;
            auto it = t != nullptr ? g_client.transfers.find(t->handle) : g_client.transfers.end();
            if (it == g_client.transfers.end() || !it->second) {
                curl_multi_remove_handle(g_client.multi, msg->easy_handle);
                continue;
            }
            Finish(*t, code);
            Retire(*t);
            LaunchNext(t->hostKey);
            completed = true;
            finished.push_back(std::move(it->second));
        }
        g_client.completionsUnread = false;
        if (!completed) break;
        // Transfers that took a finished one's place start moving this frame.
        curl_multi_perform(g_client.multi, &running);
        if (round + 1 == kPumpRounds) {
            g_client.completionsUnread = true; // HttpClient_Wait must not sleep on them
            break;
        }
    }
    std::vector<int64_t> progressed;
    for (auto it = g_client.transfers.begin(); it != g_client.transfers.end();) {
        if (!it->second) {
            it = g_client.transfers.erase(it);
            continue;
        }
        if (it->second->progress && it->second->response.body.size() > it->second->reported)
            progressed.push_back(it->first);
        ++it;
    }
    for (int64_t handle : progressed) {
        auto it = g_client.transfers.find(handle); // an earlier callback may have cancelled it
        if (it == g_client.transfers.end()) continue;
        Transfer& t = *it->second;
        t.reported = t.response.body.size();
        HttpProgressFunc progress = t.progress;
        progress(static_cast<int64_t>(t.reported), t.contentLength);
    }
    for (auto& t : finished)
        if (t->done) t->done(t->response);
    DropSparesWhenIdle();
}

void HttpClient_Wait(int ms) {
    if (g_client.multi == nullptr || g_client.transfers.empty() || g_client.completionsUnread) return;
    curl_multi_poll(g_client.multi, nullptr, 0, std::max(ms, 0), nullptr);
}

int HttpClient_Active() {
    return static_cast<int>(g_client.transfers.size());
}

void HttpClient_Reset() {
    for (auto& [handle, t] : g_client.transfers)
        if (t && t->easy != nullptr && g_client.multi != nullptr)
            curl_multi_remove_handle(g_client.multi, t->easy);
    g_client.transfers.clear();
    for (CURL* easy : g_client.spareEasy) curl_easy_cleanup(easy);
    if (g_client.multi != nullptr) curl_multi_cleanup(g_client.multi);
    g_client = ClientState{};
}
