/*
 * Runs a modal wizard that checks every glyph of a font, optionally repairs it, and shows what
 * remains as a tree. The check boxes load from the application settings in Initialize and go back
 * there when Next leaves Settings. Next then hands them to a worker thread, which fills the report
 * list this form owns. The summary and the tree are built from that list, and the tree's items
 * keep raw pointers into it, so the two have to be emptied together. ShowPage and UpdateButtons
 * keep the buttons in step with the current page. The font manager and file name must be set
 * before Initialize.
 */
#include "app/validationwizardform.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "app/documentdialogs.h"
#include "app/dpiscaling.h"
#include "app/imagelists.h"
#include "app/problemreportgeneratorthread.h"
#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/languagemanager.h"
#include "foundation/progressthread.h"
#include "foundation/rounding.h"
#include "foundation/snippets.h"
#include "foundation/ui/controlhelpers.h"
#include "foundation/ui/guimetrics.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/glyphedit/problemreport.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// Each text pairs a lookup key with its English wording. The %d is filled in by
// ValidationSummaryText, so a reworded text has to keep it.
const TSnippetRec sValidationGenerating{"Validation.Generating", "Generating font validation report"};
const TSnippetRec sValidationFixedNumber{"Validation.FixedNumber", "%d glyphs have been (partially) fixed."};
const TSnippetRec sValidationProblemsRemaining{"Validation.ProblemsRemaining", "%d glyphs still have problems."};
const TSnippetRec sValidationFixedNone{"Validation.FixedNone", "No glyphs have been fixed."};
const TSnippetRec sValidationProblemsNone{"Validation.ProblemsNone", "Congratulations! No problems were found."};
// Kept apart from the texts above because it needs a singular and a plural form: 1 gives "1 glyph
// has problems.", 5 gives "5 glyphs have problems."
const TNumberSnippetRec sValidationProblemsNumber{"Validation.ProblemsNumber", "%d glyph has problems.",
                                                  "%d glyphs have problems."};

// Captions and patterns alternate, separated by bars: two pairs here, with text files first.
constexpr const char* kReportFilter = "Text File (*.txt)|*.txt|All Files (*.*)|*.*";
// The item data role under which a tree row keeps the pointer to its report entry. It starts above
// Qt::UserRole so that it cannot collide with Qt's own roles such as the text or the icon.
constexpr int kReportEntryRole = Qt::UserRole + 1;

// Every row of the report tree takes the tree's default node height.
class TReportRowDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Keeps the width Qt works out from the text and replaces only the height, so icons and fonts
  // cannot make rows differ. The tree is set to uniform row heights and relies on that.
  QSize sizeHint(const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override {
    QSize size = QStyledItemDelegate::sizeHint(aOption, aIndex);
    size.setHeight(fRowHeight);
    return size;
  }
  // The height at 96 dpi, 17 + 3; ApplyScaling replaces it once the form is shown.
  int fRowHeight = 20;
};

// Adds one item per entry and then recurses with that item as the parent, so the tree mirrors the
// nesting of the report. A null aParent means the top level, where items are attached to the tree
// itself. The items do not own their entries: the stored pointer is valid only as long as aList
// keeps the entry.
void AddWizardReportNodes(QTreeWidgetItem* aParent, QTreeWidget* aTree, const TRecurReportList& aList) {
  for (const auto& entry : aList.TheList) {
    auto* item = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(aTree);
    item->setText(0, QString::fromStdString(entry->DisplayString()));
    item->setData(0, kReportEntryRole, QVariant::fromValue(static_cast<void*>(entry.get())));
    const int image = entry->ImageIndex();
    // An index outside the icon list leaves the row without an icon instead of reading past the
    // list.
    if (image >= 0 && image < kIconCount) item->setIcon(0, dm().ilIcons16.Icon(image));
    AddWizardReportNodes(item, aTree, *entry);
    // Glyph and layer rows start open so that the problems below them show at once; rows of other
    // kinds stay collapsed.
    if (entry->fValidationReportType == TValidationReportType::vrtGlyph ||
        entry->fValidationReportType == TValidationReportType::vrtLayer)
      item->setExpanded(true);
  }
}

