/*
 * Builds, copies, sorts, names and stores the tree of scripts, language systems, features and
 * their lookup references. Reference marking and feature removal start at the script list and pass
 * down through each script, to its default language system first and then to the others. Language
 * systems point to features without owning them, so removing a feature here drops the pointers and
 * leaves the object alone. Project loading creates each object with a placeholder tag and lets it
 * read its own fields, in the same order as the matching save method writes them. A change to one
 * side therefore needs the same change on the other, guarded by the version number.
 */
#include "layout/opentypefeature.h"

#include <algorithm>
#include <map>

#include "fontdata/classdefs.h"
#include "fontdata/opentypetags.h"
#include "foundation/textconv.h"
#include "layout/featuresetnaming.h"
#include "layout/opentypefeatureset.h"

namespace vf {

namespace {

// Swapping puts the first character into the highest byte, which makes the integer comparison
// alphabetical. Unswapped, "liga" would come before "kern", because the last characters 'a' and
// 'n' would decide.
bool TagLess(uint32_t a, uint32_t b) { return SwappedUInt32(a) < SwappedUInt32(b); }

// Tags travel as their four raw bytes, first character first, without the byte order conversion
// that the feature parameter size gets.
void ReadTagValue(TStream& aStream, uint32_t& aTag) { aStream.ReadBuffer(&aTag, 4); }
void WriteTagValue(TStream& aStream, uint32_t aTag) { aStream.WriteBuffer(&aTag, 4); }

}  // namespace

// --- language systems

TOpenTypeFeatureLanguage::TOpenTypeFeatureLanguage(TOpenTypeFeatureSet* aFeatureSet,
                                                   TOpenTypeFeatureLanguageList* aParent, uint32_t aTag)
    : TAbstractFeatureSetObject(aFeatureSet), fFeatures(aFeatureSet), fTag(aTag), fParent(aParent) {}

bool TOpenTypeFeatureLanguage::IsDefault() const { return fTag == DefaultLanguageSystemTag; }

std::string TOpenTypeFeatureLanguage::GetDisplayName() const {
  if (IsDefault()) return "Default";
  return LanguageTagToName(fTag) + " (" + LanguageTagToTrimmedString(fTag) + ")";
}

// The cast relies on the caller passing another language system. fParent is deliberately absent
// from the copied fields: the copy belongs to the list it was created for, which may be that of a
// different script.
void TOpenTypeFeatureLanguage::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssign(aSource);
  const auto& source = static_cast<const TOpenTypeFeatureLanguage&>(aSource);
  fTag = source.fTag;
  fFeatures.Assign(source.fFeatures);
}

void TOpenTypeFeatureLanguage::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  ReadTagValue(aStream, fTag);
  fFeatures.LoadFromProjectStream(aStream, aVersion);
}

void TOpenTypeFeatureLanguage::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  WriteTagValue(aStream, fTag);
  fFeatures.SaveToProjectStream(aStream);
}

TOpenTypeFeatureLanguageList::TOpenTypeFeatureLanguageList(TOpenTypeFeatureSet* aFeatureSet,
                                                           TOpenTypeFeatureScript* aParent)
    : TFeatureSetObjectList<TOpenTypeFeatureLanguage>(aFeatureSet), fParent(aParent) {}

TOpenTypeFeatureLanguage* TOpenTypeFeatureLanguageList::FindByTag(uint32_t aTag) const {
  return FindFirst([&](const auto& aItem) { return aItem.fTag == aTag; });
}

TOpenTypeFeatureLanguage* TOpenTypeFeatureLanguageList::FindByDisplayName(const std::string& aName) const {
  return FindFirst([&](const auto& aItem) { return aItem.GetDisplayName() == aName; });
}

// Returns the existing entry or appends a new one, so repeated calls with one tag add it once. The
// default tag gets no special treatment here; TOpenTypeFeatureScript::ForceLanguage keeps it out
// of this list.
TOpenTypeFeatureLanguage* TOpenTypeFeatureLanguageList::ForceByEnum(uint32_t aTag) {
  if (TOpenTypeFeatureLanguage* found = FindByTag(aTag)) return found;
  return Add(std::make_unique<TOpenTypeFeatureLanguage>(fFeatureSet, this, aTag));
}

