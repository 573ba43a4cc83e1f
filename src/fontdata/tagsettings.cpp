/*
 * Keeps a list of coloured, described tags and the small objects that refer to it. A tag object
 * holds a type and one number, which is either a colour of its own or a position in the list; it
 * resolves the position through the list each time its colour is asked for. Changing the order of
 * the list therefore changes what stored positions mean. Both parts have a binary form whose reads
 * and writes must stay in the same order.
 */
#include "fontdata/tagsettings.h"

#include <iterator>
#include <string>
#include <utility>

#include "fontdata/streamprimitives.h"
#include "foundation/colorhelpers.h"
#include "foundation/exceptions.h"
#include "foundation/stream.h"

namespace vf {

namespace {

constexpr TTagRecord kDefaultTags[] = {
    {0xFFFF6666, "Important"}, {0xFFFFC066, "Incomplete"}, {0xFF99FF9A, "Completed"},
    {0xFFCD99FF, "Review"},    {0xFF99FEFF, "Workspace"},
};

constexpr TTagRecord kGlyphsLabelColors[] = {
    {0xFFE1683F, "Red"},        {0xFFFDB149, "Orange"},     {0xFFB8955C, "Brown"},  {0xFFF9EB33, "Yellow"},
    {0xFFBCF581, "Light Green"}, {0xFF3BA73B, "Dark Green"}, {0xFF3FADFB, "Cyan"},   {0xFF335CE6, "Blue"},
    {0xFF9945D4, "Purple"},     {0xFFFB7DBC, "Pink"},       {0xFFCCCCCC, "Light Gray"}, {0xFF666666, "Dark Gray"},
};

// Puts red in the low byte, the reverse of the 0xAARRGGBB constants above, so an alpha colour must
// have red and blue swapped before it is compared with these entries.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }

// The order matters: NearestColorName keeps the last entry within reach, so a later name wins
// where two colours lie close together.
constexpr TColorEntry kColorNames[] = {
    {Rgb(0xFF, 0x99, 0x99), "Red"},        {Rgb(0x9A, 0x99, 0xFF), "Blue"},      {Rgb(0x9A, 0xFF, 0x99), "Light Green"},
    {Rgb(0xFF, 0x99, 0xCD), "Orchid"},     {Rgb(0x99, 0xFF, 0xFF), "Cyan"},      {Rgb(0x99, 0xCD, 0xFF), "Cyan"},
    {Rgb(0xFF, 0x99, 0xFD), "Magenta"},    {Rgb(0xFF, 0xFE, 0x99), "Yellow"},    {Rgb(0xFF, 0xCC, 0x99), "Orange"},
    {Rgb(0xCD, 0xFF, 0x99), "Sulu"},       {Rgb(0x99, 0xFF, 0xCD), "Aquamarine"}, {Rgb(0xFF, 0x99, 0xCC), "Rose"},
    {Rgb(0xF7, 0xFF, 0x00), "Yellow"},     {Rgb(0x80, 0x17, 0xC9), "Purple"},    {Rgb(0xFA, 0x5C, 0xAB), "Pink"},
    {Rgb(0xAB, 0xF2, 0x61), "Green"},      {Rgb(0x40, 0x40, 0x40), "Dark Gray"},
};

constexpr double kNearColorDistance = 32;

}  // namespace

// --- TTagEntry

int TTagEntry::DefaultIndex() const {
  // Matches by colour alone, so a default tag with a changed description still counts as default;
  // -1 means no default has this colour.
  int result = -1;
  for (size_t i = 0; i < std::size(kDefaultTags); ++i)
    if (kDefaultTags[i].TagColor == fTagColor) result = static_cast<int>(i);
  return result;
}

// --- TTagSettings

TTagSettings::TTagSettings() { Reset(); }

void TTagSettings::Fill(const TTagRecord* aFirst, const TTagRecord* aLast) {
  // Destroys the old entries, so references obtained from AddTag before this call are no longer
  // valid.
  fItems.clear();
  for (const TTagRecord* r = aFirst; r != aLast; ++r) {
    TTagEntry& e = AddTag();
    e.fTagColor = r->TagColor;
    e.fTagDescription = r->TagDescription;
  }
}

void TTagSettings::Reset() { Fill(std::begin(kDefaultTags), std::end(kDefaultTags)); }

void TTagSettings::InitGlyphs() { Fill(std::begin(kGlyphsLabelColors), std::end(kGlyphsLabelColors)); }

TTagEntry& TTagSettings::AddTag() {
  // Each entry has its own allocation, so the returned reference stays valid when the vector
  // grows, until that entry is removed.
  fItems.push_back(std::make_unique<TTagEntry>());
  return *fItems.back();
}

namespace {
void CheckTagIndex(const TTagSettings& aTags, int aIndex) {
  if (!aTags.ValidIndex(aIndex)) throw EListError("List index out of bounds (" + std::to_string(aIndex) + ")");
}
}  // namespace

void TTagSettings::Delete(int aIndex) {
  CheckTagIndex(*this, aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

void TTagSettings::Exchange(int aIndex1, int aIndex2) {
  CheckTagIndex(*this, aIndex1);
  CheckTagIndex(*this, aIndex2);
  std::swap(fItems[static_cast<size_t>(aIndex1)], fItems[static_cast<size_t>(aIndex2)]);
}

// Returns the position of the first tag with exactly this colour, or appends one and returns its
// position.
int TTagSettings::ForceColor(TAlphaColor aColor) {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)]->fTagColor == aColor) return i;
  const int index = Count();
  std::string name = NearestColorName(aColor);
  // The number is the zero-based position: with five tags present, the new one becomes "Tag 5".
  if (name.empty()) name = "Tag " + std::to_string(index);
  TTagEntry& e = AddTag();
  e.fTagColor = aColor;
  e.fTagDescription = std::move(name);
  return index;
}

