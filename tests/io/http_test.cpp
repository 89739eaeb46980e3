// HTTP requests against a loopback server: the four built-ins and their
// result maps, progress, redirects, failures with no answer, header rules,
// and what the list and the client hold at shut-down.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/values/arguments.h"
#include "core/values/buffer_table.h"
#include "core/values/zq_rvalue.h"
#include "data/ds_map.h"
#include "data/ds_tables.h"
#include "http_delivery.h"
#include "http_test_server.h"
#include "io/http_client.h"
#include "io/http_requests.h"
#include "temp_save_area.h"
#include "world/step/async_events.h"

namespace {

using Delivered = DeliveredMap;

// An empty body gives an empty string without touching data(), which may be null for an empty
// vector. Otherwise every byte is copied with its length, so zero bytes inside the body survive.
std::string BodyOf(const HttpClientResponse& r) {
    return r.body.empty() ? std::string()
                          : std::string(reinterpret_cast<const char*>(r.body.data()), r.body.size());
}

// Each test gets a fresh loopback server in m_server. Results are fetched through Result, which
// keeps results that arrive early for other request ids.
class HttpTest : public ::testing::Test {
protected:
    // Tears down in two steps: reset the HTTP layer, then clear the async request queue. Neither
    // in-flight transfers nor undelivered results from one test should reach the next test's
    // Result or DeliverRequests.
    void TearDown() override {
        Http_Reset();
        Async_ClearRequests();
    }

    // The built-in called as the call gate calls it.
    static double Call(TRoutine routine, std::vector<ZQRValue> args) {
        // Value-initialised, so the strncpy below, limited to one less than the field size, always
        // leaves a terminating zero.
        RFunction entry{};
        std::strncpy(entry.f_name, "http", sizeof entry.f_name - 1);
        ZQRValue result;
        const int argc = static_cast<int>(args.size());
        // The call object is built around the routine call and lives until Call returns.
        ZQBuiltinCall call(&entry, args.data(), argc);
        // There is no self or other instance. Only result.val is returned: the request id, or -1
        // when the built-in started nothing.
        routine(result, nullptr, nullptr, argc, args.data());
        return result.val;
    }

    // The request's result, pumping until it came (results of others that
    // came in the same pass are kept for their turn).
    Delivered Result(int id) {
        // Stops either when the request completed or when an earlier Result call already stored
        // this id's result in m_results.
        EXPECT_TRUE(PumpUntil([&] { return RequestCompleted(id) || m_results.count(id) != 0; }))
            << "request " << id;
        // Drains every ready event. Status 1 entries are progress reports and are dropped. Any
        // other entry is kept by its id, so a later Result for a different request still finds it.
        // A second final event for one id would overwrite the first.
        for (const Delivered& d : DeliverRequests())
            if (d.Num("status") != 1) m_results[static_cast<int>(d.Num("id"))] = d;
        auto it = m_results.find(id);
        if (it != m_results.end()) return it->second;
        // Records a failure but returns an empty map, so the test goes on and its own expectations
        // report against defaults.
        ADD_FAILURE() << "no result for " << id;
        return {};
    }

    // Final results keyed by request id. They are filled as a side effect of any Result call, not
    // only the one asking for that id.
    std::map<int, Delivered> m_results;

