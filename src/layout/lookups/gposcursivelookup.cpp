/*
 * Attaches a glyph's entry point to the exit point of the glyph before it, and reads and writes
 * such subtables. The subtable itself holds only two class lists, exit glyphs in fBases and entry
 * glyphs in fMarks, while the anchors are looked up by glyph in the shared glyph anchors. Reading
 * a font fills both places, applying combines them at the segment's layer, and writing merges the
 * two lists back into one sorted set of records.
 */
#include "layout/lookups/gposcursivelookup.h"

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/otlftablereader.h"
#include "layout/tableoptimizer.h"
#include "outline/glyphanchors.h"
#include "variation/layerinstance.h"

namespace vf {

// Works backwards from the second glyph of a pair: aIndex is the entry side, and the exit side is
// searched before it. Index 0 is therefore rejected at once, having nothing to its left.
bool TGPOSCursiveLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint() || aIndex <= 0 || aIndex >= aSegment.Count() || !fParent) return false;
  const uint16_t flags = fParent->fFlags;
  // A glyph the lookup flags skip takes no part, as in mark attachment.
  if (aSegment.IgnoreGlyph(aIndex, flags, fParent->fFilterClass)) return false;
  const int b = aSegment.GetPrecedingBaseGlyph(aIndex, flags, TLookupKind::lkCursiveAttachment, fParent->fFilterClass);
  if (b < 0) return false;
  TGlyphContainer* first = aSegment.Items(b)->fGlyph;
  TGlyphContainer* second = aSegment.Items(aIndex)->fGlyph;
  TGlyphClass* exitClass = fBases->FindClassByGlyph(first);
  TGlyphClass* entryClass = fMarks->FindClassByGlyph(second);
  // Both sides must be listed; an exit glyph followed by a glyph without an entry class is left
  // alone.
  if (!exitClass || !entryClass) return false;
  const TBaseLayer* layer = aSegment.fLayerInstance;
  TGlyphAnchors& anchors = Anchors();
  const auto exitInstance = anchors.InstanceNeededExit(AccessOf(first), layer);
  const auto entryInstance = anchors.InstanceNeededEntry(AccessOf(second), layer);
  TOTGPOSAnchor* exit = nullptr;
  TOTGPOSAnchor* entry = nullptr;
  // A missing anchor does not stop the match: StoreMark then gets null for that side and the
  // method still returns true.
  if (!exitInstance || !exitInstance->Anchors().ValidAnchor(0, exit)) exit = nullptr;
  if (!entryInstance || !entryInstance->Anchors().ValidAnchor(0, entry)) entry = nullptr;
  aSegment.StoreMark(b, aIndex, exitClass, entryClass, first, second, 0, exit, entry, true,
                     (flags & cLookupFlagRightToLeft) != 0);
  return true;
}

bool TGPOSCursiveLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const {
  // A subtable does not match itself. Only the kind and the two class lists are compared, because
  // the anchors belong to the glyphs and not to the subtable.
  if (&aOther == this) return false;
  const auto* other = dynamic_cast<const TGPOSCursiveLookupSub*>(&aOther);
  if (!other || !fParent || !other->fParent || fParent->GetLookupKind() != other->fParent->GetLookupKind()) return false;
  return SameClasses(*fBases, *other->fBases) && SameClasses(*fMarks, *other->fMarks);
}

// Both lists are treated, as one class can stand in both when its glyph has an entry and an exit.
void TGPOSCursiveLookupSub::BreakClass(TGlyphClass* aClass) {
  BreakClassIn(*fBases, aClass);
  BreakClassIn(*fMarks, aClass);
}

void TGPOSCursiveLookupSub::RemoveClass(TGlyphClass* aClass) {
  fBases->RemoveAll(aClass);
  fMarks->RemoveAll(aClass);
}

void TGPOSCursiveLookupSub::DeleteMarkedGlyphs() {
  fBases->DeleteMarkedGlyphs();
  fMarks->DeleteMarkedGlyphs();
}

// The boolean tells the two anchors of a glyph apart: false for the exit of a glyph in fBases,
// true for the entry of one in fMarks.
void TGPOSCursiveLookupSub::ReferenceAnchors() {
  TGlyphAnchors& anchors = Anchors();
  TAnchorClass* cursive = &anchors.AnchorClasses().EntryExitClass();
  for (const TGlyphClass* c : *fBases)
    for (const TGlyphContainer* g : c->fGlyphs) anchors.ReferenceAnchor(AccessOf(g), cursive, false, 0);
  for (const TGlyphClass* c : *fMarks)
    for (const TGlyphContainer* g : c->fGlyphs) anchors.ReferenceAnchor(AccessOf(g), cursive, true, 0);
}

