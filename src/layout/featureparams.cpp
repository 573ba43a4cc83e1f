/*
 * Moves feature parameters and their strings between fonts, project streams and the name table.
 * When a font is read, LoadFeatureParamsFromStream has to come before ProcessNaming, because it
 * stores the name ids that the name records are matched against; a matching string is then kept
 * under its language and a set number or code. AddToName goes the other way: it picks free ids,
 * writes the names and replaces the parameter bytes of the features. Project streams leave out the
 * assigned ids and carry no part tags, so saving and loading must keep the same order.
 */
#include "layout/featureparams.h"

#include <algorithm>

#include "fontdata/namingtable.h"
#include "fontdata/opentypetags.h"
#include "foundation/stream.h"
#include "layout/opentypefeature.h"

namespace vf {

namespace {

constexpr uint16_t cPlatformWindows = 3;
constexpr uint16_t cEncodingUnicodeBmp = 1;
// The word that must precede the character variants for LoadFromProjectStreamVX13 to read them.
constexpr uint16_t cLegacyCharacterVariantMarker = 1244;

// 'ss01'..'ss20', 'cv01'..'cv99'.
uint32_t NumberedTag(const char* aPrefix, int aNumber) {
  // Always two digits, so 7 becomes '0' '7'; numbers above 99 do not fit. The array has no
  // terminating zero, hence the explicit length below.
  const char text[4] = {aPrefix[0], aPrefix[1], static_cast<char>('0' + aNumber / 10),
                        static_cast<char>('0' + aNumber % 10)};
  return OTTag(std::string_view(text, 4));
}

// Several features can carry one tag, and all of them are returned, in list order. The pointers
// are borrowed from aFeatures.
std::vector<TOpenTypeFeature*> FeaturesByTag(const TOpenTypeFeatureList& aFeatures, uint32_t aTag) {
  std::vector<TOpenTypeFeature*> result;
  for (const auto& f : aFeatures.Items())
    if (f->fTag == aTag) result.push_back(f.get());
  return result;
}

void SetFeatureParams(const std::vector<TOpenTypeFeature*>& aFeatures, TMemoryStream& aBytes) {
  for (TOpenTypeFeature* f : aFeatures) {
    // Cutting the stream to 0 first keeps the tail of a longer old block from surviving behind a
    // shorter new one.
    f->fFeatureParams.SetSize(0);
    f->fFeatureParams.SetPosition(0);
    if (aBytes.Size() > 0) f->fFeatureParams.WriteBuffer(aBytes.Memory(), static_cast<size_t>(aBytes.Size()));
  }
}

// Each call writes one language's string; the languages of one label share aNameID and differ in
// the language id.
void WriteName(TNameList& aNameTable, const TNameInfo& aName, uint16_t aNameID) {
  aNameTable.SetNameString(cPlatformWindows, cEncodingUnicodeBmp, aName.NameString, aNameID,
                           static_cast<uint16_t>(aName.LanguageID));
}

}  // namespace

// --- free name ids

bool TFreeNameIds::Free(uint32_t aId) const {
  // Tested before the cast, which would turn 65536 into 0.
  if (aId > 0xFFFF) return false;
  const auto id = static_cast<uint16_t>(aId);
  if (std::find(fReserved.begin(), fReserved.end(), id) != fReserved.end()) return false;
  // The name table is searched on each call, so a name written a moment ago already counts as used
  // without being reserved.
  return std::none_of(fNames.NamePlatformList.begin(), fNames.NamePlatformList.end(),
                      [&](const auto& p) { return p->ContainsNameId(id); });
}

uint16_t TFreeNameIds::Next() const { return NextRunStart(1); }

uint16_t TFreeNameIds::NextRun(int aCount) {
  const uint16_t first = NextRunStart(aCount);
  // The caller may leave some ids of the run without a name, so the name table alone would not
  // show them as taken.
  for (int i = 0; i < aCount; ++i) fReserved.push_back(static_cast<uint16_t>(first + i));
  return first;
}

uint16_t TFreeNameIds::NextRunStart(int aCount) const {
  // OpenType keeps the name ids below 256 for predefined and reserved meanings.
  uint32_t start = 256;
  // The last id of the run must still fit 16 bits: for a run of 3 the last start tried is 65533.
  while (start + static_cast<uint32_t>(aCount) - 1 <= 0xFFFF) {
    int run = 0;
    while (run < aCount && Free(start + static_cast<uint32_t>(run))) ++run;
    if (run == aCount) return static_cast<uint16_t>(start);
    // Skips past the id that was in use, since every start up to it would run into it again. With
    // aCount 3, 256 free and 257 used, run is 1 and the search goes on at 258.
    start += static_cast<uint32_t>(run) + 1;
  }
  throw EFeatureSetException(SafeFormat("No run of %d free font-specific name ids left", {aCount}));
}

// --- optical size

void TFeatureParamOpticalSize::Assign(const TFeatureParamOpticalSize& aSource) {
  // fUISubfamilyNameID is left out: it belongs to one font's name table, and AddToName assigns it
  // anew.
  fDesignSize = aSource.fDesignSize;
  fSubfamilyValue = aSource.fSubfamilyValue;
  fRangeStartAfter = aSource.fRangeStartAfter;
  fRangeEndAt = aSource.fRangeEndAt;
  fNames.Assign(aSource.fNames);
}

void TFeatureParamOpticalSize::Clear() {
  fDesignSize = fSubfamilyValue = fRangeStartAfter = fRangeEndAt = 0;
  fNames.Clear();
}

// The first name of a language wins; a later one is refused with false. The name id parameter is
// unused because there is only one kind of name here.
bool TFeatureParamOpticalSize::AddNaming(int32_t aLanguageID, int32_t, const std::string& aNameString) {
  for (int i = 0; i < fNames.Count(); ++i)
    if (fNames.Get(i).LanguageID == aLanguageID) return false;
  fNames.AddName(aLanguageID, 0, aNameString);
  return true;
}

bool TFeatureParamOpticalSize::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString) {
  // A subfamily value of 0 means there is no subfamily to name, so the id is not even compared.
  if (fSubfamilyValue == 0 || aNameID != fUISubfamilyNameID) return false;
  return AddNaming(aLanguageID, aNameID, aNameString);
}

