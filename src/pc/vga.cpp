// The VGA as the game sees it in the 320x200 mode: display memory, the 256
// colour registers and the mode; and the picture they make together.
#include "pc/vga.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc/backend.h"
#include "pc/machine.h"
#include "pc/pc.h"
#include "pc/vga_regs.h"

namespace pc {

uint8_t dac_registers[768];
bool display_writes_wanted = false;

namespace {

uint8_t vram[kScreenBytes];
Mode mode = Mode::Text;

// The columns of each row written since a window last took them; all of it
// until the window first takes them.
int16_t written_x0[kScreenH], written_x1[kScreenH];
bool written_all = true;

void ForgetWrites(bool all) {
  for (int y = 0; y < kScreenH; ++y) written_x0[y] = kScreenW, written_x1[y] = -1;
  written_all = all;
}

// 6-bit DAC value to 8 bits, rounded.
uint32_t Expand(uint8_t v) { return (static_cast<uint32_t>(v & 63) * 255 + 31) / 63; }

// The power-on colours of the 320x200 mode's first 16 entries; the rest black
// is close enough for a game that loads its own palettes before it draws.
const uint8_t kEgaColours[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

}  // namespace

uint8_t* FrameBuffer() { return vram; }

void SetMode(Mode m) {
  mode = m;
  written_all = true;
  std::memset(vram, 0, sizeof vram);
  std::memset(dac_registers, 0, sizeof dac_registers);
  for (int i = 0; i < 16; ++i) std::memcpy(dac_registers + 3 * i, kEgaColours[i], 3);
  ResetVgaRegisters(m);
}

Mode GetMode() { return mode; }

void NoteDisplayWrite(const uint8_t* at, int w, int h) {
  const std::ptrdiff_t from = at - vram;
  if (from < 0 || from >= kScreenBytes || w <= 0 || h <= 0) return;
  const int y0 = static_cast<int>(from / kScreenW), x0 = static_cast<int>(from % kScreenW);
  int x1 = x0 + w - 1;
  // A block past the right edge runs into the next rows: all of each row.
  const bool wraps = x1 >= kScreenW;
  const int y1 = std::min(kScreenH - 1, y0 + h - 1 + (wraps ? (x1 / kScreenW) : 0));
  for (int y = y0; y <= y1; ++y) {
    const int a = wraps ? 0 : x0, b = wraps ? kScreenW - 1 : x1;
    if (a < written_x0[y]) written_x0[y] = static_cast<int16_t>(a);
    if (b > written_x1[y]) written_x1[y] = static_cast<int16_t>(b);
  }
}

bool TakeDisplayWrites(int16_t* x0, int16_t* x1) {
  display_writes_wanted = true;
  int w, h;
  DisplaySize(&w, &h);
  const bool some = !written_all && h == kScreenH && mode == Mode::Graphics;
  if (some) {
    std::memcpy(x0, written_x0, sizeof written_x0);
    std::memcpy(x1, written_x1, sizeof written_x1);
  }
  ForgetWrites(false);
  return some;
}

static_assert(kPagedW <= kMaxDisplayW && kPagedH <= kMaxDisplayH,
              "a display larger than backends expect");

void DisplaySize(int* w, int* h) {
  const bool paged = mode != Mode::Text && PagedDisplay();
  *w = paged ? kPagedW : kScreenW;
  *h = paged ? kPagedH : kScreenH;
}

void DisplayColours(uint32_t colour[256]) {
  for (int i = 0; i < 256; ++i)
    colour[i] = Expand(dac_registers[3 * i]) << 16 | Expand(dac_registers[3 * i + 1]) << 8 |
                Expand(dac_registers[3 * i + 2]);
}

namespace {

// The display's palette indexes as shown now, w x h; nullptr in text mode,
// which shows nothing the game draws.
const uint8_t* ShownIndexes(int* w, int* h) {
  DisplaySize(w, h);
  static bool said = false;
  if (!PictureDue() && !said) {
    said = true;
    std::fprintf(stderr,
                 "basurix: a picture taken in a run that said none would be due: it may be wrong\n");
  }
  if (*h == kPagedH) {  // the unchained 320x400 picture
    static uint8_t paged[kPagedW * kPagedH];
    PagedPicture(paged);
    return paged;
  }
  return mode == Mode::Graphics ? vram : nullptr;
}

}  // namespace

void SnapshotInto(uint32_t* dst, int pitch, int* w, int* h) {
  const uint8_t* index = ShownIndexes(w, h);
  if (!index) {
    for (int y = 0; y < *h; ++y) std::memset(dst + static_cast<size_t>(y) * pitch, 0, *w * 4u);
    return;
  }
  uint32_t colour[256];
  DisplayColours(colour);
  for (int y = 0; y < *h; ++y) {
    uint32_t* row = dst + static_cast<size_t>(y) * pitch;
    const uint8_t* from = index + y * *w;
    for (int x = 0; x < *w; ++x) row[x] = colour[from[x]];
  }
}

void IndexedSnapshot(std::vector<uint8_t>* index, uint8_t rgb[768], int* w, int* h) {
  const uint8_t* shown = ShownIndexes(w, h);
  const size_t n = static_cast<size_t>(*w) * *h;
  if (shown)
    index->assign(shown, shown + n);
  else
    index->assign(n, 0);
  for (int i = 0; i < 768; ++i) rgb[i] = shown ? static_cast<uint8_t>(Expand(dac_registers[i])) : 0;
}

void Snapshot(std::vector<uint32_t>* px, int* w, int* h) {
  DisplaySize(w, h);
  px->resize(static_cast<size_t>(*w) * *h);
  SnapshotInto(px->data(), *w, w, h);
}

std::vector<uint32_t> Snapshot(int* w, int* h) {
  std::vector<uint32_t> px;
  Snapshot(&px, w, h);
  return px;
}

void ShowDisplay(Backend* b) {
  if (b->ShowDisplay()) return;
  static std::vector<uint32_t> px;  // no allocation a frame
  int w, h;
  Snapshot(&px, &w, &h);
  b->Present(px.data(), w, h);
}

void ResetVga() {
  mode = Mode::Text;
  display_writes_wanted = false;
  ForgetWrites(true);
  std::memset(vram, 0, sizeof vram);
  std::memset(dac_registers, 0, sizeof dac_registers);
  ResetVgaRegisters(Mode::Text);
}

}  // namespace pc
