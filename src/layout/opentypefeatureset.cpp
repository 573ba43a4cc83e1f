/*
 * Moves a font's layout model between its forms: copies of another set, the project block, the
 * undo records and the lists made ready for a font table. The real work is done by the lists; this
 * code fixes the order in which they run, because lookups use glyph classes, features use lookups,
 * and scripts and variations use features. Filling therefore goes from the classes up to the
 * scripts, and emptying goes the other way. Long changes run between BeginUpdate and EndUpdate, so
 * that the shared reference counts are rebuilt once at the end. The optimizer and the lookup
 * factories are held in process-wide registries that start out empty.
 */
#include "layout/opentypefeatureset.h"

#include <array>
#include <map>
#include <utility>

#include "fontdata/streamprimitives.h"
#include "foundation/stream.h"
#include "layout/featuresetoptimizer.h"
#include "layout/featuresetwriter.h"
#include "layout/gdefwriter.h"
#include "layout/layoutfont.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// A function-local static is built on first use, so a registration made during another file's
// static initialization still finds it. It holds null until an optimizer is registered.
std::unique_ptr<IFeatureSetOptimizer>& Optimizer() {
  static std::unique_ptr<IFeatureSetOptimizer> optimizer;
  return optimizer;
}

// Built on first use for the same reason: lookup classes may register before this file's own
// statics would exist.
std::map<TLookupKind, TOpenTypeFeatureSet::TLookupFactory>& LookupClasses() {
  static std::map<TLookupKind, TOpenTypeFeatureSet::TLookupFactory> classes;
  return classes;
}

// The sections of the project block, in the order of its offset table.
enum TSection { secAnchorClasses, secAnchors, secGlyphClasses, secLookups, secFeatures, secScripts, secParams,
                secVariations, secCount };
// Eight sections of four bytes give 32, which is also the smallest nonzero offset a section can
// have.
constexpr int cOffsetTableSize = 4 * secCount;

}  // namespace

TOpenTypeFeatureSet::TOpenTypeFeatureSet()
    : fGlyphClasses(this),
      fScripts(this),
      fFeatures(this),
      fLookups(this),
      fVariationFeatures(this),
      fVariations(this),
      fTempRevLookups(this),
      fAttachClasses(this),
      fFilterClasses(this) {}

// Holders of references go before what they point at.
TOpenTypeFeatureSet::~TOpenTypeFeatureSet() {
  // These two lists are not covered by ClearReferringLists, so they are emptied here. The glyph
  // classes go last, after the lookups and GDEF lists that point at them.
  fVariationFeatures.Clear();
  fTempRevLookups.Clear();
  ClearReferringLists();
  fGlyphClasses.Clear();
}

// The count never drops below zero, so an unmatched call only recounts. With two brackets open,
// the first EndUpdate takes the count from 2 to 1 and Recount does nothing; the second takes it to
// 0 and the counters are rebuilt.
void TOpenTypeFeatureSet::EndUpdate() {
  if (fUpdateCount > 0) --fUpdateCount;
  Recount();
}

void TOpenTypeFeatureSet::Recount() {
  if (fUpdateCount == 0) UpdateReferenceCounters();
}

void TOpenTypeFeatureSet::ClearReferences() {
  fLookups.ClearReferences();
  fFeatures.ClearReferences();
  fVariationFeatures.ClearReferences();
  fGlyphClasses.ClearReferences();
  fGlyphClasses.Class0()->ClearReferences();
}

// Everything is reset before anything is counted, since the counters are rebuilt from scratch and
// not adjusted. The anchor store has its own reset because ClearReferences leaves it out.
void TOpenTypeFeatureSet::UpdateReferenceCounters() {
  ClearReferences();
  if (fAnchors) fAnchors->ClearReferences();
  fScripts.ReferenceFeatures();
  fScripts.ReferenceLookups();
  fVariations.ReferenceFeatures();
  fVariations.ReferenceLookups();
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.ReferenceAnchors(); });
}

