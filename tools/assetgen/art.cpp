// Text-art sheets: pictures written one character per colour (see assets/README.md).
#include <algorithm>
#include <cctype>

#include "gen.h"

namespace ag {

namespace {

// A rectangle of the sheet already taken; `what` names its owner when a later picture overlaps it.
struct Placed {
  int x, y, w, h;
  std::string what;
};

// Applies one operation word to a copy of `src` and returns it, so the named source picture stays
// as it was. `file` and `line` serve only the error messages.
Image Transform(const Image& src, const std::string& op, const std::map<std::string, std::map<int, int>>& maps,
                const std::map<std::string, Image>& named, const std::string& file, int line) {
  Image r = src;
  // For a 16x20 cell n is 16: flips and rotations move rows 0 to 15 and leave rows 16 to 19 in
  // place.
  int n = std::min(src.w, src.h);  // rotations turn the square at the top left
  if (op == "mirror") {
    for (int y = 0; y < src.h; ++y)
      for (int x = 0; x < src.w; ++x) r.at(x, y) = src.at(src.w - 1 - x, y);
  } else if (op == "flip") {  // upside down within the square
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < src.w; ++x) r.at(x, y) = src.at(x, n - 1 - y);
  } else if (op == "rot90" || op == "rot180" || op == "rot270") {
    int turns = op == "rot90" ? 1 : op == "rot180" ? 2 : 3;
    Image cur = src;
    for (int t = 0; t < turns; ++t) {
      // Starts as a copy so that pixels outside the square survive each turn. The quarter turn
      // can't be done in place, as it would overwrite pixels still to be read.
      Image nx = cur;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) nx.at(n - 1 - y, x) = cur.at(x, y);  // clockwise
      cur = nx;
    }
    r = cur;
  } else if (op.rfind("recolor:", 0) == 0) {
    auto it = maps.find(op.substr(8));
    if (it == maps.end()) Fail(file, line, "no map named '" + op.substr(8) + "'");
    // Each pixel is looked up once, by its old colour, so a map holding both a to b and b to a
    // swaps the two. Colours the map lacks stay.
    for (auto& p : r.px) {
      auto m = it->second.find(p);
      if (m != it->second.end()) p = uint8_t(m->second);
    }
  } else if (op.rfind("over:", 0) == 0) {  // another picture drawn on top, 0 transparent
    auto it = named.find(op.substr(5));
    if (it == named.end()) Fail(file, line, "no picture named '" + op.substr(5) + "' above");
    r.Blit(it->second, 0, 0, 0);
  } else if (op.rfind("shift:", 0) == 0) {
    int dx = 0, dy = 0;
    // A named string, because `p` points into its characters for the rest of the parse.
    const std::string args = op.substr(6);
    const char* p = args.c_str();
    bool ok = TakeInt(&p, &dx);
    while (ok && std::isspace(static_cast<unsigned char>(*p))) ++p;
    ok = ok && *p++ && TakeInt(&p, &dy);  // any one character between, as >> a char reads it
    if (!ok) Fail(file, line, "shift wants shift:DX,DY");
    // Each target pixel fetches from (x - dx, y - dy): with shift:2,-1 the pixel (5, 5) takes (3,
    // 6), so the picture moves right 2 and up 1. What leaves the frame is dropped.
    r = Image(src.w, src.h);
    for (int y = 0; y < src.h; ++y)
      for (int x = 0; x < src.w; ++x)
        if (src.in(x - dx, y - dy)) r.at(x, y) = src.at(x - dx, y - dy);
  } else {
    Fail(file, line, "unknown operation '" + op + "'");
  }
  return r;
}

}  // namespace

