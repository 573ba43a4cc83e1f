/*
 * Draws sample text, or the selected glyph at every instance of a variable font, with the chosen
 * script, language and layout features applied. User input funnels through ControlChanged and
 * changes to the font through SetData. Both reach UpdatePreview, which decides whether
 * PaintPreview has to run. PaintPreview builds a glyph run, shapes and positions it, and renders
 * it into fImage; painting the box merely copies that image, and the mouse handlers hit-test the
 * same run. fLoading and fFilling keep programmatic changes to the controls from being taken for
 * user input. Shaped segments are carried from one drawing to the next while their input and the
 * shaping context stay the same.
 */
#include "app/previewpanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "font/palettes.h"
#include "foundation/ui/qscpaintbox.h"
#include "fontdata/opentypetags.h"
#include "foundation/appsettings.h"
#include "foundation/systemutils.h"
#include "layout/featureparams.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "outline/drawitdirect.h"
#include "platform/drawing.h"
#include "project/truetypefontmanager.h"
#include "ui/designer/designerforms.h"
#include "ui/glyphedit/activeforminfo.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/varinstances.h"
#include "variation/variationaxes.h"
#include "foundation/colorhelpers.h"

namespace vf {

namespace {

// Label of the first row in the feature list. That row stands for the layout mode setting, not for
// a feature, and is recognised by its null entry in fFeatureOfRow.
const char* const kPreviewShaperEntry = "_shaper";
// Doubles as the failure mark: PaintPreview compares the output with it after drawing. Normal
// output is empty or starts with a slash, so the two cannot be confused.
const char* const kPreviewShapingFailed = "Shaping engine failed.";
constexpr int kPreviewShapingTimeLimit = 2000;
constexpr int kPreviewFeatureColumnWidth = 70;

// Converts a length designed for 96 ppi to the given resolution, rounding halves up: 70 at 144 ppi
// gives 105, and 3 gives 4.5, hence 5.
int PreviewScaled(int aPixels, double aPpi) { return static_cast<int>(std::lround(aPixels * aPpi / 96.0)); }

QString PreviewQ(const std::string& aText) { return QString::fromStdString(aText); }

}  // namespace

// --- frame

TPreviewFrame::TPreviewFrame(TActiveFormInfo& aInfo, QWidget* aParent) : QWidget(aParent), fInfo(aInfo) {
  setObjectName(QStringLiteral("PreviewFrame"));
  // Holds back ControlChanged and ChooseFeaturePreset until the last line of the constructor,
  // because a signal in between would start a drawing with half of the controls still missing.
  fLoading = true;
  auto* top = new QHBoxLayout;
  top->setContentsMargins(2, 2, 2, 2);
  auto toggle = [this, top](const char* aName, const char* aText, const char* aHint) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(aName));
    button->setText(QString::fromUtf8(aText));
    button->setToolTip(QString::fromUtf8(aHint));
    button->setCheckable(true);
    connect(button, &QToolButton::toggled, this, [this] { ControlChanged(); });
    top->addWidget(button);
    return button;
  };
  btnPreviewInstances = toggle("btnPreviewInstances", "\u2237", "Show all instances of the selected glyph");
  btnUnderline = toggle("btnUnderline", "U", "Underline");
  btnStrikeThrough = toggle("btnStrikeThrough", "S", "Strikethrough");
  QFont underlined = btnUnderline->font();
  underlined.setUnderline(true);
  btnUnderline->setFont(underlined);
  QFont struck = btnStrikeThrough->font();
  struck.setStrikeOut(true);
  btnStrikeThrough->setFont(struck);

  cbOTLFScripts = new QComboBox(this);
  cbOTLFScripts->setObjectName(QStringLiteral("cbOTLFScripts"));
  cbOTLFScripts->setToolTip(QStringLiteral("The active Script"));
  cbOTLFScripts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbOTLFLanguages = new QComboBox(this);
  cbOTLFLanguages->setObjectName(QStringLiteral("cbOTLFLanguages"));
  cbOTLFLanguages->setToolTip(QStringLiteral("The active Language"));
  cbOTLFLanguages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbFeatures = new QComboBox(this);
  cbFeatures->setObjectName(QStringLiteral("cbFeatures"));
  cbFeatures->setToolTip(QStringLiteral("Define which OpenType layout features need to be active"));
  cbFeatures->addItems({QStringLiteral("Custom"), QStringLiteral("Default"), QStringLiteral("Kerning"),
                        QStringLiteral("None"), QStringLiteral("All Known")});
  seAlternates = new QSpinBox(this);
  seAlternates->setObjectName(QStringLiteral("seAlternates"));
  seAlternates->setToolTip(QStringLiteral("The alternate substitution index"));
  seAlternates->setRange(1, 999);
  sePreviewSize = new QSpinBox(this);
  sePreviewSize->setObjectName(QStringLiteral("sePreviewSize"));
  sePreviewSize->setToolTip(QStringLiteral("The font size"));
  sePreviewSize->setRange(1, 2000);
  sePreviewSize->setValue(32);
  edPreviewText = new QComboBox(this);
  edPreviewText->setObjectName(QStringLiteral("edPreviewText"));
  edPreviewText->setToolTip(QStringLiteral("The preview text"));
  edPreviewText->setEditable(true);
  // Enter in the box does not add its text to the list; entries come from the shared preview texts
  // through LoadSettings and AddToPreviewText.
  edPreviewText->setInsertPolicy(QComboBox::NoInsert);
  edPreviewText->setEditText(QStringLiteral("<enter preview text here>"));
  edPreviewText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // It grows with the panel; small screens at large scales keep the whole
  // row of controls.
  edPreviewText->setMinimumContentsLength(4);
  for (QWidget* w : std::initializer_list<QWidget*>{cbOTLFScripts, cbOTLFLanguages, cbFeatures, seAlternates,
                                                    sePreviewSize, edPreviewText})
    top->addWidget(w);
  top->setStretchFactor(edPreviewText, 1);

  clbFeatures = new QListWidget(this);
  clbFeatures->setObjectName(QStringLiteral("clbFeatures"));
  clbFeatures->setViewMode(QListView::ListMode);
  clbFeatures->setFlow(QListView::TopToBottom);
  clbFeatures->setWrapping(false);
  clbFeatures->setMouseTracking(true);
  edPreviewOutput = new QLineEdit(this);
  edPreviewOutput->setObjectName(QStringLiteral("edPreviewOutput"));
  edPreviewOutput->setReadOnly(true);
  pbPreview = new TQscPaintBox(this);
  pbPreview->setMouseTracking(true);
  pbPreview->setMinimumSize(40, 30);
  pbPreview->setObjectName(QStringLiteral("pbPreview"));
  sbPreview = new QScrollBar(Qt::Vertical, this);
  sbPreview->setObjectName(QStringLiteral("sbPreview"));
  sbPreview->setRange(0, 0);

  auto* drawing = new QWidget(this);
  auto* drawingLayout = new QGridLayout(drawing);
  drawingLayout->setContentsMargins(0, 0, 0, 0);
  drawingLayout->setSpacing(2);
  drawingLayout->addWidget(edPreviewOutput, 0, 0, 1, 2);
  drawingLayout->addWidget(pbPreview, 1, 0);
  drawingLayout->addWidget(sbPreview, 1, 1);
  drawingLayout->setRowStretch(1, 1);
  SpTBXSplitter1 = new QSplitter(Qt::Horizontal, this);
  SpTBXSplitter1->setObjectName(QStringLiteral("SpTBXSplitter1"));
  SpTBXSplitter1->addWidget(clbFeatures);
  SpTBXSplitter1->addWidget(drawing);
  SpTBXSplitter1->setStretchFactor(1, 1);
  // The drawing side cannot be collapsed by dragging, whereas the feature list can, which the
  // splitterMoved handler stores as width 0.
  SpTBXSplitter1->setCollapsible(1, false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addLayout(top);
  layout->addWidget(SpTBXSplitter1, 1);

  pmPreview = new QMenu(this);
  pmPreview->setObjectName(QStringLiteral("pmPreview"));
  QAction* add = pmPreview->addAction(QStringLiteral("Add to Preview Text"));
  add->setObjectName(QStringLiteral("pmPreviewAdd"));
  connect(add, &QAction::triggered, this, &TPreviewFrame::AddToPreviewText);
  QAction* edit = pmPreview->addAction(QStringLiteral("Edit Preview Text..."));
  edit->setObjectName(QStringLiteral("pmPreviewEdit"));
  connect(edit, &QAction::triggered, this, [this] {
    if (OnEditPreviewText) OnEditPreviewText();
  });
  QAction* copy = pmPreview->addAction(QStringLiteral("Copy Input as Text"));
  copy->setObjectName(QStringLiteral("pmPreviewCopy"));
  connect(copy, &QAction::triggered, this, [this] {
    if (OnCopyText) OnCopyText(InputAsText());
  });
  QMenu* direction = pmPreview->addMenu(QStringLiteral("Writing Direction"));
  QAction* horizontal = direction->addAction(QStringLiteral("Horizontal"));
  horizontal->setObjectName(QStringLiteral("pmPreviewWritingDirectionHorizontal"));
  horizontal->setCheckable(true);
  QAction* vertical = direction->addAction(QStringLiteral("Vertical"));
  vertical->setObjectName(QStringLiteral("pmPreviewWritingDirectionVertical"));
  vertical->setCheckable(true);
  connect(horizontal, &QAction::triggered, this, [this] { SetWritingDirectionVertical(false); });
  connect(vertical, &QAction::triggered, this, [this] { SetWritingDirectionVertical(true); });
  // The two actions are not in an exclusive group and a click toggles just the one clicked, so
  // both check marks are set again from the setting each time the menu opens.
  connect(direction, &QMenu::aboutToShow, this, [horizontal, vertical] {
    horizontal->setChecked(!AppSettings().PreviewWritingDirectionVertical);
    vertical->setChecked(AppSettings().PreviewWritingDirectionVertical);
  });
  pbPreview->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pbPreview, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& aPos) { pmPreview->popup(pbPreview->mapToGlobal(aPos)); });

  // The activated signal comes from a choice by the user, not from refilling the box. The
  // languages depend on the script, so they are refilled before the redraw reads both boxes.
  connect(cbOTLFScripts, &QComboBox::activated, this, [this] {
    RefillLanguages();
    ControlChanged();
    if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
  });
  connect(cbOTLFLanguages, &QComboBox::activated, this, [this] {
    ControlChanged();
    if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
  });
  // Unlike activated, currentIndexChanged is also sent for changes made by code, so both flags are
  // tested here; otherwise moving the box to Custom from FeatureItemChanged would apply a preset
  // over the user's ticks.
  connect(cbFeatures, &QComboBox::currentIndexChanged, this, [this](int aIndex) {
    if (!fLoading && !fFilling) ChooseFeaturePreset(aIndex);
  });
  connect(seAlternates, &QSpinBox::valueChanged, this, [this] { ControlChanged(); });
  connect(sePreviewSize, &QSpinBox::valueChanged, this, [this] { ControlChanged(); });
  connect(edPreviewText, &QComboBox::editTextChanged, this, [this] { ControlChanged(); });
  connect(clbFeatures, &QListWidget::itemChanged, this, &TPreviewFrame::FeatureItemChanged);
  connect(clbFeatures, &QListWidget::itemEntered, this, [this](QListWidgetItem* aItem) {
    const QString hint = PreviewQ(FeatureHint(clbFeatures->row(aItem)));
    // The list has one tooltip for all its rows, so it is replaced as the mouse enters another
    // row. The visible tip is hidden first, so that the text of the former row does not linger.
    if (clbFeatures->toolTip() != hint) {
      QToolTip::hideText();
      clbFeatures->setToolTip(hint);
    }
  });
  // Scrolling needs a full redraw, since the offset is applied to the run in PaintPreview and
  // fImage holds just the visible part.
  connect(sbPreview, &QScrollBar::valueChanged, this, [this] { ControlChanged(); });
  connect(SpTBXSplitter1, &QSplitter::splitterMoved, this, [this] {
    // The list is 120 to 500 pixels wide, or collapsed below half the least.
    const double ppi = Ppi();
    const int least = PreviewScaled(120, ppi), most = PreviewScaled(500, ppi);
    QList<int> sizes = SpTBXSplitter1->sizes();
    if (sizes.size() == 2) {
      const int total = sizes[0] + sizes[1];
      int width = sizes[0];
      // At 96 ppi the limits are 120 and 500: a drag to 50 collapses the list to 0, 80 springs
      // back to 120, and 700 is cut to 500.
      width = width < least / 2 ? 0 : std::clamp(width, least, most);
      if (width != sizes[0]) SpTBXSplitter1->setSizes({width, std::max(0, total - width)});
      AppSettings().PreviewTWFeaturesWidth = width;
    }
    LayoutFeatureColumns();
  });
  pbPreview->installEventFilter(this);  // its resizes redraw
  // Nothing is shaped or drawn anew here, so a repaint is cheap. The image is null until the first
  // drawing, and the plain base colour is shown until then.
  pbPreview->OnPaint = [this](TQscPaintBox& aSender, QPainter& aPainter) {
    if (fImage.isNull())
      aPainter.fillRect(aSender.rect(), aSender.palette().color(QPalette::Base));
    else
      aPainter.drawImage(0, 0, fImage);
  };
  pbPreview->OnMouseDown = [this](TQscPaintBox&, QMouseEvent& aEvent) { MousePress(&aEvent); };
  pbPreview->OnMouseMove = [this](TQscPaintBox&, QMouseEvent& aEvent) { MouseMove(&aEvent); };
  // Wheel returns false when Ctrl is held; the event then stays unaccepted and Qt can pass it on
  // to the parent widget.
  pbPreview->OnMouseWheel = [this](TQscPaintBox&, QWheelEvent& aEvent) { aEvent.setAccepted(Wheel(&aEvent)); };
  // The wheel over the text box does not step through its list.
  edPreviewText->installEventFilter(this);
  fLoading = false;
}

