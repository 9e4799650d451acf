/*
 * Answers the score server's HTTP requests: route splits the target at '?', picks a handler by
 * exact path or by a path holding a numeric id, and checks the method before any handler runs.
 * Handlers read strict query strings through parseQuery and numberParameter and reach the database
 * only through context.store. Any BadRequest thrown while parsing becomes a 400 in answerRequest,
 * a StoreError a logged 503, and any other std::exception a logged 500. A posted replay is
 * checked, tested against the ban list and played through before it is stored and ranked.
 */
#include "server/api.h"

#include "game/rules_version.h"
#include "server/scores_page.h"
#include "server/submission.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <span>

namespace {

using nlohmann::json;

// Limits outside these ranges are rejected with a 400 rather than clamped.
constexpr int defaultListLimit = 10;
constexpr int largestListLimit = 100;
constexpr int defaultAroundLimit = 5;
constexpr int largestAroundLimit = 50;

// A plain struct, not a std::exception, so only its own catch in answerRequest takes it, and it is
// answered with its text and never logged.
struct BadRequest {
    std::string error;
};

// dump() with no indent writes the body as compact JSON on one line.
HttpResponse jsonResponse(int status, const json& body) {
    HttpResponse response;
    response.status = status;
    response.body = body.dump();
    return response;
}

// The Allow header names the methods the path does take, e.g. "GET, HEAD".
HttpResponse methodNotAllowed(const char* allowed) {
    HttpResponse response = errorResponse(405, "method not allowed");
    response.headers.emplace_back("Allow", allowed);
    return response;
}

bool isRead(const HttpRequest& request) {
    return request.method == "GET" || request.method == "HEAD";
}

// -1 marks a character that is not a hex digit, which decodeQueryPart treats as a bad escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// application/x-www-form-urlencoded: %XX and '+'.
std::string decodeQueryPart(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            decoded.push_back(' ');
        } else if (c == '%') {
            // Both digits must exist: for "%4" the size is 2 and i + 2 < 2 fails, so the escape is
            // rejected.
            const bool whole = i + 2 < text.size();
            const int high = whole ? hexValue(text[i + 1]) : -1;
            const int low = whole ? hexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                throw BadRequest{"the query string has a bad % escape"};
            }
            // Any byte value may result, a NUL included; the text is not checked as UTF-8.
            decoded.push_back(static_cast<char>(high * 16 + low));
            // Skips the two hex digits; the loop's ++i then steps past the second.
            i += 2;
        } else {
            decoded.push_back(c);
        }
    }
    return decoded;
}

// Every parameter once, and only the ones the path takes.
std::map<std::string, std::string> parseQuery(std::string_view query,
                                              std::initializer_list<std::string_view> known) {
    std::map<std::string, std::string> parameters;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view part = query.substr(0, end);
        // For the last part find gives npos, so substr(0, npos) took the rest and the query is now
        // empty.
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        // Empty parts, as in "a=1&&b=2" or a trailing '&', are skipped.
        if (part.empty()) {
            continue;
        }
        const std::size_t equals = part.find('=');
        // The query is split on '&' and '=' before decoding, so an escaped '&' or '=' stays inside
        // its name or value.
        const std::string name = decodeQueryPart(part.substr(0, equals));
        // A part without '=' gets an empty value; "limit" alone later fails numberIn.
        const std::string value = equals == std::string_view::npos
                                      ? std::string()
                                      : decodeQueryPart(part.substr(equals + 1));
        // Names are compared after decoding, so an escaped name matches its plain form.
        bool isKnown = false;
        for (const std::string_view k : known) {
            isKnown = isKnown || k == name;
        }
        if (!isKnown) {
            throw BadRequest{"unknown query parameter"};
        }
        if (!parameters.emplace(name, value).second) {
            throw BadRequest{"a query parameter given twice: " + name};
        }
    }
    return parameters;
}

