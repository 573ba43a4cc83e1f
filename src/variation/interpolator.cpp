/*
 * Turns values stored at masters into variation headers, and sums weighted headers back into
 * values at a requested location. Prepare drives the build through virtual steps: a derived class
 * collects its masters, FindMasterRegion picks a region for each non-default one, and
 * AddMasterHeader stores what the headers so far fail to predict. The growing header list is
 * therefore both result and input of the build, which makes the order of masters matter. Generate
 * later runs the same summing with extrapolation allowed, starting from the default's values.
 */
#include "variation/interpolator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "foundation/performancemanager.h"
#include "foundation/rounding.h"
#include "outline/glyphlayerlist.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Coordinates compare within this tolerance when regions are searched.
constexpr double kRegionEpsilon = 1e-7;

// Same and Below share the tolerance so that they do not both hold for one pair: 0.5 and
// 0.50000005 count as one position, and neither is below the other.
bool Same(double a, double b) { return std::fabs(a - b) <= kRegionEpsilon; }
bool Below(double a, double b) { return a < b - kRegionEpsilon; }

// The score and squared distance of the master pair (p, q) as the region
// around m, or false when the pair does not span a region around m.
bool ScorePair(const TVarTuple& m, const TVarTuple& p, const TVarTuple& q, int& aScore, double& aDistance) {
  // Both outputs are running sums. After a false return they may hold a partial result, so the
  // caller must ignore them.
  aScore = 0;
  aDistance = 0;
  if (p.Count() < m.Count() || q.Count() < m.Count()) return false;
  for (int i = 0; i < m.Count(); ++i) {
    const double mi = m[i], pi = p[i], qi = q[i];
    // An axis on which the master sits at the default must be at the default in both ends too, and
    // adds nothing to the score. For m = (0.5, 0) the pair (0, 0) and (1, 0) passes, while (0, 0)
    // and (1, 1) is rejected.
    if (Same(mi, 0)) {
      if (!Same(pi, 0) || !Same(qi, 0)) return false;
      continue;
    }
    // a pair straddling the default
    if ((Below(pi, 0) && Below(0, qi)) || (Below(0, pi) && Below(qi, 0))) return false;
    // An end lying on m scores 2, two ends away from m score 3, and both on m is no region. For m
    // = 0.5 the pair (0, 1) scores 3 and the pair (0, 0.5) scores 2, so a region that encloses the
    // master is preferred.
    if (Same(pi, mi)) {
      if (Same(qi, mi)) return false;
      aScore += 2;
    } else {
      aScore += Same(qi, mi) ? 2 : 3;
      // both on the same side of m
      if ((Below(mi, pi) && Below(mi, qi)) || (Below(pi, mi) && Below(qi, mi))) return false;
    }
    // Serves only to break ties between equal scores. For m = 1 the pair (0, 1) gives 1 and the
    // pair (0.5, 1) gives 0.25.
    aDistance += (mi - pi) * (mi - pi) + (mi - qi) * (mi - qi);
  }
  // A tuple of zeros passes with score 0 when both ends lie at the origin too.
  return true;
}

// The contours and components of an outline in delta-position order.
struct TOutlineParts {
  // Both lists borrow pointers from the outline's elements, so they are valid only while that
  // outline stays unchanged.
  std::vector<TContour*> Contours;
  std::vector<TCompositeMember*> Components;

  // Sorts mixed elements into two lists, each in outline order. A path, a component and another
  // path give two contours and one component, which lets points be written before component
  // offsets whatever the mix.
  explicit TOutlineParts(const TOutlineBase& aOutline) {
    const TOutlineElements& e = aOutline.Elements();
    for (int32_t i = 0; i < e.Count(); ++i) {
      if (TOutlinePath* p = e[i]->AsPath())
        Contours.push_back(&p->Contour());
      else if (TOutlineComponent* c = e[i]->AsComponent())
        Components.push_back(&c->Component());
    }
  }
  // Compares the number of contours, of components and of points in each contour. Point types and
  // the glyphs that components refer to are not looked at.
  bool SameStructure(const TOutlineParts& aOther) const {
    if (Contours.size() != aOther.Contours.size() || Components.size() != aOther.Components.size()) return false;
    for (size_t i = 0; i < Contours.size(); ++i)
      if (Contours[i]->Count() != aOther.Contours[i]->Count()) return false;
    return true;
  }
};

