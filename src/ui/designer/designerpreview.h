// TDesignerPreview: the OpenType designer's lower panel. It shapes a sample
// text with the designer's copy of the feature set and shows the shaped
// glyphs and their names while the user edits: the header chooses the
// feature preset, script, language, alternate index and size; the check
// list which features apply ("_shaper" stands for the layout mode); the
// paint box shows the run, a click on a glyph jumps to the feature-set item
// that placed it, and the read-only edit lists the shaped glyph names.
//
// Two runs are kept: the complete run, shaped to the end, and the break
// point run, shaped up to the proofing window's break point. Both are
// reshaped on every repaint; the shaping stops after 5000 ms and the drawing
// after 1000 ms (once 200 glyphs are drawn), so a long text keeps the window
// responsive. An exception while shaping leaves an empty run; one while
// painting goes to the error report and keeps the last picture.
//
// The preview asks its owner (the designer window) through the hooks below;
// with none set it shows the run and jumps nowhere.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMouseEvent;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QWheelEvent;

namespace vf {

class TBaseLayerInstance;
class TGlyphRun;
class TOTLFDebugBase;
class TOpenTypeFeature;
class TOpenTypeFeatureSet;
class TQscPaintBox;
class TTrueTypeFontManager;
struct TScriptLanguageInfo;

// The glyph of aRun under the point (aX, aY) of aControl (its own pixels):
// the cursor becomes the pointing hand over a glyph that a shaping step
// placed, else the arrow (set only when it changes), and the hint becomes
// the glyph's name (empty without a glyph), the shown hint withdrawn when it
// changed. aRun is laid out in device pixels of aControl. Shared by the
// preview and the proofing window.
void UpdateHoverGlyph(QWidget& aControl, double aX, double aY, TGlyphRun& aRun);

class TDesignerPreview : public QWidget {
  Q_OBJECT
public:
  enum TFeaturePreset { fpCustom, fpDefault, fpKerning, fpNone, fpAllKnown };

  // aFeatureSet is the designer's copy; aLayer the designer's layer (master
  // or interpolated location); both outlive the preview.
  TDesignerPreview(TTrueTypeFontManager& aFontManager, TOpenTypeFeatureSet& aFeatureSet, TBaseLayerInstance& aLayer,
                   QWidget* aParent);
  ~TDesignerPreview() override;

  // --- what the designer hands over
  // The preview paints only while this answers true (the designer's
  // fReadyToRock); unset, it always paints.
  std::function<bool()> fCanPaint;
  // A click on a glyph that a shaping step placed: the step's debug node.
  std::function<void(const TOTLFDebugBase* aNode)> OnGoToDebugNode;
  // "+": the selection of the shown lookup page as preview text ("" none).
  std::function<std::string()> OnSelectionToPreviewText;
  // The proofing window's two runs and the search window's refresh.
  std::function<void(TGlyphRun& aRun)> OnUpdateGlyphRunComplete;
  std::function<void(TGlyphRun& aRun)> OnUpdateGlyphRunBreakPoint;
  std::function<void()> OnUpdateExplorer;
  // "Copy Input as Text" (the system clipboard when unset).
  std::function<void(const std::string& aText)> OnCopyText;

  // --- settings: the size, text and text list at Initialize, back at the end
  void LoadSettings();
  void StoreSettings();

  // --- the header's lists
  // "Auto" and every script of the copy by display name; the wanted script
  // (aScriptName, else the current choice) is selected, else "Auto" and the
  // wanted language is forgotten. Then the language list and the features.
  void FillScriptCombo(const std::string& aScriptName, const std::string& aLanguageName);
  void FillLanguageCombo(const std::string& aLanguageName);
  void FillFeatureList();
  // The script and language chosen (both nil for "Auto").
  void GetPreviewScriptLanguage(TScriptLanguageInfo& aInfo) const;
  void ChooseFeaturePreset(int aPreset);
  // The layout menu's "Basic" (false) and "Shaping Engine" (true).
  void SetLayoutMode(bool aShapingEngine);
  // The text of a run made of the preview text ("Copy Input as Text").
  std::string InputAsText() const;
  void AddSelectionToPreview();
  void SetPreviewText(const std::string& aText);

