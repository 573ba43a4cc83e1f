/*
 * Shows a sample text shaped with the feature set being designed, with controls for features,
 * script, language, size and alternate. Edits to these end in UpdatePreview, which shapes the text
 * into a glyph run, positions it and draws it into an image that the paint box puts on screen. A
 * second run is shaped with the break point enabled and handed to a callback without being drawn.
 * Two flags keep order: fFilling marks changes made by code, so that control signals do not count
 * as user edits, and fPainting drops repaint requests that arrive during a paint. The active
 * feature tags and the layout mode live outside the widget; the feature list takes its ticks from
 * them.
 */
#include "ui/designer/designerpreview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "font/fontcontainer.h"
#include "fontdata/opentypetags.h"
#include "fontdata/previewsamples.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/ui/qscpaintbox.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/drawitdirect.h"
#include "platform/drawing.h"
#include "project/truetypefontmanager.h"
#include "ui/designer/designerforms.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Text of the feature list's first row, which stands for the layout mode and not for a feature of
// the set.
constexpr const char* cShaperEntry = "_shaper";
constexpr const char* cDesignedPreviewText = "<enter preview text here>";
// Shaping stops after this many milliseconds.
constexpr int cPreviewShapingTimeout = 5000;
// In pixels at 96 ppi; passed through Scaled before use.
constexpr int cFeatureColumnWidth = 70;
constexpr int cMinPreviewSize = 4;
constexpr int cMaxPreviewSize = 2000;

// Converts a length given for 96 ppi to the screen's resolution, rounded to the nearest pixel: 70
// at 144 ppi gives 105.
int Scaled(int aPixels, double aPpi) { return static_cast<int>(std::lround(aPixels * aPpi / 96.0)); }

QString PreviewQ(const std::string& aText) { return QString::fromStdString(aText); }

}  // namespace

// The mouse position comes in the widget's own pixels while the run is positioned in device
// pixels, hence the multiplication: x = 50 at a ratio of 2 looks up 100. The hand cursor appears
// only over a glyph with a recorded last action, the same condition under which ClickAt jumps.
void UpdateHoverGlyph(QWidget& aControl, double aX, double aY, TGlyphRun& aRun) {
  const double ratio = std::max(1.0, aControl.devicePixelRatioF());
  TGlyphPositioning* glyph = aRun.GlyphAtPos(aX * ratio, aY * ratio, false);
  const Qt::CursorShape shape = glyph && glyph->LastAction() ? Qt::PointingHandCursor : Qt::ArrowCursor;
  if (aControl.cursor().shape() != shape) aControl.setCursor(shape);
  const QString hint = glyph ? PreviewQ(glyph->GlyphName()) : QString();
  // Compared first, because this runs on each mouse move and hiding the tip each time would keep
  // it from staying up over one glyph.
  if (aControl.toolTip() != hint) {
    QToolTip::hideText();
    aControl.setToolTip(hint);
  }
}

TDesignerPreview::TDesignerPreview(TTrueTypeFontManager& aFontManager, TOpenTypeFeatureSet& aFeatureSet,
                                   TBaseLayerInstance& aLayer, QWidget* aParent)
    : QWidget(aParent),
      fFontManager(aFontManager),
      fFeatureSet(aFeatureSet),
      fLayer(aLayer),
      fGlyphRunComplete(std::make_unique<TGlyphRun>(&aFontManager.FontContainer().LayoutFont())),
      fGlyphRunBreakpoint(std::make_unique<TGlyphRun>(&aFontManager.FontContainer().LayoutFont())) {
  setObjectName("pnlPreviewPanel");
  // The complete run keeps its shaping steps, so that a click on a glyph
  // finds the item that placed it.
  fGlyphRunComplete->SetRecordTrace(true);
  // Held until the preset combo is set. Its change signal would otherwise reach
  // ChooseFeaturePreset, which applies a preset over the active tags that the combo is only meant
  // to reflect here.
  fFilling = true;
  CreateControls();
  // A preview list with tags is a custom choice; an empty one is "None".
  cbFeatures->setCurrentIndex(ActiveFeatureTags().Count() > 0 ? fpCustom : fpNone);
  fFilling = false;
}

// Defaulted here, where TGlyphRun is a complete type, as deleting the two owned runs requires.
TDesignerPreview::~TDesignerPreview() = default;

