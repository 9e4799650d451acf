// The score store on PostgreSQL through libpq's C API. Every value travels as a parameter of
// PQexecParams; the SQL texts are constants of this file (a few are put together from constant
// pieces). Each call is one transaction, committed before it returns.
#include "server/store_postgres.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A numbered parameter of a statement ("?5", "$5"), built by appending: GCC 12 at -O3 warns,
// falsely, of overlapping copies (-Wrestrict) when a one-character literal is added to a
// temporary string.
std::string placeholder(char mark, std::size_t number) {
    std::string text(1, mark);
    text += std::to_string(number);
    return text;
}

struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClear>;

struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionFinish>;

// The schema, one step a version; a database is raised through the steps it lacks, in order.
// Entries are marked deleted or banned rather than removed: a deleted game sent again finds its
// entry instead of coming back (its replay is dropped), and a keyset page can still start after
// a deleted entry. The
// tables' reads go through the partial indexes of the visible entries, in the tables' order
// (score, then the earlier entry), with the time of receipt along for the periods' filter.
const char* const schemaVersionTable = "CREATE TABLE IF NOT EXISTS schema_version (\n"
                                       "    version INTEGER PRIMARY KEY,\n"
                                       "    applied BIGINT NOT NULL\n"
                                       ");\n";

struct Migration {
    int version;
    const char* sql;
};

const Migration migrations[] = {
    {1, "CREATE TABLE entries (\n"
        "    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,\n"
        "    program TEXT NOT NULL,\n"
        "    name TEXT NOT NULL,\n"
        "    score INTEGER NOT NULL,\n"
        "    level INTEGER NOT NULL,\n"
        "    frames BIGINT NOT NULL,\n"
        "    milliseconds BIGINT NOT NULL,\n"
        "    rules_version INTEGER NOT NULL,\n"
        "    received BIGINT NOT NULL,\n"
        "    game_key TEXT NOT NULL UNIQUE,\n"
        "    replay BYTEA NOT NULL,\n"
        "    deleted BOOLEAN NOT NULL DEFAULT false,\n"
        "    banned BOOLEAN NOT NULL DEFAULT false\n"
        ");\n"
        "CREATE INDEX entries_table ON entries (program, score DESC, id) INCLUDE (received)\n"
        "    WHERE NOT deleted AND NOT banned;\n"
        "CREATE INDEX entries_version_table\n"
        "    ON entries (program, rules_version, score DESC, id) INCLUDE (received)\n"
        "    WHERE NOT deleted AND NOT banned;\n"
        "CREATE INDEX entries_name ON entries (name);\n"
        "CREATE TABLE banned_names (\n"
        "    name TEXT PRIMARY KEY,\n"
        "    banned BIGINT NOT NULL\n"
        ");\n"
        "CREATE TABLE rules_versions (\n"
        "    program TEXT NOT NULL,\n"
        "    rules_version INTEGER NOT NULL,\n"
        "    PRIMARY KEY (program, rules_version)\n"
        ");\n"},
    // The counts of visible entries by score (store.h), kept by the transactions that change
    // what is visible. The entries are locked against writers while the counts are made.
    {2,
     "LOCK TABLE entries IN SHARE MODE;\n"
     "CREATE TABLE score_counts (\n"
     "    program TEXT NOT NULL,\n"
     "    rules_version INTEGER NOT NULL,\n"
     "    level SMALLINT NOT NULL,\n"
     "    bucket BIGINT NOT NULL,\n"
     "    n BIGINT NOT NULL,\n"
     "    PRIMARY KEY (program, rules_version, level, bucket)\n"
     ");\n"
     "INSERT INTO score_counts SELECT program, rules_version, 0, score, COUNT(*)\n"
     "    FROM entries WHERE NOT deleted AND NOT banned GROUP BY program, rules_version, score;\n"
     "INSERT INTO score_counts SELECT program, rules_version, 1, score >> 8, COUNT(*)\n"
     "    FROM entries WHERE NOT deleted AND NOT banned\n"
     "    GROUP BY program, rules_version, score >> 8;\n"
     "INSERT INTO score_counts SELECT program, rules_version, 2, score >> 16, COUNT(*)\n"
     "    FROM entries WHERE NOT deleted AND NOT banned\n"
     "    GROUP BY program, rules_version, score >> 16;\n"
     "INSERT INTO score_counts SELECT program, rules_version, 3, score >> 24, COUNT(*)\n"
     "    FROM entries WHERE NOT deleted AND NOT banned\n"
     "    GROUP BY program, rules_version, score >> 24;\n"},
};
static_assert(scoreCountShift == 8 && scoreCountLevels == 4, "the counts' migration's widths");

