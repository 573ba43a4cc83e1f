/*
 * Manages a font's masters, each at a location held twice, as a normalized tuple and as
 * design-space coordinates. The list owns the masters and points to one of them as the default,
 * from which new masters take their location or metrics. Primary masters store metrics of their
 * own, and turning an intermediate master into a primary one fills them by interpolation. The two
 * interpolators are built on first use and shared until InvalidateInstance drops them, which has
 * to happen when masters come, go or change kind. A master's item index repeats its list position
 * and is renewed by RebuildIds.
 */
#include "variation/fontmasters.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "fontdata/streamprimitives.h"
#include "variation/dslocation.h"
#include "variation/interpolator.h"
#include "variation/layerinstance.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

constexpr TAlphaColor kMasterPalette[12] = {0xB94030, 0x558416, 0x2A3BAB, 0xB24A90, 0xB19C1D, 0x497D87,
                                            0xDC762E, 0xA66712, 0x5E3DB7, 0xE9BC30, 0x9DBA24, 0x5083DE};

}  // namespace

// --- TFontMaster

TFontMaster::TFontMaster(TFontMasters* aOwner) : fOwner(aOwner) {}

// Being the default is not stored in the master: the owner's pointer decides, so a master without
// an owner is not the default.
bool TFontMaster::IsDefault() const { return fOwner && fOwner->DefaultMaster() == this; }

// Copies the location as it stands, without converting it through the owner's axes. The owner, the
// ID and the selection flag remain those of the target.
void TFontMaster::Assign(const TFontMaster& aSource) {
  fItemIndex = aSource.fItemIndex;
  // Goes through the setter so that EnabledChanged runs for the target.
  SetEnabled(aSource.fEnabled);
  fLayerType = aSource.fLayerType;
  fName = aSource.fName;
  // The kind was copied above, so this asks about the source's kind. For an intermediate source
  // the target's metrics stay as they were.
  if (IsPrimary()) {
    fMetrics.Assign(aSource.fMetrics);
    fMetricsEx.Assign(aSource.fMetricsEx);
  }
  fNote = aSource.fNote;
  fTuple.Assign(aSource.fTuple);
  fCoordinates.Assign(aSource.fCoordinates);
  fVisible = aSource.fVisible;
  fLocked = aSource.fLocked;
  fColor = aSource.fColor;
}

void TFontMaster::SetNameFromCoordinates() { fName = fOwner->VariationAxes().DisplayName(fCoordinates); }

// Tuple and coordinates describe one location, so setting either recalculates the other through
// the owner's axes. Code that writes one of the fields directly has to do the recalculation
// itself.
void TFontMaster::SetTuple(const TVarTuple& aTuple) {
  fTuple.Assign(aTuple);
  RecalcCoordinates();
}

void TFontMaster::SetCoordinates(const TVarCoordinates& aCoordinates) {
  fCoordinates.Assign(aCoordinates);
  RecalcTuple();
}

void TFontMaster::RecalcCoordinates() { fOwner->VariationAxes().SetCoordinates(fCoordinates, fTuple, true); }
void TFontMaster::RecalcTuple() { fOwner->VariationAxes().SetTuple(fTuple, fCoordinates); }

// Compares in design space, axis by axis, with a coarse tolerance. An axis the location does not
// name is expected at its default, and a tag that belongs to no used axis has no influence.
bool TFontMaster::MatchLocation(const TDSLocation& aLocation) const {
  const TVariationAxes& axes = fOwner->VariationAxes();
  for (int i = 0; i < axes.Count(); ++i) {
    const TVariationAxis& axis = axes[i];
    // An unused axis has no entry in the coordinates, so it is skipped before LocationIndex is
    // used.
    if (!axis.axisUsed) continue;
    const TAxisValue* value = aLocation.FindAxis(axis.AxisTag);
    const double wanted = value ? axis.AxisValueToDesignSpace(*value) : axis.DesignSpaceDef();
    if (!FuzzyEqualCoarse(wanted, fCoordinates[axis.LocationIndex()])) return false;
  }
  return true;
}

int TFontMaster::Compare(const TFontMaster& aMaster) const {
  const int byCoordinates = CompareVarCoordinates(fCoordinates, aMaster.fCoordinates);
  if (byCoordinates != 0) return byCoordinates;
  const int byName = fName.compare(aMaster.fName);
  return byName < 0 ? -1 : byName > 0 ? 1 : 0;
}

