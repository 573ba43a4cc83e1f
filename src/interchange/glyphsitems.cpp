/*
 * Keeps parsed source text as a tree of keyed items and converts that text to numbers, tags,
 * colours, dates or coordinates when a reader asks for it, so a malformed value raises at the read
 * and not while the tree is built. AddChild constructs each item in an arena and hands the child a
 * pointer to the same arena, so a whole subtree shares one store. Arena memory is not freed item
 * by item, so destructors are run by hand and must finish before the store is released. Lookups go
 * through TGlyphsItems::Find, and both finding an item and reading its value set its found mark.
 */
#include "interchange/glyphsitems.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "featurecode/fea/featokens.h"
#include "featurecode/parsererrors.h"
#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "foundation/datetime.h"
#include "foundation/format.h"
#include "foundation/integerlist.h"
#include "interchange/glyphstokens.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

std::string_view GlyphsTrimmedView(std::string_view aText) {
  size_t b = 0, e = aText.size();
  while (b < e && (aText[b] == ' ' || aText[b] == '\t' || aText[b] == '\r' || aText[b] == '\n')) ++b;
  while (e > b && (aText[e - 1] == ' ' || aText[e - 1] == '\t' || aText[e - 1] == '\r' || aText[e - 1] == '\n')) --e;
  return aText.substr(b, e - b);
}

// A number with '.' as the decimal separator, blanks around it ignored.
bool GlyphsParseFloat(std::string_view aText, double& aValue) {
  std::string_view t = GlyphsTrimmedView(aText);
  // std::from_chars takes a minus sign but no plus sign, so a leading plus is dropped first:
  // "+12.5" is read as 12.5.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The end test refuses trailing text such as "12abc", and the finite test is needed because
  // from_chars also reads "inf" and "nan". aValue is left untouched on failure.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
  aValue = v;
  return true;
}

[[noreturn]] void GlyphsRaiseNotInteger(const std::string& aText) {
  throw EConvertError(SafeFormat("'%s' is not a valid integer value", {ShortTokenText(aText)}));
}

[[noreturn]] void GlyphsRaiseNotFloat(const std::string& aText) {
  throw EConvertError(SafeFormat("'%s' is not a valid floating point value", {ShortTokenText(aText)}));
}

int32_t GlyphsToInteger(const std::string& aText) {
  int32_t v = 0;
  if (!TryStrToInt(aText, v)) GlyphsRaiseNotInteger(aText);
  return v;
}

double GlyphsToFloat(const std::string& aText) {
  double v = 0;
  if (!GlyphsParseFloat(aText, v)) GlyphsRaiseNotFloat(aText);
  return v;
}

// A coordinate kept in single precision; beyond its range is no font's.
float GlyphsToSingle(double aValue, const std::string& aText) {
  // The limit is tested on the double, before narrowing. Exactly 1e9 still passes, with either
  // sign.
  if (std::fabs(aValue) > kMaxGlyphsCoordinate) GlyphsRaiseNotFloat(aText);
  return static_cast<float>(aValue);
}

}  // namespace

// --- TGlyphsItem

TGlyphsItem::TGlyphsItem(TGlyphsItems* aParent) : fParent(aParent) {}

// TGlyphsItems has no destructor of its own, so without this call the children's destructors would
// not run and the strings they own would leak. It also has to happen here because fOwnStore is
// destroyed as a member right after this body.
TGlyphsItem::~TGlyphsItem() {
  // The children go before the store that may hold them.
  fChildren.Clear();
}

TGlyphsItems& TGlyphsItem::Children() { return fChildren; }

const TGlyphsItems& TGlyphsItem::Children() const { return fChildren; }

int TGlyphsItem::ChildCount() const { return fChildren.Count(); }

TGlyphsItemStore& TGlyphsItem::Store() {
  // An item made by AddChild already points at its owner's store, so this creates one only for a
  // root, at its first child.
  if (!fStore) OwnStore();
  return *fStore;
}

void TGlyphsItem::OwnStore() {
  // A second call changes nothing, but the first one destroys the children already present,
  // because they live in the previous store. Call it before filling the item.
  if (fOwnStore) return;
  fChildren.Clear();
  // Blocks that grow from 64 KB: a glyph's subtree takes some hundred.
  fOwnStore = std::make_unique<TGlyphsItemStore>(size_t{64} << 10);
  // AddChild passes this pointer on, so everything added below from here lands in the new store.
  fStore = fOwnStore.get();
}

const std::string& TGlyphsItem::Value() {
  fFound = true;
  return fValue;
}

std::string TGlyphsItem::Debug() const { return fLine > 0 ? Format("(%d, %d) ", {fLine, fCol}) : std::string(); }

std::string TGlyphsItem::Info() const {
  // Reads fValue directly, since going through Value() would mark the item found merely by
  // describing it.
  std::string info = (fFound ? "[#] " : "") + Debug() + " " + fKey + "-> " + ShortTokenText(fValue);
  return info;
}

