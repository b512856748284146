#include "server/store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <thread>
#include <tuple>

namespace server {
namespace {

// The schema, one step per version, in each dialect; each store runs the
// steps it lacks.
struct Migration {
  const char* sqlite;
  const char* postgres;
};
const Migration kMigrations[] = {
    {"CREATE TABLE scores ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, score INTEGER NOT NULL,"
     " date TEXT NOT NULL, replay_sha TEXT NOT NULL UNIQUE, replay TEXT NOT NULL,"
     " version TEXT NOT NULL, data TEXT NOT NULL);"
     "CREATE INDEX scores_rank ON scores (score DESC, id);",
     "CREATE TABLE scores ("
     " id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, score INTEGER NOT NULL,"
     " date TEXT NOT NULL, replay_sha TEXT NOT NULL UNIQUE, replay TEXT NOT NULL,"
     " version TEXT NOT NULL, data TEXT NOT NULL);"
     "CREATE INDEX scores_rank ON scores (score DESC, id);"},
    // Replays as bytes; the place among equal scores; the counts of the bands.
    // replay_sha is from now on the digest of the game's own replay (for the
    // rows before, the replays as the game wrote them, which are those).
    {"CREATE TABLE scores2 ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, score INTEGER NOT NULL,"
     " tie INTEGER NOT NULL, date TEXT NOT NULL, replay_sha TEXT NOT NULL UNIQUE,"
     " replay BLOB NOT NULL, version TEXT NOT NULL, data TEXT NOT NULL);"
     "INSERT INTO scores2 (id, name, score, tie, date, replay_sha, replay, version, data)"
     " SELECT id, name, score, ROW_NUMBER() OVER (PARTITION BY score ORDER BY id) - 1, date,"
     " replay_sha, CAST(replay AS BLOB), version, data FROM scores;"
     "DROP TABLE scores;"
     "ALTER TABLE scores2 RENAME TO scores;"
     "CREATE INDEX scores_rank ON scores (score DESC, tie);"
     "CREATE TABLE rank_bands (level INTEGER NOT NULL, band INTEGER NOT NULL,"
     " n INTEGER NOT NULL, PRIMARY KEY (level, band)) WITHOUT ROWID;",
     "ALTER TABLE scores ALTER COLUMN replay TYPE BYTEA USING convert_to(replay, 'UTF8');"
     "ALTER TABLE scores ADD COLUMN tie BIGINT;"
     "UPDATE scores SET tie = r.t FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY score"
     " ORDER BY id) - 1 AS t FROM scores) r WHERE scores.id = r.id;"
     "ALTER TABLE scores ALTER COLUMN tie SET NOT NULL;"
     "DROP INDEX scores_rank;"
     "CREATE INDEX scores_rank ON scores (score DESC, tie);"
     "CREATE TABLE rank_bands (level INTEGER NOT NULL, band BIGINT NOT NULL,"
     " n BIGINT NOT NULL, PRIMARY KEY (level, band));"},
};
// The counts of the rows stored before the bands were kept (both dialects).
const char kCountBands[] =
    "INSERT INTO rank_bands SELECT 0, score, COUNT(*) FROM scores GROUP BY score;"
    "INSERT INTO rank_bands SELECT 1, score >> 8, COUNT(*) FROM scores"
    " WHERE ((score >> 8) & 255) <> 0 GROUP BY score >> 8;"
    "INSERT INTO rank_bands SELECT 2, score >> 16, COUNT(*) FROM scores"
    " WHERE ((score >> 16) & 255) <> 0 GROUP BY score >> 16;"
    "INSERT INTO rank_bands SELECT 3, score >> 24, COUNT(*) FROM scores"
    " WHERE ((score >> 24) & 255) <> 0 GROUP BY score >> 24;";
constexpr int kSchema = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);

const char kFind[] = "SELECT id, name, score, tie, date FROM scores WHERE replay_sha = $1";
const char kAdd[] =
    "INSERT INTO scores (name, score, tie, date, replay_sha, replay, version, data)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (replay_sha) DO NOTHING"
    " RETURNING id, name, score, tie, date";
const char kBand[] =
    "INSERT INTO rank_bands (level, band, n) VALUES ($1, $2, 1)"
    " ON CONFLICT (level, band) DO UPDATE SET n = rank_bands.n + 1 RETURNING n";
const char kBands[] =
    "INSERT INTO rank_bands (level, band, n) VALUES ($1, $2, $3)"
    " ON CONFLICT (level, band) DO UPDATE SET n = rank_bands.n + $3 RETURNING n";
// The row with its exact score's count (PostgreSQL), in one statement: the
// count's new value gives the row's place among equals.
const char kAddCounted[] =
    "WITH b AS (INSERT INTO rank_bands (level, band, n) VALUES (0, $2, 1)"
    " ON CONFLICT (level, band) DO UPDATE SET n = rank_bands.n + 1 RETURNING n)"
    " INSERT INTO scores (name, score, tie, date, replay_sha, replay, version, data)"
    " SELECT $1, $2, b.n - 1, $3, $4, $5, $6, $7 FROM b ON CONFLICT (replay_sha) DO NOTHING"
    " RETURNING id, name, score, tie, date";
const char kUnband[] = "UPDATE rank_bands SET n = n - 1 WHERE level = 0 AND band = $1";
const char kAbove[] =
    "SELECT CAST("
    " (SELECT COALESCE(SUM(n), 0) FROM rank_bands WHERE level = 0 AND band BETWEEN $1 AND $2) +"
    " (SELECT COALESCE(SUM(n), 0) FROM rank_bands WHERE level = 1 AND band BETWEEN $3 AND $4) +"
    " (SELECT COALESCE(SUM(n), 0) FROM rank_bands WHERE level = 2 AND band BETWEEN $5 AND $6) +"
    " (SELECT COALESCE(SUM(n), 0) FROM rank_bands WHERE level = 3 AND band BETWEEN $7 AND $8)"
    " AS BIGINT)";
const char kTop[] = "SELECT id, name, score, tie, date FROM scores ORDER BY score DESC, tie LIMIT $1";
const char kReplay[] = "SELECT replay FROM scores WHERE id = $1";

std::string Now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char s[32];
  std::strftime(s, sizeof s, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return s;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size())
    s.replace(at, from.size(), to);
  return s;
}