TAlphaColor TTagSettings::TagColor(int aTagIndex) const {
  return ValidIndex(aTagIndex) ? fItems[static_cast<size_t>(aTagIndex)]->fTagColor : 0;
}

void TTagSettings::Assign(const TTagSettings& aSettings) {
  if (&aSettings != this) {
    // The copies are completed before the old list is replaced, so an exception while copying
    // leaves this list as it was.
    std::vector<std::unique_ptr<TTagEntry>> copies;
    copies.reserve(aSettings.fItems.size());
    for (const auto& src : aSettings.fItems) {
      auto e = std::make_unique<TTagEntry>();
      e->fTagColor = src->fTagColor;
      e->fTagDescription = src->fTagDescription;
      copies.push_back(std::move(e));
    }
    fItems = std::move(copies);
  }
  // Runs for self-assignment too, where only the copying is skipped.
  if (fOnChange) fOnChange(*this);
}

// Adding, deleting, exchanging and loading do not update fItemIndex, so call this afterwards
// wherever the stored positions are needed.
void TTagSettings::RebuildIds() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fItemIndex = static_cast<int32_t>(i);
}

void TTagSettings::LoadFromStream(TStream& aStream) {
  fItems.clear();
  // Another version leaves the list empty, with only the version number consumed.
  if (ReadInteger(aStream) != kStreamVersion) return;
  // The limit is tested before memory is reserved: a count of 3 needs at least 24 remaining bytes.
  // The product is formed in 64 bits so that a huge count cannot overflow.
  const int32_t count = ReadInteger(aStream);
  // Each tag takes at least its colour and the length of its description.
  if (count < 0 || static_cast<int64_t>(count) * 8 > aStream.Remaining()) TStream::RaiseReadError();
  // Entries are gathered aside, so a read error halfway leaves the list empty instead of partly
  // filled.
  std::vector<std::unique_ptr<TTagEntry>> items;
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    auto e = std::make_unique<TTagEntry>();
    e->fTagColor = ReadAlphaColor(aStream);
    e->fTagDescription = ReadUnicodeString(aStream);
    items.push_back(std::move(e));
  }
  fItems = std::move(items);
}