// Climbs from the item to the list that holds it and on to that list's owner. The root contributes
// an empty path, so for root, "a" and "b" nested in that order the result is "a -> b".
std::string TGlyphsItem::Path() const {
  if (!fParent) return {};
  const TGlyphsItem* owner = fParent->Parent();
  const std::string ownerPath = owner ? owner->Path() : std::string();
  return ownerPath.empty() ? fKey : ownerPath + " -> " + fKey;
}

void TGlyphsItem::Clear() {
  // Has to come before the release: it runs destructors on objects inside the arena and drops the
  // pointer array, which lives there too.
  fChildren.Clear();
  // The whole subtree was in the own store.
  if (fOwnStore) fOwnStore->release();
}

TGlyphsItem& TGlyphsItem::AddChild(std::string aKey, const TGlyphsToken* aToken) {
  TGlyphsItemStore& store = Store();
  // Placement new in the arena: the item must not be deleted, and TGlyphsItems::Clear runs its
  // destructor. The returned reference survives later additions, because a growing list moves its
  // pointers and not the items.
  auto* item = new (store.allocate(sizeof(TGlyphsItem), alignof(TGlyphsItem))) TGlyphsItem(&fChildren);
  item->fStore = &store;
  item->fKey = std::move(aKey);
  if (aToken) {
    item->fLine = aToken->Line();
    item->fCol = static_cast<int32_t>(aToken->Col());
  }
  return fChildren.Add(item, store);
}

int32_t TGlyphsItem::ValueAsInteger() { return GlyphsToInteger(Value()); }

// Only empty text gives 0; other text that is not an integer still raises.
int32_t TGlyphsItem::ValueAsIntegerDef() { return Value().empty() ? 0 : GlyphsToInteger(fValue); }

bool TGlyphsItem::TryValueAsInteger(int32_t& aValue) { return TryStrToInt(Value(), aValue); }

int32_t TGlyphsItem::ValueAsHex() {
  const std::string& text = Value();
  uint32_t v = 0;
  // Parsing as unsigned refuses a minus sign, and the end test refuses "0x41", where parsing stops
  // at the x. "7FFFFFFF" is the largest value accepted; "80000000" would not fit int32_t and
  // raises.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
      v > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    GlyphsRaiseNotInteger(text);
  return static_cast<int32_t>(v);
}

double TGlyphsItem::ValueAsFloat() { return GlyphsToFloat(Value()); }

bool TGlyphsItem::TryValueAsFloat(double& aValue) { return GlyphsParseFloat(Value(), aValue); }

int32_t TGlyphsItem::ValueAsRounded() {
  // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The range is tested before the
  // cast because converting a double outside int32_t is undefined.
  const double rounded = std::nearbyint(ValueAsFloat());
  if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max())
    GlyphsRaiseNotInteger(fValue);
  return static_cast<int32_t>(rounded);
}

bool TGlyphsItem::ValueAsBoolean() { return Value() == "1"; }

TTag TGlyphsItem::ValueAsTag() { return StringToTag(Value()); }

TTag TGlyphsItem::KeyAsTag() { return StringToTag(fKey); }

double TGlyphsItem::KeyAsFloat() { return GlyphsToFloat(fKey); }

uint32_t TGlyphsItem::ValueAsBits() {
  fFound = true;
  uint32_t bits = 0;
  for (const auto& child : Children()) {
    const int32_t bit = child->ValueAsInteger();
    // Children 0 and 5 give 0x21. The range test also keeps the shift defined, as shifting a
    // 32-bit value by 32 or more is not.
    if (bit >= 0 && bit < 32) bits |= 1u << bit;
  }
  return bits;
}

TAlphaColor TGlyphsItem::ValueAsColor() {
  fFound = true;
  const int n = ChildCount();
  if (n != 2 && n != 4) return 0xFF000000u;
  uint32_t c[4];
  // Only the low byte of each component is kept, so it cannot spill into its neighbours when
  // shifted. Grey 128 with alpha 255 becomes 0xFF808080.
  for (int i = 0; i < n; ++i) c[i] = static_cast<uint32_t>(fChildren[i].ValueAsInteger()) & 0xFF;
  if (n == 2) return c[1] << 24 | c[0] << 16 | c[0] << 8 | c[0];
  return c[3] << 24 | c[0] << 16 | c[1] << 8 | c[2];
}

int64_t TGlyphsItem::ValueAsDate() {
  const std::string& text = Value();
  TDateTime value = 0;
  if (!TryTextToDateTime(text, '-', true, value))
    throw EConvertError(SafeFormat("'%s' is not a valid date and time", {ShortTokenText(text)}));
  return DateTimeToLongDateTime(value);
}

std::string TGlyphsItem::ValueAsMetric(const std::string&, bool) {
  fFound = true;
  return {};
}

std::string TGlyphsItem::ValueUncurled() {
  const std::string& text = Value();
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') return text.substr(1, text.size() - 2);
  return {};
}