// The object name lets code find the label, and word wrap lets the long texts follow the width of
// the page.
QLabel* WrappedLabel(const char* aName, const char* aText, QWidget* aParent) {
  auto* label = new QLabel(QString::fromUtf8(aText), aParent);
  label->setObjectName(QString::fromLatin1(aName));
  label->setWordWrap(true);
  return label;
}

}  // namespace

// Picks one of four wordings. Fixing with 3 repaired and 2 reported gives "3 glyphs have been
// (partially) fixed. 2 glyphs still have problems."; with 0 repaired and 2 reported the first
// sentence becomes "No glyphs have been fixed."; with 0 and 0 it congratulates. Without fixing,
// aFixGlyphs is ignored and only the reported count is told, zero included.
std::string ValidationSummaryText(bool aFixing, int32_t aFixGlyphs, int32_t aReported) {
  if (!aFixing) return FormatNumberSnippetCount(sValidationProblemsNumber, aReported);
  // Tested before aReported, so a run that repaired something says so even when nothing is left to
  // report.
  if (aFixGlyphs > 0)
    return FormatSnippet(sValidationFixedNumber, {aFixGlyphs}) + " " +
           FormatSnippet(sValidationProblemsRemaining, {aReported});
  if (aReported > 0) return GetSnippetText(sValidationFixedNone) + " " + FormatSnippet(sValidationProblemsRemaining, {aReported});
  return GetSnippetText(sValidationProblemsNone);
}

