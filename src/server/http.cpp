/*
 * Carries each HTTP request between libmicrohttpd's event-loop threads and a pool of handler
 * threads. The library calls Access several times for one request: first with the headers, then
 * with pieces of the body, and at last with no data, when a request not refused is queued and its
 * connection suspended. A thread in Serve runs the handler, marks the exchange done and resumes
 * the connection, which brings Access back to send the answer; Completed then logs and frees the
 * exchange. The queue, the busy count and the stopping flag are shared under one mutex, and Stop
 * relies on them to let queued work end first.
 */
#include "server/http.h"

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace server {
namespace {

using Clock = std::chrono::steady_clock;

// Only A to Z change, whatever the locale; bytes outside ASCII pass through as they are.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return s;
}

// One request as it comes in, is handled and is answered.
struct Exchange {
  Request req;
  // Set when Access first sees the request, with its headers in; the time allowed for the body
  // counts from here.
  Clock::time_point start = Clock::now();
  int refused = 0;    // an answer decided before the handler: 413, 415
  size_t dropped = 0;  // bytes of a body too large, read and not kept
  // `handed` is set once the job is queued and `done` once the handler has filled `res`; a call of
  // Access without data tells by them whether to queue, wait or answer.
  bool handed = false, done = false, closed = false;
  Response res;
  // Still 0 when the exchange ends before an answer was chosen, which Completed logs as 499.
  int status = 0;  // the answer sent, for the log
};

// A header sent twice keeps its last value, since the assignment overwrites the earlier one.
MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* h = static_cast<std::map<std::string, std::string>*>(cls);
  (*h)[Lower(key ? key : "")] = value ? value : "";
  return MHD_YES;
}

// Unlike the headers, the first value wins, since emplace does not overwrite: "?limit=5&limit=9"
// gives 5. A null value becomes an empty string.
MHD_Result CollectParam(void* cls, MHD_ValueKind, const char* key, const char* value) {
  auto* h = static_cast<std::map<std::string, std::string>*>(cls);
  h->emplace(key ? key : "", value ? value : "");
  return MHD_YES;
}

// Numeric text without the port, or an empty string for a null address or another family. The
// buffer has the IPv6 length, which holds an IPv4 address too.
std::string Address(const sockaddr* a) {
  char text[INET6_ADDRSTRLEN] = "";
  if (!a) return "";
  if (a->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  return text;
}

// Escapes quotes and backslashes and nothing else, so `why` has to be text without control
// characters.
std::string ErrorBody(const std::string& why) {
  std::string j = "{\"error\":\"";
  for (char c : why) j += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
  return j + "\"}";
}

// The library takes its own copy of the body, so the queued answer does not depend on how long `r`
// lives. Returning MHD_NO makes it close the connection.
MHD_Result Send(MHD_Connection* c, Exchange* x, const Response& r) {
  MHD_Response* m = MHD_create_response_from_buffer(r.body.size(), const_cast<char*>(r.body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (!m) return MHD_NO;
  MHD_add_response_header(m, "Content-Type", r.type.c_str());
  for (const auto& h : r.headers) MHD_add_response_header(m, h.first.c_str(), h.second.c_str());
  x->status = r.status;
  const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), m);
  // Gives up this function's reference only; a queued response holds one of its own until it is
  // sent.
  MHD_destroy_response(m);
  return ok;
}

MHD_Result Refuse(MHD_Connection* c, Exchange* x, int status, const std::string& why,
                  int retry_after = 0) {
  Response r;
  r.status = status;
  r.body = ErrorBody(why);
  if (retry_after) r.headers.emplace_back("Retry-After", std::to_string(retry_after));
  return Send(c, x, r);
}

void Log(void*, const char* format, va_list ap) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, ap);
  std::string s = line;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  std::fprintf(stderr, "basurix-server: http: %s\n", LogField(s, 400).c_str());
}

}  // namespace

std::string Request::Header(const std::string& lower_name) const {
  const auto it = headers.find(lower_name);
  return it == headers.end() ? "" : it->second;
}

// `most` counts bytes read, not characters written: an escaped byte takes four. The backslash is
// escaped as well, so a typed "\x0A" comes out as "\x5Cx0A" and cannot pass for a real newline.
std::string LogField(const std::string& s, size_t most) {
  std::string e;
  for (size_t i = 0; i < s.size() && i < most; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x7F || c == '\\') {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      e += esc;
    } else {
      e += static_cast<char>(c);
    }
  }
  if (s.size() > most) e += "...";
  // The dash keeps an empty field visible, so the columns of a log line do not shift.
  return e.empty() ? "-" : e;
}