void TFeatureParamOpticalSize::AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures) {
  // For writing this part alone. Runs reserved in another TFreeNameIds are unknown here, so parts
  // written together must share one through the other overload.
  TFreeNameIds ids(aNameTable);
  AddToName(aNameTable, ids, aFeatures);
}

void TFeatureParamOpticalSize::AddToName(TNameList& aNameTable, TFreeNameIds& aIds, TOpenTypeFeatureList& aFeatures) {
  const std::vector<TOpenTypeFeature*> features = FeaturesByTag(aFeatures, OTTag("size"));
  // Without a 'size' feature nothing would refer to the names, so none are written.
  if (features.empty()) return;
  if (fDesignSize != 0 && fSubfamilyValue != 0) {
    // One id serves all languages. Next does not reserve it; the first WriteName makes it used.
    fUISubfamilyNameID = aIds.Next();
    for (int i = 0; i < fNames.Count(); ++i) WriteName(aNameTable, fNames.Get(i), fUISubfamilyNameID);
  } else {
    // This also resets the range held in this object, not just the bytes. Design size 100,
    // subfamily 0 and range 80 to 120 come out as 100, 0, 0, 0, 0.
    fUISubfamilyNameID = fRangeStartAfter = fRangeEndAt = 0;
  }
  TMemoryStream bytes;
  // Five words, ten bytes, in the order in which LoadFeatureParamsFromStream reads them; the two
  // must change together.
  for (uint16_t v : {fDesignSize, fSubfamilyValue, fUISubfamilyNameID, fRangeStartAfter, fRangeEndAt})
    WriteBigEndianWord(bytes, v);
  SetFeatureParams(features, bytes);
}

