// The Preview panel: shapes a sample text (or the selected glyph once per
// named instance) with the active font's layout features and draws it. The
// user picks the script and language, the active features or a preset, the
// alternate index, size, underline, strikethrough, writing direction and the
// text; a click on a drawn glyph selects it in the active window.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/previewsamples.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QScrollBar;
class QSpinBox;
class QSplitter;
class QToolButton;

class QMouseEvent;
class QWheelEvent;

namespace vf {

class TActiveFormInfo;
class TBaseLayer;
class TGlyphContainer;
class TGlyphRun;
class TScriptSegment;
class TOpenTypeFeature;
class TOpenTypeFeatureSet;
class TOpenTypeFeatureTagRecList;
class TQscPaintBox;
class TBaseLayerInstance;
struct TScriptLanguageInfo;

class TPreviewFrame : public QWidget {
  Q_OBJECT
public:
  // aInfo is the main window's active-window record; it outlives the frame.
  TPreviewFrame(TActiveFormInfo& aInfo, QWidget* aParent);
  ~TPreviewFrame() override;

  enum TFeaturePreset { fpCustom, fpDefault, fpKerning, fpNone, fpAllKnown };

  // Settings at creation and at close.
  void LoadSettings();
  void SaveSettings();

  // The refresh of the main window: with mcAny or mcFontProperties the
  // script, language and feature lists are refilled; then the drawing.
  void SetData(TModelChanges aChanges);
  // Redraws when "Show all instances" is down or aChanges concerns the font.
  void UpdatePreview(TModelChanges aChanges);
  // The script and language chosen in the boxes, in aFeatureSet.
  void GetScriptLanguageInfo(TOpenTypeFeatureSet& aFeatureSet, TScriptLanguageInfo& aInfo) const;
  int AlternateIndex() const;
  // The font windows' set-preview-text event.
  void SetPreviewText(bool aAppend, const std::string& aText);
  void ChooseFeaturePreset(int aIndex);
  // The hint of the feature list entry aRow (empty for none).
  std::string FeatureHint(int aRow) const;

  // Popup commands.
  void AddToPreviewText();
  std::string InputAsText() const;
  void SetWritingDirectionVertical(bool aVertical);

  // Bound by the main window.
  std::function<void(TGlyphContainer& aGlyph, const TBaseLayer* aLayer)> OnSelectGlyphLayer;
  std::function<void()> OnEditPreviewText;
  std::function<void()> OnRepaintGlyphWindows;
  std::function<void(const std::string& aText)> OnCopyText;
  std::function<void()> OnShowPanel;  // the panel is hidden and a text arrived

  // --- what the tests look at
  QToolButton* btnPreviewInstances = nullptr;
  QToolButton* btnUnderline = nullptr;
  QToolButton* btnStrikeThrough = nullptr;
  QComboBox* cbOTLFScripts = nullptr;
  QComboBox* cbOTLFLanguages = nullptr;
  QComboBox* cbFeatures = nullptr;
  QSpinBox* seAlternates = nullptr;
  QSpinBox* sePreviewSize = nullptr;
  QComboBox* edPreviewText = nullptr;
  QListWidget* clbFeatures = nullptr;
  QSplitter* SpTBXSplitter1 = nullptr;
  QLineEdit* edPreviewOutput = nullptr;
  TQscPaintBox* pbPreview = nullptr;
  QScrollBar* sbPreview = nullptr;
  QMenu* pmPreview = nullptr;
  TGlyphRun* GlyphRun() const { return fGlyphRun.get(); }
  // The last drawing, as the paint box shows it.
  const QImage& PreviewImage() const { return fImage; }
  int DrawCount() const { return fDrawCount; }
  // The margins of the last drawing, in pixels.
  int HorizontalMargin() const { return fMarginH; }
  int VerticalMargin() const { return fMarginV; }
  // A hook for the tests: raised inside the shaping step.
  std::function<void()> fShapingProbe;
  // The script segments the last drawing shaped; the others it took over
  // from the drawing before.
  int ShapedSegmentCount() const { return fShapedSegments; }

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void RefillScripts();
  void RefillLanguages();
  void RefillFeatures();
  void FeatureItemChanged(QListWidgetItem* aItem);
  void ControlChanged();
  void LayoutFeatureColumns();
  void PaintPreview();
  // Shapes the run's segments, taking over the ones of the last drawing
  // whose shaping input and settings are the same.
  void ShapeSegments(TGlyphRun& aRun, std::vector<std::unique_ptr<TScriptSegment>> aPrevious,
                     TOpenTypeFeatureSet& aSet, const TScriptLanguageInfo& aInfo,
                     const TOpenTypeFeatureTagRecList& aTags, int aAlternate, bool aLayoutMode);
  void ForgetShapedSegments();
  void MousePress(QMouseEvent* aEvent);
  void MouseMove(QMouseEvent* aEvent);
  bool Wheel(QWheelEvent* aEvent);
  bool FontAvailable() const;
  double Ppi() const;

  TActiveFormInfo& fInfo;
  std::unique_ptr<TGlyphRun> fGlyphRun;
  const void* fRunFont = nullptr;
  std::vector<TOpenTypeFeature*> fFeatureOfRow;
  // The layers of the named instances the run shows.
  std::vector<std::unique_ptr<TBaseLayerInstance>> fInstanceLayers;
  // What the last drawing's segments were shaped from (ShapingInputKey and
  // the first text position, in the run's order; an empty key: not to be
  // used again) and with (the font, script, language, tags and settings).
  std::vector<std::string> fSegmentKeys;
  std::vector<int32_t> fSegmentTextStarts;
  std::string fShapingContext;
  int fShapedSegments = 0;
  bool fInUpdatePreview = false;
  bool fLoading = false;
  bool fFilling = false;
  int fDrawCount = 0;
  int fMarginH = 0;
  int fMarginV = 0;
  double fDevicePixelRatio = 1;
  QImage fImage;
};

}  // namespace vf
