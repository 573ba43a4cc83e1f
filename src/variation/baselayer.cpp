/*
 * Holds the parts of TBaseLayer that need the full master class, and the templates that edit one
 * entry of a location list. A layer's axis methods hand the tuple it owns to these templates;
 * masters and layers that own no tuple are left alone. Each template that takes an index works on
 * a copy of the values and refills the list last, so a bad index raises while the list is still
 * whole.
 */
#include "variation/baselayer.h"

#include <vector>

#include "variation/fontmasters.h"

namespace vf {

TFontMaster& TBaseLayer::AsMaster() const {
  // The cast below is not checked at run time, so the layer type alone vouches for it: a class
  // that reports a type below ltNamed has to be a TFontMaster.
  if (!IsMaster()) throw Exception("Error TBaseLayer.GetAsMaster but no master!");
  return static_cast<TFontMaster&>(const_cast<TBaseLayer&>(*this));
}

bool TBaseLayer::IsDefault() const { return IsMaster() && AsMaster().IsDefault(); }
bool TBaseLayer::IsVisible() const { return IsMaster() && AsMaster().Visible(); }

void TBaseLayer::AddVariationAxis(int aIndex) {
  if (TVarTuple* t = IsMaster() ? nullptr : OwnTuple()) InsertLocationEntry(*t, aIndex);
}
void TBaseLayer::DeleteVariationAxis(int aIndex) {
  if (TVarTuple* t = IsMaster() ? nullptr : OwnTuple()) DeleteLocationEntry(*t, aIndex);
}
void TBaseLayer::MoveVariationAxis(int aIndexFrom, int aIndexTo) {
  if (TVarTuple* t = IsMaster() ? nullptr : OwnTuple()) MoveLocationEntry(*t, aIndexFrom, aIndexTo);
}

int TBaseLayer::Compare(const TBaseLayer& aBaseLayer) const {
  const int byTuple = CompareVarTuples(GetTuple(), aBaseLayer.GetTuple());
  if (byTuple != 0) return byTuple;
  const int byName = GetName().compare(aBaseLayer.GetName());
  // The string comparison may return any magnitude; callers get exactly -1, 0 or 1.
  return byName < 0 ? -1 : byName > 0 ? 1 : 0;
}

namespace {

// Returns a copy, because Rebuild clears the list these values come from.
template <class L>
auto ValuesOf(const L& aList) {
  return std::vector(aList.Values().begin(), aList.Values().end());
}

template <class L, class V>
void Rebuild(L& aList, const std::vector<V>& aValues) {
  aList.Clear();
  for (V v : aValues) aList.Add(v);
}

[[noreturn]] void IndexError(int aIndex) { throw EListError(Format("List index out of bounds (%d)", {aIndex})); }

}  // namespace

template <class L>
void InsertLocationEntry(L& aList, int aIndex) {
  if (aIndex < 0) {
    aList.Add(0);
    return;
  }
  auto v = ValuesOf(aList);
  // An index equal to the size is allowed and appends: with 2 entries, 2 passes and 3 raises.
  if (aIndex > static_cast<int>(v.size())) IndexError(aIndex);
  v.insert(v.begin() + aIndex, 0);
  Rebuild(aList, v);
}

template <class L>
void DeleteLocationEntry(L& aList, int aIndex) {
  auto v = ValuesOf(aList);
  if (aIndex < 0 || aIndex >= static_cast<int>(v.size())) IndexError(aIndex);
  v.erase(v.begin() + aIndex);
  Rebuild(aList, v);
}

template <class L>
void MoveLocationEntry(L& aList, int aIndexFrom, int aIndexTo) {
  auto v = ValuesOf(aList);
  const int n = static_cast<int>(v.size());
  if (aIndexFrom < 0 || aIndexFrom >= n) IndexError(aIndexFrom);
  if (aIndexTo < 0 || aIndexTo >= n) IndexError(aIndexTo);
  const auto x = v[aIndexFrom];
  v.erase(v.begin() + aIndexFrom);
  // The target index counts in the list after the removal: moving 0 to 2 turns a, b, c, d into b,
  // c, a, d.
  v.insert(v.begin() + aIndexTo, x);
  Rebuild(aList, v);
}

// The header only declares the templates, so another list type needs its own three lines here to
// link.
template void InsertLocationEntry(TVarTuple&, int);
template void DeleteLocationEntry(TVarTuple&, int);
template void MoveLocationEntry(TVarTuple&, int, int);
template void InsertLocationEntry(TVarCoordinates&, int);
template void DeleteLocationEntry(TVarCoordinates&, int);
template void MoveLocationEntry(TVarCoordinates&, int, int);

}  // namespace vf
