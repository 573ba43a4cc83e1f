/*
 * Runs the outline checks on the shown layer and presents the findings as a tree, with actions to
 * repair, save and jump to them. SetData takes over the active window's glyph and layer and ends
 * in UpdateState, which decides the caption, the enabled actions and, in real time, whether to
 * validate. Validate fills the report and rebuilds the tree, whose items point into that report,
 * so the two have to change together. The display switches live in the application settings, and
 * the check marks are read back from there.
 */
#include "ui/glyphedit/validationframe.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QMessageBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>


#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/progressthread.h"
#include "foundation/snippets.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/activeforminfo.h"
#include "ui/glyphedit/controllerglyph.h"
#include "ui/glyphedit/glypheditorhosts.h"
#include "ui/glyphedit/panellayer.h"
#include "ui/glyphedit/problemreport.h"

namespace vf {

namespace {

const TSnippetRec sValidationSkipped{"Panels.ValidationSkipped", "Validation Skipped (too complex)"};
const TSnippetRec sValidationAuto{"Panels.ValidationAuto", "Auto Validation"};
const TSnippetRec sValidationManual{"Panels.ValidationManual", "Manual Validation"};
const TSnippetRec sValidationCaption{"Panels.Validation", "Validation"};

constexpr int kReportEntryRole = Qt::UserRole + 1;

// The report tree: says so in its empty area when there is nothing to read.
class TValidationReportTree : public QTreeWidget {
public:
  TValidationReportTree(TFrameValidation& aFrame, QWidget* aParent) : QTreeWidget(aParent), fFrame(aFrame) {}

protected:
  // The base class paints first, so the message lies on top of the empty tree. The painter opens
  // on the viewport, because a scroll area's content is drawn there and not on the widget itself.
  void paintEvent(QPaintEvent* aEvent) override {
    QTreeWidget::paintEvent(aEvent);
    const QString text = QString::fromStdString(fFrame.EmptyTreeText());
    if (text.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area(0, 4, viewport()->width(), fontMetrics().height() + 4);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, text);
  }

private:
  TFrameValidation& fFrame;
};

// Copies the entries depth first; a null aParent makes top-level items, and each recursion passes
// the new item as parent.
void AddReportNodes(QTreeWidgetItem* aParent, QTreeWidget* aTree, const TRecurReportList& aList) {
  for (const auto& entry : aList.TheList) {
    auto* item = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(aTree);
    item->setText(0, QString::fromStdString(entry->DisplayString()));
    // The item holds a bare pointer while the report owns the entry. Clearing the report leaves
    // such pointers dangling until the tree is cleared or rebuilt.
    item->setData(0, kReportEntryRole, QVariant::fromValue(static_cast<void*>(entry.get())));
    AddReportNodes(item, aTree, *entry);
  }
}

}  // namespace

TFrameValidation::TFrameValidation(QWidget* aParent)
    : TToolPanelFrame(aParent, "FrameValidation1", std::string()), fProblemReport(std::make_unique<TRecurReportList>()) {
  for (const TSnippetRec* snippet : {&sValidationSkipped, &sValidationAuto, &sValidationManual, &sValidationCaption})
    DeclareSnippet(*snippet);
  QVBoxLayout* layout = UseWholeFrame();
  tbValidation = new QToolBar(this);
  tbValidation->setObjectName(QStringLiteral("tbValidation"));
  tbValidation->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Each call also appends to the toolbar, so the order of the calls below is the order of the
  // buttons.
  auto action = [this](const char* aName, const char* aCaption, const char* aHint, const char* aImage,
                       bool aCheckable) {
    QAction* a = NewPanelAction(aName, aCaption, aHint, aImage, aCheckable);
    tbValidation->addAction(a);
    return a;
  };
  acRealTime = action("acRealTime", "Enable Real-Time", "Enable real-time glyph validation", "Execute", true);
  acRefresh = action("acRefresh", "Refresh", "Revalidate", "Refresh", false);
  acSave = action("acSave", "Save", "Save validation report", "Save-Details", false);
  tbValidation->addSeparator();
  acShowIntersecting = action("acShowIntersecting", "Show Intersecting", "Show intersecting components and contours",
                              "Validation-Show-Intersecting", true);
  acShowWarningPoints = action("acShowWarningPoints", "Show Warning Points", "Show warning points",
                               "Validation-Show-Warning-Points", true);
  tbValidation->addSeparator();
  acCorrectContourDirection = action("acCorrectContourDirection", "Correct Contour Directions",
                                     "Correct contour direction", "Validation-Correct-Contour-Directions-1", false);
  acRemoveDuplicates = action("acRemoveDuplicates", "Remove Duplicate Components",
                              "Remove duplicate components and contours", "Validation-Remove-Duplicates", false);
  acRemoveEmptyElements =
      action("acRemoveEmptyElements", "Remove Empty Elements",
             "Remove empty components and contours with one and two points", "Validation-Remove-Marginal", false);
  acRemoveRedundantPoints = action("acRemoveRedundantPoints", "Remove Redundant Points", "Remove redundant points",
                                   "Validation-Remove-Redundant-Points", false);
  acAddOnCurveExtremes = action("acAddOnCurveExtremes", "Add On-Curve Extremes", "Add on-curve extremes",
                                "Validation-Add-On-Curve_Extremes", false);
  acFixDuplicateKnots = action("acFixDuplicateKnots", "Fix Duplicate Knots", "Fix duplicate knots",
                               "Validation-Fix-Duplicate-Knots", false);
  layout->addWidget(tbValidation);

  vstGlyphValidation = new TValidationReportTree(*this, this);
  vstGlyphValidation->setObjectName(QStringLiteral("vstGlyphValidation"));
  vstGlyphValidation->setHeaderHidden(true);
  vstGlyphValidation->setColumnCount(1);
  vstGlyphValidation->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(vstGlyphValidation, 1);
  // The entry is read from the selection, not from the signal's item, and an empty selection does
  // nothing.
  connect(vstGlyphValidation, &QTreeWidget::itemDoubleClicked, this, [this] {
    const QList<QTreeWidgetItem*> selected = vstGlyphValidation->selectedItems();
    if (selected.isEmpty()) return;
    if (auto* entry = static_cast<const TRecurReportList*>(selected.first()->data(0, kReportEntryRole).value<void*>()))
      ShowEntryInGlyphWindow(*entry);
  });

  // The switches listen to triggered, not toggled: UpdateState calls setChecked, which emits
  // toggled but not triggered. With toggled, refreshing the check marks would run these handlers
  // again. Switching real time on validates at once through UpdateState.
  connect(acRealTime, &QAction::triggered, this, [this](bool aChecked) {
    AppSettings().EnableGlyphProblemDetection = aChecked;
    if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
    UpdateState();
  });
  // A refresh validates even a layer that UpdateState skips as too complex; UpdateState then puts
  // the skipped caption back. It must come last here, since it also enables saving according to
  // the new report.
  connect(acRefresh, &QAction::triggered, this, [this] {
    if (fGlyph && fLayer) {
      SetPanelCaption(GetSnippetText(sValidationManual));
      Validate();
    } else {
      ClearReport();
    }
    UpdateState();
  });
  connect(acSave, &QAction::triggered, this, [this] { SaveReport(); });
  connect(acShowIntersecting, &QAction::triggered, this, [this](bool aChecked) {
    AppSettings().ShowIntersections = aChecked;
    if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
  });
  connect(acShowWarningPoints, &QAction::triggered, this, [this](bool aChecked) {
    AppSettings().ShowWarningPoints = aChecked;
    if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
  });
  connect(acCorrectContourDirection, &QAction::triggered, this,
          [this] { RunRepair(&TTrueTypeFontManager::ActionOutlineCorrectContourDirections); });
  connect(acRemoveDuplicates, &QAction::triggered, this,
          [this] { RunRepair(&TTrueTypeFontManager::ActionOutlineRemoveDuplicateElements); });
  connect(acRemoveEmptyElements, &QAction::triggered, this,
          [this] { RunRepair(&TTrueTypeFontManager::ActionOutlineRemoveMarginalElements); });
  connect(acRemoveRedundantPoints, &QAction::triggered, this,
          [this] { RunRepair(&TTrueTypeFontManager::ActionOutlineRemoveRedundantPoints); });
  connect(acAddOnCurveExtremes, &QAction::triggered, this,
          [this] { RunRepair(&TTrueTypeFontManager::ActionOutlineAddOnCurveExtremes); });
  connect(acFixDuplicateKnots, &QAction::triggered, this,
          [this] { RunRepair(&TTrueTypeFontManager::ActionOutlineFixDuplicateKnots); });
  // Has to stay at the end: it touches the actions and the tree, whose pointers have no value
  // until they are created above. With no layer yet, it sets the plain caption and an empty
  // report.
  UpdateState();
}

// Defined here because the header only forward-declares TRecurReportList and TLayerInstance, and
// the unique_ptr members need the complete types to delete them.
TFrameValidation::~TFrameValidation() = default;

void TFrameValidation::SetData(TActiveFormInfo& aInfo) {
  CountSetData();
  fFontManager = aInfo.FontManager();
  // Stays null for any window that is not a glyph window, which makes ShowEntryInGlyphWindow do
  // nothing.
  fFrameGlyph = aInfo.IsGlyph() ? aInfo.fFrameGlyph : nullptr;
  fGlyph = aInfo.SelectedGlyph();
  // A font window counts its selected glyphs, while a glyph window gives 1 with a valid glyph and
  // 0 otherwise. Only a font window can therefore exceed 1, the threshold at which UpdateState
  // offers every repair.
  if (aInfo.IsFont() && fFontManager)
    fSelectionCount = fFontManager->SelectedGlyphList().Count();
  else
    fSelectionCount = aInfo.IsGlyph() && fFrameGlyph && fFrameGlyph->ValidGlyph() ? 1 : 0;
  // fLayer may point into the old instance, so nothing may use it between this reset and the
  // assignment below.
  fLayerInstance.reset();
  fLayer = fGlyph && fFontManager ? ShownGlyphLayer(*fFontManager, *fGlyph, fLayerInstance) : nullptr;
  UpdateState();
}

void TFrameValidation::ShowEntryInGlyphWindow(const TRecurReportList& aEntry) {
  if (!fFrameGlyph) return;
  TControllerGlyph* controller = fFrameGlyph->Controller();
  if (!controller) return;
  // The host can be null when no callback is set and the window does not implement the interface.
  // A contour or point is then still selected, just without zooming, but a coordinate cannot be
  // shown.
  IControllerGlyphActions* host =
      OnGlyphWindowHost ? OnGlyphWindowHost(*fFrameGlyph) : dynamic_cast<IControllerGlyphActions*>(fFrameGlyph);
  constexpr double kEntryZoom = 5;
  // The kind decides which fields count. ElementIndex and PointIndex default to 0, which is also a
  // usable index, so they cannot tell by themselves that an entry refers to nothing.
  switch (aEntry.HasValidData) {
    case TValidationDetailType::dtElement:
      controller->SelectAndCenterContour(aEntry.ElementIndex);
      break;
    case TValidationDetailType::dtPoint:
      // Zooming comes before centring so that the centring works at the final scale.
      if (host) host->SetActualZoomFactor(kEntryZoom, true);
      controller->SelectAndCenterPoint(aEntry.ElementIndex, aEntry.PointIndex);
      break;
    case TValidationDetailType::dtCoordinate:
      if (host) {
        host->SetActualZoomFactor(kEntryZoom, true);
        host->CenterCoordinate({static_cast<float>(aEntry.Coordinate.X), static_cast<float>(aEntry.Coordinate.Y)});
      }
      break;
    case TValidationDetailType::dtUnknown:
      break;
  }
}

void TFrameValidation::StyleChanged() {
  ApplyToolbarStyle(tbValidation);
  vstGlyphValidation->viewport()->update();
}

// Appends the glyph's name, as in "Manual Validation (A)" for a glyph displayed as A, and titles
// the nearest dock above the panel. aText may be fPanelCaption itself, so it must not be read
// after the name is appended.
void TFrameValidation::SetPanelCaption(const std::string& aText) {
  fPanelCaption = aText;
  if (fGlyph) fPanelCaption += " (" + fGlyph->DisplayName() + ")";
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* dock = qobject_cast<QDockWidget*>(w)) {
      dock->setWindowTitle(QString::fromStdString(fPanelCaption));
      break;
    }
  }
}

