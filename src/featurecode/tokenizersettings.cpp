/*
 * Builds the lists a tokenizer searches for keywords without regard to letter case. Add keeps
 * texts and upper-case keys in parallel, so a text's position is its index, and updates the length
 * and character filters along with the hash table. Assign empties all of these and adds afresh.
 */
#include "featurecode/tokenizersettings.h"

#include <algorithm>

#include "foundation/textconv.h"

namespace vf {

TAnsiCharSet MakeCharSet(std::string_view aChars) {
  TAnsiCharSet set;
  // Without the cast a negative char would become an index far past bit 255.
  for (char c : aChars) set.set(static_cast<uint8_t>(c));
  return set;
}

void TKeywordList::Add(std::string aText) {
  const bool known = Find(aText.data(), aText.size()) >= 0;  // the first entry of a text stays
  fMaxLength = std::max(fMaxLength, aText.size());
  if (!aText.empty() && aText.size() <= cMaxQuickLength) {
    const auto first = static_cast<unsigned char>(aText.front());
    const auto last = static_cast<unsigned char>(aText.back());
    if (first < 0x80) fStarts[Upper(first)] |= uint64_t{1} << aText.size();
    if (last < 0x80) fEnds[Upper(last)] |= uint64_t{1} << aText.size();
  }
  // A duplicate or empty text gets an empty key: it takes up an index but never enters the table.
  fKeys.push_back(known || aText.empty() ? std::string() : UpperCaseAscii(aText));
  fTexts.push_back(std::move(aText));
  if (fKeys.back().empty()) return;
  // At most a quarter full: a new key takes a free slot, a full table is
  // rebuilt at twice the size.
  if (fTable.size() < 4 * fKeys.size()) Rebuild();
  else Place(fKeys.size() - 1);
}

void TKeywordList::Place(size_t aIndex) {
  const std::string& key = fKeys[aIndex];
  size_t slot = Slot(key.data(), key.size());
  while (fTable[slot] >= 0) slot = (slot + 1) & (fTable.size() - 1);
  fTable[slot] = static_cast<int>(aIndex);
}

void TKeywordList::Rebuild() {
  // With a third key, 8 slots are fewer than 4 * 3, so size becomes 32, bits 5 and fShift 27: the
  // hash's top 5 bits pick the slot.
  size_t size = 8;
  while (size < 8 * fKeys.size()) size *= 2;
  unsigned bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  fShift = 32 - bits;
  fTable.assign(size, -1);
  for (size_t i = 0; i < fKeys.size(); ++i)
    if (!fKeys[i].empty()) Place(i);
}

void TKeywordList::Assign(std::initializer_list<const char*> aTexts) {
  fTexts.clear();
  fKeys.clear();
  fTable.clear();
  fShift = 32;
  fMaxLength = 0;
  for (auto& starts : fStarts) starts = 0;
  for (auto& ends : fEnds) ends = 0;
  for (const char* text : aTexts) Add(text);
}

}  // namespace vf
