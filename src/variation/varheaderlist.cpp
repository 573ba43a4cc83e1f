/*
 * Supplies the numeric tests behind combining headers: whether two regions differ on a single
 * axis, and how far one delta list is from a scaled copy of another.
 */
#include "variation/varheaderlist.h"

#include "foundation/format.h"

namespace vf {

// An empty list counts as useless; a delta of exactly 0.5 or -0.5 does not.
bool TVarSingleHeader::Useless() const {
  const auto& v = fDeltas.Values();
  return std::all_of(v.begin(), v.end(), [](float d) { return std::fabs(d) < 0.5f; });
}

namespace varheaders {

int FindSingleDifferingAxis(const TVariationRegion& a, const TVariationRegion& b) {
  const int n = a.StartTuple().Count();
  // A tuple shorter than a's start tuple yields -1, so the loop below cannot index past its end.
  for (const TVarTuple* t : {&a.PeakTuple(), &a.EndTuple(), &b.StartTuple(), &b.PeakTuple(), &b.EndTuple()})
    if (t->Count() < n) return -1;
  int differing = -1;
  for (int i = 0; i < n; ++i) {
    const bool equal = Same(a.StartTuple()[i], b.StartTuple()[i]) && Same(a.PeakTuple()[i], b.PeakTuple()[i]) &&
                       Same(a.EndTuple()[i], b.EndTuple()[i]);
    if (equal) continue;
    // A second differing axis rules out combining, because widening changes one axis only.
    if (differing >= 0) return -1;
    differing = i;
  }
  return differing;
}

double DeltaDeviationOf(const std::vector<double>& b, const std::vector<double>& a, double s) {
  // Must precede the loop, which reads a[i] for b's positions; surplus entries of a are ignored.
  if (a.size() < b.size()) RaiseShortDeltas(static_cast<int>(b.size()), static_cast<int>(a.size()));
  double result = 0;
  for (size_t i = 0; i < b.size(); ++i) result = std::max(result, std::fabs(b[i] - s * a[i]));
  return result;
}

double DeltaDeviationOf(const TCoordinatePointList& b, const TCoordinatePointList& a, double s) {
  if (a.size() < b.size()) RaiseShortDeltas(static_cast<int>(b.size()), static_cast<int>(a.size()));
  double result = 0;
  for (size_t i = 0; i < b.size(); ++i)
    result = std::max({result, std::fabs(b[i].X - s * a[i].X), std::fabs(b[i].Y - s * a[i].Y)});
  return result;
}

void RaiseShortDeltas(int aCountB, int aCountA) {
  throw EArgumentOutOfRangeException(
      SafeFormat("Argument out of range: %d deltas compared with %d", {aCountB, aCountA}));
}

}  // namespace varheaders

}  // namespace vf
