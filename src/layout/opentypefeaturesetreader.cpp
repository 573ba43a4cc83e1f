/*
 * Turns the bytes of one GSUB or GPOS table into the lookups, features, scripts and languages of a
 * feature set. LoadFromStream checks the header, then runs the list readers and, last, the feature
 * variations, since later steps look up what earlier ones stored. fLookupList maps the table's
 * lookup indexes to objects, and fFeatureOffset shifts its feature indexes past features the set
 * already held. Offsets count from the start of the structure that holds them, so a list reader
 * notes its start and reads its records before it seeks to what they point at. One budget, drawn
 * through Spend, runs down across the lists.
 */
#include "layout/opentypefeaturesetreader.h"

#include <algorithm>

#include "fontdata/classreadbudget.h"
#include "fontdata/opentypetags.h"
#include "fontdata/streamprimitives.h"
#include "foundation/format.h"
#include "foundation/performancemanager.h"
#include "foundation/stream.h"
#include "layout/featuresetlookup.h"
#include "layout/featurevariationstable.h"
#include "layout/lookups/extensionlookup.h"
#include "layout/lookups/gposcontextlookup.h"
#include "layout/opentypefeature.h"
#include "layout/opentypefeatureset.h"
#include "layout/otlftablereader.h"

namespace vf {

namespace {

// With this flag set, one more word, the index of a mark filtering set, follows the lookup's
// subtable offsets.
constexpr uint16_t cUseMarkFilteringSet = 0x0010;
// Three words: type, flags and subtable count.
constexpr uint16_t cLookupHeaderSize = 6;
// The budget units a subtable that cannot be loaded costs beyond the one
// every subtable costs.
constexpr int64_t cFailedSubtableCost = 7;

// ReadLookup catches this exception type and drops just the lookup; thrown from the header checks
// in LoadFromStream, it ends the whole read.
[[noreturn]] void Refuse(std::string_view aFormat, const TFormatArgs& aArgs) {
  throw EOTLFTableReaderException(SafeFormat(aFormat, aArgs));
}

// aBytes bytes at aAt must lie in the stream; positions the stream there.
void NeedAt(TStream& aStream, int64_t aAt, int64_t aBytes, const char* aWhat) {
  const int64_t size = aStream.Size();
  // A range that ends exactly at the stream's end passes: 10 bytes at 90 fit a stream of 100.
  if (aAt < 0 || aAt + aBytes > size)
    Refuse("%s truncated: %d bytes needed at %d, the table has %d", {std::string(aWhat), aBytes, aAt, size});
  aStream.SetPosition(aAt);
}

// The four tag bytes in memory order (first character in the low byte).
uint32_t ReadMemoryTag(TStream& aStream) { return ReadTag(aStream).ToMemoryOrder(); }

// Nothing but blanks and control characters.
bool IsBlankTag(uint32_t aTag) {
  // One byte above 0x20 is enough to make the tag a real one; a tag of zero counts as blank.
  for (int i = 0; i < 4; ++i)
    if (((aTag >> (8 * i)) & 0xFF) > 0x20) return false;
  return true;
}

// The record index as a tag: decimal, padded on the left with underscores
// to four characters, longer numbers cut to their first four digits.
uint32_t IndexTag(int aIndex) {
  // Index 7 gives "___7", and 12345 gives "1234".
  std::string digits = std::to_string(aIndex);
  if (digits.size() > 4) digits.resize(4);
  return OTTag(std::string(4 - digits.size(), '_') + digits);
}

// The two digits behind a two-letter tag prefix ("ss05" gives 5); -1 when
// the tag is not the prefix and two digits.
int TagNumber(uint32_t aTag, char aFirst, char aSecond) {
  // Byte 0 is the low byte, which matches the order ReadMemoryTag delivers.
  const auto c = [&](int i) { return static_cast<char>((aTag >> (8 * i)) & 0xFF); };
  if (c(0) != aFirst || c(1) != aSecond) return -1;
  if (c(2) < '0' || c(2) > '9' || c(3) < '0' || c(3) > '9') return -1;
  return (c(2) - '0') * 10 + (c(3) - '0');
}

}  // namespace

const TReaderLookup* TReaderLookupList::FindByOffset(int32_t aOffset) const {
  const auto found = fFirst.find(aOffset);
  // The pointer leads into fItems, so it holds only until the next AddLookup, which may move the
  // items.
  return found == fFirst.end() ? nullptr : &fItems[found->second];
}

TOpenTypeFeatureSetReader::TOpenTypeFeatureSetReader(TOpenTypeFeatureSet* aFeatureSet) : fFeatureSet(aFeatureSet) {}

TOpenTypeFeatureSetReader::~TOpenTypeFeatureSetReader() = default;

void TOpenTypeFeatureSetReader::RaiseWarning(const std::string& aMessage) {
  LogWarning(aMessage);
  bool proceed = true;
  if (fOnWarning) fOnWarning(aMessage, proceed);
  // The message goes in as an argument, not as the format, so a percent sign in it is not taken
  // for a placeholder.
  if (!proceed) RaiseError("%s", {aMessage});
}

// The budget may drop below zero: with 3 units left, a request for 7 fails, and from then on
// fBudgetSpent makes even a request for 1 fail without a second warning.
bool TOpenTypeFeatureSetReader::Spend(int64_t aUnits) {
  if (fBudgetSpent) return false;
  fBudget -= aUnits;
  if (fBudget >= 0) return true;
  fBudgetSpent = true;
  LogWarning(SafeFormat("The %d-byte layout table holds more than it can refer to; the rest is skipped", {fTableSize}));
  return false;
}

int TOpenTypeFeatureSetReader::FittingCount(TStream& aStream, int aCount, int aItemSize, const char* aWhat) {
  // Callers read the count word as an argument, so it is already consumed when the remaining bytes
  // are measured. With 20 bytes left and 5 records of 6 bytes declared, 3 fit. A position past the
  // end counts as nothing left.
  const int64_t fit = std::max<int64_t>(aStream.Remaining(), 0) / aItemSize;
  if (aCount <= fit) return aCount;
  LogWarning(SafeFormat("%s truncated: %d records declared, %d present", {std::string(aWhat), aCount, fit}));
  return static_cast<int>(fit);
}

void TOpenTypeFeatureSetReader::LoadFromStream(TStream& aStream) {
  TOpenTypeFeatureSet& set = *fFeatureSet;
  // Taken before anything is read: the features of this table begin at this index in the set,
  // behind those of a table loaded earlier.
  fFeatureOffset = set.fFeatures.Count();
  fLookupOffset = set.fLookups.Count();
  // Scripts already in the set make ReadScriptTable use ForceLanguage in place of AddLanguage.
  fScriptLangCheck = set.fScripts.Count() > 0;
  const int64_t base = aStream.Position();
  fTableSize = aStream.Size() - base;
  fBudget = LayoutTableReadBudget(fTableSize);
  // Subtables that share their ClassDef and Coverage tables read them again
  // each: those reads have a budget of their own, of the same size.
  const TClassReadBudget classReads(LayoutTableReadBudget(fTableSize));
  NeedAt(aStream, base, 10, "Layout table header");
  const uint16_t major = ReadBigEndianWord(aStream), minor = ReadBigEndianWord(aStream);
  const uint16_t scriptList = ReadBigEndianWord(aStream);
  const uint16_t featureList = ReadBigEndianWord(aStream);
  const uint16_t lookupList = ReadBigEndianWord(aStream);
  // Returns before anything is added, so the feature set stays as it was.
  if (major >= 2) {
    LogWarning(SafeFormat("Unsupported OpenType Header Version %d.%d", {major, minor}));
    return;
  }
  uint32_t variations = 0;
  // Only version 1.1 is read as having the extra four-byte offset; zero stands for no variations.
  if (major == 1 && minor == 1) {
    NeedAt(aStream, base + 10, 4, "Layout table header");
    variations = ReadBigEndianCardinal(aStream);
  }
  // The header takes 10 bytes, so a smaller offset, zero included, would point into the header
  // itself. Such a list is skipped with a warning and the other lists are still read. The call
  // through the member pointer is virtual, so overrides in subclasses are reached.
  const auto readList = [&](uint16_t aOffset, const char* aMissing, void (TOpenTypeFeatureSetReader::*aRead)(TStream&)) {
    if (aOffset < 10) {
      LogWarning(aMissing);
      return;
    }
    aStream.SetPosition(base + aOffset);
    (this->*aRead)(aStream);
  };
  readList(lookupList, " !! Offset < 10, no valid lookuplist exists!", &TOpenTypeFeatureSetReader::ReadLookupList);
  readList(featureList, " !! Offset < 10, no valid featurelist exists!", &TOpenTypeFeatureSetReader::ReadFeatureList);
  readList(scriptList, " !! Offset < 10, no valid scriptslist exists!", &TOpenTypeFeatureSetReader::ReadScriptList);
  // The sum is made in 64 bits, so a huge 32-bit offset cannot wrap around and pass as a small
  // one.
  if (variations != 0 && base + variations >= aStream.Size()) {
    LogWarning(SafeFormat("Feature variations not read: offset %d lies beyond the table", {int64_t{variations}}));
  } else if (variations != 0) {
    aStream.SetPosition(base + variations);
    ReadFeatureVariations(aStream);
  }
}

// --- lookups

void TOpenTypeFeatureSetReader::ReadLookupList(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (aStream.Remaining() < 2) {
    LogWarning("Lookup list truncated: no lookup count");
    return;
  }
  const int count = FittingCount(aStream, ReadBigEndianWord(aStream), 2, "Lookup list");
  std::vector<uint16_t> offsets(static_cast<size_t>(count));
  // All offsets are read up front, because ReadLookup moves the stream.
  for (uint16_t& o : offsets) o = ReadBigEndianWord(aStream);
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  // EndFastGlyphId must follow on every path. ReadLookup can throw, for instance when the warning
  // handler asks to stop, hence the catch that ends the mode and rethrows.
  classes.BeginFastGlyphId();
  try {
    for (uint16_t offset : offsets) {
      // A spent budget ends more than this loop: the feature and script lists then stop at their
      // first record too.
      if (!Spend(1)) break;
      aStream.SetPosition(start + offset);
      ReadLookup(aStream);
    }
  } catch (...) {
    classes.EndFastGlyphId();
    throw;
  }
  classes.EndFastGlyphId();
  // The first shared repeat was already logged in ReadLookup, so the total is told only from the
  // second on. With fRereads at 70, 6 repeats shared a reading.
  if (fRereads > cMaxLookupRereads + 1)
    LogWarning(SafeFormat("%d repeated lookups share their first reading", {fRereads - cMaxLookupRereads}));
  TLookupList read;
  // Null entries of dropped lookups are copied too, so that a position in this list remains the
  // table's lookup index.
  for (const TReaderLookup& entry : fLookupList.fItems) read.fItems.push_back(entry.fLookup);
  fFeatureSet->ResolveReferences(&read);
  fFeatureSet->MoveRevToActualLookups();
}

namespace {

// Brackets the reading of one lookup with the reader's timers; the typed timer
// joins once the lookup's kind is known.
class TLookupTimers {
public:
  TLookupTimers() { TPerformanceManager::StartTimer(cTimer); }
  ~TLookupTimers() {
    // fTyped is still empty when the lookup was left before its kind was known; then the typed
    // timer never started and must not be paused.
    if (!fTyped.empty()) TPerformanceManager::PauseTimer(std::string_view(cTypedTimer), TFormatArgs{fTyped});
    TPerformanceManager::PauseTimer(cTimer);
  }
  void Typed(const std::string& aDescription) {
    fTyped = aDescription;
    TPerformanceManager::StartTimer(std::string_view(cTypedTimer), TFormatArgs{fTyped});
  }

private:
  static constexpr const char* cTimer = "TOpenTypeFeatureSetReader.ReadLookup";
  static constexpr const char* cTypedTimer = "TOpenTypeFeatureSetReader.ReadLookup %s";
  std::string fTyped;
};

}  // namespace

// Adds one entry to fLookupList on every path that returns, with a null lookup when it is dropped.
// Without that, later lookup indexes would shift and features would reach the wrong lookups.
void TOpenTypeFeatureSetReader::ReadLookup(TStream& aStream) {
  TLookupTimers timers;
  const int64_t at = aStream.Position();
  const auto position = static_cast<int32_t>(at);
  if (const TReaderLookup* first = fLookupList.FindByOffset(position)) {
    // Repeats 1 to 64 are read again in full; repeat 65 is the first to share, and the only one
    // logged on its own.
    if (++fRereads > cMaxLookupRereads) {
      if (fRereads == cMaxLookupRereads + 1)
        LogWarning(SafeFormat("Lookup at %d is listed again; more than %d repeated lookups share the first reading",
                              {at, cMaxLookupRereads}));
      // Features that name this entry still reach the lookup: the entry
      // stands for the lookup read first at the same table.
      fLookupList.AddLookup(position, first->fLookup);
      return;
    }
    LogWarning("Lookup has already been processed! We just do it again...");
  }
  if (at + cLookupHeaderSize > aStream.Size()) {
    // Common in damaged lists, so told without raising.
    fLookupList.AddLookup(position, nullptr);
    RaiseWarning(SafeFormat("Lookup table truncated: %d bytes needed at %d, the table has %d",
                            {int64_t{cLookupHeaderSize}, at, aStream.Size()}));
    return;
  }
  std::unique_ptr<TAbstractFeatureSetLookup> lookup;
  try {
    aStream.SetPosition(at);
    const uint16_t type = ReadBigEndianWord(aStream);
    uint16_t flags = ReadBigEndianWord(aStream);
    const uint16_t subTableCount = ReadBigEndianWord(aStream);
    // Three subtables and a filtering set need 3 * 2 + 2 = 8 bytes behind the header. NeedAt
    // leaves the stream there, ready for the offsets.
    const int64_t need = int64_t{subTableCount} * 2 + ((flags & cUseMarkFilteringSet) ? 2 : 0);
    NeedAt(aStream, at + cLookupHeaderSize, need, "Lookup table");
    std::vector<uint16_t> offsets(subTableCount);
    for (uint16_t& o : offsets) o = ReadBigEndianWord(aStream);
    TOpenTypeFeatureSet& set = *fFeatureSet;
    TGlyphClass* filterClass = nullptr;
    if (flags & cUseMarkFilteringSet) {
      const uint16_t markSet = ReadBigEndianWord(aStream);
      if (set.fFilterClasses.ValidIndex(markSet))
        filterClass = set.fFilterClasses[markSet];
      else
        flags &= static_cast<uint16_t>(~cUseMarkFilteringSet);
    }
    TGlyphClass* attachClass = nullptr;
    // The high byte of the flags is the mark attachment class: 0x0200 selects class 2, and 0 means
    // no such filter. An index without a class leaves attachClass null.
    const int attachType = flags >> 8;
    if (attachType != 0 && set.fAttachClasses.ValidIndex(attachType)) attachClass = set.fAttachClasses[attachType];

    // GetLookupClass must return an object for unsupported types as well, one whose IsUnknown is
    // true, because it is used at once.
    lookup = GetLookupClass(type);
    timers.Typed(lookup->LookupTypeDescription());
    lookup->SetFlags(flags);
    lookup->SetFilterClass(filterClass);
    // Both kinds of filter share one field, and the mark filtering set wins: the attachment class
    // is used only when no set was found.
    if (!lookup->FilterClass()) lookup->SetFilterClass(attachClass);
    lookup->NormalizeMarks();
    if (lookup->IsUnknown()) {
      LogWarning(SafeFormat("Lookup of unknown type %d dropped", {type}));
      fLookupList.AddLookup(position, nullptr);
      return;
    }
    // A damaged lookup may list thousands of bad subtables: the first failure
    // is told with its reason, the others are counted. A subtable offset that
    // failed once fails again in this lookup table, here or when the table is
    // listed again, and is not read again; offsets past the table fail without
    // being read. A failure costs more of the budget than a subtable read, so
    // that failures cannot fill the whole budget.
    int failed = 0;
    // Logs only the first reason but counts each call, so the total after the loop includes the
    // first failure.
    const auto fail = [&](const std::string& aReason) {
      if (failed++ == 0) LogWarning(SafeFormat("Failed to load subtable! \"%s\"", {aReason}));
    };
    for (uint16_t offset : offsets) {
      // Running out here keeps the subtables read so far; the lookup is still stored below.
      if (!Spend(1)) break;
      // At least the subtable's first word must lie in the stream. This test comes before the
      // search in fFailedSubtables, so offsets past the end never enter that set.
      if (at + offset + 2 > aStream.Size()) {
        if (failed == 0)
          fail(SafeFormat("Lookup subtable truncated: %d bytes needed at %d, the table has %d",
                          {int64_t{2}, at + offset, aStream.Size()}));
        else
          ++failed;
      } else if (fFailedSubtables.count(at << 16 | offset) != 0) {
        ++failed;
      } else {
        // The subtable joins the lookup before it is loaded, so a failed load has to take it out
        // again.
        TAbstractFeatureSetLookupSub* sub = lookup->AddSubTable();
        try {
          aStream.SetPosition(at + offset);
          sub->LoadFromFontStream(aStream);
          // Skips the extra charge at the end of the loop: a good subtable costs 1 unit, a failed
          // one 1 + 7 = 8.
          continue;
        } catch (const std::exception& e) {
          lookup->SubTables().Remove(sub);
          // The offset fills the low 16 bits, so no two pairs share a key: a lookup at 0x120 with
          // subtable offset 0x0A gives 0x120000A.
          fFailedSubtables.insert(at << 16 | offset);
          fail(e.what());
        }
      }
      if (!Spend(cFailedSubtableCost)) break;
    }
    if (failed > 1) LogWarning(SafeFormat("%d subtables of the lookup could not be loaded", {failed}));
    // An extension lookup is only a wrapper. The lookup it carries is taken out and stored under
    // this record's index, and the wrapper is destroyed.
    if (auto* extension = dynamic_cast<TAbstractExtensionLookup*>(lookup.get())) {
      std::unique_ptr<TAbstractFeatureSetLookup> inner = extension->TakeTable();
      lookup.reset();
      if (inner && inner->IsUnknown()) {
        LogWarning("Extension lookup of an unknown lookup type dropped");
        inner.reset();
      }
      // When nothing usable was inside, the entry stays empty but keeps its index.
      fLookupList.AddLookup(position, inner ? set.fLookups.Add(std::move(inner)) : nullptr);
      return;
    }
    // The set takes ownership; fLookupList keeps a plain pointer to the lookup.
    fLookupList.AddLookup(position, set.fLookups.Add(std::move(lookup)));
  } catch (const EOTLFTableReaderException& e) {
    // Only refusals of this exception type end here; other exceptions pass on to ReadLookupList,
    // which rethrows them.
    fLookupList.AddLookup(position, nullptr);
    lookup.reset();
    RaiseWarning(e.what());
  }
}

// ReadLookup unwraps the extension lookup made here, so it never enters the set itself.
std::unique_ptr<TAbstractFeatureSetLookup> TGSUBOpenTypeFeatureSetReader::GetLookupClass(uint16_t aLookupType) {
  if (aLookupType == cGSUBExtensionLookupType) return std::make_unique<TGSUBExtensionLookup>(fFeatureSet);
  return CreateGSUBLookupForType(fFeatureSet, aLookupType);
}

// Separate from the GSUB version because the type numbers differ in meaning: type 1 is a single
// substitution there and a single adjustment here.
std::unique_ptr<TAbstractFeatureSetLookup> TGPOSOpenTypeFeatureSetReader::GetLookupClass(uint16_t aLookupType) {
  if (aLookupType == cGPOSExtensionLookupType) return std::make_unique<TGPOSExtensionLookup>(fFeatureSet);
  return CreateGPOSLookupForType(fFeatureSet, aLookupType);
}

// --- features

void TOpenTypeFeatureSetReader::ReadFeatureList(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (aStream.Remaining() < 2) {
    LogWarning("Feature list truncated: no feature count");
    return;
  }
  // Each record is a four-byte tag and a two-byte offset.
  const int count = FittingCount(aStream, ReadBigEndianWord(aStream), 6, "Feature list");
  std::vector<std::pair<uint32_t, uint16_t>> records(static_cast<size_t>(count));
  for (auto& [tag, offset] : records) {
    tag = ReadMemoryTag(aStream);
    offset = ReadBigEndianWord(aStream);
  }
  for (int i = 0; i < count; ++i) {
    if (!Spend(1)) break;
    auto [tag, offset] = records[static_cast<size_t>(i)];
    if (IsBlankTag(tag)) tag = IndexTag(i);
    // Called for each record, even if its table then proves truncated: ReadLangSysTable relies on
    // record i being at fFeatureOffset + i.
    TOpenTypeFeature* feature = fFeatureSet->AddFeature(tag, false);
    aStream.SetPosition(start + offset);
    ReadFeatureTable(aStream, *feature);
  }
}

void TOpenTypeFeatureSetReader::ReadFeatureTable(TStream& aStream, TOpenTypeFeature& aFeature) {
  const int64_t start = aStream.Position();
  if (start + 4 > aStream.Size()) {
    LogWarning(SafeFormat("Feature table of %s truncated", {FeatureTagToTrimmedString(aFeature.fTag)}));
    return;
  }
  const uint16_t params = ReadBigEndianWord(aStream);
  const int count = FittingCount(aStream, ReadBigEndianWord(aStream), 2, "Feature table");
  std::vector<uint16_t> indexes(static_cast<size_t>(count));
  for (uint16_t& index : indexes) index = ReadBigEndianWord(aStream);
  // Runs after the indexes are read, because it moves the stream. Its offset counts from the start
  // of the feature table.
  if (params != 0) ReadParams(aStream, aFeature, start + params);
  for (uint16_t index : indexes) {
    if (!Spend(1)) return;
    // Needs no shift, unlike feature indexes: fLookupList holds only this table's lookups.
    if (index >= fLookupList.Count()) {
      RaiseWarning("Feature is referencing a lookuptable that is out of bounds");
      continue;
    }
    // A null entry is a dropped lookup; it is passed over in silence, as its loss was logged when
    // it was read.
    if (TAbstractFeatureSetLookup* lookup = fLookupList[index].fLookup) aFeature.fLookups.Add(lookup);
  }
}

void TOpenTypeFeatureSetReader::ReadParams(TStream& aStream, TOpenTypeFeature& aFeature, int64_t aAt) {
  TFeatureParams& params = fFeatureSet->fFeatureParams;
  const uint32_t tag = aFeature.fTag;
  // A failure here costs only the parameters; the caller still adds the feature's lookups.
  try {
    aStream.SetPosition(aAt);
    // "cv01" gives 1 and uses item 0. "cv00" gives 0, fits none of the branches and ends in the
    // warning below.
    if (const int n = TagNumber(tag, 'c', 'v'); n >= 1 && n <= TFeatureParamCharacterVariants::cVariantCount) {
      TFeatureParamCharacterVariants& variants = params.fOTLFFeatureParamCharacterVariants;
      // The first parameters read for a variant stay; a later feature with the same tag does not
      // replace them.
      if (!variants.Items(n - 1).fIsAvailable) variants.LoadFeatureParamsFromStream(n - 1, aStream);
    } else if (tag == OTTag("size")) {
      params.fOTLFFeatureParamOpticalSize.LoadFeatureParamsFromStream(aStream);
    } else if (const int s = TagNumber(tag, 's', 's'); s >= 1 && s <= TFeatureParamStylisticSets::cSetCount) {
      TFeatureParamStylisticSets& sets = params.fOTLFFeatureParamStylisticSets;
      // A negative id marks a set not loaded yet. fIds counts from 0 but the loader takes the
      // number itself: "ss05" checks fIds[4] and loads 5.
      if (sets.fIds[s - 1] < 0) sets.LoadFeatureParamsFromStream(s, aStream);
    } else {
      LogWarning("Offset to an unknown Feature Parameters table " + FeatureTagToString(tag));
    }
  } catch (const std::exception& e) {
    LogWarning(SafeFormat("Feature parameters of %s not read: %s", {FeatureTagToTrimmedString(tag), std::string(e.what())}));
  }
}

// --- scripts

void TOpenTypeFeatureSetReader::ReadScriptList(TStream& aStream) {
  const int64_t start = aStream.Position();
  if (aStream.Remaining() < 2) {
    LogWarning("Script list truncated: no script count");
    return;
  }
  const int count = FittingCount(aStream, ReadBigEndianWord(aStream), 6, "Script list");
  std::vector<std::pair<uint32_t, uint16_t>> records(static_cast<size_t>(count));
  for (auto& [tag, offset] : records) {
    tag = ReadMemoryTag(aStream);
    offset = ReadBigEndianWord(aStream);
  }
  TOpenTypeFeatureScriptList& scripts = fFeatureSet->fScripts;
  for (int i = 0; i < count; ++i) {
    if (!Spend(1)) break;
    auto [tag, offset] = records[static_cast<size_t>(i)];
    // Four spaces or four zero bytes become the default script; other blank tags, such as four
    // tabs, get a tag made from their index.
    if (tag == OTTag("    ") || tag == 0)
      tag = OTTag("DFLT");
    else if (IsBlankTag(tag))
      tag = IndexTag(i);
    // Read into a script of its own first, so that a tag already present, from the other table or
    // from an earlier record, can be merged as a whole.
    auto script = std::make_unique<TOpenTypeFeatureScript>(fFeatureSet, tag);
    aStream.SetPosition(start + offset);
    ReadScriptTable(aStream, *script);
    if (TOpenTypeFeatureScript* existing = scripts.FindByEnum(tag)) {
      MergeScript(*existing, *script);
    } else {
      scripts.Add(std::move(script));
      scripts.SortByName();
    }
  }
}

void TOpenTypeFeatureSetReader::ReadScriptTable(TStream& aStream, TOpenTypeFeatureScript& aScript) {
  const int64_t start = aStream.Position();
  if (start + 4 > aStream.Size()) {
    LogWarning(SafeFormat("Script table of %s truncated", {ScriptTagToTrimmedString(aScript.fTag)}));
    return;
  }
  const uint16_t defaultOffset = ReadBigEndianWord(aStream);
  const int count = FittingCount(aStream, ReadBigEndianWord(aStream), 6, "Script table");
  std::vector<std::pair<uint32_t, uint16_t>> records(static_cast<size_t>(count));
  for (auto& [tag, offset] : records) {
    tag = ReadMemoryTag(aStream);
    offset = ReadBigEndianWord(aStream);
  }
  // With scripts already in the set, a language is requested through ForceLanguage, as in
  // MergeScript; in a set that began without scripts, each record goes to AddLanguage.
  const auto language = [&](uint32_t aTag) {
    return fScriptLangCheck ? aScript.ForceLanguage(aTag) : aScript.AddLanguage(aTag);
  };
  for (int i = 0; i < count; ++i) {
    if (!Spend(1)) return;
    auto [tag, offset] = records[static_cast<size_t>(i)];
    uint32_t upper = tag;
    // The tag changes only when the conversion reports success.
    if (TryUppercaseLanguageTag(tag, upper)) tag = upper;
    if (IsBlankTag(tag)) tag = IndexTag(i);
    TOpenTypeFeatureLanguage* lang = language(tag);
    aStream.SetPosition(start + offset);
    ReadLangSysTable(aStream, *lang);
  }
  // Offset 0 means the script has no default language system, and then no unit is spent.
  if (defaultOffset != 0 && Spend(1)) {
    TOpenTypeFeatureLanguage* lang = language(DefaultLanguageSystemTag);
    aStream.SetPosition(start + defaultOffset);
    ReadLangSysTable(aStream, *lang);
  }
}

void TOpenTypeFeatureSetReader::ReadLangSysTable(TStream& aStream, TOpenTypeFeatureLanguage& aLanguage) {
  if (aStream.Position() + 6 > aStream.Size()) {
    LogWarning(SafeFormat("Language system %s truncated", {LanguageTagToTrimmedString(aLanguage.fTag)}));
    return;
  }
  ReadBigEndianWord(aStream);  // LookupOrder
  const uint16_t required = ReadBigEndianWord(aStream);
  const int count = FittingCount(aStream, ReadBigEndianWord(aStream), 2, "Language system");
  std::vector<uint16_t> indexes(static_cast<size_t>(count));
  for (uint16_t& index : indexes) index = ReadBigEndianWord(aStream);
  TOpenTypeFeatureList& features = fFeatureSet->fFeatures;
  const auto add = [&](uint16_t aIndex) {
    // Turns the table's index into the set's: with 12 features there before, index 3 means feature
    // 15. An index outside the set is skipped without a warning.
    const int index = fFeatureOffset + aIndex;
    if (features.ValidIndex(index)) aLanguage.fFeatures.Add(features[index]);
  };
  // 0xFFFF means no required feature. A required one goes in ahead of the listed ones.
  if (required != 0xFFFF && Spend(1)) add(required);
  for (uint16_t index : indexes) {
    if (!Spend(1)) return;
    add(index);
  }
}

void TOpenTypeFeatureSetReader::AppendFeatures(TOpenTypeFeatureLanguage& aTarget,
                                               const TOpenTypeFeatureLanguage& aSource) {
  for (int i = 0; i < aSource.fFeatures.Count(); ++i) {
    // A merge can copy one default list into many languages, so each copied reference is paid for;
    // when the budget ends, the rest is left out.
    if (!Spend(1)) return;
    aTarget.fFeatures.Add(aSource.fFeatures[i]);
  }
}

// A language that is listed no longer falls back to the script's default, so when just one side
// lists languages, the other side's default features are copied into them. If the existing script
// has only a default with kern and the new one lists TRK with liga, TRK ends up with liga, then
// kern.
void TOpenTypeFeatureSetReader::MergeScript(TOpenTypeFeatureScript& aExisting, const TOpenTypeFeatureScript& aNew) {
  const bool existingHas = aExisting.fLanguages.Count() > 0;
  const bool newHas = aNew.fLanguages.Count() > 0;
  if (!existingHas && newHas) {
    for (const auto& language : aNew.fLanguages.Items()) {
      TOpenTypeFeatureLanguage& target = *aExisting.ForceLanguage(language->fTag);
      AppendFeatures(target, *language);
      if (aExisting.fDefaultLanguage) AppendFeatures(target, *aExisting.fDefaultLanguage);
    }
  } else if (existingHas && !newHas) {
    if (aNew.fDefaultLanguage)
      for (const auto& language : aExisting.fLanguages.Items()) AppendFeatures(*language, *aNew.fDefaultLanguage);
  } else {
    // Reached when both sides list languages, or neither does and the loop is empty. Languages are
    // joined by tag, and one found on a single side gets nothing from the other's default.
    for (const auto& language : aNew.fLanguages.Items())
      AppendFeatures(*aExisting.ForceLanguage(language->fTag), *language);
  }
  // Done last, after the branches above have read the existing default.
  if (aNew.fDefaultLanguage)
    AppendFeatures(*aExisting.ForceLanguage(DefaultLanguageSystemTag), *aNew.fDefaultLanguage);
}

// --- feature variations

void TOpenTypeFeatureSetReader::ReadFeatureVariations(TStream& aStream) {
  TFeatureVariationsTableLists lists{Table(), {}, {}};
  TOpenTypeFeatureList& features = fFeatureSet->fFeatures;
  // Starts at this table's first feature, so that positions in the list equal the feature indexes
  // the table uses.
  for (int i = fFeatureOffset; i < features.Count(); ++i) lists.Features.push_back(features[i]);
  // Dropped lookups go in as null, which keeps the lookup indexes in step.
  for (const TReaderLookup& entry : fLookupList.fItems) lists.Lookups.push_back(entry.fLookup);
  try {
    LoadFeatureVariationsFromFontStream(fFeatureSet->fVariations, aStream, lists);
  } catch (const std::exception& e) {
    // Everything read before stays in the set; only the variations are affected.
    LogWarning(SafeFormat("Feature variations not read: %s", {std::string(e.what())}));
  }
}

}  // namespace vf
