// TOpenTypeDesignerProofingForm: the OpenType designer's lookup debugger, a
// tool window over the designer. The tree shows the shaping trace of the
// designer's preview text (the complete run: features, lookups, subtables,
// rules and glyph actions); the picture below draws the break-point run,
// the text shaped up to the chosen step. The toolbar sets the break point
// at the selected step, at the first, at the previous or next lookup or
// glyph action, or removes it ("Complete"). With "Filter" on, glyphs picked
// in the picture (a click, Shift-click to add, or a frame) narrow the tree
// to the steps that touched them.
//
// The window never shapes: the designer hands both runs over
// (UpdateGlyphRunComplete, UpdateGlyphRunBreakPoint) and moves the break
// point when asked (fDebugDataOnSetBreakPoint), reshaping the break-point
// run; the window never edits the feature set. While hidden it skips its
// refreshes and catches up when shown.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <string>

#include "foundation/ui/baseform.h"
#include "outline/drawitdirect.h"

class QAction;
class QLineEdit;
class QSpinBox;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vf {

class TBaseLayerInstance;
class TGlyphRun;
class TOTLFDebugBase;
class TOTLFDebugActions;
class TTrueTypeFontManager;

class TOpenTypeDesignerProofingForm : public TQSBaseForm {
  Q_OBJECT
public:
  // Which debug nodes the stepping actions stop at.
  using TDebugNodeKind = bool (*)(const TOTLFDebugBase* aNode);
  static bool IsLookupNode(const TOTLFDebugBase* aNode);
  static bool IsActionNode(const TOTLFDebugBase* aNode);

  // Both references outlive the window.
  TOpenTypeDesignerProofingForm(QWidget* aOwner, TBaseLayerInstance& aBaseLayerInstance,
                                TTrueTypeFontManager& aFontManager);
  ~TOpenTypeDesignerProofingForm() override;

  // --- what the designer hands over (the runs are not owned)
  void UpdateGlyphRunComplete(TGlyphRun* aGlyphRunComplete);
  void UpdateGlyphRunBreakPoint(TGlyphRun* aGlyphRunBreakpoint);
  // Jump to the item a focused node stands for; move the break point to the
  // node (nullptr: none) on both runs and reshape the break-point run.
  std::function<void(const TOTLFDebugBase* aNode)> fDebugDataOnSelectItem;
  std::function<void(const TOTLFDebugBase* aNode)> fDebugDataOnSetBreakPoint;
  // Cursor and hint for the break-point run's glyph under (aX, aY) of the
  // picture (its own pixels; the run is laid out in device pixels).
  std::function<void(QWidget& aControl, double aX, double aY, TGlyphRun& aRun)> fOnHoverGlyph;

  // --- refreshes (each only while the window is visible)
  void FillProofing();
  void UpdatePreview();
  void DoFilter();

  // --- the break point
  void DoSetBreakPointAt(const TOTLFDebugBase* aDebugItem);
  void TreeNext(TDebugNodeKind aKind);
  void TreePrevious(TDebugNodeKind aKind);
  // The first tree node whose debug node is at the break point.
  QTreeWidgetItem* BreakpointNode() const;
  static const TOTLFDebugBase* DebugNodeOf(const QTreeWidgetItem* aItem);

  // --- picking glyphs in the picture (its own pixels); aAdd: Shift held
  void PickAt(const QPoint& aPos, bool aAdd);
  void PickInFrame(const QPoint& aStart, const QPoint& aEnd, bool aAdd);
  const TGlyphPositioningList& FilterList() const { return fFilterList; }
  // The last picture as the picture shows it.
  const QImage& PreviewImage() const { return fImage; }
  TGlyphRun* GlyphRunComplete() const { return fGlyphRunComplete; }
  TGlyphRun* GlyphRunBreakpoint() const { return fGlyphRunBreakpoint; }
  int DragDistance() const { return fDragDist; }

  // --- the form's controls
  QWidget* pnlProofing;
  QToolBar* tbMain;
  QAction* acBreakpoint;
  QAction* acRestart;
  QAction* acPreviousLookup;
  QAction* acPreviousMatch;
  QAction* acNextMatch;
  QAction* acNextLookup;
  QAction* acComplete;
  QAction* acFilter;
  QAction* acCompact;
  QTreeWidget* vstProofing;
  QSplitter* splContent;
  QWidget* pnlPreview;
  QToolBar* tbPreview;
  QSpinBox* seFontSize;
  QAction* acSpecialFill;
  QWidget* imPreview;
  QLineEdit* edPreviewOutput;

protected:
  void showEvent(QShowEvent* aEvent) override;
  void changeEvent(QEvent* aEvent) override;
  void wheelEvent(QWheelEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  void CreateControls();
  void LoadSettings();
  void SaveSettings();
  void FillTree();
  void AddDebugNode(const TOTLFDebugBase* aDebug, QTreeWidgetItem* aParent);
  void PaintNodeStates();
  void PaintPreview();
  void SetFilterFrom(const TGlyphPositioningList& aPicked, bool aAdd);
  void PictureMouse(QEvent* aEvent);
  void PaintPicture();
  double DevicePixelRatio() const;

  TBaseLayerInstance& fBaseLayerInstance;
  TTrueTypeFontManager& fFontManager;
  TGlyphRun* fGlyphRunComplete = nullptr;
  TGlyphRun* fGlyphRunBreakpoint = nullptr;
  TGlyphPositioningList fFilterList;
  bool fPreviewRectStart = false;
  bool fPreviewRectStarted = false;
  QPoint fFilterPosStart, fFilterPosEnd;
  int fDragDist = 3;
  bool fFilling = false;
  QImage fImage;
};

}  // namespace vf
