// TGlyphSelectionHelper: a glyph edit window's door to its font controller.
// Every command of the glyph editor that changes the font goes through it.
// The controller works on its own selection, which other windows of the font
// may have changed, so each operation first makes that selection exactly
// this window's glyph at this window's layer instance and then issues the
// controller command of the same purpose with the glyph editor's target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "geometry/pointactions.h"

namespace vf {

class TBaseLayerInstance;
class TBitmap;
class TGlyphContainer;
class TGlyphLayerNew;
class TOutlineContours;
class TTrueTypeFontManager;

// The font controller's glyph and outline commands as the helper issues
// them; each works on the controller's selected glyphs at its selected layer
// instance and is one undo group.
class IGlyphCommandController {
public:
  virtual ~IGlyphCommandController() = default;
  virtual void ActionOutlineAutoSideBearings() = 0;
  virtual void ActionConvertCurves(TBezierCurve aConvertTo, TSelectionTarget aTarget) = 0;
  virtual void ActionDecomposeComponents() = 0;
  virtual void ActionGlyphDecompose(TSelectionTarget aTarget) = 0;
  virtual void ActionGlyphMakeEmpty(TSelectionTarget aTarget) = 0;
  virtual void ActionOutlineAddContours(const std::string& aUndoRedoText, const TOutlineContours& aOutlineContours,
                                        bool aPerformExchangeTransform, bool aFixContourDirection,
                                        TSelectionTarget aTarget) = 0;
  virtual void ActionOutlineAddToMask(TSelectionTarget aTarget) = 0;
  virtual void ActionOutlineClearMask(TSelectionTarget aTarget) = 0;
  virtual void ActionOutlineSetAsMask(TSelectionTarget aTarget) = 0;
  virtual void ActionOutlineElementsOrder(TOrderAction aOrderAction) = 0;
  virtual void ActionOutlineElementsAlign(TAlignAction aAlignAction) = 0;
  virtual void ActionOutlineElementsDistribute(TDistributeAction aDistributeAction) = 0;
  virtual void ActionOutlinePointsAlign(TAlignAction aAlignAction) = 0;
  virtual void ActionOutlinePointsDistribute(TDistributeAction aDistributeAction) = 0;
  virtual void ActionTurnIntoComponent(const std::string& aGlyphName) = 0;
  virtual void AddContoursToGlyphEx(TGlyphLayerNew& aLayerMasterSrc, const std::string& aTitle) = 0;
  virtual void AddOverlap() = 0;
  virtual void AddSelectedPoints() = 0;
  virtual void ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX, double aValueY,
                                  bool aOnCurve) = 0;
  virtual void ActionOutlineContoursDirection() = 0;
  virtual void ActionGlyphColorize() = 0;
  virtual void ActionGlyphCOLRtoSVG() = 0;
  virtual void ActionGlyphDecolorize() = 0;
  virtual void CompleteComposites(TCompleteCompositesAction aAction) = 0;
  virtual void CompositesAutoAttach(bool aActivate) = 0;
  virtual void ContoursOperation(TMSIOperation aOperation, TSelectionTarget aTarget, bool aAll) = 0;
  virtual void CopySelectedContours() = 0;
  virtual void CutSelectedContours() = 0;
  virtual void PasteSelectedContoursToGlyphLayer(TSelectionTarget aTarget) = 0;
  virtual void PasteSelectedGlyphsToGlyph(bool aAsColorMembers) = 0;
  virtual void CustomFormula() = 0;
  virtual void DeleteSelectedElements() = 0;
  virtual void DeleteSelectedPoints(bool aSmart) = 0;
  virtual void ExtendCorner() = 0;
  virtual void GlyphDuplicateSelectedElements(double aDiffX, double aDiffY) = 0;
  virtual void GlyphMoveSelectedElements(double aDiffX, double aDiffY) = 0;
  virtual void GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions) = 0;
  virtual void GlyphSelectedPointsChangeCurveKind(bool aCurveKind) = 0;
  virtual void GlyphTransformSelectedElements(const std::string& aTitle, const TCM& aMatrix) = 0;
  virtual void GlyphTransformSelectedPoints(const std::string& aTitle, const TCM& aMatrix) = 0;
  // False when nothing was traced; the reason has been shown.
  virtual bool ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition,
                                  const std::string& aTitle) = 0;
  virtual bool ActionOutlineImportFromFiles(const std::vector<std::string>& aFileNames, bool aOnePerLayer,
                                            bool aShowUI) = 0;
  virtual void ImportGlyphOutlineFromClipBoard() = 0;
  virtual void ImportImage() = 0;
  virtual void JoinContours() = 0;
  virtual void KnifeOperation(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd) = 0;
  virtual void OptimizeContours() = 0;
  virtual void ActionLayerPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue) = 0;
  virtual void SegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin) = 0;
  virtual void SetFirstPoint() = 0;
  virtual void ShowAddCompositeGlyphMember() = 0;
  virtual void ShowReplaceCompositeGlyphMember() = 0;
  virtual void SplitContours() = 0;
  virtual void SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin) = 0;
  virtual void SplitSelfIntersectingContours() = 0;
  virtual void ToggleOpenContours() = 0;
  virtual void Transform() = 0;
};

