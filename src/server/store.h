// The score server's store: the entered games and the banned names, in SQLite (one file, the
// default) or PostgreSQL (several servers sharing one database). Both keep the same schema, raised
// by numbered migrations at open. Every call is a complete transaction: when it returns, what it
// wrote is durable (SQLite in WAL with synchronous=FULL, PostgreSQL's commit).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// One entered game: the figures are the server's own re-run's, never the client's.
struct ScoreEntry {
    std::int64_t id = 0;
    std::string program; // "hemorune" or "hemorune-wide"
    std::string name;
    std::int32_t score = 0;
    std::int32_t level = 0;
    std::uint32_t frames = 0;
    std::uint32_t milliseconds = 0; // the game's time on its own clock
    std::uint16_t rulesVersion = 0;
    std::int64_t received = 0; // the server's time of receipt, seconds since 1970 (UTC)
};

// A new entry: what the re-run gave, the replay's bytes, and the key of its journal content (the
// same game sent again, whatever its file's bytes, has the same key).
struct NewEntry {
    ScoreEntry entry;                 // id ignored
    std::string gameKey;              // 64 hex digits (SHA-256)
    std::vector<std::uint8_t> replay; // the file as received
};

struct AddResult {
    ScoreEntry entry;
    bool created = false; // false: the same game was already entered, this is its entry
};

enum class Period { all, week, day };

struct ScoreQuery {
    std::string program;
    Period period = Period::all;
    std::int64_t now = 0; // the period is counted back from here
    int limit = 10;
    // Keyset page: the entries after this one in the table's order (score, then earlier id).
    std::optional<std::int64_t> after;
    // Entries of this rules version and no other; 0 for every version.
    std::uint16_t rulesVersion = 0;
};

class ScoreStore {
  public:
    virtual ~ScoreStore() = default;
    // Enters a game, or finds the one with the same key: one transaction.
    virtual AddResult addEntry(const NewEntry& entry) = 0;
    virtual std::optional<ScoreEntry> findEntry(std::int64_t id) = 0;
    // 1 for the best entry of its program and rules version (banned names and deleted entries
    // left out); the order is the score, then the earlier entry first.
    virtual std::int64_t rankOf(const ScoreEntry& entry) = 0;
    virtual std::vector<ScoreEntry> listScores(const ScoreQuery& query) = 0;
    // The entry's neighbours on its program's all-time table: `limit` above, itself, `limit` below.
    virtual std::vector<ScoreEntry> listAround(std::int64_t id, int limit) = 0;
    virtual std::optional<std::vector<std::uint8_t>> replayOf(std::int64_t id) = 0;
    // The rules versions of the program's entries, newest first: the tables the scores page shows
    // (entries of an older version are kept, apart from the build's own).
    virtual std::vector<std::uint16_t> listRulesVersions(const std::string& program) = 0;
    // false when there was no such entry.
    virtual bool deleteEntry(std::int64_t id) = 0;
    // Hides the name's entries from every table and refuses its later games.
    virtual void banName(const std::string& name) = 0;
    virtual bool isBanned(const std::string& name) = 0;
    // A consistent copy while serving: an SQLite database file, or for PostgreSQL a file of SQL.
    virtual void backupTo(const std::string& path) = 0;
};

// Both stores keep, beside the entries, the number of shown entries of each score at four
// widths: each score alone (level 0), then 256, 256^2 and 256^3 scores a count (levels 1 to 3).
// A rank is 1, plus the counts above the entry's score: of level 3 above its span of level 3, of
// each lower level above its span of that level inside its span of the level above (each at most
// 256 counts, whatever the scores), plus the entries of its own score that came first.
constexpr int scoreCountLevels = 4;
constexpr int scoreCountShift = 8;

// The count of `level` that holds the score.
constexpr std::int64_t scoreBucketOf(std::int32_t score, int level) {
    return std::int64_t{score} >> (scoreCountShift * level);
}

// For each level, the counts that hold higher scores than `score` and no score another level
// counts: the buckets strictly between `above` and `end` (level 3's with no end).
struct RankRange {
    std::int64_t above = 0;
    std::int64_t end = 0;
};
constexpr RankRange rankRangeOf(std::int32_t score, int level) {
    const std::int64_t end = level + 1 < scoreCountLevels
                                 ? (scoreBucketOf(score, level + 1) + 1) << scoreCountShift
                                 : std::int64_t{1} << 62;
    return {scoreBucketOf(score, level), end};
}

// Thrown for anything the database refuses or cannot do; its text is for the server's log only.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is an SQLite file.
// Runs the migrations the database lacks (one server at a time: PostgreSQL takes an advisory
// lock for it). One store per thread: a store is not shared between threads.
std::unique_ptr<ScoreStore> openScoreStore(const std::string& database);
