// The shared vocabulary of the font model: enumerations, sets, value records
// and small data classes that every module uses to talk about glyphs,
// outlines, layers, metrics, selections and editing. Enumerations are numbered
// from 0 in the order listed; a stream that stores one stores its ordinal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/appsettingtypes.h"
#include "foundation/enumset.h"
#include "foundation/exceptions.h"
#include "foundation/joiningtypes.h"
#include "fontdata/tag.h"

namespace vf {

using TAlphaColor = uint32_t;  // ARGB, alpha in the high byte

enum class TActiveForm : uint8_t { tafNone, tafFont, tafGlyph };
enum class TFontInvalidateEvent : uint8_t { ieFont, ieGlyphs, ieGlyphsChange, ieCategoriesOutlines, ieCategoriesFull, ieMenuItems, ieGlyphSelection, ieElementSelection, iePosition, ieCaption };
using TFontInvalidateEvents = TSet<TFontInvalidateEvent>;
// Kept as a set, so several states can hold at once. The 17 members need more than 16 bits when a
// set is stored as a mask.
enum class TGlyphContainerState : uint8_t { gsLoading, gsDeletePending, gsStoreDataForUndo, gsNew, gsOutlineChanged, gsProcessedOutlineChanged, gsPropertyChanged, gsTagChanged, gsAnchorSelectionChanged, gsAnchorChanged, gsProcessedAnchors, gsAutoAttachProcessed, gsProcessedLinkedMetrics, gsChanging, gsChanged, gsProcessedChanged, gsGeneric };
using TGlyphContainerStates = TSet<TGlyphContainerState>;
enum class TGlyphContainerFlag : uint8_t { gfOTLFGPOS, gfOTLFGSUB, gfIsCompositeGlyphMember, gfIsColorGlyphMember, gfUsedBy, gfMatch, gfUVS };
using TGlyphContainerFlags = TSet<TGlyphContainerFlag>;
enum class TCompatibilityOption : uint8_t { copVisible, copOffset, copAllMasters, copIncompatible, copAllConnections };
using TCompatibilityOptions = TSet<TCompatibilityOption>;
enum class TDeleteRange : uint8_t { drNone, drSome, drAll };
// ttNone is also what TCombinedTag falls back to when the tags of several items differ.
enum class TTagType : uint8_t { ttNone, ttCustom, ttIndex };
enum class TSelectionTarget : uint8_t { stFont, stFontGlyphs, stGlyphs, stActiveLayer, stAllLayers, stVisibleLayers };
enum class TAutoMetricsOption : uint8_t { amoOpticalMetrics, amoFixedBearings, amoFixedWidth, amoFixedHeight };
enum class TInsertGlyphOperation : uint8_t { igoByName, igoByNumber, igoByUnicode };
enum class TInsertGlyphTarget : uint8_t { igtFirst, igtLast, igtBefore, igtAfter };
enum class TExpressionTarget : uint8_t { etGlyph, etLayer, etValue, etReset };
// One fptRanges serves two value fields of TChangedFontData, the Unicode and the code page ranges,
// so the type alone does not tell which of them is meant.
enum class TFontPropertyType : uint8_t { fptText, fptBoolean, fptInteger, fptFloat, fptFixed, fptRanges, fptPanose };
enum class TCalcProperty : uint8_t { cpMetricsHorizontal, cpMetricsCapx, cpMetricsAdditional };
enum class TGlyphProperty : uint8_t { gpUndefined, gpNote, gpName, gpCodePoints, gpLigaCount, gpLSB, gpRSB, gpAW, gpTSB, gpBSB, gpAH };
enum class TRangeAction : uint8_t { raAdd, raDelete, raChange, raGenerate };
enum class TKerningEditMode : uint8_t { kemSimple, kemAdvanced };
enum class TMSIOperation : uint8_t { opUnion, opIntersection, opExclusion };
// The first five ordinals agree with the glyph classes of the OpenType GDEF table: 0 for no class,
// then base 1, ligature 2, mark 3 and component 4. gotAuto, 5, has no counterpart there and cannot
// be written as a class.
enum class TGlyphOpenTypeType : uint8_t { gotUnassigned, gotBase, gotLigature, gotMark, gotComponent, gotAuto };
enum class TLayerCompatibilityIssue : uint8_t { lciOutlines, lciOutlineContourMismatch, lciOutlineContourFlavour, lciOutlineNodeType, lciOutlineGlyphMatrix, lciOutlineGlyphMismatch };
using TInterpolationIssues = TSet<TLayerCompatibilityIssue>;
enum class TLayerCompatibilityIssueExtended : uint8_t { lciOutlineContourDirection, lciOutlineContourStart, lciOutlineContourSwapped, lciOutlineAngles, lciOutlineGlyphSwapped, lciAnchors };
using TInterpolationIssuesExtended = TSet<TLayerCompatibilityIssueExtended>;
enum class TGuideLineStyle : uint8_t { glsLine, glsDots, glsSelect, glsDash, glsWorkPoint, glsCompPoint, glsCompSelectedPoint };
enum class TModelChange : uint8_t { mcAny, mcMenu, mcFontProperties, mcGlyph, mcCoordinates, mcMaster, mcSelectionMode, mcGlyphSelection, mcElementSelection };
using TModelChanges = TSet<TModelChange>;
enum class TUpdateStatus : uint8_t { usIdle, usUpdatingUI, usUpdatingValues };
enum class TAnchorFlag : uint8_t { afLocked, afUsedBy, afInherited, afWasInherited };
using TAnchorFlags = TSet<TAnchorFlag>;
// Three states, with hoUnknown as the zero value. hoNo is 2, so a test for a nonzero ordinal would
// take it for an overlap; compare with hoYes.
enum class THasOverlap : uint8_t { hoUnknown, hoYes, hoNo };
// Records which setters of TGlyphMetrics have run. A default and a suffix origin can both be
// present for the same height.
enum class TMetricsOrigin : uint8_t { moDefaultCap, moDefaultX, moSuffixCap, moSuffixX, moSuffixBase };
using TMetricsOrigins = TSet<TMetricsOrigin>;
enum class TGlyphDrawMode : uint8_t { gdmMonochrome, gdmColorCOLR, gdmColorIfAvailable, gdmColorDev, gdmColorSVG, gdmColorSBIX };
// gomNotInitialized is the zero value, but TOutlineDrawOptions starts at gomFMX_Winding, so a
// default record never carries it.
enum class TGlyphOutlineMode : uint8_t { gomNotInitialized, gomFMX_Winding, gomFMX_Alternate, gomFMX_OpenContours };
enum class TOpenContourMode : uint8_t { ocmOpen, ocmClose, ocmExclude };
enum class TLayerType : uint8_t { ltPrimaryMaster, ltIntermediateMaster, ltNamed, ltInterpolated };
enum class TGlyphMemberFormStyle : uint8_t { gmfsCompositeMemberSingle, gmfsCompositeMemberMultiple, gmfsColorSelection, gmfsKerningGroup, gmfsGlyphsAutoMetrics, gmfsTextTool };
enum class TOffsetFormat : uint8_t { ofuint16, ofuint32 };
// fdtPostScriptMM comes after fdtError, so an ordinal test for everything below fdtError would
// miss it.
enum class TFontDataType : uint8_t { fdtUnknown, fdtRaster, fdtVector, fdtPostScript, fdtTrueTypeCollectionTT, fdtTrueTypeCollectionCFF, fdtTrueType, fdtOpenTypeTT, fdtOpenTypeTTVar, fdtOpenTypeCFF, fdtOpenTypeCFFVar, fdtError, fdtPostScriptMM };
enum class TGlyphSortBy : uint8_t { gsbRecommended, gsbCodepoint, gsbName, gsbGlyphType, gsbAlphanumeric, gsbGlyphReorderIndex };
enum class TGlyphGridState : uint8_t { gsOpenEditWindows };
using TGlyphGridStates = TSet<TGlyphGridState>;
enum class TGuideType : uint8_t { gtHorizontal, gtVertical, gtDiagonalAngle, gtDiagonalPoints };
enum class TFontSubfamilyStyle : uint8_t { fsfsVariable, fsfsRegular, fsfsItalic, fsfsBold, fsfsBoldItalic };
enum class TPasteDestination : uint8_t { pdSelection, pdGlyphsSameName, pdGlyphsSameNameAndNonMatching, pdNewGlyphs, pdNewGlyphsAndIgnoreMatching };
enum class TGlyphPropertyFlag : uint8_t { gpAllLayers, gpActiveLayer, gpfName, gpNoteTagExport, gpType, gpOutline, gpOutlineDecomposed, gpMask, gpMetrics, gpExpressions, gpAnchors, gpOutlineColor, gpReservedLast };
using TGlyphPropertyFlags = TSet<TGlyphPropertyFlag>;
// The first six members follow the order of gpLSB to gpAH in TGlyphProperty but lie five lower,
// for example mpAW 2 against gpAW 7. mpORG has no partner there.
enum class TMetricsPropertyFlag : uint8_t { mpLSB, mpRSB, mpAW, mpTSB, mpBSB, mpAH, mpORG };
using TMetricsPropertyFlags = TSet<TMetricsPropertyFlag>;
enum class TCharacterPropertyFlag : uint8_t { cpfNone, cpfKeep, cpfOverrule, cpfAdd };
enum class TBitmapPositionType : uint8_t { bptImage, bptContours };
// Row by row from the top, so the ordinal is 3 * row + column: bpoRightMid is 3 * 1 + 2 = 5.
enum class TBitmapPositionOrigin : uint8_t { bpoLeftTop, bpoMidTop, bpoRightTop, bpoLeftMid, bpoMidMid, bpoRightMid, bpoLeftBottom, bpoMidBottom, bpoRightBottom };
enum class TCompleteCompositesAction : uint8_t { ccAuto, ccAnchorBased, ccAnchorBasedReposition, ccCompositeData };
enum class TOrderAction : uint8_t { oaBringToFront, oaSendToBack, oaBringForward, oaSendBackward, oaUp, oaDown };
enum class TAlignAction : uint8_t { aaAlignLeft, aaAlignCenter, aaAlignRight, aaAlignTop, aaAlignMiddle, aaAlignBottom };
enum class TDistributeAction : uint8_t { daHorizontally, daVertically };
// Numbered row by row like TBitmapPositionOrigin, with ckMiddle as 4. TWorkingPoint names the same
// nine places in another order, so a cast between the two picks the wrong place.
enum class TCornerKind : uint8_t { ckLeftTop, ckTop, ckRightTop, ckLeft, ckMiddle, ckRight, ckLeftBottom, ckBottom, ckRightBottom };
// The first eight run clockwise from the top left, so the opposite handle is (ordinal + 4) % 8:
// wpTop, 1, gives wpBottom, 5, and wpRight, 3, gives wpLeft, 7. The last three have no opposite
// and must be kept out of that sum.
enum class TWorkingPoint : uint8_t { wpLeftTop, wpTop, wpRightTop, wpRight, wpRightBottom, wpBottom, wpLeftBottom, wpLeft, wpCenter, wpNone, wpControlPoint };
// The ordinals work as bits: ckHorizontal 1 and ckVertical 2 combine to ckBoth 3. Reordering would
// break that.
enum class TCoverageKind : uint8_t { ckNone, ckHorizontal, ckVertical, ckBoth };
enum class TUserSelector : uint8_t { usNone, usMove, usResize, usRotateAndSkew };
// Starts at the move action without a none member, so each ordinal is one below its partner in
// TUserSelector: psmResize is 1, usResize is 2.
enum class TPointSelectionMode : uint8_t { psmMove, psmResize, psmRotateAndSkew };
// Has no move action either, so csmResize is 0 where TPointSelectionMode has 1; convert by name,
// not by cast.
enum class TContourSelectionMode : uint8_t { csmResize, csmRotateAndSkew };
enum class TElementSelectionMode : uint8_t { smUnknown, smElement, smPoint, smColorCOLR, smColorSVG };
enum class TLayerChange : uint8_t { lcPrevious, lcNext };
enum class TTransformAction : uint8_t { taMove, taPos, taScale, taRotate, taSkew, taComplete };
enum class TGlyphType : uint8_t { gtEmpty, gtSimple, gtComposite, gtHybrid };
enum class TBezierCurve : uint8_t { bcQuadraticTTF, bcCubicCFF };
using TBezierCurves = TSet<TBezierCurve>;
// The two as-is members come first, which moves the target formats up by two against TBezierCurve:
// bcCubicCFF is 1, pbcCubicCFF is 3.
enum class TPreferredBezierCurve : uint8_t { pbcAsIsQuadratic, pbcAsIsCubic, pbcQuadraticTTF, pbcCubicCFF };
enum class TOutlineState : uint8_t { osRecursiveCheck, osUsesFinished, osCycleFree };
using TOutlineStates = TSet<TOutlineState>;
// The Store methods of TValidationDetail never set dtUnknown; a detail with only a caption has an
// empty set instead.
enum class TValidationDetailType : uint8_t { dtUnknown, dtElement, dtPoint, dtCoordinate };
using TValidationDetailTypes = TSet<TValidationDetailType>;
// GM_Guideline_First, 34, and GM_Guideline_Last, 49, are markers around the guideline modes. A new
// guideline mode has to go between them, or a range test on the markers will miss it. The ordinals
// reach 66, so a 64-bit mask cannot hold them all.
enum class TGlyphMode : uint8_t { GM_None, GM_HandStart, GM_HandStarted, GM_RectangleSelectionStarted, GM_ZoomInStart, GM_ZoomInStarted, GM_ZoomOutStarted, GM_MoveBearingLeftStart, GM_MoveBearingRightStart, GM_MoveBearingTopStart, GM_MoveBearingBottomStart, GM_MoveBearingLeftStarted, GM_MoveBearingRightStarted, GM_MoveBearingTopStarted, GM_MoveBearingBottomStarted, GM_MovePointsStart, GM_MovePointsAlreadySelectedStart, GM_MovePointsStarted, GM_MoveElementsStart, GM_MoveElementsAlreadySelectedStart, GM_MoveElementsStarted, GM_OutlineSelectedStart, GM_OutlineSelectedStarted, GM_PointWorkingPointStart, GM_PointWorkingPointStarted, GM_PointWorkingControlPointStart, GM_PointWorkingControlPointStarted, GM_ContourWorkingPointStart, GM_ContourWorkingPointStarted, GM_ContourWorkingControlPointStart, GM_ContourWorkingControlPointStarted, GM_GlyphSelectedStart, GM_UserDefinedContour, GM_UserDefinedContourDragging, GM_Guideline_First, GM_MoveGuidelineDiagonalStart, GM_MoveGuidelineDiagonalStarted, GM_MoveGuidelineDiagonalAngleStart, GM_MoveGuidelineDiagonalAngleStarted, GM_GuidelineHorizontalStart, GM_GuidelineHorizontalStarted, GM_MoveGuidelineHorizontalStart, GM_MoveGuidelineHorizontalStarted, GM_MoveGuidelineHorizontalAngleStart, GM_GuidelineVerticalStart, GM_GuidelineVerticalStarted, GM_MoveGuidelineVerticalStart, GM_MoveGuidelineVerticalStarted, GM_MoveGuidelineVerticalAngleStart, GM_Guideline_Last, GM_FreeDrawStart, GM_FreeDrawStarted, GM_FreeDrawRestart, GM_FreehandStart, GM_FreehandStarted, GM_MeasureStart, GM_MeasureStarted, GM_KnifeStart, GM_KnifeStarted, GM_NewObjectStart, GM_NewObjectStarted, GM_MoveAnchorStart, GM_MoveAnchorStarted, GM_PaintBucket, GM_TextToolStart, GM_TextToolStarted, GM_DUMMY };  // 67 members
// Five groups, for font, axis, axis value, master and instance, each lie between their own First
// and Last marker. A new property belongs inside its group, or a range test on the markers will
// not find it. The axis values follow ufpAxisLast, so they are not part of the axis group.
// ufpUndefined stands before all groups.
enum class TUniversalFontProperty : uint8_t { ufpUndefined, ufpFontFirst, ufpFontName, ufpFontUnitsPerEm, ufpFontRevision, ufpFontCreated, ufpFontModified, ufpFontCopyright, ufpFontTrademark, ufpFontDescription, ufpFontLicense, ufpFontLicenseURL, ufpFontEmbedding, ufpFontVendorID, ufpFontVendor, ufpFontVendorURL, ufpFontDesigner, ufpFontDesignerURL, ufpFontSample, ufpFontVarPostScriptPrefix, ufpFontUnicodeCharacterRanges, ufpFontCodePageRanges, ufpFontLastResort, ufpFontDesignLanguages, ufpFontSupportedLanguages, ufpFontElidedFallbackName, ufpFontUseTypoMetrics, ufpFontLast, ufpAxisFirst, ufpAxisTag, ufpAxisName, ufpAxisOrdering, ufpAxisHidden, ufpAxisDiscrete, ufpAxisMapping, ufpAxisLast, ufpAxisValueFirst, ufpAxisValueFormat, ufpAxisValueName, ufpAxisValueAxis, ufpAxisValueMin, ufpAxisValueDefault, ufpAxisValueMax, ufpAxisValueLinked, ufpAxisValueElidable, ufpAxisValueOlderSiblingFont, ufpAxisValueLast, ufpMasterFirst, ufpMasterName, ufpMasterIncludeMetrics, ufpMasterLocation, ufpMasterTypoAscender, ufpMasterTypoDescender, ufpMasterTypoLineGap, ufpMasterWinAscent, ufpMasterWinDescent, ufpMasterAscender, ufpMasterDescender, ufpMasterLineGap, ufpMasterCapHeight, ufpMasterxHeight, ufpMasterItalicAngle, ufpMasterCaretSlope, ufpMasterCaretOffset, ufpMasterVertTypoAscender, ufpMasterVertTypoDescender, ufpMasterVertTypoLineGap, ufpMasterVertCaretSlope, ufpMasterVertCaretOffset, ufpMasterSubscriptXSize, ufpMasterSubscriptYSize, ufpMasterSubscriptXOffset, ufpMasterSubscriptYOffset, ufpMasterSuperscriptXSize, ufpMasterSuperscriptYSize, ufpMasterSuperscriptXOffset, ufpMasterSuperscriptYOffset, ufpMasterStrikeoutPosition, ufpMasterStrikeoutSize, ufpMasterUnderlinePosition, ufpMasterUnderlineThickness, ufpMasterHinting, ufpMasterNote, ufpMasterLast, ufpInstanceFirst, ufpInstanceInclude, ufpInstanceName, ufpInstanceLocation, ufpInstanceWeightClass, ufpInstanceWidthClass, ufpInstanceTypographicFamily, ufpInstanceTypographicSubfamily, ufpInstanceFontFamily, ufpInstanceFontSubfamily, ufpInstanceFullFontName, ufpInstanceVersion, ufpInstanceUniqueFontID, ufpInstancePostScript, ufpInstanceWWSFamily, ufpInstanceWWSSubfamily, ufpInstancePostScriptCIDFindfontName, ufpInstanceCompatibleFull, ufpInstancePanose, ufpInstancePanoseField, ufpInstanceFamilyClassification, ufpInstanceLast };
// --- Simple types and value records

struct TCoordinatePoint {
  double X = 0;
  double Y = 0;

