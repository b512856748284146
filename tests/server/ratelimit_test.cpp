// Who counts as one client, how a bucket empties and fills, and what is
// forgotten when too many clients come at once.
#include "server/ratelimit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using server::RateLimit;

TEST(RateLimit, AClientIsAnIpv4AddressOrTheSlash64OfAnIpv6One) {
  const std::pair<const char*, const char*> cases[] = {
      {"192.0.2.7", "192.0.2.7"},
      {"::ffff:192.0.2.7", "192.0.2.7"},  // IPv4 mapped into IPv6
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:DB8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},  // kept as given, as before
      {"2001:db8::zz", "2001:db8::zz"},
  };
  for (const auto& c : cases) EXPECT_EQ(RateLimit::Client(c.first), c.second) << c.first;
}

TEST(RateLimit, ABucketEmptiesAndFillsAgainOverAMinute) {
  RateLimit r(2);
  EXPECT_EQ(r.Take("192.0.2.7", 0), 0);
  EXPECT_EQ(r.Take("192.0.2.7", 0), 0);
  EXPECT_EQ(r.Take("192.0.2.7", 0), 30);  // one of two comes back in 30 s
  EXPECT_EQ(r.Take("192.0.2.8", 0), 0);   // another client has its own
  EXPECT_EQ(r.Take("192.0.2.7", 31), 0);
  EXPECT_GT(r.Take("192.0.2.7", 31), 0);
  // The addresses of one /64 share a bucket; the next /64 has its own.
  EXPECT_EQ(r.Take("2001:db8:1:2::1", 100), 0);
  EXPECT_EQ(r.Take("2001:db8:1:2::2", 100), 0);
  EXPECT_GT(r.Take("2001:db8:1:2:ffff::3", 100), 0);
  EXPECT_EQ(r.Take("2001:db8:1:3::1", 100), 0);
  EXPECT_EQ(RateLimit(0).Take("192.0.2.7", 0), 0);  // no limit
}

// Many clients at once: the table stays bounded, the clients whose bucket
// is full again go first, and one held back a moment ago is still held back
// after a few newcomers.
TEST(RateLimit, TooManyClientsForgetTheLongestSeenFirst) {
  RateLimit r(1, 8);
  ASSERT_EQ(r.Take("10.0.0.1", 0), 0);  // seen long ago: full again by now
  ASSERT_EQ(r.Take("10.0.0.2", 100), 0);
  ASSERT_GT(r.Take("10.0.0.2", 100), 0);  // held back
  for (int i = 0; i < 6; ++i) r.Take("10.0.1." + std::to_string(i), 101);
  EXPECT_EQ(r.Clients(), 8u);
  r.Take("10.0.2.0", 102);  // the ninth: the full one goes
  EXPECT_EQ(r.Clients(), 8u);
  EXPECT_GT(r.Take("10.0.0.2", 102), 0);  // still held back
  for (int i = 0; i < 100; ++i) {
    r.Take("10.0.3." + std::to_string(i), 103 + i * 0.01);
    EXPECT_LE(r.Clients(), 8u);
  }
  EXPECT_GT(r.Take("10.0.3.99", 104.5), 0);  // the newest are kept
}

}  // namespace
