// The controller's glyph and outline commands: which action each command
// builds, for which target and with which caption, the checks made before
// (unchanged values record nothing), the combined properties of the
// selection, and the few commands that write their own records.
//
// Own records (layouts besides the general ones in truetypefontmanager.h):
//   export options: BE16 count, then per glyph BE16 glyph index and BE16
//                   export option bits.
//   layer state:    i32 master item index, u8 enabled.
#include <algorithm>
#include <memory>

#include "font/charactercontainer.h"
#include "font/colorglyphs.h"
#include "font/complexglyphname.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/characterselection.h"
#include "fontdata/combinedproperties.h"
#include "fontdata/streamprimitives.h"
#include "fontdata/tagsettings.h"
#include "foundation/appsettings.h"
#include "foundation/stream.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/metricsexpression.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "outline/outlinemetrics.h"
#include "project/componentactions.h"
#include "project/contouractions.h"
#include "project/elementactions.h"
#include "project/fontactions.h"
#include "project/glyphactions.h"
#include "project/metricsactions.h"
#include "project/pointactions.h"
#include "project/qscundoredorepeatstreamer.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Creates the action of a type as its class, lets aSetup fill it, runs it.
template <class T, class TSetup>
bool RunTypedCommand(TTrueTypeFontManager& aManager, TActionType aType, TSelectionTarget aTarget,
                     const std::string& aCaption, TSetup&& aSetup) {
  // The action lives in this local unique_ptr, so it is destroyed when the command returns.
  // Whatever pointers aSetup puts into it need to stay valid just for the length of this call,
  // which is why callers may hand in addresses of their own locals.
  std::unique_ptr<TActionBase> action = aManager.CreateAction(aType, aTarget);
  T* typed = dynamic_cast<T*>(action.get());
  // A null here means that CreateAction gave an object of another class than T, or none at all. T
  // may also be a base class of the action actually created, as with the order, align and
  // distribute commands, since the cast accepts derived classes.
  if (!typed) aManager.RaiseError("Unknown action type");
  aSetup(*typed);
  // An empty caption keeps the name the action has by itself; commands that pass {} rely on this.
  if (!aCaption.empty()) action->SetName(aCaption);
  return aManager.PerformSelectionAction(*action);
}

// Adds one layer of one glyph to the running combination: its tag, whether it is interpolated, and
// six metrics, each as a pair of text and number. CalcCombinedGlyphProperties calls it for real
// layers as well as for instances computed on the fly.
void MergeGlyphLayer(TCombinedGlyphProperties& aResult, const TGlyphContainer& aGlyph, TBaseGlyphLayer& aLayer,
                     bool aInterpolated) {
  aResult.fInterpolated.Add(aInterpolated);
  // An untagged layer adds nothing to fTagLayer, so the combined layer tag is built from tagged
  // layers alone. The glyph tag has no such filter in CalcCombinedGlyphProperties.
  if (aLayer.TagObject().GetTagType() != TTagType::ttNone) aResult.fTagLayer.Add(aLayer.TagObject());
  const TOutlineMetrics& metrics = aLayer.Metrics();
  struct TMetricSlot {
    TExpressionDestination Destination;
    TCombinedPairStringInteger* Member;
    int32_t Value;
  };
  // One row per metric ties the expression destination to the member of the result and to the
  // layer's number, so that the loop below treats all six alike. The two horizontal side bearings
  // use the slanted values; a new metric needs a row here and a case in ActionLayerPropertyChange.
  const TMetricSlot slots[] = {
      {TExpressionDestination::edLSB, &aResult.fLSB, metrics.IntValueLSBSlanted()},
      {TExpressionDestination::edRSB, &aResult.fRSB, metrics.IntValueRSBSlanted()},
      {TExpressionDestination::edAW, &aResult.fAW, metrics.IntValueAW()},
      {TExpressionDestination::edTSB, &aResult.fTSB, metrics.IntValueTSB()},
      {TExpressionDestination::edBSB, &aResult.fBSB, metrics.IntValueBSB()},
      {TExpressionDestination::edAH, &aResult.fAH, metrics.IntValueAH()},
  };
  for (const TMetricSlot& slot : slots) {
    // The glyph's expression is the starting text and stays for targets other than the two tested
    // below. With a value of 50, etLayer gives the pair (layer's own expression, 50), etValue
    // gives ("50", 50), and the remaining targets give (glyph's expression, 50).
    std::string text = aGlyph.Expression(slot.Destination);
    const TExpressionTarget target = metrics.Target(slot.Destination);
    if (target == TExpressionTarget::etLayer) text = metrics.Expression(slot.Destination);
    else if (target == TExpressionTarget::etValue) text = std::to_string(slot.Value);
    slot.Member->Add(text, slot.Value);
  }
}

}  // namespace

// --- outline actions without parameters

