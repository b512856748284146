// The rank the table gives is exact: for thousands of rows of scores that
// tie often and fall on every band's edges, each row's rank is its place in
// the order of higher scores first and equal ones by arrival, on both
// stores; and the best rows come in that order. So it is with the rows
// added at once by many threads through two instances of a store, each
// game sent through both: one row a game, its places among equals none
// twice and none missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <pqxx/pqxx>
#include <random>
#include <string>
#include <thread>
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

// Adds every game through both stores at once, from 8 threads; then every
// game is one row, the places among equal scores are 0..k-1, and the ranks
// are 1..n in the order of higher scores first, then those places.
void ComprobarALaVez(server::Store* a, server::Store* b, size_t n) {
  const std::vector<int32_t> scores = Puntuaciones(n);
  std::vector<server::Entry> rows(n), again(n);
  std::vector<int> added(n, 0);
  std::vector<std::thread> hilos;
  std::atomic<int> fallos{0};
  for (int t = 0; t < 8; ++t)
    hilos.emplace_back([&, t] {
      server::Store* store = t % 2 ? a : b;
      for (size_t i = static_cast<size_t>(t / 2); i < n; i += 4) {
        bool nuevo = false;
        try {
          const server::Entry e = store->Add({"R" + std::to_string(i), scores[i],
                                              "sha" + std::to_string(i), "replay", "v", "d"},
                                             &nuevo);
          (t % 2 ? rows : again)[i] = e;
          if (nuevo) ++added[i];
        } catch (const server::Unavailable& e) {
          ++fallos;
          ADD_FAILURE() << "game " << i << ": " << e.what();
        }
      }
    });
  for (auto& h : hilos) h.join();
  ASSERT_EQ(fallos, 0);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(added[i], 1) << "game " << i;
    ASSERT_EQ(rows[i].id, again[i].id) << "game " << i;
  }
  std::vector<size_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return rows[x].score != rows[y].score ? rows[x].score > rows[y].score
                                          : rows[x].tie < rows[y].tie;
  });
  for (size_t place = 0, first = 0; place < n; ++place) {
    const server::Entry& e = rows[order[place]];
    if (place > 0 && e.score != rows[order[place - 1]].score) first = place;
    ASSERT_EQ(e.tie, static_cast<int64_t>(place - first)) << "score " << e.score;
    ASSERT_EQ(a->Rank(e), static_cast<int64_t>(place + 1)) << "score " << e.score;
  }
}

TEST(Rank, IsExactOnSqlite) {
  const std::string dir = test_dir::Fresh("rank-");
  std::string error;
  auto store = server::OpenStore("sqlite:" + dir + "/t.db", &error);
  ASSERT_TRUE(store) << error;
  Comprobar(store.get(), 3000);
  auto other = server::OpenStore("sqlite:" + dir + "/u.db", &error);
  auto second = server::OpenStore("sqlite:" + dir + "/u.db", &error);
  ASSERT_TRUE(other && second) << error;
  ComprobarALaVez(other.get(), second.get(), 1000);
  store.reset();
  other.reset();
  second.reset();
  fs::remove_all(dir);
}

// A database of its own on the tests' PostgreSQL, dropped at the end.
class RankOnPostgresql : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pg = std::getenv("BASURIX_TEST_PG");
    if (!pg || !*pg) {
      if (std::getenv("CI") && std::string(std::getenv("CI")) == "true")
        FAIL() << "BASURIX_TEST_PG names no PostgreSQL (.ci/run starts one)";
      GTEST_SKIP() << "no PostgreSQL: BASURIX_TEST_PG is not set";
    }
    admin_ = pg;
    pqxx::connection admin(admin_);
    pqxx::nontransaction w(admin);
    w.exec("DROP DATABASE IF EXISTS " + db_);
    w.exec("CREATE DATABASE " + db_);
    url_ = admin_.substr(0, admin_.rfind('/') + 1) + db_;
  }
  void TearDown() override {
    if (admin_.empty()) return;
    pqxx::connection admin(admin_);
    pqxx::nontransaction w(admin);
    w.exec("DROP DATABASE IF EXISTS " + db_ + " WITH (FORCE)");
  }
  std::unique_ptr<server::Store> Open() {
    std::string error;
    auto store = server::OpenStore(url_, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  const std::string db_ = "basurix_rank_" + std::to_string(getpid());
  std::string admin_, url_;
};

TEST_F(RankOnPostgresql, IsExact) {
  auto store = Open();
  ASSERT_TRUE(store);
  Comprobar(store.get(), 3000);
}

TEST_F(RankOnPostgresql, IsExactUnderConcurrentAddsOnTwoInstances) {
  auto a = Open(), b = Open();
  ASSERT_TRUE(a && b);
  ComprobarALaVez(a.get(), b.get(), 2000);
}

}  // namespace
