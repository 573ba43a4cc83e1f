/*
 * Tests how a command line text is split into entries and how a list of arguments reaches the one
 * installed handler together with its source. The fixture installs a handler that records what it
 * receives and removes it afterwards. The handler runs inside the call that hands over the
 * arguments, so each test reads the record straight after it.
 */
#include "app/commandlineargs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process.h"

namespace vf {
namespace {

using TList = std::vector<std::string>;

// The counter tells a call with an empty list from no call at all.
struct TCapture {
  int fCalls = 0;
  TCommandLineArgsSource fSource = TCommandLineArgsSource::casUnknown;
  TList fArgs;
};

class CommandLineArgs : public ::testing::Test {
protected:
  void SetUp() override {
    // The handler is static and captures this fixture, so TearDown must remove it before the
    // fixture is destroyed.
    TCommandLineArgsProcessor::SetCommandLineHandler([this](TCommandLineArgsSource aSource, const TList& aArgs) {
      ++fCapture.fCalls;
      fCapture.fSource = aSource;
      fCapture.fArgs = aArgs;
    });
  }
  void TearDown() override { TCommandLineArgsProcessor::SetCommandLineHandler(nullptr); }
  TCapture fCapture;
};

struct TSplitCase {
  const char* fName;
  std::string fText;
  TList fExpected;
};

TEST_F(CommandLineArgs, TheSplitterEndsEntriesAtTabsAndQuotesNotAtBlanks) {
  // Entries are trimmed and empty ones dropped. An opening quote does not end an entry but a
  // closing one does: x"y z"w gives "xy z" and then "w". The literals are broken after \x14
  // because a following b would be read as another hex digit.
  const TSplitCase cases[] = {
      {"leading blank, blank inside", " /home/u/My Fonts/a b.ttf", {"/home/u/My Fonts/a b.ttf"}},
      {"tab between two paths", "/f/a.ttf\t/f/b.otf", {"/f/a.ttf", "/f/b.otf"}},
      {"quoted tab", "\"one\ttwo\"", {"one\ttwo"}},
      {"control character 20 separates", "a.ttf\x14" "b.ttf", {"a.ttf", "b.ttf"}},
      {"quoted control character 20", "\"a\x14" "b\"", {"a\x14" "b"}},
      {"trimming of blanks and controls", " \x01 a.ttf \x02\t\t  \x14 b.ttf \x1f", {"a.ttf", "b.ttf"}},
      {"closing quote ends the entry", "x\"y z\"w", {"xy z", "w"}},
      {"open quote runs to the end", "\"a\tb", {"a\tb"}},
      {"empty quotes", "\"\"", {}},
      {"empty text", "", {}},
      {"only blanks and tabs", "  \t \t", {}},
      {"UTF-8 kept", " /tmp/Schrift \xC3\xA4.otf", {"/tmp/Schrift \xC3\xA4.otf"}},
      {"switches are entries", "\t/newproject\t/bogus\tfont.ttf", {"/newproject", "/bogus", "font.ttf"}},
  };
  for (const TSplitCase& c : cases)
    EXPECT_EQ(TCommandLineArgsProcessor::SplitCommandLine(c.fText), c.fExpected) << c.fName;
}

TEST_F(CommandLineArgs, ProcessManuallyHandsOverWithItsSourceEvenWhenEmpty) {
  // The leading blank is trimmed and the tabs separate, while the blank inside "a b.ttf" stays.
  TCommandLineArgsProcessor::ProcessManually(TCommandLineArgsSource::casOtherInstance, " /newproject\t/what\ta b.ttf");
  EXPECT_EQ(fCapture.fCalls, 1);
  EXPECT_EQ(fCapture.fSource, TCommandLineArgsSource::casOtherInstance);
  EXPECT_EQ(fCapture.fArgs, (TList{"/newproject", "/what", "a b.ttf"}));

  TCommandLineArgsProcessor::ProcessManually(TCommandLineArgsSource::casInternal, "");
  EXPECT_EQ(fCapture.fCalls, 2);
  EXPECT_EQ(fCapture.fSource, TCommandLineArgsSource::casInternal);
  EXPECT_TRUE(fCapture.fArgs.empty());
}

TEST_F(CommandLineArgs, ProcessDefaultHandsOverTheProgramsArgumentsAsShell) {
  TCommandLineArgsProcessor::ProcessDefault();
  EXPECT_EQ(fCapture.fCalls, 1);
  EXPECT_EQ(fCapture.fSource, TCommandLineArgsSource::casShell);
  // ctest starts the test program with at least its filter argument.
  const TList own = ProgramArguments();
  // Two empty lists would be equal too and prove nothing.
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(fCapture.fArgs, own);
}

TEST_F(CommandLineArgs, WithoutAHandlerNothingHappens) {
  TCommandLineArgsProcessor::SetCommandLineHandler(nullptr);
  EXPECT_FALSE(TCommandLineArgsProcessor::HasCommandLineHandler());
  // Dispatching without a handler does nothing, and the count of 0 shows that the fixture's former
  // handler is not reached either.
  TCommandLineArgsProcessor::DispatchArgs(TCommandLineArgsSource::casShell, {"a.ttf"});
  EXPECT_EQ(fCapture.fCalls, 0);
}

TEST(CommandLineArgsSource, DisplayNames) {
  EXPECT_EQ(CommandLineArgsSourceName(TCommandLineArgsSource::casUnknown), "Unknown");
  EXPECT_EQ(CommandLineArgsSourceName(TCommandLineArgsSource::casShell), "Shell");
  EXPECT_EQ(CommandLineArgsSourceName(TCommandLineArgsSource::casOtherInstance), "Other instance");
  EXPECT_EQ(CommandLineArgsSourceName(TCommandLineArgsSource::casInternal), "Internal");
}

}  // namespace
}  // namespace vf