  // --- drawing
  // Repaints (aComplete) and reshapes the break point run (aBreakpoint);
  // never raises.
  void UpdatePreview(bool aComplete, bool aBreakpoint);
  // The proofing window's break point (the debug item's internal index, -1
  // for none) on both runs, then the break point run reshaped.
  void SetProofingBreakPoint(const TOTLFDebugBase* aDebugItem);
  // A click at (aX, aY) of the paint box: the glyph's last shaping step.
  void ClickAt(double aX, double aY);

  TGlyphRun& GlyphRunComplete() const { return *fGlyphRunComplete; }
  TGlyphRun& GlyphRunBreakpoint() const { return *fGlyphRunBreakpoint; }
  // The last picture, as the paint box shows it.
  const QImage& PreviewImage() const { return fImage; }
  int PaintCount() const { return fPaintCount; }
  // The margins and the scale of the last picture (pixels, pixels per unit).
  int HorizontalMargin() const { return fMarginH; }
  int VerticalMargin() const { return fMarginV; }
  double PreviewScale() const { return fScale; }
  // Tests' hooks: run inside the shaping of the complete run, and before
  // its drawing.
  std::function<void()> fShapingProbe;
  std::function<void()> fPaintingProbe;

  // --- controls, named as the designer's form names them
  QWidget* pnlPreviewHeader = nullptr;
  QComboBox* cbFeatures = nullptr;
  QComboBox* cbOTLFScripts = nullptr;
  QComboBox* cbOTLFLanguages = nullptr;
  QComboBox* edPreviewText = nullptr;
  QSpinBox* seAlternates = nullptr;
  QSpinBox* sePreviewSize = nullptr;
  QPushButton* btnAddSelectionToPreview = nullptr;
  QWidget* pnlPreviewFeatures = nullptr;
  QListWidget* clbFeatures = nullptr;
  QWidget* pnlPreviewPreview = nullptr;
  QWidget* pnlPreviewPr = nullptr;
  TQscPaintBox* pbPreview = nullptr;
  QScrollBar* sbPreview = nullptr;
  QLineEdit* edPreviewOutput = nullptr;
  QMenu* pmPreview = nullptr;
  QAction* miPreviewCopyAsText = nullptr;
  QAction* miLayoutModeNone = nullptr;
  QAction* miLayoutModeBasic = nullptr;
  QAction* miLayoutModeShaping = nullptr;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void CreateControls();
  bool CanPaint() const;
  void PaintPreview(bool aComplete, bool aBreakpoint);
  void ShapePreviewRun(TGlyphRun& aRun, bool aEnableBreakPoint, const TScriptLanguageInfo& aInfo, int aAlternate,
                       bool aLayoutMode);
  void FeatureItemChanged(QListWidgetItem* aItem);
  void LayoutFeatureColumns();
  void Changed();
  bool Wheel(QWheelEvent& aEvent);
  double Ppi() const;
  // The size box's value, rounded and limited to its range.
  int PreviewSize() const;

  TTrueTypeFontManager& fFontManager;
  TOpenTypeFeatureSet& fFeatureSet;
  TBaseLayerInstance& fLayer;
  std::unique_ptr<TGlyphRun> fGlyphRunComplete;
  std::unique_ptr<TGlyphRun> fGlyphRunBreakpoint;
  std::vector<TOpenTypeFeature*> fFeatureOfRow;
  QImage fImage;
  bool fFilling = false;
  bool fPainting = false;
  int fPaintCount = 0;
  int fMarginH = 0;
  int fMarginV = 0;
  double fScale = 0;
  double fDevicePixelRatio = 1;
};

}  // namespace vf
