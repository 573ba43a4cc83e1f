#include "ui/glyphedit/glyphselectionhelperbase.h"

#include "font/glyphcontainer.h"
#include "foundation/rounding.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

constexpr TSelectionTarget kHelperAllLayers = TSelectionTarget::stAllLayers;
constexpr TSelectionTarget kHelperActiveLayer = TSelectionTarget::stActiveLayer;

// The controller's own commands: each forwards to the controller method of
// the same name; those the controller does not offer yet do nothing here.
class TFontManagerGlyphCommands final : public IGlyphCommandController {
public:
  explicit TFontManagerGlyphCommands(TTrueTypeFontManager& aManager) : fManager(aManager) {}
  void ActionOutlineAutoSideBearings() override {}
  void ActionConvertCurves(TBezierCurve, TSelectionTarget) override {}
  void ActionDecomposeComponents() override {}
  void ActionGlyphDecompose(TSelectionTarget) override {}
  void ActionGlyphMakeEmpty(TSelectionTarget) override {}
  void ActionOutlineAddContours(const std::string&, const TOutlineContours&, bool, bool, TSelectionTarget) override {}
  void ActionOutlineAddToMask(TSelectionTarget) override {}
  void ActionOutlineClearMask(TSelectionTarget) override {}
  void ActionOutlineSetAsMask(TSelectionTarget) override {}
  void ActionOutlineElementsOrder(TOrderAction) override {}
  void ActionOutlineElementsAlign(TAlignAction) override {}
  void ActionOutlineElementsDistribute(TDistributeAction) override {}
  void ActionOutlinePointsAlign(TAlignAction) override {}
  void ActionOutlinePointsDistribute(TDistributeAction) override {}
  void ActionTurnIntoComponent(const std::string&) override {}
  void AddContoursToGlyphEx(TGlyphLayerNew&, const std::string&) override {}
  void AddOverlap() override {}
  void AddSelectedPoints() override {}
  void ApplyPointPosition(bool, bool, bool, double, double, bool) override {}
  void ActionOutlineContoursDirection() override {}
  void ActionGlyphColorize() override {}
  void ActionGlyphCOLRtoSVG() override {}
  void ActionGlyphDecolorize() override {}
  void CompleteComposites(TCompleteCompositesAction) override {}
  void CompositesAutoAttach(bool) override {}
  void ContoursOperation(TMSIOperation, TSelectionTarget, bool) override {}
  void CopySelectedContours() override {}
  void CutSelectedContours() override {}
  void PasteSelectedContoursToGlyphLayer(TSelectionTarget) override {}
  void PasteSelectedGlyphsToGlyph(bool) override {}
  void CustomFormula() override {}
  void DeleteSelectedElements() override {}
  void DeleteSelectedPoints(bool) override {}
  void ExtendCorner() override {}
  void GlyphDuplicateSelectedElements(double, double) override {}
  void GlyphMoveSelectedElements(double, double) override {}
  void GlyphMoveSelectedPoints(double, double, TPointActions) override {}
  void GlyphSelectedPointsChangeCurveKind(bool) override {}
  void GlyphTransformSelectedElements(const std::string&, const TCM&) override {}
  void GlyphTransformSelectedPoints(const std::string&, const TCM&) override {}
  void ImportFromFreeDraw(const TBitmap&, double, const TIntPoint&, const std::string&) override {}
  bool ActionOutlineImportFromFiles(const std::vector<std::string>& aFileNames, bool aOnePerLayer,
                                    bool aShowUI) override {
    return fManager.ActionOutlineImportFromFiles(aFileNames, aOnePerLayer, aShowUI);
  }
  void ImportGlyphOutlineFromClipBoard() override {}
  void ImportImage() override {}
  void JoinContours() override {}
  void KnifeOperation(const TCoordinatePoint&, const TCoordinatePoint&) override {}
  void OptimizeContours() override {}
  void ActionLayerPropertyChange(TGlyphProperty, const std::string&) override {}
  void SegmentMove(const TCoordinatePoint&, const TCoordinatePoint&, double) override {}
  void SetFirstPoint() override {}
  void ShowAddCompositeGlyphMember() override {}
  void ShowReplaceCompositeGlyphMember() override {}
  void SplitContours() override {}
  void SplitContourSegmentAtPos(const TCoordinatePoint&, double) override {}
  void SplitSelfIntersectingContours() override {}
  void ToggleOpenContours() override {}
  void Transform() override {}

private:
  TTrueTypeFontManager& fManager;
};

}  // namespace

TGlyphSelectionHelper::TGlyphSelectionHelper(TTrueTypeFontManager& aFontManager, IGlyphCommandController* aCommands)
    : fFontManager(aFontManager), fCommands(aCommands) {
  if (!fCommands) {
    fOwnCommands = std::make_unique<TFontManagerGlyphCommands>(aFontManager);
    fCommands = fOwnCommands.get();
  }
}

TGlyphSelectionHelper::~TGlyphSelectionHelper() = default;

bool TGlyphSelectionHelper::SyncNeeded() {
  fFontManager.SelectedGlyphList().Clear();
  if (!fGlyph) return false;
  if (fBaseLayerInstance) fFontManager.SelectedLayerInstance().Assign(*fBaseLayerInstance);
  fFontManager.SelectedGlyphList().SetSelected(fGlyph->GlyphIndex(), true);
  return true;
}

IGlyphCommandController& TGlyphSelectionHelper::Synced() {
  SyncNeeded();
  return *fCommands;
}

