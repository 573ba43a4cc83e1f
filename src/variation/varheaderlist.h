// Variation headers: a region together with the deltas that apply in it, and
// the one generic owning list of headers. The list knows the default object
// the deltas are relative to and can combine headers: a header whose deltas
// are (almost) a scaled copy of another's is dropped after the other's region
// is widened to reproduce it, which keeps the variation data small when
// masters lie on straight lines of the design space.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "fontdata/numericlists.h"
#include "foundation/exceptions.h"
#include "foundation/integerlist.h"
#include "variation/variationregion.h"

namespace vf {

class TVarBaseHeader : public TVariationRegion {
public:
  using TVariationRegion::TVariationRegion;
  // The master behind the header is not expressible as deltas.
  bool Incompatible() const { return fIncompatible; }
  void SetIncompatible(bool aValue) { fIncompatible = aValue; }
  // True when the header has no effect.
  virtual bool Useless() const = 0;

protected:
  bool fIncompatible = false;
};

class TVarIntegerHeader : public TVarBaseHeader {
public:
  using TVarBaseHeader::TVarBaseHeader;
  bool Useless() const override { return fDeltas.AllZero(); }
  TIntegerList fDeltas;
};

class TVarSingleHeader : public TVarBaseHeader {
public:
  using TVarBaseHeader::TVarBaseHeader;
  // Every delta rounds to nothing.
  bool Useless() const override;
  TSingleList fDeltas;
};

namespace varheaders {

// Combining compares coordinates within this tolerance.
inline bool Same(double a, double b) { return std::fabs(a - b) <= 1e-7; }
// The one axis on which two regions differ, -1 for none or several.
int FindSingleDifferingAxis(const TVariationRegion& a, const TVariationRegion& b);
// A deviation below a quarter of the scale is a copy.
inline bool WithinCombineTolerance(double aDeviation, double aScale) { return aDeviation < 0.25 * aScale; }
// The largest |b[i] - s * a[i]| over b's positions; a holds at least as many.
double DeltaDeviationOf(const std::vector<double>& b, const std::vector<double>& a, double s);
// The same over X/Y deltas: per position the larger of the two differences.
double DeltaDeviationOf(const TCoordinatePointList& b, const TCoordinatePointList& a, double s);
[[noreturn]] void RaiseShortDeltas(int aCountB, int aCountA);

}  // namespace varheaders

template <class T>
class TObjectVarHeaderList : public TObjectEx {
public:
  explicit TObjectVarHeaderList(const TObjectEx* aDefault) : fDefault(aDefault) {}
  virtual ~TObjectVarHeaderList() = default;
  TObjectVarHeaderList(const TObjectVarHeaderList&) = delete;
  TObjectVarHeaderList& operator=(const TObjectVarHeaderList&) = delete;

  int Count() const { return static_cast<int>(fItems.size()); }
  T& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  T& Add(std::unique_ptr<T> aHeader) {
    fItems.push_back(std::move(aHeader));
    return *fItems.back();
  }
  void Delete(int aIndex) { fItems.erase(fItems.begin() + aIndex); }
  void Clear() { fItems.clear(); }
  const TObjectEx* Default() const { return fDefault; }

  // The largest absolute difference between the deltas of header b and s
  // times the deltas of header a.
  virtual double DeltaDeviation(int b, int a, double s) const = 0;

  // True when no header has an effect (also for an empty list).
  bool Useless() const {
    return std::all_of(fItems.begin(), fItems.end(), [](const auto& h) { return h->Useless(); });
  }

  // Each header, from the one nearest to the default outwards, is absorbed by
  // the first (farthest-first) compatible header that can widen its region to
  // reproduce it.
  void DoCombineEx() {
    if (Count() < 2) return;
    SortForCombine();
    for (int i = Count() - 1; i >= 0; --i) {
      if (fItems[static_cast<size_t>(i)]->Incompatible()) continue;
      for (int j = 0; j < Count(); ++j) {
        if (j == i || fItems[static_cast<size_t>(j)]->Incompatible()) continue;
        if (CanCombine(j, i)) {
          Delete(i);
          break;
        }
      }
    }
  }

protected:
  const TObjectEx* fDefault;  // not owned
  std::vector<std::unique_ptr<T>> fItems;

private:
  // Farthest peak first; equally far headers keep their order.
  void SortForCombine() {
    std::stable_sort(fItems.begin(), fItems.end(), [](const auto& x, const auto& y) {
      return x->PeakTuple().DistanceToDefault() > y->PeakTuple().DistanceToDefault();
    });
  }

