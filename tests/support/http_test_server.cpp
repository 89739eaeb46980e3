// The loopback HTTP server of the tests (see http_test_server.h).
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "wait_event.h"

namespace {

// Each poll in the accept loop and the connection loop waits at most this long, so m_stop is seen
// within about 20 ms, and a connection's idle time grows in steps of this size.
constexpr int kPollMs = 20;
// A connection silent this long is closed, and a piece of a body not let
// out this long ends its answer: both only end a test that hangs, since a
// loaded machine may keep the test's own thread away for seconds.
constexpr int kIdleLimitMs = kHangSeconds * 1000;
constexpr auto kPieceWait = std::chrono::seconds(kHangSeconds);

int BoundSocket(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Loops because send may take fewer bytes than asked. MSG_NOSIGNAL makes a closed peer an error
// return instead of SIGPIPE. Returns false at the first send that returns 0 or less, leaving the
// rest unsent.
bool SendAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t sent = send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

// Gives the reason phrase of the status line. Any status not listed gets "Status".
const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

} // namespace

// A linear scan in arrival order, so with duplicate names the first wins. With two Content-Length
// lines, Serve uses the first.
std::string TestHttpRequest::Header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    return "";
}

bool TestHttpRequest::HasHeader(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return true;
    return false;
}

// On any failure m_listen stays -1 and no acceptor thread starts. If listen fails after the bind,
// m_port still holds the bound port, so Url names a port nothing listens on.
TestHttpServer::TestHttpServer() {
    m_listen = BoundSocket(&m_port);
    if (m_listen >= 0 && listen(m_listen, 64) != 0) {
        close(m_listen);
        m_listen = -1;
    }
    if (m_listen >= 0) m_acceptor = std::thread([this] { AcceptLoop(); });
}

// m_stop is set first so every loop ends at its next poll, and notify_all wakes any WaitForPiece
// at once. The acceptor is joined before m_connections is walked: it is the only thread that
// appends to the vector, so the vector stops changing. Each connection thread closes its own
// descriptor.
TestHttpServer::~TestHttpServer() {
    m_stop = true;
    m_pieceCv.notify_all();
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& t : m_connections) t.join();
    if (m_listen >= 0) close(m_listen);
}

std::string TestHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Replaces any handler already set for the same path. A request that already copied the old
// shared_ptr keeps that handler alive until it returns.
void TestHttpServer::Route(const std::string& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::make_shared<const Handler>(std::move(handler));
}

void TestHttpServer::Serve(const std::string& path, std::string body, std::string contentType) {
    Route(path, [body = std::move(body), contentType = std::move(contentType)](const TestHttpRequest&) {
        TestHttpResponse r;
        r.body = body;
        r.headers.emplace_back("Content-Type", contentType);
        return r;
    });
}

// The count is shared by every response and connection and is never reset. Piece k of any answer
// goes once more than k pieces were allowed in total: AllowPieces(2) lets pieces 0 and 1 go.
void TestHttpServer::AllowPieces(int n) {
    {
        std::lock_guard lock(m_mutex);
        m_piecesAllowed += n;
    }
    m_pieceCv.notify_all();
}

std::vector<TestHttpRequest> TestHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Each accepted connection gets a thread of its own. It is stored under m_mutex because Requests
// and Route take the same lock while connection threads run.
void TestHttpServer::AcceptLoop() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        // A failed accept is ignored and the loop polls again.
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Answers go out at once, not held back for the client's ACK.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, fd] {
            Serve(fd);
            close(fd);
        });
    }
}

// wait_for with a predicate returns the predicate's value when it ends. The result is true only
// when this piece's index is below the allowed count and the server is not stopping; a stop or
// kPieceWait passing gives false, which ends that answer.
bool TestHttpServer::WaitForPiece(int piece) {
    std::unique_lock lock(m_mutex);
    return m_pieceCv.wait_for(lock, kPieceWait, [&] { return m_stop || m_piecesAllowed > piece; }) && !m_stop;
}