// The double remainder keeps the palette index within 0 to 11 even for a negative item index: 13
// gives 1 and -1 gives 11. The palette has a zero top byte, which is set to FF here.
void TFontMaster::ForceColor() { fColor = 0xFF000000u | kMasterPalette[((fItemIndex % 12) + 12) % 12]; }

// An upright caret, run 0 and rise 1, gets no offset. Slanted carets and masters that are not
// primary are left alone.
void TFontMaster::NormalizeCaret() {
  if (IsPrimary() && fMetrics.f_hcrn == 0 && fMetrics.f_hcrs == 1) fMetrics.f_hcof = 0;
}

// The order is fixed by LoadFromProjectStream. The kind comes early because the reader needs it to
// know whether metrics and note follow.
void TFontMaster::SaveToProjectStream(TStream& aStream) const {
  WriteUnicodeString(aStream, fName);
  WriteBoolean(aStream, IsPrimary());
  fTuple.SaveToStreamEx2(aStream);
  fCoordinates.SaveToStreamVX14(aStream);
  WriteBoolean(aStream, IsDefault());
  WriteBoolean(aStream, fVisible);
  WriteBoolean(aStream, fLocked);
  WriteAlphaColor(aStream, fColor);
  if (IsPrimary()) {
    fMetrics.SaveToProjectStream(aStream);
    fMetricsEx.SaveToProjectStream(aStream);
    WriteUnicodeString(aStream, fNote);
  }
}

void TFontMaster::LoadFromProjectStream(TStream& aStream, int aVersion) {
  fName = ReadUnicodeString(aStream);
  fLayerType = ReadBoolean(aStream) ? TLayerType::ltPrimaryMaster : TLayerType::ltIntermediateMaster;
  // The version decides which fields are present: coordinates from 5, the newer tuple form from 4,
  // extended metrics from 3, the note from 2. A version 2 primary master thus has an old-form
  // tuple, metrics and a note, and its coordinates are calculated.
  if (aVersion >= 4)
    fTuple.LoadFromStreamEx2(aStream);
  else
    fTuple.LoadFromStreamExOld(aStream);
  if (aVersion >= 5) fCoordinates.LoadFromStreamVX14(aStream);
  // The location has one value for each axis in use, before anything reads
  // it by axis.
  const int axes = fOwner->VariationAxes().Used();
  if (fTuple.Count() != axes || (aVersion >= 5 && fCoordinates.Count() != axes))
    throw EReadError(Format("Font masters: the master \"%s\" has %d coordinates for %d axes",
                            {fName, std::max(fTuple.Count(), aVersion >= 5 ? fCoordinates.Count() : 0), axes}));
  // Only after the count check, because the conversion goes by axis and needs a complete tuple.
  if (aVersion < 5) RecalcCoordinates();
  // Merely noted here; the list picks its default after all masters are read.
  fLoadedAsDefault = ReadBoolean(aStream);
  fVisible = ReadBoolean(aStream);
  fLocked = ReadBoolean(aStream);
  fColor = ReadAlphaColor(aStream);
  if (IsPrimary()) {
    fMetrics.LoadFromProjectStream(aStream);
    if (aVersion >= 3) fMetricsEx.LoadFromProjectStream(aStream);
    if (aVersion >= 2) fNote = ReadUnicodeString(aStream);
  }
}

// Kind, location and flags are not part of this stream. Metrics are written for either kind, so
// reading does not have to ask which one it is.
void TFontMaster::SaveToUndoStream(TStream& aStream) const {
  WriteUnicodeString(aStream, fName);
  fMetrics.SaveToProjectStream(aStream);
  fMetricsEx.SaveToProjectStream(aStream);
}

void TFontMaster::LoadFromUndoStream(TStream& aStream) {
  fName = ReadUnicodeString(aStream);
  fMetrics.LoadFromProjectStream(aStream);
  fMetricsEx.LoadFromProjectStream(aStream);
}

// --- TFontMasters

TFontMasters::TFontMasters(TVariationAxes& aVariationAxes) : fVariationAxes(aVariationAxes) {}
// Defined here, where the interpolator classes are complete, as unique_ptr needs the full type to
// delete its object.
TFontMasters::~TFontMasters() = default;

TExceptionClass TFontMasters::ExceptionClass() const { return ExceptionClassOf<EFontMasters>(); }

