// The outline report of glyph layers: TProblemReportBuilder runs the checks
// of a layer's issue lists chosen by its test switches and writes what they
// found into a tree of TRecurReportList entries (glyph header, layer header,
// finding, detail); with the same switches it repairs a layer.
//
// Plain model code: the validation panel shows one layer's report, the font
// validation tool whole fonts. A check that raises leaves the entries written
// so far in the tree; the caller decides whether to keep them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fontdata/fontdatatypes.h"

namespace vf {

class TBaseGlyphLayer;
class TFontContainer;
class TGlyphContainer;
class TGlyphLayerNew;
enum class TOpenContours : uint8_t;

enum class TValidationReportType {
  vrtNone,
  vrtGlyph,
  vrtLayer,
  vrtDuplicateContour,
  vrtContourFewPoints,
  vrtScaled,
  vrtMissingExtremes,
  vrtRedundantPoints,
  vrtDuplicateKnots,
  vrtIntersecting,
  vrtIncorrectContourDirection,
  vrtIncompatibleLayer,
  vrtNoProblems
};

// One report entry and the list of its child entries.
class TRecurReportList {
public:
  TRecurReportList() = default;
  TRecurReportList(const TRecurReportList&) = delete;
  TRecurReportList& operator=(const TRecurReportList&) = delete;

  TRecurReportList* Add(int32_t aGlyphIndex, const std::string& aCaption, TValidationReportType aType);
  TRecurReportList* Add(int32_t aGlyphIndex, const std::string& aCaption, const TCoordinatePoint& aCoordinate,
                        TValidationReportType aType);
  TRecurReportList* Add(int32_t aGlyphIndex, const std::string& aCaption, int32_t aPointIndex, int32_t aElementIndex,
                        TValidationReportType aType);
  TRecurReportList* Add(int32_t aGlyphIndex, const std::string& aCaption, int32_t aElementIndex,
                        TValidationReportType aType);
  void AddStringList(const std::vector<std::string>& aStrings);
  void AddValidationDetails(const TValidationDetails& aDetails);
  void Clear() { TheList.clear(); }
  // Raises std::out_of_range for a bad index.
  TRecurReportList* Get(int aIndex) const { return TheList.at(static_cast<size_t>(aIndex)).get(); }
  int Count() const { return static_cast<int>(TheList.size()); }
  std::string DisplayString() const;
  int ImageIndex() const;
  // Every entry below this one, depth first: two spaces per level below the
  // top entries, then its display string.
  std::vector<std::string> ReportLines() const;

  std::vector<std::unique_ptr<TRecurReportList>> TheList;
  std::string fCaption;
  TValidationReportType fValidationReportType = TValidationReportType::vrtNone;
  int32_t GlyphIndex = -1;
  TCoordinatePoint Coordinate;
  int32_t ElementIndex = 0;
  int32_t PointIndex = 0;
  TValidationDetailType HasValidData = TValidationDetailType::dtUnknown;

private:
  void AppendLines(std::vector<std::string>& aLines, int aDepth) const;
};

// Writes aReport's ReportLines as UTF-16LE text with a byte-order mark and
// CR LF after every line, through a temporary file renamed over the target;
// false with the reason in aError when it could not be written (nothing is
// left behind). The validation panel and the font validation wizard save
// their reports through it.
bool SaveReportToTextFile(const TRecurReportList& aReport, const std::string& aFileName, std::string& aError);

class TProblemReportBuilder {
public:
  explicit TProblemReportBuilder(TFontContainer* aFontContainer = nullptr) : FontContainer(aFontContainer) {}

  // A glyph header is due; every layer gets a layer header when the font
  // has more than one master.
  void AddGlyphReport(TGlyphContainer& aGlyphContainer, TRecurReportList& aReportList);
  // A glyph header is due, no layer header.
  void AddLayerReport(TGlyphLayerNew& aLayer, TRecurReportList& aReportList);
  // The repair pass by the switches (nothing unless FixValidations is set);
  // true when the layer changed, whose instructions then go.
  bool FixLayer(TGlyphLayerNew& aLayer);
  // The layer's interpolation issues (the component-matrix one only with
  // fTestUnbalancedComponents) or its extended issues are not empty.
  bool LayerIncompatible(TGlyphLayerNew& aLayer) const;

  bool FixValidations = false;
  bool TestDuplicateComponents = true;
  bool TestEmptyComponents = true;
  bool TestDuplicateContours = true;
  bool TestContoursWithIncorrectDirection = true;
  bool TestIntersectingContours = true;
  bool TestOffCurveExtremeCoordinates = true;
  bool TestContoursWithOneOrTwoPoints = true;
  bool TestRedundantPoints = true;
  bool TestSuspiciousPoints = true;
  bool TestDuplicateKnots = true;
  bool AllowOffCurveDiagonals = false;
  double TheMaximumRedundantOffCurvePointDistance = 0;
  bool AllowOnCurveDiagonals = false;
  double TheMaximumRedundantOnCurvePointDistance = 0;
  bool TestIntersectingComponents = true;
  TOpenContours fOpenContours{};
  bool fTestIncompatibleLayers = false;
  bool fLocalExtremeCoordinatesDetection = false;
  bool fTestScaledComponents = true;
  bool fTestUnbalancedComponents = false;
  TFontContainer* FontContainer;
  bool ValidateAllLayers = false;

private:
  void ValidateLayer(TGlyphLayerNew& aLayer, TRecurReportList& aList);
  TRecurReportList& Finding(TGlyphLayerNew& aLayer, TRecurReportList& aList, const std::string& aCaption,
                            TValidationReportType aType);

  bool fNeedsHeaderGlyph = false;
  bool fNeedsHeaderLayer = false;
  TRecurReportList* fReportItemGlyph = nullptr;
  TRecurReportList* fReportItemActive = nullptr;
};

}  // namespace vf
