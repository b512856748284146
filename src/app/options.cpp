/*
 * Turns argv into an Options record, writes the text of --help, and merges the command line with
 * the saved window settings. ParseOptions walks the arguments once, storing values and "given"
 * flags, then checks the combinations that need the whole line. WindowOptions later uses those
 * flags to tell a value asked for now from a default. In Options an empty string or a zero frame
 * number stands for "not given", so the parser refuses empty values and zero counts. A new option
 * has to be known in several places: the branches of ParseOptions, the help table and, when it is
 * the game's alone, GameOnly.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdlib>

#include "pc/backend.h"
#include "pc/language.h"
#include "pc/pc.h"
#include "pc/words.h"

namespace pc {
namespace {

const char kGameSynopsis[] =
    "usage: basurix [--data DIR] [--scores FILE] [--config FILE] [--scale N] [--fullscreen]\n"
    "               [--mute] [--language es|en] [--headless] [--input FILE] [--frames N]\n"
    "               [--screenshot N:FILE.png]... [--trace FILE] [--record FILE]\n"
    "               [--speaker-log FILE] [--help] [--version]\n"
    "       basurix --watch FILE\n"
    "       basurix --verify FILE\n"
    "       basurix --export REPLAY OUT.mp4|OUT.webm|OUT.gif [--export-scale N]\n"
    "               [--from WHEN] [--to WHEN]\n"
    "       basurix --submit FILE --server URL\n";
// Another program on the game's machine (basurix-paged) has no score table,
// trace, replays or words: only the window's and the run's options.
const char* const kProgramSynopsis[] = {
    "[--data DIR] [--config FILE] [--scale N] [--fullscreen] [--mute] [--headless]",
    "[--input FILE] [--frames N] [--screenshot N:FILE.png]... [--help] [--version]"};

// Each option's line of --help, and whether it is the game's alone.
struct HelpLine {
  // Usage leaves these lines out for another program. The mark has to agree with GameOnly, or
  // --help would offer an option that ParseOptions then refuses.
  bool game;
  const char* text;
};
// Printed in this order, each text bringing its own line breaks and its indentation for continued
// lines.
const HelpLine kOptionLines[] = {
    {false,
     "  --data DIR             where the game data is (default: the current directory\n"
     "                         when it holds the data, else data/ or " BASURIX_DATA_RELDIR "\n"
     "                         from the program's directory, else " BASURIX_INSTALL_DATADIR ")\n"},
    {true,
     "  --scores FILE          the high-score table to read and write (default:\n"
     "                         zampi.sco in $XDG_DATA_HOME/basurix)\n"},
    {false,
     "  --config FILE          the settings to read and write (default: basurix.ini in\n"
     "                         $XDG_CONFIG_HOME/basurix; --headless reads only this one)\n"},
    {false, "  --scale N              window scale, 1..16 (default 3)\n"},
    {false, "  --fullscreen           start in full screen (Alt+Enter toggles)\n"},
    {false, "  --mute                 no sound\n"},
    {true,
     "  --language es|en       the words of every screen: es Spanish, as the game was\n"
     "                         written (the default), en English; the game is the same\n"},
    {false, "  --headless             no window and no sound; retraces take no time\n"},
    {false, "  --input FILE           play the keys of an input script\n"},
    {false, "  --frames N             end after N retraces\n"},
    {false, "  --screenshot N:FILE    write the display at retrace N as PNG (repeatable)\n"},
    {true, "  --trace FILE           write the game's trace (JSON Lines)\n"},
    {true, "  --speaker-log FILE     write every change of the speaker (JSON Lines)\n"},
    {true,
     "  --record FILE          write this session's replay: its keys as an input script\n"
     "                         that plays it again exactly\n"},
    {true,
     "  --watch FILE           watch a replay in the theatre: Space pauses, . and , step,\n"
     "                         - and + set the speed, arrows, PgUp, PgDn and Home seek\n"},
    {true,
     "  --verify FILE          play a replay headless; one JSON line per finished game,\n"
     "                         then the verdict's (with a reason code when refused)\n"},
    {true,
     "  --verify-worker C:W:M  the score server's verifier: replays from stdin, each in a\n"
     "                         process of its own (C s of CPU, W s, M MiB), verdicts on stdout\n"},
    {true, "  --export REPLAY OUT    write a replay as a video with its sound, headless\n"},
    {true, "  --export-scale N       the video's pixels, N times the game's, 1..8 (default 3)\n"},
    {true,
     "  --from WHEN, --to WHEN the part of the replay to export: a frame number, or a\n"
     "                         time from its start (90s, 1:30, 1:30.5)\n"},
    {true, "  --submit FILE          send the last finished game of a replay to a score server\n"},
    {true, "  --server URL           the score server (http://HOST:PORT)\n"},
    {false, "  --version              the version and the digest of the game data\n"},
};

// The options only the game takes.
bool GameOnly(const std::string& a) {
  // Whole names are compared, so --export does not cover --export-scale and each needs its own
  // entry.
  return a == "--scores" || a == "--trace" || a == "--record" || a == "--watch" ||
         a == "--verify" || a == "--verify-worker" || a == "--submit" || a == "--server" || a == "--language" ||
         a == "--speaker-log" || a == "--export" || a == "--export-scale" || a == "--from" ||
         a == "--to";
}

// Reads a string made wholly of decimal digits; on failure *v keeps its old value.
bool ParseCount(const std::string& s, uint64_t* v) {
  // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge count, so the
  // first character must be a digit.
  if (s.empty() || s[0] < '0' || s[0] > '9') return false;
  char* end = nullptr;
  // strtoull reports overflow through errno and never clears it, so an older error left there
  // would make a good number fail.
  errno = 0;
  unsigned long long n = std::strtoull(s.c_str(), &end, 10);
  // A character left over, as in "12x", refuses the whole string.
  if (*end || errno) return false;
  *v = n;
  return true;
}

// A moment of a replay: a frame number (from 1), or a time from its start
// in seconds ("90s", "12.5s") or minutes and seconds ("1:30", "1:30.5"),
// which is the frame on the screen then.
bool ParseWhen(const std::string& s, uint64_t* frame) {
  // The form is chosen by a colon or a final "s"; with neither, the string is a frame number.
  // Frame 0 is refused because Options uses 0 for "no limit given".
  const size_t colon = s.find(':');
  const bool seconds = !s.empty() && s.back() == 's';
  if (colon == std::string::npos && !seconds) return ParseCount(s, frame) && *frame >= 1;
  const std::string body = seconds ? s.substr(0, s.size() - 1) : s;
  double minutes = 0, secs = 0;
  // Takes digits and dots alone, since strtod by itself would also accept signs, exponents,
  // hexadecimal and "inf". The length limit keeps the values small.
  auto number = [](const std::string& n, double* v) {
    if (n.empty() || n.size() > 12 || n.find_first_not_of("0123456789.") != std::string::npos ||
        n[0] == '.')
      return false;
    char* end = nullptr;
    *v = std::strtod(n.c_str(), &end);
    // With two dots, as in "1.2.3", strtod stops at the second one and the string is refused.
    return *end == 0;
  };
  // With a colon, a final "s" is refused, minutes must be whole and seconds stay below 60: "90:00"
  // passes, "0:90" and "1.5:30" do not.
  if (colon != std::string::npos) {
    if (seconds || !number(body.substr(0, colon), &minutes) ||
        body.substr(0, colon).find('.') != std::string::npos ||
        !number(body.substr(colon + 1), &secs) || secs >= 60)
      return false;
  } else if (!number(body, &secs)) {
    return false;
  }
  // "1:30.5" gives 1 * 60 + 30.5 = 90.5 seconds; without a colon minutes stays 0.
  const double t = minutes * 60 + secs;
  // Bounds the time before it is multiplied and cast to an integer. The cast drops the fraction
  // and 1 is added because frames count from 1, so "0s" is frame 1.
  if (t > 1e7) return false;
  *frame = static_cast<uint64_t>(t * kRetraceHz) + 1;
  return true;
}


}  // namespace

std::string Usage(const char* program) {
  std::string text = kGameSynopsis;
  if (program) {
    // The second synopsis line is indented by the length of this head: for basurix-paged that is 7
    // + 13 + 1 = 21 spaces.
    const std::string head = std::string("usage: ") + program + " ";
    text = head + kProgramSynopsis[0] + "\n" + std::string(head.size(), ' ') + kProgramSynopsis[1] +
           "\n";
  }
  text += "\n";
  for (const HelpLine& l : kOptionLines)
    if (!program || !l.game) text += l.text;
  return text;
}

// Starts from the saved settings and replaces just what was given, so a default in o.window never
// overrides the player's own choice.
BackendOptions WindowOptions(const Options& o, const BackendOptions& saved) {
  BackendOptions w = saved;
  if (o.scale_given) {  // a size asked for now, over the one the player left
    w.scale = o.window.scale;
    w.window_w = w.window_h = 0;
  }
  // These two can be switched on from the command line but not off: a saved full screen or mute
  // stays in force.
  w.fullscreen = w.fullscreen || o.fullscreen_given;
  w.mute = w.mute || o.mute_given;
  if (o.language_given) w.language = o.window.language;
  return w;
}

// Stops at the first error, leaving in *o what was stored before it. --help and --version do not
// end the parsing, so a bad argument after them still fails. A repeated option keeps its last
// value, except --screenshot, which adds to a list.
bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error, bool game) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    // A null argument becomes an empty string and ends up refused as unknown.
    const std::string a = argv[i] ? argv[i] : "";
    // Has to come before the other branches, which would accept these names; the message is the
    // one for an unknown option.
    if (!game && GameOnly(a)) {
      return fail("unknown option '" + Echo(a) + "' (see --help)");
    } else if (a == "--help" || a == "-h") {
      o->help = true;
    } else if (a == "--version") {
      o->version = true;
    } else if (a == "--fullscreen") {
      o->window.fullscreen = o->fullscreen_given = true;
    } else if (a == "--mute") {
      o->window.mute = o->mute_given = true;
    } else if (a == "--headless") {
      o->headless = true;
    } else if (a == "--export") {
      // The one option with two values, so both are checked before i moves past them. Neither may
      // be empty: an empty export_replay later means that there is no --export.
      if (i + 2 >= argc || !argv[i + 1] || !argv[i + 2] || !*argv[i + 1] || !*argv[i + 2])
        return fail("--export needs a replay and a video file: --export REPLAY OUT.mp4");
      o->export_replay = argv[++i];
      o->export_out = argv[++i];
    } else if (a == "--data" || a == "--input" || a == "--trace" || a == "--record" ||
               a == "--scores" || a == "--config" || a == "--scale" || a == "--frames" ||
               a == "--screenshot" || a == "--verify" || a == "--submit" || a == "--server" ||
               a == "--watch" || a == "--language" || a == "--speaker-log" || a == "--export-scale" ||
               a == "--from" || a == "--to" || a == "--verify-worker") {
      // The next argument is the value whatever it looks like: "--data --mute" sets the directory
      // to "--mute".
      if (i + 1 >= argc || !argv[i + 1]) return fail("option " + Echo(a) + " needs a value");
      const std::string v = argv[++i];
      uint64_t n = 0;
      if (v.empty()) return fail("option " + Echo(a) + " needs a value");
      if (a == "--data") {
        o->data = v;
      } else if (a == "--input") {
        o->input = v;
      } else if (a == "--trace") {
        o->trace = v;
      } else if (a == "--speaker-log") {
        o->speaker_log = v;
      } else if (a == "--record") {
        o->record = v;
      } else if (a == "--scores") {
        o->scores = v;
      } else if (a == "--verify") {
        o->verify = v;
      } else if (a == "--submit") {
        o->submit = v;
      } else if (a == "--server") {
        o->server = v;
      } else if (a == "--watch") {
        o->watch = v;
      } else if (a == "--verify-worker") {
        o->verify_worker = v;
      } else if (a == "--config") {
        o->config = v;
      } else if (a == "--language") {
        if (!ParseLanguage(v, &o->window.language))
          return fail("--language wants es or en, not '" + Echo(v) + "'");
        o->language_given = true;
      } else if (a == "--scale") {
        // The range is checked on the 64-bit count, before the cast to int could cut it down.
        if (!ParseCount(v, &n) || n < 1 || n > 16)
          return fail("--scale wants 1..16, not '" + Echo(v) + "'");
        o->window.scale = static_cast<int>(n);
        o->scale_given = true;
      } else if (a == "--export-scale") {
        if (!ParseCount(v, &n) || n < 1 || n > 8)
          return fail("--export-scale wants 1..8, not '" + Echo(v) + "'");
        o->export_scale = static_cast<int>(n);
        o->export_scale_given = true;
      } else if (a == "--from" || a == "--to") {
        if (!ParseWhen(v, a == "--from" ? &o->from : &o->to))
          return fail(a + " wants a frame number or a time (90s, 1:30), not '" + Echo(v) + "'");
      } else if (a == "--frames") {
        if (!ParseCount(v, &n) || n < 1)
          return fail("--frames wants a positive count, not '" + Echo(v) + "'");
        o->frames = n;
      } else {
        // The last branch serves --screenshot by elimination, so a name added to the list above
        // needs its own branch before this one. The first colon splits the value, letting the file
        // name hold others: "100:a:b.png" is retrace 100 and "a:b.png".
        const size_t colon = v.find(':');
        if (colon == std::string::npos || !ParseCount(v.substr(0, colon), &n) || n < 1 ||
            colon + 1 == v.size())
          return fail("--screenshot wants N:FILE.png with N >= 1, not '" + Echo(v) + "'");
        o->shots.emplace_back(n, v.substr(colon + 1));
      }
    } else {
      return fail("unknown option '" + Echo(a) + "' (see --help)");
    }
  }
  // A run that ends before a screenshot's retrace could never take it.
  for (const auto& s : o->shots)
    if (o->frames && s.first > o->frames)
      return fail("--screenshot " + std::to_string(s.first) + " comes after the run's end (--frames " +
                  std::to_string(o->frames) + ")");
  // Tested after the loop so that the order of the options does not matter. The scale needs its
  // flag because its default of 3 looks the same as a 3 typed by the user.
  if (o->export_replay.empty() && (o->export_scale_given || o->from || o->to))
    return fail("--export-scale, --from and --to go with --export REPLAY OUT");
  // Equal values pass; with either end missing there is nothing to compare.
  if (o->from && o->to && o->to < o->from) return fail("--to comes before --from");
  if (!o->verify.empty() && !o->submit.empty())
    return fail("--verify and --submit do not go together");
  // This check and the next make --submit and --server require each other.
  if (!o->submit.empty() && o->server.empty()) return fail("--submit needs --server URL");
  if (!o->server.empty() && o->submit.empty()) return fail("--server goes with --submit FILE");
  return true;
}

}  // namespace pc