// The header's deltas as aPeak - aBase: points, component offsets, phantom
// points (origin, advance width, top line, and the bottom point, which gvar
// places an advance height below the top line), and a matrix record per
// component; false when the two outlines differ in structure.
bool BuildOutlineDeltas(TTupleVariationHeader& aHeader, const TBaseGlyphLayer& aBase, const TBaseGlyphLayer& aPeak) {
  const TOutlineParts base(aBase.Outline()), peak(aPeak.Outline());
  if (!base.SameStructure(peak)) return false;
  // Reached only once the structures match, so a false return leaves the header untouched. An
  // outline with one contour of 4 points and one component yields 4 + 1 + 4 = 9 deltas and one
  // matrix record.
  aHeader.fDeltas.Clear();
  aHeader.fTransform.clear();
  for (size_t c = 0; c < base.Contours.size(); ++c)
    for (int32_t i = 0; i < base.Contours[c]->Count(); ++i) {
      const TCoordinatePoint& b = base.Contours[c]->Items(i)->Coordinate;
      const TCoordinatePoint& p = peak.Contours[c]->Items(i)->Coordinate;
      aHeader.fDeltas.AddDelta(p.X - b.X, p.Y - b.Y);
    }
  for (size_t k = 0; k < base.Components.size(); ++k) {
    const TCompositeMember& b = *base.Components[k];
    const TCompositeMember& p = *peak.Components[k];
    aHeader.fDeltas.AddDelta(p.offsetX - b.offsetX, p.offsetY - b.offsetY);
    // Record k belongs to component k. These are differences, so an unchanged scale is stored as
    // 0, not 1.
    aHeader.fTransform.push_back(
        {p.xScale - b.xScale, p.yScale - b.yScale, p.scale01 - b.scale01, p.scale10 - b.scale10});
  }
  const TOutlineMetrics& mb = aBase.Metrics();
  const TOutlineMetrics& mp = aPeak.Metrics();
  aHeader.fDeltas.AddDelta(mp.HorizontalOffset() - mb.HorizontalOffset(), 0);
  aHeader.fDeltas.AddDelta(mp.IntValueAW() - mb.IntValueAW(), 0);
  aHeader.fDeltas.AddDelta(0, mp.VerticalOffset() - mb.VerticalOffset());
  // The bottom is top minus height on each side. With a base top of 880 and height of 1000 it is
  // at -120; a peak with top 880 and height 1100 puts it at -220, so the delta is -100.
  aHeader.fDeltas.AddDelta(0, (mp.VerticalOffset() - mp.IntValueAH()) - (mb.VerticalOffset() - mb.IntValueAH()));
  return true;
}

// Some component's matrix changes: the points alone do not tell.
bool HasMatrixDeltas(const TTupleVariationHeader& aHeader) {
  constexpr double kEpsilon = 1e-7;
  // An empty list gives false, so a glyph without components is judged by its point deltas alone.
  return std::any_of(aHeader.fTransform.begin(), aHeader.fTransform.end(), [](const TVarCompMatrix& m) {
    return std::fabs(m.xScale) > kEpsilon || std::fabs(m.yScale) > kEpsilon || std::fabs(m.scale01) > kEpsilon ||
           std::fabs(m.scale10) > kEpsilon;
  });
}

// The weighted deltas of every header, summed per delta index; at least aCount sums.
template <class THeaders>
TSingleList SumOfDeltas(const THeaders& aHeaders, int aCount, const TVarTuple& aTuple, bool aAllowExtrapolation) {
  // The zeros make indices below aCount readable even when there are no headers, since callers
  // index the sums directly.
  TSingleList sums;
  for (int i = 0; i < aCount; ++i) sums.Add(0);
  for (int i = 0; i < aHeaders.Count(); ++i) aHeaders[i].Apply(sums, aTuple, aAllowExtrapolation);
  return sums;
}