    TestHttpServer m_server;
};

TEST_F(HttpTest, GetAndPostDeliverTheBodyAndTheHeaders) {
    m_server.Serve("/hello", "hello world");
    m_server.Route("/echo", [](const TestHttpRequest& r) {
        TestHttpResponse out;
        out.body = r.method + " " + r.body + " " + r.Header("Content-Type");
        out.headers.emplace_back("X-Echo", "yes");
        return out;
    });
    const int get = static_cast<int>(Call(F_Http_Get, {m_server.Url("/hello").c_str()}));
    const int post = static_cast<int>(Call(F_Http_Post_String, {m_server.Url("/echo").c_str(), "a=1&b=2"}));
    // Ids come from one counter: the second built-in call gets the first id plus one.
    EXPECT_EQ(post, get + 1) << "consecutive ids";

    const Delivered g = Result(get);
    EXPECT_EQ(g.subtype, ASYNC_HTTP);
    EXPECT_EQ(g.Text("result"), "hello world");
    EXPECT_EQ(g.Num("http_status"), 200);
    EXPECT_EQ(g.Num("status"), 0);
    EXPECT_EQ(g.Text("url"), m_server.Url("/hello"));
    EXPECT_EQ(g.headers.at("Content-Type"), "text/plain");
    EXPECT_EQ(g.headers.at("Content-Length"), "11");

    const Delivered p = Result(post);
    EXPECT_EQ(p.Text("result"), "POST a=1&b=2 application/x-www-form-urlencoded");
    EXPECT_EQ(p.headers.at("X-Echo"), "yes");
}

TEST_F(HttpTest, NotFoundKeepsItsBodyAndStatus) {
    const Delivered d = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/missing").c_str()})));
    EXPECT_EQ(d.Text("result"), "not found");
    EXPECT_EQ(d.Num("http_status"), 404);
    EXPECT_EQ(d.Num("status"), 0) << "an answer arrived";
}

TEST_F(HttpTest, UrlsMustBeginWithLowerCaseHttpOrHttps) {
    for (const char* url : {"HTTP://127.0.0.1/", "ftp://127.0.0.1/", "file:///etc/passwd", "127.0.0.1", ""})
        EXPECT_EQ(Call(F_Http_Get, {url}), -1) << url;
    EXPECT_EQ(g_pHttpHead, nullptr) << "no request made";
    // The same case-sensitive scheme check applies to the file and general request built-ins.
    EXPECT_EQ(Call(F_Http_Get_File, {"Http://x/", "f.txt"}), -1);
    EXPECT_EQ(Call(F_Http_Request, {"HTTPS://x/", "GET", -1, ""}), -1);
}

TEST_F(HttpTest, ARefusedConnectionFailsWithTheClientsTextAndLeavesTheFileAlone) {
    TempSaveArea area;
    area.PutSaveFile("kept.txt", "old contents");
    // A local port on which connections are refused, so neither request ever gets an HTTP answer.
    RefusingPort refusing;
    const std::string url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/x";
    const int text = static_cast<int>(Call(F_Http_Get, {url.c_str()}));
    const int file = static_cast<int>(Call(F_Http_Get_File, {url.c_str(), "kept.txt"}));
    const Delivered t = Result(text);
    EXPECT_EQ(t.Num("status"), -1);
    // No answer arrived, so there is no HTTP status. The result text is the client's error message
    // instead of a body.
    EXPECT_EQ(t.Num("http_status"), 0);
    EXPECT_NE(t.Text("result"), "");
    const Delivered f = Result(file);
    EXPECT_EQ(f.Num("status"), -1);
    // The failed file download leaves the existing save file untouched.
    EXPECT_EQ(area.SavedFile("kept.txt"), "old contents");
}

TEST_F(HttpTest, GetFileWritesTheBodyIntoTheSaveArea) {
    TempSaveArea area;
    m_server.Serve("/data.bin", std::string("\x01\x00\x02", 3));
    const Delivered d = Result(
        static_cast<int>(Call(F_Http_Get_File, {m_server.Url("/data.bin").c_str(), "downloads/data.bin"})));
    EXPECT_EQ(d.Num("status"), 0);
    // For file downloads the result text is the full save path of the written file.
    EXPECT_EQ(d.Text("result"), area.SavePath("downloads/data.bin"));
    EXPECT_EQ(area.SavedFile("downloads/data.bin"), std::string("\x01\x00\x02", 3));
}

TEST_F(HttpTest, RequestSendsTheMapsStringHeadersAndATextBody) {
    m_server.Serve("/put", "done");
    // Four pairs given as key, number, text. The last pair passes a null text with the number 5.0,
    // making it the one non-string pair.
    const int headers = CreateDsMap(4, "X-One", 0.0, "1", "X-Colon", 0.0, "a: b", "X-Two", 0.0, "2",
                                    "X-Number", 5.0, static_cast<const char*>(nullptr));
    const int id =
        static_cast<int>(Call(F_Http_Request, {m_server.Url("/put").c_str(), "PUT", headers, "body!"}));
    EXPECT_EQ(Result(id).Text("result"), "done");
    const std::vector<TestHttpRequest> seen = m_server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[0].body, "body!");
    EXPECT_EQ(seen[0].Header("X-One"), "1");
    EXPECT_EQ(seen[0].Header("X-Two"), "2");
    // A value holding ": " is left out.
    EXPECT_FALSE(seen[0].HasHeader("X-Colon")) << "a value holding \": \" is not sent";
    EXPECT_FALSE(seen[0].HasHeader("X-Number")) << "only string pairs are sent";
    DestroyDsMap(headers);

