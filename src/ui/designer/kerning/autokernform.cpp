/*
 * Two stacked pages share one row of buttons, and the wizard turns their controls into stored
 * settings and a live preview. The caller sets PerformOnExistingLookup, then calls Initialize,
 * which reads that flag and loads the settings; after the dialog is accepted, Finalize writes the
 * controls back. Changes of the factor or the text, the Update button and some window events lead
 * to UpdatePreview, which sets up the one measuring engine again and renders a new picture.
 * NextClick and BackClick move between the pages and keep captions and visibility of the buttons
 * in step.
 */
#include "ui/designer/kerning/autokernform.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <limits>

#include "font/fontcontainer.h"
#include "foundation/appsettings.h"
#include "foundation/format.h"
#include "foundation/progressthread.h"
#include "foundation/snippets.h"
#include "foundation/ui/guimetrics.h"
#include "project/truetypefontmanager.h"
#include "tools/fonttools.h"
#include "tools/opticalmetrics.h"
#include "ui/glyphedit/opticalpreview.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// The wizard's number boxes have no range of their own.
QSpinBox* NewNumber(QWidget* aParent, const char* aName) {
  auto* spin = new QSpinBox(aParent);
  spin->setObjectName(aName);
  // A QSpinBox starts with the range 0 to 99 and clamps setValue to it, so without this a stored
  // 120 would come back as 99.
  spin->setRange(std::numeric_limits<int>::min() / 2, std::numeric_limits<int>::max() / 2);
  return spin;
}

// Hands the same pointer back, so that a control is created, named and stored in one expression.
template <class T>
T* Named(T* aWidget, const char* aName) {
  aWidget->setObjectName(aName);
  return aWidget;
}

}  // namespace