// Appends the header of a master's metric set: its values minus what the
// headers so far predict at its location.
template <class TPrediction, class THeaders, class TValues>
void AddMetricsHeader(THeaders& aHeaders, const TValues& aValues, const TFontMaster& aMaster,
                      const TVarTuple& aStartTuple, const TVarTuple& aEndTuple, const TVariationAxes& aAxes) {
  TPrediction prediction(aMaster.GetTuple());
  // Take a default of 800 and masters of 850 at (1, 0), 820 at (0, 1) and 900 at (1, 1). The first
  // two headers predict 800 + 50 + 20 = 870 at (1, 1), so the third stores only 30.
  InterpolateFromDeltas(aHeaders, prediction, false);
  using THeader = std::remove_reference_t<decltype(aHeaders[0])>;
  auto header = std::make_unique<THeader>(aStartTuple, aMaster.GetTuple(), aEndTuple, &aAxes);
  header->BuildDeltas(prediction, aValues);
  // A master that the earlier headers already predict adds nothing and gets no header.
  if (!header->Useless()) aHeaders.Add(std::move(header));
}

}  // namespace

// --- interpolating header lists

void InterpolateFromDeltas(const TFontMetricsHeaders& aHeaders, TVariationMetrics& aInstance,
                           bool aAllowExtrapolation) {
  constexpr int n = TVariationMetrics::kValueCount;
  // The location is read from the instance before Assign copies the default over it, so the sums
  // do not depend on what Assign does to the tuple.
  const TSingleList sums = SumOfDeltas(aHeaders, n, aInstance.GetTuple(), aAllowExtrapolation);
  const auto* def = static_cast<const TVariationMetrics*>(aHeaders.Default());
  // An instance that is the default itself is not copied onto itself. Without a default the deltas
  // go on top of the values the instance already holds.
  if (def && def != &aInstance) aInstance.Assign(*def);
  const auto& tags = TVariationMetrics::Tags();
  // Delta index i belongs to tag i, so the headers and Tags() must keep the same order. Rounding
  // the sum matters: two headers adding 0.4 each give 0.8 and move the value by 1, whereas
  // rounding each would give 0.
  for (int i = 0; i < n; ++i) aInstance.ProcessDelta(tags[static_cast<size_t>(i)], Round32(sums[i]));
}

void InterpolateFromDeltas(const TFontMetricsExHeaders& aHeaders, TMetricsExtended& aInstance,
                           bool aAllowExtrapolation) {
  const TSingleList sums =
      SumOfDeltas(aHeaders, TFontMetricsExHeader::kDeltaCount, aInstance.GetTuple(), aAllowExtrapolation);
  const auto* def = static_cast<const TMetricsExtended*>(aHeaders.Default());
  if (def && def != &aInstance) aInstance.Assign(*def);
  // The indices follow the delta order of TFontMetricsExHeader, so a change of order there has to
  // be made here as well.
  aInstance.fAscender += Round32(sums[0]);
  aInstance.fDescender += Round32(sums[1]);
  aInstance.fLineGap += Round32(sums[2]);
  aInstance.fItalicAngle += sums[3];
}

void InterpolateFromDeltas(const TGPOSValueHeaders& aHeaders, const TVarTuple& aTuple, TOTGPOSValue& aValue,
                           bool aAllowExtrapolation) {
  const TSingleList sums = SumOfDeltas(aHeaders, TGPOSValueHeader::kDeltaCount, aTuple, aAllowExtrapolation);
  const auto* def = static_cast<const TGPOSValueLayerMaster*>(aHeaders.Default());
  if (def && &def->fValue != &aValue) aValue.Assign(def->fValue);
  auto add = [](int16_t& aField, float aSum) {
    // The sum is formed in 64 bits before clamping: 32760 plus 20 becomes 32767 instead of
    // wrapping to a negative value.
    const int64_t v = int64_t{aField} + Round(aSum);
    aField = static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
  };
  add(aValue.fXPlacement, sums[0]);
  add(aValue.fYPlacement, sums[1]);
  add(aValue.fXAdvance, sums[2]);
  add(aValue.fYAdvance, sums[3]);
}

