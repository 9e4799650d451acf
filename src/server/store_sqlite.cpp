/*
 * Keeps the score table in one SQLite file. The constructor opens the file, switches it to WAL
 * mode, makes every commit reach the disk, and raises the schema with the numbered migrations.
 * Each change of what is shown (addEntry, deleteEntry, banName) runs inside a BEGIN IMMEDIATE
 * Transaction. In that same transaction, countEntry adds to or takes from score_counts, so the
 * counts always match the shown rows that rankOf adds up. Reads go through Statement, which binds
 * numbered parameters and turns SQLite errors into StoreError. backupTo copies the live database
 * with the backup API into a side file, then renames it over the destination.
 */
#include "server/store_sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

// A numbered parameter of a statement ("?5", "$5"), built by appending: GCC 12 at -O3 warns,
// falsely, of overlapping copies (-Wrestrict) when a one-character literal is added to a
// temporary string.
std::string placeholder(char mark, std::size_t number) {
    // Example: placeholder('?', 12) gives "?12"; rankOf uses this to number the bounds of its last
    // level.
    std::string text(1, mark);
    text += std::to_string(number);
    return text;
}

// An entry is shown, hidden with its banned name, or deleted (its row kept, so the same game
// sent again is known; its replay dropped).
constexpr int entryShown = 0;
// Stored in entries.hidden. Only entryShown rows appear in the partial indexes, in the counts and
// in every read except the game_key lookup.
constexpr int entryBanned = 1;
constexpr int entryDeleted = 2;

// The schema, one numbered step at a time: a database at version N runs steps N+1 onwards, each
// in the transaction that records its number. Never edit a step once released; add one.
// The table's indexes hold only shown entries, in the table's order (score, then the earlier
// entry) with the time of receipt for the periods: one by program and rules version, one by
// program alone for the tables of every version; every list, page, rank and neighbourhood is
// read from them.
// The counts of shown entries by score (store.h) are kept by the same transactions that change
// what is shown.
constexpr std::array<std::string_view, 3> migrations = {
    R"(CREATE TABLE entries (
           id INTEGER PRIMARY KEY,
           game_key TEXT NOT NULL UNIQUE,
           program TEXT NOT NULL,
           name TEXT NOT NULL,
           score INTEGER NOT NULL,
           level INTEGER NOT NULL,
           frames INTEGER NOT NULL,
           milliseconds INTEGER NOT NULL,
           rules_version INTEGER NOT NULL,
           received INTEGER NOT NULL,
           hidden INTEGER NOT NULL DEFAULT 0);
       CREATE INDEX entries_table ON entries (program, rules_version, score DESC, id, received)
           WHERE hidden = 0;
       CREATE INDEX entries_name ON entries (name);
       CREATE TABLE replays (id INTEGER PRIMARY KEY, bytes BLOB NOT NULL);
       CREATE TABLE banned_names (name TEXT PRIMARY KEY) WITHOUT ROWID;
       CREATE TABLE rules_versions (program TEXT NOT NULL, rules_version INTEGER NOT NULL,
           PRIMARY KEY (program, rules_version)) WITHOUT ROWID;)",
    R"(CREATE INDEX entries_all_versions ON entries (program, score DESC, id, received)
           WHERE hidden = 0;)",
    R"(CREATE TABLE score_counts (program TEXT NOT NULL, rules_version INTEGER NOT NULL,
           level INTEGER NOT NULL, bucket INTEGER NOT NULL, n INTEGER NOT NULL,
           PRIMARY KEY (program, rules_version, level, bucket)) WITHOUT ROWID;
       INSERT INTO score_counts SELECT program, rules_version, 0, score, count(*)
           FROM entries WHERE hidden = 0 GROUP BY program, rules_version, score;
       INSERT INTO score_counts SELECT program, rules_version, 1, score >> 8, count(*)
           FROM entries WHERE hidden = 0 GROUP BY program, rules_version, score >> 8;
       INSERT INTO score_counts SELECT program, rules_version, 2, score >> 16, count(*)
           FROM entries WHERE hidden = 0 GROUP BY program, rules_version, score >> 16;
       INSERT INTO score_counts SELECT program, rules_version, 3, score >> 24, count(*)
           FROM entries WHERE hidden = 0 GROUP BY program, rules_version, score >> 24;)"};