// Both the font manager and its font container are held by reference and must outlive the form.
// The controls get their first texts before the signals are connected, so construction draws the
// preview just once, at its end.
TAutoKernExForm::TAutoKernExForm(QWidget* aOwner, TTrueTypeFontManager& aFontManager)
    : TQSBaseForm(aOwner),
      fFontManager(aFontManager),
      fFontContainer(aFontManager.FontContainer()),
      fLayerInstance(std::make_unique<TBaseLayerInstance>()) {
  setObjectName("AutoKernExForm");
  setWindowTitle("Automatic Kerning Wizard");
  // The layer must be set before the engine is made, because the engine is given the layer read
  // back from this instance.
  fLayerInstance->SetLayer(fFontContainer.FontMasters().DefaultMaster());
  try {
    // A failure leaves fOpticalMetrics null, which is the state UpdatePreview tests for before it
    // renders.
    fOpticalMetrics = FontTools().NewOpticalMetrics(fFontContainer, fLayerInstance->Layer());
  } catch (const std::exception&) {
    // Without an engine the preview stays empty.
  }
  fFeatureTags.AddKernFeature();

  pcKerning = Named(new QStackedWidget(this), "pcKerning");

  // --- the spacing factor and the preview
  auto* tsOptical = Named(new QWidget(pcKerning), "tsOpticalKerning");
  auto* optical = new QVBoxLayout(tsOptical);
  lblSpacingFactor =
      Named(new QLabel("Glyph spacing &factor (usually between 20 and 30)", tsOptical), "lblSpacingFactor");
  seOpticalFactor = NewNumber(tsOptical, "seOpticalFactor");
  lblSpacingFactor->setBuddy(seOpticalFactor);
  auto* factorRow = new QHBoxLayout;
  factorRow->addWidget(lblSpacingFactor);
  factorRow->addWidget(seOpticalFactor);
  factorRow->addStretch(1);
  optical->addLayout(factorRow);
  lblInfo = Named(new QLabel("In the preview, the first line shows the current metrics and kerning, while the second "
                             "line is a rough preview based on the provided spacing factor.",
                             tsOptical),
                  "lblInfo");
  lblInfo->setWordWrap(true);
  optical->addWidget(lblInfo);
  gbPreview = Named(new QGroupBox(" Preview ", tsOptical), "gbPreview");
  auto* preview = new QVBoxLayout(gbPreview);
  imPreview = Named(new QLabel(gbPreview), "imPreview");
  imPreview->setFixedSize(cOpticalPreviewWidth, cOpticalPreviewHeight);
  preview->addWidget(imPreview);
  auto* textRow = new QHBoxLayout;
  lblPreviewText = Named(new QLabel("&Preview Text:", gbPreview), "lblPreviewText");
  edPreview = Named(new QLineEdit("Preview Text", gbPreview), "edPreview");
  // The limit holds for setText as well: a longer stored text is cut to its first 32 characters.
  edPreview->setMaxLength(32);
  lblPreviewText->setBuddy(edPreview);
  btnUpdatePreview = Named(new QPushButton("Update", gbPreview), "btnUpdatePreview");
  // Push buttons in a QDialog become the default button while they have the focus. This one stays
  // out of that, so that btnNext keeps the role.
  btnUpdatePreview->setAutoDefault(false);
  textRow->addWidget(lblPreviewText);
  textRow->addWidget(edPreview, 1);
  textRow->addWidget(btnUpdatePreview);
  preview->addLayout(textRow);
  lblPreviewExplanation = Named(new QLabel(gbPreview), "lblPreviewExplanation");
  preview->addWidget(lblPreviewExplanation);
  optical->addWidget(gbPreview);
  optical->addStretch(1);
  // The values of TPage serve as stack indexes, so this page must be added first to get 0 and the
  // pair parameters second to get 1.
  pcKerning->addWidget(tsOptical);

  // --- the pair parameters
  auto* tsParams = Named(new QWidget(pcKerning), "tsKernParams");
  auto* params = new QVBoxLayout(tsParams);
  auto* trimRow = new QHBoxLayout;
  lblWhiteSpace = Named(new QLabel("Exclude pairs if the absolute &XAdvance is less than", tsParams), "lblWhiteSpace");
  seTrimValue = NewNumber(tsParams, "seTrimValue");
  lblWhiteSpace->setBuddy(seTrimValue);
  trimRow->addWidget(lblWhiteSpace, 1);
  trimRow->addWidget(seTrimValue);
  // The trim box keeps 8 pixels from the page's right edge.
  trimRow->setContentsMargins(0, 0, 8 - params->contentsMargins().right(), 0);
  params->addLayout(trimRow);
  cbExcludeLowerUpper =
      Named(new QCheckBox("Exclude &lowercase-&uppercase pairs", tsParams), "cbExcludeLowerUpper");
  cbExcludeLowerLower = Named(new QCheckBox("Exclude lowercase-&lowercase pairs", tsParams), "cbExcludeLowerLower");
  cbUseGlyphMetrics = Named(new QCheckBox("&Composite glyphs follow base glyph", tsParams), "cbUseGlyphMetrics");
  for (QCheckBox* box : {cbExcludeLowerUpper, cbExcludeLowerLower, cbUseGlyphMetrics}) params->addWidget(box);
  params->addStretch(1);
  pcKerning->addWidget(tsParams);

  btnBack = Named(new QPushButton("< &Back", this), "btnBack");
  btnNext = Named(new QPushButton("&Next >", this), "btnNext");
  btnCancel = Named(new QPushButton("Cancel", this), "btnCancel");
  btnHelp = Named(new QPushButton("&Help", this), "btnHelp");
  btnNext->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* b : {btnBack, btnNext, btnCancel, btnHelp}) buttons->addWidget(b);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcKerning, 1);
  layout->addLayout(buttons);

  connect(btnNext, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(btnBack, &QPushButton::clicked, this, [this] { BackClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp(HelpContext());
  });
  connect(btnUpdatePreview, &QPushButton::clicked, this, [this] { UpdatePreview(); });
  // The preview follows the factor and the text as they are typed.
  connect(seOpticalFactor, &QSpinBox::valueChanged, this, [this] { UpdatePreview(); });
  // Connected to the change itself, so a text set by code redraws as well unless the signals are
  // blocked, as Initialize does.
  connect(edPreview, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });

  ApplySystemFontToControl(this, 0);
  pcKerning->setCurrentIndex(tsOpticalKerning);
  btnBack->hide();
  UpdatePreview();
}

// Defined here and not in the header, where the layer instance and the engine are only forward
// declared: unique_ptr needs the complete types to delete them.
TAutoKernExForm::~TAutoKernExForm() = default;