    // A header argument that names no map sends none of its own.
    const int plain =
        static_cast<int>(Call(F_Http_Request, {m_server.Url("/put").c_str(), "POST", 9999, "x"}));
    EXPECT_EQ(Result(plain).Num("status"), 0);
    // The second request the server saw, from the POST, carries none of the first map's headers.
    EXPECT_FALSE(m_server.Requests()[1].HasHeader("X-One"));
    // A method that is no HTTP token starts nothing.
    EXPECT_EQ(Call(F_Http_Request, {m_server.Url("/put").c_str(), "GET /x HTTP/1.1\r\nX:", -1, ""}), -1);
}

TEST_F(HttpTest, RequestWithAnEmptyBufferReceivesIntoIt) {
    m_server.Serve("/bytes", std::string("ab\0cd", 5));
    // A one-byte growable buffer with nothing written, so its cursor sits at 0 and the response is
    // received into it.
    const int buffer = CreateBuffer(1, eBuffer_Format_Grow, 1);
    const int id =
        static_cast<int>(Call(F_Http_Request, {m_server.Url("/bytes").c_str(), "GET", -1, buffer}));
    const Delivered d = Result(id);
    EXPECT_EQ(d.Num("status"), 0);
    EXPECT_EQ(d.Num("result"), 5) << "the cursor after the bytes";
    EXPECT_EQ(d.Num("sizeDownloaded"), 5);
    IBuffer* b = GetIBuffer(buffer);
    ASSERT_NE(b, nullptr);
    // The buffer grew from one byte to hold the five-byte body.
    ASSERT_GE(b->Size(), 5) << "grown";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->Data()), 5), std::string("ab\0cd", 5));
    FreeIBuffer(buffer);
}

TEST_F(HttpTest, RequestWithAWrittenBufferSendsItsTextUpToTheZero) {
    m_server.Serve("/post", "ok");
    const int buffer = CreateBuffer(16, eBuffer_Format_Grow, 1);
    GetIBuffer(buffer)->Write("text body"); // zero-terminated, cursor past it
    const int id =
        static_cast<int>(Call(F_Http_Request, {m_server.Url("/post").c_str(), "POST", -1, buffer}));
    EXPECT_EQ(Result(id).Text("result"), "ok") << "a text result";
    // Only the text before the buffer's terminating zero is sent as the body.
    EXPECT_EQ(m_server.Requests().at(0).body, "text body");
    FreeIBuffer(buffer);
}

TEST_F(HttpTest, ATextResultEndsAtAZeroByte) {
    // Twelve bytes arrive, but the text result stops at the zero after "before".
    m_server.Serve("/zero", std::string("before\0after", 12));
    const Delivered d = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/zero").c_str()})));
    EXPECT_EQ(d.Text("result"), "before");
    EXPECT_EQ(d.Num("status"), 0);
}

