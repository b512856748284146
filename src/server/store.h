// The world table: the verified scores with their replays, in SQLite (one
// file, the default) or PostgreSQL (any number of server instances on one
// database). Every statement is prepared and its every result checked; the
// schema is created or migrated when the store opens.
//
// One game is one row: a row is known by the SHA-256 of its game's own
// replay (the game as played: the keys it received, the table and keys it
// started with, the version and data), which is unique. Replays are bytes.
//
// The rank is kept in bounded time at any size: beside the rows, a count of
// the rows in each band of scores, at four widths (256^0 .. 256^3); the rows
// above a score are the sum of at most 255 bands of each width. Equal scores
// rank by their arrival: each row keeps how many of its score came before it.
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
  int64_t tie = 0;   // rows of this score stored before this one
  std::string date;  // UTC, ISO 8601
};

struct NewEntry {
  std::string name;
  int32_t score = 0;
  std::string game_sha, replay, version, data;
};

// Thrown when the database cannot be reached or refuses a statement (a full
// disk, a lost connection): the request may be sent again later.
struct Unavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // The entry of the game with this digest, if it is stored.
  virtual bool Find(const std::string& game_sha, Entry* e) = 0;
  // Stores the entry unless its game is stored already; gives the stored one
  // and whether it is new. Either the row and its counts are stored, or
  // nothing is and Unavailable is thrown.
  virtual Entry Add(const NewEntry& e, bool* added) = 0;
  // 1 for the best: higher scores first, equal scores by arrival.
  virtual int64_t Rank(const Entry& e) = 0;
  virtual std::vector<Entry> Top(int limit) = 0;
  virtual bool Replay(int64_t id, std::string* replay) = 0;
};

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); nullptr, with
// `error` set, when it cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& url, std::string* error);

// The bands a score counts in, and the ranges of bands whose counts add up
// to the rows above it (store.cpp; shared with the tests).
struct BandRange {
  int level;
  int64_t first, last;
};
std::vector<BandRange> BandsAbove(int32_t score);
// The bands a new row of `score` adds one to: the exact score always (its
// count gives the row's place among equals), the wider ones only where they
// can be read.
std::vector<std::pair<int, int64_t>> BandsOf(int32_t score);

}  // namespace server
