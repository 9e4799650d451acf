/*
 * Runs the HTTP server: one I/O thread accepts connections and parses requests with Beast, while
 * one verifying thread and readThreads reading threads answer requests, each with its own
 * ScoreStore. A Connection reads a request and converts it to an HttpRequest whose peer comes from
 * clientAddress. It pushes submissions through takeSubmission's per-address limit onto the
 * verifying queue and all else onto the read queue. A worker calls answerRequest, and the answer
 * is posted back to the I/O thread, which writes it and, on a kept-alive connection, reads the
 * next request. ConnectionCounts and SubmissionBuckets are touched on the I/O thread; the
 * JobQueues carry work across threads.
 */
#include "server/server.h"

// Boost 1.74's Asio uses std::exchange without including <utility> (C++20, GCC 12).
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Buckets full again for this long are forgotten, so the map holds only recent clients.
constexpr std::size_t bucketsBeforeSweep = 10'000;

// Steady time, for refilling submission buckets, unaffected by changes to the wall clock.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall time for ApiContext.now, a submission's time of receipt.
std::int64_t wallSecondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string normalAddress(const std::string& text) {
    boost::system::error_code error;
    const asio::ip::address address = asio::ip::make_address(text, error);
    return error ? std::string() : address.to_string();
}

// A request waiting for a thread with a store (a game to re-run, or a read), and where its
// answer goes.
struct Job {
    HttpRequest request;
    // Called once by the worker thread that answers the request.
    std::function<void(HttpResponse)> answer;
};

// A bounded queue to the verifying thread, or to the reading threads.
class JobQueue {
  public:
    explicit JobQueue(std::size_t capacity) : capacity(capacity) {}

    // Refuses when stopped or holding capacity jobs; the waiter is notified after the lock is
    // released.
    bool push(Job job) {
        {
            const std::lock_guard lock(mutex);
            if (stopped || jobs.size() >= capacity) {
                return false;
            }
            jobs.push_back(std::move(job));
        }
        ready.notify_one();
        return true;
    }

    // Blocks until a job arrives or stop is called. Once stopped it returns nothing even with jobs
    // still queued, which ends answerJobs's loop.
    std::optional<Job> pop() {
        std::unique_lock lock(mutex);
        ready.wait(lock, [this] { return stopped || !jobs.empty(); });
        if (stopped) {
            return std::nullopt;
        }
        Job job = std::move(jobs.front());
        jobs.pop_front();
        return job;
    }

    // Setting the flag twice is harmless, so serve may call stop both in the signal handler and
    // after io.run.
    void stop() {
        {
            const std::lock_guard lock(mutex);
            stopped = true;
        }
        ready.notify_all();
    }

  private:
    std::size_t capacity;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    bool stopped = false;
};

// The connections open, touched by the I/O thread alone (and at the end by what the I/O context
// destroys): shared by them, so that the last to go may outlive the server.
struct ConnectionCounts {
    // connections counts every open Connection. byAddress counts only peers that are not trusted
    // proxies, and an address is erased when its count reaches zero.
    int connections = 0;
    std::unordered_map<std::string, int> byAddress;
};

// What the I/O thread shares among its connections.
struct Server {
    const ServerOptions& options;
    asio::io_context& io;
    JobQueue& queue;
    JobQueue& reads;
    std::shared_ptr<ConnectionCounts> counts;
    // The server's own copy, taken from serve's local buckets.
    SubmissionBuckets buckets;
};

// A string comparison with the --trusted-proxy texts as given.
bool isTrustedProxy(const Server& server, const std::string& address) {
    const auto& trusted = server.options.trustedProxies;
    return std::find(trusted.begin(), trusted.end(), address) != trusted.end();
}

