#include "server/client.h"

#include "system/replay_file.h"

// Boost 1.74's Asio uses std::exchange without including <utility> (C++20, GCC 12).
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// A game's re-run on a loaded server may take a while; nothing else should.
constexpr auto answerTimeout = std::chrono::seconds(120);

// One file's outcome: either failure is non-empty and status stays 0, or status and body hold the
// server's response.
struct Answer {
    unsigned status = 0;
    std::string body;
    std::string failure; // when there was no answer
};

// A fresh io_context, resolver and stream are made for each call, so no connection is reused
// between files.
Answer postGame(const ServerAddress& address, const std::string& bytes) {
    Answer answer;
    try {
        asio::io_context io;
        tcp::resolver resolver(io);
        beast::tcp_stream stream(io);
        stream.expires_after(answerTimeout);
        stream.connect(resolver.resolve(address.host, address.port));
        // The target is the URL's path plus "/api/games": a path "/hs" gives "/hs/api/games", an
        // empty one "/api/games". 11 is HTTP/1.1.
        http::request<http::string_body> request(http::verb::post, address.path + "/api/games", 11);
        request.set(http::field::host, address.host);
        request.set(http::field::content_type, "application/octet-stream");
        request.body() = bytes;
        request.prepare_payload();
        http::write(stream, request);
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // The response body may be at most 1 << 20 = 1048576 bytes; a longer one makes read throw
        // and ends up in failure.
        parser.body_limit(1u << 20);
        http::read(stream, buffer, parser);
        answer.status = parser.get().result_int();
        answer.body = parser.get().body();
        // The answer is already in hand, so a failed shutdown changes nothing.
        boost::system::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    } catch (const std::exception& error) {
        // Resolve, connect, write, read and the body limit all throw here, and each becomes the
        // failure text.
        answer.failure = error.what();
    }
    return answer;
}

std::string describe(const Answer& answer) {
    // Parsed without exceptions: text that is not JSON yields a discarded value, whose is_object
    // is false, so the refusal branches below still work.
    const nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    if (answer.status == 200 || answer.status == 201) {
        if (body.is_object() && body.contains("id")) {
            // 201 reads "entered" and 200 "already entered". Example: 201 with
            // {"id":7,"program":"hemorune","score":1200,"level":3,"rank":2} gives "entered:
            // hemorune score 1200 level 3 rank 2 id 7"; missing fields print as "" or 0.
            return std::string(answer.status == 201 ? "entered" : "already entered") + ": " +
                   body.value("program", "") + " score " + std::to_string(body.value("score", 0)) +
                   " level " + std::to_string(body.value("level", 0)) + " rank " +
                   std::to_string(body.value("rank", 0)) + " id " +
                   std::to_string(body.value("id", 0));
        }
        // A success status whose body is not an object with an id.
        return "an answer that is not the server's";
    }
    if (body.is_object() && body.contains("error") && body["error"].is_string()) {
        return "refused: " + body["error"].get<std::string>();
    }
    return "refused";
}

} // namespace

bool parseServerAddress(const std::string& url, ServerAddress& address) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0) {
        return false;
    }
    const std::string rest = url.substr(scheme.size());
    const std::size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    address.path = slash == std::string::npos ? "" : rest.substr(slash);
    // Trailing slashes go, so that appending "/api/games" never makes a double slash.
    while (!address.path.empty() && address.path.back() == '/') {
        address.path.pop_back();
    }
    if (!hostPort.empty() && hostPort.front() == '[') {
        // [::1]:8080
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            return false;
        }
        address.host = hostPort.substr(1, close - 1);
        const std::string after = hostPort.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return false;
            }
            address.port = after.substr(1);
        }
    } else {
        // Without brackets the first colon splits host from port.
        const std::size_t colon = hostPort.find(':');
        address.host = hostPort.substr(0, colon);
        if (colon != std::string::npos) {
            address.port = hostPort.substr(colon + 1);
        }
    }
    return !address.host.empty() && !address.port.empty() &&
           address.port.find_first_not_of("0123456789") == std::string::npos;
}

int submitFiles(const ServerAddress& address, const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes;
        if (in) {
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // A file that failed to open leaves the stream failed without eof; an empty file reads as
        // zero bytes and is still sent.
        if (!in && !in.eof()) {
            std::printf("%s: cannot be read\n", file.c_str());
            status = 1;
            continue;
        }
        if (bytes.size() > replayFileLimit) {
            std::printf("%s: larger than a replay may be\n", file.c_str());
            status = 1;
            continue;
        }
        const Answer answer = postGame(address, bytes);
        if (!answer.failure.empty()) {
            std::printf("%s: no answer: %s\n", file.c_str(), answer.failure.c_str());
            status = 1;
        } else {
            std::printf("%s: %u %s\n", file.c_str(), answer.status, describe(answer).c_str());
            // Only 200 and 201 count as entered; any other status makes the exit status 1.
            if (answer.status != 200 && answer.status != 201) {
                status = 1;
            }
        }
        // Flushed per file so each line shows as soon as its answer arrives.
        std::fflush(stdout);
    }
    return status;
}
