// The rank the table gives is exact: for thousands of rows of scores that
// tie often and fall on every band's edges, each row's rank is its place in
// the order of higher scores first and equal ones by arrival, on both
// stores; and the best rows come in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pqxx/pqxx>
#include <random>
#include <string>
#include <vector>

#include "server/store.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;

namespace {

// Scores that tie, sit on the edges of the bands (256^k and around), and
// span the whole range.
std::vector<int32_t> Puntuaciones(size_t n) {
  std::mt19937 azar(1729);
  const int32_t bordes[] = {0,        1,        255,      256,      257,       65535,
                            65536,    65537,    16777215, 16777216, 16777217,  0x7FFFFFFF,
                            0x7FFFFF00, 0x7F000000, 0x01000100, 0x00010100, 0x00FFFF00};
  std::vector<int32_t> v;
  for (size_t i = 0; i < n; ++i) {
    switch (azar() % 4) {
      case 0:
        v.push_back(bordes[azar() % (sizeof bordes / sizeof bordes[0])]);
        break;
      case 1:
        v.push_back(static_cast<int32_t>(azar() % 50) * 10);  // many ties
        break;
      case 2:
        v.push_back(static_cast<int32_t>(azar() % 70000));
        break;
      default:
        v.push_back(static_cast<int32_t>(azar() & 0x7FFFFFFF));
    }
  }
  return v;
}

void Comprobar(server::Store* store, size_t n) {
  const std::vector<int32_t> scores = Puntuaciones(n);
  std::vector<server::Entry> rows;
  for (size_t i = 0; i < n; ++i) {
    bool added = false;
    rows.push_back(store->Add({"R" + std::to_string(i), scores[i], "sha" + std::to_string(i),
                               "replay " + std::to_string(i), "v", "d"},
                              &added));
    ASSERT_TRUE(added);
  }
  // The same game again is no new row and changes no count.
  bool added = true;
  EXPECT_EQ(store->Add({"R0", scores[0], "sha0", "replay 0", "v", "d"}, &added).id, rows[0].id);
  EXPECT_FALSE(added);
  // The order: higher scores first, equal ones by arrival.
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return scores[a] > scores[b]; });
  for (size_t place = 0; place < n; ++place) {
    const server::Entry& e = rows[order[place]];
    ASSERT_EQ(store->Rank(e), static_cast<int64_t>(place + 1))
        << "score " << e.score << ", row " << order[place];
  }
  const std::vector<server::Entry> top = store->Top(1000);
  ASSERT_EQ(top.size(), std::min<size_t>(n, 1000));
  for (size_t place = 0; place < top.size(); ++place)
    EXPECT_EQ(top[place].id, rows[order[place]].id) << place;
}

TEST(Rank, IsExactOnSqlite) {
  const std::string dir = test_dir::Fresh("rank-");
  std::string error;
  auto store = server::OpenStore("sqlite:" + dir + "/t.db", &error);
  ASSERT_TRUE(store) << error;
  Comprobar(store.get(), 3000);
  store.reset();
  fs::remove_all(dir);
}

TEST(Rank, IsExactOnPostgresql) {
  const char* pg = std::getenv("BASURIX_TEST_PG");
  if (!pg || !*pg) {
    if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")
      FAIL() << "BASURIX_TEST_PG names no PostgreSQL (.ci/run starts one)";
    GTEST_SKIP() << "no PostgreSQL: BASURIX_TEST_PG is not set";
  }
  const std::string db = "basurix_rank_" + std::to_string(getpid());
  {
    pqxx::connection admin(pg);
    pqxx::nontransaction w(admin);
    w.exec("DROP DATABASE IF EXISTS " + db);
    w.exec("CREATE DATABASE " + db);
  }
  std::string error;
  auto store = server::OpenStore(std::string(pg).substr(0, std::string(pg).rfind('/') + 1) + db,
                                 &error);
  ASSERT_TRUE(store) << error;
  Comprobar(store.get(), 3000);
  store.reset();
  pqxx::connection admin(pg);
  pqxx::nontransaction w(admin);
  w.exec("DROP DATABASE IF EXISTS " + db);
}

}  // namespace