class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // Counting in the constructor and destructor ties the counts to the Connection's lifetime,
    // which the shared_ptrs in its pending handlers hold. The buffer's maximum size is maxHeader +
    // maxBody + 4096: 8192 + 65536 + 4096 = 77824 bytes with the defaults.
    Connection(Server& server, tcp::socket socket, std::string peer)
        : server(server), counts(server.counts), socket(std::move(socket)), timer(server.io),
          peer(std::move(peer)), counted(!isTrustedProxy(server, this->peer)),
          buffer(server.options.maxHeader + server.options.maxBody + 4096) {
        counts->connections += 1;
        if (counted) {
            counts->byAddress[this->peer] += 1;
        }
    }
    ~Connection() {
        counts->connections -= 1;
        if (counted) {
            // The entry exists, since a counted connection incremented it in the constructor.
            auto found = counts->byAddress.find(peer);
            if (--found->second == 0) {
                counts->byAddress.erase(found);
            }
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start() { readRequest(); }

  private:
    // When the timer fires, it cancels the socket's pending operation, which then completes with
    // an error; timedOut tells that apart from other errors. The handler keeps the Connection
    // alive until the timer fires or is cancelled.
    void startDeadline() {
        timedOut = false;
        timer.expires_after(server.options.readTimeout);
        timer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
            if (!error) {
                self->timedOut = true;
                boost::system::error_code ignored;
                self->socket.cancel(ignored);
            }
        });
    }

    void readRequest() {
        // A new parser for each request, with the size limits set before reading starts.
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(server.options.maxHeader));
        parser->body_limit(server.options.maxBody);
        startDeadline();
        http::async_read(socket, buffer, *parser,
                         [self = shared_from_this()](const boost::system::error_code& error,
                                                     std::size_t) { self->onRead(error); });
    }

    void onRead(const boost::system::error_code& error) {
        // The deadline is cancelled first so that it cannot fire on the next operation.
        timer.cancel();
        if (error) {
            if (timedOut) {
                // An idle connection goes quietly; a request begun and not finished is told.
                if (parser->got_some()) {
                    sendFinal(errorResponse(408, "the request took too long"));
                } else {
                    closeNow();
                }
            } else if (error == http::error::body_limit) {
                sendFinal(errorResponse(413, "the body is larger than " +
                                                 std::to_string(server.options.maxBody) +
                                                 " bytes"));
            } else if (error == http::error::header_limit) {
                sendFinal(errorResponse(431, "the header is larger than " +
                                                 std::to_string(server.options.maxHeader) +
                                                 " bytes"));
            } else if (error == http::error::end_of_stream || error == asio::error::eof ||
                       error.category() != make_error_code(http::error::end_of_stream).category()) {
                // The client went, or the socket failed: nobody to answer.
                closeNow();
            } else {
                sendFinal(errorResponse(400, "not a well-formed HTTP request"));
            }
            return;
        }
        http::request<http::string_body> message = parser->release();
        // Both flags decide how send writes the answer and whether another request is read.
        keepAlive = message.keep_alive();
        head = message.method() == http::verb::head;
        HttpRequest request;
        request.method = std::string(message.method_string());
        request.target = std::string(message.target());
        std::string forwardedFor;
        for (const auto& field : message) {
            request.headers.emplace_back(std::string(field.name_string()),
                                         std::string(field.value()));
            // If several X-Forwarded-For fields come, the last one wins.
            if (beast::iequals(field.name_string(), "X-Forwarded-For")) {
                forwardedFor = std::string(field.value());
            }
        }
        request.body = std::move(message.body());
        request.peer = clientAddress(peer, forwardedFor, server.options.trustedProxies);
        // Submissions go through the rate limit to the verifying queue; every other request is a
        // read.
        if (isSubmission(request)) {
            submit(std::move(request));
            return;
        }
        read(std::move(request));
    }

    // The reads wait on the database (a round trip, for PostgreSQL): a reading thread does them,
    // so the I/O thread goes on with the other connections meanwhile.
    void read(HttpRequest request) {
        // A full or stopped read queue is answered at once on the I/O thread with a 503 and
        // Retry-After 1.
        if (!server.reads.push(Job{std::move(request), answerOnTheIoThread()})) {
            HttpResponse busy = errorResponse(503, "too many requests waiting");
            busy.headers.emplace_back("Retry-After", "1");
            send(std::move(busy));
        }
    }

    // The connection goes back to the I/O thread with the answer: it is never let go of on
    // another thread, where its end would race with the I/O thread's.
    std::function<void(HttpResponse)> answerOnTheIoThread() {
        // The lambda holds a shared_ptr, so the Connection lives until the worker's answer is
        // sent. asio::post runs send on the io_context's thread.
        return [self = shared_from_this(), &io = server.io](HttpResponse response) mutable {
            asio::post(io, [self = std::move(self), response = std::move(response)]() mutable {
                self->send(std::move(response));
            });
        };
    }

    void submit(HttpRequest request) {
        // A value is the number of seconds to wait, sent as Retry-After.
        const std::optional<int> wait = takeSubmission(server.buckets, request.peer, secondsNow());
        if (wait) {
            HttpResponse refused =
                errorResponse(429, "too many games from this address: " +
                                       std::to_string(server.buckets.perMinute) + " a minute");
            refused.headers.emplace_back("Retry-After", std::to_string(*wait));
            send(std::move(refused));
            return;
        }
        // Refused when options.queue games already wait, or after stop.
        if (!server.queue.push(Job{std::move(request), answerOnTheIoThread()})) {
            HttpResponse busy = errorResponse(503, "too many games waiting to be checked");
            busy.headers.emplace_back("Retry-After", "5");
            send(std::move(busy));
        }
    }

    void send(HttpResponse answer, bool final = false) {
        // Held by a shared_ptr captured in the write handler, so the message outlives the
        // asynchronous write.
        auto response = std::make_shared<http::response<http::string_body>>();
        response->version(11);
        response->result(static_cast<unsigned>(answer.status));
        response->set(http::field::content_type, answer.contentType);
        response->set(http::field::cache_control, "no-store");
        for (const auto& [name, value] : answer.headers) {
            // set replaces any field of that name, so an answer's own header overrides the
            // defaults set above.
            response->set(name, value);
        }
        response->body() = std::move(answer.body);
        response->prepare_payload();
        if (head) {
            // The length of what a GET would have sent, and no body.
            response->body().clear();
        }
        // The connection is kept only if the client asked for it and the answer is not final.
        const bool again = keepAlive && !final;
        response->keep_alive(again);
        // The write is bounded by the same read timeout.
        startDeadline();
        http::async_write(socket, *response,
                          [self = shared_from_this(), response, again,
                           final](const boost::system::error_code& error, std::size_t) {
                              // Write error: close; final answer: linger; kept alive: read the
                              // next request; otherwise close.
                              self->timer.cancel();
                              if (error) {
                                  self->closeNow();
                              } else if (final) {
                                  self->lingerAndClose();
                              } else if (again) {
                                  self->readRequest();
                              } else {
                                  self->closeNow();
                              }
                          });
    }

    // After a request that was not read whole: the answer, then the connection closes.
    void sendFinal(HttpResponse answer) {
        // HEAD is ignored here, so the error body is always sent.
        head = false;
        send(std::move(answer), true);
    }

    // The client may still be sending what was refused: its bytes are read and dropped for a
    // while, so that the close does not reset the connection before the answer is read.
    void lingerAndClose() {
        boost::system::error_code ignored;
        // Only sending is shut down, so the client's remaining bytes can still be read and
        // dropped.
        socket.shutdown(tcp::socket::shutdown_send, ignored);
        startDeadline();
        drain();
    }

    // Reads into discard until an error: the client's close, or the deadline's cancel.
    void drain() {
        socket.async_read_some(
            asio::buffer(discard),
            [self = shared_from_this()](const boost::system::error_code& error, std::size_t) {
                if (error) {
                    self->timer.cancel();
                    self->closeNow();
                } else {
                    self->drain();
                }
            });
    }

    // Errors are ignored; the Connection itself is freed when the last handler holding it returns.
    void closeNow() {
        boost::system::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    Server& server;
    std::shared_ptr<ConnectionCounts> counts;
    tcp::socket socket;
    asio::steady_timer timer;
    std::string peer;
    bool counted;
    beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    bool timedOut = false;
    bool keepAlive = false;
    bool head = false;
    // Scratch space for drain, whose bytes are never looked at.
    std::array<char, 4096> discard{};
};

