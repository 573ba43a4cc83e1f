/*
 * Moves ligature substitutions between an editable item list, the font's binary subtable and the
 * glyph run being shaped. Reading turns each Ligature record into one item. Writing relies on
 * PrepareForFontSave having run first; SaveToFontStream then expands the items into a flat list
 * sorted by first glyph, derives the coverage from it and stores one set per covered glyph.
 * Shaping bypasses the flat list and finds candidate items through an index keyed by first glyph.
 * The remaining methods read the same items to suggest glyph names and to compute glyph types.
 */
#include "layout/lookups/gsubligaturelookup.h"

#include <algorithm>
#include <cstdint>

#include "foundation/stream.h"
#include "layout/glyphnamedata.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"

namespace vf {

// Index records the order before sorting and breaks ties, so ligatures with the same first glyph
// keep their relative order, which decides which one a shaper tries first. First glyph indices 7,
// 3, 7 come out as entries 1, 0, 2. BuildCoverage and SaveToFontStream both depend on equal first
// glyphs being adjacent.
void TFlatItemListLigature::SortByGlyphId() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i].Index = static_cast<int32_t>(i);
  std::stable_sort(fItems.begin(), fItems.end(), [&](const TFlatListItemLigature& a, const TFlatListItemLigature& b) {
    const int ga = fFont.GlyphIndex(a.Left), gb = fFont.GlyphIndex(b.Left);
    return ga != gb ? ga < gb : a.Index < b.Index;
  });
}

int TGSUBLigatureLookupSub::GetFullItemCount() const {
  // Products of class sizes grow quickly, so the sum is kept in 64 bits and capped at INT32_MAX on
  // return.
  int64_t total = 0;
  for (const auto& item : fItems->Items()) {
    if (item->fInput->Count() == 0) {
      LogWarning("Ligature substitution without components");
      continue;
    }
    total += item->InputProduct();
  }
  return static_cast<int>(std::min<int64_t>(total, INT32_MAX));
}

int TGSUBLigatureLookupSub::GetMaxContext() const {
  int result = 0;
  for (const auto& item : fItems->Items()) result = std::max(result, item->fInput->Count());
  return result;
}

// Replaces an item by one item per combination of its input glyphs. Items without output, or with
// fewer than two combinations, stay as they are.
void TGSUBLigatureLookupSub::BreakItem(int aIndex) {
  const TGSUBSimpleItem& item = *(*fItems)[aIndex];
  if (item.fOutput->Count() == 0) return;
  const int64_t a = item.InputProduct();
  if (a < 2) return;
  std::unique_ptr<TGSUBSimpleItem> source = fItems->Extract(aIndex);
  const TGlyphClass& output = *(*source->fOutput)[0];
  // With as many output glyphs as combinations, the k-th combination takes the k-th output glyph;
  // with any other count all combinations take the first. Input classes of 2 and 3 glyphs
  // therefore pair only with an output class of 6.
  const bool paired = a == output.Count();
  size_t k = 0;
  ForEachGlyphCombination(*source->fInput, [&](const std::vector<TGlyphContainer*>& aGlyphs) {
    auto created = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    for (TGlyphContainer* g : aGlyphs) created->fInput->Add(ForceSingleClass(*fFeatureSet, g));
    if (output.Count() > 0) created->fOutput->Add(ForceSingleClass(*fFeatureSet, output.fGlyphs[paired ? k : 0]));
    if (paired) ++k;
    fItems->Insert(aIndex, std::move(created));
  });
}

// Splitting has to come before writing: GetFlatList gives every combination the item's whole
// output class and does not pick the glyph belonging to that combination.
void TGSUBLigatureLookupSub::PrepareForFontSave() {
  BreakAllItems();
  fItems->PrepareForFontSave();
}