// ---- SQLite: one connection, one statement at a time ------------------------
class Sqlite : public Store {
 public:
  ~Sqlite() override {
    for (auto& s : statements_) sqlite3_finalize(s.second);
    sqlite3_close(db_);
  }

  bool Open(const std::string& path, std::string* error) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      *error = path + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open");
      return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
      Exec("PRAGMA journal_mode = WAL");
      Transaction t(this);
      Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      int have = 0;
      {
        Use v(this, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
        if (v.Step()) have = sqlite3_column_int(v.s, 0);
      }
      if (have > kSchema) throw Unavailable("the table is of a newer server");
      for (int i = have; i < kSchema; ++i) Exec(kMigrations[i].sqlite);
      if (have < 2) Exec(kCountBands);
      if (have < kSchema) {
        Use set(this, "INSERT INTO schema_version (version) VALUES ($1)");
        set.Bind(1, kSchema);
        set.Done();
      }
      t.Commit();
    } catch (const Unavailable& e) {
      *error = path + ": " + e.what();
      return false;
    }
    return true;
  }

  bool Find(const std::string& sha, Entry* e) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Use s(this, kFind);
    s.Bind(1, sha);
    if (!s.Step()) return false;
    *e = s.Row();
    return true;
  }

  Entry Add(const NewEntry& n, bool* added) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry e;
    {
      Transaction t(this);
      int64_t tie = 0;
      {
        Use band(this, kBand);
        band.Bind(1, 0);
        band.Bind(2, n.score);
        if (!band.Step()) throw Unavailable("the count of a score was not kept");
        tie = sqlite3_column_int64(band.s, 0) - 1;
        band.Done();
      }
      {
        Use s(this, kAdd);
        s.Bind(1, n.name);
        s.Bind(2, n.score);
        s.Bind(3, tie);
        s.Bind(4, Now());
        s.Bind(5, n.game_sha);
        s.BindBlob(6, n.replay);
        s.Bind(7, n.version);
        s.Bind(8, n.data);
        *added = s.Step();
        if (*added) e = s.Row();
        s.Done();
      }
      if (*added) {
        for (const auto& b : BandsOf(n.score)) {
          if (b.first == 0) continue;
          Use band(this, kBand);
          band.Bind(1, b.first);
          band.Bind(2, b.second);
          band.Step();
          band.Done();
        }
        t.Commit();
        return e;
      }
    }  // stored already: the count goes back
    Use f(this, kFind);
    f.Bind(1, n.game_sha);
    if (!f.Step()) throw Unavailable("the stored game went missing");
    return f.Row();
  }

  int64_t Rank(const Entry& e) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Use s(this, kAbove);
    int i = 1;
    for (const BandRange& r : BandsAbove(e.score)) {
      s.Bind(i++, r.first);
      s.Bind(i++, r.last);
    }
    if (!s.Step()) throw Unavailable("no rank");
    return sqlite3_column_int64(s.s, 0) + e.tie + 1;
  }

  std::vector<Entry> Top(int limit) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Use s(this, kTop);
    s.Bind(1, limit);
    std::vector<Entry> v;
    while (s.Step()) v.push_back(s.Row());
    return v;
  }

  bool Replay(int64_t id, std::string* replay) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Use s(this, kReplay);
    s.Bind(1, id);
    if (!s.Step()) return false;
    const void* bytes = sqlite3_column_blob(s.s, 0);
    replay->assign(static_cast<const char*>(bytes ? bytes : ""),
                   static_cast<size_t>(sqlite3_column_bytes(s.s, 0)));
    return true;
  }

 private:
  // A prepared statement, kept for the next use; reset when the use ends.
  struct Use {
    Sqlite* db;
    sqlite3_stmt* s = nullptr;
    Use(Sqlite* d, const char* sql) : db(d) {
      sqlite3_stmt*& kept = db->statements_[sql];
      // The $n of the shared statements are SQLite's ?n.
      if (!kept && sqlite3_prepare_v2(db->db_, Replace(sql, "$", "?").c_str(), -1, &kept,
                                      nullptr) != SQLITE_OK)
        db->Fail();
      s = kept;
    }
    ~Use() {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
    void Check(int r) {
      if (r != SQLITE_OK) db->Fail();
    }
    void Bind(int i, const std::string& v) {
      Check(sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    void BindBlob(int i, const std::string& v) {
      Check(sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    void Bind(int i, int64_t v) { Check(sqlite3_bind_int64(s, i, v)); }
    bool done = false;
    // A step after the end would run the statement again.
    bool Step() {
      if (done) return false;
      const int r = sqlite3_step(s);
      if (r == SQLITE_ROW) return true;
      done = true;
      if (r != SQLITE_DONE) db->Fail();
      return false;
    }
    // Steps to the statement's end: a write is done only there.
    void Done() {
      while (Step()) {
      }
    }
    Entry Row() {
      Entry e;
      e.id = sqlite3_column_int64(s, 0);
      const unsigned char* name = sqlite3_column_text(s, 1);
      e.name = name ? reinterpret_cast<const char*>(name) : "";
      e.score = sqlite3_column_int(s, 2);
      e.tie = sqlite3_column_int64(s, 3);
      const unsigned char* date = sqlite3_column_text(s, 4);
      e.date = date ? reinterpret_cast<const char*>(date) : "";
      return e;
    }
  };

  // BEGIN IMMEDIATE ... COMMIT, rolled back unless committed.
  struct Transaction {
    Sqlite* db;
    bool open = true;
    explicit Transaction(Sqlite* d) : db(d) { db->Exec("BEGIN IMMEDIATE"); }
    void Commit() {
      db->Exec("COMMIT");
      open = false;
    }
    ~Transaction() {
      if (open && !sqlite3_get_autocommit(db->db_))
        sqlite3_exec(db->db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  };

  [[noreturn]] void Fail() { throw Unavailable(sqlite3_errmsg(db_)); }
  void Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      const std::string why = msg ? msg : sqlite3_errmsg(db_);
      sqlite3_free(msg);
      throw Unavailable(why);
    }
  }

  sqlite3* db_ = nullptr;
  std::map<const char*, sqlite3_stmt*> statements_;
  std::mutex mutex_;
};

// ---- PostgreSQL: a pool of connections, each with the statements prepared ---
class Postgres : public Store {
 public:
  // A server that stops answering (a cut network) must not hold a request for
  // ever: the connection gives up after a while unless the URL says otherwise.
  explicit Postgres(std::string url) : url_(std::move(url)) {
    for (const char* option : {"connect_timeout=5", "tcp_user_timeout=15000"}) {
      const std::string name = std::string(option).substr(0, std::string(option).find('='));
      if (url_.find(name + "=") == std::string::npos)
        url_ += (url_.find('?') == std::string::npos ? "?" : "&") + std::string(option);
    }
  }

  bool Open(std::string* error) {
    try {
      auto c = Connect(false);
      pqxx::work w(*c);
      // Instances starting together migrate one after the other.
      w.exec("SELECT pg_advisory_xact_lock(1729)");
      w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      const int have = w.exec1("SELECT COALESCE(MAX(version), 0) FROM schema_version")[0].as<int>();
      if (have > kSchema) throw std::runtime_error("the table is of a newer server");
      for (int i = have; i < kSchema; ++i) w.exec(kMigrations[i].postgres);
      if (have < 2) w.exec(kCountBands);
      if (have < kSchema) w.exec_params("INSERT INTO schema_version (version) VALUES ($1)", kSchema);
      w.commit();
    } catch (const std::exception& e) {
      *error = std::string("PostgreSQL: ") + e.what();
      return false;
    }
    return true;
  }

  bool Find(const std::string& sha, Entry* e) override {
    return Run([&](pqxx::work& w) {
      const pqxx::result r = w.exec_prepared("find", sha);
      if (r.empty()) return false;
      *e = RowOf(r[0]);
      return true;
    });
  }

  // The adds of this instance go in batches: one writer at a time takes
  // every add waiting and stores them in one transaction. A count row is
  // held from its first change to the commit, so the rows of a popular
  // score (and its wider bands) would otherwise pass one commit after the
  // other, across instances too; in a batch they pass once for all of it.
  Entry Add(const NewEntry& n, bool* added) override {
    Pending me;
    me.n = &n;
    {
      std::unique_lock<std::mutex> lock(batch_mutex_);
      waiting_.push_back(&me);
      while (!me.done) {
        if (writing_) {
          batch_done_.wait(lock);
          continue;
        }
        writing_ = true;
        const size_t k = std::min(waiting_.size(), kBatch);
        std::vector<Pending*> batch(waiting_.begin(), waiting_.begin() + static_cast<long>(k));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<long>(k));
        lock.unlock();
        Write(batch);
        lock.lock();
        writing_ = false;
        for (Pending* p : batch) p->done = true;
        batch_done_.notify_all();
      }
    }
    if (me.error) std::rethrow_exception(me.error);
    *added = me.added;
    if (me.added) return me.entry;
    Entry stored;
    if (!Find(n.game_sha, &stored)) throw Unavailable("the stored game went missing");
    return stored;
  }

  int64_t Rank(const Entry& e) override {
    const std::vector<BandRange> b = BandsAbove(e.score);
    return Run([&](pqxx::work& w) {
      return w.exec_prepared1("above", b[0].first, b[0].last, b[1].first, b[1].last, b[2].first,
                              b[2].last, b[3].first, b[3].last)[0]
                 .as<int64_t>() +
             e.tie + 1;
    });
  }

  std::vector<Entry> Top(int limit) override {
    return Run([&](pqxx::work& w) {
      std::vector<Entry> v;
      for (const auto& row : w.exec_prepared("top", limit)) v.push_back(RowOf(row));
      return v;
    });
  }

  bool Replay(int64_t id, std::string* replay) override {
    return Run([&](pqxx::work& w) {
      const pqxx::result r = w.exec_prepared("replay", id);
      if (r.empty()) return false;
      *replay = pqxx::binarystring(r[0][0]).str();
      return true;
    });
  }

 private:
  static constexpr size_t kBatch = 64;
  struct Pending {
    const NewEntry* n = nullptr;
    bool done = false, added = false;
    Entry entry;
    std::exception_ptr error;
  };

  // One transaction for the batch; each add's end (or the error, for all) in it.
  void Write(const std::vector<Pending*>& batch) {
    // Every batch takes its rows' locks in one order (the exact scores and
    // games ascending, then the wider bands), so that two never wait on
    // each other.
    std::vector<Pending*> order = batch;
    std::stable_sort(order.begin(), order.end(), [](const Pending* a, const Pending* b) {
      return std::tie(a->n->score, a->n->game_sha) < std::tie(b->n->score, b->n->game_sha);
    });
    try {
      Run([&](pqxx::work& w) {
        std::map<std::pair<int, int64_t>, int64_t> wide;
        for (Pending* p : order) {
          const NewEntry& n = *p->n;
          p->added = false;
          const pqxx::result r = w.exec_prepared("add_counted", n.name, n.score, Now(), n.game_sha,
                                                 pqxx::binarystring(n.replay), n.version, n.data);
          if (r.empty()) {  // stored already: the count goes back
            w.exec_prepared0("unband", n.score);
            continue;
          }
          p->entry = RowOf(r[0]);
          p->added = true;
          for (const auto& b : BandsOf(n.score))
            if (b.first != 0) ++wide[b];
        }
        for (const auto& [band, k] : wide) w.exec_prepared1("bands", band.first, band.second, k);
        w.commit();
        return true;
      });
    } catch (...) {
      for (Pending* p : batch) p->error = std::current_exception();
    }
  }

  std::unique_ptr<pqxx::connection> Connect(bool prepare = true) {
    auto c = std::make_unique<pqxx::connection>(url_);
    if (prepare) {
      c->prepare("find", kFind);
      c->prepare("add_counted", kAddCounted);
      c->prepare("bands", kBands);
      c->prepare("unband", kUnband);
      c->prepare("above", kAbove);
      c->prepare("top", kTop);
      c->prepare("replay", kReplay);
    }
    return c;
  }

  void DropIdle() {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.clear();
  }

  void Release(std::unique_ptr<pqxx::connection> c) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(c));
  }

  // One transaction on a pooled connection. A connection the server lost
  // (a restart, a network cut) is dropped and the work tried once more on a
  // new one; what still fails is Unavailable. A commit whose end is not
  // known is not tried again (in_doubt_error).
  template <typename F>
  auto Run(F work) -> decltype(work(std::declval<pqxx::work&>())) {
    for (int attempt = 0;; ++attempt) {
      std::unique_ptr<pqxx::connection> c;
      try {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          if (!idle_.empty()) {
            c = std::move(idle_.back());
            idle_.pop_back();
          }
        }
        if (!c || !c->is_open()) c = Connect();
        std::optional<decltype(work(std::declval<pqxx::work&>()))> result;
        {
          // The transaction ends before its connection goes back to the pool.
          pqxx::work w(*c);
          result.emplace(work(w));
        }
        Release(std::move(c));
        return std::move(*result);
      } catch (const pqxx::broken_connection& e) {
        // The server went away: so did every connection to it.
        std::fprintf(stderr, "basurix-server: database connection lost, connecting again\n");
        DropIdle();
        if (attempt >= 1) throw Unavailable(e.what());
      } catch (const pqxx::in_doubt_error& e) {
        throw Unavailable(e.what());
      } catch (const pqxx::sql_error& e) {
        // A server shutting down ends its sessions with an error of class 57.
        if (e.sqlstate().rfind("57", 0) == 0) {
          std::fprintf(stderr, "basurix-server: database shutting down, connecting again\n");
          DropIdle();
        }
        if (attempt >= 1 || e.sqlstate().rfind("57", 0) != 0) throw Unavailable(e.what());
      } catch (const pqxx::failure& e) {
        throw Unavailable(e.what());
      }
    }
  }

  static Entry RowOf(const pqxx::row& r) {
    Entry e;
    e.id = r[0].as<int64_t>();
    e.name = r[1].as<std::string>();
    e.score = r[2].as<int32_t>();
    e.tie = r[3].as<int64_t>();
    e.date = r[4].as<std::string>();
    return e;
  }

  std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  std::mutex batch_mutex_;
  std::condition_variable batch_done_;
  std::vector<Pending*> waiting_;
  bool writing_ = false;
};

}  // namespace

