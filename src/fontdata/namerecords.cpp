/*
 * Stores localized names in two list classes, one keyed by language and name ID, the other by
 * language alone, and reads and writes both as counted binary records. Records live on the heap
 * behind owning pointers, so a reference handed out survives additions and sorting but not the
 * removal of its record or a reload. Searches return the first match, which matters because
 * loading does not merge repeated keys. Loading fills a local vector and moves it into the list
 * only after the last record was read. Names pass from the second class to the first through
 * AddNonDefault, which leaves default entries out.
 */
#include "fontdata/namerecords.h"

#include <algorithm>
#include <map>

#include "fontdata/streamprimitives.h"
#include "foundation/integerlist.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// Reads a record count and checks it against the bytes that remain, taking
// aMinRecordSize bytes per record, before anything is allocated.
int32_t ReadRecordCount(const TObjectEx& aOwner, TStream& aStream, int64_t aMinRecordSize) {
  const int32_t count = ReadInteger(aStream);
  // Negative counts are refused first, since their product would pass the size test below. That
  // product is computed in 64 bits, so a large count cannot overflow it: 10 records of at least 12
  // bytes need 120, and with 100 bytes remaining the count is refused.
  if (count < 0) aOwner.RaiseClassError(Format("Invalid record count %d", {count}), ExceptionClassOf<EReadError>());
  if (count * aMinRecordSize > aStream.Remaining())
    aOwner.RaiseClassError(Format("Record count %d exceeds the remaining data", {count}),
                           ExceptionClassOf<EReadError>());
  return count;
}

// Replaces every occurrence of aFrom, ignoring ASCII case.
void ReplaceAllIgnoreCase(std::string& aText, std::string_view aFrom, std::string_view aTo) {
  // aFrom must not be empty, because an empty pattern is found at every position and the loop
  // would not end.
  const std::string upperFrom = UpperCaseAscii(aFrom);
  std::string upperText = UpperCaseAscii(aText);
  size_t pos = upperText.find(upperFrom);
  while (pos != std::string::npos) {
    aText.replace(pos, aFrom.size(), aTo);
    // The search runs on the upper-case copy while the edit is made in aText, so both must change
    // by the same lengths for pos to fit both. The filler only keeps the length; the search
    // resumes behind it, so inserted text is not replaced again.
    upperText.replace(pos, aFrom.size(), std::string(aTo.size(), '\0'));
    pos = upperText.find(upperFrom, pos + aTo.size());
  }
}

}  // namespace

// --- TNameInfoList

TExceptionClass TNameInfoList::ExceptionClass() const { return ExceptionClassOf<EReadError>(); }

TNameInfo& TNameInfoList::Get(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return *fItems[static_cast<size_t>(aIndex)];
}

// An existing record with this language and name ID gets the new text and keeps its place;
// otherwise a record is appended. Each call scans the list.
TNameInfo& TNameInfoList::AddName(int32_t aLanguageID, int32_t aNameID, const std::string& aContent) {
  TNameInfo* info = FindByLangName(aLanguageID, aNameID);
  if (!info) {
    fItems.push_back(std::make_unique<TNameInfo>(TNameInfo{aLanguageID, aNameID, {}}));
    info = fItems.back().get();
  }
  info->NameString = aContent;
  return *info;
}

// A missing record and a record with empty text both give an empty string.
std::string TNameInfoList::DefaultName(int32_t aNameID) const {
  const TNameInfo* info = FindByLangName(DefaultNameLanguage, aNameID);
  return info ? info->NameString : std::string();
}

TNameInfo* TNameInfoList::FindByLangName(int32_t aLanguageID, int32_t aNameID) const {
  for (const auto& i : fItems)
    if (i->LanguageID == aLanguageID && i->NameID == aNameID) return i.get();
  return nullptr;
}

void TNameInfoList::DeleteByLanguageName(int32_t aLanguageID, int32_t aNameID) {
  // Removes all records with this key, not just the first one a search would find.
  std::erase_if(fItems, [&](const auto& i) { return i->LanguageID == aLanguageID && i->NameID == aNameID; });
}

void TNameInfoList::AddNonDefault(const TSingleNameList& aSingleNameList, int32_t aNameID) {
  for (int i = 0; i < aSingleNameList.Count(); ++i) {
    const TSingleName& n = aSingleNameList.Get(i);
    if (!n.IsDefault()) ForceName(n.Language, aNameID, n.Value);
  }
}

void TNameInfoList::Assign(const TNameInfoList& aSource) {
  // Clear would otherwise empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  // AddName for each record, with an index in place of its scan: a repeated
  // language and name ID keeps its first place and takes the later text.
  std::map<std::pair<int32_t, int32_t>, TNameInfo*> index;
  for (const auto& i : aSource.fItems) {
    // Records (1, 4, "A"), (2, 4, "B"), (1, 4, "C") become (1, 4, "C"), (2, 4, "B"). The stored
    // pointers stay valid while fItems grows because it holds pointers to the records, not the
    // records themselves.
    auto [at, added] = index.try_emplace({i->LanguageID, i->NameID}, nullptr);
    if (added) {
      fItems.push_back(std::make_unique<TNameInfo>(TNameInfo{i->LanguageID, i->NameID, {}}));
      at->second = fItems.back().get();
    }
    at->second->NameString = i->NameString;
  }
}

void TNameInfoList::SortByNameId() {
  // Orders by name ID, then by language. The stable sort keeps repeated keys in their order, so
  // FindByLangName still finds the same record afterwards.
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return a->NameID != b->NameID ? a->NameID < b->NameID : a->LanguageID < b->LanguageID;
  });
}

