// The optical metrics engine over many pairs: side bearings for character
// sets, tabular figures and the similarity of glyphs on one side.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/globalmetrics.h"
#include "foundation/format.h"
#include "foundation/progressthread.h"
#include "foundation/rounding.h"
#include "foundation/snippets.h"
#include "foundation/unicodedata.h"
#include "foundation/textconv.h"
#include "layout/glyphclass.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinebase.h"
#include "outline/outlinemetrics.h"
#include "tools/opticalmetrics.h"
#include "variation/layerinstance.h"

namespace vf {

namespace {

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEvenToInt(double x) { return static_cast<int32_t>(RoundHalfEven(x)); }

// The ink width of a layer, 0 for an empty one.
double InkWidth(TGlyphLayerMaster& aLayer) {
  // A box whose right edge is not beyond its left one counts as no ink, so the width is never
  // negative.
  const TDoubleRect ink = aLayer.Outline().BoundingBoxInk();
  return ink.Right > ink.Left ? ink.Right - ink.Left : 0;
}

// The mean of the values and, when there are several, the mean of those
// nearer to it than twice their spread: in whole numbers (truncating) or in
// real numbers.
struct TIntegerMean {
  // aValues must not be empty, as its size is the divisor. For 10, 10, 10, 10, 10 and 40 the mean
  // is 15 and the spread about 11.2; 40 lies 25 away, more than twice the spread, and is dropped,
  // so the result is 10.
  double operator()(const std::vector<int32_t>& aValues) const {
    const int64_t n = static_cast<int64_t>(aValues.size());
    int64_t sum = 0;
    for (int32_t v : aValues) sum += v;
    int64_t mean = sum / n;
    if (n > 1) {
      int64_t squares = 0;
      for (int32_t v : aValues) squares += (v - mean) * (v - mean);
      const double r = std::sqrt(static_cast<double>(squares) / static_cast<double>(n));
      int64_t keptSum = 0, kept = 0;
      for (int32_t v : aValues)
        if (2 * r > static_cast<double>(std::llabs(mean - v))) keptSum += v, ++kept;
      // When all values are equal the spread is 0 and the strict comparison keeps none of them;
      // the first mean then stands.
      if (kept > 0) mean = keptSum / kept;
    }
    return static_cast<double>(mean);
  }
};

struct TRealMean {
  // This form needs at least one value too. Fractions survive until the final rounding, so 11 and
  // 12 give 11.5 and then 12, where the integer form gives 11.
  double operator()(const std::vector<int32_t>& aValues) const {
    const double n = static_cast<double>(aValues.size());
    double sum = 0;
    for (int32_t v : aValues) sum += v;
    double mean = sum / n;
    if (aValues.size() > 1) {
      double squares = 0;
      for (int32_t v : aValues) squares += (v - mean) * (v - mean);
      const double r = std::sqrt(squares / n);
      double keptSum = 0;
      int kept = 0;
      for (int32_t v : aValues)
        if (2 * r > std::fabs(mean - v)) keptSum += v, ++kept;
      if (kept > 0) mean = keptSum / kept;
    }
    return RoundHalfEven(mean);
  }
};

}  // namespace

void TCharList::AddRange(int32_t aStart, int32_t aEnd) {
  // The counter is wider than the bounds, so the loop still ends when aEnd is the largest 32-bit
  // value.
  for (int64_t c = aStart; c <= aEnd; ++c) fItems.push_back(static_cast<int32_t>(c));
}

// A reversed range leaves the list empty, since the old items go first.
void TCharList::NewRange(int32_t aStart, int32_t aEnd) {
  fItems.clear();
  AddRange(aStart, aEnd);
}

const TBaseLayer* TOpticalMetrics::Layer() const { return fLayerInstance->Layer(); }

// Progress is reported before the stop is asked for, so a stopped operation has still announced
// the pair it did not measure. Without a check-terminated event the operation runs to its end.
bool TOpticalMetrics::ContinueWith(int32_t aCodePoint, double aProgress) {
  if (fProgressEvent) {
    const std::string character = CodePointToUtf8(static_cast<char32_t>(aCodePoint));
    fProgressEvent(this, Format(GetSnippetText(sMetricsAnalyzingProgress), {character}), aProgress);
  }
  if (fCheckTerminatedEvent) {
    bool stop = false;
    fCheckTerminatedEvent(this, stop);
    if (stop) return false;
  }
  return true;
}

bool TOpticalMetrics::PairValues(int32_t aOuter, const TCharList& aInner, bool aOuterIsLeft, int aOuterIndex,
                                 int aOuterCount, double aProgressStart, double aProgressEnd,
                                 std::vector<int32_t>& aValues) {
  aValues.clear();
  const double total = static_cast<double>(aInner.Count()) * aOuterCount;
  for (int j = 0; j < aInner.Count(); ++j) {
    const double done = j + static_cast<double>(aInner.Count()) * aOuterIndex;
    // With 26 characters on each side and a progress from 15 to 20, the first pair of the outer
    // character at index 13 is number 338 of 676 and reports 17.5. An empty aInner does not reach
    // this division, so total is not 0 here.
    if (!ContinueWith(aOuter, aProgressStart + (aProgressEnd - aProgressStart) * done / total)) return false;
    const TKernPair* pair =
        aOuterIsLeft ? KernValueOfChars(aOuter, aInner[j]) : KernValueOfChars(aInner[j], aOuter);
    // A pair that was not found carries the value 0, which would distort the mean if it counted.
    if (pair && pair->Found) aValues.push_back(pair->Value);
  }
  return true;
}

int32_t TOpticalMetrics::CalcAvgRSBByKernMetrics(TCharMetricsObjectList&, const TCharList& aCharsLeft,
                                                 const TCharList& aCharsRight, double aProgressStart,
                                                 double aProgressEnd) {
  int64_t sum = 0, count = 0;
  std::vector<int32_t> values;
  for (int i = 0; i < aCharsLeft.Count(); ++i) {
    if (!PairValues(aCharsLeft[i], aCharsRight, true, i, aCharsLeft.Count(), aProgressStart, aProgressEnd, values))
      return 0;
    for (int32_t v : values) sum += v, ++count;
  }
  // A distance is shared by a right and a left bearing, so the extra factor of 2 leaves one side's
  // part: distances of 100 and 121 give 221 / 4 = 55.
  return count ? static_cast<int32_t>(sum / (2 * count)) : 0;
}

// The common loop of the four bearing calculations. aOuter holds the characters that get a
// bearing, aInner their neighbours, and aMean reduces one character's distances to a single
// number. A stop in the middle of a character leaves its bearing unchanged, because the bearing is
// set only after all its pairs are measured.
template <class TMean>
void TOpticalMetrics::CalcBearings(TCharMetricsObjectList& aCharMetricsList, const TCharList& aOuter,
                                   const TCharList& aInner, bool aOuterIsLeft, int32_t aAverage,
                                   double aProgressStart, double aProgressEnd, TMean aMean) {
  std::vector<int32_t> values;
  for (int i = 0; i < aOuter.Count(); ++i) {
    if (!PairValues(aOuter[i], aInner, aOuterIsLeft, i, aOuter.Count(), aProgressStart, aProgressEnd, values))
      return;
    // Without a found pair the character keeps what the list had for it, and the means are spared
    // a division by zero.
    if (values.empty()) continue;
    // The distance covers both glyphs' sides, so taking off the neighbours' average leaves this
    // character's share: 90 less 40 gives 50. The result can be negative.
    const int32_t bearing = static_cast<int32_t>(aMean(values)) - aAverage;
    if (aOuterIsLeft) aCharMetricsList.SetRSB(aOuter[i], bearing);
    else aCharMetricsList.SetLSB(aOuter[i], bearing);
  }
}

void TOpticalMetrics::CalcLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                              const TCharList& aCharsRight, int32_t aAvgRSB, double aProgressStart,
                              double aProgressEnd) {
  // The right characters become the outer list, since each needs the distances to all its left
  // neighbours before its bearing can be set.
  CalcBearings(aCharMetricsList, aCharsRight, aCharsLeft, false, aAvgRSB, aProgressStart, aProgressEnd,
               TIntegerMean{});
}

