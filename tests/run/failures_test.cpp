// Every failure of a run is said, and nothing is left half-written: the
// program run as a tool would run it, on files that are missing, full,
// unreadable or not files at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/sanitizer.h"
#include "support/file_io.h"
#include "support/process.h"
#include "support/server.h"
#include "support/test_dir.h"

namespace fs = std::filesystem;

namespace {

using file_io::Read;
using file_io::Write;

// The golden run that steers and abandons a game: a trace of about 100 KB.
const std::string kPartida = BASURIX_SOURCE_DIR "/tests/golden/02_steer_abandon.keys";

// Gives each test a directory of its own with a full copy of the game's data inside, so a test may
// delete, replace or lock data files without touching the originals. Because datos lies under dir,
// removing dir at the end takes the copy with it.
class Failures : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path datos;

  void SetUp() override {
    dir = test_dir::Fresh("fallos-");
    datos = dir / "data";
    fs::copy(BASURIX_DATA_DIR, datos, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The program with a file-size limit (KiB): a disk that fills up. The
  // program itself keeps SIGXFSZ from ending it.
  static std::vector<std::string> ConLimite(int kib, std::vector<std::string> args) {
    // The shell sets the limit on itself and then execs the program, which inherits it, so the
    // status and stderr the test sees are the program's and not the shell's. With sh -c, the first
    // element of args becomes $0 and the rest "$@", so words with spaces arrive unsplit.
    std::vector<std::string> v = {"/bin/sh", "-c",
                                  "ulimit -f " + std::to_string(kib) + "; exec \"$0\" \"$@\""};
    v.insert(v.end(), args.begin(), args.end());
    return v;
  }
};

// One row of the headless table: preparar damages the fresh directory, orden builds the command
// line, and despues looks at what the run left on disk. The paths come in as parameters because
// the rows are built apart from the loop that lays out the directory.
struct Caso {
  const char* que;
  std::function<void(const fs::path& dir, const fs::path& datos)> preparar;
  std::function<std::vector<std::string>(const fs::path& dir, const fs::path& datos)> orden;
  // The exit status: 2 where the run is refused or an output fails, 0 where the game goes on
  // without a data file it could not use.
  int estado;
  std::string dice;  // the one line on stderr holds this ("" : no line at all); {dir} is the test's
                     // directory
  std::function<void(const fs::path& dir)> despues;
};

// Builds the command from the back: the caller's options go after the fixed ones, then timeout
// goes in front of it all. A run that hangs ends after 60 seconds with timeout's own status 124,
// which no row of this table expects, so it shows up as a wrong status.
std::vector<std::string> Juego(const fs::path& datos, std::vector<std::string> mas) {
  std::vector<std::string> v = {BASURIX_BINARY, "--headless", "--data", datos.string()};
  v.insert(v.end(), mas.begin(), mas.end());
  // A program that hangs is a failure too, not a test that never ends.
  v.insert(v.begin(), {"/usr/bin/timeout", "60"});
  return v;
}

// Plays each row on a directory built anew and compares the status and the whole of stderr, so a
// second message or a missing newline fails as surely as wrong words.
TEST_F(Failures, EachFailureIsOneLineAndLeavesNothingHalfWritten) {
  const auto nada = [](const fs::path&, const fs::path&) {};
  const auto nada_despues = [](const fs::path&) {};
  const Caso casos[] = {
      {"a trace on a full device", nada,
       [](const fs::path&, const fs::path& d) {
         // /dev/full can be opened like a good file and fails at the write with ENOSPC, so this
         // reaches the error path of writing rather than that of opening.
         return Juego(d, {"--input", kPartida, "--trace", "/dev/full"});
       },
       2, "basurix: cannot write trace /dev/full: No space left on device", nada_despues},
      {"a record on a full device", nada,
       [](const fs::path&, const fs::path& d) {
         return Juego(d, {"--input", kPartida, "--record", "/dev/full"});
       },
       2, "basurix: cannot write record /dev/full: No space left on device", nada_despues},
      {"a trace that fills the disk", nada,
       [](const fs::path& t, const fs::path& d) {
         // The trace of this run is about 100 KB, well past the limit, so the write fails partway
         // through the run with EFBIG instead of at the opening.
         return ConLimite(16, Juego(d, {"--input", kPartida, "--trace", (t / "trace").string()}));
       },
       2, "basurix: cannot write trace {dir}/trace: File too large", nada_despues},
      {"a screenshot into a missing directory", nada,
       [](const fs::path& t, const fs::path& d) {
         // The trace is asked for as well so that the order of work can be seen: the screenshot's
         // directory has to be checked before any output is opened, or the trace file would
         // already exist when the run is refused.
         return Juego(d, {"--screenshot", "5:" + (t / "nowhere/x.png").string(), "--trace",
                          (t / "trace").string()});
       },
       2, "basurix: cannot write screenshot {dir}/nowhere/x.png: no directory {dir}/nowhere",
       [](const fs::path& t) {
         EXPECT_FALSE(fs::exists(t / "trace")) << "written before the check";
       }},
      {"a screenshot that does not fit on the disk", nada,
       [](const fs::path& t, const fs::path& d) {
         // The picture is taken at frame 200 of 300, so the failure comes in the middle of a run.
         // Afterwards neither the picture nor its .tmp may remain.
         return ConLimite(
             4, Juego(d, {"--frames", "300", "--screenshot", "200:" + (t / "shot.png").string()}));
       },
       2, "basurix: cannot write screenshot {dir}/shot.png: File too large",
       [](const fs::path& t) {
         EXPECT_FALSE(fs::exists(t / "shot.png"));
         EXPECT_FALSE(fs::exists(t / "shot.png.tmp"));
       }},
      {"a FIFO in place of a data file",
       [](const fs::path&, const fs::path& d) {
         fs::remove(d / "sprite.raw");
         // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does
         // here. The game has to look at the kind of file before it opens it in the plain way, or
         // the run would hang until the timeout.
         ASSERT_EQ(mkfifo((d / "sprite.raw").c_str(), 0644), 0);
       },
       [](const fs::path&, const fs::path& d) {
         return Juego(d, {"--frames", "300"});
       },
       0, "basurix: data file {dir}/data/sprite.raw is not a regular file", nada_despues},
      {"a directory in place of a data file",
       [](const fs::path&, const fs::path& d) {
         fs::remove(d / "letras.raw");
         fs::create_directory(d / "letras.raw");
       },
       [](const fs::path&, const fs::path& d) {
         return Juego(d, {"--frames", "300"});
       },
       0, "basurix: data file {dir}/data/letras.raw is not a regular file", nada_despues},
      {"a device in place of a data file",
       [](const fs::path&, const fs::path& d) {
         fs::remove(d / "present.PAL");
         // The link leads to a file that opens and reads without error but has no end, so a loader
         // that reads to the end of the file would not stop. The original is removed first because
         // create_symlink fails on a name that exists.
         fs::create_symlink("/dev/zero", d / "present.PAL");
       },
       [](const fs::path&, const fs::path& d) {
         return Juego(d, {"--frames", "300"});
       },
       0, "basurix: data file {dir}/data/present.PAL is not a regular file", nada_despues},
      {"an input script that never ends", nada,
       [](const fs::path&, const fs::path& d) {
         return Juego(d, {"--input", "/dev/zero"});
       },
       2, "basurix: input script /dev/zero is not a regular file", nada_despues},
      {"an input script larger than any",
       [](const fs::path& t, const fs::path&) {
         // The comma makes the file first and then passes its path to resize_file, which cannot
         // create one. The size is 64 MiB and one byte, 67108865, the smallest that is over the
         // limit, and the added length is a hole that costs no disk where the file system allows
         // it.
         fs::resize_file((Write(t / "s.keys", ""), t / "s.keys"), (64u << 20) + 1);
       },
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", (t / "s.keys").string()});
       },
       2, "basurix: input script {dir}/s.keys is larger than 64 MiB", nada_despues},
      {"a directory as the input script", nada,
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", t.string()});
       },
       2, "basurix: input script {dir} is a directory", nada_despues},
      {"a retrace number that does not fit 64 bits",
       [](const fs::path& t, const fs::path&) {
         Write(t / "s.keys", "0 down 2\n99999999999999999999 up 2\n");
       },
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", (t / "s.keys").string()});
       },
       2, "basurix: {dir}/s.keys:2: retrace number too large '99999999999999999999'", nada_despues},
      {"a script word of a megabyte with control bytes",
       [](const fs::path& t, const fs::path&) {
         // The word starts with an escape sequence that clears a terminal, and the message must
         // show it as text. Four bytes (ESC, [, 2, J) and 36 of the x's make 40 bytes quoted, and
         // "..." stands for the rest of the megabyte.
         Write(t / "s.keys", "7 down \x1b[2J" + std::string(1 << 20, 'x') + "\n");
       },
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", (t / "s.keys").string()});
       },
       2,
       "basurix: {dir}/s.keys:1: bad scan code '\\x1B[2J" + std::string(36, 'x') +
           "...' (1..127, or 0xE0nn for an extended key)",
       nada_despues},
      {"a NUL byte in a script number",
       [](const fs::path& t, const fs::path&) {
         // The length 10 is given because a plain C string would stop at the NUL and leave just
         // "1" in the file. The expected '1\x00' shows that the reader takes the NUL as part of
         // the word.
         Write(t / "s.keys", std::string("1\0 down 2\n", 10));
       },
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", (t / "s.keys").string()});
       },
       2, "basurix: {dir}/s.keys:1: bad retrace number '1\\x00'", nada_despues},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // The row before may have replaced data files with FIFOs or links, so the whole directory is
    // laid out again, the copy from SetUp included. The order matters: preparar needs the data in
    // place to damage it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(BASURIX_DATA_DIR, datos, fs::copy_options::recursive);
    c.preparar(dir, datos);
    const process::Result s = process::Run(c.orden(dir, datos));
    std::string dice = c.dice;
    // Starts the search again after each replacement until no {dir} is left, as one message may
    // name the directory twice, like the one on the missing screenshot directory. It ends because
    // the path put in does not itself hold {dir}.
    for (size_t at; (at = dice.find("{dir}")) != std::string::npos;)
      dice.replace(at, 5, dir.string());
    EXPECT_EQ(s.status, c.estado) << s.err;
    if (dice.empty())
      EXPECT_EQ(s.err, "");
    else
      EXPECT_EQ(s.err, dice + "\n");
    c.despues(dir);
  }
}

