/*
 * Manages the named instances of a variable font: their coordinates, names and style values, and
 * their passage to and from the project, the undo data and the font's fvar table. Instances hold
 * design-space coordinates; user-space values appear only at the font stream, where the axes
 * convert them. Each coordinate list follows the order of the used axes, so adding, deleting or
 * moving an axis must be repeated here. For a font, AddToName has to give out the name IDs before
 * SaveToFontStream writes them; after loading, ProcessNaming carries the strings back by ID. Item
 * indexes are positions that go stale when the list changes, until RebuildIds runs.
 */
#include "variation/varinstances.h"

#include <algorithm>

#include "fontdata/namingrules.h"
#include "fontdata/namingtable.h"
#include "fontdata/streamprimitives.h"
#include "foundation/exceptions.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

constexpr int kFontRecordHeader = 4;  // subfamilyNameID, flags

// Replaces the whole list; the axis edits below work on a copied vector and put it back through
// this.
void SetValues(TVarCoordinates& aCoordinates, const std::vector<float>& aValues) {
  aCoordinates.Clear();
  for (float v : aValues) aCoordinates.Add(v);
}

}  // namespace

// --- TVarInstance

TExceptionClass TVarInstance::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Visits the name lists in one fixed order, for const and non-const instances alike. The order is
// part of the project format: SaveToProjectStream skips the first two by position and
// LoadFromProjectStream names the others in the same sequence, so a list added or moved here
// changes what is stored.
template <class Self, class F>
void TVarInstance::ForNames(Self& aSelf, F aFunction) {
  for (auto* names : {&aSelf.fStyleName, &aSelf.fNamePostScript, &aSelf.fNameTypographicFamily,
                      &aSelf.fNameTypographicSubfamily, &aSelf.fNameFontFamily, &aSelf.fNameFontSubfamily,
                      &aSelf.fNameUniqueFontID, &aSelf.fNameFullFontName, &aSelf.fNameVersion,
                      &aSelf.fNameCompatibleFull, &aSelf.fNamePostScriptCIDFindfontName, &aSelf.fNameWWSFamily,
                      &aSelf.fNameWWSSubfamily})
    aFunction(*names);
}

void TVarInstance::Assign(const TVarInstance& aSource) {
  SubfamilyNameID = aSource.SubfamilyNameID;
  PostScriptNameID = aSource.PostScriptNameID;
  flags = aSource.flags;
  fInclude = aSource.fInclude;
  fCoordinates.Assign(aSource.fCoordinates);
  // Names are paired by position: the first pass collects the source lists, the second assigns
  // them in the same order. The item index and the selected state are not copied.
  std::vector<const TSingleNameList*> source;
  ForNames(aSource, [&](const TSingleNameList& n) { source.push_back(&n); });
  size_t i = 0;
  ForNames(*this, [&](TSingleNameList& n) { n.Assign(*source[i++]); });
  fWeightClass = aSource.fWeightClass;
  fWidthClass = aSource.fWidthClass;
  fFamilyClass = aSource.fFamilyClass;
  fPanose = aSource.fPanose;
  fSelection = aSource.fSelection;
}

void TVarInstance::AddToName(TNameList& aNameTable) {
  SubfamilyNameID = aNameTable.ForceNameString(fStyleName, TValidNameIds::vniSubfamily);
  // An instance without a default PostScript name gets the marker for none instead of an empty
  // entry in the name table.
  PostScriptNameID = fNamePostScript.GetDefaultName().empty()
                         ? kNoPostScriptName
                         : aNameTable.ForceNameString(fNamePostScript, TValidNameIds::vniPostScript);
}

bool TVarInstance::ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString) {
  bool taken = false;
  // Two separate tests, not an else, because both IDs may be equal and one string then fills both
  // names.
  if (aNameID == SubfamilyNameID) {
    fStyleName.ForceName(aLanguageID, aNameString);
    taken = true;
  }
  if (aNameID == PostScriptNameID) {
    fNamePostScript.ForceName(aLanguageID, aNameString);
    taken = true;
  }
  return taken;
}

