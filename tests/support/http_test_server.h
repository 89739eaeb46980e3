// A small HTTP/1.1 server for tests and benchmarks, on 127.0.0.1 with a port
// the system picks. Each connection is served on a thread of its own
// (keep-alive, requests with Content-Length bodies); every wait is bounded,
// and the destructor stops and joins everything.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct TestHttpRequest {
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The first header of that name (compared without case), or "" when none.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

struct TestHttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Content-Length is sent unless false.
    bool sendLength = true;
    // >0: the body goes out in pieces of this size, each waiting until the
    // test allowed it (TestHttpServer::AllowPieces).
    size_t pieceSize = 0;
    // Close the connection without answering.
    bool hangUp = false;
    // Accept the request and answer nothing until the server stops.
    bool stall = false;
    // >0: after the head, the body goes out a byte at a time, this many
    // milliseconds apart, until it is sent, the client leaves or the server
    // stops (a host that sends just fast enough to seem alive).
    int dripMs = 0;
    // Non-empty: these bytes are the whole answer (status line, headers and
    // body as they stand), and the connection closes after them.
    std::string raw;
};

class TestHttpServer {
public:
    using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;

    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;
    // Answers requests for that path (the query string included); unknown
    // paths get 404 "not found".
    void Route(const std::string& path, Handler handler);
    // Serves these bytes at path with status 200.
    void Serve(const std::string& path, std::string body, std::string contentType = "text/plain");
    // Lets `n` more body pieces go out (see TestHttpResponse::pieceSize).
    void AllowPieces(int n);
    // The requests served so far, in arrival order.
    std::vector<TestHttpRequest> Requests() const;

private:
    void AcceptLoop();
    void Serve(int fd);
    bool WaitForPiece(int piece);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_pieceCv;
    int m_piecesAllowed = 0;
    // Shared, so that a request runs its handler without copying it (and a
    // large body it holds) out of the table.
    std::map<std::string, std::shared_ptr<const Handler>> m_routes;
    std::vector<TestHttpRequest> m_requests;
    std::vector<std::thread> m_connections;
};

// A port on 127.0.0.1 that refuses connections while this lives (bound, not
// listening).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};
