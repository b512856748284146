// The server's HTTP: GNU libmicrohttpd, one event loop over every connection
// (an idle or slow client costs a descriptor and a little memory, never a
// thread), with each complete request handed to a pool of handler threads.
// Every part of a request is bounded: its head (bytes, and so its headers'
// count), its body, its time, and the connections one client may hold.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace server {

struct HttpLimits {
  size_t head_bytes = 16 << 10;  // request line and headers: past it, 431
  size_t body_bytes = 4u << 20;  // past it, 413
  unsigned idle_seconds = 20;    // a connection with nothing to say is closed
  unsigned request_seconds = 30;  // a body must arrive within this
  unsigned per_client = 32;       // connections from one address at once (0: no bound)
  unsigned connections = 20000;   // at once in all
  unsigned backlog = 4096;        // the kernel's queue of connections not yet taken
  unsigned io_threads = 2;
  unsigned handlers = 16;  // requests handled at once
  unsigned waiting = 1024;  // complete requests waiting for a handler: past it, 503
};

struct Request {
  std::string method, path, remote;
  std::map<std::string, std::string> headers;  // names in lower case
  std::map<std::string, std::string> params;   // the query's
  std::string body;
  std::string Header(const std::string& lower_name) const;
};

struct Response {
  int status = 200;
  std::string type = "application/json", body;
  std::vector<std::pair<std::string, std::string>> headers;
};

using Handler = std::function<void(const Request&, Response*)>;

class HttpServer {
 public:
  ~HttpServer();
  // Binds HOST:PORT (port 0: one the kernel picks) and serves until Stop;
  // false, with `error` set, when it cannot.
  bool Start(const std::string& host, int port, const HttpLimits& limits, Handler handler,
             std::string* error);
  int Port() const { return port_; }
  // Takes no new connection, lets the requests being handled end, and stops.
  void Stop();

  struct Impl;

 private:
  Impl* impl_ = nullptr;
  int port_ = 0;
};

// A line of the log for a request, with every byte that could forge another
// line or upset a terminal written as \xNN.
std::string LogField(const std::string& s, size_t most = 200);

}  // namespace server
