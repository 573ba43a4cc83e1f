// The controller's contour clipboard: the contour data of one layer with its
// EPS and SVG texts for other programs, the colour SVG document, the imports
// of vector data and bitmaps other programs put there, and the glyph
// dialogs that add characters, formulas and colour members.
#include <charconv>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "fontdata/streamprimitives.h"
#include "foundation/appsettings.h"
#include "foundation/exceptionhandler.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "foundation/unicodeblocks.h"
#include "foundation/unicodereferencedata.h"
#include "geometry/contour.h"
#include "geometry/outlinecontours.h"
#include "interchange/interchangeformats.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/layerselection.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "platform/drawing.h"
#include "project/clipboardaccess.h"
#include "project/selectedglyphlist.h"
#include "project/truetypefontmanager.h"
#include "tools/fonttools.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Stored in front of the contour data; LoadSelectedContoursFromStream compares the low 16 bits and
// leaves the upper half free.
constexpr uint32_t kContourDataVersion = 8;
constexpr const char* kContourUnsupportedMessage =
    "The clipboard contains data that is not supported with this version.";
constexpr const char* kContourInvalidMessage = "The clipboard contains invalid data.";
constexpr const char* kNoVectorDataMessage = "The clipboard does not contain supported vector data.";
constexpr const char* kBadVectorDataMessage = "Vector data format is either not valid or contains unsupported features.";
constexpr const char* kNoContoursMessage = "No contours found in the vector data.";
constexpr const char* kImportVectorCaption = "Import Vector Data";
constexpr const char* kSvgCommentLine = "<!-- Created with Vellumforge (https://vellumforge.org/) -->";

void ContourClipboardError(const std::string& aMessage) {
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  if (hooks.fShowError) hooks.fShowError(aMessage);
}

void ContourClipboardInformation(const std::string& aMessage) {
  const TFontDocumentHooks& hooks = TTrueTypeFontManager::FontDocumentHooks();
  if (hooks.fShowInformation) hooks.fShowInformation(aMessage);
}

// A coordinate rounded to two decimals (halves to even) and written with
// two decimals and '.', whatever the process locale.
std::string VectorNumber(double aValue) {
  // Scaling by 100 makes the second decimal the unit place: 0.125 becomes 12.5, rounds to 12 and
  // ends as 0.12, while 0.375 becomes 37.5 and ends as 0.38.
  double rounded = std::nearbyint(aValue * 100.0) / 100.0;
  if (rounded == 0) rounded = 0;  // no "-0.00"
  char buffer[64];
  // to_chars ignores the locale, where printf could write a decimal comma that breaks both
  // formats. It writes no end mark, so the string runs up to result.ptr.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

// Rounds halves away from zero, unlike VectorNumber: 2.5 becomes 3 and -2.5 becomes -3.
std::string VectorInteger(double aValue) { return std::to_string(static_cast<long long>(std::llround(aValue))); }

// The chosen elements' outlines as cubic contours, components resolved.
void CollectVectorContours(const TOutlineElements& aElements, const std::vector<int32_t>& aChosen,
                           TOutlineContours& aContours) {
  for (const int32_t index : aChosen)
    if (aElements.ValidIndex(index)) aElements[index]->CopyDecomposed(aContours);
  // Goes from the end so that a deletion does not shift the contours still to be visited. A
  // contour of one point draws no line or curve.
  for (int32_t i = aContours.Count() - 1; i >= 0; --i)
    if (aContours[i]->Count() < 2) aContours.Delete(i);
  // WalkVectorContour counts on this: off-curve points have to come in cubic pairs, while
  // quadratic curves may have single ones.
  aContours.SetAllBezierCurves(TBezierCurve::bcCubicCFF, 1);
}

std::vector<int32_t> AllElementIndexes(const TOutlineElements& aElements) {
  std::vector<int32_t> all;
  for (int32_t i = 0; i < aElements.Count(); ++i) all.push_back(i);
  return all;
}

// The EPS scale: EPS pixels per em over units per em.
double VectorScale(double aUnitsPerEm) {
  // For example 500 pixels per em over 1000 units gives 0.5. If either value is zero or negative
  // the outline keeps its size.
  const double pixels = AppSettings().VectorImageEPSPixelsPerEm;
  return aUnitsPerEm > 0 && pixels > 0 ? pixels / aUnitsPerEm : 1.0;
}

std::string EPSCreationDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 1 PM. The month counts from 0 and the year
  // from 1900 in std::tm, hence the additions below.
  const int hour12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d %s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                hour12, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
  return buffer;
}