TValidationWizardForm::TValidationWizardForm(QWidget* aOwner)
    : TQSBaseForm(aOwner), fProblemReportList(std::make_unique<TRecurReportList>()) {
  for (const TSnippetRec* snippet : {&sValidationGenerating, &sValidationFixedNumber, &sValidationProblemsRemaining,
                                     &sValidationFixedNone, &sValidationProblemsNone})
    DeclareSnippet(*snippet);
  // The counted text has its own type and so cannot join the list in the loop above.
  DeclareNumberSnippet(sValidationProblemsNumber);
  setObjectName("ValidationWizardForm");
  setWindowTitle("Font Validation Wizard");
  // Both callbacks get a working default here, and a caller may replace them after construction.
  // They capture this, so they must not be called once the form is gone.
  fChooseSaveFile = [this](std::string& aFileName) {
    return ChooseDocumentSaveFile(this, std::string(), kReportFilter, "txt", aFileName);
  };
  fShowError = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };

  auto* layout = new QVBoxLayout(this);
  pcWizard = new QTabWidget(this);
  pcWizard->setObjectName("pcWizard");

  // The four pages are added in the order of TPage. ActivePage and ShowPage convert between tab
  // index and enum without a table, so a new or moved page needs the same change in the enum.
  auto* introduction = new QWidget(pcWizard);
  introduction->setObjectName("tsIntroduction");
  auto* introLayout = new QVBoxLayout(introduction);
  QLabel* heading = WrappedLabel("lblIntroductionTitle", "Font Validation", introduction);
  QFont headingFont = heading->font();
  headingFont.setBold(true);
  headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
  heading->setFont(headingFont);
  introLayout->addWidget(heading);
  introLayout->addWidget(WrappedLabel("lblIntroduction1",
                                      "This wizard checks the outlines of every glyph of the font: its components, "
                                      "contours and points, and how the layers of the masters match.",
                                      introduction));
  introLayout->addWidget(WrappedLabel("lblIntroduction2",
                                      "Choose the tests on the next page. The wizard can also repair what it finds, "
                                      "as one step that Undo takes back; the report lists every glyph that still "
                                      "has problems and can be saved as a text file.",
                                      introduction));
  introLayout->addStretch(1);
  pcWizard->addTab(introduction, "Introduction");

  auto* instances = new QWidget(pcWizard);
  instances->setObjectName("tsInstances");
  auto* instancesLayout = new QVBoxLayout(instances);
  cbValidateAllLayers = new QCheckBox("Validate all layers", instances);
  cbValidateAllLayers->setObjectName("cbValidateAllLayers");
  cbValidateAllLayers->setChecked(true);
  instancesLayout->addWidget(cbValidateAllLayers);
  instancesLayout->addStretch(1);
  pcWizard->addTab(instances, "Instances");

  auto* settings = new QWidget(pcWizard);
  settings->setObjectName("tsSettings");
  auto* settingsLayout = new QVBoxLayout(settings);
  gbValidationTests = new QGroupBox(" Validation Tests ", settings);
  gbValidationTests->setObjectName("gbValidationTests");
  auto* grid = new QGridLayout(gbValidationTests);
  int slot = 0;
  // Creates a test's check box in the next grid cell, filling columns of seven from top to bottom:
  // slot 6 lands in row 6 of column 0, slot 7 in row 0 of column 1. The fourteen tests fill two
  // columns exactly. The order of the calls below is therefore the order on screen.
  auto box = [&](const char* aName, const char* aCaption) {
    auto* check = new QCheckBox(QString::fromUtf8(aCaption), gbValidationTests);
    check->setObjectName(QString::fromLatin1(aName));
    grid->addWidget(check, slot % 7, slot / 7);
    ++slot;
    // The clicked signal fires for the user but not for setChecked. Code that sets boxes itself,
    // as Initialize and PrepareScreenshot do, has to call UpdateButtons afterwards.
    connect(check, &QCheckBox::clicked, this, &TValidationWizardForm::UpdateButtons);
    return check;
  };
  cbDuplicateComponents = box("cbDuplicateComponents", "Duplicate components");
  cbEmptyComponents = box("cbEmptyComponents", "Empty components");
  cbScaledComponents = box("cbScaledComponents", "Scaled components");
  cbIntersectingComponents = box("cbIntersectingComponents", "Overlapping components *");
  cbIncompatibleLayers = box("cbIncompatibleLayers", "Interpolation issues");
  cbUnbalancedComponents = box("cbUnbalancedComponents", "Unbalanced components");
  cbSuspiciousPoints = box("cbSuspiciousPoints", "Suspicious points");
  cbDuplicateContours = box("cbDuplicateContours", "Duplicate contours");
  cbContoursWithOneOrTwoPoints = box("cbContoursWithOneOrTwoPoints", "Contours with one or two points");
  cbContoursWithIncorrectDirection = box("cbContoursWithIncorrectDirection", "Contours with incorrect direction");
  cbIntersectingCoordinates = box("cbIntersectingCoordinates", "Overlapping contours **");
  cbOffCurveExtremeCoordinates = box("cbOffCurveExtremeCoordinates", "Off-curve extreme coordinates");
  cbRedundantPoints = box("cbRedundantPoints", "Redundant points");
  cbDuplicateKnots = box("cbDuplicateKnots", "Duplicate knots");
  settingsLayout->addWidget(gbValidationTests);
  cbFixDetectedProblems = new QCheckBox("Fix detected problems", settings);
  cbFixDetectedProblems->setObjectName("cbFixDetectedProblems");
  connect(cbFixDetectedProblems, &QCheckBox::clicked, this, &TValidationWizardForm::UpdateButtons);
  settingsLayout->addWidget(cbFixDetectedProblems);
  settingsLayout->addStretch(1);
  settingsLayout->addWidget(
      WrappedLabel("lblFootnote1", "* Overlapping components are reported, not repaired.", settings));
  settingsLayout->addWidget(WrappedLabel(
      "lblFootnote2", "** Overlapping contours are reported, not repaired; remove the overlap to join them.", settings));
  pcWizard->addTab(settings, "Settings");

  auto* report = new QWidget(pcWizard);
  report->setObjectName("tsReport");
  auto* reportLayout = new QVBoxLayout(report);
  lblSummary = WrappedLabel("lblSummary", "", report);
  reportLayout->addWidget(lblSummary);
  vstReport = new QTreeWidget(report);
  vstReport->setObjectName("vstReport");
  vstReport->setHeaderHidden(true);
  vstReport->setColumnCount(1);
  vstReport->setUniformRowHeights(true);
  vstReport->setIconSize(QSize(16, 16));
  // The tree is the delegate's parent and deletes it; setItemDelegate does not take ownership.
  // ApplyScaling relies on the delegate being of this type.
  fRowDelegate = new TReportRowDelegate(vstReport);
  vstReport->setItemDelegate(fRowDelegate);
  reportLayout->addWidget(vstReport, 1);
  btnSaveAsText = new QPushButton("&Save as Text...", report);
  btnSaveAsText->setObjectName("btnSaveAsText");
  auto* saveRow = new QHBoxLayout;
  saveRow->addStretch(1);
  saveRow->addWidget(btnSaveAsText);
  reportLayout->addLayout(saveRow);
  pcWizard->addTab(report, "Report");
  layout->addWidget(pcWizard, 1);

  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  btnBack = new QPushButton("< &Back", this);
  btnBack->setObjectName("btnBack");
  // Created without a caption, because the caption changes with the page: "Next >" is set at the
  // end of the constructor, and NextClick and BackClick switch it later.
  btnNext = new QPushButton(this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch(1);
  buttons->addWidget(btnBack);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(btnNext, &QPushButton::clicked, this, &TValidationWizardForm::NextClick);
  connect(btnBack, &QPushButton::clicked, this, &TValidationWizardForm::BackClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The handler is looked up at the time of the click, so fOnHelp may be assigned after
  // construction. The help context follows the page shown at that moment.
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (fOnHelp) fOnHelp(ActiveHelpContext());
  });
  connect(btnSaveAsText, &QPushButton::clicked, this, &TValidationWizardForm::SaveAsTextClick);
  ApplySystemFontToControl(this, 0);
  resize(560, 460);
  btnNext->setText(QString::fromStdString(LanguageManager().GetSnippet(sGlobalTextNext)) + " >");
}

