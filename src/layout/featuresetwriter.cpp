/*
 * Writes a feature set as a binary GSUB or GPOS table. SaveToStream prepares the set, builds the
 * variations, lookup list, feature list and script list in memory, and then writes a header whose
 * offsets follow from their sizes. Lookups take two passes: TLookupObjectList::Build writes the
 * subtables to measure them and picks the lookups that must go through extension subtables, then
 * WriteLookupList places them and checks the result against the measurement. Equal lookups,
 * language system tables and script tables are written once and shared. A value that does not fit
 * its 16-bit field raises an error instead of being cut off.
 */
#include "layout/featuresetwriter.h"

#include <algorithm>

#include "fontdata/lookuptypes.h"
#include "fontdata/opentypetags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/rounding.h"
#include "layout/layoutfont.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

namespace {

// Also serves as the limit for counts, which are 16-bit fields as well.
constexpr int64_t cMaxOffset16 = 0xFFFF;

constexpr const char* cScriptListTooLarge =
    "The font contains too many OpenType scripts and languages. Try to reduce the number of scripts, languages, and "
    "the features they list.";
constexpr const char* cFeatureListTooLarge =
    "The font contains too many OpenType features. Try to reduce the number of features and the lookups they list.";
constexpr const char* cHeaderTooLarge =
    "The font contains too many OpenType scripts, languages and features. Try to reduce the number of scripts, "
    "languages, and features.";

std::vector<uint8_t> StreamBytes(TMemoryStream& aStream) { return aStream.Bytes(); }

void WriteStream(TStream& aTarget, TMemoryStream& aSource) {
  if (aSource.Size() > 0) aTarget.CopyFrom(aSource, 0);
}

// The position is moved to the new end so that the next write appends there.
void Cut(TMemoryStream& aStream, int64_t aSize) {
  aStream.SetSize(aSize);
  aStream.Seek(0, TSeekOrigin::soEnd);
}

// A pair subtable whose only child tables are its coverage (format 1), or
// its coverage and two class definitions (format 2), has no device tables:
// its write depends on nothing but its pairs, which the measuring write
// left prepared. A single substitution (either format) has its coverage
// alone and depends on nothing but its glyph pairs. Their bytes and children
// are kept for the real write.
void KeepForReplay(TLookupSub& aSub, const TAbstractFeatureSetLookup& aLookup, const TTableOptimizer& aOptimizer,
                   int aEntriesBefore) {
  // Other kinds, and streams too short to hold the format word, are left to be written in full.
  const TLookupKind kind = aLookup.GetLookupKind();
  if ((kind != TLookupKind::lkPairAdjustment && kind != TLookupKind::lkSingleSubstitution) || aSub.fStream.Size() < 2)
    return;
  const uint8_t* bytes = aSub.fStream.Memory();
  // The format is the subtable's first big-endian word: the bytes 00 02 give 2.
  const int format = bytes[0] << 8 | bytes[1];
  // The optimizer is shared by all subtables of the lookup, so this subtable's children are the
  // entries added since its own write began.
  const int children = aOptimizer.EntryCount() - aEntriesBefore;
  if (kind == TLookupKind::lkSingleSubstitution) {
    if (!((format == 1 || format == 2) && children == 1)) return;
  } else if (!((format == 1 && children == 1) || (format == 2 && children == 3))) {
    return;
  }
  aSub.fReplay = aOptimizer.PlainEntriesSince(aEntriesBefore, aSub.fChildren);
  // A partly filled list must not stay behind; without fReplay the real write calls
  // SaveToFontStream again.
  if (!aSub.fReplay) aSub.fChildren.clear();
}

// A mark-to-base or mark-to-mark subtable writes placeholders and counts
// only; its child tables follow from the model. Those its measuring made are
// noted for the real write.
void KeepToMove(TLookupSub& aSub, const TAbstractFeatureSetLookup& aLookup, const TTableOptimizer& aOptimizer,
                int aEntriesBefore) {
  const TLookupKind kind = aLookup.GetLookupKind();
  if (kind != TLookupKind::lkMarkToBase && kind != TLookupKind::lkMarkToMark) return;
  aSub.fMove = aOptimizer.NoteMovableEntriesSince(aEntriesBefore, aSub.fMoved);
  // Build needs this index later to take the entries out of the measuring optimizer.
  aSub.fMoveFrom = aEntriesBefore;
  if (!aSub.fMove) aSub.fMoved.Places.clear();
}

// The subtable at the end of aStream, where aOptimizer.fSubOffset says it
// starts.
void WriteSubTable(TLookupSub& aSub, TStream& aStream, TTableOptimizer& aOptimizer) {
  // There are three ways to write, cheapest first: move the measured bytes with their child
  // entries, replay the bytes and register the children again, or let the lookup subtable save
  // itself. Each has to produce the measured number of bytes, which WriteLookup checks for lookups
  // that are not extended.
  if (aSub.fMove) {
    // Once: a second write of the subtable (a retry) writes it itself.
    aSub.fMove = false;
    const int64_t start = aStream.Position();
    // The moved entries are placed relative to start, so this route is taken just when the
    // optimizer counts the subtable's offsets from that same position.
    if (aOptimizer.fSubOffset == start) {
      aStream.WriteBuffer(aSub.fStream.Memory(), static_cast<size_t>(aSub.fStream.Size()));
      aOptimizer.AddMovedEntries(aSub.fMoved, start);
      return;
    }
    // The entries were not handed over, so they are dropped and the subtable makes its own below.
    aSub.fMoved.Entries.clear();
  }
  if (!aSub.fReplay) {
    aSub.fLookupSub->SaveToFontStream(aStream, &aOptimizer);
    return;
  }
  // The copied bytes still hold the offset fields of the measuring write; registering the children
  // against the new start lets the optimizer place them for this position.
  const int64_t start = aStream.Position();
  aStream.WriteBuffer(aSub.fStream.Memory(), static_cast<size_t>(aSub.fStream.Size()));
  for (const TPlainChildTable& child : aSub.fChildren) aOptimizer.AddPlainEntry(child, start);
}

}  // namespace