TPreviewFrame::~TPreviewFrame() = default;

double TPreviewFrame::Ppi() const { return logicalDpiX() > 0 ? logicalDpiX() : 96.0; }

// Runs with fLoading set, so that filling the controls one after another neither redraws the
// preview nor applies a preset. Stored numbers are clamped to what the controls accept, as the
// settings may hold anything.
void TPreviewFrame::LoadSettings() {
  fLoading = true;
  const TAppSettings& settings = AppSettings();
  // The frame may still be narrower than the stored list width, so the drawing side is given at
  // least 100 pixels.
  SpTBXSplitter1->setSizes({settings.PreviewTWFeaturesWidth, std::max(100, width() - settings.PreviewTWFeaturesWidth)});
  sePreviewSize->setValue(std::clamp(settings.PreviewSampleFontSize, 1, 2000));
  cbFeatures->setCurrentIndex(std::clamp(settings.PreviewFeatures, 0, cbFeatures->count() - 1));
  // The stored tags belong to the Custom choice alone, which is also the one case in which
  // SaveSettings writes them.
  if (cbFeatures->currentIndex() == fpCustom) ActiveFeatureTags().LoadFromString(settings.PreviewFeatureTags);
  LoadSharedPreviewTexts();
  edPreviewText->clear();
  for (const std::string& text : SharedPreviewTexts()) edPreviewText->addItem(PreviewQ(text));
  // Must follow the filling of the list: adding the first item to an empty combo box selects it
  // and overwrites the edit text.
  edPreviewText->setEditText(PreviewQ(settings.PreviewSampleText));
  SaveSharedPreviewTexts();  // errors ignored
  fLoading = false;
  LayoutFeatureColumns();
}