// Defined here and not in the header, where TRecurReportList is only declared: the unique_ptr
// needs the complete type to delete the list.
TValidationWizardForm::~TValidationWizardForm() = default;

// Unbalanced components is left out because UpdateButtons enables it only while interpolation
// issues is on. It can never be the one active test, so it would not change the answer.
std::vector<QCheckBox*> TValidationWizardForm::TestCheckBoxes() const {
  return {cbDuplicateComponents,        cbEmptyComponents,         cbScaledComponents,
          cbIntersectingComponents,     cbDuplicateContours,       cbContoursWithOneOrTwoPoints,
          cbOffCurveExtremeCoordinates, cbRedundantPoints,         cbDuplicateKnots,
          cbIntersectingCoordinates,    cbContoursWithIncorrectDirection, cbSuspiciousPoints,
          cbIncompatibleLayers};
}

// Setting the boxes does not update the buttons; the closing ShowPage does that once all the
// states are in place.
void TValidationWizardForm::Initialize() {
  const TAppSettings& settings = AppSettings();
  cbDuplicateComponents->setChecked(settings.TestDuplicateComponents);
  cbEmptyComponents->setChecked(settings.TestEmptyComponents);
  cbScaledComponents->setChecked(settings.TestScaledComponents);
  cbIntersectingComponents->setChecked(settings.TestIntersectingComponents);
  cbDuplicateContours->setChecked(settings.TestDuplicateContours);
  cbContoursWithOneOrTwoPoints->setChecked(settings.TestContoursWithOneOrTwoPoints);
  cbOffCurveExtremeCoordinates->setChecked(settings.TestOffCurveExtremeCoordinates);
  cbRedundantPoints->setChecked(settings.TestRedundantPoints);
  cbDuplicateKnots->setChecked(settings.TestDuplicateKnots);
  cbIntersectingCoordinates->setChecked(settings.TestIntersectingCoordinates);
  cbContoursWithIncorrectDirection->setChecked(settings.TestContoursWithIncorrectDirection);
  cbSuspiciousPoints->setChecked(settings.TestSuspiciousPoints);
  cbIncompatibleLayers->setChecked(settings.TestIncompatibleLayers);
  cbUnbalancedComponents->setChecked(settings.TestUnbalancedComponents);
  cbFixDetectedProblems->setChecked(settings.TestFixDetectedProblems);
  // Interpolation needs at least two masters to compare. Without a font manager the test is
  // disabled as for a single master. The box keeps its check mark while disabled, so the user's
  // stored choice is not lost.
  const bool masters = TheFontManager && TheFontManager->FontContainer().FontMasters().Count() > 1;
  EnableControlTree(cbIncompatibleLayers, masters);
  // The tab strip is hidden, so pages change only through the buttons, and the form gives up 20
  // pixels of height with it.
  SetAllTabsVisible(*pcWizard, false);
  resize(width(), height() - 20);
  ShowPage(pgIntroduction);
}

// Relies on the tabs having been added in enum order: index 0 is pgIntroduction, index 3 is
// pgReport.
TValidationWizardForm::TPage TValidationWizardForm::ActivePage() const {
  return static_cast<TPage>(pcWizard->currentIndex());
}