// Accepts 0 to 65535; 65536 or a negative offset raises through aOwner, so the error has the
// owner's exception class.
uint16_t CheckedLayoutOffset(const TObjectEx& aOwner, int64_t aOffset, const char* aMessage) {
  if (aOffset < 0 || aOffset > cMaxOffset16) aOwner.RaiseError(std::string(aMessage));
  return static_cast<uint16_t>(aOffset);
}

void WriteFeatureVariationsTable(TOpenTypeFeatureSet& aFeatureSet, TStream& aStream) {
  std::vector<TOpenTypeFeatureVariation*> variations;
  // Variations without substitutions are skipped before counting, so the count written below
  // matches the records.
  for (const auto& v : aFeatureSet.fVariations.Items())
    if (v->fSubstitutions.Count() > 0) variations.push_back(v.get());
  // The optimizer is based at the table's start, because the offsets in the records count from
  // there and not from the start of aStream.
  TTableOptimizer optimizer(aStream, aStream.Position());
  WriteBigEndianCardinal(aStream, 0x00010000);
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(variations.size()));
  for (TOpenTypeFeatureVariation* v : variations) {
    // Each record is two 32-bit offsets, condition set first. The child tables follow when
    // ProcessAll runs after the last record, so the record array stays contiguous.
    WriteBigEndianCardinal(aStream, optimizer.OptStoreFeatVarConditionSet(aStream, aStream.Position(), *v));
    WriteBigEndianCardinal(aStream, optimizer.OptStoreFeatVarFeatureSubst(aStream, aStream.Position(), *v));
  }
  optimizer.ProcessAll(aStream);
}

// --- measuring the lookups

void TLookupRefList::SortByStreamSize() {
  // Ascending, so Build finds the largest Saving() at the end. The stable sort keeps lookups with
  // equal savings in list order, which makes the choice repeatable.
  std::stable_sort(fItems.begin(), fItems.end(), [](const TLookup* a, const TLookup* b) { return a->Saving() < b->Saving(); });
}

