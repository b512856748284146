// The score server's HTTP as a module (basurix-net.so): cpp-httplib, with
// TLS, which a run loads only when it sends a score.
#include <httplib.h>

#include <string>

#include "pc/parts.h"

namespace {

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
  auto res = client.Post(path.c_str(), body, "application/json");
  if (!res) {
    *error = httplib::to_string(res.error());
    return;
  }
  *status = res->status;
  *reply = res->body;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const pc::NetEntry basurix_net = {Post};