int TValidationWizardForm::ActiveHelpContext() const {
  return ActivePage() == pgReport ? kHelpContextReport : kHelpContext;
}

// The page has to change first, because UpdateButtons asks ActivePage which rules apply.
void TValidationWizardForm::ShowPage(TPage aPage) {
  pcWizard->setCurrentIndex(aPage);
  UpdateButtons();
}

// Derives the enabled states from the page and the boxes alone, so it can be called at any time
// and as often as needed. Cancel is not handled here; NextClick and BackClick switch it.
void TValidationWizardForm::UpdateButtons() {
  // Unbalanced components depends on interpolation issues being both available and chosen. Turning
  // that off greys this box but keeps its check mark for later.
  EnableControlTree(cbUnbalancedComponents, cbIncompatibleLayers->isEnabled() && cbIncompatibleLayers->isChecked());
  const TPage page = ActivePage();
  bool next = true;
  // Only Settings can block Next. With one master and just interpolation issues ticked, no test
  // counts and Next stays grey; ticking duplicate components enables it.
  if (page == pgSettings) {
    next = false;
    // A test the font cannot have (interpolation with one master) counts
    // as off.
    for (QCheckBox* test : TestCheckBoxes()) next = next || (test->isChecked() && test->isEnabled());
  }
  btnNext->setEnabled(next);
  btnBack->setEnabled(page != pgIntroduction);
}

// What Next does depends on the page: Introduction goes straight to Settings, Settings runs the
// validation, and Report closes the dialog as accepted.
void TValidationWizardForm::NextClick() {
  switch (ActivePage()) {
    case pgIntroduction:
    case pgInstances:
      ShowPage(pgSettings);
      break;
    case pgSettings:
      try {
        // False means no font manager, or a cancelled or failed run. The wizard then stays on
        // Settings with the choices intact, so the user can try again.
        if (!RunValidation()) return;
      } catch (const std::exception& e) {
        // The run itself reports through the progress dialog; what fails
        // around it (the font's listeners, say) is told here.
        fProblemReportList->Clear();
        // The tree goes with the list, since its items would otherwise point at deleted entries.
        vstReport->clear();
        if (fShowError) fShowError(e.what());
        return;
      }
      // Reached only after a successful run. Next turns into Close and Cancel is disabled;
      // BackClick has to undo both when the user returns to Settings.
      ShowPage(pgReport);
      btnCancel->setEnabled(false);
      btnNext->setText(QString::fromStdString(GetSnippetText(sGlobalMsgDlgClose)));
      break;
    case pgReport:
      accept();
      break;
  }
}

// Goes back from Settings to Introduction, passing over Instances just as NextClick does. Leaving
// Report does not empty it; the next run does.
void TValidationWizardForm::BackClick() {
  switch (ActivePage()) {
    case pgIntroduction: break;
    case pgInstances:
    case pgSettings:
      ShowPage(pgIntroduction);
      break;
    case pgReport:
      ShowPage(pgSettings);
      btnCancel->setEnabled(true);
      // The same caption the constructor sets, replacing "Close"; the two have to stay alike.
      btnNext->setText(QString::fromStdString(LanguageManager().GetSnippet(sGlobalTextNext)) + " >");
      break;
  }
}

