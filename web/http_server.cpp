#include "web/http_server.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <utility>  // before Asio: its headers use std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "web/answer_encoding.h"

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
// A connection's socket and timer run on one loop's executor, named by its
// type (no type-erased executor to call through at every operation).
using Loop = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Loop>;
using Timer = asio::basic_waitable_timer<Clock, asio::wait_traits<Clock>, Loop>;

namespace {

// Text for a log line: quotes, backslashes, control and non-ASCII bytes as
// \xHH, so that a line is one line and its quoted field ends where it should.
std::string log_safe(const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f || b == '"' || b == '\\') {
      out += "\\x";
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string json_message(int status, const std::string& message) {
  std::string escaped;
  for (const char c : message) {
    if (c == '"' || c == '\\') escaped.push_back('\\');
    if (static_cast<unsigned char>(c) >= 0x20) escaped.push_back(c);
  }
  return "{\"error\":\"" + escaped + "\",\"status\":" + std::to_string(status) + "}\n";
}

Answer error_answer(int status, const std::string& message) {
  Answer a;
  a.status = status;
  a.content_type = "application/json";
  a.body = json_message(status, message);
  return a;
}

// A bounded queue of work done by a few threads: a job is refused, not
// queued, when the queue is full.
class WorkPool {
 public:
  WorkPool(std::size_t threads, std::size_t queue) : capacity_(queue) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  }
  ~WorkPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  bool try_submit(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (jobs_.size() >= capacity_) return false;
      jobs_.push_back(std::move(job));
      queued_.fetch_add(1, std::memory_order_release);
    }
    ready_.notify_one();
    return true;
  }
  std::size_t queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size();
  }

 private:
  void work() {
    // Signals go to the I/O threads' handler, never here.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (jobs_.empty() && !done_) {
          lock.unlock();
          look_for_a_job();
          lock.lock();
        }
        ready_.wait(lock, [&] { return done_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
        queued_.fetch_sub(1, std::memory_order_relaxed);
      }
      job();
    }
  }
  // A worker out of jobs looks for the next one a moment before it sleeps:
  // while requests come in a stream the next is there within microseconds,
  // and a sleeping worker costs a wake-up each (a system call, and on a busy
  // machine a wait for a core). It yields the core while it looks.
  void look_for_a_job() const {
    const auto until = Clock::now() + std::chrono::microseconds(50);
    while (queued_.load(std::memory_order_acquire) == 0 && Clock::now() < until) std::this_thread::yield();
  }
  std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::atomic<std::size_t> queued_{0};  // jobs_.size(), read without the lock
  bool done_ = false;
  std::vector<std::thread> threads_;
};