  // Has to be declared because the constructor below suppresses the implicit one; the braces in
  // Zero rely on it.
  constexpr TCoordinatePoint() = default;
  constexpr TCoordinatePoint(double aX, double aY) : X(aX), Y(aY) {}

  void Init() { X = Y = 0; }
  static constexpr TCoordinatePoint Zero() { return {}; }
  constexpr TCoordinatePoint Add(const TCoordinatePoint& p) const { return {X + p.X, Y + p.Y}; }
  constexpr TCoordinatePoint Subtract(const TCoordinatePoint& p) const { return {X - p.X, Y - p.Y}; }
  bool IsEqual(const TCoordinatePoint& p) const;  // both within 1e-7
  TCoordinatePoint Round() const;                 // whole units, halves to even
  // The struct keyword declares a type that is defined further down. As it is still incomplete
  // here, the body has to live in the source file; the same goes for AsPointF.
  struct TIntPoint AsPoint() const;
  struct TPointF AsPointF() const;
  // Exact, unlike IsEqual: an X of 0.1 + 0.2 differs from 0.3 here but is equal there. Use IsEqual
  // for computed coordinates.
  constexpr bool operator==(const TCoordinatePoint&) const = default;
};

struct TIntPoint {
  int32_t X = 0;
  int32_t Y = 0;
  constexpr bool operator==(const TIntPoint&) const = default;
};

struct TPointF {
  float X = 0;
  float Y = 0;
};

struct TIntRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr bool operator==(const TIntRect&) const = default;
};