void TFontMasters::CheckIndex(int aIndex) const {
  if (aIndex < 0 || aIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", {aIndex}));
}

TFontMaster& TFontMasters::Get(int aIndex) const {
  CheckIndex(aIndex);
  return *fItems[aIndex];
}

// The master is made primary while the old default is still in place, so its metrics can be
// interpolated from the masters as they were. Null only clears the default.
void TFontMasters::SetDefaultMaster(TFontMaster* aValue) {
  if (aValue) ForcePrimary(*aValue);
  fDefaultMaster = aValue;
  InvalidateInstance();
}

TFontMaster& TFontMasters::CreateMaster(const TVarTuple& aTuple, int aIndex, bool aInterpolate) {
  auto master = std::make_unique<TFontMaster>(this);
  master->SetTuple(aTuple);
  // Runs before the new master joins the list, so an interpolator built here sees the existing
  // masters only.
  if (aInterpolate) InterpolateMetrics(master->fMetrics, master->fMetricsEx);
  TFontMaster& result = *master;
  // Any index outside the list appends, so -1 is the usual way to add at the end.
  if (aIndex < 0 || aIndex >= Count())
    fItems.push_back(std::move(master));
  else
    fItems.insert(fItems.begin() + aIndex, std::move(master));
  RebuildIds();
  InvalidateInstance();
  return result;
}

TFontMaster& TFontMasters::AddDefault() {
  TVarTuple tuple;
  fVariationAxes.DefaultTuple(tuple);
  TFontMaster& master = CreateMaster(tuple, -1, false);
  SetDefaultMaster(&master);
  master.fSelected = true;
  return master;
}

TFontMaster& TFontMasters::AddMaster() {
  if (!fDefaultMaster) RaiseError("A master needs a default master to start from");
  const TVarTuple tuple = fDefaultMaster->GetTuple();
  return AddMaster(tuple);
}

TFontMaster& TFontMasters::AddMaster(const TVarTuple& aTuple) {
  const TVarTuple tuple = aTuple;  // the tuple may be a master's own
  TFontMaster& master = CreateMaster(tuple, -1, false);
  // The new master starts with the default's metrics. CreateMaster has already dropped the
  // interpolators, so the next ones are built with these values in place.
  if (fDefaultMaster && fDefaultMaster != &master) {
    master.fMetrics.Assign(fDefaultMaster->fMetrics);
    master.fMetricsEx.Assign(fDefaultMaster->fMetricsEx);
  }
  return master;
}

// Takes over the default's location but, unlike AddMaster, not its metrics. Without a default
// master it uses the default location of the axes.
TFontMaster& TFontMasters::InsertMaster(int aIndex) {
  TVarTuple tuple;
  if (fDefaultMaster)
    tuple.Assign(fDefaultMaster->GetTuple());
  else
    fVariationAxes.DefaultTuple(tuple);
  return CreateMaster(tuple, aIndex, false);
}

void TFontMasters::DeleteMaster(int aIndex) {
  CheckIndex(aIndex);
  if (Count() == 1) CheckIndex(Count());  // the only master stays: the list's index error
  const bool wasDefault = fItems[aIndex].get() == fDefaultMaster;
  // The master that becomes the default takes its metrics while there is
  // still a default to interpolate them from.
  if (wasDefault) ForcePrimary(*fItems[aIndex == 0 ? 1 : 0]);
  // The interpolators may refer to the master about to go.
  InvalidateInstance();
  fItems.erase(fItems.begin() + aIndex);
  // The pointer refers to an erased master here, so it is cleared first. The front is the master
  // made primary above: item 1 before the erase if item 0 went, otherwise item 0. SetDefaultMaster
  // therefore has nothing left to interpolate.
  if (wasDefault) {
    fDefaultMaster = nullptr;
    SetDefaultMaster(fItems.front().get());
  }
  RebuildIds();
}

void TFontMasters::DeleteNonDefault() {
  InvalidateInstance();
  // Runs backwards so that an erase does not shift the positions still to be visited. With no
  // default set, the list ends up empty.
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[i].get() != fDefaultMaster) fItems.erase(fItems.begin() + i);
}

void TFontMasters::ClearFull() {
  InvalidateInstance();
  fItems.clear();
  fDefaultMaster = nullptr;
}