void TDesignerPreview::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  pnlPreviewHeader = new QWidget(this);
  pnlPreviewHeader->setObjectName("pnlPreviewHeader");
  auto* header = new QHBoxLayout(pnlPreviewHeader);
  header->setContentsMargins(2, 2, 2, 2);
  cbFeatures = new QComboBox(pnlPreviewHeader);
  cbFeatures->setObjectName("cbFeatures");
  // The order must match the fp constants: the combo index is passed on as the preset number, and
  // fpCustom and fpNone are used as indexes.
  cbFeatures->addItems({"Custom", "Default", "Kerning", "None", "All Known"});
  cbOTLFScripts = new QComboBox(pnlPreviewHeader);
  cbOTLFScripts->setObjectName("cbOTLFScripts");
  cbOTLFScripts->setToolTip("Select script");
  cbOTLFScripts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbOTLFLanguages = new QComboBox(pnlPreviewHeader);
  cbOTLFLanguages->setObjectName("cbOTLFLanguages");
  cbOTLFLanguages->setToolTip("Select language");
  cbOTLFLanguages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  edPreviewText = new QComboBox(pnlPreviewHeader);
  edPreviewText->setObjectName("edPreviewText");
  edPreviewText->setEditable(true);
  // Enter in the field does not add the typed text to the drop-down, so the list stays as
  // LoadSettings filled it.
  edPreviewText->setInsertPolicy(QComboBox::NoInsert);
  edPreviewText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  edPreviewText->setMinimumContentsLength(8);
  edPreviewText->setEditText(cDesignedPreviewText);
  seAlternates = new QSpinBox(pnlPreviewHeader);
  seAlternates->setObjectName("seAlternates");
  seAlternates->setToolTip("Alternate index");
  // Counts from 1 for the user; PaintPreview subtracts 1 before shaping.
  seAlternates->setRange(1, 512);
  seAlternates->setValue(1);
  sePreviewSize = new QSpinBox(pnlPreviewHeader);
  sePreviewSize->setObjectName("sePreviewSize");
  sePreviewSize->setToolTip("Size in points");
  sePreviewSize->setRange(cMinPreviewSize, cMaxPreviewSize);
  sePreviewSize->setValue(32);
  btnAddSelectionToPreview = new QPushButton("+", pnlPreviewHeader);
  btnAddSelectionToPreview->setObjectName("btnAddSelectionToPreview");
  btnAddSelectionToPreview->setToolTip("Add Selected Input to Preview");
  btnAddSelectionToPreview->setAutoDefault(false);
  btnAddSelectionToPreview->setFixedWidth(btnAddSelectionToPreview->sizeHint().height() + 4);
  for (QWidget* w : std::initializer_list<QWidget*>{cbFeatures, cbOTLFScripts, cbOTLFLanguages, edPreviewText,
                                                    seAlternates, sePreviewSize, btnAddSelectionToPreview})
    header->addWidget(w);
  header->setStretchFactor(edPreviewText, 1);
  layout->addWidget(pnlPreviewHeader);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(4);
  pnlPreviewFeatures = new QWidget(this);
  pnlPreviewFeatures->setObjectName("pnlPreviewFeatures");
  auto* features = new QVBoxLayout(pnlPreviewFeatures);
  features->setContentsMargins(0, 0, 0, 0);
  clbFeatures = new QListWidget(pnlPreviewFeatures);
  clbFeatures->setObjectName("clbFeatures");
  clbFeatures->setFlow(QListView::TopToBottom);
  clbFeatures->setResizeMode(QListView::Adjust);
  features->addWidget(clbFeatures);
  // Room for one to four feature columns plus 24 pixels: 94 to 304 pixels at 96 ppi.
  pnlPreviewFeatures->setMinimumWidth(Scaled(cFeatureColumnWidth + 24, Ppi()));
  pnlPreviewFeatures->setMaximumWidth(Scaled(cFeatureColumnWidth * 4 + 24, Ppi()));

  pnlPreviewPreview = new QWidget(this);
  pnlPreviewPreview->setObjectName("pnlPreviewPreview");
  auto* preview = new QVBoxLayout(pnlPreviewPreview);
  preview->setContentsMargins(0, 0, 0, 0);
  preview->setSpacing(2);
  pnlPreviewPr = new QWidget(pnlPreviewPreview);
  pnlPreviewPr->setObjectName("pnlPreviewPr");
  auto* pr = new QHBoxLayout(pnlPreviewPr);
  pr->setContentsMargins(0, 0, 0, 0);
  pr->setSpacing(0);
  pbPreview = new TQscPaintBox(pnlPreviewPr);
  pbPreview->setObjectName("pbPreview");
  // Without tracking, moves arrive only while a button is held down, and the hover cursor and
  // glyph name would not follow the mouse.
  pbPreview->setMouseTracking(true);
  pbPreview->setMinimumSize(40, 24);
  pbPreview->setFocusPolicy(Qt::NoFocus);
  sbPreview = new QScrollBar(Qt::Vertical, pnlPreviewPr);
  sbPreview->setObjectName("sbPreview");
  sbPreview->setRange(0, 0);
  sbPreview->setEnabled(false);
  pr->addWidget(pbPreview, 1);
  pr->addWidget(sbPreview);
  edPreviewOutput = new QLineEdit(pnlPreviewPreview);
  edPreviewOutput->setObjectName("edPreviewOutput");
  edPreviewOutput->setReadOnly(true);
  preview->addWidget(pnlPreviewPr, 1);
  preview->addWidget(edPreviewOutput);
  body->addWidget(pnlPreviewFeatures);
  body->addWidget(pnlPreviewPreview, 1);
  layout->addLayout(body, 1);

  pmPreview = new QMenu(this);
  pmPreview->setObjectName("pmPreview");
  miPreviewCopyAsText = pmPreview->addAction("Copy Input as Text");
  miPreviewCopyAsText->setObjectName("miPreviewCopyAsText");
  QMenu* mode = pmPreview->addMenu("Layout Mode");
  miLayoutModeNone = mode->addAction("None");
  miLayoutModeNone->setObjectName("miLayoutModeNone");
  miLayoutModeBasic = mode->addAction("Basic");
  miLayoutModeBasic->setObjectName("miLayoutModeBasic");
  miLayoutModeBasic->setCheckable(true);
  miLayoutModeShaping = mode->addAction("Shaping Engine");
  miLayoutModeShaping->setObjectName("miLayoutModeShaping");
  miLayoutModeShaping->setCheckable(true);
  // Ticks are taken from the setting each time the menu opens. A checkable action toggles itself
  // when clicked, so choosing the mode already in force would otherwise leave its entry unticked.
  connect(pmPreview, &QMenu::aboutToShow, this, [this] {
    miLayoutModeBasic->setChecked(!AppSettings().OpenTypeDesignerLayoutMode);
    miLayoutModeShaping->setChecked(AppSettings().OpenTypeDesignerLayoutMode);
  });
  connect(miLayoutModeBasic, &QAction::triggered, this, [this] { SetLayoutMode(false); });
  connect(miLayoutModeShaping, &QAction::triggered, this, [this] { SetLayoutMode(true); });
  connect(miPreviewCopyAsText, &QAction::triggered, this, [this] {
    const std::string text = InputAsText();
    // A set callback replaces the clipboard entirely; the clipboard is used only when there is
    // none.
    if (OnCopyText)
      OnCopyText(text);
    else if (QClipboard* clipboard = QApplication::clipboard())
      clipboard->setText(PreviewQ(text));
  });
  pbPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pbPreview, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { pmPreview->popup(pbPreview->mapToGlobal(aPos)); });

  // This signal fires for changes made by code too, so the flag is tested here; the script and
  // language combos use activated, which only the user triggers.
  connect(cbFeatures, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
    if (!fFilling) ChooseFeaturePreset(aIndex);
  });
  connect(cbOTLFScripts, &QComboBox::activated, this, [this] {
    // An empty name keeps the current language if the new script has one with the same display
    // name, else the script's first entry is taken.
    FillLanguageCombo({});
    Changed();
  });
  connect(cbOTLFLanguages, &QComboBox::activated, this, [this] { Changed(); });
  connect(edPreviewText, &QComboBox::editTextChanged, this, [this] { Changed(); });
  connect(seAlternates, &QSpinBox::valueChanged, this, [this] { Changed(); });
  connect(sePreviewSize, &QSpinBox::valueChanged, this, [this] { Changed(); });
  // Scrolling goes through the full update: the text is shaped and positioned again and then
  // shifted by the bar's value.
  connect(sbPreview, &QScrollBar::valueChanged, this, [this] { Changed(); });
  connect(clbFeatures, &QListWidget::itemChanged, this, &TDesignerPreview::FeatureItemChanged);
  connect(btnAddSelectionToPreview, &QPushButton::clicked, this, [this] { AddSelectionToPreview(); });

  // Only copies the finished image. Until a first paint has succeeded there is none, and the box
  // shows the plain base colour.
  pbPreview->OnPaint = [this](TQscPaintBox& aSender, QPainter& aPainter) {
    if (fImage.isNull())
      aPainter.fillRect(aSender.rect(), aSender.palette().color(QPalette::Base));
    else
      aPainter.drawImage(0, 0, fImage);
  };
  pbPreview->OnMouseDown = [this](TQscPaintBox&, QMouseEvent& aEvent) {
    // No control keeps the focus after a click on the picture.
    if (QWidget* focused = QApplication::focusWidget(); focused && window()->isAncestorOf(focused))
      focused->clearFocus();
    if (aEvent.button() == Qt::LeftButton) ClickAt(aEvent.position().x(), aEvent.position().y());
  };
  pbPreview->OnMouseMove = [this](TQscPaintBox& aSender, QMouseEvent& aEvent) {
    UpdateHoverGlyph(aSender, aEvent.position().x(), aEvent.position().y(), *fGlyphRunComplete);
  };
  // An event that Wheel declines stays unaccepted, so Qt offers it to the parent widget.
  pbPreview->OnMouseWheel = [this](TQscPaintBox&, QWheelEvent& aEvent) { aEvent.setAccepted(Wheel(aEvent)); };
  pbPreview->installEventFilter(this);
  clbFeatures->installEventFilter(this);
  edPreviewText->installEventFilter(this);
}

