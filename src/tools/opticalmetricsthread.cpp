/*
 * Runs a fixed sequence of spacing steps over an engine and a result list that the caller
 * supplies, on the worker thread or directly on the caller's. A step obtains an average bearing
 * for one side and passes it to the engine, which takes it off the pair distances to get bearings
 * for the other side. The results go into the shared list, where later averages read them, so the
 * order of the steps matters. A stop is polled inside the engine and again here between its
 * passes. The final cleanup relies on the rasters that the run left in the engine's cache.
 */
#include "tools/opticalmetricsthread.h"

#include "font/charactercontainer.h"
#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "foundation/rounding.h"
#include "foundation/unicodedata.h"
#include "layout/unicodescripts.h"

namespace vf {

namespace {

// The Latin letters of a font, in glyph order, by each glyph's first code
// point.
struct TLetterLists {
  TCharList BasicLetters, BasicUppercase, BasicLowercase, OtherUppercase, OtherLowercase;

  explicit TLetterLists(TFontContainer& aFont) {
    const uint32_t latin = OTTag("latn");
    for (int32_t g = 0; g < aFont.Count(); ++g) {
      const int32_t cp = aFont.Items(g)->FirstCodePoint();
      if (cp <= 0) continue;
      // The ASCII letters are tested first, because they are Latin too and would otherwise land in
      // the other lists.
      if (cp >= 'A' && cp <= 'Z') {
        BasicLetters.Add(cp);
        BasicUppercase.Add(cp);
      } else if (cp >= 'a' && cp <= 'z') {
        BasicLetters.Add(cp);
        BasicLowercase.Add(cp);
      } else if (UnicodeScripts().GetScript(cp) == latin) {
        const TUnicodeMapping* info = UnicodeNames().CodePointOrRangeInfo(cp);
        if (!info) continue;
        // Latin letters of another category, such as titlecase, go into no list.
        if (info->GeneralCategory == TGeneralCategory::gcUppercaseLetter) OtherUppercase.Add(cp);
        else if (info->GeneralCategory == TGeneralCategory::gcLowercaseLetter) OtherLowercase.Add(cp);
      }
    }
  }
};

TCharList Range(int32_t aFirst, int32_t aLast) {
  TCharList list;
  list.NewRange(aFirst, aLast);
  return list;
}

// The bearing that a glyph's ink cannot make up for.
constexpr int32_t kFallbackBearing = 50;

}  // namespace

TOpticalMetricsThread::TOpticalMetricsThread() : TProgressThreadEx("TOpticalMetricsThread") {}

// The wait belongs here and not in the base destructor, because a running job still uses this
// class's fields and overrides.
TOpticalMetricsThread::~TOpticalMetricsThread() { TerminateAndWait(); }

TCharList TOpticalMetricsThread::PunctuationSet() {
  TCharList set;
  set.AddRange(0x21, 0x2F);
  set.AddRange(0x3A, 0x40);
  set.Add(0xA9);
  set.Add(0x20AC);
  return set;
}

void TOpticalMetricsThread::Perform() { Job(); }

void TOpticalMetricsThread::ExecuteByPenmarrow() { Job(); }

bool TOpticalMetricsThread::Stopping() { return Terminated() || Aborted(); }

void TOpticalMetricsThread::Job() {
  if (!OpticalMetrics || !vCharMetricsList) RaiseError("The optical metrics run has no engine or no result list.");
  TOpticalMetrics& e = *OpticalMetrics;
  TCharMetricsObjectList& m = *vCharMetricsList;
  e.SetProgressEvent([this](void*, const std::string& aAction, double aProgress) {
    UpdateProgress(aAction, static_cast<int>(Round(aProgress)));
  });
  e.SetCheckTerminatedEvent([this](void*, bool& aDoTerminate) { aDoTerminate = Stopping(); });
  // The caches do not follow font changes, so distances from an earlier run must go first. CleanUp
  // later reads the rasters built from here on.
  e.Clear();

  const TLetterLists letters(e.FontContainer());
  const TCharList lower = Range('a', 'z'), upper = Range('A', 'Z'), digits = Range('0', '9');
  TCharList upperThenLower = upper, lowerThenUpper = lower;
  for (int32_t c : lower) upperThenLower.Add(c);
  for (int32_t c : upper) lowerThenUpper.Add(c);
  const TCharList punctuation = PunctuationSet();

  // Each step spaces from the average bearing the one before it left; the
  // steps stop at the first that was stopped.
  const auto run = [&]() -> bool {
    // This average comes from the distances alone and needs no earlier bearing: a mean distance of
    // 100 gives 50. A stopped pass returns 0, which must not serve as an average, hence the check
    // right after it.
    int32_t avg = e.CalcAvgRSBByKernMetrics(m, lower, lower, 0, 15);
    if (Stopping()) return false;
    e.CalcFreqLSB(m, lower, lower, avg, 15, 20);
    if (Stopping()) return false;
    avg = TOpticalMetrics::CalcAvgLSB(m, lower);
    e.CalcFreqRSB(m, lower, lower, avg, 20, 30);
    if (Stopping()) return false;

    avg = e.CalcAvgRSBByKernMetrics(m, upper, upper, 30, 35);
    if (Stopping()) return false;
    e.CalcRSB(m, upper, upperThenLower, avg, 35, 45);
    if (Stopping()) return false;
    avg = TOpticalMetrics::CalcAvgRSB(m, upper);
    e.CalcLSB(m, upper, upper, avg, 45, 50);
    if (Stopping()) return false;

    // Figures of 2 leaves the digits out, 0 ends with equal advances, and other values keep each
    // digit's own advance.
    if (e.Figures() != 2) {
      avg = e.CalcAvgRSBByKernMetrics(m, digits, digits, 50, 55);
      if (Stopping()) return false;
      e.CalcLSB(m, digits, digits, avg, 55, 60);
      if (Stopping()) return false;
      avg = TOpticalMetrics::CalcAvgLSB(m, digits);
      e.CalcRSB(m, digits, digits, avg, 60, 65);
      if (Stopping()) return false;
      if (e.Figures() == 0) e.CalculateTabularFigures(m);
    }

    avg = e.CalcAvgRSBByKernMetrics(m, lowerThenUpper, punctuation, 65, 70);
    if (Stopping()) return false;
    e.CalcLSB(m, lowerThenUpper, punctuation, avg, 65, 70);
    if (Stopping()) return false;
    avg = TOpticalMetrics::CalcAvgLSB(m, lowerThenUpper);
    e.CalcRSB(m, punctuation, lowerThenUpper, avg, 70, 75);
    if (Stopping()) return false;

    // The basic letters went through the steps above, so their averages are read from the list
    // instead of being estimated from distances.
    avg = TOpticalMetrics::CalcAvgRSB(m, letters.BasicUppercase);
    e.CalcLSB(m, letters.BasicUppercase, letters.OtherUppercase, avg, 75, 80);
    if (Stopping()) return false;
    avg = TOpticalMetrics::CalcAvgLSB(m, letters.BasicLetters);
    e.CalcRSB(m, letters.OtherUppercase, letters.BasicLetters, avg, 80, 85);
    if (Stopping()) return false;
    avg = TOpticalMetrics::CalcAvgRSB(m, letters.BasicLetters);
    e.CalcLSB(m, letters.BasicLetters, letters.OtherLowercase, avg, 85, 90);
    if (Stopping()) return false;
    avg = TOpticalMetrics::CalcAvgLSB(m, letters.BasicLowercase);
    e.CalcRSB(m, letters.OtherLowercase, letters.BasicLowercase, avg, 90, 100);
    return !Stopping();
  };
  if (run()) CleanUp();
}

void TOpticalMetricsThread::CleanUp() {
  TOpticalMetrics& e = *OpticalMetrics;
  TFontContainer& font = e.FontContainer();
  for (int i = 0; i < vCharMetricsList->Count(); ++i) {
    TCharMetrics& entry = (*vCharMetricsList)[i];
    TCharacterContainer* character = font.CharacterByCodepoint(entry.CodePoint);
    TGlyphContainer* glyph = character ? character->Glyph() : nullptr;
    const TCharacterRaster* raster = glyph ? e.RasterOf(glyph->GlyphIndex()) : nullptr;
    if (!raster) continue;
    // For a width of 400 the limit is 300. Bearings of -200 and -150 together pass it and both
    // become 50; -310 and 100 do not, but -310 alone does, so only the left one is replaced.
    const double reach = 0.75 * raster->OutlineWidth();
    if (reach < -(static_cast<double>(entry.lsb) + entry.rsb)) {
      entry.lsb = entry.rsb = kFallbackBearing;
    } else {
      if (entry.lsb < 0 && reach < -static_cast<double>(entry.lsb)) entry.lsb = kFallbackBearing;
      if (entry.rsb < 0 && reach < -static_cast<double>(entry.rsb)) entry.rsb = kFallbackBearing;
    }
    // This comes last so that it also evens out replaced bearings. The division truncates: 50 and
    // 55 both become 52.
    if (raster->Symmetric() > 0.9) entry.lsb = entry.rsb = (entry.lsb + entry.rsb) / 2;
  }
}

}  // namespace vf