void TVarInstance::SaveToProjectStream(TStream& aStream) const {
  WriteBigEndianWord(aStream, flags);
  fCoordinates.SaveToStreamVX14(aStream);
  fStyleName.SaveToStream(aStream);
  fNamePostScript.SaveToStream(aStream);
  WriteBoolean(aStream, fInclude);
  int n = 0;
  ForNames(*this, [&](const TSingleNameList& names) {
    // The style name and the PostScript name were written above, before the include flag, so the
    // first two visits are passed over and the other eleven lists follow.
    if (n++ >= 2) names.SaveToStream(aStream);
  });
  WriteInteger(aStream, fWeightClass);
  WriteInteger(aStream, fWidthClass);
  WritePanose(aStream, fPanose);
  WriteInteger(aStream, fFamilyClass);
}

void TVarInstance::LoadFromProjectStream(TStream& aStream, int aVersion) {
  flags = ReadBigEndianWord(aStream);
  fCoordinates.LoadFromStreamVX14(aStream);
  const bool older = aVersion < 2;
  fStyleName.LoadFromStream(aStream, older);
  fNamePostScript.LoadFromStream(aStream, older);
  // Older project versions end here, and the remaining members keep the values they had. Version 3
  // has the names and style values below but neither the include flag nor the typographic names,
  // which came with version 4.
  if (aVersion < 3) return;
  if (aVersion >= 4) {
    fInclude = ReadBoolean(aStream);
    fNameTypographicFamily.LoadFromStream(aStream);
    fNameTypographicSubfamily.LoadFromStream(aStream);
  }
  // From here the sequence must match the later part of ForNames, then the order in which the
  // saving method writes the style values.
  for (TSingleNameList* names : {&fNameFontFamily, &fNameFontSubfamily, &fNameUniqueFontID, &fNameFullFontName,
                                 &fNameVersion, &fNameCompatibleFull, &fNamePostScriptCIDFindfontName,
                                 &fNameWWSFamily, &fNameWWSSubfamily})
    names->LoadFromStream(aStream);
  fWeightClass = ReadInteger(aStream);
  fWidthClass = ReadInteger(aStream);
  fPanose = ReadPanose(aStream);
  fFamilyClass = ReadInteger(aStream);
}

// --- TVarInstances

TExceptionClass TVarInstances::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

int TVarInstances::IncludesCount() const {
  return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& i) { return i->fInclude; }));
}

TVarInstance& TVarInstances::AddInstance() {
  fItems.push_back(std::make_unique<TVarInstance>());
  // The list has already grown, so the new instance's index is Count() - 1.
  fItems.back()->fItemIndex = Count() - 1;
  return *fItems.back();
}

void TVarInstances::DeleteInstance(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) RaiseError("Instances: index %d outside the %d instances", {aIndex, Count()});
  // Instances behind the deleted one keep their old item index until RebuildIds runs.
  fItems.erase(fItems.begin() + aIndex);
}

// The reference may be to an instance that existed before; a new one carries only the coordinates,
// its names and style values are left at their defaults.
TVarInstance& TVarInstances::ForceInstance(const TVarCoordinates& aCoordinates) {
  TVarInstance* found = nullptr;
  if (FindByCoordinates(aCoordinates, found)) return *found;
  TVarInstance& instance = AddInstance();
  instance.fCoordinates.Assign(aCoordinates);
  return instance;
}

// With duplicate coordinates the first instance wins; -1 means none matches.
int TVarInstances::FindByCoordinates(const TVarCoordinates& aCoordinates) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i]->fCoordinates.Equals(aCoordinates)) return static_cast<int>(i);
  return -1;
}

bool TVarInstances::FindByCoordinates(const TVarCoordinates& aCoordinates, TVarInstance*& aVarInstance) const {
  const int index = FindByCoordinates(aCoordinates);
  aVarInstance = index >= 0 ? fItems[static_cast<size_t>(index)].get() : nullptr;
  return aVarInstance != nullptr;
}

TVarInstance* TVarInstances::FindBySubfamilyName(const std::string& aName) const {
  for (const auto& i : fItems)
    if (i->fStyleName.GetDefaultName() == aName) return i.get();
  return nullptr;
}

