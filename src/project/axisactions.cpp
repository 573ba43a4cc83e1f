// Axis, STAT axis value and named instance actions.
#include "project/axisactions.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "font/fontcontainer.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/namerecords.h"
#include "fontdata/namingrules.h"
#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "foundation/integerlist.h"
#include "foundation/stream.h"
#include "project/truetypefontmanager.h"
#include "variation/fontmasters.h"
#include "variation/layerinstance.h"
#include "variation/styleattributes.h"
#include "variation/variationaxes.h"
#include "variation/variationmetrics.h"
#include "variation/varinstances.h"

namespace vf {

namespace {

using P = TUniversalFontProperty;

// Versions handed to LoadFromProjectStream when undo reads back what SaveToProjectStream wrote.
// Keep each in step with its writer, or undoing a delete could parse the bytes by the wrong
// layout.
constexpr int32_t kAxisStreamVersion = 3;
constexpr int32_t kAxisValueStreamVersion = 2;
constexpr int32_t kInstanceStreamVersion = 4;

TStatAxisValues& AxisValues(TFontContainer& aFont) { return aFont.StyleAttributes().StatAxisValues; }

// Writes the four tag bytes as they stand, with no length or terminator. ReadTagBytes takes back
// exactly four, which keeps the values after the tag aligned.
void WriteTagBytes(TStream& aOut, const TTag& aTag) { aOut.WriteBuffer(aTag.c.data(), 4); }

TTag ReadTagBytes(TStream& aIn) {
  TTag tag;
  aIn.ReadBuffer(tag.c.data(), 4);
  return tag;
}

// Stored as a count and then that many singles, the order ReadCoordinates relies on.
void WriteCoordinates(TStream& aOut, const TVarCoordinates& aCoordinates) {
  WriteInteger(aOut, aCoordinates.Count());
  for (int i = 0; i < aCoordinates.Count(); ++i) WriteSingle(aOut, aCoordinates[i]);
}

// The count is checked before the list is touched, so a bad one raises the read error and leaves
// aCoordinates as it was. The product is formed in 64 bits: 0x40000000 times 4 would wrap to 0 in
// 32 bits and pass the test.
void ReadCoordinates(TStream& aIn, TVarCoordinates& aCoordinates) {
  const int32_t count = ReadInteger(aIn);
  if (count < 0 || static_cast<int64_t>(count) * 4 > aIn.Remaining()) TStream::RaiseReadError();
  aCoordinates.Clear();
  for (int32_t i = 0; i < count; ++i) aCoordinates.Add(ReadSingle(aIn));
}

// The font-wide italic angle at a design-space location.
double ItalicAngleAt(TFontContainer& aFont, const TVarCoordinates& aCoordinates) {
  // The coordinates become a tuple, the tuple a layer, and the masters supply the metrics for that
  // layer. The axes must therefore be set up before the call.
  TVarTuple tuple;
  aFont.VariationAxes().SetTuple(tuple, aCoordinates);
  const TLayerInterpolated layer(tuple);
  return aFont.FontMasters().MetricsNeeded(layer)->MetricsEx().fItalicAngle;
}

// The coarse comparison lets a small rounding remainder in an interpolated angle pass as upright.
bool Slanted(double aAngle) { return !FuzzyEqualCoarse(aAngle, 0); }

// Edits a copy and hands the whole set back, so the change reaches the master through its setter.
// A location outside the master's coordinates changes nothing.
void SetMasterCoordinate(TFontMaster& aMaster, int aLocation, double aValue) {
  TVarCoordinates coordinates;
  coordinates.Assign(aMaster.Coordinates());
  if (!coordinates.ValidIndex(aLocation)) return;
  coordinates[aLocation] = static_cast<float>(aValue);
  aMaster.SetCoordinates(coordinates);
}

}  // namespace

// Gives the instance's own list, so edits through the pointer reach the instance directly; the
// pointer must not outlive aInstance. A property that is not a name list gives nullptr, which
// callers have to test.
TSingleNameList* InstanceNameList(TVarInstance& aInstance, TUniversalFontProperty aProperty) {
  switch (aProperty) {
    case P::ufpInstanceName: return &aInstance.StyleName();
    case P::ufpInstanceTypographicFamily: return &aInstance.NameTypographicFamily();
    case P::ufpInstanceTypographicSubfamily: return &aInstance.NameTypographicSubfamily();
    case P::ufpInstanceFontFamily: return &aInstance.NameFontFamily();
    case P::ufpInstanceFontSubfamily: return &aInstance.NameFontSubfamily();
    case P::ufpInstanceFullFontName: return &aInstance.NameFullFontName();
    case P::ufpInstanceVersion: return &aInstance.NameVersion();
    case P::ufpInstanceUniqueFontID: return &aInstance.NameUniqueFontID();
    case P::ufpInstancePostScript: return &aInstance.NamePostScript();
    case P::ufpInstanceWWSFamily: return &aInstance.NameWWSFamily();
    case P::ufpInstanceWWSSubfamily: return &aInstance.NameWWSSubfamily();
    case P::ufpInstancePostScriptCIDFindfontName: return &aInstance.NamePostScriptCIDFindfontName();
    case P::ufpInstanceCompatibleFull: return &aInstance.NameCompatibleFull();
    default: return nullptr;
  }
}

// --- axis properties

int32_t TActionFontAxesPropertyChange::ItemCount() const { return fFontContainer->VariationAxes().Count(); }

// With aToList true the selected axes are collected into aList; with false aList becomes the
// selection.
void TActionFontAxesPropertyChange::SyncSelection(TIntegerList& aList, bool aToList) {
  fFontContainer->VariationAxes().SyncSelection(aList, aToList);
}

// ExchangeItem and Notify branch on the property stored here, so it has to be set before they run.
// No axis case reads the index.
void TActionFontAxesPropertyChange::SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) {
  fChangedFontData.FontProperty = aProperty;
  fChangedFontData.Index = aIndex;
}