// The cores this process may run on (its affinity, as taskset or a
// container's limits set it), not all the machine's.
std::size_t cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::string access_log_line(const std::string& host, std::chrono::system_clock::time_point when,
                            const std::string& request_line, int status, std::size_t bytes) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char date[40];
  std::snprintf(date, sizeof date, "%02d/%s/%04d:%02d:%02d:%02d +0000", tm.tm_mday, kMonths[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return log_safe(host.empty() ? "-" : host) + " - - [" + date + "] \"" + log_safe(request_line) + "\" " +
         std::to_string(status) + " " + (bytes ? std::to_string(bytes) : "-");
}

void AccessLog::write(const std::string& host, const std::string& request_line, int status, std::size_t bytes) const {
  if (quiet_) return;
  const std::string line = access_log_line(host, std::chrono::system_clock::now(), request_line, status, bytes) + "\n";
  // One write a line, so that lines of several threads never interleave.
  [[maybe_unused]] const ssize_t n = ::write(fd_, line.data(), line.size());
}

class Connection;

struct HttpServer::Impl {
  Impl(const ServerLimits& l, const AccessLog& log_, Service s)
      : limits(l),
        log(log_),
        service(std::move(s)),
        pool(l.workers ? l.workers : cores(), std::max<std::size_t>(1, l.queue)),
        io_threads(l.io_threads ? l.io_threads : static_cast<unsigned>(std::min<std::size_t>(8, cores()))),
        loops(make_loops(io_threads)),
        io(*loops.front()),
        acceptor_strand(asio::make_strand(io)),
        acceptor(acceptor_strand),
        signals(acceptor_strand, SIGTERM, SIGINT),
        sweeper(acceptor_strand),
        retry(acceptor_strand) {
    // As many descriptors as the system lets this process have, and no more
    // connections than they allow.
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) {
      if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
        getrlimit(RLIMIT_NOFILE, &r);
      }
      if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur > 64)
        limits.max_connections = std::min<std::size_t>(limits.max_connections, r.rlim_cur - 64);
    }
  }

  // One event loop a thread: a connection lives on one of them, so that
  // the threads never wait for one another's locks (one loop shared by all
  // of them serialises every handler and timer on its own).
  static std::vector<std::unique_ptr<asio::io_context>> make_loops(unsigned n) {
    std::vector<std::unique_ptr<asio::io_context>> v;
    for (unsigned i = 0; i < n; ++i) v.push_back(std::make_unique<asio::io_context>(1));
    return v;
  }
  // The loop of the next connection, in turn.
  asio::io_context& next_loop() { return *loops[next.fetch_add(1, std::memory_order_relaxed) % loops.size()]; }

  void accept();
  void on_accept(Socket socket);
  void begin_stop();
  void sweep();
  // A connection from the address may open (false: a cap is met); then its
  // entry, and its leaving.
  bool admit(const std::string& address);
  void enter(Connection* c, std::weak_ptr<Connection> self);
  void leave(Connection* c, const std::string& address);

  ServerLimits limits;
  const AccessLog& log;
  Service service;
  Metrics metrics;
  WorkPool pool;
  unsigned io_threads;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  asio::io_context& io;  // the first loop: the listening socket's, the signals', the sweep's
  std::atomic<std::size_t> next{0};
  // The other loops run while the server serves, even with no connection.
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  asio::strand<asio::io_context::executor_type> acceptor_strand;
  tcp::acceptor acceptor;
  asio::signal_set signals;
  asio::steady_timer sweeper, retry;
  std::atomic<bool> stopping{false};
  std::function<void(int)> on_signal;

  std::mutex mutex;
  std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;
  std::unordered_map<std::string, std::size_t> per_address;
  std::size_t open_count = 0;
};

