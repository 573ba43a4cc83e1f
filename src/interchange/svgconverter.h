// The SVG reader of the outline import: an SVG document's geometry as cubic
// contours, one per sub-path or shape in document order.
//
// What is read: the elements svg, g, use, path, rect (its corners rounded
// by rx and ry), circle, ellipse and polygon, the transform attribute, path
// data with elliptical arcs, and the placement of the drawing by the
// Inkscape clipboard element, the root's viewBox or its height (the y axis
// is turned upwards). Styles, fills, strokes, clipping, text and images are
// not read; elements nested more than 16 levels below the root are skipped,
// as are unknown elements and use references that resolve to nothing. A use
// element refers only to an element placed directly inside a defs element
// of the same document ("#id"); nothing outside the document is ever read.
//
// Contract. The document is parsed whole by LoadXmlDocument (a document type
// declaration is skipped, never read; no entity beyond XML's own). Text that
// is not well-formed raises ESVGConverterError naming the source; a number
// that does not convert raises EConvertError, naming the source too. Path
// data that meets an unexpected character ends there without an error. The
// walk has a budget of work (elements walked, points made, characters of
// path data and transforms read) of a small multiple of the document's size,
// so nested use elements that fan out raise ESVGConverterError instead of
// running on; a drawing whose coordinates leave the range of doubles raises
// the same. A failed load leaves the partial contours for the caller to drop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "fontdata/fontdatatypes.h"
#include "foundation/exceptions.h"
#include "interchange/interchangeformats.h"

namespace vf {

class ESVGConverterError : public Exception { using Exception::Exception; };

// The rule that placed the drawing.
enum class TInitialCoordinateSystem : uint8_t {
  icsNone,
  icsBasedOnViewBox,
  icsBasedOnHeight,
  icsBasedOnInkscapeClipboard
};

// The user-space matrix a contour was created under.
struct TTransformationMatrix {
  TCM fMatrix;
};
using TTransformationMatrixList = std::vector<TTransformationMatrix>;

class TSVGDocumentConverter final : public TSVGConverter {
public:
  // Elements below the root deeper than this are skipped.
  static constexpr int32_t kMaxDepth = 16;
  // The largest SVG file read.
  static constexpr size_t kMaxFileSize = size_t{1} << 28;

  TSVGDocumentConverter();
  void LoadFromFile(const std::string& aFileName) override;
  void LoadFromStream(TMemoryStream& aStream) override;
  // The bytes of a document; aWhat names it in errors.
  void LoadFromText(std::string_view aBytes, const std::string& aWhat);

  TInitialCoordinateSystem InitialCoordinateSystem() const { return fInitialCoordinateSystem; }
  // The placement applied to every contour after its own matrix.
  const TCM& RepositionMatrix() const { return fRepositionMatrix; }

private:
  // --- the document
  void ProcessRootAttributes(pugi::xml_node aRoot);
  void ProcessGroup(pugi::xml_node aGroup);
  void ProcessClipboard(pugi::xml_node aElement);
  void WalkElement(pugi::xml_node aElement);
  void ApplyTransform(std::string_view aText);
  void ProcessUse(pugi::xml_node aElement);
  pugi::xml_node FindReference(std::string_view aReference);
  void ProcessRect(pugi::xml_node aElement);
  void ProcessEllipse(pugi::xml_node aElement, bool aCircle);
  void ProcessPolygon(pugi::xml_node aElement);
  void Finish();

  // --- path data
  void ParsePathData(std::string aText);
  bool ExecuteCommand(char aCommand);
  void Arc(TCoordinatePoint aEnd, double aRX, double aRY, double aRotation, bool aLargeArc, bool aSweep);

  // --- the number readers over fText at fPos
  void SkipBlanks();
  void SkipBlanksAndCommas();
  bool AtNumber() const;
  std::string_view NumberText();
  double ReadNumber();
  TCoordinatePoint ReadPair();
  bool ReadFlag();

  // --- contours
  TContour& NewContour();
  TContour& DrawingContour();
  TCoordinatePoint CurrentPoint() const;
  void Spend(int64_t aUnits);

  pugi::xml_document fDocument;
  pugi::xml_node fRoot;
  char fPrevCommand = '-';
  TInitialCoordinateSystem fInitialCoordinateSystem = TInitialCoordinateSystem::icsNone;
  TCM fTransformationMatrix;
  TContour* fCurrentContour = nullptr;
  bool fCurrentContourClosed = false;
  TTransformationMatrixList fTransformationMatrixList;
  TCM fRepositionMatrix;
  int32_t fDepth = 0;

  std::string fWhat;
  int64_t fBudget = 0;
  std::string fText;
  size_t fPos = 0;
  // The elements a use can reach, by "#id": the first found in search order.
  std::unordered_map<std::string, pugi::xml_node> fReferences;
  bool fReferencesIndexed = false;
};

}  // namespace vf