void TOpenTypeFeatureLanguageList::Assign(const TOpenTypeFeatureLanguageList& aSource) {
  // Without this test, Clear would destroy the source before it is copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems)
    Add(std::make_unique<TOpenTypeFeatureLanguage>(fFeatureSet, this, source->fTag))->Assign(source.get());
}

void TOpenTypeFeatureLanguageList::DeleteEmptyLanguages() {
  // Runs backwards so that a deletion shifts only entries that were already visited.
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->fFeatures.Count() == 0) Delete(i);
}

void TOpenTypeFeatureLanguageList::ReferenceFeatures() {
  for (auto& l : fItems) l->ReferenceFeatures();
}

void TOpenTypeFeatureLanguageList::ReferenceLookups(bool aIncludeRev) {
  for (auto& l : fItems) l->ReferenceLookups(aIncludeRev);
}

void TOpenTypeFeatureLanguageList::RemoveFeature(TOpenTypeFeature* aFeature) {
  for (auto& l : fItems) l->RemoveFeature(aFeature);
}

// Despite the name, the order is that of the tags; display names play no part.
void TOpenTypeFeatureLanguageList::SortByName() {
  Sort([](const TOpenTypeFeatureLanguage* a, const TOpenTypeFeatureLanguage* b) { return TagLess(a->fTag, b->fTag); });
}

void TOpenTypeFeatureLanguageList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 16);
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TOpenTypeFeatureLanguage>(fFeatureSet, this, 0))->LoadFromProjectStreamVX13(aStream, aVersion);
}

// --- scripts

TOpenTypeFeatureScript::TOpenTypeFeatureScript(TOpenTypeFeatureSet* aFeatureSet, uint32_t aTag)
    : TAbstractFeatureSetObject(aFeatureSet), fLanguages(aFeatureSet, this), fTag(aTag) {}

// A default language system replaces the one already held and destroys it, so pointers to the old
// one become invalid. Other tags are appended without a search for duplicates; use ForceLanguage
// to reuse an entry. Both kinds get &fLanguages as parent, which lets the script be reached from
// the default one too.
TOpenTypeFeatureLanguage* TOpenTypeFeatureScript::AddLanguage(uint32_t aTag) {
  auto language = std::make_unique<TOpenTypeFeatureLanguage>(fFeatureSet, &fLanguages, aTag);
  if (aTag != DefaultLanguageSystemTag) return fLanguages.Add(std::move(language));
  fDefaultLanguage = std::move(language);
  return fDefaultLanguage.get();
}

TOpenTypeFeatureLanguage* TOpenTypeFeatureScript::ForceLanguage(uint32_t aTag) {
  if (aTag != DefaultLanguageSystemTag) return fLanguages.ForceByEnum(aTag);
  return fDefaultLanguage ? fDefaultLanguage.get() : AddLanguage(aTag);
}

bool TOpenTypeFeatureScript::ContainsLanguage(uint32_t aTag) const {
  return aTag == DefaultLanguageSystemTag ? fDefaultLanguage != nullptr : fLanguages.FindByTag(aTag) != nullptr;
}

// Compares feature pointers, not tags: another feature with the same tag does not count.
bool TOpenTypeFeatureScript::ContainsFeature(const TOpenTypeFeature* aFeature) const {
  if (fDefaultLanguage && fDefaultLanguage->fFeatures.Contains(aFeature)) return true;
  return std::any_of(fLanguages.Items().begin(), fLanguages.Items().end(),
                     [&](const auto& l) { return l->fFeatures.Contains(aFeature); });
}