bool TValidationWizardForm::RunValidation() {
  TAppSettings& settings = AppSettings();
  // The choices are stored before anything can stop the run, so they survive a cancelled one. The
  // plain check marks are saved, even of disabled boxes: validating a font with one master does
  // not switch off interpolation issues for the next font.
  settings.TestDuplicateComponents = cbDuplicateComponents->isChecked();
  settings.TestEmptyComponents = cbEmptyComponents->isChecked();
  settings.TestScaledComponents = cbScaledComponents->isChecked();
  settings.TestIntersectingComponents = cbIntersectingComponents->isChecked();
  settings.TestDuplicateContours = cbDuplicateContours->isChecked();
  settings.TestContoursWithOneOrTwoPoints = cbContoursWithOneOrTwoPoints->isChecked();
  settings.TestOffCurveExtremeCoordinates = cbOffCurveExtremeCoordinates->isChecked();
  settings.TestRedundantPoints = cbRedundantPoints->isChecked();
  settings.TestDuplicateKnots = cbDuplicateKnots->isChecked();
  settings.TestIntersectingCoordinates = cbIntersectingCoordinates->isChecked();
  settings.TestContoursWithIncorrectDirection = cbContoursWithIncorrectDirection->isChecked();
  settings.TestSuspiciousPoints = cbSuspiciousPoints->isChecked();
  settings.TestIncompatibleLayers = cbIncompatibleLayers->isChecked();
  settings.TestUnbalancedComponents = cbUnbalancedComponents->isChecked();
  settings.TestFixDetectedProblems = cbFixDetectedProblems->isChecked();

  // Empties the results of the previous run first. Between these two lines the tree's pointers are
  // stale, which is harmless only because nothing reads them before the tree is cleared too.
  fProblemReportList->Clear();
  vstReport->clear();
  if (!TheFontManager) return false;

  // The worker writes its findings into the form's own list, so the list has to outlive the
  // worker.
  auto worker = TThreadEx::New<TProblemReportGeneratorThreadEx>(*TheFontManager, *fProblemReportList);
  // The builder belongs to the worker. This reference ends with worker.reset() below, so whatever
  // is needed later is copied out before that.
  TProblemReportBuilder& builder = worker->ProblemReportBuilder();
  builder.ValidateAllLayers = true;
  builder.TestDuplicateComponents = cbDuplicateComponents->isChecked();
  builder.TestEmptyComponents = cbEmptyComponents->isChecked();
  builder.fTestScaledComponents = cbScaledComponents->isChecked();
  builder.TestDuplicateContours = cbDuplicateContours->isChecked();
  builder.TestContoursWithOneOrTwoPoints = cbContoursWithOneOrTwoPoints->isChecked();
  builder.TestOffCurveExtremeCoordinates = cbOffCurveExtremeCoordinates->isChecked();
  builder.TestRedundantPoints = cbRedundantPoints->isChecked();
  builder.TestSuspiciousPoints = cbSuspiciousPoints->isChecked();
  builder.TestDuplicateKnots = cbDuplicateKnots->isChecked();
  builder.TestIntersectingContours = cbIntersectingCoordinates->isChecked();
  builder.TestIntersectingComponents = cbIntersectingComponents->isChecked();
  builder.TestContoursWithIncorrectDirection = cbContoursWithIncorrectDirection->isChecked();
  // Unlike the stored settings, the run takes these two tests only when their boxes are enabled as
  // well. A ticked but greyed box must not start a test the font cannot have.
  builder.fTestIncompatibleLayers = cbIncompatibleLayers->isEnabled() && cbIncompatibleLayers->isChecked();
  builder.fTestUnbalancedComponents = cbUnbalancedComponents->isEnabled() && cbUnbalancedComponents->isChecked();
  builder.FixValidations = cbFixDetectedProblems->isChecked();
  // Has no box in the wizard; it comes straight from the application settings.
  builder.fLocalExtremeCoordinatesDetection = settings.LocalExtremeCoordinatesDetection;

  // Copied now because the summary needs it after the worker, and the builder with it, is gone.
  const bool fixing = builder.FixValidations;
  TActionStatus status;
  // Shows the progress dialog while the worker runs and leaves the outcome in status. The lines
  // after it must not run before the worker is done.
  TTrueTypeFontManager::RunProgressWorker(*worker, GetSnippetText(sValidationGenerating), status);
  // Read before the worker is released. The bracket on the font is then ended whether or not the
  // run succeeded, and only after that is the worker destroyed.
  const int32_t fixGlyphs = worker->FixGlyphs();
  worker->EndFontBracket();
  worker.reset();
  if (!status.IsSuccessful()) {
    // A cancelled or failed run's partial report is not shown.
    fProblemReportList->Clear();
    // The tree is still empty from the start of the run, so clearing the list is enough.
    return false;
  }

  // The count is that of the list's top-level entries, not of the single problems nested below
  // them.
  lblSummary->setText(QString::fromStdString(
      ValidationSummaryText(fixing, fixGlyphs, fProblemReportList->Count())));
  // Proposes a name from the font's file without its folder and last extension:
  // "/fonts/My.Sans.ttf" gives "Validation Report My.Sans.txt".
  fSaveFileName = "Validation Report " +
                  QFileInfo(QString::fromStdString(TheFileName)).completeBaseName().toStdString() + ".txt";
  FillTree();
  return true;
}