// Covers the values held in the controls. The list width and the writing direction are not here
// because they go into the settings as soon as they change.
void TPreviewFrame::SaveSettings() {
  TAppSettings& settings = AppSettings();
  settings.PreviewSampleFontSize = sePreviewSize->value();
  settings.PreviewFeatures = cbFeatures->currentIndex();
  // With another preset chosen, the stored custom tags are left as they were, so the last custom
  // selection is not overwritten by a preset.
  if (cbFeatures->currentIndex() == fpCustom) settings.PreviewFeatureTags = ActiveFeatureTags().SaveToString();
  settings.PreviewSampleText = edPreviewText->currentText().toStdString();
}

bool TPreviewFrame::FontAvailable() const { return fInfo.IsAvailable() && fInfo.FontManager(); }

// The spin box counts from 1 while shaping takes an index from 0: a displayed 1 gives 0.
int TPreviewFrame::AlternateIndex() const { return seAlternates->value() - 1; }

void TPreviewFrame::GetScriptLanguageInfo(TOpenTypeFeatureSet& aFeatureSet, TScriptLanguageInfo& aInfo) const {
  DesignerForms().GetScriptLanguageInfo(aFeatureSet, cbOTLFScripts->currentIndex(),
                                        cbOTLFScripts->currentText().toStdString(), cbOTLFLanguages->currentIndex(),
                                        cbOTLFLanguages->currentText().toStdString(), aInfo);
}

// Entry point for changes to the model. The shaped segments are dropped for any change, but the
// lists are refilled only for mcAny and mcFontProperties, since other changes leave the user's
// rows and choices standing. The drawing is then left to UpdatePreview, which also handles the
// case without a font.
void TPreviewFrame::SetData(TModelChanges aChanges) {
  // The font or its layout may have changed: nothing shaped is used again.
  ForgetShapedSegments();
  if (aChanges.Contains(TModelChange::mcAny) || aChanges.Contains(TModelChange::mcFontProperties)) {
    if (FontAvailable()) {
      setEnabled(true);
      // The order matters: RefillLanguages looks up the script that RefillScripts has just
      // selected.
      RefillScripts();
      RefillLanguages();
      RefillFeatures();
    } else {
      setEnabled(false);
      fFilling = true;
      cbOTLFScripts->clear();
      cbOTLFLanguages->clear();
      clbFeatures->clear();
      // Cleared together with the list, because its entries are pointers into the feature set of
      // the font that is gone.
      fFeatureOfRow.clear();
      fFilling = false;
      pbPreview->update();
    }
  }
  UpdatePreview(aChanges);
}