// Measures the lookups that will be written and decides which become extended. The sizes found
// here are used as fixed offsets by WriteLookupList, so the set must not change between the two.
void TLookupObjectList::Build(TOpenTypeFeatureSet& aFeatureSet) {
  fItems.clear();
  fLookupHeaderSize = 0;
  fOverrunPercentage = 0;
  fOptimizerOffset = 0;
  TLookupRefList distinct;
  for (const auto& lookup : aFeatureSet.fLookups.Items()) {
    fItems.push_back(std::make_unique<TLookup>(lookup.get()));
    TLookup& entry = *fItems.back();
    // The search covers distinct lookups alone, so fDupe leads to a lookup that is itself written.
    // For A, B, A, A the third and fourth both point to the first.
    for (TLookup* earlier : distinct.fItems)
      if (earlier->fLookup->Matches(*lookup)) {
        entry.fDupe = earlier;
        break;
      }
    // A duplicate gets no subtables and adds nothing to the sizes; its index in the lookup list
    // simply refers to the earlier table.
    if (entry.fDupe) continue;
    distinct.fItems.push_back(&entry);
    const int subtables = lookup->SubTables().Count();
    // Type, flag and subtable count take 6 bytes, each subtable offset 2 and the mark filtering
    // set 2. Three subtables with a filter make 6 + 6 + 2 = 14.
    fLookupHeaderSize += 6 + 2 * static_cast<int64_t>(subtables) + (lookup->FilterClass() ? 2 : 0);
    // Each subtable into its own stream; the child tables of all of them
    // measured together (shared within the lookup).
    TTableOptimizer optimizer;
    for (const auto& sub : lookup->SubTables().Items()) {
      entry.fSubs.push_back(std::make_unique<TLookupSub>(sub.get()));
      TLookupSub& measured = *entry.fSubs.back();
      // Each subtable is measured in a stream of its own and so starts at 0 there.
      optimizer.fSubOffset = 0;
      const int entriesBefore = optimizer.EntryCount();
      sub->SaveToFontStream(measured.fStream, &optimizer);
      KeepForReplay(measured, *lookup, optimizer, entriesBefore);
      KeepToMove(measured, *lookup, optimizer, entriesBefore);
      // Taken right after the first subtable, while the optimizer holds no other's children.
      // WriteLookup uses it to choose where an extended lookup's child tables go.
      if (entry.fSubs.size() == 1) entry.fFirstSubHasChildren = optimizer.EntryCount() > 0;
      entry.fSize += measured.fStream.Size();
    }
    entry.fOptiSize = optimizer.StreamSize();
    for (const auto& sub : entry.fSubs)
      if (sub->fMove) optimizer.TakeEntries(sub->fMoveFrom, sub->fMoved);
  }
  distinct.SortByStreamSize();
  // How far the lookup headers alone exceed 64 KB, rounded to steps of 5 percent. 78642 bytes are
  // 1.2 times 65535, so 0.2 * 20 = 4 and the result is 20. It is zero or negative when the headers
  // fit, and RaiseOverrun then leaves it out.
  fOverrunPercentage = static_cast<int>(5 * Round((static_cast<double>(fLookupHeaderSize) / 65535.0 - 1) * 20));
  int64_t total = fLookupHeaderSize;
  for (const TLookup* l : distinct.fItems) total += l->fSize + l->fOptiSize;
  // Lookups are extended from the largest saving down until the rest fits in 64 KB. An extended
  // subtable leaves an 8-byte stub: with a total of 100000, extending a lookup of 50000 bytes and
  // two subtables gives 100000 - 50000 + 16 = 50016, and the loop stops.
  for (auto it = distinct.fItems.rbegin(); it != distinct.fItems.rend() && total > cMaxOffset16; ++it) {
    TLookup& l = **it;
    l.fExtended = true;
    total -= l.fSize + l.fOptiSize;
    total += 8 * static_cast<int64_t>(l.SubTableCount());
  }
  // Where the child tables will start in the subtable stream: behind all stubs and all directly
  // placed subtables. WriteLookupList compares its position with this before it lets the optimizer
  // append them.
  for (const TLookup* l : distinct.fItems)
    fOptimizerOffset += l->fExtended ? 8 * static_cast<int64_t>(l->SubTableCount()) : l->fSize;
}

// --- the script list