void TOpticalMetrics::CalcFreqLSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                  const TCharList& aCharsRight, int32_t aAvgRSB, double aProgressStart,
                                  double aProgressEnd) {
  CalcBearings(aCharMetricsList, aCharsRight, aCharsLeft, false, aAvgRSB, aProgressStart, aProgressEnd,
               TRealMean{});
}

void TOpticalMetrics::CalcRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                              const TCharList& aCharsRight, int32_t aAvgLSB, double aProgressStart,
                              double aProgressEnd) {
  // Here the left characters are the outer list, which makes the loop set right bearings.
  CalcBearings(aCharMetricsList, aCharsLeft, aCharsRight, true, aAvgLSB, aProgressStart, aProgressEnd,
               TIntegerMean{});
}

void TOpticalMetrics::CalcFreqRSB(TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft,
                                  const TCharList& aCharsRight, int32_t aAvgLSB, double aProgressStart,
                                  double aProgressEnd) {
  CalcBearings(aCharMetricsList, aCharsLeft, aCharsRight, true, aAvgLSB, aProgressStart, aProgressEnd,
               TRealMean{});
}

int32_t TOpticalMetrics::CalcAvgLSB(const TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsRight) {
  // Characters without an entry stay out of the count instead of counting as 0: bearings of 40 and
  // 51 with a third one missing give 91 / 2 = 45.
  int64_t sum = 0, count = 0;
  for (int32_t c : aCharsRight)
    if (const TCharMetrics* m = aCharMetricsList.CharMetricsByCodePoint(c)) sum += m->lsb, ++count;
  return count ? static_cast<int32_t>(sum / count) : 0;
}

