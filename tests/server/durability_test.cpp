// Nothing acknowledged is lost: a burst of games, the server killed in its middle, a restart on
// the same database: every game answered 201 is there, and the database is whole.
#include "server/server_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

TEST(Durability, EveryAcknowledgedGameSurvivesAKill) {
    TestFolder folder;
    const TestDatabase testDatabase(folder);
    const std::string& database = testDatabase.location();
    // Made before the burst, so that the burst is only submissions.
    std::vector<std::vector<std::uint8_t>> games;
    for (std::uint32_t seed = 100; seed < 160; ++seed) {
        games.push_back(robotGame(seed, 60 + seed % 7 * 40));
    }
    std::vector<std::int64_t> acknowledged;
    {
        ServerProcess server(database, {"--submissions-per-minute", "100000", "--queue", "64"});
        std::mutex mutex;
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> senders;
        for (int sender = 0; sender < 4; ++sender) {
            senders.emplace_back([&] {
                for (std::size_t i = next++; i < games.size(); i = next++) {
                    const Reply reply = submit(server.port(), games[i]);
                    if (reply.status == 201) {
                        const std::lock_guard lock(mutex);
                        acknowledged.push_back(reply.json()["id"]);
                    }
                }
            });
        }
        // Killed once a third is in.
        for (;;) {
            {
                const std::lock_guard lock(mutex);
                if (acknowledged.size() >= games.size() / 3) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(server.stop(SIGKILL), -SIGKILL);
        for (std::thread& sender : senders) {
            sender.join();
        }
    }
    ASSERT_LT(acknowledged.size(), games.size()) << "the kill came after the burst";

    if (testDatabaseIsSqlite(database)) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    ServerProcess restarted(database, {"--submissions-per-minute", "100000"});
    for (const std::int64_t id : acknowledged) {
        const Reply replay =
            request(restarted.port(), "GET", "/api/games/" + std::to_string(id) + "/replay");
        EXPECT_EQ(replay.status, 200) << "entry " << id;
    }
    // The games not acknowledged may or may not be in; sent again, each is entered once.
    for (const std::vector<std::uint8_t>& game : games) {
        const Reply reply = submit(restarted.port(), game);
        EXPECT_TRUE(reply.status == 200 || reply.status == 201) << reply.body;
    }
}

} // namespace
