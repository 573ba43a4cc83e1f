// A font controller stand-in for the glyph editor's tests: it records every
// command the selection helper sends, with its arguments as text and the
// controller's selected glyphs and layer at the moment it arrives.
#pragma once

#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "geometry/outlinecontours.h"
#include "outline/glyphlayer.h"
#include "platform/drawing.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "ui/glyphedit/glyphselectionhelperbase.h"
#include "variation/layerinstance.h"

namespace vf::test {

// Turns each editing command into one line of text, so a test can compare what was sent with a
// plain string such as "AddOverlap()". The HelperArg overloads write single arguments, the command
// methods join them with commas in parameter order, and Record stores the result with the glyph
// selection and layer of that moment. No command edits the font; the manager is only read. A test
// may set fRaiseOn or fTraceSucceeds beforehand to play a failing command, and reads fCalls and
// fLastBitmap afterwards.
inline std::string HelperArg(bool aValue) { return aValue ? "true" : "false"; }
// Uses the stream's default of six significant digits: 100.0 reads "100", 0.5 reads "0.5" and
// 1234567.0 reads "1.23457e+06". Expected texts must be written in that form. An int argument does
// not compile here, because its conversions to bool and to double rank equally.
inline std::string HelperArg(double aValue) {
  std::ostringstream s;
  s << aValue;
  return s.str();
}
// The quotes keep an empty text visible and set texts apart from bare words like true. Pass a
// std::string, not a literal: a char pointer converts to bool before it converts to std::string,
// so a literal would be logged as true.
inline std::string HelperArg(const std::string& aValue) { return "\"" + aValue + "\""; }
// Being no template, this overload wins over the general enum one below, so targets read as words
// and not as numbers.
inline std::string HelperArg(TSelectionTarget aValue) {
  switch (aValue) {
    case TSelectionTarget::stAllLayers: return "all layers";
    case TSelectionTarget::stActiveLayer: return "active layer";
    // Targets without a word of their own still stay distinct through their number.
    default: return "target " + std::to_string(static_cast<int>(aValue));
  }
}
// Takes the enums that have no overload of their own; an enumerator of value 2 reads "#2". As an
// exact match it also wins over the bool and double overloads for unscoped enums, so reordering an
// enum changes the recorded text.
template <class E>
requires std::is_enum_v<E> std::string HelperArg(E aValue) { return "#" + std::to_string(static_cast<int>(aValue)); }
// A space and not a comma parts the two coordinates, so a comma outside quotes parts arguments: X
// 1.5 and Y -2 read "(1.5 -2)".
inline std::string HelperArg(const TCoordinatePoint& aValue) {
  return "(" + HelperArg(aValue.X) + " " + HelperArg(aValue.Y) + ")";
}
// Goes through the coordinate point, so equal positions read alike whichever point type carries
// them.
inline std::string HelperArg(const TIntPoint& aValue) { return HelperArg(TCoordinatePoint(aValue.X, aValue.Y)); }
// Writes only the entry at index 0; matrices that differ elsewhere give the same text.
inline std::string HelperArg(const TCM& aValue) { return "matrix " + HelperArg(aValue[0]); }
// Only the width goes into the text. A test that needs the pixels reads fLastBitmap, which
// ImportFromFreeDraw fills.
inline std::string HelperArg(const TBitmap& aValue) { return "bitmap " + std::to_string(aValue.Width()); }
// The contours' content is not recorded, only that they were passed; the layer overload below does
// the same.
inline std::string HelperArg(const TOutlineContours&) { return "contours"; }
inline std::string HelperArg(const TGlyphLayerNew&) { return "layer"; }
inline std::string HelperArg(TPointActions aValue) { return "actions " + std::to_string(PointActionsToWord(aValue)); }
// Joins the names with spaces and without quotes: a.svg and b.svg read "[a.svg b.svg]", an empty
// list reads "[]".
inline std::string HelperArg(const std::vector<std::string>& aValue) {
  std::string text;
  for (const std::string& s : aValue) text += (text.empty() ? "" : " ") + s;
  return "[" + text + "]";
}

// Records each command with the controller's selection at the moment it
// arrives.
class TRecordingGlyphController final : public IGlyphCommandController {
public:
  // Keeps a reference, so the manager must outlive the controller.
  explicit TRecordingGlyphController(TTrueTypeFontManager& aManager) : fManager(aManager) {}
  // A snapshot of one command. The glyph indexes are the call's own list and do not follow later
  // selection changes; the layer is a borrowed pointer, good for comparing identity while that
  // layer exists.
  struct TCall {
    std::string fText;
    std::vector<int32_t> fGlyphs;
    const TBaseLayer* fLayer;
  };
  // Holds the calls in order of arrival. Nothing in the class empties it, so a test that looks at
  // a later step clears it or counts on from its size.
  std::vector<TCall> fCalls;
  // The bitmap of the last trace.
  TBitmap fLastBitmap;
  // A command (by name) that raises once recorded, as a failing one would.
  std::string fRaiseOn;

