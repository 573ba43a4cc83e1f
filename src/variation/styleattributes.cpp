/*
 * Carries STAT axis values and their names between three byte forms: the font table, the project
 * stream and an undo stream used around axis deletion. TStyleAttributes reads or lays out the
 * table as a whole and hands each axis value to TStatAxisValue, which leaves its list of axis and
 * value pairs to TAxisCombinations. The items point to axes of the shared TVariationAxes, and
 * streams store those axes as indexes, so the indexes must be current when anything is saved. When
 * writing a font, AddToName comes before SaveToFontStream; when reading one, LoadFromFontStream
 * sets the name IDs that ProcessNaming then matches.
 */
#include "variation/styleattributes.h"

#include <algorithm>
#include <cmath>

#include "fontdata/geometryhelpers.h"
#include "fontdata/namingtable.h"
#include "fontdata/numericlists.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/exceptions.h"
#include "foundation/textconv.h"
#include "variation/variationaxes.h"

namespace vf {

namespace {

// Tag (4 bytes), name ID (2) and ordering (2). This is the exact record size when writing but only
// the minimum when reading, where the table states its own record size.
constexpr int kDesignAxisSize = 8;

// The user's number text with up to five decimals.
std::string UserNumber(double aValue) { return FormatFloatUser(true, aValue); }

// Dividing the remaining bytes instead of multiplying the count avoids overflow. With 30 bytes
// left and items of at least 12, a count of 2 passes and 3 is a read error before any item is
// created.
int32_t ReadCount(TStream& aStream, int64_t aMinItemSize, const char* aWhat) {
  const int32_t count = ReadInteger(aStream);
  if (count < 0 || count > aStream.Remaining() / aMinItemSize)
    throw EReadError(Format("%s: a count of %d does not fit the %d bytes that remain",
                            {aWhat, count, aStream.Remaining()}));
  return count;
}

// Project versions below 2 make the name list read with its flag set, so the version at the head
// of the project stream has to be passed down to every name list.
void LoadNames(TSingleNameList& aNames, TStream& aStream, int aVersion) { aNames.LoadFromStream(aStream, aVersion < 2); }

// With aToList the positions of the selected items replace aSelection. Otherwise aSelection
// decides: all flags are cleared first, so an item that is not listed ends up unselected, and
// positions outside the list are ignored because the selection may be older than the items.
template <class T>
void SyncListSelection(const std::vector<std::unique_ptr<T>>& aItems, TIntegerList& aSelection, bool aToList) {
  if (aToList) {
    aSelection.Clear();
    for (size_t i = 0; i < aItems.size(); ++i)
      if (aItems[i]->Selected()) aSelection.Add(static_cast<int32_t>(i));
    return;
  }
  for (const auto& item : aItems) item->SetSelected(false);
  for (int32_t i : aSelection)
    if (i >= 0 && static_cast<size_t>(i) < aItems.size()) aItems[static_cast<size_t>(i)]->SetSelected(true);
}

}  // namespace

// --- TAxisCombinations

TExceptionClass TAxisCombinations::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// Appends without looking for an existing item on the same axis; ForceAxisValue is the variant
// that looks first. The returned reference survives later additions, since the vector holds
// pointers and not the items themselves.
TAxisItem& TAxisCombinations::AddAxisValue(TVariationAxis* aAxis, double aValue) {
  fItems.push_back(std::make_unique<TAxisItem>());
  fItems.back()->axis = aAxis;
  fItems.back()->value = aValue;
  return *fItems.back();
}

// A null axis never matches an existing item, so each such call appends another one.
void TAxisCombinations::ForceAxisValue(TVariationAxis* aAxis, double aValue) {
  if (TAxisItem* item = aAxis ? FindByTag(aAxis->AxisTag) : nullptr)
    item->value = aValue;
  else
    AddAxisValue(aAxis, aValue);
}

// Returns the first match in list order and passes over items without an axis; null means no item
// has the tag. The list keeps ownership of the result.
TAxisItem* TAxisCombinations::FindByTag(const TTag& aTag) const {
  for (const auto& item : fItems)
    if (item->axis && item->axis->AxisTag == aTag) return item.get();
  return nullptr;
}

// Compares axis pointers, not tags, so an axis of another font with the same tag does not count.
bool TAxisCombinations::IncludesAxis(const TVariationAxis* aAxis) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const auto& item) { return item->axis == aAxis; });
}