// Swaps one property of one axis. The old value goes to aOut, then the new one is stored: from
// fChangedFontData when aIn is null, otherwise from aIn in the type the same case writes. Old and
// new share one form, so the output of one run can be the input of the next.
void TActionFontAxesPropertyChange::ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) {
  TVariationAxis& axis = fFontContainer->VariationAxes()[aItem];
  const TChangedFontData& d = fChangedFontData;
  switch (d.FontProperty) {
    case P::ufpAxisTag:
      WriteUnicodeString(aOut, TagToString(axis.AxisTag));
      axis.AxisTag = StringToTag(aIn ? ReadUnicodeString(*aIn) : d.ValueText);
      break;
    case P::ufpAxisName:
      ExchangeDefaultName(axis.Names, aOut, aIn, d.ValueText);
      break;
    case P::ufpAxisOrdering:
      WriteInteger(aOut, axis.axisOrdering);
      // Held in 16 bits, so larger input wraps: 65537 is stored as 1.
      axis.axisOrdering = static_cast<uint16_t>(aIn ? ReadInteger(*aIn) : d.ValueInteger);
      break;
    case P::ufpAxisHidden:
    case P::ufpAxisDiscrete: {
      // One reference serves both flags, so the write and the assignment below touch the same
      // field.
      bool& field = d.FontProperty == P::ufpAxisHidden ? axis.axisHidden : axis.axisDiscrete;
      WriteBoolean(aOut, field);
      field = aIn ? ReadBoolean(*aIn) : d.ValueBoolean;
      break;
    }
    case P::ufpAxisMapping:
      // The whole mapping travels as text, and undo restores it by parsing the string
      // MappingsString produced.
      WriteUnicodeString(aOut, axis.MappingsString());
      axis.SetMappingsString(aIn ? ReadUnicodeString(*aIn) : d.ValueText);
      break;
    default: break;
  }
}

void TActionFontAxesPropertyChange::Notify() {
  // A new mapping is also announced as a change of the axes; the other properties are announced as
  // settings alone.
  if (fChangedFontData.FontProperty == P::ufpAxisMapping) fFontContainer->AxesChanged();
  fFontContainer->FontSettingsChanged();
}

// --- adding an axis

void TActionFontAxesAdd::PerformFont(TStream&) {
  // Nothing goes to the stream: undo finds the axis at the end of the list, and redo needs just
  // the tag and the global flag, which UndoFont writes.
  TFontContainer& font = *fFontContainer;
  TVariationAxes& axes = font.VariationAxes();
  axes.ClearSelection();
  // UndoFont takes the added axis to be the last one, so the position asked for here must not
  // change without it.
  TVariationAxis& axis = font.AddVariationAxis(-1, fIsGlobal);
  axis.SetSelected(true);
  axis.InitByTag(fAxisTag);
  // Global axes are the ones with axisUsed false. They take no part in the coordinates, so there
  // is nothing to fill in for them.
  if (axis.axisUsed) {
    const int location = axis.LocationIndex();
    TVarInstances& instances = font.VarInstances();
    TFontMasters& masters = font.FontMasters();
    // A coordinate list too short for the new location is left alone rather than extended.
    auto setInstance = [&](TVarInstance& aInstance, double aValue) {
      if (aInstance.Coordinates().ValidIndex(location)) aInstance.Coordinates()[location] = static_cast<float>(aValue);
    };
    const std::string tag = fAxisTag.ToString();
    if (tag == "wght" || tag == "wdth") {
      // Instances are set before masters because the loop over the masters reads the coordinates
      // just given to the instances.
      const bool weight = tag == "wght";
      for (int i = 0; i < instances.Count(); ++i)
        setInstance(instances[i], weight ? instances[i].WeightClass() : WidthClassToWidthPercent(instances[i].WidthClass()));
      for (int i = 0; i < masters.Count(); ++i) {
        TFontMaster& master = masters[i];
        // A master takes the position of the instance that shares its name. For wght, an instance
        // Bold of weight class 700 has just been given 700, so a master named Bold goes to 700
        // too. Without such an instance the master gets 400, or 100 for wdth.
        const TVarInstance* named = instances.FindBySubfamilyName(master.GetName());
        double value = weight ? 400 : 100;
        if (named && named->Coordinates().ValidIndex(location)) value = named->Coordinates()[location];
        SetMasterCoordinate(master, location, value);
      }
    } else if (tag == "opsz") {
      // Instances and masters all get the same optical size, so the new axis starts with no
      // difference between them.
      for (int i = 0; i < instances.Count(); ++i) setInstance(instances[i], 11);
      for (int i = 0; i < masters.Count(); ++i) SetMasterCoordinate(masters[i], location, 11);
    } else if (tag == "ital" || tag == "slnt") {
      const bool italic = tag == "ital";
      // Angles first: setting a coordinate moves the location they are read at.
      std::vector<double> angles;
      for (int i = 0; i < instances.Count(); ++i) angles.push_back(ItalicAngleAt(font, instances[i].Coordinates()));
      for (int i = 0; i < instances.Count(); ++i) {
        // ital acts as a switch: an instance at angle -12 gets 1, and an upright one keeps the
        // coordinate it already has. slnt stores the angle itself, so the same instance gets -12.
        if (italic) {
          if (Slanted(angles[i])) setInstance(instances[i], 1);
        } else {
          setInstance(instances[i], angles[i]);
        }
      }
      for (int i = 0; i < masters.Count(); ++i) {
        TFontMaster& master = masters[i];
        // Masters that are not primary keep the coordinate they already have. For the others the
        // angle comes from their own metrics and not from a location, so reading and setting can
        // share one loop.
        if (!master.IsPrimary()) continue;
        const double angle = master.MetricsEx().fItalicAngle;
        if (italic) {
          if (Slanted(angle)) SetMasterCoordinate(master, location, 1);
        } else {
          SetMasterCoordinate(master, location, angle);
        }
      }
    }
  }
  // Announced after the coordinates are filled in, so whatever reacts finds the axis complete.
  font.AxesChanged();
  font.FontSettingsChanged();
}