// Serves several requests on one connection. Each pass either takes a complete request out of `in`
// or reads more bytes. The idle counter grows only by poll timeouts and resets whenever bytes
// arrive, so the connection ends after kIdleLimitMs of silence, when the peer closes, or when the
// server stops.
void TestHttpServer::Serve(int fd) {
    std::string in;
    int idleMs = 0;
    char chunk[65536];
    while (!m_stop && idleMs < kIdleLimitMs) {
        // A whole request: headers, then Content-Length bytes of body.
        const size_t headEnd = in.find("\r\n\r\n");
        // When Content-Length is absent, Header returns "" and strtoull gives 0, so such a request
        // has no body.
        size_t need = 0;
        TestHttpRequest request;
        if (headEnd != std::string::npos) {
            const std::string head = in.substr(0, headEnd);
            // Splits the request line at its first two spaces. "GET /a?b=1 HTTP/1.1" gives method
            // GET and path "/a?b=1", with the query kept, which is what Route matches against.
            size_t lineEnd = head.find("\r\n");
            const std::string first = head.substr(0, lineEnd);
            const size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
            request.method = first.substr(0, s1);
            request.path = first.substr(s1 + 1, s2 - s1 - 1);
            // Walks the header lines after the request line. Lines without a colon are skipped,
            // and leading spaces of a value are dropped.
            while (lineEnd != std::string::npos) {
                const size_t start = lineEnd + 2;
                lineEnd = head.find("\r\n", start);
                const std::string line =
                    head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
                const size_t colon = line.find(':');
                if (colon == std::string::npos) continue;
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ') ++v;
                request.headers.emplace_back(line.substr(0, colon), line.substr(v));
            }
            need = static_cast<size_t>(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
        }
        // Reads more while the head is incomplete or the body is short. With headEnd 100 and
        // Content-Length 10, `in` must hold at least 114 bytes.
        if (headEnd == std::string::npos || in.size() < headEnd + 4 + need) {
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, kPollMs);
            if (ready <= 0) {
                idleMs += kPollMs;
                continue;
            }
            const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
            // recv returning 0 (the peer closed) or an error ends the connection.
            if (got <= 0) return;
            in.append(chunk, static_cast<size_t>(got));
            idleMs = 0;
            continue;
        }
        request.body = in.substr(headEnd + 4, need);
        // Bytes after this request stay in `in` for the next pass, so pipelined requests are
        // served in order.
        in.erase(0, headEnd + 4 + need);

        std::shared_ptr<const Handler> handler;
        {
            std::lock_guard lock(m_mutex);
            // Every request is recorded before its handler runs, even one that gets a 404. The
            // handler is taken out under the lock and called outside it, so a handler may call
            // Route or Requests without blocking on m_mutex.
            m_requests.push_back(request);
            auto it = m_routes.find(request.path);
            if (it != m_routes.end()) handler = it->second;
        }
        TestHttpResponse response;
        if (handler) {
            response = (*handler)(request);
        } else {
            response.status = 404;
            response.body = "not found";
        }
        // hangUp is checked first, then raw, then stall. A handler setting several of them gets
        // only the first that applies.
        if (response.hangUp) return;
        if (!response.raw.empty()) {
            SendAll(fd, response.raw.data(), response.raw.size());
            return;
        }
        if (response.stall) {
            while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            return;
        }
        std::string head =
            "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
        for (const auto& [key, value] : response.headers) head += key + ": " + value + "\r\n";
        // With sendLength false, the head says Connection: close and the body ends where the
        // connection ends.
        if (response.sendLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        if (!response.sendLength) head += "Connection: close\r\n";
        head += "\r\n";
        // A HEAD answer still carries the body's Content-Length but sends no body bytes.
        const bool bodyless = request.method == "HEAD";
        // A small whole answer goes out in one write.
        constexpr size_t kOneWrite = 64 * 1024;
        // A whole answer of at most 64 KiB goes out as one buffer. With Content-Length sent, the
        // loop continues to the next request on the same connection.
        if (!bodyless && response.pieceSize == 0 && response.dripMs == 0 &&
            response.body.size() <= kOneWrite) {
            head += response.body;
            if (!SendAll(fd, head.data(), head.size())) return;
            if (!response.sendLength) return;
            continue;
        }
        if (!SendAll(fd, head.data(), head.size())) return;
        if (!bodyless && response.dripMs > 0) {
            // Sends one byte per dripMs and stops early when the server stops. A 3-byte body with
            // dripMs 50 takes about 150 ms.
            for (size_t at = 0; at < response.body.size() && !m_stop; ++at) {
                if (!SendAll(fd, response.body.data() + at, 1)) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(response.dripMs));
            }
        } else if (!bodyless && response.pieceSize > 0) {
            int piece = 0;
            // A 10-byte body with pieceSize 4 goes out as pieces 0, 1 and 2 of 4, 4 and 2 bytes,
            // so it needs three allowances in total.
            for (size_t at = 0; at < response.body.size(); at += response.pieceSize, ++piece) {
                if (!WaitForPiece(piece)) return;
                const size_t n = std::min(response.pieceSize, response.body.size() - at);
                if (!SendAll(fd, response.body.data() + at, n)) return;
            }
        } else if (!bodyless && !SendAll(fd, response.body.data(), response.body.size())) {
            return;
        }
        if (!response.sendLength) return; // the end of the body is the end of the connection
    }
}

// Uses the socket bound by BoundSocket but never listened on. The port stays reserved while
// connects to it are refused. On failure, m_fd is -1 and the port is 0.
RefusingPort::RefusingPort() {
    m_fd = BoundSocket(&m_port);
}

RefusingPort::~RefusingPort() {
    if (m_fd >= 0) close(m_fd);
}
