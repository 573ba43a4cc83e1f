/*
 * Turns the binary name table of a font into nested lists and back, and answers queries on them.
 * Read decodes each record it keeps into platform, language and name entries built aside, then
 * swaps them in; SaveToStream flattens the lists, lets short strings share the bytes of longer
 * ones, and writes the table in one go. The three list classes own their children through
 * unique_ptr and resolve duplicate keys to the last match. The font-info queries at the end choose
 * a platform list first, then a language, falling back in a fixed order.
 */
#include "fontdata/namingtable.h"

#include <algorithm>
#include <unordered_map>

#include "fontdata/fontdatatypes.h"
#include "fontdata/fontinfo.h"
#include "fontdata/fontreferencetables.h"
#include "fontdata/namerecords.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepages.h"
#include "foundation/textconv.h"

namespace vf {

namespace {

// Platform and language IDs as stored in the records. 1033 (0x0409) is US English on Windows and 0
// is English on the Macintosh; the numbering differs per platform, so a language ID means nothing
// without its platform.
constexpr uint16_t kWindows = 3;
constexpr uint16_t kMacintosh = 1;
constexpr uint16_t kWindowsDefaultLanguage = 1033;
constexpr uint16_t kMacintoshDefaultLanguage = 0;
const char* const kNotFound = "Name string not found!";
const char* const kTooLarge = "One or more naming fields too large. Check fields in Font Properties dialog.";

// Wide platforms store two bytes per character, high byte first, and the rest store one. Reading,
// length calculation and string sharing all depend on this split.
bool IsWidePlatform(uint16_t aPlatformID) { return aPlatformID == 0 || aPlatformID == kWindows; }

std::string CutAtNul(const std::string& aText) {
  const size_t nul = aText.find('\0');
  return nul == std::string::npos ? aText : aText.substr(0, nul);
}

// Bounds check shared by the Get and Delete methods of all three list classes. The error is raised
// through the owner, so it is reported for the list that was asked. Delete calls it for the check
// alone and drops the result.
template <class L>
auto& CheckedItem(const TObjectEx& aOwner, const L& aList, int aIndex) {
  if (aIndex < 0 || aIndex >= static_cast<int>(aList.size()))
    aOwner.RaiseClassError(Format("List index out of bounds (%d)", {aIndex}), ExceptionClassOf<EListError>());
  return *aList[static_cast<size_t>(aIndex)];
}

// The Windows code page of the PRC, Big5 and Wansung encodings, else 0.
int32_t WindowsCodePage(uint16_t aPlatformID, uint16_t aEncodingID) {
  if (aPlatformID != kWindows) return 0;
  switch (aEncodingID) {
    case 3: return 936;
    case 4: return 950;
    case 5: return 949;
    default: return 0;
  }
}

// The characters of a string as the table stores them: UTF-16 units on the
// wide platforms (the code-page bytes, one per unit, for the Windows PRC, Big5
// and Wansung encodings), single bytes (one per unit) on the others.
std::u16string EncodeForTable(uint16_t aPlatformID, uint16_t aEncodingID, const std::string& aText) {
  if (const int32_t codePage = WindowsCodePage(aPlatformID, aEncodingID))
    return Utf8ToUtf16(EncodeToCodePage(aText, codePage));
  if (IsWidePlatform(aPlatformID)) return Utf8ToUtf16(aText);
  // Characters go through the Mac Roman conversion for platform 1 and the ANSI conversion for the
  // remaining narrow platforms, matching the choice in DecodeFromTable.
  const std::string bytes = aPlatformID == kMacintosh ? UnicodeToMacRomanText(aText) : Utf8ToAnsi(aText);
  std::u16string units(bytes.size(), u'\0');
  // The cast to uint8_t stops sign extension: where char is signed, byte 0xE9 would otherwise
  // become unit 0xFFE9 instead of 0x00E9, and comparisons between strings would work on the wrong
  // units.
  for (size_t i = 0; i < bytes.size(); ++i) units[i] = static_cast<uint8_t>(bytes[i]);
  return units;
}

// Inverse of EncodeForTable, reading from the current stream position. aLength is the byte length
// from the record, not a character count. The code-page test must come first, because those
// encodings belong to the wide Windows platform and would otherwise be taken for plain UTF-16.
std::string DecodeFromTable(TStream& aStream, uint16_t aPlatformID, uint16_t aEncodingID, int aLength) {
  if (const int32_t codePage = WindowsCodePage(aPlatformID, aEncodingID))
    return DecodeFromCodePage(ReadBigEndianUnicodeChars(aStream, aLength), codePage);
  if (IsWidePlatform(aPlatformID)) return ReadBigEndianUnicodeChars(aStream, aLength);
  if (aPlatformID == kMacintosh) {
    std::string bytes(static_cast<size_t>(aLength), '\0');
    if (aLength > 0) aStream.ReadBuffer(bytes.data(), bytes.size());
    return MacRomanTextToUnicode(bytes);
  }
  return ReadAnsiString(aStream, aLength);
}

// One record while the table is written.
struct TExtendedNameField {
  // Text already encoded for its platform, one unit per stored character. Searching these units
  // rather than the original text guarantees that a match is also a match of the stored bytes.
  std::u16string FNameString;
  uint16_t FPlatformID = 0, PlatformSpecificEncodingID = 0, LanguageID = 0, NameID = 0;
  int32_t StringLength = 0;  // bytes
  int32_t StringOffset = 0;  // bytes into the storage, for fields that are not embedded
  // Host whose bytes this field reuses, or null when it has storage of its own. It points into the
  // vector of fields in SaveToStream, which must not grow once this is set.
  const TExtendedNameField* EmbeddedField = nullptr;
  int32_t EmbeddedOffset = 0;  // characters into the host's string
  bool Wide() const { return IsWidePlatform(FPlatformID); }
  // Byte offset into the storage, valid for an embedded field once its host's StringOffset is set.
  // With the wide host "Arial Bold" at offset 40, the guest "Bold" starts at character 6, so its
  // offset is 6 * 2 + 40 = 52.
  int32_t Offset() const {
    if (!EmbeddedField) return StringOffset;
    return EmbeddedOffset * (Wide() ? 2 : 1) + EmbeddedField->Offset();
  }
};

// Each field that occurs inside a longer (or equal) one of its width class is
// stored inside it.
void CalculateOffsets(std::vector<TExtendedNameField*>& aFields) {
  // Longest first, so a possible host comes before its guests and one forward pass finds them all.
  // The caller's vector is left in this order and has to be sorted again for writing.
  std::stable_sort(aFields.begin(), aFields.end(),
                   [](const auto* a, const auto* b) { return a->StringLength > b->StringLength; });
  for (size_t i = 0; i < aFields.size(); ++i) {
    const TExtendedNameField* host = aFields[i];
    if (host->FNameString.empty()) break;  // sorted: everything after is empty too
    for (size_t j = i + 1; j < aFields.size(); ++j) {
      TExtendedNameField* guest = aFields[j];
      // A guest keeps the first host found. Widths must match because equal units take two bytes
      // in one class and one in the other. Anything contained in an embedded string is also
      // contained in that string's host, which was tried earlier.
      if (guest->EmbeddedField || guest->FNameString.empty() || guest->Wide() != host->Wide()) continue;
      const size_t at = host->FNameString.find(guest->FNameString);
      if (at == std::u16string::npos) continue;
      guest->EmbeddedField = host;
      guest->EmbeddedOffset = static_cast<int32_t>(at);
    }
  }
}

// Offsets and lengths are 16-bit fields in the table, so a larger value must stop the save rather
// than be cut to its low bits.
void CheckFits(int64_t aValue) {
  if (aValue > 0xFFFF) throw Exception(kTooLarge);
}

// What the records of one table may decode: records may share a string, so
// the sum of their lengths is held to this floor plus a multiple of the table.
constexpr int64_t cDecodeBudgetFloor = int64_t{1} << 20;
// Bytes allowed per table byte on top of the floor: a table of 10,000 bytes may decode 1,048,576 +
// 320,000 = 1,368,576 bytes.
constexpr int64_t cDecodeBudgetPerByte = 32;

// The name IDs that AddFontNameInfo looks up. If it starts using another ID, that ID has to be
// added here too, or it will be missing after a light read.
bool IsLightNameId(uint16_t aNameID) {
  return aNameID == 1 || aNameID == 2 || aNameID == 4 || aNameID == 6 || aNameID == 16 || aNameID == 17;
}

}  // namespace

// --- TNameLanguageList

TExceptionClass TNameLanguageList::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TNameField& TNameLanguageList::Get(int aIndex) const { return CheckedItem(*this, NameLanguageList, aIndex); }

void TNameLanguageList::Delete(int aIndex) {
  CheckedItem(*this, NameLanguageList, aIndex);
  NameLanguageList.erase(NameLanguageList.begin() + aIndex);
}

// Runs through the whole list without stopping, so the later of two records with the same ID wins.
// Setting, getting and deleting all go through here and therefore act on the same record.
TNameField* TNameLanguageList::FindNameField(uint16_t aNameID) const {
  TNameField* found = nullptr;
  for (const auto& f : NameLanguageList)
    if (f->NameID == aNameID) found = f.get();
  return found;
}

void TNameLanguageList::SetNameString(uint16_t aNameID, const std::string& aNameString) {
  TNameField* field = FindNameField(aNameID);
  if (!field) {
    NameLanguageList.push_back(std::make_unique<TNameField>(TNameField{aNameID, {}}));
    field = NameLanguageList.back().get();
  }
  // The cut matches what Read does with decoded strings, so a name set by hand and one loaded from
  // a font compare equal in SameStrings.
  field->NameString = CutAtNul(aNameString);
}

// Leaves aNameString untouched when the ID is missing. Callers rely on this to keep a default or
// an earlier value.
bool TNameLanguageList::GetNameString(uint16_t aNameID, std::string& aNameString) const {
  const TNameField* field = FindNameField(aNameID);
  if (field) aNameString = field->NameString;
  return field != nullptr;
}

// Removes one record, the one FindNameField returns; an earlier duplicate would then become
// visible. Raises when the ID is missing. The language list stays in its platform even if this was
// its last record.
void TNameLanguageList::DeleteNameString(uint16_t aNameID) {
  const TNameField* field = FindNameField(aNameID);
  if (!field) RaiseError(kNotFound);
  std::erase_if(NameLanguageList, [&](const auto& f) { return f.get() == field; });
}

void TNameLanguageList::Assign(const TNameLanguageList& aSource, int, int) {
  // Without this test, assigning a list to itself would clear the source before it is copied.
  if (&aSource == this) return;
  Clear();
  // Copies each record into a new object, so the two lists share nothing. LanguageID is not
  // changed here.
  for (const auto& f : aSource.NameLanguageList) NameLanguageList.push_back(std::make_unique<TNameField>(*f));
}

// --- TNamePlatformList

TExceptionClass TNamePlatformList::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TNameLanguageList& TNamePlatformList::Get(int aIndex) const { return CheckedItem(*this, NameLanguageList, aIndex); }

void TNamePlatformList::Delete(int aIndex) {
  CheckedItem(*this, NameLanguageList, aIndex);
  NameLanguageList.erase(NameLanguageList.begin() + aIndex);
}

// Matches by address, not by language ID, and destroys the list, so the caller's pointer is
// dangling afterwards. A pointer to a list held elsewhere removes nothing.
void TNamePlatformList::Remove(const TNameLanguageList* aLanguageList) {
  std::erase_if(NameLanguageList, [&](const auto& l) { return l.get() == aLanguageList; });
}

TNameLanguageList* TNamePlatformList::GetNameLanguageList(uint16_t aLanguageID) const {
  TNameLanguageList* found = nullptr;
  for (const auto& l : NameLanguageList)
    if (l->LanguageID == aLanguageID) found = l.get();
  return found;
}

// Reusing an existing list keeps one list per language; a second one would hide the first from
// GetNameLanguageList, which returns the last match.
TNameLanguageList& TNamePlatformList::AddLanguage(uint16_t aLanguageId) {
  if (TNameLanguageList* l = GetNameLanguageList(aLanguageId)) return *l;
  NameLanguageList.push_back(std::make_unique<TNameLanguageList>(aLanguageId));
  return *NameLanguageList.back();
}

void TNamePlatformList::SetNameStringEx(uint16_t aLanguageID, uint16_t aNameID, const std::string& aNameString) {
  AddLanguage(aLanguageID).SetNameString(aNameID, aNameString);
}

bool TNamePlatformList::GetNameStringEx(uint16_t aLanguageID, uint16_t aNameID, std::string& aNameString) const {
  const TNameLanguageList* l = GetNameLanguageList(aLanguageID);
  return l && l->GetNameString(aNameID, aNameString);
}

void TNamePlatformList::DeleteNameString(uint16_t aLanguageID, uint16_t aNameID) {
  TNameLanguageList* l = GetNameLanguageList(aLanguageID);
  if (!l) RaiseError(kNotFound);
  l->DeleteNameString(aNameID);
}

bool TNamePlatformList::ContainsNameId(uint16_t aNameId) const {
  return std::any_of(NameLanguageList.begin(), NameLanguageList.end(),
                     [&](const auto& l) { return l->ContainsNameId(aNameId); });
}

// Copies the languages and strings but keeps this list's own platform and encoding IDs, so names
// can be carried over from one platform to another.
void TNamePlatformList::Assign(const TNamePlatformList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& l : aSource.NameLanguageList) {
    auto copy = std::make_unique<TNameLanguageList>(l->LanguageID);
    copy->Assign(*l, aSource.PlatformID, PlatformID);
    NameLanguageList.push_back(std::move(copy));
  }
}

