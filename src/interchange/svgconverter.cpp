#include "interchange/svgconverter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "fontdata/geometryhelpers.h"
#include "foundation/codepointnotation.h"
#include "foundation/format.h"
#include "foundation/stream.h"
#include "foundation/textconv.h"
#include "foundation/translationfiles.h"
#include "foundation/xmldocument.h"
#include "geometry/curveconversion.h"

namespace vf {

namespace {

// Work allowed per byte of the document, and for any document.
constexpr int64_t kSvgWorkPerByte = 16;
constexpr int64_t kSvgBaseWork = int64_t{1} << 20;
// What a shape element costs beyond its attributes (an ellipse makes 12 points).
constexpr int64_t kSvgShapeWork = 16;

constexpr std::string_view kSvgCommandLetters = "zmlchvsqtaZMLCHVSQTA";

bool IsSvgDigit(char c) { return c >= '0' && c <= '9'; }

// A number of the document, converted with '.' as the separator; one that
// is not finite does not convert either.
double SvgNumber(std::string_view aText) {
  const double v = TextToFloatDotSep(aText);
  if (!std::isfinite(v)) throw EConvertError("'" + std::string(aText) + "' is not a valid floating point value");
  return v;
}

// The attribute converted whole, or aDefault when the element has none.
double SvgAttribute(pugi::xml_node aElement, const char* aName, double aDefault) {
  const pugi::xml_attribute a = aElement.attribute(aName);
  return a ? SvgNumber(a.value()) : aDefault;
}

TCM SvgMatrix(double a0, double a1, double a2, double a3, double a4, double a5) {
  return {a0, a1, a2, a3, a4, a5, 0, 0, 1};
}

TCM TimesCM(const TCM& aFirst, const TCM& aSecond) {
  TCM r;
  MultiplyCM(aFirst, aSecond, r);
  return r;
}

}  // namespace

TSVGDocumentConverter::TSVGDocumentConverter() : fTransformationMatrix(kIdentityCM), fRepositionMatrix(kIdentityCM) {}

void TSVGDocumentConverter::LoadFromFile(const std::string& aFileName) {
  const std::string bytes = ReadFileLimited(aFileName, kMaxFileSize, ExceptionClassOf<ESVGConverterError>());
  LoadFromText(bytes, aFileName);
}

void TSVGDocumentConverter::LoadFromStream(TMemoryStream& aStream) {
  LoadFromText(std::string_view(reinterpret_cast<const char*>(aStream.Memory()), static_cast<size_t>(aStream.Size())),
               "The SVG data");
}

void TSVGDocumentConverter::LoadFromText(std::string_view aBytes, const std::string& aWhat) {
  fWhat = aWhat;
  // The text is UTF-8 whatever it declares; a byte-order mark and the white
  // space around the document go.
  if (aBytes.substr(0, 3) == "\xEF\xBB\xBF") aBytes.remove_prefix(3);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!aBytes.empty() && blank(aBytes.front())) aBytes.remove_prefix(1);
  while (!aBytes.empty() && blank(aBytes.back())) aBytes.remove_suffix(1);
  fBudget = kSvgBaseWork + kSvgWorkPerByte * static_cast<int64_t>(aBytes.size());
  fReferences.clear();
  fReferencesIndexed = false;
  LoadXmlDocument(fDocument, aBytes, aWhat, ExceptionClassOf<ESVGConverterError>(), TXmlDocumentType::xdtSkip);
  fRoot = fDocument.document_element();
  if (!fRoot || !SameTextAscii(fRoot.name(), "svg")) return;
  const int32_t first = fContours.Count();
  try {
    ProcessRootAttributes(fRoot);
    ProcessGroup(fRoot);
  } catch (const EConvertError& e) {
    // The number's own message, with the document it stands in.
    throw EConvertError(fWhat + ": " + e.what());
  }
  for (int32_t i = first; i < fContours.Count(); ++i)
    fContours[i]->TransMatrix(TimesCM(fRepositionMatrix, fTransformationMatrixList[static_cast<size_t>(i)].fMatrix));
  for (int32_t i = first; i < fContours.Count(); ++i)
    for (int32_t k = 0; k < fContours[i]->Count(); ++k) {
      const TCoordinatePoint& p = (*fContours[i])[k]->Coordinate;
      if (!std::isfinite(p.X) || !std::isfinite(p.Y))
        throw ESVGConverterError(SafeFormat("%s: the drawing's coordinates are out of range.", {fWhat}));
    }
}

