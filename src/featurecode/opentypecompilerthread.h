// TOpenTypeCompilerThread: one compile job of the front end
// (featurecode/opentypecompiler.h) on a worker under the modal progress
// dialog, or in the calling thread with ExecuteDirect. The font's update
// bracket is open from creation to destruction, so its change events come
// once, after the job. Every compiler message reaches OnMessage on the main
// thread through a synchronized call ("DoOnMessage"), one at a time and in
// order; progress goes through the worker's rate-limited report.
//
// The worker ends as completed when the job ran to its end (its status tells
// whether it succeeded), as aborted by the user when it was cancelled (also
// when a script job absorbed the abort), and in the error state with the
// message of any exception that passed the front end (the status is then
// csFailed). The compiled set is handed out only on csSucceeded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "featurecode/compileroutput.h"
#include "featurecode/opentypecompiler.h"
#include "foundation/progressthread.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TFontContainer;
class TOpenTypeFeatureSet;
class TStagedLayoutData;

enum class TCompilerAction : uint8_t { caCompileScript, caCompileLookup, caSyntaxCheckScript, caSyntaxCheckLookup };

class TOpenTypeCompilerThread : public TProgressThreadEx {
public:
  // aFeatureSet: the set lookups are compiled into and new sets take their
  // font from; aFontContainer: the font FEA table blocks use (may be nil).
  // Create it paused with TThreadEx::New.
  TOpenTypeCompilerThread(TOpenTypeFeatureSet* aFeatureSet, TFontContainer* aFontContainer);
  ~TOpenTypeCompilerThread() override;

  // The job, set before it runs.
  TCompilerAction fCompilerAction = TCompilerAction::caCompileScript;
  TOpenTypeCompilerType fCompilerType = TOpenTypeCompilerType::octFEA;
  std::string fScript;
  const TAbstractFeatureSetLookup* fLookupInput = nullptr;
  std::string fFEAPath;
  bool fUseGlyphIds = false;
  bool fIgnoreUnknownGlyphs = false;
  bool fCaseSensitive = false;
  // A compiled lookup's staging (anchors, glyph data, font-wide values)
  // waits in TakeLookupStaging instead of reaching the font at once.
  bool fKeepLookupStaging = false;
  TOnCompilerMessage fOnMessage;

  // The front end, for its options before the job runs.
  TOpenTypeCompiler& Compiler() { return *fOpenTypeCompiler; }
  TCompileStatus CompilerStatus() const { return fOpenTypeCompiler->CompileStatus(); }
  // The set of a compiled script; empty unless csSucceeded. The caller owns it.
  std::unique_ptr<TOpenTypeFeatureSet> TakeFeatureSetOutput();
  // The lookup of a compiled lookup (in the feature set); nil unless csSucceeded.
  TAbstractFeatureSetLookup* LookupOutput() const;
  // With fKeepLookupStaging: what the compiled lookup staged; empty unless
  // csSucceeded. The caller owns it.
  std::unique_ptr<TStagedLayoutData> TakeLookupStaging();

  // The job in the calling thread, messages forwarded the same way.
  void ExecuteDirect();
  void Perform() override;
  // From the dialog's Cancel: the front end stops at its next abort check.
  void Abort() override;

private:
  void Forward(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine, int32_t aCol);

  std::unique_ptr<TOpenTypeCompiler> fOpenTypeCompiler;
  TFontContainer* fFontContainer;        // not owned
  TFontContainer* fBracketFont = nullptr;  // the font whose update bracket is open
  TOpenTypeFeatureSet* fFeatureSetInput;  // not owned
  std::unique_ptr<TOpenTypeFeatureSet> fFeatureSetOutput;
  TAbstractFeatureSetLookup* fLookupOutput = nullptr;
};

}  // namespace vf