// Falls back to 96 so that a device reporting no resolution does not scale everything to zero.
double TDesignerPreview::Ppi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96.0; }

// An unset callback means that painting is allowed.
bool TDesignerPreview::CanPaint() const { return !fCanPaint || fCanPaint(); }

// Common end of the control signals: repaints picture and break point run, unless the control was
// changed by code that is filling it.
void TDesignerPreview::Changed() {
  if (!fFilling) UpdatePreview(true, true);
}

// --- settings

void TDesignerPreview::LoadSettings() {
  // Loads without repainting. The flag is set to false at the end and not restored to an earlier
  // value, so a call from inside another fill would end that fill's protection.
  fFilling = true;
  const TAppSettings& s = AppSettings();
  sePreviewSize->setValue(std::clamp(s.OpenTypeDesignerPreviewSampleFontSize, cMinPreviewSize, cMaxPreviewSize));
  LoadSharedPreviewTexts();
  edPreviewText->clear();
  for (const std::string& text : SharedPreviewTexts()) edPreviewText->addItem(PreviewQ(text));
  // Comes after the items, since adding the first item to an empty combo makes it current and puts
  // its text into the edit field.
  edPreviewText->setEditText(PreviewQ(s.OpenTypeDesignerPreviewSampleText));
  fFilling = false;
}