TPanose TGlyphsItem::AsPanose() {
  fFound = true;
  TPanose panose;
  if (ChildCount() < 10) return panose;
  // Child i goes to the field at position i, so the order of this table is the order of the source
  // list. Children after the tenth are ignored.
  uint8_t* bytes[10] = {&panose.FamilyType, &panose.SerifStyle, &panose.Weight,          &panose.Proportion,
                        &panose.Contrast,   &panose.StrokeVariation, &panose.ArmStyle, &panose.Letterform,
                        &panose.Midline,    &panose.XHeight};
  for (int i = 0; i < 10; ++i) *bytes[i] = static_cast<uint8_t>(fChildren[i].ValueAsInteger());
  return panose;
}

bool TGlyphsItem::TryValueAsCoordinates(const TVariationAxes& aVariationAxes, TVarCoordinates& aCoordinates) {
  fFound = true;
  aCoordinates.Clear();
  for (const auto& child : Children()) aCoordinates.Add(GlyphsToSingle(child->ValueAsFloat(), child->fValue));
  if (aCoordinates.Count() == aVariationAxes.Used()) return true;
  // The values gathered so far are replaced, so a caller that ignores the false result still holds
  // one coordinate per used axis. A child that is not a number raises instead of returning false.
  aVariationAxes.ZeroCoordinates(aCoordinates);
  return false;
}

// --- TGlyphsItems

TExceptionClass TGlyphsItems::ExceptionClass() const { return ExceptionClassOf<EInternalParserError>(); }

TGlyphsItem& TGlyphsItems::operator[](int aIndex) const {
  if (aIndex < 0 || static_cast<uint32_t>(aIndex) >= fCount)
    throw std::out_of_range(SafeFormat("Item index %d out of range 0..%d", {aIndex, Count() - 1}));
  return *fItems[aIndex];
}

void TGlyphsItems::Clear() {
  // Items placed in a store: their destructors run, their memory stays.
  for (uint32_t i = 0; i < fCount; ++i) fItems[i]->~TGlyphsItem();
  fItems = nullptr;
  fCount = fCapacity = 0;
}

TGlyphsItem& TGlyphsItems::Add(TGlyphsItem* aItem, TGlyphsItemStore& aStore) {
  if (fCount == fCapacity) {
    // Capacity runs 4, 8, 16 and so on. The old array stays behind in the arena, and doubling
    // keeps that waste below the size of the current array: 4 + 8 is less than 16.
    const uint32_t capacity = fCapacity < 4 ? 4 : fCapacity * 2;
    auto** items = static_cast<TGlyphsItem**>(aStore.allocate(capacity * sizeof(TGlyphsItem*), alignof(TGlyphsItem*)));
    if (fCount > 0) std::memcpy(items, fItems, fCount * sizeof(TGlyphsItem*));
    fItems = items;
    fCapacity = capacity;
  }
  fItems[fCount++] = aItem;
  return *aItem;
}

bool TGlyphsItems::Find(std::string_view aKey, TGlyphsItem*& aItem) const {
  for (TGlyphsItem* item : *this)
    if (item->Key() == aKey) {
      item->MarkFound();
      aItem = item;
      return true;
    }
  // A failed search resets the caller's pointer, so a variable reused across lookups does not keep
  // the previous match.
  aItem = nullptr;
  return false;
}

TGlyphsItem& TGlyphsItems::Needed(std::string_view aKey) const {
  TGlyphsItem* item = nullptr;
  if (Find(aKey, item)) return *item;
  const std::string path = fParent ? fParent->Path() : std::string();
  // The path is empty when the list belongs to the root, which leads to the shorter message.
  // RaiseError has to leave by exception, as no return follows.
  if (!path.empty()) RaiseError("Key %s not found in %s. (%s)", {std::string(aKey), path, fParent->Info()});
  RaiseError("Key %s not found.", {std::string(aKey)});
}

const std::string& TGlyphsItems::ValueAsText(std::string_view aKey) const { return Needed(aKey).Value(); }

std::string TGlyphsItems::ValueAsTextDef(std::string_view aKey, const std::string& aDefault) const {
  TGlyphsItem* item = nullptr;
  return Find(aKey, item) ? item->Value() : aDefault;
}

TTag TGlyphsItems::ValueAsTag(std::string_view aKey) const { return Needed(aKey).ValueAsTag(); }

int32_t TGlyphsItems::ValueAsInteger(std::string_view aKey) const { return Needed(aKey).ValueAsInteger(); }

int32_t TGlyphsItems::ValueAsIntegerDef(std::string_view aKey, int32_t aDefault) const {
  TGlyphsItem* item = nullptr;
  // The default covers a missing key only; a key that is present with a malformed value still
  // raises.
  return Find(aKey, item) ? item->ValueAsInteger() : aDefault;
}

bool TGlyphsItems::ValueAsCoordinates(std::string_view aKey, const TVariationAxes& aVariationAxes,
                                      TVarCoordinates& aCoordinates) const {
  TGlyphsItem* item = nullptr;
  if (Find(aKey, item)) return item->TryValueAsCoordinates(aVariationAxes, aCoordinates);
  aCoordinates.Clear();
  // Here i counts used axes, so three of them give 100, 100, 0. A missing key counts as success.
  for (int i = 0; i < aVariationAxes.Used(); ++i) aCoordinates.Add(i < 2 ? 100.0f : 0.0f);
  return true;
}

}  // namespace vf
