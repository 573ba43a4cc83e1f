/*
 * Builds outline deltas between two glyph layers of equal structure and applies them, weighted, to
 * a copy of the default outline. BuildDeltas and Apply walk contours, then components, then four
 * metric entries, and a running position is all that ties a delta to its target.
 * InterpolateFromDeltas duplicates the default, lets each header add its share in place, and falls
 * back to an empty outline when one fails.
 */
#include "variation/interpolatoroutline.h"

#include <algorithm>
#include <cmath>

#include "outline/glyphlayerlist.h"
#include "variation/interpolatorheaders.h"

namespace vf {

namespace {

// BuildDeltas appends these entries last and Apply finds them by counting back from the end, so
// nothing may be added after them.
constexpr int kPhantomCount = 4;
// Component matrix deltas below this are no change.
constexpr double kMatrixEpsilon = 1e-7;

// The contours and components of an outline in delta-position order.
struct TOutlineParts {
  // The pointers lead into the outline and own nothing; they are good only while its elements stay
  // in place. Writing through them changes the outline itself.
  std::vector<TContour*> Contours;
  std::vector<TCompositeMember*> Components;

  explicit TOutlineParts(const TOutlineBase& aOutline) {
    const TOutlineElements& e = aOutline.Elements();
    // An element that is neither path nor component is passed over and takes no delta position.
    for (int32_t i = 0; i < e.Count(); ++i) {
      TOutlineElement* element = e[i];
      if (TOutlinePath* p = element->AsPath())
        Contours.push_back(&p->Contour());
      else if (TOutlineComponent* c = element->AsComponent())
        Components.push_back(&c->Component());
    }
  }
  size_t PointCount() const {
    size_t n = 0;
    for (const TContour* c : Contours) n += static_cast<size_t>(c->Count());
    return n;
  }
  bool SameStructure(const TOutlineParts& aOther) const {
    // Counts are compared contour by contour, because equal totals are not enough: contours of 4
    // and 6 points do not match contours of 6 and 4.
    if (Contours.size() != aOther.Contours.size() || Components.size() != aOther.Components.size()) return false;
    for (size_t i = 0; i < Contours.size(); ++i)
      if (Contours[i]->Count() != aOther.Contours[i]->Count()) return false;
    return true;
  }
};

// This order is the index order of a matrix record, which Apply reads back as 0 to 3.
TOutlineDeltaHeader::TMatrixDelta MatrixOf(const TCompositeMember& m) {
  return {m.xScale, m.yScale, m.scale01, m.scale10};
}

}  // namespace

// --- TOutlineDeltaHeader

bool TOutlineDeltaHeader::Useless() const {
  // The metric entries are in fDeltas as well, so a header that only widens the glyph by one unit
  // is kept. Empty lists count as still.
  const bool pointsStill = std::all_of(fDeltas.begin(), fDeltas.end(), [](const TCoordinatePoint& d) {
    return std::fabs(d.X) < 0.5 && std::fabs(d.Y) < 0.5;
  });
  const bool matricesStill = std::all_of(fTransform.begin(), fTransform.end(), [](const TMatrixDelta& m) {
    return std::all_of(m.begin(), m.end(), [](double v) { return std::fabs(v) < kMatrixEpsilon; });
  });
  return pointsStill && matricesStill;
}

bool TOutlineDeltaHeader::Apply(TBaseGlyphLayer& aGlyphOutlineLayer, bool aAllowExtrapolation) const {
  const double s = CalcAxisScalar(aGlyphOutlineLayer.GetBaseLayer()->GetTuple(), aAllowExtrapolation);
  // This test comes before the compatibility test, so an incompatible header without weight here
  // does not spoil the layer.
  if (std::fabs(s) <= varheaders::kScalarThreshold) return true;
  if (Incompatible()) return false;
  const TOutlineParts parts(aGlyphOutlineLayer.Outline());
  const size_t n = fDeltas.size();
  // The position runs on from contours to components. With 5 points and 1 component there are 10
  // deltas: 0 to 4 for the points, 5 for the offset, 6 to 9 for the metrics.
  size_t pos = 0;
  for (TContour* c : parts.Contours)
    for (int32_t i = 0; i < c->Count() && pos < n; ++i, ++pos) {
      TCoordinatePoint& p = c->Items(i)->Coordinate;
      p.X += s * fDeltas[pos].X;
      p.Y += s * fDeltas[pos].Y;
    }
  for (size_t k = 0; k < parts.Components.size(); ++k) {
    TCompositeMember& m = *parts.Components[k];
    if (pos < n) {
      m.offsetX += s * fDeltas[pos].X;
      m.offsetY += s * fDeltas[pos].Y;
      ++pos;
    }
    // Matrix records are counted per component, apart from the delta positions.
    if (k < fTransform.size()) {
      m.xScale += s * fTransform[k][0];
      m.yScale += s * fTransform[k][1];
      m.scale01 += s * fTransform[k][2];
      m.scale10 += s * fTransform[k][3];
    }
  }
  if (n >= kPhantomCount) {
    const TCoordinatePoint* ph = &fDeltas[n - kPhantomCount];
    aGlyphOutlineLayer.Metrics().VFInc(s * ph[0].X, s * ph[1].X, s * ph[2].Y, s * ph[3].Y);
  }
  return true;
}

// --- TOutlineDeltaHeaders

TOutlineDeltaHeaders::TOutlineDeltaHeaders(TGlyphLayers& aLayers)
    : TObjectVarHeaderList(aLayers.DefaultMaster() ? aLayers.DefaultMaster()->GetBaseLayer() : nullptr),
      fLayers(aLayers) {}

double TOutlineDeltaHeaders::DeltaDeviation(int b, int a, double s) const {
  const TOutlineDeltaHeader& A = (*this)[a];
  const TOutlineDeltaHeader& B = (*this)[b];
  // Header a may be longer than b, but not shorter, as the loops below run over b's entries and
  // index a with them.
  if (A.fDeltas.size() < B.fDeltas.size() || A.fTransform.size() < B.fTransform.size())
    varheaders::RaiseShortDeltas(static_cast<int>(B.fDeltas.size()), static_cast<int>(A.fDeltas.size()));
  // The result is the largest difference in one coordinate, not a distance: with s = 0.5, a = (10,
  // 4) and b = (6, 2) the answer is 1.
  double result = 0;
  for (size_t i = 0; i < B.fDeltas.size(); ++i)
    result = std::max({result, std::fabs(s * A.fDeltas[i].X - B.fDeltas[i].X),
                       std::fabs(s * A.fDeltas[i].Y - B.fDeltas[i].Y)});
  for (size_t i = 0; i < B.fTransform.size(); ++i)
    for (size_t j = 0; j < 4; ++j) result = std::max(result, std::fabs(s * A.fTransform[i][j] - B.fTransform[i][j]));
  return result;
}

bool TOutlineDeltaHeaders::InterpolateFromDeltas(TBaseGlyphLayer& aGlyphOutlineLayer,
                                                 bool aAllowExtrapolation) const {
  TGlyphLayerMaster* def = fLayers.DefaultMaster();
  if (def == &aGlyphOutlineLayer) return true;  // the default is what it is
  aGlyphOutlineLayer.DuplicateDefaultOutline_C111();
  for (const auto& h : fItems)
    if (!h->Apply(aGlyphOutlineLayer, aAllowExtrapolation)) {
      // Headers before the failing one may already have moved points and metrics, so both are
      // reset rather than left half interpolated.
      aGlyphOutlineLayer.Outline().Clear();
      if (def) aGlyphOutlineLayer.Metrics().Assign(def->Metrics());
      return false;
    }
  // Apply writes coordinates through pointers, so the element list is told once, after the last
  // header.
  aGlyphOutlineLayer.Outline().Elements().NotifyChanged();
  return true;
}

bool TOutlineDeltaHeaders::BuildDeltas(TOutlineDeltaHeader& aHeader, TBaseGlyphLayer& aBase,
                                       TBaseGlyphLayer& aPeak) {
  const TOutlineParts base(aBase.Outline()), peak(aPeak.Outline());
  // The check precedes the clearing, so a header keeps its former deltas when the answer is false.
  if (!base.SameStructure(peak)) return false;
  aHeader.fDeltas.clear();
  aHeader.fTransform.clear();
  aHeader.fDeltas.reserve(base.PointCount() + base.Components.size() + kPhantomCount);
  for (size_t c = 0; c < base.Contours.size(); ++c)
    for (int32_t i = 0; i < base.Contours[c]->Count(); ++i) {
      const TCoordinatePoint& b = base.Contours[c]->Items(i)->Coordinate;
      const TCoordinatePoint& p = peak.Contours[c]->Items(i)->Coordinate;
      aHeader.fDeltas.emplace_back(p.X - b.X, p.Y - b.Y);
    }
  for (size_t k = 0; k < base.Components.size(); ++k) {
    const TCompositeMember& b = *base.Components[k];
    const TCompositeMember& p = *peak.Components[k];
    aHeader.fDeltas.emplace_back(p.offsetX - b.offsetX, p.offsetY - b.offsetY);
    const auto mb = MatrixOf(b), mp = MatrixOf(p);
    // One record is pushed per component, even if nothing changes, so that record k belongs to
    // component k.
    aHeader.fTransform.push_back({mp[0] - mb[0], mp[1] - mb[1], mp[2] - mb[2], mp[3] - mb[3]});
  }
  const TOutlineMetrics& mb = aBase.Metrics();
  const TOutlineMetrics& mp = aPeak.Metrics();
  // Each metric uses one coordinate and leaves the other 0: widths of 500 and 560 give (60, 0).
  // Apply expects offset, width, vertical offset, height in this order.
  aHeader.fDeltas.emplace_back(mp.HorizontalOffset() - mb.HorizontalOffset(), 0);
  aHeader.fDeltas.emplace_back(mp.IntValueAW() - mb.IntValueAW(), 0);
  aHeader.fDeltas.emplace_back(0, mp.VerticalOffset() - mb.VerticalOffset());
  aHeader.fDeltas.emplace_back(0, mp.IntValueAH() - mb.IntValueAH());
  return true;
}

}  // namespace vf