// Removes the last axis whatever is selected, so axes added later must be undone first. The tag
// and flag are written before the delete because axis refers to the entry being removed. RedoFont
// reads them in this order.
void TActionFontAxesAdd::UndoFont(TStream&, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TVariationAxes& axes = font.VariationAxes();
  if (axes.Count() == 0) RaiseFontListIndexError(0, 0);
  TVariationAxis& axis = axes[axes.Count() - 1];
  WriteTagBytes(aOut, axis.AxisTag);
  WriteBoolean(aOut, !axis.axisUsed);
  font.DeleteVariationAxis(axes.Count() - 1);
  axes.ClearSelection();
  font.AxesChanged();
  font.FontSettingsChanged();
}

// Restores the two settings PerformFont works from and runs it again, so the coordinates are
// derived anew from the instances and masters.
void TActionFontAxesAdd::RedoFont(TStream& aIn, TStream& aOut) {
  fAxisTag = ReadTagBytes(aIn);
  fIsGlobal = ReadBoolean(aIn);
  PerformFont(aOut);
}

// --- deleting axes

bool TActionFontAxesDelete::Perform() {
  // Reports whether an axis is selected and changes nothing; PerformFont collects the selection
  // again.
  TIntegerList list;
  fFontContainer->VariationAxes().SyncSelection(list, true);
  return list.Count() > 0;
}

// Stream order is the index list, then the global flag and project data of each axis, then the
// font's own axis undo data; UndoFont must read in the same order. The indexes are all checked
// before the first write, so a bad one leaves font and stream untouched.
void TActionFontAxesDelete::DeleteAxes(const TIntegerList& aList, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TVariationAxes& axes = font.VariationAxes();
  for (int i = 0; i < aList.Count(); ++i) CheckFontListIndex(aList[i], axes.Count());
  aList.SaveToStream(aOut);
  for (int i = 0; i < aList.Count(); ++i) {
    TVariationAxis& axis = axes[aList[i]];
    // SaveToUndoStreamAxis below gets no list, so the marks have to be on the listed axes before
    // it runs.
    axis.MarkForDeletion();
    WriteBoolean(aOut, !axis.axisUsed);
    axis.SaveToProjectStream(aOut);
  }
  font.SaveToUndoStreamAxis(aOut);
  // Goes from the end so the remaining indexes stay right: for the list 1, 3 axis 3 goes first and
  // 1 still names the same axis. This needs an ascending list.
  for (int i = aList.Count(); i-- > 0;) font.DeleteVariationAxis(aList[i]);
  font.AxesChanged();
}

void TActionFontAxesDelete::PerformFont(TStream& aStream) {
  TIntegerList list;
  fFontContainer->VariationAxes().SyncSelection(list, true);
  DeleteAxes(list, aStream);
}

void TActionFontAxesDelete::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TVariationAxes& axes = font.VariationAxes();
  TIntegerList list;
  list.LoadFromStream(aIn);
  // Each insertion makes the list one longer, hence the limit of count plus i. With two axes left
  // and the list 1, 3, the 1 is within 2 and the 3 within 2 + 1. All are checked before the first
  // insertion.
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] < 0 || list[i] > axes.Count() + i) RaiseFontListIndexError(list[i], axes.Count() + i);
  list.SaveToStream(aOut);
  for (int i = 0; i < list.Count(); ++i) {
    const bool global = ReadBoolean(aIn);
    TVariationAxis& axis = font.AddVariationAxis(list[i], global);
    axis.LoadFromProjectStream(aIn, kAxisStreamVersion);
    // Set after loading, so the flag from the undo stream decides, whatever the load stored.
    axis.axisUsed = !global;
  }
  axes.SyncSelection(list, false);
  // This data was saved while the deleted axes were still present, so it is read once they are all
  // back.
  font.LoadFromUndoStreamAxis(aIn);
  font.AxesChanged();
}

// Needs just the index list that UndoFont wrote. DeleteAxes saves the axes again, so the next undo
// has fresh data.
void TActionFontAxesDelete::RedoFont(TStream& aIn, TStream& aOut) {
  TIntegerList list;
  LoadCheckedIndexList(list, aIn, fFontContainer->VariationAxes().Count());
  DeleteAxes(list, aOut);
}

// --- reordering axes

std::string TActionFontAxisOrder::GetName() const { return "Axis " + GetOrderActionName(fOrderAction); }

// Finds the first selected axis and the neighbour it moves to; an action other than oaUp counts as
// down. False means that nothing is selected, in which case aTo is not set, or that the axis is
// already at the edge: with three axes, moving axis 2 down gives 3, which is outside.
bool TActionFontAxisOrder::Positions(int32_t& aFrom, int32_t& aTo) const {
  TVariationAxes& axes = fFontContainer->VariationAxes();
  aFrom = -1;
  for (int i = 0; i < axes.Count(); ++i)
    if (axes[i].Selected()) {
      aFrom = i;
      break;
    }
  if (aFrom < 0) return false;
  aTo = fOrderAction == TOrderAction::oaUp ? aFrom - 1 : aFrom + 1;
  return aTo >= 0 && aTo < axes.Count();
}

bool TActionFontAxisOrder::Perform() {
  int32_t from = 0, to = 0;
  return Positions(from, to);
}

