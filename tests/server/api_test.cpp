// The API against a real server process: entries from re-runs, their order and pages, the
// replays, the scores page, the operator's commands and the client.
#include "game/rules_version.h"
#include "server/server_fixture.h"
#include "server/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <limits>
#include <map>

namespace {

using nlohmann::json;

// Each test gets a fresh folder and test database, and `database` is the location handed to every
// ServerProcess and runScores call. The members are initialised in declaration order:
// `testDatabase` is built from `folder` and `database` is read from `testDatabase`, so reordering
// them would use an object before it is constructed.
class ScoresApi : public ::testing::Test {
  protected:
    TestFolder folder;
    TestDatabase testDatabase{folder};
    std::string database = testDatabase.location();
};

// The entries of a listing that are among `ids`, in the listing's order.
std::vector<std::int64_t> idsAmong(const json& listing, const std::vector<std::int64_t>& ids) {
    // Walks the listing once and keeps only the ids this test submitted, in the listing's order.
    // Other entries, such as the golden replay's, drop out, so comparisons concern just the test's
    // own games. Each entry costs a linear search of `ids`, which is fine for a handful of ids.
    std::vector<std::int64_t> found;
    for (const json& entry : listing["entries"]) {
        const std::int64_t id = entry["id"];
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            found.push_back(id);
        }
    }
    return found;
}

