// TAutoKernExForm: the automatic kerning wizard. Its first page sets the
// glyph spacing factor and previews it live (the text as the font sets it,
// and below it each pair at the measured optical distance); its second page,
// shown only for a new lookup, sets the trim value and the pair exclusions.
// The settings are loaded by Initialize and stored by Finalize; the launcher
// reads the controls after OK and configures the engine and the worker.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <functional>
#include <memory>

#include "fontdata/opentypetags.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TBaseLayerInstance;
class TFontContainer;
class TOpticalMetrics;
class TTrueTypeFontManager;

class TAutoKernExForm : public TQSBaseForm {
  Q_OBJECT
public:
  enum TPage { tsOpticalKerning = 0, tsKernParams = 1 };

  TAutoKernExForm(QWidget* aOwner, TTrueTypeFontManager& aFontManager);
  ~TAutoKernExForm() override;

  // Recompute an existing lookup: the wizard finishes from its first page.
  bool PerformOnExistingLookup = false;
  std::function<void(int aHelpContext)> OnHelp;

  void Initialize();
  void Finalize();
  // Draws the preview again from the factor and the preview text.
  void UpdatePreview();
  // 0: the first page with factor 27; 1: Next.
  void PrepareScreenshot(int aIndex);
  int CurrentPage() const { return pcKerning->currentIndex(); }
  int HelpContext() const { return CurrentPage() == tsOpticalKerning ? 223 : 180; }
  // The last preview drawn, in device pixels, and how often it was drawn.
  const QImage& PreviewImage() const { return fPreviewImage; }
  int PreviewCount() const { return fPreviewCount; }

  QStackedWidget* pcKerning;
  QLabel* lblSpacingFactor;
  QSpinBox* seOpticalFactor;
  QLabel* lblInfo;
  QGroupBox* gbPreview;
  QLabel* imPreview;
  QLabel* lblPreviewText;
  QLineEdit* edPreview;
  QLabel* lblPreviewExplanation;
  QPushButton* btnUpdatePreview;
  QLabel* lblWhiteSpace;
  QSpinBox* seTrimValue;
  QCheckBox* cbExcludeLowerUpper;
  QCheckBox* cbExcludeLowerLower;
  QCheckBox* cbUseGlyphMetrics;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  bool event(QEvent* aEvent) override;

private:
  void NextClick();
  void BackClick();

  TTrueTypeFontManager& fFontManager;
  TFontContainer& fFontContainer;
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  std::unique_ptr<TOpticalMetrics> fOpticalMetrics;
  TOpenTypeFeatureTagRecList fFeatureTags;
  QImage fPreviewImage;
  int fPreviewCount = 0;
};

}  // namespace vf