// The cheaper recount for changes that touch anchors only; the feature and lookup counts stay as
// they are. It runs at once, even inside an open bracket.
void TOpenTypeFeatureSet::UpdateReferenceAnchorCounters() {
  if (fAnchors) fAnchors->ClearReferences();
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.ReferenceAnchors(); });
}

void TOpenTypeFeatureSet::RebuildIds() {
  fScripts.RebuildIds();
  fFeatures.RebuildIds();
  fVariationFeatures.RebuildIds();
  fLookups.RebuildIds();
  fGlyphClasses.RebuildIds();
  fAnchorClasses.RebuildIds();
  fVariations.RebuildIds();
  // The axes belong to the font and not to this set, so renumbering a set also renumbers its
  // font's axes. A set without a font skips this.
  if (fLayoutFont)
    if (const TVariationAxes* axes = fLayoutFont->VariationAxes()) axes->RebuildIds();
}

// The glyph classes are left alone here, so a caller that replaces or empties them can do so
// afterwards, when these lists no longer point at them.
void TOpenTypeFeatureSet::ClearReferringLists() {
  fAttachClasses.Clear();
  fFilterClasses.Clear();
  fScripts.Clear();
  fVariations.Clear();
  fFeatures.Clear();
  fLookups.Clear();
}

void TOpenTypeFeatureSet::Clear(bool aFull) {
  ClearReferringLists();
  fFeatureParams.Clear();
  fGlyphClasses.Clear();
  // A partial clear stops here and keeps the anchors and anchor classes. Neither form touches
  // fVariationFeatures or fTempRevLookups.
  if (!aFull) return;
  if (fAnchors) fAnchors->Clear();
  fAnchorClasses.Clear();
}

bool TOpenTypeFeatureSet::IsEmpty() const {
  return fScripts.Count() == 0 && fFeatures.Count() == 0 && fLookups.Count() == 0 && fGlyphClasses.Count() == 0 &&
         fAttachClasses.Count() == 0 && fFilterClasses.Count() == 0 && fAnchorClasses.Count() == 0;
}

// --- copying, comparing, merging