void TDesignerPreview::StoreSettings() {
  TAppSettings& s = AppSettings();
  s.OpenTypeDesignerPreviewSampleText = edPreviewText->currentText().toStdString();
  // Takes the size as typed, even if the spin box has not accepted it yet.
  s.OpenTypeDesignerPreviewSampleFontSize = PreviewSize();
  // Script and language are kept by display name, the form in which FillScriptCombo looks them up
  // again; an index would shift with the feature set's script list.
  s.OpenTypeDesignerPreviewScript = cbOTLFScripts->currentText().toStdString();
  s.OpenTypeDesignerPreviewLanguage = cbOTLFLanguages->currentText().toStdString();
}

// Reads the box's text and not its value, so a number still being typed counts. Typing "3" on the
// way to "32" gives 4, the lower limit; an emptied box gives the last accepted value.
int TDesignerPreview::PreviewSize() const {
  bool ok = false;
  const double typed = sePreviewSize->locale().toDouble(sePreviewSize->cleanText(), &ok);
  const double size = ok && std::isfinite(typed) ? typed : sePreviewSize->value();
  return std::clamp(static_cast<int>(std::lround(size)), cMinPreviewSize, cMaxPreviewSize);
}

// --- the header's lists

void TDesignerPreview::FillScriptCombo(const std::string& aScriptName, const std::string& aLanguageName) {
  // The old flag is saved and put back, so that the fill can run inside another one. Refills the
  // languages and the feature list as well, but does not repaint; that is left to the caller.
  const bool filling = fFilling;
  fFilling = true;
  // Must be read before the combo is cleared. A given name wins; otherwise the current choice is
  // kept across the refill.
  const QString wanted = !aScriptName.empty() ? PreviewQ(aScriptName)
                         : cbOTLFScripts->currentIndex() >= 0 ? cbOTLFScripts->currentText()
                                                              : QString();
  std::string language = aLanguageName;
  cbOTLFScripts->clear();
  cbOTLFScripts->addItem("Auto", QVariant::fromValue<void*>(nullptr));
  TOpenTypeFeatureScriptList& scripts = fFeatureSet.Scripts();
  // Entry 0 is "Auto", so script i of the set stands at index i + 1.
  for (int i = 0; i < scripts.Count(); ++i)
    cbOTLFScripts->addItem(PreviewQ(scripts[i]->GetDisplayName()), QVariant::fromValue<void*>(scripts[i]));
  int index = wanted.isEmpty() ? -1 : cbOTLFScripts->findText(wanted);
  // A script that the set does not have falls back to "Auto", and the requested language goes with
  // it, as it belonged to that script.
  if (index < 0) {
    index = 0;
    language.clear();
  }
  cbOTLFScripts->setCurrentIndex(index);
  cbOTLFScripts->setEnabled(cbOTLFScripts->count() > 0);
  fFilling = filling;
  FillLanguageCombo(language);
  FillFeatureList();
}

