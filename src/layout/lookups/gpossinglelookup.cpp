/*
 * Holds the single adjustments of a positioning lookup: items that each tie a glyph class to a
 * value kept per master, the list of them, the subtable and the lookup. Items refer to classes in
 * the feature set's list, so copying and loading look the class up there again. Before a font is
 * written, classes are broken into glyphs, the items sorted, and duplicates marked with fItemIndex
 * -1 and then deleted; saving builds coverage and value records from that same item order.
 * Applying to text takes the first item in list order whose class holds the glyph.
 */
#include "layout/lookups/gpossinglelookup.h"

#include <algorithm>

#include "foundation/stream.h"
#include "layout/flattoclass.h"
#include "layout/glyphpositioning.h"
#include "layout/layoutfont.h"
#include "layout/opentypecoveragetable.h"
#include "layout/opentypefeatureset.h"
#include "layout/tableoptimizer.h"

namespace vf {

// --- the item

TGPOSSingle::TGPOSSingle(TOpenTypeFeatureSet* aFeatureSet, TGlyphClass* aGlyph)
    : TAbstractFeatureSetObject(aFeatureSet),
      fGlyphClass(aGlyph),
      fLayers(std::make_unique<TGPOSValueLayers>(aFeatureSet ? aFeatureSet->fValueFont : nullptr)) {}

// The value of the first layer alone; without layers, a default-constructed value.
TOTGPOSValue TGPOSSingle::ValueNoMoreUse() const {
  TOTGPOSValue value;
  if (fLayers->Count() > 0) value.Assign((*fLayers)[0].fValue);
  return value;
}

// An item without a class matches nothing, not even another item without a class.
bool TGPOSSingle::Matches(const TGPOSSingle& aSingle) const {
  if (!fGlyphClass || !aSingle.fGlyphClass || !fGlyphClass->Matches(*aSingle.fGlyphClass)) return false;
  return fLayers->Matches(*aSingle.fLayers);
}

// The class is looked up in this item's own feature set instead of copying the pointer, because
// the source may belong to another feature set whose classes this one does not hold.
void TGPOSSingle::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractFeatureSetObject::AssignVX14(aSource);
  const auto& source = static_cast<const TGPOSSingle&>(aSource);
  fGlyphClass = source.fGlyphClass ? fFeatureSet->fGlyphClasses.GetClass(source.fGlyphClass) : nullptr;
  fLayers->Assign(*source.fLayers);
}

// The class is stored as an identifier, so the feature set's classes must be loaded before its
// lookups. Versions up to 10 hold the layers in the older form.
void TGPOSSingle::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  fGlyphClass = fFeatureSet->fGlyphClasses.GetItem(ReadInteger(aStream));
  if (aVersion <= 10)
    fLayers->LoadFromStreamVX13(aStream);
  else
    fLayers->LoadFromStreamVX14(aStream);
}

// A missing class is written as -1, which keeps the record's layout the same for the reader.
void TGPOSSingle::SaveToProjectStreamVX14(TStream& aStream) {
  WriteInteger(aStream, fGlyphClass ? fGlyphClass->fId234 : -1);
  fLayers->SaveToStreamVX14(aStream);
}

// --- the list

void TGPOSSingleList::AssignVX14(const TGPOSSingleList& aSource) {
  // Copying a list onto itself must stop here, since Clear would destroy the items about to be
  // copied.
  if (&aSource == this) return;
  Clear();
  for (const auto& source : aSource.Items()) Add(std::make_unique<TGPOSSingle>(fFeatureSet, nullptr))->AssignVX14(*source);
}

// Compares classes by their Matches and not by address, so the class asked for may be another
// object; RemoveClass below goes by address instead.
bool TGPOSSingleList::FindSingle(const TGlyphClass& aGlyphClass, TGPOSSingle*& aSingle) const {
  aSingle = FindFirst([&](const TGPOSSingle& s) { return s.fGlyphClass && s.fGlyphClass->Matches(aGlyphClass); });
  return aSingle != nullptr;
}

