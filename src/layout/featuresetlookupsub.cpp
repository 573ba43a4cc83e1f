#include "layout/featuresetlookupsub.h"

#include <optional>

#include "foundation/stream.h"
#include "layout/glyphnamedata.h"
#include "layout/glyphpositioning.h"
#include "layout/opentypefeatureset.h"

namespace vf {

bool TAbstractFeatureSetLookupSub::IsGPOS() const { return fParent && fParent->IsGPOS(); }
bool TAbstractFeatureSetLookupSub::IsGSUB() const { return fParent && fParent->IsGSUB(); }

void TAbstractFeatureSetLookupSub::GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                                              std::vector<TGlyphNameData*>& aAnswered) const {
  for (const auto& [glyph, data] : aAsked)
    if (GetSuggestedGlyphNameInfo(*data)) aAnswered.push_back(data);
}

void TAbstractFeatureSetLookupSub::BreakReferencedClasses() {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  classes.ClearReferences();
  ReferenceClasses(false);
  // The list may change while classes are broken: collect them first.
  std::vector<TGlyphClass*> used;
  for (const auto& c : classes.Items())
    if (c->fRefCount > 0 && !c->IsSingleClass()) used.push_back(c.get());
  for (TGlyphClass* c : used) BreakClass(c);
  SortItems();
}

std::string TAbstractFeatureSetLookupSub::GetDisplayName() const {
  const int items = GetItemCount();
  if (items < 0) return fName;
  const int full = GetFullItemCount();
  if (full < 0) return SafeFormat("%s (%d)", {fName, items});
  return SafeFormat("%s (%d/%d)", {fName, items, full});
}

void TAbstractFeatureSetLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractFeatureSetObject::LoadFromProjectStreamVX13(aStream, aVersion);
  if (aVersion < 10) return;
  fInternalFlags = ReadWord(aStream);
  if (fInternalFlags & cSubTablePrivateData) {
    const int32_t size = ReadInteger(aStream);
    if (size < 0 || size > aStream.Remaining())
      throw EReadError(SafeFormat("Subtable data of %d bytes does not fit the %d bytes that remain",
                                  {size, aStream.Remaining()}));
    aStream.Seek(size, TSeekOrigin::soCurrent);
  }
}

void TAbstractFeatureSetLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractFeatureSetObject::SaveToProjectStreamVX14(aStream);
  TMemoryStream block;
  SaveInternalData(block);
  if (block.Size() > 0) fInternalFlags |= cSubTablePrivateData;
  WriteWord(aStream, fInternalFlags);
  if (block.Size() > 0) {
    WriteInteger(aStream, static_cast<int32_t>(block.Size()));
    aStream.WriteBuffer(block.Memory(), static_cast<size_t>(block.Size()));
  }
}

// --- the list

TAbstractFeatureSetLookupSub* TFeatureSetLookupSubList::FindByName(const std::string& aName) const {
  for (const auto& sub : fItems)
    if (sub->fName == aName) return sub.get();
  return nullptr;
}

void TFeatureSetLookupSubList::Assign(const TFeatureSetLookupSubList& aSource) {
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.fItems) {
    TAbstractFeatureSetLookupSub* sub = Add(fParent->CreateSubTable());
    sub->AssignVX14(*source);
  }
}

int TFeatureSetLookupSubList::GetItemCount() const {
  int total = 0;
  for (const auto& sub : fItems) total += sub->GetItemCount();
  return total;
}

int TFeatureSetLookupSubList::GetFullItemCount() const {
  if (fItems.empty()) return -1;
  int total = 0;
  for (const auto& sub : fItems) {
    const int full = sub->GetFullItemCount();
    if (full == -1) return sub == fItems.front() ? -1 : total;
    total += full;
  }
  return total;
}

int TFeatureSetLookupSubList::GetMaxContext() const {
  int result = 0;
  for (const auto& sub : fItems) result = std::max(result, sub->GetMaxContext());
  return result;
}