void TSVGDocumentConverter::Spend(int64_t aUnits) {
  fBudget -= aUnits;
  if (fBudget < 0)
    throw ESVGConverterError(
        SafeFormat("%s: the drawing is too complex to import (its elements repeat each other too often).", {fWhat}));
}

// --- the document

void TSVGDocumentConverter::ProcessRootAttributes(pugi::xml_node aRoot) {
  for (pugi::xml_attribute a : aRoot.attributes()) {
    if (SameTextAscii(a.name(), "viewBox")) {
      if (fInitialCoordinateSystem == TInitialCoordinateSystem::icsBasedOnInkscapeClipboard) continue;
      fText = a.value();
      fPos = 0;
      std::array<std::string_view, 4> numbers;
      for (std::string_view& n : numbers) {
        n = NumberText();
        SkipBlanks();
        if (fPos < fText.size() && fText[fPos] == ',') ++fPos;
      }
      double height = 0;
      if (std::any_of(numbers.begin(), numbers.end(), [](std::string_view n) { return n.empty(); }) ||
          !TryTextToFloatDotSep(numbers[3], height) || !std::isfinite(height))
        continue;
      fRepositionMatrix = SvgMatrix(1, 0, 0, 0, -1, height);
      fInitialCoordinateSystem = TInitialCoordinateSystem::icsBasedOnViewBox;
    } else if (SameTextAscii(a.name(), "height")) {
      if (fInitialCoordinateSystem != TInitialCoordinateSystem::icsNone) continue;
      fText = a.value();
      fPos = 0;
      const double height = SvgNumber(NumberText());
      fRepositionMatrix = SvgMatrix(1, 0, 0, 0, -1, 0.5 * height);
      fInitialCoordinateSystem = TInitialCoordinateSystem::icsBasedOnHeight;
    }
  }
}

void TSVGDocumentConverter::ProcessGroup(pugi::xml_node aGroup) {
  for (pugi::xml_node child : aGroup.children())
    if (child.type() == pugi::node_element && SameTextAscii(child.name(), "inkscape:clipboard")) ProcessClipboard(child);
  for (pugi::xml_node child : aGroup.children())
    if (child.type() == pugi::node_element) WalkElement(child);
}

void TSVGDocumentConverter::ProcessClipboard(pugi::xml_node aElement) {
  const pugi::xml_attribute min = aElement.attribute("min"), max = aElement.attribute("max");
  if (!min || !max) return;
  fText = min.value();
  fPos = 0;
  const TCoordinatePoint low = ReadPair();
  fText = max.value();
  fPos = 0;
  const TCoordinatePoint high = ReadPair();
  fRepositionMatrix = SvgMatrix(1, 0, low.X, 0, -1, high.Y);
  fInitialCoordinateSystem = TInitialCoordinateSystem::icsBasedOnInkscapeClipboard;
}

void TSVGDocumentConverter::WalkElement(pugi::xml_node aElement) {
  if (fDepth > kMaxDepth) return;
  Spend(1);
  ++fDepth;
  const TCM saved = fTransformationMatrix;
  if (const pugi::xml_attribute t = aElement.attribute("transform")) ApplyTransform(t.value());
  const char* name = aElement.name();
  if (SameTextAscii(name, "path")) {
    ParsePathData(aElement.attribute("d").value());
  } else if (SameTextAscii(name, "rect")) {
    ProcessRect(aElement);
  } else if (SameTextAscii(name, "circle")) {
    ProcessEllipse(aElement, true);
  } else if (SameTextAscii(name, "ellipse")) {
    ProcessEllipse(aElement, false);
  } else if (SameTextAscii(name, "polygon")) {
    ProcessPolygon(aElement);
  } else if (SameTextAscii(name, "g")) {
    ProcessGroup(aElement);
  } else if (SameTextAscii(name, "use")) {
    ProcessUse(aElement);
  }
  fTransformationMatrix = saved;
  --fDepth;
}