// Too many connections: a short answer where the socket takes it at once, and the door.
void refuseConnection(tcp::socket& socket, const char* why) {
    // why is inserted into the JSON as is; both callers pass fixed text.
    const std::string body = std::string("{\"error\":\"") + why + "\"}";
    const std::string answer = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: "
                               "application/json\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    boost::system::error_code ignored;
    // One non-blocking write: whatever the socket buffer will not take at once is dropped, so the
    // I/O thread never waits on a refused client.
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

// Re-arms itself after each accept, until the accept is aborted or the acceptor is closed. The
// total limit is checked before the per-address one, and trusted proxies are exempt from the
// latter. A socket whose remote endpoint cannot be read is dropped unanswered when it goes out of
// scope.
void acceptNext(Server& server, tcp::acceptor& acceptor) {
    acceptor.async_accept([&server, &acceptor](const boost::system::error_code& error,
                                               tcp::socket socket) {
        if (error == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (!error) {
            boost::system::error_code noPeer;
            const tcp::endpoint endpoint = socket.remote_endpoint(noPeer);
            if (!noPeer) {
                const std::string peer = endpoint.address().to_string();
                const auto found = server.counts->byAddress.find(peer);
                const int fromPeer = found == server.counts->byAddress.end() ? 0 : found->second;
                if (server.counts->connections >= server.options.maxConnections) {
                    refuseConnection(socket, "too many connections");
                } else if (!isTrustedProxy(server, peer) &&
                           fromPeer >= server.options.maxConnectionsPerAddress) {
                    refuseConnection(socket, "too many connections from this address");
                } else {
                    // The Connection keeps itself alive through the shared_ptrs its handlers
                    // capture.
                    std::make_shared<Connection>(server, std::move(socket), peer)->start();
                }
            }
        } else {
            // Out of descriptors, for one: the next accept may work once some close.
            std::fprintf(stderr, "hemorune-scores: accept: %s\n", error.message().c_str());
        }
        acceptNext(server, acceptor);
    });
}

// The verifying thread's work, and each reading thread's: requests answered with its own store.
void answerJobs(JobQueue& queue, ScoreStore& store, const ServerOptions& options) {
    // A job's now is taken when the worker picks it up, not when the request arrived.
    while (std::optional<Job> job = queue.pop()) {
        ApiContext context{store, options.api, wallSecondsNow()};
        job->answer(answerRequest(job->request, context));
    }
}

} // namespace

std::string clientAddress(const std::string& peer, const std::string& forwardedFor,
                          const std::vector<std::string>& trustedProxies) {
    auto trusted = [&](const std::string& address) {
        return std::find(trustedProxies.begin(), trustedProxies.end(), address) !=
               trustedProxies.end();
    };
    if (forwardedFor.empty() || !trusted(peer)) {
        return peer;
    }
    std::string client = peer;
    std::size_t end = forwardedFor.size();
    while (end > 0) {
        // Searches from just before end, so each step finds the comma before the current element.
        const std::size_t comma = forwardedFor.rfind(',', end - 1);
        const std::size_t begin = comma == std::string::npos ? 0 : comma + 1;
        std::string part = forwardedFor.substr(begin, end - begin);
        // A part that is all blanks becomes empty, normalAddress returns "", and the walk stops.
        part.erase(0, part.find_first_not_of(" \t"));
        part.erase(part.find_last_not_of(" \t") + 1);
        const std::string address = normalAddress(part);
        if (address.empty()) {
            // Not an address: what lies beyond it is nobody's word.
            break;
        }
        client = address;
        if (!trusted(address)) {
            break;
        }
        // With no comma left the leftmost element was just taken, so the loop ends.
        end = comma == std::string::npos ? 0 : comma;
    }
    return client;
}

// A token bucket per address: it holds at most perMinute tokens and refills at perMinute / 60 per
// second. Example with 10: a new address starts at 10 and keeps 9 after its first game. When the
// bucket is near 0, the wait is ceil((1 - 0) / (10 / 60)) = 6 seconds.
std::optional<int> takeSubmission(SubmissionBuckets& limits, const std::string& address,
                                  double now) {
    const double perSecond = limits.perMinute / 60.0;
    // A bucket whose refill would already be full behaves like a new one, so dropping it changes
    // no answer.
    if (limits.buckets.size() >= bucketsBeforeSweep) {
        std::erase_if(limits.buckets, [&](const auto& item) {
            return item.second.tokens + (now - item.second.updated) * perSecond >= limits.perMinute;
        });
    }
    auto [found, added] = limits.buckets.try_emplace(address);
    SubmissionBuckets::Bucket& bucket = found->second;
    if (added) {
        bucket.tokens = limits.perMinute;
    } else {
        bucket.tokens =
            std::min<double>(limits.perMinute, bucket.tokens + (now - bucket.updated) * perSecond);
    }
    bucket.updated = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return std::nullopt;
    }
    // Without any refill rate a wait of 60 seconds is given.
    if (perSecond <= 0) {
        return 60;
    }
    // At least 1, so Retry-After is never 0.
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / perSecond)));
}

