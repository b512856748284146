// The notes heard in a recording of the speaker: where each tone starts and
// ends, found from the wave's edges alone. A square wave's edges come every
// half period; between notes the cone only settles, with no edge at all.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace speaker_notes {

struct Note {
  size_t onset, end;  // samples: the first of the tone, and one past its last
};

// Tones separated by at least `gap_ms` with no edge (longer than any half
// period of the game's tunes, 5 ms at 100 Hz, and shorter than a silent note).
inline std::vector<Note> Notes(const std::vector<float>& v, int rate, double gap_ms = 6) {
  // An edge: a step between two samples of more than 2 % of the tone's
  // amplitude (0.125); the cone settling after a tone moves far less.
  const float kEdge = 0.0025f;
  const size_t gap = static_cast<size_t>(gap_ms * rate / 1000);
  std::vector<Note> notes;
  size_t last = 0;
  bool in = false;
  for (size_t i = 1; i < v.size(); ++i) {
    if (std::fabs(v[i] - v[i - 1]) <= kEdge) continue;
    if (!in || i - last > gap) {
      if (in) notes.back().end = last + 1;
      notes.push_back({i, i + 1});
      in = true;
    }
    last = i;
  }
  if (in) notes.back().end = last + 1;
  return notes;
}

}  // namespace speaker_notes
