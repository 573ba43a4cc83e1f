/*
 * Runs the font hinter through its runner thread and checks the arguments it gets, the progress
 * read from its output, and the exit code and message reported at the end. TProbeRunner records
 * the runner's events under a lock. Tests either feed it output directly, without a process, or
 * start a program with HintFont, wait for the thread to end and only then read what was recorded.
 * A shell script stands in for the hinter where a certain output or failure is needed, and the
 * last two tests use the real program.
 */
#include "sfnt/autohintrunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "support/fixtures.h"
#include "support/peers.h"

namespace vf {
namespace {

// A runner whose output parsing can be fed directly, recording its events.
class TProbeRunner : public TTTFAutoHintRunner {
public:
  // The handlers may be called on the runner's thread, so each takes the lock before it records.
  // They keep a pointer to this object, which must therefore not go away before the thread has
  // ended.
  TProbeRunner() {
    SetOnHintingProgress([this](uint8_t p) {
      std::lock_guard<std::mutex> guard(fLock);
      fProgress.push_back(p);
    });
    SetOnWriteComplete([this](const std::string& aData) {
      std::lock_guard<std::mutex> guard(fLock);
      fCompleted.push_back(aData);
    });
    SetOnHintingDone([this](uint32_t aCode, const std::string& aMsg) {
      std::lock_guard<std::mutex> guard(fLock);
      // Counted and not just noted, so that tests can tell one report from two.
      ++fDoneCalls;
      fCode = aCode;
      fMessage = aMsg;
    });
  }
  // The thread has to be stopped here and not in a base destructor: by then the recorded fields
  // and the DataReceived override would be gone while the thread might still use them.
  ~TProbeRunner() override { TerminateAndWait(); }
  // Names the base method, which passes by the override below: the text is parsed on the caller's
  // thread and fFirstOutput stays unset.
  void Feed(const std::string& aData) { TTTFAutoHintRunner::DataReceived(aData); }

