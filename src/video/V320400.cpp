/*
 * Switches the VGA to four-plane 320x400 pixels and writes pixels or whole pages through the plane
 * mask. Init320400 comes first, since both writers rely on its planar addressing. The mask stays
 * on the last plane used, so each writer sets it again.
 */
#include "video/V320400.h"

#include "pc/pc.h"
#include "video/HARD.h"

namespace {
// Read the register, change its bits, write it back.
void Cambiar(uint16_t indice, uint8_t registro, uint8_t y, uint8_t o) {
  // The data port follows the index port. y keeps bits and o sets them: 0xF7 with 0x04 clears bit
  // 3 and sets bit 2.
  pc::PortOut(indice, registro);
  uint8_t v = pc::PortIn(indice + 1);
  pc::PortOut(indice + 1, static_cast<uint8_t>((v & y) | o));
}

void MapMask(uint8_t mascara) {
  pc::PortOut(pc::kSeqIndex, pc::kSeqMapMask);
  pc::PortOut(pc::kSeqData, mascara);
}
}  // namespace

void Init320400() {
  PonerMCGA();
  Cambiar(pc::kGcIndex, pc::kGcMode, 0xEF, 0x00);             // odd/even addressing off
  Cambiar(pc::kGcIndex, pc::kGcMisc, 0xFC, 0x00);             // no chained odd/even
  Cambiar(pc::kSeqIndex, pc::kSeqMemoryMode, 0xF7, 0x04);     // chain-4 off, odd/even off
  Cambiar(pc::kCrtcIndex, pc::kCrtcMaxScanLine, 0x70, 0x00);  // one scan line per row: 400 rows
  Cambiar(pc::kCrtcIndex, pc::kCrtcUnderline, 0xBF, 0x00);    // doubleword addressing off
  Cambiar(pc::kCrtcIndex, pc::kCrtcModeControl, 0xFF, 0x40);  // byte addressing
}

void SetPix400(uint16_t segpagina, uint16_t x, uint16_t y, uint8_t color) {
  // Pixel (5, 2) gives offset 80 * 2 + 1 = 161 and mask 1 << 1 = 2.
  uint16_t desp = static_cast<uint16_t>(80u * y + x / 4u);
  MapMask(static_cast<uint8_t>(1 << (x & 3)));
  pc::PlanarWrite(segpagina, desp, color);
}

void PonerPagina400(uint8_t pagina) {
  pc::PortOut(pc::kCrtcIndex, pc::kCrtcStartHigh);
  pc::PortOut(pc::kCrtcData, pagina ? 0x80 : 0x00);
}

void CopiarPagina400(const uint8_t* origen0, const uint8_t* origen1, const uint8_t* origen2,
                     const uint8_t* origen3, uint16_t segpagina) {
  const uint8_t* origen[4] = {origen0, origen1, origen2, origen3};
  // Going plane by plane changes the mask four times, not once per pixel.
  for (int p = 0; p < 4; ++p) {
    MapMask(static_cast<uint8_t>(1 << p));
    for (uint16_t desp = 0; desp < 32000; ++desp) pc::PlanarWrite(segpagina, desp, origen[p][desp]);
  }
}