void TSVGDocumentConverter::ApplyTransform(std::string_view aText) {
  Spend(static_cast<int64_t>(aText.size()));
  fText = aText;
  fPos = 0;
  const size_t size = fText.size();
  while (fPos < size) {
    SkipBlanksAndCommas();
    if (fPos >= size) break;
    const size_t start = fPos;
    while (fPos < size && fText[fPos] != ' ' && fText[fPos] != '(') ++fPos;
    const std::string name = fText.substr(start, fPos - start);
    fPos = std::min(fPos + 1, size);
    size_t wanted = 0;
    if (name == "matrix")
      wanted = 6;
    else if (name == "translate" || name == "scale")
      wanted = 2;
    else if (name == "rotate")
      wanted = 3;  // the angle, and the centre when it is given
    else if (name == "skewX" || name == "skewY")
      wanted = 1;
    if (wanted == 0) continue;
    std::array<double, 6> v{};
    std::array<bool, 6> read{};
    for (size_t k = 0; k < wanted; ++k) {
      if (k > 0) {
        if (fPos >= size || (fText[fPos] != ' ' && fText[fPos] != ',')) break;
        ++fPos;
      }
      v[k] = SvgNumber(NumberText());
      read[k] = true;
    }
    fPos = std::min(fPos + 1, size);
    constexpr double kDegree = std::numbers::pi / 180;
    TCM f = kIdentityCM;
    if (name == "matrix") {
      const double a = read[0] ? v[0] : 1, b = read[1] ? v[1] : 0, c = read[2] ? v[2] : 0;
      const double d = read[3] ? v[3] : 1, e = read[4] ? v[4] : 0, g = read[5] ? v[5] : 0;
      f = SvgMatrix(a, c, e, b, d, g);
    } else if (name == "translate") {
      f = SvgMatrix(1, 0, v[0], 0, 1, read[1] ? v[1] : 0);
    } else if (name == "scale") {
      f = SvgMatrix(v[0], 0, 0, 0, read[1] ? v[1] : v[0], 0);
    } else if (name == "rotate") {
      // About the centre (cx, cy) when both are given, else the origin.
      const double c = std::cos(v[0] * kDegree), s = std::sin(v[0] * kDegree);
      const double cx = read[2] ? v[1] : 0, cy = read[2] ? v[2] : 0;
      f = SvgMatrix(c, -s, cx - c * cx + s * cy, s, c, cy - s * cx - c * cy);
    } else if (v[0] > -89.9 && v[0] < 89.9) {
      (name == "skewX" ? f[1] : f[3]) = std::tan(v[0] * kDegree);
    }
    fTransformationMatrix = TimesCM(fTransformationMatrix, f);
  }
}

void TSVGDocumentConverter::ProcessUse(pugi::xml_node aElement) {
  const double x = SvgAttribute(aElement, "x", 0), y = SvgAttribute(aElement, "y", 0);
  std::string_view reference;
  for (pugi::xml_attribute a : aElement.attributes())
    if (std::string_view(a.name()) == "xlink:href" || std::string_view(a.name()) == "href") reference = a.value();
  const pugi::xml_node target = FindReference(reference);
  if (!target) return;
  fTransformationMatrix = TimesCM(fTransformationMatrix, SvgMatrix(1, 0, x, 0, 1, y));
  WalkElement(target);
}

pugi::xml_node TSVGDocumentConverter::FindReference(std::string_view aReference) {
  if (!fReferencesIndexed) {
    // Once for the document, in the order a search from the root meets the
    // elements: the direct children of each defs element, the first of an
    // id winning. The walk keeps no stack, however deep the document nests.
    fReferencesIndexed = true;
    pugi::xml_node cur = fRoot.first_child();
    while (cur) {
      if (cur.type() == pugi::node_element) {
        if (SameTextAscii(cur.name(), "defs")) {
          for (pugi::xml_node child : cur.children())
            if (child.type() == pugi::node_element)
              if (const pugi::xml_attribute id = child.attribute("id"))
                fReferences.emplace("#" + std::string(id.value()), child);
        } else if (cur.first_child()) {
          cur = cur.first_child();
          continue;
        }
      }
      while (cur && cur != fRoot && !cur.next_sibling()) cur = cur.parent();
      if (!cur || cur == fRoot) break;
      cur = cur.next_sibling();
    }
  }
  const auto found = fReferences.find(std::string(aReference));
  return found == fReferences.end() ? pugi::xml_node() : found->second;
}

