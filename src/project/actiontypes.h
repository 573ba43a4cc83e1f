// TActionType: every kind of undoable editing action. Undo records store the
// ordinal as a 16-bit value, so the order of the members never changes; new
// kinds go at the end. TSelectionTarget (fontdata/fontdatatypes.h) says what
// an action works on.
#pragma once

#include <cstdint>
#include <string>

namespace vf {

enum class TActionType : uint8_t {
  atFontPropertyChange,
  atFontAxesPropertyChange,
  atFontAxisValuesPropertyChange,
  atFontMastersPropertyChange,
  atFontInstancesPropertyChange,
  atFontAxesAdd,
  atFontAxesDelete,
  atFontAxisOrder,
  atFontAxisValuesAdd,
  atFontAxisValuesDelete,
  atFontAxisValuesGenerate,
  atFontAxisValuesMultiAdd,
  atFontAxisValuesMultiChange,
  atFontAxisValuesMultiDelete,
  atFontMastersAdd,
  atFontMastersDelete,
  atFontInstancesAdd,
  atFontInstancesDelete,
  atFontInstancesGenerate,
  atFontMastersInterpolate,
  atFontMastersSetAsDefault,
  atFontMastersAddLayer,
  atFontMastersDeleteLayer,
  atFontMastersMakeCompatible,
  atFontMastersCalc,
  atFontAutoMetrics,
  atFontOpticalMetrics,
  atFontGaspRange,
  atFontSetSingleName,
  atFontAxesSetSingleName,
  atFontAxisValuesSetSingleName,
  atFontMastersSetSingleName,
  atFontInstancesSetSingleName,
  atFontDeleteGlyphs,
  atFontAddCharacters,
  atFontGlyphNew,
  atFontFormulaNew,
  atFontGlyphsFromStream,
  atFontCompleteComposites,
  atFontTurnElementsIntoComponent,
  atGlyphCodePointsChange,
  atGlyphCustomFormula,
  atGlyphAutoAttach,
  atGlyphTypeChange,
  atGlyphPropertyChange,
  atGlyphColorize,
  atGlyphDecolorize,
  atGlyphCOLRtoMono,
  atGlyphCOLRtoSVG,
  atGlyphColorSVGFromStream,
  atTagChange,
  atOutlineAutoMetrics,
  atLayerPropertyChange,
  atOutlineMakeEmpty,
  atOutlineDecompose,
  atOutlineDecomposeComponents,
  atOutlineOutlineContoursOperation,
  atOutlineConvertCurves,
  atOutlineDeleteElements,
  atOutlineDuplicateElements,
  atOutlineAddElements,
  atOutlineImportFromFiles,
  atOutlineTransformElements,
  atOutlineJoinContours,
  atOutlineSplitContours,
  atOutlineSplitSelfIntersectingContours,
  atOutlineOptimizeContours,
  atOutlineValidationAddOnCurveExtremes,
  atOutlineValidationFixDuplicateKnots,
  atOutlineValidationRemoveRedundantPoints,
  atOutlineValidationRemoveDuplicateElements,
  atOutlineValidationCorrectContourDirections,
  atOutlineValidationRemoveMarginalElements,
  atOutlineFirstPoint,
  atOutlineToggleOpenContours,
  atOutlineContoursDirection,
  atOutlineTransformPoints,
  atOutlineAddPoints,
  atOutlineDeletePoints,
  atOutlineMovePoints,
  atOutlineExtendCorner,
  atOutlineAddOverlap,
  atOutlineContourSplitSegment,
  atOutlineContourMoveSegment,
  atOutlineContourKnifeOperation,
  atOutlinePointsAlign,
  atOutlinePointsDistribute,
  atOutlineElementsOrder,
  atOutlineElementsAlign,
  atOutlineElementsDistribute,
  atOutlineAddGlyphMembers,
  atOutlineReplaceGlyphMember,
  atOutlineClearMask,
  atOutlineAddToMask,
  atOutlineSetAsMask,
  atOutlineSwapWithMask,
  atFontAssignFeatureSet
};

inline constexpr int kActionTypeCount = 97;
static_assert(static_cast<int>(TActionType::atFontAssignFeatureSet) + 1 == kActionTypeCount);

// Where an action's default caption comes from: a pattern of the table (its
// "%s" takes the target word), the action class itself, or, with neither,
// the class name.
enum class TActionCaptionKind : uint8_t { ckPattern, ckOwn, ckClassName };

struct TActionCaption {
  const char* Pattern;
  TActionCaptionKind Kind;
};

const TActionCaption& ActionCaption(TActionType aActionType);

}  // namespace vf