// LoadFromUndoStream reads in this same order: base data, fBases, fMarks. A change to one needs
// the same change in the other.
void TGPOSCursiveLookupSub::SaveToUndoStream(TStream& aStream) {
  TGPOSXXXLookupSub::SaveToUndoStream(aStream);
  fBases->SaveToUndoStream(aStream);
  fMarks->SaveToUndoStream(aStream);
}

void TGPOSCursiveLookupSub::LoadFromUndoStream(TStream& aStream) {
  TGPOSXXXLookupSub::LoadFromUndoStream(aStream);
  fBases->LoadFromUndoStream(aStream);
  fMarks->LoadFromUndoStream(aStream);
}

void TGPOSCursiveLookupSub::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (ReadBigEndianWord(aStream) != 1) return;
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const uint16_t count = ReadBigEndianWord(aStream);
  TOpenTypeCoverageTable coverage(fFeatureSet);
  ReadSubtableCoverage(aStream, start, coverageOffset, coverage);
  // Record i belongs to the glyph at coverage index i, so unequal counts would leave records or
  // glyphs without a partner.
  if (coverage.Count() != count)
    throw EOTLFTableReaderException("Expecting coverage table to be the same size as number of EntryExit records");
  // Reading the coverage table moved the stream; the records start after the three header words,
  // at byte 6.
  aStream.SetPosition(start + 6);
  // All offsets are taken into memory first, because the loop below seeks away to each anchor.
  // Every glyph has two words, entry then exit: for glyph 1 they are records[2] and records[3].
  const std::vector<uint16_t> records = ReadSubtableWords(aStream, 2 * count, "EntryExit records");
  TAnchorClass* cursive = &Anchors().AnchorClasses().EntryExitClass();
  for (int i = 0; i < count; ++i) {
    TGlyphContainer* glyph = GlyphOfId(coverage[i]);
    for (const bool entry : {true, false}) {
      const uint16_t offset = records[static_cast<size_t>(2 * i + (entry ? 0 : 1))];
      // Offset 0 means no such anchor, so the glyph stays out of that list. A glyph with both
      // offsets joins both lists.
      if (!offset) continue;
      SeekSubtableChild(aStream, start, offset, entry ? "Entry anchor" : "Exit anchor");
      ReadAnchor(aStream, glyph, 0, entry, cursive);
      (entry ? fMarks : fBases)->Add(fFeatureSet->fGlyphClasses.ForceByGlyph(glyph));
    }
  }
}

void TGPOSCursiveLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TGlyphClass exits(fFeatureSet), entries(fFeatureSet), all(fFeatureSet);
  fBases->GetFlatClass(exits, true);
  fMarks->GetFlatClass(entries, true);
  // A glyph in both lists must get one record only, hence the unique adds. Sorting has to come
  // before the coverage table is built and the records are written, since both follow the order of
  // this class.
  all.AddUniqueByClass(exits);
  all.AddUniqueByClass(entries);
  all.SortByGlyphId();
  if (all.Count() > 0xFFFF) RaiseError("Cursive attachment: %d glyphs do not fit", {all.Count()});
  const TAnchorClass* cursive = &Anchors().AnchorClasses().EntryExitClass();
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    WriteBigEndianWord(aStream, 1);
    TOpenTypeCoverageTable coverage(fFeatureSet);
    all.BuildCoverageTable(coverage);
    WriteSubtableCoverageOffset(aStream, aOpt, coverage);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(all.Count()));
    for (const TGlyphContainer* g : all.fGlyphs)
      for (const bool entry : {true, false}) {
        const bool listed = (entry ? entries : exits).ContainsGlyph(g);
        // The position is taken before the word is written, so that the optimizer is given the
        // place of the offset field itself.
        const int64_t field = aStream.Position();
        WriteBigEndianWord(aStream, listed ? static_cast<uint16_t>(aOpt.OptStoreAnchorEx(aStream, field, *fFeatureSet, true, 0, entry, cursive, g)) : uint16_t{0});
      }
  });
}

}  // namespace vf