// Each entry owns a temporary item with single-glyph inputs, while the output class is shared with
// the source item. Items without an output class are left out.
void TGSUBLigatureLookupSub::GetFlatList(TFlatItemListLigature& aList) const {
  for (const auto& item : fItems->Items()) {
    if (item->fOutput->Count() == 0) continue;
    TGlyphClass* output = (*item->fOutput)[0];
    ForEachGlyphCombination(*item->fInput, [&](const std::vector<TGlyphContainer*>& aGlyphs) {
      TFlatListItemLigature entry;
      entry.Left = aGlyphs.front();
      entry.Item = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
      for (TGlyphContainer* g : aGlyphs) entry.Item->fInput->Add(ForceSingleClass(*fFeatureSet, g));
      entry.Item->fOutput->Add(output);
      aList.fItems.push_back(std::move(entry));
    });
  }
  aList.SortByGlyphId();
}

// Compares each entry only with its predecessor, so the list must already be sorted: first glyph
// indices 3, 3, 7 add 3 and 7.
void TGSUBLigatureLookupSub::BuildCoverage(const TFlatItemListLigature& aList, TOpenTypeCoverageTable& aCoverage) {
  for (int i = 0; i < aList.Count(); ++i)
    if (i == 0 || aList.LeftIndex(i) != aList.LeftIndex(i - 1)) aCoverage.Add(static_cast<GlyphID>(aList.LeftIndex(i)));
}

void TGSUBLigatureLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  TOpenTypeCoverageTable coverage(fFeatureSet);
  const std::vector<uint16_t> offsets =
      ReadFormat1Header(aStream, start, "ReadSubTableLigature: Only SubstFormat 1 is supported!",
                        "Expecting coverage table to be the same size as number of Ligature Sets", coverage);
  // Set i belongs to the i-th covered glyph, which is the first component of all its ligatures.
  // Set offsets count from the subtable start, ligature offsets from the start of their set.
  for (size_t i = 0; i < offsets.size(); ++i) {
    TGlyphClass* first = SingleClassOfId(coverage[static_cast<int>(i)]);
    const int64_t setStart = start + offsets[i];
    SeekChild(aStream, start, offsets[i], "LigatureSet");
    const uint16_t count = ReadBigEndianWord(aStream);
    for (uint16_t offset : ReadWords(aStream, count, "LigatureSet")) {
      SeekChild(aStream, setStart, offset, "Ligature");
      const uint16_t ligature = ReadBigEndianWord(aStream);
      const uint16_t components = ReadBigEndianWord(aStream);
      // The stored component count includes the first glyph, which comes from the coverage: a
      // count of 3 is followed by two glyph ids. The lower bound keeps a count of 0 from becoming
      // -1.
      const std::vector<uint16_t> rest = ReadWords(aStream, std::max<int>(components - 1, 0), "Ligature");
      TGSUBSimpleItem* item = AddItem();
      item->fOutput->Add(SingleClassOfId(ligature));
      // A record with no components still leaves an item with an output and no input;
      // GetFullItemCount passes over such items.
      if (components == 0) continue;
      item->fInput->Add(first);
      for (uint16_t g : rest) item->fInput->Add(SingleClassOfId(g));
    }
  }
}

void TGSUBLigatureLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TFlatItemListLigature flat(Font());
  GetFlatList(flat);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  BuildCoverage(flat, coverage);
  // The cursor carries on from one callback to the next, so the sets must be requested in coverage
  // order. With first glyphs 3, 3, 7, the first call takes entries 0 and 1 and the second takes
  // entry 2.
  int entry = 0;
  WriteFormat1Subtable(aStream, aOptimizer, coverage, [&](TTableOptimizer& aOpt, int aIndex) {
    TGSUBSimpleReferenceList set(fFeatureSet);
    for (; entry < flat.Count() && flat.LeftIndex(entry) == coverage[aIndex]; ++entry)
      set.Add(flat.fItems[static_cast<size_t>(entry)].Item.get());
    return aOpt.OptStoreLigatureSet(aStream, aStream.Position(), set);
  });
}

