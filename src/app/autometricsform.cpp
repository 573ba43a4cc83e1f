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
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/variationmetrics.h"

namespace vf {

namespace {

// The help contexts of the three pages.
constexpr int kHelpContexts[] = {212, 181, 0};
// The preview's shaping limit.
constexpr int32_t kPreviewShapingLimitMs = 2000;
// The preview's text size at 96 pixels per inch, and its margins.
constexpr int kPreviewTextSize = 28, kPreviewMarginH = 16, kPreviewMarginV = 12;
constexpr int kPreviewWidth = 560, kPreviewHeight = 130;

QSpinBox* NewSpin(QWidget* aParent, const char* aName, int aMin, int aMax) {
  auto* spin = new QSpinBox(aParent);
  spin->setObjectName(aName);
  spin->setRange(aMin, aMax);
  return spin;
}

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

TAutoMetricsForm::TAutoMetricsForm(QWidget* aOwner, TTrueTypeFontManager& aFontManager)
    : TQSBaseForm(aOwner),
      fFontManager(aFontManager),
      fFontContainer(aFontManager.FontContainer()),
      fLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  setObjectName("AutoMetricsForm");
  setWindowTitle("Automatic Metrics Wizard");
  DeclareSnippet(sFormAutoMetricsCurrentAverage);

  fLayerInstance->Assign(fFontContainer.LayerInstance());
  if (!fLayerInstance->Layer()) fLayerInstance->SetLayer(fFontContainer.FontMasters().DefaultMaster());
  fOpticalMetrics = std::make_unique<TOpticalMetrics>(fFontContainer, fLayerInstance->Layer());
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
  rbOpticalMetrics = new QRadioButton("&Optical metrics: space the glyphs by their shapes", tsParameters);
  rbOpticalMetrics->setObjectName("rbOpticalMetrics");
  QFormLayout* form = nullptr;
  pnlOpticalMetrics = NewPanel(tsParameters, "pnlOpticalMetrics", form);
  seGlyphSpacing = NewSpin(pnlOpticalMetrics, "seGlyphSpacing", 0, 50);
  cmbFigures = new QComboBox(pnlOpticalMetrics);
  cmbFigures->setObjectName("cmbFigures");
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
  pcWizard->addWidget(tsParameters);

  // --- Select Glyph List
  auto* tsSelectGlyphList = new QWidget(pcWizard);
  tsSelectGlyphList->setObjectName("tsSelectGlyphList");
  auto* range = new QFormLayout(tsSelectGlyphList);
  cmbGlyphRange = new QComboBox(tsSelectGlyphList);
  cmbGlyphRange->setObjectName("cmbGlyphRange");
  cmbGlyphRange->addItems({"All", "Selected"});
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
  RenderPreview();
  fCreated = true;
}

TAutoMetricsForm::~TAutoMetricsForm() = default;

const char* TAutoMetricsForm::PageTitle(int aPage) const {
  switch (aPage) {
    case kPageSelectGlyphList: return "Select Glyph List";
    case kPageOpticalMetrics: return "Optical Metrics";
    default: return "Parameters";
  }
}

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
  methods[std::clamp(settings.AutoMetricsOptionIndex, 0, 3)]->setChecked(true);
  seGlyphSpacing->setValue(settings.AutoMetricsOpticalFactor);
  cmbFigures->setCurrentIndex(std::clamp(settings.AutoMetricsOpticalFigures, 0, 2));
  edPreview->setText(Q(settings.AutoMetricsOpticalPreview));
  seSpaceBefore->setValue(settings.AutoMetricsWhiteSpaceBefore);
  seSpaceAfter->setValue(settings.AutoMetricsWhiteSpaceAfter);
  seAdvanceWidth->setValue(settings.AutoMetricsFixedAW);
  const std::unique_ptr<TMetricsInstance> metrics = fFontContainer.FontMasters().MetricsNeeded(*fLayerInstance->Layer());
  seVerticalOffset->setValue(metrics->MetricsEx().fAscender);
  seAdvanceHeight->setValue(metrics->MetricsEx().fAscender - metrics->MetricsEx().fDescender);
  lblCurrentAW->setText(
      Q(Format(GetSnippetText(sFormAutoMetricsCurrentAverage), {fFontContainer.CalculateAvgCharWidth()})));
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

TAutoMetricsOption TAutoMetricsForm::AutoMetricsOption() const {
  if (rbFixedHeight->isChecked()) return TAutoMetricsOption::amoFixedHeight;
  if (rbFixedWidth->isChecked()) return TAutoMetricsOption::amoFixedWidth;
  if (rbFixedBearings->isChecked()) return TAutoMetricsOption::amoFixedBearings;
  return TAutoMetricsOption::amoOpticalMetrics;
}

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

void TAutoMetricsForm::Refuse(const std::string& aMessage) {
  if (OnError) OnError(aMessage);
}

void TAutoMetricsForm::NextClick() {
  if (CurrentPage() != kPageParameters) {
    accept();
    return;
  }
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
  if (next == kPageOpticalMetrics) RenderPreview();
}

void TAutoMetricsForm::BackClick() {
  ShowPage(kPageParameters);
  btnNext->setText(Q(GetSnippetText(sGlobalTextNext)));
  btnNext->setEnabled(true);
  btnBack->hide();
}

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
  const bool handled = TQSBaseForm::event(aEvent);
  // A new screen density or look: the preview is drawn again for it.
  if (fCreated && (aEvent->type() == QEvent::ScreenChangeInternal || aEvent->type() == QEvent::PaletteChange))
    RenderPreview();
  return handled;
}

