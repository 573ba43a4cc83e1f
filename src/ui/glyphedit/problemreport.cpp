/*
 * Turns the issue lists of glyph layers into a tree of report entries, writes such a tree as
 * indented text and repairs layers on request. The two Add...Report methods set the header flags,
 * then ValidateLayer runs the enabled tests and passes each result to Finding. Finding creates the
 * glyph and layer headers only when a first finding needs them, so a glyph without findings leaves
 * no entry. FixLayer shares test switches with the report but calls the layer's repair methods
 * directly and never reads the tree.
 */
#include "ui/glyphedit/problemreport.h"

#include <system_error>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "geometry/contour.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/files.h"
#include "variation/fontmasters.h"

namespace vf {

// ---- TRecurReportList ----

TRecurReportList* TRecurReportList::Add(int32_t aGlyphIndex, const std::string& aCaption,
                                        TValidationReportType aType) {
  // An entry is itself a list, which gives the tree its depth. Entries are held by unique_ptr, so
  // the returned pointer stays valid while TheList grows; the builder relies on that when it keeps
  // header entries across findings.
  auto entry = std::make_unique<TRecurReportList>();
  entry->GlyphIndex = aGlyphIndex;
  entry->fCaption = aCaption;
  entry->fValidationReportType = aType;
  TheList.push_back(std::move(entry));
  return TheList.back().get();
}

TRecurReportList* TRecurReportList::Add(int32_t aGlyphIndex, const std::string& aCaption,
                                        const TCoordinatePoint& aCoordinate, TValidationReportType aType) {
  TRecurReportList* entry = Add(aGlyphIndex, aCaption, aType);
  entry->Coordinate = aCoordinate;
  entry->HasValidData = TValidationDetailType::dtCoordinate;
  return entry;
}

// The point index comes before the element index here, while AddPoint2 in ReportPointDetails is
// called with the element first. Both are plain integers, so swapped arguments would still
// compile.
TRecurReportList* TRecurReportList::Add(int32_t aGlyphIndex, const std::string& aCaption, int32_t aPointIndex,
                                        int32_t aElementIndex, TValidationReportType aType) {
  TRecurReportList* entry = Add(aGlyphIndex, aCaption, aType);
  entry->PointIndex = aPointIndex;
  entry->ElementIndex = aElementIndex;
  entry->HasValidData = TValidationDetailType::dtPoint;
  return entry;
}

TRecurReportList* TRecurReportList::Add(int32_t aGlyphIndex, const std::string& aCaption, int32_t aElementIndex,
                                        TValidationReportType aType) {
  TRecurReportList* entry = Add(aGlyphIndex, aCaption, aType);
  entry->ElementIndex = aElementIndex;
  entry->HasValidData = TValidationDetailType::dtElement;
  return entry;
}

void TRecurReportList::AddStringList(const std::vector<std::string>& aStrings) {
  // Glyph index -1 and vrtNone make these plain lines, which DisplayString shows without a count.
  for (const std::string& line : aStrings) Add(-1, line, TValidationReportType::vrtNone);
}

void TRecurReportList::AddValidationDetails(const TValidationDetails& aDetails) {
  for (const auto& detail : aDetails.TheList) {
    // A detail can carry several kinds, and the first match wins. One flagged as both point and
    // coordinate becomes a point entry with its two indexes, and its coordinate is not passed on.
    // A detail with none of the three kinds adds no line.
    const TValidationDetailTypes kinds = detail->fDetailTypes;
    if (kinds.Contains(TValidationDetailType::dtPoint))
      Add(-1, detail->TheCaption, detail->fPointIndex, detail->fElementIndex, TValidationReportType::vrtNone);
    else if (kinds.Contains(TValidationDetailType::dtCoordinate))
      Add(-1, detail->TheCaption, detail->fCoordinatePoint, TValidationReportType::vrtNone);
    else if (kinds.Contains(TValidationDetailType::dtElement))
      Add(-1, detail->TheCaption, detail->fElementIndex, TValidationReportType::vrtNone);
  }
}

std::string TRecurReportList::DisplayString() const {
  // Headers, plain lines and the incompatible layer entry show the bare caption. The rest, and any
  // type added later without a case, get Count() behind it, as in "Duplicate knots (3)".
  switch (fValidationReportType) {
    case TValidationReportType::vrtNone:
    case TValidationReportType::vrtGlyph:
    case TValidationReportType::vrtLayer:
    case TValidationReportType::vrtIncompatibleLayer:
      return fCaption;
    default:
      return Format("%s (%d)", {fCaption, Count()});
  }
}

int TRecurReportList::ImageIndex() const {
  // There is no default case, so a compiler that checks enum coverage can report a type without an
  // image; the return after the switch serves values outside the enum.
  switch (fValidationReportType) {
    case TValidationReportType::vrtNone: return 50;
    case TValidationReportType::vrtGlyph: return 127;
    case TValidationReportType::vrtDuplicateContour: return 117;
    case TValidationReportType::vrtContourFewPoints: return 115;
    case TValidationReportType::vrtScaled: return 127;
    case TValidationReportType::vrtMissingExtremes: return 113;
    case TValidationReportType::vrtRedundantPoints: return 114;
    case TValidationReportType::vrtDuplicateKnots: return 128;
    case TValidationReportType::vrtIntersecting: return 118;
    case TValidationReportType::vrtIncorrectContourDirection: return 123;
    case TValidationReportType::vrtNoProblems: return 46;
    case TValidationReportType::vrtLayer:
    case TValidationReportType::vrtIncompatibleLayer: return -1;
  }
  return -1;
}

void TRecurReportList::AppendLines(std::vector<std::string>& aLines, int aDepth) const {
  for (const auto& entry : TheList) {
    aLines.push_back(std::string(static_cast<size_t>(aDepth) * 2, ' ') + entry->DisplayString());
    entry->AppendLines(aLines, aDepth + 1);
  }
}

std::vector<std::string> TRecurReportList::ReportLines() const {
  std::vector<std::string> lines;
  AppendLines(lines, 0);
  return lines;
}

bool SaveReportToTextFile(const TRecurReportList& aReport, const std::string& aFileName, std::string& aError) {
  // Written low byte first, this unit becomes the bytes FF FE, the byte order mark of
  // little-endian UTF-16. An empty report still produces a file with just the mark.
  std::u16string text(1, u'\xFEFF');
  for (const std::string& line : aReport.ReportLines()) text += Utf8ToUtf16(line) + u"\r\n";
  std::string bytes;
  bytes.reserve(text.size() * 2);
  // Splitting each unit by hand keeps the file the same whatever the host's byte order: "A"
  // (0x0041) becomes 41 00. Surrogate halves are separate units and need no special case.
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  try {
    WriteFileReplacing(aFileName, bytes);
  } catch (const std::system_error& e) {
    // aError is written only on this path, so the caller must go by the return value. Exceptions
    // other than system_error pass through to the caller.
    aError = "The validation report could not be saved to \"" + aFileName + "\": " + e.what();
    return false;
  }
  return true;
}

// ---- TProblemReportBuilder ----

namespace {

void ReportElementDetails(TValidationDetails& aDetails, const TElementSelection& aElements, bool aComponents) {
  for (const auto& item : aElements.Items()) {
    if (aComponents)
      aDetails.AddComponent(item.ElementIndex);
    else
      aDetails.AddContour(Format("Element index %d", {item.ElementIndex}), item.ElementIndex);
  }
}

// Points that are still in the outline, each with its coordinate.
void ReportPointDetails(TValidationDetails& aDetails, const TPointSelection& aPoints, TOutlineBase& aOutline) {
  TOutlineElements& elements = aOutline.Elements();
  for (const auto& item : aPoints.Items()) {
    // The stored indexes may no longer fit the outline, so both are checked before use, and
    // elements that are not paths are skipped. If every point is skipped, the finding is still
    // reported, just without detail lines.
    if (item.ElementIndex < 0 || item.ElementIndex >= elements.Count()) continue;
    auto* path = dynamic_cast<TOutlinePath*>(elements.Items(item.ElementIndex));
    if (!path || item.PointIndex < 0 || item.PointIndex >= path->Contour().Count()) continue;
    const TTrueTypePoint* point = path->Contour().Items(item.PointIndex);
    aDetails.AddPoint2(item.ElementIndex, item.PointIndex, point->Coordinate);
  }
}

void ReportCoordinateDetails(TValidationDetails& aDetails, const TCoordinateList& aPoints) {
  for (const TCoordinatePoint& point : aPoints) aDetails.AddPoint(point);
}

}  // namespace

bool TProblemReportBuilder::LayerIncompatible(TGlyphLayerNew& aLayer) const {
  TGlyphLayerMaster* main = aLayer.Owner() ? aLayer.Owner()->DefaultMaster() : nullptr;
  // The default master is the reference for the comparison, so it is never incompatible itself;
  // neither is a layer without an owner or without a default master to compare with.
  if (!main || main == &aLayer) return false;
  TInterpolationIssues issues = aLayer.CalcCompatibilityIssues(main);
  // The exclusion touches only this first set; what the extended check returns counts whatever the
  // switch says.
  if (!fTestUnbalancedComponents) issues.Exclude(TLayerCompatibilityIssue::lciOutlineGlyphMatrix);
  return !issues.Empty() || !aLayer.CalcCompatibilityIssuesExtended(main).Empty();
}

void TProblemReportBuilder::AddGlyphReport(TGlyphContainer& aGlyphContainer, TRecurReportList& aReportList) {
  fNeedsHeaderGlyph = true;
  // Cleared because the header of an earlier report may belong to a list that is gone by now.
  fReportItemGlyph = nullptr;
  fReportItemActive = &aReportList;
  // Layer headers only help to tell masters apart, so a font with a single master gets its
  // findings directly below the glyph header.
  const bool layerHeaders = FontContainer && FontContainer->FontMasters().Count() > 1;
  TGlyphLayers& layers = aGlyphContainer.Layers();
  for (int32_t i = 0; i < layers.Count(); ++i) {
    // Set again for each layer, while the glyph flag is set once before the loop: all layers share
    // one glyph header, but each layer with findings gets its own.
    fNeedsHeaderLayer = layerHeaders;
    ValidateLayer(layers.Items(i), aReportList);
  }
}

void TProblemReportBuilder::AddLayerReport(TGlyphLayerNew& aLayer, TRecurReportList& aReportList) {
  fNeedsHeaderGlyph = true;
  fNeedsHeaderLayer = false;
  fReportItemGlyph = nullptr;
  fReportItemActive = &aReportList;
  ValidateLayer(aLayer, aReportList);
}

TRecurReportList& TProblemReportBuilder::Finding(TGlyphLayerNew& aLayer, TRecurReportList& aList,
                                                 const std::string& aCaption, TValidationReportType aType) {
  const int32_t glyphIndex = aLayer.GlyphIndex();
  if (fNeedsHeaderGlyph) {
    fNeedsHeaderGlyph = false;
    const std::string index = glyphIndex >= 0 ? std::to_string(glyphIndex) : std::string();
    const std::string name = aLayer.GetGlyph() && aLayer.GetGlyph()->LayerGlyphAccess()
                                 ? aLayer.GetGlyph()->LayerGlyphAccess()->GetGlyphName()
                                 : std::string();
    fReportItemGlyph = aList.Add(glyphIndex,
                                 Format("%s glyph index: %s - Name: %s", {aLayer.OutlineTypeString(), index, name}),
                                 TValidationReportType::vrtGlyph);
    // Findings go below the glyph header unless a layer header takes over as parent in the next
    // step.
    fReportItemActive = fReportItemGlyph;
  }
  if (fNeedsHeaderLayer) {
    fNeedsHeaderLayer = false;
    // The parent is the glyph header and not fReportItemActive, which may still be the previous
    // layer's header. With findings in layers A and B, B thus becomes a sibling of A and not its
    // child.
    TRecurReportList* parent = fReportItemGlyph ? fReportItemGlyph : &aList;
    fReportItemActive = parent->Add(glyphIndex, aLayer.DisplayName(), TValidationReportType::vrtLayer);
  }
  return *fReportItemActive->Add(glyphIndex, aCaption, aType);
}

void TProblemReportBuilder::ValidateLayer(TGlyphLayerNew& aLayer, TRecurReportList& aList) {
  TOutlineIssues& issues = aLayer.Issues();
  TOutlineBase& outline = aLayer.Outline();
  auto report = [&](const std::string& aCaption, TValidationReportType aType, const TValidationDetails& aDetails) {
    Finding(aLayer, aList, aCaption, aType).AddValidationDetails(aDetails);
  };
  // Each issue list is asked for only when its test is on: the lists are
  // made on first use, and some (the overlaps) cost far more than the rest.
  auto elements = [&](const TElementSelection& aList2, const char* aCaption, TValidationReportType aType,
                      bool aComponents) {
    // Returning before report() matters: Finding would otherwise create headers and an entry for a
    // test that found nothing.
    if (aList2.Empty()) return;
    TValidationDetails details;
    ReportElementDetails(details, aList2, aComponents);
    report(aCaption, aType, details);
  };
  auto points = [&](const TPointSelection& aList2, const char* aCaption, TValidationReportType aType) {
    if (aList2.Empty()) return;
    TValidationDetails details;
    ReportPointDetails(details, aList2, outline);
    report(aCaption, aType, details);
  };
  auto coordinates = [&](const TCoordinateList& aList2, const char* aCaption, TValidationReportType aType) {
    if (aList2.empty()) return;
    TValidationDetails details;
    ReportCoordinateDetails(details, aList2);
    report(aCaption, aType, details);
  };

  if (fTestIncompatibleLayers && LayerIncompatible(aLayer))
    Finding(aLayer, aList, "Interpolation issues", TValidationReportType::vrtIncompatibleLayer);
  if (TestContoursWithIncorrectDirection)
    elements(issues.ContoursWrongDirection(), "Contours with incorrect direction",
             TValidationReportType::vrtIncorrectContourDirection, false);
  // Shares its report type with the duplicate contours, so both show the same image and only the
  // caption tells them apart. The last argument selects component details over contour details.
  if (TestDuplicateComponents)
    elements(issues.DuplicateGlyphs(), "Duplicate components", TValidationReportType::vrtDuplicateContour, true);
  if (TestEmptyComponents)
    elements(issues.EmptyComposites(), "Empty components", TValidationReportType::vrtContourFewPoints, true);
  if (fTestScaledComponents)
    elements(issues.ScaledComponents(), "Scaled components", TValidationReportType::vrtScaled, true);
  if (TestDuplicateContours)
    elements(issues.DuplicateContours(), "Duplicate contours", TValidationReportType::vrtDuplicateContour, false);
  if (TestContoursWithOneOrTwoPoints)
    elements(issues.OneAndTwoPointsContours(), "Contours with one or two points",
             TValidationReportType::vrtContourFewPoints, false);
  if (TestOffCurveExtremeCoordinates)
    coordinates(issues.OffCurveExtremePoints(), "Off-curve extreme coordinates",
                TValidationReportType::vrtMissingExtremes);
  if (TestRedundantPoints)
    points(issues.RedundantPoints(), "Redundant points", TValidationReportType::vrtRedundantPoints);
  if (TestSuspiciousPoints)
    points(issues.SuspiciousPoints(), "Suspicious points", TValidationReportType::vrtRedundantPoints);
  if (TestDuplicateKnots) points(issues.DuplicateKnots(), "Duplicate knots", TValidationReportType::vrtDuplicateKnots);
  // The points are asked for only when intersecting components exist, and coordinates() still
  // drops the finding if that list of points is empty.
  if (TestIntersectingComponents && !issues.IntersectingComponents().Empty())
    coordinates(issues.IntersectingComponentsPoints(), "Overlapping components",
                TValidationReportType::vrtIntersecting);
  if (TestIntersectingContours)
    coordinates(issues.IntersectingContoursPoints(), "Intersecting coordinates",
                TValidationReportType::vrtIntersecting);
}

// Returns whether a repair step reported a change. Scaled components, suspicious points and the
// two intersection tests are report-only and have no step here.
bool TProblemReportBuilder::FixLayer(TGlyphLayerNew& aLayer) {
  if (!FixValidations) return false;
  bool changed = false;
  if (fTestIncompatibleLayers && LayerIncompatible(aLayer)) {
    // MakeCompatible's outcome is not queried, so running it always counts as a change and costs
    // the layer its hinting data below.
    aLayer.MakeCompatible();
    changed = true;
  }
  // Before the extremes, which would grow a stray point's curve; again after
  // the point removals, which can leave a flat contour with two points.
  if (TestContoursWithOneOrTwoPoints) changed |= aLayer.RemoveContoursWithOneAndTwoPoints();
  // The |= operator on bool evaluates its right side every time. Rewriting these steps as changed
  // = changed || ... would skip every repair after the first one that changed something.
  if (TestOffCurveExtremeCoordinates) changed |= aLayer.AddOnCurveExtremes(fLocalExtremeCoordinatesDetection);
  if (TestDuplicateKnots) changed |= aLayer.FixDuplicateKnots();
  if (TestRedundantPoints)
    changed |= aLayer.RemoveRedundantPoints(AllowOnCurveDiagonals, AllowOffCurveDiagonals,
                                            TheMaximumRedundantOnCurvePointDistance,
                                            TheMaximumRedundantOffCurvePointDistance);
  if (TestContoursWithOneOrTwoPoints) changed |= aLayer.RemoveContoursWithOneAndTwoPoints();
  if (TestEmptyComponents) changed |= aLayer.RemoveEmptyComponents();
  if (TestDuplicateComponents) changed |= aLayer.RemoveDuplicateComponents();
  if (TestDuplicateContours) changed |= aLayer.RemoveDuplicateContours();
  if (TestContoursWithIncorrectDirection) changed |= aLayer.CorrectContourDirections();
  // Hinting refers to the points of the outline it was made for, so it cannot be kept once points
  // or contours have changed. Doing this once at the end covers every step above, and an unchanged
  // layer keeps its hinting.
  if (changed) aLayer.Outline().RemoveHintingData();
  return changed;
}

}  // namespace vf