// Large bodies: the text is the whole body up to its first zero, whether
// the length was announced or the body ended with the connection, and
// whichever read brought the zero.
TEST_F(HttpTest, ALargeTextResultIsTheBodyUpToItsFirstZero) {
    std::string lateZero(300000, 'z');
    // With the zero at 250000 the expected text is 250000 bytes long, well past the start of the
    // transfer.
    lateZero[250000] = '\0';
    struct Case {
        const char* path;
        std::string body;
        bool sendLength;
        size_t textLength;
    };
    const Case cases[] = {
        {"/announced", std::string(300000, 'a'), true, 300000},
        {"/unannounced", std::string(300000, 'u'), false, 300000},
        {"/late-zero", lateZero, true, 250000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Captures the case by reference. The cases array outlives the loop, and the request
        // finishes inside this iteration through Result.
        m_server.Route(c.path, [&c](const TestHttpRequest&) {
            TestHttpResponse r;
            r.body = c.body;
            r.sendLength = c.sendLength;
            return r;
        });
        const Delivered d = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url(c.path).c_str()})));
        EXPECT_EQ(d.Num("status"), 0);
        const std::string text = d.Text("result");
        EXPECT_EQ(text.size(), c.textLength);
        // Compared as a bool, so a mismatch does not print two strings of up to 300000 bytes.
        EXPECT_TRUE(text == c.body.substr(0, c.textLength));
    }
}

TEST_F(HttpTest, AnEmptyBodyGivesStatusMinusOne) {
    m_server.Serve("/empty", "");
    const Delivered d = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/empty").c_str()})));
    EXPECT_EQ(d.Text("result"), "");
    EXPECT_EQ(d.Num("http_status"), 200);
    // The server answered 200, yet an empty body still counts as a failure in "status".
    EXPECT_EQ(d.Num("status"), -1);
}

TEST_F(HttpTest, ALargeBodyRaisesRisingProgressThenOneResult) {
    const std::string body(300000, 'x');
    m_server.Route("/big", [&body](const TestHttpRequest&) {
        TestHttpResponse r;
        r.body = body;
        // The server sends the body in 100000-byte pieces, each released by one AllowPieces call.
        r.pieceSize = 100000;
        return r;
    });
    const int id = static_cast<int>(Call(F_Http_Get, {m_server.Url("/big").c_str()}));
    std::vector<double> sizes;
    int results = 0;
    std::string whole;
    for (int piece = 1; piece <= 3; ++piece) {
        // Releases one more piece. For example, on piece 2 the wait goes on until 200000 bytes are
        // received.
        m_server.AllowPieces(1);
        const int64_t want = piece * 100000;
        ASSERT_TRUE(PumpUntil([&] {
            // The request list is read under the lock DS_AutoMutex takes. An id no longer in the
            // list counts as done.
            DS_AutoMutex lock;
            for (HTTP_REQ_CONTEXT* e = g_pHttpHead; e != nullptr; e = e->m_pNext)
                if (e->m_id == id) return e->m_receivedSize >= want || e->m_state == ASYNC_STATE_COMPLETE;
            return true;
        }));
        // Progress events carry the announced length 300000 and the bytes received so far. Any
        // other event is the single final result.
        for (const Delivered& d : DeliverRequests()) {
            EXPECT_EQ(d.Num("id"), id);
            if (d.Num("status") == 1) {
                EXPECT_EQ(d.Num("contentLength"), 300000);
                sizes.push_back(d.Num("sizeDownloaded"));
            } else {
                ++results;
                whole = d.Text("result");
            }
        }
    }
    // If the final result did not come during the three passes, Result pumps until it does.
    if (results == 0) {
        const Delivered d = Result(id);
        ++results;
        whole = d.Text("result");
    }
    EXPECT_EQ(results, 1);
    EXPECT_EQ(whole.size(), body.size());
    // At least two progress reports are expected, each with more bytes than the one before.
    ASSERT_GE(sizes.size(), 2u);
    for (size_t i = 1; i < sizes.size(); ++i) EXPECT_GT(sizes[i], sizes[i - 1]);
}

// A server that announces far more than it sends: the announced length is
// reported, nothing is set aside for it, and the short transfer fails.
TEST_F(HttpTest, AnAnnouncedLengthThatNeverArrivesFailsTheTransfer) {
    m_server.Route("/short", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.sendLength = false; // the server closes after the body
        // A hand-written length of 1000000000 bytes. Only the ten-byte body follows before the
        // server closes.
        r.headers.emplace_back("Content-Length", "1000000000");
        r.body = "ten bytes!";
        return r;
    });
    const int id = static_cast<int>(Call(F_Http_Get, {m_server.Url("/short").c_str()}));
    const Delivered d = Result(id);
    EXPECT_EQ(d.Num("status"), -1);
    // The result is an error text, not the ten bytes that did arrive.
    EXPECT_NE(d.Text("result"), "ten bytes!");
    EXPECT_NE(d.Text("result"), "");
}