// With "Auto" as script the language can only be "Auto". Otherwise the list holds the script's
// default language first, then its other languages, and the wanted name is looked up among them.
void TDesignerPreview::FillLanguageCombo(const std::string& aLanguageName) {
  const bool filling = fFilling;
  fFilling = true;
  if (cbOTLFScripts->currentIndex() <= 0) {
    cbOTLFLanguages->clear();
    cbOTLFLanguages->addItem("Auto");
    cbOTLFLanguages->setCurrentIndex(0);
  } else {
    const QString wanted = !aLanguageName.empty() ? PreviewQ(aLanguageName)
                           : cbOTLFLanguages->currentIndex() >= 0 ? cbOTLFLanguages->currentText()
                                                                  : QString();
    cbOTLFLanguages->clear();
    TOpenTypeFeatureScript* script =
        fFeatureSet.Scripts().FindByDisplayName(cbOTLFScripts->currentText().toStdString());
    if (script) {
      if (script->fDefaultLanguage)
        cbOTLFLanguages->addItem(PreviewQ(script->fDefaultLanguage->GetDisplayName()),
                                 QVariant::fromValue<void*>(script->fDefaultLanguage.get()));
      for (int i = 0; i < script->fLanguages.Count(); ++i)
        cbOTLFLanguages->addItem(PreviewQ(script->fLanguages[i]->GetDisplayName()),
                                 QVariant::fromValue<void*>(script->fLanguages[i]));
    }
    const int index = wanted.isEmpty() ? -1 : cbOTLFLanguages->findText(wanted);
    // No match selects the first entry; a script without languages, or one not found in the set,
    // leaves the combo empty at -1, and it is then disabled.
    cbOTLFLanguages->setCurrentIndex(index >= 0 ? index : (cbOTLFLanguages->count() > 0 ? 0 : -1));
  }
  cbOTLFLanguages->setEnabled(cbOTLFLanguages->count() > 0);
  fFilling = filling;
}

// Rebuilds the rows from the layout mode and the active tags. fFeatureOfRow runs parallel to the
// rows and must be cleared and filled together with them, because FeatureItemChanged uses the row
// number as its index.
void TDesignerPreview::FillFeatureList() {
  const bool filling = fFilling;
  fFilling = true;
  clbFeatures->setUpdatesEnabled(false);
  clbFeatures->clear();
  fFeatureOfRow.clear();
  auto addRow = [this](const QString& aText, bool aChecked, TOpenTypeFeature* aFeature) {
    // The constructor already appends the item to the list, and setting flags and tick sends
    // itemChanged before the row's feature is pushed. With fFilling off, the handler would index
    // past the end of fFeatureOfRow.
    auto* item = new QListWidgetItem(aText, clbFeatures);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
    fFeatureOfRow.push_back(aFeature);
  };
  // The null feature marks the row as the layout mode switch.
  addRow(cShaperEntry, AppSettings().OpenTypeDesignerLayoutMode, nullptr);
  const TOpenTypeFeatureTagRecList& tags = ActiveFeatureTags();
  std::vector<uint32_t> listed;
  TOpenTypeFeatureList& features = fFeatureSet.Features();
  for (int i = 0; i < features.Count(); ++i) {
    TOpenTypeFeature* feature = features[i];
    // Features may share a tag, for instance one per script. The tag gets one row, which refers to
    // the first feature that has it.
    if (std::find(listed.begin(), listed.end(), feature->fTag) != listed.end()) continue;
    listed.push_back(feature->fTag);
    const TOpenTypeFeatureTagRec tag = TOpenTypeFeatureTagRec::FromSignature(feature->fTag);
    addRow(PreviewQ(FeatureTagToString(feature->fTag)), tags.IndexOf(tag) >= 0, feature);
  }
  clbFeatures->setUpdatesEnabled(true);
  fFilling = filling;
  LayoutFeatureColumns();
}

void TDesignerPreview::LayoutFeatureColumns() {
  // Columns of 70 pixels: the list flows top to bottom and wraps into them.
  const int column = Scaled(cFeatureColumnWidth, Ppi());
  // A viewport 290 pixels wide at 96 ppi holds 290 / 70 = 4 columns; one narrower than 70 still
  // counts as one, and then wrapping is off and the invalid QSize removes the grid.
  const int columns = std::max(1, clbFeatures->viewport()->width() / std::max(1, column));
  clbFeatures->setWrapping(columns > 1);
  clbFeatures->setGridSize(columns > 1 ? QSize(column, clbFeatures->fontMetrics().height() + 4) : QSize());
}

void TDesignerPreview::GetPreviewScriptLanguage(TScriptLanguageInfo& aInfo) const {
  DesignerForms().GetScriptLanguageInfo(fFeatureSet, cbOTLFScripts->currentIndex(),
                                        cbOTLFScripts->currentText().toStdString(), cbOTLFLanguages->currentIndex(),
                                        cbOTLFLanguages->currentText().toStdString(), aInfo);
}

