/*
 * Converts axis positions between user, design and normalized values, and reads, writes and edits
 * the maps behind those conversions. A user value passes through the piecewise-linear maps to a
 * design coordinate, which is then scaled around the design default; the way back runs the steps
 * in reverse. The list converts whole locations by visiting the used axes in list order and
 * reading each entry at the axis's location index. Those indexes are cached in the axes, so
 * RebuildIds has to run after axisUsed is changed directly and before a location is converted.
 */
#include "variation/variationaxes.h"

#include <algorithm>
#include <cmath>

#include "fontdata/fontreferencetables.h"
#include "fontdata/geometryhelpers.h"
#include "fontdata/namingtable.h"
#include "fontdata/streamprimitives.h"
#include "foundation/codepointnotation.h"
#include "foundation/rounding.h"
#include "foundation/textconv.h"
#include "variation/dslocation.h"
#include "variation/fontmasters.h"

namespace vf {

namespace {

// The distance between neighbouring F2Dot14 values, which have 14 fraction bits.
constexpr double kF2Dot14Step = 1.0 / 16384.0;

// Interpolates in the segment around aValue; aForward false swaps the two sides of each map. The
// scan needs the input side in ascending order. With maps 400 to 80 and 700 to 150, 550 gives 80 +
// 70 * 150 / 300 = 115. Fewer than two maps form no segment, so the value comes back unchanged.
double MapThrough(const std::vector<TAxisValueMap>& aMaps, double aValue, bool aForward) {
  const int count = static_cast<int>(aMaps.size());
  if (count < 2) return aValue;
  auto from = [&](int i) { return aForward ? aMaps[i].fromCoordinate : aMaps[i].toCoordinate; };
  auto to = [&](int i) { return aForward ? aMaps[i].toCoordinate : aMaps[i].fromCoordinate; };
  // Starting at 1 and stopping at the last map keeps a valid segment i - 1..i for values outside
  // the maps too, which are then extrapolated from the first or last segment.
  int i = 1;
  while (i < count - 1 && from(i) < aValue) ++i;
  if (FuzzyEqualCoarse(aValue, from(i))) return to(i);
  // Two maps with the same input would make the division below divide by zero.
  if (FuzzyEqualCoarse(from(i - 1), from(i))) return to(i - 1);
  return to(i - 1) + (to(i) - to(i - 1)) * (aValue - from(i - 1)) / (from(i) - from(i - 1));
}

}  // namespace

// --- TAxisValueMaps

void TAxisValueMaps::FixOrder() {
  // The comparison is exact on purpose: a tolerant one would not be a consistent ordering for the
  // sort.
  std::stable_sort(fItems.begin(), fItems.end(), [](const TAxisValueMap& a, const TAxisValueMap& b) {
    if (a.fromCoordinate != b.fromCoordinate) return a.fromCoordinate < b.fromCoordinate;
    return a.toCoordinate < b.toCoordinate;
  });
}

// Compares neighbours only, so the maps must be sorted first. Going backwards keeps the indexes
// still to be visited valid after a deletion.
void TAxisValueMaps::RemoveDuplicates() {
  for (int i = Count() - 1; i >= 1; --i)
    if (FuzzyEqual(fItems[i].fromCoordinate, fItems[i - 1].fromCoordinate) &&
        FuzzyEqual(fItems[i].toCoordinate, fItems[i - 1].toCoordinate))
      Delete(i);
}

// Sorting has to come first, as RemoveDuplicates only sees adjacent maps. Clearing an identity
// mapping changes no result, because MapThrough returns its input when there are no maps.
void TAxisValueMaps::Optimize() {
  FixOrder();
  RemoveDuplicates();
  if (!NonLinear()) Clear();
}

// True as soon as one map changes its value, so an even scaling such as 0 to 0 and 100 to 200
// counts as well; only the identity gives false.
bool TAxisValueMaps::NonLinear() const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [](const TAxisValueMap& m) { return !FuzzyEqualCoarse(m.fromCoordinate, m.toCoordinate); });
}

double TAxisValueMaps::FromTo(double aValue) const { return MapThrough(fItems, aValue, true); }
double TAxisValueMaps::ToFrom(double aValue) const { return MapThrough(fItems, aValue, false); }