class TGlyphSelectionHelper {
public:
  // aCommands, when given, receives the commands in place of the font
  // controller's own; it must outlive the helper.
  explicit TGlyphSelectionHelper(TTrueTypeFontManager& aFontManager, IGlyphCommandController* aCommands = nullptr);
  ~TGlyphSelectionHelper();
  TGlyphSelectionHelper(const TGlyphSelectionHelper&) = delete;
  TGlyphSelectionHelper& operator=(const TGlyphSelectionHelper&) = delete;

  void SetGlyph(TGlyphContainer* aGlyph) { fGlyph = aGlyph; }
  void SetBaseLayerInstance(TBaseLayerInstance* aBaseLayerInstance) { fBaseLayerInstance = aBaseLayerInstance; }
  TGlyphContainer* Glyph() const { return fGlyph; }
  TBaseLayerInstance* BaseLayerInstance() const { return fBaseLayerInstance; }

  // Makes the controller's selection this window's glyph at its layer
  // instance; false, with the selection left empty, without a glyph.
  bool SyncNeeded();

  void ActionAutoSideBearings();
  void ActionConvertCurves(TBezierCurve aConvertTo);
  void ActionDecomposeComponents();
  void ActionGlyphDecompose();
  void ActionGlyphMakeEmpty();
  void ActionOutlineAddContours(const std::string& aUndoRedoText, const TOutlineContours& aOutlineContours,
                                bool aFixContourDirection);
  void ActionOutlineAddToMask();
  void ActionOutlineClearMask();
  void ActionOutlineSetAsMask();
  void ActionOutlineElementsOrder(TOrderAction aOrderAction);
  void ActionOutlineElementsAlign(TAlignAction aAlignAction);
  void ActionOutlineElementsDistribute(TDistributeAction aDistributeAction);
  void ActionOutlinePointsAlign(TAlignAction aAlignAction);
  void ActionOutlinePointsDistribute(TDistributeAction aDistributeAction);
  void ActionTurnIntoComponent(const std::string& aGlyphName);
  void AddContoursToGlyphEx(TGlyphLayerNew& aLayerMasterSrc, const std::string& aTitle);
  void AddOverlap();
  void AddSelectedPoints();
  void ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX, double aValueY,
                          bool aOnCurve);
  void ChangeDirectionSelectedContours();
  void Colorize();
  void ColrToSvg();
  void Decolorize();
  void CompleteComposites(TCompleteCompositesAction aAction);
  void CompositesAutoAttach(bool aActivate);
  void ContoursOperation(TMSIOperation aOperation);
  void CopySelectedContours();
  void CutSelectedContours();
  void PasteContours();
  void PasteSelectedGlyphsToGlyph(bool aAsColorMembers);
  void CustomFormula();
  void DeleteSelectedElements();
  void DeleteSelectedPoints(bool aSmart);
  void ExtendCorner();
  void GlyphCopySelectedElements(double aDiffX, double aDiffY);
  void GlyphMoveSelectedElements(double aDiffX, double aDiffY);
  void GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions);
  // aCurveKind true: the selected points go on the curve.
  void GlyphSelectedPointsChangeCurveKind(bool aCurveKind);
  void GlyphTransformSelectedElements(const std::string& aTitle, const TCM& aMatrix);
  void GlyphTransformSelectedPoints(const std::string& aTitle, const TCM& aMatrix);
  // The background image or the freehand drawing, black on white, traced
  // into contours placed at aPosition with aMultiplier units per pixel.
  // False when nothing was traced (tracing failed or was cancelled); the
  // reason has been shown.
  bool ImportFromBackground(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition);
  bool ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition);
  bool ImportFromFiles(const std::vector<std::string>& aFileNames);
  // Nothing without a glyph.
  void ImportGlyphOutlineFromClipBoard();
  void ImportImage();
  void JoinContours();
  void KnifeOperation(const TCoordinatePoint& aPointStart, const TCoordinatePoint& aPointEnd);
  void OptimizeContours();
  // The side bearings go as whole units (halves to even).
  void OutlineMetricsLSB(double aValue);
  void OutlineMetricsRSB(double aValue);
  void OutlineMetricsTSB(double aValue);
  void OutlineMetricsBSB(double aValue);
  void SegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, float aMargin);
  void SetFirstPoint();
  void ShowAddCompositeGlyphMember();
  void ShowReplaceCompositeGlyphMember();
  void SplitContours();
  void SplitContourSegmentAtPos(const TCoordinatePoint& aPos, float aMargin);
  void SplitSelfIntersectingContours();
  void ToggleOpenContours();
  void Transform();

private:
  // Runs the selection sync and hands back the command target.
  IGlyphCommandController& Synced();
  void SideBearing(TGlyphProperty aProperty, double aValue);

  TTrueTypeFontManager& fFontManager;
  TBaseLayerInstance* fBaseLayerInstance = nullptr;
  TGlyphContainer* fGlyph = nullptr;
  std::unique_ptr<IGlyphCommandController> fOwnCommands;
  IGlyphCommandController* fCommands;
};

}  // namespace vf
