/*
 * Keeps a list of 32-bit integers with checked indices, a grid that can tolerate access beyond its
 * edges, and the integer parser the list uses for text. Put, Add, Insert and Delete change fItems
 * first and then call the virtual Notify, so an override sees the new contents. The two loaders
 * clear the list, fill it in one go and notify once for the new values. Grid cells inside the
 * bounds are handled in the header; only the others reach Tolerated, which accepts them or raises.
 */
#include "foundation/integerlist.h"

#include <algorithm>

#include "foundation/stream.h"
#include "foundation/textconv.h"

namespace vf {

// Accepts 0 to Count() - 1, so an empty list has no valid index and First and Last raise on it.
size_t TIntegerList::CheckIndex(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count())
    throw EArgumentOutOfRangeException("Argument out of range (index " + std::to_string(aIndex) + ")");
  return static_cast<size_t>(aIndex);
}

void TIntegerList::Put(int aIndex, int32_t aValue) {
  fItems[CheckIndex(aIndex)] = aValue;
  Notify();
}

int TIntegerList::Add(int32_t aValue) {
  fItems.push_back(aValue);
  Notify();
  return Count() - 1;
}

void TIntegerList::Insert(int aIndex, int32_t aValue) {
  // Count() itself is allowed here, unlike in CheckIndex, and appends.
  if (aIndex < 0 || aIndex > Count())
    throw EArgumentOutOfRangeException("Argument out of range (index " + std::to_string(aIndex) + ")");
  fItems.insert(fItems.begin() + aIndex, aValue);
  Notify();
}

void TIntegerList::Delete(int aIndex) {
  fItems.erase(fItems.begin() + static_cast<std::ptrdiff_t>(CheckIndex(aIndex)));
  Notify();
}

void TIntegerList::Clear() {
  // Clearing an empty list is no change and does not notify.
  if (fItems.empty()) return;
  fItems.clear();
  Notify();
}

int TIntegerList::IndexOf(int32_t aValue) const {
  auto it = std::find(fItems.begin(), fItems.end(), aValue);
  return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TIntegerList::Sort() { std::sort(fItems.begin(), fItems.end()); }

void TIntegerList::Assign(const TIntegerList& aList) {
  if (&aList == this) return;
  // Taken before the copy, while the old contents are still known. Only empty onto empty stays
  // silent; equal contents still notify.
  const bool touched = !fItems.empty() || !aList.fItems.empty();
  fItems = aList.fItems;
  if (touched) Notify();
}

void TIntegerList::Swap(int aIndex1, int aIndex2) {
  // Both indices are checked before the first Put, so a bad second one leaves the list as it was.
  // Each Put notifies: swapping the ends of 3, 7 shows an override 7, 7 and then 7, 3.
  CheckIndex(aIndex1);
  CheckIndex(aIndex2);
  const int32_t a = fItems[aIndex1];
  Put(aIndex1, fItems[aIndex2]);
  Put(aIndex2, a);
}

void TIntegerList::AddUnique(int32_t aValue) {
  if (IndexOf(aValue) < 0) Add(aValue);
}

// An empty list answers true.
bool TIntegerList::AllZero() const {
  return std::all_of(fItems.begin(), fItems.end(), [](int32_t v) { return v == 0; });
}

void TIntegerList::LoadFromStream(TStream& aStream) {
  // Cleared before reading, so a failed load leaves the list empty and not with its old values. A
  // count of 0 or less also ends with an empty list.
  Clear();
  int32_t count = 0;
  aStream.ReadBuffer(&count, 4);
  if (count <= 0) return;
  // Never trust the count further than the bytes that are there.
  if (static_cast<int64_t>(count) * 4 > aStream.Remaining()) TStream::RaiseReadError();
  // Read into a local vector first, so that a read that raises leaves no half-filled list.
  std::vector<int32_t> values(static_cast<size_t>(count));
  aStream.ReadBuffer(values.data(), values.size() * 4);
  fItems = std::move(values);
  Notify();
}

void TIntegerList::SaveToStream(TStream& aStream) const {
  const int32_t count = Count();
  aStream.WriteBuffer(&count, 4);
  if (count > 0) aStream.WriteBuffer(fItems.data(), fItems.size() * 4);
}

std::string TIntegerList::ToCommaSeparated() const {
  std::string out;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(fItems[i]);
  }
  return out;
}