void TAutoMetricsForm::RenderPreview() {
  const int factor = seGlyphSpacing->value();
  lblExplanation->setText(Q(Format(GetSnippetText(sMetricsPreviewBasedOn), {factor})));

  // In device pixels, so that the preview stays sharp on scaled screens.
  const double dpr = std::max(1.0, imgPreview->devicePixelRatioF());
  const double ppi = (logicalDpiX() > 0 ? logicalDpiX() : 96) * dpr;
  const auto scaled = [ppi](double aPixels) { return static_cast<int>(std::lround(aPixels * ppi / 96.0)); };
  const int width = scaled(kPreviewWidth), height = scaled(kPreviewHeight);
  const QColor window = palette().color(QPalette::Window), text = palette().color(QPalette::WindowText);

  TOutlineDrawOptions options;
  fFontManager.InitOutlineDrawOptions(options, static_cast<int32_t>(std::lround(ppi)), false);
  options.GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  options.GlyphOutlineMode = TGlyphOutlineMode::gomFMX_Winding;
  options.FillOutline = true;
  options.DrawLine = false;
  options.PenWidth = 1;
  options.LineColor = options.FillColor = text.rgba();
  options.FillBackground = false;

  std::string previewText = edPreview->text().trimmed().toStdString();
  if (previewText.empty()) previewText = "Preview Text";

  fOpticalMetrics->SetUpemPerc(factor / 100.0 * 1.1);
  fOpticalMetrics->SetFaultFactor1(factor);
  fOpticalMetrics->Clear();

  const int upem = std::max(1, fFontContainer.GlobalMetrics().fUnitsPerEm);
  const double size = scaled(kPreviewTextSize);
  const double scale = size * 96.0 / (72.0 * upem);
  TBitmap bitmap(width, height);
  bitmap.Fill(window.rgba());
  const int marginH = scaled(kPreviewMarginH), marginV = scaled(kPreviewMarginV);
  const TIntRect rect{marginH, marginV, width - marginH, height - marginV};
  try {
    const TBaseLayer* layer = fLayerInstance->Layer();
    TGlyphRun run(&fFontContainer.LayoutFont());
    run.AddText(previewText, nullptr, layer);
    run.Prepare(kPreviewShapingLimitMs);
    TOpenTypeFeatureSet& set = fFontContainer.GetFeatureSet();
    for (int i = 0; i < run.Count(); ++i) set.ApplyToRun(*run.Items(i), fFeatureTags, 0, AppSettings().OpenTypeDesignerLayoutMode);
    TGlyphRunColors colors;
    colors.UseOptionsColor = true;
    const auto lineOut = [&](float aTop) {
      run.CalcPositions(rect, TPointF{static_cast<float>(marginH), aTop}, TGlyphDrawMode::gdmMonochrome, true, true,
                        true, TWritingMode::wmHorizontalTB, false, true, scale);
      DrawGlyphRunOnBitmap(bitmap, run, nullptr, colors, options, scale);
    };
    // The font as it is: its metrics and kerning.
    lineOut(static_cast<float>(marginV));

    // Each pair at its optical distance: the ink-to-ink space of the pair
    // becomes what the engine measured.
    run.ResetPositions();
    for (int s = 0; s < run.Count(); ++s) {
      TScriptSegment& segment = *run.Items(s);
      for (int i = 0; i + 1 < segment.Count(); ++i) {
        TGlyphPositioning& left = *segment.Items(i);
        TGlyphPositioning& right = *segment.Items(i + 1);
        const TKernPair* pair = fOpticalMetrics->KernValueOfChars(left.fOriginalCodepoint, right.fOriginalCodepoint);
        if (!pair || !pair->Found) continue;
        TBaseGlyphLayer* leftLayer = left.Layer();
        TBaseGlyphLayer* rightLayer = right.Layer();
        if (!leftLayer || !rightLayer) continue;
        left.fXAdvance = static_cast<int16_t>(left.fXAdvance + pair->Value - leftLayer->Metrics().IntValueRSB() -
                                              rightLayer->Metrics().IntValueLSB());
      }
    }
    run.TabularFigures(cmbFigures->currentIndex(), fOpticalMetrics->UpemPerc());
    const std::unique_ptr<TMetricsInstance> metrics = fFontContainer.FontMasters().MetricsNeeded(*layer);
    lineOut(static_cast<float>(marginV + Round(metrics->Metrics().f_hcla * 1.25 * scale)));
  } catch (const std::exception&) {
    // A text the font cannot set leaves the preview empty.
    bitmap.Fill(window.rgba());
  }
  QImage image(reinterpret_cast<const uchar*>(bitmap.ScanLine(0)), bitmap.Width(), bitmap.Height(),
               bitmap.BytesPerLine(), QImage::Format_ARGB32_Premultiplied);
  fPreviewImage = image.copy();
  {
    // The raised edge along the top.
    QPainter painter(&fPreviewImage);
    const int edge = std::max(1, static_cast<int>(std::lround(dpr)));
    painter.fillRect(0, 0, width, edge, palette().color(QPalette::Light));
    painter.fillRect(0, edge, width, edge, palette().color(QPalette::Mid));
  }
  fPreviewImage.setDevicePixelRatio(dpr);
  imgPreview->setPixmap(QPixmap::fromImage(fPreviewImage));
}

// --- the controller's hook

void InstallAutoMetricsWizard(QWidget* aMainWindow) {
  QPointer<QWidget> owner(aMainWindow);
  TTrueTypeFontManager::SetAutoMetricsWizard([owner](TTrueTypeFontManager& aManager, TAutoMetricsChoice& aChoice) {
    TAutoMetricsForm form(owner.data(), aManager);
    form.Initialize();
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
