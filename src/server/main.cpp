// hemorune-scores: the shared high-score table's server and the commands that keep it.
#include "server/client.h"
#include "server/server.h"
#include "server/store.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed to stderr by usage() after a mistake, and to stdout before helpText for --help.
const char* const usageText =
    "usage: hemorune-scores serve [--listen ADDRESS:PORT] [--database DATABASE] [OPTIONS]\n"
    "       hemorune-scores delete ID [--database DATABASE]\n"
    "       hemorune-scores ban NAME [--database DATABASE]\n"
    "       hemorune-scores backup FILE [--database DATABASE]\n"
    "       hemorune-scores submit URL FILE...\n"
    "       hemorune-scores --help\n";

const char* const helpText =
    "The shared high-score table: it takes the replays of games, plays each again and enters\n"
    "the score the re-run gives.\n"
    "\n"
    "serve       answers HTTP (docs/scores-api.md) until SIGINT or SIGTERM\n"
    "  --listen ADDRESS:PORT            where to listen (127.0.0.1:8080; port 0: any free one)\n"
    "  --database DATABASE              an SQLite file (scores.sqlite) or a postgresql:// URL\n"
    "  --max-body BYTES                 largest request body: 413 (65536)\n"
    "  --max-header BYTES               largest request header: 431 (8192)\n"
    "  --read-timeout SECONDS           time for a whole request, and for an answer to be\n"
    "                                   taken (10)\n"
    "  --max-connections N              connections at once; more are refused with 503 (1000)\n"
    "  --max-connections-per-address N  connections at once from one address (20)\n"
    "  --submissions-per-minute N       games from one address a minute: 429 (10)\n"
    "  --queue N                        games waiting for their re-run: 503 (32)\n"
    "  --read-threads N                 threads answering the reads, each with its own\n"
    "                                   connection to the database (2)\n"
    "  --trusted-proxy ADDRESS          a proxy whose X-Forwarded-For is believed (repeatable)\n"
    "  --site URL                       the site with the game's pages, for the scores page's\n"
    "                                   links (/)\n"
    "  --api-prefix PATH                where clients reach /api, for replay links (/api)\n"
    "delete ID   takes an entry off the tables\n"
    "ban NAME    hides a name's entries and refuses its games\n"
    "backup FILE writes a consistent copy of the SQLite database, also while it serves\n"
    "submit URL FILE...  sends replays to the server at URL (http://HOST[:PORT][/PATH]); one\n"
    "            line each; exit status 1 when any was not entered\n";

// Exit status 2 marks a usage mistake, apart from 1 for a command that ran and failed.
int usage() {
    std::fputs(usageText, stderr);
    return 2;
}

int badOption(const std::string& option, const char* what) {
    std::fprintf(stderr, "hemorune-scores: %s: %s\n", option.c_str(), what);
    return usage();
}

// Every character must be consumed: "12x" stops before "x" and fails, as do "", " 12" and "+12". A
// value out of long long's range gives an error from from_chars and fails too.
bool wholeNumber(const std::string& text, long long low, long long high, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
           value >= low && value <= high;
}

// "--name value" or "--name=value": the options after the command's words.
struct OptionReader {
    // The arguments after the command word; next is the index of the first not yet taken.
    std::vector<std::string> words;
    std::size_t next = 0;

    bool done() const { return next >= words.size(); }
    // The option's name, and its value in `value`; false when it has none.
    bool take(std::string& name, std::string& value) {
        // Example: "--queue=5" gives name "--queue" and value "5" from one word. "--queue"
        // followed by "5" takes two words. A last "--queue" with nothing after returns false, with
        // name set so the caller can report it.
        name = words[next++];
        const std::size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            return true;
        }
        if (done()) {
            return false;
        }
        value = words[next++];
        return true;
    }
};

// rfind keeps an IPv6 address's colons in the host: "[::1]:8080" gives host "::1", port 8080.
// ":8080" fails for its empty host, and port 0 passes (any free port). The host text is checked
// later by serve's make_address.
bool parseListen(const std::string& text, ServerOptions& options) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    long long port = 0;
    if (!wholeNumber(text.substr(colon + 1), 0, 65535, port)) {
        return false;
    }
    options.address = host;
    options.port = static_cast<std::uint16_t>(port);
    return true;
}