// Numbers every item by its place, which also wipes any -1 left by an earlier duplicate search.
void TGPOSSingleList::RebuildIds() {
  TFeatureSetObjectList<TGPOSSingle>::RebuildIds();
  for (int i = 0; i < Count(); ++i) fItems[static_cast<size_t>(i)]->fItemIndex = i;
}

// The key is the primary glyph alone, so two different classes with the same primary glyph count
// as equal; an item without a class gets the key -1. The marks set here are what RemoveDuplicates
// acts on.
void TGPOSSingleList::SortByGlyphIndex() {
  SortMarkingDuplicates(*this, [](const TGPOSSingle& s) { return s.fGlyphClass ? s.fGlyphClass->PrimaryGlyphIndex() : -1; });
}

// Compares each item with the first. An empty list and a list of one item answer true, so both are
// written as format 1.
bool TGPOSSingleList::SameValues() const {
  for (int i = 1; i < Count(); ++i)
    if (!fItems[static_cast<size_t>(i)]->fLayers->Matches(*fItems[0]->fLayers)) return false;
  return true;
}

// The union over the items, because the records of one subtable share one format: if one item has
// only an X advance and another only an X placement, both fields are written for each.
TValueFormats TGPOSSingleList::CombinedValueFormats() const {
  TValueFormats formats;
  for (const auto& item : fItems) formats = formats | item->GetValueFormats();
  return formats;
}

// Adds glyphs item by item and, within an item, in class order. SaveToFontStream writes its
// records in the same order, so the two loops must be changed together.
void TGPOSSingleList::FillCoverage(TOpenTypeCoverageTable& aCoverage) const {
  aCoverage.Clear();
  for (const auto& item : fItems)
    if (item->fGlyphClass)
      for (const TGlyphContainer* g : item->fGlyphClass->fGlyphs)
        aCoverage.Add(static_cast<GlyphID>(item->fGlyphClass->Font().GlyphIndex(g)));
}

// Runs from the end, so that deleting an item does not shift those still to be visited; the other
// removals below do the same.
void TGPOSSingleList::RemoveClass(const TGlyphClass* aClass) {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->fGlyphClass == aClass) Delete(i);
}

// Relies on the marks of the last SortByGlyphIndex. After RebuildIds alone no item is marked and
// nothing is removed.
void TGPOSSingleList::RemoveDuplicates() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->fItemIndex == -1) Delete(i);
}

void TGPOSSingleList::RemoveInvalidItems() {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->IsInvalid()) Delete(i);
}

void TGPOSSingleList::DeleteMarkedClasses() {
  for (int i = Count() - 1; i >= 0; --i) {
    const TGlyphClass* c = fItems[static_cast<size_t>(i)]->fGlyphClass;
    if (c && c->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion)) Delete(i);
  }
}

// With aIncludeSingle false, classes of a single glyph are passed over and not referenced.
void TGPOSSingleList::ReferenceClasses(bool aIncludeSingle) {
  for (const auto& item : fItems)
    if (item->fGlyphClass && (aIncludeSingle || !item->fGlyphClass->IsSingleClass())) item->fGlyphClass->Reference();
}

// The items from aFromIndex on move in order: of five items with aFromIndex 3, the first three
// stay and the last two go. The index stays fixed because each extraction pulls the next item into
// its place. aOther must be another list, or the count would never fall.
void TGPOSSingleList::MoveItemsTo(TGPOSSingleList& aOther, int aFromIndex) {
  while (Count() > aFromIndex) aOther.Add(Extract(aFromIndex));
}

// Adds to what the list already holds; the subtable clears it before calling this.
void TGPOSSingleList::LoadFromProjectStream(TStream& aStream, int aVersion) {
  // An item holds at least its class and a layer count.
  const int32_t count = ReadItemCount(aStream, 8);
  for (int32_t i = 0; i < count; ++i)
    Add(std::make_unique<TGPOSSingle>(fFeatureSet, nullptr))->LoadFromProjectStreamVX13(aStream, aVersion);
}

void TGPOSSingleList::SaveToProjectStream(TStream& aStream) {
  WriteInteger(aStream, Count());
  for (const auto& item : fItems) item->SaveToProjectStreamVX14(aStream);
}

// --- the subtable

