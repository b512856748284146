/*
 * Limits how often a client may act, with one token bucket per client in a map guarded by a mutex.
 * Take turns the address into a client key, refills that client's bucket for the time passed, then
 * spends a token or returns the wait. When the map is full, Take calls MakeRoom before it adds a
 * newcomer.
 */
#include "server/ratelimit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace server {
namespace {

constexpr double kRefill = 60.0;  // seconds for an empty bucket to fill

}  // namespace

std::string RateLimit::Client(const std::string& address) {
  unsigned char a[16];
  // Text that does not parse as IPv6, plain IPv4 included, is its own key.
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), a) != 1)
    return address;
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  char text[INET6_ADDRSTRLEN];
  if (std::memcmp(a, kMapped, sizeof kMapped) == 0)
    return inet_ntop(AF_INET, a + 12, text, sizeof text) ? text : address;
  // Zeroing the low 64 bits gives all addresses of one /64 the same key.
  std::memset(a + 8, 0, 8);
  return inet_ntop(AF_INET6, a, text, sizeof text) ? std::string(text) + "/64" : address;
}

// The caller must hold the mutex. After kRefill seconds even an empty bucket is full, so
// forgetting it changes nothing.
void RateLimit::MakeRoom(double now) {
  for (auto it = buckets_.begin(); it != buckets_.end();)
    it = now - it->second.at >= kRefill ? buckets_.erase(it) : std::next(it);
  if (buckets_.size() < most_) return;
  // Every one left was seen within the minute: the half seen last stay.
  const size_t keep = most_ / 2;
  std::vector<std::pair<double, std::string>> seen;
  seen.reserve(buckets_.size());
  for (const auto& b : buckets_) seen.emplace_back(b.second.at, b.first);
  // A partial ordering is enough: the newest entries land before position keep, and the rest are
  // erased.
  std::nth_element(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(keep), seen.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  for (size_t i = keep; i < seen.size(); ++i) buckets_.erase(seen[i].second);
}

int RateLimit::Take(const std::string& address, double now) {
  // A rate of 0 turns the limit off, and also keeps the division below from seeing zero.
  if (rate_ == 0) return 0;
  const std::string client = Client(address);
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = buckets_.find(client);
  if (it == buckets_.end()) {
    if (buckets_.size() >= most_) MakeRoom(now);
    it = buckets_.emplace(client, Bucket{static_cast<double>(rate_), now}).first;
  }
  Bucket& b = it->second;
  // Credit is capped at the rate, however long the client was away.
  b.tokens = std::min<double>(rate_, b.tokens + (now - b.at) * rate_ / kRefill);
  b.at = now;
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return 0;
  }
  // Rounded up, so a refusal never returns 0: at rate 6 with 0.25 tokens left, 7.5 seconds become
  // 8.
  return static_cast<int>(std::ceil((1 - b.tokens) * kRefill / rate_));
}

int RateLimit::Take(const std::string& address) {
  return Take(address, std::chrono::duration<double>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
}

size_t RateLimit::Clients() {
  std::lock_guard<std::mutex> lock(mutex_);
  return buckets_.size();
}

}  // namespace server