// Advisory lock keys: the migrations' (one 64-bit key), and a name's class (two 32-bit keys, a
// space of their own), which a ban holds alone and an entry's insert shared.
const char* const migrationLockKey = "4702111234474983745"; // "Hemorune" in ASCII, as a number
const char* const nameLockClass = "1212501359";

// The columns of an entry, in the order every query that reads entries names them: id, program,
// name, score, level, frames, milliseconds, rules_version, received.
const int entryColumnCount = 9;

std::string trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// A statement's parameters, each text unless added as bytes.
struct Params {
    std::vector<std::string> values;
    std::vector<int> formats;

    Params& add(std::string value) {
        values.push_back(std::move(value));
        formats.push_back(0);
        return *this;
    }
    Params& add(std::int64_t value) { return add(std::to_string(value)); }
    Params& addBytes(const std::vector<std::uint8_t>& bytes) {
        values.emplace_back(bytes.begin(), bytes.end());
        formats.push_back(1);
        return *this;
    }
};

// Runs one statement; anything but success throws with the server's message. resultFormat 1
// asks for the columns in binary (the replay's bytes as they are).
Result run(PGconn* connection, const char* sql, const Params& params = {}, int resultFormat = 0) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const std::string& value : params.values) {
        values.push_back(value.data());
        lengths.push_back(static_cast<int>(value.size()));
    }
    Result result(PQexecParams(connection, sql, static_cast<int>(values.size()), nullptr,
                               values.data(), lengths.data(), params.formats.data(), resultFormat));
    if (!result) {
        throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
    }
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        throw StoreError("PostgreSQL: " + trimmed(PQresultErrorMessage(result.get())));
    }
    return result;
}

// Constant SQL of several statements (the schema's steps), which take no parameters.
void runScript(PGconn* connection, const char* sql) {
    Result result(PQexec(connection, sql));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        throw StoreError("PostgreSQL: " + trimmed(result ? PQresultErrorMessage(result.get())
                                                         : PQerrorMessage(connection)));
    }
}