TGPOSSingleLookupSub::TGPOSSingleLookupSub(TOpenTypeFeatureSet* aFeatureSet, TAbstractFeatureSetLookup* aParent)
    : TAbstractGPOSLookupSub(aFeatureSet, aParent), fItems(std::make_unique<TGPOSSingleList>(aFeatureSet)) {}

TGPOSSingle* TGPOSSingleLookupSub::AddItem(TGlyphClass* aClass) {
  TGPOSSingle* item = fItems->Add(std::make_unique<TGPOSSingle>(fFeatureSet, aClass));
  return item;
}

void TGPOSSingleLookupSub::Clear() {
  TAbstractGPOSLookupSub::Clear();
  fItems->Clear();
}

void TGPOSSingleLookupSub::AssignVX14(const TAbstractFeatureSetObject& aSource) {
  TAbstractGPOSLookupSub::AssignVX14(aSource);
  fItems->AssignVX14(*static_cast<const TGPOSSingleLookupSub&>(aSource).fItems);
}

void TGPOSSingleLookupSub::ForceDefault(TFontMaster* aMaster) {
  for (const auto& item : fItems->Items()) item->fLayers->ForceDefault(aMaster);
}

void TGPOSSingleLookupSub::ForceIntersections() {
  for (const auto& item : fItems->Items()) item->fLayers->ForceIntersections();
}

void TGPOSSingleLookupSub::DeleteVarLayers() {
  for (const auto& item : fItems->Items()) item->fLayers->DeleteVarLayers();
}

void TGPOSSingleLookupSub::Reinterpolate(TFontMaster* aMaster) {
  for (const auto& item : fItems->Items()) item->fLayers->Reinterpolate(aMaster);
}

void TGPOSSingleLookupSub::ClearValues() {
  for (const auto& item : fItems->Items()) item->fLayers->ClearValues();
}

// An item left without any layer has no value to give and is deleted with its last master, hence
// the loop from the end.
void TGPOSSingleLookupSub::DeleteMaster(TFontMaster* aMaster) {
  for (int i = fItems->Count() - 1; i >= 0; --i) {
    TGPOSValueLayers& layers = *(*fItems)[i]->fLayers;
    layers.DeleteMaster(aMaster);
    if (layers.Count() == 0) fItems->Delete(i);
  }
}

// Replaces each item of aClass by one item per glyph, all with the same values. Since the glyphs
// are inserted backwards at the same index, a class of A, B, C ends up as A, B, C in the old
// place. An empty class leaves no item behind.
void TGPOSSingleLookupSub::BreakClass(TGlyphClass* aClass) {
  TGlyphClassList& classes = fFeatureSet->fGlyphClasses;
  for (int i = fItems->Count() - 1; i >= 0; --i) {
    if ((*fItems)[i]->fGlyphClass != aClass) continue;
    // Taken out but kept alive until the end of the pass, as its layers are copied into every new
    // item.
    std::unique_ptr<TGPOSSingle> item = fItems->Extract(i);
    for (int k = aClass->Count() - 1; k >= 0; --k) {
      auto single = std::make_unique<TGPOSSingle>(fFeatureSet, classes.ForceByGlyph(aClass->Glyph(k)));
      single->fLayers->Assign(*item->fLayers);
      fItems->Insert(i, std::move(single));
    }
  }
}

// Counts glyphs rather than items: a class of five and a single glyph give 6, not 2.
int TGPOSSingleLookupSub::GetFullItemCount() const {
  int total = 0;
  for (const auto& item : fItems->Items())
    if (item->fGlyphClass) total += item->fGlyphClass->Count();
  return total;
}

// Answers true only when an adjustment was stored. The alternate index has no meaning here and is
// ignored.
bool TGPOSSingleLookupSub::ApplyToRunAt(TScriptSegment& aSegment, int aIndex, int) {
  if (aSegment.AtBreakPoint() || aIndex < 0 || aIndex >= aSegment.Count()) return false;
  // A glyph that the lookup flags skip is not adjusted.
  if (fParent && aSegment.IgnoreGlyph(aIndex, fParent->fFlags, fParent->fFilterClass)) return false;
  TGlyphContainer* glyph = aSegment.Items(aIndex)->fGlyph;
  // The first item in list order wins, so the order decides when two classes hold the same glyph.
  TGPOSSingle* item = fItems->FindFirst(
      [&](const TGPOSSingle& s) { return s.fGlyphClass && aSegment.ClassContains(*s.fGlyphClass, glyph); });
  if (!item) return false;
  aSegment.StoreSingle(aIndex, *item, glyph, ValueAtSegment(*item->fLayers, aSegment));
  return true;
}