// Options are applied in the order given: a repeated option's last value wins, except
// --trusted-proxy, which accumulates. Any bad option returns 2 before the server starts.
int serveCommand(OptionReader& reader) {
    ServerOptions options;
    while (!reader.done()) {
        std::string name;
        std::string value;
        if (!reader.take(name, value)) {
            return badOption(name, "needs a value");
        }
        long long number = 0;
        if (name == "--listen") {
            if (!parseListen(value, options)) {
                return badOption(name, "ADDRESS:PORT");
            }
        } else if (name == "--database") {
            options.database = value;
        } else if (name == "--max-body" || name == "--max-header") {
            // 1 << 30 bytes is the upper bound for both sizes.
            if (!wholeNumber(value, 1, 1 << 30, number)) {
                return badOption(name, "a number of bytes");
            }
            (name == "--max-body" ? options.maxBody : options.maxHeader) =
                static_cast<std::size_t>(number);
        } else if (name == "--read-timeout") {
            // strtod with the end pointer checked rejects trailing text such as "2s". The negated
            // range test also rejects NaN, whose comparisons are all false. Example: "2.5" becomes
            // lround(2500.0) = 2500 ms.
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0' || !(seconds >= 0.05 && seconds <= 3600)) {
                return badOption(name, "seconds, from 0.05 to 3600");
            }
            options.readTimeout = std::chrono::milliseconds(std::lround(seconds * 1000));
        } else if (name == "--max-connections" || name == "--max-connections-per-address" ||
                   name == "--submissions-per-minute" || name == "--queue" ||
                   name == "--read-threads") {
            // The shared bound of 1000000 keeps each count within int for the cast below.
            if (!wholeNumber(value, 1, 1'000'000, number)) {
                return badOption(name, "a number from 1 to 1000000");
            }
            const int count = static_cast<int>(number);
            if (name == "--max-connections") {
                options.maxConnections = count;
            } else if (name == "--max-connections-per-address") {
                options.maxConnectionsPerAddress = count;
            } else if (name == "--submissions-per-minute") {
                options.submissionsPerMinute = count;
            } else if (name == "--read-threads") {
                // Each read thread opens its own store in serve, so this count has a narrower
                // limit.
                if (count > 64) {
                    return badOption(name, "a number from 1 to 64");
                }
                options.readThreads = count;
            } else {
                // The remaining name in this branch is --queue.
                options.queue = static_cast<std::size_t>(count);
            }
        } else if (name == "--trusted-proxy") {
            // With an empty forwarded list clientAddress returns its first argument, so the text
            // is kept as typed. It is later compared as a string with the peer address text.
            const std::string address = clientAddress(value, "", {});
            options.trustedProxies.push_back(address);
        } else if (name == "--site") {
            options.api.site = value;
        } else if (name == "--api-prefix") {
            options.api.apiPrefix = value;
        } else {
            return badOption(name, "no such option");
        }
    }
    return serve(options);
}

// delete, ban and backup: one argument, then --database.
int storeCommand(const std::string& command, OptionReader& reader) {
    // The one argument (ID, NAME or FILE) is required; with nothing after the command only usage
    // is printed.
    if (reader.done()) {
        return usage();
    }
    const std::string argument = reader.words[reader.next++];
    std::string database = "scores.sqlite";
    while (!reader.done()) {
        std::string name;
        std::string value;
        // Only --database is accepted, and a repeat overrides the earlier value. When take fails,
        // name holds the option that lacks a value.
        if (!reader.take(name, value) || name != "--database") {
            return badOption(name, "only --database DATABASE");
        }
        database = value;
    }
    long long id = 0;
    // Only delete needs a number, from 1 to INT64_MAX; ban and backup use the argument as given.
    if (command == "delete" && !wholeNumber(argument, 1, INT64_MAX, id)) {
        return badOption(argument, "not an entry's id");
    }
    // Opening the store and each store call may throw; the message goes to stderr and the exit
    // status is 1.
    try {
        const std::unique_ptr<ScoreStore> store = openScoreStore(database);
        if (command == "delete") {
            // false means no entry had that id, which also exits with 1.
            if (!store->deleteEntry(id)) {
                std::fprintf(stderr, "hemorune-scores: no entry %lld\n", id);
                return 1;
            }
            std::printf("entry %lld deleted\n", id);
        } else if (command == "ban") {
            store->banName(argument);
            std::printf("name \"%s\" banned\n", argument.c_str());
        } else {
            store->backupTo(argument);
            std::printf("copied to %s\n", argument.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hemorune-scores: %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

// Exit status is 0 for help, 2 for usage mistakes, otherwise what the command returns.
int main(int argc, char** argv) {
    if (argc < 2) {
        return usage();
    }
    const std::string command = argv[1];
    // The words after the command, given to whichever command parses options.
    OptionReader reader{std::vector<std::string>(argv + 2, argv + argc)};
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(usageText, stdout);
        std::fputs("\n", stdout);
        std::fputs(helpText, stdout);
        return 0;
    }
    if (command == "serve") {
        return serveCommand(reader);
    }
    if (command == "delete" || command == "ban" || command == "backup") {
        return storeCommand(command, reader);
    }
    if (command == "submit") {
        ServerAddress address;
        // submit needs a URL and at least one file, so at least four arguments.
        if (argc < 4) {
            return usage();
        }
        if (!parseServerAddress(argv[2], address)) {
            return badOption(argv[2], "an address http://HOST[:PORT][/PATH]");
        }
        return submitFiles(address, std::vector<std::string>(argv + 3, argv + argc));
    }
    return usage();
}