// A 3x3 matrix in row order, applied to column vectors (x, y, 1).
using TCM = std::array<double, 9>;
using TLineDouble = std::array<TCoordinatePoint, 2>;

// The methods take Top as the smaller Y and Bottom as the larger. Nothing enforces this outside
// NormalizeRect: with swapped sides Width and Height turn negative and the point tests of Contains
// fail for every point.
struct TDoubleRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;

  // Without aNormalize the corners are stored as given, so a drag from right to left keeps Left
  // greater than Right.
  static TDoubleRect Create(const TCoordinatePoint& aTopLeft, const TCoordinatePoint& aBottomRight, bool aNormalize);
  TCoordinatePoint TopLeft() const { return {Left, Top}; }
  TCoordinatePoint BottomRight() const { return {Right, Bottom}; }
  void NormalizeRect();
  // The one measure here that does not depend on normalized sides, since a sum is the same in
  // either order.
  TCoordinatePoint CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
  // All four edges count as inside, so a rectangle of zero width still contains the points on its
  // line.
  bool Contains(const TIntPoint& p) const { return Left <= p.X && p.X <= Right && Top <= p.Y && p.Y <= Bottom; }
  bool Contains(const TCoordinatePoint& p) const {
    return Left <= p.X && p.X <= Right && Top <= p.Y && p.Y <= Bottom;
  }
  bool Contains(const TIntRect& r) const {
    return r.Left >= Left && r.Right <= Right && r.Top >= Top && r.Bottom <= Bottom;
  }
  // Shared edges are allowed, so a normalized rectangle contains itself. Both rectangles have to
  // be normalized for the answer to mean anything.
  bool Contains(const TDoubleRect& r) const {
    return r.Left >= Left && r.Right <= Right && r.Top >= Top && r.Bottom <= Bottom;
  }
  TDoubleRect Rounded() const;
  constexpr bool operator==(const TDoubleRect&) const = default;
};

