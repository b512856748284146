// Maze files: read, checked against the rules the game relies on, copied to .dat.

#include "gen.h"

namespace ag {

// The level table's starts per world: the Zampi in column 9, the enemies in
// columns 9 and 10, and the sheet row of the world's rubbish.
const World kWorlds[5] = {
    {"desierto", 1, 4, 120}, {"selva", 3, 5, 100}, {"polo", 2, 4, 140},
    {"mar", 1, 6, 160},      {"ciudad", 1, 7, 80},
};

bool Maze::Wall(int c, int r) const {
  if (r < 0 || r >= int(rows.size()) || c < 0 || c >= 20) return true;
  return rows[r][c] == '1';
}

Maze LoadMaze(const std::string& path, const std::string& name) {
  Maze m;
  m.name = name;
  int n = 0;
  for (std::string line : Lines(ReadText(path))) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n > 11) {
      if (!line.empty()) Fail(path, n, "a maze has 11 rows");
      continue;
    }
    if (line.size() != 20) Fail(path, n, "a maze row has 20 cells, this one " + std::to_string(line.size()));
    for (char c : line)
      if (c != ' ' && c != '1' && (c < '0' || c > '8')) Fail(path, n, std::string("unknown cell code '") + c + "'");
    m.rows.push_back(line);
  }
  if (m.rows.size() != 11) Fail(path, n, "a maze has 11 rows");
  return m;
}

std::vector<std::string> CheckMaze(const Maze& m, const World& w) {
  std::vector<std::string> bad;
  auto cell = [&](int c, int r) { return m.rows[r][c]; };
  auto at = [](int c, int r) { return "(" + std::to_string(c) + "," + std::to_string(r) + ")"; };
  if (m.rows.size() != 11) return {"not 11 rows"};
  for (auto& r : m.rows)
    if (r.size() != 20) return {"a row is not 20 cells"};

  // Starts: the Zampi's cell, the enemies' cells and the cells below them,
  // which the enemies enter without a wall test.
  if (m.Wall(9, w.zampiRow)) bad.push_back("Zampi start " + at(9, w.zampiRow) + " is a wall");
  if (cell(9, w.zampiRow) != ' ') bad.push_back("Zampi start " + at(9, w.zampiRow) + " is not empty");
  for (int c : {9, 10})
    for (int r : {w.enemyRow, w.enemyRow + 1})
      if (m.Wall(c, r)) bad.push_back("enemy start cell " + at(c, r) + " is a wall");

  // Border: walls, except tunnels paired across the maze, each leading
  // straight into an open inner cell.
  auto border = [](int c, int r) { return c == 0 || c == 19 || r == 0 || r == 10; };
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 20; ++c) {
      if (!border(c, r) || m.Wall(c, r)) continue;
      if (cell(c, r) != ' ') bad.push_back("border cell " + at(c, r) + " holds a pick-up");
      bool corner = (c == 0 || c == 19) && (r == 0 || r == 10);
      if (corner) {
        bad.push_back("corner " + at(c, r) + " is open");
        continue;
      }
      bool side = c == 0 || c == 19;
      int oc = side ? 19 - c : c, orow = side ? r : 10 - r;
      if (m.Wall(oc, orow)) bad.push_back("tunnel " + at(c, r) + " has no partner at " + at(oc, orow));
      int ic = c == 0 ? 1 : c == 19 ? 18 : c, ir = r == 0 ? 1 : r == 10 ? 9 : r;
      if (m.Wall(ic, ir)) bad.push_back("tunnel " + at(c, r) + " leads into a wall");
      int ac = side ? c : c + 1, ar = side ? r + 1 : r;
      if (!m.Wall(ac, ar)) bad.push_back("tunnels " + at(c, r) + " and " + at(ac, ar) + " side by side");
    }

  // Pick-ups: rubbish on every inner path cell but the starts, four capsules,
  // a few items.
  int capsules = 0, items = 0, rubbish = 0;
  for (int r = 1; r <= 9; ++r)
    for (int c = 1; c <= 18; ++c) {
      char k = cell(c, r);
      if (k == '0') ++rubbish;
      if (k == '2') ++capsules;
      if (k >= '3' && k <= '8') ++items;
      bool start = (c == 9 && r == w.zampiRow) ||
                   ((c == 9 || c == 10) && (r == w.enemyRow || r == w.enemyRow + 1));
      if (k == ' ' && !start) bad.push_back("inner path cell " + at(c, r) + " is empty");
    }
  if (capsules != 4) bad.push_back(std::to_string(capsules) + " capsules, want 4");
  if (items < 2 || items > 6) bad.push_back(std::to_string(items) + " items, want 2 to 6");
  if (rubbish < 60) bad.push_back("only " + std::to_string(rubbish) + " rubbish cells");

  // Every open cell reachable from the Zampi's start without the tunnels,
  // so the enemies, which never wrap, reach every corner too.
  std::vector<int> seen(220, 0), todo{w.zampiRow * 20 + 9};
  seen[todo[0]] = 1;
  while (!todo.empty()) {
    int f = todo.back();
    todo.pop_back();
    int c = f % 20, r = f / 20;
    const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (auto& s : d) {
      int nc = c + s[0], nr = r + s[1];
      if (!m.Wall(nc, nr) && !seen[nr * 20 + nc]) seen[nr * 20 + nc] = 1, todo.push_back(nr * 20 + nc);
    }
  }
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 20; ++c)
      if (!m.Wall(c, r) && !seen[r * 20 + c]) bad.push_back("open cell " + at(c, r) + " cannot be reached");
  return bad;
}

}  // namespace ag
