// The score store's behaviours, each run on SQLite (a file in a temporary folder) and on
// PostgreSQL (a fresh database on the server whose URL is in HEMORUNE_SCORES_TEST_POSTGRES, or in
// the file named by HEMORUNE_SCORES_TEST_POSTGRES_FILE, which the test command's PostgreSQL
// fixture writes). Both must give the same answers.
#include "server/store.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The database each parameterised test runs on.
enum class Backend { sqlite, postgres };

// gtest calls this to show the parameter in failure messages instead of a raw enum value.
void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::sqlite ? "SQLite" : "PostgreSQL");
}

// Gives the instantiated tests readable suffixes, e.g.
// Stores/StoreTest.EntersAGameOnceHoweverOftenItIsSent/SQLite.
std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

// The fixed clock every query's `now` is set to, so the period windows of all tests are
// reproducible.
const std::int64_t now = 1'797'000'000; // a moment in 2026
// One day in seconds, 86400, the unit the period and backup tests count back in.
const std::int64_t day = 24 * 60 * 60;

// The URL of the PostgreSQL server to test on, or "" when none is named.
std::string postgresServer() {
    // The variable wins over the file, and an empty value counts as unset.
    if (const char* url = std::getenv("HEMORUNE_SCORES_TEST_POSTGRES"); url && *url) {
        return url;
    }
    if (const char* file = std::getenv("HEMORUNE_SCORES_TEST_POSTGRES_FILE"); file && *file) {
        std::ifstream in(file);
        std::string url;
        // A named file with no first line, or an empty one, throws rather than skips. Naming the
        // file says a server was meant to be running.
        if (!std::getline(in, url) || url.empty()) {
            throw std::runtime_error(std::string("no PostgreSQL URL in ") + file +
                                     " (did the fixture tests/server/postgres.sh start?)");
        }
        return url;
    }
    // An empty URL means no server, and the PostgreSQL cases skip.
    return {};
}

const char* const noPostgres =
    "PostgreSQL not tested: HEMORUNE_SCORES_TEST_POSTGRES names no server (tests/server/"
    "postgres.sh start DIR PORT starts one and prints its URL; ctest sets it up itself)";

// The same URL with another database.
std::string urlOfDatabase(const std::string& url, const std::string& database) {
    // The search for the path's slash starts after "://", so the slashes of the scheme are not
    // taken for it.
    const std::size_t authority = url.find("://");
    const std::size_t path = url.find('/', authority == std::string::npos ? 0 : authority + 3);
    const std::size_t query = url.find('?', path == std::string::npos ? 0 : path);
    const std::string head = url.substr(0, path == std::string::npos ? query : path);
    const std::string tail = query == std::string::npos ? "" : url.substr(query);
    return head + "/" + database + tail;
}

// A deleter, so a Connection is closed with PQfinish whenever it leaves scope, including when a
// throw unwinds.
struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionFinish>;
struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

Connection connectTo(const std::string& url) {
    // PQconnectdb returns an object even when it fails. The status is checked, and the unique_ptr
    // still frees the object when the throw below unwinds.
    Connection connection(PQconnectdb(url.c_str()));
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw std::runtime_error("cannot connect to " + url + ": " +
                                 PQerrorMessage(connection.get()));
    }
    // Discards server notices, such as those of DROP ... IF EXISTS on a missing database, so they
    // do not clutter the test output.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    return connection;
}

// Runs one statement with its parameters bound as $1, $2 and so on. Any status other than
// command-done or rows-returned throws with the statement and the server's message.
Result execute(PGconn* connection, const std::string& sql,
               const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& param : params) {
        values.push_back(param.c_str());
    }
    // Types, lengths and formats are null, so every parameter goes as text and the server infers
    // its type. Result format 0 asks for text.
    Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(result.get()));
    }
    return result;
}

// Database names cannot be bound as parameters, so they are quoted as identifiers and spliced into
// the SQL.
std::string quotedName(PGconn* connection, const std::string& name) {
    char* quoted = PQescapeIdentifier(connection, name.c_str(), name.size());
    std::string text = quoted;
    PQfreemem(quoted);
    return text;
}

// A database of its own on the PostgreSQL server, dropped at the end.
class ScratchDatabase {
  public:
    // The name carries the process id and a per-process counter, so concurrent test processes and
    // several databases in one process never collide. A leftover of the same name is dropped
    // before the creation.
    explicit ScratchDatabase(const std::string& server)
        : admin_(connectTo(server)), name_("hemorune_store_test_" + std::to_string(::getpid()) +
                                           "_" + std::to_string(counter++)) {
        execute(admin_.get(), "DROP DATABASE IF EXISTS " + quotedName(admin_.get(), name_));
        execute(admin_.get(), "CREATE DATABASE " + quotedName(admin_.get(), name_));
        // Set only once the creation has succeeded.
        url_ = urlOfDatabase(server, name_);
    }
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    // The result is discarded because a destructor must not throw. WITH (FORCE) ends any store
    // connections still open on the database, so the drop is not refused.
    ~ScratchDatabase() {
        PQclear(PQexec(admin_.get(), ("DROP DATABASE IF EXISTS " + quotedName(admin_.get(), name_) +
                                      " WITH (FORCE)")
                                         .c_str()));
    }
    const std::string& url() const { return url_; }
    const std::string& name() const { return name_; }
    PGconn* admin() const { return admin_.get(); }

  private:
    // Shared by every ScratchDatabase in the process and bumped once per construction. It is a
    // plain int, so scratch databases are made from one thread at a time.
    static inline int counter = 0;
    Connection admin_;
    std::string name_;
    std::string url_;
};

class ScratchFolder {
  public:
    // mkdtemp replaces the XXXXXX in place through data() and creates the folder under a unique
    // name.
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "hemorune-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Removal errors are swallowed so the destructor never throws.
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A database to test on: a fresh PostgreSQL database, or an SQLite file not yet made.
class TestDatabase {
  public:
    // The folder is made for both backends, since backups are written into it either way. Members
    // are built in declaration order, so folder_ exists before the scratch database and outlives
    // it.
    explicit TestDatabase(Backend backend) {
        if (backend == Backend::postgres) {
            postgres_.emplace(postgresServer());
            location_ = postgres_->url();
        } else {
            // The SQLite file is not created here; only its path is chosen.
            location_ = (folder_.path() / "scores.sqlite").string();
        }
    }
    const std::string& location() const { return location_; }
    const ScratchFolder& folder() const { return folder_; }
    // Valid only for the PostgreSQL backend, since it dereferences the optional unchecked.
    const ScratchDatabase& postgres() const { return *postgres_; }