// One client's connection: its requests read, answered and written one at
// a time, all on its strand.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(HttpServer::Impl& server, Socket socket, std::string address)
      : server_(server), socket_(std::move(socket)), timer_(socket_.get_executor()), address_(std::move(address)),
        buffer_(server.limits.reading.max_header_bytes + server.limits.reading.max_body_bytes + 4096) {}
  ~Connection() {
    server_.leave(this, address_);
    server_.metrics.connection_closed();
  }

  Loop executor() { return socket_.get_executor(); }

  void start() {
    boost::system::error_code ec;
    socket_.set_option(tcp::no_delay(true), ec);
    wait_for_request(server_.limits.head_deadline);
  }

  // The server stops: an idle connection with nothing to read closes now.
  void on_stop() {
    if (state_ != State::Idle) return;
    boost::system::error_code ec;
    if (buffer_.size() == 0 && socket_.available(ec) == 0) {
      closing_ = true;
      socket_.cancel(ec);
    }
  }

 private:
  enum class State { Idle, Reading, Answering, Closing };

  // The present step must end within `after`. The timer is not cancelled
  // and set again at every step of every request (each a handler and the
  // loop's timer queue): a wait already set for no later than the new
  // deadline stays, and on firing waits again for what is left.
  void arm(Clock::duration after) {
    timed_out_ = false;
    deadline_ = Clock::now() + after;
    if (waiting_ && timer_.expiry() <= deadline_) return;
    wait_deadline();
  }
  // The present step has no deadline (it is the server's to finish).
  void disarm() { deadline_ = Clock::time_point::max(); }
  // Nothing is to come: the timer's wait ends now, and with it its hold on
  // the connection.
  void cancel_timer() {
    deadline_ = Clock::time_point::max();
    waiting_ = false;
    timer_.cancel();
  }
  void wait_deadline() {
    waiting_ = true;
    timer_.expires_at(deadline_);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec) return;  // set again, or cancelled
      self->waiting_ = false;
      if (self->deadline_ == Clock::time_point::max()) return;
      if (Clock::now() < self->deadline_) return self->wait_deadline();
      self->timed_out_ = true;
      boost::system::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }

  // Waits for the first byte of the next request (at most `wait`), unless
  // bytes of it are there already.
  void wait_for_request(Clock::duration wait) {
    state_ = State::Idle;
    if (buffer_.size() > 0) return read_head();
    boost::system::error_code ec;
    if (server_.stopping && socket_.available(ec) == 0) return close_now();
    arm(wait);
    socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](const boost::system::error_code&,
                                                                               std::size_t n) {
      self->buffer_.commit(n);
      // Bytes that came are a request begun, even when the stop or the
      // deadline came too (Asio may have read them before either).
      if (self->buffer_.size() > 0) return self->read_head();
      self->close_now();
    });
  }

  // The head is read whole (to its empty line, or past its limit) before
  // the parser reads it, so that a refused one still has its first line for
  // the log.
  void read_head() {
    state_ = State::Reading;
    head_started_ = Clock::now();
    arm(server_.limits.head_deadline);
    continue_head();
  }

  std::string_view buffered() const {
    const auto data = buffer_.cdata();
    return {static_cast<const char*>(data.data()), data.size()};
  }

  void continue_head() {
    const std::string_view data = buffered();
    if (data.find("\r\n\r\n") != std::string_view::npos || data.find("\n\n") != std::string_view::npos ||
        data.size() > server_.limits.reading.max_header_bytes)
      return parse_head();
    socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](const boost::system::error_code& e,
                                                                               std::size_t n) {
      self->buffer_.commit(n);
      if (!e) return self->continue_head();
      if (self->timed_out_)
        return self->refuse({408, "the request's head took longer than its deadline"}, first_line(self->buffered()));
      self->close();
    });
  }

  void parse_head() {
    const std::string head(buffered());
    request_line_ = first_line(head);
    parser_.emplace();
    configure(*parser_, server_.limits.reading);
    parser_->eager(false);
    boost::system::error_code e;
    const std::size_t used = parser_->put(buffer_.data(), e);
    buffer_.consume(used);
    if (!e && !parser_->is_header_done()) e = http::error::bad_line_ending;
    if (e) {
      const auto refusal = refusal_of(e, head, server_.limits.reading);
      return refuse(refusal ? *refusal : Refusal{400, "a malformed request"}, request_line_);
    }
    if (const auto refusal = check_head(*parser_, server_.limits.reading)) return refuse(*refusal, request_line_);
    if (parser_->is_done()) return dispatch();
    arm(server_.limits.body_deadline);
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](const boost::system::error_code& b,
                                                                             std::size_t) {
      if (b) {
        if (self->timed_out_) return self->refuse({408, "the request's body took longer than its deadline"}, self->request_line_);
        if (const auto refusal = refusal_of(b, {}, self->server_.limits.reading))
          return self->refuse(*refusal, self->request_line_);
        return self->close();
      }
      self->dispatch();
    });
  }

  // The request read whole: answered here when it asks for the server's
  // state, else by a worker of the pool.
  void dispatch() {
    disarm();
    state_ = State::Answering;
    const auto& req = parser_->get();
    HttpRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    r.if_none_match = std::string(req[http::field::if_none_match]);
    r.if_modified_since = std::string(req[http::field::if_modified_since]);
    const std::string_view path = std::string_view(r.target).substr(0, r.target.find('?'));
    if ((r.method == "GET" || r.method == "HEAD") && (path == "/healthz" || path == "/metrics")) {
      Answer a;
      if (path == "/healthz") {
        a.content_type = "application/json";
        a.status = server_.stopping ? 503 : 200;
        a.body = std::string("{\"status\":\"") + (server_.stopping ? "stopping" : "serving") + "\",\"version\":\"" +
                 server_.service.version + "\"}\n";
      } else {
        a.content_type = "text/plain; version=0.0.4; charset=utf-8";
        a.body = server_.metrics.text(server_.service.cache_stats ? server_.service.cache_stats() : CacheStats{},
                                      server_.pool.queued());
      }
      a.headers.emplace_back("Cache-Control", "no-store");
      return send(std::move(a));
    }
    if (server_.service.ready) {
      std::optional<Answer> ready;
      try {
        ready = server_.service.ready(r);
      } catch (const std::exception&) {
        ready.reset();
      }
      if (ready) return send(std::move(*ready));
    }
    auto guard = asio::make_work_guard(socket_.get_executor().context());
    const bool queued = server_.pool.try_submit([self = shared_from_this(), r = std::move(r),
                                                 guard = std::move(guard)]() mutable {
      Answer a;
      try {
        a = self->server_.service.answer(r);
      } catch (const std::exception& e) {
        a = error_answer(500, "the answer could not be made");
      }
      asio::post(self->socket_.get_executor(), [self, a = std::move(a)]() mutable { self->send(std::move(a)); });
      // The connection is let go before its loop: once the guard goes the
      // loop may end, and the server with it, and a connection (its timer,
      // its socket) must never outlive the loop it belongs to.
      self.reset();
      guard.reset();
    });
    if (!queued) {
      Answer a = error_answer(503, "the server is busy: try again in a second");
      a.headers.emplace_back("Retry-After", "1");
      send(std::move(a));
    }
  }

  // The answer to a request refused by its reading; the connection closes
  // after it.
  void refuse(const Refusal& refusal, std::string line) {
    request_line_ = line.empty() ? "-" : std::move(line);
    close_after_ = true;
    head_started_ = state_ == State::Reading ? head_started_ : Clock::now();
    parser_.reset();
    send(error_answer(refusal.status, refusal.message));
  }

  void send(Answer a) {
    state_ = State::Answering;
    auto res = std::make_shared<http::response<http::string_body>>();
    const http::request<http::string_body>* req = parser_ ? &parser_->get() : nullptr;
    const bool head = req && req->method() == http::verb::head;
    res->version(req ? req->version() : 11);
    res->result(static_cast<unsigned>(a.status));
    for (auto& [name, value] : a.headers) res->insert(name, value);
    res->set("X-Content-Type-Options", "nosniff");
    std::string body = std::move(a.body);
    if (!a.content_type.empty()) res->set(http::field::content_type, a.content_type);
    if (req && a.status == 200 && !body.empty()) {
      res->set(http::field::accept_ranges, "bytes");
      const auto range = req->find(http::field::range);
      const auto if_range = req->find(http::field::if_range);
      const bool range_applies =
          range != req->end() && (if_range == req->end() || if_range->value() == (*res)[http::field::etag]);
      if (range_applies) {
        const RangeChoice c = choose_range(std::string_view(range->value().data(), range->value().size()), body.size());
        if (c.kind == RangeChoice::Part) {
          res->result(http::status::partial_content);
          res->set(http::field::content_range, "bytes " + std::to_string(c.first) + "-" + std::to_string(c.last) + "/" +
                                                   std::to_string(body.size()));
          body = body.substr(c.first, c.last - c.first + 1);
        } else if (c.kind == RangeChoice::Unsatisfiable) {
          res->result(http::status::range_not_satisfiable);
          res->set(http::field::content_range, "bytes */" + std::to_string(body.size()));
          res->erase(http::field::content_type);
          body.clear();
        }
      }
      if (res->result() == http::status::ok && compressible(a.content_type)) {
        res->set(http::field::vary, "Accept-Encoding");
        const auto ae = req->find(http::field::accept_encoding);
        if (worth_compressing(a.content_type, body.size()) && ae != req->end() &&
            accepts_gzip(std::string_view(ae->value().data(), ae->value().size()))) {
          // Compressed once when the answer is kept (an asset, a cached
          // report), else now.
          body = a.gzipped ? *a.gzipped : gzip(body);
          res->set(http::field::content_encoding, "gzip");
        }
      }
    }
    ++served_;
    const bool keep = !close_after_ && req && req->keep_alive() && !server_.stopping &&
                      served_ < server_.limits.requests_per_connection;
    res->keep_alive(keep);
    close_after_ = !keep;
    status_ = res->result_int();
    body_bytes_ = body.size();
    if (status_ == 204 || status_ == 304 || status_ < 200) {
      res->erase(http::field::content_length);
    } else {
      res->content_length(body.size());
      if (!head) res->body() = std::move(body);
    }
    response_ = res;
    arm(server_.limits.write_deadline);
    http::async_write(socket_, *res, [self = shared_from_this()](const boost::system::error_code& e, std::size_t) {
      self->on_written(e);
    });
  }

  void on_written(const boost::system::error_code& e) {
    disarm();
    const double seconds = std::chrono::duration<double>(Clock::now() - head_started_).count();
    server_.metrics.request(route_of(parser_ ? std::string_view(parser_->get().target().data(), parser_->get().target().size())
                                             : std::string_view()),
                            status_, seconds);
    server_.log.write(address_, request_line_, status_, body_bytes_);
    response_.reset();
    parser_.reset();
    if (e || close_after_) return close();
    wait_for_request(server_.limits.idle_timeout);
  }

  // Closes an idle connection, whose last answer went out long ago or
  // which had none: nothing is left for the client to read.
  void close_now() {
    state_ = State::Closing;
    boost::system::error_code ec;
    cancel_timer();
    socket_.shutdown(Socket::shutdown_both, ec);
    socket_.close(ec);
  }

  // Closes the sending side, then reads and drops what the client still
  // sends for a moment, so that the client reads the last answer before the
  // connection ends (closing with unread bytes would reset it).
  void close() {
    if (state_ == State::Closing) return;
    state_ = State::Closing;
    boost::system::error_code ec;
    socket_.shutdown(Socket::shutdown_send, ec);
    if (ec) return cancel_timer();
    arm(std::chrono::seconds(2));
    drain();
  }
  void drain() {
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](const boost::system::error_code& e,
                                                                               std::size_t n) {
      self->drained_ += n;
      if (e || n == 0 || self->timed_out_ || self->drained_ > (1u << 20)) {
        self->cancel_timer();
        boost::system::error_code ignored;
        self->socket_.close(ignored);
        return;
      }
      self->drain();
    });
  }

  HttpServer::Impl& server_;
  Socket socket_;
  Timer timer_;
  // When the deadline of the present step falls (none: Clock's maximum);
  // the timer waits for a moment at or before it (waiting_) and, when it
  // fires early, waits again for the rest.
  Clock::time_point deadline_ = Clock::time_point::max();
  bool waiting_ = false;
  std::string address_;
  beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  std::shared_ptr<http::response<http::string_body>> response_;
  State state_ = State::Idle;
  bool timed_out_ = false, closing_ = false, close_after_ = false;
  std::size_t served_ = 0, body_bytes_ = 0, drained_ = 0;
  int status_ = 0;
  std::string request_line_;
  Clock::time_point head_started_ = Clock::now();
};

