// V320400: the unchained 256-colour mode of 320x400 pixels with two pages.
// Pixel (x, y) lives in plane x mod 4 at byte 80*y + x/4 of its page; page 0
// starts at display offset 0 (segment 0xA000), page 1 at 0x8000 (0xA800).
// The game runs in the 320x200 mode and never calls this module.
#pragma once

#include <cstdint>

constexpr uint16_t SEGPAGINA0 = 0xA000;  // page addresses for SetPix400 and CopiarPagina400
constexpr uint16_t SEGPAGINA1 = 0xA800;

void Init320400();
void SetPix400(uint16_t segpagina, uint16_t x, uint16_t y, uint8_t color);
// 0 shows page 0, anything else page 1. No retrace wait.
void PonerPagina400(uint8_t pagina);
// Fills a whole page from four plane buffers of 32000 bytes, plane p from origen<p>.
void CopiarPagina400(const uint8_t* origen0, const uint8_t* origen1, const uint8_t* origen2,
                     const uint8_t* origen3, uint16_t segpagina);
