// TValidationWizardForm: the "Font Validation Wizard". The user picks the
// outline tests to run over the whole font on the Settings page (their
// switches are application settings), optionally repairs what they find in
// one undoable step "Font Validation", and reads the report as a tree on
// the Report page, which saves it as UTF-16 text. The run is a
// TProblemReportGeneratorThreadEx under the controller's progress dialog;
// a run that does not end successfully leaves the wizard on Settings.
//
// Pages (tabs hidden): Introduction, Instances (never shown), Settings,
// Report; Back, Next, Cancel and Help drive them.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ui/baseform.h"

class QStyledItemDelegate;
class QTabWidget;

namespace vf {

class TRecurReportList;
class TTrueTypeFontManager;

class TValidationWizardForm : public TQSBaseForm {
  Q_OBJECT
public:
  enum TPage { pgIntroduction, pgInstances, pgSettings, pgReport };
  static constexpr int kHelpContext = 220, kHelpContextReport = 232;

  explicit TValidationWizardForm(QWidget* aOwner = nullptr);
  ~TValidationWizardForm() override;

  // The check boxes take their settings; "Interpolation issues" is offered
  // only for a font with more than one master. The Introduction page shows.
  void Initialize();
  void Finalize() {}
  // Demonstration states: 0 shows Settings with a typical choice of tests
  // and fixing on, 1 also turns fixing off and runs the validation.
  void PrepareScreenshot(int aIndex);

  TPage ActivePage() const;
  int ActiveHelpContext() const;
  const TRecurReportList& ProblemReportList() const { return *fProblemReportList; }
  // The name the save dialog proposes ("Validation Report <name>.txt").
  const std::string& SaveFileName() const { return fSaveFileName; }
  // Writes the report as text to aFileName; a failure is shown, and the
  // report stays.
  bool SaveReportAs(const std::string& aFileName);

  TTrueTypeFontManager* TheFontManager = nullptr;
  std::string TheFileName;

  QTabWidget* pcWizard;
  QCheckBox *cbDuplicateComponents, *cbEmptyComponents, *cbScaledComponents, *cbIntersectingComponents,
      *cbDuplicateContours, *cbContoursWithOneOrTwoPoints, *cbOffCurveExtremeCoordinates, *cbRedundantPoints,
      *cbDuplicateKnots, *cbIntersectingCoordinates, *cbContoursWithIncorrectDirection, *cbSuspiciousPoints,
      *cbIncompatibleLayers, *cbUnbalancedComponents;
  QCheckBox* cbFixDetectedProblems;
  QCheckBox* cbValidateAllLayers;
  QGroupBox* gbValidationTests;
  QLabel* lblSummary;
  QTreeWidget* vstReport;
  QPushButton* btnSaveAsText;
  QPushButton* btnHelp;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;

  // The save dialog (filter, default extension, overwrite prompt) started
  // with the proposed name; true with the chosen file. By default a file
  // dialog owned by the wizard.
  std::function<bool(std::string& aFileName)> fChooseSaveFile;
  // The error messages; by default a message box.
  std::function<void(const std::string& aMessage)> fShowError;
  // Help with its context; unset, Help does nothing.
  std::function<void(int aHelpContext)> fOnHelp;

protected:
  bool event(QEvent* aEvent) override;
  void showEvent(QShowEvent* aEvent) override;

private:
  // The thirteen tests Next needs one of, checked and enabled (all but
  // unbalanced components).
  std::vector<QCheckBox*> TestCheckBoxes() const;
  void ShowPage(TPage aPage);
  void UpdateButtons();
  void NextClick();
  void BackClick();
  void SaveAsTextClick();
  // Stores the switches, runs the worker, fills the summary and the tree;
  // false when the run did not end successfully.
  bool RunValidation();
  void FillTree();
  void ApplyScaling();

  std::unique_ptr<TRecurReportList> fProblemReportList;
  std::string fSaveFileName;
  QStyledItemDelegate* fRowDelegate;
};

// The Report page's summary: with fixing, the glyphs repaired and those still
// reported, or the congratulation when none is reported; without, the
// number of glyphs reported (singular or plural).
std::string ValidationSummaryText(bool aFixing, int32_t aFixGlyphs, int32_t aReported);

// The controller's hand-over: the wizard for aManager's font, owned by
// aOwner, shown modally.
void ShowValidationWizardForm(QWidget* aOwner, TTrueTypeFontManager& aManager, const std::string& aFileName);

}  // namespace vf