void TSVGDocumentConverter::ProcessRect(pugi::xml_node aElement) {
  const double x = SvgAttribute(aElement, "x", 0), y = SvgAttribute(aElement, "y", 0);
  const double w = SvgAttribute(aElement, "width", -1), h = SvgAttribute(aElement, "height", -1);
  if (w <= 0 || h <= 0) return;
  // The corner radii: one that is missing, "auto" or negative takes the
  // other's value; each is at most half the side it rounds.
  auto radius = [aElement](const char* aName) {
    const pugi::xml_attribute a = aElement.attribute(aName);
    if (!a || std::string_view(a.value()) == "auto") return -1.0;
    return SvgNumber(a.value());
  };
  double rx = radius("rx"), ry = radius("ry");
  if (rx < 0) rx = ry;
  if (ry < 0) ry = rx;
  rx = std::min(std::max(rx, 0.0), w / 2);
  ry = std::min(std::max(ry, 0.0), h / 2);
  Spend(kSvgShapeWork);
  TContour& c = NewContour();
  if (rx <= 0 || ry <= 0) {
    c.AddNewPointDouble(x, y, true);
    c.AddNewPointDouble(x + w, y, true);
    c.AddNewPointDouble(x + w, y + h, true);
    c.AddNewPointDouble(x, y + h, true);
    return;
  }
  // The same way round as the square rectangle, from the end of the top
  // left corner; each corner a quarter ellipse as AsEllipse draws one.
  constexpr double kKappa = 0.5522847498307936;
  const double kx = kKappa * rx, ky = kKappa * ry, r = x + w, b = y + h;
  auto line = [&c](double aX, double aY) {
    if (c.Count() > 0) {
      const TCoordinatePoint& last = c[c.Count() - 1]->Coordinate;
      if (last.X == aX && last.Y == aY) return;
    }
    c.AddNewPointDouble(aX, aY, true);
  };
  auto corner = [&c](double aX1, double aY1, double aX2, double aY2) {
    c.AddNewPointDouble(aX1, aY1, false);
    c.AddNewPointDouble(aX2, aY2, false);
  };
  line(x + rx, y);
  line(r - rx, y);
  corner(r - rx + kx, y, r, y + ry - ky);
  line(r, y + ry);
  line(r, b - ry);
  corner(r, b - ry + ky, r - rx + kx, b);
  line(r - rx, b);
  line(x + rx, b);
  corner(x + rx - kx, b, x, b - ry + ky);
  line(x, b - ry);
  line(x, y + ry);
  corner(x, y + ry - ky, x + rx - kx, y);
}

void TSVGDocumentConverter::ProcessEllipse(pugi::xml_node aElement, bool aCircle) {
  const double cx = SvgAttribute(aElement, "cx", 0), cy = SvgAttribute(aElement, "cy", 0);
  const double rx = SvgAttribute(aElement, aCircle ? "r" : "rx", 0);
  const double ry = aCircle ? rx : SvgAttribute(aElement, "ry", 0);
  if (rx <= 0 || ry <= 0) return;
  Spend(kSvgShapeWork);
  NewContour().AsEllipse(cx, cy, rx, ry);
}

void TSVGDocumentConverter::ProcessPolygon(pugi::xml_node aElement) {
  const pugi::xml_attribute points = aElement.attribute("points");
  if (!points) return;
  fText = points.value();
  fPos = 0;
  Spend(static_cast<int64_t>(fText.size()));
  TContour& c = NewContour();
  c.AddNewCoordinatePoint(ReadPair(), true);
  while (AtNumber()) {
    Spend(1);
    c.AddNewCoordinatePoint(ReadPair(), true);
  }
  c.DeleteLastPointIfEqualToFirst();
  fCurrentContour = nullptr;
  fCurrentContourClosed = false;
}

// --- path data