bool TNamePlatformList::SameStrings(const TSingleNameList& aNames, uint16_t aNameID) const {
  int records = 0;
  for (const auto& l : NameLanguageList) {
    for (const auto& f : l->NameLanguageList) {
      if (f->NameID != aNameID) continue;
      const TSingleName* entry = aNames.FindName(l->LanguageID);
      if (!entry || entry->Value != f->NameString) return false;
      ++records;
    }
  }
  // The count catches entries without a record. If aNames holds 1033 "Bold" and 1031 "Fett" but
  // the table has just the 1033 record, every record matches, yet 1 differs from 2 and the result
  // is false.
  return records == aNames.Count();
}

// --- TNameList

TExceptionClass TNameList::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TNamePlatformList& TNameList::AddPlatform(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID) {
  NamePlatformList.push_back(std::make_unique<TNamePlatformList>(aPlatformID, aPlatformSpecificEncodingID));
  return *NamePlatformList.back();
}

// Removes the last list of the pair if there is one. Unlike DeleteNameString, a missing pair is
// not an error.
void TNameList::DeletePlatform(int aPlatformID, int aPlatformSpecificEncodingID) {
  const TNamePlatformList* p = GetNamePlatformList(aPlatformID, aPlatformSpecificEncodingID);
  if (p) std::erase_if(NamePlatformList, [&](const auto& l) { return l.get() == p; });
}