TEST_F(ScoresApi, EntersTheReRunsFiguresOnceAndListsThemInOrder) {
    // The high rate keeps this test's nine submissions from being answered with 429.
    ServerProcess server(database, {"--submissions-per-minute", "1000"});
    const Reply golden = submit(server.port(), goldenReplay());
    ASSERT_EQ(golden.status, 201) << golden.body;
    // A new entry is answered with 201 and the entry's figures; the expected values below are
    // those of the golden replay fixture.
    const json entered = golden.json();
    EXPECT_EQ(entered["program"], "hemorune-wide");
    EXPECT_EQ(entered["name"], "GOLDEN");
    EXPECT_EQ(entered["score"], 10);
    EXPECT_EQ(entered["level"], 1);
    EXPECT_EQ(entered["frames"], 6097);
    EXPECT_EQ(entered["rules"], rulesVersion);
    EXPECT_GE(entered["rank"].get<int>(), 1);

    // The same game again, also with another date in its header: the same entry.
    const Reply again = submit(server.port(), goldenReplay());
    // 200 rather than 201 marks a game that is already entered, and the reply carries the existing
    // entry's id.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.json()["id"], entered["id"]);
    // Only the header date changes, yet the server returns the same id, so the date plays no part
    // in what makes two games the same.
    std::vector<std::uint8_t> redated =
        reencoded(goldenReplay(), [](Replay& replay) { replay.date += 1000; });
    EXPECT_EQ(submit(server.port(), redated).json()["id"], entered["id"]);

    // Games of different scores, some equal: score first, then the earlier entry.
    std::vector<std::int64_t> ids;
    std::map<std::int64_t, int> scoreOf;
    for (std::uint32_t seed = 30; seed < 36; ++seed) {
        // The second argument cycles 400, 700, 1000 over seeds 30 to 35, so scores are expected to
        // repeat; the reply's own score is recorded, not the argument.
        const Reply reply = submit(server.port(), robotGame(seed, 400 + (seed % 3) * 300));
        ASSERT_EQ(reply.status, 201) << reply.body;
        ids.push_back(reply.json()["id"]);
        scoreOf[ids.back()] = reply.json()["score"];
    }
    // Several scores, and some equal: both rules of the order are at work.
    std::vector<int> scores;
    for (const auto& [id, score] : scoreOf) {
        scores.push_back(score);
    }
    std::sort(scores.begin(), scores.end());
    // Counts distinct scores in the sorted list. For example, 400, 400, 700, 700, 1000, 1000 gives
    // 3, which lies between 1 and 6, so ties and differing scores both occur.
    const auto distinct = std::unique(scores.begin(), scores.end()) - scores.begin();
    EXPECT_LT(distinct, 6);
    EXPECT_GT(distinct, 1);
    std::vector<std::int64_t> expected = ids;
    // The stable sort orders by score, highest first, and keeps submission order among equal
    // scores. Because ids were pushed in submission order, that is the "earlier entry first" tie
    // rule.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::int64_t a, std::int64_t b) { return scoreOf[a] > scoreOf[b]; });
    // A limit of 100 is well above the seven entries this test creates, so a single page holds
    // them all.
    const Reply all = request(server.port(), "GET", "/api/scores?program=hemorune&limit=100");
    ASSERT_EQ(all.status, 200) << all.body;
    EXPECT_EQ(idsAmong(all.json(), ids), expected);
    EXPECT_EQ(all.header("Content-Type"), "application/json");

    // Keyset pages of two make up the same order.
    std::vector<std::int64_t> paged;
    std::string after;
    // The 100-page cap ends the loop even if `next` never becomes null; at two per page, about
    // four pages suffice here.
    for (int page = 0; page < 100; ++page) {
        // The entries were just submitted, so a one-day period is expected to hold all of them.
        const Reply reply = request(server.port(), "GET",
                                    "/api/scores?program=hemorune&period=day&limit=2" + after);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const json listing = reply.json();
        EXPECT_LE(listing["entries"].size(), 2u);
        for (const std::int64_t id : idsAmong(listing, ids)) {
            paged.push_back(id);
        }
        if (listing["next"].is_null()) {
            break;
        }
        // The listing's `next` value is passed back as the `after` cursor of the following
        // request.
        after = "&after=" + std::to_string(listing["next"].get<std::int64_t>());
    }
    EXPECT_EQ(paged, expected);

    // Around the third: two above, itself, two below, with their ranks.
    const std::int64_t middle = expected[2];
    const Reply around =
        request(server.port(), "GET", "/api/scores/" + std::to_string(middle) + "/around?limit=2");
    ASSERT_EQ(around.status, 200) << around.body;
    const json aroundEntries = around.json()["entries"];
    std::vector<std::int64_t> aroundIds;
    for (std::size_t i = 0; i < aroundEntries.size(); ++i) {
        aroundIds.push_back(aroundEntries[i]["id"]);
        // Ranks in the window must rise by exactly one per entry, with no gaps or repeats.
        if (i > 0) {
            EXPECT_EQ(aroundEntries[i]["rank"].get<int>(),
                      aroundEntries[i - 1]["rank"].get<int>() + 1);
        }
    }
    const auto at = std::find(aroundIds.begin(), aroundIds.end(), middle);
    ASSERT_NE(at, aroundIds.end());
    // The window may be cut short at the top or bottom, but it never holds more than two entries
    // on either side of the middle one.
    EXPECT_LE(at - aroundIds.begin(), 2);
    EXPECT_LE(aroundIds.end() - at - 1, 2);

    // The replay, as received.
    const Reply replay = request(
        server.port(), "GET", "/api/games/" + std::to_string(entered["id"].get<int>()) + "/replay");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.header("Content-Type"), "application/octet-stream");
    const std::vector<std::uint8_t> file = goldenReplay();
    EXPECT_EQ(replay.body, std::string(file.begin(), file.end()));
    // HEAD must report the same Content-Length as the full GET would.
    EXPECT_EQ(request(server.port(), "HEAD",
                      "/api/games/" + std::to_string(entered["id"].get<int>()) + "/replay")
                  .header("Content-Length"),
              std::to_string(goldenReplay().size()));
}