// Needs an available font, as it dereferences the font manager unchecked; SetData tests for this
// first. The selection is carried over by its displayed name, not its index, so it survives a
// change of font or of script order, and falls back to Auto when the new font lacks it.
void TPreviewFrame::RefillScripts() {
  fFilling = true;
  const QString remembered = cbOTLFScripts->currentText();
  cbOTLFScripts->clear();
  cbOTLFScripts->addItem(QStringLiteral("Auto"));
  TOpenTypeFeatureSet& set = fInfo.FontManager()->FontContainer().GetFeatureSet();
  for (int i = 0; i < set.Scripts().Count(); ++i) cbOTLFScripts->addItem(PreviewQ(set.Scripts()[i]->GetDisplayName()));
  const int index = cbOTLFScripts->findText(remembered);
  cbOTLFScripts->setCurrentIndex(index >= 0 ? index : 0);
  cbOTLFScripts->setEnabled(cbOTLFScripts->count() > 0);
  fFilling = false;
}

// Offers the languages of the chosen script, with its default language first if it has one. With
// Auto, without a font or with a script that is not found, the single entry is Auto. As with the
// scripts, the earlier choice is kept by name, and otherwise the first entry is taken.
void TPreviewFrame::RefillLanguages() {
  fFilling = true;
  const QString remembered = cbOTLFLanguages->currentText();
  cbOTLFLanguages->clear();
  TOpenTypeFeatureScript* script = nullptr;
  // Index 0 is the Auto entry, which has no script to look up.
  if (cbOTLFScripts->currentIndex() > 0 && FontAvailable())
    script = fInfo.FontManager()->FontContainer().GetFeatureSet().Scripts().FindByDisplayName(
        cbOTLFScripts->currentText().toStdString());
  if (script) {
    if (script->fDefaultLanguage) cbOTLFLanguages->addItem(PreviewQ(script->fDefaultLanguage->GetDisplayName()));
    for (int i = 0; i < script->fLanguages.Count(); ++i)
      cbOTLFLanguages->addItem(PreviewQ(script->fLanguages[i]->GetDisplayName()));
    const int index = cbOTLFLanguages->findText(remembered);
    cbOTLFLanguages->setCurrentIndex(index >= 0 ? index : 0);
  } else {
    cbOTLFLanguages->addItem(QStringLiteral("Auto"));
    cbOTLFLanguages->setCurrentIndex(0);
  }
  cbOTLFLanguages->setEnabled(cbOTLFLanguages->count() > 0);
  fFilling = false;
}

// Rebuilds the rows and fFeatureOfRow in step: entry n of the vector is the feature of row n, with
// null for the shaper row. The frame does not own these features. The ticks come from the active
// tags and the layout mode setting, so those must be up to date before the call.
void TPreviewFrame::RefillFeatures() {
  fFilling = true;
  clbFeatures->clear();
  fFeatureOfRow.clear();
  auto addRow = [this](const QString& aText, bool aChecked, TOpenTypeFeature* aFeature) {
    auto* item = new QListWidgetItem(aText, clbFeatures);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(aChecked ? Qt::Checked : Qt::Unchecked);
    fFeatureOfRow.push_back(aFeature);
  };
  addRow(QString::fromLatin1(kPreviewShaperEntry), AppSettings().OpenTypeDesignerLayoutMode, nullptr);
  if (FontAvailable()) {
    TOpenTypeFeatureSet& set = fInfo.FontManager()->FontContainer().GetFeatureSet();
    std::vector<uint32_t> seen;
    for (int i = 0; i < set.Features().Count(); ++i) {
      TOpenTypeFeature* feature = set.Features()[i];
      // A font may hold several features with the same tag, for different scripts or languages.
      // They share one row, mapped to the first of them, because switching works by tag: two kern
      // features give a single kern row.
      if (std::find(seen.begin(), seen.end(), feature->fTag) != seen.end()) continue;
      seen.push_back(feature->fTag);
      const TOpenTypeFeatureTagRec tag = TOpenTypeFeatureTagRec::FromSignature(feature->fTag);
      addRow(QString::fromLatin1(tag.Tag, 4), ActiveFeatureTags().IndexOf(tag) >= 0, feature);
    }
  }
  fFilling = false;
  LayoutFeatureColumns();
}

void TPreviewFrame::LayoutFeatureColumns() {
  // Columns of 70 pixels: the list flows top to bottom and wraps.
  const int columns = std::max(1, clbFeatures->width() / PreviewScaled(kPreviewFeatureColumnWidth, Ppi()));
  clbFeatures->setWrapping(columns > 1);
  clbFeatures->setGridSize(columns > 1 ? QSize(PreviewScaled(kPreviewFeatureColumnWidth, Ppi()),
                                               clbFeatures->fontMetrics().height() + 6)
                                       : QSize());
}

// Makes a preset active. It is applied before RefillFeatures, which reads the resulting tags to
// set the ticks. Called from the combo box, the index already matches; for other callers the box
// is moved here, with fFilling set so that its signal does not lead back into this method.
void TPreviewFrame::ChooseFeaturePreset(int aIndex) {
  ApplyPreviewFeaturePreset(aIndex);
  if (cbFeatures->currentIndex() != aIndex) {
    fFilling = true;
    cbFeatures->setCurrentIndex(aIndex);
    fFilling = false;
  }
  RefillFeatures();
  UpdatePreview(TModelChanges{TModelChange::mcAny});
  if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
}