void TOpenTypeFeatureSet::AssignLists(const TOpenTypeFeatureSet& aSource, bool aMerge) {
  // Copying a set onto itself would lose its GDEF class lists, which are emptied below before they
  // are read from the source.
  if (&aSource == this) return;
  BeginUpdate();
  try {
    // Identifiers are derived data: renumbering the source changes no content.
    const_cast<TOpenTypeFeatureSet&>(aSource).RebuildIds();
    // The GDEF class lists point into the classes about to be replaced.
    fAttachClasses.Clear();
    fFilterClasses.Clear();
    if (aMerge)
      fAnchorClasses.Merge(aSource.fAnchorClasses);
    else
      fAnchorClasses.Assign(aSource.fAnchorClasses);
    // The order matters: each list finds the items it refers to by identifier in lists already
    // copied. A feature that uses lookup 3 of the source can only be given lookup 3 of this set
    // once the lookups are here.
    fGlyphClasses.Assign(aSource.fGlyphClasses);
    fLookups.Assign(aSource.fLookups);
    fFeatures.Assign(aSource.fFeatures);
    fScripts.Assign(aSource.fScripts);
    fFeatureParams.Assign(aSource.fFeatureParams);
    if (aSource.fVariations.Count() == 0)
      fVariations.Clear();
    else
      fVariations.Assign(aSource.fVariations);
    // Anchors are copied or merged only when both sets have a store. If only this set has one, a
    // plain copy empties it and a merge keeps it; if this set has none, the source's anchors are
    // not taken.
    if (fAnchors && aSource.fAnchors) {
      if (aMerge)
        fAnchors->Merge(*aSource.fAnchors);
      else
        fAnchors->Assign(*aSource.fAnchors);
    } else if (fAnchors && !aMerge) {
      fAnchors->Clear();
    }
    // Filled last, because their entries have to point at the glyph classes copied above and not
    // at the source's.
    fAttachClasses.AssignVX14(aSource.fAttachClasses);
    fFilterClasses.AssignVX14(aSource.fFilterClasses);
  } catch (...) {
    // Closing the bracket keeps the update count balanced; otherwise no later change would
    // recount. The lists copied before the failure stay as they are.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TOpenTypeFeatureSet::AssignVX14(const TOpenTypeFeatureSet& aSource) { AssignLists(aSource, false); }

void TOpenTypeFeatureSet::Merge(const TOpenTypeFeatureSet& aSource) { AssignLists(aSource, true); }

void TOpenTypeFeatureSet::TakeOver(TOpenTypeFeatureSet& aSource, bool aMerge) {
  if (&aSource == this) return;
  // The mark is visible through TakesPairsOf only while the lists are copied. It is taken back on
  // both ways out, so that a later plain copy from the same set does not empty its pair subtables.
  fTakesPairsOf = &aSource;
  try {
    AssignLists(aSource, aMerge);
  } catch (...) {
    fTakesPairsOf = nullptr;
    throw;
  }
  fTakesPairsOf = nullptr;
}

// References are written as identifiers, so both sets are renumbered first; otherwise equal sets
// with stale numbers would differ. The GDEF class lists have no section of their own in the
// comparison.
bool TOpenTypeFeatureSet::EqualContent(TOpenTypeFeatureSet& aSource) {
  RebuildIds();
  aSource.RebuildIds();
  using TWriter = std::function<void(TOpenTypeFeatureSet&, TStream&)>;
  const TWriter sections[] = {
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fAnchorClasses.SaveToStreamVX14(t); },
      [](TOpenTypeFeatureSet& s, TStream& t) {
        // The flag makes a missing anchor store and an empty one compare equal, and keeps either
        // apart from a store with content.
        WriteBoolean(t, s.HasAnchors());
        if (s.HasAnchors()) s.fAnchors->SaveToProjectStream(t);
      },
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fGlyphClasses.SaveToProjectStream(t); },
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fFeatures.SaveToProjectStream(t); },
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fScripts.SaveToProjectStream(t); },
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fFeatureParams.SaveToProjectStream(t); },
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fVariations.SaveToProjectStream(t); },
      [](TOpenTypeFeatureSet& s, TStream& t) { s.fLookups.SaveToProjectStream(t); },
  };
  // Fresh streams for each section keep only one section of each set in memory, and the first
  // difference ends the comparison.
  for (const TWriter& write : sections) {
    TMemoryStream mine, theirs;
    write(*this, mine);
    write(aSource, theirs);
    if (!SameMemoryStreams(mine, theirs)) return false;
  }
  return true;
}

// --- the project block

void TOpenTypeFeatureSet::SaveToProjectStreamEx(TStream& aStream) {
  WriteInteger(aStream, cFeatureSetStreamVersion);
  SaveToProjectStreamRecent(aStream);
}