void TSVGDocumentConverter::ParsePathData(std::string aText) {
  for (char& c : aText)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  Spend(static_cast<int64_t>(aText.size()));
  fText = std::move(aText);
  fPos = 0;
  fPrevCommand = '-';
  fCurrentContour = nullptr;
  fCurrentContourClosed = false;
  size_t before = std::string::npos;
  while (fPos < fText.size() && fPos != before) {
    before = fPos;
    SkipBlanks();
    const size_t start = fPos;
    while (fPos < fText.size() && kSvgCommandLetters.find(fText[fPos]) != std::string_view::npos) ++fPos;
    const std::string run = fText.substr(start, fPos - start);
    for (char command : run) {
      ExecuteCommand(command);
      fPrevCommand = command;
    }
  }
  if (fCurrentContour) {
    fCurrentContour->DeleteLastPointIfEqualToFirst();
    fCurrentContour->DeleteLastPointIfEqualToFirst();
  }
  fCurrentContour = nullptr;
  fCurrentContourClosed = false;
}

bool TSVGDocumentConverter::ExecuteCommand(char aCommand) {
  const bool relative = aCommand >= 'a' && aCommand <= 'z';
  const char upper = relative ? static_cast<char>(aCommand - 'a' + 'A') : aCommand;
  auto offset = [relative](TCoordinatePoint p, const TCoordinatePoint& aBase) {
    if (relative) {
      p.X += aBase.X;
      p.Y += aBase.Y;
    }
    return p;
  };
  auto point = [this](const TCoordinatePoint& p, bool aOnCurve) {
    Spend(1);
    DrawingContour().AddNewCoordinatePoint(p, aOnCurve);
  };
  auto cubic = [this](const TBezierCubic& aCubic) {
    Spend(3);
    DrawingContour().AddCubic(aCubic);
  };
  // A repetition of the letter counts as the command executed last.
  auto repeat = [this, aCommand] {
    fPrevCommand = aCommand;
    return AtNumber();
  };
  switch (upper) {
    case 'M': {
      TCoordinatePoint p = offset(ReadPair(), CurrentPoint());
      Spend(1);
      NewContour().AddNewCoordinatePoint(p, true);
      while (AtNumber()) point(offset(ReadPair(), CurrentPoint()), true);
      return true;
    }
    case 'L':
      do point(offset(ReadPair(), CurrentPoint()), true);
      while (repeat());
      return true;
    case 'H':
    case 'V':
      do {
        TCoordinatePoint p = CurrentPoint();
        const double v = ReadNumber();
        double& changed = upper == 'H' ? p.X : p.Y;
        changed = relative ? changed + v : v;
        point(p, true);
      } while (repeat());
      return true;
    case 'C':
      do {
        const TCoordinatePoint base = CurrentPoint();
        const TCoordinatePoint c1 = offset(ReadPair(), base), c2 = offset(ReadPair(), base);
        cubic({base, c1, c2, offset(ReadPair(), base)});
      } while (repeat());
      return true;
    case 'S':
      do {
        const TCoordinatePoint base = CurrentPoint();
        TCoordinatePoint c1 = base;
        if (std::string_view("CScs").find(fPrevCommand) != std::string_view::npos && fCurrentContour &&
            fCurrentContour->Count() > 2) {
          const TCoordinatePoint& before = (*fCurrentContour)[fCurrentContour->Count() - 2]->Coordinate;
          c1 = {2 * base.X - before.X, 2 * base.Y - before.Y};
        }
        const TCoordinatePoint c2 = offset(ReadPair(), base);
        cubic({base, c1, c2, offset(ReadPair(), base)});
      } while (repeat());
      return true;
    case 'Q':
      do {
        const TCoordinatePoint base = CurrentPoint();
        const TCoordinatePoint control = offset(ReadPair(), base);
        TBezierCubic c;
        QuadToCubicBezier(base, control, offset(ReadPair(), base), c);
        cubic(c);
      } while (repeat());
      return true;
    case 'T':
      do {
        const TCoordinatePoint base = CurrentPoint();
        TCoordinatePoint control = base;
        if (std::string_view("QTqt").find(fPrevCommand) != std::string_view::npos && fCurrentContour &&
            fCurrentContour->Count() > 2) {
          const TCoordinatePoint& c2 = (*fCurrentContour)[fCurrentContour->Count() - 2]->Coordinate;
          const TCoordinatePoint previous{(3 * c2.X - base.X) / 2, (3 * c2.Y - base.Y) / 2};
          control = {2 * base.X - previous.X, 2 * base.Y - previous.Y};
        }
        TBezierCubic c;
        QuadToCubicBezier(base, control, offset(ReadPair(), base), c);
        cubic(c);
      } while (repeat());
      return true;
    case 'A':
      do {
        const TCoordinatePoint base = CurrentPoint();
        const TCoordinatePoint radii = ReadPair();
        const double rotation = ReadNumber();
        const bool largeArc = ReadFlag(), sweep = ReadFlag();
        Arc(offset(ReadPair(), base), radii.X, radii.Y, rotation, largeArc, sweep);
      } while (repeat());
      return true;
    case 'Z':
      if (fCurrentContour) {
        fCurrentContour->DeleteLastPointIfEqualToFirst();
        fCurrentContourClosed = true;
      }
      return true;
    default: return false;
  }
}

