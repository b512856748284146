// The score server's HTTP as a module (basurix-net.so): cpp-httplib, with
// TLS, which a run loads only when it sends a score.
#include <httplib.h>

#include <mutex>
#include <string>

#include "app/modules.h"


namespace {

std::mutex mutex;
httplib::Client* under_way = nullptr;  // the post being made
bool stopped = false;

void Post(const std::string& base, const std::string& path, const std::string& body, int* status,
          std::string* reply, std::string* error) {
  *status = 0;
  httplib::Client client(base);
  if (!client.is_valid()) {
    *error = "not a server URL: " + base;
    return;
  }
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  client.set_write_timeout(10);
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (stopped) {
      *error = "the run has ended";
      return;
    }
    under_way = &client;
  }
  auto res = client.Post(path.c_str(), body, "application/json");
  {
    std::lock_guard<std::mutex> lock(mutex);
    under_way = nullptr;
  }
  if (!res) {
    *error = httplib::to_string(res.error());
    return;
  }
  *status = res->status;
  *reply = res->body;
}

void Stop(bool on) {
  std::lock_guard<std::mutex> lock(mutex);
  stopped = on;
  if (on && under_way) under_way->stop();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::NetEntry basurix_net = {Post, Stop};