void TActionFontAxisOrder::PerformFont(TStream& aStream) {
  int32_t from = 0, to = 0;
  // The positions are worked out again here, so a selection that no longer allows the move raises
  // instead of writing a bad pair.
  if (!Positions(from, to)) RaiseFontListIndexError(to, fFontContainer->VariationAxes().Count());
  WriteInteger(aStream, from);
  WriteInteger(aStream, to);
  fFontContainer->MoveVariationAxis(from, to);
  fFontContainer->AxesChanged();
}

// Moves the axis back and writes the pair reversed. After a move from 2 to 1 the stream holds 2,
// 1; undo moves 1 to 2 and writes 1, 2. Given that output, this same method moves 2 to 1 again.
void TActionFontAxisOrder::UndoFont(TStream& aIn, TStream& aOut) {
  const int32_t from = ReadInteger(aIn);
  const int32_t to = ReadInteger(aIn);
  const int32_t count = fFontContainer->VariationAxes().Count();
  CheckFontListIndex(from, count);
  CheckFontListIndex(to, count);
  WriteInteger(aOut, to);
  WriteInteger(aOut, from);
  fFontContainer->MoveVariationAxis(to, from);
  fFontContainer->AxesChanged();
}

// --- axis value properties

bool TActionFontAxisValuesPropertyChange::Perform() {
  // Axis and default value live in the first pair, so one selected value without pairs refuses
  // either change for the whole selection. A new axis must also be an existing index. Other
  // properties pass without a check.
  const P property = fChangedFontData.FontProperty;
  if (property != P::ufpAxisValueAxis && property != P::ufpAxisValueDefault) return true;
  TStatAxisValues& values = AxisValues(*fFontContainer);
  for (int i = 0; i < values.Count(); ++i)
    if (values[i].Selected() && values[i].axisCombinations.Count() == 0) return false;
  if (property == P::ufpAxisValueAxis) {
    const int64_t axis = fChangedFontData.ValueInteger;
    if (axis < 0 || axis >= fFontContainer->VariationAxes().Count()) return false;
  }
  return true;
}

int32_t TActionFontAxisValuesPropertyChange::ItemCount() const { return AxisValues(*fFontContainer).Count(); }

void TActionFontAxisValuesPropertyChange::SyncSelection(TIntegerList& aList, bool aToList) {
  AxisValues(*fFontContainer).SyncSelection(aList, aToList);
}

void TActionFontAxisValuesPropertyChange::SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) {
  fChangedFontData.FontProperty = aProperty;
  fChangedFontData.Index = aIndex;
}

// Works like the exchange for axes: old value to aOut, new one from aIn or fChangedFontData. Axis
// and default value act on the first pair, so further pairs of a multi-axis value keep their
// content.
void TActionFontAxisValuesPropertyChange::ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) {
  TFontContainer& font = *fFontContainer;
  TStatAxisValue& value = AxisValues(font)[aItem];
  const TChangedFontData& d = fChangedFontData;
  auto firstPair = [&]() -> TAxisItem& {
    if (value.axisCombinations.Count() == 0) RaiseFontListIndexError(0, 0);
    return value.axisCombinations[0];
  };
  switch (d.FontProperty) {
    case P::ufpAxisValueFormat:
      WriteInteger(aOut, value.format);
      value.format = static_cast<uint16_t>(aIn ? ReadInteger(*aIn) : d.ValueInteger);
      break;
    case P::ufpAxisValueName:
      ExchangeDefaultName(value.ValueNames, aOut, aIn, d.ValueText);
      break;
    case P::ufpAxisValueAxis: {
      TAxisItem& pair = firstPair();
      TVariationAxes& axes = font.VariationAxes();
      // The old axis is stored by its position, so the ids are renumbered before ItemIndex is
      // asked for it.
      axes.RebuildIds();
      WriteInteger(aOut, pair.axis ? pair.axis->ItemIndex() : -1);
      const int32_t index = aIn ? ReadInteger(*aIn) : static_cast<int32_t>(d.ValueInteger);
      CheckFontListIndex(index, axes.Count());
      pair.axis = &axes[index];
      break;
    }
    case P::ufpAxisValueMin:
    case P::ufpAxisValueMax: {
      // The fixed-point field is stored as it is, without a detour through double, so undo brings
      // back the exact value.
      TFixedRec& field = d.FontProperty == P::ufpAxisValueMin ? value.rangeMinValue : value.rangeMaxValue;
      WriteBigEndianFixed(aOut, field);
      field = aIn ? ReadBigEndianFixed(*aIn) : d.ValueFixed;
      break;
    }
    case P::ufpAxisValueDefault: {
      TAxisItem& pair = firstPair();
      WriteDouble(aOut, pair.value);
      pair.value = aIn ? ReadDouble(*aIn) : d.ValueDouble;
      break;
    }
    case P::ufpAxisValueLinked:
      WriteDouble(aOut, value.linkedValue);
      value.linkedValue = aIn ? ReadDouble(*aIn) : d.ValueDouble;
      break;
    case P::ufpAxisValueElidable: {
      WriteBoolean(aOut, value.Elidable());
      value.SetElidable(aIn ? ReadBoolean(*aIn) : d.ValueBoolean);
      break;
    }
    case P::ufpAxisValueOlderSiblingFont: {
      WriteBoolean(aOut, value.OlderSiblingFont());
      value.SetOlderSiblingFont(aIn ? ReadBoolean(*aIn) : d.ValueBoolean);
      break;
    }
    default: break;
  }
}

void TActionFontAxisValuesPropertyChange::Notify() { fFontContainer->FontSettingsChanged(); }

// --- adding, deleting and generating axis values

bool TActionFontAxisValuesAdd::Perform() { return fFontContainer->VariationAxes().Count() > 0; }