void TSVGDocumentConverter::Arc(TCoordinatePoint aEnd, double aRX, double aRY, double aRotation, bool aLargeArc,
                                bool aSweep) {
  // The conversion from end points to centre and angles, in single precision.
  const TCoordinatePoint start = CurrentPoint();
  const float x1 = static_cast<float>(start.X), y1 = static_cast<float>(start.Y);
  const float x2 = static_cast<float>(aEnd.X), y2 = static_cast<float>(aEnd.Y);
  if (std::hypot(x1 - x2, y1 - y2) < 0.0001f) return;
  float rx = std::fabs(static_cast<float>(aRX)), ry = std::fabs(static_cast<float>(aRY));
  // A zero radius draws a straight line to the end point.
  auto line = [&] {
    Spend(1);
    DrawingContour().AddNewCoordinatePoint(aEnd, true);
  };
  if (!(rx > 0) || !(ry > 0)) return line();
  const float phi = static_cast<float>(aRotation * std::numbers::pi / 180);
  const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  const float dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  const float x1p = cosPhi * dx + sinPhi * dy, y1p = -sinPhi * dx + cosPhi * dy;
  const float lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const float sign = aLargeArc == aSweep ? -1.0f : 1.0f;
  const float rx2 = rx * rx, ry2 = ry * ry;
  const float denominator = rx2 * y1p * y1p + ry2 * x1p * x1p;
  float t = denominator > 0 ? (rx2 * ry2 - rx2 * y1p * y1p - ry2 * x1p * x1p) / denominator : 0;
  if (!(t > 0)) t = 0;
  const float cxp = sign * std::sqrt(t) * rx * y1p / ry, cyp = -sign * std::sqrt(t) * ry * x1p / rx;
  const float cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2, cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
  const float ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry, vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
  const float lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (!(lu > 0) || !(lv > 0)) return line();
  auto clamped = [](float c) { return std::clamp(c, -1.0f, 1.0f); };
  float theta1 = std::acos(clamped(ux / lu));
  if (uy < 0) theta1 = -theta1;
  float delta = std::acos(clamped((ux * vx + uy * vy) / (lu * lv)));
  if (ux * vy - vx * uy < 0) delta = -delta;
  constexpr float kTurn = static_cast<float>(2 * std::numbers::pi);
  if (!aSweep && delta > 0) delta -= kTurn;
  if (aSweep && delta < 0) delta += kTurn;

  // The arc around the origin in quarter turns, then placed and appended.
  constexpr double kFullTurn = 2 * std::numbers::pi;
  double alpha = theta1 - kFullTurn * std::trunc(theta1 / kFullTurn);
  const double sweep = std::clamp(static_cast<double>(delta), -kFullTurn, kFullTurn);
  if (std::fabs(sweep) < 1e-10) return;
  const double quarter = std::copysign(std::numbers::pi / 2, sweep);
  const double crx = rx, cry = ry, ccx = cx, ccy = cy, cp = cosPhi, sp = sinPhi;
  TContour& contour = DrawingContour();
  auto segment = [&](double aFrom, double aSweepOf) {
    const double h = aSweepOf / 2, cosH = std::cos(h), sinH = std::sin(h);
    const double k = 4.0 / 3.0 * (1 - cosH), m = sinH - cosH * k / sinH;
    const std::array<TCoordinatePoint, 3> unit{{{cosH + k, -m}, {cosH + k, m}, {cosH, sinH}}};
    const double ca = std::cos(aFrom + h), sa = std::sin(aFrom + h);
    for (size_t i = 0; i < unit.size(); ++i) {
      const double x = crx * (unit[i].X * ca - unit[i].Y * sa), y = cry * (unit[i].X * sa + unit[i].Y * ca);
      Spend(1);
      contour.AddNewPointDouble(cp * x - sp * y + ccx, sp * x + cp * y + ccy, i == 2);
    }
  };
  double swept = 0;
  while (std::fabs(swept + quarter) < std::fabs(sweep) - 0.01) {
    segment(alpha, quarter);
    alpha += quarter;
    swept += quarter;
  }
  segment(alpha, sweep - swept);
  // The arc ends where the command says, not where single precision puts it,
  // so that relative commands after it do not drift.
  contour[contour.Count() - 1]->Coordinate = aEnd;
}