void TOpenTypeFeatureSet::SaveToProjectStreamRecent(TStream& aStream) {
  RebuildIds();
  // Offsets count from here, behind the version number, so the same code works wherever the block
  // lies in the stream.
  const int64_t table = aStream.Position();
  std::array<int32_t, secCount> offsets{};
  // Reserves the table; the real offsets are known only after the sections are written. A section
  // that is skipped keeps its 0 from the array's initialization.
  for (int i = 0; i < secCount; ++i) WriteInteger(aStream, 0);
  const auto section = [&](TSection aSection, bool aPresent, auto aWrite) {
    if (!aPresent) return;
    // The first section written gets offset 32, right behind the table. If the set has no anchor
    // classes and no anchors, that is the glyph class section.
    offsets[aSection] = static_cast<int32_t>(aStream.Position() - table);
    aWrite();
  };
  section(secAnchorClasses, fAnchorClasses.Count() > 0, [&] { fAnchorClasses.SaveToStreamVX14(aStream); });
  section(secAnchors, HasAnchors(), [&] { fAnchors->SaveToProjectStream(aStream); });
  section(secGlyphClasses, fGlyphClasses.Count() > 0, [&] { fGlyphClasses.SaveToProjectStream(aStream); });
  section(secLookups, fLookups.Count() > 0, [&] { fLookups.SaveToProjectStream(aStream); });
  section(secFeatures, fFeatures.Count() > 0, [&] { fFeatures.SaveToProjectStream(aStream); });
  section(secScripts, fScripts.Count() > 0, [&] { fScripts.SaveToProjectStream(aStream); });
  section(secParams, true, [&] { fFeatureParams.SaveToProjectStream(aStream); });
  section(secVariations, fVariations.Count() > 0, [&] { fVariations.SaveToProjectStream(aStream); });
  const int64_t end = aStream.Position();
  // Goes back to fill in the table, then returns to the end so that whatever the caller writes
  // next follows the block. The stream must therefore allow seeking.
  aStream.SetPosition(table);
  for (int32_t offset : offsets) WriteInteger(aStream, offset);
  aStream.SetPosition(end);
}

// With no offset table a reader can only go from one section to the next, so empty lists are
// written too, and the order must match LoadFromProjectStreamVX14. An Int32 0 stands in for
// missing anchors, which LoadAnchors accepts even without a store.
void TOpenTypeFeatureSet::SaveToProjectStream(TStream& aStream) {
  RebuildIds();
  fAnchorClasses.SaveToStreamVX14(aStream);
  if (HasAnchors())
    fAnchors->SaveToProjectStream(aStream);
  else
    WriteInteger(aStream, 0);
  fGlyphClasses.SaveToProjectStream(aStream);
  fLookups.SaveToProjectStream(aStream);
  fFeatures.SaveToProjectStream(aStream);
  fScripts.SaveToProjectStream(aStream);
  fFeatureParams.SaveToProjectStream(aStream);
  fVariations.SaveToProjectStream(aStream);
}

void TOpenTypeFeatureSet::LoadFromProjectStreamEx(TStream& aStream) {
  const int32_t version = ReadInteger(aStream);
  // The version selects the reader before the set is changed, so an unsupported number such as 1
  // or 13 raises with the old content intact.
  if (version >= 2 && version <= 10)
    LoadFromProjectStreamVX13(aStream, version);
  else if (version == 11)
    LoadFromProjectStreamVX14(aStream, version);
  else if (version == 12)
    LoadFromProjectStreamRecent(aStream, version);
  else
    RaiseError("Unsupported OpenType feature format %.8x", {version});
}

void TOpenTypeFeatureSet::LoadAnchors(TStream& aStream, int) {
  if (fAnchors) {
    fAnchors->LoadFromStreamVX14(aStream);
    return;
  }
  // Without an anchor store only the empty list can be taken.
  const int64_t start = aStream.Position();
  // Reading the 0 also moves the stream to the next section, which version 11 depends on. Any
  // other value puts the stream back at the start of the section before raising.
  if (ReadInteger(aStream) != 0) {
    aStream.SetPosition(start);
    RaiseError("The glyph anchors of the OpenType features cannot be read: the font keeps no anchors");
  }
}