TEST_F(HttpTest, RedirectsReportTheFinalUrlAndRefuseOtherSchemes) {
    m_server.Serve("/target", "arrived");
    const std::string target = m_server.Url("/target");
    // The target URL is captured by value, since the route outlives nothing else here.
    m_server.Route("/moved", [target](const TestHttpRequest&) {
        TestHttpResponse r;
        r.status = 302;
        r.headers.emplace_back("Location", target);
        return r;
    });
    m_server.Route("/to-file", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.status = 302;
        r.headers.emplace_back("Location", "file:///etc/hostname");
        return r;
    });
    m_server.Route("/loop", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.status = 302;
        // A relative Location pointing back at itself, so every answer redirects again.
        r.headers.emplace_back("Location", "/loop");
        return r;
    });
    const Delivered moved = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/moved").c_str()})));
    EXPECT_EQ(moved.Text("result"), "arrived");
    EXPECT_EQ(moved.Text("url"), target);
    EXPECT_EQ(moved.Num("http_status"), 200);

    const Delivered file = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/to-file").c_str()})));
    EXPECT_EQ(file.Num("status"), -1);
    // The failure text names nothing from the refused file URL.
    EXPECT_EQ(file.Text("result").find("hostname"), std::string::npos) << file.Text("result");

    const Delivered loop = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/loop").c_str()})));
    EXPECT_EQ(loop.Num("status"), -1);
    size_t loops = 0;
    for (const TestHttpRequest& r : m_server.Requests()) loops += r.path == "/loop";
    // The first request plus one per followed redirect. For example, a limit of 5 means the server
    // sees /loop 6 times.
    EXPECT_EQ(loops, static_cast<size_t>(kHttpMaxRedirects) + 1);
}

TEST_F(HttpTest, AStalledTransferEndsAsAFailure) {
    HttpClientLimits limits;
    limits.lowSpeedSeconds = 1;
    // With a one-second low-speed window, a server that never answers ends the transfer rather
    // than keeping it open.
    HttpClient_SetLimits(limits);
    m_server.Route("/stall", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.stall = true;
        return r;
    });
    const Delivered d = Result(static_cast<int>(Call(F_Http_Get, {m_server.Url("/stall").c_str()})));
    EXPECT_EQ(d.Num("status"), -1);
}