// Runs Validate in real time, so Validate must not call back into it.
void TFrameValidation::UpdateState() {
  TAppSettings& settings = AppSettings();
  acShowIntersecting->setEnabled(fLayer != nullptr);
  acShowWarningPoints->setEnabled(fLayer != nullptr);
  acRealTime->setChecked(settings.EnableGlyphProblemDetection);
  acShowIntersecting->setChecked(settings.ShowIntersections);
  acShowWarningPoints->setChecked(settings.ShowWarningPoints);
  const bool realTime = settings.EnableGlyphProblemDetection;
  acRealTime->setEnabled(true);
  acRefresh->setEnabled(!realTime);
  QAction* repairs[] = {acCorrectContourDirection, acRemoveDuplicates,   acRemoveEmptyElements,
                        acRemoveRedundantPoints,   acAddOnCurveExtremes, acFixDuplicateKnots};
  // Repairs start disabled and are enabled only by the issue lists of a master layer in real time,
  // or by a selection of several glyphs.
  for (QAction* a : repairs) a->setEnabled(false);
  if (fLayer) {
    if (!fLayer->Outline().AllowValidation()) {
      SetPanelCaption(GetSnippetText(sValidationSkipped));
      // Undoes the real-time lock above: nothing is validated automatically here, so a refresh by
      // hand is the only way to a report.
      acRefresh->setEnabled(true);
    } else if (realTime) {
      SetPanelCaption(GetSnippetText(sValidationAuto));
      Validate();
      if (fLayer->IsMaster()) {
        // The lists are queried one after another. If one raises, actions already enabled stay so
        // and the remaining ones stay off.
        try {
          TOutlineIssues& issues = fLayer->Issues();
          acAddOnCurveExtremes->setEnabled(!issues.OffCurveExtremePoints().empty());
          acRemoveDuplicates->setEnabled(!issues.DuplicateContours().Empty() || !issues.DuplicateGlyphs().Empty());
          acRemoveEmptyElements->setEnabled(!issues.OneAndTwoPointsContours().Empty() ||
                                            !issues.EmptyComposites().Empty());
          acRemoveRedundantPoints->setEnabled(!issues.RedundantPoints().Empty());
          acFixDuplicateKnots->setEnabled(!issues.DuplicateKnots().Empty());
          acCorrectContourDirection->setEnabled(!issues.ContoursWrongDirection().Empty());
        } catch (const std::exception&) {
          // A failing check leaves the repairs off; the report says what was found.
        }
      }
    } else {
      SetPanelCaption(GetSnippetText(sValidationManual));
    }
  } else {
    fPanelCaption = GetSnippetText(sValidationCaption);
    SetPanelCaption(fPanelCaption);
    ClearReport();
  }
  // With several glyphs selected, all repairs are offered without looking at issues, because only
  // the shown layer is ever checked here. This holds even when there is no layer.
  if (fSelectionCount > 1)
    for (QAction* a : repairs) a->setEnabled(true);
  // The empty-tree message depends on the layer and the validated flag, which can change while the
  // tree's items do not, so a repaint is requested explicitly.
  vstGlyphValidation->viewport()->update();
  // Comes last because the branches above may have refilled or cleared the report.
  acSave->setEnabled(fProblemReport->Count() > 0);
}