void TFeatureParamOpticalSize::LoadFeatureParamsFromStream(TStream& aStream) {
  fDesignSize = ReadBigEndianWord(aStream);
  fSubfamilyValue = ReadBigEndianWord(aStream);
  fUISubfamilyNameID = ReadBigEndianWord(aStream);
  fRangeStartAfter = ReadBigEndianWord(aStream);
  fRangeEndAt = ReadBigEndianWord(aStream);
}

// --- stylistic sets

TFeatureParamStylisticSets::TFeatureParamStylisticSets() {
  // No 16-bit name id equals -1, so a set whose parameters were not read matches nothing in
  // ProcessNaming.
  for (int i = 0; i < cSetCount; ++i) fIds.Add(-1);
}

void TFeatureParamStylisticSets::Assign(const TFeatureParamStylisticSets& aSource) { fNames.Assign(aSource.fNames); }

bool TFeatureParamStylisticSets::AddNaming(int32_t aLanguageID, int32_t aSet, const std::string& aNameString) {
  // One name per language and set; the first one stays.
  if (fNames.Exists(aLanguageID, aSet)) return false;
  fNames.AddName(aLanguageID, aSet, aNameString);
  return true;
}

// The name ids inside aNames are ignored: aIndex takes their place as the set number. Languages
// the set already has keep their present name.
void TFeatureParamStylisticSets::AddSet(int aIndex, const TNameInfoList& aNames) {
  for (int i = 0; i < aNames.Count(); ++i) AddNaming(aNames.Get(i).LanguageID, aIndex, aNames.Get(i).NameString);
}

// The result points into fNames and owns nothing, so it must not be used after the names change.
void TFeatureParamStylisticSets::GetNamesByStylisticSet(int aIndex, std::vector<const TNameInfo*>& aNames) const {
  aNames.clear();
  for (int i = 0; i < fNames.Count(); ++i)
    if (fNames.Get(i).NameID == aIndex) aNames.push_back(&fNames.Get(i));
}

// A set counts as included once it has a name in at least one language; an id in fIds is not
// enough.
bool TFeatureParamStylisticSets::IncludesStylisticSet(int aIndex) const {
  for (int i = 0; i < fNames.Count(); ++i)
    if (fNames.Get(i).NameID == aIndex) return true;
  return false;
}

bool TFeatureParamStylisticSets::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString) {
  bool result = false;
  // The search goes on after a match because several sets can share one name id, and each of them
  // then gets the string.
  for (int s = 1; s <= cSetCount; ++s)
    if (fIds[s - 1] == aNameID) result = AddNaming(aLanguageID, s, aNameString);
  return result;
}

void TFeatureParamStylisticSets::AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures) {
  TFreeNameIds ids(aNameTable);
  AddToName(aNameTable, ids, aFeatures);
}

void TFeatureParamStylisticSets::AddToName(TNameList& aNameTable, TFreeNameIds& aIds, TOpenTypeFeatureList& aFeatures) {
  for (int s = 1; s <= cSetCount; ++s) {
    const std::vector<TOpenTypeFeature*> features = FeaturesByTag(aFeatures, NumberedTag("ss", s));
    if (features.empty()) continue;
    // Not reserved, so a set without names uses up no id: if ss01 has none, ss02 is offered the
    // same id again.
    const uint16_t id = aIds.Next();
    bool written = false;
    for (int i = 0; i < fNames.Count(); ++i)
      if (fNames.Get(i).NameID == s) {
        WriteName(aNameTable, fNames.Get(i), id);
        written = true;
      }
    // The features of a set without names keep the parameter bytes they had.
    if (!written) continue;
    TMemoryStream bytes;
    // The version word, 0, comes first, then the name id: four bytes in all.
    WriteBigEndianWord(bytes, 0);
    WriteBigEndianWord(bytes, id);
    SetFeatureParams(features, bytes);
  }
}

void TFeatureParamStylisticSets::LoadFeatureParamsFromStream(int aIndex, TStream& aStream) {
  // Sets are numbered from 1 here, whereas character variants are indexed from 0.
  if (aIndex < 1 || aIndex > cSetCount) RaiseError("Stylistic set %d out of range", {aIndex});
  ReadBigEndianWord(aStream);  // version
  fIds.Put(aIndex - 1, ReadBigEndianWord(aStream));
}

