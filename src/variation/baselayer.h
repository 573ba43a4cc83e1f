// TBaseLayer: the base of every layer of the design space (masters,
// interpolated locations, the font-wide metric sets): something at a location
// of the design space, with a kind and an optional name.
#pragma once

#include <string>

#include "fontdata/fontdatatypes.h"
#include "fontdata/numericlists.h"
#include "foundation/objectex.h"

namespace vf {

class TFontMaster;

class TBaseLayer : public TObjectEx {
public:
  TBaseLayer() = default;
  // The layer's normalized location, one entry per used axis.
  virtual const TVarTuple& GetTuple() const = 0;
  virtual TLayerType GetLayerType() const = 0;
  virtual std::string GetName() const { return {}; }
  virtual void EnabledChanged() {}

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool aValue) {
    fEnabled = aValue;
    EnabledChanged();
  }
  bool Locked() const { return fLocked; }
  void SetLocked(bool aValue) { fLocked = aValue; }
  int ItemIndex() const { return fItemIndex; }
  void SetItemIndex(int aValue) { fItemIndex = aValue; }

  bool IsMaster() const { return GetLayerType() < TLayerType::ltNamed; }
  // Raises for a layer that is not a master.
  TFontMaster& AsMaster() const;
  bool IsDefault() const;
  bool IsVisible() const;

  // For layers that own their location; masters are handled by their list.
  void AddVariationAxis(int aIndex);
  void DeleteVariationAxis(int aIndex);
  void MoveVariationAxis(int aIndexFrom, int aIndexTo);
  // By tuple, then by name.
  int Compare(const TBaseLayer& aBaseLayer) const;

  bool fEnabled = true;
  bool fLocked = false;
  int fItemIndex = 0;

protected:
  // The tuple a layer owns itself, or none.
  virtual TVarTuple* OwnTuple() { return nullptr; }
};

// Location lists (tuples, coordinates) when an axis is added, deleted or
// moved: inserts 0 at aIndex (appends for a negative index), deletes or moves
// an entry. A bad index raises the list's index error.
template <class L>
void InsertLocationEntry(L& aList, int aIndex);
template <class L>
void DeleteLocationEntry(L& aList, int aIndex);
template <class L>
void MoveLocationEntry(L& aList, int aIndexFrom, int aIndexTo);

}  // namespace vf