void TVarInstances::SetFirst(const TVarCoordinates& aCoordinates) {
  const int index = FindByCoordinates(aCoordinates);
  // Covers both not found (-1) and already first (0).
  if (index <= 0) return;
  // Moves one instance to the front and keeps the order of the others: A, B, C with index 2
  // becomes C, A, B.
  std::rotate(fItems.begin(), fItems.begin() + index, fItems.begin() + index + 1);
}

// Orders by the first axis, then the second and so on: (0, 1) comes before (0.5, 0). Equal
// coordinates keep their order, and a list that is the beginning of a longer one goes first.
void TVarInstances::SortByTags() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    const std::vector<float>& x = a->fCoordinates.Values();
    const std::vector<float>& y = b->fCoordinates.Values();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
  });
}

bool TVarInstances::IncludesPostScriptNames() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& i) {
    // ID 6 is the font's own PostScript name and tells nothing about the instance, so it does not
    // by itself call for the extra field.
    return i->fInclude && i->PostScriptNameID != 6 && i->PostScriptNameID != TVarInstance::kNoPostScriptName;
  });
}

void TVarInstances::ForceAxisMappings() {
  const auto force = [&](const char* aTag, auto aUserValue) {
    TVariationAxis* axis = nullptr;
    // An axis that already has a mapping is left alone, so existing maps are never mixed with
    // derived ones.
    if (!fVariationAxes.FindUsedByTag(StringToTag(aTag), axis) || axis->AxisValueMaps.Count() > 0) return;
    const int at = axis->LocationIndex();
    for (const auto& i : fItems)
      if (i->fCoordinates.ValidIndex(at)) axis->AddMap(aUserValue(*i), i->fCoordinates[at]);
    axis->AxisValueMaps.Optimize();
  };
  force("wght", [](const TVarInstance& i) { return double(i.fWeightClass); });
  // The wdth axis counts in percent of normal width while the width class is a step number, hence
  // the conversion.
  force("wdth", [](const TVarInstance& i) { return WidthClassToWidthPercent(i.fWidthClass); });
}

void TVarInstances::AddVariationAxis(int aIndex) {
  for (const auto& i : fItems) {
    std::vector<float> v = i->fCoordinates.Values();
    // An index out of range appends: (0.5, 1) becomes (0.5, 0, 1) for index 1 and (0.5, 1, 0) for
    // index -1.
    if (aIndex < 0 || aIndex > static_cast<int>(v.size()))
      v.push_back(0);
    else
      v.insert(v.begin() + aIndex, 0.0f);
    SetValues(i->fCoordinates, v);
  }
}

void TVarInstances::DeleteVariationAxis(int aIndex) {
  for (const auto& i : fItems) {
    std::vector<float> v = i->fCoordinates.Values();
    // An instance that has no coordinate at this index is left unchanged, and the others are still
    // handled.
    if (aIndex < 0 || aIndex >= static_cast<int>(v.size())) continue;
    v.erase(v.begin() + aIndex);
    SetValues(i->fCoordinates, v);
  }
}

void TVarInstances::MoveVariationAxis(int aIndexFrom, int aIndexTo) {
  for (const auto& i : fItems) {
    std::vector<float> v = i->fCoordinates.Values();
    const int n = static_cast<int>(v.size());
    if (aIndexFrom < 0 || aIndexFrom >= n || aIndexTo < 0 || aIndexTo >= n) continue;
    const float moved = v[static_cast<size_t>(aIndexFrom)];
    v.erase(v.begin() + aIndexFrom);
    // aIndexTo is the place in the finished list, as the value has been taken out first: moving 0
    // to 2 turns (a, b, c) into (b, c, a).
    v.insert(v.begin() + aIndexTo, moved);
    SetValues(i->fCoordinates, v);
  }
}

bool TVarInstances::ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString) {
  bool taken = false;
  // The call stands left of the ||, so each instance sees the name even after one has taken it;
  // several may share an ID.
  for (const auto& i : fItems) taken = i->ProcessNaming(aLanguageID, aNameID, aNameString) || taken;
  return taken;
}

void TVarInstances::AddToName(TNameList& aNameTable) {
  for (const auto& i : fItems)
    if (i->fInclude) i->AddToName(aNameTable);
}