// Blocks before anchors and variations: the classes, lookups, features and
// scripts are replaced, the rest stays. Variations kept across the load
// point at the old features: they are carried over by position and dropped
// when the new features cannot take them.
void TOpenTypeFeatureSet::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TMemoryStream variations;
  if (fVariations.Count() > 0) {
    // The saved variations name features by identifier, so identifiers must equal positions first.
    // A variation that used the feature at position 2 will then use whatever feature the block
    // puts at position 2.
    RebuildIds();
    fVariations.SaveToProjectStream(variations);
  }
  // Everything that points at the lists about to be replaced goes first.
  ClearReferringLists();
  BeginUpdate();
  try {
    fGlyphClasses.LoadFromProjectStream(aStream, aVersion);
    fLookups.LoadFromProjectStream(aStream, aVersion);
    fFeatures.LoadFromProjectStream(aStream, aVersion);
    fScripts.LoadFromProjectStream(aStream, aVersion);
    // For versions 2 to 8 nothing is read here, and the set keeps the parameters it had.
    if (aVersion >= 9) fFeatureParams.LoadFromProjectStreamVX13(aStream);
  } catch (...) {
    EndUpdate();
    throw;
  }
  // The size is 0 when there were no variations to carry over. This runs after the features are
  // loaded, since the variations refer to them; a failure here costs only the variations and the
  // load still succeeds.
  if (variations.Size() > 0) {
    variations.SetPosition(0);
    try {
      fVariations.LoadFromProjectStream(variations, cFeatureSetStreamVersion);
    } catch (const std::exception& e) {
      fVariations.Clear();
      LogWarning(std::string("Feature variations dropped: ") + e.what());
    }
  }
  EndUpdate();
}

void TOpenTypeFeatureSet::LoadFromProjectStreamVX14(TStream& aStream, int aVersion) {
  // Emptied before the bracket opens, so a block that fails to load does not leave the former
  // content behind.
  Clear(true);
  BeginUpdate();
  try {
    fAnchorClasses.LoadFromStreamVX14(aStream);
    LoadAnchors(aStream, aVersion);
    fGlyphClasses.LoadFromProjectStream(aStream, aVersion);
    fLookups.LoadFromProjectStream(aStream, aVersion);
    fFeatures.LoadFromProjectStream(aStream, aVersion);
    fScripts.LoadFromProjectStream(aStream, aVersion);
    fFeatureParams.LoadFromProjectStream(aStream);
    fVariations.LoadFromProjectStream(aStream, aVersion);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TOpenTypeFeatureSet::LoadFromProjectStreamRecent(TStream& aStream, int aVersion) {
  Clear(true);
  const int64_t table = aStream.Position();
  const int64_t size = aStream.Size();
  std::array<int32_t, secCount> offsets{};
  for (int32_t& offset : offsets) offset = ReadInteger(aStream);
  // The whole table is checked before any section is read. With 100 bytes from the table to the
  // end of the stream, 0 means absent and 32 to 99 are accepted, while 20 would lie in the table
  // itself and 100 past the data. The set is already empty when this raises.
  for (int i = 0; i < secCount; ++i)
    if (offsets[i] < 0 || (offsets[i] > 0 && (offsets[i] < cOffsetTableSize || table + offsets[i] >= size)))
      RaiseError("OpenType feature section %d at offset %d lies outside the data (%d bytes)",
                 {i, offsets[i], static_cast<int64_t>(size - table)});
  BeginUpdate();
  try {
    // Sections are read in the order of the calls below, whatever their order in the stream, so
    // classes are there before lookups and features before scripts. An absent section leaves its
    // list as Clear left it.
    const auto section = [&](TSection aSection, auto aRead) {
      if (offsets[aSection] <= 0) return;
      aStream.SetPosition(table + offsets[aSection]);
      aRead();
    };
    section(secAnchorClasses, [&] { fAnchorClasses.LoadFromStreamVX14(aStream); });
    section(secAnchors, [&] { LoadAnchors(aStream, aVersion); });
    section(secGlyphClasses, [&] { fGlyphClasses.LoadFromProjectStream(aStream, aVersion); });
    section(secLookups, [&] { fLookups.LoadFromProjectStream(aStream, aVersion); });
    section(secFeatures, [&] { fFeatures.LoadFromProjectStream(aStream, aVersion); });
    section(secScripts, [&] { fScripts.LoadFromProjectStream(aStream, aVersion); });
    section(secParams, [&] { fFeatureParams.LoadFromProjectStream(aStream); });
    section(secVariations, [&] { fVariations.LoadFromProjectStream(aStream, aVersion); });
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// --- undo forms

void TOpenTypeFeatureSet::PrepareForGlyphDeletion() {
  RebuildIds();
  fGlyphClasses.CalculateClassDeletionFlags();
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.CalculateDeletionFlags(); });
}

// The member pointer lets the glyph deletion form and the masters form share the handling of a
// missing store. ReadAnchorsUndo must be given the matching reader.
void TOpenTypeFeatureSet::WriteAnchorsUndo(TStream& aStream, void (IFeatureSetAnchors::*aWrite)(TStream&) const) {
  if (fAnchors)
    ((*fAnchors).*aWrite)(aStream);
  else
    WriteInteger(aStream, 0);
}

void TOpenTypeFeatureSet::ReadAnchorsUndo(TStream& aStream, void (IFeatureSetAnchors::*aRead)(TStream&)) {
  if (fAnchors)
    ((*fAnchors).*aRead)(aStream);
  else if (ReadInteger(aStream) != 0)
    RaiseError("Undo/Redo data corrupted: glyph anchors without an anchor store");
}

// No lookup count or kind is written here: each lookup simply appends its part. LoadFromUndoStream
// therefore needs the same lookups in the same order as when the record was made.
void TOpenTypeFeatureSet::SaveToUndoStream(TStream& aStream) {
  PrepareForGlyphDeletion();
  fGlyphClasses.SaveToUndoStream(aStream);
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.SaveToUndoStream(aStream); });
  WriteAnchorsUndo(aStream, &IFeatureSetAnchors::SaveToUndoStream);
}

