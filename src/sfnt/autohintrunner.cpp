/*
 * Turns option values and two font paths into an argument list for an external program, runs it on
 * the runner's thread and converts its raw output into events. HintFont does the whole setup and
 * then starts the thread; from there the base class hands output to DataReceived, which gathers
 * text in fWriteData until a blank chunk closes the message, and reports the end through
 * ApplicationTerminated. The event handlers are read on that thread without a lock, so they have
 * to be set before HintFont.
 */
#include "sfnt/autohintrunner.h"

#include <filesystem>

#include "foundation/inifile.h"
#include "foundation/systemutils.h"
#include "foundation/textconv.h"
#include "platform/process.h"

namespace vf {

namespace {

std::string ProgramFileName() {
  const std::string found = FindProgram(TTTFAutoHintRunner::cProgramName);
  return found.empty() ? std::string(TTTFAutoHintRunner::cProgramName) : found;
}

std::string OptionsFileName() {
  std::string path;
  return TSystemUtils::GetBestDataPath("", TTTFAutoHintRunner::cOptionsFileName, path) ? path : std::string();
}

// A chunk of output that holds only blanks and control characters.
bool IsBlank(const std::string& aText) {
  for (const char c : aText)
    if (static_cast<unsigned char>(c) > 0x20) return false;
  return true;
}

// An empty path stays empty, and when the working folder cannot be resolved the path goes on
// unchanged instead of an exception leaving HintFont.
std::string Absolute(const std::string& aPath) {
  if (aPath.empty() || aPath[0] == '/') return aPath;
  std::error_code error;
  const auto path = std::filesystem::absolute(aPath, error);
  return error ? aPath : path.string();
}

}  // namespace

TTTFAutoHintRunner::TTTFAutoHintRunner()
    : TThreadedConsoleAppRunner(ProgramFileName()), fCFGName(OptionsFileName()) {}

// The thread calls the overrides and handlers of this class, so it must have ended before these
// members go; waiting in the base destructor would be too late.
TTTFAutoHintRunner::~TTTFAutoHintRunner() { TerminateAndWait(); }

uint32_t TTTFAutoHintRunner::LogTag() const {
  static std::atomic<uint32_t> tag{0};
  return CachedLogTag(tag, "TTFAutoHint");
}

// For example, a "b c" "d""e" "" gives four words: a, then b c, then d"e, then an empty one. A
// quote that is not closed runs to the end of the text.
std::vector<std::string> TTTFAutoHintRunner::SplitParameters(const std::string& aText) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (size_t i = 0; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c == '"') {
      if (quoted && i + 1 < aText.size() && aText[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      // Set by the quote itself, so that "" counts as a word although no character follows.
      inWord = true;
    } else if (!quoted && static_cast<unsigned char>(c) <= 0x20) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

void TTTFAutoHintRunner::ReadParameters() {
  TMemIniFile ini;
  if (!fCFGName.empty()) ini.LoadFromFile(fCFGName);
  const std::string section = cOptionsSection;
  auto isTrue = [&](const char* aKey, const char* aDefault) {
    return SameTextAscii(ini.ReadString(section, aKey, aDefault), "true");
  };
  auto number = [&](const char* aKey, int32_t aDefault) {
    return static_cast<uint32_t>(ini.ReadInteger(section, aKey, aDefault));
  };
  auto& p = Parameters();
  p.push_back("--verbose");
  if (isTrue("latin-fallback", "false")) p.push_back("--latin-fallback");
  p.push_back(SafeFormat("--hinting-limit=%u", {number("hinting-limit", 200)}));
  if (isTrue("ignore-restrictions", "true")) p.push_back("--ignore-restrictions");
  p.push_back(SafeFormat("--hinting-range-min=%u", {number("hinting-range-min", 8)}));
  p.push_back(SafeFormat("--hinting-range-max=%u", {number("hinting-range-max", 50)}));
  if (isTrue("no-info", "true")) p.push_back("--no-info");
  p.push_back(SafeFormat("--stem-width-mode=%s", {ini.ReadString(section, "stem-width-mode", "qsq")}));
  p.push_back(SafeFormat("--increase-x-height=%u", {number("increase-x-height", 14)}));
  // Extra options are separate arguments; nothing here reaches a shell.
  for (auto& word : SplitParameters(Trim(ini.ReadString(section, "extraparams", "")))) p.push_back(word);
}

void TTTFAutoHintRunner::HintFont(const std::string& aInputFileName, const std::string& aOutputFileName) {
  ReadParameters();
  // The paths go last because the program takes its input and output as the arguments after the
  // options.
  Parameters().push_back(Absolute(aInputFileName));
  Parameters().push_back(Absolute(aOutputFileName));
  LogTraceFmt("HintFont: %s", {CommandLine()});
  Start();
}

void TTTFAutoHintRunner::DoHintingDone(uint32_t aCode, const std::string& aMsg) {
  if (fOnHintingDone) fOnHintingDone(aCode, aMsg);
}

void TTTFAutoHintRunner::DoHintingProgress(uint8_t aProgress) {
  if (fOnHintingProgress) fOnHintingProgress(aProgress);
}

// Text may come in pieces, so it is joined until a blank chunk arrives. Blank chunks with nothing
// gathered are dropped.
void TTTFAutoHintRunner::DataReceived(const std::string& aData) {
  if (!IsBlank(aData)) {
    fWriteData += aData;
    return;
  }
  if (fWriteData.empty()) return;
  if (fWriteComplete) fWriteComplete(fWriteData);
  // "42%" reports 42 and " 7%" reports 7. "100%" has four characters and is not reported here; the
  // final 100 comes from ApplicationTerminated.
  if (fWriteData.size() == 3 && fWriteData[2] == '%') {
    // Two decimal digits (a leading blank allowed), else 0.
    const char first = fWriteData[0] == ' ' ? '0' : fWriteData[0];
    const char second = fWriteData[1];
    const bool digits = first >= '0' && first <= '9' && second >= '0' && second <= '9';
    DoHintingProgress(static_cast<uint8_t>(digits ? (first - '0') * 10 + (second - '0') : 0));
  }
  fWriteData.clear();
}

void TTTFAutoHintRunner::ApplicationTerminated(uint32_t aExitCode, const std::string& aLastError) {
  if (aExitCode == 0) DoHintingProgress(100);
  DoHintingDone(aExitCode, aLastError);
}

}  // namespace vf
