/*
 * Builds the metrics wizard as one dialog and registers it with the font manager. The constructor
 * creates the controls, a layer instance of its own and the optical engine for that layer.
 * Initialize then fills the controls from the settings and the font, and has to run before the
 * dialog is shown. Next leads from the first page to one of two closing pages, Back returns, and
 * RenderPreview turns the current control values into an image. The installed callback runs these
 * steps in order and fills the caller's choice record only after the dialog was accepted.
 */
#include "app/autometricsform.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/progressthread.h"
#include "foundation/rounding.h"
#include "foundation/snippets.h"
#include "foundation/ui/guimetrics.h"
#include "layout/glyphpositioning.h"
#include "layout/glyphrun.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "outline/drawitdirect.h"
#include "outline/glyphlayer.h"
#include "outline/outlinemetrics.h"
#include "platform/drawing.h"
#include "project/truetypefontmanager.h"
#include "tools/opticalmetrics.h"
#include "ui/glyphedit/glypheditservices.h"
#include "ui/glyphedit/opticalpreview.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

// The help contexts of the three pages.
constexpr int kHelpContexts[] = {212, 181, 0};
// The label is fixed to this size and the image is rendered at it, so both uses must keep taking
// the same pair.
constexpr int kPreviewWidth = cOpticalPreviewWidth, kPreviewHeight = cOpticalPreviewHeight;

// The parent owns the spin box, so callers keep a plain pointer and do not delete it. QSpinBox
// clamps setValue to the range: a stored value of 70 shows as 50 in a box from 0 to 50, and
// Finalize would then store 50.
QSpinBox* NewSpin(QWidget* aParent, const char* aName, int aMin, int aMax) {
  auto* spin = new QSpinBox(aParent);
  spin->setObjectName(aName);
  spin->setRange(aMin, aMax);
  return spin;
}

// Hands the panel's layout back through aLayout and overwrites what was there. The constructor
// uses one variable for all four panels, so the rows of a panel must be added before the next
// call.
QGroupBox* NewPanel(QWidget* aParent, const char* aName, QFormLayout*& aLayout) {
  auto* panel = new QGroupBox(aParent);
  panel->setObjectName(aName);
  panel->setFlat(true);
  aLayout = new QFormLayout(panel);
  aLayout->setContentsMargins(24, 0, 0, 6);
  return panel;
}

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

}  // namespace