void TVarInstances::RebuildIds() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fItemIndex = static_cast<int>(i);
}

void TVarInstances::ClearSelection() {
  for (const auto& i : fItems) i->fSelected = false;
}

void TVarInstances::SyncSelection(TIntegerList& aSelection, bool aToList) {
  // The indexes exchanged with the list are positions, so stale ones have to be renumbered first.
  RebuildIds();
  if (aToList) {
    aSelection.Clear();
    for (const auto& i : fItems)
      if (i->fSelected) aSelection.Add(i->fItemIndex);
    return;
  }
  // The list replaces the old selection instead of adding to it; indexes outside the instances are
  // ignored.
  ClearSelection();
  for (int32_t index : aSelection)
    if (index >= 0 && index < Count()) fItems[static_cast<size_t>(index)]->fSelected = true;
}

TVarInstance* TVarInstances::SingleSelected() const {
  TVarInstance* found = nullptr;
  for (const auto& i : fItems) {
    if (!i->fSelected) continue;
    // A second selected instance makes the answer null, the same as for none.
    if (found) return nullptr;
    found = i.get();
  }
  return found;
}

TCombinedInstanceProperties TVarInstances::CalcCombinedProperties() const {
  TCombinedInstanceProperties p;
  // Sized by the used axes before any instance adds its locations.
  p.Clear(fVariationAxes.Used());
  for (const auto& i : fItems) {
    if (!i->fSelected) continue;
    for (int a = 0; a < i->fCoordinates.Count(); ++a) p.AddAxisLocation(a, i->fCoordinates[a]);
    p.fInclude.Add(i->fInclude);
    p.fName.Add(i->fStyleName);
    p.fNamePostscript.Add(i->fNamePostScript);
    p.fNameTypographicFamily.Add(i->fNameTypographicFamily);
    p.fNameTypographicSubfamily.Add(i->fNameTypographicSubfamily);
    p.fNameFontFamily.Add(i->fNameFontFamily);
    p.fNameFontSubfamily.Add(i->fNameFontSubfamily);
    p.fNameUniqueFontID.Add(i->fNameUniqueFontID);
    p.fNameFullFontName.Add(i->fNameFullFontName);
    p.fNameVersion.Add(i->fNameVersion);
    p.fNameWWSFamily.Add(i->fNameWWSFamily);
    p.fNameWWSSubfamily.Add(i->fNameWWSSubfamily);
    p.fNamePostScriptCIDFindfontName.Add(i->fNamePostScriptCIDFindfontName);
    p.fNameCompatibleFull.Add(i->fNameCompatibleFull);
    p.fWeightClass.Add(i->fWeightClass);
    p.fWidthClass.Add(i->fWidthClass);
    p.fPanose.Add(i->fPanose);
    // The family class packs class and subclass into two bytes: 258 splits into 1 and 2.
    p.fFamilyClass.Add(i->fFamilyClass / 256, i->fFamilyClass % 256);
  }
  return p;
}

void TVarInstances::Assign(const TVarInstances& aSource) {
  Clear();
  for (const auto& i : aSource.fItems) AddInstance().Assign(*i);
}

void TVarInstances::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, kProjectVersion);
  WriteInteger(aStream, Count());
  for (const auto& i : fItems) i->SaveToProjectStream(aStream);
}

void TVarInstances::LoadFromProjectStream(TStream& aStream) {
  const int32_t version = ReadInteger(aStream);
  const int32_t count = ReadInteger(aStream);
  // The flags, a coordinate count and two name-list counts at the least.
  if (count < 0 || count > aStream.Remaining() / 14)
    throw EReadError(Format("Instances: a count of %d does not fit the %d bytes that remain", {count, aStream.Remaining()}));
  // Clearing waits until the count has passed, so a rejected count leaves the instances as they
  // were. An error within a later record does not bring them back.
  Clear();
  for (int32_t i = 0; i < count; ++i) AddInstance().LoadFromProjectStream(aStream, version);
  RebuildIds();
}