// Appends a value on the first axis and makes it the sole selection. With an axis of minimum 100,
// default 400 and maximum 900, format 2 gets the value 400 with the range 100 to 900, and format 3
// gets 400 linked to 900. Other formats get just the 400.
void TActionFontAxisValuesAdd::AddValue(int32_t aFormat) {
  TFontContainer& font = *fFontContainer;
  TVariationAxes& axes = font.VariationAxes();
  if (axes.Count() == 0) RaiseFontListIndexError(0, 0);
  TStatAxisValues& values = AxisValues(font);
  values.ClearSelection();
  TStatAxisValue& value = values.AddStatAxisValue();
  value.SetSelected(true);
  value.format = static_cast<uint16_t>(aFormat);
  TVariationAxis& axis = axes[0];
  value.AddAxisValue(&axis, axis.defaultValue);
  value.ValueNames.SetDefaultName("New");
  if (aFormat == 2) {
    value.rangeMinValue.FromDouble(axis.minValue);
    value.rangeMaxValue.FromDouble(axis.maxValue);
  } else if (aFormat == 3) {
    value.linkedValue = axis.maxValue;
  }
  font.FontSettingsChanged();
}

void TActionFontAxisValuesAdd::PerformFont(TStream&) { AddValue(fFormat); }

// Takes the added value to be the last one. Its format is all that redo needs, since AddValue
// derives the rest from the first axis; it is written before the delete removes the entry.
void TActionFontAxisValuesAdd::UndoFont(TStream&, TStream& aOut) {
  TStatAxisValues& values = AxisValues(*fFontContainer);
  if (values.Count() == 0) RaiseFontListIndexError(0, 0);
  WriteInteger(aOut, values[values.Count() - 1].format);
  values.Delete(values.Count() - 1);
  values.ClearSelection();
  fFontContainer->FontSettingsChanged();
}

void TActionFontAxisValuesAdd::RedoFont(TStream& aIn, TStream&) { AddValue(ReadInteger(aIn)); }

bool TActionFontAxisValuesDelete::Perform() {
  TIntegerList list;
  AxisValues(*fFontContainer).SyncSelection(list, true);
  return list.Count() > 0;
}

// Checks the whole list first, then saves the list and the values in list order, and deletes from
// the end so that lower indexes stay valid. The ids are renumbered once, after the last delete.
void TActionFontAxisValuesDelete::DeleteValues(const TIntegerList& aList, TStream& aOut) {
  TStatAxisValues& values = AxisValues(*fFontContainer);
  for (int i = 0; i < aList.Count(); ++i) CheckFontListIndex(aList[i], values.Count());
  aList.SaveToStream(aOut);
  for (int i = 0; i < aList.Count(); ++i) values[aList[i]].SaveToProjectStream(aOut);
  for (int i = aList.Count(); i-- > 0;) values.Delete(aList[i]);
  values.RebuildIds();
  fFontContainer->FontSettingsChanged();
}

void TActionFontAxisValuesDelete::PerformFont(TStream& aStream) {
  TIntegerList list;
  AxisValues(*fFontContainer).SyncSelection(list, true);
  DeleteValues(list, aStream);
}

void TActionFontAxisValuesDelete::UndoFont(TStream& aIn, TStream& aOut) {
  TStatAxisValues& values = AxisValues(*fFontContainer);
  TIntegerList list;
  list.LoadFromStream(aIn);
  // The limit grows by one for each value that will already have been put back, as for axes.
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] < 0 || list[i] > values.Count() + i) RaiseFontListIndexError(list[i], values.Count() + i);
  list.SaveToStream(aOut);
  // List order is the order in which the values were saved, so each insertion reads its own data.
  // A different order would load values into the wrong places.
  for (int i = 0; i < list.Count(); ++i)
    values.InsertStatAxisValue(list[i]).LoadFromProjectStream(aIn, kAxisValueStreamVersion);
  values.RebuildIds();
  values.SyncSelection(list, false);
  fFontContainer->FontSettingsChanged();
}

void TActionFontAxisValuesDelete::RedoFont(TStream& aIn, TStream& aOut) {
  TIntegerList list;
  LoadCheckedIndexList(list, aIn, AxisValues(*fFontContainer).Count());
  DeleteValues(list, aOut);
}

void TActionFontAxisValuesGenerate::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  // The whole list is saved because Clear drops all of it before the new values are made.
  AxisValues(font).SaveToProjectStream(aStream);
  AxisValues(font).Clear();
  if (fFromInstances)
    font.GenerateAxisValuesFromInstances();
  else
    font.GenerateDefaultAxisValues();
  font.FontSettingsChanged();
}

// Swaps complete lists: the present one goes to aOut before the stored one replaces it. Nothing is
// generated again, so feeding that output back restores the generated values themselves.
void TActionFontAxisValuesGenerate::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  AxisValues(font).SaveToProjectStream(aOut);
  AxisValues(font).LoadFromProjectStream(aIn, kAxisValueStreamVersion);
  font.FontSettingsChanged();
}

// --- pairs of a multi-axis value

bool TActionFontAxisValuesMultiGeneric::Perform() {
  TFontContainer& font = *fFontContainer;
  // The value index has to exist in each case; the axis index counts just for actions whose
  // NeedsAxis is true.
  if (fStatAxisValueIndex < 0 || fStatAxisValueIndex >= AxisValues(font).Count()) return false;
  return !NeedsAxis() || (fAxisIndex >= 0 && fAxisIndex < font.VariationAxes().Count());
}

// Stores the index and the complete value before Change runs. Derived classes therefore need no
// undo code of their own: UndoFont restores the whole value, whatever Change did to its pairs.
void TActionFontAxisValuesMultiGeneric::PerformFont(TStream& aStream) {
  TStatAxisValues& values = AxisValues(*fFontContainer);
  CheckFontListIndex(fStatAxisValueIndex, values.Count());
  WriteInteger(aStream, fStatAxisValueIndex);
  TStatAxisValue& value = values[fStatAxisValueIndex];
  value.SaveToProjectStream(aStream);
  Change(value);
  fFontContainer->FontSettingsChanged();
}