  // Header b's deltas are header a's scaled by a's weight at b's peak once a
  // is widened to (aStart, a's peak, aEnd): then a takes that range.
  bool TryWiden(int a, int b, const TVarTuple& aStart, const TVarTuple& aEnd, bool aUpward) {
    T& A = *fItems[static_cast<size_t>(a)];
    const T& B = *fItems[static_cast<size_t>(b)];
    const double s = CalcRegionScalar(B.PeakTuple(), aStart, A.PeakTuple(), aEnd);
    if (!varheaders::WithinCombineTolerance(DeltaDeviation(b, a, s), s)) return false;
    if (aUpward)
      A.EndTuple().Assign(B.EndTuple());
    else
      A.StartTuple().Assign(B.StartTuple());
    return true;
  }

  // a would stay, b would go.
  bool CanCombine(int a, int b) {
    using varheaders::Same;
    T& A = *fItems[static_cast<size_t>(a)];
    const T& B = *fItems[static_cast<size_t>(b)];
    const int k = varheaders::FindSingleDifferingAxis(A, B);
    if (k < 0) return false;
    const double aStart = A.StartTuple()[k], aPeak = A.PeakTuple()[k], aEnd = A.EndTuple()[k];
    const double bStart = B.StartTuple()[k], bPeak = B.PeakTuple()[k], bEnd = B.EndTuple()[k];
    // b continues a upward
    if (Same(aEnd, bPeak)) {
      if (Same(aStart, bStart) && TryWiden(a, b, A.StartTuple(), B.EndTuple(), true)) return true;
      if (Same(aPeak, bStart) && TryWiden(a, b, A.StartTuple(), B.EndTuple(), true)) return true;
    }
    // b continues a downward
    if (Same(aStart, bPeak)) {
      if (Same(aEnd, bEnd) && TryWiden(a, b, B.StartTuple(), A.EndTuple(), false)) return true;
      if (Same(aPeak, bEnd) && TryWiden(a, b, B.StartTuple(), A.EndTuple(), false)) return true;
    }
    // the two halves of a header that does not depend on the axis
    const bool aIsLowerHalf = aStart < -1e-7 && Same(aPeak, 0) && Same(aEnd, 0);
    const bool bIsUpperHalf = Same(bStart, 0) && Same(bPeak, 0) && bEnd > 1e-7;
    if (aIsLowerHalf && bIsUpperHalf && DeltaDeviation(b, a, 1) < 0.25) {
      A.EndTuple()[k] = bEnd;
      return true;
    }
    return false;
  }
};

// Lists of headers with integer or single deltas.
template <class T>
class TObjectVarIntegerHeaderList : public TObjectVarHeaderList<T> {
public:
  using TObjectVarHeaderList<T>::TObjectVarHeaderList;
  double DeltaDeviation(int b, int a, double s) const override {
    const TIntegerList& db = (*this)[b].fDeltas;
    const TIntegerList& da = (*this)[a].fDeltas;
    return varheaders::DeltaDeviationOf(std::vector<double>(db.begin(), db.end()),
                                        std::vector<double>(da.begin(), da.end()), s);
  }
};

template <class T>
class TObjectVarSingleHeaderList : public TObjectVarHeaderList<T> {
public:
  using TObjectVarHeaderList<T>::TObjectVarHeaderList;
  double DeltaDeviation(int b, int a, double s) const override {
    const auto& db = (*this)[b].fDeltas.Values();
    const auto& da = (*this)[a].fDeltas.Values();
    return varheaders::DeltaDeviationOf(std::vector<double>(db.begin(), db.end()),
                                        std::vector<double>(da.begin(), da.end()), s);
  }
};

}  // namespace vf