// No count is written: the undo data restores coordinates only, and loading needs the same
// instances in the same order as at saving.
void TVarInstances::SaveToUndoStreamAxis(TStream& aStream) const {
  for (const auto& i : fItems) i->fCoordinates.SaveToStreamVX14(aStream);
}

void TVarInstances::LoadFromUndoStreamAxis(TStream& aStream) {
  for (const auto& i : fItems) i->fCoordinates.LoadFromStreamVX14(aStream);
}

int TVarInstances::FontRecordSize() const {
  // Two axes give 12 bytes, or 14 with PostScript names. SaveToFontStream makes the same choice
  // through IncludesPostScriptNames, so the size matches the records as long as nothing changes in
  // between.
  return kFontRecordHeader + 4 * fVariationAxes.Used() + (IncludesPostScriptNames() ? 2 : 0);
}

void TVarInstances::SaveToFontStream(TStream& aStream) const {
  // Decided once for the whole table, because fvar has a single record size: if one included
  // instance needs the field, all written records carry it.
  const bool postScript = IncludesPostScriptNames();
  fVariationAxes.RebuildIds();
  const int axes = fVariationAxes.Used();
  for (const auto& i : fItems) {
    if (!i->fInclude) continue;
    // A different number of coordinates would give a record of the wrong length and shift those
    // after it.
    if (i->fCoordinates.Count() != axes)
      RaiseError("Instance %s: %d coordinates for %d axes", {i->fStyleName.GetDefaultName(), i->fCoordinates.Count(), axes});
    // Holds once AddToName has run with an ID that fits the 16-bit field.
    if (i->SubfamilyNameID < 0 || i->SubfamilyNameID > 0xFFFF)
      RaiseError("Instance %s: no subfamily name ID", {i->fStyleName.GetDefaultName()});
    WriteBigEndianWord(aStream, static_cast<uint16_t>(i->SubfamilyNameID));
    WriteBigEndianWord(aStream, i->flags);
    TVarCoordinates user;
    fVariationAxes.DesignSpaceToUser(i->fCoordinates, user);
    user.SaveToFontStream(aStream);
    // The field is an unsigned word, so a negative ID is written as the marker for none.
    if (postScript)
      WriteBigEndianWord(aStream, static_cast<uint16_t>(i->PostScriptNameID < 0 ? TVarInstance::kNoPostScriptName
                                                                               : i->PostScriptNameID));
  }
}

void TVarInstances::LoadFromFontStream(TStream& aStream, int aCount, int aRecordSize) {
  fVariationAxes.RebuildIds();
  const int axes = fVariationAxes.Used();
  const int minimum = kFontRecordHeader + 4 * axes;
  // A larger size is accepted, a smaller one could not hold the header and one 4-byte coordinate
  // per axis.
  if (aRecordSize < minimum) RaiseError("fvar: instance records of %d bytes for %d axes", {aRecordSize, axes});
  if (aCount < 0 || int64_t{aCount} * aRecordSize > aStream.Remaining())
    RaiseError("fvar: %d instance records of %d bytes cannot fit in the %d bytes that remain",
               {aCount, aRecordSize, aStream.Remaining()});
  // Records go into a separate list, so an error on the way leaves the present instances untouched
  // until the swap.
  TVarInstances read(fVariationAxes);
  for (int r = 0; r < aCount; ++r) {
    const int64_t start = aStream.Position();
    TVarInstance& instance = read.AddInstance();
    instance.SubfamilyNameID = ReadBigEndianWord(aStream);
    instance.flags = ReadBigEndianWord(aStream);
    TVarCoordinates user;
    for (int a = 0; a < axes; ++a) user.Add(static_cast<float>(ReadBigEndianFixed(aStream).ToDouble()));
    fVariationAxes.UserToDesignSpace(user, instance.fCoordinates);
    instance.PostScriptNameID =
        aRecordSize >= minimum + 2 ? ReadBigEndianWord(aStream) : TVarInstance::kNoPostScriptName;
    // Only included instances are written to a font, so those found in one count as included.
    instance.fInclude = true;
    // Steps by the declared size, which also passes over bytes beyond the known fields.
    aStream.SetPosition(start + aRecordSize);
  }
  fItems.swap(read.fItems);
  RebuildIds();
}

}  // namespace vf