TNamePlatformList& TNameList::Get(int aIndex) const { return CheckedItem(*this, NamePlatformList, aIndex); }

TNamePlatformList* TNameList::GetNamePlatformList(int aPlatformID, int aPlatformSpecificEncodingID) const {
  if (aPlatformID < 0 || aPlatformSpecificEncodingID < 0) return nullptr;
  TNamePlatformList* found = nullptr;
  for (const auto& p : NamePlatformList)
    if (p->PlatformID == aPlatformID && p->PlatformSpecificEncodingID == aPlatformSpecificEncodingID)
      found = p.get();
  return found;
}

// Creates the platform and language lists as needed, so it works on an empty table.
void TNameList::SetNameString(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID,
                              const std::string& aNameString, uint16_t aNameID, uint16_t aLanguageID) {
  TNamePlatformList* p = GetNamePlatformList(aPlatformID, aPlatformSpecificEncodingID);
  if (!p) p = &AddPlatform(aPlatformID, aPlatformSpecificEncodingID);
  p->SetNameStringEx(aLanguageID, aNameID, aNameString);
}

void TNameList::DeleteNameString(uint16_t aPlatformID, uint16_t aPlatformSpecificEncodingID, uint16_t aNameID,
                                 uint16_t aLanguageID) {
  TNamePlatformList* p = GetNamePlatformList(aPlatformID, aPlatformSpecificEncodingID);
  if (!p) RaiseError(kNotFound);
  p->DeleteNameString(aLanguageID, aNameID);
}