TLangSysTable* TLangSysTables::Force(const TOpenTypeFeatureLanguage& aLanguage) {
  // The table is built as bytes first, and these bytes are the key for sharing: languages that
  // list the same features in the same order get one table.
  TMemoryStream bytes;
  WriteBigEndianWord(bytes, 0);
  // 0xFFFF means that the language system has no required feature.
  WriteBigEndianWord(bytes, 0xFFFF);
  const int count = aLanguage.fFeatures.Count();
  if (count > static_cast<int>(cMaxOffset16))
    throw EFeatureSetException(cScriptListTooLarge);
  WriteBigEndianWord(bytes, static_cast<uint16_t>(count));
  // The features' numbers have to match their places in the feature list by now, since they are
  // written as indices.
  for (const TOpenTypeFeature* f : aLanguage.fFeatures) WriteBigEndianWord(bytes, static_cast<uint16_t>(f->fId234));
  std::vector<uint8_t> key = StreamBytes(bytes);
  for (const auto& [known, table] : fByBytes)
    if (known == key) return table;
  fItems.push_back(std::make_unique<TLangSysTable>());
  TLangSysTable* table = fItems.back().get();
  // Must come before the key is moved into fByBytes, which leaves it without its bytes.
  table->fStream.WriteBuffer(key.data(), key.size());
  fByBytes.emplace_back(std::move(key), table);
  return table;
}

// Comparing table pointers is enough, because Force returns the same table for equal content.
// Records are compared in order, which relies on AddScript having sorted the languages.
bool TScriptTable::Same(const TScriptTable& aOther) const {
  if (fDefaultLangSysTable != aOther.fDefaultLangSysTable || fLangSysRecords.Count() != aOther.fLangSysRecords.Count())
    return false;
  for (int i = 0; i < fLangSysRecords.Count(); ++i) {
    const TLangSysRecord& a = fLangSysRecords.fItems[static_cast<size_t>(i)];
    const TLangSysRecord& b = aOther.fLangSysRecords.fItems[static_cast<size_t>(i)];
    if (a.fLanguage->fTag != b.fLanguage->fTag || a.fLangSysTable != b.fLangSysTable) return false;
  }
  return true;
}

TScriptTable* TScriptTables::FindSame(const TScriptTable& aTable) const {
  for (const auto& t : fItems)
    if (t.get() != &aTable && t->Same(aTable)) return t.get();
  return nullptr;
}

void TScriptRecords::AddScript(TOpenTypeFeatureScript& aScript) {
  auto table = std::make_unique<TScriptTable>();
  if (aScript.fDefaultLanguage) table->fDefaultLangSysTable = fLangSysTables.Force(*aScript.fDefaultLanguage);
  // Sorts the script's own list in place, so saving can change the order of the languages in the
  // feature set.
  aScript.fLanguages.SortByName();
  for (const auto& language : aScript.fLanguages.Items())
    table->fLangSysRecords.fItems.push_back({language.get(), fLangSysTables.Force(*language)});
  // A language that is not listed falls back to the script's default language system, so records
  // that all lead to that table say nothing new. If even one language differs, all records are
  // kept.
  if (table->fDefaultLangSysTable &&
      std::all_of(table->fLangSysRecords.fItems.begin(), table->fLangSysRecords.fItems.end(),
                  [&](const TLangSysRecord& r) { return r.fLangSysTable == table->fDefaultLangSysTable; }))
    table->fLangSysRecords.fItems.clear();
  // When an equal table exists, the one built here is dropped and the record points to the earlier
  // one.
  TScriptTable* same = fScriptTables.FindSame(*table);
  if (!same) {
    fScriptTables.fItems.push_back(std::move(table));
    same = fScriptTables.fItems.back().get();
  }
  fItems.push_back({&aScript, same});
}