void TOpenTypeFeatureSet::LoadFromUndoStream(TStream& aStream) {
  fGlyphClasses.LoadFromUndoStream(aStream);
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.LoadFromUndoStream(aStream); });
  ReadAnchorsUndo(aStream, &IFeatureSetAnchors::LoadFromUndoStream);
  // The restored classes, lookups and anchors make the old counts stale. Inside an open bracket
  // the recount waits for its end.
  Recount();
}

// Like the deletion record, this depends on an unchanged lookup order, but it needs no deletion
// flags.
void TOpenTypeFeatureSet::SaveToUndoStreamMasters(TStream& aStream) {
  RebuildIds();
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.SaveToUndoStreamMasters(aStream); });
  WriteAnchorsUndo(aStream, &IFeatureSetAnchors::SaveToUndoStreamMasters);
}

void TOpenTypeFeatureSet::LoadFromUndoStreamMasters(TStream& aStream) {
  fLookups.ForEach([&](TAbstractFeatureSetLookup& aLookup) { aLookup.LoadFromUndoStreamMasters(aStream); });
  ReadAnchorsUndo(aStream, &IFeatureSetAnchors::LoadFromUndoStreamMasters);
}

// --- passes

std::unique_ptr<IFeatureSetOptimizer> RegisterFeatureSetOptimizer(std::unique_ptr<IFeatureSetOptimizer> aOptimizer) {
  // After the swap the parameter holds the former optimizer, which goes back to the caller, who
  // can register it again later. Passing null turns the optimizer off.
  std::swap(Optimizer(), aOptimizer);
  return aOptimizer;
}

// The registry keeps ownership, and the result is null when nothing is registered, so callers test
// it on each use.
IFeatureSetOptimizer* FeatureSetOptimizer() { return Optimizer().get(); }