// As root every file can be read, so the test reads it as nobody.
TEST_F(Failures, AnUnreadableDataFileSaysWhyNotThatItIsMissing) {
  // The file is still there but has no permission bits, so opening it fails with EACCES. That must
  // give a different message from a missing file.
  fs::permissions(datos / "fondo.RAW", fs::perms::none);
  std::vector<std::string> orden = {BASURIX_BINARY, "--headless", "--data",
                                    datos.string(), "--frames",   "300"};
  if (geteuid() == 0) {
    // nobody must reach the data through the test's own directories.
    for (fs::path p = datos; p != p.root_path(); p = p.parent_path())
      if (p.string().rfind(fs::path(::testing::TempDir()).parent_path().parent_path().string(),
                           0) == 0)
        chmod(p.c_str(), 0755);
    // setpriv goes in front of the command and drops user, group and extra groups before it runs
    // the game. Without this root would read the file in spite of its mode and there would be no
    // failure to report.
    orden.insert(orden.begin(),
                 {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const process::Result s = process::Run(orden);
  // One data file that cannot be read does not end the run: the game says so and plays its 300
  // frames.
  EXPECT_EQ(s.status, 0) << s.err;
  EXPECT_EQ(s.err, "basurix: cannot read data file " + (datos / "fondo.RAW").string() +
                       ": Permission denied\n");
}

// SIGTERM and SIGINT end a headless run as closing the window does: the
// trace's last line is whole, every file is closed, the status is 0.
TEST_F(Failures, TermAndIntFinishTheTraceLineAndCloseTheFiles) {
  for (int senal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(senal));
    const fs::path traza = dir / "trace", registro = dir / "record";
    // The wait below goes by the size of the trace, so one left by the previous signal would end
    // the wait before the new run had written anything.
    fs::remove(traza);
    // A cheat game that clears level after level for ever: a long, busy run.
    Write(dir / "s.keys",
             "440 down 37\n440 down 50\n440 down 25\n442 up 37\n442 up 50\n442 up 25\n"
             "445 down 2\n446 up 2\n1000 down 5\n");
    // Forks by hand because the test needs the process id while the run is still going, to send it
    // a signal.
    const pid_t pid = fork();
    if (pid == 0) {
      execl(BASURIX_BINARY, BASURIX_BINARY, "--headless", "--data", datos.c_str(), "--input",
            (dir / "s.keys").c_str(), "--trace", traza.c_str(), "--record", registro.c_str(),
            "--frames", "100000000", static_cast<char*>(nullptr));
      // Reached when execl fails. _exit leaves without the exit handlers and buffered output that
      // the child inherited from the test program, and 127 then fails the status check in the
      // parent.
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Until the game has written a good part of its trace.
    for (int i = 0; i < 2000 && (!fs::exists(traza) || fs::file_size(traza) < 200000); ++i)
      usleep(1000);
    // The wait above sleeps a millisecond at a time, up to 2000 times, and then goes on whatever
    // the size. If the trace was still short, the size check below fails the test, so a slow start
    // is not taken for a good end.
    kill(pid, senal);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // A signal left to its default action would end the process without an exit status, and
    // WIFEXITED would be false. A true value means that the program caught the signal and left by
    // itself.
    ASSERT_TRUE(WIFEXITED(st)) << "killed by the signal";
    EXPECT_EQ(WEXITSTATUS(st), 0);
    const std::string t = Read(traza);
    ASSERT_GT(t.size(), 200000u);
    EXPECT_EQ(t.back(), '\n');
    // Starting the search at size - 2 skips the final newline and finds the one before it, so the
    // character after that opens the last line. With "{a}\n{b}\n", 8 bytes long, the search starts
    // at 6, finds 3 and gives the "{" at 4.
    EXPECT_EQ(t.substr(t.rfind('\n', t.size() - 2) + 1, 1), "{");
    EXPECT_EQ(t.substr(t.size() - 2, 1), "}");
    // A run stopped by a signal still has to close its record with a quit event, so that its
    // replay ends where the run did.
    const std::string r = Read(registro);
    EXPECT_NE(r.find(" quit\n"), std::string::npos) << "the record ends where the run was stopped";
  }
}

}  // namespace

// ---- The player's files, under every unlucky case --------------------------

namespace {

// A game from the menu that saves the name NEW into the table.
const char kGuarda[] =
    "440 down 2\n441 up 2\n1418 down 77\n1460 up 77\n1500 down 1\n1501 up 1\n"
    "4000 down 49\n4000 up 49\n4000 down 18\n4000 up 18\n4000 down 17\n4000 up 17\n"
    "4000 down 28\n4000 up 28\n6000 quit\n";

// Where a case's run keeps its files: a player's directories of its own.
struct Lugar {
  // The directory of the case and its copy of the data. The three paths below follow from the XDG
  // directories that Orden sets, share for data and config for settings, so they must change
  // together with it.
  fs::path dir, datos;
  fs::path tabla() const { return dir / "share/basurix/zampi.sco"; }
  fs::path ajustes() const { return dir / "config/basurix/basurix.ini"; }
  fs::path cola() const { return dir / "share/basurix/submissions"; }
  std::string nadie;    // a score server that is not there
  std::string version;  // this build's version line
};

// One row of the table of the player's files, as Caso but with the paths gathered in a Lugar. Its
// two callbacks and the command all get the same Lugar, so what is prepared, run and inspected
// agrees.
struct Fila {
  const char* que;
  std::function<void(const Lugar&)> preparar;
  // The program's arguments, run headless unless the first is "window".
  std::function<std::vector<std::string>(const Lugar&)> orden;
  // The exit status: 2 for a refusal, 0 for a run that goes on in spite of the trouble, and 124
  // from timeout itself in the row that is stopped by a signal.
  int estado;
  // All that is said on stderr, with {dir}, {datos}, {tabla}, {cola},
  // {nadie} and {version} put in; ending with "*", what it starts with.
  std::string dice;
  // Runs after the status and stderr have been checked. Some rows change modes or start the
  // program a second time here, which would disturb the case if it came earlier.
  std::function<void(const Lugar&)> despues;
  bool como_nadie = false;  // run as nobody (root reads every file)
};

// Builds a command whose home directories, temporary directory and data all lie within the case,
// so the real player's files stay out of it. The loop below reaches into the result by position:
// element 5 is timeout, 6 its seconds, 7 the program. Adding a variable to env's list shifts all
// of these.
std::vector<std::string> Orden(const Lugar& l, std::vector<std::string> args, bool nadie) {
  const bool ventana = !args.empty() && args[0] == "window";
  if (ventana) args.erase(args.begin());
  std::vector<std::string> v = {"/usr/bin/env",
                                "XDG_DATA_HOME=" + (l.dir / "share").string(),
                                "XDG_CONFIG_HOME=" + (l.dir / "config").string(),
                                "TMPDIR=" + (l.dir / "tmp").string(),
                                "SDL_VIDEODRIVER=dummy",
                                "/usr/bin/timeout",
                                "60",
                                BASURIX_BINARY,
                                "--data",
                                l.datos.string()};
  // A window run leaves out --headless and plays on SDL's dummy video driver, set above, so it
  // goes through the window's code with no display.
  v.push_back(ventana ? "--mute" : "--headless");
  v.insert(v.end(), args.begin(), args.end());
  // Prepending setpriv moves every later element along by five, so the rows whose command the loop
  // edits by position pass false here. Where the tests do not run as root, the file's mode is
  // enough by itself.
  if (nadie && geteuid() == 0)
    v.insert(v.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  return v;
}

std::string Dir(const fs::path& p) { return p.string(); }

// The temporaries of saves of `file` left beside it.
int Temporales(const fs::path& file) {
  // Counts the names that begin with the file's own name and ".tmp", whatever follows. The error
  // code keeps a missing directory from throwing: the loop then has nothing to go through and the
  // count is 0.
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(file.parent_path(), ec))
    n += e.path().filename().string().rfind(file.filename().string() + ".tmp", 0) == 0;
  return n;
}

fs::perms Modo(const fs::path& p) { return fs::status(p).permissions(); }

void Mkfifo(const fs::path& p) {
  // mkfifo does not make the directories above its file. The ASSERT ends just this helper when it
  // fails, and the case that called it runs on with the failure noted.
  fs::create_directories(p.parent_path());
  ASSERT_EQ(mkfifo(p.c_str(), 0644), 0);
}

// A device of the test's own, never the machine's: the node itself where we may
// make one (root, as CI runs), else a link to the machine's, which a user who
// may not write /dev cannot replace. A fault that replaced it harms nothing.
void Dispositivo(const fs::path& p, unsigned menor) {
  // The number menor is the device's minor under major 1: 3 is the null device and 7 the full one,
  // as on Linux.
  fs::create_directories(p.parent_path());
  if (mknod(p.c_str(), S_IFCHR | 0666, makedev(1, menor)) == 0) return;
  // The checks afterwards use is_character_file, which follows links, so they hold for a node and
  // for a link alike. If the game replaced either with a plain file, they would fail.
  fs::create_symlink(menor == 3 ? "/dev/null" : "/dev/full", p);
}

void Crear(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  Write(p, bytes);
}

// Settings that send every score to a server that is not there.
void Enviar(const Lugar& l) {
  // The queue directory is made here too, so that a case can put its files in it before the game
  // has ever run.
  Crear(l.dir / "b.ini", "submit = on\nserver = " + l.nadie + "\n");
  fs::create_directories(l.cola());
}

// A submission with all its fields in place. Cases use it whole where something else has to be the
// obstacle, such as the file's mode, and cut short where the text itself is at fault.
std::string Submission(const char* name) {
  return "{\"data\":\"d\",\"name\":\"" + std::string(name) +
         "\",\"replay\":\"440 quit\\n\",\"score\":1,\"version\":\"v\"}";
}

// Seventy zero bytes, the exact size of a score table (five rows of 14), so the game takes it for
// a table, and it differs from one into which a name has been saved.
const std::string k70(70, '\0');

}  // namespace

// Runs every row through the same steps: a clean directory, the row's preparation, its command
// with the wrappers it needs, then status, stderr and files. Rows name paths by placeholders,
// since the real ones are put in just before the comparison.
TEST_F(Failures, ThePlayersFilesUnderEveryUnluckyCase) {
  const test_server::ClosedPort nadie;
  const process::Result v =
      process::Run({BASURIX_BINARY, "--data", BASURIX_DATA_DIR, "--version"});
  ASSERT_EQ(v.status, 0);
  const std::string version = v.out.substr(0, v.out.find('\n'));
  const auto nada = [](const Lugar&) {};
  const auto partida = [](const Lugar& l) { Crear(l.dir / "g.keys", kGuarda); };
  const auto juega = [](const Lugar& l) {
    return std::vector<std::string>{"--input", Dir(l.dir / "g.keys")};
  };
  // Ten frames of a headless run with sending switched on. The rows use it to see what the game
  // says of the queue's contents without playing a game that would add to them.
  const auto envia = [](const Lugar& l) {
    return std::vector<std::string>{"--config", Dir(l.dir / "b.ini"), "--frames", "10"};
  };
  // Leaves {cola} in the text for the loop to replace, as the rest of the expected messages do.
  const auto en_cola = [](const char* name) {
    return std::string("{cola}/") + name;
  };
  // A replay of this build that does nothing: the menu, then quit.
  const auto grabada = [](const Lugar& l) {
    // Recorded with the binary under test, so the replay's header matches it. The table goes to
    // w.sco because this run does not pass through Orden, and one of the cases then checks that no
    // share directory was made.
    Crear(l.dir / "q.keys", "100 quit\n");
    process::Run({BASURIX_BINARY, "--headless", "--data", l.datos.string(), "--input",
                       Dir(l.dir / "q.keys"), "--scores", Dir(l.dir / "w.sco"), "--record",
                       Dir(l.dir / "r.replay")});
  };
  // The shortest events there are, as many as the largest replay holds.
  const auto grande = [](const Lugar& l) {
    // An event is 7 bytes and the limit 67108864, so the loop writes 9586980 of them, 67108860
    // bytes in all. One more would pass the limit and the file would be refused for its size
    // instead of being played.
    std::ofstream f(l.dir / "big", std::ios::binary);
    const std::string evento = "9 up 1\n";
    for (size_t n = 0; n + evento.size() <= (64u << 20); n += evento.size()) f << evento;
  };
#if defined(BASURIX_ASAN)
  const bool asan = true;  // its runtime wants far more address space than any limit
#else
  const bool asan = false;
#endif
  // A vector and not an array, because two more rows are added below when the build allows a limit
  // on memory.
  std::vector<Fila> filas = {
      // A device or a FIFO given as a file to write is refused, never replaced.
      {"--scores a device", [](const Lugar& l) { Dispositivo(l.dir / "null", 3); },
       [](const Lugar& l) { return std::vector<std::string>{"--scores", Dir(l.dir / "null")}; },
       2, "basurix: cannot write high scores {dir}/null: not a regular file",
       [](const Lugar& l) { EXPECT_TRUE(fs::is_character_file(l.dir / "null")); }},
      {"--scores a FIFO", [](const Lugar& l) { Mkfifo(l.dir / "t.sco"); },
       [](const Lugar& l) { return std::vector<std::string>{"--scores", Dir(l.dir / "t.sco")}; },
       2, "basurix: cannot write high scores {dir}/t.sco: not a regular file", nada},
      {"--scores a directory", [](const Lugar& l) { fs::create_directories(l.dir / "t.sco"); },
       [](const Lugar& l) { return std::vector<std::string>{"--scores", Dir(l.dir / "t.sco")}; },
       2, "basurix: cannot write high scores {dir}/t.sco: it is a directory", nada},
      {"--scores a file that is no table",
       [](const Lugar& l) { Crear(l.dir / "t.sco", "my own notes"); },
       [](const Lugar& l) { return std::vector<std::string>{"--scores", Dir(l.dir / "t.sco")}; },
       2, "basurix: high scores {dir}/t.sco is not a score table: 12 bytes, where a table has 70",
       [](const Lugar& l) { EXPECT_EQ(Read(l.dir / "t.sco"), "my own notes"); }},
      {"--scores an empty file, of mode 600, saved with its mode",
       [&](const Lugar& l) {
         partida(l);
         // An empty file is accepted as a place for a table, unlike the 12 bytes of notes in the
         // row above, which are refused and left alone.
         Crear(l.dir / "t.sco", "");
         fs::permissions(l.dir / "t.sco", fs::perms::owner_read | fs::perms::owner_write);
       },
       [](const Lugar& l) {
         return std::vector<std::string>{"--scores", Dir(l.dir / "t.sco"), "--input",
                                         Dir(l.dir / "g.keys")};
       },
       0, "",
       [](const Lugar& l) {
         // A row of the table starts with the name, ended by a NUL. The length 4 is given so that
         // the NUL is compared too, and a longer name that starts with NEW would not pass.
         EXPECT_EQ(Read(l.dir / "t.sco").substr(0, 4), std::string("NEW\0", 4));
         // A save that puts a new file in place of the old one would give it a default mode, and a
         // table kept private would become readable by others.
         EXPECT_EQ(Modo(l.dir / "t.sco"), fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"--screenshot onto a device", [](const Lugar& l) { Dispositivo(l.dir / "full", 7); },
       [](const Lugar& l) {
         return std::vector<std::string>{"--screenshot", "5:" + Dir(l.dir / "full")};
       },
       2, "basurix: cannot write screenshot {dir}/full: not a regular file",
       [](const Lugar& l) { EXPECT_TRUE(fs::is_character_file(l.dir / "full")); }},
      {"--config a device in a window", [](const Lugar& l) { Dispositivo(l.dir / "null", 3); },
       [](const Lugar& l) {
         return std::vector<std::string>{"window", "--config", Dir(l.dir / "null"), "--frames",
                                         "5"};
       },
       2, "basurix: settings {dir}/null is not a regular file",
       [](const Lugar& l) { EXPECT_TRUE(fs::is_character_file(l.dir / "null")); }},
      {"a FIFO as the window's settings",
       [](const Lugar& l) { Mkfifo(l.ajustes()); },
       [](const Lugar&) { return std::vector<std::string>{"window", "--frames", "5"}; }, 2,
       "basurix: settings {dir}/config/basurix/basurix.ini is not a regular file", nada},
      {"--trace a FIFO no one reads", [](const Lugar& l) { Mkfifo(l.dir / "t"); },
       [](const Lugar& l) { return std::vector<std::string>{"--trace", Dir(l.dir / "t")}; }, 2,
       "basurix: cannot write trace {dir}/t: No such device or address", nada},
      {"--input a FIFO", [](const Lugar& l) { Mkfifo(l.dir / "s.keys"); },
       [](const Lugar& l) { return std::vector<std::string>{"--input", Dir(l.dir / "s.keys")}; },
       2, "basurix: input script {dir}/s.keys is not a regular file", nada},
      {"--watch a FIFO", [](const Lugar& l) { Mkfifo(l.dir / "r.replay"); },
       [](const Lugar& l) {
         return std::vector<std::string>{"window", "--watch", Dir(l.dir / "r.replay")};
       },
       2, "basurix: input script {dir}/r.replay is not a regular file", nada},
      // The player's own table: a FIFO or a file that cannot be read is said,
      // left as it is, and the run goes on without it.
      {"a FIFO as the player's table",
       [&](const Lugar& l) {
         partida(l);
         // The table is met twice in this run, once to read it at the start and once to save the
         // new name, so two lines are expected. The status is still 0: a table that cannot be used
         // does not stop the game.
         Mkfifo(l.tabla());
       },
       juega, 0,
       "basurix: cannot read the high scores {tabla}: not a regular file\n"
       "basurix: cannot save the high scores: {tabla}: it could not be read, so it is left as it "
       "is",
       [](const Lugar& l) { EXPECT_TRUE(fs::is_fifo(l.tabla())); }},
      {"an unreadable table",
       [&](const Lugar& l) {
         partida(l);
         Crear(l.tabla(), k70);
         fs::permissions(l.tabla(), fs::perms::none);
       },
       juega, 0,
       "basurix: cannot read the high scores {tabla}: Permission denied\n"
       "basurix: cannot save the high scores: {tabla}: it could not be read, so it is left as it "
       "is",
       [](const Lugar& l) {
         // The mode is looked at before it is changed: a file replaced by the save would have come
         // out with other permissions, even if its contents were the same.
         EXPECT_EQ(Modo(l.tabla()), fs::perms::none);
         fs::permissions(l.tabla(), fs::perms::owner_read);  // to read it back, whoever we are
         EXPECT_EQ(Read(l.tabla()), k70);
       },
       true},
      // Files kept in a folder of dotfiles: the file the link names is saved.
      {"a linked table",
       [&](const Lugar& l) {
         partida(l);
         Crear(l.dir / "dotfiles/zampi.sco", k70);
         fs::create_directories(l.tabla().parent_path());
         // The link and its target are in different directories. Saving by replacing the link
         // itself would leave a plain file at the table's path and the old bytes in dotfiles.
         fs::create_symlink(l.dir / "dotfiles/zampi.sco", l.tabla());
       },
       juega, 0, "",
       [](const Lugar& l) {
         EXPECT_TRUE(fs::is_symlink(l.tabla()));
         EXPECT_EQ(Read(l.dir / "dotfiles/zampi.sco").substr(0, 4), std::string("NEW\0", 4));
         // Looks beside the target and beside the link, since a temporary could have been left in
         // either directory.
         EXPECT_EQ(Temporales(l.dir / "dotfiles/zampi.sco") + Temporales(l.tabla()), 0);
       }},
      {"a linked settings file, yet to be written",
       [](const Lugar& l) {
         fs::create_directories(l.dir / "dotfiles");
         fs::create_directories(l.ajustes().parent_path());
         // The target's directory exists but the target does not, so the link dangles. The game
         // has to write through it and create the file it names.
         fs::create_symlink(l.dir / "dotfiles/basurix.ini", l.ajustes());
       },
       [](const Lugar&) { return std::vector<std::string>{"window", "--frames", "5"}; }, 0, "",
       [](const Lugar& l) {
         EXPECT_TRUE(fs::is_symlink(l.ajustes()));
         // The newlines on both sides make this match a whole line. Finding it shows that the
         // settings were written, and to the link's target.
         EXPECT_NE(Read(l.dir / "dotfiles/basurix.ini").find("\nscale = 3\n"), std::string::npos);
       }},
      // The settings as editors and accidents leave them.
      {"a byte-order mark before the first entry",
       [](const Lugar& l) { Crear(l.dir / "b.ini", "\xEF\xBB\xBFkeys = 32 30 17 31\n"); },
       [](const Lugar& l) {
         // The three bytes of the mark stand before the first key. If they were taken as part of
         // its name, the game would complain of that line, and this row expects nothing on stderr.
         return std::vector<std::string>{"--config", Dir(l.dir / "b.ini"), "--frames", "5"};
       },
       0, "", nada},
      {"a settings file of a thousand bad lines",
       [](const Lugar& l) {
         std::string t;
         for (int i = 0; i < 1000; ++i) t += "what\n";
         Crear(l.dir / "b.ini", t);
       },
       [](const Lugar& l) {
         return std::vector<std::string>{"--config", Dir(l.dir / "b.ini"), "--frames", "5"};
       },
       0,
       [] {
         // Built in place by a lambda called at once. Of the 1000 bad lines the first ten are
         // quoted with their numbers and the other 990 are summed up in one, so stderr has eleven
         // lines.
         std::string d;
         for (int i = 1; i <= 10; ++i)
           d += "basurix: {dir}/b.ini:" + std::to_string(i) +
                ": not a 'key = value' line: 'what'\n";
         return d + "basurix: {dir}/b.ini: 990 more lines the game cannot read";
       }(),
       nada},
      {"a settings file larger than any",
       [](const Lugar& l) { Crear(l.dir / "b.ini", std::string((1u << 20) + 1, '#')); },
       [](const Lugar& l) {
         return std::vector<std::string>{"--config", Dir(l.dir / "b.ini"), "--frames", "5"};
       },
       2, "basurix: settings {dir}/b.ini is larger than 1 MiB", nada},
      // The submission queue: only plain files that are submissions are sent;
      // the rest is said once and left there.
      {"a directory named *.json in the queue",
       [](const Lugar& l) {
         Enviar(l);
         fs::create_directories(l.cola() / "a.json");
       },
       envia, 0, "basurix: " + en_cola("a.json") + " is not a regular file; it is left in the queue",
       nada},
      {"a link to a device in the queue",
       [](const Lugar& l) {
         Enviar(l);
         // The name and the link look like a submission, but reading through it would not come to
         // an end. What counts is the kind of file the link leads to.
         fs::create_symlink("/dev/zero", l.cola() / "z.json");
       },
       envia, 0, "basurix: " + en_cola("z.json") + " is not a regular file; it is left in the queue",
       nada},
      {"a FIFO in the queue",
       [](const Lugar& l) {
         Enviar(l);
         Mkfifo(l.cola() / "f.json");
       },
       envia, 0, "basurix: " + en_cola("f.json") + " is not a regular file; it is left in the queue",
       nada},
      {"a sparse file of 3 GB in the queue",
       [](const Lugar& l) {
         Enviar(l);
         Crear(l.cola() / "g.json", "");
         // Setting the size writes no data, so the 3221225472 bytes take next to no space. The ull
         // is needed because 3 << 30 does not fit an int.
         fs::resize_file(l.cola() / "g.json", 3ull << 30);
       },
       envia, 0, "basurix: " + en_cola("g.json") + " is larger than 4 MiB; it is left in the queue",
       [](const Lugar& l) { EXPECT_EQ(fs::file_size(l.cola() / "g.json"), 3ull << 30); }},
      {"junk in the queue",
       [](const Lugar& l) {
         Enviar(l);
         // This parses as JSON, but its name is a number and the other fields are absent, so it is
         // turned away for its content and not for its syntax.
         Crear(l.cola() / "j.json", "{\"name\": 5}");
       },
       envia, 0, "basurix: " + en_cola("j.json") + " is not a submission; it is left in the queue",
       [](const Lugar& l) { EXPECT_EQ(Read(l.cola() / "j.json"), "{\"name\": 5}"); }},
      {"an unreadable submission",
       [](const Lugar& l) {
         Enviar(l);
         Crear(l.cola() / "u.json", Submission("U"));
         // The submission itself is good, so the file's mode is all that keeps it from being sent.
         fs::permissions(l.cola() / "u.json", fs::perms::none);
       },
       envia, 0,
       "basurix: cannot read " + en_cola("u.json") +
           ": Permission denied; it is left in the queue",
       [](const Lugar& l) {
         fs::permissions(l.cola() / "u.json", fs::perms::owner_read);  // to read it back
         EXPECT_EQ(Read(l.cola() / "u.json"), Submission("U"));
       },
       true},
      {"what a killed save of the queue left",
       [](const Lugar& l) {
         Enviar(l);
         // Two temporaries of an interrupted save. The first holds a whole submission: the run
         // gives it its proper name and tries to send it, which is the one message expected. The
         // second is cut at 30 bytes, inside the word "replay", and is removed.
         Crear(l.cola() / "1-1-0.json.tmpabc123", Submission("WHOLE"));
         Crear(l.cola() / "1-1-1.json.tmpdef456", Submission("CUT").substr(0, 30));
       },
       envia, 0, "basurix: cannot send a score to {nadie}: *",
       [](const Lugar& l) {
         EXPECT_EQ(Read(l.cola() / "1-1-0.json"), Submission("WHOLE"));
         EXPECT_FALSE(fs::exists(l.cola() / "1-1-1.json"));
         // The first submission could not be sent, so it must still be there, and be all there is:
         // no temporary of either name left. The comma expression adds 1 and uses e to no effect,
         // which keeps the compiler from warning of an unused variable.
         int n = 0;
         for (const auto& e : fs::directory_iterator(l.cola())) n += (static_cast<void>(e), 1);
         EXPECT_EQ(n, 1);
       }},
      // Text from outside, cut and escaped.
      {"escapes in a replay's header",
       [](const Lugar& l) { Crear(l.dir / "r", "# basurix \x1b]0;pwned\x07 EVIL data x\n440 quit\n"); },
       [](const Lugar& l) { return std::vector<std::string>{"--verify", Dir(l.dir / "r")}; }, 2,
       "basurix: {dir}/r: line 1: bad version line", nada},
      {"a version word of a megabyte",
       [](const Lugar& l) {
         // The expected message does not quote the word, so its length cannot reach the player's
         // terminal.
         Crear(l.dir / "r", "# basurix " + std::string(1 << 20, 'v') + " data x\n440 quit\n");
       },
       [](const Lugar& l) { return std::vector<std::string>{"--verify", Dir(l.dir / "r")}; }, 2,
       "basurix: {dir}/r: line 1: bad version line", nada},
      // Replays: watched only of this game, verified in bounded memory.
      {"--watch of another version",
       [&](const Lugar& l) {
         grabada(l);
         std::string r = Read(l.dir / "r.replay");
         // Replaces everything before " data " and leaves the digest and the events as recorded,
         // so the version is the single thing that differs from a replay this build would play.
         r.replace(0, r.find(" data "), "# basurix 0.9");
         Write(l.dir / "r.replay", r);
       },
       [](const Lugar& l) {
         return std::vector<std::string>{"window", "--watch", Dir(l.dir / "r.replay")};
       },
       2, "basurix: {dir}/r.replay is a replay of basurix 0.9 data *", nada},
      {"--watch needs no place of its own", grabada,
       [](const Lugar& l) {
         return std::vector<std::string>{"window", "--watch", Dir(l.dir / "r.replay"), "--frames",
                                         "200"};
       },
       0, "",
       [](const Lugar& l) {
         // TMPDIR and XDG_DATA_HOME point at these two directories, so a temporary copy of the
         // replay left behind, or a table made for the watching run, would be seen here.
         EXPECT_TRUE(fs::is_empty(l.dir / "tmp"));
         EXPECT_FALSE(fs::exists(l.dir / "share"));
       }},
      {"--verify of 64 MiB of events", grande,
       [](const Lugar& l) { return std::vector<std::string>{"--verify", Dir(l.dir / "big")}; },
       2, "basurix: no game in {dir}/big plays to the end of its name entry", nada},
      // The old table beside the data: copied once, and only a table.
      {"an earlier version's table, taken over once",
       [&](const Lugar& l) {
         partida(l);
         Crear(l.datos / "zampi.sco", k70);
       },
       [](const Lugar&) { return std::vector<std::string>{"--frames", "5"}; }, 0,
       "basurix: copied {datos}/zampi.sco of an earlier version into {tabla}",
       [](const Lugar& l) {
         EXPECT_EQ(Read(l.tabla()), k70);
         // The old table still lies beside the data. The second run must neither copy it again nor
         // say anything, or a player who deleted the scores would get them back at the next start.
         fs::remove(l.tabla());  // the player starts afresh
         const process::Result s = process::Run(Orden(l, {"--frames", "5"}, false));
         EXPECT_EQ(s.err, "");
         EXPECT_FALSE(fs::exists(l.tabla()));
       }},
      {"an earlier version's file that is no table",
       [](const Lugar& l) { Crear(l.datos / "zampi.sco", std::string(300, 'x')); },
       [](const Lugar&) { return std::vector<std::string>{"--frames", "5"}; }, 0,
       "basurix: not copied: {datos}/zampi.sco of an earlier version is not a table of 70 bytes",
       [](const Lugar& l) { EXPECT_FALSE(fs::exists(l.tabla())); }},
      // What killed saves left is removed at the start, and nothing else.
      {"temporaries of killed saves",
       [](const Lugar& l) {
         // The three endings tell a temporary from a file that resembles one: a bare .tmp and .tmp
         // with six letters or digits are cleared away, while .tmp.mine stays.
         for (const char* t : {".tmp", ".tmpabc123", ".tmp.mine"}) {
           Crear(l.tabla().string() + t, "x");
           Crear(l.ajustes().string() + t, "x");
         }
       },
       [](const Lugar&) { return std::vector<std::string>{"window", "--frames", "5"}; }, 0, "",
       [](const Lugar& l) {
         for (const fs::path& f : {l.tabla(), l.ajustes()}) {
           EXPECT_FALSE(fs::exists(f.string() + ".tmp"));
           EXPECT_FALSE(fs::exists(f.string() + ".tmpabc123"));
           EXPECT_TRUE(fs::exists(f.string() + ".tmp.mine"));
         }
       }},
      // A run stuck on a trace no one reads still ends at SIGTERM.
      {"SIGTERM while a write is stuck",
       [](const Lugar& l) {
         // The FIFO is made here and held open by the shell that the loop starts. With both ends
         // open but nobody reading, the trace can be opened, and its writes block once the pipe is
         // full.
         Mkfifo(l.dir / "trace");
         Crear(l.dir / "s.keys",
               "440 down 37\n440 down 50\n440 down 25\n442 up 37\n442 up 50\n442 up 25\n"
               "445 down 2\n446 up 2\n1000 down 5\n");
       },
       [](const Lugar& l) {
         return std::vector<std::string>{"--input", Dir(l.dir / "s.keys"), "--trace",
                                         Dir(l.dir / "trace"), "--frames", "100000000"};
       },
       124, "basurix: stopped: the run did not end in time after the signal", nada},
  };
  if (!asan) {
    filas.push_back({"--verify of 64 MiB of events under a limit of 512 MiB", grande,
                     [](const Lugar& l) {
                       // The word "prlimit" is a mark for the loop and not an option of the game.
                       // After it come the limit in bytes, here 512 MiB, and the file to verify.
                       return std::vector<std::string>{"prlimit", "536870912", Dir(l.dir / "big")};
                     },
                     2, "basurix: no game in {dir}/big plays to the end of its name entry", nada});
    filas.push_back({"--verify with too little memory for its replay", grande,
                     [](const Lugar& l) {
                       // The limit is 100 MiB for a file of nearly 64 MiB. The run is expected to
                       // say in one line that memory ran out and to leave with status 2, not to be
                       // killed or to end in an uncaught exception.
                       return std::vector<std::string>{"prlimit", "104857600", Dir(l.dir / "big")};
                     },
                     2, "basurix: out of memory", nada});
  }
  for (const Fila& f : filas) {
    SCOPED_TRACE(f.que);
    // Modes, FIFOs and sparse files of the row before go with the directory. The empty tmp is made
    // now because the commands name it as TMPDIR.
    fs::remove_all(dir);
    fs::create_directories(dir / "tmp");
    fs::copy(BASURIX_DATA_DIR, datos, fs::copy_options::recursive);
    Lugar l{dir, datos, nadie.url, version};
    f.preparar(l);
    std::vector<std::string> args = f.orden(l);
    std::vector<std::string> orden;
    if (!args.empty() && args[0] == "prlimit") {
      // The score server's limit on a verifier.
      orden = Orden(l, {"--verify", args[2]}, false);
      // Position 5 is just before timeout, so prlimit starts timeout and the program inherits the
      // limit on its address space through it.
      orden.insert(orden.begin() + 5, {"/usr/bin/prlimit", "--as=" + args[1]});
    } else if (std::string(f.que) == "SIGTERM while a write is stuck") {
      // A reader of the FIFO that never reads: the shell's own descriptor.
      orden = Orden(l, args, false);
      // The 60 seconds become 2, and the signal option goes in before them, so the command reads
      // timeout -s TERM 2 and then the program. timeout reports 124 because the time ran out,
      // whatever the program's own status was.
      orden[6] = "2";
      orden.insert(orden.begin() + 6, {"-s", "TERM"});
      // Opening the FIFO for both reading and writing does not block, and descriptor 3 stays open
      // through the exec, so the trace has a reader for as long as the run lasts. Words are put in
      // single quotes for the shell, which relies on no path holding a quote itself.
      std::string cmd = "exec 3<>'" + Dir(dir / "trace") + "'; exec";
      for (const std::string& a : orden) cmd += " '" + a + "'";
      orden = {"/bin/sh", "-c", cmd};
    } else {
      orden = Orden(l, args, f.como_nadie);
    }
    if (f.como_nadie && geteuid() == 0)
      for (fs::path p = dir; p != p.root_path(); p = p.parent_path()) chmod(p.c_str(), 0755);
    const process::Result s = process::Run(orden);
    std::string dice = f.dice;
    const std::pair<const char*, std::string> nombres[] = {
        {"{dir}", dir.string()},        {"{datos}", datos.string()},
        {"{tabla}", l.tabla().string()}, {"{cola}", l.cola().string()},
        {"{nadie}", nadie.url},          {"{version}", version}};
    // Replaces one placeholder after another, each until none is left. A new placeholder in the
    // rows needs an entry in the list above, or it stays in the text and the comparison fails.
    for (const auto& n : nombres)
      for (size_t at; (at = dice.find(n.first)) != std::string::npos;)
        dice.replace(at, std::strlen(n.first), n.second);
    EXPECT_EQ(s.status, f.estado) << s.err;
    // A row ending in "*" fixes just the start of the message, as what follows depends on the
    // system or the build. The star itself is left out of both lengths.
    if (!dice.empty() && dice.back() == '*')
      EXPECT_EQ(s.err.substr(0, dice.size() - 1), dice.substr(0, dice.size() - 1)) << s.err;
    else
      EXPECT_EQ(s.err, dice.empty() ? "" : dice + "\n");
    // Counts lines apart from the text, which matters for the rows with "*": the rest of their
    // message is free, but it must still be one line. The expected text has no final newline,
    // hence the 1 added.
    EXPECT_EQ(std::count(s.err.begin(), s.err.end(), '\n'),
              dice.empty() ? 0 : std::count(dice.begin(), dice.end(), '\n') + 1)
        << s.err;
    f.despues(l);
  }
}
