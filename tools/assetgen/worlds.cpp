// The five world pictures, drawn from their mazes: walls exactly on the '1'
// cells (cell (c, r) at screen (16c, 3 + 16r)), floors everywhere else, the
// status line below the maze.
//
// Every world owns 32 entries of NIVEL.PAL: the first 16 are floor colours,
// the last 16 wall colours. Wall cells are painted only with wall colours and
// path cells only with floor colours, which is what the tests check.
#include <algorithm>
#include <cmath>

#include "gen.h"

namespace ag {

namespace {

const int kTop = 3;       // screen row of maze row 0
const int kStatus = 179;  // first row of the status line

struct Board {
  const Maze& m;
  const Palette& pal;
  uint32_t seed;
  Image im{320, 200};
  std::vector<uint8_t> wall;  // per pixel: 1 on a wall cell
  // distances (capped) from each pixel to the nearest pixel of the other kind
  std::vector<uint8_t> up, down, left, right;

  Board(const Maze& mz, const Palette& p, uint32_t s) : m(mz), pal(p), seed(s) {
    wall.assign(64000, 0);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) wall[y * 320 + x] = WallCell(x, y);
    const int cap = 12;
    up.assign(64000, cap), down.assign(64000, cap), left.assign(64000, cap), right.assign(64000, cap);
    for (int x = 0; x < 320; ++x) {
      for (int y = 1; y < 200; ++y)
        up[y * 320 + x] = Kind(x, y - 1) != Kind(x, y) ? 1 : std::min(cap, up[(y - 1) * 320 + x] + 1);
      for (int y = 198; y >= 0; --y)
        down[y * 320 + x] = Kind(x, y + 1) != Kind(x, y) ? 1 : std::min(cap, down[(y + 1) * 320 + x] + 1);
    }
    for (int y = 0; y < 200; ++y) {
      for (int x = 1; x < 320; ++x)
        left[y * 320 + x] = Kind(x - 1, y) != Kind(x, y) ? 1 : std::min(cap, left[y * 320 + x - 1] + 1);
      for (int x = 318; x >= 0; --x)
        right[y * 320 + x] = Kind(x + 1, y) != Kind(x, y) ? 1 : std::min(cap, right[y * 320 + x + 1] + 1);
    }
  }
  // The maze cell under a screen pixel; above the maze counts as row 0, below as row 10.
  int Row(int y) const { return std::clamp((y - kTop) < 0 ? 0 : (y - kTop) / 16, 0, 10); }
  bool WallCell(int x, int y) const { return m.Wall(std::clamp(x, 0, 319) / 16, Row(y)); }
  bool Kind(int x, int y) const { return wall[std::clamp(y, 0, 199) * 320 + std::clamp(x, 0, 319)] != 0; }
  bool IsWall(int x, int y) const { return Kind(x, y); }
  int U(int x, int y) const { return up[y * 320 + x]; }
  int D(int x, int y) const { return down[y * 320 + x]; }
  int L(int x, int y) const { return left[y * 320 + x]; }
  int R(int x, int y) const { return right[y * 320 + x]; }
  int C(const std::string& n) const { return pal.Index(n); }
  // A shade of ramp `name` (entries name0..name<n-1>) from a value 0..65535, dithered.
  int Ramp(const std::string& name, int n, int v, int x, int y) const {
    return C(name + std::to_string(DitherLevel(v, n, x, y)));
  }
  // How deep a floor pixel lies in the shade of the walls above and left of it (0..65535).
  int Shade(int x, int y) const {
    int s = 0;
    int du = U(x, y), dl = L(x, y);
    if (du <= 5) s = std::max(s, (6 - du) * 10000);
    if (dl <= 3) s = std::max(s, (4 - dl) * 9000);
    if (IsWall(x - 2, y - 3) || IsWall(x - 3, y - 2)) s = std::max(s, 22000);
    return std::min(s, 60000);
  }
  // Open border cells: the floor darkens toward the screen edge.
  int TunnelDark(int x, int y) const {
    int c = x / 16, r = Row(y);
    int d = 0;
    if (c == 0) d = std::max(d, 16 - x);
    if (c == 19) d = std::max(d, x - 303);
    if (r == 0 && y < kTop + 16) d = std::max(d, kTop + 16 - y);
    if (r == 10 && y >= kTop + 160) d = std::max(d, y - (kTop + 159));
    return d * 3600;  // 0..57600
  }
  bool Interior(int x, int y, int margin) const {  // a wall pixel this far from any floor
    return U(x, y) > margin && D(x, y) > margin && L(x, y) > margin && R(x, y) > margin;
  }
};

int Clamp16(int v) { return std::clamp(v, 0, 65535); }

// ---- Desierto: rippled pale sand, mesas of dark red sandstone with cacti ------
// The floor is light and gold, the walls dark and rusty, with a dark outline
// and a sunlit lip: a player tells them apart at a glance.

void Desierto(Board& b) {
  for (int y = 0; y < kStatus; ++y)
    for (int x = 0; x < 320; ++x) {
      if (!b.IsWall(x, y)) {
        int n = Fractal(b.seed, x, y, 32, 3);
        double ph = x * 0.30 + y * 0.85 + n / 65535.0 * 9.0;
        int ripple = int(std::sin(ph) * 4500);
        int v = 42000 + (n - 32768) / 5 + ripple - b.Shade(x, y) * 3 / 4 - b.TunnelDark(x, y);
        int c = b.Ramp("sand", 12, Clamp16(v), x, y);
        if (std::sin(ph) > 0.97 && b.Shade(x, y) == 0 && (Hash(b.seed, x, y) & 7) == 0) c = b.C("ripple");
        b.im.at(x, y) = uint8_t(c);
      } else {
        int v;
        int du = b.U(x, y), dd = b.D(x, y), dl = b.L(x, y), dr = b.R(x, y);
        int n = Fractal(b.seed + 5, x, y, 16, 3);
        if (dd <= 5) {  // the cliff face toward the viewer, streaked, darkest at its foot
          int streak = int(Hash(b.seed + 9, x) & 0x3FFF);
          v = dd == 1 ? 1500 : 6000 + (5 - dd) * 1500 + streak / 3;
          if (dl == 1 || dr == 1) v = 1500;
        } else if (du == 1 || dl == 1 || dr == 1) {  // the outline against the sand
          v = 2500;
        } else {
          int strata = int(std::sin(y * 0.9 + n / 65535.0 * 5.0) * 4000);
          v = 27000 + (n - 32768) / 4 + strata;
          if (du <= 3) v = 54000 - (du - 2) * 8000;  // the sunlit lip
          else if (dl == 2) v += 10000;
          else if (dr == 2) v -= 9000;
        }
        b.im.at(x, y) = uint8_t(b.Ramp("rock", 12, Clamp16(v), x, y));
      }
    }
  // Cacti on the wider mesas: a round top seen from above, with spines.
  Rng rng(b.seed + 77);
  for (int i = 0; i < 400; ++i) {
    int x = rng.Range(4, 315), y = rng.Range(kTop + 3, kStatus - 8);
    if (!b.IsWall(x, y) || !b.Interior(x, y, 5) || b.D(x, y) < 9) continue;
    bool free = true;
    for (int dy = -6; dy <= 6 && free; ++dy)
      for (int dx = -6; dx <= 6; ++dx)
        if (b.im.in(x + dx, y + dy) && b.im.at(x + dx, y + dy) >= b.C("cactus0") &&
            b.im.at(x + dx, y + dy) <= b.C("cactus3"))
          free = false;
    if (!free) continue;
    Disc(b.im, x + 1, y + 1, 3, b.C("rock2"));  // shadow
    Disc(b.im, x, y, 3, b.C("cactus0"));
    Disc(b.im, x, y, 2, b.C("cactus1"));
    Disc(b.im, x - 1, y - 1, 1, b.C("cactus2"));
    b.im.set(x - 1, y - 1, b.C("cactus3"));
    b.im.set(x + 2, y - 3, b.C("cactus3"));
    b.im.set(x - 3, y + 1, b.C("cactus3"));
  }
  // Pebbles and a bleached bone or two on the sand.
  for (int i = 0; i < 500; ++i) {
    int x = rng.Range(1, 318), y = rng.Range(kTop + 1, kStatus - 2);
    if (b.IsWall(x, y) || b.IsWall(x + 1, y) || b.IsWall(x, y + 1) || b.Shade(x, y)) continue;
    if (i % 40 == 0 && !b.IsWall(x + 4, y) && !b.IsWall(x - 1, y) && !b.IsWall(x - 1, y - 1) &&
        !b.IsWall(x + 4, y + 1)) {
      for (int k = -1; k <= 4; ++k) b.im.set(x + k, y, b.C("bone"));
      b.im.set(x - 1, y - 1, b.C("bone")), b.im.set(x + 4, y + 1, b.C("bone"));
      continue;
    }
    b.im.at(x, y) = uint8_t(b.C("pebble1"));
    b.im.at(x, y + 1) = uint8_t(b.C("pebble0"));
  }
}

// ---- Selva: earth paths, walls of dense foliage --------------------------------

void Selva(Board& b) {
  for (int y = 0; y < kStatus; ++y)
    for (int x = 0; x < 320; ++x) {
      if (!b.IsWall(x, y)) {
        int n = Fractal(b.seed, x, y, 24, 3);
        int v = 41000 + (n - 32768) / 3 - b.Shade(x, y) * 3 / 4 - b.TunnelDark(x, y);
        int c = b.Ramp("earth", 12, Clamp16(v), x, y);
        int moss = Fractal(b.seed + 3, x, y, 12, 2);
        if (moss > 44000 && b.Shade(x, y) < 20000) c = b.C(moss > 48000 ? "moss1" : "moss0");
        b.im.at(x, y) = uint8_t(c);
      } else {
        int dd = b.D(x, y);
        int n = Fractal(b.seed + 1, x, y, 8, 2);
        int v = dd <= 3 ? 6000 + (3 - dd) * 1500 : 20000 + (n - 32768) / 2;
        b.im.at(x, y) = uint8_t(b.Ramp("leaf", 12, Clamp16(v), x, y));
      }
    }
  // Leaves: many small shaded blobs, clipped to the walls.
  Rng rng(b.seed + 11);
  for (int i = 0; i < 9000; ++i) {
    int x = rng.Range(0, 319), y = rng.Range(0, kStatus - 1);
    if (!b.IsWall(x, y) || b.D(x, y) <= 3) continue;
    int r = rng.Range(2, 3);
    int tone = rng.Range(3, 8);
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r - 1; dx <= r + 1; ++dx) {
        int px = x + dx, py = y + dy;
        if (!b.im.in(px, py) || !b.IsWall(px, py) || b.D(px, py) <= 3) continue;
        if (dx * dx * r * r + dy * dy * (r + 1) * (r + 1) > (r + 1) * (r + 1) * r * r) continue;
        int t = tone - (dx + dy > 1 ? 2 : 0) + (dx + dy < -2 ? 2 : 0);
        if (dx * dx * r * r + dy * dy * (r + 1) * (r + 1) > r * r * r * r) t = std::min(t, 2);  // leaf edge
        b.im.at(px, py) = uint8_t(b.C("leaf" + std::to_string(std::clamp(t, 1, 11))));
      }
  }
  // Trunks and roots on the faces toward the viewer, flowers on top.
  for (int y = 0; y < kStatus; ++y)
    for (int x = 0; x < 320; ++x)
      if (b.IsWall(x, y) && b.D(x, y) <= 3 && (Hash(b.seed + 2, x / 3) % 5 == 0))
        b.im.at(x, y) = uint8_t(b.C(x % 3 == 0 ? "trunk1" : "trunk0"));
  for (int i = 0; i < 220; ++i) {
    int x = rng.Range(2, 317), y = rng.Range(2, kStatus - 3);
    if (!b.IsWall(x, y) || !b.Interior(x, y, 3) || b.D(x, y) < 6) continue;
    int c = b.C(i % 3 ? "flower0" : "flower1");
    b.im.at(x, y) = uint8_t(b.C("flower1"));
    b.im.set(x - 1, y, c), b.im.set(x + 1, y, c), b.im.set(x, y - 1, c), b.im.set(x, y + 1, c);
  }
  // Fallen leaves on the paths.
  for (int i = 0; i < 420; ++i) {
    int x = rng.Range(1, 317), y = rng.Range(kTop, kStatus - 2);
    if (b.IsWall(x, y) || b.IsWall(x + 1, y) || b.IsWall(x + 2, y) || b.IsWall(x + 1, y + 1)) continue;
    int c = b.C(i % 2 ? "litter0" : "litter1");
    b.im.at(x, y) = uint8_t(c);
    b.im.at(x + 1, y) = uint8_t(c);
    if (i % 3 == 0) b.im.at(x + 1, y + 1) = uint8_t(b.C("litter0"));
  }
}