// Walks a cubic contour from an on-curve start: aOn for each on-curve
// point after the first, aCurve for an off-curve point with the two that
// follow it.
template <class TOn, class TCurve>
void WalkVectorContour(const TContour& aContour, const TOn& aOn, const TCurve& aCurve) {
  const int32_t count = aContour.Count();
  // Point 0 is skipped because the callers write it as the start of the path. On, off, off, on
  // gives one curve from points 1, 2 and 3. On, off, off ends with a curve that asks RealPoint for
  // index 3, one past the last, so it has to take that index as the start.
  int32_t i = 1;
  while (i < count) {
    const TTrueTypePoint* point = aContour.RealPoint(i);
    if (point->OnCurve) {
      aOn(*point);
      ++i;
    } else {
      aCurve(*point, *aContour.RealPoint(i + 1), *aContour.RealPoint(i + 2));
      i += 3;
    }
  }
}

std::string VectorPair(const TTrueTypePoint& aPoint, const char* aSeparator) {
  return VectorNumber(aPoint.Coordinate.X) + aSeparator + VectorNumber(aPoint.Coordinate.Y);
}

// A contour copy that starts on an on-curve point, or nothing when it has
// none.
std::unique_ptr<TContour> StartedOnCurve(const TContour& aContour) {
  auto copy = std::make_unique<TContour>(aContour.BezierCurve());
  copy->Assign(aContour);
  bool any = false;
  // A contour of off-curve points alone gives null, and the path writers turn that into an empty
  // text.
  for (int32_t i = 0; i < copy->Count() && !any; ++i) any = copy->RealPoint(i)->OnCurve;
  if (!any) return nullptr;
  copy->StartWithON();
  return copy;
}

}  // namespace

// --- vector texts

std::string TTrueTypeFontManager::ContourToEPSPath(const TContour& aContour) {
  std::unique_ptr<TContour> contour = StartedOnCurve(aContour);
  if (!contour) return {};
  const TTrueTypePoint& first = *contour->RealPoint(0);
  // PostScript puts the operator after its numbers: m moves, l draws a line and c a curve with its
  // two control points first.
  std::string text = VectorPair(first, " ") + " m\r\n";
  WalkVectorContour(
      *contour, [&](const TTrueTypePoint& p) { text += VectorPair(p, " ") + " l\r\n"; },
      [&](const TTrueTypePoint& a, const TTrueTypePoint& b, const TTrueTypePoint& c) {
        text += VectorPair(a, " ") + " " + VectorPair(b, " ") + " " + VectorPair(c, " ") + " c\r\n";
      });
  // Goes back to the start before s closes and strokes the path, also when the last curve ended
  // there; the extra line then has no length.
  text += VectorPair(first, " ") + " l\r\ns\r\n";
  return text;
}

std::string TTrueTypeFontManager::ContourToSVGPath(const TContour& aContour) {
  std::unique_ptr<TContour> contour = StartedOnCurve(aContour);
  if (!contour) return {};
  std::string text = "d=\"M " + VectorPair(*contour->RealPoint(0), ",");
  WalkVectorContour(
      *contour, [&](const TTrueTypePoint& p) { text += " L " + VectorPair(p, ","); },
      [&](const TTrueTypePoint& a, const TTrueTypePoint& b, const TTrueTypePoint& c) {
        text += " C " + VectorPair(a, ",") + " " + VectorPair(b, ",") + " " + VectorPair(c, ",");
      });
  return text + " z\"";
}

