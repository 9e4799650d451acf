// libFuzzer target: a request to the score server's handler (answerRequest), on a store in an
// SQLite file of the process's own, kept from one input to the next so that entries made by one
// are read, paged and fetched by the others. The input is
//   one byte of flags: bit 0 makes the body's CRC good, so that changed replay bytes reach the
//                      re-run and the store; bits 1 to 4 move the time of receipt on by days;
//   "METHOD TARGET\n", header lines "Name: value\n", an empty line, then the body's bytes
//   (a replay, mostly), all as a client would send them.
// Whatever the request, the answer must be well formed: a status a client understands, a JSON
// body {"error": "..."} for every status from 400, the methods a 405 allows, JSON wherever JSON
// is said, and a game entered with 201 stored with exactly the bytes sent.
#include "server/api.h"
#include "server/store.h"
#include "system/crc32.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// The store's folder, removed when the process ends normally.
struct FuzzStore {
    std::filesystem::path folder;
    std::unique_ptr<ScoreStore> store;

    FuzzStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "hemorune-scores-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("scores_request_fuzzer: no temporary folder");
            std::abort();
        }
        folder = pattern;
        store = openScoreStore((folder / "scores.sqlite").string());
    }
    ~FuzzStore() {
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    FuzzStore(const FuzzStore&) = delete;
    FuzzStore& operator=(const FuzzStore&) = delete;
};

// A day in December 2026, then as many days on as the flags say.
constexpr std::int64_t firstReceipt = 1'796'000'000;

[[noreturn]] void fail(const char* what, const HttpRequest& request, const HttpResponse& response) {
    std::fprintf(stderr, "scores_request_fuzzer: %s\n  %s %s\n  -> %d %s\n  %s\n", what,
                 request.method.c_str(), request.target.c_str(), response.status,
                 response.contentType.c_str(), response.body.substr(0, 400).c_str());
    std::abort();
}

std::string_view takeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    return line;
}

HttpRequest requestOf(const std::uint8_t* data, std::size_t size, std::uint8_t flags) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t blank = input.find("\n\n");
    std::string_view head = input.substr(0, blank);
    HttpRequest request;
    if (blank != std::string_view::npos) {
        request.body = std::string(input.substr(blank + 2));
    }
    const std::string_view line = takeLine(head);
    const std::size_t space = line.find(' ');
    request.method = std::string(line.substr(0, space));
    if (space != std::string_view::npos) {
        request.target = std::string(line.substr(space + 1));
    }
    while (!head.empty()) {
        const std::string_view field = takeLine(head);
        const std::size_t colon = field.find(':');
        std::string_view value;
        if (colon != std::string_view::npos) {
            value = field.substr(colon + 1);
            value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        }
        request.headers.emplace_back(std::string(field.substr(0, colon)), std::string(value));
    }
    if ((flags & 1) != 0 && request.body.size() > 4) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.body.data());
        const std::uint32_t crc = updateCrc32(0, bytes, request.body.size() - 4);
        for (int i = 0; i < 4; ++i) {
            request.body[request.body.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
        }
    }
    request.peer = "127.0.0.1";
    return request;
}

std::string headerOf(const HttpResponse& response, std::string_view name) {
    for (const auto& [field, value] : response.headers) {
        if (field == name) {
            return value;
        }
    }
    return "";
}

void checkResponse(const HttpRequest& request, const HttpResponse& response, ScoreStore& store) {
    if (response.status < 200 || response.status > 599) {
        fail("a status no client expects", request, response);
    }
    // Every refusal is the client's or the load's, never the server's own fault: the database is
    // a local file that always answers.
    if (response.status == 500 || response.status == 503) {
        fail("a fault of the server", request, response);
    }
    const bool isJson = response.contentType == "application/json";
    const nlohmann::json body =
        isJson ? nlohmann::json::parse(response.body, nullptr, false) : nlohmann::json();
    if (isJson && body.is_discarded()) {
        fail("a body said to be JSON that is not", request, response);
    }
    if (response.status >= 400) {
        if (!isJson || !body.is_object() || body.size() != 1 || !body.contains("error") ||
            !body["error"].is_string() || body["error"].get<std::string>().empty()) {
            fail("an error without its JSON {\"error\": \"...\"}", request, response);
        }
    }
    if (response.status == 405 && headerOf(response, "Allow").empty()) {
        fail("a 405 without Allow", request, response);
    }
    if (isSubmission(request) && (response.status == 200 || response.status == 201)) {
        if (!body.contains("id") || !body["id"].is_number_integer() || !body.contains("rank") ||
            !body["rank"].is_number_integer() || body["rank"].get<std::int64_t>() < 1) {
            fail("an entered game without its id and rank", request, response);
        }
        const auto kept = store.replayOf(body["id"].get<std::int64_t>());
        if (!kept ||
            (response.status == 201 && std::string_view(reinterpret_cast<const char*>(kept->data()),
                                                        kept->size()) != request.body)) {
            fail("an entered game whose replay is not the one sent", request, response);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzStore fuzzStore;
    static const ApiSettings settings;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    const HttpRequest request = requestOf(data + 1, size - 1, flags);
    ApiContext context{*fuzzStore.store, settings, firstReceipt + ((flags >> 1) & 15) * 86400};
    const HttpResponse response = answerRequest(request, context);
    checkResponse(request, response, *fuzzStore.store);
    return 0;
}