// Header lines and the trailers after a chunked body are kept as the
// response's headers: a host that sends a megabyte or two of either fails
// the transfer at the bound rather than being kept whole, and a few
// trailers after a chunked body are kept as headers are.
TEST_F(HttpTest, HeadersAndTrailersBeyondTheirBoundFailTheTransfer) {
    std::string lines;
    // 2100 lines of about 1000 bytes each, roughly 2 MB. Each case ends the block with "\r\n".
    for (int i = 0; i < 2100; ++i)
        lines += "X-Pad-" + std::to_string(i) + ": " + std::string(984, 'p') + "\r\n";
    // The header block is left open. Each case appends its own end of headers, chunks and
    // trailers.
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n";
    const struct {
        const char* name;
        std::string raw;
        bool fails;
    } cases[] = {
        {"a few trailers", chunked + "\r\n1\r\nx\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n", false},
        {"endless trailers", chunked + "\r\n1\r\nx\r\n0\r\n" + lines + "\r\n", true},
        {"endless headers", chunked + lines + "\r\n1\r\nx\r\n0\r\n\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own path: /raw0, /raw1, /raw2.
        const std::string path = "/raw" + std::to_string(&c - cases);
        m_server.Route(path, [raw = c.raw](const TestHttpRequest&) {
            TestHttpResponse r;
            // The whole response, status line included, is written to the socket as given.
            r.raw = raw;
            return r;
        });
        HttpClientRequest request;
        request.url = m_server.Url(path);
        bool done = false;
        HttpClientResponse got;
        // Uses the client directly with a completion callback. The fields are copied out because
        // the response is only passed by reference, and the body is moved out of it.
        HttpClient_Start(request, nullptr, [&](HttpClientResponse& r) {
            done = true;
            got.failed = r.failed;
            got.error = r.error;
            got.headers = r.headers;
            got.body = std::move(r.body);
        });
        ASSERT_TRUE(PumpUntil([&] { return done; }));
        // Even a failed transfer keeps no more header text than the bound.
        EXPECT_LE(got.headers.size(), kHttpMaxHeaderBytes);
        if (c.fails) {
            EXPECT_TRUE(got.failed);
            EXPECT_EQ(got.error, "response headers too large");
        } else {
            EXPECT_FALSE(got.failed) << got.error;
            EXPECT_EQ(BodyOf(got), "x");
            // Trailers show up in the header text as "Name: value" lines ending in "\n", like the
            // headers.
            EXPECT_NE(got.headers.find("X-Sum: 1\n"), std::string::npos) << got.headers;
        }
    }
}

// Hosts that send a byte every 100 ms, too slowly to finish but fast enough
// for the old one-byte-a-second floor, on every place their host has: each
// transfer ends as a failure after bytes arrived, whether by the overall
// deadline or by the minimum rate, and the request waiting behind them runs.
TEST_F(HttpTest, DrippingHostsLoseTheirPlacesToTheDeadlineOrTheMinimumRate) {
    struct Case {
        const char* name;
        HttpClientLimits limits;
    };
    HttpClientLimits deadline;
    // One second is far short of the 100000 × 100 ms, about 10000 s, the drip needs to finish.
    deadline.deadlineMs = 1000;
    HttpClientLimits rate;
    rate.deadlineMs = 0;
    rate.lowSpeedSeconds = 1;
    // About 10 bytes a second arrive, below the 1000 bytes required in each one-second window.
    rate.lowSpeedBytes = 1000;
    const Case cases[] = {{"deadline", deadline}, {"minimum rate", rate}};
    m_server.Route("/drip", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.body = std::string(100000, 'd');
        r.dripMs = 100;
        return r;
    });
    m_server.Serve("/ok", "fine");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient_SetLimits(c.limits);
        struct Outcome {
            int64_t received = 0;
            bool done = false, failed = false;
        };
        // One dripping request per connection the host allows, so the "/ok" request has to wait
        // for a place.
        std::vector<Outcome> drips(kHttpMaxHostConnections);
        for (Outcome& o : drips) {
            HttpClientRequest request;
            request.url = m_server.Url("/drip");
            HttpClient_Start(request, nullptr, [&o](HttpClientResponse& r) {
                o.done = true;
                // Counts as failed only when an error text came with it.
                o.failed = r.failed && !r.error.empty();
                o.received = static_cast<int64_t>(r.body.size());
            });
        }
        HttpClientRequest request;
        request.url = m_server.Url("/ok");
        std::string body;
        HttpClient_Start(request, nullptr,
                         [&](HttpClientResponse& r) { body = r.failed ? "failed" : BodyOf(r); });
        ASSERT_TRUE(PumpUntil([&] {
            for (const Outcome& o : drips)
                if (!o.done) return false;
            // Done once every drip has ended and "/ok" has had its answer.
            return !body.empty();
        }));
        for (const Outcome& o : drips) {
            EXPECT_TRUE(o.failed);
            EXPECT_GT(o.received, 0) << "the host was sending when the transfer ended";
            EXPECT_LT(o.received, 100000);
        }
        EXPECT_EQ(body, "fine");
    }
}