// Leaves the save action alone, so a caller other than UpdateState should call UpdateState
// afterwards.
void TFrameValidation::Validate() {
  fValidated = true;
  fProblemReport->Clear();
  if (fLayer && fFontManager) {
    const TAppSettings& settings = AppSettings();
    // FixValidations keeps its default of false, so the layer is only reported on, and tests not
    // set here run with the builder's defaults.
    TProblemReportBuilder builder(&fFontManager->FontContainer());
    builder.AllowOnCurveDiagonals = settings.DiagonalRedundantOnCurvePointsDetection;
    builder.AllowOffCurveDiagonals = settings.DiagonalRedundantOffCurvePointsDetection;
    builder.TheMaximumRedundantOnCurvePointDistance = settings.MaximumRedundantOnCurvePointsDistance;
    builder.TheMaximumRedundantOffCurvePointDistance = settings.MaximumRedundantOffCurvePointsDistance;
    builder.fOpenContours = fFontManager->OpenContours();
    try {
      builder.AddLayerReport(*fLayer, *fProblemReport);
    } catch (const std::exception&) {
      // The report keeps what the checks wrote before the failing one.
    }
  }
  RebuildTree();
}

// Updates are off while items are added, to avoid repainting a half-filled tree. expandAll follows
// the filling because it acts on items that exist.
void TFrameValidation::RebuildTree() {
  vstGlyphValidation->setUpdatesEnabled(false);
  vstGlyphValidation->clear();
  AddReportNodes(nullptr, vstGlyphValidation, *fProblemReport);
  vstGlyphValidation->expandAll();
  vstGlyphValidation->setUpdatesEnabled(true);
}