void TAxisValueMaps::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, Count());
  for (const auto& m : fItems) {
    WriteDouble(aStream, m.fromCoordinate);
    WriteDouble(aStream, m.toCoordinate);
  }
}

void TAxisValueMaps::LoadFromProjectStream(TStream& aStream) {
  Clear();
  const int32_t count = ReadInteger(aStream);
  // A map takes 16 bytes, two doubles. Dividing the remaining size, rather than multiplying the
  // count, cannot overflow. The old maps are already gone when this raises.
  if (count < 0 || count > aStream.Remaining() / 16)
    throw EReadError(Format("Axis value maps: %d maps do not fit the stream", {count}));
  for (int32_t i = 0; i < count; ++i) {
    // Read into a local first, because C++ does not fix the order in which two reads inside one
    // argument list would run.
    const double from = ReadDouble(aStream);
    AddMap(from, ReadDouble(aStream));
  }
}

// --- TVariationAxis

void TVariationAxis::Assign(const TVariationAxis& aSource) {
  // Both indexes are copied as they stand, so they must be current in the source. The internal
  // name, the selection and the deletion mark are not copied.
  fItemIndex = aSource.fItemIndex;
  fLocationIndex = aSource.fLocationIndex;
  AxisTag = aSource.AxisTag;
  axisNameID = aSource.axisNameID;
  Names.Assign(aSource.Names);
  axisOrdering = aSource.axisOrdering;
  axisUsed = aSource.axisUsed;
  minValue = aSource.minValue;
  defaultValue = aSource.defaultValue;
  maxValue = aSource.maxValue;
  axisHidden = aSource.axisHidden;
  axisDiscrete = aSource.axisDiscrete;
  AxisValueMaps.Assign(aSource.AxisValueMaps);
}

void TVariationAxis::InitByTag(const TTag& aTag) {
  AxisTag = aTag;
  std::string name;
  if (!TryGetAxisName(aTag, name)) name = TagToString(aTag);
  Names.SetDefaultName(name);
}

// Returns the first map whose user value matches the default within the coarse tolerance, or -1.
int TVariationAxis::DefaultMapIndex() const {
  for (int i = 0; i < AxisValueMaps.Count(); ++i)
    if (FuzzyEqualCoarse(AxisValueMaps[i].fromCoordinate, defaultValue)) return i;
  return -1;
}

bool TVariationAxis::HasAxisValueMaps() const { return AxisValueMaps.Count() >= 3 && DefaultMapIndex() >= 0; }

// Scales each side of the default by its own length: with 20, 80 and 200 as minimum, default and
// maximum, 140 gives 60 / 120 = 0.5 and 50 gives -30 / 60 = -0.5. The result is not clamped, so
// values outside the range go beyond -1 or 1.
double TVariationAxis::DesignSpaceToNormalized(double v) const {
  const double dmin = DesignSpaceMin(), ddef = DesignSpaceDef(), dmax = DesignSpaceMax();
  if ((FuzzyEqualCoarse(ddef, dmin) && FuzzyEqualCoarse(ddef, dmax)) || FuzzyEqualCoarse(v, ddef)) return 0;
  if (v > ddef) {
    // There is no upper side to scale by, so the full range is used and counting starts at 1: with
    // 0..100 and the default at 100, 150 gives 50 / 100 + 1 = 1.5.
    if (FuzzyEqualCoarse(ddef, dmax)) return (v - ddef) / (dmax - dmin) + 1;
    return (v - ddef) / (dmax - ddef);
  }
  if (FuzzyEqualCoarse(dmin, ddef)) return (v - ddef) / (dmax - dmin) - 1;
  return (v - ddef) / (ddef - dmin);
}

// The inverse of DesignSpaceToNormalized. Without extrapolation the input is first limited to
// -1..1.
double TVariationAxis::NormalizedToDesignSpace(double n, bool aAllowExtrapolation) const {
  const double dmin = DesignSpaceMin(), ddef = DesignSpaceDef(), dmax = DesignSpaceMax();
  if (!aAllowExtrapolation) n = std::clamp(n, -1.0, 1.0);
  if (FuzzyEqual(n, 0)) return ddef;
  if (n > 0) {
    // Undoes the shifted scale used beyond a missing upper side: with 0..100 and the default at
    // 100, 1.5 gives 100 + 100 * 0.5 = 150. Between 0 and 1 such an axis stays at its default.
    if (n > 1 && FuzzyEqual(ddef, dmax)) return dmax + (dmax - dmin) * (n - 1);
    return ddef + n * (dmax - ddef);
  }
  if (n < -1 && FuzzyEqual(ddef, dmin)) return dmin + (dmax - dmin) * (n + 1);
  return ddef + n * (ddef - dmin);
}