// Returns 1 if a store cannot open or the address cannot be listened on, and 0 after a signal
// stops it.
int serve(const ServerOptions& options) {
    std::unique_ptr<ScoreStore> verifyStore;
    std::vector<std::unique_ptr<ScoreStore>> readStores;
    try {
        // Opened here, so that the migrations run once and a database that cannot open stops
        // the start; each thread then has its own.
        verifyStore = openScoreStore(options.database);
        // One more store for each reading thread, so no store is used by two threads.
        for (int reader = 0; reader < options.readThreads; ++reader) {
            readStores.push_back(openScoreStore(options.database));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "hemorune-scores: %s\n", error.what());
        return 1;
    }
    // A concurrency hint of 1: only the calling thread runs this context.
    asio::io_context io(1);
    tcp::acceptor acceptor(io);
    boost::system::error_code error;
    const asio::ip::address address = asio::ip::make_address(options.address, error);
    if (error) {
        std::fprintf(stderr, "hemorune-scores: not an address: %s\n", options.address.c_str());
        return 1;
    }
    const tcp::endpoint endpoint(address, options.port);
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // Lets the port be bound again right after a restart, while old connections linger on it.
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        std::fprintf(stderr, "hemorune-scores: cannot listen on %s:%u: %s\n",
                     options.address.c_str(), options.port, error.message().c_str());
        return 1;
    }
    JobQueue queue(options.queue);
    // A connection has one request at a time: the reads waiting are fewer than the connections.
    JobQueue reads(static_cast<std::size_t>(options.maxConnections));
    SubmissionBuckets buckets;
    buckets.perMinute = options.submissionsPerMinute;
    // Holds references to io, the queues and options, so it must not outlive this function's
    // locals.
    Server server{options, io, queue, reads, std::make_shared<ConnectionCounts>(), buckets};

    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Closing the acceptor ends acceptNext's loop, and stopping the queues wakes the workers.
    // io.stop makes run return, so answers posted but not yet run are never written.
    signals.async_wait([&](const boost::system::error_code&, int) {
        boost::system::error_code ignored;
        acceptor.close(ignored);
        queue.stop();
        reads.stop();
        io.stop();
    });
    // Each worker runs answerJobs until its queue is stopped.
    std::thread verifier(answerJobs, std::ref(queue), std::ref(*verifyStore), std::cref(options));
    std::vector<std::thread> readers;
    for (const std::unique_ptr<ScoreStore>& store : readStores) {
        readers.emplace_back(answerJobs, std::ref(reads), std::ref(*store), std::cref(options));
    }
    acceptNext(server, acceptor);
    // Reports the port actually bound, which matters when port 0 was asked for.
    const tcp::endpoint bound = acceptor.local_endpoint(error);
    std::printf("hemorune-scores: listening on %s:%u\n", bound.address().to_string().c_str(),
                static_cast<unsigned>(bound.port()));
    std::fflush(stdout);
    io.run();
    // Stopped again in case run returned otherwise; the workers must be woken before they can be
    // joined.
    queue.stop();
    reads.stop();
    verifier.join();
    for (std::thread& reader : readers) {
        reader.join();
    }
    return 0;
}