// The order of the steps matters. The layer instance needs its layer before the optical engine is
// built on it, the signals are connected once all controls exist, and the first radio button is
// checked after that so that its signal already sets the panels.
TAutoMetricsForm::TAutoMetricsForm(QWidget* aOwner, TTrueTypeFontManager& aFontManager)
    : TQSBaseForm(aOwner),
      fFontManager(aFontManager),
      fFontContainer(aFontManager.FontContainer()),
      fLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  setObjectName("AutoMetricsForm");
  setWindowTitle("Automatic Metrics Wizard");
  DeclareSnippet(sFormAutoMetricsCurrentAverage);

  fLayerInstance->Assign(fFontContainer.LayerInstance());
  // Falls back to the default master when the font's current instance names no layer; Initialize
  // dereferences this layer without testing it.
  if (!fLayerInstance->Layer()) fLayerInstance->SetLayer(fFontContainer.FontMasters().DefaultMaster());
  fOpticalMetrics = std::make_unique<TOpticalMetrics>(fFontContainer, fLayerInstance->Layer());
  // Filled once here and passed on with each preview drawing, so the list must be complete before
  // RenderPreview is first called.
  fFeatureTags.AddKernFeature();

  lblPageTitle = new QLabel(this);
  lblPageTitle->setObjectName("lblPageTitle");
  QFont titleFont = lblPageTitle->font();
  titleFont.setBold(true);
  lblPageTitle->setFont(titleFont);
  pcWizard = new QStackedWidget(this);
  pcWizard->setObjectName("pcWizard");

  // --- Parameters
  auto* tsParameters = new QWidget(pcWizard);
  tsParameters->setObjectName("tsParameters");
  auto* parameters = new QVBoxLayout(tsParameters);
  // The four radio buttons share tsParameters as their parent, and Qt makes sibling radio buttons
  // exclusive. Moving one into a group box of its own would let two methods be checked at once.
  rbOpticalMetrics = new QRadioButton("&Optical metrics: space the glyphs by their shapes", tsParameters);
  rbOpticalMetrics->setObjectName("rbOpticalMetrics");
  QFormLayout* form = nullptr;
  pnlOpticalMetrics = NewPanel(tsParameters, "pnlOpticalMetrics", form);
  seGlyphSpacing = NewSpin(pnlOpticalMetrics, "seGlyphSpacing", 0, 50);
  cmbFigures = new QComboBox(pnlOpticalMetrics);
  cmbFigures->setObjectName("cmbFigures");
  // The position in this list is the value: it is stored in the settings and given to
  // TabularFigures. Reordering the entries would change the meaning of stored settings.
  cmbFigures->addItems({"Tabular figures", "Proportional figures", "No change"});
  form->addRow("Glyph &spacing factor:", seGlyphSpacing);
  form->addRow("&Digits:", cmbFigures);

  rbFixedBearings = new QRadioButton("Fixed side &bearings", tsParameters);
  rbFixedBearings->setObjectName("rbFixedBearings");
  pnlFixedBearings = NewPanel(tsParameters, "pnlFixedBearings", form);
  seSpaceBefore = NewSpin(pnlFixedBearings, "seSpaceBefore", -32768, 32767);
  seSpaceAfter = NewSpin(pnlFixedBearings, "seSpaceAfter", -32768, 32767);
  form->addRow("Space &before:", seSpaceBefore);
  form->addRow("Space &after:", seSpaceAfter);

  rbFixedWidth = new QRadioButton("Fixed advance &width", tsParameters);
  rbFixedWidth->setObjectName("rbFixedWidth");
  pnlFixedWidth = NewPanel(tsParameters, "pnlFixedWidth", form);
  seAdvanceWidth = NewSpin(pnlFixedWidth, "seAdvanceWidth", 0, 65535);
  lblCurrentAW = new QLabel(pnlFixedWidth);
  lblCurrentAW->setObjectName("lblCurrentAW");
  auto* widthRow = new QHBoxLayout;
  widthRow->addWidget(seAdvanceWidth);
  widthRow->addWidget(lblCurrentAW, 1);
  form->addRow("Advance wi&dth:", widthRow);

  rbFixedHeight = new QRadioButton("Fixed &height (vertical layout)", tsParameters);
  rbFixedHeight->setObjectName("rbFixedHeight");
  pnlFixedHeight = NewPanel(tsParameters, "pnlFixedHeight", form);
  seVerticalOffset = NewSpin(pnlFixedHeight, "seVerticalOffset", -32768, 32767);
  seAdvanceHeight = NewSpin(pnlFixedHeight, "seAdvanceHeight", 0, 65535);
  form->addRow("&Vertical offset:", seVerticalOffset);
  form->addRow("Advance hei&ght:", seAdvanceHeight);
  for (QWidget* w : std::initializer_list<QWidget*>{rbOpticalMetrics, pnlOpticalMetrics, rbFixedBearings,
                                                    pnlFixedBearings, rbFixedWidth, pnlFixedWidth, rbFixedHeight,
                                                    pnlFixedHeight})
    parameters->addWidget(w);
  parameters->addStretch(1);
  // The stack numbers its pages in the order they are added, and ShowPage passes the kPage
  // constants as indexes, so the three addWidget calls must follow the order of the constants.
  pcWizard->addWidget(tsParameters);

  // --- Select Glyph List
  auto* tsSelectGlyphList = new QWidget(pcWizard);
  tsSelectGlyphList->setObjectName("tsSelectGlyphList");
  auto* range = new QFormLayout(tsSelectGlyphList);
  cmbGlyphRange = new QComboBox(tsSelectGlyphList);
  cmbGlyphRange->setObjectName("cmbGlyphRange");
  cmbGlyphRange->addItems({"All", "Selected"});
  // AllGlyphs tests for index 0, so the wizard starts with the selected glyphs only. Initialize
  // does not touch this box and Finalize does not store it.
  cmbGlyphRange->setCurrentIndex(1);
  range->addRow("&Apply to glyphs:", cmbGlyphRange);
  pcWizard->addWidget(tsSelectGlyphList);

  // --- Optical Metrics
  auto* tsOpticalMetrics = new QWidget(pcWizard);
  tsOpticalMetrics->setObjectName("tsOpticalMetrics");
  auto* optical = new QVBoxLayout(tsOpticalMetrics);
  edPreview = new QLineEdit(tsOpticalMetrics);
  edPreview->setObjectName("edPreview");
  btnUpdate = new QPushButton("&Update", tsOpticalMetrics);
  btnUpdate->setObjectName("btnUpdate");
  auto* textRow = new QHBoxLayout;
  auto* textLabel = new QLabel("&Preview text:", tsOpticalMetrics);
  textLabel->setBuddy(edPreview);
  textRow->addWidget(textLabel);
  textRow->addWidget(edPreview, 1);
  textRow->addWidget(btnUpdate);
  lblExplanation = new QLabel(tsOpticalMetrics);
  lblExplanation->setObjectName("lblExplanation");
  imgPreview = new QLabel(tsOpticalMetrics);
  imgPreview->setObjectName("imgPreview");
  imgPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
  optical->addLayout(textRow);
  optical->addWidget(lblExplanation);
  optical->addWidget(imgPreview);
  optical->addStretch(1);
  pcWizard->addWidget(tsOpticalMetrics);

  btnBack = new QPushButton("< &Back", this);
  btnBack->setObjectName("btnBack");
  btnNext = new QPushButton(Q(GetSnippetText(sGlobalTextNext)), this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton("&Help", this);
  btnHelp->setObjectName("btnHelp");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {btnBack, btnNext, btnCancel, btnHelp}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblPageTitle);
  layout->addWidget(pcWizard, 1);
  layout->addLayout(buttons);

  // A change of method fires toggled twice, once for the button that goes off and once for the one
  // that goes on. The handler works out all four panels from scratch, so the double call does no
  // harm.
  for (QRadioButton* rb : {rbOpticalMetrics, rbFixedBearings, rbFixedWidth, rbFixedHeight})
    connect(rb, &QRadioButton::toggled, this, [this] { UpdateMethodPanels(); });
  connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp(HelpContext());
  });
  connect(btnUpdate, &QPushButton::clicked, this, [this] { RenderPreview(); });
  OnError = [this](const std::string& aMessage) {
    MessageDlgLocalized(aMessage, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0, this);
  };

  ApplySystemFontToControl(this, 0);
  rbOpticalMetrics->setChecked(true);
  ShowPage(kPageParameters);
  // Draws with the controls' starting values, as Initialize has not run yet: a spacing factor of 0
  // and an empty text.
  RenderPreview();
  // Lets event() redraw from now on. Events can arrive while the controls are still being made,
  // when the pointers that RenderPreview uses are not yet set.
  fCreated = true;
}