// Rebuilds the whole tree from the list. Updates are off meanwhile, so a long report is painted
// once and not row by row; they must be turned on again or the tree would stay blank.
void TValidationWizardForm::FillTree() {
  vstReport->setUpdatesEnabled(false);
  vstReport->clear();
  AddWizardReportNodes(nullptr, vstReport, *fProblemReportList);
  vstReport->setUpdatesEnabled(true);
}

// Failure is passed to fShowError with the writer's message and returned as false; the list is
// only read.
bool TValidationWizardForm::SaveReportAs(const std::string& aFileName) {
  std::string error;
  if (SaveReportToTextFile(*fProblemReportList, aFileName, error)) return true;
  if (fShowError) fShowError(error);
  return false;
}

void TValidationWizardForm::SaveAsTextClick() {
  // The dialog works on a copy, so cancelling leaves the proposed name as it was.
  std::string name = fSaveFileName;
  if (!fChooseSaveFile || !fChooseSaveFile(name)) return;
  SaveReportAs(name);
  // Only the file name is kept for the next proposal, without the folder: "/home/docs/check.txt"
  // becomes "check.txt".
  fSaveFileName = QFileInfo(QString::fromStdString(name)).fileName().toStdString();
}

// State 1 builds on state 0: it clicks Next, which runs the validation only if Settings is already
// showing. On Introduction the same click would merely turn the page. Other indexes only move the
// focus.
void TValidationWizardForm::PrepareScreenshot(int aIndex) {
  switch (aIndex) {
    case 0:
      ShowPage(pgSettings);
      // Suspicious points, interpolation issues and unbalanced components are in neither list and
      // keep their current state.
      for (QCheckBox* check : {cbDuplicateComponents, cbEmptyComponents, cbScaledComponents, cbDuplicateContours,
                               cbContoursWithIncorrectDirection, cbFixDetectedProblems})
        check->setChecked(true);
      for (QCheckBox* check : {cbIntersectingComponents, cbContoursWithOneOrTwoPoints, cbOffCurveExtremeCoordinates,
                               cbRedundantPoints, cbDuplicateKnots, cbIntersectingCoordinates})
        check->setChecked(false);
      UpdateButtons();
      break;
    case 1:
      cbFixDetectedProblems->setChecked(false);
      // Needed before the click: setChecked does not trigger it, and click() does nothing on a
      // disabled button.
      UpdateButtons();
      btnNext->click();
      break;
    default: break;
  }
  btnNext->setFocus();
}

// Fits icons and row height to the current screen. The height is 17 pixels scaled by dpi plus a
// fixed 3: 96 dpi gives 20, 192 dpi gives 37.
void TValidationWizardForm::ApplyScaling() {
  const int percent = ScalePercentOf(this);
  ApplyImageListsToForm(this, dm().GetScaledIcons(percent, true), dm().GetScaledIcons(percent, false));
  static_cast<TReportRowDelegate*>(fRowDelegate)->fRowHeight = Round32(17.0 * logicalDpiY() / 96) + 3;
  // The tree cannot notice a changed field of its delegate, so it has to be told to lay out its
  // rows again.
  vstReport->doItemsLayout();
}

// Scaling waits until the form is shown, when the screen it appears on is known.
void TValidationWizardForm::showEvent(QShowEvent* aEvent) {
  TQSBaseForm::showEvent(aEvent);
  ApplyScaling();
}

// Repeats the scaling when the window moves to another screen. The base class handles the event
// first, and its result is returned unchanged.
bool TValidationWizardForm::event(QEvent* aEvent) {
  const bool handled = TQSBaseForm::event(aEvent);
  if (aEvent->type() == QEvent::ScreenChangeInternal) ApplyScaling();
  return handled;
}

// The form lives on the stack and exec blocks, so aManager only has to stay alive for this call.
// The manager and file name go in before Initialize, which counts the font's masters.
void ShowValidationWizardForm(QWidget* aOwner, TTrueTypeFontManager& aManager, const std::string& aFileName) {
  TValidationWizardForm form(aOwner);
  form.TheFontManager = &aManager;
  form.TheFileName = aFileName;
  form.Initialize();
  if (form.exec() == QDialog::Accepted) form.Finalize();
}

}  // namespace vf