void TOTLFScriptList::SaveToStream(TStream& aStream) {
  TScriptRecords records;
  try {
    for (const auto& script : fFeatureSet->fScripts.Items()) records.AddScript(*script);
  } catch (const EFeatureSetException&) {
    // Force has no owner object to raise through, so its error is raised again here as this
    // object's own.
    RaiseError(std::string(cScriptListTooLarge));
  }
  // Offsets from the list's start: the records, the script tables, then the
  // language system tables.
  int64_t at = 2 + 6 * static_cast<int64_t>(records.fItems.size());
  // Offsets are given out in the same order in which the tables are written below; changing one
  // loop means changing the other.
  for (const auto& t : records.fScriptTables.fItems) {
    t->fOffset = at;
    at += t->Size();
  }
  for (const auto& l : records.fLangSysTables.fItems) {
    l->fOffset = at;
    at += l->fStream.Size();
  }
  // Checked before the cast below, which would otherwise wrap the count.
  if (records.fItems.size() > static_cast<size_t>(cMaxOffset16)) RaiseError(std::string(cScriptListTooLarge));
  WriteBigEndianWord(aStream, static_cast<uint16_t>(records.fItems.size()));
  for (const TScriptRecord& r : records.fItems) {
    WriteTag(aStream, OTTagToTag(r.fScript->fTag));
    WriteBigEndianWord(aStream, CheckedLayoutOffset(*this, r.fScriptTable->fOffset, cScriptListTooLarge));
  }
  for (const auto& t : records.fScriptTables.fItems) {
    // Language system offsets count from their script table, not from the list's start, so a
    // shared table has a different offset in each script table that uses it. Zero stands for no
    // default language system.
    WriteBigEndianWord(aStream, t->fDefaultLangSysTable ? CheckedLayoutOffset(*this, t->fDefaultLangSysTable->fOffset - t->fOffset,
                                                                              cScriptListTooLarge)
                                                        : 0);
    WriteBigEndianWord(aStream, static_cast<uint16_t>(t->fLangSysRecords.Count()));
    for (const TLangSysRecord& r : t->fLangSysRecords.fItems) {
      WriteTag(aStream, OTTagToTag(r.fLanguage->fTag));
      WriteBigEndianWord(aStream, CheckedLayoutOffset(*this, r.fLangSysTable->fOffset - t->fOffset, cScriptListTooLarge));
    }
  }
  for (const auto& l : records.fLangSysTables.fItems) WriteStream(aStream, l->fStream);
}

// --- the writer

TOpenTypeFeatureSetWriter::TOpenTypeFeatureSetWriter(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {
  LogAssert(aFeatureSet != nullptr, "FeatureSet is not assigned!");
}

TOpenTypeFeatureSetWriter::~TOpenTypeFeatureSetWriter() = default;

// Variations are written just for a variable font. The value font decides if there is one;
// otherwise the layout font must have variation axes.
bool TOpenTypeFeatureSetWriter::CarriesFeatureVariations() const {
  if (fFeatureSet->fVariations.Count() == 0) return false;
  if (fFeatureSet->fValueFont) return fFeatureSet->fValueFont->GetIsVariable();
  return fFeatureSet->fLayoutFont && fFeatureSet->fLayoutFont->VariationAxes();
}

void TOpenTypeFeatureSetWriter::SaveToStream(TStream& aStream) {
  if (!fFeatureSet) RaiseError(std::string("FeatureSet is not assigned!"));
  // Has to come before anything is serialized, because the four parts below are built from the
  // prepared set and refer to each other by index.
  fFeatureSet->PrepareForSave();
  const bool variations = CarriesFeatureVariations();
  // The header comes first in the output but needs the parts' sizes, so all of them are built in
  // memory before aStream is touched.
  TMemoryStream featureVariations, lookupList, featureList, scriptList;
  if (variations) WriteFeatureVariations(featureVariations);
  WriteLookupList(lookupList);
  WriteFeatureList(featureList);
  TOTLFScriptList(fFeatureSet).SaveToStream(scriptList);

  // Two version words and three 16-bit offsets make 10 bytes; the 32-bit feature variations offset
  // adds 4. With a script list of 100 and a feature list of 200 bytes and no variations, the
  // offsets are 10, 110 and 310.
  const int64_t headerSize = variations ? 14 : 10;
  const int64_t featureListOffset = headerSize + scriptList.Size();
  const int64_t lookupListOffset = featureListOffset + featureList.Size();
  WriteBigEndianWord(aStream, 1);
  // Minor version 1 tells readers that the header has the feature variations offset.
  WriteBigEndianWord(aStream, variations ? 1 : 0);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(headerSize));
  // This offset grows with the script list alone, the next one with the feature list as well,
  // hence the different messages.
  WriteBigEndianWord(aStream, CheckedLayoutOffset(*this, featureListOffset, cScriptListTooLarge));
  WriteBigEndianWord(aStream, CheckedLayoutOffset(*this, lookupListOffset, cHeaderTooLarge));
  if (variations) WriteBigEndianCardinal(aStream, static_cast<uint32_t>(lookupListOffset + lookupList.Size()));
  WriteStream(aStream, scriptList);
  WriteStream(aStream, featureList);
  WriteStream(aStream, lookupList);
  if (variations) WriteStream(aStream, featureVariations);
}