// A decimal number in [low, high], digits only.
std::optional<std::int64_t> numberIn(const std::string& text, std::int64_t low, std::int64_t high) {
    // Up to 18 digits always fit in int64. from_chars rejects a leading '+' or a space, and the
    // end check rejects trailing text such as "10x".
    if (text.empty() || text.size() > 18) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

// A missing parameter returns the fallback unchecked, so a fallback outside [low, high] can only
// mean the parameter was absent.
std::int64_t numberParameter(const std::map<std::string, std::string>& parameters,
                             const std::string& name, std::int64_t fallback, std::int64_t low,
                             std::int64_t high) {
    const auto found = parameters.find(name);
    if (found == parameters.end()) {
        return fallback;
    }
    const std::optional<std::int64_t> value = numberIn(found->second, low, high);
    if (!value) {
        throw BadRequest{name + ": a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high)};
    }
    return *value;
}

// The link a client follows to fetch the stored replay bytes of an entry.
std::string replayPath(const ApiContext& context, std::int64_t id) {
    return context.settings.apiPrefix + "/games/" + std::to_string(id) + "/replay";
}

// Every listing uses these fields; callers that know the rank add it.
json entryJson(const ApiContext& context, const ScoreEntry& entry) {
    return json{{"id", entry.id},
                {"program", entry.program},
                {"name", entry.name},
                {"score", entry.score},
                {"level", entry.level},
                {"frames", entry.frames},
                {"milliseconds", entry.milliseconds},
                {"rules", entry.rulesVersion},
                {"received", entry.received},
                {"replay", replayPath(context, entry.id)}};
}

// "/api/scores/17/around" with prefix "/api/scores/" and suffix "/around": 17.
std::optional<std::int64_t> idBetween(std::string_view path, std::string_view prefix,
                                      std::string_view suffix) {
    // The size test rejects an empty id, as in "/api/scores//around", and a prefix and suffix that
    // overlap.
    if (!path.starts_with(prefix) || !path.ends_with(suffix) ||
        path.size() <= prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    const std::string digits(
        path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
    // The range starts at 1, so id 0 and a negative id do not match and the request falls through
    // to 404.
    return numberIn(digits, 1, std::numeric_limits<std::int64_t>::max());
}

HttpResponse answerSubmission(const HttpRequest& request, ApiContext& context) {
    // An empty body is refused before any parsing.
    if (request.body.empty()) {
        return errorResponse(400, "the body must be a replay file");
    }
    // A view over the request body; the bytes are copied only when stored as the replay.
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(request.body.data()), request.body.size());
    CheckedSubmission submission = readSubmission(bytes);
    if (submission.verdict != SubmissionVerdict::accepted) {
        return errorResponse(422, submission.words);
    }
    // The ban test runs before runSubmission, so a banned name's game is never played through.
    if (context.store.isBanned(submission.replay.playerName)) {
        return errorResponse(403, "this name may not enter the table");
    }
    // runSubmission sets the verdict again, so it is checked a second time.
    runSubmission(submission);
    if (submission.verdict != SubmissionVerdict::accepted) {
        return errorResponse(422, submission.words);
    }
    NewEntry added;
    added.entry.program = programName(submission.replay.program);
    added.entry.name = submission.playerName;
    added.entry.score = submission.result.score;
    added.entry.level = submission.result.level;
    added.entry.frames = submission.result.frames;
    added.entry.milliseconds = submission.result.milliseconds;
    added.entry.rulesVersion = submission.replay.rulesVersion;
    added.entry.received = context.now;
    added.gameKey = submission.key;
    added.replay.assign(bytes.begin(), bytes.end());
    const AddResult result = context.store.addEntry(added);
    // An entry the store already had but can no longer find answers 410 instead of being shown.
    if (!result.created && !context.store.findEntry(result.entry.id)) {
        return errorResponse(410, "this game was taken off the table");
    }
    json body = entryJson(context, result.entry);
    body["rank"] = context.store.rankOf(result.entry);
    // 201 for a new entry, 200 for one the store already had; both carry the entry and its rank.
    return jsonResponse(result.created ? 201 : 200, body);
}

HttpResponse answerScores(std::string_view query, ApiContext& context) {
    // Any other parameter name, or a name given twice, raises a 400.
    const auto parameters = parseQuery(query, {"program", "period", "limit", "after", "rules"});
    ScoreQuery scores;
    const auto program = parameters.find("program");
    // program is required and must be one of the two names.
    if (program == parameters.end() ||
        (program->second != "hemorune" && program->second != "hemorune-wide")) {
        throw BadRequest{"program: hemorune or hemorune-wide"};
    }
    scores.program = program->second;
    const auto period = parameters.find("period");
    // Without period the list covers all time, and the body echoes the name used.
    const std::string periodName = period == parameters.end() ? "all" : period->second;
    if (periodName == "all") {
        scores.period = Period::all;
    } else if (periodName == "week") {
        scores.period = Period::week;
    } else if (periodName == "day") {
        scores.period = Period::day;
    } else {
        throw BadRequest{"period: all, week or day"};
    }
    scores.now = context.now;
    scores.limit = static_cast<int>(
        numberParameter(parameters, "limit", defaultListLimit, 1, largestListLimit));
    // The fallback 0 lies outside [1, max], so 0 means "after" was absent; "after=0" itself is
    // rejected.
    const std::int64_t after =
        numberParameter(parameters, "after", 0, 1, std::numeric_limits<std::int64_t>::max());
    if (after != 0) {
        // The cursor must name an entry still on the table, otherwise the request is a 400.
        if (!context.store.findEntry(after)) {
            throw BadRequest{"after: no entry " + std::to_string(after) + " on the table"};
        }
        scores.after = after;
    }
    // Defaults to the current rules version; the range keeps the cast to 16 bits exact.
    scores.rulesVersion =
        static_cast<std::uint16_t>(numberParameter(parameters, "rules", rulesVersion, 1, 65535));
    json entries = json::array();
    const std::vector<ScoreEntry> found = context.store.listScores(scores);
    for (const ScoreEntry& entry : found) {
        entries.push_back(entryJson(context, entry));
    }
    json body{{"program", scores.program},
              {"period", periodName},
              {"rules", scores.rulesVersion},
              {"entries", entries},
              {"next", nullptr}};
    // next is set only for a full page: with limit 10, ten entries give the tenth one's id, seven
    // give null. A full last page yields a next whose page is empty.
    if (!found.empty() && found.size() == static_cast<std::size_t>(scores.limit)) {
        body["next"] = found.back().id;
    }
    return jsonResponse(200, body);
}

HttpResponse answerAround(std::int64_t id, std::string_view query, ApiContext& context) {
    const auto parameters = parseQuery(query, {"limit"});
    const auto limit = static_cast<int>(
        numberParameter(parameters, "limit", defaultAroundLimit, 1, largestAroundLimit));
    const std::vector<ScoreEntry> around = context.store.listAround(id, limit);
    // An empty result means the id is not on the table.
    if (around.empty()) {
        return errorResponse(404, "no entry " + std::to_string(id) + " on the table");
    }
    // The first one's rank, and the rest counted on from it.
    std::int64_t rank = context.store.rankOf(around.front());
    json entries = json::array();
    for (const ScoreEntry& entry : around) {
        json item = entryJson(context, entry);
        item["rank"] = rank++;
        entries.push_back(std::move(item));
    }
    return jsonResponse(200, json{{"id", id}, {"entries", entries}});
}

HttpResponse answerReplay(std::int64_t id, ApiContext& context) {
    // No replay for the id gives a 404.
    const std::optional<std::vector<std::uint8_t>> bytes = context.store.replayOf(id);
    if (!bytes) {
        return errorResponse(404, "no entry " + std::to_string(id) + " on the table");
    }
    HttpResponse response;
    response.contentType = "application/octet-stream";
    response.body.assign(bytes->begin(), bytes->end());
    // For id 17 the download is named "game-17.hemorune-replay".
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"game-" +
                                                             std::to_string(id) +
                                                             ".hemorune-replay\"");
    return response;
}

HttpResponse route(const HttpRequest& request, ApiContext& context) {
    const std::string_view target = request.target;
    const std::size_t question = target.find('?');
    // Without '?' find gives npos, so the path is the whole target and the query is empty.
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // Submissions are matched first and take POST only.
    if (path == "/api/games") {
        if (request.method != "POST") {
            return methodNotAllowed("POST");
        }
        return answerSubmission(request, context);
    }
    // Stays empty when no path matches, which gives the 404 at the end.
    std::optional<HttpResponse> read;
    if (path == "/api/scores") {
        // A handler runs only for GET or HEAD; other methods get a 405 with Allow.
        read = isRead(request) ? answerScores(query, context) : methodNotAllowed("GET, HEAD");
    } else if (const auto id = idBetween(path, "/api/scores/", "/around")) {
        read = isRead(request) ? answerAround(*id, query, context) : methodNotAllowed("GET, HEAD");
    } else if (const auto id = idBetween(path, "/api/games/", "/replay")) {
        read = isRead(request) ? answerReplay(*id, context) : methodNotAllowed("GET, HEAD");
    } else if (path == "/scores/" || path == "/scores") {
        if (!isRead(request)) {
            return methodNotAllowed("GET, HEAD");
        }
        HttpResponse page;
        page.contentType = "text/html; charset=utf-8";
        page.body = scoresPage(context.store, context.settings);
        read = std::move(page);
    } else if (path == "/healthz") {
        if (!isRead(request)) {
            return methodNotAllowed("GET, HEAD");
        }
        // The database answers too.
        context.store.findEntry(0);
        // Reached only when the lookup did not throw; a StoreError from it becomes a 503.
        read = jsonResponse(200, json{{"status", "ok"}});
    }
    if (!read) {
        return errorResponse(404, "not found");
    }
    return *read;
}

} // namespace

// The same path test route uses, ignoring any query string.
bool isSubmission(const HttpRequest& request) {
    const std::string_view target = request.target;
    return request.method == "POST" && target.substr(0, target.find('?')) == "/api/games";
}

// Every error body has the form {"error": text}.
HttpResponse errorResponse(int status, const std::string& error) {
    return jsonResponse(status, json{{"error", error}});
}

HttpResponse answerRequest(const HttpRequest& request, ApiContext& context) {
    try {
        return route(request, context);
    } catch (const BadRequest& bad) {
        return errorResponse(400, bad.error);
    } catch (const StoreError& error) {
        // Store and internal failures are logged to stderr with the method and target, while the
        // client gets only a fixed message.
        std::fprintf(stderr, "hemorune-scores: %s %s: %s\n", request.method.c_str(),
                     request.target.c_str(), error.what());
        return errorResponse(503, "the score database cannot answer now");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hemorune-scores: %s %s: %s\n", request.method.c_str(),
                     request.target.c_str(), error.what());
        return errorResponse(500, "internal error");
    }
}
