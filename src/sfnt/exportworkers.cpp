/*
 * Runs a font export on a worker thread and reports its progress, abort and hinting outcome. The
 * base worker builds options, then an exporter that refers to them, and Perform picks the export
 * target from both. The derived workers differ just in their settings section and the option
 * fields they fix. Abort and status queries go through the exporter, which holds that state.
 */
#include "sfnt/exportworkers.h"

#include <cstdio>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/inifile.h"
#include "foundation/rounding.h"
#include "foundation/stream.h"
#include "sfnt/exportoptions.h"
#include "sfnt/opentypeexporter.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

std::unique_ptr<TAbstractTTFExportOptions> MakeOptions(const TMemIniFile* aSettings, const std::string& aSection) {
  if (aSettings) return std::make_unique<TIniFileTTFExportOptions>(*aSettings, aSection);
  return std::make_unique<TCustomTTFExportOptions>();
}

}  // namespace

TAbstractFontExportThread::TAbstractFontExportThread(TFontContainer& aFontContainer,
                                                     const TMemIniFile* aExportSettings, const std::string& aSection,
                                                     const std::string& aName)
    : TProgressThreadEx(aName),
      fOptions(MakeOptions(aExportSettings, aSection)),
      fStream(std::make_unique<TMemoryStream>()),
      fExporter(std::make_unique<TOpenTypeExporter>(aFontContainer, *fOptions, aFontContainer.LayerInstance().Layer())),
      fFontContainer(aFontContainer) {
  // The callback captures this, which is sound because the worker owns the exporter and waits for
  // the thread before freeing it.
  fExporter->OnProgress = [this](TObjectEx*, const std::string& aActivity, int aPercentage, bool aForced) {
    UpdateProgress(aActivity, aPercentage, aForced);
  };
}

// The thread must have ended before the members go, since Perform uses the exporter, options and
// stream.
TAbstractFontExportThread::~TAbstractFontExportThread() { TerminateAndWait(); }

void TAbstractFontExportThread::Perform() {
  try {
    if (fExportToStream)
      fExporter->ExportToStream(*fStream);
    else if (!fOptions->FileName.empty())
      fExporter->ExportToFile(fOptions->FileName);
    else
      fExporter->ExportToFolder(fOptions->Folder);
  } catch (const ETTFExportAborted&) {
    // Turns the exporter's own abort exception into the thread's aborted ending; other exceptions
    // pass through unchanged.
    RaiseAborted();
  }
}

void TAbstractFontExportThread::Abort() {
  // The exporter is told first, as its flag is the one Aborted reads.
  fExporter->Abort();
  TProgressThreadEx::Abort();
}

bool TAbstractFontExportThread::Aborted() const { return fExporter->Aborted(); }

bool TAbstractFontExportThread::HinterFailed() const { return fExporter->DidHintingFail(); }

void TAbstractFontExportThread::CheckStatus(const std::function<TMsgDlgBtn(const std::string&)>& aAsk,
                                            const std::function<void(const std::string&)>& aOpen) const {
  if (Aborted() || !HinterFailed() || !aAsk) return;
  const std::string question =
      "The font file has been exported, but hinting could not be added. Do you want to go to our forum for "
      "possible solutions?\r\n\r\nThe error message was: " +
      HinterFailMsg();
  if (aAsk(question) == TMsgDlgBtn::mbYes && aOpen) aOpen(cSupportForumAddress);
}

std::string TAbstractFontExportThread::HinterFailMsg() const {
  // Eight digits and the terminator fit easily; exit code 31 comes out as "(0000001F) " before the
  // message.
  char code[16];
  std::snprintf(code, sizeof code, "%08X", fExporter->HintExitCode());
  return "(" + std::string(code) + ") " + fExporter->HintErrorMsg();
}

TTrueTypeFontExportThread::TTrueTypeFontExportThread(TFontContainer& aFontContainer,
                                                     const TMemIniFile* aExportSettings)
    : TAbstractFontExportThread(aFontContainer, aExportSettings, "options.ttf", "TTrueTypeFontExportThread") {
  // Set after the base constructor has read the settings, so these values win over the section's.
  fOptions->ExportOption = TGlyphExportOption::eoDesktop;
  fOptions->FontDestination = TFontDestination::fdDesktop;
}

TWoffExportThread::TWoffExportThread(TFontContainer& aFontContainer, const TMemIniFile* aExportSettings)
    : TAbstractFontExportThread(aFontContainer, aExportSettings, "options.woff", "TWoffExportThread") {
  fOptions->ExcludeLegacyFontData = true;
  fOptions->ExcludeDSIG = true;
  fOptions->ExportOption = TGlyphExportOption::eoWeb;
  fOptions->FontDestination = TFontDestination::fdWeb;
}

void TBaseExporter::DoProgress(const std::string& aActivity, int aPosition) {
  fCurrentActivity = aActivity;
  if (OnProgress) OnProgress(aActivity, aPosition);
}

void TBaseExporter::DoProgressRange(int aFrom, int aTo, int aStep, int aCount) {
  if (aCount < 1) return;
  // Dividing as double keeps the fraction until the rounding: from 10 to 30, step 1 of 4 reports
  // 15. Step 0 gives aFrom and step aCount gives aTo.
  if (OnProgress) OnProgress(fCurrentActivity, aFrom + Round32(double(aStep) * (aTo - aFrom) / aCount));
}

}  // namespace vf
