/*
 * Reads, writes, counts and applies two kinds of glyph substitution that share one item form,
 * input classes on one side and output classes on the other. Loading pairs entry i of the coverage
 * with child table i and makes an item from the two. Saving flattens the items to one entry per
 * glyph, sorts them, derives the coverage and writes the entries in that same order. The preview
 * does not use the flat list: it looks the current glyph up in an index by first glyph, whose
 * entries give the item and the glyph's position.
 */
#include "layout/lookups/gsubmultiplelookup.h"

#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// The flat list of both kinds: one entry per glyph of each item's first
// input class, the first item for a glyph winning.
template <class List>
void BuildGlyphFlatList(const TGSUBSimpleList& aItems, List& aList) {
  for (const auto& item : aItems.Items()) {
    // The next line reads class 0, so an item without input classes gets no entry and is left out
    // of what is written.
    if (item->fInput->Count() == 0) continue;
    for (TGlyphContainer* g : (*item->fInput)[0]->fGlyphs) aList.AddUnique({g, item.get()});
  }
  // The coverage is filled from this list in order and the writers fetch entries by number, so the
  // ids have to ascend here, as an OpenType coverage requires.
  aList.SortByGlyphId();
}

template <class List>
void FlatCoverage(const List& aList, TOpenTypeCoverageTable& aCoverage) {
  for (int i = 0; i < aList.Count(); ++i) aCoverage.Add(static_cast<GlyphID>(aList.LeftIndex(i)));
}

}  // namespace

// --- multiple

void TGSUBMultipleLookupSub::GetFlatList(TFlatItemListMultiple& aList) const { BuildGlyphFlatList(*fItems, aList); }

int TGSUBMultipleLookupSub::GetFullItemCount() const {
  int total = 0;
  for (const auto& item : fItems->Items()) {
    if (item->fInput->Count() == 0) LogWarning("Multiple substitution without input classes");
    // The sum is not unique by glyph: one that is in the input of two items counts twice here but
    // gets a single entry in the flat list.
    total += item->fInput->GetTotalGlyphCount();
  }
  return total;
}

// Splits an item that maps n glyphs one to one into n items of single-glyph classes. Input {a, b}
// with outputs {x} {c, d} becomes a to x c, then b to x d. An item stays whole unless it has one
// input class of at least two glyphs and exactly one output class of several glyphs, with the same
// count as the input.
void TGSUBMultipleLookupSub::BreakItem(int aIndex) {
  const TGSUBSimpleItem& item = *(*fItems)[aIndex];
  if (item.fInput->Count() != 1) return;
  const int n = (*item.fInput)[0]->Count();
  if (n < 2) return;
  int multi = 0, size = 0;
  for (const TGlyphClass* c : *item.fOutput)
    if (c->Count() > 1) {
      ++multi;
      size = c->Count();
    }
  // size comes from the last class with several glyphs, so it means something only when multi is
  // 1. With multi at 0 no split is needed, because all input glyphs get the same output.
  if (multi != 1 || size != n) return;
  std::unique_ptr<TGSUBSimpleItem> source = fItems->Extract(aIndex);
  // Going down from the last glyph and inserting at the same index leaves the new items in input
  // order where the old one stood. source owns the extracted item, so its classes stay readable
  // during the loop.
  for (int k = n - 1; k >= 0; --k) {
    auto created = std::make_unique<TGSUBSimpleItem>(fFeatureSet);
    created->fInput->Add(ForceSingleClass(*fFeatureSet, (*source->fInput)[0]->fGlyphs[static_cast<size_t>(k)]));
    // A class of one glyph is repeated in each new item, a larger one gives its glyph k, and an
    // empty one adds nothing.
    for (const TGlyphClass* c : *source->fOutput)
      if (c->Count() > 0)
        created->fOutput->Add(ForceSingleClass(*fFeatureSet, c->fGlyphs[c->Count() >= 2 ? static_cast<size_t>(k) : 0]));
    fItems->Insert(aIndex, std::move(created));
  }
}

void TGSUBMultipleLookupSub::LoadFromFontStream(TStream& aStream) {
  // Sequence offsets count from the start of the subtable, so the position is taken before the
  // header is read.
  const int64_t start = aStream.Position();
  TOpenTypeCoverageTable coverage(fFeatureSet);
  const std::vector<uint16_t> offsets =
      ReadFormat1Header(aStream, start, "ReadSubTableMultiple: Only SubstFormat 1 is supported!",
                        "Expecting coverage table to be the same size as number of Sequences", coverage);
  for (size_t i = 0; i < offsets.size(); ++i) {
    SeekChild(aStream, start, offsets[i], "Sequence");
    const uint16_t count = ReadBigEndianWord(aStream);
    const std::vector<uint16_t> glyphs = ReadWords(aStream, count, "Sequence");
    TGSUBSimpleItem* item = AddItem();
    item->fInput->Add(SingleClassOfId(coverage[static_cast<int>(i)]));
    // The item is kept without output classes, which deletes the glyph; the alternate reader skips
    // an empty set instead.
    if (count == 0) LogWarning("Invalid multiple substitution sequence found! GlyphCount = 0!");
    for (uint16_t g : glyphs) item->fOutput->Add(SingleClassOfId(g));
  }
}

void TGSUBMultipleLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  // A flat entry writes the whole output list of its item, whatever the glyph, so items with
  // per-glyph outputs have to be split before the list is built. The list holds plain item
  // pointers, so the items must stay in place until the writing is done.
  BreakAllItems();
  TFlatItemListMultiple flat(Font());
  GetFlatList(flat);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  FlatCoverage(flat, coverage);
  WriteFormat1Subtable(aStream, aOptimizer, coverage, [&](TTableOptimizer& aOpt, int aEntry) {
    return aOpt.OptStoreSequence(aStream, aStream.Position(), *flat[aEntry].Item->fOutput);
  });
}

