/*
 * Turns single-substitution items, each a pair of input and output glyph classes, into font bytes
 * and back, and applies them to glyph runs. Saving first flattens the items into sorted glyph
 * pairs and picks the subtable format from that list, while loading builds either one class pair
 * or one item per glyph. Shaping goes through the index by first glyph instead of the flat list.
 * The remaining passes walk the items directly to carry flags, types, name sources and code points
 * between inputs and outputs. Classes come from the feature set's shared class list.
 */
#include "layout/lookups/gsubsinglelookup.h"

#include <algorithm>
#include <cstdint>

#include "foundation/stream.h"
#include "layout/glyphnamedata.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// The difference is kept modulo 65536, so a lower substitute still fits one word: 10 to 5 gives
// 65531, and on loading (10 + 65531) & 0xFFFF is 5 again.
uint16_t Delta(int aLeft, int aRight) { return static_cast<uint16_t>((aRight - aLeft) & 0xFFFF); }

}  // namespace

void TGSUBSingleLookupSub::GetFlatList(TFlatItemList& aList) const {
  for (const auto& item : fItems->Items()) {
    if (item->fInput->Count() == 0 || item->fOutput->Count() == 0) continue;
    const TGlyphClass& r = *(*item->fInput)[0];
    const TGlyphClass& s = *(*item->fOutput)[0];
    // The unpaired case below reads output glyph 0, which an empty class does not have.
    if (s.Count() == 0) continue;
    // Inputs a, b, c with outputs x, y, z give a-x, b-y, c-z; with the single output x, all three
    // map to x.
    const bool paired = r.Count() == s.Count() && r.Count() > 1;
    for (int k = 0; k < r.Count(); ++k)
      aList.AddUnique(r.fGlyphs[static_cast<size_t>(k)], s.fGlyphs[paired ? static_cast<size_t>(k) : 0]);
  }
  // Sorted only after list order has settled which mapping a glyph keeps. SaveToFontStream needs
  // the glyph order for its coverage.
  aList.SortByGlyphId();
}

// Looks at the input classes only, so an item without output counts here although GetFlatList
// passes over it.
bool TGSUBSingleLookupSub::IncludesGlyph(const TGlyphContainer* aGlyph) const {
  for (const auto& item : fItems->Items())
    if (item->fInput->Count() > 0 && (*item->fInput)[0]->ContainsGlyph(aGlyph)) return true;
  return false;
}

namespace {

// Whether every pair of the flat list has the same delta (format 1).
bool ConstantDeltaOf(const TFlatItemList& aFlat) {
  // With fewer than two pairs no delta can disagree, so an empty subtable also counts as constant.
  if (aFlat.Count() < 2) return true;
  const uint16_t first = Delta(aFlat.LeftIndex(0), aFlat.RightIndex(0));
  for (int i = 1; i < aFlat.Count(); ++i)
    if (Delta(aFlat.LeftIndex(i), aFlat.RightIndex(i)) != first) return false;
  return true;
}

}  // namespace

bool TGSUBSingleLookupSub::HasConstantDelta() const {
  TFlatItemList flat(Font());
  GetFlatList(flat);
  return ConstantDeltaOf(flat);
}

// Adds up input class sizes without removing duplicates: a glyph in the inputs of two items counts
// twice here but once in the flat list.
int TGSUBSingleLookupSub::GetFullItemCount() const {
  int total = 0;
  for (const auto& item : fItems->Items()) {
    if (item->fInput->Count() == 0) {
      LogWarning("Single substitution with 0 glyphclasses in input??");
      continue;
    }
    total += (*item->fInput)[0]->Count();
  }
  return total;
}

