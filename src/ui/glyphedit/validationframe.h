// The "Validation" tool panel: the outline report of the active glyph layer
// in a tree, validation on demand or on every SetData (real time), the
// repairs of the selected glyphs through the font controller, the editor's
// intersection and warning-point switches, and saving the report as text.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/glyphedit/toolpanels.h"

class QAction;
class QIcon;
class QToolBar;
class QTreeWidget;

namespace vf {

class TFrameGlyph;
class TGlyphContainer;
class IControllerGlyphActions;
class TGlyphLayerNew;
class TLayerInstance;
class TRecurReportList;
class TTrueTypeFontManager;

class TFrameValidation : public TToolPanelFrame {
  Q_OBJECT
public:
  explicit TFrameValidation(QWidget* aParent);
  ~TFrameValidation() override;
  void SetData(TActiveFormInfo& aInfo);
  void StyleChanged() override;

  void UpdateState();
  void Validate();
  void ClearReport();
  // Writes the report as UTF-16LE text with a byte-order mark and CRLF
  // lines, through a temporary file renamed over the target; false with the
  // reason in aError when it could not be written (nothing is left behind).
  bool SaveReportToFile(const std::string& aFileName, std::string& aError) const;

  const TRecurReportList& ProblemReport() const { return *fProblemReport; }
  bool Validated() const { return fValidated; }
  int SelectionCount() const { return fSelectionCount; }
  TGlyphLayerNew* ActiveLayer() const { return fLayer; }
  // The caption the panel's dock shows.
  const std::string& PanelCaption() const { return fPanelCaption; }
  // The line the empty tree shows ("" when it shows none).
  std::string EmptyTreeText() const;
  QTreeWidget* Tree() const { return vstGlyphValidation; }

  // The glyph windows repaint after a display switch changed; the save
  // dialog (an empty name cancels) and the error message are the shell's.
  std::function<void()> OnRepaintGlyphWindows;
  std::function<std::string()> OnAskSaveFileName;
  std::function<void(const std::string& aMessage)> OnShowError;
  // The glyph window as its controller's host (zoom and scrolling); unset,
  // the window itself when it is one.
  std::function<IControllerGlyphActions*(TFrameGlyph& aWindow)> OnGlyphWindowHost;

  // A double click: the entry's contour, component, point or coordinate is
  // shown in the glyph window (nothing without one, or for entries that
  // refer to nothing).
  void ShowEntryInGlyphWindow(const TRecurReportList& aEntry);

  QAction *acRealTime, *acRefresh, *acSave, *acShowIntersecting, *acShowWarningPoints, *acCorrectContourDirection,
      *acRemoveDuplicates, *acRemoveEmptyElements, *acRemoveRedundantPoints, *acAddOnCurveExtremes,
      *acFixDuplicateKnots;

private:
  void SetPanelCaption(const std::string& aText);
  void RebuildTree();
  void SaveReport();
  void RunRepair(bool (TTrueTypeFontManager::*aCommand)());

  bool fValidated = false;
  std::unique_ptr<TRecurReportList> fProblemReport;
  int fSelectionCount = 0;
  TFrameGlyph* fFrameGlyph = nullptr;
  TTrueTypeFontManager* fFontManager = nullptr;
  TGlyphContainer* fGlyph = nullptr;
  TGlyphLayerNew* fLayer = nullptr;
  // The layer of a location without a master layer, made for the panel.
  std::unique_ptr<TLayerInstance> fLayerInstance;
  std::string fPanelCaption;
  QToolBar* tbValidation;
  QTreeWidget* vstGlyphValidation;
};

}  // namespace vf