void TOpenTypeFeatureScript::Assign(const TOpenTypeFeatureScript& aSource) {
  if (&aSource == this) return;
  // Also drops the default language system, which must not survive when the source has none.
  Clear();
  fTag = aSource.fTag;
  fLanguages.Assign(aSource.fLanguages);
  if (aSource.fDefaultLanguage) AddLanguage(DefaultLanguageSystemTag)->Assign(aSource.fDefaultLanguage.get());
}

// Judges a language system by its feature count alone. The script itself stays even if nothing is
// left in it; TOpenTypeFeatureScriptList::DeleteEmptyScripts removes such scripts.
void TOpenTypeFeatureScript::DeleteEmptyLanguages() {
  if (fDefaultLanguage && fDefaultLanguage->fFeatures.Count() == 0) fDefaultLanguage.reset();
  fLanguages.DeleteEmptyLanguages();
}

void TOpenTypeFeatureScript::ReferenceFeatures() {
  if (fDefaultLanguage) fDefaultLanguage->ReferenceFeatures();
  fLanguages.ReferenceFeatures();
}

void TOpenTypeFeatureScript::ReferenceLookups(bool aIncludeRev) {
  if (fDefaultLanguage) fDefaultLanguage->ReferenceLookups(aIncludeRev);
  fLanguages.ReferenceLookups(aIncludeRev);
}

void TOpenTypeFeatureScript::RemoveFeature(TOpenTypeFeature* aFeature) {
  if (fDefaultLanguage) fDefaultLanguage->RemoveFeature(aFeature);
  fLanguages.RemoveFeature(aFeature);
}

std::string TOpenTypeFeatureScript::GetDisplayName() const {
  return ScriptTagToName(fTag) + " (" + ScriptTagToTrimmedString(fTag) + ")";
}

void TOpenTypeFeatureScript::Clear() {
  TAbstractFeatureSetObject::Clear();
  fLanguages.Clear();
  fDefaultLanguage.reset();
}

void TOpenTypeFeatureScript::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  Clear();
  ReadTagValue(aStream, fTag);
  // Bit 0 tells whether a default language system follows. It has to be read before the list,
  // since the save method writes it directly behind this flag word.
  if (ReadInteger(aStream) & 1) AddLanguage(DefaultLanguageSystemTag)->LoadFromProjectStreamVX13(aStream, aVersion);
  fLanguages.LoadFromProjectStream(aStream, aVersion);
}

void TOpenTypeFeatureScript::SaveToProjectStreamVX14(TStream& aStream) {
  WriteTagValue(aStream, fTag);
  WriteInteger(aStream, fDefaultLanguage ? 1 : 0);
  if (fDefaultLanguage) fDefaultLanguage->SaveToProjectStreamVX14(aStream);
  fLanguages.SaveToProjectStream(aStream);
}

TOpenTypeFeatureScript* TOpenTypeFeatureScriptList::FindByTag(uint32_t aTag) const {
  return FindFirst([&](const auto& aItem) { return aItem.fTag == aTag; });
}

TOpenTypeFeatureScript* TOpenTypeFeatureScriptList::FindByDisplayName(const std::string& aName) const {
  return FindFirst([&](const auto& aItem) { return aItem.GetDisplayName() == aName; });
}

TOpenTypeFeatureScript* TOpenTypeFeatureScriptList::ForceByEnum(uint32_t aTag) {
  if (TOpenTypeFeatureScript* found = FindByTag(aTag)) return found;
  return Add(std::make_unique<TOpenTypeFeatureScript>(fFeatureSet, aTag));
}

void TOpenTypeFeatureScriptList::Assign(const TOpenTypeFeatureScriptList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems)
    Add(std::make_unique<TOpenTypeFeatureScript>(fFeatureSet, source->fTag))->Assign(*source);
  RebuildIds();
}

void TOpenTypeFeatureScriptList::DeleteEmptyLanguages() {
  for (auto& s : fItems) s->DeleteEmptyLanguages();
}

// A script counts as empty only when it has no language systems at all. One whose language systems
// merely lack features is kept, so call DeleteEmptyLanguages first to remove those as well.
void TOpenTypeFeatureScriptList::DeleteEmptyScripts() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->GetEmpty()) Delete(i);
}

