/*
 * Runs feature code through one of three language compilers, hidden behind one virtual face so
 * that the entry points need no knowledge of the language. Each entry point has NewJob build and
 * configure a fresh compiler, writes its status line, and passes a closure to RunJob, which resets
 * the status, runs the closure and derives the status from how it ended. The entry points then
 * hand on, delete or drop the result by that status. The job's callbacks refer back to the front
 * end, so a job must not outlive it; here each job is a local of its entry point.
 */
#include "featurecode/opentypecompiler.h"

#include "featurecode/fea/feacompiler.h"
#include "featurecode/otlfdcompiler.h"
#include "featurecode/voltcompiler.h"
#include "font/stagedlayoutdata.h"
#include "layout/featuresetlookup.h"
#include "layout/opentypefeatureset.h"

namespace vf {

// The language compiler of one job behind one face.
class TLanguageCompilerJob {
public:
  virtual ~TLanguageCompilerJob() = default;
  virtual void CompileFeatureSet(const std::string& aSource, std::unique_ptr<TOpenTypeFeatureSet>& aOutput) = 0;
  virtual void CompileLookup(const std::string& aSource, TAbstractFeatureSetLookup*& aLookup,
                             const TAbstractFeatureSetLookup* aOrgLookup, bool aCheckOnly) = 0;
  virtual TCompileStatus Status() const = 0;
  virtual std::unique_ptr<TStagedLayoutData> TakeLookupStaging() = 0;
};

namespace {

template <class C>
class TLanguageCompilerJobOf : public TLanguageCompilerJob {
public:
  // The template needs the same members from all three compilers: the option setters, the output,
  // the two callbacks and the staging switch. What just one language knows is set in NewJob after
  // construction.
  explicit TLanguageCompilerJobOf(TOpenTypeCompiler& aFrontEnd) : fCompiler(aFrontEnd.FeatureSet()) {
    fCompiler.fKeepLookupStaging = aFrontEnd.fKeepLookupStaging;
    fCompiler.SetOptions(aFrontEnd.fOptions);
    fCompiler.SetBaseOptions(aFrontEnd.fBaseOptions);
    fCompiler.Output().SetOnMessage(aFrontEnd.fOutput.OnMessage());
    // The closure below is stored inside the compiler it refers to. The reference stays valid
    // because the job is created on the heap and its compiler never moves.
    C& compiler = fCompiler;
    fCompiler.fOnCheckAbort = [&aFrontEnd, &compiler] {
      try {
        aFrontEnd.CheckAbort();
      } catch (const ECompilerAborted&) {
        compiler.SetCancelled();  // the closing report says so
        throw;
      }
    };
    // The front end's handler is looked up at each report, so it may be empty or be set after the
    // job was made.
    fCompiler.fOnUpdateProgress = [&aFrontEnd](TObjectEx*, const std::string& aText, int32_t aProgress) {
      if (aFrontEnd.fOnUpdateProgress) aFrontEnd.fOnUpdateProgress(aText, aProgress);
    };
  }
  void CompileFeatureSet(const std::string& aSource, std::unique_ptr<TOpenTypeFeatureSet>& aOutput) override {
    fCompiler.CompileFeatureSet(aSource, aOutput);
  }
  void CompileLookup(const std::string& aSource, TAbstractFeatureSetLookup*& aLookup,
                     const TAbstractFeatureSetLookup* aOrgLookup, bool aCheckOnly) override {
    fCompiler.CompileLookup(aSource, aLookup, aOrgLookup, aCheckOnly);
  }
  TCompileStatus Status() const override { return fCompiler.CompileStatus(); }
  std::unique_ptr<TStagedLayoutData> TakeLookupStaging() override { return fCompiler.TakeLookupStaging(); }