double TVariationAxis::NormalizedToUserLinear(double n) const {
  double v;
  if (FuzzyEqualCoarse(n, 0))
    v = defaultValue;
  else if (n < 0)
    v = defaultValue + n * (defaultValue - minValue);
  else
    v = defaultValue + n * (maxValue - defaultValue);
  return RoundUserValue(v);
}

// Tries 0, 1, 2 and more decimals until the error is below the step. For a range of 100..900 the
// step is about 0.0244, so 433.337 fails as 433 and 433.3 and becomes 433.34. An empty range has
// step 0, which no error is below, so the loop ends at six decimals.
double TVariationAxis::RoundUserValue(double x) const {
  const double step = (maxValue - minValue) / 32768.0;
  double r = 0, b = 1;
  for (;; b *= 10) {
    r = RoundHalfEven(b * x);
    if (std::fabs(r - b * x) < b * step || b >= 1000000) break;
  }
  return r / b;
}

// Brings the value to normalized form first, because the plus and minus specifiers shift it by one
// F2Dot14 step there.
double TVariationAxis::AxisValueToDesignSpace(const TAxisValue& aAxisValue) const {
  double n = aAxisValue.Value;
  switch (aAxisValue.UnitType) {
    case TLocationUnit::luUser: n = UserToNormalized(n); break;
    case TLocationUnit::luDesign: n = DesignSpaceToNormalized(n); break;
    case TLocationUnit::luNormalized: break;
  }
  if (aAxisValue.PositionSpecifier == TPositionSpecifier::psPlus) n += kF2Dot14Step;
  if (aAxisValue.PositionSpecifier == TPositionSpecifier::psMinus) n -= kF2Dot14Step;
  // Extrapolation is allowed so that a plus at 1 or a minus at -1 is not clamped back.
  return NormalizedToDesignSpace(n, true);
}

// The axis range must be set beforehand, since it turns the normalized pairs into user-scale
// values. Both sides are converted linearly, so the design side of these maps is on the user scale
// too.
void TVariationAxis::LoadValueMapsFromStream(TStream& aStream) {
  uint16_t count = 0;
  // A stream too short for the count is taken as zero pairs, which ends with the maps cleared.
  if (aStream.Remaining() >= 2) count = ReadBigEndianWord(aStream);
  if (count > aStream.Remaining() / 4)
    throw EReadError(Format("The avar segment map of axis %s is truncated: %d pairs announced, %d bytes left",
                            {TagToString(AxisTag), count, aStream.Remaining()}));
  double prevFrom = 0, prevTo = 0;
  bool minus = false, zero = false, plus = false;
  for (int i = 0; i < count; ++i) {
    const double from = ReadBigEndianF2Dot14(aStream);
    const double to = ReadBigEndianF2Dot14(aStream);
    // The first pair must be -1 to -1, the last 1 to 1, and one in between 0 to 0. Exact
    // comparison works because F2Dot14 holds these three values exactly.
    if (i == 0)
      minus = minus || (from == -1 && to == -1);
    else if (i == count - 1)
      plus = plus || (from == 1 && to == 1);
    else
      zero = zero || (from == 0 && to == 0);
    const double input = NormalizedToUserLinear(from);
    double output = NormalizedToUserLinear(to);
    bool skip = false;
    if (i > 0) {
      // Drops a pair whose input does not rise or whose output falls, compared with the pair read
      // just before, even if that one was dropped itself.
      skip = from <= prevFrom || to < prevTo;
      // Lifts the second of two equal outputs slightly, so that ToFrom finds a sloping segment
      // between them instead of a flat one with no single inverse.
      if (!skip && to == prevTo) output += 0.0002;
    }
    if (!skip) AddMap(input, output);
    prevFrom = from;
    prevTo = to;
  }
  // The three required pairs alone describe the identity, so fewer than four maps are not worth
  // keeping. Clearing also removes maps that were there before the call.
  if (!(minus && zero && plus) || AxisValueMaps.Count() < 4) AxisValueMaps.Clear();
}