TEST_F(ScoresApi, ThePageShowsBothTablesEscapedAndLinked) {
    // The `--site` base is the prefix of every replay link on the page.
    ServerProcess server(database, {"--site", "https://example.org/play/"});
    const Reply golden = submit(server.port(), goldenReplay());
    ASSERT_TRUE(golden.status == 201 || golden.status == 200) << golden.body;
    const Reply typed = submit(server.port(), robotGame(41, 200, "SHOWN"));
    ASSERT_EQ(typed.status, 201) << typed.body;
    const std::int64_t typedId = typed.json()["id"];

    // An entry of other rules, entered straight into the store as a server of that version did.
    {
        // The block scope destroys the store handle before the server is asked for the page.
        const std::unique_ptr<ScoreStore> store = openScoreStore(database);
        NewEntry other;
        other.entry.program = "hemorune";
        other.entry.name = "<OTHER & RULES>";
        other.entry.score = 999999;
        // One past the current rules version marks the entry as belonging to other rules.
        other.entry.rulesVersion = rulesVersion + 1;
        other.gameKey = std::string(64, 'e');
        other.replay = {1, 2, 3};
        store->addEntry(other);
    }
    const Reply page = request(server.port(), "GET", "/scores/");
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    // No script element may appear, even with a name like `<OTHER & RULES>` in the data.
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    // The golden game is program `hemorune-wide` and links to `wide.html`; the typed game links to
    // `index.html`. The replay path is percent-encoded in the query.
    EXPECT_NE(page.body.find("https://example.org/play/wide.html?replay=%2Fapi%2Fgames%2F" +
                             std::to_string(golden.json()["id"].get<int>()) + "%2Freplay"),
              std::string::npos);
    EXPECT_NE(page.body.find("https://example.org/play/index.html?replay=%2Fapi%2Fgames%2F" +
                             std::to_string(typedId) + "%2Freplay"),
              std::string::npos);
    EXPECT_NE(page.body.find("<td>SHOWN</td>"), std::string::npos);
    // The other rules' entry: escaped, in a marked table after the build's own.
    const std::size_t other = page.body.find("&lt;OTHER &amp; RULES&gt;");
    ASSERT_NE(other, std::string::npos);
    EXPECT_EQ(page.body.find("<OTHER"), std::string::npos);
    const std::size_t marked = page.body.find("class=\"other-rules\"");
    // The page order is the build's own table, then the marked table, then the other-rules entry
    // inside it.
    EXPECT_LT(marked, other);
    EXPECT_LT(page.body.find("<td>SHOWN</td>"), marked);
    // Kept out of the build's table, and shown as such in its own.
    const json current = request(server.port(), "GET", "/api/scores?program=hemorune").json();
    // Without a `rules` parameter, the listing holds only entries of the current rules.
    for (const json& entry : current["entries"]) {
        EXPECT_EQ(entry["rules"], rulesVersion);
    }
    // Asking for the other version explicitly returns just the one entry stored above.
    const json older =
        request(server.port(), "GET",
                "/api/scores?program=hemorune&rules=" + std::to_string(rulesVersion + 1))
            .json();
    ASSERT_EQ(older["entries"].size(), 1u);
    EXPECT_EQ(older["entries"][0]["rules"], rulesVersion + 1);
    EXPECT_EQ(request(server.port(), "GET", "/healthz").status, 200);
}