uint16_t TNameList::GetNextAvailableFontSpecificNameId() const {
  // The counter is wider than the ID on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
  // loop would not end when every ID is taken.
  for (uint32_t id = 256; id <= 0xFFFF; ++id) {
    const bool used = std::any_of(NamePlatformList.begin(), NamePlatformList.end(),
                                  [&](const auto& p) { return p->ContainsNameId(static_cast<uint16_t>(id)); });
    if (!used) return static_cast<uint16_t>(id);
  }
  RaiseError("No free font-specific name ID left");
}

// Writes to the platform lists that exist and creates none, so the platforms must be set up
// beforehand. Missing language lists are added. Platforms other than Macintosh and Windows are
// passed over.
void TNameList::FromSingleNameList(const TSingleNameList& aSingleNameList, uint16_t aNameID) {
  for (const auto& p : NamePlatformList) {
    if (p->PlatformID == kMacintosh) {
      p->SetNameStringEx(kMacintoshDefaultLanguage, aNameID, aSingleNameList.GetDefaultName());
    } else if (p->PlatformID == kWindows && aNameID != 18 && aNameID != 20) {
      for (int i = 0; i < aSingleNameList.Count(); ++i) {
        const TSingleName& n = aSingleNameList.Get(i);
        p->SetNameStringEx(static_cast<uint16_t>(n.Language), aNameID, n.Value);
      }
    }
  }
}

// Looks for a reusable ID in one Windows list, encoding 1 or else 0, and returns the first match
// in stored order without changing the table. With vniSubfamily, a text already held as ID 2 is
// reused, whereas the same text under ID 1 is not, and a new ID from 256 up is filled instead.
uint16_t TNameList::ForceNameString(const TSingleNameList& aNames, TValidNameIds aValidNameIds) {
  const TNamePlatformList* windows = GetNamePlatformList(kWindows, 1);
  if (!windows) windows = GetNamePlatformList(kWindows, 0);
  if (windows) {
    // Distinct IDs in the order they are first met. Each has at least one record, so an empty
    // aNames matches none of them and leads to a new ID.
    std::vector<uint16_t> ids;
    for (const auto& l : windows->NameLanguageList)
      for (const auto& f : l->NameLanguageList)
        if (std::find(ids.begin(), ids.end(), f->NameID) == ids.end()) ids.push_back(f->NameID);
    for (uint16_t id : ids) {
      bool allowed = true;
      switch (aValidNameIds) {
        case TValidNameIds::vniAll: break;
        case TValidNameIds::vniFontSpecific: allowed = id > 255; break;
        case TValidNameIds::vniSubfamily: allowed = id > 255 || id == 2 || id == 17; break;
        case TValidNameIds::vniPostScript: allowed = id > 255 || id == 6; break;
      }
      if (allowed && windows->SameStrings(aNames, id)) return id;
    }
  }
  const uint16_t id = GetNextAvailableFontSpecificNameId();
  FromSingleNameList(aNames, id);
  return id;
}