// The two lists may belong to different fonts, so axis pointers cannot be copied: the source axis
// at index 2 becomes this font's axis at index 2, whatever its tag. The source must be another
// list because this one is emptied first. Selection flags are not carried over.
void TAxisCombinations::Assign(const TAxisCombinations& aSource) {
  Clear();
  for (const auto& item : aSource.fItems) {
    const int index = item->axis ? item->axis->ItemIndex() : -1;
    if (index < 0 || index >= fVariationAxes.Count())
      RaiseError("Axis combinations: the axis at index %d has no counterpart", {index});
    AddAxisValue(&fVariationAxes[index], item->value);
  }
}

// Each record takes 6 bytes, a 2-byte index and a 4-byte Fixed, and the product is formed in 64
// bits so that a large count cannot wrap past the check. A failing record raises with the earlier
// ones already in the list.
void TAxisCombinations::LoadFromStream(TStream& aStream, int aCount, TVariationAxes& aVariationAxes,
                                       const TDesignAxes* aDesignAxes) {
  Clear();
  if (aCount < 0 || int64_t{aCount} * 6 > aStream.Remaining())
    RaiseError("Axis value: %d axis records cannot fit in the %d bytes that remain", {aCount, aStream.Remaining()});
  for (int i = 0; i < aCount; ++i) {
    const int index = ReadBigEndianWord(aStream);
    const double value = ReadBigEndianFixed(aStream).ToDouble();
    TVariationAxis* axis = nullptr;
    if (aDesignAxes) {
      if (index >= static_cast<int>(aDesignAxes->size()))
        RaiseError("Axis value: axis index %d outside the %d design axes", {index, aDesignAxes->size()});
      // The design axes of the table may be in another order than the font's axes, so the index is
      // turned into a tag and the tag into an axis. If the table lists wdth, wght and the font
      // holds wght, wdth, index 0 gives the font's second axis.
      axis = aVariationAxes.FindByTag((*aDesignAxes)[static_cast<size_t>(index)]);
      if (!axis)
        RaiseError("Axis value: the font has no axis %s", {TagToString((*aDesignAxes)[static_cast<size_t>(index)])});
    } else {
      if (index >= aVariationAxes.Count())
        RaiseError("Axis value: axis index %d outside the %d axes", {index, aVariationAxes.Count()});
      axis = &aVariationAxes[index];
    }
    AddAxisValue(axis, value);
  }
}

void TAxisCombinations::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (const auto& item : fItems) {
    WriteInteger(aStream, item->axis ? item->axis->ItemIndex() : -1);
    WriteDouble(aStream, item->value);
  }
}

void TAxisCombinations::LoadFromProjectStream(TStream& aStream) {
  Clear();
  // The smallest record is a 4-byte index plus an 8-byte double.
  const int32_t count = ReadCount(aStream, 12, "Axis combinations");
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aStream);
    const double value = ReadDouble(aStream);
    // The index is looked up in the axes as they are now, so the axes must be loaded before the
    // combinations that refer to them.
    if (index < 0 || index >= fVariationAxes.Count())
      throw EReadError(Format("Axis combinations: axis index %d outside the %d axes", {index, fVariationAxes.Count()}));
    AddAxisValue(&fVariationAxes[index], value);
  }
}

void TAxisCombinations::ClearSelection() {
  for (const auto& item : fItems) item->SetSelected(false);
}

void TAxisCombinations::SyncSelection(TIntegerList& aSelection, bool aToList) {
  SyncListSelection(fItems, aSelection, aToList);
}

// --- TStatAxisValue

TExceptionClass TStatAxisValue::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

// The name ID, item index and selection keep their values here: IDs are handed out by AddToName,
// and indexes by RebuildIds. Both values need axis lists that match by position, as the
// combinations are mapped that way.
void TStatAxisValue::Assign(const TStatAxisValue& aSource) {
  fOlderSiblingFont = aSource.fOlderSiblingFont;
  fElidable = aSource.fElidable;
  format = aSource.format;
  ValueNames.Assign(aSource.ValueNames);
  rangeMinValue = aSource.rangeMinValue;
  rangeMaxValue = aSource.rangeMaxValue;
  linkedValue = aSource.linkedValue;
  axisCombinations.Assign(aSource.axisCombinations);
}

