// The score server's answers, with nothing of the network: a parsed request in, a response out.
// The server calls it for every request (a submission on the verifying thread, the rest on a
// reading thread), and so can a test or a fuzz target, with a store of its own.
#pragma once

#include "server/store.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method; // "GET", "POST", ... as sent
    std::string target; // "/api/scores?program=hemorune"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer; // the client's address (the one a trusted proxy forwarded)
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // Allow, Retry-After, ...
};

// Where the links of the scores page point.
struct ApiSettings {
    // The site with the game's pages: "/" for the same origin, or "https://example.org/hemorune/".
    std::string site = "/";
    // Where clients reach this server's /api paths: the replay links are made of it.
    std::string apiPrefix = "/api";
};

struct ApiContext {
    ScoreStore& store;
    const ApiSettings& settings;
    std::int64_t now = 0; // seconds since 1970 (UTC): a submission's time of receipt
};

// The path's submissions (POST /api/games) re-run a game: the server sends these to its one
// verifying thread.
bool isSubmission(const HttpRequest& request);

// Never throws: a fault of the store or of the server itself is a 503 or 500 with a JSON error,
// its details written to the log (stderr) only.
HttpResponse answerRequest(const HttpRequest& request, ApiContext& context);

HttpResponse errorResponse(int status, const std::string& error);