// ---- Polo: snow, blocks of ice with snow caps -----------------------------------

void Polo(Board& b) {
  for (int y = 0; y < kStatus; ++y)
    for (int x = 0; x < 320; ++x) {
      if (!b.IsWall(x, y)) {
        int n = Fractal(b.seed, x, y, 32, 3);
        int v = 50000 + (n - 32768) / 3 - b.Shade(x, y) - b.TunnelDark(x, y);
        int c = b.Ramp("snow", 12, Clamp16(v), x, y);
        int h = int(Hash(b.seed + 4, x, y) & 1023);
        if (h < 3 && b.Shade(x, y) == 0) c = b.C("sparkle0");
        else if (h < 8 && b.Shade(x, y) == 0) c = b.C("sparkle1");
        b.im.at(x, y) = uint8_t(c);
      } else {
        int du = b.U(x, y), dd = b.D(x, y), dl = b.L(x, y), dr = b.R(x, y);
        int v;
        if (dd <= 5) {  // the blue face of the ice toward the viewer
          v = 8000 + (5 - dd) * 2500;
          if (dd == 1) v = 4000;
        } else {
          // ice bricks with sheen: bright diagonals, dark seams
          int by = (y - kTop) / 8, bx = (x + (by & 1) * 8) / 16;
          int fx = (x + (by & 1) * 8) % 16, fy = (y - kTop) % 8;
          int sheen = ((x + y) % 13 < 2) ? 9000 : 0;
          int cell = int(Hash(b.seed + 6, bx, by) & 0x1FFF);
          v = 38000 + cell + sheen - fy * 700;
          if (fx == 0 || fy == 7) v = 22000;
          if (dl <= 1) v = 56000;
          if (dr <= 1) v = 24000;
        }
        int c = b.Ramp("ice", 12, Clamp16(v), x, y);
        // snow lying on top of the blocks, with a soft wavy edge
        int capDepth = 2 + int(Noise(b.seed + 8, x, 0, 6) % 3);
        // a dark line along its top edge keeps the cap apart from the snow beyond
        if (du <= capDepth && dd > 5) c = b.C(du <= 1 ? "deep1" : du == 2 ? "cap1" : "cap0");
        if (dd <= 5 && dd > 1 && ((x * 7 + y) % 11 == 0)) c = b.C("deep1");
        if (dd == 1) c = b.C("deep0");
        b.im.at(x, y) = uint8_t(c);
      }
    }
  // Cracks in the ice sheet under the snow.
  Rng rng(b.seed + 21);
  for (int i = 0; i < 26; ++i) {
    int x = rng.Range(0, 319), y = rng.Range(kTop, kStatus - 1);
    for (int s = 0; s < 12; ++s) {
      if (!b.im.in(x, y) || b.IsWall(x, y)) break;
      b.im.at(x, y) = uint8_t(b.C(s % 3 ? "crack0" : "crack1"));
      x += rng.Range(-1, 1) + 1;
      y += rng.Range(0, 1);
    }
  }
}