void TGSUBSingleLookupSub::LoadFromFontStream(TStream& aStream) {
  // Offsets count from the subtable's start, so the position is taken before the format word is
  // read.
  const int64_t start = aStream.Position();
  const ILayoutFont& font = Font();
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  const uint16_t format = ReadBigEndianWord(aStream);
  if (format == 1) {
    const uint16_t coverageOffset = ReadBigEndianWord(aStream);
    // The delta must be read before ReadCoverageAt, which moves the stream to the coverage.
    const uint16_t delta = ReadBigEndianWord(aStream);
    TOpenTypeCoverageTable coverage(fFeatureSet);
    ReadCoverageAt(aStream, start, coverageOffset, coverage);
    // Three or more glyphs become one item of two parallel classes, fewer become single-glyph
    // items. Coverage 5, 6, 7 with delta 10 gives input 5, 6, 7 and output 15, 16, 17.
    if (coverage.Count() > 2) {
      auto input = classes.AddGlyphClass(TGlyphClassSource::gcsFont, std::string());
      auto output = classes.AddGlyphClass(TGlyphClassSource::gcsFont, std::string());
      for (GlyphID g : coverage) {
        input->AddGlyphByID(g);
        output->AddGlyphByID((g + delta) & 0xFFFF);
      }
      TGSUBSimpleItem* item = AddItem();
      for (auto* cls : {&input, &output}) {
        TGlyphClass* registered = nullptr;
        // The item must refer to the class handed back in registered, since the local one has been
        // moved from. A name is made only when ForceByClass returns true.
        if (classes.ForceByClass(std::move(*cls), registered)) classes.CreateUniqueAutoClassName(*registered, "SubstClass");
        (cls == &input ? item->fInput : item->fOutput)->Add(registered);
      }
      return;
    }
    for (GlyphID g : coverage) {
      const int s = (g + delta) & 0xFFFF;
      // The wrapped sum can land beyond the font's glyphs, so both ends are tested before an item
      // is made.
      if (!font.ValidGlyphId(g) || !font.ValidGlyphId(s)) continue;
      TGSUBSimpleItem* item = AddItem();
      item->fInput->Add(classes.ForceByGlyphId(g));
      item->fOutput->Add(classes.ForceByGlyphId(s));
    }
    return;
  }
  if (format == 2) {
    const uint16_t coverageOffset = ReadBigEndianWord(aStream);
    const uint16_t count = ReadBigEndianWord(aStream);
    const std::vector<uint16_t> substitutes = ReadWords(aStream, count, "Single substitution");
    TOpenTypeCoverageTable coverage(fFeatureSet);
    ReadCoverageAt(aStream, start, coverageOffset, coverage);
    // Entry i of the coverage belongs to substitute i, and the shorter list ends the loop: 5
    // covered glyphs with 3 substitutes give at most 3 items.
    for (int i = 0; i < coverage.Count() && i < count; ++i) {
      const int g = coverage[i], s = substitutes[static_cast<size_t>(i)];
      if (!font.ValidGlyphId(g) || !font.ValidGlyphId(s)) continue;
      TGSUBSimpleItem* item = AddItem();
      item->fInput->Add(classes.ForceByGlyphId(g));
      item->fOutput->Add(classes.ForceByGlyphId(s));
    }
    return;
  }
  RaiseError("Unknown Single Substitution Table format");
}

void TGSUBSingleLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TFlatItemList flat(Font());
  GetFlatList(flat);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  // The flat list is already in glyph order, so coverage entry i and the substitute written for
  // pair i belong together.
  for (int i = 0; i < flat.Count(); ++i) coverage.Add(static_cast<GlyphID>(flat.LeftIndex(i)));
  const bool format1 = ConstantDeltaOf(flat);
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    WriteBigEndianWord(aStream, format1 ? 1 : 2);
    WriteCoverageOffset(aStream, aOpt, coverage);
    if (format1) {
      // An empty list has no first pair to take a delta from and writes 0.
      WriteBigEndianWord(aStream, flat.Count() ? Delta(flat.LeftIndex(0), flat.RightIndex(0)) : 0);
      return;
    }
    // Format 2 alone stores a glyph count here, so the 16-bit limit is tested only on this path.
    if (flat.Count() > 0xFFFF) RaiseError("Single substitution: %d glyphs do not fit", {flat.Count()});
    WriteBigEndianWord(aStream, static_cast<uint16_t>(flat.Count()));
    for (int i = 0; i < flat.Count(); ++i) WriteBigEndianWord(aStream, static_cast<uint16_t>(flat.RightIndex(i)));
  });
}