// Compares item indexes, so the answer is right only while the axes' indexes are up to date.
bool TStatAxisValue::ContainsAxis(int aIndex) const {
  for (int i = 0; i < axisCombinations.Count(); ++i)
    if (axisCombinations[i].axis && axisCombinations[i].axis->ItemIndex() == aIndex) return true;
  return false;
}

bool TStatAxisValue::ContainsAxisMarkedForDeletion() const {
  for (int i = 0; i < axisCombinations.Count(); ++i)
    if (axisCombinations[i].axis && axisCombinations[i].axis->MarkedForDeletion()) return true;
  return false;
}

// Tells whether a position on the value's single axis belongs to it; a value with no axis or
// several gives false. Single and linked values compare with a tolerance, while a range compares
// its bounds exactly and includes both ends.
bool TStatAxisValue::InRange(double aValue) const {
  if (axisCombinations.Count() != 1) return false;
  switch (format) {
    case 1:
    case 3: return FuzzyEqual(aValue, axisCombinations[0].value);
    case 2:
      // The smallest and largest Fixed values stand for open ends. A range from IsMin to 500
      // accepts everything up to 500, and one open at both ends accepts any value.
      if (rangeMinValue.IsMin()) return rangeMaxValue.IsMax() || aValue <= rangeMaxValue.ToDouble();
      if (rangeMaxValue.IsMax()) return aValue >= rangeMinValue.ToDouble();
      return rangeMinValue.ToDouble() <= aValue && aValue <= rangeMaxValue.ToDouble();
    default: return false;
  }
}

// This changes the range of a format 2 value while it tests it, even when the answer is false, so
// a caller should drop a value that fails, as TStatAxisValues::SubSet does.
bool TStatAxisValue::SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax) {
  const auto bounds = [&](const TVariationAxis& aAxis, double& aMin, double& aMax) {
    const int i = aAxis.LocationIndex();
    // An axis without an entry in both coordinate lists has no limits here, and the value is then
    // not judged on that axis.
    if (!aCoordinatesMin.ValidIndex(i) || !aCoordinatesMax.ValidIndex(i)) return false;
    aMin = aCoordinatesMin[i];
    aMax = aCoordinatesMax[i];
    return true;
  };
  double lo = 0, hi = 0;
  if (axisCombinations.Count() == 1) {
    const TAxisItem& item = axisCombinations[0];
    if (!item.axis || !item.axis->axisUsed || !bounds(*item.axis, lo, hi)) return true;
    switch (format) {
      case 1:
      case 3: return !FuzzyGreater(item.value, hi) && !FuzzyLess(item.value, lo);
      case 2:
        // Each closed end is moved inside the new limits, and the value is lost if the ends miss
        // them. Cutting 300 to 500 down to 400 to 700 leaves 400 to 500; for 100 to 300 the
        // maximum stays 300, which is below 400, so the result is false. Open ends stay open.
        if (!rangeMinValue.IsMin()) {
          const double newMin = std::max(rangeMinValue.ToDouble(), lo);
          rangeMinValue = DoubleToFixed(newMin);
          if (FuzzyGreater(newMin, hi)) return false;
        }
        if (!rangeMaxValue.IsMax()) {
          const double newMax = std::min(rangeMaxValue.ToDouble(), hi);
          rangeMaxValue = DoubleToFixed(newMax);
          if (FuzzyLess(newMax, lo)) return false;
        }
        return true;
      default: return true;
    }
  }
  if (format != 4) return true;
  // A combination needs all its positions, so one coordinate outside its limits is enough to lose
  // the whole value.
  for (int i = 0; i < axisCombinations.Count(); ++i) {
    const TAxisItem& item = axisCombinations[i];
    if (!item.axis || !item.axis->axisUsed || !bounds(*item.axis, lo, hi)) continue;
    if (FuzzyGreater(item.value, hi) || FuzzyLess(item.value, lo)) return false;
  }
  return true;
}

std::string TStatAxisValue::FormatToString() const {
  switch (format) {
    case 1: return "Value";
    case 2: return "Range";
    case 3: return "Linked";
    case 4: return "Multiple";
    default: return "Unknown";
  }
}

std::string TStatAxisValue::FlagsToString() const {
  if (fOlderSiblingFont && fElidable) return "Older sibling & Elided";
  if (fOlderSiblingFont) return "Older sibling";
  if (fElidable) return "Elided";
  return "";
}