void InterpolateFromDeltas(const TAnchorVariationHeadersEx& aHeaders, const TVarTuple& aTuple,
                           TOTGPOSAnchorList& aAnchors, bool aAllowExtrapolation) {
  const auto* def = static_cast<const TVarAnchorLayerMaster*>(aHeaders.Default());
  if (!def) return;
  // Starts empty, unlike the zero-filled lists above, so it may end up shorter than the anchor
  // list.
  TCoordinatePointList sums;
  for (int i = 0; i < aHeaders.Count(); ++i) aHeaders[i].Apply(sums, aTuple, aAllowExtrapolation);
  if (&def->Anchors() != &aAnchors) aAnchors.Assign(def->Anchors());
  // Anchors past the end of the sums keep the default's position; with no headers that goes for
  // the whole list.
  const int n = std::min(aAnchors.Count(), static_cast<int>(sums.size()));
  // Anchor and delta are matched by index, so an anchor that does not exist is skipped without
  // shifting those after it.
  for (int i = 0; i < n; ++i)
    if (TOTGPOSAnchor* a = aAnchors.FindAnchor(i); AnchorExists(a))
      a->Move(sums[static_cast<size_t>(i)].X, sums[static_cast<size_t>(i)].Y);
}

void InterpolateFromDeltas(const TTupleVariationHeadersAdvanceWidth& aHeaders, const TGlyphLayers& aLayers,
                           TBaseGlyphLayer& aInstance, bool aAllowExtrapolation) {
  aInstance.Outline().Clear();
  // Here the headers write straight into the instance instead of into a sum, so the default's
  // metrics have to be in place before the loop.
  if (TGlyphLayerMaster* def = aLayers.DefaultMaster(); def && def != &aInstance)
    aInstance.Metrics().Assign(def->Metrics());
  for (int i = 0; i < aHeaders.Count(); ++i) aHeaders[i].Apply(aInstance, aAllowExtrapolation);
}

// --- TGlyphLayerInterpolatorBase

void TGlyphLayerInterpolatorBase::Prepare() {
  // Resets the master list but not the derived classes' header lists, so an object is prepared
  // once. The steps below are virtual, which is why this cannot run from the base constructor.
  fMasters.clear();
  CollectInterpolationMasters();
  BuildHeaders();
  // Comes last because building still needs the list of separate headers for its predictions.
  CombineHeaders();
}

void TGlyphLayerInterpolatorBase::BuildHeaders() {
  if (fMasters.empty()) return;
  TFontMaster* def = GetDefaultMaster();
  // Without a default there is nothing to measure deltas from, so the header list stays empty.
  if (!def) return;
  TFontMasterReferenceList others;
  for (TFontMaster* m : fMasters)
    if (m != def) others.push_back(m);
  // Each header holds what the earlier ones leave over, so the master at (1, 1) must come after
  // those at (1, 0) and (0, 1) for its delta to be just their interaction.
  others.SortByOrigin(*def);
  TVarTuple start, end;
  // A master for which no pair qualifies gets no header, so its values have no influence on
  // instances. This happens, for instance, when it is the only master collected.
  for (TFontMaster* m : others)
    if (FindMasterRegion(*m, start, end)) AddMasterHeader(*m, start, end);
}

bool TGlyphLayerInterpolatorBase::FindMasterRegion(const TFontMaster& aMaster, TVarTuple& aStart,
                                                   TVarTuple& aEnd) const {
  const TVarTuple& m = aMaster.GetTuple();
  aStart.Assign(m);
  aEnd.Assign(m);
  // Lies below the lowest possible score of 0, so the first qualifying pair is taken by score and
  // the starting distance never decides.
  int bestScore = -1;
  double bestDistance = 123456789012345.0;
  bool found = false;
  // The candidates include aMaster itself, which lets an outermost master close its own region: at
  // 1, with another master at 0, the region runs from 0 to 1 and peaks at its end.
  for (const TFontMaster* p : fMasters)
    for (const TFontMaster* q : fMasters) {
      int score;
      double distance;
      if (!ScorePair(m, p->GetTuple(), q->GetTuple(), score, distance)) continue;
      // Score comes first, then the smaller distance. With masters at 0, 0.5 and 1, the one at 0.5
      // gets (0, 1) by score 3 over 2; the one at 1 gets (0.5, 1), as its distance 0.25 beats 1.
      // On a full tie the later pair wins.
      if (score > bestScore || (score == bestScore && distance <= bestDistance)) {
        aStart.Assign(p->GetTuple());
        aEnd.Assign(q->GetTuple());
        bestScore = score;
        bestDistance = distance;
        found = true;
      }
    }
  // Pairs are tried in both orders and may cross, so the ends are sorted axis by axis: (0, 1) and
  // (1, 0) become start (0, 0) and end (1, 1).
  for (int i = 0; i < m.Count(); ++i)
    if (aStart[i] > aEnd[i]) std::swap(aStart[i], aEnd[i]);
  // On false both outputs still hold the master's own tuple, which is no region to build a header
  // from.
  return found;
}