// --- TTableName

TTableName::TTableName(const TTag& aTableTag) : TFontTable(aTableTag) {
  if (aTableTag != TTag('n', 'a', 'm', 'e'))
    RaiseFontExceptionFmt("Creating Fonttable %s with tag %s", {ClassName(), TagToString(aTableTag)});
}

void TTableName::Read(TStream& aStream, bool aLight) {
  const int64_t start = aStream.Position();
  const int64_t end = aStream.Size();
  if (aStream.Remaining() < 6) RaiseFontException("The naming table is shorter than its header");
  const uint16_t formatSelector = ReadBigEndianWord(aStream);
  const uint16_t count = ReadBigEndianWord(aStream);
  const uint16_t storageOffset = ReadBigEndianWord(aStream);
  if (!aLight && formatSelector != 0)
    TWarningCollector::AddFmt("(Warning level: low) FormatSelector is supposed to be zero but is %d",
                              {formatSelector});
  // Checked before the loop so that each 12-byte record read below lies within the stream. 100
  // records, for example, need 1200 bytes after the 6-byte header.
  if (static_cast<int64_t>(count) * 12 > aStream.Remaining())
    RaiseFontExceptionFmt("The naming table holds %d records but only %d bytes", {count, end - start});
  // Built aside and taken over whole, so that a refused table leaves the
  // names as they were. The lists and records are found through maps: a
  // record costs one look-up however many the table holds. Records may share
  // their string, so the bytes decoded are held to a budget.
  TNameList read;
  std::unordered_map<uint32_t, TNamePlatformList*> platforms;
  std::unordered_map<uint64_t, TNameLanguageList*> languages;
  std::unordered_map<uint64_t, TNameField*> fields;
  const int64_t budget = cDecodeBudgetFloor + cDecodeBudgetPerByte * (end - start);
  int64_t decoded = 0;
  for (int i = 0; i < count; ++i) {
    // Decoding moves the stream into the string storage, so each record is reached by an absolute
    // position. Offsets count from the start of the table, not of the stream.
    aStream.SetPosition(start + 6 + 12 * i);
    uint8_t record[12];
    aStream.ReadBuffer(record, sizeof record);
    // Assembles the k-th big-endian word of the record: the bytes 04 09 give 0x0409, language
    // 1033.
    const auto word = [&](int k) { return static_cast<uint16_t>((record[2 * k] << 8) | record[2 * k + 1]); };
    const uint16_t platform = word(0), encoding = word(1), language = word(2), nameID = word(3), length = word(4),
                   offset = word(5);
    // The rest of an odd table is garbage.
    if (formatSelector != 0 && platform > 4 && encoding > 10 && nameID > 20) break;
    // Skipped before the range and budget tests, so names a light read does not want are neither
    // decoded nor counted.
    if (aLight && !IsLightNameId(nameID)) continue;
    const int64_t at = start + storageOffset + offset;
    if (at + length > end) continue;  // a string past the end of the table is skipped
    // Counted before decoding, so the string that would exceed the budget is refused without being
    // read.
    decoded += length;
    if (decoded > budget)
      RaiseFontExceptionFmt("The naming table's records decode more than %d bytes from a table of %d bytes",
                            {budget, end - start});
    aStream.SetPosition(at);
    const std::string text = CutAtNul(DecodeFromTable(aStream, platform, encoding, length));
    // The keys pack 16-bit IDs side by side: platform 3 with encoding 1 gives 0x00030001, language
    // 0x0409 extends it to 0x000300010409, and the name ID fills the last 16 of 64 bits. Different
    // combinations therefore cannot collide.
    const uint32_t pairKey = uint32_t{platform} << 16 | encoding;
    // A reference to the map slot, which is null at first use and filled on the next line. The
    // stored pointers stay valid while the vectors grow, because each list is a heap object of its
    // own.
    TNamePlatformList*& p = platforms[pairKey];
    if (!p) p = &read.AddPlatform(platform, encoding);
    const uint64_t languageKey = uint64_t{pairKey} << 16 | language;
    TNameLanguageList*& l = languages[languageKey];
    if (!l) l = p->NameLanguageList.emplace_back(std::make_unique<TNameLanguageList>(language)).get();
    TNameField*& f = fields[languageKey << 16 | nameID];
    if (!f) f = l->NameLanguageList.emplace_back(std::make_unique<TNameField>(TNameField{nameID, {}})).get();
    // A repeated record overwrites the earlier text, so the last one wins, in line with the
    // look-up methods.
    f->NameString = text;
  }
  // The previous lists move into the local object and are destroyed with it. Pointers into the old
  // lists are invalid from here on.
  NameList.NamePlatformList.swap(read.NamePlatformList);
}