std::string TStatAxisValue::LinkedToString() const { return format == 3 ? UserNumber(linkedValue) : ""; }

// Builds one tag and number pair per axis, and for a range adds its ends in brackets. Every pair
// ends in a space, which the final Trim removes from the last one.
std::string TStatAxisValue::ValuesToString() const {
  std::string text;
  for (int i = 0; i < axisCombinations.Count(); ++i) {
    const TAxisItem& item = axisCombinations[i];
    text += (item.axis ? TagToString(item.axis->AxisTag) : std::string()) + " " + UserNumber(item.value) + " ";
  }
  if (format == 2) text += "[" + rangeMinValue.ToStringUI() + " - " + rangeMaxValue.ToStringUI() + "]";
  return Trim(text);
}

// Called once for each name and language while a font is read, so a value collects its
// translations over several calls. It relies on valueNameID from LoadFromFontStream.
bool TStatAxisValue::ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString) {
  if (aNameID != valueNameID) return false;
  ValueNames.ForceName(aLanguageID, aNameString);
  return true;
}

// The order and width of these fields are the project format, and LoadFromProjectStream must read
// them in the same sequence. The name ID is left out because the names themselves are stored. No
// version is written here; TStyleAttributes writes one for all values.
void TStatAxisValue::SaveToProjectStream(TStream& aStream) const {
  WriteBoolean(aStream, fOlderSiblingFont);
  WriteBoolean(aStream, fElidable);
  WriteBigEndianWord(aStream, format);
  ValueNames.SaveToStream(aStream);
  WriteBigEndianFixed(aStream, rangeMinValue);
  WriteBigEndianFixed(aStream, rangeMaxValue);
  WriteDouble(aStream, linkedValue);
  axisCombinations.SaveToProjectStream(aStream);
}

void TStatAxisValue::LoadFromProjectStream(TStream& aStream, int aVersion) {
  fOlderSiblingFont = ReadBoolean(aStream);
  fElidable = ReadBoolean(aStream);
  format = ReadBigEndianWord(aStream);
  LoadNames(ValueNames, aStream, aVersion);
  rangeMinValue = ReadBigEndianFixed(aStream);
  rangeMaxValue = ReadBigEndianFixed(aStream);
  linkedValue = ReadDouble(aStream);
  axisCombinations.LoadFromProjectStream(aStream);
}

void TStatAxisValue::LoadFromFontStream(TStream& aStream, const TDesignAxes& aDesignAxes) {
  format = ReadBigEndianWord(aStream);
  if (format < 1 || format > 4) RaiseError("Axis value: unknown format %d", {format});
  // The second word is the number of axis records in format 4 and the design axis index in formats
  // 1 to 3.
  const int axisIndexOrCount = ReadBigEndianWord(aStream);
  SetFlags(ReadBigEndianWord(aStream));
  valueNameID = ReadBigEndianWord(aStream);
  ValueNames.Clear();
  if (format == 4) {
    axisCombinations.LoadFromStream(aStream, axisIndexOrCount, axisCombinations.VariationAxes(), &aDesignAxes);
    return;
  }
  // Formats 1 to 3 are one format 4 record (axis index, value) followed by
  // the range or the linked value.
  TMemoryStream record;
  WriteBigEndianWord(record, static_cast<uint16_t>(axisIndexOrCount));
  // Takes the Fixed value from the font stream, which leaves that stream at the range or linked
  // value read further down.
  WriteBigEndianFixed(record, ReadBigEndianFixed(aStream));
  // The shared reader starts at the current position and checks the 6 bytes it needs against what
  // remains, so the record has to be rewound.
  record.SetPosition(0);
  axisCombinations.LoadFromStream(record, 1, axisCombinations.VariationAxes(), &aDesignAxes);
  if (format == 2) {
    rangeMinValue = ReadBigEndianFixed(aStream);
    rangeMaxValue = ReadBigEndianFixed(aStream);
  } else if (format == 3) {
    linkedValue = ReadBigEndianFixed(aStream).ToDouble();
  }
}