void TIntegerList::FromCommaSeparated(std::string_view aText) {
  Clear();
  if (aText.empty()) return;
  // The delimited-text rules: commas end items, blanks and control characters
  // separate items too, quoted items run to their closing quote, and a
  // trailing comma gives one more empty item.
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = aText.size();
  auto isSpace = [](char c) { return static_cast<uint8_t>(c) <= 0x20; };
  while (i < n && isSpace(aText[i])) ++i;
  // Each round takes one item and the comma after it. In "1,,2" the second round starts on a
  // comma, adds nothing to item and so yields an empty one: the list becomes 1, 0, 2.
  while (i < n) {
    std::string item;
    if (aText[i] == '"') {
      ++i;
      while (i < n) {
        if (aText[i] == '"') {
          // A doubled quote inside quotes stands for one quote character and does not end the
          // item.
          if (i + 1 < n && aText[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += aText[i++];
      }
      while (i < n && aText[i] != ',' && !isSpace(aText[i])) item += aText[i++];
    } else {
      while (i < n && aText[i] != ',' && !isSpace(aText[i])) item += aText[i++];
    }
    items.push_back(item);
    while (i < n && isSpace(aText[i])) ++i;
    // Blanks before the comma were skipped above, so "1 , 2" gives two items and not three.
    if (i < n && aText[i] == ',') {
      ++i;
      if (i >= n) items.emplace_back();  // the trailing comma's empty item
      while (i < n && isSpace(aText[i])) ++i;
    }
  }
  // Text that is not a number becomes 0, which keeps the positions of the items after it. Pushing
  // straight into fItems leaves a single Notify for the whole text.
  for (const auto& item : items) fItems.push_back(StrToIntDef(Trim(item), 0));
  if (!items.empty()) Notify();
}

std::string TIntegerList::ToLogString() const {
  std::string out;
  for (int32_t v : fItems) out += std::to_string(v) + " | ";
  return out;
}

// --- TDynamicIntegerArray

TDynamicIntegerArray::TDynamicIntegerArray(int aRows, int aColumns, int32_t aInitialValue)
    : fRows(std::max(aRows, 0)), fColumns(std::max(aColumns, 0)) {
  // Rows lie one after another. The sizes are widened before multiplying, because the product of
  // two ints may not fit an int.
  fMatrix.assign(static_cast<size_t>(fRows) * static_cast<size_t>(fColumns), aInitialValue);
}

// The border is a ring one cell wide, corners included: in a grid of 3 rows and 4 columns (-1, 4)
// belongs to it and (-1, 5) does not. A cell beyond the ring still passes if
// fAllowOutOfBoundingBox is set.
bool TDynamicIntegerArray::Tolerated(int r, int c) const {
  if (fAllowOneBorderAroundActualArray && (r == -1 || r == fRows || c == -1 || c == fColumns) && r >= -1 &&
      r <= fRows && c >= -1 && c <= fColumns)
    return true;
  const bool outside = r < 0 || r >= fRows || c < 0 || c >= fColumns;
  if (!outside) return false;
  if (fAllowOutOfBoundingBox) return true;
  throw EArgumentOutOfRangeException("Grid cell (" + std::to_string(r) + ", " + std::to_string(c) +
                                     ") is outside the grid");
}

int32_t TDynamicIntegerArray::GetOutside(int r, int c) const {
  // The result can be ignored: only cells outside the grid get here, so the call either returns
  // true or raises.
  Tolerated(r, c);
  return fOutOfBoundingValue;
}

// A write to a tolerated cell is dropped; later reads there still give fOutOfBoundingValue.
void TDynamicIntegerArray::SetOutside(int r, int c, int32_t) { Tolerated(r, c); }

// --- integer text

bool TryStrToInt64(std::string_view s, int64_t& aValue) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  // The sign comes before the base prefix, so "-$10" is -16.
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    v = v * base + d;
    if (v > (1ull << 63)) return false;
  }
  // The negative range reaches one further than the positive one: 9223372036854775808 is valid
  // only with a minus.
  if (!neg && v > static_cast<uint64_t>(INT64_MAX)) return false;
  // Negated while still unsigned, since that value has no positive int64_t counterpart.
  aValue = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

bool TryStrToInt(std::string_view s, int32_t& aValue) {
  int64_t v;
  if (!TryStrToInt64(s, v)) return false;
  // Hexadecimal text may spell the bit pattern of a negative value.
  const bool hex = s.find('$') != std::string_view::npos || s.find('x') != std::string_view::npos ||
                   s.find('X') != std::string_view::npos;
  // "$FFFFFFFF" parses as 4294967295 and becomes -1, while the same number in decimal fails the
  // range check below.
  if (hex && v > INT32_MAX && v <= UINT32_MAX) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < INT32_MIN || v > INT32_MAX) return false;
  aValue = static_cast<int32_t>(v);
  return true;
}

// The default covers both malformed text and a number that does not fit 32 bits.
int32_t StrToIntDef(std::string_view s, int32_t aDefault) {
  int32_t v;
  return TryStrToInt(s, v) ? v : aDefault;
}

}  // namespace vf