// More requests to one host than it gets connections: the rest wait their
// turn and all complete; easy handles passed on from finished transfers
// carry none of their old method, body or headers.
TEST_F(HttpTest, RequestsBeyondTheHostCapWaitTheirTurnOnCleanHandles) {
    m_server.Route("/echo", [](const TestHttpRequest& request) {
        TestHttpResponse r;
        r.body = request.method + ":" + request.body + ":" + request.Header("X-N");
        return r;
    });
    // Three times the per-host cap, so two waves have to wait, and finished handles get passed on
    // more than once.
    const int count = 3 * kHttpMaxHostConnections;
    std::vector<std::string> bodies(count);
    int done = 0;
    for (int i = 0; i < count; ++i) {
        HttpClientRequest request;
        request.url = m_server.Url("/echo");
        // Odd requests carry a method, a body and a header. An even request run on a handle reused
        // from an odd one must still echo "GET::".
        if (i % 2 == 1) {
            request.method = "POST";
            request.hasBody = true;
            request.body = "b" + std::to_string(i);
            request.headers.push_back("X-N: " + std::to_string(i));
        }
        HttpClient_Start(request, nullptr, [&bodies, &done, i](HttpClientResponse& r) {
            bodies[i] = r.failed ? "failed" : BodyOf(r);
            ++done;
        });
    }
    // Requests still waiting for a place count as active along with the running ones.
    EXPECT_EQ(HttpClient_Active(), count);
    ASSERT_TRUE(PumpUntil([&] { return done == count; }));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(bodies[i], i % 2 == 1 ? "POST:b" + std::to_string(i) + ":" + std::to_string(i) : "GET::")
            << i;
}

// A request waiting for a place starts when a running one is cancelled.
TEST_F(HttpTest, ACancelledTransferHandsItsPlaceToOneWaiting) {
    m_server.Route("/stall", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.stall = true;
        return r;
    });
    m_server.Serve("/ok", "fine");
    std::vector<int64_t> stalled;
    for (int i = 0; i < kHttpMaxHostConnections; ++i) {
        HttpClientRequest request;
        request.url = m_server.Url("/stall");
        // Fills every connection place the host has with requests that never get an answer.
        stalled.push_back(HttpClient_Start(request, nullptr, nullptr));
    }
    HttpClientRequest request;
    request.url = m_server.Url("/ok");
    std::string body;
    bool done = false;
    HttpClient_Start(request, nullptr, [&](HttpClientResponse& r) {
        body = BodyOf(r);
        done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return m_server.Requests().size() == stalled.size(); }));
    // Five more pumps show that "/ok" still gets no place while every slot stalls.
    for (int i = 0; i < 5; ++i) Http_Pump();
    EXPECT_FALSE(done);
    EXPECT_EQ(m_server.Requests().size(), stalled.size()); // "/ok" still waits
    HttpClient_Cancel(stalled.front());
    ASSERT_TRUE(PumpUntil([&] { return done; }));
    EXPECT_EQ(body, "fine");
    // The stalled requests left after the cancel are still running, and "/ok" has finished, so one
    // fewer than the cap is active.
    EXPECT_EQ(HttpClient_Active(), kHttpMaxHostConnections - 1);
}

// Shut-down with requests in flight: the entries and the user data they hold
// go undelivered, the client's handles are cleaned up (the leak check sees
// anything left).
TEST_F(HttpTest, ShutDownDropsPendingRequests) {
    TempSaveArea area;
    m_server.Route("/stall", [](const TestHttpRequest&) {
        TestHttpResponse r;
        r.stall = true;
        return r;
    });
    Call(F_Http_Get, {m_server.Url("/stall").c_str()});
    Call(F_Http_Get_File, {m_server.Url("/stall").c_str(), "never.txt"});
    // Three pending entries, one per kind of built-in: text, file and request with no buffer.
    Call(F_Http_Request, {m_server.Url("/stall").c_str(), "GET", -1, -1});
    // One pump so all three transfers are started before the active count is checked.
    Http_Pump();
    EXPECT_EQ(HttpClient_Active(), 3);
    FINALIZE_Http();
    EXPECT_EQ(g_pHttpHead, nullptr);
    EXPECT_EQ(HttpClient_Active(), 0);
    // The file download never finished, so no save file was created.
    EXPECT_FALSE(area.SavedFile("never.txt").has_value());
}

} // namespace