// The source has to be another list, since this one is emptied before the copying starts. The
// default pointer is set directly, so the copied default keeps its kind and metrics.
void TFontMasters::Assign(const TFontMasters& aSource) {
  ClearFull();
  int defaultIndex = -1;
  for (int i = 0; i < aSource.Count(); ++i) {
    const TFontMaster& source = aSource[i];
    auto master = std::make_unique<TFontMaster>(this);
    master->Assign(source);
    if (&source == aSource.fDefaultMaster) defaultIndex = i;
    fItems.push_back(std::move(master));
  }
  // By position: masters made by the program often have no names.
  if (defaultIndex >= 0) fDefaultMaster = fItems[defaultIndex].get();
  InvalidateInstance();
}

bool TFontMasters::FindByTuple(const TVarTuple& aTuple, TFontMaster*& aFontMaster) const {
  // The inner assignment hands out the match and makes the result true at once, so the first of
  // several equal masters wins. The other Find methods with an output parameter work the same way
  // and set it to null when they return false.
  for (const auto& m : fItems)
    if (m->fTuple.Equals(aTuple)) return (aFontMaster = m.get()) != nullptr;
  aFontMaster = nullptr;
  return false;
}

bool TFontMasters::FindByCoordinates(const TVarCoordinates& aCoordinates, TFontMaster*& aFontMaster) const {
  for (const auto& m : fItems)
    if (m->fCoordinates.Equals(aCoordinates)) return (aFontMaster = m.get()) != nullptr;
  aFontMaster = nullptr;
  return false;
}

// Compares addresses, so null or a layer that is not in this list finds nothing.
bool TFontMasters::FindByLayer(const TBaseLayer* aLayer, TFontMaster*& aFontMaster) const {
  for (const auto& m : fItems)
    if (m.get() == aLayer) return (aFontMaster = m.get()) != nullptr;
  aFontMaster = nullptr;
  return false;
}

bool TFontMasters::FindByName(const std::string& aName, TFontMaster*& aFontMaster) const {
  for (const auto& m : fItems)
    if (m->fName == aName) return (aFontMaster = m.get()) != nullptr;
  aFontMaster = nullptr;
  return false;
}

bool TFontMasters::FindByID(const std::string& aID, TFontMaster*& aFontMaster) const {
  for (const auto& m : fItems)
    if (m->fID == aID) return (aFontMaster = m.get()) != nullptr;
  aFontMaster = nullptr;
  return false;
}

// Several masters may share a location, so the name decides among them. With A and B at the same
// place, a location named B gives B; one named C gives A, the first match, or null if aSameName is
// set.
TFontMaster* TFontMasters::FindByLocation(const TDSLocation& aLocation, bool aSameName) const {
  TFontMaster* first = nullptr;
  for (const auto& m : fItems) {
    if (!m->MatchLocation(aLocation)) continue;
    if (m->fName == aLocation.Name()) return m.get();
    if (!first) first = m.get();
  }
  return aSameName ? nullptr : first;
}

TFontMaster& TFontMasters::ForceByLocation(const TDSLocation& aLocation, bool aSameName) {
  if (TFontMaster* found = FindByLocation(aLocation, aSameName)) return *found;
  return AdoptMaster(NewMasterAtLocation(aLocation));
}

// Makes a complete master that is not in the list yet; AdoptMaster puts it there. Axes the
// location does not name keep the default master's coordinates, and tags of axes not in use are
// skipped.
std::unique_ptr<TFontMaster> TFontMasters::NewMasterAtLocation(const TDSLocation& aLocation) {
  if (!fDefaultMaster) RaiseError("A master needs a default master to start from");
  auto master = std::make_unique<TFontMaster>(this);
  master->SetTuple(fDefaultMaster->GetTuple());
  master->fMetrics.Assign(fDefaultMaster->fMetrics);
  master->fMetricsEx.Assign(fDefaultMaster->fMetricsEx);
  for (int i = 0; i < aLocation.Count(); ++i) {
    const TAxisValue& value = aLocation.Get(i);
    TVariationAxis* axis = nullptr;
    if (fVariationAxes.FindUsedByTag(value.Tag, axis))
      master->fCoordinates[axis->LocationIndex()] = static_cast<float>(axis->AxisValueToDesignSpace(value));
  }
  // The coordinates were written directly, so the tuple still holds the default master's location
  // until this call.
  master->RecalcTuple();
  master->fName = aLocation.Name();
  return master;
}

TFontMaster& TFontMasters::AdoptMaster(std::unique_ptr<TFontMaster> aMaster) {
  // A master converts its location through its owner's axes, so one made for another list would go
  // by the wrong axes.
  if (!aMaster || aMaster->fOwner != this) RaiseError("The master was made for another master list");
  TFontMaster& result = *aMaster;
  fItems.push_back(std::move(aMaster));
  RebuildIds();
  InvalidateInstance();
  return result;
}