  // Commands without parameters pass an empty argument text and so read as the name with empty
  // parentheses.
  void ActionOutlineAutoSideBearings() override { Record("ActionOutlineAutoSideBearings", ""); }
  // A curve kind of value 0 on the active layer reads "ActionConvertCurves(#0, active layer)".
  void ActionConvertCurves(TBezierCurve aConvertTo, TSelectionTarget aTarget) override {
    Record("ActionConvertCurves", HelperArg(aConvertTo) + ", " + HelperArg(aTarget));
  }
  void ActionDecomposeComponents() override { Record("ActionDecomposeComponents", ""); }
  void ActionGlyphDecompose(TSelectionTarget aTarget) override { Record("ActionGlyphDecompose", HelperArg(aTarget)); }
  void ActionGlyphMakeEmpty(TSelectionTarget aTarget) override { Record("ActionGlyphMakeEmpty", HelperArg(aTarget)); }
  void ActionOutlineAddContours(const std::string& aUndoRedoText, const TOutlineContours& aOutlineContours,
                                bool aPerformExchangeTransform, bool aFixContourDirection,
                                TSelectionTarget aTarget) override {
    // The two flags are bare true or false, so only their place tells them apart: the exchange
    // transform first, then the contour direction.
    Record("ActionOutlineAddContours", HelperArg(aUndoRedoText) + ", " + HelperArg(aOutlineContours) + ", " +
                                           HelperArg(aPerformExchangeTransform) + ", " +
                                           HelperArg(aFixContourDirection) + ", " + HelperArg(aTarget));
  }
  void ActionOutlineAddToMask(TSelectionTarget aTarget) override {
    Record("ActionOutlineAddToMask", HelperArg(aTarget));
  }
  void ActionOutlineClearMask(TSelectionTarget aTarget) override {
    Record("ActionOutlineClearMask", HelperArg(aTarget));
  }
  void ActionOutlineSetAsMask(TSelectionTarget aTarget) override {
    Record("ActionOutlineSetAsMask", HelperArg(aTarget));
  }
  void ActionOutlineElementsOrder(TOrderAction aOrderAction) override {
    Record("ActionOutlineElementsOrder", HelperArg(aOrderAction));
  }
  void ActionOutlineElementsAlign(TAlignAction aAlignAction) override {
    Record("ActionOutlineElementsAlign", HelperArg(aAlignAction));
  }
  void ActionOutlineElementsDistribute(TDistributeAction aDistributeAction) override {
    Record("ActionOutlineElementsDistribute", HelperArg(aDistributeAction));
  }
  void ActionOutlinePointsAlign(TAlignAction aAlignAction) override {
    Record("ActionOutlinePointsAlign", HelperArg(aAlignAction));
  }
  void ActionOutlinePointsDistribute(TDistributeAction aDistributeAction) override {
    Record("ActionOutlinePointsDistribute", HelperArg(aDistributeAction));
  }
  void ActionTurnIntoComponent(const std::string& aGlyphName) override {
    Record("ActionTurnIntoComponent", HelperArg(aGlyphName));
  }
  // The source layer arrives as a changeable reference but is left as it was.
  void AddContoursToGlyphEx(TGlyphLayerNew& aLayerMasterSrc, const std::string& aTitle) override {
    Record("AddContoursToGlyphEx", HelperArg(aLayerMasterSrc) + ", " + HelperArg(aTitle));
  }
  void AddOverlap() override { Record("AddOverlap", ""); }
  void AddSelectedPoints() override { Record("AddSelectedPoints", ""); }
  void ApplyPointPosition(bool aUpdateX, bool aUpdateY, bool aUpdateCurve, double aValueX, double aValueY,
                          bool aOnCurve) override {
    // All six arguments are written, so a value shows up even when its update flag is false.
    Record("ApplyPointPosition", HelperArg(aUpdateX) + ", " + HelperArg(aUpdateY) + ", " + HelperArg(aUpdateCurve) +
                                     ", " + HelperArg(aValueX) + ", " + HelperArg(aValueY) + ", " +
                                     HelperArg(aOnCurve));
  }
  void ActionOutlineContoursDirection() override { Record("ActionOutlineContoursDirection", ""); }
  void ActionGlyphColorize() override { Record("ActionGlyphColorize", ""); }
  void ActionGlyphCOLRtoSVG() override { Record("ActionGlyphCOLRtoSVG", ""); }
  void ActionGlyphDecolorize() override { Record("ActionGlyphDecolorize", ""); }
  void CompleteComposites(TCompleteCompositesAction aAction) override {
    Record("CompleteComposites", HelperArg(aAction));
  }
  void CompositesAutoAttach(bool aActivate) override { Record("CompositesAutoAttach", HelperArg(aActivate)); }
  void ContoursOperation(TMSIOperation aOperation, TSelectionTarget aTarget, bool aAll) override {
    Record("ContoursOperation", HelperArg(aOperation) + ", " + HelperArg(aTarget) + ", " + HelperArg(aAll));
  }
  void CopySelectedContours() override { Record("CopySelectedContours", ""); }
  void CutSelectedContours() override { Record("CutSelectedContours", ""); }
  void PasteSelectedContoursToGlyphLayer(TSelectionTarget aTarget) override {
    Record("PasteSelectedContoursToGlyphLayer", HelperArg(aTarget));
  }
  void PasteSelectedGlyphsToGlyph(bool aAsColorMembers) override {
    Record("PasteSelectedGlyphsToGlyph", HelperArg(aAsColorMembers));
  }
  void CustomFormula() override { Record("CustomFormula", ""); }
  void DeleteSelectedElements() override { Record("DeleteSelectedElements", ""); }
  void DeleteSelectedPoints(bool aSmart) override { Record("DeleteSelectedPoints", HelperArg(aSmart)); }
  void ExtendCorner() override { Record("ExtendCorner", ""); }
  void GlyphDuplicateSelectedElements(double aDiffX, double aDiffY) override {
    Record("GlyphDuplicateSelectedElements", HelperArg(aDiffX) + ", " + HelperArg(aDiffY));
  }
  void GlyphMoveSelectedElements(double aDiffX, double aDiffY) override {
    Record("GlyphMoveSelectedElements", HelperArg(aDiffX) + ", " + HelperArg(aDiffY));
  }
  // The actions set is written as one number, the word PointActionsToWord makes of it.
  void GlyphMoveSelectedPoints(double aDiffX, double aDiffY, TPointActions aActions) override {
    Record("GlyphMoveSelectedPoints", HelperArg(aDiffX) + ", " + HelperArg(aDiffY) + ", " + HelperArg(aActions));
  }
  void GlyphSelectedPointsChangeCurveKind(bool aCurveKind) override {
    Record("GlyphSelectedPointsChangeCurveKind", HelperArg(aCurveKind));
  }
  void GlyphTransformSelectedElements(const std::string& aTitle, const TCM& aMatrix) override {
    Record("GlyphTransformSelectedElements", HelperArg(aTitle) + ", " + HelperArg(aMatrix));
  }
  void GlyphTransformSelectedPoints(const std::string& aTitle, const TCM& aMatrix) override {
    Record("GlyphTransformSelectedPoints", HelperArg(aTitle) + ", " + HelperArg(aMatrix));
  }
  // What ImportFromFreeDraw answers: false as when tracing fails.
  bool fTraceSucceeds = true;
  bool ImportFromFreeDraw(const TBitmap& aBitmap, double aMultiplier, const TIntPoint& aPosition,
                          const std::string& aTitle) override {
    // Copied before Record, which may throw; the bitmap is then kept even for a command made to
    // fail.
    fLastBitmap = aBitmap;
    Record("ImportFromFreeDraw",
           HelperArg(aBitmap) + ", " + HelperArg(aMultiplier) + ", " + HelperArg(aPosition) + ", " + HelperArg(aTitle));
    // A false answer is a failure without an exception, unlike fRaiseOn, which leaves through
    // Record before this line. The call is in fCalls either way.
    return fTraceSucceeds;
  }
  bool ActionOutlineImportFromFiles(const std::vector<std::string>& aFileNames, bool aOnePerLayer,
                                    bool aShowUI) override {
    Record("ActionOutlineImportFromFiles",
           HelperArg(aFileNames) + ", " + HelperArg(aOnePerLayer) + ", " + HelperArg(aShowUI));
    // Reports success without opening any of the named files.
    return true;
  }
  void ImportGlyphOutlineFromClipBoard() override { Record("ImportGlyphOutlineFromClipBoard", ""); }
  void ImportImage() override { Record("ImportImage", ""); }
  void JoinContours() override { Record("JoinContours", ""); }
  void KnifeOperation(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd) override {
    Record("KnifeOperation", HelperArg(aPosStart) + ", " + HelperArg(aPosEnd));
  }
  void OptimizeContours() override { Record("OptimizeContours", ""); }
  void ActionLayerPropertyChange(TGlyphProperty aGlyphProperty, const std::string& aValue) override {
    Record("ActionLayerPropertyChange", HelperArg(aGlyphProperty) + ", " + HelperArg(aValue));
  }
  void SegmentMove(const TCoordinatePoint& aPosStart, const TCoordinatePoint& aPosEnd, double aMargin) override {
    Record("SegmentMove", HelperArg(aPosStart) + ", " + HelperArg(aPosEnd) + ", " + HelperArg(aMargin));
  }
  void SetFirstPoint() override { Record("SetFirstPoint", ""); }
  void ShowAddCompositeGlyphMember() override { Record("ShowAddCompositeGlyphMember", ""); }
  void ShowReplaceCompositeGlyphMember() override { Record("ShowReplaceCompositeGlyphMember", ""); }
  void SplitContours() override { Record("SplitContours", ""); }
  void SplitContourSegmentAtPos(const TCoordinatePoint& aPos, double aMargin) override {
    Record("SplitContourSegmentAtPos", HelperArg(aPos) + ", " + HelperArg(aMargin));
  }
  void SplitSelfIntersectingContours() override { Record("SplitSelfIntersectingContours", ""); }
  void ToggleOpenContours() override { Record("ToggleOpenContours", ""); }
  void Transform() override { Record("Transform", ""); }

private:
  // Every command passes through here. The selection and layer are read from the manager at once,
  // so a caller that changes the selection around a command can be tested for having done so in
  // time.
  void Record(const std::string& aName, const std::string& aArgs) {
    fCalls.push_back(
        {aName + "(" + aArgs + ")", fManager.SelectedGlyphList().Indexes(), fManager.SelectedLayerInstance().Layer()});
    // The entry is stored first, so a raising command is still seen in fCalls. The match is on the
    // bare name, without parentheses or arguments: "AddOverlap" raises on "AddOverlap()". Left
    // unset, it matches no command.
    if (aName == fRaiseOn) throw std::runtime_error(aName + " failed");
  }
  TTrueTypeFontManager& fManager;
};

}  // namespace vf::test
