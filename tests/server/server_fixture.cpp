/*
 * Runs the score server as a child process and talks raw HTTP to it for the tests. TestFolder and
 * TestDatabase prepare a scratch folder and a database location: a SQLite file, or a fresh
 * PostgreSQL database when the environment names a URL file. ServerProcess forks hemorune-scores
 * on port 0 and reads the chosen port from its first line of stdout. submit builds on request,
 * which builds on sendRaw, which uses connectFrom and readReply to read until close or a deadline.
 * robotGame, reencoded and withCrcFixed make replay bytes, real or deliberately altered, for
 * submission.
 */
#include "server/server_fixture.h"

#include "support/robot_keys.h"
#include "system/crc32.h"
#include "system/key_state.h"
#include "verify/scripted_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

TestFolder::TestFolder() {
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so after the call `pattern`
    // holds the new folder's name.
    std::string pattern = (fs::temp_directory_path() / "hemorune-scores-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no scratch folder");
    }
    path = pattern;
}

TestFolder::~TestFolder() {
    // The error_code overload of remove_all keeps the destructor from throwing; a folder that
    // cannot be removed is simply left behind.
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

namespace {

// Deleter for the unique_ptr, so a connection is finished on every path, including the throw in
// connectTo.
struct ConnectionFinish {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using Connection = std::unique_ptr<PGconn, ConnectionFinish>;

Connection connectTo(const std::string& url) {
    Connection connection(PQconnectdb(url.c_str()));
    // PQconnectdb returns an object even when it fails, so only its status tells; the throw still
    // finishes it through the unique_ptr.
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        throw std::runtime_error("cannot connect to " + url + ": " +
                                 PQerrorMessage(connection.get()));
    }
    // An empty notice processor keeps server notices off stderr, where libpq's default processor
    // prints them.
    PQsetNoticeProcessor(
        connection.get(), [](void*, const char*) {}, nullptr);
    return connection;
}

// A statement of constant text with the database's name quoted into it.
bool runOnDatabase(PGconn* connection, const std::string& before, const std::string& name,
                   const std::string& after = "") {
    // CREATE and DROP DATABASE take no bound parameters, so the name goes in as a quoted
    // identifier, and the quoted copy is freed with PQfreemem.
    char* quoted = PQescapeIdentifier(connection, name.c_str(), name.size());
    const std::string sql = before + quoted + after;
    PQfreemem(quoted);
    PGresult* result = PQexec(connection, sql.c_str());
    // Only PGRES_COMMAND_OK counts as done; on false the caller reads PQerrorMessage for the
    // reason.
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return done;
}

// The same URL with another database.
std::string urlOfDatabase(const std::string& url, const std::string& database) {
    const std::size_t authority = url.find("://");
    const std::size_t path = url.find('/', authority == std::string::npos ? 0 : authority + 3);
    const std::size_t query = url.find('?', path == std::string::npos ? 0 : path);
    const std::string head = url.substr(0, path == std::string::npos ? query : path);
    const std::string tail = query == std::string::npos ? "" : url.substr(query);
    return head + "/" + database + tail;
}

} // namespace

TestDatabase::TestDatabase(const TestFolder& folder) {
    const char* urlFile = std::getenv("HEMORUNE_SCORES_TEST_POSTGRES_FILE");
    // An empty variable counts as unset, so the test runs on SQLite.
    if (urlFile == nullptr || *urlFile == '\0') {
        location_ = (folder.path / "scores.sqlite").string();
        return;
    }
    std::ifstream in(urlFile);
    if (!std::getline(in, server_) || server_.empty()) {
        throw std::runtime_error(std::string("no PostgreSQL URL in ") + urlFile +
                                 " (did the fixture tests/server/postgres.sh start?)");
    }
    // The pid keeps names apart across test processes that share one server; the counter keeps
    // them apart inside one process.
    static int made = 0;
    name_ = "hemorune_api_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    const Connection admin = connectTo(server_);
    if (!runOnDatabase(admin.get(), "CREATE DATABASE ", name_)) {
        throw std::runtime_error("cannot create the database " + name_ + ": " +
                                 PQerrorMessage(admin.get()));
    }
    location_ = urlOfDatabase(server_, name_);
}

// Only the PostgreSQL case leaves anything to drop, since the SQLite file goes with the folder;
// WITH (FORCE) ends sessions still open on the database, and all errors are swallowed so the
// destructor never throws.
TestDatabase::~TestDatabase() {
    if (!server_.empty()) {
        try {
            const Connection admin = connectTo(server_);
            runOnDatabase(admin.get(), "DROP DATABASE IF EXISTS ", name_, " WITH (FORCE)");
        } catch (const std::exception&) {
            // The server is gone: the fixture's stop removes its databases with it.
        }
    }
}

bool testDatabaseIsSqlite(const std::string& database) {
    return database.rfind("postgres", 0) != 0;
}

ServerProcess::ServerProcess(const std::string& database, const std::vector<std::string>& options) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("no pipe");
    }
    std::vector<std::string> arguments = {std::string(HEMORUNE_TOOLS_DIR) + "/hemorune-scores",
                                          "serve",
                                          "--listen",
                                          "127.0.0.1:0",
                                          "--database",
                                          database};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // In the child, stdout goes to the pipe's write end and both original ends are closed; exit
    // code 127 after a failed execv leaves the parent with no listening line, so its constructor
    // throws.
    pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its write end so that a child's exit shows as end of file on `output`
    // rather than an endless wait.
    close(pipeEnds[1]);
    output = pipeEnds[0];
    // "hemorune-scores: listening on 127.0.0.1:PORT"
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reads one byte at a time up to the first newline, so nothing past the line is consumed; the
    // 1 s poll lets the 60 s deadline be checked even while the child is silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd wait{output, POLLIN, 0};
        if (poll(&wait, 1, 1000) <= 0) {
            continue;
        }
        char c = 0;
        if (read(output, &c, 1) != 1) {
            break;
        }
        line.push_back(c);
    }
    const std::size_t colon = line.rfind(':');
    if (line.find("listening on") == std::string::npos || colon == std::string::npos) {
        // A constructor that throws runs no destructor, so the child is killed and reaped here.
        stop(SIGKILL);
        throw std::runtime_error("the server did not start: " + line);
    }
    listeningPort = std::atoi(line.c_str() + colon + 1);
}