bool TFeatureSetLookupSubList::GetSuggestedGlyphNameInfo(TGlyphNameData& aNameData) const {
  for (const auto& sub : fItems)
    if (sub->GetSuggestedGlyphNameInfo(aNameData)) return true;
  return false;
}

void TFeatureSetLookupSubList::AddSuggestedNameGlyphs(std::vector<const TGlyphContainer*>& aGlyphs) const {
  for (const auto& sub : fItems) sub->AddSuggestedNameGlyphs(aGlyphs);
}

void TFeatureSetLookupSubList::GetSuggestedGlyphNameInfos(const TGlyphNameDataMap& aAsked,
                                                          std::vector<TGlyphNameData*>& aAnswered) const {
  // A glyph one subtable answers is not asked of the later ones; the asked
  // glyphs are copied only once a subtable answered and more follow.
  std::optional<TGlyphNameDataMap> left;
  for (size_t s = 0; s < fItems.size(); ++s) {
    const TGlyphNameDataMap& asked = left ? *left : aAsked;
    if (asked.empty()) return;
    const size_t from = aAnswered.size();
    fItems[s]->GetSuggestedGlyphNameInfos(asked, aAnswered);
    if (from == aAnswered.size() || s + 1 == fItems.size()) continue;
    if (!left) left.emplace(aAsked);
    for (size_t i = from; i < aAnswered.size(); ++i) left->erase(aAnswered[i]->Glyph);
  }
}

bool TFeatureSetLookupSubList::GetInputClass(int aIndex, TGlyphClass& aClass) {
  for (auto& sub : fItems)
    if (!sub->GetInputClass(aIndex, aClass)) return false;
  return true;
}

bool TFeatureSetLookupSubList::Matches(const TFeatureSetLookupSubList& aOther) const {
  if (Count() != aOther.Count()) return false;
  for (size_t i = 0; i < fItems.size(); ++i)
    if (!fItems[i]->Matches(*aOther.fItems[i])) return false;
  return true;
}

int TFeatureSetLookupSubList::MarkGlyphFlags() {
  int total = 0;
  for (auto& sub : fItems) total += sub->MarkGlyphFlags();
  return total;
}

void TFeatureSetLookupSubList::RemoveEmptySubTables() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->GetEmpty()) Delete(i);
}

void TFeatureSetLookupSubList::PrepareForFontSave() {
  for (int i = Count() - 1; i >= 0; --i) fItems[static_cast<size_t>(i)]->PrepareForFontSave();
}

void TFeatureSetLookupSubList::PrepareForSave() {
  for (int i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->PrepareForSave();
}

bool TFeatureSetLookupSubList::ApplyToRun(TScriptSegment& aSegment, int aIndex, int aAlternateIndex) {
  for (auto& sub : fItems) {
    aSegment.StoreLookupSub(*sub);
    if (sub->ApplyToRunAt(aSegment, aIndex, aAlternateIndex)) return true;
  }
  return false;
}

void TFeatureSetLookupSubList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  const int32_t count = ReadItemCount(aStream, 8);
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TAbstractFeatureSetLookupSub> sub = fParent->CreateSubTable();
    sub->LoadFromProjectStreamVX13(aStream, aVersion);
    Add(std::move(sub));
  }
}

void TFeatureSetLookupSubList::SaveToUndoStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (auto& sub : fItems) sub->SaveToUndoStream(aStream);
}

void TFeatureSetLookupSubList::LoadFromUndoStream(TStream& aStream) {
  const int32_t count = ReadInteger(aStream);
  for (int32_t i = 0; i < count && i < Count(); ++i) fItems[static_cast<size_t>(i)]->LoadFromUndoStream(aStream);
  for (auto& sub : fItems) sub->ResolveReferences(nullptr);
}

template class TFeatureSetObjectList<TAbstractFeatureSetLookupSub>;

}  // namespace vf
