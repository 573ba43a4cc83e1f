#include "interchange/ufo/ufoglyphoutlines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "geometry/contour.h"
#include "outline/anchorclasses.h"
#include "outline/glyphanchors.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlineelements.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// A ligature anchor names its component; more components than this are
// refused, since each one below the named is stored as an empty anchor.
constexpr int32_t kMaxLigatureComponents = 64;

int32_t RoundedCoordinate(double aValue) {
  // The readers keep coordinates within 32 bits.
  return static_cast<int32_t>(std::nearbyint(aValue));
}

int16_t AnchorCoordinate(double aValue) {
  const double r = std::nearbyint(aValue);
  return static_cast<int16_t>(std::clamp(r, double{std::numeric_limits<int16_t>::min()},
                                         double{std::numeric_limits<int16_t>::max()}));
}

// A class name in double quotes without them (the writer quotes names that
// UFO compilers would read a component number in); others as they are.
std::string Unquoted(const std::string& aName) {
  if (aName.size() >= 2 && aName.front() == '"' && aName.back() == '"' &&
      aName.find('"', 1) == aName.size() - 1)
    return aName.substr(1, aName.size() - 2);
  return aName;
}

// The parts of an anchor name: split at '_' and blanks, a part in double
// quotes kept whole.
std::vector<std::string> AnchorNameParts(const std::string& aName) {
  std::vector<std::string> parts;
  std::string part;
  bool quoted = false;
  for (size_t i = 0; i < aName.size(); ++i) {
    const char c = aName[i];
    if (quoted) {
      if (c == '"')
        quoted = false;
      else
        part += c;
    } else if (c == '"' && part.empty()) {
      quoted = true;
    } else if (c == '_' || c == ' ') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return parts;
}

// A whole number above 0, else 0.
int32_t PositiveWholeNumber(const std::string& aText) {
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(aText.data(), aText.data() + aText.size(), n, 10);
  if (aText.empty() || aText[0] == '-' || aText[0] == '+' || ec != std::errc() || end != aText.data() + aText.size())
    return 0;
  return n > 0 ? n : 0;
}

// The element list the parts of a glyph go to: its default-master outline,
// or its mask in the background pass; nullptr without a layer.
TOutlineElements* TargetElements(TUFOGlyphOutlines& aRoot, int32_t aGlyphIndex) {
  if (!aRoot.fFontContainer.ValidGlyphId(aGlyphIndex)) return nullptr;
  TGlyphLayerMaster* layer = aRoot.fFontContainer[aGlyphIndex]->Layers().DefaultMaster();
  if (!layer) return nullptr;
  return aRoot.fIsBackground ? &layer->Mask().Outline().Elements() : &layer->Outline().Elements();
}

}  // namespace

// --- points

int32_t TUFOPointList::OffCurveSequenceBefore(int32_t aIndex) const {
  const int32_t count = static_cast<int32_t>(size());
  int32_t sequence = 0;
  for (int32_t k = 1; k < count; ++k) {
    const int32_t i = ((aIndex - k) % count + count) % count;
    if ((*this)[static_cast<size_t>(i)].tp != UFOPointType::ufo_pt_offcurve) break;
    ++sequence;
  }
  return sequence;
}

// --- contours

void TUFOGlyphContour::Prepare() {
  fBezierCurves = 0;
  bool allOffCurve = true;
  for (int32_t i = 0; i < static_cast<int32_t>(fPoints.size()); ++i) {
    const UFOPointType tp = fPoints[static_cast<size_t>(i)].tp;
    if (tp != UFOPointType::ufo_pt_offcurve) allOffCurve = false;
    if (tp == UFOPointType::ufo_pt_curve) {
      const int32_t before = fPoints.OffCurveSequenceBefore(i);
      if (before == 1) fBezierCurves |= kUFOQuadratic;
      if (before == 2) fBezierCurves |= kUFOCubic;
    } else if (tp == UFOPointType::ufo_pt_qcurve) {
      fBezierCurves |= kUFOQuadratic;
    }
  }
  if (allOffCurve) fBezierCurves |= kUFOQuadratic;
}

void TUFOGlyphContour::AddToGlyph(int32_t aGlyphIndex) {
  if (fPoints.size() == 1 && fPoints[0].tp == UFOPointType::ufo_pt_move) {
    // A GLIF 1 anchor.
    if (!Root.fIsBackground) Root.ImportAnchor(aGlyphIndex, fPoints[0].name, fPoints[0].x, fPoints[0].y);
    return;
  }
  if (TOutlineElements* elements = TargetElements(Root, aGlyphIndex)) AddToElements(*elements);
}

