/*
 * Measures kerning with an optical metrics engine and writes it into a pair lookup. Run sets up
 * the engine, then either recomputes the existing pairs or groups the font's characters into left
 * and right classes and makes a pair for each combination worth keeping. Progress and the engine's
 * callback both look at the stop request, and Progress leaves the run by raising. fAddedClasses
 * records what a new run put into the feature set, so that Undo can take it out when anything is
 * raised.
 */
#include "ui/designer/kerning/opticalkerningthread.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "font/fontcontainer.h"
#include "font/glyphcontainer.h"
#include "fontdata/opentypetags.h"
#include "font/charactercontainer.h"
#include "foundation/format.h"
#include "foundation/textconv.h"
#include "foundation/snippets.h"
#include "outline/glyphlayer.h"
#include "outline/glyphlayerlist.h"
#include "outline/outlinemetrics.h"
#include "foundation/unicodedata.h"
#include "layout/glyphclass.h"
#include "layout/lookups/gpospairlookup.h"
#include "layout/opentypefeatureset.h"
#include "layout/unicodescripts.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

TGeneralCategory CategoryOf(int32_t aCodePoint) {
  // A negative code point, as a glyph without a character may give, is not looked up and counts as
  // unassigned, so it is neither lower nor upper case.
  const TUnicodeMapping* info = aCodePoint >= 0 ? UnicodeNames().CodePointOrRangeInfo(aCodePoint) : nullptr;
  return info ? info->GeneralCategory : TGeneralCategory::gcUnassigned;
}

bool IsLower(int32_t aCodePoint) { return CategoryOf(aCodePoint) == TGeneralCategory::gcLowercaseLetter; }
bool IsUpper(int32_t aCodePoint) { return CategoryOf(aCodePoint) == TGeneralCategory::gcUppercaseLetter; }

bool IsAsciiLetter(int32_t aCodePoint) {
  return (aCodePoint >= 'A' && aCodePoint <= 'Z') || (aCodePoint >= 'a' && aCodePoint <= 'z');
}

// The glyph's outline on the engine's layer (nil without one).
TGlyphLayerMaster* EngineLayer(const TOpticalMetrics& aEngine, TGlyphContainer* aGlyph) {
  return aGlyph ? aGlyph->Layers().FindByLayer(aEngine.Layer()) : nullptr;
}

// The distance less the bearings the glyphs already have; false when a glyph
// has no outline on the engine's layer.
bool KerningOf(const TOpticalMetrics& aEngine, TGlyphContainer* aFirst, TGlyphContainer* aSecond, int32_t aDistance,
               int32_t& aValue) {
  TGlyphLayerMaster* first = EngineLayer(aEngine, aFirst);
  TGlyphLayerMaster* second = EngineLayer(aEngine, aSecond);
  if (!first || !second) return false;
  // The engine's distance is the whole gap between the outlines; the bearings already supply part
  // of it. A distance of 60 with a right bearing of 40 and a left bearing of 50 gives 60 - 90 =
  // -30.
  aValue = aDistance - (first->Metrics().IntValueRSB() + second->Metrics().IntValueLSB());
  return true;
}

// Values outside the 16-bit field are held at its ends instead of wrapping: 40000 becomes 32767.
int16_t ToInt16(int32_t aValue) { return static_cast<int16_t>(std::clamp<int32_t>(aValue, -32768, 32767)); }

}  // namespace

TOpticalKerningThread::TOpticalKerningThread() : TProgressThreadEx("TOpticalKerningThread") {}

// The thread must have ended before the members it uses are destroyed.
TOpticalKerningThread::~TOpticalKerningThread() { TerminateAndWait(); }

void TOpticalKerningThread::Perform() { Run(); }

void TOpticalKerningThread::Run() {
  if (!OpticalMetrics || !Lookup || Lookup->SubTables().Count() == 0)
    RaiseError("The kerning run has no engine or no lookup with a subtable.");
  TOpticalMetrics& e = *OpticalMetrics;
  e.SetRasterHeight(100);
  // Both callbacks capture this worker and are left set after the run, so the engine is not to
  // measure again once the worker is gone.
  e.SetProgressEvent([this](void*, const std::string& aAction, double aProgress) {
    UpdateProgress(aAction, static_cast<int>(std::lround(aProgress)));
  });
  e.SetCheckTerminatedEvent([this](void*, bool& aDoTerminate) { aDoTerminate = Terminated() || Aborted(); });
  e.Clear();
  if (PerformOnExistingLookup) {
    RecomputeRun();
    return;
  }
  // The lookup's own feature set: the designer's working copy.
  TOpenTypeFeatureSet& set = *Lookup->fFeatureSet;
  // The list must start empty, or Undo would remove classes of an earlier run.
  fAddedClasses.clear();
  try {
    NewLookupRun(set);
  } catch (...) {
    // A stop request arrives here as an exception too, so cancelling and failing share one way
    // back. The exception then goes on to the caller.
    Undo(set);
    throw;
  }
}