// Normalizes the maps against the first, default and last map, not against the axis range. With
// 100 to 20, 250 to 60, 400 to 80 and 900 to 200 and the default at 400, the second map becomes
// -150 / 300 = -0.5 and -20 / 60 = -0.333.
void TVariationAxis::SaveValueMapsToStream(TStream& aStream) const {
  if (!HasAxisValueMaps()) {
    WriteBigEndianWord(aStream, 0);
    return;
  }
  const int defIndex = DefaultMapIndex();
  const int count = AxisValueMaps.Count();
  const TAxisValueMap& first = AxisValueMaps[0];
  const TAxisValueMap& last = AxisValueMaps[count - 1];
  const TAxisValueMap& def = AxisValueMaps[defIndex];
  auto ratio = [](double aValue, double aBase, double aLow, double aHigh) {
    return FuzzyEqualCoarse(aLow, aHigh) ? 0.0 : (aValue - aBase) / (aHigh - aLow);
  };
  // The number of pairs is known only at the end, so a placeholder is written and patched later.
  // It can differ from the map count: three maps with the default first give four pairs.
  const int64_t countPos = aStream.Position();
  WriteBigEndianWord(aStream, 0);
  int written = 0;
  auto pair = [&](double aFrom, double aTo) {
    WriteBigEndianF2Dot14(aStream, aFrom);
    WriteBigEndianF2Dot14(aStream, aTo);
    ++written;
  };
  // The end pairs are written as constants here and after the loop, so the loop leaves out the
  // first and last map unless one of them is the default.
  pair(-1, -1);
  for (int i = 0; i < count; ++i) {
    const TAxisValueMap& m = AxisValueMaps[i];
    if (i == defIndex)
      pair(0, 0);
    else if (i > 0 && i < count - 1) {
      if (i < defIndex)
        pair(ratio(m.fromCoordinate, def.fromCoordinate, first.fromCoordinate, def.fromCoordinate),
             ratio(m.toCoordinate, def.toCoordinate, first.toCoordinate, def.toCoordinate));
      else
        pair(ratio(m.fromCoordinate, def.fromCoordinate, def.fromCoordinate, last.fromCoordinate),
             ratio(m.toCoordinate, def.toCoordinate, def.toCoordinate, last.toCoordinate));
    }
  }
  pair(1, 1);
  const int64_t endPos = aStream.Position();
  aStream.SetPosition(countPos);
  WriteBigEndianWord(aStream, static_cast<uint16_t>(written));
  // Returns to the end so that later writes do not overwrite the pairs.
  aStream.SetPosition(endPos);
}

// Changes only the maps; minValue, defaultValue and maxValue are left to the caller.
bool TVariationAxis::SubSet(double aMin, double aDef, double aMax) {
  if (FuzzyEqualCoarse(aMin, aDef) && FuzzyEqualCoarse(aDef, aMax)) return false;
  if (AxisValueMaps.Count() == 0) return true;
  // The new maps are collected apart because FromTo still has to interpolate in the old ones.
  TAxisValueMaps result;
  result.AddMap(aMin, AxisValueMaps.FromTo(aMin));
  bool defReached = false, maxReached = false;
  for (int i = 0; i < AxisValueMaps.Count(); ++i) {
    const TAxisValueMap& m = AxisValueMaps[i];
    if (!defReached) {
      if (FuzzyLessOrEqual(m.fromCoordinate, aMin)) continue;
      if (FuzzyGreaterOrEqual(m.fromCoordinate, aDef)) {
        defReached = true;
        if (FuzzyGreater(m.fromCoordinate, aDef)) result.AddMap(aDef, AxisValueMaps.FromTo(aDef));
      }
      result.AddMap(m.fromCoordinate, m.toCoordinate);
    } else {
      if (maxReached || FuzzyGreaterOrEqual(m.fromCoordinate, aMax)) {
        maxReached = true;
        continue;
      }
      result.AddMap(m.fromCoordinate, m.toCoordinate);
    }
  }
  // If no map reaches the new default, the cut maps are dropped and the axis is left without any.
  if (defReached) {
    result.AddMap(aMax, AxisValueMaps.FromTo(aMax));
    AxisValueMaps.Assign(result);
  } else
    AxisValueMaps.Clear();
  return true;
}