// Any tick by the user turns the preset into Custom. The whole selection is gathered again from
// the rows instead of changing a single tag, so the active tags match the list afterwards.
void TPreviewFrame::FeatureItemChanged(QListWidgetItem*) {
  if (fFilling) return;
  fFilling = true;
  cbFeatures->setCurrentIndex(fpCustom);
  fFilling = false;
  std::vector<uint32_t> tags;
  bool shaper = false;
  for (int row = 0; row < clbFeatures->count(); ++row) {
    if (clbFeatures->item(row)->checkState() != Qt::Checked) continue;
    // A checked row without a feature is the shaper row, which sets the layout mode and adds no
    // tag.
    if (TOpenTypeFeature* feature = fFeatureOfRow[static_cast<size_t>(row)])
      tags.push_back(feature->fTag);
    else
      shaper = true;
  }
  SetPreviewFeatures(tags, shaper);
  UpdatePreview(TModelChanges{TModelChange::mcAny});
  if (OnRepaintGlyphWindows) OnRepaintGlyphWindows();
}

// Gives the feature's name, extended by the font's own label for numbered cv and ss features, as
// in "name -> label". The result is empty for a row out of range, for the shaper row and without a
// font.
std::string TPreviewFrame::FeatureHint(int aRow) const {
  if (aRow < 0 || aRow >= static_cast<int>(fFeatureOfRow.size())) return {};
  TOpenTypeFeature* feature = fFeatureOfRow[static_cast<size_t>(aRow)];
  if (!feature || !FontAvailable()) return {};
  std::string hint = FeatureTagToName(feature->fTag);
  const TOpenTypeFeatureTagRec tag = TOpenTypeFeatureTagRec::FromSignature(feature->fTag);
  const int number = tag.GetNumber();
  if (number <= 0) return hint;
  TFeatureParams& params = fInfo.FontManager()->FontContainer().GetFeatureSet().FeatureParams();
  if (tag.Tag[0] == 'c' && tag.Tag[1] == 'v') {
    TFeatureParamCharacterVariants& variants = params.fOTLFFeatureParamCharacterVariants;
    // Character variants are counted from 0 here, but the stylistic sets below from 1: number 3
    // asks for variant 2 and for set 3.
    if (number <= TFeatureParamCharacterVariants::cVariantCount && variants.IncludesCharacterVariant(number - 1)) {
      const std::string name = variants.Items(number - 1).fNames.DefaultName(cCVNameLabel);
      if (!name.empty()) hint += " -> " + name;
    }
  } else if (tag.Tag[0] == 's' && tag.Tag[1] == 's') {
    TFeatureParamStylisticSets& sets = params.fOTLFFeatureParamStylisticSets;
    if (number <= TFeatureParamStylisticSets::cSetCount && sets.IncludesStylisticSet(number)) {
      const std::string name = sets.fNames.DefaultName(number);
      if (!name.empty()) hint += " -> " + name;
    }
  }
  return hint;
}

// Common target of the control signals. It asks for a redraw with mcAny, which passes the test in
// UpdatePreview, and does nothing while code is filling the controls.
void TPreviewFrame::ControlChanged() {
  if (fLoading || fFilling) return;
  UpdatePreview(TModelChanges{TModelChange::mcAny});
}

void TPreviewFrame::SetPreviewText(bool aAppend, const std::string& aText) {
  // Composed before OnShowPanel is called, so that nothing done to the box while the panel is
  // being shown can alter the text to be set.
  const QString text = aAppend ? edPreviewText->currentText() + PreviewQ(aText) : PreviewQ(aText);
  if (!isVisible() && OnShowPanel) OnShowPanel();
  edPreviewText->setEditText(text);
  // A changed text has already redrawn through editTextChanged; this call also covers a text equal
  // to the one in the box, for which no signal comes.
  UpdatePreview(TModelChanges{TModelChange::mcAny});
}

// Appends the current text to the shared list and stores the list at once. An empty text is
// ignored, while a text already in the list is added a second time.
void TPreviewFrame::AddToPreviewText() {
  const std::string text = edPreviewText->currentText().toStdString();
  if (text.empty()) return;
  SharedPreviewTexts().push_back(text);
  SaveSharedPreviewTexts();
  // Kept aside because clearing and refilling the box replaces its edit text.
  const QString current = edPreviewText->currentText();
  edPreviewText->clear();
  for (const std::string& entry : SharedPreviewTexts()) edPreviewText->addItem(PreviewQ(entry));
  edPreviewText->setEditText(current);
}

// Builds a run of its own from the box and leaves it unshaped, so the result reflects the glyphs
// as entered and not the substitutions shown in the drawing. The run being displayed is not
// touched.
std::string TPreviewFrame::InputAsText() const {
  if (!FontAvailable()) return {};
  TGlyphRun run(&fInfo.FontManager()->FontContainer().LayoutFont());
  run.AddText(edPreviewText->currentText().toStdString(), fInfo.SelectedGlyph(), fInfo.BaseLayer());
  return run.ToText();
}

void TPreviewFrame::SetWritingDirectionVertical(bool aVertical) {
  AppSettings().PreviewWritingDirectionVertical = aVertical;
  UpdatePreview(TModelChanges{TModelChange::mcAny});
}

// Gate in front of PaintPreview. While all instances are shown every change redraws; otherwise
// only the kinds listed do. A call that arrives during a drawing is dropped, not queued, which
// stops recursion. The flag is reset on an exception as well, since the preview would otherwise
// stay frozen from then on.
void TPreviewFrame::UpdatePreview(TModelChanges aChanges) {
  const bool concerned = aChanges.Contains(TModelChange::mcAny) || aChanges.Contains(TModelChange::mcFontProperties) ||
                         aChanges.Contains(TModelChange::mcGlyph) || aChanges.Contains(TModelChange::mcCoordinates) ||
                         aChanges.Contains(TModelChange::mcMaster);
  if (fInUpdatePreview || !(btnPreviewInstances->isChecked() || concerned)) return;
  fInUpdatePreview = true;
  try {
    PaintPreview();
  } catch (...) {
    fInUpdatePreview = false;
    throw;
  }
  fInUpdatePreview = false;
}