// All checks run before the first byte is written, so a refused value leaves the stream as it was.
void TStatAxisValue::SaveToFontStream(TStream& aStream) const {
  if (format < 1 || format > 4) RaiseError("Axis value: unknown format %d", {format});
  const int count = axisCombinations.Count();
  if (format != 4 && count != 1) RaiseError("Axis value: format %d needs one axis, it has %d", {format, count});
  if (count > 0xFFFF) RaiseError("Axis value: too many axes (%d)", {count});
  for (int i = 0; i < count; ++i)
    if (!axisCombinations[i].axis) RaiseError("Axis value: an entry without axis");
  WriteBigEndianWord(aStream, format);
  // The axis's item index serves as its design axis index. That holds because
  // TStyleAttributes::SaveToFontStream renumbers the axes and writes the design axes in the same
  // order.
  WriteBigEndianWord(aStream, static_cast<uint16_t>(format == 4 ? count : axisCombinations[0].axis->ItemIndex()));
  WriteBigEndianWord(aStream, Flags());
  WriteBigEndianWord(aStream, valueNameID);
  if (format == 4) {
    for (int i = 0; i < count; ++i) {
      WriteBigEndianWord(aStream, static_cast<uint16_t>(axisCombinations[i].axis->ItemIndex()));
      WriteBigEndianFixedDouble(aStream, axisCombinations[i].value);
    }
    return;
  }
  WriteBigEndianFixedDouble(aStream, axisCombinations[0].value);
  if (format == 2) {
    WriteBigEndianFixed(aStream, rangeMinValue);
    WriteBigEndianFixed(aStream, rangeMaxValue);
  } else if (format == 3) {
    WriteBigEndianFixedDouble(aStream, linkedValue);
  }
}

// --- TStatAxisValues

TExceptionClass TStatAxisValues::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

TStatAxisValue& TStatAxisValues::AddStatAxisValue() { return InsertStatAxisValue(Count()); }

// An index equal to the count appends. The new value's item index is 0 and the values after it
// keep their old ones until RebuildIds runs.
TStatAxisValue& TStatAxisValues::InsertStatAxisValue(int aIndex) {
  if (aIndex < 0 || aIndex > Count()) RaiseError("Axis values: insert position %d of %d", {aIndex, Count()});
  auto it = fItems.insert(fItems.begin() + aIndex, std::make_unique<TStatAxisValue>(fVariationAxes));
  return **it;
}

void TStatAxisValues::Assign(const TStatAxisValues& aSource) {
  Clear();
  for (const auto& v : aSource.fItems) AddStatAxisValue().Assign(*v);
}

// Adding, inserting and deleting do not keep ItemIndex in step with the position, so this has to
// follow such changes before ItemIndex is used.
void TStatAxisValues::RebuildIds() {
  for (size_t i = 0; i < fItems.size(); ++i) fItems[i]->fItemIndex = static_cast<int>(i);
}

// Considers just the values on this one axis, compared by pointer, and measures the distance to
// the item's own value, even for ranges. The strict comparison lets the earlier of two equally
// near values win: with 400 listed before 600, a request for 500 returns 400. Null means the axis
// has no such value.
TStatAxisValue* TStatAxisValues::GetBestValue(const TVariationAxis* aAxis, double aValue) const {
  TStatAxisValue* best = nullptr;
  double bestDistance = 0;
  for (const auto& v : fItems) {
    if (v->axisCombinations.Count() != 1 || v->axisCombinations[0].axis != aAxis) continue;
    const double distance = std::abs(v->axisCombinations[0].value - aValue);
    if (!best || distance < bestDistance) best = v.get(), bestDistance = distance;
  }
  return best;
}

// Removes a value if any of its axes is the one at aIndex, so a combination goes as a whole. Call
// it while the axis still exists, since the test follows the items' axis pointers. Running
// backwards keeps an erased entry from shifting ones not yet visited.
void TStatAxisValues::DeleteVariationAxis(int aIndex) {
  for (int i = Count() - 1; i >= 0; --i)
    if (fItems[static_cast<size_t>(i)]->ContainsAxis(aIndex)) Delete(i);
}

void TStatAxisValues::SubSet(const TVarCoordinates& aCoordinatesMin, const TVarCoordinates& aCoordinatesMax) {
  for (int i = Count() - 1; i >= 0; --i)
    if (!fItems[static_cast<size_t>(i)]->SubSet(aCoordinatesMin, aCoordinatesMax)) Delete(i);
}

void TStatAxisValues::ClearSelection() {
  for (const auto& v : fItems) v->SetSelected(false);
}