// A 16.16 fixed-point value.
struct TFixedRec {
  // The fraction always adds upwards, for negative values too: -1.5 is Major -2 with Minor 32768.
  // The order of the two fields matters, because FromRaw fills them by position.
  uint16_t Minor = 0;  // fraction in 1/65536
  int16_t Major = 0;

  bool Equals(const TFixedRec& v) const { return Minor == v.Minor && Major == v.Major; }
  double ToDouble() const { return Major + Minor / 65536.0; }
  void FromDouble(double x);
  bool IsMax() const { return Major == 0x7FFF && Minor == 0xFFFF; }
  bool IsMin() const { return Major == -0x8000 && Minor == 0; }
  void SetIsMax() { Major = 0x7FFF, Minor = 0xFFFF; }
  void SetIsMin() { Major = -0x8000, Minor = 0; }
  // The fraction in thousandths, from 0 to 999. It ignores Major, so for a negative value it is
  // the part added to Major, not the digits after the point.
  int GetFractionThousandths() const;
  // Replaces the fraction and leaves Major alone.
  void SetFractionThousandths(int n);
  std::string ToFontVersionString() const;
  std::string ToStringDec() const;
  std::string ToStringUI() const;
  // Major goes through uint16_t first, so its sign does not spread into the upper bits: Major -2
  // with Minor 32768 gives 0xFFFE8000.
  uint32_t Raw() const { return (static_cast<uint32_t>(static_cast<uint16_t>(Major)) << 16) | Minor; }
  // The inverse of Raw: 0x00018000 gives Major 1 and Minor 0x8000, which is 1.5.
  static TFixedRec FromRaw(uint32_t v) {
    return {static_cast<uint16_t>(v & 0xFFFF), static_cast<int16_t>(static_cast<uint16_t>(v >> 16))};
  }
  constexpr bool operator==(const TFixedRec&) const = default;
};

