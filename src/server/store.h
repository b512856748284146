// The world table: the verified scores with their replays, in SQLite (one
// file, the default) or PostgreSQL (any number of server instances on one
// database). Every statement is prepared; the schema is created or migrated
// when the store opens. A replay is stored once: its SHA-256 is unique.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

struct Entry {
  int64_t id = 0;
  std::string name;
  int32_t score = 0;
  std::string date;  // UTC, ISO 8601
};

struct NewEntry {
  std::string name;
  int32_t score = 0;
  std::string replay_sha, replay, version, data;
};

// Thrown when the database cannot be reached or refuses a statement: the
// request may be sent again later.
struct Unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // The entry of the replay with this digest, if it is stored.
  virtual bool Find(const std::string& replay_sha, Entry* e) = 0;
  // Stores the entry unless its replay is stored already; gives the stored
  // one and whether it is new.
  virtual Entry Add(const NewEntry& e, bool* added) = 0;
  // 1 for the best: higher scores first, equal scores by age.
  virtual int64_t Rank(const Entry& e) = 0;
  virtual std::vector<Entry> Top(int limit) = 0;
  virtual bool Replay(int64_t id, std::string* replay) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); nullptr, with
// `error` set, when it cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& url, std::string* error);

}  // namespace server