// Reads the files in one pass, top to bottom. Legend, maps, named pictures and taken places carry
// over from one file to the next, so the order of `paths` matters and a name must be defined
// before it is used. Any error throws, and no partial sheet is returned.
ArtSheet LoadArt(const std::vector<std::string>& paths, const Palette& pal, int w, int h) {
  ArtSheet sheet;
  sheet.image = Image(w, h);
  std::vector<Placed> placed;
  std::map<std::string, std::map<int, int>> maps;

  std::map<char, int> legend;  // one legend for all the files of a sheet, in order
  for (const auto& path : paths) {
    std::vector<std::string> lines = Lines(ReadText(path));
    // With CRLF line ends the '\r' would otherwise count as a picture character and fail the
    // legend lookup.
    for (std::string& l : lines)
      if (!l.empty() && l.back() == '\r') l.pop_back();
    size_t i = 0;
    // Claims a rectangle and copies the picture in, colour 0 included. Edges may touch: a cell at
    // x = 0 and one at x = 16 pass, since 16 < 0 + 16 is false. Defining the same cell twice fails
    // as an overlap.
    auto place = [&](const Image& pic, int x, int y, int pw, int ph, const std::string& what, int line) {
      if (x < 0 || y < 0 || x + pw > w || y + ph > h) Fail(path, line, what + " lies outside the sheet");
      if (pic.w > pw || pic.h > ph) Fail(path, line, what + " is larger than its place");
      for (auto& p : placed)
        if (x < p.x + p.w && p.x < x + pw && y < p.y + p.h && p.y < y + ph)
          Fail(path, line, what + " overlaps " + p.what);
      placed.push_back({x, y, pw, ph, what});
      sheet.image.Blit(pic, x, y, -1);
    };
    while (i < lines.size()) {
      const std::string& line = lines[i];
      int ln = int(i) + 1;
      // From here `i` is the line after the current one, where the block and row loops below
      // start; they leave it on the first line they did not use.
      ++i;
      if (line.empty() || line[0] == ';' || std::all_of(line.begin(), line.end(), ::isspace)) continue;
      if (line[0] == ' ') Fail(path, ln, "picture rows belong under a 'cell', 'block' or 'pic' line");
      const std::vector<std::string> t = Split(line);

      if (t[0] == "legend" || t[0] == "map") {
        bool isMap = t[0] == "map";
        if (isMap && t.size() < 2) Fail(path, ln, "map wants a name");
        // A map name seen before reopens that map, so new entries add to it or replace old ones.
        auto& m = maps[isMap ? t[1] : ""];
        for (;; ++i) {
          if (i >= lines.size()) Fail(path, ln, "missing 'end'");
          const std::vector<std::string> e = Split(lines[i]);
          // Comments may be indented here, and ';' can't serve as a legend key.
          if (e.empty() || e[0][0] == ';') continue;
          if (e[0] == "end") {
            ++i;
            break;
          }
          if (e.size() < 2) Fail(path, int(i) + 1, "want two entries");
          try {
            if (!isMap) {
              if (e[0].size() != 1) Fail(path, int(i) + 1, "a legend key is one character");
              legend[e[0][0]] = pal.Index(e[1]);
            } else if (e[0].back() == '*' && e[1].back() == '*') {  // whole ramps
              // With red0 to red3 in the palette, "red* blue*" maps red0 to blue0 and so on up to
              // red3. The first missing number ends the source ramp; a shorter target ramp makes
              // Index throw.
              std::string a = e[0].substr(0, e[0].size() - 1), b = e[1].substr(0, e[1].size() - 1);
              for (int k = 0; pal.Has(a + std::to_string(k)); ++k)
                m[pal.Index(a + std::to_string(k))] = pal.Index(b + std::to_string(k));
            } else {
              m[pal.Index(e[0])] = pal.Index(e[1]);
            }
          } catch (const SourceError& err) {
            Fail(path, int(i) + 1, err.what());
          }
        }
        continue;
      }

      if (t[0] != "cell" && t[0] != "block" && t[0] != "pic") Fail(path, ln, "unknown line '" + t[0] + "'");
      int x = 0, y = 0, pw = 0, ph = 0;
      size_t next = 1;
      std::string key;
      if (t[0] == "cell") {
        if (t.size() < 2) Fail(path, ln, "cell wants a number");
        int c = std::atoi(t[1].c_str());
        if (c < 0 || (w / 16) * (h / 20) <= c) Fail(path, ln, "no such cell");
        // On a sheet 320 wide there are 20 cells to a row, so cell 21 lies at x = 16, y = 20.
        x = 16 * (c % (w / 16));
        y = 20 * (c / (w / 16));
        pw = 16, ph = 20;
        // The key is the number as written: "= 7" finds "cell 7" but not "cell 07".
        key = t[1];
        next = 2;
      } else if (t[0] == "block") {
        if (t.size() < 4) Fail(path, ln, "block wants X Y NAME");
        x = std::atoi(t[1].c_str());
        y = std::atoi(t[2].c_str());
        key = t[3];
        next = 4;
      } else {
        if (t.size() < 2) Fail(path, ln, "pic wants a name");
        key = t[1];
        next = 2;
      }
      Image pic;
      size_t eq = next;
      while (eq < t.size() && t[eq] != "=") ++eq;
      if (eq < t.size()) {  // derived: = SOURCE op op ...
        if (eq + 1 >= t.size()) Fail(path, ln, "'=' wants a source picture");
        auto it = sheet.named.find(t[eq + 1]);
        if (it == sheet.named.end()) Fail(path, ln, "no picture named '" + t[eq + 1] + "' above");
        pic = it->second;
        // Operations run left to right, each on the result of the one before, so their order
        // changes the picture.
        for (size_t k = eq + 2; k < t.size(); ++k) pic = Transform(pic, t[k], maps, sheet.named, path, ln);
      } else {
        std::vector<std::string> rows;
        while (i < lines.size() && lines[i].size() > 2 && lines[i][0] == ' ' && lines[i][1] == ' ' &&
               lines[i][2] != ' ') {
          // The two-space indent is not part of the picture, and trailing blanks must not widen
          // it.
          std::string r = lines[i].substr(2);
          while (!r.empty() && r.back() == ' ') r.pop_back();
          rows.push_back(r);
          ++i;
        }
        if (rows.empty()) Fail(path, ln, "picture without rows");
        // Rows may differ in length; the longest sets the width and shorter ones leave their right
        // end at the new picture's initial value.
        int pwid = 0;
        for (auto& r : rows) pwid = std::max(pwid, int(r.size()));
        pic = Image(pwid, int(rows.size()));
        for (int ry = 0; ry < int(rows.size()); ++ry)
          for (int rx = 0; rx < int(rows[ry].size()); ++rx) {
            auto it = legend.find(rows[ry][rx]);
            if (it == legend.end())
              Fail(path, ln + 1 + ry, std::string("character '") + rows[ry][rx] + "' is not in the legend");
            pic.at(rx, ry) = uint8_t(it->second);
          }
      }
      if (t[0] == "cell") {
        // a row too long would be cut off without a word
        if (pic.w > 16 || pic.h > 20) Fail(path, ln, "cell " + key + " is larger than 16x20");
        // Padded to the full cell before it is stored, so pictures derived from it get 16x20 and
        // rotate about the same 16x16 square. Placing it also overwrites the whole cell.
        Image full(16, 20);
        full.Blit(pic, 0, 0, -1);
        pic = full;
      }
      // Cells, blocks and pics share one set of names, and a later picture replaces an earlier one
      // of the same name for the lines below it.
      sheet.named[key] = pic;
      if (t[0] == "block") {
        pw = pic.w, ph = pic.h;
        place(pic, x, y, pw, ph, "block " + key, ln);
      } else if (t[0] == "cell") {
        place(pic, x, y, pw, ph, "cell " + key, ln);
        std::string label;
        // "cell 5 red door = 4 mirror" gets the label "red door".
        for (size_t k = next; k < t.size() && t[k] != "="; ++k) label += (label.empty() ? "" : " ") + t[k];
        sheet.cells.push_back({std::atoi(key.c_str()), label});
      }
    }
  }
  return sheet;
}

}  // namespace ag