// Collects, scales and moves the outline, then measures it, since the header needs the bounding
// box in the final coordinates before the first path is written.
std::string TTrueTypeFontManager::WriteLayerAsEPS(const TOutlineElements& aElements,
                                                  const std::vector<int32_t>& aChosen, double aUnitsPerEm) {
  // The U at the start closes the group that the lone u near the end of the header opens.
  static constexpr const char* kTrailer = "U\r\n%%PageTrailer\r\nshowpage\r\n%%Trailer\r\n%%EOF\r\n";
  TOutlineContours contours;
  CollectVectorContours(aElements, aChosen, contours);
  if (contours.Count() == 0) return kTrailer;
  const TAppSettings& settings = AppSettings();
  const double k = VectorScale(aUnitsPerEm);
  // x becomes k * x + origin X and y becomes k * y - origin Y. Both y axes point up, so nothing is
  // mirrored here, unlike in WriteLayerAsSVG.
  contours.TransMatrix({k, 0, settings.VectorImageEPSOriginX, 0, k, -settings.VectorImageEPSOriginY, 0, 0, 1});
  TDoubleRect box = contours.CalculateContourVisualBoundings();
  // The BoundingBox entry wants the lower left corner before the upper right one, so the
  // rectangle's sides have to be in ascending order.
  box.NormalizeRect();
  std::string text = "%!PS-Adobe-3.0\r\n%%Creator: Vellumforge\r\n%%Title: Glyph outline\r\n%%CreationDate: " +
                     EPSCreationDate() + "\r\n%%Canvassize: 16383\r\n";
  text += "%%BoundingBox: " + VectorInteger(box.Left) + " " + VectorInteger(box.Top) + " " + VectorInteger(box.Right) +
          " " + VectorInteger(box.Bottom) + "\r\n";
  text +=
      "%%DocumentNeededResources: procset Adobe_packedarray 2.0 0\r\n%%+ procset Adobe_IllustratorA_AI3 1.0 1\r\n"
      "%AI3_ColorUsage: Color\r\n%AI3_TemplateBox: 298 -421 298 -421\r\n%AI5_ArtSize: 595.28 841.89\r\n"
      "%%PageOrigin:0 0\r\n%%EndComments\r\n%%BeginProlog\r\n%%EndProlog\r\n%%BeginSetup\r\n%%EndSetup\r\n"
      "0 A\r\nu\r\n0 O\r\n1 1 0 0 k\r\n0 J 0 j 1 w 10 M []0 d\r\n";
  for (int32_t i = 0; i < contours.Count(); ++i) text += ContourToEPSPath(*contours[i]);
  return text + kTrailer;
}

// Order matters here: sort, note the directions, mirror and scale, write the clipboard bounds,
// then shift to the origin. Later steps use what earlier ones measured.
std::string TTrueTypeFontManager::WriteLayerAsSVG(const TOutlineElements& aElements,
                                                  const std::vector<int32_t>& aChosen, double aUnitsPerEm) {
  TOutlineContours contours;
  CollectVectorContours(aElements, aChosen, contours);
  contours.OrderBySVG();
  // Counter-clockwise contours (the counters of a TrueType outline) are
  // told apart by their colour.
  std::vector<bool> lighter;
  // Taken after OrderBySVG, because entry i has to belong to contour i in the path loop, and
  // before the mirroring below, which reverses the direction of a contour.
  for (int32_t i = 0; i < contours.Count(); ++i)
    lighter.push_back(contours[i]->ContourDirection() == TContourDirection::cdCounterClockwise);
  TDoubleRect r = contours.CalculateContourVisualBoundings();
  r.NormalizeRect();
  const TAppSettings& settings = AppSettings();
  const double k = VectorScale(aUnitsPerEm);
  // The y axis of SVG points down, so y is negated and Top + Bottom added. With k = 1, origin 0
  // and a box from 0 to 700, y = 700 becomes 0 and y = 0 becomes 700.
  contours.TransMatrix(
      {k, 0, settings.VectorImageEPSOriginX, 0, -k, settings.VectorImageEPSOriginY + r.Top + r.Bottom, 0, 0, 1});
  TDoubleRect box = contours.CalculateContourVisualBoundings();
  box.NormalizeRect();
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n";
  text += std::string(kSvgCommentLine) + "\r\n";
  text +=
      "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
      "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" width=\"" +
      VectorInteger(box.Width()) + "\" height=\"" + VectorInteger(box.Height()) + "\">\r\n";
  // The bounds keep the position with the origin settings in it, whereas the shift below moves the
  // paths to 0,0 so that they fill the width and height given above.
  text += "<inkscape:clipboard min=\"" + VectorNumber(box.Left) + "," + VectorNumber(box.Top) + "\" max=\"" +
          VectorNumber(box.Right) + "," + VectorNumber(box.Bottom) + "\" />\r\n";
  contours.TransMatrix({1, 0, -box.Left, 0, 1, -box.Top, 0, 0, 1});
  for (int32_t i = 0; i < contours.Count(); ++i) {
    const std::string path = ContourToSVGPath(*contours[i]);
    // Skipped contours leave a gap in the ids, such as path0 and path2, since i still counts them.
    if (path.empty()) continue;
    text += "<path id=\"path" + std::to_string(i) + "\" fill=\"#" +
            (lighter[static_cast<size_t>(i)] ? "cccccc" : "000000") + "\" fill-rule=\"evenodd\" stroke=\"none\" " +
            path + " />\r\n";
  }
  return text + "</svg>\r\n";
}

