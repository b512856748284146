// The libraries a plain run does without, each from a module loaded at its
// first use (modules.cpp): the window backend (basurix-sdl.so), the score
// server's HTTP (basurix-net.so) and the export's FFmpeg
// (basurix-export.so). A program with the tools' modules linked in (the
// tests) takes them from itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/backend.h"

namespace pc {

// nullptr, with `error` set, when it cannot be had.
// A POST to a score server (submit.h), from basurix-net.so (replay/net_module.cpp):
struct NetEntry {
  void (*post)(const std::string& base, const std::string& path, const std::string& body,
               int* status, std::string* reply, std::string* error);
  // true: the post under way is cut off, and posts fail at once until false.
  void (*stop)(bool on);
};
const NetEntry* Net(std::string* error);
// A replay's video (--export), from basurix-export.so (replay/export_module.cpp):
struct ExportEntry {
  // The video file at `path` (.mp4, .webm or .gif: its kind by its name),
  // its pictures the display magnified `scale` times; nullptr, with `error`
  // set, when it cannot be written. Nothing is at `path` until `close`.
  void* (*open)(const std::string& path, int scale, std::string* error);
  // The game's next frame: the display as it was shown, w x h, 0xRRGGBB;
  // and, in the 320x200 mode, its display memory and colours (else nullptr).
  bool (*frame)(void* video, const uint32_t* px, int w, int h, const uint8_t* index,
                const uint32_t* colours, std::string* error);
  // The speaker at `hz` (0: off) from the start of frame `frame`, counted
  // from the video's first; changes come in order, each before its frame.
  void (*speaker)(void* video, uint64_t frame, double hz);
  // Finishes the file (`keep`) or throws it away; frees the video either way.
  bool (*close)(void* video, bool keep, std::string* error);
};
const ExportEntry* Exporter(std::string* error);

// The backend in the module basurix-NAME.so, loaded now;
// nullptr with `error` set to one line when there is none or it cannot open.
std::unique_ptr<Backend> LoadBackendModule(const char* name, const BackendOptions& options,
                                           std::string* error);

}  // namespace pc