// Uses the index from the stream rather than fStatAxisValueIndex. The output has the same form as
// the input, index and then value, so it can be applied again to reverse this step.
void TActionFontAxisValuesMultiGeneric::UndoFont(TStream& aIn, TStream& aOut) {
  TStatAxisValues& values = AxisValues(*fFontContainer);
  const int32_t index = ReadInteger(aIn);
  CheckFontListIndex(index, values.Count());
  WriteInteger(aOut, index);
  values[index].SaveToProjectStream(aOut);
  values[index].LoadFromProjectStream(aIn, kAxisValueStreamVersion);
  fFontContainer->FontSettingsChanged();
}

// The new pair becomes the only selected one. fAxisIndex must already lie within the axis list,
// since it is used here directly.
void TActionFontAxisValuesMultiAdd::Change(TStatAxisValue& aValue) {
  aValue.axisCombinations.ClearSelection();
  aValue.AddAxisValue(&fFontContainer->VariationAxes()[fAxisIndex], fValue).SetSelected(true);
}

// Gives the selected pairs the same axis and value; with none selected the value stays as it is.
void TActionFontAxisValuesMultiChange::Change(TStatAxisValue& aValue) {
  TVariationAxis* axis = &fFontContainer->VariationAxes()[fAxisIndex];
  for (int i = 0; i < aValue.axisCombinations.Count(); ++i) {
    TAxisItem& pair = aValue.axisCombinations[i];
    if (!pair.Selected()) continue;
    pair.axis = axis;
    pair.value = fValue;
  }
}

// Counts down because a delete shifts the pairs behind it; counting up would skip the one after
// each deleted pair.
void TActionFontAxisValuesMultiDelete::Change(TStatAxisValue& aValue) {
  for (int i = aValue.axisCombinations.Count(); i-- > 0;)
    if (aValue.axisCombinations[i].Selected()) aValue.axisCombinations.Delete(i);
}

// --- instance properties

int32_t TActionFontInstancesPropertyChange::ItemCount() const { return fFontContainer->VarInstances().Count(); }

void TActionFontInstancesPropertyChange::SyncSelection(TIntegerList& aList, bool aToList) {
  fFontContainer->VarInstances().SyncSelection(aList, aToList);
}

void TActionFontInstancesPropertyChange::SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) {
  fChangedFontData.FontProperty = aProperty;
  fChangedFontData.Index = aIndex;
}

// Same exchange as for axes and axis values: a null aIn takes the new value from fChangedFontData,
// and the old value goes to aOut either way.
void TActionFontInstancesPropertyChange::ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) {
  TVarInstance& instance = fFontContainer->VarInstances()[aItem];
  const TChangedFontData& d = fChangedFontData;
  // The range test relies on the order of the enum, with the name properties lying between these
  // two ends. A property in the range that has no list writes nothing and changes nothing.
  if (d.FontProperty != P::ufpInstanceName && d.FontProperty >= P::ufpInstanceTypographicFamily &&
      d.FontProperty <= P::ufpInstanceCompatibleFull) {
    if (TSingleNameList* list = InstanceNameList(instance, d.FontProperty)) {
      ExchangeDefaultName(*list, aOut, aIn, d.ValueText);
    }
    return;
  }
  switch (d.FontProperty) {
    case P::ufpInstanceInclude: {
      WriteBoolean(aOut, instance.Include());
      instance.SetInclude(aIn ? ReadBoolean(*aIn) : d.ValueBoolean);
      break;
    }
    case P::ufpInstanceName:
      ExchangeDefaultName(instance.StyleName(), aOut, aIn, d.ValueText);
      break;
    case P::ufpInstanceLocation: {
      TVarCoordinates& coordinates = instance.Coordinates();
      // The index is not written to the stream, so undo and redo depend on fChangedFontData still
      // holding the same one.
      CheckFontListIndex(d.Index, coordinates.Count());
      // A double holds a float coordinate exactly, so undo gets back the same value after the
      // cast.
      WriteDouble(aOut, coordinates[d.Index]);
      coordinates[d.Index] = static_cast<float>(aIn ? ReadDouble(*aIn) : d.ValueDouble);
      break;
    }
    case P::ufpInstanceWeightClass:
      WriteInteger(aOut, instance.WeightClass());
      instance.SetWeightClass(aIn ? ReadInteger(*aIn) : static_cast<int32_t>(d.ValueInteger));
      break;
    case P::ufpInstanceWidthClass:
      WriteInteger(aOut, instance.WidthClass());
      instance.SetWidthClass(aIn ? ReadInteger(*aIn) : static_cast<int32_t>(d.ValueInteger));
      break;
    case P::ufpInstancePanose:
    case P::ufpInstancePanoseField: {
      // The whole classification is stored even when one digit changes, so undo does not need to
      // know which digit it was.
      WritePanose(aOut, instance.Panose());
      if (aIn) {
        instance.SetPanose(ReadPanose(*aIn));
      } else if (d.FontProperty == P::ufpInstancePanose) {
        instance.SetPanose(d.ValuePanose);
      } else if (d.Index >= 1 && d.Index <= 10) {
        TPanose panose = instance.Panose();
        uint8_t* digits[] = {&panose.FamilyType, &panose.SerifStyle,      &panose.Weight,   &panose.Proportion,
                             &panose.Contrast,   &panose.StrokeVariation, &panose.ArmStyle, &panose.Letterform,
                             &panose.Midline,    &panose.XHeight};
        *digits[d.Index - 1] = static_cast<uint8_t>(d.ValueInteger & 0xFF);
        instance.SetPanose(panose);
      }
      break;
    }
    case P::ufpInstanceFamilyClassification: {
      WriteInteger(aOut, instance.FamilyClass());
      if (aIn) {
        instance.SetFamilyClass(ReadInteger(*aIn));
      } else {
        // Class and subclass travel in the first two range words, read as
        // signed values; a negative subclass counts as 0.
        const int32_t familyClass = static_cast<int32_t>(d.ValueUnicodeRanges.Range1);
        const int32_t subclass = std::max(0, static_cast<int32_t>(d.ValueUnicodeRanges.Range2));
        // The class goes in the high byte and the subclass in the low one: 8 and 2 give 8 * 256 +
        // 2 = 2050, while 8 and -1 give 2048.
        instance.SetFamilyClass(familyClass * 256 + subclass);
      }
      break;
    }
    default: break;
  }
}