// --- character variants

void TCharacterVariant::Assign(const TCharacterVariant& aSource) {
  // The name ids and fIsAvailable are not copied; they describe the font the source was read from
  // or written to.
  fNames.Assign(aSource.fNames);
  fCharacters.Assign(aSource.fCharacters);
}

void TCharacterVariant::Clear() {
  fNames.Clear();
  fCharacters.Clear();
}

void TCharacterVariant::Init() {
  fFeatUiLabelNameId = fFeatUiTooltipNameId = fSampleTextNameId = 0;
  fNumberOfNamedParameters = fFirstParamUiLabelNamedId = 0;
}

void TCharacterVariant::LoadFromStream(TStream& aStream) {
  fNames.LoadFromStream(aStream);
  fCharacters.LoadFromStream(aStream);
}

// Names first, then characters, as LoadFromStream expects them.
void TCharacterVariant::SaveToStream(TStream& aStream) const {
  fNames.SaveToStream(aStream);
  fCharacters.SaveToStream(aStream);
}

TFeatureParamCharacterVariants::TFeatureParamCharacterVariants() {
  // The entries are created once and then only changed in place; Items and the project stream
  // loops rely on there being exactly cVariantCount of them.
  for (int i = 0; i < cVariantCount; ++i) fItems.push_back(std::make_unique<TCharacterVariant>());
}

TCharacterVariant& TFeatureParamCharacterVariants::Items(int aIndex) const {
  if (aIndex < 0 || aIndex >= cVariantCount) RaiseListIndexError(aIndex, cVariantCount);
  return *fItems[static_cast<size_t>(aIndex)];
}

void TFeatureParamCharacterVariants::Assign(const TFeatureParamCharacterVariants& aSource) {
  for (int i = 0; i < cVariantCount; ++i) Items(i).Assign(aSource.Items(i));
}

void TFeatureParamCharacterVariants::Clear() {
  for (auto& cv : fItems) cv->Clear();
}

bool TFeatureParamCharacterVariants::IncludesCharacterVariant(int aIndex) const {
  // The range test comes first, so an index out of range gives false where Items would raise an
  // error.
  return aIndex >= 0 && aIndex < cVariantCount && !Items(aIndex).IsEmpty();
}

void TFeatureParamCharacterVariants::LoadFeatureParamsFromStream(int aIndex, TStream& aStream) {
  // The index counts from 0: 'cv07' is entry 6.
  TCharacterVariant& cv = Items(aIndex);
  ReadBigEndianWord(aStream);  // format
  cv.fFeatUiLabelNameId = ReadBigEndianWord(aStream);
  cv.fFeatUiTooltipNameId = ReadBigEndianWord(aStream);
  cv.fSampleTextNameId = ReadBigEndianWord(aStream);
  cv.fNumberOfNamedParameters = ReadBigEndianWord(aStream);
  cv.fFirstParamUiLabelNamedId = ReadBigEndianWord(aStream);
  const uint16_t count = ReadBigEndianWord(aStream);
  // Each character takes three bytes, so 100 of them need 300. Checking before Reserve stops a
  // count the stream cannot hold before any memory is set aside or a character is read.
  if (static_cast<int64_t>(count) * 3 > aStream.Remaining())
    RaiseError("Character variant parameters list %d characters, but only %d bytes remain",
               {static_cast<int>(count), aStream.Remaining()});
  cv.fCharacters.Reserve(cv.fCharacters.Count() + count);
  // The characters are added to those already held, which is why Reserve counts both.
  for (int i = 0; i < count; ++i) cv.fCharacters.Add(static_cast<int32_t>(ReadBigEndianUInt24(aStream)));
  cv.fIsAvailable = true;
}