bool TGSUBSingleLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint() || !aSegment.Items(aIndex)->IncludeGSUB()) return false;
  TGlyphContainer* g = aSegment.Items(aIndex)->fGlyph;
  const TSegmentPass pass(aSegment);  // keeps the index while the loop runs
  // The first item for a glyph wins, as in the flat list the font gets.
  for (const TGSUBFirstGlyphIndex::TEntry& entry : FirstGlyphIndex(aSegment).Of(g)) {
    const TGSUBSimpleItem* item = entry.Item;
    // An item without output does not end the search; the next item holding the glyph gets its
    // turn.
    if (item->fOutput->Count() == 0) continue;
    // Needs no test for an empty input, because the index leaves out items without one.
    const TGlyphClass& in = *(*item->fInput)[0];
    const TGlyphClass& out = *(*item->fOutput)[0];
    const int p = entry.Position;
    if (out.Count() == 0) continue;
    const bool paired = out.Count() > 1 && p < std::min(in.Count(), out.Count());
    aSegment.StoreSubstitutionSingle(aIndex, *item, out.fGlyphs[paired ? static_cast<size_t>(p) : 0], g);
    return true;
  }
  return false;
}

// Expects items of single-glyph classes, since only the first glyph of each side is compared and
// merged. A run is a stretch of neighbouring items whose input and output indexes both rise by
// one.
void TGSUBSingleLookupSub::CompactItems() {
  const int n = fItems->Count();
  if (n < 3) return;
  const auto pair = [&](int i, int& aIn, int& aOut) {
    const TGSUBSimpleItem& item = *(*fItems)[i];
    // The -2 for a missing class fails the test for zero or more below, so such an item never
    // joins a run.
    aIn = item.fInput->Count() ? item.fInput->FirstGlyphIndex() : -2;
    aOut = item.fOutput->Count() ? item.fOutput->FirstGlyphIndex() : -2;
  };
  // Runs found from the end, merged afterwards from the end so that the
  // positions of earlier runs stay valid.
  std::vector<std::pair<int, int>> runs;
  int runEnd = n - 1, expIn = 0, expOut = 0;
  pair(n - 1, expIn, expOut);
  // The extra step at -1 closes a run that reaches back to item 0.
  for (int i = n - 2; i >= -1; --i) {
    int in = -3, out = -3;
    if (i >= 0) pair(i, in, out);
    const bool continues = i >= 0 && in >= 0 && out >= 0 && in == expIn - 1 && out == expOut - 1;
    if (continues) {
      expIn = in;
      expOut = out;
      continue;
    }
    // The run covers items i + 1 to runEnd, which is runEnd - i items. For 10-50, 11-51, 12-52,
    // 20-90 the last item is dropped as a run of one, then i = -1 with runEnd = 2 gives 3 and
    // stores the run 0 to 2.
    if (runEnd - i >= 3) runs.emplace_back(i + 1, runEnd);
    runEnd = i;
    expIn = in;
    expOut = out;
  }
  // The merged items are made in the order the runs were found, then put
  // in place in one pass.
  std::vector<TGSUBSimpleList::TRangeReplacement> merged;
  merged.reserve(runs.size());
  for (const auto& [first, last] : runs) merged.push_back({first, last, MergeRun(first, last)});
  // The runs were collected from last to first, so this puts the replacements in ascending list
  // order.
  std::reverse(merged.begin(), merged.end());
  fItems->ReplaceRanges(std::move(merged));
}

std::unique_ptr<TGSUBSimpleItem> TGSUBSingleLookupSub::MergeRun(int aFirst, int aLast) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  auto input = classes.AddGlyphClass(TGlyphClassSource::gcsAuto, std::string());
  auto output = classes.AddGlyphClass(TGlyphClassSource::gcsAuto, std::string());
  for (int i = aFirst; i <= aLast; ++i) {
    const TGSUBSimpleItem& item = *(*fItems)[i];
    // Both classes grow in step, which keeps glyph k of the input paired with glyph k of the
    // output.
    input->AddGlyph(item.fInput->FirstGlyph());
    output->AddGlyph(item.fOutput->FirstGlyph());
  }
  auto merged = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
  for (auto* cls : {&input, &output}) {
    TGlyphClass* registered = nullptr;
    if (classes.ForceByClass(std::move(*cls), registered)) classes.CreateUniqueAutoClassName(*registered, "SingleClass");
    (cls == &input ? merged->fInput : merged->fOutput)->Add(registered);
  }
  return merged;
}