void TOpenTypeFeatureScriptList::ReferenceFeatures() {
  for (auto& s : fItems) s->ReferenceFeatures();
}

void TOpenTypeFeatureScriptList::ReferenceLookups() {
  for (auto& s : fItems) s->ReferenceLookups(true);
}

void TOpenTypeFeatureScriptList::RemoveFeature(TOpenTypeFeature* aFeature) {
  for (auto& s : fItems) s->RemoveFeature(aFeature);
}

// Orders the scripts only; the languages inside each one keep their order until
// SortScriptLanguagesByName is called.
void TOpenTypeFeatureScriptList::SortByTag() {
  Sort([](const TOpenTypeFeatureScript* a, const TOpenTypeFeatureScript* b) { return TagLess(a->fTag, b->fTag); });
}

void TOpenTypeFeatureScriptList::SortScriptLanguagesByName() {
  for (auto& s : fItems) s->fLanguages.SortByName();
}

void TOpenTypeFeatureScriptList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 12);
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TOpenTypeFeatureScript>(fFeatureSet, 0))->LoadFromProjectStreamVX13(aStream, aVersion);
}

// --- features

TOpenTypeFeature::TOpenTypeFeature(TOpenTypeFeatureSet* aFeatureSet, uint32_t aTag)
    : TAbstractFeatureSetObject(aFeatureSet), fTag(aTag), fLookups(aFeatureSet) {}

// With equal counts, finding each of this feature's lookups in the other one is enough, provided
// that no list repeats a lookup. Names and feature parameters are not compared.
bool TOpenTypeFeature::Matches(const TOpenTypeFeature& aFeature) const {
  if (fTag != aFeature.fTag || fLookups.Count() != aFeature.fLookups.Count()) return false;
  return std::all_of(fLookups.begin(), fLookups.end(),
                     [&](const TAbstractFeatureSetLookup* l) { return aFeature.fLookups.Contains(l); });
}

// First marks the lookups listed by the feature itself, then passes the request on to them for the
// lookups they refer to in turn.
void TOpenTypeFeature::ReferenceLookups(bool aIncludeRev) {
  fLookups.ReferenceItems();
  fLookups.ReferenceLookups(aIncludeRev);
}

std::string TOpenTypeFeature::GetDisplayName() const {
  return (fName.empty() ? FeatureTagToName(fTag) : fName) + " (" + FeatureTagToTrimmedString(fTag) + ")";
}

// Unlike GetDisplayName, an empty name is not replaced by the name of the tag. The suffix depends
// on the current reference count, so it is meaningful only after the references have been counted.
std::string TOpenTypeFeature::GetDisplayNameEx() const {
  std::string text = fName + " (" + FeatureTagToTrimmedString(fTag) + ")";
  if (fRefCount == 0) text += " <- not used!";
  return text;
}

void TOpenTypeFeature::DoAssign(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::DoAssign(aSource);
  const auto& source = static_cast<const TOpenTypeFeature&>(aSource);
  fTag = source.fTag;
  auto& params = const_cast<TMemoryStream&>(source.fFeatureParams);
  if (params.Size() > 0) fFeatureParams.WriteBuffer(params.Memory(), static_cast<size_t>(params.Size()));
  fLookups.Assign(source.fLookups);
}

void TOpenTypeFeature::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  ReadTagValue(aStream, fTag);
  fLookups.LoadFromProjectStream(aStream, aVersion);
  // Streams before version 9 end the feature here and hold no parameter size; reading one would
  // consume bytes of the next item.
  if (aVersion < 9) return;
  const uint32_t size = ReadBigEndianCardinal(aStream);
  if (size == 0) return;
  // Checked before the vector is created, so a damaged size raises an error instead of causing a
  // huge allocation.
  if (size > aStream.Remaining())
    throw EReadError(SafeFormat("Feature parameters of %d bytes do not fit the %d bytes that remain",
                                {static_cast<int64_t>(size), aStream.Remaining()}));
  std::vector<uint8_t> bytes(size);
  aStream.ReadBuffer(bytes.data(), size);
  // Emptying the stream first makes the write replace earlier contents, so no tail of a longer old
  // table remains.
  fFeatureParams.SetSize(0);
  fFeatureParams.WriteBuffer(bytes.data(), size);
}