void TTableName::LoadFromStream(TStream& aStream) { Read(aStream, false); }

void TTableName::LoadFromStreamLight(TStream& aStream) { Read(aStream, true); }

void TTableName::SaveToStream(TStream& aStream) const {
  std::vector<TExtendedNameField> fields;
  for (const auto& p : NameList.NamePlatformList)
    for (const auto& l : p->NameLanguageList)
      for (const auto& f : l->NameLanguageList) {
        TExtendedNameField e;
        e.FNameString = EncodeForTable(p->PlatformID, p->PlatformSpecificEncodingID, f->NameString);
        e.FPlatformID = p->PlatformID;
        e.PlatformSpecificEncodingID = p->PlatformSpecificEncodingID;
        e.LanguageID = l->LanguageID;
        e.NameID = f->NameID;
        e.StringLength = static_cast<int32_t>(e.FNameString.size()) * (e.Wide() ? 2 : 1);
        fields.push_back(std::move(e));
      }
  // Pointers are taken after the fields vector is complete, since a later push_back could move the
  // elements and break both these pointers and the EmbeddedField links.
  std::vector<TExtendedNameField*> order;
  for (auto& f : fields) order.push_back(&f);
  CalculateOffsets(order);
  // The sfnt format wants records ordered by platform, encoding, language and name ID. This has to
  // follow CalculateOffsets, which leaves the fields ordered by length.
  std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
    if (a->FPlatformID != b->FPlatformID) return a->FPlatformID < b->FPlatformID;
    if (a->PlatformSpecificEncodingID != b->PlatformSpecificEncodingID)
      return a->PlatformSpecificEncodingID < b->PlatformSpecificEncodingID;
    if (a->LanguageID != b->LanguageID) return a->LanguageID < b->LanguageID;
    return a->NameID < b->NameID;
  });
  // Places all hosts before any record is written, because a guest may come earlier in record
  // order than its host. The order is the same as in the writing loop below, so StringOffset
  // agrees with the running offset there.
  int64_t sum = 0;
  for (auto* f : order) {
    if (f->EmbeddedField) continue;
    f->StringOffset = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    sum += f->StringLength;
  }

  // Six header bytes plus 12 per record: three records put the storage at 42. The 16-bit limit
  // allows at most 5460 records, which also guarantees that the record count fits its field.
  const int64_t storageOffset = static_cast<int64_t>(order.size()) * 12 + 6;
  CheckFits(storageOffset);
  // The records and the storage are built in memory and written at once.
  std::vector<uint8_t> table(static_cast<size_t>(storageOffset));
  // Stores the low 16 bits, high byte first, and does not check the range; values that could be
  // larger go through CheckFits beforehand.
  const auto put = [&](size_t at, int64_t v) {
    table[at] = static_cast<uint8_t>(v >> 8);
    table[at + 1] = static_cast<uint8_t>(v);
  };
  put(0, 0);
  put(2, static_cast<int64_t>(order.size()));
  put(4, storageOffset);
  int64_t running = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const TExtendedNameField& f = *order[i];
    const size_t at = 6 + 12 * i;
    // The limit is in bytes, so a wide string may hold at most 32767 units.
    CheckFits(f.StringLength);
    put(at, f.FPlatformID);
    put(at + 2, f.PlatformSpecificEncodingID);
    put(at + 4, f.LanguageID);
    put(at + 6, f.NameID);
    put(at + 8, f.StringLength);
    // An embedded field gets a record that points into its host's bytes. It adds nothing to the
    // storage, so the running offset stays as it is.
    if (f.EmbeddedField) {
      const int64_t offset = f.Offset();
      CheckFits(offset);
      put(at + 10, offset);
      continue;
    }
    CheckFits(running);
    put(at + 10, running);
    if (f.Wide()) {
      for (char16_t u : f.FNameString) {
        table.push_back(static_cast<uint8_t>(u >> 8));
        table.push_back(static_cast<uint8_t>(u));
      }
    } else {
      for (char16_t u : f.FNameString) table.push_back(static_cast<uint8_t>(u));
    }
    running += f.StringLength;
  }
  // A limit exceeded above raises before this point, leaving the stream untouched.
  aStream.WriteBuffer(table.data(), table.size());
  aStream.Seek(0, TSeekOrigin::soEnd);  // a longer stream is left at its end
}