bool HttpServer::Impl::admit(const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex);
  std::size_t& here = per_address[address];
  if (open_count >= limits.max_connections || here >= limits.max_connections_per_address) {
    if (here == 0) per_address.erase(address);
    return false;
  }
  ++here;
  ++open_count;
  return true;
}

void HttpServer::Impl::enter(Connection* c, std::weak_ptr<Connection> self) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.emplace(c, std::move(self));
}

void HttpServer::Impl::leave(Connection* c, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex);
  connections.erase(c);
  --open_count;
  const auto it = per_address.find(address);
  if (it != per_address.end() && --it->second == 0) per_address.erase(it);
}

void HttpServer::Impl::accept() {
  acceptor.async_accept(next_loop(), [this](const boost::system::error_code& ec, Socket socket) {
    if (!ec) on_accept(std::move(socket));
    if (!stopping && acceptor.is_open()) {
      if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space) {
        // Out of descriptors: wait a moment for some to close.
        retry.expires_after(std::chrono::milliseconds(50));
        retry.async_wait([this](const boost::system::error_code& e) {
          if (!e && !stopping) accept();
        });
        return;
      }
      accept();
    }
  });
}

void HttpServer::Impl::on_accept(Socket socket) {
  boost::system::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;
  std::string address = peer.address().to_string();
  if (!admit(address)) {
    // A cap is met: told so in a few bytes that fit any socket's buffer.
    metrics.connection_refused();
    static const std::string busy =
        "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    socket.non_blocking(true, ec);
    socket.write_some(asio::buffer(busy), ec);
    socket.shutdown(Socket::shutdown_send, ec);
    socket.close(ec);
    return;
  }
  metrics.connection_opened();
  auto c = std::make_shared<Connection>(*this, std::move(socket), std::move(address));
  enter(c.get(), c);
  asio::dispatch(c->executor(), [c] { c->start(); });
}

