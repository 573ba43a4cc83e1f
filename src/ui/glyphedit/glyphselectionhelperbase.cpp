/*
 * Runs the edit commands of one glyph window against a controller whose commands work on its own
 * current selection. Before a command, SyncNeeded replaces that selection with the helper's glyph
 * and layer instance; Synced does this and hands back the command interface, so a typical method
 * is one chained call. The commands go to the interface passed to the constructor or, without one,
 * to an adapter that forwards them to the font manager. The helper also fixes the arguments its
 * callers have no say in, such as whether a command works on all layers or on the active one.
 */
#include "ui/glyphedit/glyphselectionhelperbase.h"

#include "font/glyphcontainer.h"
#include "outline/glyphlayer.h"
#include "foundation/rounding.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Passed when converting curves, decomposing, emptying the glyph, adding contours and combining
// contours.
constexpr TSelectionTarget kHelperAllLayers = TSelectionTarget::stAllLayers;
// Passed by the three mask commands and by PasteContours, which therefore leave the choice of
// layer to the controller's idea of the active one.
constexpr TSelectionTarget kHelperActiveLayer = TSelectionTarget::stActiveLayer;

// The controller's own commands: each forwards to the controller command of
// the same purpose.
class TFontManagerGlyphCommands final : public IGlyphCommandController {
public:
  // Holds a plain reference, so the manager must outlive the adapter. The adapter never touches
  // the selection: whoever calls it must have set the manager's glyph list and layer instance
  // first, as TGlyphSelectionHelper::Synced does. A new command needs an override here as well as
  // a method in the helper.
  explicit TFontManagerGlyphCommands(TTrueTypeFontManager& aManager) : fManager(aManager) {}
  void ActionOutlineAutoSideBearings() override { fManager.ActionOutlineAutoSideBearings(); }
  void ActionConvertCurves(TBezierCurve aConvertTo, TSelectionTarget aTarget) override {
    fManager.ActionConvertCurves(aConvertTo, aTarget);
  }
  void ActionDecomposeComponents() override { fManager.ActionDecomposeComponents(); }
  void ActionGlyphDecompose(TSelectionTarget aTarget) override { fManager.ActionGlyphDecompose(aTarget); }
  void ActionGlyphMakeEmpty(TSelectionTarget aTarget) override { fManager.ActionGlyphMakeEmpty(aTarget); }
  void ActionOutlineAddContours(const std::string& aUndoRedoText, const TOutlineContours& aOutlineContours,
                                bool aPerformExchangeTransform, bool aFixContourDirection,
                                TSelectionTarget aTarget) override {
    // Two bools stand side by side here, so swapping them would still compile; keep the exchange
    // transform before the contour direction.
    fManager.ActionOutlineAddContours(aUndoRedoText, aOutlineContours, aPerformExchangeTransform,
                                      aFixContourDirection, aTarget);
  }
  void ActionOutlineAddToMask(TSelectionTarget aTarget) override { fManager.ActionOutlineAddToMask(aTarget); }
  void ActionOutlineClearMask(TSelectionTarget aTarget) override { fManager.ActionOutlineClearMask(aTarget); }
  void ActionOutlineSetAsMask(TSelectionTarget aTarget) override { fManager.ActionOutlineSetAsMask(aTarget); }
  void ActionOutlineElementsOrder(TOrderAction aOrderAction) override {
    fManager.ActionOutlineElementsOrder(aOrderAction);
  }
  void ActionOutlineElementsAlign(TAlignAction aAlignAction) override {
    fManager.ActionOutlineElementsAlign(aAlignAction);
  }
  void ActionOutlineElementsDistribute(TDistributeAction aDistributeAction) override {
    fManager.ActionOutlineElementsDistribute(aDistributeAction);
  }
  void ActionOutlinePointsAlign(TAlignAction aAlignAction) override { fManager.ActionOutlinePointsAlign(aAlignAction); }
  void ActionOutlinePointsDistribute(TDistributeAction aDistributeAction) override {
    fManager.ActionOutlinePointsDistribute(aDistributeAction);
  }
  void ActionTurnIntoComponent(const std::string& aGlyphName) override {
    fManager.ActionTurnIntoComponent(aGlyphName);
  }
  // The contours come from a glyph's master layer (a dropped sample glyph);
  // any other kind of layer adds nothing.
  void AddContoursToGlyphEx(TGlyphLayerNew& aLayerMasterSrc, const std::string& aTitle) override {
    // The pointer form of dynamic_cast yields null for another kind of layer, where the reference
    // form would throw std::bad_cast. The manager is called either way and receives that null.
    fManager.AddContoursToGlyphEx(dynamic_cast<TGlyphLayerMaster*>(&aLayerMasterSrc), aTitle);
  }
  void AddOverlap() override { fManager.AddOverlap(); }
  void AddSelectedPoints() override { fManager.AddSelectedPoints(); }
  void ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX, double aValueY,
                          bool aOnCurve) override {
    // The three flags come first and say which of the values to apply; the compiler would not
    // notice if they changed places with each other.
    fManager.ApplyPointPosition(aUpdateX, aUpdateY, aUpdateCurve, aValueX, aValueY, aOnCurve);
  }
  void ActionOutlineContoursDirection() override { fManager.ActionOutlineContoursDirection(); }
  void ActionGlyphColorize() override { fManager.ActionGlyphColorize(); }
  void ActionGlyphCOLRtoSVG() override { fManager.ActionGlyphCOLRtoSVG(); }
  void ActionGlyphDecolorize() override { fManager.ActionGlyphDecolorize(); }
  void CompleteComposites(TCompleteCompositesAction aAction) override { fManager.CompleteComposites(aAction); }
  void CompositesAutoAttach(bool aActivate) override { fManager.CompositesAutoAttach(aActivate); }
  void ContoursOperation(TMSIOperation aOperation, TSelectionTarget aTarget, bool aAll) override {
    fManager.ContoursOperation(aOperation, aTarget, aAll);
  }
  void CopySelectedContours() override { fManager.CopySelectedContours(); }
  void CutSelectedContours() override { fManager.CutSelectedContours(); }
  void PasteSelectedContoursToGlyphLayer(TSelectionTarget aTarget) override {
    fManager.PasteSelectedContoursToGlyphLayer(aTarget);
  }
  void PasteSelectedGlyphsToGlyph(bool aAsColorMembers) override {
    fManager.PasteSelectedGlyphsToGlyph(aAsColorMembers);
  }
  void CustomFormula() override { fManager.CustomFormula(); }
  void DeleteSelectedElements() override { fManager.DeleteSelectedElements(); }
  void DeleteSelectedPoints(bool aSmart) override { fManager.DeleteSelectedPoints(aSmart); }
  void ExtendCorner() override { fManager.ExtendCorner(); }
  void GlyphDuplicateSelectedElements(double aDiffX, double aDiffY) override {
    fManager.GlyphDuplicateSelectedElements(aDiffX, aDiffY);
  }
  void GlyphMoveSelectedElements(double aDiffX, double aDiffY) override {
    fManager.GlyphMoveSelectedElements(aDiffX, aDiffY);
  }
  void GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions) override {
    fManager.GlyphMoveSelectedPoints(aDiffX, aDiffY, aActions);
  }
  void GlyphSelectedPointsChangeCurveKind(bool aCurveKind) override {
    fManager.GlyphSelectedPointsChangeCurveKind(aCurveKind);
  }
  void GlyphTransformSelectedElements(const std::string& aTitle, const TCM& aMatrix) override {
    fManager.GlyphTransformSelectedElements(aTitle, aMatrix);
  }
  void GlyphTransformSelectedPoints(const std::string& aTitle, const TCM& aMatrix) override {
    fManager.GlyphTransformSelectedPoints(aTitle, aMatrix);
  }
  bool ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition,
                          const std::string& aTitle) override {
    // The manager's result is passed back unchanged, and the helper's import methods return it to
    // their own callers.
    return fManager.ImportFromFreeDraw(aBitmap, aMultiplier, aPosition, aTitle);
  }
  bool ActionOutlineImportFromFiles(const std::vector<std::string>& aFileNames, bool aOnePerLayer,
                                    bool aShowUI) override {
    return fManager.ActionOutlineImportFromFiles(aFileNames, aOnePerLayer, aShowUI);
  }
  void ImportGlyphOutlineFromClipBoard() override { fManager.ImportGlyphOutlineFromClipBoard(); }
  void ImportImage() override { fManager.ImportImage(); }
  void JoinContours() override { fManager.JoinContours(); }
  void KnifeOperation(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd) override {
    fManager.KnifeOperation(aPosStart, aPosEnd);
  }
  void OptimizeContours() override { fManager.OptimizeContours(); }
  void ActionLayerPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue) override {
    fManager.ActionLayerPropertyChange(aGlyphProperty, aValue);
  }
  void SegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin) override {
    fManager.SegmentMove(aPosStart, aPosEnd, aMargin);
  }
  void SetFirstPoint() override { fManager.SetFirstPoint(); }
  void ShowAddCompositeGlyphMember() override { fManager.ShowAddCompositeGlyphMember(); }
  void ShowReplaceCompositeGlyphMember() override { fManager.ShowReplaceCompositeGlyphMember(); }
  void SplitContours() override { fManager.SplitContours(); }
  void SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin) override {
    fManager.SplitContourSegmentAtPos(aPos, aMargin);
  }
  void SplitSelfIntersectingContours() override { fManager.SplitSelfIntersectingContours(); }
  void ToggleOpenContours() override { fManager.ToggleOpenContours(); }
  void Transform() override { fManager.Transform(); }