// Neutralizing changes the caller's tuple and comes first, so that the search and the new master
// both use the final location.
TFontMaster& TFontMasters::ForceMaster(TVarTuple& aTuple, bool aNeutralize) {
  if (aNeutralize) fVariationAxes.NeutralizeTuple(aTuple);
  TFontMaster* found = nullptr;
  if (FindByTuple(aTuple, found)) return *found;
  TFontMaster& master = CreateMaster(aTuple, -1, true);
  // A location on an axis gives a primary master, any other an intermediate one. CreateMaster has
  // left no interpolator behind that could know the earlier kind.
  master.fLayerType = aTuple.OnAxis() ? TLayerType::ltPrimaryMaster : TLayerType::ltIntermediateMaster;
  return master;
}

// The metrics are obtained while the master is still intermediate, then stored as its own. The
// instance is released before the interpolators are dropped, so it does not outlive anything it
// was built with. For a primary master nothing happens, and its own metrics survive.
void TFontMasters::ForcePrimary(TFontMaster& aFontMaster) {
  if (aFontMaster.IsPrimary()) return;
  auto instance = MetricsNeeded(aFontMaster);
  aFontMaster.fLayerType = TLayerType::ltPrimaryMaster;
  aFontMaster.fMetrics.Assign(instance->Metrics());
  aFontMaster.fMetricsEx.Assign(instance->MetricsEx());
  instance.reset();
  InvalidateInstance();
}

// Only the kind changes; the metric fields keep their old values until ForcePrimary overwrites
// them.
void TFontMasters::ForceIntermediate(TFontMaster& aFontMaster) {
  if (aFontMaster.fLayerType == TLayerType::ltIntermediateMaster) return;
  aFontMaster.fLayerType = TLayerType::ltIntermediateMaster;
  InvalidateInstance();
}

// ForcePrimary returns at once for a primary master, so the detour through intermediate is what
// makes it replace the stored metrics with interpolated ones.
void TFontMasters::Reinterpolate(TFontMaster& aFontMaster) {
  if (!aFontMaster.IsPrimary()) return;
  ForceIntermediate(aFontMaster);
  ForcePrimary(aFontMaster);
}

// Puts a primary master on every crossing of the values found along each axis. The values are the
// given minimum, default and maximum plus the coordinates of the existing masters. With 100, 400,
// 900 on one axis and 75, 100 on the other, that makes 3 x 2 = 6 locations; an existing master at
// 600 on the first axis raises it to 4 x 2 = 8.
void TFontMasters::ForceIntersections(const TVarCoordinates& aMin, const TVarCoordinates& aDef,
                                      const TVarCoordinates& aMax) {
  const int used = fVariationAxes.Used();
  if (used == 0) return;
  std::vector<std::vector<float>> sets(static_cast<size_t>(used));
  // Duplicates would only repeat crossings. They are common, as when an axis has its default at
  // its minimum.
  auto addUnique = [](std::vector<float>& aSet, float aValue) {
    if (std::find(aSet.begin(), aSet.end(), aValue) == aSet.end()) aSet.push_back(aValue);
  };
  for (int i = 0; i < used; ++i) {
    addUnique(sets[i], aMin[i]);
    addUnique(sets[i], aDef[i]);
    addUnique(sets[i], aMax[i]);
  }
  for (const auto& m : fItems)
    for (int i = 0; i < used && i < m->fCoordinates.Count(); ++i) addUnique(sets[i], m->fCoordinates[i]);
  TVarCoordinates c;
  c.Assign(aDef);
  // Works like an odometer with one wheel per axis. For sets of 3 and 2 values it runs through 00,
  // 01, 10, 11, 20, 21; the next step carries past the first wheel, the axis index becomes -1 and
  // the loop ends.
  std::vector<size_t> pick(static_cast<size_t>(used), 0);
  for (;;) {
    for (int i = 0; i < used; ++i) c[i] = sets[i][pick[i]];
    TFontMaster* found = nullptr;
    // Masters already at a crossing are kept, so only the gaps are filled.
    if (!FindByCoordinates(c, found)) {
      auto master = std::make_unique<TFontMaster>(this);
      master->SetCoordinates(c);
      master->fLayerType = TLayerType::ltIntermediateMaster;
      fItems.push_back(std::move(master));
    }
    int axis = used - 1;  // the last set varies fastest
    while (axis >= 0 && ++pick[axis] == sets[axis].size()) pick[axis--] = 0;
    if (axis < 0) break;
  }
  // The new masters stay intermediate until the grid is complete and get their metrics here.
  // Intermediate masters that were in the list before become primary too. Each conversion drops
  // the interpolators, so the next one takes the masters already converted into account.
  for (const auto& m : fItems) ForcePrimary(*m);
  RebuildIds();
  InvalidateInstance();
}