int32_t TOpticalMetrics::CalcAvgRSB(const TCharMetricsObjectList& aCharMetricsList, const TCharList& aCharsLeft) {
  int64_t sum = 0, count = 0;
  for (int32_t c : aCharsLeft)
    if (const TCharMetrics* m = aCharMetricsList.CharMetricsByCodePoint(c)) sum += m->rsb, ++count;
  return count ? static_cast<int32_t>(sum / count) : 0;
}

// Works in two passes, because the common advance depends on all measured digits. The first pass
// collects the digits that have a glyph and a layer, the second rewrites their bearings. The
// collected pointers refer to entries of aCharMetricsList, so the list must not gain or lose
// entries between the passes.
void TOpticalMetrics::CalculateTabularFigures(TCharMetricsObjectList& aCharMetricsList) {
  struct TDigit {
    TCharMetrics* Metrics;
    int32_t Ink;
    int32_t Advance;
  };
  std::vector<TDigit> digits;
  int64_t sum = 0;
  int32_t widest = 0;
  for (int i = 0; i < aCharMetricsList.Count(); ++i) {
    TCharMetrics& m = aCharMetricsList[i];
    if (m.CodePoint < '0' || m.CodePoint > '9') continue;
    TCharacterContainer* character = fFontContainer.CharacterByCodepoint(m.CodePoint);
    TGlyphContainer* glyph = character ? character->Glyph() : nullptr;
    TGlyphLayerMaster* layer = glyph ? glyph->Layers().FindByLayer(Layer()) : nullptr;
    if (!layer) continue;
    const int32_t ink = RoundEvenToInt(InkWidth(*layer));
    const int32_t advance = ink + m.lsb + m.rsb;
    digits.push_back({&m, ink, advance});
    sum += advance;
    // The first digit sets the maximum itself, so that advances below 0 are not compared with an
    // initial 0.
    widest = digits.size() == 1 ? advance : std::max(widest, advance);
  }
  if (digits.empty()) return;
  const int64_t mean = sum / static_cast<int64_t>(digits.size());
  // Nine digits of 400 and one of 600 have a mean of 420, not above 540, so the target is 540.
  // Nine of 500 and one of 300 have a mean of 480, above 450, and the mean is taken.
  const int32_t target =
      static_cast<double>(mean) > 0.9 * widest ? static_cast<int32_t>(mean) : RoundEvenToInt(0.9 * widest);
  for (const TDigit& d : digits) {
    // The left side takes half the difference and the right side whatever remains, so ink and
    // bearings add up to the target exactly. Ink of 400 with bearings of 50 and 50 and a target of
    // 521 ends with 60 and 61.
    d.Metrics->lsb += (target - d.Advance) / 2;
    d.Metrics->rsb = target - d.Ink - d.Metrics->lsb;
  }
}