void HttpServer::Impl::sweep() {
  if (service.sweep) service.sweep();
}

void HttpServer::Impl::begin_stop() {
  if (stopping.exchange(true)) return;
  boost::system::error_code ec;
  signals.cancel(ec);
  sweeper.cancel();
  retry.cancel();
  // The connections already in the listening socket's backlog are taken
  // and served; then it closes.
  acceptor.non_blocking(true, ec);
  for (;;) {
    Socket socket(next_loop().get_executor());
    acceptor.accept(socket, ec);
    if (ec) break;
    on_accept(std::move(socket));
  }
  acceptor.close(ec);
  std::vector<std::shared_ptr<Connection>> open;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& [c, weak] : connections)
      if (auto s = weak.lock()) open.push_back(std::move(s));
  }
  for (auto& c : open) asio::post(c->executor(), [c] { c->on_stop(); });
  // Each loop ends once what it holds is done.
  keep_running.clear();
}

}  // namespace web

namespace web {

HttpServer::HttpServer(const ServerLimits& limits, const AccessLog& log, Service service)
    : impl_(std::make_unique<Impl>(limits, log, std::move(service))) {}

HttpServer::~HttpServer() = default;

int HttpServer::bind(const std::string& address, int port) {
  boost::system::error_code ec;
  const asio::ip::address ip = asio::ip::make_address(address, ec);
  if (ec) return -1;
  const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  tcp::acceptor& a = impl_->acceptor;
  a.open(endpoint.protocol(), ec);
  if (ec) return -1;
  a.set_option(tcp::acceptor::reuse_address(true), ec);
  if (ip.is_v6()) a.set_option(asio::ip::v6_only(true), ec);
  a.bind(endpoint, ec);
  if (ec) return -1;
  // A long backlog: a burst of connections (a page's assets, a load test)
  // waits in the queue, not refused.
  a.listen(4096, ec);
  if (ec) return -1;
  return a.local_endpoint(ec).port();
}

void HttpServer::serve(const std::function<void(int)>& on_signal) {
  Impl& s = *impl_;
  // The signals, blocked until the handler is there, may come now.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
  s.signals.async_wait([&s, on_signal](const boost::system::error_code& ec, int signal) {
    if (ec) return;
    if (on_signal) on_signal(signal);
    s.begin_stop();
  });
  // The answer cache's expired entries go every second.
  std::function<void()> tick;
  tick = [&s, &tick] {
    s.sweeper.expires_after(std::chrono::seconds(1));
    s.sweeper.async_wait([&s, &tick](const boost::system::error_code& ec) {
      if (ec || s.stopping) return;
      s.sweep();
      tick();
    });
  };
  asio::dispatch(s.acceptor_strand, [&s, &tick] {
    tick();
    s.accept();
  });
  // Every loop runs until the stop, then until its connections are done.
  for (auto& loop : s.loops) s.keep_running.push_back(asio::make_work_guard(*loop));
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < s.loops.size(); ++i) threads.emplace_back([&s, i] { s.loops[i]->run(); });
  s.io.run();
  for (std::thread& t : threads) t.join();
}

void HttpServer::stop() {
  asio::post(impl_->acceptor_strand, [this] { impl_->begin_stop(); });
}

const ServerLimits& HttpServer::limits() const { return impl_->limits; }
const Metrics& HttpServer::metrics() const { return impl_->metrics; }

}  // namespace web
