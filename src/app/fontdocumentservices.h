// What the shell lends the font controller's document operations: the modal
// progress dialog for their workers, the message boxes they ask, the
// desktop that opens addresses and test pages, and a font tool that installs
// a test font for the user while it is tested.
#pragma once

#include <QWidget>

#include <map>
#include <string>

#include "tools/fonttools.h"

namespace vf {

// Installs a test font for the user while it is tested and takes it away
// again, shows the font test window, prints, and makes the glyph
// transformer's worker and the optical metrics engine; the other hand-overs
// stay those of the built-in tools.
class TShellFontTools : public TFontTools {
public:
  ~TShellFontTools() override;
  // Copies the file into a new private folder (mkdtemp, mode 0700) in the
  // user fonts folder, refreshes fontconfig's cache (fc-cache) so that other
  // programs see it, and adds it to this application's font database. A
  // file that cannot be installed raises EFontToolNotAvailable with the
  // reason, leaving nothing behind.
  void AddFontResource(const std::string& aFileName) override;
  // Undoes all of it: the folder goes with what is in it.
  void RemoveFontResource(const std::string& aFileName) override;
  // The font test window (fonttestform.h).
  void ShowFontTestForm(const std::string& aCaption, const std::string& aFontName, bool aShowColorWarning) override;
  // Printing on the shell's printer (shellprinting.cpp); the dialogs are
  // owned by the active window.
  bool ShowPrintGlyphDialog(bool aAllowSelection, TPrintGlyphOptions& aOptions) override;
  bool ShowPrintFontDialog(bool aAllowSelection, TPrintFontWhat& aWhat, TPrintOverviewOptions& aOptions) override;
  std::unique_ptr<TPrintDocument> BeginPrintDocument(const std::string& aTitle, int32_t aDotsPerInch) override;
  void PrintTextDocument(const std::string& aTitle, const std::string& aText, const std::string& aFontFamily,
                         int32_t aPointSize) override;
  // On a worker under the print abort window (printfontoverview.h); a job
  // that fails raises EFontToolNotAvailable with the reason.
  void PrintFontOverview(TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList,
                         const std::string& aFileName, const TPrintOverviewOptions& aOptions) override;
  // The composite formula dialog (documentdialogs.cpp).
  bool ShowFormulaForm(std::string& aFormula) override;
  // The glyph tool dialogs, owned by the active window: tags options
  // (tagsform.h), insert glyphs (insertglyphform.h), the glyph chooser
  // (selectcompositeglyphmemberform.h), used by (usedbyform.h) and font
  // information (fontpropertiesform.h).
  bool ShowTagsForm(TFontContainer& aFontContainer, TTagSettings& aTags) override;
  bool ShowInsertGlyphsForm(TFontContainer& aFontContainer, TInsertGlyphsChoice& aChoice) override;
  bool ShowSelectCompositeGlyphMemberForm(const TCompositeMemberRequest& aRequest,
                                          std::vector<int32_t>& aChosen) override;
  int32_t ShowUsedByForm(TFontContainer& aFontContainer, const TSelectedGlyphList& aSelectedGlyphList) override;
  bool ShowFontPropertiesForm(TFontContainer& aFontContainer, const std::string& aFileName,
                              std::vector<TTag>& aDeletedTableTags, int32_t& aSelectGlyphIndex) override;
  // The insert characters dialog (addcharactersform.h).
  bool ShowAddCharactersForm(TFontContainer& aFontContainer, int32_t aStartCodepoint,
                             std::vector<int32_t>& aCodepoints) override;
  // The font validation wizard (validationwizardform.cpp), owned by the
  // active window.
  void ShowValidationWizard(TTrueTypeFontManager& aManager, const std::string& aFileName) override;
  // The glyph transformer's worker (transformationthread.h).
  std::unique_ptr<TProgressThreadEx> NewTransformationThread(TTrueTypeFontManager& aManager,
                                                             TTransformationJob& aJob) override;
  // The optical metrics engine (tools/opticalmetrics.h).
  std::unique_ptr<TOpticalMetrics> NewOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer) override;
  // The transform wizard (transformform.h), owned by the active window.
  bool ShowTransformForm(TFontContainer& aFontContainer, int32_t aSelectedGlyphCount,
                         TTransformationJob& aJob) override;
  // The font installation wizard (fontinstallwizardform.h), likewise.
  void ShowFontInstallWizard(TVellumforgeProject* aProject) override;
  // The optical metrics worker (tools/opticalmetricsthread.h) on its own
  // engine, under the controller's progress dialog.
  bool RunOpticalMetrics(TFontContainer& aFontContainer, const TBaseLayer* aLayer,
                         const TOpticalMetricsOptions& aOptions, TCharMetricsObjectList& aList) override;

private:
  struct TTestFontInstall {
    std::string Folder;  // the private folder in the user fonts folder
    int FontId = -1;     // the application font
  };
  std::map<std::string, TTestFontInstall> fTestFonts;  // by the file handed in
};

// Runs the controller's workers under the progress dialog owned by
// aMainWindow, asks its questions and shows its errors in message boxes,
// opens addresses through the desktop, and puts the shell's font tools
// (test fonts, printing) in use.
void InstallFontDocumentServices(QWidget* aMainWindow);
// Gives the controller its defaults again, the built-in font tools too.
void RemoveFontDocumentServices();

}  // namespace vf