void TUFOGlyphContour::AddToElements(TOutlineElements& aElements) {
  if (fPoints.empty()) return;
  if ((fBezierCurves & kUFOQuadratic) && (fBezierCurves & kUFOCubic)) RaiseError("Unsupported mixed curves in contour");
  const TBezierCurve kind = (fBezierCurves & kUFOQuadratic) ? TBezierCurve::bcQuadraticTTF
                            : (fBezierCurves & kUFOCubic)   ? TBezierCurve::bcCubicCFF
                                                            : Root.fPreferredBezierCurve;
  TContour& contour = aElements.AddPath(kind)->Contour();
  contour.SetClosed(fPoints[0].tp != UFOPointType::ufo_pt_move);
  for (const TUFOPoint& p : fPoints)
    contour.AddNewPoint(RoundedCoordinate(p.x), RoundedCoordinate(p.y), p.tp != UFOPointType::ufo_pt_offcurve);
}

// --- components

bool TUFOGlyphComponent::IsReady() const { return GlyphOutline && GlyphOutline->Processed; }

void TUFOGlyphComponent::AddToGlyph(int32_t aGlyphIndex) {
  TOutlineElements* elements = TargetElements(Root, aGlyphIndex);
  if (!elements) return;
  AddToElements(*elements);
  // Masks hold contours only.
  if (Root.fIsBackground) elements->DecomposeElement(elements->Count() - 1);
}

void TUFOGlyphComponent::AddToElements(TOutlineElements& aElements) {
  if (!GlyphOutline || !Root.fFontContainer.ValidGlyphId(GlyphOutline->fGlyphIndex)) return;
  TCompositeMember& member = aElements.AddComponent()->Component();
  member.SetGlyph(Root.fFontContainer[GlyphOutline->fGlyphIndex]);
  member.xScale = xScale;
  member.yScale = yScale;
  member.scale01 = xyScale;
  member.scale10 = yxScale;
  member.offsetX = xOffset;
  member.offsetY = yOffset;
}

// --- one glyph's record

TUFOGlyphComponent& TUFOGlyphOutline::AddComponent() {
  auto part = std::make_unique<TUFOGlyphComponent>(Parent);
  TUFOGlyphComponent& added = *part;
  fParts.push_back(std::move(part));
  return added;
}

TUFOGlyphContour& TUFOGlyphOutline::AddContour() {
  auto part = std::make_unique<TUFOGlyphContour>(Parent);
  TUFOGlyphContour& added = *part;
  fParts.push_back(std::move(part));
  return added;
}

void TUFOGlyphOutline::AddToContours(TOutlineElements& aElements) {
  for (const auto& part : fParts) part->AddToElements(aElements);
}

void TUFOGlyphOutline::PreProcess() {
  fBezierCurves = 0;
  for (const auto& part : fParts) {
    part->Prepare();
    fBezierCurves |= part->fBezierCurves;
  }
}

bool TUFOGlyphOutline::TryProcessing() {
  for (const auto& part : fParts)
    if (!part->IsReady()) return false;
  // A record without a glyph (a background glyph the font lacks) has nothing to build.
  if (Parent.fFontContainer.ValidGlyphId(fGlyphIndex)) {
    for (const auto& part : fParts) part->AddToGlyph(fGlyphIndex);
    if (!Parent.fIsBackground)
      if (TGlyphLayerMaster* layer = Parent.fFontContainer[fGlyphIndex]->Layers().DefaultMaster()) {
        if (AdvanceWidth > 0) layer->Metrics().InitAW(AdvanceWidth);
        if (AdvanceHeight > 0) layer->Metrics().InitAH(AdvanceHeight);
      }
  }
  Processed = true;
  return true;
}

// --- the layer's records

void TUFOGlyphOutlines::Clear() {
  fItems.clear();
  fNameIndex.clear();
  fNameIndexValid = false;
}

void TUFOGlyphOutlines::Init(int32_t aCount) {
  fItems.reserve(fItems.size() + static_cast<size_t>(std::max(aCount, 0)));
  for (int32_t i = 0; i < aCount; ++i) {
    fItems.push_back(std::make_unique<TUFOGlyphOutline>(*this));
    fItems.back()->fRecordIndex = Count() - 1;
  }
  fNameIndexValid = false;
}