// --- contour data

void TTrueTypeFontManager::SaveGlyphContoursToStream(TStream& aStream, const TOutlineElements& aElements) {
  SaveSelectedContoursToStream(aStream, aElements, AllElementIndexes(aElements));
}

// Stream layout: 4 bytes of version, 4 bytes of count, then the elements one after another.
void TTrueTypeFontManager::SaveSelectedContoursToStream(TStream& aStream, const TOutlineElements& aElements,
                                                        const std::vector<int32_t>& aChosen) {
  WriteNative<uint32_t>(aStream, kContourDataVersion);
  std::vector<int32_t> valid;
  // Filters first, because the count stands in front of the elements and has to match the number
  // written; a higher one would make the loader read past the last element.
  for (const int32_t index : aChosen)
    if (aElements.ValidIndex(index)) valid.push_back(index);
  WriteInteger(aStream, static_cast<int32_t>(valid.size()));
  for (const int32_t index : valid) aElements.SaveElementToStreamUniversal(aStream, index);
}

// Reads into a temporary glyph and changes the outline in the last step alone, so data that breaks
// off halfway leaves no partial paste.
bool TTrueTypeFontManager::LoadSelectedContoursFromStream(TMemoryStream& aStream, TSelectionTarget aTarget) {
  aStream.SetPosition(0);
  if (aStream.Size() < 8) {
    ContourClipboardError(kContourInvalidMessage);
    return false;
  }
  const uint32_t version = ReadCardinal(aStream);
  if ((version & 0xFFFF) != kContourDataVersion) {
    ContourClipboardError(kContourUnsupportedMessage);
    return false;
  }
  const int32_t count = ReadInteger(aStream);
  // No elements is a valid record: nothing to paste, so no message.
  if (count == 0) return false;
  // Every element takes at least its type byte and a few more.
  if (count < 0 || count > aStream.Remaining() / 5) {
    ContourClipboardError(kContourInvalidMessage);
    return false;
  }
  TExceptionHandler::StoreInfo("TTrueTypeFontManager.LoadSelectedContoursFromStream Main",
                               Format("Stream size: %d NumberOfContours: %d",
                                      {static_cast<int64_t>(aStream.Size()), count}));
  // The elements filled below belong to this glyph, so it has to live until
  // ActionOutlineAddElements returns.
  std::unique_ptr<TGlyphContainer> temp = fFontContainer->CreateTempGlyph();
  TGlyphLayerMaster& layer = temp->Layers().AddMaster(fFontContainer->FontMasters().DefaultMaster());
  TOutlineElements& elements = layer.Outline().Elements();
  try {
    for (int32_t i = 0; i < count; ++i) {
      TExceptionHandler::StoreInfo("TTrueTypeFontManager.LoadSelectedContoursFromStream Element",
                                   std::to_string(i));
      // Elements carry no offsets, so each load starts where the one before stopped, and the first
      // failure ends the whole paste.
      elements.LoadElementFromStreamUniversal(aStream);
    }
  } catch (const std::exception&) {
    ContourClipboardError(kContourInvalidMessage);
    return false;
  }
  return ActionOutlineAddElements("Paste Glyph Contours", elements, false, aTarget);
}

// --- copying contours