// --- number readers

void TSVGDocumentConverter::SkipBlanks() {
  while (fPos < fText.size() && fText[fPos] == ' ') ++fPos;
}

void TSVGDocumentConverter::SkipBlanksAndCommas() {
  while (fPos < fText.size() && (fText[fPos] == ' ' || fText[fPos] == ',')) ++fPos;
}

bool TSVGDocumentConverter::AtNumber() const {
  if (fPos >= fText.size()) return false;
  const char c = fText[fPos];
  return IsSvgDigit(c) || c == '-' || c == '.';
}

std::string_view TSVGDocumentConverter::NumberText() {
  SkipBlanks();
  const size_t start = fPos;
  bool dot = false;
  for (; fPos < fText.size(); ++fPos) {
    const char c = fText[fPos];
    if (IsSvgDigit(c) || c == 'e') continue;
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    if (c == '-' && (fPos == start || fText[fPos - 1] == 'e')) continue;
    break;
  }
  return std::string_view(fText).substr(start, fPos - start);
}

double TSVGDocumentConverter::ReadNumber() {
  const double v = SvgNumber(NumberText());
  SkipBlanks();
  return v;
}

bool TSVGDocumentConverter::ReadFlag() {
  // A flag is the one character 0 or 1, so that optimizers may write the two
  // flags and the number after them without blanks ("0 01.5 2").
  SkipBlanksAndCommas();
  if (fPos < fText.size() && (fText[fPos] == '0' || fText[fPos] == '1')) return fText[fPos++] == '1';
  return SvgNumber(NumberText()) == 1;
}

TCoordinatePoint TSVGDocumentConverter::ReadPair() {
  SkipBlanksAndCommas();
  const double x = SvgNumber(NumberText());
  SkipBlanksAndCommas();
  const double y = SvgNumber(NumberText());
  SkipBlanksAndCommas();
  return {x, y};
}

// --- contours

TContour& TSVGDocumentConverter::NewContour() {
  fCurrentContour = fContours.Add(std::make_unique<TContour>(TBezierCurve::bcCubicCFF));
  fTransformationMatrixList.push_back({fTransformationMatrix});
  fCurrentContourClosed = false;
  return *fCurrentContour;
}

TContour& TSVGDocumentConverter::DrawingContour() {
  if (fCurrentContour && !fCurrentContourClosed) return *fCurrentContour;
  // A drawing command after a close (or before any move) starts a new
  // sub-path at the current point, as SVG viewers draw it.
  const TCoordinatePoint start = CurrentPoint();
  NewContour().AddNewCoordinatePoint(start, true);
  return *fCurrentContour;
}

TCoordinatePoint TSVGDocumentConverter::CurrentPoint() const {
  if (!fCurrentContour || fCurrentContour->Count() == 0) return {};
  return (*fCurrentContour)[fCurrentContourClosed ? 0 : fCurrentContour->Count() - 1]->Coordinate;
}

}  // namespace vf