bool TFeatureParamCharacterVariants::ProcessNaming(int32_t aLanguageID, int32_t aNameID,
                                                   const std::string& aNameString) {
  bool result = false;
  auto add = [&](TCharacterVariant& aCV, int32_t aCode) {
    aCV.fNames.AddName(aLanguageID, aCode, aNameString);
    result = true;
  };
  for (auto& item : fItems) {
    TCharacterVariant& cv = *item;
    // Separate tests, not a chain: one name id may serve as label and tooltip at once, and the
    // string is then stored under both codes.
    if (aNameID == cv.fFeatUiLabelNameId) add(cv, cCVNameLabel);
    if (aNameID == cv.fFeatUiTooltipNameId) add(cv, cCVNameTooltip);
    if (aNameID == cv.fSampleTextNameId) add(cv, cCVNameSampleText);
    const int32_t first = cv.fFirstParamUiLabelNamedId;
    // With first id 300 and three parameters, id 301 is stored under code 101, while 303 is past
    // the end and ignored.
    if (cv.fNumberOfNamedParameters > 0 && aNameID >= first && aNameID < first + cv.fNumberOfNamedParameters)
      add(cv, aNameID - first + cCVNameFirstParameter);
  }
  return result;
}

void TFeatureParamCharacterVariants::AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures) {
  TFreeNameIds ids(aNameTable);
  AddToName(aNameTable, ids, aFeatures);
}

void TFeatureParamCharacterVariants::AddToName(TNameList& aNameTable, TFreeNameIds& aIds,
                                               TOpenTypeFeatureList& aFeatures) {
  for (int k = 0; k < cVariantCount; ++k) {
    TCharacterVariant& cv = Items(k);
    // Clears ids left from reading a font or from an earlier write; take below treats an id other
    // than 0 as already assigned. This happens even when no feature carries the tag.
    cv.Init();
    const std::vector<TOpenTypeFeature*> features = FeaturesByTag(aFeatures, NumberedTag("cv", k + 1));
    if (features.empty()) continue;
    // The id for a name whose code has no field of its own, such as 4: it shares the id of the
    // name before it, or gets this first free one if it comes first.
    uint16_t current = aIds.Next();
    std::vector<const TNameInfo*> names;
    int32_t highestCode = 0;
    for (int i = 0; i < cv.fNames.Count(); ++i) {
      names.push_back(&cv.fNames.Get(i));
      // Found ahead of the writing loop, because the run for the named parameters is reserved once
      // and must reach the highest of them.
      highestCode = std::max(highestCode, cv.fNames.Get(i).NameID);
    }
    // Sorting by code hands out ids in the order label, tooltip, sample text, parameters; in a
    // table with no font-specific names these get 256, 257, 258 and 259 onwards. Within a code the
    // languages keep their order.
    std::stable_sort(names.begin(), names.end(),
                     [](const TNameInfo* a, const TNameInfo* b) { return a->NameID < b->NameID; });
    // The first language of a code gets a new id and the others reuse it. The name must be written
    // before the next call, since Next would otherwise return the same id again.
    auto take = [&](uint16_t& aId) {
      if (aId == 0) aId = aIds.Next();
      current = aId;
      return aId;
    };
    for (const TNameInfo* name : names) {
      uint16_t id = current;
      if (name->NameID == cCVNameLabel) {
        id = take(cv.fFeatUiLabelNameId);
      } else if (name->NameID == cCVNameTooltip) {
        id = take(cv.fFeatUiTooltipNameId);
      } else if (name->NameID == cCVNameSampleText) {
        id = take(cv.fSampleTextNameId);
      } else if (name->NameID >= cCVNameFirstParameter) {
        // The labels of all named parameters need consecutive ids: the whole
        // run is reserved at once, clear of every id in use, also when the
        // first parameter has no label.
        if (cv.fFirstParamUiLabelNamedId == 0)
          cv.fFirstParamUiLabelNamedId = aIds.NextRun(highestCode - cCVNameFirstParameter + 1);
        // With codes 100 and 102 the run has 3 ids, say 259 to 261. The offsets are 0 and 2, the
        // count ends at 3, and 260 stays reserved though no name uses it.
        const int offset = name->NameID - cCVNameFirstParameter;
        cv.fNumberOfNamedParameters =
            std::max<uint16_t>(cv.fNumberOfNamedParameters, static_cast<uint16_t>(offset + 1));
        id = static_cast<uint16_t>(cv.fFirstParamUiLabelNamedId + offset);
        current = id;
      }
      WriteName(aNameTable, *name, id);
    }
    // Without names the features keep their present parameter bytes.
    if (names.empty()) continue;
    TMemoryStream bytes;
    // The leading 0 is the format word. Six words, the character count and three bytes per
    // character follow the order of LoadFeatureParamsFromStream; two characters make 12 + 2 + 6 =
    // 20 bytes.
    for (uint16_t v : {uint16_t{0}, cv.fFeatUiLabelNameId, cv.fFeatUiTooltipNameId, cv.fSampleTextNameId,
                       cv.fNumberOfNamedParameters, cv.fFirstParamUiLabelNamedId})
      WriteBigEndianWord(bytes, v);
    WriteBigEndianWord(bytes, static_cast<uint16_t>(cv.fCharacters.Count()));
    for (int32_t c : cv.fCharacters) WriteBigEndianUInt24(bytes, static_cast<uint32_t>(c));
    SetFeatureParams(features, bytes);
  }
}