// Relabels the list in place, and does nothing if the source pair is missing. It does not merge
// with a list that already has the destination encoding.
void TTableName::ChangePlatform(int aPlatformID, int aSourcePlatformSpecificEncodingID,
                                uint16_t aDestPlatformSpecificEncodingID) {
  if (TNamePlatformList* p = GetPlatform(aPlatformID, aSourcePlatformSpecificEncodingID))
    p->PlatformSpecificEncodingID = aDestPlatformSpecificEncodingID;
}

// Tidies up after deletions, which leave emptied language lists behind. Platform lists remain even
// when they end up empty.
void TTableName::RemoveEmptyLanguageLists() {
  for (const auto& p : NameList.NamePlatformList)
    std::erase_if(p->NameLanguageList, [](const auto& l) { return l->GetCount() == 0; });
}

void TTableName::FillSingleNameList(TSingleNameList& aSingleNameList, uint16_t aNameID, bool aIsSymbol) const {
  // Order of choice: the Windows list of encoding 0 for symbol fonts or 1 otherwise, if it has the
  // name in US English; the Macintosh list, if it has it in language 0; the first Windows list
  // with the name in any language; then the first other list. All entries come from that single
  // platform.
  const TNamePlatformList* chosen = nullptr;
  const TNamePlatformList* windows = GetPlatform(kWindows, aIsSymbol ? 0 : 1);
  const TNamePlatformList* mac = GetPlatform(kMacintosh, 0);
  std::string dummy;
  if (windows && windows->GetNameStringEx(kWindowsDefaultLanguage, aNameID, dummy)) {
    chosen = windows;
  } else if (mac && mac->GetNameStringEx(kMacintoshDefaultLanguage, aNameID, dummy)) {
    chosen = mac;
  } else {
    for (const auto& p : NameList.NamePlatformList)
      if (!chosen && p->PlatformID == kWindows && p->ContainsNameId(aNameID)) chosen = p.get();
    for (const auto& p : NameList.NamePlatformList)
      if (!chosen && p->PlatformID != kWindows && p->ContainsNameId(aNameID)) chosen = p.get();
  }
  if (!chosen) return;
  for (const auto& l : chosen->NameLanguageList) {
    std::string text;
    if (!l->GetNameString(aNameID, text)) continue;
    // Language IDs of other platforms are not Windows ones, so their texts are filed under
    // DefaultNameLanguage.
    aSingleNameList.ForceName(chosen->PlatformID == kWindows ? l->LanguageID : DefaultNameLanguage, text);
  }
}

std::string TTableName::GetBestNameString(bool aIsSymbol, uint16_t aNameID) const {
  std::string text;
  if (const TNamePlatformList* w = GetPlatform(kWindows, aIsSymbol ? 0 : 1))
    if (w->GetNameStringEx(kWindowsDefaultLanguage, aNameID, text)) return text;
  if (const TNamePlatformList* m = GetPlatform(kMacintosh, 0))
    if (m->GetNameStringEx(kMacintoshDefaultLanguage, aNameID, text)) return text;
  // Searches either the Windows lists or all the others, and leaves the first hit in text,
  // whatever its language.
  const auto firstIn = [&](bool aWindows) {
    for (const auto& p : NameList.NamePlatformList) {
      if ((p->PlatformID == kWindows) != aWindows) continue;
      for (const auto& l : p->NameLanguageList)
        if (l->GetNameString(aNameID, text)) return true;
    }
    return false;
  };
  if (firstIn(true)) return text;
  // IDs 18 and 20 are kept out of this last search, though the Macintosh look-up above still
  // serves them. An empty result can mean a missing name or a stored empty one.
  if (aNameID != 18 && aNameID != 20 && firstIn(false)) return text;
  return {};
}

// Tries the wanted pair, then the preferred pairs from left to right, then the first list of the
// table. Returns null for a table without platforms. A negative platform matches no list and so
// goes straight to the preferences.
const TNamePlatformList* TTableName::ChoosePlatform(int aPrefPlatformID, int aPrefPlatformSpecificEncodingID) const {
  if (const TNamePlatformList* p = GetPlatform(aPrefPlatformID, aPrefPlatformSpecificEncodingID)) return p;
  static constexpr std::pair<int, int> kPreferred[] = {{3, 1}, {3, 10}, {3, 0}, {3, 2}, {3, 3},
                                                       {3, 4}, {3, 5},  {3, 6}, {1, 0}};
  for (auto [platform, encoding] : kPreferred)
    if (const TNamePlatformList* p = GetPlatform(platform, encoding)) return p;
  return NameList.GetCount() > 0 ? &NameList.Get(0) : nullptr;
}