TFontMaster& TFontMasters::FindNextLayer(const TBaseLayer* aLayer) const {
  // Raises for an empty list, which protects the remainder and the front access below.
  CheckIndex(0);
  for (int i = 0; i < Count(); ++i)
    if (fItems[i].get() == aLayer) return *fItems[(i + 1) % Count()];
  // A layer that is not in the list, or null, leads to the first master.
  return *fItems.front();
}

TFontMaster& TFontMasters::FindPreviousLayer(const TBaseLayer* aLayer) const {
  // As in FindNextLayer, an empty list raises. Adding the count before subtracting 1 avoids a
  // negative remainder: with 3 masters, item 0 leads to (0 + 3 - 1) % 3 = 2.
  CheckIndex(0);
  for (int i = 0; i < Count(); ++i)
    if (fItems[i].get() == aLayer) return *fItems[(i + Count() - 1) % Count()];
  return *fItems.front();
}

TFontMaster* TFontMasters::SingleSelected() const {
  TFontMaster* result = nullptr;
  for (const auto& m : fItems)
    if (m->fSelected) {
      // A second selected master makes the answer null, the same as no selection at all.
      if (result) return nullptr;
      result = m.get();
    }
  return result;
}

void TFontMasters::ClearSelection() {
  for (auto& m : fItems) m->fSelected = false;
}

void TFontMasters::SyncSelection(TIntegerList& aSelection, bool aToList) {
  // The list exchanges item indexes, which have to match the current positions in either
  // direction.
  RebuildIds();
  if (aToList) {
    aSelection.Clear();
    for (const auto& m : fItems)
      if (m->fSelected) aSelection.Add(m->fItemIndex);
    return;
  }
  ClearSelection();
  // Get checks each index, so a bad one raises; by then the old selection is gone and the entries
  // before it are selected.
  for (int i = 0; i < aSelection.Count(); ++i) Get(aSelection[i]).fSelected = true;
}

void TFontMasters::RebuildIds() {
  for (int i = 0; i < Count(); ++i) fItems[i]->fItemIndex = i;
}

void TFontMasters::ForceColors() {
  RebuildIds();
  for (auto& m : fItems) m->ForceColor();
}

// The master itself is left out of the comparison, so a name that is already unique stays
// unchanged. Each try starts again from aName: if Bold and Bold (1) are taken, the result is Bold
// (2).
void TFontMasters::ForceUniqueName(TFontMaster& aFontMaster, const std::string& aName) {
  aFontMaster.fName = aName;
  auto clashes = [&] {
    return std::any_of(fItems.begin(), fItems.end(), [&](const auto& m) {
      return m.get() != &aFontMaster && m->fName == aFontMaster.fName;
    });
  };
  for (int counter = 1; clashes(); ++counter) aFontMaster.fName = Format("%s (%d)", {aName, counter});
}

// The first holder of a name keeps it and later ones are numbered: three masters named A become A,
// A (1) and A (2).
void TFontMasters::ForceUniqueNames() {
  for (int i = 0; i < Count(); ++i) {
    const std::string name = fItems[i]->fName;
    int counter = 0;
    for (int j = i + 1; j < Count(); ++j)
      if (fItems[j]->fName == name) fItems[j]->fName = Format("%s (%d)", {name, ++counter});
  }
}

// Sorts by coordinates; masters with equal ones keep their order. Only the owning pointers move,
// so the default pointer and references to masters remain valid.
void TFontMasters::SortByTags() {
  std::stable_sort(fItems.begin(), fItems.end(), [](const auto& a, const auto& b) {
    return CompareVarCoordinates(a->fCoordinates, b->fCoordinates) < 0;
  });
  RebuildIds();
}

void TFontMasters::NormalizeCaret() {
  for (auto& m : fItems) m->NormalizeCaret();
}

bool TFontMasters::HasVariableMetrics() { return GetInterpolator().HasVariableMetrics(); }