int32_t TUFOGlyphOutlines::IndexByName(const std::string& aName) {
  if (!fNameIndexValid) {
    fNameIndex.clear();
    for (int32_t i = 0; i < Count(); ++i) {
      const int32_t glyph = (*this)[i].fGlyphIndex;
      if (fFontContainer.ValidGlyphId(glyph)) fNameIndex.emplace_back(fFontContainer[glyph]->Name(), i);
    }
    std::stable_sort(fNameIndex.begin(), fNameIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    fNameIndexValid = true;
  }
  const auto it = std::lower_bound(fNameIndex.begin(), fNameIndex.end(), aName,
                                   [](const auto& entry, const std::string& name) { return entry.first < name; });
  return it != fNameIndex.end() && it->first == aName ? it->second : -1;
}

void TUFOGlyphOutlines::PreProcess() {
  for (const auto& record : fItems) record->PreProcess();
  if (fBezierCurveIsKnown) return;
  for (const auto& record : fItems)
    if (record->fBezierCurves != 0) {
      fPreferredBezierCurve =
          (record->fBezierCurves & kUFOQuadratic) ? TBezierCurve::bcQuadraticTTF : TBezierCurve::bcCubicCFF;
      return;
    }
}

int32_t TUFOGlyphOutlines::ProcessOutlines() {
  // A pass visits the records in order and builds each whose referenced
  // records are built. So a record is built in the pass after the latest of
  // its references, or in the same pass when that reference comes earlier in
  // the list: its pass number follows from theirs in dependency order.
  const int32_t count = Count();
  std::vector<std::vector<int32_t>> users(static_cast<size_t>(count));
  std::vector<int32_t> waiting(static_cast<size_t>(count), 0);
  std::vector<int32_t> pass(static_cast<size_t>(count), 0);
  std::vector<int32_t> ready;
  for (int32_t i = 0; i < count; ++i) {
    TUFOGlyphOutline& record = (*this)[i];
    if (record.Processed) continue;
    for (const auto& part : record.fParts) {
      const auto* component = dynamic_cast<const TUFOGlyphComponent*>(part.get());
      if (!component || !component->GlyphOutline || component->GlyphOutline->Processed) continue;
      const int32_t referenced = component->GlyphOutline->fRecordIndex;
      users[static_cast<size_t>(referenced)].push_back(i);
      ++waiting[static_cast<size_t>(i)];
    }
    if (waiting[static_cast<size_t>(i)] == 0) ready.push_back(i);
  }
  // Dependency order, with the pass numbers.
  std::vector<int32_t> order;
  for (size_t next = 0; next < ready.size(); ++next) {
    const int32_t r = ready[next];
    order.push_back(r);
    for (int32_t user : users[static_cast<size_t>(r)]) {
      const int32_t after = pass[static_cast<size_t>(r)] + (r < user ? 0 : 1);
      pass[static_cast<size_t>(user)] = std::max(pass[static_cast<size_t>(user)], after);
      if (--waiting[static_cast<size_t>(user)] == 0) ready.push_back(user);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return pass[static_cast<size_t>(a)] != pass[static_cast<size_t>(b)]
               ? pass[static_cast<size_t>(a)] < pass[static_cast<size_t>(b)]
               : a < b;
  });
  int32_t built = 0;
  for (int32_t r : order) {
    fBuilding = r;
    if ((*this)[r].TryProcessing()) ++built;
  }
  fBuilding = -1;
  return built;
}

void TUFOGlyphOutlines::ImportAnchor(int32_t aGlyphIndex, const std::string& aName, double aX, double aY) {
  if (!fFontContainer.ValidGlyphId(aGlyphIndex)) return;
  TGlyphContainer& glyph = *fFontContainer[aGlyphIndex];
  std::string className = aName;
  int32_t componentIndex = 0;
  bool mark = false;
  TGlyphAnchors& anchors = fFontContainer.GlyphAnchors();
  TAnchorClass* anchorClass = nullptr;
  if (aName == "entry" || aName == "exit") {
    // Cursive attachment: entry sets carry the mark flag, exit sets not.
    anchorClass = &anchors.AnchorClasses().EntryExitClass();
    mark = aName == "entry";
  } else if (aName.empty()) {
    className = "noname";
  } else if (aName == "_") {
    className = "noname";
    mark = true;
  } else if (aName[0] == '_') {
    className = Unquoted(aName.substr(1));
    mark = true;
  } else {
    const std::vector<std::string> parts = AnchorNameParts(aName);
    const int32_t n = parts.size() >= 3 && parts[parts.size() - 2] == "ligComponent"
                          ? PositiveWholeNumber(parts.back())
                          : 0;
    if (n > 0) {
      if (n > kMaxLigatureComponents)
        RaiseError("Too many ligature components in anchor '%s' (at most %d)", {aName, kMaxLigatureComponents});
      className.clear();
      for (size_t i = 0; i + 2 < parts.size(); ++i) className += (i > 0 ? "_" : "") + parts[i];
      componentIndex = n - 1;
      if (n > 1) {
        glyph.SetOTType(TGlyphOpenTypeType::gotLigature);
        if (glyph.LigaCompCount() < n) glyph.SetLigaCompCount(n);
      }
    } else {
      className = Unquoted(aName);
    }
  }
  if (!anchorClass) anchorClass = &anchors.AnchorClasses().ForceClass(className);
  TOTGPOSAnchor& anchor = anchors.ForceAnchor(&glyph, anchorClass, mark, componentIndex,
                                              fFontContainer.FontMasters().DefaultMaster());
  anchor.fXCoord = AnchorCoordinate(aX);
  anchor.fYCoord = AnchorCoordinate(aY);
  glyph.AnchorsChanged();
  fFontContainer.AnchorsChanged();
}

}  // namespace vf
