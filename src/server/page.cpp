/*
 * Builds the HTML table of scores and answers requests for the static files of the web page.
 * TablePage appends rows to a fixed head and passes stored text through Escape on its way into the
 * markup. WebFile checks the path, reads the gzipped or plain file into the response body, then
 * derives the type and cache lifetime from the file's name. The functions keep no state between
 * calls, so the results depend only on the arguments and the disk.
 */
#include "server/page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace server {
namespace {

// Works in one pass over the input, so the ampersands it writes are not escaped again. Both quote
// characters are covered, which makes the result fit for attribute values as well as for text.
std::string Escape(const std::string& s) {
  std::string e;
  for (char c : s) {
    switch (c) {
      case '<':
        e += "&lt;";
        break;
      case '>':
        e += "&gt;";
        break;
      case '&':
        e += "&amp;";
        break;
      case '"':
        e += "&quot;";
        break;
      case '\'':
        e += "&#39;";
        break;
      default:
        e += c;
    }
  }
  return e;
}

// The attract pages: green capitals on a night sky inside a blue frame.
const char kHead[] = R"(<!DOCTYPE html>
<html lang="es"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>BASURIX - PUNTUACIONES</title>
<style>
html { background: #02030c; }
body { margin: 0; min-height: 100vh; display: flex; justify-content: center; align-items: flex-start;
  background: radial-gradient(ellipse at 50% 120%, #1c3c8c 0%, #0a1440 30%, #02030c 65%);
  font: bold 20px/1.5 "DejaVu Sans Mono", "Courier New", monospace; color: #38e038; }
main { margin: 32px 12px; padding: 20px 28px 28px; width: 640px; max-width: 100%; box-sizing: border-box;
  border: 4px solid #3a4c8c; outline: 2px solid #10183c; background: rgba(2, 4, 20, 0.6); }
h1 { margin: 0 0 4px; text-align: center; font-size: 32px; letter-spacing: 6px;
  text-shadow: 2px 2px 0 #0c500c, -1px -1px 0 #a8ffa8; }
p { margin: 0 0 20px; text-align: center; color: #7c8cc8; font-size: 14px; letter-spacing: 2px; }
table { width: 100%; border-collapse: collapse; text-shadow: 2px 2px 0 #0c500c; }
td { padding: 2px 6px; letter-spacing: 2px; }
td.n { color: #7c8cc8; width: 3em; text-align: right; }
td.s { text-align: right; font-variant-numeric: tabular-nums; }
td.w { width: 4.5em; text-align: right; }
a { color: #e8e838; text-decoration: none; }
a:hover, a:focus { color: #ffffff; text-decoration: underline; }
.empty { text-align: center; color: #7c8cc8; }
</style></head>
<body><main>
<h1>PUNTUACIONES</h1>
<p>MUNDIAL &middot; CADA PUNTUACION COMPROBADA CON SU PARTIDA</p>
)";

}  // namespace

// The replay's own address travels as a query parameter: id 42 gives
// /play/?replay=/api/v1/scores/42/replay.
std::string WatchLink(int64_t id) {
  return "/play/?replay=/api/v1/scores/" + std::to_string(id) + "/replay";
}

std::string TablePage(const std::vector<Entry>& best, bool watch_links) {
  std::string page = kHead;
  if (best.empty()) {
    page += "<p class=\"empty\">NADIE TODAVIA</p>\n";
  } else {
    page += "<table>\n";
    // The rank is the row's position in the vector, so the caller must pass the entries already
    // sorted; equal scores still get different numbers.
    int rank = 0;
    for (const Entry& e : best) {
      char score[16];
      // Zeros pad the score to eight digits, so 4250 shows as 00004250; a longer one is printed
      // whole.
      std::snprintf(score, sizeof score, "%08ld", static_cast<long>(e.score));
      // An empty name becomes a non-breaking space. The last cell is written even without a link,
      // so each row keeps four columns.
      page += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td>" +
              (e.name.empty() ? "&nbsp;" : Escape(e.name)) + "</td><td class=\"s\">" + score +
              "</td><td class=\"w\">" +
              (watch_links ? "<a href=\"" + Escape(WatchLink(e.id)) + "\" title=\"" +
                                 Escape(e.date) + "\">VER</a>"
                           : "") +
              "</td></tr>\n";
    }
    page += "</table>\n";
  }
  return page + "</main></body></html>\n";
}

namespace {

const char* TypeOf(const std::string& path) {
  static const struct {
    const char *ext, *type;
  } kTypes[] = {{".html", "text/html; charset=utf-8"},
                {".js", "text/javascript; charset=utf-8"},
                {".wasm", "application/wasm"},
                {".webmanifest", "application/manifest+json"},
                {".png", "image/png"},
                {".json", "application/json"},
                {".css", "text/css; charset=utf-8"}};
  for (const auto& t : kTypes) {
    const size_t n = std::strlen(t.ext);
    // The strict size test comes first: it keeps the subtraction from wrapping and leaves a path
    // that is nothing but an extension to the default type. The comparison is case-sensitive.
    if (path.size() > n && path.compare(path.size() - n, n, t.ext) == 0) return t.type;
  }
  return "application/octet-stream";
}

// A name changed with its contents: basurix.3f2a9c1d0b4e.wasm.
bool Versioned(const std::string& path) {
  const size_t ext = path.rfind('.');
  // Twelve digits and the dot before them need 13 characters ahead of the last dot. In
  // /basurix.3f2a9c1d0b4e.wasm that dot is at 21, so the earlier one must be at 8.
  if (ext == std::string::npos || ext < 13 || path[ext - 13] != '.') return false;
  for (size_t i = ext - 12; i < ext; ++i)
    if (!std::strchr("0123456789abcdef", path[i])) return false;
  return true;
}

bool ReadFile(const std::string& path, std::string* bytes) {
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of hanging; the
  // regular-file test below then rejects it.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  // Directories and files above 64 MiB are refused before the buffer is touched, so a failed call
  // leaves the caller's bytes as they were.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > (64 << 20)) {
    close(fd);
    return false;
  }
  bytes->resize(static_cast<size_t>(st.st_size));
  size_t at = 0;
  // A single read may return less than asked for, so the loop goes on from where the last one
  // ended.
  while (at < bytes->size()) {
    const ssize_t n = read(fd, &(*bytes)[at], bytes->size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  close(fd);
  // Drops the unread tail, for instance when the file shrank after fstat.
  bytes->resize(at);
  return true;
}

}  // namespace

void WebFile(const std::string& dir, const std::string& path, bool gzip, Response* res) {
  auto missing = [&] {
    res->status = 404;
    res->type = "application/json";
    res->body = "{\"error\":\"no such page\"}";
  };
  // The redirect adds the final slash, without which relative links in the page would resolve one
  // level too high.
  if (path.empty()) {
    res->status = 301;
    res->headers.emplace_back("Location", "/play/");
    return;
  }
  // Inside the page's directory only: no way up, no hidden files.
  if (path.find("/.") != std::string::npos || path.find('\0') != std::string::npos)
    return missing();
  const std::string file = path.back() == '/' ? path + "index.html" : path;
  const std::string full = dir + file;
  // A missing or unreadable gzipped copy falls through to the plain file, so the copies are
  // optional.
  if (gzip && ReadFile(full + ".gz", &res->body)) {
    res->headers.emplace_back("Content-Encoding", "gzip");
  } else if (!ReadFile(full, &res->body)) {
    return missing();
  }
  // Typed by the name without .gz, since the encoding header already tells of the compression.
  res->type = TypeOf(file);
  // Sent with the plain file too, so that a shared cache keeps the two forms apart.
  res->headers.emplace_back("Vary", "Accept-Encoding");
  // With no-cache a browser may store the file but must revalidate it before each use.
  res->headers.emplace_back("Cache-Control",
                            Versioned(file) ? "public, max-age=31536000, immutable" : "no-cache");
}

}  // namespace server