void TNameInfoList::LoadFromStream(TStream& aStream) {
  Clear();
  const int32_t count = ReadRecordCount(*this, aStream, 12);
  // A stream that fails halfway leaves the list empty, not half read.
  std::vector<std::unique_ptr<TNameInfo>> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto info = std::make_unique<TNameInfo>();
    info->LanguageID = ReadInteger(aStream);
    info->NameID = ReadInteger(aStream);
    info->NameString = ReadUnicodeString(aStream);
    items.push_back(std::move(info));
  }
  fItems = std::move(items);
}

void TNameInfoList::SaveToStream(TStream& aStream) const {
  // The count and the field order must stay in step with LoadFromStream, which reads them back in
  // this sequence.
  WriteInteger(aStream, Count());
  for (const auto& i : fItems) {
    WriteInteger(aStream, i->LanguageID);
    WriteInteger(aStream, i->NameID);
    WriteUnicodeString(aStream, i->NameString);
  }
}

void TNameInfoList::UpdateTagsToV5() {
  for (auto& i : fItems) {
    // This step must come before the next one. In the opposite order, "<Font Family Not
    // Localized>" would become "<Font Family>" and then "<Font Family Localized>". For the same
    // reason, a second run over converted text would change its meaning.
    ReplaceAllIgnoreCase(i->NameString, "<Font Family>", "<Font Family Localized>");
    ReplaceAllIgnoreCase(i->NameString, "<Font Family Not Localized>", "<Font Family>");
    ReplaceAllIgnoreCase(i->NameString, "<Font Subfamily>", "<Localized>");
    ReplaceAllIgnoreCase(i->NameString, "<Font Subfamily Not Localized>", "<Font Subfamily>");
  }
}

// --- TSingleNameList

TExceptionClass TSingleNameList::ExceptionClass() const { return ExceptionClassOf<EReadError>(); }

TSingleName& TSingleNameList::Get(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return *fItems[static_cast<size_t>(aIndex)];
}

// Appends without looking for the language, so it can create a second entry that FindName does not
// reach; ForceName is the call that updates an entry in place.
TSingleName& TSingleNameList::AddName(int32_t aLanguage, const std::string& aValue) {
  fItems.push_back(std::make_unique<TSingleName>(TSingleName{aLanguage, aValue}));
  return *fItems.back();
}

TSingleName& TSingleNameList::ForceName(int32_t aLanguage, const std::string& aValue) {
  TSingleName* n = FindName(aLanguage);
  if (!n) return AddName(aLanguage, aValue);
  n->Value = aValue;
  return *n;
}

TSingleName* TSingleNameList::FindName(int32_t aLanguage) const {
  for (const auto& n : fItems)
    if (n->Language == aLanguage) return n.get();
  return nullptr;
}

// An empty result does not tell a missing language from an empty value; FindName does.
std::string TSingleNameList::NameByLanguage(int32_t aLanguage) const {
  const TSingleName* n = FindName(aLanguage);
  return n ? n->Value : std::string();
}

int TSingleNameList::GetNonDefaultCount() const {
  return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& n) { return !n->IsDefault(); }));
}

void TSingleNameList::DeleteName(int32_t aLanguage) {
  std::erase_if(fItems, [&](const auto& n) { return n->Language == aLanguage; });
}

void TSingleNameList::ClearEmpty() {
  std::erase_if(fItems, [](const auto& n) { return n->Value.empty(); });
}

void TSingleNameList::ClearNonDefault() {
  std::erase_if(fItems, [](const auto& n) { return !n->IsDefault(); });
}

void TSingleNameList::CollectLanguages(TIntegerList& aLanguages) const {
  // The list passed in is not cleared, so calls on several name lists gather their languages
  // together.
  for (const auto& n : fItems) aLanguages.AddUnique(n->Language);
}

// Copies entries one for one, keeping order and repeated languages, unlike TNameInfoList::Assign,
// which merges repeated keys.
void TSingleNameList::Assign(const TSingleNameList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& n : aSource.fItems) AddName(n->Language, n->Value);
}

void TSingleNameList::SortByLanguage() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) { return a->Language < b->Language; });
}

// Sorts both lists by language and leaves them sorted, whatever the answer, so the original order
// of entries does not count. Entries that share a language keep their relative order, and two
// lists holding those in different order compare as different.
bool TSingleNameList::Same(TSingleNameList& aOther) {
  SortByLanguage();
  aOther.SortByLanguage();
  if (Count() != aOther.Count()) return false;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i]->Language != aOther.fItems[i]->Language || fItems[i]->Value != aOther.fItems[i]->Value)
      return false;
  return true;
}

void TSingleNameList::LoadFromStream(TStream& aStream, bool aFromVX14Alfa) {
  Clear();
  // The alfa layout has one more integer per record, hence the larger minimum size.
  const int32_t count = ReadRecordCount(*this, aStream, aFromVX14Alfa ? 12 : 8);
  std::vector<std::unique_ptr<TSingleName>> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto name = std::make_unique<TSingleName>();
    name->Language = ReadInteger(aStream);
    // The extra integer is read and dropped so that the stream stands at the text. SaveToStream
    // does not write it, so its output must be loaded with aFromVX14Alfa false.
    if (aFromVX14Alfa) ReadInteger(aStream);
    name->Value = ReadUnicodeString(aStream);
    items.push_back(std::move(name));
  }
  fItems = std::move(items);
}

void TSingleNameList::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (const auto& n : fItems) {
    WriteInteger(aStream, n->Language);
    WriteUnicodeString(aStream, n->Value);
  }
}

}  // namespace vf