// Answers true even when no item has a class; the glyph set is then left as it was.
bool TGPOSSingleLookupSub::AddShapingGlyphs(TGlyphBits& aGlyphs) const {
  for (const auto& item : fItems->Items())
    if (item->fGlyphClass) aGlyphs.AddClass(*item->fGlyphClass);
  return true;
}

// A subtable does not match itself, so a search through a list that contains it finds only others.
// Items are compared place by place: the same items in another order do not match.
bool TGPOSSingleLookupSub::Matches(const TAbstractFeatureSetLookupSub& aOther) const {
  if (&aOther == this) return false;
  const auto* other = dynamic_cast<const TGPOSSingleLookupSub*>(&aOther);
  if (!other || !fParent || !other->fParent || fParent->GetLookupKind() != other->fParent->GetLookupKind()) return false;
  if (fItems->Count() != other->fItems->Count()) return false;
  for (int i = 0; i < fItems->Count(); ++i)
    if (!(*fItems)[i]->Matches(*(*other->fItems)[i])) return false;
  return true;
}

// The order matters: numbering clears old marks, the sort sets new ones, and removal acts on them
// before the converter sees the items. The final sort puts the converter's result in glyph order.
void TGPOSSingleLookupSub::AutoClass() {
  BreakReferencedClasses();
  fItems->RebuildIds();
  fItems->SortByGlyphIndex();
  fItems->RemoveDuplicates();
  fItems->SortByGlyphIndex();
  TAdvancedSingleToClassKernConverter(fFeatureSet).ConvertSingleLookupSub(*this);
  SortItems();
}

// To be undoable, SaveToUndoStream must run first, since it picks the items by the same flag that
// deletes them here.
void TGPOSSingleLookupSub::DeleteMarkedGlyphs() {
  TAbstractGPOSLookupSub::DeleteMarkedGlyphs();
  fItems->DeleteMarkedClasses();
}

// Adds the classes of all items to aClass, whatever the index, as a single adjustment has just one
// input position.
bool TGPOSSingleLookupSub::GetInputClass(int, TGlyphClass& aClass) {
  for (const auto& item : fItems->Items())
    if (item->fGlyphClass) aClass.AddByClass(*item->fGlyphClass);
  return true;
}

// Splits off what would not fit into one subtable. Equal values need no split, because format 1
// writes a single record for all glyphs.
void TGPOSSingleLookupSub::PrepareForSave() {
  if (!fParent || fItems->SameValues()) return;
  const int size = ValueFormatSize(fItems->CombinedValueFormats());
  // Records without fields take no room: nothing to split.
  if (size == 0) return;
  // How many records fit: at 2 bytes each 32757, at 8 bytes 8189. The items beyond that go to a
  // new subtable.
  const int fit = 65515 / size;
  if (fItems->Count() <= fit) return;
  TFeatureSetLookupSubList& subs = fParent->SubTables();
  // Inserted directly after this one, so the lookup's subtables keep their order and the moved
  // items are still tried next.
  auto* created = static_cast<TGPOSSingleLookupSub*>(subs.Insert(subs.IndexOf(this) + 1, fParent->CreateSubTable()));
  MoveItemsTo(*created, fit);
  created->PrepareForFontSave();
}

// Breaking comes before sorting, because the sort looks only at a class's primary glyph; removal
// comes last, because it needs the marks of the sort.
void TGPOSSingleLookupSub::PrepareForFontSave() {
  BreakReferencedClasses();
  SortItems();
  fItems->RemoveDuplicates();
}

void TGPOSSingleLookupSub::SortItems() {
  fItems->RebuildIds();
  fItems->SortByGlyphIndex();
}

