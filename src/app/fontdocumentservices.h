// What the shell lends the font controller's document operations: the modal
// progress dialog for their workers, the message boxes they ask, the
// desktop that opens addresses and test pages, and a font tool that makes a
// test font usable by this process only.
#pragma once

#include <QWidget>

#include <map>
#include <string>

#include "tools/fonttools.h"

namespace vf {

// Adds a test font to this application's font database (no other program
// sees it) and takes it away again, prints, and makes the glyph
// transformer's worker and the optical metrics engine; the other hand-overs
// stay those of the built-in tools.
class TShellFontTools : public TFontTools {
public:
  ~TShellFontTools() override;
  // A file Qt cannot read raises EFontToolNotAvailable with the reason.
  void AddFontResource(const std::string& aFileName) override;
  void RemoveFontResource(const std::string& aFileName) override;
  // Printing on the shell's printer (shellprinting.cpp); the dialogs are
  // owned by the active window.
  bool ShowPrintGlyphDialog(bool aAllowSelection, TPrintGlyphOptions& aOptions) override;
  bool ShowPrintFontDialog(bool aAllowSelection, TPrintFontWhat& aWhat, TPrintOverviewOptions& aOptions) override;
  std::unique_ptr<TPrintDocument> BeginPrintDocument(const std::string& aTitle, int32_t aDotsPerInch) override;
  void PrintTextDocument(const std::string& aTitle, const std::string& aText, const std::string& aFontFamily,
                         int32_t aPointSize) override;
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
  std::map<std::string, int> fFontIds;  // file -> application font id
};

// Runs the controller's workers under the progress dialog owned by
// aMainWindow, asks its questions and shows its errors in message boxes,
// opens addresses through the desktop, and puts the shell's font tools
// (test fonts, printing) in use.
void InstallFontDocumentServices(QWidget* aMainWindow);
// Gives the controller its defaults again, the built-in font tools too.
void RemoveFontDocumentServices();

}  // namespace vf