// ---- Mar: sea bed with light from above, reefs of coral ------------------------

void Mar(Board& b) {
  for (int y = 0; y < kStatus; ++y)
    for (int x = 0; x < 320; ++x) {
      if (!b.IsWall(x, y)) {
        int n = Fractal(b.seed, x, y, 24, 3);
        int v = 38000 + (n - 32768) / 3 - b.Shade(x, y) * 3 / 4 - b.TunnelDark(x, y);
        int c = b.Ramp("seabed", 12, Clamp16(v), x, y);
        // caustics: the net that waves draw on the bottom, faint enough to
        // leave the rubbish and the jellyfish in front
        int k1 = Noise(b.seed + 1, x + y / 2, y, 14), k2 = Noise(b.seed + 2, x, y - x / 3, 11);
        int ridge = 65535 - std::abs(k1 - k2) * 6;
        if (ridge > 63500 && b.Shade(x, y) < 10000) c = b.C("caustic1");
        else if (ridge > 60000 && b.Shade(x, y) < 20000) c = b.C("caustic0");
        b.im.at(x, y) = uint8_t(c);
      } else {
        int du = b.U(x, y), dd = b.D(x, y), dl = b.L(x, y);
        int n = Fractal(b.seed + 3, x, y, 10, 3);
        int v;
        if (dd <= 3) v = 5000 + (3 - dd) * 2500;
        else {
          v = 26000 + (n - 32768) * 2 / 3;
          if (du <= 1 || dl <= 1) v += 16000;
        }
        b.im.at(x, y) = uint8_t(b.Ramp("reef", 10, Clamp16(v), x, y));
      }
    }
  Rng rng(b.seed + 31);
  // Coral: branching fans and round brain corals.
  for (int i = 0; i < 700; ++i) {
    int x = rng.Range(1, 318), y = rng.Range(1, kStatus - 2);
    if (!b.IsWall(x, y) || !b.Interior(x, y, 2) || b.D(x, y) < 5) continue;
    bool pink = Hash(b.seed, x / 24, y / 24) & 1;
    int dark = b.C(pink ? "coral0" : "orange0"), light = b.C(pink ? "coral1" : "orange1");
    if (i % 2) {
      for (int s = 0; s < 5; ++s) {
        int px = x + rng.Range(-2, 2), py = y - s;
        if (b.im.in(px, py) && b.IsWall(px, py) && b.D(px, py) > 3) b.im.at(px, py) = uint8_t(s > 2 ? light : dark);
      }
    } else if (b.Interior(x, y, 3)) {
      Disc(b.im, x, y, 2, dark);
      b.im.set(x - 1, y - 1, light), b.im.set(x, y - 1, light), b.im.set(x - 1, y, light);
    }
  }
  // Sea weed hanging over the fronts of the reefs, swaying.
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < kStatus; ++y)
      if (b.IsWall(x, y) && b.D(x, y) == 4 && (Hash(b.seed + 5, x) % 6 == 0)) {
        for (int s = 0; s < 8; ++s) {
          int px = x + int(std::lround(std::sin((y - s) * 0.8) * 1.0)), py = y - s + 3;
          if (b.im.in(px, py) && b.IsWall(px, py)) b.im.at(px, py) = uint8_t(b.C(s < 4 ? "weed1" : "weed0"));
        }
      }
  // Shells and pebbles on the sand.
  for (int i = 0; i < 300; ++i) {
    int x = rng.Range(1, 317), y = rng.Range(kTop, kStatus - 2);
    if (b.IsWall(x, y) || b.IsWall(x + 1, y) || b.IsWall(x, y + 1) || b.IsWall(x + 1, y + 1)) continue;
    b.im.at(x, y) = uint8_t(b.C("shell1"));
    b.im.at(x + 1, y) = uint8_t(b.C("shell0"));
    if (i % 2) b.im.at(x, y + 1) = uint8_t(b.C("shell0"));
  }
}