void TOpenTypeFeatureSetWriter::WriteFeatureVariations(TStream& aStream) {
  WriteFeatureVariationsTable(*fFeatureSet, aStream);
}

void TOpenTypeFeatureSetWriter::WriteFeatureTable(TStream& aStream, TOpenTypeFeature& aFeature) {
  const int count = aFeature.fLookups.Count();
  if (count > static_cast<int>(cMaxOffset16)) RaiseError(std::string(cFeatureListTooLarge));
  const int64_t params = aFeature.fFeatureParams.Size();
  // The parameters stand right behind the lookup indices and their offset counts from the feature
  // table: with 3 lookups it is 4 + 6 = 10. Zero means that there are none.
  WriteBigEndianWord(aStream, params > 0 ? CheckedLayoutOffset(*this, 4 + 2 * static_cast<int64_t>(count), cFeatureListTooLarge) : 0);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(count));
  // These are indices into the lookup list, where duplicates keep an entry of their own, so the
  // numbers hold although tables are shared.
  for (const TAbstractFeatureSetLookup* l : aFeature.fLookups) WriteBigEndianWord(aStream, static_cast<uint16_t>(l->fId234));
  if (params > 0) WriteStream(aStream, aFeature.fFeatureParams);
}

void TOpenTypeFeatureSetWriter::WriteFeatureList(TStream& aStream) {
  const TOpenTypeFeatureList& features = fFeatureSet->fFeatures;
  if (features.Count() > static_cast<int>(cMaxOffset16)) RaiseError(std::string(cFeatureListTooLarge));
  TMemoryStream tables;
  std::vector<int64_t> offsets;
  const int64_t start = 2 + 6 * static_cast<int64_t>(features.Count());
  for (const auto& f : features.Items()) {
    // Taken before the table is written, so it is the table's start. The tables go to a separate
    // stream because the records with their offsets precede them.
    offsets.push_back(start + tables.Size());
    WriteFeatureTable(tables, *f);
  }
  WriteBigEndianWord(aStream, static_cast<uint16_t>(features.Count()));
  for (int i = 0; i < features.Count(); ++i) {
    WriteTag(aStream, OTTagToTag(features[i]->fTag));
    WriteBigEndianWord(aStream, CheckedLayoutOffset(*this, offsets[static_cast<size_t>(i)], cFeatureListTooLarge));
  }
  WriteStream(aStream, tables);
}

[[noreturn]] void TOpenTypeFeatureSetWriter::RaiseOverrun() const {
  LogError("Offset overrun; should never happen!");
  const std::string by =
      fHelper.fOverrunPercentage > 0 ? " by " + std::to_string(fHelper.fOverrunPercentage) + " percent" : std::string();
  // The %s takes the text built above, which is empty when no positive percentage is known.
  RaiseError("The font contains too many OpenType features. Try to reduce the number of lookups, subtables, and rules%s.",
             {by});
}

uint16_t TOpenTypeFeatureSetWriter::CheckedSubTableOffset(int64_t aOffset) const {
  if (aOffset < 0 || aOffset > cMaxOffset16) RaiseOverrun();
  return static_cast<uint16_t>(aOffset);
}

