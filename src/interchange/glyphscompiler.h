// TGlyphsCompiler: reads one Glyphs source (a .glyphs file, or the
// fontinfo.plist of a .glyphspackage folder and its glyph files) into a font
// container and keeps the outcome as a compile status. Loading reports
// "Loading glyphs file..." at 4 and "Processing font data..." at 6, the
// import its steps from 10 to 99 titled "Parsing". Every run ends with the
// output's "Elapsed time: ..." and "Succeeded", "Failed" or "Cancelled".
// Abort (from any thread) stops the import at its next check: the status is
// then csCancelled. Any other failure passes on as its exception (the status
// stays csFailed); the container keeps what was imported.
//
// TGlyphsReaderThread: the import on a worker under the modal progress
// dialog. Progress goes through the worker's rate-limited report; every
// message of the output reaches OnMessage on the main thread, one at a time
// and in order (information and status lines as hints); Cancel ends the job
// as aborted by the user.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "featurecode/opentypecompiler.h"
#include "featurecode/otlfdcompiler.h"
#include "interchange/glyphstokenizer.h"
#include "interchange/interchangeformats.h"

namespace vf {

class TFontContainer;

class TGlyphsCompiler : public TAbstractCompiler<TGlyphsToken> {
public:
  using TOnUpdateProgress = std::function<void(TObjectEx* aSender, const std::string& aTitle, int32_t aProgress)>;

  explicit TGlyphsCompiler(TFontContainer& aFontContainer);
  ~TGlyphsCompiler() override;
  std::string ClassName() const override { return "TGlyphsCompiler"; }

  // A .glyphs file.
  void CompileFont(const std::string& aFileName);
  // A .glyphspackage folder.
  void CompileFontPackage(const std::string& aFolder);
  // May be called from another thread.
  void Abort();
  bool Aborted() const { return fAborted.load(); }
  // Raises ECompilerAborted once aborted.
  void CheckAbort();

  const std::string& Path() const { return fPath; }
  bool AsPackage() const { return fAsPackage; }
  TOnUpdateProgress OnUpdateProgress;

private:
  void Load(const std::string& aFileName);
  void Run();
  void Progress(const std::string& aTitle, int32_t aProgress);

  std::string fPath;
  bool fAsPackage = false;
  TFontContainer& fFontContainer;
  // The loaded text, streamed into tokens as the parser walks it.
  std::unique_ptr<TGlyphsTokenizer> fTokenizer;
  std::atomic<bool> fAborted{false};
};

class TGlyphsReaderThread : public TGlyphsCompilerThread {
public:
  explicit TGlyphsReaderThread(TFontContainer& aFontContainer);
  ~TGlyphsReaderThread() override;

  void Perform() override;
  void Abort() override;
  TCompileStatus CompilerStatus() const { return fCompiler->CompileStatus(); }
  TGlyphsCompiler& Compiler() const { return *fCompiler; }

private:
  std::unique_ptr<TGlyphsCompiler> fCompiler;
};

}  // namespace vf