// Tries the items starting with the glyph at aIndex in index order and applies the first that
// matches completely, so an earlier item wins over a later one.
bool TGSUBLigatureLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint()) return false;
  const TSegmentPass pass(aSegment);  // keeps the index while the loop runs
  const TGlyphPositioning& r = *aSegment.Items(aIndex);
  const uint16_t flags = fParent ? fParent->Flags() : 0;
  const TGlyphClass* filter = fParent ? fParent->FilterClass() : nullptr;
  // The components' positions from aIndex on, found as far as an item asks
  // and shared by the items (they do not depend on the item), in a list
  // kept for the next call; limit: how many components there are at all
  // (a glyph the flags do not skip that cannot join the ligature ends it).
  static thread_local std::vector<int> records;
  records.assign(1, aIndex);
  // Unbounded until the search fails once; after that, later items asking for a component beyond
  // the limit get their answer without another search.
  size_t limit = SIZE_MAX;
  const auto component = [&](size_t aK) {
    while (records.size() <= aK && records.size() < limit) {
      const int next = aSegment.GetNextCompGlyph(records.back(), flags, filter);
      if (next < 0) {
        limit = records.size();
        break;
      }
      const TGlyphPositioning& p = *aSegment.Items(next);
      bool joins = true;
      // If the first glyph sits on a ligature component, the next must share both ligature and
      // component: with the first at ligature 5, component 2, a glyph at component 1 ends the
      // search. Otherwise a glyph attached to a component must carry the first glyph's ligature
      // index, and an unattached glyph may join.
      if (r.fLigatureIndex > 0 && r.fComponentIndex > 0)
        joins = p.fLigatureIndex == r.fLigatureIndex && p.fComponentIndex == r.fComponentIndex;
      else if (p.fLigatureIndex > 0 && p.fComponentIndex > 0)
        joins = p.fLigatureIndex == r.fLigatureIndex;
      if (!joins) {
        limit = records.size();
        break;
      }
      records.push_back(next);
    }
    return aK < records.size();
  };
  // Only the items whose first class holds the glyph can match here.
  for (const TGSUBFirstGlyphIndex::TEntry& entry : FirstGlyphIndex(aSegment).Of(r.fGlyph)) {
    const int n = entry.InputCount;
    // At least n glyphs must remain from aIndex on. In a run of 5, a three-component item can
    // start at 2 but not at 3.
    if (!aSegment.ValidInputCount(n) || aSegment.Count() - n < aIndex) continue;
    // An item whose second class is one glyph is passed over at once when
    // the second component is another.
    if (entry.OneSecond && (!component(1) || aSegment.Items(records[1])->fGlyph != entry.Second)) continue;
    const TGSUBSimpleItem* item = entry.Item;
    const TGlyphClassReferenceList& input = *item->fInput;
    // Component by component, up to the first that does not match.
    int64_t c = 0, t = 1;
    bool matches = true, allMarks = true;
    for (int k = 0; k < n && matches; ++k) {
      if (!component(static_cast<size_t>(k))) {
        matches = false;
        break;
      }
      const TGlyphPositioning& p = *aSegment.Items(records[static_cast<size_t>(k)]);
      const TGlyphClass& cls = *input[k];
      // The index already holds the first glyph's place in its class, so only later components
      // need a lookup.
      const int pos = k == 0 ? entry.Position : GlyphPosition(cls, p.fGlyph);
      matches = p.IncludeGSUB() && pos >= 0;
      // Builds the combination number as mixed-radix digits, with t as the number of combinations.
      // For classes of 2 and 3 glyphs matched at positions 1 and 2, c goes 1, then 1 * 3 + 2 = 5,
      // the last of 6. A position of -1 does no harm, as the match has then failed and c is not
      // used.
      c = c * cls.Count() + pos;
      t *= cls.Count();
      allMarks = allMarks && p.ActsAsMark();
    }
    if (!matches || item->fOutput->Count() == 0) continue;
    const TGlyphClass& o = *(*item->fOutput)[0];
    if (o.Count() == 0) continue;
    if (o.Count() == 1) {
      c = 0;
    } else if (o.Count() != t) {
      c = 0;
      aSegment.StoreWarning("Ligature number of input and output items mismatch; using first output glyph");
    }
    // Items tried earlier may have searched further than this one needs, so the surplus positions
    // are dropped before the substitution receives the list.
    records.resize(static_cast<size_t>(n));
    aSegment.StoreSubstitutionLigature(aIndex, *item, o.fGlyphs[static_cast<size_t>(c)], allMarks, records);
    return true;
  }
  return false;
}

