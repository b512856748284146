// Submissions from one client: a bucket of `rate` that fills again over a
// minute. A client is an IPv4 address (also when mapped into IPv6), or the
// /64 of an IPv6 address, the block one subscriber is given: the addresses
// inside it cost nothing to change.
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace server {

class RateLimit {
 public:
  // `most`: the clients remembered at once; past it the ones whose bucket
  // is full again go first (they are as good as new), then the ones seen
  // longest ago, down to half.
  explicit RateLimit(int rate, size_t most = 100000) : rate_(rate), most_(most) {}
  // 0 when the client may go on; else the seconds until it may. `now` in
  // seconds, on any steady clock.
  int Take(const std::string& address, double now);
  int Take(const std::string& address);  // now by the steady clock
  size_t Clients();

  // The client an address counts for.
  static std::string Client(const std::string& address);

 private:
  struct Bucket {
    double tokens, at;
  };
  void MakeRoom(double now);
  int rate_;
  size_t most_;
  std::mutex mutex_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace server