  std::mutex fLock;
  // Held as int, so that values print as numbers in a failure; uint8_t would print as characters.
  std::vector<int> fProgress;
  std::vector<std::string> fCompleted;
  int fDoneCalls = 0;
  uint32_t fCode = 0;
  std::string fMessage;
  // Set by the first output of a started program. Tests wait for it before they stop a run, to be
  // sure that the program is already at work.
  TEvent fFirstOutput{true};

protected:
  void DataReceived(const std::string& aData) override {
    // Set before the text is parsed, so a thread that wakes up on it cannot count on the progress
    // being recorded yet.
    fFirstOutput.Set();
    TTTFAutoHintRunner::DataReceived(aData);
  }
};

std::unique_ptr<TProbeRunner> NewRunner(const std::string& aProgram = {}) {
  auto runner = TThreadEx::New<TProbeRunner>();
  // An empty name means that no options file is read, so settings on the test machine cannot
  // change the arguments. An empty aProgram leaves the program that the runner found for itself.
  runner->SetCFGName("");
  if (!aProgram.empty()) runner->SetFileName(aProgram);
  return runner;
}

// A stand-in for the hinter: a shell script named like it in aFolder.
std::string WriteFakeProgram(const std::string& aFolder, const std::string& aBody) {
  const std::string path = aFolder + "/ttfautohint";
  const std::string text = "#!/bin/sh\n" + aBody + "\n";
  test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
  // Without the execute permission the run would end in "Permission denied", as one of the tests
  // below shows.
  chmod(path.c_str(), 0755);
  return path;
}

std::string ReadText(const std::string& aPath) {
  const auto bytes = test::ReadFileBytes(aPath);
  return std::string(bytes.begin(), bytes.end());
}

// A failed ASSERT in here leaves only this function; the calling test goes on with its own checks.
// Waiting for the thread's end is what lets the caller read the recorded fields without the lock.
void RunToEnd(TProbeRunner& aRunner, const std::string& aInput, const std::string& aOutput) {
  aRunner.HintFont(aInput, aOutput);
  ASSERT_TRUE(aRunner.WaitFor(9000));
  ASSERT_FALSE(aRunner.FatalException());
}

// The order counts, since the tests compare whole argument lists.
const std::vector<std::string> kDefaultOptions = {
    "--verbose",          "--hinting-limit=200",    "--ignore-restrictions",  "--hinting-range-min=8",
    "--hinting-range-max=50", "--no-info", "--stem-width-mode=qsq", "--increase-x-height=14"};

TEST(AutoHintRunner, WithoutAnOptionsFileTheDefaultsAreUsed) {
  const test::TScratch dir("ahdefaults");
  for (const std::string& cfg : {std::string(), dir.fPath + "/missing.ini"}) {
    auto runner = NewRunner();
    runner->SetCFGName(cfg);
    // Arguments that are already there stay in front, and the options are added behind them.
    runner->Parameters().push_back("--symbol");
    runner->ReadParameters();
    std::vector<std::string> expected{"--symbol"};
    expected.insert(expected.end(), kDefaultOptions.begin(), kDefaultOptions.end());
    EXPECT_EQ(runner->Parameters(), expected) << cfg;
  }
}

TEST(AutoHintRunner, TheOptionsFileChangesTheParameters) {
  const test::TScratch dir("ahoptions");
  struct TCase {
    std::string Ini;
    std::vector<std::string> Expected;
  };
  // Section names and truth values are read without regard to case, and a switch set to false or
  // no is left out altogether, while a number of 0 is still passed on. In extraparams, quotes hold
  // blanks together and a doubled quote stands for one: "a ""b""" becomes a "b".
  const TCase cases[] = {
      {"[AutoHinting]\nlatin-fallback=TRUE\nno-info=false\n",
       {"--verbose", "--latin-fallback", "--hinting-limit=200", "--ignore-restrictions", "--hinting-range-min=8",
        "--hinting-range-max=50", "--stem-width-mode=qsq", "--increase-x-height=14"}},
      {"[autohinting]\nhinting-limit=0\nignore-restrictions=no\nhinting-range-min=6\nhinting-range-max=40\n"
       "stem-width-mode=nss\nincrease-x-height=0\n",
       {"--verbose", "--hinting-limit=0", "--hinting-range-min=6", "--hinting-range-max=40", "--no-info",
        "--stem-width-mode=nss", "--increase-x-height=0"}},
      // Extra options become separate arguments; shell syntax is plain text.
      {"[autohinting]\nextraparams=  -f latn  --x-height-snapping-exceptions=\"-9, 13-17\" ; rm -rf \"a \"\"b\"\"\" \n",
       {"--verbose", "--hinting-limit=200", "--ignore-restrictions", "--hinting-range-min=8", "--hinting-range-max=50",
        "--no-info", "--stem-width-mode=qsq", "--increase-x-height=14", "-f", "latn",
        "--x-height-snapping-exceptions=-9, 13-17", ";", "rm", "-rf", "a \"b\""}},
      {"[other]\nlatin-fallback=true\n", kDefaultOptions},
  };
  for (const auto& c : cases) {
    const std::string ini = dir.fPath + "/ttfautohint.ini";
    test::WriteFileBytes(ini, std::vector<uint8_t>(c.Ini.begin(), c.Ini.end()));
    // A new runner for each case, because ReadParameters adds to the list and would keep the
    // options of the case before.
    auto runner = NewRunner();
    runner->SetCFGName(ini);
    runner->ReadParameters();
    EXPECT_EQ(runner->Parameters(), c.Expected) << c.Ini;
  }
}

TEST(AutoHintRunner, TheCommandLineTextQuotesWhatNeedsIt) {
  auto runner = NewRunner("/opt/hint tools/ttfautohint");
  runner->ReadParameters();
  runner->Parameters().push_back("/tmp/my fonts/in.ttf");
  runner->Parameters().push_back("/tmp/my fonts/out.ttf");
  EXPECT_EQ(runner->CommandLine(),
            "\"/opt/hint tools/ttfautohint\" --verbose --hinting-limit=200 --ignore-restrictions "
            "--hinting-range-min=8 --hinting-range-max=50 --no-info --stem-width-mode=qsq --increase-x-height=14 "
            "\"/tmp/my fonts/in.ttf\" \"/tmp/my fonts/out.ttf\"");
  // A quote inside a parameter is doubled and the whole is put in quotes, as it is for blanks and
  // tabs. An empty parameter becomes a pair of quotes; otherwise it would vanish from the line.
  const std::pair<std::string, std::string> quoting[] = {
      {"plain", "plain"}, {"a\"b", "\"a\"\"b\""}, {"tab\there", "\"tab\there\""}, {"", "\"\""}};
  for (const auto& [parameter, quoted] : quoting)
    EXPECT_EQ(TThreadedConsoleAppRunner::QuoteParameter(parameter), quoted) << parameter;
}

TEST(AutoHintRunner, ProgressComesFromTwoDigitsAndAPercentSignFollowedByALineBreak) {
  struct TCase {
    std::vector<std::string> Chunks;
    std::vector<int> Progress;
    std::vector<std::string> Completed;
  };
  // Text is collected until a chunk of nothing but white space arrives, and is then completed. In
  // the first case "4" and "2%" join to "42%", and the line break reports 42. Progress is expected
  // only where the collected text is just three characters ending in a percent sign: "100%" and
  // the long glyph line are completed without any. Letters in place of digits give 0, and a blank
  // chunk with nothing collected completes nothing.
  const TCase cases[] = {
      {{"4", "2%", "\n"}, {42}, {"42%"}},
      {{"100%", "\n"}, {}, {"100%"}},
      {{"42%\n"}, {}, {}},  // not blank: collected, never completed
      {{"42%", "\r\n", "\n", "07%", " \n"}, {42, 7}, {"42%", "07%"}},
      {{"ab%", "\n"}, {0}, {"ab%"}},
      {{" 5%", "\n"}, {5}, {" 5%"}},
      {{"\n", "  6253 glyphs\n   ", " 10%", " 20%", "\n"}, {}, {"  6253 glyphs\n    10% 20%"}},
  };
  for (const auto& c : cases) {
    auto runner = NewRunner();
    for (const auto& chunk : c.Chunks) runner->Feed(chunk);
    EXPECT_EQ(runner->fProgress, c.Progress) << c.Chunks[0];
    EXPECT_EQ(runner->fCompleted, c.Completed) << c.Chunks[0];
  }
}

TEST(AutoHintRunner, AProgramRunReportsProgressAndGetsItsArgumentsUnchanged) {
  const test::TScratch dir("ahfake");
  const std::string fonts = dir.fPath + "/my fonts";
  std::filesystem::create_directories(fonts);
  // The pauses make the pieces of output arrive one by one. Sent in a single piece, "42%" and its
  // line break would be collected and give no progress. The script records its arguments and its
  // folder in files beside itself.
  const std::string program = WriteFakeProgram(
      dir.fPath,
      "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n"
      "pwd > \"$(dirname \"$0\")/cwd.txt\"\n"
      "printf 4; sleep 0.1; printf 2%%; sleep 0.1; printf '\\n'; sleep 0.1; printf '100%%'; sleep 0.1; echo");
  auto runner = NewRunner(program);
  // HintFont reads the options and appends both file names itself, so this switch is expected
  // first in the list.
  runner->Parameters().push_back("--symbol");
  RunToEnd(*runner, fonts + "/in put.ttf", fonts + "/out;put.ttf");
  // The 42 is parsed from the output. Feeding "100%" alone gives no progress, as the test above
  // shows, so the 100 has another source in the run, and the failed and stopped runs below do not
  // report it.
  EXPECT_EQ(runner->fProgress, (std::vector<int>{42, 100}));
  EXPECT_EQ(runner->fDoneCalls, 1);
  EXPECT_EQ(runner->fCode, 0u);
  EXPECT_EQ(runner->fMessage, "");
  EXPECT_EQ(runner->AppState(), TConsoleAppState::casEnded);
  const auto args = ReadText(dir.fPath + "/args.txt");
  std::string expected = "--symbol\n";
  for (const auto& o : kDefaultOptions) expected += o + "\n";
  expected += fonts + "/in put.ttf\n" + fonts + "/out;put.ttf\n";
  // Each argument was printed on a line of its own. The blank and the semicolon in the file names
  // come through whole, so no shell has split or interpreted them.
  EXPECT_EQ(args, expected);
  // The program runs in its own folder.
  EXPECT_EQ(ReadText(dir.fPath + "/cwd.txt"), dir.fPath + "\n");
}

TEST(AutoHintRunner, AProgramThatCannotStartReportsWhyWithoutExitCode) {
  const test::TScratch dir("ahmissing");
  const std::string notExecutable = dir.fPath + "/plain/ttfautohint";
  const std::string notAProgram = dir.fPath + "/junk/ttfautohint";
  std::filesystem::create_directories(dir.fPath + "/plain");
  std::filesystem::create_directories(dir.fPath + "/junk");
  test::WriteFileBytes(notExecutable, {'x'});
  // Starts with the signature of an ELF program and goes on with junk. It is made executable, so
  // the start fails on the format and not on the permission.
  test::WriteFileBytes(notAProgram, {0x7F, 'E', 'L', 'F', 0, 1, 2, 3});
  chmod(notAProgram.c_str(), 0755);
  const std::pair<std::string, std::string> cases[] = {
      {dir.fPath + "/nowhere/ttfautohint", "ttfautohint not found"},
      {"ttfautohint", "ttfautohint not found"},  // what the runner has when $PATH has no hinter
      {notExecutable, "(13) Permission denied"},
      {notAProgram, "ttfautohint: Exec format error"},
  };
  for (const auto& [program, message] : cases) {
    auto runner = NewRunner(program);
    RunToEnd(*runner, dir.fPath + "/in.ttf", dir.fPath + "/out.ttf");
    EXPECT_EQ(runner->fDoneCalls, 1) << program;
    // No process ran, so there is no exit code; this value takes its place, and the done event
    // still comes exactly once.
    EXPECT_EQ(runner->fCode, 0xFFFFFFFFu) << program;
    EXPECT_EQ(runner->fMessage, message) << program;
    EXPECT_TRUE(runner->fProgress.empty()) << program;
    EXPECT_EQ(runner->AppState(), TConsoleAppState::casFailed) << program;
  }
}

TEST(AutoHintRunner, AFailingProgramReportsItsCodeAndLastOutput) {
  const test::TScratch dir("ahfail");
  struct TCase {
    std::string Body;
    uint32_t Code;
    std::string Message;
  };
  // What the program wrote serves as the message, and only a silent failure gets a text made from
  // the code. The last script kills its own shell with signal 9, which is reported as 128 + 9 =
  // 137.
  const TCase cases[] = {
      {"printf 'Error: bad font\\n'; exit 3", 3, "Error: bad font\n"},
      {"exit 5", 5, "ttfautohint terminated with errorcode 5"},
      {"kill -9 $$", 128 + 9, "ttfautohint terminated with errorcode 137"},
  };
  for (const auto& c : cases) {
    auto runner = NewRunner(WriteFakeProgram(dir.fPath, c.Body));
    RunToEnd(*runner, dir.fPath + "/in.ttf", dir.fPath + "/out.ttf");
    EXPECT_EQ(runner->fCode, c.Code) << c.Body;
    EXPECT_EQ(runner->fMessage, c.Message) << c.Body;
    EXPECT_TRUE(runner->fProgress.empty()) << c.Body;
  }
}

TEST(AutoHintRunner, LongOutputKeepsOnlyWhatCameAfterTheLastClearing) {
  const test::TScratch dir("ahlong");
  // 3000 characters in one write, then a last line after a pause.
  auto runner = NewRunner(WriteFakeProgram(
      dir.fPath, "head -c 3000 /dev/zero | tr '\\0' x; sleep 0.2; printf 'last words'; exit 2"));
  RunToEnd(*runner, dir.fPath + "/in.ttf", dir.fPath + "/out.ttf");
  EXPECT_EQ(runner->fCode, 2u);
  const std::string& message = runner->fMessage;
  // How many of the 3000 characters are left is not fixed here. Only the upper limit and the end
  // of the message are checked.
  EXPECT_LE(message.size(), TThreadedConsoleAppRunner::cMaxMessageSize);
  // Has to stop the test: with a shorter message, size() - 10 would wrap round to a huge position.
  ASSERT_GE(message.size(), 10u);
  EXPECT_EQ(message.substr(message.size() - 10), "last words");
  EXPECT_EQ(message.find_first_not_of('x'), message.size() - 10);  // a tail of the x's, then the words
}

TEST(AutoHintRunner, AStoppedRunIsReportedAsAborted) {
  const test::TScratch dir("ahstop");
  auto runner = NewRunner(WriteFakeProgram(dir.fPath, "printf 4; sleep 30; exit 0"));
  runner->HintFont(dir.fPath + "/in.ttf", dir.fPath + "/out.ttf");
  ASSERT_TRUE(runner->fFirstOutput.WaitFor(std::chrono::seconds(5)));
  // The script would sleep for 30 seconds, so an end within 3 shows that the program was stopped
  // and not waited for.
  const auto started = std::chrono::steady_clock::now();
  runner->Terminate();
  ASSERT_TRUE(runner->WaitFor(9000));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(runner->fDoneCalls, 1);
  EXPECT_EQ(runner->fCode, TThreadedConsoleAppRunner::cTerminatedExitCode);
  EXPECT_EQ(runner->fMessage, "Aborted");
  EXPECT_TRUE(runner->fProgress.empty());

  // A runner freed while its program runs ends the program the same way.
  auto freed = NewRunner(WriteFakeProgram(dir.fPath, "sleep 30"));
  freed->HintFont(dir.fPath + "/in.ttf", dir.fPath + "/out.ttf");
  // This script writes nothing, so fFirstOutput would never be set. The state is polled instead,
  // with a limit on the number of tries.
  for (int i = 0; i < 5000 && freed->AppState() != TConsoleAppState::casRunning; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(freed->AppState(), TConsoleAppState::casRunning);
  // The destructor stops the program and waits for the thread, so the scratch folder is not
  // removed under a running script.
  freed.reset();

  // One never started reports nothing.
  auto idle = NewRunner();
  idle.reset();
}

// ---- The real hinter ----

const char* const kDejaVuSans = "truetype/dejavu/DejaVuSans.ttf";

TEST(AutoHintRunner, HintsDejaVuSansIntoAFontThePeersAccept) {
  const std::string font = test::SystemFont(kDejaVuSans);
  ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is not installed";
  auto runner = TThreadEx::New<TProbeRunner>();
  // The runner has a path with a slash only if it found the program; otherwise the bare name
  // remains.
  ASSERT_NE(runner->FileName().find('/'), std::string::npos) << "ttfautohint is not installed";
  runner->SetCFGName("");
  const test::TScratch dir("ahreal");
  const std::string output = dir.fPath + "/hinted font.ttf";
  RunToEnd(*runner, font, output);
  EXPECT_EQ(runner->fCode, 0u) << runner->fMessage;
  ASSERT_FALSE(runner->fProgress.empty());
  EXPECT_EQ(runner->fProgress.back(), 100);
  // The hinter's own progress line went through the output collection.
  ASSERT_FALSE(runner->fCompleted.empty());
  EXPECT_NE(runner->fCompleted[0].find("glyphs"), std::string::npos) << runner->fCompleted[0];

  // The peer checks that the glyphs kept their order and that the hinting tables are there. It
  // then counts the glyphs that have outlines of their own and also instructions; composite glyphs
  // have a negative contour count and are left out. A failed assert ends the script with a
  // non-zero code.
  const test::TProcessResult peer = test::RunPython(R"PY(
import sys
from fontTools.ttLib import TTFont
src, out = TTFont(sys.argv[1]), TTFont(sys.argv[2])
assert out.getGlyphOrder() == src.getGlyphOrder()
for tag in ("fpgm", "prep", "cvt ", "gasp"):
    assert tag in out, tag
glyf = out["glyf"]
hinted = sum(1 for g in out.getGlyphOrder() if glyf[g].numberOfContours > 0 and hasattr(glyf[g], "program") and len(glyf[g].program.getBytecode()) > 0)
print(hinted)
)PY",
                                                    {font, output});
  ASSERT_EQ(peer.ExitCode, 0) << peer.Errors;
  EXPECT_GT(std::stoi(peer.Output), 1000);
  // A second, independent judge: ots-sanitize parses the whole font and exits with 0 only if it
  // accepts it.
  const test::TProcessResult ots = test::RunProcess({"ots-sanitize", output, dir.fPath + "/clean.ttf"});
  EXPECT_EQ(ots.ExitCode, 0) << ots.Output << ots.Errors;
}

TEST(AutoHintRunner, StoppingTheRealHinterGivesAnAbortedFailure) {
  const std::string font = test::SystemFont(kDejaVuSans);
  ASSERT_FALSE(font.empty()) << "fonts-dejavu-core is not installed";
  auto runner = TThreadEx::New<TProbeRunner>();
  ASSERT_NE(runner->FileName().find('/'), std::string::npos) << "ttfautohint is not installed";
  runner->SetCFGName("");
  const test::TScratch dir("ahrealstop");
  runner->HintFont(font, dir.fPath + "/hinted.ttf");
  // The hinter writes its glyph count when it begins to hint.
  ASSERT_TRUE(runner->fFirstOutput.WaitFor(std::chrono::seconds(5)));
  // Stopped only after the first output, so that this ends a hinter at work and not one that is
  // still starting.
  runner->Terminate();
  ASSERT_TRUE(runner->WaitFor(9000));
  EXPECT_EQ(runner->fDoneCalls, 1);
  EXPECT_EQ(runner->fCode, TThreadedConsoleAppRunner::cTerminatedExitCode);
  EXPECT_EQ(runner->fMessage, "Aborted");
  // Some percentages may have been reported before the stop, so the list need not be empty; it
  // just must not contain the 100 of a finished run.
  EXPECT_TRUE(std::find(runner->fProgress.begin(), runner->fProgress.end(), 100) == runner->fProgress.end());
}

}  // namespace
}  // namespace vf