// ---- Ciudad: streets with lane marks, roofs of buildings -----------------------

void Ciudad(Board& b) {
  // Each wall region is a building; regions get different roofs.
  std::vector<int> comp(220, -1);
  int ncomp = 0;
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 20; ++c) {
      if (!b.m.Wall(c, r) || comp[r * 20 + c] >= 0) continue;
      std::vector<int> st{r * 20 + c};
      comp[r * 20 + c] = ncomp;
      while (!st.empty()) {
        int f = st.back();
        st.pop_back();
        int cc = f % 20, rr = f / 20;
        const int d[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& s : d) {
          int nc = cc + s[0], nr = rr + s[1];
          if (nc < 0 || nc > 19 || nr < 0 || nr > 10 || !b.m.Wall(nc, nr) || comp[nr * 20 + nc] >= 0) continue;
          comp[nr * 20 + nc] = ncomp;
          st.push_back(nr * 20 + nc);
        }
      }
      ++ncomp;
    }
  for (int y = 0; y < kStatus; ++y)
    for (int x = 0; x < 320; ++x) {
      if (!b.IsWall(x, y)) {
        int n = Fractal(b.seed, x, y, 16, 3);
        int v = 30000 + (n - 32768) / 3 + int(Hash(b.seed, x, y) & 4095) - b.Shade(x, y) * 3 / 4 -
                b.TunnelDark(x, y);
        int c = b.Ramp("asphalt", 12, Clamp16(v), x, y);
        // kerb along the buildings
        if ((b.U(x, y) <= 1 || b.D(x, y) <= 1 || b.L(x, y) <= 1 || b.R(x, y) <= 1)) c = b.C("asphalt10");
        b.im.at(x, y) = uint8_t(c);
      } else {
        int cr = b.Row(y), cc = x / 16;
        int id = comp[cr * 20 + cc];
        bool border = cr == 0 || cr == 10 || cc == 0 || cc == 19;
        int kind = border ? 0 : 1 + int(Hash(b.seed + 3, id) % 3);  // 0 wall, 1 concrete, 2 tiles, 3 garden
        int du = b.U(x, y), dd = b.D(x, y), dl = b.L(x, y), dr = b.R(x, y);
        int c;
        if (dd <= 5) {  // the facade: windows, some lit
          int wx = x % 4, wy = dd;
          c = b.C("concrete2");
          if (wy >= 2 && wy <= 4 && wx >= 1 && wx <= 2)
            c = (Hash(b.seed + 7, x / 4, y / 6) % 4 == 0) ? b.C("lamp") : b.C("glass0");
          if (dd == 1) c = b.C("concrete0");
        } else if (du <= 2 || dl <= 2 || dr <= 2) {  // parapet
          c = b.C(du <= 1 || dl <= 1 ? "concrete9" : "concrete7");
        } else if (du == 3 || dl == 3) {
          c = b.C("concrete3");
        } else {
          int n = Fractal(b.seed + id, x, y, 8, 2);
          if (kind == 2) {  // clay tiles in rows
            c = b.C(((y - kTop) % 4 == 0) ? "tile0" : (n > 36000 ? "tile1" : "tile0"));
            if ((y - kTop) % 4 != 0 && (x + ((y - kTop) / 4) * 2) % 6 == 0) c = b.C("tile0");
          } else if (kind == 3) {  // roof garden
            c = n > 40000 ? b.C("garden") : b.Ramp("concrete", 10, 30000 + n / 3, x, y);
            if (n > 46000) c = b.C("garden");
          } else {
            c = b.Ramp("concrete", 10, Clamp16(22000 + (n - 32768) / 3 + (kind == 0 ? 10000 : 0)), x, y);
          }
        }
        b.im.at(x, y) = uint8_t(c);
      }
    }
  // Lane marks down the middle of straight streets, skylights and vents on roofs.
  for (int r = 0; r < 11; ++r)
    for (int cc = 0; cc < 20; ++cc) {
      int x0 = 16 * cc, y0 = kTop + 16 * r;
      if (b.m.Wall(cc, r)) {
        bool border = r == 0 || r == 10 || cc == 0 || cc == 19;
        uint32_t h = Hash(b.seed + 13, cc, r);
        bool big = b.m.Wall(cc + 1, r) && b.m.Wall(cc - 1, r) && b.m.Wall(cc, r - 1) && b.m.Wall(cc, r + 1);
        if (!border && (h % 3 == 0)) {  // a skylight
          int sx = x0 + 4 + int(h >> 8) % 4, sy = y0 + 4 + int(h >> 12) % 3;
          b.im.Fill(sx, sy, 6, 4, b.C("concrete1"));
          b.im.Fill(sx + 1, sy + 1, 4, 2, b.C("glass1"));
          b.im.set(sx + 1, sy + 1, b.C("concrete9"));
        } else if (!border && (h % 3 == 1) && (big || b.D(x0 + 8, y0 + 8) > 8)) {  // a vent box
          int sx = x0 + 3 + int(h >> 8) % 6, sy = y0 + 3 + int(h >> 12) % 3;
          b.im.Fill(sx, sy, 5, 5, b.C("concrete6"));
          b.im.Fill(sx + 1, sy + 4, 5, 2, b.C("concrete1"));
          b.im.Fill(sx + 1, sy + 1, 3, 1, b.C("concrete8"));
        }
        continue;
      }
      bool lr = !b.m.Wall(cc - 1, r) && !b.m.Wall(cc + 1, r);
      bool ud = !b.m.Wall(cc, r - 1) && !b.m.Wall(cc, r + 1);
      if (lr && !ud) {
        b.im.Fill(x0 + 2, y0 + 7, 5, 2, b.C("lane1"));
        b.im.Fill(x0 + 10, y0 + 7, 5, 2, b.C("lane1"));
      } else if (ud && !lr) {
        b.im.Fill(x0 + 7, y0 + 2, 2, 5, b.C("lane1"));
        b.im.Fill(x0 + 7, y0 + 10, 2, 5, b.C("lane1"));
      } else if (lr && ud) {  // a crossing: zebra marks on its four sides
        for (int k = 0; k < 4; ++k) {
          b.im.Fill(x0 + 3 + 3 * k, y0 + 1, 2, 2, b.C("lane0"));
          b.im.Fill(x0 + 3 + 3 * k, y0 + 13, 2, 2, b.C("lane0"));
        }
      }
      // tunnels: yellow hazard marks at the mouth
      if (cc == 0 || cc == 19) {
        int mx = cc == 0 ? x0 + 1 : x0 + 13;
        for (int k = 0; k < 4; ++k) b.im.Fill(mx, y0 + 1 + 4 * k, 2, 2, b.C("yellow1"));
      }
      if (r == 0 || r == 10) {
        int my = r == 0 ? y0 + 1 : y0 + 13;
        for (int k = 0; k < 4; ++k) b.im.Fill(x0 + 1 + 4 * k, my, 2, 2, b.C("yellow1"));
      }
    }
}