void TOpticalKerningThread::Progress(int32_t aCodePoint, double aPercentage) {
  const std::string character = aCodePoint > 0 ? CodePointToUtf8(static_cast<char32_t>(aCodePoint)) : std::string();
  UpdateProgress(Format(GetSnippetText(sMetricsAnalyzingProgress), {character}),
                 static_cast<int>(std::lround(aPercentage)));
  // This raises after reporting, so a caller must hold nothing that needs manual release across
  // the call.
  if (Terminated() || Aborted()) RaiseAborted();
}

void TOpticalKerningThread::Undo(TOpenTypeFeatureSet& aFeatureSet) {
  // The pairs go first: they point at the classes.
  for (int i = 0; i < Lookup->SubTables().Count(); ++i)
    if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(Lookup->SubTables()[i])) sub->fItems->Clear();
  for (TGlyphClass* c : fAddedClasses) aFeatureSet.GlyphClasses().Remove(c);
  fAddedClasses.clear();
}

void TOpticalKerningThread::NewLookupRun(TOpenTypeFeatureSet& aFeatureSet) {
  TOpticalMetrics& e = *OpticalMetrics;
  TFontContainer& font = e.FontContainer();
  TFontMaster* master = font.DefaultMaster();
  auto* sub = dynamic_cast<TGPOSPairLookupSub*>(Lookup->SubTables()[0]);
  if (!sub) RaiseError("The kerning lookup has no pair subtable.");

  // The characters, in glyph order.
  TCharList chars, reference;
  const uint32_t latin = OTTag("latn");
  for (int32_t g = 0; g < font.Count(); ++g) {
    const int32_t cp = font.Items(g)->FirstCodePoint();
    // Glyphs without a character, and those whose first code point is 0, take no part in the
    // grouping.
    if (cp <= 0) continue;
    const bool digit = cp >= '0' && cp <= '9';
    // Digits are decided by the Figures setting alone; other characters must belong to the Latin
    // script.
    if (digit ? e.Figures() == 0 : UnicodeScripts().GetScript(cp) != latin) continue;
    chars.Add(cp);
    if (IsAsciiLetter(cp)) reference.Add(cp);
  }

  // Classes of glyphs that kern alike, first on their right side (as the
  // first glyph of a pair), then on their left side.
  TGlyphClassList& classes = aFeatureSet.GlyphClasses();
  // Each character joins the first class the engine finds matching, or starts a new class that
  // later characters are compared with. The result therefore depends on glyph order. view holds
  // the same classes as made, as plain pointers for the engine.
  auto group = [&](bool aLeft, double aStart) {
    std::vector<std::unique_ptr<TGlyphClass>> made;
    std::vector<TGlyphClass*> view;
    for (int i = 0; i < chars.Count(); ++i) {
      TCharacterContainer* c = font.CharacterByCodepoint(chars[i]);
      TGlyphContainer* glyph = c ? c->Glyph() : nullptr;
      if (!glyph) continue;
      // Each of the two groupings takes 25 percent of the bar: with 200 characters, number 100 of
      // the second one reports 25 + 12.5 = 37.5.
      Progress(chars[i], aStart + 25.0 * i / chars.Count());
      TGlyphClass* match = aLeft ? e.FindMatchingGlyphClassLeft(view, glyph, reference, true)
                                 : e.FindMatchingGlyphClassRight(view, glyph, reference, true);
      // The search gives up on a stop request.
      if (Terminated() || Aborted()) RaiseAborted();
      if (match) {
        match->AddUniqueByGlyph(glyph);
        continue;
      }
      made.push_back(classes.AddGlyphClass(TGlyphClassSource::gcsAuto, std::string()));
      made.back()->AddGlyph(glyph);
      view.push_back(made.back().get());
    }
    return made;
  };
  std::vector<std::unique_ptr<TGlyphClass>> lefts = group(true, 0);
  std::vector<std::unique_ptr<TGlyphClass>> rights = group(false, 25);
  std::vector<TGlyphClass*> left, right;
  auto install = [&](std::vector<std::unique_ptr<TGlyphClass>>& aMade, const char* aPrefix,
                     std::vector<TGlyphClass*>& aInstalled) {
    for (auto& c : aMade) {
      c->SortByCodePoint();
      classes.CreateUniqueAutoClassName(*c, aPrefix);
      // Ownership moves to the feature set here; the returned pointer is kept for Undo and for the
      // pairing below.
      TGlyphClass* added = classes.Add(std::move(c));
      fAddedClasses.push_back(added);
      aInstalled.push_back(added);
    }
  };
  install(lefts, "Kern_First", left);
  install(rights, "Kern_Second", right);
  // The cleanup at the end reads a count of zero as a class without pairs, so counting has to
  // start afresh before the pairs are made.
  for (TGlyphClass* c : fAddedClasses) c->ClearReferences();

  const double total = static_cast<double>(left.size()) * static_cast<double>(right.size());
  for (size_t i = 0; i < left.size(); ++i)
    for (size_t j = 0; j < right.size(); ++j) {
      // The first glyph speaks for its whole class: only it is measured, and the value applies to
      // the pair of classes.
      TGlyphContainer* first = left[i]->Count() > 0 ? left[i]->Glyph(0) : nullptr;
      TGlyphContainer* second = right[j]->Count() > 0 ? right[j]->Glyph(0) : nullptr;
      if (!first || !second) continue;
      const int32_t cp1 = first->FirstCodePoint(), cp2 = second->FirstCodePoint();
      const bool skip = (e.ExcludeLowerUpper() && IsLower(cp1) && IsUpper(cp2)) ||
                        (e.ExcludeLowerLower() && IsLower(cp1) && IsLower(cp2));
      if (!skip) {
        const TKernPair* measured = e.KernValueOfChars(cp1, cp2);
        int32_t value = 0;
        // The trim value compares sizes without sign: with a trim value of 5, -5 makes a pair and
        // -4 does not.
        if (measured && measured->Found && KerningOf(e, first, second, measured->Value, value) &&
            std::abs(value) >= e.TrimValue()) {
          left[i]->Reference();
          right[j]->Reference();
          auto pair = std::make_unique<TGPOSPair>(&aFeatureSet, left[i], right[j]);
          pair->fLayersFirst->AddMaster(master).fValue.fXAdvance = ToInt16(value);
          pair->fLayersSecond->AddMaster(master);
          sub->fItems->Add(std::move(pair));
        }
      }
      // The pairs take the second half of the bar. With 4 left and 5 right classes, i = 2 and j =
      // 3 give 50 + 50 * 13 / 20 = 82.5.
      Progress(cp1, 50 + 50.0 * (static_cast<double>(j) + static_cast<double>(i) * right.size()) / total);
    }

  // Classes without pairs go again, the left ones first.
  for (std::vector<TGlyphClass*>* side : {&left, &right})
    for (TGlyphClass* c : *side)
      if (c->fRefCount == 0) {
        // The class leaves fAddedClasses before it is removed, so Undo cannot meet a pointer to a
        // removed class. The loop runs over left and right, which this erase does not touch.
        fAddedClasses.erase(std::find(fAddedClasses.begin(), fAddedClasses.end(), c));
        classes.Remove(c);
      }
}

