// TAutoMetricsForm: the automatic metrics wizard. Its first page picks the
// method (optical spacing, fixed side bearings, a fixed advance width or a
// fixed vertical offset and advance height) with its values; the fixed
// methods go on to the glyph range, the optical one to a live preview: the
// text as the font sets it now and, below, with every pair moved to the
// distance the optical engine measures at the chosen spacing factor.
//
// The controller makes the wizard, calls Initialize, shows it, and only
// after OK calls Finalize (which stores the choices in the settings) and
// reads the method, the values, the target and the range. Cancel stores
// nothing.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <functional>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "fontdata/opentypetags.h"
#include "foundation/translationfiles.h"
#include "foundation/ui/baseform.h"

namespace vf {

class TBaseLayerInstance;
class TFontContainer;
class TOpticalMetrics;
class TTrueTypeFontManager;

inline constexpr TSnippetRec sFormAutoMetricsCurrentAverage{"FormAutoMetricsCurrentAverage", "Current Average: %d"};
inline constexpr const char* kAutoMetricsSymbolFont = "Optical metrics is not suitable for symbol fonts";
inline constexpr const char* kAutoMetricsNoVerticalMetrics =
    "Fixed Height is only useful for fonts that are used for vertical writing. To use this option, first go to "
    "the Font Properties panel, and check the appropriate setting in the Metrics for Vertical Layout section.";

class TAutoMetricsForm : public TQSBaseForm {
  Q_OBJECT
public:
  // The pages, in their order.
  static constexpr int kPageParameters = 0, kPageSelectGlyphList = 1, kPageOpticalMetrics = 2;

  TAutoMetricsForm(QWidget* aOwner, TTrueTypeFontManager& aFontManager);
  ~TAutoMetricsForm() override;

  // The controls from the settings and the font; the first page.
  void Initialize();
  // The controls into the settings.
  void Finalize();
  TAutoMetricsOption AutoMetricsOption() const;
  TAutoMetricsData AutoMetricsData() const;
  // Always the active layer.
  TSelectionTarget GetTarget() const { return TSelectionTarget::stActiveLayer; }
  // The range box shows "All".
  bool AllGlyphs() const { return cmbGlyphRange->currentIndex() == 0; }
  // The page shown, one of the kPage constants.
  int CurrentPage() const { return pcWizard->currentIndex(); }
  // Fixed states for documentation pictures: 0 the first page with the
  // optical method and demonstration values, 1 Next, 2 Back, fixed bearings
  // and Next.
  void PrepareScreenshot(int aIndex);
  // Draws the preview again from the spacing factor, the digit choice and
  // the preview text.
  void RenderPreview();
  // The help context of the page shown.
  int HelpContext() const;
  // The last preview drawn, in device pixels.
  const QImage& PreviewImage() const { return fPreviewImage; }

  // Shows the refusals of the first page (default: an error message box).
  std::function<void(const std::string& aMessage)> OnError;
  // Opens help at a context (default: none).
  std::function<void(int aHelpContext)> OnHelp;

  QStackedWidget* pcWizard;
  QLabel* lblPageTitle;
  QRadioButton* rbOpticalMetrics;
  QRadioButton* rbFixedBearings;
  QRadioButton* rbFixedWidth;
  QRadioButton* rbFixedHeight;
  QGroupBox* pnlOpticalMetrics;
  QSpinBox* seGlyphSpacing;
  QComboBox* cmbFigures;
  QGroupBox* pnlFixedBearings;
  QSpinBox* seSpaceBefore;
  QSpinBox* seSpaceAfter;
  QGroupBox* pnlFixedWidth;
  QSpinBox* seAdvanceWidth;
  QLabel* lblCurrentAW;
  QGroupBox* pnlFixedHeight;
  QSpinBox* seVerticalOffset;
  QSpinBox* seAdvanceHeight;
  QComboBox* cmbGlyphRange;
  QLineEdit* edPreview;
  QPushButton* btnUpdate;
  QLabel* lblExplanation;
  QLabel* imgPreview;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  bool event(QEvent* aEvent) override;

private:
  void ShowPage(int aPage);
  void NextClick();
  void BackClick();
  void UpdateMethodPanels();
  void Refuse(const std::string& aMessage);
  const char* PageTitle(int aPage) const;

  TTrueTypeFontManager& fFontManager;
  TFontContainer& fFontContainer;
  std::unique_ptr<TBaseLayerInstance> fLayerInstance;
  std::unique_ptr<TOpticalMetrics> fOpticalMetrics;
  TOpenTypeFeatureTagRecList fFeatureTags;
  QImage fPreviewImage;
  bool fCreated = false;
};

// The wizard behind the controller's automatic metrics command, owned by
// aMainWindow; RemoveAutoMetricsWizard takes it away again.
void InstallAutoMetricsWizard(QWidget* aMainWindow);
void RemoveAutoMetricsWizard();

}  // namespace vf