std::vector<BandRange> BandsAbove(int32_t score) {
  std::vector<BandRange> r;
  const int64_t s = score;
  for (int level = 0; level < 4; ++level) {
    const int64_t band = s >> (8 * level), parent = level == 3 ? 0 : s >> (8 * (level + 1));
    r.push_back({level, band + 1, (parent << 8) + 255});
  }
  return r;
}

std::vector<std::pair<int, int64_t>> BandsOf(int32_t score) {
  std::vector<std::pair<int, int64_t>> b = {{0, score}};
  // A band that is the first of its wider one is never among the bands above
  // a score: it is not counted.
  for (int level = 1; level < 4; ++level)
    if (((score >> (8 * level)) & 255) != 0) b.emplace_back(level, score >> (8 * level));
  return b;
}

std::unique_ptr<Store> OpenStore(const std::string& url, std::string* error) {
  if (url.rfind("sqlite:", 0) == 0) {
    auto s = std::make_unique<Sqlite>();
    if (!s->Open(url.substr(7), error)) return nullptr;
    return s;
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    auto s = std::make_unique<Postgres>(url);
    if (!s->Open(error)) return nullptr;
    return s;
  }
  *error = "--db wants sqlite:PATH or postgresql://..., not '" + url + "'";
  return nullptr;
}

}  // namespace server