struct TPanose {
  // In the order of the ten PANOSE bytes in the OS/2 table.
  uint8_t FamilyType = 0, SerifStyle = 0, Weight = 0, Proportion = 0, Contrast = 0, StrokeVariation = 0,
          ArmStyle = 0, Letterform = 0, Midline = 0, XHeight = 0;
  constexpr bool operator==(const TPanose&) const = default;
};

struct TCodePageRanges {
  // One 64-bit field in two halves, as in the OS/2 table: bit 33 is bit 1 of Range2.
  uint32_t Range1 = 0, Range2 = 0;
  constexpr bool operator==(const TCodePageRanges&) const = default;
};

struct TUnicodeRanges {
  // A 128-bit field in four parts, lowest bits first: bit 70 is bit 6 of Range3, as 70 - 64 = 6.
  uint32_t Range1 = 0, Range2 = 0, Range3 = 0, Range4 = 0;
  constexpr bool operator==(const TUnicodeRanges&) const = default;
};

// Heights together with a record of where they came from. The default and the suffix setter of a
// height write the same field, so the last call wins while both flags stay: SetDefaultCap(700)
// followed by SetCap(500) leaves 500 with moDefaultCap and moSuffixCap. Callers that prefer the
// suffix value must set it last.
struct TGlyphMetrics {
  int32_t CapHeightR = 0, xHeightR = 0, BaseR = 0;
  TMetricsOrigins fMetricsOrigin;
  std::string Suffix;