// The preset must be applied first, as FillFeatureList takes its ticks from the active tags that
// this changes.
void TDesignerPreview::ChooseFeaturePreset(int aPreset) {
  ApplyPreviewFeaturePreset(aPreset);
  // Differs only when the call does not come from the combo itself. The flag keeps the combo's
  // signal from calling this method again.
  if (cbFeatures->currentIndex() != aPreset) {
    const bool filling = fFilling;
    fFilling = true;
    cbFeatures->setCurrentIndex(aPreset);
    fFilling = filling;
  }
  FillFeatureList();
  UpdatePreview(true, true);
}

// Changing a tick by hand turns the choice into a custom one. The tags are collected anew from all
// rows, so the result does not depend on which item changed, and the list needs no refill.
void TDesignerPreview::FeatureItemChanged(QListWidgetItem*) {
  if (fFilling) return;
  fFilling = true;
  cbFeatures->setCurrentIndex(fpCustom);
  fFilling = false;
  std::vector<uint32_t> tags;
  bool shaper = false;
  for (int row = 0; row < clbFeatures->count(); ++row) {
    if (clbFeatures->item(row)->checkState() != Qt::Checked) continue;
    if (TOpenTypeFeature* feature = fFeatureOfRow[static_cast<size_t>(row)])
      tags.push_back(feature->fTag);
    else
      shaper = true;
  }
  SetPreviewFeatures(tags, shaper);
  UpdatePreview(true, true);
}

void TDesignerPreview::SetLayoutMode(bool aShapingEngine) {
  AppSettings().OpenTypeDesignerLayoutMode = aShapingEngine;
  // Brings the tick of the "_shaper" row in line with the new mode.
  FillFeatureList();
  UpdatePreview(true, true);
}

// Uses a run of its own, so the two kept runs with their positions and trace stay untouched. No
// features are applied: the result is the input as parsed, not the shaped output.
std::string TDesignerPreview::InputAsText() const {
  TGlyphRun run(&fFontManager.FontContainer().LayoutFont());
  run.AddText(edPreviewText->currentText().toStdString(), nullptr, fLayer.Layer());
  return run.ToText();
}

void TDesignerPreview::AddSelectionToPreview() {
  if (OnSelectionToPreviewText) {
    const std::string text = OnSelectionToPreviewText();
    // The selection goes to the end of the text, wherever the cursor stands.
    if (!text.empty()) SetPreviewText(edPreviewText->currentText().toStdString() + text);
  }
  UpdatePreview(true, true);
}

// Setting the edit text would repaint through its signal; the flag holds that back so that the
// single call below does it, also when the text is unchanged.
void TDesignerPreview::SetPreviewText(const std::string& aText) {
  const bool filling = fFilling;
  fFilling = true;
  edPreviewText->setEditText(PreviewQ(aText));
  fFilling = filling;
  UpdatePreview(true, true);
}

// --- drawing

void TDesignerPreview::UpdatePreview(bool aComplete, bool aBreakpoint) {
  // Callbacks called during a paint may ask for another one. Such a request is dropped, not
  // queued. Both handlers below swallow the exception, so the flag is reset after a failure too
  // and nothing is thrown into Qt's event handling.
  if (fPainting) return;
  fPainting = true;
  try {
    PaintPreview(aComplete, aBreakpoint);
  } catch (const std::exception& e) {
    // Into the error report; the picture stays as it was.
    TExceptionHandler::StoreException(e.what());
  } catch (...) {
    TExceptionHandler::StoreException("Unknown error while painting the preview.");
  }
  fPainting = false;
}

void TDesignerPreview::SetProofingBreakPoint(const TOTLFDebugBase* aDebugItem) {
  // -1 stands for no break point.
  const int32_t index = aDebugItem ? aDebugItem->fInternalIndex : -1;
  fGlyphRunComplete->SetBreakPoint(index);
  fGlyphRunBreakpoint->SetBreakPoint(index);
  // Only the break point run is shaped again; the complete run is shaped with break points
  // disabled, so its picture does not change.
  UpdatePreview(false, true);
}

// Looks in the complete run, the one drawn and the one that records its steps. Without a glyph, a
// recorded action or a callback the click does nothing.
void TDesignerPreview::ClickAt(double aX, double aY) {
  const double ratio = std::max(1.0, pbPreview->devicePixelRatioF());
  TGlyphPositioning* glyph = fGlyphRunComplete->GlyphAtPos(aX * ratio, aY * ratio, false);
  if (glyph && glyph->LastAction() && OnGoToDebugNode) OnGoToDebugNode(glyph->LastAction());
}