// Defined here because the header only forward declares the types held by the two unique_ptr
// members, and deleting them needs the complete types.
TAutoMetricsForm::~TAutoMetricsForm() = default;

const char* TAutoMetricsForm::PageTitle(int aPage) const {
  switch (aPage) {
    case kPageSelectGlyphList: return "Select Glyph List";
    case kPageOpticalMetrics: return "Optical Metrics";
    default: return "Parameters";
  }
}

// Changes the page and its heading only. The caption of Next and the visibility of Back are left
// to the callers.
void TAutoMetricsForm::ShowPage(int aPage) {
  pcWizard->setCurrentIndex(aPage);
  lblPageTitle->setText(PageTitle(aPage));
}

int TAutoMetricsForm::HelpContext() const { return kHelpContexts[std::clamp(CurrentPage(), 0, 2)]; }

void TAutoMetricsForm::Initialize() {
  const TAppSettings& settings = AppSettings();
  ShowPage(kPageParameters);
  btnBack->hide();
  btnNext->setText(Q(GetSnippetText(sGlobalTextNext)));
  btnNext->setEnabled(true);
  QRadioButton* methods[] = {rbOpticalMetrics, rbFixedBearings, rbFixedWidth, rbFixedHeight};
  // The array order must match the numbers of TAutoMetricsOption, because Finalize stores the
  // option as an integer. A stored index outside 0 to 3 is clamped, so 7 selects the fixed height.
  methods[std::clamp(settings.AutoMetricsOptionIndex, 0, 3)]->setChecked(true);
  seGlyphSpacing->setValue(settings.AutoMetricsOpticalFactor);
  cmbFigures->setCurrentIndex(std::clamp(settings.AutoMetricsOpticalFigures, 0, 2));
  edPreview->setText(Q(settings.AutoMetricsOpticalPreview));
  seSpaceBefore->setValue(settings.AutoMetricsWhiteSpaceBefore);
  seSpaceAfter->setValue(settings.AutoMetricsWhiteSpaceAfter);
  seAdvanceWidth->setValue(settings.AutoMetricsFixedAW);
  const std::unique_ptr<TMetricsInstance> metrics = fFontContainer.FontMasters().MetricsNeeded(*fLayerInstance->Layer());
  // The two vertical values come from the font on each run and are not among those Finalize
  // stores. The height is ascender minus descender: 1900 and -500 give 2400.
  seVerticalOffset->setValue(metrics->MetricsEx().fAscender);
  seAdvanceHeight->setValue(metrics->MetricsEx().fAscender - metrics->MetricsEx().fDescender);
  lblCurrentAW->setText(
      Q(Format(GetSnippetText(sFormAutoMetricsCurrentAverage), {fFontContainer.CalculateAvgCharWidth()})));
  // Checking a button that is already checked emits no toggled signal, so the panels are set
  // explicitly here.
  UpdateMethodPanels();
}