// The bracket closes even when the pass throws. Without a registered optimizer the pass may do
// nothing, but the closing bracket still recounts.
template <class Pass>
void TOpenTypeFeatureSet::RunOptimizerPass(Pass aPass) {
  BeginUpdate();
  try {
    aPass();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TOpenTypeFeatureSet::PrepareAfterLoad() {
  RunOptimizerPass([this] {
    if (IFeatureSetOptimizer* o = FeatureSetOptimizer()) o->OptimizeAfterFontLoad(*this);
  });
}

void TOpenTypeFeatureSet::PrepareAfterCompile() {
  RunOptimizerPass([this] {
    if (IFeatureSetOptimizer* o = FeatureSetOptimizer()) o->OptimizeAfterFontCompile(*this);
  });
}

void TOpenTypeFeatureSet::PrepareBeforeSplit() {
  RunOptimizerPass([this] {
    if (IFeatureSetOptimizer* o = FeatureSetOptimizer()) o->OptimizeBeforeSplit(*this);
  });
}

// With no bracket of its own, a Recount made during this pass takes effect at once, unless the
// caller holds a bracket open.
void TOpenTypeFeatureSet::CleanUp() {
  if (IFeatureSetOptimizer* o = FeatureSetOptimizer()) o->OptimizeGeneric(*this);
}

void TOpenTypeFeatureSet::OptimizeAfterGenerate() {
  RunOptimizerPass([this] {
    fFeatures.SortByTag();
    fScripts.SortByTag();
    if (IFeatureSetOptimizer* o = FeatureSetOptimizer()) o->OptimizeForSave(*this);
  });
}

// Sorting and optimizing can move or drop items, so the classes are renumbered before the lookups
// prepare themselves, and all lists once more at the end, when positions are final. Reference
// counts are rebuilt only after that, as the bracket closes.
void TOpenTypeFeatureSet::PrepareForSave() {
  RunOptimizerPass([this] {
    fFeatures.SortByTag();
    fScripts.SortByTag();
    if (IFeatureSetOptimizer* o = FeatureSetOptimizer()) o->OptimizeForSave(*this);
    fVariations.PrepareForFontSave();
    fGlyphClasses.RebuildIds();
    fLookups.PrepareForFontSave();
    fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.PrepareForSave(); });
    RebuildIds();
  });
}

void TOpenTypeFeatureSet::DoLoadFromFontStream(TStream&) {
  LogAssertFmt(false, "DoLoadFromFontStream not implemented in \"%s\"", {ClassName()});
}

void TOpenTypeFeatureSet::SaveToFontStream(TStream& aStream) { TOpenTypeFeatureSetWriter(this).SaveToStream(aStream); }

void TOpenTypeFeatureSet::Optimize() {
  fLookups.ForEach([](TAbstractFeatureSetLookup& aLookup) { aLookup.Optimize(); });
  // A lookup's own optimization may change what it refers to, so the counts are taken again.
  Recount();
}

void TOpenTypeFeatureSet::ResolveReferences(const TLookupList* aLookupList) {
  fLookups.ResolveReferences(aLookupList);
}

std::unique_ptr<TAbstractFeatureSetLookup> TOpenTypeFeatureSet::CreateLookup(TLookupKind aKind) {
  // A lookup by find leaves the registry unchanged for an unknown kind, where the index operator
  // would add an empty factory. The return below relies on RaiseError not coming back.
  auto it = LookupClasses().find(aKind);
  if (it == LookupClasses().end()) RaiseError("Unsupported Lookup type \"%d\"", {static_cast<int>(aKind)});
  return it->second(this);
}

// The list takes ownership; the returned pointer is only for use while the lookup exists.
TAbstractFeatureSetLookup* TOpenTypeFeatureSet::AddLookup(TLookupKind aKind) { return fLookups.Add(CreateLookup(aKind)); }

void TOpenTypeFeatureSet::RegisterLookupClass(TLookupKind aKind, TLookupFactory aFactory) {
  // Registering a kind a second time replaces its factory.
  LookupClasses()[aKind] = std::move(aFactory);
}

void TOpenTypeFeatureSet::SaveToFontGDEFStream(TStream& aStream) {
  TGDEFOpenTypeFeatureSetWriter writer(this);
  writer.SaveToStream(aStream);
}

}  // namespace vf
