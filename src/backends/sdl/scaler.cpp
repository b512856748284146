#include "backends/sdl/scaler.h"

#include "backends/sdl/host.h"
#include "pc/pc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pc::sdl {
namespace {

// (256 - w) parts of a and w parts of b, each channel.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = 256 - w;
  const uint32_t rb = ((a & 0xFF00FF) * v + (b & 0xFF00FF) * w) >> 8 & 0xFF00FF;
  const uint32_t g = ((a & 0x00FF00) * v + (b & 0x00FF00) * w) >> 8 & 0x00FF00;
  return rb | g;
}

// Columns from..to of two rows that meet in a window row, w parts of b.
inline void MixRows(const uint32_t* a, const uint32_t* b, int w, int from, int to, uint32_t* out) {
  for (int x = from; x <= to; ++x) out[x] = Mix(a[x], b[x], static_cast<uint32_t>(w));
}

}  // namespace

bool ShownPicture::Update() {
  int w, h;
  DisplaySize(&w, &h);
  const bool some = TakeDisplayWrites(x0_, x1_) && have_ && w == w_ && h == h_;
  const uint8_t* dac = Dac();
  bool changed[256];
  int colours = 0;
  for (int i = 0; i < 256; ++i) {
    changed[i] = std::memcmp(dac + 3 * i, dac_ + 3 * i, 3) != 0;
    colours += changed[i];
  }
  // Most of the colours changed (a fade): every pixel anew, as a snapshot.
  if (!some || colours > 64) {
    SnapshotInto(px_.data(), kMaxDisplayW, &w_, &h_);
    std::memcpy(dac_, dac, sizeof dac_);
    DisplayColours(colour_);
    have_ = true;
    return false;
  }
  const uint8_t* index = FrameBuffer();
  if (colours) {
    std::memcpy(dac_, dac, sizeof dac_);
    DisplayColours(colour_);
    // The pixels of a changed colour, each row from its first to its last.
    for (int y = 0; y < h_; ++y) {
      const uint8_t* row = index + y * w_;
      int a = 0, b = w_ - 1;
      while (a <= b && !changed[row[a]]) ++a;
      if (a > b) continue;
      while (!changed[row[b]]) --b;
      x0_[y] = static_cast<int16_t>(std::min<int>(x0_[y], a));
      x1_[y] = static_cast<int16_t>(std::max<int>(x1_[y], b));
    }
  }
  for (int y = 0; y < h_; ++y) {
    const uint8_t* row = index + y * w_;
    uint32_t* out = px_.data() + static_cast<size_t>(y) * kMaxDisplayW;
    for (int x = x0_[y]; x <= x1_[y]; ++x) out[x] = colour_[row[x]];
  }
  return true;
}

inline uint32_t Scaler::Tapped(const uint32_t* row, const Tap& t) {
  return t.w ? Mix(row[t.a], row[t.b], static_cast<uint32_t>(t.w)) : row[t.a];
}

std::vector<Scaler::Tap> Scaler::Taps(int out, int in, Scaling scaling) {
  std::vector<Tap> taps(static_cast<size_t>(out));
  // Sharp: a window pixel that two of the picture's pixels share takes each
  // by how much of it they cover, so every one of them takes exactly out/in
  // of the window (where the picture is magnified, at most one such edge in
  // a window pixel).
  const bool blend = scaling == Scaling::Sharp && out % in != 0 && out > in;
  for (int i = 0; i < out; ++i) {
    const int a = static_cast<int>(static_cast<int64_t>(i) * in / out);
    taps[i] = {a, a, 0};
    if (!blend) {
      taps[i].a = taps[i].b = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * in /
                                               (2 * static_cast<int64_t>(out)));
      continue;
    }
    // The next pixel's edge at b * out / in in the window's pixels.
    const int b = a + 1;
    const int64_t edge = static_cast<int64_t>(b) * out;  // times `in`
    if (b < in && edge < static_cast<int64_t>(i + 1) * in) {
      const int w = static_cast<int>((static_cast<int64_t>(i + 1) * in - edge) * 256 / in);
      if (w > 0) taps[i] = {a, b, w};
    }
  }
  return taps;
}

void Scaler::Configure(const Box& box, int pw, int ph, Scaling scaling) {
  box_ = box;
  xs_ = Taps(box.w, pw, scaling);
  ys_ = Taps(box.h, ph, scaling);
  repeats_.assign(static_cast<size_t>(pw), 0);
  for (const Tap& t : xs_) {
    if (t.w) {
      repeats_.clear();
      break;
    }
    ++repeats_[t.a];
  }
  times_ = 0;
  if (!repeats_.empty() &&
      std::all_of(repeats_.begin(), repeats_.end(), [&](int n) { return n == repeats_[0]; }))
    times_ = repeats_[0];
  across_.assign(static_cast<size_t>(box.w), 0);
  mixed_.assign(static_cast<size_t>(pw), 0);
  auto reach = [](const std::vector<Tap>& taps, int n, std::vector<int>* first, std::vector<int>* last) {
    first->assign(static_cast<size_t>(n), -1);
    last->assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
      for (int p : {taps[i].a, taps[i].b}) {
        if ((*first)[p] < 0) (*first)[p] = i;
        (*last)[p] = i;
      }
    }
  };
  reach(xs_, pw, &first_x_, &last_x_);
  reach(ys_, ph, &first_y_, &last_y_);
}