ServerProcess::~ServerProcess() {
    if (pid > 0) {
        stop(SIGKILL);
    }
}

// Returns -1 when already stopped; otherwise it signals, reaps, and closes the pipe. A SIGKILL
// ends it with -9, which is what the durability test compares against -SIGKILL.
int ServerProcess::stop(int signal) {
    if (pid <= 0) {
        return -1;
    }
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    if (output >= 0) {
        close(output);
        output = -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Matching is case-insensitive on lowercased copies of the same length, so a position found in
// `lower` indexes `headers` too; the leading "\n" anchors the name at a line start, so the status
// line and names that merely end in `name` never match.
std::string Reply::header(const std::string& name) const {
    std::string lower = headers;
    std::string wanted = "\n" + name + ":";
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (char& c : wanted) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const std::size_t at = lower.find(wanted);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = headers.find_first_not_of(' ', at + wanted.size());
    const std::size_t end = headers.find('\r', start);
    return headers.substr(start, end - start);
}

nlohmann::json Reply::json() const {
    // With exceptions off, bad JSON yields a discarded value instead of throwing, so callers'
    // is_object checks fail cleanly.
    return nlohmann::json::parse(body, nullptr, false);
}

int connectFrom(int port, const char* source) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (source != nullptr) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source, &local.sin_addr);
        bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    // A failed connect gives -1, which sendRaw turns into an empty Reply.
    if (connect(socket, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(socket);
        return -1;
    }
    return socket;
}

namespace {

Reply readReply(int socket, double seconds) {
    Reply reply;
    std::string text;
    // The deadline is fixed once and each poll waits only what remains, so a server sending slowly
    // cannot stretch the read past `seconds`.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    std::array<char, 65536> buffer{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd wait{socket, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t got = recv(socket, buffer.data(), buffer.size(), 0);
        // A result of 0 is the server's close, the usual end, since request always sends
        // Connection: close.
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const std::size_t end = text.find("\r\n\r\n");
    // Without a status line and a complete header block, `answered` stays false and `status` stays
    // 0.
    if (text.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) {
        return reply;
    }
    reply.answered = true;
    reply.status = std::atoi(text.c_str() + 9);
    reply.headers = text.substr(0, end + 2);
    reply.body = text.substr(end + 4);
    return reply;
}

} // namespace

Reply sendRaw(int port, const std::string& raw, double seconds) {
    const int socket = connectFrom(port, nullptr);
    if (socket < 0) {
        return {};
    }
    std::size_t sent = 0;
    while (sent < raw.size()) {
        // send may take only part of a large body, so it loops; MSG_NOSIGNAL turns a closed peer
        // into a failed send instead of a SIGPIPE.
        const ssize_t put = send(socket, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            break;
        }
        sent += static_cast<std::size_t>(put);
    }
    // Even after a failed send, what the server answered, such as an early 413, is still read.
    Reply reply = readReply(socket, seconds);
    close(socket);
    return reply;
}

Reply request(int port, const std::string& method, const std::string& target,
              const std::string& body, const std::string& headers) {
    // Connection: close makes the server end the exchange, so readReply returns at the close and
    // not at its 30 s deadline.
    std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                      "Connection: close\r\n";
    // A POST always gets a Content-Length, "0" when empty, as the empty-submission case sends.
    if (!body.empty() || method == "POST") {
        raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    raw += "\r\n" + body;
    return sendRaw(port, raw);
}

Reply submit(int port, const std::vector<std::uint8_t>& replay) {
    return request(port, "POST", "/api/games", std::string(replay.begin(), replay.end()),
                   "Content-Type: application/octet-stream\r\n");
}

CommandOutput runScores(const std::vector<std::string>& arguments) {
    std::string command = std::string(HEMORUNE_TOOLS_DIR) + "/hemorune-scores";
    for (const std::string& argument : arguments) {
        // Each argument is wrapped in single quotes and each quote inside becomes '\'' so the
        // shell passes it unchanged, e.g. it's becomes 'it'\''s'.
        std::string quoted = "'";
        for (const char c : argument) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        command += " " + quoted + "'";
    }
    command += " 2>&1";
    CommandOutput output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        output.text += buffer.data();
    }
    const int status = pclose(pipe);
    // -1 stands for any end other than a normal exit, such as a signal.
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::vector<std::uint8_t> robotGame(std::uint32_t seed, std::uint32_t frames,
                                    const std::string& name, ReplayProgram program) {
    // Settings, the name row, the old name rubbed out, the new one, Apply; then Play.
    std::vector<int> taps;
    // Seven backspaces rub out up to seven characters of the old name; the name's characters go in
    // as their own key codes.
    if (!name.empty()) {
        taps = {vkDown, vkReturn, vkDown, vkDown, vkDown, vkDown};
        taps.insert(taps.end(), 7, vkBack);
        for (const char c : name) {
            taps.push_back(static_cast<unsigned char>(c));
        }
        taps.push_back(vkDown);
        taps.push_back(vkReturn);
    }
    taps.push_back(vkReturn);
    // Shared state, because the lambdas are copied by value and must still see one common `held`
    // array and frame count.
    auto held = std::make_shared<std::array<bool, 256>>();
    auto played = std::make_shared<std::uint32_t>(0);
    auto hold = [held](ScriptedHost& host, int key, bool down) {
        if ((*held)[key] != down) {
            down ? pressOn(host, key) : releaseOn(host, key);
            (*held)[key] = down;
        }
    };
    return recordScriptedRun(program, seed, [=](ScriptedHost& host, const GameState& state) {
        const std::uint64_t frame = host.swaps;
        const std::uint64_t tap = frame / 2;
        // Each tap takes two frames from frame 2 on: frame 2k presses taps[k-1] and frame 2k+1
        // releases it, e.g. frame 4 presses taps[1] and frame 5 releases it; frames 0 and 1 have
        // tap 0 and are excluded by `frame >= 2`.
        if (frame >= 2 && tap - 1 < taps.size()) {
            const int key = taps[tap - 1];
            frame % 2 == 0 ? pressOn(host, key) : releaseOn(host, key);
            return;
        }
        if (!state.loop.gameInProgress) {
            // Before the game starts nothing happens; once frames have been played, a return to
            // the menu queues a quit.
            if (*played > 0) {
                // Dead and back in the menu: the game is kept; the program ends.
                host.queue.push_back(WindowMessage{MessageKind::quit, 0});
            }
            return;
        }
        *played += 1;
        // After `frames` frames in the game, Escape is held to end it.
        if (*played >= frames) {
            hold(host, vkEscape, true);
            return;
        }
        const RobotKeys keys = robotKeys(state);
        // hold sends a press or a release only when the wanted state differs from the held one, so
        // a key is not pressed again every frame.
        hold(host, vkControl, keys.fire);
        hold(host, vkShift, keys.reload);
        hold(host, vkLeft, keys.left);
        hold(host, vkRight, keys.right);
    });
}

std::vector<std::uint8_t> goldenReplay() {
    std::ifstream in(std::string(HEMORUNE_SOURCE_DIR) + "/tests/replays/golden.hemorune-replay",
                     std::ios::binary);
    // A missing file yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> withCrcFixed(std::vector<std::uint8_t> bytes) {
    // The CRC covers all but the last four bytes and is stored low byte first, e.g. 0x11223344 is
    // written as 44 33 22 11.
    const std::uint32_t crc = updateCrc32(0, bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) {
        bytes[bytes.size() - 4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    }
    return bytes;
}

std::vector<std::uint8_t> reencoded(const std::vector<std::uint8_t>& bytes,
                                    void (*change)(Replay& replay)) {
    ReplayRead read = decodeReplay(bytes);
    // Bytes that do not decode throw, so a case never submits a replay it meant to change but
    // could not.
    if (!read.ok) {
        throw std::runtime_error("not a replay: " + read.problem);
    }
    change(read.replay);
    return encodeReplay(read.replay);
}