// Fills aRun from scratch: text first, then preparation under the time limit, then the features
// segment by segment. An exception before the features is passed on to UpdatePreview; one while
// applying them leaves an empty run, which is painted as such.
void TDesignerPreview::ShapePreviewRun(TGlyphRun& aRun, bool aEnableBreakPoint, const TScriptLanguageInfo& aInfo,
                                       int aAlternate, bool aLayoutMode) {
  aRun.ClearAndInit(aEnableBreakPoint);
  if (aInfo.Script) aRun.fDefaultScript = aInfo.Script->fTag;
  const TGlyphRun::TBatch batch(aRun);
  aRun.AddText(edPreviewText->currentText().toStdString(), nullptr, fLayer.Layer());
  aRun.AddMissingCharsToDebug();
  aRun.Prepare(cPreviewShapingTimeout);
  TOpenTypeFeatureTagRecList tags;
  // A working copy, because escapes in the text alter the tags along the way and the user's choice
  // must survive the run.
  tags.Assign(ActiveFeatureTags());
  try {
    // Called for the complete run only, and inside the try block, so that an exception it throws
    // is handled like a failure in shaping.
    if (&aRun == fGlyphRunComplete.get() && fShapingProbe) fShapingProbe();
    for (int i = 0; i < aRun.Count(); ++i) {
      TScriptSegment& segment = *aRun.Items(i);
      // A feature settings escape changes the features for the text after it.
      if (segment.fFeatureTagsOnly) {
        segment.OverrideFeatureSettings(tags);
        continue;
      }
      // Both must be known to force a script and language; with either one null the other call
      // works without them.
      if (aInfo.Script && aInfo.Language)
        fFeatureSet.ApplyToRunSL(aInfo.Script, aInfo.Language, segment, tags, aAlternate, aLayoutMode);
      else
        fFeatureSet.ApplyToRun(segment, tags, aAlternate, aLayoutMode);
    }
  } catch (const std::exception&) {
    // Nothing rather than a half-shaped text.
    aRun.TakeSegments();
  }
}