// Performs a full drawing: takes over or creates the run, fills it, shapes, positions and scrolls
// it, renders it into a bitmap and keeps a copy as fImage. A std::exception from the text stage
// onwards ends in a plain background and a failure message instead of leaving the method.
void TPreviewFrame::PaintPreview() {
  const QSize size = pbPreview->size();
  // Nothing can be drawn into an empty box; its next resize comes back here through eventFilter.
  if (size.isEmpty()) return;
  if (!FontAvailable()) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(palette().color(QPalette::Window));
    fImage = image;
    // The run refers to the font's layout data, so it is released once the font is no longer
    // available. The mouse handlers accept a null run.
    fGlyphRun.reset();
    fRunFont = nullptr;
    edPreviewOutput->clear();
    pbPreview->update();
    return;
  }
  ++fDrawCount;
  TTrueTypeFontManager& manager = *fInfo.FontManager();
  TFontContainer& font = manager.FontContainer();
  // The run is renewed for the active font.
  if (!fGlyphRun || fRunFont != &font) {
    ForgetShapedSegments();
    fGlyphRun = std::make_unique<TGlyphRun>(&font.LayoutFont());
    fRunFont = &font;
  }
  TGlyphRun& run = *fGlyphRun;
  // The last drawing's segments, shaped: those the text still has are
  // taken over.
  std::vector<std::unique_ptr<TScriptSegment>> previous;
  // Has to come before ClearAndInit, which empties the run. Segments from an instance drawing are
  // not taken over, as they refer to layers in fInstanceLayers that the next instance drawing
  // destroys.
  if (!btnPreviewInstances->isChecked() && !run.fAllInstances) previous = run.TakeSegments();
  run.ClearAndInit(false);
  run.fUnderline = btnUnderline->isChecked();
  run.fStrikeThrough = btnStrikeThrough->isChecked();
  const int alternate = AlternateIndex();
  const bool layoutMode = AppSettings().OpenTypeDesignerLayoutMode;
  const int s = sePreviewSize->value();
  const double ppi = Ppi();

  const TAppSettings& settings = AppSettings();
  const auto drawMode = static_cast<TGlyphDrawMode>(settings.GlyphDrawMode);
  TAlphaColor background, foreground;
  // The colour modes draw on the font's current palette's own colours; a
  // font without palettes has none, and is drawn as in monochrome (on the
  // theme's colours, not a white page in a dark window).
  const TFontPalette* drawing =
      drawMode == TGlyphDrawMode::gdmColorCOLR || drawMode == TGlyphDrawMode::gdmColorIfAvailable ||
              drawMode == TGlyphDrawMode::gdmColorSVG
          ? font.DrawingPalette(font.ColorPaletteIndex())
          : nullptr;
  if (drawing) {
    background = drawing->BackgroundColor;
    foreground = drawing->ForegroundColor;
  } else if (settings.ForceLightGlyphBackground) {
    background = 0xFFFFFFFF;
    foreground = 0xFF000000;
  } else {
    background = palette().color(QPalette::Base).rgba();
    foreground = palette().color(QPalette::WindowText).rgba();
  }

  // Margins grow with the font size: at 96 ppi and size 32, 32 / 12 rounds to 3, giving 7 across
  // and 6 down. Sizes up to 12 keep the base of 4 and 3.
  int h = PreviewScaled(4, ppi), v = PreviewScaled(3, ppi);
  if (s > 12) {
    h += static_cast<int>(std::lround(s / 12.0));
    v += static_cast<int>(std::lround(s / 12.0));
  }
  fMarginH = h;
  fMarginV = v;
  // The drawing is made in device pixels, so that it stays sharp on scaled
  // screens; the scroll bar counts in the panel's own pixels.
  const double dpr = std::max(1.0, pbPreview->devicePixelRatioF());
  fDevicePixelRatio = dpr;
  // With a ratio of 1.5, margins of 7 and 6 become 11 and 9 device pixels. From here on, positions
  // in the run are device pixels, which is why the mouse handlers multiply by fDevicePixelRatio.
  const int dh = static_cast<int>(std::lround(h * dpr)), dv = static_cast<int>(std::lround(v * dpr));
  const int deviceWidth = static_cast<int>(std::lround(size.width() * dpr));
  const int deviceHeight = static_cast<int>(std::lround(size.height() * dpr));
  const TIntRect rect{dh, 0, deviceWidth - dh, deviceHeight - dv};
  const TPointF origin{static_cast<float>(dh), static_cast<float>(dv)};
  const int upem = std::max(1, font.LayoutFont().UnitsPerEm());
  // Device pixels per font unit. Size 32 at 96 ppi is 32 * 96 / 72 = 42.67 pixels per em, so with
  // 1000 units per em the scale is about 0.0427. The lower bound on upem prevents a division by
  // zero.
  const double scale = s * ppi * dpr / 72.0 / upem;

  TOutlineDrawOptions options;
  manager.InitOutlineDrawOptions(options, static_cast<int32_t>(ppi), false);
  options.LineColor = foreground;
  options.FillColor = settings.GlyphFillApplyAll
                          ? ColorWithAlpha(foreground, static_cast<uint8_t>(std::clamp(settings.GlyphFillAlpha, 0, 255)))
                          : foreground;
  options.BackgroundColor = background;
  options.FillBackground = true;

  TBitmap bitmap(deviceWidth, deviceHeight);
  std::string output;
  try {
    const TBaseLayer* baseLayer = fInfo.BaseLayer();
    if (btnPreviewInstances->isChecked()) {
      run.fAllInstances = true;
      if (TGlyphContainer* glyph = fInfo.SelectedGlyph()) {
        // The run was cleared above, so no segment points to these layers any more. The frame owns
        // the new ones because the run receives bare pointers, and MouseMove still reads their
        // names long after the drawing is done.
        fInstanceLayers.clear();
        TVarInstances& instances = font.VarInstances();
        for (int i = 0; i < instances.Count(); ++i) {
          auto layer = std::make_unique<TBaseLayerInstance>();
          TFontMaster* master = nullptr;
          // An instance lying exactly on a master uses that master's own layer; for the others a
          // layer is made from the instance's coordinates.
          if (font.FontMasters().FindByCoordinates(instances[i].Coordinates(), master) && master) {
            layer->SetLayer(master);
          } else {
            TVarTuple tuple;
            font.VariationAxes().SetTuple(tuple, instances[i].Coordinates());
            layer->SetInstance(tuple);
          }
          run.AddGlyph(glyph, nullptr, layer->Layer(), true, font.LayoutFont().GlyphPreferredCodePoint(glyph));
          fInstanceLayers.push_back(std::move(layer));
        }
      }
    } else {
      run.AddText(edPreviewText->currentText().toStdString(), fInfo.SelectedGlyph(), baseLayer);
    }
    run.Prepare(kPreviewShapingTimeLimit);
    // Called inside the try block, so a std::exception thrown by the probe takes the same path as
    // a failure in shaping.
    if (fShapingProbe) fShapingProbe();
    TOpenTypeFeatureSet& set = font.GetFeatureSet();
    TScriptLanguageInfo info;
    GetScriptLanguageInfo(set, info);
    TOpenTypeFeatureTagRecList tags;
    tags.Assign(ActiveFeatureTags());
    // Gathers what influences the shaping of all segments alike: font, feature set, script and
    // language by address, then the alternate index, the two modes and the tags. With index 0 and
    // both modes off, the readable part starts with "0--". If anything differs from the last
    // drawing, no earlier segment may be reused, however well its own key matches.
    std::string context;
    for (const void* p : {static_cast<const void*>(&font), static_cast<const void*>(&set),
                          static_cast<const void*>(info.Script), static_cast<const void*>(info.Language)})
      context.append(reinterpret_cast<const char*>(&p), sizeof p);
    context += std::to_string(alternate) + (layoutMode ? "L" : "-") + (run.fAllInstances ? "I" : "-") + tags.SaveToString();
    if (context != fShapingContext) previous.clear();
    fShapingContext = context;
    const TGlyphRun::TBatch batch(run);
    ShapeSegments(run, std::move(previous), set, info, tags, alternate, layoutMode);
    const bool vertical = settings.PreviewWritingDirectionVertical;
    run.CalcPositions(rect, origin, drawMode, false, true, true,
                      vertical ? TWritingMode::wmVerticalRL : TWritingMode::wmHorizontalTB, true, false, scale);
    // Without a selected base layer, the line height is taken from the font's current layer;
    // without that one too it stays 0, and scrolling is switched off below.
    const TBaseLayer* metricsLayer = baseLayer ? baseLayer : font.LayoutFont().CurrentLayer();
    int lineHeight = 0;
    if (metricsLayer) {
      const std::unique_ptr<TMetricsInstance> metrics = font.FontMasters().MetricsNeeded(*metricsLayer);
      lineHeight = static_cast<int>(std::lround(font.GetSafeLineHeight(metrics->Metrics()) * scale));
    }
    // Whole lines between the margins, at least one. With a height of 200, a margin of 6 and lines
    // of 50, 188 / 50 gives 3; a run of 5 lines then scrolls by up to 100 device pixels.
    const int fitting = lineHeight < 1 ? 1 : std::max(1, (deviceHeight - 2 * dv) / lineHeight);
    if (run.LineCount() > fitting && lineHeight >= 1) {
      // Setting the range may move the value, and the signal for that would ask for another redraw
      // from within this one.
      const QSignalBlocker block(sbPreview);
      // The bar's maximum excludes the page, which Qt adds itself.
      sbPreview->setRange(0, static_cast<int>(std::lround(lineHeight * (run.LineCount() - fitting) / dpr)));
      sbPreview->setPageStep(size.height());
      sbPreview->setSingleStep(std::max(1, static_cast<int>(std::lround(lineHeight / dpr))));
      // Read after the range is set, so a position beyond the new end is already corrected. The
      // bar counts panel pixels and the run device pixels, hence the factor.
      run.Scroll(0, -sbPreview->value() * dpr);
    } else {
      const QSignalBlocker block(sbPreview);
      sbPreview->setRange(0, 0);
      sbPreview->setValue(0);
    }
    TGlyphRunColors colors;
    colors.UseOptionsColor = true;
    DrawGlyphRunOnBitmap(bitmap, run, nullptr, colors, options, scale);
    // Lists the glyphs as they stand after shaping, so substitutions are visible: two glyphs named
    // f and i read "/f/i", and a ligature of them shows as a single name.
    for (int i = 0; i < run.Count(); ++i) {
      const TScriptSegment& segment = *run.Items(i);
      for (int g = 0; g < segment.Count(); ++g) output += "/" + segment.Items(g)->GlyphName();
    }
  } catch (const std::exception&) {
    // Shaping may have stopped midway, so neither the keys nor the run can be relied on. With the
    // run emptied, the mouse finds no glyphs on the blank image.
    ForgetShapedSegments();
    run.ClearAndInit(false);
    bitmap.Fill(0);
    output = kPreviewShapingFailed;
  }
  QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
               bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  // The QImage above only wraps the memory of the local bitmap. The deep copy is needed because
  // fImage outlives it.
  fImage = image.copy();
  // Makes Qt draw the image at its size in panel pixels; without it, the drawing would come out
  // too large on a scaled screen.
  fImage.setDevicePixelRatio(dpr);
  if (output == kPreviewShapingFailed) fImage.fill(QColor::fromRgba(background));
  pbPreview->update();
  edPreviewOutput->setText(PreviewQ(output));
}