void TGlyphSelectionHelper::SideBearing(TGlyphProperty aProperty, double aValue) {
  Synced().ActionLayerPropertyChange(aProperty, std::to_string(Round(aValue)));
}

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
  Synced().ActionOutlineAddContours(aUndoRedoText, aOutlineContours, false, aFixContourDirection, kHelperAllLayers);
}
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
void TGlyphSelectionHelper::AddContoursToGlyphEx(TGlyphLayerNew& aLayerMasterSrc, const std::string& aTitle) {
  Synced().AddContoursToGlyphEx(aLayerMasterSrc, aTitle);
}
void TGlyphSelectionHelper::AddOverlap() { Synced().AddOverlap(); }
void TGlyphSelectionHelper::AddSelectedPoints() { Synced().AddSelectedPoints(); }
void TGlyphSelectionHelper::ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX,
                                               double aValueY, bool aOnCurve) {
  Synced().ApplyPointPosition(aUpdateX, aUpdateY, aUpdateCurve, aValueX, aValueY, aOnCurve);
}
void TGlyphSelectionHelper::ChangeDirectionSelectedContours() { Synced().ActionOutlineContoursDirection(); }
void TGlyphSelectionHelper::Colorize() { Synced().ActionGlyphColorize(); }
void TGlyphSelectionHelper::ColrToSvg() { Synced().ActionGlyphCOLRtoSVG(); }
void TGlyphSelectionHelper::Decolorize() { Synced().ActionGlyphDecolorize(); }
void TGlyphSelectionHelper::CompleteComposites(TCompleteCompositesAction aAction) {
  Synced().CompleteComposites(aAction);
}
void TGlyphSelectionHelper::CompositesAutoAttach(bool aActivate) { Synced().CompositesAutoAttach(aActivate); }
void TGlyphSelectionHelper::ContoursOperation(TMSIOperation aOperation) {
  Synced().ContoursOperation(aOperation, kHelperAllLayers, false);
}
void TGlyphSelectionHelper::CopySelectedContours() { Synced().CopySelectedContours(); }
void TGlyphSelectionHelper::CutSelectedContours() { Synced().CutSelectedContours(); }
void TGlyphSelectionHelper::PasteContours() { Synced().PasteSelectedContoursToGlyphLayer(kHelperActiveLayer); }
void TGlyphSelectionHelper::PasteSelectedGlyphsToGlyph(bool aAsColorMembers) {
  Synced().PasteSelectedGlyphsToGlyph(aAsColorMembers);
}
void TGlyphSelectionHelper::CustomFormula() { Synced().CustomFormula(); }
void TGlyphSelectionHelper::DeleteSelectedElements() { Synced().DeleteSelectedElements(); }
void TGlyphSelectionHelper::DeleteSelectedPoints(bool aSmart) { Synced().DeleteSelectedPoints(aSmart); }
void TGlyphSelectionHelper::ExtendCorner() { Synced().ExtendCorner(); }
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
void TGlyphSelectionHelper::ImportFromBackground(const TBitmap& aBitmap, double aMultiplier,
                                                 const TIntPoint& aPosition) {
  Synced().ImportFromFreeDraw(aBitmap, aMultiplier, aPosition, "Background to Contours");
}
void TGlyphSelectionHelper::ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition) {
  Synced().ImportFromFreeDraw(aBitmap, aMultiplier, aPosition, "Free Draw");
}
bool TGlyphSelectionHelper::ImportFromFiles(const std::vector<std::string>& aFileNames) {
  return Synced().ActionOutlineImportFromFiles(aFileNames, false, false);
}
void TGlyphSelectionHelper::ImportGlyphOutlineFromClipBoard() {
  if (SyncNeeded()) fCommands->ImportGlyphOutlineFromClipBoard();
}
void TGlyphSelectionHelper::ImportImage() { Synced().ImportImage(); }
void TGlyphSelectionHelper::JoinContours() { Synced().JoinContours(); }
void TGlyphSelectionHelper::KnifeOperation(const TCoordinatePoint& aPointStart, const TCoordinatePoint& aPointEnd) {
  Synced().KnifeOperation(aPointStart, aPointEnd);
}
void TGlyphSelectionHelper::OptimizeContours() { Synced().OptimizeContours(); }
void TGlyphSelectionHelper::OutlineMetricsLSB(double aValue) { SideBearing(TGlyphProperty::gpLSB, aValue); }
void TGlyphSelectionHelper::OutlineMetricsRSB(double aValue) { SideBearing(TGlyphProperty::gpRSB, aValue); }
void TGlyphSelectionHelper::OutlineMetricsTSB(double aValue) { SideBearing(TGlyphProperty::gpTSB, aValue); }
void TGlyphSelectionHelper::OutlineMetricsBSB(double aValue) { SideBearing(TGlyphProperty::gpBSB, aValue); }
void TGlyphSelectionHelper::SegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd,
                                        float aMargin) {
  Synced().SegmentMove(aPosStart, aPosEnd, static_cast<double>(aMargin));
}
void TGlyphSelectionHelper::SetFirstPoint() { Synced().SetFirstPoint(); }
void TGlyphSelectionHelper::ShowAddCompositeGlyphMember() { Synced().ShowAddCompositeGlyphMember(); }
void TGlyphSelectionHelper::ShowReplaceCompositeGlyphMember() { Synced().ShowReplaceCompositeGlyphMember(); }
void TGlyphSelectionHelper::SplitContours() { Synced().SplitContours(); }
void TGlyphSelectionHelper::SplitContourSegmentAtPos(const TCoordinatePoint& aPos, float aMargin) {
  Synced().SplitContourSegmentAtPos(aPos, static_cast<double>(aMargin));
}
void TGlyphSelectionHelper::SplitSelfIntersectingContours() { Synced().SplitSelfIntersectingContours(); }
void TGlyphSelectionHelper::ToggleOpenContours() { Synced().ToggleOpenContours(); }
void TGlyphSelectionHelper::Transform() { Synced().Transform(); }

}  // namespace vf