// Needs PerformOnExistingLookup to be set already, since the caption of the Next button depends on
// it. NextClick reads the flag again, so it must not change while the wizard is open.
void TAutoKernExForm::Initialize() {
  const TAppSettings& settings = AppSettings();
  pcKerning->setCurrentIndex(tsOpticalKerning);
  btnBack->hide();
  btnNext->setText(Q(GetSnippetText(PerformOnExistingLookup ? sGlobalTextFinish : sGlobalTextNext)) +
                   (PerformOnExistingLookup ? QString() : QStringLiteral(" >")));
  {
    // Without the blockers each of the two values could trigger a redraw of its own, the first
    // with the old text. They end with this block, and the single call below draws the final
    // state.
    const QSignalBlocker blockFactor(seOpticalFactor), blockText(edPreview);
    seOpticalFactor->setValue(settings.AutoMetricsOpticalFactor);
    edPreview->setText(settings.AutoMetricsOpticalPreview.empty() ? QStringLiteral("Preview Text")
                                                                   : Q(settings.AutoMetricsOpticalPreview));
  }
  seTrimValue->setValue(settings.AutoKerningMinAbsKernValue);
  cbExcludeLowerUpper->setChecked(settings.AutoKerningExcludeLowerUpper);
  cbExcludeLowerLower->setChecked(settings.AutoKerningExcludeLowerLower);
  cbUseGlyphMetrics->setChecked(settings.AutoKerningUseBaseMetrics);
  UpdatePreview();
}

// The second page's values are written even if that page was never shown; they are then the ones
// Initialize loaded. A cleared preview text is stored empty and comes back as the standard text.
void TAutoKernExForm::Finalize() {
  TAppSettings& settings = AppSettings();
  settings.AutoMetricsOpticalFactor = seOpticalFactor->value();
  settings.AutoMetricsOpticalPreview = edPreview->text().toStdString();
  settings.AutoKerningMinAbsKernValue = seTrimValue->value();
  settings.AutoKerningExcludeLowerUpper = cbExcludeLowerUpper->isChecked();
  settings.AutoKerningExcludeLowerLower = cbExcludeLowerLower->isChecked();
  settings.AutoKerningUseBaseMetrics = cbUseGlyphMetrics->isChecked();
}

// For a new lookup the first click turns to the pair parameters and the second accepts. For an
// existing lookup the first click accepts.
void TAutoKernExForm::NextClick() {
  if (CurrentPage() == tsOpticalKerning && !PerformOnExistingLookup) {
    pcKerning->setCurrentIndex(tsKernParams);
    btnNext->setText(Q(GetSnippetText(sGlobalTextFinish)));
    btnBack->show();
    return;
  }
  accept();
}

// Its button shows only on the second page, which only a new lookup reaches, so the caption can go
// back to Next without testing the flag.
void TAutoKernExForm::BackClick() {
  pcKerning->setCurrentIndex(tsOpticalKerning);
  btnNext->setText(Q(GetSnippetText(sGlobalTextNext)));
  btnBack->hide();
}

// Setting the factor redraws the preview through valueChanged. Index 1 needs the first page of a
// new lookup, because in any other state NextClick accepts the dialog. Other indexes only enable
// and focus the button.
void TAutoKernExForm::PrepareScreenshot(int aIndex) {
  if (aIndex == 0) {
    pcKerning->setCurrentIndex(tsOpticalKerning);
    seOpticalFactor->setValue(27);
  } else if (aIndex == 1) {
    NextClick();
  }
  btnNext->setEnabled(true);
  btnNext->setFocus();
}

bool TAutoKernExForm::event(QEvent* aEvent) {
  // The base class handles the event first and its answer is returned unchanged; the redraw claims
  // nothing.
  const bool handled = TQSBaseForm::event(aEvent);
  // Shown, or on a screen of another density, or in another look: the
  // preview is drawn again.
  if (aEvent->type() == QEvent::Show || aEvent->type() == QEvent::ScreenChangeInternal ||
      aEvent->type() == QEvent::PaletteChange)
    UpdatePreview();
  return handled;
}

void TAutoKernExForm::UpdatePreview() {
  const int factor = seOpticalFactor->value();
  // Set before the test for the engine, so the explanation follows the factor even when no picture
  // can be drawn.
  lblPreviewExplanation->setText(Q(Format(GetSnippetText(sMetricsPreviewBasedOn), {factor})));
  if (!fOpticalMetrics) return;
  // The engine is reused from one preview to the next, so each redraw sets it up in full and
  // clears it before rendering.
  fOpticalMetrics->SetRasterHeight(100);
  // The divisor is a double because 27 / 100 in integers would give 0; a factor of 27 gives 0.27 *
  // 1.15 = 0.3105.
  fOpticalMetrics->SetUpemPerc(factor / 100.0 * 1.15);
  fOpticalMetrics->SetFaultFactor1(factor);
  fOpticalMetrics->Clear();
  fPreviewImage = RenderOpticalPreview(*this, fFontManager, *fOpticalMetrics, fLayerInstance->Layer(),
                                       fFeatureTags, edPreview->text().toStdString());
  imPreview->setPixmap(QPixmap::fromImage(fPreviewImage));
  // Counts pictures, not calls: without an engine it stays 0.
  ++fPreviewCount;
}

}  // namespace vf
