/*
 * Builds the HTML scores page from the store. scoresPage writes a fixed head, then for each
 * program in programPages adds a table of this build's rulesVersion, and one more for each other
 * version listRulesVersions reports. addTable asks the store for up to pageRows entries, numbers
 * the rows from 1 and escapes the names. It builds each replay link with watchLink and
 * encodeUrlComponent. A current-rules table is always headed, saying "No games yet." when empty,
 * while an other-rules table with no entries is left out.
 */
#include "server/scores_page.h"

#include "game/rules_version.h"
#include "system/replay_file.h"

namespace {

// Most entries listed in one table.
constexpr int pageRows = 100;

struct ProgramPage {
    const char* program;
    const char* page; // the site's page that plays it
};

// Each program name with the site page that plays its replays; the page order follows this array.
constexpr ProgramPage programPages[] = {{"hemorune", "index.html"}, {"hemorune-wide", "wide.html"}};

// Example: site "/", apiPrefix "/api", page "index.html", id 42 gives
// "/index.html?replay=%2Fapi%2Fgames%2F42%2Freplay". A site without a trailing slash gets one, and
// an empty site becomes "/".
std::string watchLink(const ApiSettings& settings, const ProgramPage& program, std::int64_t id) {
    std::string site = settings.site;
    if (site.empty() || site.back() != '/') {
        site += '/';
    }
    const std::string replay = settings.apiPrefix + "/games/" + std::to_string(id) + "/replay";
    return site + program.page + "?replay=" + encodeUrlComponent(replay);
}

void addTable(std::string& html, ScoreStore& store, const ApiSettings& settings,
              const ProgramPage& program, std::uint16_t version) {
    ScoreQuery query;
    query.program = program.program;
    query.limit = pageRows;
    query.rulesVersion = version;
    const std::vector<ScoreEntry> entries = store.listScores(query);
    const bool older = version != rulesVersion;
    // An other-rules version with nothing to show gets no heading at all.
    if (entries.empty() && older) {
        return;
    }
    html += older ? "<h3 class=\"other-rules\">" : "<h2>";
    html += program.program;
    if (older) {
        html += ", rules " + std::to_string(version) + " (not this server's rules, " +
                std::to_string(rulesVersion) +
                ": kept apart, its replays play on a build of those rules)</h3>\n";
    } else {
        html += "</h2>\n";
    }
    if (entries.empty()) {
        html += "<p>No games yet.</p>\n";
        return;
    }
    html += older ? "<table class=\"other-rules\">\n" : "<table>\n";
    html += "<tr><th>#</th><th>Name</th><th>Score</th><th>Level</th><th>Time</th>"
            "<th>Replay</th></tr>\n";
    // The rank shown is the row's position in the order listScores returns, counted here.
    int rank = 1;
    for (const ScoreEntry& entry : entries) {
        // The link is URL-encoded first, then HTML-escaped, because site and apiPrefix come from
        // options and may hold characters such as & or ".
        html += "<tr><td>" + std::to_string(rank++) + "</td><td>" + escapeHtml(entry.name) +
                "</td><td>" + std::to_string(entry.score) + "</td><td>" +
                std::to_string(entry.level) + "</td><td>" + gameTimeText(entry.milliseconds) +
                "</td><td><a href=\"" + escapeHtml(watchLink(settings, program, entry.id)) +
                "\">watch</a></td></tr>\n";
    }
    html += "</table>\n";
}

} // namespace

// Only the five markup-significant characters are replaced; every other byte is copied, so UTF-8
// names pass through unchanged.
std::string escapeHtml(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::string encodeUrlComponent(const std::string& text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // Cast to unsigned char so a byte of 0x80 or more indexes digits with a value from 0 to 15
        // rather than a negative shift result.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
            byte == '~') {
            encoded.push_back(c);
        } else {
            // Example: '/' (0x2F) becomes "%2F", and a byte 0xC3 becomes "%C3".
            encoded.push_back('%');
            encoded.push_back(digits[byte >> 4]);
            encoded.push_back(digits[byte & 15]);
        }
    }
    return encoded;
}

std::string scoresPage(ScoreStore& store, const ApiSettings& settings) {
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Hemorune high scores</title>\n"
                       "<style>body{font-family:sans-serif;margin:2em}table{border-collapse:"
                       "collapse;margin-bottom:2em}td,th{padding:.2em .8em;text-align:left}"
                       ".other-rules{color:#666}</style>\n</head>\n<body>\n"
                       "<h1>Hemorune high scores</h1>\n"
                       "<p>Every game here was played again by the server from its replay, and "
                       "entered with the score that gave. Equal scores: the earlier game first."
                       "</p>\n";
    for (const ProgramPage& program : programPages) {
        addTable(html, store, settings, program, rulesVersion);
        // The current version was already added above, so it is skipped here.
        for (const std::uint16_t version : store.listRulesVersions(program.program)) {
            if (version != rulesVersion) {
                addTable(html, store, settings, program, version);
            }
        }
    }
    html += "</body>\n</html>\n";
    return html;
}