// Bars the next drawing from reusing segments: the empty context does not match the new one, so
// PaintPreview discards what it took from the run. The run itself is left alone, and the mouse can
// still hit-test it.
void TPreviewFrame::ForgetShapedSegments() {
  fSegmentKeys.clear();
  fSegmentTextStarts.clear();
  fShapingContext.clear();
}

// Gives each segment of the new run its shaped form, either by moving over an earlier segment with
// the same input or by applying the features. Typing in one word thus spares the other segments
// from being shaped again. aPrevious must be in the order of fSegmentKeys; on return the keys and
// starts describe the new run.
void TPreviewFrame::ShapeSegments(TGlyphRun& aRun, std::vector<std::unique_ptr<TScriptSegment>> aPrevious,
                                  TOpenTypeFeatureSet& aSet, const TScriptLanguageInfo& aInfo,
                                  const TOpenTypeFeatureTagRecList& aTags, int aAlternate, bool aLayoutMode) {
  // The earlier segments by their shaping input; each is taken over once.
  std::unordered_multimap<std::string, size_t> earlier;
  // Keys belong to segments by position, so unequal counts mean that they describe different runs.
  // This is also how a list emptied by PaintPreview leads to shaping everything.
  if (aPrevious.size() == fSegmentKeys.size())
    for (size_t i = 0; i < aPrevious.size(); ++i)
      if (!fSegmentKeys[i].empty()) earlier.emplace(fSegmentKeys[i], i);
  std::vector<std::string> keys(static_cast<size_t>(aRun.Count()));
  std::vector<int32_t> starts(keys.size(), -1);
  fShapedSegments = 0;
  for (int i = 0; i < aRun.Count(); ++i) {
    TScriptSegment& segment = *aRun.Items(i);
    // The key and the start are read before anything is done to the segment: shaping changes its
    // glyphs, and ReplaceSegment puts another segment in its place.
    std::string key = segment.ShapingInputKey();
    const int32_t start = segment.FirstTextIndex();
    if (const auto found = key.empty() ? earlier.end() : earlier.find(key); found != earlier.end()) {
      std::unique_ptr<TScriptSegment>& shaped = aPrevious[found->second];
      // The input is equal but may have moved within the text. If the segment began at 4 and one
      // character was inserted before it, it now starts at 5 and its indexes shift by 1.
      shaped->ShiftTextIndexes(start - fSegmentTextStarts[found->second]);
      // Equal segments, such as a repeated word, have equal keys. Removing the entry makes the
      // next one take another match, as this pointer is about to be moved from.
      earlier.erase(found);
      aRun.ReplaceSegment(i, std::move(shaped));
    } else {
      // Counts the segments really shaped in this drawing; those taken over and empty ones are
      // left out.
      if (segment.Count() > 0) ++fShapedSegments;
      if (aInfo.Script)
        aSet.ApplyToRunSL(aInfo.Script, aInfo.Language, segment, aTags, aAlternate, aLayoutMode);
      else
        aSet.ApplyToRun(segment, aTags, aAlternate, aLayoutMode);
      // Random alternates make a segment depend on the ones before it;
      // a segment with messages is shaped again.
      if (segment.RandomDraws() > 0 || !segment.fErrors.empty()) key.clear();
    }
    keys[static_cast<size_t>(i)] = std::move(key);
    starts[static_cast<size_t>(i)] = start;
  }
  // Replaced only after the loop, because the lookups and the index shifts still need the values
  // of the previous drawing.
  fSegmentKeys = std::move(keys);
  fSegmentTextStarts = std::move(starts);
}