bool TTrueTypeFontManager::ActionOutlineAddToMask(TSelectionTarget aTarget) {
  // These actions need no parameters, so they go straight to PerformActionByType and skip the cast
  // and setup of RunTypedCommand. Where a command has aTarget, the caller decides how far it
  // reaches; the others fix the target themselves.
  return PerformActionByType(TActionType::atOutlineAddToMask, aTarget);
}
bool TTrueTypeFontManager::ActionOutlineClearMask(TSelectionTarget aTarget) {
  return PerformActionByType(TActionType::atOutlineClearMask, aTarget);
}
bool TTrueTypeFontManager::ActionOutlineSetAsMask(TSelectionTarget aTarget) {
  return PerformActionByType(TActionType::atOutlineSetAsMask, aTarget);
}
bool TTrueTypeFontManager::ActionOutlineSwapWithMask(TSelectionTarget aTarget) {
  return PerformActionByType(TActionType::atOutlineSwapWithMask, aTarget);
}
bool TTrueTypeFontManager::ActionGlyphDecompose(TSelectionTarget aTarget) {
  // Uses another action type than ActionDecomposeComponents, and takes its target from the caller,
  // while that one is fixed to all layers. The two are not interchangeable.
  return PerformActionByType(TActionType::atOutlineDecompose, aTarget);
}
bool TTrueTypeFontManager::ActionGlyphMakeEmpty(TSelectionTarget aTarget) {
  return PerformActionByType(TActionType::atOutlineMakeEmpty, aTarget);
}
bool TTrueTypeFontManager::ActionOutlineAutoSideBearings() {
  // From here on the target is fixed to all layers, up to the two commands at the end of this
  // group.
  return PerformActionByType(TActionType::atOutlineAutoMetrics, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionDecomposeComponents() {
  return PerformActionByType(TActionType::atOutlineDecomposeComponents, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::DeleteSelectedElements() {
  return PerformActionByType(TActionType::atOutlineDeleteElements, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::AddSelectedPoints() {
  return PerformActionByType(TActionType::atOutlineAddPoints, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionOutlineContoursDirection() {
  return PerformActionByType(TActionType::atOutlineContoursDirection, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::JoinContours() {
  return PerformActionByType(TActionType::atOutlineJoinContours, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::SplitContours() {
  return PerformActionByType(TActionType::atOutlineSplitContours, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::OptimizeContours() {
  return PerformActionByType(TActionType::atOutlineOptimizeContours, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionOutlineRemoveMarginalElements() {
  return PerformActionByType(TActionType::atOutlineValidationRemoveMarginalElements, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ActionOutlineCorrectContourDirections() {
  return PerformActionByType(TActionType::atOutlineValidationCorrectContourDirections, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ToggleOpenContours() {
  return PerformActionByType(TActionType::atOutlineToggleOpenContours, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::ExtendCorner() {
  return PerformActionByType(TActionType::atOutlineExtendCorner, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::AddOverlap() {
  return PerformActionByType(TActionType::atOutlineAddOverlap, TSelectionTarget::stAllLayers);
}
bool TTrueTypeFontManager::SplitSelfIntersectingContours() {
  // Runs on the active layer, in contrast to the contour commands before it, which cover all
  // layers.
  return PerformActionByType(TActionType::atOutlineSplitSelfIntersectingContours, TSelectionTarget::stActiveLayer);
}
bool TTrueTypeFontManager::SetFirstPoint() {
  // Also limited to the active layer.
  return PerformActionByType(TActionType::atOutlineFirstPoint, TSelectionTarget::stActiveLayer);
}

// --- outline actions with parameters

bool TTrueTypeFontManager::ActionConvertCurves(TBezierCurve aConvertTo, TSelectionTarget aTarget) {
  // The empty caption leaves the action's own name in place. The lambda captures by reference,
  // which holds because RunTypedCommand calls it before returning.
  return RunTypedCommand<TActionOutlineConvertCurves>(*this, TActionType::atOutlineConvertCurves, aTarget, {},
                                                      [&](TActionOutlineConvertCurves& a) { a.fConvertTo = aConvertTo; });
}

bool TTrueTypeFontManager::ActionOutlineTransformElements(const std::string& aTitle, const TCM& aMatrix) {
  // aTitle becomes the caption, so one action type can serve moves and other transforms under
  // different names. An empty title falls back to the action's own name.
  return RunTypedCommand<TActionOutlineTransformElements>(
      *this, TActionType::atOutlineTransformElements, TSelectionTarget::stActiveLayer, aTitle,
      [&](TActionOutlineTransformElements& a) { a.fMatrix = aMatrix; });
}

bool TTrueTypeFontManager::ActionOutlineTransformPoints(const std::string& aTitle, const TCM& aMatrix) {
  // The counterpart of ActionOutlineTransformElements for points: same target and same use of the
  // matrix, but a separate action class.
  return RunTypedCommand<TActionOutlineTransformPoints>(*this, TActionType::atOutlineTransformPoints,
                                                        TSelectionTarget::stActiveLayer, aTitle,
                                                        [&](TActionOutlineTransformPoints& a) { a.fMatrix = aMatrix; });
}

bool TTrueTypeFontManager::GlyphTransformSelectedElements(const std::string& aTitle, TCM aMatrix) {
  return ActionOutlineTransformElements(aTitle, aMatrix);
}

bool TTrueTypeFontManager::GlyphTransformSelectedPoints(const std::string& aTitle, TCM aMatrix) {
  return ActionOutlineTransformPoints(aTitle, aMatrix);
}

// A move of elements is a plain translation matrix run through the transform action. With aDiffX
// 10 and aDiffY -5 the rows are (1 0 10), (0 1 -5), (0 0 1), which take the point (100, 200) to
// (110, 195).
bool TTrueTypeFontManager::GlyphMoveSelectedElements(double aDiffX, double aDiffY) {
  // Row-major: the translation is the third column.
  TCM matrix{1, 0, aDiffX, 0, 1, aDiffY, 0, 0, 1};
  return ActionOutlineTransformElements("Move Selection", matrix);
}

// Points have an action of their own for moving, steered by the flags in aActions. The two numbers
// need not be distances: ApplyPointPosition sends position values through the same arguments,
// together with the paSetPosX and paSetPosY flags, so the flags and the numbers must be chosen
// together.
bool TTrueTypeFontManager::GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions) {
  return RunTypedCommand<TActionOutlineMovePoints>(*this, TActionType::atOutlineMovePoints,
                                                   TSelectionTarget::stActiveLayer, {},
                                                   [&](TActionOutlineMovePoints& a) {
                                                     a.fActions = aActions;
                                                     a.fOffset = {aDiffX, aDiffY};
                                                   });
}

bool TTrueTypeFontManager::GlyphSelectedPointsChangeCurveKind(bool aCurveKind) {
  // Changing the curve kind borrows the move action instead of having its own. It covers all
  // layers, whereas GlyphMoveSelectedPoints, built on the same action, covers the active layer.
  return RunTypedCommand<TActionOutlineMovePoints>(
      *this, TActionType::atOutlineMovePoints, TSelectionTarget::stAllLayers, {}, [&](TActionOutlineMovePoints& a) {
        a.fActions = TPointActions{aCurveKind ? TPointAction::paSetOnCurve : TPointAction::paSetOffCurve};
        // The zero offset goes with a flag set that holds nothing but the new curve kind, so no
        // distance or position is asked for.
        a.fOffset = {0, 0};
      });
}

bool TTrueTypeFontManager::ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX,
                                              double aValueY, bool aOnCurve) {
  // paSet is in the set whatever the caller asks for, and each requested field adds its own flag.
  // Updating X alone to 120 gives {paSet, paSetPosX} with the pair (120, aValueY): the Y number
  // still travels along, but no flag calls for it. In the same way aOnCurve counts only when
  // aUpdateCurve is true.
  TPointActions actions{TPointAction::paSet};
  if (aUpdateX) actions.Include(TPointAction::paSetPosX);
  if (aUpdateY) actions.Include(TPointAction::paSetPosY);
  if (aUpdateCurve) actions.Include(aOnCurve ? TPointAction::paSetOnCurve : TPointAction::paSetOffCurve);
  return GlyphMoveSelectedPoints(aValueX, aValueY, actions);
}

bool TTrueTypeFontManager::GlyphDuplicateSelectedElements(double aDiffX, double aDiffY) {
  // Copies go to all layers, while GlyphMoveSelectedElements, which takes the same pair of
  // distances, changes the active layer.
  return RunTypedCommand<TActionOutlineDuplicateElements>(
      *this, TActionType::atOutlineDuplicateElements, TSelectionTarget::stAllLayers, {},
      [&](TActionOutlineDuplicateElements& a) { a.fOffset = {aDiffX, aDiffY}; });
}

bool TTrueTypeFontManager::DeleteSelectedPoints(bool aSmart) {
  return RunTypedCommand<TActionOutlineDeletePoints>(*this, TActionType::atOutlineDeletePoints,
                                                     TSelectionTarget::stAllLayers, {},
                                                     [&](TActionOutlineDeletePoints& a) { a.fSmart = aSmart; });
}

bool TTrueTypeFontManager::SplitContourSegmentAtPos(TCoordinatePoint aPos, double aMargin) {
  // Which segment is meant is not worked out here: the action receives the position and the margin
  // and has to find it. The same holds for SegmentMove with its start position.
  return RunTypedCommand<TActionOutlineContourSplitSegment>(*this, TActionType::atOutlineContourSplitSegment,
                                                            TSelectionTarget::stActiveLayer, {},
                                                            [&](TActionOutlineContourSplitSegment& a) {
                                                              a.fPos = aPos;
                                                              a.fMargin = aMargin;
                                                            });
}

bool TTrueTypeFontManager::SegmentMove(TCoordinatePoint aPosStart, TCoordinatePoint aPosEnd, double aMargin) {
  return RunTypedCommand<TActionOutlineContourMoveSegment>(*this, TActionType::atOutlineContourMoveSegment,
                                                           TSelectionTarget::stActiveLayer, {},
                                                           [&](TActionOutlineContourMoveSegment& a) {
                                                             a.fPosStart = aPosStart;
                                                             a.fPosEnd = aPosEnd;
                                                             a.fMargin = aMargin;
                                                           });
}

bool TTrueTypeFontManager::KnifeOperation(TCoordinatePoint aPosStart, TCoordinatePoint aPosEnd) {
  // The knife line is passed as its two end points and, other than in the two segment commands,
  // without a margin.
  return RunTypedCommand<TActionOutlineContourKnifeOperation>(*this, TActionType::atOutlineContourKnifeOperation,
                                                              TSelectionTarget::stActiveLayer, {},
                                                              [&](TActionOutlineContourKnifeOperation& a) {
                                                                a.fPosStart = aPosStart;
                                                                a.fPosEnd = aPosEnd;
                                                              });
}

bool TTrueTypeFontManager::ContoursOperation(TMSIOperation aOperation, TSelectionTarget aTarget, bool aAll) {
  // Whatever is neither union nor intersection gets the exclusion caption, so an operation added
  // to the enum would be named an exclusion until it has a branch here.
  const char* caption = aOperation == TMSIOperation::opUnion          ? "Union of Contours"
                        : aOperation == TMSIOperation::opIntersection ? "Intersection of Contours"
                                                                      : "Exclusion of Contours";
  return RunTypedCommand<TActionOutlineContoursOperation>(*this, TActionType::atOutlineOutlineContoursOperation,
                                                          aTarget, caption, [&](TActionOutlineContoursOperation& a) {
                                                            a.fOperation = aOperation;
                                                            // The flag belongs to this one action object. Each
                                                            // command creates a new one, so it does not carry
                                                            // over to the next operation.
                                                            a.SetAlwaysSelectAll(aAll);
                                                          });
}

bool TTrueTypeFontManager::ActionOutlineElementsOrder(TOrderAction aOrderAction) {
  // Casts to the base class, because fOrderAction is the one field to set here. The action type,
  // not the template argument, decides which concrete class runs.
  return RunTypedCommand<TActionOutlineOrderBase>(*this, TActionType::atOutlineElementsOrder,
                                                  TSelectionTarget::stAllLayers, {},
                                                  [&](TActionOutlineOrderBase& a) { a.fOrderAction = aOrderAction; });
}

bool TTrueTypeFontManager::ActionOutlineElementsAlign(TAlignAction aAlignAction) {
  // Elements and points share TActionOutlineAlignBase. This command and ActionOutlinePointsAlign
  // differ in the action type alone, so a change to the setup usually belongs in both.
  return RunTypedCommand<TActionOutlineAlignBase>(*this, TActionType::atOutlineElementsAlign,
                                                  TSelectionTarget::stAllLayers, {},
                                                  [&](TActionOutlineAlignBase& a) { a.fAlignAction = aAlignAction; });
}

bool TTrueTypeFontManager::ActionOutlinePointsAlign(TAlignAction aAlignAction) {
  return RunTypedCommand<TActionOutlineAlignBase>(*this, TActionType::atOutlinePointsAlign,
                                                  TSelectionTarget::stAllLayers, {},
                                                  [&](TActionOutlineAlignBase& a) { a.fAlignAction = aAlignAction; });
}

bool TTrueTypeFontManager::ActionOutlineElementsDistribute(TDistributeAction aDistributeAction) {
  // Same arrangement as for aligning: one base class holds the parameter, and the action type
  // picks elements or points.
  return RunTypedCommand<TActionOutlineDistributeBase>(
      *this, TActionType::atOutlineElementsDistribute, TSelectionTarget::stAllLayers, {},
      [&](TActionOutlineDistributeBase& a) { a.fDistributeAction = aDistributeAction; });
}

bool TTrueTypeFontManager::ActionOutlinePointsDistribute(TDistributeAction aDistributeAction) {
  return RunTypedCommand<TActionOutlineDistributeBase>(
      *this, TActionType::atOutlinePointsDistribute, TSelectionTarget::stAllLayers, {},
      [&](TActionOutlineDistributeBase& a) { a.fDistributeAction = aDistributeAction; });
}

bool TTrueTypeFontManager::ActionOutlineAddElements(const std::string& aUndoRedoText, TOutlineElements& aElements,
                                                    bool aFixContourDirection, TSelectionTarget aTarget) {
  // Nothing to add returns false before an action exists, so no empty step reaches the undo list.
  if (aElements.Count() == 0) return false;
  return RunTypedCommand<TActionOutlineAddElements>(*this, TActionType::atOutlineAddElements, aTarget, aUndoRedoText,
                                                    [&](TActionOutlineAddElements& a) {
                                                      // The action gets the address of the caller's
                                                      // elements, not a copy. That is enough because the
                                                      // action is gone when RunTypedCommand returns.
                                                      a.fOutlineElements = &aElements;
                                                      a.fFixContourDirection = aFixContourDirection;
                                                      // The format the font prefers is handed over as a
                                                      // plain byte, so the action does not have to ask the
                                                      // manager for it.
                                                      a.fPreferredOutlineFormat =
                                                          static_cast<uint8_t>(PreferredOutlineFormat());
                                                    });
}

bool TTrueTypeFontManager::ActionOutlineAddContours(const std::string& aUndoRedoText,
                                                    const TOutlineContours& aOutlineContours,
                                                    bool aPerformExchangeTransform, bool aFixContourDirection,
                                                    TSelectionTarget aTarget) {
  // Same early exit as in ActionOutlineAddElements, here also saving the temporary glyph.
  if (aOutlineContours.Count() == 0) return false;
  // The add action wants TOutlineElements, not bare contours, so the contours are first put into
  // the default master layer of a temporary glyph. This glyph must stay alive until the action has
  // run, because elements is a reference into it; do not move it into a narrower scope.
  std::unique_ptr<TGlyphContainer> temp = fFontContainer->CreateTempGlyph();
  TGlyphLayerMaster& layer = temp->Layers().AddMaster(fFontContainer->FontMasters().DefaultMaster());
  TOutlineElements& elements = layer.Outline().Elements();
  for (int32_t i = 0; i < aOutlineContours.Count(); ++i) {
    // Each contour is copied because AddPath takes ownership and the source list is const. The
    // copy is created with the curve kind of its source before Assign fills it, so a list mixing
    // curve kinds keeps the kind of each contour.
    auto copy = std::make_unique<TContour>(aOutlineContours[i]->BezierCurve());
    copy->Assign(*aOutlineContours[i]);
    elements.AddPath(std::move(copy));
  }
  return RunTypedCommand<TActionOutlineAddElements>(*this, TActionType::atOutlineAddElements, aTarget, aUndoRedoText,
                                                    [&](TActionOutlineAddElements& a) {
                                                      a.fOutlineElements = &elements;
                                                      a.fFixContourDirection = aFixContourDirection;
                                                      // Set by this command alone;
                                                      // ActionOutlineAddElements leaves the field at the
                                                      // action's default.
                                                      a.fPerformExchangeTransform = aPerformExchangeTransform;
                                                      a.fPreferredOutlineFormat =
                                                          static_cast<uint8_t>(PreferredOutlineFormat());
                                                    });
}

bool TTrueTypeFontManager::AddContoursToGlyphEx(TGlyphLayerMaster* aLayerMasterSrc, const std::string& aTitle) {
  // A missing source layer is answered with false, like an empty one. Otherwise the source's own
  // elements are passed by reference, with contour directions left as they are.
  if (!aLayerMasterSrc) return false;
  return ActionOutlineAddElements(aTitle, aLayerMasterSrc->Outline().Elements(), false,
                                  TSelectionTarget::stActiveLayer);
}

bool TTrueTypeFontManager::ReplaceGlyphMember(int32_t aMemberIndex, int32_t aGlyphIndex) {
  // Works on all layers, so aMemberIndex is applied across the layers of the glyph and not just to
  // the one on screen.
  return RunTypedCommand<TActionOutlineReplaceGlyphMember>(*this, TActionType::atOutlineReplaceGlyphMember,
                                                           TSelectionTarget::stAllLayers, {},
                                                           [&](TActionOutlineReplaceGlyphMember& a) {
                                                             a.fMemberIndex = aMemberIndex;
                                                             a.fGlyphIndex = aGlyphIndex;
                                                           });
}

bool TTrueTypeFontManager::AddGlyphMembers(TSelectedGlyphList& aGlyphList, const std::string& aCaption) {
  // The same steps as RunTypedCommand written out by hand: create, cast, fill, name, perform. A
  // change to the order or the error handling there should be made here too.
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atOutlineAddGlyphMembers, TSelectionTarget::stAllLayers);
  auto* typed = dynamic_cast<TActionOutlineAddComponents*>(action.get());
  if (!typed) RaiseError("Unknown action type");
  // The list stays the caller's; the action points to it for the length of this call.
  typed->fGlyphList = &aGlyphList;
  if (!aCaption.empty()) action->SetName(aCaption);
  return PerformSelectionAction(*action);
}

// --- glyph-level commands

bool TTrueTypeFontManager::ActionGlyphType(TGlyphOpenTypeType aType) {
  // The target stGlyphs addresses glyphs as such rather than their layers, fitting an action that
  // overrides PerformGlyph and UndoGlyph but no layer methods.
  return RunTypedCommand<TActionGlyphTypeChange>(*this, TActionType::atGlyphTypeChange, TSelectionTarget::stGlyphs,
                                                 {}, [&](TActionGlyphTypeChange& a) { a.fOpenTypeType = aType; });
}

bool TTrueTypeFontManager::ActionGlyphCustomFormula(const std::string& aFormula) {
  // Nothing is checked here: the formula text goes to the action as typed, and its result becomes
  // the result of the command.
  return RunTypedCommand<TActionGlyphCustomFormula>(*this, TActionType::atGlyphCustomFormula,
                                                    TSelectionTarget::stGlyphs, {},
                                                    [&](TActionGlyphCustomFormula& a) { a.fFormula = aFormula; });
}

// The composite actions take their parameters from their header, so the
// commands write the header and let the action read it.
bool TTrueTypeFontManager::CompositesAutoAttach(bool aActivate) {
  // The header for this action is a single boolean. Its layout has to match what
  // LoadHeaderFromStream of the action reads, so the two must be changed together.
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atGlyphAutoAttach, TSelectionTarget::stGlyphs);
  TMemoryStream header;
  WriteBoolean(header, aActivate);
  // Writing has left the position at the end of the stream. Without the rewind the action would
  // start reading behind its own parameters.
  header.SetPosition(0);
  action->LoadHeaderFromStream(header);
  return PerformSelectionAction(*action);
}

bool TTrueTypeFontManager::CompleteComposites(TCompleteCompositesAction aAction) {
  // Same scheme as CompositesAutoAttach, but with the whole font as target and the choice stored
  // as one byte, so values of TCompleteCompositesAction have to fit into 0 to 255.
  std::unique_ptr<TActionBase> action = CreateAction(TActionType::atFontCompleteComposites, TSelectionTarget::stFont);
  TMemoryStream header;
  WriteByte(header, static_cast<uint8_t>(aAction));
  header.SetPosition(0);
  action->LoadHeaderFromStream(header);
  return PerformSelectionAction(*action);
}

bool TTrueTypeFontManager::ActionTurnIntoComponent(const std::string& aGlyphName) {
  // The target is the font because a component with a name of its own is involved, not just the
  // layer holding the elements.
  return RunTypedCommand<TActionFontTurnElementsIntoComponent>(
      *this, TActionType::atFontTurnElementsIntoComponent, TSelectionTarget::stFont, {},
      [&](TActionFontTurnElementsIntoComponent& a) { a.fGlyphName = aGlyphName; });
}

bool TTrueTypeFontManager::ActionGlyphTagIndex(int32_t aTag, bool aToggle, TSelectionTarget aTarget) {
  return RunTypedCommand<TActionTagChange>(*this, TActionType::atTagChange, aTarget, {}, [&](TActionTagChange& a) {
    // The action arrives with its tag object already in place, so the setup writes the new tag
    // into it instead of creating one. aToggle is handed on, and the decision what toggling means
    // for the selection stays with the action.
    a.fTagObject->SetTagIndex(aTag);
    a.fToggle = aToggle;
  });
}

bool TTrueTypeFontManager::ActionGlyphTagCustom(TAlphaColor aTagColor, TSelectionTarget aTarget) {
  return RunTypedCommand<TActionTagChange>(*this, TActionType::atTagChange, aTarget, {}, [&](TActionTagChange& a) {
    a.fTagObject->SetTagColor(aTagColor);
    // A custom colour has no toggle form: the command offers no such parameter and states false
    // outright.
    a.fToggle = false;
  });
}

bool TTrueTypeFontManager::ActionGlyphCodepointsChange(const std::string& aCodepointsText) {
  // Code points are edited for one glyph at a time; without exactly such a glyph the command
  // returns false and changes nothing.
  TGlyphContainer* glyph = SingleSelectedGlyph();
  if (!glyph) return false;
  TCharacterSelection added;
  // A list cut short by a typing error would drop the glyph's other code
  // points: show the error and leave the glyph as it is.
  try {
    added.AssignCharactersEx(aCodepointsText);
  } catch (const std::exception& e) {
    // The hook is optional. Without one the error is not shown, but the command still ends here
    // with false.
    if (FontDocumentHooks().fShowError) FontDocumentHooks().fShowError(e.what());
    return false;
  }
  // Brings the typed list into a fixed form before it is compared and stored: a code point typed
  // twice counts once, and the order of typing is lost.
  added.SortAndRemoveDuplicates();
  TCharacterSelection current;
  for (int32_t i = 0; i < glyph->CodePoints().Count(); ++i) current.Add(glyph->CodePoints()[i]);
  // The same code points as before record nothing.
  if (current.MatchesEx(added)) return false;
  // Gathers the typed code points that now belong to another glyph, so that the action can take
  // them away there. If this glyph has 0041 and the text gives 0041 and 0042 while 0042 belongs to
  // another glyph, added is {0041, 0042} and deleted is {0042}. A code point this glyph already
  // owns, or that no glyph uses, stays out.
  TCharacterSelection deleted;
  for (int32_t i = 0; i < added.Count(); ++i) {
    TCharacterContainer* character = fFontContainer->CharacterByCodepoint(added[i]);
    if (character && character->Glyph() && character->Glyph() != glyph) deleted.Add(added[i]);
  }
  return RunTypedCommand<TActionGlyphCodePointsChange>(*this, TActionType::atGlyphCodePointsChange,
                                                       TSelectionTarget::stGlyphs, {},
                                                       [&](TActionGlyphCodePointsChange& a) {
                                                         // Both selections are locals of this method. The
                                                         // pointers remain good because the action runs and
                                                         // is destroyed before the method returns.
                                                         a.fCodePointsAdd = &added;
                                                         a.fCodePointsDelete = &deleted;
                                                       });
}

bool TTrueTypeFontManager::ActionGlyphPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue) {
  // Each property has its own test for an unchanged value. A note may be given to several glyphs
  // at once, so it is compared with the combined note of the selection; a name needs one single
  // glyph. This overload takes no other property and raises an error before an action is created.
  if (aGlyphProperty == TGlyphProperty::gpNote) {
    const TCombinedGlyphProperties combined = CalcCombinedGlyphProperties();
    if (combined.fNote.Equals(aValue)) return false;
  } else if (aGlyphProperty == TGlyphProperty::gpName) {
    TGlyphContainer* glyph = SingleSelectedGlyph();
    if (!glyph || glyph->Name() == aValue) return false;
  } else {
    RaiseError("Unsupported Glyph Property");
  }
  return RunTypedCommand<TActionGlyphPropertyChange>(*this, TActionType::atGlyphPropertyChange,
                                                     TSelectionTarget::stGlyphs, {},
                                                     [&](TActionGlyphPropertyChange& a) {
                                                       a.fGlyphProperty = aGlyphProperty;
                                                       a.fValueStr = aValue;
                                                     });
}

bool TTrueTypeFontManager::ActionGlyphPropertyChange(TGlyphProperty aGlyphProperty, int32_t aValue) {
  // The selection is combined only for gpLigaCount, since the first operand guards the second.
  // Other properties skip the comparison and go straight to the action.
  if (aGlyphProperty == TGlyphProperty::gpLigaCount && CalcCombinedGlyphProperties().fOTComp.Equals(aValue))
    return false;
  return RunTypedCommand<TActionGlyphPropertyChange>(*this, TActionType::atGlyphPropertyChange,
                                                     TSelectionTarget::stGlyphs, {},
                                                     [&](TActionGlyphPropertyChange& a) {
                                                       a.fGlyphProperty = aGlyphProperty;
                                                       a.fValueInt = aValue;
                                                     });
}

bool TTrueTypeFontManager::ActionLayerPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue) {
  // Empty text is taken as no input and not as a wish to clear the metric, so an expression cannot
  // be removed by this route.
  if (aValue.empty()) return false;
  // Stays null for a property without a metric slot. The comparison is then skipped and the action
  // runs without the check for an unchanged value.
  const TCombinedPairStringInteger* metric = nullptr;
  // metric will point into this object, so it must be declared in the same scope and outlive the
  // comparison below.
  const TCombinedGlyphProperties combined = CalcCombinedGlyphProperties();
  switch (aGlyphProperty) {
    case TGlyphProperty::gpLSB: metric = &combined.fLSB; break;
    case TGlyphProperty::gpRSB: metric = &combined.fRSB; break;
    case TGlyphProperty::gpAW: metric = &combined.fAW; break;
    case TGlyphProperty::gpTSB: metric = &combined.fTSB; break;
    case TGlyphProperty::gpBSB: metric = &combined.fBSB; break;
    case TGlyphProperty::gpAH: metric = &combined.fAH; break;
    default: break;
  }
  // The text of the pair is compared, not its number. If the layers show an expression that comes
  // to 50, entering 50 is still a change, because it replaces the expression by a fixed value.
  if (metric && metric->StringEquals(aValue)) return false;
  // Uses the target stFontGlyphs, whereas the glyph properties above use stGlyphs.
  return RunTypedCommand<TActionLayerPropertyChange>(*this, TActionType::atLayerPropertyChange,
                                                     TSelectionTarget::stFontGlyphs, {},
                                                     [&](TActionLayerPropertyChange& a) {
                                                       a.fGlyphProperty = aGlyphProperty;
                                                       a.fValueStr = aValue;
                                                     });
}

bool TTrueTypeFontManager::ActionFontGlyphNew(TInsertGlyphTarget aInsertGlyphTarget, int32_t aCount) {
  // Overwrites the action's defaults, which are one glyph at the end of the font. The count is
  // passed on as it is.
  return RunTypedCommand<TActionFontGlyphNew>(*this, TActionType::atFontGlyphNew, TSelectionTarget::stFont, {},
                                              [&](TActionFontGlyphNew& a) {
                                                a.fInsertGlyphTarget = aInsertGlyphTarget;
                                                a.fCount = aCount;
                                              });
}

bool TTrueTypeFontManager::ActionFontFormulaNew(int32_t aStartIndex, const std::vector<std::string>& aFormulas) {
  return RunTypedCommand<TActionFontFormulaNew>(*this, TActionType::atFontFormulaNew, TSelectionTarget::stFont, {},
                                                [&](TActionFontFormulaNew& a) {
                                                  a.fStartIndex = aStartIndex;
                                                  // Points to the caller's vector, which has to stay
                                                  // unchanged while the action runs.
                                                  // InsertGlyphsByDefinition passes its own local copy
                                                  // this way.
                                                  a.fFormulas = &aFormulas;
                                                });
}

bool TTrueTypeFontManager::DeleteSelectedGlyphs() {
  // The check comes before the action is created, so a refused deletion leaves no undo step. False
  // may mean an empty selection, glyphs in use by colour glyphs, or a failed action; in the second
  // case CanDeleteSelectedGlyphs has already reported it.
  if (!CanDeleteSelectedGlyphs()) return false;
  return PerformActionByType(TActionType::atFontDeleteGlyphs, TSelectionTarget::stFont, "Delete Glyphs");
}

// --- combined properties

TCombinedGlyphProperties TTrueTypeFontManager::CalcCombinedGlyphProperties() {
  // Walks the selected glyphs and folds them into one result: glyph properties once per glyph,
  // layer properties once per layer looked at. The property commands compare new input with this
  // result to see whether anything would change.
  TCombinedGlyphProperties result;
  const bool acrossLayers = AppSettings().EditAcrossLayers;
  const TBaseLayer* shown = ShownLayer();
  const std::vector<int32_t>& indexes = fSelectedGlyphList->Indexes();
  for (const int32_t index : indexes) {
    // An index the font does not have is passed over, so a selection that is out of step with the
    // font does not break the summary.
    if (!fFontContainer->ValidGlyphId(index)) continue;
    TGlyphContainer& glyph = *fFontContainer->Items(index);
    result.AddOTType(glyph.OTType());
    result.fOTComp.Add(glyph.LigaCompCountUsed());
    result.fTagGlyph.Add(glyph.TagObject());
    result.fNote.Add(glyph.fGlyphNote);
    TGlyphLayers& layers = glyph.Layers();
    // The glyph has a real layer for the shown one. In across-layers mode it is not merged here,
    // because the loop below takes in all layers and would otherwise count it twice.
    if (TGlyphLayerMaster* layer = layers.FindByLayer(shown)) {
      if (!acrossLayers) MergeGlyphLayer(result, glyph, *layer, false);
    } else if (shown) {
      // The glyph has no layer of its own for the shown one, so an instance is computed and merged
      // with the interpolated flag. This happens in both modes: a glyph with two layers gives one
      // merge with across-layers off and three with it on. The instance is a temporary and goes
      // away with this block.
      std::unique_ptr<TLayerInstance> instance = layers.InstanceNeededEx(shown);
      if (instance) MergeGlyphLayer(result, glyph, instance->Layer(), true);
    }
    if (acrossLayers)
      for (int32_t l = 0; l < layers.Count(); ++l) MergeGlyphLayer(result, glyph, layers[l], false);
  }
  return result;
}

// --- inserting and deleting glyphs

bool TTrueTypeFontManager::InsertGlyphsByDefinition(TInsertGlyphTarget aInsertGlyphTarget,
                                                    std::vector<std::string> aDefinitions) {
  // Turns the target into the index at which the new glyphs start. Before and after refer to the
  // first entry of the selection, however many glyphs are selected: for entry 7 they give 7 and 8.
  // Without a selection both give 0, the front of the font.
  int32_t start = 0;
  const bool hasSelection = fSelectedGlyphList->Count() > 0;
  switch (aInsertGlyphTarget) {
    case TInsertGlyphTarget::igtFirst: start = 0; break;
    case TInsertGlyphTarget::igtLast: start = fFontContainer->Count(); break;
    case TInsertGlyphTarget::igtBefore: start = hasSelection ? fSelectedGlyphList->Items(0) : 0; break;
    case TInsertGlyphTarget::igtAfter: start = hasSelection ? fSelectedGlyphList->Items(0) + 1 : 0; break;
  }
  // aDefinitions was taken by value, so thinning it out here does not touch the caller's list.
  RemoveExistingGlyphDefinitions(aDefinitions);
  return ActionFontFormulaNew(start, aDefinitions);
}

void TTrueTypeFontManager::RemoveExistingGlyphDefinitions(std::vector<std::string>& aDefinitions) {
  // Goes from the back so that erasing an entry does not shift those still to be visited. The test
  // compares before it decrements: with three entries i is 2, 1 and 0, and with none the body is
  // not entered, so the unsigned index does not wrap inside the loop.
  for (size_t i = aDefinitions.size(); i-- > 0;) {
    // Parsing the definition is what yields the glyph name; the raw text cannot be looked up
    // directly. Entries without a name are dropped together with those whose name the font already
    // has.
    const TLigatureDefinition definition(aDefinitions[i]);
    if (definition.GlyphName.empty() || fFontContainer->GlyphIndexByName(definition.GlyphName) >= 0)
      aDefinitions.erase(aDefinitions.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

bool TTrueTypeFontManager::CheckUsedByColorGlyphs(const std::vector<int32_t>& aGlyphs) {
  TFontContainer& font = *fFontContainer;
  // One flag per glyph of the font, so the nested loops below test membership by index instead of
  // searching aGlyphs for each colour layer. Invalid indexes in aGlyphs are left out and set no
  // flag.
  std::vector<bool> listed(static_cast<size_t>(font.Count()), false);
  for (const int32_t index : aGlyphs)
    if (font.ValidGlyphId(index)) listed[static_cast<size_t>(index)] = true;
  int32_t users = 0;
  int32_t first = -1;
  for (int32_t g = 0; g < font.Count(); ++g) {
    // A listed glyph does not count as a user. Colour glyphs that go together with their members
    // are therefore no obstacle.
    if (listed[static_cast<size_t>(g)]) continue;
    const TColorGlyphs& colors = font.Items(g)->ColorGlyphs();
    for (int32_t c = 0; c < colors.Count(); ++c) {
      const TGlyphContainer* member = colors.Items(c).fGlyph;
      // A colour layer may have no glyph, and the index is checked against both ends before it is
      // used on the flag vector.
      if (member && member->fGlyphIndex >= 0 && member->fGlyphIndex < font.Count() &&
          listed[static_cast<size_t>(member->fGlyphIndex)]) {
        // The break makes the count one of glyphs, not of colour layers. If 5 and 6 are listed,
        // glyph 9 uses both and glyph 12 uses 5, then users is 2 and first is 9.
        if (first < 0) first = g;
        ++users;
        break;
      }
    }
  }
  if (users == 0) return false;
  // The message depends on the hook, the result does not: true means in use, whether or not it
  // could be shown.
  if (FontDocumentHooks().fShowError)
    FontDocumentHooks().fShowError("Can't perform this operation, as one or more glyphs are in use by " +
                                   std::to_string(users) + " colored glyphs. First referenced glyph has index " +
                                   std::to_string(first) + ".");
  return true;
}

// Not a silent query: when the selection is in use by colour glyphs, the check shows an error
// message. An empty selection gives false without one.
bool TTrueTypeFontManager::CanDeleteSelectedGlyphs() {
  if (fSelectedGlyphList->Count() == 0) return false;
  return !CheckUsedByColorGlyphs(fSelectedGlyphList->Indexes());
}

// True means that the caller has to stop, because auto attach places the members of this glyph.
// The notice is shown from here, so callers need none of their own.
bool TTrueTypeFontManager::CheckAutoAttach(const TGlyphContainer& aGlyph) {
  if (!aGlyph.GetAutoAttach()) return false;
  if (FontDocumentHooks().fShowInformation)
    FontDocumentHooks().fShowInformation(
        "This operation can't be performed, as this glyph is set to Auto Attach, which takes care of glyph member "
        "positioning through anchors.");
  return true;
}

// --- commands with their own records

void TTrueTypeFontManager::ActionGlyphExportChange(int32_t aTag) {
  // Takes a copy, so the count, the record and the change below work on the same glyphs even if
  // the selection changes meanwhile.
  const std::vector<int32_t> indexes = fSelectedGlyphList->Indexes();
  // Opens a group that has to be closed on each way out. That is why the catch block ends the
  // update before it throws the error on.
  UndoBeginUpdate("Include in Exports");
  try {
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreExportOptions);
    // The count and indexes are 16-bit, which limits a record to 65535 glyphs. Glyphs 3 and 10
    // give 2, 3, bits, 10, bits: five words, ten bytes. All old bits are written before the first
    // glyph is changed.
    WriteBigEndianWord(record, static_cast<uint16_t>(indexes.size()));
    for (const int32_t index : indexes) {
      WriteBigEndianWord(record, static_cast<uint16_t>(index));
      WriteBigEndianWord(record, static_cast<uint16_t>(GlyphAt(index).ExportOptions().Bits()));
    }
    // Starts out empty, and for a tag outside 0 to 3 it stays so. The range test after the switch
    // keeps this empty set from being applied; a new case needs that test widened as well.
    TGlyphExportOptions options;
    switch (aTag) {
      case 0: options = TGlyphExportOptions{TGlyphExportOption::eoAll}; break;
      case 1: options = TGlyphExportOptions{TGlyphExportOption::eoNone}; break;
      case 2: options = TGlyphExportOptions{TGlyphExportOption::eoDesktop}; break;
      case 3: options = TGlyphExportOptions{TGlyphExportOption::eoWeb}; break;
      default: break;
    }
    if (aTag >= 0 && aTag <= 3)
      for (const int32_t index : indexes) GlyphAt(index).SetExportOptions(options);
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

// Serves undo and redo alike: while it puts the recorded bits back, it writes a record of the same
// layout with the bits it replaces, and names itself as the handler for it.
void TTrueTypeFontManager::RestoreExportOptions(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreExportOptions);
  const uint16_t count = ReadBigEndianWord(aStream);
  WriteBigEndianWord(inverse, count);
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t index = ReadBigEndianWord(aStream);
    const uint16_t bits = ReadBigEndianWord(aStream);
    TGlyphContainer& glyph = GlyphAt(index);
    WriteBigEndianWord(inverse, index);
    // The present bits must be written before SetExportOptions replaces them, or the inverse
    // record would hold the state just restored.
    WriteBigEndianWord(inverse, static_cast<uint16_t>(glyph.ExportOptions().Bits()));
    glyph.SetExportOptions(TGlyphExportOptions::FromBits(bits));
  }
}

void TTrueTypeFontManager::ReplaceContoursInGlyph(TGlyphLayerMaster* aLayerMaster, TGlyphLayerMaster* aLayerMasterSrc,
                                                  const std::string& aTitle) {
  // Either layer missing makes this a no-op, before a group is opened.
  if (!aLayerMaster || !aLayerMasterSrc) return;
  BeginLayerUndoGroup(*aLayerMaster, aTitle);
  try {
    // The first of two items in the group. It holds the flag word, the header that identifies the
    // layer, and then the outline, in the order in which the handler has to read them.
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreGlyphLayerChange);
    WriteBigEndianWord(record, kLayerRecordOutline | 1);
    WriteHeaderGlyphLayer(record, *aLayerMaster);
    aLayerMaster->SaveOutlineToStream(record);
    // The duplicate takes the source's metrics too: undo brings them back.
    TMemoryStream& metrics = AddUndoItem(&TTrueTypeFontManager::RestoreLayerMetrics);
    WriteHeaderGlyphLayer(metrics, *aLayerMaster);
    aLayerMaster->Metrics().SaveToStreamVX14(metrics);
    // Both records must be complete at this point, since the call overwrites the outline and the
    // metrics they were taken from.
    aLayerMaster->Duplicate_C222(aLayerMasterSrc, true, true);
  } catch (...) {
    // Closes the group opened by BeginLayerUndoGroup before passing the error on, so that later
    // commands do not end up inside it.
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

void TTrueTypeFontManager::LayerState(TGlyphLayerMaster* aLayerMaster, bool aEnable) {
  if (!aLayerMaster || !aLayerMaster->Master()) return;
  // The enabled state belongs to the font master, not to the glyph's layer. Switching it therefore
  // concerns the master as a whole, although the command is given a layer of one glyph.
  TFontMaster& master = *aLayerMaster->Master();
  BeginLayerUndoGroup(*aLayerMaster, "Layer State Change");
  try {
    // The enabled state goes into the step, so that undo puts it back.
    TMemoryStream& record = AddUndoItem(&TTrueTypeFontManager::RestoreLayerState);
    // Stores the master by its item index, which RestoreLayerState turns back into a master
    // through MasterByItemIndex. The old state is written before SetEnabled changes it.
    WriteInteger(record, MasterItemIndex(&master));
    WriteBoolean(record, master.Enabled());
    master.SetEnabled(aEnable);
  } catch (...) {
    UndoEndUpdate();
    throw;
  }
  UndoEndUpdate();
}

void TTrueTypeFontManager::RestoreLayerState(TUndoRedoRepeatItem&, TMemoryStream& aStream) {
  const int32_t masterIndex = ReadInteger(aStream);
  const bool enabled = ReadBoolean(aStream);
  TFontMaster* master = MasterByItemIndex(masterIndex);
  // Tested before the inverse item is added, so a record that cannot be applied leaves no
  // half-written counterpart behind.
  if (!master) RaiseError("The undo record refers to a master the font no longer has");
  // Writes the state about to be replaced in the same layout. If a layer was switched off, the
  // record holds true; undo reads true and writes false, and redo reads that false and writes true
  // again.
  TMemoryStream& inverse = AddUndoItem(&TTrueTypeFontManager::RestoreLayerState);
  WriteInteger(inverse, masterIndex);
  WriteBoolean(inverse, master->Enabled());
  master->SetEnabled(enabled);
}

void TTrueTypeFontManager::ToggleAutoUpdateLinkedMetrics() {
  // Flips the setting on the font directly and adds no undo item here.
  fFontContainer->SetAutoUpdateLinkedMetrics(!fFontContainer->AutoUpdateLinkedMetrics());
}

// --- the glyph selection

void TTrueTypeFontManager::InvertGlyphSelection() {
  TFontContainer& font = *fFontContainer;
  // Goes over all glyphs of the font, not over the selection list, so unselected ones are reached
  // too: with 3 of 10 selected, 7 are selected afterwards.
  for (int32_t g = 0; g < font.Count(); ++g) fSelectedGlyphList->SetSelected(g, !fSelectedGlyphList->GetSelected(g));
}

void TTrueTypeFontManager::SelectComposites() {
  TFontContainer& font = *fFontContainer;
  // The old selection is replaced, not extended.
  fSelectedGlyphList->Clear();
  for (int32_t g = 0; g < font.Count(); ++g) {
    // A glyph may have no main outline; it is then left unselected. The type of the main outline
    // decides, and other layers are not looked at.
    TOutlineBase* outline = font.Items(g)->MainOutline();
    if (outline && outline->GlyphType() == TGlyphType::gtComposite) fSelectedGlyphList->SetSelected(g, true);
  }
}

void TTrueTypeFontManager::SetSelectedGlyph(TGlyphContainer& aGlyph) {
  // The selected layer follows the font's current layer instance here, while SetSelectedGlyphLayer
  // takes it from the master of the given layer. In both, the glyph becomes the sole selection.
  fSelectedLayerInstance->Assign(fFontContainer->LayerInstance());
  fSelectedGlyphList->Clear();
  fSelectedGlyphList->SetSelected(aGlyph.fGlyphIndex, true);
}

void TTrueTypeFontManager::SetSelectedGlyphLayer(TGlyphLayerMaster& aGlyphLayer) {
  fSelectedLayerInstance->SetLayer(aGlyphLayer.Master());
  fSelectedGlyphList->Clear();
  // The layer knows the index of its glyph, so the caller does not have to pass the glyph as well.
  fSelectedGlyphList->SetSelected(aGlyphLayer.GlyphIndex(), true);
}

}  // namespace vf