// --- glyph layers

TFontMaster* TGlyphLayerInterpolatorEx::GetDefaultMaster() const {
  // A null result makes BuildHeaders stop before it adds any header.
  TGlyphLayerMaster* def = fLayers.DefaultMaster();
  return def ? def->Master() : nullptr;
}

void TGlyphLayerInterpolatorEx::CollectInterpolationMasters() {
  const TLayerDesignSpace& space = fLayers.DesignSpace();
  for (int32_t i = 0; i < fLayers.Count(); ++i) {
    const TGlyphLayerMaster& layer = fLayers[i];
    TFontMaster* master = layer.Master();
    if (layer.Ignore() || !master || !space.LayerEnabled(space.MasterLayer(master))) continue;
    // Listed once even if several layers share the master; otherwise BuildHeaders would visit it
    // twice.
    fMasters.AddUnique(master);
  }
}

void TGlyphLayerInterpolatorGen::Generate(TGlyphLayerNew& aInstance) {
  // Remembered so that a nested call leaves the mark for the outer one, which set it, to remove.
  const bool wasInterpolating = aInstance.States().Contains(TLayerState::lsInterpolating);
  aInstance.DoStateChange({TLayerState::lsInterpolating}, {});
  try {
    DoGenerate(aInstance);
  } catch (...) {
    // Takes the mark off before rethrowing; otherwise a failed run would leave the layer marked as
    // interpolating.
    if (!wasInterpolating) aInstance.DoStateChange({}, {TLayerState::lsInterpolating});
    throw;
  }
  if (!wasInterpolating) aInstance.DoStateChange({}, {TLayerState::lsInterpolating});
}

void TGlyphLayerInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                              const TVarTuple& aEndTuple) {
  TGlyphLayerMaster* layer = fLayers.FindByMaster(&aMaster);
  if (!layer || layer->Ignore()) return;
  // A scratch layer at the master's location, filled from the headers built so far; the deltas are
  // measured from it, not from the default layer.
  TGlyphLayerTemp prediction(&fLayers, fLayers.DesignSpace().MasterLayer(&aMaster));
  const bool predicted = fTupleVariationHeaders.InterpolateFromDeltas(prediction, false);
  auto header = std::make_unique<TTupleVariationHeader>(&fLayers, aStartTuple, aMaster.GetTuple(), aEndTuple,
                                                        &fVariationAxes);
  // The order of the tests matters: BuildOutlineDeltas reads the prediction, so it runs only if
  // the layer has no outline issue and the prediction succeeded.
  const bool incompatible = layer->CompatibilityIssues().Contains(TLayerCompatibilityIssue::lciOutlines) ||
                            !predicted || !BuildOutlineDeltas(*header, prediction, *layer);
  if (incompatible) {
    header->fDeltas.Clear();
    header->fTransform.clear();
    // An incompatible header is added although it has no deltas, because its region and flag are
    // its content. The test for useless headers therefore applies to compatible ones only.
    header->SetIncompatible(true);
  } else if (header->Useless() && !HasMatrixDeltas(*header)) {
    // Matrices are checked apart from points: a component whose xScale goes from 1 to 1.2 at the
    // same offset has zero point deltas but a matrix delta of 0.2, and its header must stay.
    return;
  }
  fTupleVariationHeaders.Add(std::move(header));
}

void TGlyphLayerInterpolator::DoGenerate(TBaseGlyphLayer& aInstance) {
  if (&aInstance == fLayers.DefaultMaster()) return;  // the default is what it is
  TPerformanceManager::StartTimer("fMasters.Interpolateoutlines");
  fTupleVariationHeaders.InterpolateFromDeltas(aInstance, true);
  // The deltas moved points in place: the outline's boxes must follow.
  aInstance.Outline().Elements().NotifyChanged();
  TPerformanceManager::PauseTimer("fMasters.Interpolateoutlines");
}

