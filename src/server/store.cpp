#include "server/store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <thread>

namespace server {
namespace {

// The schema, one step per version; each store runs the steps it lacks.
// `ID` is the dialect's auto-numbered key.
const char* const kMigrations[] = {
    "CREATE TABLE scores ("
    " id ID,"
    " name TEXT NOT NULL,"
    " score INTEGER NOT NULL,"
    " date TEXT NOT NULL,"
    " replay_sha TEXT NOT NULL UNIQUE,"
    " replay TEXT NOT NULL,"
    " version TEXT NOT NULL,"
    " data TEXT NOT NULL);"
    "CREATE INDEX scores_rank ON scores (score DESC, id);",
};

const char kFind[] = "SELECT id, name, score, date FROM scores WHERE replay_sha = $1";
const char kAdd[] =
    "INSERT INTO scores (name, score, date, replay_sha, replay, version, data)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (replay_sha) DO NOTHING RETURNING id, name, "
    "score, date";
const char kRank[] = "SELECT COUNT(*) FROM scores WHERE score > $1 OR (score = $1 AND id < $2)";
const char kTop[] = "SELECT id, name, score, date FROM scores ORDER BY score DESC, id LIMIT $1";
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
  ~Sqlite() override { sqlite3_close(db_); }

  bool Open(const std::string& path, std::string* error) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      *error = path + ": " + sqlite3_errmsg(db_);
      return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    try {
      Exec("PRAGMA journal_mode = WAL");
      Exec("BEGIN IMMEDIATE");
      Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      Statement v(this, "SELECT COALESCE(MAX(version), 0) FROM schema_version");
      v.Step();
      const int have = sqlite3_column_int(v.s, 0);
      const int want = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
      for (int i = have; i < want; ++i)
        Exec(Replace(kMigrations[i], " ID,", " INTEGER PRIMARY KEY AUTOINCREMENT,").c_str());
      if (have < want) {
        Statement set(this, "INSERT INTO schema_version (version) VALUES ($1)");
        set.Bind(1, want);
        set.Step();
      }
      Exec("COMMIT");
    } catch (const Unavailable& e) {
      *error = path + ": " + e.what();
      return false;
    }
    return true;
  }

  bool Find(const std::string& sha, Entry* e) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(this, kFind);
    s.Bind(1, sha);
    if (!s.Step()) return false;
    *e = s.Row();
    return true;
  }

  Entry Add(const NewEntry& n, bool* added) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(this, kAdd);
    s.Bind(1, n.name);
    s.Bind(2, n.score);
    s.Bind(3, Now());
    s.Bind(4, n.replay_sha);
    s.Bind(5, n.replay);
    s.Bind(6, n.version);
    s.Bind(7, n.data);
    *added = s.Step();
    if (*added) return s.Row();
    Statement f(this, kFind);
    f.Bind(1, n.replay_sha);
    if (!f.Step()) throw Unavailable("the stored replay went missing");
    return f.Row();
  }

  int64_t Rank(const Entry& e) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(this, kRank);
    s.Bind(1, e.score);
    s.Bind(2, e.id);
    s.Step();
    return sqlite3_column_int64(s.s, 0) + 1;
  }

  std::vector<Entry> Top(int limit) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(this, kTop);
    s.Bind(1, limit);
    std::vector<Entry> v;
    while (s.Step()) v.push_back(s.Row());
    return v;
  }

  bool Replay(int64_t id, std::string* replay) override {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement s(this, kReplay);
    s.Bind(1, id);
    if (!s.Step()) return false;
    replay->assign(reinterpret_cast<const char*>(sqlite3_column_text(s.s, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(s.s, 0)));
    return true;
  }

 private:
  struct Statement {
    Sqlite* db;
    sqlite3_stmt* s = nullptr;
    // The $n of the shared statements are SQLite's ?n.
    Statement(Sqlite* d, const char* sql) : db(d) {
      if (sqlite3_prepare_v2(db->db_, Replace(sql, "$", "?").c_str(), -1, &s, nullptr) != SQLITE_OK)
        db->Fail();
    }
    ~Statement() { sqlite3_finalize(s); }
    void Bind(int i, const std::string& v) {
      sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
    bool Step() {
      const int r = sqlite3_step(s);
      if (r == SQLITE_ROW) return true;
      if (r != SQLITE_DONE) db->Fail();
      return false;
    }
    Entry Row() {
      Entry e;
      e.id = sqlite3_column_int64(s, 0);
      e.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      e.score = sqlite3_column_int(s, 2);
      e.date = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
      return e;
    }
  };

  [[noreturn]] void Fail() { throw Unavailable(sqlite3_errmsg(db_)); }
  void Exec(const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
      const std::string why = msg ? msg : "error";
      sqlite3_free(msg);
      throw Unavailable(why);
    }
  }

  sqlite3* db_ = nullptr;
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
      auto c = Connect();
      pqxx::work w(*c);
      // Instances starting together migrate one after the other.
      w.exec("SELECT pg_advisory_xact_lock(1729)");
      w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      const int have = w.exec1("SELECT COALESCE(MAX(version), 0) FROM schema_version")[0].as<int>();
      const int want = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
      for (int i = have; i < want; ++i)
        w.exec(Replace(kMigrations[i], " ID,", " BIGSERIAL PRIMARY KEY,"));
      if (have < want) w.exec_params("INSERT INTO schema_version (version) VALUES ($1)", want);
      w.commit();
      Release(std::move(c));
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

  Entry Add(const NewEntry& n, bool* added) override {
    return Run([&](pqxx::work& w) {
      pqxx::result r =
          w.exec_prepared("add", n.name, n.score, Now(), n.replay_sha, n.replay, n.version, n.data);
      *added = !r.empty();
      if (r.empty()) r = w.exec_prepared("find", n.replay_sha);
      if (r.empty()) throw Unavailable("the stored replay went missing");
      w.commit();
      return RowOf(r[0]);
    });
  }

  int64_t Rank(const Entry& e) override {
    return Run([&](pqxx::work& w) {
      return w.exec_prepared1("rank", e.score, e.id)[0].as<int64_t>() + 1;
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
      *replay = r[0][0].as<std::string>();
      return true;
    });
  }

 private:
  std::unique_ptr<pqxx::connection> Connect() {
    auto c = std::make_unique<pqxx::connection>(url_);
    c->prepare("find", kFind);
    c->prepare("add", kAdd);
    c->prepare("rank", kRank);
    c->prepare("top", kTop);
    c->prepare("replay", kReplay);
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
  // new one; what still fails is Unavailable.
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
    e.date = r[3].as<std::string>();
    return e;
  }

  std::string url_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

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