struct HttpServer::Impl {
  HttpLimits limits;
  Handler handler;
  MHD_Daemon* daemon = nullptr;
  int listen_fd = -1;
  std::mutex mutex;
  // `work` wakes a handler thread for a job or for the stop; `idle` wakes Stop whenever a job
  // ends.
  std::condition_variable work, idle;
  // The queue does not own the exchanges: Completed frees them, after the suspended connection has
  // been resumed.
  std::deque<std::pair<Exchange*, MHD_Connection*>> jobs;
  std::vector<std::thread> threads;
  int busy = 0;
  bool stopping = false;
  std::atomic<int> open{0};  // requests begun and not yet ended

  void Serve() {
    for (;;) {
      std::pair<Exchange*, MHD_Connection*> job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        work.wait(lock, [&] { return stopping || !jobs.empty(); });
        // The wait ended with nothing queued, so the server is stopping; jobs still queued at that
        // point would be run first.
        if (jobs.empty()) return;
        job = jobs.front();
        jobs.pop_front();
        ++busy;
      }
      Exchange* x = job.first;
      try {
        handler(x->req, &x->res);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "basurix-server: %s %s: %s\n", x->req.method.c_str(),
                     LogField(x->req.path).c_str(), LogField(e.what()).c_str());
        // The handler may have filled part of the answer before it threw, so it starts again from
        // an empty one.
        x->res = Response{};
        x->res.status = 503;
        x->res.body = ErrorBody("the server could not handle the request");
        x->res.headers.emplace_back("Retry-After", "5");
      }
      // Set before the resume, because an event-loop thread may call Access at once. After the
      // resume the exchange may be sent and freed, so it is not touched again here.
      x->done = true;
      MHD_resume_connection(job.second);
      // The count drops only after the resume, so Stop cannot see an idle server while a
      // connection is still suspended.
      std::lock_guard<std::mutex> lock(mutex);
      --busy;
      idle.notify_all();
    }
  }

  static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method,
                           const char*, const char* data, size_t* size, void** ctx) {
    Impl* s = static_cast<Impl*>(cls);
    auto* x = static_cast<Exchange*>(*ctx);
    if (!x) {
      x = new Exchange;
      *ctx = x;
      ++s->open;
      x->req.method = method ? method : "";
      x->req.path = url ? url : "";
      MHD_get_connection_values(c, MHD_HEADER_KIND, CollectHeader, &x->req.headers);
      MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, CollectParam, &x->req.params);
      if (const MHD_ConnectionInfo* i =
              MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
        x->req.remote = Address(i->client_addr);
      // A compressed body would be inflated past every bound before it was
      // seen: only bodies as they are.
      const std::string encoding = Lower(x->req.Header("content-encoding"));
      if (!encoding.empty() && encoding != "identity") x->refused = 415;
      // More than 12 characters counts as too large unparsed, and 12 digits cannot overflow
      // strtoull. With the default bound 4194304 passes and 4194305 is refused. The refusal is
      // only noted here and is sent once the body has been read.
      const std::string length = x->req.Header("content-length");
      if (!length.empty() && (length.size() > 12 || std::strtoull(length.c_str(), nullptr, 10) >
                                                        s->limits.body_bytes))
        x->refused = 413;
      return MHD_YES;
    }
    if (*size) {
      if (Clock::now() - x->start > std::chrono::seconds(s->limits.request_seconds)) {
        // MHD_NO closes the connection with no answer, so this status is for the log alone.
        x->status = 408;
        return MHD_NO;
      }
      // A body past its bound is read and dropped, so that a client that
      // reads no answer before it has sent its body gets the 413; one far
      // past it has its connection closed.
      if (x->refused || x->req.body.size() + *size > s->limits.body_bytes) {
        if (!x->refused) x->refused = 413;
        x->dropped += *size;
        *size = 0;
        // With the default of 4 MiB the connection is closed once more than 16 MiB have been
        // dropped.
        if (x->dropped > 4 * s->limits.body_bytes) {
          x->status = x->refused;
          return MHD_NO;
        }
        return MHD_YES;
      }
      // Setting `*size` to 0 afterwards tells the library that the whole piece was taken; it would
      // offer the rest again otherwise.
      x->req.body.append(data, *size);
      *size = 0;
      return MHD_YES;
    }
    if (x->refused == 415)
      return Refuse(c, x, 415, "a body is sent as it is, with no Content-Encoding");
    if (x->refused == 413)
      return Refuse(c, x, 413,
                    "the body is larger than " + std::to_string(s->limits.body_bytes >> 20) +
                        " MiB");
    if (x->done) return Send(c, x, x->res);
    // A call that comes while a handler has the job must not queue it a second time.
    if (x->handed) return MHD_YES;
    {
      // One lock covers the checks and the push, so the queue cannot pass its bound and nothing is
      // queued once `stopping` is set. It also keeps a handler from taking the job, and resuming
      // the connection, before the suspend.
      std::lock_guard<std::mutex> lock(s->mutex);
      if (s->stopping) return Refuse(c, x, 503, "the server is stopping", 5);
      if (s->jobs.size() >= s->limits.waiting) return Refuse(c, x, 503, "the server is busy", 5);
      x->handed = true;
      MHD_suspend_connection(c);
      s->jobs.emplace_back(x, c);
    }
    s->work.notify_one();
    return MHD_YES;
  }

  static void Completed(void* cls, MHD_Connection*, void** ctx, MHD_RequestTerminationCode) {
    Impl* s = static_cast<Impl*>(cls);
    auto* x = static_cast<Exchange*>(*ctx);
    if (!x) return;
    // One line a request, never its body; every field escaped.
    std::fprintf(stderr, "%s %s %s %d\n", LogField(x->req.remote, 64).c_str(),
                 LogField(x->req.method, 16).c_str(), LogField(x->req.path).c_str(),
                 x->status ? x->status : 499);
    delete x;
    *ctx = nullptr;
    --s->open;
  }
};

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Start(const std::string& host, int port, const HttpLimits& limits,
                       Handler handler, std::string* error) {
  Stop();
  // Every connection is a descriptor: as many as the system lets this process have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  // Read again, as the raise may have failed. The bound on connections below follows from it: a
  // limit of 1024 allows at most 896, one of 256 or less at most 64.
  getrlimit(RLIMIT_NOFILE, &files);
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  const std::string service = std::to_string(port);
  if (const int e = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints,
                                &found)) {
    *error = "cannot listen on " + host + ": " + gai_strerror(e);
    return false;
  }
  int fd = -1;
  std::string why;
  // Keeps the first address that can be bound and listened on, so a host with several addresses is
  // served on one of them.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // Not SO_REUSEPORT: a second server on a port in use is told so.
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 ||
        listen(fd, static_cast<int>(limits.backlog)) != 0) {
      // Taken before close, which may change errno.
      why = std::strerror(errno);
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    *error = "cannot listen on " + host + ":" + service + (why.empty() ? "" : ": " + why);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t n = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &n);
  port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                            : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

  impl_ = new Impl;
  impl_->limits = limits;
  impl_->handler = std::move(handler);
  impl_->listen_fd = fd;
  // Room for the handlers' own descriptors (the database, the verifiers).
  const unsigned most =
      static_cast<unsigned>(std::min<rlim_t>(limits.connections, files.rlim_cur > 256 ? files.rlim_cur - 128 : 64));
  // The handlers start before the daemon and wait on the empty queue, so the first request already
  // finds them.
  for (unsigned i = 0; i < limits.handlers; ++i) impl_->threads.emplace_back([this] { impl_->Serve(); });
  const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME |
                         MHD_USE_ERROR_LOG;
  impl_->daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Impl::Access, impl_, MHD_OPTION_EXTERNAL_LOGGER, &Log, nullptr,
      MHD_OPTION_LISTEN_SOCKET, fd,
      MHD_OPTION_THREAD_POOL_SIZE, limits.io_threads, MHD_OPTION_CONNECTION_LIMIT, most,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits.per_client, MHD_OPTION_CONNECTION_TIMEOUT,
      limits.idle_seconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.head_bytes,
      MHD_OPTION_NOTIFY_COMPLETED, &Impl::Completed, impl_, MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1,
      MHD_OPTION_END);
  if (!impl_->daemon) {
    *error = "cannot start serving on " + host + ":" + service;
    Stop();
    return false;
  }
  return true;
}

void HttpServer::Stop() {
  if (!impl_) return;
  // No connection is accepted from here on, but the open ones are still served; the listening
  // socket is left for this function to close.
  if (impl_->daemon) MHD_quiesce_daemon(impl_->daemon);
  {
    std::unique_lock<std::mutex> lock(impl_->mutex);
    // Every queued job has to end and resume its connection first. `stopping` is set under the
    // same lock, so no job slips in between.
    impl_->idle.wait(lock, [&] { return impl_->jobs.empty() && impl_->busy == 0; });
    impl_->stopping = true;
  }
  impl_->work.notify_all();
  for (auto& t : impl_->threads) t.join();
  // The answers handed back are sent before the connections close.
  for (int i = 0; i < 200 && impl_->open > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Reached when no request is open or after 200 waits of 10 ms, about two seconds, so a stalled
  // client cannot hold up the stop. The daemon ends before `impl_` is deleted, because its
  // callbacks use that pointer.
  if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
  if (impl_->listen_fd >= 0) close(impl_->listen_fd);
  delete impl_;
  impl_ = nullptr;
}

}  // namespace server
