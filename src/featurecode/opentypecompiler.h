// TOpenTypeCompiler: the one front end through which feature code in any of
// the three languages (OTLFD, FEA, VOLT) is compiled or syntax-checked, as a
// whole script into a new feature set or as one lookup into the front end's
// feature set. Each job makes a new language compiler, hands it the options
// (240), the base options (7), the front end's message handler, the progress
// report and the abort check, writes the job's status line first, and keeps
// the job's status.
//
// Statuses: csSucceeded only when the job produced its result; a cancelled
// job is csCancelled; any failure, an exception that passes (an internal
// error, a lookup job in VOLT) included, is csFailed. Callers take a
// compiled set or lookup only on csSucceeded. A syntax check keeps nothing:
// the new set is freed and the new lookup deleted again.
//
// Abort may come from another thread; it sets a flag that the abort check
// of the worker reads between statements and passes, and the check then
// marks the job cancelled and raises ECompilerAborted.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "featurecode/compileroptions.h"
#include "featurecode/compileroutput.h"

namespace vf {

class TAbstractFeatureSetLookup;
class TFontContainer;
class TOpenTypeFeatureSet;
class TStagedLayoutData;

// Raised by the driver's abort check; the script compilation absorbs it.
class ECompilerAborted : public Exception {
  using Exception::Exception;
};

enum class TCompileStatus : uint8_t { csInit, csSucceeded, csFailed, csCancelled };

enum class TOpenTypeCompilerType : uint8_t { octOTLFD, octFEA, octVOLT };

class TOpenTypeCompiler : public TObjectEx {
public:
  using TOnUpdateProgress = std::function<void(const std::string& aText, int32_t aProgress)>;

  // The front end of the feature set that new sets take their font from and
  // that compiled lookups join.
  explicit TOpenTypeCompiler(TOpenTypeFeatureSet* aFeatureSet);
  // A front end without a feature set (its abort path and output alone).
  explicit TOpenTypeCompiler(TOpenTypeCompilerType aType);
  ~TOpenTypeCompiler() override;

  TOpenTypeCompilerType fCompilerType = TOpenTypeCompilerType::octOTLFD;
  TOTLFCompilerOptions fOptions = kDefaultOTLFCompilerOptions;
  TBaseCompilerOptions fBaseOptions = kDefaultBaseCompilerOptions;
  TCompilerOutputDing fOutput{&fBaseOptions};
  // Answers true when the user asked to stop.
  std::function<bool()> fOnCheckAbort;
  TOnUpdateProgress fOnUpdateProgress;
  // VOLT: glyphs by the ids of the source's definitions; group names with
  // letter case.
  bool fUseGlyphIds = false;
  bool fCaseSensitive = false;
  // FEA: the base path of include files, and the font table blocks use.
  std::string fFEAPath;
  TFontContainer* fFontContainer = nullptr;

  TOTLFCompilerOptions Options() const { return fOptions; }
  TBaseCompilerOptions BaseOptions() const { return fBaseOptions; }
  TCompileStatus CompileStatus() const { return fStatus.load(); }
  TCompileStatus Status() const { return CompileStatus(); }
  void SetCompileStatus(TCompileStatus aStatus) { fStatus = aStatus; }
  bool Aborted() const { return fAborted.load(); }
  TOpenTypeFeatureSet* FeatureSet() const { return fFeatureSet; }

  // A new feature set from aSource; aOutput is empty unless csSucceeded.
  void CompileFeatureSet(TOpenTypeCompilerType aType, const std::string& aSource,
                         std::unique_ptr<TOpenTypeFeatureSet>& aOutput);
  // aSource as one lookup of the front end's feature set that is to replace
  // aLookup (which may be nil); the new lookup, nil unless csSucceeded.
  // What it staged (anchors, glyph data, font-wide values) reaches the
  // font at once, or with fKeepLookupStaging waits in TakeLookupStaging.
  TAbstractFeatureSetLookup* CompileLookup(TOpenTypeCompilerType aType, const TAbstractFeatureSetLookup* aLookup,
                                           const std::string& aSource);
  bool fKeepLookupStaging = false;
  std::unique_ptr<TStagedLayoutData> TakeLookupStaging();
  void SyntaxCheckFeatureSet(TOpenTypeCompilerType aType, const std::string& aSource);
  void SyntaxCheckLookup(TOpenTypeCompilerType aType, const TAbstractFeatureSetLookup* aLookup,
                         const std::string& aSource);

  // May be called from another thread than the compilation's.
  void Abort() {
    fAborted = true;
    fStatus = TCompileStatus::csCancelled;
  }
  // The compilers' abort check.
  void CheckAbort() {
    if (fOnCheckAbort && fOnCheckAbort()) fAborted = true;
    if (!fAborted) return;
    fStatus = TCompileStatus::csCancelled;
    throw ECompilerAborted("Compilation aborted");
  }

private:
  // A new language compiler of aType, set up as the front end is.
  std::unique_ptr<class TLanguageCompilerJob> NewJob(TOpenTypeCompilerType aType);
  // Runs aRun on it; the status follows the job, csFailed for an exception
  // that passes.
  void RunJob(TLanguageCompilerJob& aJob, const std::function<void()>& aRun);

  TOpenTypeFeatureSet* fFeatureSet = nullptr;  // not owned
  std::unique_ptr<TStagedLayoutData> fLookupStaging;
  std::atomic<TCompileStatus> fStatus{TCompileStatus::csInit};
  std::atomic<bool> fAborted{false};
};

}  // namespace vf
