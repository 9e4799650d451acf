// Hostile requests, one table: each is answered with its status (or cut off), and the server
// goes on answering others after each.
#include "game/rules_version.h"
#include "server/server_fixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

namespace {

// One row of the table: a label for SCOPED_TRACE, a sender that gets the server's port and returns
// what came back, and the status the row expects.
struct HostileCase {
    const char* what;
    std::function<Reply(int port)> send;
    int status;
};

// Sends the bytes one at a time, `pause` apart, until the server answers or closes.
Reply trickle(int port, const std::string& bytes, std::chrono::milliseconds pause) {
    const int socket = connectFrom(port, nullptr);
    std::string received;
    // Each byte goes out alone, and the poll after it doubles as the pause. It returns early once
    // the server has something to read, an answer or a close, and that ends the trickle.
    for (const char c : bytes) {
        // MSG_NOSIGNAL keeps a send on a socket the server has closed from raising SIGPIPE in the
        // test; the failed send just ends the trickle.
        if (send(socket, &c, 1, MSG_NOSIGNAL) != 1) {
            break;
        }
        pollfd wait{socket, POLLIN, 0};
        // The slowloris request is 34 bytes a second apart, about 34 s in all. With the server's
        // 1.5 s read timeout, the row expects the 408 while only a few bytes are out.
        if (poll(&wait, 1, static_cast<int>(pause.count())) > 0) {
            break;
        }
    }
    std::array<char, 4096> buffer{};
    for (;;) {
        pollfd wait{socket, POLLIN, 0};
        // Each poll waits up to 10 s afresh, so reading ends at the close or after 10 s with
        // nothing new.
        if (poll(&wait, 1, 10'000) <= 0) {
            break;
        }
        const ssize_t got = recv(socket, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            break;
        }
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }
    close(socket);
    Reply reply;
    const std::size_t end = received.find("\r\n\r\n");
    // The reply is parsed as readReply parses it: only a status line and a complete header block
    // count; otherwise `answered` stays false and `status` 0.
    if (received.rfind("HTTP/1.1 ", 0) == 0 && end != std::string::npos) {
        reply.answered = true;
        // Offset 9 skips "HTTP/1.1 ", and atoi stops at the space after the code.
        reply.status = std::atoi(received.c_str() + 9);
        // The last header keeps its CRLF (end + 2), which Reply::header uses to find where a value
        // ends.
        reply.headers = received.substr(0, end + 2);
        reply.body = received.substr(end + 4);
    }
    return reply;
}

Reply posting(int port, const std::vector<std::uint8_t>& replay) {
    return submit(port, replay);
}

std::string chunk(const std::string& data) {
    char size[16];
    // Chunked framing: the size in hex, CRLF, the data, CRLF; e.g. 16384 bytes give "4000\r\n"
    // first.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

TEST(HostileRequests, AreAnsweredAndTheServerGoesOn) {
    TestFolder folder;
    const TestDatabase testDatabase(folder);
    const std::string& database = testDatabase.location();
    // The rows rely on these limits. The 1.5 s read timeout gives 408 long before the clients' own
    // waits, and 100 connections per address refuse the 1000 idle ones. Submissions are allowed at
    // 10000 a minute, so rate limiting decides no row's status, and a queue of 2 cannot hold 24
    // games at once.
    ServerProcess server(database, {"--read-timeout", "1.5", "--max-connections", "300",
                                    "--max-connections-per-address", "100",
                                    "--submissions-per-minute", "10000", "--queue", "2"});
    // Head only, with no Content-Length; the rows append their own chunks.
    const std::string chunked = "POST /api/games HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: "
                                "chunked\r\n\r\n";
    const std::vector<std::uint8_t> game = robotGame(71, 300);
    std::vector<std::uint8_t> inputEdited = game;
    // Flips one byte past the middle and then makes the CRC good again, so the checksum passes and
    // only the content is wrong.
    inputEdited[inputEdited.size() / 2 + 40] ^= 0x20;
    inputEdited = withCrcFixed(inputEdited);

    const HostileCase cases[] = {
        {"a body larger than the limit, by its length",
         [](int port) {
             // Only the head is sent, so the expected 413 must come from the declared length
             // alone, before any body.
             return sendRaw(port, "POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: "
                                  "10000000\r\n\r\n");
         },
         413},
        {"a chunked body that passes the limit",
         [&](int port) {
             std::string raw = chunked;
             // Six chunks of 16384 bytes, 98,304 bytes with no closing zero chunk, so the 413 for
             // size is expected rather than the 408 of the next row.
             for (int i = 0; i < 6; ++i) {
                 raw += chunk(std::string(16384, 'x'));
             }
             return sendRaw(port, raw);
         },
         413},
        {"a chunked body without its end",
         [&](int port) { return sendRaw(port, chunked + chunk("HEMORPLY")); }, 408},
        {"a header larger than the limit",
         [](int port) {
             // One header line of over 9000 bytes.
             return request(port, "GET", "/healthz", "",
                            "X-Padding: " + std::string(9000, 'p') + "\r\n");
         },
         431},
        {"no HTTP at all", [](int port) { return sendRaw(port, "HELLO THERE\r\n\r\n"); }, 400},
        {"a slowloris, a byte a second",
         [](int port) {
             return trickle(port, "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n",
                            std::chrono::milliseconds(1000));
         },
         408},
        {"PUT on the games", [](int port) { return request(port, "PUT", "/api/games", "x"); }, 405},
        {"DELETE on the scores",
         [](int port) { return request(port, "DELETE", "/api/scores?program=hemorune"); }, 405},
        {"POST on the page", [](int port) { return request(port, "POST", "/scores/", "x"); }, 405},
        {"GET on the games", [](int port) { return request(port, "GET", "/api/games"); }, 405},
        {"JSON for a replay",
         [](int port) { return request(port, "POST", "/api/games", R"({"score": 99999})"); }, 422},
        {"an empty submission", [](int port) { return request(port, "POST", "/api/games"); }, 400},
        {"a limit of 0",
         [](int port) { return request(port, "GET", "/api/scores?program=hemorune&limit=0"); },
         400},
        {"a limit past 100",
         [](int port) { return request(port, "GET", "/api/scores?program=hemorune&limit=101"); },
         400},
        {"a limit not a number",
         [](int port) { return request(port, "GET", "/api/scores?program=hemorune&limit=1e3"); },
         400},
        {"an unknown period",
         [](int port) { return request(port, "GET", "/api/scores?program=hemorune&period=year"); },
         400},
        {"an unknown program",
         [](int port) { return request(port, "GET", "/api/scores?program=doom"); }, 400},
        {"an after of no entry",
         [](int port) {
             // The number is well formed but names no entry, and the row expects 400, not 404.
             return request(port, "GET", "/api/scores?program=hemorune&after=99999999");
         },
         400},
        {"an after below zero",
         [](int port) { return request(port, "GET", "/api/scores?program=hemorune&after=-1"); },
         400},
        {"a parameter twice",
         [](int port) {
             // Repeating a parameter is refused even when both values are the same.
             return request(port, "GET", "/api/scores?program=hemorune&program=hemorune");
         },
         400},
        {"an unknown parameter",
         [](int port) { return request(port, "GET", "/api/scores?program=hemorune&x=1"); }, 400},
        {"a broken escape",
         [](int port) { return request(port, "GET", "/api/scores?program=hemo%zzrune"); }, 400},
        {"SQL in the query",
         [](int port) {
             return request(port, "GET",
                            "/api/scores?program=hemorune%27%3B%20DROP%20TABLE%20"
                            "entries%3B--");
         },
         400},
        {"a path out of the API",
         [](int port) { return request(port, "GET", "/api/games/../../../etc/passwd"); }, 404},
        {"a path out of the page",
         [](int port) { return request(port, "GET", "/scores/../../etc/passwd"); }, 404},
        {"an escaped path out",
         [](int port) { return request(port, "GET", "/api/games/1%2F..%2F..%2Fetc/replay"); }, 404},
        {"an id that is no number",
         [](int port) { return request(port, "GET", "/api/scores/1e3/around"); }, 404},
        {"an id past 64 bits",
         [](int port) { return request(port, "GET", "/api/games/99999999999999999999999/replay"); },
         404},
        {"another rules version",
         [&](int port) {
             // reencoded decodes, changes and re-encodes, so the file is well formed with a valid
             // CRC and only the change itself can be caught.
             return posting(port, reencoded(game, [](Replay& r) { r.rulesVersion += 1; }));
         },
         422},
        {"a score edited",
         [&](int port) {
             return posting(port, reencoded(game, [](Replay& r) { r.result.score += 100; }));
         },
         422},
        {"an input edited", [&](int port) { return posting(port, inputEdited); }, 422},
        {"a name with control characters",
         [&](int port) {
             // The name carries a control byte and a newline.
             return posting(port, reencoded(game, [](Replay& r) { r.playerName = "A\x01\nB"; }));
         },
         422},
        {"a name of SQL",
         [&](int port) {
             return posting(port, reencoded(game, [](Replay& r) { r.playerName = "'; DROP--"; }));
         },
         422},
        {"a name of markup",
         [&](int port) {
             return posting(port, reencoded(game, [](Replay& r) { r.playerName = "<b>X</b>"; }));
         },
         422},
        {"1000 idle connections from one address (127.0.0.2), then a request from another",
         [](int port) {
             std::vector<int> idle;
             for (int i = 0; i < 1000; ++i) {
                 idle.push_back(connectFrom(port, "127.0.0.2"));
             }
             // Those past the address's limit are refused with 503 at once.
             char refusal[12] = {};
             // 11 bytes fill all but the last byte of the buffer, leaving a zero for STREQ;
             // "HTTP/1.1 50" is the start of the refusal's status line. Only the last socket, far
             // past the limit, is checked.
             EXPECT_EQ(recv(idle.back(), refusal, sizeof refusal - 1, 0), 11);
             EXPECT_STREQ(refusal, "HTTP/1.1 50");
             const Reply reply = request(port, "GET", "/api/scores?program=hemorune");
             // The idle sockets are closed before returning, so later rows are not counted against
             // the limits.
             for (const int socket : idle) {
                 close(socket);
             }
             return reply;
         },
         200},
        {"more games at once than the queue holds",
         [&](int port) {
             std::vector<std::future<Reply>> sent;
             for (int i = 0; i < 24; ++i) {
                 // Twenty-four submissions of the golden replay at once, against a queue of 2.
                 sent.push_back(std::async(std::launch::async,
                                           [port] { return submit(port, goldenReplay()); }));
             }
             Reply busy;
             for (auto& reply : sent) {
                 const Reply got = reply.get();
                 EXPECT_TRUE(got.status == 201 || got.status == 200 || got.status == 503)
                     << got.status;
                 // The row returns a 503 reply if any came; if none did, `busy` keeps status 0 and
                 // the row fails.
                 if (got.status == 503) {
                     busy = got;
                 }
             }
             return busy;
         },
         503},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = c.send(server.port());
        EXPECT_EQ(reply.status, c.status) << reply.headers << reply.body;
        // Any status from 400 up must have a JSON object with exactly one member, "error", a
        // string.
        if (reply.status >= 400) {
            // Every error is JSON with its words, and no more.
            const nlohmann::json body = reply.json();
            ASSERT_TRUE(body.is_object()) << reply.body;
            EXPECT_EQ(body.size(), 1u);
            EXPECT_TRUE(body["error"].is_string());
        }
        // A 405 must name the allowed methods in its Allow header.
        if (reply.status == 405) {
            EXPECT_FALSE(reply.header("Allow").empty());
        }
        // After every row, a normal submission and a health check show the server still serves.
        // The same game is expected as 201 when first entered and 200 after that.
        const Reply normal = submit(server.port(), game);
        EXPECT_TRUE(normal.status == 201 || normal.status == 200) << normal.body;
        EXPECT_EQ(request(server.port(), "GET", "/healthz").status, 200);
    }
    // stop's default is SIGTERM, and an exit status of 0 shows the server ended cleanly after all
    // the rows.
    EXPECT_TRUE(server.running());
    EXPECT_EQ(server.stop(), 0);
}

} // namespace