bool TGPOSSingleLookupSub::ItemExists(const TGlyphClass& aGlyph) const {
  TGPOSSingle* found = nullptr;
  return fItems->FindSingle(aGlyph, found);
}

TGPOSSingle* TGPOSSingleLookupSub::FindSingleByClassName(const std::string& aName) const {
  return fItems->FindFirst([&](const TGPOSSingle& s) { return s.fGlyphClass && s.fGlyphClass->fName == aName; });
}

// --- undo and project streams

void TGPOSSingleLookupSub::SaveToUndoStream(TStream& aStream) {
  SaveItemsToUndoStream(aStream, *fItems, [](const TGPOSSingle& s) {
    return s.fGlyphClass && s.fGlyphClass->fFlags.Contains(TGlyphClassFlag::kgfMarkedForDeletion);
  });
}

namespace {
// An item holds at least its class and a layer count.
constexpr int cSingleMinSize = 8;
}  // namespace

// Items are created without a class and filled from the stream; an index that does not fit the
// list raises an error.
void TGPOSSingleLookupSub::LoadFromUndoStream(TStream& aStream) {
  LoadItemsFromUndoStream(
      aStream, *fItems, cSingleMinSize, [&] { return std::make_unique<TGPOSSingle>(fFeatureSet, nullptr); },
      [&](int aIndex) { RaiseError("Undo/Redo stream error: Single index out of bounds (%d)", {aIndex}); });
}

void TGPOSSingleLookupSub::SaveToUndoStreamMasters(TStream& aStream) {
  SaveItemsToUndoStreamMasters(aStream, *fItems,
                               [](const TGPOSSingle& s) { return s.fLayers->ContainsMasterMarkedForDeletion(); });
}

void TGPOSSingleLookupSub::LoadFromUndoStreamMasters(TStream& aStream) {
  LoadItemsFromUndoStreamMasters(
      aStream, *fItems, cSingleMinSize, [&] { return std::make_unique<TGPOSSingle>(fFeatureSet, nullptr); },
      [&](int aIndex) { RaiseError("Undo/Redo stream error: Single index out of bounds (%d)", {aIndex}); });
}

void TGPOSSingleLookupSub::LoadFromProjectStreamVX13(TStream& aStream, int aVersion) {
  TAbstractGPOSLookupSub::LoadFromProjectStreamVX13(aStream, aVersion);
  fItems->Clear();
  fItems->LoadFromProjectStream(aStream, aVersion);
}

void TGPOSSingleLookupSub::SaveToProjectStreamVX14(TStream& aStream) {
  TAbstractGPOSLookupSub::SaveToProjectStreamVX14(aStream);
  fItems->SaveToProjectStream(aStream);
}

// --- font form

void TGPOSSingleLookupSub::LoadFromFontStream(TStream& aStream) {
  RequireValueFont();
  const int64_t start = aStream.Position();
  const uint16_t format = ReadBigEndianWord(aStream);
  if (format != 1 && format != 2) return;
  const uint16_t coverageOffset = ReadBigEndianWord(aStream);
  const TValueFormats valueFormat = ValueFormatsFromWord(ReadBigEndianWord(aStream));
  TOpenTypeCoverageTable coverage(fFeatureSet);
  if (format == 1) {
    TGPOSValueLayers layers(ValueFont());
    // Read before the coverage, while the stream still stands right behind the three header words.
    // The one record is then copied to every covered glyph.
    layers.ReadValueRecord(aStream, start, valueFormat);
    ReadSubtableCoverage(aStream, start, coverageOffset, coverage);
    for (GlyphID g : coverage) AddItem(SingleClassOfId(g))->fLayers->Assign(layers);
    return;
  }
  const uint16_t valueCount = ReadBigEndianWord(aStream);
  ReadSubtableCoverage(aStream, start, coverageOffset, coverage);
  int count = valueCount;
  if (coverage.Count() != valueCount) {
    LogWarning("Coverage count does not match valuecount!! Ignoring missing values!");
    // With five covered glyphs and three values, the last two glyphs get no item; with three
    // glyphs and five values, the last two values are not read.
    count = std::min<int>(coverage.Count(), valueCount);
  }
  // Reading the coverage moved the stream; the records begin after four 16-bit words, at byte 8.
  aStream.SetPosition(start + 8);
  for (int i = 0; i < count; ++i) AddItem(SingleClassOfId(coverage[i]))->fLayers->ReadValueRecord(aStream, start, valueFormat);
}

