// The design-space actions: properties of the selected axes, adding,
// deleting and reordering axes; properties of the selected STAT axis values,
// adding, deleting and generating them and editing the axis/value pairs of a
// multi-axis value; properties of the selected named instances, adding,
// deleting and generating them.
//
// Every coordinate list (masters, instances, feature-variation conditions)
// holds one entry per used axis in axis order; the container keeps them in
// step when axes come, go or move, and the records hold what restores them.
// An undone add removes the last item of its list, where the add put it; the
// redo record carries what the add took from its fields (axis tag and global
// flag, value format, instance coordinates).
//
// Requests that cannot be carried out are refused before anything is
// recorded (Perform answers false): deleting or moving with nothing
// selected, moving the first axis up or the last one down, a STAT value in
// a font without axes, a pair edit of a value that is not there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fontdata/fontdatatypes.h"
#include "fontdata/tag.h"
#include "project/fontactions.h"

namespace vf {

class TVarCoordinates;
class TStatAxisValue;
class TVarInstance;

void RegisterAxisActionClasses();

// The localized list of a named instance a property names; nullptr for none.
TSingleNameList* InstanceNameList(TVarInstance& aInstance, TUniversalFontProperty aProperty);

class TActionFontAxesPropertyChange : public TActionFontSelectionList {
public:
  using TActionFontSelectionList::TActionFontSelectionList;
  std::string ClassName() const override { return "TActionFontAxesPropertyChange"; }
  std::string GetName() const override { return PropertyActionCaption(fChangedFontData.FontProperty); }

  TChangedFontData fChangedFontData;

protected:
  int32_t ItemCount() const override;
  void SyncSelection(TIntegerList& aList, bool aToList) override;
  bool RecordsIndex() const override { return true; }
  TUniversalFontProperty Property() const override { return fChangedFontData.FontProperty; }
  void SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) override;
  void ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) override;
  void Notify() override;
};

class TActionFontAxesAdd : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxesAdd"; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

  TTag fAxisTag;
  bool fIsGlobal = false;
};

class TActionFontAxesDelete : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxesDelete"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

private:
  void DeleteAxes(const TIntegerList& aList, TStream& aOut);
};

class TActionFontAxisOrder : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxisOrder"; }
  std::string GetName() const override;
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  TOrderAction fOrderAction = TOrderAction::oaUp;

private:
  // The selected axis and where it goes; false when it cannot move.
  bool Positions(int32_t& aFrom, int32_t& aTo) const;
};

class TActionFontAxisValuesPropertyChange : public TActionFontSelectionList {
public:
  using TActionFontSelectionList::TActionFontSelectionList;
  std::string ClassName() const override { return "TActionFontAxisValuesPropertyChange"; }
  std::string GetName() const override { return PropertyActionCaption(fChangedFontData.FontProperty); }
  bool Perform() override;

  TChangedFontData fChangedFontData;

protected:
  int32_t ItemCount() const override;
  void SyncSelection(TIntegerList& aList, bool aToList) override;
  bool RecordsIndex() const override { return true; }
  TUniversalFontProperty Property() const override { return fChangedFontData.FontProperty; }
  void SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) override;
  void ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) override;
  void Notify() override;
};

class TActionFontAxisValuesAdd : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxisValuesAdd"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

  int32_t fFormat = 1;

private:
  void AddValue(int32_t aFormat);
};

class TActionFontAxisValuesDelete : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxisValuesDelete"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

private:
  void DeleteValues(const TIntegerList& aList, TStream& aOut);
};

class TActionFontAxisValuesGenerate : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxisValuesGenerate"; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  bool fFromInstances = false;
};

class TActionFontAxisValuesMultiGeneric : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontAxisValuesMultiGeneric"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;

  int32_t fStatAxisValueIndex = -1;
  // The pair that adding and changing set.
  int32_t fAxisIndex = -1;
  double fValue = 0;

protected:
  virtual bool NeedsAxis() const { return false; }
  virtual void Change(TStatAxisValue& aValue) = 0;
};

class TActionFontAxisValuesMultiAdd : public TActionFontAxisValuesMultiGeneric {
public:
  using TActionFontAxisValuesMultiGeneric::TActionFontAxisValuesMultiGeneric;
  std::string ClassName() const override { return "TActionFontAxisValuesMultiAdd"; }

protected:
  bool NeedsAxis() const override { return true; }
  void Change(TStatAxisValue& aValue) override;
};

class TActionFontAxisValuesMultiChange : public TActionFontAxisValuesMultiGeneric {
public:
  using TActionFontAxisValuesMultiGeneric::TActionFontAxisValuesMultiGeneric;
  std::string ClassName() const override { return "TActionFontAxisValuesMultiChange"; }

protected:
  bool NeedsAxis() const override { return true; }
  void Change(TStatAxisValue& aValue) override;
};

class TActionFontAxisValuesMultiDelete : public TActionFontAxisValuesMultiGeneric {
public:
  using TActionFontAxisValuesMultiGeneric::TActionFontAxisValuesMultiGeneric;
  std::string ClassName() const override { return "TActionFontAxisValuesMultiDelete"; }

protected:
  void Change(TStatAxisValue& aValue) override;
};

class TActionFontInstancesPropertyChange : public TActionFontSelectionList {
public:
  using TActionFontSelectionList::TActionFontSelectionList;
  std::string ClassName() const override { return "TActionFontInstancesPropertyChange"; }
  std::string GetName() const override { return PropertyActionCaption(fChangedFontData.FontProperty); }

  TChangedFontData fChangedFontData;

protected:
  int32_t ItemCount() const override;
  void SyncSelection(TIntegerList& aList, bool aToList) override;
  bool RecordsIndex() const override { return true; }
  TUniversalFontProperty Property() const override { return fChangedFontData.FontProperty; }
  void SetProperty(TUniversalFontProperty aProperty, int32_t aIndex) override;
  void ExchangeItem(int32_t aItem, TStream& aOut, TStream* aIn) override;
  void Notify() override;
};

class TActionFontInstancesAdd : public TActionBase {
public:
  TActionFontInstancesAdd(TFontContainer* aFontContainer, TSelectionTarget aTarget, TActionType aActionType);
  ~TActionFontInstancesAdd() override;
  std::string ClassName() const override { return "TActionFontInstancesAdd"; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

  std::unique_ptr<TVarCoordinates> fCoordinates;  // owned
};

class TActionFontInstancesDelete : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontInstancesDelete"; }
  bool Perform() override;
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
  void RedoFont(TStream& aIn, TStream& aOut) override;

private:
  void DeleteInstances(const TIntegerList& aList, TStream& aOut);
};

class TActionFontInstancesGenerate : public TActionBase {
public:
  using TActionBase::TActionBase;
  std::string ClassName() const override { return "TActionFontInstancesGenerate"; }
  void PerformFont(TStream& aStream) override;
  void UndoFont(TStream& aIn, TStream& aOut) override;
};

}  // namespace vf