  private:
    ScratchFolder folder_;
    std::optional<ScratchDatabase> postgres_;
    std::string location_;
};

// Skips rather than fails when no server is named. A named URL file that is empty still throws
// from postgresServer.
bool skipWithoutPostgres(Backend backend) {
    return backend == Backend::postgres && postgresServer().empty();
}

// A game as the verifier would hand it over: distinct key and bytes for each (the bytes hold a
// zero and a 255, which text would lose).
NewEntry gameOf(const std::string& name, std::int32_t score, std::int64_t received,
                const std::string& program = "hemorune", std::uint16_t rulesVersion = 1) {
    // Counts games across the whole process, so keys, levels, frames and replay bytes differ
    // between every call, even across tests.
    static std::uint64_t games = 0;
    ++games;
    NewEntry game;
    game.entry.program = program;
    game.entry.name = name;
    game.entry.score = score;
    // Levels cycle through 1 to 9 with the counter.
    game.entry.level = 1 + static_cast<std::int32_t>(games % 9);
    // Frames stay above 2^31, past the signed 32-bit range, so reading an entry back checks that
    // the full unsigned value is kept.
    game.entry.frames = 4'000'000'000U - static_cast<std::uint32_t>(games);
    game.entry.milliseconds = 60'000U + static_cast<std::uint32_t>(games);
    game.entry.rulesVersion = rulesVersion;
    game.entry.received = received;
    // The key is 16 hex digits of the counter, then the process id zero-padded to 48 digits: 64
    // characters plus the terminator. For example, counter 3 with pid 4242 gives
    // "0000000000000003", then 44 zeros, then "4242".
    char key[65];
    std::snprintf(key, sizeof key, "%016llx%048d", static_cast<unsigned long long>(games),
                  ::getpid());
    game.gameKey = key;
    // Beside the zero and the 255, the bytes hold a newline (0x0a) and a backslash (0x5c). The
    // fourth byte differs from game to game.
    game.replay = {0x48, 0x00, 0xff, static_cast<std::uint8_t>(games), 0x0a, 0x5c};
    return game;
}

std::vector<std::string> namesOf(const std::vector<ScoreEntry>& entries) {
    std::vector<std::string> names;
    for (const ScoreEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// Ids in table order, for comparisons where names could repeat.
std::vector<std::int64_t> idsOf(const std::vector<ScoreEntry>& entries) {
    std::vector<std::int64_t> ids;
    for (const ScoreEntry& entry : entries) {
        ids.push_back(entry.id);
    }
    return ids;
}

// Defaults to the all-time table of the main program with room for 100 rows. The rules version and
// the page position stay as ScoreQuery sets them.
ScoreQuery tableOf(const std::string& program = "hemorune", Period period = Period::all,
                   int limit = 100) {
    ScoreQuery query;
    query.program = program;
    query.period = period;
    query.now = now;
    query.limit = limit;
    return query;
}

// Compares field by field rather than whole, so a failure names the field that differs.
void expectSameEntry(const ScoreEntry& actual, const ScoreEntry& expected) {
    EXPECT_EQ(actual.id, expected.id);
    EXPECT_EQ(actual.program, expected.program);
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.score, expected.score);
    EXPECT_EQ(actual.level, expected.level);
    EXPECT_EQ(actual.frames, expected.frames);
    EXPECT_EQ(actual.milliseconds, expected.milliseconds);
    EXPECT_EQ(actual.rulesVersion, expected.rulesVersion);
    EXPECT_EQ(actual.received, expected.received);
}

// Runs `work` on two threads released at the same moment, with what each returns or throws.
template <typename Value> std::pair<Value, Value> atOnce(const std::function<Value(int)>& work) {
    // Both threads must arrive before either runs `work`, so the two calls start as close together
    // as the scheduler allows.
    std::latch start(2);
    // Value must be default-constructible. A side that throws leaves its slot default.
    Value values[2];
    std::exception_ptr failures[2];
    const auto side = [&](int index) {
        start.arrive_and_wait();
        try {
            values[index] = work(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    // The calling thread plays side 0 and the new thread side 1.
    std::thread other(side, 1);
    side(0);
    // Joined before anything is rethrown, so the thread is never destroyed while joinable, which
    // would terminate the program.
    other.join();
    // When both sides failed, side 0's exception is rethrown and side 1's is dropped.
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return {std::move(values[0]), std::move(values[1])};
}

// Each test gets a fresh database from SetUp and opens as many stores on it as it needs.
class StoreTest : public testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        if (skipWithoutPostgres(GetParam())) {
            // GTEST_SKIP returns from SetUp, so database_ stays empty and the test body does not
            // run.
            GTEST_SKIP() << noPostgres;
        }
        database_.emplace(GetParam());
    }
    // Each call opens a new store on the same database, so two results behave like two servers.
    std::unique_ptr<ScoreStore> open() { return openScoreStore(database_->location()); }

    std::optional<TestDatabase> database_;
};

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values(Backend::sqlite, Backend::postgres),
                         backendName);

TEST_P(StoreTest, EntersAGameOnceHoweverOftenItIsSent) {
    const auto store = open();
    const NewEntry game = gameOf("ANNA", 1200, now);
    // The first add creates the row and returns it with its new id.
    const AddResult first = store->addEntry(game);
    ASSERT_TRUE(first.created);
    EXPECT_GT(first.entry.id, 0);
    ScoreEntry expected = game.entry;
    expected.id = first.entry.id;
    expectSameEntry(first.entry, expected);

    // The same journal in another file: another name and bytes change nothing.
    NewEntry again = game;
    // The game key decides identity. A resend with another name, time and replay must return the
    // first entry unchanged rather than overwrite it.
    again.entry.name = "OTHER";
    again.entry.received = now + 60;
    again.replay = {1, 2, 3};
    const AddResult second = store->addEntry(again);
    EXPECT_FALSE(second.created);
    expectSameEntry(second.entry, expected);

    const std::optional<ScoreEntry> found = store->findEntry(first.entry.id);
    ASSERT_TRUE(found);
    expectSameEntry(*found, expected);
    EXPECT_EQ(store->replayOf(first.entry.id), game.replay);
    // Still one row after the resend.
    EXPECT_EQ(store->listScores(tableOf()).size(), 1U);
    // An id one past the only entry finds neither an entry nor a replay.
    EXPECT_FALSE(store->findEntry(first.entry.id + 1));
    EXPECT_FALSE(store->replayOf(first.entry.id + 1));
}

TEST_P(StoreTest, OrdersByScoreThenTheEarlierEntry) {
    const auto store = open();
    for (const auto& [name, score] : std::vector<std::pair<std::string, int>>{
             {"A", 100}, {"B", 200}, {"C", 100}, {"D", 300}, {"E", 100}, {"F", 200}}) {
        // All are received at the same moment, so equal scores fall back to the order in which
        // they were added.
        store->addEntry(gameOf(name, score, now));
    }
    // Another program, kept off the main table.
    store->addEntry(gameOf("WIDE", 1000, now, "hemorune-wide"));
    // Rules version 0 with the top score. It shows on the table of all versions and disappears
    // when version 1 is asked for.
    store->addEntry(gameOf("OLDER", 5000, now, "hemorune", 0));

    const std::vector<ScoreEntry> table = store->listScores(tableOf());
    // With no rules version, every version is listed together. OLDER leads at 5000, then D at 300,
    // the 200s as B, F and the 100s as A, C, E, each in order of entry.
    EXPECT_EQ(namesOf(table), (std::vector<std::string>{"OLDER", "D", "B", "F", "A", "C", "E"}));
    ScoreQuery current = tableOf();
    current.rulesVersion = 1;
    const std::vector<ScoreEntry> currentTable = store->listScores(current);
    EXPECT_EQ(namesOf(currentTable), (std::vector<std::string>{"D", "B", "F", "A", "C", "E"}));
    EXPECT_EQ(namesOf(store->listScores(tableOf("hemorune-wide"))),
              std::vector<std::string>{"WIDE"});
    // Ranks count within the program and the rules version.
    for (std::size_t place = 0; place < currentTable.size(); ++place) {
        EXPECT_EQ(store->rankOf(currentTable[place]), static_cast<std::int64_t>(place + 1))
            << currentTable[place].name;
    }
    // OLDER ranks first among the version-0 entries, where it is alone.
    EXPECT_EQ(store->rankOf(table.front()), 1);
    // Versions are listed in descending order: 1 before 0.
    EXPECT_EQ(store->listRulesVersions("hemorune"), (std::vector<std::uint16_t>{1, 0}));
    EXPECT_EQ(store->listRulesVersions("hemorune-wide"), std::vector<std::uint16_t>{1});
    // An unknown program has no versions: an empty list, not an error.
    EXPECT_TRUE(store->listRulesVersions("other").empty());
}

TEST_P(StoreTest, KeysetPagesCoverTheTableOnceAcrossEqualScores) {
    const auto store = open();
    for (int i = 0; i < 37; ++i) {
        // Runs of equal scores longer than a page, and another program's entries between them.
        store->addEntry(gameOf("P" + std::to_string(i), (i % 3) * 100, now - i * 3600));
        store->addEntry(gameOf("W" + std::to_string(i), (i % 3) * 100, now, "hemorune-wide"));
    }
    for (const Period period : {Period::all, Period::day}) {
        const std::vector<ScoreEntry> whole = store->listScores(tableOf("hemorune", period));
        // The day's table holds the entries with i * 3600 at most 86400, which is i from 0 to 24:
        // 25 entries. The all-time table holds all 37.
        ASSERT_EQ(whole.size(), period == Period::all ? 37U : 25U);
        std::vector<ScoreEntry> paged;
        ScoreQuery page = tableOf("hemorune", period, 5);
        for (;;) {
            const std::vector<ScoreEntry> entries = store->listScores(page);
            ASSERT_LE(entries.size(), 5U);
            if (entries.empty()) {
                break;
            }
            paged.insert(paged.end(), entries.begin(), entries.end());
            // The next page starts after the last id seen. Pages break inside runs of equal
            // scores, so any entry skipped or repeated there shows in the comparison below.
            page.after = entries.back().id;
        }
        // The concatenated pages must equal the unpaged table, id for id.
        EXPECT_EQ(idsOf(paged), idsOf(whole));
    }
}

TEST_P(StoreTest, PeriodsCountBackFromNow) {
    const auto store = open();
    store->addEntry(gameOf("NOW", 10, now));
    // Exactly one day back is inside the day's table, and one second more falls out. The week
    // works the same way.
    store->addEntry(gameOf("DAY", 20, now - day));
    store->addEntry(gameOf("DAY+1", 30, now - day - 1));
    store->addEntry(gameOf("WEEK", 40, now - 7 * day));
    store->addEntry(gameOf("WEEK+1", 50, now - 7 * day - 1));
    // Ordered by score: DAY at 20 above NOW at 10.
    EXPECT_EQ(namesOf(store->listScores(tableOf("hemorune", Period::day))),
              (std::vector<std::string>{"DAY", "NOW"}));
    // The week holds 40, 30, 20 and 10. WEEK+1 at 50 falls out though it has the highest score.
    EXPECT_EQ(namesOf(store->listScores(tableOf("hemorune", Period::week))),
              (std::vector<std::string>{"WEEK", "DAY+1", "DAY", "NOW"}));
    EXPECT_EQ(store->listScores(tableOf("hemorune", Period::all)).size(), 5U);
}

TEST_P(StoreTest, AroundGivesTheNeighboursOnTheTable) {
    const auto store = open();
    std::vector<ScoreEntry> added;
    // i / 2 pairs the scores: 1000, 1000, 990, 990, 980, 980, 970, 970, 960 for N0 to N8.
    for (int i = 0; i < 9; ++i) {
        // Pairs of equal scores: the neighbours across a tie keep the earlier entry first.
        added.push_back(
            store->addEntry(gameOf("N" + std::to_string(i), 1000 - (i / 2) * 10, now)).entry);
    }
    // At 995 this entry would fall between N1 and N2 if programs were mixed.
    store->addEntry(gameOf("WIDE", 995, now, "hemorune-wide"));
    // Two on each side of N4.
    EXPECT_EQ(namesOf(store->listAround(added[4].id, 2)),
              (std::vector<std::string>{"N2", "N3", "N4", "N5", "N6"}));
    // At the top the window is cut short, not shifted: N0 and the two below it.
    EXPECT_EQ(namesOf(store->listAround(added[0].id, 2)),
              (std::vector<std::string>{"N0", "N1", "N2"}));
    // At the bottom there are three above and none below.
    EXPECT_EQ(namesOf(store->listAround(added[8].id, 3)),
              (std::vector<std::string>{"N5", "N6", "N7", "N8"}));
    // A radius of zero gives the entry alone.
    EXPECT_EQ(namesOf(store->listAround(added[3].id, 0)), std::vector<std::string>{"N3"});
    // An id that does not exist gives an empty list.
    EXPECT_TRUE(store->listAround(added[8].id + 1000, 2).empty());
}

TEST_P(StoreTest, BannedNamesLeaveEveryTable) {
    const auto store = open();
    const ScoreEntry first = store->addEntry(gameOf("GOOD", 100, now)).entry;
    const ScoreEntry cheat = store->addEntry(gameOf("CHEAT", 900, now)).entry;
    const ScoreEntry last = store->addEntry(gameOf("LAST", 50, now)).entry;
    EXPECT_FALSE(store->isBanned("CHEAT"));
    // Before the ban, CHEAT at 900 stands above GOOD at 100.
    EXPECT_EQ(store->rankOf(first), 2);

    store->banName("CHEAT");
    // Banning the same name twice must neither fail nor change anything.
    store->banName("CHEAT");
    EXPECT_TRUE(store->isBanned("CHEAT"));
    // Bans match the name exactly, case included.
    EXPECT_FALSE(store->isBanned("cheat"));
    EXPECT_FALSE(store->isBanned("GOOD"));
    // A later game of the name is kept out too; a name of SQL is only a name.
    store->addEntry(gameOf("CHEAT", 1000, now));
    // The name is passed as data. The checks below would fail if the entries table had gone.
    store->banName("x'); DROP TABLE entries; --");
    EXPECT_TRUE(store->isBanned("x'); DROP TABLE entries; --"));

    for (const Period period : {Period::all, Period::week, Period::day}) {
        EXPECT_EQ(namesOf(store->listScores(tableOf("hemorune", period))),
                  (std::vector<std::string>{"GOOD", "LAST"}));
    }
    // Ranks are recounted without the banned entries: GOOD climbs from 2 to 1.
    EXPECT_EQ(store->rankOf(first), 1);
    EXPECT_EQ(store->rankOf(last), 2);
    EXPECT_EQ(namesOf(store->listAround(last.id, 5)), (std::vector<std::string>{"GOOD", "LAST"}));
    // Around a hidden entry there is nothing, and both lookups below treat it as absent.
    EXPECT_TRUE(store->listAround(cheat.id, 5).empty());
    EXPECT_FALSE(store->findEntry(cheat.id));
    EXPECT_FALSE(store->replayOf(cheat.id));
    EXPECT_TRUE(store->replayOf(first.id));
}

TEST_P(StoreTest, DeletedEntriesLeaveEveryTable) {
    const auto store = open();
    std::vector<ScoreEntry> added;
    for (int i = 0; i < 6; ++i) {
        // Scores of 600, 500 and down to 100, so D0 to D5 rank in index order.
        added.push_back(store->addEntry(gameOf("D" + std::to_string(i), 600 - i * 100, now)).entry);
    }
    EXPECT_TRUE(store->deleteEntry(added[1].id));
    // Deleting again, or deleting an unknown id, reports false.
    EXPECT_FALSE(store->deleteEntry(added[1].id));
    EXPECT_FALSE(store->deleteEntry(added[5].id + 1000));

    EXPECT_FALSE(store->findEntry(added[1].id));
    EXPECT_FALSE(store->replayOf(added[1].id));
    EXPECT_EQ(namesOf(store->listScores(tableOf())),
              (std::vector<std::string>{"D0", "D2", "D3", "D4", "D5"}));
    // D2 moves from third to second once D1 is gone.
    EXPECT_EQ(store->rankOf(added[2]), 2);
    // The neighbours skip the deleted entry: D0 sits directly above D2.
    EXPECT_EQ(namesOf(store->listAround(added[2].id, 1)),
              (std::vector<std::string>{"D0", "D2", "D3"}));
    EXPECT_TRUE(store->listAround(added[1].id, 1).empty());
}

TEST_P(StoreTest, OpeningAgainOrTwiceAtOnceKeepsTheSchemaAndTheEntries) {
    // Two servers starting on a new database at the same moment: one raises the schema, the
    // other finds it raised.
    std::pair<std::unique_ptr<ScoreStore>, std::unique_ptr<ScoreStore>> stores =
        atOnce<std::unique_ptr<ScoreStore>>([this](int) { return open(); });
    // Each store sees what the other one wrote.
    const ScoreEntry entry = stores.first->addEntry(gameOf("KEPT", 700, now)).entry;
    ASSERT_TRUE(stores.second->findEntry(entry.id));
    // Closes both stores before reopening, so the reopen meets a schema that is already in place.
    stores = {};
    const auto reopened = open();
    const std::optional<ScoreEntry> found = reopened->findEntry(entry.id);
    ASSERT_TRUE(found);
    expectSameEntry(*found, entry);
    // After reopening, ids continue past those already used.
    EXPECT_GT(reopened->addEntry(gameOf("NEXT", 1, now)).entry.id, entry.id);
}

TEST_P(StoreTest, TwoStoresEnteringTheSameGameAtOnceMakeOneEntry) {
    // Two stores on one database, acting as two servers.
    const std::unique_ptr<ScoreStore> stores[2] = {open(), open()};
    for (int round = 0; round < 20; ++round) {
        // A new game each round, so every round is a fresh race on a key neither store has seen.
        const NewEntry game = gameOf("SAME" + std::to_string(round), 100 + round, now);
        const auto [first, second] =
            atOnce<AddResult>([&](int side) { return stores[side]->addEntry(game); });
        // Exactly one side creates the row. The other must get the same row back, not an error or
        // a second row.
        EXPECT_NE(first.created, second.created) << "round " << round;
        EXPECT_EQ(first.entry.id, second.entry.id) << "round " << round;
    }
    // Twenty rounds must leave twenty entries.
    EXPECT_EQ(stores[0]->listScores(tableOf()).size(), 20U);
}

// The database as a server before the counts left it: their table gone, the schema's version
// one step back.
void forgetTheCounts(const TestDatabase& database) {
    // PostgreSQL locations are URLs starting with "postgres". Anything else is taken as an SQLite
    // file path.
    if (database.location().starts_with("postgres")) {
        const Connection connection = connectTo(database.location());
        execute(connection.get(), "DROP TABLE score_counts");
        // On PostgreSQL the schema_version row for version 2 is deleted. On SQLite the single
        // stored version is set to 2.
        execute(connection.get(), "DELETE FROM schema_version WHERE version = 2");
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(database.location().c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "DROP TABLE score_counts; UPDATE schema_version SET version = 2", nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
        // The failure is recorded without stopping the test. sqlite3_close accepts a null handle
        // if the open never made one.
        ADD_FAILURE() << "cannot take the counts out: " << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
}

// Every shown entry's rank against its place on its table (program and rules version), the
// order read from the entries themselves.
void expectRanksMatchTheTables(ScoreStore& store, const std::string& when) {
    // Covers the two programs the tests enter. The versions come from the store itself, so each
    // version entered is checked.
    for (const std::string program : {"hemorune", "hemorune-wide"}) {
        for (const std::uint16_t rulesVersion : store.listRulesVersions(program)) {
            // Room for 1000 rows covers every table the tests build.
            ScoreQuery query = tableOf(program, Period::all, 1000);
            query.rulesVersion = rulesVersion;
            const std::vector<ScoreEntry> table = store.listScores(query);
            for (std::size_t place = 0; place < table.size(); ++place) {
                // Place 0 must rank 1 and so on, so ranks agree with the listed order, ties
                // included.
                EXPECT_EQ(store.rankOf(table[place]), static_cast<std::int64_t>(place + 1))
                    << when << ": " << table[place].name << " of " << program << " "
                    << rulesVersion;
            }
        }
    }
}

// Ranks are counted from counts kept beside the entries: each change of what is shown must
// change them, on scores at the edges of the counts' widths (256, 256^2 and 256^3 scores).
TEST_P(StoreTest, RanksFollowEveryChangeOfTheTables) {
    std::unique_ptr<ScoreStore> store = open();
    // 2^24 is 16,777,216, the first score that needs a fourth byte.
    const std::int32_t big = 1 << 24;
    // The scores sit on either side of 256, 65536 and 2^24 and near the top of the int32 range.
    // Some repeat, so ties cross those edges too.
    const std::vector<std::int32_t> scores = {
        0,   5,     250,   255,     256,        260,        65530,      65535,
        big, 65536, 65540, big - 5, big + 5,    big + 256,  big * 2,    1 << 30,
        5,   256,   big,   0,       2147483645, 2147483640, big * 2 - 5};
    std::vector<NewEntry> games;
    std::vector<ScoreEntry> added;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // Three names, so that a ban hides some of every level; and another rules version and
        // program, whose counts are their own.
        const std::string name = "R" + std::to_string(i % 3);
        games.push_back(gameOf(name, scores[i], now));
        added.push_back(store->addEntry(games.back()).entry);
        store->addEntry(gameOf(name, scores[i], now, "hemorune-wide"));
        // Halving moves the scores across the edges differently: 65536 becomes 32768, below the
        // two-byte edge.
        store->addEntry(gameOf(name, scores[i] / 2, now, "hemorune", 2));
    }
    expectRanksMatchTheTables(*store, "entered");
    // Seven scores above `big`, the other `big` entered after it.
    EXPECT_EQ(store->rankOf(added[8]), 8);
    // added[18] ties with added[8] at `big`, and entry order puts it one place lower.
    EXPECT_EQ(store->rankOf(added[18]), 9);

    // Deleted, banned, both in either order, and again: each entry leaves the counts once.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"a delete", [&] { store->deleteEntry(added[4].id); }},
        {"a delete again", [&] { store->deleteEntry(added[4].id); }},
        {"a deleted entry's name banned", [&] { store->banName("R1"); }},
        {"a banned entry deleted", [&] { store->deleteEntry(added[7].id); }},
        {"a ban again", [&] { store->banName("R1"); }},
        {"a deleted game sent again", [&] { store->addEntry(games[4]); }},
        {"a banned name's new game", [&] { store->addEntry(gameOf("R1", big, now)); }},
        {"the top entry deleted", [&] { store->deleteEntry(added[20].id); }},
        {"a database from before the counts, opened",
         [&] {
             // The store is closed before its counts are taken out from under it. The reopened
             // store is then checked against the entries alone.
             store.reset();
             forgetTheCounts(*database_);
             store = open();
         }},
    };
    // Each change builds on the last, and ranks are checked after every one. added[4] and added[7]
    // are both R1's, so the ban meets one entry already deleted and one deleted later. added[20],
    // at 2147483645, is the top entry.
    for (const auto& [what, change] : changes) {
        change();
        expectRanksMatchTheTables(*store, what);
    }

    // Many at once from two stores, on the same counts: none lost.
    const std::unique_ptr<ScoreStore> stores[2] = {open(), open()};
    // Thirty games per side, under the names AT0 and AT1.
    std::vector<NewEntry> sides[2];
    for (int i = 0; i < 60; ++i) {
        // i % 3 * 5 gives scores of 65536, 65541 and 65546, just past the two-byte edge, so both
        // stores change the same counts at once.
        sides[i % 2].push_back(gameOf("AT" + std::to_string(i % 2), 65536 + i % 3 * 5, now));
    }
    // The value returned is unused; what matters is the two loops running together.
    atOnce<int>([&](int side) {
        for (const NewEntry& game : sides[side]) {
            stores[side]->addEntry(game);
        }
        return 0;
    });
    // Checked through the first store, which made neither side's adds, so the shared database must
    // hold every one of them.
    expectRanksMatchTheTables(*store, "entered at once");
}

TEST_P(StoreTest, BackupHoldsEveryEntryAndBan) {
    const auto store = open();
    std::vector<ScoreEntry> added;
    for (int i = 0; i < 12; ++i) {
        // Scores 0, 10, 20, 30 repeat, and receipt steps back a day per entry, so the backup spans
        // every period.
        added.push_back(
            store->addEntry(gameOf("B" + std::to_string(i), (i % 4) * 10, now - i * day)).entry);
    }
    store->addEntry(gameOf("GONE", 999, now));
    // A banned entry and its ban, to see the ban travel with the backup.
    store->banName("GONE");
    // A deleted entry must stay gone in the copy.
    store->deleteEntry(added[3].id);
    const fs::path backup = database_->folder().path() / "backup";
    // The backup is written into the scratch folder for both backends.
    store->backupTo(backup.string());
    // Entries after the backup are not in it.
    store->addEntry(gameOf("LATER", 5000, now));

    std::string restored;
    std::optional<ScratchDatabase> restoredDatabase;
    if (GetParam() == Backend::postgres) {
        restoredDatabase.emplace(postgresServer());
        // For PostgreSQL the backup is loaded with psql into a fresh database. -X skips any
        // psqlrc, and ON_ERROR_STOP turns the first failing statement into a nonzero exit status.
        const std::string command = "psql -X -q -v ON_ERROR_STOP=1 -o /dev/null -f '" +
                                    backup.string() + "' '" + restoredDatabase->url() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        restored = restoredDatabase->url();
    } else {
        // For SQLite the backup is opened directly as a database file.
        restored = backup.string();
    }
    const auto copy = openScoreStore(restored);
    // The original's table includes LATER at 5000, on top; the copy lacks only it, so copied[i]
    // pairs with expected[i + 1].
    const std::vector<ScoreEntry> expected = store->listScores(tableOf("hemorune", Period::all));
    std::vector<ScoreEntry> copied = copy->listScores(tableOf("hemorune", Period::all));
    ASSERT_EQ(copied.size() + 1, expected.size());
    EXPECT_EQ(expected.front().name, "LATER");
    for (std::size_t i = 0; i < copied.size(); ++i) {
        expectSameEntry(copied[i], expected[i + 1]);
        // Replays are read by the same id on both sides, so the copy must keep the ids.
        EXPECT_EQ(copy->replayOf(copied[i].id), store->replayOf(copied[i].id));
    }
    EXPECT_TRUE(copy->isBanned("GONE"));
    EXPECT_FALSE(copy->findEntry(added[3].id));
    // The copy numbers its next entry after the last it holds.
    EXPECT_GT(copy->addEntry(gameOf("AFTER", 1, now)).entry.id, added.back().id + 1);
    // Lists the scratch folder to check that backupTo leaves no other file whose name starts with
    // "backup." beside the backup.
    const std::string leftovers = [&] {
        std::string names;
        for (const auto& file : fs::directory_iterator(database_->folder().path())) {
            names += file.path().filename().string() + " ";
        }
        return names;
    }();
    EXPECT_EQ(leftovers.find("backup."), std::string::npos) << leftovers;
}

// The size of the plan tests' tables: a million unless HEMORUNE_SCORES_PLAN_ENTRIES says.
std::int64_t planEntries() {
    if (const char* count = std::getenv("HEMORUNE_SCORES_PLAN_ENTRIES"); count && *count) {
        // stoll throws when the value does not start with a number.
        return std::stoll(count);
    }
    return 1'000'000;
}

// The game key the fills give their entry `index` (counted from 1): 64 hex digits.
std::string filledKeyOf(std::int64_t index) {
    char key[65];
    // Index 7 gives 63 zeros then "7". This matches the fills' lpad(to_hex(i), 64, '0') and
    // printf('%064x', i), so the key points at a filled entry.
    std::snprintf(key, sizeof key, "%064llx", static_cast<unsigned long long>(index));
    return key;
}

// The counts of scores (store.h) of a table filled with shown entries alone.
std::vector<std::string> scoreCountFills() {
    std::vector<std::string> fills;
    // One INSERT per level. Level L groups the entries by program, rules version and score shifted
    // right by L * scoreCountShift (GROUP BY 1, 2, 4 names those selected columns). Every row is
    // counted, so the counts agree with the store's only while no entry is hidden.
    for (int level = 0; level < scoreCountLevels; ++level) {
        fills.push_back("INSERT INTO score_counts (program, rules_version, level, bucket, n)"
                        " SELECT program, rules_version, " +
                        std::to_string(level) + ", score >> " +
                        std::to_string(level * scoreCountShift) +
                        ", COUNT(*) FROM entries GROUP BY 1, 2, 4");
    }
    return fills;
}

// Every kind of call the server makes, on a table filled as the fills below do; `id` is an entry
// in its middle.
void runEveryCall(ScoreStore& store, std::int64_t id) {
    // Each period with rules versions 0 and 1: a first page, the page after it, and a page after
    // the middle id whose size is not checked.
    for (const Period period : {Period::all, Period::week, Period::day}) {
        for (const std::uint16_t rulesVersion : {0, 1}) {
            ScoreQuery query = tableOf("hemorune", period, 10);
            query.rulesVersion = rulesVersion;
            const std::vector<ScoreEntry> first = store.listScores(query);
            // The filled table has far more than ten entries for each choice, so a full first page
            // is required.
            ASSERT_EQ(first.size(), 10U);
            query.after = first.back().id;
            EXPECT_EQ(store.listScores(query).size(), 10U);
            query.after = id;
            store.listScores(query);
        }
    }
    const std::optional<ScoreEntry> middle = store.findEntry(id);
    ASSERT_TRUE(middle);
    // at(0) throws if the table comes back empty.
    const ScoreEntry best = store.listScores(tableOf("hemorune", Period::all, 1)).at(0);
    EXPECT_EQ(store.rankOf(best), 1);
    // The middle entry lies deep in the table, more than a thousand places down.
    EXPECT_GT(store.rankOf(*middle), 1000);
    // The last place, whose count reads most of the table's index.
    ScoreEntry last = *middle;
    // Filled scores are all at least zero, so -1 ranks below every entry and its count covers
    // nearly the whole table.
    last.score = -1;
    EXPECT_GT(store.rankOf(last), store.rankOf(*middle));
    // Five on each side plus the entry itself makes 11, so the middle needs at least five
    // neighbours above and below.
    EXPECT_EQ(store.listAround(id, 5).size(), 11U);
    EXPECT_TRUE(store.replayOf(id));
    EXPECT_EQ(store.listRulesVersions("hemorune").size(), 2U);
    EXPECT_FALSE(store.isBanned(middle->name));
    // Key 7 is already a filled entry, so this add must find it and not create one.
    NewEntry existing = gameOf(middle->name, middle->score, now);
    existing.gameKey = filledKeyOf(7);
    EXPECT_FALSE(store.addEntry(existing).created);
    EXPECT_TRUE(store.addEntry(gameOf("NEW", 12345, now)).created);
    // The delete and the ban come last, since they change what the earlier calls would see.
    EXPECT_TRUE(store.deleteEntry(id));
    store.banName(middle->name);
}

// The tables that grow with the entries: the entries and the counts of their scores.
const std::vector<std::string> largeTables = {"entries", "score_counts"};

// Matches a table name exactly.
bool isLargeTable(const std::string& name) {
    return std::find(largeTables.begin(), largeTables.end(), name) != largeTables.end();
}

// Index names are matched by prefix, so any index named after one of the large tables counts as
// one of theirs.
bool isLargeTablesIndex(const std::string& name) {
    return std::any_of(largeTables.begin(), largeTables.end(),
                       [&](const std::string& table) { return name.starts_with(table); });
}

// Whether the plan (or the part of it below `node`) reads a large table or its indexes.
bool readsEntries(const nlohmann::json& node) {
    // Any node type containing "Scan" counts: sequential, index, index-only and bitmap scans
    // alike.
    const bool scan = node.value("Node Type", "").find("Scan") != std::string::npos;
    // Heap scans carry a Relation Name and index scans an Index Name, and either one counts.
    if (scan && (isLargeTable(node.value("Relation Name", "")) ||
                 isLargeTablesIndex(node.value("Index Name", "")))) {
        return true;
    }
    // Recurses depth-first through the child plans, stopping at the first read of a large table.
    if (node.contains("Plans")) {
        for (const nlohmann::json& child : node["Plans"]) {
            if (readsEntries(child)) {
                return true;
            }
        }
    }
    return false;
}

// What makes a plan read more of a large table than an index lets it: the whole table read,
// or its rows sorted. (The small tables, of banned names and rules versions, may be read whole.)
void checkPlanNode(const nlohmann::json& node, bool& indexUsed, std::vector<std::string>& faults) {
    // Fills indexUsed and faults across the whole tree. The caller starts them as false and empty.
    const std::string type = node.value("Node Type", "");
    if (isLargeTablesIndex(node.value("Index Name", ""))) {
        indexUsed = true;
    }
    // Only a sequential scan of a large table is a fault; small tables may be scanned.
    if (type == "Seq Scan" && isLargeTable(node.value("Relation Name", ""))) {
        faults.push_back("a Seq Scan on " + node.value("Relation Name", ""));
    }
    // Any sort node whose subtree reads a large table counts, e.g. a Sort or Incremental Sort
    // above an Index Scan of entries.
    if (type.find("Sort") != std::string::npos && readsEntries(node)) {
        faults.push_back("a " + type + " of a large table");
    }
    if (node.contains("Plans")) {
        for (const nlohmann::json& child : node["Plans"]) {
            checkPlanNode(child, indexUsed, faults);
        }
    }
}

std::string singleValue(PGconn* connection, const std::string& sql,
                        const std::vector<std::string>& params = {}) {
    const Result result = execute(connection, sql, params);
    // Throws unless the result has exactly one row with a non-null first column.
    if (PQntuples(result.get()) != 1 || PQgetisnull(result.get(), 0, 0)) {
        throw std::runtime_error(sql + ": no value");
    }
    return PQgetvalue(result.get(), 0, 0);
}

// The plans auto_explain logged for the database's statements between two markers, each with its
// query, read from the server's JSON log through SQL.
std::vector<nlohmann::json> loggedPlans(PGconn* admin, const std::string& database,
                                        const std::string& logFile, const std::string& offset,
                                        const std::string& endMarker) {
    // Up to 600 tries, 100 ms apart, which gives the log about a minute to catch up.
    for (int attempt = 0; attempt < 600; ++attempt) {
        // Reads from `offset` up to the current size, so only lines written since the fill are
        // parsed. The whole span is parsed again on each try.
        const std::string size = singleValue(admin, "SELECT size FROM pg_stat_file($1)", {logFile});
        const std::string text =
            singleValue(admin, "SELECT pg_read_file($1, $2::BIGINT, $3::BIGINT - $2::BIGINT)",
                        {logFile, offset, size});
        std::vector<nlohmann::json> plans;
        std::size_t start = 0;
        // The log holds one JSON object per line. A partly written last line fails to parse and is
        // skipped, to be read whole on a later try.
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const nlohmann::json line =
                nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
            start = end + 1;
            // Lines from other databases on the shared server are ignored.
            if (line.is_discarded() || line.value("dbname", "") != database) {
                continue;
            }
            const std::string message = line.value("message", "");
            // auto_explain puts its JSON after "plan:\n", which is the six characters skipped
            // below.
            const std::size_t plan = message.find("plan:\n");
            if (plan == std::string::npos) {
                continue;
            }
            // Parsed without the non-throwing flag, so a malformed plan throws.
            nlohmann::json parsed = nlohmann::json::parse(message.substr(plan + 6));
            // Plans up to the end marker's statement are returned, without the marker's own plan.
            if (parsed.value("Query Text", "").find(endMarker) != std::string::npos) {
                return plans;
            }
            plans.push_back(std::move(parsed));
        }
        // The log's collector writes a moment after the statements ran.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("the end marker never reached the server's log " + logFile);
}

TEST(StorePlans, PostgreSQLReadsThroughIndexesAtAMillionEntries) {
    if (skipWithoutPostgres(Backend::postgres)) {
        GTEST_SKIP() << noPostgres;
    }
    // A database of its own, so the auto_explain settings below touch no other database.
    const ScratchDatabase database(postgresServer());
    PGconn* admin = database.admin();
    const Result logs = execute(admin, "SELECT pg_current_logfile('jsonlog')");
    // pg_current_logfile returns null when no log of that format is being written.
    if (PQgetisnull(logs.get(), 0, 0)) {
        GTEST_SKIP() << "the PostgreSQL server keeps no JSON log (tests/server/postgres.sh "
                        "starts one that does)";
    }
    const std::string logFile = PQgetvalue(logs.get(), 0, 0);
    const std::string quoted = quotedName(admin, database.name());
    // Each statement's plan, as executed, into the log: for the connections made from here on.
    execute(admin, "ALTER DATABASE " + quoted + " SET session_preload_libraries = 'auto_explain'");
    execute(admin, "ALTER DATABASE " + quoted + " SET auto_explain.log_min_duration = 0");
    execute(admin, "ALTER DATABASE " + quoted + " SET auto_explain.log_format = 'json'");

    // Opening the store lays out its schema, which the filler then fills and whose indexes it
    // rebuilds.
    const auto store = openScoreStore(database.url());
    const Connection filler = connectTo(database.url());
    const std::int64_t count = planEntries();
    // A quarter of the entries are of the wide program, a tenth of another rules version; the
    // scores repeat (runs of equal scores), the times of receipt spread over a year. Filled in
    // one transaction that empties the table first and builds the store's indexes (but those of
    // its constraints) after the rows, which spares the server the log of every row and index
    // insertion: seconds instead of a minute.
    execute(filler.get(), "BEGIN");
    execute(filler.get(), "TRUNCATE entries");
    // Indexes behind constraints, such as primary keys and unique keys, stay in place. Every other
    // index on entries is listed, dropped and later rebuilt from its own definition.
    const Result indexes =
        execute(filler.get(), "SELECT indexname, indexdef FROM pg_indexes"
                              " WHERE schemaname = current_schema() AND tablename = 'entries'"
                              " AND indexname NOT IN (SELECT conname FROM pg_constraint"
                              " WHERE conrelid = 'entries'::regclass)");
    // There must be at least one such index for the rebuild to cover.
    ASSERT_GT(PQntuples(indexes.get()), 0);
    for (int row = 0; row < PQntuples(indexes.get()); ++row) {
        execute(filler.get(),
                "DROP INDEX " + quotedName(filler.get(), PQgetvalue(indexes.get(), row, 0)));
    }
    // For i = 20, for example: the wide program (20 % 4 = 0), name player20, score 158380, level
    // 3, rules version 0 (20 % 10 = 0), and received 2094580 seconds before now. Every row gets
    // the same three replay bytes.
    execute(filler.get(),
            "INSERT INTO entries (program, name, score, level, frames, milliseconds,"
            " rules_version, received, game_key, replay)"
            " SELECT CASE WHEN i % 4 = 0 THEN 'hemorune-wide' ELSE 'hemorune' END,"
            " 'player' || (i % 20000), (i * 7919) % 300007, 1 + i % 9, 60000 + i % 1000,"
            " 1000000 + i, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END,"
            " $1::BIGINT - (i * 104729) % 31536000, lpad(to_hex(i), 64, '0'), '\\x4800ff'"
            " FROM generate_series(1, $2::BIGINT) AS i",
            {std::to_string(now), std::to_string(count)});
    // Each indexdef from pg_indexes is a complete CREATE INDEX statement.
    for (int row = 0; row < PQntuples(indexes.get()); ++row) {
        execute(filler.get(), PQgetvalue(indexes.get(), row, 1));
    }
    // The side tables are filled to agree with the entries: their rules versions, then their score
    // counts.
    execute(filler.get(), "INSERT INTO rules_versions (program, rules_version)"
                          " SELECT DISTINCT program, rules_version FROM entries");
    for (const std::string& fill : scoreCountFills()) {
        execute(filler.get(), fill);
    }
    execute(filler.get(), "COMMIT");
    // A thousand banned names that no entry has, so ban checks have rows to look through without
    // hiding any entry.
    execute(filler.get(), "INSERT INTO banned_names (name, banned)"
                          " SELECT 'banned' || i, 0 FROM generate_series(1, 1000) AS i");
    // VACUUM cannot run inside a transaction block, so it comes after the commit. ANALYZE gives
    // the planner statistics for the full table.
    execute(filler.get(), "VACUUM ANALYZE");

    // The log's current size marks where the search for this test's plans begins.
    const std::string offset = singleValue(admin, "SELECT size FROM pg_stat_file($1)", {logFile});
    const std::string startMarker = "hemorune plans start " + database.name();
    const std::string endMarker = "hemorune plans end " + database.name();
    // The marker statements run on the filler, whose session also has auto_explain, so their plans
    // appear in the log and bound the calls.
    execute(filler.get(), "SELECT '" + startMarker + "'");
    runEveryCall(*store, count / 2);
    execute(filler.get(), "SELECT '" + endMarker + "'");

    std::vector<nlohmann::json> plans =
        loggedPlans(admin, database.name(), logFile, offset, endMarker);
    // Plans logged before the start marker are skipped.
    const auto started = std::find_if(plans.begin(), plans.end(), [&](const nlohmann::json& plan) {
        return plan.value("Query Text", "").find(startMarker) != std::string::npos;
    });
    ASSERT_NE(started, plans.end());
    std::set<std::string> queries;
    for (auto plan = started + 1; plan != plans.end(); ++plan) {
        const std::string query = plan->value("Query Text", "");
        queries.insert(query);
        // Plans that touch neither large table, such as ban and version lookups, are not checked.
        if (!readsEntries((*plan)["Plan"])) {
            continue;
        }
        bool indexUsed = false;
        std::vector<std::string> faults;
        checkPlanNode((*plan)["Plan"], indexUsed, faults);
        // Each plan that reads a large table must go through one of its indexes somewhere in its
        // tree.
        EXPECT_TRUE(indexUsed) << query << "\n" << plan->dump(1);
        for (const std::string& fault : faults) {
            ADD_FAILURE() << query << ": " << fault << "\n" << plan->dump(1);
        }
    }
    // Every kind of statement the calls make (the pages' variants and the ranks among them) was
    // seen.
    EXPECT_GE(queries.size(), 15U);
    // At least one statement must read score_counts.
    EXPECT_TRUE(std::any_of(queries.begin(), queries.end(), [](const std::string& query) {
        return query.find("FROM score_counts") != std::string::npos;
    }));
}

// SQLite: every statement the stores of this process run, as run (bound values written in),
// while capturing is on. The trace is put on each connection as it opens.
std::mutex tracedMutex;
std::vector<std::string> traced;
// This flag and `traced` are both read and written under tracedMutex, since the trace callback
// runs on whichever thread runs the statement.
bool tracing = false;

// SQLITE_TRACE_STMT fires as each statement starts. The expanded SQL has the bound values written
// in as literals, so it can be explained later on another connection.
int traceStatement(unsigned type, void*, void* statement, void*) {
    if (type == SQLITE_TRACE_STMT) {
        const std::lock_guard lock(tracedMutex);
        if (tracing) {
            // sqlite3_expanded_sql allocates the text and may return null. sqlite3_free accepts
            // null, so it runs either way.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
            if (sql != nullptr) {
                traced.emplace_back(sql);
            }
            sqlite3_free(sql);
        }
    }
    return 0;
}

// Registered as an auto-extension, it runs on every connection the process opens afterwards and
// puts the trace on it.
int traceConnection(sqlite3* db, const char**, const void*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    return SQLITE_OK;
}

using TraceEntryPoint = void (*)();

// Closes the connection when the unique_ptr goes, even when an ASSERT returns early.
struct SqliteFree {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// The message from sqlite3_exec is copied and freed before the throw. errmsg is used when no
// message came back.
void runSqlite(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string why = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(sql + ": " + why);
    }
}

// Reads every column as text, and NULL becomes "", so callers cannot tell NULL from an empty
// value.
std::vector<std::vector<std::string>> rowsOf(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    }
    std::vector<std::vector<std::string>> rows;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto* text = sqlite3_column_text(statement, column);
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    // Finalized before the step's result is checked, so the statement is released on both paths.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) {
        throw std::runtime_error(sql + ": " + sqlite3_errmsg(db));
    }
    return rows;
}