  // Public, so that NewJob can set the fields of one language through the concrete job type.
  C fCompiler;
};

}  // namespace

TOpenTypeCompiler::TOpenTypeCompiler(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

TOpenTypeCompiler::TOpenTypeCompiler(TOpenTypeCompilerType aType) : fCompilerType(aType) {}

// Defined here because the header only forward-declares TStagedLayoutData, and the unique_ptr that
// holds it needs the complete type to destroy it.
TOpenTypeCompiler::~TOpenTypeCompiler() = default;

// Without a feature set no job can be made, so a front end built from a compiler type alone raises
// here, before its type or status changes.
std::unique_ptr<TLanguageCompilerJob> TOpenTypeCompiler::NewJob(TOpenTypeCompilerType aType) {
  if (!fFeatureSet) RaiseError("The compiler has no feature set");
  fCompilerType = aType;
  switch (aType) {
    case TOpenTypeCompilerType::octOTLFD: return std::make_unique<TLanguageCompilerJobOf<TOTLFDCompiler>>(*this);
    case TOpenTypeCompilerType::octFEA: {
      auto job = std::make_unique<TLanguageCompilerJobOf<TFEACompiler>>(*this);
      job->fCompiler.fFEAPath = fFEAPath;
      job->fCompiler.fFontContainer = fFontContainer;
      return job;
    }
    case TOpenTypeCompilerType::octVOLT: {
      auto job = std::make_unique<TLanguageCompilerJobOf<TVOLTCompiler>>(*this);
      if (fUseGlyphIds) job->fCompiler.fVOLTOptions.Include(TVOLTParseOption::vpoUseGlyphIds);
      if (fCaseSensitive) job->fCompiler.fVOLTOptions.Include(TVOLTParseOption::vpoCaseSensitive);
      return job;
    }
  }
  RaiseError("Unknown compiler type!");
}

// The status is reset but fAborted is not: an Abort that comes before the job starts still stops
// it at the first abort check, or at the latest turns the final status into csCancelled.
void TOpenTypeCompiler::RunJob(TLanguageCompilerJob& aJob, const std::function<void()>& aRun) {
  fStatus = TCompileStatus::csInit;
  try {
    aRun();
  } catch (const ECompilerAborted&) {
    fStatus = TCompileStatus::csCancelled;
    throw;
  } catch (...) {
    // Whatever passes the language compiler ends the job as failed.
    fStatus = TCompileStatus::csFailed;
    throw;
  }
  // A language compiler may absorb the abort and return normally, so a normal return does not
  // prove that the job ran through. The abort flag therefore outranks the job's own status.
  fStatus = fAborted ? TCompileStatus::csCancelled : aJob.Status();
}

void TOpenTypeCompiler::CompileFeatureSet(TOpenTypeCompilerType aType, const std::string& aSource,
                                          std::unique_ptr<TOpenTypeFeatureSet>& aOutput) {
  // Emptied before NewJob, so that a raise there does not leave the caller with the set of an
  // earlier job.
  aOutput.reset();
  std::unique_ptr<TLanguageCompilerJob> job = NewJob(aType);
  fOutput.AddStatus(std::string("Compile script"));
  RunJob(*job, [&] { job->CompileFeatureSet(aSource, aOutput); });
  if (fStatus != TCompileStatus::csSucceeded) aOutput.reset();
}

TAbstractFeatureSetLookup* TOpenTypeCompiler::CompileLookup(TOpenTypeCompilerType aType,
                                                            const TAbstractFeatureSetLookup* aLookup,
                                                            const std::string& aSource) {
  std::unique_ptr<TLanguageCompilerJob> job = NewJob(aType);
  fOutput.AddStatus(std::string("Compile lookup"));
  // Drops what an earlier lookup job staged, so that it cannot be taken for the staging of this
  // one.
  fLookupStaging.reset();
  TAbstractFeatureSetLookup* result = nullptr;
  RunJob(*job, [&] { job->CompileLookup(aSource, result, aLookup, false); });
  if (!result) return nullptr;
  if (fStatus != TCompileStatus::csSucceeded) {
    // The lookup already belongs to the feature set, so it must be deleted through the set;
    // returning nil alone would leave it there.
    fFeatureSet->DeleteLookup(result);
    return nullptr;
  }
  // Must happen before the return, since the job and its compiler are destroyed with this scope.
  fLookupStaging = job->TakeLookupStaging();
  result->CreatePrettySubTableNames(true);
  result->SortItems();
  return result;
}

// Moves the staging out: a second call answers nil until another lookup has been compiled.
std::unique_ptr<TStagedLayoutData> TOpenTypeCompiler::TakeLookupStaging() { return std::move(fLookupStaging); }

void TOpenTypeCompiler::SyntaxCheckFeatureSet(TOpenTypeCompilerType aType, const std::string& aSource) {
  std::unique_ptr<TLanguageCompilerJob> job = NewJob(aType);
  fOutput.AddStatus(std::string("Syntax check script"));
  // The set exists just to receive the result and is freed on return; the caller learns the
  // outcome from the status and the messages.
  std::unique_ptr<TOpenTypeFeatureSet> checked;
  RunJob(*job, [&] { job->CompileFeatureSet(aSource, checked); });
}

void TOpenTypeCompiler::SyntaxCheckLookup(TOpenTypeCompilerType aType, const TAbstractFeatureSetLookup* aLookup,
                                          const std::string& aSource) {
  std::unique_ptr<TLanguageCompilerJob> job = NewJob(aType);
  fOutput.AddStatus(std::string("Syntax check lookup"));
  // Checked only: the lookup, its classes and what it staged go again.
  TAbstractFeatureSetLookup* checked = nullptr;
  RunJob(*job, [&] { job->CompileLookup(aSource, checked, aLookup, true); });
}

}  // namespace vf