TAdditionalFontNameInfo TTableName::GetAdditionalFontNameInfoEx(int aPrefPlatformID,
                                                                int aPrefPlatformSpecificEncodingID) const {
  TAdditionalFontNameInfo info;
  const TNamePlatformList* p = ChoosePlatform(aPrefPlatformID, aPrefPlatformSpecificEncodingID);
  if (!p) return info;
  // A platform with a single language is read in that language whatever it is; with several, US
  // English is used. There is no fallback for single texts: a name missing in that language leaves
  // its member empty.
  const uint16_t language = p->GetCount() == 1 ? p->Get(0).LanguageID : kWindowsDefaultLanguage;
  const std::pair<uint16_t, std::string*> ids[] = {
      {16, &info.PreferredFamily},    {17, &info.PreferredSubfamily}, {3, &info.UniqueFontIdentifier},
      {0, &info.Copyright},           {7, &info.Trademark},           {5, &info.VersionString},
      {10, &info.Description},        {8, &info.FontManufacturerName}, {11, &info.FontVendorLink},
      {9, &info.FontDesigner},        {12, &info.FontDesignerLink},   {13, &info.LicenseAgreement},
      {14, &info.LicenseAgreementLink}};
  for (auto [id, target] : ids) p->GetNameStringEx(language, id, *target);
  return info;
}

void TTableName::AddFontNameInfo(TGeneralFontInfoItem& aItem, int aPrefPlatformID,
                                 int aPrefPlatformSpecificEncodingID) const {
  const TNamePlatformList* chosen = ChoosePlatform(aPrefPlatformID, aPrefPlatformSpecificEncodingID);
  if (!chosen) return;
  struct TFound {
    std::string Text;
    bool Found = false;
  };
  TFound full, family, style, typoFamily, typoStyle, windowsFull, postScript;
  // Fills a target once; later calls cannot replace it, so the order of the calls sets the
  // priority.
  const auto take = [](const TNameLanguageList& l, uint16_t aID, TFound& aTarget) {
    if (!aTarget.Found) aTarget.Found = l.GetNameString(aID, aTarget.Text);
  };
  // Each text still missing is taken from the first language that has it.
  const auto scan = [&](const TNamePlatformList& p) {
    for (const auto& l : p.NameLanguageList) {
      take(*l, 4, full);
      take(*l, 1, family);
      take(*l, 2, style);
      take(*l, 16, typoFamily);
      take(*l, 17, typoStyle);
      take(*l, 4, windowsFull);
    }
  };
  // The typographic names 16 and 17 are left out, so their absence alone does not start a wider
  // scan. A scan started for another reason still picks them up.
  const auto allFound = [&] { return windowsFull.Found && full.Found && family.Found && style.Found; };
  if (chosen->PlatformID == kWindows) {
    if (const TNameLanguageList* l = chosen->GetNameLanguageList(kWindowsDefaultLanguage)) {
      if (l->GetNameString(4, full.Text)) {
        full.Found = windowsFull.Found = true;
        windowsFull.Text = full.Text;
      } else {
        // Without a full name in US English, one is composed: "Arial" and "Bold" give "Arial
        // Bold". windowsFull stays unset, so the scan below still looks for a real ID 4 in other
        // languages and on the Macintosh platform.
        std::string f, s;
        if (l->GetNameString(1, f) && l->GetNameString(2, s)) {
          full.Text = f + " " + s;
          full.Found = true;
        }
      }
      take(*l, 1, family);
      take(*l, 2, style);
      take(*l, 16, typoFamily);
      take(*l, 17, typoStyle);
      take(*l, 6, postScript);
    }
    if (!allFound()) {
      scan(*chosen);
      if (const TNamePlatformList* mac = GetPlatform(kMacintosh, 0)) scan(*mac);
    }
  } else {
    // Takes every platform in table order, not just the chosen one. The PostScript name is not
    // looked up on this path.
    for (const auto& p : NameList.NamePlatformList) scan(*p);
  }
  // Just the texts that were found are passed on, so the item keeps its existing values for the
  // others.
  if (full.Found) aItem.SetFullFontName(full.Text);
  if (family.Found) aItem.SetFontFamilyName(family.Text);
  if (style.Found) aItem.SetFontStyle(style.Text);
  if (typoFamily.Found) aItem.SetPreferredFontFamilyName(typoFamily.Text);
  if (typoStyle.Found) aItem.SetPreferredFontStyle(typoStyle.Text);
  if (windowsFull.Found) aItem.SetFullFontNameKnownByWindows(windowsFull.Text);
  // For CFF fonts the PostScript name replaces the full name set just above, so this has to come
  // last.
  if (aItem.FVFontType == TFontDataType::fdtOpenTypeCFF && postScript.Found)
    aItem.SetFullFontNameKnownByWindows(postScript.Text);
}

}  // namespace vf