bool TTrueTypeFontManager::CopySelectedContours() {
  TGlyphContainer* glyph = SingleSelectedGlyph();
  if (!glyph) return false;
  // The shown layer: a master's own layer, else the interpolated one.
  std::unique_ptr<TLayerInstance> instance;
  TBaseGlyphLayer* layer = SingleSelectedGlyphLayer();
  const TBaseLayer* shown = ShownLayer();
  if (!layer && shown) {
    // The instance is declared outside this block because layer points into it until the clipboard
    // is filled.
    instance = glyph->Layers().InstanceNeededEx(shown);
    layer = &instance->Layer();
  }
  if (!layer) return false;
  const TOutlineElements& elements = layer->Outline().Elements();
  std::vector<int32_t> chosen;
  // An element is chosen as soon as a selection exists in it, and it is copied whole.
  for (int32_t i = 0; i < elements.Count(); ++i)
    if (layer->Selection().ElementSelectionExists(i)) chosen.push_back(i);
  // Returns before Clear, so a copy without a selection keeps the clipboard as it was.
  if (chosen.empty()) return false;
  const double unitsPerEm = fFontContainer->GlobalMetrics().fUnitsPerEm;
  TMemoryStream identification, contours, eps, svg;
  WriteFontIdentification(identification);
  SaveSelectedContoursToStream(contours, elements, chosen);
  const std::string epsText = WriteLayerAsEPS(elements, chosen, unitsPerEm);
  const std::string svgText = WriteLayerAsSVG(elements, chosen, unitsPerEm);
  WithClipboardOpen([&](IClipboardAccess& clipboard) {
    clipboard.Clear();
    clipboard.SetData(kMimeText, "Font Data");
    PutStreamOnClipboard(identification, kMimeFontIdentification);
    PutStreamOnClipboard(contours, kMimeContourData);
    clipboard.SetData(kMimeEPS, epsText);
    clipboard.SetData(kMimeSVG, svgText);
    clipboard.SetData(kMimeInkscapeSVG, svgText);
  });
  return true;
}

// The copy returns false when nothing is selected, and an exception from the clipboard leaves here
// too, so contours are deleted after a complete copy alone.
bool TTrueTypeFontManager::CutSelectedContours() {
  if (!CopySelectedContours()) return false;
  return PerformActionByType(TActionType::atOutlineDeleteElements, TSelectionTarget::stActiveLayer, "Cut Contours");
}

// An empty document returns before the clipboard is opened. The bytes go out unchanged under both
// SVG types, so programs asking for either find them.
bool TTrueTypeFontManager::CopyGlyphAsColor(int32_t aGlyphIndex) {
  TMemoryStream& document = GlyphAt(aGlyphIndex).ColorSVGDocument();
  if (document.Size() == 0) return false;
  const std::string bytes(reinterpret_cast<const char*>(document.Memory()), static_cast<size_t>(document.Size()));
  WithClipboardOpen([&](IClipboardAccess& clipboard) {
    clipboard.Clear();
    clipboard.SetData(kMimeSVG, bytes);
    clipboard.SetData(kMimeInkscapeSVG, bytes);
  });
  return true;
}

// --- pasting contours

bool TTrueTypeFontManager::PasteSelectedContours() {
  return PasteSelectedContoursToGlyphLayer(TSelectionTarget::stGlyphs);
}

// Goes by the contour data alone: the font identification beside it is not read, so no scale for
// another units per em is worked out here. A missing format ends without a message.
bool TTrueTypeFontManager::PasteSelectedContoursToGlyphLayer(TSelectionTarget aTarget) {
  TMemoryStream data;
  bool present = false;
  WithClipboardOpen([&](IClipboardAccess&) { present = GetStreamFromClipboard(data, kMimeContourData); });
  if (!present) return false;
  return LoadSelectedContoursFromStream(data, aTarget);
}

// --- imports from other programs

bool TTrueTypeFontManager::ImportGlyphOutlineFromClipBoard() {
  if (ClipboardHasSVG()) return ImportSVGFromClipBoard();
  if (ClipboardHasEPS()) return ImportEPSFromClipBoard();
  if (ClipboardHasPDF()) return ImportPDFFromClipBoard();
  // ClipboardHasImage is also true for the vector formats, so it has to come last; by here it can
  // mean a bitmap alone.
  if (ClipboardHasImage()) return ImportImageFromClipBoard();
  return false;
}

namespace {

// The bytes of the first of the formats the clipboard holds.
bool FirstClipboardFormat(TTrueTypeFontManager& aManager, std::initializer_list<const char*> aFormats,
                          TMemoryStream& aData) {
  // The order of aFormats is the order of preference. A format that is there without bytes also
  // counts as found and ends the search, so a caller that needs data checks the size.
  bool found = false;
  aManager.WithClipboardOpen([&](IClipboardAccess&) {
    for (const char* format : aFormats)
      if (aManager.GetStreamFromClipboard(aData, format)) {
        found = true;
        break;
      }
  });
  return found;
}

}  // namespace