// A transaction that rolls back unless committed (an exception on the way out, say).
class Transaction {
  public:
    explicit Transaction(PGconn* connection, const char* begin = "BEGIN")
        : connection_(connection) {
        run(connection_, begin);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction() {
        if (!finished_) {
            PQclear(PQexec(connection_, "ROLLBACK"));
        }
    }
    // A transaction that failed inside answers COMMIT with ROLLBACK: that is no commit.
    void commit() {
        finished_ = true;
        const Result result = run(connection_, "COMMIT");
        if (std::strcmp(PQcmdStatus(result.get()), "COMMIT") != 0) {
            throw StoreError("PostgreSQL: the transaction was rolled back");
        }
    }

  private:
    PGconn* connection_;
    bool finished_ = false;
};

std::int64_t integerAt(const PGresult* result, int row, int column) {
    const char* text = PQgetvalue(result, row, column);
    const char* end = text + PQgetlength(result, row, column);
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(text, end, value);
    if (error != std::errc() || stop != end) {
        throw StoreError("PostgreSQL: not a number in column " + std::to_string(column));
    }
    return value;
}

template <typename Integer> Integer integerIn(const PGresult* result, int row, int column) {
    const std::int64_t value = integerAt(result, row, column);
    if (value < std::numeric_limits<Integer>::min() ||
        value > std::numeric_limits<Integer>::max()) {
        throw StoreError("PostgreSQL: a number out of range in column " + std::to_string(column));
    }
    return static_cast<Integer>(value);
}

// A row of entryColumns.
ScoreEntry entryAt(const PGresult* result, int row) {
    ScoreEntry entry;
    entry.id = integerAt(result, row, 0);
    entry.program = PQgetvalue(result, row, 1);
    entry.name = PQgetvalue(result, row, 2);
    entry.score = integerIn<std::int32_t>(result, row, 3);
    entry.level = integerIn<std::int32_t>(result, row, 4);
    entry.frames = integerIn<std::uint32_t>(result, row, 5);
    entry.milliseconds = integerIn<std::uint32_t>(result, row, 6);
    entry.rulesVersion = integerIn<std::uint16_t>(result, row, 7);
    entry.received = integerAt(result, row, 8);
    return entry;
}

// The rows' first columns are entryColumns (more may follow).
std::vector<ScoreEntry> entriesOf(const PGresult* result) {
    if (PQnfields(result) < entryColumnCount) {
        throw StoreError("PostgreSQL: an entry of an unexpected shape");
    }
    std::vector<ScoreEntry> entries;
    for (int row = 0; row < PQntuples(result); ++row) {
        entries.push_back(entryAt(result, row));
    }
    return entries;
}

std::optional<ScoreEntry> firstEntryOf(const PGresult* result) {
    std::vector<ScoreEntry> entries = entriesOf(result);
    if (entries.empty()) {
        return std::nullopt;
    }
    return entries.front();
}

std::int64_t secondsIn(Period period) {
    switch (period) {
    case Period::week:
        return 7 * 24 * 60 * 60;
    case Period::day:
        return 24 * 60 * 60;
    case Period::all:
        break;
    }
    return 0;
}

// The session's settings, on every connection. The store's statements are short and many
// servers' run at once: a parallel plan or a JIT compilation costs the others more than it saves
// (a rank's count, say, read off the index by one process rather than the table by three).
void prepareSession(PGconn* connection) {
    // The server's notices (a table that already exists, say) are no error; libpq would print
    // them on stderr.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    if (PQsetClientEncoding(connection, "UTF8") != 0) {
        throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
    }
    run(connection, "SET max_parallel_workers_per_gather = 0");
    run(connection, "SET jit = off");
}