void TOpenTypeFeature::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  WriteTagValue(aStream, fTag);
  fLookups.SaveToProjectStream(aStream);
  // The size is written even when it is 0, because the loader expects the field in every current
  // stream.
  WriteBigEndianCardinal(aStream, static_cast<uint32_t>(fFeatureParams.Size()));
  if (fFeatureParams.Size() > 0) aStream.WriteBuffer(fFeatureParams.Memory(), static_cast<size_t>(fFeatureParams.Size()));
}

// A free name is returned unchanged unless a number is forced. Otherwise the number goes onto
// aBase and not onto aName: with "Foo" taken and the base "liga", the result is "liga1", or
// "liga2" if that is taken too. The loop ends because aTaken is finite.
std::string UniqueFeatureName(const std::vector<std::string>& aTaken, const std::string& aName, bool aForceNumber,
                              int aFirst, const std::string& aBase) {
  auto taken = [&](const std::string& aCandidate) {
    const std::string upper = UpperCaseText(aCandidate);
    return std::any_of(aTaken.begin(), aTaken.end(), [&](const std::string& t) { return UpperCaseText(t) == upper; });
  };
  if (!aName.empty() && !taken(aName) && !aForceNumber) return aName;
  std::string base = aBase;
  // Keeps the number apart from digits of the base: "ss01" gives "ss01_1", where plain joining
  // would give "ss011".
  if (!base.empty() && base.back() >= '0' && base.back() <= '9') base += '_';
  for (int n = aFirst;; ++n)
    if (const std::string candidate = base + std::to_string(n); !taken(candidate)) return candidate;
}

TOpenTypeFeature* TOpenTypeFeatureList::FindByTag(uint32_t aTag) const {
  return FindFirst([&](const auto& aItem) { return aItem.fTag == aTag; });
}

bool TOpenTypeFeatureList::IncludesLookup(const TAbstractFeatureSetLookup* aLookup) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const auto& f) { return f->fLookups.Contains(aLookup); });
}

// The feature's own name is left out of the taken names; otherwise it would clash with itself and
// be renumbered on each call.
void TOpenTypeFeatureList::ForceUniqueName(TOpenTypeFeature& aFeature) {
  std::vector<std::string> taken;
  for (const auto& f : fItems)
    if (f.get() != &aFeature) taken.push_back(f->fName);
  aFeature.fName = UniqueFeatureName(taken, aFeature.fName, false, 1, FeatureTagToIdentifier(aFeature.fTag));
}

// Names are settled in list order, and each is compared only with those before it. The earlier of
// two equal names therefore stays, and the later one is rebuilt from its tag. With aForce,
// existing names are discarded and all are generated anew.
void TOpenTypeFeatureList::CreatePrettyNames(bool aForce) {
  std::map<uint32_t, int> perTag;
  // Counting the tags beforehand lets the first of several equal ones receive a number too: two
  // features with the identifier "kern" become "kern1" and "kern2", a single one stays "kern".
  for (const auto& f : fItems) ++perTag[f->fTag];
  std::vector<std::string> taken;
  for (auto& f : fItems) {
    const std::string identifier = FeatureTagToIdentifier(f->fTag);
    if (Trim(f->fName).empty() || aForce)
      f->fName = UniqueFeatureName(taken, identifier, perTag[f->fTag] > 1, 1, identifier);
    else
      f->fName = UniqueFeatureName(taken, f->fName, false, 1, identifier);
    taken.push_back(f->fName);
  }
}

// Uniqueness comes second because correcting a name can make it equal to another one.
void TOpenTypeFeatureList::ForceValidNames() {
  for (auto& f : fItems) f->ForceValidName();
  CreatePrettyNames(false);
}

