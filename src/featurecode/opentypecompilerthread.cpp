/*
 * Runs one front end job on a worker thread and ties the two together. The constructor links the
 * front end's progress and abort check to the thread and opens an update on the feature set's
 * font. Perform copies the public job fields to the front end, runs one of four actions and turns
 * a cancelled job into the thread's own abort. The results wait in members, and the accessors
 * release them by the final status, so they are to be called after the job has ended.
 */
#include "featurecode/opentypecompilerthread.h"

#include "font/fontcontainer.h"
#include "font/stagedlayoutdata.h"
#include "layout/opentypefeatureset.h"

namespace vf {

TOpenTypeCompilerThread::TOpenTypeCompilerThread(TOpenTypeFeatureSet* aFeatureSet, TFontContainer* aFontContainer)
    : TProgressThreadEx("TOpenTypeCompilerThread"),
      fOpenTypeCompiler(std::make_unique<TOpenTypeCompiler>(aFeatureSet)),
      fFontContainer(aFontContainer),
      fFeatureSetInput(aFeatureSet) {
  fOpenTypeCompiler->fOnUpdateProgress = [this](const std::string& aText, int32_t aProgress) {
    UpdateProgress(aText, aProgress);
  };
  // Lets an abort known just to the thread reach the compiler too, since the front end asks here
  // at each of its checks.
  fOpenTypeCompiler->fOnCheckAbort = [this] { return Aborted(); };
  // The font is remembered so that the destructor closes the update on the very font it was opened
  // on. It is the feature set's font, not aFontContainer; without a set no update is opened.
  fBracketFont = aFeatureSet ? aFeatureSet->fFontContainer : nullptr;
  if (fBracketFont) fBracketFont->BeginUpdate();
}

TOpenTypeCompilerThread::~TOpenTypeCompilerThread() {
  // Waiting comes first also because the update may close only once the job has stopped changing
  // the font.
  TerminateAndWait();  // the job uses the members below
  if (fBracketFont) fBracketFont->EndUpdate();
}

// A set left by a job that did not succeed is freed here. The move empties the member, so a second
// call answers nil.
std::unique_ptr<TOpenTypeFeatureSet> TOpenTypeCompilerThread::TakeFeatureSetOutput() {
  if (CompilerStatus() != TCompileStatus::csSucceeded) fFeatureSetOutput.reset();
  return std::move(fFeatureSetOutput);
}

TAbstractFeatureSetLookup* TOpenTypeCompilerThread::LookupOutput() const {
  return CompilerStatus() == TCompileStatus::csSucceeded ? fLookupOutput : nullptr;
}

std::unique_ptr<TStagedLayoutData> TOpenTypeCompilerThread::TakeLookupStaging() {
  // Taken from the front end in either case, so that the staging of an unsuccessful job is freed
  // here and does not linger there.
  std::unique_ptr<TStagedLayoutData> staging = fOpenTypeCompiler->TakeLookupStaging();
  if (CompilerStatus() != TCompileStatus::csSucceeded) staging.reset();
  return staging;
}

void TOpenTypeCompilerThread::Forward(TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                      int32_t aCol) {
  // The closure holds references to the parameters, which is valid because the synchronized call
  // returns after the closure has run.
  Synchronize("DoOnMessage", [&] {
    if (fOnMessage) fOnMessage(aLevel, aMessage, aLine, aCol);
  });
}

void TOpenTypeCompilerThread::Abort() {
  TProgressThreadEx::Abort();
  // Sets the front end's own flag as well, so that the job ends as cancelled even if no further
  // abort check is reached.
  fOpenTypeCompiler->Abort();
}

void TOpenTypeCompilerThread::ExecuteDirect() { Execute(); }

void TOpenTypeCompilerThread::Perform() {
  TOpenTypeCompiler& compiler = *fOpenTypeCompiler;
  // Must precede the compile call, because the front end passes its message handler to the
  // language compiler when it makes the job.
  compiler.fOutput.SetOnMessage([this](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                       int32_t aCol) { Forward(aLevel, aMessage, aLine, aCol); });
  // Only ever adds the option: with the flag off, a choice made directly through Compiler() stays
  // as it is.
  if (fIgnoreUnknownGlyphs) compiler.fOptions.Include(TOTLFCompilerOption::loMissingGlyphIsWarning);
  compiler.fUseGlyphIds = fUseGlyphIds;
  compiler.fCaseSensitive = fCaseSensitive;
  compiler.fFEAPath = fFEAPath;
  compiler.fFontContainer = fFontContainer;
  compiler.fKeepLookupStaging = fKeepLookupStaging;
  fFeatureSetOutput.reset();
  fLookupOutput = nullptr;
  try {
    switch (fCompilerAction) {
      case TCompilerAction::caCompileScript:
        UpdateProgress("Compiling script...", 0, true);
        compiler.CompileFeatureSet(fCompilerType, fScript, fFeatureSetOutput);
        break;
      case TCompilerAction::caCompileLookup:
        UpdateProgress("Compiling lookup...", 0, true);
        fLookupOutput = compiler.CompileLookup(fCompilerType, fLookupInput, fScript);
        break;
      case TCompilerAction::caSyntaxCheckScript:
        UpdateProgress("Syntax check script...", 0, true);
        compiler.SyntaxCheckFeatureSet(fCompilerType, fScript);
        break;
      case TCompilerAction::caSyntaxCheckLookup:
        UpdateProgress("Syntax check lookup...", 0, true);
        compiler.SyntaxCheckLookup(fCompilerType, fLookupInput, fScript);
        break;
    }
  } catch (const ECompilerAborted&) {
    // Translates the front end's exception into the abort that the worker base class understands;
    // otherwise a cancelled job would look like an error.
    RaiseAborted();
  }
  // A script job absorbs its abort; it still ends as cancelled, not as done.
  if (compiler.CompileStatus() == TCompileStatus::csCancelled) RaiseAborted();
  UpdateProgress("Done.", 100, true);
}

}  // namespace vf
