// Every failure of a run is said, and nothing is left half-written: the
// program run as a tool would run it, on files that are missing, full,
// unreadable or not files at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/carpeta.h"
#include "support/ficheros.h"
#include "support/proceso.h"

namespace fs = std::filesystem;

namespace {

using ficheros::Escribir;
using ficheros::Leer;

// The golden run that steers and abandons a game: a trace of about 100 KB.
const std::string kPartida = BASURIX_SOURCE_DIR "/tests/golden/02_steer_abandon.keys";

// Each test works on its own copy of the game data inside a new directory, so it can delete or
// replace data files without touching the originals. What the program writes goes into the same
// directory and is removed with it.
class Failures : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path datos;

  void SetUp() override {
    dir = carpeta::Nueva("fallos-");
    datos = dir / "data";
    fs::copy(BASURIX_DATA_DIR, datos, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The program with a file-size limit (KiB): a disk that fills up. The
  // program itself keeps SIGXFSZ from ending it.
  static std::vector<std::string> ConLimite(int kib, std::vector<std::string> args) {
    // After sh -c and its script, the next word becomes $0 and the rest $@, so exec runs args as
    // given, in the shell's own process and under the limit. args must hold at least the program;
    // here its first word is the timeout command from Juego.
    std::vector<std::string> v = {"/bin/sh", "-c",
                                  "ulimit -f " + std::to_string(kib) + "; exec \"$0\" \"$@\""};
    v.insert(v.end(), args.begin(), args.end());
    return v;
  }
};

// One row of the table: preparar damages the files, orden builds the command from the test's
// paths, and despues looks at what is left. In the table estado is 2 when a file named on the
// command line fails and 0 when a data file is unusable.
struct Caso {
  const char* que;
  std::function<void(const fs::path& dir, const fs::path& datos)> preparar;
  std::function<std::vector<std::string>(const fs::path& dir, const fs::path& datos)> orden;
  int estado;
  std::string dice;  // the one line on stderr holds this ("" : no line at all); {dir} is the test's
                     // directory
  std::function<void(const fs::path& dir)> despues;
};

// Gives timeout 60, the program, the common options and then mas. When timeout has to stop the
// program it exits with 124, which no estado in the table equals, so a hang fails its case.
std::vector<std::string> Juego(const fs::path& datos, std::vector<std::string> mas) {
  std::vector<std::string> v = {BASURIX_BINARY, "--headless", "--data", datos.string()};
  v.insert(v.end(), mas.begin(), mas.end());
  // A program that hangs is a failure too, not a test that never ends.
  v.insert(v.begin(), {"/usr/bin/timeout", "60"});
  return v;
}

TEST_F(Failures, EachFailureIsOneLineAndLeavesNothingHalfWritten) {
  // Calling an empty std::function throws, so a case with nothing to prepare or inspect still
  // needs a function that does nothing.
  const auto nada = [](const fs::path&, const fs::path&) {};
  const auto nada_despues = [](const fs::path&) {};
  const Caso casos[] = {
      {"a trace on a full device", nada,
       [](const fs::path&, const fs::path& d) {
         // /dev/full opens normally and refuses each write with ENOSPC, so the failure appears
         // only once the program writes.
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
         // The trace is far larger than the limit, so writing fails part of the way through. A
         // file-size limit gives EFBIG, hence a different message from the one for /dev/full.
         return ConLimite(16, Juego(d, {"--input", kPartida, "--trace", (t / "trace").string()}));
       },
       2, "basurix: cannot write trace {dir}/trace: File too large", nada_despues},
      {"a screenshot into a missing directory", nada,
       [](const fs::path& t, const fs::path& d) {
         // The trace is requested only to show the order: the screenshot's directory must be
         // checked before the trace file is created.
         return Juego(d, {"--screenshot", "5:" + (t / "nowhere/x.png").string(), "--trace",
                          (t / "trace").string()});
       },
       2, "basurix: cannot write screenshot {dir}/nowhere/x.png: no directory {dir}/nowhere",
       [](const fs::path& t) {
         EXPECT_FALSE(fs::exists(t / "trace")) << "written before the check";
       }},
      {"a screenshot that does not fit on the disk", nada,
       [](const fs::path& t, const fs::path& d) {
         // The screenshot is due at 200, within the 300 frames, so the run gets as far as writing
         // it.
         return ConLimite(
             4, Juego(d, {"--frames", "300", "--screenshot", "200:" + (t / "shot.png").string()}));
       },
       2, "basurix: cannot write screenshot {dir}/shot.png: File too large",
       [](const fs::path& t) {
         // Both names are checked, since a cut-off picture may stay neither under its final name
         // nor under the temporary one.
         EXPECT_FALSE(fs::exists(t / "shot.png"));
         EXPECT_FALSE(fs::exists(t / "shot.png.tmp"));
       }},
      {"a FIFO in place of a data file",
       [](const fs::path&, const fs::path& d) {
         fs::remove(d / "sprite.raw");
         // A blocking open of a FIFO for reading waits for a writer, and none ever comes here, so
         // the file's type has to be known before such an open. A failed ASSERT leaves only this
         // lambda; the case's command would still run.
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
         // Reading /dev/zero to its end would never finish, so its type must be rejected before
         // its contents are read.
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
         // resize_file needs an existing file, so the comma expression creates an empty one first.
         // The new size is 67108864 + 1, a single byte over the limit.
         fs::resize_file((Escribir(t / "s.keys", ""), t / "s.keys"), (64u << 20) + 1);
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
         // Twenty nines are about 1e20, above the 64-bit maximum of about 1.8e19. The valid first
         // line makes the message prove that lines are counted.
         Escribir(t / "s.keys", "0 down 2\n99999999999999999999 up 2\n");
       },
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", (t / "s.keys").string()});
       },
       2, "basurix: {dir}/s.keys:2: retrace number too large '99999999999999999999'", nada_despues},
      {"a script word of a megabyte with control bytes",
       [](const fs::path& t, const fs::path&) {
         // The word starts with a terminal's clear-screen sequence, which the message must show as
         // text. It is also cut: the 4 bytes of the sequence and 36 of the x's make 40, then dots.
         Escribir(t / "s.keys", "7 down \x1b[2J" + std::string(1 << 20, 'x') + "\n");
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
         // The explicit length of 10 keeps the NUL and what follows it; without it the string
         // would end after the 1.
         Escribir(t / "s.keys", std::string("1\0 down 2\n", 10));
       },
       [](const fs::path& t, const fs::path& d) {
         return Juego(d, {"--input", (t / "s.keys").string()});
       },
       2, "basurix: {dir}/s.keys:1: bad retrace number '1\\x00'", nada_despues},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    // The case before may have replaced data files or left output, so each one starts from a new
    // directory. It must exist before the copy, which creates only the data directory inside it.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(BASURIX_DATA_DIR, datos, fs::copy_options::recursive);
    c.preparar(dir, datos);
    const proceso::Salida s = proceso::Ejecutar(c.orden(dir, datos));
    std::string dice = c.dice;
    // Replaces each {dir}, as one message can hold two. The loop ends because the real path is
    // expected not to contain that text itself.
    for (size_t at; (at = dice.find("{dir}")) != std::string::npos;)
      dice.replace(at, 5, dir.string());
    EXPECT_EQ(s.estado, c.estado) << s.err;
    // The whole of stderr is compared, so an extra line or a missing line end fails as well.
    if (dice.empty())
      EXPECT_EQ(s.err, "");
    else
      EXPECT_EQ(s.err, dice + "\n");
    c.despues(dir);
  }
}

// As root every file can be read, so the test reads it as nobody.
TEST_F(Failures, AnUnreadableDataFileSaysWhyNotThatItIsMissing) {
  fs::permissions(datos / "fondo.RAW", fs::perms::none);
  std::vector<std::string> orden = {BASURIX_BINARY, "--headless", "--data",
                                    datos.string(), "--frames",   "300"};
  if (geteuid() == 0) {
    // nobody must reach the data through the test's own directories.
    for (fs::path p = datos; p != p.root_path(); p = p.parent_path())
      if (p.string().rfind(fs::path(::testing::TempDir()).parent_path().parent_path().string(),
                           0) == 0)
        chmod(p.c_str(), 0755);
    // setpriv changes the ids and then executes the rest of the command, so the game itself runs
    // without root's power to ignore permission bits.
    orden.insert(orden.begin(),
                 {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  const proceso::Salida s = proceso::Ejecutar(orden);
  // The status is 0, as for the table's other unusable data files: the problem is reported without
  // failing the run.
  EXPECT_EQ(s.estado, 0) << s.err;
  EXPECT_EQ(s.err, "basurix: cannot read data file " + (datos / "fondo.RAW").string() +
                       ": Permission denied\n");
}

// SIGTERM and SIGINT end a headless run as closing the window does: the
// trace's last line is whole, every file is closed, the status is 0.
TEST_F(Failures, TermAndIntFinishTheTraceLineAndCloseTheFiles) {
  for (int senal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(senal));
    const fs::path traza = dir / "trace", registro = dir / "record";
    // The wait below goes by the trace's size. Left in place, the first signal's trace would end
    // the second wait at once, before the new run had written anything.
    fs::remove(traza);
    // A cheat game that clears level after level for ever: a long, busy run.
    Escribir(dir / "s.keys",
             "440 down 37\n440 down 50\n440 down 25\n442 up 37\n442 up 50\n442 up 25\n"
             "445 down 2\n446 up 2\n1000 down 5\n");
    const pid_t pid = fork();
    if (pid == 0) {
      // The frame count is far beyond what the test waits for, so the signal is what ends the run.
      // execl returns only if it fails; _exit then ends the child without running the test
      // program's own exit handlers.
      execl(BASURIX_BINARY, BASURIX_BINARY, "--headless", "--data", datos.c_str(), "--input",
            (dir / "s.keys").c_str(), "--trace", traza.c_str(), "--record", registro.c_str(),
            "--frames", "100000000", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Until the game has written a good part of its trace.
    for (int i = 0; i < 2000 && (!fs::exists(traza) || fs::file_size(traza) < 200000); ++i)
      usleep(1000);
    // The wait gives up after 2000 polls of a millisecond. The signal is sent even then, so the
    // child does not outlive the test, and the size check below catches a trace that stayed short.
    kill(pid, senal);
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    // The exit status means something only if the process exited by itself, so this has to hold
    // before it is read.
    ASSERT_TRUE(WIFEXITED(st)) << "killed by the signal";
    EXPECT_EQ(WEXITSTATUS(st), 0);
    const std::string t = Leer(traza);
    ASSERT_GT(t.size(), 200000u);
    EXPECT_EQ(t.back(), '\n');
    // Searching from size - 2 skips the final line end and finds the one before the last line. In
    // an 8-byte trace of two lines like {a} and {b}, it starts at 6, finds 3, and the last line
    // begins at 4.
    EXPECT_EQ(t.substr(t.rfind('\n', t.size() - 2) + 1, 1), "{");
    EXPECT_EQ(t.substr(t.size() - 2, 1), "}");
    const std::string r = Leer(registro);
    EXPECT_NE(r.find(" quit\n"), std::string::npos) << "the record ends where the run was stopped";
  }
}

}  // namespace
