// TTTFAutoHintRunner: hints a font file with the external ttfautohint program
// on a thread of its own. Its options come from section "autohinting" of the
// data file "ttfautohint.ini" (defaults for a missing file or key); the
// program gets "--verbose", the options, the input and the output path as
// separate arguments. Output that arrives as chunks holding two digits and a
// percent sign followed by a chunk of only line breaks is reported as
// progress; a run that ends with exit code 0 reports progress 100 and then
// OnHintingDone(0, ""), any other end OnHintingDone(code, message): the
// program's last output, "ttfautohint terminated with errorcode %d",
// "ttfautohint not found" (code 0xFFFFFFFF), or "Aborted" (code 0xFFFFFFFE)
// when the runner was stopped while the program ran.
//
// Use: auto runner = TThreadEx::New<TTTFAutoHintRunner>(); set the events and
// any leading parameters ("--symbol"); HintFont(in, out); wait for the thread
// (WaitFor); Terminate() to abort. All events are called on the runner's
// thread, so their handlers only store or hand on values. A runner stopped
// before its thread got to start the program reports nothing: ExitCode()
// stays 0xFFFFFFFF and LastError() empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/consoleapprunner.h"

namespace vf {

class TTTFAutoHintRunner : public TThreadedConsoleAppRunner {
public:
  using TOnWriteComplete = std::function<void(const std::string& aData)>;
  using TOnHintingDone = std::function<void(uint32_t aCode, const std::string& aMsg)>;
  using TOnHintingProgress = std::function<void(uint8_t aProgress)>;

  static constexpr const char* cProgramName = "ttfautohint";
  static constexpr const char* cOptionsFileName = "ttfautohint.ini";
  static constexpr const char* cOptionsSection = "autohinting";

  // The program: ttfautohint found in $PATH (its bare name when there is
  // none, which then reports "ttfautohint not found"); the options file: the
  // data file "ttfautohint.ini" (the user's copy first), empty when none.
  TTTFAutoHintRunner();
  ~TTTFAutoHintRunner() override;

  // Appends "--verbose" and the options of the options file to the
  // parameters (those already there stay in front). Parameters from
  // "extraparams" are split at blanks; double quotes group words.
  void ReadParameters();
  // ReadParameters, then the input and the output file (made absolute, since
  // the program runs in its own folder), then starts the thread.
  void HintFont(const std::string& aInputFileName, const std::string& aOutputFileName);

  // The options file; empty: defaults only.
  const std::string& CFGName() const { return fCFGName; }
  void SetCFGName(const std::string& aValue) { fCFGName = aValue; }

  void SetOnWriteComplete(TOnWriteComplete aValue) { fWriteComplete = std::move(aValue); }
  void SetOnHintingDone(TOnHintingDone aValue) { fOnHintingDone = std::move(aValue); }
  void SetOnHintingProgress(TOnHintingProgress aValue) { fOnHintingProgress = std::move(aValue); }

  // The words of a parameter text: split at blanks, double quotes group
  // words ("" inside quotes is one double quote).
  static std::vector<std::string> SplitParameters(const std::string& aText);

  uint32_t LogTag() const override;

protected:
  virtual void DoHintingDone(uint32_t aCode, const std::string& aMsg);
  virtual void DoHintingProgress(uint8_t aProgress);
  void DataReceived(const std::string& aData) override;
  void ApplicationTerminated(uint32_t aExitCode, const std::string& aLastError) override;

private:
  std::string fWriteData;
  TOnWriteComplete fWriteComplete;
  TOnHintingDone fOnHintingDone;
  TOnHintingProgress fOnHintingProgress;
  std::string fCFGName;
};

}  // namespace vf