  // Suffix is kept, so it has to be changed separately when the record is used again for another
  // glyph.
  void Init() { CapHeightR = xHeightR = BaseR = 0, fMetricsOrigin.Clear(); }
  void SetDefaultCap(int32_t v) { CapHeightR = v, fMetricsOrigin.Include(TMetricsOrigin::moDefaultCap); }
  void SetCap(int32_t v) { CapHeightR = v, fMetricsOrigin.Include(TMetricsOrigin::moSuffixCap); }
  void SetDefaultX(int32_t v) { xHeightR = v, fMetricsOrigin.Include(TMetricsOrigin::moDefaultX); }
  void SetX(int32_t v) { xHeightR = v, fMetricsOrigin.Include(TMetricsOrigin::moSuffixX); }
  void SetBase(int32_t v) { BaseR = v, fMetricsOrigin.Include(TMetricsOrigin::moSuffixBase); }
  int32_t CapHeight() const { return CapHeightR; }
  int32_t xHeight() const { return xHeightR; }
  // A value written straight into BaseR is ignored until SetBase has set the flag.
  int32_t Base() const { return fMetricsOrigin.Contains(TMetricsOrigin::moSuffixBase) ? BaseR : 0; }
};

struct TAutoMetricsData {
  int32_t LeftSideBearing = 0, RightSideBearing = 0, AdvanceWidth = 0, VerticalOffset = 0, AdvanceHeight = 0;
};

// Carries one changed property with its value. The value fields lie side by side and do not share
// storage, so a field filled for an earlier property keeps its content until Init runs; read only
// the one that fits PropertyType and FontProperty.
struct TChangedFontData {
  TUniversalFontProperty FontProperty = TUniversalFontProperty::ufpUndefined;
  TFontPropertyType PropertyType = TFontPropertyType::fptText;
  std::string ValueText;
  bool ValueBoolean = false;
  // With 64 bits this holds the full range of both signed and unsigned 32-bit properties.
  int64_t ValueInteger = 0;
  double ValueDouble = 0;
  TFixedRec ValueFixed;
  TUnicodeRanges ValueUnicodeRanges;
  TCodePageRanges ValueCodePageRanges;
  TPanose ValuePanose;
  int32_t Index = 0;

  // Resets everything except ValuePanose, so a caller that needs an empty PANOSE has to clear it
  // itself.
  void Init();
};

struct TSlantData {
  int32_t SlantOffset = 0;
  double SlantAngle = 0;
};

struct TOutlineDrawOptions {
  TGlyphDrawMode GlyphDrawMode = TGlyphDrawMode::gdmMonochrome;
  TGlyphOutlineMode GlyphOutlineMode = TGlyphOutlineMode::gomFMX_Winding;
  TOpenContourMode OpenContourMode = TOpenContourMode::ocmClose;
  bool EditMode = false;
  // Opaque black; the FF in the high byte is the alpha.
  TAlphaColor LineColor = 0xFF000000, FillColor = 0xFF000000, NodeColor = 0xFF000000;
  bool FillOutline = true, DrawLine = true;
  int32_t PaletteIndex = 0;
  float PenWidth = 1, StrokeWidth = 10;
  bool FillBackground = false;
  // Alpha 0 makes this fully transparent, so turning on FillBackground without setting a colour
  // shows nothing.
  TAlphaColor BackgroundColor = 0;
  bool IncludeLayerTag = false;
  TAlphaColor GlyphTagColor = 0, LayerTagColor = 0;
  bool ShowMetrics = false;
  int32_t AdvanceWidth = 0, SlantOffset = 0;
  double SlantAngle = 0;
  bool ShowNodes = false;
  float NodeRadiusOn = 2, NodeRadiusOff = 1.5f;
  bool ShowUnderline = false;
  int32_t UnderlineThickness = 0, UnderlinePosition = 0;
  bool ShowStrikethrough = false;
  int32_t StrikethroughSize = 0, StrikethroughPosition = 0;

