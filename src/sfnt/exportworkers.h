// The export workers: a desktop-font and a web-font worker, each a progress
// thread that owns its options and a TOpenTypeExporter and runs one entry
// point under the modal progress dialog; and TBaseExporter, the progress and
// abort base of the program's other exporters.
//
// The caller creates a worker with the project's export settings (an INI
// text; none: the built-in defaults), may adjust option fields, runs it,
// calls CheckStatus once it ended (on the main thread) and frees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/languagemanager.h"
#include "foundation/objectex.h"
#include "foundation/progressthread.h"

namespace vf {

// Where a failed hinting run sends the user who asks for help.
inline constexpr const char* cSupportForumAddress = "https://forum.quillstone.example/vellumforge";

class TAbstractTTFExportOptions;
class TFontContainer;
class TMemIniFile;
class TMemoryStream;
class TOpenTypeExporter;

class TAbstractFontExportThread : public TProgressThreadEx {
public:
  // Options from aExportSettings' section aSection, or the defaults without
  // settings; an exporter of aFontContainer at its selected layer whose
  // progress becomes the worker's.
  // The thread is named aName (the worker's class).
  TAbstractFontExportThread(TFontContainer& aFontContainer, const TMemIniFile* aExportSettings,
                            const std::string& aSection, const std::string& aName = "TAbstractFontExportThread");
  ~TAbstractFontExportThread() override;

  // ExportToStream into Stream() when ExportToStream is set, else
  // ExportToFile(FileName) when the options name a file, else
  // ExportToFolder(Folder). An aborted export ends the worker as aborted.
  void Perform() override;
  void Abort() override;

  bool Aborted() const;
  bool HinterFailed() const;
  // "(%.8X) %s": the hinting exit code as eight hexadecimal digits and the
  // hinting message.
  std::string HinterFailMsg() const;
  // When the export was not aborted and hinting failed: asks aAsk (a warning
  // with Yes and No) whether to visit the support forum, and opens
  // cSupportForumAddress through aOpen on Yes.
  void CheckStatus(const std::function<TMsgDlgBtn(const std::string& aQuestion)>& aAsk,
                   const std::function<void(const std::string& aAddress)>& aOpen) const;

  TAbstractTTFExportOptions& Options() const { return *fOptions; }
  TOpenTypeExporter& Exporter() const { return *fExporter; }
  TMemoryStream& Stream() const { return *fStream; }
  bool fExportToStream = false;

protected:
  std::unique_ptr<TAbstractTTFExportOptions> fOptions;
  std::unique_ptr<TMemoryStream> fStream;
  std::unique_ptr<TOpenTypeExporter> fExporter;
  TFontContainer& fFontContainer;
};

// Desktop fonts: section "options.ttf", glyphs for the desktop.
class TTrueTypeFontExportThread : public TAbstractFontExportThread {
public:
  TTrueTypeFontExportThread(TFontContainer& aFontContainer, const TMemIniFile* aExportSettings);
};

// Web fonts: section "options.woff", glyphs for the web, never legacy data
// or DSIG.
class TWoffExportThread : public TAbstractFontExportThread {
public:
  TWoffExportThread(TFontContainer& aFontContainer, const TMemIniFile* aExportSettings);
};

using TOnExportProgress = std::function<void(const std::string& aActivity, int aProgress)>;

class TBaseExporter : public TObjectEx {
public:
  std::string ClassName() const override { return "TBaseExporter"; }
  void Abort() { fAbort.store(true); }
  bool Aborted() const { return fAbort.load(); }
  void DoProgress(const std::string& aActivity, int aPosition);
  // Nothing when aCount is below 1; else the stored activity at
  // aFrom + round(aStep * (aTo - aFrom) / aCount).
  void DoProgressRange(int aFrom, int aTo, int aStep, int aCount);
  TOnExportProgress OnProgress;

protected:
  std::atomic<bool> fAbort{false};
  std::string fCurrentActivity;
};

}  // namespace vf