// A left click on a glyph reports it together with its layer, which in an instance drawing is the
// layer of the instance clicked. The layer passed on may be null.
void TPreviewFrame::MousePress(QMouseEvent* aEvent) {
  if (aEvent->button() != Qt::LeftButton || !fGlyphRun || !FontAvailable()) return;
  // The event is in panel pixels, the run in device pixels: with a ratio of 1.5, x = 100 is looked
  // up at 150.
  TGlyphPositioning* hit = fGlyphRun->GlyphAtPos(aEvent->position().x() * fDevicePixelRatio,
                                                 aEvent->position().y() * fDevicePixelRatio, false);
  if (!hit || !hit->fGlyph) return;
  const TBaseLayer* layer = hit->fScriptSegment ? hit->fScriptSegment->LayerBase() : nullptr;
  if (OnSelectGlyphLayer) OnSelectGlyphLayer(*hit->fGlyph, layer);
}

// Shows the name of the glyph under the mouse, followed by the layer name when all instances are
// drawn, as the glyph name would be the same for each. An empty hint restores the arrow and
// removes the tooltip.
void TPreviewFrame::MouseMove(QMouseEvent* aEvent) {
  QString hint;
  if (fGlyphRun && FontAvailable()) {
    if (TGlyphPositioning* hit = fGlyphRun->GlyphAtPos(aEvent->position().x() * fDevicePixelRatio,
                                                       aEvent->position().y() * fDevicePixelRatio, false)) {
      hint = PreviewQ(hit->GlyphName());
      if (fGlyphRun->fAllInstances && hit->fScriptSegment && hit->fScriptSegment->LayerBase())
        hint += QLatin1Char(' ') + PreviewQ(hit->fScriptSegment->LayerBase()->GetName());
    }
  }
  pbPreview->setCursor(hint.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  if (pbPreview->toolTip() != hint) {
    QToolTip::hideText();
    pbPreview->setToolTip(hint);
  }
}

bool TPreviewFrame::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // The wheel over the text box is consumed, so that it does not step
  // through the box's list.
  if (aWatched == edPreviewText && aEvent->type() == QEvent::Wheel) return true;
  // Goes through ControlChanged, so resizes while the controls are being loaded do not draw. The
  // event is still passed on to the base class.
  if (aWatched == pbPreview && aEvent->type() == QEvent::Resize) ControlChanged();
  return QWidget::eventFilter(aWatched, aEvent);
}

// Scrolls by a third of a page, so a page of 300 moves 100 pixels per event. The redraw follows
// from the bar's valueChanged signal, and at either end the value stays put and nothing is drawn.
// When all lines fit, the range is 0 to 0 and the wheel has no effect.
bool TPreviewFrame::Wheel(QWheelEvent* aEvent) {
  if (aEvent->modifiers() & Qt::ControlModifier) return false;
  const int step = sbPreview->pageStep() / 3;
  const int delta = aEvent->angleDelta().y() > 0 ? -step : step;
  sbPreview->setValue(std::clamp(sbPreview->value() + delta, sbPreview->minimum(), sbPreview->maximum()));
  return true;
}

}  // namespace vf