// --- the whole set

void TFeatureParams::Assign(const TFeatureParams& aSource) {
  fOTLFFeatureParamCharacterVariants.Assign(aSource.fOTLFFeatureParamCharacterVariants);
  fOTLFFeatureParamOpticalSize.Assign(aSource.fOTLFFeatureParamOpticalSize);
  fOTLFFeatureParamStylisticSets.Assign(aSource.fOTLFFeatureParamStylisticSets);
}

void TFeatureParams::Clear() {
  fOTLFFeatureParamCharacterVariants.Clear();
  fOTLFFeatureParamOpticalSize.Clear();
  fOTLFFeatureParamStylisticSets.Clear();
}

void TFeatureParams::AddToName(TNameList& aNameTable, TOpenTypeFeatureList& aFeatures) {
  // Shared by all three parts, so an id that a character variant reserved but left without a name
  // is not given to the optical size or a stylistic set.
  TFreeNameIds ids(aNameTable);
  fOTLFFeatureParamCharacterVariants.AddToName(aNameTable, ids, aFeatures);
  if (fOTLFFeatureParamOpticalSize.IncludesContent())
    fOTLFFeatureParamOpticalSize.AddToName(aNameTable, ids, aFeatures);
  fOTLFFeatureParamStylisticSets.AddToName(aNameTable, ids, aFeatures);
}

bool TFeatureParams::ProcessNaming(int32_t aLanguageID, int32_t aNameID, const std::string& aNameString) {
  // Character variants hold 0 for an id that is not set, so a record with name id 0 would match
  // every variant lacking a label, tooltip or sample text.
  if (aNameID == 0) return false;
  // Each part is called before the results are combined; a direct || would stop at the first
  // match, though one name id may belong to several parts.
  const bool cv = fOTLFFeatureParamCharacterVariants.ProcessNaming(aLanguageID, aNameID, aNameString);
  const bool size = fOTLFFeatureParamOpticalSize.ProcessNaming(aLanguageID, aNameID, aNameString);
  const bool ss = fOTLFFeatureParamStylisticSets.ProcessNaming(aLanguageID, aNameID, aNameString);
  return cv || size || ss;
}

void TFeatureParams::SaveToProjectStream(TStream& aStream) const {
  const TFeatureParamOpticalSize& size = fOTLFFeatureParamOpticalSize;
  // These four values, the subfamily names, the set names and the variants follow one another
  // without tags or lengths, so a change here needs the same change in LoadFromProjectStream.
  for (uint16_t v : {size.fDesignSize, size.fSubfamilyValue, size.fRangeStartAfter, size.fRangeEndAt})
    WriteBigEndianWord(aStream, v);
  size.fNames.SaveToStream(aStream);
  fOTLFFeatureParamStylisticSets.fNames.SaveToStream(aStream);
  for (const auto& cv : fOTLFFeatureParamCharacterVariants.fItems) cv->SaveToStream(aStream);
}