private:
  TTrueTypeFontManager& fManager;
};

}  // namespace

// aCommands may be null, in which case the helper creates and owns an adapter for aFontManager. A
// given controller is kept as a raw pointer and not owned, so it must outlive the helper. In both
// cases the selection is written to aFontManager, so a given controller has to read its selection
// from there for the commands to reach the right glyph.
TGlyphSelectionHelper::TGlyphSelectionHelper(TTrueTypeFontManager& aFontManager, IGlyphCommandController* aCommands)
    : fFontManager(aFontManager), fCommands(aCommands) {
  // After this block fCommands is set in both cases, which is why Synced can dereference it
  // without a test.
  if (!fCommands) {
    fOwnCommands = std::make_unique<TFontManagerGlyphCommands>(aFontManager);
    fCommands = fOwnCommands.get();
  }
}

TGlyphSelectionHelper::~TGlyphSelectionHelper() = default;

// Makes the helper's glyph the only selected one and copies its layer instance to the manager.
// Returns false when there is no glyph, with the glyph list already emptied and the selected layer
// instance left as it was.
bool TGlyphSelectionHelper::SyncNeeded() {
  // Cleared before the glyph is tested, so that without a glyph a command finds an empty list and
  // not the glyphs some earlier selection left there, which it would otherwise change.
  fFontManager.SelectedGlyphList().Clear();
  if (!fGlyph) return false;
  // Without a base layer instance the manager keeps the one it has. The instance is assigned by
  // value into the manager's own object, so the helper's pointer is not handed over.
  if (fBaseLayerInstance) fFontManager.SelectedLayerInstance().Assign(*fBaseLayerInstance);
  // Glyphs are selected by index, read afresh for each command, so an index that has changed since
  // the last one does no harm.
  fFontManager.SelectedGlyphList().SetSelected(fGlyph->GlyphIndex(), true);
  return true;
}