// Without a default master layer the header list is given a null default.
TGlyphLayerInterpolatorAdvanceWidth::TGlyphLayerInterpolatorAdvanceWidth(const TVariationAxes& aVariationAxes,
                                                                         TGlyphLayers& aLayers)
    : TGlyphLayerInterpolatorEx(aVariationAxes, aLayers),
      fTupleVariationHeaders(aLayers.DefaultMaster() ? aLayers.DefaultMaster()->GetBaseLayer() : nullptr) {}

void TGlyphLayerInterpolatorAdvanceWidth::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                                          const TVarTuple& aEndTuple) {
  TGlyphLayerMaster* layer = fLayers.FindByMaster(&aMaster);
  if (!layer) return;
  TGlyphLayerTemp prediction(&fLayers, fLayers.DesignSpace().MasterLayer(&aMaster));
  InterpolateFromDeltas(fTupleVariationHeaders, fLayers, prediction, false);
  auto header = std::make_unique<TTupleVariationHeaderAdvanceWidth>(aStartTuple, aMaster.GetTuple(), aEndTuple,
                                                                    &fVariationAxes);
  // Only widths are read, so a master whose outline structure differs still contributes. A width
  // of 620 where the headers predict 560 stores 60.
  header->SetDeltaAdvanceWidth(layer->Metrics().IntValueAW() - prediction.Metrics().IntValueAW());
  if (!header->Useless()) fTupleVariationHeaders.Add(std::move(header));
}

std::unique_ptr<TGlyphOutlineInterpolator> CreateGlyphLayerInterpolator(const TVariationAxes& aVariationAxes,
                                                                        TGlyphLayers& aLayers) {
  // The interpolator keeps references to the axes and the layers, so both must outlive the result.
  auto result = std::make_unique<TGlyphLayerInterpolator>(aVariationAxes, aLayers);
  result->Prepare();
  return result;
}

// --- font metrics

void TFontMetricsInterpolatorBase::CollectInterpolationMasters() {
  for (int i = 0; i < fFontMasters.Count(); ++i) {
    TFontMaster& m = fFontMasters[i];
    // Intermediate masters are left out because their font-wide metrics are themselves
    // interpolated; using them as sources would feed results back into the build.
    if (m.Enabled() && m.IsPrimary()) fMasters.AddUnique(&m);
  }
}

// Passes the address of the default master's own metrics. The later sums start from that object,
// so it has to stay alive as long as the interpolator.
TFontMetricsInterpolator::TFontMetricsInterpolator(const TVariationAxes& aVariationAxes, TFontMasters& aMasters)
    : TFontMetricsInterpolatorBase(aVariationAxes, aMasters),
      fFontMetricsHeaders(aMasters.DefaultMaster() ? &aMasters.DefaultMaster()->Metrics() : nullptr) {}

void TFontMetricsInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                               const TVarTuple& aEndTuple) {
  // Only the prediction type is spelled out; the header type is derived from the list.
  AddMetricsHeader<TVariationMetricsInterpolated>(fFontMetricsHeaders, aMaster.Metrics(), aMaster, aStartTuple,
                                                  aEndTuple, fVariationAxes);
}

// Extended metrics have their own header list, so a master can get a header here and none for the
// basic metrics when just one of the two sets differs.
TFontMetricsExInterpolator::TFontMetricsExInterpolator(const TVariationAxes& aVariationAxes, TFontMasters& aMasters)
    : TFontMetricsInterpolatorBase(aVariationAxes, aMasters),
      fFontMetricsExHeaders(aMasters.DefaultMaster() ? &aMasters.DefaultMaster()->MetricsEx() : nullptr) {}

void TFontMetricsExInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                                 const TVarTuple& aEndTuple) {
  AddMetricsHeader<TVariationMetricsExInterpolated>(fFontMetricsExHeaders, aMaster.MetricsEx(), aMaster,
                                                    aStartTuple, aEndTuple, fVariationAxes);
}

// --- GPOS values

TGPOSValueInterpolator::TGPOSValueInterpolator(const TVariationAxes& aVariationAxes, const TGPOSValueLayers& aLayers)
    : TGlyphLayerInterpolatorBase(aVariationAxes), fLayers(aLayers), fGPOSValueHeaders(aLayers.DefaultMaster()) {}

TFontMaster* TGPOSValueInterpolator::GetDefaultMaster() const {
  const TGPOSValueLayerMasterPrimary* def = fLayers.DefaultMaster();
  return def ? def->fMaster : nullptr;
}

