// The screenshots of a run (--screenshot N:FILE, the screenshot key) and the
// PNG files they are written as (screenshot.cpp, png.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The picture of frame `retrace` (as --screenshot counts frames) into `path`.
void AddScreenshot(uint64_t retrace, std::string path);
// The pixels (0xRRGGBB) as a PNG file; false, with `why` ("PATH: reason"),
// when it cannot be saved.
bool WritePng(const std::string& path, const uint32_t* pixels, int w, int h,
              std::string* why = nullptr);
// The same of a picture of palette indexes and its 256 colours (`rgb`, 768
// bytes of 8 bits).
bool WritePng(const std::string& path, const uint8_t* index, const uint8_t* rgb, int w, int h,
              std::string* why = nullptr);
bool ScreenshotFailed();  // one could not be written (and was said)

}  // namespace pc
