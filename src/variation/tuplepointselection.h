// Which points a glyph tuple lists when it is written: all points, every
// point of the contours that move, or only the points the inferred-delta rule
// cannot reproduce; each choice is measured in bytes and the smallest wins.
// Afterwards one point set may be shared by several tuples of the glyph when
// that saves bytes.
//
// The tuple header type is a template argument: it holds the three candidate
// point sets fPPN0 .. fPPN2 with their data sizes fVarSize0 .. fVarSize2 and
// totals fTotalSize0 .. fTotalSize2, the chosen total fTotalSizeMin, the
// private point numbers with their flag, and the empty mark.
#pragma once

#include <memory>
#include <vector>

#include "fontdata/fontdatatypes.h"
#include "fontdata/numericlists.h"
#include "foundation/objectex.h"
#include "variation/packeddeltas.h"

namespace vf {

class TContour;

// The inferred delta of an untouched point p between the touched points at
// c1 and c2 with deltas d1 and d2 (one coordinate).
double InferredDelta(double c1, double c2, double p, double d1, double d2);

// One tuple's deltas at save time over the glyph's delta positions (contour
// points contour by contour, then components and phantom points), and the
// default master's contours when the glyph is a simple one.
struct TTuplePointSource {
  const std::vector<const TContour*>* fContours = nullptr;  // nil: not a simple glyph
  const TCoordinatePointList& fDeltas;
};

// The points to list: without spans every point of a contour that moves
// unevenly, with spans only the points no reproducible span covers.
void BuildTuplePoints(const TTuplePointSource& aSource, bool aWithSpans, TPackedPointNumbers& aPoints);
// The rounded X and Y deltas of the points listed (every position for all
// points), each clamped to aLow .. aHigh; a point beyond the deltas raises.
void CollectTupleDeltas(const TCoordinatePointList& aDeltas, const TPackedPointNumbers& aPoints, double aLow,
                        double aHigh, TPackedDeltas& aX, TPackedDeltas& aY);
// The bytes of the packed X and then Y deltas (rounded) of the points listed.
int TupleDataSize(const TCoordinatePointList& aDeltas, const TPackedPointNumbers& aPoints);
// The candidate with the smallest total: 0 on ties, then 1.
int ChooseTupleCandidate(int aTotal0, int aTotal1, int aTotal2);

// Fills the three candidates of a header and keeps the smallest as its
// private point numbers; a header that needs no point at all becomes empty.
template <class THeader>
void PrepareTuplePoints(THeader& aHeader, const TTuplePointSource& aSource) {
  aHeader.fHasPrivatePointNumbers = true;
  aHeader.fPPN0.Reset();
  aHeader.fPPN0.SetUseAll(true);
  aHeader.fVarSize0 = TupleDataSize(aSource.fDeltas, aHeader.fPPN0);
  aHeader.fTotalSize0 = 1 + aHeader.fVarSize0;
  aHeader.fPPN1.Reset();
  BuildTuplePoints(aSource, false, aHeader.fPPN1);
  aHeader.fVarSize1 = TupleDataSize(aSource.fDeltas, aHeader.fPPN1);
  aHeader.fTotalSize1 = aHeader.fPPN1.CalcDataSize() + aHeader.fVarSize1;
  aHeader.fPPN2.Reset();
  BuildTuplePoints(aSource, true, aHeader.fPPN2);
  aHeader.fVarSize2 = TupleDataSize(aSource.fDeltas, aHeader.fPPN2);
  aHeader.fTotalSize2 = aHeader.fPPN2.CalcDataSize() + aHeader.fVarSize2;
  aHeader.fEmpty = aHeader.fPPN1.IsEmpty();
  const TPackedPointNumbers* chosen[] = {&aHeader.fPPN0, &aHeader.fPPN1, &aHeader.fPPN2};
  const int totals[] = {aHeader.fTotalSize0, aHeader.fTotalSize1, aHeader.fTotalSize2};
  const int c = ChooseTupleCandidate(totals[0], totals[1], totals[2]);
  aHeader.fPrivatePointNumbers.AssignEx(*chosen[c]);
  aHeader.fTotalSizeMin = totals[c];
}

// One header's candidate point set with the size of its deltas.
template <class THeader>
class TPackedMatch : public TObjectEx {
public:
  TPackedMatch(THeader* aHeader, const TPackedPointNumbers* aPoints, int aDeltaDataSize)
      : TupleVariationHeader(aHeader), PackedPointNumbers(aPoints), DeltaDataSize(aDeltaDataSize) {}
  THeader* TupleVariationHeader;                  // not owned
  const TPackedPointNumbers* PackedPointNumbers;  // one of the header's candidates
  int DeltaDataSize;
};

// Matches with equal point numbers (those of the first match).
template <class THeader>
class TPackedSet : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fItems.size()); }
  const TPackedMatch<THeader>& operator[](int aIndex) const { return *fItems.at(static_cast<size_t>(aIndex)); }
  const TPackedPointNumbers& PointNumbers() const { return *fItems.front()->PackedPointNumbers; }

  void AddMatch(THeader* aHeader, const TPackedPointNumbers* aPoints, int aDeltaDataSize) {
    fItems.push_back(std::make_unique<TPackedMatch<THeader>>(aHeader, aPoints, aDeltaDataSize));
  }
  // The bytes saved when every match's header writes its deltas for these
  // shared points instead of its own choice.
  int CalcSavings() const {
    int savings = 0;
    for (const auto& m : fItems) savings += m->TupleVariationHeader->fTotalSizeMin - m->DeltaDataSize;
    return savings - PointNumbers().CalcDataSize();
  }