bool TGSUBMultipleLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint() || !aSegment.Items(aIndex)->IncludeGSUB()) return false;
  const TGlyphContainer* g = aSegment.Items(aIndex)->fGlyph;
  const TSegmentPass pass(aSegment);  // keeps the index while it is used
  const std::span<const TGSUBFirstGlyphIndex::TEntry> entries = FirstGlyphIndex(aSegment).Of(g);
  if (entries.empty()) return false;
  aSegment.StoreSubstitutionMultiple(aIndex, *entries.front().Item, entries.front().Position);
  return true;
}

// --- alternate

void TGSUBAlternateLookupSub::GetFlatList(TFlatItemListAlternate& aList) const { BuildGlyphFlatList(*fItems, aList); }

int TGSUBAlternateLookupSub::GetFullItemCount() const {
  int total = 0;
  for (const auto& item : fItems->Items()) {
    if (item->fOutput->Count() == 0) {
      LogWarning("Alternate substitution without alternatives");
      continue;
    }
    // Counts the glyphs of the first alternative, not those of the input; the guard above keeps
    // index 0 valid.
    total += (*item->fOutput)[0]->Count();
  }
  return total;
}

void TGSUBAlternateLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  TOpenTypeCoverageTable coverage(fFeatureSet);
  const std::vector<uint16_t> offsets =
      ReadFormat1Header(aStream, start, "ReadSubTableAlternate: Only SubstFormat 1 is supported!",
                        "Expecting coverage table to be the same size as number of Alternate Sets", coverage);
  for (size_t i = 0; i < offsets.size(); ++i) {
    SeekChild(aStream, start, offsets[i], "AlternateSet");
    const uint16_t count = ReadBigEndianWord(aStream);
    const std::vector<uint16_t> glyphs = ReadWords(aStream, count, "AlternateSet");
    // Without alternatives there is nothing to choose, so the covered glyph gets no item.
    if (count == 0) continue;
    TGSUBSimpleItem* item = AddItem();
    item->fFlags.Include(TGSUBSimpleItemFlag::sifMarkedAsAlternate);
    item->fInput->Add(SingleClassOfId(coverage[static_cast<int>(i)]));
    for (uint16_t g : glyphs) item->fOutput->Add(SingleClassOfId(g));
  }
}

void TGSUBAlternateLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TFlatItemListAlternate flat(Font());
  GetFlatList(flat);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  FlatCoverage(flat, coverage);
  WriteFormat1Subtable(aStream, aOptimizer, coverage, [&](TTableOptimizer& aOpt, int aEntry) {
    return aOpt.OptStoreAlternateSet(aStream, aStream.Position(), *flat[aEntry].Item->fOutput);
  });
}

bool TGSUBAlternateLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) {
  if (aSegment.AtBreakPoint() || !aSegment.Items(aIndex)->IncludeGSUB()) return false;
  TGlyphContainer* g = aSegment.Items(aIndex)->fGlyph;
  const TSegmentPass pass(aSegment);  // keeps the index while the loop runs
  for (const TGSUBFirstGlyphIndex::TEntry& entry : FirstGlyphIndex(aSegment).Of(g)) {
    const TGSUBSimpleItem* item = entry.Item;
    if (!aSegment.ValidInputCountExact(item->fInput->Count())) continue;
    const int p = entry.Position;
    // An index of -1 asks for a random alternative. The range test that follows also passes over
    // an item that has no output classes.
    if (aAlternateIndex == -1) aAlternateIndex = aSegment.RandomBelow(item->fOutput->Count());
    if (aAlternateIndex < 0 || aAlternateIndex >= item->fOutput->Count()) continue;
    const TGlyphClass& alternative = *(*item->fOutput)[aAlternateIndex];
    // A class of one glyph serves all input glyphs, a larger one is read by the glyph's position:
    // {c, d} gives d for position 1, while position 2 moves on to the next entry.
    if (alternative.Count() == 0 || (alternative.Count() > 1 && p >= alternative.Count())) continue;
    TGlyphContainer* output = alternative.fGlyphs[alternative.Count() > 1 ? static_cast<size_t>(p) : 0];
    aSegment.StoreSubstitutionSingle(aIndex, *item, output, g);
    return true;
  }
  return false;
}

namespace {

// The item's input is a glyph the font uses.
bool InputUsed(const TGSUBSimpleItem& aItem, const ILayoutFont& aFont) {
  TGlyphContainer* glyph = nullptr;
  // The tests depend on their order: index 0 needs a class, and glyph is null until a primary
  // glyph is found.
  return aItem.Input().Count() > 0 && aItem.Input()[0]->TryGetPrimaryGlyph(glyph) && aFont.GlyphIsUsed(glyph);
}

}  // namespace

int TGSUBMultipleLookupSub::MarkGlyphFlags() {
  int flagged = 0;
  for (const auto& item : Items().Items()) {
    if (!InputUsed(*item, Font())) continue;
    for (TGlyphClass* out : item->Output())
      if (out->Count() > 0) flagged += out->MarkGlyphFlags(TGlyphContainerFlag::gfOTLFGSUB, 1);
  }
  return flagged;
}

int TGSUBAlternateLookupSub::MarkGlyphFlags() {
  int flagged = 0;
  for (const auto& item : Items().Items()) {
    if (!InputUsed(*item, Font())) continue;
    for (TGlyphClass* out : item->Output()) flagged += out->MarkGlyphFlagsAll(TGlyphContainerFlag::gfOTLFGSUB);
  }
  return flagged;
}

}  // namespace vf