// Asks the batch method about a single glyph; the map points at aNameData, so the suggestions land
// directly in the caller's object.
bool TGSUBLigatureLookupSub::GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const {
  std::vector<TGlyphNameData*> answered;
  GetSuggestedGlyphNameInfos(TGlyphNameDataMap(aNameData.Glyph, &aNameData), answered);
  return !answered.empty();
}

void TGSUBLigatureLookupSub::GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                                        std::vector<TGlyphNameData*>& aAnswered) const {
  // Whether each asked glyph, by its place, was answered already.
  std::vector<bool> answered(static_cast<size_t>(aAsked.PlaceCount()), false);
  for (const auto& item : Items().Items()) {
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    TGlyphContainer* ligature = nullptr;
    if (!item->Output()[0]->TryGetPrimaryGlyph(ligature)) continue;
    const int place = aAsked.Place(ligature);
    if (place < 0) continue;
    TGlyphNameData* data = aAsked.At(place);
    TGlyphNameSubstitution& entry = data->AddFromLigature();
    entry.Glyphs.reserve(static_cast<size_t>(item->Input().Count()));
    for (const TGlyphClass* in : item->Input()) {
      TGlyphContainer* component = nullptr;
      // A component class without a primary glyph is left out, so the recorded sequence can be
      // shorter than the input.
      if (in->TryGetPrimaryGlyph(component)) entry.Glyphs.push_back(component);
    }
    // Several ligatures may add suggestions to one glyph, but its data is reported in aAnswered
    // once.
    if (!answered[static_cast<size_t>(place)]) {
      answered[static_cast<size_t>(place)] = true;
      aAnswered.push_back(data);
    }
  }
}

// Applies the same conditions as GetSuggestedGlyphNameInfos, so these are the glyphs it can answer
// for. A glyph produced by several items is added once for each.
void TGSUBLigatureLookupSub::AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const {
  for (const auto& item : Items().Items()) {
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    TGlyphContainer* ligature = nullptr;
    if (item->Output()[0]->TryGetPrimaryGlyph(ligature)) aGlyphs.push_back(ligature);
  }
}

int TGSUBLigatureLookupSub::MarkGlyphFlags() {
  const ILayoutFont& font = Font();
  int flagged = 0;
  for (const auto& item : Items().Items()) {
    if (item->Input().Count() == 0 || item->Output().Count() == 0) continue;
    bool allUsed = true;
    int components = 0;
    for (const TGlyphClass* in : item->Input()) {
      TGlyphContainer* glyph = nullptr;
      // A class without a primary glyph neither blocks the flag nor counts as a component. Marks
      // must be in use as well, but are not counted.
      if (!in->TryGetPrimaryGlyph(glyph)) continue;
      allUsed = allUsed && font.GlyphIsUsed(glyph);
      const TGlyphOpenTypeType type = font.GlyphOTTypeUsed(glyph);
      if (type == TGlyphOpenTypeType::gotBase || type == TGlyphOpenTypeType::gotLigature) ++components;
    }
    TGlyphClass* out = item->Output()[0];
    if (allUsed && out->Count() > 0) flagged += out->MarkGlyphFlags(TGlyphContainerFlag::gfOTLFGSUB, 1);
    TGlyphContainer* first = nullptr;
    // The type is set even when some component is unused; only the flag above depends on that.
    if (!item->Input()[0]->TryGetPrimaryGlyph(first)) continue;
    switch (font.GlyphOTTypeUsed(first)) {
      case TGlyphOpenTypeType::gotBase:
        // A base followed by a mark counts one component and stays a base, while two bases and a
        // mark give a ligature of 2 components.
        if (components < 2)
          out->SetOTTypeCalc(TGlyphOpenTypeType::gotBase, 0);
        else
          out->SetOTTypeCalc(TGlyphOpenTypeType::gotLigature, components);
        break;
      case TGlyphOpenTypeType::gotLigature:
        out->SetOTTypeCalc(TGlyphOpenTypeType::gotLigature, components);
        break;
      case TGlyphOpenTypeType::gotMark:
        out->SetOTTypeCalc(TGlyphOpenTypeType::gotMark, 0);
        break;
      default:
        break;
    }
  }
  return flagged;
}

}  // namespace vf