private:
  std::vector<std::unique_ptr<TPackedMatch<THeader>>> fItems;
};

template <class THeader>
class TPackedOptimizer : public TObjectEx {
public:
  int Count() const { return static_cast<int>(fSets.size()); }
  const TPackedSet<THeader>& operator[](int aIndex) const { return *fSets.at(static_cast<size_t>(aIndex)); }

  // Files the header's distinct candidates into sets.
  void AddItem(THeader& aHeader) {
    File(aHeader, aHeader.fPPN0, aHeader.fVarSize0);
    if (!aHeader.fPPN1.MatchesEx(aHeader.fPPN0)) File(aHeader, aHeader.fPPN1, aHeader.fVarSize1);
    if (!aHeader.fPPN2.MatchesEx(aHeader.fPPN0) && !aHeader.fPPN2.MatchesEx(aHeader.fPPN1))
      File(aHeader, aHeader.fPPN2, aHeader.fVarSize2);
  }

  // The first set of at least two matches with the greatest savings, when
  // those are at least 0; nil otherwise.
  const TPackedSet<THeader>* CalcCandidate() const {
    const TPackedSet<THeader>* best = nullptr;
    int bestSavings = -1;
    for (const auto& set : fSets) {
      if (set->Count() < 2) continue;
      const int savings = set->CalcSavings();
      if (savings > bestSavings) {
        bestSavings = savings;
        best = set.get();
      }
    }
    return best;
  }

private:
  void File(THeader& aHeader, const TPackedPointNumbers& aPoints, int aDeltaDataSize) {
    for (const auto& set : fSets)
      if (set->PointNumbers().MatchesEx(aPoints)) {
        set->AddMatch(&aHeader, &aPoints, aDeltaDataSize);
        return;
      }
    fSets.push_back(std::make_unique<TPackedSet<THeader>>());
    fSets.back()->AddMatch(&aHeader, &aPoints, aDeltaDataSize);
  }

  std::vector<std::unique_ptr<TPackedSet<THeader>>> fSets;
};

// The shared point numbers of a glyph's headers (in list order): the winning
// set's points, whose headers then drop their private flag. aShared is empty
// on entry and stays so when no set wins.
template <class THeader>
void ChooseSharedPoints(const std::vector<THeader*>& aHeaders, TPackedPointNumbers& aShared) {
  TPackedOptimizer<THeader> optimizer;
  for (THeader* h : aHeaders) optimizer.AddItem(*h);
  const TPackedSet<THeader>* winner = optimizer.CalcCandidate();
  if (!winner) return;
  aShared.AssignEx(winner->PointNumbers());
  for (int i = 0; i < winner->Count(); ++i) (*winner)[i].TupleVariationHeader->fHasPrivatePointNumbers = false;
}

}  // namespace vf