namespace {

// Runs a reader of other programs' data; false after the message when the
// reader is not available or refuses the data.
bool ReadVectorData(const std::function<void()>& aRead, const char* aRefusal) {
  // The handler for the missing reader stands first so that its own message is shown; the general
  // one would put aRefusal in its place. Exceptions not derived from std::exception pass through.
  try {
    aRead();
    return true;
  } catch (const EInterchangeNotAvailable& e) {
    ContourClipboardError(e.what());
  } catch (const std::exception&) {
    ContourClipboardError(aRefusal);
  }
  return false;
}

// The contours read, added to the active layer as one step inside the
// container's update bracket; none: the information, no step.
bool AddVectorContours(TTrueTypeFontManager& aManager, const TOutlineContours& aContours) {
  if (aContours.Count() == 0) {
    ContourClipboardInformation(kNoContoursMessage);
    return false;
  }
  aManager.FontBeginUpdate();
  bool done = false;
  try {
    done = aManager.ActionOutlineAddContours(kImportVectorCaption, aContours, true, false,
                                             TSelectionTarget::stActiveLayer);
  } catch (...) {
    // The bracket has to be closed on this path as well, or the font would stay in its update
    // state.
    aManager.EndFontUpdate();
    throw;
  }
  aManager.EndFontUpdate();
  return done;
}

// A content stream in its bounding box as contours of the active layer.
bool ImportVectorContents(TTrueTypeFontManager& aManager, TMemoryStream& aContents, const TDoubleRect& aBox,
                          bool aRelativeCurves) {
  TOutlineContours contours;
  if (!ReadVectorData(
          [&] {
            aContents.SetPosition(0);
            InterchangeFormats().ContentStreamToContours(aContents, contours, aBox, aRelativeCurves);
          },
          kBadVectorDataMessage))
    return false;
  return AddVectorContours(aManager, contours);
}

}  // namespace

bool TTrueTypeFontManager::ImportSVGFromClipBoard() {
  TMemoryStream data;
  if (!FirstClipboardFormat(*this, {kMimeSVG, kMimeInkscapeSVG}, data)) {
    ContourClipboardInformation(kNoContoursMessage);
    return false;
  }
  // Lives outside the reader function because the contours taken from it below are its own.
  std::unique_ptr<TSVGConverter> converter;
  if (!ReadVectorData(
          [&] {
            converter = InterchangeFormats().NewSVGConverter();
            converter->LoadFromStream(data);
          },
          kBadVectorDataMessage))
    return false;
  return AddVectorContours(*this, converter->fContours);
}

bool TTrueTypeFontManager::ImportEPSFromClipBoard() {
  TMemoryStream data;
  if (!FirstClipboardFormat(*this, {kMimeEPS}, data)) {
    ContourClipboardError(kNoVectorDataMessage);
    return false;
  }
  std::unique_ptr<TEPSDocument> eps;
  if (!ReadVectorData(
          [&] {
            eps = InterchangeFormats().NewEPSDocument();
            eps->LoadFromStream(data);
          },
          kNoVectorDataMessage))
    return false;
  // Content is read within this box, so a document without a valid one is refused before its
  // content is looked at.
  if (!eps->TheBoundingBoxValid) {
    ContourClipboardError(kNoVectorDataMessage);
    return false;
  }
  return ImportVectorContents(*this, eps->ContentsStream(), {eps->Left, eps->Top, eps->Right, eps->Bottom},
                              eps->ProcessRelativeCurve);
}

bool TTrueTypeFontManager::ImportPDFFromClipBoard() {
  TMemoryStream data;
  if (!FirstClipboardFormat(*this, {kMimePDF}, data) || data.Size() == 0) {
    ContourClipboardError(kNoVectorDataMessage);
    return false;
  }
  std::unique_ptr<TPSDocument> pdf;
  if (!ReadVectorData(
          [&] {
            pdf = InterchangeFormats().NewPSDocument();
            pdf->LoadFromStream(data);
          },
          kBadVectorDataMessage))
    return false;
  if (!pdf->TheBoundingBoxValid) {
    ContourClipboardError(kBadVectorDataMessage);
    return false;
  }
  return ImportVectorContents(*this, pdf->ContentsStream(), {pdf->Left, pdf->Top, pdf->Right, pdf->Bottom}, false);
}

bool TTrueTypeFontManager::ImportImageFromClipBoard() {
  // Asked first because WithClipboardOpen raises when there is no clipboard, whereas an image
  // import then just returns false.
  if (!Clipboard()) return false;
  TBitmap bitmap;
  bool present = false;
  WithClipboardOpen([&](IClipboardAccess& clipboard) { present = clipboard.Image(bitmap); });
  if (!present || bitmap.IsEmpty()) return false;
  return TraceImportedBitmap(bitmap);
}