void TStatAxisValues::SyncSelection(TIntegerList& aSelection, bool aToList) {
  SyncListSelection(fItems, aSelection, aToList);
}

// Feeds the properties of every selected value into the combined fields. A value without axes adds
// nothing to the axis index and default value, and one on several axes is represented by its
// first.
TCombinedAxisValueProperties TStatAxisValues::CalcCombinedProperties() const {
  TCombinedAxisValueProperties p;
  for (const auto& v : fItems) {
    if (!v->Selected()) continue;
    p.fFormat.Add(v->format);
    p.fName.Add(v->ValueNames);
    if (v->axisCombinations.Count() > 0) {
      const TAxisItem& first = v->axisCombinations[0];
      p.fAxisIndex.Add(first.axis ? first.axis->ItemIndex() : -1);
      p.fValueDefault.Add(first.value);
    }
    p.fValueMin.Add(v->rangeMinValue.Raw());
    p.fValueMax.Add(v->rangeMaxValue.Raw());
    p.fValueLinked.Add(v->linkedValue);
    p.fElidable.Add(v->Elidable());
    p.fOlderSiblingFont.Add(v->OlderSiblingFont());
  }
  return p;
}

void TStatAxisValues::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (const auto& v : fItems) v->SaveToProjectStream(aStream);
}

void TStatAxisValues::LoadFromProjectStream(TStream& aStream, int aVersion) {
  Clear();
  // Two flags, the format, an empty name list, two ranges, a double and a count.
  const int32_t count = ReadCount(aStream, 2 + 2 + 4 + 8 + 8 + 4, "Axis values");
  for (int32_t i = 0; i < count; ++i) AddStatAxisValue().LoadFromProjectStream(aStream, aVersion);
  RebuildIds();
}

// Must run after the axes are marked and before the values are deleted, because the positions
// written are those in the full list.
void TStatAxisValues::SaveToUndoStreamAxis(TStream& aStream) const {
  const int64_t countAt = aStream.Position();
  // The count is known only after the loop, so a zero holds its place and is overwritten below.
  // The stream therefore has to allow seeking back, and its position is returned to the end for
  // whatever is written next.
  WriteInteger(aStream, 0);
  int32_t count = 0;
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (!fItems[i]->ContainsAxisMarkedForDeletion()) continue;
    WriteInteger(aStream, static_cast<int32_t>(i));
    fItems[i]->SaveToProjectStream(aStream);
    ++count;
  }
  const int64_t end = aStream.Position();
  aStream.SetPosition(countAt);
  WriteInteger(aStream, count);
  aStream.SetPosition(end);
}

// Reinserts the saved values in ascending order of their old positions, which restores the list if
// the others have not changed. With values 1 and 3 removed from five, inserting at 1 and then at 3
// puts both back in place. The deleted axes must be back at their indexes first, as each value
// looks them up.
void TStatAxisValues::LoadFromUndoStreamAxis(TStream& aStream) {
  const int32_t count = ReadCount(aStream, 4 + 2 + 2 + 4 + 8 + 8 + 4, "Axis values");
  for (int32_t i = 0; i < count; ++i) {
    const int32_t index = ReadInteger(aStream);
    if (index < 0 || index > Count())
      throw EReadError(Format("Axis values: position %d outside the %d values", {index, Count()}));
    // Undo data carries no version of its own and is read as the current project version, which is
    // the form the save methods write.
    InsertStatAxisValue(index).LoadFromProjectStream(aStream, TStyleAttributes::kProjectVersion);
  }
  RebuildIds();
}

// --- TStyleAttributes

TExceptionClass TStyleAttributes::ExceptionClass() const { return ExceptionClassOf<FontException>(); }

void TStyleAttributes::Assign(const TStyleAttributes& aSource) {
  StatAxisValues.Assign(aSource.StatAxisValues);
  ElidedFallbackNames.Assign(aSource.ElidedFallbackNames);
}

// Gives every name an ID in the name table and keeps it for SaveToFontStream. An empty default
// fallback name is set to "Regular" in the attributes themselves, not just in the font.
void TStyleAttributes::AddToName(TNameList& aNameTable) {
  if (ElidedFallbackNames.GetDefaultName().empty()) ElidedFallbackNames.SetDefaultName("Regular");
  ElidedFallbackNameID = aNameTable.ForceNameString(ElidedFallbackNames, TValidNameIds::vniAll);
  for (int i = 0; i < StatAxisValues.Count(); ++i) {
    TStatAxisValue& v = StatAxisValues[i];
    v.valueNameID = aNameTable.ForceNameString(v.ValueNames, TValidNameIds::vniAll);
  }
}