void TOpenTypeFeatureList::Assign(const TOpenTypeFeatureList& aFeatureList) {
  if (&aFeatureList == this) return;
  Clear();
  for (const auto& source : aFeatureList.fItems)
    Add(std::make_unique<TOpenTypeFeature>(fFeatureSet, source->fTag))->Assign(source.get());
  RebuildIds();
}

// Features left without lookups stay in the list.
void TOpenTypeFeatureList::RemoveLookup(TAbstractFeatureSetLookup* aLookup) {
  for (auto& f : fItems) f->RemoveLookup(aLookup);
}

void TOpenTypeFeatureList::SortByNaturalName() {
  Sort([](const TOpenTypeFeature* a, const TOpenTypeFeature* b) { return NaturalCompareStr(a->fName, b->fName) < 0; });
}

void TOpenTypeFeatureList::SortByTag() {
  Sort([](const TOpenTypeFeature* a, const TOpenTypeFeature* b) { return TagLess(a->fTag, b->fTag); });
}

void TOpenTypeFeatureList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 16);
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TOpenTypeFeature>(fFeatureSet, 0))->LoadFromProjectStreamVX13(aStream, aVersion);
  RebuildIds();
}

// --- small types

void TLanguageSystems::SortByFea() {
  // Lower ranks come first. Scripts tagged cyrl, latn and DFLT have the ranks 2, 1 and 0 and end
  // up as DFLT, latn, cyrl.
  auto scriptRank = [](uint32_t aTag) {
    if (aTag == OTTag("DFLT")) return 0;
    return aTag == OTTag("latn") ? 1 : 2;
  };
  // Climbs from the language system to its list and on to the script, so each item needs both
  // parents set. The default language system qualifies, as AddLanguage gives it the same list.
  auto scriptOf = [](const TOpenTypeFeatureLanguage* l) { return l->fParent->fParent->fTag; };
  std::stable_sort(fItems.begin(), fItems.end(), [&](const TOpenTypeFeatureLanguage* a, const TOpenTypeFeatureLanguage* b) {
    const uint32_t sa = scriptOf(a), sb = scriptOf(b);
    if (scriptRank(sa) != scriptRank(sb)) return scriptRank(sa) < scriptRank(sb);
    if (sa != sb) return TagLess(sa, sb);
    // The default language system has tag 0, which stays 0 when swapped, so it comes first within
    // its script.
    return TagLess(a->fTag, b->fTag);
  });
}

// Appends without clearing, so a second call adds the records again. TargetLookups points into the
// feature and is not a copy: the feature must outlive the record, and later changes to its lookups
// show through.
void TOpenTypeFeatureExList::Build(const TOpenTypeFeatureReferenceList& aFeatures) {
  for (TOpenTypeFeature* feature : aFeatures) {
    TOpenTypeFeatureEx* record = Add(std::make_unique<TOpenTypeFeatureEx>(fFeatureSet));
    record->SourceFeature = feature;
    record->TargetLookups = &feature->fLookups;
  }
}

// Searches by the original feature, even after a substitute was chosen; -1 means that there is no
// record.
int TOpenTypeFeatureExList::FindByFeature(const TOpenTypeFeature* aFeature) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->SourceFeature == aFeature) return i;
  return -1;
}

// Discards the chosen substitutes and returns each record to the state Build left it in.
// SourceFeature must be set, since it is dereferenced without a test.
void TOpenTypeFeatureExList::ResetTargetLookups() {
  for (auto& record : fItems) {
    record->TargetFeature = nullptr;
    record->TargetLookups = &record->SourceFeature->fLookups;
  }
}

// The header declares these instantiations extern, so other units that use the lists depend on the
// definitions made here when linking.
template class TFeatureSetObjectList<TOpenTypeFeatureLanguage>;
template class TFeatureSetObjectList<TOpenTypeFeatureScript>;
template class TFeatureSetObjectList<TOpenTypeFeature>;
template class TFeatureSetObjectList<TOpenTypeFeatureEx>;

}  // namespace vf