// The output is the offset list, the lookup tables, the subtables with their shared child tables,
// and the extension data. Subtable offsets are computed before all lookup tables exist, using the
// measured fLookupListSize; the checks after the loop make sure that the measurement held.
void TOpenTypeFeatureSetWriter::WriteLookupList(TStream& aStream) {
  fHelper.Build(*fFeatureSet);
  // A fixed value during the whole write: it is the distance from the lookup tables' start to the
  // subtable stream.
  fLookupListSize = fHelper.fLookupHeaderSize;
  fLookupStream.Clear();
  fSubTableStream.Clear();
  fExtensionStream.Clear();
  const int count = fHelper.Count();
  if (count > static_cast<int>(cMaxOffset16)) RaiseOverrun();
  TMemoryStream offsets;
  WriteBigEndianWord(offsets, static_cast<uint16_t>(count));
  // The size of the offset list, and so the place of the first lookup table: 2 + 2 * 5 = 12 for
  // five lookups.
  const int64_t start = 2 + 2 * static_cast<int64_t>(count);
  {
    TTableOptimizer optimizer(fSubTableStream, fSubTableStream.Size());
    optimizer.fCompressOTLF = fCompressOTLF;
    for (int i = 0; i < count; ++i) {
      TLookup& lookup = fHelper[i];
      if (!lookup.fDupe) {
        lookup.fOffset = fLookupStream.Size();
        WriteLookup(lookup, optimizer);
      }
      // A duplicate always refers to an earlier lookup, whose offset is therefore already set.
      const int64_t at = lookup.fDupe ? lookup.fDupe->fOffset : lookup.fOffset;
      if (start + at > cMaxOffset16) RaiseOverrun();
      WriteBigEndianWord(offsets, static_cast<uint16_t>(start + at));
    }
    // Child tables are appended from here on. A different position would mean that some subtable
    // was written with another size than measured.
    if (fSubTableStream.Position() != fHelper.fOptimizerOffset) RaiseError(std::string("Feature Optimizer Mismatch."));
    optimizer.ProcessAll(fSubTableStream);
  }
  if (offsets.Size() != start) RaiseError(std::string("Internal error: LookupListSize calculation failed"));
  if (fLookupStream.Size() != fLookupListSize) RaiseError(std::string("Internal error: LookupSize calculation failed"));

  // The extension subtables point past the subtable stream into the
  // extension stream.
  const int64_t subTableSize = fSubTableStream.Size();
  fExtensionOffset = start + fLookupListSize + subTableSize;
  for (const auto& lookup : fHelper.fItems) {
    if (lookup->fDupe || !lookup->fExtended) continue;
    const uint16_t type = LookupTypeToOpenTypeType(lookup->fLookup->GetLookupKind());
    for (const auto& sub : lookup->fSubs) {
      // Goes back to the 8 bytes that WriteExtendedSubTables reserved and fills in format, real
      // lookup type and a 32-bit offset.
      fSubTableStream.SetPosition(sub->fLookupOffset);
      WriteBigEndianWord(fSubTableStream, 1);
      WriteBigEndianWord(fSubTableStream, type);
      // The offset counts from the stub itself. With 1000 bytes of subtables, a stub at 40 and its
      // data at 200 in the extension stream, it is 1000 + 200 - 40 = 1160.
      WriteBigEndianCardinal(fSubTableStream,
                             static_cast<uint32_t>(subTableSize + sub->fExtensionOffset - sub->fLookupOffset));
    }
  }
  // The offsets above assume exactly this order of the four streams.
  WriteStream(aStream, offsets);
  WriteStream(aStream, fLookupStream);
  WriteStream(aStream, fSubTableStream);
  WriteStream(aStream, fExtensionStream);
}