void TGPOSSingleLookupSub::SaveToFontStream(TStream& aStream, TTableOptimizer* aOptimizer) {
  TOpenTypeCoverageTable coverage(fFeatureSet);
  fItems->FillCoverage(coverage);
  // Checked before anything is written, since format 2 stores the count in 16 bits.
  if (coverage.Count() > 0xFFFF) RaiseError("Single positioning: %d glyphs do not fit", {coverage.Count()});
  const bool format1 = fItems->SameValues();
  const TValueFormats valueFormat = fItems->CombinedValueFormats();
  WithOptimizer(aStream, aOptimizer, [&](TTableOptimizer& aOpt) {
    WriteBigEndianWord(aStream, format1 ? 1 : 2);
    WriteSubtableCoverageOffset(aStream, aOpt, coverage);
    WriteBigEndianWord(aStream, ValueFormatsToWord(valueFormat));
    if (format1) {
      if (fItems->Count() > 0) WriteValueRecord(aStream, valueFormat, aOpt, *fItems->First()->fLayers);
      return;
    }
    WriteBigEndianWord(aStream, static_cast<uint16_t>(coverage.Count()));
    // One record per covered glyph, so that coverage and records agree
    // also for an item whose class was not broken into glyphs.
    for (const auto& item : fItems->Items())
      if (item->fGlyphClass)
        for (int k = 0; k < item->fGlyphClass->Count(); ++k) WriteValueRecord(aStream, valueFormat, aOpt, *item->fLayers);
  });
}

// --- the lookup

TGPOSSingle* TGPOSSingleLookup::FindSingleByClassName(const std::string& aName) const {
  for (const auto& sub : fSubTables->Items())
    if (TGPOSSingle* found = static_cast<const TGPOSSingleLookupSub&>(*sub).FindSingleByClassName(aName)) return found;
  return nullptr;
}

// Items are matched by class name through the whole lookup, so an existing item is updated
// wherever it is. Only a new item goes to the subtable of the same position, or to the last one:
// with three source and two target subtables, the third source goes to the second target.
void TGPOSSingleLookup::ImportMaster(TFontMaster* aMaster, const TAbstractFeatureSetLookup* aSource, TBaseLayer* aLayer) {
  const auto* source = dynamic_cast<const TGPOSSingleLookup*>(aSource);
  if (!source || fSubTables->Count() == 0) return;
  IGPOSValueFont* font = fFeatureSet->fValueFont;
  for (int i = 0; i < source->fSubTables->Count(); ++i) {
    auto& target = static_cast<TGPOSSingleLookupSub&>(*(*fSubTables)[std::min(i, fSubTables->Count() - 1)]);
    for (const auto& sourceItem : static_cast<const TGPOSSingleLookupSub&>(*(*source->fSubTables)[i]).Items().Items()) {
      if (!sourceItem->fGlyphClass) continue;
      TGPOSSingle* item = FindSingleByClassName(sourceItem->fGlyphClass->fName);
      if (!item) {
        TGlyphClass* cls = nullptr;
        if (!TAbstractGPOSLookupSub::ImportClass(*fFeatureSet, *sourceItem->fGlyphClass, cls)) continue;
        // Takes the source's name, so that a later import finds this item by name instead of
        // adding another.
        cls->fName = sourceItem->fGlyphClass->fName;
        cls->Changed();
        item = target.AddItem(cls);
        // A new item gets a layer for every master of the font, not just for the imported one.
        for (int m = 0; font && m < font->MasterCount(); ++m) item->fLayers->ForceMaster(font->Master(m), false);
      }
      // Only the layer of aMaster takes the source value; those of other masters keep theirs.
      item->fLayers->ForceMaster(aMaster, false).fValue.Assign(
          TAbstractGPOSLookupSub::ValueAtLayer(*sourceItem->fLayers, aLayer));
    }
  }
}

template class TFeatureSetObjectList<TGPOSSingle>;

}  // namespace vf