int TGSUBSingleLookupSub::MarkGlyphFlags() {
  ILayoutFont& font = MutableFont();
  int flagged = 0;
  for (const auto& item : Items().Items()) {
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    TGlyphClass* in = item->Input()[0];
    TGlyphClass* out = item->Output()[0];
    // Limits the flagging to outputs that have a partner: 5 inputs and 3 outputs give 3, and a
    // single class on either side gives at most 1.
    const int limit =
        in->IsSingleClass() || out->IsSingleClass() ? std::min(out->Count(), 1) : std::min(in->Count(), out->Count());
    TGlyphContainer *inGlyph = nullptr, *outGlyph = nullptr;
    // The primary glyphs stand for their whole classes in the tests below, so an item lacking one
    // on either side is skipped.
    if (!in->TryGetPrimaryGlyph(inGlyph) || !out->TryGetPrimaryGlyph(outGlyph)) continue;
    if (font.GlyphIsAccessible(inGlyph)) flagged += out->MarkGlyphFlags(TGlyphContainerFlag::gfOTLFGSUB, limit);
    // An output already in use as a ligature is not turned into a base by its input.
    if (font.GlyphOTTypeUsed(outGlyph) != TGlyphOpenTypeType::gotLigature &&
        font.GlyphOTTypeCalc(inGlyph) == TGlyphOpenTypeType::gotBase)
      out->SetOTTypeCalc(TGlyphOpenTypeType::gotBase, 0);
    // Runs after the base case and passes on the input's component count along with the ligature
    // type.
    if (font.GlyphOTTypeUsed(inGlyph) == TGlyphOpenTypeType::gotLigature)
      out->SetOTTypeCalc(TGlyphOpenTypeType::gotLigature, font.GlyphLigaCompCountUsed(inGlyph));
  }
  return flagged;
}

bool TGSUBSingleLookupSub::GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const {
  std::vector<TGlyphNameData*> answered;
  // Asks the batch method with a map of one glyph, so both share the same matching rules.
  GetSuggestedGlyphNameInfos(TGlyphNameDataMap(aNameData.Glyph, &aNameData), answered);
  return !answered.empty();
}

void TGSUBSingleLookupSub::GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                                      std::vector<TGlyphNameData*>& aAnswered) const {
  // Per asked glyph, by its place in aAsked: the last item it was seen in
  // (only its first place in an item's output counts) and whether it was
  // answered.
  struct TSeen {
    // SIZE_MAX matches no item index, so the first item is not mistaken for one already seen.
    size_t Item = SIZE_MAX;
    bool Answered = false;
  };
  std::vector<TSeen> seenIn(static_cast<size_t>(aAsked.PlaceCount()));
  const auto& items = Items().Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const auto& item = items[i];
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    const std::vector<TGlyphContainer*>& in = item->Input()[0]->fGlyphs;
    const std::vector<TGlyphContainer*>& out = item->Output()[0]->fGlyphs;
    for (size_t k = 0; k < out.size(); ++k) {
      const int place = aAsked.Place(out[k]);
      if (place < 0) continue;
      TSeen& seen = seenIn[static_cast<size_t>(place)];
      if (seen.Item == i) continue;
      // Marked before the input size is tested, so a repeat of the glyph later in this output is
      // ignored even if its first place has no input partner.
      seen.Item = i;
      if (k >= in.size()) continue;
      TGlyphNameData* data = aAsked.At(place);
      data->AddFromSingle().Glyphs.push_back(in[k]);
      // A glyph can gain sources from several items but enters aAnswered once.
      if (!seen.Answered) {
        seen.Answered = true;
        aAnswered.push_back(data);
      }
    }
  }
}

void TGSUBSingleLookupSub::AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const {
  for (const auto& item : Items().Items()) {
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    const std::vector<TGlyphContainer*>& out = item->Output()[0]->fGlyphs;
    // Outputs beyond the input's size have no source glyph to offer, so they are left out.
    const size_t n = std::min(out.size(), item->Input()[0]->fGlyphs.size());
    aGlyphs.insert(aGlyphs.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

void TGSUBSingleLookupSub::MoveCodepoints() {
  ILayoutFont& font = MutableFont();
  for (const auto& item : Items().Items()) {
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    const TGlyphClass& in = *item->Input()[0];
    const TGlyphClass& out = *item->Output()[0];
    if (out.Count() == 0) continue;
    for (int k = 0; k < in.Count(); ++k) {
      TGlyphContainer* glyph = in.Glyph(k);
      const TGlyphContainer* target = k < out.Count() ? out.Glyph(k) : out.Glyph(0);
      // Copied before the glyph is cleared, or there would be nothing left to hand to the target.
      const std::vector<int32_t> codePoints = font.GlyphCodePoints(glyph);
      font.GlyphClearCodePoints(glyph);
      font.AddCharacters(codePoints, font.GlyphIndex(target));
    }
  }
}

}  // namespace vf