void TOpenTypeFeatureSetWriter::WriteLookup(TLookup& aLookup, TTableOptimizer& aOptimizer) {
  TAbstractFeatureSetLookup& lookup = *aLookup.fLookup;
  const int64_t p = aLookup.fOffset;
  // An extended lookup states the extension type here; its real type is written in each stub by
  // WriteLookupList.
  uint16_t type = aLookup.fExtended ? (lookup.IsGPOS() ? cGPOSExtensionLookupType : cGSUBExtensionLookupType)
                                    : LookupTypeToOpenTypeType(lookup.GetLookupKind());
  if (type == 0) LogAssert(false, "Unable to determine lookup type!");
  lookup.UpdateFlags();
  std::vector<uint16_t> subOffsets;
  if (!aLookup.fExtended) {
    for (const auto& sub : aLookup.fSubs) {
      fSubTableStream.Seek(0, TSeekOrigin::soEnd);
      const int64_t at = fSubTableStream.Size();
      // Subtable offsets count from the lookup table. With 100 bytes of lookup tables, this one at
      // 40 and the subtable at 10 in its stream, the offset is 10 + 100 - 40 = 70.
      subOffsets.push_back(CheckedSubTableOffset(at + fLookupListSize - p));
      aOptimizer.fSubOffset = at;
      WriteSubTable(*sub, fSubTableStream, aOptimizer);
      fSubTableStream.Seek(0, TSeekOrigin::soEnd);
      // fOptimizerOffset and the choice of extended lookups rest on the measured sizes, so a
      // deviation stops the save.
      if (fSubTableStream.Size() - at != sub->fStream.Size()) RaiseError(std::string("Lookup Size Mismatch!"));
    }
  } else {
    // Noted so that a failed first attempt can be cut off again from both streams, stubs included.
    const int64_t subTablesBefore = fSubTableStream.Size(), extensionsBefore = fExtensionStream.Size();
    // Shared child tables go behind all the subtables: past 64 KB of
    // subtables the first one's 16-bit offsets cannot reach its own, so that
    // placement would only be tried and undone.
    if (aLookup.fFirstSubHasChildren && aLookup.fSize > cMaxOffset16) {
      WriteExtendedSubTables(aLookup, true);
    } else {
      try {
        WriteExtendedSubTables(aLookup, false);
      } catch (const TableOptimizerOffsetException&) {
        // Child tables too far behind their subtables: each subtable gets
        // its own right behind it (a failure then is final).
        Cut(fSubTableStream, subTablesBefore);
        Cut(fExtensionStream, extensionsBefore);
        WriteExtendedSubTables(aLookup, true);
      }
    }
    // Computed after the attempts, because a retry sets fLookupOffset anew. The offsets lead to
    // the stubs, not to the extension data.
    for (const auto& sub : aLookup.fSubs) subOffsets.push_back(CheckedSubTableOffset(sub->fLookupOffset + fLookupListSize - p));
  }
  fLookupStream.Seek(0, TSeekOrigin::soEnd);
  WriteBigEndianWord(fLookupStream, type);
  WriteBigEndianWord(fLookupStream, static_cast<uint16_t>(lookup.Flags() & 0xFF));
  WriteBigEndianWord(fLookupStream, static_cast<uint16_t>(subOffsets.size()));
  for (uint16_t o : subOffsets) WriteBigEndianWord(fLookupStream, o);
  if (TGlyphClass* filter = lookup.FilterClass()) {
    // The index counts in the filter class list of the set the lookup names as its own, which need
    // not be the set being written, as the split shares lookups between sets.
    TOpenTypeFeatureSet& owner = lookup.fFeatureSet ? *lookup.fFeatureSet : *fFeatureSet;
    WriteBigEndianWord(fLookupStream, static_cast<uint16_t>(owner.fFilterClasses.AddUnique(filter)));
  }
}

// Writes a stub for each subtable to the subtable stream and its data to the extension stream.
// With aOneBySubTable false, child tables are shared across the lookup and follow the last
// subtable; with true, each subtable is followed by its own, which costs sharing but keeps the
// 16-bit offsets short.
void TOpenTypeFeatureSetWriter::WriteExtendedSubTables(TLookup& aLookup, bool aOneBySubTable) {
  fExtensionStream.Seek(0, TSeekOrigin::soEnd);
  TTableOptimizer optimizer(fExtensionStream, fExtensionStream.Size());
  // Behind its own subtable, a large array that does not reach its anchors
  // gets them right behind it.
  optimizer.fNestWhenFar = aOneBySubTable;
  optimizer.fCompressOTLF = fCompressOTLF;
  for (const auto& sub : aLookup.fSubs) {
    fSubTableStream.Seek(0, TSeekOrigin::soEnd);
    sub->fLookupOffset = fSubTableStream.Size();
    // Four zero words reserve the 8-byte stub that Build counted for each extended subtable.
    for (int i = 0; i < 4; ++i) WriteBigEndianWord(fSubTableStream, 0);
    fExtensionStream.Seek(0, TSeekOrigin::soEnd);
    sub->fExtensionOffset = fExtensionStream.Size();
    optimizer.fSubOffset = sub->fExtensionOffset;
    WriteSubTable(*sub, fExtensionStream, optimizer);
    if (aOneBySubTable) {
      optimizer.ProcessAll(fExtensionStream);
      // Empties the optimizer so that the next subtable starts without these entries and gets
      // child tables within its own reach.
      optimizer.ClearFull();
    }
  }
  // Run once behind all subtables; an offset that does not fit throws here, and WriteLookup then
  // cuts the streams and tries again with aOneBySubTable.
  if (!aOneBySubTable) optimizer.ProcessAll(fExtensionStream);
  fExtensionStream.Seek(0, TSeekOrigin::soEnd);
}

}  // namespace vf