void TOpticalKerningThread::RecomputeRun() {
  TOpticalMetrics& e = *OpticalMetrics;
  TFontMaster* master = e.FontContainer().DefaultMaster();
  int total = 0;
  for (int s = 0; s < Lookup->SubTables().Count(); ++s)
    if (auto* sub = dynamic_cast<TGPOSPairLookupSub*>(Lookup->SubTables()[s])) total += sub->fItems->Count();
  // Without pairs there is nothing to do, and the percentage below would divide by zero.
  if (total == 0) return;
  int k = 0;
  for (int s = 0; s < Lookup->SubTables().Count(); ++s) {
    auto* sub = dynamic_cast<TGPOSPairLookupSub*>(Lookup->SubTables()[s]);
    if (!sub) continue;
    // k counts in the loop header, so pairs skipped with continue still move the progress on.
    for (int p = 0; p < sub->fItems->Count(); ++p, ++k) {
      TGPOSPair& pair = *(*sub->fItems)[p];
      TGlyphContainer* first = nullptr;
      TGlyphContainer* second = nullptr;
      if (!pair.fClassFirst || !pair.fClassSecond || !pair.fClassFirst->TryGetPrimaryGlyph(first) ||
          !pair.fClassSecond->TryGetPrimaryGlyph(second))
        continue;
      const TKernPair* measured = e.KernValueOfGlyphIndexes(first->GlyphIndex(), second->GlyphIndex(),
                                                            first->FirstCodePoint(), second->FirstCodePoint());
      // A pair the engine finds no distance for keeps its old value.
      if (!measured || !measured->Found) continue;
      int32_t value = 0;
      if (KerningOf(e, first, second, measured->Value, value)) {
        // A pair without values of its own gets the default master's.
        TGPOSValueLayerMasterPrimary* layer = pair.fLayersFirst->DefaultMaster();
        if (!layer) layer = &pair.fLayersFirst->AddMaster(master);
        layer->fValue.fXAdvance = ToInt16(value);
      }
      Progress(first->FirstCodePoint(), 100.0 * k / total);
    }
  }
}

}  // namespace vf