  // Restores the defaults above, sets PenWidth for the screen resolution and keeps SlantOffset and
  // SlantAngle. Other options have to be set after this call, or they are lost.
  void InitEx(double aScreenDPI);
};

struct TRunPreviewColors {
  bool Flag = false;
  TAlphaColor Color1 = 0xFF000000, Color2 = 0xFFFF0000, Color3 = 0xFF000000, Color4 = 0xFF000000;
  // Starts as true while Flag starts as false, so the two differ in a fresh record.
  bool LastFlag = true;
};
void InitRunPreviewColors(TRunPreviewColors& aRecord);

// With the index beside the value, a sort that compares Index after Value keeps equal values in
// their first order even if the algorithm is not stable.
struct TStableInteger {
  int32_t Value = 0;
  int32_t Index = 0;
  static TStableInteger Create(int32_t aValue, int32_t aIndex) { return {aValue, aIndex}; }
};

struct TSelectionMetrics {
  bool Valid = false;
  TCoordinatePoint WorkingPoint;
  // The scales start at 1 and the angles at 0, so a record that has not been filled describes no
  // change.
  double Width = 0, Height = 0, ScaleX = 1, ScaleY = 1, Angle = 0, SkewX = 0;
  void Init() { *this = TSelectionMetrics(); }
};

struct TCrossArea {
  TCoordinatePoint Point1, Point2, Point3;
};

struct TBoundingBoxInfo {
  TDoubleRect BoundingBox;
  // -1 means that no point or glyph has set this side yet; 0 is a valid index and cannot serve for
  // that.
  int32_t xMinIndex = -1, xMaxIndex = -1, yMinIndex = -1, yMaxIndex = -1;
  void Init() { *this = TBoundingBoxInfo(); }
};

// Totals and extremes over a font, most of them paired with the index of the item that set them.
// An index of -1 marks an extreme as not set. This matters for the minima, which start at 0: with
// a first bearing of 20, a plain comparison would keep the 0, so the index has to be checked too.
struct TCalculatedProperties {
  int32_t TotalPoints = 0, MaxPoints = 0, MaxContours = 0, MaxCompositePoints = 0, MaxCompositeContours = 0,
          MaxComponentElements = 0, MaxComponentDepth = 0;
  int32_t MaxPointsIndex = -1, MaxContoursIndex = -1, MaxCompositePointsIndex = -1, MaxCompositeContoursIndex = -1,
          MaxComponentElementsIndex = -1, MaxComponentDepthIndex = -1;
  int32_t AdvanceWidthMax = 0, MinLeftSideBearing = 0, MinRightSideBearing = 0, MaxXExtent = 0;
  int32_t AdvanceWidthMaxIndex = -1, MinLeftSideBearingIndex = -1, MinRightSideBearingIndex = -1, MaxXExtentIndex = -1;
  int32_t AdvanceHeightMax = 0, MinTopSideBearing = 0, MinBottomSideBearing = 0, MaxYExtent = 0;
  int32_t AdvanceHeightMaxIndex = -1, MinTopSideBearingIndex = -1, MinBottomSideBearingIndex = -1,
          MaxYExtentIndex = -1;
  int32_t MaxSizeOfInstructions = 0, MaxSizeOfInstructionsIndex = -1;
  // These four are the fields that survive Init, so results for the character range remain when
  // the other values are calculated again.
  int32_t FirstCharacter = 0, LastCharacter = 0, FirstCharacterIndex = -1, LastCharacterIndex = -1;
  int32_t AvgCharWidth = 0;
  TBoundingBoxInfo BoundingBoxInfo;
  int32_t BreakChar = 0;

  void Init();
};

// A skew about PerformPoint. Both angles stay in radians even after RoundToDegrees, which only
// moves them to the nearest whole degree.
struct TSkewRecord {
  TCoordinatePoint PerformPoint;
  double AngleX = 0, AngleY = 0;  // radians
  TCM Matrix() const;
  void RoundToDegrees();
};

struct TResizeRecord {
  // Matrix takes the scales as they stand and does not derive them from the points below. Whoever
  // moves V2PointNewTo has to update them as well, or the visible rectangle and the scaled outline
  // drift apart.
  double ScaleX = 1, ScaleY = 1;
  TWorkingPoint V2ActiveWorkingPoint = TWorkingPoint::wpNone;
  // Supplies the unchanged edges while a side handle is dragged; corner handles do not read it.
  TDoubleRect V2BoundingRectOrg;
  // V2PointOrgFrom is the fixed point: Matrix scales about it, and VisibleBoundingRect spans the
  // rectangle from it to V2PointNewTo.
  TCoordinatePoint V2PointOrgFrom, V2PointOrgTo, V2PointNewTo;
  TCM Matrix() const;
  TDoubleRect VisibleBoundingRect() const;
};