namespace {

// Unlike the parameters in a font, the project form has no name id between the subfamily value and
// the range.
void ReadOpticalSize(TFeatureParamOpticalSize& aSize, TStream& aStream) {
  aSize.fDesignSize = ReadBigEndianWord(aStream);
  aSize.fSubfamilyValue = ReadBigEndianWord(aStream);
  aSize.fRangeStartAfter = ReadBigEndianWord(aStream);
  aSize.fRangeEndAt = ReadBigEndianWord(aStream);
  aSize.fNames.LoadFromStream(aStream);
}

void ReadCharacterVariants(TFeatureParamCharacterVariants& aVariants, TStream& aStream) {
  // Reads a block for each of the 99 variants; empty ones are stored too.
  for (auto& cv : aVariants.fItems) cv->LoadFromStream(aStream);
}

}  // namespace

void TFeatureParams::LoadFromProjectStream(TStream& aStream) {
  Clear();
  ReadOpticalSize(fOTLFFeatureParamOpticalSize, aStream);
  fOTLFFeatureParamStylisticSets.fNames.LoadFromStream(aStream);
  ReadCharacterVariants(fOTLFFeatureParamCharacterVariants, aStream);
}

void TFeatureParams::LoadFromProjectStreamVX13(TStream& aStream) {
  Clear();
  // In this layout a boolean stands before each part. Its value is not used, but it must be read
  // to reach the data behind it.
  ReadBoolean(aStream);
  ReadOpticalSize(fOTLFFeatureParamOpticalSize, aStream);
  ReadBoolean(aStream);
  fOTLFFeatureParamStylisticSets.fNames.LoadFromStream(aStream);
  ReadBoolean(aStream);
  // With another word here the variants stay empty, as Clear left them, and nothing more is read.
  if (ReadBigEndianWord(aStream) == cLegacyCharacterVariantMarker)
    ReadCharacterVariants(fOTLFFeatureParamCharacterVariants, aStream);
}

// --- the compilers' holder

TFeatureParam::TFeatureParam(TOpenTypeFeatureSet* aFeatureSet, const std::string& aName)
    : TAbstractFeatureSetObject(aFeatureSet) {
  // fName belongs to the base class, so it cannot be set in the initializer list.
  fName = aName;
}

// An object that already exists is kept, so setting the same type twice loses no data. Changing
// the type leaves the earlier object in place beside the new one; FeatureParamType tells which of
// them applies.
void TFeatureParam::SetFeatureParamType(TFeatureParamType aValue) {
  fFeatureParamType = aValue;
  switch (aValue) {
    case TFeatureParamType::fptsize:
      if (!fOpticalSize) fOpticalSize = std::make_unique<TFeatureParamOpticalSize>();
      break;
    case TFeatureParamType::fptsset:
      if (!fStylisticSet) fStylisticSet = std::make_unique<TNameInfoList>();
      break;
    case TFeatureParamType::fptcvar:
      if (!fCharacterVariant) fCharacterVariant = std::make_unique<TCharacterVariant>();
      break;
    case TFeatureParamType::fptUnknown:
      break;
  }
}

// The list owns the new parameter. The returned pointer stays valid when more are added, because
// the vector moves only the unique_ptrs.
TFeatureParam* TFeatureParamList::AddFeatureParam(TOpenTypeFeatureSet* aFeatureSet, const std::string& aName) {
  fItems.push_back(std::make_unique<TFeatureParam>(aFeatureSet, aName));
  return fItems.back().get();
}

TFeatureParam* TFeatureParamList::FindByName(const std::string& aName) const {
  // Searching from the end lets a later parameter hide an earlier one of the same name. Without a
  // match the result is null.
  for (auto it = fItems.rbegin(); it != fItems.rend(); ++it)
    if ((*it)->fName == aName) return it->get();
  return nullptr;
}

}  // namespace vf