// Each call makes a new instance, which belongs to the caller.
std::unique_ptr<TMetricsInstance> TFontMasters::MetricsNeeded(const TBaseLayer& aLayer) {
  return std::make_unique<TMetricsInstance>(*this, aLayer);
}

// Each interpolator is stored only once Prepare has finished, so if Prepare raises, the pointer
// stays null and the next call tries again.
void TFontMasters::InterpolatorNeeded() {
  if (!fInterpolator) {
    auto interpolator = std::make_unique<TFontMetricsInterpolator>(fVariationAxes, *this);
    interpolator->Prepare();
    fInterpolator = std::move(interpolator);
  }
  if (!fInterpolatorEx) {
    auto interpolator = std::make_unique<TFontMetricsExInterpolator>(fVariationAxes, *this);
    interpolator->Prepare();
    fInterpolatorEx = std::move(interpolator);
  }
}

// The reference is good only until the next InvalidateInstance, so it should not be kept across
// changes to the list.
TFontMetricsInterpolator& TFontMasters::GetInterpolator() {
  InterpolatorNeeded();
  return *fInterpolator;
}

TFontMetricsExInterpolator& TFontMasters::GetInterpolatorEx() {
  InterpolatorNeeded();
  return *fInterpolatorEx;
}

void TFontMasters::InterpolateMetrics(TVariationMetrics& aMetrics, TMetricsExtended& aMetricsEx) {
  GetInterpolator().Generate(aMetrics);
  GetInterpolatorEx().Generate(aMetricsEx);
}

void TFontMasters::InvalidateInstance() {
  fInterpolator.reset();
  fInterpolatorEx.reset();
}

// Tuple and coordinates get the same edit because both are read by the same location index. As
// long as all masters have lists of equal length, a bad index raises at the first one, before
// anything has changed; deleting and moving follow the same pattern.
void TFontMasters::AddVariationAxis(int aIndex) {
  for (auto& m : fItems) {
    InsertLocationEntry(m->fCoordinates, aIndex);
    InsertLocationEntry(m->fTuple, aIndex);
  }
}

void TFontMasters::DeleteVariationAxis(int aIndex) {
  for (auto& m : fItems) {
    DeleteLocationEntry(m->fCoordinates, aIndex);
    DeleteLocationEntry(m->fTuple, aIndex);
  }
}

void TFontMasters::MoveVariationAxis(int aIndexFrom, int aIndexTo) {
  for (auto& m : fItems) {
    MoveLocationEntry(m->fCoordinates, aIndexFrom, aIndexTo);
    MoveLocationEntry(m->fTuple, aIndexFrom, aIndexTo);
  }
}

