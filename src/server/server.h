// The score server: HTTP/1.1 on Boost.Beast, one I/O thread for the connections, a few reading
// threads for the other requests and one verifying thread for the submissions, each of those
// with its own store and fed by a bounded queue. Every limit is an option with a safe default.
#pragma once

#include "server/api.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct ServerOptions {
    std::string address = "127.0.0.1";
    std::uint16_t port = 8080; // 0: any free port (the one taken is printed)
    std::string database = "scores.sqlite";
    std::size_t maxBody = 64 * 1024;  // larger: 413, before the body is read
    std::size_t maxHeader = 8 * 1024; // larger: 431
    // The whole of a request, from its first byte (or the connection's last answer) to its end:
    // a client that trickles is cut off. Also the time an answer may take to be taken.
    std::chrono::milliseconds readTimeout{10'000};
    int maxConnections = 1000;
    int maxConnectionsPerAddress = 20; // trusted proxies are not counted
    int submissionsPerMinute = 10;     // by client address; then 429 with Retry-After
    std::size_t queue = 32;            // games waiting to be re-run; then 503
    // Threads answering the reads, each with its own connection to the database: a read that
    // waits on PostgreSQL's round trip holds up neither the others nor the I/O thread.
    int readThreads = 2;
    std::vector<std::string> trustedProxies;
    ApiSettings api;
};

// Serves until SIGINT or SIGTERM; 0 then, 1 when it cannot start. Prints "listening on
// ADDRESS:PORT" on stdout once it accepts connections.
int serve(const ServerOptions& options);

// The client behind a request: the peer, or when the peer is a trusted proxy the address its
// X-Forwarded-For gives (the last one not itself a trusted proxy).
std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies);

// Submissions a minute by address: a bucket of that many, refilled evenly over the minute.
struct SubmissionBuckets {
    struct Bucket {
        double tokens = 0;
        double updated = 0; // seconds
    };
    int perMinute = 10;
    std::unordered_map<std::string, Bucket> buckets;
};

// Takes one submission from the address's bucket at time `now` (seconds): nothing when it may
// go in, else the whole seconds until it may.
std::optional<int> takeSubmission(SubmissionBuckets& limits, const std::string& address,
                                  double now);
