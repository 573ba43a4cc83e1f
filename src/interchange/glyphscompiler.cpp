/*
 * Imports a Glyphs source into a font container, either directly or as a thread's job. Loading
 * reads the text into a tokenizer; Run then lets a parser fill the container, frees the tokenizer
 * and reports the result. Abort merely raises a flag, which the parser's check callback turns into
 * an exception; Run absorbs it and leaves a cancelled status, and the thread turns that status
 * back into an abort of the job.
 */
#include "interchange/glyphscompiler.h"

#include <algorithm>
#include <filesystem>

#include "font/fontcontainer.h"
#include "foundation/threadex.h"
#include "interchange/glyphsparser.h"

namespace vf {

namespace fs = std::filesystem;

// --- TGlyphsCompiler

TGlyphsCompiler::TGlyphsCompiler(TFontContainer& aFontContainer) : fFontContainer(aFontContainer) {}

TGlyphsCompiler::~TGlyphsCompiler() = default;

void TGlyphsCompiler::Progress(const std::string& aTitle, int32_t aProgress) {
  if (OnUpdateProgress) OnUpdateProgress(this, aTitle, aProgress);
}

void TGlyphsCompiler::Abort() {
  // The status follows at the import's next check, on its own thread.
  fAborted = true;
}

// Reached through the parser's OnCheckAbort, so the exception unwinds the parser from wherever it
// checks.
void TGlyphsCompiler::CheckAbort() {
  if (!fAborted) return;
  fStatus = TCompileStatus::csCancelled;
  throw ECompilerAborted("Compilation aborted");
}

void TGlyphsCompiler::CompileFont(const std::string& aFileName) {
  if (aFileName.empty()) throw EArgumentOutOfRangeException("No Glyphs file named");
  fPath = fs::path(aFileName).parent_path().string();
  fAsPackage = false;
  Load(aFileName);
  Run();
}

void TGlyphsCompiler::CompileFontPackage(const std::string& aFolder) {
  if (aFolder.empty()) throw EArgumentOutOfRangeException("No Glyphs package named");
  fPath = aFolder;
  fAsPackage = true;
  Load((fs::path(aFolder) / "fontinfo.plist").string());
  Run();
}

// Must come before Run, which uses the tokenizer made here. An exception at this stage reaches the
// caller without passing through BeginCompile or ReportResult.
void TGlyphsCompiler::Load(const std::string& aFileName) {
  Progress("Loading glyphs file...", 4);
  const std::string text = GlyphsReadSourceText(aFileName);
  Progress("Processing font data...", 6);
  fTokenizer = std::make_unique<TGlyphsTokenizer>();
  fTokenizer->Begin(text);
}

void TGlyphsCompiler::Run() {
  BeginCompile();
  try {
    // The inner try turns an abort into a normal return with a cancelled status; the outer one
    // passes other failures on after cleaning up and reporting. The parser, which was given the
    // tokenizer by reference, is gone before the tokenizer is freed.
    try {
      TGlyphsParser parser(*fTokenizer, &fOutput);
      parser.OnUpdateProgress = [this](TObjectEx* aSender, const std::string& aTitle, int32_t aProgress) {
        if (OnUpdateProgress) OnUpdateProgress(aSender, aTitle, aProgress);
      };
      parser.OnCheckAbort = [this] { CheckAbort(); };
      parser.SetPath(fPath);
      parser.SetAsPackage(fAsPackage);
      if (!parser.ParseFont(fFontContainer)) {
        fOutput.AddError(nullptr, std::string("Parser failed, but without an error message"));
        RaiseError("Parser failed, but without error message.");
      }
      fStatus = TCompileStatus::csSucceeded;
    } catch (const ECompilerAborted&) {
      SetCancelled();
    }
  } catch (...) {
    fTokenizer.reset();
    ReportResult();
    throw;
  }
  fTokenizer.reset();
  ReportResult();
}

// --- TGlyphsReaderThread

namespace {

TCompilerMessageKind GlyphsMessageKind(TCompilerMessageLevel aLevel) {
  switch (aLevel) {
    case TCompilerMessageLevel::cmlError: return TCompilerMessageKind::cmkError;
    case TCompilerMessageLevel::cmlWarning: return TCompilerMessageKind::cmkWarning;
    default: return TCompilerMessageKind::cmkHint;
  }
}

}  // namespace

TGlyphsReaderThread::TGlyphsReaderThread(TFontContainer& aFontContainer)
    : TGlyphsCompilerThread(aFontContainer), fCompiler(std::make_unique<TGlyphsCompiler>(aFontContainer)) {
  fCompiler->OnUpdateProgress = [this](TObjectEx*, const std::string& aTitle, int32_t aProgress) {
    UpdateProgress(aTitle, aProgress);
  };
  fCompiler->Output().SetOnMessage([this](TCompilerMessageLevel aLevel, const std::string& aMessage, int32_t aLine,
                                          int32_t aCol) {
    // The lambda captures the message by reference, so it must finish before Synchronize returns.
    // Negative positions become 0, as -1 would turn into 4294967295 when made unsigned.
    Synchronize("DoOnMessage", [&] {
      if (OnMessage)
        OnMessage(GlyphsMessageKind(aLevel), aMessage, static_cast<uint32_t>(std::max(aLine, 0)),
                  static_cast<uint32_t>(std::max(aCol, 0)));
    });
  });
}

TGlyphsReaderThread::~TGlyphsReaderThread() {
  TerminateAndWait();  // the job uses the compiler
}

void TGlyphsReaderThread::Perform() {
  if (fAsPackage)
    fCompiler->CompileFontPackage(fSource);
  else
    fCompiler->CompileFont(fSource);
  // The compiler returns normally after a cancel, so without this check the job would end as if it
  // had succeeded.
  if (fCompiler->CompileStatus() == TCompileStatus::csCancelled) RaiseAborted();
}

void TGlyphsReaderThread::Abort() {
  TProgressThreadEx::Abort();
  // The parser's checks look at the compiler's own flag, so aborting the thread has to set it too.
  fCompiler->Abort();
}

}  // namespace vf