TEST_F(ScoresApi, TheOperatorsCommandsAndTheClientWork) {
    ServerProcess server(database, {"--submissions-per-minute", "1000"});
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    const std::filesystem::path first = folder.path / "first.hemorune-replay";
    const std::filesystem::path edited = folder.path / "edited.hemorune-replay";
    const std::vector<std::uint8_t> game = robotGame(51, 300, "CHEAT");
    std::ofstream(first, std::ios::binary)
        .write(reinterpret_cast<const char*>(game.data()),
               static_cast<std::streamsize>(game.size()));
    // Raising the recorded score by 500 makes the replay disagree with its own re-run, so the
    // server refuses it as a desync.
    std::vector<std::uint8_t> changed =
        reencoded(game, [](Replay& replay) { replay.result.score += 500; });
    std::ofstream(edited, std::ios::binary)
        .write(reinterpret_cast<const char*>(changed.data()),
               static_cast<std::streamsize>(changed.size()));

    // Sends both files in one run; the exit status is 1 because one of them was refused.
    const CommandOutput sent = runScores({"submit", url, first.string(), edited.string()});
    EXPECT_EQ(sent.status, 1) << sent.text;
    EXPECT_NE(sent.text.find(first.string() + ": 201 entered: hemorune score "), std::string::npos)
        << sent.text;
    EXPECT_NE(sent.text.find(edited.string() + ": 422 refused: desync"), std::string::npos)
        << sent.text;
    const CommandOutput again = runScores({"submit", url, first.string()});
    // A game that is already entered is not a failure, so the status is 0.
    EXPECT_EQ(again.status, 0) << again.text;
    EXPECT_NE(again.text.find(": 200 already entered"), std::string::npos) << again.text;
    // Resubmitting returns the existing entry's id, which is how the test learns it.
    const std::int64_t id = submit(server.port(), game).json()["id"];

    // A consistent copy while serving.
    const std::filesystem::path copy = folder.path / "copy.sqlite";
    // The backup command is exercised only when the test database is SQLite.
    if (testDatabaseIsSqlite(database)) {
        const CommandOutput backup = runScores({"backup", copy.string(), "--database", database});
        EXPECT_EQ(backup.status, 0) << backup.text;
        EXPECT_TRUE(openScoreStore(copy.string())->findEntry(id).has_value());
    }

    // Banned: hidden everywhere, and its games refused.
    EXPECT_EQ(runScores({"ban", "CHEAT", "--database", database}).status, 0);
    // Banning the name hides its existing entry, so even its replay answers 404.
    EXPECT_EQ(request(server.port(), "GET", "/api/games/" + std::to_string(id) + "/replay").status,
              404);
    // A new game under the banned name is refused with 403.
    EXPECT_EQ(submit(server.port(), robotGame(52, 300, "CHEAT")).status, 403);

    // Deleted: gone from the tables, and the same game is not entered again.
    const Reply other = submit(server.port(), robotGame(53, 300));
    ASSERT_EQ(other.status, 201) << other.body;
    const std::string otherId = std::to_string(other.json()["id"].get<int>());
    const CommandOutput deleted = runScores({"delete", otherId, "--database", database});
    EXPECT_EQ(deleted.status, 0) << deleted.text;
    // Deleting the same id again fails with status 1.
    EXPECT_EQ(runScores({"delete", otherId, "--database", database}).status, 1);
    EXPECT_EQ(request(server.port(), "GET", "/api/scores/" + otherId + "/around").status, 404);
    // The deleted game is answered with 410, not re-entered.
    EXPECT_EQ(submit(server.port(), robotGame(53, 300)).status, 410);

    // Bad arguments: the usage, status 2.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{},
                                               {"serve", "--listen", "nowhere"},
                                               {"serve", "--max-body", "-1"},
                                               {"serve", "--read-threads", "0"},
                                               {"serve", "--read-threads", "65"},
                                               {"serve", "--no-such-option", "1"},
                                               {"delete", "twelve"},
                                               {"submit", "ftp://x", "file"},
                                               {"frobnicate"}}) {
        // Every malformed command line, including a non-numeric id, a non-HTTP URL and a thread
        // count of 0 or 65, must print the usage and exit with 2.
        const CommandOutput output = runScores(bad);
        EXPECT_EQ(output.status, 2) << output.text;
        EXPECT_NE(output.text.find("usage: hemorune-scores"), std::string::npos);
    }
    // `--help` is not an error: it exits with 0 and lists the options.
    const CommandOutput help = runScores({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.text.find("--submissions-per-minute"), std::string::npos);
}

TEST_F(ScoresApi, SubmissionsAreLimitedByAddressAndByTheQueue) {
    // Two a minute from an address; behind a trusted proxy, the address it forwards.
    ServerProcess server(database,
                         {"--submissions-per-minute", "2", "--trusted-proxy", "127.0.0.1"});
    auto from = [&](const std::string& address, std::uint32_t seed) {
        const std::vector<std::uint8_t> game = robotGame(seed, 100);
        return request(server.port(), "POST", "/api/games", std::string(game.begin(), game.end()),
                       "X-Forwarded-For: " + address + "\r\n");
    };
    EXPECT_EQ(from("198.51.100.7", 61).status, 201);
    EXPECT_EQ(from("198.51.100.7", 62).status, 201);
    // The third game within the minute from the same address exceeds the limit of two: it gets 429
    // with a Retry-After of at least one second and a JSON error.
    const Reply limited = from("198.51.100.7", 63);
    EXPECT_EQ(limited.status, 429);
    EXPECT_GE(std::stoi(limited.header("Retry-After")), 1);
    EXPECT_TRUE(limited.json().contains("error"));
    // Another address has its own budget, so the same game is still accepted from it.
    EXPECT_EQ(from("198.51.100.8", 63).status, 201);
    // Of a list, the last address that is not a trusted proxy is the client's.
    EXPECT_EQ(from("203.0.113.1, 198.51.100.7", 64).status, 429);
}

