// Making one master's element list follow another's, so that the two
// interpolate: components are put in the main list's order (missing ones
// copied in, surplus ones deleted), then paths are exchanged into the
// positions whose contours they match, and each path takes the main path's
// start point and direction. No point moves.
#include <algorithm>

#include "fontdata/geometryhelpers.h"
#include "outline/outlineelements.h"

namespace vf {

namespace {

const TOutlineComponent* ComponentAt(const TOutlineElements& aElements, int32_t aIndex) {
  return aElements.ValidIndex(aIndex) ? aElements[aIndex]->AsComponent() : nullptr;
}

const TContour* ContourAt(const TOutlineElements& aElements, int32_t aIndex) {
  const TOutlinePath* p = aElements.ValidIndex(aIndex) ? aElements[aIndex]->AsPath() : nullptr;
  return p ? &p->Contour() : nullptr;
}

const TGlyphAccess* GlyphAt(const TOutlineElements& aElements, int32_t aIndex) {
  const TOutlineComponent* c = ComponentAt(aElements, aIndex);
  return c ? c->Component().fGlyph : nullptr;
}

TCoordinatePoint Offset(const TOutlineComponent& aComponent) {
  return {aComponent.Component().offsetX, aComponent.Component().offsetY};
}

// The best exchange partner j of component k by the offsets, or -1.
int32_t ExchangedDuplicate(const TOutlineElements& aMain, const TOutlineElements& aThis, int32_t k) {
  const TOutlineComponent* mk = ComponentAt(aMain, k);
  const TOutlineComponent* tk = ComponentAt(aThis, k);
  if (!mk || !tk) return -1;
  int32_t best = -1;
  double bestScore = -1;
  for (int32_t j = k + 1; j < aThis.Count(); ++j) {
    const TOutlineComponent* tj = ComponentAt(aThis, j);
    if (!tj) continue;
    const double dkk = CoordinateDistance(Offset(*mk), Offset(*tk));
    const double dkj = CoordinateDistance(Offset(*mk), Offset(*tj));
    double score = -1;
    if (j < aMain.Count()) {
      const TOutlineComponent* mj = ComponentAt(aMain, j);
      if (!mj || mj->Component().fGlyph != mk->Component().fGlyph) continue;
      const double djk = CoordinateDistance(Offset(*mj), Offset(*tk));
      if (dkk > 2 * dkj && dkk > 2 * djk) score = dkj + djk;
    } else if (dkk > 2 * dkj) {
      score = dkk + dkj;
    }
    if (score > bestScore) {
      bestScore = score;
      best = j;
    }
  }
  return best;
}

}  // namespace

void TOutlineElements::MatchComponents(const TOutlineElements& aMainElements) {
  const TOutlineElements& m = aMainElements;
  // Order: each main component finds its glyph from its own position on,
  // passing over components already in their main place.
  for (int32_t k = 0; k < m.Count(); ++k) {
    const TOutlineComponent* mc = ComponentAt(m, k);
    if (!mc) continue;
    const TGlyphAccess* glyph = mc->Component().fGlyph;
    int32_t found = -1;
    for (int32_t f = k; f < Count() && found < 0; ++f) {
      const TOutlineComponent* tc = ComponentAt(*this, f);
      if (!tc || tc->Component().fGlyph != glyph) continue;
      if (f != k && ComponentAt(m, f) && GlyphAt(m, f) == glyph) continue;
      found = f;
    }
    if (found > k)
      MoveEx(found, k);
    else if (found < 0)
      InsertComponent(std::min(k, Count()))->Component().AssignEx(mc->Component());
  }
  // Components of one glyph whose offsets the masters exchanged.
  for (int32_t k = 0; k < m.Count() && k < Count(); ++k)
    if (const int32_t j = ExchangedDuplicate(m, *this, k); j >= 0) MoveEx(k, j);
  // Surplus components.
  int32_t allowed = 0;
  for (int32_t k = 0; k < m.Count(); ++k)
    if (ComponentAt(m, k)) ++allowed;
  ClearMarks();
  int32_t seen = 0;
  for (const auto& e : fItems)
    if (e->AsComponent() && ++seen > allowed) e->MarkForDeletion();
  DeleteMarkedElements();
}

void TOutlineElements::MatchContours(const TOutlineElements& aMainElements) {
  const TOutlineElements& m = aMainElements;
  constexpr int kAttempts = 6;
  for (int32_t k = 0; k < m.Count() && k < Count(); ++k) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const TContour* mc = ContourAt(m, k);
      const TContour* tc = ContourAt(*this, k);
      if (!mc || !tc) break;
      int32_t candidate = -1;
      double candidateDistance = -1;
      // Among candidates taken by point structure alone (distance -1), the one
      // whose points lie nearest wins: of two rings of a glyph, the one in place.
      double candidatePlacement = -1;
      const TComparedContours cmp = mc->CompareEx(*tc);
      for (int32_t j = k + 1; j < Count(); ++j) {
        const TContour* tj = ContourAt(*this, j);
        if (!tj) continue;
        const TComparedContours cmp2 = mc->CompareEx(*tj);
        if (!cmp2.Valid) continue;
        if (!cmp.Valid || j >= m.Count()) {
          const double placement = TContour::MeasureContourDistance(cmp2, *mc, *tj, {0, 0}, {0, 0});
          if ((!cmp.Valid || cmp2.Score < 2 * cmp.Score) &&
              (candidate < 0 || candidateDistance >= 0 || placement < candidatePlacement))
            candidate = j, candidateDistance = -1, candidatePlacement = placement;
          continue;
        }
        const TContour* mj = ContourAt(m, j);
        if (!mj) continue;
        const TComparedContours cmp3 = mj->CompareEx(*tc), cmp4 = mj->CompareEx(*tj);
        if (!cmp3.Valid || !cmp4.Valid) continue;
        if (!(cmp2.Score + cmp3.Score < 2 * (cmp.Score + cmp4.Score))) continue;
        const TCoordinatePoint cm = CoordinateMidPoint(mc->CalcCenter(), mj->CalcCenter());
        const TCoordinatePoint ct = CoordinateMidPoint(tc->CalcCenter(), tj->CalcCenter());
        const double dkk = TContour::MeasureContourDistance(cmp, *mc, *tc, cm, ct);
        const double djj = TContour::MeasureContourDistance(cmp4, *mj, *tj, cm, ct);
        const double dkj = TContour::MeasureContourDistance(cmp2, *mc, *tj, cm, ct);
        const double djk = TContour::MeasureContourDistance(cmp3, *mj, *tc, cm, ct);
        const double average = (dkj + djk) / 2;
        if (!(dkk > average && djj > average)) continue;
        if (candidate < 0 || candidateDistance > dkj) candidate = j, candidateDistance = dkj;
      }
      if (candidate < 0) break;
      std::swap(fItems[k], fItems[candidate]);
      fListsValid = false;
    }
    const TContour* mc = ContourAt(m, k);
    TOutlinePath* tp;
    if (!mc || !ElementAsPath(k, tp)) continue;
    const TComparedContours c = mc->CompareEx(tp->Contour());
    if (!c.Valid) continue;
    if (c.StartIndex != 0) tp->Contour().SetFirstPoint(c.StartIndex);
    if (!c.SameDirection) tp->Contour().ChangeDirection();
  }
}

void TOutlineElements::PerformMakeCompatible(const TOutlineElements& aMainElements) {
  if (&aMainElements == this) return;
  MatchComponents(aMainElements);
  MatchContours(aMainElements);
  NotifyChanged();
}

}  // namespace vf