TEST(StorePlans, SQLiteReadsThroughIndexesAtAMillionEntries) {
    const ScratchFolder folder;
    const std::string path = (folder.path() / "scores.sqlite").string();
    // Registered before the store opens, so the store's connections are traced. The cast gives the
    // function the form sqlite3_auto_extension takes.
    ASSERT_EQ(sqlite3_auto_extension(reinterpret_cast<TraceEntryPoint>(&traceConnection)),
              SQLITE_OK);
    const auto store = openScoreStore(path);
    sqlite3* raw = nullptr;
    // This connection is traced too, but capture is off while it fills and explains.
    const int opened = sqlite3_open(path.c_str(), &raw);
    // Wrapped before the open's result is checked, so a failed open is still closed.
    const std::unique_ptr<sqlite3, SqliteFree> db(raw);
    ASSERT_EQ(opened, SQLITE_OK);
    const std::int64_t count = planEntries();
    // The same table as PostgreSQL's plan test, filled in one transaction with the store's
    // indexes (but its constraints') built after the rows.
    runSqlite(db.get(), "BEGIN");
    // Indexes whose sql is null are the automatic ones behind PRIMARY KEY or UNIQUE. Only those
    // made by CREATE INDEX are dropped and rebuilt.
    const auto indexes = rowsOf(db.get(), "SELECT name, sql FROM sqlite_master WHERE type = "
                                          "'index' AND tbl_name = 'entries' AND sql IS NOT NULL");
    ASSERT_FALSE(indexes.empty());
    for (const auto& index : indexes) {
        // Index names are double-quoted as identifiers.
        runSqlite(db.get(), "DROP INDEX \"" + index[0] + "\"");
    }
    // A recursive CTE counts i from 1 to count with the same formulas as the PostgreSQL fill. Ids
    // are set to i, so count / 2 is a filled entry.
    runSqlite(db.get(),
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                  std::to_string(count) +
                  ") INSERT INTO entries (id, game_key, program, name, score, level, frames,"
                  " milliseconds, rules_version, received)"
                  " SELECT i, printf('%064x', i),"
                  " CASE WHEN i % 4 = 0 THEN 'hemorune-wide' ELSE 'hemorune' END,"
                  " 'player' || (i % 20000), (i * 7919) % 300007, 1 + i % 9, 60000 + i % 1000,"
                  " 1000000 + i, CASE WHEN i % 10 = 0 THEN 0 ELSE 1 END, " +
                  std::to_string(now) + " - (i * 104729) % 31536000 FROM n");
    // Replays live in their own table here, one row per entry, all with the same three bytes.
    runSqlite(db.get(), "INSERT INTO replays (id, bytes) SELECT id, x'4800ff' FROM entries");
    runSqlite(db.get(), "INSERT INTO rules_versions (program, rules_version)"
                        " SELECT DISTINCT program, rules_version FROM entries");
    for (const std::string& fill : scoreCountFills()) {
        runSqlite(db.get(), fill);
    }
    runSqlite(db.get(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
                        " WHERE i < 1000) INSERT INTO banned_names (name)"
                        " SELECT 'banned' || i FROM n");
    // Indexes are rebuilt after all the rows are in, from their stored CREATE statements.
    for (const auto& index : indexes) {
        runSqlite(db.get(), index[1]);
    }
    runSqlite(db.get(), "COMMIT");
    // ANALYZE records statistics, so the planner chooses as it would on a table of this size.
    runSqlite(db.get(), "ANALYZE");

    {
        const std::lock_guard lock(tracedMutex);
        traced.clear();
        // Capture starts only now, so none of the fill's statements are listed.
        tracing = true;
    }
    runEveryCall(*store, count / 2);
    std::vector<std::string> statements;
    {
        const std::lock_guard lock(tracedMutex);
        tracing = false;
        // swap takes the statements out under the lock and leaves `traced` empty.
        statements.swap(traced);
    }
    // Removed so connections that later tests open are not traced.
    sqlite3_cancel_auto_extension(reinterpret_cast<TraceEntryPoint>(&traceConnection));

    std::set<std::string> kinds;
    for (const std::string& sql : statements) {
        const std::string plan = [&] {
            std::string details;
            // Column 3 of an EXPLAIN QUERY PLAN row is its detail text.
            for (const auto& row : rowsOf(db.get(), "EXPLAIN QUERY PLAN " + sql)) {
                details += row.at(3) + "\n";
            }
            return details;
        }();
        bool readsLargeTable = false;
        for (const std::string& table : largeTables) {
            // The table name must stand as a whole word, followed by a space or a line end, e.g.
            // "SEARCH entries USING INDEX ..." or "SCAN entries".
            if (plan.find(" " + table + " ") == std::string::npos &&
                plan.find(" " + table + "\n") == std::string::npos) {
                continue;
            }
            readsLargeTable = true;
            // The first 60 characters label a statement's kind, so calls that differ only later in
            // their bound values fold together.
            kinds.insert(table + ": " + sql.substr(0, 60));
            // Every read of a large table must be an index SEARCH and never a SCAN.
            EXPECT_NE(plan.find("SEARCH " + table + " USING"), std::string::npos) << sql << "\n"
                                                                                  << plan;
            EXPECT_EQ(plan.find("SCAN " + table), std::string::npos) << sql << "\n" << plan;
        }
        if (readsLargeTable) {
            // A TEMP B-TREE means SQLite sorts or groups the rows itself instead of taking them in
            // index order.
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << sql << "\n" << plan;
        }
    }
    // At least five distinct kinds of statement must reach the large tables, at least one of them
    // through score_counts.
    EXPECT_GE(kinds.size(), 5U);
    EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](const std::string& kind) {
        return kind.starts_with("score_counts: ");
    }));
}

} // namespace