struct TRotateRecord {
  TCoordinatePoint PerformPoint;
  double TheAngle = 0;  // radians
  TCM Matrix() const;
};

// Both numbers are needed to identify an encoding, because the second one has a meaning only
// within its platform: 1 under platform 3 is Windows Unicode BMP, but under platform 1 it is
// Macintosh Japanese.
struct TEncodingEntryRecord {
  uint16_t PlatformID = 0;
  uint16_t PlatformSpecificEncodingID = 0;
  constexpr bool operator==(const TEncodingEntryRecord&) const = default;
};

// --- Small data classes

struct TCharacterToGlyphIndexMapping {
  // Code points reach 0x10FFFF and need more than 16 bits, while a glyph index fits in 16.
  int32_t Character = 0;
  uint16_t GlyphIndex = 0;
};

struct THmtxMetrics {
  // Advances are unsigned, but bearings are signed, since an outline may start to the left of the
  // origin. An advance above 32767 would turn negative in an int16_t.
  uint16_t advanceWidth = 0;
  int16_t leftSideBearing = 0;
};

struct TVmtxMetrics {
  uint16_t advanceHeight = 0;
  int16_t topSideBearing = 0;
};

struct TGaspRange {
  // Wider than the 16-bit fields of the gasp table, so the closing limit 0xFFFF stays 65535 and
  // sorts after the other ranges.
  int32_t Index = 0, RangeMaxPPEM = 0, RangeGaspBehavior = 0;
  bool Selected = false;
};

struct TKerningPairEx {
  uint16_t Left = 0, Right = 0;
  // Signed: a negative value moves the two glyphs closer together.
  int16_t Value = 0;
};

struct TIndexToLocation {
  // 32 bits, enough for the long form of the loca table.
  uint32_t Offset = 0;
};

// One finding and the place it refers to. fDetailTypes tells which of the fields are filled; the
// indexes start at 0, which is also a valid index, so they mean nothing without their flag.
struct TValidationDetail {
  TValidationDetailTypes fDetailTypes;
  TCoordinatePoint fCoordinatePoint;
  int32_t fElementIndex = 0;
  int32_t fPointIndex = 0;
  std::string TheCaption;

  void StoreComponent(int32_t aElementIndex);
  void StoreContour(int32_t aContourIndex);
  // Turns a contour detail into a point detail, and StoreContour does the reverse. StoreCoordinate
  // touches neither flag, so a coordinate can go with either kind.
  void StorePoint(int32_t aContourIndex, int32_t aPointIndex);
  void StoreCoordinate(const TCoordinatePoint& aPoint);
};

class TValidationDetails {
public:
  // The returned pointer belongs to the list and is valid until Clear or the end of the list;
  // callers must not delete it.
  TValidationDetail* Add(const std::string& aCaption);
  TValidationDetail* AddComponent(int32_t aElementIndex);
  TValidationDetail* AddContour(const std::string& aCaption, int32_t aContourIndex);
  void AddPoint(const TCoordinatePoint& aPoint);
  void AddPoint2(int32_t aContourIndex, int32_t aPointIndex, const TCoordinatePoint& aPoint);
  void Clear() { TheList.clear(); }
  // An index outside the list raises std::out_of_range; a negative one does too, as the cast makes
  // it very large.
  TValidationDetail* Get(int aIndex) const { return TheList.at(static_cast<size_t>(aIndex)).get(); }
  int Count() const { return static_cast<int>(TheList.size()); }

  std::vector<std::unique_ptr<TValidationDetail>> TheList;
};

// --- Event types

class TObjectEx;
using TOnExtendedProgress =
    std::function<void(TObjectEx* aSender, const std::string& aActivity, int aPercentage, bool aForced)>;
using TUpdateFileName = std::function<void(TObjectEx* aSender, const std::string& aFileName)>;
using TUpdateStatusBar = std::function<void(TObjectEx* aSender, const std::string& aHint1,
                                            const std::string& aHintGlyphInfo, const std::string& aHint2)>;
using TUpdateZoomFactor = std::function<void(TObjectEx* aSender, double aActualZoomFactor)>;
using TSetPreviewText = std::function<void(TObjectEx* aSender, const std::string& aPreviewText, bool aAdd)>;
using TUpdateAllOverviewForms = std::function<void()>;
using TGetPrevNextGlyph = std::function<void(TObjectEx* aSender, int aIndex, int& aNewIndex)>;
using TFontChanged = std::function<void(TObjectEx* aSender, TModelChanges aChanges)>;
using TDragFontFiles = std::function<void(TObjectEx* aSender, const std::vector<std::string>& aFileNames)>;
using TLayerChangeEvent = std::function<void(TObjectEx* aSender, TLayerChange aChange)>;

// --- Exceptions of font data

// A reason that the caller puts behind its own sentence.
class FontException : public Exception { using Exception::Exception; };
// A message shown to the user as it stands.
class FontExceptionComplete : public Exception { using Exception::Exception; };

}  // namespace vf