bool TStyleAttributes::ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString) {
  bool taken = false;
  if (aNameID == ElidedFallbackNameID) {
    ElidedFallbackNames.ForceName(aLanguageID, aNameString);
    taken = true;
  }
  for (int i = 0; i < StatAxisValues.Count(); ++i)
    taken = StatAxisValues[i].ProcessNaming(aLanguageID, aNameID, aNameString) || taken;
  return taken;
}

void TStyleAttributes::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, kProjectVersion);
  StatAxisValues.SaveToProjectStream(aStream);
  ElidedFallbackNames.SaveToStream(aStream);
}

// The version comes first since both the axis values and the fallback names depend on it to read
// their name lists.
void TStyleAttributes::LoadFromProjectStream(TStream& aStream) {
  const int32_t version = ReadInteger(aStream);
  StatAxisValues.LoadFromProjectStream(aStream, version);
  ElidedFallbackNames.Clear();
  LoadNames(ElidedFallbackNames, aStream, version);
}

// The table is taken to run from the current position to the end of the stream, so the caller must
// pass a stream that ends with it. Offsets are relative to that start.
void TStyleAttributes::LoadFromFontStream(TStream& aStream) {
  const int64_t start = aStream.Position();
  const int64_t size = aStream.Size() - start;
  const int major = ReadBigEndianWord(aStream);
  const int minor = ReadBigEndianWord(aStream);
  if (major != 1) RaiseError("STAT: unknown version %d.%d", {major, minor});
  const int designAxisSize = ReadBigEndianWord(aStream);
  const int designAxisCount = ReadBigEndianWord(aStream);
  const uint32_t designAxesOffset = ReadBigEndianCardinal(aStream);
  const int axisValueCount = ReadBigEndianWord(aStream);
  const uint32_t axisValuesOffset = ReadBigEndianCardinal(aStream);
  // Version 1.0 has no fallback name ID. The -1 kept in its place matches no name ID in
  // ProcessNaming.
  const int elidedFallbackNameID = minor >= 1 ? ReadBigEndianWord(aStream) : -1;
  if (designAxisCount > 0 && designAxisSize < kDesignAxisSize)
    RaiseError("STAT: design axis records of %d bytes", {designAxisSize});
  // The sum is formed in 64 bits, so a large 32-bit offset cannot wrap round and pass.
  if (designAxisCount > 0 && designAxesOffset + int64_t{designAxisCount} * designAxisSize > size)
    RaiseError("STAT: %d design axes at offset %d lie outside the %d bytes of the table",
               {designAxisCount, designAxesOffset, size});
  if (axisValueCount > 0 && axisValuesOffset + int64_t{axisValueCount} * 2 > size)
    RaiseError("STAT: %d axis value offsets at offset %d lie outside the %d bytes of the table",
               {axisValueCount, axisValuesOffset, size});

  TDesignAxes designAxes;
  for (int i = 0; i < designAxisCount; ++i) {
    // Steps by the size the table states, so longer records are accepted and whatever follows the
    // tag is passed over.
    aStream.SetPosition(start + designAxesOffset + int64_t{i} * designAxisSize);
    designAxes.push_back(ReadTag(aStream));
  }
  std::vector<uint16_t> offsets(static_cast<size_t>(axisValueCount));
  aStream.SetPosition(start + axisValuesOffset);
  for (uint16_t& offset : offsets) offset = ReadBigEndianWord(aStream);

  // Values are gathered in a separate list and swapped in at the end, so an error on the way
  // leaves the present attributes untouched.
  TStatAxisValues values(fVariationAxes);
  for (uint16_t offset : offsets) {
    // Axis value offsets count from the start of the offset array, not of the table: with the
    // array at 36, an offset of 4 means byte 40. The 8 bytes tested next are the four words every
    // format begins with.
    const int64_t at = int64_t{axisValuesOffset} + offset;
    if (at + 8 > size) RaiseError("STAT: an axis value at offset %d lies outside the %d bytes of the table", {at, size});
    aStream.SetPosition(start + at);
    const uint16_t format = ReadBigEndianWord(aStream);
    const uint16_t axisIndexOrCount = ReadBigEndianWord(aStream);
    // Values on design axes that the font's axes do not hold are left out.
    const auto known = [&](int aIndex) {
      return aIndex < designAxisCount && fVariationAxes.FindByTag(designAxes[static_cast<size_t>(aIndex)]);
    };
    bool usable = format >= 1 && format <= 4;
    if (usable && format != 4) usable = known(axisIndexOrCount);
    if (usable && format == 4) {
      if (at + 8 + int64_t{axisIndexOrCount} * 6 > size)
        RaiseError("STAT: an axis value of %d axes at offset %d lies outside the table", {axisIndexOrCount, at});
      aStream.SetPosition(start + at + 8);
      // Looks at the axis index of each 6-byte record and steps over its 4-byte value, stopping at
      // the first unknown axis, since a combination cannot be kept in part.
      for (int i = 0; i < axisIndexOrCount && usable; ++i) {
        usable = known(ReadBigEndianWord(aStream));
        ReadBigEndianCardinal(aStream);
      }
    }
    if (!usable) {
      LogWarning("STAT: axis value of format %d on an unknown axis skipped", {format});
      continue;
    }
    // The look ahead has moved the stream, and the value's own reader expects to start at the
    // format word again.
    aStream.SetPosition(start + at);
    values.AddStatAxisValue().LoadFromFontStream(aStream, designAxes);
  }
  StatAxisValues.Exchange(values);
  StatAxisValues.RebuildIds();
  ElidedFallbackNameID = elidedFallbackNameID;
  aStream.SetPosition(start + size);
}

