/*
 * Holds variable font definitions, each owning a list of named subsets, and copies, compares and
 * streams them. Saving nests: the collection writes a version and a count, each font its names and
 * subset count, each subset its fields. The stream carries no field tags, so loading must read in
 * the same order. Loading appends to the items already held. A separate list of font masters finds
 * and sorts them by design-space location.
 */
#include "variation/variablefonts.h"

#include <algorithm>

#include "fontdata/streamprimitives.h"
#include "variation/fontmasters.h"

namespace vf {

void TVFSubset::SetUserValue(double aValue) {
  // Setting a value also marks it as included, even when the number does not change; the flag, not
  // the number, tells that it was set.
  fUserValue = aValue;
  fIncludes.Include(TVFSubsetInclude::siUserValue);
}
void TVFSubset::SetUserMinimum(double aValue) {
  fUserMinimum = aValue;
  fIncludes.Include(TVFSubsetInclude::siUserMinimum);
}
void TVFSubset::SetUserMaximum(double aValue) {
  fUserMaximum = aValue;
  fIncludes.Include(TVFSubsetInclude::siUserMaximum);
}
void TVFSubset::SetUserDefault(double aValue) {
  fUserDefault = aValue;
  fIncludes.Include(TVFSubsetInclude::siUserDefault);
}

void TVFSubset::Assign(const TVFSubset& aSource) {
  // Copies the fields directly, since the setters would mark all four values as included.
  fName = aSource.fName;
  fUserValue = aSource.fUserValue;
  fUserMinimum = aSource.fUserMinimum;
  fUserMaximum = aSource.fUserMaximum;
  fUserDefault = aSource.fUserDefault;
  fIncludes = aSource.fIncludes;
}

void TVFSubset::SaveToStream(TStream& aStream) const {
  WriteUnicodeString(aStream, fName);
  WriteDouble(aStream, fUserValue);
  WriteDouble(aStream, fUserMinimum);
  WriteDouble(aStream, fUserMaximum);
  WriteDouble(aStream, fUserDefault);
  // The enum's ordinals are the bit numbers, so reordering it changes the stream format: ordinals
  // 0 and 3 give 1 + 8 = 9. Values without their bit are still written above, which keeps the
  // layout fixed.
  int32_t mask = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (fIncludes.Contains(static_cast<TVFSubsetInclude>(bit))) mask |= 1 << bit;
  WriteInteger(aStream, mask);
}

void TVFSubset::LoadFromStream(TStream& aStream) {
  fName = ReadUnicodeString(aStream);
  fUserValue = ReadDouble(aStream);
  fUserMinimum = ReadDouble(aStream);
  fUserMaximum = ReadDouble(aStream);
  fUserDefault = ReadDouble(aStream);
  const int32_t mask = ReadInteger(aStream);
  fIncludes.Clear();
  for (int bit = 0; bit < 4; ++bit)
    if (mask & (1 << bit)) fIncludes.Include(static_cast<TVFSubsetInclude>(bit));
}

TVFSubset& TVFVariableFont::AddSubset() {
  // Each subset is its own heap object, so the returned reference survives growth of the vector.
  fItems.push_back(std::make_unique<TVFSubset>());
  return *fItems.back();
}

void TVFVariableFont::DeleteSubset(int aIndex) {
  // Erasing at a bad index is undefined, so the index goes through Get before the iterator is
  // formed.
  Get(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

void TVFVariableFont::ExchangeSubsets(int aIndex1, int aIndex2) {
  Get(aIndex1);
  Get(aIndex2);
  // Swaps the owning pointers, so references to either subset stay valid.
  std::swap(fItems[static_cast<size_t>(aIndex1)], fItems[static_cast<size_t>(aIndex2)]);
}

TVFSubset* TVFVariableFont::FindSubset(const std::string& aName) const {
  // Searches from the back: of several subsets with the same name, the last one in the list is
  // found.
  for (auto it = fItems.rbegin(); it != fItems.rend(); ++it)
    if ((*it)->Name() == aName) return it->get();
  return nullptr;
}

void TVFVariableFont::Assign(const TVFVariableFont& aSource) {
  Clear();
  fName = aSource.fName;
  fFileName = aSource.fFileName;
  for (const auto& s : aSource.fItems) AddSubset().Assign(*s);
}

void TVFVariableFont::SaveToStream(TStream& aStream) const {
  WriteUnicodeString(aStream, fName);
  WriteUnicodeString(aStream, fFileName);
  WriteInteger(aStream, Count());
  for (const auto& s : fItems) s->SaveToStream(aStream);
}

void TVFVariableFont::LoadFromStream(TStream& aStream) {
  fName = ReadUnicodeString(aStream);
  fFileName = ReadUnicodeString(aStream);
  const int32_t count = ReadInteger(aStream);
  // The least a subset takes is 40 bytes: 4 for an empty name, 32 for the doubles, 4 for the mask.
  // With 100 bytes left, a count of 3 raises before any subset is added.
  constexpr int kMinSubsetSize = 4 + 4 * 8 + 4;
  if (count < 0 || count > aStream.Remaining() / kMinSubsetSize)
    throw EReadError(Format("Variable font %s: %d subsets do not fit the stream", {fName, count}));
  for (int32_t i = 0; i < count; ++i) AddSubset().LoadFromStream(aStream);
}

TVFVariableFont& TVFVariableFonts::Add() {
  fItems.push_back(std::make_unique<TVFVariableFont>());
  return *fItems.back();
}

void TVFVariableFonts::Delete(int aIndex) {
  Get(aIndex);
  fItems.erase(fItems.begin() + aIndex);
}

void TVFVariableFonts::Exchange(int aIndex1, int aIndex2) {
  Get(aIndex1);
  Get(aIndex2);
  std::swap(fItems[static_cast<size_t>(aIndex1)], fItems[static_cast<size_t>(aIndex2)]);
}

bool TVFVariableFonts::SameAs(const TVFVariableFonts& aOther) const {
  // Compares serialized bytes, so the order of fonts and subsets counts, and so do values not
  // marked as included.
  TMemoryStream own, other;
  SaveToStream(own);
  aOther.SaveToStream(other);
  return own.Bytes() == other.Bytes();
}

void TVFVariableFonts::Assign(const TVFVariableFonts& aSource) {
  Clear();
  for (const auto& f : aSource.fItems) Add().Assign(*f);
}

void TVFVariableFonts::SaveToStream(TStream& aStream) const {
  WriteInteger(aStream, kVersion);
  WriteInteger(aStream, Count());
  for (const auto& f : fItems) f->SaveToStream(aStream);
}

void TVFVariableFonts::LoadFromStream(TStream& aStream) {
  // A newer version is skipped without an error: the list stays as it was and the stream stands
  // just after the version number.
  if (ReadInteger(aStream) > kVersion) return;
  const int32_t count = ReadInteger(aStream);
  // Two empty names and a subset count make 12 bytes, the smallest font.
  constexpr int kMinFontSize = 4 + 4 + 4;
  if (count < 0 || count > aStream.Remaining() / kMinFontSize)
    throw EReadError(Format("Variable fonts: %d definitions do not fit the stream", {count}));
  for (int32_t i = 0; i < count; ++i) Add().LoadFromStream(aStream);
}

void TFontMasterReferenceList::AddUnique(TFontMaster* aFontMaster) {
  if (std::find(begin(), end(), aFontMaster) == end()) push_back(aFontMaster);
}

TFontMaster* TFontMasterReferenceList::FindByTuple(const TVarTuple& aTuple) const {
  // Returns the first match in list order, so sorting can change which of several masters at one
  // location is found.
  for (TFontMaster* m : *this)
    if (m->GetTuple().Equals(aTuple)) return m;
  return nullptr;
}

void TFontMasterReferenceList::SortByOrigin(const TFontMaster& aOrigin) {
  const TVarTuple& origin = aOrigin.GetTuple();
  // Masters equally far from the origin keep their order. The sort moves pointers, not the
  // masters.
  std::stable_sort(begin(), end(), [&](const TFontMaster* a, const TFontMaster* b) {
    return a->GetTuple().Distance(origin) < b->GetTuple().Distance(origin);
  });
}

}  // namespace vf