namespace {
template <int N>
void Times(const uint32_t* in, int from, int to, uint32_t* out) {
  for (int x = from; x <= to; ++x, out += N)
    for (int n = 0; n < N; ++n) out[n] = in[x];
}
}  // namespace

void Scaler::Repeat(const uint32_t* in, int from, int to, uint32_t* out) const {
  // The window a whole multiple of the picture wide: the same count for every
  // pixel, known to the compiler for the usual ones.
  switch (times_) {
    case 2:
      return Times<2>(in, from, to, out);
    case 3:
      return Times<3>(in, from, to, out);
    case 4:
      return Times<4>(in, from, to, out);
    default:
      for (int x = from; x <= to; ++x)
        for (int n = repeats_[x]; n > 0; --n) *out++ = in[x];
  }
}

void Scaler::Across(const uint32_t* in, uint32_t* out) const {
  if (!repeats_.empty()) {  // nothing blended across: each pixel so many times
    Repeat(in, 0, static_cast<int>(repeats_.size()) - 1, out);
    return;
  }
  for (size_t x = 0; x < xs_.size(); ++x) out[x] = Tapped(in, xs_[x]);
}

void Scaler::Draw(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch) {
  int scaled = -1;  // the source row in `across_`
  for (int y = 0; y < box_.h; ++y) {
    const Tap& t = ys_[y];
    uint32_t* out = dst + static_cast<size_t>(box_.y + y) * dst_pitch + box_.x;
    const uint32_t* a = src + static_cast<size_t>(t.a) * src_pitch;
    if (t.w) {
      // Two rows meet: mixed at the picture's width, then scaled across,
      // which takes a third of the mixing at 960 wide.
      const uint32_t* b = src + static_cast<size_t>(t.b) * src_pitch;
      MixRows(a, b, t.w, 0, static_cast<int>(mixed_.size()) - 1, mixed_.data());
      Across(mixed_.data(), out);
      continue;
    }
    // A row of its own, scaled across once and copied for the rows it fills.
    if (scaled != t.a) {
      Across(a, across_.data());
      scaled = t.a;
    }
    std::memcpy(out, across_.data(), sizeof(uint32_t) * box_.w);
  }
}

Box Scaler::DrawPart(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch, int sx0,
                     int sx1, int sy0, int sy1) {
  // A pixel of the picture too small to reach the window reaches nothing:
  // widen to the nearest that do.
  while (sx0 > 0 && first_x_[sx0] < 0) --sx0;
  while (sx1 + 1 < static_cast<int>(last_x_.size()) && last_x_[sx1] < 0) ++sx1;
  while (sy0 > 0 && first_y_[sy0] < 0) --sy0;
  while (sy1 + 1 < static_cast<int>(last_y_.size()) && last_y_[sy1] < 0) ++sy1;
  const int x0 = std::max(0, first_x_[sx0]), x1 = last_x_[sx1];
  const int y0 = std::max(0, first_y_[sy0]), y1 = last_y_[sy1];
  if (x1 < x0 || y1 < y0) return Box();
  // The picture's columns those window pixels take.
  const int in0 = xs_[x0].a, in1 = std::max(xs_[x1].a, xs_[x1].b);
  const size_t bytes = sizeof(uint32_t) * static_cast<size_t>(x1 - x0 + 1);
  const uint32_t* scaled = nullptr;  // the window row last scaled from a row of its own
  int scaled_from = -1;
  for (int y = y0; y <= y1; ++y) {
    const Tap& t = ys_[y];
    uint32_t* out = dst + static_cast<size_t>(box_.y + y) * dst_pitch + box_.x;
    // A row of its own, scaled across once and copied for the rows it fills.
    if (!t.w && t.a == scaled_from) {
      std::memcpy(out + x0, scaled + x0, bytes);
      continue;
    }
    const uint32_t* a = src + static_cast<size_t>(t.a) * src_pitch;
    const uint32_t* row = a;
    if (t.w) {
      const uint32_t* b = src + static_cast<size_t>(t.b) * src_pitch;
      MixRows(a, b, t.w, in0, in1, mixed_.data());
      row = mixed_.data();
    }
    if (!repeats_.empty()) {
      Repeat(row, in0, in1, out + x0);
    } else {
      for (int x = x0; x <= x1; ++x) out[x] = Tapped(row, xs_[x]);
    }
    scaled = t.w ? nullptr : out;
    scaled_from = t.w ? -1 : t.a;
  }
  return Box{box_.x + x0, box_.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace pc::sdl