void TStyleAttributes::SaveToFontStream(TStream& aStream) const {
  const int axes = fVariationAxes.Count();
  const int count = StatAxisValues.Count();
  if (axes > 0xFFFF || count > 0xFFFF) RaiseError("STAT: too many axes (%d) or axis values (%d)", {axes, count});
  // Axis values store item indexes as design axis indexes, so these must equal the positions used
  // in the loop that writes the axis records.
  fVariationAxes.RebuildIds();
  TMemoryStream values;
  std::vector<int64_t> offsets;
  for (int i = 0; i < count; ++i) {
    // Offsets include the array of 2-byte offsets that precedes the values. Three format 1 values
    // of 12 bytes each get 6, 18 and 30.
    offsets.push_back(2 * int64_t{count} + values.Size());
    StatAxisValues[i].SaveToFontStream(values);
  }
  // Offsets only grow, so checking the last one covers them all. It is where a value starts that
  // must fit in 16 bits, not where it ends.
  if (count > 0 && offsets.back() > 0xFFFF) RaiseError("STAT: the axis values exceed 64 KB");
  constexpr uint32_t headerSize = 20;
  const uint32_t designAxesOffset = headerSize;
  // The three blocks follow each other without gaps: with two axes the offset array starts at 20 +
  // 2 * 8 = 36. The writes below must keep this order and these sizes.
  const uint32_t axisValuesOffset = designAxesOffset + kDesignAxisSize * static_cast<uint32_t>(axes);
  WriteBigEndianWord(aStream, 1);
  WriteBigEndianWord(aStream, 2);
  WriteBigEndianWord(aStream, kDesignAxisSize);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(axes));
  WriteBigEndianCardinal(aStream, axes ? designAxesOffset : 0);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(count));
  WriteBigEndianCardinal(aStream, count ? axisValuesOffset : 0);
  // Without an ID from AddToName or a loaded font, the fallback is name ID 2, the subfamily name
  // in OpenType.
  WriteBigEndianWord(aStream, static_cast<uint16_t>(ElidedFallbackNameID < 0 ? 2 : ElidedFallbackNameID));
  for (int i = 0; i < axes; ++i) {
    const TVariationAxis& axis = fVariationAxes[i];
    WriteTag(aStream, axis.AxisTag);
    WriteBigEndianWord(aStream, axis.axisNameID);
    WriteBigEndianWord(aStream, axis.axisOrdering);
  }
  for (int64_t offset : offsets) WriteBigEndianWord(aStream, static_cast<uint16_t>(offset));
  aStream.WriteBuffer(values.Memory(), static_cast<size_t>(values.Size()));
}

}  // namespace vf