// Several servers share one database (PostgreSQL's reason for being here; SQLite's file takes
// two processes too): a game sent to both at once is entered once, and each server lists what
// the other entered, in the same order.
TEST_F(ScoresApi, TwoServersOnOneDatabaseShareOneTable) {
    const std::vector<std::string> options = {"--submissions-per-minute", "1000"};
    // Two separate server processes open the same database.
    ServerProcess servers[2] = {ServerProcess(database, options), ServerProcess(database, options)};
    std::vector<std::int64_t> ids;
    for (std::uint32_t seed = 81; seed < 84; ++seed) {
        const std::vector<std::uint8_t> game = robotGame(seed, 200 + seed % 3 * 150);
        // The same game goes to both servers at once. Exactly one must enter it (201) and the
        // other must find it (200), and both must return the same id.
        std::future<Reply> other =
            std::async(std::launch::async, [&] { return submit(servers[1].port(), game); });
        const Reply first = submit(servers[0].port(), game);
        const Reply second = other.get();
        ASSERT_TRUE(first.status == 201 || first.status == 200) << first.body;
        ASSERT_TRUE(second.status == 201 || second.status == 200) << second.body;
        EXPECT_NE(first.status, second.status) << "seed " << seed;
        EXPECT_EQ(first.json()["id"], second.json()["id"]) << "seed " << seed;
        ids.push_back(first.json()["id"]);
    }
    // Different games to each, both sending at once.
    std::vector<std::vector<std::uint8_t>> games[2];
    for (std::uint32_t seed = 90; seed < 98; ++seed) {
        // Seeds 90 to 97 split into even seeds for server 0 and odd seeds for server 1, four games
        // each.
        games[seed % 2].push_back(robotGame(seed, 100 + seed % 4 * 150));
    }
    std::vector<std::int64_t> entered[2];
    std::future<void> sending = std::async(std::launch::async, [&] {
        for (const std::vector<std::uint8_t>& game : games[1]) {
            // `value("id", -1)` turns a reply without an id into -1, which the EXPECT_GT below
            // catches.
            entered[1].push_back(submit(servers[1].port(), game).json().value("id", -1));
        }
    });
    for (const std::vector<std::uint8_t>& game : games[0]) {
        entered[0].push_back(submit(servers[0].port(), game).json().value("id", -1));
    }
    sending.get();
    for (const std::vector<std::int64_t>& side : entered) {
        for (const std::int64_t id : side) {
            EXPECT_GT(id, 0);
            ids.push_back(id);
        }
    }
    std::sort(ids.begin(), ids.end());
    // All eleven ids, three from the first phase and eight from the second, must be distinct: no
    // game was entered twice or lost to a shared id.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    json listings[2];
    for (int side = 0; side < 2; ++side) {
        const Reply listed =
            request(servers[side].port(), "GET", "/api/scores?program=hemorune&limit=100");
        ASSERT_EQ(listed.status, 200) << listed.body;
        listings[side] = listed.json();
    }
    // Both servers must return identical listings of the shared table.
    EXPECT_EQ(listings[0], listings[1]);
    std::vector<std::int64_t> listed;
    int previousScore = std::numeric_limits<int>::max();
    std::int64_t previousId = 0;
    for (const json& entry : listings[0]["entries"]) {
        listed.push_back(entry["id"]);
        const int score = entry["score"];
        // Scores must fall down the list, and equal scores must be in ascending id order.
        EXPECT_TRUE(score < previousScore || (score == previousScore && entry["id"] > previousId))
            << entry.dump();
        previousScore = score;
        previousId = entry["id"];
    }
    std::sort(listed.begin(), listed.end());
    // The listing holds exactly the games this test entered, no more and no fewer.
    EXPECT_EQ(listed, ids);
    // Each server ranks the other's entries as its table places them.
    for (std::size_t place = 0; place < listings[0]["entries"].size(); ++place) {
        const std::string id = std::to_string(listings[0]["entries"][place]["id"].get<int>());
        const json around =
            request(servers[place % 2].port(), "GET", "/api/scores/" + id + "/around?limit=1")
                .json();
        bool found = false;
        for (const json& entry : around["entries"]) {
            if (std::to_string(entry["id"].get<int>()) == id) {
                found = true;
                EXPECT_EQ(entry["rank"], place + 1) << id;
            }
        }
        EXPECT_TRUE(found) << around.dump();
    }
}

} // namespace