std::string TVariationAxis::MappingsString() const {
  std::string text;
  for (int i = 0; i < AxisValueMaps.Count(); ++i) {
    if (i > 0) text += " | ";
    text += FormatFloatUser(true, AxisValueMaps[i].fromCoordinate) + " " +
            FormatFloatUser(true, AxisValueMaps[i].toCoordinate);
  }
  return text;
}

// Parses into a separate list and assigns it only when each item is valid. The maps keep the order
// of the text; nothing is sorted here.
void TVariationAxis::SetMappingsString(const std::string& aText) {
  TAxisValueMaps maps;
  size_t start = 0;
  // The test includes the end of the text, so an empty text or a trailing bar yields an empty item
  // and is rejected.
  while (start <= aText.size()) {
    size_t bar = aText.find('|', start);
    if (bar == std::string::npos) bar = aText.size();
    const std::string item = Trim(aText.substr(start, bar - start));
    const size_t space = item.find(' ');
    double from = 0, to = 0;
    if (space == std::string::npos || !TryTextToFloatUser(item.substr(0, space), from) ||
        !TryTextToFloatUser(Trim(item.substr(space + 1)), to))
      return;
    maps.AddMap(from, to);
    start = bar + 1;
  }
  AxisValueMaps.Assign(maps);
}

// Takes the name only if the ID is this axis's own, and reports whether it did.
bool TVariationAxis::ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString) {
  if (aNameID != axisNameID) return false;
  Names.ForceName(aLanguageID, aNameString);
  return true;
}

// Stores the ID under which the name table holds these names; ProcessNaming matches against it
// when names are read.
void TVariationAxis::AddToName(TNameList& aNameTable) {
  axisNameID = aNameTable.ForceNameString(Names, TValidNameIds::vniAll);
}

// LoadFromProjectStream must read the same fields in the same order. The name ID, the internal
// name and the selection are not stored.
void TVariationAxis::SaveToProjectStream(TStream& aStream) const {
  WriteTag(aStream, AxisTag);
  Names.SaveToStream(aStream);
  WriteInteger(aStream, axisOrdering);
  WriteBoolean(aStream, axisUsed);
  WriteDouble(aStream, minValue);
  WriteDouble(aStream, defaultValue);
  WriteDouble(aStream, maxValue);
  WriteBoolean(aStream, axisHidden);
  WriteBoolean(aStream, axisDiscrete);
  AxisValueMaps.SaveToProjectStream(aStream);
}

void TVariationAxis::LoadFromProjectStream(TStream& aStream, int aVersion) {
  AxisTag = ReadTag(aStream);
  Names.Clear();
  Names.LoadFromStream(aStream, aVersion < 2);
  axisOrdering = static_cast<uint16_t>(ReadInteger(aStream));
  axisUsed = ReadBoolean(aStream);
  minValue = ReadDouble(aStream);
  defaultValue = ReadDouble(aStream);
  maxValue = ReadDouble(aStream);
  axisHidden = ReadBoolean(aStream);
  // Streams before version 3 have no discrete flag; reading one there would shift everything after
  // it.
  axisDiscrete = aVersion >= 3 ? ReadBoolean(aStream) : false;
  AxisValueMaps.LoadFromProjectStream(aStream);
}

// --- TVariationAxes

void TVariationAxes::Delete(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) throw EListError(Format("List index out of bounds (%d)", {aIndex}));
  fItems.erase(fItems.begin() + aIndex);
  RebuildIds();
}

void TVariationAxes::Move(int aFrom, int aTo) {
  if (aFrom < 0 || aFrom >= Count()) throw EListError(Format("List index out of bounds (%d)", {aFrom}));
  auto axis = std::move(fItems.at(static_cast<size_t>(aFrom)));
  fItems.erase(fItems.begin() + aFrom);
  // aTo counts in the list without the moved axis: moving 0 to 2 in a list of three puts it last.
  // Targets out of range are clamped, while a bad aFrom raises.
  fItems.insert(fItems.begin() + std::clamp(aTo, 0, Count()), std::move(axis));
  RebuildIds();
}