void TDesignerPreview::PaintPreview(bool aComplete, bool aBreakpoint) {
  // With no area to draw on, or painting not allowed, the last image and output stay, and the
  // break point run is not shaped either.
  if (!CanPaint() || QApplication::closingDown() || pbPreview->width() <= 0 || pbPreview->height() <= 0) return;
  TScriptLanguageInfo info;
  GetPreviewScriptLanguage(info);
  const bool layoutMode = AppSettings().OpenTypeDesignerLayoutMode;
  // From the box's count from 1 to an index from 0.
  const int alternate = seAlternates->value() - 1;
  TFontContainer& font = fFontManager.FontContainer();

  if (aComplete) {
    ++fPaintCount;
    const double ppi = Ppi();
    // The picture is made in device pixels, so that it stays sharp on a
    // scaled screen; the scroll bar counts the box's own pixels.
    const double ratio = std::max(1.0, pbPreview->devicePixelRatioF());
    fDevicePixelRatio = ratio;
    TOutlineDrawOptions options;
    fFontManager.InitOutlineDrawOptions(options, static_cast<int32_t>(std::lround(ppi)), false);
    options.FillOutline = true;
    options.DrawLine = false;
    options.FillBackground = true;
    if (AppSettings().ForceLightGlyphBackground) {
      options.BackgroundColor = 0xFFFFFFFF;
      options.FillColor = 0xFF000000;
    } else {
      // The alpha byte is forced to opaque, whatever the palette colour holds.
      options.BackgroundColor = palette().color(QPalette::Base).rgba() | 0xFF000000u;
      options.FillColor = palette().color(QPalette::WindowText).rgba() | 0xFF000000u;
    }
    options.LineColor = options.FillColor;
    TGlyphRunColors colors;
    colors.UseOptionsColor = true;

    const int size = PreviewSize();
    // Margins in the box's own pixels, growing with the text: at 96 ppi and size 32, round(32 /
    // 12) = 3 is added, giving 7 across and 6 down. Up to size 12 they stay 4 and 3.
    int h = Scaled(4, ppi), v = Scaled(3, ppi);
    if (size > 12) {
      const int grow = static_cast<int>(std::lround(size / 12.0));
      h += grow;
      v += grow;
    }
    fMarginH = h;
    fMarginV = v;
    const int width = static_cast<int>(std::lround(pbPreview->width() * ratio));
    const int height = static_cast<int>(std::lround(pbPreview->height() * ratio));
    const int dh = static_cast<int>(std::lround(h * ratio)), dv = static_cast<int>(std::lround(v * ratio));
    const TIntRect rect{dh, 0, width - dh, height - dv};
    const TPointF origin{static_cast<float>(dh), static_cast<float>(dv)};
    // At least 1, since the scale divides by it.
    const int upm = std::max(1, font.LayoutFont().UnitsPerEm());
    // Device pixels per font unit: points to pixels by 96 / 72, then screen resolution, then
    // device ratio. Size 32 with 1000 units per em at 96 ppi and ratio 1 gives about 0.0427, an em
    // of 42.7 pixels. A ratio of 2 doubles this, while fScale stays at 0.0427.
    const double scale = size * 96.0 / (upm * 72.0) * ppi / 96.0 * ratio;
    fScale = scale / ratio;

    TGlyphRun& run = *fGlyphRunComplete;
    ShapePreviewRun(run, false, info, alternate, layoutMode);
    run.CalcPositions(rect, origin, options.GlyphDrawMode, false, true, true, TWritingMode::wmHorizontalTB, true,
                      false, scale);
    // In the box's own pixels, so the device ratio is divided out again. Without a layer it stays
    // 0, which turns scrolling off below.
    int lineHeight = 0;
    if (TBaseLayer* layer = fLayer.Layer()) {
      const std::unique_ptr<TMetricsInstance> metrics = font.FontMasters().MetricsNeeded(*layer);
      lineHeight = static_cast<int>(std::lround(font.GetSafeLineHeight(metrics->Metrics()) * scale / ratio));
    }
    // Whole lines that fit between the margins, at least one: a box 200 high with margins of 6 and
    // lines of 51 shows 188 / 51 = 3. Five lines of text then give a scroll range of 0 to 102.
    const int visible = lineHeight <= 0 ? 1 : std::max(1, (pbPreview->height() - 2 * v) / lineHeight);
    {
      // Setting the range can move the value; blocking the signal keeps that from being taken for
      // a scroll by the user.
      const QSignalBlocker block(sbPreview);
      if (run.LineCount() > visible && lineHeight > 0) {
        // Qt's maximum leaves out the page, which it adds itself.
        sbPreview->setRange(0, (run.LineCount() - visible) * lineHeight);
        sbPreview->setPageStep(pbPreview->height());
        sbPreview->setSingleStep(lineHeight);
        sbPreview->setEnabled(true);
        // Has to follow setRange, which limits an old value to the new text's length, and
        // CalcPositions, whose positions it shifts. The bar's value is converted to device pixels.
        run.Scroll(0, -sbPreview->value() * ratio);
      } else {
        sbPreview->setRange(0, 0);
        sbPreview->setPageStep(1);
        sbPreview->setValue(0);
        sbPreview->setEnabled(false);
      }
    }
    if (fPaintingProbe) fPaintingProbe();
    TBitmap bitmap(width, height);
    DrawGlyphRunOnBitmap(bitmap, run, nullptr, colors, options, scale);
    QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
                 bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
    // The QImage above only wraps the bitmap's memory, which goes away at the end of this block,
    // so a deep copy is kept.
    fImage = image.copy();
    // Lets Qt draw the image at the box's own size although it has ratio times as many pixels each
    // way.
    fImage.setDevicePixelRatio(ratio);
    pbPreview->update();
    std::string output;
    for (int i = 0; i < run.Count(); ++i) {
      const TScriptSegment& segment = *run.Items(i);
      // Lists the shaped glyphs with a slash before each name, as in "/A/B".
      for (int g = 0; g < segment.Count(); ++g) output += "/" + segment.Items(g)->GlyphName();
    }
    edPreviewOutput->setText(PreviewQ(output));
    // Called while fPainting is set, so an update requested from these callbacks has no effect.
    if (OnUpdateGlyphRunComplete) OnUpdateGlyphRunComplete(run);
    if (OnUpdateExplorer) OnUpdateExplorer();
  }
  if (aBreakpoint) {
    // Shaped but not positioned here; the callback gets the run as the features left it.
    ShapePreviewRun(*fGlyphRunBreakpoint, true, info, alternate, layoutMode);
    if (OnUpdateGlyphRunBreakPoint) OnUpdateGlyphRunBreakPoint(*fGlyphRunBreakpoint);
  }
}

// Moves a third of the box height per event, whatever the size of the wheel delta: 100 pixels for
// a box 300 high. The repaint comes from the bar's value signal, so at either end nothing is
// redrawn. With scrolling off the page step is 1, the step becomes 0 and the value stays. Ctrl
// leaves the event to others.
bool TDesignerPreview::Wheel(QWheelEvent& aEvent) {
  if (aEvent.modifiers() & Qt::ControlModifier) return false;
  const int step = sbPreview->pageStep() / 3;
  const int delta = aEvent.angleDelta().y() > 0 ? -step : step;
  sbPreview->setValue(std::clamp(sbPreview->value() + delta, sbPreview->minimum(), sbPreview->maximum()));
  return true;
}

bool TDesignerPreview::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // Swallowed, because a wheel turn over the combo would otherwise switch to another sample text.
  if (aWatched == edPreviewText && aEvent->type() == QEvent::Wheel) return true;
  // The image is made for one box size, so a resize needs a new one. The event still goes on to
  // the box itself.
  if (aWatched == pbPreview && aEvent->type() == QEvent::Resize) Changed();
  if (aWatched == clbFeatures && aEvent->type() == QEvent::Resize) LayoutFeatureColumns();
  return QWidget::eventFilter(aWatched, aEvent);
}

}  // namespace vf