// ---- The status line ------------------------------------------------------------
// The game draws the lives at (20 + 16k, 180), k < 7, 16 rows high, and the
// score's 8 digits at (178 + 17k, 180); the picture gives them recessed
// boxes whose black faces hold them whole (the lives' antennas reach row
// 180), and between the two a raised panel with the world's emblem.

void Status(Board& b, const Image& emblem) {
  Image& im = b.im;
  im.Fill(0, kStatus, 320, 200 - kStatus, b.C("grey1"));
  im.Fill(0, kStatus + 1, 320, 200 - kStatus - 1, b.C("grey0"));
  for (int x = 0; x < 320; x += 2) im.set(x, 199, b.C("ink"));
  // a box sunk into the bar: its face from row 180 to 197, the bar's top
  // row its shaded upper edge, lit below and on the right
  auto box = [&](int x0, int x1) {
    im.Fill(x0 - 1, kStatus, x1 - x0 + 2, 1, b.C("ink"));
    im.Fill(x0 - 1, kStatus, 1, 198 - kStatus, b.C("ink"));
    im.Fill(x0, kStatus + 1, x1 - x0 + 1, 197 - kStatus, b.C("black"));
    im.Fill(x0 - 1, 198, x1 - x0 + 2, 1, b.C("grey3"));
    im.Fill(x1 + 1, kStatus, 1, 199 - kStatus, b.C("grey3"));
  };
  box(18, 133);   // seven lives: x 20..131
  box(176, 315);  // eight digits: x 178..312
  // the emblem's panel, raised: lit on top and on the left
  const int px = 137, pw = 36;
  im.Fill(px, kStatus + 1, pw, 18, b.C("grey2"));
  im.Fill(px, kStatus + 1, pw, 1, b.C("grey4"));
  im.Fill(px, kStatus + 1, 1, 18, b.C("grey4"));
  im.Fill(px, kStatus + 18, pw, 1, b.C("ink"));
  im.Fill(px + pw - 1, kStatus + 1, 1, 18, b.C("ink"));
  im.Fill(px + 2, kStatus + 2, pw - 4, 16, b.C("black"));
  im.Blit(emblem, px + 2, kStatus + 2, 0);
  // small rivets at the ends of the bar
  for (int x : {7, 317}) {
    im.set(x, 185, b.C("grey3"));
    im.set(x + 1, 185, b.C("grey4"));
    im.set(x, 186, b.C("grey2"));
    im.set(x, 192, b.C("grey3"));
    im.set(x + 1, 192, b.C("grey4"));
    im.set(x, 193, b.C("grey2"));
  }
}

}  // namespace

WorldColours ColoursOf(const Palette&, const std::string& world) {
  for (int i = 0; i < 5; ++i)
    if (kWorlds[i].name == world) return {96 + 32 * i, 111 + 32 * i, 112 + 32 * i, 127 + 32 * i};
  throw SourceError("unknown world " + world);
}

Image MakeWorld(const Maze& m, const World& w, const Palette& pal, const Image& emblem) {
  Board b(m, pal, Hash(0xBA5, uint32_t(w.ypunt)));
  if (w.name == "desierto") Desierto(b);
  else if (w.name == "selva") Selva(b);
  else if (w.name == "polo") Polo(b);
  else if (w.name == "mar") Mar(b);
  else Ciudad(b);
  Status(b, emblem);
  return b.im;
}

}  // namespace ag