// The first test avoids opening the clipboard in vain; the second covers contents that changed in
// between.
bool TTrueTypeFontManager::ImportGlyphColorFromClipBoard(int32_t aGlyphIndex) {
  if (!ClipboardHasSVG()) return false;
  TMemoryStream data;
  if (!FirstClipboardFormat(*this, {kMimeSVG, kMimeInkscapeSVG}, data)) return false;
  return ImportSVGAsColorFromClipBoard(
      aGlyphIndex, std::string(reinterpret_cast<const char*>(data.Memory()), static_cast<size_t>(data.Size())));
}

// --- glyph dialogs

bool TTrueTypeFontManager::ShowAddCharacter(int32_t aCodepoint) {
  if (UnicodeBlocks().Count() == 0) {
    ContourClipboardError("Required Unicode information is missing.");
    return false;
  }
  std::vector<int32_t> chosen;
  try {
    if (!FontTools().ShowAddCharactersForm(*fFontContainer, aCodepoint, chosen)) return false;
  } catch (const EFontToolNotAvailable& e) {
    ContourClipboardError(e.what());
    return false;
  }
  TIntegerList missing;
  for (const int32_t codepoint : chosen) {
    // A character that exists without a glyph still counts as missing. A codepoint chosen twice is
    // inserted once. The result is true even if nothing was missing.
    const TCharacterContainer* character = fFontContainer->CharacterByCodepoint(codepoint);
    if (character && character->Glyph()) continue;
    if (missing.IndexOf(codepoint) < 0) missing.Add(codepoint);
  }
  if (!missing.Empty()) InsertCharacters(missing, "Insert Characters");
  return true;
}

bool TTrueTypeFontManager::CustomFormula() {
  TGlyphContainer* glyph = SingleSelectedGlyph();
  // The form starts from the selected glyph's formula, or from an empty one if no single glyph is
  // selected, and hands the edited text back in the same variable.
  std::string formula = glyph ? glyph->ToFormula() : std::string();
  try {
    if (!FontTools().ShowFormulaForm(formula)) return false;
  } catch (const EFontToolNotAvailable& e) {
    ContourClipboardError(e.what());
    return false;
  }
  return ActionGlyphCustomFormula(formula);
}

bool TTrueTypeFontManager::ShowAddColorGlyphMember(const TBaseLayerInstance& aLayerInstance, int32_t aGlyphIndex) {
  TSelectedGlyphList glyphs;
  if (!SelectCompositeGlyphMembers(aLayerInstance, glyphs, TGlyphMemberFormStyle::gmfsColorSelection, -1, nullptr) ||
      glyphs.Count() == 0)
    return false;
  AddColorMembersToGlyph(aGlyphIndex, glyphs, "Add Color Glyph Members");
  return true;
}

// --- file dialogs

bool TTrueTypeFontManager::SortGlyphsFromFile() {
  const TFontDocumentHooks& hooks = FontDocumentHooks();
  std::string fileName;
  // Without a hook or with the dialog cancelled nothing is changed. True says that a file was
  // chosen and the sorting call came back.
  if (!hooks.fChooseOpenFile ||
      !hooks.fChooseOpenFile("Sort Glyphs", "All Files (*.*)|*.*|All Text Files|*.txt|All UFO Order Files|lib.plist", 1,
                             {}, fileName))
    return false;
  PerformSortGlyphsFromFile(fileName);
  return true;
}

bool TTrueTypeFontManager::LoadPalettesFromFile() {
  const TFontDocumentHooks& hooks = FontDocumentHooks();
  std::string fileName;
  if (!hooks.fChooseOpenFile || !hooks.fChooseOpenFile("Load Palettes", "Palettes (*.cpal)|*.cpal", 1, {}, fileName))
    return false;
  // Calls the overload that takes a file name and passes on its result, whereas the save below
  // reports true once its call returns.
  return LoadPalettesFromFile(fileName);
}

bool TTrueTypeFontManager::SavePalettesToFile() {
  const TFontDocumentHooks& hooks = FontDocumentHooks();
  std::string fileName;
  if (!hooks.fChooseSaveFile || !hooks.fChooseSaveFile("Save Palettes", "Palettes (*.cpal)|*.cpal", "cpal", fileName))
    return false;
  SavePalettesToFile(fileName);
  return true;
}

}  // namespace vf