void TTagSettings::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, kStreamVersion);
  WriteInteger(aStream, Count());
  for (const auto& e : fItems) {
    WriteAlphaColor(aStream, e->fTagColor);
    WriteUnicodeString(aStream, e->fTagDescription);
  }
}

// --- TTagObject

TAlphaColor TTagObject::GetTagColor() const {
  switch (fTagType) {
    case TTagType::ttCustom: return fTagData;
    case TTagType::ttIndex: return fTags ? fTags->TagColor(static_cast<int>(fTagData)) : 0;
    default: return 0;
  }
}

int32_t TTagObject::GetTagIndex() const {
  return fTagType == TTagType::ttIndex ? static_cast<int32_t>(fTagData) : -1;
}

// A position outside the list, or a missing list, resolves to colour 0 and so counts as not
// available.
bool TTagObject::GetAvailable() const { return fTagType != TTagType::ttNone && GetTagColor() != 0; }

void TTagObject::Changed() {
  if (fOnChange) fOnChange(*this);
}

void TTagObject::SetTagType(TTagType aValue) {
  if (aValue == fTagType) return;
  fTagType = aValue;
  Changed();
}

void TTagObject::SetTagData(uint32_t aValue) {
  if (aValue == fTagData) return;
  fTagData = aValue;
  Changed();
}

void TTagObject::SetTagColor(TAlphaColor aValue) {
  // Type and data each report their own change, so one call can run the handler twice, or not at
  // all if nothing differs.
  SetTagType(TTagType::ttCustom);
  SetTagData(aValue);
}

void TTagObject::SetTagIndex(int32_t aValue) {
  if (aValue < 0) {
    // The data keeps its old value; only the type marks the tag as absent.
    SetTagType(TTagType::ttNone);
    return;
  }
  SetTagType(TTagType::ttIndex);
  SetTagData(static_cast<uint32_t>(aValue));
}

void TTagObject::Assign(const TTagObject& aSource) {
  if (aSource.fTagType == fTagType && aSource.fTagData == fTagData) return;
  // Both parts are set before the single notification, so the handler sees the complete new state.
  // The handler and the list reference are not copied.
  fTagType = aSource.fTagType;
  fTagData = aSource.fTagData;
  Changed();
}

bool TTagObject::EqualsEx(const TTagObject& aTagObject) const {
  if (fTagType != aTagObject.fTagType) return false;
  if (fTagType == TTagType::ttNone) return true;
  return fTagType == TTagType::ttIndex && fTagData == aTagObject.fTagData;
}

void TTagObject::LoadFromStream(TStream& aStream) {
  // Both fields are read before the type is tested, so an invalid type raises with this object
  // unchanged and the six bytes consumed.
  const uint16_t type = ReadWord(aStream);
  const uint32_t data = ReadCardinal(aStream);
  if (type > static_cast<uint16_t>(TTagType::ttIndex))
    throw FontException(SafeFormat("Invalid tag type %d", {type}));
  SetTagType(static_cast<TTagType>(type));
  SetTagData(data);
}

void TTagObject::SaveToStream(TStream& aStream) const {
  WriteWord(aStream, static_cast<uint16_t>(fTagType));
  WriteCardinal(aStream, fTagData);
}

// --- free functions

bool FindGlyphsColorIndex(TAlphaColor aColor, int& aIndex) {
  for (size_t i = 0; i < std::size(kGlyphsLabelColors); ++i)
    if (kGlyphsLabelColors[i].TagColor == aColor) {
      aIndex = static_cast<int>(i);
      return true;
    }
  // The index is written on failure as well, so callers must not expect their earlier value to
  // survive.
  aIndex = -1;
  return false;
}

std::string NearestColorName(TAlphaColor aColor) {
  // Brings the colour into the byte order of the name table, red lowest.
  const uint32_t rgb = SwapRedBlue(aColor);
  std::string result;
  for (const TColorEntry& c : kColorNames)
    if (ColorDistance(c.Color, rgb) <= kNearColorDistance) result = c.Name;
  // Empty when no entry lies within the distance; ForceColor then makes up a numbered name.
  return result;
}

}  // namespace vf
