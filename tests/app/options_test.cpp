// What --help says against what the command line takes, for the game and for
// basurix-paged, which has no score table, trace, replays or words.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

// Both programs are checked against this list: the game must accept and name each entry,
// basurix-paged must refuse and omit it. An option missing here goes unchecked for basurix-paged
// unless its help names it.
const std::set<std::string> kGameOnly = {
    "--scores",   "--trace",       "--record", "--watch",        "--verify", "--submit", "--server",
    "--language", "--speaker-log", "--export", "--export-scale", "--from",   "--to"};

// A command line with `option` alone, or with the value or partner it needs.
std::vector<std::string> With(const std::string& option) {
  static const std::set<std::string> flags = {"--help", "--version", "--fullscreen", "--mute",
                                              "--headless"};
  if (flags.count(option)) return {option};
  if (option == "--scale" || option == "--frames") return {option, "2"};
  if (option == "--screenshot") return {option, "5:shot.png"};
  if (option == "--language") return {option, "en"};
  if (option == "--export") return {option, "r.replay", "o.webm"};
  // These three travel behind a full --export, so the first word of the result is "--export", not
  // `option`.
  if (option == "--export-scale" || option == "--from" || option == "--to")
    return {"--export", "r.replay", "o.webm", option, "2"};
  if (option == "--submit" || option == "--server") return {"--submit", "f", "--server", "u"};
  // An option newly named in the help lands here and is tried with "file"; one that takes a number
  // or no value needs its own case above.
  return {option, "file"};
}

// argv borrows the characters of `words`, which outlive the call; the parsed options are dropped,
// leaving just the verdict and the error.
bool Parse(const std::vector<std::string>& words, bool game, std::string* error) {
  std::vector<const char*> argv = {"program"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  pc::Options o;
  return pc::ParseOptions(static_cast<int>(argv.size()), argv.data(), &o, error, game);
}

TEST(Usage, NamesTheOptionsEachProgramTakesAndNoOther) {
  struct Case {
    const char* program;  // nullptr: the game
    std::string head;
  } cases[] = {{nullptr, "usage: basurix "}, {"basurix-paged", "usage: basurix-paged "}};
  for (const Case& c : cases) {
    const bool game = c.program == nullptr;
    const std::string usage = pc::Usage(c.program);
    // rfind from position 0 is a prefix test; the space ending each head keeps "basurix " from
    // matching "basurix-paged".
    EXPECT_EQ(usage.rfind(c.head, 0), 0u) << usage;
    std::set<std::string> named;  // every --word
    // Hyphens continue a word, so "--export-scale 2" yields one name, ending at offset 14.
    // Resuming at `end` moves at least two characters on, so the scan terminates.
    for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at)) {
      size_t end = at + 2;
      while (end < usage.size() && (std::islower(static_cast<unsigned char>(usage[end])) ||
                                    usage[end] == '-'))
        ++end;
      named.insert(usage.substr(at, end - at));
      at = end;
    }
    // Without a minimum, a help text with no options would pass the next loop unchecked.
    EXPECT_GE(named.size(), 10u) << usage;
    for (const std::string& o : named) {
      std::string error;
      EXPECT_TRUE(Parse(With(o), game, &error)) << c.head << o << ": " << error;
      EXPECT_FALSE(!game && kGameOnly.count(o)) << c.head << "names " << o;
    }
    for (const std::string& o : kGameOnly) {
      std::string error;
      EXPECT_EQ(Parse(With(o), game, &error), game) << c.head << o;
      if (!game) {
        // The refusal names the first word given: for --from that is "--export", for --server
        // "--submit".
        EXPECT_EQ(error, "unknown option '" + With(o)[0] + "' (see --help)");
      }
      EXPECT_EQ(named.count(o), game ? 1u : 0u) << c.head << o;
    }
  }
}

}  // namespace