// Raises the schema to the last migration, under a lock that makes a second server starting at
// the same moment wait, then find nothing left to do.
void migrate(PGconn* connection) {
    Transaction transaction(connection);
    run(connection, "SELECT pg_advisory_xact_lock($1)", Params().add(migrationLockKey));
    runScript(connection, schemaVersionTable);
    const Result current = run(connection, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
    const std::int64_t version = integerAt(current.get(), 0, 0);
    const auto latest = static_cast<std::int64_t>(std::size(migrations));
    if (version > latest) {
        throw StoreError("PostgreSQL: the database's schema version " + std::to_string(version) +
                         " is newer than this server's " + std::to_string(latest));
    }
    for (const Migration& migration : migrations) {
        if (migration.version > version) {
            runScript(connection, migration.sql);
            run(connection,
                "INSERT INTO schema_version (version, applied)"
                " VALUES ($1, EXTRACT(EPOCH FROM now())::BIGINT)",
                Params().add(migration.version));
        }
    }
    transaction.commit();
}

// The descriptor of a file written whole, then flushed, then renamed over its final name.
class FileDescriptor {
  public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    int get() const { return descriptor_; }
    int release() { return std::exchange(descriptor_, -1); }

  private:
    int descriptor_;
};

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

void writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw StoreError(systemError("backup: cannot write"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// One table's rows as COPY text, in a form psql reads back.
void copyTable(PGconn* connection, int descriptor, const char* table, const char* columns) {
    const std::string copyOut = std::string("COPY ") + table + " (" + columns + ") TO STDOUT";
    const Result started(PQexec(connection, copyOut.c_str()));
    if (!started || PQresultStatus(started.get()) != PGRES_COPY_OUT) {
        throw StoreError("PostgreSQL: " + trimmed(started ? PQresultErrorMessage(started.get())
                                                          : PQerrorMessage(connection)));
    }
    writeAll(descriptor, std::string("COPY ") + table + " (" + columns + ") FROM stdin;\n");
    for (;;) {
        char* row = nullptr;
        const int length = PQgetCopyData(connection, &row, 0);
        if (length < 0) {
            break;
        }
        std::unique_ptr<char, decltype(&PQfreemem)> owned(row, &PQfreemem);
        writeAll(descriptor, std::string_view(row, static_cast<std::size_t>(length)));
    }
    // The COPY's outcome, then a null result that ends the command.
    bool copied = false;
    std::string failure = trimmed(PQerrorMessage(connection));
    while (PGresult* finished = PQgetResult(connection)) {
        const Result owned(finished);
        copied = PQresultStatus(finished) == PGRES_COMMAND_OK;
        if (!copied) {
            failure = trimmed(PQresultErrorMessage(finished));
        }
    }
    if (!copied) {
        throw StoreError("PostgreSQL: " + failure);
    }
    writeAll(descriptor, "\\.\n\n");
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isTrue(const PGresult* result, int row, int column) {
    return std::strcmp(PQgetvalue(result, row, column), "t") == 0;
}

// The entries' scores counted in (1) or out (-1) at every level, inside the caller's
// transaction: a row's update adds to what another transaction committed, and the rows are taken
// in one order (their keys') by every transaction, so that two never wait for each other.
void countEntries(PGconn* connection, const std::vector<ScoreEntry>& entries, std::int64_t change) {
    std::map<std::tuple<std::string, int, int, std::int64_t>, std::int64_t> changes;
    for (const ScoreEntry& entry : entries) {
        for (int level = 0; level < scoreCountLevels; ++level) {
            changes[{entry.program, entry.rulesVersion, level,
                     scoreBucketOf(entry.score, level)}] += change;
        }
    }
    for (const auto& [key, amount] : changes) {
        const auto& [program, rulesVersion, level, bucket] = key;
        run(connection,
            "INSERT INTO score_counts (program, rules_version, level, bucket, n)"
            " VALUES ($1, $2, $3, $4, $5)"
            " ON CONFLICT (program, rules_version, level, bucket)"
            " DO UPDATE SET n = score_counts.n + excluded.n",
            Params().add(program).add(rulesVersion).add(level).add(bucket).add(amount));
    }
}

const char* const entryTableColumns =
    "id, program, name, score, level, frames, milliseconds, rules_version, received, game_key, "
    "replay, deleted, banned";

class PostgresStore final : public ScoreStore {
  public:
    explicit PostgresStore(Connection connection) : connection_(std::move(connection)) {}

    AddResult addEntry(const NewEntry& added) override {
        PGconn* connection = usable();
        const ScoreEntry& entry = added.entry;
        Transaction transaction(connection);
        // A ban of this name waits for this insert, or this insert sees the ban.
        run(connection, "SELECT pg_advisory_xact_lock_shared($1, hashtext($2))",
            Params().add(nameLockClass).add(entry.name));
        Params params;
        params.add(entry.program)
            .add(entry.name)
            .add(entry.score)
            .add(entry.level)
            .add(entry.frames)
            .add(entry.milliseconds)
            .add(entry.rulesVersion)
            .add(entry.received)
            .add(added.gameKey)
            .addBytes(added.replay);
        // Two servers entering the same game at once: the second's insert waits for the first's
        // commit, then does nothing, and its next statement sees the first's row.
        const Result inserted =
            run(connection,
                "INSERT INTO entries (program, name, score, level, frames, milliseconds,"
                " rules_version, received, game_key, replay, banned)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10,"
                " EXISTS (SELECT 1 FROM banned_names WHERE name = $2))"
                " ON CONFLICT (game_key) DO NOTHING"
                " RETURNING id, program, name, score, level, frames, milliseconds, rules_version,"
                " received, banned",
                params);
        AddResult result;
        if (std::optional<ScoreEntry> created = firstEntryOf(inserted.get())) {
            result.entry = *created;
            result.created = true;
            if (!isTrue(inserted.get(), 0, entryColumnCount)) {
                countEntries(connection, {*created}, 1);
            }
            run(connection,
                "INSERT INTO rules_versions (program, rules_version) VALUES ($1, $2)"
                " ON CONFLICT DO NOTHING",
                Params().add(entry.program).add(entry.rulesVersion));
        } else {
            const Result existing =
                run(connection,
                    "SELECT id, program, name, score, level, frames, milliseconds, rules_version,"
                    " received FROM entries WHERE game_key = $1",
                    Params().add(added.gameKey));
            std::optional<ScoreEntry> found = firstEntryOf(existing.get());
            if (!found) {
                throw StoreError("PostgreSQL: the game's entry is neither new nor there");
            }
            result.entry = *found;
        }
        transaction.commit();
        return result;
    }

    std::optional<ScoreEntry> findEntry(std::int64_t id) override {
        const Result found =
            run(usable(),
                "SELECT id, program, name, score, level, frames, milliseconds, rules_version,"
                " received FROM entries WHERE id = $1 AND NOT deleted AND NOT banned",
                Params().add(id));
        return firstEntryOf(found.get());
    }

    // One statement, so one snapshot: the counts above, and the visible entries of the same
    // score that came first (an index range).
    std::int64_t rankOf(const ScoreEntry& entry) override {
        std::string sql = "SELECT 1 + (SELECT COUNT(*) FROM entries"
                          " WHERE program = $1 AND rules_version = $2"
                          " AND NOT deleted AND NOT banned AND score = $3 AND id < $4)";
        Params params;
        params.add(entry.program).add(entry.rulesVersion).add(entry.score).add(entry.id);
        for (int level = 0; level < scoreCountLevels; ++level) {
            const RankRange range = rankRangeOf(entry.score, level);
            params.add(range.above).add(range.end);
            const std::size_t end = params.values.size();
            sql += " + (SELECT COALESCE(SUM(n), 0)::BIGINT FROM score_counts"
                   " WHERE program = $1 AND rules_version = $2 AND level = " +
                   std::to_string(level) + " AND bucket > $" + std::to_string(end - 1) +
                   "::BIGINT AND bucket < $" + std::to_string(end) + "::BIGINT)";
        }
        const Result counted = run(usable(), sql.c_str(), params);
        return integerAt(counted.get(), 0, 0);
    }

    // A page is found on the index alone (the period's filter reads the time of receipt kept in
    // it), then only its own rows are read from the table: a period that holds few entries
    // skips thousands of index entries without reading a row for each.
    std::vector<ScoreEntry> listScores(const ScoreQuery& query) override {
        Params params;
        params.add(query.program);
        std::string page =
            "SELECT id, score FROM entries WHERE program = $1 AND NOT deleted AND NOT banned";
        const auto next = [&params] { return placeholder('$', params.values.size()); };
        if (query.rulesVersion != 0) {
            params.add(query.rulesVersion);
            page += " AND rules_version = " + next();
        }
        if (query.period != Period::all) {
            params.add(query.now - secondsIn(query.period));
            page += " AND received >= " + next();
        }
        if (query.after) {
            // After the given entry in the order score DESC, id ASC; its score is looked up
            // first (an init plan), so that the index is entered at that score.
            params.add(*query.after);
            const std::string after = next();
            const std::string score = "(SELECT score FROM entries WHERE id = " + after + ")";
            page += " AND score <= " + score + " AND (score < " + score + " OR id > " + after + ")";
        }
        params.add(std::max(query.limit, 0));
        page += " ORDER BY score DESC, id LIMIT " + next();
        const std::string sql = "SELECT e.id, e.program, e.name, e.score, e.level, e.frames,"
                                " e.milliseconds, e.rules_version, e.received FROM (" +
                                page +
                                ") AS page JOIN entries e ON e.id = page.id"
                                " ORDER BY page.score DESC, page.id";
        const Result listed = run(usable(), sql.c_str(), params);
        return entriesOf(listed.get());
    }

    std::vector<ScoreEntry> listAround(std::int64_t id, int limit) override {
        PGconn* connection = usable();
        // The three reads see one moment of the table.
        Transaction transaction(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        const Result middle =
            run(connection,
                "SELECT id, program, name, score, level, frames, milliseconds, rules_version,"
                " received FROM entries WHERE id = $1 AND NOT deleted AND NOT banned",
                Params().add(id));
        const std::optional<ScoreEntry> entry = firstEntryOf(middle.get());
        if (!entry) {
            return {};
        }
        Params params;
        params.add(entry->program)
            .add(entry->rulesVersion)
            .add(entry->score)
            .add(entry->id)
            .add(std::max(limit, 0));
        const Result above = run(connection,
                                 "SELECT id, program, name, score, level, frames, milliseconds,"
                                 " rules_version, received FROM entries"
                                 " WHERE program = $1 AND rules_version = $2"
                                 " AND NOT deleted AND NOT banned"
                                 " AND score >= $3 AND (score > $3 OR id < $4)"
                                 " ORDER BY score, id DESC LIMIT $5",
                                 params);
        const Result below = run(connection,
                                 "SELECT id, program, name, score, level, frames, milliseconds,"
                                 " rules_version, received FROM entries"
                                 " WHERE program = $1 AND rules_version = $2"
                                 " AND NOT deleted AND NOT banned"
                                 " AND score <= $3 AND (score < $3 OR id > $4)"
                                 " ORDER BY score DESC, id LIMIT $5",
                                 params);
        transaction.commit();
        std::vector<ScoreEntry> around = entriesOf(above.get());
        std::reverse(around.begin(), around.end());
        around.push_back(*entry);
        const std::vector<ScoreEntry> after = entriesOf(below.get());
        around.insert(around.end(), after.begin(), after.end());
        return around;
    }

    std::optional<std::vector<std::uint8_t>> replayOf(std::int64_t id) override {
        const Result found =
            run(usable(), "SELECT replay FROM entries WHERE id = $1 AND NOT deleted AND NOT banned",
                Params().add(id), 1);
        if (PQntuples(found.get()) == 0) {
            return std::nullopt;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(PQgetvalue(found.get(), 0, 0));
        return std::vector<std::uint8_t>(bytes, bytes + PQgetlength(found.get(), 0, 0));
    }

    std::vector<std::uint16_t> listRulesVersions(const std::string& program) override {
        const Result listed = run(usable(),
                                  "SELECT rules_version FROM rules_versions WHERE program = $1"
                                  " ORDER BY rules_version DESC",
                                  Params().add(program));
        std::vector<std::uint16_t> versions;
        for (int row = 0; row < PQntuples(listed.get()); ++row) {
            versions.push_back(integerIn<std::uint16_t>(listed.get(), row, 0));
        }
        return versions;
    }

    bool deleteEntry(std::int64_t id) override {
        PGconn* connection = usable();
        Transaction transaction(connection);
        // The row as this update left it: a ban that came first has marked it (a ban waiting
        // for this update finds it deleted and leaves the counts alone).
        const Result updated = run(connection,
                                   "UPDATE entries SET deleted = true, replay = ''::BYTEA"
                                   " WHERE id = $1 AND NOT deleted"
                                   " RETURNING id, program, name, score, level, frames,"
                                   " milliseconds, rules_version, received, banned",
                                   Params().add(id));
        const bool deleted = PQntuples(updated.get()) == 1;
        if (deleted && !isTrue(updated.get(), 0, entryColumnCount)) {
            countEntries(connection, entriesOf(updated.get()), -1);
        }
        transaction.commit();
        return deleted;
    }

    void banName(const std::string& name) override {
        PGconn* connection = usable();
        Transaction transaction(connection);
        run(connection, "SELECT pg_advisory_xact_lock($1, hashtext($2))",
            Params().add(nameLockClass).add(name));
        run(connection,
            "INSERT INTO banned_names (name, banned) VALUES ($1, EXTRACT(EPOCH FROM now())::BIGINT)"
            " ON CONFLICT (name) DO NOTHING",
            Params().add(name));
        const Result hidden =
            run(connection,
                "UPDATE entries SET banned = true WHERE name = $1 AND NOT banned"
                " RETURNING id, program, name, score, level, frames, milliseconds, rules_version,"
                " received, deleted",
                Params().add(name));
        std::vector<ScoreEntry> shown;
        for (int row = 0; row < PQntuples(hidden.get()); ++row) {
            if (!isTrue(hidden.get(), row, entryColumnCount)) {
                shown.push_back(entryAt(hidden.get(), row));
            }
        }
        countEntries(connection, shown, -1);
        transaction.commit();
    }

    bool isBanned(const std::string& name) override {
        const Result found =
            run(usable(), "SELECT 1 FROM banned_names WHERE name = $1", Params().add(name));
        return PQntuples(found.get()) > 0;
    }

    // The schema's steps up to the database's version, then each table's rows read in one
    // snapshot, as one transaction of SQL that psql restores into an empty database. Written to
    // a temporary file beside the target, flushed, then renamed: a backup is whole or absent.
    void backupTo(const std::string& path) override {
        PGconn* connection = usable();
        std::string temporary = path + ".XXXXXX";
        FileDescriptor file(::mkstemp(temporary.data()));
        if (file.get() < 0) {
            throw StoreError(systemError("backup: cannot create a file beside " + path));
        }
        try {
            Transaction transaction(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
            const Result versions =
                run(connection, "SELECT COALESCE(MAX(version), 0), "
                                "(SELECT MAX(id) FROM entries) FROM schema_version");
            const std::int64_t version = integerAt(versions.get(), 0, 0);
            writeAll(file.get(), "-- hemorune-scores backup: psql -v ON_ERROR_STOP=1 -f FILE\n"
                                 "SET client_encoding = 'UTF8';\n"
                                 "BEGIN;\n");
            writeAll(file.get(), schemaVersionTable);
            for (const Migration& migration : migrations) {
                if (migration.version <= version) {
                    writeAll(file.get(), migration.sql);
                }
            }
            copyTable(connection, file.get(), "schema_version", "version, applied");
            copyTable(connection, file.get(), "entries", entryTableColumns);
            copyTable(connection, file.get(), "banned_names", "name, banned");
            copyTable(connection, file.get(), "rules_versions", "program, rules_version");
            copyTable(connection, file.get(), "score_counts",
                      "program, rules_version, level, bucket, n");
            if (!PQgetisnull(versions.get(), 0, 1)) {
                // The restored database numbers its next entry after the last one copied.
                writeAll(file.get(), "SELECT setval(pg_get_serial_sequence('entries', 'id'), " +
                                         std::to_string(integerAt(versions.get(), 0, 1)) + ");\n");
            }
            writeAll(file.get(), "COMMIT;\n");
            transaction.commit();
            if (::fsync(file.get()) != 0) {
                throw StoreError(systemError("backup: cannot flush " + temporary));
            }
            if (::close(file.release()) != 0) {
                throw StoreError(systemError("backup: cannot close " + temporary));
            }
            if (::rename(temporary.c_str(), path.c_str()) != 0) {
                throw StoreError(systemError("backup: cannot rename to " + path));
            }
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
        const FileDescriptor folder(::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY));
        if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
            throw StoreError(systemError("backup: cannot flush the folder of " + path));
        }
    }

  private:
    // A connection lost (the database restarted, say) is made again before the next call.
    PGconn* usable() {
        PGconn* connection = connection_.get();
        if (PQstatus(connection) != CONNECTION_OK) {
            PQreset(connection);
            if (PQstatus(connection) != CONNECTION_OK) {
                throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(connection)));
            }
            prepareSession(connection);
        }
        return connection;
    }

    Connection connection_;
};

} // namespace

std::unique_ptr<ScoreStore> openPostgresStore(const std::string& url) {
    Connection connection(PQconnectdb(url.c_str()));
    if (!connection) {
        throw StoreError("PostgreSQL: out of memory");
    }
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw StoreError("PostgreSQL: " + trimmed(PQerrorMessage(connection.get())));
    }
    prepareSession(connection.get());
    migrate(connection.get());
    return std::make_unique<PostgresStore>(std::move(connection));
}