// Including or moving an instance is also announced as a change of the axes, ahead of the settings
// notification that the other properties share.
void TActionFontInstancesPropertyChange::Notify() {
  const P property = fChangedFontData.FontProperty;
  if (property == P::ufpInstanceInclude || property == P::ufpInstanceLocation) fFontContainer->AxesChanged();
  fFontContainer->FontSettingsChanged();
}

// --- adding, deleting and generating instances

TActionFontInstancesAdd::TActionFontInstancesAdd(TFontContainer* aFontContainer, TSelectionTarget aTarget,
                                                 TActionType aActionType)
    : TActionBase(aFontContainer, aTarget, aActionType), fCoordinates(std::make_unique<TVarCoordinates>()) {}

// Defaulted here, where TVarCoordinates is a complete type, as the unique_ptr member needs in
// order to delete it.
TActionFontInstancesAdd::~TActionFontInstancesAdd() = default;

// Builds the instance from fCoordinates alone: name, weight class and width class are derived from
// them. Nothing is written to the stream, as undo removes the last instance.
void TActionFontInstancesAdd::PerformFont(TStream&) {
  TFontContainer& font = *fFontContainer;
  TVarInstances& instances = font.VarInstances();
  TVariationAxes& axes = font.VariationAxes();
  instances.ClearSelection();
  TVarInstance& instance = font.AddVarInstance();
  instance.SetSelected(true);
  instance.SetInclude(true);
  instance.Coordinates().Assign(*fCoordinates);
  // A master found at these coordinates lends its name; otherwise the axes compose one from the
  // coordinates.
  TFontMaster* master = nullptr;
  if (font.FontMasters().FindByCoordinates(*fCoordinates, master) && master)
    instance.StyleName().SetDefaultName(master->GetName());
  else
    instance.StyleName().SetDefaultName(axes.DisplayName(*fCoordinates));
  TVariationAxis* axis = nullptr;
  // The wght position is rounded to the nearest whole class, so 399.6 gives 400. Without a used
  // wght axis, or with too few coordinates, the class keeps its initial value.
  if (axes.FindUsedByTag(StringToTag("wght"), axis) && fCoordinates->ValidIndex(axis->LocationIndex()))
    instance.SetWeightClass(static_cast<int>(std::lround((*fCoordinates)[axis->LocationIndex()])));
  // A wdth position is a percentage and has to be converted to a width class, unlike wght, where
  // the number is used as it is.
  if (axes.FindUsedByTag(StringToTag("wdth"), axis) && fCoordinates->ValidIndex(axis->LocationIndex()))
    instance.SetWidthClass(WidthPercentToWidthClass((*fCoordinates)[axis->LocationIndex()]));
  font.FontSettingsChanged();
  font.AxesChanged();
  // Makes the new instance the font's current location, after both notifications have run.
  TVarTuple tuple;
  axes.SetTuple(tuple, *fCoordinates);
  font.LayerInstance().SetInstance(tuple);
}

// Writes the coordinates before deleting the entry that owns them. They are enough for redo, since
// PerformFont derives the rest.
void TActionFontInstancesAdd::UndoFont(TStream&, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TVarInstances& instances = font.VarInstances();
  if (instances.Count() == 0) RaiseFontListIndexError(0, 0);
  WriteCoordinates(aOut, instances[instances.Count() - 1].Coordinates());
  font.DeleteInstance(instances.Count() - 1);
  instances.ClearSelection();
  font.FontSettingsChanged();
  font.AxesChanged();
}

// Replaces fCoordinates with the stored set, then adds the instance as on the first run. A read
// error from the count check leaves the font unchanged.
void TActionFontInstancesAdd::RedoFont(TStream& aIn, TStream& aOut) {
  ReadCoordinates(aIn, *fCoordinates);
  PerformFont(aOut);
}

bool TActionFontInstancesDelete::Perform() {
  TIntegerList list;
  fFontContainer->VarInstances().SyncSelection(list, true);
  return list.Count() > 0;
}

// Saves the index list and then the instances in list order, as UndoFont expects. Deleting starts
// at the highest index, so the list must be ascending. The selection is cleared before the
// notifications go out.
void TActionFontInstancesDelete::DeleteInstances(const TIntegerList& aList, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TVarInstances& instances = font.VarInstances();
  for (int i = 0; i < aList.Count(); ++i) CheckFontListIndex(aList[i], instances.Count());
  aList.SaveToStream(aOut);
  for (int i = 0; i < aList.Count(); ++i) instances[aList[i]].SaveToProjectStream(aOut);
  for (int i = aList.Count(); i-- > 0;) font.DeleteInstance(aList[i]);
  instances.ClearSelection();
  font.FontSettingsChanged();
  font.AxesChanged();
}

void TActionFontInstancesDelete::PerformFont(TStream& aStream) {
  TIntegerList list;
  fFontContainer->VarInstances().SyncSelection(list, true);
  DeleteInstances(list, aStream);
}