// Ignores the result of SyncNeeded: without a glyph the command still runs, on an empty glyph
// list. A command that must not run in that case has to test SyncNeeded itself, as
// ImportGlyphOutlineFromClipBoard does. Call it anew for each command and do not keep the
// reference, since the selection in the manager is shared and may have changed in between.
IGlyphCommandController& TGlyphSelectionHelper::Synced() {
  SyncNeeded();
  return *fCommands;
}

// The property command takes its value as text. Rounding comes first because std::to_string writes
// a plain double with six decimals, 12.3 as "12.300000".
void TGlyphSelectionHelper::SideBearing(TGlyphProperty aProperty, double aValue) {
  Synced().ActionLayerPropertyChange(aProperty, std::to_string(Round(aValue)));
}

// This and the other commands without a target argument leave it to the controller which layers
// they change; the helper only supplies the glyph and the layer instance.
void TGlyphSelectionHelper::ActionAutoSideBearings() { Synced().ActionOutlineAutoSideBearings(); }
void TGlyphSelectionHelper::ActionConvertCurves(TBezierCurve aConvertTo) {
  Synced().ActionConvertCurves(aConvertTo, kHelperAllLayers);
}
void TGlyphSelectionHelper::ActionDecomposeComponents() { Synced().ActionDecomposeComponents(); }
void TGlyphSelectionHelper::ActionGlyphDecompose() { Synced().ActionGlyphDecompose(kHelperAllLayers); }
void TGlyphSelectionHelper::ActionGlyphMakeEmpty() { Synced().ActionGlyphMakeEmpty(kHelperAllLayers); }
void TGlyphSelectionHelper::ActionOutlineAddContours(const std::string& aUndoRedoText,
                                                     const TOutlineContours& aOutlineContours,
                                                     bool aFixContourDirection) {
  // The false switches off the exchange transform, so the contours have to arrive in the form in
  // which they are to be added. Only the direction fix is left to the caller.
  Synced().ActionOutlineAddContours(aUndoRedoText, aOutlineContours, false, aFixContourDirection, kHelperAllLayers);
}
// The mask commands work on the active layer alone, unlike the outline commands above that are
// given all layers.
void TGlyphSelectionHelper::ActionOutlineAddToMask() { Synced().ActionOutlineAddToMask(kHelperActiveLayer); }
void TGlyphSelectionHelper::ActionOutlineClearMask() { Synced().ActionOutlineClearMask(kHelperActiveLayer); }
void TGlyphSelectionHelper::ActionOutlineSetAsMask() { Synced().ActionOutlineSetAsMask(kHelperActiveLayer); }
void TGlyphSelectionHelper::ActionOutlineElementsOrder(TOrderAction aOrderAction) {
  Synced().ActionOutlineElementsOrder(aOrderAction);
}
void TGlyphSelectionHelper::ActionOutlineElementsAlign(TAlignAction aAlignAction) {
  Synced().ActionOutlineElementsAlign(aAlignAction);
}
void TGlyphSelectionHelper::ActionOutlineElementsDistribute(TDistributeAction aDistributeAction) {
  Synced().ActionOutlineElementsDistribute(aDistributeAction);
}
void TGlyphSelectionHelper::ActionOutlinePointsAlign(TAlignAction aAlignAction) {
  Synced().ActionOutlinePointsAlign(aAlignAction);
}
void TGlyphSelectionHelper::ActionOutlinePointsDistribute(TDistributeAction aDistributeAction) {
  Synced().ActionOutlinePointsDistribute(aDistributeAction);
}
void TGlyphSelectionHelper::ActionTurnIntoComponent(const std::string& aGlyphName) {
  Synced().ActionTurnIntoComponent(aGlyphName);
}
// With the helper's own adapter only a TGlyphLayerMaster gets through as a layer; another kind
// reaches the manager as null. The parameter type does not show this, so a caller passing some
// other layer gets no error.
void TGlyphSelectionHelper::AddContoursToGlyphEx(TGlyphLayerNew& aLayerMasterSrc, const std::string& aTitle) {
  Synced().AddContoursToGlyphEx(aLayerMasterSrc, aTitle);
}
void TGlyphSelectionHelper::AddOverlap() { Synced().AddOverlap(); }
void TGlyphSelectionHelper::AddSelectedPoints() { Synced().AddSelectedPoints(); }
void TGlyphSelectionHelper::ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX,
                                               double aValueY, bool aOnCurve) {
  Synced().ApplyPointPosition(aUpdateX, aUpdateY, aUpdateCurve, aValueX, aValueY, aOnCurve);
}
// Goes under another name in the interface, as do the colour commands below; search for the
// interface's name to find the code that does the work.
void TGlyphSelectionHelper::ChangeDirectionSelectedContours() { Synced().ActionOutlineContoursDirection(); }
void TGlyphSelectionHelper::Colorize() { Synced().ActionGlyphColorize(); }
void TGlyphSelectionHelper::ColrToSvg() { Synced().ActionGlyphCOLRtoSVG(); }
void TGlyphSelectionHelper::Decolorize() { Synced().ActionGlyphDecolorize(); }
void TGlyphSelectionHelper::CompleteComposites(TCompleteCompositesAction aAction) {
  Synced().CompleteComposites(aAction);
}
void TGlyphSelectionHelper::CompositesAutoAttach(bool aActivate) { Synced().CompositesAutoAttach(aActivate); }
void TGlyphSelectionHelper::ContoursOperation(TMSIOperation aOperation) {
  // The final false is aAll; callers can choose the operation but neither the layers nor this
  // flag.
  Synced().ContoursOperation(aOperation, kHelperAllLayers, false);
}
void TGlyphSelectionHelper::CopySelectedContours() { Synced().CopySelectedContours(); }
void TGlyphSelectionHelper::CutSelectedContours() { Synced().CutSelectedContours(); }
// Copy and cut above take no target, but paste does, and here it is fixed to the active layer.
void TGlyphSelectionHelper::PasteContours() { Synced().PasteSelectedContoursToGlyphLayer(kHelperActiveLayer); }
void TGlyphSelectionHelper::PasteSelectedGlyphsToGlyph(bool aAsColorMembers) {
  Synced().PasteSelectedGlyphsToGlyph(aAsColorMembers);
}
void TGlyphSelectionHelper::CustomFormula() { Synced().CustomFormula(); }
void TGlyphSelectionHelper::DeleteSelectedElements() { Synced().DeleteSelectedElements(); }
void TGlyphSelectionHelper::DeleteSelectedPoints(bool aSmart) { Synced().DeleteSelectedPoints(aSmart); }
void TGlyphSelectionHelper::ExtendCorner() { Synced().ExtendCorner(); }
// Despite its name this runs the duplicate command with an offset and has nothing to do with
// CopySelectedContours.
void TGlyphSelectionHelper::GlyphCopySelectedElements(double aDiffX, double aDiffY) {
  Synced().GlyphDuplicateSelectedElements(aDiffX, aDiffY);
}
void TGlyphSelectionHelper::GlyphMoveSelectedElements(double aDiffX, double aDiffY) {
  Synced().GlyphMoveSelectedElements(aDiffX, aDiffY);
}
void TGlyphSelectionHelper::GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions) {
  Synced().GlyphMoveSelectedPoints(aDiffX, aDiffY, aActions);
}
void TGlyphSelectionHelper::GlyphSelectedPointsChangeCurveKind(bool aCurveKind) {
  Synced().GlyphSelectedPointsChangeCurveKind(aCurveKind);
}
void TGlyphSelectionHelper::GlyphTransformSelectedElements(const std::string& aTitle, const TCM& aMatrix) {
  Synced().GlyphTransformSelectedElements(aTitle, aMatrix);
}
void TGlyphSelectionHelper::GlyphTransformSelectedPoints(const std::string& aTitle, const TCM& aMatrix) {
  Synced().GlyphTransformSelectedPoints(aTitle, aMatrix);
}
// Shares one controller command with ImportFromFreeDraw; only the title differs, so a change to
// that command affects both. The result is the controller's.
bool TGlyphSelectionHelper::ImportFromBackground(const TBitmap& aBitmap, double aMultiplier,
                                                 const TIntPoint& aPosition) {
  return Synced().ImportFromFreeDraw(aBitmap, aMultiplier, aPosition, "Background to Contours");
}
bool TGlyphSelectionHelper::ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition) {
  return Synced().ImportFromFreeDraw(aBitmap, aMultiplier, aPosition, "Free Draw");
}
bool TGlyphSelectionHelper::ImportFromFiles(const std::vector<std::string>& aFileNames) {
  // The two false values are aOnePerLayer and aShowUI: the files are not spread one to a layer,
  // and the import is asked to show no interface of its own. A caller that wants either must go to
  // the controller directly, after syncing the selection.
  return Synced().ActionOutlineImportFromFiles(aFileNames, false, false);
}
void TGlyphSelectionHelper::ImportGlyphOutlineFromClipBoard() {
  // The only command here that is skipped when the helper has no glyph; the others run regardless.
  // The glyph list has been cleared even when nothing is imported.
  if (SyncNeeded()) fCommands->ImportGlyphOutlineFromClipBoard();
}
void TGlyphSelectionHelper::ImportImage() { Synced().ImportImage(); }
void TGlyphSelectionHelper::JoinContours() { Synced().JoinContours(); }
void TGlyphSelectionHelper::KnifeOperation(const TCoordinatePoint& aPointStart, const TCoordinatePoint& aPointEnd) {
  Synced().KnifeOperation(aPointStart, aPointEnd);
}
void TGlyphSelectionHelper::OptimizeContours() { Synced().OptimizeContours(); }
// The four side bearings differ only in the property they name. All go through SideBearing, so
// fractions are lost: the setters take a double, but the layer receives a rounded value.
void TGlyphSelectionHelper::OutlineMetricsLSB(double aValue) { SideBearing(TGlyphProperty::gpLSB, aValue); }
void TGlyphSelectionHelper::OutlineMetricsRSB(double aValue) { SideBearing(TGlyphProperty::gpRSB, aValue); }
void TGlyphSelectionHelper::OutlineMetricsTSB(double aValue) { SideBearing(TGlyphProperty::gpTSB, aValue); }
void TGlyphSelectionHelper::OutlineMetricsBSB(double aValue) { SideBearing(TGlyphProperty::gpBSB, aValue); }
void TGlyphSelectionHelper::SegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd,
                                        float aMargin) {
  // Widening a float to double is exact, but it keeps the float's own error: 0.1f arrives as about
  // 0.1000000015. A margin from here can thus differ slightly from the same decimal passed to the
  // controller as a double.
  Synced().SegmentMove(aPosStart, aPosEnd, static_cast<double>(aMargin));
}
void TGlyphSelectionHelper::SetFirstPoint() { Synced().SetFirstPoint(); }
// The two dialog commands sync as well, so that what they show and change belongs to this helper's
// glyph.
void TGlyphSelectionHelper::ShowAddCompositeGlyphMember() { Synced().ShowAddCompositeGlyphMember(); }
void TGlyphSelectionHelper::ShowReplaceCompositeGlyphMember() { Synced().ShowReplaceCompositeGlyphMember(); }
void TGlyphSelectionHelper::SplitContours() { Synced().SplitContours(); }
void TGlyphSelectionHelper::SplitContourSegmentAtPos(const TCoordinatePoint& aPos, float aMargin) {
  // The margin is widened in the same way as in SegmentMove.
  Synced().SplitContourSegmentAtPos(aPos, static_cast<double>(aMargin));
}
void TGlyphSelectionHelper::SplitSelfIntersectingContours() { Synced().SplitSelfIntersectingContours(); }
void TGlyphSelectionHelper::ToggleOpenContours() { Synced().ToggleOpenContours(); }
void TGlyphSelectionHelper::Transform() { Synced().Transform(); }

}  // namespace vf