void TVariationAxes::Assign(const TVariationAxes& aSource) {
  Clear();
  // The copies take over the source's indexes, so these are brought up to date first.
  aSource.RebuildIds();
  for (const auto& a : aSource.fItems) {
    fItems.push_back(std::make_unique<TVariationAxis>());
    fItems.back()->Assign(*a);
  }
}

// An index past the end appends as well. The ordering value is the old count even for an axis
// inserted further forward. The returned reference survives later insertions, because the list
// moves only the pointers.
TVariationAxis& TVariationAxes::AddVariationAxis(int aIndex) {
  auto axis = std::make_unique<TVariationAxis>();
  axis->axisOrdering = static_cast<uint16_t>(Count());
  TVariationAxis& result = *axis;
  if (aIndex < 0 || aIndex >= Count())
    fItems.push_back(std::move(axis));
  else
    fItems.insert(fItems.begin() + aIndex, std::move(axis));
  RebuildIds();
  return result;
}

// Numbers the used axes without gaps: used, unused, used gives location indexes 0, -1 and 1. It
// can be const because only the axes behind the pointers change.
void TVariationAxes::RebuildIds() const {
  int used = 0;
  for (int i = 0; i < Count(); ++i) {
    TVariationAxis& a = *fItems[i];
    a.fItemIndex = i;
    a.fLocationIndex = a.axisUsed ? used++ : -1;
  }
}

TVariationAxis* TVariationAxes::FindByTag(const TTag& aTag) const {
  const int i = IndexByTag(aTag);
  return i < 0 ? nullptr : fItems[i].get();
}

int TVariationAxes::IndexByTag(const TTag& aTag) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[i]->AxisTag == aTag) return i;
  return -1;
}

// Looks only at the first axis with that tag; if that one is unused, aAxis becomes null.
bool TVariationAxes::FindUsedByTag(const TTag& aTag, TVariationAxis*& aAxis) const {
  aAxis = FindByTag(aTag);
  if (aAxis && !aAxis->axisUsed) aAxis = nullptr;
  return aAxis != nullptr;
}

TVariationAxis* TVariationAxes::FindByName(const std::string& aName) const {
  const int i = IndexByName(aName);
  return i < 0 ? nullptr : fItems[i].get();
}

int TVariationAxes::IndexByName(const std::string& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[i]->DisplayName() == aName) return i;
  return -1;
}

int TVariationAxes::IndexByInternalName(const std::string& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[i]->fInternalName == aName) return i;
  return -1;
}

TVariationAxis* TVariationAxes::AxisByOrder(int aOrder) const {
  for (const auto& a : fItems)
    if (a->axisOrdering == aOrder) return a.get();
  return nullptr;
}

TVariationAxis* TVariationAxes::FirstUsed() const {
  for (const auto& a : fItems)
    if (a->axisUsed) return a.get();
  return nullptr;
}

int TVariationAxes::Used() const {
  return static_cast<int>(std::count_if(fItems.begin(), fItems.end(), [](const auto& a) { return a->axisUsed; }));
}

// Like the fillers below, adds one entry per used axis in list order, which puts each entry at its
// axis's location index.
void TVariationAxes::ZeroCoordinates(TVarCoordinates& c) const {
  c.Clear();
  ForUsed([&](const TVariationAxis&) { c.Add(0.0f); });
}
void TVariationAxes::DefaultCoordinates(TVarCoordinates& c) const {
  c.Clear();
  ForUsed([&](const TVariationAxis& a) { c.Add(static_cast<float>(a.DesignSpaceDef())); });
}
void TVariationAxes::SetDSMin(TVarCoordinates& c) const {
  c.Clear();
  ForUsed([&](const TVariationAxis& a) { c.Add(static_cast<float>(a.DesignSpaceMin())); });
}
void TVariationAxes::SetDSMax(TVarCoordinates& c) const {
  c.Clear();
  ForUsed([&](const TVariationAxis& a) { c.Add(static_cast<float>(a.DesignSpaceMax())); });
}
void TVariationAxes::SetUSMin(TVarCoordinates& c) const {
  c.Clear();
  ForUsed([&](const TVariationAxis& a) { c.Add(static_cast<float>(a.minValue)); });
}
void TVariationAxes::SetUSMax(TVarCoordinates& c) const {
  c.Clear();
  ForUsed([&](const TVariationAxis& a) { c.Add(static_cast<float>(a.maxValue)); });
}
// The default location is 0 on each axis in normalized form, whatever the axis range.
void TVariationAxes::DefaultTuple(TVarTuple& t) const {
  t.Clear();
  ForUsed([&](const TVariationAxis&) { t.Add(0.0); });
}