void TAutoMetricsForm::Finalize() {
  TAppSettings& settings = AppSettings();
  settings.AutoMetricsOptionIndex = static_cast<int32_t>(AutoMetricsOption());
  settings.AutoMetricsOpticalFactor = seGlyphSpacing->value();
  settings.AutoMetricsOpticalFigures = cmbFigures->currentIndex();
  settings.AutoMetricsOpticalPreview = edPreview->text().toStdString();
  settings.AutoMetricsWhiteSpaceBefore = seSpaceBefore->value();
  settings.AutoMetricsWhiteSpaceAfter = seSpaceAfter->value();
  settings.AutoMetricsFixedAW = seAdvanceWidth->value();
}

// The optical method is the fallback, so it is also the answer when none of the other three
// buttons is checked.
TAutoMetricsOption TAutoMetricsForm::AutoMetricsOption() const {
  if (rbFixedHeight->isChecked()) return TAutoMetricsOption::amoFixedHeight;
  if (rbFixedWidth->isChecked()) return TAutoMetricsOption::amoFixedWidth;
  if (rbFixedBearings->isChecked()) return TAutoMetricsOption::amoFixedBearings;
  return TAutoMetricsOption::amoOpticalMetrics;
}

// Collects the values of all the fixed methods, including those on disabled panels. The reader has
// to go by AutoMetricsOption to know which of them count.
TAutoMetricsData TAutoMetricsForm::AutoMetricsData() const {
  TAutoMetricsData data;
  data.LeftSideBearing = seSpaceBefore->value();
  data.RightSideBearing = seSpaceAfter->value();
  data.AdvanceWidth = seAdvanceWidth->value();
  data.VerticalOffset = seVerticalOffset->value();
  data.AdvanceHeight = seAdvanceHeight->value();
  return data;
}

void TAutoMetricsForm::UpdateMethodPanels() {
  EnableControlTree(pnlOpticalMetrics, rbOpticalMetrics->isChecked());
  EnableControlTree(pnlFixedBearings, rbFixedBearings->isChecked());
  EnableControlTree(pnlFixedWidth, rbFixedWidth->isChecked());
  EnableControlTree(pnlFixedHeight, rbFixedHeight->isChecked());
}

// OnError is public and can be replaced; when it is empty the refusal is silent, and the first
// page still stays.
void TAutoMetricsForm::Refuse(const std::string& aMessage) {
  if (OnError) OnError(aMessage);
}