// The third migration writes the shifts 8, 16 and 24 and the four levels into its SQL. Changing
// either constant means adding a new migration that rebuilds score_counts.
static_assert(scoreCountShift == 8 && scoreCountLevels == 4, "the counts' migration's widths");

// entryFrom reads these columns by position, so this order and its indexes 0 to 8 must change
// together.
constexpr const char* entryColumns =
    "id, program, name, score, level, frames, milliseconds, rules_version, received";

// Waiting for another writer: a commit takes milliseconds, so this is far beyond any queue.
constexpr int busyMilliseconds = 10000;

// Owns one prepared statement and finalizes it when destroyed; it cannot be copied. It borrows the
// connection and never closes it.
class Statement {
  public:
    // The whole string is compiled as one statement; any text after its first statement is
    // ignored.
    Statement(sqlite3* db, const std::string& sql) : db(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement,
                               nullptr) != SQLITE_OK) {
            throw StoreError(std::string("SQLite cannot prepare a statement: ") +
                             sqlite3_errmsg(db));
        }
    }
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(statement, index, value));
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be bound.
    Statement& bind(int index, const std::string& value) {
        check(sqlite3_bind_text(statement, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // SQLITE_STATIC does not copy: the vector must stay alive and unchanged until the statement
    // has run. addEntry binds added.replay, which outlives its run().
    Statement& bindBlob(int index, const std::vector<std::uint8_t>& bytes) {
        check(sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC));
        return *this;
    }
    // true: a row is ready.
    bool step() {
        // SQLITE_DONE ends the loop of every caller. Any other result, for example a constraint
        // failure or a busy timeout, becomes a StoreError, and the caller's Transaction then rolls
        // back.
        const int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result == SQLITE_DONE) {
            return false;
        }
        throw StoreError(std::string("SQLite: ") + sqlite3_errmsg(db));
    }
    void run() {
        while (step()) {
        }
    }
    // Valid only after step() has returned true.
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement, column); }
    std::string text(int column) const {
        const auto* bytes = sqlite3_column_text(statement, column);
        // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so
        // embedded zero bytes are kept.
        return bytes == nullptr
                   ? std::string()
                   : std::string(reinterpret_cast<const char*>(bytes),
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    std::vector<std::uint8_t> blob(int column) const {
        const auto* bytes =
            static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        // A NULL or zero-length blob gives an empty vector.
        return bytes == nullptr ? std::vector<std::uint8_t>()
                                : std::vector<std::uint8_t>(bytes, bytes + size);
    }

  private:
    void check(int result) const {
        if (result != SQLITE_OK) {
            throw StoreError(std::string("SQLite cannot bind a value: ") + sqlite3_errmsg(db));
        }
    }
    sqlite3* db;
    sqlite3_stmt* statement = nullptr;
};

// Column numbers follow entryColumns. The narrowing casts rely on the values having been written
// from these same field types.
ScoreEntry entryFrom(const Statement& row) {
    ScoreEntry entry;
    entry.id = row.integer(0);
    entry.program = row.text(1);
    entry.name = row.text(2);
    entry.score = static_cast<std::int32_t>(row.integer(3));
    entry.level = static_cast<std::int32_t>(row.integer(4));
    entry.frames = static_cast<std::uint32_t>(row.integer(5));
    entry.milliseconds = static_cast<std::uint32_t>(row.integer(6));
    entry.rulesVersion = static_cast<std::uint16_t>(row.integer(7));
    entry.received = row.integer(8);
    return entry;
}

std::vector<ScoreEntry> entriesFrom(Statement& rows) {
    std::vector<ScoreEntry> entries;
    while (rows.step()) {
        entries.push_back(entryFrom(rows));
    }
    return entries;
}

// Earliest receipt time still inside the period, in the same seconds as query.now. Example: now
// 1,000,000 with Period::day gives 913,600. Period::all gives the lowest int64, so every row
// passes.
std::int64_t periodStart(const ScoreQuery& query) {
    switch (query.period) {
    case Period::day:
        return query.now - 24 * 3600;
    case Period::week:
        return query.now - 7 * 24 * 3600;
    case Period::all:
        break;
    }
    return std::numeric_limits<std::int64_t>::min();
}

class SqliteStore : public ScoreStore {
  public:
    explicit SqliteStore(const std::string& path) {
        // NOMUTEX puts the connection in multi-thread mode: SQLite does not serialize it, so one
        // store must not be used by two threads at once.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // On failure SQLite may still hand back a handle, which must be closed.
            // sqlite3_close(nullptr) does nothing.
            const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw StoreError("SQLite cannot open " + path + ": " + why);
        }
        try {
            // A writer blocked by another connection, including another process, retries for up to
            // busyMilliseconds before SQLITE_BUSY is returned.
            sqlite3_busy_timeout(db, busyMilliseconds);
            putInWalMode(path);
            // Every commit reaches the disk before it returns: what was acknowledged stays.
            execute("PRAGMA synchronous=FULL");
            migrate();
        } catch (...) {
            // The destructor does not run when a constructor throws, so the handle is closed here.
            sqlite3_close(db);
            throw;
        }
    }
    ~SqliteStore() override { sqlite3_close(db); }
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    AddResult addEntry(const NewEntry& added) override {
        // Taking the write lock before the game_key lookup means two servers sending the same game
        // cannot both miss it and both insert. The unique game_key would reject the second insert
        // anyway.
        Transaction transaction(*this);
        AddResult result;
        {
            Statement same(db, std::string("SELECT ") + entryColumns +
                                   " FROM entries WHERE game_key = ?1");
            same.bind(1, added.gameKey);
            // A game already stored, even deleted or banned, returns its existing row, and nothing
            // is inserted. The read-only transaction is committed only to release the lock.
            if (same.step()) {
                result.entry = entryFrom(same);
                transaction.commit();
                return result;
            }
        }
        const ScoreEntry& entry = added.entry;
        // An entry under a banned name is stored hidden from the start and stays out of the
        // counts.
        const int hidden = isBanned(entry.name) ? entryBanned : entryShown;
        Statement insert(db, "INSERT INTO entries (game_key, program, name, score, level, frames, "
                             "milliseconds, rules_version, received, hidden) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        insert.bind(1, added.gameKey)
            .bind(2, entry.program)
            .bind(3, entry.name)
            .bind(4, entry.score)
            .bind(5, entry.level)
            .bind(6, std::int64_t{entry.frames})
            .bind(7, std::int64_t{entry.milliseconds})
            .bind(8, std::int64_t{entry.rulesVersion})
            .bind(9, entry.received)
            .bind(10, hidden);
        insert.run();
        if (hidden == entryShown) {
            countEntry(entry, 1);
        }
        result.entry = entry;
        // Valid here because no other insert has run on this connection since the entries insert.
        result.entry.id = sqlite3_last_insert_rowid(db);
        result.created = true;
        Statement replay(db, "INSERT INTO replays (id, bytes) VALUES (?1, ?2)");
        // The replay row shares the entry's id, which lets replayOf join it and deleteEntry drop
        // it.
        replay.bind(1, result.entry.id).bindBlob(2, added.replay).run();
        Statement version(db, "INSERT OR IGNORE INTO rules_versions (program, rules_version) "
                              "VALUES (?1, ?2)");
        // The first entry of a program and rules version registers that version. Hidden entries
        // register it too, and nothing removes it later.
        version.bind(1, entry.program).bind(2, std::int64_t{entry.rulesVersion}).run();
        transaction.commit();
        return result;
    }

    std::optional<ScoreEntry> findEntry(std::int64_t id) override {
        Statement row(db, std::string("SELECT ") + entryColumns +
                              " FROM entries WHERE id = ?1 AND hidden = 0");
        row.bind(1, id);
        if (!row.step()) {
            return std::nullopt;
        }
        return entryFrom(row);
    }

    // One statement, so one snapshot: the counts above, and the entries of the same score that
    // came first (an index range).
    std::int64_t rankOf(const ScoreEntry& entry) override {
        // The rank is 1, plus the shown entries with the same score and a smaller id (they come
        // first in the table order), plus the bucket counts that rankRangeOf selects at each
        // level. Placeholders ?1 to ?4 are the entry's fields. Level L uses ?(5+2L) and ?(6+2L):
        // level 0 uses ?5 and ?6, level 3 uses ?11 and ?12.
        std::string sql = "SELECT 1 + (SELECT count(*) FROM entries WHERE program = ?1 AND "
                          "rules_version = ?2 AND hidden = 0 AND score = ?3 AND id < ?4)";
        for (int level = 0; level < scoreCountLevels; ++level) {
            const std::string above = placeholder('?', 5 + 2 * level);
            const std::string end = placeholder('?', 6 + 2 * level);
            sql += " + (SELECT coalesce(sum(n), 0) FROM score_counts WHERE program = ?1 AND "
                   "rules_version = ?2 AND level = " +
                   std::to_string(level) + " AND bucket > " + above + " AND bucket < " + end + ")";
        }
        Statement count(db, sql);
        count.bind(1, entry.program)
            .bind(2, std::int64_t{entry.rulesVersion})
            .bind(3, entry.score)
            .bind(4, entry.id);
        for (int level = 0; level < scoreCountLevels; ++level) {
            // Both bounds are strict (bucket > above AND bucket < end), so only the buckets
            // between them are summed at this level.
            const RankRange range = rankRangeOf(entry.score, level);
            count.bind(5 + 2 * level, range.above).bind(6 + 2 * level, range.end);
        }
        // An aggregate always gives exactly one row, so the result of step() is not checked.
        count.step();
        return count.integer(0);
    }

    std::vector<ScoreEntry> listScores(const ScoreQuery& query) override {
        // Keyset paging: query.after is the id of the last row of the previous page. With no
        // cursor, score < max always holds, so every score passes.
        std::int64_t afterScore = std::numeric_limits<std::int64_t>::max();
        std::int64_t afterId = 0;
        if (query.after) {
            Statement after(db, "SELECT score FROM entries WHERE id = ?1");
            after.bind(1, *query.after);
            // A cursor id with no row ends the listing with an empty page.
            if (!after.step()) {
                return {};
            }
            afterScore = after.integer(0);
            afterId = *query.after;
        }
        std::string sql = std::string("SELECT ") + entryColumns +
                          " FROM entries WHERE program = ?1 AND hidden = 0 AND received >= ?3 "
                          "AND score <= ?4 AND (score < ?4 OR id > ?5) ";
        // A rulesVersion of 0 means every version, so the filter and its ?2 binding are left out
        // together. The statement then reads the entries_all_versions index.
        if (query.rulesVersion != 0) {
            sql += "AND rules_version = ?2 ";
        }
        sql += "ORDER BY score DESC, id LIMIT ?6";
        Statement rows(db, sql);
        rows.bind(1, query.program)
            .bind(3, periodStart(query))
            .bind(4, afterScore)
            .bind(5, afterId)
            .bind(6, query.limit);
        if (query.rulesVersion != 0) {
            rows.bind(2, std::int64_t{query.rulesVersion});
        }
        return entriesFrom(rows);
    }

    std::vector<ScoreEntry> listAround(std::int64_t id, int limit) override {
        const std::optional<ScoreEntry> middle = findEntry(id);
        if (!middle) {
            return {};
        }
        // The neighbours share the middle entry's program and rules version. The result holds up
        // to limit rows above, the entry itself, and up to limit rows below.
        const std::string where = " FROM entries WHERE program = ?1 AND rules_version = ?2 AND "
                                  "hidden = 0 AND ";
        // Ascending order takes the rows nearest the middle first. Example with limit 2 and scores
        // 1000, 950, 900 (middle), 850: this gives 950, 1000, which the reverse below turns into
        // table order.
        Statement above(db, std::string("SELECT ") + entryColumns + where +
                                "score >= ?3 AND (score > ?3 OR id < ?4) "
                                "ORDER BY score, id DESC LIMIT ?5");
        Statement below(db, std::string("SELECT ") + entryColumns + where +
                                "score <= ?3 AND (score < ?3 OR id > ?4) "
                                "ORDER BY score DESC, id LIMIT ?5");
        // Both statements take the same five parameters, so they are bound in one loop.
        for (Statement* rows : {&above, &below}) {
            rows->bind(1, middle->program)
                .bind(2, std::int64_t{middle->rulesVersion})
                .bind(3, middle->score)
                .bind(4, middle->id)
                .bind(5, limit);
        }
        std::vector<ScoreEntry> around = entriesFrom(above);
        std::reverse(around.begin(), around.end());
        around.push_back(*middle);
        for (ScoreEntry& entry : entriesFrom(below)) {
            around.push_back(std::move(entry));
        }
        return around;
    }

    // The join with hidden = 0 withholds the replays of banned entries, whose replay rows are
    // kept.
    std::optional<std::vector<std::uint8_t>> replayOf(std::int64_t id) override {
        Statement row(db, "SELECT replays.bytes FROM replays JOIN entries USING (id) "
                          "WHERE id = ?1 AND entries.hidden = 0");
        row.bind(1, id);
        if (!row.step()) {
            return std::nullopt;
        }
        return row.blob(0);
    }

    std::vector<std::uint16_t> listRulesVersions(const std::string& program) override {
        Statement rows(db, "SELECT rules_version FROM rules_versions WHERE program = ?1 "
                           "ORDER BY rules_version DESC");
        rows.bind(1, program);
        std::vector<std::uint16_t> versions;
        while (rows.step()) {
            versions.push_back(static_cast<std::uint16_t>(rows.integer(0)));
        }
        return versions;
    }

    bool deleteEntry(std::int64_t id) override {
        // findEntry returns only shown entries, so an entry already banned or deleted (and already
        // out of the counts) is not counted out twice.
        Transaction transaction(*this);
        // Shown until now: it leaves the counts.
        if (const std::optional<ScoreEntry> shown = findEntry(id)) {
            countEntry(*shown, -1);
        }
        // hidden <> ?2 makes a second delete change nothing. It then returns false, while the
        // replay delete below still runs harmlessly.
        Statement flag(db, "UPDATE entries SET hidden = ?2 WHERE id = ?1 AND hidden <> ?2");
        flag.bind(1, id).bind(2, entryDeleted).run();
        const bool deleted = sqlite3_changes(db) > 0;
        Statement replay(db, "DELETE FROM replays WHERE id = ?1");
        replay.bind(1, id).run();
        transaction.commit();
        return deleted;
    }

    void banName(const std::string& name) override {
        Transaction transaction(*this);
        Statement ban(db, "INSERT OR IGNORE INTO banned_names (name) VALUES (?1)");
        ban.bind(1, name).run();
        // The shown rows are read and counted out before the update hides them. Read afterwards,
        // they would no longer match hidden = 0.
        Statement shown(db, std::string("SELECT ") + entryColumns +
                                " FROM entries WHERE name = ?1 AND hidden = ?2");
        shown.bind(1, name).bind(2, entryShown);
        for (const ScoreEntry& entry : entriesFrom(shown)) {
            countEntry(entry, -1);
        }
        // Only shown entries become banned; deleted ones keep entryDeleted.
        Statement hide(db, "UPDATE entries SET hidden = ?2 WHERE name = ?1 AND hidden = ?3");
        hide.bind(1, name).bind(2, entryBanned).bind(3, entryShown).run();
        transaction.commit();
    }

    bool isBanned(const std::string& name) override {
        Statement row(db, "SELECT 1 FROM banned_names WHERE name = ?1");
        row.bind(1, name);
        return row.step();
    }

    void backupTo(const std::string& path) override {
        // Written beside the destination and renamed over it: a copy is whole or absent.
        const std::string partial = path + ".partial";
        // Any partial copy left by an earlier failed attempt is removed first, so the backup
        // starts from an empty file.
        std::remove(partial.c_str());
        sqlite3* copy = nullptr;
        if (sqlite3_open_v2(partial.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            const std::string why = copy != nullptr ? sqlite3_errmsg(copy) : "out of memory";
            sqlite3_close(copy);
            throw StoreError("SQLite cannot create " + partial + ": " + why);
        }
        sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db, "main");
        int result = SQLITE_ERROR;
        if (backup != nullptr) {
            // In one step: a read transaction of the source, which WAL lets writers go on beside.
            do {
                // -1 copies every remaining page in one step. Busy or locked results wait 50 ms
                // and try again; SQLITE_DONE or any error ends the loop.
                result = sqlite3_backup_step(backup, -1);
                if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
                    sqlite3_sleep(50);
                }
            } while (result == SQLITE_OK || result == SQLITE_BUSY || result == SQLITE_LOCKED);
            sqlite3_backup_finish(backup);
        }
        // The message is read before closing, because the handle is gone afterwards.
        const std::string why = sqlite3_errmsg(copy);
        const bool closed = sqlite3_close(copy) == SQLITE_OK;
        // A copy that did not finish or did not close cleanly is discarded, and the destination is
        // left as it was.
        if (result != SQLITE_DONE || !closed) {
            std::remove(partial.c_str());
            throw StoreError("SQLite cannot copy the database to " + partial + ": " + why);
        }
        if (std::rename(partial.c_str(), path.c_str()) != 0) {
            std::remove(partial.c_str());
            throw StoreError("cannot rename " + partial + " to " + path);
        }
    }

  private:
    // BEGIN IMMEDIATE: the write lock from the start, so two writers wait rather than fail.
    class Transaction {
      public:
        explicit Transaction(SqliteStore& store) : store(store) {
            store.execute("BEGIN IMMEDIATE");
        }
        // Any exception thrown before commit() rolls back everything since BEGIN, including
        // changes to the counts.
        ~Transaction() {
            if (!committed) {
                sqlite3_exec(store.db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit() {
            // committed is set only after COMMIT succeeds. A failed COMMIT throws, and the
            // destructor then rolls back.
            store.execute("COMMIT");
            committed = true;
        }

      private:
        SqliteStore& store;
        bool committed = false;
    };

    // Another connection opening the new file at the same moment can make the switch answer
    // "busy" at once, without the busy handler's wait: it is tried again for as long.
    void putInWalMode(const std::string& path) {
        // Retries every 10 ms until busyMilliseconds have passed, about a thousand attempts.
        constexpr int pause = 10;
        for (int waited = 0;; waited += pause) {
            const int result =
                sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (result == SQLITE_OK) {
                break;
            }
            // The mask reduces extended result codes to their primary code, so every busy variant
            // is retried.
            if ((result & 0xff) != SQLITE_BUSY || waited >= busyMilliseconds) {
                throw StoreError("SQLite cannot put " + path +
                                 " in WAL mode: " + sqlite3_errmsg(db));
            }
            sqlite3_sleep(pause);
        }
        Statement mode(db, "PRAGMA journal_mode");
        if (!mode.step() || mode.text(0) != "wal") {
            throw StoreError("SQLite cannot put " + path + " in WAL mode");
        }
    }

    // The entry's score counted in (1) or out (-1) at every level, inside the caller's
    // transaction.
    void countEntry(const ScoreEntry& entry, std::int64_t change) {
        // Builds one upsert with a row per level, for example level 3 as (?1, ?2, 3, ?7, ?3). ?3
        // is the change: it is the n of a new bucket row and is added to an existing one. Rows
        // whose count falls to zero are kept.
        std::string sql = "INSERT INTO score_counts (program, rules_version, level, bucket, n) "
                          "VALUES ";
        for (int level = 0; level < scoreCountLevels; ++level) {
            sql += (level > 0 ? ", (?1, ?2, " : "(?1, ?2, ") + std::to_string(level) + ", ?" +
                   std::to_string(4 + level) + ", ?3)";
        }
        sql += " ON CONFLICT (program, rules_version, level, bucket) "
               "DO UPDATE SET n = score_counts.n + excluded.n";
        Statement count(db, sql);
        count.bind(1, entry.program).bind(2, std::int64_t{entry.rulesVersion}).bind(3, change);
        for (int level = 0; level < scoreCountLevels; ++level) {
            // The buckets written here must be the ones the third migration built (score shifted
            // right 8 bits per level), or rankOf's sums go wrong.
            count.bind(4 + level, scoreBucketOf(entry.score, level));
        }
        count.run();
    }

    // sqlite3_exec runs every statement in the string, which the multi-statement migrations rely
    // on.
    void execute(const char* sql) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message != nullptr ? message : sqlite3_errmsg(db);
            sqlite3_free(message);
            throw StoreError("SQLite: " + why);
        }
    }

    // schema_version holds a single row, and a new database starts it at 0. All pending steps and
    // their version updates share one transaction, so a failing step leaves the database at its
    // previous version.
    void migrate() {
        Transaction transaction(*this);
        execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        std::int64_t version = 0;
        {
            Statement row(db, "SELECT version FROM schema_version");
            if (row.step()) {
                version = row.integer(0);
            } else {
                execute("INSERT INTO schema_version (version) VALUES (0)");
            }
        }
        // A database raised by a newer server is refused rather than used with a schema this code
        // does not know.
        if (version > static_cast<std::int64_t>(migrations.size())) {
            throw StoreError("the database's schema version " + std::to_string(version) +
                             " is newer than this server's " + std::to_string(migrations.size()));
        }
        for (auto step = static_cast<std::size_t>(version); step < migrations.size(); ++step) {
            execute(std::string(migrations[step]).c_str());
            Statement record(db, "UPDATE schema_version SET version = ?1");
            record.bind(1, static_cast<std::int64_t>(step + 1)).run();
        }
        transaction.commit();
    }

    sqlite3* db = nullptr;
};

} // namespace

std::unique_ptr<ScoreStore> openSqliteStore(const std::string& path) {
    return std::make_unique<SqliteStore>(path);
}