// The tuple needs an entry for each used axis, and the location indexes must be current.
void TVariationAxes::SetCoordinates(TVarCoordinates& c, const TVarTuple& t, bool aAllowExtrapolation) const {
  c.Clear();
  ForUsed([&](const TVariationAxis& a) {
    c.Add(static_cast<float>(a.NormalizedToDesignSpace(t[a.LocationIndex()], aAllowExtrapolation)));
  });
}
void TVariationAxes::SetTuple(TVarTuple& t, const TVarCoordinates& c) const {
  t.Clear();
  ForUsed([&](const TVariationAxis& a) { t.Add(a.DesignSpaceToNormalized(c[a.LocationIndex()])); });
}
// The two lists must be different objects, since the target is emptied before the source is read.
// The same holds for UserToDesignSpace.
void TVariationAxes::DesignSpaceToUser(const TVarCoordinates& aDS, TVarCoordinates& aUser) const {
  aUser.Clear();
  ForUsed([&](const TVariationAxis& a) { aUser.Add(static_cast<float>(a.DesignSpaceToUser(aDS[a.LocationIndex()]))); });
}
void TVariationAxes::UserToDesignSpace(const TVarCoordinates& aUser, TVarCoordinates& aDS) const {
  aDS.Clear();
  ForUsed([&](const TVariationAxis& a) { aDS.Add(static_cast<float>(a.UserToDesignSpace(aUser[a.LocationIndex()]))); });
}

// The coordinates are design values. Without used axes the result is true.
bool TVariationAxes::IsDefault(const TVarCoordinates& c) const {
  RebuildIds();
  bool result = true;
  ForUsed([&](const TVariationAxis& a) {
    if (!FuzzyEqualCoarse(c[a.LocationIndex()], a.DesignSpaceDef())) result = false;
  });
  return result;
}

// Works in place: on an axis with range 400..400..700, -0.5 becomes 0 while 0.5 stays.
void TVariationAxes::NeutralizeTuple(TVarTuple& t) const {
  ForUsed([&](const TVariationAxis& a) {
    double& v = t[a.LocationIndex()];
    if (v < 0 && FuzzyEqual(a.defaultValue, a.minValue)) v = 0;
    if (v > 0 && FuzzyEqual(a.maxValue, a.defaultValue)) v = 0;
  });
}

std::string TVariationAxes::DisplayName(const TVarCoordinates& c) const {
  std::string text;
  ForUsed([&](const TVariationAxis& a) {
    text += TagToString(a.AxisTag) + " " + FormatFloatUser(false, c[a.LocationIndex()]) + " ";
  });
  return Trim(text);
}

// Extrapolation is allowed so that a location outside the design space is shown where it lies, not
// at the border.
std::string TVariationAxes::DisplayName(const TVarTuple& t) const {
  TVarCoordinates c;
  SetCoordinates(c, t, true);
  return DisplayName(c);
}

std::string TVariationAxes::DisplayName(const TBaseLayer& aLayer) const {
  return aLayer.IsMaster() ? aLayer.GetName() : DisplayName(aLayer.GetTuple());
}

void TVariationAxes::SetLocation(TDSLocation& aLocation, const TBaseLayer& aBaseLayer) const {
  aLocation.Clear();
  aLocation.SetName(aBaseLayer.GetName());
  const TFontMaster* master = aBaseLayer.IsMaster() ? &aBaseLayer.AsMaster() : nullptr;
  ForUsed([&](const TVariationAxis& a) {
    const int li = a.LocationIndex();
    // A master supplies its own design coordinates; other layers have theirs computed from the
    // tuple, limited to -1..1.
    const double value =
        master ? master->Coordinates()[li] : a.NormalizedToDesignSpace(aBaseLayer.GetTuple()[li], false);
    aLocation.AddAxisValue(a.AxisTag, value, TLocationUnit::luDesign, TPositionSpecifier::psNone);
  });
}