// Resetting the flag makes an empty tree read as not validated instead of free of problems.
void TFrameValidation::ClearReport() {
  fValidated = false;
  fProblemReport->Clear();
  vstGlyphValidation->clear();
}

// Gives "" without a layer or when the tree has items. An empty tree beside a filled report, as
// between filling and rebuilding, also gives "", so no false all-clear is painted.
std::string TFrameValidation::EmptyTreeText() const {
  if (!fLayer || vstGlyphValidation->topLevelItemCount() > 0) return {};
  if (!fValidated) return GetSnippetText(sValidationNotValidated);
  return fProblemReport->Count() == 0 ? GetSnippetText(sValidationNoProblems) : std::string();
}

bool TFrameValidation::SaveReportToFile(const std::string& aFileName, std::string& aError) const {
  return SaveReportToTextFile(*fProblemReport, aFileName, aError);
}

// A cancelled dialog and an empty name from the callback end alike, without a message. The default
// suffix turns a typed "report" into "report.txt". A successful save is silent; a failure goes to
// OnShowError if set, otherwise to a message box.
void TFrameValidation::SaveReport() {
  std::string name;
  if (OnAskSaveFileName) {
    name = OnAskSaveFileName();
  } else {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Text File (*.txt)"), QStringLiteral("All Files (*.*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      name = dialog.selectedFiles().first().toStdString();
  }
  if (name.empty()) return;
  std::string error;
  if (SaveReportToFile(name, error)) return;
  if (OnShowError)
    OnShowError(error);
  else
    QMessageBox::critical(this, QStringLiteral("Validation"), QString::fromStdString(error));
}

// Calls the given font manager command and ignores its result; without a manager it does nothing.
// The report is not refreshed here, so new findings appear with the next SetData or refresh.
void TFrameValidation::RunRepair(bool (TTrueTypeFontManager::*aCommand)()) {
  if (fFontManager) (fFontManager->*aCommand)();
}

}  // namespace vf
