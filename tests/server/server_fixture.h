// What the score server's tests share: a real `hemorune-scores serve` process on a free port,
// the database it serves (a fresh SQLite file, or a fresh database on the tests' PostgreSQL),
// raw HTTP exchanges, and games recorded by the real game on the scripted host.
#pragma once

#include "system/replay_file.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A scratch folder, removed at the end.
struct TestFolder {
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    std::filesystem::path path;
};

// A test's own database: a new SQLite file in the folder, or when
// HEMORUNE_SCORES_TEST_POSTGRES_FILE names the file with the tests' PostgreSQL's URL
// (tests/server/postgres.sh writes it), a new database there, dropped at the end.
class TestDatabase {
  public:
    explicit TestDatabase(const TestFolder& folder);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;
    // The server's --database.
    const std::string& location() const { return location_; }

  private:
    std::string server_; // the PostgreSQL server's URL, "" for SQLite
    std::string name_;
    std::string location_;
};
bool testDatabaseIsSqlite(const std::string& database);

class ServerProcess {
  public:
    // Starts `hemorune-scores serve --listen 127.0.0.1:0 --database DATABASE OPTIONS...` and
    // waits for the port it prints.
    ServerProcess(const std::string& database, const std::vector<std::string>& options = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return listeningPort; }
    // SIGTERM (or the signal given) and the wait for its end; its exit status, or -signal.
    int stop(int signal = 15);
    bool running() const { return pid > 0; }

  private:
    pid_t pid = -1;
    int output = -1;
    int listeningPort = 0;
};

struct Reply {
    bool answered = false; // a status line came back
    int status = 0;
    std::string headers;
    std::string body;
    std::string header(const std::string& name) const;
    nlohmann::json json() const;
};

// Sends the bytes as they are and reads until the server closes (or `seconds` pass).
Reply sendRaw(int port, const std::string& raw, double seconds = 30);
// One request with Connection: close.
Reply request(int port, const std::string& method, const std::string& target,
              const std::string& body = "", const std::string& headers = "");
Reply submit(int port, const std::vector<std::uint8_t>& replay);

// A connected socket to the server, from a source address of the loopback (127.0.0.2, ...).
int connectFrom(int port, const char* source);

struct CommandOutput {
    int status = -1;
    std::string text; // stdout and stderr
};
// Runs hemorune-scores with the arguments (each quoted for the shell).
CommandOutput runScores(const std::vector<std::string>& arguments);

// A game of the real program on the scripted host: the name typed in Settings (empty: the one a
// player starts with), then Play and the robot player until it dies or `frames` frames have
// passed, where Escape ends it. Different seeds make different games.
std::vector<std::uint8_t> robotGame(std::uint32_t seed, std::uint32_t frames,
                                    const std::string& name = "",
                                    ReplayProgram program = ReplayProgram::hemorune);
std::vector<std::uint8_t> goldenReplay();
// The file with its header or journal changed, and its CRC made good again.
std::vector<std::uint8_t> withCrcFixed(std::vector<std::uint8_t> bytes);
std::vector<std::uint8_t> reencoded(const std::vector<std::uint8_t>& bytes,
                                    void (*change)(Replay& replay));
