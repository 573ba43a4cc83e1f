// The font-wide property actions: one property of the font, one localized
// name list of the font, of the selected axes, STAT axis values, masters or
// named instances, and the code points of a glyph. None writes a class
// header: the record carries every value an undo or a redo needs.
//
// The collection actions (here and in masteractions.h, axisactions.h)
// share one record form, TActionFontSelectionList:
//   i32 property, [i32 index: property changes only], the selection of the
//   collection (i32 count, ascending i32 item indexes), then per listed item
//   its old value.
// A replay selects exactly the listed items again; an item index outside the
// collection raises EArgumentOutOfRangeException before anything changes.
//
// Font property record: i32 property, then the old value in the form of the
// property's table (texts as Unicode strings, the revision as big-endian
// 16.16, the vendor ID as the tag's four characters ...).
//
// Code points record: two i32 block offsets from the record start; block A
// the glyph's code points before (an integer list), block B a count and per
// taken code point the code point and the glyph it was taken from.
#pragma once

#include <cstdint>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "project/actionbase.h"

namespace vf {

class TCharacterSelection;
class TIntegerList;
class TSingleNameList;

// Binds the classes of this family and of the master, axis, metrics and
// glyph action families to their action types in the controller's factory.
void RegisterFontActionClasses();

// Raises the range error of a list position read from a record or a field.
[[noreturn]] void RaiseFontListIndexError(int32_t aIndex, int32_t aCount);
inline void CheckFontListIndex(int32_t aIndex, int32_t aCount) {
  if (aIndex < 0 || aIndex >= aCount) RaiseFontListIndexError(aIndex, aCount);
}
// An integer list read from a record, each entry checked against aCount.
void LoadCheckedIndexList(TIntegerList& aList, TStream& aIn, int32_t aCount);

// The caption of a property action: "Set " and the property's caption.
std::string PropertyActionCaption(TUniversalFontProperty aProperty);

// The font's own localized list of a font property, nullptr for a property
// that is no name.
TSingleNameList* FontNameList(TFontContainer& aFont, TUniversalFontProperty aProperty);

class TActionFontPropertyChange : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontPropertyChange"; }
  std::string GetName() const override { return PropertyActionCaption(fChangedFontData.FontProperty); }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  TChangedFontData fChangedFontData;

private:
  // Writes the current value of the property; with aNew stores the new value
  // of fChangedFontData, else reads the stored one from aIn.
  void Exchange(TUniversalFontProperty aProperty, TStream& aOut, TStream* aIn);
};

// The selection-list pattern of the collection property actions.
class TActionFontSelectionList : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontSelectionList"; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

protected:
  virtual int32_t ItemCount() const = 0;
  virtual void SyncSelection(TIntegerList& aList, bool aToList) = 0;
  // Property changes also record the coordinate or digit index.
  virtual bool RecordsIndex() const { return false; }
  virtual TUniversalFontProperty Property() const = 0;
  virtual void SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) = 0;
  // Writes the item's value, then applies the new one (aIn nullptr) or the
  // one read from aIn.
  virtual void ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) = 0;
  // The notifications after either direction.
  virtual void Notify() = 0;
  int32_t fIndex = 0;
};

// Replaces a whole localized list of the font by a copy of fSingleNameList.
class TActionFontSetSingleName : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontSetSingleName"; }
  std::string GetName() const override { return PropertyActionCaption(fFontProperty); }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  TUniversalFontProperty fFontProperty = TUniversalFontProperty::ufpUndefined;
  const TSingleNameList* fSingleNameList = nullptr;  // not owned
};

// The four collection variants: the list of each selected item.
class TActionFontItemsSetSingleName : public TActionFontSelectionList {
public:
  using TActionFontSelectionList::TActionFontSelectionList;
  std::string ClassName() const override { return "TActionFontItemsSetSingleName"; }
  std::string GetName() const override { return PropertyActionCaption(fFontProperty); }

  TUniversalFontProperty fFontProperty = TUniversalFontProperty::ufpUndefined;
  const TSingleNameList* fSingleNameList = nullptr;  // not owned

protected:
  int32_t ItemCount() const override;
  void SyncSelection(TIntegerList& aList, bool aToList) override;
  TUniversalFontProperty Property() const override { return fFontProperty; }
  void SetProperty(TUniversalFontProperty aProperty, int32_t) override { fFontProperty = aProperty; }
  void ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) override;
  void Notify() override;

private:
  TSingleNameList* ItemList(int32_t aItem) const;
};

class TActionGlyphCodePointsChange : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionGlyphCodePointsChange"; }
  bool PerformGlyph(TGlyphContainer& aGlyph, TStream& aStream) override;
  void UndoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;
  void RedoGlyph(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut) override;

  const TCharacterSelection* fCodePointsAdd = nullptr;     // owned by the caller
  const TCharacterSelection* fCodePointsDelete = nullptr;  // owned by the caller

private:
  void Replay(TGlyphContainer& aGlyph, TStream& aIn, TStream& aOut, bool aUndo);
};

// Exchanges the default entry of a name list for an action's change
// (aIn: nullptr on the action's first run, which sets aNew) and writes the
// entry as it was to aOut, with whether there was one: an undo takes away
// the entry the change added, so that the list (and the name table written
// from it) is as it was.
void ExchangeDefaultName(TSingleNameList& aList, TStream& aOut, TStream* aIn, const std::string& aNew);

}  // namespace vf