bool TVariationAxes::ProcessNaming(int aLanguageID, int aNameID, const std::string& aNameString) {
  bool taken = false;
  // The call stands before the "or" so that it runs for each axis: several axes may share one name
  // ID, and a short circuit would skip the later ones.
  for (auto& a : fItems) taken = a->ProcessNaming(aLanguageID, aNameID, aNameString) || taken;
  return taken;
}

void TVariationAxes::AddToName(TNameList& aNameTable) {
  for (auto& a : fItems) a->AddToName(aNameTable);
}

// The ordering values must be exactly 0 to count - 1, in whatever sequence: 2, 0, 1 passes, while
// 0, 1, 1 and 1, 2, 3 fail.
bool TVariationAxes::HasValidOrdering() const {
  std::vector<int> orders;
  for (const auto& a : fItems) orders.push_back(a->axisOrdering);
  std::sort(orders.begin(), orders.end());
  for (int i = 0; i < static_cast<int>(orders.size()); ++i)
    if (orders[i] != i) return false;
  return true;
}

// A valid ordering is kept even if it differs from the list order; otherwise all axes are
// renumbered by position.
void TVariationAxes::FixOrder() {
  if (HasValidOrdering()) return;
  for (int i = 0; i < Count(); ++i) fItems[i]->axisOrdering = static_cast<uint16_t>(i);
}

bool TVariationAxes::HasAxisValueMaps() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const auto& a) { return a->HasAxisValueMaps(); });
}

void TVariationAxes::Optimize() {
  for (auto& a : fItems) a->AxisValueMaps.Optimize();
}

void TVariationAxes::ClearSelection() {
  for (auto& a : fItems) a->fSelected = false;
}

// Copies the selection flags to the list as item indexes, or the list to the flags, replacing what
// the target held. An index outside the axes raises.
void TVariationAxes::SyncSelection(TIntegerList& aSelection, bool aToList) {
  RebuildIds();
  if (aToList) {
    aSelection.Clear();
    for (const auto& a : fItems)
      if (a->fSelected) aSelection.Add(a->fItemIndex);
    return;
  }
  ClearSelection();
  for (int i = 0; i < aSelection.Count(); ++i) Get(aSelection[i]).fSelected = true;
}

// Only selected axes contribute, one value per property each.
TCombinedAxisProperties TVariationAxes::CalcCombinedProperties() const {
  TCombinedAxisProperties p;
  for (const auto& a : fItems) {
    if (!a->fSelected) continue;
    p.fTag.Add(TagToString(a->AxisTag));
    p.fName.Add(a->Names);
    p.fOrdering.Add(a->axisOrdering);
    p.fAxisUse.Add(a->axisUsed);
    p.fAxisHidden.Add(a->axisHidden);
    p.fAxisDiscrete.Add(a->axisDiscrete);
    p.fAxisMappings.Add(a->MappingsString());
  }
  return p;
}

void TVariationAxes::SaveToProjectStream(TStream& aStream) const {
  WriteInteger(aStream, kProjectVersion);
  WriteInteger(aStream, Count());
  for (const auto& a : fItems) a->SaveToProjectStream(aStream);
}

// Appends to the axes already present. The version read here decides which fields each axis
// expects.
void TVariationAxes::LoadFromProjectStream(TStream& aStream) {
  const int32_t version = ReadInteger(aStream);
  const int32_t count = ReadInteger(aStream);
  // A lower bound for one stored axis, 42 bytes, used to reject impossible counts before anything
  // is allocated. The discrete flag is left out because older streams lack it.
  constexpr int kMinAxisSize = 4 + 4 + 4 + 1 + 24 + 1 + 4;
  if (count < 0 || count > aStream.Remaining() / kMinAxisSize)
    throw EReadError(Format("Variation axes: %d axes do not fit the stream", {count}));
  for (int32_t i = 0; i < count; ++i) {
    fItems.push_back(std::make_unique<TVariationAxis>());
    fItems.back()->LoadFromProjectStream(aStream, version);
  }
  RebuildIds();
}

// Unused axes have location index -1 and so come before used ones of the same ordering value.
void TVariationAxesRef::SortByOrder() {
  std::stable_sort(begin(), end(), [](const TVariationAxis* a, const TVariationAxis* b) {
    if (a->axisOrdering != b->axisOrdering) return a->axisOrdering < b->axisOrdering;
    return a->LocationIndex() < b->LocationIndex();
  });
}

}  // namespace vf
