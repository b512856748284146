#include "pc/sdl/scaler.h"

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

}  // namespace

std::vector<Scaler::Tap> Scaler::Taps(int out, int in, Scaling scaling) {
  std::vector<Tap> taps(static_cast<size_t>(out));
  // Sharp: the picture magnified f times (the smallest whole number that
  // reaches the box), sampled between its pixels at each window pixel's centre.
  const int f = (out + in - 1) / in;
  const bool blend = scaling == Scaling::Sharp && out % in != 0;
  for (int i = 0; i < out; ++i) {
    if (!blend) {
      const int s = static_cast<int>((2 * static_cast<int64_t>(i) + 1) * in / (2 * static_cast<int64_t>(out)));
      taps[i] = {s, s, 0};
      continue;
    }
    const double u = (i + 0.5) * in * f / out - 0.5;  // in the magnified picture's pixels
    const int k = static_cast<int>(std::floor(u));
    const int last = in * f - 1;
    const int k0 = std::clamp(k, 0, last), k1 = std::clamp(k + 1, 0, last);
    const int a = k0 / f, b = k1 / f;
    const int w = a == b ? 0 : static_cast<int>(std::lround((u - k) * 256));
    taps[i] = w <= 0 ? Tap{a, a, 0} : w >= 256 ? Tap{b, b, 0} : Tap{a, b, w};
  }
  return taps;
}

void Scaler::Configure(const Box& box, int pw, int ph, Scaling scaling) {
  box_ = box;
  xs_ = Taps(box.w, pw, scaling);
  ys_ = Taps(box.h, ph, scaling);
  for (int s = 0; s < 2; ++s) {
    rows_[s].assign(static_cast<size_t>(box.w), 0);
    row_of_[s] = -1;
  }
}

// Source row r scaled across, kept in one of the two slots: the window's
// rows go down the picture, so the next one needs this row or the one after.
const uint32_t* Scaler::Row(const uint32_t* src, int src_pitch, int r, int slot) {
  for (int s = 0; s < 2; ++s)
    if (row_of_[s] == r) return rows_[s].data();
  uint32_t* out = rows_[slot].data();
  const uint32_t* in = src + static_cast<size_t>(r) * src_pitch;
  for (size_t x = 0; x < xs_.size(); ++x) {
    const Tap& t = xs_[x];
    out[x] = t.w ? Mix(in[t.a], in[t.b], static_cast<uint32_t>(t.w)) : in[t.a];
  }
  row_of_[slot] = r;
  return out;
}

void Scaler::Draw(const uint32_t* src, int src_pitch, uint32_t* dst, int dst_pitch) {
  // Rows are scaled once for the frame: the slots do not outlive it.
  row_of_[0] = row_of_[1] = -1;
  for (int y = 0; y < box_.h; ++y) {
    const Tap& t = ys_[y];
    uint32_t* out = dst + static_cast<size_t>(box_.y + y) * dst_pitch + box_.x;
    const uint32_t* a = Row(src, src_pitch, t.a, t.a & 1);
    if (!t.w) {
      std::memcpy(out, a, sizeof(uint32_t) * box_.w);
      continue;
    }
    const uint32_t* b = Row(src, src_pitch, t.b, t.b & 1);
    for (int x = 0; x < box_.w; ++x) out[x] = Mix(a[x], b[x], static_cast<uint32_t>(t.w));
  }
}

void Scaler::Blend(const uint32_t* over, int aw, int ah, uint32_t* dst, int dst_pitch) const {
  for (int y = 0; y < box_.h; ++y) {
    const uint32_t* in = over + static_cast<size_t>(y * ah / box_.h) * aw;
    uint32_t* out = dst + static_cast<size_t>(box_.y + y) * dst_pitch + box_.x;
    for (int x = 0; x < box_.w; ++x) {
      const uint32_t p = in[x * aw / box_.w];
      const uint32_t alpha = p >> 24;
      if (alpha) out[x] = Mix(out[x], p & 0xFFFFFF, alpha + (alpha >> 7));
    }
  }
}

}  // namespace pc::sdl