void TActionFontInstancesDelete::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  TVarInstances& instances = font.VarInstances();
  TIntegerList list;
  list.LoadFromStream(aIn);
  // Checked before anything is written or rebuilt. With two instances left, the list 1, 3 passes
  // because 3 is within 2 + 1.
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] < 0 || list[i] > instances.Count() + i) RaiseFontListIndexError(list[i], instances.Count() + i);
  list.SaveToStream(aOut);
  // The instance list has no insertion: the whole list is rebuilt in its
  // project form with the stored instances at their positions.
  std::vector<std::vector<uint8_t>> items;
  // Each remaining instance is saved to its own stream, so that its bytes form one item that can
  // be moved as a whole.
  for (int i = 0; i < instances.Count(); ++i) {
    TMemoryStream one;
    instances[i].SaveToProjectStream(one);
    items.push_back(one.Bytes());
  }
  for (int i = 0; i < list.Count(); ++i) {
    // Loading into a temporary and saving it again separates the bytes of one instance from the
    // rest of aIn.
    TVarInstance stored;
    stored.LoadFromProjectStream(aIn, kInstanceStreamVersion);
    TMemoryStream one;
    stored.SaveToProjectStream(one);
    // With an ascending list each insertion lands on the original index. If A and C remain and B
    // and D are stored for 1, 3, the list becomes A, B, C and then A, B, C, D.
    items.insert(items.begin() + list[i], one.Bytes());
  }
  TMemoryStream whole;
  // Version, count and items have to follow the form that LoadFromProjectStream of the list reads.
  WriteInteger(whole, TVarInstances::kProjectVersion);
  WriteInteger(whole, static_cast<int32_t>(items.size()));
  for (const auto& bytes : items) whole.WriteBuffer(bytes.data(), bytes.size());
  // The position is at the end after writing, so the load would find no data without this.
  whole.SetPosition(0);
  instances.LoadFromProjectStream(whole);
  // Selects the restored instances; their indexes are valid again now that the list is complete.
  instances.SyncSelection(list, false);
  font.FontSettingsChanged();
  font.AxesChanged();
}

// The stored indexes are checked against the present count, then DeleteInstances writes full undo
// data again.
void TActionFontInstancesDelete::RedoFont(TStream& aIn, TStream& aOut) {
  TIntegerList list;
  LoadCheckedIndexList(list, aIn, fFontContainer->VarInstances().Count());
  DeleteInstances(list, aOut);
}

// Saves the complete list before generation changes it, so undo does not depend on which instances
// were added or replaced.
void TActionFontInstancesGenerate::PerformFont(TStream& aStream) {
  TFontContainer& font = *fFontContainer;
  font.VarInstances().SaveToProjectStream(aStream);
  font.GenerateInstancesFromAxisValues(font.VarInstances());
  font.FontSettingsChanged();
}

// Writes the present list before loading the old one. The output is again a complete list, so
// applying it brings the generated instances back without generating them.
void TActionFontInstancesGenerate::UndoFont(TStream& aIn, TStream& aOut) {
  TFontContainer& font = *fFontContainer;
  font.VarInstances().SaveToProjectStream(aOut);
  font.VarInstances().LoadFromProjectStream(aIn);
  font.FontSettingsChanged();
}

// --- registration

namespace {

// Registers a factory that builds T for aType. T needs a constructor taking font, target and
// action type, and has to derive from TActionBase for the returned pointer to convert.
template <class T>
void RegisterAxisAction(TActionType aType) {
  TTrueTypeFontManager::RegisterActionClass(
      aType, [](TFontContainer* aFont, TSelectionTarget aTarget, TActionType aActionType) -> std::unique_ptr<TActionBase> {
        return std::make_unique<T>(aFont, aTarget, aActionType);
      });
}

}  // namespace

// Ties each action type to its class. A new axis, axis value or instance action needs its own line
// here, and a type paired with the wrong class would have that class read a stream it did not
// write.
void RegisterAxisActionClasses() {
  RegisterAxisAction<TActionFontAxesPropertyChange>(TActionType::atFontAxesPropertyChange);
  RegisterAxisAction<TActionFontAxesAdd>(TActionType::atFontAxesAdd);
  RegisterAxisAction<TActionFontAxesDelete>(TActionType::atFontAxesDelete);
  RegisterAxisAction<TActionFontAxisOrder>(TActionType::atFontAxisOrder);
  RegisterAxisAction<TActionFontAxisValuesPropertyChange>(TActionType::atFontAxisValuesPropertyChange);
  RegisterAxisAction<TActionFontAxisValuesAdd>(TActionType::atFontAxisValuesAdd);
  RegisterAxisAction<TActionFontAxisValuesDelete>(TActionType::atFontAxisValuesDelete);
  RegisterAxisAction<TActionFontAxisValuesGenerate>(TActionType::atFontAxisValuesGenerate);
  RegisterAxisAction<TActionFontAxisValuesMultiAdd>(TActionType::atFontAxisValuesMultiAdd);
  RegisterAxisAction<TActionFontAxisValuesMultiChange>(TActionType::atFontAxisValuesMultiChange);
  RegisterAxisAction<TActionFontAxisValuesMultiDelete>(TActionType::atFontAxisValuesMultiDelete);
  RegisterAxisAction<TActionFontInstancesPropertyChange>(TActionType::atFontInstancesPropertyChange);
  RegisterAxisAction<TActionFontInstancesAdd>(TActionType::atFontInstancesAdd);
  RegisterAxisAction<TActionFontInstancesDelete>(TActionType::atFontInstancesDelete);
  RegisterAxisAction<TActionFontInstancesGenerate>(TActionType::atFontInstancesGenerate);
}

}  // namespace vf
