/*
 * Supplies the default caption of every action type from one constant table indexed by the type's
 * ordinal. A lookup returns a row with a pattern and a kind, and the kind decides whether the
 * pattern counts at all: TActionBase::GetName uses the text only for ckPattern, puts the target
 * word in place of a "%s", and otherwise falls back to the class name. Nothing here changes at run
 * time, so the only thing to keep right is that the rows follow the order of TActionType.
 */
#include "project/actiontypes.h"

#include <array>

namespace vf {

namespace {

// Rows are matched to types by position alone; the trailing comments are not checked.
// atFontAxesAdd has ordinal 5, so the sixth row must be "Add Axis", and a row left out in the
// middle would shift every later caption by one. Too many rows fail to compile, but too few do
// not: the rest would be filled with a null Pattern and the kind ckPattern, and GetName would then
// build a string from a null pointer. Add a type at the end of the enum, raise kActionTypeCount
// and append its row here together.
constexpr std::array<TActionCaption, kActionTypeCount> kCaptions{{
    {"", TActionCaptionKind::ckOwn},  // atFontPropertyChange
    {"", TActionCaptionKind::ckOwn},  // atFontAxesPropertyChange
    {"", TActionCaptionKind::ckOwn},  // atFontAxisValuesPropertyChange
    {"", TActionCaptionKind::ckOwn},  // atFontMastersPropertyChange
    {"", TActionCaptionKind::ckOwn},  // atFontInstancesPropertyChange
    {"Add Axis", TActionCaptionKind::ckPattern},  // atFontAxesAdd
    {"Delete Axes", TActionCaptionKind::ckPattern},  // atFontAxesDelete
    {"", TActionCaptionKind::ckOwn},  // atFontAxisOrder
    {"Add Axis Value", TActionCaptionKind::ckPattern},  // atFontAxisValuesAdd
    {"Delete Axis Values", TActionCaptionKind::ckPattern},  // atFontAxisValuesDelete
    {"Generate Axis Values", TActionCaptionKind::ckPattern},  // atFontAxisValuesGenerate
    {"Add Axis Value Combination", TActionCaptionKind::ckPattern},  // atFontAxisValuesMultiAdd
    {"Change Axis Value Combination", TActionCaptionKind::ckPattern},  // atFontAxisValuesMultiChange
    {"Delete Axis Value Combinations", TActionCaptionKind::ckPattern},  // atFontAxisValuesMultiDelete
    {"Add Master", TActionCaptionKind::ckPattern},  // atFontMastersAdd
    {"Delete Master", TActionCaptionKind::ckPattern},  // atFontMastersDelete
    {"Add Instance", TActionCaptionKind::ckPattern},  // atFontInstancesAdd
    {"Delete Instances", TActionCaptionKind::ckPattern},  // atFontInstancesDelete
    {"Generate Instances", TActionCaptionKind::ckPattern},  // atFontInstancesGenerate
    {"Interpolate Master", TActionCaptionKind::ckPattern},  // atFontMastersInterpolate
    {"Set Default Master", TActionCaptionKind::ckPattern},  // atFontMastersSetAsDefault
    {"Add Layer", TActionCaptionKind::ckPattern},  // atFontMastersAddLayer
    {"Delete Layer", TActionCaptionKind::ckPattern},  // atFontMastersDeleteLayer
    {"Make Masters Compatible", TActionCaptionKind::ckPattern},  // atFontMastersMakeCompatible
    {"", TActionCaptionKind::ckOwn},  // atFontMastersCalc
    {"Auto Metrics", TActionCaptionKind::ckPattern},  // atFontAutoMetrics
    {"Optical Metrics", TActionCaptionKind::ckPattern},  // atFontOpticalMetrics
    {"Gasp Range", TActionCaptionKind::ckPattern},  // atFontGaspRange
    {"", TActionCaptionKind::ckOwn},  // atFontSetSingleName
    {"", TActionCaptionKind::ckOwn},  // atFontAxesSetSingleName
    {"", TActionCaptionKind::ckOwn},  // atFontAxisValuesSetSingleName
    {"", TActionCaptionKind::ckOwn},  // atFontMastersSetSingleName
    {"", TActionCaptionKind::ckOwn},  // atFontInstancesSetSingleName
    {"Delete Glyphs", TActionCaptionKind::ckPattern},  // atFontDeleteGlyphs
    {"", TActionCaptionKind::ckClassName},  // atFontAddCharacters
    {"Insert Glyphs by Number", TActionCaptionKind::ckPattern},  // atFontGlyphNew
    {"Insert Glyphs by Name", TActionCaptionKind::ckPattern},  // atFontFormulaNew
    {"", TActionCaptionKind::ckClassName},  // atFontGlyphsFromStream
    {"", TActionCaptionKind::ckOwn},  // atFontCompleteComposites
    {"Turn Elements into Component", TActionCaptionKind::ckPattern},  // atFontTurnElementsIntoComponent
    {"Change Code-point(s)", TActionCaptionKind::ckPattern},  // atGlyphCodePointsChange
    {"Custom Formula", TActionCaptionKind::ckPattern},  // atGlyphCustomFormula
    {"Auto Attach", TActionCaptionKind::ckPattern},  // atGlyphAutoAttach
    {"Set Type", TActionCaptionKind::ckPattern},  // atGlyphTypeChange
    {"", TActionCaptionKind::ckOwn},  // atGlyphPropertyChange
    {"Colorize", TActionCaptionKind::ckPattern},  // atGlyphColorize
    {"Decolorize", TActionCaptionKind::ckPattern},  // atGlyphDecolorize
    {"COLR to Monochrome", TActionCaptionKind::ckPattern},  // atGlyphCOLRtoMono
    {"COLR to SVG", TActionCaptionKind::ckPattern},  // atGlyphCOLRtoSVG
    {"", TActionCaptionKind::ckClassName},  // atGlyphColorSVGFromStream
    {"Set %s Tag Color", TActionCaptionKind::ckPattern},  // atTagChange
    {"%s - Auto Metrics", TActionCaptionKind::ckPattern},  // atOutlineAutoMetrics
    {"", TActionCaptionKind::ckOwn},  // atLayerPropertyChange
    {"%s - Clear", TActionCaptionKind::ckPattern},  // atOutlineMakeEmpty
    {"Decompose %s", TActionCaptionKind::ckPattern},  // atOutlineDecompose
    {"Decompose Components", TActionCaptionKind::ckPattern},  // atOutlineDecomposeComponents
    {"", TActionCaptionKind::ckClassName},  // atOutlineOutlineContoursOperation
    {"", TActionCaptionKind::ckOwn},  // atOutlineConvertCurves
    {"Delete Elements", TActionCaptionKind::ckPattern},  // atOutlineDeleteElements
    {"Duplicate Elements", TActionCaptionKind::ckPattern},  // atOutlineDuplicateElements
    {"", TActionCaptionKind::ckClassName},  // atOutlineAddElements
    {"Import from File", TActionCaptionKind::ckPattern},  // atOutlineImportFromFiles
    {"", TActionCaptionKind::ckClassName},  // atOutlineTransformElements
    {"Join Contours", TActionCaptionKind::ckPattern},  // atOutlineJoinContours
    {"Split Contours", TActionCaptionKind::ckPattern},  // atOutlineSplitContours
    {"Split Self Intersecting Contours", TActionCaptionKind::ckPattern},  // atOutlineSplitSelfIntersectingContours
    {"Optimize Contours", TActionCaptionKind::ckPattern},  // atOutlineOptimizeContours
    {"Add On-Curve Extremes", TActionCaptionKind::ckPattern},  // atOutlineValidationAddOnCurveExtremes
    {"Fix Duplicate Knots", TActionCaptionKind::ckPattern},  // atOutlineValidationFixDuplicateKnots
    {"Remove Redundant Points", TActionCaptionKind::ckPattern},  // atOutlineValidationRemoveRedundantPoints
    {"Remove Duplicate Elements", TActionCaptionKind::ckPattern},  // atOutlineValidationRemoveDuplicateElements
    {"Correct Contour Directions", TActionCaptionKind::ckPattern},  // atOutlineValidationCorrectContourDirections
    {"Remove Empty Components and Flat Contours", TActionCaptionKind::ckPattern},  // atOutlineValidationRemoveMarginalElements
    {"Set First Point", TActionCaptionKind::ckPattern},  // atOutlineFirstPoint
    {"Toggle Open Contours", TActionCaptionKind::ckPattern},  // atOutlineToggleOpenContours
    {"Change Contour Direction", TActionCaptionKind::ckPattern},  // atOutlineContoursDirection
    {"", TActionCaptionKind::ckClassName},  // atOutlineTransformPoints
    {"Add Points", TActionCaptionKind::ckPattern},  // atOutlineAddPoints
    {"Delete Points", TActionCaptionKind::ckPattern},  // atOutlineDeletePoints
    {"", TActionCaptionKind::ckOwn},  // atOutlineMovePoints
    {"Extend Corner", TActionCaptionKind::ckPattern},  // atOutlineExtendCorner
    {"Add Overlap", TActionCaptionKind::ckPattern},  // atOutlineAddOverlap
    {"Split Segment", TActionCaptionKind::ckPattern},  // atOutlineContourSplitSegment
    {"Move Segment", TActionCaptionKind::ckPattern},  // atOutlineContourMoveSegment
    {"Slice Contours", TActionCaptionKind::ckPattern},  // atOutlineContourKnifeOperation
    {"", TActionCaptionKind::ckOwn},  // atOutlinePointsAlign
    {"", TActionCaptionKind::ckOwn},  // atOutlinePointsDistribute
    {"", TActionCaptionKind::ckOwn},  // atOutlineElementsOrder
    {"", TActionCaptionKind::ckOwn},  // atOutlineElementsAlign
    {"", TActionCaptionKind::ckOwn},  // atOutlineElementsDistribute
    {"Add Glyph Members", TActionCaptionKind::ckPattern},  // atOutlineAddGlyphMembers
    {"Replace Glyph Member", TActionCaptionKind::ckPattern},  // atOutlineReplaceGlyphMember
    {"%s - Clear Mask", TActionCaptionKind::ckPattern},  // atOutlineClearMask
    {"%s - Add to Mask", TActionCaptionKind::ckPattern},  // atOutlineAddToMask
    {"%s - Set as Mask", TActionCaptionKind::ckPattern},  // atOutlineSetAsMask
    {"%s - Swap with Mask", TActionCaptionKind::ckPattern},  // atOutlineSwapWithMask
    {"Assign OpenType Features", TActionCaptionKind::ckPattern},  // atFontAssignFeatureSet
}};

}  // namespace

// The lookup is bounds-checked: ordinals 0 to 96 return a row, while a larger one, which the 8-bit
// enum can hold after a cast from a number, raises std::out_of_range instead of reading past the
// table. The reference points into constant storage that lasts as long as the program, so callers
// may keep it and never free it. Look at Kind before using Pattern, because the ckOwn and
// ckClassName rows carry an empty text that is not meant to be shown.
const TActionCaption& ActionCaption(TActionType aActionType) { return kCaptions.at(static_cast<size_t>(aActionType)); }

}  // namespace vf