// The tests on layers, bearings and categories come first, so that glyphs they rule out cost no
// pair measuring. aLeft puts both glyphs on the left of their pairs, which compares their right
// sides.
bool TOpticalMetrics::IsSimilarGlyph(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                                     bool aRequireSameBearings, bool aLeft) {
  if (!aGlyph1 || !aGlyph2) return false;
  TGlyphLayerMaster* layer1 = aGlyph1->Layers().FindByLayer(Layer());
  TGlyphLayerMaster* layer2 = aGlyph2->Layers().FindByLayer(Layer());
  if (!layer1 || !layer2) return false;
  if (aRequireSameBearings) {
    const bool same = aLeft ? layer1->Metrics().IntValueRSB() == layer2->Metrics().IntValueRSB()
                            : layer1->Metrics().IntValueLSB() == layer2->Metrics().IntValueLSB();
    if (!same) return false;
  }
  const int32_t cp1 = aGlyph1->FirstCodePoint(), cp2 = aGlyph2->FirstCodePoint();
  const TUnicodeMapping* info1 = cp1 >= 0 ? UnicodeNames().CodePointOrRangeInfo(cp1) : nullptr;
  const TUnicodeMapping* info2 = cp2 >= 0 ? UnicodeNames().CodePointOrRangeInfo(cp2) : nullptr;
  // A glyph without a code point has no character information and is therefore similar to nothing.
  if (!info1 || !info2 || info1->GeneralCategory != info2->GeneralCategory) return false;
  const double upem = fFontContainer.GlobalMetrics().fUnitsPerEm;
  std::vector<int32_t> differences;
  int64_t sum = 0;
  for (int32_t c : aChars) {
    const TKernPair* p1 = aLeft ? KernValueOfChars(cp1, c) : KernValueOfChars(c, cp1);
    if (!p1 || !p1->Found) continue;
    // The value is copied out so that it does not depend on the first pair staying untouched
    // during the second lookup.
    const int32_t v1 = p1->Value;
    const TKernPair* p2 = aLeft ? KernValueOfChars(cp2, c) : KernValueOfChars(c, cp2);
    if (!p2 || !p2->Found) continue;
    const int32_t d = v1 - p2->Value;
    // One large difference settles the answer and saves the remaining pairs. At 1000 units per em
    // the limit is 25: a difference of 25 passes, 26 does not.
    if (std::abs(d) > 0.025 * upem) return false;
    differences.push_back(d);
    sum += d;
  }
  // No character was found with both glyphs, so there is nothing to base a similarity on and no
  // count to divide by.
  if (differences.empty()) return false;
  const int64_t count = static_cast<int64_t>(differences.size());
  const int64_t mean = sum / count;
  double squares = 0;
  for (int32_t d : differences) squares += static_cast<double>(d - mean) * static_cast<double>(d - mean);
  // The spread is taken about the mean, so a constant offset is accepted: at 1000 units per em
  // differences of 20, 20 and 20 spread by 0 and pass. Differences of 12 and -12 spread by 12, not
  // below 10, and fail.
  return std::sqrt(squares / static_cast<double>(count)) < 0.01 * upem;
}

bool TOpticalMetrics::IsSimilarGlyphLeft(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2, const TCharList& aChars,
                                         bool aRequireSameBearings) {
  return IsSimilarGlyph(aGlyph1, aGlyph2, aChars, aRequireSameBearings, true);
}

bool TOpticalMetrics::IsSimilarGlyphRight(TGlyphContainer* aGlyph1, TGlyphContainer* aGlyph2,
                                          const TCharList& aChars, bool aRequireSameBearings) {
  return IsSimilarGlyph(aGlyph1, aGlyph2, aChars, aRequireSameBearings, false);
}

// The order of aGlyphClasses decides when several classes would match. Only the primary glyph
// stands for its class; the other members are not compared.
TGlyphClass* TOpticalMetrics::FindMatchingGlyphClass(const std::vector<TGlyphClass*>& aGlyphClasses,
                                                     TGlyphContainer* aGlyph, const TCharList& aChars,
                                                     bool aRequireSameBearings, bool aLeft) {
  for (TGlyphClass* glyphClass : aGlyphClasses) {
    // The stop is asked for between classes only, so a comparison under way is finished first. The
    // caller cannot tell a stop from a missing match by the result, as both give nullptr.
    if (StopRequested()) return nullptr;
    TGlyphContainer* primary = nullptr;
    if (glyphClass && glyphClass->TryGetPrimaryGlyph(primary) &&
        IsSimilarGlyph(primary, aGlyph, aChars, aRequireSameBearings, aLeft))
      return glyphClass;
  }
  return nullptr;
}

TGlyphClass* TOpticalMetrics::FindMatchingGlyphClassLeft(const std::vector<TGlyphClass*>& aGlyphClasses,
                                                         TGlyphContainer* aGlyph, const TCharList& aChars,
                                                         bool aRequireSameBearings) {
  return FindMatchingGlyphClass(aGlyphClasses, aGlyph, aChars, aRequireSameBearings, true);
}

TGlyphClass* TOpticalMetrics::FindMatchingGlyphClassRight(const std::vector<TGlyphClass*>& aGlyphClasses,
                                                          TGlyphContainer* aGlyph, const TCharList& aChars,
                                                          bool aRequireSameBearings) {
  return FindMatchingGlyphClass(aGlyphClasses, aGlyph, aChars, aRequireSameBearings, false);
}

}  // namespace vf