void TGPOSValueInterpolator::CollectInterpolationMasters() {
  for (int i = 0; i < fLayers.Count(); ++i) {
    const TGPOSValueLayerMasterPrimary& layer = fLayers[i];
    // The null test comes before MasterEnabled, so that call gets only existing masters.
    if (!layer.fIgnore && layer.fMaster && fLayers.fFeatureSet->MasterEnabled(layer.fMaster))
      fMasters.AddUnique(layer.fMaster);
  }
}

void TGPOSValueInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                             const TVarTuple& aEndTuple) {
  const TGPOSValueLayerMasterPrimary* layer = fLayers.FindByLayer(&aMaster);
  if (!layer) return;
  TOTGPOSValue prediction;
  // The prediction starts as the default value plus the headers so far. If the default has an
  // fXAdvance of -40 and the first master -70, that master's delta is -30.
  InterpolateFromDeltas(fGPOSValueHeaders, aMaster.GetTuple(), prediction, false);
  auto header = std::make_unique<TGPOSValueHeader>(aStartTuple, aMaster.GetTuple(), aEndTuple, &fVariationAxes);
  header->BuildDeltas(prediction, layer->fValue);
  if (!header->Useless()) fGPOSValueHeaders.Add(std::move(header));
}

// --- anchors

TFontMaster* TAnchorLayerInterpolator::GetDefaultMaster() const {
  const TVarAnchorLayerPrimary* def = fLayers.DefaultMaster();
  return def ? def->Master() : nullptr;
}

void TAnchorLayerInterpolator::CollectInterpolationMasters() {
  // The ignored and disabled entries are already filtered out by InterpolationSources, leaving
  // only a missing master to check.
  for (const TVarAnchorLayerPrimary* layer : fLayers.InterpolationSources())
    if (layer->Master()) fMasters.AddUnique(layer->Master());
}

void TAnchorLayerInterpolator::AddMasterHeader(TFontMaster& aMaster, const TVarTuple& aStartTuple,
                                               const TVarTuple& aEndTuple) {
  const TVarAnchorLayerPrimary* layer = fLayers.FindByMaster(&aMaster);
  if (!layer) return;
  // Starts empty and becomes a copy of the default's anchors before it is moved, so its indices
  // match those of the default layer.
  TOTGPOSAnchorList prediction;
  InterpolateFromDeltas(fAnchorVariationHeaders, aMaster.GetTuple(), prediction, false);
  auto header =
      std::make_unique<TAnchorVariationHeaderEx>(aStartTuple, aMaster.GetTuple(), aEndTuple, &fVariationAxes);
  header->BuildDeltas(prediction, layer->Anchors());
  if (!header->Useless()) fAnchorVariationHeaders.Add(std::move(header));
}

void TAnchorLayerInterpolator::Generate(TVarAnchorLayerMaster& aInstance) {
  const TBaseLayer* location = aInstance.GetBaseLayer();
  const auto* def = static_cast<const TVarAnchorLayerMaster*>(fAnchorVariationHeaders.Default());
  // Without a location no header weight can be computed, so the layer gets a plain copy of the
  // default's anchors, or keeps its own if there is no default.
  if (!location) {
    if (def && def != &aInstance) aInstance.Anchors().Assign(def->Anchors());
    return;
  }
  // The tuple is passed separately because an anchor list has no location of its own.
  InterpolateFromDeltas(fAnchorVariationHeaders, location->GetTuple(), aInstance.Anchors(), true);
}

std::unique_ptr<TAnchorLayerInterpolator> CreateAnchorLayerInterpolator(const TVariationAxes& aVariationAxes,
                                                                        const TVarAnchorLayers& aLayers) {
  auto result = std::make_unique<TAnchorLayerInterpolator>(aVariationAxes, aLayers);
  result->Prepare();
  return result;
}

std::unique_ptr<IGPOSValueInterpolator> CreateGPOSValueInterpolator(const TVariationAxes& aVariationAxes,
                                                                    const TGPOSValueLayers& aLayers) {
  // Prepared here, while the concrete type is at hand, since the caller receives only the
  // interface.
  auto result = std::make_unique<TGPOSValueInterpolator>(aVariationAxes, aLayers);
  result->Prepare();
  return result;
}

}  // namespace vf