// Feeds the values of the selected masters, one master after the other, into a single set of
// combined properties. With nothing selected, no value is added.
TCombinedMasterProperties TFontMasters::CalcCombinedProperties() {
  TCombinedMasterProperties p;
  p.Clear(fVariationAxes.Used());
  for (const auto& m : fItems) {
    if (!m->fSelected) continue;
    p.fInterpolated.Add(!m->IsPrimary());
    p.fName.Add(m->fName);
    p.fIncludeMetrics.Add(m->IsPrimary());
    for (int i = 0; i < m->fCoordinates.Count(); ++i) p.AddAxisLocation(i, m->fCoordinates[i]);
    // Lives to the end of the loop body, as the two references below point into it. It also
    // supplies metrics for intermediate masters, which have none of their own to rely on.
    const auto instance = MetricsNeeded(*m);
    const TVariationMetrics& v = instance->Metrics();
    const TMetricsExtended& x = instance->MetricsEx();
    p.fTypoAscender.Add(v.f_hasc);
    p.fTypoDescender.Add(v.f_hdsc);
    p.fTypoLineGap.Add(v.f_hlgp);
    p.fWinAscent.Add(v.f_hcla);
    p.fWinDescent.Add(v.f_hcld);
    p.fVertTypoAscender.Add(v.f_vasc);
    p.fVertTypoDescender.Add(v.f_vdsc);
    p.fVertTypoLineGap.Add(v.f_vlgp);
    p.fCapHeight.Add(v.f_cpht);
    p.fxHeight.Add(v.f_xhgt);
    // Rise and run go in as one angle rather than as two separate numbers.
    p.fCaretSlope.Add(SlopeToAngle(v.f_hcrs, v.f_hcrn));
    p.fCaretOffset.Add(v.f_hcof);
    p.fVertCaretSlope.Add(SlopeToAngle(v.f_vcrs, v.f_vcrn));
    p.fVertCaretOffset.Add(v.f_vcof);
    p.fSubscriptXSize.Add(v.f_sbxs);
    p.fSubscriptYSize.Add(v.f_sbys);
    p.fSubscriptXOffset.Add(v.f_sbxo);
    p.fSubscriptYOffset.Add(v.f_sbyo);
    p.fSuperscriptXSize.Add(v.f_spxs);
    p.fSuperscriptYSize.Add(v.f_spys);
    p.fSuperscriptXOffset.Add(v.f_spxo);
    p.fSuperscriptYOffset.Add(v.f_spyo);
    p.fStrikeoutSize.Add(v.f_strs);
    p.fStrikeoutPosition.Add(v.f_stro);
    p.fUnderlineThickness.Add(v.f_unds);
    p.fUnderlinePosition.Add(v.f_undo);
    // Lets the ten separate members be filled by index, so that entry 3 receives GetGasp(3).
    TCombinedInteger* gasp[10] = {&p.fGaspRange0, &p.fGaspRange1, &p.fGaspRange2, &p.fGaspRange3, &p.fGaspRange4,
                                  &p.fGaspRange5, &p.fGaspRange6, &p.fGaspRange7, &p.fGaspRange8, &p.fGaspRange9};
    for (int i = 0; i < 10; ++i) gasp[i]->Add(v.GetGasp(i));
    p.fAscender.Add(x.fAscender);
    p.fDescender.Add(x.fDescender);
    p.fLineGap.Add(x.fLineGap);
    p.fItalicAngle.Add(x.fItalicAngle);
    // Intermediate masters add no note, in line with the project stream, which stores one for
    // primary masters only.
    if (m->IsPrimary()) p.fNote.Add(m->fNote);
  }
  return p;
}

void TFontMasters::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, kProjectVersion);
  WriteInteger(aStream, Count());
  for (const auto& m : fItems) m->SaveToProjectStream(aStream);
}

void TFontMasters::LoadFromProjectStream(TStream& aStream) {
  const int32_t version = ReadInteger(aStream);
  const int32_t count = ReadInteger(aStream);
  // The least a master can take: empty name, kind, empty tuple, three flags and color, 16 bytes in
  // all. Coordinates and metrics are left out, as not every master has them. With 160 bytes left a
  // count of 10 passes and 11 raises before a master is created.
  constexpr int kMinMasterSize = 4 + 1 + 4 + 1 + 1 + 1 + 4;
  if (count < 0 || count > aStream.Remaining() / kMinMasterSize)
    throw EReadError(Format("Font masters: %d masters do not fit the stream", {count}));
  // Reading appends, so the masters read now begin at this position.
  const int first = Count();
  TFontMaster* flagged = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    fItems.push_back(std::make_unique<TFontMaster>(this));
    TFontMaster& m = *fItems.back();
    m.LoadFromProjectStream(aStream, version);
    // If several masters carry the flag, the last one wins. The flag is then cleared, as from here
    // on only the list's pointer counts.
    if (m.fLoadedAsDefault) flagged = &m;
    m.fLoadedAsDefault = false;
  }
  RebuildIds();
  InvalidateInstance();
  // Set directly rather than through SetDefaultMaster, so the master keeps the kind and metrics it
  // was read with. It also replaces a default the list had before.
  if (flagged) {
    fDefaultMaster = flagged;
    return;
  }
  // A list without a default flag: the master at the default location, else
  // the first one read.
  if (fDefaultMaster || count == 0) return;
  for (int i = first; i < Count(); ++i)
    if (fItems[i]->fTuple.IsDefault()) {
      SetDefaultMaster(fItems[i].get());
      return;
    }
  SetDefaultMaster(fItems[first].get());
}

// No count is written, so reading needs the same number of masters in the same order.
void TFontMasters::SaveToUndoStreamAxis(TStream& aStream) const {
  for (const auto& m : fItems) m->fTuple.SaveToStreamEx2(aStream);
}

void TFontMasters::LoadFromUndoStreamAxis(TStream& aStream) {
  for (auto& m : fItems) {
    m->fTuple.LoadFromStreamEx2(aStream);
    // The stream holds tuples only, so the coordinates are calculated again from each one.
    fVariationAxes.SetCoordinates(m->fCoordinates, m->fTuple, false);
  }
}

}  // namespace vf