void TAutoMetricsForm::NextClick() {
  if (CurrentPage() != kPageParameters) {
    accept();
    return;
  }
  // The fixed methods go on to the glyph range. Both refusals below return before the page or the
  // buttons are changed, so the user can pick another method at once.
  int next = kPageSelectGlyphList;
  if (rbOpticalMetrics->isChecked()) {
    if (fFontContainer.IsSymbol()) {
      Refuse(kAutoMetricsSymbolFont);
      return;
    }
    next = kPageOpticalMetrics;
  } else if (rbFixedHeight->isChecked() && !fFontContainer.IncludesVertical()) {
    Refuse(kAutoMetricsNoVerticalMetrics);
    return;
  }
  ShowPage(next);
  btnNext->setText(Q(GetSnippetText(sGlobalTextFinish)));
  btnBack->show();
  // Changing the factor or the digit choice on the first page does not redraw the preview, so it
  // is brought up to date when its page opens.
  if (next == kPageOpticalMetrics) RenderPreview();
}

void TAutoMetricsForm::BackClick() {
  ShowPage(kPageParameters);
  btnNext->setText(Q(GetSnippetText(sGlobalTextNext)));
  btnNext->setEnabled(true);
  btnBack->hide();
}

// The states build on each other. Index 1 expects the first page, because NextClick on a later
// page accepts the dialog; index 2 goes back first for the same reason.
void TAutoMetricsForm::PrepareScreenshot(int aIndex) {
  switch (aIndex) {
    case 0:
      ShowPage(kPageParameters);
      rbOpticalMetrics->setChecked(true);
      seSpaceBefore->setValue(100);
      seSpaceAfter->setValue(100);
      seAdvanceWidth->setValue(1240);
      edPreview->setText("Preview");
      break;
    case 1: NextClick(); break;
    case 2:
      BackClick();
      rbFixedBearings->setChecked(true);
      NextClick();
      break;
    default: break;
  }
  btnNext->setEnabled(true);
  btnNext->setFocus();
}

bool TAutoMetricsForm::event(QEvent* aEvent) {
  // The base class gets the event before any redraw, and its answer is returned unchanged.
  const bool handled = TQSBaseForm::event(aEvent);
  // A new screen density or look: the preview is drawn again for it.
  if (fCreated && (aEvent->type() == QEvent::ScreenChangeInternal || aEvent->type() == QEvent::PaletteChange))
    RenderPreview();
  return handled;
}

void TAutoMetricsForm::RenderPreview() {
  const int factor = seGlyphSpacing->value();
  lblExplanation->setText(Q(Format(GetSnippetText(sMetricsPreviewBasedOn), {factor})));
  // The factor goes to the engine in two forms: scaled, where 20 gives 20 / 100.0 * 1.1 = 0.22,
  // and as it is. Both are set before the drawing, whose callback reads UpemPerc back for the
  // digits.
  fOpticalMetrics->SetUpemPerc(factor / 100.0 * 1.1);
  fOpticalMetrics->SetFaultFactor1(factor);
  fOpticalMetrics->Clear();
  fPreviewImage = RenderOpticalPreview(*this, fFontManager, *fOpticalMetrics, fLayerInstance->Layer(),
                                       fFeatureTags, edPreview->text().toStdString(),
                                       QSize(kPreviewWidth, kPreviewHeight), [this](TGlyphRun& aRun) {
                                         aRun.TabularFigures(cmbFigures->currentIndex(), fOpticalMetrics->UpemPerc());
                                       });
  imgPreview->setPixmap(QPixmap::fromImage(fPreviewImage));
}

// --- the controller's hook

void InstallAutoMetricsWizard(QWidget* aMainWindow) {
  // The callback can outlive the main window. The QPointer then turns null and the form gets no
  // parent, where a plain pointer would dangle.
  QPointer<QWidget> owner(aMainWindow);
  TTrueTypeFontManager::SetAutoMetricsWizard([owner](TTrueTypeFontManager& aManager, TAutoMetricsChoice& aChoice) {
    TAutoMetricsForm form(owner.data(), aManager);
    form.Initialize();
    // Cancelling leaves both the settings and aChoice untouched. After acceptance the controls
    // still exist, since the form lives until the callback returns, so their values can be read
    // here.
    if (form.exec() != QDialog::Accepted) return false;
    form.Finalize();
    aChoice.Option = form.AutoMetricsOption();
    aChoice.Data = form.AutoMetricsData();
    aChoice.Target = form.GetTarget();
    aChoice.AllGlyphs = form.AllGlyphs();
    return true;
  });
}

void RemoveAutoMetricsWizard() { TTrueTypeFontManager::SetAutoMetricsWizard({}); }

}  // namespace vf
